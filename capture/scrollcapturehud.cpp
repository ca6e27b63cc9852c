/*
 * Builds the small always-on-top panel shown during a scrolling capture and turns its button
 * clicks into signals, leaving the capturing to whoever listens. The status line alternates
 * between progress figures and coloured hints, and both go through one width check that can
 * enlarge the panel. When a region has been set, it is remembered, so an enlarged panel is placed
 * against it again. Placement first picks a screen area, then a spot below, above or inside the
 * region, and overlap with the region decides whether the panel asks to be left out of captures.
 */
#include "capture/scrollcapturehud.h"

#include "core/logging.h"
#include "platform/captureexclusion.h"
#include "ui/palette.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace tessary {

namespace {

QString hudHex(const QColor& c)
{
    // HexRgb writes #RRGGBB, so an alpha in the colour is dropped.
    return c.name(QColor::HexRgb);
}

QString hudStyleSheet()
{
    using namespace ui::Color;
    // The nine colours fill %1 to %9 by position in a single arg call, so their order must follow
    // the markers. The # selectors match the object names set in the constructor.
    return QStringLiteral(
               "QWidget#ScrollCaptureHud{background-color:%1;border:1px solid %2;border-radius:8px;}"
               "QLabel#Status{color:%3;font-size:12px;}"
               "QPushButton{background-color:%4;color:%3;border:1px solid %2;border-radius:4px;"
               "padding:5px 14px;font-size:12px;}"
               "QPushButton:hover{background-color:%2;}"
               "QPushButton:disabled{color:%5;}"
               "QPushButton#Primary{background-color:%6;color:%7;border-color:%6;}"
               "QPushButton#Primary:hover{background-color:%8;border-color:%8;}"
               "QPushButton#Danger{color:#FF6B6B;}"
               "QPushButton#Danger:hover{background-color:%9;color:#FFFFFF;}")
        .arg(hudHex(SurfaceRaised), hudHex(Border), hudHex(TextPrimary), hudHex(SurfaceOverlay), hudHex(TextDisabled),
             hudHex(BrandPrimary), hudHex(BrandOnBrand), hudHex(BrandBright), hudHex(DangerV2));
}

QPushButton* makeHudButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

ScrollCaptureHud::ScrollCaptureHud(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // The keyboard stays with the window being scrolled: a terminal or a
    // pager paged with keys needs it between the steps, and a terminal draws
    // its cursor hollow without it, which changes the frames.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("ScrollCaptureHud"));
    // Named for task lists and window tools; the frame never shows it.
    setWindowTitle(tr("Tessary · 滚动截图"));
    // Without this attribute a QWidget subclass does not paint the background and border its style
    // sheet gives it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(hudStyleSheet());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(10);

    m_status = new QLabel(tr("请滚动目标窗口 · 自动拼接中"), this);
    m_status->setObjectName(QStringLiteral("Status"));
    m_status->setMinimumWidth(220);
    m_captureButton = makeHudButton(tr("捕获"), tr("手动抓一帧 —— 用键盘翻页或拖滚动条时，每滚一屏点一下"), this);
    m_undoButton = makeHudButton(tr("撤销"), tr("撤掉最后拼上的一帧"), this);
    m_undoButton->setEnabled(false);
    m_finishButton = makeHudButton(tr("完成"), tr("结束并保存长图"), this);
    m_finishButton->setObjectName(QStringLiteral("Primary"));
    m_cancelButton = makeHudButton(tr("取消"), tr("放弃这次长截图"), this);
    m_cancelButton->setObjectName(QStringLiteral("Danger"));
    row->addWidget(m_status);
    row->addWidget(m_captureButton);
    row->addWidget(m_undoButton);
    row->addWidget(m_finishButton);
    row->addWidget(m_cancelButton);
    // Room for the status with large figures, in whatever language.
    m_status->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(hudHex(ui::Color::TextPrimary)));
    // Runs after the label has its own style sheet, since the width is measured in the label's
    // font. No region is set yet, so this only resizes.
    fitStatus({m_status->text(), tr("已截 %1 帧 · 累积 %2 × %3 px").arg(9999).arg(99999).arg(999999)});

    connect(m_captureButton, &QPushButton::clicked, this, &ScrollCaptureHud::captureClicked);
    connect(m_undoButton, &QPushButton::clicked, this, &ScrollCaptureHud::undoClicked);
    connect(m_finishButton, &QPushButton::clicked, this, [this] {
        qCInfo(txService) << "ScrollCaptureHud · finish button clicked";
        // Hidden before the signal goes out, so a directly connected slot already finds the panel
        // hidden.
        hide();
        Q_EMIT finishClicked();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        qCInfo(txService) << "ScrollCaptureHud · cancel button clicked";
        hide();
        Q_EMIT cancelClicked();
    });

    adjustSize();
    // A first position at the top centre of the cursor's screen, which holds until setAnchorRect
    // moves the panel.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect a = screen->availableGeometry();
        move((a.left() + a.right()) / 2 - width() / 2, a.top() + 16);
    }
}

void ScrollCaptureHud::setStatus(int frames, QSize size)
{
    m_status->setText(tr("已截 %1 帧 · 累积 %2 × %3 px").arg(frames).arg(size.width()).arg(size.height()));
    // Puts the normal colour back after a hint, whose colour otherwise stays.
    m_status->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(hudHex(ui::Color::TextPrimary)));
    fitStatus({m_status->text()});
}

void ScrollCaptureHud::setHint(const QString& text)
{
    m_status->setText(text);
    m_status->setStyleSheet(QStringLiteral("color:#FFC857;font-size:12px;"));
    fitStatus({text});
}

void ScrollCaptureHud::reserveTextWidth(const QStringList& texts)
{
    // Widens the line for texts still to come without showing them, so the panel need not jump
    // when they appear.
    fitStatus(texts);
}

// The status line grows (never shrinks) to the widest text; the panel
// grows with it and stays where the region puts it.
void ScrollCaptureHud::fitStatus(const QStringList& texts)
{
    // Applies the style sheet's font now; before the first show the metrics could still be those
    // of the default font.
    m_status->ensurePolished();
    const QFontMetrics fm = m_status->fontMetrics();
    int need = m_status->minimumWidth();
    for (const QString& t : texts)
        need = std::max(need, fm.horizontalAdvance(t) + 2 * fm.averageCharWidth());
    if (need <= m_status->minimumWidth())
        return;
    m_status->setMinimumWidth(need);
    adjustSize();
    // The wider panel must be centred and clamped again. This cannot loop, as setAnchorRect never
    // calls fitStatus.
    if (m_anchor.isValid())
        setAnchorRect(m_anchor);
}

void ScrollCaptureHud::setUndoEnabled(bool enabled)
{
    m_undoButton->setEnabled(enabled);
}

QString ScrollCaptureHud::statusText() const
{
    return m_status->text();
}

QRect ScrollCaptureHud::availableAreaFor(const QRect& region)
{
    // The centre decides for a region that spans two screens.
    const QPoint centre((region.left() + region.right()) / 2, (region.top() + region.bottom()) / 2);
    if (QScreen* s = QGuiApplication::screenAt(centre))
        return s->availableGeometry();
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->availableGeometry();
    return region;
}

QPoint ScrollCaptureHud::placementFor(const QSize& panel, const QRect& region, const QRect& a)
{
    const int w = panel.width();
    const int h = panel.height();
    int x = (region.left() + region.right()) / 2 - w / 2;
    int y = region.bottom() + 10;
    // With a panel of 500×50 and an area of 1920×1080 at the origin, a region ending at bottom 399
    // gets y = 409. A region filling the area fits neither below (1139 > 1079) nor above (-60 <
    // 0), so the panel goes inside its lower right corner, at (1409, 1019).
    if (region.bottom() + 10 + h > a.bottom()) {
        y = region.top() - h - 10;
        if (y < a.top()) {
            x = region.right() - w - 10;
            y = region.bottom() - h - 10;
        }
    }
    // The outer max lets the left and top edges win when the panel is larger than the area.
    x = std::max(std::min(x, a.right() - w - 4), a.left() + 4);
    y = std::max(std::min(y, a.bottom() - h - 4), a.top() + 4);
    return QPoint(x, y);
}

void ScrollCaptureHud::setAnchorRect(const QRect& region)
{
    m_anchor = region;
    adjustSize();
    move(placementFor(size(), region, availableAreaFor(region)));
    // Decided anew on each move: only a panel lying over the region could show up in its frames.
    platform::setExcludedFromCapture(this, geometry().intersects(region));
}

void ScrollCaptureHud::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}

void ScrollCaptureHud::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
}

void ScrollCaptureHud::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
}

}  // namespace tessary
