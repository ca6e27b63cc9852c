#pragma once

// Pages of screen text with known contents, for measuring OCR: a page is
// described in a small text file (canvas, fonts, colours, boxes and lines of
// text at given places), painted with Qt as a screen would show it, and what
// an engine reads back is scored as a character error rate against the text
// that was painted.
//
// Page files, one directive a line ("#" starts a comment line):
//   page W H #rrggbb              canvas size and background
//   font FAMILY, PX[, bold]       font of the text that follows
//   color #rrggbb                 colour of the text that follows
//   fill X Y W H #rrggbb [R]      a filled (rounded) rectangle: buttons, panels
//   text X Y TEXT                 one line, its line box's top-left at X,Y
//   lines X Y STEP                the lines up to "end" at X, Y, Y+STEP, …;
//   …                             a line may start with "@#rrggbb " for its
//   end                           own colour; leading spaces indent it

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace tessary::test::ocrcorpus {

// One line of text and its ink box: the painted line's as the font draws
// it, a read line's as the engine reports it.
struct Line {
    QString text;
    QRect rect;
};

struct Page {
    QString name;
    QImage image;
    QList<Line> lines;
};

// Paints the page that a page file describes.
std::optional<Page> render(const QString& pageFile, QString* error = nullptr);

// The page's text in reading order, the same for painted and read lines
// whatever order they come in: lines grouped into rows by their vertical
// centres, rows top to bottom, a row's lines left to right joined by a
// space; white space collapsed, and none beside a CJK character (Chinese
// sets no spaces, and whether one stands between Chinese and Latin text is
// typography, not reading).
QString readingText(const QList<Line>& lines);

// Edit distance between the reading texts of what was painted and what was
// read, over the length of the painted one.
double characterErrorRate(const QList<Line>& painted, const QList<Line>& read);

int editDistance(const QString& a, const QString& b);

}  // namespace tessary::test::ocrcorpus
