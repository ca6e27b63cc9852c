/*
 * Draws a timeline and turns mouse input and cut commands into frame ranges. xForFrame() and
 * frameAtX() tie pixels to frames, and painting and mouse handling both go through them. A press
 * picks a drag mode, moves act on it and the release ends it. The cuts are stored as made,
 * overlaps included; mergedCuts() and keepRanges() work out the result on each call, so no second
 * copy has to be kept in step. Changes to the cuts end in editDone(), which repaints and signals.
 */
#include "recording/trimrangebar.h"

#include "core/darkflag.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessary {

TrimRangeBar::TrimRangeBar(int frameCount, QWidget* parent) : QWidget(parent), m_n(std::max(1, frameCount))
{
    // Selects the middle third: 90 frames give 30 to 59. With a single frame both ends are 0.
    m_selStart = m_n / 3;
    m_selEnd = std::max(m_n / 3, m_n - m_n / 3 - 1);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

int TrimRangeBar::clampFrame(int f) const
{
    return std::clamp(f, 0, m_n - 1);
}

// Spreads the frames over the width between the margins, first and last frame on its ends. At 640
// px and 101 frames, 608 px are usable and frame 50 lies at 304 + 16 = 320. A single frame would
// divide by zero, hence the 1.0.
int TrimRangeBar::xForFrame(int frame) const
{
    const double d = m_n >= 2 ? double(m_n - 1) : 1.0;
    return int(std::trunc(double(frame) / d * double(width() - 2 * kMargin))) + kMargin;
}

// The inverse of xForFrame(). Points in the margins or beyond clamp to the first or last frame,
// and a widget no wider than its margins gives 0.
int TrimRangeBar::frameAtX(int x) const
{
    const int usable = width() - 2 * kMargin;
    if (usable <= 0)
        return 0;
    const double f = double(x - kMargin) / double(usable) * double(m_n - 1);
    return clampFrame(int(std::round(f)));  // std::round: half away from zero
}

void TrimRangeBar::seekTo(int frame)
{
    const int f = clampFrame(frame);
    if (f != m_playhead) {
        m_playhead = f;
        update();
    }
    // Sent even when the playhead was already there, so a click on the same frame still reaches
    // the listeners.
    Q_EMIT seeked(f);
}

void TrimRangeBar::editDone()
{
    update();
    Q_EMIT cutsChanged();
}

void TrimRangeBar::cutSelection()
{
    m_cuts.append({std::min(m_selStart, m_selEnd), std::max(m_selStart, m_selEnd)});
    editDone();
}

// Replaces all earlier cuts by what lies outside the selection. With 90 frames and 30 to 59
// selected, the cuts become 0 to 29 and 60 to 89; a selection that reaches an end leaves no cut on
// that side.
void TrimRangeBar::keepOnlySelection()
{
    const int a = std::min(m_selStart, m_selEnd);
    const int b = std::max(m_selStart, m_selEnd);
    m_cuts.clear();
    if (a > 0)
        m_cuts.append({0, a - 1});
    if (b < m_n - 1)
        m_cuts.append({b + 1, m_n - 1});
    editDone();
}

void TrimRangeBar::undoCut()
{
    if (m_cuts.isEmpty())
        return;
    m_cuts.removeLast();
    editDone();
}

void TrimRangeBar::resetCuts()
{
    if (m_cuts.isEmpty())
        return;
    m_cuts.clear();
    editDone();
}

// Sorts a copy, because m_cuts must keep the order made for undoCut(). Ranges that overlap or
// touch are joined: 10 to 19 and 20 to 29 become 10 to 29.
QList<TrimRangeBar::Range> TrimRangeBar::mergedCuts() const
{
    QList<Range> sorted = m_cuts;
    std::sort(sorted.begin(), sorted.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    QList<Range> out;
    for (const Range& r : sorted) {
        if (!out.isEmpty() && out.last().second + 1 >= r.first)
            out.last().second = std::max(out.last().second, r.second);
        else
            out.append(r);
    }
    return out;
}

// The gaps between the merged cuts; b is the first frame not yet dealt with. With 100 frames and
// cuts 10 to 29 and 50 to 99, it gives 0 to 9 and 30 to 49, which keptFrameCount() adds up to 30.
// The list is empty when everything is cut.
QList<TrimRangeBar::Range> TrimRangeBar::keepRanges() const
{
    QList<Range> out;
    int b = 0;
    for (const Range& c : mergedCuts()) {
        if (b < c.first)
            out.append({b, c.first - 1});
        b = std::max(b, c.second + 1);
    }
    if (b < m_n)
        out.append({b, m_n - 1});
    return out;
}

int TrimRangeBar::keptFrameCount() const
{
    int k = 0;
    for (const Range& r : keepRanges())
        k += r.second - r.first + 1;
    return k;
}

int TrimRangeBar::playStartFrom(int frame) const
{
    const QList<Range> keep = keepRanges();
    if (keep.isEmpty())
        return -1;
    for (const Range& r : keep) {
        // Strictly less: on the last frame of a range nothing is left to play there, so playback
        // goes on to the next range, or back to the first after the last one. A frame inside a cut
        // moves up to the start of the range after it.
        if (frame < r.second)
            return std::max(frame, r.first);
    }
    return keep.first().first;
}

// The handles are tested before the inside, so they win in a narrow selection, and the left one
// wins where both are in reach. A press inside stays pending until it proves to be a click or a
// move.
void TrimRangeBar::mousePressEvent(QMouseEvent* event)
{
    const int x = int(std::round(event->position().x()));
    const int left = xForFrame(std::min(m_selStart, m_selEnd));
    const int right = xForFrame(std::max(m_selStart, m_selEnd));
    m_pressX = x;
    if (std::abs(x - left) <= kHandleReach) {
        m_drag = LeftHandle;
    } else if (std::abs(x - right) <= kHandleReach) {
        m_drag = RightHandle;
    } else if (left < x && x < right) {
        m_drag = PendingMove;
        m_pressFrame = frameAtX(x);
        m_pressStart = m_selStart;
        m_pressEnd = m_selEnd;
    } else {
        m_drag = Scrubbing;
        seekTo(frameAtX(x));
    }
}

void TrimRangeBar::mouseMoveEvent(QMouseEvent* event)
{
    const int x = int(std::round(event->position().x()));
    if (m_drag == Scrubbing) {
        seekTo(frameAtX(x));
        return;
    }
    if (m_drag == PendingMove) {
        if (std::abs(x - m_pressX) < kMoveThreshold)
            return;
        m_drag = Moving;
        setCursor(Qt::ClosedHandCursor);
    }
    if (m_drag == Moving) {
        // Each move counts from the values at the press, so rounding does not add up, and the
        // length is kept. With 90 frames, 30 to 59 selected and a drag from frame 45 to 80, the
        // start would be 65 but stops at 60, giving 60 to 89.
        const int len = m_pressEnd - m_pressStart;
        const int f = frameAtX(x);
        m_selStart = std::max(0, std::min(m_pressStart + f - m_pressFrame, m_n - 1 - len));
        m_selEnd = m_selStart + len;
        update();
        Q_EMIT scrubbing(clampFrame(f));
        Q_EMIT selectionChanged(m_selStart, m_selEnd);
        return;
    }
    if (m_drag == LeftHandle || m_drag == RightHandle) {
        int moved = 0;
        // A handle stops at the other one, so the start never passes the end and at least one
        // frame stays selected.
        if (m_drag == LeftHandle) {
            m_selStart = std::min(frameAtX(x), m_selEnd);
            moved = m_selStart;
        } else {
            m_selEnd = std::max(m_selStart, frameAtX(x));
            moved = m_selEnd;
        }
        update();
        Q_EMIT scrubbing(moved);
        Q_EMIT selectionChanged(m_selStart, m_selEnd);
        return;
    }
    // Hover.
    const int left = xForFrame(std::min(m_selStart, m_selEnd));
    const int right = xForFrame(std::max(m_selStart, m_selEnd));
    if (std::abs(x - left) < kHandleReach + 1 || std::abs(x - right) < kHandleReach + 1)
        setCursor(Qt::SizeHorCursor);
    else if (left < x && x < right)
        setCursor(Qt::SizeAllCursor);
    else
        setCursor(Qt::PointingHandCursor);
}

void TrimRangeBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The pointer never moved far enough to drag the selection, so the press counts as a click and
    // seeks.
    if (m_drag == PendingMove)
        seekTo(frameAtX(int(std::round(event->position().x()))));
    m_drag = Idle;
    setCursor(Qt::PointingHandCursor);
}

void TrimRangeBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const int w = width();
    const int cy = height() / 2;

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2F, 0x2A, 0x21));
    p.drawRoundedRect(QRectF(kMargin, cy - 4, w - 2 * kMargin, 8), 4, 4);

    p.setBrush(QColor(0xC7, 0x75, 0x2C));
    for (const Range& r : keepRanges()) {
        const int x1 = xForFrame(r.first);
        const int x2 = xForFrame(r.second);
        // At least 2 px wide, so a kept range of a single frame can still be seen.
        p.drawRect(QRectF(x1, cy - 4, std::max(2, x2 - x1), 8));
    }

    const int sx1 = xForFrame(std::min(m_selStart, m_selEnd));
    const int sx2 = xForFrame(std::max(m_selStart, m_selEnd));
    const QRectF sel(sx1, cy - 16, std::max(2, sx2 - sx1), 32);
    p.fillRect(sel, QColor(0xC7, 0x75, 0x2C, 40));
    p.setPen(QPen(QColor(0xFF, 0x9F, 0x45), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(sel);

    const QColor edge = ui::detail::darkFlag ? QColor(0, 0, 0, 97) : QColor(0x1C, 0x18, 0x14, 26);
    p.setBrush(QColor(0xFF, 0x9F, 0x45));
    p.setPen(QPen(edge, 1));
    for (const int hx : {sx1, sx2})
        p.drawRoundedRect(QRectF(hx - 6, cy - 16, 12, 32), 6, 6);

    // The playhead starts at -1 and setPlayhead() does not clamp, so a value outside the frames
    // means that none is drawn.
    if (m_playhead >= 0 && m_playhead < m_n) {
        const int px = xForFrame(m_playhead);
        const QColor ink(0xF0, 0xEB, 0xE3);
        p.setPen(QPen(ink, 2));
        p.drawLine(px, cy - 18, px, cy + 18);
        QPainterPath tri;
        tri.moveTo(px - 4, cy - 18);
        tri.lineTo(px + 4, cy - 18);
        tri.lineTo(px, cy - 12);
        tri.closeSubpath();
        p.setPen(Qt::NoPen);
        p.fillPath(tri, ink);
    }
}

}  // namespace tessary
