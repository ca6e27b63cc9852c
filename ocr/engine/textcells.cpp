#include "ocr/engine/textcells.h"

#include "ocr/engine/textfix.h"

#include <QMap>
#include <QStringList>

#include <algorithm>
#include <array>
#include <climits>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

namespace tessary::ocrengine {

namespace {

constexpr int kInk = 192;  // as blankColumns counts ink: faint edges too

struct Column {
    int ink = 0;  // inked pixels
    int top = INT_MAX, bottom = INT_MIN;
};

enum Cell : char { Blank = 'b', Inked = 'i', Bar = 'u' };

constexpr int kPad = -2;
constexpr size_t kMostStates = size_t(1) << 19;  // the boundary of a cell past either end of the ink

struct Grid {
    double pitch = 0;
    std::vector<Cell> cells;
    std::vector<int> boundary;  // per cell, the column its left edge falls on (-1 between segments)
};

const QString& halfPairs()
{
    static const QString marks = QStringLiteral(",:;()");
    return marks;
}
constexpr int kComma = 0, kOpening = 3;  // places in both
const QString& fullPairs()
{
    static const QString marks = QStringLiteral("\uFF0C\uFF1A\uFF1B\uFF08\uFF09");
    return marks;
}

// The cells of the ink at a pitch of `pitch` pixels: the ink is cut into
// segments where a blank wider than two cells parts it (a gutter, a
// listing's columns: their cells need not be on one grid), and each
// segment is laid on the cells whose edges cross the least ink.
Grid cellsAt(const std::vector<Column>& columns, int first, int last, double pitch, int bandTop, int band)
{
    Grid grid;
    grid.pitch = pitch;
    const int w = int(columns.size());
    const auto inkAt = [&](int x) { return x >= 0 && x < w ? columns[size_t(x)].ink : 0; };
    int x = first;
    while (x <= last) {
        // The segment: ink runs no more than two cells apart.
        int a = x, b = x, blank = 0;
        for (int y = x; y <= last; ++y) {
            if (columns[size_t(y)].ink > 0) {
                b = y;
                blank = 0;
            } else if (++blank > 2 * pitch) {
                break;
            }
        }
        // Its cells' left edge before its first ink, where the edges cross
        // the least ink (weighed by how much, so a thin bar crossing costs
        // little).
        double bestStart = a;
        long bestCost = LONG_MAX;
        for (double off = 0; off < pitch; off += 1) {
            const double start = a - off;
            long cost = 0;
            for (double e = start; e <= b + 1; e += pitch) {
                const int c = int(std::lround(e));
                cost += 2L * inkAt(c) + inkAt(c - 1) + inkAt(c + 1);
            }
            if (cost < bestCost) {
                bestCost = cost;
                bestStart = start;
            }
        }
        if (!grid.cells.empty()) {
            grid.cells.push_back(Blank);
            grid.boundary.push_back(-1);
        }
        const int n = int(std::floor((b - bestStart) / pitch)) + 1;
        for (int k = 0; k < n; ++k) {
            const double c0 = bestStart + k * pitch;
            // The cell's core: a neighbour's glyph reaches no farther in.
            const int from = int(std::ceil(c0 + pitch * 0.15)), to = int(std::floor(c0 + pitch * 0.85));
            int top = INT_MAX, bottom = INT_MIN, inked = 0;
            for (int q = std::max(0, from); q <= std::min(w - 1, to); ++q) {
                if (columns[size_t(q)].ink > 0) {
                    ++inked;
                    top = std::min(top, columns[size_t(q)].top);
                    bottom = std::max(bottom, columns[size_t(q)].bottom);
                }
            }
            Cell cell = inked ? Inked : Blank;
            // A bar low in the band across most of the cell: an underscore.
            if (inked && (top - bandTop) * 10 >= band * 6 && (bottom - top + 1) * 4 <= band &&
                inked * 10 >= (to - from + 1) * 6)
                cell = Bar;
            grid.cells.push_back(cell);
            grid.boundary.push_back(int(std::lround(c0)));
        }
        x = b + 1;
        while (x <= last && columns[size_t(x)].ink == 0)
            ++x;
    }
    // A blank cell either side, which the blank half of a wide mark at
    // either end of the line takes (or nothing).
    if (!grid.cells.empty()) {
        grid.cells.insert(grid.cells.begin(), Blank);
        grid.boundary.insert(grid.boundary.begin(), kPad);
        grid.cells.push_back(Blank);
        grid.boundary.push_back(kPad);
    }
    return grid;
}

enum Kind : char { Space, Narrow, Wide, Mark };

struct Token {
    Kind kind;
    QString text;
    int mark = -1;  // the pair's index, for marks
    bool full = false;
    bool ideograph = false;  // inks both its cells, as a wide mark need not
};

std::vector<Token> tokensOf(const QString& text)
{
    std::vector<Token> tokens;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            if (tokens.empty() || tokens.back().kind != Space)
                tokens.push_back({Space, QStringLiteral(" ")});
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < text.size()) {
            tokens.push_back({Wide, text.mid(i, 2), -1, false, true});
            ++i;
            continue;
        }
        const int half = int(halfPairs().indexOf(c)), full = int(fullPairs().indexOf(c));
        if (half >= 0 || full >= 0)
            tokens.push_back({Mark, QString(c), half >= 0 ? half : full, full >= 0});
        else
            tokens.push_back({isCjk(c) ? Wide : Narrow, QString(c), -1, false, containsIdeographs(QString(c))});
    }
    while (!tokens.empty() && tokens.back().kind == Space)
        tokens.pop_back();
    if (!tokens.empty() && tokens.front().kind == Space)
        tokens.erase(tokens.begin());
    return tokens;
}

// The ink in cell `k`: how far its centre stands from the cell's middle,
// and where it begins and ends, from the cell's left edge, all in cells
// (offset -1 without ink or a place).
struct CellInk {
    double offset = -1, first = -1, last = -1;
};
CellInk inkInCell(const Grid& grid, const std::vector<Column>& columns, size_t k)
{
    if (k >= grid.boundary.size() || grid.boundary[k] < 0)
        return {};
    const double c0 = grid.boundary[k];
    const int from = int(std::ceil(c0)), to = std::min(int(columns.size()), int(std::ceil(c0 + grid.pitch)));
    long sum = 0, weight = 0;
    int most = 0;
    for (int x = from; x < to; ++x) {
        sum += long(x) * columns[size_t(x)].ink;
        weight += columns[size_t(x)].ink;
        most = std::max(most, columns[size_t(x)].ink);
    }
    if (!weight)
        return {};
    // Its bounds where it is a stroke: the faint edges of a neighbour's
    // glyph reach into the cell.
    int first = -1, last = -1;
    for (int x = from; x < to; ++x) {
        if (columns[size_t(x)].ink * 3 >= most) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return {std::abs(double(sum) / double(weight) + 0.5 - (c0 + grid.pitch / 2)) / grid.pitch, (first - c0) / grid.pitch,
            (last + 1 - c0) / grid.pitch};
}

// Whether the ink of cell `k` is a narrow bracket of the face, centred in
// its cell and clear of both its edges, rather than a full-width opening
// bracket, which the Chinese faces draw against the right of its square:
// at the left of its second cell where the square is narrower than two
// cells (a terminal's), out to the right edge where it fills them, or
// across both cells.
bool narrowGlyphIn(const Grid& grid, const std::vector<Column>& columns, size_t k)
{
    const CellInk ink = inkInCell(grid, columns, k);
    return ink.offset >= 0 && ink.offset <= 0.12 && ink.first >= 0.22 && ink.last <= 0.8;
}

// Whether the ink of cell `k` is a dot, a full stop, which the Chinese
// model reads as a comma beside Chinese text: told by its dark core alone,
// as the faint grey a scaled line puts around a small glyph spreads either
// mark about as wide as it is tall (the comma of the face a terminal with
// no wide font of its own falls back to is a stroke a pixel wide, and its
// grey spreads as wide as it is tall). The core of a dot is about as tall
// as it is wide and its lowest row is centred under it; a comma's is
// taller, or its tail leaves its lowest row to the left of its middle
// and of its top.
bool dotIn(const Grid& grid, const Gray& line, size_t k)
{
    if (k >= grid.boundary.size() || grid.boundary[k] < 0)
        return false;
    constexpr int kDark = 128;
    // The cell's core, as cellsAt takes it: a neighbour's faint edge
    // reaches no farther in.
    const double c0 = grid.boundary[k];
    const int from = int(std::ceil(c0 + grid.pitch * 0.15));
    const int to = std::min(line.width - 1, int(c0 + grid.pitch * 0.85));
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    for (int y = 0; y < line.height; ++y) {
        for (int x = from; x <= to; ++x) {
            if (line.at(x, y) >= kDark)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (left > right)
        return false;
    const int wide = right - left + 1, tall = bottom - top + 1;
    if (tall * 10 > wide * 15)
        return false;
    // The middle of the core's dark in row `y`.
    const auto middleOf = [&](int y) {
        int sum = 0, count = 0;
        for (int x = left; x <= right; ++x) {
            if (line.at(x, y) < kDark) {
                sum += x;
                ++count;
            }
        }
        return double(sum) / double(count);
    };
    const double lowest = middleOf(bottom);
    // How far left of the core's middle, and of its top row's, its lowest
    // row stands.
    const double leftOfMiddle = double(left + right) / 2.0 - lowest, leftOfTop = middleOf(top) - lowest;
    return leftOfMiddle * 5 < wide && leftOfTop * 5 < wide;
}

// The readings of a monospace face's zero at small sizes, where the dot or
// slash inside it makes the models see a "9" or a "6".
bool zeroRead(const QString& glyph)
{
    return glyph == QLatin1String("9") || glyph == QLatin1String("6");
}

// Whether the ink of cell `k`, read as `glyph`, is a ring, taller than
// wide and inked at its left and its right edge on every row between a
// fifth and four fifths of its height, as dark at the side that a "9" (a
// "6") leaves open as at the other end of that side: a zero. A "9" has no
// ink at the left below its bowl, a "6" none at the right above its own;
// at small sizes the grey edges of its tail fill that place, lighter than
// the bowl's stroke.
bool ringIn(const Grid& grid, const Gray& line, size_t k, const QString& glyph)
{
    if (k >= grid.boundary.size() || grid.boundary[k] < 0)
        return false;
    constexpr int kStroke = 160;  // darker than the faint edges of strokes
    const double c0 = grid.boundary[k];
    const int from = std::max(0, int(std::ceil(c0 + grid.pitch * 0.1)));
    const int to = std::min(line.width - 1, int(std::floor(c0 + grid.pitch * 0.9)));
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    for (int y = 0; y < line.height; ++y) {
        for (int x = from; x <= to; ++x) {
            if (line.at(x, y) < kStroke) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (left > right)
        return false;  // a blank cell
    const int w = right - left + 1, h = bottom - top + 1;
    if (w < 3 || h < 7 || h < w)
        return false;
    const int edge = std::max(1, int(std::lround(w * 0.3)));
    const auto inked = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x) {
            if (line.at(x, y) < kStroke)
                return true;
        }
        return false;
    };
    const int rowFrom = top + int(std::ceil(h * 0.2)), rowTo = top + int(std::floor(h * 0.8));
    for (int y = rowFrom; y <= rowTo; ++y) {
        if (!inked(y, left, left + edge - 1) || !inked(y, right - edge + 1, right))
            return false;
    }
    // The darkness of the side's darkest pixels, row by row, over the
    // rows of either half.
    const bool nine = glyph == QLatin1String("9");
    const int x0 = nine ? left : right - edge + 1, x1 = nine ? left + edge - 1 : right;
    const auto darkness = [&](int y0, int y1) {
        long sum = 0;
        for (int y = y0; y <= y1; ++y) {
            int darkest = 255;
            for (int x = x0; x <= x1; ++x)
                darkest = std::min(darkest, int(line.at(x, y)));
            sum += 255 - darkest;
        }
        return sum / std::max(1, y1 - y0 + 1);
    };
    const int middle = top + h / 2;
    const long upper = darkness(rowFrom, middle - 1), lower = darkness(middle + 1, rowTo);
    const long open = nine ? lower : upper, closed = nine ? upper : lower;
    return open * 20 >= closed * 17;
}

// The readings of a monospace face's "1" that the models give for it
// inside words and numbers.
bool oneRead(const QString& glyph)
{
    return glyph == QLatin1String("l") || glyph == QLatin1String("i");
}

// The readings of a monospace face's footed "l" that the Chinese model
// gives for it ("shaLLow", "-L, --Lines").
bool footedRead(const QString& glyph)
{
    return glyph == QLatin1String("L") || glyph == QLatin1String("l");
}

// The box {left, right, top, bottom} of the ink of cell `k` in `line`
// (darker than mid-grey, as stemShape takes ink), across the whole cell;
// none where the cell holds no ink or the grid does not reach it.
std::optional<std::array<int, 4>> cellInkBox(const Grid& grid, const Gray& line, size_t k)
{
    if (k >= grid.boundary.size() || grid.boundary[k] < 0)
        return std::nullopt;
    const double c0 = grid.boundary[k];
    const int x0 = std::max(0, int(std::ceil(c0))), x1 = std::min(line.width - 1, int(std::ceil(c0 + grid.pitch)) - 1);
    int l = INT_MAX, r = INT_MIN, t = INT_MAX, b = INT_MIN;
    for (int y = 0; y < line.height; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (line.at(x, y) < 128) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
        }
    }
    if (l > r)
        return std::nullopt;
    return std::array<int, 4>{l, r, t, b};
}

// The shape stemShape tells of the ink of cell `k`: the barred stem "B"
// is the "1" of the faces of terminals, whose "l" has a foot to the right
// only ("l"), and the "l" of some others, whose "1" has none.
char stemIn(const Grid& grid, const Gray& line, size_t k)
{
    const std::optional<std::array<int, 4>> box = cellInkBox(grid, line, k);
    return box ? stemShape(line, *box) : 0;
}

// Whether the ink of cell `k` is a stem whose foot curves off to the
// right, no flag at its top (Noto Sans Mono CJK's "l", which the models
// read as "L"): bare and upright over the upper half of its height, its
// two lowest rows starting right of the stem's left edge, its foot
// reaching a stroke's width past the stem. An "L" leaves its stem at a
// square corner, its lowest rows starting where the stem does.
bool hookedStemIn(const Grid& grid, const Gray& line, size_t k)
{
    const std::optional<std::array<int, 4>> box = cellInkBox(grid, line, k);
    if (!box)
        return false;
    const int l = (*box)[0], r = (*box)[1], t = (*box)[2], b = (*box)[3];
    const int h = b - t + 1, w = r - l + 1;
    if (h < 12 || w * 10 > h * 9)
        return false;
    // Per row, its first and last ink and whether the ink is one run.
    const auto row = [&](int y, int* first, int* last) {
        *first = -1;
        *last = -1;
        int runs = 0;
        for (int x = l; x <= r; ++x) {
            if (line.at(x, y) >= 128)
                continue;
            runs += x == l || line.at(x - 1, y) >= 128;
            *first = *first < 0 ? x : *first;
            *last = x;
        }
        return runs;
    };
    std::vector<int> lefts, rights;
    for (int y = t + h / 6; y <= t + h / 2; ++y) {
        int first = 0, last = 0;
        if (row(y, &first, &last) != 1)
            return false;
        lefts.push_back(first);
        rights.push_back(last);
    }
    const int s0 = medianOf(lefts), s1 = medianOf(rights), stroke = s1 - s0 + 1;
    if (stroke * 3 > w + 2)
        return false;
    for (size_t q = 0; q < lefts.size(); ++q) {
        if (std::abs(lefts[q] - s0) > 1 || std::abs(rights[q] - s1) > 1)
            return false;
    }
    // The stem stands on down to its lowest fifth.
    for (int y = t + h / 2; y <= b - h / 5; ++y) {
        int first = 0, last = 0;
        if (row(y, &first, &last) != 1 || std::abs(first - s0) > 1)
            return false;
    }
    int first = 0, last = 0, reach = INT_MIN;
    for (int y = b - h / 4; y <= b; ++y) {
        if (row(y, &first, &last) > 0)
            reach = std::max(reach, last);
    }
    // The curve: its two lowest rows start right of the stem, the lowest
    // by two pixels or more. The grey corner of a square one starts its
    // lowest row a pixel in at most, and none above.
    int above = 0;
    row(b - 1, &above, &last);
    row(b, &first, &last);
    return first >= s0 + 2 && above >= s0 + 1 && reach >= s1 + stroke;
}

// Whether the ink of cell `k` is a "c" rather than the "e" the models read
// there: its bowl open on the right over the middle of its height, where
// an "e" has the bar it closes on and the stroke above it. The grey of a
// thin stroke counts as ink, so that a small face's faint bar is seen.
bool openBowlIn(const Grid& grid, const Gray& line, size_t k)
{
    const std::optional<std::array<int, 4>> box = cellInkBox(grid, line, k);
    if (!box)
        return false;
    const int l = (*box)[0], r = (*box)[1], t = (*box)[2], b = (*box)[3];
    const int h = b - t + 1, w = r - l + 1;
    if (h < 6 || w < 4)
        return false;
    const int right = l + (2 * w + 2) / 3;
    const auto inkRight = [&](int y) {
        for (int x = right; x <= r; ++x) {
            if (line.at(x, y) < kInk)
                return true;
        }
        return false;
    };
    // Its ends reach the right third above and below the opening.
    bool above = false, below = false;
    for (int y = t; y < t + h / 4; ++y)
        above = above || inkRight(y);
    for (int y = b - h / 4 + 1; y <= b; ++y)
        below = below || inkRight(y);
    if (!above || !below)
        return false;
    for (int y = t + (3 * h) / 10; y <= t + (6 * h) / 10; ++y) {
        if (inkRight(y))
            return false;
    }
    return true;
}

// Whether the ink of cell `k` is a star rather than the double quote the
// Chinese model reads there ("XcmsColor”" for "XcmsColor*"): one piece of
// ink, high in the band and wide across its cell, where a quote's two
// ticks stand apart on most of their rows.
bool starIn(const Grid& grid, const Gray& line, int band, size_t k)
{
    const std::optional<std::array<int, 4>> box = cellInkBox(grid, line, k);
    if (!box)
        return false;
    const int l = (*box)[0], r = (*box)[1], t = (*box)[2], b = (*box)[3];
    const int h = b - t + 1, w = r - l + 1;
    if (h < 4 || w * 10 < grid.pitch * 4 || h * 10 > band * 6)
        return false;
    int rows = 0, parted = 0;
    for (int y = t; y <= b; ++y) {
        int runs = 0;
        for (int x = l; x <= r; ++x)
            runs += line.at(x, y) < 128 && (x == l || line.at(x - 1, y) >= 128);
        rows += runs > 0;
        parted += runs > 1;
    }
    return rows > 0 && parted * 4 <= rows;
}

// Whether two glyphs side by side may be the reading of one: a footed "l"
// read as "ll", "lL" or "Ll" (its foot taken for a second stem), an
// underscore read as two.
bool readTwice(const Token& a, const Token& b)
{
    if (a.kind != Narrow || b.kind != Narrow)
        return false;
    if (a.text == QLatin1String("_"))
        return b.text == a.text;
    return footedRead(a.text) && footedRead(b.text) && (a.text == QLatin1String("l") || b.text == QLatin1String("l"));
}

// The readings the models give for a slash after an ideograph or amid a
// path ("/devysdb1", "-pc:Vetc", "文fentered"): letters of one or two
// diagonal strokes.
bool slashRead(const QString& glyph)
{
    return glyph.size() == 1 && QStringLiteral("VvYyf").contains(glyph.at(0));
}

// Whether the ink of cell `k` is a slash: one thin stroke, alone on nearly
// every row between its top and its foot, over more than half the band's
// height (`band` pixels), whose left edge steps left from its top to its
// foot, by a quarter of its height at least, and never back. A "V", a "v"
// or a "y" has two strokes on its upper rows, an "f" its bar and hook, an
// "l" or a "1" stands upright, a "(" turns back.
bool slashIn(const Grid& grid, const Gray& line, int band, size_t k)
{
    const std::optional<std::array<int, 4>> box = cellInkBox(grid, line, k);
    if (!box)
        return false;
    const int l = (*box)[0], r = (*box)[1], t = (*box)[2], b = (*box)[3];
    const auto ink = [&](int x, int y) { return line.at(x, y) < 128; };
    const int h = b - t + 1, w = r - l + 1;
    if (h * 10 < band * 6 || w < 3 || w * 10 > h * 8)
        return false;
    std::vector<int> left, widths;
    int single = 0, inked = 0;
    for (int y = t; y <= b; ++y) {
        int runs = 0, first = -1, last = -1;
        for (int x = l; x <= r; ++x) {
            if (!ink(x, y))
                continue;
            if (x == l || !ink(x - 1, y))
                ++runs;
            first = first < 0 ? x : first;
            last = x;
        }
        if (runs == 0)
            continue;
        ++inked;
        single += runs == 1;
        left.push_back(first);
        widths.push_back(last - first + 1);
    }
    if (inked * 5 < h * 4 || single * 10 < inked * 9)
        return false;
    for (size_t i = 1; i < left.size(); ++i) {
        if (left[i] > left[i - 1] + 1)
            return false;
    }
    const int stroke = medianOf(widths);
    if (left.front() - left.back() < std::max(2, h / 4) || stroke * 3 > w + 1)
        return false;
    return std::all_of(widths.begin(), widths.end(), [stroke](int v) { return v <= stroke * 2 + 1; });
}

// The top row of the dark ink of cell `k` in `line`: across the whole
// cell where `corners` (the arms of a "V", a "W" or an "X" reach them),
// else in its core, where a neighbour's ink reaches no farther in (the
// top of a "t" beside a "u"); -1 without ink.
int inkTopIn(const Grid& grid, const Gray& line, size_t k, bool corners)
{
    if (k >= grid.boundary.size() || grid.boundary[k] < 0)
        return -1;
    const double c0 = grid.boundary[k];
    const double inset = corners ? 0 : grid.pitch * 0.15;
    const int x0 = std::max(0, int(std::ceil(c0 + inset)));
    const int x1 = std::min(line.width - 1, int(std::ceil(c0 + grid.pitch - inset)) - 1);
    for (int y = 0; y < line.height; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (line.at(x, y) < 128)
                return y;
        }
    }
    return -1;
}

// Whether the ink of cell `k` has ink at its middle, apart from its ring:
// a row of its middle third crosses three strokes, the ring's sides and
// the dot or the slash inside a monospace face's zero, where an "O"
// crosses two.
bool inkAtMiddle(const Grid& grid, const Gray& line, size_t k)
{
    const std::optional<std::array<int, 4>> box = cellInkBox(grid, line, k);
    if (!box)
        return false;
    const int l = (*box)[0], r = (*box)[1], t = (*box)[2], b = (*box)[3];
    const int w = r - l + 1, h = b - t + 1;
    if (w < 5 || h < 7)
        return false;
    // The dot or the slash stands clear of the box's outer quarters, where
    // the ring's sides (and a neighbour's faint edge) are.
    for (int y = t + h / 3; y <= b - h / 3; ++y) {
        for (int x = l + w / 4 + 1; x < r - w / 4; ++x) {
            if (line.at(x, y) < 128 && line.at(x - 1, y) >= 128) {
                int end = x;
                while (end + 1 <= r && line.at(end + 1, y) < 128)
                    ++end;
                if (end < r - w / 4 && line.at(l, y) < 128 && line.at(r, y) < 128)
                    return true;
            }
        }
    }
    return false;
}

// The letters whose small and capital forms have one shape and differ in
// height alone: the models give either case for them, by the words around.
bool caseAlike(QChar c)
{
    return c.unicode() < 0x80 && QStringLiteral("cCoOsSuUvVwWxXzZ").contains(c);
}

// The glyphs whose top marks a line's x-height, and those whose top marks
// its capitals' height (the digits of monospace faces stand as tall).
bool xHigh(QChar c)
{
    return c.unicode() < 0x80 && QStringLiteral("aemnr").contains(c);
}
bool capitalHigh(QChar c)
{
    return c.unicode() < 0x80 && (c.isDigit() || QStringLiteral("ABDEFHKLMNPRTY").contains(c));
}

// Where the glyph of piece `k`, read as an "l" or an "i" on a barred
// stem, stands: in a number or a hexadecimal word ("fbdl6le", "244ll"),
// whose other glyphs are hexadecimal digits or such stems, one at least a
// decimal digit; in a word, which holds another letter ("fill"); or in
// neither ("ll").
enum class StemIn { Number, Word, Neither };
StemIn stemStands(const QStringList& pieces, qsizetype k, const std::vector<char>& barred)
{
    const auto glyph = [&](qsizetype q) {
        return q >= 0 && q < pieces.size() && pieces[q].size() == 1 && pieces[q].at(0).isLetterOrNumber() &&
               pieces[q].at(0).unicode() < 0x80;
    };
    qsizetype from = k, to = k;
    while (glyph(from - 1))
        --from;
    while (glyph(to + 1))
        ++to;
    int digits = 0;
    for (qsizetype q = from; q <= to; ++q) {
        const QChar c = pieces[q].at(0);
        if (barred[size_t(q)])
            continue;
        if (!isxdigit(c.toLatin1()))
            return StemIn::Word;
        digits += c.isDigit();
    }
    // A word begins with a letter: a stem before another letter at its
    // start is an "l" ("label2"), unless more than one decimal digit
    // tells a hexadecimal word ("1ac1e23", a commit's).
    if (barred[size_t(from)] && from < to && !barred[size_t(from + 1)] && pieces[from + 1].at(0).isLetter() &&
        digits < 2)
        return StemIn::Word;
    if (digits > 0)
        return StemIn::Number;
    // Stems alone beside a colon and a digit: the hours or minutes of a
    // time ("ll:45").
    const auto digitAt = [&](qsizetype q) { return glyph(q) && pieces[q].at(0).isDigit(); };
    const auto colonAt = [&](qsizetype q) { return q >= 0 && q < pieces.size() && pieces[q] == QLatin1String(":"); };
    return (colonAt(to + 1) && digitAt(to + 2)) || (colonAt(from - 1) && digitAt(from - 2)) ? StemIn::Number
                                                                                           : StemIn::Neither;
}

// The glyphs whose ink DejaVu Sans Mono draws across the whole of their
// cell, touching its edges where a neighbour's ink may meet it: such an
// edge tells nothing of whether the face sets its glyphs on cells.
bool spansItsCell(QChar c)
{
    return c == QLatin1Char('@') || c == QLatin1Char('w');
}

// Whether token `i` stands beside an ideograph or a full-width mark.
bool besideWide(const std::vector<Token>& tokens, size_t i)
{
    return (i > 0 && tokens[i - 1].kind == Wide) || (i + 1 < tokens.size() && tokens[i + 1].kind == Wide);
}

// Whether the comma of token `i` is a half-width one: read so, between
// Latin words (whatever the Chinese model read), or in a line whose
// full stops are half width.
bool halfComma(const std::vector<Token>& tokens, size_t i, bool halfMarks)
{
    return halfMarks || !tokens[i].full || !besideWide(tokens, i);
}

// Whether the line sets half-width marks after its Chinese words: it ends
// a sentence with a full stop "." after an ideograph (no ellipsis) and
// nowhere with "。". Such text (translations of manual pages) has its
// commas half width too, and a terminal draws ", " on the two cells that
// "，" takes.
bool halfWidthCommas(const std::vector<Token>& tokens)
{
    bool half = false;
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].text == QStringLiteral("\u3002"))
            return false;
        if (tokens[k].text != QLatin1String(".") || (k + 1 < tokens.size() && tokens[k + 1].text == QLatin1String(".")))
            continue;
        size_t before = k;
        while (before > 0 && tokens[before - 1].kind == Space)
            --before;
        half = half || (before > 0 && tokens[before - 1].ideograph);
    }
    return half;
}

// A letter of one shape in both cases (caseAlike) set in the case its
// height tells: its top at the line's x-height or at its capitals' height,
// as the glyphs read beside it on the line show them ("__THROw", "User",
// "PRIXLEAST8 "x""). Both heights need two glyphs each, the two must
// stand apart, and the letter's top must be clearly nearer one of them;
// otherwise it stays as read. `letters` holds the pieces of one letter or
// digit and their cells, by the pieces after them.
void casesFromHeights(const Grid& grid, const Gray& line, int band,
                      const std::vector<std::pair<qsizetype, size_t>>& letters, QStringList* pieces)
{
    std::vector<int> xTops, capTops;
    struct Alike {
        qsizetype piece;
        size_t cell;
        int top;
    };
    std::vector<Alike> alike;
    for (const auto& [after, cell] : letters) {
        const qsizetype k = pieces->size() - 1 - after;
        const QChar c = pieces->at(k).at(0);
        if (!xHigh(c) && !capitalHigh(c) && !caseAlike(c))
            continue;
        const int top = inkTopIn(grid, line, cell, QStringLiteral("vwxVWX").contains(c));
        if (top < 0)
            continue;
        if (xHigh(c))
            xTops.push_back(top);
        else if (capitalHigh(c))
            capTops.push_back(top);
        else
            alike.push_back({k, cell, top});
    }
    if (alike.empty() || xTops.size() < 2 || capTops.size() < 2)
        return;
    const int xTop = medianOf(xTops), capTop = medianOf(capTops);
    const int gap = xTop - capTop;
    if (gap < 2 || gap * 100 < band * 8)
        return;
    // Each glyph of either height at its own: one nearer the other tells
    // a reading laid a cell off its ink, or a face whose heights differ.
    const auto astray = [&](const std::vector<int>& tops, int at) {
        return std::any_of(tops.begin(), tops.end(), [&](int top) { return std::abs(top - at) * 3 > gap; });
    };
    if (astray(xTops, xTop) || astray(capTops, capTop))
        return;
    for (const Alike& a : alike) {
        const QChar c = pieces->at(a.piece).at(0);
        if (std::abs(a.top - xTop) * 3 <= gap)
            (*pieces)[a.piece] = QString(c.toLower());
        else if (std::abs(a.top - capTop) * 3 <= gap)
            // As tall as a capital, a ring with a dot inside is a zero.
            (*pieces)[a.piece] = c.toUpper() == QLatin1Char('O') && inkAtMiddle(grid, line, a.cell) ? QStringLiteral("0")
                                                                                                  : QString(c.toUpper());
    }
}

// The reading laid on the cells with the fewest changes, or false when it
// cannot be: every inked cell holds a glyph (or an underscore the reading
// lost), every blank one a space, an ideograph takes two cells, a mark one
// or two. `wideSpaces` counts the spaces put in beside an ideograph or a
// full-width mark, of the `changes`. `narrowEdges` and `clearEdges` count
// the edges between two cells of narrow glyphs side by side, and those of
// them no glyph's ink crosses; `narrowCells` and `centred` the cells of
// narrow glyphs, and those whose ink is centred in them. A "9" or a "6" on a zero's ring in `line` is the
// zero, where no glyph of the reading went astray.
bool laidOn(const std::vector<Token>& tokens, const Grid& grid, const std::vector<Column>& columns, const Gray& line,
            int band, QString* out, int* changes, int* wideSpaces, int* narrowEdges, int* clearEdges, int* narrowCells,
            int* centred)
{
    const size_t m = tokens.size(), n = grid.cells.size();
    // Time and memory grow with both: a line wider than any screen's is
    // left as read.
    if ((m + 1) * (n + 1) > kMostStates)
        return false;
    constexpr int kNone = INT_MAX / 2;
    constexpr int kAstray = 3;
    // State: tokens and cells taken, and whether a space was the last put.
    const auto at = [&](size_t i, size_t j, int f) { return (i * (n + 1) + j) * 2 + size_t(f); };
    std::vector<int> cost((m + 1) * (n + 1) * 2, kNone);
    std::vector<signed char> move(cost.size(), -1);
    std::vector<size_t> prev(cost.size(), 0);
    cost[at(0, 0, 0)] = 0;
    size_t from = 0;
    const auto relax = [&](size_t i, size_t j, int f, int c, signed char mv) {
        if (c < cost[at(i, j, f)]) {
            cost[at(i, j, f)] = c;
            move[at(i, j, f)] = mv;
            prev[at(i, j, f)] = from;
        }
    };
    const auto inked = [&](size_t j) { return j < n && grid.cells[j] != Blank; };
    const bool halfCommas = halfWidthCommas(tokens);
    // A comma on an inked cell and a blank one inside the line: a
    // half-width comma and a space take them as a full-width one does, and
    // the Chinese model reads either as the other (its face draws the two
    // alike).
    const auto commaAndBlank = [&](size_t i, size_t j) {
        return tokens[i].kind == Mark && tokens[i].mark == kComma && inked(j) && j + 2 < n &&
               grid.cells[j + 1] == Blank;
    };
    // A full-width round bracket read between Latin glyphs, on an inked
    // cell and a blank one before the next glyph, its ink a narrow bracket
    // centred in the cell: a half-width bracket and a space ("(outgoing)
    // TCP" read "（outgoing）TCP"), which take the two cells the reading's
    // bracket does. (A widget's label sets a full-width colon between
    // Latin words: "ID：4525".)
    const auto fullMarkAndBlank = [&](size_t i, size_t j) {
        const bool bracket = tokens[i].mark == kOpening || tokens[i].mark == kOpening + 1;
        return tokens[i].kind == Mark && tokens[i].full && bracket && !besideWide(tokens, i) && i + 1 < m &&
               tokens[i + 1].kind != Space && inked(j) && j + 2 < n && grid.cells[j + 1] == Blank &&
               narrowGlyphIn(grid, columns, j);
    };
    // An ideograph's square stands clear of its neighbours: no stroke
    // crosses the edges of its two cells.
    const auto clearEdge = [&](size_t j) {
        if (j >= n || grid.boundary[j] < 0)
            return true;  // between segments, or past the ends
        const int x = grid.boundary[j];
        return x < 0 || x >= int(columns.size()) || columns[size_t(x)].ink * 4 <= band;
    };
    // A terminal without a wide font of its own draws an ideograph in the
    // face fontconfig falls back to: narrower than its two cells and set
    // from the left, its ink starts on the first cell's left edge (where a
    // scaled line's grey reaches across it) and ends well inside the
    // second. Edge `j` is such a start where the fifth of a cell before it
    // holds no stroke.
    const int lead = std::max(2, int(std::ceil(grid.pitch * 0.2)));
    const auto blankBefore = [&](size_t j) {
        if (j >= n || grid.boundary[j] < 0)
            return false;
        const int x = grid.boundary[j];
        if (x - lead < 0 || x > int(columns.size()))
            return false;
        for (int q = x - lead; q < x; ++q) {
            if (columns[size_t(q)].ink * 4 > band)
                return false;
        }
        return true;
    };
    // The ideograph on cells j and j + 1 set so: its left edge is such a
    // start, or clear, and so is its right one (the next glyph's start),
    // its ink ending well inside its second cell, or blank follows it.
    const auto leftSetEdges = [&](size_t j) {
        const bool last = j + 2 >= n || grid.boundary[j + 2] < 0;
        return (clearEdge(j) || blankBefore(j)) && (last || blankBefore(j + 2));
    };
    // A glyph that may start a file's name.
    const auto wordStart = [](const Token& t) {
        const QChar c = t.text.at(0);
        return t.kind == Narrow && c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.'));
    };
    // The cells whose ink is a slash.
    std::vector<char> slashAt(n, 0);
    for (size_t j = 0; j < n; ++j)
        slashAt[j] = inked(j) && slashIn(grid, line, band, j);
    // Two glyphs read on the ink of one cell, as readTwice takes them: a
    // footed "l" there, or an underscore with none beside it.
    std::vector<signed char> footAt(n, -1);  // whether the cell holds a footed "l", once asked
    const auto doubledOn = [&](size_t i, size_t j) {
        if (i + 1 >= m || j >= n || !readTwice(tokens[i], tokens[i + 1]))
            return false;
        if (tokens[i].text == QLatin1String("_"))
            return grid.cells[j] == Bar && (j == 0 || grid.cells[j - 1] != Bar) && (j + 1 >= n || grid.cells[j + 1] != Bar);
        if (grid.cells[j] != Inked)
            return false;
        if (footAt[j] < 0)
            footAt[j] = stemIn(grid, line, j) == 'l';
        return footAt[j] == 1;
    };
    // Moves: 0 a blank more after a space, 1 a space on a blank, 2 a space
    // dropped, 3 a space read for an underscore, 4 a space put in, 5 an
    // underscore put in, 6 a narrow glyph, 7 an ideograph, 8 a mark in one
    // cell, 9 a mark in two, 10 a cell past either end left empty, 11 an
    // inked cell no glyph of the reading takes, 12 a glyph on no cell, 13 a
    // full-width opening bracket set as a space and a half-width one, 14 a
    // comma on an inked cell and the blank one after it, with the space the
    // reading put after it if any, 15 a slash the reading lost, 16 a slash
    // read as two letters ("yV", "Vv"), 17 a glyph read twice on one cell,
    // 18 a full-width bracket between Latin glyphs set as a half-width one
    // and a space (fullMarkAndBlank).
    for (size_t i = 0; i <= m; ++i) {
        for (size_t j = 0; j <= n; ++j) {
            for (int f = 0; f < 2; ++f) {
                const int c = cost[at(i, j, f)];
                if (c >= kNone)
                    continue;
                from = at(i, j, f);
                const bool blank = j < n && grid.cells[j] == Blank;
                // The cells past the ends hold nothing of their own, nor
                // do blank ones after the last glyph: the grey edge of its
                // ink in the next cell, where ideographs set from the left
                // put the cells' edges.
                if ((j == 0 && i == 0) || (i == m && (j + 1 == n || blank)))
                    relax(i, j + 1, f, c, 10);
                if (blank && f)
                    relax(i, j + 1, 1, c, 0);
                if (i < m) {
                    const Token& t = tokens[i];
                    switch (t.kind) {
                    case Space:
                        if (blank)
                            relax(i + 1, j + 1, 1, c, 1);
                        relax(i + 1, j, f, c + 1, 2);
                        if (j < n && grid.cells[j] == Bar)
                            relax(i + 1, j + 1, 0, c + 1, 3);
                        break;
                    case Narrow:
                        if (inked(j))
                            relax(i + 1, j + 1, 0, c, 6);
                        if (doubledOn(i, j))
                            relax(i + 2, j + 1, 0, c + 1, 17);
                        break;
                    case Wide:
                        // A full stop's ink ends early in its first cell: the
                        // blank after it and what follows (a space, an
                        // opening bracket's blank half) may part two
                        // segments, and the gap between them, two cells or
                        // more, holds its second cell and those.
                        if (!t.ideograph && inked(j) && j + 1 < n && grid.boundary[j + 1] == -1 && clearEdge(j))
                            relax(i + 1, j + 1, 0, c, 7);
                        if (j + 1 < n && (t.ideograph ? inked(j) && inked(j + 1) : inked(j) || inked(j + 1)) &&
                            grid.boundary[j + 1] != -1 &&
                            ((clearEdge(j) && clearEdge(j + 2)) || (t.ideograph && leftSetEdges(j))))
                            relax(i + 1, j + 2, 0, c, 7);
                        break;
                    case Mark: {
                        if (commaAndBlank(i, j)) {
                            const bool spaced = i + 1 < m && tokens[i + 1].kind == Space;
                            const bool half = halfComma(tokens, i, halfCommas);
                            // A space after it, as the state after a space.
                            relax(i + (spaced ? 2 : 1), j + 2, half ? 1 : 0, c + (t.full || spaced ? 0 : 1), 14);
                            break;
                        }
                        // A mark takes two cells beside Chinese text only:
                        // after Latin, its blank half is a space. That half
                        // may be the gap that parts two segments.
                        if (inked(j))
                            relax(i + 1, j + 1, 0, c + (t.full ? 1 : 0), 8);
                        // A full-width opening bracket read where a blank
                        // cell stands before a narrow one's ink is that
                        // bracket after a space.
                        const bool spacedOpening = t.full && t.mark == kOpening && j + 1 < n &&
                                                   grid.cells[j] == Blank && grid.cells[j + 1] == Inked &&
                                                   narrowGlyphIn(grid, columns, j + 1);
                        if (besideWide(tokens, i) && j + 1 < n && (inked(j) || inked(j + 1)))
                            relax(i + 1, j + 2, 0, c + (t.full && !spacedOpening ? 0 : 1), 9);
                        if (spacedOpening)
                            relax(i + 1, j + 2, 0, c, 13);
                        if (fullMarkAndBlank(i, j))
                            relax(i + 1, j + 2, 1, c + 1, 18);
                        break;
                    }
                    }
                }
                if (blank && !f && i > 0 && i < m)
                    relax(i, j + 1, 1, c + 1, 4);
                if (j < n && grid.cells[j] == Bar)
                    relax(i, j + 1, 0, c + 1, 5);
                // A glyph the reading lost or one it has no ink for (a
                // misread word) costs more than any change, and the
                // reading stays as it is there.
                if (inked(j))
                    relax(i, j + 1, 0, c + kAstray, 11);
                // Both only where a path starts after Chinese text ("连接进行
                // /unlink_requests.h"): elsewhere a cell the reading lost
                // or gained is as likely anywhere before, and the glyphs
                // between would be laid a cell off their ink at no cost.
                if (j < n && slashAt[j] && i > 0 && i < m && tokens[i - 1].kind == Wide) {
                    if (wordStart(tokens[i]))
                        relax(i, j + 1, 0, c + 1, 15);
                    if (i + 1 < m && tokens[i].kind == Narrow && tokens[i + 1].kind == Narrow &&
                        slashRead(tokens[i].text) && slashRead(tokens[i + 1].text))
                        relax(i + 2, j + 1, 0, c + 1, 16);
                }
                if (i < m && tokens[i].kind != Space)
                    relax(i + 1, j, f, c + kAstray, 12);
            }
        }
    }
    const int f = cost[at(m, n, 0)] <= cost[at(m, n, 1)] ? 0 : 1;
    if (cost[at(m, n, f)] >= kNone)
        return false;
    *changes = cost[at(m, n, f)];
    // Back from the end: the text and the cells each glyph took.
    QStringList pieces;
    std::vector<char> narrowAt(n, 0);
    std::vector<QChar> glyphAt(n);  // the narrow glyph laid on each cell
    // Where the reading took a cell more or one less: a space or an
    // underscore put in, a mark widened; a space dropped, a mark narrowed.
    std::vector<std::pair<size_t, int>> shifts;
    std::vector<size_t> astray;
    // The zeros read as a "9" or a "6", and the ones read as an "l" or an
    // "i", by the pieces after them.
    std::vector<qsizetype> zeros, ones;
    // The cells of a footed "l" read as an "l" or an "L", by the pieces
    // after them.
    std::vector<qsizetype> footed;
    // The slashes read as letters, lost, or read as two letters, by the
    // pieces after them.
    std::vector<qsizetype> slashes;
    // The "c"s read as an "e" and the stars read as a double quote, by
    // the pieces after them.
    std::vector<qsizetype> bowls, stars;
    // The narrow glyphs of one letter or digit each and their cells, by
    // the pieces after them.
    std::vector<std::pair<qsizetype, size_t>> letters;
    // The round brackets laid, by the pieces after them: whether each
    // opens, whether it was set half width, whether its ink is a narrow
    // bracket centred in its cell (narrowGlyphIn), and for one set full
    // width the half-width bracket and space its two cells hold as well.
    struct Round {
        qsizetype after;
        bool opening, half, narrow;
        QString asHalf;
    };
    std::vector<Round> rounds;
    const auto round = [&](size_t k) { return tokens[k].mark == kOpening || tokens[k].mark == kOpening + 1; };
    bool offCells = false;
    int spacesKept = 0, wordSpacesDropped = 0;
    *wideSpaces = 0;
    const auto letter = [&](size_t k) {
        return k < m && tokens[k].kind == Narrow && tokens[k].text.at(0).isLetter();
    };
    // A comma read full width or after an ideograph: the Chinese model's
    // reading, which takes a full stop there for one.
    const auto chineseComma = [&](size_t k) {
        return tokens[k].mark == kComma && (tokens[k].full || (k > 0 && tokens[k - 1].kind == Wide));
    };
    for (size_t state = at(m, n, f); state != at(0, 0, 0); state = prev[state]) {
        const size_t j = (state / 2) % (n + 1), i = state / 2 / (n + 1);
        const int mv = move[state];
        spacesKept += mv == 1;
        *wideSpaces += mv == 4 && (tokens[i - 1].kind == Wide || (i < m && tokens[i].kind == Wide));
        wordSpacesDropped += mv == 2 && i >= 2 && letter(i - 2) && letter(i);
        // The comma of move 14 and what it took: the last of the tokens
        // when it took a space as well.
        const size_t comma = mv == 14 && tokens[i - 1].kind == Space ? i - 2 : i - 1;
        if (mv == 4 || mv == 5 || mv == 11 || (mv == 9 && !tokens[i - 1].full) ||
            (mv == 14 && !tokens[comma].full && comma + 1 == i))
            shifts.push_back({i, 1});
        else if (mv == 2 || mv == 12 || (mv == 8 && tokens[i - 1].full))
            shifts.push_back({i, -1});
        if (mv == 11 || mv == 12)
            astray.push_back(i);
        switch (mv) {
        case 1:
        case 4:
            pieces.prepend(QStringLiteral(" "));
            break;
        case 3:
        case 5:
            pieces.prepend(QStringLiteral("_"));
            break;
        case 6:
            narrowAt[j - 1] = 1;
            glyphAt[j - 1] = tokens[i - 1].text.at(0);
            if (zeroRead(tokens[i - 1].text) && ringIn(grid, line, j - 1, tokens[i - 1].text))
                zeros.push_back(pieces.size());
            if (oneRead(tokens[i - 1].text) || footedRead(tokens[i - 1].text)) {
                const char shape = stemIn(grid, line, j - 1);
                if (oneRead(tokens[i - 1].text) && shape == 'B')
                    ones.push_back(pieces.size());
                if (footedRead(tokens[i - 1].text) && (shape == 'l' || (shape == 0 && hookedStemIn(grid, line, j - 1))))
                    footed.push_back(pieces.size());
            }
            if (slashRead(tokens[i - 1].text) && slashAt[j - 1])
                slashes.push_back(pieces.size());
            if (tokens[i - 1].text == QLatin1String("e") && openBowlIn(grid, line, j - 1))
                bowls.push_back(pieces.size());
            if ((tokens[i - 1].text == QStringLiteral("\u201C") || tokens[i - 1].text == QStringLiteral("\u201D")) &&
                starIn(grid, line, band, j - 1))
                stars.push_back(pieces.size());
            if (tokens[i - 1].text.size() == 1 && tokens[i - 1].text.at(0).isLetterOrNumber())
                letters.push_back({pieces.size(), j - 1});
            // An underscore read on a cell of other ink, or a glyph on an
            // underscore's: the reading stands a cell off there, a glyph
            // gained making up for one lost, at no cost to the fit.
            offCells = offCells || (tokens[i - 1].text == QLatin1String("_")) != (grid.cells[j - 1] == Bar);
            pieces.prepend(tokens[i - 1].text);
            break;
        case 15:
        case 16:
            narrowAt[j - 1] = 1;
            slashes.push_back(pieces.size());
            pieces.prepend(mv == 15 ? QString() : tokens[i - 2].text + tokens[i - 1].text);
            break;
        case 17:
            narrowAt[j - 1] = 1;
            pieces.prepend(tokens[i - 1].text == QLatin1String("_") ? QStringLiteral("_") : QStringLiteral("l"));
            break;
        case 7:
            pieces.prepend(tokens[i - 1].text);
            break;
        case 8:
            if (round(i - 1)) {
                const bool opening = tokens[i - 1].mark == kOpening;
                rounds.push_back({pieces.size(), opening, true, narrowGlyphIn(grid, columns, j - 1), QString()});
            }
            pieces.prepend(chineseComma(i - 1) && dotIn(grid, line, j - 1) ? QStringLiteral(".")
                                                                          : QString(halfPairs().at(tokens[i - 1].mark)));
            break;
        case 9:
            // A full stop and the blank after it (none past the line's end).
            if (chineseComma(i - 1) && (grid.cells[j - 2] == Blank) != (grid.cells[j - 1] == Blank) &&
                dotIn(grid, line, grid.cells[j - 2] == Blank ? j - 1 : j - 2))
                pieces.prepend(grid.cells[j - 2] == Blank || j == n ? QStringLiteral(".") : QStringLiteral(". "));
            else
                pieces.prepend(fullPairs().at(tokens[i - 1].mark));
            if (round(i - 1)) {
                const bool opening = tokens[i - 1].mark == kOpening;
                const bool blankFirst = grid.cells[j - 2] == Blank, blankSecond = grid.cells[j - 1] == Blank;
                QString asHalf;
                if (opening && blankFirst && !blankSecond)
                    asHalf = QStringLiteral(" (");
                else if (!opening && !blankFirst && blankSecond)
                    asHalf = j == n ? QStringLiteral(")") : QStringLiteral(") ");
                rounds.push_back({pieces.size() - 1, opening, false,
                                  narrowGlyphIn(grid, columns, opening ? j - 1 : j - 2), asHalf});
            }
            break;
        case 13:
            if (round(i - 1))
                rounds.push_back({pieces.size(), true, true, narrowGlyphIn(grid, columns, j - 1), QString()});
            pieces.prepend(QStringLiteral(" ") + halfPairs().at(tokens[i - 1].mark));
            break;
        case 18:
            if (round(i - 1)) {
                const bool opening = tokens[i - 1].mark == kOpening;
                rounds.push_back({pieces.size(), opening, true, narrowGlyphIn(grid, columns, j - 2), QString()});
            }
            pieces.prepend(halfPairs().at(tokens[i - 1].mark) + QStringLiteral(" "));
            break;
        case 14: {
            // Its width as halfComma tells; a full stop read as a comma
            // has the blank after it too.
            if (chineseComma(comma) && dotIn(grid, line, j - 2))
                pieces.prepend(QStringLiteral(". "));
            else if (halfComma(tokens, comma, halfCommas))
                pieces.prepend(QStringLiteral(", "));
            else
                pieces.prepend(QString(fullPairs().at(kComma)));
            break;
        }
        case 12:
            pieces.prepend(tokens[i - 1].text);
            break;
        case 0:
        case 2:
        case 10:
        case 11:
            break;
        default:
            return false;
        }
    }
    // A monospace face's word spaces are blank cells. A fit that keeps no
    // space of the reading and drops one between two words has them closer
    // than a cell: a proportional face whose narrow letters happen to fall
    // on some pitch ("out of memory:" would lose its spaces).
    if (spacesKept == 0 && wordSpacesDropped > 0)
        return false;
    // A cell more close by a cell less is a glyph the reading lost or
    // added, made up for: no fit.
    for (size_t a = 0; a < shifts.size(); ++a) {
        for (size_t b = a + 1; b < shifts.size(); ++b) {
            const size_t apart = std::max(shifts[a].first, shifts[b].first) - std::min(shifts[a].first, shifts[b].first);
            if (shifts[a].second != shifts[b].second && apart <= 4)
                return false;
        }
    }
    // Nor is a change beside a glyph astray: the cells there are not told.
    if (astray.size() * 8 > m)
        return false;
    for (const auto& shift : shifts) {
        const size_t k = shift.first;
        for (size_t a : astray) {
            if (k != a && std::max(k, a) - std::min(k, a) <= 2)
                return false;
        }
    }
    *changes -= kAstray * int(astray.size());
    // A glyph astray may stand a cell off from the ink it was read on.
    if (astray.empty()) {
        for (const qsizetype after : zeros)
            pieces[pieces.size() - 1 - after] = QStringLiteral("0");
        for (const qsizetype after : slashes)
            pieces[pieces.size() - 1 - after] = QStringLiteral("/");
        for (const qsizetype after : bowls)
            pieces[pieces.size() - 1 - after] = QStringLiteral("c");
        for (const qsizetype after : stars)
            pieces[pieces.size() - 1 - after] = QStringLiteral("*");
        // A footed stem is an "l", which the Chinese model reads as "L".
        for (const qsizetype after : footed)
            pieces[pieces.size() - 1 - after] = QStringLiteral("l");
        if (!offCells)
            casesFromHeights(grid, line, band, letters, &pieces);
        // A pair of round brackets is of one width: a closing one set
        // full width on its cell and the blank after it, in a pair opened
        // half width ("(checksum) 用以" read "(checksum）用以"), is a
        // half-width one and a space where both brackets' ink is a narrow
        // one centred in its cell (a Chinese face draws its full-width
        // brackets against the side of their square); so is an opening one
        // on a blank cell and its own, before a closing one half width.
        std::reverse(rounds.begin(), rounds.end());
        for (size_t k = 0; k + 1 < rounds.size(); ++k) {
            const Round& a = rounds[k];
            const Round& b = rounds[k + 1];
            if (!a.opening || b.opening || a.half == b.half)
                continue;
            const Round& half = a.half ? a : b;
            const Round& wide = a.half ? b : a;
            if (!half.narrow || !wide.narrow)
                continue;
            if (!wide.asHalf.isEmpty())
                pieces[pieces.size() - 1 - wide.after] = wide.asHalf;
        }
        // A barred stem read as an "l" or an "i" is a "1" where it stands
        // in a number, in a line that shows no barred stem as a letter of
        // a word: some faces draw their "l" so ("fill"), and the models
        // read them right.
        std::vector<char> barred(size_t(pieces.size()), 0);
        for (const qsizetype after : ones)
            barred[size_t(pieces.size() - 1 - after)] = 1;
        std::vector<qsizetype> numbers;
        bool inWords = false;
        for (const qsizetype after : ones) {
            const qsizetype k = pieces.size() - 1 - after;
            const StemIn where = stemStands(pieces, k, barred);
            if (where == StemIn::Number)
                numbers.push_back(k);
            inWords = inWords || where == StemIn::Word;
        }
        if (!inWords) {
            for (const qsizetype k : numbers)
                pieces[k] = QStringLiteral("1");
        }
    }
    *out = pieces.join(QString());
    // A monospace face centres its narrow glyphs in their cells.
    *narrowCells = *centred = 0;
    for (size_t k = 0; k < n; ++k) {
        if (!narrowAt[k] || grid.boundary[k] < 0)
            continue;
        ++*narrowCells;
        const double offset = inkInCell(grid, columns, k).offset;
        if (offset >= 0 && offset <= 0.22)
            ++*centred;
    }
    *narrowEdges = *clearEdges = 0;
    // Where ideographs stand on the line their two cells tell the pitch;
    // without, the edges between narrow glyphs are all that tells a
    // monospace face, and each of them counts.
    const bool ideographs = std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.ideograph; });
    for (size_t k = 1; k < n; ++k) {
        if (!narrowAt[k - 1] || !narrowAt[k] || grid.boundary[k] < 0)
            continue;
        if (ideographs && (spansItsCell(glyphAt[k - 1]) || spansItsCell(glyphAt[k])))
            continue;
        ++*narrowEdges;
        const int x = grid.boundary[k];
        if (x >= 0 && x < int(columns.size()) && columns[size_t(x)].ink * 5 <= band)
            ++*clearEdges;
    }
    return true;
}

// A line's inked columns, the band of rows its ink takes and the first and
// last inked column; no columns where the line holds no ink.
struct InkColumns {
    std::vector<Column> columns;
    int bandTop = 0, band = 0, first = 0, last = 0;
};

InkColumns inkColumnsOf(const Gray& line)
{
    InkColumns ink;
    std::vector<Column> columns(size_t(line.width));
    int bandTop = INT_MAX, bandBottom = INT_MIN;
    for (int y = 0; y < line.height; ++y) {
        const uint8_t* r = line.pixels.data() + size_t(y) * size_t(line.width);
        for (int x = 0; x < line.width; ++x) {
            if (r[x] >= kInk)
                continue;
            Column& c = columns[size_t(x)];
            ++c.ink;
            c.top = std::min(c.top, y);
            c.bottom = std::max(c.bottom, y);
            bandTop = std::min(bandTop, y);
            bandBottom = std::max(bandBottom, y);
        }
    }
    if (bandTop > bandBottom)
        return ink;
    ink.bandTop = bandTop;
    ink.band = bandBottom - bandTop + 1;
    ink.first = 0;
    ink.last = line.width - 1;
    while (ink.first < line.width && columns[size_t(ink.first)].ink == 0)
        ++ink.first;
    while (ink.last > ink.first && columns[size_t(ink.last)].ink == 0)
        --ink.last;
    ink.columns = std::move(columns);
    return ink;
}

}  // namespace

QString spacedOnCells(const QString& text, const Gray& line, double scale, int* cell)
{
    if (cell)
        *cell = 0;
    const std::vector<Token> tokens = tokensOf(text);
    if (tokens.size() < 6 || scale <= 0)
        return text;
    const InkColumns ink = inkColumnsOf(line);
    if (ink.columns.empty())
        return text;
    const std::vector<Column>& columns = ink.columns;
    const int bandTop = ink.bandTop, band = ink.band, first = ink.first, last = ink.last;
    int glyphs = 0, cellsLeast = 0;
    for (const Token& t : tokens) {
        glyphs += t.kind != Space;
        cellsLeast += t.kind == Wide ? 2 : t.kind != Space;
    }
    // Glyphs that may be one read twice take a cell for the two.
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        cellsLeast -= readTwice(tokens[i], tokens[i + 1]);
    // The cell is whole pixels of the screen wide, about half the band's
    // height or somewhat more (the band takes in ascenders and descenders).
    const int scaled = std::max(1, int(std::lround(scale)));
    QString best = text;
    int bestChanges = INT_MAX;
    for (int width = std::max(3, band * 3 / (10 * scaled)); width * scaled <= band; ++width) {
        const double pitch = width * scale;
        // The reading needs about as many cells as the ink spans.
        const double spans = (last - first + 1) / pitch;
        if (spans + 1 < cellsLeast || spans > cellsLeast * 3 + 4)
            continue;
        const Grid grid = cellsAt(columns, first, last, pitch, bandTop, band);
        QString laid;
        int changes = 0, wideSpaces = 0, narrow = 0, clear = 0, cells = 0, centred = 0;
        const bool laidOk =
            laidOn(tokens, grid, columns, line, band, &laid, &changes, &wideSpaces, &narrow, &clear, &cells, &centred);
        if (!laidOk)
            continue;
        // A monospace face's narrow glyphs stand a cell apart with blank
        // between: a proportional one's crowd onto fewer cells, or their
        // ink crosses the cells' edges. The Chinese model drops the spaces
        // between Chinese words (a translated manual page's "的 主要作用
        // 是"): those put back do not count against the fit.
        if (cells < 6 || narrow < 4 || glyphs < 8 || clear * 10 < narrow * 9 || centred * 10 < cells * 9 ||
            (changes - wideSpaces) * 10 > glyphs + 30)
            continue;
        if (changes < bestChanges) {
            bestChanges = changes;
            best = laid;
            if (cell)
                *cell = width;
        }
    }
    return best;
}

QString spacedOnPageCells(const QString& text, const Gray& line, double scale, int cell)
{
    const std::vector<Token> tokens = tokensOf(text);
    int glyphs = 0;
    for (const Token& t : tokens) {
        // Ideographs and full-width marks take cells a short reading does
        // not tell apart from a blank beside them.
        if (t.kind == Wide || (t.kind == Mark && t.full))
            return text;
        glyphs += t.kind != Space;
    }
    // A line of eight glyphs or more tells its own cells (spacedOnCells).
    if (glyphs < 2 || glyphs >= 8 || cell < 3 || scale <= 0)
        return text;
    const InkColumns ink = inkColumnsOf(line);
    if (ink.columns.empty())
        return text;
    const std::vector<Column>& columns = ink.columns;
    const int bandTop = ink.bandTop, band = ink.band, first = ink.first, last = ink.last;
    const Grid grid = cellsAt(columns, first, last, cell * scale, bandTop, band);
    // One run of cells, the blank one either side but for.
    if (std::count(grid.boundary.begin(), grid.boundary.end(), -1) > 0)
        return text;
    QString laid;
    int changes = 0, wideSpaces = 0, narrow = 0, clear = 0, cells = 0, centred = 0;
    if (!laidOn(tokens, grid, columns, line, band, &laid, &changes, &wideSpaces, &narrow, &clear, &cells, &centred))
        return text;
    // Every glyph of the laid reading on a cell of its own, centred in it,
    // no stroke crossing an edge between two of them, and no more cells
    // than the ink takes: a glyph left off the cells would leave one over.
    int laidCells = 0;
    for (const Token& t : tokensOf(laid))
        laidCells += t.kind == Wide || (t.kind == Mark && t.full) ? 2 : 1;
    if (laidCells + 2 != int(grid.cells.size()) || cells < 2 || centred < cells || clear < narrow || changes > 2)
        return text;
    return laid;
}

namespace {

// The columns, from their common left, over which two lines of a page are
// drawn alike, pixel for pixel but for a little grey: their rows matched
// by the offset, near that of their boxes' tops or bottoms (a tall glyph
// further on makes a box taller), that keeps them alike the longest. Past a
// box's right, and outside the page, its line is the ground `ground`.
int alikeFromLeft(const Gray& page, const Box& a, const Box& b, int groundA, int groundB)
{
    if (a.left != b.left)
        return 0;
    constexpr int kGrey = 24;
    const int right = std::max(a.right, b.right);
    const int near = std::min(b.top - a.top, b.bottom - a.bottom), far = std::max(b.top - a.top, b.bottom - a.bottom);
    const auto pixel = [&](const Box& box, int ground, int x, int y) {
        return x > box.right || y < 0 || y >= page.height ? ground : int(page.at(x, y));
    };
    int most = 0;
    for (int dy = near - 2; dy <= far + 2; ++dy) {
        const int top = std::min(a.top, b.top - dy), bottom = std::max(a.bottom, b.bottom - dy);
        int x = a.left;
        for (; x <= right; ++x) {
            bool same = true;
            for (int y = top; y <= bottom && same; ++y)
                same = std::abs((pixel(a, groundA, x, y) - groundA) - (pixel(b, groundB, x, y + dy) - groundB)) <= kGrey;
            if (!same)
                break;
        }
        most = std::max(most, x - a.left);
    }
    return most;
}

// Where the blanks of a line at least `least` columns wide between its
// glyphs begin, left to right.
std::vector<int> blanksAt(const Gray& page, const Box& box, int ground, int least)
{
    constexpr int kGrey = 48;
    std::vector<int> starts;
    int blank = 0;
    for (int x = box.left; x <= box.right; ++x) {
        bool empty = true;
        for (int y = box.top; y <= box.bottom && empty; ++y)
            empty = std::abs(int(page.at(x, y)) - ground) <= kGrey;
        if (empty) {
            ++blank;
            continue;
        }
        if (blank >= least && x > box.left)
            starts.push_back(x - blank);
        blank = 0;
    }
    return starts;
}

// The cells a word takes: two for an ideograph or a full-width mark.
int cellsOf(const QString& word)
{
    int cells = 0;
    for (const Token& t : tokensOf(word))
        cells += t.kind == Wide || (t.kind == Mark && t.full) ? 2 : 1;
    return cells;
}

// The fewest edits that make `words` of some start of `text` that ends
// before a space or at the text's end, and that end; -1 for none.
int closestStart(const QString& text, const QString& words, int* end)
{
    const int n = int(words.size()), m = int(text.size());
    std::vector<int> row(size_t(m) + 1), next(size_t(m) + 1);
    for (int j = 0; j <= m; ++j)
        row[size_t(j)] = j;
    for (int i = 1; i <= n; ++i) {
        next[0] = i;
        for (int j = 1; j <= m; ++j)
            next[size_t(j)] = std::min({row[size_t(j)] + 1, next[size_t(j) - 1] + 1,
                                        row[size_t(j) - 1] + (words.at(i - 1) == text.at(j - 1) ? 0 : 1)});
        std::swap(row, next);
    }
    int best = -1;
    for (int j = 0; j <= m; ++j) {
        if ((j == m || text.at(j) == QLatin1Char(' ')) && (best < 0 || row[size_t(j)] < best)) {
            best = row[size_t(j)];
            *end = j;
        }
    }
    return best;
}

}  // namespace

void sameWordsOnSameInk(const Gray& page, const std::vector<Box>& boxes, int cell, std::vector<QString>* texts)
{
    const size_t n = boxes.size();
    if (cell <= 0 || n < 3 || texts->size() != n)
        return;
    std::vector<int> ground(n);
    for (size_t i = 0; i < n; ++i)
        ground[i] = groundOf(page, boxes[i]);
    // Lines alike from the left, by the columns they are alike over.
    std::vector<std::vector<std::pair<size_t, int>>> alike(n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            if (boxes[i].left != boxes[j].left || (*texts)[i].isEmpty() || (*texts)[j].isEmpty())
                continue;
            const int columns = alikeFromLeft(page, boxes[i], boxes[j], ground[i], ground[j]);
            if (columns >= 2 * cell) {
                alike[i].push_back({j, columns});
                alike[j].push_back({i, columns});
            }
        }
    }
    const std::vector<QString> read = *texts;
    const auto firstWord = [&](size_t k) { return read[k].section(QLatin1Char(' '), 0, 0); };
    for (size_t i = 0; i < n; ++i) {
        if (alike[i].size() < 2)
            continue;
        // The first word ends at a blank cell: the one before which its
        // ink takes as many cells as the word read there (its first and
        // its last glyph stand inside their cells, a pixel or so of grey
        // aside). The others are alike over that word and that cell.
        for (const int blank : blanksAt(page, boxes[i], ground[i], cell)) {
            const int reach = blank + cell - boxes[i].left;
            std::vector<size_t> group{i};
            for (const auto& [j, columns] : alike[i]) {
                if (columns >= reach)
                    group.push_back(j);
            }
            if (group.size() < 3)
                break;
            QMap<QString, int> votes;
            for (size_t k : group)
                ++votes[firstWord(k)];
            const auto most = std::max_element(votes.begin(), votes.end());
            const QString& word = most.key();
            if (cellsOf(word) != (blank - boxes[i].left - 2 + cell - 1) / cell)
                continue;
            // A misreading that most of them share is the model's of that
            // ink: then none is taken.
            if (most.value() >= 3 && size_t(most.value()) * 3 > group.size() * 2 && firstWord(i) != word) {
                int end = 0;
                const int edits = closestStart(read[i], word, &end);
                if (edits >= 0 && edits * 3 <= int(word.size()))
                    (*texts)[i] = word + read[i].mid(end);
            }
            break;
        }
    }
}

}  // namespace tessary::ocrengine
