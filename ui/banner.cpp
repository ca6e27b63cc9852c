/*
 * Lays out and colours an inline message strip: an icon, a column of title and wrapped text, then
 * action widgets pushed to the right. The kind picks a role and an icon from one table, and
 * refreshTheme() turns them into the pixmap, the stylesheet and the width cap of the text column.
 * Construction, a new kind or icon and a theme change all end in refreshTheme(). TextColumn
 * answers the layout's size questions so that wrapped text gets its full height at the width it is
 * given.
 */
#include "ui/banner.h"

#include "ui/palette.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary::ui {

namespace {

struct KindLook {
    Role role;
    IconFactory::Kind icon;
};

// Indexed by Banner::Kind.
const KindLook kKinds[] = {
    {Role::Info, IconFactory::Kind::Info},
    {Role::Success, IconFactory::Kind::Check},
    {Role::Warning, IconFactory::Kind::TriangleAlert},
    {Role::Danger, IconFactory::Kind::Close},
    {Role::Ai, IconFactory::Kind::Sparkles},
};

// The rows of kKinds follow the enum's numbers, so a new kind needs a row in the same place and a
// higher bound than 5; a value out of range looks like Info.
const KindLook& lookOf(Banner::Kind kind)
{
    const int i = static_cast<int>(kind);
    return kKinds[i >= 0 && i < 5 ? i : 0];
}

QSizePolicy wrappingPolicy()
{
    // Minimum makes the size hint the least height, so a layout may stretch the widget but not cut
    // off its wrapped lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    return policy;
}

}  // namespace

Banner::TextColumn::TextColumn(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(wrappingPolicy());
}

QSize Banner::TextColumn::sizeHint() const
{
    if (m_preferredWidth <= 0)
        return QWidget::sizeHint();
    // With a preferred width of 504 the hint is 504 by the height the text wraps to there; a
    // height of 0 or less falls back to the plain hint.
    int h = heightForWidth(m_preferredWidth);
    if (h <= 0)
        h = QWidget::sizeHint().height();
    return QSize(m_preferredWidth, h);
}

QSize Banner::TextColumn::minimumSizeHint() const
{
    if (!layout())
        return QSize(0, 0);
    // A minimum width of 0 lets a narrow window squeeze the column, which then wraps into more
    // lines.
    return QSize(0, layout()->totalMinimumSize().height());
}

int Banner::TextColumn::heightForWidth(int width) const
{
    QLayout* l = layout();
    if (!l)
        return QWidget::heightForWidth(width);
    return l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height();
}

bool Banner::TextColumn::hasHeightForWidth() const
{
    return true;
}

Banner::Banner(Kind kind, QWidget* parent) : QFrame(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("TvBanner"));
    setAttribute(Qt::WA_StyledBackground, true);
    setSizePolicy(wrappingPolicy());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("TvBannerIcon"));
    m_icon->setFixedSize(16, 16);

    m_column = new TextColumn(this);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_title = new QLabel(m_column);
    m_title->setObjectName(QStringLiteral("TvBannerTitle"));
    m_text = new QLabel(m_column);
    m_text->setObjectName(QStringLiteral("TvBannerText"));
    for (QLabel* l : {m_title, m_text}) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setSizePolicy(wrappingPolicy());
        column->addWidget(l);
    }
    m_title->hide();

    m_actions = new QHBoxLayout;
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(8);

    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_column);
    row->addStretch(1);
    row->addLayout(m_actions);
    // The alignment can be set only on a layout that is already in the row, so this follows
    // addLayout().
    row->setAlignment(m_actions, Qt::AlignTop);

    refreshTheme();
    subscribeTheme(this, [this] { refreshTheme(); });
}

void Banner::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

void Banner::setText(const QString& text)
{
    m_text->setText(text);
}

void Banner::setText(const QString& text, Qt::TextFormat format)
{
    m_text->setTextFormat(format);
    m_text->setText(text);
}

void Banner::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    refreshTheme();
}

void Banner::setIcon(std::optional<IconFactory::Kind> icon)
{
    if (icon == m_iconOverride)
        return;
    // The override outlives later setKind() calls, while its colour still follows the kind;
    // std::nullopt brings back the kind's own icon.
    m_iconOverride = icon;
    refreshTheme();
}

void Banner::addAction(QWidget* widget)
{
    if (!widget)
        return;
    // Reparenting hides a widget, hence the show() at the end.
    widget->setParent(this);
    QSizePolicy policy = widget->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Maximum);
    widget->setSizePolicy(policy);
    m_actions->addWidget(widget);
    widget->show();
}

void Banner::refreshTheme()
{
    const KindLook& look = lookOf(m_kind);
    const QColor roleColor = c(look.role);

    // Caps a line at the width of 72 digits: at 7 px a digit that is 504 px. The cap is applied
    // when it has changed, and updateGeometry() then makes the layout ask for the new size hint.
    const int cap = 72 * QFontMetrics(m_text->font()).horizontalAdvance(QLatin1Char('0'));
    if (cap != m_column->preferredWidth()) {
        m_column->setPreferredWidth(cap);
        m_column->setMaximumWidth(cap > 0 ? cap : QWIDGETSIZE_MAX);
        m_column->updateGeometry();
    }

    const IconFactory::Kind iconKind = m_iconOverride.value_or(look.icon);
    m_icon->setPixmap(
        IconFactory::make(iconKind, roleColor, 16).pixmap(QSize(16, 16), devicePixelRatioF()));

    setStyleSheet(QStringLiteral("#TvBanner{background:%1;border:1px solid %2;border-radius:8px;}"
                                 "#TvBannerTitle{color:%3;font-size:13px;font-weight:500;}"
                                 "#TvBannerText{color:%4;font-size:12px;}")
                      .arg(rgba(soft(look.role)), roleColor.name(), c(Role::TextPrimary).name(),
                           c(Role::TextSecondary).name()));
}

}  // namespace tessary::ui
