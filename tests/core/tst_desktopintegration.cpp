// Autostart and image-viewer entries, folder reveal and elevation, checked
// against the real desktop tools (desktop-file-validate, xdg-mime, gio,
// xdg-open) in temporary XDG folders.
#include "core/desktopintegration.h"
#include "tests/core/coretest.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

using namespace tessary;
using test::readAll;

namespace {

// Child roles of this same executable (copied to odd paths by the tests).
const char kChildVar[] = "TESSARY_TST_CHILD";
// Names the file that the "record" child role appends its program path and arguments to. The tests
// set it together with kChildVar when they start gio.
const char kArgvLogVar[] = "TESSARY_TST_ARGV_LOG";

// Creates the parent folders first and replaces what the file held before. A false result means
// the file could not be opened for writing.
bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(bytes);
    f.close();
    // The tests start some of these files as programs, and a newly created file normally has no
    // execute permission.
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

// Waits for a file to hold at least `lines` lines; returns them.
QStringList waitForLines(const QString& path, int lines, int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    QStringList got;
    while (t.elapsed() < test::scaledMs(timeoutMs)) {
        // Empty parts are skipped, so the newline that ends the last line does not count as a
        // further line.
        got = readAll(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Returns the whole content, which can be more than the requested number of lines; a
        // caller can therefore also detect surplus lines by checking the size.
        if (got.size() >= lines)
            return got;
        QTest::qWait(50);
    }
    // On a timeout the lines read last are returned, so the caller's comparison shows how far the
    // other program got.
    return got;
}

// Returns the exit code and gathers both output streams in `out`. Some callers also require `out`
// to be empty, because the tool can print warnings or hints and still exit with 0.
int validate(const QString& entry, QByteArray* out)
{
    QByteArray err;
    const int rc = test::runProgram(QStringLiteral("desktop-file-validate"), {entry}, out, &err);
    out->append(err);
    return rc;
}

// Returns the name of the default desktop entry for a type, without the trailing newline. A
// failing tool gives "<failed>", which keeps it apart from an empty answer, meaning that no
// default is set.
QString xdgMimeDefault(const QString& mime)
{
    QByteArray out;
    if (test::runProgram(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime},
                         &out) != 0)
        return QStringLiteral("<failed>");
    return QString::fromUtf8(out).trimmed();
}

// Restores an environment variable when the scope ends.
class EnvGuard {
public:
    // Whether the variable was set is stored apart from its value, because qgetenv() returns an
    // empty array both for an unset variable and for an empty one.
    explicit EnvGuard(const char* name) : m_name(name), m_set(qEnvironmentVariableIsSet(name)),
                                          m_value(qgetenv(name)) {}
    // Also runs when a failing QVERIFY or QCOMPARE returns early from the test, so a changed PATH
    // or TESSARY_DEV does not reach the following tests.
    ~EnvGuard()
    {
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the callers pass string
    // literals.
    const char* m_name;
    bool m_set;
    QByteArray m_value;
};

}  // namespace

// Qt Test runs the private slots in declaration order, with initTestCase() once at the start and
// init() before each test function and each data row. What the tests share is on disk: the desktop
// entries and mimeapps.list in the temporary XDG folders, which init() clears. Tests that need
// another program path start a copy of this executable in a child role and then examine the entry
// it wrote.
class TestDesktopIntegration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void execProgramQuoting_data();
    void execProgramQuoting();

    void autostartEntry();
    void autostartFollowsTheProgramFile();
    void autostartWriteFailure();
    void autostartOddProgramPathLaunches();

    void viewerEntryRegistersAllTypes();
    void viewerChosenExtensions_data();
    void viewerChosenExtensions();
    void viewerNothingToRegister();
    void viewerWithoutXdgMime();
    void viewerXdgMimeFails();
    void viewerOddProgramPathLaunches();
    void viewerUnregister();

    void developerInstanceUsesItsOwnEntries();

    void newestFile_data();
    void newestFile();
    void revealGoesToTheFolderHandler();

    void elevationIsNotSupported();

private:
    // Returns the path of the copy, or an empty string when copying failed.
    QString copyOfMeAt(const QString& dir);
    // Both folders are filled in by initTestCase() and used to spell out the expected entry paths
    // independently of the code under test.
    QString m_appsDir;
    QString m_autostartDir;
};

void TestDesktopIntegration::initTestCase()
{
    // With this variable set the entries are named tessary-dev.desktop, and the names expected by
    // most tests would not match.
    qunsetenv("TESSARY_DEV");
    m_appsDir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    m_autostartDir = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/autostart");
    // These two checks keep the tests away from the real user folders: when initTestCase() fails,
    // Qt Test does not run the test functions, which write and delete files there.
    QVERIFY(m_appsDir.startsWith(test::testHome()));
    QVERIFY(m_autostartDir.startsWith(test::testHome()));
    // A missing tool is reported here by its name, instead of showing up later as a puzzling
    // failure in one of the tests.
    for (const char* tool : {"desktop-file-validate", "xdg-mime", "update-desktop-database", "gio", "xdg-open"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
}

// Each test starts with no entries and no default applications. The results of the removals are
// ignored, since the files are often absent. Without removing mimeapps.list, defaults set by one
// row of viewerChosenExtensions() would still be there when the next row checks that types it did
// not choose have none.
void TestDesktopIntegration::init()
{
    QFile::remove(AutoStart::entryPath());
    QFile::remove(FileAssociation::entryPath());
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/mimeapps.list"));
}

// A program started from the copy sees the copy's path as its own applicationFilePath(), so the
// entry it writes carries the odd folder name under test.
QString TestDesktopIntegration::copyOfMeAt(const QString& dir)
{
    QDir().mkpath(dir);
    const QString target = dir + QStringLiteral("/tessary");
    // QFile::copy() does not overwrite, so a copy left at the same place would make it fail.
    QFile::remove(target);
    if (!QFile::copy(QCoreApplication::applicationFilePath(), target))
        return {};
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
    return target;
}

// Two layers of escaping meet in an Exec value: the quoting of the argument puts a backslash
// before special characters, and the general string rule of desktop files then doubles each
// backslash.
void TestDesktopIntegration::execProgramQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/usr/bin/tessary" << "\"/usr/bin/tessary\"";
    QTest::newRow("blank") << "/opt/My Apps/tessary" << "\"/opt/My Apps/tessary\"";
    // Quoting turns the quote into \" and the string layer doubles the backslash, so the file
    // holds /a\\"b between the outer quotes.
    QTest::newRow("double quote") << "/a\"b" << "\"/a\\\\\"b\"";
    QTest::newRow("backtick") << "/a`b" << "\"/a\\\\`b\"";
    QTest::newRow("dollar") << "/a$HOME" << "\"/a\\\\$HOME\"";
    // One backslash becomes two by quoting and four by the string layer.
    QTest::newRow("backslash") << "/a\\b" << "\"/a\\\\\\\\b\"";
    // A single percent sign would start a field code such as %f, so it is doubled; it needs no
    // backslash.
    QTest::newRow("percent") << "/100%/x" << "\"/100%%/x\"";
    QTest::newRow("field code look-alike") << "/x/%f" << "\"/x/%%f\"";
    // A real line break would end the Exec line, so it is written as the two characters \n, with a
    // single backslash.
    QTest::newRow("newline") << "/a\nb" << "\"/a\\nb\"";
    QTest::newRow("non-ASCII") << QString::fromUtf8("/home/李/tessary") << QString::fromUtf8("\"/home/李/tessary\"");
}

void TestDesktopIntegration::execProgramQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(detail::desktopExecProgram(path), expected);
}

void TestDesktopIntegration::autostartEntry()
{
    // The name is spelled out because developerInstanceUsesItsOwnEntries() relies on the same file
    // being the user's own entry.
    QCOMPARE(AutoStart::entryPath(), m_autostartDir + QStringLiteral("/tessary.desktop"));
    QVERIFY(!AutoStart::isEnabled());
    QVERIFY(AutoStart::setEnabled(false));  // nothing there: still fine

    QVERIFY(AutoStart::setEnabled(true));
    QVERIFY(AutoStart::isEnabled());
    // The program path is inserted without escaping, so this comparison holds only while the test
    // executable lies in a folder whose name needs no Exec escapes.
    const QString expected = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tessary\nExec=\"%1\" --minimized\n"
                                            "X-GNOME-Autostart-enabled=true\nHidden=false\n")
                                 .arg(QCoreApplication::applicationFilePath());
    QCOMPARE(readAll(AutoStart::entryPath()), expected);

    QByteArray out;
    // Exit code 0 alone would let warnings pass, so the output must be empty as well.
    QVERIFY2(validate(AutoStart::entryPath(), &out) == 0 && out.trimmed().isEmpty(), out.constData());

    QVERIFY(AutoStart::setEnabled(true));  // rewriting replaces, never appends
    QCOMPARE(readAll(AutoStart::entryPath()), expected);

    QVERIFY(AutoStart::setEnabled(false));
    // Switching off deletes the entry; it does not keep a file with Hidden=true.
    QVERIFY(!QFile::exists(AutoStart::entryPath()));
    QVERIFY(!AutoStart::isEnabled());
    QVERIFY(AutoStart::setEnabled(false));
}

void TestDesktopIntegration::autostartFollowsTheProgramFile()
{
    QVERIFY(AutoStart::setEnabled(true));
    // The entry of a program that has since moved elsewhere.
    QString text = readAll(AutoStart::entryPath());
    // Only the path changes, so what remains is a well-formed entry that starts another program.
    text.replace(QCoreApplication::applicationFilePath(), QStringLiteral("/old/place/tessary"));
    QVERIFY(writeFile(AutoStart::entryPath(), text.toUtf8()));
    // The file exists, yet the result is false: isEnabled() depends on the program the entry
    // names, not merely on the presence of a file.
    QVERIFY(!AutoStart::isEnabled());
    // Enabling again must overwrite the stale entry, which is how a moved program repairs its
    // autostart.
    QVERIFY(AutoStart::setEnabled(true));
    QVERIFY(AutoStart::isEnabled());
    QVERIFY(!readAll(AutoStart::entryPath()).contains(QLatin1String("/old/place")));

    // A program path merely mentioned unquoted (not the escaped Exec form) does not count.
    QVERIFY(writeFile(AutoStart::entryPath(),
                      ("[Desktop Entry]\nName=" + QCoreApplication::applicationFilePath() + "\n").toUtf8()));
    QVERIFY(!AutoStart::isEnabled());
}

void TestDesktopIntegration::autostartWriteFailure()
{
    // A folder where the entry file should be: the write fails, and says so.
    QVERIFY(QDir().mkpath(AutoStart::entryPath()));
    QVERIFY(!AutoStart::setEnabled(true));
    QVERIFY(!AutoStart::isEnabled());
    // init() uses QFile::remove(), which does not delete a folder, so leaving this one would block
    // the entry path for the following tests.
    QVERIFY(QDir(AutoStart::entryPath()).removeRecursively());
}

void TestDesktopIntegration::autostartOddProgramPathLaunches()
{
    // A percent sign is written %%: valid, and the entry is recognised as enabled
    // (GLib's launcher checks the unexpanded program word, so it is not launched here).
    QByteArray out;
    {
        // The copy has to write the entry itself, because the Exec line is built from the path of
        // the running program.
        const QString exe = copyOfMeAt(test::testHome() + QStringLiteral("/at 100% \"q\""));
        QVERIFY(!exe.isEmpty());
        // The child exits with 0 only if setEnabled(true) and the following isEnabled() both
        // succeeded, so this also proves that the escaped path is recognised when read back.
        QCOMPARE(test::runProgram(exe, {}, &out, nullptr, 30000, {QStringLiteral("TESSARY_TST_CHILD=autostart")}), 0);
        QCOMPARE(out.trimmed(), QByteArray("enabled"));
        // In the raw string the backslashes stand for themselves: the file must contain a doubled
        // percent sign and two backslashes before each quote.
        QVERIFY(readAll(AutoStart::entryPath()).contains(QLatin1String(R"(100%% \\"q\\")")));
        QVERIFY2(validate(AutoStart::entryPath(), &out) == 0, out.constData());
    }

    // Every other character the Exec quoting rules care about, in the program's folder.
    const QString dir = test::testHome() + QStringLiteral("/odd \"q\" $HOME `t` b\\s");
    // This run replaces the entry written by the first copy, since both use the same entry path.
    const QString exe = copyOfMeAt(dir);
    QVERIFY(!exe.isEmpty());
    QCOMPARE(test::runProgram(exe, {}, &out, nullptr, 30000, {QStringLiteral("TESSARY_TST_CHILD=autostart")}), 0);
    QCOMPARE(out.trimmed(), QByteArray("enabled"));

    QVERIFY2(validate(AutoStart::entryPath(), &out) == 0, out.constData());

    // The desktop's own launcher starts exactly that program with "--minimized".
    const QString log = test::testHome() + QStringLiteral("/autostart-argv.log");
    QFile::remove(log);
    // The two variables pass through gio to the program it launches. The copy therefore takes the
    // "record" role and logs its arguments instead of running the tests again.
    QCOMPARE(test::runProgram(QStringLiteral("gio"), {QStringLiteral("launch"), AutoStart::entryPath()}, nullptr,
                              nullptr, 30000,
                              {QStringLiteral("TESSARY_TST_CHILD=record"), QStringLiteral("TESSARY_TST_ARGV_LOG=") + log}),
             0);
    // The launched program runs on its own, so its log may appear only after gio has returned. Two
    // lines are expected: the program path and one argument.
    const QStringList argv = waitForLines(log, 2);
    QCOMPARE(argv, (QStringList{exe, QStringLiteral("--minimized")}));

    // This process is a different program file: not enabled for it.
    QVERIFY(!AutoStart::isEnabled());
}

void TestDesktopIntegration::viewerEntryRegistersAllTypes()
{
    QCOMPARE(FileAssociation::entryPath(), m_appsDir + QStringLiteral("/tessary.desktop"));
    // Eight extensions map to six MIME types, because .jpg and .jpeg share image/jpeg and .tif and
    // .tiff share image/tiff.
    QCOMPARE(FileAssociation::supportedExtensions(),
             (QStringList{".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp", ".tif", ".tiff"}));
    QVERIFY(!FileAssociation::isRegistered());
    QVERIFY(FileAssociation::registeredExtensions().isEmpty());

    QVERIFY(FileAssociation::registerForImages());
    QVERIFY(FileAssociation::isRegistered());
    // QString::arg() replaces only numbered markers, so %1 becomes the path while the field code
    // %f stays in the text.
    QCOMPARE(readAll(FileAssociation::entryPath()),
             QStringLiteral("[Desktop Entry]\nType=Application\nName=Tessary\nExec=\"%1\" --edit %f\n"
                            "MimeType=image/png;image/jpeg;image/bmp;image/gif;image/webp;image/tiff;\n"
                            "NoDisplay=false\nIcon=tessary\n")
                 .arg(QCoreApplication::applicationFilePath()));
    // The entry stores only MIME types, so reading it back has to expand each one to its
    // extensions, in the order of the supported list.
    QCOMPARE(FileAssociation::registeredExtensions(), FileAssociation::supportedExtensions());

    QByteArray out;
    QVERIFY2(validate(FileAssociation::entryPath(), &out) == 0 && out.trimmed().isEmpty(), out.constData());

    // xdg-mime answers for the types it was given (each query takes the tool a while,
    // so the rest are read from the defaults file it wrote).
    for (const char* mime : {"image/png", "image/webp", "image/tiff"})
        QCOMPARE(xdgMimeDefault(QLatin1String(mime)), QStringLiteral("tessary.desktop"));
    const QString defaults = readAll(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)
                                     + QStringLiteral("/mimeapps.list"));
    for (const char* mime : {"image/jpeg", "image/bmp", "image/gif"})
        QVERIFY2(defaults.contains(QLatin1String(mime) + QStringLiteral("=tessary.desktop")), qPrintable(defaults));

    // update-desktop-database refreshed the folder's cache.
    const QString cache = readAll(m_appsDir + QStringLiteral("/mimeinfo.cache"));
    QVERIFY2(cache.contains(QLatin1String("image/webp=tessary.desktop")), qPrintable(cache));
}

// Each row gives the requested extensions, the exact MimeType value written for them, and the
// extensions reported when the entry is read back.
void TestDesktopIntegration::viewerChosenExtensions_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("mimeLine");
    QTest::addColumn<QStringList>("reported");
    // The full stop is optional in a request, but it is present in what is reported.
    QTest::newRow("png and webp") << QStringList{".png", "webp"} << "image/png;image/webp;"
                                  << QStringList{".png", ".webp"};
    // Case is ignored. As the entry can only name image/jpeg, asking for .JPG alone also reports
    // .jpeg.
    QTest::newRow("jpg brings jpeg") << QStringList{".JPG"} << "image/jpeg;" << QStringList{".jpg", ".jpeg"};
    // Blanks around an extension are dropped, and the types follow the order of the supported
    // list, not of the request.
    QTest::newRow("tiff, order of offer") << QStringList{".tif", ".gif", " .bmp "} << "image/bmp;image/gif;image/tiff;"
                                          << QStringList{".bmp", ".gif", ".tif", ".tiff"};
    // A repeated extension adds its type once, and an unsupported one does not make the call fail
    // as long as another is usable.
    QTest::newRow("unknown ones ignored") << QStringList{".txt", ".png", ".png"} << "image/png;"
                                          << QStringList{".png"};
}

void TestDesktopIntegration::viewerChosenExtensions()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, mimeLine);
    QFETCH(QStringList, reported);
    QVERIFY(FileAssociation::registerForImages(chosen));
    // The line breaks on both sides make this match the complete line, so an additional type
    // before or after the expected ones would fail the test.
    QVERIFY(readAll(FileAssociation::entryPath()).contains(QStringLiteral("\nMimeType=") + mimeLine + QLatin1Char('\n')));
    QCOMPARE(FileAssociation::registeredExtensions(), reported);
    for (const QString& mime : mimeLine.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        QCOMPARE(xdgMimeDefault(mime), QStringLiteral("tessary.desktop"));
    // Only the chosen types got a default.
    const QString defaults = readAll(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)
                                     + QStringLiteral("/mimeapps.list"));
    for (const char* mime : {"image/png", "image/jpeg", "image/bmp", "image/gif", "image/webp", "image/tiff"}) {
        const bool chosenType = mimeLine.contains(QLatin1String(mime) + QLatin1Char(';'));
        // The equals sign ties the match to an assignment. In the "png and webp" row, for example,
        // image/png= and image/webp= must be present and the other four absent.
        QCOMPARE(defaults.contains(QLatin1String(mime) + QLatin1Char('=')), chosenType);
    }
}

void TestDesktopIntegration::viewerNothingToRegister()
{
    QVERIFY(!FileAssociation::registerForImages(QStringList{".txt", ".svg"}));
    // An explicitly empty list registers nothing, unlike the call without an argument, which
    // registers all supported types.
    QVERIFY(!FileAssociation::registerForImages(QStringList{}));
    QVERIFY(!FileAssociation::isRegistered());
}

void TestDesktopIntegration::viewerWithoutXdgMime()
{
    EnvGuard path("PATH");
    const QString empty = test::testHome() + QStringLiteral("/no-tools");
    QDir().mkpath(empty);
    // PATH now holds a single folder without programs, so xdg-mime cannot be found through it.
    qputenv("PATH", QFile::encodeName(empty));
    // A false result does not mean that nothing changed: the entry stays in place, as the next
    // checks show.
    QVERIFY(!FileAssociation::registerForImages());
    // The entry itself is written; only the default could not be set.
    QVERIFY(FileAssociation::isRegistered());
    QCOMPARE(FileAssociation::registeredExtensions(), FileAssociation::supportedExtensions());
}

void TestDesktopIntegration::viewerXdgMimeFails()
{
    EnvGuard path("PATH");
    const QString dir = test::testHome() + QStringLiteral("/failing-tools");
    QVERIFY(writeFile(dir + QStringLiteral("/xdg-mime"), "#!/bin/sh\nexit 3\n", true));
    // The folder goes in front, so the script hides the real xdg-mime while the other tools remain
    // reachable.
    qputenv("PATH", QFile::encodeName(dir) + ':' + qgetenv("PATH"));
    QVERIFY(!FileAssociation::registerForImages());
    QVERIFY(FileAssociation::isRegistered());
    QCOMPARE(xdgMimeDefault(QStringLiteral("image/png")), QStringLiteral("<failed>"));  // the stand-in answers 3

    // A crashing xdg-mime is a failure too.
    QVERIFY(writeFile(dir + QStringLiteral("/xdg-mime"), "#!/bin/sh\nkill -SEGV $$\n", true));
    // The script sends the signal to its own shell ($$), so the process ends by a crash and has no
    // ordinary exit code to compare.
    QVERIFY(!FileAssociation::registerForImages());
}

void TestDesktopIntegration::viewerOddProgramPathLaunches()
{
    const QString dir = test::testHome() + QStringLiteral("/viewer \"q\" $x `t` b\\s");
    const QString exe = copyOfMeAt(dir);
    QVERIFY(!exe.isEmpty());
    QByteArray out;
    QCOMPARE(test::runProgram(exe, {}, &out, nullptr, 30000, {QStringLiteral("TESSARY_TST_CHILD=viewer")}), 0);
    QCOMPARE(out.trimmed(), QByteArray("registered"));
    QVERIFY2(validate(FileAssociation::entryPath(), &out) == 0, out.constData());
    QCOMPARE(xdgMimeDefault(QStringLiteral("image/png")), QStringLiteral("tessary.desktop"));

    const QString image = test::testHome() + QStringLiteral("/pic with blank.png");
    QVERIFY(writeFile(image, "x"));
    const QString log = test::testHome() + QStringLiteral("/viewer-argv.log");
    QFile::remove(log);
    // gio puts the image path in the place of %f in the Exec line.
    QCOMPARE(test::runProgram(QStringLiteral("gio"), {QStringLiteral("launch"), FileAssociation::entryPath(), image},
                              nullptr, nullptr, 30000,
                              {QStringLiteral("TESSARY_TST_CHILD=record"), QStringLiteral("TESSARY_TST_ARGV_LOG=") + log}),
             0);
    // The image name contains a blank and must still arrive as one argument, hence exactly three
    // lines.
    QCOMPARE(waitForLines(log, 3), (QStringList{exe, QStringLiteral("--edit"), image}));
}

void TestDesktopIntegration::viewerUnregister()
{
    QVERIFY(FileAssociation::unregister());  // nothing there
    QVERIFY(FileAssociation::registerForImages());
    QVERIFY(FileAssociation::unregister());
    QVERIFY(!FileAssociation::isRegistered());
    QVERIFY(FileAssociation::registeredExtensions().isEmpty());
    // The cache is read again because unregistering must also refresh it; otherwise it would still
    // list the deleted entry.
    const QString cache = readAll(m_appsDir + QStringLiteral("/mimeinfo.cache"));
    QVERIFY2(!cache.contains(QLatin1String("tessary.desktop")), qPrintable(cache));
    QVERIFY(!FileAssociation::openSystemDefaultAppsSettings());
}

void TestDesktopIntegration::developerInstanceUsesItsOwnEntries()
{
    // The user's own entries, which a developer build must leave alone.
    const QByteArray userAutostart = "[Desktop Entry]\nType=Application\nName=Tessary\nExec=\"/usr/bin/tessary\" --minimized\n";
    const QByteArray userViewer = "[Desktop Entry]\nType=Application\nName=Tessary\nExec=\"/usr/bin/tessary\" --edit %f\n"
                                  "MimeType=image/png;\n";
    QVERIFY(writeFile(m_autostartDir + QStringLiteral("/tessary.desktop"), userAutostart));
    QVERIFY(writeFile(m_appsDir + QStringLiteral("/tessary.desktop"), userViewer));
    // Gives the user's entry a default of its own, so that the end of the test can show that this
    // survived too.
    QCOMPARE(test::runProgram(QStringLiteral("xdg-mime"),
                              {QStringLiteral("default"), QStringLiteral("tessary.desktop"), QStringLiteral("image/png")}),
             0);

    {
        // The guard lives in an inner block so that the variable is restored before the user's
        // entries are checked.
        EnvGuard dev("TESSARY_DEV");
        qputenv("TESSARY_DEV", "1");
        QCOMPARE(AutoStart::entryPath(), m_autostartDir + QStringLiteral("/tessary-dev.desktop"));
        QCOMPARE(FileAssociation::entryPath(), m_appsDir + QStringLiteral("/tessary-dev.desktop"));
        QVERIFY(AutoStart::setEnabled(true));
        QVERIFY(AutoStart::isEnabled());
        QVERIFY(FileAssociation::registerForImages(QStringList{".gif"}));
        QCOMPARE(xdgMimeDefault(QStringLiteral("image/gif")), QStringLiteral("tessary-dev.desktop"));
        QCOMPARE(FileAssociation::registeredExtensions(), QStringList{".gif"});
        // The developer entries are removed while the variable is still set; init() runs without
        // it and would look only for the normal names.
        QVERIFY(AutoStart::setEnabled(false));
        QVERIFY(FileAssociation::unregister());
    }
    QCOMPARE(readAll(m_autostartDir + QStringLiteral("/tessary.desktop")).toUtf8(), userAutostart);
    QCOMPARE(readAll(m_appsDir + QStringLiteral("/tessary.desktop")).toUtf8(), userViewer);
    QCOMPARE(xdgMimeDefault(QStringLiteral("image/png")), QStringLiteral("tessary.desktop"));
    QFile::remove(m_autostartDir + QStringLiteral("/tessary.desktop"));
    QFile::remove(m_appsDir + QStringLiteral("/tessary.desktop"));
}

// The rows rely on the times set in newestFile(): of the visible files c.jpg is the latest,
// followed by b.png and then a.png.
void TestDesktopIntegration::newestFile_data()
{
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all files") << QStringList{} << "c.jpg";
    QTest::newRow("png only") << QStringList{"*.png"} << "b.png";
    // The pattern in capitals must still match b.png; no file matches the other one.
    QTest::newRow("two filters") << QStringList{"*.gif", "*.PNG"} << "b.png";
    QTest::newRow("no match") << QStringList{"*.webp"} << "";
}

void TestDesktopIntegration::newestFile()
{
    QFETCH(QStringList, filters);
    QFETCH(QString, expected);
    const QString dir = test::testHome() + QStringLiteral("/newest");
    // The test runs once per row, so the files and the folder from the previous row are cleared
    // first.
    QDir(dir).removeRecursively();
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    // name, age in minutes: the hidden file and the folder are newest but never count.
    const struct {
        const char* name;
        // Added to a start time one day ago, so a larger number means a later file: c.jpg gets
        // 1800 seconds and a.png only 600.
        int minutes;
    } files[] = {{"a.png", 10}, {"b.png", 20}, {"c.jpg", 30}, {".hidden.png", 50}};
    for (const auto& f : files) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(f.name);
        QVERIFY(writeFile(path, "x"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The time is set after the content has been written and closed, because writing would
        // move it to the present again.
        QVERIFY(file.setFileTime(base.addSecs(f.minutes * 60), QFileDevice::FileModificationTime));
    }
    // Created now, about a day after the files' times, and named to match *.png, so only its being
    // a folder keeps it out of the result.
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/zz.png")));

    const QString got = newestFileIn(dir, filters);
    QCOMPARE(got, expected.isEmpty() ? QString() : QDir(dir).absoluteFilePath(expected));
}

void TestDesktopIntegration::revealGoesToTheFolderHandler()
{
    // A recording stand-in becomes the desktop's handler for folders.
    const QString log = test::testHome() + QStringLiteral("/reveal.log");
    const QString script = test::testHome() + QStringLiteral("/bin/folder-recorder");
    // The script appends one line per argument, so the log shows which paths were opened and in
    // which order.
    QVERIFY(writeFile(script, ("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log + "'\n").toUtf8(), true));
    QVERIFY(writeFile(m_appsDir + QStringLiteral("/tst-folder-recorder.desktop"),
                      ("[Desktop Entry]\nType=Application\nName=Folder recorder\nExec=" + script +
                       " %f\nMimeType=inode/directory;\n").toUtf8()));
    QCOMPARE(test::runProgram(QStringLiteral("xdg-mime"), {QStringLiteral("default"),
                                                           QStringLiteral("tst-folder-recorder.desktop"),
                                                           QStringLiteral("inode/directory")}),
             0);
    // Makes sure the recorder really is the handler before the log is used as evidence.
    QCOMPARE(xdgMimeDefault(QStringLiteral("inode/directory")), QStringLiteral("tst-folder-recorder.desktop"));

    const QString shots = test::testHome() + QStringLiteral("/shots");
    QVERIFY(writeFile(shots + QStringLiteral("/one.png"), "x"));
    const QString missing = test::testHome() + QStringLiteral("/later/deeper");
    const QString emptyDir = test::testHome() + QStringLiteral("/empty-dir");
    QVERIFY(QDir().mkpath(emptyDir));

    // Each call is awaited before the next, since the handler runs detached.
    revealFileInManager(QString());  // nothing; the next line logged is the next call's
    // The log must show the containing folder, not the picture itself.
    revealFileInManager(shots + QStringLiteral("/one.png"));
    QCOMPARE(waitForLines(log, 1), (QStringList{shots}));

    revealNewestInDir(QString(), {});  // nothing
    revealNewestInDir(shots, {});
    // value(1) gives an empty string when the line never came, so a timeout ends in a failed
    // comparison and not in an index out of range.
    QCOMPARE(waitForLines(log, 2).value(1), shots);

    revealNewestInDir(emptyDir, {QStringLiteral("*.png")});  // no file: the folder itself
    QCOMPARE(waitForLines(log, 3).value(2), emptyDir);

    QVERIFY(!QFileInfo::exists(missing));
    // A folder that does not exist yet is created, with its parents, and then opened.
    revealNewestInDir(missing, {});
    QVERIFY(QFileInfo(missing).isDir());
    QCOMPARE(waitForLines(log, 4).value(3), missing);

    // Gives a handler started by mistake time to write its line. The next call returns at once
    // with the whole log, so a fifth line would show in the size.
    QTest::qWait(300);
    QCOMPARE(waitForLines(log, 4).size(), 4);  // the empty calls opened nothing
}

void TestDesktopIntegration::elevationIsNotSupported()
{
    QVERIFY(!Elevation::isSupported());
    QVERIFY(!Elevation::isRunningAsAdmin());
    QVERIFY(!Elevation::relaunchAsAdmin({QStringLiteral("--settings")}));
}

// Child roles: write an entry for this program file, or record how the desktop
// launched it.
static int runChild(const QByteArray& role, int argc, char** argv)
{
    // applicationFilePath() needs an application object. The child does not isolate the user
    // folders again, as it has to write where the parent test will look.
    QCoreApplication app(argc, argv);
    if (role == "autostart") {
        const bool ok = AutoStart::setEnabled(true) && AutoStart::isEnabled();
        std::printf("%s\n", ok ? "enabled" : "failed");
        return ok ? 0 : 1;
    }
    if (role == "viewer") {
        const bool ok = FileAssociation::registerForImages();
        std::printf("%s\n", ok ? "registered" : "failed");
        return ok ? 0 : 1;
    }
    if (role == "record") {
        QFile f(qEnvironmentVariable(kArgvLogVar));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return 1;
        // The first line is the program file actually running, not argv[0], so it can be compared
        // with the path of the copy.
        QStringList lines{QCoreApplication::applicationFilePath()};
        lines << QCoreApplication::arguments().mid(1);
        f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return 0;
    }
    // An unknown role has its own exit code, distinct from the 1 of a role that failed.
    return 2;
}

TESSARY_TEST_ENTRY(argc, argv)
{
    // The role is checked before anything else, so a child neither sets up folders nor starts the
    // tests.
    const QByteArray role = qgetenv(kChildVar);
    if (!role.isEmpty())
        return runChild(role, argc, argv);
    tessary::test::isolateUserFolders();
    // The XDG tools' own generic mode, whatever desktop the machine runs.
    qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
    QApplication app(argc, argv);
    TestDesktopIntegration tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_desktopintegration.moc"
