// The icon factory: every kind at its number and from its source, the
// recolouring vector engine, the code drawings and the logo with its badges.
#include "tests/support/testenv.h"
#include "ui/icondrawing.h"
#include "ui/iconfactory.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <memory>

using namespace tessary;
using IconFactory::Kind;

namespace {

// The icon table as the program defines it: value, kind and source file
// ("" for kinds drawn in code; "custom:" for the program's own files).
const struct {
    Kind kind;
    // Written out by hand and not derived from kind, so that kinds() fails when an enumerator is
    // moved or inserted. The gaps at 32, 33 and 81 have no kind; unknownKindIsTransparent() asks
    // for them on purpose.
    int value;
    // Two kinds may name the same file: 1 and 72 share circle, 24 and 68 share the custom
    // scroll-capture.
    const char* file;
} kTable[] = {
    {Kind::Square, 0, "square"},
    {Kind::Circle, 1, "circle"},
    {Kind::ArrowUpRight, 2, "arrow-up-right"},
    {Kind::Slash, 3, "slash"},
    {Kind::Pencil, 4, "pencil"},
    {Kind::Type, 5, "type"},
    {Kind::Mosaic, 6, "custom:mosaic"},
    {Kind::Droplet, 7, "droplet"},
    {Kind::ListOrdered, 8, "list-ordered"},
    {Kind::Highlighter, 9, "highlighter"},
    {Kind::Stamp, 10, "stamp"},
    {Kind::Callout, 11, ""},
    {Kind::Undo, 12, "undo-2"},
    {Kind::Redo, 13, "redo-2"},
    {Kind::Copy, 14, "copy"},
    {Kind::Save, 15, "save"},
    {Kind::Pin, 16, "pin"},
    {Kind::Sparkles, 17, "sparkles"},
    {Kind::ScanLine, 18, "scan-line"},
    {Kind::Languages, 19, "languages"},
    {Kind::Close, 20, "x"},
    {Kind::Check, 21, "check"},
    {Kind::CircleDot, 22, "circle-dot"},
    {Kind::RecordVideo, 23, ""},
    {Kind::ScrollCapture, 24, "custom:scroll-capture"},
    {Kind::Sliders, 25, "sliders-horizontal"},
    {Kind::Keyboard, 26, "keyboard"},
    {Kind::Camera, 27, "camera"},
    {Kind::Upload, 28, "upload"},
    {Kind::Shield, 29, "shield"},
    {Kind::Info, 30, "info"},
    {Kind::Polygon, 31, ""},
    {Kind::Eye, 34, "eye"},
    {Kind::EyeOff, 35, "eye-off"},
    {Kind::ChevronDown, 36, "chevron-down"},
    {Kind::Plug, 37, "plug"},
    {Kind::Key, 38, "key"},
    {Kind::Folder, 39, "folder"},
    {Kind::Refresh, 40, ""},
    {Kind::Minimize, 41, ""},
    {Kind::Maximize, 42, ""},
    {Kind::Restore, 43, ""},
    {Kind::Settings, 44, "settings"},
    {Kind::Plus, 45, ""},
    {Kind::Send, 46, ""},
    {Kind::Stop, 47, ""},
    {Kind::Search, 48, ""},
    {Kind::Attach, 49, ""},
    {Kind::Grid, 50, ""},
    {Kind::LineWithCircle, 51, ""},
    {Kind::Home, 52, "home"},
    {Kind::Images, 53, "images"},
    {Kind::Video, 54, "video"},
    {Kind::Workflow, 55, "workflow"},
    {Kind::Monitor, 56, "monitor"},
    {Kind::TriangleAlert, 57, "triangle-alert"},
    {Kind::Play, 58, "play"},
    {Kind::Pause, 59, "pause"},
    {Kind::ArrowUp, 60, "arrow-up"},
    {Kind::Trash, 61, "trash-2"},
    {Kind::Move, 62, "move"},
    {Kind::CircleHelp, 63, "circle-help"},
    {Kind::FileText, 64, "file-text"},
    {Kind::Crop, 65, "crop"},
    {Kind::Layers, 66, "layers"},
    {Kind::Timer, 67, "timer"},
    {Kind::ScrollCaptureAlt, 68, "custom:scroll-capture"},
    {Kind::ExternalLink, 69, "external-link"},
    {Kind::RotateCw, 70, "rotate-cw"},
    {Kind::Star, 71, "star"},
    {Kind::CircleOutline, 72, "circle"},
    {Kind::Download, 73, "download"},
    {Kind::ArrowRight, 74, "arrow-right"},
    {Kind::CircleCheck, 75, "circle-check-big"},
    {Kind::Bot, 76, "bot"},
    {Kind::Zap, 77, "zap"},
    {Kind::Palette, 78, "palette"},
    {Kind::Clock, 79, "clock"},
    {Kind::Hand, 80, "hand"},
    {Kind::ChevronLeft, 82, "chevron-left"},
    {Kind::ChevronRight, 83, "chevron-right"},
};

// The prefix "custom:" is 7 characters long, which is what mid(7) cuts off: "custom:mosaic" gives
// :/icons/custom/mosaic.svg, while "x" gives :/icons/lucide/x.svg. An empty name is not caught
// here, so callers must sort out the code-drawn kinds first.
QString resourcePath(const QString& file)
{
    if (file.startsWith(QLatin1String("custom:")))
        return QStringLiteral(":/icons/custom/%1.svg").arg(file.mid(7));
    return QStringLiteral(":/icons/lucide/%1.svg").arg(file);
}

// Folder (39) and Settings (44) exist as files only, as does everything from 52 up. The gaps 32
// and 33 and negative numbers would also answer true, so pass only values that stand in kTable.
bool hasDrawing(int value)
{
    return value <= 51 && value != 39 && value != 44;
}

// Comparing two QImages takes the format into account, so both sides of a comparison must be in
// one format. This is the same format as blank() uses, which lets a pixmap from the factory be
// compared with a picture rendered here.
QImage image(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage blank(const QSize& size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // QImage does not initialise its pixels. Without the fill, the alpha counts and the exact
    // comparisons would read random memory.
    img.fill(Qt::transparent);
    return img;
}

// What the SVG file looks like in `color`, rendered on its own.
QImage renderSvgDirectly(const QString& path, const QColor& color, const QSize& size)
{
    QFile file(path);
    // The null image is the failure signal. kinds() tests for it before comparing, so a missing
    // file is not mistaken for a wrong picture.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    // name() yields #rrggbb without the alpha: the colour 0x20, 0x60, 0xc0 becomes "#2060c0", and
    // a half transparent red would become plain "#ff0000". The replacement has to happen before
    // the renderer parses the data.
    svg.replace("currentColor", color.name().toUtf8());
    QSvgRenderer renderer(svg);
    QImage img = blank(size);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The renderer stretches the view box over the whole target rectangle, so a size that is not
    // square distorts the picture.
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return img;
}

// What the code drawing looks like, mapped the way the engine maps it.
QImage renderDrawing(Kind kind, const QColor& color, const QSize& size)
{
    QImage img = blank(size);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The shorter side sets the scale, so the drawing keeps its proportions and sits at the top
    // left of a wide image.
    const qreal side = std::min(size.width(), size.height());
    // The drawings use a grid of 24 units. These four calls enlarge that grid by 1.125 about its
    // centre (12, 12), then fit it to the side. At 48 px, unit 4 moves to 12 - 8 * 1.125 = 3 and
    // lands on pixel 6, while unit 12 stays in the middle at pixel 24. The order matters: the call
    // made last is applied to the coordinates first. kinds() compares the result pixel by pixel,
    // so a change of the engine's mapping must be repeated here.
    painter.scale(side / 24.0, side / 24.0);
    painter.translate(12, 12);
    painter.scale(1.125, 1.125);
    painter.translate(-12, -12);
    IconFactory::detail::drawKind_(painter, kind, color);
    return img;
}

// With the default of 1 this counts every pixel that has any paint at all, however faint. Callers
// that want solid ink pass a higher limit, such as 128 to leave out the fainter half of the
// antialiased edges.
int opaquePixels(const QImage& img, int minAlpha = 1)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) >= minAlpha)
                ++n;
    return n;
}

// Gives 0 for an empty image as well as for a fully transparent one.
int maxAlpha(const QImage& img)
{
    int best = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            best = std::max(best, qAlpha(img.pixel(x, y)));
    return best;
}

// Looks for one exact, fully opaque match. Blended edge pixels do not count, so the picture must
// be large enough to have solid areas in the colour. The alpha of the colour asked for is ignored.
bool containsColor(const QImage& img, const QColor& color)
{
    const QImage plain = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb px = plain.pixel(x, y);
            // Without the alpha test a half transparent pixel with the same red, green and blue
            // would pass as the solid colour.
            if (qAlpha(px) == 255 && qRed(px) == color.red() && qGreen(px) == color.green()
                && qBlue(px) == color.blue())
                return true;
        }
    return false;
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and kinds_data() supplies the rows for
// kinds(). The slots share nothing but the constant table and the helpers above, so each one can
// also be run alone.
class TestIconFactory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kinds_data();
    void kinds();
    void lucideFilesAsShipped();
    void ownFiles();
    void sizeArgumentHasNoEffect();
    void alphaOfSvgAndDrawnKinds();
    void statefulColours();
    void plainIconHasNoDisabledLook();
    void pixmapAtRatioOne();
    void scaledPixmapHook();
    void unknownKindIsTransparent();
    void paintIntoWideRect();
    void sharedFilesLookAlike();
    void drawingsInFixedColours();
    void kindsWithoutDrawing();
    void logoIcons();
    void logoBadges();
    void appLogoPixmap();
};

void TestIconFactory::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("file");
    // The number leads the row name because the file may be empty or shared. The file goes in as a
    // C string and is stored as a QString, which is the type the third column was declared with;
    // the values must follow the order of the columns.
    for (const auto& row : kTable)
        QTest::addRow("%d %s", row.value, row.file) << int(row.kind) << row.value << row.file;
}

void TestIconFactory::kinds()
{
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(QString, file);
    // The number of a kind is fixed, not only its name. Renumbering the enumeration fails here
    // before any picture is looked at.
    QCOMPARE(kind, value);
    const QSize size(48, 48);
    const QColor color(0x20, 0x60, 0xc0);
    const QImage got = image(IconFactory::make(Kind(kind), color).pixmap(size));
    QCOMPARE(got.size(), size);
    // Two blank images would compare as equal further down, so first make sure there is ink: more
    // than 20 of the 2304 pixels must be at least half opaque.
    QVERIFY2(opaquePixels(got, 128) > 20, "the icon draws something");
    if (file.isEmpty()) {
        // Kinds without a file must match the code drawing exactly. The return keeps the empty
        // name away from resourcePath().
        QCOMPARE(got, renderDrawing(Kind(kind), color, size));
        return;
    }
    // File-backed: it must come from the SVG, recoloured, not from a drawing.
    const QString path = resourcePath(file);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QImage svg = renderSvgDirectly(path, color, size);
    QVERIFY(!svg.isNull());
    QCOMPARE(got, svg);
    // Only kinds with both a file and a drawing can be mixed up. For Folder (39) the drawing is
    // blank, so a difference would prove nothing.
    if (hasDrawing(value))
        QVERIFY2(got != renderDrawing(Kind(kind), color, size), "drawing and file differ");
}

void TestIconFactory::lucideFilesAsShipped()
{
    // These four files have a stroke of 1.75 units; every other file in the set must have 2.
    const QStringList thin = {QStringLiteral("arrow-right"), QStringLiteral("circle-check-big"),
                              QStringLiteral("download"), QStringLiteral("upload")};
    // A set, because a file used by two kinds should be checked and counted once.
    QSet<QString> names;
    for (const auto& row : kTable) {
        const QString file = QString::fromLatin1(row.file);
        if (file.isEmpty() || file.startsWith(QLatin1String("custom:")))
            continue;
        names.insert(file);
    }
    // The table has 81 rows. Less 14 drawn in code and 3 with a custom file that leaves 64, and
    // circle appears twice, hence 63. Adding a kind with a new file means raising this number.
    QCOMPARE(names.size(), 63);
    for (const QString& name : names) {
        QFile f(resourcePath(name));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
        const QString svg = QString::fromUtf8(f.readAll());
        // The view box has the same 24 units as the grid of the code drawings.
        QVERIFY2(svg.contains(QLatin1String("viewBox=\"0 0 24 24\"")), qPrintable(name));
        QVERIFY2(svg.contains(QLatin1String("fill=\"none\"")), qPrintable(name));
        // This is the word that recolouring replaces. A file with a fixed stroke colour would
        // ignore the colour passed to make().
        QVERIFY2(svg.contains(QLatin1String("stroke=\"currentColor\"")), qPrintable(name));
        QVERIFY2(svg.contains(QLatin1String("stroke-linecap=\"round\"")), qPrintable(name));
        QVERIFY2(svg.contains(QLatin1String("stroke-linejoin=\"round\"")), qPrintable(name));
        const QString width = thin.contains(name) ? QStringLiteral("stroke-width=\"1.75\"")
                                                  : QStringLiteral("stroke-width=\"2\"");
        QVERIFY2(svg.contains(width), qPrintable(name));
        // The text checks above would also pass on a damaged file, so the renderer has to accept
        // it as well.
        QVERIFY2(QSvgRenderer(svg.toUtf8()).isValid(), qPrintable(name));
    }
    QFile arrow(QStringLiteral(":/icons/lucide/arrow-right.svg"));
    QVERIFY(arrow.open(QIODevice::ReadOnly));
    // One file is also checked for its path data, the shaft and the head of the arrow, because the
    // attributes tested above are the same for a whole group of files and do not tell which shape
    // is inside.
    const QByteArray bytes = arrow.readAll();
    QVERIFY(bytes.contains("M5 12h14"));
    QVERIFY(bytes.contains("m12 5 7 7-7 7"));
    // Only the named files are carried.
    QVERIFY(!QFile::exists(QStringLiteral(":/icons/lucide/house.svg")));
}

void TestIconFactory::ownFiles()
{
    // Both custom files must open, parse and carry the colour word, since they go through the same
    // recolouring as the others.
    for (const char* name : {"mosaic", "scroll-capture"}) {
        QFile f(QStringLiteral(":/icons/custom/%1.svg").arg(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray svg = f.readAll();
        QVERIFY(QSvgRenderer(svg).isValid());
        QVERIFY(svg.contains("stroke=\"currentColor\""));
        // No other way of naming a colour that recolouring would miss.
        QVERIFY(!QString::fromUtf8(svg).contains(QRegularExpression(QStringLiteral("#[0-9a-fA-F]{3}"))));
    }
    QFile mosaic(QStringLiteral(":/icons/custom/mosaic.svg"));
    QVERIFY(mosaic.open(QIODevice::ReadOnly));
    const QByteArray svg = mosaic.readAll();
    // The blocks are filled and have no stroke, so their fill needs the colour word too. The
    // stroke attribute checked above would not colour them.
    QCOMPARE(svg.count("fill=\"currentColor\" stroke=\"none\""), 8);
    // The blocks are exactly 4 units: at 24 px a block's middle is solid and
    // the gap next to it (12..16 in row 4..8 is a block, 8..12 is not) is empty.
    const QImage img = image(IconFactory::make(Kind::Mosaic, Qt::black).pixmap(QSize(24, 24)));
    // At 24 px one unit is one pixel. The three samples lie two pixels in from the block edges,
    // where the result is either fully painted or empty.
    QCOMPARE(qAlpha(img.pixel(6, 6)), 255);
    QCOMPARE(qAlpha(img.pixel(10, 6)), 0);
    QCOMPARE(qAlpha(img.pixel(14, 6)), 255);
}

void TestIconFactory::sizeArgumentHasNoEffect()
{
    const QColor color(200, 40, 40);
    // One kind from a file and one drawn in code, so that both ways of painting are covered. Only
    // the pixmap size decides: 13 and 24 as third argument give the same 32 px picture.
    for (Kind kind : {Kind::Copy, Kind::Plus}) {
        const QImage a = image(IconFactory::make(kind, color, 13).pixmap(QSize(32, 32)));
        const QImage b = image(IconFactory::make(kind, color, 24).pixmap(QSize(32, 32)));
        QCOMPARE(a, b);
    }
}

void TestIconFactory::alphaOfSvgAndDrawnKinds()
{
    const QColor halfRed(255, 0, 0, 128);
    // A file-backed kind loses the alpha of its colour, because the colour enters the SVG as
    // #rrggbb. Half transparent red therefore comes out as solid red.
    const QImage svg = image(IconFactory::make(Kind::Square, halfRed).pixmap(QSize(32, 32)));
    QCOMPARE(maxAlpha(svg), 255);
    QVERIFY(containsColor(svg, QColor(255, 0, 0)));
    // Drawn: the arms carry the colour's alpha (only where the two strokes
    // cross do they add up).
    const QImage drawn = image(IconFactory::make(Kind::Plus, halfRed).pixmap(QSize(32, 32)));
    // Where the two arms cross, alpha 128 painted over 128 gives 128 + 128 * 127 / 255, about 192,
    // which is still below 255.
    QVERIFY(maxAlpha(drawn) < 255);
    int half = 0;
    // Each comparison adds 0 or 1. A difference of 1 from 128 is allowed for rounding in the
    // painter.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            half += qAbs(qAlpha(drawn.pixel(x, y)) - 128) <= 1;
    QVERIFY(half > 20);
}

void TestIconFactory::statefulColours()
{
    const QColor a(255, 0, 0), b(0, 255, 0), c(0, 0, 255);
    // The colours are passed as normal, active and disabled. There is none for Selected, which
    // must fall back to the normal one.
    const QIcon icon = IconFactory::makeStateful(Kind::Square, a, b, c);
    const struct {
        QIcon::Mode mode;
        QColor color;
    } rows[] = {{QIcon::Normal, a}, {QIcon::Selected, a}, {QIcon::Active, b}, {QIcon::Disabled, c}};
    // On and Off must look the same, so each mode is tried in both states.
    for (const auto& row : rows)
        for (QIcon::State state : {QIcon::Off, QIcon::On}) {
            const QImage img = image(icon.pixmap(QSize(24, 24), row.mode, state));
            QVERIFY(containsColor(img, row.color));
            // The other two colours must be absent as well. Otherwise an icon that painted several
            // colours over each other could pass.
            for (const QColor& other : {a, b, c})
                if (other != row.color)
                    QVERIFY(!containsColor(img, other));
        }
}

void TestIconFactory::plainIconHasNoDisabledLook()
{
    // QIcon greys out a disabled icon when it is built from plain pixmaps. With an engine of its
    // own the icon decides for itself, and make() with a single colour gives the same picture in
    // both modes.
    const QIcon icon = IconFactory::make(Kind::Check, QColor(10, 120, 200));
    QCOMPARE(image(icon.pixmap(QSize(24, 24), QIcon::Disabled)),
             image(icon.pixmap(QSize(24, 24), QIcon::Normal)));
}

void TestIconFactory::pixmapAtRatioOne()
{
    const QPixmap pixmap = IconFactory::make(Kind::Pin, Qt::white).pixmap(QSize(16, 16));
    // The sizes hold only at a device pixel ratio of 1; the test for high resolution screens
    // checks the same call at 1.5.
    QCOMPARE(pixmap.size(), QSize(16, 16));
    QCOMPARE(pixmap.devicePixelRatio(), 1.0);
    // The engine can paint at any size, so it must return the size asked for unchanged, even one
    // as far from square as 37 x 11.
    QCOMPARE(IconFactory::make(Kind::Pin, Qt::white).actualSize(QSize(37, 11)), QSize(37, 11));
}

void TestIconFactory::scaledPixmapHook()
{
    // The engine is used here without a QIcon around it, so nobody else deletes it. The unique_ptr
    // takes it over, as it does for the clone below.
    std::unique_ptr<QIconEngine> engine(
        IconFactory::detail::createEngine(Kind::Check, Qt::black, Qt::black, Qt::black));
    // A scale that is not above 0 counts as 1.0.
    QPixmap pixmap = engine->scaledPixmap(QSize(20, 10), QIcon::Normal, QIcon::Off, 0.0);
    // The size stays as asked for, which shows that it is not multiplied by the scale: a factor of
    // 0 would leave nothing.
    QCOMPARE(pixmap.size(), QSize(20, 10));
    QCOMPARE(pixmap.devicePixelRatio(), 1.0);
    pixmap = engine->scaledPixmap(QSize(20, 10), QIcon::Normal, QIcon::Off, -3.0);
    QCOMPARE(pixmap.devicePixelRatio(), 1.0);
    // The hook's size is in device pixels already (QIcon multiplies by the
    // scale before asking): the pixmap has that many pixels at that ratio.
    pixmap = engine->scaledPixmap(QSize(20, 20), QIcon::Normal, QIcon::Off, 1.25);
    QCOMPARE(pixmap.size(), QSize(20, 20));
    QCOMPARE(pixmap.devicePixelRatio(), 1.25);
    // 20 device pixels at a ratio of 1.25 are 20 / 1.25 = 16 logical ones.
    QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(16, 16));
    // A copy of the engine draws the same.
    std::unique_ptr<QIconEngine> copy(engine->clone());
    QCOMPARE(image(copy->pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off)),
             image(engine->pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off)));
}

void TestIconFactory::unknownKindIsTransparent()
{
    // The three gaps in the numbering, then one value below and one far above the range.
    for (int value : {32, 33, 81, -1, 5000}) {
        const QImage img = image(IconFactory::make(Kind(value), Qt::white).pixmap(QSize(24, 24)));
        // An unknown kind still gives a pixmap of the size asked for and not a null one, so a
        // layout that relies on the size does not change.
        QCOMPARE(img.size(), QSize(24, 24));
        QCOMPARE(opaquePixels(img), 0);
    }
}

void TestIconFactory::paintIntoWideRect()
{
    // Paints through QIcon::paint() straight into a rectangle twice as wide as high. The pixmap
    // route used by the other tests is not involved.
    const auto paintWide = [](Kind kind) {
        QImage img = blank(QSize(32, 16));
        QPainter painter(&img);
        IconFactory::make(kind, Qt::black).paint(&painter, QRect(0, 0, 32, 16));
        return img;
    };
    // An SVG kind is squeezed to the whole rectangle.
    const QImage svg = paintWide(Kind::Square);
    // Columns from 20 on lie beyond a 16 px square at the left edge, so any ink there shows that
    // the width was used.
    int right = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 20; x < 32; ++x)
            right += qAlpha(svg.pixel(x, y)) > 0;
    QVERIFY(right > 0);
    // A drawn kind stays in the 16 x 16 square at the left edge.
    const QImage drawn = paintWide(Kind::Maximize);
    QVERIFY(opaquePixels(drawn) > 0);
    // Not even a faint edge pixel may cross into the right half, hence the comparison with 0.
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            QCOMPARE(qAlpha(drawn.pixel(x, y)), 0);
}

void TestIconFactory::sharedFilesLookAlike()
{
    const QColor color(90, 200, 120);
    const auto px = [&](Kind kind) { return image(IconFactory::make(kind, color).pixmap(QSize(40, 40))); };
    QCOMPARE(px(Kind::ScrollCapture), px(Kind::ScrollCaptureAlt));
    // Circle (1) also has a code drawing and CircleOutline (72) has none. They can only be equal
    // if both come from the shared file.
    QCOMPARE(px(Kind::Circle), px(Kind::CircleOutline));
}

void TestIconFactory::drawingsInFixedColours()
{
    const QColor blue(0, 0, 255);
    // At 96 px one unit covers 96 / 24 * 1.125 = 4.5 pixels, which leaves solid areas for the
    // exact match in containsColor().
    const QImage video = renderDrawing(Kind::RecordVideo, blue, QSize(96, 96));
    QVERIFY(containsColor(video, blue));
    QVERIFY(containsColor(video, QColor(0xE3, 0x4A, 0x4A)));
    // CircleDot and Pin are file-backed in the table, so make() does not show their drawings. They
    // are reached by calling the drawing code directly. The red here stays the same whatever
    // colour is passed.
    const QImage dot = renderDrawing(Kind::CircleDot, blue, QSize(96, 96));
    QVERIFY(containsColor(dot, QColor(0xE3, 0x4A, 0x4A)));
    // The pin is a hollow silhouette: filled ring, empty middle.
    const QImage pin = renderDrawing(Kind::Pin, blue, QSize(96, 96));
    // The limit of 200 keeps faint edge pixels out of the count.
    QVERIFY(opaquePixels(pin, 200) > 300);
}

void TestIconFactory::kindsWithoutDrawing()
{
    // Kinds that exist only as files, among them 39 and 44 below the limit of 51, and numbers that
    // are no kind at all. The drawing code must leave the image untouched for each of them.
    for (int value : {39, 44, 52, 60, 68, 72, 80, 81, 999}) {
        const QImage img = renderDrawing(Kind(value), Qt::red, QSize(48, 48));
        QCOMPARE(opaquePixels(img), 0);
    }
    // Every other kind up to 51 has one.
    for (const auto& row : kTable)
        if (hasDrawing(row.value))
            QVERIFY2(opaquePixels(renderDrawing(row.kind, Qt::red, QSize(48, 48))) > 0,
                     qPrintable(QString::number(row.value)));
}

void TestIconFactory::logoIcons()
{
    const QIcon icon = IconFactory::appLogoIcon();
    QList<QSize> sizes = icon.availableSizes();
    // The order in which the icon lists its sizes is not part of the test, so they are sorted
    // before comparing.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QList<QSize> expected;
    for (int px : {16, 20, 24, 32, 48, 64, 128, 256})
        expected << QSize(px, px);
    QCOMPARE(sizes, expected);
    // At 100 px one pixel is one hundredth of the logo. The corner curve has its centre at (23,
    // 23); the middle of pixel (3, 3) is 19.5 * 1.414, about 27.6, away from it and so outside the
    // radius of 23.
    const QImage logo = IconFactory::detail::renderAppLogoPhysical_(100).toImage();
    QCOMPARE(logo.size(), QSize(100, 100));
    // Transparent corner outside the radius-23 curve, gradient inside, dark bolt.
    QCOMPARE(qAlpha(logo.pixel(3, 3)), 0);
    QCOMPARE(qAlpha(logo.pixel(50, 10)), 255);
    const QColor bolt = logo.pixelColor(50, 50);
    QCOMPARE(bolt.name(), QStringLiteral("#15161c"));
    // A point on the gradient, so only a range is checked for green and blue.
    const QColor top = logo.pixelColor(20, 20);
    QVERIFY(top.red() == 255 && top.green() > 150 && top.blue() < 60);
    // At 16 px the radius stays 23 of 100.
    const QImage small = IconFactory::detail::renderAppLogoPhysical_(16).toImage();
    // The radius is now 0.23 * 16 = 3.68 px. The middle of the corner pixel is about 4.5 px from
    // the centre of the curve, so only a trace of paint may reach it.
    QVERIFY(qAlpha(small.pixel(0, 0)) < 40);
}

void TestIconFactory::logoBadges()
{
    // The argument makes no difference to the picture: true and false must give equal images.
    const QIcon rec = IconFactory::appLogoIconWithRecordingBadge(true);
    QCOMPARE(image(rec.pixmap(QSize(64, 64))),
             image(IconFactory::appLogoIconWithRecordingBadge(false).pixmap(QSize(64, 64))));
    QCOMPARE(rec.availableSizes().size(), 8);
    // The smallest and the largest of the logo's sizes.
    for (int px : {16, 256}) {
        const QImage r = rec.pixmap(QSize(px, px)).toImage();
        const QImage d = IconFactory::appLogoIconWithDevBadge().pixmap(QSize(px, px)).toImage();
        QCOMPARE(r.size(), QSize(px, px));
        // The ring is 5 % of the size but at least 1 px, and the dot 40 %. For 256 that gives 12.8
        // and 102.4, so the centre is at 256 - 12.8 - 51.2 = 192. For 16 the ring is raised from
        // 0.8 to 1, the dot is 6.4, and the centre 11.8 is cut to 11.
        const qreal e = std::max(0.05 * px, 1.0);
        const qreal dd = 0.4 * px;
        const int centre = int(px - e - dd / 2);
        QCOMPARE(r.pixelColor(centre, centre).name(), QStringLiteral("#e53e3e"));
        QCOMPARE(d.pixelColor(centre, centre).name(), QStringLiteral("#ff9f45"));
        if (px < 64)
            continue;  // at 16 px the ring is one antialiased pixel
        // The white ring between dot and logo.
        const int ring = int(px - e - dd - e / 2);
        // Straight above the centre of the dot: for 256 this is column 192 and row 134, halfway
        // through the ring, which spans 128 to 140.8.
        const QColor white = r.pixelColor(int(px - e - dd / 2), ring);
        QVERIFY2(white.red() > 240 && white.green() > 240 && white.blue() > 240,
                 qPrintable(white.name()));
    }
}

void TestIconFactory::appLogoPixmap()
{
    const QPixmap logo = IconFactory::appLogo(28);
    // 28 logical pixels are 28 device pixels at this ratio; at 1.5 the same call gives 42.
    QCOMPARE(logo.size(), QSize(28, 28));
    QCOMPARE(logo.devicePixelRatio(), 1.0);
}

TESSARY_TEST_MAIN(TestIconFactory)
#include "tst_iconfactory.moc"
