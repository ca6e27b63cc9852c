#include "ocr/engine/screenmask.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tessary::ocrengine {

namespace {

// Marks whose greys span less than this are the chrome of widgets: text
// this faint against its ground cannot be read.
constexpr int kChromeStep = 64;
// The rings and squares of indicators are drawn fainter than this, and
// fainter than the labels beside them.
constexpr int kIndicatorStep = 100;
// The faint edges a dark theme draws its indicators with.
constexpr int kFaintStep = 8;
// Straight edges at least this long are panel, button and table borders.
constexpr int kRuleLength = 48;
// Edges between two flat regions count from this length.
constexpr int kEdgeLength = 12;
// The thickest strokes of screen text (a bold heading's): a flat region no
// wider than this between two of the same ground is a stroke.
constexpr int kThickestStroke = 14;

}  // namespace

Mask contrastMask(const Gray& g, int step)
{
    Mask m;
    m.width = g.width;
    m.height = g.height;
    m.on.assign(size_t(g.width) * size_t(g.height), 0);
    if (g.width < 3 || g.height < 3)
        return m;
    std::vector<uint8_t> hmax(m.on.size()), hmin(m.on.size());
    for (int y = 0; y < g.height; ++y) {
        const uint8_t* s = g.pixels.data() + size_t(y) * size_t(g.width);
        uint8_t* mx = hmax.data() + size_t(y) * size_t(g.width);
        uint8_t* mn = hmin.data() + size_t(y) * size_t(g.width);
        for (int x = 0; x < g.width; ++x) {
            const uint8_t a = s[std::max(0, x - 1)], b = s[x], c = s[std::min(g.width - 1, x + 1)];
            mx[x] = std::max({a, b, c});
            mn[x] = std::min({a, b, c});
        }
    }
    for (int y = 0; y < g.height; ++y) {
        const size_t up = size_t(std::max(0, y - 1)) * size_t(g.width);
        const size_t mid = size_t(y) * size_t(g.width);
        const size_t down = size_t(std::min(g.height - 1, y + 1)) * size_t(g.width);
        uint8_t* out = m.row(y);
        for (int x = 0; x < g.width; ++x) {
            const int hi = std::max({hmax[up + size_t(x)], hmax[mid + size_t(x)], hmax[down + size_t(x)]});
            const int lo = std::min({hmin[up + size_t(x)], hmin[mid + size_t(x)], hmin[down + size_t(x)]});
            out[x] = hi - lo >= step ? 1 : 0;
        }
    }
    return m;
}

// Removes straight edges that are not text: long thin runs with nothing
// beside them (rules, underlines, borders), and shorter runs that part two
// flat regions of different grey (the sides of buttons and panels). A stroke
// of text has the same ground on both sides, and more text near it.
// `rules` receives the removed pixels: 1 in horizontal runs, 2 in vertical.
void removeRules(Mask& m, const Gray& g, std::vector<uint8_t>* rules)
{
    const int w = m.width, h = m.height;
    // The pixels `d` away on both sides of a run, each side flat, differ
    // by an edge's step. Along a long edge (a selected row's highlight, a
    // filled panel) text may come near one side: four fifths of each side
    // flat will do.
    // Whether the flat region on one side of a run, of grey `a` (side -1)
    // or `b` (side +1) at distance `d`, ends a little further out in the
    // other side's grey along most of the run (a crossbar may join it to the next stroke): the thick stroke of a
    // large glyph (straight or curved), which has the same ground on both
    // sides, not a panel's side.
    const auto stroke = [&](bool horizontal, int line, int from, int to, int d, int a, int b) {
        for (const int side : {-1, 1}) {
            const int other = side < 0 ? b : a;
            int back = 0;
            for (int i = from; i <= to; ++i) {
                for (int far = d + 1; far <= kThickestStroke + 2; ++far) {
                    const int l = line + side * far;
                    if (l < 0 || l >= (horizontal ? h : w))
                        break;
                    if (std::abs((horizontal ? g.at(i, l) : g.at(l, i)) - other) < kEdgeStep / 2) {
                        ++back;
                        break;
                    }
                }
            }
            if (back * 5 >= (to - from + 1) * 4)
                return true;
        }
        return false;
    };
    const auto parts = [&](bool horizontal, int line, int from, int to) {
        const long n = to - from + 1;
        const bool lenient = n >= kRuleLength;
        std::vector<uint8_t> sideA(static_cast<size_t>(n)), sideB(static_cast<size_t>(n));
        for (int d : {2, 3}) {
            bool inside = true;
            for (int i = from; i <= to; ++i) {
                const int ax = horizontal ? i : line - d, ay = horizontal ? line - d : i;
                const int bx = horizontal ? i : line + d, by = horizontal ? line + d : i;
                if (ax < 0 || ay < 0 || bx >= w || by >= h) {
                    inside = false;
                    break;
                }
                sideA[size_t(i - from)] = g.at(ax, ay);
                sideB[size_t(i - from)] = g.at(bx, by);
            }
            if (!inside)
                continue;
            // Each side's usual grey, and how much of the side keeps to it.
            const auto flatAt = [&](std::vector<uint8_t> side, int* usual) {
                std::nth_element(side.begin(), side.begin() + long(side.size() / 2), side.end());
                *usual = side[side.size() / 2];
                const auto near = std::count_if(side.begin(), side.end(),
                                                [&](uint8_t v) { return std::abs(v - *usual) < kEdgeStep / 4; });
                const auto within = std::count_if(side.begin(), side.end(),
                                                  [&](uint8_t v) { return std::abs(v - *usual) < kEdgeStep / 2; });
                return lenient ? near * 5 >= long(side.size()) * 4 : within == long(side.size());
            };
            int a = 0, b = 0;
            if (flatAt(sideA, &a) && flatAt(sideB, &b) && std::abs(a - b) >= kEdgeStep)
                return !stroke(horizontal, line, from, to, d, a, b);
        }
        return false;
    };
    const auto clearAround = [&](bool horizontal, int line, int from, int to) {
        int hits = 0;
        for (int d : {-3, 3}) {
            const int l = line + d;
            if (l < 0 || l >= (horizontal ? h : w))
                continue;
            for (int i = from; i <= to; ++i)
                hits += horizontal ? m.row(l)[i] : m.row(i)[l];
        }
        return hits * 100 < (to - from + 1) * 2 * 15;
    };
    // Whether a long run is the side of a solid stroke that a glyph could
    // have: the grey two pixels in differs from the grey two pixels out, and
    // the stroke is thick for its length (a large heading's stem, where a
    // rule or a tab's underline is long and thin).
    const auto glyphStroke = [&](bool horizontal, int line, int from, int to) {
        const auto grey = [&](int i, int l) { return int(horizontal ? g.at(i, l) : g.at(l, i)); };
        const int extent = horizontal ? h : w;
        if (line - 2 < 0 || line + 2 >= extent)
            return false;
        const int len = to - from + 1;
        for (const int side : {-1, 1}) {
            std::vector<int> thickness;
            for (int i = from; i <= to; ++i) {
                const int ground = grey(i, line - 2 * side);
                if (std::abs(grey(i, line + 2 * side) - ground) < kEdgeStep)
                    continue;
                int far = 3;
                while (far <= kThickestStroke + 2 && line + side * far >= 0 && line + side * far < extent &&
                       std::abs(grey(i, line + side * far) - ground) >= kEdgeStep / 2)
                    ++far;
                if (far <= kThickestStroke + 2 && line + side * far >= 0 && line + side * far < extent)
                    thickness.push_back(far);
            }
            if (thickness.size() * 5 < size_t(len) * 4)
                continue;
            std::nth_element(thickness.begin(), thickness.begin() + long(thickness.size() / 2), thickness.end());
            if (len <= 12 * thickness[thickness.size() / 2])
                return true;
        }
        return false;
    };
    const auto isRule = [&](bool horizontal, int line, int from, int to) {
        const int len = to - from + 1;
        return (len >= kRuleLength && clearAround(horizontal, line, from, to) && !glyphStroke(horizontal, line, from, to)) ||
               (len >= kEdgeLength && parts(horizontal, line, from, to));
    };
    std::vector<std::array<int, 3>> erase, eraseV;  // line, from, to
    for (int y = 0; y < h; ++y) {
        const uint8_t* r = m.row(y);
        int x = 0;
        while (x < w) {
            if (!r[x]) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < w && r[x])
                ++x;
            if (isRule(true, y, x0, x - 1))
                erase.push_back({y, x0, x - 1});
        }
    }
    // The sides of a box whose top and bottom are rules: a text field's or
    // a button's frame on a ground of nearly its own grey, which the test
    // of two flat sides misses. A stroke of text ends in no rule.
    std::vector<uint8_t> top(size_t(w) * size_t(h), 0);
    for (const auto& e : erase)
        std::fill(top.begin() + long(size_t(e[0]) * size_t(w) + size_t(e[1])),
                  top.begin() + long(size_t(e[0]) * size_t(w) + size_t(e[2]) + 1), uint8_t(1));
    const auto nearRule = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && top[size_t(ny) * size_t(w) + size_t(nx)])
                    return true;
            }
        }
        return false;
    };
    // A box's side meets its top and bottom at corners; where the rules go
    // on past it both ways at both ends (a spin box's divider), a line
    // stands from one rule to the other. A stroke of light text in a filled
    // bar (a selected row), its mask reaching the bar's edges, has the
    // bar's ground between its ends and the rules.
    const auto ruleGoesOn = [&](int x, int y) {
        constexpr int past = 4;
        const auto at = [&](int nx) {
            for (int dy = -2; dy <= 2; ++dy) {
                const int ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && top[size_t(ny) * size_t(w) + size_t(nx)])
                    return true;
            }
            return false;
        };
        return at(x - past) && at(x + past);
    };
    const auto lineBetweenRules = [&](int x, int y0, int y1) {
        const auto differs = [&](int cx, int y) {
            for (int d : {-2, -1, 1, 2}) {
                if (cx + d >= 0 && cx + d < w && std::abs(g.at(cx, y) - g.at(cx + d, y)) >= kEdgeStep / 2)
                    return true;
            }
            return false;
        };
        const auto rule = [&](int y) { return top[size_t(y) * size_t(w) + size_t(x)] != 0; };
        // The run reaches into both rules; between them each row differs
        // from the grey beside it.
        int from = -1, to = -1;
        for (int y = y0; y <= std::min(y1, y0 + 3); ++y)
            if (rule(y))
                from = y + 1;
        for (int y = y1; y >= std::max(y0, y1 - 3); --y)
            if (rule(y))
                to = y - 1;
        if (from < 0 || to < from)
            return false;
        for (int cx = std::max(0, x - 1); cx <= std::min(w - 1, x + 1); ++cx) {
            int y = from;
            while (y <= to && differs(cx, y))
                ++y;
            if (y > to)
                return true;
        }
        return false;
    };
    for (int x = 0; x < w; ++x) {
        int y = 0;
        while (y < h) {
            if (!m.row(y)[x]) {
                ++y;
                continue;
            }
            const int y0 = y;
            while (y < h && m.row(y)[x])
                ++y;
            const bool side = y - y0 >= kEdgeLength && nearRule(x, y0) && nearRule(x, y - 1) &&
                              (!(ruleGoesOn(x, y0) && ruleGoesOn(x, y - 1)) || lineBetweenRules(x, y0, y - 1));
            if (side || isRule(false, x, y0, y - 1))
                eraseV.push_back({x, y0, y - 1});
        }
    }
    if (rules)
        rules->assign(m.on.size(), 0);
    for (const auto& e : erase) {
        std::fill(m.row(e[0]) + e[1], m.row(e[0]) + e[2] + 1, uint8_t(0));
        if (rules)
            std::fill(rules->begin() + long(size_t(e[0]) * size_t(w) + size_t(e[1])),
                      rules->begin() + long(size_t(e[0]) * size_t(w) + size_t(e[2]) + 1), uint8_t(1));
    }
    for (const auto& e : eraseV) {
        for (int y = e[1]; y <= e[2]; ++y) {
            m.row(y)[e[0]] = 0;
            if (rules)
                (*rules)[size_t(y) * size_t(w) + size_t(e[0])] = 2;
        }
    }
}

namespace {

// The connected parts of a mask (eight neighbours), with the greys under
// them; `pixels` receives their pixels, part after part.
struct Part {
    Box box;
    int lo = 255, hi = 0;
    int edgeLo = 255, edgeHi = 0;  // of the pixels along its box's sides
    size_t first = 0, count = 0;   // in `pixels`
};

std::vector<Part> partsOf(const Mask& m, const Gray& g, std::vector<size_t>* pixels)
{
    const int w = m.width, h = m.height;
    std::vector<uint8_t> seen(m.on.size(), 0);
    std::vector<size_t> stack;
    std::vector<Part> parts;
    for (size_t start = 0; start < m.on.size(); ++start) {
        if (!m.on[start] || seen[start])
            continue;
        Part part;
        part.first = pixels->size();
        const int x0 = int(start % size_t(w)), y0 = int(start / size_t(w));
        part.box = Box{x0, y0, x0, y0};
        seen[start] = 1;
        stack.push_back(start);
        while (!stack.empty()) {
            const size_t at = stack.back();
            stack.pop_back();
            pixels->push_back(at);
            const int x = int(at % size_t(w)), y = int(at / size_t(w));
            part.box.left = std::min(part.box.left, x);
            part.box.right = std::max(part.box.right, x);
            part.box.top = std::min(part.box.top, y);
            part.box.bottom = std::max(part.box.bottom, y);
            part.lo = std::min<int>(part.lo, g.pixels[at]);
            part.hi = std::max<int>(part.hi, g.pixels[at]);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const size_t n = size_t(ny) * size_t(w) + size_t(nx);
                    if (m.on[n] && !seen[n]) {
                        seen[n] = 1;
                        stack.push_back(n);
                    }
                }
            }
        }
        part.count = pixels->size() - part.first;
        for (size_t k = part.first; k < pixels->size(); ++k) {
            const size_t at = (*pixels)[k];
            const int x = int(at % size_t(w)), y = int(at / size_t(w));
            if (x - part.box.left < 2 || part.box.right - x < 2 || y - part.box.top < 2 || part.box.bottom - y < 2) {
                part.edgeLo = std::min<int>(part.edgeLo, g.pixels[at]);
                part.edgeHi = std::max<int>(part.edgeHi, g.pixels[at]);
            }
        }
        parts.push_back(part);
    }
    return parts;
}

bool squarish(const Box& b)
{
    const int bw = b.width(), bh = b.height();
    return bh >= 8 && bh <= kMaxLineHeight / 2 && bw * 10 >= bh * 6 && bw * 10 <= bh * 16;
}

// Which parts are the rings and squares of indicators: about square, along
// all four sides of their boxes (as the digits and letters beside them are
// not), drawn fainter than the label beside them (a glyph's sides are its
// strokes). In a mask of faint edges, where the light outer strokes of a
// small glyph pass that test too, they must hold nothing or a mark much
// stronger than themselves.
std::vector<bool> indicators(const std::vector<Part>& parts, const std::vector<size_t>& pixels, const Gray& g,
                             bool faintEdges)
{
    const int w = g.width;
    const auto pixelGrey = [&](size_t at) { return g.pixels[at]; };
    const auto closed = [&](const Part& p) {
        const Box& b = p.box;
        const int bw = b.width(), bh = b.height();
        std::vector<uint8_t> top(size_t(bw), 0), bottom(size_t(bw), 0), left(size_t(bh), 0), right(size_t(bh), 0);
        for (size_t k = p.first; k < p.first + p.count; ++k) {
            const int x = int(pixels[k] % size_t(w)) - b.left, y = int(pixels[k] / size_t(w)) - b.top;
            top[size_t(x)] |= y <= 3;
            bottom[size_t(x)] |= bh - 1 - y <= 3;
            left[size_t(y)] |= x <= 3;
            right[size_t(y)] |= bw - 1 - x <= 3;
        }
        const auto covered = [](const std::vector<uint8_t>& side) {
            const size_t from = side.size() / 4, to = side.size() - side.size() / 4;
            size_t n = 0;
            for (size_t i = from; i < to; ++i)
                n += side[i];
            return n * 10 >= (to - from) * 8;
        };
        return covered(top) && covered(bottom) && covered(left) && covered(right);
    };
    // Parts by their left edge, to find a part's neighbours on its row.
    std::vector<size_t> byLeft(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        byLeft[i] = i;
    std::sort(byLeft.begin(), byLeft.end(), [&](size_t a, size_t b) { return parts[a].box.left < parts[b].box.left; });
    // The strongest contrast of the marks beside a part on its row.
    const auto rowContrast = [&](const Part& p) {
        const int reach = 4 * p.box.height();
        const auto from = std::lower_bound(byLeft.begin(), byLeft.end(), p.box.left - reach - 200,
                                           [&](size_t i, int x) { return parts[i].box.left < x; });
        int best = 0;
        for (auto it = from; it != byLeft.end() && parts[*it].box.left <= p.box.right + reach; ++it) {
            const Part& q = parts[*it];
            if (&q == &p || q.box.right < p.box.left - reach)
                continue;
            const int down = std::min(p.box.bottom, q.box.bottom) - std::max(p.box.top, q.box.top) + 1;
            if (down * 2 >= p.box.height())
                best = std::max(best, q.hi - q.lo);
        }
        return best;
    };
    // What it holds: nothing, or a mark (a check, a dot) drawn much
    // stronger than itself; a glyph's inner strokes are as strong as its
    // outer ones.
    const auto holdsNoStroke = [&](const Part& p, int edge) {
        const Box& b = p.box;
        const int dx = b.width() / 4, dy = b.height() / 4;
        int lo = 255, hi = 0;
        for (size_t k = p.first; k < p.first + p.count; ++k) {
            const int x = int(pixels[k] % size_t(w)), y = int(pixels[k] / size_t(w));
            if (x >= b.left + dx && x <= b.right - dx && y >= b.top + dy && y <= b.bottom - dy) {
                lo = std::min<int>(lo, pixelGrey(pixels[k]));
                hi = std::max<int>(hi, pixelGrey(pixels[k]));
            }
        }
        return hi < lo || hi - lo >= 2 * edge;
    };
    // How strong the part's outer strokes are: along the middle half of
    // each side, the greatest step from the grey outside its box within
    // the outer quarter of the box, the median of those. An indicator's
    // frame is faint there; a large glyph's faint fringe, which the pixels
    // nearest the box hold, is followed by its strong stroke.
    const auto sideStrength = [&](const Part& p) {
        const Box& b = p.box;
        std::vector<int> steps;
        const auto along = [&](bool vertical, bool fromEnd) {
            const int n = vertical ? b.height() : b.width(), depth = std::max(2, (vertical ? b.width() : b.height()) / 4);
            for (int i = n / 4; i < n - n / 4; ++i) {
                int best = 0;
                const int outsideX = vertical ? (fromEnd ? std::min(w - 1, b.right + 1) : std::max(0, b.left - 1)) : b.left + i;
                const int outsideY = vertical ? b.top + i : (fromEnd ? std::min(g.height - 1, b.bottom + 1) : std::max(0, b.top - 1));
                const int outside = g.at(outsideX, outsideY);
                for (int k = 0; k < depth; ++k) {
                    const int x = vertical ? (fromEnd ? b.right - k : b.left + k) : b.left + i;
                    const int y = vertical ? b.top + i : (fromEnd ? b.bottom - k : b.top + k);
                    best = std::max(best, std::abs(g.at(x, y) - outside));
                }
                steps.push_back(best);
            }
        };
        along(true, false);
        along(true, true);
        along(false, false);
        along(false, true);
        if (steps.empty())
            return 0;
        std::nth_element(steps.begin(), steps.begin() + long(steps.size() / 2), steps.end());
        return steps[steps.size() / 2];
    };
    // Whether a glyph as tall as the part stands close beside it, as
    // ideographs do in a run of text (a terminal's, on dark ground, draws
    // some with the faint edges of an indicator's frame), on either side:
    // the first of a line's ideographs has its neighbour after it only, the
    // last before a colon or a digit, which are shorter, before it only.
    // An indicator's label stands further off, a quarter of its square or
    // more.
    const auto besideGlyph = [&](const Part& p) {
        const int gap = std::max(1, p.box.width() / 5);
        bool close = false;
        const auto from = std::lower_bound(byLeft.begin(), byLeft.end(), p.box.left - 4 * p.box.width(),
                                           [&](size_t i, int x) { return parts[i].box.left < x; });
        for (auto it = from; it != byLeft.end() && parts[*it].box.left <= p.box.right + gap; ++it) {
            const Part& q = parts[*it];
            if (&q == &p)
                continue;
            const int down = std::min(p.box.bottom, q.box.bottom) - std::max(p.box.top, q.box.top) + 1;
            if (down * 2 < p.box.height() || q.box.height() * 10 < p.box.height() * 6)
                continue;
            close = close || (q.box.right < p.box.left && q.box.right >= p.box.left - gap) ||
                    (q.box.left > p.box.right && q.box.left <= p.box.right + gap);
        }
        return close;
    };
    std::vector<bool> out(parts.size(), false);
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        const int edge = p.edgeHi - p.edgeLo;
        out[i] = squarish(p.box) && edge < kIndicatorStep && edge * 10 < rowContrast(p) * 6 && closed(p) &&
                 (faintEdges ? holdsNoStroke(p, edge) && sideStrength(p) * 10 < rowContrast(p) * 6
                             : !besideGlyph(p));
    }
    return out;
}

// Whether a patch of ink (`ink`, w by h, row by row) is a small filled
// triangle, the arrow of a spin box, a combo box or a tree's branch: its
// rows (or columns) of ink each one run, centred on one another and
// narrowing steadily to a point. Letters have strokes with ground between
// them (v, A), or narrow at once (T's stem under its bar); dots and dashes
// do not narrow.
bool isTriangle(const std::vector<uint8_t>& ink, int w, int h)
{
    const auto along = [&](bool rows) {
        const int n = rows ? h : w, m = rows ? w : h;
        std::vector<int> widths, middles2;
        bool ended = false;
        for (int i = 0; i < n; ++i) {
            int first = -1, last = -1, count = 0;
            for (int j = 0; j < m; ++j) {
                if (!(rows ? ink[size_t(i) * size_t(w) + size_t(j)] : ink[size_t(j) * size_t(w) + size_t(i)]))
                    continue;
                if (first < 0)
                    first = j;
                last = j;
                ++count;
            }
            if (count == 0) {
                ended = !widths.empty();
                continue;
            }
            if (ended)
                return false;  // one triangle a patch
            if (count != last - first + 1)
                return false;  // ground inside: strokes, not a filled shape
            widths.push_back(count);
            middles2.push_back(first + last);
        }
        if (widths.size() < 3)
            return false;
        if (widths.front() < widths.back())
            std::reverse(widths.begin(), widths.end());
        if (widths.front() < 5 || widths.back() > 3 || int(widths.size()) > widths.front())
            return false;
        for (size_t i = 1; i < widths.size(); ++i) {
            const int step = widths[i - 1] - widths[i];
            if (step < 0 || step > 4)
                return false;
        }
        const auto [lo, hi] = std::minmax_element(middles2.begin(), middles2.end());
        return *hi - *lo <= 2 && widths.front() - widths.back() >= int(widths.size()) - 1;
    };
    return along(true) || along(false);
}

// Whether a part is chrome with arrows: a small arrow alone, or the frame
// of a spin box's or a combo box's button (what touches the sides of the
// part's box) holding arrows and nothing else. Ink is what lies more than
// half way from the box's ground to the grey farthest from it.
bool isArrow(const Part& p, const Gray& g)
{
    const Box& b = p.box;
    const int w = b.width(), h = b.height();
    if (w > 40 || h > 40 || w < 4 || h < 4)
        return false;
    std::array<int, 256> hist{};
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x)
            ++hist[g.at(x, y)];
    // Counted over a few greys around each: a button's gradient spreads its
    // ground over several.
    int ground = 0;
    long bestNear = -1;
    for (int v = 0; v < 256; ++v) {
        long near = 0;
        for (int u = std::max(0, v - kEdgeStep / 4); u <= std::min(255, v + kEdgeStep / 4); ++u)
            near += hist[size_t(u)];
        if (near > bestNear) {
            bestNear = near;
            ground = v;
        }
    }
    int far = 0;
    for (int y = b.top + 1; y < b.bottom; ++y)
        for (int x = b.left + 1; x < b.right; ++x)
            far = std::max(far, std::abs(g.at(x, y) - ground));
    if (far < kChromeStep)
        return false;
    std::vector<uint8_t> ink(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ink[size_t(y) * size_t(w) + size_t(x)] = 2 * std::abs(g.at(b.left + x, b.top + y) - ground) > far;
    // The patches of ink, four neighbours: those touching the box's sides
    // are a frame; each of the others must be an arrow.
    std::vector<int> label(ink.size(), 0);
    std::vector<size_t> stack, members;
    int arrows = 0;
    for (size_t start = 0; start < ink.size(); ++start) {
        if (!ink[start] || label[start])
            continue;
        members.clear();
        bool side = false;
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        label[start] = 1;
        stack.push_back(start);
        while (!stack.empty()) {
            const size_t at = stack.back();
            stack.pop_back();
            members.push_back(at);
            const int x = int(at % size_t(w)), y = int(at / size_t(w));
            side = side || x == 0 || y == 0 || x == w - 1 || y == h - 1;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h)
                    continue;
                const size_t n = size_t(ny[k]) * size_t(w) + size_t(nx[k]);
                if (ink[n] && !label[n]) {
                    label[n] = 1;
                    stack.push_back(n);
                }
            }
        }
        if (side && (w > 24 || h > 24))
            continue;
        const int pw = x1 - x0 + 1, ph = y1 - y0 + 1;
        std::vector<uint8_t> patch(size_t(pw) * size_t(ph), 0);
        for (size_t at : members)
            patch[size_t(int(at / size_t(w)) - y0) * size_t(pw) + size_t(int(at % size_t(w)) - x0)] = 1;
        if (pw > 24 || ph > 24 || !isTriangle(patch, pw, ph))
            return false;
        ++arrows;
    }
    return arrows > 0 && arrows <= 2;
}

// Whether a box of the mask of faint edges is the faint fringe of a part of
// the ordinary mask, not a frame around it: that part fills it to within a
// pixel on every side and has strokes of more than an indicator's contrast
// along its own sides. A small glyph drawn light on dark ("秒" of 13 px)
// shows in the faint mask as a square of its antialiased edges; what a faint
// indicator's frame holds (a check mark, a dot) stands further inside it.
bool fringeOfInk(const Box& f, const std::vector<Part>& parts)
{
    return std::any_of(parts.begin(), parts.end(), [&](const Part& p) {
        const Box& b = p.box;
        return b.left >= f.left && b.right <= f.right && b.top >= f.top && b.bottom <= f.bottom && b.left - f.left <= 1 &&
               f.right - b.right <= 1 && b.top - f.top <= 1 && f.bottom - b.bottom <= 1 &&
               p.edgeHi - p.edgeLo >= kIndicatorStep;
    });
}

}  // namespace

// Removes the chrome of widgets drawn in greys near their ground: the
// frames of fields and boxes, the rings of radio buttons and the squares of
// check boxes, which screens draw faintly and text never is (text that
// faint cannot be read). What a small square or ring frames, a check mark
// or a dot, goes with it. A dark theme draws its indicators fainter than
// the mask sees: they are looked for in a mask of faint edges too.
void removeChrome(Mask& m, const Gray& g, Gray* cleaned)
{
    const int w = m.width, h = m.height;
    std::vector<size_t> pixels;
    const std::vector<Part> parts = partsOf(m, g, &pixels);
    const std::vector<bool> marked = indicators(parts, pixels, g, false);
    std::vector<Box> frames;
    std::vector<bool> chrome(parts.size(), false);
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        // Small marks (a dot, a comma) are drawn lighter than strokes, as
        // the screen's pixels only half cover them: they are never chrome.
        const bool faint = p.hi - p.lo < kChromeStep && p.box.width() >= 8 && p.box.height() >= 8;
        const bool arrow = !faint && !marked[i] && isArrow(p, g);
        if (!faint && !marked[i] && !arrow)
            continue;
        chrome[i] = true;
        if (squarish(p.box) || arrow)
            frames.push_back(p.box);
    }
    {
        std::vector<size_t> faintPixels;
        const std::vector<Part> faintParts = partsOf(contrastMask(g, kFaintStep), g, &faintPixels);
        const std::vector<bool> faintMarked = indicators(faintParts, faintPixels, g, true);
        for (size_t i = 0; i < faintParts.size(); ++i) {
            if (faintMarked[i] && !fringeOfInk(faintParts[i].box, parts))
                frames.push_back(faintParts[i].box);
        }
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const Box& b = parts[i].box;
        for (const Box& f : frames) {
            if (b.left >= f.left && b.right <= f.right && b.top >= f.top && b.bottom <= f.bottom)
                chrome[i] = true;
        }
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!chrome[i])
            continue;
        for (size_t k = parts[i].first; k < parts[i].first + parts[i].count; ++k)
            m.on[pixels[k]] = 0;
    }
    // The indicators go from the picture too, which the lines beside them
    // are read from: their boxes take the grey around them.
    if (!cleaned)
        return;
    for (const Box& f : frames) {
        std::array<int, 256> hist{};
        for (int x = std::max(0, f.left - 1); x <= std::min(w - 1, f.right + 1); ++x) {
            ++hist[g.at(x, std::max(0, f.top - 1))];
            ++hist[g.at(x, std::min(h - 1, f.bottom + 1))];
        }
        const uint8_t around = uint8_t(std::max_element(hist.begin(), hist.end()) - hist.begin());
        for (int y = f.top; y <= f.bottom; ++y)
            std::fill(cleaned->pixels.begin() + long(size_t(y) * size_t(w) + size_t(f.left)),
                      cleaned->pixels.begin() + long(size_t(y) * size_t(w) + size_t(f.right) + 1), around);
    }
}

}  // namespace tessary::ocrengine
