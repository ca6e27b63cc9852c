#include "ocr/engine/glyphcheck.h"

#include "ocr/engine/textfix.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <QFile>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

namespace tessary::ocrengine {

namespace {

// A drawing this far from the picture's ink or more is not the glyph drawn
// there (a share of the ink of both that differs); a right reading's is
// well under it, a few hundredths where face and size are the picture's.
constexpr double kDrawn = 0.2;
// How much closer a proposed ideograph's drawing must be than the read one's.
constexpr double kCloser = 0.6;
// How far a proposed ideograph's drawing may be on a window of widgets where
// its line is drawn as a gamma and half pixels come to the widgets' own: a
// right proposal's lies up to a quarter from the picture's ink there.
constexpr double kProposedOfWidgets = 0.25;
// On a window of widgets: a line whose ideographs the widgets' own drawing
// (hinted fully, no gamma) draws within this is drawn so, and checked as
// closely as other screens' lines; there a reading counts as drawn where it
// stands only within kDrawnOverFit times the line's measured ideographs'
// distance, and a look-alike no word proposes within kAlikeOverFit times it
// (a line drawn within a twentieth: "锚" for "错" lay at 0.15, under kDrawn;
// "巳" for "已" at 0.11 where the right one lay at 0.2 and the line at 0.07,
// a size whose drawing is not the widgets' for that glyph). On any screen
// a reading counts as drawn where it stands only within kDrawnOverFit times
// its line's distance (on a terminal's line drawn within 0.07, "再" for "声"
// lay at 0.18), and a look-alike found by its drawing at the line's size
// is taken only within kAlikeOverFit times it.
constexpr double kWidgetsOwnDrawn = 0.1;
constexpr double kDrawnOverFit = 2.5;
constexpr double kAlikeOverFit = 1.25;
// How far, in pixels either way, a proposed ideograph is looked for about
// the read one's drawing; on a window of widgets further across, as the
// read one's place is taken from its neighbours there and a glyph whose ink
// lies off its square's centre ("丁") is found a few pixels off it.
constexpr int kProposedReach = 3;
constexpr int kProposedReachOfWidgets = 6;
constexpr int kProposedReachUp = 2;
constexpr int kProposedReachUpOfWidgets = 4;
// The line's ideographs whose drawings measure its face and size.
constexpr int kMeasured = 4;
// The faces and sizes that drew two of the line's ideographs closest, tried
// on more of them.
constexpr int kFinalists = 3;
// Off a window of widgets, a line its regular faces draw no closer than
// this may be bold: a terminal's bold prompt lay at 0.18 to 0.2 in the
// regular face at 12 pixels, and within 0.02 in its bold one.
constexpr double kBoldTried = 0.1;
// A line drawn no closer than this by any face here is left as read.
constexpr double kLineDrawn = 0.4;
// The sizes tried about the line's ink height, in pixels either way.
constexpr int kSizeReach = 4;
// How far, in widths of the glyph either way, a reading is looked for about
// its columns: the model's columns drift from the picture's glyphs on a long
// line, and by most of a glyph on a terminal's wide cells.
constexpr double kDrift = 1.5;
// On a line of a window of widgets drawn here only near its widgets'
// drawing, the look-alikes no word proposes are sought where the read one's
// drawing lies kMisreadOverLooseFit times the line's measured ideographs'
// distance or further, and one taken within kAlikeOverLooseFit times that
// distance and kCloserAlikeOfWidgets times the read one's.
constexpr double kMisreadOverLooseFit = 2.0;
constexpr double kAlikeOverLooseFit = 2.0;
constexpr double kCloserAlikeOfWidgets = 0.55;
// There a word's ideograph is taken within kCloserWordOfWidgets times the
// read one's distance too, where the read one's lies further than the line's
// measured ideographs' distance and the word's one within kWordOverLooseFit
// times that: the right one's drawing lies about as far as the line's, three
// quarters of a look-alike's misread ("文件" read "文性": "件" 0.19 from the
// picture, "性" 0.28, the line 0.23; "范围" read "范团": "围" 0.25, "团"
// 0.35, the line 0.16). Not where the read one's drawing lies within the
// line's, as a right reading's does ("名太" read right: "太" 0.23 from the
// picture, the line 0.31, and "犬" of "名犬" 0.17), nor a word's look-alike
// found about a right reading further than the line's ("无目" read right:
// "天" of "天目" 0.22, 2.7 times the line's 0.08).
constexpr double kCloserWordOfWidgets = 0.75;
constexpr double kWordOverLooseFit = 1.6;
// On a line of a window of widgets drawn as the widgets' own drawing, a
// look-alike no word proposes is also taken where it lies within
// kFarCloserOfOwn times the read one's distance (and kLookAlikeDrawn): the
// line's measured distance may be a few thousandths, where a right one's
// lies a few hundredths off ("居" for "器": 0.44, "器" 0.015, the line
// 0.005), and a misread's lies ten times that; a look-alike taken for a
// right reading lies half as far as it ("巳" for "已").
constexpr double kFarCloserOfOwn = 0.2;
// Off a window of widgets, where the read one's drawing lies kFarOverFit
// times the line's measured ideographs' distance or further, a word's
// ideograph is taken within kFarOverFit times that distance too, up to
// kProposedFar: a misread's drawing lies twice the line's off or more, the
// right one's about as far as the line's, and on a line drawn loosely (a
// serif face at 14 pixels drawn within 0.3) that lies past kDrawn ("替代"
// read "蔡代": "替" 0.27 from the picture, "蔡" 0.45, the line 0.30). A
// right reading whose place its columns give a little off lies far too, and
// a word's look-alike found about it lies further than the line's ("送回"
// read "送向" so: "向" 0.26, the line 0.15).
constexpr double kProposedFar = 0.3;
constexpr double kFarOverFit = 1.5;
// The ideographs to each side whose drawings a proposed one may not be,
// nor be as near as this to.
constexpr size_t kNear = 2;
constexpr double kAlike = 0.3;
// A window's widgets' text drawn: the gamma of its coverage, and the shifts
// of its glyphs tried, in 64ths of a pixel.
constexpr double kWidgetGamma = 0.5;
const std::vector<int> kWidgetShifts{0, 32};
// The fewest ideographs of a line checked, on a window of widgets and
// elsewhere: a widget's label is short ("代码溢出"), and its window's other
// lines are drawn alike. Elsewhere a line as short is checked where it holds
// no Latin letter or digit: an article's heading or a table's cell ("目录"
// read "且录", "时间戳" read "时间惟"), not a terminal's path or command
// with a word of Chinese in it.
constexpr size_t kFewestOfWidgets = 2;
constexpr size_t kFewest = kMeasured + 1;
// The units a screen counts in, proposed for a unit standing alone after a
// number as a word's ideographs are for one beside others ("2661秒" read
// "2661种", "1212秒" read "1212秘"): no ideograph beside it forms a word
// with it.
constexpr char16_t kUnits[] = u"秒分时天年月日个次位行列页项条字种件张";
// Glyph drawings kept per drawer before its cache starts afresh.
constexpr size_t kCachedGlyphs = 8000;

// A glyph's ink, 0 blank .. 255 ink, in a box of w by h; and as shares of
// full ink, with their sum, as the line's ink is measured.
struct Ink {
    int w = 0, h = 0;
    std::vector<uint8_t> v;
    std::vector<float> share;
    double total = 0;
};

Ink cropped(const std::vector<uint8_t>& v, int w, int h)
{
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (v[size_t(y * w + x)] > 76) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    Ink out;
    if (x1 < 0)
        return out;
    out.w = x1 - x0 + 1;
    out.h = y1 - y0 + 1;
    out.v.resize(size_t(out.w * out.h));
    for (int y = 0; y < out.h; ++y)
        std::copy_n(v.begin() + (y + y0) * w + x0, out.w, out.v.begin() + y * out.w);
    out.share.resize(out.v.size());
    for (size_t i = 0; i < out.v.size(); ++i) {
        out.share[i] = out.v[i] / 255.0f;
        out.total += out.share[i];
    }
    return out;
}

// How a glyph is drawn: as the check draws it (hinted lightly); as a
// window's widgets draw their text at most sizes, near enough, whose
// strokes' edges come darker (`darker`: the coverage through a gamma of
// kWidgetGamma) and whose glyphs stand at half pixels as often as at whole
// ones (the outline moved right by `shift`, in 64ths of a pixel); or as the
// widgets draw it exactly where the face's hinting is theirs (`full`:
// hinted fully, at whole pixels).
struct Drawing {
    bool darker = false;
    bool full = false;
    int shift = 0;
    bool operator<(const Drawing& o) const
    {
        return std::tie(darker, full, shift) < std::tie(o.darker, o.full, o.shift);
    }
};

// A face of a file, drawn as it is or made bold as a screen makes a face
// bold that has no bold of its own (its outlines thickened).
struct FaceFile {
    QByteArray file;
    int index = 0;
    bool thickened = false;
    bool operator<(const FaceFile& o) const
    {
        return std::tie(file, index, thickened) < std::tie(o.file, o.index, o.thickened);
    }
};

// The faces of Simplified Chinese installed here, one per family (a
// family's monospace kin draws the same ideographs): the regular ones,
// then the bold ones, which draw the bold runs of a line (a terminal's
// prompt); a family with no bold face of its own is thickened.
struct ChineseFaces {
    std::vector<FaceFile> regular, bold;
};

ChineseFaces chineseFaces()
{
    ChineseFaces out;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return out;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=zh-cn:outline=true"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    std::map<QString, FaceFile> regular, bold;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
        QString name = QString::fromUtf8(reinterpret_cast<const char*>(family));
        // Faces made for other regions draw some ideographs otherwise.
        if (name.endsWith(QLatin1String(" JP")) || name.endsWith(QLatin1String(" KR")) ||
            name.endsWith(QLatin1String(" TC")) || name.endsWith(QLatin1String(" HK")))
            continue;
        if (slant != FC_SLANT_ROMAN)
            continue;
        std::map<QString, FaceFile>* kept = weight >= FC_WEIGHT_BOOK && weight <= FC_WEIGHT_MEDIUM ? &regular
                                            : weight == FC_WEIGHT_BOLD                          ? &bold
                                                                                                : nullptr;
        name.remove(QLatin1String(" Mono"));
        const FaceFile face{QByteArray(reinterpret_cast<const char*>(file)), index, false};
        // The first of the family in the files' order, whatever order the
        // list comes in.
        if (kept && (!kept->count(name) || face < kept->at(name)))
            (*kept)[name] = face;
    }
    if (set)
        FcFontSetDestroy(set);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    for (const auto& [name, face] : regular) {
        out.regular.push_back(face);
        const auto b = bold.find(name);
        out.bold.push_back(b != bold.end() ? b->second : FaceFile{face.file, face.index, true});
    }
    return out;
}

const ChineseFaces& faceFiles()
{
    static const ChineseFaces files = chineseFaces();
    return files;
}

// A drawer is used by one thread at a time: FreeType's faces are not
// shared between threads. They are opened on the first line checked.
class Drawer {
public:
    Drawer()
    {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            return;
        }
        // The regular faces first, their bold ones after them in the
        // same order, whether or not each opens.
        for (const auto* faces : {&faceFiles().regular, &faceFiles().bold}) {
            for (const FaceFile& file : *faces) {
                FT_Face face = nullptr;
                if (FT_New_Face(m_library, file.file.constData(), file.index, &face) != 0)
                    face = nullptr;
                m_faces.push_back({face, file.thickened});
            }
        }
    }
    ~Drawer()
    {
        for (const auto& [f, thickened] : m_faces) {
            if (f)
                FT_Done_Face(f);
        }
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

    // The regular faces are 0 .. regularFaces() - 1; the bold one of face
    // f is f + regularFaces().
    int regularFaces() const { return int(m_faces.size() / 2); }

    const Ink& glyph(int face, int size, uint code, const Drawing& how = {})
    {
        const auto key = std::make_tuple(face, size, code, how);
        const auto it = m_cache.find(key);
        if (it != m_cache.end())
            return it->second;
        if (m_cache.size() >= kCachedGlyphs)
            m_cache.clear();
        return m_cache[key] = drawn(face, size, code, how);
    }

    // The glyph drawn afresh, kept nowhere.
    Ink drawn(int face, int size, uint code, const Drawing& how = {})
    {
        Ink out;
        const auto [f, thickened] = m_faces[size_t(face)];
        // Hinted lightly, as screens draw with the hinting fontconfig sets
        // here, or fully; a face's own bitmaps at the sizes it has them.
        if (!f || FT_Get_Char_Index(f, code) == 0 || FT_Set_Pixel_Sizes(f, 0, FT_UInt(size)) != 0 ||
            FT_Load_Char(f, code, how.full ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_LIGHT) != 0)
            return out;
        if (thickened)
            FT_GlyphSlot_Embolden(f->glyph);
        if (how.shift && f->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Translate(&f->glyph->outline, how.shift, 0);
        if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0 || !f->glyph->bitmap.buffer)
            return out;
        const FT_Bitmap& bm = f->glyph->bitmap;
        // A face's own bitmaps (the small sizes some Chinese faces carry)
        // come one bit a pixel, eight to a byte; outlines rendered come a
        // byte a pixel. Each row holds |pitch| bytes.
        const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
        if ((!mono && bm.pixel_mode != FT_PIXEL_MODE_GRAY) || bm.pitch <= 0 ||
            size_t(bm.pitch) < (mono ? (size_t(bm.width) + 7) / 8 : size_t(bm.width)))
            return out;
        std::vector<uint8_t> v(size_t(bm.width) * bm.rows);
        for (uint y = 0; y < bm.rows; ++y) {
            const unsigned char* row = bm.buffer + size_t(y) * size_t(bm.pitch);
            uint8_t* to = v.data() + size_t(y) * bm.width;
            if (!mono) {
                std::copy_n(row, bm.width, to);
                continue;
            }
            for (uint x = 0; x < bm.width; ++x)
                to[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
        }
        if (how.darker) {
            static const std::vector<uint8_t> darker = [] {
                std::vector<uint8_t> table(256);
                for (int i = 0; i < 256; ++i)
                    table[size_t(i)] = uint8_t(std::lround(255 * std::pow(i / 255.0, kWidgetGamma)));
                return table;
            }();
            for (uint8_t& p : v)
                p = darker[p];
        }
        return cropped(v, int(bm.width), int(bm.rows));
    }

private:
    FT_Library m_library = nullptr;
    std::vector<std::pair<FT_Face, bool>> m_faces;
    std::map<std::tuple<int, int, uint, Drawing>, Ink> m_cache;
};

// The drawers, their faces opened and glyphs drawn, kept for the process's
// life: a request reads its lines on threads of its own, and opening the
// faces and drawing the same glyphs again for every page cost more than the
// check itself. A line takes one no other thread holds, so there are never
// more of them than lines checked at once.
class Drawers {
public:
    std::unique_ptr<Drawer> take()
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (!m_free.empty()) {
                std::unique_ptr<Drawer> d = std::move(m_free.back());
                m_free.pop_back();
                return d;
            }
        }
        return std::make_unique<Drawer>();
    }
    void give(std::unique_ptr<Drawer> d)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_free.push_back(std::move(d));
    }

private:
    std::mutex m_lock;
    std::vector<std::unique_ptr<Drawer>> m_free;
};

// A drawer held for one line, given back after it.
class HeldDrawer {
public:
    HeldDrawer() : m_d(pool().take()) {}
    ~HeldDrawer() { pool().give(std::move(m_d)); }
    HeldDrawer(const HeldDrawer&) = delete;
    HeldDrawer& operator=(const HeldDrawer&) = delete;
    Drawer& operator*() { return *m_d; }

private:
    static Drawers& pool()
    {
        // Never destroyed: a reading thread may still give one back while
        // the process ends.
        static Drawers* drawers = new Drawers;
        return *drawers;
    }
    std::unique_ptr<Drawer> m_d;
};

// The line's ink over its box and a margin, light or dark text alike, and
// its sums from the top left corner (`summed`, a row and a column more), so
// the ink of any rectangle is four look-ups.
struct LineInk {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<float> v;
    std::vector<double> summed;
    // The ink of the columns x0 .. x1 - 1 and rows y0 .. y1 - 1, none
    // outside the line's.
    double inkOf(int left, int top, int right, int bottom) const
    {
        left = std::clamp(left - x0, 0, w);
        right = std::clamp(right - x0, 0, w);
        top = std::clamp(top - y0, 0, h);
        bottom = std::clamp(bottom - y0, 0, h);
        if (left >= right || top >= bottom)
            return 0;
        const auto at = [&](int x, int y) { return summed[size_t(y * (w + 1) + x)]; };
        return at(right, bottom) - at(left, bottom) - at(right, top) + at(left, top);
    }
};

LineInk lineInk(const Gray& image, const Box& box)
{
    LineInk out;
    const int m = kSizeReach;
    out.x0 = std::max(0, box.left - m);
    out.y0 = std::max(0, box.top - m);
    const int x1 = std::min(image.width - 1, box.right + m), y1 = std::min(image.height - 1, box.bottom + m);
    out.w = x1 - out.x0 + 1;
    out.h = y1 - out.y0 + 1;
    if (out.w <= 0 || out.h <= 0)
        return out;
    std::vector<int> px;
    px.reserve(size_t(out.w * out.h));
    for (int y = out.y0; y <= y1; ++y) {
        for (int x = out.x0; x <= x1; ++x)
            px.push_back(image.at(x, y));
    }
    std::vector<int> sorted = px;
    std::sort(sorted.begin(), sorted.end());
    const int lo = sorted[sorted.size() / 50], hi = sorted[sorted.size() * 49 / 50];
    const int median = sorted[sorted.size() / 2];
    // The background is most of the box: the end the median stands near.
    const bool lightBack = hi - median < median - lo;
    const float range = float(std::max(1, hi - lo));
    out.v.resize(px.size());
    for (size_t i = 0; i < px.size(); ++i)
        out.v[i] = std::clamp(float(lightBack ? hi - px[i] : px[i] - lo) / range, 0.0f, 1.0f);
    out.summed.assign(size_t((out.w + 1) * (out.h + 1)), 0.0);
    for (int y = 0; y < out.h; ++y) {
        double row = 0;
        for (int x = 0; x < out.w; ++x) {
            row += out.v[size_t(y * out.w + x)];
            out.summed[size_t((y + 1) * (out.w + 1) + x + 1)] = out.summed[size_t(y * (out.w + 1) + x + 1)] + row;
        }
    }
    return out;
}

// Where a glyph's drawing matches the line's ink best, and how far it is
// from it there.
struct Placed {
    double distance = 1;
    int x = 0, y = 0;
};

// The glyph's drawing laid with its centre at (x, y) over a square of
// `side` at least about it, so a glyph of few strokes ("一") is not taken
// for a part of a denser one: the share of the ink of both that differs.
// Where the glyph has no ink that share is the line's ink there, summed at
// once; the count stops at a share over `bound`, as that place is not
// the one looked for.
double distanceAt(const LineInk& ink, const Ink& g, int side, int x0, int y0, double bound)
{
    const int w = std::max(g.w + 2, side), h = std::max(g.h + 2, side);
    const int ox = x0 - w / 2, oy = y0 - h / 2;
    // The glyph's box on the line.
    const int left = ox + (w - g.w) / 2, top = oy + (h - g.h) / 2;
    const double around = ink.inkOf(ox, oy, ox + w, oy + h);
    const double sum = around + g.total;
    if (sum <= 0)
        return 1;
    double diff = around - ink.inkOf(left, top, left + g.w, top + g.h);
    const double most = bound * sum;
    // The glyph's columns over the line's.
    const int from = std::clamp(ink.x0 - left, 0, g.w), to = std::clamp(ink.x0 + ink.w - left, 0, g.w);
    for (int t = 0; t < g.h; ++t) {
        const float* gr = g.share.data() + size_t(t * g.w);
        const int y = top + t - ink.y0;
        float row = 0;
        if (y < 0 || y >= ink.h) {
            for (int u = 0; u < g.w; ++u)
                row += gr[u];
        } else {
            const float* ir = ink.v.data() + size_t(y * ink.w);
            const int shift = left - ink.x0;
            for (int u = 0; u < from; ++u)
                row += gr[u];
            for (int u = from; u < to; ++u)
                row += std::fabs(gr[u] - ir[u + shift]);
            for (int u = to; u < g.w; ++u)
                row += gr[u];
        }
        diff += row;
        if (diff > most)
            return diff / sum;
    }
    return diff / sum;
}

// The best place within `reachX` and `reachY` of (x, y), when its
// distance is under `bound`. Every one: the drawing of a sharp glyph a
// pixel away is as far as another glyph's. The place itself is measured
// first: no place further than it can be the best.
Placed placed(const LineInk& ink, const Ink& g, int side, int x, int y, int reachX, int reachY, double bound = 1)
{
    Placed best;
    best.distance = bound;
    if (g.v.empty() || ink.v.empty())
        return best;
    const double there = distanceAt(ink, g, side, x, y, bound);
    const double most = std::min(bound, there);
    for (int py = y - reachY; py <= y + reachY; ++py) {
        for (int px = x - reachX; px <= x + reachX; ++px) {
            const double d = px == x && py == y ? there : distanceAt(ink, g, side, px, py, most);
            if (d < best.distance)
                best = {d, px, py};
        }
    }
    return best;
}

// Where the glyph matches best about the columns of `span` of the box:
// within two thirds of its width, as the model's columns drift where the
// picture's gaps were narrowed.
Placed placedAbout(const LineInk& ink, const Box& box, const std::pair<double, double>& span, const Ink& g, int side,
                   double widths = 2.0 / 3, double bound = 1)
{
    const int x = int(std::lround(box.left + (span.first + span.second) / 2));
    const int y = int(std::lround((box.top + box.bottom) / 2.0));
    return placed(ink, g, side, x, y, std::max(3, int(g.w * widths)), std::max(2, g.h / 6), bound);
}

// How far two glyphs' drawings are, laid with their ink centres together:
// the share of the ink of both that differs.
double glyphDistance(const Ink& a, const Ink& b)
{
    if (a.v.empty() || b.v.empty())
        return 1;
    const int w = std::max(a.w, b.w), h = std::max(a.h, b.h);
    const auto at = [](const Ink& g, int x, int y) {
        return x >= 0 && y >= 0 && x < g.w && y < g.h ? g.v[size_t(y * g.w + x)] / 255.0 : 0.0;
    };
    double diff = 0, sum = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double va = at(a, x - (w - a.w) / 2, y - (h - a.h) / 2);
            const double vb = at(b, x - (w - b.w) / 2, y - (h - b.h) / 2);
            diff += std::fabs(va - vb);
            sum += va + vb;
        }
    }
    return sum > 0 ? diff / sum : 1;
}

// A glyph's shape in brief: the mean ink of a grid over its ink's box; the
// directions its strokes' edges run in, in each of a coarser grid's zones
// ("栈" and "术" fill the cells much alike); and that box's width over its
// height.
constexpr int kGrid = 6;
constexpr int kZones = 3;
constexpr int kDirections = 4;
// How much the directions weigh beside the ink.
constexpr double kDirectionWeight = 0.5;
struct Shape {
    std::array<float, kGrid * kGrid> cells{};
    std::array<float, kZones * kZones * kDirections> edges{};
    float aspect = 0;
};

// The shape of the ink `v` (shares of full ink, `stride` a row) in the box
// of w by h at (x0, y0); none for a box too small to fill the grid.
std::optional<Shape> shapeOf(const float* v, int stride, int x0, int y0, int w, int h)
{
    if (w < kGrid || h < kGrid)
        return std::nullopt;
    Shape out;
    std::array<int, kGrid * kGrid> count{};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t cell = size_t(y * kGrid / h * kGrid + x * kGrid / w);
            out.cells[cell] += v[size_t((y0 + y) * stride + x0 + x)];
            ++count[cell];
        }
    }
    // As shares of the glyph's mean ink: a small glyph's strokes are
    // thicker for its size than a large one's.
    float sum = 0;
    for (size_t i = 0; i < out.cells.size(); ++i) {
        out.cells[i] /= float(count[i]);
        sum += out.cells[i];
    }
    if (sum <= 0)
        return std::nullopt;
    for (float& c : out.cells)
        c *= float(out.cells.size()) / sum;
    out.aspect = float(w) / float(h);
    // Each edge's steepness where the ink changes by a fifth or more, one
    // of kDirections a half turn, weighed by that change; as shares of the
    // glyph's mean.
    const auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : v[size_t((y0 + y) * stride + x0 + x)];
    };
    float edges = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float gx = at(x + 1, y) - at(x - 1, y), gy = at(x, y + 1) - at(x, y - 1);
            const float change = std::sqrt(gx * gx + gy * gy);
            if (change < 0.2f)
                continue;
            const double turn = std::atan2(gy, gx) + (gy < 0 ? M_PI : 0.0);
            const int direction = int(std::lround(turn / M_PI * kDirections)) % kDirections;
            out.edges[size_t((y * kZones / h * kZones + x * kZones / w) * kDirections + direction)] += change;
            edges += change;
        }
    }
    if (edges > 0) {
        for (float& e : out.edges)
            e *= float(out.edges.size()) / edges;
    }
    return out;
}

double shapeDistance(const Shape& a, const Shape& b)
{
    double cells = 0, edges = 0;
    for (size_t i = 0; i < a.cells.size(); ++i)
        cells += std::fabs(a.cells[i] - b.cells[i]);
    for (size_t i = 0; i < a.edges.size(); ++i)
        edges += std::fabs(a.edges[i] - b.edges[i]);
    return cells / double(a.cells.size()) + kDirectionWeight * edges / double(a.edges.size()) +
           std::fabs(std::log(a.aspect / b.aspect));
}

// The size the shapes of a face's ideographs are drawn at: large enough
// that each cell of the grid holds several pixels.
constexpr int kShapeSize = 24;
// The ideographs shaped most as a misread one's picture proposed beside those
// of its word pairs: where the right one forms no pair of the word list with
// its neighbours, or they are misread too.
constexpr size_t kLookAlikes = 32;
// How far at most the drawing of an ideograph proposed by its shape alone
// may be from the picture's ink: all but its very drawing, as a right
// reading's is where face and size are the picture's.
constexpr double kLookAlikeDrawn = 0.12;

// The shapes of the ideographs of a word list in a face, drawn once for the
// process's life on the first line that needs them: a few thousand glyphs.
class ShapeBook {
public:
    struct Entry {
        std::vector<uint> codes;
        std::vector<Shape> shapes;
    };
    const Entry& of(Drawer& d, int face, const WordPairs& pairs)
    {
        std::lock_guard<std::mutex> g(m_lock);
        const auto key = std::make_pair(face, pairs.after.size() + pairs.before.size() + qsizetype(pairs.ideographs.size()));
        const auto it = m_entries.find(key);
        if (it != m_entries.end())
            return it->second;
        Entry& e = m_entries[key];
        // The model's ideographs, or where its charset is not known those
        // of its words.
        std::set<uint> codes(pairs.ideographs.begin(), pairs.ideographs.end());
        for (auto p = pairs.after.begin(); pairs.ideographs.empty() && p != pairs.after.end(); ++p)
            codes.insert(p.key());
        for (auto p = pairs.before.begin(); pairs.ideographs.empty() && p != pairs.before.end(); ++p)
            codes.insert(p.key());
        for (uint c : codes) {
            if (c > 0xFFFF)
                continue;
            const Ink g = d.drawn(face, kShapeSize, c);
            if (const auto shape = shapeOf(g.share.data(), g.w, 0, 0, g.w, g.h)) {
                e.codes.push_back(c);
                e.shapes.push_back(*shape);
            }
        }
        return e;
    }

private:
    std::mutex m_lock;
    std::map<std::pair<int, qsizetype>, Entry> m_entries;
};

ShapeBook& shapeBook()
{
    // Never destroyed, as the drawers.
    static ShapeBook* book = new ShapeBook;
    return *book;
}

// The box of the line's ink within the square of a glyph of `size` about
// (x, y), in the ink's own coordinates; false where the square holds none.
bool inkBoxInSquare(const LineInk& ink, int x, int y, int size, int* x0, int* y0, int* x1, int* y1)
{
    const int left = std::max(0, x - size / 2 - ink.x0), top = std::max(0, y - size / 2 - ink.y0);
    const int right = std::min(ink.w, x - size / 2 + size - ink.x0), bottom = std::min(ink.h, y - size / 2 + size - ink.y0);
    *x0 = right, *y0 = bottom, *x1 = -1, *y1 = -1;
    for (int v = top; v < bottom; ++v) {
        for (int u = left; u < right; ++u) {
            if (ink.v[size_t(v * ink.w + u)] > 0.3f) {
                *x0 = std::min(*x0, u);
                *x1 = std::max(*x1, u);
                *y0 = std::min(*y0, v);
                *y1 = std::max(*y1, v);
            }
        }
    }
    return *x1 >= 0;
}

// The codes of the `n` nearest of `scored` (distance, code), nearest first.
std::vector<uint> nearestCodes(std::vector<std::pair<double, uint>> scored, size_t n)
{
    n = std::min(n, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + long(n), scored.end());
    std::vector<uint> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(scored[i].second);
    return out;
}

// The `kLookAlikes` ideographs of the model whose shapes come nearest the ink
// of the line about (x, y), a glyph of `size` drawn there in the regular `face`.
std::vector<uint> lookAlikes(Drawer& d, int face, const WordPairs& pairs, const LineInk& ink, int x, int y, int size)
{
    int x0, y0, x1, y1;
    if (!inkBoxInSquare(ink, x, y, size, &x0, &y0, &x1, &y1))
        return {};
    const auto picture = shapeOf(ink.v.data(), ink.w, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    if (!picture)
        return {};
    const ShapeBook::Entry& book = shapeBook().of(d, face, pairs);
    std::vector<std::pair<double, uint>> nearest;
    for (size_t i = 0; i < book.codes.size(); ++i)
        nearest.emplace_back(shapeDistance(*picture, book.shapes[i]), book.codes[i]);
    return nearestCodes(std::move(nearest), kLookAlikes);
}

// The ideographs of the model drawn at a face and size as the line is
// drawn, kept for the few faces and sizes last asked for: the nearest
// drawings at the very size tell look-alikes apart where the shapes of a
// small glyph's picture do not ("缺" read "页", "键" read "才" on a
// terminal's 12 pixels).
constexpr size_t kDrawnBooks = 4;
// The ideographs whose drawings at the line's size come nearest the
// picture, proposed beside the shapes' look-alikes.
constexpr size_t kDrawnAlikes = 12;

class DrawnBook {
public:
    using Key = std::tuple<int, int, Drawing, qsizetype>;
    std::shared_ptr<const std::vector<std::pair<uint, Ink>>> of(Drawer& d, int face, int size, const Drawing& how,
                                                                  const std::vector<uint>& codes)
    {
        const Key key{face, size, how, qsizetype(codes.size())};
        {
            std::lock_guard<std::mutex> g(m_lock);
            for (const auto& [k, book] : m_books) {
                if (!(k < key) && !(key < k))
                    return book;
            }
        }
        auto book = std::make_shared<std::vector<std::pair<uint, Ink>>>();
        book->reserve(codes.size());
        for (uint c : codes) {
            Ink g = d.drawn(face, size, c, how);
            if (!g.v.empty())
                book->emplace_back(c, std::move(g));
        }
        std::lock_guard<std::mutex> g(m_lock);
        if (m_books.size() >= kDrawnBooks)
            m_books.erase(m_books.begin());
        m_books.emplace_back(key, book);
        return book;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<Key, std::shared_ptr<const std::vector<std::pair<uint, Ink>>>>> m_books;
};

DrawnBook& drawnBook()
{
    // Never destroyed, as the drawers.
    static DrawnBook* book = new DrawnBook;
    return *book;
}

// The `kDrawnAlikes` ideographs of the shapes' book whose drawings in `face`
// at `size` lie nearest the line's ink about (x, y): each laid where the
// picture's ink in the glyph's square centres, and at (x, y), or a pixel
// off either.
std::vector<uint> drawnAlikes(Drawer& d, int face, int size, const Drawing& how, const WordPairs& pairs,
                              const LineInk& ink, int x, int y, int side)
{
    int x0, y0, x1, y1;
    if (!inkBoxInSquare(ink, x, y, size, &x0, &y0, &x1, &y1))
        return {};
    const int cx = ink.x0 + (x0 + x1 + 1) / 2, cy = ink.y0 + (y0 + y1 + 1) / 2;
    const auto book = drawnBook().of(d, face, size, how, shapeBook().of(d, face % d.regularFaces(), pairs).codes);
    std::vector<std::pair<double, uint>> nearest;
    double bound = 1;
    for (const auto& [c, g] : *book) {
        double dc = placed(ink, g, side, cx, cy, 1, 1, bound).distance;
        if (std::abs(cx - x) > 1 || std::abs(cy - y) > 1)
            dc = std::min(dc, placed(ink, g, side, x, y, 1, 1, std::min(bound, dc)).distance);
        if (dc >= bound)
            continue;
        nearest.emplace_back(dc, c);
        if (nearest.size() >= 4 * kDrawnAlikes) {
            std::nth_element(nearest.begin(), nearest.begin() + long(kDrawnAlikes - 1), nearest.end());
            nearest.resize(kDrawnAlikes);
            bound = std::max_element(nearest.begin(), nearest.end())->first;
        }
    }
    return nearestCodes(std::move(nearest), kDrawnAlikes);
}

std::mutex g_wordsLock;
QString g_wordsFile;

const WordPairs& checkWords()
{
    static std::once_flag once;
    static WordPairs pairs;
    std::call_once(once, [] {
        QString path;
        {
            std::lock_guard<std::mutex> g(g_wordsLock);
            path = g_wordsFile;
        }
        QFile f(path);
        if (!path.isEmpty() && f.open(QIODevice::ReadOnly))
            pairs = wordPairsOf(f.readAll());
    });
    return pairs;
}

}  // namespace

void setCheckWords(const QString& traineddata)
{
    std::lock_guard<std::mutex> g(g_wordsLock);
    g_wordsFile = traineddata;
}

void checkIdeographs(const Gray& image, const Box& box, const std::vector<std::pair<double, double>>& spans,
                     bool widgets, QString* text)
{
    checkIdeographs(image, box, spans, checkWords(), widgets, text);
}

void checkIdeographs(const Gray& image, const Box& box, const std::vector<std::pair<double, double>>& spans,
                     const WordPairs& pairs, bool widgets, QString* text)
{
    if (pairs.empty())
        return;
    std::vector<int> places;
    for (int p = 0; p < int(text->size()); ++p) {
        if (containsIdeographs(QString(text->at(p))))
            places.push_back(p);
    }
    const bool bare =
        std::none_of(text->begin(), text->end(), [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); });
    if (places.size() != spans.size() || places.size() < (widgets || bare ? kFewestOfWidgets : kFewest))
        return;
    const auto code = [&](size_t k) { return uint(text->at(places[k]).unicode()); };
    const auto beside = [&](size_t k, size_t j) { return j < places.size() && std::abs(places[j] - places[k]) == 1; };
    // A digit, or a digit and a space, just before `p`.
    const auto afterNumber = [&](int p) {
        const auto digit = [&](int q) { return q >= 0 && text->at(q).unicode() < 0x80 && text->at(q).isDigit(); };
        return digit(p - 1) || (p >= 2 && text->at(p - 1) == QLatin1Char(' ') && digit(p - 2));
    };
    // The ideographs that form no word with the ideographs beside them,
    // and a unit standing alone after a number, which has none to form one
    // with ("2661秒" read "2661 种").
    std::vector<size_t> asked;
    for (size_t k = 0; k < places.size(); ++k) {
        const bool before = beside(k, k - 1), after = beside(k, k + 1);
        const bool unit = !before && !after && afterNumber(places[k]);
        if (unit || ((before || after) && !(before && pairs.pairs(code(k - 1), code(k))) &&
                     !(after && pairs.pairs(code(k), code(k + 1)))))
            asked.push_back(k);
    }
    if (asked.empty())
        return;
    HeldDrawer held;
    Drawer& d = *held;
    if (d.regularFaces() == 0)
        return;
    const LineInk ink = lineInk(image, box);
    Drawing how{widgets, false, 0};
    // The line's face and size are measured on whole pixels; then, on a
    // window of widgets drawn near its widgets' drawing, its glyphs are
    // looked for at half pixels too.
    std::vector<int> shifts{0};
    // Where the glyph `c` is drawn best by `place` at any of the line's
    // shifts.
    const auto shifted = [&](int face, int size, uint c, double bound, const auto& place) {
        Placed out;
        out.distance = bound;
        for (int shift : shifts) {
            Drawing at = how;
            at.shift = shift;
            const Placed p = place(d.glyph(face, size, c, at), out.distance);
            if (p.distance < out.distance)
                out = p;
        }
        return out;
    };
    const auto far = [&](size_t k, int face, int size, uint c, double bound = 1) {
        return shifted(face, size, c, bound, [&](const Ink& g, double b) {
            return placedAbout(ink, box, spans[k], g, size * 4 / 5, kDrift, b);
        });
    };
    // The face and size that draw the line's other ideographs best: each
    // tried on two of them, the closest few on more.
    std::vector<size_t> measured;
    for (size_t k = 0; k < places.size() && measured.size() < size_t(kMeasured); ++k) {
        if (std::find(asked.begin(), asked.end(), k) == asked.end())
            measured.push_back(k);
    }
    const auto fitOf = [&](int f, int s, size_t n) {
        double sum = 0;
        for (size_t i = 0; i < n && i < measured.size(); ++i)
            sum += far(measured[i], f, s, code(measured[i])).distance;
        return sum / double(std::min(n, measured.size()));
    };
    // The face from `first` on and size about the line's height that draw
    // it closest, and how close.
    const auto closestOf = [&](int first, int count) {
        std::vector<std::tuple<double, int, int>> tried;
        const int height = box.height();
        for (int f = first; f < first + count; ++f) {
            for (int s = std::max(8, height - kSizeReach); s <= height + kSizeReach; ++s)
                tried.emplace_back(fitOf(f, s, 2), f, s);
        }
        std::sort(tried.begin(), tried.end());
        std::tuple<double, int, int> out{1, -1, 0};
        for (size_t i = 0; i < tried.size() && i < size_t(kFinalists); ++i) {
            const double f = fitOf(std::get<1>(tried[i]), std::get<2>(tried[i]), measured.size());
            if (f < std::get<0>(out))
                out = {f, std::get<1>(tried[i]), std::get<2>(tried[i])};
        }
        return out;
    };
    double fit = 1;
    int face = -1, size = 0;
    if (measured.empty()) {
        // Every ideograph of the line in doubt, as on a short label with
        // one misread ("浏览…" read "训览…", "闹钟" read "亲钟"): the line
        // is measured on the one of them a face draws closest, which is
        // then no longer in doubt. Not a longer line, which is misread
        // throughout where no pair of it forms a word.
        if (places.size() > size_t(kMeasured))
            return;
        size_t sure = places.size();
        for (size_t k = 0; k < places.size(); ++k) {
            measured = {k};
            const auto closest = closestOf(0, d.regularFaces());
            if (std::get<0>(closest) < fit) {
                std::tie(fit, face, size) = closest;
                sure = k;
            }
        }
        if (sure == places.size())
            return;
        measured = {sure};
        const auto it = std::find(asked.begin(), asked.end(), sure);
        if (it != asked.end())
            asked.erase(it);
    } else {
        std::tie(fit, face, size) = closestOf(0, d.regularFaces());
    }
    // A line no regular face draws closely may be bold (a terminal's
    // prompt): taken where a bold face draws it closer, and well.
    if (fit >= (widgets ? kDrawn : kBoldTried)) {
        const auto bold = closestOf(d.regularFaces(), d.regularFaces());
        if (std::get<0>(bold) < std::min(kDrawn, fit))
            std::tie(fit, face, size) = bold;
    }
    // No face here draws the line as its picture shows it.
    if (face < 0 || fit >= kLineDrawn)
        return;
    // The widgets' own drawing, where it draws the line's measured
    // ideographs closely and closer.
    bool own = false;
    if (widgets) {
        const Drawing near = how;
        how = Drawing{false, true, 0};
        const double ownFit = fitOf(face, size, measured.size());
        own = ownFit < fit && ownFit < kWidgetsOwnDrawn;
        if (own)
            fit = ownFit;
        else
            how = near;
    }
    const bool loose = widgets && !own;
    const double drawnThere = std::min(kDrawn, kDrawnOverFit * fit);
    const double alikeDrawn = own     ? std::min(kLookAlikeDrawn, kAlikeOverFit * fit)
                              : loose ? std::min(kProposedOfWidgets, kAlikeOverLooseFit * fit)
                                      : kLookAlikeDrawn;
    const double drawnAlikeDrawn = std::min(kLookAlikeDrawn, kAlikeOverFit * fit);
    if (loose)
        shifts = kWidgetShifts;
    const int side = size * 4 / 5;
    // The ideographs whose readings are drawn where they stand, in order
    // along the line: the places the others lie between.
    std::vector<Placed> drawn(places.size());
    std::vector<bool> inOrder(places.size(), false);
    for (size_t k = 0, last = places.size(); k < places.size(); ++k) {
        drawn[k] = far(k, face, size, code(k), kDrawn);
        inOrder[k] = drawn[k].distance < kDrawn && (last == places.size() || drawn[k].x > drawn[last].x);
        if (inOrder[k])
            last = k;
    }
    const auto anchor = [&](size_t j) { return j < places.size() && inOrder[j]; };
    // How far apart two ideographs side by side are drawn on this line.
    std::vector<int> steps;
    for (size_t k = 0; k + 1 < places.size(); ++k) {
        if (beside(k, k + 1) && anchor(k) && anchor(k + 1) && drawn[k + 1].x > drawn[k].x)
            steps.push_back(drawn[k + 1].x - drawn[k].x);
    }
    std::sort(steps.begin(), steps.end());
    const int step = steps.empty() ? 0 : steps[steps.size() / 2];
    for (size_t k : asked) {
        if (drawn[k].distance < drawnThere)
            continue;
        const auto at = [&](int x, int y, uint c, double bound = 1) {
            return shifted(face, size, c, bound,
                        [&](const Ink& g, double b) { return placed(ink, g, side, x, y, 2, 2, b); });
        };
        // Where the ideograph may stand: between the drawn ones beside it
        // where they lie two steps apart, else a step from either (the
        // reading may have dropped a space on one side: "容量  已用"), or
        // else about its columns.
        const bool before = beside(k, k - 1) && anchor(k - 1), after = beside(k, k + 1) && anchor(k + 1);
        const int gap = before && after ? drawn[k + 1].x - drawn[k - 1].x : 0;
        std::vector<Placed> reads;
        const bool between = gap > 0 && (step == 0 || std::abs(gap - 2 * step) <= step / 4);
        if (between) {
            const int y = (drawn[k - 1].y + drawn[k + 1].y) / 2;
            reads.push_back(at(drawn[k - 1].x + gap / 2, y, code(k)));
        } else if (step > 0) {
            if (before)
                reads.push_back(at(drawn[k - 1].x + step, drawn[k - 1].y, code(k)));
            if (after)
                reads.push_back(at(drawn[k + 1].x - step, drawn[k + 1].y, code(k)));
        }
        if (reads.empty())
            reads.push_back(shifted(face, size, code(k), 1, [&](const Ink& g, double b) {
                return placedAbout(ink, box, spans[k], g, side, 2.0 / 3, b);
            }));
        // Of `proposed`, the one drawn closest where the read one's drawing
        // lies, when it is drawn closely and far closer than the read one;
        // one of `alike` alone, which no word of the list proposes, when it
        // is drawn there all but exactly. Not the drawing of an ideograph
        // near it, which the search about its columns may find, nor one
        // drawn much as a neighbour is: the columns lie on that neighbour's
        // ink ("为" read "和", and "力" proposed).
        const auto drawnBest = [&](std::set<uint> proposed, const std::set<uint>& alike, const std::set<uint>& drawnAlike) {
            for (size_t j = k >= kNear ? k - kNear : 0; j <= k + kNear && j < places.size(); ++j)
                proposed.erase(code(j));
            const size_t paired = proposed.size();
            std::vector<uint> tried(proposed.begin(), proposed.end());
            for (uint c : alike) {
                if (!proposed.count(c))
                    tried.push_back(c);
            }
            const size_t shaped = tried.size();
            for (uint c : drawnAlike) {
                if (!proposed.count(c) && !alike.count(c))
                    tried.push_back(c);
            }
            uint best = 0;
            int bestX = 0;
            double closest = loose ? kProposedOfWidgets : kDrawn;
            double readAbout = -1;
            for (const Placed& read : reads) {
                // A word's ideograph where the read one's drawing lies far
                // beyond the line's, until one is found; and not as far as
                // the read one's drawing lies at its best about its columns:
                // where that lies nearer, the place looked at is off a right
                // reading ("发送的" read "发送刻" so: "刻" 0.27 from the
                // picture there, 1.4 times the line's distance).
                double wordFar =
                    widgets || read.distance < kFarOverFit * fit ? 0 : std::min(kProposedFar, kFarOverFit * fit);
                if (wordFar > closest) {
                    if (readAbout < 0)
                        readAbout = far(k, face, size, code(k)).distance;
                    wordFar = std::min(wordFar, readAbout);
                }
                for (size_t i = 0; i < tried.size(); ++i) {
                    const uint c = tried[i];
                    if (c > 0xFFFF)
                        continue;
                    const bool looseAlike = loose && i >= paired && i < shaped;
                    const double wordMost = best ? closest : std::max(closest, wordFar);
                    double closer = (looseAlike ? kCloserAlikeOfWidgets : kCloser) * read.distance;
                    // Where a word's one is sought that far, it is taken
                    // within kCloserWordOfWidgets times the read one's
                    // distance too, as on a loose line of widgets: it lies
                    // about as far as the line's ("替换" read "蔡换" on an
                    // article's serif face at 13 pixels: "替" 0.27 from
                    // the picture, "蔡" 0.45, the line 0.21).
                    if (wordFar > 0 && i < paired)
                        closer = std::max(closer, std::min(kCloserWordOfWidgets * read.distance, wordFar));
                    if (loose && i < paired && read.distance > fit)
                        closer =
                            std::max(closer, std::min(kCloserWordOfWidgets * read.distance, kWordOverLooseFit * fit));
                    double most = std::min(
                        i < paired ? wordMost : std::min(closest, i < shaped ? alikeDrawn : drawnAlikeDrawn), closer);
                    if (own && i >= paired)
                        most = std::max(most, std::min({closest, kLookAlikeDrawn, kFarCloserOfOwn * read.distance}));
                    // About the place of the read one's drawing: the ink is
                    // there.
                    const Placed there = shifted(face, size, c, most, [&](const Ink& g, double b) {
                        return placed(ink, g, side, read.x, read.y, widgets ? kProposedReachOfWidgets : kProposedReach,
                                      widgets ? kProposedReachUpOfWidgets : kProposedReachUp, b);
                    });
                    // A look-alike drawn much as the read one is not told
                    // from it by a drawing this loose ("巳" for "已").
                    if (there.distance < most && looseAlike &&
                        glyphDistance(d.glyph(face, size, c, Drawing{false, how.full, 0}),
                                      d.glyph(face, size, code(k), Drawing{false, how.full, 0})) < kAlike)
                        continue;
                    if (there.distance < most) {
                        closest = there.distance;
                        best = c;
                        bestX = there.x;
                    }
                }
            }
            // The likeness told in the face's drawing without the darker
            // coverage a window of widgets is drawn in here: that fills a
            // small glyph's strokes alike ("寄" lay 0.24 from "存" at 13
            // pixels so).
            const Drawing likeness{false, how.full, 0};
            for (size_t j = k >= kNear ? k - kNear : 0; j <= k + kNear && j < places.size() && best; ++j) {
                if (j != k &&
                    glyphDistance(d.glyph(face, size, best, likeness), d.glyph(face, size, code(j), likeness)) < kAlike)
                    best = 0;
                // Nor found over a neighbour's drawn reading, which the search
                // about the place may reach: on a window of widgets too, where
                // it reaches further ("写入错误" read "键入错误" there once the
                // likeness above was told in the plain drawing).
                if (j != k && anchor(j) && std::abs(bestX - drawn[j].x) < side / 2)
                    best = 0;
            }
            return best;
        };
        std::set<uint> proposed;
        if (beside(k, k - 1)) {
            const auto it = pairs.after.constFind(code(k - 1));
            if (it != pairs.after.constEnd())
                proposed.insert(it->begin(), it->end());
        }
        if (beside(k, k + 1)) {
            const auto it = pairs.before.constFind(code(k + 1));
            if (it != pairs.before.constEnd())
                proposed.insert(it->begin(), it->end());
        }
        if (!beside(k, k - 1) && !beside(k, k + 1) && afterNumber(places[k])) {
            for (const char16_t* u = kUnits; *u; ++u)
                proposed.insert(uint(*u));
        }
        // Not one of the line's own: the place looked at may lie on
        // another of its ideographs. On a line of a window of widgets
        // drawn here only near its widgets' drawing, only where the read
        // one's drawing lies far from the picture beside the line's: a right
        // reading's lies a fifth or more from the picture there, and a
        // look-alike's may come nearer; a misread's lies several times the
        // line's distance, the right one's about it ("页宽过罕" for
        // "页宽过窄": 0.36 and 0.07 on a line drawn within 0.09), and the
        // right one forms no word of the list with its neighbour at times.
        std::set<uint> alike, drawnAlike;
        for (const Placed& read : reads) {
            if (loose && read.distance < kMisreadOverLooseFit * fit)
                continue;
            for (uint c : lookAlikes(d, face % d.regularFaces(), pairs, ink, read.x, read.y, size)) {
                if (!text->contains(QChar(char16_t(c))))
                    alike.insert(c);
            }
            if (loose)
                continue;
            // Those drawn nearest at the line's size, where the place
            // lies between two drawn neighbours: elsewhere it may lie a
            // cell off, on a neighbour's ink ("挂载点" read "挂桂载"
            // at the end of a terminal's line). Not on a window of
            // widgets, where they broke right readings ("溢出" read
            // "省出").
            for (uint c : between && !widgets ? drawnAlikes(d, face, size, how, pairs, ink, read.x, read.y, side)
                                              : std::vector<uint>{}) {
                if (!text->contains(QChar(char16_t(c))))
                    drawnAlike.insert(c);
            }
        }
        const uint best = drawnBest(proposed, alike, drawnAlike);
        if (best)
            (*text)[places[k]] = QChar(char16_t(best));
    }
}

}  // namespace tessary::ocrengine
