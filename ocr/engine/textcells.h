#pragma once

// Lines of a terminal or a code editor: each glyph takes a cell of one
// width, an ideograph two, so the picture tells how many cells stand
// between two glyphs, which the models' word spacing does not.

#include "ocr/engine/screentext.h"

#include <QString>

namespace tessary::ocrengine {

// A reading of a prepared line (at `scale`) set on the cells of a
// monospace face, where its ink stands on such cells, whole pixels of the
// screen wide, and the reading fits them but for its spaces, underscores
// and the width of its commas, colons, semicolons and brackets: a blank
// cell between two glyphs is a space and none is none, a cell holding a
// bar at the bottom alone is an underscore, a mark takes the one cell or
// the two it has on the screen, and a "9" or a "6" whose cell holds a
// ring inked down both its sides is the face's zero. Any other reading
// comes back as it is, and so does one of a line set in a proportional
// face, whose narrow letters stand closer than a cell.
QString spacedOnCells(const QString& text, const Gray& line, double scale);

}  // namespace tessary::ocrengine
