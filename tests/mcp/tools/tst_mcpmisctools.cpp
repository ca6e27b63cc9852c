// The clipboard, key, cursor and launch tools and the recording tools
// through the dispatcher. The clipboard is read back and filled with xclip,
// the cursor compared with xdotool, programs are started for real (a small
// script of the test notes the arguments it got), and the audit rows are
// read with sqlite3. The recording tools run over a fake recording hook
// record (running state, progress, who started it, the stop outcome, the
// calls made) and a history with real files.
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcpprotocol.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_misc.h"
#include "tests/mcp/mcptest.h"
#include "tests/mcp/tools/toolstest.h"
#include "tests/mcp/tools/toolstest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

using namespace tessary;
using namespace tessary::mcptest;
using namespace tessary::toolstest;

namespace {

using Dispatcher = McpToolDispatcher;

// Reads the clipboard as a separate X client, so a test sees what other programs get and not this
// process's own copy. The output is decoded as UTF-8. With no target given, no -t is passed and
// xclip picks its default. A failed start gives an empty string, just as an empty clipboard does,
// so callers compare with text that is not empty.
QString xclipOut(const QString& target = QString())
{
    QStringList args{QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")};
    if (!target.isEmpty())
        args << QStringLiteral("-t") << target;
    // The test owns the clipboard when the tool has set it, so its event loop
    // has to keep running to answer xclip's request.
    QProcess p;
    QEventLoop loop;
    // Connected before the start, so the end of a quick xclip is not missed. The timer is armed
    // here too, which makes its limit cover the start as well as the transfer.
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(test::scaledMs(10000), &loop, &QEventLoop::quit);
    p.start(QStringLiteral("xclip"), args);
    // If xclip has already ended inside waitForStarted, its quit reached a loop that was not
    // running yet and had no effect. Entering the loop then would sit there until the timer fires,
    // hence the look at the state first.
    if (p.waitForStarted(test::scaledMs(10000)) && p.state() != QProcess::NotRunning)
        loop.exec();
    // The timer ended the loop. The process is killed and waited for, so that no running QProcess
    // is destroyed on return; whatever it had written by then is still returned.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(test::scaledMs(2000));
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A recording behind the hooks, made up by the test.
struct FakeRecorder {
    bool running = false;
    bool byMcp = false;
    bool paused = false;
    int elapsed = 0;
    int frames = 0;
    // What the start hook returns. startError is handed over in either case, so a failure with an
    // empty error can be played as well.
    bool startOk = true;
    QString startError;
    // What the stop hook returns. False with a text in stopError plays a failed recording, false
    // with an empty stopError plays a wait that ran out.
    bool stopOk = true;
    QString stopError;
    // Only a string for the answer; the recorder makes no file there. The same goes for bytes and
    // duration, which are reported as they stand.
    QString path = QStringLiteral("/tmp/Tessary_x.gif");
    qint64 bytes = 1234;
    int duration = 4500;
    // 0 stands for a recording without a history row; the stop tool then leaves the history line
    // out of its answer.
    qint64 shotId = 0;
    QStringList calls;

    // Puts this recorder behind the dispatcher's recording hooks. The lambdas keep the pointer
    // this, so the object has to stay alive at the same address while they are installed.
    // Assigning a new FakeRecorder() to m_rec keeps the address and just resets the fields. The
    // hooks read the fields at call time, so a test may change them after install().
    void install()
    {
        Dispatcher::RecordingHooks h;
        // Writes through the four pointers without checking them. While nothing runs it reports 0,
        // 0, false and false whatever the fields hold, so a leftover elapsed or paused value does
        // not show up in an idle answer.
        h.status = [this](int* e, int* f, bool* p, bool* m) {
            calls << "status";
            *e = running ? elapsed : 0;
            *f = running ? frames : 0;
            *p = running && paused;
            *m = running && byMcp;
            return running;
        };
        // Notes the request as one line, for example "start 10,20 30x40 gif 120": position, size,
        // format and limit in seconds. The tests compare this line, so its layout is part of what
        // they expect. A successful start also sets byMcp, which later makes the status say that
        // this session started the recording.
        h.start = [this](const QRect& r, bool mp4, int max, QString* error) {
            calls << QStringLiteral("start %1,%2 %3x%4 %5 %6")
                         .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                         .arg(mp4 ? "mp4" : "gif").arg(max);
            *error = startError;
            if (startOk) {
                running = true;
                byMcp = true;
            }
            return startOk;
        };
        // running is cleared before the outcome is looked at, so the recorder is idle after a
        // failed stop too. recordingStop() counts on this when it stops a second time in its
        // failing rows. On failure the path, size, duration and id are left as the caller set
        // them.
        h.stop = [this](int timeoutMs, QString* p, qint64* b, int* d, qint64* id, QString* error) {
            calls << QStringLiteral("stop %1").arg(timeoutMs);
            running = false;
            *error = stopError;
            if (!stopOk)
                return false;
            *p = path;
            *b = bytes;
            *d = duration;
            *id = shotId;
            return true;
        };
        Dispatcher::setRecordingHooks(h);
    }
    // The calls that change something, in order. Status queries are dropped because a tool may ask
    // for the state first, and how often it does so is not what the tests are about. It works on a
    // copy; calls keeps the full log.
    QStringList actions() const
    {
        QStringList out = calls;
        out.removeAll(QStringLiteral("status"));
        return out;
    }
};

}  // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase() first, and a slot
// ending in _data supplies the rows of its namesake. The slots share one history, one audit table
// and one clipboard. recordingHistory() expects a history without recordings at its start, so a
// slot that adds some belongs after it.
class TestMcpMiscTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void declarations();
    void clipboardSetThroughXclip();
    void clipboardSetRightAfterAnotherTakesIt();
    void clipboardSetEdges_data();
    void clipboardSetEdges();
    void clipboardGetText();
    void clipboardGetFilesAndImage();
    void clipboardAuditKeepsSizesOnly();
    void splitKeyCombo_data();
    void splitKeyCombo();
    void pressKeyFails_data();
    void pressKeyFails();
    void cursorPosition();
    void launchArguments_data();
    void launchArguments();
    void launchFailures();

    void recordingNoGui_data();
    void recordingNoGui();
    void recordingStartRegion_data();
    void recordingStartRegion();
    void recordingStartWhileRunning();
    void recordingStartFails();
    void recordingStop_data();
    void recordingStop();
    void recordingStatus();
    void recordingStopWaitsPastTheFloor();
    void recordingHistory();
    void humanTimes_data();
    void humanTimes();

private:
    // Holds the script, its output and the files made by the tests. Qt removes the directory with
    // its contents when the test object goes.
    QTemporaryDir m_dir;
    QString m_recorder;  // a script noting its arguments, one a line
    // A member and not a local, because the installed hooks point into it and stay installed after
    // a slot returns.
    FakeRecorder m_rec;
};

void TestMcpMiscTools::initTestCase()
{
    QVERIFY(startTools());
    // Set once before the first tool call, so that the later slots run under the same settings.
    writeRawKey(QStringLiteral("ai/mcpAllowAutomation"), true);
    writeRawKey(QStringLiteral("ai/mcpAutomationAlwaysAllow"), true);
    writeRawKey(QStringLiteral("ai/mcpShowActionOverlay"), false);
    writeRawKey(QStringLiteral("ai/mcpAllowRecording"), true);

    m_recorder = m_dir.filePath(QStringLiteral("note-args"));
    QFile script(m_recorder);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script collects its arguments in a .tmp file and renames it at the end. The .out file
    // therefore appears complete in one step, and a test can wait for it to exist and read it at
    // once. The early truncation makes a file even for a call without arguments, and printf '%s\n'
    // writes an argument as it is, without reading escapes in it.
    script.write("#!/bin/sh\nout=\"$0.out\"\n: > \"$out.tmp\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                 "mv \"$out.tmp\" \"$out\"\n");
    // Flushes the text and drops the write handle. Linux can refuse to run a file that is still
    // open for writing.
    script.close();
    // Without the execute bit the script would be a plain file to open and not a program to start.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestMcpMiscTools::declarations()
{
    QHash<QString, QJsonObject> byName;
    QStringList names;
    for (const QJsonValue& v : Dispatcher::instance().toolsList()) {
        names << v.toObject().value("name").toString();
        // The name just appended is the key, so the list keeps the order for the checks on
        // neighbours and the hash gives access by name.
        byName.insert(names.last(), v.toObject());
    }
    // indexOf() gives -1 for a missing name. Position 0 is refused as well, since tools of other
    // families are expected ahead of this one.
    const int first = int(names.indexOf(QStringLiteral("clipboard_get")));
    QVERIFY(first > 0);
    // press_key is declared, but this desktop cannot send keys: not listed.
    QCOMPARE(names.mid(first, 4), (QStringList{"clipboard_get", "clipboard_set", "cursor_position", "launch_app"}));
    QVERIFY(Dispatcher::instance().hasTool(QStringLiteral("press_key")));
    QVERIFY(!Dispatcher::instance().isAvailable(QStringLiteral("press_key")));
    // Starts six from the end and takes five, so exactly one tool is expected after the recording
    // family. With 40 names these are positions 34 to 38, and 39 is the other one. A tool added
    // behind them shifts this window.
    QCOMPARE(names.mid(names.size() - 6, 5),
             (QStringList{"recording_start", "recording_stop", "recording_status", "list_recordings", "get_recording"}));
    // Read from the spec, because a tool that is not available here is missing from the list that
    // byName was filled from.
    const QString press = Dispatcher::instance().spec(QStringLiteral("press_key"))->description;
    QVERIFY(press.startsWith("Press a key or key combination: e.g. Ctrl+R / F5 reload, Esc, "
                             "Tab to move focus, Ctrl+A then Delete to clear, arrow keys, Alt+F4 to close."));
    QVERIFY(!press.contains("sensitive"));
    const QString launch = byName.value("launch_app").value("description").toString();
    QVERIFY(launch.startsWith("Launch a LOCAL PROGRAM, or open a local file, by name or path \u2014 e.g. target='firefox', "
                              "'gedit', 'xterm', a full program path, or a file path."));
    QVERIFY(launch.contains("always started"));
    QVERIFY(launch.contains("PATH"));
    // App Paths is a Windows lookup, so the text shown on this platform must speak of PATH and not
    // of it.
    QVERIFY(!launch.contains("App Paths"));
    const QJsonObject stopSchema = byName.value("recording_stop").value("inputSchema").toObject();
    // The whole property is compared, wording included, so an extra or changed field fails here.
    // The default and the maximum are the numbers that recordingStopWaitsPastTheFloor() works
    // with.
    QCOMPARE(stopSchema.value("properties").toObject().value("timeout_ms").toObject(),
             json(R"({"type":"integer","default":60000,"minimum":5000,"maximum":300000,"description":"How long to wait for encoding to finish; long GIFs take longer"})"));
    QCOMPARE(byName.value("get_recording").value("inputSchema").toObject().value("required").toArray(), QJsonArray{"id"});
    QCOMPARE(Dispatcher::instance().spec(QStringLiteral("press_key"))->inputSchema.value("properties").toObject()
                 .value("modifiers").toObject().value("items").toObject().value("enum").toArray(),
             (QJsonArray{"ctrl", "alt", "shift", "win"}));
}

void TestMcpMiscTools::clipboardSetThroughXclip()
{
    // Mixes umlauts, a dash, Chinese characters, a literal %1, quotes and a line break, all of
    // which must come back unchanged. These characters take one UTF-16 unit each, so size() equals
    // the number of characters the tool reports.
    const QString text = QStringLiteral("Grüße — 你好 %1 \"quoted\"\nsecond line");
    const QJsonObject r = call("clipboard_set", QJsonObject{{"text", text}});
    QVERIFY(!isError(r));
    QCOMPARE(firstText(r), QStringLiteral("Clipboard set to text (%1 chars). The user can paste it where it is needed.")
                               .arg(text.size()));
    QCOMPARE(xclipOut(), text);
}

void TestMcpMiscTools::clipboardSetRightAfterAnotherTakesIt()
{
    // xclip takes the clipboard and the tool sets it at once, before this
    // process has handled the news of the new owner: Qt sets with a time
    // older than xclip's and the X server refuses. The tool must not answer
    // "set" over xclip's text. A set of its own first gives Qt a time of
    // the server's, which xclip's is then later than.
    QVERIFY(!isError(call("clipboard_set", QJsonObject{{"text", QStringLiteral("before")}})));
    // Owns the clipboard before xclip comes, so that losing it can be observed. Both steps are
    // checked: first that it has the clipboard, then, after xclip has run, that it was taken away.
    test::ClipboardHolder holder;
    QVERIFY(holder.holds());
    const QByteArray theirs = QByteArrayLiteral("xclip's text");
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    QVERIFY(p.waitForStarted(test::scaledMs(10000)));
    p.write(theirs);
    // xclip reads its input up to the end, so without closing the channel it would keep waiting
    // and the next line would time out.
    p.closeWriteChannel();
    // xclip puts itself in the background to serve the text, so the end of this process does not
    // mean that the text is gone. That the ownership really changed is checked by the holder on
    // the next line.
    QVERIFY(p.waitForFinished(test::scaledMs(10000)));
    QVERIFY(holder.waitTakenAway());

    const QString ours = QStringLiteral("the tool's text");
    const QJsonObject r = call("clipboard_set", QJsonObject{{"text", ours}});
    // Either outcome is accepted, because the timing decides whether the server takes the set.
    // What has to hold is that answer and clipboard agree: a success with our 15 characters in
    // place, or the refusal with xclip's text still there.
    if (!isError(r)) {
        QVERIFY2(firstText(r).startsWith(QStringLiteral("Clipboard set to text (15 chars).")), qPrintable(firstText(r)));
        QCOMPARE(xclipOut(), ours);
    } else {
        QCOMPARE(firstText(r), QStringLiteral("Clipboard not set: another program holds the clipboard and the X server "
                                              "refused the set. The clipboard still holds that program's content; "
                                              "call clipboard_set again to retry."));
        QCOMPARE(xclipOut(), QString::fromUtf8(theirs));
    }
}

void TestMcpMiscTools::clipboardSetEdges_data()
{
    // The arguments are kept as JSON bytes, so a row can carry a wrong type or leave the key out.
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    // An empty string is a value that was given, so it succeeds with 0 chars. The row without the
    // key gets the "is required" error instead.
    QTest::newRow("empty") << QByteArray(R"({"text":""})") << false
                           << "Clipboard set to text (0 chars). The user can paste it where it is needed.";
    QTest::newRow("a number") << QByteArray(R"({"text":42})") << true
                              << "Invalid arguments for clipboard_set: \"text\" must be a string, got the number 42. "
                                 "Nothing was done; call it again with the arguments its input schema declares.";
    QTest::newRow("missing") << QByteArray("{}") << true
                             << "Invalid arguments for clipboard_set: \"text\" is required (a string) but was not given. "
                                "Nothing was done; call it again with the arguments its input schema declares.";
    // Two spaces, one letter and two spaces make 5: the text is not trimmed before it is counted.
    QTest::newRow("spaces kept") << QByteArray(R"({"text":"  a  "})") << false
                                 << "Clipboard set to text (5 chars). The user can paste it where it is needed.";
}

void TestMcpMiscTools::clipboardSetEdges()
{
    QFETCH(QByteArray, arguments);
    QFETCH(bool, error);
    QFETCH(QString, text);
    const QJsonObject r = call("clipboard_set", QJsonDocument::fromJson(arguments).object());
    QCOMPARE(isError(r), error);
    QCOMPARE(firstText(r), text);
}

void TestMcpMiscTools::clipboardGetText()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    QCOMPARE(firstText(call("clipboard_get")), QStringLiteral("Clipboard has: text.\nText: abc\nJSON: {\"text\":\"abc\"}"));

    // 5000 characters: 4000 in the JSON, 500 on the Text line, and both
    // cuts said with the whole length.
    QString big;
    // A running alphabet makes a cut in the wrong place visible. The 500 characters on the Text
    // line end at index 499, and 499 % 26 is 5, an 'f'.
    for (int i = 0; i < 5000; ++i)
        big += QChar(u'a' + i % 26);
    QGuiApplication::clipboard()->setText(big);
    const QString answer = firstText(call("clipboard_get"));
    QVERIFY2(answer.startsWith(QStringLiteral("Clipboard has: text.\nText (5000 characters; the first 500 shown here, "
                                              "the first 4000 in the JSON below): ")
                               + big.left(500) + QStringLiteral("\nJSON: ")),
             qPrintable(answer.left(200)));
    // Skips the six characters of "JSON: " and parses the rest. The sentence before says "JSON
    // below", without the colon, and the text is all small letters, so the first match is the
    // right one.
    const QJsonObject facts = QJsonDocument::fromJson(answer.mid(answer.indexOf(QStringLiteral("JSON: ")) + 6).toUtf8()).object();
    QCOMPARE(facts.value("text").toString(), big.left(4000));
    // The length of the whole text, although the text field beside it holds 4000 characters.
    QCOMPARE(facts.value("textLength").toInt(), 5000);
    QCOMPARE(facts.value("textTruncated").toBool(), true);
    // 600 characters: whole in the JSON, cut on the Text line.
    QGuiApplication::clipboard()->setText(big.left(600));
    const QString mid = firstText(call("clipboard_get"));
    QVERIFY2(mid.startsWith(QStringLiteral("Clipboard has: text.\nText (600 characters; the first 500 shown here, the "
                                           "first 600 in the JSON below): ")),
             qPrintable(mid.left(120)));
    // The flag is left out, not set to false, when the JSON holds the whole text.
    QVERIFY(!mid.contains(QStringLiteral("textTruncated")));

    // Setting a null string leaves nothing to report, which has an answer of its own and not an
    // empty Text line.
    QGuiApplication::clipboard()->setText(QString());
    QCOMPARE(firstText(call("clipboard_get")), QStringLiteral("Clipboard is empty (or unsupported format)."));
}

void TestMcpMiscTools::clipboardGetFilesAndImage()
{
    // Put by xclip, another X client: two files and a web link.
    const QString a = m_dir.filePath(QStringLiteral("one file.txt"));
    const QString b = m_dir.filePath(QStringLiteral("two.png"));
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(a).open(QIODevice::WriteOnly);
    QFile(b).open(QIODevice::WriteOnly);
    // Entries of a text/uri-list end in CR LF. The web link is the third entry and must not be
    // counted, so the answer says 2 file(s).
    xclipIn(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(a).toEncoded() + "\r\n" + QUrl::fromLocalFile(b).toEncoded()
                                                 + "\r\nhttps://example.org/page\r\n");
    // Qt hears of the new owner through X events, some time after xclip has run. The tool is asked
    // only once this process sees the URLs, otherwise it could still answer for the previous
    // content.
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->mimeData()->hasUrls(), test::scaledMs(5000));
    QString answer = firstText(call("clipboard_get"));
    QVERIFY2(answer.startsWith(QStringLiteral("Clipboard has: ")), qPrintable(answer));
    QVERIFY2(answer.contains(QStringLiteral("2 file(s).")), qPrintable(answer));
    QJsonObject facts = QJsonDocument::fromJson(answer.mid(answer.indexOf(QStringLiteral("JSON: ")) + 6).toUtf8()).object();
    QCOMPARE(facts.value("files").toArray(), (QJsonArray{a, b}));

    // An image and no text: only the part image, no Text line.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    {
        // The block closes the buffer before png is used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    xclipIn(QStringLiteral("image/png"), png);
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->mimeData()->hasImage(), test::scaledMs(5000));
    answer = firstText(call("clipboard_get"));
    QCOMPARE(answer, QStringLiteral("Clipboard has: image.\nJSON: {\"hasImage\":true}"));
}

void TestMcpMiscTools::clipboardAuditKeepsSizesOnly()
{
    // The time makes the text different in each run. The fixed part is what the query searches
    // for.
    const QString secret = QStringLiteral("hunter2-secret-%1").arg(QDateTime::currentMSecsSinceEpoch());
    call("clipboard_set", QJsonObject{{"text", secret}});
    const QJsonObject got = call("clipboard_get");
    // Shows that the text really went through the tool and came back in its answer. Without this,
    // finding nothing in the audit table would prove little.
    QVERIFY(firstText(got).contains(secret));
    // Searches the whole table, in the arguments as well as in the results.
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM mcp_audit WHERE params LIKE '%hunter2%' OR result LIKE '%hunter2%'")),
             QStringLiteral("0"));
    // The two newest rows belong to the two calls above. For the text the row holds its length: 15
    // fixed characters and 13 digits of time give "28 字". The verdict is selected too, but the
    // checks end at the bar in front of it.
    const QString rows = sqlite(QStringLiteral("SELECT tool || '|' || params || '|' || verdict FROM mcp_audit "
                                               "ORDER BY id DESC LIMIT 2"));
    QVERIFY2(rows.contains(QStringLiteral("clipboard_set|{\"text\":\"%1 字\"}|").arg(secret.size())), qPrintable(rows));
    QVERIFY2(rows.contains(QStringLiteral("clipboard_get|{}|")), qPrintable(rows));
}

// The rows fix the rule for a combination. It is cut at the plus signs, the parts are trimmed, the
// last one becomes the key and the others go in front of the modifiers already given. If a part
// would be empty, as in "a+", "+a" or "ctrl++a", key and modifiers stay as they were. Upper and
// lower case are kept.
void TestMcpMiscTools::splitKeyCombo_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("modifiers");
    QTest::addColumn<QString>("wantKey");
    QTest::addColumn<QStringList>("wantModifiers");
    QTest::newRow("spaces around") << " Ctrl + Shift + Esc " << QStringList() << "Esc" << QStringList{"Ctrl", "Shift"};
    QTest::newRow("before the given ones") << "ctrl+a" << QStringList{"shift"} << "a" << QStringList{"ctrl", "shift"};
    QTest::newRow("a+") << "a+" << QStringList{"x"} << "a+" << QStringList{"x"};
    QTest::newRow("+a") << "+a" << QStringList() << "+a" << QStringList();
    QTest::newRow("++") << "++" << QStringList() << "++" << QStringList();
    QTest::newRow("ctrl++") << "ctrl++" << QStringList() << "ctrl++" << QStringList();
    QTest::newRow("+ab") << "+ab" << QStringList() << "+ab" << QStringList();
    QTest::newRow("ctrl++a") << "ctrl++a" << QStringList() << "ctrl++a" << QStringList();
    // Without a plus there is nothing to split, and the key is not trimmed either.
    QTest::newRow("no plus kept untrimmed") << " tab " << QStringList() << " tab " << QStringList();
}

void TestMcpMiscTools::splitKeyCombo()
{
    QFETCH(QString, key);
    QFETCH(QStringList, modifiers);
    QFETCH(QString, wantKey);
    QFETCH(QStringList, wantModifiers);
    // Changes both values in place; key and modifiers are the row's own copies, so other rows are
    // not affected.
    mcptools::splitKeyCombo(&key, &modifiers);
    QCOMPARE(key, wantKey);
    QCOMPARE(modifiers, wantModifiers);
}

void TestMcpMiscTools::pressKeyFails_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("text");
    // A known key that is not sent is not called unknown.
    const auto notSent = [](const char* key) {
        return QStringLiteral("Could not press '%1': the key could not be sent to the focused window. No key was pressed.")
            .arg(QLatin1String(key));
    };
    QTest::newRow("combination split") << QByteArray(R"({"key":"ctrl+shift+t","repeat":20})") << notSent("t");
    QTest::newRow("enter") << QByteArray(R"({"key":"enter"})") << notSent("enter");
    // splitKeyCombo() leaves this string whole, so the full 'ctrl++' is looked up as a key name
    // and not found.
    QTest::newRow("ctrl++ unchanged")
        << QByteArray(R"({"key":"ctrl++"})")
        << QStringLiteral("Unknown key name 'ctrl++' (valid: enter/tab/esc/space/backspace/delete/insert/home/end/pageup/"
                          "pagedown/up/down/left/right/f1..f12/a..z/0..9). Modifiers go in 'modifiers', e.g. {key:\"a\", "
                          "modifiers:[\"ctrl\"]} (\"ctrl+a\" in 'key' is also accepted).");
    // A string of spaces satisfies the schema and is turned down later by the tool itself. The
    // number in the next row does not get that far, the check of the arguments stops it.
    QTest::newRow("spaces only") << QByteArray(R"({"key":"   "})") << QStringLiteral("Missing 'key'");
    QTest::newRow("not a string")
        << QByteArray(R"({"key":5})")
        << QStringLiteral("Invalid arguments for press_key: \"key\" must be a string, got the number 5. Nothing was "
                          "done; call it again with the arguments its input schema declares.");
}

void TestMcpMiscTools::pressKeyFails()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QString, text);
    const QJsonObject args = QJsonDocument::fromJson(arguments).object();
    // This desktop cannot send keys: that is the answer before any other.
    QJsonObject r = call("press_key", args);
    QVERIFY(isError(r));
    QVERIFY2(firstText(r).startsWith(QStringLiteral("press_key is not supported on this desktop: Tessary cannot type or "
                                                    "press keys in other programs here.")),
             qPrintable(firstText(r)));
    // A desktop that could: the tool's own answers (the platform still sends nothing).
    mcptools::desktop::Seam keys;
    keys.keyboard = [](const QString&) { return false; };
    mcptools::desktop::setSeam(keys);
    r = call("press_key", args);
    // Taken back right after the call and before the checks. A failing QVERIFY or QCOMPARE returns
    // from the slot at once and would otherwise leave the seam set for the following rows.
    mcptools::desktop::setSeam({});
    QVERIFY(isError(r));
    QCOMPARE(firstText(r), text);
    // A refused call leaves an audit row too, here with the verdict error, also when the arguments
    // did not pass the schema.
    QCOMPARE(sqlite(QStringLiteral("SELECT tool || ' ' || verdict FROM mcp_audit ORDER BY id DESC LIMIT 1")),
             QStringLiteral("press_key error"));
}

void TestMcpMiscTools::cursorPosition()
{
    // The pointer is moved from outside this process. The two coordinates differ, so swapped axes
    // would show.
    test::runProgram(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("321"), QStringLiteral("123")});
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), QPoint(321, 123), test::windowWaitMs());
    QByteArray out;
    test::runProgram(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")}, &out);
    const QString where = QString::fromUtf8(out);
    // The line end is part of the search, so that X=3210 does not pass for X=321.
    QVERIFY2(where.contains(QStringLiteral("X=321\n")) && where.contains(QStringLiteral("Y=123\n")), qPrintable(where));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The virtual desktop is expected to equal the primary screen at 0,0, so this needs a display
    // with a single screen.
    QCOMPARE(firstText(call("cursor_position")),
             QStringLiteral("Cursor at (321, 123). Virtual desktop: (0,0 %1x%2)").arg(screen.width()).arg(screen.height()));
}

void TestMcpMiscTools::launchArguments_data()
{
    QTest::addColumn<QJsonArray>("args");
    // In a shell the first three would each create a file. The others check that quotes, a line
    // feed and outer spaces stay within their argument. %1 is replaced by the test directory in
    // launchArguments().
    QTest::newRow("shell syntax arrives as text")
        << QJsonArray{QStringLiteral("; touch %1/semicolon"), QStringLiteral("$(touch %1/subst)"),
                      QStringLiteral("`touch %1/backtick`"), QStringLiteral("it's \"quoted\""),
                      QStringLiteral("line\nfeed"), QStringLiteral(" spaced ")};
}

void TestMcpMiscTools::launchArguments()
{
    QFETCH(QJsonArray, args);
    QJsonArray filled;
    QStringList expected;
    for (const QJsonValue& v : args) {
        const QString raw = v.toString();
        // arg() is called just for strings with a marker; on others Qt would print a warning about
        // the missing one.
        const QString s = raw.contains(QLatin1String("%1")) ? raw.arg(m_dir.path()) : raw;
        filled.append(v.isString() ? QJsonValue(s) : v);
        expected << s;
    }
    const QString out = m_recorder + QStringLiteral(".out");
    // A file left from an earlier launch would end the wait below too soon and be read as the
    // result of this one.
    QFile::remove(out);
    // The spaces around the target are there to be trimmed: the answer has to name the bare path.
    // The argument " spaced ", on the other hand, has to keep its own.
    const QJsonObject r = call("launch_app", QJsonObject{{"target", QStringLiteral("  ") + m_recorder + QStringLiteral(" ")},
                                                         {"args", filled}});
    QVERIFY2(!isError(r), qPrintable(firstText(r)));
    QCOMPARE(firstText(r), QStringLiteral("Launched: ") + m_recorder + QLatin1Char(' ') + expected.join(QLatin1Char(' ')));
    // The tool answers without waiting for the program to finish, so the output is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // One line per argument: the line feed inside one shows as two lines.
    QCOMPARE(QString::fromUtf8(f.readAll()), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The names that the touch commands in the arguments would have created in the test directory.
    // Their absence shows that no shell has read the arguments.
    for (const char* made : {"semicolon", "subst", "backtick"})
        QVERIFY2(!QFile::exists(m_dir.filePath(QLatin1String(made))), made);
}

void TestMcpMiscTools::launchFailures()
{
    QCOMPARE(firstText(call("launch_app", json(R"({"target":"  "})"))), QStringLiteral("Missing 'target'"));
    // A command line in the target is one program name, not found.
    const QString target = QStringLiteral("true; touch %1/injected").arg(m_dir.path());
    const QJsonObject r = call("launch_app", QJsonObject{{"target", target}});
    QVERIFY(isError(r));
    QCOMPARE(firstText(r), QStringLiteral("launchApp failed for '%1' (QProcess and QDesktopServices both refused)").arg(target));
    // Had a shell run it, its touch would be done by the time a program
    // launched after it has written its file.
    const QString out = m_recorder + QStringLiteral(".out");
    // Removed so that the wait below really stands for the launch that follows, which serves as
    // the clock for the check on "injected".
    QFile::remove(out);
    QVERIFY(!isError(call("launch_app", QJsonObject{{"target", m_recorder}, {"args", QJsonArray{QStringLiteral("later")}}})));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), test::scaledMs(10000));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("injected"))));
    // An existing executable that cannot start is never handed to the desktop handler.
    const QString broken = m_dir.filePath(QStringLiteral("broken.sh"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/nonexistent/interpreter\n");
    f.close();
    // Executable but with an interpreter that does not exist, so the file is there and starting it
    // still fails.
    f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QVERIFY(firstText(call("launch_app", QJsonObject{{"target", broken}}))
                .startsWith(QStringLiteral("launchApp refused '%1': not an existing non-executable file").arg(broken)));
}

void TestMcpMiscTools::recordingNoGui_data()
{
    QTest::addColumn<QString>("tool");
    // Names the hook that is taken away, or "all" for a set without hooks. The single rows cover
    // the hook a tool acts through and the status it asks first.
    QTest::addColumn<QString>("emptied");
    for (const char* tool : {"recording_start", "recording_stop", "recording_status"})
        QTest::newRow(qPrintable(QStringLiteral("%1 all empty").arg(tool))) << tool << "all";
    QTest::newRow("start without status") << "recording_start" << "status";
    QTest::newRow("stop without status") << "recording_stop" << "status";
    QTest::newRow("start without start") << "recording_start" << "start";
    QTest::newRow("stop without stop") << "recording_stop" << "stop";
}

void TestMcpMiscTools::recordingNoGui()
{
    QFETCH(QString, tool);
    QFETCH(QString, emptied);
    m_rec = FakeRecorder();
    // With a recording running, recording_start would otherwise answer that it cannot start.
    // Getting the answer about the GUI shows that the hooks are checked before the state.
    m_rec.running = true;
    m_rec.install();
    // Works on a copy of the hooks just installed, empties one and installs the result, so the
    // rest still lead to the fake recorder and would be noted in its calls.
    Dispatcher::RecordingHooks h = mcptools::recordingHooks();
    if (emptied == QLatin1String("all"))
        h = {};
    else if (emptied == QLatin1String("status"))
        h.status = nullptr;
    else if (emptied == QLatin1String("start"))
        h.start = nullptr;
    else
        h.stop = nullptr;
    Dispatcher::setRecordingHooks(h);
    // The size makes a valid call of recording_start. The other two tools get it as well and have
    // to give the same answer.
    const QJsonObject r = call(tool, QJsonObject{{"w", 10}, {"h", 10}});
    QVERIFY(isError(r));
    QCOMPARE(firstText(r), tool + QStringLiteral(" requires the Tessary GUI to be running \u2014 screen recording needs the "
                                                 "app's recording pipeline (on-screen indicator, history, encoder). Ask the "
                                                 "user to open Tessary (it lives in the tray), then retry."));
    QCOMPARE(m_rec.actions(), QStringList());
}

void TestMcpMiscTools::recordingStartRegion_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("hook");    // empty: refused before the hook
    QTest::addColumn<QString>("answer");  // the label, or the whole error
    // The expected sizes come from the real screen, so the rows fit different displays. They do
    // rely on a single screen at 0,0 that is wider than 1800 pixels and at most 2200.
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    const QString full = QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
    // Position, format and limit are left out here, which shows their defaults: 0,0, gif and 120
    // seconds.
    QTest::newRow("w and h only at 0,0") << QByteArray(R"({"w":300,"h":200})") << "start 0,0 300x200 gif 120"
                                         << "region 0,0 300x200 (logical px)";
    // Screen 7 does not exist, yet there is no error, since the screen is not looked at once a
    // region is given. "10" as a string is taken as the number.
    QTest::newRow("region wins over screen, numeric strings") << QByteArray(R"({"x":"10","y":20,"w":30,"h":40,"screen":7})")
                                                              << "start 10,20 30x40 gif 120" << "region 10,20 30x40 (logical px)";
    // The rectangle covers x 1800 to 2200 and y -50 to 50. On a screen 1920 wide, 120x50 at 1800,0
    // is left of it, and both the hook and the answer get the cut size.
    QTest::newRow("cut to the desktop") << QByteArray(R"({"x":1800,"y":-50,"w":400,"h":100})")
                                        << QStringLiteral("start 1800,0 %1x50 gif 120").arg(s.width() - 1800)
                                        << QStringLiteral("region 1800,0 %1x50 (logical px)").arg(s.width() - 1800);
    QTest::newRow("huge rectangle cut") << QByteArray(R"({"x":-100000,"y":-100000,"w":2000000000,"h":2000000000})")
                                        << QStringLiteral("start 0,0 %1 gif 120").arg(full)
                                        << QStringLiteral("region 0,0 %1 (logical px)").arg(full);
    // Here nothing is left after the cut, which is an error and not an empty recording.
    QTest::newRow("outside the desktop") << QByteArray(R"({"x":50000,"y":0,"w":10,"h":10})") << QString()
                                         << "Region out of bounds";
    QTest::newRow("w zero") << QByteArray(R"({"w":0,"h":10})") << QString() << "Invalid region size (w/h must be > 0).";
    // One side alone does not make a region, so the call falls back to the screen under the
    // cursor. With both sides given, a zero is an error, as in the row above.
    QTest::newRow("lone w ignored") << QByteArray(R"({"w":10})") << QStringLiteral("start 0,0 %1 gif 120").arg(full)
                                    << QStringLiteral("the screen under the cursor (%1)").arg(full);
    QTest::newRow("screen 0") << QByteArray(R"({"screen":0})") << QStringLiteral("start 0,0 %1 gif 120").arg(full)
                              << QStringLiteral("screen 0 (%1)").arg(full);
    const QString invalid = QStringLiteral("Invalid arguments for recording_start: %1. Nothing was done; call it again "
                                           "with the arguments its input schema declares.");
    QTest::newRow("screen -1") << QByteArray(R"({"screen":-1})") << QString()
                               << invalid.arg("\"screen\" must be at least 0, got -1");
    // Screen -1 fails the schema's minimum. How many screens there are is known only at run time,
    // so screen 1 passes the schema and is turned down by the tool, which names the valid range.
    QTest::newRow("screen 1") << QByteArray(R"({"screen":1})") << QString()
                              << "screen=1 is out of range \u2014 there is 1 screen(s) (0..0). Call get_screen_info to see them.";
    QTest::newRow("mp4") << QByteArray(R"({"w":10,"h":10,"format":"mp4"})") << "start 0,0 10x10 mp4 120"
                         << "region 0,0 10x10 (logical px)";
    // The format has to match the listed values exactly; it is neither trimmed nor put in small
    // letters first.
    QTest::newRow("MP4 in capitals") << QByteArray(R"({"w":10,"h":10,"format":"  MP4 "})") << QString()
                                     << invalid.arg("\"format\" must be one of \"gif\", \"mp4\", got the string \"  MP4 \"");
    QTest::newRow("other format") << QByteArray(R"({"w":10,"h":10,"format":"webm"})") << QString()
                                  << invalid.arg("\"format\" must be one of \"gif\", \"mp4\", got the string \"webm\"");
    // Unlike the limits of max_seconds, a negative size is not caught by the schema but by the
    // tool's own check, with the same text as for zero.
    QTest::newRow("bad region") << QByteArray(R"({"w":-1,"h":10,"format":"gif"})") << QString()
                                << "Invalid region size (w/h must be > 0).";
    // 5 is the smallest limit accepted. A value outside 5 to 600 is refused and not moved to the
    // nearest bound.
    QTest::newRow("max_seconds 5") << QByteArray(R"({"w":10,"h":10,"max_seconds":5})") << "start 0,0 10x10 gif 5"
                                   << "region 0,0 10x10 (logical px)";
    QTest::newRow("max_seconds 1") << QByteArray(R"({"w":10,"h":10,"max_seconds":1})") << QString()
                                   << invalid.arg("\"max_seconds\" must be at least 5, got 1");
    QTest::newRow("max_seconds 10000") << QByteArray(R"({"w":10,"h":10,"max_seconds":10000})") << QString()
                                       << invalid.arg("\"max_seconds\" must be at most 600, got 10000");
}

void TestMcpMiscTools::recordingStartRegion()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QString, hook);
    QFETCH(QString, answer);
    m_rec = FakeRecorder();
    m_rec.install();
    const QJsonObject r = call("recording_start", QJsonDocument::fromJson(arguments).object());
    // For a refused row it is not enough that the text is right: the recorder must not have been
    // started either.
    if (hook.isEmpty()) {
        QVERIFY(isError(r));
        QCOMPARE(firstText(r), answer);
        QCOMPARE(m_rec.actions(), QStringList());
        return;
    }
    QVERIFY2(!isError(r), qPrintable(firstText(r)));
    QCOMPARE(m_rec.actions(), QStringList{hook});
    // Splits for example "start 0,0 300x200 gif 120" into five words; word 3 is the format and
    // word 4 the limit. The answer is thus checked against what the hook was really given.
    const QStringList words = hook.split(QLatin1Char(' '));
    QCOMPARE(firstText(r),
             QStringLiteral("Recording started \u2014 %1, format %2, NO AUDIO (this build records no microphone or "
                            "system sound at all, neither for an AI nor from the Tessary UI). "
                            "It stops automatically after %3s if you don't call recording_stop, and the file is still "
                            "saved in that case. The user sees a recording indicator the whole time. Now do whatever "
                            "should be captured, then call recording_stop.")
                 .arg(answer, words.value(3), words.value(4)));
}

void TestMcpMiscTools::recordingStartWhileRunning()
{
    m_rec = FakeRecorder();
    m_rec.running = true;
    // 61500 ms is 1 minute and 1.5 s, shown as "1m 1.5s". byMcp stays false, which the answer
    // words as started by the user.
    m_rec.elapsed = 61500;
    m_rec.frames = 123;
    m_rec.paused = true;
    m_rec.install();
    // A size of 0 by 0 would be an error of its own. The answer is about the running recording, so
    // the state is checked before the region.
    const QJsonObject r = call("recording_start", json(R"({"w":0,"h":0})"));
    QVERIFY(isError(r));
    QCOMPARE(firstText(r), QStringLiteral("Cannot start: a recording is RUNNING: 1m 1.5s elapsed, 123 frame(s), currently "
                                          "PAUSED, started by the user (from the Tessary UI / hotkey). Starting over would "
                                          "throw away a real video file that is already on disk. Call recording_stop first "
                                          "(or recording_status to check)."));
    QCOMPARE(m_rec.actions(), QStringList());
}

void TestMcpMiscTools::recordingStartFails()
{
    m_rec = FakeRecorder();
    m_rec.startOk = false;
    m_rec.install();
    QCOMPARE(firstText(call("recording_start", json(R"({"w":10,"h":10})"))), QStringLiteral("Failed to start recording."));
    // The hooks read the field when they are called, so no new install() is needed. The first call
    // left running false, so the second one gets to the start hook again. An empty error gives the
    // general sentence, a filled one is passed on as it is.
    m_rec.startError = QStringLiteral("A recording is already running.");
    QCOMPARE(firstText(call("recording_start", json(R"({"w":10,"h":10})"))), QStringLiteral("A recording is already running."));
}

void TestMcpMiscTools::recordingStop_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<bool>("stopOk");
    QTest::addColumn<QString>("stopError");
    QTest::addColumn<qint64>("shotId");
    QTest::addColumn<QString>("hook");
    QTest::addColumn<QString>("text");
    // No timeout given, so the hook gets the default of 60000. The next two rows use the smallest
    // and the largest value the schema allows.
    QTest::newRow("saved with history id") << QByteArray("{}") << true << QString() << qint64(77) << "stop 60000"
                                           << "Recording saved: /tmp/Tessary_x.gif\n  duration 4.5s \u00b7 1234 bytes\n  history "
                                              "id=77 \u2014 use get_recording{id:77} for its metadata";
    QTest::newRow("saved without history row") << QByteArray(R"({"timeout_ms":5000})") << true << QString() << qint64(0)
                                               << "stop 5000" << "Recording saved: /tmp/Tessary_x.gif\n  duration 4.5s \u00b7 1234 bytes";
    QTest::newRow("failed") << QByteArray(R"({"timeout_ms":300000})") << false << QStringLiteral("Recording failed: disk full")
                            << qint64(0) << "stop 300000" << "Recording failed: disk full";
    // The hook returned false without an error text, which the tool takes as time run out and not
    // as a failed recording. The timeout is given as a string and still reaches the hook as 7000.
    QTest::newRow("timed out") << QByteArray(R"({"timeout_ms":"7000"})") << false << QString() << qint64(0) << "stop 7000"
                               << "Stop was issued, but the file was not finished within 7000 ms \u2014 encoding is still "
                                  "running. The recording is NOT lost: call list_recordings in a few seconds to pick it up.";
}

void TestMcpMiscTools::recordingStop()
{
    QFETCH(QByteArray, arguments);
    QFETCH(bool, stopOk);
    QFETCH(QString, stopError);
    QFETCH(qint64, shotId);
    QFETCH(QString, hook);
    QFETCH(QString, text);
    m_rec = FakeRecorder();
    m_rec.running = true;
    m_rec.byMcp = true;
    m_rec.stopOk = stopOk;
    m_rec.stopError = stopError;
    m_rec.shotId = shotId;
    m_rec.install();
    const QJsonObject r = call("recording_stop", QJsonDocument::fromJson(arguments).object());
    QCOMPARE(isError(r), !stopOk);
    QCOMPARE(firstText(r), text);
    QCOMPARE(m_rec.actions(), QStringList{hook});
    // Nothing runs any more.
    const QJsonObject again = call("recording_stop");
    QVERIFY(firstText(again).startsWith(QStringLiteral("Not recording. Either it was never started, it already hit its "
                                                       "time limit, or the user stopped it from the Tessary UI.")));
    QCOMPARE(m_rec.actions(), QStringList{hook});
}

void TestMcpMiscTools::recordingStatus()
{
    m_rec = FakeRecorder();
    m_rec.install();
    QCOMPARE(firstText(call("recording_status")),
             QStringLiteral("Not recording right now. Start one with recording_start, or call list_recordings to see "
                            "earlier recordings."));
    // Started through the tool and not by setting running, because the start hook also sets byMcp;
    // that gives "started by you" in the answer below.
    QVERIFY(!isError(call("recording_start", json(R"({"w":10,"h":10})"))));
    // Set after the start, as the status hook reads the fields afresh. 2049 ms is 2.049 s and
    // shows as 2.0s with one decimal.
    m_rec.elapsed = 2049;
    m_rec.frames = 20;
    QCOMPARE(firstText(call("recording_status")),
             QStringLiteral("Yes \u2014 recording is RUNNING: 2.0s elapsed, 20 frame(s), started by you (this MCP session). "
                            "Call recording_stop to finish it."));
}

void TestMcpMiscTools::recordingStopWaitsPastTheFloor()
{
    // The stdio servers wait for a reply as long as the schema lets the
    // call wait, plus a margin: past the 30 s of an ordinary call.
    QJsonObject schema;
    // Takes the schema from the tool list, so the waits below follow from the default and the
    // maximum that are really declared.
    for (const QJsonValue& v : Dispatcher::instance().toolsList()) {
        if (v.toObject().value("name").toString() == QLatin1String("recording_stop"))
            schema = v.toObject().value("inputSchema").toObject();
    }
    // Three cases: no timeout uses the default of 60000, 120000 lies in the range and is used as
    // given, and 999999 is cut to the maximum of 300000. The margin is added after that.
    QCOMPARE(mcpproto::replyWaitMs({}, schema), 60000 + mcpproto::kReplyMarginMs);
    QCOMPARE(mcpproto::replyWaitMs(json(R"({"timeout_ms":120000})"), schema), 120000 + mcpproto::kReplyMarginMs);
    QCOMPARE(mcpproto::replyWaitMs(json(R"({"timeout_ms":999999})"), schema), 300000 + mcpproto::kReplyMarginMs);
}

void TestMcpMiscTools::recordingHistory()
{
    // Has to come before the inserts below, while the history holds no recording yet.
    QCOMPARE(firstText(call("list_recordings")),
             QStringLiteral("No recordings in history yet. Make one with recording_start / recording_stop, or the user can "
                            "record from the Tessary UI."));
    // Two recordings, one whose file is gone, and a screenshot.
    const QString kept = m_dir.filePath(QStringLiteral("Tessary_kept.gif"));
    QImage frame(40, 30, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    // Qt may have no writer for GIF. PNG data under the .gif name will do then, as the checks need
    // a real file with a size, not a playable one.
    QVERIFY(frame.save(kept, "GIF") || frame.save(kept, "PNG"));
    const qint64 keptId = StorageService::instance().insertShot(QPixmap::fromImage(frame), kept, QStringLiteral("t"),
                                                                QStringLiteral("recording"));
    const QString gone = m_dir.filePath(QStringLiteral("Tessary_gone.gif"));
    QVERIFY(frame.save(gone, "PNG"));
    const qint64 goneId = StorageService::instance().insertShot(QPixmap::fromImage(frame), gone, QStringLiteral("t"),
                                                                QStringLiteral("recording"));
    // Deleted after the insert, so the history keeps a row whose file is gone.
    QFile::remove(gone);
    // Points to the same file as the kept recording and differs in the kind, so leaving it out of
    // the list must depend on the kind.
    const qint64 shotId = StorageService::instance().insertShot(QPixmap::fromImage(frame), kept, QStringLiteral("t"),
                                                                QStringLiteral("screenshot"));
    // The later checks need rising ids: "newest first" puts goneId at the top.
    QVERIFY(keptId > 0 && goneId > keptId && shotId > goneId);
    // Written straight to the table, since the inserts above give no duration or frame rate. 65000
    // ms reads "1m 5.0s" later on. The other recording is left without them for the note on
    // unknown values.
    sqlite(QStringLiteral("UPDATE shots SET duration_ms = 65000, fps = 10 WHERE id = %1").arg(keptId));

    const QString list = firstText(call("list_recordings", json(R"({"count":"5"})")));
    // Room for five, but two are counted: the screenshot is not a recording. The count is given as
    // a string and accepted.
    QVERIFY2(list.startsWith(QStringLiteral("2 recording(s), newest first:\n  id=%1 \u00b7 ").arg(goneId)), qPrintable(list));
    QVERIFY2(list.contains(QStringLiteral(" \u00b7 Tessary_gone.gif \u00b7 40\u00d730 \u00b7 FILE MISSING\n")), qPrintable(list));
    QVERIFY2(list.contains(QStringLiteral(" \u00b7 Tessary_kept.gif \u00b7 40\u00d730 \u00b7 %1 bytes \u00b7 1m 5.0s\n")
                               .arg(QFileInfo(kept).size())),
             qPrintable(list));
    QVERIFY(list.endsWith(QStringLiteral("\nUse get_recording{id} for the file path and full metadata.")));
    QCOMPARE(firstText(call("list_recordings", json(R"({"count":1})"))).count(QStringLiteral("  id=")), 1);
    QVERIFY(isError(call("list_recordings", json(R"({"count":0})"))));

    const QString one = firstText(call("get_recording", QJsonObject{{"id", keptId}}));
    QVERIFY2(one.startsWith(QStringLiteral("Recording id=%1 \u00b7 Tessary_kept.gif \u00b7 1m 5.0s\n{\n    \"createdAt\"").arg(keptId)),
             qPrintable(one));
    // The headline before the JSON has no brace in it, so the first one found opens the object.
    const QJsonObject meta = QJsonDocument::fromJson(one.mid(one.indexOf('{')).toUtf8()).object();
    QCOMPARE(meta.value("sizeBytes").toInteger(), QFileInfo(kept).size());
    QCOMPARE(meta.value("fileExists").toBool(), true);
    QCOMPARE(meta.value("fps").toInt(), 10);
    // Fixes the number of fields, so one added or dropped is noticed here.
    QCOMPARE(meta.keys().size(), 10);
    // Nothing follows the JSON of a complete entry. The entry without a file below gets its notes
    // in that place.
    QVERIFY(one.endsWith(QStringLiteral("}\n")));

    const QString lost = firstText(call("get_recording", QJsonObject{{"id", goneId}}));
    QVERIFY(lost.contains(QStringLiteral("\"fileExists\": false")));
    QVERIFY(lost.contains(QStringLiteral("\"sizeBytes\": 0")));
    QVERIFY(lost.endsWith(QStringLiteral("}\n\n(durationMs/fps = 0 means UNKNOWN \u2014 recordings made before Tessary started "
                                         "storing them have no such value; it cannot be recomputed afterwards.)\nThe video "
                                         "FILE IS GONE from disk (moved or deleted outside Tessary) - only the history entry "
                                         "is left, so sizeBytes is 0.")));

    QJsonObject r = call("get_recording", QJsonObject{{"id", shotId}});
    QVERIFY(isError(r));
    // The text has %1 twice, and a single arg() fills both.
    QCOMPARE(firstText(r), QStringLiteral("id=%1 is a \"screenshot\" entry, not a recording. Use get_shot{id:%1} for images, or "
                                          "list_recordings to find a real recording.").arg(shotId));
    // A numeric string is a valid id and leads to a lookup that finds nothing. "five" is stopped
    // earlier, by the check of the arguments.
    r = call("get_recording", json(R"({"id":"987654"})"));
    QCOMPARE(firstText(r), QStringLiteral("No history entry with id=987654. Call list_recordings to see what exists."));
    r = call("get_recording", json(R"({"id":"five"})"));
    QVERIFY(firstText(r).startsWith(QStringLiteral("Invalid arguments for get_recording: \"id\" must be an integer")));
}

void TestMcpMiscTools::humanTimes_data()
{
    // Read through recording_stop's duration line.
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    // 0 and negative values mean that the duration is not known, so no "0.0s" is shown.
    QTest::newRow("0") << 0 << "(unknown)";
    QTest::newRow("negative") << -5 << "(unknown)";
    // The form is chosen by the milliseconds before rounding. 59999 is still below a minute and
    // rounds to "60.0s"; one millisecond more switches to "1m 0.0s".
    QTest::newRow("59999") << 59999 << "60.0s";
    QTest::newRow("60000") << 60000 << "1m 0.0s";
    // 125240 is two times 60000 with 5240 left, and 5.24 s is shown as 5.2.
    QTest::newRow("125240") << 125240 << "2m 5.2s";
}

void TestMcpMiscTools::humanTimes()
{
    QFETCH(int, ms);
    QFETCH(QString, text);
    m_rec = FakeRecorder();
    // The stop tool needs a running recording to get as far as the duration. shotId stays 0, so
    // the answer ends after the bytes and can be compared whole.
    m_rec.running = true;
    m_rec.duration = ms;
    m_rec.install();
    QCOMPARE(firstText(call("recording_stop")), QStringLiteral("Recording saved: /tmp/Tessary_x.gif\n  duration %1 \u00b7 1234 bytes").arg(text));
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included after it;
// the slots could not be found and run without that.
TESSARY_TEST_MAIN(TestMcpMiscTools)
#include "tst_mcpmisctools.moc"
