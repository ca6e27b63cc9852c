/*
 * Shows one recording in a frameless window, with a VideoPlayback doing the decoding and timing.
 * Clicks, keys and slider moves go down to the playback as seekTo, setPlaying or setMuted; its
 * signals come back up to repaint the frame, move the slider and rewrite the time label. setSource
 * swaps the playback only once the new one proves usable, and must succeed before the keys and the
 * play button have an effect. openVideoPlayer keeps one window in g_player, reuses it for later
 * clips, and hands a file it cannot show to the desktop.
 */
#include "recording/videoplayerwindow.h"

#include "core/displayformats.h"
#include "core/logging.h"
#include "core/pathdisplay.h"
#include "recording/desktopopen.h"
#include "recording/videoplayback.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/toastnotification.h"

#include <QCursor>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessary {

// Windows built and not yet destroyed. The constructor warns above one but still completes, so
// keeping to a single window is up to the callers.
int VideoPlayerWindow::s_liveCount = 0;

namespace {

// Drags the top-level window: a system move where the window system has
// one, else by hand.
class DragBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        QWidget* top = window();
        // windowHandle is null until the native window exists, and startSystemMove returns false
        // where the platform has no such move; either case falls through to dragging by hand.
        if (top->windowHandle() && top->windowHandle()->startSystemMove()) {
            event->accept();
            return;
        }
        // The pointer's distance from the frame's corner, held constant during the drag. A press
        // at (500, 300) on a frame at (400, 280) stores (100, 20), so a pointer at (520, 310) puts
        // the window at (420, 290).
        m_offset = event->globalPosition().toPoint() - top->frameGeometry().topLeft();
        m_dragging = true;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The button state is tested as well as the flag, so a release that never arrived here
        // does not leave the window stuck to the pointer.
        if (m_dragging && (event->buttons() & Qt::LeftButton)) {
            window()->move(event->globalPosition().toPoint() - m_offset);
            event->accept();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_dragging = false;
    }

private:
    QPoint m_offset;
    bool m_dragging = false;
};

// A click on the groove jumps there; the handle still drags.
class SeekSlider : public QSlider {
public:
    SeekSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The value is set before the base handler runs, so that handler can find the handle
        // already under the pointer and begin a drag from there. With an empty range there is
        // nowhere to jump.
        if (event->button() == Qt::LeftButton && minimum() < maximum()) {
            const int x = std::max(0, int(event->position().x()));
            const int w = std::max(1, width());
            // Maps the click linearly onto the range: at x = 100 of 400 pixels with a range of 0
            // to 299, 74.75 rounds to 75. Bounding x to 0..w keeps the result inside the range,
            // and w of at least 1 avoids a division by zero.
            const int value =
                minimum() + int(std::round(double(maximum() - minimum()) * std::min(x, w) / double(w)));
            setValue(value);
        }
        QSlider::mousePressEvent(event);
    }
};

// A QPointer, because the window deletes itself on close: it then reads null, and the next
// openVideoPlayer builds a new window.
QPointer<VideoPlayerWindow> g_player;

}  // namespace

VideoPlayerWindow::VideoPlayerWindow(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("VideoPlayerWindow"));
    // Closing destroys the window and, as its child, the playback. Pointers to either must not be
    // kept across a close.
    setAttribute(Qt::WA_DeleteOnClose);
    ++s_liveCount;
    if (s_liveCount > 1)
        qCWarning(txUi).noquote()
            << QStringLiteral("VideoPlayerWindow 实例数 = %1 —— 入口收口被破坏了。播放器占着音频输出这一路,多开就是多路声音同时响;"
                              "再放一个片子应当走 setSource 换片,请检查是不是又开了一条「另开一个播放器窗」的路。")
                   .arg(s_liveCount);
    setMinimumSize(560, 360);
    setFocusPolicy(Qt::StrongFocus);
    buildTitleBar();
    buildControlBar();
    // Needs both build functions to have run, since it sets texts on the buttons and the slider
    // without null checks.
    retranslate();

    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // The pointer may lie on no known screen. With no primary screen either, only a size is set
    // and the position is left to the window system.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(960, 620);
    } else {
        const QRect a = screen->availableGeometry();
        // Nine tenths of the free screen area, at most 960 by 620: a 1920x1040 area gives 960x620,
        // a 1000x600 one gives 900x540.
        const int w = std::min(960, int(std::lround(0.9 * a.width())));
        const int h = std::min(620, int(std::lround(0.9 * a.height())));
        // Centred, then kept inside the free area. The inner max stops the upper bound from
        // falling below the lower one, for which std::clamp is undefined.
        const int x = std::clamp(a.left() + (a.width() - w) / 2, a.left(), std::max(a.left(), a.right() - w));
        const int y = std::clamp(a.top() + (a.height() - h) / 2, a.top(), std::max(a.top(), a.bottom() - h));
        setGeometry(x, y, w, h);
    }
}

VideoPlayerWindow::~VideoPlayerWindow()
{
    --s_liveCount;
}

void VideoPlayerWindow::buildTitleBar()
{
    m_titleBar = new DragBar(this);
    m_titleBar->setObjectName(QStringLiteral("PlayerTitleBar"));
    // A plain QWidget needs this attribute to paint the background its style sheet gives it.
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    m_titleBar->setFixedHeight(40);
    m_titleBar->setStyleSheet(
        QStringLiteral("QWidget#PlayerTitleBar{background-color:%1;}QLabel{color:%2;font-size:%3px;}"
                       "QToolButton{background:transparent;border:none;}QToolButton:hover{background-color:%4;}"
                       "QToolButton#playerClose:hover{background-color:%5;}")
            .arg(ui::hex(ui::Color::SurfaceRaised), ui::hex(ui::Color::TextSecondary), QString::number(12),
                 ui::hex(ui::Color::SurfaceOverlay), ui::hex(ui::Color::DangerV2)));
    auto* l = new QHBoxLayout(m_titleBar);
    l->setContentsMargins(16, 0, 0, 0);
    l->setSpacing(0);
    m_title = new QLabel(m_titleBar);
    // Keeps a file name that contains markup, such as "<b>a</b>.gif", from being rendered as rich
    // text.
    m_title->setTextFormat(Qt::PlainText);
    l->addWidget(m_title);
    l->addStretch();
    auto button = [&](IconFactory::Kind kind, const QColor& colour) {
        auto* b = new QToolButton(m_titleBar);
        b->setIcon(IconFactory::make(kind, colour, 16));
        b->setIconSize(QSize(16, 16));
        b->setFixedSize(46, 40);
        b->setCursor(Qt::PointingHandCursor);
        // Without focus the buttons leave the keyboard to the window; a focused button would take
        // Space as a click on itself.
        b->setFocusPolicy(Qt::NoFocus);
        l->addWidget(b);
        return b;
    };
    m_minBtn = button(IconFactory::Kind::Minimize, ui::Color::TextSecondary);
    m_maxBtn = button(IconFactory::Kind::Maximize, ui::Color::TextSecondary);
    m_closeBtn = button(IconFactory::Kind::Close, ui::Color::TextPrimary);
    m_closeBtn->setObjectName(QStringLiteral("playerClose"));
    connect(m_minBtn, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(m_maxBtn, &QToolButton::clicked, this, [this] { toggleMaximize(); });
    connect(m_closeBtn, &QToolButton::clicked, this, &QWidget::close);
}

void VideoPlayerWindow::buildControlBar()
{
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("PlayerBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    QColor groove = ui::Color::TextPrimary;
    groove.setAlpha(46);
    // The first arg call fills %1 to %9 and the second then finds %10 and %11 as the lowest
    // markers left. A new colour must keep this numbering, or later values land in the wrong rule.
    const QString sheet =
        QStringLiteral(
            "QWidget#PlayerBar{background-color:%1;border:1px solid %2;border-radius:%3px;}"
            "QToolButton{color:%4;background:transparent;border:none;border-radius:4px;  padding:5px 10px;font-size:%5px;}"
            "QToolButton:hover{background-color:%6;}"
            "QToolButton#playBtn{background-color:%7;padding:5px 12px;}"
            "QToolButton#playBtn:hover{background-color:%8;}"
            "QToolButton#muteBtn:checked{color:%9;background-color:%7;}"
            "QToolButton#muteBtn:checked:hover{background-color:%8;}"
            "QLabel{color:%10;font-size:%5px;}"
            "QSlider::groove:horizontal{height:4px;background:%11;border-radius:2px;}"
            "QSlider::sub-page:horizontal{height:4px;background:%7;border-radius:2px;}"
            "QSlider::handle:horizontal{width:12px;height:12px;margin:-4px 0;  background:%9;border-radius:6px;}")
            .arg(ui::hex(ui::Color::SurfaceGlass), ui::rgba(ui::Color::WarmEdge), QString::number(6),
                 ui::hex(ui::Color::TextPrimary), QString::number(12), ui::hex(ui::Color::SurfaceOverlay),
                 ui::hex(ui::Color::BrandPrimary), ui::hex(ui::Color::BrandBright), ui::hex(ui::Color::BrandOnBrand))
            .arg(ui::hex(ui::Color::TextSecondary), ui::rgba(groove));
    m_bar->setStyleSheet(sheet);
    auto* l = new QHBoxLayout(m_bar);
    l->setContentsMargins(10, 6, 10, 6);
    l->setSpacing(6);

    m_playBtn = new QToolButton(m_bar);
    m_playBtn->setObjectName(QStringLiteral("playBtn"));
    m_playBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_playBtn->setIcon(IconFactory::make(IconFactory::Kind::Play, ui::Color::BrandOnBrand, 14));
    m_playBtn->setIconSize(QSize(14, 14));
    m_playBtn->setCursor(Qt::PointingHandCursor);
    m_playBtn->setFocusPolicy(Qt::NoFocus);
    // Only asks the playback to change state. The icon follows from playingChanged, so it is also
    // right when playback stops by itself or by the Space key.
    connect(m_playBtn, &QToolButton::clicked, this, [this] {
        if (m_playback)
            m_playback->setPlaying(!m_playback->isPlaying());
    });
    l->addWidget(m_playBtn);

    m_slider = new SeekSlider(m_bar);
    m_slider->setObjectName(QStringLiteral("seekBar"));
    // Arrow keys thus reach keyPressEvent and step by a second, rather than moving the slider by
    // its own step.
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setCursor(Qt::PointingHandCursor);
    m_slider->setRange(0, 0);
    // Fires for the user's moves and for syncSlider alike. Without the m_syncing test, each
    // position reported during play would come back as a seek.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        if (m_syncing)
            return;
        if (m_playback)
            m_playback->seekTo(v);
    });
    l->addWidget(m_slider, 1);

    m_time = new QLabel(m_bar);
    m_time->setObjectName(QStringLiteral("timeLabel"));
    l->addWidget(m_time);

    m_muteBtn = new QToolButton(m_bar);
    m_muteBtn->setObjectName(QStringLiteral("muteBtn"));
    m_muteBtn->setCheckable(true);
    m_muteBtn->setCursor(Qt::PointingHandCursor);
    m_muteBtn->setFocusPolicy(Qt::NoFocus);
    // The button's checked state is the lasting record of mute: it can be toggled before a clip is
    // loaded, and setSource copies it to each new playback.
    connect(m_muteBtn, &QToolButton::toggled, this, [this](bool checked) {
        if (m_playback)
            m_playback->setMuted(checked);
        refreshMuteButton();
    });
    l->addWidget(m_muteBtn);

    m_systemBtn = new QToolButton(m_bar);
    m_systemBtn->setObjectName(QStringLiteral("systemBtn"));
    m_systemBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_systemBtn->setIcon(IconFactory::make(IconFactory::Kind::ExternalLink, ui::Color::TextPrimary, 14));
    m_systemBtn->setIconSize(QSize(14, 14));
    m_systemBtn->setCursor(Qt::PointingHandCursor);
    m_systemBtn->setFocusPolicy(Qt::NoFocus);
    connect(m_systemBtn, &QToolButton::clicked, this, [this] { openInSystemPlayer(); });
    l->addWidget(m_systemBtn);

    m_bar->adjustSize();
    auto* shadow = new QGraphicsDropShadowEffect(m_bar);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 5);
    shadow->setColor(QColor(0, 0, 0, 150));
    m_bar->setGraphicsEffect(shadow);
}

QSlider* VideoPlayerWindow::seekSlider() const
{
    return m_slider;
}

bool VideoPlayerWindow::setSource(const QString& path, int fps)
{
    // Built beside the current playback and checked first, so a file that gives no picture costs
    // only this object and the old clip stays as it was.
    auto* next = new VideoPlayback(path, 0, fps, this);
    if (!next->sourceUsable()) {
        qCWarning(txUi).noquote() << QStringLiteral("VideoPlayerWindow · 解不出画面,不换片 · %1").arg(path);
        delete next;
        return false;
    }
    if (m_playback) {
        // Stopped while m_playback still points to it, so a playingChanged sent here finds a live
        // object in refreshPlayButton.
        m_playback->setPlaying(false);
        delete m_playback;
    }
    m_playback = next;
    m_path = path;
    const int n = m_playback->frameCount();
    // The rules hold n by value and need nothing from the window. For 100 frames, 98 leads to 99
    // and 99 to -1, meaning no next frame; starting on 99 begins again at 0, while starting on 98
    // goes on from there.
    m_playback->setNextFrameFn([n](int i) { return i < n - 1 ? i + 1 : -1; });
    m_playback->setPlayStartFn([n](int i) { return i < n - 1 ? i : 0; });
    m_playback->setMuted(m_muteBtn->isChecked());
    // The signal only schedules a repaint; paintEvent fetches the pixmap itself, so several
    // changes before one paint draw just the latest frame.
    connect(m_playback, &VideoPlayback::frameChanged, this, [this] { update(); });
    connect(m_playback, &VideoPlayback::positionChanged, this, [this](int i) {
        syncSlider(i);
        refreshTimeLabel();
    });
    connect(m_playback, &VideoPlayback::playingChanged, this, [this] { refreshPlayButton(); });
    // Slider values are frame indices: 100 frames give 0 to 99.
    m_slider->setRange(0, std::max(0, n - 1));
    syncSlider(0);
    // Comes after the connections, so signals caused by the first frame reach the window.
    m_playback->showFrame(0);
    refreshPlayButton();
    refreshTimeLabel();
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(name);
    m_title->setText(name);
    m_titleBar->adjustSize();
    // adjustSize may have changed the title bar's width, and a new time text the control bar's
    // size hint; this lays both out for the window again.
    layoutChrome();
    update();
    qCInfo(txUi).noquote() << QStringLiteral("VideoPlayer opened · %1 · %2 帧 @ %3fps · 音轨=%4")
                                  .arg(path)
                                  .arg(n)
                                  .arg(m_playback->fps())
                                  .arg(m_playback->hasAudio() ? QStringLiteral("有") : QStringLiteral("无"));
    return true;
}

void VideoPlayerWindow::layoutChrome()
{
    const int W = width();
    const int H = height();
    if (m_titleBar)
        m_titleBar->setGeometry(0, 0, W, 40);
    if (m_bar) {
        m_bar->adjustSize();
        const QSize hint = m_bar->sizeHint();
        // Normally 24 pixels are left free on each side, shrinking to 12 when the contents need
        // more room. At W = 560, a hint of 400 gives 512, a hint of 520 stays 520, and a hint of
        // 600 is cut to 536.
        const int w = std::min(std::max(hint.width(), W - 48), W - 24);
        m_bar->setGeometry((W - w) / 2, H - hint.height() - 8, w, hint.height());
        m_bar->raise();
    }
}

QRect VideoPlayerWindow::videoArea() const
{
    // The bar's height plus the 8 pixels layoutChrome leaves below it and 8 more above. In a
    // window 620 high with a 40 pixel bar, the picture gets rows 40 to 563 and the bar starts at
    // 572. Change the two functions together.
    const int b = m_bar ? m_bar->height() + 16 : 16;
    return QRect(0, 40, width(), std::max(0, height() - 40 - b));
}

void VideoPlayerWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ui::Color::SurfaceCanvas);
    if (!m_playback)
        return;
    const QPixmap frame = m_playback->currentFrame();
    const QRect area = videoArea();
    if (frame.isNull() || area.isEmpty())
        return;
    // Largest size with the frame's proportions that fits, enlarging small frames too. A 1920x1080
    // frame in a 960x524 area becomes 931x524, drawn 14 pixels from the left.
    const QSize size = frame.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.left() + (area.width() - size.width()) / 2,
                       area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawPixmap(target, frame);
}

void VideoPlayerWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChrome();
}

void VideoPlayerWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double clicks that the control bar leaves unhandled also arrive here, so the area test keeps
    // them from maximizing the window.
    if (event->button() == Qt::LeftButton && videoArea().contains(event->position().toPoint()))
        toggleMaximize();
    QWidget::mouseDoubleClickEvent(event);
}

void VideoPlayerWindow::keyPressEvent(QKeyEvent* event)
{
    if (!m_playback) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int n = m_playback->frameCount();
    const int fps = m_playback->fps();
    switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    // fps frames make one second. At 30 fps, Left from frame 20 stops at 0, and Right from frame
    // 80 of 100 stops at 99. The clamp needs n to be at least 1.
    case Qt::Key_Left: m_playback->seekTo(std::clamp(m_playback->position() - fps, 0, n - 1)); return;
    case Qt::Key_Right: m_playback->seekTo(std::clamp(m_playback->position() + fps, 0, n - 1)); return;
    case Qt::Key_Space: m_playback->setPlaying(!m_playback->isPlaying()); return;
    default: QWidget::keyPressEvent(event); return;
    }
}

void VideoPlayerWindow::syncSlider(int index)
{
    // setValue emits valueChanged before it returns, so the flag has to cover just this call.
    m_syncing = true;
    m_slider->setValue(index);
    m_syncing = false;
}

void VideoPlayerWindow::retranslate()
{
    const std::pair<QToolButton*, QString> tips[] = {
        {m_minBtn, tr("最小化")}, {m_maxBtn, tr("最大化")}, {m_closeBtn, tr("关闭")},
        {m_systemBtn, tr("用系统默认播放器打开")}};
    for (const auto& [button, tip] : tips) {
        button->setToolTip(tip);
        button->setAccessibleName(tip);
    }
    m_slider->setAccessibleName(tr("播放进度"));
    m_muteBtn->setText(tr("静音"));
    refreshPlayButton();
    refreshMuteButton();
}

void VideoPlayerWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void VideoPlayerWindow::refreshPlayButton()
{
    // Also called from the constructor, before there is a clip; that counts as not playing.
    const bool playing = m_playback && m_playback->isPlaying();
    m_playBtn->setIcon(IconFactory::make(playing ? IconFactory::Kind::Pause : IconFactory::Kind::Play,
                                         ui::Color::BrandOnBrand, 14));
    const QString tip = playing ? tr("暂停") : tr("播放");
    m_playBtn->setToolTip(tip);
    m_playBtn->setAccessibleName(tip);
}

void VideoPlayerWindow::refreshMuteButton()
{
    // The tip names what the next click will do, while the button's text stays the same in both
    // states.
    const QString tip = m_muteBtn->isChecked() ? tr("取消静音") : tr("静音");
    m_muteBtn->setToolTip(tip);
    m_muteBtn->setAccessibleName(tip);
}

void VideoPlayerWindow::refreshTimeLabel()
{
    if (!m_time || !m_playback)
        return;
    const int fps = m_playback->fps();
    // The total is the time of the last frame, not the frame count, so both halves agree at the
    // end: 300 frames at 30 fps give 299 / 30, 9 whole seconds, on each side. fps must not be 0.
    const int last = std::max(0, m_playback->frameCount() - 1);
    m_time->setText(duration::elapsed(m_playback->position() / fps) + QStringLiteral(" / ")
                    + duration::elapsed(last / fps));
}

void VideoPlayerWindow::toggleMaximize()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void VideoPlayerWindow::openInSystemPlayer()
{
    // The path is set only by a successful setSource, so this opens the clip on show, not one that
    // was refused.
    if (!m_path.isEmpty())
        recording::openWithDesktop(QUrl::fromLocalFile(m_path));
}

VideoPlayerWindow* currentVideoPlayer()
{
    return g_player;
}

void openVideoPlayer(const QString& path, int fps)
{
    if (path.isEmpty())
        return;
    // Checked first so that a missing file gets its own message and is not passed on to the
    // desktop.
    if (!QFileInfo::exists(path)) {
        ToastNotification::notify(VideoPlayerWindow::tr("Tessary · 播放"),
                                  VideoPlayerWindow::tr("文件不在了：%1").arg(pathdisplay::forDisplay(path)), 3500);
        return;
    }
    // Tells a window made by this call from one already in use, which must survive a refused clip.
    bool created = false;
    if (!g_player) {
        g_player = new VideoPlayerWindow(nullptr);
        created = true;
    }
    // Loaded before show, so a clip that cannot be decoded never flashes up an empty window.
    if (g_player->setSource(path, fps < 1 ? 30 : fps)) {
        g_player->show();
        // show alone does not bring back a minimized window.
        if (g_player->isMinimized())
            g_player->showNormal();
        g_player->raise();
        g_player->activateWindow();
        return;
    }
    // The new window was never shown and has nothing to play. Deleting it also clears g_player, so
    // the next call starts afresh.
    if (created)
        delete g_player.data();
    // The message depends on whether the desktop took the file, so it is chosen after the attempt.
    if (recording::openWithDesktop(QUrl::fromLocalFile(path)))
        ToastNotification::notify(VideoPlayerWindow::tr("Tessary · 播放"),
                                  VideoPlayerWindow::tr("内置播放器解不出这个视频，已交给系统默认播放器"), 3500);
    else
        ToastNotification::notify(VideoPlayerWindow::tr("Tessary · 播放"),
                                  VideoPlayerWindow::tr("这个视频内置播放器解不出画面，系统里也没有能放它的程序"), 3500);
}

}  // namespace tessary
