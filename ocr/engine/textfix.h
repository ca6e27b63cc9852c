#pragma once

// Clean-up of a recognised line: Tesseract's models space out Chinese
// characters and set brackets and marks half width where Chinese text has
// them full width.

#include "ocr/engine/screentext.h"

#include <QString>

#include <vector>

namespace tessary::ocrengine {

// Code points of scripts written without spaces (CJK, kana, full-width forms).
bool isCjk(QChar c);
bool containsCjk(const QString& text);
// Chinese words rather than marks: ideographs or kana. A line of code read
// by the Chinese model may hold full-width commas and nothing Chinese.
bool containsIdeographs(const QString& text);

// Whether a reading of the Chinese model is a Latin line with a few letters
// taken for ideographs: each ideograph alone between Latin symbols, and
// Latin letters eight times as many or more. Chinese text beside Latin
// words keeps its words of two or more together, and a single one stands
// between short Latin words ("git 和 svn").
bool strayIdeographs(const QString& text);

// Whether a Chinese reading's Latin letters and digits are the English
// reading's, but for what English made of the ideographs: the English
// reading reads small ideographs as letters and marks of its own ("{RH"
// for "级配置文"), and holds a few more letters than the Chinese one, at
// most two per ideograph, while the Chinese one misses or mistakes at most
// one in twenty of its own (and never fewer than one may go).
bool latinBesideIdeographs(const QString& chinese, const QString& english);

// Whether a word English read is two or three Latin letters that open
// with a capital, with marks at most ("ER", "HUT", "EM:"): the few
// ideographs of a small label or a spin box's unit, of as few strokes
// across as capitals.
bool capitalsWord(const QString& word);

// The English reading of a line with each such word (capitalsWord) taken
// from the Chinese reading where that has ideographs and marks alone in its
// place, word for word ("fflush EM:" and "钮ush 失败：" give
// "fflush 失败："): the Chinese model reads the small ideographs beside a
// Latin word right and mistakes the Latin, English the other way round.
// Null where the two readings have not as many words or no word is taken.
QString capitalsAsIdeographs(const QString& english, const QString& chinese);

// Drops runs of white space between two CJK characters and trims the line;
// spaces between Latin words, and between Latin and CJK, stay, except after
// a full-width mark. A "(" next to
// a CJK character becomes "（", and the ")" that closes it "）"; an ASCII
// colon, semicolon, comma, "!" or "?" after a CJK character and before
// another, a space or the line's end becomes the full-width mark; a gap after
// two dots and before a third goes, and a comma or full stop after two dots
// is the third. A "〈" or "《" that a ")" or "）" closes
// is the model's reading of a full-width bracket, and becomes "（". A line holding a
// straight double quote sets all its double quotes straight: the Chinese
// model reads a straight quote beside Chinese as a curly one, and a screen
// line does not mix the two. A shell prompt's "@" between a user and a host
// name, one of them Chinese, that was read as a letter or digit (or, between
// two Chinese names, as the "人" it is shaped like) is put back, and a
// space read after the prompt's colon goes; a hexadecimal word of seven or
// more symbols read with an "l" gets its "1"s, and a hexadecimal number
// read with an "O" for the zero of its "0x" its zero; a C comment around
// Chinese read with "i*" and "*7" for its "/*" and "*/" gets them back. A
// full-width comma, colon or semicolon between a Latin letter or digit and
// more Latin text is the ASCII one; in a line holding ideographs, a colon
// that ends it with a blank before it, after a Latin word or a closing
// mark, is the full-width one. Beside
// Chinese, a word of capitals read with an "l" gets its "I" ("AI"); the
// "Ctrl" and "Alt" of a key chord read apart or in the wrong case are
// joined again. The footed "l" of monospace faces read as "L" (or "lL", or
// with a space before it) is put back where screens are lower case by
// custom: the user and host names of a shell prompt that starts the line,
// when their other letters are small, and the file type of a long
// listing's mode ("Lrwxrwxrwx"), whose "f" for an "r" and "X" after the
// last "x" go too.
QString joinCjk(const QString& line);

// A shell prompt's "@" between a Chinese name and another, which the
// Chinese model reads as a letter, a digit or "人" ("张伟6开发机:~/项目$"),
// and the space the English model reads after the host's colon. Lines
// whose Latin runs were read again get their prompt back here too.
QString promptAt(const QString& line);

// A line whose picture holds `underscores` underscores, `joined` when some
// of them stand side by side: the models read two side by side ("__init")
// as one and a space, or as two and a space. Spaces between underscores go
// when the picture had them joined, and each "_ " before a word's letter,
// left to right, becomes "__" while the reading is short of underscores.
QString underscoresFromPicture(const QString& line, int underscores, bool joined);

// A line whose picture holds underscores, `between` telling for each, left
// to right, whether glyphs stand right beside it on both sides: when the
// reading holds as many runs of underscores, the spaces the models set
// around such a one ("real _ feedback") go.
QString underscoresBetween(const QString& line, const std::vector<bool>& between);

// A line whose picture holds the marks standing alone between words that
// `dots` tells, left to right, true for a middle dot: when the reading holds
// as many marks alone between spaces of those a dot is read as ("-", "*",
// "+", "•", "·") or of dashes, each dot not read as a bullet is "·".
QString midDotsFromPicture(const QString& line, const std::vector<bool>& dots);

// A line whose picture holds the groups of bars `bars` tells (hyphens and
// dashes side by side): the models read the "--" of options as "—", "-"
// or "—-" ("—version"). When the reading holds as many groups of hyphens
// and dashes, each group read with fewer symbols than its bars, or with a
// dash where it has two bars or more, is that many hyphens. In a Chinese
// line the ideograph for one is such a bar, and is counted but kept, as is
// the Chinese dash ("——").
QString dashesFromPicture(const QString& line, const std::vector<int>& bars);

// A line whose picture starts with a home folder's "~/" (homeAtStart)
// starts so: what was read before its first ideograph is replaced, and
// before Latin text a tilde read as a dash, or the slash read as a letter
// of one stem or dropped. `asIdeograph`: the first ideograph read stands
// where the "~/" is drawn (the recogniser's box of it), and is replaced.
QString homeFromPicture(const QString& line, bool home, bool asIdeograph = false);

// The same after each colon or semicolon of the line that the picture
// shows "~/" after (homesAfterMarks), each in its place among them.
QString homesAfterMarksFromPicture(const QString& line, const std::vector<bool>& homes);

// A line whose picture holds the backslashes `marks` tells, left to right
// (backslashes: 1 for one with a hyphen at its middle): where a face draws
// troff's "\-" with the two touching, the models read it as one letter
// ("N", "V", "X", "v"), or drop the hyphen. When the reading holds as many
// backslashes and letters standing alone where they could be such a
// reading, each that the picture shows with its hyphen is "\-".
QString backslashesFromPicture(const QString& line, const std::vector<int>& marks);

// A line whose picture holds the ellipses `raised` tells, left to right,
// true for one drawn at the middle of the letters: the models read that
// "…" of Chinese fonts as three full stops or colons. When the reading
// holds as many runs of three dots (or colons) or ellipses as the picture,
// each raised one is "…".
QString ellipsesFromPicture(const QString& line, const std::vector<bool>& raised);
// A line that ends in a raised ellipsis after a word, read with the marks
// beside it doubled: its first dot read as a quote too ("Browse'…"), where
// the picture holds no raised mark but its dots (`noRaisedMarks`), and its
// last as a comma or full stop after it ("Browse'…，"), where its dots are
// the line's last ink (`lastInk`).
QString marksBesideLastEllipsis(const QString& line, bool noRaisedMarks, bool lastInk);

// A Chinese line whose picture holds `raised` small raised marks: the
// Chinese model reads a wide blank between two ideographs (between the
// links of a navigation bar, the cells of a table) as a quote. Where the
// picture holds no raised mark, quotes between two ideographs go, and so
// does a closing quote right after a colon (the blank between a label's
// colon and its field's text), which opens nothing.
QString quotesWithoutMarks(const QString& line, int raised);

// The reading of a stretch of a Chinese line that holds no ideograph but
// raised marks: short Latin text in quotes or backquotes amid Chinese
// ("'?', '*' 或"), whose marks the Chinese model drops (" ?, * 或").
// `ink` is the stretch's ink left to right (quotedStretches): when the
// reading holds no ideograph, and one symbol other than a quote for each
// glyph of the ink, each raised mark is put back in its place among them,
// an opening one after the spaces before it, a closing one before those
// after it. Quotes the model read (``b'' as "b\"") give way to the
// picture's, unless they are of the same kinds in the same place (a curly
// one, which the picture does not tell from a straight one); one read
// where the picture holds none tells that the two do not line up. A null
// string when it cannot be told.
QString quotesFromPicture(const QString& reading, const std::vector<InkMark>& ink);

// A line whose picture holds the colons and semicolons `colons` tells, left
// to right, true for a colon: when the reading holds as many colons and
// semicolons, each colon read as a semicolon is the colon of the same width.
QString colonsFromPicture(const QString& line, const std::vector<bool>& colons);
// The colons after Latin text, a digit or a mark in a line, and one that
// starts it, set full or half width as the picture's colonWidths told each
// of its colons and semicolons, left to right; a full-width colon carries
// its own blank, so the spaces read beside it go; a half-width one told
// with a space after it gets that space, after an ideograph too (where its
// width is left as read). Left as read where the
// reading holds more or fewer such marks than the picture.
QString colonWidthsFromPicture(const QString& line, const std::vector<int>& widths);
// The colons amid a widget's label right after an ideograph, set full or
// half width as the picture's colonWidths told each of its colons and
// semicolons, left to right (a full-width one takes the spaces read beside
// it): Qt sets a label with its face's own advances, and a full-width
// colon leaves the blank of its square after it where a half-width one
// stands by its bearings ("保持索引 :~/设定" for "保持索引：~/设定",
// "路径：内容：" for "路径:内容："). A colon that ends the line is left to
// lastColonFromPicture. Left as read where the reading holds more or fewer
// such marks than the picture.
QString colonsAfterIdeographsFromPicture(const QString& line, const std::vector<int>& widths);
// A line whose picture holds the quote marks `shapes` (curlyQuoteShapes,
// left to right): when the reading holds as many quote marks, each double
// quote read where the picture curls one as an opening ('<') or closing
// ('>') curly quote is that curly quote ("“", "”").
QString curlyQuotesFromPicture(const QString& line, const std::vector<char>& shapes);
// A line whose picture holds the quote marks `shapes`
// (straightDoubleQuotes), when its reading holds as many quotes in the same
// order: a curly double quote read where the picture's two ticks are drawn
// straight is a straight one. The Chinese model reads a monospace face's
// straight quotes curly beside Chinese text and around a quoted word
// ("#define MNTTYPE_SWAP “swap”"); a curly quote's ticks are commas, their
// heavy heads to one side of their tails.
QString straightQuotesFromPicture(const QString& line, const std::vector<char>& shapes);
// A line whose round brackets the picture shows as `brackets` (left to
// right, as bracketWidths tells them), each
// bracket the picture tells half width set half width, and the bracket
// that pairs with it too (a pair is set in one width). Left as read where
// the reading's brackets are not the picture's, in number or in kind.
QString bracketWidthsFromPicture(const QString& line, const std::vector<BracketWidth>& brackets);
// A line whose reading holds a full-width opening bracket twice side by
// side ("启用（（设定）"), where the picture's round brackets (`brackets`,
// as bracketWidths tells them) are one fewer and in the order the reading
// holds with one of the two dropped: the Chinese model reads the blank of
// the bracket's square before its ink as another bracket. Left as read
// otherwise.
QString doubledBracketFromPicture(const QString& line, const std::vector<BracketWidth>& brackets);
// A line whose round brackets the picture shows as `brackets` (as
// bracketWidths tells them): each closing bracket read half width where
// the picture tells a full-width one, and the opening bracket that pairs
// with it, set full width, unless the picture tells that one half width.
// Left as read where the reading's brackets are not the picture's, in
// number or in kind.
QString fullClosingBracketsFromPicture(const QString& line, const std::vector<BracketWidth>& brackets);
// A line of a page of cells whose round brackets the picture shows as
// `brackets` (bracketsOnCells): each bracket that stands whole cells from
// the narrow glyph outside it, a Latin glyph in the reading, set half
// width, with a space for each blank cell between the two where the
// reading has fewer, and the bracket that pairs with it set half width
// too. Left as read where the reading's
// brackets are not the picture's, in number or in kind.
QString halfBracketsFromPicture(const QString& line, const std::vector<BracketOnCells>& brackets);
// A line of a page of cells whose picture shows a star after its slashes
// where `stars` (starsAfterSlashes) tells, the Chinese model having lost
// it ("/已用*/" for "/*已用*/"): a star put after each such slash the
// reading has none after. Left as read where the reading's slashes are
// not the picture's in number.
QString starsAfterSlashesFromPicture(const QString& line, const std::vector<bool>& stars);
// A line whose picture shows the quoted brackets `brackets` (quotedBrackets)
// where the reading holds an ideograph ("缺少小" for "缺少‘)’") or two quotes
// with nothing between ("需要\"\"" for "需要\")\""): the ideograph whose
// middle stands within a bracket's marks (`ideographs`, the picture columns
// of the reading's ideographs in order; empty where not known), with the
// quotes and brackets read beside it, is the marks the picture shows; where
// as many pairs of quotes stand side by side as brackets no ideograph
// covers, those pairs are, in order. Left as read otherwise.
QString quotedBracketsFromPicture(const QString& line, const std::vector<std::pair<int, int>>& ideographs,
                                  const std::vector<QuotedBracket>& brackets);
// A colon or semicolon that ends a line right after an ideograph set to
// the width the picture told (lastColonWidth: 0 half, 1 full, -1 left as
// read); a full-width one takes the spaces read before it.
QString lastColonFromPicture(const QString& line, int width);
// A half-width colon read at the end of a widget's label right after
// Latin text ("删除URLS:"), set full width where the picture told the
// colon that is the line's last ink full (`full`); it takes the spaces
// read before it.
QString lastColonAfterLatinFromPicture(const QString& line, bool full);
// The colon that ends a line on the picture (colonEndingLine), where the
// Chinese model dropped it after a word, a digit or a closing bracket: a
// full-width one after an ideograph, else a half-width one, for the
// picture's widths to tell after that.
QString colonAtEndFromPicture(const QString& line, bool colonEnds);
// The colons the Chinese model dropped amid a line right after an
// ideograph and before a digit, a letter or "~" ("要监听的地址2388 px" for
// "要监听的地址：2388 px"). `colons` are those the picture shows amid the
// line (colonsAmidLine), `widths` the widths colonWidths tells of the
// line's marks (0 half, 2 half with a space after it, else full). Where
// the picture shows more colons than the line holds colons and semicolons
// amid it, by as many as the line has such places without one, and the
// picture's colons in those places, counted in order, stand right after
// an ideograph, each place takes one of the width told there; otherwise
// the line is left as read.
QString colonsAmidFromPicture(const QString& line, const std::vector<ColonAmid>& colons, const std::vector<int>& widths);

// A Chinese line whose picture holds the marks on the baseline right after
// an ideograph that `shapes` tells, left to right (stopShapes): the
// Chinese model reads the small ring of a full stop at 12 or 13 pixels as
// a comma or a Latin full stop, and at times a comma as a full stop. When
// the reading holds as many commas, full stops and enumeration commas
// right after an ideograph, each ring is "。" (the spaces after it go, as
// its square carries its blank) and each tailed mark read as "。" is "，".
QString fullStopsFromPicture(const QString& line, const std::vector<int>& shapes);

// A Chinese line whose last comma the picture shows half width as its
// other commas (lastCommaAsHalfOnes): a full-width comma read at its end
// after an ideograph ("另外，" for "另外,") is the half-width one.
QString lastCommaHalfFromPicture(const QString& line, bool half);

// A Chinese line whose picture shows the commas `left` tells
// (commasSetLeft), when its reading holds as many commas: a comma
// read half width right between two Latin glyphs ("u+s,go-rw", "CVS,RCS"
// for "u+s，go-rw", "CVS，RCS"), where the picture shows a full-width one
// set at the left of its square, is the full-width one. (A half-width
// comma and the space after it leave under half an advance of blank.)
QString commasAmidLatinFromPicture(const QString& line, const std::vector<bool>& left);

// A full-width comma the Chinese model read twice, as a half-width comma
// and the full-width one ("行 10,，列 12" for "行 10，列 12" in an editor's
// status bar) or as two full-width ones ("情况下，，才可以" in a terminal):
// no text sets the two side by side.
QString commaReadTwice(const QString& line);

// A Chinese line whose picture shows the commas `left` tells
// (commasLeftOfSquare), when its reading holds as many commas: a comma read
// half width between a Latin glyph and an ideograph ("行9,列9" for "行 9，
// 列 9"), where the picture shows a full-width one set at the left of its
// square, is the full-width one, and a space read after it goes.
QString fullCommasFromPicture(const QString& line, const std::vector<bool>& left);

// A Chinese line whose picture holds the commas `rooms` tells (commaRooms),
// when its reading holds as many: the Chinese model reads a full-width
// comma after a Latin word as a half-width one with a space before it
// ("ERR ,则" for "ERR，则"); where the picture shows the blank of its square
// on either side, it is the full-width one, and the spaces around it go. A
// half-width comma after a space ("swapon ,使") stays. A comma read full
// width right after a glyph (the clean-up of Chinese marks sets one after
// an ideograph so) where the picture shows the room of a half-width one
// between its neighbours is half width ("例如,要找出"; 2 in `rooms`).
QString commaWidthsFromPicture(const QString& line, const std::vector<int>& rooms);
// A Chinese line whose picture holds the commas `spaces` tells
// (commaSpaces), when its reading holds as many: a half-width comma read
// right after an ideograph and right before Latin text ("\u65f6,ftp\u4f1a"),
// where the picture shows a space after it, gets that space back (the
// Chinese model drops it: "\u65f6, ftp\u4f1a").
QString commaSpacesFromPicture(const QString& line, const std::vector<bool>& spaces);

// "I/O" in a Chinese line ("紧急 I/O 状况", "I/O 可行"), set right against
// the ideographs beside it: the Chinese model reads its capital "I" as a
// digit one or a small "l" and its "O" as a zero ("1/0可行"), or runs the
// "I" and the slash together into a "v" or a "y" ("yo就绪"). Such a word
// right beside an ideograph (a space between or none) is "I/O"; longer
// words, numbers, parts of paths, a version's "vO" ("v0") and lines without
// ideographs stay.
QString inputOutput(const QString& line);

// A Chinese line whose picture shows `drawn` slashes (slashesDrawn) where
// the reading holds fewer: the slash lost from an "I/O" beside ideographs
// ("IO可行", "lo 就绪"), or from a path under the home folder, where the
// Chinese model reads the slash after "home" as a "y" ("/homeyact/") and
// the first one as a capital "A" or "V" or not at all ("Ahome/bus/"), gets
// back, one slash for each the reading lost at most.
QString pathSlashesFromPicture(const QString& line, int drawn);

// A Chinese word set between two stars ("*无效*", "取消*未知*") read with
// its opening star as a Chinese opening quote ("“无效*"), which only a
// closing quote ends, or its closing star as a plus before the label's
// colon or end ("*无效+："): both are the stars.
QString starsAroundWord(const QString& line);

// The brackets of a Chinese line paired as a label sets them: an
// opening lenticular bracket that a square one closes ("【=大小]") is the
// square one, a closing lenticular one quoted alone ("缺少`】'") the
// square one, and an opening curly bracket that a round one closes around
// ideographs ("{未定义的)") the round one, in lines that hold no bracket
// of the kind read to pair with them.
QString bracketPairsMatched(const QString& line);

// A colon amid a Chinese label after a Latin word or a closing mark, read
// with a space before it and an ideograph after it ("缺少')' : 插件",
// "需要\")\" : 不能"; the recogniser sets a space between the colon and
// the ideograph, or none): the full-width colon's blank, to the left of
// its mark in the Noto faces and around it in WenQuanYi, is read as a
// space before an ASCII one. Latin text sets a colon against the word
// before it, and an argument's " : " has Latin after it: such a colon is
// the full-width one.
QString spacedColonBeforeIdeograph(const QString& line);

// The English reading `again` of a Latin run `run` of a Chinese line, with
// the spaces before the slashes of a path taken out where the run holds no
// space: a Chinese face draws a path's slashes with wide side bearings, and
// the English model reads a space before one after a word ("/home /like/"
// for "/home/like/"), where the Chinese model, which runs the path
// together, reads none. A path holds no spaces; words between paths stay.
QString pathSpacesJoined(const QString& run, const QString& again);

// Whether the English reading `again` of a run that ends in a path's slash
// ("~/", "/home/a/") is the run and one letter or digit more: the Chinese
// word right after the slash (a widget's "~/打印提交") opens with a stroke
// that the run's rectangle takes in, and the English model reads it as a
// letter ("~/j") or a digit ("~/3").
bool strokeAfterPathSlash(const QString& run, const QString& again);

// The label of a push button read with three full stops after a word: the
// labels of buttons end in an ellipsis ("Browse…", "Save As…"), which Latin
// fonts draw as three full stops; a label of dots alone ("...") stays.
QString buttonEllipsis(const QString& label);

// Text quoted as troff sets it, opened by two backquotes and closed by two
// straight quotes (``text''): the models read the closing pair as one
// double quote. One that closes two backquotes, with no other quote between,
// is the pair again, as is a double quote read beside a single one or
// doubled there ("''" read as "'\"").
QString troffQuotes(const QString& line);

// A Latin line's quotes as screens set them: an opening "‘" whose quote
// closes as a straight "'" is a straight one too (a line does not mix the
// two; the English model reads a straight quote before a word as "‘"), and
// the backquote of the "`name'" quoting of GNU messages, read as "*" or
// "~" before a short word that a straight quote closes, or as "“" before
// a word or phrase that one closes, is put back.
QString latinQuotes(const QString& line);

// A line whose picture holds the quote marks `shapes` (quoteShapes), when
// its reading holds as many single and double quotes in the same order:
// a single quote read where the picture's leans as a backquote is one, and
// a curly quote after it that the picture draws upright straight, which
// closes a backquote. The English model reads a backquote as "'" or "‘",
// and a straight quote of an article's face as often as "’" or "‘": a
// curly single quote read where the picture's is a straight tick ('|') is
// straight too.
QString backquotesFromPicture(const QString& line, const std::vector<char>& shapes);

// A line of ideographs and Latin text quoted as troff sets it
// ("``standard input''"), whose picture holds the quote marks `groups`
// (quoteGroups): where the reading holds as many runs of quote marks as
// the picture groups of them, a run read where the picture sets two ticks
// side by side is the opening "``" right before a Latin word, the closing
// "''" right after one unless the ticks lean as backquotes (the Chinese
// model reads "``" as "‘" or "\"", "''" as "\""; small faces draw the
// backquotes nearly upright), and one read right before a word where the
// picture sets a single backquote is the backquote.
QString troffQuotesFromPicture(const QString& line, const std::vector<std::string>& groups);

// A line whose picture sets troff's pairs of ticks (quoteGroups holds two
// ticks side by side) but whose reading lost or gained a quote mark, so
// that troffQuotesFromPicture cannot line the two up: a Latin word or
// phrase, no letter or digit right outside its marks, that the Chinese
// model opened with "‘" and closed with a straight double quote (or
// "'\"", "\"'", "\"\"", "”"), or opened with a straight double quote and
// closed with "'\"" or "\"'", is quoted "``...''". No face pairs those
// marks; the same marks without troff's pairs in the picture are a double
// quote misread ("‘machine ID\"" for "\"machine ID\"").
QString troffPairsFromMarks(const QString& line, const std::vector<std::string>& groups);

// A Latin line's abbreviated commit hashes ("a08af0c"), words of seven
// hexadecimal symbols or more with digits among them, read with a letter
// for some digits: "O", "Q", "@" or "©" for "0", "l", "I" or "i" for "1",
// "S" for "5", "B" for "8" ("aOBafOc", "Saf95ce"); and the "0x" of a
// hexadecimal number read "OX" or "Ox". The English model reads such words
// by their shapes, as it would a word.
QString hexDigits(const QString& line);

// The font escapes of troff source (man pages shown as written): "\fI"
// read as "\fl", the stem of the "I" of sans faces taken for an "l".
// Font names are capitals or digits: an "l" is none. Only in a line that
// holds another font escape ("\fP", "\fR", "\fB", "\fI").
QString fontEscapes(const QString& line);

// A Latin line's sizes in the units of "df -h" and "ls -lh" ("136G"), the
// "G" read as a "6" ("1366"): in a row of three sizes or more side by side
// (the columns of a listing), a number ending in "6" is one.
QString sizeUnits(const QString& line);

// A Latin run of a line read by the Chinese model, with its "L"s and "l"s
// as `again`, the English model's reading of the same run, has them where
// the two readings align, the rest as it was; the run as it was when the
// readings are not alike (more than a symbol in four apart). The Chinese
// model reads the footed "l" of monospace faces as "L" ("incLude"), where
// English, less sure of the rest of the run, tells the two.
QString lettersOfL(const QString& run, const QString& again);

// A Latin run of a line read by the Chinese model with the hyphens that
// `again`, the English model's reading of the same run, holds beyond it
// between the same symbols: the Chinese model drops a hyphen inside a word
// ("--majorimage-version", "UTF8") and the second of a pair ("-poweroff")
// where English, less sure of the run as a whole, sees the bar. The run as
// it was unless the two readings hold the same symbols but for spaces,
// hyphens and case, and `again` more hyphens in some gap between them.
QString hyphensOfEnglish(const QString& run, const QString& again);

// A reading of a line with the model's confidence (0..100) in each of its
// ideographs, in the order they stand in `text`.
struct SureText {
    QString text;
    std::vector<float> confidence;
};

// Two readings of one line taken at different scales mistake different
// ideographs: where they differ in ideographs alone, as many on each side,
// `other`'s are taken when it was surer of them, by more than `margin` on
// average, than `base` was of its own. The rest is `base`'s.
SureText surerIdeographs(const SureText& base, const SureText& other, float margin);

// A line's ideographs that the picture shows as marks (`marks`, one for
// each ideograph of `line` in order, as marksAtIdeographs tells them; empty
// for an ideograph): a star a small face's Chinese model reads as "雄" or
// "六", a per cent sign after digits as "员" or "号". A per cent sign is
// set so only right after a digit (or a space after one); the space is
// the picture's. Where the marks are not one for each ideograph, the line
// is left as read. With `set`, for each ideograph, whether a mark took its
// place.
QString marksAtIdeographsFromPicture(const QString& line, const std::vector<std::string>& marks,
                                     std::vector<bool>* set = nullptr);
// A line whose picture ends in a round closing bracket (`endsLine`: its
// last ink, right of the reading's last ideograph) that the reading
// dropped ("（匹配" for "（匹配）"): the bracket is set after the reading, of
// the width of the last opening one, where then the reading's round
// brackets are the picture's (`brackets`, as bracketWidths tells them) in
// number and kind. Left as read otherwise.
QString closingBracketAtEndFromPicture(const QString& line, const std::vector<BracketWidth>& brackets, bool endsLine);

}  // namespace tessary::ocrengine
