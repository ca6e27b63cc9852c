#include "ocr/engine/screentext.h"
#include "ocr/engine/screenmask.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace tessary::ocrengine {

int groundOf(const Gray& image, const Box& box)
{
    std::array<int, 256> hist{};
    const int left = std::max(0, box.left), right = std::min(image.width - 1, box.right);
    for (int y = std::max(0, box.top); y <= std::min(image.height - 1, box.bottom); ++y) {
        const uint8_t* r = image.pixels.data() + size_t(y) * size_t(image.width);
        for (int x = left; x <= right; ++x)
            ++hist[r[x]];
    }
    return int(std::max_element(hist.begin(), hist.end()) - hist.begin());
}

namespace {

// Grounds this far apart are two panels (a list beside a form).
constexpr int kPanelStep = 8;
// Empty columns at least this wide, in multiples of the text height, part
// columns of text; narrower gaps are spaces inside a line.
constexpr double kColumnGap = 2.5;
constexpr int kMinColumnGap = 24;
constexpr int kMinLineHeight = 5;

struct Run {
    int start;
    int end;  // inclusive
};

// Runs of non-empty entries of a profile.
std::vector<Run> occupied(const std::vector<int>& profile)
{
    std::vector<Run> runs;
    int i = 0;
    const int n = int(profile.size());
    while (i < n) {
        if (!profile[size_t(i)]) {
            ++i;
            continue;
        }
        const int s = i;
        while (i < n && profile[size_t(i)])
            ++i;
        runs.push_back({s, i - 1});
    }
    return runs;
}

class Cutter {
public:
    Cutter(const Mask& m, const Gray& g, const std::vector<uint8_t>& rules)
        : m_mask(m)
        , m_gray(g)
        , m_rules(rules)
    {
        m_lineHeight = stripLineHeight();
    }

    // Bands that hold more than one line, their rows touching through an
    // underscore, a descender or a tall glyph, are as tall as two or more
    // of the page's lines: they are cut where the fewest strokes cross.
    void finish(std::vector<TextLine>* out)
    {
        // The strips' bands are often less than a whole line (letters
        // without ascenders or descenders): the line's height is that of
        // the bands found whole that are no taller than one line could be.
        int typical = m_lineHeight;
        std::vector<int> single;
        for (const Box& b : m_leaves) {
            if (b.height() * 10 < m_lineHeight * 16)
                single.push_back(b.height());
        }
        if (!single.empty()) {
            std::nth_element(single.begin(), single.begin() + long(single.size() / 2), single.end());
            typical = std::max(typical, single[single.size() / 2]);
        }
        for (const Box& b : m_leaves) {
            if (typical >= kMinLineHeight && b.height() * 10 >= typical * 16)
                splitTouching(b, typical, out);
            else
                emit(b, out);
        }
    }

    void cut(Box region, std::vector<TextLine>* out, int depth = 0)
    {
        std::vector<Run> rows = rowBands(region);
        if (rows.empty())
            return;
        region.top = rows.front().start;
        region.bottom = rows.back().end;
        std::vector<Run> cols = occupied(columnProfile(region));
        // The ground of the narrower region may be another grey.
        if (cols.empty())
            return;
        for (Run& c : cols) {
            c.start += region.left;
            c.end += region.left;
        }
        region.left = cols.front().start;
        region.right = cols.back().end;
        if (depth > 64) {
            m_leaves.push_back(region);
            return;
        }

        // Columns: empty gaps much wider than the text is tall.
        std::vector<int> heights;
        for (const Run& r : rows)
            heights.push_back(r.end - r.start + 1);
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        // A band of several rows whose lines overlap (two columns of
        // different line heights) is no measure of the text: the page's
        // lines bound it.
        int textHeight = heights[heights.size() / 2];
        if (m_lineHeight > 0)
            textHeight = std::min(textHeight, m_lineHeight * 3 / 2);
        const int gap = std::max(kMinColumnGap, int(std::lround(kColumnGap * textHeight)));
        std::vector<Box> columns;
        Box current = region;
        current.right = cols.front().end;
        for (size_t i = 1; i < cols.size(); ++i) {
            if (cols[i].start - cols[i - 1].end - 1 >= gap || ruleBetween(cols[i - 1].end, cols[i].start, region)) {
                columns.push_back(current);
                current.left = cols[i].start;
            }
            current.right = cols[i].end;
        }
        columns.push_back(current);

        if (columns.size() > 1 && !(rows.size() > 1 && isTable(columns))) {
            for (const Box& c : columns)
                cut(c, out, depth + 1);
            return;
        }
        if (rows.size() > 1) {
            for (const Run& r : rows) {
                Box band = region;
                band.top = r.start;
                band.bottom = r.end;
                cut(band, out, depth + 1);
            }
            return;
        }
        // One band, one column: a line, unless two lines touch (finish).
        m_leaves.push_back(region);
    }

private:
    // Whether a vertical rule (a panel's or a box's side) stands in the
    // gap between columns `a` and `b` along most of the region: however
    // narrow the gap, the two sides are apart.
    //
    // So does the edge between two panels of different grounds (a list
    // beside a form), however faint: the gap's columns near its two ends
    // are of different greys.
    bool ruleBetween(int a, int b, const Box& r) const
    {
        if (b - a < 3)
            return false;
        int n = 0;
        for (int y = r.top; y <= r.bottom; ++y) {
            const uint8_t* row = m_rules.data() + size_t(y) * size_t(m_gray.width);
            n += std::find(row + a + 1, row + b, uint8_t(2)) != row + b;
        }
        if (n * 2 >= r.height() || faintRuleBetween(a, b, r))
            return true;
        // Panels hold several lines; the columns looked at stand clear of
        // the glyphs' faint edges.
        if (b - a < 8 || r.height() < 3 * m_lineHeight)
            return false;
        const auto columnGround = [&](int x) { return ground(Box{x, r.top, x, r.bottom}); };
        return std::abs(columnGround(a + 3) - columnGround(b - 3)) >= kPanelStep;
    }

    // Whether a faint line stands in the gap along most of the region: the
    // frame of a group box, drawn a few greys off the ground, too faint for
    // the mask. A column of the gap, clear of the glyphs' faint edges, is
    // one where it is darker (or lighter) than the ground two pixels to
    // either side.
    //
    // Only beside more than a line: beside one, the stem of a faint glyph
    // the mask left out (an h in low-contrast text) looks the same.
    bool faintRuleBetween(int a, int b, const Box& r) const
    {
        if (r.height() < 2 * m_lineHeight)
            return false;
        constexpr int faint = kPanelStep;
        for (int x = a + 3; x <= b - 3; ++x) {
            int n = 0;
            for (int y = r.top; y <= r.bottom; ++y) {
                const int v = m_gray.at(x, y), before = m_gray.at(x - 2, y), after = m_gray.at(x + 2, y);
                n += (v <= before - faint && v <= after - faint) || (v >= before + faint && v >= after + faint);
            }
            if (n * 2 >= r.height())
                return true;
        }
        return false;
    }

    // The page's usual height of a line: bands of rows in narrow strips of
    // the page (with the parts of a character such as 是 joined, as in a
    // line), where the lines of columns side by side do not overlap and
    // rows touch only where an underscore or a descender does.
    int stripLineHeight() const
    {
        constexpr int strip = 48;
        std::vector<int> heights;
        for (int x = 0; x + strip / 2 <= m_gray.width; x += strip) {
            const Box b{x, 0, std::min(m_gray.width - 1, x + strip - 1), m_gray.height - 1};
            for (const Run& r : rowBands(b)) {
                const int h = r.end - r.start + 1;
                if (h >= kMinLineHeight && h <= kMaxLineHeight)
                    heights.push_back(h);
            }
        }
        if (heights.empty())
            return 0;
        std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
        return heights[heights.size() / 2];
    }

    int ground(const Box& b) const { return groundOf(m_gray, b); }

    // Ink per row: contrast pixels that differ from the region's ground.
    // The contrast mask alone reaches a pixel past the strokes, which
    // closes the gap of one or two pixels between the rows of a terminal.
    std::vector<int> rowProfile(const Box& b) const
    {
        const int bg = ground(b);
        std::vector<int> p(size_t(b.height()), 0);
        for (int y = b.top; y <= b.bottom; ++y) {
            const uint8_t* r = m_mask.row(y);
            const uint8_t* g = m_gray.pixels.data() + size_t(y) * size_t(m_gray.width);
            int n = 0;
            for (int x = b.left; x <= b.right; ++x)
                n += r[x] && std::abs(g[x] - bg) >= kEdgeStep;
            p[size_t(y - b.top)] = n;
        }
        return p;
    }

    bool ink(int x, int y, int bg) const
    {
        return m_mask.at(x, y) && std::abs(m_gray.at(x, y) - bg) >= kEdgeStep;
    }

    std::vector<int> columnProfile(const Box& b) const
    {
        const int bg = ground(b);
        std::vector<int> p(size_t(b.width()), 0);
        for (int y = b.top; y <= b.bottom; ++y) {
            const uint8_t* r = m_mask.row(y);
            const uint8_t* g = m_gray.pixels.data() + size_t(y) * size_t(m_gray.width);
            for (int x = b.left; x <= b.right; ++x)
                p[size_t(x - b.left)] += r[x] && std::abs(g[x] - bg) >= kEdgeStep;
        }
        return p;
    }

    // The region's bands of rows, with slivers (the strokes of a character
    // such as 三 standing alone, a line of dots) joined to their neighbour.
    std::vector<Run> rowBands(const Box& b) const
    {
        std::vector<Run> runs = occupied(rowProfile(b));
        for (Run& r : runs) {
            r.start += b.top;
            r.end += b.top;
        }
        bool merged = true;
        while (merged && runs.size() > 1) {
            merged = false;
            for (size_t i = 0; i < runs.size(); ++i) {
                const int h = runs[i].end - runs[i].start + 1;
                // The nearer neighbour, and whether this band is a sliver of it.
                size_t best = runs.size();
                int bestGap = 0;
                for (size_t j : {i - 1, i + 1}) {
                    if (j >= runs.size())
                        continue;
                    const int g = j < i ? runs[i].start - runs[j].end - 1 : runs[j].start - runs[i].end - 1;
                    if (best == runs.size() || g < bestGap) {
                        best = j;
                        bestGap = g;
                    }
                }
                // Underscores and underlines hang below their line: a flat
                // sliver goes with the band above it, however near the
                // next line's tops stand.
                if (i > 0 && h <= 3 && runs[i].start - runs[i - 1].end - 1 <= 2 && flat(b, runs[i])) {
                    best = i - 1;
                    bestGap = runs[i].start - runs[i - 1].end - 1;
                }
                const int nh = runs[best].end - runs[best].start + 1;
                const bool sliver = (h < 5 && bestGap <= 4) || (h * 100 < nh * 45 && bestGap * 10 <= nh * 3);
                if (!sliver)
                    continue;
                // A sliver beside its neighbour's ink rather than over it is
                // the rounded corners of a button around the text: dropped.
                // Not an underscore that begins or ends the line's text.
                if (!overlapsInk(b, runs[i], runs[best]) && !underscoreAtEnd(b, runs[i], runs[best])) {
                    if (h < 8) {
                        runs.erase(runs.begin() + long(i));
                        merged = true;
                        break;
                    }
                    continue;
                }
                runs[best].start = std::min(runs[best].start, runs[i].start);
                runs[best].end = std::max(runs[best].end, runs[i].end);
                runs.erase(runs.begin() + long(i));
                merged = true;
                break;
            }
        }
        // The parts of characters such as 是 and 三, one or two rows apart:
        // a band flatter than the glyphs in it is part of a line.
        for (size_t i = 1; i < runs.size();) {
            if (runs[i].start - runs[i - 1].end - 1 <= 2 && (flatterThanGlyphs(b, runs[i - 1]) || flatterThanGlyphs(b, runs[i]))) {
                runs[i - 1].end = runs[i].end;
                runs.erase(runs.begin() + long(i));
            } else {
                ++i;
            }
        }
        // An underscore that touches the next line's tops: the band's top
        // row holds strokes as long as a character is wide and nothing
        // else, right under the band above. Its row goes up.
        for (size_t i = 1; i < runs.size(); ++i) {
            if (runs[i].start - runs[i - 1].end - 1 > 2 || runs[i].end - runs[i].start < kMinLineHeight)
                continue;
            int moved = 0;
            while (moved < 2 && onlyLongStrokes(b, runs[i].start + moved))
                ++moved;
            if (moved > 0) {
                runs[i - 1].end = runs[i].start + moved - 1;
                runs[i].start += moved;
            }
        }
        return runs;
    }

    // Whether a band is less tall than seven tenths of the usual width of
    // its glyphs (runs of inked columns no wider than twice the band is
    // tall: wider ones are glyphs that touch).
    bool flatterThanGlyphs(const Box& r, const Run& band) const
    {
        Box b = r;
        b.top = band.start;
        b.bottom = band.end;
        const int h = b.height();
        std::vector<int> widths;
        for (const Run& c : occupied(columnProfile(b))) {
            const int cw = c.end - c.start + 1;
            if (cw <= 2 * h)
                widths.push_back(cw);
        }
        if (widths.empty())
            return false;
        std::nth_element(widths.begin(), widths.begin() + long(widths.size() / 2), widths.end());
        return h * 10 < widths[widths.size() / 2] * 7;
    }

    // Whether a row's ink is strokes at least a third of a line's height
    // long, and only those.
    bool onlyLongStrokes(const Box& r, int y) const
    {
        const int bg = ground(r);
        const int least = std::max(4, m_lineHeight / 3);
        int run = 0, strokes = 0;
        for (int x = r.left; x <= r.right + 1; ++x) {
            if (x <= r.right && ink(x, y, bg)) {
                ++run;
                continue;
            }
            if (run > 0 && run < least)
                return false;
            strokes += run > 0;
            run = 0;
        }
        return strokes > 0;
    }

    // Whether a band of a few rows holds a horizontal stroke (an
    // underscore's) several times as long as the band is tall.
    bool flat(const Box& r, const Run& band) const
    {
        const int bg = ground(r);
        const int h = band.end - band.start + 1;
        for (int y = band.start; y <= band.end; ++y) {
            int run = 0;
            for (int x = r.left; x <= r.right; ++x) {
                run = ink(x, y, bg) ? run + 1 : 0;
                if (run >= std::max(4, 2 * h))
                    return true;
            }
        }
        return false;
    }

    // Whether band `a`, a flat stroke close under band `b`, runs on to where
    // `b`'s ink begins or ends across region `r`: an underscore before or
    // after a line's other glyphs ("__THROW", "name_"), which a monospace
    // face draws across the whole cell up to its neighbour's. A button's
    // rounded corners stand clear of the label's ink by the button's padding.
    bool underscoreAtEnd(const Box& r, const Run& a, const Run& b) const
    {
        if (a.start <= b.end || a.start - b.end - 1 > 4 || a.end - a.start + 1 > 3 || !flat(r, a))
            return false;
        Box ba = r, bb = r;
        ba.top = a.start;
        ba.bottom = a.end;
        bb.top = b.start;
        bb.bottom = b.end;
        const std::vector<Run> pa = occupied(columnProfile(ba)), pb = occupied(columnProfile(bb));
        if (pa.empty() || pb.empty())
            return false;
        // It runs a glyph's width past the letters' ink at one end only, up
        // to that ink: a link's underline or a frame's edge spans the text.
        constexpr int kTouch = 1, kPast = 3;  // columns
        const bool before = pa.front().start + kPast <= pb.front().start && pa.front().end + kTouch + 1 >= pb.front().start &&
                            pa.back().end <= pb.back().end;
        const bool after = pa.back().end >= pb.back().end + kPast && pa.back().start - kTouch - 1 <= pb.back().end &&
                           pa.front().start >= pb.front().start;
        return before || after;
    }

    // Whether most of the ink of band `a` stands within the columns that
    // band `b` has ink in, both across region `r`.
    bool overlapsInk(const Box& r, const Run& a, const Run& b) const
    {
        Box ba = r, bb = r;
        ba.top = a.start;
        ba.bottom = a.end;
        bb.top = b.start;
        bb.bottom = b.end;
        const std::vector<int> pa = columnProfile(ba), pb = columnProfile(bb);
        int first = -1, last = -1;
        for (int x = 0; x < int(pb.size()); ++x) {
            if (pb[size_t(x)]) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        int inside = 0, all = 0;
        for (int x = 0; x < int(pa.size()); ++x) {
            all += pa[size_t(x)];
            if (x >= first && x <= last)
                inside += pa[size_t(x)];
        }
        return first >= 0 && inside * 2 >= all;
    }

    // Columns whose rows pair up at the same heights are the cells of a
    // table or a form, read row by row rather than column by column.
    bool isTable(const std::vector<Box>& columns) const
    {
        std::vector<std::vector<Run>> bands;
        for (const Box& c : columns)
            bands.push_back(rowBands(c));
        size_t paired = 0, total = 0;
        for (size_t i = 0; i + 1 < bands.size(); ++i) {
            for (const Run& a : bands[i]) {
                ++total;
                for (const Run& b : bands[i + 1]) {
                    if (std::abs(a.start - b.start) <= 3 && std::abs(a.end - b.end) <= 3) {
                        ++paired;
                        break;
                    }
                }
            }
        }
        return total >= 2 && paired * 10 >= total * 8;
    }

    // A band of `lines` lines whose ink touches: cut between two rows near
    // each expected place, where the fewest ink pixels touch across the
    // cut and the two rows beside it hold the least ink (the valley between
    // one line's descenders and underscores and the next one's tops).
    void splitTouching(const Box& b, int typical, std::vector<TextLine>* out)
    {
        const int h = b.height();
        const int lines = std::max(2, int(std::lround(double(h) / typical)));
        const int bg = ground(b);
        const std::vector<int> p = rowProfile(b);
        const auto cost = [&](int y) {  // a cut below row b.top + y
            int touching = 0;
            for (int x = b.left; x <= b.right; ++x) {
                if (!ink(x, b.top + y, bg))
                    continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    if (nx >= b.left && nx <= b.right && ink(nx, b.top + y + 1, bg)) {
                        ++touching;
                        break;
                    }
                }
            }
            return 4 * touching + p[size_t(y)] + p[size_t(y + 1)];
        };
        // The ink of the band's fuller rows, the middles of its lines.
        std::vector<int> sorted = p;
        std::sort(sorted.begin(), sorted.end());
        const int dense = sorted[sorted.size() * 3 / 4];
        int from = 0;
        for (int i = 1; i < lines; ++i) {
            const int expected = i * h / lines;
            const int reach = std::max(2, typical / 3);
            int best = -1, bestCost = 0;
            for (int y = std::max(from + kMinLineHeight - 1, expected - reach);
                 y <= std::min(h - kMinLineHeight - 1, expected + reach); ++y) {
                const int c = cost(y);
                if (best < 0 || c < bestCost || (c == bestCost && std::abs(y - expected) < std::abs(best - expected))) {
                    best = y;
                    bestCost = c;
                }
            }
            // No valley, no cut: a large title is one line.
            if (best < 0 || std::min(p[size_t(best)], p[size_t(best + 1)]) * 4 > dense)
                continue;
            Box part = b;
            part.top = b.top + from;
            part.bottom = b.top + best;
            emitTight(part, out);
            from = best + 1;
        }
        Box last = b;
        last.top = b.top + from;
        emitTight(last, out);
    }

    // A part of a band, shrunk to the rows and columns that hold ink.
    void emitTight(Box b, std::vector<TextLine>* out) const
    {
        const std::vector<Run> rows = occupied(rowProfile(b));
        if (rows.empty())
            return;
        b.bottom = b.top + rows.back().end;
        b.top += rows.front().start;
        const std::vector<Run> cols = occupied(columnProfile(b));
        if (cols.empty())
            return;
        b.right = b.left + cols.back().end;
        b.left += cols.front().start;
        emit(b, out);
    }

    void emit(const Box& b, std::vector<TextLine>* out) const
    {
        if (b.height() < kMinLineHeight || b.height() > kMaxLineHeight || b.width() < 3)
            return;
        out->push_back({b});
    }

    const Mask& m_mask;
    const Gray& m_gray;
    const std::vector<uint8_t>& m_rules;
    std::vector<Box> m_leaves;
    int m_lineHeight = 0;
};

// Marks the lines that are the labels of push buttons: the nearest edges
// around the line's middle (removed rules, or what the mask keeps of a
// frame drawn with a bevel) are straight lines along the whole label, a
// side each way, a top and a bottom, no farther than a line's height above
// and below; no other line stands in that frame, and the blank left and
// right of the label inside it is about the same.
void markButtons(std::vector<TextLine>* lines, const Mask& mask, const std::vector<uint8_t>& rules)
{
    const int width = mask.width, height = mask.height;
    const auto edge = [&](int x, int y) { return rules[size_t(y) * size_t(width) + size_t(x)] != 0 || mask.at(x, y); };
    const auto across = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            if (!edge(x, y))
                return false;
        return true;
    };
    const auto down = [&](int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            if (!edge(x, y))
                return false;
        return true;
    };
    for (TextLine& line : *lines) {
        const Box& b = line.box;
        const int h = b.height(), midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
        const int reachAcross = std::max(24, 4 * h), reachDown = std::max(6, h);
        // From past the pixel of the mask around the strokes.
        int left = b.left - 2, right = b.right + 2, top = b.top - 2, bottom = b.bottom + 2;
        while (left >= 0 && b.left - left <= reachAcross && !edge(left, midY))
            --left;
        while (right < width && right - b.right <= reachAcross && !edge(right, midY))
            ++right;
        while (top >= 0 && b.top - top <= reachDown && !edge(midX, top))
            --top;
        while (bottom < height && bottom - b.bottom <= reachDown && !edge(midX, bottom))
            ++bottom;
        if (left < 0 || right >= width || top < 0 || bottom >= height || b.left - left > reachAcross ||
            right - b.right > reachAcross || b.top - top > reachDown || bottom - b.bottom > reachDown)
            continue;
        if (!down(left, b.top, b.bottom) || !down(right, b.top, b.bottom) || !across(top, b.left, b.right) ||
            !across(bottom, b.left, b.right))
            continue;
        const int before = b.left - left, after = right - b.right;
        if (std::abs(before - after) > std::max(3, (right - left) / 16))
            continue;
        const bool alone = std::none_of(lines->begin(), lines->end(), [&](const TextLine& other) {
            const Box& o = other.box;
            return &other != &line && o.right > left && o.left < right && o.bottom > top && o.top < bottom;
        });
        line.button = alone;
    }
}

}  // namespace

std::vector<TextLine> findLines(const Gray& image, Gray* cleaned)
{
    if (cleaned)
        *cleaned = image;
    std::vector<TextLine> lines;
    if (image.width < 3 || image.height < 3)
        return lines;
    Mask mask = contrastMask(image);
    std::vector<uint8_t> rules;
    removeRules(mask, image, &rules);
    removeChrome(mask, image, cleaned);
    Cutter cutter(mask, image, rules);
    cutter.cut(Box{0, 0, image.width - 1, image.height - 1}, &lines);
    cutter.finish(&lines);
    markButtons(&lines, mask, rules);
    return lines;
}

namespace {
Gray prepareScaled(const Gray& image, const Box& box, double at, double* scale);
}

Gray prepareLine(const Gray& image, const Box& box, double* scale)
{
    return prepareScaled(image, box, 0, scale);
}

Gray prepareLineAt(const Gray& image, const Box& box, double at)
{
    double unused = 0;
    return prepareScaled(image, box, at, &unused);
}

namespace {
int lineMargin(const Box& box)
{
    return std::max(4, box.height() / 3);
}
}  // namespace

double pictureColumn(const Box& box, double scale, double column)
{
    return column * scale + std::lround(lineMargin(box) * scale);
}

double boxColumn(const Box& box, double scale, double x)
{
    return (x - std::lround(lineMargin(box) * scale)) / scale;
}

namespace {
// The pixels of a histogram of greys within `spread` of `v`.
long greysNear(const std::array<int, 256>& hist, int v, int spread)
{
    long near = 0;
    for (int u = std::max(0, v - spread); u <= std::min(255, v + spread); ++u)
        near += hist[size_t(u)];
    return near;
}

// The grey with the most pixels within `spread` of it.
int commonGrey(const std::array<int, 256>& hist, int spread)
{
    int best = 0;
    long bestNear = -1;
    for (int v = 0; v < 256; ++v) {
        if (const long near = greysNear(hist, v, spread); near > bestNear) {
            bestNear = near;
            best = v;
        }
    }
    return best;
}

// The grey of the ground just around a line's box, on the ring of pixels
// outside it, where the line has no ink: nothing when the box touches the
// picture's edges all round or no grey holds most of the ring.
std::optional<int> groundAround(const Gray& image, const Box& box, int spread)
{
    std::array<int, 256> hist{};
    int count = 0;
    const auto add = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < image.width && y < image.height) {
            ++hist[image.at(x, y)];
            ++count;
        }
    };
    for (int x = box.left - 1; x <= box.right + 1; ++x) {
        add(x, box.top - 1);
        add(x, box.bottom + 1);
    }
    for (int y = box.top; y <= box.bottom; ++y) {
        add(box.left - 1, y);
        add(box.right + 1, y);
    }
    if (count < 8)
        return std::nullopt;
    const int grey = commonGrey(hist, spread);
    if (greysNear(hist, grey, spread) * 2 <= count)
        return std::nullopt;
    return grey;
}

Gray prepareScaled(const Gray& image, const Box& box, double at, double* scale)
{
    const int h = box.height();
    const int margin = lineMargin(box);
    // The line's ground is its most common grey, counted over a few greys
    // around each (a button's or a combo box's gradient spreads its ground
    // over several, and solid text could outnumber each one alone); its
    // ink, the greys far from the ground, tell the polarity.
    std::array<int, 256> hist{};
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x)
            ++hist[image.at(x, y)];
    }
    constexpr int spread = kEdgeStep / 4;
    int around = commonGrey(hist, spread);
    // The ink of a short line of dense ideographs (two bold ones, "确定")
    // can outnumber its ground inside its tight box: the ground is then
    // the grey around the box, where an eighth of the box or more shows
    // it too (not the window around a box that holds a button's face).
    if (const std::optional<int> outside = groundAround(image, box, spread);
        outside && std::abs(*outside - around) > kEdgeStep &&
        greysNear(hist, *outside, spread) * 8 >= long(box.width()) * h)
        around = *outside;
    int ground = around;
    for (int u = std::max(0, around - spread); u <= std::min(255, around + spread); ++u) {
        if (hist[size_t(u)] > hist[size_t(ground)])
            ground = u;
    }
    long darker = 0, lighter = 0;
    for (int v = 0; v < 256; ++v) {
        if (v < ground - kEdgeStep)
            darker += hist[size_t(v)];
        else if (v > ground + kEdgeStep)
            lighter += hist[size_t(v)];
    }
    const bool invert = lighter > darker;
    // The ink's extreme: the grey that 2 % of the ink pixels pass.
    const long inkTotal = invert ? lighter : darker;
    int ink = invert ? 255 : 0;
    long seen = 0;
    if (invert) {
        for (int v = 255; v > ground; --v) {
            seen += hist[size_t(v)];
            if (seen * 50 >= inkTotal) {
                ink = v;
                break;
            }
        }
    } else {
        for (int v = 0; v < ground; ++v) {
            seen += hist[size_t(v)];
            if (seen * 50 >= inkTotal) {
                ink = v;
                break;
            }
        }
    }
    std::array<uint8_t, 256> map{};
    const int span = std::max(1, std::abs(ground - ink));
    for (int v = 0; v < 256; ++v) {
        // Distance from the ground, as a fraction of the ink's: 0 is ground.
        // Greys within half an edge's step of the ground are ground: the faint
        // chrome of widgets, not the strokes of text.
        const int d = invert ? v - ground : ground - v;
        const int level = d < kEdgeStep / 2 ? 255 : 255 - std::clamp(d * 255 / span, 0, 255);
        map[size_t(v)] = uint8_t(level);
    }

    // Small text is scaled up so that the recogniser sees strokes, not
    // single pixels.
    const double s = at > 0 ? at : h < 16 ? 3.0 : h < 28 ? 2.0 : 1.0;
    *scale = s;
    Gray out;
    out.width = int(std::lround((box.width() + 2 * margin) * s));
    out.height = int(std::lround((h + 2 * margin) * s));
    out.pixels.assign(size_t(out.width) * size_t(out.height), 255);
    const int m = int(pictureColumn(box, s, 0));
    const int bw = int(std::lround(box.width() * s)), bh = int(std::lround(h * s));
    for (int y = 0; y < bh; ++y) {
        // Bilinear: the source position of this pixel's centre.
        const double sy = std::clamp((y + 0.5) / s - 0.5, 0.0, double(h - 1));
        const int y0 = int(sy);
        const int y1 = std::min(h - 1, y0 + 1);
        const double fy = sy - y0;
        uint8_t* dst = out.pixels.data() + size_t(y + m) * size_t(out.width) + size_t(m);
        for (int x = 0; x < bw; ++x) {
            const double sx = std::clamp((x + 0.5) / s - 0.5, 0.0, double(box.width() - 1));
            const int x0 = int(sx);
            const int x1 = std::min(box.width() - 1, x0 + 1);
            const double fx = sx - x0;
            const double a = map[image.at(box.left + x0, box.top + y0)], b = map[image.at(box.left + x1, box.top + y0)];
            const double c = map[image.at(box.left + x0, box.top + y1)], d = map[image.at(box.left + x1, box.top + y1)];
            const double v = (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
            dst[x] = uint8_t(std::lround(v));
        }
    }
    return out;
}
}  // namespace

Gray darkened(const Gray& line)
{
    // The bottom quarter of the line's ink, where underscores and
    // underlines lie: ink at three quarters of the way from the ground is
    // full ink there. (Higher up, darker marks read worse: a middle dot
    // grown by its half-covered pixels is no longer read as one.)
    Gray out = line;
    int first = -1, last = -1;
    for (int y = 0; y < line.height; ++y) {
        const uint8_t* r = line.pixels.data() + size_t(y) * size_t(line.width);
        if (std::any_of(r, r + line.width, [](uint8_t v) { return v < 128; })) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    if (first < 0)
        return out;
    for (int y = last - (last - first + 1) / 4; y < line.height; ++y) {
        uint8_t* r = out.pixels.data() + size_t(y) * size_t(line.width);
        for (int x = 0; x < line.width; ++x)
            r[x] = uint8_t(255 - std::min(255, (255 - r[x]) * 4 / 3));
    }
    return out;
}

namespace {
// The columns of a prepared line with no ink in them (darker than three
// quarters of the way to white, the faint edges of strokes too), and the
// first and last rows with ink (-1 when none).
std::vector<bool> blankColumns(const Gray& line, int* first, int* last)
{
    std::vector<bool> blank(size_t(line.width), true);
    *first = *last = -1;
    for (int y = 0; y < line.height; ++y) {
        const uint8_t* r = line.pixels.data() + size_t(y) * size_t(line.width);
        bool any = false;
        for (int x = 0; x < line.width; ++x) {
            if (r[x] < 192) {
                blank[size_t(x)] = false;
                any = true;
            }
        }
        if (any) {
            if (*first < 0)
                *first = y;
            *last = y;
        }
    }
    return blank;
}
}  // namespace

void closeGaps(Gray* line)
{
    const int w = line->width, h = line->height;
    int first = -1, last = -1;
    const std::vector<bool> blank = blankColumns(*line, &first, &last);
    if (first < 0)
        return;
    const int em = last - first + 1;
    const int widest = em * 5 / 4, kept = em * 3 / 4;
    std::vector<int> columns;  // the columns kept, left to right
    columns.reserve(size_t(w));
    int left = 0;
    while (left < w && blank[size_t(left)])
        columns.push_back(left++);
    for (int x = left; x < w;) {
        if (!blank[size_t(x)]) {
            columns.push_back(x++);
            continue;
        }
        int end = x;
        while (end < w && blank[size_t(end)])
            ++end;
        // The margin after the last ink stays as it is.
        const bool inner = end < w;
        const int run = end - x;
        const int keep = inner && run > widest ? kept : run;
        for (int k = 0; k < keep; ++k)
            columns.push_back(x + k);
        x = end;
    }
    if (int(columns.size()) == w)
        return;
    Gray out;
    out.width = int(columns.size());
    out.height = h;
    out.pixels.resize(size_t(out.width) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* r = line->pixels.data() + size_t(y) * size_t(w);
        uint8_t* o = out.pixels.data() + size_t(y) * size_t(out.width);
        for (size_t k = 0; k < columns.size(); ++k)
            o[k] = r[columns[k]];
    }
    *line = std::move(out);
}

namespace {

// Whether glyphs stand on both sides of bar `b`, within `reach` columns of
// it: ink above the bar's row in the columns beside it.
bool besideGlyphs(const Gray& line, const Box& b, int first, int reach)
{
    const auto inkIn = [&](int x0, int x1) {
        for (int x = std::max(0, x0); x <= std::min(line.width - 1, x1); ++x) {
            for (int y = first; y < b.top; ++y) {
                if (line.at(x, y) < 128)
                    return true;
            }
        }
        return false;
    };
    return inkIn(b.left - reach, b.left - 1) && inkIn(b.right + 1, b.right + reach);
}

}  // namespace

Underscores strengthenUnderscores(Gray* line)
{
    Underscores found;
    const int w = line->width, h = line->height;
    const auto inked = [&](int x, int y) { return line->at(x, y) < 200; };
    int first = -1, last = -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* r = line->pixels.data() + size_t(y) * size_t(w);
        if (std::any_of(r, r + w, [](uint8_t v) { return v < 128; })) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    const int inkHeight = last - first + 1;
    if (first < 0 || inkHeight < 8)
        return found;
    // The thickness of the line's vertical strokes: the usual run of inked
    // pixels across a row in the middle of the ink.
    std::vector<int> runs;
    for (int y = first + inkHeight / 3; y <= first + inkHeight * 2 / 3; ++y) {
        int run = 0;
        for (int x = 0; x <= w; ++x) {
            if (x < w && line->at(x, y) < 128) {
                ++run;
            } else {
                if (run > 0)
                    runs.push_back(run);
                run = 0;
            }
        }
    }
    if (runs.empty())
        return found;
    std::nth_element(runs.begin(), runs.begin() + long(runs.size() / 2), runs.end());
    const int stroke = std::max(2, runs[runs.size() / 2]);
    // The line's pitch: the most common distance between the middles of
    // neighbouring runs of inked columns (glyphs), which is the cell of a
    // monospace face and about a letter's advance in others.
    std::vector<int> middles;
    for (int x = 0, start = -1; x <= w; ++x) {
        bool any = false;
        for (int y = first; x < w && y <= last && !any; ++y)
            any = line->at(x, y) < 128;
        if (any && start < 0)
            start = x;
        if (!any && start >= 0) {
            middles.push_back(start + x - 1);  // twice the middle
            start = -1;
        }
    }
    std::vector<int> counts(size_t(inkHeight) + 1, 0);
    for (size_t i = 1; i < middles.size(); ++i) {
        const int d = (middles[i] - middles[i - 1]) / 2;
        if (d * 10 >= inkHeight * 3 && d * 10 <= inkHeight * 8)
            ++counts[size_t(d)];
    }
    int pitch = 0;
    for (int d = 1; d <= inkHeight; ++d) {
        // Neighbouring distances together: a pitch of 10.5 pixels comes
        // as 10 and 11.
        const int here = counts[size_t(d)] + (d > 1 ? counts[size_t(d - 1)] : 0);
        const int best = pitch ? counts[size_t(pitch)] + counts[size_t(pitch - 1)] : 0;
        if (here > best)
            pitch = d;
    }
    // Connected parts of the inked pixels (four neighbours) that lie in
    // the bottom part of the ink, or below it: at 11 and 12 px a terminal
    // draws the underscore under the descenders, a pixel thin and half
    // covered, lighter than any row of the letters.
    std::vector<std::pair<int, bool>> bars;  // left, between glyphs
    std::vector<int> label(size_t(w) * size_t(h), -1);
    std::vector<size_t> stack, pixels;
    const int zoneTop = last - inkHeight * 2 / 5;
    for (int y0 = zoneTop; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            const size_t start = size_t(y0) * size_t(w) + size_t(x0);
            if (!inked(x0, y0) || label[start] >= 0)
                continue;
            pixels.clear();
            stack.push_back(start);
            label[start] = 0;
            Box b{x0, y0, x0, y0};
            while (!stack.empty()) {
                const size_t at = stack.back();
                stack.pop_back();
                pixels.push_back(at);
                const int x = int(at % size_t(w)), y = int(at / size_t(w));
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
                const std::array<std::array<int, 2>, 4> steps{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
                for (const auto& [dx, dy] : steps) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || !inked(nx, ny))
                        continue;
                    const size_t n = size_t(ny) * size_t(w) + size_t(nx);
                    if (label[n] < 0) {
                        label[n] = 0;
                        stack.push_back(n);
                    }
                }
            }
            // A bar: flat, long, wholly in the bottom part, and with no ink
            // above most of it (an underline has the letters it underlines
            // above it; an underscore stands in a place of its own).
            // Its rows of full ink no more than a stroke is thick (the
            // half-covered rows beside them count for little).
            int core = 0;
            for (int y = b.top; y <= b.bottom; ++y) {
                const uint8_t* r = line->pixels.data() + size_t(y) * size_t(w);
                core += std::any_of(r + b.left, r + b.right + 1, [](uint8_t v) { return v < 128; });
            }
            const bool flatBar = b.top >= zoneTop && core <= stroke + 1 && b.height() <= stroke + 3 &&
                                 b.width() >= std::max(3 * b.height(), inkHeight * 3 / 10);
            if (!flatBar)
                continue;
            int open = 0;
            for (int x = b.left; x <= b.right; ++x) {
                bool above = false;
                for (int y = first; y < b.top - 1 && !above; ++y)
                    above = line->at(x, y) < 128;
                open += !above;
            }
            if (open * 10 < b.width() * 6)
                continue;
            bars.push_back({b.left, besideGlyphs(*line, b, first, std::max(2, (pitch ? pitch : inkHeight / 2) / 2))});
            // Full ink, as thick as the strokes, growing upwards.
            const int top = std::max(0, std::min(b.top, b.bottom - stroke + 1));
            for (int y = top; y <= b.bottom; ++y)
                std::fill(line->pixels.begin() + long(size_t(y) * size_t(w) + size_t(b.left)),
                          line->pixels.begin() + long(size_t(y) * size_t(w) + size_t(b.right) + 1), uint8_t(0));
            // Underscores side by side make one bar, which the models read
            // as one and a space: a bar of several pitches is parted at
            // each.
            const int n = pitch > 0 ? std::max(1, int(std::lround(double(b.width()) / pitch))) : 1;
            found.count += n;
            found.joined = found.joined || n > 1;
            for (int k = 1; k < n; ++k) {
                const int x = b.left + b.width() * k / n;
                const int gapw = std::max(2, pitch * 3 / 10);
                for (int y = top; y <= b.bottom; ++y) {
                    for (int g = -gapw / 2; g < gapw - gapw / 2; ++g)
                        if (x + g >= b.left && x + g <= b.right)
                            line->pixels[size_t(y) * size_t(w) + size_t(x + g)] = 255;
                }
            }
        }
    }
    std::sort(bars.begin(), bars.end());
    for (const auto& bar : bars)
        found.between.push_back(bar.second);
    return found;
}

std::vector<std::array<int, 4>> inkRuns(const Gray& line, int cut)
{
    std::vector<int> inkTop(size_t(line.width), INT_MAX), inkBottom(size_t(line.width), INT_MIN);
    for (int y = 0; y < line.height; ++y) {
        for (int x = 0; x < line.width; ++x) {
            if (line.at(x, y) < cut) {
                inkTop[size_t(x)] = std::min(inkTop[size_t(x)], y);
                inkBottom[size_t(x)] = std::max(inkBottom[size_t(x)], y);
            }
        }
    }
    std::vector<std::array<int, 4>> runs;
    for (int x = 0; x < line.width;) {
        if (inkTop[size_t(x)] == INT_MAX) {
            ++x;
            continue;
        }
        std::array<int, 4> r{x, x, INT_MAX, INT_MIN};
        for (; x < line.width && inkTop[size_t(x)] != INT_MAX; ++x) {
            r[1] = x;
            r[2] = std::min(r[2], inkTop[size_t(x)]);
            r[3] = std::max(r[3], inkBottom[size_t(x)]);
        }
        runs.push_back(r);
    }
    return runs;
}

namespace {
bool squareShape(int w, int h, int tall);
}  // namespace

std::vector<bool> ellipses(const Gray& line, bool bySquares, bool* lastInk)
{
    if (lastInk)
        *lastInk = false;
    // A dot is one run, a letter one or a few.
    struct Run {
        int x0, x1, top, bottom;
    };
    std::vector<Run> runs;
    for (const auto& [x0, x1, top, bottom] : inkRuns(line))
        runs.push_back({x0, x1, top, bottom});
    if (runs.size() < 4)
        return {};
    int tall = 0;
    for (const Run& r : runs)
        tall = std::max(tall, r.bottom - r.top + 1);
    // The letters' bottoms, and their median: the baseline, or below it
    // where descenders and brackets are many.
    std::vector<int> bottoms;
    for (const Run& r : runs) {
        if ((r.bottom - r.top + 1) * 3 > tall)
            bottoms.push_back(r.bottom);
    }
    if (bottoms.size() < 2)
        return {};
    std::vector<int> sorted = bottoms;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const int median = sorted[sorted.size() / 2];
    const auto dot = [&](const Run& r) {
        const int w = r.x1 - r.x0 + 1, h = r.bottom - r.top + 1;
        return w * 4 <= tall && h * 4 <= tall && w <= 2 * h + 1 && h <= 2 * w + 1;
    };
    // The squares' median bottom and height, where asked and found.
    std::vector<int> squareBottoms, squareHeights;
    for (const Run& r : runs) {
        if (bySquares && squareShape(r.x1 - r.x0 + 1, r.bottom - r.top + 1, tall)) {
            squareBottoms.push_back(r.bottom);
            squareHeights.push_back(r.bottom - r.top + 1);
        }
    }
    const int squaresBottom = squareBottoms.empty() ? 0 : medianOf(squareBottoms);
    const int squaresHeight = squareHeights.empty() ? 0 : medianOf(squareHeights);
    std::vector<bool> found;
    for (size_t i = 0; i + 2 < runs.size();) {
        const Run &a = runs[i], &b = runs[i + 1], &c = runs[i + 2];
        const int gap1 = b.x0 - a.x1 - 1, gap2 = c.x0 - b.x1 - 1;
        const int w = a.x1 - a.x0 + 1;
        // Three dots evenly set, nearer than a letter's width, and no fourth.
        const bool three = dot(a) && dot(b) && dot(c) && gap1 > 0 && gap2 > 0 && std::abs(gap1 - gap2) <= 1 + w / 2 &&
                           gap1 <= 3 * w + 2 && (i + 3 >= runs.size() || !dot(runs[i + 3]));
        if (!three) {
            ++i;
            continue;
        }
        const int h = a.bottom - a.top + 1;
        // Raised: a gap under the dots at least their own height, and few
        // letters ending where they end (full stops end with the letters
        // that sit on the baseline).
        const int under = std::max({a.bottom, b.bottom, c.bottom});
        const auto level = std::count_if(bottoms.begin(), bottoms.end(),
                                         [&](int y) { return std::abs(y - under) <= std::max(1, h / 2); });
        const bool aboveSquares = squareBottoms.empty() || (squaresBottom - under) * 10 >= squaresHeight * 3;
        const bool raised = median - under >= std::max(2, h) && size_t(level) * 4 < bottoms.size() && aboveSquares;
        found.push_back(raised);
        if (lastInk)
            *lastInk = i + 3 == runs.size();
        i += 3;
    }
    return found;
}

// The tallest run's height and the baseline, the median bottom of the
// letters (runs a third as tall or more); false when too few or too small
// to tell.
namespace {
// The least height of a line's tallest ink on which the shapes of its marks
// are told apart.
constexpr int kLeastTall = 8;

int tallestRun(const std::vector<std::array<int, 4>>& runs)
{
    int tall = 0;
    for (const auto& r : runs)
        tall = std::max(tall, r[3] - r[2] + 1);
    return tall;
}

bool inkBaseline(const std::vector<std::array<int, 4>>& runs, int* tall, int* baseline)
{
    *tall = tallestRun(runs);
    std::vector<int> bottoms;
    for (const auto& r : runs) {
        if ((r[3] - r[2] + 1) * 3 > *tall)
            bottoms.push_back(r[3]);
    }
    if (bottoms.size() < 2 || *tall < kLeastTall)
        return false;
    std::nth_element(bottoms.begin(), bottoms.begin() + long(bottoms.size() / 2), bottoms.end());
    *baseline = bottoms[bottoms.size() / 2];
    return true;
}
}  // namespace

std::vector<bool> midDots(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int tall = 0, baseline = 0;
    if (runs.size() < 3 || !inkBaseline(runs, &tall, &baseline))
        return {};
    // A mark between words has a space and its own blank each side: two
    // fifths of the ink's height or more. A hyphen in a date or a word,
    // beside a digit's wide blank, has less.
    const int spaceGap = std::max(2, tall * 2 / 5);
    std::vector<bool> found;
    for (size_t q = 1; q + 1 < runs.size(); ++q) {
        const auto& [x0, x1, t, b] = runs[q];
        const int w = x1 - x0 + 1, h = b - t + 1;
        const bool alone = x0 - runs[q - 1][1] - 1 >= spaceGap && runs[q + 1][0] - x1 - 1 >= spaceGap;
        const bool flat = h * 10 <= tall * 3;
        const bool raised = baseline - b >= std::max(2, tall / 8) && t - (baseline - tall) >= tall / 4;
        if (!alone || !flat || !raised)
            continue;
        // Round, or too short for a hyphen (a small dot half covering its
        // pixels keeps one row of ink); a hyphen is a third of the ink's
        // height long or more.
        const bool round = w * 2 <= h * 3 + 2 && h * 2 <= w * 3 + 2 && w * 10 <= tall * 3;
        found.push_back(round || w * 5 <= tall);
    }
    return found;
}

namespace {
// The places where a bar is lighter across its middle: two hyphens of a
// small serif face set close ("--" at 12 px) touch through their grey
// edges, where a dash is dark from end to end. Each column's darkest pixel,
// against the bar's darkest; a notch lies inside the bar, a quarter of its
// length or more from each end. Only a bar as long as two hyphens can hold
// one: a single hyphen (a third of an em, well under the letters' height)
// has a lighter middle column where it stands between pixels.
int barNotches(const Gray& line, const std::array<int, 4>& run, int tall)
{
    const auto& [x0, x1, top, bottom] = run;
    const int length = x1 - x0 + 1;
    if (length < 8 || length * 10 < tall * 6)
        return 0;
    std::vector<int> darkest(size_t(length), 255);
    for (int x = x0; x <= x1; ++x) {
        for (int y = top; y <= bottom; ++y)
            darkest[size_t(x - x0)] = std::min(darkest[size_t(x - x0)], int(line.at(x, y)));
    }
    const int dark = *std::min_element(darkest.begin(), darkest.end());
    const int light = dark + (255 - dark) / 3;
    int notches = 0;
    for (int i = length / 4; i < length - length / 4;) {
        if (darkest[size_t(i)] < light) {
            ++i;
            continue;
        }
        ++notches;
        while (i < length - length / 4 && darkest[size_t(i)] >= light)
            ++i;
    }
    return notches;
}

// Small, its foot above the middle of the letters and its head near their
// top: a quote, an apostrophe, a backquote, a star.
bool raisedMark(const std::array<int, 4>& run, int tall, int baseline)
{
    const auto& [x0, x1, t, b] = run;
    const int w = x1 - x0 + 1, h = b - t + 1;
    return w * 10 <= tall * 4 && h * 20 <= tall * 9 && (baseline - b) * 2 >= tall &&
           (t - (baseline - tall)) * 10 <= tall * 4;
}

// Whether a raised mark leans as a backquote does: the ink of its top rows
// lies left of that of its bottom rows by a fifth of its width or more. A
// straight quote stands upright; a closing curly one leans the other way.
bool backquote(const Gray& line, const std::array<int, 4>& run)
{
    const int x0 = run[0], x1 = run[1], t = run[2], b = run[3];
    const int h = b - t + 1, w = x1 - x0 + 1;
    if (h < 3 || w < 2)
        return false;
    const auto centre = [&](int y0, int y1) {
        long sum = 0, n = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const int ink = 255 - line.at(x, y);
                sum += long(ink) * x;
                n += ink;
            }
        }
        return n > 0 ? double(sum) / double(n) : 0.0;
    };
    const int third = std::max(1, h / 3);
    return (centre(b - third + 1, b) - centre(t, t + third - 1)) * 5 >= w;
}

// The quote a run of a line's ink is, or 0: a raised mark (raisedMark) with
// a quote's tick, a tenth of the ink's height or more and two pixels wide
// or more, taller than wide unless it leans as a backquote does ('`';
// '\'' for the others). Not a dot (a middle dot, the dot of an ideograph's
// part), nor a crumb of a stroke that the threshold broke off: a thin
// column of a digit's bowl, or the end of a slanted stroke ("/") that goes
// on, below it, in the run right beside it.
char quoteMark(const Gray& line, const std::vector<std::array<int, 4>>& runs, size_t q, int tall, int baseline)
{
    const int x0 = runs[q][0], x1 = runs[q][1], t = runs[q][2], b = runs[q][3];
    const int w = x1 - x0 + 1, h = b - t + 1;
    if (!raisedMark(runs[q], tall, baseline) || h * 10 < tall || w < 2)
        return 0;
    const bool leaning = backquote(line, runs[q]);
    if (!leaning && h * 10 < w * 12)
        return 0;
    const auto goesOn = [&](int x) {
        int top = 0;
        while (top < line.height && line.at(x, top) >= 128)
            ++top;
        return top >= b - 1;
    };
    if ((q > 0 && x0 - runs[q - 1][1] <= 2 && goesOn(runs[q - 1][1])) ||
        (q + 1 < runs.size() && runs[q + 1][0] - x1 <= 2 && goesOn(runs[q + 1][0])))
        return 0;
    return leaning ? '`' : '\'';
}

// Whether a run reaches below the baseline as a descender does: Latin
// letters that touch ("op", "gr") can make a run as tall and wide as an
// ideograph's square, where an ideograph stands on the baseline.
bool descends(const std::array<int, 4>& run, int tall, int baseline)
{
    return (run[3] - baseline) * 20 > tall * 3;
}

// Ink w wide and h tall shaped as an ideograph's square: nearly as tall as
// the line's tallest, and about as wide as it is tall.
bool squareShape(int w, int h, int tall)
{
    return h * 10 >= tall * 7 && w * 10 >= h * 7 && w * 10 <= h * 13;
}

// Whether two raised ticks `gap` apart are the one double quote: its ticks
// stand about a tick's width apart, two apostrophes ("''") two side
// bearings apart.
bool ticksOfOneQuote(int gap, int tall)
{
    return gap * 6 <= tall;
}
}  // namespace

int raisedMarks(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int tall = 0, baseline = 0;
    if (runs.size() < 2 || !inkBaseline(runs, &tall, &baseline))
        return 0;
    return int(std::count_if(runs.begin(), runs.end(), [&](const auto& r) { return raisedMark(r, tall, baseline); }));
}

std::vector<LatinStretch> quotedStretches(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int tall = 0, baseline = 0;
    if (runs.size() < 3 || !inkBaseline(runs, &tall, &baseline))
        return {};
    // An ideograph's square: nearly as tall as the line's ink, about as
    // wide as tall; one drawn in two parts side by side (亻 and 门) is two
    // such runs a hair apart that make one.
    const auto square = [tall](int x0, int x1, int h) { return squareShape(x1 - x0 + 1, h, tall); };
    const auto height = [](const std::array<int, 4>& r) { return r[3] - r[2] + 1; };
    std::vector<bool> ideograph(runs.size(), false);
    for (size_t q = 0; q < runs.size(); ++q) {
        if (descends(runs[q], tall, baseline))
            continue;
        if (square(runs[q][0], runs[q][1], height(runs[q]))) {
            ideograph[q] = true;
            continue;
        }
        if (q + 1 < runs.size() && !ideograph[q] && height(runs[q]) * 10 >= tall * 7 &&
            height(runs[q + 1]) * 10 >= tall * 7 && !descends(runs[q + 1], tall, baseline) &&
            (runs[q + 1][0] - runs[q][1] - 1) * 6 <= tall &&
            square(runs[q][0], runs[q + 1][1], std::max(runs[q][3], runs[q + 1][3]) - std::min(runs[q][2], runs[q + 1][2]) + 1)) {
            ideograph[q] = ideograph[q + 1] = true;
            ++q;
        }
    }
    if (std::count(ideograph.begin(), ideograph.end(), true) < 2)
        return {};
    std::vector<LatinStretch> found;
    for (size_t q = 0; q < runs.size();) {
        if (ideograph[q]) {
            ++q;
            continue;
        }
        LatinStretch s;
        s.left = q > 0 ? runs[q - 1][1] + 1 : 0;
        s.leftIdeograph = q > 0 ? std::make_pair(runs[q - 1][0], runs[q - 1][1]) : std::make_pair(-1, -1);
        // The parts of a two-part ideograph before it.
        if (q > 1 && ideograph[q - 2] && runs[q - 1][0] - runs[q - 2][1] - 1 <= tall / 6 &&
            !square(runs[q - 1][0], runs[q - 1][1], height(runs[q - 1])))
            s.leftIdeograph.first = runs[q - 2][0];
        size_t end = q;
        bool raised = false;
        for (; end < runs.size() && !ideograph[end]; ++end) {
            InkMark m;
            m.mark = quoteMark(line, runs, end, tall, baseline);
            const int before = end > 0 ? runs[end][0] - runs[end - 1][1] - 1 : INT_MAX;
            const int after = end + 1 < runs.size() ? runs[end + 1][0] - runs[end][1] - 1 : INT_MAX;
            if (m.mark == '\'' && !s.ink.empty() && s.ink.back().mark == '\'' && ticksOfOneQuote(before, tall)) {
                s.ink.back().mark = '"';
                s.ink.back().opening = after < (end > 1 ? runs[end - 1][0] - runs[end - 2][1] - 1 : INT_MAX);
                continue;
            }
            m.opening = m.mark != 0 && after < before;
            s.ink.push_back(m);
            raised = raised || m.mark != 0;
        }
        s.right = end < runs.size() ? runs[end][0] - 1 : line.width - 1;
        s.rightIdeograph = end < runs.size() ? std::make_pair(runs[end][0], runs[end][1]) : std::make_pair(-1, -1);
        if (end + 1 < runs.size() && ideograph[end + 1] && !square(runs[end][0], runs[end][1], height(runs[end])) &&
            runs[end + 1][0] - runs[end][1] - 1 <= tall / 6)
            s.rightIdeograph.second = runs[end + 1][1];
        if (raised)
            found.push_back(s);
        q = end;
    }
    return found;
}

namespace {
// Whether a tick stands as a straight quote's does, clear enough to tell it
// from a curly one: tall enough, its rows' ink centred in one column to
// within a tenth of its width, and of an even width, where a curly quote's
// head (a comma's) lies to one side of its tail and is twice as heavy.
// Its first and last rows, the antialiased ends, are left out; a tick
// under `shortest` rows is too small to tell.
bool straightTick(const Gray& line, const std::array<int, 4>& run, int shortest = 8)
{
    const int x0 = run[0], x1 = run[1], t = run[2], b = run[3];
    const int w = x1 - x0 + 1, h = b - t + 1;
    if (h < shortest)
        return false;
    double lo = 1e9, hi = -1e9;
    long least = LONG_MAX, most = 0;
    for (int y = t + 1; y < b; ++y) {
        long sum = 0, n = 0;
        for (int x = x0; x <= x1; ++x) {
            const int ink = 255 - line.at(x, y);
            sum += long(ink) * x;
            n += ink;
        }
        if (n == 0)
            return false;
        const double centre = double(sum) / double(n);
        lo = std::min(lo, centre);
        hi = std::max(hi, centre);
        least = std::min(least, n);
        most = std::max(most, n);
    }
    return (hi - lo) * 10 <= w && most <= 2 * least;
}
}  // namespace

namespace {
// Whether a raised tick is an opening curly quote's ("“"): its head, the
// heavy end, below, with a tenth as much ink again as its upper half or
// more (WenQuanYi Zen Hei's small ticks, 16 to 19 px, a fifth to a third). A straight quote's tick is as heavy all along, or tapers towards
// its foot as a wedge; a closing curly quote's head is above.
bool headBelow(const Gray& line, const std::array<int, 4>& run)
{
    const int x0 = run[0], x1 = run[1], t = run[2], b = run[3];
    const int h = b - t + 1;
    if (h < 5)
        return false;
    const auto ink = [&](int y0, int y1) {
        long n = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x)
                n += 255 - line.at(x, y);
        }
        return n;
    };
    const int half = h / 2;
    const long top = ink(t, t + half - 1), bottom = ink(b - half + 1, b);
    return top > 0 && bottom * 10 >= top * 11;
}

// The quote marks of a prepared line, left to right, as quoteMark finds
// them: each single mark as `single` tells it from its mark and its run,
// two ticks side by side (ticksOfOneQuote) as the one double quote `pair`
// tells from the two ticks' runs.
template <typename Single, typename Pair>
std::vector<char> quoteMarksOf(const Gray& line, Single single, Pair pair)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int tall = 0, baseline = 0;
    if (runs.size() < 2 || !inkBaseline(runs, &tall, &baseline))
        return {};
    std::vector<char> found;
    size_t last = runs.size();  // the run of the last single mark found
    char lastMark = 0;
    for (size_t q = 0; q < runs.size(); ++q) {
        const char mark = quoteMark(line, runs, q, tall, baseline);
        if (mark == 0)
            continue;
        if (last + 1 == q && ticksOfOneQuote(runs[q][0] - runs[last][1] - 1, tall) && lastMark == '\'' &&
            mark == '\'') {
            found.back() = pair(runs[last], runs[q]);
            last = runs.size();
            continue;
        }
        found.push_back(single(mark, runs[q]));
        lastMark = mark;
        last = q;
    }
    return found;
}

}  // namespace

std::vector<char> quoteShapes(const Gray& line)
{
    return quoteMarksOf(
        line,
        [&](char mark, const std::array<int, 4>& run) { return mark == '\'' && straightTick(line, run) ? '|' : mark; },
        [](const std::array<int, 4>&, const std::array<int, 4>&) { return '"'; });
}

std::vector<char> curlyQuoteShapes(const Gray& line)
{
    bool open = false;  // a curly quote opened and not yet closed
    return quoteMarksOf(
        line, [](char mark, const std::array<int, 4>&) { return mark; },
        [&](const std::array<int, 4>& first, const std::array<int, 4>& second) {
            // A double quote whose ticks both have their heads below opens;
            // the next one closes it, where its heads are not below.
            const bool headFirst = headBelow(line, first), headSecond = headBelow(line, second);
            if (headFirst && headSecond) {
                open = true;
                return '<';
            }
            if (open && !headFirst && !headSecond) {
                open = false;
                return '>';
            }
            open = false;
            return '"';
        });
}

std::vector<char> straightDoubleQuotes(const Gray& line)
{
    return quoteMarksOf(
        line, [](char mark, const std::array<int, 4>&) { return mark; },
        [&](const std::array<int, 4>& first, const std::array<int, 4>& second) {
            // The two ticks of a double quote tell together: each straight
            // over five rows or more, and of about one height (a quarter of
            // it apart at most), as a face draws them alike.
            const int h = second[3] - second[2], before = first[3] - first[2];
            return straightTick(line, first, 7) && straightTick(line, second, 7) &&
                           std::abs(h - before) * 4 <= std::max(h, before)
                       ? '|'
                       : '"';
        });
}

std::vector<std::string> quoteGroups(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int tall = 0, baseline = 0;
    if (runs.size() < 2 || !inkBaseline(runs, &tall, &baseline))
        return {};
    // Troff's quoting sets two backquotes or two apostrophes side by side,
    // two side bearings apart: closer than half the line's height, with no
    // other ink between them. The ticks of one double quote stand closer
    // still (ticksOfOneQuote).
    std::vector<std::string> found;
    size_t last = runs.size();  // the run of the last mark found
    for (size_t q = 0; q < runs.size(); ++q) {
        const char mark = quoteMark(line, runs, q, tall, baseline);
        if (mark == 0)
            continue;
        const int gap = last + 1 == q ? runs[q][0] - runs[last][1] - 1 : INT_MAX;
        const char shape = mark == '\'' && straightTick(line, runs[q]) ? '|' : mark;
        if (gap != INT_MAX && ticksOfOneQuote(gap, tall) && mark == '\'' && found.back().size() == 1 &&
            (found.back() == "'" || found.back() == "|"))
            found.back() = "\"";
        else if (gap != INT_MAX && gap * 2 <= tall && found.back().size() < 2)
            found.back() += shape;
        else
            found.emplace_back(1, shape);
        last = q;
    }
    return found;
}

namespace {
// The strokes of a small light face are pale: a lighter cut keeps the
// tilde and the thin slash of a home folder's "~/" whole, and finds what
// goes on of a stroke that the usual cut broke.
constexpr int kPaleCut = 192;

// A hyphen's, a dash's or a minus sign's ink: flat, above the baseline and
// below the top quarter of the tallest glyph.
bool flatBar(const std::array<int, 4>& r, int tall, int baseline)
{
    const int w = r[1] - r[0] + 1, h = r[3] - r[2] + 1;
    return h * 100 <= tall * 18 && w >= 2 * h && baseline - r[3] >= std::max(2, tall / 8) &&
           r[2] - (baseline - tall) >= tall / 4;
}
}  // namespace

std::vector<int> dashBars(const Gray& line, bool notched)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int tall = 0, baseline = 0;
    if (runs.size() < 2 || !inkBaseline(runs, &tall, &baseline))
        return {};
    const auto bar = [&](const std::array<int, 4>& r) { return flatBar(r, tall, baseline); };
    std::vector<int> groups;
    for (size_t q = 0; q < runs.size(); ++q) {
        if (!bar(runs[q]))
            continue;
        // Bars of one group stand no farther apart than twice a bar's
        // length, as a monospace face's cells set them (a hyphen, a space
        // and a hyphen of a proportional face may look alike, and are then
        // left as read: the groups no longer match the reading's).
        const int count = 1 + (notched ? barNotches(line, runs[q], tall) : 0);
        if (q > 0 && bar(runs[q - 1]) && runs[q][0] - runs[q - 1][1] - 1 <= 2 * (runs[q - 1][1] - runs[q - 1][0] + 1))
            groups.back() += count;
        else
            groups.push_back(count);
    }
    return groups;
}

std::vector<std::pair<int, int>> shortOptions(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int tall = 0, baseline = 0;
    if (runs.size() < 3 || !inkBaseline(runs, &tall, &baseline))
        return {};
    std::vector<std::pair<int, int>> found;
    for (size_t q = 0; q + 1 < runs.size(); ++q) {
        const auto& dash = runs[q];
        const auto& letter = runs[q + 1];
        // One hyphen: no wider than a Latin letter, no bar beside it ("--");
        // a sixth of the tallest glyph wide at least, where the cut leaves
        // crumbs of an ideograph's pale strokes ("十", "才").
        const int dashWidth = dash[1] - dash[0] + 1;
        if (!flatBar(dash, tall, baseline) || dashWidth * 20 > tall * 9 || dashWidth * 6 < tall ||
            (q > 0 && flatBar(runs[q - 1], tall, baseline)))
            continue;
        // One glyph of a Latin letter's size right after it: as tall as
        // the small letters at least, narrower than an ideograph.
        const int w = letter[1] - letter[0] + 1, h = letter[3] - letter[2] + 1;
        if (letter[0] - dash[1] - 1 > tall / 4 || h * 10 < tall * 4 || w * 10 > tall * 7 ||
            flatBar(letter, tall, baseline))
            continue;
        // Clear about the hyphen, up to the glyph's edge: no pale stroke
        // above or below it, where a stroke of an ideograph that the cut
        // broke into pieces goes on ("当" in a pale serif face).
        // Nor between the two, where such a stroke joins them ("十"). (The
        // grey edges of the hyphen and the glyph aside: a tenth of the
        // tallest glyph about the hyphen and before the glyph.)
        bool clear = true;
        const int edge = std::max(1, tall / 10);
        for (int x = dash[0]; clear && x < letter[0] - edge; ++x) {
            for (int y = 0; clear && y < line.height; ++y) {
                const bool beside = x <= dash[1] + edge && y >= dash[2] - edge && y <= dash[3] + edge;
                clear = beside || line.at(x, y) >= kPaleCut;
            }
        }
        if (!clear)
            continue;
        // A comma right after it, small and low, is the option's too.
        int end = letter[1];
        if (q + 2 < runs.size()) {
            const auto& c = runs[q + 2];
            if (c[0] - letter[1] - 1 <= tall / 4 && (c[1] - c[0] + 1) * 10 <= tall * 3 &&
                (c[3] - c[2] + 1) * 10 <= tall * 4 && (baseline - c[2]) * 3 <= tall)
                end = c[1];
        }
        found.emplace_back(dash[0], end);
        ++q;
    }
    return found;
}

// The mean difference, in grey levels, of a star of a rule from the mean
// of its stars, at most.
constexpr long kStarsApart = 40;

StarRule starRule(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    const auto mark = [](const std::array<int, 4>& r) {
        const int w = r[1] - r[0] + 1, h = r[3] - r[2] + 1;
        return w >= 5 && h >= 5 && w * 2 >= h && h * 2 >= w;
    };
    // An asterisk's shape, of five arms or of six, in a picture of w by h:
    // the top of its upright spoke at the middle (an "x" is blank there),
    // its upper arms spread wide a third of the way down, its bottom row
    // narrower than that (a caret's feet stand wide apart), and its lower
    // arms away from the middle in its lower third (a "+" has its stem
    // alone there).
    const auto star = [](const Gray& g) {
        const int w = g.width, h = g.height, cx = (w - 1) / 2, near = std::max(1, w / 6);
        const auto span = [&](int y, int* first, int* last) {
            *first = w;
            *last = -1;
            for (int x = 0; x < w; ++x) {
                if (g.at(x, y) < 128) {
                    *first = std::min(*first, x);
                    *last = x;
                }
            }
            return *first <= *last;
        };
        int f = 0, l = 0;
        if (!span(0, &f, &l) || l < cx - near || f > cx + near || (l - f + 1) * 2 > w)
            return false;
        bool wide = false;
        for (int y = h / 4; y <= h * 2 / 5; ++y)
            wide = wide || (span(y, &f, &l) && (l - f + 1) * 3 >= w * 2);
        if (!wide || !span(h - 1, &f, &l) || (l - f + 1) * 3 > w * 2 + 3)
            return false;
        for (int y = h * 2 / 3; y < h; ++y) {
            if (span(y, &f, &l) && (f < cx - w / 4 || l > cx + w / 4))
                return true;
        }
        return false;
    };
    const auto alike = [](int a, int b) { return std::abs(a - b) <= std::max(2, std::max(a, b) / 4); };
    StarRule best;
    for (size_t q = 0; q < runs.size();) {
        if (!mark(runs[q])) {
            ++q;
            continue;
        }
        // Marks of one size at one height and pitch.
        const auto& first = runs[q];
        const int w = first[1] - first[0] + 1, h = first[3] - first[2] + 1;
        size_t end = q + 1;
        int pitch = -1;
        for (; end < runs.size(); ++end) {
            const auto& r = runs[end];
            const int step = r[0] - runs[end - 1][0];
            if (!mark(r) || !alike(r[1] - r[0] + 1, w) || !alike(r[3] - r[2] + 1, h) ||
                std::abs(r[3] - first[3]) > std::max(1, h / 5) || step > 3 * w)
                break;
            if (pitch < 0)
                pitch = step;
            if (std::abs(step - pitch) > std::max(1, pitch / 8))
                break;
        }
        const int count = int(end - q);
        if (count < kStarRuleCount || count <= best.count) {
            q = end;
            continue;
        }
        // The shape of their mean, each mark set by its middle and its
        // bottom: a small face draws each at its own part of a pixel, and
        // one alone loses a thin spoke or arm at the cut.
        int mw = 0, mh = 0;
        for (size_t k = q; k < end; ++k) {
            mw = std::max(mw, runs[k][1] - runs[k][0] + 1);
            mh = std::max(mh, runs[k][3] - runs[k][2] + 1);
        }
        std::vector<long> sum(size_t(mw) * size_t(mh), 0);
        for (size_t k = q; k < end; ++k) {
            const int x0 = (runs[k][0] + runs[k][1]) / 2 - (mw - 1) / 2, y0 = runs[k][3] - mh + 1;
            for (int y = 0; y < mh; ++y) {
                for (int x = 0; x < mw; ++x) {
                    const int px = x0 + x, py = y0 + y;
                    const bool inside = px >= 0 && py >= 0 && px < line.width && py < line.height;
                    sum[size_t(y) * size_t(mw) + size_t(x)] += inside ? line.at(px, py) : 255;
                }
            }
        }
        Gray mean;
        mean.width = mw;
        mean.height = mh;
        mean.pixels.resize(sum.size());
        for (size_t p = 0; p < sum.size(); ++p)
            mean.pixels[p] = uint8_t(sum[p] / count);
        // Its ink's own box.
        int t = mh, b = -1, l = mw, r = -1;
        for (int y = 0; y < mh; ++y) {
            for (int x = 0; x < mw; ++x) {
                if (mean.at(x, y) < 128) {
                    t = std::min(t, y);
                    b = std::max(b, y);
                    l = std::min(l, x);
                    r = std::max(r, x);
                }
            }
        }
        if (b - t >= 4 && r - l >= 4) {
            Gray box;
            box.width = r - l + 1;
            box.height = b - t + 1;
            for (int y = t; y <= b; ++y) {
                for (int x = l; x <= r; ++x)
                    box.pixels.push_back(mean.at(x, y));
            }
            // Each mark the one glyph: near the mean all over (the letters
            // of a word of a monospace face stand twice as far from theirs).
            long worst = 0;
            for (size_t k = q; k < end; ++k) {
                const int x0 = (runs[k][0] + runs[k][1]) / 2 - (mw - 1) / 2, y0 = runs[k][3] - mh + 1;
                long d = 0;
                for (int y = 0; y < mh; ++y) {
                    for (int x = 0; x < mw; ++x) {
                        const int px = x0 + x, py = y0 + y;
                        const bool inside = px >= 0 && py >= 0 && px < line.width && py < line.height;
                        d += std::abs((inside ? line.at(px, py) : 255) - mean.at(x, y));
                    }
                }
                worst = std::max(worst, d / (long(mw) * mh));
            }
            if (worst <= kStarsApart && star(box)) {
                best.x0 = first[0];
                best.x1 = runs[end - 1][1];
                best.count = count;
                best.pitch = double(runs[end - 1][0] - first[0]) / (count - 1);
                best.starWidth = w;
            }
        }
        q = end;
    }
    return best;
}

bool slashShape(const Gray& line, const std::array<int, 4>& run)
{
    const int w = run[1] - run[0] + 1, h = run[3] - run[2] + 1;
    if (w < 3 || h * 2 < w * 3)
        return false;
    // The mean column of the ink of a few rows.
    const auto middle = [&](int y0, int y1) {
        long sum = 0, n = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = run[0]; x <= run[1]; ++x) {
                if (line.at(x, y) < 128) {
                    sum += x;
                    ++n;
                }
            }
        }
        return n == 0 ? -1.0 : double(sum) / double(n);
    };
    const int band = std::max(1, h / 5);
    const double top = middle(run[2], run[2] + band - 1), bottom = middle(run[3] - band + 1, run[3]);
    return top >= 0 && bottom >= 0 && (top - bottom) * 2 >= w;
}

int slashesDrawn(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    const int tall = tallestRun(runs);
    if (tall < kLeastTall)
        return 0;
    // A path's slash runs from the Latin capitals' top to below the
    // baseline, most of the line's tallest ink; the strokes of an
    // ideograph that stand apart (a radical's) lean within its square and
    // are told by the same shape at most where they are as tall.
    int found = 0;
    for (const auto& r : runs)
        found += (r[3] - r[2] + 1) * 10 >= tall * 7 && slashShape(line, r);
    return found;
}

std::vector<bool> starsAfterSlashes(const Gray& line, double pitch)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    const int tall = tallestRun(runs);
    if (tall < kLeastTall || pitch <= 0)
        return {};
    std::vector<bool> found;
    for (size_t q = 0; q < runs.size(); ++q) {
        const auto& slash = runs[q];
        const int h = slash[3] - slash[2] + 1;
        if (h * 10 < tall * 7 || !slashShape(line, slash))
            continue;
        bool star = false;
        // The ink after it, past grey splinters an eighth of a cell wide.
        size_t r = q + 1;
        while (r < runs.size() && (runs[r][1] - runs[r][0] + 1) * 8 < pitch)
            ++r;
        if (r < runs.size()) {
            const auto& s = runs[r];
            const int w = s[1] - s[0] + 1, sh = s[3] - s[2] + 1;
            const double apart = (s[0] + s[1] - slash[0] - slash[1]) / 2.0 / pitch;
            // A star: the next cell's ink, two fifths of a cell wide or
            // more, under two thirds of the slash's height and ending
            // above its middle; one piece on three rows in four or more,
            // where a quote's two ticks stand apart.
            if (std::abs(apart - 1) <= 0.15 && w * 10 >= pitch * 4 && w <= pitch && sh * 3 < h * 2 &&
                s[3] * 2 < slash[2] + slash[3]) {
                int rows = 0, parted = 0;
                for (int y = s[2]; y <= s[3]; ++y) {
                    int pieces = 0;
                    for (int x = s[0]; x <= s[1]; ++x)
                        pieces += line.at(x, y) < 128 && (x == s[0] || line.at(x - 1, y) >= 128);
                    rows += pieces > 0;
                    parted += pieces > 1;
                }
                star = rows > 0 && parted * 4 <= rows;
            }
        }
        found.push_back(star);
    }
    return found;
}

char stemShape(const Gray& line, const std::array<int, 4>& run)
{
    // Named copies, not a structured binding: the lambdas below use them.
    const int x0 = run[0], x1 = run[1], t = run[2], b = run[3];
    const int w = x1 - x0 + 1, h = b - t + 1;
    if (h < 12 || w * 10 > h * 9)
        return 0;
    const auto ink = [&](int x, int y) { return line.at(x, y) < 128; };
    // The stem: the columns inked over most of the run's height, side by
    // side, and a few of the run's width at most.
    int s0 = -1, s1 = -1;
    for (int x = x0; x <= x1; ++x) {
        int n = 0;
        for (int y = t; y <= b; ++y)
            n += ink(x, y);
        if (n * 100 >= h * 75) {
            if (s0 >= 0 && x != s1 + 1)
                return 0;
            if (s0 < 0)
                s0 = x;
            s1 = x;
        }
    }
    if (s0 < 0 || (s1 - s0 + 1) * 3 > w + 2)
        return 0;
    // No other ink beside the stem between its ends: the bowl of a "b",
    // the bar of a "t" or an "f", the arm of a "k". A "1"'s flag runs down
    // to the left from the top.
    const int reach = std::max(2, (s1 - s0 + 1) / 2 + 1);
    const int band = std::max(2, h / 6);
    for (int y = t + band; y <= b - h * 7 / 20; ++y) {
        const bool flag = y < t + h * 3 / 10;
        for (int x = x0; x <= x1; ++x) {
            if (ink(x, y) && ((x < s0 - reach && !flag) || x > s1 + reach))
                return 0;
        }
    }
    // How far the ink of the top and of the bottom rows reaches beyond the
    // stem on each side.
    const auto extent = [&](int ya, int yb, int* left, int* right) {
        *left = *right = 0;
        for (int y = ya; y <= yb; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (ink(x, y)) {
                    *left = std::max(*left, s0 - x);
                    *right = std::max(*right, x - s1);
                }
            }
        }
    };
    int topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
    extent(t, t + band - 1, &topLeft, &topRight);
    extent(b - band + 1, b, &bottomLeft, &bottomRight);
    const int serif = std::max(3, h / 8);
    const int loose = serif / 2;  // the half-covered pixels beside a stroke
    const bool longBar = bottomRight * 20 >= h * 7;
    if (topLeft <= loose && topRight <= loose && bottomLeft <= loose && longBar)
        return 'L';
    // A small size draws the flag a pixel or two short of the serifs'
    // reach, which its L never shows.
    const bool flagged = topLeft > loose && topLeft * 3 >= serif * 2;
    if (flagged && topRight <= loose && bottomLeft <= loose && bottomRight >= serif && !longBar)
        return 'l';
    if (topLeft >= serif && topRight <= loose && bottomLeft >= serif && bottomRight >= serif)
        return 'B';
    return 0;
}

namespace {
// The marks of a line made of two small dots one above the other, left to
// right: the run each stands on, whether it is a colon (the lower dot no
// taller nor wider than the upper one) or a semicolon (a comma below), and
// whether its parts have a colon's build (`dots`): each a twelfth of the
// line's tallest ink across or more, not both thin upright strokes, and
// the two over four tenths of the tallest ink from top to bottom. A
// bracket's thin bow broken in two, an ideograph's strokes that fell apart
// at the cut or a full stop's ring read as two small marks too; they are
// thinner, smaller or closer together.
struct TwoDots {
    size_t run;
    bool colon;
    bool dots;
    bool upright;  // one dot right above the other, within the middle seven tenths of the tallest ink
    bool roundBelow;  // the lower mark about round and of about the upper one's ink (colonDots)
};
// The ink of a box of a line, grey edges and all: scaling spreads a small
// dot's ink over more or fewer pixels, and keeps its sum.
long long inkOf(const Gray& line, int x0, int y0, int x1, int y1)
{
    long long sum = 0;
    for (int y = std::max(0, y0); y <= std::min(line.height - 1, y1); ++y) {
        for (int x = std::max(0, x0); x <= std::min(line.width - 1, x1); ++x)
            sum += 255 - line.at(x, y);
    }
    return sum;
}

std::vector<TwoDots> twoDotMarks(const Gray& line, const std::vector<std::array<int, 4>>& runs, int tall)
{
    struct Part {
        int top = INT_MAX, bottom = INT_MIN, left = INT_MAX, right = INT_MIN;
        int height() const { return bottom - top + 1; }
        int width() const { return right - left + 1; }
    };
    std::vector<TwoDots> found;
    for (size_t q = 0; q < runs.size(); ++q) {
        const int x0 = runs[q][0], x1 = runs[q][1], t = runs[q][2], b = runs[q][3];
        if ((x1 - x0 + 1) * 3 > tall)
            continue;
        // The run's rows of ink, in parts parted by blank rows.
        std::vector<Part> parts;
        bool inked = false;
        for (int y = t; y <= b; ++y) {
            int left = INT_MAX, right = INT_MIN;
            for (int x = x0; x <= x1; ++x) {
                if (line.at(x, y) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            if (left == INT_MAX) {
                inked = false;
                continue;
            }
            if (!inked)
                parts.emplace_back();
            inked = true;
            Part& p = parts.back();
            p.top = std::min(p.top, y);
            p.bottom = y;
            p.left = std::min(p.left, left);
            p.right = std::max(p.right, right);
        }
        if (parts.size() != 2)
            continue;
        const Part &upper = parts[0], &lower = parts[1];
        // Two small marks, neither a bar ("=").
        const bool small = upper.height() * 3 <= tall && lower.height() * 5 <= tall * 2 &&
                           upper.width() <= 2 * upper.height() + 1 && lower.width() <= 2 * lower.height() + 1;
        if (!small)
            continue;
        const auto thin = [](const Part& p) { return p.height() > 2 * p.width() + 1; };
        const bool dots = std::max(upper.width(), upper.height()) * 12 >= tall &&
                          std::max(lower.width(), lower.height()) * 12 >= tall && !(thin(upper) && thin(lower)) &&
                          (lower.bottom - upper.top + 1) * 10 >= tall * 4;
        const bool upright = std::abs(upper.left - lower.left) <= 1 && std::abs(upper.right - lower.right) <= 1 &&
                             (lower.bottom - upper.top + 1) * 10 <= tall * 7;
        found.push_back({q, lower.height() * 4 <= upper.height() * 5 && lower.width() <= upper.width() + 1 + upper.width() / 4,
                         dots, upright,
                         lower.height() <= lower.width() + 1 && lower.height() <= upper.height() + 2 &&
                             inkOf(line, lower.left - 2, lower.top - 1, lower.right + 2, lower.bottom + lower.height()) * 4 <=
                                 inkOf(line, upper.left - 2, upper.top - 1, upper.right + 2, upper.bottom + 1) * 5});
    }
    return found;
}

}  // namespace

std::vector<bool> colonDots(const Gray& line, bool roundBelow)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    const int tall = tallestRun(runs);
    if (tall < kLeastTall)
        return {};
    std::vector<bool> found;
    for (const TwoDots& m : twoDotMarks(line, runs, tall))
        found.push_back(m.colon || (roundBelow && m.roundBelow));
    return found;
}

int medianOf(std::vector<int> values)
{
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

namespace {
// A colon that starts a line, by the blank after it alone: a full-width
// one, set to the left of its square or in its middle, leaves nearly
// half an advance of blank after its dots or more; a half-width one
// before a letter its side bearings, a fifth of one at most. With a
// space after it the blank falls between, and is not told.
int colonAtStart(int after, int pitch)
{
    return after * 20 >= pitch * 9 ? 1 : after * 5 < pitch ? 0 : -1;
}

// A run of ink shaped as an ideograph's square.
bool squareRun(const std::array<int, 4>& r, int tall)
{
    return squareShape(r[1] - r[0] + 1, r[3] - r[2] + 1, tall);
}

// A run shaped as an ideograph's square and as wide as one: seven tenths
// of the line's tallest ink or more (a digit or a capital of a Chinese
// face is nearly as tall and under half as wide, a square of its own
// height).
bool ideographWideRun(const std::array<int, 4>& r, int tall)
{
    return squareRun(r, tall) && (r[1] - r[0] + 1) * 10 >= tall * 7;
}

// The advance and the blank between neighbouring runs that `shaped`
// holds for, an ideograph's advance apart; the number of such neighbours.
template <typename Shaped>
int pitchOfPairs(const std::vector<std::array<int, 4>>& runs, int tall, Shaped shaped, int* pitch, int* blank)
{
    std::vector<int> pitches, blanks;
    for (size_t q = 0; q + 1 < runs.size(); ++q) {
        const int d = runs[q + 1][0] - runs[q][0];
        if (shaped(runs[q]) && shaped(runs[q + 1]) && d * 10 >= tall * 8 && d * 10 <= tall * 16) {
            pitches.push_back(d);
            blanks.push_back(runs[q + 1][0] - runs[q][1] - 1);
        }
    }
    if (pitches.empty())
        return 0;
    *pitch = medianOf(pitches);
    *blank = medianOf(blanks);
    return int(pitches.size());
}

// Whether ideographs that advance `pitch` and stand `blank` apart are a
// terminal's, drawn in two cells wider than their face's square, a fifth
// of the advance or more apart; widgets and pages set them closer.
bool onTerminalCells(int pitch, int blank)
{
    return blank * 5 >= pitch;
}

// The advance of a line's ideographs and the blank between two of them,
// on neighbouring runs shaped as ideographs' squares; the number of such
// neighbours measured, 0 where no two stand side by side. Where those
// stand as a terminal's cells do, the line keeps that measure unless
// runs as wide as ideographs stand as close as a widget sets them: a
// digit and a capital of a Chinese face, four spaces apart in an editor's
// status bar ("4    UTF"), are squares of their own height an ideograph's
// advance apart with a terminal's blank between them.
int squaresPitch(const std::vector<std::array<int, 4>>& runs, int tall, int* pitch, int* blank)
{
    const int found = pitchOfPairs(runs, tall, [tall](const std::array<int, 4>& r) { return squareRun(r, tall); }, pitch, blank);
    if (found == 0 || !onTerminalCells(*pitch, *blank))
        return found;
    int widePitch = 0, wideBlank = 0;
    const int wide = pitchOfPairs(runs, tall, [tall](const std::array<int, 4>& r) { return ideographWideRun(r, tall); },
                                  &widePitch, &wideBlank);
    if (wide == 0 || onTerminalCells(widePitch, wideBlank))
        return found;
    *pitch = widePitch;
    *blank = wideBlank;
    return wide;
}

// Where no two ideographs stand side by side to measure by (a short
// label's touch, or one of them falls apart into its strokes), the height
// of the line's tallest ink stands for their advance, as it does within a
// tenth or so in the Chinese faces, and a tenth of it for the blank
// between two of them: on a line with ink of an ideograph's height and
// width (a square, or two touching ones) that stands as close to its
// neighbour as widgets set them (a terminal's cells leave it a fifth of
// its height apart or more).
bool squareByHeight(const std::vector<std::array<int, 4>>& runs, int tall, int* pitch, int* blank)
{
    bool square = false;
    for (size_t q = 0; q < runs.size() && !square; ++q) {
        const auto& r = runs[q];
        if ((r[3] - r[2] + 1) * 10 < tall * 8 || (r[1] - r[0] + 1) * 10 < tall * 7)
            continue;
        int gap = INT_MAX;
        if (q > 0)
            gap = r[0] - runs[q - 1][1] - 1;
        if (q + 1 < runs.size())
            gap = std::min(gap, runs[q + 1][0] - r[1] - 1);
        square = gap != INT_MAX && !onTerminalCells(tall, gap);
    }
    if (!square)
        return false;
    *pitch = tall;
    *blank = tall / 10;
    return true;
}

// The height of a line's tallest ink, and the advance of its ideographs and
// the blank between two of them (squaresPitch, or else squareByHeight);
// false where the line has none to measure by.
bool measuredSquares(const std::vector<std::array<int, 4>>& runs, int* tall, int* pitch, int* blank)
{
    *tall = tallestRun(runs);
    return *tall >= kLeastTall && (squaresPitch(runs, *tall, pitch, blank) > 0 || squareByHeight(runs, *tall, pitch, blank));
}

}  // namespace

std::vector<int> colonWidths(const Gray& line, std::vector<bool>* rightAfterInk)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int tall = 0, pitch = 0, blank = 0;
    if (!measuredSquares(runs, &tall, &pitch, &blank))
        return {};
    // A terminal sets its Latin in cells of half that advance, each glyph
    // in the middle of its cell, and there a half-width colon and the
    // space after it make the blank of a full-width one set to the left of
    // its square, as the Chinese faces of widgets draw it: in such a line
    // only the colons without a space are told. The ideographs' blank
    // tells a terminal (onTerminalCells); the middles of Latin glyphs a
    // cell apart tell none: the digits and many letters of Chinese faces
    // are half a square wide.
    const bool cells = onTerminalCells(pitch, blank);
    int inkTop = INT_MAX, inkBottom = INT_MIN;
    for (const auto& r : runs) {
        inkTop = std::min(inkTop, r[2]);
        inkBottom = std::max(inkBottom, r[3]);
    }
    std::vector<int> found;
    for (const TwoDots& m : twoDotMarks(line, runs, tall)) {
        const size_t q = m.run;
        // Two small marks that span under four tenths of the tallest ink,
        // both below the middle of the line's ink, are no mark the reading
        // holds: a comma's head and its tail parted at the cut ("行 9，列
        // 9"). Others (an ideograph's strokes fallen apart, a quote) stand
        // for a mark read in their place and are told nothing.
        if (!m.dots && runs[q][2] * 2 > inkTop + inkBottom)
            continue;
        const int before = q > 0 ? runs[q][0] - runs[q - 1][1] - 1 : -1;
        if (rightAfterInk)
            rightAfterInk->push_back(m.dots && q > 0 && before * 10 < pitch * 7);
        if (!m.dots) {
            found.push_back(-1);
            continue;
        }
        const int after = q + 1 < runs.size() ? runs[q + 1][0] - runs[q][1] - 1 : -1;
        const int room = before >= 0 && after >= 0 ? runs[q + 1][0] - runs[q - 1][1] - 1 : -1;
        int told = -1;
        // A half-width colon has its side bearings around it, and a space
        // after it at most; a full-width one stands amid the blank of an
        // ideograph's square, a fifth of it before it or more (at the
        // line's end, that alone tells).
        const bool clear = before * 5 >= pitch;
        // The Noto faces set the full-width colon to the left of its
        // square, an eighth of the advance or more from the word before it:
        // more than half an advance of blank follows it (a half-width colon
        // and a space leave under half), and its dots spread over six
        // tenths of the advance or more, where a half-width one's span the
        // Latin letters' x-height, some half of it.
        const bool leftOfSquare = before * 8 >= pitch;
        const bool spread = (runs[q][3] - runs[q][2] + 1) * 10 >= pitch * 6;
        // A space after a half-width colon leaves three tenths of the
        // advance of blank or more, a glyph's side bearings a fifth at most.
        // A proportional face's narrow space after a colon that follows an
        // ideograph leaves less, but more than an eighth of the advance
        // beyond the blank before the colon: without a space the colon's
        // own bearings, alike on both sides, stand between. Not so before a
        // raised mark ("'seg:'"): a quote's side bearing is wide. After an
        // ideograph the reading keeps the colon's width and only gets the
        // space; after a Latin word a full-width colon set to the left of
        // its square leaves as much ("pax：~/").
        const bool onBaseline = q + 1 < runs.size() && (runs[q][3] - runs[q + 1][3]) * 10 <= tall;
        const bool afterSquare = q > 0 && ideographWideRun(runs[q - 1], tall);
        const bool spaced =
            after * 10 >= pitch * 3 || (before >= 0 && afterSquare && onBaseline && (after - before) * 8 >= pitch);
        // Six tenths of an advance of blank or more on either side of the
        // colon is a terminal's cell of a space and a glyph's bearings on
        // both, a half-width colon with a space before and after it, where
        // the ideographs' blank fell short of telling the cells ("tr :
        // '\n'"): a full-width colon's square leaves that much on one side
        // at most, unless a space stands before it too, or a closing quote
        // of a Chinese face: it sets its ink to the left of its square, and
        // the blank of the square's right stands before the colon ("缺少
        // ‘)’："). A raised mark is small, above the middle of the line's
        // ink.
        const bool afterRaised = q > 0 && runs[q - 1][3] * 2 < inkTop + inkBottom &&
                                 (runs[q - 1][3] - runs[q - 1][2] + 1) * 10 <= tall * 4;
        if (!afterRaised && before * 5 >= pitch * 3 && after * 5 >= pitch * 3)
            told = -1;
        else if (room >= 0 && (room - blank) * 10 < pitch * 7)
            told = !cells && spaced ? 2 : 0;
        else if (!cells && before >= 0 && clear && (room < 0 || after * 20 >= pitch * 7))
            told = 1;
        else if (!cells && before >= 0 && leftOfSquare && (room < 0 ? spread : after * 10 >= pitch * 6))
            told = 1;
        else if (!cells && before >= 0 && !clear && room < 0)
            told = 0;
        else if (!cells && before < 0 && after >= 0)
            told = colonAtStart(after, pitch);
        found.push_back(told);
    }
    return found;
}

namespace {
// The runs of a line shaped as a round bracket, left to right: thin, two
// thirds of the tallest ink tall or more, one stroke whose middle bows out
// beyond its ends on one side (an opening bracket's to the left, a closing
// one's to the right). A square bracket's stem, an "l" or a stroke of an
// ideograph stand straight; a slash leans one way; a radical's strokes
// ("氵", "讠") stand apart.
struct RoundBracket {
    size_t run;
    bool opening;
};
std::vector<RoundBracket> roundBrackets(const Gray& line, const std::vector<std::array<int, 4>>& runs, int tall)
{
    std::vector<RoundBracket> found;
    for (size_t q = 0; q < runs.size(); ++q) {
        const int x0 = runs[q][0], x1 = runs[q][1], t = runs[q][2], b = runs[q][3];
        const int w = x1 - x0 + 1, h = b - t + 1;
        if (w * 10 > tall * 4 || h * 3 < tall * 2 || h < 8)
            continue;
        // One stroke: each row's ink one segment, or none where its thin
        // middle is paler than mid-grey.
        bool stroke = true;
        for (int y = t; y <= b && stroke; ++y) {
            int segments = 0, palest = 255;
            for (int x = x0; x <= x1; ++x) {
                segments += line.at(x, y) < 128 && (x == x0 || line.at(x - 1, y) >= 128);
                palest = std::min(palest, int(line.at(x, y)));
            }
            stroke = segments == 1 || (segments == 0 && palest < 192);
        }
        if (!stroke)
            continue;
        // The stroke's sides at its top, a quarter down, its middle, three
        // quarters down and its bottom: an arc, even above and below its
        // middle. The upright stroke of "亻" bends out above its middle
        // alone.
        const int band = std::max(1, h / 8);
        int left[5], right[5];
        for (int k = 0; k < 5; ++k) {
            const int ya = std::clamp(t + (h - band) * k / 4, t, b), yb = std::min(b, ya + band - 1);
            left[k] = INT_MAX;
            right[k] = INT_MIN;
            for (int y = ya; y <= yb; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    if (line.at(x, y) < 128) {
                        left[k] = std::min(left[k], x);
                        right[k] = std::max(right[k], x);
                    }
                }
            }
        }
        if (std::any_of(left, left + 5, [](int v) { return v == INT_MAX; }))
            continue;
        const int bow = std::max(1, w / 4), even = std::max(1, w / 5);
        const auto arc = [&](const int* side, int sign) {
            // sign 1: bowed to the left (the sides grow towards the ends).
            const auto out = [&](int a, int b2) { return (side[a] - side[b2]) * sign; };
            return out(0, 2) >= bow && out(4, 2) >= bow && out(0, 1) >= 0 && out(4, 3) >= 0 && out(1, 2) >= 0 &&
                   out(3, 2) >= 0 && std::abs(side[1] - side[3]) <= even && std::abs(side[0] - side[4]) <= even;
        };
        if (arc(left, 1))
            found.push_back({q, true});
        else if (arc(right, -1))
            found.push_back({q, false});
    }
    return found;
}
}  // namespace

namespace {
// The band the squares of a line's ideographs keep (their median top and
// bottom), false where fewer than two squares stand on it to tell.
bool ideographBand(const std::vector<std::array<int, 4>>& runs, int tall, int* top, int* bottom)
{
    std::vector<int> tops, bottoms;
    for (const auto& r : runs) {
        if (squareRun(r, tall)) {
            tops.push_back(r[2]);
            bottoms.push_back(r[3]);
        }
    }
    if (tops.size() < 2)
        return false;
    *top = medianOf(tops);
    *bottom = medianOf(bottoms);
    return true;
}

// Whether the round bracket at run `q`, amid a line whose ideographs keep
// the band from `top` to `bottom`, stands on the Latin letters' lines as a
// half-width one does: down to the ideographs' bottom or below it, its
// middle a twentieth of their height or more under theirs, and within its
// side bearings of the ideograph inside it, under a fifth of their height.
// The full-width brackets of the Noto faces keep to the ideographs' band,
// a pixel beyond it at most; those of the WenQuanYi faces, centred in
// their square, keep its blank inside; a short one (a serif face's) ends
// above the band's bottom however far under its top it starts. Around
// Latin text ("统计（diffstat）") a page's full-width bracket may stand
// lower: there nothing is told.
bool latinBracketAmid(const std::vector<std::array<int, 4>>& runs, size_t q, bool opening, int tall, int top, int bottom)
{
    const int em = bottom - top + 1;
    const auto& b = runs[q];
    const auto& in = opening ? runs[q + 1] : runs[q - 1];
    const int inner = opening ? in[0] - b[1] - 1 : b[0] - in[1] - 1;
    return ideographWideRun(in, tall) && inner * 100 < em * 19 && b[3] >= bottom &&
           (b[2] - top + b[3] - bottom) * 10 >= em;
}
}  // namespace

std::vector<BracketWidth> bracketWidths(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int tall = 0, pitch = 0, blank = 0;
    if (!measuredSquares(runs, &tall, &pitch, &blank) || onTerminalCells(pitch, blank))
        return {};
    std::vector<BracketWidth> found;
    int bandTop = 0, bandBottom = 0;
    const bool band = ideographBand(runs, tall, &bandTop, &bandBottom);
    for (const RoundBracket& m : roundBrackets(line, runs, tall)) {
        const size_t q = m.run;
        // A full-width bracket keeps the blank of its square on one side
        // at least: the Noto faces set its ink to the inner side of the
        // square, more than half an advance from the glyph outside; the
        // WenQuanYi faces in its middle, a sixth of an advance or more from
        // the glyph inside. A half-width one stands within its side
        // bearings of the glyph inside, and outside of it the glyph's own
        // bearing (an ideograph's) leaves under half an advance. Where a
        // line's end or a widget's far neighbour leaves no glyph beside
        // it, nothing is told on that side.
        int told = -1;
        const int before = q > 0 ? runs[q][0] - runs[q - 1][1] - 1 - blank : INT_MAX;
        const int after = q + 1 < runs.size() ? runs[q + 1][0] - runs[q][1] - 1 - blank : INT_MAX;
        const int outer = m.opening ? before : after, inner = m.opening ? after : before;
        if (outer != INT_MAX && inner != INT_MAX && outer * 100 < pitch * 45 && inner * 100 < pitch * 16)
            told = 0;
        // A bracket that opens at the line's end ("有未匹配的("), or closes
        // at its start, has its outer side alone to tell by. There a
        // full-width one leaves the blank of its square, the WenQuanYi
        // faces' centred ink three tenths of the advance or more, the Noto
        // faces' more than half; a half-width one stands by its bearings,
        // a quarter of it at most.
        else if (outer != INT_MAX && inner == INT_MAX && outer * 100 < pitch * 28)
            told = 0;
        // Amid a line, where the blank outside tells nothing (a widget's
        // far neighbour stands as far as a full-width bracket's square
        // leaves), its place against the ideographs' band tells.
        else if (q > 0 && q + 1 < runs.size() && band && latinBracketAmid(runs, q, m.opening, tall, bandTop, bandBottom))
            told = 0;
        // A full-width closing bracket leaves the blank of its square
        // after its ink, where the glyph inside stands close: half an
        // advance or more to the glyph after it (the Noto faces' ink at
        // the square's left, the WenQuanYi faces' in its middle). A
        // half-width one leaves its side bearing and a space at most, under
        // four tenths of an advance; ink farther off than an advance and a
        // fifth is another column's. Told only before an ideograph or a
        // full-width comma or stop (small ink in the lower half of the
        // bracket's rows), as Chinese text sets it: in a monospace face's
        // line a half-width one, the blank of its cell and a space before
        // a raised mark ("(Core文件) */", "‘)’") stand as far.
        else if (!m.opening && outer != INT_MAX && inner != INT_MAX && inner * 100 < pitch * 45 &&
                 outer * 100 >= pitch * 50 && outer * 100 < pitch * 120 &&
                 (squareRun(runs[q + 1], tall) ||
                  ((runs[q + 1][3] - runs[q + 1][2] + 1) * 3 < tall && runs[q + 1][2] * 2 >= runs[q][2] + runs[q][3])))
            told = 1;
        found.push_back({m.opening, told});
    }
    return found;
}

std::vector<BracketOnCells> bracketsOnCells(const Gray& line, double pitch)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int tall = 0, baseline = 0;
    if (pitch <= 0 || runs.size() < 3 || !inkBaseline(runs, &tall, &baseline))
        return {};
    std::vector<BracketOnCells> found;
    for (const RoundBracket& m : roundBrackets(line, runs, tall)) {
        const size_t q = m.run;
        int cells = 0;
        // The glyph outside it: the nearest ink an eighth of a cell wide or
        // more (the grey splinters of a small star's arms are not one).
        std::optional<size_t> beside;
        for (size_t r = q; m.opening ? r-- > 0 : ++r < runs.size();) {
            if ((runs[r][1] - runs[r][0] + 1) * 8 >= pitch) {
                beside = r;
                break;
            }
        }
        if (beside) {
            const auto& outer = runs[*beside];
            const double middle = (outer[0] + outer[1] + 1) / 2.0;
            const double apart = std::abs(runs[q][0] + runs[q][1] + 1 - outer[0] - outer[1] - 1) / 2.0 / pitch;
            const double whole = std::round(apart);
            // The bracket's cell, whole cells from the neighbour's middle.
            const double cellLeft = middle + (m.opening ? whole : -whole) * pitch - pitch / 2;
            const double first = (runs[q][0] - cellLeft) / pitch, last = (runs[q][1] + 1 - cellLeft) / pitch;
            if (!squareRun(outer, tall) && outer[1] - outer[0] + 1 <= pitch && whole >= 1 && whole <= 2 &&
                std::abs(apart - whole) <= 0.08 && first >= 0.15 && last <= 0.85)
                cells = int(whole);
        }
        found.push_back({m.opening, cells});
    }
    return found;
}

namespace {
// A square bracket's ink: thin, two thirds of the tallest ink tall or
// more, an upright stem with a bar at its top and one at its bottom that
// reach out to one side ('[' to the right, ']' to the left), each as long
// as the stem is thick or more. 0 for other ink.
char squareBracket(const Gray& line, const std::array<int, 4>& run, int tall)
{
    const int x0 = run[0], x1 = run[1], t = run[2], b = run[3];
    const int w = x1 - x0 + 1, h = b - t + 1;
    if (w * 10 > tall * 4 || h * 3 < tall * 2 || h < 8 || w < 3)
        return 0;
    const auto sides = [&](int ya, int yb, int* left, int* right) {
        *left = INT_MAX;
        *right = INT_MIN;
        for (int y = ya; y <= yb; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (line.at(x, y) < 128) {
                    *left = std::min(*left, x);
                    *right = std::max(*right, x);
                }
            }
        }
        return *left != INT_MAX;
    };
    // The stem: the rows of the middle half, each of one column's width
    // or so.
    int sl = 0, sr = 0, tl = 0, tr = 0, bl = 0, br = 0;
    if (!sides(t + h / 4, b - h / 4, &sl, &sr) || !sides(t, t + 1, &tl, &tr) || !sides(b - 1, b, &bl, &br))
        return 0;
    const int stem = sr - sl + 1;
    if (stem * 2 > w)
        return 0;
    const auto near = [](int a, int b2) { return std::abs(a - b2) <= 1; };
    if (near(tl, sl) && near(bl, sl) && tr - sr >= stem && br - sr >= stem)
        return '[';
    if (near(tr, sr) && near(br, sr) && sl - tl >= stem && sl - bl >= stem)
        return ']';
    return 0;
}
}  // namespace

std::vector<QuotedBracket> quotedBrackets(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int tall = 0, baseline = 0;
    if (runs.size() < 3 || !inkBaseline(runs, &tall, &baseline))
        return {};
    std::vector<char> round(runs.size(), 0);
    for (const RoundBracket& m : roundBrackets(line, runs, tall))
        round[m.run] = m.opening ? '(' : ')';
    // The quote the raised ticks beside run `q` make, on the side `step`
    // tells (-1 before it, 1 after it), and the run of its far tick: one
    // tick, or two a tick's width apart (a straight double quote). A tick
    // drawn as a straight quote is is "'", one leaning as a backquote "`",
    // another a curly quote that opens before the bracket and closes after
    // it. Empty where no quote stands there.
    const auto quoteBeside = [&](size_t q, int step, size_t* far) -> std::string {
        const long n = long(q) + step;
        if (n < 0 || n >= long(runs.size()))
            return {};
        const size_t a = size_t(n);
        const char mark = quoteMark(line, runs, a, tall, baseline);
        if (mark == 0)
            return {};
        *far = a;
        const long m = long(a) + step;
        if (m >= 0 && m < long(runs.size()) && mark == '\'') {
            const size_t c = size_t(m);
            const int gap = step > 0 ? runs[c][0] - runs[a][1] - 1 : runs[a][0] - runs[c][1] - 1;
            if (quoteMark(line, runs, c, tall, baseline) == '\'' && ticksOfOneQuote(gap, tall)) {
                *far = c;
                return "\"";
            }
        }
        if (mark == '`')
            return "`";
        if (straightTick(line, runs[a]))
            return "'";
        return step < 0 ? "\u2018" : "\u2019";
    };
    std::vector<QuotedBracket> found;
    for (size_t q = 1; q + 1 < runs.size(); ++q) {
        const char bracket = round[q] ? round[q] : squareBracket(line, runs[q], tall);
        if (bracket == 0)
            continue;
        size_t first = q, last = q;
        const std::string before = quoteBeside(q, -1, &first), after = quoteBeside(q, 1, &last);
        if (before.empty() || after.empty())
            continue;
        found.push_back({before + bracket + after, runs[first][0], runs[last][1]});
    }
    return found;
}

int lastColonWidth(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    const int tall = tallestRun(runs);
    int pitch = 0, blank = 0;
    // The blank of two ideographs alone (a short label's) is too rough a
    // measure: three at least.
    if (runs.size() < 3 || tall < kLeastTall || squaresPitch(runs, tall, &pitch, &blank) < 2 || onTerminalCells(pitch, blank))
        return -1;
    const std::vector<TwoDots> marks = twoDotMarks(line, runs, tall);
    const size_t q = runs.size() - 1;
    if (marks.empty() || marks.back().run != q || !squareRun(runs[q - 1], tall))
        return -1;
    // Two ideographs stand a blank apart made of their side bearings; a
    // half-width colon after one stands about as close, its own bearing
    // no wider than an ideograph's, where a full-width one keeps a part
    // of its square's blank before it (a tenth of the advance or more in
    // the Chinese faces; WenQuanYi Zen Hei centres it). Only a colon
    // within a thirtieth of the advance of that is told half: a serif
    // face's half-width colon after an ideograph of a wide side bearing
    // stands as far as a full-width one after one of a narrow bearing.
    const int before = runs[q][0] - runs[q - 1][1] - 1;
    return (before - blank) * 30 < pitch ? 0 : 1;
}

int labelLastColonWidth(const Gray& line, const std::vector<int>& told)
{
    // The blank between a label's ideographs is their two side bearings;
    // where those are wide (a fifth of the advance, a small label's), a
    // full-width colon's blank before its dots stands within a thirtieth
    // of the advance of it too, and lastColonWidth tells it half. A
    // half-width colon keeps no more than the ideograph's bearing and its
    // own before it: one a fifth of the advance clear of the ink is full
    // width, whatever the ideographs' blank.
    const int width = lastColonWidth(line);
    if (width == 1 || told.empty() || told.back() != 1 || colonEndingLine(line) < 0)
        return width;
    return 1;
}

int colonEndingLine(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    const int tall = tallestRun(runs);
    if (runs.size() < 2 || tall < kLeastTall)
        return -1;
    const std::vector<TwoDots> marks = twoDotMarks(line, runs, tall);
    const bool colon = !marks.empty() && marks.back().run == runs.size() - 1 && marks.back().colon && marks.back().dots &&
                       marks.back().upright;
    return colon ? runs.back()[0] : -1;
}

std::vector<ColonAmid> colonsAmidLine(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    const int tall = tallestRun(runs);
    std::vector<ColonAmid> found;
    if (runs.size() < 3 || tall < kLeastTall)
        return found;
    const std::vector<TwoDots> marks = twoDotMarks(line, runs, tall);
    for (size_t k = 0; k < marks.size(); ++k) {
        const TwoDots& m = marks[k];
        if (!m.colon || !m.dots || !m.upright || m.run == 0 || m.run + 1 >= runs.size())
            continue;
        const auto& r = runs[m.run - 1];
        const int w = r[1] - r[0] + 1, h = r[3] - r[2] + 1;
        found.push_back({k, h * 10 >= tall * 7 && w * 10 >= h * 7});
    }
    return found;
}

std::array<int, 2> bracketsAtEnds(const Gray& line)
{
    std::array<int, 2> told{-1, -1};
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    const int tall = tallestRun(runs);
    int top = 0, bottom = 0;
    if (runs.size() < 3 || tall < kLeastTall || !ideographBand(runs, tall, &top, &bottom))
        return told;
    const int em = bottom - top + 1;
    // A Latin bracket stands on the Latin letters' lines: it reaches below
    // the ideographs' bottom, or starts a tenth of their height or more
    // under their top, and keeps to its side bearings beside them, a fifth
    // of their height at most (0.19). The full-width ones of the faces whose
    // brackets stand as close (Noto) keep within the ideographs' band; those
    // that do not keep the blank of their square beside them (WenQuanYi).
    // Thin and six tenths of the band tall or more: the pale ends of a
    // small bracket drawn light on dark fall short at mid-grey.
    const auto half = [&](const std::array<int, 4>& bracket, int gap) {
        const int w = bracket[1] - bracket[0] + 1, h = bracket[3] - bracket[2] + 1;
        const bool shaped = w * 10 <= em * 4 && h * 10 >= em * 6;
        return shaped && gap * 100 < em * 19 && (bracket[3] > bottom || (bracket[2] - top) * 10 >= em);
    };
    const size_t n = runs.size();
    if (half(runs[0], runs[1][0] - runs[0][1] - 1))
        told[0] = 0;
    if (half(runs[n - 1], runs[n - 1][0] - runs[n - 2][1] - 1))
        told[1] = 0;
    return told;
}

namespace {
// Where the ink of a prepared line from `column` on starts with "~/", the
// column where the slash's top stands; -1 where it does not.
// `runs` are the line's inkRuns() at kPaleCut.
int homeFrom(const Gray& line, const std::vector<std::array<int, 4>>& runs, int column)
{
    const int cut = kPaleCut;
    const auto ink = [&](int x, int y) { return line.at(x, y) < cut; };
    const int tall = tallestRun(runs);
    const auto start = std::find_if(runs.begin(), runs.end(), [column](const std::array<int, 4>& r) { return r[0] >= column; });
    if (start == runs.end() || tall < 12)
        return -1;
    int top = INT_MAX, bottom = INT_MIN;
    for (const auto& r : runs) {
        top = std::min(top, r[2]);
        bottom = std::max(bottom, r[3]);
    }
    // The tilde: the first ink and what joins it side by side or one above
    // another (the slash's foot may stand under its end), within a glyph's
    // width of where it starts.
    const int x0 = (*start)[0], span = std::min(line.width - x0, tall);
    std::vector<uint8_t> tilde(size_t(span) * size_t(line.height), 0);
    const auto mark = [&](int x, int y) -> uint8_t& { return tilde[size_t(y) * size_t(span) + size_t(x - x0)]; };
    std::vector<std::pair<int, int>> todo;
    for (int y = 0; y < line.height; ++y) {
        if (ink(x0, y)) {
            todo.emplace_back(x0, y);
            mark(x0, y) = 1;
        }
    }
    int l = x0, r = x0, t = INT_MAX, b = INT_MIN;
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= x0 && nx < x0 + span && ny >= 0 && ny < line.height && !mark(nx, ny) && ink(nx, ny)) {
                mark(nx, ny) = 1;
                todo.emplace_back(nx, ny);
            }
        }
    }
    // A wide mark at mid-height, a seventh to two fifths of the tallest
    // glyph high (thicker than a hyphen's bar; the thin wave of a serif
    // face's tilde at 19 px a sixth), not a whole glyph's width.
    const int tw = r - l + 1, th = b - t + 1;
    if (th * 7 < tall || th * 5 > tall * 2 || tw * 10 < th * 13 || r + 1 >= x0 + span || t <= top || b >= bottom)
        return -1;
    // The slash: the leftmost ink of each row past the tilde's middle, from
    // its foot up, steps right by a few pixels at most at a time, over more
    // than half the tallest glyph's height, leaning by a sixth of that at
    // least, and thin (a letter's stem stands upright; the glyph after the
    // slash starts right of its top).
    const int from = l + tw / 2, to = std::min(line.width, r + 1 + tall);
    int rows = 0, first = -1, last = -1, thin = 0;
    for (int y = bottom; y >= top; --y) {
        int x = from;
        while (x < to && (!ink(x, y) || (x < x0 + span && mark(x, y))))
            ++x;
        if (x >= to) {
            if (rows > 0)
                break;
            continue;
        }
        if (last >= 0 && (x + 1 < last || x > last + 3))
            break;
        int end = x;
        while (end < to && ink(end, y))
            ++end;
        thin += (end - x) * 4 <= tall;
        if (first < 0)
            first = x;
        last = x;
        ++rows;
    }
    const int lean = last - first;
    return rows * 20 >= tall * 11 && lean * 6 >= rows && lean * 5 <= rows * 4 && thin * 10 >= rows * 7 ? last : -1;
}
}  // namespace

int homeAtStart(const Gray& line)
{
    return homeFrom(line, inkRuns(line, kPaleCut), 0);
}

std::vector<bool> homesAfterMarks(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    const int tall = tallestRun(runs);
    if (tall < kLeastTall)
        return {};
    const std::vector<TwoDots> marks = twoDotMarks(line, runs, tall);
    std::vector<bool> found;
    if (marks.empty())
        return found;
    const std::vector<std::array<int, 4>> pale = inkRuns(line, kPaleCut);
    for (const TwoDots& m : marks)
        found.push_back(homeFrom(line, pale, runs[m.run][1] + 1) >= 0);
    return found;
}

std::vector<int> backslashes(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    const int tall = tallestRun(runs);
    if (tall < kLeastTall)
        return {};
    const auto ink = [&](int x, int y) { return line.at(x, y) < 128; };
    std::vector<int> found;
    for (size_t q = 0; q < runs.size(); ++q) {
        const int x0 = runs[q][0], x1 = runs[q][1], t = runs[q][2], b = runs[q][3];
        const int h = b - t + 1, w = x1 - x0 + 1;
        if (h * 10 < tall * 6 || w * 10 > h * 8 || w * 4 < h)
            continue;
        // Each row's leftmost and rightmost ink.
        std::vector<int> left(size_t(h), INT_MAX), right(size_t(h), INT_MIN);
        for (int y = t; y <= b; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (ink(x, y)) {
                    left[size_t(y - t)] = std::min(left[size_t(y - t)], x);
                    right[size_t(y - t)] = std::max(right[size_t(y - t)], x);
                }
            }
        }
        // The stroke: about as thick on most rows, its left edge stepping
        // right from top to bottom (an "N" keeps a stroke on the left; a
        // "V" or an "X" has two at the top), inked on nearly all rows (a
        // thin one breaks at the cut on a few).
        std::vector<int> widths;
        int previous = left[0];
        bool leans = true;
        for (int i = 0; i < h; ++i) {
            if (left[size_t(i)] == INT_MAX)
                continue;
            widths.push_back(right[size_t(i)] - left[size_t(i)] + 1);
            leans = leans && left[size_t(i)] + 1 >= previous;
            previous = left[size_t(i)];
        }
        const int stroke = medianOf(widths);
        if (!leans || int(widths.size()) * 5 < h * 4 || left[size_t(h - 1)] - left[0] < std::max(3, h / 4) ||
            stroke * 3 > w + 1)
            continue;
        // Rows where the ink reaches well right of the stroke: a hyphen
        // touching it, once, in the middle, no thicker than a hyphen.
        int first = -1, last = -1, bands = 0;
        for (int i = 0; i < h; ++i) {
            const bool wide = left[size_t(i)] != INT_MAX &&
                              right[size_t(i)] - left[size_t(i)] + 1 >= stroke + std::max(2, h / 5);
            if (wide && (last < 0 || last != i - 1))
                ++bands, first = i;
            if (wide)
                last = i;
        }
        int told = 0;
        if (bands == 1 && first * 10 >= h * 3 && last * 10 <= h * 8 && (last - first + 1) * 5 <= h &&
            right[size_t(first)] + 1 >= x1)
            told = 1;
        else if (bands > 0)
            continue;
        // Or a hyphen of its own right after it.
        if (!told && q + 1 < runs.size()) {
            const auto& n = runs[q + 1];
            const int nw = n[1] - n[0] + 1, nh = n[3] - n[2] + 1;
            const int mid2 = n[2] + n[3] - 2 * t;
            if (n[0] - x1 - 1 <= std::max(2, h / 6) && nh * 5 <= h && nw >= 2 * nh && mid2 * 10 >= h * 6 &&
                mid2 * 10 <= h * 16)
                told = 1;
        }
        found.push_back(told);
    }
    return found;
}

namespace {
// A small mark low in a line of ideographs: its columns' ink within the
// band around the ideographs' baseline, none above it, dark somewhere.
struct LowMark {
    int x0, x1, t, b, darkest;
    bool afterSquare;  // right after an ideograph
    int after;         // the blank after it up to the next ink, or -1 at the line's end
    int before;        // the blank before it from the ink before, or -1 at the line's start
};
// The square (`em`, `base`: the median height and bottom of the ideographs)
// and the low marks of a prepared line whose ink is `runs`; false where it
// shows too few ideographs to measure by.
bool lowMarks(const Gray& line, const std::vector<std::array<int, 4>>& runs, int* em, int* base, std::vector<LowMark>* marks)
{
    const int tall = tallestRun(runs);
    if (tall < kLeastTall)
        return false;
    // The square and the baseline of the line's ideographs.
    const auto square = [tall](const std::array<int, 4>& r) { return squareRun(r, tall); };
    std::vector<int> heights, bottoms;
    for (const auto& r : runs) {
        if (square(r)) {
            heights.push_back(r[3] - r[2] + 1);
            bottoms.push_back(r[3]);
        }
    }
    if (heights.size() < 2)
        return false;
    *em = medianOf(heights);
    *base = medianOf(bottoms);
    if (*em < 8)
        return false;
    // The marks are found on their light ink too: the thin arcs of a small
    // ring are grey, and on the darker ink alone it falls apart into two
    // bars as tall as a comma's tail.
    constexpr int kLight = 200;
    const int from = std::max(0, *base - *em / 2), to = std::min(line.height - 1, *base + *em / 4);
    size_t before = 0;  // the last dark run left of the mark
    for (int x = 0; x < line.width;) {
        const auto inked = [&](int c, int y0, int y1) {
            for (int y = y0; y <= y1; ++y) {
                if (line.at(c, y) < kLight)
                    return true;
            }
            return false;
        };
        if (!inked(x, from, to)) {
            ++x;
            continue;
        }
        int x0 = x, t = INT_MAX, b = INT_MIN, darkest = 255;
        bool above = false;
        for (; x < line.width && inked(x, from, to); ++x) {
            above = above || (from > 0 && inked(x, 0, from - 1));
            for (int y = from; y <= to; ++y) {
                if (line.at(x, y) < kLight) {
                    t = std::min(t, y);
                    b = std::max(b, y);
                    darkest = std::min<int>(darkest, line.at(x, y));
                }
            }
        }
        const int x1 = x - 1, w = x1 - x0 + 1, h = b - t + 1;
        while (before + 1 < runs.size() && runs[before + 1][1] < x0)
            ++before;
        if (above || w * 2 > *em || h * 2 > *em || (*base - t) * 20 > *em * 9 || darkest >= 128)
            continue;
        const auto next = std::find_if(runs.begin(), runs.end(), [x1](const std::array<int, 4>& r) { return r[0] > x1; });
        marks->push_back({x0, x1, t, b, darkest, before < runs.size() && runs[before][1] < x0 && square(runs[before]),
                          next == runs.end() ? -1 : (*next)[0] - x1 - 1,
                          before < runs.size() && runs[before][1] < x0 ? x0 - runs[before][1] - 1 : -1});
    }
    return true;
}

// A comma's tail makes it half again as tall as wide or more.
bool tailed(const LowMark& m)
{
    return (m.b - m.t + 1) * 10 >= (m.x1 - m.x0 + 1) * 15;
}
}  // namespace

std::vector<int> stopShapes(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int em = 0, base = 0;
    std::vector<LowMark> marks;
    if (!lowMarks(line, runs, &em, &base, &marks))
        return {};
    std::vector<int> shapes;
    for (const LowMark& m : marks) {
        // A mark on the baseline, low and small, right after an ideograph.
        if (!m.afterSquare)
            continue;
        const int w = m.x1 - m.x0 + 1, h = m.b - m.t + 1;
        const int middle = line.at((m.x0 + m.x1) / 2, (m.t + m.b) / 2);
        // A ring: as wide as tall, a fifth of the square or more, lighter
        // inside than its stroke.
        const bool ring = w * 5 >= em && w * 10 >= h * 8 && h * 10 >= w * 8 && middle - m.darkest >= (255 - m.darkest) / 3;
        shapes.push_back(ring ? 1 : tailed(m) ? 0 : -1);
    }
    return shapes;
}

namespace {
// The low marks of a line set in squares, off a terminal's cells, shaped as
// commas: at the small sizes of running text a comma's tail is a pixel or
// two below its dot, so it stands a third taller than wide or more, where
// a full stop's dot is as wide as tall. `pitch` and `blank`: the squares'
// advance and the blank between two of them.
std::vector<LowMark> commaMarks(const Gray& line, int* pitch, int* blank)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int em = 0, base = 0, tall = 0;
    std::vector<LowMark> marks;
    if (!lowMarks(line, runs, &em, &base, &marks) || !measuredSquares(runs, &tall, pitch, blank) ||
        onTerminalCells(*pitch, *blank))
        return {};
    marks.erase(std::remove_if(marks.begin(), marks.end(),
                               [](const LowMark& m) { return (m.b - m.t + 1) * 10 < (m.x1 - m.x0 + 1) * 13; }),
                marks.end());
    return marks;
}
}  // namespace

std::vector<int> commaRooms(const Gray& line)
{
    int pitch = 0, blank = 0;
    const std::vector<LowMark> marks = commaMarks(line, &pitch, &blank);
    // A full-width comma keeps the blank of its square about it: the
    // WenQuanYi Zen Hei face draws its ink in the square's middle, a third
    // of an advance or more of blank on either side (the glyphs beside it
    // keep their own bearings too). A half-width one after a space stands
    // the space's width, under a third, from the word before it; one
    // after its word stands within the side bearings. The faces that set
    // the full-width comma's ink to the square's left (Noto) leave no blank
    // before it, nor do they show a room before a half-width one.
    // Between two glyphs, a half-width comma and the glyphs' side bearings
    // span under seven tenths of an advance beyond the blank that stands
    // between two ideographs (as a half-width colon does); a full-width
    // one spans its whole square, in every face.
    std::vector<int> rooms;
    for (const LowMark& m : marks) {
        const int room = m.before >= 0 && m.after >= 0 ? m.before + (m.x1 - m.x0 + 1) + m.after : -1;
        rooms.push_back(m.before * 100 >= pitch * 36 && m.after * 100 >= pitch * 33 ? 1
                        : room >= 0 && (room - blank) * 10 < pitch * 7   ? 2
                                                                         : 0);
    }
    return rooms;
}

std::vector<bool> commaSpaces(const Gray& line)
{
    int pitch = 0;
    int blank = 0;
    const std::vector<LowMark> marks = commaMarks(line, &pitch, &blank);
    // The commas as commaRooms finds them. A half-width comma right after
    // its glyph stands within the two side bearings, under a quarter of an
    // advance; the space after it leaves a quarter of an advance or nearly
    // of blank before the next glyph (a small sans face's, 0.26), where the
    // comma and the glyph right after it leave their bearings alone (a
    // fifth at most). A full-width comma set to its square's left (the
    // Noto faces) leaves more than half an advance, and one drawn in the
    // square's middle (WenQuanYi Zen Hei) a third or more before it too.
    std::vector<bool> spaces;
    for (const LowMark& m : marks) {
        spaces.push_back(m.before >= 0 && m.after >= 0 && m.before * 4 < pitch && m.after * 100 >= pitch * 24 &&
                         m.after * 100 < pitch * 50);
    }
    return spaces;
}

std::vector<bool> commasSetLeft(const Gray& line)
{
    int pitch = 0, blank = 0;
    const std::vector<LowMark> marks = commaMarks(line, &pitch, &blank);
    // The commas as commaRooms finds them (a colon's lower dot, as wide
    // as tall, is none). The Noto faces set a full-width comma's ink at
    // the left of its square: as close to the glyph before it as a
    // half-width one's bearings leave, and more than half an advance of
    // blank after it, where a half-width comma and a space leave under
    // half (commasLeftOfSquare's measure).
    std::vector<bool> left;
    for (const LowMark& m : marks)
        left.push_back(m.before >= 0 && m.after >= 0 && m.before * 4 < pitch && m.after * 100 >= pitch * 55);
    return left;
}

bool lastCommaAsHalfOnes(const Gray& line)
{
    int pitch = 0, blank = 0;
    const std::vector<LowMark> marks = commaMarks(line, &pitch, &blank);
    if (marks.size() < 2 || marks.back().after >= 0 || marks.back().before < 0)
        return false;
    // At the line's end no glyph after a comma shows its width, and the
    // blank before its ink alone does not tell it in every face (a serif
    // face's full-width comma keeps no more of it than a half-width one in
    // a sans face). The line's other commas, between two glyphs, show
    // theirs: a half-width one and the two glyphs' side bearings span
    // under seven tenths of an advance beyond the blank between two
    // ideographs, a full-width one its whole square (nine tenths or more;
    // past 85 hundredths it is taken for one: a text sets its commas in
    // one width). A last comma where those are
    // half width, standing no farther from the ink before it than the
    // farthest of them (a twentieth of an advance for the glyphs' own
    // bearings), is half width too; a full-width one after an ideograph
    // keeps its square's bearing on top of that (WenQuanYi Zen Hei draws
    // it in the square's middle).
    int half = 0, farthest = -1;
    for (size_t k = 0; k + 1 < marks.size(); ++k) {
        const LowMark& m = marks[k];
        if (m.before < 0 || m.after < 0)
            continue;
        const int room = m.before + (m.x1 - m.x0 + 1) + m.after - blank;
        if (room * 100 >= pitch * 85)
            return false;
        if (room * 10 < pitch * 7) {
            ++half;
            farthest = std::max(farthest, m.before);
        }
    }
    return half > 0 && marks.back().before * 20 <= farthest * 20 + pitch;
}

std::vector<bool> commasLeftOfSquare(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int tall = 0, pitch = 0, blank = 0;
    if (!measuredSquares(runs, &tall, &pitch, &blank) || onTerminalCells(pitch, blank))
        return {};
    std::vector<int> bottoms;
    for (const auto& r : runs) {
        if (squareRun(r, tall))
            bottoms.push_back(r[3]);
    }
    if (bottoms.size() < 2)
        return {};
    const int base = medianOf(bottoms);
    // A comma: small, no wider than a third of the square, at least as
    // tall as wide (a hyphen and an underscore are flat), its top in the
    // lower four tenths of the square and its tail a quarter of it below
    // the baseline at most. The Noto faces set a full-width comma's ink
    // at the left of its square, as close to the glyph before it as a
    // half-width one's bearings leave, and more than half an advance of
    // blank after it; a half-width comma and a space leave under half.
    std::vector<bool> left;
    for (size_t q = 0; q < runs.size(); ++q) {
        const auto& r = runs[q];
        const int w = r[1] - r[0] + 1, h = r[3] - r[2] + 1;
        if (w * 3 > tall || h * 2 > tall || h * 10 < w * 12 || (base - r[2]) * 10 > tall * 4 || (r[3] - base) * 4 > tall)
            continue;
        const int before = q > 0 ? r[0] - runs[q - 1][1] - 1 : -1;
        const int after = q + 1 < runs.size() ? runs[q + 1][0] - r[1] - 1 : -1;
        left.push_back(before >= 0 && after >= 0 && before * 4 < pitch && after * 100 >= pitch * 55);
    }
    return left;
}

namespace {
// Where a prepared line is cut into ink and ground: 60 % of the way from
// ink to ground, where the thin strokes of light grey text keep their
// joins. But where less than 55 % of the ink (all greys up to nine
// tenths of the way) reaches that far, the strokes are thin: a face's
// one-pixel horizontals that fell between two rows of the screen, a
// serif face's hairlines, come out as pale bands at that scale and are
// lost ("冲" without its box): such a line is cut at 80 %.
int inkCut(const Gray& line)
{
    long inked = 0, dark = 0;
    for (const uint8_t p : line.pixels) {
        inked += p < 230;
        dark += p < 153;
    }
    return inked > 0 && dark * 20 < inked * 11 ? 205 : 153;
}
}  // namespace

Gray binarised(const Gray& line)
{
    const int cut = inkCut(line);
    Gray out = line;
    for (uint8_t& p : out.pixels)
        p = p < cut ? 0 : 255;
    return out;
}

int denseColumns(const Gray& line)
{
    int dense = 0;
    for (int x = 0; x < line.width; ++x) {
        int strokes = 0;
        bool inside = false;
        for (int y = 0; y < line.height; ++y) {
            const bool ink = line.at(x, y) < 128;
            strokes += ink && !inside;
            inside = ink;
        }
        dense += strokes >= 4;
    }
    return dense;
}

namespace {
// The most strokes (ink darker than `cut`) a row, or a column, of a box of
// a prepared line crosses.
int mostCrossings(const Gray& line, const std::array<int, 4>& box, bool across, int cut)
{
    const auto [x0, x1, y0, y1] = box;
    int most = 0;
    for (int a = across ? y0 : x0; a <= (across ? y1 : x1); ++a) {
        int strokes = 0;
        bool inside = false;
        for (int b = across ? x0 : y0; b <= (across ? x1 : y1); ++b) {
            const bool ink = (across ? line.at(b, a) : line.at(a, b)) < cut;
            strokes += ink && !inside;
            inside = ink;
        }
        most = std::max(most, strokes);
    }
    return most;
}
}  // namespace

int squareGlyphs(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    int inkTop = INT_MAX, inkBottom = INT_MIN;
    for (const auto& r : runs) {
        inkTop = std::min(inkTop, r[2]);
        inkBottom = std::max(inkBottom, r[3]);
    }
    const int inkHeight = inkBottom - inkTop + 1;
    if (runs.empty() || inkHeight < 8)
        return 0;
    int square = 0;
    for (const auto& [x0, x1, top, bottom] : runs) {
        const int w = x1 - x0 + 1, h = bottom - top + 1;
        if (h * 10 < inkHeight * 7 || w * 4 < h * 3 || w * 4 > h * 5)
            continue;
        const std::array<int, 4> box{x0, x1, top, bottom};
        if (mostCrossings(line, box, true, 128) >= 3 && mostCrossings(line, box, false, 128) >= 3)
            ++square;
    }
    return square;
}

bool looksIdeographic(const Gray& line)
{
    // Two such columns: one may be a Latin glyph touching a neighbour's.
    return denseColumns(line) >= 2;
}

std::vector<size_t> lostSpaces(const Gray& line, const std::vector<SymbolSpan>& symbols)
{
    if (symbols.size() < 2)
        return {};
    int first = -1, last = -1;
    const std::vector<bool> blank = blankColumns(line, &first, &last);
    if (first < 0)
        return {};
    const int em = last - first + 1;
    // The widest blank between the middles of two symbols: the recogniser's
    // boxes are rough, the blank between glyphs is not.
    const auto gapBetween = [&](const SymbolSpan& a, const SymbolSpan& b) {
        const int from = std::max(0, (a.left + a.right) / 2), to = std::min(line.width - 1, (b.left + b.right) / 2);
        int widest = 0, run = 0;
        for (int x = from; x <= to; ++x) {
            run = blank[size_t(x)] ? run + 1 : 0;
            widest = std::max(widest, run);
        }
        return widest;
    };
    std::vector<int> gaps(symbols.size(), 0), words, letters;
    for (size_t k = 1; k < symbols.size(); ++k) {
        gaps[k] = gapBetween(symbols[k - 1], symbols[k]);
        (symbols[k].wordStart ? words : letters).push_back(gaps[k]);
    }
    if (letters.empty())
        return {};
    const auto median = [](std::vector<int> v) {
        std::nth_element(v.begin(), v.begin() + long((v.size() - 1) / 2), v.end());
        return v[(v.size() - 1) / 2];
    };
    const int letter = median(letters);
    // The line's gap between words: the median of those that are no gaps
    // between letters (the recogniser at times parts a word) and narrower
    // than six tenths of the ink's height. A label stands farther from its
    // field, and a monospace face's space takes a whole cell: lines whose
    // words stand that far apart are left as read, their spaces are not
    // lost.
    std::vector<int> spaces;
    for (int g : words) {
        if (g >= 2 * letter + 1 && g * 10 < em * 6)
            spaces.push_back(g);
    }
    const int word = spaces.empty() ? 0 : median(spaces);
    // A monospace face's letters stand a cell apart, evenly, and its
    // space's blank is about a cell: its lines are read with their spaces.
    // (Digits are as wide as each other in proportional faces too.)
    std::vector<int> advances;
    for (size_t k = 1; k < symbols.size(); ++k) {
        if (!symbols[k].wordStart && !symbols[k].digit && !symbols[k - 1].digit)
            advances.push_back((symbols[k].left + symbols[k].right - symbols[k - 1].left - symbols[k - 1].right) / 2);
    }
    const int advance = advances.empty() ? 0 : median(advances);
    const auto even = std::count_if(advances.begin(), advances.end(),
                                    [&](int a) { return std::abs(a - advance) * 100 <= advance * 15; });
    if ((word && word * 4 >= advance * 3) || (advances.size() >= 4 && size_t(even) * 4 >= advances.size() * 3))
        return {};
    // The gaps between the letters of each word: a word set in a monospace
    // face among proportional text has its letters farther apart.
    std::vector<int> within(symbols.size(), letter);
    for (size_t k = 0; k < symbols.size();) {
        size_t end = k + 1;
        while (end < symbols.size() && !symbols[end].wordStart)
            ++end;
        std::vector<int> own;
        for (size_t q = k + 1; q < end; ++q) {
            if (!symbols[q - 1].digit || !symbols[q].digit)
                own.push_back(gaps[q]);
        }
        if (own.size() >= 2) {
            for (size_t q = k; q < end; ++q)
                within[q] = std::max(letter, median(own));
        }
        k = end;
    }
    std::vector<size_t> lost;
    for (size_t k = 1; k < symbols.size(); ++k) {
        const int g = gaps[k];
        // Digits of a number stand apart around a narrow "1".
        if (symbols[k].wordStart || (symbols[k - 1].digit && symbols[k].digit) || g < 2 * within[k] + 3)
            continue;
        // Without words to measure by, only a unit after a number ("705 s",
        // "319 %").
        const bool wide = word ? g * 10 >= word * 7 && g * 100 >= em * 15
                               : symbols[k - 1].digit && symbols[k].unit && g * 100 >= em * 20;
        if (wide)
            lost.push_back(k);
    }
    return lost;
}

void levelPaleInk(Gray* line)
{
    // Runs of inked columns, faint edges included, with their darkest grey
    // and the rows of their ink.
    struct Run {
        int x0, x1, top, bottom, darkest;
    };
    std::vector<Run> runs;
    int inkTop = INT_MAX, inkBottom = INT_MIN;
    for (int x = 0; x < line->width; ++x) {
        int darkest = 255, top = INT_MAX, bottom = INT_MIN;
        for (int y = 0; y < line->height; ++y) {
            const int v = line->at(x, y);
            if (v < kFaintInk) {
                darkest = std::min(darkest, v);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (darkest == 255)
            continue;
        if (!runs.empty() && runs.back().x1 == x - 1) {
            Run& r = runs.back();
            r.x1 = x;
            r.darkest = std::min(r.darkest, darkest);
            r.top = std::min(r.top, top);
            r.bottom = std::max(r.bottom, bottom);
        } else {
            runs.push_back({x, x, top, bottom, darkest});
        }
        inkTop = std::min(inkTop, top);
        inkBottom = std::max(inkBottom, bottom);
    }
    if (runs.empty())
        return;
    const int inkHeight = inkBottom - inkTop + 1;
    const auto glyphTall = [&](const Run& r) { return (r.bottom - r.top + 1) * 2 >= inkHeight; };
    const auto pale = [](const Run& r) { return r.darkest >= kPaleInk; };
    // Two ideographs at least of the paler colour, beside glyphs of the
    // darker one: ink as tall as seven tenths of the line's or more, as
    // wide as nine tenths of its height or more and no wider than half as
    // much again (a monospace face's "@" is narrower, a bold word whose
    // letters touch wider), whose strokes, at half the way to their own
    // darkest grey, cross three in a row and four in a column, as dense
    // characters do and Latin letters mostly do not. Latin text of a paler
    // colour (a line's number, a keyword, a comment in English, a
    // terminal's prompt) is left as it reads: made bolder, its small
    // letters, underscores and "$" read worse.
    int squares = 0;
    bool dark = false;
    for (const Run& r : runs) {
        if (!glyphTall(r))
            continue;
        const int w = r.x1 - r.x0 + 1, h = r.bottom - r.top + 1;
        dark = dark || r.darkest < kFaintInk / 4;
        const std::array<int, 4> box{r.x0, r.x1, r.top, r.bottom};
        const int cut = (255 + r.darkest) / 2;
        squares += pale(r) && h * 10 >= inkHeight * 7 && w * 10 >= h * 9 && w * 2 <= h * 3 &&
                   mostCrossings(*line, box, true, cut) >= 3 && mostCrossings(*line, box, false, cut) >= 4;
    }
    if (squares < 2 || !dark)
        return;
    // A glyph's own darkest grey is its colour's; a small mark (a star, a
    // comma) takes the colour of the nearest glyph, whose strokes are full.
    std::vector<int> level(runs.size(), 0);
    for (size_t q = 0; q < runs.size(); ++q) {
        if (glyphTall(runs[q])) {
            level[q] = runs[q].darkest;
            continue;
        }
        int nearest = -1, best = INT_MAX;
        for (size_t o = 0; o < runs.size(); ++o) {
            if (!glyphTall(runs[o]))
                continue;
            const int gap = o < q ? runs[q].x0 - runs[o].x1 : runs[o].x0 - runs[q].x1;
            if (gap < best) {
                best = gap;
                nearest = int(o);
            }
        }
        level[q] = nearest >= 0 ? runs[size_t(nearest)].darkest : 0;
    }
    for (size_t q = 0; q < runs.size(); ++q) {
        if (level[q] < kPaleInk)
            continue;
        const int span = 255 - level[q];
        for (int y = 0; y < line->height; ++y) {
            uint8_t* row = line->pixels.data() + size_t(y) * size_t(line->width);
            for (int x = runs[q].x0; x <= runs[q].x1; ++x)
                row[x] = uint8_t(255 - std::min(255, (255 - row[x]) * 255 / span));
        }
    }
}

Gray smoothed(const Gray& line)
{
    Gray out = line;
    const int w = line.width, h = line.height;
    if (w < 2 || h < 2)
        return out;
    std::vector<uint8_t> across(line.pixels.size());
    for (int y = 0; y < h; ++y) {
        const uint8_t* r = line.pixels.data() + size_t(y) * size_t(w);
        uint8_t* d = across.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            d[x] = uint8_t((r[std::max(0, x - 1)] + 2 * r[x] + r[std::min(w - 1, x + 1)] + 2) / 4);
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* up = across.data() + size_t(std::max(0, y - 1)) * size_t(w);
        const uint8_t* mid = across.data() + size_t(y) * size_t(w);
        const uint8_t* down = across.data() + size_t(std::min(h - 1, y + 1)) * size_t(w);
        uint8_t* d = out.pixels.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            d[x] = uint8_t((up[x] + 2 * mid[x] + down[x] + 2) / 4);
    }
    return out;
}

namespace {
// The middles of the blanks that the ink within a box of a prepared line
// encloses (a ring's hole), in the order first met from the top. A small
// ring's stroke is pale on its inner side: ink here is any grey darker
// than three quarters of the way to white.
std::vector<std::pair<int, int>> enclosedBlanks(const Gray& line, int x0, int x1, int t, int b)
{
    const int w = x1 - x0 + 3, h = b - t + 3;  // a blank pixel's margin all round
    const auto blank = [&](int x, int y) {
        const int lx = x + x0 - 1, ly = y + t - 1;
        return lx < x0 || lx > x1 || ly < t || ly > b || line.at(lx, ly) >= 192;
    };
    std::vector<int> label(size_t(w) * size_t(h), -1);
    std::vector<std::pair<int, int>> middles;
    int next = 0;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x = 0; x < w; ++x) {
            if (!blank(x, y0) || label[size_t(y0) * size_t(w) + size_t(x)] >= 0)
                continue;
            // The blank's pixels, four ways connected; whether it meets the
            // margin.
            std::vector<std::pair<int, int>> stack{{x, y0}}, seen;
            label[size_t(y0) * size_t(w) + size_t(x)] = next;
            bool open = false;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                seen.emplace_back(cx, cy);
                open = open || cx == 0 || cy == 0 || cx == w - 1 || cy == h - 1;
                const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
                for (int d = 0; d < 4; ++d) {
                    const int nx = cx + dx[d], ny = cy + dy[d];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || !blank(nx, ny) ||
                        label[size_t(ny) * size_t(w) + size_t(nx)] >= 0)
                        continue;
                    label[size_t(ny) * size_t(w) + size_t(nx)] = next;
                    stack.emplace_back(nx, ny);
                }
            }
            ++next;
            if (open)
                continue;
            long sx = 0, sy = 0;
            for (const auto& [px, py] : seen) {
                sx += px;
                sy += py;
            }
            middles.emplace_back(int(sx / long(seen.size())) + x0 - 1, int(sy / long(seen.size())) + t - 1);
        }
    }
    return middles;
}
}  // namespace

std::vector<std::string> marksAtIdeographs(const Gray& line, const std::vector<std::pair<int, int>>& columns)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    const int tall = tallestRun(runs);
    int top = 0, bottom = 0;
    if (columns.empty() || tall < kLeastTall)
        return {};
    // The ideographs' band, for a star's place; a per cent sign is told by
    // the digits beside it, on a line of no other ideograph too.
    const bool band = ideographBand(runs, tall, &top, &bottom);
    const int em = bottom - top + 1;
    std::vector<std::string> found(columns.size());
    for (size_t k = 0; k < columns.size(); ++k) {
        // The runs whose middle stands within the ideograph's columns.
        size_t first = runs.size(), last = 0;
        for (size_t q = 0; q < runs.size(); ++q) {
            const int middle = (runs[q][0] + runs[q][1]) / 2;
            if (middle >= columns[k].first && middle <= columns[k].second) {
                first = std::min(first, q);
                last = q;
            }
        }
        if (first == runs.size())
            continue;
        // Only ink of those runs within the columns: where another run
        // reaches in (glyphs that touch, whose run's middle stands
        // elsewhere), the columns hold a part of a glyph.
        bool alone = true;
        for (size_t q = 0; q < runs.size(); ++q) {
            const int overlap = std::min(runs[q][1], columns[k].second) - std::max(runs[q][0], columns[k].first) + 1;
            alone = alone && (overlap < 2 || (q >= first && q <= last));
        }
        if (!alone)
            continue;
        int x0 = INT_MAX, x1 = INT_MIN, t = INT_MAX, b = INT_MIN;
        for (size_t q = first; q <= last; ++q) {
            x0 = std::min(x0, runs[q][0]);
            x1 = std::max(x1, runs[q][1]);
            t = std::min(t, runs[q][2]);
            b = std::max(b, runs[q][3]);
        }
        const int w = x1 - x0 + 1, h = b - t + 1;
        // Ink at the middle of the mark's box, a pixel either way: a star's
        // arms meet there; a caret, a degree sign or a ring leave it blank.
        bool inkedMiddle = false;
        for (int y = (t + b) / 2 - 1; y <= (t + b) / 2 + 1; ++y) {
            for (int x = (x0 + x1) / 2 - 1; x <= (x0 + x1) / 2 + 1; ++x)
                inkedMiddle = inkedMiddle || (y >= 0 && y < line.height && x >= 0 && x < line.width && line.at(x, y) < 128);
        }
        // A star stands in the upper half of the band, its middle in the
        // upper two fifths, a sixth to a half of its height, about as wide
        // as tall; an ideograph fills the band, an ellipsis' dot stands at
        // its middle.
        // Its middle row holds one stroke across: a closing quote's two
        // ticks (one run or two) stand apart there.
        int segments = 0;
        for (int x = x0; x <= x1; ++x)
            segments += line.at(x, (t + b) / 2) < 128 && (x == x0 || line.at(x - 1, (t + b) / 2) >= 128);
        if (band && inkedMiddle && segments == 1 && h * 2 <= em && h * 6 >= em && (t + b - 2 * top) * 5 < em * 4 &&
            t >= top - em / 10 && w * 10 >= h * 6 && h * 10 >= w * 6) {
            found[k] = "*";
            continue;
        }
        // A per cent sign after digits keeps to their rows (a pixel either
        // way, a twentieth of their height); an ideograph stands above and
        // below them. The ink before it is taken for a digit: narrower than
        // eight tenths of its height, where an ideograph is as wide as
        // tall. Its two rings enclose a blank each, one in the upper left
        // of its box, one in the lower right; an "8"'s stand one above the
        // other, a "0"'s is one.
        if (first == 0)
            continue;
        const auto& d = runs[first - 1];
        const int dh = d[3] - d[2] + 1, dw = d[1] - d[0] + 1;
        const int slack = std::max(1, dh / 20);
        if (!(dw * 10 < dh * 8 && t >= d[2] - slack && b <= d[3] + slack && h * 10 >= dh * 8 && w * 10 >= h * 6))
            continue;
        // Beside ideographs, digits and the sign stand under nine tenths of
        // their height: an ideograph's upright stroke ("引"'s) is as tall as
        // they are.
        if (band && (dh * 10 >= tall * 9 || h * 10 >= tall * 9))
            continue;
        const std::vector<std::pair<int, int>> holes = enclosedBlanks(line, x0, x1, t, b);
        const auto upperLeft = [&](const std::pair<int, int>& p) {
            return (p.first - x0) * 20 < w * 9 && (p.second - t) * 20 < h * 9;
        };
        const auto lowerRight = [&](const std::pair<int, int>& p) {
            return (p.first - x0) * 20 > w * 11 && (p.second - t) * 20 > h * 11;
        };
        if (std::any_of(holes.begin(), holes.end(), upperLeft) && std::any_of(holes.begin(), holes.end(), lowerRight))
            found[k] = (x0 - d[1] - 1) * 4 >= dh ? " %" : "%";
    }
    return found;
}

int closingBracketEndingLine(const Gray& line)
{
    const std::vector<std::array<int, 4>> runs = inkRuns(line);
    const int tall = tallestRun(runs);
    if (runs.size() < 2 || tall < kLeastTall)
        return -1;
    for (const RoundBracket& m : roundBrackets(line, runs, tall)) {
        if (m.run == runs.size() - 1 && !m.opening)
            return runs.back()[0];
    }
    return -1;
}

}  // namespace tessary::ocrengine
