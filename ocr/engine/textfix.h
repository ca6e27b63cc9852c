#pragma once

// Clean-up of a recognised line: Tesseract's models space out Chinese
// characters and set brackets and marks half width where Chinese text has
// them full width.

#include <QString>

namespace tessary::ocrengine {

// Code points of scripts written without spaces (CJK, kana, full-width forms).
bool isCjk(QChar c);
bool containsCjk(const QString& text);

// Drops runs of white space between two CJK characters and trims the line;
// spaces between Latin words, and between Latin and CJK, stay. A "(" next to
// a CJK character becomes "（", and the ")" that closes it "）"; an ASCII
// colon, semicolon, comma, "!" or "?" after a CJK character and before
// another (or at the line's end) becomes the full-width mark; a gap after
// two dots and before a third goes.
QString joinCjk(const QString& line);

}  // namespace tessary::ocrengine
