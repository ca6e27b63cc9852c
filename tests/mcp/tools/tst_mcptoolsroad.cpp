// The tools as an AI client reaches them: the official MCP SDK's client
// starts tessary-mcp, which talks to the running tray program over its
// bridge. History and capture; clipboard, keys, launch, recording and the
// background desktop; the window and element tools this desktop can and
// cannot serve. Checked with the peers nobody here wrote: import, compare,
// pngcheck and identify for the images, gifsicle for recordings, sqlite3
// for the new shots and audit rows, xclip for the clipboard, wmctrl,
// xwininfo and xdotool for windows and the pointer, xrandr for the screen
// layout, xdg-mime for the desktop's handlers.
#include "core/identity.h"
#include "tests/mcp/tools/toolstest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>

using namespace tessary;
using namespace tessary::test;
using tessary::toolstest::run;
using tessary::toolstest::xclipIn;

namespace {

// The folder comes from a compile definition. The node script must run from here: initTestCase
// looks for the SDK under its node_modules and copies toolcalls.mjs in, and callTools starts that
// copy.
const QString kNodeDir = QStringLiteral(TESSARY_SIDECAR_NODE_DIR);

// One "CALL " line of the node script's output, as callTools reads it. Results keep the order in
// which the lines were printed, and the tests match them to their calls by index, so they check
// the list's size before using r[0] and up.
struct CallResult {
    QString name;
    bool isError = false;
    // The tests mostly read these with value(0), which gives an empty string when a tool sent no
    // text, so a comparison fails with a message instead of stopping on an index out of range.
    QStringList texts;
    // Paths of image files, not image data; they are handed as they are to identify, compare and
    // pngcheck.
    QStringList images;
    double ms = 0;
};

// A window whose colours depend on the position, so that a crop taken a few pixels off differs
// from the right one. The tile at (20, 30), for example, is red 60, green 150 and blue 94, since
// (20 + 30) * 7 is 350 and 350 & 255 is 94.
class Pattern : public QWidget {
protected:
    // Paints the whole widget whatever part was asked for. The colours rest on x and y alone, so
    // each repaint gives the same pixels and the comparisons between two captures hold. The & 255
    // keeps each channel in QColor's range.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int y = 0; y < height(); y += 10) {
            for (int x = 0; x < width(); x += 10)
                p.fillRect(x, y, 10, 10, QColor((x * 3) & 255, (y * 5) & 255, ((x + y) * 7) & 255));
        }
    }
};

// Finds the id of the shot a tool says it stored, in the first text that carries the note. Without
// such a note the answer is -1, which the callers' checks for a positive id turn into a failure.
qint64 noteShotId(const CallResult& r)
{
    // Anchored at the start, and with a blank after the digits, so the note must open the text and
    // the number is taken whole: "Saved to history as shot id=42 " followed by more gives 42.
    static const QRegularExpression re(QStringLiteral("^Saved to history as shot id=(\\d+) "));
    for (const QString& t : r.texts) {
        const QRegularExpressionMatch m = re.match(t);
        if (m.hasMatch())
            return m.captured(1).toLongLong();
    }
    return -1;
}

// Until two pictures of the screen in a row are alike: whatever was being
// mapped, moved or painted has been drawn.
bool waitScreenSteady()
{
    // Starts as a null image, so the first picture can't count as steady and at least two grabs
    // are made. On a timeout the function returns false, which the callers check.
    QImage last;
    return QTest::qWaitFor(
        [&] {
            // Window 0 stands for the whole screen, so other programs' windows count as well, not
            // just this test's.
            const QImage now = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            // Two null images compare equal, so without the null check two failed grabs in a row
            // would pass for a steady screen.
            const bool same = !now.isNull() && now == last;
            last = now;
            return same;
        },
        test::windowWaitMs());
}

}  // namespace

// The slots run in the order they are declared and build on one another. captureTools stores the
// shot that historyTools reads and gates deletes; windowToolsOnThisDesktop starts the terminal
// that scaleFactor2 measures. The switches written by setGate stay in the settings file from one
// slot to the next, so a slot that turns one off turns it on again for those after it. Moving a
// slot or running it alone can break these links.
class TestMcpToolsRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void captureTools();
    void historyTools();
    void headlessServer();
    void gates();
    void clipboardAndCursor();
    void launchAndKeys();
    void recordingTools();
    void backgroundTools();
    void windowToolsOnThisDesktop();
    void argumentsCheckedThroughTheBridge();
    void scaleFactor2();
    void twoMonitorsWithGap();

private:
    // Runs all the calls over one client connection and returns a result for each line the script
    // reports. The first entry of server is the program to start and the rest are its arguments.
    // When listed is given, the names of the tools the server offers are added to it.
    QList<CallResult> callTools(const QJsonArray& calls, QStringList* listed = nullptr,
                                const QStringList& server = {QStringLiteral(TESSARY_MCP_EXE)});
    // Asks the program's database file through the sqlite3 command, so the tests see what was
    // really written to disk and not what the program says about itself. The statement goes as one
    // argument.
    QString sqlite(const QString& sql) const
    {
        return run(QStringLiteral("sqlite3"), {m_dataFolder + QStringLiteral("/history.db"), sql});
    }
    // Changes a setting in the running program's own settings file, from outside. The tests make
    // their next calls without a restart and expect the new value to count.
    void setGate(const char* key, bool on)
    {
        QSettings ini(m_dataFolder + QStringLiteral("/config.ini"), QSettings::IniFormat);
        ini.setValue(QLatin1String(key), on);
        // Writes the file now, so the value is on disk before the next callTools reaches the
        // program.
        ini.sync();
    }

    // Each entry of extraEnv is one NAME=value pair. Settings from an earlier restart are not
    // carried over.
    void restartTessary(const QStringList& extraEnv);
    // An xterm to point the window tools at; its client area as xwininfo
    // reports it.
    void startXterm(const QString& title);
    // In device pixels, whatever scale the program runs at. A field missing from the output counts
    // as 0, so callers check the width before they trust the rectangle.
    QRect xwininfoRect() const;
    // The newest rows of the audit as one line, newest first, so the expected text lists the calls
    // in reverse. After a screenshot_region and then a delete_shot, both refused, two rows read
    // "delete_shot denied, screenshot_region denied". Ask for as many rows as calls were just
    // made, or older ones show up.
    QString auditTail(int rows) const
    {
        return sqlite(QStringLiteral("SELECT group_concat(tool || ' ' || verdict, ', ') FROM (SELECT tool, verdict "
                                     "FROM mcp_audit ORDER BY id DESC LIMIT %1)")
                          .arg(rows));
    }

    // Starts the program and waits until it has said it is ready and has
    // prepared its hub in idle time (which waits for the tray icon's
    // picture): nothing of start-up is still changing the screen.
    void startTessary();

    // The tray program under test. The same object is started again by restartTessary, which first
    // waits for the old process to end.
    QProcess m_tessary;
    QByteArray m_tessaryLog;  // what the running program printed
    // Where the program keeps config.ini, history.db and mcp-tools.json. The tests read and write
    // these files directly, so this must be the very folder the program chose for itself.
    QString m_dataFolder;
    // Extra variables for the node runs and for the --quit runs. Empty unless the program's path
    // looks like a development build.
    QStringList m_env;
    // Holds the call lists, the images returned and the pictures to compare with. QTemporaryDir
    // removes it all when the test object goes.
    QTemporaryDir m_out;
    Pattern m_pattern;
    // Set by captureTools. The -1 makes historyTools and gates fail at their first check when
    // there is no shot to work on.
    qint64 m_regionShot = -1;
    // Outlives windowToolsOnThisDesktop on purpose, since scaleFactor2 needs the same window;
    // cleanupTestCase ends it.
    QProcess m_xterm;
    // The id as xdotool prints it, kept as text because it mostly goes back onto command lines.
    QString m_xtermId;
};

void TestMcpToolsRoad::initTestCase()
{
    QVERIFY2(QFile::exists(kNodeDir + QStringLiteral("/node_modules/@modelcontextprotocol/sdk/package.json")),
             "the SDK is installed by the mcp_node_sdk fixture");
    // ES modules find packages beside themselves only.
    QFile::remove(kNodeDir + QStringLiteral("/toolcalls.mjs"));
    // QFile::copy refuses to overwrite, so a script left by an earlier run has to be removed first
    // or this fails.
    QVERIFY(QFile::copy(QStringLiteral(TESSARY_SOURCE_DIR "/tests/mcp/tools/node/toolcalls.mjs"),
                        kNodeDir + QStringLiteral("/toolcalls.mjs")));
    // The kind of build decides two things that must agree: the variable the helper runs get and
    // the data folder the tests look into. With a mismatch the wait in startTessary would look for
    // the catalogue in the wrong folder.
    const bool dev = identity::looksLikeDevBuildPath(QStringLiteral(TESSARY_EXE));
    if (dev)
        m_env << QStringLiteral("TESSARY_DEV=1");
    m_dataFolder = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                   (dev ? QStringLiteral("/Morvane/Tessary-Dev") : QStringLiteral("/Morvane/Tessary"));

    // Without a frame the geometry is the painted area itself: x 40 to 539 and y 50 to 349. The
    // first region captured, 400x250 at 20,30, therefore holds both some of the desktop and a
    // large part of the pattern.
    m_pattern.setWindowFlag(Qt::FramelessWindowHint);
    m_pattern.setGeometry(40, 50, 500, 300);
    m_pattern.show();
    // The pattern is on the screen before the program starts, so it is there for the first
    // capture.
    QVERIFY(test::waitExposed(&m_pattern));

    // With both channels merged, the one handler below sees all that the program prints, and
    // startTessary can look for its messages in a single buffer.
    m_tessary.setProcessChannelMode(QProcess::MergedChannels);
    // Connected before the first start, so no early line is missed. The connection belongs to the
    // QProcess object and so stays in force over restarts.
    connect(&m_tessary, &QProcess::readyReadStandardOutput, this, [this] {
        const QByteArray more = m_tessary.readAllStandardOutput();
        m_tessaryLog += more;
        // Passed on as well as kept, so the program's messages appear in the test's own log next
        // to a failure.
        fwrite(more.constData(), 1, size_t(more.size()), stderr);
    });
    startTessary();
}

void TestMcpToolsRoad::startTessary()
{
    // A restart must not be taken for ready on the strength of the previous run's messages.
    m_tessaryLog.clear();
    m_tessary.start(QStringLiteral(TESSARY_EXE), {QStringLiteral("--minimized")});
    // This tells only that the process exists. Whether it can answer is settled by the next wait,
    // which also keeps the event loop turning so that the handler can fill m_tessaryLog.
    QVERIFY(m_tessary.waitForStarted());
    // The bridge writes the catalogue when it listens.
    QTRY_VERIFY_WITH_TIMEOUT(m_tessaryLog.contains("Tessary ready") && m_tessaryLog.contains("hub frame prepared")
                                 && QFile::exists(m_dataFolder + QStringLiteral("/mcp-tools.json")),
                             test::scaledMs(60000));
}

// Runs after a failed test too, so it takes neither process for granted.
void TestMcpToolsRoad::cleanupTestCase()
{
    if (m_xterm.state() != QProcess::NotRunning) {
        m_xterm.kill();
        m_xterm.waitForFinished(5000);
    }
    // Nothing to ask to quit, for instance when the program never started or a restart failed
    // halfway.
    if (m_tessary.state() == QProcess::NotRunning)
        return;
    // A second run of the program with --quit asks the first one to end, so the normal shutdown is
    // used as well. Killing is left for when it has not ended within the scaled 30 seconds.
    runProgram(QStringLiteral(TESSARY_EXE), {QStringLiteral("--quit")}, nullptr, nullptr, 30000, m_env);
    if (!m_tessary.waitForFinished(test::scaledMs(30000)))
        m_tessary.kill();
}

// Writes the calls to a file, lets the node script make them, and reads back its line-based
// output. A failed run is not reported through the return value: the list is then short, and the
// caller's size check finds it.
QList<CallResult> TestMcpToolsRoad::callTools(const QJsonArray& calls, QStringList* listed, const QStringList& server)
{
    // Numbers the files of each run, so the images of an earlier result are still there when a
    // later run has finished. Some tests compare pictures after further calls.
    static int serial = 0;
    const QString file = m_out.filePath(QStringLiteral("calls-%1.json").arg(++serial));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(QJsonDocument(calls).toJson());
    // Flushes the list to disk before node opens it.
    f.close();
    const QString dir = m_out.filePath(QStringLiteral("out-%1").arg(serial));
    // The folder must exist when the script is given it as the place for the images.
    QDir().mkpath(dir);
    QByteArray out;
    QByteArray err;
    // The server's program comes right after the script and its arguments come last. For the
    // headless server the order is toolcalls.mjs, the program, calls-N.json, out-N and then --mcp.
    // The limit of 120 seconds covers the whole list of calls, not each one.
    const int rc = runProgram(QStringLiteral("node"),
                              QStringList{kNodeDir + QStringLiteral("/toolcalls.mjs"), server.first(), file, dir} + server.mid(1),
                              &out, &err, 120000, m_env);
    // Only logged here, with both outputs, so that the reason stands in the log above the check
    // that fails later.
    if (rc != 0)
        qWarning().noquote() << "node failed" << rc << out << err;
    QList<CallResult> results;
    for (const QByteArray& line : out.split('\n')) {
        // The line carries a JSON array of names after the six characters of "TOOLS ". It is
        // passed over when the caller did not ask for the names.
        if (line.startsWith("TOOLS ") && listed) {
            for (const QJsonValue& v : QJsonDocument::fromJson(line.mid(6)).array())
                *listed << v.toString();
        }
        // Lines of no known kind are skipped, so other output on the same channel does no harm.
        if (!line.startsWith("CALL "))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line.mid(5)).object();
        CallResult r;
        r.name = o.value("name").toString();
        r.isError = o.value("isError").toBool();
        for (const QJsonValue& v : o.value("texts").toArray())
            r.texts << v.toString();
        // Each image is an object whose "file" names the picture on disk; only that path is kept.
        for (const QJsonValue& v : o.value("images").toArray())
            r.images << v.toObject().value("file").toString();
        r.ms = o.value("ms").toDouble();
        results << r;
    }
    return results;
}

void TestMcpToolsRoad::captureTools()
{
    QStringList listed;
    // The fourth call names a tool that should be missing from the list, to see that calling it
    // all the same gives a clear answer.
    const QList<CallResult> r = callTools(
        QJsonArray{QJsonObject{{"name", "screenshot_region"}, {"arguments", QJsonObject{{"x", 20}, {"y", 30}, {"w", 400}, {"h", 250}}}},
                   QJsonObject{{"name", "screenshot_fullscreen"}},
                   QJsonObject{{"name", "get_screen_info"}},
                   QJsonObject{{"name", "screenshot_element"}, {"arguments", QJsonObject{{"id", "e1"}}}}},
        &listed);
    // Guards the indexes below; it is also where a failed node run shows.
    QCOMPARE(r.size(), 4);
    for (const char* tool : {"list_recent_shots", "get_shot", "search_shots", "delete_shot", "count_shots",
                             "get_shot_ocr_text", "pin_shot", "copy_shot_to_clipboard", "screenshot_fullscreen",
                             "screenshot_region", "get_screen_info", "compare_screenshots", "annotate_image"})
        QVERIFY2(listed.contains(QLatin1String(tool)), tool);
    // No UI elements here to crop to.
    QVERIFY(!listed.contains(QStringLiteral("screenshot_element")));

    // The region: a PNG equal to the same crop of import's root window.
    const CallResult& region = r[0];
    QVERIFY2(!region.isError && region.images.size() == 1, qPrintable(region.texts.join('\n')));
    // With -q pngcheck prints nothing about a good file, so empty output is the pass.
    QCOMPARE(run(QStringLiteral("pngcheck"), {QStringLiteral("-q"), region.images.first()}), QString());
    const QString theirs = m_out.filePath(QStringLiteral("import-region.png"));
    // Taken after the program's own picture, which works because nothing on the screen moves in
    // between. The +repage drops the crop's offset, so both images are plain 400x250 pictures.
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                   QStringLiteral("400x250+20+30"), QStringLiteral("+repage"), theirs});
    // The AE metric counts the pixels that differ, so "0" means the two are equal pixel for pixel.
    QCOMPARE(run(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), region.images.first(),
                                             theirs, QStringLiteral("null:")}),
             QStringLiteral("0"));
    m_regionShot = noteShotId(region);
    QVERIFY2(m_regionShot > 0, qPrintable(region.texts.join('\n')));
    QCOMPARE(sqlite(QStringLiteral("SELECT category || ' ' || width || 'x' || height FROM shots WHERE id = %1").arg(m_regionShot)),
             QStringLiteral("ai 400x250"));
    // Exactly one row can be expected because this is the first slot to call the tool. Another
    // screenshot_region call placed before it would break the count.
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM mcp_audit WHERE source = 'external_mcp' AND tool = "
                                   "'screenshot_region' AND verdict = 'auto'")),
             QStringLiteral("1"));

    const CallResult& full = r[1];
    QCOMPARE(full.images.size(), 1);
    // The display the test runs on must be 1920x1080; later slots rest on the same size.
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), full.images.first()}),
             QStringLiteral("PNG 1920x1080"));
    // Ids grow with each stored shot, so the second capture's must be above the first's.
    QVERIFY(noteShotId(full) > m_regionShot);

    // get_screen_info as xrandr lists the monitors.
    const QString info = r[2].texts.value(0);
    QVERIFY2(info.startsWith(QStringLiteral("1 screen(s). Cursor at (")), qPrintable(info));
    // The answer is a sentence followed by the JSON, so the text is cut six characters after the
    // marker, which is the length of "JSON:" and its line break.
    const QJsonObject layout =
        QJsonDocument::fromJson(info.mid(info.indexOf(QStringLiteral("JSON:\n")) + 6).toUtf8()).object();
    const QJsonObject screen = layout.value("screens").toArray().first().toObject();
    const QString monitors = run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    // xrandr writes a monitor as width/mm x height/mm + x + y, for example 1920/508x1080/286+0+0.
    // So the three pieces looked for are "1920/", "x1080/" and "+0+0 " with its blank.
    QVERIFY2(monitors.contains(QStringLiteral("%1/").arg(screen.value("w").toInt())) &&
                 monitors.contains(QStringLiteral("x%1/").arg(screen.value("h").toInt())) &&
                 monitors.contains(QStringLiteral("+%1+%2 ").arg(screen.value("x").toInt()).arg(screen.value("y").toInt())),
             qPrintable(monitors + QLatin1Char('\n') + info));

    QVERIFY(r[3].isError);
    QVERIFY2(r[3].texts.value(0).startsWith(QStringLiteral("screenshot_element is not supported on this desktop: ")),
             qPrintable(r[3].texts.value(0)));
}

void TestMcpToolsRoad::historyTools()
{
    // The shot comes from captureTools; without it none of the calls below has anything to work
    // on.
    QVERIFY(m_regionShot > 0);
    const QJsonObject id{{"id", m_regionShot}};
    // The number of shots before the calls. The end of this slot compares with it.
    const QString count = sqlite(QStringLiteral("SELECT count(*) FROM shots"));
    const QString filename = sqlite(QStringLiteral("SELECT filename FROM shots WHERE id = %1").arg(m_regionShot));
    QVERIFY(!filename.isEmpty());
    // Taken before pin_shot, so that the pin can be recognised as a window more than there was.
    const QString windowsBefore = run(QStringLiteral("wmctrl"), {QStringLiteral("-l")});
    // One mark of each kind, some with unusual sizes: the arrow has a negative height and so
    // points upwards, the line has no width and the highlight no height. The colours use both the
    // short hex form and names.
    const QJsonArray marks = QJsonDocument::fromJson(QByteArray(
        R"([{"type":"rect","x":10,"y":10,"w":120,"h":60,"color":"#00F"},)"
        R"({"type":"ellipse","x":150,"y":10,"w":100,"h":60,"color":"lime","thickness":4},)"
        R"({"type":"arrow","x":30,"y":200,"w":120,"h":-60},)"
        R"({"type":"line","x":280,"y":20,"w":0,"h":200,"color":"#000","thickness":6},)"
        R"({"type":"highlight","x":20,"y":120,"w":300,"h":0},)"
        R"({"type":"text","x":200,"y":160,"text":"Tessary","fontPx":30,"color":"white"}])")).array();
    // The order of the calls fixes the indexes below. The delete aims at an id no shot has, so it
    // tests the refusal without losing anything.
    const QList<CallResult> r = callTools(QJsonArray{
        QJsonObject{{"name", "count_shots"}},
        QJsonObject{{"name", "list_recent_shots"}, {"arguments", QJsonObject{{"count", 5}}}},
        QJsonObject{{"name", "get_shot"}, {"arguments", id}},
        QJsonObject{{"name", "search_shots"}, {"arguments", QJsonObject{{"keyword", filename.left(filename.lastIndexOf('.'))}}}},
        QJsonObject{{"name", "get_shot_ocr_text"}, {"arguments", id}},
        QJsonObject{{"name", "copy_shot_to_clipboard"}, {"arguments", id}},
        QJsonObject{{"name", "pin_shot"}, {"arguments", id}},
        QJsonObject{{"name", "annotate_image"}, {"arguments", QJsonObject{{"id", m_regionShot}, {"annotations", marks}}}},
        QJsonObject{{"name", "compare_screenshots"}, {"arguments", QJsonObject{{"before_id", m_regionShot}, {"after_id", m_regionShot}}}},
        QJsonObject{{"name", "delete_shot"}, {"arguments", QJsonObject{{"id", 987654321}}}}});
    QCOMPARE(r.size(), 10);
    QCOMPARE(r[0].texts.value(0), QStringLiteral("Total shots in history: ") + count);
    // The blank and the dot after the number keep a short id from matching inside a longer one, as
    // id=4 would inside id=42.
    QVERIFY2(r[1].texts.value(0).contains(QStringLiteral("  id=%1 \u00b7 ").arg(m_regionShot)), qPrintable(r[1].texts.value(0)));
    // get_shot hands back an existing shot: no new shot, no note.
    QCOMPARE(r[2].images.size(), 1);
    QCOMPARE(r[2].texts.size(), 0);
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), r[2].images.first()}),
             QStringLiteral("400x250"));
    QVERIFY2(r[3].texts.value(0).contains(QStringLiteral("  id=%1 \u00b7 ").arg(m_regionShot)), qPrintable(r[3].texts.value(0)));
    // No text stored yet: the local engine reads the shot now, and what it
    // read is kept with the shot.
    QVERIFY2(!r[4].isError, qPrintable(r[4].texts.value(0)));
    // Whether the engine finds text in this picture is left open. If it does, the stored text must
    // be what the tool returned; if not, there is nothing to compare.
    if (!r[4].texts.value(0).startsWith(QStringLiteral("(no text found in shot id=%1").arg(m_regionShot)))
        QCOMPARE(sqlite(QStringLiteral("SELECT ocr_text FROM shots WHERE id = %1").arg(m_regionShot)), r[4].texts.value(0).trimmed());
    QCOMPARE(r[5].texts.value(0), QStringLiteral("Copied shot id=%1 (400x250) to clipboard").arg(m_regionShot));
    {
        // Reads the clipboard the way another program would, by piping xclip's PNG straight into
        // identify. QProcess needs the pipe to be set up before the two are started.
        QProcess xclip;
        QProcess identify;
        xclip.setStandardOutputProcess(&identify);
        identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), QStringLiteral("-")});
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                              QStringLiteral("image/png"), QStringLiteral("-o")});
        // identify ends once xclip has closed its end of the pipe, so waiting for this one is
        // enough to have the size.
        QVERIFY(identify.waitForFinished(test::scaledMs(15000)));
        QCOMPARE(QString::fromUtf8(identify.readAllStandardOutput()).trimmed(), QStringLiteral("400x250"));
    }
    QCOMPARE(r[6].texts.value(0), QStringLiteral("Pinned shot id=%1 (400x250) to desktop").arg(m_regionShot));
    // wmctrl prints a line for each window, so more line breaks mean more windows. It is polled
    // because the window manager may list the pin a little after the tool has answered.
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("wmctrl"), {QStringLiteral("-l")}).count(QLatin1Char('\n')) >
                                 windowsBefore.count(QLatin1Char('\n')),
                             10000);
    QVERIFY(waitScreenSteady());
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), m_out.filePath(QStringLiteral("pinned.png"))});
    // Off unless the variable is set: it then names a folder that receives the two pictures for a
    // person to look at.
    if (qEnvironmentVariableIsSet("TESSARY_ROAD_SHOTS")) {
        QFile::copy(m_out.filePath(QStringLiteral("pinned.png")), qEnvironmentVariable("TESSARY_ROAD_SHOTS") + QStringLiteral("/pinned.png"));
        QFile::copy(r[7].images.value(0), qEnvironmentVariable("TESSARY_ROAD_SHOTS") + QStringLiteral("/annotated.png"));
    }

    // annotate_image: the stored size, each kind counted, a new shot.
    const CallResult& annotated = r[7];
    QVERIFY2(!annotated.isError && annotated.images.size() == 1, qPrintable(annotated.texts.join('\n')));
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), annotated.images.first()}),
             QStringLiteral("400x250"));
    // The marks went in as six different kinds, so each is counted once.
    QCOMPARE(annotated.texts.value(0), QStringLiteral("Annotated shot id=%1 · 1 rect / 1 ellipse / 1 arrow / 1 line / 1 "
                                                      "highlight / 1 text")
                                           .arg(m_regionShot));
    const qint64 annotatedShot = noteShotId(annotated);
    QVERIFY(annotatedShot > m_regionShot);
    // Reads the blue channel at (10, 40). The first mark is a blue rectangle from x 10 and from y
    // 10 to 70, so this point lies on its left edge and must be fully blue. This shows that the
    // marks were drawn into the image and not merely counted.
    QCOMPARE(run(QStringLiteral("convert"), {annotated.images.first(), QStringLiteral("-format"),
                                             QStringLiteral("%[fx:int(255*p{10,40}.b)]"), QStringLiteral("info:")}),
             QStringLiteral("255"));

    // Comparing a shot with itself is the one case where the answer is known beforehand. Both
    // places of %1 are filled by the one argument.
    QCOMPARE(r[8].texts.value(0), QStringLiteral("Compared shot #%1 (before) vs #%1 (after): IDENTICAL \u2014 no visible "
                                                 "change between the two shots.")
                                      .arg(m_regionShot));
    QVERIFY(r[9].isError);
    QCOMPARE(r[9].texts.value(0), QStringLiteral("Failed to delete shot id=987654321 (not found?)"));
    // Only annotate_image added a shot.
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM shots")), QString::number(count.toInt() + 1));
}

void TestMcpToolsRoad::headlessServer()
{
    // "tessary --mcp" hands the calls to the running program too.
    const QString count = sqlite(QStringLiteral("SELECT count(*) FROM shots"));
    // The same client and script, with the main program started as the server. The three calls
    // stand for a read, an action and a refusal. The last passes a word where the id must be a
    // number.
    const QList<CallResult> r = callTools(
        QJsonArray{QJsonObject{{"name", "count_shots"}},
                   QJsonObject{{"name", "screenshot_region"}, {"arguments", QJsonObject{{"x", 20}, {"y", 30}, {"w", 40}, {"h", 25}}}},
                   QJsonObject{{"name", "get_shot_ocr_text"}, {"arguments", QJsonObject{{"id", "one"}}}}},
        nullptr, {QStringLiteral(TESSARY_EXE), QStringLiteral("--mcp")});
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0].texts.value(0), QStringLiteral("Total shots in history: ") + count);
    QCOMPARE(r[1].images.size(), 1);
    // The image comes back through this server at the size that was asked for.
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), r[1].images.first()}),
             QStringLiteral("40x25"));
    QVERIFY(noteShotId(r[1]) > 0);
    // The arguments are checked in the program, whichever server forwarded them.
    QVERIFY(r[2].isError);
    QCOMPARE(r[2].texts.value(0), QStringLiteral("Invalid arguments for get_shot_ocr_text: \"id\" must be an integer, got "
                                                 "the string \"one\". Nothing was done; call it again with the arguments "
                                                 "its input schema declares."));
}

void TestMcpToolsRoad::gates()
{
    QVERIFY(m_regionShot > 0);
    // Both refused calls would change this number if they went through: the capture would add a
    // shot and the delete would remove one.
    const QString count = sqlite(QStringLiteral("SELECT count(*) FROM shots"));
    // Written while the program is running; the calls below must already meet the new values.
    setGate("ai/mcpAllowScreenshot", false);
    setGate("ai/mcpAllowDelete", false);
    QList<CallResult> r = callTools(QJsonArray{
        QJsonObject{{"name", "screenshot_region"}, {"arguments", QJsonObject{{"x", 0}, {"y", 0}, {"w", 10}, {"h", 10}}}},
        QJsonObject{{"name", "delete_shot"}, {"arguments", QJsonObject{{"id", m_regionShot}}}}});
    QCOMPARE(r.size(), 2);
    QVERIFY(r[0].isError);
    QCOMPARE(r[0].texts.value(0),
             QStringLiteral("Screenshot via AI is disabled by the user. Ask them to turn on 「允许 AI 截屏」 on Tessary's "
                            "「MCP 接入」 page (「安全门控」 section). Do not retry before that."));
    // For information only; no limit is set on how quickly a refusal comes.
    qInfo() << "refused screenshot_region answered in" << r[0].ms << "ms";
    QVERIFY(r[1].isError);
    QVERIFY2(r[1].texts.value(0).startsWith(QStringLiteral("Delete via AI is disabled by the user.")), qPrintable(r[1].texts.value(0)));
    // Refused must also mean not done.
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM shots")), count);
    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(tool || ' ' || verdict, ', ') FROM (SELECT tool, verdict FROM "
                                   "mcp_audit ORDER BY id DESC LIMIT 2)")),
             QStringLiteral("delete_shot denied, screenshot_region denied"));

    // Both are needed again, here for the delete and in later slots for their captures.
    setGate("ai/mcpAllowScreenshot", true);
    setGate("ai/mcpAllowDelete", true);
    // Now the delete is real. From here on m_regionShot names no shot, so later slots must not use
    // it.
    r = callTools(QJsonArray{QJsonObject{{"name", "delete_shot"}, {"arguments", QJsonObject{{"id", m_regionShot}}}}});
    QCOMPARE(r.value(0).texts.value(0), QStringLiteral("Deleted shot id=%1").arg(m_regionShot));
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM shots")), QString::number(count.toInt() - 1));
}

void TestMcpToolsRoad::clipboardAndCursor()
{
    // Chosen to be awkward on the way through JSON and text templates: letters outside ASCII,
    // quotes, a line break and a literal %1 that must come out unchanged.
    const QString text = QStringLiteral("Grüße — 你好 \"quoted\" %1\nsecond line");
    QStringList listed;
    QList<CallResult> r = callTools(QJsonArray{QJsonObject{{"name", "clipboard_set"}, {"arguments", QJsonObject{{"text", text}}}},
                                               QJsonObject{{"name", "cursor_position"}}},
                                    &listed);
    QCOMPARE(r.size(), 2);
    // These work on this desktop and so must be offered.
    for (const char* tool : {"clipboard_get", "clipboard_set", "cursor_position", "launch_app",
                             "recording_start", "recording_stop", "recording_status", "list_recordings", "get_recording"})
        QVERIFY2(listed.contains(QLatin1String(tool)), tool);
    // Keys and the background desktop are not to be had here.
    for (const char* tool : {"press_key", "background_start", "background_stop", "background_launch", "background_windows",
                             "background_screenshot", "background_elements", "background_click", "background_ocr",
                             "background_scroll", "background_type", "background_press_key"})
        QVERIFY2(!listed.contains(QLatin1String(tool)), tool);
    // The length is QString's, which counts UTF-16 units, not bytes.
    QCOMPARE(r[0].texts.value(0),
             QStringLiteral("Clipboard set to text (%1 chars). The user can paste it where it is needed.").arg(text.size()));
    QCOMPARE(run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")}),
             text.trimmed());

    // The cursor as xdotool reads it, the desktop as xrandr lists it.
    const QString where = run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")});
    // The signs are optional because a pointer can have negative coordinates on a desktop that
    // reaches left of or above the origin.
    static const QRegularExpression xy(QStringLiteral("x:(-?\\d+) y:(-?\\d+)"));
    const QRegularExpressionMatch m = xy.match(where);
    QVERIFY2(m.hasMatch(), qPrintable(where));
    // Makes sure of the size that the next expectation has written into it.
    QVERIFY2(run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")}).contains(QStringLiteral("1920/")),
             "one 1920x1080 monitor");
    // The pointer is read by xdotool after the tool has answered, so this holds as long as nothing
    // moves it in between.
    QCOMPARE(r[1].texts.value(0), QStringLiteral("Cursor at (%1, %2). Virtual desktop: (0,0 1920x1080)")
                                      .arg(m.captured(1), m.captured(2)));

    // Two files and a web link: only the paths count.
    xclipIn(QStringLiteral("text/uri-list"), "file:///tmp/road%20one.txt\r\nfile:///tmp/road-two.png\r\nhttps://example.org/x\r\n");
    r = callTools(QJsonArray{QJsonObject{{"name", "clipboard_get"}}});
    QString answer = r.value(0).texts.value(0);
    // Three addresses were put on the clipboard and two are files, so the count must be two.
    QVERIFY2(answer.startsWith(QStringLiteral("Clipboard has: ")) && answer.contains(QStringLiteral("2 file(s)")), qPrintable(answer));
    // Qt offers the list as text as well; the files are the local paths only.
    QVERIFY2(answer.contains(QStringLiteral("\"files\":[\"/tmp/road one.txt\",\"/tmp/road-two.png\"]")), qPrintable(answer));

    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Offered as image/png and nothing else, so the answer below may name an image and no text or
    // files.
    xclipIn(QStringLiteral("image/png"), png);
    r = callTools(QJsonArray{QJsonObject{{"name", "clipboard_get"}}});
    QCOMPARE(r.value(0).texts.value(0), QStringLiteral("Clipboard has: image.\nJSON: {\"hasImage\":true}"));

    // One audit row per call, none with the clipboard's text.
    QCOMPARE(auditTail(4), QStringLiteral("clipboard_get auto, clipboard_get auto, cursor_position auto, clipboard_set auto"));
    // Looks through the whole audit, not just the last rows. For the file names the result column
    // is the one that matters, since clipboard_get returned them there.
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM mcp_audit WHERE params LIKE '%Grüße%' OR result LIKE '%Grüße%' "
                                   "OR params LIKE '%second line%' OR result LIKE '%second line%' OR result LIKE '%road-two%'")),
             QStringLiteral("0"));
}

void TestMcpToolsRoad::launchAndKeys()
{
    setGate("ai/mcpYieldToUser", false);
    // With this off the first launch must be refused, before the slot goes on to the launches that
    // are allowed.
    setGate("ai/mcpAutomationAlwaysAllow", false);
    QList<CallResult> r = callTools(QJsonArray{QJsonObject{{"name", "launch_app"}, {"arguments", QJsonObject{{"target", "xmessage"}}}}});
    QVERIFY(r.value(0).isError);
    QVERIFY2(r.value(0).texts.value(0).startsWith(QStringLiteral("Automation is not armed")), qPrintable(r.value(0).texts.value(0)));
    QCOMPARE(auditTail(1), QStringLiteral("launch_app denied"));

    // The desktop's handlers: a small program of ours for plain text files
    // and for https links, noting what it was handed.
    const QString noted = m_out.filePath(QStringLiteral("handled.txt"));
    const QString handler = m_out.filePath(QStringLiteral("handler.sh"));
    {
        QFile f(handler);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Writes each argument on a line of its own and appends, so the document and the link both
        // end up in the file, whichever comes first.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(noted).toUtf8());
    }
    // The desktop starts the script directly, so it needs the execute permission.
    QFile::setPermissions(handler, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Below the test's own XDG_DATA_HOME, which is where the desktop tools look for a user's
    // applications.
    const QString apps = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/applications");
    QDir().mkpath(apps);
    {
        QFile f(apps + QStringLiteral("/tessary-road-handler.desktop"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One entry for both kinds: the MimeType line names plain text and the https scheme. The
        // %u is replaced by the desktop with the one file or address that is opened.
        f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Road handler\nExec=%1 %u\nNoDisplay=true\n"
                               "MimeType=text/plain;x-scheme-handler/https;\n")
                    .arg(handler)
                    .toUtf8());
    }
    // Makes the entry the default, so that opening the document must end in our script and not in
    // whatever editor is installed.
    run(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("tessary-road-handler.desktop"), QStringLiteral("text/plain")});
    run(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("tessary-road-handler.desktop"),
                                     QStringLiteral("x-scheme-handler/https")});
    const QString document = m_out.filePath(QStringLiteral("note.txt"));
    {
        QFile f(document);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("plain words\n");
    }

    // Both switches are set before the launches, the permission itself and the one that skips
    // asking.
    setGate("ai/mcpAllowAutomation", true);
    setGate("ai/mcpAutomationAlwaysAllow", true);
    // This file appears only if a shell gets to read the text below as commands.
    const QString injected = m_out.filePath(QStringLiteral("injected"));
    // Carries the usual ways to make a shell act: a semicolon, both forms of command substitution,
    // quotes and a line break. The path takes the place of both %1.
    const QString shellish = QStringLiteral("hi; $(touch %1) `touch %1` \"q\" 'x'\nnext").arg(injected);
    const QString windowsBefore = run(QStringLiteral("wmctrl"), {QStringLiteral("-l")});
    r = callTools(QJsonArray{
        QJsonObject{{"name", "launch_app"},
                    {"arguments", QJsonObject{{"target", "xmessage"},
                                              {"args", QJsonArray{"-title", "RoadMessage", "-geometry", "+700+20", shellish}}}}},
        QJsonObject{{"name", "launch_app"}, {"arguments", QJsonObject{{"target", document}}}},
        QJsonObject{{"name", "launch_app"}, {"arguments", QJsonObject{{"target", "https://example.org/road?a=1&b=2"}}}},
        QJsonObject{{"name", "press_key"}, {"arguments", QJsonObject{{"key", "ctrl+a"}}}}});
    QCOMPARE(r.size(), 4);
    // The answer repeats the arguments joined by blanks. The odd text is added with + so that
    // nothing in it is taken for a place to fill.
    QCOMPARE(r[0].texts.value(0), QStringLiteral("Launched: xmessage -title RoadMessage -geometry +700+20 ") + shellish);
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("wmctrl"), {QStringLiteral("-l")}).contains(QStringLiteral("RoadMessage")), 10000);
    QVERIFY(!windowsBefore.contains(QStringLiteral("RoadMessage")));
    // Asks the message window to close, by its title, so it does not lie over the windows of later
    // slots.
    run(QStringLiteral("wmctrl"), {QStringLiteral("-c"), QStringLiteral("RoadMessage")});
    QCOMPARE(r[1].texts.value(0), QStringLiteral("Launched: ") + document);
    QCOMPARE(r[2].texts.value(0), QStringLiteral("Launched: https://example.org/road?a=1&b=2"));
    // Empty until the script has run for the first time, so the wait below can simply ask again.
    auto handedOver = [&] {
        QFile f(noted);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // One argument and so one line for each launch. Two line breaks mean both have arrived; their
    // order is not assumed.
    QTRY_VERIFY_WITH_TIMEOUT(handedOver().count(QLatin1Char('\n')) >= 2, 10000);
    const QString handed = handedOver();
    // A handler may be given a file as a plain path or as a file address, and either is accepted.
    QVERIFY2(handed.contains(document) || handed.contains(QUrl::fromLocalFile(document).toString()), qPrintable(handed));
    QVERIFY2(handed.contains(QStringLiteral("https://example.org/road?a=1&b=2")), qPrintable(handed));
    // The message window has been seen by now, so its arguments have been used, and still neither
    // touch has run.
    QVERIFY(!QFile::exists(injected));

    QVERIFY(r[3].isError);
    QVERIFY2(r[3].texts.value(0).startsWith(QStringLiteral("press_key is not supported on this desktop: ")),
             qPrintable(r[3].texts.value(0)));
    // Newest first. The unsupported key is recorded as an error and not as denied, since the
    // switches allowed it.
    QCOMPARE(auditTail(4), QStringLiteral("press_key error, launch_app auto, launch_app auto, launch_app auto"));
}

void TestMcpToolsRoad::recordingTools()
{
    // Lies wholly inside the pattern, which covers 500x300 from the same corner.
    const QJsonObject region{{"x", 40}, {"y", 50}, {"w", 320}, {"h", 200}, {"format", "gif"}};
    // No slot has touched the recording switch before, so this meets its default, which is off.
    QList<CallResult> r = callTools(QJsonArray{QJsonObject{{"name", "recording_start"}, {"arguments", region}}});
    QVERIFY(r.value(0).isError);
    QCOMPARE(r.value(0).texts.value(0),
             QStringLiteral("Screen RECORDING via AI is disabled (this one is OFF out of the box — recording continuously "
                            "captures the screen, which is a different privacy weight than a single screenshot). Ask the "
                            "user to turn on 「允许 AI 录屏」 on Tessary's 「MCP 接入」 page (「安全门控」 section). "
                            "Stopping a running recording (recording_stop) still works either way."));
    QCOMPARE(auditTail(1), QStringLiteral("recording_start denied"));

    setGate("ai/mcpAllowRecording", true);
    // Both calls share a connection, and the status can therefore say that this very session
    // started the recording.
    r = callTools(QJsonArray{QJsonObject{{"name", "recording_start"}, {"arguments", region}},
                             QJsonObject{{"name", "recording_status"}}});
    QCOMPARE(r.size(), 2);
    QVERIFY2(r[0].texts.value(0).startsWith(QStringLiteral("Recording started — region 40,50 320x200 (logical px), format gif")),
             qPrintable(r[0].texts.value(0)));
    QVERIFY2(r[1].texts.value(0).contains(QStringLiteral("started by you (this MCP session)")), qPrintable(r[1].texts.value(0)));
    // A few frames in, as its status tells.
    static const QRegularExpression framesRe(QStringLiteral("recording is RUNNING: .* elapsed, (\\d+) frame\\(s\\)"));
    // Kept outside the wait so that a failure can print the last status seen.
    QString status;
    (void)QTest::qWaitFor(
        [&] {
            // Each look starts a new client, so the recording has to go on after the connection
            // that began it has closed.
            status = callTools(QJsonArray{QJsonObject{{"name", "recording_status"}}}).value(0).texts.value(0);
            // When no recording is running the pattern does not match, and the empty capture
            // counts as 0 frames.
            return framesRe.match(status).captured(1).toInt() >= 3;
        },
        test::scaledMs(60000));
    QVERIFY2(framesRe.match(status).captured(1).toInt() >= 3, qPrintable(status));
    // Stopped from another connection than the one that started it.
    r = callTools(QJsonArray{QJsonObject{{"name", "recording_stop"}}});
    const QString stopped = r.value(0).texts.value(0);
    QVERIFY2(!r.value(0).isError && stopped.startsWith(QStringLiteral("Recording saved: ")), qPrintable(stopped));
    // The opening "Recording saved: " is 17 characters long; the path runs from there to the end
    // of that line.
    const QString path = stopped.mid(17).section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QVERIFY2(run(QStringLiteral("gifsicle"), {QStringLiteral("--info"), path}).contains(QStringLiteral("logical screen 320x200")),
             qPrintable(path));
    // identify prints a line for each frame of an animation, so only the first is compared. The
    // \\n reaches it as a backslash and an n, which it turns into the line break itself.
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h\\n"), path}).section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("GIF 320x200"));
    static const QRegularExpression idRe(QStringLiteral("history id=(\\d+)"));
    // Without a match this is 0, which the next check refuses.
    const qint64 id = idRe.match(stopped).captured(1).toLongLong();
    QVERIFY2(id > 0, qPrintable(stopped));
    QCOMPARE(sqlite(QStringLiteral("SELECT category || ' ' || width || 'x' || height FROM shots WHERE id = %1").arg(id)),
             QStringLiteral("recording 320x200"));

    // Reads the finished recording back in two ways, tries to stop when nothing is running, and
    // then starts a short one that has to end by itself.
    r = callTools(QJsonArray{QJsonObject{{"name", "get_recording"}, {"arguments", QJsonObject{{"id", id}}}},
                             QJsonObject{{"name", "list_recordings"}},
                             QJsonObject{{"name", "recording_stop"}},
                             QJsonObject{{"name", "recording_start"}, {"arguments", QJsonObject{{"x", 40}, {"y", 50}, {"w", 64}, {"h", 48}, {"max_seconds", 5}}}}});
    QCOMPARE(r.size(), 4);
    QVERIFY2(r[0].texts.value(0).startsWith(QStringLiteral("Recording id=%1 · %2 · ").arg(id).arg(QFileInfo(path).fileName())),
             qPrintable(r[0].texts.value(0)));
    QVERIFY2(r[1].texts.value(0).contains(QStringLiteral("  id=%1 · ").arg(id)), qPrintable(r[1].texts.value(0)));
    QVERIFY(r[2].isError);
    QVERIFY(r[2].texts.value(0).startsWith(QStringLiteral("Not recording. Either it was never started,")));
    QVERIFY2(r[3].texts.value(0).contains(QStringLiteral("It stops automatically after 5s")), qPrintable(r[3].texts.value(0)));

    // max_seconds ends it by itself, and the file lands in the history.
    (void)QTest::qWaitFor(
        [&] {
            r = callTools(QJsonArray{QJsonObject{{"name", "recording_status"}}, QJsonObject{{"name", "list_recordings"}}});
            // Both answers are needed: the recording may have ended while its file is not yet in
            // the history. The first recording and this one make two.
            return r.value(0).texts.value(0).startsWith(QStringLiteral("Not recording right now."))
                   && r.value(1).texts.value(0).startsWith(QStringLiteral("2 recording(s)"));
        },
        test::scaledMs(60000));
    QVERIFY2(r.value(0).texts.value(0).startsWith(QStringLiteral("Not recording right now.")), qPrintable(r.value(0).texts.value(0)));
    QVERIFY2(r.value(1).texts.value(0).startsWith(QStringLiteral("2 recording(s), newest first:\n")), qPrintable(r.value(1).texts.value(0)));
    QVERIFY(r.value(1).texts.value(0).contains(QStringLiteral(" · 64×48 · ")));
    // Back to the default state the slot began with.
    setGate("ai/mcpAllowRecording", false);
}

void TestMcpToolsRoad::backgroundTools()
{
    const auto unavailable = [](const QString& tool) {
        return tool + QStringLiteral(" is not supported on this desktop: Tessary has no background desktop here. Use "
                                     "the normal tools on the user's desktop instead (screenshot_window, "
                                     "find_ocr_text, click).");
    };
    // Arguments are filled in where a tool takes them, so that the answer is about the desktop and
    // not about something left out.
    const QList<QPair<QString, QJsonObject>> tools = {
        {"background_start", {}}, {"background_stop", {}}, {"background_launch", {{"path", "/usr/bin/xterm"}}},
        {"background_windows", {}}, {"background_screenshot", {{"hwnd", 1}}}, {"background_elements", {{"hwnd", 1}}},
        {"background_click", {{"id", "e1"}}}, {"background_ocr", {{"hwnd", 1}}}, {"background_scroll", {{"hwnd", 1}, {"steps", 1}}},
        {"background_type", {{"hwnd", 1}, {"text", "x"}}}, {"background_press_key", {{"hwnd", 1}, {"key", "a"}}}};
    QJsonArray calls;
    for (const auto& t : tools)
        calls.append(QJsonObject{{"name", t.first}, {"arguments", t.second}});

    // Armed, screenshots on; unarmed; screenshots off: the same answer each
    // time, since no switch would make the tools work here.
    for (int round = 0; round < 3; ++round) {
        // Round 0 has both switches on, round 1 has automation off and round 2 has screenshots
        // off. A check of the switches made before the check of the desktop would show as a
        // different answer in round 1 or 2.
        setGate("ai/mcpAutomationAlwaysAllow", round != 1);
        setGate("ai/mcpAllowScreenshot", round != 2);
        const QList<CallResult> r = callTools(calls);
        QCOMPARE(r.size(), tools.size());
        for (const CallResult& c : r) {
            QVERIFY2(c.isError, qPrintable(c.name));
            QCOMPARE(c.texts.value(0), unavailable(c.name));
        }
    }
    // Later slots need both switches on.
    setGate("ai/mcpAutomationAlwaysAllow", true);
    setGate("ai/mcpAllowScreenshot", true);
}

// Leaves the terminal in front with its client area at exactly 600,280, whatever frame the window
// manager puts round it. The size is read back by the callers, as the terminal rounds it to whole
// cells.
void TestMcpToolsRoad::startXterm(const QString& title)
{
    // Whatever reaches the terminal as a line lands in the file.
    m_xterm.start(QStringLiteral("xterm"), {QStringLiteral("-title"), title, QStringLiteral("-geometry"),
                                            QStringLiteral("60x12+600+260"), QStringLiteral("-e"), QStringLiteral("sh"),
                                            QStringLiteral("-c"),
                                            QStringLiteral("cat > '%1'").arg(m_out.filePath(QStringLiteral("typed.txt")))});
    QVERIFY(m_xterm.waitForStarted());
    // A search that a window closing meanwhile cut short with an X error
    // is made again: its message is no window's id.
    QTRY_VERIFY_WITH_TIMEOUT(!(m_xtermId = test::xdotoolSearch({QStringLiteral("--name"), title}).value(0)).isEmpty(),
                             test::scaledMs(15000));
    // Even edges, so that at scale 2 half of them are whole numbers: the
    // size snaps to the terminal's cells (718x316 with the default font),
    // and a move places the frame, which lies around the client area.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QStringLiteral("--sync"), m_xtermId,
                                    QStringLiteral("720"), QStringLiteral("320")});
    run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QStringLiteral("--sync"), m_xtermId,
                                    QStringLiteral("600"), QStringLiteral("260")});
    // Placed once the window manager leaves it where it is.
    QRect placed;
    // Two equal readings in a row are wanted. The first is compared with an empty rectangle and so
    // cannot pass. The lower bounds rule out a reading from before the move, since a frame pushes
    // the client area right and down, never left or up.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 const QRect now = xwininfoRect();
                                 const bool same = now == placed && now.x() >= 600 && now.y() >= 260;
                                 placed = now;
                                 return same;
                             }()),
                             test::windowWaitMs());
    const QPoint client = placed.topLeft();
    // Moves the frame back by its own thickness. If the client area lies at 605,284, the frame
    // takes 5 and 24 pixels, so the window is sent to 595,256 and the client area lands on
    // 600,280.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QStringLiteral("--sync"), m_xtermId,
                                    QString::number(600 - (client.x() - 600)), QString::number(280 - (client.y() - 260))});
    QTRY_COMPARE_WITH_TIMEOUT(xwininfoRect().topLeft(), QPoint(600, 280), test::windowWaitMs());
    // In front and active, so that any key sent by mistake would reach this terminal and be
    // noticed.
    QVERIFY(test::xdotoolActivate(m_xtermId));
    QVERIFY(waitScreenSteady());
}

QRect TestMcpToolsRoad::xwininfoRect() const
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m_xtermId});
    auto field = [&](const char* name) {
        // The label must be followed by a colon, blanks and a number that may be negative. The
        // match minds capitals, so "Width" does not pick up the line about the border width.
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

void TestMcpToolsRoad::windowToolsOnThisDesktop()
{
    const QString title = QStringLiteral("RoadTerminal");
    startXterm(title);
    const QRect x = xwininfoRect();
    // A failed reading gives a width of 0 and stops here, before the numbers are used as
    // expectations.
    QVERIFY(x.width() > 100);
    const QJsonObject target{{"title_contains", title}};
    // Adds the terminal's title to a tool's other arguments.
    auto with = [&](QJsonObject o) {
        o.insert(QStringLiteral("title_contains"), title);
        return o;
    };
    // What this desktop cannot do (UI elements, keys, window control) says
    // so at once, before anything is tried.
    const QList<QPair<const char*, QJsonObject>> unsupported = {
        {"wait_for_element", with({{"text", "OK"}})},
        {"read_window_text", target},
        {"get_selected_text", target},
        {"select_text", with({{"text", "a"}})},
        {"click_element_by_id", {{"id", "el_1"}}},
        {"click_text", with({{"text", "OK"}})},
        {"click_mark", {{"index", 1}}},
        {"type_text", {{"text", "typed by nobody"}}},
        {"type_into_element", {{"id", "el_1"}, {"text", "x"}}},
        {"scroll_element_into_view", {{"id", "el_1"}}},
        {"dismiss_dialog", target},
        {"handle_file_dialog", {{"path", "/tmp/typed-into-nothing\n"}, {"timeout_ms", 0}}},
        {"screenshot_with_marks", target},
        {"activate_window", target},
        {"window_control", with({{"action", "close"}})},
    };
    // The words window, read by the local OCR engine.
    QProcess words;
    // Placed at y 620, below the terminal, which ends at about 596, so that neither window covers
    // the other in the captures.
    words.start(QStringLiteral("xterm"), {QStringLiteral("-title"), QStringLiteral("RoadWords"), QStringLiteral("-fa"),
                                          QStringLiteral("DejaVu Sans Mono"), QStringLiteral("-fs"), QStringLiteral("18"),
                                          QStringLiteral("-geometry"), QStringLiteral("30x3+60+620"), QStringLiteral("-e"),
                                          QStringLiteral("sh"), QStringLiteral("-c"),
                                          QStringLiteral("printf 'Tessary reads windows'; sleep 600")});
    QVERIFY(words.waitForStarted());
    // Ends the words window however the slot is left. A failing check returns from the middle of
    // the function, and the plain lines after it would not run.
    const std::unique_ptr<QProcess, void (*)(QProcess*)> wordsGone(&words, [](QProcess* p) {
        p->kill();
        p->waitForFinished(5000);
    });
    QString wordsId;
    QTRY_VERIFY_WITH_TIMEOUT(!(wordsId = test::xdotoolSearch({QStringLiteral("--name"), QStringLiteral("RoadWords")}).value(0)).isEmpty(),
                             test::scaledMs(15000));
    // Opening the second window may have taken the focus; the terminal has to be the one in front
    // for the typing check further down.
    QVERIFY(test::xdotoolActivate(m_xtermId));
    QVERIFY(waitScreenSteady());

    // The five calls this desktop can serve come first, so the result of unsupported entry i is
    // r[i + 5].
    QJsonArray calls{QJsonObject{{"name", "diagnose_coordinates"}, {"arguments", target}},
                     QJsonObject{{"name", "screenshot_window"}, {"arguments", QJsonObject{{"title_contains", title}, {"force", true}}}},
                     QJsonObject{{"name", "wait_for_change"}, {"arguments", with({{"timeout_ms", 300}})}},
                     QJsonObject{{"name", "wait_for_ui_idle"}, {"arguments", target}},
                     QJsonObject{{"name", "find_ocr_text"}, {"arguments", QJsonObject{{"title_contains", "RoadWords"}, {"text", "reads"}}}}};
    for (const auto& c : unsupported)
        calls.append(QJsonObject{{"name", c.first}, {"arguments", c.second}});
    const QList<CallResult> r = callTools(calls);
    QCOMPARE(r.size(), unsupported.size() + 5);

    // At scale 1 the logical and the physical rectangle are the same, so the same four numbers
    // fill both. The id is read with base 0, which takes decimal as well as 0x notation.
    QVERIFY2(r[0].texts.value(0).startsWith(
                 QStringLiteral("Coordinates for \"%1\" (hwnd=%2): logical rect (use THIS for click/list_visible_windows) "
                                "(%3,%4 %5x%6); physical rect in device pixels (%3,%4 %5x%6); DPR=1.00 on screen ")
                     .arg(title, QString::number(m_xtermId.toULongLong(nullptr, 0)))
                     .arg(x.x())
                     .arg(x.y())
                     .arg(x.width())
                     .arg(x.height())),
             qPrintable(r[0].texts.value(0) + QStringLiteral(" · xwininfo ") + QString::number(x.x()) + ","
                        + QString::number(x.y()) + " " + QString::number(x.width()) + "x" + QString::number(x.height())));

    // The window's picture: exactly what import reads of the screen there.
    const CallResult& shot = r[1];
    QVERIFY2(!shot.isError && shot.images.size() == 1, qPrintable(shot.texts.join('\n')));
    QVERIFY2(shot.texts.value(0).contains(QStringLiteral("cropped from the screen")), qPrintable(shot.texts.value(0)));
    const QString theirs = m_out.filePath(QStringLiteral("import-window.png"));
    // Cut from the root window and not from the terminal's own, because the tool says its picture
    // was cropped from the screen.
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                   QStringLiteral("%1x%2+%3+%4").arg(x.width()).arg(x.height()).arg(x.x()).arg(x.y()),
                                   QStringLiteral("+repage"), theirs});
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), shot.images.first()}),
             QStringLiteral("%1x%2").arg(x.width()).arg(x.height()));
    QCOMPARE(run(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), shot.images.first(), theirs,
                                             QStringLiteral("null:")}),
             QStringLiteral("0"));
    QVERIFY(noteShotId(shot) > 0);

    // The waits watch it on the screen: a still terminal.
    QVERIFY2(!r[2].isError && r[2].images.size() == 1 && r[2].texts.value(0).startsWith(QStringLiteral("NO CHANGE in \"RoadTerminal\"")),
             qPrintable(r[2].texts.join('\n')));
    QVERIFY2(!r[3].isError && r[3].texts.value(0).startsWith(QStringLiteral("UI SETTLED for window \"RoadTerminal\"")),
             qPrintable(r[3].texts.join('\n')));

    // A word shown in the words window, with a click point inside it.
    const CallResult& found = r[4];
    QVERIFY2(!found.isError && found.texts.value(0).startsWith(QStringLiteral("1 OCR match(es) for \"reads\" in \"RoadWords\"")),
             qPrintable(found.texts.join('\n')));
    // Everything after the marker is the JSON array of matches.
    const QJsonArray hits = QJsonDocument::fromJson(found.texts.value(0).section(QStringLiteral("JSON: "), 1).toUtf8()).array();
    QCOMPARE(hits.size(), 1);
    QVERIFY2(hits.first().toObject().value("text").toString().contains(QStringLiteral("reads")), qPrintable(found.texts.value(0)));

    for (int i = 0; i < unsupported.size(); ++i) {
        const CallResult& c = r[i + 5];
        const QString t = c.texts.value(0);
        // Looks at each unsupported tool in turn; the name in the message shows which one failed.
        QVERIFY2(c.isError, qPrintable(c.name + ": " + t));
        QVERIFY2(t.startsWith(c.name + QStringLiteral(" is not supported on this desktop: Tessary cannot ")),
                 qPrintable(c.name + ": " + t));
        // At once: no wait (the shortest of the tools' is 3 s), no timeout.
        QVERIFY2(c.ms < test::scaledMs(2900), qPrintable(c.name + QStringLiteral(" took %1 ms").arg(c.ms)));
    }
    // A tool that cannot read the selection here is a failure in the audit too.
    QCOMPARE(sqlite(QStringLiteral("SELECT verdict FROM mcp_audit WHERE tool = 'get_selected_text' ORDER BY id DESC LIMIT 1")),
             QStringLiteral("error"));
    // The terminal in front got nothing from handle_file_dialog: a line
    // typed into it afterwards is all the file holds once it is there.
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("afterwards\n")});
    // Cat receives a line once it is ended, so the line break at the end of the typed text is what
    // brings it into this file.
    QFile typed(m_out.filePath(QStringLiteral("typed.txt")));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(typed.fileName()).size() > 0, test::windowWaitMs());
    QVERIFY(typed.open(QIODevice::ReadOnly));
    // The whole content is compared. The path given to handle_file_dialog ended in a line break,
    // so had it been typed it would stand here as a line of its own before this one.
    QCOMPARE(typed.readAll(), QByteArray("afterwards\n"));

    // A window that is not on screen is said to be so, not taken for gone
    // or captured as something else.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QStringLiteral("--sync"), wordsId});
    // The hidden window is asked for by its id and by its title, since the two ways give different
    // messages.
    const QList<CallResult> hidden = callTools(QJsonArray{
        QJsonObject{{"name", "screenshot_window"}, {"arguments", QJsonObject{{"hwnd", wordsId.toLongLong()}}}},
        QJsonObject{{"name", "find_ocr_text"}, {"arguments", QJsonObject{{"title_contains", "RoadWords"}, {"text", "reads"}}}}});
    QCOMPARE(hidden.size(), 2);
    // An error with no image, so nothing else was captured in its place.
    QVERIFY(hidden[0].isError && hidden[0].images.isEmpty());
    QVERIFY2(hidden[0].texts.value(0).startsWith(QStringLiteral("hwnd %1 is not a valid window on screen (closed, minimised or hidden").arg(wordsId)),
             qPrintable(hidden[0].texts.value(0)));
    QVERIFY(hidden[1].isError);
    QVERIFY2(hidden[1].texts.value(0).startsWith(QStringLiteral("No window on screen whose title contains \"RoadWords\" "
                                                                "(minimised and hidden windows are not on screen).")),
             qPrintable(hidden[1].texts.value(0)));
}

// Every listed tool's arguments, held against its own schema in the
// program whatever road they came by: a value of the wrong type and a
// required argument left out are named, and nothing is done; a whole
// number written as text is read as the number.
void TestMcpToolsRoad::argumentsCheckedThroughTheBridge()
{
    // The switches are opened so that a refusal below is about the arguments and cannot come from
    // a switch that is off.
    setGate("ai/mcpAutomationAlwaysAllow", true);
    setGate("ai/mcpAllowRecording", true);
    // The catalogue the running program wrote, so a tool added later is covered here without a
    // change to the test.
    QFile file(m_dataFolder + QStringLiteral("/mcp-tools.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray tools = QJsonDocument::fromJson(file.readAll()).object().value("tools").toArray();
    // An unreadable file would give an empty list and let the loops below pass without testing
    // anything.
    QVERIFY(tools.size() > 30);

    // A value the schema allows, and one of another type.
    std::function<QJsonValue(const QJsonObject&)> fits = [&](const QJsonObject& p) -> QJsonValue {
        // Where a schema lists the allowed values, the first of them is taken whatever the type.
        if (p.contains("enum"))
            return p.value("enum").toArray().first();
        const QString type = p.value("type").toString();
        // The lowest number allowed, or else one so high that no shot has it as its id, in case a
        // call should be carried out after all.
        if (type == QLatin1String("integer") || type == QLatin1String("number"))
            return p.contains("minimum") ? p.value("minimum") : QJsonValue(987654321);
        if (type == QLatin1String("boolean"))
            return false;
        if (type == QLatin1String("array")) {
            QJsonArray a;
            // Empty when that is allowed. Otherwise one item is built by the same rules, which is
            // why this is a std::function: it calls itself.
            if (p.value("minItems").toInt() > 0)
                a.append(fits(p.value("items").toObject()));
            return a;
        }
        if (type == QLatin1String("object")) {
            QJsonObject o;
            const QJsonObject props = p.value("properties").toObject();
            // Only the required members are filled in; the optional ones stay out.
            for (const QJsonValue& k : p.value("required").toArray())
                o.insert(k.toString(), fits(props.value(k.toString()).toObject()));
            return o;
        }
        // For strings and for anything without a known type.
        return QStringLiteral("nothing-here");
    };
    // A value that cannot be read as the wanted type. For numbers it is "abc" and not "12", since
    // a whole number written as text is accepted.
    auto wrong = [](const QString& type) -> QJsonValue {
        if (type == QLatin1String("string"))
            return 42;
        if (type == QLatin1String("array") || type == QLatin1String("object"))
            return QStringLiteral("x");
        return QStringLiteral("abc");
    };
    // The tool called and how its answer must begin. Entry i belongs to call i, so the two lists
    // are always added to together.
    struct Expect {
        QString tool;
        QString text;
    };
    QJsonArray calls;
    QList<Expect> expected;
    for (const QJsonValue& v : tools) {
        const QString name = v.toObject().value("name").toString();
        const QJsonObject schema = v.toObject().value("inputSchema").toObject();
        const QJsonObject props = schema.value("properties").toObject();
        const QJsonArray required = schema.value("required").toArray();
        // All the required arguments with fitting values. Each call then spoils or drops just one,
        // so the answer has a single thing to complain about.
        QJsonObject base;
        for (const QJsonValue& k : required)
            base.insert(k.toString(), fits(props.value(k.toString()).toObject()));
        const QString start = QStringLiteral("Invalid arguments for %1: ").arg(name);
        for (auto it = props.begin(); it != props.end(); ++it) {
            const QString type = it.value().toObject().value("type").toString();
            // A property with no single type has no value that is surely wrong, so it is left out.
            if (type.isEmpty())
                continue;
            QJsonObject args = base;
            args.insert(it.key(), wrong(type));
            calls.append(QJsonObject{{"name", name}, {"arguments", args}});
            expected.append({name, start + QLatin1Char('"') + it.key() + QStringLiteral("\" must be ")});
        }
        // One call for each required argument left out. A tool with required x and y, both
        // integers, thus gives four calls: two with a wrong value and two with one missing.
        for (const QJsonValue& k : required) {
            QJsonObject args = base;
            args.remove(k.toString());
            calls.append(QJsonObject{{"name", name}, {"arguments", args}});
            expected.append({name, start + QLatin1Char('"') + k.toString() + QStringLiteral("\" is required")});
        }
    }
    // More calls than tools, to be sure that the loops really produced them.
    QVERIFY2(expected.size() > tools.size(), qPrintable(QString::number(expected.size())));
    const QString shots = sqlite(QStringLiteral("SELECT count(*) FROM shots"));
    // All in one run of the script, so they share its time limit.
    const QList<CallResult> r = callTools(calls);
    QCOMPARE(r.size(), expected.size());
    for (int i = 0; i < r.size(); ++i) {
        // On a failure the arguments sent and the answer are printed, as the index alone would say
        // little.
        QVERIFY2(r[i].isError && r[i].texts.value(0).startsWith(expected[i].text),
                 qPrintable(QStringLiteral("%1 %2\n  got: %3").arg(expected[i].tool, QJsonDocument(calls[i].toObject().value("arguments").toObject()).toJson(QJsonDocument::Compact), r[i].texts.value(0))));
        QVERIFY2(r[i].texts.value(0).endsWith(QStringLiteral("Nothing was done; call it again with the arguments its input "
                                                             "schema declares.")),
                 qPrintable(r[i].texts.value(0)));
    }
    // Nothing was captured, saved, pinned or deleted for any of them.
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM shots")), shots);
    setGate("ai/mcpAllowRecording", false);

    // A whole number as text is the number: the same region either way.
    const QList<CallResult> same = callTools(QJsonArray{
        QJsonObject{{"name", "screenshot_region"}, {"arguments", QJsonObject{{"x", 40}, {"y", 50}, {"w", 120}, {"h", 80}}}},
        QJsonObject{{"name", "screenshot_region"}, {"arguments", QJsonObject{{"x", "40"}, {"y", " 50"}, {"w", "120"}, {"h", 80}}}}});
    // The second call mixes forms on purpose: "40" and "120" as text, " 50" with a blank before
    // it, and h still a number.
    QCOMPARE(same.size(), 2);
    QVERIFY(same[0].images.size() == 1 && same[1].images.size() == 1);
    QCOMPARE(run(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), same[0].images.first(),
                                             same[1].images.first(), QStringLiteral("null:")}),
             QStringLiteral("0"));
}

// Ends the running program and starts it again with other environment variables. Its data folder
// stays, so the history and the switches carry over.
void TestMcpToolsRoad::restartTessary(const QStringList& extraEnv)
{
    runProgram(QStringLiteral(TESSARY_EXE), {QStringLiteral("--quit")}, nullptr, nullptr, 30000, m_env);
    // The new program may start only when the old one has gone, and a QProcess cannot be started
    // again while it is running.
    QVERIFY(m_tessary.waitForFinished(test::scaledMs(30000)));
    // The bridge writes the catalogue when it listens again.
    const QString catalogue = m_dataFolder + QStringLiteral("/mcp-tools.json");
    // startTessary takes this file as a sign that the bridge listens, so the old one must not be
    // lying there.
    QFile::remove(catalogue);
    // Built afresh from this test's own environment each time, so restartTessary({}) also undoes
    // an earlier scale factor.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Split at the first equals sign only, so a value may contain further ones.
    for (const QString& pair : extraEnv)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    m_tessary.setProcessEnvironment(env);
    startTessary();
}

void TestMcpToolsRoad::scaleFactor2()
{
    // The program at interface scale 2: logical coordinates are half the
    // physical ones, and the image has one pixel per logical pixel.
    restartTessary({QStringLiteral("QT_SCALE_FACTOR=2")});
    const QList<CallResult> r = callTools(QJsonArray{
        QJsonObject{{"name", "screenshot_region"}, {"arguments", QJsonObject{{"x", 30}, {"y", 40}, {"w", 200}, {"h", 100}}}},
        QJsonObject{{"name", "get_screen_info"}},
        QJsonObject{{"name", "diagnose_coordinates"}, {"arguments", QJsonObject{{"title_contains", "RoadTerminal"}}}}});
    QCOMPARE(r.size(), 3);
    // Asked for in logical pixels: 200x100 covers 400x200 on the screen, and the image must still
    // be 200x100.
    QCOMPARE(r[0].images.size(), 1);
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), r[0].images.first()}),
             QStringLiteral("200x100"));
    // The terminal: xwininfo's pixels are the physical ones, half of them
    // the logical ones.
    const QRect x = xwininfoRect();
    // The terminal is the one windowToolsOnThisDesktop left open; without it there is nothing to
    // measure.
    QVERIFY(!m_xtermId.isEmpty() && x.width() > 100);
    // An odd number would lose its half in the divisions below and make the expectation wrong by a
    // pixel. startXterm sees to the even position.
    QVERIFY2(x.x() % 2 == 0 && x.y() % 2 == 0 && x.width() % 2 == 0 && x.height() % 2 == 0,
             qPrintable(QStringLiteral("the terminal lies on even device pixels: %1,%2 %3x%4")
                            .arg(x.x()).arg(x.y()).arg(x.width()).arg(x.height())));
    // For a terminal of 718x316 at 600,280 the logical rectangle is 300,140 359x158, beside the
    // physical one as xwininfo gives it.
    const QString expected = QStringLiteral("logical rect (use THIS for click/list_visible_windows) (%1,%2 %3x%4); "
                                            "physical rect in device pixels (%5,%6 %7x%8); DPR=2.00 on screen ")
                                 .arg(x.x() / 2)
                                 .arg(x.y() / 2)
                                 .arg(x.width() / 2)
                                 .arg(x.height() / 2)
                                 .arg(x.x())
                                 .arg(x.y())
                                 .arg(x.width())
                                 .arg(x.height());
    QVERIFY2(r[2].texts.value(0).contains(expected), qPrintable(r[2].texts.value(0) + QStringLiteral("\nwanted: ") + expected));
    const QString info = r[1].texts.value(0);
    const QJsonObject layout =
        QJsonDocument::fromJson(info.mid(info.indexOf(QStringLiteral("JSON:\n")) + 6).toUtf8()).object();
    const QJsonObject screen = layout.value("screens").toArray().first().toObject();
    QCOMPARE(screen.value("dpr").toDouble(), 2.0);
    // Half of 1920 and, in the next line, half of 1080.
    QCOMPARE(screen.value("w").toInt(), 960);
    QCOMPARE(screen.value("h").toInt(), 540);
}

void TestMcpToolsRoad::twoMonitorsWithGap()
{
    // Two monitors on the one X screen with 160 pixels between them; the
    // program starts after them, so it sees both.
    QString noOutput;
    const QString monitors = splitMonitorsWithGap(QStringLiteral("Road"), &noOutput);
    QVERIFY2(!monitors.isEmpty(), qPrintable(noOutput));
    QVERIFY2(monitors.startsWith(QStringLiteral("Monitors: 2")), qPrintable(monitors));
    // Moved so that it spans the gap: it covers x 850 to 1249, while the region asked for below
    // runs from 900 to 1199. The root window then has coloured pixels in the gap as well.
    m_pattern.setGeometry(850, 150, 400, 300);
    QTRY_COMPARE_WITH_TIMEOUT(m_pattern.pos(), QPoint(850, 150), test::windowWaitMs());
    QVERIFY(waitScreenSteady());
    // With no extra variables this also brings the program back from scale 2 to scale 1.
    restartTessary({});

    const QList<CallResult> r = callTools(QJsonArray{
        QJsonObject{{"name", "screenshot_region"}, {"arguments", QJsonObject{{"x", 900}, {"y", 200}, {"w", 300}, {"h", 100}}}},
        QJsonObject{{"name", "get_screen_info"}}});
    // Taken away straight after the calls, ahead of the checks, since a failing check returns and
    // would leave the display split.
    run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("RoadLeft")});
    run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("RoadRight")});
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].images.size(), 1);

    // get_screen_info as xrandr listed the monitors.
    const QString info = r[1].texts.value(0);
    QVERIFY2(info.startsWith(QStringLiteral("2 screen(s).")), qPrintable(info));
    const QJsonObject layout =
        QJsonDocument::fromJson(info.mid(info.indexOf(QStringLiteral("JSON:\n")) + 6).toUtf8()).object();
    // Compared with the list xrandr gave before the monitors were removed.
    QCOMPARE(reportedScreens(layout.value("screens").toArray()), listedMonitors(monitors));

    // The region across the gap: black where no monitor is (columns 60 to
    // 219), the root window's pixels as import reads them elsewhere.
    const QImage got = QImage(r[0].images.first()).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(got.size(), QSize(300, 100));
    const QString theirs = m_out.filePath(QStringLiteral("import-gap.png"));
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                   QStringLiteral("300x100+900+200"), QStringLiteral("+repage"), theirs});
    const QImage root = QImage(theirs).convertToFormat(QImage::Format_RGB32);
    int gapNonBlack = 0;
    int rootGapNonBlack = 0;
    int monitorDiffers = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 300; ++x) {
            // The region starts at x 900, so columns 60 to 219 are x 960 to 1119, the 160 pixels
            // between the monitors.
            if (x >= 60 && x < 220) {
                // The comparison counts as 1 when it is true, so these are numbers of pixels.
                gapNonBlack += got.pixel(x, y) != qRgb(0, 0, 0);
                rootGapNonBlack += root.pixel(x, y) != qRgb(0, 0, 0);
            } else {
                monitorDiffers += got.pixel(x, y) != root.pixel(x, y);
            }
        }
    }
    QCOMPARE(gapNonBlack, 0);
    // Proves that the first count means something: the root window does show the pattern in the
    // gap, so the black there was made by the program and not read from the screen.
    QVERIFY(rootGapNonBlack > 1000);
    QCOMPARE(monitorDiffers, 0);
}

TESSARY_TEST_MAIN(TestMcpToolsRoad)
#include "tst_mcptoolsroad.moc"
