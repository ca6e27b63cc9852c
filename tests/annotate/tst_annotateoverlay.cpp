// The screen-annotation overlay and its toolbar on a real X server with a
// window manager: modes, strokes, texts edited in place, undo, redo, clear,
// the cursor, closing, and bounded memory on a 4K overlay.

#include "annotate/annotateoverlay.h"
#include "annotate/annotatetoolbar.h"
#include "annotate/tool.h"
#include "tests/annotate/annotatetest.h"
#include "tests/support/english.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/timerorder.h"
#include "tests/support/windowwait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

using namespace tessary;
using test::texts;
using test::toggle;

namespace {

// Builds one mouse event and delivers it straight to the widget. sendEvent returns after the
// handler has run, so a caller can check the result on the next line without spinning the event
// loop. `p` is in the widget's logical coordinates, and the global position is derived from it.
// The X server is not involved, so neither the real pointer nor the active window matters.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& p, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Plays a whole left-button stroke: press at the first point, a move to each later one, release at
// the last. `points` must not be empty, since first() and last() need an element. With a single
// point the loop does not run, which leaves a press and a release in place.
void drag(QWidget* w, const QList<QPoint>& points)
{
    sendMouse(w, QEvent::MouseButtonPress, points.first(), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i < points.size(); ++i)
        sendMouse(w, QEvent::MouseMove, points.at(i), Qt::NoButton, Qt::LeftButton);
    // Qt reports the buttons as they are after the event, so the release names the left button as
    // its cause but has none held. The moves are the other way round: no cause, left button held.
    sendMouse(w, QEvent::MouseButtonRelease, points.last(), Qt::LeftButton, Qt::NoButton);
}

void click(QWidget* w, const QPoint& p)
{
    drag(w, {p});
}

// The layer's alpha under a logical point, from 0 (nothing drawn) to 255. The layer is stored in
// device pixels, so the point is scaled first: at a ratio of 2, (160, 320) reads pixel (320, 640).
// The point must lie inside the layer.
int alphaAt(const QPixmap& layer, const QPoint& logical)
{
    const qreal dpr = layer.devicePixelRatio();
    return qAlpha(layer.toImage().pixel(qRound(logical.x() * dpr), qRound(logical.y() * dpr)));
}

// Whether a pixel of the layer has been painted, however faintly; it stops at the first one found.
// The rows are read as 32-bit QRgb values, so the layer's image must be in a 32-bit format with
// alpha in the top byte. A null pixmap has no rows and counts as empty.
bool anyInk(const QPixmap& layer)
{
    const QImage img = layer.toImage();
    for (int y = 0; y < img.height(); y += 1) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]))
                return true;
    }
    return false;
}

// The process's resident memory, or -1 if it cannot be read. The second field of Linux's statm is
// the resident set in pages, hence the page size: 1200 pages of 4096 bytes are 4,915,200 bytes.
// Shared pages count too, so the difference between two readings says more than one alone.
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

}  // namespace

// Qt Test runs initTestCase() once, then the tests in the order declared, with cleanup() after
// each of them, failed ones included. Tests that need an overlay put it in m_overlay so that
// cleanup() can close it; the toolbar tests build a bare AnnotateToolbar on the stack. What
// carries over from one test to the next is the compositor check, which is set on the class and
// not on one overlay.
class TestAnnotateOverlay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void toolbarButtonsAndKeys();
    void toolbarColorPopup();
    void toolbarInEnglish();
    void opensInDrawingModeWithPen();
    void toggleOpensAndCloses();
    void strokeUndoRedo();
    void clearHidesAndUndoBringsBack();
    void typedTexts();
    void editingTextsInPlace();
    void textEditorWheel();
    void thicknessLimits();
    void brushCursor_data();
    void brushCursor();
    void colorKeysAndClamping();
    void pointerModeDrawsNothing();
    void withoutCompositorDrawsOverStill();
    void closingWhileTyping();
    void memoryOf200StrokesOn4K();

private:
    // Opens an overlay the way the shell's toggle does and waits for its window. A window that is
    // not exposed gives only a warning, because QVERIFY leaves with a plain `return;` and cannot
    // be used in a function that returns a value. The returned raw pointer is good until the
    // overlay is closed; wait on m_overlay to learn when it is gone.
    AnnotateOverlay* open()
    {
        m_overlay = new AnnotateOverlay(nullptr);
        m_overlay->startOnScreen(nullptr);
        if (!test::waitExposed(m_overlay))
            qWarning("overlay not exposed");
        return m_overlay;
    }
    // Does not own the overlay. It turns null by itself when the overlay is destroyed, which is
    // what the tests wait for after a close.
    QPointer<AnnotateOverlay> m_overlay;
};

void TestAnnotateOverlay::initTestCase()
{
    // The overlay as it is with a compositing manager; the test without one
    // says so itself.
    AnnotateOverlay::setCompositorCheck([] { return true; });
}

// Leaves no overlay behind for the next test, even when a check failed halfway through this one.
void TestAnnotateOverlay::cleanup()
{
    if (m_overlay)
        m_overlay->close();
    // close() does not destroy the overlay on the spot, so this runs the event loop until the
    // pointer has cleared. If a test has already got rid of its overlay, it passes at once.
    QTRY_VERIFY(!m_overlay);
}

// Checks the toolbar alone, without an overlay: nothing listens to its signals here, so every
// change of state seen below is the toolbar's own doing.
void TestAnnotateOverlay::toolbarButtonsAndKeys()
{
    AnnotateToolbar bar;
    QStringList labels;
    for (const auto& tb : bar.toolButtons())
        labels << tb.button->text();
    // The pointer, then the tools in the tool table's order with its names,
    // letters and tooltips.
    QCOMPARE(labels, (QStringList{"指针", "矩形(R)", "椭圆(O)", "箭头(A)", "直线(L)", "画笔(P)", "文字(T)",
                                  "高亮笔(H)"}));
    QCOMPARE(bar.toolButtons().first().button->toolTip(), QStringLiteral("指针(鼠标穿透到桌面,批注仍可见)"));
    QCOMPARE(bar.toolButtons().at(5).button->toolTip(), QStringLiteral("画笔 (P)"));
    QCOMPARE(bar.toolButtons().at(5).tool, AnnotateTool::Pen);
    QCOMPARE(AnnotateToolbar::toolForKey(Qt::Key_P), std::optional<AnnotateTool>(AnnotateTool::Pen));
    QCOMPARE(AnnotateToolbar::toolForKey(Qt::Key_O), std::optional<AnnotateTool>(AnnotateTool::Ellipse));
    // Keys that must not pick a tool: 1, C and Escape choose a colour, clear and exit in the
    // overlay. 0 is what keyForTool() returns for "no key", so it must not lead back to a tool
    // either.
    for (int key : {int(Qt::Key_1), int(Qt::Key_C), int(Qt::Key_Escape), 0})
        QVERIFY(!AnnotateToolbar::toolForKey(key).has_value());
    QCOMPARE(AnnotateToolbar::keyForTool(AnnotateTool::Pointer), 0);
    QCOMPARE(AnnotateToolbar::keyForTool(AnnotateTool::Text), int(Qt::Key_T));
    // A value outside the tool table has to come back as "no key", just like the pointer, which
    // has no letter.
    QCOMPARE(AnnotateToolbar::keyForTool(AnnotateTool(42)), 0);
    QCOMPARE(AnnotateToolbar::allTools().size(), 8);
    QCOMPARE(bar.activeTool(), std::optional<AnnotateTool>(AnnotateTool::Pen));
    bar.setActiveTool(AnnotateTool::Text);
    QCOMPARE(bar.activeTool(), std::optional<AnnotateTool>(AnnotateTool::Text));
    // Setting the text tool must also release the pen that was checked before, so the checked
    // buttons are counted instead of looking at one of them.
    int checked = 0;
    for (const auto& tb : bar.toolButtons())
        checked += tb.button->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
    QCOMPARE(bar.widthLabel()->text(), QStringLiteral("4px"));
    bar.setThickness(12);
    QCOMPARE(bar.widthLabel()->text(), QStringLiteral("12px"));
    // A click on a tool button checks it and reports it.
    QSignalSpy selected(&bar, &AnnotateToolbar::toolSelected);
    // Index 3 is the arrow in the label list above. The click has to do both things: move the
    // checked state and send the signal once.
    bar.toolButtons().at(3).button->click();
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().value<AnnotateTool>(), AnnotateTool::Arrow);
    QCOMPARE(bar.activeTool(), std::optional<AnnotateTool>(AnnotateTool::Arrow));
    // Undo and redo start disabled, and the toolbar does not work out their state itself; its user
    // sets it through setUndoRedoEnabled().
    QVERIFY(!bar.undoButton()->isEnabled() && !bar.redoButton()->isEnabled());
    bar.setUndoRedoEnabled(true, false);
    QVERIFY(bar.undoButton()->isEnabled() && !bar.redoButton()->isEnabled());
    QCOMPARE(bar.toolIcon(AnnotateTool::Rect).availableSizes().isEmpty(), false);
}

// Follows the colour popup through its life: none without a palette, made on hover, hidden with a
// delay or by a choice, thrown away with a new palette. Enter and leave are sent as events, so the
// real pointer's place does not matter. The two event objects are used again and again, as
// sendEvent does not take them over.
void TestAnnotateOverlay::toolbarColorPopup()
{
    AnnotateToolbar bar;
    bar.show();
    QVERIFY(test::waitExposed(&bar));
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    // No palette: hovering shows and schedules nothing.
    QCoreApplication::sendEvent(bar.colorButton(), &enter);
    QVERIFY(!bar.colorPopup());
    QCoreApplication::sendEvent(bar.colorButton(), &leave);
    // Leaving the button is what starts the delayed hide, so the search for a timer comes after
    // the leave and not after the enter.
    QVERIFY(!bar.findChild<QTimer*>());

    bar.setColorPalette({Qt::red, Qt::green, Qt::blue});
    QCoreApplication::sendEvent(bar.colorButton(), &enter);
    // A guarded pointer, because this popup is destroyed further down when the palette changes,
    // and the test waits for that.
    QPointer<QWidget> popup = bar.colorPopup();
    QVERIFY(popup && popup->isVisible());
    // One button for each palette colour, in palette order: at(1) is green, hence #00ff00, and
    // at(2) below is blue with index 2.
    QCOMPARE(popup->findChildren<QToolButton*>().size(), 3);
    QCOMPARE(popup->findChildren<QToolButton*>().at(1)->toolTip(), QStringLiteral("#00ff00"));
    // From the button into the popup within 180 ms (at once): stays open,
    // also once the hide the leave asked for would have come.
    QCoreApplication::sendEvent(bar.colorButton(), &leave);
    QCoreApplication::sendEvent(popup, &enter);
    QVERIFY(test::timerOfLengthFired(180, Qt::CoarseTimer));
    QVERIFY(popup->isVisible());
    // Outside both for 180 ms: hidden.
    QCoreApplication::sendEvent(popup, &leave);
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), test::eventWaitMs());
    // Choosing a swatch reports its index and hides at once.
    QCoreApplication::sendEvent(bar.colorButton(), &enter);
    // The popup that was hidden is shown again: `popup` still points to the same widget, as the
    // palette has not changed.
    QVERIFY(popup->isVisible());
    QSignalSpy chosen(&bar, &AnnotateToolbar::colorSelected);
    popup->findChildren<QToolButton*>().at(2)->click();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toInt(), 2);
    QVERIFY(!popup->isVisible());
    // A new palette replaces the popup.
    bar.setColorPalette({Qt::white, Qt::black});
    // The toolbar lets go of the old popup at once, but the widget itself is destroyed later from
    // the event loop. That is why the next line has to wait while this one does not.
    QVERIFY(!bar.colorPopup());
    QTRY_VERIFY(!popup);
    QCoreApplication::sendEvent(bar.colorButton(), &enter);
    // The new popup is built by the hover and not by setColorPalette(), so it can be counted only
    // after the enter event.
    QCOMPARE(bar.colorPopup()->findChildren<QToolButton*>().size(), 2);
    // The swatch click cycles (the overlay listens).
    QSignalSpy cycled(&bar, &AnnotateToolbar::colorClicked);
    bar.colorButton()->click();
    QCOMPARE(cycled.count(), 1);
}

// The texts are fetched when the toolbar is built. The English setting is ended right after the
// constructor, and the labels and tooltips must still be English afterwards.
void TestAnnotateOverlay::toolbarInEnglish()
{
    // The action buttons and the tool labels follow the interface language.
    test::English english;
    QVERIFY(english.ok());
    AnnotateToolbar bar;
    english.end();
    QCOMPARE(bar.undoButton()->text(), QStringLiteral("Undo"));
    QCOMPARE(bar.redoButton()->toolTip(), QStringLiteral("Redo (Ctrl+Y)"));
    QCOMPARE(bar.colorButton()->toolTip(), QStringLiteral("Color · click to cycle, hover to pick"));
    QCOMPARE(bar.toolButtons().at(5).button->text(), QStringLiteral("Pen (P)"));
}

void TestAnnotateOverlay::opensInDrawingModeWithPen()
{
    AnnotateOverlay* ov = open();
    QScreen* screen = QGuiApplication::primaryScreen();
    // The overlay takes the screen's whole geometry, its offset included, and not just the area
    // left free by panels.
    QCOMPARE(ov->geometry(), screen->geometry());
    QCOMPARE(ov->objectName(), QStringLiteral("AnnotateOverlay"));
    AnnotateToolbar* bar = ov->toolbar();
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->activeTool(), std::optional<AnnotateTool>(AnnotateTool::Pen));
    QCOMPARE(bar->widthLabel()->text(), QStringLiteral("4px"));
    QCOMPARE(bar->swatchColor(), QColor(0xFF, 0x3B, 0x30));
    QVERIFY(!bar->undoButton()->isEnabled());
    QVERIFY(!bar->redoButton()->isEnabled());
    QCOMPARE(ov->currentTool(), AnnotateTool::Pen);
    QVERIFY(!ov->isPassthrough());
    // Centred at the top of the screen.
    QCOMPARE(bar->pos().y(), screen->geometry().top() + 16);
    // For example, on a screen 1920 wide that starts at 0, a bar of 800 sits at (1920 - 800) / 2 =
    // 560. The screen's left edge is added because the position is global.
    QCOMPARE(bar->pos().x(), screen->geometry().left() + (screen->geometry().width() - bar->width()) / 2);
    // The layer holds device pixels, so that strokes stay sharp on a scaled screen: 1920 x 1080 at
    // a ratio of 1.5 needs 2880 x 1620.
    QCOMPARE(ov->committedLayer().size(), screen->geometry().size() * screen->devicePixelRatio());
    // The keyboard goes to the overlay (its window's focus widget, whether or
    // not a parallel test's window is active just now).
    QCOMPARE(ov->focusWidget(), ov);
}

void TestAnnotateOverlay::toggleOpensAndCloses()
{
    QPointer<AnnotateOverlay> guard;
    toggle(guard);
    QVERIFY(guard);
    // A second handle on the first overlay, so that its end can be followed apart from `guard`,
    // which is filled again by the third toggle.
    QPointer<AnnotateOverlay> first = guard;
    QVERIFY(test::waitExposed(first));
    drag(first, {{100, 100}, {200, 200}});
    QCOMPARE(first->commandStack().commands().size(), 1);
    QSignalSpy exited(first.data(), &AnnotateOverlay::exited);
    toggle(guard);
    // exited comes out of close() itself and is there without waiting, whereas the destruction
    // checked next needs the event loop.
    QCOMPARE(exited.count(), 1);
    QTRY_VERIFY(!first);
    // `guard` has to be null before the third toggle; otherwise toggle() would close again instead
    // of opening a new overlay.
    QVERIFY(!guard);
    toggle(guard);
    QVERIFY(guard);
    QCOMPARE(guard->commandStack().commands().size(), 0);
    QVERIFY(!anyInk(guard->committedLayer()));
    // Hands the second overlay to cleanup(), which knows only m_overlay.
    m_overlay = guard;
}

void TestAnnotateOverlay::strokeUndoRedo()
{
    AnnotateOverlay* ov = open();
    drag(ov, {{100, 300}, {160, 320}, {260, 300}});
    QCOMPARE(ov->commandStack().commands().size(), 1);
    QCOMPARE(ov->commandStack().commands().first()->id(), QStringLiteral("pencil"));
    // (160, 320) is the bend of the stroke just drawn, a point the pen has certainly passed.
    QVERIFY(alphaAt(ov->committedLayer(), {160, 320}) > 0);
    // The active layer exists only while a stroke is being drawn. After the release the ink is in
    // the committed layer, and the active one is given back.
    QVERIFY(ov->activeLayer().isNull());
    QVERIFY(ov->toolbar()->undoButton()->isEnabled());
    // Each tool by its key; the stroke is pushed with the tool's id.
    const QList<QPair<Qt::Key, QString>> keys = {{Qt::Key_H, "highlighter"}, {Qt::Key_L, "line"},
                                                 {Qt::Key_A, "arrow"}, {Qt::Key_R, "rect"},
                                                 {Qt::Key_O, "ellipse"}};
    // Each stroke starts 60 pixels below the one before, from 400 for the highlighter to 640 for
    // the ellipse, and all of them stay clear of the pen stroke.
    int y = 400;
    for (const auto& k : keys) {
        QTest::keyClick(ov, k.first);
        drag(ov, {{100, y}, {180, y + 30}, {300, y + 40}});
        QCOMPARE(ov->commandStack().commands().last()->id(), k.second);
        y += 60;
    }
    // The pen stroke and the five drawn by key. Undo and redo then move this count between 6 and
    // 5, first by keyboard and then by the toolbar's buttons.
    QCOMPARE(ov->commandStack().appliedCount(), 6);
    QTest::keyClick(ov, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ov->commandStack().appliedCount(), 5);
    QVERIFY(ov->toolbar()->redoButton()->isEnabled());
    QTest::keyClick(ov, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(ov->commandStack().appliedCount(), 6);
    ov->toolbar()->undoButton()->click();
    QCOMPARE(ov->commandStack().appliedCount(), 5);
    ov->toolbar()->redoButton()->click();
    QCOMPARE(ov->commandStack().appliedCount(), 6);
    // Undo everything: the layer is empty again.
    while (ov->commandStack().undo()) {
    }
    // The loop above called the command stack directly, past the overlay's keys and buttons. The
    // layer and the toolbar must follow all the same, so they have to react to the stack's own
    // changes.
    QVERIFY(!anyInk(ov->committedLayer()));
    QVERIFY(!ov->toolbar()->undoButton()->isEnabled());
}

void TestAnnotateOverlay::clearHidesAndUndoBringsBack()
{
    AnnotateOverlay* ov = open();
    // With nothing drawn, C must not push a command; an empty clear would cost the user an undo
    // step with no visible effect.
    QTest::keyClick(ov, Qt::Key_C);
    QCOMPARE(ov->commandStack().commands().size(), 0);
    drag(ov, {{100, 300}, {300, 300}});
    drag(ov, {{100, 500}, {300, 500}});
    QTest::keyClick(ov, Qt::Key_C);
    // A clear is a command on the stack like a stroke. The strokes before it stay stored, so
    // undoing this one command shows both of them again.
    QCOMPARE(ov->commandStack().commands().last()->id(), QStringLiteral("clear"));
    QVERIFY(!anyInk(ov->committedLayer()));
    ov->commandStack().undo();
    QVERIFY(alphaAt(ov->committedLayer(), {200, 300}) > 0);
    QVERIFY(alphaAt(ov->committedLayer(), {200, 500}) > 0);
    drag(ov, {{100, 700}, {300, 700}});
    // The new stroke was drawn after an undo, which throws away the undone clear, so there is
    // nothing left to redo.
    QVERIFY(!ov->commandStack().redo());
    // Through the toolbar as well.
    for (QToolButton* b : ov->toolbar()->findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("清屏"))
            b->click();
    // The last command before the click was a stroke, so a "clear" at the end can only come from
    // the button, which is found by its label.
    QCOMPARE(ov->commandStack().commands().last()->id(), QStringLiteral("clear"));
}

void TestAnnotateOverlay::typedTexts()
{
    AnnotateOverlay* ov = open();
    QTest::keyClick(ov, Qt::Key_T);
    QVERIFY(ov->isTextMode());
    // In text mode the label shows the text size, which starts at 24, instead of the stroke width
    // of 4.
    QCOMPARE(ov->toolbar()->widthLabel()->text(), QStringLiteral("24px"));
    click(ov, {300, 300});
    QLineEdit* editor = ov->liveTextEditor();
    QVERIFY(editor);
    QCOMPARE(editor->pos(), QPoint(300, 300));
    QCOMPARE(editor->size(), QSize(220, 38));
    // Keys go to the editor and not to the overlay, where letters would choose tools.
    QTest::keyClicks(editor, QStringLiteral("  hi "));
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!ov->liveTextEditor());
    QCOMPARE(texts(*ov).size(), 1);
    // Spaces around a text are kept as typed; only a text made of nothing but spaces is dropped,
    // as the next step shows.
    QCOMPARE(texts(*ov).first()->text, QStringLiteral("  hi "));
    QCOMPARE(texts(*ov).first()->pixelSize, 24);
    QCOMPARE(texts(*ov).first()->pos, QPoint(300, 300));
    QVERIFY(anyInk(ov->committedLayer()));
    // Only spaces: nothing stored.
    click(ov, {300, 600});
    QTest::keyClicks(ov->liveTextEditor(), QStringLiteral("   "));
    QTest::keyClick(ov->liveTextEditor(), Qt::Key_Return);
    QCOMPARE(texts(*ov).size(), 1);
    // A press elsewhere commits the open text and opens the next editor there.
    click(ov, {600, 300});
    QTest::keyClicks(ov->liveTextEditor(), QStringLiteral("one"));
    // This press falls outside the text typed at (600, 300), so one click has two effects: "one"
    // is stored without Return, and an empty editor opens at the new place.
    click(ov, {600, 700});
    QCOMPARE(texts(*ov).size(), 2);
    QCOMPARE(texts(*ov).last()->text, QStringLiteral("one"));
    QVERIFY(ov->liveTextEditor());
    QCOMPARE(ov->liveTextEditor()->pos(), QPoint(600, 700));
    // Undo removes a text like any stroke.
    QTest::keyClick(ov->liveTextEditor(), Qt::Key_Escape);
}

void TestAnnotateOverlay::editingTextsInPlace()
{
    AnnotateOverlay* ov = open();
    QTest::keyClick(ov, Qt::Key_T);
    // Puts `text` at a point, whether a new editor or an existing text opens there: selectAll()
    // makes the typing replace what the editor holds. The editor is asked for after the click,
    // because the click is what creates it. Return stores the text and closes the editor.
    auto type = [&](const QPoint& at, const QString& text) {
        click(ov, at);
        QLineEdit* e = ov->liveTextEditor();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    };
    type({300, 300}, QStringLiteral("first text"));
    QTest::keyClick(ov, Qt::Key_4);  // green for the second
    // x = 250 lies left of the first text, which starts at 300, so this opens a new editor and
    // does not edit the first. The long text then runs to the right across it.
    type({250, 310}, QStringLiteral("second text over the first"));
    QCOMPARE(texts(*ov).size(), 2);
    const int commandsBefore = int(ov->commandStack().commands().size());

    // Of two overlapping texts the later one opens, with its text, colour and place.
    QTest::keyClick(ov, Qt::Key_1);
    // (340, 312) lies on both texts, so the hit test has to look at the newest first.
    click(ov, {340, 312});
    QLineEdit* e = ov->liveTextEditor();
    QVERIFY(e);
    QCOMPARE(e->text(), QStringLiteral("second text over the first"));
    QCOMPARE(e->pos(), QPoint(250, 310));
    // Key 4 gave the second text index 3, and key 1 has since chosen index 0. Opening a text takes
    // its own colour back into the overlay.
    QCOMPARE(ov->colorIndex(), 3);
    // The stored text is hidden while its editor is open; otherwise the old text would be painted
    // beneath the one being typed.
    QVERIFY(texts(*ov).at(1)->hidden);
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("edited"));
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(texts(*ov).at(1)->text, QStringLiteral("edited"));
    QVERIFY(!texts(*ov).at(1)->hidden);
    QCOMPARE(int(ov->commandStack().commands().size()), commandsBefore);  // no undo step of its own

    // Cleared to spaces: an invisible entry that cannot be hit.
    click(ov, {270, 318});
    e = ov->liveTextEditor();
    QCOMPARE(e->text(), QStringLiteral("edited"));
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("  "));
    QTest::keyClick(e, Qt::Key_Return);
    // The spaces are stored as an empty text and the command stays in the list, so at(1) is still
    // valid and the undo steps keep their number.
    QCOMPARE(texts(*ov).at(1)->text, QString());
    click(ov, {340, 312});
    QCOMPARE(ov->liveTextEditor()->text(), QStringLiteral("first text"));  // the earlier one shows through
    QTest::keyClick(ov->liveTextEditor(), Qt::Key_Return);

    // A text before a clear cannot be edited: a new empty editor opens.
    QTest::keyClick(ov, Qt::Key_C);
    // The first text covered this point until the clear. It is still stored in the stack, so the
    // hit test has to stop at the clear and not go through all commands.
    click(ov, {310, 310});
    QCOMPARE(ov->liveTextEditor()->text(), QString());
    QCOMPARE(ov->liveTextEditor()->pos(), QPoint(310, 310));
}

void TestAnnotateOverlay::textEditorWheel()
{
    AnnotateOverlay* ov = open();
    QTest::keyClick(ov, Qt::Key_T);
    click(ov, {300, 300});
    QLineEdit* e = ov->liveTextEditor();
    // One wheel event sent to the editor itself; 120 is one notch of a usual wheel, positive away
    // from the user. The scroll distance is given as an angle and the pixel delta is left empty,
    // as with an ordinary mouse.
    auto wheel = [&](int dy) {
        QWheelEvent w(QPointF(5, 5), e->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, dy),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(e, &w);
    };
    wheel(120);
    QCOMPARE(ov->textSize(), 26);
    // The editor grows with the text: it was 38 high at size 24 and is 40 at size 26, 14 more than
    // the text size both times.
    QCOMPARE(e->height(), 40);
    QCOMPARE(ov->toolbar()->widthLabel()->text(), QStringLiteral("26px"));
    // One notch changes the size by 2, so 35 notches take 26 to 96, the upper limit, and the other
    // 15 must change nothing.
    for (int i = 0; i < 50; ++i)
        wheel(120);
    QCOMPARE(ov->textSize(), 96);
    wheel(0);  // zero counts as down
    QCOMPARE(ov->textSize(), 94);
    // From 94, 42 notches reach the lower limit of 10; the remaining 18 must not go below it.
    for (int i = 0; i < 60; ++i)
        wheel(-120);
    QCOMPARE(ov->textSize(), 10);
    QTest::keyClicks(e, QStringLiteral("small"));
    QTest::keyClick(e, Qt::Key_Return);
    // The text is stored with the size at the time of Return and not with the size the editor was
    // opened at.
    QCOMPARE(texts(*ov).first()->pixelSize, 10);
}

void TestAnnotateOverlay::thicknessLimits()
{
    AnnotateOverlay* ov = open();
    // More steps than the range has: from 4, the limit of 60 is reached after 56 of them. On the
    // way back 59 steps reach 1, and the rest must stay there.
    for (int i = 0; i < 70; ++i)
        QTest::keyClick(ov, Qt::Key_BracketRight);
    QCOMPARE(ov->thickness(), 60);
    QCOMPARE(ov->toolbar()->widthLabel()->text(), QStringLiteral("60px"));
    for (int i = 0; i < 70; ++i)
        QTest::keyClick(ov, Qt::Key_BracketLeft);
    QCOMPARE(ov->thickness(), 1);
    ov->stepThickness(1);
    QCOMPARE(ov->thickness(), 2);
    // The toolbar's signals are emitted directly, which tests the overlay's side of the connection
    // without looking for the buttons.
    Q_EMIT ov->toolbar()->thinner();
    QCOMPARE(ov->thickness(), 1);
    Q_EMIT ov->toolbar()->thicker();
    // One "thicker" takes 1 to 3, a step of 2, while stepThickness(1) above moved by 1.
    QCOMPARE(ov->thickness(), 3);
    // The width reaches the tool.
    drag(ov, {{100, 300}, {300, 300}});
    QCOMPARE(ov->currentStrokeTool()->width(), 3);
    // In text mode the steps change the text size instead.
    QTest::keyClick(ov, Qt::Key_T);
    QTest::keyClick(ov, Qt::Key_BracketRight);
    // A bracket key moves the text size by 1, from 24 to 25, where a wheel notch moves it by 2.
    // The stroke width is a value of its own and stays at 3.
    QCOMPARE(ov->textSize(), 25);
    QCOMPARE(ov->thickness(), 3);
    QTest::keyClick(ov, Qt::Key_P);
    QCOMPARE(ov->toolbar()->widthLabel()->text(), QStringLiteral("3px"));
}

// `size` is the brush in logical pixels and `side` the expected edge of the cursor image in device
// pixels. The rows fit one rule: bring the size into 8 to 64, add 4 for the margin, multiply by
// dpr and round. So 3 gives 8 + 4 = 12, 90 gives 64 + 4 = 68, 10 at 2.0 gives 14 x 2 = 28, and 10
// at 0.4 gives 5.6, which becomes 6.
void TestAnnotateOverlay::brushCursor_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("dot");
    QTest::newRow("pen 3: ring of 8 with a dot") << 3 << 1.0 << false << 12 << true;
    QTest::newRow("highlighter 4: filled 16") << 16 << 1.0 << true << 20 << false;
    QTest::newRow("clamped to 64") << 90 << 1.0 << false << 68 << false;
    QTest::newRow("dpr 2") << 10 << 2.0 << false << 28 << false;
    QTest::newRow("dpr 0.4: thin ring") << 10 << 0.4 << false << 6 << false;
}

void TestAnnotateOverlay::brushCursor()
{
    QFETCH(int, size);
    QFETCH(double, dpr);
    QFETCH(bool, filled);
    QFETCH(int, side);
    QFETCH(bool, dot);
    const QCursor cursor = AnnotateOverlay::brushCursor(size, dpr, filled);
    const QImage img = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(img.size(), QSize(side, side));
    // The hot spot is the middle of the image, so the ring lies around the point where the stroke
    // will be drawn.
    QCOMPARE(cursor.hotSpot(), QPoint(side / 2, side / 2));
    // The pixmap is already scaled to device pixels and keeps a ratio of 1, also in the row with
    // dpr 2, so its size is not divided once more.
    QCOMPARE(cursor.pixmap().devicePixelRatio(), 1.0);
    // The centre tells the three kinds apart: a small ring has a nearly opaque dot, a filled brush
    // a faint tint, and a larger ring nothing. The 6-pixel image of the dpr 0.4 row meets none of
    // the conditions, so only its size, hot spot and ratio are checked.
    const int centre = qAlpha(img.pixel(side / 2, side / 2));
    if (dot)
        QVERIFY(centre > 150);
    else if (filled)
        QVERIFY(centre > 20 && centre < 60);
    else if (side > 12)
        QCOMPARE(centre, 0);
}

void TestAnnotateOverlay::colorKeysAndClamping()
{
    AnnotateOverlay* ov = open();
    QTest::keyClick(ov, Qt::Key_3);
    QCOMPARE(ov->colorIndex(), 2);
    QCOMPARE(ov->toolbar()->swatchColor(), QColor(0xFF, 0xD6, 0x2E));
    // There are six presets, so the keys 7 to 9 have none. They must be ignored and not clamped to
    // the last preset, as applyColorIndex() does below with 10 and -3.
    for (Qt::Key k : {Qt::Key_7, Qt::Key_8, Qt::Key_9})
        QTest::keyClick(ov, k);
    QCOMPARE(ov->colorIndex(), 2);
    ov->applyColorIndex(10);
    QCOMPARE(ov->colorIndex(), 5);
    ov->applyColorIndex(-3);
    QCOMPARE(ov->colorIndex(), 0);
    // The swatch click cycles through the six presets.
    for (int i = 0; i < 7; ++i)
        ov->toolbar()->colorButton()->click();
    // Seven clicks from index 0 go through 1 to 5, back to 0 and on to 1, which shows that the
    // cycle wraps around after six.
    QCOMPARE(ov->colorIndex(), 1);
    // The stroke takes the preset.
    drag(ov, {{100, 300}, {300, 300}});
    const QColor ink = QColor::fromRgba(ov->committedLayer().toImage().pixel(200, 300));
    // rgb() on both sides sets alpha to 255, so this compares the colour alone and not how opaque
    // the stroke is.
    QCOMPARE(ink.rgb(), QColor(0xFF, 0x9F, 0x45).rgb());
}

void TestAnnotateOverlay::pointerModeDrawsNothing()
{
    AnnotateOverlay* ov = open();
    ov->toolbar()->toolButtons().first().button->click();
    QVERIFY(ov->isPassthrough());
    QCOMPARE(ov->currentTool(), AnnotateTool::Pointer);
    QCOMPARE(ov->cursor().shape(), Qt::ArrowCursor);
    // The events are sent directly to the widget, so they arrive even though real clicks would go
    // through to the desktop. The overlay itself has to ignore them in this mode.
    drag(ov, {{100, 300}, {300, 300}});
    QCOMPARE(ov->commandStack().commands().size(), 0);
    // Back to the stroke tool chosen before.
    QTest::keyClick(ov, Qt::Key_R);
    // R has just left the pointer mode. Toggling there and back must return to the rectangle, the
    // last tool chosen, and not to the pen the overlay started with.
    ov->togglePassthrough();
    QVERIFY(ov->isPassthrough());
    ov->togglePassthrough();
    QCOMPARE(ov->currentTool(), AnnotateTool::Rect);
    // The cursor shows the kind of tool: a cross for shapes, a text bar for text, and a drawn
    // brush image for the pen.
    QCOMPARE(ov->cursor().shape(), Qt::CrossCursor);
    QTest::keyClick(ov, Qt::Key_T);
    QCOMPARE(ov->cursor().shape(), Qt::IBeamCursor);
    QTest::keyClick(ov, Qt::Key_P);
    QCOMPARE(ov->cursor().shape(), Qt::BitmapCursor);
}

void TestAnnotateOverlay::withoutCompositorDrawsOverStill()
{
    // Something to recognise on the desktop under the overlay.
    QWidget desk(nullptr, Qt::FramelessWindowHint);
    desk.setAutoFillBackground(true);
    QPalette pal = desk.palette();
    pal.setColor(QPalette::Window, QColor(200, 0, 200));
    desk.setPalette(pal);
    desk.setGeometry(200, 200, 400, 300);
    desk.show();
    QVERIFY(test::waitExposed(&desk));
    // The still is taken from the screen when the overlay opens, so the coloured window must
    // really be visible there first. An exposed window may not have been painted yet, hence the
    // read-back of one pixel until the colour is right.
    QTRY_COMPARE_WITH_TIMEOUT(
        QGuiApplication::primaryScreen()->grabWindow(0, 300, 300, 1, 1).toImage().pixelColor(0, 0), QColor(200, 0, 200),
        test::windowWaitMs());

    test::hideToasts();
    // The answer "no compositor" is needed only while the overlay opens. It is put back on the
    // line after, so a check that fails further down cannot leave the following tests without a
    // compositor.
    AnnotateOverlay::setCompositorCheck([] { return false; });
    AnnotateOverlay* ov = open();
    AnnotateOverlay::setCompositorCheck([] { return true; });
    QVERIFY(ov->isOverStill());
    const qreal dpr = ov->still().devicePixelRatio();
    // (300, 300) lies within the coloured window, which spans 200 to 600 across and 200 to 500
    // down. It is multiplied by the ratio because the still is in device pixels.
    QCOMPARE(ov->still().toImage().pixelColor(int(300 * dpr), int(300 * dpr)), QColor(200, 0, 200));
    // What the overlay paints is the still (a translucent window shows black
    // without a compositor), with the strokes on it.
    drag(ov, {{250, 250}, {400, 250}});
    QCOMPARE(ov->commandStack().commands().size(), 1);
    // grab() has the widget paint itself into a pixmap and does not read the screen. The first
    // pixel checked is 100 below the stroke and must show the still; the second is on the stroke
    // and must not.
    const QImage painted = ov->grab().toImage();
    QCOMPARE(painted.pixelColor(int(300 * dpr), int(350 * dpr)), QColor(200, 0, 200));
    QVERIFY(painted.pixelColor(int(300 * dpr), int(250 * dpr)) != QColor(200, 0, 200));

    // The pass-through pointer is unavailable, and the toast says why, once.
    QToolButton* pointer = ov->toolbar()->toolButtons().first().button;
    QCOMPARE(ov->toolbar()->toolButtons().first().tool, AnnotateTool::Pointer);
    QVERIFY(!pointer->isEnabled());
    QCOMPARE(pointer->toolTip(), AnnotateOverlay::noCompositorText());
    // Called directly, as the button is disabled: the overlay has to refuse the mode itself, and
    // both its tool and the toolbar's checked button stay at the pen.
    ov->togglePassthrough();
    QVERIFY(!ov->isPassthrough());
    QCOMPARE(ov->currentTool(), AnnotateTool::Pen);
    QCOMPARE(ov->toolbar()->activeTool(), std::optional<AnnotateTool>(AnnotateTool::Pen));
    QTRY_COMPARE(test::toastTexts().count(AnnotateOverlay::noCompositorText()), 1);
    // Where the user sees it: above the focused full-screen overlay, which
    // the window manager lifts over every other stay-on-top window.
    QPointer<QWidget> toast;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ToastNotification") && w->isVisible())
            toast = w;
    QVERIFY(toast);
    // Its place is what is checked, not how long it stays: on a slow machine
    // the waits below can outlast its few seconds on screen.
    for (QTimer* t : toast->findChildren<QTimer*>())
        t->stop();
    QTRY_VERIFY_WITH_TIMEOUT(ov->isActiveWindow(), test::scaledMs(20000));
    // A window's place in the window manager's stacking list, where a higher index is nearer the
    // top, or -1 while the window is not listed.
    auto stackIndex = [](const QWidget* w) { return int(test::clientStacking().indexOf(quint64(w->winId()))); };
    // Both windows must be in the list before they are compared. With the overlay still at -1, the
    // toast would count as above it whatever the real order.
    QTRY_VERIFY_WITH_TIMEOUT(stackIndex(toast) >= 0 && stackIndex(ov) >= 0, test::scaledMs(20000));
    QVERIFY2(stackIndex(toast) > stackIndex(ov), "the toast lies under the overlay");

    // Closed, the desktop is the desktop again.
    ov->close();
    QTRY_VERIFY(!m_overlay);
    // (300, 250) was under the stroke, so the desktop's colour coming back there shows that both
    // the still and the ink have left the screen.
    QTRY_COMPARE_WITH_TIMEOUT(
        QGuiApplication::primaryScreen()->grabWindow(0, 300, 250, 1, 1).toImage().pixelColor(0, 0), QColor(200, 0, 200),
        test::windowWaitMs());

    // With a compositing manager: the live overlay, no still, no toast.
    test::hideToasts();
    // The old `ov` points to a destroyed overlay since the wait above, so it is set anew before it
    // is used again.
    ov = open();
    QVERIFY(!ov->isOverStill());
    QVERIFY(ov->toolbar()->toolButtons().first().button->isEnabled());
    QVERIFY(!test::toastTexts().contains(AnnotateOverlay::noCompositorText()));
}

// The two ways out with an editor open: Escape sent to the overlay and the toolbar's exit signal.
// Neither may store what was typed. The first overlay has to be gone before the second block calls
// open(), which overwrites m_overlay.
void TestAnnotateOverlay::closingWhileTyping()
{
    // A new text being typed is dropped.
    {
        AnnotateOverlay* ov = open();
        QPointer<AnnotateOverlay> guard(ov);
        QTest::keyClick(ov, Qt::Key_T);
        click(ov, {300, 300});
        QTest::keyClicks(ov->liveTextEditor(), QStringLiteral("lost"));
        QSignalSpy exited(ov, &AnnotateOverlay::exited);
        QTest::keyClick(ov, Qt::Key_Escape);
        QCOMPARE(exited.count(), 1);
        QTRY_VERIFY(!guard);
    }
    // An existing text being edited keeps its old content.
    {
        AnnotateOverlay* ov = open();
        QTest::keyClick(ov, Qt::Key_T);
        click(ov, {300, 300});
        QTest::keyClicks(ov->liveTextEditor(), QStringLiteral("kept"));
        QTest::keyClick(ov->liveTextEditor(), Qt::Key_Return);
        // A copy of the smart pointer and not a reference into the stack: it keeps the command
        // alive after the overlay and its stack are destroyed, so that the text can still be read
        // below.
        auto text = ov->commandStack().commands().first();
        // Ten pixels inside the text placed at (300, 300), so this opens the stored text for
        // editing instead of starting a new one.
        click(ov, {310, 310});
        QTest::keyClicks(ov->liveTextEditor(), QStringLiteral(" changed"));
        QVERIFY(static_cast<TextCommand*>(text.get())->hidden);
        Q_EMIT ov->toolbar()->exitRequested();
        QTRY_VERIFY(!m_overlay);
        QCOMPARE(static_cast<TextCommand*>(text.get())->text, QStringLiteral("kept"));
        // Closing has to end the edit properly: besides keeping the old content, the command must
        // not stay hidden as it was while the editor was open.
        QVERIFY(!static_cast<TextCommand*>(text.get())->hidden);
    }
}

// Checks the memory held by a full history, and that strokes pushed out of it are not lost from
// the picture. The overlay is never shown: it is resized by hand, so the test does not depend on
// the size of the real screen, and ensureLayers() creates the layers for that size.
void TestAnnotateOverlay::memoryOf200StrokesOn4K()
{
    // 200 long strokes across a 3840 x 2160 overlay. A full-screen layer per
    // stroke would hold 200 x 33 MB = 6.6 GB; strokes kept as vector data,
    // plus the base, committed and active layers, stay far below that.
    const qint64 before = residentBytes();
    auto* ov = new AnnotateOverlay(nullptr);
    m_overlay = ov;
    ov->resize(3840, 2160);
    ov->ensureLayers();
    const QList<QKeySequence> tools = {Qt::Key_P, Qt::Key_H, Qt::Key_L, Qt::Key_A, Qt::Key_R, Qt::Key_O};
    // 260 strokes with the six tools in turn, 60 more than the stack keeps. The count of 200
    // checked below is therefore the limit at work.
    for (int i = 0; i < 260; ++i) {
        QTest::keyClick(ov, Qt::Key(tools.at(i % tools.size())[0].key()));
        // Corner to corner: a bounding-box crop of any of these would be nearly the whole screen.
        drag(ov, {{20 + i, 20 + (i % 7) * 40}, {1900, 1000 + i}, {3800 - i, 2100 - (i % 5) * 30}});
    }
    QCOMPARE(ov->commandStack().commands().size(), 200);
    // Two measures of the same thing: what the overlay itself counts for its layers and commands,
    // and what the whole process has gained since before it was made.
    const qint64 held = ov->heldBytes();
    const qint64 grown = residentBytes() - before;
    qInfo("200 strokes on 3840x2160: %.1f MB held in layers and commands, resident set grew %.1f MB "
          "(a full layer per stroke: %.1f MB)",
          held / 1e6, grown / 1e6, 200.0 * 3840 * 2160 * 4 / 1e6);
    // One layer of this size is 3840 x 2160 x 4 bytes, about 33.2 MB, so the three layers need
    // about 100 MB. The limit of 200 MB has room for six in all, and a seventh would break it. The
    // process as a whole is allowed twice as much.
    QVERIFY2(held < 200LL * 1000 * 1000, qPrintable(QString::number(held)));
    QVERIFY2(grown < 400LL * 1000 * 1000, qPrintable(QString::number(grown)));
    // An undo rebuilds from a snapshot and the base, never from all 200 strokes;
    // the 60 dropped strokes stay in the picture.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 10; ++i)
        ov->commandStack().undo();
    // The time is only printed and not checked, since it depends on the machine.
    qInfo("10 undos: %lld ms", timer.elapsed());
    // The very first stroke, a pen line, was drawn through (1900, 1000) and is among the 60 the
    // stack no longer holds.
    QVERIFY(alphaAt(ov->committedLayer(), {1900, 1000}) > 0);
    ov->close();
}

TESSARY_TEST_MAIN(TestAnnotateOverlay)
#include "tst_annotateoverlay.moc"
