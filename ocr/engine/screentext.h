#pragma once

// Finding the lines of text on a screen image, before any recognition.
// Screens are flat colours with sharp text in many sizes, colours and both
// polarities, laid out in axis-aligned columns and rows: a contrast mask
// (local maximum minus minimum) keeps the text and the edges of panels;
// long straight edges, the sides of boxes between them and the chrome of
// widgets (faint frames, the indicators of check boxes and radio buttons)
// are removed; and a recursive cut along empty rows and empty columns
// (wide ones, or narrow ones with a panel's edge in them) splits the page
// into blocks and the blocks into lines, which come out in reading order (a
// column before the one to its right). Rows are told apart by the ink that
// differs from their ground, not by the mask, which reaches a pixel past
// the strokes; bands as tall as two of the page's lines or more, whose
// rows touch through an underscore or a descender, are cut where the
// fewest strokes cross.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessary::ocrengine {

// An 8-bit grey image, one byte a pixel, rows without padding.
struct Gray {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// One line of text: its ink box in the image, and whether it is the label
// of a push button: alone in a frame of rules and centred across it (a
// field's text starts at the frame's left, a combo box's ends at its arrow).
struct TextLine {
    Box box;
    bool button = false;
};

// The grey most of the pixels of `box` (within the image) have: its ground.
int groundOf(const Gray& image, const Box& box);

// `cleaned`, when given, receives the image without the indicators of
// check boxes and radio buttons, to read the lines from.
std::vector<TextLine> findLines(const Gray& image, Gray* cleaned = nullptr);

// The line's pixels prepared for a line recogniser: a margin around the ink
// box, dark text on a white ground whatever the line's own colours, the
// contrast stretched from the line's ground to its darkest ink, and small
// text scaled up. `scale` receives the factor applied.
Gray prepareLine(const Gray& image, const Box& box, double* scale);
// The same at the factor `at` instead of the one the line's height picks.
Gray prepareLineAt(const Gray& image, const Box& box, double at);
// Where a column of the line's box lies in its picture prepared at `scale`,
// and back.
double pictureColumn(const Box& box, double scale, double column);
double boxColumn(const Box& box, double scale, double x);

// A prepared line with the faint strokes at the bottom of its ink darker:
// the half-covered pixels of an underscore, which the Chinese model passes
// over when they are light.
Gray darkened(const Gray& line);

// A prepared line with the blank gaps inside it wider than a quarter more
// than its ink is tall narrowed to three quarters of that: the Chinese model
// reads a wide gap (between a label and its field, between the items of a
// row of radio buttons) as quotes or a full stop, where a space's width
// reads as a space. A space between words, even in a line of capitals and
// digits alone, is narrower than that.
void closeGaps(Gray* line);

// Underscores of a prepared line drawn at full ink and as thick as the
// line's strokes: screens draw them a pixel thin and half covered, and the
// models pass over them. A bar at the bottom of the ink with no ink above
// most of it is one (an underline has its letters above it); several side
// by side, which make one bar, are parted at the line's pitch.
struct Underscores {
    int count = 0;
    bool joined = false;  // some side by side
    // Per bar, left to right: whether glyphs stand right beside it on both
    // sides, nearer than half the line's pitch ("real_feedback"), where the
    // models read the bar with spaces around it.
    std::vector<bool> between;
};
Underscores strengthenUnderscores(Gray* line);

// Runs of inked columns of a prepared line, left to right: x0, x1 and the
// top and bottom of their ink. Each is a glyph or a mark, or several that
// touch. Ink is darker than `cut`.
std::vector<std::array<int, 4>> inkRuns(const Gray& line, int cut = 128);
// The middle of the values (the upper one of the two middles of an even
// count); `values` must not be empty.
int medianOf(std::vector<int> values);
// The ellipses of a prepared line, left to right: runs of three small dots
// side by side, each true when the dots sit at the middle of the letters
// (the "…" of Chinese fonts) rather than on their baseline, where an
// ellipsis and three full stops look alike. With `bySquares`, where the
// line holds ideographs' squares, dots are raised only above the lowest
// three tenths of the squares: a Chinese face sets its ideographs lower
// than the Latin baseline, so three full stops after ideographs alone
// ("更多...") stand above the ideographs' bottoms too, though within
// their lowest fifth, where the "…" stands near the squares' middle.
// `lastInk`, where given, tells whether the last one's dots are the line's
// last ink.
std::vector<bool> ellipses(const Gray& line, bool bySquares = false, bool* lastInk = nullptr);
// The marks of a prepared line that stand alone between words above the
// baseline (a hyphen, a dash, a middle dot between items), left to right,
// each true when it is a small round dot: Latin fonts draw the middle dot
// at the hyphen's height, and the models read it as "-", "*" or "+".
std::vector<bool> midDots(const Gray& line);
// The small marks of a prepared line that stand high, their foot above
// the middle of the letters: quotes, apostrophes, backquotes, stars.
int raisedMarks(const Gray& line);
// The stretches of a prepared line between two ideographs (or between one
// and the line's end) that hold no ideograph's square and hold raised marks:
// short Latin text in quotes or backquotes amid Chinese ("包含 '?' 或 '['"),
// whose marks the Chinese model drops. `left` and `right` bound the blank
// and ink between the ideographs; the ideographs' columns are given, or -1
// at the line's end. `ink` holds the stretch's runs of ink left to right.
struct InkMark {
    // 0 for a glyph, '`' for a raised mark leaning as a backquote does (its
    // head to the left of its foot), '"' for two upright ones a tick's
    // width apart, '\'' for another raised mark.
    char mark = 0;
    bool opening = false;  // a mark nearer the ink after it than before
};
struct LatinStretch {
    int left = 0, right = 0;
    std::pair<int, int> leftIdeograph{-1, -1}, rightIdeograph{-1, -1};
    std::vector<InkMark> ink;
};
std::vector<LatinStretch> quotedStretches(const Gray& line);

// The quote marks of a prepared line (raised, as quotedStretches finds
// them), left to right: '`' for one that leans as a backquote does, '"'
// for two upright ticks a tick's width apart, '|' for a tick drawn as a
// straight quote is, its rows' ink in one column and of an even width,
// '\'' for another (a curly quote, whose comma's head stands to one side
// of its tail, or a tick too small to tell).
std::vector<char> quoteShapes(const Gray& line);
// The quote marks of a prepared line (raised, as quoteShapes finds them),
// left to right: '<' for a double quote whose two ticks both have their
// heads below, as an opening curly quote's do, '>' for the next double
// quote after one (its heads not below), which closes it, '"' for another
// double quote (straight, or not told), '`' or '\'' for a single mark.
// Some Chinese faces (WenQuanYi Zen Hei) draw their curly double quotes as
// narrow as straight ones, and the Chinese model reads them as straight.
std::vector<char> curlyQuoteShapes(const Gray& line);
// The double quotes of a prepared line (two raised ticks side by side, as
// quoteShapes pairs them), left to right: '|' for one whose two ticks are
// both drawn straight, their rows' ink in one column and of an even
// width, and of about one height, as a monospace face's straight quote
// is; '"' for another double quote, '`' or '\'' for a single mark. A
// proportional Chinese face's small curly quotes, and WenQuanYi Zen Hei's
// narrow ones, may stand as upright.
std::vector<char> straightDoubleQuotes(const Gray& line);
// The quote marks of a prepared line as quoteShapes tells them, in groups
// of the marks that stand side by side (closer than half the line's
// height, no other ink between them), left to right: "``" and "''" (or
// "||") for text quoted as troff sets it, one mark for another.
std::vector<std::string> quoteGroups(const Gray& line);
// The bars of a prepared line (hyphens, dashes, minus signs: flat, above
// the baseline), in groups of bars side by side, left to right: the count
// of bars in each group. "--" is a group of two, "—" one of one.
// `notched`: a bar lighter across its middle is two hyphens that touch
// (small Latin serif faces); told on Latin lines only, where it was
// measured: on Chinese lines it took a "--" for three.
std::vector<int> dashBars(const Gray& line, bool notched = true);
// The short options of a prepared line ("-f", "-T"): a hyphen alone, no
// wider than a Latin letter and with blank about it, and right after it
// one glyph of a Latin letter's size (and a comma right after that); per
// option the first and last column of its ink, left to right. The Chinese
// model reads such a pair amid Chinese as one ideograph ("二" for "-f",
// "飞" for "-t"); a word's hyphen before a letter looks the same, and the
// reading tells the two apart.
std::vector<std::pair<int, int>> shortOptions(const Gray& line);
// Where a prepared line starts with a home folder's "~/" (a tilde, a
// wide mark at mid-height, then a thin stroke leaning right from its foot
// to its top), the column of the slash's top; -1 where it does not. The
// models read the pale tilde and slash of small faces as quotes, letters
// or an ideograph ("\"级别" for "~/级别", "~lbase64", "以匹配" for "~/匹配").
int homeAtStart(const Gray& line);
// The same after each mark of two dots of the line (colonDots), in their
// order: a label's colon and the field's path after it.
std::vector<bool> homesAfterMarks(const Gray& line);
// The backslashes of a prepared line, left to right: 1 for one with a
// hyphen at its middle, touching it or right after it (troff's "\-",
// which the models read as "N", "V" or "X" where the two touch), 0 for one
// alone. A backslash is a stroke of even thickness whose left edge steps
// right from its top to its bottom.
std::vector<int> backslashes(const Gray& line);
// A rule of asterisks in a prepared line, before its wide gaps are
// narrowed (a code comment's banner, a terminal's separator): the longest
// run of at least kStarRuleCount small marks side by side, of one size, at
// one height and at one pitch, each near their mean and the mean an
// asterisk's shape. The models read such a run as letters ("KEEEKEEEK").
// x0 and x1 are the first and last columns of its ink, pitch the distance
// from one star to the next; count is 0 when there is none. Marks that
// touch (DejaVu Sans Mono's wide stars at small sizes) make one run, and
// no rule. Eight at least: the round small letters of a word of a small
// proportional face ("Access", "descending") stand alike enough in fives
// and sixes.
constexpr int kStarRuleCount = 8;
struct StarRule {
    int x0 = 0, x1 = 0, count = 0;
    double pitch = 0;
    int starWidth = 0;
};
StarRule starRule(const Gray& line);
// Whether a run of inkRuns() is a slash: a stroke taller than wide whose
// top row's ink stands right of its bottom row's.
bool slashShape(const Gray& line, const std::array<int, 4>& run);
// The number of slashes a prepared line shows: runs of slashShape() that
// stand most of the line's tallest ink tall. The left stroke of "八",
// which stands apart, is such a run too: the count tells only where the
// reading has a Latin word or path shaped as one that lost its slash.
int slashesDrawn(const Gray& line);
// The slashes of a prepared line on a page of cells `pitch` pixels wide
// (those slashesDrawn() counts), left to right: whether a star stands in
// the cell after each, as a comment's "/*" sets it.
std::vector<bool> starsAfterSlashes(const Gray& line, double pitch);
// The shape of a stem glyph, a run of inkRuns() drawn as one upright
// stroke as tall as the run with serifs at its ends, told by where those
// reach: 'L' with a long bar to the right at the bottom and none at the
// top; 'l' with a serif to the left at the top and a short foot to the
// right at the bottom, as the monospace faces of terminals draw it; 'B'
// with a serif to the left at the top and a bar to both sides at the
// bottom, the "1" of those faces (and the "l" of faces whose "1" has no
// bar, which is why it has a letter of its own); 0 for any other run.
char stemShape(const Gray& line, const std::array<int, 4>& run);
// The marks of a prepared line made of two small dots one above the other
// (colons and semicolons), left to right, each true when the lower dot is
// no taller nor wider than the upper one: a colon. A semicolon's lower mark
// is a comma, taller than its dot; the Chinese model reads the full-width
// colon of a Chinese font as a semicolon. With `roundBelow` a lower mark
// about as tall as wide, no more than two rows taller than the upper one
// and with no more than a quarter more ink, grey edges and all, is a
// colon's dot too: a small face's two dots, scaled up, fall across a row
// and a column more or less than each other, but keep their ink, where a
// semicolon's comma (its faint tail too) has half as much again or more.
std::vector<bool> colonDots(const Gray& line, bool roundBelow = false);
// The same marks, each 1 where it is set full width, 0 where half width,
// 2 where half width with a space after it (outside a terminal's cells),
// -1 where its place does not tell: a full-width colon stands amid the
// blank of an ideograph's square, a half-width one between its side
// bearings (at the line's start, the blank after it tells). Empty on a
// line without ideographs to measure the square by: two side by side, or
// else the line's height beside one (a short label's).
// With `rightAfterInk`, for each of those marks, whether it is a colon's
// two dots that stand right after the ink before them, within seven tenths
// of an ideograph's advance (a full-width colon's blank, not a space's and
// more): the glyph read before it is the one drawn there.
std::vector<int> colonWidths(const Gray& line, std::vector<bool>* rightAfterInk = nullptr);
// The round brackets of a prepared line, left to right (thin ink as tall as
// the line's letters or nearly, bowed out on one side), each with its
// width: 0 where the ink beside it, or its place against the ideographs'
// band amid the line, shows a half-width one, 1 where the ink beside it
// shows a full-width closing one, -1 where it does not tell (a full-width
// opening one, or one with its outer side at the line's ends). Empty where
// the line has no ideographs to measure by, or stands in a terminal's
// cells.
struct BracketWidth {
    bool opening;
    int width;
};
std::vector<BracketWidth> bracketWidths(const Gray& line);
// The round brackets of a prepared line on a page of cells `pitch` pixels
// wide, left to right, each with the number of whole cells (one or two)
// between its ink's middle and that of the narrow glyph outside it, where
// it stands centred in a cell so: a monospace face's half-width bracket.
// 0 where it does not (a Chinese face's full-width one, set at the
// advance of its square), or no narrow glyph stands outside it.
struct BracketOnCells {
    bool opening;
    int cells;
};
std::vector<BracketOnCells> bracketsOnCells(const Gray& line, double pitch);
// The brackets of a prepared line quoted alone, a quote mark right on
// either side ("缺少‘)’", "需要\")\"", "缺少`]'"), left to right: the
// text the picture shows them as (UTF-8; a tick drawn straight is "'",
// two side by side '"', one that leans as a backquote "`", another a
// curly quote), and the columns from the first tick's left to the last
// one's right. The Chinese model reads the three marks as one ideograph
// ("缺少小", "需要中") or drops the bracket between the quotes.
struct QuotedBracket {
    std::string text;
    int left = 0, right = 0;
};
std::vector<QuotedBracket> quotedBrackets(const Gray& line);
// The width of a colon or semicolon that ends a prepared line right after
// an ideograph: 0 half, 1 full, -1 where no such mark ends the line, the
// line has fewer than three ideographs side by side to measure by, or
// stands in a terminal's cells. With no blank after it to tell its room by, the blank
// before it against the blank between two ideographs tells.
int lastColonWidth(const Gray& line);
// The width of the colon that ends a widget's label, for the reading to
// set after an ideograph: full where colonWidths (`told`, of the same
// line) finds it a fifth of the ideographs' advance or more clear of the
// ink before it, else as lastColonWidth tells.
int labelLastColonWidth(const Gray& line, const std::vector<int>& told);
// The first column of a colon that is a prepared line's last ink (two dots
// of a colon's build, one right above the other), or -1 where none is.
int colonEndingLine(const Gray& line);
// The colons amid a prepared line (two dots one above the other, as
// colonEndingLine tells them, with ink on both sides), left to right: their
// places among the line's marks that colonWidths tells, and whether the
// ink right before them is an ideograph's (or that of two or more run
// together).
struct ColonAmid {
    size_t mark;
    bool afterIdeograph;
};
std::vector<ColonAmid> colonsAmidLine(const Gray& line);
// Whether the first and the last ink of a prepared line, beside an
// ideograph, is a bracket set half width: 0 where it is, -1 where it is no
// bracket or its ink does not tell (a full-width one is not told). At a
// line's ends no blank beyond the bracket shows the room it takes: its
// place against the ideographs' band and its neighbour tells.
std::array<int, 2> bracketsAtEnds(const Gray& line);
// The small marks on the baseline of a prepared line right after an
// ideograph, left to right: 1 for a ring (a full stop of Chinese faces), 0
// for a mark with a tail below it (a comma), -1 for neither (a Latin full
// stop's solid dot, an enumeration comma, or too small to tell).
std::vector<int> stopShapes(const Gray& line);
// The commas of a prepared line of ideographs (its low marks a third
// taller than wide or more, after any glyph), left to right: 1 for one with the blank of
// a full-width comma's square on either side, drawn in its middle, 2 for
// a half-width one between two glyphs (under seven tenths of an advance
// from the glyph before it to the one after it, beyond the blank between
// two ideographs), 0 for another (one at the line's end, or a full-width
// one drawn at its square's side). Empty on a terminal's cells.
std::vector<int> commaRooms(const Gray& line);
// The commas of a prepared line of ideographs as commaRooms finds them,
// left to right, each true where it is a half-width one right after its
// glyph with a space after it: the blank of a space between it and the
// next glyph. Empty on a terminal's cells.
std::vector<bool> commaSpaces(const Gray& line);
// Per low mark of a prepared Chinese line shaped as a comma, left to right,
// whether it is a full-width comma that its face sets at the left of its
// square (the Noto faces' "，" in an editor's status bar, "行 9，列 9"):
// close to the glyph before it and more than half an advance of blank
// after it. Empty on a terminal's cells and where the line shows too few
// ideographs to measure by.
std::vector<bool> commasLeftOfSquare(const Gray& line);
// The commas of a prepared line of ideographs as commaRooms finds them,
// left to right, each true where it is a full-width one set at the left
// of its square, as commasLeftOfSquare tells. Empty on a terminal's cells.
std::vector<bool> commasSetLeft(const Gray& line);
// Whether the comma that ends a prepared Chinese line is a half-width one
// as the line's other commas show: those between two glyphs are half
// width by their room (commaRooms), none is full width, and the last one
// stands no farther from the ink before it than they do. False on a
// terminal's cells and where the line ends in no comma.
bool lastCommaAsHalfOnes(const Gray& line);
// A prepared line in black and white: ink where it is darker than 60 % of
// the way from the ink's black to the ground's white (80 % on a line of
// thin strokes, most of whose ink is paler than that).
Gray binarised(const Gray& line);

// Whether a prepared line shows Chinese (or other ideographs): columns that
// cross four strokes or more, which the dense characters have and Latin
// letters, digits and code marks do not. A few symbols do (§, %, &): a line
// of them is read by the Chinese model first, and by English again when no
// Chinese is found in it.
bool looksIdeographic(const Gray& line);
// The columns of a prepared line that cross four strokes or more.
int denseColumns(const Gray& line);
// The glyphs of a prepared line shaped as ideographs are, dense or not:
// runs of ink about as wide as they are tall, nearly as tall as the line's
// ink, with a row and a column that cross three strokes. Small text and
// characters of few strokes (失败, 文件) have no column crossing four.
int squareGlyphs(const Gray& line);

// The recognised symbols of a line, left to right, by the columns they
// take in its picture; `wordStart` for the first of each word.
struct SymbolSpan {
    int left = 0, right = 0;
    bool wordStart = false;
    bool digit = false;
    bool unit = false;  // a letter, or "%"
};
// The symbols before which a space the reading lost stands on the screen:
// the blank between them and the one before is about as wide as the
// line's own gaps between words, and well wider than the gaps between the
// letters of its word. Faces whose space is narrow (Noto Sans CJK's
// Latin) have the English model run words together ("Run athree-wayfile
// merge"), and a spin box's unit after its number ("705s"). In a line with
// no gap between words to measure by, only a unit after a number is
// parted, by the ink's height; lines of a monospace face are left alone.
std::vector<size_t> lostSpaces(const Gray& line, const std::vector<SymbolSpan>& symbols);

// A prepared line whose glyphs of a paler colour than the rest (a code
// editor's comments, coloured apart from the code they follow) are drawn
// at full ink: the line's contrast is stretched to its darkest ink, and
// the paler text stays a light grey that both models misread (a comment's
// ideographs as Latin letters and marks, "/* i&8& CVS PAS Git WH */", its
// stars not at all). Where two ideographs at least are of a paler colour,
// each glyph as tall as half the line's ink or more whose darkest grey is
// kPaleInk or paler is stretched to its own darkest, and a small mark
// takes the level of the glyph nearest to it. Lines of one colour, and
// lines whose paler text is Latin alone, are left as they are.
constexpr int kPaleInk = 72;
constexpr int kFaintInk = 224;
void levelPaleInk(Gray* line);

// A prepared line scaled up, smoothed by a small binomial kernel: the steps
// that scaling leaves on the strokes' edges go.
Gray smoothed(const Gray& line);

// The marks a prepared line draws where the reading took each of its
// ideographs (`columns`: the picture's columns each spans, in the
// reading's order) to stand, where the ink there is no ideograph's (UTF-8,
// empty for an ideograph): "*" for a star (a small solid blob in the upper
// half of the ideographs' band, about as wide as tall, inked at its
// middle, its middle row one stroke across; told only where two
// ideographs give the band), "%" for a per cent sign right after digits
// (ink within the digits' rows, its rings' blanks in the upper left and
// the lower right of its box; beside ideographs, under nine tenths of
// their height), " %" where a space's blank stands between. Empty where the line's ink is too small to tell
// shapes by.
std::vector<std::string> marksAtIdeographs(const Gray& line, const std::vector<std::pair<int, int>>& columns);
// The first column of a round closing bracket that is a prepared line's
// last ink, or -1 where none is.
int closingBracketEndingLine(const Gray& line);

}  // namespace tessary::ocrengine
