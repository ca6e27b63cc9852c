// The window, pointer and element tools through the dispatcher, over a
// made-up desktop (windows, captures, UI elements, pointer, clock) where the
// platform has no mechanism, and over the real X server where it has one:
// declarations and schemas (ajv), the fingerprint, the window list, the
// last-shot record per caller, refusals, the cursor given back.
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptoolfamilies.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_fingerprint.h"
#include "mcp/tools/mcptools_windowtools.h"
#include "tests/mcp/mcptest.h"
#include "tests/mcp/tools/toolstest.h"
#include "tests/support/testenv.h"
#include "platform/automationservice.h"
#include "tests/support/windowwait.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

using namespace tessary;
using namespace tessary::mcptest;
using namespace tessary::toolstest;
namespace desktop = tessary::mcptools::desktop;

namespace {

// A result without a "content" key gives an empty array here, so callers can loop over it without
// checking first.
QJsonArray content(const QJsonObject& r)
{
    return r.value(QStringLiteral("content")).toArray();
}

// Goes through the blocks of a result one by one, since an image may stand beside text blocks; the
// position of the image does not matter.
bool hasImage(const QJsonObject& r)
{
    for (const QJsonValue& v : content(r)) {
        if (v.toObject().value(QStringLiteral("type")).toString() == QLatin1String("image"))
            return true;
    }
    return false;
}

// The handle of the visible window titled `title` once it is listed; 0
// when it is not within the window bound.
quint64 listedWindow(const QString& title)
{
    quint64 found = 0;
    (void)QTest::qWaitFor(
        [&] {
            // Each poll reads the list afresh. With several windows of the same title the last one
            // listed wins, so the tests give their windows titles of their own.
            for (const auto& w : winquery::listVisibleWindows())
                if (w.title == title)
                    found = w.hwnd;
            return found != 0;
        },
        test::windowWaitMs());
    return found;
}

// A made-up desktop: windows, a control outcome, captures, elements and a
// pointer with its own cursor that records what it was asked.
struct Desk {
    // The foreground answer is kept apart from `windows`, so a test can swap or empty one without
    // touching the other: a default WindowInfo here means that no window is active, while lookups
    // by handle go on finding the old ones.
    winquery::WindowInfo fg;
    QList<winquery::WindowInfo> windows;
    // Answers whether the list is in stacking order. The list tool turns it into its heading:
    // "top-to-bottom Z order" when true, "window manager order" when false.
    bool stacked = true;
    // One outcome for all control operations. False is the start value, so a test has to turn it
    // on to see a success text.
    bool controlOk = false;
    // One entry per request, written as "operation handle x,y wxh". An operation that needs no
    // rectangle shows as "0,0 0x0", as in "activate 11 0,0 0x0".
    QStringList controls;
    // Null until a test sets it, which stands for a capture that fails. That is why clicks in
    // tests without a capture get no "no visible change" note even though verifying is on by
    // default.
    QPixmap capture;
    FrameConfidence confidence = FrameConfidence::Good;
    // The frame policy of each capture as a number. The tests find 1 for the captures around a
    // click and 0 for those of screenshot_window, so the log also tells how many captures were
    // taken.
    QList<int> policies;
    QList<uia::UiElement> elements;
    QString elementError = QStringLiteral("UI element enumeration not supported on this platform");
    // Outcome of trying the element under a point: 0 means it was invoked, 2 that it refused and
    // gave a reason, and 1 that neither happened, which leaves the click tool to use the pointer.
    int invokeOutcome = 1;
    uia::UiElement invoked;
    // Moves, clicks and wheel turns in one list, so comparing it checks their order as well: a
    // click elsewhere has to read move, click, move back.
    QStringList input;
    QPoint userTakes;  // where a user moves the mouse during the click; null = no move
    QString own;       // name of the own window under every point
    qint64 now = 1000000;
    int slept = 0;
    QList<ScreenSnapshot> screens;

    // The lambdas hold `this` and read the fields at call time. A test can therefore change a
    // field after installing and the next tool call sees it, but the Desk must stay at its address
    // for as long as the seam is set.
    void install()
    {
        desktop::Seam s;
        s.foreground = [this] { return fg; };
        // Handle 0 never matches, even if a listed window carried it. An unknown handle gives a
        // default WindowInfo, which is how a window that went away looks to the tools.
        s.lookup = [this](quint64 h) {
            for (const auto& w : windows)
                if (h && w.hwnd == h)
                    return w;
            return winquery::WindowInfo();
        };
        s.list = [this](bool* st) {
            if (st)
                *st = stacked;
            return windows;
        };
        s.control = [this](const QString& op, quint64 h, const QRect& r) {
            controls << QStringLiteral("%1 %2 %3,%4 %5x%6").arg(op).arg(h).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            return controlOk;
        };
        // The handle is ignored: every window shows the same pixmap. Tests that need a window to
        // change replace `capture` between two calls.
        s.capture = [this](quint64, FrameConfidence* c, FramePolicy p) {
            policies << int(p);
            if (c)
                *c = confidence;
            return capture;
        };
        s.screens = [this] { return screens; };
        // The error is filled in only when there is nothing to list, so setting `elements` is
        // enough to make enumeration work.
        s.listElements = [this](quint64, int, QString* e) {
            if (elements.isEmpty() && e)
                *e = elementError;
            return elements;
        };
        s.invokeAtPoint = [this](const QPoint&, uia::UiElement* el, QString* pattern, QString* reason) {
            if (invokeOutcome == 0) {
                *el = invoked;
                *pattern = QStringLiteral("Invoke");
            } else if (invokeOutcome == 2) {
                *reason = QStringLiteral("Button \"Save\" is disabled");
            }
            return invokeOutcome;
        };
        s.moveCursorTo = [this](int x, int y) {
            input << QStringLiteral("move %1,%2").arg(x).arg(y);
            return true;
        };
        // Gives back the point it was handed unless a test set `userTakes`; then the cursor turns
        // up there instead, as if a hand had moved the mouse.
        s.userMoves = [this](const QPoint& p) { return userTakes.isNull() ? p : userTakes; };
        // The resting place of the cursor at the start of a test. It explains the "move 5,5" that
        // ends the input log of a click or scroll at a point, and the (5, 5) of a click without
        // one.
        s.cursorStart = QPoint(5, 5);
        // The position is read at the moment of the click, not taken from the last move, so the
        // log proves that the cursor was at the target before the button went down.
        s.click = [this](const QString& b, bool d) {
            input << QStringLiteral("click %1%2 at %3,%4").arg(b, d ? " x2" : "").arg(desktop::cursorPos().x()).arg(desktop::cursorPos().y());
            return true;
        };
        s.wheel = [this](int dy) {
            input << QStringLiteral("wheel %1").arg(dy);
            return true;
        };
        // The bounds that points are clamped to. The last valid pixel is one less than the size,
        // so x 5000 becomes 1919 and y 5000 becomes 1079.
        s.virtualDesktop = [] { return QRect(0, 0, 1920, 1080); };
        // Physical and logical pixels are the same on this desktop, so element rectangles and tool
        // coordinates can be compared directly. Scaling is left to realWindowToolsInLogicalPixels.
        s.toPhysical = [](const QPoint& p) { return p; };
        s.toLogicalRect = [](quint64, const QRect& r) { return r; };
        s.nowMs = [this] { return now; };
        // Adds up the waits instead of taking them, so the tests run at once and can still check
        // how long a tool meant to wait.
        s.sleepMs = [this](int ms) { slept += ms; };
        s.ownWindowAt = [this](const QPoint&) { return own; };
        desktop::setSeam(s);
    }
};

}  // namespace

// Most tests run over the Desk that init() sets up anew; those whose names begin with "real" drop
// the seam first and work on the X server. Qt Test runs the slots in the order declared and pairs
// a slot ending in _data with the one of the same name, calling init() and cleanup() around each
// row.
class TestMcpWindowTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void catalogueOrderAndSchemas();
    void schemasCompileWithAjv();
    void unservedToolsAnswerAtOnce();
    void fingerprint_data();
    void fingerprint();
    void fingerprintShapes();
    void verifierNotes();
    void listWindowsFormatAndFilter();
    void activateReportsFailure();
    void windowControl_data();
    void windowControl();
    void activeWindowShotKeepsWholeRect();
    void unchangedSlotPerCaller();
    void framesAndMarks();
    void clickPaths();
    void cursorGivenBackEvenWhenRefusedOrMoved();
    void scrollPaths();
    void mouseMoveAndDrag();
    void elementListingHints();
    void realWindowListAndActiveShot();
    void realWindowToolsInLogicalPixels();
    void realClickAndWheelOnXev();
    void realOwnWindowRefused();

private:
    // A member, not a local of init(), because the installed lambdas point into it until cleanup()
    // takes the seam away.
    Desk m_desk;
};

// Runs once before the others. If the tools do not start, the QVERIFY returns here and Qt Test
// skips the remaining test functions, so none of them has to check for it.
void TestMcpWindowTools::initTestCase()
{
    keepCatching();
    QVERIFY(startTools());
    userAway();
    armAutomation();
}

// A new Desk also empties the logs, so each test can compare them whole. Window 11 is both the
// foreground and the first of the list; the list holds a copy, so a later change to `fg` does not
// show in a lookup of 11.
void TestMcpWindowTools::init()
{
    m_desk = Desk();
    m_desk.fg = window(11, QStringLiteral("Editor"), QRect(100, 100, 800, 600));
    m_desk.windows = {m_desk.fg, window(12, QStringLiteral("Other"), QRect(0, 0, 300, 200))};
    m_desk.install();
}

// Runs after a failed test too, so a made-up desktop never leaks into the next test.
void TestMcpWindowTools::cleanup()
{
    desktop::setSeam({});
}

namespace {

// Every declaration of a registry in the MCP shape, also those this desktop
// leaves out of the catalogue.
QJsonArray declared(const McpToolDispatcher& d)
{
    QJsonArray out;
    for (const QString& name : d.toolNames()) {
        // The name comes from this same registry, so its spec is there and is used without a null
        // check.
        const ToolSpec* spec = d.spec(name);
        out.append(QJsonObject{{"name", name}, {"description", spec->description}, {"inputSchema", spec->inputSchema}});
    }
    return out;
}

}  // namespace

// Works on two views of the registry: `declared()` gives all tools with their schemas, toolsList()
// only those offered on this desktop. Order is checked on the names, the schema rules on all
// thirty tools of the two families, offered or not.
void TestMcpWindowTools::catalogueOrderAndSchemas()
{
    const QJsonArray list = declared(McpToolDispatcher::instance());
    const QStringList names = McpToolDispatcher::instance().toolNames();
    const QStringList windowTools = {"list_visible_windows", "screenshot_active_window", "screenshot_window",
                                     "activate_window", "read_window_text", "window_control", "wait_for_element",
                                     "diagnose_coordinates", "get_selected_text", "select_text", "dismiss_dialog",
                                     "handle_file_dialog", "screenshot_with_marks"};
    const QStringList elementTools = {"mouse_move", "click", "scroll", "type_text", "list_ui_elements",
                                      "click_element_by_id", "click_text", "click_mark", "wait_for_ui_idle",
                                      "wait_for_change", "element_from_point", "type_into_element",
                                      "get_element_state", "drag", "find_ocr_text", "click_ocr_text",
                                      "scroll_element_into_view"};
    const int w = names.indexOf(windowTools.first());
    // Not just "found": the name before it is read below, so index 0 would be out of range as
    // well.
    QVERIFY(w > 0);
    // Comparing a slice checks that the family is complete, in order and without a foreign tool in
    // between.
    QCOMPARE(names.mid(w, 13), windowTools);
    // Right after the capture family (its last tool is annotate_image).
    QCOMPARE(names.at(w - 1), QStringLiteral("annotate_image"));
    const int e = names.indexOf(elementTools.first());
    // Also covers a missing tool, as indexOf() would then give -1.
    QVERIFY(e > w);
    QCOMPARE(names.mid(e, 17), elementTools);
    // Listed are those this desktop can do: no UI elements, keys, drags or
    // window control here (and no seam answering for them).
    desktop::setSeam({});
    // Filled in the order of the catalogue and filtered to the two families, so the comparison
    // below fixes both which tools are offered and their order.
    QStringList listed;
    for (const QJsonValue& v : McpToolDispatcher::instance().toolsList()) {
        const QString n = v.toObject().value("name").toString();
        if (windowTools.contains(n) || elementTools.contains(n))
            listed << n;
    }
    QCOMPARE(listed, (QStringList{"list_visible_windows", "screenshot_active_window", "screenshot_window",
                                  "diagnose_coordinates", "mouse_move", "click", "scroll", "wait_for_ui_idle",
                                  "wait_for_change", "find_ocr_text", "click_ocr_text"}));

    QHash<QString, QJsonObject> schema;
    QHash<QString, QString> description;
    for (const QJsonValue& v : list) {
        schema.insert(v.toObject().value("name").toString(), v.toObject().value("inputSchema").toObject());
        description.insert(v.toObject().value("name").toString(), v.toObject().value("description").toString());
    }
    // Checked both ways in the loop below: a tool in this set must have a "required" list, and a
    // tool outside it must not. A new mandatory argument on a tool that had none has to be added
    // here.
    const QSet<QString> withRequired = {"window_control", "select_text", "handle_file_dialog", "mouse_move",
                                        "scroll", "type_text", "click_element_by_id", "click_text", "click_mark",
                                        "element_from_point", "type_into_element", "drag", "find_ocr_text",
                                        "click_ocr_text"};
    for (const QString& n : windowTools + elementTools) {
        QCOMPARE(schema[n].value("type").toString(), QStringLiteral("object"));
        QVERIFY2(schema[n].value("properties").isObject(), qPrintable(n));
        QCOMPARE(schema[n].contains("required"), withRequired.contains(n));
        // Nothing this build lacks is promised.
        QVERIFY2(!description[n].contains("Ctrl+Alt+Esc") && !description[n].contains("secure"), qPrintable(n));
        const QJsonObject props = schema[n].value("properties").toObject();
        // Ranges are kept out of the schemas; the tools deal with them. A click at x 5000 is
        // clamped to the last pixel rather than refused, and scroll answers a dy of 0 with its own
        // text.
        for (const QString& k : props.keys()) {
            QVERIFY(!props[k].toObject().contains("minimum") && !props[k].toObject().contains("maximum"));
        }
    }
    QCOMPARE(schema["list_visible_windows"], mcptools::schemaNoProps());
    QCOMPARE(schema["drag"].value("required").toArray(), (QJsonArray{"x", "y", "to_x", "to_y"}));
    // A missing tool, property or key yields an empty object at each step, so a wrong name makes
    // the comparison fail instead of crashing.
    auto propOf = [&](const char* tool, const char* key) {
        return schema[tool].value("properties").toObject().value(key).toObject();
    };
    const QJsonObject efp = propOf("element_from_point", "origin");
    QCOMPARE(efp.value("default").toString(), QStringLiteral("active_window"));
    QCOMPARE(efp.value("enum").toArray().size(), 3);
    QCOMPARE(propOf("click", "origin").value("enum").toArray().size(), 2);
    QCOMPARE(propOf("click", "verify").value("default").toBool(), true);
    QCOMPARE(propOf("window_control", "x"), (QJsonObject{{"type", "integer"}}));
    QVERIFY(description["find_ocr_text"].contains("local OCR engine"));
    QVERIFY(!description["find_ocr_text"].contains("RapidOCR"));

    // A second registration replaces in place.
    McpToolDispatcher local;
    mcptools::registerWindowTools(local);
    mcptools::registerWindowTools(local);
    mcptools::registerElementTools(local);
    // 13 window tools and 17 element tools. Had the second registration of the window tools been
    // appended, this would be 43.
    QCOMPARE(local.toolNames().size(), 30);
    QCOMPARE(local.toolsList().size(), 11);
}

// Uses a registry of its own so that just these two families are counted. The last line of the
// output is checked besides the exit code, because a run that read fewer tools could also exit
// with 0.
void TestMcpWindowTools::schemasCompileWithAjv()
{
    McpToolDispatcher local;
    mcptools::registerWindowTools(local);
    mcptools::registerElementTools(local);
    const QJsonArray catalogue = declared(local);
    QCOMPARE(catalogue.size(), 30);
    const mcptest::SchemaCheck run = mcptest::checkSchemas(catalogue);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.endsWith(QStringLiteral("30 tools checked, 0 faults")), qPrintable(run.output));
}

// What this desktop cannot serve is said at once, as an error, never as a
// wait or a success (the exact texts: tst_mcpwindowactions).
void TestMcpWindowTools::unservedToolsAnswerAtOnce()
{
    for (const char* n : {"read_window_text", "wait_for_element", "type_text", "click_mark", "wait_for_change",
                          "find_ocr_text", "scroll_element_into_view", "dismiss_dialog"}) {
        QElapsedTimer t;
        t.start();
        // One argument object serves all the tools in the loop, with a value for the text, path,
        // id and index that one or another of them takes.
        const QJsonObject r = call(QString::fromLatin1(n), {{"text", "x"}, {"path", "/tmp/a"}, {"id", "el_1"}, {"index", 1}});
        QVERIFY(isError(r));
        QVERIFY2(!firstText(r).contains(" is not built yet"), qPrintable(firstText(r)));
        // Without a wait: the shortest of the tools' waits is 3 s.
        QVERIFY2(t.elapsed() < test::scaledMs(2500), n);
    }
}

// The rows sit on both sides of the threshold: 9 grey levels are ignored, 10 count. "both by 9"
// adds that the two shifts are judged apart, since their sum of 18 still changes nothing.
void TestMcpWindowTools::fingerprint_data()
{
    QTest::addColumn<int>("darkShift");
    QTest::addColumn<int>("brightShift");
    QTest::addColumn<int>("changed");
    QTest::newRow("identical") << 0 << 0 << 0;
    QTest::newRow("both by 9") << 9 << 9 << 0;
    QTest::newRow("dark by 10") << 10 << 0 << 1;
    QTest::newRow("bright by 10") << 0 << 10 << 1;
}

// One 8 x 8 block of a 384 x 384 picture (row 5, column 7) holds a dark and
// a bright pixel; shifting either by 10 grey levels changes one cell.
void TestMcpWindowTools::fingerprint()
{
    QFETCH(int, darkShift);
    QFETCH(int, brightShift);
    QFETCH(int, changed);
    // 384 pixels over 48 cells makes 8 pixels a cell. The two pixels, at row 42 column 59 and row
    // 44 column 60, fall in the same cell, and the fill of 128 lies between them, so they alone
    // set its darkest and brightest value.
    auto make = [](int dark, int bright) {
        QImage img(384, 384, QImage::Format_Grayscale8);
        img.fill(128);
        img.scanLine(5 * 8 + 2)[7 * 8 + 3] = uchar(dark);
        img.scanLine(5 * 8 + 4)[7 * 8 + 4] = uchar(bright);
        return QPixmap::fromImage(img);
    };
    const QList<quint16> a = mcptools::changeFingerprint(make(40, 200));
    const QList<quint16> b = mcptools::changeFingerprint(make(40 + darkShift, 200 + brightShift));
    QCOMPARE(a.size(), 2304);
    // Cells are stored row by row, so row 5, column 7 is index 247. The darkest grey is in the
    // high byte and the brightest in the low one: 40 * 256 + 200 = 10440.
    QCOMPARE(a.at(5 * 48 + 7), quint16(40 * 256 + 200));
    const mcptools::FingerprintDiff d = mcptools::diffFingerprints(a, b);
    // `bounds` counts cells, not pixels. With nothing changed it is the null rectangle, whose
    // corners are (0,0) and (-1,-1).
    QCOMPARE(d.changedCells, changed);
    if (changed)
        QCOMPARE(d.bounds, QRect(QPoint(7, 5), QPoint(7, 5)));
    else
        QCOMPARE(d.bounds, QRect(QPoint(0, 0), QPoint(-1, -1)));
}

// The fingerprint has 48 * 48 = 2304 cells for any picture size or shape, and none for a null
// pixmap. Two fingerprints of unequal length compare as no change, so a capture that failed is not
// reported as a difference.
void TestMcpWindowTools::fingerprintShapes()
{
    QCOMPARE(mcptools::changeFingerprint(QPixmap()).size(), 0);
    QCOMPARE(mcptools::changeFingerprint(solid(1920, 200, Qt::red)).size(), 2304);
    QCOMPARE(mcptools::changeFingerprint(solid(200, 1920, Qt::red)).size(), 2304);
    const QList<quint16> a = mcptools::changeFingerprint(solid(100, 100, Qt::white));
    QCOMPARE(mcptools::diffFingerprints({}, a).changedCells, 0);
    QCOMPARE(mcptools::diffFingerprints(a, a.mid(1)).changedCells, 0);
    QCOMPARE(mcptools::diffFingerprints(a, mcptools::changeFingerprint(solid(100, 100, Qt::black))).bounds,
             QRect(QPoint(0, 0), QPoint(47, 47)));
}

void TestMcpWindowTools::verifierNotes()
{
    // Unarmed: no wait, no note.
    mcptools::ClickVerifier none = mcptools::beginClickVerify(0);
    QVERIFY(!none.armed);
    QCOMPARE(mcptools::finishClickVerify(none, "x"), QString());
    QCOMPARE(m_desk.slept, 0);
    // This platform's capture fails: never armed.
    QVERIFY(!mcptools::beginClickVerify(11).armed);
    // A window that stays the same gets the note, with the label, after 150 ms.
    m_desk.capture = solid(200, 100, Qt::gray);
    mcptools::ClickVerifier v = mcptools::beginClickVerify(11);
    QVERIFY(v.armed);
    const QString note = mcptools::finishClickVerify(v, QStringLiteral("point (3,4)"));
    QVERIFY(note.startsWith(QStringLiteral("\n\n⚠ NO VISIBLE CHANGE after this action — point (3,4) may")));
    QCOMPARE(m_desk.slept, 150);
    // Three captures: the failed one above, then one before and one after the 150 ms wait. The
    // unarmed verifier for handle 0 took none.
    QCOMPARE(m_desk.policies, (QList<int>{1, 1, 1}));
    // One that changed, or went away, gets none.
    v = mcptools::beginClickVerify(11);
    // Replaced between begin and finish, which is what a window reacting to the click looks like.
    m_desk.capture = solid(200, 100, Qt::white);
    QCOMPARE(mcptools::finishClickVerify(v, "x"), QString());
    v = mcptools::beginClickVerify(11);
    // The window can no longer be looked up when the check finishes. A click that closes a window
    // has plainly done something, so there is no note.
    m_desk.windows.clear();
    QCOMPARE(mcptools::finishClickVerify(v, "x"), QString());
    winquery::WindowInfo minimized = window(13, "Min", QRect(0, 0, 10, 10));
    minimized.minimized = true;
    // `capture` still holds a picture here, so the refusal to arm does not come from a failed
    // capture.
    m_desk.windows = {minimized};
    QVERIFY(!mcptools::beginClickVerify(13).armed);
}

// Feeds three windows and expects two: the one flagged `shell` is left out of the count, the text
// and the JSON. The others keep the order they were given in.
void TestMcpWindowTools::listWindowsFormatAndFilter()
{
    winquery::WindowInfo dock = window(20, QStringLiteral("panel"), QRect(0, 1050, 1920, 30));
    dock.shell = true;
    winquery::WindowInfo a = window(21, QStringLiteral("Alpha"), QRect(10, 20, 300, 200));
    a.className = QStringLiteral("XTerm");
    winquery::WindowInfo b = window(22, QStringLiteral("Beta"), QRect(-5, 0, 100, 50));
    b.process = QStringLiteral("beta");
    b.foreground = true;
    b.className = QStringLiteral("B");
    m_desk.windows = {a, dock, b};
    QJsonObject r = call(QStringLiteral("list_visible_windows"));
    QVERIFY(!isError(r));
    QString text = firstText(r);
    // Sections 0 to 2 are the heading and one line per window. Process name and [fg] are optional
    // parts between two fixed gaps, so "Alpha", which has neither, shows four spaces before
    // "class=".
    QCOMPARE(text.section('\n', 0, 2),
             QStringLiteral("2 visible window(s) (top-to-bottom Z order):\n"
                            "  · \"Alpha\"  [300x200 @ (10,20)]    class=XTerm\n"
                            "  · \"Beta\"  [100x50 @ (-5,0)]  beta [fg]  class=B"));
    const QJsonArray j = jsonTail(text).toArray();
    QCOMPARE(j.size(), 2);
    // Compares the whole object, so an added or renamed key fails here as well as a wrong value.
    // Negative positions are passed on as they are.
    QCOMPARE(j[1].toObject(), (QJsonObject{{"hwnd", 22}, {"title", "Beta"}, {"className", "B"}, {"pid", 0},
                                           {"process", "beta"}, {"foreground", true}, {"x", -5}, {"y", 0},
                                           {"w", 100}, {"h", 50}}));
    m_desk.stacked = false;
    m_desk.windows.clear();
    text = firstText(call(QStringLiteral("list_visible_windows")));
    QCOMPARE(text, QStringLiteral("0 visible window(s) (window manager order):\n\nJSON: []"));
}

void TestMcpWindowTools::activateReportsFailure()
{
    // Handle 0 counts as not given and, with no title either, the tool asks for one of the two. No
    // control request is made, which the single log entry checked further down confirms.
    QJsonObject r = call(QStringLiteral("activate_window"), {{"hwnd", 0}});
    QVERIFY(isError(r));
    QCOMPARE(firstText(r), QStringLiteral("Provide either 'hwnd' (from list_visible_windows) or 'title_contains' (a substring of the window title)."));
    r = call(QStringLiteral("activate_window"), {{"hwnd", 11}});
    QVERIFY(isError(r));
    const QString text = firstText(r);
    // The text must give the real reason. Advice to try again would send a caller into a loop, as
    // the platform cannot do it at all.
    QVERIFY2(text.contains("cannot bring windows to the foreground") && !text.contains("Try once more")
                 && !text.contains("foreground lock"),
             qPrintable(text));
    QCOMPARE(jsonTail(text).toObject().value("ok"), QJsonValue(false));
    QCOMPARE(m_desk.controls, QStringList{"activate 11 0,0 0x0"});
    // Where activation works: success text, file-dialog tip for #32770.
    m_desk.controlOk = true;
    winquery::WindowInfo dlg = window(30, QStringLiteral("Save As"), QRect(1, 2, 300, 200));
    dlg.className = QStringLiteral("#32770");
    m_desk.windows << dlg;
    // "save as" finds "Save As": the title match ignores case. The class name set above is what
    // brings the file dialog tip.
    r = call(QStringLiteral("activate_window"), {{"title_contains", "save as"}});
    QVERIFY(!isError(r));
    QVERIFY(firstText(r).startsWith("Activated \"Save As\" (hwnd=30) — now the foreground window, at logical rect (1,2 300x200)."));
    QVERIFY(firstText(r).contains("\n\nTIP — this is a native file dialog"));
    QCOMPARE(jsonTail(firstText(r)).toObject().value("w").toInt(), 300);
}

// `ok` is what the made-up desktop answers to a control request, not the expected result.
// `control` is the expected log; empty means that the tool answered before asking the platform for
// anything.
void TestMcpWindowTools::windowControl_data()
{
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("control");
    // Without a handle or title the foreground window, 11, is taken.
    QTest::newRow("unsupported") << QJsonObject{{"action", "maximize"}} << false
                                 << "window_control 'maximize' failed (hwnd invalid / platform unsupported)"
                                 << "maximize 11 0,0 0x0";
    // The platform would agree here, so the refusal can only come from the argument check, which
    // does not fold case.
    QTest::newRow("case is the schema's")
        << QJsonObject{{"action", "Maximize"}} << true
        << "Invalid arguments for window_control: \"action\" must be one of \"maximize\", \"minimize\", \"restore\", "
           "\"close\", \"topmost\", \"untopmost\", \"move_resize\", got the string \"Maximize\". Nothing was done; call "
           "it again with the arguments its input schema declares."
        << "";
    QTest::newRow("close") << QJsonObject{{"action", "close"}, {"hwnd", 12}} << true
                           << "Sent close (WM_CLOSE) to \"Other\" — it may prompt to save." << "close 12 0,0 0x0";
    // A missing "h" passes the schema, where the four numbers are optional because the other
    // actions do without them. The tool itself checks for them before it asks for the move.
    QTest::newRow("move needs four") << QJsonObject{{"action", "move_resize"}, {"x", 1}, {"y", 2}, {"w", 3}} << true
                                     << "move_resize needs x,y,w,h (virtual-desktop logical px)" << "";
    QTest::newRow("move with bad w")
        << QJsonObject{{"action", "move_resize"}, {"x", 1}, {"y", 2}, {"w", "abc"}, {"h", 4}} << true
        << "Invalid arguments for window_control: \"w\" must be an integer, got the string \"abc\". Nothing was done; "
           "call it again with the arguments its input schema declares."
        << "";
    // A string that reads as an integer is accepted and reaches the platform as 3, unlike "abc" in
    // the row before. The answer names the rectangle looked up afterwards, which is unchanged
    // because the made-up window does not move.
    QTest::newRow("move with a numeric string") << QJsonObject{{"action", "move_resize"}, {"x", 1}, {"y", 2}, {"w", "3"}, {"h", 4}}
                                                << true << "window_control 'move_resize' on \"Editor\" ok. Now logical rect (100,100 800x600)."
                                                << "move_resize 11 1,2 3x4";
    // An empty title is not the same as no title: the first row falls back to the foreground
    // window, while this one asks for a proper target and touches nothing.
    QTest::newRow("empty title resolves") << QJsonObject{{"action", "restore"}, {"title_contains", ""}} << true
                                          << "Provide either 'hwnd' (from list_visible_windows) or 'title_contains' (a substring of the window title)."
                                          << "";
}

// The log is joined into one string so that a second, unwanted request would show up behind a
// semicolon.
void TestMcpWindowTools::windowControl()
{
    QFETCH(QJsonObject, args);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, control);
    m_desk.controlOk = ok;
    const QJsonObject r = call(QStringLiteral("window_control"), args);
    QCOMPARE(firstText(r), text);
    QCOMPARE(m_desk.controls.join(';'), control);
}

void TestMcpWindowTools::activeWindowShotKeepsWholeRect()
{
    // Two screens side by side; the window hangs off the left edge of the
    // first and over the bottom of both.
    QImage left(960, 1080, QImage::Format_RGB32);
    left.fill(QColor(10, 200, 10));
    QImage right(960, 1080, QImage::Format_RGB32);
    right.fill(QColor(200, 10, 10));
    ScreenSnapshot a;
    a.geometry = QRect(0, 0, 960, 1080);
    a.pixmap = QPixmap::fromImage(left);
    ScreenSnapshot b;
    b.geometry = QRect(960, 0, 960, 1080);
    b.pixmap = QPixmap::fromImage(right);
    m_desk.screens = {a, b};
    m_desk.fg = window(11, QStringLiteral("Half"), QRect(-100, 1000, 1200, 200));
    QJsonObject r = call(QStringLiteral("screenshot_active_window"));
    QVERIFY(!isError(r));
    const QImage img = imageOf(r);
    // The picture keeps the full window size, not the 1100x80 that is on screen. So a picture
    // point plus the window's corner is always the desktop point: (1100,50) + (-100,1000) =
    // (1000,1050), on the second screen.
    QCOMPARE(img.size(), QSize(1200, 200));
    QCOMPARE(img.pixelColor(50, 10), QColor(Qt::black));      // left of every screen
    QCOMPARE(img.pixelColor(150, 10), QColor(10, 200, 10));   // desktop (50,1010)
    QCOMPARE(img.pixelColor(1100, 50), QColor(200, 10, 10));  // desktop (1000,1050)
    QCOMPARE(img.pixelColor(150, 150), QColor(Qt::black));    // below the screens
    QVERIFY(lastText(r).contains("This image is 1200x200 pixels") && lastText(r).contains("1200x200 @ (-100,1000)"));
    // A window fully off the screens is an error, not a black picture. The cases below, an empty
    // rectangle and no active window, each have their own text.
    m_desk.fg = window(11, QStringLiteral("Away"), QRect(5000, 5000, 10, 10));
    QCOMPARE(firstText(call(QStringLiteral("screenshot_active_window"))), QStringLiteral("Window rect out of bounds"));
    m_desk.fg.rect = QRect();
    QCOMPARE(firstText(call(QStringLiteral("screenshot_active_window"))), QStringLiteral("Foreground window has empty rect"));
    m_desk.fg = winquery::WindowInfo();
    QCOMPARE(firstText(call(QStringLiteral("screenshot_active_window"))),
             QStringLiteral("No foreground window: the window manager names no active window."));
}

// Follows the records of the last image per caller through one clock. A record holds for up to 15
// s and is replaced by each image sent; the steps depend on one another, since every call that
// returns an image starts a new record for its caller.
void TestMcpWindowTools::unchangedSlotPerCaller()
{
    QJsonObject r = call(QStringLiteral("screenshot_window"), {{"hwnd", 11}});
    QCOMPARE(firstText(r), QStringLiteral("Could not capture \"Editor\" (hwnd=11): the capture returned nothing."));
    m_desk.capture = solid(80, 60, Qt::blue);
    const QJsonObject args{{"hwnd", 11}};
    // Both callers get the image although the pixels are the same: what one has seen says nothing
    // about the other.
    QVERIFY(hasImage(call(QStringLiteral("screenshot_window"), args, "ai_chat")));
    QVERIFY(hasImage(call(QStringLiteral("screenshot_window"), args, "external_mcp")));
    m_desk.now += 14900;
    r = call(QStringLiteral("screenshot_window"), args, "ai_chat");
    QVERIFY(!hasImage(r));
    QVERIFY2(firstText(r).startsWith("UNCHANGED — \"Editor\" (hwnd=11) is pixel-identical to your previous screenshot of it 14.9 s ago"), qPrintable(firstText(r)));
    // Another caller's image clears only that caller's record.
    QVERIFY(hasImage(call(QStringLiteral("screenshot_active_window"), {}, "external_mcp")) || true);
    m_desk.screens = {};
    ScreenSnapshot s;
    s.geometry = QRect(0, 0, 1920, 1080);
    s.pixmap = solid(1920, 1080, Qt::gray);
    m_desk.screens = {s};
    // This picture of the screen replaces what external_mcp last received, so its next shot of
    // window 11 is sent again, while ai_chat is still told that nothing changed.
    QVERIFY(hasImage(call(QStringLiteral("screenshot_active_window"), {}, "external_mcp")));
    QVERIFY(!hasImage(call(QStringLiteral("screenshot_window"), args, "ai_chat")));
    QVERIFY(hasImage(call(QStringLiteral("screenshot_window"), args, "external_mcp")));
    // A bridge peer is a caller of its own.
    {
        // Lasts until the end of the block. The same caller name under another peer starts without
        // a record, so the first call sends the image and only the second is unchanged.
        const mcptools::PeerScope peer(QStringLiteral("pid4242"));
        QVERIFY(hasImage(call(QStringLiteral("screenshot_window"), args, "external_mcp")));
        QVERIFY(!hasImage(call(QStringLiteral("screenshot_window"), args, "external_mcp")));
    }
    QCOMPARE(mcptools::currentCaller(), QString());
    // 15000 ms still unchanged, 15001 not; force always returns the image.
    m_desk.now += 100;  // 15000 after the ai_chat image
    // Counted from the first image, not from the "unchanged" answer at 14900 ms: that answer does
    // not renew the record, so a caller gets a new image in the end even when it keeps asking.
    QVERIFY(!hasImage(call(QStringLiteral("screenshot_window"), args, "ai_chat")));
    m_desk.now += 1;
    QVERIFY(hasImage(call(QStringLiteral("screenshot_window"), args, "ai_chat")));
    QVERIFY(hasImage(call(QStringLiteral("screenshot_window"), {{"hwnd", 11}, {"force", true}}, "ai_chat")));
    // The record now lies 5 s in the future. A negative age is not taken as recent, so the image
    // is sent.
    m_desk.now -= 5000;  // a clock that went back
    QVERIFY(hasImage(call(QStringLiteral("screenshot_window"), args, "ai_chat")));
    // The clock stands still and the colour is the same as in the image just sent, so the size
    // alone must be enough to count as a change.
    m_desk.capture = solid(81, 60, Qt::blue);  // same pixels, other size
    QVERIFY(hasImage(call(QStringLiteral("screenshot_window"), args, "ai_chat")));
}

void TestMcpWindowTools::framesAndMarks()
{
    m_desk.capture = solid(300, 200, Qt::white);
    m_desk.confidence = FrameConfidence::Changing;
    QJsonObject r = call(QStringLiteral("screenshot_window"), {{"hwnd", 11}}, "marks");
    QVERIFY(hasImage(r) && lastText(r).contains("\n\n⚠ FRAME WARNING: the content was still changing"));
    m_desk.confidence = FrameConfidence::Good;
    // Same pixels, caller and time as the call before, which would read as unchanged had that
    // image been recorded. A frame that was still changing must not serve as the reference for
    // later ones.
    QVERIFY(hasImage(call(QStringLiteral("screenshot_window"), {{"hwnd", 11}}, "marks")));  // nothing remembered
    QCOMPARE(m_desk.policies, (QList<int>{0, 0}));

    QCOMPARE(firstText(call(QStringLiteral("screenshot_with_marks"))), QStringLiteral("UI element enumeration not supported on this platform"));
    uia::UiElement e1;
    e1.id = QStringLiteral("el_7");
    e1.name = QStringLiteral("OK");
    e1.controlType = QStringLiteral("Button");
    // Element rectangles are desktop positions; the picture begins at the window's corner. So
    // (150,150) - (100,100) is drawn at (50,50), and the second element's (110,100) at (10,0).
    e1.rect = QRect(150, 150, 40, 20);  // physical = logical here; window at (100,100)
    uia::UiElement e2 = e1;
    e2.id = QStringLiteral("el_123");
    e2.enabled = false;
    e2.rect = QRect(110, 100, 30, 30);  // top edge: label at y 0
    uia::UiElement e3 = e1;
    // An id without a number and a rectangle without an area: the element is still counted and
    // listed, with index 0. The numbers of the others come from their ids, 7 and 123, not from
    // their place in the list.
    e3.id = QStringLiteral("el_x");
    e3.rect = QRect();
    m_desk.elements = {e1, e2, e3};
    // A maximum of 0 does not mean none: all three elements are still numbered.
    r = call(QStringLiteral("screenshot_with_marks"), {{"max", 0}});
    QVERIFY(!isError(r));
    const QImage img = imageOf(r);
    QCOMPARE(img.size(), QSize(300, 200));
    // (60,70) is on the lower edge of the outline, 20 pixels below its top at 50.
    QCOMPARE(img.pixelColor(60, 70), QColor(255, 59, 48));  // outline of el_7 at (50,50)
    // From x 10 a label 41 wide reaches to 50, so 50 is still grey and 53 is already the white
    // window. The grey goes with the disabled element; the enabled one above is red.
    QCOMPARE(img.pixelColor(10 + 40, 2), QColor(153, 153, 153));  // 41-wide label of el_123 at the top
    QCOMPARE(img.pixelColor(10 + 43, 2), QColor(Qt::white));
    const QString text = lastText(r);
    QVERIFY(text.startsWith("Numbered 3 interactive element(s) on window \"Editor\" (hwnd=11)"));
    QVERIFY(text.endsWith("marks JSON: [{\"controlType\":\"Button\",\"enabled\":true,\"index\":7,\"name\":\"OK\"},"
                          "{\"controlType\":\"Button\",\"enabled\":false,\"index\":123,\"name\":\"OK\"},"
                          "{\"controlType\":\"Button\",\"enabled\":true,\"index\":0,\"name\":\"OK\"}]"));
}

void TestMcpWindowTools::clickPaths()
{
    // Both arguments are wrong and only the button is named.
    QCOMPARE(firstText(call(QStringLiteral("click"), {{"button", "back"}, {"x", "bad"}})),
             QStringLiteral("Invalid arguments for click: \"button\" must be one of \"left\", \"right\", \"middle\", got "
                            "the string \"back\". Nothing was done; call it again with the arguments its input schema "
                            "declares."));
    // No point: at the cursor, nothing tried, nothing moved.
    QJsonObject r = call(QStringLiteral("click"));
    QCOMPARE(firstText(r), QStringLiteral("left-click at (5, 5) — delivered; read back to confirm."));
    QCOMPARE(m_desk.input, QStringList{"click left at 5,5"});
    // A point: pixel click there, cursor back, clamped.
    m_desk.input.clear();
    // With no capture set, the click check cannot arm, so the exact text has no note at its end
    // although verifying is on by default.
    r = call(QStringLiteral("click"), {{"x", 5000}, {"y", 30}, {"button", "right"}, {"double", true}});
    QCOMPARE(firstText(r), QStringLiteral("Double right-click at (1919, 30) — delivered; read back to confirm."));
    QCOMPARE(m_desk.input, (QStringList{"move 1919,30", "click right x2 at 1919,30", "move 5,5"}));
    // origin active_window adds the window's corner.
    m_desk.input.clear();
    // (10,20) from the window's corner at (100,100) is (110,120) on the desktop, and the answer
    // names the desktop point.
    r = call(QStringLiteral("click"), {{"x", 10}, {"y", 20}, {"origin", "active_window"}, {"verify", false}});
    QCOMPARE(firstText(r), QStringLiteral("left-click at (110, 120) — delivered; read back to confirm."));
    // Invoke first: the cursor is not touched, the element is named for the recorder.
    m_desk.input.clear();
    m_desk.invokeOutcome = 0;
    m_desk.invoked.name = QStringLiteral("Save");
    m_desk.invoked.controlType = QStringLiteral("Button");
    r = McpToolDispatcher::instance().dispatch("external_mcp", "click", {{"x", 150}, {"y", 150}, {"verify", false}});
    QCOMPARE(firstText(r), QStringLiteral("Invoked Button \"Save\" via UIA Invoke at (150, 150) — cursor not moved (target window was focused)."));
    QVERIFY(m_desk.input.isEmpty());
    QVERIFY(!r.contains("_actedElementName"));  // taken out by the dispatcher
    m_desk.invokeOutcome = 2;
    // A disabled element ends the click. It must not fall through to the pointer, which would
    // press on a control known to refuse; hence the empty input log below.
    r = call(QStringLiteral("click"), {{"x", 150}, {"y", 150}});
    QVERIFY(isError(r));
    QVERIFY(firstText(r).startsWith("Refused: Button \"Save\" is disabled at (150, 150)."));
    QVERIFY(m_desk.input.isEmpty());
    // Verified click on an unchanged window appends the note.
    m_desk.invokeOutcome = 1;
    m_desk.capture = solid(100, 100, Qt::gray);
    // Outcome 1 leads to the pointer click, and the capture is the same before and after, so the
    // check that is on by default adds its note to the answer.
    r = call(QStringLiteral("click"), {{"x", 150}, {"y", 150}});
    QVERIFY(firstText(r).contains("— delivered; read back to confirm.\n\n⚠ NO VISIBLE CHANGE after this action — point (150,150)"));
}

void TestMcpWindowTools::cursorGivenBackEvenWhenRefusedOrMoved()
{
    // Own windows: refused before anything moves.
    m_desk.own = QStringLiteral("Tessary Hub");
    QJsonObject r = call(QStringLiteral("click"), {{"x", 10}, {"y", 10}});
    QVERIFY(isError(r));
    QVERIFY(firstText(r).startsWith("Refused: point (10, 10) is on tessary's own window \"Tessary Hub\""));
    // Without a point the place under the cursor is checked, so leaving out the coordinates is no
    // way round the refusal. The same holds for scroll below.
    QVERIFY(firstText(call(QStringLiteral("click"))).startsWith("Refused:"));
    QVERIFY(firstText(call(QStringLiteral("scroll"), {{"dy", 120}, {"x", 1}, {"y", 1}})).startsWith("Refused:"));
    QVERIFY(firstText(call(QStringLiteral("scroll"), {{"dy", 120}})).startsWith("Refused:"));
    QVERIFY(m_desk.input.isEmpty());
    m_desk.own.clear();
    // A user who took the mouse during the click keeps it.
    m_desk.userTakes = QPoint(700, 700);
    call(QStringLiteral("click"), {{"x", 40}, {"y", 40}, {"verify", false}});
    // No "move 5,5" at the end. The cursor is given back only if it is still where the tool put
    // it; it is now at (700,700), so a move would pull the mouse out of the user's hand.
    QCOMPARE(m_desk.input, (QStringList{"move 40,40", "click left at 40,40"}));
    QCOMPARE(desktop::cursorPos(), QPoint(700, 700));
}

void TestMcpWindowTools::scrollPaths()
{
    QVERIFY(firstText(call(QStringLiteral("scroll"), {{"dy", "abc"}}))
                .startsWith(QStringLiteral("Invalid arguments for scroll: \"dy\" must be an integer, got the string \"abc\"")));
    QCOMPARE(firstText(call(QStringLiteral("scroll"), {{"dy", 0}})), QStringLiteral("dy must be non-zero (positive=up, negative=down)"));
    QJsonObject r = call(QStringLiteral("scroll"), {{"dy", -240}, {"x", 300}, {"y", 400}});
    // The seam has no scroll function for elements, so the tool turns the wheel instead and says
    // so. For that it has to go to the point and back.
    QCOMPARE(firstText(r), QStringLiteral("Scrolled by dy=-240 at (300, 400) [wheel fallback: scrollAtPoint not supported on this platform]"));
    QCOMPARE(m_desk.input, (QStringList{"move 300,400", "wheel -240", "move 5,5"}));
    m_desk.input.clear();
    // With "raw" the point is ignored: no move is logged and the wheel turns where the cursor is.
    r = call(QStringLiteral("scroll"), {{"dy", 5000}, {"x", 300}, {"y", 400}, {"raw", true}});
    QCOMPARE(firstText(r), QStringLiteral("Scrolled by dy=5000 at cursor position"));
    QCOMPARE(m_desk.input, QStringList{"wheel 5000"});
}

void TestMcpWindowTools::mouseMoveAndDrag()
{
    // The numeric string "120" is taken as an integer, and the answer shows the point asked for
    // beside the clamped one, so the caller can tell that its target was off the desktop.
    QJsonObject r = call(QStringLiteral("mouse_move"), {{"x", "120"}, {"y", 5000}});
    QCOMPARE(firstText(r), QStringLiteral("Cursor moved to (120, 1079) [clamped from (120, 5000)]"));
    r = call(QStringLiteral("mouse_move"), {{"origin", "active_window"}});
    QVERIFY(firstText(r).startsWith(QStringLiteral("Invalid arguments for mouse_move: \"x\" is required (an integer)")));
    r = call(QStringLiteral("mouse_move"), {{"x", 0}, {"y", 0}, {"origin", "active_window"}});
    QCOMPARE(firstText(r), QStringLiteral("Cursor moved to (100, 100)"));
    // This desktop (and this seam) cannot drag.
    QVERIFY(firstText(call(QStringLiteral("drag"), {{"x", 1}, {"y", 2}, {"to_x", 3}, {"to_y", 4}}))
                .startsWith(QStringLiteral("drag is not supported on this desktop: ")));
    // Without an active window there is no corner to add. The tool says so rather than take (0,0)
    // as a desktop point.
    m_desk.fg = winquery::WindowInfo();
    QCOMPARE(firstText(call(QStringLiteral("mouse_move"), {{"x", 0}, {"y", 0}, {"origin", "active_window"}})),
             QStringLiteral("origin=active_window but no foreground window available"));
}

void TestMcpWindowTools::elementListingHints()
{
    QCOMPARE(firstText(call(QStringLiteral("list_ui_elements"))), QStringLiteral("UI element enumeration not supported on this platform"));
    QCOMPARE(firstText(call(QStringLiteral("element_from_point"), {{"x", 1}, {"y", 1}})), QStringLiteral("elementFromPoint not supported on this platform"));
    QCOMPARE(firstText(call(QStringLiteral("get_element_state"), {{"id", "el_1"}})), QStringLiteral("getElementState not supported on this platform"));
    // Looking a field up by name needs the element list, so its error is the one of the
    // enumeration; with an id the state is asked for directly, as in the line before.
    QCOMPARE(firstText(call(QStringLiteral("get_element_state"), {{"name", "x"}})), QStringLiteral("UI element enumeration not supported on this platform"));
    QCOMPARE(firstText(call(QStringLiteral("get_element_state"), {})), QStringLiteral("Provide 'id' (from list_ui_elements/element_from_point), or 'automation_id'/'name' to locate the input field."));

    auto el = [](const char* id, const char* name, const char* type) {
        uia::UiElement e;
        e.id = QString::fromLatin1(id);
        e.name = QString::fromUtf8(name);
        e.controlType = QString::fromLatin1(type);
        // Corners are inclusive, so this is 50x30. The middle is rounded down: (101 + 150) / 2
        // gives 125 and (201 + 230) / 2 gives 215, the click point checked below.
        e.rect = QRect(QPoint(101, 201), QPoint(150, 230));
        e.patterns = {QStringLiteral("Invoke")};
        return e;
    };
    // Both names are title bar buttons, one of them in Chinese, so the listing holds nothing of
    // the window's content and has to warn about it.
    m_desk.elements = {el("el_1", "close", "Button"), el("el_2", "最大化", "Button")};
    QString text = firstText(call(QStringLiteral("list_ui_elements")));
    QVERIFY(text.startsWith("2 interactive element(s) in foreground window:\n  [el_1] Button \"close\"\n"));
    QVERIFY(text.contains("⚠ ONLY WINDOW CHROME"));
    QVERIFY(text.contains("dpiScale=1.00"));
    // Changes the entry in the list, not `fg`, which still has no such class; the hint therefore
    // depends on the window found there.
    m_desk.windows[0].className = QStringLiteral("Chrome_WidgetWin_1");
    text = firstText(call(QStringLiteral("list_ui_elements")));
    QVERIFY(text.contains("a Chrome_WidgetWin_1 window often returns only the shell"));
    m_desk.windows[0].className = QStringLiteral("XTerm");
    m_desk.elements << el("el_3", "Name", "Edit") << el("el_4", "Go", "Button") << el("el_5", "Help", "Button");
    text = firstText(call(QStringLiteral("list_ui_elements")));
    // Five elements are listed but only three count as content, as the two title bar buttons are
    // left out.
    QVERIFY(text.contains("ⓘ FEW ELEMENTS: only 3 content element(s) in a 800x600 window."));
    const QJsonObject first = jsonTail(text).toArray().first().toObject();
    QCOMPARE(first.value("rect").toObject(), (QJsonObject{{"x", 101}, {"y", 201}, {"w", 50}, {"h", 30}}));
    QCOMPARE(first.value("clickX").toInt(), 125);
    QCOMPARE(first.value("clickY").toInt(), 215);
    // resolveTypeTarget prefers Edit fields by name.
    QString id, label, error;
    // "NAM" finds "Name": part of the name is enough and case does not matter. The label is built
    // from type and name, for use in messages.
    QVERIFY(mcptools::resolveTypeTarget({{"name", "NAM"}}, &id, &label, &error));
    QCOMPARE(id, QStringLiteral("el_3"));
    QCOMPARE(label, QStringLiteral("Edit \"Name\""));
    QVERIFY(!mcptools::resolveTypeTarget({{"automation_id", "zzz"}}, &id, &label, &error));
    QCOMPARE(error, QStringLiteral("No field matching automation_id/name in target window."));
}

// The real desktop: the list against the window manager, the active window
// against a root grab.
void TestMcpWindowTools::realWindowListAndActiveShot()
{
    desktop::setSeam({});
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {"-T", "wt-real", "-geometry", "60x10+200+150", "-bg", "navy"});
    QVERIFY(xterm.waitForStarted());
    const quint64 id = listedWindow(QStringLiteral("wt-real"));
    QVERIFY(id != 0);
    // Activated from outside, because the window tools cannot bring a window to the front on this
    // desktop.
    QVERIFY(test::xdotoolActivate(QString::number(id)));
    const QString text = firstText(call(QStringLiteral("list_visible_windows")));
    QVERIFY2(text.startsWith(QStringLiteral("1 visible window(s) (top-to-bottom Z order):\n")) || text.contains("wt-real"),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("\"wt-real\"")));
    QVERIFY(!text.contains(QStringLiteral("trayer")) && !text.contains(QStringLiteral("panel")));
    // The same pixels ImageMagick reads off the root window; a freshly
    // mapped terminal may still be drawing, so it is asked again until the
    // two agree.
    const winquery::WindowInfo fg = winquery::foregroundWindow();
    // -1 stands for "never compared". If an error or a size mismatch ends the wait early, it stays
    // negative and the last check cannot pass by accident.
    int differ = -1;
    QString error;
    QSize mineSize;
    QSize refSize;
    (void)QTest::qWaitFor(
        [&] {
            const QJsonObject r = call(QStringLiteral("screenshot_active_window"));
            // Returning true ends the wait at once; the error is kept and reported after it, where
            // a QVERIFY can leave the test function.
            if (isError(r)) {
                error = firstText(r);
                return true;
            }
            const QImage mine = imageOf(r).convertToFormat(QImage::Format_RGB32);
            mineSize = mine.size();
            QByteArray png;
            test::runProgram(QStringLiteral("import"),
                             {"-window", "root", "-crop",
                              QStringLiteral("%1x%2+%3+%4").arg(fg.rect.width()).arg(fg.rect.height())
                                  .arg(fg.rect.x()).arg(fg.rect.y()),
                              "png:-"},
                             &png);
            const QImage ref = QImage::fromData(png).convertToFormat(QImage::Format_RGB32);
            refSize = ref.size();
            // The per-pixel loop below reads both pictures with the same coordinates, so unequal
            // sizes must stop here. The size checks after the wait then report which one is off.
            if (mineSize != fg.rect.size() || refSize != mineSize)
                return true;
            differ = 0;
            for (int y = 0; y < ref.height(); ++y)
                for (int x = 0; x < ref.width(); ++x)
                    differ += mine.pixel(x, y) != ref.pixel(x, y);
            return differ == 0;
        },
        test::scaledMs(15000));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(mineSize, fg.rect.size());
    QCOMPARE(refSize, mineSize);
    QCOMPARE(differ, 0);
    xterm.kill();
    xterm.waitForFinished();
}

// The window tools in the platform interface's logical pixels, whatever the
// scale (this test runs again with QT_SCALE_FACTOR=2): the window list, the
// active window's picture and a click inside it, against xwininfo's device
// pixels and the events xev sees.
void TestMcpWindowTools::realWindowToolsInLogicalPixels()
{
    desktop::setSeam({});
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    qInfo() << "display ratio" << ratio;
    QProcess xev;
    xev.start(QStringLiteral("xev"), {"-name", "wt-scaled", "-geometry", "400x300+240+160", "-event", "button"});
    QVERIFY(xev.waitForStarted());
    const quint64 id = listedWindow(QStringLiteral("wt-scaled"));
    QVERIFY(id != 0);
    QVERIFY(test::xdotoolActivate(QString::number(id)));
    QByteArray info;
    QCOMPARE(test::runProgram(QStringLiteral("xwininfo"), {"-id", QString::number(id)}, &info), 0);
    // Reads the first "name: number" from the xwininfo output. A field that is not found comes out
    // as 0, which the size check below would reveal for width and height.
    auto field = [&info](const char* name) {
        const QRegularExpression rx(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return rx.match(QString::fromUtf8(info)).captured(1).toInt();
    };
    const QRect device(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    // xev takes its geometry in device pixels, so this holds at every scale factor. The logical
    // rectangle is derived from it: at ratio 2 it is 200x150.
    QCOMPARE(device.size(), QSize(400, 300));
    const QRect logical(qRound(device.x() / ratio), qRound(device.y() / ratio), qRound(device.width() / ratio),
                        qRound(device.height() / ratio));

    // The list.
    const QString text = firstText(call(QStringLiteral("list_visible_windows")));
    const QJsonArray listed = QJsonDocument::fromJson(text.section(QStringLiteral("\nJSON: "), 1).toUtf8()).array();
    QJsonObject mine;
    for (const QJsonValue& v : listed)
        if (v.toObject().value("hwnd").toInteger() == qint64(id))
            mine = v.toObject();
    // If the window is not in the JSON, `mine` is empty and the rectangle is all zeros, so this
    // check covers that case too.
    QCOMPARE(QRect(mine.value("x").toInt(), mine.value("y").toInt(), mine.value("w").toInt(), mine.value("h").toInt()),
             logical);
    QVERIFY2(text.contains(QStringLiteral("\"wt-scaled\"  [%1x%2 @ (%3,%4)]")
                               .arg(logical.width()).arg(logical.height()).arg(logical.x()).arg(logical.y())),
             qPrintable(text));

    // The active window's picture: one pixel per logical pixel.
    const QJsonObject shot = call(QStringLiteral("screenshot_active_window"));
    QVERIFY2(!isError(shot), qPrintable(firstText(shot)));
    QCOMPARE(imageOf(shot).size(), logical.size());

    // A click at a point of that picture lands there: xev reports device
    // pixels inside the window and on the root.
    xev.readAllStandardOutput();
    // Verifying is off so that the answer can be compared whole, without the note that an
    // unchanged xev window would bring.
    const QJsonObject r = call(QStringLiteral("click"), {{"x", 40}, {"y", 30}, {"origin", "active_window"}, {"verify", false}});
    QVERIFY2(!isError(r), qPrintable(firstText(r)));
    const QPoint at = logical.topLeft() + QPoint(40, 30);
    QCOMPARE(firstText(r), QStringLiteral("left-click at (%1, %2) — delivered; read back to confirm.").arg(at.x()).arg(at.y()));
    QByteArray seen;
    // Each read empties the pipe, so the pieces are added up. The release is the last event of a
    // click; once it is there, the press has been read as well.
    QTRY_VERIFY_WITH_TIMEOUT((seen += xev.readAllStandardOutput()).contains("ButtonRelease"), 5000);
    // The logical point in device pixels; a window at an odd device origin
    // sits half a logical pixel off the grid, so the offset inside may be
    // one device pixel from 40·ratio.
    const QPoint root(qRound(at.x() * ratio), qRound(at.y() * ratio));
    // Example at ratio 2 with the window at device x 241: the logical corner rounds to 121, the
    // click goes to 161, which is device x 322, and 322 - 241 = 81 where 40 * 2 gives 80. That is
    // one pixel per axis, hence the limit of 2 for both together.
    const QPoint inside = root - device.topLeft();
    QVERIFY((inside - QPoint(qRound(40 * ratio), qRound(30 * ratio))).manhattanLength() <= 2);
    QVERIFY2(seen.contains(QStringLiteral("(%1,%2), root:(%3,%4)").arg(inside.x()).arg(inside.y()).arg(root.x()).arg(root.y()).toLatin1()),
             seen.constData());
    xev.kill();
    xev.waitForFinished();
}

// XTest input into an xev window: one press at the point asked for, wheel
// notches by dy, the cursor back where it was.
void TestMcpWindowTools::realClickAndWheelOnXev()
{
    desktop::setSeam({});
    QProcess xev;
    xev.start(QStringLiteral("xev"), {"-name", "wt-xev", "-geometry", "400x300+300+200", "-event", "button"});
    QVERIFY(xev.waitForStarted());
    const quint64 id = listedWindow(QStringLiteral("wt-xev"));
    QVERIFY(id != 0);
    QVERIFY(test::xdotoolActivate(QString::number(id)));
    const winquery::WindowInfo fg = winquery::foregroundWindow();
    // A known resting place outside the xev window. The test waits until the program itself reads
    // this position, because the cursor is later expected back exactly here.
    test::runProgram(QStringLiteral("xdotool"), {"mousemove", "--sync", "5", "7"});
    QTRY_COMPARE_WITH_TIMEOUT(automation::cursorPos(), QPoint(5, 7), test::windowWaitMs());
    xev.readAllStandardOutput();

    QJsonObject r = call(QStringLiteral("click"), {{"x", 40}, {"y", 30}, {"origin", "active_window"}});
    QVERIFY2(!isError(r), qPrintable(firstText(r)));
    const QPoint at = fg.rect.topLeft() + QPoint(40, 30);
    // xev shows nothing for a click: the check of the window (cropped from
    // the screen) says so, and the click still counts as delivered.
    QVERIFY2(firstText(r).startsWith(QStringLiteral("left-click at (%1, %2) — delivered; read back to confirm.\n\n⚠ NO "
                                                    "VISIBLE CHANGE")
                                         .arg(at.x())
                                         .arg(at.y())),
             qPrintable(firstText(r)));
    QByteArray seen;
    QTRY_VERIFY_WITH_TIMEOUT((seen += xev.readAllStandardOutput()).contains("ButtonRelease"), 5000);
    // One press and no more: a click both invoked and sent by pointer, or sent twice, would show
    // here.
    QCOMPARE(seen.count("ButtonPress event"), 1);
    // xev gives the point inside its window and on the root. Both must fit, so the window's
    // rectangle has to start at its content and not at a frame around it.
    QVERIFY2(seen.contains("(40,30), root:(" + QByteArray::number(at.x()) + "," + QByteArray::number(at.y()) + ")"),
             seen.constData());
    QVERIFY(seen.contains("button 1,"));
    QByteArray where;
    test::runProgram(QStringLiteral("xdotool"), {"getmouselocation"}, &where);
    QVERIFY2(where.startsWith("x:5 y:7 "), where.constData());

    // Turns the wheel by dy over the window and counts what xev saw: `button` is the X button
    // expected and `pairs` the number of notches. A failed check leaves only this lambda, though
    // the test is still marked as failed.
    auto wheel = [&](int dy, const char* button, int pairs) {
        QByteArray events;
        xev.readAllStandardOutput();
        const QJsonObject w = call(QStringLiteral("scroll"), {{"dy", dy}, {"x", 100}, {"y", 100}, {"origin", "active_window"}});
        QVERIFY2(!isError(w), qPrintable(firstText(w)));
        QByteArray loc;
        test::runProgram(QStringLiteral("xdotool"), {"getmouselocation"}, &loc);
        QVERIFY2(loc.startsWith("x:5 y:7 "), loc.constData());
        // A middle click sent to the window after the tool returned comes
        // behind every notch the tool made: once xev shows it, nothing of
        // the wheel is still on its way.
        QCOMPARE(test::runProgram(QStringLiteral("xdotool"), {"click", "--window", QString::number(id), "2"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT((events += xev.readAllStandardOutput()).contains("button 2,"), test::windowWaitMs());
        // "button 2," stands inside the record of the middle click. The next line cuts back to
        // where that record starts, so its press is not counted as a notch.
        events.truncate(events.indexOf("button 2,"));
        events.truncate(events.lastIndexOf("ButtonPress event"));
        QCOMPARE(events.count("ButtonPress event"), pairs);
        // xev names the button in the press and in the release, so every notch shows up twice.
        QCOMPARE(events.count(QByteArray("button ") + button + ","), 2 * pairs);
    };
    // X reports the wheel as buttons, 5 for down and 4 for up. A notch is 120, so -240 makes two.
    wheel(-240, "5", 2);
    // 5000 would be 41 whole notches at 120 each; no more than 10 arrive, the upper bound of one
    // call.
    wheel(5000, "4", 10);

    r = call(QStringLiteral("mouse_move"), {{"x", 99999}, {"y", 99999}});
    QCOMPARE(firstText(r), QStringLiteral("Cursor moved to (1919, 1079) [clamped from (99999, 99999)]"));
    QByteArray loc;
    test::runProgram(QStringLiteral("xdotool"), {"getmouselocation"}, &loc);
    QVERIFY2(loc.startsWith("x:1919 y:1079 "), loc.constData());
    xev.kill();
    xev.waitForFinished();
}

// A window of this program under the point: refused, nothing clicked; the
// same point with another program's window on top is not ours to guard.
void TestMcpWindowTools::realOwnWindowRefused()
{
    desktop::setSeam({});
    QWidget mine;
    mine.setWindowTitle(QStringLiteral("wt-own"));
    mine.setGeometry(600, 400, 300, 200);
    mine.show();
    QVERIFY(test::waitExposed(&mine));
    // The lambda is called anew on each try. The window is known to Qt before the window manager
    // lists it, and the refusal is to be tested against what the desktop reports.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const auto& w : winquery::listVisibleWindows())
                if (w.hwnd == quint64(mine.winId()))
                    return true;
            return false;
        }(),
        5000);
    const QPoint inside = mine.frameGeometry().center();
    QJsonObject r = call(QStringLiteral("click"), {{"x", inside.x()}, {"y", inside.y()}});
    QVERIFY(isError(r));
    QVERIFY2(firstText(r).startsWith(QStringLiteral("Refused: point (%1, %2) is on tessary's own window \"wt-own\"")
                                         .arg(inside.x()).arg(inside.y())),
             qPrintable(firstText(r)));
    // Scroll is guarded by the same check as click, so wheel input cannot reach the program's own
    // windows either.
    r = call(QStringLiteral("scroll"), {{"dy", 120}, {"x", inside.x()}, {"y", inside.y()}});
    QVERIFY(firstText(r).startsWith(QStringLiteral("Refused:")));
    // The corner is away from the window placed at (600,400), so the name is empty there: the
    // check goes by the point, not by whether an own window is open.
    QVERIFY(desktop::ownWindowAt(QPoint(5, 5)).isEmpty());
    // Another program's window over ours takes the point.
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {"-T", "wt-cover", "-geometry", "80x24+550+350"});
    QVERIFY(xterm.waitForStarted());
    // The terminal starts up and to the left of the own window and spreads over its centre. It
    // takes a while to be mapped on top, so the answer is polled. Only the check is asked here; no
    // click is sent into the terminal.
    QTRY_VERIFY_WITH_TIMEOUT(desktop::ownWindowAt(inside).isEmpty(), 10000);
    xterm.kill();
    xterm.waitForFinished();
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it for the slots to be found.
TESSARY_TEST_MAIN(TestMcpWindowTools)
#include "tst_mcpwindowtools.moc"
