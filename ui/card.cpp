/*
 * Builds a rounded panel with a body layout for the caller and, once setHeader() is called, a
 * header row above it. Head widgets go into that row, so setHeader() has to run before
 * addHeadWidget(). The subtitle is one label that placeSubtitle() moves between the title's column
 * and the end of the row; its object name decides which stylesheet rule applies. Accent and theme
 * changes go through refreshTheme(), while padding touches just the outer margins.
 */
#include "ui/card.h"

#include "core/logging.h"
#include "ui/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary::ui {

namespace {
int paddingPx(Card::Padding padding)
{
    switch (padding) {
    case Card::Padding::Compact:
        return 12;
    case Card::Padding::Flush:
        return 0;
    case Card::Padding::Normal:
    default:
        return 16;
    }
}
}  // namespace

Card::Card(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TvCard"));
    setAttribute(Qt::WA_StyledBackground, true);
    m_root = new QVBoxLayout(this);
    // These 16 px match Padding::Normal; setPadding() returns early for the current padding, so
    // the two must stay equal.
    m_root->setContentsMargins(16, 16, 16, 16);
    m_root->setSpacing(12);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(8);
    m_root->addLayout(m_body);
    refreshTheme();
    subscribeTheme(this, [this] { refreshTheme(); });
}

void Card::setHeader(const QString& title, const QString& subtitle, HeadNote note)
{
    // The header is built on the first call and reused after that; later calls replace the texts
    // and move the subtitle only when its placement changes.
    if (!m_head) {
        m_head = new QWidget(this);
        m_headLayout = new QHBoxLayout(m_head);
        m_headLayout->setContentsMargins(0, 0, 0, 0);
        m_headLayout->setSpacing(8);
        m_titleColumn = new QWidget(m_head);
        m_columnLayout = new QVBoxLayout(m_titleColumn);
        m_columnLayout->setContentsMargins(0, 0, 0, 0);
        m_columnLayout->setSpacing(2);
        m_title = new QLabel(m_titleColumn);
        m_title->setObjectName(QStringLiteral("TvCardTitle"));
        m_title->setTextFormat(Qt::PlainText);
        m_columnLayout->addWidget(m_title);
        m_headLayout->addWidget(m_titleColumn);
        m_headLayout->addStretch(0);
        m_subtitle = new QLabel(m_head);
        m_subtitle->setTextFormat(Qt::PlainText);
        // Index 0 keeps the header above the body, which the constructor has already added.
        m_root->insertWidget(0, m_head);
        placeSubtitle(note);
    } else if (note != m_note) {
        placeSubtitle(note);
    }
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void Card::placeSubtitle(HeadNote note)
{
    // The label sits in at most one of the two layouts, and removing it from one that does not
    // hold it does nothing, so both are cleared without asking which.
    m_columnLayout->removeWidget(m_subtitle);
    m_headLayout->removeWidget(m_subtitle);
    // The stretch item sits right after the title column.
    const int columnIndex = m_headLayout->indexOf(m_titleColumn);
    const int stretchIndex = columnIndex + 1;
    if (note == HeadNote::Trailing) {
        m_subtitle->setObjectName(QStringLiteral("TvCardNote"));
        m_subtitle->setWordWrap(false);
        m_headLayout->addWidget(m_subtitle);
        // The stretch item takes the spare width and pushes the note to the right.
        m_headLayout->setStretch(columnIndex, 0);
        m_headLayout->setStretch(stretchIndex, 1);
    } else {
        m_subtitle->setObjectName(QStringLiteral("TvCardSub"));
        m_subtitle->setWordWrap(true);
        m_columnLayout->addWidget(m_subtitle);
        // Here the column takes the spare width instead, so that the wrapping subtitle has room
        // before it breaks its lines.
        m_headLayout->setStretch(columnIndex, 1);
        m_headLayout->setStretch(stretchIndex, 0);
    }
    m_note = note;
    // Setting the stylesheet again makes the label pick up the rule for its new object name.
    refreshTheme();
}

void Card::addHeadWidget(QWidget* widget)
{
    if (!widget)
        return;
    if (!m_head) {
        qCWarning(txUi) << "Card::addHeadWidget 在 setHeader 之前调用,控件被忽略";
        return;
    }
    // The header becomes the widget's parent and owner; reparenting hides the widget, hence the
    // show() below.
    widget->setParent(m_head);
    m_headLayout->addWidget(widget, 0, Qt::AlignVCenter);
    widget->show();
}

void Card::setPadding(Padding padding)
{
    if (padding == m_padding)
        return;
    m_padding = padding;
    const int px = paddingPx(padding);
    m_root->setContentsMargins(px, px, px, px);
}

void Card::setAccent(Accent accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    refreshTheme();
}

void Card::refreshTheme()
{
    QString background = c(Role::SurfaceRaised).name();
    QString border = c(Role::Border).name();
    // Brand is the accent that tints the background as well; Danger, Warning and Ai recolour the
    // border, and None leaves both at their defaults.
    switch (m_accent) {
    case Accent::Brand: {
        background = rgba(c(Role::AccentSoft));
        QColor edge = c(Role::AccentEdge);
        edge.setAlpha(255);
        border = edge.name();
        break;
    }
    case Accent::Danger:
        border = c(Role::Danger).name();
        break;
    case Accent::Warning:
        border = c(Role::Warning).name();
        break;
    case Accent::Ai:
        border = c(Role::Ai).name();
        break;
    case Accent::None:
    default:
        break;
    }
    setStyleSheet(QStringLiteral("#TvCard{background:%1;border:1px solid %2;border-radius:8px;}"
                                 "#TvCardTitle{color:%3;font-size:14px;font-weight:600;}"
                                 "#TvCardSub{color:%4;font-size:12px;}"
                                 "#TvCardNote{color:%4;font-size:11px;}")
                      .arg(background, border, c(Role::TextPrimary).name(),
                           c(Role::TextSecondary).name()));
}

}  // namespace tessary::ui
