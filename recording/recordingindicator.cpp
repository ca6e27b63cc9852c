/*
 * The floating bar shown during a recording: blinking dot, timer, sound level, pause and stop. The
 * buttons only emit signals; the owner acts on them and reports back through setPaused,
 * updateProgress and updateAudioLevel. AudioLevelBar keeps a fixed-length history of levels that
 * scrolls left with each new value. Call setAudioVisible and positionForRegion before showing the
 * bar, since the first changes its size and the second stores the region that showEvent compares
 * with.
 */
#include "recording/recordingindicator.h"

#include "core/configmanager.h"
#include "core/displayformats.h"
#include "core/logging.h"
#include "ui/palette.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace tessary {

namespace {

constexpr int kGap = 24;

// The numbered places are filled in the constructor by three arg calls, each taking the lowest
// numbers left: three colours for %1 to %3, the font size for %4, four colours for %5 to %8. A
// number may appear several times, but a new one in the middle shifts all later arguments.
const char kIndicatorQss[] = R"(
QWidget#RecordingIndicator {
    background-color: %1;
    border: 1px solid %2;
    border-radius: 6px;
}
QLabel { color: %3; }
QLabel#RecDot { color: #FF3B30; font-size: 18px; font-weight: bold; }
QLabel#RecTimer { color: %3; font-size: %4px;
                  font-family: 'JetBrains Mono', Consolas, monospace; }
QProgressBar {
    background-color: %5; border: 1px solid %2; border-radius: 3px;
    text-align: center; color: %6; font-size: 10px; height: 12px;
}
QProgressBar::chunk { background-color: #FF3B30; border-radius: 2px; }
QPushButton#StopBtn {
    background-color: #B71C1C; color: #FFF; border: none;
    border-radius: 4px; padding: 4px 14px; font-size: 12px;
}
QPushButton#StopBtn:hover { background-color: %7; }
QPushButton#PauseBtn {
    background-color: %8; color: #FFF; border: none;
    border-radius: 4px; padding: 4px 10px; font-size: 12px;
}
QPushButton#PauseBtn:hover { background-color: %2; }
)";

// A white glyph on a transparent 20-point square at the screen's pixel ratio.
QIcon whiteGlyph(const std::function<void(QPainter&)>& draw)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // At a pixel ratio of 1.5 the pixmap is 30 pixels wide. Setting the ratio on it lets the draw
    // functions keep using coordinates from 0 to 20.
    const int side = int(std::lround(20 * dpr));
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    draw(p);
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    return QIcon(pm);
}

QIcon makePauseIcon()
{
    return whiteGlyph([](QPainter& p) {
        p.drawRoundedRect(QRectF(5, 4, 3, 12), 1, 1);
        p.drawRoundedRect(QRectF(12, 4, 3, 12), 1, 1);
    });
}

QIcon makeStopIcon()
{
    return whiteGlyph([](QPainter& p) { p.drawRoundedRect(QRectF(5, 5, 10, 10), 1, 1); });
}

QIcon makeResumeIcon()
{
    return whiteGlyph([](QPainter& p) {
        const QPointF tri[] = {{6, 4}, {6, 16}, {16, 10}};
        p.drawPolygon(tri, 3);
    });
}

QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

QPoint centreOf(const QRect& r)
{
    return {(r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2};
}

}  // namespace

// --- AudioLevelBar ---------------------------------------------------------

AudioLevelBar::AudioLevelBar(QWidget* parent) : QWidget(parent), m_levels(kHistory, 0.0)
{
    retranslate();
}

void AudioLevelBar::retranslate()
{
    setToolTip(tr("录音电平 —— 有声音时会跳动。一直是平的就说明没采到声音"));
}

void AudioLevelBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

QSize AudioLevelBar::sizeHint() const
{
    return {72, 20};
}

// Drops the oldest level and adds the newest, so the list keeps its length of kHistory. While
// paused, values are ignored and the picture stands still.
void AudioLevelBar::pushLevel(double level)
{
    if (m_paused)
        return;
    // Not-a-number fails every comparison and ends up as 0.
    const double v = level > 1.0 ? 1.0 : (level > 0.0 ? level : 0.0);
    m_levels.removeFirst();
    m_levels.append(v);
    update();
}

void AudioLevelBar::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    update();
}

void AudioLevelBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    const double step = double(w) / kHistory;
    const int mid = h / 2;
    for (int i = 0; i < m_levels.size(); ++i) {
        const double level = m_levels.at(i);
        const int x = int(i * step);
        const int barWidth = qMax(1, int(step) - 1);
        // At a height of 20, level 0.5 gives a bar of 9 pixels starting at 6, centred on the
        // middle line. The minimum of 1 keeps silence visible as a flat line.
        const int barHeight = qMax(1, int((h - 2) * level));
        const int top = mid - barHeight / 2;
        const QColor color = m_paused ? QColor(0x88, 0x88, 0x88)
                             : level > 0.02 ? QColor(0x4c, 0xc7, 0x8c)
                                            : QColor(0x6a, 0x6a, 0x6a);
        p.fillRect(QRect(x, top, barWidth, barHeight), color);
    }
}

// --- RecordingIndicator ----------------------------------------------------

RecordingIndicator::RecordingIndicator(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("RecordingIndicator"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A plain QWidget subclass does not paint its style sheet background and border without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QString::fromUtf8(kIndicatorQss)
                      .arg(hex(ui::Color::SurfaceGlass), hex(ui::Color::Border), hex(ui::Color::TextPrimary))
                      .arg(13)
                      .arg(hex(ui::Color::SurfaceBase), hex(ui::Color::TextSecondary), hex(ui::Color::DangerV2),
                           hex(ui::Color::SurfaceOverlay)));

    m_dot = new QLabel(QStringLiteral("●"), this);
    m_dot->setObjectName(QStringLiteral("RecDot"));
    m_timer = new QLabel(QStringLiteral("00:00"), this);
    m_timer->setObjectName(QStringLiteral("RecTimer"));
    m_busy = new QProgressBar(this);
    // An empty range makes Qt show a moving busy bar rather than a percentage, as a recording has
    // no known end.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_levelBar = new AudioLevelBar(this);
    m_levelBar->hide();

    m_pauseBtn = new QPushButton(this);
    m_pauseBtn->setObjectName(QStringLiteral("PauseBtn"));
    m_pauseBtn->setIcon(makePauseIcon());
    m_pauseBtn->setIconSize(QSize(20, 20));
    m_pauseBtn->setCursor(Qt::PointingHandCursor);
    m_pauseBtn->setFocusPolicy(Qt::NoFocus);
    connect(m_pauseBtn, &QPushButton::clicked, this, &RecordingIndicator::pauseToggleRequested);

    m_stopBtn = new QPushButton(this);
    // Sets the texts of both buttons, so it can only run once both exist.
    retranslate();
    m_stopBtn->setObjectName(QStringLiteral("StopBtn"));
    m_stopBtn->setIcon(makeStopIcon());
    m_stopBtn->setIconSize(QSize(20, 20));
    m_stopBtn->setCursor(Qt::PointingHandCursor);
    m_stopBtn->setFocusPolicy(Qt::NoFocus);
    connect(m_stopBtn, &QPushButton::clicked, this, &RecordingIndicator::stopRequested);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    outer->setSpacing(4);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(m_dot);
    row->addWidget(m_timer);
    row->addWidget(m_levelBar);
    row->addStretch();
    row->addWidget(m_pauseBtn);
    row->addWidget(m_stopBtn);
    outer->addLayout(row);
    outer->addWidget(m_busy);

    setFixedWidth(280);

    m_dotOpacity = new QGraphicsOpacityEffect(m_dot);
    m_dotOpacity->setOpacity(1.0);
    m_dot->setGraphicsEffect(m_dotOpacity);
    m_blink = new QPropertyAnimation(m_dotOpacity, "opacity", this);
    m_blink->setDuration(900);
    m_blink->setStartValue(1.0);
    // Fades from 1.0 to 0.25 at 450 ms and back; equal start and end values let the endless loop
    // repeat without a jump.
    m_blink->setKeyValueAt(0.5, 0.25);
    m_blink->setEndValue(1.0);
    m_blink->setLoopCount(-1);
    m_blink->setEasingCurve(QEasingCurve::InOutSine);
    m_blink->start();

    // A first place at the bottom right, used until positionForRegion knows the region.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        const QRect a = screen->availableGeometry();
        move(a.right() - width() - kGap, a.bottom() - height() - kGap);
    }
}

QString RecordingIndicator::timerText() const
{
    return m_timer->text();
}

// Takes the first candidate that lies wholly in the available area and clear of the region. With
// an area of 1920 × 1040, a 280 × 60 bar and a 900 × 600 region at (1000, 400), the corner (1615,
// 955) overlaps the region, the place below at y 1023 runs off the area, and the one above at
// (1309, 316) is chosen.
QPoint RecordingIndicator::placementFor(const QRect& region, const QRect& a, const QSize& size)
{
    const int w = size.width();
    const int h = size.height();
    const QPoint c = centreOf(region);
    const QPoint candidates[] = {
        {a.right() - w - kGap, a.bottom() - h - kGap},
        {c.x() - w / 2, region.bottom() + kGap},
        {c.x() - w / 2, region.top() - kGap - h},
        {region.right() + kGap, c.y() - h / 2},
        {region.left() - kGap - w, c.y() - h / 2},
        {a.left() + kGap, a.bottom() - h - kGap},
        {a.right() - w - kGap, a.top() + kGap},
        {a.left() + kGap, a.top() + kGap},
    };
    for (const QPoint& p : candidates) {
        const QRect r(p, size);
        if (a.contains(r) && !r.intersects(region))
            return p;
    }
    // A region filling the screen rules out every place, so the bar goes to the bottom right
    // corner on top of it.
    return candidates[0];
}

void RecordingIndicator::positionForRegion(const QRect& region)
{
    // Stored before the screen lookup, so showEvent knows the region even if no screen is found.
    m_region = region;
    QScreen* screen = QGuiApplication::screenAt(centreOf(region));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect a = screen->availableGeometry();
    // The size has to be current before placement, since the level bar may just have been shown or
    // hidden.
    adjustSize();
    move(placementFor(region, a, size()));
}

void RecordingIndicator::setAudioVisible(bool visible)
{
    m_levelBar->setVisible(visible);
    adjustSize();
}

// The bar stays up for the whole take, a switch of the interface language
// included; the frame count in its tooltip follows with the next frame.
void RecordingIndicator::retranslate()
{
    m_pauseBtn->setToolTip(m_paused ? tr("继续") : tr("暂停"));
    m_stopBtn->setText(tr("停止"));
}

void RecordingIndicator::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        adjustSize();
    }
    QWidget::changeEvent(event);
}

void RecordingIndicator::updateProgress(int frames, qint64 elapsedMs)
{
    // Integer division drops the part second: 61900 ms counts as 61.
    m_timer->setText(duration::elapsed(elapsedMs / 1000));
    setToolTip(tr("已录 %n 帧", nullptr, frames));
}

void RecordingIndicator::updateAudioLevel(double level)
{
    m_levelBar->pushLevel(level);
}

void RecordingIndicator::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    // Set before retranslate, which picks the pause button's tooltip from it.
    m_paused = paused;
    m_pauseBtn->setIcon(paused ? makeResumeIcon() : makePauseIcon());
    retranslate();
    m_levelBar->setPaused(paused);
    if (paused) {
        m_blink->stop();
        // Stopping the animation leaves the opacity wherever it was, possibly at 0.25, so the grey
        // dot is made fully visible again.
        m_dotOpacity->setOpacity(1.0);
        m_dot->setStyleSheet(QStringLiteral("color:#888888;font-size:18px;font-weight:bold;"));
    } else {
        // An empty sheet removes the grey override, and the red of the bar's own style sheet
        // applies again.
        m_dot->setStyleSheet(QString());
        m_blink->start();
    }
}

// "always" and "off" decide alone; any other mode follows whether the bar overlaps the region.
bool RecordingIndicator::excludeFromCaptureFor(const QString& mode, bool overlapsRegion)
{
    if (mode == QLatin1String("always"))
        return true;
    if (mode == QLatin1String("off"))
        return false;
    return overlapsRegion;
}

void RecordingIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A null region means none has been set yet, and counts as overlapping.
    const bool overlaps = m_region.isNull() || m_region.intersects(geometry());
    const QString mode = ConfigManager::instance().recordingBarCaptureMode();
    const bool exclude = excludeFromCaptureFor(mode, overlaps);
    qCInfo(txUi) << "RecordingIndicator shown · region =" << m_region << "· geometry =" << geometry()
                 << "· overlapsRegion =" << overlaps << "· barMode =" << mode
                 << "· excludeFromCapture =" << exclude;
}

}  // namespace tessary
