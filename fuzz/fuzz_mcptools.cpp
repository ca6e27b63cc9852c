// Tool calls as any local MCP client can make them: a tool name and JSON
// arguments, taken through the one road every call takes (the registry with
// every built-in family and the workflow tools, the gates, the check of the
// arguments against the tool's schema, the handler, the verdict and the
// audit row). Whatever a tool asks of the desktop is answered by a made-up
// desktop through the seams the tests use (windows, UI elements, pointer,
// keys, capture, clock; OCR, background desktop, recording, overlay and
// presence hooks); the process has no display and may start no program, so
// nothing a call does reaches the user's session.
//
// Input: the first byte sets the desktop (bit 0 UI elements, 1 keys, 2 drag,
// 3 window control, 4 two screens at ratio 2, 5 OCR answers, 6 background
// desktop, 7 a user at the keyboard); then one call a line, the tool's name
// and its arguments as a JSON object ("get_shot {\"id\":1}"). Every input
// starts from the same history: three shots, nothing else.
//
// Every call must come back as a tool result (content items of text or
// image), with one audit row or more, and no handler may throw; the
// arguments a handler got pass the schema check again unchanged.
//
// TESSARY_FUZZ_VERBOSE=1 shows each call and its answer.
// TESSARY_FUZZ_WRITE_SEEDS=<this folder, fuzz/> writes, instead of fuzzing,
// one or two inputs per tool made from its schema into
// corpus/fuzz_mcptools/ (beside the seeds written by hand, which go through
// several tools) and the dictionary of names, keys and values into
// dict/fuzz_mcptools.dict.

#include "core/configmanager.h"
#include "fuzz/fuzzhistory.h"
#include "fuzz/fuzzisolation.h"
#include "fuzz/fuzzsupport.h"
#include "history/storagedb.h"
#include "history/storageservice.h"
#include "mcp/mcpargcheck.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_families.h"
#include "workflow/workflowhooks.h"
#include "workflow/workflowplayer.h"
#include "workflow/workflowrecorder.h"
#include "workflow/workflowstore.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSet>
#include <QTimer>

#include <atomic>

using namespace tessary;
using namespace tessary::mcptools;

namespace {

// Counts non-empty lines and not finished calls: a line whose JSON cannot be read uses up one of
// the six as well.
constexpr int kMaxCalls = 6;
// Ids 1 to 3 in the history and entries 0 to 2 of g_shotFiles both follow from this count, so
// seeding, restoring and the file names must all use it.
constexpr int kShots = 3;

// The bits are read at two moments. kElements, kKeys, kDrag and kWindowControl decide in
// installDesk() whether a function of the seam is set at all; the other four are asked each time a
// seam function or hook runs.
enum Scene : uint8_t {
    kElements = 1,
    kKeys = 2,
    kDrag = 4,
    kWindowControl = 8,
    kTwoScreens = 16,
    kOcr = 32,
    kBackground = 64,
    kUserPresent = 128,
};

QString g_home;
// TESSARY_FUZZ_VERBOSE=1: every call and the start of its answer on
// standard error, for reading what an input does.
bool g_verbose = false;
// Entry i is the file of the shot with id i + 1. Filled once at startup, before seedHistory()
// reads it.
QStringList g_shotFiles;

// The picture depends on nothing but its size and seed, so resetHistory() can draw a deleted shot
// again exactly. With seed 40 the top left pixel has red 40, green 40 * 3 = 120 and blue 0.
QImage pattern(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Format_RGB32 keeps one 32-bit value per pixel, which is what lets a scan line be written
        // as an array of QRgb.
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb((x * 7 + seed) & 255, (y * 5 + seed * 3) & 255, ((x / 8) ^ (y / 8)) * 40 & 255);
    }
    return image;
}

// The name goes through UTF-8 because one label is not Latin; id and type are plain ASCII. The
// automation id is derived from the id, so "e1" is also found as "e1-auto".
uia::UiElement element(const char* id, const char* name, const char* type, const QRect& rect,
                       QStringList patterns, bool enabled = true)
{
    uia::UiElement e;
    e.id = QString::fromLatin1(id);
    e.name = QString::fromUtf8(name);
    e.controlType = QString::fromLatin1(type);
    e.automationId = e.id + QStringLiteral("-auto");
    e.className = QStringLiteral("Widget");
    e.rect = rect;
    e.patterns = std::move(patterns);
    e.enabled = enabled;
    return e;
}

// The made-up desktop: two windows, a few UI elements, a clock that moves
// only when a tool sleeps. Tools that wait ask it from threads of their
// own, so everything in it is behind one lock.
struct Desk {
    // Not recursive: has(), window(), find(), all() and picture() each take it, so code that
    // already holds it must not call them or it blocks for good.
    QMutex lock;
    uint8_t scene = 0;
    // Milliseconds as the tools see them. Besides sleeps, each picture moves it by 15.
    qint64 now = 1000000;
    int captures = 0;
    QPoint cursor{5, 5};
    // Text put into elements by the "set_value" action, by element id. An id without an entry
    // counts as an element that has no value yet.
    QHash<QString, QString> values;
    QList<winquery::WindowInfo> windows;
    QList<uia::UiElement> elements;

    // Puts back everything a former input may have changed, so that the same bytes give the same
    // run. It has to come before installDesk(), which reads the scene to choose the functions it
    // sets.
    void reset(uint8_t s)
    {
        QMutexLocker hold(&lock);
        scene = s;
        now = 1000000;
        captures = 0;
        cursor = QPoint(5, 5);
        values.clear();
        winquery::WindowInfo editor;
        editor.hwnd = 11;
        editor.title = QStringLiteral("Editor — notes.txt");
        editor.rect = QRect(100, 80, 320, 240);
        editor.className = QStringLiteral("editor");
        editor.pid = 4242;
        editor.process = QStringLiteral("editor");
        editor.foreground = true;
        // Copied from the editor so that both windows share one process and pid, as a dialog and
        // its owner do; what must differ is set below.
        winquery::WindowInfo dialog = editor;
        dialog.hwnd = 12;
        dialog.title = QStringLiteral("Save As");
        dialog.rect = QRect(180, 140, 240, 160);
        dialog.foreground = false;
        dialog.className = QStringLiteral("dialog");
        windows = {editor, dialog};
        // All five rectangles lie inside the dialog and none overlap, so a point hits one element
        // at most. "e4" is the only disabled one and thus the only way to the "disabled" answers
        // below.
        elements = {
            element("e1", "OK", "Button", QRect(200, 260, 60, 24), {QStringLiteral("Invoke")}),
            element("e2", "Cancel", "Button", QRect(270, 260, 60, 24), {QStringLiteral("Invoke")}),
            element("e3", "File name:", "Edit", QRect(190, 170, 200, 22), {QStringLiteral("Value")}),
            element("e4", "保存", "Button", QRect(340, 260, 60, 24), {QStringLiteral("Invoke")}, false),
            element("e5", "Remember", "CheckBox", QRect(190, 200, 120, 20), {QStringLiteral("Toggle")}),
        };
    }
    bool has(uint8_t bit)
    {
        QMutexLocker hold(&lock);
        return scene & bit;
    }
    // Hands out a copy, which stays valid after the lock is released. Handle 0 matches nothing,
    // and an unknown handle gives an empty WindowInfo, whose hwnd callers compare with 0.
    winquery::WindowInfo window(quint64 hwnd)
    {
        QMutexLocker hold(&lock);
        for (const winquery::WindowInfo& w : std::as_const(windows)) {
            if (hwnd && w.hwnd == hwnd)
                return w;
        }
        return {};
    }
    std::optional<uia::UiElement> find(const QString& id)
    {
        QMutexLocker hold(&lock);
        for (const uia::UiElement& e : std::as_const(elements)) {
            if (e.id == id)
                return e;
        }
        return std::nullopt;
    }
    // A copy of the list, so callers can walk it without holding the lock and are free to call
    // find() or has() meanwhile.
    QList<uia::UiElement> all()
    {
        QMutexLocker hold(&lock);
        return elements;
    }
    // Each capture differs from the one before now and then, so waits for
    // a change and for a still screen both end.
    QPixmap picture(const QSize& size)
    {
        // Declared outside the block so that the number is taken under the lock but the drawing,
        // the slow part, is done without it.
        int n;
        {
            QMutexLocker hold(&lock);
            n = captures++;
            // Time passes with captures too, so a loop that takes pictures without sleeping still
            // gets to its deadline.
            now += 15;
        }
        // Integer division keeps the picture the same for three captures in a row: captures 0, 1
        // and 2 use seed 0, captures 3, 4 and 5 use seed 17.
        return QPixmap::fromImage(pattern(size.width(), size.height(), (n / 3) * 17));
    }
};

// Global because the functions in the seam capture nothing and reach the desktop by this name.
Desk g_desk;

// Builds a fresh Seam for each input, so a function set for one scene does not linger in the next.
// Functions whose scene bit is off stay unset, which stands for a desktop without that ability.
void installDesk()
{
    desktop::Seam s;
    s.foreground = [] { return g_desk.window(11); };
    s.lookup = [](quint64 hwnd) { return g_desk.window(hwnd); };
    s.list = [](bool* stacked) {
        if (stacked)
            *stacked = true;
        QMutexLocker hold(&g_desk.lock);
        return g_desk.windows;
    };
    // The empty pixmap is what tells that the handle is unknown; the confidence is Good in either
    // case.
    s.capture = [](quint64 hwnd, FrameConfidence* confidence, FramePolicy) {
        const winquery::WindowInfo w = g_desk.window(hwnd);
        if (confidence)
            *confidence = FrameConfidence::Good;
        return w.hwnd ? g_desk.picture(w.rect.size()) : QPixmap();
    };
    s.screens = [] {
        const bool two = g_desk.has(kTwoScreens);
        QList<ScreenSnapshot> out;
        for (int i = 0; i < (two ? 2 : 1); ++i) {
            // At ratio 2 the second screen has the logical rectangle (640, 0, 640, 400) and the
            // physical one (1280, 0, 1280, 800).
            const qreal ratio = two ? 2.0 : 1.0;
            ScreenSnapshot shot;
            shot.geometry = QRect(i * 640, 0, 640, 400);
            shot.screenGeometry = shot.geometry;
            shot.physicalRect = QRect(int(i * 640 * ratio), 0, int(640 * ratio), int(400 * ratio));
            // Drawn in physical pixels and then given the ratio, so its logical size is again that
            // of the geometry. Each screen uses up one capture number.
            shot.pixmap = g_desk.picture(shot.physicalRect.size());
            shot.pixmap.setDevicePixelRatio(ratio);
            out << shot;
        }
        return out;
    };
    if (g_desk.has(kWindowControl)) {
        // Only tells whether the handle exists. The window list stays as it is, so a moved or
        // closed window is still found where it was.
        s.control = [](const QString&, quint64 hwnd, const QRect&) { return g_desk.window(hwnd).hwnd != 0; };
    }
    if (g_desk.has(kElements)) {
        s.listElements = [](quint64 hwnd, int maxCount, QString* error) {
            // Handle 0 means no particular window and is let through; only a handle that is given
            // and unknown is an error. Both windows list the same elements.
            if (!g_desk.window(hwnd).hwnd && hwnd) {
                *error = QStringLiteral("no such window");
                return QList<uia::UiElement>();
            }
            // QList::mid() takes a negative length as "all the rest", so the count is raised to 0
            // first; a negative maxCount then gives an empty list.
            return g_desk.all().mid(0, qMax(0, maxCount));
        };
        s.elementFromPoint = [](const QPoint& p, uia::UiElement* e, QList<QString>* ancestry, QString* error) {
            for (const uia::UiElement& el : g_desk.all()) {
                if (el.rect.contains(p)) {
                    *e = el;
                    *ancestry = {QStringLiteral("Save As"), QStringLiteral("Pane")};
                    return true;
                }
            }
            *error = QStringLiteral("no element at that point");
            return false;
        };
        // Gives 0 when the element took the action, 1 when no element is at the point and 2 when
        // the element there is disabled. Point (210, 270) falls on "e1" and gives 0; (350, 270)
        // falls on "e4" and gives 2.
        s.invokeAtPoint = [](const QPoint& p, uia::UiElement* e, QString* pattern, QString* reason) {
            for (const uia::UiElement& el : g_desk.all()) {
                if (el.rect.contains(p)) {
                    *e = el;
                    if (!el.enabled) {
                        *reason = QStringLiteral("disabled");
                        return 2;
                    }
                    *pattern = el.patterns.value(0);
                    // QList::value() gives an empty string for an element without patterns, where
                    // indexing would be out of range.
                    return 0;
                }
            }
            return 1;
        };
        // Uses the same codes as invokeAtPoint, so a probe and the action after it agree on the
        // same point.
        s.probeAtPoint = [](const QPoint& p, uia::UiElement* e, QString* reason) {
            for (const uia::UiElement& el : g_desk.all()) {
                if (el.rect.contains(p)) {
                    *e = el;
                    return el.enabled ? 0 : 2;
                }
            }
            *reason = QStringLiteral("nothing there");
            return 1;
        };
        s.scrollAtPoint = [](const QPoint&, int dy, QString* description, QString*) {
            *description = QStringLiteral("list scrolled by %1").arg(dy);
            return true;
        };
        s.elementState = [](const QString& id, uia::UiElementState* state, QString* error) {
            // Looked up before the lock is taken below, because find() takes the same lock itself.
            const std::optional<uia::UiElement> e = g_desk.find(id);
            if (!e) {
                *error = QStringLiteral("no such element");
                return false;
            }
            state->enabled = e->enabled;
            state->rect = e->rect;
            state->patterns = e->patterns;
            QMutexLocker hold(&g_desk.lock);
            state->hasValue = g_desk.values.contains(id);
            state->value = g_desk.values.value(id);
            return true;
        };
        // All the criteria given must hold, and an empty one matches everything. Text is a part of
        // the name in any case, the automation id must be equal, and the type must be equal apart
        // from case. Text "o" alone finds only "OK".
        s.findElements = [](quint64, const QString& text, const QString& automationId, const QString& type,
                            int maxCount, QString* error) {
            QList<uia::UiElement> out;
            for (const uia::UiElement& e : g_desk.all()) {
                if ((text.isEmpty() || e.name.contains(text, Qt::CaseInsensitive))
                    && (automationId.isEmpty() || e.automationId == automationId)
                    && (type.isEmpty() || e.controlType.compare(type, Qt::CaseInsensitive) == 0))
                    out << e;
            }
            // Judged before the list is cut, so a maxCount of 0 with matches gives an empty list
            // without an error.
            if (out.isEmpty())
                *error = QStringLiteral("no match");
            return out.mid(0, qMax(0, maxCount));
        };
        s.clickByText = [](const QString& text, bool exact, quint64, uia::UiElement* hit,
                           QList<uia::UiElement>* candidates, QString* error) {
            for (const uia::UiElement& e : g_desk.all()) {
                if (exact ? e.name == text : e.name.contains(text, Qt::CaseInsensitive))
                    *candidates << e;
            }
            // A click needs exactly one match; with several, the caller gets them all in
            // candidates. The text "e" without exact matches "Cancel", "File name:" and "Remember"
            // and is refused. The count is of the whole list, so it must come in empty.
            if (candidates->size() != 1) {
                *error = candidates->isEmpty() ? QStringLiteral("not found") : QStringLiteral("several match");
                return false;
            }
            *hit = candidates->first();
            return true;
        };
        // Any action on a known element succeeds, whatever its name, but only "set_value" leaves a
        // trace, which elementValue and elementState then read back.
        s.elementAction = [](const QString& op, const QString& id, const QString& value, QString* detail) {
            if (!g_desk.find(id)) {
                *detail = QStringLiteral("no such element");
                return false;
            }
            if (op == QLatin1String("set_value")) {
                QMutexLocker hold(&g_desk.lock);
                g_desk.values[id] = value;
            }
            *detail = QStringLiteral("pattern");
            return true;
        };
        s.elementValue = [](const QString& id) {
            QMutexLocker hold(&g_desk.lock);
            return g_desk.values.value(id);
        };
        // Known elements are said to belong to window 12, the dialog, whose rectangle holds them
        // all.
        s.elementBrief = [](const QString& id, QString* label, quint64* hwnd) {
            const std::optional<uia::UiElement> e = g_desk.find(id);
            *label = e ? e->name : QString();
            *hwnd = e ? 12 : 0;
            return bool(e);
        };
        // "select" gives back the text it was asked for; any other operation gets numbered lines.
        // The bound keeps the answer small: maxLines 1000 gives 40 lines, and 0 or less gives an
        // empty text.
        s.windowText = [](const QString& op, quint64, const QString& text, int maxLines, bool* ok, QString*) {
            *ok = true;
            if (op == QLatin1String("select"))
                return text;
            QStringList lines;
            for (int i = 0; i < qBound(0, maxLines, 40); ++i)
                lines << QStringLiteral("line %1: 文本 and text").arg(i + 1);
            return lines.join(QLatin1Char('\n'));
        };
    }
    if (g_desk.has(kKeys))
        s.keyboard = [](const QString&) { return true; };
    if (g_desk.has(kDrag))
        s.drag = [](int, int, int, int, const QString&, int, int) { return true; };
    s.moveCursorTo = [](int x, int y) {
        QMutexLocker hold(&g_desk.lock);
        g_desk.cursor = QPoint(x, y);
        return true;
    };
    s.cursorStart = QPoint(5, 5);
    s.click = [](const QString&, bool) { return true; };
    s.wheel = [](int) { return true; };
    // Both made-up screens start at y = 0, so only points above them count as lying over the
    // shell.
    s.pointOverShell = [](const QPoint& p) { return p.y() < 0; };
    s.cursorOverShell = [] { return false; };
    // Must stay the counterpart of toLogicalRect and agree with the ratio in screens. With two
    // screens, point (210, 270) becomes (420, 540).
    s.toPhysical = [](const QPoint& p) { return g_desk.has(kTwoScreens) ? p * 2 : p; };
    s.toLogicalRect = [](quint64, const QRect& r) {
        return g_desk.has(kTwoScreens) ? QRect(r.topLeft() / 2, r.size() / 2) : r;
    };
    // In logical units: two screens of 640 side by side make 1280. It has to match the geometry
    // that screens reports.
    s.virtualDesktop = [] { return QRect(0, 0, g_desk.has(kTwoScreens) ? 1280 : 640, 400); };
    s.nowMs = [] {
        QMutexLocker hold(&g_desk.lock);
        return g_desk.now;
    };
    // Returns at once and only moves the clock. At least 1 ms is added, so a loop that sleeps for
    // 0 ms still reaches its deadline.
    s.sleepMs = [](int ms) {
        QMutexLocker hold(&g_desk.lock);
        g_desk.now += qMax(1, ms);
    };
    // The top left corner counts as the program's own window, and the cursor starts at (5, 5),
    // inside it. Elsewhere the empty name means no own window.
    s.ownWindowAt = [](const QPoint& p) {
        return p.x() < 20 && p.y() < 20 ? QStringLiteral("Tessary hub") : QString();
    };
    desktop::setSeam(s);
}

// The background desktop, the OCR engine, the recorder, the overlay and
// the user, as the tray program's hooks would answer.
struct Background {
    bool running = false;
    QList<McpToolDispatcher::BgWindow> windows;
};
Background g_background;

// startedAt is a time of desktop::nowMs() and has a meaning only while running is true.
struct Recording {
    bool running = false;
    qint64 startedAt = 0;
};
Recording g_recording;

// Runs once at startup, unlike installDesk(), so a hook that depends on the scene has to ask
// g_desk.has() when it is called. State that lasts from one call to the next is in g_background
// and g_recording, which settle() clears.
void installHooks()
{
    McpToolDispatcher::BackgroundHooks bg;
    bg.isSupported = [] { return g_desk.has(kBackground); };
    bg.isRunning = [] { return g_background.running; };
    // The assignment is also the answer: it marks the desktop as running and returns true.
    bg.start = [](QString*) { return g_background.running = true; };
    bg.stop = [] {
        g_background.running = false;
        g_background.windows.clear();
    };
    bg.launchApp = [](const QString& program, const QStringList&, QString* error) -> quint64 {
        // At most four windows, so the calls of one input cannot make the list grow without end.
        if (!g_background.running || g_background.windows.size() >= 4) {
            *error = QStringLiteral("cannot start %1").arg(program);
            return 0;
        }
        McpToolDispatcher::BgWindow w;
        // Handles count up from 0x500, away from 11 and 12 of the visible desktop. They stay
        // unique because windows are only ever removed all together, in stop and settle().
        w.hwnd = 0x500 + quint64(g_background.windows.size());
        w.title = program.right(40);
        w.rect = QRect(0, 0, 200, 150);
        w.pid = 9000 + w.hwnd;
        g_background.windows << w;
        return w.hwnd;
    };
    bg.listWindows = [] { return g_background.windows; };
    bg.captureWindow = [](quint64 hwnd, QString* error) {
        for (const McpToolDispatcher::BgWindow& w : std::as_const(g_background.windows)) {
            if (w.hwnd == hwnd)
                return pattern(w.rect.width(), w.rect.height(), int(hwnd));
        }
        *error = QStringLiteral("no such window");
        return QImage();
    };
    // The same elements for any handle, and independent of kElements, which governs only the
    // visible desktop.
    bg.listElements = [](quint64, int maxCount, QString*) {
        QList<McpToolDispatcher::BgElement> out;
        for (const uia::UiElement& e : g_desk.all())
            out << McpToolDispatcher::BgElement{e.id, e.name, e.controlType, e.patterns, e.enabled};
        return out.mid(0, qMax(0, maxCount));
    };
    bg.invokeElement = [](const QString& id, QString* action, QString* error) {
        if (!g_desk.find(id)) {
            *error = QStringLiteral("no such element");
            return false;
        }
        *action = QStringLiteral("Invoke");
        return true;
    };
    bg.setElementValue = [](const QString& id, const QString&, QString* error) {
        if (!g_desk.find(id))
            *error = QStringLiteral("no such element");
        return g_desk.find(id).has_value();
    };
    // Clicks, scrolling, keys and text succeed exactly while the background desktop is running;
    // the handle and the point are not looked at.
    bg.clickPoint = [](quint64, int, int, int, bool, QString*) { return g_background.running; };
    bg.scrollPoint = [](quint64, int, int, int, bool, QString*) { return g_background.running; };
    bg.pressKey = [](quint64, const QString&, bool, bool, bool, int, QString*) { return g_background.running; };
    bg.typeText = [](quint64, const QString&, QString*) { return g_background.running; };
    McpToolDispatcher::setBackgroundHooks(bg);

    McpToolDispatcher::setOcrHook([](const QPixmap& image, QList<McpToolDispatcher::OcrTextBox>* boxes,
                                     QString* error, int) {
        if (!g_desk.has(kOcr)) {
            *error = QStringLiteral("the OCR engine is not installed");
            return false;
        }
        // The boxes are in logical units, so a picture taken at ratio 2 is measured by its logical
        // size.
        const QSize s = image.size() / image.devicePixelRatio();
        const struct {
            const char* text;
            QRect rect;
        } words[] = {{"OK", QRect(10, 10, 30, 14)},
                     {"Cancel", QRect(50, 10, 60, 14)},
                     {"File name:", QRect(10, 40, 90, 14)},
                     {"保存", QRect(120, 40, 40, 14)}};
        for (const auto& w : words) {
            // Only words that fit wholly in the picture are found. QRect::right() is the last
            // column inside, so "OK" needs a width of 40 and a height of 24. The first shot, 64 by
            // 48, therefore gives "OK" and nothing else.
            if (w.rect.right() < s.width() && w.rect.bottom() < s.height())
                *boxes << McpToolDispatcher::OcrTextBox{QString::fromUtf8(w.text), w.rect};
        }
        return true;
    });

    McpToolDispatcher::RecordingHooks rec;
    rec.status = [](int* elapsedMs, int* frames, bool* paused, bool* byMcp) {
        if (!g_recording.running)
            return false;
        // The same clock as in start, so elapsed time follows the sleeps and captures of the
        // tools. One frame counts for every 100 ms: 450 ms give 4 frames.
        const qint64 now = desktop::nowMs();
        *elapsedMs = int(now - g_recording.startedAt);
        *frames = int((now - g_recording.startedAt) / 100);
        *paused = false;
        *byMcp = true;
        return true;
    };
    rec.start = [](const QRect&, bool, int, QString* error) {
        if (g_recording.running) {
            *error = QStringLiteral("already recording");
            return false;
        }
        g_recording.running = true;
        g_recording.startedAt = desktop::nowMs();
        return true;
    };
    rec.stop = [](int, QString* path, qint64* bytes, int* durationMs, qint64* shotId, QString* error) {
        if (!g_recording.running) {
            *error = QStringLiteral("not recording");
            return false;
        }
        // No video is made. The answer is the file of shot 1 with its size on disk and the id that
        // goes with it, so a tool that follows the path or the id finds something real.
        g_recording.running = false;
        *path = g_shotFiles.value(0);
        *bytes = QFileInfo(*path).size();
        *durationMs = 1200;
        *shotId = 1;
        return true;
    };
    McpToolDispatcher::setRecordingHooks(rec);

    McpToolDispatcher::ActionOverlayHooks overlay;
    // The overlay functions are set but do nothing, so code that calls them can do so without
    // drawing on a screen.
    overlay.show = [](const QRect&, const QPoint&, const QString&, const QString&) {};
    overlay.finished = [](bool, const QString&) {};
    overlay.hide = [] {};
    overlay.setYielding = [](bool) {};
    McpToolDispatcher::setActionOverlayHooks(overlay);

    McpToolDispatcher::PresenceChecks p;
    p.ensureTracking = [] {};
    // The two answers have to tell the same story: with kUserPresent the tools should yield and
    // the last input was 40 ms ago, otherwise it lies 100 seconds back.
    p.shouldYield = [](int) { return g_desk.has(kUserPresent); };
    p.msSinceLastUserInput = [] { return g_desk.has(kUserPresent) ? qint64(40) : qint64(100000); };
    p.noteAutomationActivity = [] {};
    p.isSecureContext = [] { return false; };
    p.lastSecureReason = [] { return QString(); };
    McpToolDispatcher::setPresenceChecks(p);

    // Replays never ask the user; nothing here is imported anyway.
    WorkflowPlayer::setLaunchQuestion([](const QString&, const QStringList&) { return false; });
    // pin_shot hands its picture to the tray's pin window.
    QObject::connect(&McpToolDispatcher::instance(), &McpToolDispatcher::pinShotRequested,
                     &McpToolDispatcher::instance(), [](qint64, const QPixmap&) {});
}

// The history every input starts from: three shots with their files.
fuzz::HistorySnapshot g_history;

// Needs an empty, open database and the paths in g_shotFiles. The widths are 64, 80 and 96, so the
// three shots can be told apart.
void seedHistory()
{
    for (int i = 0; i < kShots; ++i) {
        const QImage image = pattern(64 + 16 * i, 48, i * 40);
        if (!image.save(g_shotFiles.at(i)))
            fuzz::fail("cannot write a shot file");
        // Seeds and inputs name shots by number, so the ids have to be 1, 2 and 3; anything else
        // stops the run at startup.
        if (StorageService::instance().insertShot(QPixmap::fromImage(image), g_shotFiles.at(i),
                                                  QStringLiteral("fuzz"), QStringLiteral("screenshot"))
            != i + 1)
            fuzz::fail("the history did not start from id 1");
    }
    // Taken after the last insert, since this is the state that every restore goes back to.
    g_history.take();
}

void resetHistory()
{
    // Brings back the rows only; the files are on disk, outside the database, and are looked after
    // below.
    g_history.restore();
    // delete_shot takes the user's file with the row.
    for (int i = 0; i < kShots; ++i) {
        // The drawing must use the same numbers as seedHistory(), or a shot would change once a
        // tool had deleted it.
        if (!QFileInfo::exists(g_shotFiles.at(i)))
            pattern(64 + 16 * i, 48, i * 40).save(g_shotFiles.at(i));
    }
}

int auditRows()
{
    return StorageService::instance().mcpAuditStats().count;
}

// Checks the shape that holds for every answer, refusals and errors included, and not whether the
// answer suits the call. Offending results are printed before the failure so that the report names
// the tool.
void checkResult(const QString& tool, const QJsonObject& result)
{
    const QJsonArray content = result.value(QStringLiteral("content")).toArray();
    if (content.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(tool),
                     QJsonDocument(result).toJson(QJsonDocument::Compact).left(400).constData());
        fuzz::fail("a result without content");
    }
    // Keys with a leading underscore are notes for use inside the program, and these two must be
    // gone from what a client receives.
    TESSARY_FUZZ_CHECK(!result.contains(QStringLiteral("_denied")));
    TESSARY_FUZZ_CHECK(!result.contains(QStringLiteral("_actedElementName")));
    for (const QJsonValue& v : content) {
        const QJsonObject item = v.toObject();
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("text")) {
            const QString text = item.value(QStringLiteral("text")).toString();
            // The exception shows only through the start of this text, so the check depends on the
            // wording: if the message changes, this line has to change with it.
            if (text.startsWith(QLatin1String("Internal exception"))) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(tool), qPrintable(text));
                fuzz::fail("a tool handler threw");
            }
        } else if (type == QLatin1String("image")) {
            TESSARY_FUZZ_CHECK(!item.value(QStringLiteral("data")).toString().isEmpty());
            TESSARY_FUZZ_CHECK(item.value(QStringLiteral("mimeType")).toString().startsWith(QLatin1String("image/")));
        } else {
            std::fprintf(stderr, "%s: item type %s\n", qPrintable(tool), qPrintable(type));
            fuzz::fail("a content item that is neither text nor image");
        }
    }
}

// After the calls: no recording or replay goes on into the next input.
void settle()
{
    WorkflowPlayer& player = WorkflowPlayer::instance();
    if (player.isRunning()) {
        QEventLoop loop;
        // The connection is made first and stop() runs from a timer inside the loop. If stop()
        // were called directly, finished could be emitted before exec() and the loop would wait
        // for ever.
        QObject::connect(&player, &WorkflowPlayer::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(0, &player, [&player] { player.stop(); });
        loop.exec();
    }
    if (WorkflowRecorder::instance().isRecording())
        WorkflowRecorder::instance().cancel();
    g_recording = Recording();
    g_background = Background();
    // Qt deletes objects given to deleteLater() when control returns to an event loop. None runs
    // between inputs, so they are deleted here and do not pile up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// ---- seeds and dictionary --------------------------------------------------

QJsonValue sampleOf(const QString& key, const QJsonObject& schema)
{
    // An enum settles the value whatever the type, so it is looked at first; only its first choice
    // is used.
    const QJsonArray choices = schema.value(QStringLiteral("enum")).toArray();
    if (!choices.isEmpty())
        return choices.first();
    QString type = schema.value(QStringLiteral("type")).toString();
    // A schema may list several types; the first decides, so ["string", "null"] is treated as a
    // string.
    if (schema.value(QStringLiteral("type")).isArray())
        type = schema.value(QStringLiteral("type")).toArray().first().toString();
    if (type == QLatin1String("integer") || type == QLatin1String("number")) {
        // The order of these tests matters: handles and ids must name something that exists,
        // window 11 or shot 1, even when the schema also has a minimum.
        if (key.contains(QLatin1String("hwnd")))
            return 11;
        if (key == QLatin1String("id") || key.endsWith(QLatin1String("_id")) || key.endsWith(QLatin1String("shot")))
            return 1;
        if (schema.contains(QStringLiteral("minimum")))
            return schema.value(QStringLiteral("minimum")).toDouble();
        // The letter may be anywhere in the key, so "max_count" without a minimum also gets 210.
        // As a point, (210, 210) lies inside both windows and on the check box "e5".
        return key.contains(QLatin1String("x")) || key.contains(QLatin1String("y")) ? 210 : 2;
    }
    if (type == QLatin1String("boolean"))
        return true;
    if (type == QLatin1String("array")) {
        const QJsonObject items = schema.value(QStringLiteral("items")).toObject();
        // One item, made by the rules for the key of the array. Without an item schema the type is
        // empty and the string rules below apply.
        return QJsonArray{sampleOf(key, items)};
    }
    if (type == QLatin1String("object")) {
        QJsonObject o;
        const QJsonObject props = schema.value(QStringLiteral("properties")).toObject();
        for (auto it = props.begin(); it != props.end(); ++it)
            o.insert(it.key(), sampleOf(it.key(), it.value().toObject()));
        return o;
    }
    // Strings are chosen to be found: "Editor" is part of the first window's title, "e1" is an
    // element id, and the fallback "OK" is both an element's name and a word the OCR hook reads.
    if (key.contains(QLatin1String("title")))
        return QStringLiteral("Editor");
    if (key.contains(QLatin1String("element")) || key == QLatin1String("id"))
        return QStringLiteral("e1");
    if (key == QLatin1String("path"))
        return QStringLiteral("/usr/bin/true");
    if (key == QLatin1String("name"))
        return QStringLiteral("flow");
    return QStringLiteral("OK");
}

// Works from the registry, so all tools have to be registered before it runs. For each tool, least
// holds the required arguments alone and most holds all of them.
void writeSeeds(const QString& fuzzFolder)
{
    const QString folder = fuzzFolder + QStringLiteral("/corpus/fuzz_mcptools");
    QDir().mkpath(folder);
    QDir().mkpath(fuzzFolder + QStringLiteral("/dict"));
    QSet<QString> words;
    McpToolDispatcher& d = McpToolDispatcher::instance();
    for (const QString& tool : d.toolNames()) {
        const ToolSpec* spec = d.spec(tool);
        words << tool;
        const QJsonObject props = spec->inputSchema.value(QStringLiteral("properties")).toObject();
        const QJsonArray required = spec->inputSchema.value(QStringLiteral("required")).toArray();
        QJsonObject least;
        QJsonObject most;
        for (auto it = props.begin(); it != props.end(); ++it) {
            words << it.key();
            for (const QJsonValue& v : it.value().toObject().value(QStringLiteral("enum")).toArray())
                words << v.toString();
            const QJsonValue value = sampleOf(it.key(), it.value().toObject());
            most.insert(it.key(), value);
            if (required.contains(it.key()))
                least.insert(it.key(), value);
        }
        // Everything the desktop can do; the seed's name is the tool's.
        const QByteArray scene(1, char(kElements | kKeys | kDrag | kWindowControl | kOcr | kBackground));
        // The same form that LLVMFuzzerTestOneInput reads: a scene byte, then the line. The six
        // bits add up to 1 + 2 + 4 + 8 + 32 + 64 = 111, the letter "o", so the seed for get_shot
        // begins with "oget_shot ".
        fuzz::writeFile(folder + QLatin1Char('/') + tool,
                        scene + tool.toUtf8() + ' ' + QJsonDocument(least).toJson(QJsonDocument::Compact) + '\n');
        // A tool whose arguments are all required, or that has none, would get the same seed
        // twice, so the second is left out.
        if (most != least)
            fuzz::writeFile(folder + QLatin1Char('/') + tool + QStringLiteral("-all"),
                  scene + tool.toUtf8() + ' ' + QJsonDocument(most).toJson(QJsonDocument::Compact) + '\n');
    }
    // The order of a QSet can differ from run to run; sorted, the same registry gives the same
    // dictionary.
    QStringList sorted(words.begin(), words.end());
    sorted.sort();
    QByteArray dict = "# Tool names, argument keys and their enumerated values, from the registry\n"
                      "# (TESSARY_FUZZ_WRITE_SEEDS, fuzz/fuzz_mcptools.cpp).\n";
    for (const QString& w : std::as_const(sorted)) {
        // Enum values that are not strings came in as empty words and are skipped. The others are
        // quoted by way of a JSON array: ["hwnd"] loses its first and last character and leaves
        // "hwnd" in quotes, with any escapes in place.
        if (!w.isEmpty())
            dict += QJsonDocument(QJsonArray{w}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + '\n';
    }
    fuzz::writeFile(fuzzFolder + QStringLiteral("/dict/fuzz_mcptools.dict"), dict);
}

}  // namespace

// libFuzzer calls this once, before the first input. The order counts: the process is cut off from
// the desktop before QApplication is built, because that is when Qt picks its platform, and
// settings and history are opened only after both.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    fuzz::isolateFromDesktop(*argc, *argv);
    fuzz::makeApplication<QApplication>();
    g_home = fuzz::privateHome();

    ConfigManager& config = ConfigManager::instance();
    // Loaded first, so that the settings made below win over whatever it reads.
    config.load();
    // Every gate open and automation armed: the calls reach their handlers.
    config.setMcpAllowScreenshot(true);
    config.setMcpAllowRecording(true);
    config.setMcpAllowDelete(true);
    config.setMcpAllowAutomation(true);
    config.setMcpAutomationAlwaysAllow(true);
    config.setMcpAuditKeepImages(true);
    StorageService::instance().initialize();
    // Without the database there would be neither shots to ask for nor audit rows to count, so
    // every later check would be empty.
    if (!StorageService::instance().isReady())
        fuzz::fail("the history database did not open");
    WorkflowStore::instance().initialize();
    installWorkflowIntoDispatcher();
    // What the check of the arguments lets through passes it again as it
    // is; then the workflow recorder hears of the call as before.
    McpToolDispatcher::setCallObserver(
        [](const QString& tool, const QJsonObject& arguments, bool ok, const QString& acted) {
            // A name that is no registered tool has no schema, so the second check is skipped for
            // it.
            if (const ToolSpec* spec = McpToolDispatcher::instance().spec(tool)) {
                const ArgumentCheck again = checkArguments(spec->inputSchema, arguments);
                // The second pass must change nothing, not merely succeed: an argument that was
                // converted or filled in the first time has to be in its final form already. If
                // only the values differ, the printed problem may be empty.
                if (!again.ok || again.arguments != arguments) {
                    std::fprintf(stderr, "%s: %s\n", qPrintable(tool), qPrintable(again.problem));
                    fuzz::fail("checked arguments do not pass the check again unchanged");
                }
            }
            WorkflowRecorder::instance().noteCall(tool, arguments, ok, acted);
        });
    installBuiltinToolFamilies();
    McpToolDispatcher::instance().registerBuiltinTools();

    // QImage::save() does not create folders, so this one has to exist before seedHistory() writes
    // into it.
    QDir().mkpath(g_home + QStringLiteral("/Pictures"));
    for (int i = 0; i < kShots; ++i)
        g_shotFiles << g_home + QStringLiteral("/Pictures/shot-%1.png").arg(i + 1);
    seedHistory();
    installHooks();

    fuzz::quitAtExit();
    // Gives 0 when the variable is unset or not a number, which leaves the output quiet.
    g_verbose = qEnvironmentVariableIntValue("TESSARY_FUZZ_VERBOSE") > 0;
    const QByteArray seeds = qgetenv("TESSARY_FUZZ_WRITE_SEEDS");
    if (!seeds.isEmpty()) {
        // The scene is set before installDesk(), as for any input; with all bits on, no function
        // of the seam is left out.
        g_desk.reset(0xff);
        installDesk();
        writeSeeds(QString::fromLocal8Bit(seeds));
        // Ends the process here, so a run that writes seeds never starts fuzzing.
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One byte for the scene and at least one of text are needed; anything shorter has no call to
    // make.
    if (size < 2)
        return 0;
    // The scene comes first because installDesk() reads it, and the history goes back last, before
    // any call is made.
    g_desk.reset(data[0]);
    installDesk();
    resetHistory();

    const QByteArray text = fuzz::bytes(data + 1, size - 1);
    int calls = 0;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Counted before the line is parsed, so the seventh non-empty line ends the input even if
        // earlier ones were skipped.
        if (++calls > kMaxCalls)
            break;
        qsizetype cut = 0;
        // The name ends at a space or at the opening brace, so the space may be missing. In
        // get_shot {"id":1} the cut is at 8, which leaves get_shot and {"id":1}.
        while (cut < line.size() && line.at(cut) != ' ' && line.at(cut) != '{')
            ++cut;
        const QString tool = QString::fromUtf8(line.left(cut));
        const QByteArray json = line.mid(cut).trimmed();
        QJsonObject arguments;
        // A name alone is a call with an empty object. Text that is not valid JSON, or is valid
        // but no object, such as [1], makes no call.
        if (!json.isEmpty()) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject())
                continue;
            arguments = doc.object();
        }
        // Taken right before the call, so that rows left by earlier calls of the same input do not
        // count for this one.
        const int before = auditRows();
        // Names that no tool has go through as well, and must give a proper result and an audit
        // row like any other.
        const QJsonObject result =
            McpToolDispatcher::instance().dispatch(QStringLiteral("external_mcp"), tool, arguments);
        checkResult(tool, result);
        if (g_verbose) {
            const QString first = result.value(QStringLiteral("content")).toArray().first().toObject().value(
                QStringLiteral("text")).toString();
            std::fprintf(stderr, "%s -> %s\n", qPrintable(tool),
                         qPrintable(first.left(160).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        }
        if (auditRows() <= before) {
            std::fprintf(stderr, "%s: no audit row\n", qPrintable(tool));
            fuzz::fail("a call left no audit row");
        }
    }
    // Once per input and not per call, so a recording or background desktop started on one line is
    // still there for the next.
    settle();
    return 0;
}
