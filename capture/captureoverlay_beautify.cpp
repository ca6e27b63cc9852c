// Capture overlay: the export-styling bar's place beside the selection
// (capture/beautifybar), the preview of corners and border on the selection,
// the corner-radius handle and where a styled image's pin goes.
#include "capture/captureoverlay.h"

#include "capture/floatingtoolbar.h"
#include "capture/rounding.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <optional>

namespace tessary {

namespace {

const QColor kBeautifyAccent(0xFF, 0x9F, 0x45);

}  // namespace

int CaptureOverlay::beautifyRadiusPx(const QRect& r) const
{
    if (r.isNull())
        return 0;
    return beautify::radiusPx(m_beautify.radiusPercent, r.size());
}

QRect CaptureOverlay::roundedHandleRect() const
{
    if (m_selection.isNull() || !m_beautify.rounded)
        return QRect();
    const int q = beautifyRadiusPx(m_selection);
    const int x = m_selection.left() + q;
    const int y = m_selection.top();
    return QRect(QPoint(x - 7, y - 7), QPoint(x + 6, y + 6));
}

void CaptureOverlay::drawBeautifyPreview(QPainter& painter) const
{
    if (m_selection.isNull() || (!m_beautify.rounded && !m_beautify.border))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    int q = 0;
    const QRectF sel(m_selection.left(), m_selection.top(), m_selection.width(), m_selection.height());
    if (m_beautify.rounded) {
        q = beautifyRadiusPx(m_selection);
        if (q > 0) {
            QPainterPath cut;
            cut.addRect(sel);
            QPainterPath rounded;
            rounded.addRoundedRect(sel, q, q);
            painter.fillPath(cut.subtracted(rounded), QColor(0, 0, 0, 150));
        }
    }
    if (m_beautify.border) {
        const int w = m_beautify.borderWidth > 0 ? m_beautify.borderWidth : 1;
        painter.setPen(QPen(m_beautify.borderColor, w));
        painter.setBrush(Qt::NoBrush);
        const QRectF r = sel.adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);
        if (q > 0)
            painter.drawRoundedRect(r, q, q);
        else
            painter.drawRect(r);
    }
    if (m_beautify.rounded && q > 0) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(kBeautifyAccent);
        painter.drawEllipse(roundedHandleRect());
    }
    painter.restore();
}

QPixmap CaptureOverlay::applyBeautify(const QPixmap& image) const
{
    return tessary::applyBeautify(image, m_beautify);
}

QPoint CaptureOverlay::outputDesktopTopLeft() const
{
    const QPoint topLeft = selectionDesktopTopLeft();
    if (!m_beautify.shadow || m_selection.isNull())
        return topLeft;
    // The composed image's size in device pixels decides the padding.
    const QList<ScreenPart> parts = screenParts(m_selection);
    // Several screens compose onto a canvas of ratio 1.
    const qreal ratio = parts.size() == 1 && parts.first().devicePixelRatio > 0 ? parts.first().devicePixelRatio : 1.0;
    const int g = beautify::shadowGeometry(m_beautify, composedSize(parts)).blur;
    if (g <= 0)
        return topLeft;
    const int shift = capture::roundAway(g / ratio);
    return topLeft - QPoint(shift, shift);
}

// ---- the bar ----

void CaptureOverlay::positionBeautifyBar()
{
    if (m_regionPicker)
        return;
    if (!m_beautifyBar) {
        m_beautifyBar = new BeautifyBar(m_beautify, this);
        connect(m_beautifyBar, &BeautifyBar::changed, this, qOverload<>(&QWidget::update));
        connect(m_beautifyBar, &BeautifyBar::switched, this, [this](const QString& notice) {
            positionBeautifyBar();
            showHudToast(notice);
            update();
        });
    }
    if (m_selection.isNull()) {
        m_beautifyBar->hide();
        return;
    }
    m_beautifyBar->adjustSize();
    const int bw = m_beautifyBar->width();
    const int bh = m_beautifyBar->height();
    const int W = width();
    const int H = height();
    const QRect& s = m_selection;
    // Never over the toolbar's buttons or the size label (near a screen's
    // bottom the toolbar is above the selection, where the bar went before),
    // over the selection only when nothing else is free.
    const QRect toolbar = m_toolbar && m_toolbar->isVisible() ? m_toolbar->geometry() : QRect();
    const QRect label = selectionLabelRect(QFontMetrics(selectionLabelFont()));
    auto clampX = [&](int x) { return std::max(4, std::min(x, W - bw - 4)); };
    auto clampY = [&](int y) { return std::max(4, std::min(y, H - bh - 4)); };
    // In order of preference: beside the selection, above it, then beside
    // or at the end of the toolbar, above it before below it.
    QList<int> sideX;
    for (int x : {s.right() + 8, s.left() - bw - 8}) {
        if (x >= 4 && x + bw <= W - 4)
            sideX << x;
    }
    QList<QRect> candidates;
    for (int x : sideX) {
        for (int y : {(s.top() + s.bottom()) / 2 - bh / 2, s.top(), s.bottom() - bh})
            candidates << QRect(x, clampY(y), bw, bh);
    }
    candidates << QRect(clampX(s.right() - bw), clampY(s.top() - bh - 8), bw, bh);
    if (!toolbar.isNull()) {
        for (int y : {toolbar.top() - bh - 8, toolbar.bottom() + 8}) {
            for (int x : sideX)
                candidates << QRect(x, clampY(y), bw, bh);
            candidates << QRect(clampX(toolbar.right() - bw), clampY(y), bw, bh);
        }
    }
    auto firstClear = [&](bool avoidSelection) -> std::optional<QRect> {
        for (const QRect& r : candidates) {
            if (r.intersects(toolbar) || r.intersects(label) || (avoidSelection && r.intersects(s)))
                continue;
            return r;
        }
        return std::nullopt;
    };
    const QRect place = firstClear(true).value_or(firstClear(false).value_or(candidates.first()));
    m_beautifyBar->move(place.topLeft());
    m_beautifyBar->raise();
    m_beautifyBar->show();
}

}  // namespace tessary
