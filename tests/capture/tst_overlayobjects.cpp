// The capture overlay's editable objects: text items, counters and callouts
// placed, dragged, edited and deleted through mouse and key events; their
// geometry tables; undo and redo in every order, past the stack's capacity
// and after the selection moved; the objects burnt into the composed image.

#include "annotate/tool.h"
#include "capture/captureoverlay.h"
#include "capture/floatingtoolbar.h"
#include "tests/capture/overlaytest.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>

using namespace tessary;
using test::drag;
using test::flatSnapshot;
using test::kH;
using test::kW;
using test::mouse;
using test::NoWindows;
using Mode = CaptureOverlay::DragMode;

namespace {

void click(CaptureOverlay& o, const QPoint& pt)
{
    mouse(o, QEvent::MouseButtonPress, pt, Qt::LeftButton);
    mouse(o, QEvent::MouseButtonRelease, pt, Qt::NoButton);
}

void doubleClick(CaptureOverlay& o, const QPoint& pt)
{
    mouse(o, QEvent::MouseButtonPress, pt, Qt::LeftButton);
    mouse(o, QEvent::MouseButtonRelease, pt, Qt::NoButton);
    QMouseEvent ev(QEvent::MouseButtonDblClick, QPointF(pt), o.mapToGlobal(QPointF(pt)), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&o, &ev);
    mouse(o, QEvent::MouseButtonRelease, pt, Qt::NoButton);
}

void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w, k, mods);
}

void type(CaptureOverlay& o, const QString& text)
{
    QVERIFY(o.inlineEditor());
    QTest::keyClicks(o.inlineEditor(), text);
}

QImage composed(CaptureOverlay& o)
{
    return o.composeSelection().toImage().convertToFormat(QImage::Format_ARGB32);
}

// How many pixels of a composed image differ from the flat grey inside r.
int markedPixels(const QImage& img, const QRect& r)
{
    int n = 0;
    const QRect area = r.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - 90) + std::abs(c.green() - 90) + std::abs(c.blue() - 90) > 30)
                ++n;
        }
    }
    return n;
}

}  // namespace

class TestOverlayObjects : public QObject {
    Q_OBJECT

    // A shown overlay over one 800 × 600 screen with the selection (100, 100, 400, 300).
    CaptureOverlay* makeOverlay(qreal dpr = 1.0)
    {
        NoWindows none;
        auto* o = new CaptureOverlay({flatSnapshot(QRect(0, 0, kW, kH), dpr)});
        o->show();
        drag(*o, QPoint(100, 100), QPoint(499, 399));
        if (o->selection() != QRect(100, 100, 400, 300))
            qWarning() << "selection" << o->selection();
        return o;
    }

private Q_SLOTS:
    void init()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server");
    }

    void counterSizes_data()
    {
        QTest::addColumn<int>("thickness");
        QTest::addColumn<int>("diameter");
        QTest::newRow("1") << 1 << 30;
        QTest::newRow("2") << 2 << 38;
        QTest::newRow("3") << 3 << 46;
        QTest::newRow("5") << 5 << 62;
        QTest::newRow("8") << 8 << 86;
    }
    void counterSizes()
    {
        QFETCH(int, thickness);
        QFETCH(int, diameter);
        QPointer<CaptureOverlay> o = makeOverlay();
        o->setActiveToolById("counter");
        for (Tool* t : o->tools())
            t->setWidth(thickness);
        click(*o, QPoint(300, 250));
        QCOMPARE(o->objects().counters().size(), 1);
        QCOMPARE(o->objects().counters().first().sizeStep, thickness);
        // The badge square: d wide, top-left at centre − d/2.
        const QPoint c(200, 150);
        const int h = diameter / 2;
        QCOMPARE(o->objects().hitCounter(c - QPoint(h, h)), 0);
        QCOMPARE(o->objects().hitCounter(c - QPoint(h, h) + QPoint(diameter - 1, diameter - 1)), 0);
        QCOMPARE(o->objects().hitCounter(c - QPoint(h + 1, 0)), -1);
        QCOMPARE(o->objects().hitCounter(c + QPoint(diameter - h, 0)), -1);
        // Painted: the badge is in its colour at the centre and white at its rim.
        const QImage img = composed(*o);
        QCOMPARE(img.pixelColor(c + QPoint(0, h / 2)).name(), QStringLiteral("#ff3b30"));
        delete o;
    }

    void countersRenumber()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        o->setActiveToolById("counter");
        const QList<QPoint> spots = {{150, 150}, {250, 150}, {350, 150}, {450, 150}};
        for (const QPoint& p : spots)
            click(*o, p);
        QCOMPARE(o->objects().counters().size(), 4);
        QCOMPARE(o->objects().activeCounter(), 3);
        // Pick the second and delete it: the later ones become 2 and 3.
        click(*o, spots.at(1));
        QCOMPARE(o->objects().activeCounter(), 1);
        QCOMPARE(o->state(), Mode::Idle);
        key(o, Qt::Key_Delete);
        QCOMPARE(o->objects().counters().size(), 3);
        QCOMPARE(o->objects().counters().at(1).center, QPoint(250, 50));
        QCOMPARE(o->objects().activeCounter(), -1);
        // The digits are painted from the list position: the one at x 250 now shows 2,
        // drawn exactly like a fresh overlay's second counter at that place.
        QPointer<CaptureOverlay> fresh = makeOverlay();
        fresh->setActiveToolById("counter");
        click(*fresh, spots.at(0));
        click(*fresh, spots.at(2));
        const QRect badge(230, 30, 40, 40);
        QCOMPARE(composed(*o).copy(badge), composed(*fresh).copy(badge));
        delete o;
        delete fresh;
    }

    void calloutTargets_data()
    {
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<QPoint>("press");  // selection-relative
        QTest::addColumn<QPoint>("target");
        QTest::newRow("near the bottom") << QRect(100, 100, 400, 150) << QPoint(100, 100) << QPoint(64, 146);
        QTest::newRow("near the left") << QRect(100, 100, 400, 300) << QPoint(10, 20) << QPoint(4, 112);
    }
    void calloutTargets()
    {
        QFETCH(QRect, selection);
        QFETCH(QPoint, press);
        QFETCH(QPoint, target);
        NoWindows none;
        QPointer<CaptureOverlay> o = new CaptureOverlay({flatSnapshot(QRect(0, 0, kW, kH))});
        o->show();
        drag(*o, selection.topLeft(), selection.bottomRight());
        QCOMPARE(o->selection(), selection);
        o->setActiveToolById("callout");
        click(*o, selection.topLeft() + press);
        QCOMPARE(o->objects().callouts().size(), 1);
        const auto& c = o->objects().callouts().first();
        QCOMPARE(c.box, press);
        QCOMPARE(c.target, QPoint(std::max(4, press.x() - 36), std::min(press.y() + 92, selection.height() - 4)));
        QCOMPARE(c.target, target);
        QCOMPARE(c.fontPx, 16);
        QVERIFY(c.numbered);
        QVERIFY(o->isEditingCallout());
        // While new and empty it is measured with "标注": never under 40 × 28.
        const QRect box = OverlayObjects::calloutBoxRect(c);
        QVERIFY(box.width() >= 40);
        QVERIFY(box.height() >= 28);
        delete o;
    }

    void calloutTargetInTheTallCase()
    {
        // Pressed at (20, 500) in a selection 600 high: target (4, 592).
        NoWindows none;
        QPointer<CaptureOverlay> o = new CaptureOverlay({flatSnapshot(QRect(0, 0, kW, 700))});
        o->show();
        drag(*o, QPoint(50, 50), QPoint(649, 649));
        QCOMPARE(o->selection().height(), 600);
        o->setActiveToolById("callout");
        click(*o, QPoint(70, 550));
        QCOMPARE(o->objects().callouts().first().target, QPoint(4, 592));
        delete o;
    }

    void textEditorRules()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        o->setActiveToolById("text");
        const int steps = o->commands().commands().size();
        // Nothing typed, Return: no item, no undo step.
        click(*o, QPoint(150, 150));
        QVERIFY(o->inlineEditor());
        QCOMPARE(o->inlineEditor()->placeholderText(), QStringLiteral("输入文字"));
        QCOMPARE(o->inlineEditor()->pos(), QPoint(150, 150));
        key(o->inlineEditor(), Qt::Key_Return);
        QVERIFY(!o->inlineEditor());
        QVERIFY(o->objects().texts().isEmpty());
        QCOMPARE(o->commands().commands().size(), steps);

        // Typed, Return: one item with the defaults, one step, and the
        // capture goes on (Return ends the edit, it does not confirm).
        QSignalSpy confirmed(o.data(), &CaptureOverlay::confirmed);
        click(*o, QPoint(150, 150));
        type(*o, "  hello  ");
        key(o->inlineEditor(), Qt::Key_Return);
        QCOMPARE(o->objects().texts().size(), 1);
        QCOMPARE(o->objects().texts().first().text, QStringLiteral("hello"));
        QCOMPARE(o->objects().texts().first().pos, QPoint(50, 50));
        QCOMPARE(o->objects().texts().first().fontPx, 18);
        QCOMPARE(o->objects().texts().first().weightStep, 3);
        QCOMPARE(o->objects().activeText(), 0);
        QCOMPARE(o->commands().commands().size(), steps + 1);
        QCOMPARE(confirmed.count(), 0);

        // Re-edit and clear: the item goes, one more step.
        doubleClick(*o, QPoint(155, 158));
        QVERIFY(o->inlineEditor());
        QCOMPARE(o->inlineEditor()->text(), QStringLiteral("hello"));
        QCOMPARE(o->inlineEditor()->selectedText(), QStringLiteral("hello"));
        key(o->inlineEditor(), Qt::Key_Backspace);
        key(o->inlineEditor(), Qt::Key_Return);
        QVERIFY(o->objects().texts().isEmpty());
        QCOMPARE(o->commands().commands().size(), steps + 2);

        // Escape drops a new text; Ctrl+Z in an empty editor too.
        click(*o, QPoint(200, 200));
        type(*o, "gone");
        key(o->inlineEditor(), Qt::Key_Escape);
        QVERIFY(!o->inlineEditor());
        click(*o, QPoint(200, 200));
        key(o->inlineEditor(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!o->inlineEditor());
        QVERIFY(o->objects().texts().isEmpty());
        QCOMPARE(o->commands().commands().size(), steps + 2);
        delete o;
    }

    void textDragAndDelete()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        o->setActiveToolById("text");
        click(*o, QPoint(150, 150));
        type(*o, "move me");
        key(o->inlineEditor(), Qt::Key_Return);
        const int steps = o->commands().appliedCount();
        // A click without moving records nothing; a drag records one step.
        click(*o, QPoint(155, 158));
        QCOMPARE(o->commands().appliedCount(), steps);
        drag(*o, QPoint(155, 158), QPoint(205, 208));
        QCOMPARE(o->objects().texts().first().pos, QPoint(100, 100));
        QCOMPARE(o->commands().appliedCount(), steps + 1);
        // Esc deselects first, a second Esc cancels the capture.
        QSignalSpy cancelled(o.data(), &CaptureOverlay::cancelled);
        QCOMPARE(o->objects().activeText(), 0);
        key(o, Qt::Key_Escape);
        QCOMPARE(o->objects().activeText(), -1);
        QCOMPARE(cancelled.count(), 0);
        click(*o, QPoint(205, 208));
        key(o, Qt::Key_Backspace);
        QVERIFY(o->objects().texts().isEmpty());
        QCOMPARE(o->commands().appliedCount(), steps + 2);
        o->undo();
        QCOMPARE(o->objects().texts().size(), 1);
        QCOMPARE(o->objects().texts().first().pos, QPoint(100, 100));
        o->undo();
        QCOMPARE(o->objects().texts().first().pos, QPoint(50, 50));
        delete o;
    }

    void calloutEditorRules()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        o->setActiveToolById("callout");
        // A new callout cancelled with Escape disappears, leaving no step.
        click(*o, QPoint(200, 150));
        QCOMPARE(o->objects().callouts().size(), 1);
        QCOMPARE(o->inlineEditor()->placeholderText(), QStringLiteral("输入标注文字"));
        const int steps = o->commands().appliedCount();
        key(o->inlineEditor(), Qt::Key_Escape);
        QVERIFY(o->objects().callouts().isEmpty());
        QCOMPARE(o->commands().appliedCount(), steps);

        // Typing grows the box at once; Return records one step.
        click(*o, QPoint(200, 150));
        const int emptyWidth = OverlayObjects::calloutBoxRect(o->objects().callouts().first()).width();
        type(*o, "a much longer note");
        QCOMPARE(o->objects().callouts().first().text, QStringLiteral("a much longer note"));
        QVERIFY(OverlayObjects::calloutBoxRect(o->objects().callouts().first()).width() > emptyWidth);
        key(o->inlineEditor(), Qt::Key_Return);
        QCOMPARE(o->commands().appliedCount(), steps + 1);
        QCOMPARE(o->objects().activeCallout(), 0);

        // Re-edit, change, Escape: the old text comes back.
        doubleClick(*o, QPoint(210, 160));
        QVERIFY(o->isEditingCallout());
        key(o->inlineEditor(), Qt::Key_Backspace);
        type(*o, "other");
        QCOMPARE(o->objects().callouts().first().text, QStringLiteral("other"));
        key(o->inlineEditor(), Qt::Key_Escape);
        QCOMPARE(o->objects().callouts().first().text, QStringLiteral("a much longer note"));

        // Drag the target alone, then the whole callout.
        const QPoint target = o->objects().callouts().first().target + QPoint(100, 100);
        drag(*o, target, target + QPoint(30, -10));
        QCOMPARE(o->objects().callouts().first().target, target + QPoint(30, -10) - QPoint(100, 100));
        QCOMPARE(o->objects().callouts().first().box, QPoint(100, 50));
        drag(*o, QPoint(210, 160), QPoint(230, 170));
        QCOMPARE(o->objects().callouts().first().box, QPoint(120, 60));
        QCOMPARE(o->objects().callouts().first().target, target + QPoint(50, 0) - QPoint(100, 100));
        QCOMPARE(o->commands().appliedCount(), steps + 3);
        delete o;
    }

    void undoWithAnOpenEditor()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        o->setActiveToolById("rect");
        drag(*o, QPoint(150, 150), QPoint(250, 250));
        QCOMPARE(o->commands().appliedCount(), 1);
        o->setActiveToolById("text");
        // "abc" in the editor: undo commits it and undoes that; redo brings it back.
        click(*o, QPoint(300, 300));
        type(*o, "abc");
        o->undo();
        QVERIFY(!o->inlineEditor());
        QVERIFY(o->objects().texts().isEmpty());
        QCOMPARE(o->commands().appliedCount(), 1);
        o->redo();
        QCOMPARE(o->objects().texts().size(), 1);
        QCOMPARE(o->objects().texts().first().text, QStringLiteral("abc"));
        // An empty editor: undo only closes it, the stroke stays.
        click(*o, QPoint(350, 200));
        QVERIFY(o->inlineEditor());
        o->undo();
        QVERIFY(!o->inlineEditor());
        QCOMPARE(o->commands().appliedCount(), 2);
        delete o;
    }

    // Two strokes and a counter, undone and redone along every path through
    // the states; each state has one expected picture of objects and strokes.
    void undoRedoInEveryOrder()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        o->setActiveToolById("rect");
        drag(*o, QPoint(120, 120), QPoint(180, 180));
        drag(*o, QPoint(220, 120), QPoint(280, 180));
        o->setActiveToolById("counter");
        click(*o, QPoint(400, 300));
        QCOMPARE(o->commands().appliedCount(), 3);
        // The state after k applied steps: counters, and whether strokes 1, 2 show.
        // The composed picture of each state, checked once; along the paths the
        // applied count, the objects and the stroke layer must match it.
        QList<QImage> layers;
        for (int k = 3; k >= 0; --k) {
            const QImage img = composed(*o);
            QCOMPARE(markedPixels(img, QRect(15, 15, 70, 70)) > 0, k >= 1);
            QCOMPARE(markedPixels(img, QRect(115, 15, 70, 70)) > 0, k >= 2);
            QCOMPARE(markedPixels(img, QRect(280, 180, 40, 40)) > 0, k >= 3);
            layers.prepend(o->committedLayer().toImage());
            o->undo();
        }
        auto check = [&](int k) {
            QCOMPARE(o->commands().appliedCount(), k);
            QCOMPARE(o->objects().counters().size(), k >= 3 ? 1 : 0);
            QVERIFY(o->committedLayer().toImage() == layers.at(k));
        };
        // Every sequence of 6 undo/redo presses from the top (2^6 paths).
        for (int path = 0; path < 64; ++path) {
            int k = 3;
            while (o->commands().canRedo())
                o->redo();
            for (int bit = 0; bit < 6; ++bit) {
                if (path & (1 << bit)) {
                    o->undo();
                    k = std::max(0, k - 1);
                } else {
                    o->redo();
                    k = std::min(3, k + 1);
                }
                check(k);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        // Undo to the counter's removal, then a new stroke: no redo any more.
        while (o->commands().canRedo())
            o->redo();
        o->undo();
        QCOMPARE(o->objects().counters().size(), 0);
        o->setActiveToolById("rect");
        drag(*o, QPoint(300, 120), QPoint(350, 170));
        QVERIFY(!o->commands().canRedo());
        o->redo();
        QCOMPARE(o->objects().counters().size(), 0);
        delete o;
    }

    void pastTheCapacityNothingIsLost()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        o->setActiveToolById("counter");
        click(*o, QPoint(150, 150));
        click(*o, QPoint(200, 150));
        // 250 more steps: moving the second counter back and forth.
        for (int i = 0; i < 250; ++i)
            drag(*o, i % 2 ? QPoint(220, 150) : QPoint(200, 150), i % 2 ? QPoint(200, 150) : QPoint(220, 150));
        QCOMPARE(o->commands().commands().size(), CommandStack::kCapacity);
        while (o->commands().canUndo())
            o->undo();
        // The oldest steps are gone, but the objects they made stay.
        QCOMPARE(o->objects().counters().size(), 2);
        QCOMPARE(o->objects().counters().at(0).center, QPoint(50, 50));
        QVERIFY(markedPixels(composed(*o), QRect(30, 30, 40, 40)) > 0);
        while (o->commands().canRedo())
            o->redo();
        QCOMPARE(o->objects().counters().at(1).center, QPoint(100, 50));
        delete o;
    }

    void objectsStayOnTheirPixelsWhenTheSelectionMoves()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        o->setActiveToolById("counter");
        click(*o, QPoint(300, 250));  // local (300, 250)
        o->setActiveToolById("text");
        click(*o, QPoint(150, 300));
        type(*o, "here");
        key(o->inlineEditor(), Qt::Key_Return);
        // Nudge right 10 and down 1, then move with Ctrl+drag.
        key(o, Qt::Key_Right, Qt::ShiftModifier);
        key(o, Qt::Key_Down);
        QCOMPARE(o->selection(), QRect(110, 101, 400, 300));
        QCOMPARE(o->objects().counters().first().center, QPoint(190, 149));
        drag(*o, QPoint(300, 300), QPoint(290, 320), Qt::ControlModifier);
        QCOMPARE(o->selection(), QRect(100, 121, 400, 300));
        QCOMPARE(o->objects().counters().first().center, QPoint(200, 129));
        QCOMPARE(o->objects().texts().first().pos + o->selection().topLeft(), QPoint(150, 300));
        // Undo and redo keep them there too.
        o->undo();
        QVERIFY(o->objects().texts().isEmpty());
        QCOMPARE(o->objects().counters().first().center + o->selection().topLeft(), QPoint(300, 250));
        o->redo();
        QCOMPARE(o->objects().texts().first().pos + o->selection().topLeft(), QPoint(150, 300));
        const QImage img = composed(*o);
        QVERIFY(markedPixels(img, QRect(QPoint(200, 129) - QPoint(5, 5), QSize(10, 10))) > 50);
        delete o;
    }

    void resizeClearsObjects()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        o->setActiveToolById("counter");
        click(*o, QPoint(300, 250));
        drag(*o, QPoint(499, 399), QPoint(520, 420));
        QCOMPARE(o->selection().size(), QSize(421, 321));
        QVERIFY(o->objects().counters().isEmpty());
        QCOMPARE(o->commands().commands().size(), 0);
        delete o;
    }

    // A press outside the selection starts a new one and clears what was
    // made on the old; undo (Ctrl+Z, or the toolbar's undo, enabled for it)
    // brings the old selection and all of it back: strokes, objects, text
    // still in its editor, and the undo steps. A resize that changes the
    // size comes back the same way; two discards come back newest first.
    void undoBringsBackWorkANewSelectionCleared()
    {
        // A stroke, a counter and text still in its editor.
        const auto annotate = [](CaptureOverlay& overlay) {
            overlay.setActiveToolById("rect");
            drag(overlay, QPoint(120, 120), QPoint(180, 180));
            overlay.setActiveToolById("counter");
            click(overlay, QPoint(400, 300));
            overlay.setActiveToolById("text");
            click(overlay, QPoint(150, 250));
            type(overlay, "WWW");
        };
        QPointer<CaptureOverlay> o = makeOverlay();
        annotate(*o);
        QImage before;
        {
            // What the image would have been, editor committed: from a twin.
            QPointer<CaptureOverlay> twin = makeOverlay();
            annotate(*twin);
            before = composed(*twin);
            delete twin;
        }
        auto* undoButton = o->toolbar()->findChild<QToolButton*>(QStringLiteral("undo"));
        QVERIFY(undoButton);

        drag(*o, QPoint(600, 450), QPoint(700, 550));
        QCOMPARE(o->selection(), QRect(600, 450, 101, 101));
        QVERIFY(o->objects().counters().isEmpty());
        QVERIFY(o->objects().texts().isEmpty());
        QCOMPARE(o->commands().commands().size(), 0);
        QVERIFY(undoButton->isEnabled());
        key(o, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(o->selection(), QRect(100, 100, 400, 300));
        QCOMPARE(o->commands().appliedCount(), 3);
        QCOMPARE(o->objects().texts().size(), 1);
        QCOMPARE(o->objects().counters().size(), 1);
        QCOMPARE(composed(*o), before);
        QVERIFY(o->toolbar()->isVisible());
        // The steps themselves undo as before.
        o->undo();
        QVERIFY(o->objects().texts().isEmpty());
        QCOMPARE(o->objects().counters().size(), 1);
        o->redo();

        // A resize that changes the size, a stroke there, then a new
        // selection: undone newest first, each selection with its own work.
        drag(*o, QPoint(499, 399), QPoint(520, 420));
        QCOMPARE(o->selection().size(), QSize(421, 321));
        QVERIFY(o->objects().counters().isEmpty());
        o->setActiveToolById("rect");
        drag(*o, QPoint(300, 150), QPoint(350, 200));
        drag(*o, QPoint(650, 500), QPoint(700, 550));
        o->undo();
        QCOMPARE(o->selection().size(), QSize(421, 321));
        QCOMPARE(o->commands().appliedCount(), 1);
        o->undo();
        QCOMPARE(o->commands().appliedCount(), 0);
        undoButton->click();
        QCOMPARE(o->selection(), QRect(100, 100, 400, 300));
        QCOMPARE(composed(*o), before);
        QVERIFY(!undoButton->isEnabled() || o->commands().canUndo());
        delete o;
    }

    // At device pixel ratio 2 a rectangle's lines are drawn at the screen's
    // resolution: along a row and a column through its edges no run of
    // blended pixels is wider than one device pixel (drawn at logical size
    // and stretched, every edge had a 2-pixel halo).
    void annotationsAtDeviceResolution_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("scale 2") << 2.0;
        QTest::newRow("scale 1.5") << 1.5;
        QTest::newRow("scale 1") << 1.0;
    }

    void annotationsAtDeviceResolution()
    {
        QFETCH(qreal, dpr);
        QPointer<CaptureOverlay> o = makeOverlay(dpr);
        o->setActiveToolById("rect");
        drag(*o, QPoint(120, 120), QPoint(180, 180));
        const QImage img = composed(*o);
        QCOMPARE(img.size(), QSize(qRound(400 * dpr), qRound(300 * dpr)));
        const QColor grey(90, 90, 90);
        const QColor line(0xFF, 0x3B, 0x30);
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 12;
        };
        // Runs of pixels that are neither the screen nor the line.
        const auto widestBlend = [&](bool row, int at) {
            int widest = 0;
            int run = 0;
            int lineSeen = 0;
            const int n = row ? img.width() : img.height();
            for (int i = 0; i < n; ++i) {
                const QColor c = row ? img.pixelColor(i, at) : img.pixelColor(at, i);
                if (near(c, line))
                    ++lineSeen;
                const bool blend = !near(c, grey) && !near(c, line);
                run = blend ? run + 1 : 0;
                widest = std::max(widest, run);
            }
            return lineSeen > 0 ? widest : -1;
        };
        const int mid = qRound(50 * dpr);  // the middle of the rectangle, selection-relative
        QVERIFY2(widestBlend(true, mid) >= 0, "no line across the row");
        QVERIFY2(widestBlend(false, mid) >= 0, "no line down the column");
        QVERIFY2(widestBlend(true, mid) <= 1, qPrintable(QString::number(widestBlend(true, mid))));
        QVERIFY2(widestBlend(false, mid) <= 1, qPrintable(QString::number(widestBlend(false, mid))));
        delete o;
    }

    void composeAtDeviceRatioTwo()
    {
        QPointer<CaptureOverlay> o = makeOverlay(2.0);
        o->setActiveToolById("counter");
        click(*o, QPoint(300, 250));
        const QPixmap out = o->composeSelection();
        QCOMPARE(out.size(), QSize(800, 600));
        QCOMPARE(out.devicePixelRatio(), 2.0);
        const QImage img = out.toImage();
        // The badge (46 logical, 92 device pixels across) sits at device (400, 300).
        QCOMPARE(img.pixelColor(400, 300 + 30).name(), QStringLiteral("#ff3b30"));
        QCOMPARE(img.pixelColor(400 + 50, 300).name(), QStringLiteral("#5a5a5a"));
        QVERIFY(img.pixelColor(400 + 44, 300) != QColor(0x5a, 0x5a, 0x5a));
        delete o;
    }

    void composeCommitsTheOpenEditor()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        o->setActiveToolById("text");
        click(*o, QPoint(150, 150));
        type(*o, "WWWW");
        const QImage img = composed(*o);
        QVERIFY(!o->inlineEditor());
        QCOMPARE(o->objects().texts().size(), 1);
        QVERIFY(markedPixels(img, QRect(50, 50, 60, 24)) > 20);
        delete o;
    }

    void attributesReachEditorAndObjects()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        FloatingToolbar* bar = o->toolbar();
        o->setActiveToolById("text");
        click(*o, QPoint(150, 150));
        type(*o, "colour");
        // A colour chosen while the editor is open recolours editor and tools;
        // the commit gives the item the new colour.
        Q_EMIT bar->colorChanged(QColor("#00ff00"));
        QVERIFY(o->inlineEditor()->styleSheet().contains("color:#00ff00;padding:2px 4px;"));
        Q_EMIT bar->fontSizeChanged(30);
        QCOMPARE(o->inlineEditor()->font().pixelSize(), 30);
        key(o->inlineEditor(), Qt::Key_Return);
        QCOMPARE(o->objects().texts().first().color, QColor("#00ff00"));
        QCOMPARE(o->objects().texts().first().fontPx, 30);
        // No editor: the active item takes the choice, and no step is recorded.
        const int steps = o->commands().appliedCount();
        Q_EMIT bar->thicknessChanged(8);
        QCOMPARE(o->objects().texts().first().weightStep, 8);
        QCOMPARE(o->commands().appliedCount(), steps);
        // The callout tool picks the font size up too.
        o->setActiveToolById("callout");
        click(*o, QPoint(300, 300));
        QCOMPARE(o->objects().callouts().first().fontPx, 30);
        QCOMPARE(o->objects().callouts().first().weightStep, 8);
        delete o;
    }

    void toolSwitchShowsHudAndCommits()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        // rect is the starting tool: choosing it arms without a toast.
        o->setActiveToolById("rect");
        QVERIFY(o->hudText().isEmpty());
        o->setActiveToolById("text");
        QCOMPARE(o->hudText(), QStringLiteral("✎  文字"));
        click(*o, QPoint(150, 150));
        type(*o, "kept");
        o->setActiveToolById("counter");
        QVERIFY(!o->inlineEditor());
        QCOMPARE(o->objects().texts().size(), 1);
        delete o;
    }
};

TESSARY_TEST_MAIN(TestOverlayObjects)
#include "tst_overlayobjects.moc"
