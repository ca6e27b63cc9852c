/*
 * Turns a pointer position into a list of rectangles, smallest first, and remembers which one is
 * picked. A rebuild gathers candidates from the window under the pointer and the elements stored
 * for it, falls back to the snap rectangles and then to a screen, and drops near duplicates before
 * it picks. Elements arrive separately through addElements, which only stores them, so a rebuild
 * has to follow before they show. A wheel step changes the pick, and its position carries over
 * between rebuilds while the hovered window stays the same.
 */
#include "capture/hoverchain.h"

#include "capture/captureoverlay_p.h"
#include "platform/uiaregionservice.h"

#include <algorithm>
#include <cmath>

namespace tessary {

using overlay::area;

HoverChain::HoverChain(QList<Window> windows, QList<QRect> screens)
    : m_windows(std::move(windows)), m_screens(std::move(screens))
{
    for (const Window& w : m_windows)
        m_snapRects.append(w.second);
    m_snapRects += m_screens;
}

// Eighty percent of the largest screen's area: a 1920 by 1080 screen gives 1658880. Rectangles of
// that size or more are passed over; with no screens the limit is 0 and no window qualifies.
qint64 HoverChain::sizeLimit() const
{
    qint64 limit = 0;
    for (const QRect& s : m_screens)
        limit = std::max(limit, qint64(double(s.width()) * s.height() * 0.8));
    return limit;
}

QRect HoverChain::windowAt(const QPoint& pos) const
{
    const qint64 limit = sizeLimit();
    for (const QRect& r : m_snapRects) {
        if (r.contains(pos) && area(r) < limit)
            return r;
    }
    return QRect();
}

void HoverChain::rebuild(const QPoint& pos, bool keepCurrent)
{
    const QRect prev = m_rect;
    m_lastPos = pos;
    const qint64 limit = sizeLimit();
    const quint64 prevWindow = m_hoveredWindow;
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
        m_hoveredWindow = hovered->first;
        if (m_hoveredWindow != prevWindow)
            m_wheeled = false;
        if (m_hoveredWindow != 0) {
            const QRect w = hovered->second;
            const auto it = m_elements.constFind(m_hoveredWindow);
            // Asked again on each rebuild until addElements has stored an entry for the window,
            // even an empty one.
            if (it == m_elements.constEnd())
                UiaRegionService::instance().requestWindow(m_hoveredWindow);
            QRect best = w;
            qint64 bestArea = -1;
            if (it != m_elements.constEnd()) {
                for (const QRect& e : *it) {
                    if (!e.contains(pos))
                        continue;
                    const QRect c = e.intersected(w);
                    if (c.isEmpty() || !c.contains(pos))
                        continue;
                    // Insets from the window's four edges. More than 24 px on some side makes the
                    // element a choice of its own; otherwise an inset of 3 to 24 px lets it stand
                    // in for the window's rectangle, the largest such element winning. One 8 px in
                    // on three sides replaces the window, one 40 px below its top is added beside
                    // it.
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
        m_hoveredWindow = 0;
        if (prevWindow != 0)
            m_wheeled = false;
    }
    if (candidates.isEmpty()) {
        const QRect r = windowAt(pos);
        if (!r.isNull())
            candidates.append(r);
    }
    // The largest screen is over the size limit, so windowAt cannot return it; here a screen
    // counts whatever its size.
    if (candidates.isEmpty()) {
        for (const QRect& s : m_screens) {
            if (s.contains(pos)) {
                candidates.append(s);
                break;
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QRect& a, const QRect& b) { return area(a) < area(b); });
    QList<QRect> chain;
    for (const QRect& c : candidates) {
        // The list is sorted by now, so of two near-equal rectangles the smaller stays.
        const bool dup = std::any_of(chain.begin(), chain.end(), [&c](const QRect& k) {
            return std::abs(k.left() - c.left()) <= 2 && std::abs(k.top() - c.top()) <= 2
                && std::abs(k.right() - c.right()) <= 2 && std::abs(k.bottom() - c.bottom()) <= 2;
        });
        if (!dup)
            chain.append(c);
    }
    m_chain = chain;
    const int n = chain.size();
    if (!keepCurrent || prev.isNull()) {
        // The largest is the default. After a wheel step the old position is kept, clamped to the
        // new length: index 2 in a chain of two becomes 1.
        int idx = std::max(n - 1, 0);
        if (m_wheeled)
            idx = std::max(0, std::min(m_index, idx));
        m_index = idx;
        m_rect = n > 0 ? chain.at(idx) : QRect();
        return;
    }
    int bestIdx = -1;
    // Shared area over combined area must exceed 0.9. Against a previous 100 by 100, a 100 by 95
    // rectangle inside it scores 0.95 and takes over; 100 by 90 scores exactly 0.9 and does not.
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
        m_index = bestIdx;
        m_rect = chain.at(bestIdx);
        return;
    }
    // Nothing is close enough, so the old pick joins the chain at its place by area, which keeps
    // the smallest-first order the wheel relies on.
    int at = 0;
    while (at < m_chain.size() && area(m_chain.at(at)) < area(prev))
        ++at;
    m_chain.insert(at, prev);
    m_index = at;
    m_rect = prev;
}

bool HoverChain::wheel(int dy)
{
    if (m_chain.size() < 2 || dy == 0)
        return false;
    if (dy > 0)
        m_index = std::min(m_index + 1, int(m_chain.size()) - 1);
    else
        m_index = std::max(m_index - 1, 0);
    m_wheeled = true;
    m_rect = m_chain.at(m_index);
    return true;
}

void HoverChain::clear()
{
    // A null rectangle makes the next rebuild pick afresh even with keepCurrent. Stored elements
    // stay, so they need not be requested again.
    m_rect = QRect();
    m_chain.clear();
}

bool HoverChain::addElements(quint64 window, const QList<QRect>& local)
{
    const bool ours =
        std::any_of(m_windows.begin(), m_windows.end(), [window](const Window& w) { return w.first == window; });
    if (!ours)
        return false;
    QList<QRect> kept;
    for (const QRect& r : local) {
        if (std::min(r.width(), r.height()) >= 100)
            kept.append(r);
    }
    m_elements.insert(window, kept);
    return true;
}

}  // namespace tessary
