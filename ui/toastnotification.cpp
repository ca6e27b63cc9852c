/*
 * Shows short notices as small frameless cards that fade in, stay for a while and delete
 * themselves. The static entry points close the toast before, build a new one and keep it in
 * g_current, so that later calls can replace, rewrite or dismiss it. A timed toast gets a life
 * timer that leads through timeIsUp and startFadeOut to close(); a persistent one turns a spinner
 * until it is closed, dismissed or replaced. Window flags are settled before show(), and new text
 * needs fitToText followed by layoutToScreen.
 */
#include "ui/toastnotification.h"

#include "core/application.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/stacking.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// A QPointer, because a toast deletes itself when closed: it then turns null without anyone
// resetting it.
QPointer<ToastNotification> g_current;

constexpr int kWidth = 360;
constexpr int kMinHeight = 78;
constexpr int kScreenMargin = 16;
constexpr int kFadeInMs = 180;
constexpr int kFadeOutMs = 280;
constexpr int kSpinStepMs = 120;
constexpr int kNoticeMs = ToastNotification::kNoticeMs;
// Reading: a moment to notice the toast, then per character; a wide (CJK)
// character reads about as long as two narrow ones.
constexpr int kNoticingMs = 1000;
constexpr int kPerNarrowCharMs = 60;
// While the pointer rests on it, looked at again this often.
constexpr int kHoverCheckMs = 500;
constexpr int kCopiedElideWidth = 236;
constexpr QSize kThumbFrame(64, 48);

// Ten frames at 120 ms make one turn in 1.2 s. The spin timer counts modulo 10, so the two have to
// change together.
const char16_t kSpinnerFrames[] = {0x280B, 0x2819, 0x2839, 0x2838, 0x283C,
                                   0x2834, 0x2826, 0x2827, 0x2807, 0x280F};

// close() hides the toast at once, but WA_DeleteOnClose frees it only from the event loop, so
// g_current may still hold the old toast on return. The entry points then overwrite it.
void closeCurrent()
{
    if (g_current)
        g_current->close();
}

// Runs on the next turn of the event loop, whatever happens to the toast.
void runLater(std::function<void()> action)
{
    QTimer::singleShot(0, qApp, std::move(action));
}

}  // namespace

int ToastNotification::readingTimeMs(const QString& title, const QString& text, int leastMs)
{
    qint64 units = 0;
    for (const QString* part : {&title, &text}) {
        for (const QChar c : *part) {
            // Spaces cost no reading time. A character outside the basic plane comes as two
            // QChars; skipping the low half lets the pair count once, as one narrow unit.
            if (c.isSpace() || c.isLowSurrogate())
                continue;
            const char32_t u = c.unicode();
            const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF)
                              || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF)
                              || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
                              || (u >= 0xFFE0 && u <= 0xFFE6);
            units += wide ? 2 : 1;
        }
    }
    // With the default least of 3500, 20 narrow characters give 1000 + 20 * 60 = 2200, raised to
    // 3500; 50 give 4000, kept, and so do 25 wide ones; 600 narrow ones give 37000, cut to 30000.
    const qint64 reading = kNoticingMs + units * kPerNarrowCharMs;
    // The upper bound grows with leastMs, as qBound needs a minimum that is not above its maximum:
    // a caller asking for 40000 gets exactly 40000.
    return int(qBound(qint64(leastMs), reading, qint64(qMax(leastMs, kLongestNoticeMs))));
}

// Builds the toast but neither shows it nor puts it in g_current; the entry points do both, after
// their own changes to flags, cursor or icon. A duration of 0 or less makes it persistent: spinner
// instead of logo, close button visible, no life timer.
ToastNotification::ToastNotification(const QString& title, const QString& text, int durationMs)
    : QWidget(nullptr), m_persistent(durationMs < 1)
{
    setObjectName(QStringLiteral("ToastNotification"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                   | Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(kWidth);
    // Over a full-screen overlay (screen annotation says why it draws on a
    // still), not under it.
    ui::keepAboveFullScreen(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 12, 14);
    row->setSpacing(12);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(28, 28);
    m_icon->setPixmap(IconFactory::appLogo(28));
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setText(title);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setText(text);
    column->addWidget(m_title);
    column->addWidget(m_text);
    row->addLayout(column, 1);

    m_closeBtn = new QToolButton(this);
    m_closeBtn->setText(QString(QChar(0x2715)));
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_closeBtn->setFocusPolicy(Qt::NoFocus);
    m_closeBtn->setFixedSize(20, 20);
    connect(m_closeBtn, &QToolButton::clicked, this, &QWidget::close);
    row->addWidget(m_closeBtn, 0, Qt::AlignTop);

    if (m_persistent) {
        m_spinner = new QLabel(QStringLiteral("⏳"), this);
        m_spinner->setFixedSize(28, 28);
        m_spinner->setAlignment(Qt::AlignCenter);
        row->insertWidget(0, m_spinner, 0, Qt::AlignTop);
        m_icon->hide();
        m_spinTimer = new QTimer(this);
        m_spinTimer->setInterval(kSpinStepMs);
        connect(m_spinTimer, &QTimer::timeout, this, [this] {
            m_spinIndex = (m_spinIndex + 1) % 10;
            m_spinner->setText(QString(QChar(kSpinnerFrames[m_spinIndex])));
        });
        m_spinTimer->start();
    }

    applyThemeStyles();
    ui::subscribeTheme(this, [this] {
        applyThemeStyles();
        update();
    });

    setClickThrough(!m_persistent);

    fitToText();
    layoutToScreen();

    if (!m_persistent) {
        m_lifeTimer = new QTimer(this);
        m_lifeTimer->setSingleShot(true);
        connect(m_lifeTimer, &QTimer::timeout, this, &ToastNotification::timeIsUp);
        m_lifeTimer->start(readingTimeMs(title, text, durationMs));
    }

    setWindowOpacity(0.0);
    auto* fadeIn = new QPropertyAnimation(this, "windowOpacity", this);
    fadeIn->setDuration(kFadeInMs);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
}

ToastNotification::~ToastNotification() = default;

// Call this before show(): changing a window flag hides a top-level widget, and nothing here shows
// it again. The close button goes with the flag, since it could not be pressed on a window that
// lets input through.
void ToastNotification::setClickThrough(bool on)
{
    setWindowFlag(Qt::WindowTransparentForInput, on);
    m_closeBtn->setVisible(!on);
}

void ToastNotification::fitToText()
{
    // The preferred size, with the wrapped labels' height taken at the toast's
    // fixed width: a long text makes the toast taller instead of clipping.
    adjustSize();
    int h = height();
    if (layout() && layout()->hasHeightForWidth())
        h = qMax(h, layout()->totalHeightForWidth(width()));
    // A layout height of 60 still gives 78, one of 140 gives 140. adjustSize() starts from the
    // content again, so a shorter new text lets the toast shrink.
    setMinimumHeight(kMinHeight);
    resize(width(), qMax(h, kMinHeight));
}

void ToastNotification::layoutToScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Uses the current height, so fitToText has to run first. QRect::right() and bottom() are the
    // last pixels inside: in an area of 1920 x 1040 at the origin, a 360 x 78 toast goes to x =
    // 1919 - 360 - 16 = 1543 and y = 1039 - 78 - 16 = 945.
    move(area.right() - width() - kScreenMargin, area.bottom() - height() - kScreenMargin);
}

void ToastNotification::timeIsUp()
{
    // Asked of the X server, as a click-through toast gets no enter or
    // leave events. One a capture took off the screen just ends.
    if (isVisible() && frameGeometry().contains(QCursor::pos())) {
        m_lifeTimer->start(kHoverCheckMs);
        return;
    }
    startFadeOut();
}

void ToastNotification::startFadeOut()
{
    // m_fadeOut is not reset afterwards, so it also marks a toast as ending: a second call changes
    // nothing, and updatePersistent opens a new toast instead.
    if (m_fadeOut)
        return;
    m_fadeOut = new QPropertyAnimation(this, "windowOpacity", this);
    m_fadeOut->setDuration(kFadeOutMs);
    // Starts from the opacity of the moment, as a dismissal can come during the 180 ms fade-in;
    // starting at 1.0 would make the toast flash up.
    m_fadeOut->setStartValue(windowOpacity());
    m_fadeOut->setEndValue(0.0);
    connect(m_fadeOut, &QPropertyAnimation::finished, this, &QWidget::close);
    m_fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToastNotification::applyThemeStyles()
{
    m_title->setStyleSheet(QStringLiteral("color:%1;font-weight:normal;font-size:%2px;")
                               .arg(ui::c(ui::Role::TextPrimary).name())
                               .arg(13));
    m_text->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;")
                              .arg(ui::c(ui::Role::TextSecondary).name())
                              .arg(12));
    m_closeBtn->setStyleSheet(
        QStringLiteral("QToolButton{background:transparent;color:%1;border:none;font-size:11px;}"
                       "QToolButton:hover{color:%2;}")
            .arg(ui::c(ui::Role::TextSecondary).name(), ui::c(ui::Role::TextPrimary).name()));
    if (m_spinner)
        m_spinner->setStyleSheet(
            QStringLiteral("font-size:20px;color:%1;").arg(ui::c(ui::Role::BrandBright).name()));
}

void ToastNotification::mousePressEvent(QMouseEvent* event)
{
    std::function<void()>* action = nullptr;
    if (event->button() == Qt::LeftButton && m_onLeft)
        action = &m_onLeft;
    else if (event->button() == Qt::RightButton && m_onRight)
        action = &m_onRight;
    if (!action) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The callback is moved out and cleared first, so another press of the same button before the
    // deletion finds none. It is queued on the application, not on the toast, because close()
    // schedules the toast's deletion and would otherwise take the callback with it.
    std::function<void()> run = std::move(*action);
    *action = nullptr;
    runLater(std::move(run));
    close();
}

void ToastNotification::enterEvent(QEnterEvent* event)
{
    if (m_onLeft) {
        m_hovered = true;
        update();
    }
    QWidget::enterEvent(event);
}

void ToastNotification::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void ToastNotification::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF card(0, 0, width() - 1, height() - 1);
    painter.setBrush(ui::c(ui::Role::SurfaceRaised));
    if (m_hovered)
        painter.setPen(QPen(ui::c(ui::Role::BrandBright), 1.5));
    else
        painter.setPen(QPen(ui::c(ui::Role::Border), 1.0));
    painter.drawRoundedRect(card, 8, 8);

    if (!m_thumb.isNull() && m_icon) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // In a thumbnail toast the label is empty and only holds the place in the layout; the
        // image is painted beneath it. Clipping ends before the border is drawn, or the outer half
        // of its stroke would be cut off.
        const QRectF frame(m_icon->geometry());
        QPainterPath clip;
        clip.addRoundedRect(frame, 3, 3);
        painter.setClipPath(clip);
        painter.drawPixmap(frame, m_thumb, QRectF(m_thumb.rect()));
        painter.setClipping(false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ui::c(ui::Role::Border), 1.0));
        painter.drawRoundedRect(frame, 3, 3);
    }
}

void ToastNotification::notify(const QString& title, const QString& text, int durationMs,
                               std::function<void()> onClick)
{
    closeCurrent();
    auto* toast = new ToastNotification(title, text, durationMs);
    if (onClick) {
        toast->m_onLeft = std::move(onClick);
        toast->setCursor(Qt::PointingHandCursor);
        toast->setClickThrough(false);
    }
    g_current = toast;
    toast->show();
}

void ToastNotification::notifyCopied(const QString& text)
{
    if (text.isEmpty())
        return;
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat = flat.simplified();
    // Measured at 12 px because applyThemeStyles gives the text label that size; the two have to
    // agree for the elision to fit. The count in the title comes from the untouched text, in
    // UTF-16 units and with its line breaks.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const QString body = QStringLiteral("「%1」").arg(
        QFontMetrics(font).elidedText(flat, Qt::ElideRight, kCopiedElideWidth));
    notify(tr("Tessary · 已复制 %1 字").arg(text.size()), body, kNoticeMs);
}

void ToastNotification::notifyPersistent(const QString& title, const QString& text)
{
    closeCurrent();
    auto* toast = new ToastNotification(title, text, -1);
    g_current = toast;
    toast->show();
}

void ToastNotification::notifyThumbnail(const QString& title, const QPixmap& image,
                                        std::function<void()> onLeft,
                                        std::function<void()> onRight, int durationMs,
                                        const QString& note)
{
    if (image.isNull()) {
        notify(title, QObject::tr("（无内容）"), kNoticeMs);
        return;
    }
    closeCurrent();
    QString body = QObject::tr("%1×%2 · 左键打开目录 / 右键编辑").arg(image.width()).arg(image.height());
    if (!note.isEmpty())
        body = note + QLatin1Char('\n') + body;
    auto* toast = new ToastNotification(title, body, durationMs);
    toast->m_thumb = image.scaled(kThumbFrame, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    toast->m_icon->clear();
    toast->m_icon->setFixedSize(kThumbFrame);
    toast->m_onLeft = std::move(onLeft);
    toast->m_onRight = std::move(onRight);
    g_current = toast;
    toast->setCursor(Qt::PointingHandCursor);
    toast->setClickThrough(false);
    // The constructor fitted the toast around a 28 px logo and no close button. The 64 px frame
    // and the button narrow the text column to 360 - 16 - 64 - 12 - 12 - 20 - 12 = 224 px, so the
    // text may need more lines.
    toast->fitToText();
    toast->layoutToScreen();
    toast->show();
}

void ToastNotification::updatePersistent(const QString& title, const QString& text)
{
    // A toast already fading counts as gone: the end of the fade closes it, and new text written
    // into it would vanish.
    if (!g_current || !g_current->m_persistent || g_current->m_fadeOut) {
        notifyPersistent(title, text);
        return;
    }
    g_current->m_title->setText(title);
    g_current->m_text->setText(text);
    g_current->fitToText();
    g_current->layoutToScreen();
}

void ToastNotification::dismissPersistent()
{
    // It stays the current one while it fades, so a toast coming meanwhile
    // still replaces it at once instead of showing over its lower part.
    if (g_current && g_current->m_persistent)
        g_current->startFadeOut();
}

}  // namespace tessary
