// Capture overlay: the window or element under the pointer before any
// selection, and the chain of nested rectangles the wheel steps through.
#include "capture/captureoverlay.h"
#include "capture/captureoverlay_p.h"

#include "platform/uiaregionservice.h"

#include <algorithm>
#include <cmath>

namespace tessary {

using overlay::area;

// ---- hover ----

qint64 CaptureOverlay::hoverSizeLimit() const
{
    // Takes 80% of the area of the largest screen: with a single 1920x1080 screen the limit is
    // 1658880. With no screens it stays 0, and then no rectangle passes the "area < limit" tests
    // below.
    qint64 limit = 0;
    for (const ScreenSnapshot& s : m_screens)
        limit = std::max(limit, qint64(double(s.geometry.width()) * s.geometry.height() * 0.8));
    return limit;
}

// Takes the first match in list order, not the smallest, and returns a null rectangle when nothing
// fits. rebuildHoverChain falls back on it only when the window pass gave no candidates.
QRect CaptureOverlay::detectHoveredWindow(const QPoint& pos) const
{
    const qint64 limit = hoverSizeLimit();
    for (const QRect& r : m_snapRects) {
        if (r.contains(pos) && area(r) < limit)
            return r;
    }
    return QRect();
}

void CaptureOverlay::rebuildHoverChain(const QPoint& pos, bool keepCurrent)
{
    const QRect prev = m_hoverRect;
    m_lastHoverPos = pos;
    const qint64 limit = hoverSizeLimit();
    const quint64 prevWindow = m_hoverWindow;
    QList<QRect> candidates;

    // The window list runs topmost first, so the first window holding the
    // point is the one the user sees there.
    const QPair<quint64, QRect>* hovered = nullptr;
    for (const auto& w : m_windows) {
        if (w.second.contains(pos) && area(w.second) < limit) {
            hovered = &w;
            break;
        }
    }
    if (hovered) {
        m_hoverWindow = hovered->first;
        // The wheel depth belongs to one window; moving to another starts again at the outermost
        // rectangle.
        if (m_hoverWindow != prevWindow)
            m_hoverChainWheeled = false;
        if (m_hoverWindow != 0) {
            const QRect w = hovered->second;
            const auto it = m_windowElements.constFind(m_hoverWindow);
            // Until onWindowElementsReady stores an entry, the chain has just the window's own
            // rectangle. An empty list counts as an entry, so a window without usable elements
            // isn't requested again.
            if (it == m_windowElements.constEnd())
                UiaRegionService::instance().requestWindow(m_hoverWindow);
            QRect best = w;
            qint64 bestArea = -1;
            if (it != m_windowElements.constEnd()) {
                for (const QRect& e : *it) {
                    if (!e.contains(pos))
                        continue;
                    const QRect c = e.intersected(w);
                    if (c.isEmpty() || !c.contains(pos))
                        continue;
                    // Gaps between the clipped element and each window edge. One gap over 24 makes
                    // it an inner element; gaps of 8, 0, 8, 8 make it a frame that can replace the
                    // window's rectangle; gaps all within 2 add nothing new and are dropped.
                    const int d[4] = {c.left() - w.left(), c.top() - w.top(), w.right() - c.right(),
                                      w.bottom() - c.bottom()};
                    const bool inner = std::any_of(d, d + 4, [](int v) { return v > 24 || v < -2; });
                    if (inner) {
                        candidates.append(c);
                    } else if (std::any_of(d, d + 4, [](int v) { return v > 2; })) {
                        if (area(c) > bestArea) {
                            best = c;
                            bestArea = area(c);
                        }
                    }
                }
            }
            if (!best.isNull())
                candidates.append(best);
        }
    } else {
        m_hoverWindow = 0;
        if (prevWindow != 0)
            m_hoverChainWheeled = false;
    }
    if (candidates.isEmpty()) {
        const QRect r = detectHoveredWindow(pos);
        if (!r.isNull())
            candidates.append(r);
    }
    if (candidates.isEmpty()) {
        if (const ScreenSnapshot* s = screenForWidgetPoint(pos))
            candidates.append(s->geometry);
    }
    // Smallest first, so index 0 is the innermost rectangle and the last is the outermost. The
    // duplicate pass relies on this: of two that agree within 2 pixels per edge, the smaller
    // stays.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QRect& a, const QRect& b) { return area(a) < area(b); });
    QList<QRect> chain;
    for (const QRect& c : candidates) {
        const bool dup = std::any_of(chain.begin(), chain.end(), [&c](const QRect& k) {
            return std::abs(k.left() - c.left()) <= 2 && std::abs(k.top() - c.top()) <= 2
                   && std::abs(k.right() - c.right()) <= 2 && std::abs(k.bottom() - c.bottom()) <= 2;
        });
        if (!dup)
            chain.append(c);
    }
    m_hoverChain = chain;
    const int n = chain.size();
    if (!keepCurrent || prev.isNull()) {
        // The outermost rectangle is the default. After wheeling the old index is kept but
        // clamped: index 3 in a new chain of 2 becomes 1.
        int idx = std::max(n - 1, 0);
        if (m_hoverChainWheeled)
            idx = std::max(0, std::min(m_hoverChainIndex, idx));
        m_hoverChainIndex = idx;
        m_hoverRect = n > 0 ? chain.at(idx) : QRect();
        return;
    }
    int bestIdx = -1;
    // Overlap is shared area over combined area. A previous 100x100 and a 100x95 inside it give
    // 9500 / 10000 = 0.95, which counts as the same rectangle; exactly 0.9 doesn't.
    double bestOverlap = 0.9;
    for (int i = 0; i < n; ++i) {
        const QRect inter = chain.at(i).intersected(prev);
        if (inter.isEmpty())
            continue;
        const double denom = double(area(chain.at(i)) + area(prev) - area(inter));
        const double overlap = denom > 0 ? area(inter) / denom : 0;
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            bestIdx = i;
        }
    }
    if (bestIdx >= 0) {
        m_hoverChainIndex = bestIdx;
        m_hoverRect = chain.at(bestIdx);
        return;
    }
    // Nothing matches, so the previous rectangle is inserted by area, keeping the chain sorted and
    // the highlight where it was.
    int at = 0;
    while (at < m_hoverChain.size() && area(m_hoverChain.at(at)) < area(prev))
        ++at;
    m_hoverChain.insert(at, prev);
    m_hoverChainIndex = at;
    m_hoverRect = prev;
}

void CaptureOverlay::onWindowElementsReady(quint64 hwnd, const QList<QRect>& physicalRects)
{
    // Results come later than the request, so those for a window not in the list are ignored.
    const bool ours = std::any_of(m_windows.begin(), m_windows.end(),
                                  [hwnd](const QPair<quint64, QRect>& w) { return w.first == hwnd; });
    if (!ours)
        return;
    QList<QRect> kept;
    for (const QRect& r : physicalRects) {
        const QRect local = physicalRectToWidgetLocal(r);
        if (std::min(local.width(), local.height()) >= 100)
            kept.append(local);
    }
    m_windowElements.insert(hwnd, kept);
    // Rebuilds with keepCurrent set, so late elements extend the chain without making the
    // highlight jump under a still pointer.
    if (m_mouseInside && m_selection.isNull() && hwnd == m_hoverWindow && m_state == DragMode::Idle) {
        rebuildHoverChain(m_cursorPos, true);
        update();
    }
}

}  // namespace tessary
