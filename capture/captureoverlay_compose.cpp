// Capture overlay: the annotation layers over the selection, the composed
// image with its annotations burnt in, and the results it is sent out as.
#include "capture/captureoverlay.h"
#include "capture/captureoverlay_p.h"
#include "capture/rounding.h"

#include "annotate/tool.h"
#include "core/logging.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessary {

using capture::roundAway;
using overlay::applyAnchored;
using overlay::StrokeCommand;

// Each screen's share is the area cut with that screen's geometry, in the order of m_screens; an
// area on no screen gives an empty list. Offsets and sizes are scaled by the screen's own ratio:
// at ratio 1.5, an area 100 to the right of the screen's left edge and 200 wide takes 300 pixels
// from column 150.
QList<CaptureOverlay::ScreenPart> CaptureOverlay::screenParts(const QRect& area) const
{
    QList<ScreenPart> parts;
    for (const ScreenSnapshot& s : m_screens) {
        const QRect i = area.intersected(s.geometry);
        if (i.isEmpty())
            continue;
        const double r = s.pixmap.devicePixelRatio();
        const QRect source(roundAway((i.left() - s.geometry.left()) * r), roundAway((i.top() - s.geometry.top()) * r),
                           roundAway(i.width() * r), roundAway(i.height() * r));
        // A snapshot that does not tell where its pixels lie is taken to
        // scale from the desktop's origin.
        const QPoint screenDevice = s.physicalRect.isValid()
                                        ? s.physicalRect.topLeft()
                                        : QPoint(roundAway((s.geometry.left() + m_origin.x()) * r),
                                                 roundAway((s.geometry.top() + m_origin.y()) * r));
        // The source offset counts from the screen's own corner, so adding the screen's device
        // origin gives a desktop position: column 150 on a screen whose pixels start at 1920 is
        // 2070.
        parts.append({i, source, screenDevice + source.topLeft(), r, s.pixmap});
    }
    return parts;
}

QPoint CaptureOverlay::devicePosition(const QPoint& p) const
{
    // A one-by-one area serves as the probe; only its top-left is used, and where geometries
    // overlap the earlier screen in m_screens wins.
    const QList<ScreenPart> parts = screenParts(QRect(p, QSize(1, 1)));
    // Between screens there are no device pixels: the desktop's own point.
    return parts.isEmpty() ? p + m_origin : parts.first().desktopDevice;
}

QSize CaptureOverlay::composedSize(const QList<ScreenPart>& parts)
{
    // Widths add up and the tallest part sets the height: 300x200 beside 400x150 gives 700x200.
    // With no parts the size stays 0x0, which callers test as empty.
    QSize size(0, 0);
    for (const ScreenPart& part : parts)
        size = QSize(size.width() + part.sourceRect.width(), std::max(size.height(), part.sourceRect.height()));
    return size;
}

QSize CaptureOverlay::pictureSize(const QRect& area) const
{
    const QSize size = composedSize(screenParts(area));
    // A recording takes no styling; a capture's shadow pads every side.
    if (size.isEmpty() || m_regionPicker)
        return size;
    // The margin is worked out from the unpadded size and added on both sides, so a blur of 20
    // makes the picture 40 wider and 40 higher.
    const int g = beautify::shadowGeometry(m_beautify, size).blur;
    return size + QSize(2 * g, 2 * g);
}

void CaptureOverlay::cacheSelectionSource()
{
    if (m_selection.isNull())
        return;
    // This copy has one pixel per logical unit whatever the screens' ratios, so each piece is
    // scaled into its logical rectangle. Stretches of the selection on no screen stay black.
    m_selectionSource = QPixmap(m_selection.size());
    m_selectionSource.fill(Qt::black);
    QPainter p(&m_selectionSource);
    p.translate(-m_selection.topLeft());
    for (const ScreenPart& part : screenParts(m_selection)) {
        QPixmap piece = part.pixmap.copy(part.sourceRect);
        piece.setDevicePixelRatio(1.0);
        p.drawPixmap(part.intersection, piece);
    }
}

qreal CaptureOverlay::layerRatio() const
{
    // Starting at 1.0 keeps the ratio usable when there are no screens, and no layer gets coarser
    // than one pixel per logical unit.
    qreal ratio = 1.0;
    for (const ScreenSnapshot& s : m_screens)
        ratio = std::max(ratio, s.pixmap.devicePixelRatio());
    return ratio;
}

QPixmap CaptureOverlay::newLayer(const QSize& logical) const
{
    const qreal ratio = layerRatio();
    // Rounding up keeps the last fraction of a pixel inside the layer: 101 logical units at ratio
    // 1.5 are 151.5 pixels, so the layer gets 152.
    QPixmap layer(QSize(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio))));
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    return layer;
}

// Starts from an empty layer each time: the dropped strokes go underneath, then the applied
// commands from oldest to newest. Commands past the applied count are left out. Without a
// selection the old layer stays as it is.
void CaptureOverlay::rebuildCommittedLayer()
{
    if (m_selection.isNull())
        return;
    m_committedLayer = newLayer(m_selection.size());
    QPainter p(&m_committedLayer);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Stored work is in overlay coordinates while the layer starts at the selection's corner; for
    // a selection at (300,200) the dropped layer is drawn at (-300,-200).
    const QPoint origin = m_selection.topLeft();
    if (!m_droppedLayer.isNull())
        p.drawPixmap(-origin, m_droppedLayer);
    const auto& commands = m_commands.commands();
    for (int i = 0; i < m_commands.appliedCount(); ++i)
        applyAnchored(*commands.at(i), p, origin);
}

void CaptureOverlay::paintStrokeStep(const std::function<void(QPainter&)>& step)
{
    // The stroke in progress is redrawn whole at every step of its tool.
    m_strokeLayer.fill(Qt::transparent);
    // The painter is not translated, so a step draws in selection-relative logical coordinates;
    // the layer's ratio turns them into device pixels.
    QPainter painter(&m_strokeLayer);
    painter.setRenderHint(QPainter::Antialiasing, true);
    step(painter);
}

void CaptureOverlay::finishStroke()
{
    Tool* tool = m_tools.value(m_activeTool);
    if (tool) {
        // The stroke has to be cropped out before the layer is wiped below. The selection's corner
        // goes with it as its anchor, since the stroke itself is selection-relative.
        m_commands.push(std::make_shared<StrokeCommand>(StrokeData::crop(m_strokeLayer), tool->id(),
                                                        m_selection.topLeft()));
    }
    m_strokeLayer.fill(Qt::transparent);
    m_drawing = false;
    m_state = DragMode::Idle;
}


// ---- composition ----

QPixmap CaptureOverlay::composeSelection()
{
    if (m_selection.isNull())
        return QPixmap();
    // Comes before the objects are looked at, as text still in the inline editor would otherwise
    // be missing from the picture.
    commitInlineText();
    ScreenCaptureService& diag = ScreenCaptureService::instance();
    diag.appendDiagLog(QStringLiteral("==== compose · selection widget-local=(%1,%2 %3x%4) · desktopOrigin=(%5,%6) · "
                                      "m_screens=%7 ====")
                           .arg(m_selection.left())
                           .arg(m_selection.top())
                           .arg(m_selection.width())
                           .arg(m_selection.height())
                           .arg(m_origin.x())
                           .arg(m_origin.y())
                           .arg(m_screens.size()));

    for (const ScreenSnapshot& s : m_screens) {
        const QRect i = m_selection.intersected(s.geometry);
        const QRect& g = s.geometry;
        diag.appendDiagLog(QStringLiteral("  screen qt-local=(%1,%2 %3x%4) overlay-local=(%5,%6 %7x%8) pixDpr=%9 "
                                          "pixmap=%10x%11 inter=(%12,%13 %14x%15)")
                               .arg(g.left()).arg(g.top()).arg(g.width()).arg(g.height())
                               .arg(g.left()).arg(g.top()).arg(g.width()).arg(g.height())
                               .arg(s.pixmap.devicePixelRatio(), 0, 'g')
                               .arg(s.pixmap.width()).arg(s.pixmap.height())
                               .arg(i.left()).arg(i.top()).arg(i.width()).arg(i.height()));
    }
    QList<ScreenPart> parts = screenParts(m_selection);
    if (parts.isEmpty()) {
        diag.appendDiagLog(QStringLiteral("  → no intersecting screen, return empty"));
        return QPixmap();
    }

    // Order is stacking order: committed work, then the stroke in progress, then the objects on
    // top.
    const QPixmap* layers[] = {&m_committedLayer, &m_strokeLayer};
    const bool objects = !m_objects.isEmpty();
    // Here `local` is the part's place in the selection in logical units, and `target` is where
    // that part lies in the painter's coordinates.
    auto drawLayers = [&](QPainter& p, const QRect& local, const QRectF& target) {
        // The layers are at the screens' device resolution: at a part of that
        // resolution they land pixel for pixel, with nothing stretched.
        for (const QPixmap* layer : layers) {
            if (layer->isNull())
                continue;
            // The source rectangle of drawPixmap counts in the layer's device pixels, so a part
            // starting at 100 in a layer of ratio 2 is read from 200.
            const qreal d = layer->devicePixelRatio();
            p.drawPixmap(target, *layer,
                         QRectF(local.left() * d, local.top() * d, local.width() * d, local.height() * d));
        }
        if (!objects)
            return;
        // Objects are painted straight into the output, scaled to its pixels,
        // so their text and edges are as sharp as the screen's own.
        p.save();
        // Objects are painted once for each part; the clip keeps one that crosses a screen border
        // from spilling over the neighbouring part.
        p.setClipRect(target);
        p.translate(target.topLeft());
        // Worked out from the two rectangles, so it suits both callers: 1 on a single screen,
        // where the image's ratio already scales, and 1.5 on the canvas for 200 logical units
        // shown in 300 pixels.
        p.scale(target.width() / local.width(), target.height() / local.height());
        p.translate(-local.topLeft());
        m_objects.paint(p, false);
        p.restore();
    };

    if (parts.size() == 1) {
        const ScreenPart& part = parts.first();
        QPixmap base = part.pixmap.copy(part.sourceRect);
        // With the ratio set before painting, the target can be given in logical units: 200x100 at
        // ratio 2 covers 400x200 pixels.
        base.setDevicePixelRatio(part.devicePixelRatio);
        {
            // The inner scope ends the painter before the image is handed on for styling.
            QPainter p(&base);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            const QRect local = part.intersection.translated(-m_selection.topLeft());
            drawLayers(p, local, QRectF(0, 0, part.intersection.width(), part.intersection.height()));
        }
        qCInfo(txCapture) << "Compose · single-screen · physical =" << base.size() << "· dpr ="
                          << base.devicePixelRatio();
        return applyBeautify(base);
    }

    // The canvas is filled from left to right, so the parts must follow their place on the desktop
    // and not the order of m_screens. Parts with the same left edge keep their order.
    std::stable_sort(parts.begin(), parts.end(), [](const ScreenPart& a, const ScreenPart& b) {
        return a.intersection.left() < b.intersection.left();
    });
    QPixmap canvas(composedSize(parts));
    // Black shows below any part shorter than the tallest one.
    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        int x = 0;
        for (const ScreenPart& part : parts) {
            QPixmap piece = part.pixmap.copy(part.sourceRect);
            // Without this a piece of ratio 2 would be drawn at half its size, leaving a gap
            // before the next part.
            piece.setDevicePixelRatio(1.0);
            p.drawPixmap(x, 0, piece);
            const QRect local = part.intersection.translated(-m_selection.topLeft());
            drawLayers(p, local, QRectF(x, 0, part.sourceRect.width(), part.sourceRect.height()));
            x += part.sourceRect.width();
        }
    }
    diag.appendDiagLog(QStringLiteral("  → cross-screen %1 parts · output physical=%2x%3")
                           .arg(parts.size())
                           .arg(canvas.width())
                           .arg(canvas.height()));
    return applyBeautify(canvas);
}

// ---- results ----

void CaptureOverlay::emitImage(void (CaptureOverlay::*signal)(const QPixmap&))
{
    if (m_resultSent)
        return;
    const QPixmap image = composeSelection();
    // A null image sends nothing and leaves m_resultSent unset, so the overlay stays open and a
    // later action can still succeed.
    if (image.isNull())
        return;
    // Set before the signal goes out, so that a directly connected slot that triggers another
    // result is stopped by the check above.
    m_resultSent = true;
    Q_EMIT(this->*signal)(image);
    close();
}

void CaptureOverlay::confirmSelection()
{
    // Follows the same steps as emitImage, with a diagnostic line at each stage.
    if (m_resultSent)
        return;
    ScreenCaptureService& diag = ScreenCaptureService::instance();
    diag.appendDiagLog(QStringLiteral(">>>>>> confirmSelection() entered · selection=(%1,%2 %3x%4) · isNull=%5")
                           .arg(m_selection.left())
                           .arg(m_selection.top())
                           .arg(m_selection.width())
                           .arg(m_selection.height())
                           .arg(m_selection.isNull() ? QStringLiteral("YES") : QStringLiteral("no")));
    const QPixmap image = composeSelection();
    if (image.isNull()) {
        diag.appendDiagLog(QStringLiteral(">>>>>> composeSelection returned NULL"));
        return;
    }
    diag.appendDiagLog(QStringLiteral(">>>>>> emit confirmed(shot) · pixmap=%1x%2").arg(image.width()).arg(image.height()));
    m_resultSent = true;
    Q_EMIT confirmed(image);
    close();
}

void CaptureOverlay::confirmAsCopy() { emitImage(&CaptureOverlay::copyAndExitRequested); }
void CaptureOverlay::saveSelection() { emitImage(&CaptureOverlay::saveRequested); }
void CaptureOverlay::aiSelection() { emitImage(&CaptureOverlay::aiRequested); }
void CaptureOverlay::ocrSelection() { emitImage(&CaptureOverlay::ocrRequested); }
void CaptureOverlay::translateSelection() { emitImage(&CaptureOverlay::translateRequested); }
void CaptureOverlay::uploadSelection() { emitImage(&CaptureOverlay::uploadRequested); }

void CaptureOverlay::pinSelection()
{
    // Stricter than the other results: a selection under the minimum size is not pinned, while
    // they accept any that composes to an image.
    if (m_resultSent || !hasSelection())
        return;
    const QPixmap image = composeSelection();
    if (image.isNull())
        return;
    m_resultSent = true;
    // The position must match the styled image: a shadow blur of 20 pixels on a screen of ratio 2
    // moves the pin 10 logical units up and left of the selection.
    Q_EMIT pinRequestedAt(image, outputDesktopTopLeft());
    close();
}

}  // namespace tessary
