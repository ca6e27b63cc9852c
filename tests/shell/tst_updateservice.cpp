// The update service against a real local HTTP server: the outcomes of a
// check (no update, newer, malformed, missing version, stalled or trickling
// server, refused address), the version rule, the once-a-day rule, and the
// download with its size, checksum, cap, timeout, cancel and write checks,
// and a request still running when the program quits.
#include "core/configmanager.h"
#include "shell/updateservice.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace tessary;
using Phase = UpdateService::Phase;

namespace {

// Makes test content that is the same on each run: byte i is (i * 131 + 7) mod 256, so the data
// starts 7, 138, 13. The pattern repeats after 256 bytes, and a shorter result is a prefix of a
// longer one, so big.bin begins with the same bytes as pkg.bin.
QByteArray packageBytes(int n)
{
    // The buffer may start uninitialized because the loop writes each of its n bytes.
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 131 + 7) & 0xff);
    return b;
}

// Takes the first argument of each recorded phaseChanged, in the order of emission, so a test can
// compare the whole sequence at once.
QList<int> phasesOf(const QSignalSpy& spy)
{
    QList<int> out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toInt();
    return out;
}

}  // namespace

// One server process and one folder of served files last for the whole run, while each data row
// gets a new service and a new temporary folder. The tests steer the service through the
// environment: TESSARY_UPDATE_MANIFEST names the manifest, TESSARY_DEV decides whether that
// override counts, and TMPDIR is where the package ends up.
class TestUpdateService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QSettings objects made without arguments find their store through these two names, so
        // they are set before anything reads or clears settings.
        QCoreApplication::setOrganizationName(QStringLiteral("TessaryTest"));
        QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
        // The manifests below are measured against this version: 3.1.0 and v3.1.0 are equal to it,
        // 3.0.9 is older and 9.0.0 is newer.
        QCoreApplication::setApplicationVersion(QStringLiteral("3.1.0"));
        // Without this flag manifestUrl() ignores the override and the checks would not reach the
        // local server. The tests that lift it put it back at once.
        qputenv("TESSARY_DEV", "1");
        ConfigManager::instance().load();
        QVERIFY(m_files.isValid());
        m_server.setProgram(QStringLiteral("python3"));
        m_server.setArguments({QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/httpfixture.py"), m_files.path()});
        // Error output stays out of the channel that readLine() reads, so the first line read can
        // only be what the server prints on standard output.
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start();
        QVERIFY(m_server.waitForStarted());
        // Waits for a complete line, so the port number cannot be read half written. Text that is
        // not a number turns into 0 and fails the check on m_port.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 10000);
        m_port = m_server.readLine().trimmed().toInt();
        QVERIFY(m_port > 0);

        // downloadRefused_data() repeats this size as its n, so the two must change together.
        m_package = packageBytes(300 * 1024);
        writeFile("pkg.bin", m_package);
        writeFile("big.bin", packageBytes(400 * 1024));
        writeFile("none.json", "{\"version\":\"3.1.0\",\"notes\":\"n\"}");
        writeFile("vsame.json", "{\"version\":\"v3.1.0\"}");
        writeFile("older.json", "{\"version\":\"3.0.9\"}");
        writeFile("release2.json", "{\"version\":\"release-2\"}");
        writeFile("twodigit.json", "{\"version\":\"4.0\"}");
        // The closing brace is left out, so this is a JSON syntax error although the version
        // itself can be read.
        writeFile("malformed.json", "{\"version\": \"9.0.0\",");
        // This is valid JSON but not an object, so the parser reports no error and the service has
        // to refuse the shape itself.
        writeFile("array.json", "[1,2]");
        writeFile("noversion.json", "{\"notes\":\"only notes\"}");
        // The version in this and the next three manifests is newer than 3.1.0, so only the
        // address or the checksum can make the check fail.
        writeFile("nonhttps.json", "{\"version\":\"9.0.0\",\"download_url\":\"http://example.org/Tessary.exe\"}");
        writeFile("relative.json", "{\"version\":\"9.0.0\",\"download_url\":\"/files/Tessary.exe\"}");
        writeFile("ftp.json", "{\"version\":\"9.0.0\",\"download_url\":\"ftp://example.org/Tessary.exe\"}");
        writeFile("badsha.json", "{\"version\":\"9.0.0\",\"download_url\":\"https://example.org/x\",\"sha256\":\"zz\"}");
        // Valid JSON with a newer version: only the 400 KiB of notes can be the reason for
        // refusing it.
        writeFile("huge.json", "{\"version\":\"9.0.0\",\"notes\":\"" + QByteArray(400 * 1024, 'a') + "\"}");
        // This one is served only with the stall and trickle modes, where the body must not arrive
        // in time.
        writeFile("slowjson.json", "{\"version\":\"9.0.0\"}");
    }

    void cleanupTestCase()
    {
        m_server.kill();
        // The process has to be over before its QProcess member is destroyed.
        m_server.waitForFinished();
    }

    // Runs before each data row, so no record, override or service from an earlier row is left.
    // The stored settings are cleared before the service is made, because its constructor takes
    // over what it finds there.
    void init()
    {
        QSettings().clear();
        // Zero stands for never checked: lastCheckAt() is then invalid, which checkOutcomes()
        // tests before it starts.
        ConfigManager::instance().setUpdateLastCheckAt(0);
        ConfigManager::instance().setUpdateSkippedVersion(QString());
        qunsetenv("TESSARY_UPDATE_MANIFEST");
        m_tmp = std::make_unique<QTemporaryDir>();
        // The folder is made before TMPDIR points into it, so each new one is created in the
        // system's usual place. Tests look here for the finished package and for leftovers.
        qputenv("TMPDIR", m_tmp->path().toLocal8Bit());
        m_svc = std::make_unique<UpdateService>();
        // Short limits let the stalled rows end well within the waits of the tests. A test that
        // needs its request to stay open raises the third value for a download, or the first two
        // for a check.
        m_svc->setTimeouts(800, 3000, 800);
        // The local server speaks plain http, which isAcceptableDownloadUrl() refuses even for
        // loopback while this switch is off.
        m_svc->setLoopbackHttpAllowedForTests(true);
    }

    void cleanup()
    {
        // The service goes before its folder, so it no longer exists when the files it may have
        // been writing are removed.
        m_svc.reset();
        m_tmp.reset();
        qunsetenv("TMPDIR");
    }

    // The expected value is the sign of a compared with b. A text without three dotted numbers
    // compares as 0, so a tag such as release-2 is never taken for an update.
    void versionRule_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("cmp");
        QTest::newRow("newer patch") << "1.4.0" << "1.3.9" << 1;
        QTest::newRow("v prefix equal") << "v1.3.9" << "1.3.9" << 0;
        // Compared as text, 1.10.0 would sort before 1.9.9; compared as numbers, 10 is greater
        // than 9.
        QTest::newRow("numbers not text") << "1.10.0" << "1.9.9" << 1;
        QTest::newRow("older") << "1.9.9" << "1.10.0" << -1;
        QTest::newRow("no x.y.z") << "release-2" << "1.0.0" << 0;
        QTest::newRow("two parts") << "2.0" << "1.0.0" << 0;
        QTest::newRow("pre-release ignored") << "1.2.3-beta" << "1.2.3" << 0;
        QTest::newRow("fourth number ignored") << "1.2.3.9" << "1.2.3.1" << 0;
        // The middle number does not fit and counts as 0, so 1.0.0 is compared with 1.1.0 and the
        // result is -1.
        QTest::newRow("overflowing group reads 0") << "1.99999999999.0" << "1.1.0" << -1;
        QTest::newRow("found inside text") << "Tessary 2.0.1 final" << "2.0.0" << 1;
    }
    void versionRule()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, cmp);
        QCOMPARE(UpdateService::compareVersion(a, b), cmp);
    }

    // The name is the last part of the decoded address path. If nothing usable remains, it is
    // Tessary-v followed by the three numbers found in the version.
    void packageName_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        const QString tgz = QStringLiteral("https://dl.example.com/r/Tessary-3.2.0-linux-x86_64.tar.gz");
        QTest::newRow("tar.gz keeps its name") << "3.2.0" << tgz << "Tessary-3.2.0-linux-x86_64.tar.gz";
        QTest::newRow("query and fragment dropped")
            << "3.2.0" << "https://dl.example.com/Tessary.AppImage?sig=abc#x" << "Tessary.AppImage";
        // Decoding comes before splitting: %2F turns into a slash, the path ends in
        // ../../etc/passwd, and only passwd is kept. Splitting first would leave the whole
        // climbing path as the name.
        QTest::newRow("percent-encoded slash") << "3.2.0" << "https://h/a/..%2F..%2Fetc%2Fpasswd" << "passwd";
        QTest::newRow("backslash") << "3.2.0" << "https://h/a/..%5C..%5Cevil.deb" << "evil.deb";
        QTest::newRow("leading dots") << "3.2.0" << "https://h/..bashrc" << "bashrc";
        // Leading dots are stripped, which leaves nothing of this name, so the fallback applies.
        QTest::newRow("only dots") << "3.2.0" << "https://h/pkg/..." << "Tessary-v3.2.0";
        // The encoded newline and tab are dropped and the letters around them join up to abc.deb.
        QTest::newRow("control characters") << "3.2.0" << "https://h/a%0Ab%09c.deb" << "abc.deb";
        QTest::newRow("no file part") << "3.2.0" << "https://h/downloads/" << "Tessary-v3.2.0";
        QTest::newRow("no path") << "3.2.0" << "https://h" << "Tessary-v3.2.0";
        // 300 letters are more than the 255 bytes a Linux file name usually allows. The name is
        // replaced by the fallback, not cut short.
        QTest::newRow("too long") << "3.2.0" << "https://h/" + QString(300, QLatin1Char('a')) << "Tessary-v3.2.0";
        // The version comes from the manifest too, so its slashes and dots must not reach the file
        // name. Only 9.1.2 is taken from it.
        QTest::newRow("fallback from numbers only") << "../../../etc/9.1.2/../x" << "https://h/" << "Tessary-v9.1.2";
        QTest::newRow("tag in version") << "v2.0.0-rc1/evil" << "https://h/" << "Tessary-v2.0.0";
        // A version without three numbers gives an empty name, even though the address has a
        // usable one.
        QTest::newRow("no numbers") << "latest" << tgz << "";
    }
    void packageName()
    {
        QFETCH(QString, version);
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(UpdateService::packageFileName(version, url), name);
    }

    // An address passes with https, a host and no user info. The switch adds plain http for
    // loopback only, so a remote http address stays refused with it on.
    void downloadAddressCheck_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loopbackSwitch");
        QTest::addColumn<bool>("ok");
        QTest::newRow("https") << "https://releases.example.org/Tessary.exe" << false << true;
        QTest::newRow("http") << "http://releases.example.org/Tessary.exe" << false << false;
        QTest::newRow("http loopback, switch off") << "http://127.0.0.1:8000/x" << false << false;
        QTest::newRow("http loopback, switch on") << "http://127.0.0.1:8000/x" << true << true;
        QTest::newRow("http remote, switch on") << "http://example.org/x" << true << false;
        QTest::newRow("relative") << "/files/x.exe" << false << false;
        QTest::newRow("file") << "file:///etc/passwd" << false << false;
        QTest::newRow("ftp") << "ftp://example.org/x" << false << false;
        QTest::newRow("no host") << "https:///x" << false << false;
        QTest::newRow("user info") << "https://u:p@example.org/x" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void downloadAddressCheck()
    {
        QFETCH(QString, url);
        QFETCH(bool, loopbackSwitch);
        QFETCH(bool, ok);
        // Replaces the setting made by init(). It does not carry over, since the next row gets a
        // new service.
        m_svc->setLoopbackHttpAllowedForTests(loopbackSwitch);
        QCOMPARE(m_svc->isAcceptableDownloadUrl(url), ok);
    }

    void manifestOverrideOnlyInDevBuild()
    {
        // Nothing is fetched in this test; only the text of the address is compared.
        qputenv("TESSARY_UPDATE_MANIFEST", "http://127.0.0.1:1/x.json");
        QCOMPARE(UpdateService::manifestUrl(), QStringLiteral("http://127.0.0.1:1/x.json"));
        qunsetenv("TESSARY_DEV");
        const QString builtIn = UpdateService::manifestUrl();
        // The flag is put back before the checks, because a failing QVERIFY leaves the function at
        // once and later tests would run without it.
        qputenv("TESSARY_DEV", "1");
        QVERIFY(builtIn.startsWith(QLatin1String("https://")));
        QVERIFY(builtIn.endsWith(QLatin1String("/tessary/update.json")));
    }

    // Pairs of rows with the same manifest show the difference between the two kinds of check: a
    // manual one reports no update or a failure by signal, an automatic one returns to Idle
    // without either. An available update is announced in both cases.
    void checkOutcomes_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("finalPhase");
        QTest::addColumn<QString>("signal");  // updateAvailable, noUpdate, checkFailed or empty
        QTest::addColumn<QString>("reason");  // start of the failure reason

        const int idle = UpdateService::Idle;
        const int avail = UpdateService::Available;
        // These two are the beginnings of the failure texts. A row that gives only the beginning
        // leaves the detail after it open.
        const QString net = QStringLiteral("网络异常，无法连接更新服务器：");
        const QString bad = QStringLiteral("更新清单格式错误：");
        QTest::newRow("no update, manual") << "none.json" << true << idle << "noUpdate" << "";
        QTest::newRow("no update, automatic") << "none.json" << false << idle << "" << "";
        QTest::newRow("v prefix same") << "vsame.json" << true << idle << "noUpdate" << "";
        QTest::newRow("older") << "older.json" << true << idle << "noUpdate" << "";
        QTest::newRow("release-2") << "release2.json" << true << idle << "noUpdate" << "";
        QTest::newRow("4.0 has no x.y.z") << "twodigit.json" << true << idle << "noUpdate" << "";
        // checkOutcomes() writes newer.json before each row, because its download address contains
        // the server's port.
        QTest::newRow("newer, manual") << "newer.json" << true << avail << "updateAvailable" << "";
        QTest::newRow("newer, automatic") << "newer.json" << false << avail << "updateAvailable" << "";
        QTest::newRow("malformed, manual") << "malformed.json" << true << idle << "checkFailed" << bad;
        QTest::newRow("malformed, automatic") << "malformed.json" << false << idle << "" << "";
        // The text after the prefix is the JSON parser's own wording for success: the array was
        // parsed and then refused for not being an object.
        QTest::newRow("array") << "array.json" << true << idle << "checkFailed" << bad + "no error occurred";
        QTest::newRow("no version, manual") << "noversion.json" << true << idle << "checkFailed"
                                            << "更新清单缺少 version 字段";
        QTest::newRow("no version, automatic") << "noversion.json" << false << idle << "" << "";
        QTest::newRow("non-https address") << "nonhttps.json" << true << idle << "checkFailed" << bad;
        QTest::newRow("relative address") << "relative.json" << true << idle << "checkFailed" << bad;
        QTest::newRow("ftp address") << "ftp.json" << true << idle << "checkFailed" << bad;
        QTest::newRow("bad sha256") << "badsha.json" << true << idle << "checkFailed" << bad;
        QTest::newRow("oversized body") << "huge.json" << true << idle << "checkFailed" << bad;
        // No test writes gone.json. An answer without the file counts as a network failure, not as
        // a bad manifest.
        QTest::newRow("missing file") << "gone.json" << true << idle << "checkFailed" << net;
        QTest::newRow("stalled body") << "slowjson.json?mode=stall" << true << idle << "checkFailed"
                                      << net + "服务器长时间没有响应";
        // Data keeps arriving here, but too slowly to finish. The check must still end, with the
        // same message as for a silent server.
        QTest::newRow("trickling body") << "slowjson.json?mode=trickle" << true << idle << "checkFailed"
                                        << net + "服务器长时间没有响应";
        QTest::newRow("refused connection") << "@refused" << true << idle << "checkFailed" << net;
    }
    void checkOutcomes()
    {
        QFETCH(QString, route);
        QFETCH(bool, manual);
        QFETCH(int, finalPhase);
        QFETCH(QString, signal);
        QFETCH(QString, reason);
        writeNewerManifest(QStringLiteral("newer.json"), "pkg.bin", m_package.size(), false);
        setManifest(route);

        // The spies are connected before the check starts, since the change to Checking is emitted
        // during the call.
        QSignalSpy phases(m_svc.get(), &UpdateService::phaseChanged);
        QSignalSpy available(m_svc.get(), &UpdateService::updateAvailable);
        QSignalSpy none(m_svc.get(), &UpdateService::noUpdate);
        QSignalSpy failed(m_svc.get(), &UpdateService::checkFailed);
        QVERIFY(!m_svc->lastCheckAt().isValid());
        if (manual)
            m_svc->checkManually();
        else
            runAutomaticCheck();
        // The phase changes before the call returns. The wait below depends on this, as it would
        // otherwise pass at once on the starting phase.
        QCOMPARE(m_svc->phase(), Phase::Checking);
        QTRY_VERIFY_WITH_TIMEOUT(m_svc->phase() != Phase::Checking, 8000);
        QCOMPARE(int(m_svc->phase()), finalPhase);
        // Exactly two changes are allowed, for example Checking then Available. A repeated or
        // additional phase fails the row.
        QCOMPARE(phasesOf(phases), (QList<int>{UpdateService::Checking, finalPhase}));
        QCOMPARE(available.size(), signal == "updateAvailable" ? 1 : 0);
        QCOMPARE(none.size(), signal == "noUpdate" ? 1 : 0);
        QCOMPARE(failed.size(), signal == "checkFailed" ? 1 : 0);
        if (!none.isEmpty())
            QCOMPARE(none.at(0).at(0).toString(), QStringLiteral("3.1.0"));
        if (!failed.isEmpty())
            QVERIFY2(failed.at(0).at(0).toString().startsWith(reason), qPrintable(failed.at(0).at(0).toString()));
        if (!available.isEmpty()) {
            QCOMPARE(available.at(0).at(0).toString(), QStringLiteral("9.0.0"));
            QCOMPARE(m_svc->notes(), QStringLiteral("<b>不是标记</b>"));
            QCOMPARE(m_svc->packageSize(), qint64(m_package.size()));
        }
        // Every answered request moves the clock of the once-a-day rule.
        QVERIFY(m_svc->lastCheckAt().isValid());
        // Only an offer leaves a version behind. After no update or a failure, latestVersion()
        // must be empty.
        if (finalPhase == UpdateService::Idle)
            QVERIFY(m_svc->latestVersion().isEmpty());
    }

    void skippedVersionStaysQuietOnlyWhenAutomatic()
    {
        writeNewerManifest(QStringLiteral("newer.json"), "pkg.bin", m_package.size(), false);
        setManifest(QStringLiteral("newer.json"));
        m_svc->skipVersion(QStringLiteral("9.0.0"));
        QVERIFY(m_svc->isVersionSkipped(QStringLiteral("9.0.0")));
        // Skipping compares the text exactly, unlike compareVersion(), for which a leading v makes
        // no difference.
        QVERIFY(!m_svc->isVersionSkipped(QStringLiteral("v9.0.0")));
        QSignalSpy available(m_svc.get(), &UpdateService::updateAvailable);
        runAutomaticCheck();
        // The automatic check still finds the skipped version and goes to Available; only the
        // updateAvailable signal is held back. The manual check that follows ignores the skip and
        // announces it.
        QTRY_COMPARE_WITH_TIMEOUT(m_svc->phase(), Phase::Available, 5000);
        QCOMPARE(available.size(), 0);
        m_svc->checkManually();
        QTRY_COMPARE_WITH_TIMEOUT(available.size(), 1, 5000);
    }

    // The checker's record lives in config.ini with the other settings; what
    // an earlier version left in Qt's own per-user file moves there once and
    // never overwrites a newer record.
    void recordLivesInConfig()
    {
        // Old settings are taken over when a service is constructed, so the one made by init() is
        // dropped and a new one made after the old values are in place.
        m_svc.reset();
        const qint64 then = QDateTime::currentMSecsSinceEpoch() - 3600000;
        {
            // The block ends the QSettings object, which writes its pending changes before the new
            // service looks for them.
            QSettings old;
            old.setValue(QStringLiteral("update/lastCheckAt"), then);
            old.setValue(QStringLiteral("update/skippedVersion"), QStringLiteral("8.0.0"));
        }
        m_svc = std::make_unique<UpdateService>();
        QCOMPARE(m_svc->lastCheckAt().toMSecsSinceEpoch(), then);
        QVERIFY(m_svc->isVersionSkipped(QStringLiteral("8.0.0")));
        // Reads the settings file directly, to prove that the values reached it and are not only
        // held in memory by ConfigManager.
        QSettings ini(ConfigManager::instance().filePath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("update/lastCheckAt")).toLongLong(), then);
        QCOMPARE(ini.value(QStringLiteral("update/skippedVersion")).toString(), QStringLiteral("8.0.0"));
        QVERIFY(!QSettings().contains(QStringLiteral("update/lastCheckAt")));
        QVERIFY(!QSettings().contains(QStringLiteral("update/skippedVersion")));
        // Now both places hold a value: 9.0.0 in the config and a stale 7.0.0 in the old store.
        // The next service must keep 9.0.0.
        m_svc->skipVersion(QStringLiteral("9.0.0"));
        QSettings().setValue(QStringLiteral("update/skippedVersion"), QStringLiteral("7.0.0"));
        m_svc = std::make_unique<UpdateService>();
        QVERIFY(m_svc->isVersionSkipped(QStringLiteral("9.0.0")));
        m_svc->setTimeouts(800, 3000, 800);
        m_svc->setLoopbackHttpAllowedForTests(true);
    }

    // The limit is 86,400,000 ms. The second row gives 1439 minutes, or 86,340,000 ms, one minute
    // too early. A negative age puts the last check one hour into the future, and no check runs
    // then either.
    void onceADay_data()
    {
        QTest::addColumn<qint64>("agoMs");
        QTest::addColumn<bool>("runs");
        QTest::newRow("never checked") << qint64(-1) << true;
        QTest::newRow("23h59m ago") << qint64((23 * 60 + 59) * 60000LL) << false;
        QTest::newRow("24h ago") << qint64(24 * 3600000LL) << true;
        QTest::newRow("clock went back") << qint64(-3600000LL) << false;
    }
    void onceADay()
    {
        QFETCH(qint64, agoMs);
        QFETCH(bool, runs);
        // The value -1 marks the row that was never checked and leaves the 0 set by init() in
        // place.
        if (agoMs != -1)
            ConfigManager::instance().setUpdateLastCheckAt(QDateTime::currentMSecsSinceEpoch() - agoMs);
        setManifest(QStringLiteral("none.json"));
        QSignalSpy phases(m_svc.get(), &UpdateService::phaseChanged);
        runAutomaticCheck();
        // Only the change to Checking can have happened here. The answer needs the event loop,
        // which first runs in the wait below, so the count is 1 and not 2.
        QCOMPARE(phases.size(), runs ? 1 : 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_svc->phase(), Phase::Idle, 5000);
    }

    void developerBuildSkipsAutomaticCheck()
    {
        QSignalSpy phases(m_svc.get(), &UpdateService::phaseChanged);
        m_svc->checkOnStartup();  // TESSARY_DEV is set
        // No wait is needed: a check that starts changes the phase before checkOnStartup()
        // returns, as onceADay() shows.
        QCOMPARE(phases.size(), 0);
    }

    void downloadReady_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("announceSize");
        // The second column decides whether the manifest gives the real size or 0. With 0 and a
        // chunked answer, neither side tells the total in advance.
        QTest::newRow("at once") << "" << true;
        QTest::newRow("in pieces") << "slow" << true;
        QTest::newRow("chunked, size unknown") << "chunked" << false;
    }
    void downloadReady()
    {
        QFETCH(QString, mode);
        QFETCH(bool, announceSize);
        // Gives for example pkg.bin?mode=slow. The query only tells the server how to send the
        // file and does not become part of the saved name.
        const QByteArray route = "pkg.bin" + (mode.isEmpty() ? QByteArray() : "?mode=" + mode.toLatin1());
        offerNewer(route, announceSize ? m_package.size() : 0, true);

        QSignalSpy phases(m_svc.get(), &UpdateService::phaseChanged);
        QSignalSpy stats(m_svc.get(), &UpdateService::downloadStats);
        QSignalSpy failed(m_svc.get(), &UpdateService::downloadFailed);
        m_svc->downloadUpdate();
        QCOMPARE(m_svc->phase(), Phase::Downloading);
        QTRY_VERIFY_WITH_TIMEOUT(m_svc->phase() != Phase::Downloading, test::scaledMs(15000));
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.at(0).at(0).toString()));
        QCOMPARE(m_svc->phase(), Phase::Ready);
        // Saved under the name the address gives it.
        const QString expected = QDir(m_tmp->path()).filePath(QStringLiteral("pkg.bin"));
        QCOMPARE(m_svc->downloadedPath(), expected);
        QFile f(expected);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), m_package);
        // This holds for the chunked row too: without an announced size, the total is known once
        // the package has arrived.
        QCOMPARE(m_svc->downloadTotal(), qint64(m_package.size()));
        QVERIFY(!stats.isEmpty());
        // Only the first and last phases are fixed. How many changes come between them is left
        // open.
        const QList<int> seen = phasesOf(phases);
        QCOMPARE(seen.first(), int(UpdateService::Downloading));
        QCOMPARE(seen.last(), int(UpdateService::Ready));
        QCOMPARE(phases.first().at(1).toInt(), 0);
        if (!announceSize) {
            // No total: no time left can be told.
            QCOMPARE(stats.first().at(3).toLongLong(), qint64(-1));
        }

        // Ready is busy: neither a new download nor a check starts.
        phases.clear();
        m_svc->downloadUpdate();
        m_svc->checkManually();
        QCOMPARE(phases.size(), 0);

        // The hand-off shows our own file and stays Ready.
        QStringList revealed;
        // Stands in for showing the file to the user. The lambda refers to the local list, so the
        // hand-off has to be called within this function.
        m_svc->setRevealHandlerForTests([&revealed](const QString& p) { revealed << p; });
        m_svc->installAndRestart();
        QCOMPARE(revealed, QStringList{expected});
        QCOMPARE(phasesOf(phases), (QList<int>{UpdateService::Installing, UpdateService::Ready}));
    }

    void downloadRefused_data()
    {
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rightSha");
        QTest::addColumn<QString>("reason");
        const qint64 n = 300 * 1024;
        // 308,200 bytes are announced and 307,200 arrive. The checksum is wrong in this row as
        // well, so the expected text also shows that the size is judged first.
        QTest::newRow("shorter than announced") << QByteArray("pkg.bin") << n + 1000 << false << "安装包大小与更新清单不符";
        QTest::newRow("wrong checksum") << QByteArray("pkg.bin") << n << false << "安装包校验和与更新清单不符";
        // The manifest allows 100 bytes and the server has 409,600, so the download must stop for
        // exceeding the announced size.
        QTest::newRow("beyond the cap") << QByteArray("big.bin") << qint64(100) << false << "安装包比更新清单里写的大";
        QTest::newRow("stalled") << QByteArray("pkg.bin?mode=stall") << n << true << "服务器长时间没有发送数据";
        // An empty reason matches any failure text, so this row only asks that the download fails
        // once.
        QTest::newRow("missing") << QByteArray("nothing.bin") << n << true << "";
    }
    void downloadRefused()
    {
        QFETCH(QByteArray, route);
        QFETCH(qint64, size);
        QFETCH(bool, rightSha);
        QFETCH(QString, reason);
        // With rightSha false this first offer has no checksum at all. The block below writes the
        // same manifest again with a wrong one and checks a second time, so the service takes up
        // the new offer.
        offerNewer(route, size, rightSha);
        if (!rightSha) {
            // A checksum that belongs to other bytes.
            writeNewerManifest(QStringLiteral("offer.json"), route, size, false,
                               QByteArray(64, 'a'));
            m_svc->checkManually();
            // The service was already Available, so this wait relies on checkManually() leaving
            // that phase before it returns, as checkOutcomes() shows for a check started from
            // Idle.
            QTRY_COMPARE_WITH_TIMEOUT(m_svc->phase(), Phase::Available, 5000);
        }
        QSignalSpy failed(m_svc.get(), &UpdateService::downloadFailed);
        m_svc->downloadUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(m_svc->phase() != Phase::Downloading, test::scaledMs(15000));
        // A failed download goes back to the offer and not to Idle, so the update can be tried
        // again without a new check.
        QCOMPARE(m_svc->phase(), Phase::Available);
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.at(0).at(0).toString().startsWith(reason), qPrintable(failed.at(0).at(0).toString()));
        QVERIFY(m_svc->downloadedPath().isEmpty());
        QCOMPARE(m_svc->downloadReceived(), qint64(0));
        // Nothing half-written or unchecked is left behind.
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void writeFailureIsNeverReady_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        // A folder where the package should go: the final rename fails.
        QTest::newRow("a folder at its name") << QStringLiteral("folder") << QString();
        QTest::newRow("a full disk") << QStringLiteral("full") << QStringLiteral("磁盘已满");
    }

    void writeFailureIsNeverReady()
    {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        // The offer is made first, so the check itself has finished before the target folder is
        // spoiled.
        offerNewer("pkg.bin", m_package.size(), true);
        // Declared outside the branch because disk.files() is still needed at the end of the test.
        test::SmallTmpfs disk;
        if (where == QLatin1String("full")) {
            if (::geteuid() != 0)
                QSKIP("a small file system of its own needs root to mount");
            QVERIFY(disk.mount(64));
            disk.fill();
            // The service was made while TMPDIR pointed elsewhere, so this case works only if the
            // folder is looked up when the download starts. cleanup() removes the variable again.
            qputenv("TMPDIR", disk.path().toLocal8Bit());
        } else {
            // pkg.bin is the name taken from the address, so the finished package cannot be
            // renamed over this folder.
            QVERIFY(QDir(m_tmp->path()).mkdir(QStringLiteral("pkg.bin")));
        }
        QSignalSpy failed(m_svc.get(), &UpdateService::downloadFailed);
        m_svc->downloadUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(m_svc->phase() != Phase::Downloading, test::scaledMs(15000));
        QCOMPARE(m_svc->phase(), Phase::Available);
        QCOMPARE(failed.size(), 1);
        const QString text = failed.at(0).at(0).toString();
        // An empty reason is contained in any text, so the folder row checks only the beginning of
        // the message.
        QVERIFY2(text.startsWith(QStringLiteral("无法写入临时文件：")) && text.contains(reason), qPrintable(text));
        if (where == QLatin1String("full"))
            QCOMPARE(disk.files(), QStringList());
    }

    void cancel()
    {
        offerNewer("pkg.bin?mode=trickle", m_package.size(), true);
        QSignalSpy canceled(m_svc.get(), &UpdateService::downloadCanceled);
        QSignalSpy failed(m_svc.get(), &UpdateService::downloadFailed);
        m_svc->cancelDownload();  // Available: nothing
        QCOMPARE(canceled.size(), 0);
        // With the 800 set by init(), a slow download could end as a timeout before it is
        // cancelled, and downloadFailed would be emitted instead.
        m_svc->setTimeouts(800, 3000, 10000);
        m_svc->downloadUpdate();
        // Cancelling only after some bytes have arrived makes sure there are counters to reset and
        // partial data to remove.
        QTRY_VERIFY_WITH_TIMEOUT(m_svc->downloadReceived() > 0, 5000);
        m_svc->cancelDownload();
        QTRY_COMPARE_WITH_TIMEOUT(canceled.size(), 1, 5000);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(m_svc->phase(), Phase::Available);
        QCOMPARE(m_svc->downloadReceived(), qint64(0));
        QCOMPARE(m_svc->downloadTotal(), qint64(0));
        QCOMPARE(m_svc->downloadBytesPerSec(), 0.0);
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A new service is Idle and has no offer, so all three calls must leave the phase alone. The
    // value -1 means that no remaining time is known.
    void nothingToDownloadOrHandOff()
    {
        QSignalSpy phases(m_svc.get(), &UpdateService::phaseChanged);
        m_svc->downloadUpdate();
        m_svc->installAndRestart();
        m_svc->cancelDownload();
        QCOMPARE(phases.size(), 0);
        QCOMPARE(m_svc->downloadEtaSeconds(), qint64(-1));
    }

    // A package without a checksum still becomes Ready. Only packageVerified() and the notice text
    // tell the user that it could not be checked.
    void verifiedOnlyWithAChecksum_data()
    {
        QTest::addColumn<bool>("withSha");
        QTest::newRow("the manifest gives a checksum") << true;
        QTest::newRow("the manifest gives none") << false;
    }
    void verifiedOnlyWithAChecksum()
    {
        QFETCH(bool, withSha);
        offerNewer("pkg.bin", m_package.size(), withSha);
        m_svc->downloadUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(m_svc->phase() != Phase::Downloading, test::scaledMs(15000));
        QCOMPARE(m_svc->phase(), Phase::Ready);
        QCOMPARE(m_svc->packageVerified(), withSha);
        const QString text = UpdateService::readyNoticeText(m_svc->packageVerified());
        QCOMPARE(text.contains(QStringLiteral("已下载并校验")), withSha);
        // The second text is required only when there was no checksum; with one, the condition is
        // true at once.
        QVERIFY2(withSha || text.contains(QStringLiteral("没能校验")), qPrintable(text));
    }

    // The service outlives the application object, and no event reaches the
    // network's own thread after it: a request still running at the quit
    // must take the network with it while the event loop ends, or the
    // thread's connections are never deleted.
    void quitTakesTheRunningRequest_data()
    {
        QTest::addColumn<bool>("download");
        QTest::newRow("a check") << false;
        QTest::newRow("a download") << true;
    }
    void quitTakesTheRunningRequest()
    {
        QFETCH(bool, download);
        if (download) {
            offerNewer("pkg.bin?mode=stall", m_package.size(), true);
            // The stalled request must still be open at the quit, so the limit that would end it
            // is raised, here for the download and in the other branch for the check.
            m_svc->setTimeouts(800, 3000, 10000);
            m_svc->downloadUpdate();
            QCOMPARE(m_svc->phase(), Phase::Downloading);
        } else {
            m_svc->setTimeouts(10000, 10000, 800);
            setManifest(QStringLiteral("slowjson.json?mode=stall"));
            m_svc->checkManually();
            QCOMPARE(m_svc->phase(), Phase::Checking);
        }
        // Makes sure a request is really running, since the zero counts after the quit would
        // otherwise prove nothing. findChildren() searches the whole tree below the service.
        QCOMPARE(m_svc->findChildren<QNetworkReply*>().size(), 1);
        test::runAndQuitEventLoop();
        // Counted while the service still exists, so the objects must have gone during the quit
        // and not through its destructor.
        QCOMPARE(m_svc->findChildren<QNetworkReply*>().size(), 0);
        QCOMPARE(m_svc->findChildren<QNetworkAccessManager*>().size(), 0);
        // What the download had written goes with the service, as before.
        m_svc.reset();
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // The longer phrase contains the shorter one. A notice may mention closing automatically only
    // to say that it will not happen, and it must tell the user to install by hand.
    void noticesSayWhatHappens()
    {
        for (const QString& text : {UpdateService::readyNoticeText(true), UpdateService::readyNoticeText(false),
                                    UpdateService::installingNoticeText()}) {
            QVERIFY(!text.contains(QStringLiteral("自动关闭")) || text.contains(QStringLiteral("不会自动关闭")));
            QVERIFY(text.contains(QStringLiteral("手动安装")));
        }
    }

private:
    // Replaces an existing file, which downloadRefused() needs to change offer.json between two
    // checks. The file is closed on return, so the server then finds the whole body.
    void writeFile(const QString& name, const QByteArray& body)
    {
        QFile f(QDir(m_files.path()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    void setManifest(const QString& route)
    {
        // A port nobody listens on: port 1 on loopback refuses at once.
        const QString url = route == QLatin1String("@refused") ? QStringLiteral("http://127.0.0.1:1/x.json")
                                                                : base() + route;
        qputenv("TESSARY_UPDATE_MANIFEST", url.toUtf8());
    }
    // With withSha the checksum is that of m_package, whatever the route serves. Otherwise sha is
    // written as given, and an empty one leaves the field out. Sixty-four letters a have the form
    // of a SHA-256 value, so they pass the check and fail only after the download, while the zz in
    // badsha.json already fails the check.
    void writeNewerManifest(const QString& name, const QByteArray& route, qint64 size, bool withSha,
                            const QByteArray& sha = {})
    {
        // The notes contain markup on purpose: checkOutcomes() expects them back unchanged. JSON
        // numbers are doubles, which hold whole sizes exactly up to 2^53.
        QJsonObject o{{"version", "9.0.0"},
                      {"notes", "<b>不是标记</b>"},
                      {"download_url", base() + QString::fromLatin1(route)},
                      {"pub_date", "2026-12-01"},
                      {"size", double(size)}};
        if (withSha)
            o.insert("sha256", QString::fromLatin1(QCryptographicHash::hash(m_package, QCryptographicHash::Sha256).toHex()));
        else if (!sha.isEmpty())
            o.insert("sha256", QString::fromLatin1(sha));
        writeFile(name, QJsonDocument(o).toJson());
    }
    // Brings an Idle service to Available, which downloadUpdate() needs. A failed wait marks the
    // test as failed but returns only to the caller.
    void offerNewer(const QByteArray& route, qint64 size, bool withSha)
    {
        writeNewerManifest(QStringLiteral("offer.json"), route, size, withSha);
        setManifest(QStringLiteral("offer.json"));
        m_svc->checkManually();
        QTRY_COMPARE_WITH_TIMEOUT(m_svc->phase(), Phase::Available, 5000);
    }
    // The automatic check outside a developer build, against the override
    // the test has set (read while TESSARY_DEV is still set).
    void runAutomaticCheck()
    {
        // manifestUrl() honours the override only in a developer build, and
        // checkOnStartup() skips developer builds: the test reads the address
        // first, then runs the automatic check as a release build would.
        const QByteArray url = qgetenv("TESSARY_UPDATE_MANIFEST");
        qunsetenv("TESSARY_DEV");
        m_svc->setManifestUrlForTests(QString::fromUtf8(url));
        m_svc->checkOnStartup();
        // checkOnStartup() has already started its request, or decided against one, so the address
        // can be cleared and the flag restored before the answer arrives. A later manual check
        // reads the variable again.
        m_svc->setManifestUrlForTests({});
        qputenv("TESSARY_DEV", "1");
    }

    QTemporaryDir m_files;
    QProcess m_server;
    int m_port = 0;
    QByteArray m_package;
    // Declared before the service, so on destruction the service goes first, in the same order as
    // in cleanup().
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<UpdateService> m_svc;
};

TESSARY_TEST_MAIN(TestUpdateService)
#include "tst_updateservice.moc"
