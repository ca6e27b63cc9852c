// Recording service: the frame step of every timer tick and the click and key
// effects painted onto a frame.
#include "recording/recordingservice.h"

#include "core/logging.h"
#include "recording/recordingencoder.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QPainter>

namespace tessary {

// Measures from the last frame that was queued, so a dropped or skipped tick lengthens the next
// delay instead of losing time. The first frame gets the nominal delay, 100 ms at 10 fps; later
// gaps are held between 1 and 1000, so 1350 ms gives 1000.
int RecordingService::frameDelayMs(qint64 lastFrameTime, qint64 t, int nominalFps)
{
    if (lastFrameTime < 0)
        return 1000 / qMax(1, nominalFps);
    const qint64 d = t - lastFrameTime;
    if (d > 1000)
        return 1000;
    if (d <= 0)
        return 1;
    return int(d);
}

// Maps the logical region to pixels of the snapshot. With a ratio of 2, a screen starting at 1920
// and a region at 2000, sx is (2000 - 1920) * 2 = 160.
QRect RecordingService::frameCrop(const QRect& region, const QRect& screenGeometry, double ratio,
                                  const QSize& encodeSize, bool downscale, int* insetOut)
{
    const int sx = int((region.left() - screenGeometry.left()) * ratio);
    const int sy = int((region.top() - screenGeometry.top()) * ratio);
    int inset = 0;
    QRect crop;
    if (downscale) {
        // Takes the region at its full pixel size, as encodeSize is not that size here; no ring is
        // left out.
        crop = QRect(sx, sy, int(region.width() * ratio), int(region.height() * ratio));
    } else {
        // The outermost ring of pixels is left out (the region frame's edge
        // may bleed into it) and the rest is stretched back.
        inset = encodeSize.width() > 4 && encodeSize.height() > 4 ? 1 : 0;
        // Here encodeSize is taken as the region's size in pixels: 800 x 600 gives a crop of 798 x
        // 598, moved in by one pixel. Very small regions keep their ring.
        crop = QRect(sx + inset, sy + inset, encodeSize.width() - 2 * inset,
                     encodeSize.height() - 2 * inset);
    }
    if (insetOut)
        *insetOut = inset;
    return crop;
}

void RecordingService::paintEffects(QImage& frame, const QRect& region, double ratio, int inset,
                                    qint64 t, const QList<ClickFx>& clicks,
                                    const QList<KeyFx>& keys)
{
    if (clicks.isEmpty() && keys.isEmpty())
        return;
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    // Painter transforms apply to a point in reverse order: subtract the region's corner, scale,
    // then subtract the inset. A click at x = 150 in a region starting at 100, with ratio 2 and
    // inset 1, lands on (150 - 100) * 2 - 1 = 99.
    p.translate(-inset, -inset);
    p.scale(ratio, ratio);
    p.translate(-region.left(), -region.top());

    for (const ClickFx& c : clicks) {
        const qint64 d = t - c.time;
        if (d < 0 || d > 1200)
            continue;
        // The ring grows and fades over 1200 ms. At 600 ms f is 0.5, which gives alpha 110 and
        // radius 28.
        const double f = double(d) / 1200.0;
        const int alpha = int((1.0 - f) * 220);
        p.setPen(QPen(QColor(255, 59, 48, alpha), 3, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        const int r = int(40 * f + 8);
        p.drawEllipse(QRect(c.position.x() - r, c.position.y() - r, 2 * r, 2 * r));
    }

    if (keys.isEmpty())
        return;
    QFont font = p.font();
    font.setPixelSize(18);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    const QFontMetrics fm(font);
    const int h = fm.height();
    // Only the last four labels are shown, whatever their age.
    const int from = qMax(0, int(keys.size()) - 4);
    QList<int> advances;
    int total = 0;
    for (int i = from; i < keys.size(); ++i) {
        const int adv = fm.horizontalAdvance(keys.at(i).label);
        advances.append(adv);
        total += adv + 20;
    }
    // Adds the gaps of 6 between the pills, to match the step of adv + 26 below. Text widths of 10
    // and 30 give 30 + 50 + 6 = 86, centred on the region.
    total += 6 * (int(advances.size()) - 1);
    int x = (region.left() + region.right()) / 2 - total / 2;
    const int y = region.bottom() - h - 28;
    p.setPen(Qt::NoPen);
    for (int i = from; i < keys.size(); ++i) {
        const KeyFx& k = keys.at(i);
        const int adv = advances.at(i - from);
        const qint64 d = t - k.time;
        int alpha = 220;
        if (d > 1499) {
            // Full strength until 1499 ms, then a fade over 300 ms: at 1650 ms alpha is 110, from
            // 1800 ms on it is 0. A faded pill still takes up its place in the row.
            alpha = int((1.0 - double(d - 1500) / 300.0) * 220);
            if (alpha < 0)
                alpha = 0;
        }
        const QRect pill(x, y, adv + 20, h + 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, alpha));
        const qreal radius = (h + 12) / 2;
        p.drawRoundedRect(pill, radius, radius, Qt::AbsoluteSize);
        p.setPen(QColor(255, 255, 255, alpha));
        p.drawText(pill, Qt::AlignCenter, k.label);
        x += adv + 26;
    }
}

void RecordingService::onTick()
{
    if (!m_recording || m_paused || !m_encoder)
        return;
    // Recording time leaves out the pauses; the effects' times are compared with it, so they must
    // use the same clock.
    const qint64 t = m_clock.elapsed() - m_pausedTotal;
    // The region's top-left corner picks the screen. Parts of the region outside that snapshot are
    // cut off by the intersection below.
    const ScreenGrab snap = grab(m_region.topLeft());
    if (snap.image.isNull()) {
        qCWarning(txService) << "grabScreenContaining returned null · skip frame";
        return;
    }
    const double ratio = snap.devicePixelRatio > 0 ? snap.devicePixelRatio : 1.0;
    int inset = 0;
    const QRect crop = frameCrop(m_region, snap.geometry, ratio, m_encodeSize, m_downscale, &inset)
                           .intersected(snap.image.rect());
    if (crop.isEmpty()) {
        qCWarning(txService) << "crop empty · skip frame";
        return;
    }
    QImage frame = snap.image.copy(crop);
    if (!m_clicks.isEmpty() || !m_keys.isEmpty())
        paintEffects(frame, m_region, ratio, inset, t, m_clicks, m_keys);
    // The encoder brings the frame to the encode size on its own thread.

    const int pending = m_encoder->pendingFrames.load();
    if (pending > backlogLimit(m_fps)) {
        // At 10 fps the limit is 12, so frames are dropped once 13 wait. m_lastFrameTime stays as
        // it was, so the next accepted frame's delay covers the gap.
        qCWarning(txService) << "encoder backlog =" << pending << "· dropping frame to avoid OOM";
    } else {
        if (m_frameCount == 0)
            m_firstFrame = frame.size() == m_encodeSize
                               ? frame
                               : frame.scaled(m_encodeSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const int delay = frameDelayMs(m_lastFrameTime, t, m_fps);
        m_lastFrameTime = t;
        // Raised before the frame is queued, so that the count does not lag behind a frame already
        // on its way to the encoder.
        m_encoder->pendingFrames.fetch_add(1);
        QMetaObject::invokeMethod(m_encoder, "encodeFrame", Qt::QueuedConnection,
                                  Q_ARG(QImage, frame), Q_ARG(int, delay));
        ++m_frameCount;
    }
    // Sent for a dropped frame too, so the elapsed time moves on while the frame count stands
    // still.
    emit recordingProgress(m_frameCount, int(t));
}

}  // namespace tessary
