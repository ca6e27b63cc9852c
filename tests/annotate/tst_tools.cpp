// The annotation tools against their calling contract: pixel output compared
// with reference images, and the measurable properties of each tool.

#include "annotate/blurtool.h"
#include "annotate/brushtool.h"
#include "annotate/callouttool.h"
#include "annotate/copystroke.h"
#include "annotate/countertool.h"
#include "annotate/highlightertool.h"
#include "annotate/mosaictool.h"
#include "annotate/shapetools.h"
#include "annotate/stamptool.h"
#include "annotate/strokedata.h"
#include "annotate/texttool.h"
#include "annotate/tooltable.h"
#include "tests/annotate/refimage.h"
#include "tests/support/english.h"
#include "tests/support/testenv.h"

#include <QFontDatabase>
#include <QPainter>
#include <QSet>

#include <functional>
#include <memory>

using namespace tessary;

namespace {

// Shared size of the layers, the blur and mosaic source and the callout pictures. Source and layer
// match pixel for pixel, so tests can use the same coordinates in both.
const QSize kLayer(160, 100);

// Runs one gesture the way every caller does: a cleared layer and a fresh
// antialiased painter per call; one-shot tools stop after drawStart.
QImage runGesture(Tool& tool, const QList<QPoint>& points, QSize size = kLayer)
{
    // Because the layer is cleared before each call, the returned image holds only what the last
    // call painted. A tool must therefore repaint its whole stroke from its own state in every
    // drawMove and in drawEnd.
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    auto call = [&](const std::function<void(QPainter&)>& f) {
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing, true);
        f(painter);
    };
    call([&](QPainter& p) { tool.drawStart(points.first(), p); });
    if (tool.isOneShot())
        return layer;
    // Only inner points become moves. Two points give a start and an end with no move between; a
    // single point makes a tool that is not one-shot start and end at the same place.
    for (int i = 1; i + 1 < points.size(); ++i)
        call([&](QPainter& p) { tool.drawMove(points.at(i), p); });
    call([&](QPainter& p) { tool.drawEnd(points.last(), p); });
    return layer;
}

// Source for blur and mosaic: colour stripes, and a flat blue "button" with
// white strokes on it.
QPixmap makeSource()
{
    // Stripes are 8 pixels wide and the five colours repeat every 40. The button covers x 20 to
    // 109 and y 20 to 74, the white strokes begin at (35, 35) and (35, 50). Antialiasing is left
    // off, so edges are hard and the flood fill tests can count pixels exactly; changing a
    // rectangle changes those counts.
    QImage img(kLayer, QImage::Format_ARGB32);
    QPainter p(&img);
    const QColor stripes[] = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(240, 200, 40),
                              QColor(200, 60, 200), QColor(30, 30, 30)};
    for (int x = 0; x < kLayer.width(); x += 8)
        p.fillRect(x, 0, 8, kLayer.height(), stripes[(x / 8) % 5]);
    p.fillRect(20, 20, 90, 55, QColor(30, 100, 230));
    p.fillRect(35, 35, 50, 4, Qt::white);
    p.fillRect(35, 50, 35, 4, Qt::white);
    // The painter must finish before the image is converted, as it is still painting on it until
    // then.
    p.end();
    return QPixmap::fromImage(img);
}

int inkCount(const QImage& img)
{
    // Any alpha above zero counts, so faint antialiased edge pixels are ink as well. Sizes
    // measured this way can come out slightly larger than the nominal ones.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) ? 1 : 0;
    return n;
}

// Rows of column x that carry ink.
int inkRowsAt(const QImage& img, int x)
{
    // This counts rows and does not look for gaps: two separate strokes crossing the column are
    // added together.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        n += qAlpha(img.pixel(x, y)) ? 1 : 0;
    return n;
}

// One picture of the reference test. The name serves both as the test row and as the key of the
// reference image, so renaming a case means renaming its reference.
struct RefCase {
    QString name;
    // A factory rather than a tool, because the list is built again for each lookup. The caller
    // owns the result, which has no parent.
    std::function<Tool*()> make;
    QList<QPoint> points;
    double share;  // allowed share of pixels off by more than 2 levels
};

// Built anew by reference_data() and by each run of reference(), which find a case by its index.
// The order must therefore be the same on every call.
QList<RefCase> refCases()
{
    // Sets colour and width and passes the tool through, so a case fits in one expression. The
    // factories that use it capture by value, since they run after this function has returned.
    auto with = [](Tool* t, const QColor& c, int w) {
        t->setColor(c);
        t->setWidth(w);
        return t;
    };
    const QList<QPoint> scribble = {{12, 80}, {40, 20}, {70, 60}, {100, 15}, {130, 70}, {150, 40}};
    // Of the 16000 pixels of a layer, 0.002 lets 32 differ and 0.02 lets 320. The larger share is
    // for the cases that draw glyphs.
    const double shapes = 0.002;
    const double text = 0.02;
    return {
        {"pencil", [] { return new BrushTool; }, scribble, shapes},
        {"pencil-w8-blue", [=] { return with(new BrushTool, QColor(59, 130, 246), 8); }, scribble, shapes},
        {"highlighter", [] { return new HighlighterTool; }, {{15, 50}, {80, 45}, {145, 55}}, shapes},
        {"line", [] { return new LineTool; }, {{10, 90}, {60, 50}, {150, 10}}, shapes},
        {"arrow", [] { return new ArrowTool; }, {{15, 85}, {90, 40}, {145, 20}}, shapes},
        {"arrow-w10", [=] { return with(new ArrowTool, QColor(52, 199, 89), 10); }, {{20, 50}, {140, 50}}, shapes},
        {"rect-up-left", [] { return new RectTool; }, {{140, 80}, {90, 60}, {20, 15}}, shapes},
        {"ellipse", [=] { return with(new EllipseTool, QColor(255, 159, 69), 5); }, {{20, 15}, {140, 85}}, shapes},
        {"blur", [] { auto* t = new BlurTool; t->setSource(makeSource()); return t; },
         {{15, 15}, {80, 50}, {150, 85}}, shapes},
        {"mosaic-stroke", [] { auto* t = new MosaicTool; t->setSource(makeSource()); return t; },
         {{130, 10}, {140, 50}, {150, 90}}, shapes},
        {"mosaic-magic", [] { auto* t = new MosaicTool; t->setSource(makeSource()); return t; },
         {{25, 25}, {27, 26}}, shapes},
        {"text", [] {
             // Text and size reach the tool as properties, not through setters, and must be set
             // before drawStart, the only call a one-shot tool gets from runGesture().
             auto* t = new TextTool;
             t->setProperty("inlineText", QStringLiteral("Tessary 42"));
             t->setProperty("fontPx", 24);
             return t;
         }, {{10, 30}}, text},
        {"counter", [] { auto* t = new CounterTool; t->setColor(QColor(59, 130, 246)); return t; }, {{60, 50}}, text},
        {"stamp", [] { return new StampTool; }, {{80, 50}}, text},
        {"stamp-star-w6", [] {
             auto* t = new StampTool;
             t->setProperty("stampGlyph", QStringLiteral("★"));
             t->setWidth(6);
             t->setColor(QColor(255, 214, 46));
             return t;
         }, {{80, 50}}, text},
    };
}

QImage renderCallout(const QPoint& box, const QPoint& target, const QString& text, bool numbered,
                     int number, int fontPx, int weight, const QString& sizing = {})
{
    // Calls the static painting function directly, so box, target and number are chosen by the
    // test and no gesture or tool state is involved.
    QImage img(kLayer, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    CalloutTool::renderCallout(p, box, target, text, numbered, number, fontPx, weight,
                               QColor(0xFF, 0x3B, 0x30), sizing);
    return img;
}

}  // namespace

// Most tests run a whole gesture through runGesture() and measure the resulting ink; others call
// the static helpers of a tool. Qt Test runs initTestCase() first, and a failure there stops the
// other tests, which matters because the text measurements rest on the fonts it sets up.
class TestTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void toolTable_data();
    void toolTable();
    void oneRowPerTool();
    void reference_data();
    void reference();
    void calloutReference_data();
    void calloutReference();
    void clicksWithoutMovement_data();
    void clicksWithoutMovement();
    void highlighterWidthAndAlpha();
    void arrowHeadLength_data();
    void arrowHeadLength();
    void rectNormalised();
    void perGestureStateResets();
    void blurMosaicSizes();
    void nullSourcePaintsNothing();
    void mosaicMagicFillKeepsOtherColours();
    void mosaicClickOrDrag_data();
    void mosaicClickOrDrag();
    void floodMaskTolerance();
    void floodMaskLimitAndOutside();
    void textProperties();
    void fontWeightSteps_data();
    void fontWeightSteps();
    void counterBadges_data();
    void counterBadges();
    void stampSizesAndDefaultGlyph();
    void calloutGeometry();
    void vectorReplayMatchesDirectPainting_data();
    void vectorReplayMatchesDirectPainting();
    void cropKeepsOnlyInk();
    void isolatedReplayBlendsOnItsOwnLayer();
};

void TestTools::initTestCase()
{
    // Fixed fonts for the reference images: the families the tools ask for do
    // not exist here, so they resolve to DejaVu Sans.
    QVERIFY(QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")));
    // A substitution takes effect only where the family itself is missing, and it holds for the
    // whole process. It has to be in place before the first tool asks for its font.
    QFont::insertSubstitution(QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Segoe UI Emoji"), QStringLiteral("DejaVu Sans"));
}

// Every fact of a tool is its row: the tool it makes, its name (the tool's
// own and the label), its letter (one per surface, never two tools on one
// key) and its tooltip; each surface offers its rows in table order, and
// every toolbar shows exactly those.
void TestTools::oneRowPerTool()
{
    QObject owner;
    // The namespace is spelled out because the test method toolTable() hides the function of the
    // same name inside this class.
    for (const ToolEntry& e : tessary::toolTable()) {
        Tool* tool = createTool(QString::fromLatin1(e.id), &owner);
        QVERIFY(tool);
        QCOMPARE(tool->id(), QString::fromLatin1(e.id));
        QCOMPARE(tool->name(), QString::fromUtf8(e.label));
        QCOMPARE(toolLabel(e), QString::fromUtf8(e.label));
        QVERIFY(e.letter != 0);
        QCOMPARE(toolButtonTip(e), QStringLiteral("%1 (%2)").arg(QString::fromUtf8(e.label), QChar(e.letter)));
        // Pointers are compared, not contents: the lookup must return the very row of the one
        // shared table, so handing out copies would fail.
        QCOMPARE(toolEntry(QString::fromLatin1(e.id)), &e);
    }
    for (ToolSurface surface : {ToolSurface::Capture, ToolSurface::Editor, ToolSurface::ScreenAnnotate}) {
        // A fresh set for each surface: a letter may serve different tools on different surfaces,
        // but only one within a surface.
        QSet<int> letters;
        QStringList inOrder;
        for (const ToolEntry& e : tessary::toolTable()) {
            if (!e.offeredOn(surface))
                continue;
            QVERIFY2(!letters.contains(e.letter), e.id);
            letters.insert(e.letter);
            inOrder << QString::fromLatin1(e.id);
            // The lookup by letter must lead back to the same row, which proves that letter and
            // tool match in both directions.
            QCOMPARE(toolForLetter(e.letter, surface), QString::fromLatin1(e.id));
        }
        QCOMPARE(toolIds(surface), inOrder);
    }
    // Twelve is also the size of the whole table, so the capture surface offers every tool.
    QCOMPARE(toolIds(ToolSurface::Capture).size(), 12);
    QVERIFY(!toolIds(ToolSurface::Editor).contains(QStringLiteral("callout")));
    // A letter that no tool of the surface answers to gives an empty id, not the tool that may use
    // it elsewhere.
    QCOMPARE(toolForLetter(Qt::Key_G, ToolSurface::Editor), QString());
    QCOMPARE(toolIds(ToolSurface::ScreenAnnotate),
             (QStringList{"rect", "ellipse", "arrow", "line", "pencil", "text", "highlighter"}));
    QVERIFY(!toolEntry(QStringLiteral("nope")));
}

void TestTools::toolTable_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("oneShot");
    QTest::addColumn<int>("effectiveWidth");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("width");
    const QColor red(0xFF, 0x3B, 0x30);
    QTest::newRow("pencil") << "pencil" << "画笔" << false << 3 << red << 3;
    // The only row where the two widths differ: the highlighter's set width of 4 paints 16 pixels
    // wide, four times as much. The others paint at the width they are set to.
    QTest::newRow("highlighter") << "highlighter" << "高亮笔" << false << 16 << QColor(0xFF, 0xEB, 0x3B) << 4;
    QTest::newRow("line") << "line" << "直线" << false << 3 << red << 3;
    QTest::newRow("arrow") << "arrow" << "箭头" << false << 3 << red << 3;
    QTest::newRow("rect") << "rect" << "矩形" << false << 3 << red << 3;
    QTest::newRow("ellipse") << "ellipse" << "椭圆" << false << 3 << red << 3;
    QTest::newRow("blur") << "blur" << "模糊" << false << 3 << red << 3;
    QTest::newRow("mosaic") << "mosaic" << "马赛克" << false << 3 << red << 3;
    QTest::newRow("text") << "text" << "文字" << true << 3 << red << 3;
    QTest::newRow("callout") << "callout" << "标注框" << true << 3 << red << 3;
    QTest::newRow("counter") << "counter" << "计数" << true << 3 << red << 3;
    QTest::newRow("stamp") << "stamp" << "图章" << true << 3 << red << 3;
}

void TestTools::toolTable()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(bool, oneShot);
    QFETCH(int, effectiveWidth);
    QFETCH(QColor, color);
    QFETCH(int, width);
    QObject owner;
    // The names are the tool's own and are not translated, whatever language is loaded.
    test::English english;
    QVERIFY(english.ok());
    Tool* tool = createTool(id, &owner);
    QVERIFY(tool);
    // The object passed in becomes the parent, so the tool dies with the owner and must not be
    // deleted separately.
    QCOMPARE(tool->parent(), &owner);
    QCOMPARE(tool->id(), id);
    QCOMPARE(tool->name(), name);
    QCOMPARE(tool->isOneShot(), oneShot);
    QCOMPARE(tool->effectiveWidth(), effectiveWidth);
    QCOMPARE(tool->color(), color);
    QCOMPARE(tool->width(), width);
    // A new tool has no source picture. Blur and mosaic paint nothing until one is set, see
    // nullSourcePaintsNothing().
    QVERIFY(tool->source().isNull());
    QVERIFY(tool->icon().isNull());
    english.end();
    QCOMPARE(tessary::toolTable().size(), 12);
    // An unknown id yields null, so callers have to check the result before using it.
    QVERIFY(!createTool(QStringLiteral("nope"), &owner));
}

void TestTools::reference_data()
{
    QTest::addColumn<int>("index");
    // A row carries only the index of its case; reference() builds the list again and picks the
    // case from it.
    const QList<RefCase> cases = refCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(qPrintable(cases.at(i).name)) << i;
}

void TestTools::reference()
{
    QFETCH(int, index);
    const RefCase c = refCases().at(index);
    // The factory's tool has no parent, so the unique_ptr is what frees it.
    std::unique_ptr<Tool> tool(c.make());
    const QImage out = runGesture(*tool, c.points);
    QString why;
    QVERIFY2(test::matchesReference(out, c.name, c.share, &why), qPrintable(why));
}

void TestTools::calloutReference_data()
{
    QTest::addColumn<QString>("name");
    // The names select the branch in calloutReference() and name the reference image too. A new
    // row needs its own branch there, or it falls into the last one.
    QTest::newRow("callout-leader") << "callout-leader";
    QTest::newRow("callout-numbered") << "callout-numbered";
    QTest::newRow("callout-sizing-only") << "callout-sizing-only";
}

void TestTools::calloutReference()
{
    QFETCH(QString, name);
    QImage img;
    // The target lies far outside the box, so this picture includes the leader line.
    if (name == "callout-leader")
        img = renderCallout({10, 10}, {140, 85}, QStringLiteral("Look here"), false, 0, 16, 2);
    else if (name == "callout-numbered")
        img = renderCallout({20, 40}, {80, 5}, QStringLiteral("Step"), true, 3, 20, 4);
    else
        img = renderCallout({10, 30}, {15, 35}, QString(), false, 0, 16, 1, QStringLiteral("Hidden text"));
    QString why;
    QVERIFY2(test::matchesReference(img, name, 0.02, &why), qPrintable(why));
}

void TestTools::clicksWithoutMovement_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("ink");
    QTest::newRow("line") << "line" << false;
    QTest::newRow("arrow") << "arrow" << false;
    // Rectangle and ellipse leave a mark on a plain click while the open strokes leave none.
    // Callers cannot take the absence of movement to mean an empty layer.
    QTest::newRow("rect") << "rect" << true;
    QTest::newRow("ellipse") << "ellipse" << true;
    // Qt strokes nothing for a zero-length segment, round cap or not.
    QTest::newRow("pencil") << "pencil" << false;
    QTest::newRow("highlighter") << "highlighter" << false;
}

void TestTools::clicksWithoutMovement()
{
    QFETCH(QString, id);
    QFETCH(bool, ink);
    QObject owner;
    Tool* tool = createTool(id, &owner);
    // Start and end at the same point, with no move in between.
    const QImage click = runGesture(*tool, {{50, 50}, {50, 50}});
    QCOMPARE(inkCount(click) > 0, ink);
    if (ink) {
        // A small mark around the point: a pen-wide dot or a one-pixel outlined shape.
        const QRect bounds = opaqueBounds(click);
        QVERIFY2(bounds.contains(QPoint(50, 50)), qPrintable(id));
        // At the default width of 3 the mark may be 6 pixels across: the pen, the one-pixel shape
        // and the soft edges.
        QVERIFY2(bounds.width() <= tool->effectiveWidth() + 3, qPrintable(QString::number(bounds.width())));
    }
    // drawStart alone paints nothing for any of them.
    QImage start(kLayer, QImage::Format_ARGB32_Premultiplied);
    start.fill(Qt::transparent);
    QPainter p(&start);
    p.setRenderHint(QPainter::Antialiasing);
    // The tool has just finished a gesture, so this also shows that a new start paints no remains
    // of the old one.
    tool->drawStart({50, 50}, p);
    p.end();
    QCOMPARE(inkCount(start), 0);
}

void TestTools::highlighterWidthAndAlpha()
{
    HighlighterTool tool;
    tool.setWidth(5);
    QCOMPARE(tool.effectiveWidth(), 20);
    const QImage out = runGesture(tool, {{20, 50}, {140, 50}});
    const int rows = inkRowsAt(out, 80);
    // Width 5 paints 20 rows; antialiasing may touch one further row on each side.
    QVERIFY2(rows >= 20 && rows <= 22, qPrintable(QString::number(rows)));
    // The layer is premultiplied, and at alpha 120 the stored channels are rounded coarsely.
    // Turned back into plain colour they can be off by a level or so, hence the tolerance of 2 on
    // the channels but none on alpha.
    const QColor centre = QColor::fromRgba(out.convertToFormat(QImage::Format_ARGB32).pixel(80, 50));
    QCOMPARE(centre.alpha(), 120);
    QVERIFY(std::abs(centre.red() - 0xFF) <= 2 && std::abs(centre.green() - 0xEB) <= 2
            && std::abs(centre.blue() - 0x3B) <= 2);
}

void TestTools::arrowHeadLength_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("length");
    // The expected lengths are four times the width, but at least 8: width 2 gives 8 either way,
    // width 1 is raised from 4 to 8.
    QTest::newRow("1") << 1 << 8.0;
    QTest::newRow("2") << 2 << 8.0;
    QTest::newRow("3") << 3 << 12.0;
    QTest::newRow("10") << 10 << 40.0;
}

void TestTools::arrowHeadLength()
{
    QFETCH(int, width);
    QFETCH(double, length);
    ArrowTool tool;
    tool.setWidth(width);
    // The layer is wider than usual, so that the tip at x = 150 and a thick pen around it stay
    // clear of the edge.
    const QImage out = runGesture(tool, {{10, 50}, {150, 50}}, QSize(170, 100));
    // The head is widest at its base: 2 L sin 28 deg plus the pen.
    int widest = 0;
    int widestX = 0;
    for (int x = 0; x < out.width(); ++x) {
        const int rows = inkRowsAt(out, x);
        // Only a strictly larger count replaces the best one, so among equal columns the leftmost
        // is kept.
        if (rows > widest) {
            widest = rows;
            widestX = x;
        }
    }
    // For width 3 this is 2 * 12 * 0.469 + 3, about 14.3 rows; for width 10 it is about 47.6.
    const double expectWide = 2 * length * std::sin(28 * M_PI / 180) + width;
    QVERIFY2(std::abs(widest - expectWide) <= 2.5, qPrintable(QStringLiteral("%1 vs %2").arg(widest).arg(expectWide)));
    // The base lies L cos 28 deg behind the tip: for width 3 at about 139.4, for width 10 at about
    // 114.7. The tolerance grows with the pen, which spreads the widest part over several columns.
    const double expectBase = 150 - length * std::cos(28 * M_PI / 180);
    QVERIFY2(std::abs(widestX - expectBase) <= width / 2.0 + 2, qPrintable(QStringLiteral("%1 vs %2").arg(widestX).arg(expectBase)));
}

void TestTools::rectNormalised()
{
    RectTool a;
    RectTool b;
    // Each direction has a tool of its own, so no state can carry over, and the images must agree
    // in every pixel, not just in their bounds.
    const QImage down = runGesture(a, {{30, 20}, {120, 80}});
    const QImage up = runGesture(b, {{120, 80}, {30, 20}});
    QCOMPARE(down, up);
    EllipseTool c;
    EllipseTool d;
    QCOMPARE(runGesture(c, {{30, 20}, {120, 80}}), runGesture(d, {{120, 80}, {30, 20}}));
}

void TestTools::perGestureStateResets()
{
    // A second gesture starts afresh: the first path is not drawn again.
    BrushTool tool;
    runGesture(tool, {{10, 10}, {150, 10}});
    const QImage second = runGesture(tool, {{10, 90}, {150, 90}});
    // Only the second line may cross column 80: 3 pixels of pen plus soft edges fit within 5 rows.
    // The next check looks at the height of the first line.
    QCOMPARE(inkRowsAt(second, 80) <= 5, true);
    QCOMPARE(qAlpha(second.pixel(80, 10)), 0);
}

void TestTools::blurMosaicSizes()
{
    // The blur works on a copy an eighth as wide, rounded down and never below 1: 100 / 8 gives
    // 12, 20 / 8 gives 2, and 5 / 8 is raised from 0 to 1.
    QCOMPARE(BlurTool::reducedWidth(100), 12);
    QCOMPARE(BlurTool::reducedWidth(20), 2);
    QCOMPARE(BlurTool::reducedWidth(5), 1);
    // The mosaic divides each side by 12, rounds down and keeps at least 1: 100 x 60 gives 8 x 5,
    // and 23 x 11 gives 1 x 1, the height being raised from 0.
    QCOMPARE(MosaicTool::reducedSize(QSize(100, 60)), QSize(8, 5));
    QCOMPARE(MosaicTool::reducedSize(QSize(20, 100)), QSize(1, 8));
    QCOMPARE(MosaicTool::reducedSize(QSize(23, 11)), QSize(1, 1));
    // The copying stroke is eight times the set width with a floor of 10, so width 1 gives 10 and
    // not 8.
    QCOMPARE(detail::copyStrokeWidth(1), 10);
    QCOMPARE(detail::copyStrokeWidth(3), 24);
    QCOMPARE(detail::copyStrokeWidth(10), 80);
    // A source 20 pixels wide is one mosaic cell across.
    QImage narrow(20, 24, QImage::Format_ARGB32);
    // Each column has its own red value, so equal ends of a row after pixelating can only come
    // from the averaging.
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 24; ++y)
            narrow.setPixel(x, y, qRgb(x * 12, 0, y * 10));
    const QImage cells = MosaicTool::makePixelated(QPixmap::fromImage(narrow)).toImage();
    QCOMPARE(cells.size(), QSize(20, 24));
    // 20 / 12 gives a single cell across, so the first and last pixel of every row must match. The
    // result is back at the source's full size.
    for (int y = 0; y < 24; ++y)
        QCOMPARE(cells.pixel(0, y), cells.pixel(19, y));
    QCOMPARE(BlurTool::makeBlurred(QPixmap::fromImage(narrow)).size(), QSize(20, 24));
}

void TestTools::nullSourcePaintsNothing()
{
    BlurTool blur;
    MosaicTool mosaic;
    QCOMPARE(inkCount(runGesture(blur, {{10, 10}, {80, 50}})), 0);
    QCOMPARE(inkCount(runGesture(mosaic, {{10, 10}, {80, 50}})), 0);
    // A single point starts and ends in place, which takes the click path of the mosaic instead of
    // the stroke path tested above.
    QCOMPARE(inkCount(runGesture(mosaic, {{10, 10}})), 0);
    QVERIFY(mosaic.computeMagicFill({10, 10}).isNull());
}

void TestTools::mosaicMagicFillKeepsOtherColours()
{
    MosaicTool tool;
    tool.setSource(makeSource());
    const QImage out = runGesture(tool, {{25, 25}, {25, 25}}).convertToFormat(QImage::Format_ARGB32);
    // Inside the blue button: filled; the white strokes on it and everything outside: untouched.
    QVERIFY(qAlpha(out.pixel(25, 25)) == 255);
    // Far from the click but still in the button: the fill spreads over the whole connected area
    // and not just around the cursor.
    QVERIFY(qAlpha(out.pixel(100, 70)) == 255);
    QCOMPARE(qAlpha(out.pixel(40, 36)), 0);
    QCOMPARE(qAlpha(out.pixel(40, 51)), 0);
    QCOMPARE(qAlpha(out.pixel(10, 10)), 0);
    QCOMPARE(qAlpha(out.pixel(130, 50)), 0);
    // Exactly the blue area, less the white strokes.
    QCOMPARE(inkCount(out), 90 * 55 - 50 * 4 - 35 * 4);
}

void TestTools::mosaicClickOrDrag_data()
{
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<bool>("magic");
    QTest::newRow("click") << QList<QPoint>{{25, 25}, {25, 25}} << true;
    QTest::newRow("5 px city-block") << QList<QPoint>{{25, 25}, {28, 27}} << true;
    QTest::newRow("6 px starts a stroke") << QList<QPoint>{{25, 25}, {28, 28}} << false;
    // The end is back on the press point, at distance 0. The tool must therefore remember that a
    // move went past the limit and not judge by the last point alone.
    QTest::newRow("out and back stays a stroke") << QList<QPoint>{{25, 25}, {45, 25}, {25, 25}} << false;
}

void TestTools::mosaicClickOrDrag()
{
    QFETCH(QList<QPoint>, points);
    QFETCH(bool, magic);
    MosaicTool tool;
    tool.setSource(makeSource());
    const QImage out = runGesture(tool, points).convertToFormat(QImage::Format_ARGB32);
    // The magic fill reaches the button's far corner; a brush stroke (24 px) does not.
    QCOMPARE(qAlpha(out.pixel(105, 70)) == 255, magic);
    // The stroke includes the press point.
    QCOMPARE(qAlpha(out.pixel(25, 25)), 255);
    if (!magic)
        QVERIFY(qAlpha(out.pixel(21, 21)) > 0);
}

void TestTools::floodMaskTolerance()
{
    QImage img(4, 1, QImage::Format_ARGB32);
    // The three channel differences are added and compared with three times the tolerance: 40
    // allows a sum of 120, the limit itself included.
    img.setPixel(0, 0, qRgb(100, 100, 100));
    img.setPixel(1, 0, qRgb(140, 140, 140));  // distance 120: inside
    img.setPixel(2, 0, qRgb(141, 140, 140));  // 121: outside, and cuts off what lies beyond
    img.setPixel(3, 0, qRgb(100, 100, 100));
    const QImage mask = MosaicTool::floodMask(img, 0, 0, 40);
    QCOMPARE(mask.pixel(0, 0), 0xFFFFFFFFu);
    QCOMPARE(mask.pixel(1, 0), 0xFFFFFFFFu);
    QCOMPARE(qAlpha(mask.pixel(2, 0)), 0);
    // The same colour as the seed, yet not filled: the mask grows only through connected pixels,
    // and its one neighbour is outside.
    QCOMPARE(qAlpha(mask.pixel(3, 0)), 0);
    // Distance is measured to the seed, not step by step: a ramp stops.
    QImage ramp(10, 1, QImage::Format_ARGB32);
    // Neighbours differ by only 20. If each were compared with the one before it, the fill would
    // run through all ten.
    for (int x = 0; x < 10; ++x)
        ramp.setPixel(x, 0, qRgb(x * 20, 0, 0));
    const QImage rampMask = MosaicTool::floodMask(ramp, 0, 0, 40);
    int filled = 0;
    for (int x = 0; x < 10; ++x)
        filled += qAlpha(rampMask.pixel(x, 0)) ? 1 : 0;
    QCOMPARE(filled, 7);  // 0..120 in steps of 20; alpha of the seed ignored
    // Tolerance through the property.
    MosaicTool tool;
    // With tolerance 0, a difference of one level in red is enough to stop the fill. The column at
    // x = 20 spans the full height and so splits the picture in two.
    tool.setProperty("magicTolerance", 0);
    QImage two(40, 40, QImage::Format_ARGB32);
    two.fill(qRgb(10, 10, 10));
    for (int y = 0; y < 40; ++y)
        two.setPixel(20, y, qRgb(11, 10, 10));
    tool.setSource(QPixmap::fromImage(two));
    const QImage fill = runGesture(tool, {{5, 5}}).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(fill.pixel(30, 5)), 0);
    QCOMPARE(qAlpha(fill.pixel(10, 5)), 255);
}

void TestTools::floodMaskLimitAndOutside()
{
    // 4,200,000 pixels of one colour, which must be more than kFloodLimit for the test to mean
    // anything. If the limit is raised past that, this picture has to grow with it.
    QImage flat(2100, 2000, QImage::Format_ARGB32);
    flat.fill(qRgb(50, 60, 70));
    const QImage mask = MosaicTool::floodMask(flat, 0, 0, 40);
    qint64 filled = 0;
    for (int y = 0; y < mask.height(); ++y) {
        // Rows are read directly for speed over millions of pixels; the cast relies on the mask
        // having 32 bits per pixel.
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            filled += qAlpha(row[x]) ? 1 : 0;
    }
    // The fill stops at exactly the limit, so a large area ends up partly filled instead of being
    // refused.
    QCOMPARE(filled, qint64(MosaicTool::kFloodLimit));

    // x = 30 is the first column past a 30-pixel picture. A seed outside gives an empty mask of
    // the full size, so callers can use it without a special case.
    const QImage outside = MosaicTool::floodMask(flat.copy(0, 0, 30, 30), 30, 5, 40);
    QCOMPARE(outside.size(), QSize(30, 30));
    QCOMPARE(inkCount(outside), 0);
    QCOMPARE(inkCount(MosaicTool::floodMask(flat.copy(0, 0, 30, 30), -1, 0, 40)), 0);
}

void TestTools::textProperties()
{
    TextTool tool;
    // Neither an unset nor an empty text paints anything, not even a background.
    QCOMPARE(inkCount(runGesture(tool, {{10, 10}})), 0);
    tool.setProperty("inlineText", QString());
    QCOMPARE(inkCount(runGesture(tool, {{10, 10}})), 0);
    tool.setProperty("inlineText", QStringLiteral("Hg"));
    QCOMPARE(tool.fontSize(), 18);
    tool.setProperty("fontPx", 32);
    const QImage big = runGesture(tool, {{10, 10}});
    QCOMPARE(tool.fontSize(), 32);
    tool.setProperty("fontPx", QVariant());
    const QImage again = runGesture(tool, {{10, 10}});
    // Withdrawing the property does not bring back the default of 18: the tool keeps the last size
    // it was given, and the picture is identical.
    QCOMPARE(tool.fontSize(), 32);
    QCOMPARE(big, again);
    // The click is the top-left corner of the text: ink starts at or right of and below it.
    const QRect bounds = opaqueBounds(big);
    // The slack covers the blank space a font leaves: up to 4 pixels beside the first letter and
    // up to 10 above the capitals.
    QVERIFY(bounds.left() >= 10 && bounds.left() <= 14);
    QVERIFY(bounds.top() >= 10 && bounds.top() <= 20);
    QVERIFY(bounds.height() > 20);
    // Moves and the end paint nothing for a one-shot tool.
    QImage layer(kLayer, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    tool.drawMove({20, 20}, p);
    tool.drawEnd({30, 30}, p);
    p.end();
    QCOMPARE(inkCount(layer), 0);
}

void TestTools::fontWeightSteps_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("weight");
    // Steps below 1 act as 1 and steps above 6 as 6; 4 and 5 share a weight. Any integer is thus a
    // usable step.
    QTest::newRow("0") << 0 << int(QFont::Light);
    QTest::newRow("1") << 1 << int(QFont::Light);
    QTest::newRow("2") << 2 << int(QFont::Normal);
    QTest::newRow("3") << 3 << int(QFont::DemiBold);
    QTest::newRow("4") << 4 << int(QFont::Bold);
    QTest::newRow("5") << 5 << int(QFont::Bold);
    QTest::newRow("6") << 6 << int(QFont::Black);
    QTest::newRow("9") << 9 << int(QFont::Black);
}

void TestTools::fontWeightSteps()
{
    QFETCH(int, step);
    QFETCH(int, weight);
    QCOMPARE(int(toolFontWeight(step)), weight);
}

void TestTools::counterBadges_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("outline");
    // The diameter is 22 plus 8 per step of width, with negative widths taken as 0: 22 + 3 * 8 =
    // 46 and 22 + 5 * 8 = 62.
    QTest::newRow("0") << 0 << 22 << 2;
    QTest::newRow("negative") << -4 << 22 << 2;
    QTest::newRow("3") << 3 << 46 << 3;
    QTest::newRow("5") << 5 << 62 << 4;
}

void TestTools::counterBadges()
{
    QFETCH(int, width);
    QFETCH(int, diameter);
    QFETCH(int, outline);
    QCOMPARE(CounterTool::badgeDiameter(width), diameter);
    CounterTool tool;
    tool.setWidth(width);
    const QImage out = runGesture(tool, {{80, 50}}, QSize(160, 100));
    // The ring's pen straddles the circle: the ink is the diameter plus the outline.
    const QRect bounds = opaqueBounds(out);
    // Half of the pen lies outside the circle on each side, so one full outline is added: for
    // width 3 it is 46 + 3 = 49.
    QVERIFY2(std::abs(bounds.width() - (diameter + outline)) <= 1,
             qPrintable(QStringLiteral("%1 vs %2").arg(bounds.width()).arg(diameter + outline)));
    QVERIFY(std::abs(bounds.center().x() - 80) <= 1 && std::abs(bounds.center().y() - 50) <= 1);
    // Numbers grow with every badge and are never given back.
    QCOMPARE(tool.nextNumber(), 2);
    runGesture(tool, {{80, 50}});
    runGesture(tool, {{80, 50}});
    QCOMPARE(tool.nextNumber(), 4);
}

void TestTools::stampSizesAndDefaultGlyph()
{
    StampTool tool;
    QCOMPARE(tool.property("stampGlyph").toString(), QStringLiteral("✓"));
    const QImage tick = runGesture(tool, {{80, 50}});
    tool.setProperty("stampGlyph", QString());
    // An empty glyph falls back to the tick, so clearing the property cannot lead to an invisible
    // stamp.
    QCOMPARE(runGesture(tool, {{80, 50}}), tick);
    // Ink centred on the click.
    const QRect bounds = opaqueBounds(tick);
    QVERIFY(std::abs(bounds.center().x() - 80) <= 1 && std::abs(bounds.center().y() - 50) <= 1);
    // Widths 1 and 2 share the 16-pixel floor; 3 gives 24.
    tool.setProperty("stampGlyph", QStringLiteral("█"));
    auto heightFor = [&](int w) {
        tool.setWidth(w);
        return opaqueBounds(runGesture(tool, {{80, 50}})).height();
    };
    const int h1 = heightFor(1);
    QCOMPARE(heightFor(2), h1);
    const int h3 = heightFor(3);
    // Checks h3 / h1 = 24 / 16 by cross-multiplying, which avoids rounding. The slack of 24 equals
    // one pixel of error in h1 or one and a half in h3.
    QVERIFY2(std::abs(h3 * 16 - h1 * 24) <= 24, qPrintable(QStringLiteral("%1 %2").arg(h1).arg(h3)));
}

void TestTools::calloutGeometry()
{
    // The test measures the text with the same family, size and weight as the callout and derives
    // the box from that, so the expected numbers follow whatever font is installed.
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(16);
    font.setWeight(toolFontWeight(1));
    const QFontMetrics fm(font);
    // Target inside the box: no leader, the ink is the box alone (with its 2 px line).
    const int boxW = std::max(fm.horizontalAdvance(QStringLiteral("标注")) + 20, 40);
    const int boxH = std::max(fm.height() + 12, 28);
    const QImage inside = renderCallout({20, 20}, {30, 30}, QString(), false, 0, 16, 1);
    const QRect bounds = opaqueBounds(inside);
    // The border's pen lies half outside the box on each side, so the ink is one line width larger
    // than the box.
    QVERIFY2(std::abs(bounds.width() - (boxW + 2)) <= 1, qPrintable(QString::number(bounds.width())));
    QVERIFY2(std::abs(bounds.height() - (boxH + 2)) <= 1, qPrintable(QString::number(bounds.height())));
    // Empty text and sizing text: no text ink in the middle of the box.
    const QImage inner = inside.copy(QRect(24, 24, boxW - 8, boxH - 8));
    int strong = 0;
    for (int y = 0; y < inner.height(); ++y)
        for (int x = 0; x < inner.width(); ++x)
            strong += qAlpha(inner.pixel(x, y)) > 60 ? 1 : 0;
    QCOMPARE(strong, 0);
    // Weight 4: line width 4.
    const QImage thick = renderCallout({20, 20}, {30, 30}, QString(), false, 0, 16, 4);
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    // Weight 4 makes the text bold as well as the line thicker, so the placeholder has to be
    // measured again in the bold font.
    const int w4 = std::max(QFontMetrics(bold).horizontalAdvance(QStringLiteral("标注")) + 20, 40);
    QVERIFY2(std::abs(opaqueBounds(thick).width() - (w4 + 4)) <= 1, qPrintable(QString::number(opaqueBounds(thick).width())));
    // Target outside: the leader reaches the target.
    const QImage leader = renderCallout({10, 10}, {150, 90}, QStringLiteral("x"), false, 0, 16, 2);
    QVERIFY(qAlpha(leader.pixel(149, 89)) > 0);
}

void TestTools::vectorReplayMatchesDirectPainting_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<qreal>("dpr");
    // Only tools that draw plain strokes are listed. Each runs at pixel ratio 1 and at 1.5, where
    // logical coordinates fall between device pixels.
    for (const char* id : {"pencil", "highlighter", "line", "arrow", "rect", "ellipse"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1@1").arg(id))) << QString(id) << qreal(1.0);
        QTest::newRow(qPrintable(QStringLiteral("%1@1.5").arg(id))) << QString(id) << qreal(1.5);
    }
}

void TestTools::vectorReplayMatchesDirectPainting()
{
    // A stroke kept as vector data must replay exactly as it was painted.
    QFETCH(QString, id);
    QFETCH(qreal, dpr);
    QObject owner;
    Tool* tool = createTool(id, &owner);
    tool->setWidth(5);
    const QList<QPoint> points = {{12, 80}, {40, 20}, {70, 60}, {100, 15}, {130, 70}};
    // At ratio 1.5 the pixmap is 240 x 150 device pixels, while the painter still works in 160 x
    // 100 logical units.
    const QSize device(qRound(kLayer.width() * dpr), qRound(kLayer.height() * dpr));
    auto layerFor = [&] {
        QPixmap px(device);
        px.setDevicePixelRatio(dpr);
        px.fill(Qt::transparent);
        return px;
    };
    QPixmap direct = layerFor();
    {
        // The block ends the painter before the pixmap is filled again; a pixmap must not be
        // filled while a painter is active on it.
        QPainter p(&direct);
        p.setRenderHint(QPainter::Antialiasing);
        tool->drawStart(points.first(), p);
    }
    for (int i = 1; i + 1 < points.size(); ++i) {
        direct.fill(Qt::transparent);
        QPainter p(&direct);
        p.setRenderHint(QPainter::Antialiasing);
        tool->drawMove(points.at(i), p);
    }
    // The final call once onto the layer, and the same state once into the record.
    Tool* twin = createTool(id, &owner);
    // drawEnd has to run twice, once onto the layer and once into the record, but it ends a tool's
    // gesture. A second tool is therefore brought to the same state with the same width and
    // points.
    twin->setWidth(5);
    {
        QPixmap scratch = layerFor();
        QPainter p(&scratch);
        // What lands on the scratch pixmap is thrown away; the calls are needed only for the path
        // the twin gathers.
        twin->drawStart(points.first(), p);
        for (int i = 1; i + 1 < points.size(); ++i)
            twin->drawMove(points.at(i), p);
    }
    direct.fill(Qt::transparent);
    {
        QPainter p(&direct);
        p.setRenderHint(QPainter::Antialiasing);
        tool->drawEnd(points.last(), p);
    }
    const StrokeData data = StrokeData::record([&](QPainter& p) { twin->drawEnd(points.last(), p); });
    QPixmap replay = layerFor();
    {
        QPainter p(&replay);
        // The replaying painter is set up like the direct one. Without the same antialiasing the
        // exact comparison below would not hold.
        p.setRenderHint(QPainter::Antialiasing);
        data.paint(p);
    }
    QCOMPARE(test::countDifferent(replay.toImage(), direct.toImage(), 0), 0);
    // A full layer at ratio 1 would take 160 * 100 * 4 = 64000 bytes, so this bound shows that
    // drawing commands were kept and not pixels.
    QVERIFY(data.byteSize() < 4096);
}

void TestTools::cropKeepsOnlyInk()
{
    // 300 x 200 are device pixels; at ratio 2 the painter sees 150 x 100.
    QPixmap layer(QSize(300, 200));
    layer.setDevicePixelRatio(2.0);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRect(30, 20, 10, 5), Qt::red);  // logical: device (60,40) 20x10
    }
    const StrokeData data = StrokeData::crop(layer);
    // The rectangle is in device pixels, twice the logical one in both position and size.
    QCOMPARE(data.cropRect(), QRect(60, 40, 20, 10));
    // Four bytes for each cropped pixel, 800 in all, against 240000 for the whole layer.
    QCOMPARE(data.byteSize(), qint64(20 * 10 * 4));
    QPixmap replay(QSize(300, 200));
    replay.setDevicePixelRatio(2.0);
    replay.fill(Qt::transparent);
    {
        QPainter p(&replay);
        data.paint(p);
    }
    // The crop must land where it came from, at its own resolution, on a layer of the same ratio.
    QCOMPARE(test::countDifferent(replay.toImage(), layer.toImage(), 0), 0);
    // A null pixmap and a fully transparent one both give empty data, so a stroke without ink
    // stores nothing.
    QVERIFY(StrokeData::crop(QPixmap()).isEmpty());
    QPixmap empty(10, 10);
    empty.fill(Qt::transparent);
    QVERIFY(StrokeData::crop(empty).isEmpty());
}

void TestTools::isolatedReplayBlendsOnItsOwnLayer()
{
    // A highlighter over a red stroke: kept isolated, it lies over the red as
    // its own layer would (source-over); replayed straight, it would multiply.
    for (qreal dpr : {1.0, 2.0}) {
        // Returns a new backdrop on each call, so the expected picture and the replay start from
        // equal but separate pixmaps.
        auto redLayer = [&] {
            QPixmap px(QSize(160, 100) * dpr);
            px.setDevicePixelRatio(dpr);
            px.fill(Qt::transparent);
            QPainter p(&px);
            p.fillRect(QRect(0, 40, 160, 20), QColor(255, 0, 0));
            return px;
        };
        HighlighterTool tool;
        QPixmap own(QSize(160, 100) * dpr);
        own.setDevicePixelRatio(dpr);
        own.fill(Qt::transparent);
        {
            QPainter p(&own);
            p.setRenderHint(QPainter::Antialiasing);
            // Needed for the state of the stroke only; the layer is cleared before the end is
            // painted, as in a real gesture.
            tool.drawStart({10, 50}, p);
        }
        own.fill(Qt::transparent);
        {
            QPainter p(&own);
            p.setRenderHint(QPainter::Antialiasing);
            tool.drawEnd({150, 50}, p);
        }
        QPixmap expected = redLayer();
        {
            QPainter p(&expected);
            // This is the result to match: the finished stroke laid over the red in one step, in
            // the default source-over mode.
            p.drawPixmap(0, 0, own);
        }
        HighlighterTool twin;
        {
            // The size does not matter, as only the twin's state is kept; anything painted outside
            // is clipped.
            QPixmap scratch(10, 10);
            QPainter p(&scratch);
            twin.drawStart({10, 50}, p);
        }
        // The second argument asks for the isolated kind. The recorded highlighter then blends on
        // an empty layer of its own and not with the red beneath it.
        const StrokeData data = StrokeData::record([&](QPainter& p) { twin.drawEnd({150, 50}, p); }, true);
        QPixmap replay = redLayer();
        {
            QPainter p(&replay);
            p.setRenderHint(QPainter::Antialiasing);
            data.paint(p);
        }
        // No difference is allowed, and the pass at ratio 2 adds a condition: a replay layer made
        // at logical size would be scaled up and would differ at the edges.
        QCOMPARE(test::countDifferent(replay.toImage(), expected.toImage(), 0), 0);
    }
}

TESSARY_TEST_MAIN(TestTools)
#include "tst_tools.moc"
