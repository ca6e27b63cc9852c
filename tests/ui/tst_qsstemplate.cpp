// Style-sheet tokens in both modes, the generated chevron images in the data
// folder and the fragments that refer to them.
#include "core/application.h"
#include "core/darkflag.h"
#include "tests/support/testenv.h"
#include "tests/ui/kitfixture.h"
#include "ui/palette.h"
#include "ui/qsstemplate.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>

using namespace tessary;
using test::DarkMode;

namespace {
// The vocabulary in its order, with the values in each mode.
const struct {
    // The closing "@" is part of the token, so that a short name such as @border@ cannot match the
    // beginning of @borderStrong@.
    const char* token;
    // Compared as text with what the template yields, so the spelling counts: lower-case hex,
    // rgba() with three decimals of alpha, and lengths as bare numbers to which the sheet adds its
    // own px.
    const char* dark;
    // Read only by everyToken(); allTokensInOneTemplate() builds its expectation from the dark
    // column alone.
    const char* light;
} kTokens[] = {
    {"@surfaceCanvas@", "#17140f", "#f6f3ee"},
    {"@surfaceBase@", "#1e1a14", "#ffffff"},
    {"@surfaceRaised@", "#26221a", "#ffffff"},
    {"@surfaceOverlay@", "#2f2a21", "#f1ede6"},
    {"@surfaceSunken@", "#131009", "#f1ede6"},
    {"@surfaceGlass@", "#2c2820", "#ffffff"},
    {"@border@", "#3a342a", "#e4dfd6"},
    {"@borderSubtle@", "rgba(255,248,235,0.071)", "rgba(28,24,20,0.071)"},
    {"@borderStrong@", "#4b4437", "#ccc7bf"},
    {"@textPrimary@", "#f0ebe3", "#1c1814"},
    {"@textSecondary@", "#b5ac9c", "#6b6255"},
    {"@textDisabled@", "#58513f", "#b8b0a2"},
    {"@brandPrimary@", "#c7752c", "#c7752c"},
    {"@brandBright@", "#ff9f45", "#d9852f"},
    {"@onBrand@", "#fff8f0", "#fff8f0"},
    {"@onBrandStrong@", "#17140f", "#17140f"},
    {"@accentSoft@", "rgba(255,146,39,0.141)", "rgba(255,242,226,1.000)"},
    {"@accentEdge@", "rgba(255,146,39,0.380)", "rgba(214,106,8,0.322)"},
    {"@danger@", "#e5484d", "#c0292e"},
    {"@dangerSoft@", "rgba(229,72,77,0.141)", "rgba(251,234,234,1.000)"},
    {"@dangerSoftHover@", "rgba(229,72,77,0.282)", "rgba(192,41,46,0.282)"},
    {"@success@", "#3fbf56", "#167c3c"},
    {"@successSoft@", "rgba(63,191,86,0.141)", "rgba(230,244,234,1.000)"},
    {"@warning@", "#e0a030", "#a96608"},
    {"@warningSoft@", "rgba(224,160,48,0.141)", "rgba(253,243,224,1.000)"},
    {"@warningEdge@", "rgba(224,160,48,0.431)", "rgba(169,102,8,0.431)"},
    {"@info@", "#6e9bc4", "#35618e"},
    {"@infoSoft@", "rgba(110,155,196,0.141)", "rgba(233,240,247,1.000)"},
    {"@ai@", "#b98be0", "#7a4ca8"},
    {"@aiSoft@", "rgba(185,139,224,0.161)", "rgba(243,235,250,1.000)"},
    {"@record@", "#ff4438", "#d8342a"},
    {"@hoverOverlay@", "rgba(255,248,235,0.059)", "rgba(28,24,20,0.059)"},
    {"@activeOverlay@", "rgba(255,248,235,0.102)", "rgba(28,24,20,0.102)"},
    {"@scrimWeak@", "rgba(0,0,0,0.141)", "rgba(0,0,0,0.141)"},
    {"@radiusSm@", "4", "4"},
    {"@radiusControl@", "6", "6"},
    {"@radiusCard@", "8", "8"},
    {"@radiusPanel@", "12", "12"},
    {"@radiusDialog@", "16", "16"},
    {"@radiusPill@", "14", "14"},
    {"@radiusRound@", "999", "999"},
    {"@fontCaption@", "11", "11"},
    {"@fontSmall@", "12", "12"},
    {"@fontBody@", "13", "13"},
    {"@fontMedium@", "14", "14"},
    {"@fontTitle@", "16", "16"},
    {"@fontHeadline@", "20", "20"},
    {"@fontDisplay@", "24", "24"},
    {"@spaceXs@", "4", "4"},
    {"@spaceSm@", "8", "8"},
    {"@spaceMd@", "12", "12"},
    {"@spaceLg@", "16", "16"},
    {"@spaceXl@", "24", "24"},
};

// Spells out the expected path separately from the ui functions, so a changed folder or file name
// fails the comparisons instead of moving along with them.
QString chevronFile(const QString& name)
{
    return Application::dataPath() + QStringLiteral("/cache/icons/") + name;
}

// The colour of the most opaque pixel: the chevron's stroke colour.
QColor strokeColor(const QImage& image)
{
    // Starts fully transparent and is replaced only by a strictly higher alpha. An empty image
    // therefore returns alpha 0, which the caller's check for 255 rejects, and among equally
    // opaque pixels the first in row order wins.
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Antialiased edge pixels have a lower alpha than the core of the stroke, so they lose
            // against it and do not blur the colour found.
            const QColor px = image.pixelColor(x, y);
            if (px.alpha() > best.alpha())
                best = px;
        }
    return best;
}

// The pattern also catches leftovers that have a suffix after ".png", such as the one
// chevronWrittenCompletely() plants. Other files in the folder stay, and a folder that does not
// exist gives an empty list.
void clearChevrons()
{
    QDir dir(Application::dataPath() + QStringLiteral("/cache/icons"));
    for (const QString& name : dir.entryList({QStringLiteral("_chevron*")}, QDir::Files))
        dir.remove(name);
}
}  // namespace

class TestQssTemplate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before each test function and again before each data row, so every row
    // of chevronFiles() starts without images and has to have its own rendered. Tests may
    // therefore plant files without disturbing later ones.
    void init()
    {
        QDir().mkpath(Application::dataPath());
        clearChevrons();
    }
    void everyToken_data();
    void everyToken();
    void allTokensInOneTemplate();
    void untouchedText();
    void chevronFiles_data();
    void chevronFiles();
    void upChevronMirrorsDown();
    void chevronRenderedOnceAndReused();
    void chevronWrittenCompletely();
    void fragments();
    void spinHoverFollowsRequestedMode();
    void fragmentsParseInQt();
    void scrollBarSheet();
};

// Makes two rows from each table entry, 106 for the 53 tokens, so a failure names both the token
// and the mode, as in "@border@ dark".
void TestQssTemplate::everyToken_data()
{
    // The order of the columns must match the order of the values streamed into each row, and the
    // names those fetched in everyToken().
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("value");
    for (const auto& row : kTokens) {
        QTest::addRow("%s dark", row.token) << row.token << true << row.dark;
        QTest::addRow("%s light", row.token) << row.token << false << row.light;
    }
}

// Puts the token into the sheet twice, once bare and once directly before a unit, so replacing
// just the first occurrence fails. With @radiusSm@ the result must be "a{x:4;y:4px}".
void TestQssTemplate::everyToken()
{
    QFETCH(QString, token);
    QFETCH(bool, dark);
    QFETCH(QString, value);
    // Set before the template is filled, because the expected value depends on the mode in force.
    DarkMode mode(dark);
    ui::QssTemplate sheet(QStringLiteral("a{x:%1;y:%1px}").arg(token));
    QCOMPARE(sheet.fillTokens(), QStringLiteral("a{x:%1;y:%1px}").arg(value));
}

void TestQssTemplate::allTokensInOneTemplate()
{
    // Ties the table to the size of the vocabulary: a row added or dropped above has to be matched
    // by a change of this number.
    QCOMPARE(int(std::size(kTokens)), 53);
    QString text;
    QString expected;
    for (const auto& row : kTokens) {
        // Values are shorter or longer than their tokens: @border@ shrinks from 8 characters to 7,
        // while @borderSubtle@ grows from 14 to 23. With all of them in one string, a replacement
        // that loses track of its position after such a shift shows up here.
        text += QLatin1String(row.token) + QLatin1Char(';');
        expected += QLatin1String(row.dark) + QLatin1Char(';');
    }
    DarkMode mode(true);
    ui::QssTemplate sheet(text);
    // Kept as a reference, not a copy, because its address is compared with that of text() below.
    QString& filled = sheet.fillTokens();
    QCOMPARE(filled, expected);
    QVERIFY(&filled == &sheet.text());  // filled in place
}

// Text without a known token must come back unchanged, character for character.
void TestQssTemplate::untouchedText()
{
    DarkMode mode(true);
    const QString plain = QStringLiteral("QLabel { color: red; }");
    // fillTokens() returns a reference into the template, here a temporary. It lives until the end
    // of the comparison, so the result must not be bound to a reference that outlasts the
    // statement.
    QCOMPARE(ui::QssTemplate(plain).fillTokens(), plain);
    // Near misses: wrong case at either end of the name, a missing closing "@", unknown names, a
    // misspelt one and an empty one. The stretch from one "@" to the next, as in "@surfaceBase @",
    // is no token either.
    const QString others = QStringLiteral("@surfacebase@ @SurfaceBase@ @surfaceBase @bg @text1 "
                                          "@surfaceBse@ @@");
    QCOMPARE(ui::QssTemplate(others).fillTokens(), others);
    // One name is the beginning of the other. Matching without the closing "@" would turn the
    // second into "#fff8f0Strong@".
    QCOMPARE(ui::QssTemplate("@onBrand@|@onBrandStrong@").fillTokens(),
             QStringLiteral("#fff8f0|#17140f"));
}

// The colours are those of the table above: @textSecondary@ for the normal chevron and
// @textDisabled@ for the dim one, each in its mode.
void TestQssTemplate::chevronFiles_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("dim");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QColor>("color");
    QTest::newRow("dark") << true << false << "_chevron_dark@56.png" << QColor("#b5ac9c");
    QTest::newRow("dark dim") << true << true << "_chevron_dim_dark@56.png" << QColor("#58513f");
    QTest::newRow("light") << false << false << "_chevron_light@56.png" << QColor("#6b6255");
    QTest::newRow("light dim") << false << true << "_chevron_dim_light@56.png" << QColor("#b8b0a2");
}

void TestQssTemplate::chevronFiles()
{
    QFETCH(bool, dark);
    QFETCH(bool, dim);
    QFETCH(QString, file);
    QFETCH(QColor, color);
    const QString path = ui::chevronDownAsset(dark, dim);
    QCOMPARE(path, chevronFile(file));
    QVERIFY(QFileInfo(path).isAbsolute());
    // Loaded back from disk, so the test covers the file a style sheet will refer to and not just
    // the returned path.
    QImage image(path);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(56, 56));
    const QColor stroke = strokeColor(image);
    // At least one pixel has to be fully opaque; only then is its colour the pure stroke colour
    // that the next line compares.
    QCOMPARE(stroke.alpha(), 255);
    QCOMPARE(stroke.name(), color.name());
    // Pointing down: the lowest painted row is at the centre column.
    int lowestCentre = -1;
    // Column 28 is the middle of 56. Pixels of half opacity or less are skipped as soft edges, and
    // the last hit is the lowest because rows count from the top.
    for (int y = 0; y < 56; ++y)
        if (image.pixelColor(28, y).alpha() > 128)
            lowestCentre = y;
    // The middle lies between rows 27 and 28, so a tip at row 35 or below is clearly in the lower
    // half. If nothing was painted in the column, the value is still -1 and fails too.
    QVERIFY(lowestCentre > 34);

    QString upFile = file;
    upFile.replace(QStringLiteral("_chevron"), QStringLiteral("_chevron_up"));
    QCOMPARE(ui::chevronUpAsset(dark, dim), chevronFile(upFile));
}

void TestQssTemplate::upChevronMirrorsDown()
{
    // On a fresh folder the up chevron makes the down one first.
    QVERIFY(!QFile::exists(chevronFile(QStringLiteral("_chevron_light@56.png"))));
    // The sole asset call in this test. The down file found afterwards can therefore only come
    // from it, as init() had emptied the folder.
    const QString up = ui::chevronUpAsset(false, false);
    QVERIFY(QFile::exists(chevronFile(QStringLiteral("_chevron_light@56.png"))));
    QCOMPARE(up, chevronFile(QStringLiteral("_chevron_up_light@56.png")));
    const QImage down = QImage(chevronFile(QStringLiteral("_chevron_light@56.png")))
                            .convertToFormat(QImage::Format_ARGB32);
    // Both images are brought to the same format without premultiplied alpha, so that their
    // channels can be compared directly whatever format the PNG was loaded in.
    const QImage upImage = QImage(up).convertToFormat(QImage::Format_ARGB32);
    // Has to hold before the loops, which take their bounds from the down image but read pixels of
    // both.
    QCOMPARE(upImage.size(), down.size());
    // Mirrored top to bottom (the smooth transform may round semi-transparent
    // edge pixels by a step).
    int worst = 0;
    for (int y = 0; y < down.height(); ++y)
        for (int x = 0; x < down.width(); ++x) {
            const QRgb a = upImage.pixel(x, y);
            // Row 0 is compared with row 55, row 1 with row 54 and so on, while the columns stay
            // the same.
            const QRgb b = down.pixel(x, down.height() - 1 - y);
            // The comparison with 16 yields 0 or 1 and switches colour differences off for nearly
            // transparent pixels, whose colour is imprecise. A red value off by 40 counts as 0 at
            // alpha 10, while one off by 2 at alpha 200 counts as 2. Alpha itself is compared
            // everywhere.
            worst = std::max({worst, qAbs(qAlpha(a) - qAlpha(b)), qAbs(qRed(a) - qRed(b)) * (qAlpha(a) > 16),
                              qAbs(qGreen(a) - qGreen(b)) * (qAlpha(a) > 16)});
        }
    QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
}

void TestQssTemplate::chevronRenderedOnceAndReused()
{
    // A file of another look is used as it is.
    const QString path = chevronFile(QStringLiteral("_chevron_dark@56.png"));
    // Differs from the rendered chevron in both size and colour, so any rendering over it would be
    // noticed.
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(path, "PNG"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The raw bytes are kept, since comparing pixels would miss a file that was written again with
    // the same picture.
    const QByteArray before = f.readAll();
    f.close();
    QCOMPARE(ui::chevronDownAsset(true, false), path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    f.close();
    // The up chevron is derived from whatever the down file holds.
    QCOMPARE(QImage(ui::chevronUpAsset(true, false)).size(), QSize(8, 8));

    // Deleting a file makes the next call render it again.
    QVERIFY(QFile::remove(path));
    // The same path was already returned above, so this passes only if the function looks for the
    // file on disk on each call rather than remembering that it once existed.
    QCOMPARE(ui::chevronDownAsset(true, false), path);
    QCOMPARE(QImage(path).size(), QSize(56, 56));

    // Without a flag the effective theme decides.
    QCOMPARE(ui::chevronDownAsset(), ui::chevronDownAsset(Application::isEffectiveDark()));
}

void TestQssTemplate::chevronWrittenCompletely()
{
    // A half-written leftover under a temporary name is no finished file; the
    // real file appears whole and nothing else is left behind.
    const QString path = chevronFile(QStringLiteral("_chevron_dim_dark@56.png"));
    // Named like the finished file plus a dot and six characters, the form Qt gives its temporary
    // files.
    QFile stale(path + QStringLiteral(".aB3dE9"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // Only the first six of the eight bytes of a PNG signature, so no image can be loaded from it.
    stale.write("\x89PNG\r\n");
    stale.close();
    QCOMPARE(ui::chevronDownAsset(true, true), path);
    QVERIFY(!QImage(path).isNull());
    QDir dir(QFileInfo(path).absolutePath());
    // The pattern takes in the finished file, the leftover and any further temporary file. Sorting
    // makes the comparison independent of the listing order.
    QStringList names = dir.entryList({QStringLiteral("_chevron*")}, QDir::Files);
    names.sort();
    // Exactly two names: the old leftover is neither used nor removed, and writing the real file
    // leaves no third one.
    QCOMPARE(names, QStringList({QStringLiteral("_chevron_dim_dark@56.png"),
                                 QStringLiteral("_chevron_dim_dark@56.png.aB3dE9")}));
}

void TestQssTemplate::fragments()
{
    // Taken from the asset functions, so the test checks that a fragment refers to the very file
    // they return. The mode is passed explicitly and the result does not hang on the theme in
    // force.
    const QString down = ui::chevronDownAsset(true, false);
    const QString up = ui::chevronUpAsset(true, false);
    // An empty selector stands for QComboBox here. The whole text is compared, line breaks
    // included.
    const QString combo = ui::comboArrowQss(QString(), true);
    QCOMPARE(combo, QStringLiteral("QComboBox::drop-down { border: none; width: 18px; }\n"
                                   "QComboBox::down-arrow { image: url(\"%1\"); width: 12px; "
                                   "height: 12px; }\n")
                        .arg(down));
    QVERIFY(ui::comboArrowQss(QStringLiteral("#TvCombo"), false)
                .startsWith(QStringLiteral("#TvCombo::drop-down")));
    // The flag must reach the image as well as the rules: false has to give the light chevron.
    QVERIFY(ui::comboArrowQss(QStringLiteral("#TvCombo"), false)
                .contains(ui::chevronDownAsset(false, false)));

    // Unlike the combo fragment, this one puts no type name in place of an empty selector, and the
    // rules begin with the bare "::".
    const QString sort = ui::sortIndicatorQss(QString(), true);
    QVERIFY(sort.startsWith(QStringLiteral("::down-arrow {")));
    QVERIFY(sort.contains(QStringLiteral("\n::up-arrow { image: url(\"%1\")").arg(up)));
    // Counted twice, once for each arrow, so a rule lacking its position or size is noticed.
    QCOMPARE(sort.count(QStringLiteral("subcontrol-position: center right;")), 2);
    QCOMPARE(sort.count(QStringLiteral("width: 10px; height: 10px;")), 2);

    const QString spin = ui::spinArrowQss(QString(), true);
    QVERIFY(spin.startsWith(QStringLiteral("QAbstractSpinBox { padding-right: 24px; }")));
    // Qt sets :off on an arrow that cannot step any further, at the end of the range. It shares
    // the dim image with :disabled.
    QVERIFY(spin.contains(QStringLiteral("QAbstractSpinBox::up-arrow:off, "
                                         "QAbstractSpinBox::up-arrow:disabled { image: url(\"%1\"); }")
                              .arg(ui::chevronUpAsset(true, true))));
    QVERIFY(spin.contains(QStringLiteral("QAbstractSpinBox::down-arrow:off, "
                                         "QAbstractSpinBox::down-arrow:disabled { image: url(\"%1\"); }")
                              .arg(ui::chevronDownAsset(true, true))));
    QVERIFY(spin.contains(QStringLiteral("QAbstractSpinBox::up-arrow { image: url(\"%1\"); width: "
                                         "10px; height: 10px; }")
                              .arg(up)));
}

void TestQssTemplate::spinHoverFollowsRequestedMode()
{
    // The hover colour is that of the requested mode, not of the one in force.
    DarkMode mode(true);
    // The light value of @hoverOverlay@, although dark is in force. The check below asks for the
    // dark value and so rules out a fixed colour.
    QVERIFY(ui::spinArrowQss(QString(), false)
                .contains(QStringLiteral("{ background: rgba(28,24,20,0.059); border-radius: 4px; }")));
    QVERIFY(ui::spinArrowQss(QString(), true)
                .contains(QStringLiteral("{ background: rgba(255,248,235,0.059); border-radius: 4px; }")));
}

void TestQssTemplate::fragmentsParseInQt()
{
    // Has to come before the first setStyleSheet(), as it only catches warnings issued after it.
    // The pattern accepts "stylesheet" and "style sheet" in any case.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet")));
    QComboBox combo;
    combo.addItem(QStringLiteral("one"));
    combo.setStyleSheet(ui::comboArrowQss());
    QSpinBox spin;
    spin.setStyleSheet(ui::spinArrowQss());
    QTableWidget table(2, 2);
    // The selector is given because the fragment has no type name of its own.
    table.horizontalHeader()->setStyleSheet(ui::sortIndicatorQss(QStringLiteral("QHeaderView")));
    table.setStyleSheet(ui::scrollBarQss());
    // grab() paints a widget without showing it, which makes Qt apply the sheet and draw the
    // sub-controls it describes.
    combo.grab();
    spin.grab();
    table.grab();
}

void TestQssTemplate::scrollBarSheet()
{
    {
        DarkMode mode(true);
        const QString sheet = ui::scrollBarQss();
        // No "@" left means that each token in the sheet was known and filled.
        QVERIFY(!sheet.contains(QLatin1Char('@')));
        // The colour is the dark @textSecondary@. With a margin of 2 px on both sides, the handle
        // takes up 6 of the bar's 10 px.
        QVERIFY(sheet.contains(QStringLiteral(
            "QScrollBar::handle:vertical { background: #b5ac9c; border-radius: 4px; "
            "min-height: 32px; margin: 2px; }")));
        QVERIFY(sheet.contains(QStringLiteral("background: #f0ebe3; }")));
        QVERIFY(sheet.contains(QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; border: none; }")));
    }
    {
        DarkMode mode(false);
        const QString sheet = ui::scrollBarQss();
        // The counterpart of min-height above, for the horizontal handle.
        QVERIFY(sheet.contains(QStringLiteral("min-width: 32px;")));
        QVERIFY(sheet.contains(QStringLiteral("background: #6b6255;")));
        QVERIFY(sheet.contains(QStringLiteral("background: #1c1814; }")));
    }
}

// The class with Q_OBJECT is defined in a .cpp, so the .moc include has to follow it; it holds the
// meta-object through which Qt Test finds the slots.
TESSARY_TEST_MAIN(TestQssTemplate)
#include "tst_qsstemplate.moc"
