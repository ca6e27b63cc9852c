// Flow layout: wrapping at the last usable pixel column, margins, spacings,
// oversized items, height for width, and item ownership on take.
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/flowlayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <memory>

using tessary::ui::FlowLayout;

namespace {
// An item of a fixed size hint that records where it was placed.
struct Box : QLayoutItem {
    explicit Box(QSize s) : size(s) {}
    QSize size;
    // A null rectangle until the layout places the item, so it also shows whether placing
    // happened.
    QRect placed;
    QSize sizeHint() const override { return size; }
    // Half the size hint, so a test can tell which of the two sizes the layout used.
    QSize minimumSize() const override { return size / 2; }
    QSize maximumSize() const override { return size; }
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& r) override { placed = r; }
    QRect geometry() const override { return placed; }
    bool isEmpty() const override { return false; }
};

// The layout takes ownership of the new item. The returned pointer is for looking at it and stays
// valid as long as the layout keeps the item.
Box* add(FlowLayout& l, int w, int h)
{
    auto* b = new Box(QSize(w, h));
    l.addItem(b);
    return b;
}
}  // namespace

// Apart from onAWidget(), the tests drive a layout without a widget: they call setGeometry()
// themselves and read the rectangles stored in the boxes, with no window involved. A layout built
// without arguments has no margin and a spacing of 4.
class TestFlowLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyLayout();
    void spacings_data();
    void spacings();
    void wrapsAtTheLastColumn_data();
    void wrapsAtTheLastColumn();
    void threeItems();
    void oversizedAndTiny();
    void margins();
    void minimumSizeIsPerDimensionMaximum();
    void takeAt();
    void measuringPlacesNothing();
    void onAWidget();
};

void TestFlowLayout::emptyLayout()
{
    FlowLayout l(nullptr, 7);
    // Just the margins: 7 above and 7 below.
    QCOMPARE(l.heightForWidth(300), 14);
    QCOMPARE(l.minimumSize(), QSize(14, 14));
    QCOMPARE(l.sizeHint(), l.minimumSize());
    QCOMPARE(l.count(), 0);
    QVERIFY(!l.itemAt(0));
    QVERIFY(!l.itemAt(-1));
    QVERIFY(l.hasHeightForWidth());
    QCOMPARE(l.expandingDirections(), Qt::Orientations());
}

void TestFlowLayout::spacings_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("used");
    // Any negative spacing stands for the default of 4, while 0 is a real value and is kept.
    QTest::newRow("default") << -1 << 4;
    QTest::newRow("other negative") << -7 << 4;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("twelve") << 12 << 12;
}

void TestFlowLayout::spacings()
{
    QFETCH(int, given);
    QFETCH(int, used);
    FlowLayout l(nullptr, 0, given, given);
    QCOMPARE(l.horizontalSpacing(), used);
    QCOMPARE(l.verticalSpacing(), used);
    Box* a = add(l, 50, 20);
    Box* b = add(l, 50, 20);
    Box* c = add(l, 50, 30);
    // Two items plus one spacing fit when their sum stays at or left of the
    // last usable column (so one column more than they cover).
    l.setGeometry(QRect(0, 0, 100 + used + 1, 100));
    QCOMPARE(a->placed, QRect(0, 0, 50, 20));
    QCOMPARE(b->placed, QRect(50 + used, 0, 50, 20));
    QCOMPARE(c->placed, QRect(0, 20 + used, 50, 30));
    // For a spacing of 4 this is width 105: two items on the first line and one below, 20 + 4 + 30
    // = 54.
    QCOMPARE(l.heightForWidth(100 + used + 1), 20 + used + 30);
    // One column less, 104, and the second item wraps as well. Three lines then give 20 + 4 + 20 +
    // 4 + 30 = 78.
    QCOMPARE(l.heightForWidth(100 + used), 20 + used + 20 + used + 30);
}

void TestFlowLayout::wrapsAtTheLastColumn_data()
{
    QTest::addColumn<int>("secondWidth");
    QTest::addColumn<bool>("wraps");
    // The second item starts at 104, after 100 and a spacing of 4. 104 + 145 is 249, the last
    // column, so it stays; 146 gives 250 and wraps.
    QTest::newRow("ends on the last column") << 145 << false;
    QTest::newRow("one past it") << 146 << true;
}

void TestFlowLayout::wrapsAtTheLastColumn()
{
    QFETCH(int, secondWidth);
    QFETCH(bool, wraps);
    FlowLayout l;
    add(l, 100, 10);
    Box* second = add(l, secondWidth, 10);
    l.setGeometry(QRect(0, 0, 250, 50));  // usable columns 0..249
    // A wrapped item starts below the first line, at 10 + 4 = 14.
    QCOMPARE(second->placed.topLeft(), wraps ? QPoint(0, 14) : QPoint(104, 0));
}

void TestFlowLayout::threeItems()
{
    FlowLayout l;
    Box* a = add(l, 100, 20);
    Box* b = add(l, 100, 30);
    Box* c = add(l, 100, 20);
    // The second item takes columns 104 to 203. The third would start at 208 and need 100 more, so
    // it wraps.
    l.setGeometry(QRect(0, 0, 250, 100));
    QCOMPARE(a->placed.x(), 0);
    QCOMPARE(b->placed.x(), 104);
    QCOMPARE(c->placed.topLeft(), QPoint(0, 34));  // below the taller item of line one
    // The taller item of line one, the spacing and line two: 30 + 4 + 20.
    QCOMPARE(l.heightForWidth(250), 54);
    // Items keep their own heights, aligned to the top of the line.
    QCOMPARE(a->placed.height(), 20);
}

void TestFlowLayout::oversizedAndTiny()
{
    FlowLayout l;
    // Too wide for any line, but the first item on a line is placed anyway. Wrapping it would only
    // leave an empty line above.
    Box* a = add(l, 500, 10);
    Box* b = add(l, 40, 10);
    l.setGeometry(QRect(0, 0, 200, 100));
    QCOMPARE(a->placed, QRect(0, 0, 500, 10));  // not shrunk
    QCOMPARE(b->placed.topLeft(), QPoint(0, 14));
    // A tiny width stacks every item on its own line.
    FlowLayout stack;
    add(stack, 30, 10);
    add(stack, 30, 10);
    add(stack, 30, 10);
    QCOMPARE(stack.heightForWidth(5), 3 * 10 + 2 * 4);
}

void TestFlowLayout::margins()
{
    FlowLayout l(nullptr, 10, 4, 6);
    // Replaces the margin of 10 from the constructor on each side: left 10, top 20, right 30,
    // bottom 40.
    l.setContentsMargins(10, 20, 30, 40);
    Box* a = add(l, 100, 10);
    Box* b = add(l, 100, 10);
    // Usable columns 10..(239 - 30) = 10..209; b would end at 10+104+100-1 = 213.
    l.setGeometry(QRect(0, 0, 240, 200));
    QCOMPARE(a->placed.topLeft(), QPoint(10, 20));
    // Wrapped below the top margin, the first line and the vertical spacing: 20 + 10 + 6.
    QCOMPARE(b->placed.topLeft(), QPoint(10, 36));
    QCOMPARE(l.heightForWidth(240), 20 + 10 + 6 + 10 + 40);
    // A rectangle not at the origin keeps its own offset.
    l.setGeometry(QRect(5, 7, 400, 200));
    // The rectangle's offset is added to the margins: 5 + 10 and 7 + 20. With a width of 400 both
    // items fit on one line again.
    QCOMPARE(a->placed.topLeft(), QPoint(15, 27));
    QCOMPARE(b->placed.topLeft(), QPoint(15 + 104, 27));
}

void TestFlowLayout::minimumSizeIsPerDimensionMaximum()
{
    FlowLayout l(nullptr, 3);
    add(l, 100, 10);  // minimum 50 x 5
    add(l, 20, 40);   // minimum 10 x 20
    // The width comes from the first item and the height from the second, plus 3 of margin on both
    // sides: 56 x 26.
    QCOMPARE(l.minimumSize(), QSize(50 + 6, 20 + 6));
    QCOMPARE(l.sizeHint(), l.minimumSize());
}

void TestFlowLayout::takeAt()
{
    FlowLayout l;
    Box* a = add(l, 10, 10);
    // An index out of range answers null and removes nothing.
    QVERIFY(!l.takeAt(l.count()));
    QVERIFY(!l.takeAt(-1));
    QCOMPARE(l.count(), 1);
    // Taking an item hands its ownership to the caller, so the test has to free it. The layout
    // forgets it and will not delete it again.
    std::unique_ptr<QLayoutItem> taken(l.takeAt(0));
    QCOMPARE(taken.get(), static_cast<QLayoutItem*>(a));
    QCOMPARE(l.count(), 0);
    QVERIFY(!l.itemAt(0));
}

void TestFlowLayout::measuringPlacesNothing()
{
    FlowLayout l;
    Box* a = add(l, 10, 10);
    a->placed = QRect(1, 2, 3, 4);
    // With the second argument true doLayout() only measures: it answers the height needed for the
    // width of 100 and leaves the marker rectangle alone. The height of 0 passed in plays no part.
    QCOMPARE(l.doLayout(QRect(0, 0, 100, 0), true), 10);
    QCOMPARE(a->placed, QRect(1, 2, 3, 4));
}

void TestFlowLayout::onAWidget()
{
    QWidget host;
    // Built with a widget, the layout installs itself there, and addWidget() makes the tiles
    // children of that host.
    auto* l = new FlowLayout(&host, 0, 12, 12);
    QCOMPARE(host.layout(), l);
    QList<QWidget*> tiles;
    for (int i = 0; i < 5; ++i) {
        auto* w = new QWidget;
        w->setFixedSize(100, 40);
        l->addWidget(w);
        tiles << w;
    }
    host.resize(340, 200);
    host.show();
    QVERIFY(test::waitExposed(&host));
    // Three tiles need 3 * 100 + 2 * 12 = 324 of the 340 pixels, so the third sits at 224 and the
    // fourth starts the next line at 40 + 12. The layout is applied from the event loop, hence the
    // retry.
    QTRY_COMPARE(tiles.at(2)->pos(), QPoint(224, 0));
    QCOMPARE(tiles.at(3)->pos(), QPoint(0, 52));
    QCOMPARE(l->heightForWidth(340), 92);
    // Deleting the layout frees its item wrappers, but the tiles belong to the host and go with
    // it.
    delete l;  // items go, widgets stay
    QCOMPARE(host.findChildren<QWidget*>().size(), 5);
}

TESSARY_TEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
