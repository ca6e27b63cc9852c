// Files written whole: the old content survives a failed write (a full
// disk), a link at the target is replaced rather than written through, the
// mode is exact whatever the umask, and no temporary file stays behind.

#include "core/atomicfile.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tessary;

namespace {

// A file that cannot be opened reads as empty. The checks below all expect some content, so a lost
// file fails them like a wrong one.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names in the folder that look like the writer's temporary files.
QStringList atomicTemporaries(const QString& folder)
{
    QStringList found;
    // Hidden is needed because temporary names begin with a dot, which a plain listing leaves out.
    // System adds entries such as broken links.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (atomicfile::isTempName(name))
            found << name;
    }
    return found;
}

}  // namespace

// Each case writes through atomicfile and then looks at what is left in the folder: the content of
// the target, its mode and kind, and leftover temporary files. The failing cases first write an
// old file the same way, so that its survival can be checked after the second write fails.
class TestAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tempNames();
    void replacesWhole_data();
    void replacesWhole();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void copyFailedReadKeepsOldFile();
    void writeErrorsInWords();
};

void TestAtomicFile::tempNames()
{
    const QString temp = atomicfile::tempPathFor(QStringLiteral("/a/b/keep.png"));
    // The temporary file lies in the target's own folder, since a rename works only within one
    // file system. Its name holds the target's name, which isTempName gives back.
    QCOMPARE(QFileInfo(temp).path(), QStringLiteral("/a/b"));
    QString target;
    QVERIFY(atomicfile::isTempName(QFileInfo(temp).fileName(), &target));
    QCOMPARE(target, QStringLiteral("keep.png"));
    // Near misses that must not be taken for the writer's files: the plain name, no random part,
    // seven characters in place of eight, no leading dot, and a "g" among the eight characters.
    for (const char* name : {"keep.png", ".keep.png.part", ".keep.png.1234567.part", "keep.png.12345678.part",
                             ".keep.png.1234567g.part"})
        QVERIFY2(!atomicfile::isTempName(QString::fromLatin1(name)), name);
}

void TestAtomicFile::replacesWhole_data()
{
    QTest::addColumn<QString>("before");  // "none", "file", "link"
    QTest::addColumn<int>("umaskValue");
    // With umask 000 nothing is masked out, so the expected 0600 has to come from the writer
    // itself.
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
        // The old file is made readable by others, so a writer that copied the old mode to the new
        // file would fail the 0600 check.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    } else if (before == QLatin1String("link")) {
        QFile f(elsewhere);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the user's note");
        f.close();
        QVERIFY(QFile::link(elsewhere, target));
    }
    // The umask belongs to the whole process. It is put back before the first check, because a
    // failing QVERIFY leaves the function at once.
    const mode_t previous = ::umask(mode_t(umaskValue));
    QString error;
    const bool ok = atomicfile::writeFile(target, "new bytes", &error);
    ::umask(previous);
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(contentOf(target), QByteArray("new bytes"));
    QCOMPARE(test::fileMode(target), 0600);
    QVERIFY(!QFileInfo(target).isSymLink());
    // Writing through the link would have changed the file it points to, so that file is checked
    // as well.
    if (before == QLatin1String("link"))
        QCOMPARE(contentOf(elsewhere), QByteArray("the user's note"));
    QVERIFY(atomicTemporaries(dir.path()).isEmpty());
}

void TestAtomicFile::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");     // "write", "copy"
    QTest::addColumn<int>("kilobytes");   // of the new content
    QTest::addColumn<bool>("fillFirst");  // no room left at all
    // Bigger than what is left: the write itself comes back short.
    QTest::newRow("one write too big") << "write" << 200 << false;
    // A few bytes on a full disk: a buffered writer takes them and fails
    // only when it flushes at the end.
    QTest::newRow("a small write on a full disk") << "write" << 1 << true;
    QTest::newRow("a copy too big") << "copy" << 200 << false;
    QTest::newRow("a small copy on a full disk") << "copy" << 1 << true;
}

void TestAtomicFile::fullDiskKeepsOldFile()
{
    QFETCH(QString, how);
    QFETCH(int, kilobytes);
    QFETCH(bool, fillFirst);
    QTemporaryDir source;
    const QString from = source.filePath(QStringLiteral("new.png"));
    // The rows use 1 KB or 200 KB. The disk has to hold the 20 KB old file but has no room for 200
    // KB beside it.
    const QByteArray bytes(kilobytes * 1024, 'n');
    {
        // The source lies on the ordinary temporary disk, so in the copy rows reading works and
        // only the writing side can fail.
        QFile f(from);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    if (::geteuid() != 0)
        QSKIP("a small file system of its own needs root to mount");
    test::SmallTmpfs disk;
    QVERIFY(disk.mount(64));
    const QString target = disk.filePath(QStringLiteral("keep.png"));
    QString error;
    // The old file goes in before fill(), while there is still room for it.
    QVERIFY(atomicfile::writeFile(target, QByteArray(20 * 1024, 'k'), &error));
    if (fillFirst)
        disk.fill();
    bool ok = false;
    if (how == QLatin1String("copy")) {
        QFile in(from);
        QVERIFY(in.open(QIODevice::ReadOnly));
        ok = atomicfile::copyFrom(in, target, &error);
    } else {
        ok = atomicfile::writeFile(target, bytes, &error);
    }
    QVERIFY(!ok);
    // Write and copy report the full disk in the same words, whether the failure shows at once or
    // only at the end.
    QCOMPARE(error, QStringLiteral("磁盘已满"));
    QCOMPARE(contentOf(target), QByteArray(20 * 1024, 'k'));
    QVERIFY2(atomicTemporaries(disk.path()).isEmpty(), qPrintable(atomicTemporaries(disk.path()).join(' ')));
}

void TestAtomicFile::copyFailedReadKeepsOldFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("keep.gif"));
    QString error;
    QVERIFY(atomicfile::writeFile(target, "old", &error));
    // Memory at address 0 is never mapped: every read of it fails.
    QFile in(QStringLiteral("/proc/self/mem"));
    // Opening works, so copyFrom gets a good device and meets the error only at its first read, at
    // position 0.
    QVERIFY(in.open(QIODevice::ReadOnly));
    QVERIFY(!atomicfile::copyFrom(in, target, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(contentOf(target), QByteArray("old"));
    // The failed read may come after the temporary file was made, so that file has to be gone too.
    QVERIFY(atomicTemporaries(dir.path()).isEmpty());
}

void TestAtomicFile::writeErrorsInWords()
{
    QCOMPARE(atomicfile::writeErrorText(ENOSPC), QStringLiteral("磁盘已满"));
    QString error;
    // The writer does not create missing folders; it reports them in words of their own.
    QVERIFY(!atomicfile::writeFile(QStringLiteral("/nonexistent-folder/x.png"), "x", &error));
    QCOMPARE(error, QStringLiteral("文件夹不存在"));
}

TESSARY_TEST_MAIN_CORE(TestAtomicFile)
#include "tst_atomicfile.moc"
