// The element actions, OCR tools, change and idle waits, window text,
// dialogs, coordinate diagnosis and element wait, driven over the desktop
// seam with a clock that only moves when a tool sleeps; and what each of
// them answers on this platform's real desktop.
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcpprotocol.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_fingerprint.h"
#include "mcp/tools/mcptools_windowtools.h"
#include "tests/mcp/mcptest.h"
#include "tests/mcp/tools/toolstest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace tessary;
using namespace tessary::mcptest;
using namespace tessary::toolstest;
namespace desktop = tessary::mcptools::desktop;

namespace {

// A 384 x 384 white frame with the given 8 x 8 cells black.
QPixmap cellsBlack(const QRect& cells)
{
    // The frame is a grid of 48 x 48 cells, 2304 in total. A QRect built from two QPoints includes
    // both corners, so (16,40) to (31,47) is 16 x 8 = 128 cells and paints 128 x 64 pixels
    // starting at (128,320).
    QPixmap p = solid(384, 384, Qt::white);
    QPainter g(&p);
    g.fillRect(QRect(cells.left() * 8, cells.top() * 8, cells.width() * 8, cells.height() * 8), Qt::black);
    return p;
}

// An 8 x 8 frame whose pixel i is black where bit i of pattern is 0.
QPixmap pattern8(quint64 bits)
{
    // Bit i lands at x = i % 8, y = i / 8, so the low 32 bits are the top four rows.
    // 0x00000000FFFFFFFF therefore gives a white top half over a black bottom half.
    QImage img(8, 8, QImage::Format_RGB32);
    for (int i = 0; i < 64; ++i)
        img.setPixel(i % 8, i / 8, (bits >> i) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return QPixmap::fromImage(img);
}

// Builds a listed element for the fake finder and element list. The default rectangle has
// inclusive edges 200..239 and 200..219, so QRect::center() gives (219,209), the point that the
// raw click rows expect.
uia::UiElement element(const QString& id, const QString& type, const QString& name,
                       const QString& automationId = QString(), const QRect& rect = QRect(200, 200, 40, 20))
{
    uia::UiElement e;
    e.id = id;
    e.controlType = type;
    e.name = name;
    e.automationId = automationId;
    e.rect = rect;
    return e;
}

// A made-up desktop with a clock that moves only when a tool sleeps (and by
// captureCost for every capture).
struct ActionDesk {
    // The front window. The lookup below searches the list of windows and not this field, so a
    // test that wants the front window found by its handle must put it in both places.
    winquery::WindowInfo fg;
    QList<winquery::WindowInfo> windows;
    QList<QPixmap> frames;  // one per capture, the last one repeated
    // Index of the next frame to hand out. It goes on counting past the end of the list, and the
    // capture function clamps it to the last frame.
    int captures = 0;
    // Milliseconds added to the fake clock by a capture, including one that returns nothing, so a
    // slow screen can use up a tool's time without a sleep.
    int captureCost = 0;
    FrameConfidence confidence = FrameConfidence::Good;
    // The policy of every capture in call order, as an int, so a test can tell frames taken for
    // comparison (1) from those taken to be returned or read (0).
    QList<int> policies;
    qint64 goneAt = -1;  // the foreground window leaves the list from this time on
    QList<uia::UiElement> elements;
    QString elementError = QStringLiteral("UI element enumeration not supported on this platform");
    // What the tools did to the desktop, in order. Entries are written before a call's outcome is
    // decided, so refused and failed attempts are listed too.
    QStringList log;
    // Element values by id. A successful set_value writes here and typing through the keyboard
    // does not, so a row that expects typed text to read back must store it beforehand.
    QHash<QString, QString> values;
    bool setValueOk = true;
    bool typeOk = true;
    bool enterOk = true;
    bool invokeOk = true;
    // Elements that the state query knows. An id missing here is answered with "no such element"
    // instead of an empty state.
    QHash<QString, uia::UiElementState> states;
    // Spoken labels by element id, such as Button "Save". An id without a label makes the brief
    // query fail, and the call observer then receives an empty acted name.
    QHash<QString, QString> labels;
    // Outcome of invoking whatever lies under a point: 0 means it was invoked, 1 means nothing was
    // done and the tool goes on to a pixel click, 2 means the element is disabled and the click is
    // refused.
    int invokeAtPoint = 1;
    // Title of the application's own window under a point. While it is empty no point counts as
    // being on an own window; once set, the answer is the same for every point.
    QString own;
    bool shell = false;
    QString windowText;
    QString textError;
    bool selectOk = true;
    // Element finder: matches per call, and an error for an empty answer.
    std::function<QList<uia::UiElement>(int call)> find;
    QString findError;
    int finds = 0;
    // A dialog closes this long after a button is pressed (-1 never).
    int closesAfterPressMs = -1;
    // Clock value of the first successful invoke, -1 before that. Later presses leave it alone, so
    // the closing delay runs from the first one.
    qint64 pressedAt = -1;
    QString clickByTextError;
    QList<uia::UiElement> clickCandidates;
    uia::UiElement clickHit;
    bool clickOk = true;
    // Fake time in milliseconds. It starts at the same value as the field below, so elapsed()
    // begins at 0 and the expected durations are exact numbers, not ranges.
    qint64 now = 1000000;
    qint64 start = 1000000;

    qint64 elapsed() const { return now - start; }

    // Two separate ways to disappear. The first hides just the front window once goneAt is
    // reached. The second hides whatever handle is asked for: with a press at 1000000 and a delay
    // of 100, a lookup at 1000099 still succeeds and one at 1000100 comes back empty. Negative
    // delays switch the second way off.
    bool visibleNow(quint64 h) const
    {
        if (goneAt >= 0 && h == fg.hwnd && elapsed() >= goneAt)
            return false;
        if (pressedAt >= 0 && closesAfterPressMs >= 0 && now - pressedAt >= closesAfterPressMs)
            return false;
        return true;
    }

    void install()
    {
        // The functions below capture this object's address, so the desk must stay where it is for
        // as long as the seam is installed. Later changes to its fields take effect at once,
        // without another install.
        desktop::Seam s;
        s.foreground = [this] { return visibleNow(fg.hwnd) ? fg : winquery::WindowInfo(); };
        // Handle 0 matches nothing, even if a listed window should carry it. An unknown handle and
        // a window that has gone both give an empty record.
        s.lookup = [this](quint64 h) {
            for (const auto& w : windows)
                if (h && w.hwnd == h && visibleNow(h))
                    return w;
            return winquery::WindowInfo();
        };
        // The list ignores visibleNow, so a window that has vanished for the lookup still appears
        // here. The bool the caller passes is left untouched.
        s.list = [this](bool*) { return windows; };
        s.control = [this](const QString& op, quint64 h, const QRect&) {
            log << QStringLiteral("%1 %2").arg(op).arg(h);
            return true;
        };
        // Policy and cost are recorded before the frame is chosen, so a failing capture is visible
        // in both. With no frames the result is a null pixmap and the index stays put. With four
        // frames, calls 0 to 3 take them in turn and later calls get the fourth again.
        s.capture = [this](quint64, FrameConfidence* c, FramePolicy p) {
            policies << int(p);
            now += captureCost;
            if (c)
                *c = confidence;
            if (frames.isEmpty())
                return QPixmap();
            return frames.value(qMin(captures++, int(frames.size()) - 1));
        };
        // The error text is given just when no elements were set up. With a closing delay of -2
        // the list turns empty after a press but carries no error, which stands for a window whose
        // buttons vanish while the window itself remains.
        s.listElements = [this](quint64, int, QString* e) {
            if (elements.isEmpty() && e)
                *e = elementError;
            return pressedAt >= 0 && closesAfterPressMs == -2 ? QList<uia::UiElement>() : elements;
        };
        // The finder receives the number of earlier calls, so the first poll sees 0. An empty
        // answer carries findError, which may itself be empty: that is the difference between
        // "nothing matches" and "this desktop cannot look".
        s.findElements = [this](quint64, const QString&, const QString&, const QString&, int, QString* e) {
            const QList<uia::UiElement> m = find ? find(finds) : QList<uia::UiElement>();
            ++finds;
            if (m.isEmpty() && e)
                *e = findError;
            return m;
        };
        // The entry reads "op id value", with the value left out when empty. Operations without a
        // branch of their own here, such as focus and scroll_into_view, simply succeed.
        s.elementAction = [this](const QString& op, const QString& id, const QString& value, QString* detail) {
            log << QStringLiteral("%1 %2%3").arg(op, id, value.isEmpty() ? QString() : QStringLiteral(" ") + value);
            if (op == QLatin1String("invoke")) {
                if (!invokeOk) {
                    *detail = QStringLiteral("Invoke pattern refused");
                    return false;
                }
                // Keeps the time of the first press, which starts the delay after which the
                // windows count as closed.
                if (pressedAt < 0)
                    pressedAt = now;
                *detail = QStringLiteral("InvokePattern");
                return true;
            }
            if (op == QLatin1String("set_value")) {
                if (!setValueOk) {
                    *detail = QStringLiteral("ValuePattern missing");
                    return false;
                }
                // Stored so that the read-back through elementValue finds what was set. A refused
                // set_value returns above and leaves the old value in place.
                values[id] = value;
            }
            return true;
        };
        // An id without a stored value reads back as an empty string, which to the tools looks
        // like a field that did not take the text.
        s.elementValue = [this](const QString& id) { return values.value(id); };
        // Reports a known element as belonging to the current front window; an unknown one gets an
        // empty label and handle 0 along with the failure.
        s.elementBrief = [this](const QString& id, QString* label, quint64* hwnd) {
            *label = labels.value(id);
            *hwnd = labels.contains(id) ? fg.hwnd : 0;
            return labels.contains(id);
        };
        s.elementState = [this](const QString& id, uia::UiElementState* st, QString* e) {
            if (!states.contains(id)) {
                *e = QStringLiteral("no such element");
                return false;
            }
            *st = states.value(id);
            return true;
        };
        // Hit, candidates and error are filled in whether or not the click succeeds. The failing
        // row needs this, because the tool then names the matched element's id in its advice.
        s.clickByText = [this](const QString& text, bool exact, quint64 h, uia::UiElement* hit,
                               QList<uia::UiElement>* candidates, QString* e) {
            log << QStringLiteral("clickByText %1 %2 %3").arg(text, exact ? "exact" : "contains").arg(h);
            *hit = clickHit;
            *candidates = clickCandidates;
            *e = clickByTextError;
            return clickOk;
        };
        // One function serves reading, selection and selecting, told apart by op. The entry is "op
        // handle text max", so an empty text leaves two spaces in a row, as in "read 0  10".
        s.windowText = [this](const QString& op, quint64 h, const QString& text, int max, bool* ok, QString* e) {
            log << QStringLiteral("%1 %2 %3 %4").arg(op).arg(h).arg(text).arg(max);
            *ok = selectOk;
            if (e)
                *e = textError;
            return windowText;
        };
        // Enter arrives as "\n" and has its own success flag, so a row can let the text through
        // and have just the submit fail.
        s.keyboard = [this](const QString& keys) {
            log << QStringLiteral("keys %1").arg(keys);
            return keys == QLatin1String("\n") ? enterOk : typeOk;
        };
        // Name, type and pattern are filled in for outcome 0 and the reason for outcome 2. For
        // outcome 1 the caller's arguments stay as they were.
        s.invokeAtPoint = [this](const QPoint&, uia::UiElement* el, QString* pattern, QString* reason) {
            if (invokeAtPoint == 0) {
                el->name = QStringLiteral("Save");
                el->controlType = QStringLiteral("Button");
                *pattern = QStringLiteral("Invoke");
            } else if (invokeAtPoint == 2) {
                *reason = QStringLiteral("Button \"Save\" is disabled");
            }
            return invokeAtPoint;
        };
        s.moveCursorTo = [this](int x, int y) {
            log << QStringLiteral("move %1,%2").arg(x).arg(y);
            return true;
        };
        // The place where the pointer rests before a tool acts. Raw click rows end with "move
        // 5,5", which proves that the cursor was put back there.
        s.cursorStart = QPoint(5, 5);
        // The position is asked from the desktop layer at the moment of the click, so an entry
        // such as "click left x2 at 160,120" proves that the move came first and went to the right
        // place.
        s.click = [this](const QString& b, bool d) {
            log << QStringLiteral("click %1%2 at %3,%4")
                       .arg(b, d ? " x2" : "")
                       .arg(desktop::cursorPos().x())
                       .arg(desktop::cursorPos().y());
            return true;
        };
        s.pointOverShell = [this](const QPoint&) { return shell; };
        // The right and bottom edges are inclusive, so the last reachable point is (1919,1079).
        // The OCR row with a far-off box is clamped to it.
        s.virtualDesktop = [] { return QRect(0, 0, 1920, 1080); };
        // Physical and logical pixels are the same here, which keeps the expected click points
        // free of scaling. The coordinate diagnosis test replaces this function with a scaled one.
        s.toPhysical = [](const QPoint& p) { return p; };
        s.toLogicalRect = [](quint64, const QRect& r) { return r; };
        s.nowMs = [this] { return now; };
        // A sleep returns at once and moves the clock by exactly the time asked for. A wait of 15
        // s costs no real time, and its length can be compared to the millisecond.
        s.sleepMs = [this](int ms) {
            log << QStringLiteral("sleep %1").arg(ms);
            now += ms;
        };
        s.ownWindowAt = [this](const QPoint&) { return own; };
        desktop::setSeam(s);
    }

    int sleeps(int ms) const { return int(log.count(QStringLiteral("sleep %1").arg(ms))); }
    // The log without its sleeps, so the expected lists name what was done to the desktop and do
    // not depend on how often a tool polled. Time is checked separately through elapsed().
    QStringList actions() const
    {
        QStringList out;
        for (const QString& l : log)
            if (!l.startsWith(QLatin1String("sleep ")))
                out << l;
        return out;
    }
};

}  // namespace

// Qt Test pairs each slot with its _data slot and runs init() and cleanup() around every row, so a
// row starts on a fresh desk with the clock at its start. The rows describe a desk, the arguments
// and the expected answer; the slot of the same name sets up the desk, makes the call and
// compares.
class TestMcpWindowActions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void regionPhrase_data();
    void regionPhrase();
    void idleHashAgainstReference();
    void changeAgainstReference_data();
    void changeAgainstReference();
    void waitForChange_data();
    void waitForChange();
    void waitForUiIdle_data();
    void waitForUiIdle();
    void elementActions_data();
    void elementActions();
    void ocrTools_data();
    void ocrTools();
    void textTools_data();
    void textTools();
    void dialogs_data();
    void dialogs();
    void diagnoseCoordinates_data();
    void diagnoseCoordinates();
    void waitForElement_data();
    void waitForElement();
    void worstCasesInsideReplyWait_data();
    void worstCasesInsideReplyWait();
    void platformAnswersAtOnce();

private:
    // The address of this member is held by the installed seam. init() assigns a new value to it
    // rather than creating another object, so the pointer stays good.
    ActionDesk m_desk;
};

void TestMcpWindowActions::initTestCase()
{
    keepCatching();
    // If this fails, Qt Test skips the test slots, so none of them runs without the tools having
    // started.
    QVERIFY(startTools());
    userAway();
    armAutomation();
}

void TestMcpWindowActions::init()
{
    // Resets queues, flags, log and clock in one go. Without it a frame index or press time from
    // the previous row would shift the results of the next.
    m_desk = ActionDesk();
    m_desk.fg = window(11, QStringLiteral("Editor"), QRect(100, 100, 800, 600));
    // The front window is listed as well, since calls with hwnd 11 are resolved through the list.
    // Handle 12 gives the rows a second valid target.
    m_desk.windows = {m_desk.fg, window(12, QStringLiteral("Other"), QRect(0, 0, 300, 200))};
    m_desk.install();
    // No OCR engine by default. The row that expects "OCR is unavailable" relies on this, and the
    // OCR tests install their own hook.
    mcptools::ocrHook() = nullptr;
}

void TestMcpWindowActions::cleanup()
{
    // Removes the functions that point into m_desk, so nothing outside a row can reach the fake
    // desktop through them.
    desktop::setSeam({});
    mcptools::ocrHook() = nullptr;
}

// The grid is 48 cells a side, split into thirds of 16. The position follows the middle of the
// bounds, and bounds covering at least half of the 2304 cells are called most of the window. The
// rows sit on both sides of each limit.
void TestMcpWindowActions::regionPhrase_data()
{
    QTest::addColumn<QRect>("cells");
    QTest::addColumn<QString>("phrase");
    const QString most = QStringLiteral("most of the window (a full re-render / navigation, not a toast)");
    QTest::newRow("bottom-centre 128") << QRect(QPoint(16, 40), QPoint(31, 47)) << "bottom-centre";
    // 24 x 48 = 1152 cells is exactly half, so the limit itself already counts as most of the
    // window.
    QTest::newRow("half the grid") << QRect(QPoint(0, 0), QPoint(23, 47)) << most;
    // 23 x 48 = 1104 cells is below half, so the position is named: columns 0..22 have their
    // middle at 11, in the left third, and rows 0..47 at 23, in the middle one.
    QTest::newRow("one short of half") << QRect(QPoint(0, 0), QPoint(22, 47)) << "middle-left";
    QTest::newRow("centre") << QRect(QPoint(20, 20), QPoint(27, 27)) << "centre";
    QTest::newRow("top-right") << QRect(QPoint(40, 0), QPoint(47, 3)) << "top-right";
    // The numbers in these names are the sums of the two opposite edges. 15 + 16 = 31 is still
    // under 32 and counts as left and top.
    QTest::newRow("edges 31|32") << QRect(QPoint(15, 15), QPoint(16, 16)) << "top-left";
    // 16 + 16 = 32 is the first sum in the middle third, so a single cell moves from top-left to
    // centre between this row and the one before.
    QTest::newRow("edges 32") << QRect(QPoint(16, 16), QPoint(16, 16)) << "centre";
    // 32 + 32 = 64 is the first sum in the last third, for columns and rows alike.
    QTest::newRow("edges 64") << QRect(QPoint(32, 32), QPoint(32, 32)) << "bottom-right";
}

void TestMcpWindowActions::regionPhrase()
{
    QFETCH(QRect, cells);
    QFETCH(QString, phrase);
    QCOMPARE(mcptools::changeRegionPhrase(cells), phrase);
}

namespace {

// Grey pictures for the reference script, as binary PGM.
QString writePgm(const QImage& grey, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The binary PGM header gives the format, the size and the highest grey level. The pixel bytes
    // must follow straight after its last newline.
    f.write(QStringLiteral("P5\n%1 %2\n255\n").arg(grey.width()).arg(grey.height()).toLatin1());
    // QImage may pad its scan lines to a multiple of four bytes while PGM has no padding, so the
    // rows are written singly with just width bytes. The picture must have one byte per pixel.
    for (int y = 0; y < grey.height(); ++y)
        f.write(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());
    return path;
}

// Runs the Python reference with the given arguments and returns what it prints. The error stream
// is appended, so a traceback makes the comparison fail and shows up in its message instead of
// leaving an unexplained empty string.
QString reference(const QStringList& args)
{
    QByteArray out;
    QByteArray err;
    test::runProgram(QStringLiteral("python3"),
                     QStringList{QStringLiteral(TESSARY_SOURCE_DIR "/tests/mcp/tools/changeref.py")} + args, &out, &err,
                     60000);
    return QString::fromUtf8(out + err).trimmed();
}

// A repeatable picture: the same seed gives the same pixels on every run, so a mismatch with the
// reference can be reproduced from the seed alone.
QImage noise(int size, quint32 seed)
{
    QImage grey(size, size, QImage::Format_Grayscale8);
    quint32 x = seed;
    for (int y = 0; y < size; ++y) {
        uchar* line = grey.scanLine(y);
        for (int c = 0; c < size; ++c) {
            // Unsigned arithmetic wraps at 32 bits, which this kind of generator depends on. The
            // pixel is taken from the top byte because the low bits of such a sequence repeat
            // after very few steps.
            x = x * 1664525u + 1013904223u;
            line[c] = uchar(x >> 24);
        }
    }
    return grey;
}

}  // namespace

// At 8 x 8 and 384 x 384 Qt's scaling leaves the picture as it is, so the
// reference sees the same pixels.
void TestMcpWindowActions::idleHashAgainstReference()
{
    QTemporaryDir dir;
    // Four seeds give noise. The picture for 7 is replaced by a flat grey, which fixes how the
    // hash treats a pixel that is neither above nor below the average.
    for (quint32 seed : {1u, 7u, 42u, 1234u, 99991u}) {
        QImage grey = noise(8, seed);
        if (seed == 7u)
            grey.fill(200);  // every pixel at the mean
        const QString file = writePgm(grey, dir.filePath(QStringLiteral("h%1.pgm").arg(seed)));
        // Compared as decimal text, since that is what the script prints for the 64-bit hash.
        // Reading the script's output as a number would hide a Python error behind a failed
        // conversion.
        QCOMPARE(QString::number(mcptools::idleHash(QPixmap::fromImage(grey))), reference({QStringLiteral("hash"), file}));
    }
}

// Blocks are given in cells and brightened by the shift. The phrase is written out here as well,
// so the test does not rest on the reference script alone. The last row changes 25 cells by 9
// levels, which must count as no change.
void TestMcpWindowActions::changeAgainstReference_data()
{
    QTest::addColumn<QRect>("block");  // in cells
    QTest::addColumn<int>("shift");
    QTest::addColumn<QString>("phrase");
    QTest::newRow("128 cells bottom-centre") << QRect(QPoint(16, 40), QPoint(31, 47)) << 60 << "bottom-centre";
    QTest::newRow("1152 cells") << QRect(QPoint(0, 0), QPoint(23, 47)) << 60 << "most of the window (a full re-render / navigation, not a toast)";
    QTest::newRow("one cell top-right") << QRect(QPoint(47, 0), QPoint(47, 0)) << 80 << "top-right";
    QTest::newRow("centred block") << QRect(QPoint(20, 20), QPoint(27, 27)) << 40 << "centre";
    QTest::newRow("below the threshold") << QRect(QPoint(5, 5), QPoint(9, 9)) << 9 << "";
}

void TestMcpWindowActions::changeAgainstReference()
{
    QFETCH(QRect, block);
    QFETCH(int, shift);
    QFETCH(QString, phrase);
    QTemporaryDir dir;
    // Levels kept inside 40..200, so every shift shows in full.
    QImage before = noise(384, 5);
    for (int y = 0; y < 384; ++y) {
        uchar* line = before.scanLine(y);
        for (int x = 0; x < 384; ++x)
            line[x] = uchar(40 + line[x] * 160 / 255);
    }
    // QImage shares its pixels until one copy is written to. The non-const scanLine() below
    // detaches this copy, so the picture before the change stays as it was.
    QImage after = before;
    // The bottom and right cells are inclusive, hence the + 7 to reach the last pixel of the last
    // cell: cell 47 ends at pixel 47 * 8 + 7 = 383, the edge of the picture.
    for (int y = block.top() * 8; y <= block.bottom() * 8 + 7; ++y) {
        uchar* line = after.scanLine(y);
        for (int x = block.left() * 8; x <= block.right() * 8 + 7; ++x)
            line[x] = uchar(line[x] + shift);
    }
    const mcptools::FingerprintDiff d = mcptools::diffFingerprints(mcptools::changeFingerprint(QPixmap::fromImage(before)),
                                                                   mcptools::changeFingerprint(QPixmap::fromImage(after)));
    const QRect& b = d.bounds;
    // The same layout as the script's answer: count, bounds, phrase. 128 changed cells from
    // (16,40) to (31,47) read "128|16,40,31,47|bottom-centre". With no changed cells the phrase is
    // left out, since there is no place to name.
    const QString ours = QStringLiteral("%1|%2,%3,%4,%5|%6")
                             .arg(d.changedCells)
                             .arg(b.left())
                             .arg(b.top())
                             .arg(b.right())
                             .arg(b.bottom())
                             .arg(d.changedCells > 0 ? mcptools::changeRegionPhrase(b) : QString());
    QCOMPARE(ours, reference({QStringLiteral("change"), writePgm(before, dir.filePath(QStringLiteral("a.pgm"))),
                              writePgm(after, dir.filePath(QStringLiteral("b.pgm")))}));
    // Checks the phrase against the row after both sides have agreed. For the row below the
    // threshold the phrase is empty, so the text has to end with the bar itself.
    QVERIFY(ours.endsWith(QLatin1Char('|') + phrase));
}

void TestMcpWindowActions::waitForChange_data()
{
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QList<QPixmap>>("frames");
    QTest::addColumn<qint64>("goneAt");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("image");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<int>("elapsed");
    const QPixmap white = solid(384, 384, Qt::white);
    // 128 of 2304 cells, which is the 5.6% that the first row expects.
    const QPixmap toast = cellsBlack(QRect(QPoint(16, 40), QPoint(31, 47)));
    const QJsonObject ed{{"hwnd", 11}};
    // The baseline is taken at 0 and the samples follow at 60, 120 and 180 ms. The fourth frame is
    // the toast, so the change is seen at 180; the default settle of 250 brings the total to 430.
    QTest::newRow("toast bottom-centre")
        << ed << QList<QPixmap>{white, white, white, toast} << qint64(-1) << false << true
        << QStringList{"CHANGED after 180ms — 5.6% of \"Editor\" changed, concentrated at the bottom-centre.",
                       "taken a further 250ms later", "(430ms total, 4 samples.)"}
        << 430;
    // The change is seen at the first sample, 60 ms. The settle time is cut from 5000 to 3000,
    // giving 3060 in all.
    QTest::newRow("full re-render, settle 5000 sleeps 3000")
        << QJsonObject{{"hwnd", 11}, {"settle_ms", 5000}}
        << QList<QPixmap>{white, cellsBlack(QRect(QPoint(0, 0), QPoint(23, 47)))} << qint64(-1) << false << true
        << QStringList{"50.0% of \"Editor\"", "most of the window (a full re-render", "a further 3000ms later"}
        << 3060;
    // A negative settle time counts as 0, so the call ends at the very sample that saw the change.
    QTest::newRow("settle 0: no settle sleep")
        << QJsonObject{{"hwnd", 11}, {"settle_ms", -4}} << QList<QPixmap>{white, toast} << qint64(-1) << false
        << true << QStringList{"a further 0ms later", "(60ms total, 2 samples.)"} << 60;
    // The toast's 128 cells stay below the required 200. The timeout of 100 is raised to 300, and
    // samples at 0, 60, 120, 180, 240 and 300 make the six in the text. Running out of time is an
    // answer with a picture, not an error.
    QTest::newRow("below min cells: no change, timeout 100 polls 300")
        << QJsonObject{{"hwnd", 11}, {"timeout_ms", 100}, {"min_changed_cells", 200}}
        << QList<QPixmap>{white, toast} << qint64(-1) << false << true
        << QStringList{"NO CHANGE in \"Editor\" within 300ms (6 samples)"} << 300;
    // The window goes at 100 ms, and the next sample at 120 notices. A closed window counts as a
    // change, but there is nothing left to picture, so the answer is text alone.
    QTest::newRow("closed while watched")
        << ed << QList<QPixmap>{white} << qint64(100) << false << false
        << QStringList{"CHANGED after 120ms — the window \"Editor\" was CLOSED or MINIMISED"} << 120;
    // Without a baseline there is nothing to compare against, so the tool must give up at 0 ms
    // rather than wait out its timeout.
    QTest::newRow("baseline fails at once")
        << ed << QList<QPixmap>{} << qint64(-1) << true << false
        << QStringList{"Could not capture a baseline frame for \"Editor\" (hwnd=11): the capture returned nothing."}
        << 0;
    // Six white frames serve the samples from 0 to 300 ms. The seventh capture, the one meant for
    // the answer, is null, and that turns a finished wait into an error.
    QTest::newRow("final capture fails")
        << QJsonObject{{"hwnd", 11}, {"timeout_ms", 300}} << QList<QPixmap>{white, white, white, white, white, white, QPixmap()}
        << qint64(-1) << true << false
        << QStringList{"Change detection finished but the final capture failed: the capture returned nothing."} << 300;
    QTest::newRow("no target: resolver") << QJsonObject{} << QList<QPixmap>{white} << qint64(-1) << true << false
                                         << QStringList{"Provide either 'hwnd'"} << 0;
}

void TestMcpWindowActions::waitForChange()
{
    QFETCH(QJsonObject, args);
    QFETCH(QList<QPixmap>, frames);
    QFETCH(qint64, goneAt);
    QFETCH(bool, error);
    QFETCH(bool, image);
    QFETCH(QStringList, parts);
    QFETCH(int, elapsed);
    m_desk.frames = frames;
    m_desk.goneAt = goneAt;
    const QJsonObject r = call(QStringLiteral("wait_for_change"), args);
    QCOMPARE(isError(r), error);
    const QJsonArray c = r.value(QStringLiteral("content")).toArray();
    // A successful answer leads with the picture and ends with the text, while errors and the
    // closed window start with text. The type of the first item is therefore enough to tell them
    // apart.
    QCOMPARE(c.first().toObject().value(QStringLiteral("type")).toString() == QLatin1String("image"), image);
    for (const QString& p : parts)
        QVERIFY2(lastText(r).contains(p), qPrintable(lastText(r)));
    QCOMPARE(m_desk.elapsed(), qint64(elapsed));
    if (image)  // compared frames with policy 1, the returned one with 0
        QCOMPARE(m_desk.policies.last(), 0);
    // Guarded because the row without a target is refused before anything is captured, which
    // leaves the list empty.
    if (!m_desk.policies.isEmpty())
        QCOMPARE(m_desk.policies.first(), 1);
}

void TestMcpWindowActions::waitForUiIdle_data()
{
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QList<QPixmap>>("frames");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("head");
    QTest::addColumn<int>("elapsed");
    // Half the bits set, so the picture has as many white pixels as black ones. Flipping one bit
    // makes a near match and flipping the lot makes the greatest possible difference.
    const quint64 a = 0x00000000FFFFFFFFull;
    const QPixmap A = pattern8(a);
    const QPixmap A1 = pattern8(a ^ 1);          // one bit off
    const QPixmap B = pattern8(~a);              // every bit off
    const QJsonObject ed{{"hwnd", 11}};
    // Passes at 0, 45, 90, 180, 270 ...: identical frames run from 45.
    QTest::newRow("identical settle after quiet 175")
        << ed << QList<QPixmap>{A} << false << "UI SETTLED for window \"Editor\" after 270ms (5 samples)" << 270;
    // One bit of difference is tolerated but has to last the full 350 ms. From 45 that means 395,
    // so the sample at 360 is too early and the one at 450, the seventh, settles it.
    QTest::newRow("flicker settles after stable 350")
        << ed << QList<QPixmap>{A, A1, A, A1, A, A1, A, A1} << false
        << "UI SETTLED for window \"Editor\" after 450ms (7 samples)" << 450;
    // With stable_ms at 100 identical frames still need 120 ms: 45 + 120 = 165, reached by the
    // sample at 180.
    QTest::newRow("stable 100: identical must hold 120")
        << QJsonObject{{"hwnd", 11}, {"stable_ms", 100}} << QList<QPixmap>{A} << false
        << "UI SETTLED for window \"Editor\" after 180ms (4 samples)" << 180;
    // Flickering frames hold for the given 100 ms: 45 + 100 = 145. The next sample is again the
    // one at 180, so this row and the one before end at the same time for different reasons.
    QTest::newRow("stable 100: flicker holds 100")
        << QJsonObject{{"hwnd", 11}, {"stable_ms", 100}} << QList<QPixmap>{A, A1, A, A1} << false
        << "UI SETTLED for window \"Editor\" after 180ms (4 samples)" << 180;
    // Far more frames than the wait can use, because the desk repeats its last frame and a list
    // that ran out would look like a settled window.
    QList<QPixmap> alternating;
    for (int i = 0; i < 200; ++i)
        alternating << (i % 2 ? B : A);
    // The timeout is raised from 100 to 200. Samples fall at 0, 45, 90 and 180, and the last sleep
    // is cut short so that the fifth is at 200 and not at 270.
    QTest::newRow("always changing: timeout 100 becomes 200")
        << QJsonObject{{"hwnd", 11}, {"timeout_ms", 100}} << alternating << false
        << "TIMEOUT — still changing for window \"Editor\" after 200ms (5 samples)" << 200;
    QTest::newRow("first capture fails: at once")
        << ed << QList<QPixmap>{} << true << "Could not capture \"Editor\" (hwnd=11) to watch it" << 0;
    // A null pixmap follows the first good frame and is repeated until the time is up. With a
    // single good frame nothing was ever compared, so claiming "still changing" would be wrong and
    // the answer is an error.
    QTest::newRow("only the first capture works: no timeout verdict")
        << QJsonObject{{"hwnd", 11}, {"timeout_ms", 200}} << QList<QPixmap>{A, QPixmap()} << true
        << "Could not capture \"Editor\" (hwnd=11) twice within 200ms" << 200;
    // Handle 0 with a blank title counts as no target in this tool. It takes the front window and
    // says so in a note, so the caller can see which window was watched.
    QTest::newRow("foreground with note")
        << QJsonObject{{"hwnd", 0}, {"title_contains", " "}} << QList<QPixmap>{A} << false
        << "Safe to screenshot now.\n\nNOTE — no hwnd/title_contains given, so the FOREGROUND window \"Editor\" "
           "(hwnd=11) was used."
        << 270;
}

void TestMcpWindowActions::waitForUiIdle()
{
    QFETCH(QJsonObject, args);
    QFETCH(QList<QPixmap>, frames);
    QFETCH(bool, error);
    QFETCH(QString, head);
    QFETCH(int, elapsed);
    m_desk.frames = frames;
    const QJsonObject r = call(QStringLiteral("wait_for_ui_idle"), args);
    QCOMPARE(isError(r), error);
    // Searched for anywhere in the text, not just at the start, because the row with the note
    // checks the end of the answer.
    QVERIFY2(lastText(r).contains(head), qPrintable(lastText(r)));
    QCOMPARE(m_desk.elapsed(), qint64(elapsed));
    // This tool returns no picture, so each capture must use the comparing policy 1.
    for (int p : m_desk.policies)
        QCOMPARE(p, 1);
}

void TestMcpWindowActions::elementActions_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QJsonObject>("args");
    // Words that switch parts of the desk, matched as substrings in the slot below. A new word
    // must therefore not contain an existing one by accident; "badrect" contains "rect" on
    // purpose.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("actions");
    // The name handed to the call observer. It is empty whenever the element has no label on the
    // desk or the call was refused.
    QTest::addColumn<QString>("acted");
    const QString noRect = QStringLiteral("element el_4 has no bounding rectangle — nothing to pixel-click.");
    QTest::newRow("by id: invoke, labelled") << "click_element_by_id" << QJsonObject{{"id", "el_4"}, {"verify", false}}
                                             << "label" << false << "OK — element el_4 actioned via InvokePattern"
                                             << QStringList{"invoke el_4"} << "Button \"Save\"";
    // The argument type is checked before the desktop is touched: the action list is empty and the
    // number is not quietly turned into an id.
    QTest::newRow("by id: numeric id") << "click_element_by_id" << QJsonObject{{"id", 4}} << "" << true
                                       << "Invalid arguments for click_element_by_id: \"id\" must be a string, got the number 4"
                                       << QStringList{} << "";
    QTest::newRow("by id: invoke fails") << "click_element_by_id" << QJsonObject{{"id", "el_4"}} << "refuse" << true
                                         << "Invoke pattern refused" << QStringList{"invoke el_4"} << "";
    // A raw click skips invoke. It moves to the centre of the element, clicks there and moves
    // back, which the three entries show in that order.
    QTest::newRow("by id: raw at centre, cursor back")
        << "click_element_by_id" << QJsonObject{{"id", "el_4"}, {"raw", true}} << "rect label" << false
        << "Raw pixel click sent at (219, 209)" << QStringList{"move 219,209", "click left at 219,209", "move 5,5"}
        << "Button \"Save\"";
    QTest::newRow("by id: raw without rect") << "click_element_by_id" << QJsonObject{{"id", "el_4"}, {"raw", true}}
                                             << "badrect" << true << noRect << QStringList{} << "";
    // The desk would also refuse for want of a rectangle, so the text proves that the argument
    // check comes first.
    QTest::newRow("by id: raw as a word") << "click_element_by_id" << QJsonObject{{"id", "el_4"}, {"raw", "yes"}}
                                          << "badrect" << true
                                          << "Invalid arguments for click_element_by_id: \"raw\" must be true or false, got "
                                             "the string \"yes\""
                                          << QStringList{} << "";
    // The refusal has to come before the cursor moves, hence no actions, not even a move that is
    // undone later.
    QTest::newRow("by id: raw on shell refused") << "click_element_by_id" << QJsonObject{{"id", "el_4"}, {"raw", true}}
                                                 << "rect shell" << true << "Refused: point (219, 209) is on the desktop/taskbar"
                                                 << QStringList{} << "";
    QTest::newRow("by id: raw on own window refused")
        << "click_element_by_id" << QJsonObject{{"id", "el_4"}, {"raw", true}} << "rect own" << true
        << "Refused: point (219, 209) is on tessary's own window \"Settings\"" << QStringList{} << "";
    // A mark's number is turned into the element id by putting "el_" in front, so mark 7 is el_7.
    // Answers keep speaking of "mark 7", the name the caller used.
    QTest::newRow("mark 7") << "click_mark" << QJsonObject{{"index", 7}} << "" << false
                            << "OK — mark 7 actioned via InvokePattern" << QStringList{"invoke el_7"} << "";
    // A whole number written as text is accepted as an index, while 2.5 in the next row is refused
    // by the argument check.
    QTest::newRow("mark numeric string") << "click_mark" << QJsonObject{{"index", "7"}} << "" << false
                                         << "OK — mark 7 actioned via InvokePattern" << QStringList{"invoke el_7"} << "";
    QTest::newRow("mark 2.5") << "click_mark" << QJsonObject{{"index", 2.5}} << "" << true
                              << "Invalid arguments for click_mark: \"index\" must be an integer, got the number 2.5"
                              << QStringList{} << "";
    // -1 is a proper integer and passes the argument check. The tool refuses it itself, with a
    // message of its own.
    QTest::newRow("mark -1") << "click_mark" << QJsonObject{{"index", -1}} << "" << true << "Invalid index"
                             << QStringList{} << "";
    QTest::newRow("mark missing") << "click_mark" << QJsonObject{} << "" << true
                                  << "Invalid arguments for click_mark: \"index\" is required (an integer)" << QStringList{}
                                  << "";
    QTest::newRow("mark raw label") << "click_mark" << QJsonObject{{"index", 4}, {"raw", true}} << "badrect" << true
                                    << "mark 4 has no bounding rectangle" << QStringList{} << "";
    // The match word is compared with its case: "Contains" is not "contains" and falls back to the
    // exact search. Without a handle the search is asked with 0.
    QTest::newRow("click_text Contains means exact")
        << "click_text" << QJsonObject{{"text", "Save"}, {"match", "Contains"}, {"verify", false}} << "" << false
        << "OK — clicked Button \"Save\" (id=el_2)" << QStringList{"clickByText Save exact 0"} << "";
    QTest::newRow("click_text contains") << "click_text" << QJsonObject{{"text", "Sa"}, {"match", "contains"}, {"hwnd", "12"}}
                                         << "" << false << "OK — clicked" << QStringList{"clickByText Sa contains 12"} << "";
    // The element was found but could not be pressed. Its id goes into the answer so the caller
    // can follow up with a raw click without searching again.
    QTest::newRow("click_text matched but failed")
        << "click_text" << QJsonObject{{"text", "Save"}} << "clickfail" << true
        << "Invoke failed [matched element id: el_2 — to send the pixel click instead call "
           "click_element_by_id{id:\"el_2\", raw:true}]"
        << QStringList{"clickByText Save exact 0"} << "";
    // Two is the number of characters, not of UTF-8 bytes, which would be six.
    QTest::newRow("type_text chinese") << "type_text" << QJsonObject{{"text", "你好"}} << "" << false
                                       << "Typed 2 character(s) into the focused control" << QStringList{"keys 你好"} << "";
    QTest::newRow("type_text empty") << "type_text" << QJsonObject{{"text", ""}} << "" << true
                                     << "text is required and must be non-empty" << QStringList{} << "";
    // The text has already been typed when Enter fails. The answer must be an error that says so,
    // or a caller might type the text a second time.
    QTest::newRow("type_text submit fails") << "type_text" << QJsonObject{{"text", "a"}, {"submit", true}} << "noenter"
                                            << true << "typed OK but pressEnter failed" << QStringList{"keys a", "keys \n"} << "";
    QTest::newRow("type_into by id: value pattern")
        << "type_into_element" << QJsonObject{{"id", "el_9"}, {"text", "hello"}, {"submit", true}} << "" << false
        << "Typed into id=el_9 via ValueSetValue + Enter. Read-back value: \"hello\"."
        << QStringList{"focus el_9", "set_value el_9 hello", "keys \n"} << "";
    // Setting the value would replace what is in the field, so keeping it means typing at the
    // caret. No set_value may appear in the list.
    QTest::newRow("type_into clear false types")
        << "type_into_element" << QJsonObject{{"id", "el_9"}, {"text", "x"}, {"clear", false}} << "" << false
        << "Typed into id=el_9 via SendInput." << QStringList{"focus el_9", "keys x"} << "";
    // The refused set_value is followed by typing, and the answer warns that the old content was
    // not cleared. Enter failing does not turn this into an error, unlike in type_text.
    QTest::newRow("type_into no value pattern: append, Enter fails quietly")
        << "type_into_element" << QJsonObject{{"id", "el_9"}, {"text", "x"}, {"submit", true}} << "novalue noenter" << false
        << "Typed into id=el_9 via SendInput (append — no ValuePattern, clear not applied)."
        << QStringList{"focus el_9", "set_value el_9 x", "keys x", "keys \n"} << "";
    // The unmatched automation id is passed over in favour of the name. "Search" equals the
    // button's name, yet the edit called "Search box" is chosen, because text has to go into a
    // field.
    QTest::newRow("type_into by name picks the edit")
        << "type_into_element" << QJsonObject{{"automation_id", "nope"}, {"name", "Search"}, {"text", "q"}} << "list"
        << false << "Typed into Edit \"Search box\" via ValueSetValue." << QStringList{"focus el_2", "set_value el_2 q"} << "";
    // With no name to fall back on, an unmatched automation id must fail before anything gets the
    // focus.
    QTest::newRow("type_into unmatched automation id")
        << "type_into_element" << QJsonObject{{"automation_id", "nope"}, {"text", "q"}} << "list" << true
        << "No field matching automation_id/name in target window." << QStringList{} << "";
    QTest::newRow("scroll into view") << "scroll_element_into_view" << QJsonObject{{"id", "el_3"}} << "" << false
                                      << "Scrolled id=el_3 into view." << QStringList{"scroll_into_view el_3"} << "";
}

void TestMcpWindowActions::elementActions()
{
    QFETCH(QString, tool);
    QFETCH(QJsonObject, args);
    QFETCH(QString, setup);
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(QStringList, actions);
    QFETCH(QString, acted);
    if (setup.contains("label"))
        m_desk.labels.insert("el_4", "Button \"Save\"");
    // The corners of the bad rectangle are swapped, giving a width and height of -4. The element
    // thus has a state but no usable area, which is a different case from an unknown id.
    if (setup.contains("rect") || setup.contains("badrect")) {
        uia::UiElementState st;
        st.rect = setup.contains("badrect") ? QRect(QPoint(10, 10), QPoint(5, 5)) : QRect(200, 200, 40, 20);
        m_desk.states.insert("el_4", st);
    }
    m_desk.shell = setup.contains("shell");
    if (setup.contains("own"))
        m_desk.own = "Settings";
    m_desk.invokeOk = !setup.contains("refuse");
    m_desk.enterOk = !setup.contains("noenter");
    m_desk.setValueOk = !setup.contains("novalue");
    // Present in every row, so a read-back of el_9 finds a value even when the text was typed and
    // not set.
    m_desk.values.insert("el_9", "hello");
    m_desk.clickHit = element("el_2", "Button", "Save");
    if (setup.contains("clickfail")) {
        m_desk.clickOk = false;
        m_desk.clickByTextError = "Invoke failed";
    }
    if (setup.contains("list"))
        m_desk.elements = {element("el_1", "Button", "Search"), element("el_2", "Edit", "Search box")};
    // The recorder gets the acted name; the result itself never shows it.
    QString recorded;
    // The observer refers to local variables of this slot, so it must not outlive the call.
    McpToolDispatcher::setCallObserver(
        [&](const QString&, const QJsonObject&, bool, const QString& name) { recorded = name; });
    const QJsonObject r = call(tool, args);
    // Taken away before the first check. The checks return from the slot on failure, and an
    // observer left in place would then write to a variable that no longer exists.
    McpToolDispatcher::setCallObserver(nullptr);
    QCOMPARE(isError(r), error);
    QVERIFY2(lastText(r).startsWith(text), qPrintable(lastText(r)));
    // The acted name travels inside the result on its way to the observer and has to be removed
    // before the caller sees it.
    QVERIFY(!r.contains(QStringLiteral("_actedElementName")));
    QCOMPARE(recorded, acted);
    QCOMPARE(m_desk.actions(), actions);
}

void TestMcpWindowActions::ocrTools_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("actions");
    // The window is at (100,100) and the frame has its size, so a box centre is just shifted by
    // 100. "Save  All" spans 20..101 by 10..30 with centre (60,20), giving (160,120). "Autosave"
    // has centre (50,50), giving (150,150).
    QTest::newRow("find: two hits, points in window")
        << "find_ocr_text" << QJsonObject{{"text", "save"}} << "" << false
        << "2 OCR match(es) for \"save\" in \"Editor\":\n  [0] \"Save  All\" → click at logical (160,120)\n"
           "  [1] \"Autosave\" → click at logical (150,150)\n"
        << QStringList{};
    // "Save  All" equals "saveall" once case and spaces are ignored. "Autosave" stays out, since
    // the whole text must be equal here.
    QTest::newRow("find: exact through normalising")
        << "find_ocr_text" << QJsonObject{{"text", "saveall"}, {"contains", false}} << "" << false
        << "1 OCR match(es) for \"saveall\"" << QStringList{};
    // Finding nothing is a valid result of a search, but the click tool in the next row has to
    // report it as an error because it did not do what was asked.
    QTest::newRow("find: no match is success") << "find_ocr_text" << QJsonObject{{"text", "zzz"}} << "" << false
                                              << "No OCR text matching \"zzz\" in window \"Editor\"." << QStringList{};
    QTest::newRow("click: no match is error") << "click_ocr_text" << QJsonObject{{"text", "zzz"}} << "" << true
                                              << "No OCR text matching \"zzz\" in window \"Editor\"." << QStringList{};
    // Handle 999 does not exist, so this text proves that the blank search is refused before the
    // window is looked up.
    QTest::newRow("find: blank text before anything") << "find_ocr_text" << QJsonObject{{"text", "  "}, {"hwnd", 999}}
                                                      << "" << true << "Missing 'text'" << QStringList{};
    QTest::newRow("find: hwnd 0 goes to resolver") << "find_ocr_text" << QJsonObject{{"text", "a"}, {"hwnd", 0}} << ""
                                                   << true << "Provide either 'hwnd'" << QStringList{};
    QTest::newRow("no hook") << "find_ocr_text" << QJsonObject{{"text", "a"}} << "nohook" << true
                             << "OCR is unavailable (Tessary GUI/OCR engine not running in this process)." << QStringList{};
    QTest::newRow("no capture") << "click_ocr_text" << QJsonObject{{"text", "a"}} << "nocapture" << true
                                << "Could not capture \"Editor\" (hwnd=11) for OCR: the capture returned nothing."
                                << QStringList{};
    QTest::newRow("hook error passed on") << "find_ocr_text" << QJsonObject{{"text", "a"}} << "ocrfail" << true
                                          << "OCR timeout" << QStringList{};
    // Two matches and no index: the tool lists the choices and clicks nothing, rather than guess
    // the first.
    QTest::newRow("click: ambiguous") << "click_ocr_text" << QJsonObject{{"text", "save"}} << "" << true
                                      << "Ambiguous: 2 OCR matches for \"save\" — pass index:N to pick one.\n  [0] \"Save  All\"\n  [1] \"Autosave\""
                                      << QStringList{};
    // The index is clamped to the last of the two matches. Nothing can be invoked at that point,
    // so the tool falls back to a pixel click and puts the cursor back.
    QTest::newRow("click: index 99 clamps, pixel click")
        << "click_ocr_text" << QJsonObject{{"text", "save"}, {"index", 99}} << "" << false
        << "clicked OCR text \"Autosave\" at logical (150,150) in \"Editor\"."
        << QStringList{"move 150,150", "click left at 150,150", "move 5,5"};
    // A negative index is clamped to the first match. Invoke would succeed on this desk, but it
    // cannot stand for a double click, so the pixel path is taken.
    QTest::newRow("click: index -1 first, double skips invoke")
        << "click_ocr_text" << QJsonObject{{"text", "save"}, {"index", -1}, {"double", true}} << "invoke" << false
        << "Double-clicked OCR text \"Save  All\" at logical (160,120)"
        << QStringList{"move 160,120", "click left x2 at 160,120", "move 5,5"};
    // The element under the text takes the invoke, so the list stays empty: no move, no click.
    QTest::newRow("click: invoked, cursor stays")
        << "click_ocr_text" << QJsonObject{{"text", "autosave"}} << "invoke" << false
        << "Invoked Button \"Save\" via UIA Invoke at OCR text \"Autosave\" (150,150) in \"Editor\" — cursor not moved" << QStringList{};
    QTest::newRow("click: disabled refused") << "click_ocr_text" << QJsonObject{{"text", "autosave"}} << "disabled"
                                             << true << "Refused: Button \"Save\" is disabled at OCR text \"Autosave\" (150,150)."
                                             << QStringList{};
    QTest::newRow("click: own window refused") << "click_ocr_text" << QJsonObject{{"text", "autosave"}, {"raw", true}}
                                               << "own" << true << "Refused: point (150, 150) is on tessary's own window"
                                               << QStringList{};
    // The box centre (5005,5005) plus the window's 100 lies far outside the desktop, and the point
    // is pulled back to its last pixel.
    QTest::newRow("click: clamped into the desktop")
        << "click_ocr_text" << QJsonObject{{"text", "far"}} << "" << false << "clicked OCR text \"far\" at logical (1919,1079)"
        << QStringList{"move 1919,1079", "click left at 1919,1079", "move 5,5"};
}

void TestMcpWindowActions::ocrTools()
{
    QFETCH(QString, tool);
    QFETCH(QJsonObject, args);
    QFETCH(QString, setup);
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(QStringList, actions);
    if (!setup.contains("nocapture"))
        m_desk.frames = {solid(800, 600, Qt::white)};
    if (!setup.contains("nohook")) {
        const bool fail = setup.contains("ocrfail");
        mcptools::ocrHook() = [fail](const QPixmap&, QList<McpToolDispatcher::OcrTextBox>* boxes, QString* e, int ms) {
            // The hook fails for a time limit other than 20000, so a tool passing another value
            // breaks the rows that need boxes.
            if (ms != 20000)
                return false;
            if (fail) {
                *e = QStringLiteral("OCR timeout");
                return false;
            }
            // The same three boxes are returned whatever is searched for. Picking the matches, and
            // their order, is the tool's work.
            boxes->append({QStringLiteral("Save  All"), QRect(QPoint(20, 10), QPoint(101, 30))});
            boxes->append({QStringLiteral("Autosave"), QRect(QPoint(30, 40), QPoint(70, 60))});
            boxes->append({QStringLiteral("far"), QRect(QPoint(5000, 5000), QPoint(5010, 5010))});
            return true;
        };
    }
    m_desk.invokeAtPoint = setup.contains("invoke") ? 0 : setup.contains("disabled") ? 2 : 1;
    if (setup.contains("own"))
        m_desk.own = "AI chat";
    const QJsonObject r = call(tool, args);
    QCOMPARE(isError(r), error);
    QVERIFY2(lastText(r).startsWith(text), qPrintable(lastText(r)));
    QCOMPARE(m_desk.actions(), actions);
    // The JSON list is part of an answer with matches. The "No OCR text" answers are successes
    // without it, hence the check for the marker.
    if (tool == QLatin1String("find_ocr_text") && !error && lastText(r).contains("JSON: ")) {
        const QJsonArray hits = jsonTail(lastText(r)).toArray();
        QVERIFY(!hits.isEmpty());
        QCOMPARE(hits.first().toObject().value("index").toInt(), 0);
        QVERIFY(hits.first().toObject().contains("clickX"));
    }
    // Text is read from a frame taken with policy 0, not with the comparing policy of the change
    // and idle waits. Rows refused early have no capture to check.
    if (!m_desk.policies.isEmpty())
        QCOMPARE(m_desk.policies.first(), 0);
}

void TestMcpWindowActions::textTools_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QString>("serviceText");
    QTest::addColumn<QString>("serviceError");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    // The first desktop entry, "op handle text max". It shows the limits as they reached the
    // desktop, after clamping, and is empty when the tool refused before asking.
    QTest::addColumn<QString>("asked");
    // The limit is raised from 5 to 10 here, taken from a string in the next row, and cut from
    // 5000 to 1000 in the one after.
    QTest::newRow("read foreground, max 5 -> 10") << "read_window_text" << QJsonObject{{"max", 5}} << "Text: hi" << ""
                                                  << false << "Text in foreground window:\nText: hi" << "read 0  10";
    QTest::newRow("read window, max \"50\"") << "read_window_text" << QJsonObject{{"hwnd", 12}, {"max", "50"}} << "a"
                                             << "" << false << "Text in window hwnd=12:\na" << "read 12  50";
    QTest::newRow("read max 5000 -> 1000") << "read_window_text" << QJsonObject{{"max", 5000}} << "a" << "" << false
                                           << "Text in foreground window" << "read 0  1000";
    // A title that is given but empty is not the same as no title: it goes to the window resolver,
    // which refuses it, and does not fall back to the front window.
    QTest::newRow("read empty title goes to resolver")
        << "read_window_text" << QJsonObject{{"title_contains", ""}} << "a" << "" << true << "Provide either" << "";
    // The desktop's own reason is passed on. Without one, as in the next row, the tool supplies
    // its own sentence. Both rows also fix the default limit of 300.
    QTest::newRow("read empty with reason") << "read_window_text" << QJsonObject{} << "" << "readWindowText not supported on this platform"
                                            << true << "readWindowText not supported on this platform" << "read 0  300";
    QTest::newRow("read empty") << "read_window_text" << QJsonObject{} << "" << "" << true
                                << "No readable text in target window" << "read 0  300";
    // The count in the heading is the full 5000, so the caller can tell that the 4000 characters
    // shown are not the whole selection.
    QTest::newRow("selection cut at 4000") << "get_selected_text" << QJsonObject{} << QString(5000, 'x') << "" << false
                                           << "Selected text (5000 chars):\n" + QString(4000, 'x') << "selected 0  0";
    QTest::newRow("selection error is an error") << "get_selected_text" << QJsonObject{} << ""
                                                 << "getSelectedText not supported on this platform" << true
                                                 << "getSelectedText not supported on this platform" << "selected 0  0";
    // An empty selection without a reason is an ordinary answer; with a reason, as in the row
    // before, it is an error.
    QTest::newRow("no selection") << "get_selected_text" << QJsonObject{} << "" << "" << false
                                  << "No text is currently selected." << "selected 0  0";
    // The text is 102 characters long with a space at either end. The desktop gets it unchanged,
    // spaces included, while the answer repeats the first 80: one space and 79 letters.
    QTest::newRow("select spaces kept, echo 80")
        << "select_text" << QJsonObject{{"text", " " + QString(100, 'y') + " "}} << "" << "" << false
        << "Selected \" " + QString(79, 'y') + "\". Copy it with press_key" << "select 0  " + QString(100, 'y') + "  0";
    QTest::newRow("select blank before target") << "select_text" << QJsonObject{{"text", "  "}, {"hwnd", 999}} << "" << ""
                                                << true << "Missing 'text'" << "";
    QTest::newRow("select fails") << "select_text" << QJsonObject{{"text", "a"}} << "" << "selectText not supported on this platform"
                                  << true << "selectText not supported on this platform" << "select 0 a 0";
}

void TestMcpWindowActions::textTools()
{
    QFETCH(QString, tool);
    QFETCH(QJsonObject, args);
    QFETCH(QString, serviceText);
    QFETCH(QString, serviceError);
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(QString, asked);
    m_desk.windowText = serviceText;
    m_desk.textError = serviceError;
    // Derived from the error text, so a row with an error also has a failing selection and no row
    // can set up the two at odds.
    m_desk.selectOk = serviceError.isEmpty();
    const QJsonObject r = call(tool, args);
    QCOMPARE(isError(r), error);
    QVERIFY2(lastText(r).startsWith(text), qPrintable(lastText(r).left(200)));
    // value(0) gives an empty string for an empty list, which is how the rows refused early
    // compare equal to "".
    QCOMPARE(m_desk.actions().value(0), asked);
}

void TestMcpWindowActions::dialogs_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("elapsed");
    const QString path = QStringLiteral("/home/u/a.txt");
    // The filename goes into the edit and the button is the one named after the action, not the OK
    // that is listed as well. The desk closes the dialog 100 ms after the press, and the remaining
    // 200 ms are spent before that wait.
    QTest::newRow("file dialog in front: fill, confirm, closed")
        << "handle_file_dialog" << QJsonObject{{"path", path}} << "front" << false
        << "File dialog: set path to '/home/u/a.txt', clicked \"Open\" — the dialog closed."
        << QStringList{"focus el_1", "set_value el_1 /home/u/a.txt", "invoke el_3"} << 300;
    QTest::newRow("behind others: brought forward, save")
        << "handle_file_dialog" << QJsonObject{{"path", path}, {"action", "save"}} << "behind" << false
        << "File dialog: set path to '/home/u/a.txt', clicked \"Save\" — the dialog closed. (the dialog was behind other "
           "windows — brought \"Save As\" forward first)"
        << QStringList{"activate 30", "focus el_1", "set_value el_1 /home/u/a.txt", "invoke el_4"} << 300;
    // The negative timeout counts as 0. The editor is in front during this row, and the empty list
    // proves that it received neither the path nor a key.
    QTest::newRow("no dialog: never types into the front window")
        << "handle_file_dialog" << QJsonObject{{"path", path}, {"timeout_ms", -5}} << "" << true
        << "No file dialog found within 0 ms" << QStringList{} << 0;
    QTest::newRow("no dialog within 1000") << "handle_file_dialog" << QJsonObject{{"path", path}, {"timeout_ms", 1000}}
                                           << "" << true << "No file dialog found within 1000 ms" << QStringList{} << 1000;
    // The search for the dialog may take no time at all, but once the dialog is found its field
    // gets a wait of its own, 2000 ms, as a dialog can appear before its controls do.
    QTest::newRow("no field by the 2000 deadline")
        << "handle_file_dialog" << QJsonObject{{"path", path}, {"timeout_ms", 0}} << "front nofield" << true
        << "Could not find the filename field in the dialog (is it a native Open/Save dialog?)." << QStringList{} << 2000;
    // set_value is refused, so the field is selected as a whole and typed over; without ctrl+a the
    // path would be added to what was there. The dialog then stays open, and 2200 is the 2 s wait
    // on top of the 200 ms before it.
    QTest::newRow("typed when no value pattern, still open after 2 s")
        << "handle_file_dialog" << QJsonObject{{"path", path}} << "front novalue stays" << true
        << "Set filename to '/home/u/a.txt' and clicked \"Open\", but the dialog \"打开\" is still open after 2 s"
        << QStringList{"focus el_1", "set_value el_1 /home/u/a.txt", "keys ctrl+a", "keys /home/u/a.txt", "invoke el_3"}
        << 2200;
    QTest::newRow("dismiss: default names, went away")
        << "dismiss_dialog" << QJsonObject{} << "front" << false
        << "Dismissed dialog \"打开\" by clicking \"OK\" — confirmed it went away." << QStringList{"invoke el_5"} << 150;
    // The button name is trimmed before it is compared. The window never closes on this desk, but
    // its buttons are gone at the first look, and that counts as dismissed at 0 ms.
    QTest::newRow("dismiss: one name, buttons vanish") << "dismiss_dialog" << QJsonObject{{"button_text", " Open "}}
                                                       << "front buttonsgo" << false << "Dismissed dialog \"打开\" by clicking \"Open\""
                                                       << QStringList{"invoke el_3"} << 0;
    // The click itself worked, so this is no error, but the answer must not claim that the dialog
    // went away.
    QTest::newRow("dismiss: still there after 1.5 s") << "dismiss_dialog" << QJsonObject{} << "front stays" << false
                                                      << "Clicked \"OK\" in \"打开\", but could NOT confirm"
                                                      << QStringList{"invoke el_5"} << 1500;
    QTest::newRow("dismiss: hwnd 0 to resolver") << "dismiss_dialog" << QJsonObject{{"hwnd", 0}} << "front" << true
                                                 << "Provide either" << QStringList{} << 0;
    QTest::newRow("dismiss: nothing matches") << "dismiss_dialog" << QJsonObject{{"button_text", "Nope"}} << "front"
                                              << true << "No matching button in \"打开\" (tried: Nope)." << QStringList{} << 0;
}

void TestMcpWindowActions::dialogs()
{
    QFETCH(QString, tool);
    QFETCH(QJsonObject, args);
    QFETCH(QString, setup);
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(QStringList, actions);
    QFETCH(int, elapsed);
    winquery::WindowInfo dialog = window(30, setup.contains("behind") ? "Save As" : "打开", QRect(300, 300, 600, 400));
    // The class name that Windows gives to its standard dialog windows. The title alone would not
    // do, as one of the two used here is in Chinese.
    dialog.className = QStringLiteral("#32770");
    m_desk.windows.prepend(dialog);
    if (setup.contains("front"))
        m_desk.fg = dialog;
    // Rows that mention neither place have no dialog at all, so it is taken out of the list again.
    if (!setup.contains("behind") && !setup.contains("front"))
        m_desk.windows.removeFirst();
    if (!setup.contains("nofield"))
        // OK first: buttons are tried from the last one, so the action's own
        // caption wins over the shared OK.
        m_desk.elements = {element("el_5", "Button", "OK"), element("el_1", "Edit", "File name:", "1148"),
                           element("el_2", "ComboBox", "Type"), element("el_3", "Button", "Open"),
                           element("el_4", "Button", "Save")};
    m_desk.setValueOk = !setup.contains("novalue");
    // Typing does not change the stored values, so the path is put there beforehand. Otherwise the
    // read-back would say that the typed text did not arrive.
    if (setup.contains("novalue"))
        m_desk.values.insert("el_1", QStringLiteral("/home/u/a.txt"));
    // -1 keeps the dialog open, -2 keeps the window but empties its element list after the press,
    // and 100 closes it that many milliseconds after the press.
    m_desk.closesAfterPressMs = setup.contains("stays") ? -1 : setup.contains("buttonsgo") ? -2 : 100;
    const QJsonObject r = call(tool, args);
    QCOMPARE(isError(r), error);
    QVERIFY2(lastText(r).startsWith(text), qPrintable(lastText(r)));
    QCOMPARE(m_desk.actions(), actions);
    QCOMPARE(m_desk.elapsed(), qint64(elapsed));
}

void TestMcpWindowActions::diagnoseCoordinates_data()
{
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("json");
    // The inclusive edges are 899 and 699, so the middle is (499,399). Scaled by 1.25 that is
    // 623.75 and 498.75, rounded to (624,499). The ratio comes from the widths: 1000 / 800 = 1.25.
    QTest::newRow("scale 1.25") << QJsonObject{} << QRect(100, 100, 800, 600) << 1.25 << false
                                << "Coordinates for \"Editor\" (hwnd=11): logical rect (use THIS for click/list_visible_windows) "
                                   "(100,100 800x600); physical rect in device pixels (125,125 1000x750); DPR=1.25 on screen"
                                << "{\"dpr\":1.25,\"h\":600,\"lx\":499,\"ly\":399,\"px\":624,\"py\":499}";
    // The width is 5 - 10 + 1 = -4, so there is no sensible ratio and 0 is reported instead of a
    // negative or infinite one. The height is 11, and the middle is (10 + 5) / 2 = 7 and (10 + 20)
    // / 2 = 15.
    QTest::newRow("inverted rect: dpr 0") << QJsonObject{} << QRect(QPoint(10, 10), QPoint(5, 20)) << 1.0 << false
                                          << "DPR=0.00" << "{\"dpr\":0,\"h\":11,\"lx\":7,\"ly\":15,\"px\":7,\"py\":15}";
    // The middle of -5 and 0 is -2 with C++ integer division. Rounding down would give -3, so this
    // row fixes the direction for windows left of the main screen.
    QTest::newRow("test point truncates toward zero")
        << QJsonObject{} << QRect(QPoint(-5, 0), QPoint(0, 9)) << 1.0 << false << "(-5,0 6x10)"
        << "{\"dpr\":1,\"h\":10,\"lx\":-2,\"ly\":4,\"px\":-2,\"py\":4}";
    QTest::newRow("empty title goes to resolver") << QJsonObject{{"title_contains", ""}} << QRect(0, 0, 10, 10) << 1.0
                                                  << true << "Provide either" << "";
    QTest::newRow("no foreground") << QJsonObject{} << QRect() << 1.0 << true << "No foreground window" << "";
}

void TestMcpWindowActions::diagnoseCoordinates()
{
    QFETCH(QJsonObject, args);
    QFETCH(QRect, rect);
    QFETCH(double, scale);
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(QString, json);
    // A null rectangle stands for "no window in front". The inverted one is not null, because its
    // width is -4 and not 0, and so it reaches the tool.
    if (rect.isNull())
        m_desk.fg = winquery::WindowInfo();
    else
        m_desk.fg.rect = rect;
    // Takes the installed seam, replaces a single function and installs it again, so the rest of
    // the fake desktop keeps working. cleanup() removes the changed seam as well.
    desktop::Seam s = desktop::seam();
    // Rounded, so the corners of an 800-wide window at 1.25 lie 1000 apart.
    s.toPhysical = [scale](const QPoint& p) { return QPoint(qRound(p.x() * scale), qRound(p.y() * scale)); };
    desktop::setSeam(s);
    const QJsonObject r = call(QStringLiteral("diagnose_coordinates"), args);
    QCOMPARE(isError(r), error);
    QVERIFY2(lastText(r).contains(text), qPrintable(lastText(r)));
    // Error rows have no JSON to read, so they end here.
    if (json.isEmpty())
        return;
    const QJsonObject o = jsonTail(lastText(r)).toObject();
    const QJsonObject t = o.value("testPoint").toObject();
    // QJsonObject keeps its keys sorted, so the compact text has a fixed order and can be compared
    // with a string. The expected strings must list their keys alphabetically.
    const QJsonObject got{{"dpr", o.value("dpr")},
                          {"h", o.value("logical").toObject().value("h")},
                          {"lx", t.value("logicalX")},
                          {"ly", t.value("logicalY")},
                          {"px", t.value("physicalX")},
                          {"py", t.value("physicalY")}};
    QCOMPARE(QString::fromUtf8(QJsonDocument(got).toJson(QJsonDocument::Compact)), json);
    // Fixes the number of top-level fields, so one that is added or dropped is noticed even though
    // just a few values are compared above.
    QCOMPARE(o.keys().size(), 8);
}

void TestMcpWindowActions::waitForElement_data()
{
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<int>("appearsAt");  // call index from which the element is listed; -1 never
    QTest::addColumn<QString>("findError");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("elapsed");
    // The polls run at 0, 200 and 400 ms, so call index 2 is the third one and the answer comes at
    // 400.
    QTest::newRow("appears on the third poll")
        << QJsonObject{{"text", "Done"}} << 2 << "" << false
        << "Condition 'appear' met after 400ms (matched Button \"Done\", id=el_8)." << 400;
    // Both limits are raised to their minimum. Running into the timeout is an answer, not an
    // error, and it tells how many elements match at the end.
    QTest::newRow("name used, timeout 50 -> 200, poll 10 -> 50")
        << QJsonObject{{"name", "Done"}, {"timeout_ms", 50}, {"poll_ms", 10}} << -1 << "" << false
        << "TIMEOUT: condition 'appear' NOT met after 200ms (0 match(es) now)." << 200;
    // The poll interval is cut to 2000, so the second poll, which finds the element, is at 2000
    // ms.
    QTest::newRow("poll 9000 -> 2000") << QJsonObject{{"text", "Done"}, {"poll_ms", 9000}} << 1 << "" << false
                                       << "Condition 'appear' met after 2000ms" << 2000;
    QTest::newRow("disappear") << QJsonObject{{"text", "Done"}, {"condition", "disappear"}} << -1 << ""
                               << false << "Condition 'disappear' met after 0ms." << 0;
    QTest::newRow("a condition not declared") << QJsonObject{{"text", "Done"}, {"condition", "visible"}} << 0 << "" << true
                                              << "Invalid arguments for wait_for_element: \"condition\" must be one of "
                                                 "\"appear\", \"disappear\", \"enabled\", got the string \"visible\""
                                              << 0;
    // The element is listed from the start but disabled until call index 3. Polls at 0, 200, 400
    // and 600 put that at 600 ms.
    QTest::newRow("enabled waits for enabled") << QJsonObject{{"text", "Done"}, {"condition", "enabled"}} << 0 << ""
                                               << false << "Condition 'enabled' met after 600ms" << 600;
    // An empty list together with an error means that the desktop could not look. Without this
    // check a wait for something to disappear would report success on a desktop that cannot see
    // elements.
    QTest::newRow("layer error answered at once, not 'disappear met'")
        << QJsonObject{{"text", "Done"}, {"condition", "disappear"}} << -1
        << "UI element enumeration not supported on this platform" << true
        << "UI element enumeration not supported on this platform" << 0;
    QTest::newRow("layer error, no full wait") << QJsonObject{{"text", "Done"}} << -1
                                               << "UI element enumeration not supported on this platform" << true
                                               << "UI element enumeration not supported on this platform" << 0;
    QTest::newRow("nothing to match") << QJsonObject{{"condition", "appear"}} << -1 << "" << true
                                      << "Provide at least one of: text/name, automation_id, control_type" << 0;
    // A handle that is not on screen is refused at once when waiting for something to appear. In
    // the next row the same handle fulfils "disappear", since the element went with its window.
    QTest::newRow("closed hwnd, appear: resolver at once")
        << QJsonObject{{"text", "Done"}, {"hwnd", 77}} << 0 << "" << true << "hwnd 77 is not a valid window" << 0;
    QTest::newRow("closed hwnd, disappear") << QJsonObject{{"text", "Done"}, {"hwnd", 77}, {"condition", "disappear"}}
                                            << 0 << "" << false
                                            << "Condition 'disappear' met after 0ms — the target window itself is gone." << 0;
    // A title, unlike a handle, may still turn up later, so the tool waits the full second for the
    // window before it gives the resolver's message.
    QTest::newRow("title never appears") << QJsonObject{{"text", "Done"}, {"title_contains", "Dialog"}, {"timeout_ms", 1000}}
                                         << 0 << "" << true
                                         << "No window on screen whose title contains \"Dialog\" (minimised and hidden windows are not on screen). Call list_visible_windows to see available titles."
                                         << 1000;
}

void TestMcpWindowActions::waitForElement()
{
    QFETCH(QJsonObject, args);
    QFETCH(int, appearsAt);
    QFETCH(QString, findError);
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(int, elapsed);
    const bool enabledLater = args.value("condition").toString() == QLatin1String("enabled");
    // Captures by value, because the function is kept in m_desk and is still there after this slot
    // has returned.
    m_desk.find = [appearsAt, enabledLater](int n) {
        QList<uia::UiElement> m;
        if (appearsAt >= 0 && n >= appearsAt) {
            uia::UiElement e = element("el_8", "Button", "Done");
            // For the "enabled" rows the element becomes usable at call index 3; for the others it
            // is enabled from its first appearance.
            e.enabled = !enabledLater || n >= 3;
            m << e;
        }
        return m;
    };
    m_desk.findError = findError;
    const QJsonObject r = call(QStringLiteral("wait_for_element"), args);
    QCOMPARE(isError(r), error);
    QVERIFY2(lastText(r).startsWith(text), qPrintable(lastText(r)));
    QCOMPARE(m_desk.elapsed(), qint64(elapsed));
}

void TestMcpWindowActions::worstCasesInsideReplyWait_data()
{
    // The longest run of each blocking tool beside the sidecar's reply wait
    // for the same arguments (max(30 s, timeout_ms + 15 s)).
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QString>("setup");
    QTest::newRow("file dialog: 15 s search, field never sticks")
        << "handle_file_dialog" << QJsonObject{{"path", "/x"}, {"timeout_ms", 15000}} << "late nostick";
    // The same run with the timeout as text. The tool accepts it as a number, so the reply wait
    // has to do so too, or it would fall back to a shorter limit than the tool uses.
    QTest::newRow("file dialog: timeout as text") << "handle_file_dialog"
                                                  << QJsonObject{{"path", "/x"}, {"timeout_ms", "15000"}} << "late nostick";
    QTest::newRow("file dialog: stays open") << "handle_file_dialog" << QJsonObject{{"path", "/x"}, {"timeout_ms", 15000}}
                                             << "late stays";
    QTest::newRow("change: timeout as text, settle 3000")
        << "wait_for_change" << QJsonObject{{"hwnd", 11}, {"timeout_ms", "30000"}, {"settle_ms", 3000}} << "changelate";
    QTest::newRow("change: 30000, slow captures")
        << "wait_for_change" << QJsonObject{{"hwnd", 11}, {"timeout_ms", 30000}, {"settle_ms", 3000}} << "changelate slow";
    QTest::newRow("element: 30000 as text, poll 2000")
        << "wait_for_element" << QJsonObject{{"text", "x"}, {"timeout_ms", "30000"}, {"poll_ms", 2000}} << "";
    QTest::newRow("element: window never appears")
        << "wait_for_element" << QJsonObject{{"text", "x"}, {"title_contains", "Nope"}, {"timeout_ms", 30000}, {"poll_ms", 2000}} << "";
    QTest::newRow("idle: 15000") << "wait_for_ui_idle" << QJsonObject{{"hwnd", 11}, {"timeout_ms", 60000}} << "flicker";
}

void TestMcpWindowActions::worstCasesInsideReplyWait()
{
    QFETCH(QString, tool);
    QFETCH(QJsonObject, args);
    QFETCH(QString, setup);
    const QPixmap white = solid(384, 384, Qt::white);
    if (setup.contains("late")) {
        // The dialog turns up just before the search ends.
        winquery::WindowInfo d = window(30, "Open", QRect(0, 0, 500, 400));
        d.className = "#32770";
        m_desk.windows << d;
        m_desk.goneAt = 14990;  // the editor leaves the front ...
        desktop::Seam s = desktop::seam();
        auto fg = s.foreground;
        s.foreground = [this, d] { return m_desk.elapsed() >= 14990 ? d : m_desk.fg; };
        desktop::setSeam(s);
        m_desk.elements = {element("el_1", "Edit", "File name:", "1148"), element("el_3", "Button", "Open")};
        m_desk.closesAfterPressMs = -1;
        if (setup.contains("nostick"))
            m_desk.setValueOk = false, m_desk.typeOk = true;  // read back stays empty
        else
            m_desk.values.insert("el_1", "/x");
    }
    if (setup.contains("changelate")) {
        QList<QPixmap> frames;
        for (int i = 0; i < 2000; ++i)
            frames << white;
        m_desk.frames = frames;
        m_desk.frames << cellsBlack(QRect(QPoint(0, 0), QPoint(10, 10)));
        m_desk.captureCost = setup.contains("slow") ? 40 : 0;
    }
    // The two patterns have no white pixel in common and differ in 16 bits, too far apart to pass
    // as flicker, so the window keeps changing. A single repeated frame would settle within a few
    // samples.
    if (setup.contains("flicker")) {
        for (int i = 0; i < 400; ++i)
            m_desk.frames << pattern8(i % 2 ? 0xFFull : 0xFF00000000ull);
    }
    // With no error text an empty search result is a plain miss, so the element wait polls on
    // until its timeout instead of answering at once.
    m_desk.findError.clear();
    const QJsonObject r = call(tool, args);
    // Worked out from the same arguments and the tool's own input schema. For timeout_ms 15000 it
    // is max(30000, 15000 + 15000) = 30000, and for 30000 it is 45000.
    const int limit = mcpproto::replyWaitMs(args, McpToolDispatcher::instance().spec(tool)->inputSchema);
    // Two seconds are kept free for passing the answer back, so a limit of 30000 allows a run of
    // at most 28000. The time is that of the fake clock, so the real machine's speed plays no
    // part.
    QVERIFY2(m_desk.elapsed() <= limit - 2000,
             qPrintable(QStringLiteral("%1 ms of %2 ms: %3").arg(m_desk.elapsed()).arg(limit).arg(lastText(r).left(160))));
}

void TestMcpWindowActions::platformAnswersAtOnce()
{
    // The real desktop of this build: a window is captured from the screen,
    // but there are no UI elements, no typing, no native dialogs; those
    // tools say so before anything else.
    desktop::setSeam({});
    QWidget probe;
    probe.setWindowTitle(QStringLiteral("Probe window"));
    probe.resize(300, 200);
    probe.show();
    QVERIFY(test::waitExposed(&probe));
    // A shown window may take a moment to reach the window list. Either the probe is known by its
    // id or the list has something in it; without the wait a lookup by title could run too early.
    QTRY_VERIFY_WITH_TIMEOUT(winquery::windowInfo(quint64(probe.winId())).hwnd != 0
                                 || !winquery::listWindowsIncludingMinimized().isEmpty(),
                             5000);
    const QJsonObject target{{"title_contains", "Probe window"}};
    // Adds the probe's title to a case's arguments. The target is inserted last, so it would
    // replace a title_contains that the case had set itself.
    auto with = [&](QJsonObject o) {
        for (auto it = target.begin(); it != target.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    };
    // An engine that works but recognises nothing. The OCR cases thus get past the check for an
    // engine and have to capture the real window before they can say that there is no match.
    mcptools::ocrHook() = [](const QPixmap&, QList<McpToolDispatcher::OcrTextBox>*, QString*, int) { return true; };
    // When text equals the tool's name, the case expects the sentence saying that the tool is not
    // supported on this desktop; otherwise text is the start of the answer itself.
    struct Case {
        const char* tool;
        QJsonObject args;
        bool error;
        const char* text;
    };
    const QString elements = QStringLiteral(" is not supported on this desktop: Tessary cannot read the UI elements");
    const QString keys = QStringLiteral(" is not supported on this desktop: Tessary cannot type or press keys");
    const QList<Case> cases = {
        {"wait_for_change", with({{"timeout_ms", 300}}), false, "NO CHANGE in \"Probe window\""},
        {"wait_for_element", {{"text", "OK"}}, true, "wait_for_element"},
        {"read_window_text", {}, true, "read_window_text"},
        {"get_selected_text", {}, true, "get_selected_text"},
        {"select_text", {{"text", "a"}}, true, "select_text"},
        {"click_element_by_id", {{"id", "el_1"}, {"raw", true}}, true, "click_element_by_id"},
        {"click_mark", {{"index", 1}}, true, "click_mark"},
        {"click_text", {{"text", "OK"}}, true, "click_text"},
        {"type_text", {{"text", "a"}}, true, "type_text"},
        {"type_into_element", {{"id", "el_1"}, {"text", "a"}}, true, "type_into_element"},
        {"scroll_element_into_view", {{"id", "el_1"}}, true, "scroll_element_into_view"},
        {"dismiss_dialog", with({}), true, "dismiss_dialog"},
        {"handle_file_dialog", {{"path", "/tmp/a"}, {"timeout_ms", 0}}, true, "handle_file_dialog"},
        {"find_ocr_text", with({{"text", "a"}}), false, "No OCR text matching \"a\" in window \"Probe window\"."},
        {"click_ocr_text", with({{"text", "a"}}), true, "No OCR text matching \"a\" in window \"Probe window\"."},
    };
    for (const Case& c : cases) {
        // Real time, since the fake clock is gone together with the seam. A refusal that came
        // after a tool's full wait would pass the text check and fail this one.
        QElapsedTimer t;
        t.start();
        const QJsonObject r = call(QString::fromLatin1(c.tool), c.args);
        const QString text = lastText(r);
        QVERIFY2(isError(r) == c.error, qPrintable(QStringLiteral("%1: %2").arg(c.tool, text)));
        QString start = QString::fromUtf8(c.text);
        // type_text is the one tool here whose refusal speaks of typing. The others,
        // type_into_element and select_text among them, fail for want of UI elements and are
        // expected to say that.
        if (start == QLatin1String(c.tool))
            start += QLatin1String(c.tool) == QLatin1String("type_text") ? keys : elements;
        QVERIFY2(text.startsWith(start), qPrintable(QStringLiteral("%1: %2").arg(c.tool, text)));
        // Without a wait: the shortest of the tools' waits is 3 s.
        QVERIFY2(t.elapsed() < test::scaledMs(2500), c.tool);
    }
    // A still window settles.
    const QJsonObject idle = call(QStringLiteral("wait_for_ui_idle"), with({}));
    QVERIFY2(!isError(idle) && lastText(idle).startsWith(QStringLiteral("UI SETTLED for window \"Probe window\"")),
             qPrintable(lastText(idle)));
    // Without the engine the same search has to say that OCR is unavailable. Together with the
    // case above this keeps "no engine" and "no match" apart on the real desktop.
    mcptools::ocrHook() = nullptr;
    const QJsonObject r = call(QStringLiteral("find_ocr_text"), with({{"text", "a"}}));
    QVERIFY(lastText(r).startsWith("OCR is unavailable"));
}

// The test class is defined in this source file and uses Q_OBJECT, so the generated moc code is
// included right after this line; without it the class would not link.
TESSARY_TEST_MAIN(TestMcpWindowActions)
#include "tst_mcpwindowactions.moc"
