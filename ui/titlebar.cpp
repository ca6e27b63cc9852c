/*
 * Builds a window's title bar: a leading widget, title and subtitle on the left, trailing widgets
 * and caption buttons on the right. Caption clicks and a double click only emit signals, so
 * closing, minimizing and maximizing are left to whoever connects; dragging moves the window from
 * here. An event filter on the caption buttons and on the window keeps the hover colours and the
 * maximize icon current, and a theme change restyles the bar from the palette.
 */
#include "ui/titlebar.h"

#include "ui/iconfactory.h"
#include "ui/keyboardaccess.h"
#include "ui/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

namespace tessary::ui {

namespace {
constexpr int kBarHeight = 40;
constexpr int kCaptionWidth = 46;
constexpr int kCaptionIcon = 16;
// The close icon's colour over the danger background, the same in every theme.
const QColor kOnDanger{0xff, 0xf8, 0xf0};

// The rule along the bar's bottom edge. The caption buttons fill the bar's
// whole height, so they carry the same rule, or it would stop short of them.
QString bottomRule()
{
    return QStringLiteral("border-bottom:1px solid %1;").arg(c(Role::Border).name());
}
}  // namespace

TitleBar::TitleBar(QWidget* parent) : QFrame(parent)
{
    ensureKeyboardAccess();
    setObjectName(QStringLiteral("TvTitleBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(kBarHeight);

    m_layout = new QHBoxLayout(this);
    // No margin on the right, so the last caption button reaches the bar's edge.
    m_layout->setContentsMargins(12, 0, 0, 0);
    m_layout->setSpacing(8);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("TvTitleBarTitle"));
    // Plain text, so a title that looks like markup is shown as it was written.
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("TvTitleBarSub"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->hide();

    m_trailing = new QHBoxLayout;
    m_trailing->setContentsMargins(0, 0, 0, 0);
    m_trailing->setSpacing(8);
    m_caption = new QHBoxLayout;
    m_caption->setContentsMargins(0, 0, 0, 0);
    m_caption->setSpacing(0);

    m_layout->addWidget(m_title);
    m_layout->addWidget(m_subtitle);
    // The stretch takes the spare width; the 16 px after it remain as a gap when there is none to
    // spare.
    m_layout->addStretch(1);
    m_layout->addSpacing(16);
    m_layout->addLayout(m_trailing);
    m_layout->addLayout(m_caption);

    // The buttons must exist before refreshTheme(), which gives them their icons.
    rebuildButtons();
    refreshTheme();
    subscribeTheme(this, [this] { refreshTheme(); });
}

void TitleBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString TitleBar::title() const
{
    return m_title->text();
}

void TitleBar::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

// Takes over the widget as a child and puts it before the title; null just removes the present
// one. The old widget is hidden at once but deleted later, so it may still be finishing an event
// of its own.
void TitleBar::setLeading(QWidget* widget)
{
    if (m_leading) {
        m_layout->removeWidget(m_leading);
        m_leading->hide();
        m_leading->deleteLater();
        m_leading = nullptr;
    }
    if (!widget)
        return;
    widget->setParent(this);
    m_layout->insertWidget(0, widget);
    widget->show();
    m_leading = widget;
}

void TitleBar::setLogo(const QPixmap& logo)
{
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("TvTitleBarLogo"));
    label->setFixedSize(20, 20);
    // Scaling fills the 20 by 20 label whatever the pixmap's shape, so one that is not square gets
    // stretched.
    label->setScaledContents(true);
    label->setPixmap(logo);
    label->setAccessibleName(tr("应用图标"));
    setLeading(label);
}

void TitleBar::addTrailing(QWidget* widget)
{
    if (!widget)
        return;
    widget->setParent(this);
    m_trailing->addWidget(widget);
    widget->show();
}

void TitleBar::setButtons(Buttons buttons)
{
    if (buttons == m_buttons)
        return;
    m_buttons = buttons;
    rebuildButtons();
    updateCaptionIcons();
}

// Leaves the new buttons without icons: a caller follows it with updateCaptionIcons(), directly or
// through refreshTheme().
void TitleBar::rebuildButtons()
{
    // Deleted at once: the new set takes their place in the same layout pass.
    delete m_minBtn;
    delete m_maxBtn;
    delete m_closeBtn;
    // eventFilter(), refreshTheme() and updateCaptionIcons() test these pointers, so a button not
    // made again must read as null. The hover flag belonged to the deleted close button, which can
    // no longer send a Leave to clear it.
    m_minBtn = m_maxBtn = m_closeBtn = nullptr;
    m_closeHovered = false;

    auto make = [this](const char* name, void (TitleBar::*signal)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(kCaptionWidth, kBarHeight);
        b->setIconSize(QSize(kCaptionIcon, kCaptionIcon));
        b->setCursor(Qt::ArrowCursor);
        // Without focus, a click on the bar leaves the keyboard with the window's content.
        b->setFocusPolicy(Qt::NoFocus);
        b->setDefault(false);
        // Push buttons in a QDialog are auto-default, so Enter could otherwise press a caption
        // button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, signal] { Q_EMIT(this->*signal)(); });
        m_caption->addWidget(b);
        b->installEventFilter(this);
        // Drawn unhovered, so the comparison with m_closeBtn, still null at this point, is not
        // reached.
        styleCaptionButton(b, false);
        return b;
    };
    if (m_buttons & Minimize) {
        m_minBtn = make("TvCaptionBtn", &TitleBar::minimizeRequested);
        m_minBtn->setToolTip(tr("最小化"));
        m_minBtn->setAccessibleName(tr("最小化"));
    }
    // Its tooltip and accessible name depend on the window's state, so updateCaptionIcons() sets
    // them.
    if (m_buttons & Maximize)
        m_maxBtn = make("TvCaptionBtn", &TitleBar::maximizeToggled);
    if (m_buttons & Close) {
        m_closeBtn = make("TvCaptionBtnClose", &TitleBar::closeRequested);
        m_closeBtn->setToolTip(tr("关闭"));
        m_closeBtn->setAccessibleName(tr("关闭"));
    }
}

void TitleBar::refreshTheme()
{
    setStyleSheet(QStringLiteral("#TvTitleBar{background:%1;border:none;%2}"
                                 "#TvTitleBarTitle{color:%3;font-size:13px;font-weight:500;}"
                                 "#TvTitleBarSub{color:%4;font-size:12px;}")
                      .arg(c(Role::SurfaceRaised).name(), bottomRule(), c(Role::TextPrimary).name(),
                           c(Role::TextSecondary).name()));
    // underMouse() keeps the hover colour of a button the pointer rests on while the theme
    // changes.
    for (QPushButton* b : {m_minBtn, m_maxBtn, m_closeBtn})
        if (b)
            styleCaptionButton(b, b->underMouse());
    updateCaptionIcons();
}

void TitleBar::styleCaptionButton(QPushButton* button, bool hovered)
{
    const QColor raised = c(Role::SurfaceRaised);
    QColor background = raised;
    // The overlay is blended into a solid colour first, because name() writes #rrggbb and drops
    // any alpha.
    if (hovered)
        background = button == m_closeBtn ? c(Role::Danger) : blendOver(raised, hoverOverlay());
    // Built on the hover background, so a pressed close button stays a shade of the danger colour.
    const QColor pressed = blendOver(background, activeOverlay());
    // The rule (%3) has to follow border:none: the later declaration wins, and the other way round
    // the line would vanish under the buttons.
    button->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:none;%3padding:0;}"
                                         "QPushButton:pressed{background:%2;}")
                              .arg(background.name(), pressed.name(), bottomRule()));
}

void TitleBar::updateCaptionIcons()
{
    const QColor secondary = c(Role::TextSecondary);
    if (m_minBtn)
        m_minBtn->setIcon(IconFactory::make(IconFactory::Kind::Minimize, secondary, kCaptionIcon));
    if (m_maxBtn) {
        // window() returns the bar itself while it sits in no other window; it then counts as not
        // maximized.
        const bool maximized = window() && window() != this && window()->isMaximized();
        const QString text = maximized ? tr("还原") : tr("最大化");
        m_maxBtn->setIcon(IconFactory::make(
            maximized ? IconFactory::Kind::Restore : IconFactory::Kind::Maximize, secondary,
            kCaptionIcon));
        m_maxBtn->setToolTip(text);
        m_maxBtn->setAccessibleName(text);
    }
    if (m_closeBtn)
        m_closeBtn->setIcon(IconFactory::make(IconFactory::Kind::Close,
                                              m_closeHovered ? kOnDanger : secondary, kCaptionIcon));
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        auto* b = qobject_cast<QPushButton*>(watched);
        if (b && (b == m_minBtn || b == m_maxBtn || b == m_closeBtn)) {
            const bool hovered = type == QEvent::Enter;
            styleCaptionButton(b, hovered);
            if (b == m_closeBtn) {
                // The style sheet colours only the background, so the close icon has to be made
                // again for its hover colour.
                m_closeHovered = hovered;
                updateCaptionIcons();
            }
        }
    } else if (type == QEvent::WindowStateChange && watched == window()) {
        // The state can also change without the bar's button, for example by a desktop shortcut,
        // so the icon follows the window's event and not the click.
        updateCaptionIcons();
    }
    return QFrame::eventFilter(watched, event);
}

void TitleBar::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    QWidget* w = window();
    // The filter waits for the first show, when the bar normally sits in its final window; the
    // flag keeps later shows from installing it again.
    if (!m_windowFilterInstalled && w && w != this) {
        w->installEventFilter(this);
        m_windowFilterInstalled = true;
    }
    updateCaptionIcons();
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    QWidget* w = window();
    if (event->button() != Qt::LeftButton || !w) {
        QFrame::mousePressEvent(event);
        return;
    }
    // The desktop moves the window itself where it can (snapping, constraints);
    // by hand only where it refuses.
    if (QWindow* handle = w->windowHandle(); handle && handle->startSystemMove()) {
        event->accept();
        return;
    }
    // The distance from the frame's corner to the pointer, kept constant while dragging. A press
    // at (500, 310) on a frame at (400, 300) gives (100, 10); the pointer at (520, 330) then puts
    // the window at (420, 320). The frame's corner is used because move() places the frame, too.
    m_dragOffset = event->globalPosition().toPoint() - w->frameGeometry().topLeft();
    // Set only on this path, so after a system move mouseMoveEvent() leaves the window alone.
    m_dragging = true;
    event->accept();
}

void TitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && window()) {
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QFrame::mouseReleaseEvent(event);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Answers only where the bar offers Maximize, so a window without that button cannot be
    // maximized by a double click here.
    if (event->button() == Qt::LeftButton && (m_buttons & Maximize)) {
        Q_EMIT maximizeToggled();
        event->accept();
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

}  // namespace tessary::ui
