// Only the user's own folders and files: a data folder planted by another
// user (or a link to one) is not used, and nothing is read from it or
// written into it; a file of the data folder that is a link (to a note, to
// another program's database, to another log) is set aside and never
// written through; a FIFO in a file's place holds nothing; folders and
// captures are owner-only whatever the umask. As root the other user is the
// account "nobody" (the folders are handed to it); otherwise a folder the
// system owns stands in for one.

#include "capture/capturefiles.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/datafolder.h"
#include "core/logging.h"
#include "core/ownfiles.h"
#include "core/secretstore.h"
#include "history/storageservice.h"
#include "tests/support/testenv.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tessary;

namespace {

constexpr uid_t kOtherUser = 65534;  // "nobody"

bool isRoot() { return ::geteuid() == 0; }

QByteArray ownContent(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ownWrite(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every name under a folder with its size, for "nothing changed there".
QStringList ownListing(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        names << it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size()) +
                     QLatin1Char(' ') + QString::number(ownContent(it.filePath()).size());
    }
    names.sort();
    return names;
}

int rowCounter = 0;

// A fresh per-user data location for one row: XDG_DATA_HOME of its own, so
// the data folder is looked at anew.
QString ownFreshHome()
{
    const QString home = test::testHome() + QStringLiteral("/row%1").arg(++rowCounter);
    QDir().mkpath(home);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    return home;
}

bool ownIsLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QStringList ownSetAside(const QString& path)
{
    const QFileInfo info(path);
    return QDir(info.path()).entryList({info.fileName() + QStringLiteral(".refused-*")},
                                       QDir::AllEntries | QDir::Hidden | QDir::System);
}

}  // namespace

class TestOwnFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void plantedFolder_data();
    void plantedFolder();
    void linkedFiles_data();
    void linkedFiles();
    void privateWhateverTheUmask();
    void commentsKeptBeforeARewrite();
};

void TestOwnFiles::initTestCase()
{
    // The program's names, and a temporary folder of this test's own, where
    // the private folder of a refused session goes.
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
    const QString temp = test::testHome() + QStringLiteral("/tmp");
    QDir().mkpath(temp);
    qputenv("TMPDIR", QFile::encodeName(temp));
}

void TestOwnFiles::plantedFolder_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("used");
    QTest::newRow("a folder another user made, open to all") << "other" << false;
    QTest::newRow("a link to another user's folder") << "link-other" << false;
    QTest::newRow("the folder above it another user's") << "parent-other" << false;
    QTest::newRow("this user's folder, open to others") << "open" << true;
    QTest::newRow("a link to a private folder of this user") << "link-own" << true;
}

void TestOwnFiles::plantedFolder()
{
    QFETCH(QString, setup);
    QFETCH(bool, used);
    if ((setup == QLatin1String("other") || setup == QLatin1String("parent-other")) && !isRoot())
        QSKIP("handing a folder to another user needs root");
    const QString home = ownFreshHome();
    const QString standard = datafolder::standardPath();
    QCOMPARE(standard, home + QStringLiteral("/Morvane/Tessary"));
    // What the other user leaves there: a capture folder of theirs.
    const QString theirs = test::testHome() + QStringLiteral("/theirs-%1").arg(rowCounter);
    QDir().mkpath(theirs + QStringLiteral("/captures"));
    const QByteArray planted = "[capture]\ndefaultDir=" + QFile::encodeName(theirs) + "/captures\n";
    QString planting;  // the folder whose content must stay as it was
    if (setup == QLatin1String("other") || setup == QLatin1String("parent-other")) {
        QVERIFY(QDir().mkpath(standard));
        QVERIFY(ownWrite(standard + QStringLiteral("/config.ini"), planted));
        ::chmod(QFile::encodeName(standard).constData(), 0777);
        const QString handed = setup == QLatin1String("other") ? standard : QFileInfo(standard).path();
        QVERIFY(::chown(QFile::encodeName(handed).constData(), kOtherUser, kOtherUser) == 0);
        planting = standard;
    } else if (setup == QLatin1String("link-other")) {
        QVERIFY(QDir().mkpath(QFileInfo(standard).path()));
        QString target = QStringLiteral("/usr/share");
        if (isRoot()) {
            target = theirs + QStringLiteral("/data");
            QVERIFY(QDir().mkpath(target));
            QVERIFY(ownWrite(target + QStringLiteral("/config.ini"), planted));
            QVERIFY(::chown(QFile::encodeName(target).constData(), kOtherUser, kOtherUser) == 0);
            planting = target;
        }
        QVERIFY(QFile::link(target, standard));
    } else if (setup == QLatin1String("open")) {
        QVERIFY(QDir().mkpath(standard));
        ::chmod(QFile::encodeName(standard).constData(), 0777);
    } else {
        const QString mine = test::testHome() + QStringLiteral("/elsewhere-%1").arg(rowCounter);
        QVERIFY(QDir().mkpath(mine));
        ::chmod(QFile::encodeName(mine).constData(), 0700);
        QVERIFY(QDir().mkpath(QFileInfo(standard).path()));
        QVERIFY(QFile::link(mine, standard));
    }
    const QStringList before = planting.isEmpty() ? QStringList() : ownListing(planting);

    const QString data = datafolder::path();
    const QString notices = ownfiles::takeNotices().join(QLatin1Char('\n'));
    if (used) {
        QCOMPARE(data, standard);
        QVERIFY(datafolder::refusedReason().isEmpty());
        QCOMPARE(test::fileMode(standard), 0700);
        return;
    }
    QVERIFY2(data != standard && !data.startsWith(QFileInfo(standard).path()), qPrintable(data));
    QVERIFY(data.startsWith(test::testHome() + QStringLiteral("/tmp/")));
    QCOMPARE(test::fileMode(data), 0700);
    QVERIFY(!datafolder::refusedReason().isEmpty());
    QVERIFY2(notices.contains(QStringLiteral("Tessary 没有使用它")), qPrintable(notices));

    // The settings are this session's own, not the planted ones; the log
    // and the history go to the private folder too.
    ConfigManager config;
    config.load();
    QVERIFY2(config.effectiveSaveDir() != theirs + QStringLiteral("/captures"), qPrintable(config.effectiveSaveDir()));
    QVERIFY(config.configFilePath().startsWith(data));
    config.setTheme(QStringLiteral("dark"));
    initLogger();
    qCInfo(txCore) << "a line after the planted folder was refused";
    QVERIFY(logFilePath().startsWith(data));
    StorageService store;
    QVERIFY(store.dbPath().startsWith(data));
    if (!planting.isEmpty()) {
        QCOMPARE(ownListing(planting), before);
        QCOMPARE(ownContent(planting + QStringLiteral("/config.ini")), planted);
    }
}

void TestOwnFiles::linkedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fifo");
    // The fingerprint first: sealing a secret reads it, and keeps it.
    QTest::newRow(".device_fingerprint, a link") << ".device_fingerprint" << false;
    QTest::newRow("config.ini, a link to the user's note") << "config.ini" << false;
    QTest::newRow("history.db, a link to another program's database") << "history.db" << false;
    QTest::newRow("today's log, a link to another file") << "log" << false;
    QTest::newRow("ai-secrets.ini, a link") << "ai-secrets.ini" << false;
    QTest::newRow("config.ini, a FIFO") << "config.ini" << true;
    QTest::newRow("today's log, a FIFO") << "log" << true;
}

void TestOwnFiles::linkedFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, fifo);
    ownFreshHome();
    const QString data = datafolder::path();
    QCOMPARE(data, datafolder::standardPath());
    QString file = data + QLatin1Char('/') + name;
    if (name == QLatin1String("log")) {
        QVERIFY(QDir().mkpath(data + QStringLiteral("/logs")));
        file = data + QStringLiteral("/logs/app-") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
               QStringLiteral(".log");
    }
    // What the link leads to: the user's own note, or another program's
    // database with a table of its own.
    const QString target = test::testHome() + QStringLiteral("/target-%1").arg(rowCounter);
    if (name == QLatin1String("history.db")) {
        QByteArray err;
        QCOMPARE(test::runProgram(QStringLiteral("sqlite3"), {target, QStringLiteral("CREATE TABLE notes(x);")},
                                  nullptr, &err),
                 0);
    } else {
        QVERIFY(ownWrite(target, "first line of the user's note\nsecond line\n"));
    }
    if (fifo)
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
    else
        QVERIFY(QFile::link(target, file));
    const QByteArray targetBefore = ownContent(target);

    // The program does what it does with that file.
    if (name == QLatin1String("config.ini")) {
        ConfigManager config;
        config.load();
        QVERIFY(config.setTheme(QStringLiteral("dark")));
    } else if (name == QLatin1String("history.db")) {
        StorageService store;
        store.initialize();
        QVERIFY(store.isReady());
        QCOMPARE(store.totalCount(), 0);
    } else if (name == QLatin1String("log")) {
        initLogger();
        qCInfo(txCore) << "a line that must not land in the linked file";
    } else if (name == QLatin1String("ai-secrets.ini")) {
        ConfigManager config;
        config.load();
        config.setAiProfileKey(QStringLiteral("p1"), QStringLiteral("sk-secret"));
    } else {
        QVERIFY(!DeviceFingerprint::fingerprint().isEmpty());
    }

    // Nothing was written through it, and it was set aside, not followed.
    QCOMPARE(ownContent(target), targetBefore);
    QVERIFY(!ownIsLink(file));
    const QStringList aside = ownSetAside(file);
    QCOMPARE(aside.size(), 1);
    const QString notices = ownfiles::takeNotices().join(QLatin1Char('\n'));
    QVERIFY2(notices.contains(aside.first()), qPrintable(notices));
    if (name == QLatin1String("history.db")) {
        QByteArray out;
        test::runProgram(QStringLiteral("sqlite3"), {target, QStringLiteral(".tables")}, &out);
        QCOMPARE(out.trimmed(), QByteArray("notes"));
        QSqlDatabase::removeDatabase(StorageService::dbConnectionName());
    }
}

void TestOwnFiles::privateWhateverTheUmask()
{
    ownFreshHome();
    const QString pictures = test::testHome() + QStringLiteral("/pictures-%1").arg(rowCounter);
    ConfigManager::instance().load();
    ConfigManager::instance().setDefaultDir(pictures);
    const mode_t previous = ::umask(0);
    const QString folder = ConfigManager::instance().saveDirFor(ConfigManager::Screenshot);
    QString error;
    const QString capture = capturefiles::reserveSavePath(QStringLiteral("region"), QStringLiteral("png"), &error);
    const QString data = datafolder::path();
    ::umask(previous);
    QCOMPARE(test::fileMode(pictures), 0700);
    QCOMPARE(test::fileMode(folder), 0700);
    QVERIFY2(!capture.isEmpty(), qPrintable(error));
    QCOMPARE(test::fileMode(capture), 0600);
    QCOMPARE(test::fileMode(data), 0700);
    QCOMPARE(test::fileMode(QFileInfo(data).path()), 0700);
}

void TestOwnFiles::commentsKeptBeforeARewrite()
{
    ownFreshHome();
    const QString data = datafolder::path();
    QVERIFY(QDir().mkpath(data));
    const QString ini = data + QStringLiteral("/config.ini");
    const QByteArray handWritten = "; the theme I like, do not change\n[ui]\n; dark at night\ntheme=dark\n";
    QVERIFY(ownWrite(ini, handWritten));
    ownfiles::takeNotices();
    {
        // The load writes the defaults of the keys the file lacks: a rewrite.
        ConfigManager config;
        config.load();
        QCOMPARE(config.theme(), QStringLiteral("dark"));
        QVERIFY(config.setPinShadow(true));
    }
    const QStringList copies =
        QDir(data).entryList({QStringLiteral("config.ini.with-comments-*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(ownContent(data + QLatin1Char('/') + copies.first()), handWritten);
    QCOMPARE(test::fileMode(data + QLatin1Char('/') + copies.first()), 0600);
    QVERIFY(!ownContent(ini).contains("do not change"));
    const QString notices = ownfiles::takeNotices().join(QLatin1Char('\n'));
    QVERIFY2(notices.contains(copies.first()), qPrintable(notices));
    // The rewritten file has no comments left: no second copy.
    {
        ConfigManager again;
        again.load();
        QVERIFY(again.setPinShadow(false));
    }
    QCOMPARE(QDir(data).entryList({QStringLiteral("config.ini.with-comments-*")}, QDir::Files).size(), 1);
}

TESSARY_TEST_MAIN(TestOwnFiles)
#include "tst_ownfiles.moc"
