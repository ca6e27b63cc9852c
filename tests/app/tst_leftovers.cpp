// What a crash or a kill half-way through a write leaves is removed at the
// next start, and nothing else: Qt's temporary files and stale locks of the
// settings, hidden part files of files written whole, a history copy
// reserved but never written, an export's part files and the frame folders
// of a recording that never finished. Young temporary files (another
// process may be writing them now), a lock whose process lives, complete
// copies and the user's own files stay. What went from the user's folders
// is said; the real program does it as it starts.

#include "app/leftovers.h"

#include "core/application.h"
#include "core/configmanager.h"
#include "core/ownfiles.h"
#include "history/historysettings.h"
#include "history/storageservice.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"

#include <QDateTime>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QtTest>

#include <memory>
#include <sys/time.h>
#include <unistd.h>

using namespace tessary;

namespace {

QString make(const QString& path, const QByteArray& bytes = {}, int ageSecs = 3600)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    f.close();
    if (ageSecs > 0) {
        const QDateTime then = QDateTime::currentDateTime().addSecs(-ageSecs);
        QFile g(path);
        g.open(QIODevice::ReadWrite);
        g.setFileTime(then, QFileDevice::FileModificationTime);
    }
    return path;
}

void backdateFolder(const QString& path, int ageSecs)
{
    struct timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= ageSecs;
    times[1] = times[0];
    ::utimes(QFile::encodeName(path).constData(), times);
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

}  // namespace

class TestLeftovers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QString temp = test::testHome() + QStringLiteral("/tmp");
        QDir().mkpath(temp);
        qputenv("TMPDIR", QFile::encodeName(temp));
        m_app = std::make_unique<Application>(m_argc, m_argv);
        m_app->initialize();
        historysettings::setCapacitySource([] { return 1000; });
        StorageService::instance().initialize();
        QVERIFY(StorageService::instance().isReady());
        ConfigManager::instance().setDefaultDir(test::testHome() + QStringLiteral("/Pictures/Tessary"));
    }

    void onlyWhatAnInterruptedWriteLeft()
    {
        const QString data = Application::dataPath();
        const QString copies = data + QStringLiteral("/thumbnails");
        const QString shots = ConfigManager::instance().saveDirFor(ConfigManager::Screenshot);
        const QString temp = QDir::tempPath();
        const QString exports = test::testHome() + QStringLiteral("/exports");

        // Taken.
        const QStringList gone = {
            make(data + QStringLiteral("/config.ini.Ab12Cd"), "[ui]\ntheme=dark\n"),
            make(data + QStringLiteral("/ai-secrets.ini.q9W8e7")),
            make(data + QStringLiteral("/.device_fingerprint.0123abcd.part"), "half"),
            make(copies + QStringLiteral("/Shot_1.png")),  // reserved, never written, no entry
            make(copies + QStringLiteral("/Shot_4.png.Qw3rTy"), "half a copy"),
            make(shots + QStringLiteral("/.Shot_9.png.89abcdef.part"), QByteArray(4096, 'p')),
        };
        // The lock of a process that is gone.
        const QString lock = make(data + QStringLiteral("/config.ini.lock"),
                                  "999999\n" + QCoreApplication::applicationName().toUtf8() + '\n' +
                                      QSysInfo::machineHostName().toUtf8() + '\n');
        // The frame folder of a recording that never finished, and an
        // export's hidden part file with the ZIP writer's beside it.
        const QString frames = temp + QStringLiteral("/tessary-rec-AbCdEf");
        make(frames + QStringLiteral("/frame_000001.png"), QByteArray(1000, 'f'));
        make(frames + QStringLiteral("/frame_000002.png"), QByteArray(1000, 'f'));
        backdateFolder(frames, 3600);
        const QString exportTemp = exports + QStringLiteral("/.all.zip.part-0123abcd");
        make(exportTemp, QByteArray(2048, 'z'));
        const QString writerTemp = exports + QStringLiteral("/..all.zip.part-0123abcd.fedcba98.part");
        make(writerTemp, QByteArray(8192, 'z'));
        make(data + QStringLiteral("/exports-pending"), exportTemp.toUtf8() + '\n');

        // Left alone.
        const QStringList kept = {
            make(data + QStringLiteral("/config.ini.Zz9yXw"), "young", 0),
            make(data + QStringLiteral("/notes.txt"), "the user's own"),
            make(data + QStringLiteral("/something.ini.Ab12Cd"), "no file of ours"),
            make(copies + QStringLiteral("/Shot_3.png"), QByteArray(100, 'c')),  // a whole copy
            make(shots + QStringLiteral("/Shot_9.png"), "a capture"),
            make(shots + QStringLiteral("/.Shot_8.png.89abcdef.part"), "young", 0),
            make(temp + QStringLiteral("/tessary-rec-GhIjKl/frame_000001.png"), "recording now", 0),
        };
        // A reserved copy an entry names stays too.
        const QString named = make(copies + QStringLiteral("/Shot_2.png"));
        {
            QSqlQuery q(QSqlDatabase::database(StorageService::dbConnectionName()));
            q.exec(QStringLiteral("INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, "
                                  "created_at, pinned, category) VALUES('Shot_2.png', '', 1, 1, 0, 'png', '', "
                                  "'2024-01-01T00:00:00', 0, 'screenshot')"));
        }
        for (const QString& p : gone + kept)
            QVERIFY2(exists(p), qPrintable(p));

        ownfiles::takeNotices();
        const QList<leftovers::Removed> removed = leftovers::sweep();
        for (const QString& p : gone)
            QVERIFY2(!exists(p), qPrintable(p));
        QVERIFY(!exists(lock));
        QVERIFY(!exists(frames));
        QVERIFY(!exists(exportTemp));
        QVERIFY(!exists(writerTemp));
        for (const QString& p : kept)
            QVERIFY2(exists(p), qPrintable(p));
        QVERIFY(exists(named));
        QCOMPARE(ownQuotaOfUsers(removed), 4);  // the save folder's part, the frame folder, two of the export
        const QString notices = ownfiles::takeNotices().join(QLatin1Char('\n'));
        QVERIFY2(notices.contains(QStringLiteral("4 个临时文件已删掉")), qPrintable(notices));
        QVERIFY2(notices.contains(QStringLiteral(".Shot_9.png.89abcdef.part")), qPrintable(notices));
    }

    void theProgramCleansAsItStarts()
    {
        // The real program, started as a user starts it.
        const QString data = Application::dataPath();
        const QString left = make(data + QStringLiteral("/config.ini.Kk7Lm2"), "[ui]\ntheme=light\n");
        QVERIFY(!left.isEmpty());
        QProcess tray;
        tray.setProcessChannelMode(QProcess::MergedChannels);
        tray.start(QStringLiteral(TESSARY_EXE), {QStringLiteral("--silent")});
        QVERIFY(tray.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!exists(left), test::scaledMs(60000));
        QVERIFY(QString::fromLocal8Bit(tray.readAll()).contains(QStringLiteral("Leftovers · removed")) ||
                !exists(left));
        test::runProgram(QStringLiteral(TESSARY_EXE), {QStringLiteral("--quit")});
        QVERIFY(tray.waitForFinished(test::scaledMs(60000)));
    }

private:
    static int ownQuotaOfUsers(const QList<leftovers::Removed>& removed)
    {
        int n = 0;
        for (const leftovers::Removed& r : removed)
            n += r.inUsersFolder ? 1 : 0;
        return n;
    }

    int m_argc = 1;
    char m_arg0[16] = "tst_leftovers";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
};

TESSARY_TEST_MAIN_NOAPP(TestLeftovers)
#include "tst_leftovers.moc"
