#pragma once

// Pages of screen text with known contents, for measuring OCR, and the
// scoring of what an engine reads back as a character error rate against the
// text that was shown. A page is either described in a small text file
// (canvas, fonts, colours, boxes and lines of text at given places) and
// painted with Qt, or generated from a seed: a terminal (a real xterm where
// an X display and xterm are at hand), a window of Qt widgets, a web-like
// article or a code editor, in Chinese or English, in one of several fonts,
// sizes and themes, with text drawn from the man pages, message catalogs and
// headers of the Debian packages that ocrcorpus.sources names
// (ocrcorpus_text.h).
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
#include <QSize>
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
    QString style;  // of a generated page: how it was drawn (font, size, theme)
};

// Paints the page that a page file describes.
std::optional<Page> render(const QString& pageFile, QString* error = nullptr);

enum class Kind { Terminal, Ui, Article, Code };

struct Rendering {
    Kind kind = Kind::Terminal;
    bool chinese = false;
    quint32 seed = 0;
    QSize size = QSize(1920, 1080);
};

// "terminal-zh", "code-en": a kind and its language.
QString kindName(Kind kind, bool chinese);
// "terminal-zh-1001".
QString renderingName(const Rendering& r);

// The seeds the engine's rules were tuned on, and the ones held out from
// that tuning, on which alone its figures are judged. The first twelve were
// the tuning set for long; 13-30 widened it to the faces and sizes those
// twelve happen to lack (serif and 12 px windows of widgets), 31-60 to an
// 11 px window and a 12 px serif one (42), which 1-30 still lacked, and 61,
// 89 and 123 to small serif windows on a dark theme.
inline constexpr quint32 kTuningSeeds[] = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
    41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 89, 123};
inline constexpr quint32 kHeldOutSeeds[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008};

// Draws a generated page. A terminal is a real xterm when an X display and
// xterm are there (so the calling program needs a QGuiApplication on that
// display), otherwise it is painted cell by cell; the widgets need a
// QApplication. Fails when a package or file the text is read from is
// missing, naming it.
std::optional<Page> generate(const Rendering& r, QString* error = nullptr);

// The packages the generated pages' text is read from, with their versions.
QString textPackages();

// A short hash of a page's text (its reading text) and of its picture, to
// tell whether two machines drew the same page.
QString textHash(const Page& page);
QString imageHash(const Page& page);

// The page's text in reading order, the same for painted and read lines
// whatever order they come in: lines grouped into rows by their vertical
// centres, rows top to bottom, a row's lines left to right joined by a
// space; white space collapsed, and none beside a CJK character (Chinese
// sets no spaces, and whether one stands between Chinese and Latin text is
// typography, not reading).
QString readingText(const QList<Line>& lines);

// Characters wrong in what was read: the edit distance between painted and
// read text, compared group by group, a group being the painted and read
// lines whose boxes share rows and overlap across (so a page's columns are
// compared column by column however each side orders them); a read line
// over two painted rows joins them in one group, and what was read where
// nothing was painted counts whole. Each group's text is its reading text.
struct Errors {
    long edits = 0;
    long chars = 0;  // painted
};
// A group whose texts differ, for a look at what went wrong.
struct Mismatch {
    QString painted, read;
    int edits = 0;
};
Errors errors(const QList<Line>& painted, const QList<Line>& read, QList<Mismatch>* mismatches = nullptr);

// Errors over painted characters.
double characterErrorRate(const QList<Line>& painted, const QList<Line>& read);

int editDistance(const QString& a, const QString& b);

}  // namespace tessary::test::ocrcorpus
