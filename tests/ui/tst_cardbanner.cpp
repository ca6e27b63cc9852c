// Card and banner: header placement and its moves, padding, accent colours in
// both themes, the warning for head widgets without a header, the banner's
// kinds and icon override, and its wrapping at 72 digit widths or the parent's.
#include "core/logging.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "tests/ui/kitfixture.h"
#include "ui/banner.h"
#include "ui/card.h"
#include "ui/palette.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tessary;
using test::iconInk;
using ui::Banner;
using ui::Card;
using ui::Role;

namespace {

// Draws an icon the way the banner's label is expected to show it. Both sides of a comparison are
// converted to ARGB32, so that equality depends on the pixels and not on the format a pixmap
// happens to give.
QImage iconImage(IconFactory::Kind kind, const QColor& color)
{
    return IconFactory::make(kind, color, 16).pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// The tests reach the inner labels by object name, and the style sheets select by the same names,
// so renaming one affects both. Positions are compared in card coordinates and mostly with a wait,
// since layouts settle after the call that changed them. As the theme is shared by the
// application, tests that switch it return to dark, which the others expect.
class TestCardBanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cardStructure();
    void headerSubtitleVisibility();
    void belowToTrailing();
    void headWidgetsAndTrailingNote();
    void headWidgetBeforeHeader();
    void padding();
    void accents_data();
    void accents();
    void bannerKinds_data();
    void bannerKinds();
    void bannerIconOverride();
    void bannerTitleAndActions();
    void bannerWrapping();
    void cleanupTestCase();

private:
    // Lives from initTestCase() to cleanupTestCase(), around all cards and banners of the tests.
    std::unique_ptr<test::KitApp> m_kit;
};

void TestCardBanner::initTestCase()
{
    m_kit = std::make_unique<test::KitApp>("tst_cardbanner");
}

void TestCardBanner::cardStructure()
{
    Card card;
    QCOMPARE(card.objectName(), QStringLiteral("TvCard"));
    // A plain QWidget subclass paints the background of its style sheet only with this attribute.
    QVERIFY(card.testAttribute(Qt::WA_StyledBackground));
    QVERIFY(card.body());
    QCOMPARE(card.body()->spacing(), 8);
    // The body adds no margin of its own: the padding belongs to the outer layout, and a second
    // one would add to it.
    QCOMPARE(card.body()->contentsMargins(), QMargins());
    QCOMPARE(card.layout()->spacing(), 12);
    QCOMPARE(card.layout()->contentsMargins(), QMargins(16, 16, 16, 16));
    QVERIFY(!card.findChild<QLabel*>(QStringLiteral("TvCardTitle")));  // no header yet
    // The selector names the card itself, so the border is not passed on to widgets inside it.
    QVERIFY(card.styleSheet().contains(QStringLiteral("#TvCard{background:%1;border:1px solid %2;border-radius:8px;}")
                                           .arg(ui::Color::SurfaceRaised.name(), ui::Color::Border.name())));
    // The rule for the title is in the sheet before any title exists, so adding a header later
    // needs no new rule.
    QVERIFY(card.styleSheet().contains(QStringLiteral("#TvCardTitle{color:%1;font-size:14px;font-weight:600;}").arg(ui::Color::TextPrimary.name())));
}

void TestCardBanner::headerSubtitleVisibility()
{
    Card card;
    card.setHeader(QStringLiteral("快捷键"), QString());
    // isVisible() is false for any child of a hidden window, so the card has to be shown before
    // the checks below mean anything.
    card.show();
    QVERIFY(test::waitExposed(&card));
    auto* sub = card.findChild<QLabel*>(QStringLiteral("TvCardSub"));
    QVERIFY(sub);
    QVERIFY(!sub->isVisible());
    // The second call has to reuse the labels: sub still points to the one found before.
    card.setHeader(QStringLiteral("快捷键"), QStringLiteral("全局生效"));
    QVERIFY(sub->isVisible());
    auto* title = card.findChild<QLabel*>(QStringLiteral("TvCardTitle"));
    // Both positions are mapped to the card, so they can be compared even if the labels have
    // different parents.
    QTRY_VERIFY(sub->mapTo(&card, QPoint()).y() > title->mapTo(&card, QPoint()).y());
    // The header sits above the body.
    auto* content = new QLabel(QStringLiteral("正文"));
    // The label has no parent; adding it to the layout hands it to the card, which deletes it.
    card.body()->addWidget(content);
    QTRY_VERIFY(content->mapTo(&card, QPoint()).y() > sub->mapTo(&card, QPoint()).y());
}

void TestCardBanner::belowToTrailing()
{
    Card card;
    card.resize(500, 120);
    card.setHeader(QStringLiteral("标题"), QStringLiteral("说明"), Card::HeadNote::Below);
    card.show();
    QVERIFY(test::waitExposed(&card));
    QLabel* sub = card.findChild<QLabel*>(QStringLiteral("TvCardSub"));
    QVERIFY(sub && sub->wordWrap());
    card.setHeader(QStringLiteral("标题"), QStringLiteral("说明"), Card::HeadNote::Trailing);
    // The same label is renamed when it moves, and the name decides which rule of the sheet
    // applies: small note or subtitle.
    QCOMPARE(sub->objectName(), QStringLiteral("TvCardNote"));
    // A note shares the line with the title, so it must not wrap.
    QVERIFY(!sub->wordWrap());
    auto* title = card.findChild<QLabel*>(QStringLiteral("TvCardTitle"));
    // At the right end of the header, on the title's line.
    // The padding starts inside the 1 px border.
    QTRY_COMPARE(sub->mapTo(&card, QPoint(sub->width(), 0)).x(), card.width() - 1 - 16);
    // The middles are compared, because the two fonts differ in height, and 2 px are allowed for
    // rounding.
    QVERIFY(qAbs(sub->mapTo(&card, QPoint(0, sub->height() / 2)).y() - title->mapTo(&card, QPoint(0, title->height() / 2)).y()) <= 2);
    QVERIFY(card.styleSheet().contains(QStringLiteral("#TvCardNote{color:%1;font-size:11px;}").arg(ui::Color::TextSecondary.name())));
    card.setHeader(QStringLiteral("标题"), QStringLiteral("说明"), Card::HeadNote::Below);
    QCOMPARE(sub->objectName(), QStringLiteral("TvCardSub"));
    QVERIFY(sub->wordWrap());
    // The margin of 4 px tells a label below the title from a smaller one centred on the same
    // line, which also starts slightly lower.
    QTRY_VERIFY(sub->mapTo(&card, QPoint()).y() > title->mapTo(&card, QPoint()).y() + 4);
}

void TestCardBanner::headWidgetsAndTrailingNote()
{
    Card card;
    card.resize(500, 100);
    card.setHeader(QStringLiteral("标题"), QStringLiteral("注"), Card::HeadNote::Below);
    auto* head = new QPushButton(QStringLiteral("操作"));
    // Added while the note is still below the title, so the note is placed in the header row after
    // this button.
    card.addHeadWidget(head);
    // A null widget has to be accepted without effect; the checks below find the header intact.
    card.addHeadWidget(nullptr);
    card.setHeader(QStringLiteral("标题"), QStringLiteral("注"), Card::HeadNote::Trailing);
    card.show();
    QVERIFY(test::waitExposed(&card));
    QLabel* note = card.findChild<QLabel*>(QStringLiteral("TvCardNote"));
    // A note placed later follows the head widgets.
    QTRY_VERIFY(note->mapTo(&card, QPoint()).x() > head->mapTo(&card, QPoint()).x());
    QVERIFY(head->isVisible());
}

void TestCardBanner::headWidgetBeforeHeader()
{
    Card card;
    // On the stack and without a parent, so the test keeps ownership. The card must not adopt a
    // widget it refuses.
    QPushButton button(QStringLiteral("孤儿"));
    card.addHeadWidget(&button);
    QVERIFY(button.parentWidget() == nullptr);
    QVERIFY(!button.isVisible());
    QFile log(logFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The warning is searched as UTF-8 bytes, the form in which the file is read, and its exact
    // wording is part of the check.
    QVERIFY(log.readAll().contains(QStringLiteral("Card::addHeadWidget 在 setHeader 之前调用,控件被忽略").toUtf8()));
}

void TestCardBanner::padding()
{
    Card card;
    card.setPadding(Card::Padding::Flush);
    QCOMPARE(card.layout()->contentsMargins(), QMargins());
    card.setPadding(Card::Padding::Compact);
    QCOMPARE(card.layout()->contentsMargins(), QMargins(12, 12, 12, 12));
    // The current value changes nothing, even a margin set by hand.
    card.layout()->setContentsMargins(1, 2, 3, 4);
    card.setPadding(Card::Padding::Compact);
    QCOMPARE(card.layout()->contentsMargins(), QMargins(1, 2, 3, 4));
    // A different value does apply again and overwrites the margins set by hand.
    card.setPadding(Card::Padding::Normal);
    QCOMPARE(card.layout()->contentsMargins(), QMargins(16, 16, 16, 16));

    // Flush content touches the 1 px border.
    Card flush;
    flush.setPadding(Card::Padding::Flush);
    auto* content = new QLabel(QStringLiteral("x"));
    flush.body()->addWidget(content);
    flush.resize(200, 60);
    flush.show();
    QVERIFY(test::waitExposed(&flush));
    // The border takes the first pixel on each side, so the content starts at (1, 1), not at the
    // corner.
    QTRY_COMPARE(content->geometry().topLeft(), QPoint(1, 1));
    // right() is the last pixel inside the label: in a card 200 wide that is 198, and column 199
    // is the border.
    QCOMPARE(content->geometry().right(), flush.width() - 2);
}

void TestCardBanner::accents_data()
{
    QTest::addColumn<bool>("dark");
    // Cast to Card::Accent by the test, so the rows depend on the order of that enum.
    QTest::addColumn<int>("accent");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("border");
    // The brand accent tints the background as well. The alpha is compared as text with three
    // decimals: 36 of 255 gives 0.141.
    QTest::newRow("dark brand") << true << 1 << QStringLiteral("rgba(255,146,39,0.141)") << QStringLiteral("#ff9227");
    QTest::newRow("light brand") << false << 1 << QStringLiteral("rgba(255,242,226,1.000)") << QStringLiteral("#d66a08");
    // The accents other than brand keep the normal raised surface and change the border colour
    // alone.
    QTest::newRow("dark danger") << true << 2 << ui::Color::SurfaceRaised.name() << ui::Color::DangerV2.name();
    QTest::newRow("light warning") << false << 3 << ui::Light::SurfaceRaised.name() << ui::Light::Warning.name();
    QTest::newRow("dark ai") << true << 4 << ui::Color::SurfaceRaised.name() << ui::Color::Ai.name();
    QTest::newRow("light none") << false << 0 << QStringLiteral("#ffffff") << ui::Light::Border.name();
}

void TestCardBanner::accents()
{
    QFETCH(bool, dark);
    QFETCH(int, accent);
    QFETCH(QString, background);
    QFETCH(QString, border);
    Card card;
    // Set while the theme is dark, so in the light rows the card has to recompute its accent when
    // the theme changes.
    card.setAccent(Card::Accent(accent));
    test::KitApp::setDark(dark);
    // The fragment stops after the border, so this test says nothing about the radius;
    // cardStructure() checks it.
    QVERIFY2(card.styleSheet().contains(QStringLiteral("#TvCard{background:%1;border:1px solid %2;").arg(background, border)),
             qPrintable(card.styleSheet()));
    test::KitApp::setDark(true);
}

void TestCardBanner::bannerKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("icon");
    QTest::newRow("info") << 0 << int(Role::Info) << int(IconFactory::Kind::Info);
    QTest::newRow("success") << 1 << int(Role::Success) << int(IconFactory::Kind::Check);
    QTest::newRow("warning") << 2 << int(Role::Warning) << int(IconFactory::Kind::TriangleAlert);
    QTest::newRow("danger") << 3 << int(Role::Danger) << int(IconFactory::Kind::Close);
    QTest::newRow("ai") << 4 << int(Role::Ai) << int(IconFactory::Kind::Sparkles);
    // A number outside the enum has to fall back to the look of the info kind.
    QTest::newRow("outside") << 9 << int(Role::Info) << int(IconFactory::Kind::Info);
}

void TestCardBanner::bannerKinds()
{
    QFETCH(int, kind);
    QFETCH(int, role);
    QFETCH(int, icon);
    for (bool dark : {true, false}) {
        test::KitApp::setDark(dark);
        // The braces matter: with parentheses the line would declare a function that takes a
        // Banner::Kind, not a banner.
        Banner banner{Banner::Kind(kind)};
        const Role r = Role(role);
        // One role gives both colours: its soft form fills the banner and its full form draws the
        // border.
        QVERIFY2(banner.styleSheet().contains(QStringLiteral("#TvBanner{background:%1;border:1px solid %2;border-radius:8px;}")
                                                  .arg(ui::rgba(ui::soft(r)), ui::c(r).name())),
                 qPrintable(banner.styleSheet()));
        auto* label = banner.findChild<QLabel*>(QStringLiteral("TvBannerIcon"));
        QCOMPARE(label->size(), QSize(16, 16));
        // Compares pixel by pixel with an icon made separately, so both shape and colour have to
        // match.
        QCOMPARE(label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                 iconImage(IconFactory::Kind(icon), ui::c(r)));
    }
    test::KitApp::setDark(true);
}

void TestCardBanner::bannerIconOverride()
{
    Banner banner(Banner::Kind::Danger);
    auto* label = banner.findChild<QLabel*>(QStringLiteral("TvBannerIcon"));
    const QImage closeIcon = iconImage(IconFactory::Kind::Close, ui::c(Role::Danger));
    QCOMPARE(label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), closeIcon);
    QCOMPARE(iconInk(label->pixmap()), ui::Color::DangerV2);
    // The override replaces the shape; the colour still comes from the kind.
    banner.setIcon(IconFactory::Kind::Pin);
    QCOMPARE(label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
             iconImage(IconFactory::Kind::Pin, ui::c(Role::Danger)));
    // No value ends the override, and the icon of the kind comes back.
    banner.setIcon(std::nullopt);
    QCOMPARE(label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), closeIcon);
    // With no override left, a new kind has to recolour the icon at once.
    banner.setKind(Banner::Kind::Success);
    QCOMPARE(iconInk(label->pixmap()), ui::Color::SuccessV2);
}

void TestCardBanner::bannerTitleAndActions()
{
    Banner banner(Banner::Kind::Info);
    banner.setText(QStringLiteral("文本"));
    banner.show();
    QVERIFY(test::waitExposed(&banner));
    auto* title = banner.findChild<QLabel*>(QStringLiteral("TvBannerTitle"));
    // The title label exists from the start and is hidden while its text is empty, so it takes no
    // room.
    QVERIFY(!title->isVisible());
    banner.setTitle(QStringLiteral("标题"));
    QVERIFY(title->isVisible());
    banner.setTitle(QString());
    QVERIFY(!title->isVisible());
    auto* action = new QPushButton(QStringLiteral("重试"));
    // Expanding, so that the change to Maximum below is visible. The vertical policy must be left
    // as it was.
    action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    banner.addAction(action);
    banner.addAction(nullptr);
    QCOMPARE(action->parentWidget(), &banner);
    QCOMPARE(action->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    QCOMPARE(action->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // The height depends on how the text wraps, so a parent layout has to ask for the height at a
    // given width.
    QVERIFY(banner.sizePolicy().hasHeightForWidth());
    QCOMPARE(banner.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
}

void TestCardBanner::bannerWrapping()
{
    // 12 characters repeated 30 times make 360 wide ones, far more than fit into 72 digit widths,
    // so the text has to wrap.
    const QString longText = QStringLiteral("这是一段很长的提示文字，").repeated(30);
    QWidget wide;
    auto* l = new QVBoxLayout(&wide);
    auto* banner = new Banner(Banner::Kind::Warning);
    banner->setText(longText);
    l->addWidget(banner);
    // The stretch takes the spare height, so the banner keeps the height its text needs and the
    // heights below can be compared.
    l->addStretch();
    // Much wider than the cap, so here the cap and not the window limits the text.
    wide.resize(1600, 400);
    wide.show();
    QVERIFY(test::waitExposed(&wide));
    auto* text = banner->findChild<QLabel*>(QStringLiteral("TvBannerText"));
    // The cap is set on the widget around the text, not on the label itself.
    auto* column = text->parentWidget();
    // 72 times the width of a zero: with digits 8 px wide the cap would be 576.
    const int cap = 72 * QFontMetrics(text->font()).horizontalAdvance(QLatin1Char('0'));
    // The first pass measured the unstyled font; a theme change measures the styled one.
    test::KitApp::setDark(false);
    test::KitApp::setDark(true);
    const int styledCap = 72 * QFontMetrics(text->font()).horizontalAdvance(QLatin1Char('0'));
    // With a font that reports no width, both caps would be 0 and the comparison below would mean
    // nothing.
    QVERIFY(cap > 0 && styledCap > 0);
    QTRY_COMPARE(column->maximumWidth(), styledCap);
    QTRY_VERIFY(column->width() <= styledCap);
    // Taken once the column has its width, as the reference for the narrow case.
    const int wideHeight = banner->height();
    QVERIFY(text->height() > 3 * QFontMetrics(text->font()).height());  // wrapped into lines

    // Narrower parent: wraps at the parent's width and grows taller.
    wide.resize(420, 600);
    QTRY_VERIFY(banner->width() <= 420);
    QTRY_VERIFY(banner->height() > wideHeight);
    // Below the cap, so it is now the parent's width that makes the text wrap.
    QVERIFY(text->width() < styledCap);
    // The label has to be tall enough for all its lines at this width, or the last ones would be
    // cut off. One pixel is allowed for rounding.
    QVERIFY(text->height() >= text->heightForWidth(text->width()) - 1);
}

void TestCardBanner::cleanupTestCase()
{
    // Ends the kit after the last test, before the test object itself is destroyed.
    m_kit.reset();
}

TESSARY_TEST_MAIN_NOAPP(TestCardBanner)
#include "tst_cardbanner.moc"
