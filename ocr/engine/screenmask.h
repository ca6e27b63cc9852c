#pragma once

// The mask that line finding cuts: the pixels at the edges of strokes,
// without the rules, box sides and widget chrome that are no text.

#include "ocr/engine/screentext.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessary::ocrengine {

// Grey steps between a pixel and its neighbours that count as an edge of
// text: well under the contrast of light grey hints on white, well over the
// step between a card and the page behind it.
constexpr int kEdgeStep = 32;
// Lines taller than this are pictures, not screen text.
constexpr int kMaxLineHeight = 96;

struct Mask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> on;
    bool at(int x, int y) const { return on[size_t(y) * size_t(width) + size_t(x)] != 0; }
    uint8_t* row(int y) { return on.data() + size_t(y) * size_t(width); }
    const uint8_t* row(int y) const { return on.data() + size_t(y) * size_t(width); }
};

// Local maximum minus local minimum over 3x3, at least `step`.
Mask contrastMask(const Gray& g, int step = kEdgeStep);

// Removes straight edges that are not text: long thin runs with nothing
// beside them (rules, underlines, borders), shorter runs that part two flat
// regions of different grey (the sides of buttons and panels), and the
// sides of boxes whose top and bottom are such runs. `rules` receives the
// removed pixels: 1 in horizontal runs, 2 in vertical ones.
void removeRules(Mask& m, const Gray& g, std::vector<uint8_t>* rules = nullptr);

// Removes the chrome of widgets: faint frames, and the rings and squares
// of indicators with what they hold. `cleaned`, when given, is the picture
// the lines are read from: the indicators' boxes take the grey around them
// there too.
void removeChrome(Mask& m, const Gray& g, Gray* cleaned);

}  // namespace tessary::ocrengine
