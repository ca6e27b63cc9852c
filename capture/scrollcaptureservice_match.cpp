// Where a new frame of a scroll capture belongs: row comparison with noise
// allowed, the overlap search, rows that do not scroll, and the frame's placement.

#include "capture/scrollcaptureservice.h"

#include "capture/scrollcaptureservice_pixels.h"
#include "core/logging.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessary {

namespace {

constexpr int kScrollEdgeMargin = 32;      // rows at the top and bottom a match must stay clear of
constexpr int kScrollWindowRows = 128;  // rows compared per candidate offset
constexpr int kScrollSkipRightCols = 24;   // a scrollbar lives there; it moves on its own

// |ΔR| + |ΔG| + |ΔB| of n pixels; alpha never counts.
quint64 rgbSadPixels(const uchar* a, const uchar* b, int n)
{
    quint64 sum = 0;
    int x = 0;
#if defined(__SSE2__)
    // Four pixels per step: the byte-wise absolute differences of sixteen
    // bytes, summed by the hardware, with the alpha bytes masked off first.
    const __m128i mask = _mm_set1_epi32(0x00ffffff);
    __m128i acc = _mm_setzero_si128();
    int pending = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i va = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4 * x)), mask);
        const __m128i vb = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4 * x)), mask);
        acc = _mm_add_epi64(acc, _mm_sad_epu8(va, vb));
        ++pending;
    }
    (void)pending;
    alignas(16) quint64 lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    sum = lanes[0] + lanes[1];
#else
    for (; x + 4 <= n; x += 4) {
        const uchar* pa = a + 4 * x;
        const uchar* pb = b + 4 * x;
        for (int k = 0; k < 16; k += 4)
            sum += quint64(std::abs(pa[k] - pb[k]) + std::abs(pa[k + 1] - pb[k + 1]) +
                           std::abs(pa[k + 2] - pb[k + 2]));
    }
#endif
    for (; x < n; ++x) {
        const QRgb pa = reinterpret_cast<const QRgb*>(a)[x];
        const QRgb pb = reinterpret_cast<const QRgb*>(b)[x];
        sum += quint64(std::abs(qRed(pa) - qRed(pb)) + std::abs(qGreen(pa) - qGreen(pb)) +
                       std::abs(qBlue(pa) - qBlue(pb)));
    }
    return sum;
}

quint64 rowRgbSad(const QImage& a, int rowA, const QImage& b, int rowB, int maxCols)
{
    const int n = maxCols < 0 ? a.width() : std::min(a.width(), maxCols);
    if (n <= 0)
        return 0;
    return rgbSadPixels(a.constScanLine(rowA), b.constScanLine(rowB), n);
}

}  // namespace

namespace scrollpixels {

// The horizontal detail of a row: where it is lowest the seam is least visible.
quint64 seamRowEnergy(const QImage& image, int row, int n)
{
    if (n < 2)
        return 0;
    const uchar* line = image.constScanLine(row);
    return rgbSadPixels(line + 4, line, n - 1);
}

int scrollColsCompared(int width)
{
    return std::max(1, width - kScrollSkipRightCols);
}

}  // namespace scrollpixels

namespace {

using scrollpixels::scrollColsCompared;

// A pixel counts as changed when one of its channels moved by more than
// this: gradients and dithering stay equal, a glyph's edge does not.
constexpr int kPixelTolerance = 16;
// Noise that an overlap may hold and still agree: a blinking caret, a
// spinner. Up to two patches of changed pixels, each within a square of
// this many logical pixels; the changed rows of a wrongly placed page of
// text (a different line number on every line) are many more.
constexpr int kNoisePatches = 2;
constexpr int kNoiseSpan = 40;

int noiseSpanFor(qreal dpr)
{
    return int(std::lround(kNoiseSpan * std::max<qreal>(1.0, dpr)));
}

// The first and last changed pixel of a row, or false when none changed.
bool changedSpan(const uchar* a, const uchar* b, int n, int* left, int* right)
{
    const auto* pa = reinterpret_cast<const QRgb*>(a);
    const auto* pb = reinterpret_cast<const QRgb*>(b);
    int first = -1;
    int last = -1;
    for (int x = 0; x < n; ++x) {
        if (pa[x] == pb[x])
            continue;
        if (std::abs(qRed(pa[x]) - qRed(pb[x])) > kPixelTolerance ||
            std::abs(qGreen(pa[x]) - qGreen(pb[x])) > kPixelTolerance ||
            std::abs(qBlue(pa[x]) - qBlue(pb[x])) > kPixelTolerance) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    if (first < 0)
        return false;
    *left = first;
    *right = last;
    return true;
}

bool rowsEqual(const uchar* a, const uchar* b, int n)
{
    int l = 0;
    int r = 0;
    return std::memcmp(a, b, size_t(n) * 4) == 0 || !changedSpan(a, b, n, &l, &r);
}

enum class Agreement { Same, Noisy, Differs };

// Changed pixels that a run of rows may hold and still count as the same
// but for noise: up to kNoisePatches patches, each within `span` rows and
// `span` columns.
class NoiseBudget {
public:
    explicit NoiseBudget(int span, int patches = kNoisePatches) : m_span(span), m_maxPatches(patches) {}
    // Row i (counted from the run's start) changed from column left to
    // right; false once the budget is spent.
    bool take(int i, int left, int right)
    {
        if (m_patches > 0 && i - m_patchTop < m_span) {
            m_left = std::min(m_left, left);
            m_right = std::max(m_right, right);
        } else {
            if (++m_patches > m_maxPatches)
                return false;
            m_patchTop = i;
            m_left = left;
            m_right = right;
        }
        return m_right - m_left < m_span;
    }
    bool clean() const { return m_patches == 0; }

private:
    int m_span;
    int m_maxPatches;
    int m_patches = 0;
    int m_patchTop = 0;
    int m_left = 0;
    int m_right = 0;
};

// Rows of a and b side by side (a's from rowA, b's from rowB, both stepping
// by `dir`), for as long as they agree but for noise the budget allows: the
// number of rows that do, at most `rows`.
int rowsWithinBudget(const QImage& a, int rowA, const QImage& b, int rowB, int dir, int rows, int cols,
                     NoiseBudget& budget)
{
    for (int n = 0; n < rows; ++n) {
        const uchar* la = a.constScanLine(rowA + dir * n);
        const uchar* lb = b.constScanLine(rowB + dir * n);
        if (std::memcmp(la, lb, size_t(cols) * 4) == 0)
            continue;
        int left = 0;
        int right = 0;
        if (changedSpan(la, lb, cols, &left, &right) && !budget.take(n, left, right))
            return n;
    }
    return rows;
}

// Rows a[rowA …] against b[rowB …], every one of them over the compared
// columns: the same, the same but for noise (patches within `span`; none
// with a span of 0), or different.
Agreement compareRows(const QImage& a, int rowA, const QImage& b, int rowB, int rows, int cols, int span)
{
    NoiseBudget budget(span);
    if (rowsWithinBudget(a, rowA, b, rowB, +1, rows, cols, budget) < rows)
        return Agreement::Differs;
    return budget.clean() ? Agreement::Same : Agreement::Noisy;
}

// The first `rows` rows of an image, sharing its memory.
QImage topRows(const QImage& image, int rows)
{
    QImage view(image.constScanLine(0), image.width(), rows, image.bytesPerLine(), image.format());
    view.setDevicePixelRatio(image.devicePixelRatio());
    return view;
}

// The first pass: the window (the last W rows of `previous`) slid over
// `next`, scored by the sum of absolute differences with early abandoning.
struct OverlapSearch {
    enum Verdict { NoRoom, OverThreshold, Ambiguous, Unique };
    Verdict verdict = NoRoom;
    int bestY = -1;
    int window = 0;
    int firstCandidate = 0;
    int lastCandidate = -1;
    quint64 best = 0;
    quint64 second = 0;
    quint64 threshold = 0;
};

OverlapSearch searchOverlap(const QImage& previous, const QImage& next, int topMargin, int bottomMargin)
{
    OverlapSearch out;
    if (previous.isNull() || next.isNull() || previous.width() != next.width() ||
        previous.format() != QImage::Format_RGB32 || next.format() != QImage::Format_RGB32)
        return out;
    const int room = next.height() - topMargin - bottomMargin;
    const int W = std::min({kScrollWindowRows, previous.height(), std::max(room, 0)});
    if (W < 32)
        return out;
    const int lastCandidate = next.height() - bottomMargin - W;
    if (topMargin > lastCandidate)
        return out;
    out.window = W;
    out.firstCandidate = topMargin;
    out.lastCandidate = lastCandidate;
    const int cols = scrollColsCompared(previous.width());
    const qint64 wide = qint64(cols) * 765;
    out.threshold = wide > 1599999 ? 80000 : quint64(wide / 20);
    const int base = previous.height() - W;

    constexpr quint64 kNone = std::numeric_limits<quint64>::max();
    quint64 best = kNone;
    quint64 second = kNone;
    int bestY = -1;
    const quint64 slack = quint64(W) * quint64(cols);
    for (int y = topMargin; y <= lastCandidate; ++y) {
        // A candidate is given up once it passes the second-best score, or
        // once it is so far above the best that it can neither win nor make
        // the match ambiguous (best only falls, so that stays true): the
        // outcome is the same as with the full sums, at a fraction of the rows.
        const quint64 clear = best == kNone ? kNone : best * 3 / 2 + slack;
        const quint64 bound = std::min(second, clear);
        quint64 sum = 0;
        bool abandoned = false;
        for (int i = 0; i < W; ++i) {
            sum += rowRgbSad(previous, base + i, next, y + i, cols);
            if (sum > bound) {
                abandoned = true;
                break;
            }
        }
        if (abandoned)
            continue;
        if (sum < best) {
            second = best;
            best = sum;
            bestY = y;
        } else {
            second = std::min(second, sum);
        }
    }
    out.best = best;
    out.second = second;
    out.bestY = bestY;
    if (best / quint64(W) > out.threshold)
        out.verdict = OverlapSearch::OverThreshold;
    else if (second != kNone && best * 3 / 2 + slack >= second)
        out.verdict = OverlapSearch::Ambiguous;
    else
        out.verdict = OverlapSearch::Unique;
    return out;
}

// Every window position in [first, last] whose score stays within bound.
QList<int> windowsWithin(const QImage& previous, const QImage& next, int W, int first, int last, quint64 bound)
{
    QList<int> out;
    const int cols = scrollColsCompared(previous.width());
    const int base = previous.height() - W;
    for (int y = first; y <= last; ++y) {
        quint64 sum = 0;
        int i = 0;
        for (; i < W && sum <= bound; ++i)
            sum += rowRgbSad(previous, base + i, next, y + i, cols);
        if (i == W && sum <= bound)
            out.append(y);
    }
    return out;
}

// How well one placement holds: frame rows [header, edge) laid over the
// stitched rows that end at `stitched` (the canvas row above the fixed
// footer), edge being the frame row where those end. Every row of the
// overlap is compared.
Agreement placementAgreement(const QImage& stitched, const QImage& frame, int header, int edge, int span)
{
    const int rows = edge - header;
    const int from = stitched.height() - rows;
    if (rows <= 0 || from < 0)
        return Agreement::Differs;
    return compareRows(stitched, from, frame, header, rows, scrollColsCompared(frame.width()), span);
}

struct Placement {
    int y;       // frame row of the window's top
    int window;  // rows of the window
    int edge;    // frame row where the stitched rows end
};

// One reading of the frame, with `header` and `footer` rows that do not
// scroll: where it lies on what is stitched, found by the fast first pass and
// then held against every row of the overlap.
ScrollCaptureService::FrameAnalysis placeFrame(const QImage& accumulated, const QImage& frame, bool isFinal,
                                               int header, int footer, int expectedRows, bool moved)
{
    using SCS = ScrollCaptureService;
    SCS::FrameAnalysis out;
    out.result = SCS::TrackingLost;
    out.header = header;
    out.footer = footer;
    const int h = frame.height();
    const int stitchedRows = accumulated.height() - footer;
    if (header < 0 || footer < 0 || stitchedRows - header < 32 || h - header - footer < 64)
        return out;
    // The stitched rows above the last frame's fixed footer, and the frame
    // above its own.
    const QImage stitched = topRows(accumulated, stitchedRows);
    const QImage moving = topRows(frame, h - footer);
    const int bottom = moving.height();
    const int span = noiseSpanFor(frame.devicePixelRatio());
    const int cols = scrollColsCompared(frame.width());
    // The rows a match stays clear of at the top: a fixed header does that
    // job when it is taller.
    const int topMargin = std::max(kScrollEdgeMargin, header);

    QList<Placement> same;
    QList<Placement> noisy;
    const auto consider = [&](int y, int window) {
        const int edge = y + window;
        for (const QList<Placement>* list : {&same, &noisy})
            for (const Placement& p : *list)
                if (p.edge == edge)
                    return;
        switch (placementAgreement(stitched, frame, header, edge, span)) {
        case Agreement::Same: same.append({y, window, edge}); break;
        case Agreement::Noisy: noisy.append({y, window, edge}); break;
        case Agreement::Differs: break;
        }
    };
    // A window holding only noise scores at most this.
    const quint64 noiseScore = quint64(kNoisePatches) * quint64(span) * quint64(span) * 765;

    // Stitchable placements: the first pass's answer when every row of its
    // overlap agrees; otherwise every placement whose window comes close.
    const OverlapSearch first =
        searchOverlap(stitched, moving, topMargin, isFinal ? 0 : kScrollEdgeMargin);
    bool settled = false;
    if (first.window > 0) {
        if (first.verdict == OverlapSearch::Unique)
            consider(first.bestY, first.window);
        settled = !same.isEmpty();
        if (!settled) {
            quint64 bound = noiseScore;
            if (first.verdict != OverlapSearch::OverThreshold && first.bestY >= 0)
                bound = std::max(bound, first.best * 3 / 2 + quint64(first.window) * quint64(cols));
            for (int y : windowsWithin(stitched, moving, first.window, first.firstCandidate, first.lastCandidate,
                                       bound))
                consider(y, first.window);
        }
    }
    // Smaller movements, inside the bottom margin: kept for a later frame.
    // Looked at beside a stitchable placement too, since content that
    // repeats may fit both.
    if (!isFinal) {
        const int room = bottom - topMargin;
        const int window = std::min({kScrollWindowRows, stitched.height(), std::max(room, 0)});
        if (window >= 32) {
            const int lo = std::max(topMargin, bottom - kScrollEdgeMargin + 1 - window);
            if (settled) {
                // Beside an exact placement only another exact one counts:
                // each is dropped at its first row that differs.
                for (int y = lo; y <= bottom - window; ++y)
                    if (placementAgreement(stitched, frame, header, y + window, 0) == Agreement::Same)
                        same.append({y, window, y + window});
            } else {
                for (int y : windowsWithin(stitched, moving, window, lo, bottom - window, noiseScore))
                    consider(y, window);
            }
        }
    }

    // An exact overlap beats one that agrees only but for noise.
    const QList<Placement>& pool = same.isEmpty() ? noisy : same;
    out.agreeing = int(pool.size());
    if (pool.isEmpty())
        return out;
    const Placement* chosen = pool.size() == 1 ? &pool.first() : nullptr;
    // Several agree (repeated rows, a blank stretch): the one the steady
    // steps so far point at, else none.
    if (!chosen && expectedRows > 0)
        for (const Placement& p : pool)
            if (bottom - p.edge == expectedRows)
                chosen = &p;
    if (!chosen) {
        out.result = SCS::Ambiguous;
        return out;
    }
    out.newRows = bottom - chosen->edge;
    if (out.newRows == 0) {
        // Nothing new. Not "no motion" when the frame did change: it came
        // back to where the stitching stands (after a lost frame, say).
        out.result = !isFinal && moved ? SCS::Deferred : SCS::NoMotion;
        return out;
    }
    if (!isFinal && out.newRows < kScrollEdgeMargin) {
        out.result = SCS::Deferred;
        return out;
    }
    out.result = SCS::Stitched;
    out.offset = chosen->y;
    out.window = chosen->window;
    return out;
}

// How many rows, from one end of two images inward, agree place for place:
// a's rows from rowA and b's from rowB, stepping by `dir`, at most `limit`.
// With a span, rows that differ in one patch of noise within it (a caret
// that blinks, or turns hollow when its window loses the focus) count as
// agreeing too. One patch only: rows of text that differ in a line number
// look like noise too, and a band of them taken for fixed would hide a
// real change or shorten the reach of the match.
int edgeRowsAgreeing(const QImage& a, int rowA, const QImage& b, int rowB, int dir, int limit, int cols, int span)
{
    NoiseBudget budget(span, 1);
    return rowsWithinBudget(a, rowA, b, rowB, dir, limit, cols, budget);
}

// Rows at the top and the bottom that a frame shares with another image
// (what is stitched, or the previous frame), row for row at the same place:
// a page's fixed header and footer (or, harmlessly, content that happens to
// look the same there).
struct FixedBands {
    int header = 0;
    int footer = 0;
};

// How many rows the two bands may take together: only rows that lie in both
// images are read (either may be the taller), and at least 96 rows of the
// frame are left to scroll. -1 when the images cannot be compared.
int fixedRowsLimit(const QImage& other, const QImage& frame)
{
    if (other.isNull() || other.width() != frame.width())
        return -1;
    return std::min(frame.height() - 96, other.height());
}

int headerRows(const QImage& other, const QImage& frame, int span, int limit)
{
    return edgeRowsAgreeing(other, 0, frame, 0, +1, limit, scrollColsCompared(frame.width()), span);
}

int footerRows(const QImage& other, const QImage& frame, int span, int limit)
{
    return edgeRowsAgreeing(other, other.height() - 1, frame, frame.height() - 1, -1, limit,
                            scrollColsCompared(frame.width()), span);
}

// The rows that differ place for place right after a fixed band that ends
// `from` rows from one end, when they are no more than `maxRun` and rows
// that agree follow: a status line whose text changed (a pager's first
// prompt names the file, the next ones are ":"), between its padding and
// the gap above its letters. 0 when there is no such run.
int changedLineRows(const QImage& other, const QImage& frame, bool fromTop, int from, int limit, int maxRun)
{
    const int cols = scrollColsCompared(frame.width());
    int n = from;
    for (; n < limit && n - from <= maxRun; ++n) {
        const uchar* la = other.constScanLine(fromTop ? n : other.height() - 1 - n);
        const uchar* lb = frame.constScanLine(fromTop ? n : frame.height() - 1 - n);
        if (rowsEqual(la, lb, cols))
            break;
    }
    if (n == from || n >= limit || n - from > maxRun)
        return 0;
    return n - from;
}

// The readings of the fixed rows worth a try, most likely first: rows equal
// to what is stitched; then one end read with noise allowed (a terminal's
// status line with its cursor); then the bottom (or top) as it stayed since
// the previous frame, for a footer that changed after the image's own was
// stitched; then a fixed band with one changed line of text at its inner
// edge.
QList<FixedBands> fixedBandReadings(const QImage& accumulated, const QImage& previousFrame, const QImage& frame,
                                    int span)
{
    QList<FixedBands> out;
    const int limit = fixedRowsLimit(accumulated, frame);
    if (limit <= 0)
        return out;
    const auto add = [&](int header, int footer) {
        if (header + footer >= limit || (header == 0 && footer == 0))
            return;
        for (const FixedBands& b : std::as_const(out))
            if (b.header == header && b.footer == footer)
                return;
        out.append({header, footer});
    };
    const int top = headerRows(accumulated, frame, 0, limit);
    const int bottom = footerRows(accumulated, frame, 0, limit - top);
    add(top, bottom);
    add(top, footerRows(accumulated, frame, span, limit - top));
    add(headerRows(accumulated, frame, span, limit - bottom), bottom);
    const int previousLimit = std::min(limit, fixedRowsLimit(previousFrame, frame));
    if (previousLimit > 0) {
        add(top, footerRows(previousFrame, frame, span, previousLimit - std::min(top, previousLimit)));
        add(headerRows(previousFrame, frame, span, previousLimit - std::min(bottom, previousLimit)), bottom);
    }
    if (const int run = changedLineRows(accumulated, frame, false, bottom, limit - top, span))
        add(top, bottom + run);
    if (const int run = changedLineRows(accumulated, frame, true, top, limit - bottom, span))
        add(top + run, bottom);
    return out;
}

}  // namespace

ScrollCaptureService::FrameAnalysis ScrollCaptureService::analyzeFrame(const QImage& accumulated,
                                                                       const QImage& previousFrame,
                                                                       const QImage& frame, bool isFinal,
                                                                       const ScrollContext& context)
{
    FrameAnalysis out;
    if (accumulated.isNull() || frame.isNull())
        return out;
    if (accumulated.width() != frame.width()) {
        out.result = TrackingLost;
        return out;
    }
    // No motion: every row as it was in the previous frame, but for noise.
    // The final frame is never "no motion" against the previous raw frame:
    // that one may have been deferred, and its rows are still missing. An
    // unmoved final frame ends as no motion through the overlap below.
    bool moved = false;
    if (!previousFrame.isNull() && previousFrame.size() == frame.size()) {
        const bool still = compareRows(previousFrame, 0, frame, 0, frame.height(), scrollColsCompared(frame.width()),
                                       noiseSpanFor(frame.devicePixelRatio())) != Agreement::Differs;
        if (still && !isFinal) {
            out.result = NoMotion;
            return out;
        }
        moved = !still;
    }
    out = placeFrame(accumulated, frame, isFinal, context.header, context.footer, context.expectedRows, moved);
    if (out.result != TrackingLost)
        return out;
    // Nowhere with the rows known not to scroll: maybe the page has a fixed
    // header or footer that this frame shows us.
    for (const FixedBands& bands :
         fixedBandReadings(accumulated, previousFrame, frame, noiseSpanFor(frame.devicePixelRatio()))) {
        if (bands.header == context.header && bands.footer == context.footer)
            continue;
        const FrameAnalysis fixed =
            placeFrame(accumulated, frame, isFinal, bands.header, bands.footer, context.expectedRows, moved);
        if (fixed.result != TrackingLost)
            return fixed;
    }
    return out;
}

int ScrollCaptureService::findOverlapOffsetImpl(const QImage& previous, const QImage& next, int topMargin,
                                                int bottomMargin)
{
    const OverlapSearch s = searchOverlap(previous, next, topMargin, bottomMargin);
    switch (s.verdict) {
    case OverlapSearch::NoRoom:
        return -1;
    case OverlapSearch::OverThreshold:
        qCWarning(txService) << "ScrollCapture · best SAD over threshold" << "bestAvgPerRow =" << s.best / quint64(s.window)
                             << "threshold =" << s.threshold << "(bestY =" << s.bestY << ")";
        return -1;
    case OverlapSearch::Ambiguous:
        qCWarning(txService) << "ScrollCapture · ambiguous match (second too close)" << "bestSad =" << s.best
                             << "secondBestSad =" << s.second << "(bestY =" << s.bestY << ")";
        return -1;
    case OverlapSearch::Unique:
        break;
    }
    qCDebug(txService) << "ScrollCapture · overlap found" << "y =" << s.bestY
                       << "bestAvgPerRow =" << s.best / quint64(s.window) << "threshold =" << s.threshold;
    return s.bestY;
}

}  // namespace tessary
