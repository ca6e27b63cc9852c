/*
 * Shows a scaled thumbnail in a small fixed-size card and keeps that card beside the scroll
 * region. setPreview fills the box, while setAnchorRect sizes and places the card and then decides
 * whether it must be kept out of the grabs. Both can be called again at any point in a session.
 */
#include "capture/scrollcapturepreview.h"

#include "capture/scrollcapturehud.h"
#include "platform/captureexclusion.h"
#include "ui/palette.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

ScrollCapturePreview::ScrollCapturePreview(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // Like the panel, it leaves the keyboard with the window being scrolled.
    setFocusPolicy(Qt::NoFocus);
    using namespace ui::Color;
    setObjectName(QStringLiteral("ScrollCapturePreview"));
    setWindowTitle(tr("Tessary · 滚动截图预览"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#ScrollCapturePreview{background-color:%1;border:1px solid %2;"
                                 "border-radius:8px;}"
                                 "QLabel#PreviewBox{background-color:%3;border:1px solid %2;border-radius:4px;"
                                 "color:%4;font-size:11px;}")
                      .arg(SurfaceRaised.name(), Border.name(), SurfaceBase.name(), TextSecondary.name()));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(0);
    m_previewBox = new QLabel(tr("（滚动后此处显示预览）"), this);
    m_previewBox->setObjectName(QStringLiteral("PreviewBox"));
    m_previewBox->setFixedSize(220, 280);
    m_previewBox->setAlignment(Qt::AlignCenter);
    col->addWidget(m_previewBox);
    adjustSize();
}

void ScrollCapturePreview::setPreview(const QPixmap& thumbnail)
{
    // A null thumbnail leaves the previous picture or the hint text in place.
    if (thumbnail.isNull())
        return;
    // Scaled to device pixels and then tagged with the ratio, so the picture stays sharp: at 1.5,
    // a width of 200 is filled with 300 pixels.
    const qreal dpr = m_previewBox->devicePixelRatioF();
    const QSize target(int(std::lround(m_previewBox->contentsRect().width() * dpr)),
                       int(std::lround(m_previewBox->contentsRect().height() * dpr)));
    QPixmap scaled = thumbnail.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    m_previewBox->setPixmap(scaled);
}

QPoint ScrollCapturePreview::placementFor(const QSize& card, const QRect& r, const QRect& a)
{
    const int w = card.width();
    const int h = card.height();
    // The outer max wins, so a card taller than the area keeps its top edge visible.
    const int yc = std::max(std::min((r.top() + r.bottom()) / 2 - h / 2, a.bottom() - h - 4), a.top() + 4);
    // Tries right, left, below, above. With a 236-pixel card, an area ending at 1919 and a region
    // ending at 1700, 1948 is not below 1916, so the left side is tried next.
    if (r.right() + 12 + w < a.right() - 3)
        return QPoint(r.right() + 12, yc);
    if (a.left() + 3 < r.left() - w - 12)
        return QPoint(r.left() - w - 12, yc);
    const int xc = std::max(std::min((r.left() + r.right()) / 2 - w / 2, a.right() - w - 4), a.left() + 4);
    if (r.bottom() + 12 + h < a.bottom() - 3)
        return QPoint(xc, r.bottom() + 12);
    if (a.top() + 3 < r.top() - h - 12)
        return QPoint(xc, r.top() - h - 12);
    // No side has room: the card goes inside the region, at its top right corner.
    return QPoint(std::max(std::min(r.right() - w - 12, a.right() - w - 4), a.left() + 4),
                  std::max(std::min(r.top() + 12, a.bottom() - h - 4), a.top() + 4));
}

void ScrollCapturePreview::setAnchorRect(const QRect& region)
{
    adjustSize();
    move(placementFor(size(), region, ScrollCaptureHud::availableAreaFor(region)));
    // Needs the geometry after the move. Only a card that overlaps the region would show up in the
    // frames.
    platform::setExcludedFromCapture(this, geometry().intersects(region));
}

}  // namespace tessary
