// Pin text layer geometry: boxes follow the zoom, the hit test prefers the
// last box, a drag selects exactly the characters under it in reading order,
// clicks select nothing, and the search address matches Python's quoting.

#include "pins/pintextlayer.h"
#include "tests/support/testenv.h"

#include <QStandardPaths>
#include <QTest>

using namespace tessary;
using namespace tessary::pintext;

// Feeds small, hand-computable boxes to the text layer's functions and compares the exact
// rectangles, indexes and strings they return. Selection runs as a chain: selectedSegments turns
// boxes plus a drag rectangle into segments, and joinedText makes them one string. Content
// rectangle and logical image size together give the scale, so most cases use equal sizes to keep
// widget and image coordinates the same. The search address is compared with the output of a real
// python3 process. Declaring the metatype lets a list of boxes be a column in a data table.
Q_DECLARE_METATYPE(QList<tessary::pintext::Box>)

class TestPinTextLayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mapFollowsZoom();
    void hitTestLastFirst();
    void segments_data();
    void segments();
    void segmentRectInsideLine();
    void clickIsNoSelection_data();
    void clickIsNoSelection();
    void searchUrlMatchesPython_data();
    void searchUrlMatchesPython();
};

void TestPinTextLayer::mapFollowsZoom()
{
    // An image 200 x 100 logical pixels shown at 150 %.
    const QRect content(8, 8, 300, 150);
    // The scale is 300 / 200 = 1.5, so the offset (10, 20) becomes (15, 30) on top of the
    // content's corner. The size 33 x 11 becomes 49.5 x 16.5, and the expected 49 x 16 drops the
    // fractions.
    const QRect mapped = mapToWidget(QRect(10, 20, 33, 11), content, QSizeF(200, 100));
    QCOMPARE(mapped, QRect(8 + 15, 8 + 30, 49, 16));
    // An image without width has no scale; the answer is a null rectangle, not a division by zero.
    QCOMPARE(mapToWidget(QRect(10, 20, 33, 11), content, QSizeF(0, 100)), QRect());
    QCOMPARE(mapToWidget(QRect(0, 0, 200, 100), QRect(0, 0, 200, 100), QSizeF(200, 100)),
             QRect(0, 0, 200, 100));
}

void TestPinTextLayer::hitTestLastFirst()
{
    // The boxes share the columns 40 to 49, because a QRect of width 50 starting at 0 ends at 49.
    const QList<Box> boxes{{QStringLiteral("a"), QRect(0, 0, 50, 20)},
                           {QStringLiteral("b"), QRect(40, 0, 50, 20)}};
    const QRect c(0, 0, 100, 100);
    const QSizeF size(100, 100);
    QCOMPARE(hitTest(boxes, c, size, QPoint(10, 10)), 0);
    QCOMPARE(hitTest(boxes, c, size, QPoint(45, 10)), 1);
    // The last pixel of the first box still lies in the second, so the higher index wins there
    // too.
    QCOMPARE(hitTest(boxes, c, size, QPoint(49, 19)), 1);
    QCOMPARE(hitTest(boxes, c, size, QPoint(95, 10)), -1);
    QCOMPARE(hitTest({}, c, size, QPoint(1, 1)), -1);
}

void TestPinTextLayer::segments_data()
{
    QTest::addColumn<QList<Box>>("boxes");
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<QString>("text");
    const QList<Box> one{{QStringLiteral("abcdefghij"), QRect(100, 50, 100, 20)}};
    // Ten characters over 100 px give 10 px each. 125 falls inside c (120 to 129) and 154 inside f
    // (150 to 159), and both partly covered characters count.
    QTest::newRow("inside one line") << one << QRect(QPoint(125, 55), QPoint(154, 60)) << "cdef";
    QTest::newRow("past both ends") << one << QRect(QPoint(20, 55), QPoint(400, 60)) << "abcdefghij";
    // A single pixel column on the line's left edge covers no character.
    QTest::newRow("thin at the start") << one << QRect(QPoint(100, 55), QPoint(100, 60)) << "";
    QTest::newRow("outside") << one << QRect(QPoint(300, 55), QPoint(320, 60)) << "";
    QTest::newRow("invalid") << one << QRect() << "";

    // Reported bottom, top, middle: the text still reads top to bottom.
    const QList<Box> three{{QStringLiteral("third line"), QRect(100, 90, 100, 20)},
                           {QStringLiteral("first line"), QRect(100, 10, 100, 20)},
                           {QStringLiteral("middle one"), QRect(100, 50, 100, 20)}};
    // The first line runs from x 160, index 6, to its end. The middle one is taken whole although
    // the drag is only 11 px wide, and the last stops at 170, after seven characters.
    QTest::newRow("three lines out of order")
        << three << QRect(QPoint(160, 15), QPoint(170, 100)) << "line\nmiddle one\nthird l";
    QTest::newRow("last past its end")
        << three << QRect(QPoint(130, 15), QPoint(210, 60)) << "st line\nmiddle one";

    const QList<Box> sameTop{{QStringLiteral("right"), QRect(200, 10, 50, 20)},
                             {QStringLiteral("left"), QRect(100, 10, 40, 20)}};
    // With equal tops the left edge decides the order, whatever order the list has.
    QTest::newRow("equal tops left to right")
        << sameTop << QRect(QPoint(90, 12), QPoint(260, 20)) << "left\nright";

    const QList<Box> emptyText{{QString(), QRect(0, 0, 50, 20)},
                               {QStringLiteral("kept"), QRect(0, 30, 40, 20)}};
    // The selection covers both boxes, but the empty one must not add a blank line before "kept".
    QTest::newRow("empty box skipped") << emptyText << QRect(0, 0, 60, 60) << "kept";
}

void TestPinTextLayer::segments()
{
    QFETCH(QList<Box>, boxes);
    QFETCH(QRect, selection);
    QFETCH(QString, text);
    const QRect content(0, 0, 400, 200);
    QCOMPARE(joinedText(selectedSegments(boxes, content, QSizeF(400, 200), selection)), text);
}

void TestPinTextLayer::segmentRectInsideLine()
{
    const QList<Box> one{{QStringLiteral("abcdefghij"), QRect(100, 50, 100, 20)}};
    const QList<Segment> s =
        selectedSegments(one, QRect(0, 0, 400, 200), QSizeF(400, 200), QRect(QPoint(125, 55), QPoint(154, 60)));
    QCOMPARE(s.size(), 1);
    QCOMPARE(s.first().text, QStringLiteral("cdef"));
    // The rectangle grows to whole characters and the full line height: x is 100 + 2 * 10, the
    // width 4 * 10.
    QCOMPARE(s.first().rect, QRect(120, 50, 40, 20));
    // At 200 % the same characters cover twice the pixels.
    const QList<Segment> zoomed = selectedSegments(one, QRect(0, 0, 800, 400), QSizeF(400, 200),
                                                   QRect(QPoint(250, 110), QPoint(308, 120)));
    QCOMPARE(zoomed.first().text, QStringLiteral("cdef"));
    // Segment rectangles are in widget pixels: the line now starts at 200 with 20 px per
    // character, so c starts at 240.
    QCOMPARE(zoomed.first().rect, QRect(240, 100, 80, 40));
}

void TestPinTextLayer::clickIsNoSelection_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<bool>("drag");
    QTest::newRow("3 px") << QRect(10, 10, 3, 2) << false;
    QTest::newRow("4 px") << QRect(10, 10, 4, 1) << true;
    // Reaching 4 px in one direction is enough; the other may stay at 1.
    QTest::newRow("4 px tall") << QRect(10, 10, 1, 4) << true;
    QTest::newRow("press point") << QRect(10, 10, 1, 1) << false;
}

void TestPinTextLayer::clickIsNoSelection()
{
    QFETCH(QRect, selection);
    QFETCH(bool, drag);
    QCOMPARE(isDragSelection(selection), drag);
}

void TestPinTextLayer::searchUrlMatchesPython_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("cjk") << QStringLiteral("识别文字 测试");
    QTest::newRow("spaces and amp") << QStringLiteral("fish & chips a+b=c");
    // The first eight characters must stay as they are, while the slash, question mark, hash and
    // percent sign must be escaped to remain part of the search text.
    QTest::newRow("unreserved") << QStringLiteral("A-z_0.9~x/?#%");
    QTest::newRow("newline") << QStringLiteral("two\nlines");
}

void TestPinTextLayer::searchUrlMatchesPython()
{
    QFETCH(QString, text);
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty(), "python3 is needed");
    QByteArray out;
    // The text travels as its own argument, so no shell touches it, and end='' keeps a trailing
    // newline out of the compared bytes.
    QCOMPARE(test::runProgram(QStringLiteral("python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import sys,urllib.parse;"
                                              "print(urllib.parse.quote(sys.argv[1], safe='-._~'), end='')"),
                               text},
                              &out),
             0);
    const QUrl url = webSearchUrl(text);
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.path(), QStringLiteral("/search"));
    // The encoded form is compared because a readable form of the address may show escapes
    // decoded.
    QCOMPARE(url.toEncoded(), QByteArray(kSearchAddress) + out);
}

TESSARY_TEST_MAIN(TestPinTextLayer)
#include "tst_pintextlayer.moc"
