// The command stack: undo, redo, capacity and its signals; the committed
// layer that keeps the effect of commands dropped past the capacity.

#include "annotate/commandcanvas.h"
#include "annotate/commandstack.h"
#include "tests/support/testenv.h"

#include <QPainter>
#include <QSignalSpy>

using namespace tessary;

namespace {

// Paints one pixel of its own at (index % width, index / width).
class DotCommand : public Command {
public:
    // An index of 0 to 399 lands inside the 20 x 20 layer that the canvas tests use. Larger ones,
    // such as the 500 used below, only serve to be recognised by m_index.
    explicit DotCommand(int index) : m_index(index) {}
    QString id() const override { return QStringLiteral("dot"); }
    // Index 45 paints (5, 2): 45 % 20 across and 45 / 20 down. paintedDots() uses the same mapping
    // to get from pixels back to indices.
    void apply(QPainter& p) const override { p.fillRect(QRect(m_index % 20, m_index / 20, 1, 1), Qt::red); }
    int m_index;
};

// Unlike a dot, its effect depends on what was painted before it, so it shows whether dropped
// commands are kept in their order.
class WipeCommand : public Command {
public:
    QString id() const override { return QStringLiteral("clear"); }
    void apply(QPainter& p) const override
    {
        // The composition mode belongs to the painter. Without save and restore, a later command
        // drawn with the same painter would erase instead of paint.
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(p.window(), Qt::transparent);
        p.restore();
    }
};

std::shared_ptr<Command> dot(int i)
{
    return std::make_shared<DotCommand>(i);
}

// Which pixels of a 20 x 20 layer are painted.
QList<int> paintedDots(const QPixmap& layer)
{
    const QImage img = layer.toImage();
    QList<int> out;
    for (int i = 0; i < 400; ++i)
        if (qAlpha(img.pixel(i % 20, i / 20)))
            out.append(i);
    return out;
}

// Half open: range(0, 60) is 0 to 59, and equal bounds give an empty list.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i < to; ++i)
        out.append(i);
    return out;
}

// Counts only what is emitted after its construction or its last clear(), so a test can set up a
// stack first and then watch a single step.
struct Spies {
    explicit Spies(CommandStack& s)
        : changed(&s, &CommandStack::changed), undo(&s, &CommandStack::canUndoChanged),
          redo(&s, &CommandStack::canRedoChanged)
    {
    }
    void clear()
    {
        changed.clear();
        undo.clear();
        redo.clear();
    }
    QSignalSpy changed, undo, redo;
};

}  // namespace

class TestCommandStack : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pushUndoRedo();
    void undoThenPushDropsRedoTail();
    void capacityDropsOldest();
    void pushWithUndoneTailDropsNothingFromFront();
    void emptyStack();
    void signalOrder();
    void nullPushIgnored();
    void droppedEffectStaysInPicture();
    void droppedClearStaysInPicture();
    void canvasFollowsIncrementallyAndRebuilds();
};

void TestCommandStack::pushUndoRedo()
{
    CommandStack s;
    Spies sp(s);
    s.push(dot(0));
    s.push(dot(1));
    QCOMPARE(s.appliedCount(), 2);
    QCOMPARE(sp.changed.count(), 2);
    // Only the first push turns canUndo from false to true; the second leaves it true and stays
    // silent.
    QCOMPARE(sp.undo.count(), 1);
    QCOMPARE(sp.undo.first().first().toBool(), true);
    QCOMPARE(sp.redo.count(), 0);
    sp.clear();
    QVERIFY(s.undo());
    QVERIFY(s.undo());
    // The third undo finds nothing applied: it returns false and adds no changed signal to the two
    // counted next.
    QVERIFY(!s.undo());
    QCOMPARE(sp.changed.count(), 2);
    // Undoing everything: canUndo false once, canRedo true once (at the first undo).
    QCOMPARE(sp.undo.count(), 1);
    QCOMPARE(sp.undo.first().first().toBool(), false);
    QCOMPARE(sp.redo.count(), 1);
    QCOMPARE(sp.redo.first().first().toBool(), true);
    QVERIFY(s.redo());
    QVERIFY(s.redo());
    QVERIFY(!s.redo());
    QCOMPARE(s.appliedCount(), 2);
}

void TestCommandStack::undoThenPushDropsRedoTail()
{
    CommandStack s;
    for (int i = 0; i < 4; ++i)
        s.push(dot(i));
    s.undo();
    s.undo();
    // Undoing two of four leaves 0 and 1 applied. The push discards 2 and 3 and appends 9, hence
    // three commands and nothing to redo.
    s.push(dot(9));
    QCOMPARE(s.commands().size(), 3);
    QCOMPARE(s.appliedCount(), 3);
    QVERIFY(!s.redo());
    QCOMPARE(static_cast<DotCommand*>(s.commands().last().get())->m_index, 9);
}

void TestCommandStack::capacityDropsOldest()
{
    CommandStack s;
    QSignalSpy dropped(&s, &CommandStack::dropped);
    for (int i = 0; i < 200; ++i)
        s.push(dot(i));
    QCOMPARE(dropped.count(), 0);
    // Created once the stack is full, so the counts below belong to the single push that goes over
    // the capacity.
    Spies sp(s);
    s.push(dot(200));
    QCOMPARE(s.commands().size(), 200);
    QCOMPARE(s.appliedCount(), 200);
    QCOMPARE(sp.changed.count(), 1);
    // One command leaves as one arrives: canUndo stays true and canRedo stays false, so neither
    // signal is due.
    QCOMPARE(sp.undo.count(), 0);
    QCOMPARE(sp.redo.count(), 0);
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(static_cast<DotCommand*>(dropped.first().first().value<std::shared_ptr<Command>>().get())->m_index, 0);
    QCOMPARE(static_cast<DotCommand*>(s.commands().first().get())->m_index, 1);
}

void TestCommandStack::pushWithUndoneTailDropsNothingFromFront()
{
    CommandStack s;
    QSignalSpy dropped(&s, &CommandStack::dropped);
    for (int i = 0; i < 200; ++i)
        s.push(dot(i));
    for (int i = 0; i < 50; ++i)
        s.undo();
    // The 50 undone commands go before the capacity matters: 200 - 50 + 1 = 151, so the oldest
    // command stays.
    s.push(dot(500));
    QCOMPARE(dropped.count(), 0);
    QCOMPARE(s.commands().size(), 151);
    QCOMPARE(static_cast<DotCommand*>(s.commands().first().get())->m_index, 0);
}

void TestCommandStack::emptyStack()
{
    CommandStack s;
    Spies sp(s);
    QVERIFY(!s.undo());
    QVERIFY(!s.redo());
    QCOMPARE(sp.changed.count(), 0);
    // Clearing an empty stack still reports changed, but the two flags were already false and stay
    // silent.
    s.clear();
    QCOMPARE(sp.changed.count(), 1);
    QCOMPARE(sp.undo.count(), 0);
    QCOMPARE(sp.redo.count(), 0);
    s.push(dot(0));
    s.push(dot(1));
    // With one command applied and one undone, both flags are true, so the clear below has to flip
    // both.
    s.undo();
    sp.clear();
    s.clear();
    QCOMPARE(s.commands().size(), 0);
    QCOMPARE(s.appliedCount(), 0);
    QCOMPARE(sp.undo.count(), 1);
    QCOMPARE(sp.redo.count(), 1);
}

void TestCommandStack::signalOrder()
{
    CommandStack s;
    QStringList order;
    connect(&s, &CommandStack::changed, this, [&] { order << "changed"; });
    connect(&s, &CommandStack::canUndoChanged, this, [&] { order << "undo"; });
    connect(&s, &CommandStack::canRedoChanged, this, [&] { order << "redo"; });
    s.push(dot(0));
    s.undo();
    // The push gives the first two entries, the undo the other three. changed comes before the
    // flag signals, and undo before redo.
    QCOMPARE(order, (QStringList{"changed", "undo", "changed", "undo", "redo"}));
}

void TestCommandStack::nullPushIgnored()
{
    CommandStack s;
    Spies sp(s);
    s.push(nullptr);
    QCOMPARE(s.commands().size(), 0);
    QCOMPARE(sp.changed.count(), 0);
}

void TestCommandStack::droppedEffectStaysInPicture()
{
    // 260 dots through a 200-command stack: all 260 stay visible, and a
    // rebuild from scratch (as after an undo) still shows the dropped 60.
    CommandStack s;
    CommandCanvas canvas;
    // The canvas learns of a dropped command only through this connection. bake() puts it into the
    // base layer, which the remaining commands are painted over.
    connect(&s, &CommandStack::dropped, this, [&](const std::shared_ptr<Command>& c) { canvas.bake(c); });
    connect(&s, &CommandStack::changed, this, [&] { canvas.sync(s); });
    canvas.rebuild(s, QSize(20, 20), 1.0);
    for (int i = 0; i < 260; ++i)
        s.push(dot(i));
    QCOMPARE(paintedDots(canvas.layer()), range(0, 260));
    // 260 pushed less 200 kept leaves dots 0 to 59 in the base.
    QCOMPARE(paintedDots(canvas.base()), range(0, 60));
    s.undo();
    QCOMPARE(paintedDots(canvas.layer()), range(0, 259));
    canvas.rebuild(s);
    QCOMPARE(paintedDots(canvas.layer()), range(0, 259));
    // Undoing all that is left keeps the dropped ones: only their undo is lost.
    while (s.undo()) {
    }
    QCOMPARE(paintedDots(canvas.layer()), range(0, 60));
    // The first redo brings back dot 60, the oldest command still on the stack.
    s.redo();
    QCOMPARE(paintedDots(canvas.layer()), range(0, 61));
}

void TestCommandStack::droppedClearStaysInPicture()
{
    CommandStack s;
    CommandCanvas canvas;
    connect(&s, &CommandStack::dropped, this, [&](const std::shared_ptr<Command>& c) { canvas.bake(c); });
    connect(&s, &CommandStack::changed, this, [&] { canvas.sync(s); });
    canvas.rebuild(s, QSize(20, 20), 1.0);
    s.push(dot(0));
    s.push(std::make_shared<WipeCommand>());
    // These 200 dots fill the stack, pushing out first dot 0 and then the wipe. Baked in that
    // order, they leave an empty base.
    for (int i = 1; i <= 200; ++i)
        s.push(dot(i));
    // The dot and the clear fell off; the picture still has the clear's effect.
    QCOMPARE(paintedDots(canvas.base()), QList<int>());
    while (s.undo()) {
    }
    // With all 200 dots undone only the base is left; dot 0 would show here if the wipe had been
    // lost.
    QCOMPARE(paintedDots(canvas.layer()), QList<int>());
}

void TestCommandStack::canvasFollowsIncrementallyAndRebuilds()
{
    CommandStack s;
    CommandCanvas canvas;
    connect(&s, &CommandStack::changed, this, [&] { canvas.sync(s); });
    // The size is in device pixels: a ratio of 2.0 leaves the layer at 20 x 20.
    canvas.rebuild(s, QSize(20, 20), 2.0);
    QCOMPARE(canvas.layer().size(), QSize(20, 20));
    QCOMPARE(canvas.layer().devicePixelRatio(), 2.0);
    // Back to a ratio of 1.0, because paintedDots() expects one device pixel for each dot.
    canvas.rebuild(s, QSize(20, 20), 1.0);
    s.push(dot(3));
    s.push(dot(4));
    s.undo();
    QCOMPARE(paintedDots(canvas.layer()), QList<int>{3});
    // Pushed over the undone dot 4, so the layer has to lose 4 for good and gain 7.
    s.push(dot(7));
    QCOMPARE(paintedDots(canvas.layer()), (QList<int>{3, 7}));
    s.clear();
    canvas.reset();
    canvas.rebuild(s, QSize(20, 20), 1.0);
    QCOMPARE(paintedDots(canvas.layer()), QList<int>());
}

TESSARY_TEST_MAIN(TestCommandStack)
#include "tst_commandstack.moc"
