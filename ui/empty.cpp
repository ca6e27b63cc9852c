/*
 * Builds a centred column of icon, title, text, actions and footnote, and restyles it from the
 * theme. The constructor creates the parts with the actions row and footnote hidden; the setters
 * fill them and reveal those two when they have content. Icon, colours and font sizes come from
 * refreshTheme, which runs at construction, on setIcon and through the theme subscription.
 */
#include "ui/empty.h"

#include "ui/palette.h"
#include "ui/qsstemplate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary::ui {

namespace {
constexpr int kTextChars = 46;

// The ids match the object names set in the constructor; fillTokens replaces the @...@ tokens.
const char kEmptyQss[] =
    "#TvEmpty{background:transparent;}"
    "#TvEmptyIcon{background:@surfaceOverlay@;border-radius:@radiusPanel@px;}"
    "#TvEmptyTitle{color:@textPrimary@;font-size:@fontMedium@px;font-weight:500;}"
    "#TvEmptyText{color:@textSecondary@;font-size:@fontSmall@px;}"
    "#TvEmptyFootnote{color:@textSecondary@;font-size:@fontCaption@px;}";
}  // namespace

Empty::Empty(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TvEmpty"));
    // A QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 48, 16, 48);
    layout->setSpacing(8);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("TvEmptyIcon"));
    m_icon->setFixedSize(44, 44);
    m_icon->setAlignment(Qt::AlignCenter);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("TvEmptyTitle"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("TvEmptyText"));
    m_text->setWordWrap(true);
    m_actions = new QWidget(this);
    m_actionsLayout = new QHBoxLayout(m_actions);
    m_actionsLayout->setContentsMargins(0, 4, 0, 0);
    m_actionsLayout->setSpacing(8);
    m_actions->hide();
    m_footnote = new QLabel(this);
    m_footnote->setObjectName(QStringLiteral("TvEmptyFootnote"));
    m_footnote->setWordWrap(true);
    m_footnote->hide();
    for (QLabel* l : {m_title, m_text, m_footnote}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
    }

    // Equal stretches above and below keep the column in the vertical middle.
    layout->addStretch();
    for (QWidget* w : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_title),
                       static_cast<QWidget*>(m_text), m_actions,
                       static_cast<QWidget*>(m_footnote)})
        layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addStretch();

    // Must follow the creation of the labels, which refreshTheme dereferences.
    refreshTheme();
    subscribeTheme(this, [this] { refreshTheme(); });
}

void Empty::setTitle(const QString& title)
{
    m_title->setText(title);
}

void Empty::setText(const QString& text)
{
    m_text->setText(text);
    fitWrappedLabel(m_text, kTextChars);
}

void Empty::setFootnote(const QString& text)
{
    m_footnote->setText(text);
    fitWrappedLabel(m_footnote, kTextChars);
    // Hidden when empty, so the layout keeps no row or spacing for it.
    m_footnote->setVisible(!text.isEmpty());
}

void Empty::setIcon(IconFactory::Kind kind)
{
    // Restyles also for the current kind: callers use it to re-render.
    m_kind = kind;
    refreshTheme();
}

void Empty::addAction(QWidget* widget)
{
    if (!widget)
        return;
    widget->setParent(m_actions);
    m_actionsLayout->addWidget(widget);
    // setParent hides a widget, so it has to be shown again explicitly.
    widget->show();
    m_actions->show();
}

void Empty::refreshTheme()
{
    // The 22 px glyph sits centred in the 44 px tile; the device pixel ratio keeps it sharp on
    // scaled screens.
    m_icon->setPixmap(IconFactory::make(m_kind, c(Role::TextSecondary), 22)
                          .pixmap(QSize(22, 22), devicePixelRatioF()));
    QssTemplate sheet(kEmptyQss);
    setStyleSheet(sheet.fillTokens());
    // The new sheet can change the font size, so the wrapped labels are fitted again after it is
    // set.
    if (!m_text->text().isEmpty())
        fitWrappedLabel(m_text, kTextChars);
    if (!m_footnote->text().isEmpty())
        fitWrappedLabel(m_footnote, kTextChars);
}

}  // namespace tessary::ui
