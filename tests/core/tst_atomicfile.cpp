// Files written whole: the old content survives a failed write (a full
// disk), a link at the target is replaced rather than written through, the
// mode is exact whatever the umask, and no temporary file stays behind.

#include "core/atomicfile.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessary;

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names in the folder that look like the writer's temporary files.
QStringList atomicTemporaries(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (atomicfile::isTempName(name))
            found << name;
    }
    return found;
}

}  // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tempNames();
    void replacesWhole_data();
    void replacesWhole();
    void fullDiskKeepsOldFile();
    void writeErrorsInWords();
};

void TestAtomicFile::tempNames()
{
    const QString temp = atomicfile::tempPathFor(QStringLiteral("/a/b/keep.png"));
    QCOMPARE(QFileInfo(temp).path(), QStringLiteral("/a/b"));
    QString target;
    QVERIFY(atomicfile::isTempName(QFileInfo(temp).fileName(), &target));
    QCOMPARE(target, QStringLiteral("keep.png"));
    for (const char* name : {"keep.png", ".keep.png.part", ".keep.png.1234567.part", "keep.png.12345678.part",
                             ".keep.png.1234567g.part"})
        QVERIFY2(!atomicfile::isTempName(QString::fromLatin1(name)), name);
}

void TestAtomicFile::replacesWhole_data()
{
    QTest::addColumn<QString>("before");  // "none", "file", "link"
    QTest::addColumn<int>("umaskValue");
    QTest::newRow("new file, umask 000") << "none" << 0;
    QTest::newRow("over a file, umask 022") << "file" << 022;
    QTest::newRow("over a link, umask 000") << "link" << 0;
}

void TestAtomicFile::replacesWhole()
{
    QFETCH(QString, before);
    QFETCH(int, umaskValue);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("keep.png"));
    const QString elsewhere = dir.filePath(QStringLiteral("notes.txt"));
    if (before == QLatin1String("file")) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    } else if (before == QLatin1String("link")) {
        QFile f(elsewhere);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the user's note");
        f.close();
        QVERIFY(QFile::link(elsewhere, target));
    }
    const mode_t previous = ::umask(mode_t(umaskValue));
    QString error;
    const bool ok = atomicfile::writeFile(target, "new bytes", &error);
    ::umask(previous);
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(contentOf(target), QByteArray("new bytes"));
    QCOMPARE(test::fileMode(target), 0600);
    QVERIFY(!QFileInfo(target).isSymLink());
    if (before == QLatin1String("link"))
        QCOMPARE(contentOf(elsewhere), QByteArray("the user's note"));
    QVERIFY(atomicTemporaries(dir.path()).isEmpty());
}

void TestAtomicFile::fullDiskKeepsOldFile()
{
    if (::geteuid() != 0)
        QSKIP("a small file system of its own needs root to mount");
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkdir(mountPoint));
    QVERIFY2(::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") == 0,
             strerror(errno));
    const QString target = mountPoint + QStringLiteral("/keep.png");
    QString error;
    QVERIFY(atomicfile::writeFile(target, QByteArray(20 * 1024, 'k'), &error));
    // More than the disk has left: the old file stays as it was.
    const bool ok = atomicfile::writeFile(target, QByteArray(200 * 1024, 'n'), &error);
    const QByteArray after = contentOf(target);
    const QStringList left = atomicTemporaries(mountPoint);
    ::umount(QFile::encodeName(mountPoint).constData());
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("磁盘已满"));
    QCOMPARE(after, QByteArray(20 * 1024, 'k'));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
}

void TestAtomicFile::writeErrorsInWords()
{
    QCOMPARE(atomicfile::writeErrorText(ENOSPC), QStringLiteral("磁盘已满"));
    QString error;
    QVERIFY(!atomicfile::writeFile(QStringLiteral("/nonexistent-folder/x.png"), "x", &error));
    QCOMPARE(error, QStringLiteral("文件夹不存在"));
}

TESSARY_TEST_MAIN_CORE(TestAtomicFile)
#include "tst_atomicfile.moc"
