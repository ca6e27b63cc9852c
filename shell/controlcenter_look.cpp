// The hub's look: one style sheet addressed by object names, and what a style
// sheet cannot do (the current navigation item, icons in the theme's colours,
// painted status dots, corner tags outside layouts), redone on theme changes.

#include "shell/controlcenter.h"

#include "core/logging.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/qsstemplate.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// A capture card's inner spacing comes from its layout's margins: style-sheet
// padding does not move the widgets of a child layout. The icon chip on the
// brand card sits on the weak scrim so the dark ink keeps above 3:1 there.
// Scroll-bar handles use textSecondary to reach 3:1 against the track, and
// both directions are styled alike (an unstyled one shows Qt's thin line).
// Disabled menu rows use textSecondary so informative ones stay readable.
constexpr char kHubQss[] = R"(
QWidget#ControlCenter { background-color: @surfaceBase@; }
QWidget#HubNav { background-color: @surfaceCanvas@; border-right: 1px solid @border@; }
QLabel#HubNavGroup {
    color: @textDisabled@; font-size: @fontCaption@px; font-weight: 600;
    padding-top: @spaceMd@px; padding-right: @spaceXs@px; padding-bottom: @spaceXs@px; padding-left: @spaceXs@px;
}
QFrame#HubNavDivider { background-color: @border@; border: none; min-height: 1px; max-height: 1px; }
QPushButton#HubNavItem {
    background-color: transparent; border: none; border-radius: @radiusCard@px;
    color: @textSecondary@; font-size: @fontBody@px; text-align: left;
    padding-top: 0px; padding-right: @spaceSm@px; padding-bottom: 0px; padding-left: @spaceSm@px;
}
QPushButton#HubNavItem:hover { background-color: @hoverOverlay@; color: @textPrimary@; }
QLabel#HubNavBadge {
    background-color: @activeOverlay@; color: @textSecondary@; border-radius: @radiusRound@px;
    font-size: @fontCaption@px; padding-top: 0px; padding-right: @spaceXs@px; padding-bottom: 0px; padding-left: @spaceXs@px;
}
QWidget#HubHead { background-color: @surfaceBase@; border-bottom: 1px solid @border@; }
QLabel#HubTitle { color: @textPrimary@; font-size: @fontHeadline@px; font-weight: 600; }
QLabel#HubDesc { color: @textSecondary@; font-size: @fontSmall@px; }
QScrollArea#HubBody { background-color: @surfaceBase@; border: none; }
QScrollArea#HubFrameScroll { background: transparent; border: none; }
QScrollArea#HubBody > QWidget > QWidget { background-color: @surfaceBase@; }
QWidget#HubStatusBar { background-color: @surfaceRaised@; border-top: 1px solid @border@; }
QLabel#HubStatusText { color: @textDisabled@; font-size: @fontCaption@px; }
QLabel#HubSectionTitle { color: @textPrimary@; font-size: @fontBody@px; font-weight: 600; }
QPushButton#HubAction {
    background-color: @surfaceRaised@; border: 1px solid @border@; border-radius: @radiusCard@px; text-align: left;
}
QPushButton#HubAction:hover { background-color: @surfaceOverlay@; border-color: @accentEdge@; }
QPushButton#HubActionPrimary {
    background-color: @brandPrimary@; border: 1px solid @brandPrimary@; border-radius: @radiusCard@px; text-align: left;
}
QPushButton#HubActionPrimary:hover { background-color: @brandBright@; border-color: @brandBright@; }
QLabel#HubActionIcon { background-color: @accentSoft@; border-radius: @radiusSm@px; }
QLabel#HubActionIconOnBrand { background-color: @scrimWeak@; border-radius: @radiusSm@px; }
QLabel#HubActionTitle { color: @textPrimary@; font-size: @fontMedium@px; font-weight: 500; }
QLabel#HubActionTitleOnBrand { color: @onBrandStrong@; font-size: @fontMedium@px; font-weight: 500; }
QLabel#HubActionHint { color: @textDisabled@; font-size: @fontCaption@px; }
QLabel#HubActionHintOnBrand { color: @onBrandDim@; font-size: @fontCaption@px; }
QFrame#HubThumb {
    background-color: @surfaceOverlay@; border: 2px solid transparent; border-radius: @radiusCard@px;
}
QFrame#HubThumb:hover { border-color: @borderStrong@; }
QLabel#HubThumbName { color: @textPrimary@; font-size: @fontCaption@px; }
QLabel#HubThumbTime { color: @textDisabled@; font-size: @fontCaption@px; }
QLabel#HubThumbTagAi, QLabel#HubThumbTagRec, QLabel#HubThumbTagFav {
    border-radius: @radiusSm@px; font-size: @fontCaption@px;
    padding-top: 0px; padding-right: @spaceXs@px; padding-bottom: 0px; padding-left: @spaceXs@px;
}
QLabel#HubThumbTagAi { background-color: @aiSoft@; color: @ai@; }
QLabel#HubThumbTagRec { background-color: @recordSoft@; color: @record@; }
QLabel#HubThumbTagFav { background-color: @accentSoft@; color: @brandPrimary@; }
QLabel#HubCardTitle { color: @textPrimary@; font-size: @fontSmall@px; font-weight: 500; }
QLabel#HubCardDetail { color: @textDisabled@; font-size: @fontCaption@px; }
QLabel#HubStubText { color: @textSecondary@; font-size: @fontBody@px; }
QMenu {
    background-color: @surfaceRaised@; border: 1px solid @border@; border-radius: @radiusCard@px;
    color: @textPrimary@; font-size: @fontBody@px;
    padding-top: @spaceXs@px; padding-right: @spaceXs@px; padding-bottom: @spaceXs@px; padding-left: @spaceXs@px;
}
QMenu::item {
    border-radius: @radiusSm@px;
    padding-top: @spaceXs@px; padding-right: @spaceMd@px; padding-bottom: @spaceXs@px; padding-left: @spaceMd@px;
}
QMenu::item:selected { background-color: @accentSoft@; color: @brandBright@; }
QMenu::item:disabled { color: @textSecondary@; }
QMenu QLineEdit {
    background-color: @surfaceOverlay@; border: 1px solid @border@; border-radius: @radiusSm@px;
    color: @textPrimary@; font-size: @fontSmall@px;
    padding-top: @spaceXs@px; padding-right: @spaceSm@px; padding-bottom: @spaceXs@px; padding-left: @spaceSm@px;
}
QMenu QLineEdit:focus { border-color: @brandBright@; }
QScrollBar:vertical { background: @surfaceSunken@; width: 10px; border-radius: @radiusSm@px; margin: 0px; border: none; }
QScrollBar:horizontal { background: @surfaceSunken@; height: 10px; border-radius: @radiusSm@px; margin: 0px; border: none; }
QScrollBar::handle:vertical { background: @textSecondary@; border-radius: @radiusSm@px; min-height: 32px; }
QScrollBar::handle:horizontal { background: @textSecondary@; border-radius: @radiusSm@px; min-width: 32px; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background: @textPrimary@; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; background: none; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; border: none; background: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical,
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }
)";

// Opaque colours as "#rrggbb", translucent ones as "rgba(r,g,b,a)".
QString colourText(const QColor& colour)
{
    return colour.alpha() == 255 ? ui::hex(colour) : ui::rgba(colour);
}

}  // namespace

QString ControlCenter::hubStyleSheet()
{
    ui::QssTemplate tpl(kHubQss);
    QString qss = tpl.fillTokens();
    QColor dim = ui::onBrandText();
    dim.setAlpha(184);
    qss.replace(QLatin1String("@onBrandDim@"), colourText(dim));
    qss.replace(QLatin1String("@recordSoft@"), colourText(ui::soft(ui::Role::Record)));
    return qss;
}

void ControlCenter::applyTheme()
{
    setStyleSheet(hubStyleSheet());
    // One line of the subtitle's styled font, CJK fallback included, so the
    // head keeps its height on pages with and without actions.
    m_desc->ensurePolished();
    m_desc->setMinimumHeight(
        std::max(m_desc->fontMetrics().lineSpacing(), m_desc->fontMetrics().size(0, QStringLiteral("截图 Ag")).height()));
    refreshNavIcons();
    refreshPageIcons();
    refreshDots();
    refreshTagSizes();
    refreshNavSelection();
}

void ControlCenter::refreshNavSelection()
{
    static const QString kSelected = QStringLiteral(
        "QPushButton#HubNavItem { background-color: %1; color: %2; font-weight: 600; border: none; "
        "border-radius: %3px; text-align: left; padding-top: 0px; padding-right: %4px; "
        "padding-bottom: 0px; padding-left: %4px; }");
    const QString selected = kSelected.arg(ui::rgba(ui::c(ui::Role::AccentSoft)),
                                           ui::c(ui::Role::BrandPrimary).name())
                                 .arg(8)
                                 .arg(8);
    for (const NavEntry& entry : m_navEntries)
        entry.button->setStyleSheet(entry.page == m_current ? selected : QString());
    refreshNavIcons();
    fitNavigation();
}

void ControlCenter::fitNavigation()
{
    if (!m_nav)
        return;
    // An item: its padding, the icon and its gap, the label, a badge when it
    // shows one; the column adds its margins.
    constexpr int kItemPadding = 8;
    constexpr int kIconAndGap = 16 + 8;
    const QList<NavSpec>& specs = navSpecs();
    const QMargins margins = m_nav->layout() ? m_nav->layout()->contentsMargins() : QMargins();
    auto columnWidth = [&](bool labels) {
        int widest = 0;
        for (int i = 0; i < m_navEntries.size() && i < specs.size(); ++i) {
            const NavEntry& entry = m_navEntries.at(i);
            entry.button->ensurePolished();
            QFont bold = entry.button->font();
            bold.setWeight(QFont::DemiBold);
            int width = labels ? QFontMetrics(bold).horizontalAdvance(tr(specs.at(i).label)) : 0;
            if (!entry.badge->isHidden())
                width += entry.badge->sizeHint().width() + kItemPadding;
            widest = std::max(widest, width);
        }
        return widest + kIconAndGap + 2 * kItemPadding + margins.left() + margins.right();
    };
    const int needed = columnWidth(true);
    int width = std::max(kNavWidth, needed);
    // On a screen narrower than the hub's narrowest the pages keep their
    // room and the column gives way: narrower as far as its labels allow,
    // then icons only (the labels in their tips).
    bool labels = true;
    m_frameBarRoom = 0;
    if (const QScreen* s = screen()) {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_frameScroll);
        const int spare = s->availableGeometry().width() - (kMinimumWidth - kNavWidth) - bar;
        if (spare < width) {
            labels = spare >= needed;
            width = labels ? spare : columnWidth(false);
            // A screen that narrow is mostly low too: the window keeps the
            // room of the frame's up-and-down scroll bar beside the page.
            m_frameBarRoom = bar;
        }
    }
    for (int i = 0; i < m_navEntries.size() && i < specs.size(); ++i) {
        QPushButton* button = m_navEntries.at(i).button;
        const QString label = tr(specs.at(i).label);
        button->setText(labels ? label : QString());
        button->setToolTip(labels ? QString() : label);
    }
    for (QLabel* caption : m_nav->findChildren<QLabel*>(QStringLiteral("HubNavGroup")))
        caption->setVisible(labels);
    m_nav->setFixedWidth(width);
    fitMinimumWidth();
}

void ControlCenter::fitMinimumWidth()
{
    if (!m_nav || !m_stack)
        return;
    // What the column takes more comes on top of the window's narrowest, so
    // the pages keep the room they had.
    const int navWidth = m_nav->minimumWidth();
    int widestPage = 0;
    for (int i = 0; i < m_stack->count(); ++i)
        widestPage = std::max(widestPage, m_stack->widget(i)->minimumWidth());
    // A window narrower than a page's own minimum would cut off its right
    // side (buttons out of reach); the content stops there instead, and the
    // window too where the screen leaves the room.
    const int narrowest = std::max(kMinimumWidth + navWidth - kNavWidth, navWidth + widestPage);
    m_frame->setMinimumWidth(narrowest);
    int windowMin = narrowest + m_frameBarRoom;
    if (const QScreen* s = screen())
        windowMin = std::min(windowMin, s->availableGeometry().width());
    const int before = width();
    setMinimumWidth(windowMin);
    keepInsideScreen(width() > before);
}

void ControlCenter::refreshNavIcons()
{
    const QList<NavSpec>& specs = navSpecs();
    for (int i = 0; i < m_navEntries.size() && i < specs.size(); ++i) {
        const NavEntry& entry = m_navEntries.at(i);
        const QColor colour = entry.page == m_current ? ui::c(ui::Role::BrandPrimary)
                                                      : ui::c(ui::Role::TextSecondary);
        entry.button->setIcon(IconFactory::make(specs.at(i).icon, colour, 16));
    }
}

void ControlCenter::refreshPageIcons()
{
    int painted = 0;
    int chips = 0;
    const QList<QLabel*> labels = findChildren<QLabel*>();
    for (QLabel* label : labels) {
        const QString name = label->objectName();
        if (name == QLatin1String("HubActionIcon") || name == QLatin1String("HubActionIconOnBrand"))
            ++chips;
        const QVariant kind = label->property(kIconKindProp);
        if (!kind.isValid())
            continue;
        const QColor colour = label->property(kIconOnBrandProp).toBool() ? ui::onBrandText()
                                                                         : ui::c(ui::Role::BrandPrimary);
        label->setPixmap(IconFactory::make(IconFactory::Kind(kind.toInt()), colour, 18).pixmap(18, 18));
        ++painted;
    }
    if (painted != chips && txUi().isWarningEnabled()) {
        qCWarning(txUi).noquote() << "ControlCenter · 重染了" << painted
                                  << "枚打过 hubIconKind 标的图标,而 HubActionIcon* 一共" << chips
                                  << "枚 —— 两个数应当相等。少了=有图标漏打标(切主题不会重染),"
                                     "多了=有人给别的控件打了这个标";
    }
}

void ControlCenter::refreshDots()
{
    qreal ratio = devicePixelRatioF();
    if (!(ratio > 0))
        ratio = 1.0;
    const int side = int(std::lround(7 * ratio));
    const QList<QLabel*> labels = findChildren<QLabel*>();
    for (QLabel* label : labels) {
        const QVariant role = label->property(kDotRoleProp);
        if (!role.isValid())
            continue;
        QPixmap dot(side, side);
        dot.setDevicePixelRatio(ratio);
        dot.fill(Qt::transparent);
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ui::c(ui::Role(role.toInt())));
        p.drawEllipse(QRectF(0, 0, 7, 7));
        p.end();
        label->setPixmap(dot);
    }
}

void ControlCenter::refreshTagSizes()
{
    const QList<QLabel*> labels = findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (!label->property(kThumbTagProp).toBool())
            continue;
        label->ensurePolished();
        label->style()->unpolish(label);
        label->style()->polish(label);
        label->resize(label->sizeHint());
    }
}

}  // namespace tessary
