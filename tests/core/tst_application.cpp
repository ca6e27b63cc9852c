// The application object: identity and the developer-instance rule, the data
// folder, the effective theme and the interface language.
#include "core/application.h"
#include "core/colorscheme.h"
#include "core/configmanager.h"
#include "core/darkflag.h"
#include "core/identity.h"
#include "core/logging.h"
#include "tests/core/coretest.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include <memory>

using namespace tessary;
using test::readLog;

// Takes one Application object through its whole life, so the order of the slots matters; Qt Test
// runs them as declared. The first slot looks at the static answers while no object exists, and
// the table-driven slots for the developer-instance rule need none. The initialize slot then
// builds m_app, and the theme and language slots work on that same object and on the shared
// ConfigManager. Each of them starts from the theme or language the one before left behind. The
// last slot destroys the object.
class TestApplication : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void beforeTheApplicationExists();
    void devBuildPaths_data();
    void devBuildPaths();
    void devInstanceRule_data();
    void devInstanceRule();
    void realExecutablePathDecides_data();
    void realExecutablePathDecides();
    void initializeCreatesPrivateDataFolderAndEmitsOnce();
    void themeChanges();
    void systemSchemeOnlyFollowedInAuto();
    void languageSwitching();
    void cleanupTestCase();

private:
    // Empty until initializeCreatesPrivateDataFolderAndEmitsOnce fills it. The theme and language
    // slots dereference it, so they need that slot to have run before them.
    std::unique_ptr<Application> m_app;
    // Qt keeps referring to argc and argv for as long as the application object lives, so they are
    // members and not locals. The name has 15 characters, which with its closing zero just fills
    // the 16 bytes of m_arg0.
    int m_argc = 1;
    char m_arg0[16] = "tst_application";
    char* m_argv[2] = {m_arg0, nullptr};
};

void TestApplication::beforeTheApplicationExists()
{
    // Has to run before m_app is built, since instance() is compared with null. Without an object
    // the effective theme counts as dark, although the default setting turns out light after
    // initialize().
    QVERIFY(Application::instance() == nullptr);
    QVERIFY(Application::isEffectiveDark());
}

void TestApplication::devBuildPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("dev");
    QTest::newRow("build") << "/home/u/proj/build/tessary" << true;
    QTest::newRow("BUILD in capitals") << "/home/u/proj/BUILD/tessary" << true;
    QTest::newRow("build-release") << "/src/build-release/bin/tessary" << true;
    QTest::newRow("cmake-build-debug") << "/src/cmake-build-debug/tessary" << true;
    QTest::newRow("out") << "/src/out/tessary" << true;
    QTest::newRow("installed") << "/usr/bin/tessary" << false;
    // "builder" begins like "build" but does not count, while "build-release" does: sharing the
    // first letters is not enough. "outside" is the same test for "out".
    QTest::newRow("builder folder") << "/opt/builder/tessary" << false;
    // The last part of the path is the program file itself, so a program named "build" in an
    // installed folder is no build folder.
    QTest::newRow("build without slash after") << "/opt/build" << false;
    QTest::newRow("outside") << "/home/u/outside/tessary" << false;
    QTest::newRow("underscore build") << "/home/u/_build/tessary" << false;
}

void TestApplication::devBuildPaths()
{
    QFETCH(QString, path);
    QFETCH(bool, dev);
    QCOMPARE(Application::looksLikeDevBuildPath(path), dev);
}

void TestApplication::devInstanceRule_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("dev");
    QTest::newRow("unset, installed") << false << QByteArray() << "/usr/bin/tessary" << false;
    QTest::newRow("unset, build folder") << false << QByteArray() << "/p/build/tessary" << true;
    // An empty variable counts like an unset one, so the path decides in this row and the next.
    // The separate bool is needed because the unset and the empty value are both empty byte
    // arrays.
    QTest::newRow("empty, installed") << true << QByteArray("") << "/usr/bin/tessary" << false;
    QTest::newRow("empty, build folder") << true << QByteArray("") << "/p/Build/tessary" << true;
    QTest::newRow("one, installed") << true << QByteArray("1") << "/usr/bin/tessary" << true;
    // Any text that is not empty decides by itself: "0" makes a developer instance even at an
    // installed path.
    QTest::newRow("zero is still set") << true << QByteArray("0") << "/usr/bin/tessary" << true;
}

void TestApplication::devInstanceRule()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(QString, path);
    QFETCH(bool, dev);
    QCOMPARE(identity::resolvesToDevInstance(value, set, path), dev);
}

void TestApplication::realExecutablePathDecides_data()
{
    QTest::addColumn<QString>("exeFolder");   // where the program file lies
    QTest::addColumn<QString>("workFolder");  // where the shell stands
    QTest::addColumn<QString>("devValue");    // "-" for unset
    QTest::addColumn<QString>("appFolder");   // which data folder it used
    QTest::newRow("bare name from a build folder") << "bin" << "proj/build/sub" << "-" << "Tessary";
    // The sidecar's identity follows TESSARY_DEV alone: the client's
    // configuration sets it for a developer instance.
    QTest::newRow("file in a build folder") << "proj/BUILD" << "." << "-" << "Tessary";
    QTest::newRow("empty value, installed") << "bin" << "." << "" << "Tessary";
    QTest::newRow("set value, installed") << "bin" << "." << "1" << "Tessary-Dev";
}

void TestApplication::realExecutablePathDecides()
{
    // A copy of tessary-mcp started by bare name from a shell, as a user
    // would; the data folder it logs into tells the answer. The folders it
    // stands in never make it a developer instance.
    QFETCH(QString, exeFolder);
    QFETCH(QString, workFolder);
    QFETCH(QString, devValue);
    QFETCH(QString, appFolder);
    // Each row gets a root of its own, so the data folder listed at the end starts out without
    // entries from another row.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tessary-dev-rule-XXXXXX"));
    const QString bin = root.path() + QLatin1Char('/') + exeFolder;
    const QString work = root.path() + QLatin1Char('/') + workFolder;
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(work));
    // QFile::copy takes the permissions along, so the copy can be executed like its source.
    QVERIFY(QFile::copy(QStringLiteral(TESSARY_MCP_EXE), bin + QStringLiteral("/tessary-mcp")));
    const QString data = root.path() + QStringLiteral("/data");
    // The folder with the copy comes first in PATH, so the bare name finds the copy even where
    // another tessary-mcp is installed in /usr/bin.
    QStringList env = {QStringLiteral("XDG_DATA_HOME=") + data,
                       QStringLiteral("PATH=") + bin + QStringLiteral(":/usr/bin:/bin")};
    // The row's "-" passes the bare variable name without "=", which keeps it apart from the row
    // whose value is empty and which passes "TESSARY_DEV=".
    env << (devValue == QLatin1String("-") ? QStringLiteral("TESSARY_DEV")
                                           : QStringLiteral("TESSARY_DEV=") + devValue);
    // Input from /dev/null ends at once, so the program has to finish by itself and with exit code
    // 0.
    const int rc = test::runProgram(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), QStringLiteral("tessary-mcp </dev/null")},
                                    nullptr, nullptr, 30000, env, work);
    QCOMPARE(rc, 0);
    const QStringList used = QDir(data + QStringLiteral("/Morvane")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The whole listing is compared, so a second data folder beside the expected one fails as
    // well.
    QCOMPARE(used, QStringList{appFolder});
}

void TestApplication::initializeCreatesPrivateDataFolderAndEmitsOnce()
{
    // Removed before the constructor runs, so a value inherited from the caller's shell cannot
    // decide the identity.
    qunsetenv("TESSARY_DEV");
    m_app = std::make_unique<Application>(m_argc, m_argv);
    QCOMPARE(Application::instance(), m_app.get());
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Morvane"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("3.1.0"));
    // Compared with the identity functions and not with a fixed name, because the test program may
    // itself lie in a build folder, where the developer rule can apply.
    QCOMPARE(QCoreApplication::applicationName(), identity::applicationName());
    QCOMPARE(Application::isDevInstance(), identity::isDevInstance());
    QVERIFY(!m_app->quitOnLastWindowClosed());
    QCOMPARE(QApplication::font().family(), QStringLiteral("Microsoft YaHei UI"));

    // Attached after the constructor and before initialize(), so the count covers just what
    // initialize() emits.
    QSignalSpy spy(m_app.get(), &Application::effectiveThemeChanged);
    m_app->initialize();
    QCOMPARE(spy.count(), 1);
    // Default theme is light.
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QVERIFY(!ui::detail::darkFlag);

    const QString data = Application::dataPath();
    QCOMPARE(data, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // Keeps the run away from the real user's data: the folder has to lie under the test's own
    // home.
    QVERIFY(data.startsWith(test::testHome()));
    QCOMPARE(test::fileMode(data), 0700);
    QCOMPARE(test::fileMode(logFilePath()), 0600);
}

void TestApplication::themeChanges()
{
    QSignalSpy spy(m_app.get(), &Application::effectiveThemeChanged);
    auto& config = ConfigManager::instance();

    // The theme in force (the default): the store skips it, nothing is applied.
    const QString before = readLog();
    config.setTheme(QStringLiteral("light"));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(readLog(), before);

    // "auto" with a desktop that reports nothing (Qt 6.4) is dark.
    config.setTheme(QStringLiteral("auto"));
    QCOMPARE(spy.count(), 1);
    // takeFirst() also empties the spy, so the next step counts from 0 again.
    QCOMPARE(spy.takeFirst().at(0).toBool(), true);
    QVERIFY(Application::isEffectiveDark());

    // dark after auto on a dark desktop: logged, nothing emitted.
    config.setTheme(QStringLiteral("dark"));
    QCOMPARE(spy.count(), 0);
    const QString log = readLog();
    QVERIFY(log.contains(QStringLiteral("Theme applied · user choice = \"auto\" · effective = dark\n")));
    // The "auto" line only has to be somewhere in the log, but the "dark" line has to be the last
    // one. That fixes their order and shows that a choice is logged even when the effective theme
    // stays the same.
    QVERIFY(log.endsWith(QStringLiteral("Theme applied · user choice = \"dark\" · effective = dark\n")));

    config.setTheme(QStringLiteral("light"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toBool(), false);
    QVERIFY(!Application::isEffectiveDark());
    QVERIFY(!ui::detail::darkFlag);

    // An unknown value behaves like auto at that moment.
    config.setTheme(QStringLiteral("sepia"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toBool(), true);
    QVERIFY(Application::isEffectiveDark());
}

void TestApplication::systemSchemeOnlyFollowedInAuto()
{
    QSignalSpy spy(m_app.get(), &Application::effectiveThemeChanged);
    auto& config = ConfigManager::instance();
    auto& scheme = ColorSchemeAdapter::instance();

    // The slot before left an unknown theme that is shown dark, so choosing "dark" emits nothing.
    // The Light override after it must not count either, since the user's choice is explicit.
    config.setTheme(QStringLiteral("dark"));
    scheme.overrideSystemScheme(ColorScheme::Light);
    QCOMPARE(spy.count(), 0);
    QVERIFY(Application::isEffectiveDark());

    config.setTheme(QStringLiteral("auto"));
    // The override made while "dark" was chosen was remembered: switching to "auto" takes up Light
    // at once and emits false.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toBool(), false);

    scheme.overrideSystemScheme(ColorScheme::Dark);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toBool(), true);

    // A value that only resembles "auto" does not follow the desktop.
    config.setTheme(QStringLiteral("Auto"));
    // Drops whatever choosing "Auto" itself emitted; the slot only asks whether the later change
    // of the desktop scheme gets through.
    spy.clear();
    scheme.overrideSystemScheme(ColorScheme::Light);
    QCOMPARE(spy.count(), 0);
    // Takes the override back and sets a fixed theme, because both objects are shared and outlive
    // this slot.
    scheme.overrideSystemScheme(ColorScheme::Unknown);
    config.setTheme(QStringLiteral("dark"));
}

void TestApplication::languageSwitching()
{
    auto& config = ConfigManager::instance();
    const char* ctx = "QLineEdit";
    const char* copy = "&Copy";

    // Chinese (the default): Qt's own menus speak Chinese.
    QVERIFY(QCoreApplication::translate(ctx, copy) != QLatin1String(copy));

    config.setLanguage(QStringLiteral("en_US"));
    // No event loop runs inside a test slot, so objects waiting for deleteLater() are deleted by
    // hand here. Otherwise replaced translators would still be found as children of m_app.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(readLog().endsWith(QStringLiteral("Language → en_US · loaded tessary_en_US.qm\n")));
    QCOMPARE(QCoreApplication::translate(ctx, copy), QString::fromLatin1(copy));

    // Twice in a row: still exactly one of each translator in force.
    config.setLanguage(QStringLiteral("en_US"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Two means one translator for Qt's texts and one for the program's. Setting the same language
    // again must not add another pair.
    QCOMPARE(m_app->findChildren<QTranslator*>().size(), 2);

    // Not exactly "en_US": Chinese, and no program translator.
    config.setLanguage(QStringLiteral("EN_us"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_app->findChildren<QTranslator*>().size(), 1);
    QVERIFY(QCoreApplication::translate(ctx, copy) != QLatin1String(copy));
}

void TestApplication::cleanupTestCase()
{
    // Destroyed here, while m_argc and m_argv still exist. As members they are declared after
    // m_app and would otherwise go before it.
    m_app.reset();
}

// Qt allows one application object at a time and this test builds its own, so the entry point must
// not create one first.
TESSARY_TEST_MAIN_NOAPP(TestApplication)
#include "tst_application.moc"
