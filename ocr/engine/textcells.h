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
// ring inked down both its sides is the face's zero, and a "V", "v", "y",
// "Y" or "f" whose cell holds one thin stroke leaning right is a slash (so
// is such a cell that the reading skipped, or read as two of those letters,
// where a path starts right after Chinese text), where no glyph of the
// reading was left off the cells. Any other reading
// comes back as it is, and so does one of a line set in a proportional
// face, whose narrow letters stand closer than a cell. `cell`, when
// given, gets the width of the cells the reading was set on, in pixels of
// the screen, or 0 where it was not.
QString spacedOnCells(const QString& text, const Gray& line, double scale, int* cell = nullptr);

// A short reading, of fewer than eight glyphs and none of them wide (a
// quoted word, a status bar's "6x80", a gutter's number), laid as
// spacedOnCells lays a long one on cells `cell` pixels of the screen wide:
// those the long lines of its page were set on. Only where every glyph
// stands centred in a cell of its own, no stroke crosses an edge between
// two, the ink takes as many cells as the laid reading and the fit changes
// two glyphs or spaces at most; else it comes back as read.
QString spacedOnPageCells(const QString& text, const Gray& line, double scale, int cell);

// Lines of a page (`boxes` in it) that a terminal drew alike from their
// common left over their first word, up to a blank cell `cell` pixels wide
// (a shell's prompt, drawn again on every line it stands on; a listing's
// modes), show the same word there: where three such lines or more, and
// more than two thirds of those, read it alike, in as many cells as its ink
// takes, the others in `texts` are read so too, the rest of each as read.
void sameWordsOnSameInk(const Gray& page, const std::vector<Box>& boxes, int cell, std::vector<QString>* texts);

}  // namespace tessary::ocrengine
