// Form row and empty state: divider and highlight colours in both themes,
// controls shown only when present, inline and stacked arrangement, extras
// between label and hint, the fixed text column, and the empty state's parts.
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "tests/ui/kitfixture.h"
#include "ui/empty.h"
#include "ui/formrow.h"
#include "ui/palette.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tessary;
using ui::Empty;
using ui::FormRow;
using ui::Role;

namespace {
// The container has no name to look for, so it is found by elimination among the direct children:
// the text column is skipped because it contains the row label, and bare labels are skipped too.
// It is found whether it is visible or not.
QWidget* controlsOf(FormRow& row)
{
    for (QWidget* w : row.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->findChild<QLabel*>(QStringLiteral("TvFormRowLabel")) == nullptr && !qobject_cast<QLabel*>(w))
            return w;
    return nullptr;
}
}  // namespace

// Qt Test runs the slots in this order. The tests start in dark mode and those that switch the
// theme switch it back, since it is shared by all widgets of the process.
class TestFormRow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rowStyle_data();
    void rowStyle();
    void controlsShownWhenPresent();
    void inlineAndStacked();
    void narrowInlineRowPutsControlsUnder();
    void extrasBetweenLabelAndHint();
    void fixedTextColumn();
    void hintHidesWhenEmpty();
    void emptyParts();
    void emptyIconRestylesEvenUnchanged();
    void cleanupTestCase();

private:
    // Created in initTestCase() and released in cleanupTestCase(), around the lifetime of the rows
    // under test.
    std::unique_ptr<test::KitApp> m_kit;
};

void TestFormRow::initTestCase()
{
    m_kit = std::make_unique<test::KitApp>("tst_formrow");
}

void TestFormRow::rowStyle_data()
{
    // `rule` is the border line and `highlight` the background expected in that theme, both in the
    // exact spelling of the style sheet.
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("highlight");
    // The alphas are written with three decimals: 0.071 is 18 of 255 and 0.141 is 36 of 255.
    QTest::newRow("dark") << true << QStringLiteral("border-top: 1px solid rgba(255,248,235,0.071);")
                          << QStringLiteral("rgba(255,146,39,0.141)");
    QTest::newRow("light") << false << QStringLiteral("border-top: 1px solid rgba(28,24,20,0.071);")
                           << QStringLiteral("rgba(255,242,226,1.000)");
}

void TestFormRow::rowStyle()
{
    QFETCH(bool, dark);
    QFETCH(QString, rule);
    QFETCH(QString, highlight);
    FormRow row(QStringLiteral("开机启动"), QString());
    // Switched after the row was built, so the light case also checks that an existing row
    // restyles itself.
    test::KitApp::setDark(dark);
    // A new row starts with its divider on and its highlight off.
    QVERIFY(row.divider());
    QVERIFY(!row.isHighlighted());
    QVERIFY2(row.styleSheet().contains(QStringLiteral("#TvFormRow{background:transparent;") + rule), qPrintable(row.styleSheet()));
    row.setHighlighted(true);
    QVERIFY(row.styleSheet().contains(QStringLiteral("#TvFormRow{background:%1;").arg(highlight)));
    row.setDivider(false);
    // Switching the divider off writes an explicit rule without a border in place of the top line.
    QVERIFY(row.styleSheet().contains(QStringLiteral("border: none;")));
    // The expected colours are looked up after the switch, so they belong to the theme under test.
    QVERIFY(row.styleSheet().contains(QStringLiteral("#TvFormRowLabel{color:%1;}").arg(ui::c(Role::TextPrimary).name())));
    QVERIFY(row.styleSheet().contains(QStringLiteral("#TvFormRowHint{color:%1;}").arg(ui::c(Role::TextSecondary).name())));
    // Setting what is in force leaves a marker sheet alone.
    row.setStyleSheet(QStringLiteral("marker"));
    // Both values are already in force, so the setters must return without building the sheet
    // again; a rebuild would wipe out the marker.
    row.setDivider(false);
    row.setHighlighted(true);
    QCOMPARE(row.styleSheet(), QStringLiteral("marker"));
    test::KitApp::setDark(true);

    // The subtle line is drawn on screen above the row.
    FormRow shown(QStringLiteral("开机启动"), QString());
    shown.resize(400, 48);
    // Checks real pixels as well as the sheet text: row 0 carries the line and y = 20 the plain
    // ground, both in the same column.
    const QImage img = test::render(&shown);
    const QColor ground(img.pixel(200, 20));
    QVERIFY(QColor(img.pixel(200, 0)) != ground);
}

void TestFormRow::controlsShownWhenPresent()
{
    for (bool dark : {true, false}) {
        test::KitApp::setDark(dark);
        FormRow row(QStringLiteral("声音"), QString());
        row.show();
        QVERIFY(test::waitExposed(&row));
        QWidget* controls = controlsOf(row);
        QVERIFY(controls);
        // Without controls the container exists but takes no part in the row.
        QVERIFY(!controls->isVisible());
        auto* check = new QCheckBox;
        row.addControl(check);
        // A null control is ignored and does not hide the container again.
        row.addControl(nullptr);
        QVERIFY(controls->isVisible());
        // Adding a control moves it into the container, which then owns it as its parent.
        QCOMPARE(check->parentWidget(), controls);
    }
    test::KitApp::setDark(true);
}

void TestFormRow::inlineAndStacked()
{
    FormRow row(QStringLiteral("保存位置"), QStringLiteral("截图保存到这里"));
    auto* button = new QPushButton(QStringLiteral("浏览"));
    row.addControl(button);
    row.resize(900, 120);
    row.show();
    QVERIFY(test::waitExposed(&row));
    auto* label = row.findChild<QLabel*>(QStringLiteral("TvFormRowLabel"));
    QWidget* controls = button->parentWidget();
    // Both rectangles are mapped into the row, because the label sits deeper in the widget tree
    // and its own position would be relative to another parent. Beside means to the right of the
    // label and overlapping it in height.
    const auto inlineCheck = [&] {
        const QRect l(label->mapTo(&row, QPoint()), label->size());
        const QRect c(controls->mapTo(&row, QPoint()), controls->size());
        return c.left() >= l.right() && c.top() < l.bottom();
    };
    QTRY_VERIFY(inlineCheck());
    // Inline, the controls keep their own width; stacked, the policy changes to Preferred in both
    // directions.
    QCOMPARE(controls->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    row.setLayoutMode(FormRow::Layout::Stacked);
    QTRY_VERIFY(controls->mapTo(&row, QPoint()).y() > label->mapTo(&row, QPoint()).y() + label->height());
    QCOMPARE(controls->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(controls->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    QVERIFY(controls->isVisible());
    const int stackedItems = row.layout()->count();
    row.setLayoutMode(FormRow::Layout::Stacked);
    // Setting the mode already in force must not add the parts to the layout a second time.
    QCOMPARE(row.layout()->count(), stackedItems);
    row.setLayoutMode(FormRow::Layout::Inline);
    QTRY_VERIFY(inlineCheck());
    // Inline, the row's layout holds a single item, so going back also has to clear away what
    // stacking put there.
    QCOMPARE(row.layout()->count(), 1);
    QVERIFY(controls->isVisible());
    QCOMPARE(row.layout()->contentsMargins(), QMargins(0, 12, 0, 12));
}

// An inline row too narrow for its controls beside the text puts them under
// it, and asks its parent only for the wider of the two; with room again
// they go back beside the text.
void TestFormRow::narrowInlineRowPutsControlsUnder()
{
    // Inside a host without a layout, so nothing but the test sizes the row.
    QWidget host;
    host.resize(1000, 200);
    FormRow row(QStringLiteral("主题"), QStringLiteral("切换时所有已打开窗口一起重绘"), &host);
    auto* wide = new QPushButton(QStringLiteral("一个相当宽的控件，放不进窄行"));
    // A fixed width makes the turning point between beside and under exact to the pixel.
    wide->setFixedWidth(240);
    row.addControl(wide);
    const int text = FormRow::textColumnWidth();
    // The row asks for the wider of text and controls, not their sum. The text column is wider
    // than 240 here, so it decides.
    QCOMPARE(row.minimumSizeHint().width(), text);
    auto* label = row.findChild<QLabel*>(QStringLiteral("TvFormRowLabel"));
    QWidget* controls = wide->parentWidget();
    const auto beside = [&] { return controls->mapTo(&row, QPoint()).x() >= label->mapTo(&row, QPoint()).x() + text; };
    // Below the label is not enough: the controls must also end inside the row.
    const auto under = [&] {
        return controls->mapTo(&row, QPoint()).y() > label->mapTo(&row, QPoint()).y() + label->height() &&
               controls->mapTo(&row, QPoint()).x() + controls->width() <= row.width();
    };
    // Exactly enough room: the text column, a gap of 16 and the control of 240.
    row.resize(text + 16 + 240, 160);
    host.show();
    QVERIFY(test::waitExposed(&host));
    // The width is checked along with the arrangement, so a state from before the resize cannot
    // pass.
    QTRY_VERIFY_WITH_TIMEOUT(row.width() == text + 16 + 240 && beside(), test::windowWaitMs());
    QCOMPARE(row.layout()->count(), 1);
    // One pixel less than needed already moves the controls under the text.
    row.resize(text + 16 + 239, 160);
    QTRY_VERIFY_WITH_TIMEOUT(row.width() == text + 16 + 239 && under(), test::windowWaitMs());
    // The text column keeps its width when the controls go below it.
    QCOMPARE(label->width(), text);
    row.resize(900, 160);
    QTRY_VERIFY_WITH_TIMEOUT(row.width() == 900 && beside(), test::windowWaitMs());
    QCOMPARE(row.layout()->count(), 1);
    // A stacked row is stacked at any width; one without controls asks for its text only.
    row.setLayoutMode(FormRow::Layout::Stacked);
    QTRY_VERIFY(under());
    FormRow bare(QStringLiteral("标签"), QString());
    QVERIFY(bare.minimumSizeHint().width() >= text);
}

void TestFormRow::extrasBetweenLabelAndHint()
{
    FormRow row(QStringLiteral("标签"), QStringLiteral("提示"));
    auto* first = new QLabel(QStringLiteral("一"));
    first->setWordWrap(true);
    auto* second = new QPushButton(QStringLiteral("二"));
    row.addTextExtra(first);
    row.addTextExtra(second);
    // Null is ignored. The hint's index of 3 below shows that it took no place in the column.
    row.addTextExtra(nullptr);
    auto* label = row.findChild<QLabel*>(QStringLiteral("TvFormRowLabel"));
    auto* hint = row.findChild<QLabel*>(QStringLiteral("TvFormRowHint"));
    QLayout* column = label->parentWidget()->layout();
    QCOMPARE(column->indexOf(label), 0);
    QCOMPARE(column->indexOf(first), 1);
    QCOMPARE(column->indexOf(second), 2);
    QCOMPARE(column->indexOf(hint), 3);
    const int w = FormRow::textColumnWidth();
    QCOMPARE(first->width(), w);
    // The wrapping label gets the column width as its minimum as well, so its line breaks are
    // settled. For the button just the upper limit is checked.
    QCOMPARE(first->minimumWidth(), w);
    QCOMPARE(second->maximumWidth(), w);
}

void TestFormRow::fixedTextColumn()
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    // The column is 62 times the width of the digit 0 in the 13 pixel font, so it follows the font
    // and not a fixed number of pixels.
    const int w = 62 * QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    QCOMPARE(FormRow::textColumnWidth(), w);
    // Long enough to need more than two lines at the column width.
    const QString longLabel = QStringLiteral("一个很长很长的设置项名称，").repeated(12);
    int heights[2] = {};
    int i = 0;
    // Twice the row width must change neither the width of the text column nor, as a result, the
    // height of the wrapped label.
    for (int width : {1400, 700}) {
        FormRow row(longLabel, QString());
        row.addControl(new QCheckBox);
        row.resize(width, 200);
        row.show();
        QVERIFY(test::waitExposed(&row));
        auto* label = row.findChild<QLabel*>(QStringLiteral("TvFormRowLabel"));
        QTRY_COMPARE(label->width(), w);
        QCOMPARE(label->font().pixelSize(), 13);
        QVERIFY(label->height() > QFontMetrics(label->font()).height() * 2);  // wraps
        heights[i++] = label->height();
    }
    QCOMPARE(heights[0], heights[1]);
}

void TestFormRow::hintHidesWhenEmpty()
{
    FormRow row(QStringLiteral("标签"), QStringLiteral("提示"));
    row.show();
    QVERIFY(test::waitExposed(&row));
    auto* hint = row.findChild<QLabel*>(QStringLiteral("TvFormRowHint"));
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->font().pixelSize(), 11);
    QCOMPARE(row.hintText(), QStringLiteral("提示"));
    // Clearing the hint hides its label rather than leaving an empty line, and the row label is
    // not touched.
    row.setHint(QString());
    QVERIFY(!hint->isVisible());
    QCOMPARE(row.labelText(), QStringLiteral("标签"));
}

void TestFormRow::emptyParts()
{
    Empty empty;
    empty.setTitle(QStringLiteral("还没有截图"));
    empty.setText(QStringLiteral("按下快捷键开始第一张截图。"));
    empty.resize(600, 400);
    empty.show();
    QVERIFY(test::waitExposed(&empty));
    QCOMPARE(empty.objectName(), QStringLiteral("TvEmpty"));
    auto* icon = empty.findChild<QLabel*>(QStringLiteral("TvEmptyIcon"));
    auto* footnote = empty.findChild<QLabel*>(QStringLiteral("TvEmptyFootnote"));
    auto* text = empty.findChild<QLabel*>(QStringLiteral("TvEmptyText"));
    QCOMPARE(icon->size(), QSize(44, 44));
    QVERIFY(!footnote->isVisible());
    // No action row without actions.
    QWidget* actions = nullptr;
    // The action row is the direct child that is not a label; the parts checked above are found by
    // name.
    for (QWidget* w : empty.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QLabel*>(w))
            actions = w;
    QVERIFY(actions && !actions->isVisible());
    // 46 digit widths, measured in the font the text label really uses.
    QCOMPARE(text->width(), 46 * QFontMetrics(text->font()).horizontalAdvance(QLatin1Char('0')));
    // Everything centred horizontally.
    QTRY_COMPARE(icon->geometry().center().x(), empty.rect().center().x());
    // One pixel of slack, since the centre of an even width is rounded.
    QVERIFY(qAbs(text->geometry().center().x() - empty.rect().center().x()) <= 1);

    auto* button = new QPushButton(QStringLiteral("截图"));
    empty.addAction(button);
    // The first action is enough to bring up the row, without showing the widget again.
    QVERIFY(actions->isVisible());
    empty.setFootnote(QStringLiteral("也可以从托盘菜单开始。"));
    QVERIFY(footnote->isVisible());
    // The footnote follows its text both ways: it shows up with the text and goes away when the
    // text is cleared.
    empty.setFootnote(QString());
    QVERIFY(!footnote->isVisible());
    QVERIFY(empty.styleSheet().contains(QStringLiteral("#TvEmptyIcon{background:%1;border-radius:12px;}").arg(ui::Color::SurfaceOverlay.name())));
    QVERIFY(empty.styleSheet().contains(QStringLiteral("#TvEmptyTitle{color:%1;font-size:14px;font-weight:500;}").arg(ui::Color::TextPrimary.name())));
    QVERIFY(!empty.styleSheet().contains(QLatin1Char('@')));
}

void TestFormRow::emptyIconRestylesEvenUnchanged()
{
    Empty empty;
    QCOMPARE(empty.icon(), IconFactory::Kind::Info);
    empty.setStyleSheet(QStringLiteral("marker"));
    // The same kind as before. Unlike the setters of FormRow, this one rebuilds the sheet even
    // when nothing changed, so the marker must be gone.
    empty.setIcon(IconFactory::Kind::Info);
    QVERIFY(empty.styleSheet() != QStringLiteral("marker"));
    auto* icon = empty.findChild<QLabel*>(QStringLiteral("TvEmptyIcon"));
    test::KitApp::setDark(false);
    // Read after the switch to light, so the icon itself must have been drawn again and not just
    // the sheet.
    const QImage light = icon->pixmap().toImage();
    // The expected picture is built from the fixed light palette and not from the current theme's
    // names, at 22 pixels, half the side of the 44 pixel tile.
    const QImage expected = IconFactory::make(IconFactory::Kind::Info, ui::Light::TextSecondary, 22)
                                .pixmap(QSize(22, 22)).toImage();
    // Brought to one pixel format first, because images in different formats do not compare equal
    // even when they look the same.
    QCOMPARE(light.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    // In light mode the tile is filled with the sunken surface, whereas emptyParts() expects the
    // overlay surface in dark mode.
    QVERIFY(empty.styleSheet().contains(ui::Light::SurfaceSunken.name()));
    test::KitApp::setDark(true);
}

void TestFormRow::cleanupTestCase()
{
    m_kit.reset();
}

TESSARY_TEST_MAIN_NOAPP(TestFormRow)
#include "tst_formrow.moc"
