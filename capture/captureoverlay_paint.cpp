// Capture overlay: painting the frozen screens under the veil, the
// selection with its frame, handles and labels, and the read-outs on top.
#include "capture/captureoverlay.h"
#include "capture/floatingtoolbar.h"

#include <QFontMetrics>
#include <QRegion>
#include <QPainter>
#include <QPaintEvent>

namespace tessary {

namespace {

const QColor kAccentColor(0xFF, 0x9F, 0x45);
// An alpha of 140 out of 255 leaves about 45 % of the picture: a channel value of 200 darkens to
// about 90.
const QColor kMaskColor(0, 0, 0, 140);

// A read-out beside the selection or the hovered window: white text on an
// accent pill.
void drawLabelPill(QPainter& p, const QRect& box, const QFont& font, const QString& label)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kAccentColor);
    p.drawRoundedRect(box, 3, 3);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, label);
}

}  // namespace

// ---- annotation layers ----

void CaptureOverlay::cacheVirtualBackdrop()
{
    // Built once and then kept. The magnifier and pickColorAt() both read from this one picture,
    // which spans all screens in the overlay's coordinates.
    if (!m_backdrop.isNull())
        return;
    m_backdrop = QPixmap(width(), height());
    // Gaps between screens of different sizes stay black, the colour pickColorAt() also gives past
    // the right and bottom edges.
    m_backdrop.fill(Qt::black);
    QPainter p(&m_backdrop);
    for (const ScreenSnapshot& s : m_screens) {
        // The target is in overlay units and the source in the pixmap's own pixels. A screen of
        // 2880 × 1800 pixels at ratio 1.5 fills 1920 × 1200. A ratio of zero or less counts as 1,
        // which avoids dividing by it.
        const qreal d = s.pixmap.devicePixelRatio() > 0 ? s.pixmap.devicePixelRatio() : 1.0;
        p.drawPixmap(QRectF(s.geometry.topLeft(), QSizeF(s.pixmap.width() / d, s.pixmap.height() / d)),
                     s.pixmap, QRectF(s.pixmap.rect()));
    }
}


// ---- painting ----

// Each screen's frozen picture with the veil laid over it once, so that a
// repaint copies veiled and clear parts instead of blending the veil again.
const QPixmap& CaptureOverlay::veiledScreen(int index)
{
    // A changed number of screens drops all veiled copies; each is made again when it is next
    // asked for.
    if (m_veiledScreens.size() != m_screens.size())
        m_veiledScreens = QList<QPixmap>(m_screens.size());
    QPixmap& veiled = m_veiledScreens[index];
    const QPixmap& frozen = m_screens.at(index).pixmap;
    if (veiled.isNull() && !frozen.isNull()) {
        veiled = frozen.copy();
        // At ratio 1 the painter works in pixels, the unit of rect(). The real ratio goes back on
        // once painting has ended, so the veiled copy draws at the same size as the frozen one.
        veiled.setDevicePixelRatio(1.0);
        QPainter p(&veiled);
        p.fillRect(veiled.rect(), kMaskColor);
        p.end();
        veiled.setDevicePixelRatio(frozen.devicePixelRatio());
    }
    return veiled;
}

QString CaptureOverlay::selectionLabel() const
{
    const QPoint at = devicePosition(m_selection.topLeft());
    const QSize size = pictureSize(m_selection);
    return QStringLiteral("%1,%2   %3 × %4").arg(at.x()).arg(at.y()).arg(size.width()).arg(size.height());
}

QRect CaptureOverlay::selectionLabelRect(const QFontMetrics& fm) const
{
    // The pill is 20 px high and starts 26 px above the selection, which leaves a gap of 6. A
    // selection whose top is 29 gives a box at 3, under the limit of 4 below, so the label moves
    // inside.
    QRect box(m_selection.left(), m_selection.top() - 26, fm.horizontalAdvance(selectionLabel()) + 14, 20);
    // Near the screen's bottom the toolbar goes above the selection, where
    // the label is: the label goes inside then, as it does at the top.
    const bool underToolbar = m_toolbar && m_toolbar->isVisible() && m_toolbar->geometry().intersects(box);
    if (box.top() < 4 || underToolbar)
        box.moveTopLeft(QPoint(m_selection.left() + 4, m_selection.top() + 4));
    return box;
}

// Measuring and drawing both use this font; with two different ones the text would not fit its
// pill.
QFont CaptureOverlay::selectionLabelFont() const
{
    QFont f = font();
    f.setFamily(QStringLiteral("Segoe UI"));
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    return f;
}

void CaptureOverlay::updatePointerArea()
{
    const QRect shown = magnifierActive() ? magnifierRect() : QRect();
    // Takes in the place where the magnifier was last shown and the one where it goes now, so the
    // old picture is wiped in the same repaint.
    QRegion dirty = QRegion(m_magnifier.shown()) + shown;
    if (m_regionPicker && !m_selection.isNull()) {
        // The buttons change colour under the pointer, so they are repainted along with it.
        for (RecordingAction a : {RecordingAction::Primary, RecordingAction::Secondary, RecordingAction::Cancel})
            dirty += recordingActionRect(a);
    }
    // Recorded before the repaint, so paintEvent() finds the place unchanged and asks for no
    // second one.
    m_magnifier.setShown(shown);
    if (!dirty.isEmpty())
        update(dirty);
}

void CaptureOverlay::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int w = width();
    const int h = height();
    const QRect all(0, 0, w, h);
    const QRect dirty = event->rect().intersected(all);
    const QRect clear = m_selection.isNull() ? QRect() : m_selection.intersected(all);

    // Frozen screens, only where this repaint reaches: veiled outside the
    // selection, clear inside it. Where no screen lies the veil goes over
    // the bare window, as everywhere outside the selection.
    QRegion bare(dirty);
    for (int i = 0; i < m_screens.size(); ++i) {
        const ScreenSnapshot& s = m_screens.at(i);
        const QRect part = dirty.intersected(s.geometry);
        if (part.isEmpty())
            continue;
        // What remains in this region after the loop lies on no screen.
        bare -= part;
        const QRect inside = part.intersected(clear);
        // The veiled and the clear picture are each clipped to their share, so no pixel is painted
        // twice. A part wholly inside the selection skips the veiled copy, which may then not even
        // have to be made.
        if (inside != part) {
            p.setClipRegion(QRegion(part) - QRegion(inside));
            p.drawPixmap(s.geometry.topLeft(), veiledScreen(i));
        }
        if (!inside.isEmpty()) {
            p.setClipRect(inside);
            p.drawPixmap(s.geometry.topLeft(), s.pixmap);
        }
    }
    p.setClipping(false);
    for (const QRect& r : (bare - QRegion(clear)))
        p.fillRect(r, kMaskColor);

    if (!m_selection.isNull()) {
        // The stroke layers are drawn screen by screen, so nothing shows in a gap between screens
        // that the selection spans.
        for (const ScreenSnapshot& s : m_screens) {
            const QRect piece = s.geometry.intersected(m_selection);
            if (piece.isEmpty())
                continue;
            const QRect r = piece.translated(-m_selection.topLeft());
            // The order matters: the stroke in progress lies above the committed ones.
            for (const QPixmap* layer : {&m_committedLayer, &m_strokeLayer}) {
                if (layer->isNull())
                    continue;
                // The layers start at the selection's corner and hold device pixels. With the
                // selection at x 100, a screen starting at x 200 and a ratio of 2, the source
                // begins at (200 - 100) × 2 = 200.
                const qreal d = layer->devicePixelRatio();
                p.drawPixmap(QRectF(piece), *layer, QRectF(r.left() * d, r.top() * d, r.width() * d, r.height() * d));
            }
        }
        if (!m_objects.isEmpty()) {
            // Objects are placed relative to the selection's corner, so the origin moves there and
            // they are cut off at its edges. restore() takes back both for what follows.
            p.save();
            p.translate(m_selection.topLeft());
            p.setClipRect(QRect(0, 0, m_selection.width(), m_selection.height()));
            m_objects.paint(p, true);
            p.restore();
        }
        m_selText.paint(p, m_selection);

        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(kAccentColor, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        // With a pen of 1 px, drawRect() reaches one pixel past the rectangle on the right and
        // bottom. For a selection covering 100 to 149 the lines fall on 99 and 150, so the frame
        // covers none of the selected picture.
        p.drawRect(QRect(QPoint(m_selection.left() - 1, m_selection.top() - 1), m_selection.bottomRight()));

        p.setRenderHint(QPainter::Antialiasing, true);
        // No handles while the selection is still being dragged out. The loop needs the Handle
        // values from TopLeft to BottomRight to follow each other without a gap.
        if (m_state != DragMode::Selecting) {
            p.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            p.setBrush(kAccentColor);
            for (int hnd = int(Handle::TopLeft); hnd <= int(Handle::BottomRight); ++hnd) {
                const QPoint hp = handlePoint(Handle(hnd));
                p.drawRect(QRect(QPoint(hp.x() - 4, hp.y() - 4), QPoint(hp.x() + 3, hp.y() + 3)));
            }
        }

        const QFont font = selectionLabelFont();
        const QFontMetrics fm(font);
        drawLabelPill(p, selectionLabelRect(fm), font, selectionLabel());
        // With no selection yet, the window under the pointer is outlined instead, but not during
        // a drag or with the pointer outside.
        drawBeautifyPreview(p);
    } else if (const QRect hover = m_hover.rect(); !hover.isNull() && m_mouseInside && m_state == DragMode::Idle) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(QColor(0xFF, 0x9F, 0x45, 32));
        p.setPen(QPen(kAccentColor, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawRect(hover);
        QFont font = p.font();
        font.setFamily(QStringLiteral("Segoe UI"));
        font.setPixelSize(12);
        const QFontMetrics fm(font);
        const QSize size = pictureSize(hover);
        const QString label = QStringLiteral("%1 × %2  ·  ").arg(size.width()).arg(size.height())
                              + (m_hover.chain().size() < 2 ? tr("点击锁定窗口") : tr("点击锁定 · 滚轮换范围"));
        QRect box(hover.left(), hover.top() - 24, fm.horizontalAdvance(label) + 14, 20);
        // The same limit of 4 px as for the selection's label: a top of 27 would put the pill at
        // 3, so it goes inside, while 28 puts it at 4 and it stays above.
        if (hover.top() <= 27)
            box.moveTopLeft(QPoint(hover.left() + 4, hover.top() + 4));
        drawLabelPill(p, box, font, label);
    }

    // Where the magnifier now is; a move repaints this and where it goes.
    const QRect magnifier = magnifierActive() ? magnifierRect() : QRect();
    if (!magnifier.isNull())
        drawMagnifier(p);
    const QRect shown = m_magnifier.shown();
    // A repaint that covers the old and the new place needs nothing more. Otherwise one further
    // repaint is requested, and as the new place is recorded just below, that one finds no
    // difference and the cycle ends.
    if (magnifier != shown && !dirty.contains(shown | magnifier)) {
        // Moved by something that repainted only part of the overlay.
        update(QRegion(shown) + magnifier);
    }
    m_magnifier.setShown(magnifier);
    drawHudToast(p);
    if (m_regionPicker && !m_selection.isNull())
        drawRecordingActions(p);
    else if (!m_selection.isNull())
        drawStatusBar(p);

    // The hint goes away as soon as a selection or a drag begins.
    if (m_selection.isNull() && m_state == DragMode::Idle) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QColor(0xCC, 0xCC, 0xCC));
        QFont font = p.font();
        font.setPixelSize(14);
        p.setFont(font);
        const QString hint = m_regionPicker ? tr("拖动鼠标选择区域 · Esc 取消") : tr("拖动鼠标选择截图区域 · Esc 取消");
        p.drawText(QRect(QPoint(0, h - 48), QPoint(w - 1, h - 19)), Qt::AlignCenter, hint);
    }
}

}  // namespace tessary
