#include "ocr/engine/textfix.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace tessary::ocrengine {

namespace {

QString fullWidthBrackets(const QString& s)
{
    QString out = s;
    // The angle brackets the model gives for a full-width one ("〈", "《"):
    // closed by a parenthesis, not by their own closing bracket.
    for (int i = 0; i < out.size(); ++i) {
        if (out.at(i) != QChar(0x3008) && out.at(i) != QChar(0x300A))
            continue;
        const int close = out.indexOf(QRegularExpression(QStringLiteral("[)\\x{FF09}\\x{3009}\\x{300B}]")), i + 1);
        if (close > 0 && out.at(close) != QChar(0x3009) && out.at(close) != QChar(0x300B)) {
            out[i] = QChar(0xFF08);
            out[close] = QChar(0xFF09);
        }
    }
    for (int i = 0; i < out.size(); ++i) {
        if (out.at(i) != QLatin1Char('('))
            continue;
        int before = i - 1;
        while (before >= 0 && out.at(before).isSpace())
            --before;
        const bool cjkBefore = before >= 0 && isCjk(out.at(before));
        const bool cjkAfter = i + 1 < out.size() && isCjk(out.at(i + 1));
        if (!cjkBefore && !cjkAfter)
            continue;
        const int close = out.indexOf(QLatin1Char(')'), i + 1);
        const int nextOpen = out.indexOf(QLatin1Char('('), i + 1);
        out[i] = QChar(0xFF08);
        if (close > 0 && (nextOpen < 0 || close < nextOpen))
            out[close] = QChar(0xFF09);
    }
    return out;
}

// The Chinese model gives ASCII ':' ';' ',' '!' '?' for the full-width
// marks that Chinese text sets after Chinese words: one after Chinese with
// Chinese, a space or the line's end after it becomes the full-width mark
// (a full-width mark carries its own blank, which the model reads as a
// space). Where an ASCII mark follows Chinese on a screen, in a prompt's
// "主机:~", a path or code, text follows it directly.
QString fullWidthMarks(const QString& s)
{
    static const QString ascii = QStringLiteral(":;,!?");
    static const QString wide = QStringLiteral("\uFF1A\uFF1B\uFF0C\uFF01\uFF1F");
    QString out = s;
    for (int i = 1; i < out.size(); ++i) {
        const int k = ascii.indexOf(out.at(i));
        int before = i - 1;
        while (before > 0 && out.at(before) == QLatin1Char(' '))
            --before;
        if (k < 0 || !isCjk(out.at(before)))
            continue;
        const int after = i + 1;
        if (after >= out.size() || out.at(after) == QLatin1Char(' ') || isCjk(out.at(after)))
            out[i] = wide.at(k);
    }
    return out;
}

// A full-width comma, colon or semicolon that the Chinese model gives
// between two Latin words ("-b， --binary", "char *s， int n"): Chinese text
// sets its own marks after its own words; between Latin words (lists of
// options, arguments, fields) the mark is the Latin one.
QString latinMarks(const QString& s)
{
    static const QString wide = QStringLiteral("\uFF0C\uFF1A\uFF1B");
    static const QString ascii = QStringLiteral(",:;");
    const auto latin = [](QChar c) { return c.unicode() < 0x80 && !c.isSpace(); };
    QString out = s;
    for (int i = 1; i < out.size(); ++i) {
        const int k = wide.indexOf(out.at(i));
        if (k < 0)
            continue;
        int before = i - 1, after = i + 1;
        while (before > 0 && out.at(before) == QLatin1Char(' '))
            --before;
        while (after < out.size() && out.at(after) == QLatin1Char(' '))
            ++after;
        if (after < out.size() && out.at(before).isLetterOrNumber() && latin(out.at(before)) && latin(out.at(after)))
            out[i] = ascii.at(k);
    }
    return out;
}

// A label of a Chinese window whose last word is Latin ("真实 GID：",
// "[选项]："): Chinese faces centre the full-width colon in its square, and
// the model reads its blank as a space before an ASCII one ("GID :").
// Latin text sets no space before a colon that ends a line (a command's
// argument " : " stands inside one): in a line holding ideographs, a colon
// at the line's end with a blank before it, after a letter, digit or
// closing mark, is the full-width one.
QString spacedColon(const QString& s)
{
    static const QRegularExpression colon(QStringLiteral("(?<=[A-Za-z0-9\\])}'\"`*.\\x{2026}]) +:$"));
    if (!s.contains(QStringLiteral(" :")) || !containsIdeographs(s))
        return s;
    QString out = s;
    out.replace(colon, QStringLiteral("\uFF1A"));
    return out;
}

// One style of double quotes a line: where one straight quote was read, the
// curly ones beside it were straight too.
QString straightQuotes(const QString& s)
{
    if (!s.contains(QLatin1Char('"')))
        return s;
    QString out = s;
    for (QChar& c : out) {
        if (c == QChar(0x201C) || c == QChar(0x201D))
            c = QLatin1Char('"');
    }
    return out;
}


// A C comment in Chinese, read by the Chinese model at a small size: its
// "/*" comes back as "i*", "7*" or "7y*", its "*/" as "*7", "*7y" or "*}".
// Where a line opens a comment at a word's start and closes it at its end,
// with Chinese between, each end read so or right, the two are put back.
QString commentMarks(const QString& s)
{
    // Its star, small and raised beside the ideographs, is read as a
    // quote mark at times ("/*最新“/", "/”注释*/").
    static const QRegularExpression comment(
        QStringLiteral("(^|\\s)(?:/[*\u201C\u201D]|(?:i|7y?)\\*)(.*?)(?:[*\u201C\u201D](?:/|7y?)|\\*\\})$"));
    if (!s.contains(QLatin1Char('*')) && !s.contains(QChar(0x201C)) && !s.contains(QChar(0x201D)))
        return s;
    const QRegularExpressionMatch m = comment.match(s);
    if (!m.hasMatch() || !containsIdeographs(m.captured(2)))
        return s;
    return s.left(m.capturedStart(0)) + m.captured(1) + QStringLiteral("/*") + m.captured(2) + QStringLiteral("*/");
}

// Hexadecimal words (commit hashes, addresses) read with an "l" for a "1":
// a word of seven or more hex digits and "l", three of them digits, has no
// "l" of its own.
QString hexOnes(const QString& s)
{
    static const QRegularExpression word(QStringLiteral("(?<![\\w.-])[0-9a-fl]{7,}(?![\\w.-])"));
    if (!s.contains(QLatin1Char('l')))
        return s;
    QString out = s;
    QRegularExpressionMatchIterator it = word.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString w = m.captured();
        const auto digits = std::count_if(w.begin(), w.end(), [](QChar c) { return c.isDigit(); });
        if (digits < 3 || !w.contains(QLatin1Char('l')))
            continue;
        QString fixed = w;
        fixed.replace(QLatin1Char('l'), QLatin1Char('1'));
        out.replace(m.capturedStart(), m.capturedLength(), fixed);
    }
    return out;
}

// The "0x" of a hexadecimal number (in code, dumps, register values) read
// with the letter "O" for its zero ("OxAA", "OX14"): a word of "O" or "o",
// "x" and hexadecimal digits alone is no word of a language. A zero with
// a dot inside (DejaVu Sans Mono's) is read as its ring and its dot apart,
// or as a ring around a mark: "DO", "DX", "DOX", "O@", "O0", "®0", "@"
// ("DOXx3a", "@x3b" for "0x3a", "0x3b"); none of those begins a word
// before an "x" and hexadecimal digits either.
QString hexPrefix(const QString& s)
{
    static const QRegularExpression prefix(QStringLiteral(
        "(?<![0-9A-Za-z_@\\x{A9}\\x{AE}])(?:[Oo][xX]|(?:DOX?|DX|O[@0]|[@\\x{A9}\\x{AE}]0?)x)(?=[0-9A-Fa-f]+(?![0-9A-Za-z_]))"));
    if (!s.contains(QLatin1Char('x'), Qt::CaseInsensitive))
        return s;
    QString out = s;
    out.replace(prefix, QStringLiteral("0x"));
    return out;
}

// Capitals in a Chinese line ("AI 助手") read with an "l" for the "I": in
// the sans-serif faces of screens the two are one stroke, and the Chinese
// model's Latin knows few words. A word of capitals and "l" alone, with a
// capital in it, has capitals only.
QString capitalI(const QString& s)
{
    static const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9_])[A-Zl]*[A-Z][A-Zl]*(?![A-Za-z0-9_])"));
    if (!s.contains(QLatin1Char('l')) || !containsCjk(s))
        return s;
    QString out = s;
    QRegularExpressionMatchIterator it = word.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        for (int i = int(m.capturedStart()); i < int(m.capturedEnd()); ++i) {
            if (out.at(i) == QLatin1Char('l'))
                out[i] = QLatin1Char('I');
        }
    }
    return out;
}

// Key chords ("Ctrl+Alt+S") in the monospace faces of terminals: the
// narrow "r" and the footed "l" of "Ctrl" stand apart in their cells, and
// the models read "Ctr l", "Ctr lL" or "CtrL"; "Alt" comes as "ALt". Only a
// name that a "+" joins to the next key is touched.
QString keyChords(const QString& s)
{
    static const QRegularExpression ctrl(QStringLiteral("(?<![A-Za-z])Ctr ?[lL]{1,2}(?=\\+)"));
    static const QRegularExpression alt(QStringLiteral("(?<=\\+)A[lL]t(?=\\+)|(?<![A-Za-z])A[lL]t(?=\\+[A-Z0-9])"));
    if (!s.contains(QLatin1Char('+')))
        return s;
    QString out = s;
    out.replace(ctrl, QStringLiteral("Ctrl"));
    out.replace(alt, QStringLiteral("Alt"));
    return out;
}

// The footed "l" of monospace faces read as "L", or as "l" and "L", in
// the parts of a screen that are lower case by custom: the user and host
// names of a shell prompt at the start of a line ("Limits@running:~$",
// "unhand Led@editor :~$"), and the file type of a long listing's mode
// ("Lrwxrwxrwx"). A name is mended only when its other letters are small;
// the prompt's names hold no spaces, and its colon follows the host.
QString lowerCaseL(const QString& name)
{
    QString out = name;
    out.remove(QLatin1Char(' '));
    QString rest = out;
    rest.remove(QLatin1Char('L'));
    if (std::any_of(rest.begin(), rest.end(), [](QChar c) { return c.isUpper(); }))
        return name;
    out.replace(QLatin1String("lL"), QLatin1String("l"));
    out.replace(QLatin1String("Ll"), QLatin1String("l"));
    out.replace(QLatin1Char('L'), QLatin1Char('l'));
    return out;
}

QString promptNames(const QString& s)
{
    static const QRegularExpression prompt(
        QStringLiteral("^([A-Za-z][A-Za-z0-9_ -]{0,40}?)@([A-Za-z0-9][A-Za-z0-9. -]{0,60}?) ?:(?=[~/]\\S*[$#](\\s|$))"));
    const QRegularExpressionMatch m = prompt.match(s);
    if (!m.hasMatch() || (!s.contains(QLatin1Char('L')) && !m.captured().contains(QLatin1Char(' '))))
        return s;
    return lowerCaseL(m.captured(1)) + QLatin1Char('@') + lowerCaseL(m.captured(2)) + QLatin1Char(':') +
           s.mid(m.capturedEnd());
}

// The owner and group after a long listing's mode and link count, read
// with a capital first letter ("1 user User 4461"): the names of users and
// groups are set in small letters (adduser takes no others unless told
// to), and a capital there is the models' reading of the first letter.
QString listingOwners(const QString& rest)
{
    static const QRegularExpression owners(QStringLiteral("^( +\\d+ +)([A-Za-z][a-z0-9_-]*)( +)([A-Za-z][a-z0-9_-]*)(?= +\\d)"));
    const QRegularExpressionMatch m = owners.match(rest);
    if (!m.hasMatch())
        return rest;
    return m.captured(1) + m.captured(2).toLower() + m.captured(3) + m.captured(4).toLower() + rest.mid(m.capturedEnd());
}

// A long listing's mode: the file type and nine permissions, read with an
// "L" for the link's "l", an "f" for an "r", or an "X" after the last "x";
// and the link count after it, a "1" read as the stem of a letter ("l").
QString listingMode(const QString& s)
{
    static const QRegularExpression mode(
        QStringLiteral("^[-dlcbpsL][rf-][w-][xsS-][rf-][w-][xsS-][rf-][w-][xtT-]X?(?= +(?:\\d+|([lI|])) )"));
    const QRegularExpressionMatch m = mode.match(s);
    if (!m.hasMatch())
        return s;
    QString fixed = m.captured().left(10);
    if (fixed.front() == QLatin1Char('L'))
        fixed[0] = QLatin1Char('l');
    fixed.replace(QLatin1Char('f'), QLatin1Char('r'));
    QString rest = s.mid(m.capturedEnd());
    if (m.capturedStart(1) >= 0)
        rest[m.capturedStart(1) - m.capturedEnd()] = QLatin1Char('1');
    return fixed + listingOwners(rest);
}

// A disk's partition numbered after the disk's letter ("/dev/sda1"), its
// "1" read as the stem of a letter ("/dev/sdal"): disk names end in their
// letter, so what stands after it in the device's name is the number.
QString partitionNumbers(const QString& s)
{
    static const QRegularExpression partition(QStringLiteral("(?<=/dev/sd[a-z]|/dev/hd[a-z]|/dev/vd[a-z]|/dev/xvd[a-z])[lIi|!](?=\\d*(?![\\w]))"));
    QString out = s;
    out.replace(partition, QStringLiteral("1"));
    return out;
}

// A quoted escape ('\n', "\t") whose backslash was read as the "N" it
// leans like: no word is a capital and one small letter in quotes.
QString quotedEscapes(const QString& s)
{
    static const QRegularExpression escape(QStringLiteral("(?<=(['\"]))N(?=[ntr0]\\1)"));
    QString out = s;
    out.replace(escape, QStringLiteral("\\"));
    return out;
}

}  // namespace

// A shell prompt of a Chinese user on a Chinese host ("张伟@开发机:~/项目$"):
// the Chinese model reads the "@" between the two names as a letter or
// digit ("张伟6开发机"). Only a prompt-shaped word is touched: Chinese
// names each side of one or two Latin symbols, then ":" and a path (with
// the spaces the recogniser may set beside its Chinese, before the colon
// too), then "$" or "#".
QString promptAt(const QString& s)
{
    static const QRegularExpression prompt(
        QStringLiteral("(^|\\s)(\\p{Han}+) ?[A-Za-z0-9]{1,2} ?(\\p{Han}+(?: ?[\\w.-]+)? ?:[~/][^$#]{0,120}?[$#])(?=\\s|$)"));
    // The "@" read as "人", which it is shaped like: with no "@" read, the
    // one "人" of the two names is it. (A host's name may go on in Latin
    // letters: "开发机-pc".)
    static const QRegularExpression atAsRen(QStringLiteral(
        "(^|\\s)((?:(?!\u4EBA)\\p{Han})+)\u4EBA((?:(?!\u4EBA)\\p{Han})+(?: ?[\\w.-]+)? ?:[~/][^$#@]{0,120}?[$#])(?=\\s|$)"));
    // A Chinese user on a host of Latin letters: with no "@" read, the
    // symbol between the two is the model's reading of it, one of those it
    // takes the "@" for ("G", "e", "a", "6", "Q"), or a "G" beside it.
    static const QRegularExpression latinHost(
        QStringLiteral("(^|\\s)(\\p{Han}+) ?(?:G@|@G|[Gea6Q]) ?([A-Za-z][\\w.-]* ?:[~/][^$#@]{0,120}?[$#])(?=\\s|$)"));
    // A user of Latin letters on a Chinese host (which may go on in Latin
    // letters: "未指定语-pc"): user names are lower case, and a capital "G"
    // at the name's end, alone or beside the "@", is the model's reading
    // of it.
    static const QRegularExpression chineseHost(
        QStringLiteral("(^|\\s)([a-z_][a-z0-9_-]*)G@?(\\p{Han}+(?:-[\\w.-]+)?:[~/][^$#@]{0,120}?[$#])(?=\\s|$)"));
    // The prompt of "#" is root's: with no "@" read, the symbol after
    // "root" that the model takes the "@" for is it ("rootedependency-pc").
    static const QRegularExpression rootUser(
        QStringLiteral("(^|\\s)root[Gea6Q]([a-z][\\w.-]* ?:[~/][^$#@\\s]{0,120}#)(?=\\s|$)"));
    // The home folder's tilde after the host's colon read with a dash
    // before it ("auto-pc:-~/"): no path begins so.
    static const QRegularExpression dashedHome(
        QStringLiteral("(^|\\s)([^\\s:]+ ?):--?(~/[^$#]{0,120}?[$#])(?=\\s|$)"));
    // A prompt sets the path right after the host's colon; the English
    // model reads the blank of the colon's cell as a space.
    static const QRegularExpression colonSpace(
        QStringLiteral("(^|\\s)([\\w.-]+@[\\w.-]+): ([~/][^\\s$#]{0,120}[$#])(?=\\s|$)"));
    QString out = s;
    out.replace(dashedHome, QStringLiteral("\\1\\2:\\3"));
    out.replace(prompt, QStringLiteral("\\1\\2@\\3"));
    out.replace(atAsRen, QStringLiteral("\\1\\2@\\3"));
    out.replace(latinHost, QStringLiteral("\\1\\2@\\3"));
    out.replace(chineseHost, QStringLiteral("\\1\\2@\\3"));
    out.replace(rootUser, QStringLiteral("\\1root@\\2"));
    out.replace(colonSpace, QStringLiteral("\\1\\2:\\3"));
    return out;
}

bool isCjk(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x3000 && u <= 0x303F)     // CJK punctuation
           || (u >= 0x3040 && u <= 0x30FF)  // kana
           || (u >= 0x3400 && u <= 0x4DBF)  // extension A
           || (u >= 0x4E00 && u <= 0x9FFF)  // unified ideographs
           || (u >= 0xF900 && u <= 0xFAFF)  // compatibility ideographs
           || (u >= 0xFF00 && u <= 0xFFEF)  // full-width forms
           || c.isHighSurrogate() || c.isLowSurrogate();
}

bool containsIdeographs(const QString& text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||
            (u >= 0xF900 && u <= 0xFAFF) || c.isHighSurrogate())
            return true;
    }
    return false;
}

bool containsCjk(const QString& text)
{
    for (QChar c : text) {
        if (isCjk(c))
            return true;
    }
    return false;
}

bool strayIdeographs(const QString& text)
{
    int ideographs = 0, letters = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (containsIdeographs(QString(c))) {
            ++ideographs;
            if (i + 1 < text.size() && containsIdeographs(QString(text.at(i + 1))))
                return false;
        } else if (c.unicode() < 0x80 && c.isLetter()) {
            ++letters;
        }
    }
    return ideographs > 0 && letters >= 8 * ideographs;
}

bool latinBesideIdeographs(const QString& chinese, const QString& english)
{
    int ideographs = 0;
    QString a, b;
    for (QChar c : chinese) {
        if (containsIdeographs(QString(c)))
            ++ideographs;
        else if (c.unicode() < 0x80 && c.isLetterOrNumber())
            a += c;
    }
    for (QChar c : english) {
        if (c.unicode() < 0x80 && c.isLetterOrNumber())
            b += c;
    }
    if (ideographs == 0 || a.isEmpty())
        return false;
    // The longest sequence of letters the two share, in order.
    std::vector<int> row(size_t(b.size()) + 1, 0), next(row.size(), 0);
    for (QChar ca : std::as_const(a)) {
        for (int j = 0; j < b.size(); ++j)
            next[size_t(j) + 1] = ca == b.at(j) ? row[size_t(j)] + 1 : std::max(row[size_t(j) + 1], next[size_t(j)]);
        std::swap(row, next);
    }
    const int shared = row.back();
    const int missed = int(a.size()) - shared, extra = int(b.size()) - shared;
    return missed <= std::max(1, int(a.size()) / 20) && extra >= 1 && extra <= 2 * ideographs;
}

bool capitalsWord(const QString& word)
{
    int letters = 0;
    for (QChar c : word) {
        if (c.unicode() >= 0x80 || c.isDigit() || (letters == 0 && c.isLower()))
            return false;
        letters += c.isLetter();
    }
    return letters >= 2 && letters <= 3;
}

QString capitalsAsIdeographs(const QString& english, const QString& chinese)
{
    const QStringList ours = english.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList theirs = chinese.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (ours.size() != theirs.size())
        return QString();
    const auto ideographsAlone = [](const QString& w) {
        return containsIdeographs(w) &&
               std::none_of(w.begin(), w.end(), [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); });
    };
    QStringList words = ours;
    bool taken = false;
    for (qsizetype k = 0; k < words.size(); ++k) {
        if (capitalsWord(ours.at(k)) && ideographsAlone(theirs.at(k))) {
            words[k] = theirs.at(k);
            taken = true;
        }
    }
    return taken ? joinCjk(words.join(QLatin1Char(' '))) : QString();
}

namespace {

// The places of the marks of `line` that are in `first` or in `second`,
// where they are the picture's marks one for one: as many, each in `first`
// where `inFirst` tells it for its place. Empty where they are not.
template <typename Marks, typename InFirst>
std::vector<int> placesAsInPicture(const QString& line, const QString& first, const QString& second, const Marks& marks,
                                   InFirst inFirst)
{
    std::vector<int> at;
    for (int i = 0; i < line.size(); ++i) {
        if (first.contains(line.at(i)) || second.contains(line.at(i)))
            at.push_back(i);
    }
    if (at.size() != marks.size())
        return {};
    for (size_t k = 0; k < at.size(); ++k) {
        if (first.contains(line.at(at[k])) != inFirst(marks[k]))
            return {};
    }
    return at;
}

// The matches of `pattern` in `line`, where the picture told one fact each
// of the same things, left to right; empty when the reading holds more or
// fewer of them than the picture, and nothing is mended then.
std::vector<QRegularExpressionMatch> matchesAsInPicture(const QString& line, const QRegularExpression& pattern,
                                                        size_t inPicture)
{
    std::vector<QRegularExpressionMatch> found;
    QRegularExpressionMatchIterator it = pattern.globalMatch(line);
    while (it.hasNext())
        found.push_back(it.next());
    if (found.size() != inPicture)
        found.clear();
    return found;
}

}  // namespace

QString underscoresFromPicture(const QString& line, int underscores, bool joined)
{
    QString out = line;
    // Underscores read apart where the picture had them side by side.
    if (joined)
        out.replace(QRegularExpression(QStringLiteral("_ (?=_)")), QStringLiteral("_"));
    int missing = underscores - int(out.count(QLatin1Char('_')));
    for (int i = 0; i + 2 < out.size() && missing > 0; ++i) {
        const QChar next = out.at(i + 2);
        if (out.at(i) == QLatin1Char('_') && out.at(i + 1) == QLatin1Char(' ') && (next.isLetterOrNumber() || next == QLatin1Char('_'))) {
            out[i + 1] = QLatin1Char('_');
            --missing;
        }
    }
    return out;
}

QString underscoresBetween(const QString& line, const std::vector<bool>& between)
{
    if (std::find(between.begin(), between.end(), true) == between.end())
        return line;
    static const QRegularExpression run(QStringLiteral(" *_+ *"));
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, run, between.size());
    QString out = line;
    for (size_t k = found.size(); k-- > 0;) {
        const QRegularExpressionMatch& m = found[k];
        // Only between two words: not at the line's ends.
        if (between[k] && m.capturedStart() > 0 && m.capturedEnd() < line.size())
            out.replace(m.capturedStart(), m.capturedLength(), m.captured().trimmed());
    }
    return out;
}

QString midDotsFromPicture(const QString& line, const std::vector<bool>& dots)
{
    if (std::find(dots.begin(), dots.end(), true) == dots.end())
        return line;
    static const QRegularExpression mark(QStringLiteral("(?<=\\s)[-*+\u2022\u00B7\u2013\u2014](?=\\s)"));
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, mark, dots.size());
    QString out = line;
    for (size_t k = 0; k < found.size(); ++k) {
        const qsizetype at = found[k].capturedStart();
        // A bullet read as one is a bullet.
        if (dots[k] && out.at(at) != QChar(0x2022))
            out[at] = QChar(0x00B7);
    }
    return out;
}

QString dashesFromPicture(const QString& line, const std::vector<int>& bars)
{
    if (std::find_if(bars.begin(), bars.end(), [](int n) { return n >= 2; }) == bars.end())
        return line;
    // The ideograph for one is a bar of the picture too: counted, never
    // changed. Chinese sets its dash as two em dashes ("——"), which stay.
    static const QRegularExpression group(QStringLiteral("[-\u2013\u2014]+|\u4E00"));
    static const QRegularExpression chineseDash(QStringLiteral("^\u2014{2,}$"));
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, group, bars.size());
    QString out = line;
    for (size_t k = found.size(); k-- > 0;) {
        const QString read = found[k].captured();
        if (read == QChar(0x4E00) || read.contains(chineseDash))
            continue;
        const bool dash = read.contains(QChar(0x2013)) || read.contains(QChar(0x2014));
        if (bars[k] >= 2 && bars[k] <= 3 && (int(read.size()) < bars[k] || dash))
            out.replace(found[k].capturedStart(), found[k].capturedLength(), QString(bars[k], QLatin1Char('-')));
    }
    return out;
}

QString homeFromPicture(const QString& line, bool home, bool asIdeograph)
{
    if (!home || line.startsWith(QStringLiteral("~/")))
        return line;
    // Before an ideograph: what was read before it, a few marks or letters.
    static const QRegularExpression beforeIdeograph(QStringLiteral("^[^\\s\\p{Han}]{1,3} ?(?=\\p{Han})"));
    // Before Latin text: the tilde read as a dash, or the slash as a letter
    // of one stem (with a quote of the tilde's tail) or as an "A".
    static const QRegularExpression beforeLatin(QStringLiteral("^(?:[~\\-\u4E00]/|~[\u2018\u2019']?[lIij|1!A])(?=[\\w.-])"));
    QString out = line;
    if (const QRegularExpressionMatch m = beforeIdeograph.match(out); m.hasMatch())
        return out.replace(0, m.capturedLength(), QStringLiteral("~/"));
    if (const QRegularExpressionMatch m = beforeLatin.match(out); m.hasMatch())
        return out.replace(0, m.capturedLength(), QStringLiteral("~/"));
    // Tilde and slash read as one ideograph before the first of the path's
    // ("以匹配" for "~/匹配"); an ideograph for the tilde alone ("一/") is
    // the dash above.
    if (asIdeograph && out.size() > 1 && containsIdeographs(out.mid(0, 1)) && containsIdeographs(out.mid(1, 1)))
        return out.replace(0, 1, QStringLiteral("~/"));
    return out;
}

QString homesAfterMarksFromPicture(const QString& line, const std::vector<bool>& homes)
{
    if (std::find(homes.begin(), homes.end(), true) == homes.end())
        return line;
    static const QRegularExpression mark(QStringLiteral("[:;\uFF1A\uFF1B]"));
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, mark, homes.size());
    QString out = line;
    // From the end, as a mended path may change the length of what follows.
    for (size_t k = found.size(); k-- > 0;) {
        if (!homes[k])
            continue;
        int at = int(found[k].capturedEnd());
        while (at < out.size() && out.at(at) == QLatin1Char(' '))
            ++at;
        const int end = k + 1 < found.size() ? int(found[k + 1].capturedStart()) : int(out.size());
        if (at < end)
            out.replace(at, end - at, homeFromPicture(out.mid(at, end - at), true));
    }
    return out;
}

QString backslashesFromPicture(const QString& line, const std::vector<int>& marks)
{
    if (std::find(marks.begin(), marks.end(), 1) == marks.end())
        return line;
    // A backslash read, with its hyphen or without; or a letter standing
    // for the two, never amid a word, a number or an option's letters, nor
    // before a capital or a digit ("NULL", "V2"), and before small letters
    // only those of a short option ("Nac", not "version"); two such
    // letters for "\-\-" ("NN", "NY").
    static const QRegularExpression mark(QStringLiteral(
        "\\\\-?|(?<![A-Za-z0-9_\\-])(?:[NVX][NVXY]?(?![A-Za-z0-9])|[Nv](?=[a-z]{1,2}(?![A-Za-z])))"));
    const auto slotsOf = [](const QRegularExpressionMatch& m) {
        return m.captured().startsWith(QLatin1Char('\\')) ? size_t(1) : size_t(m.capturedLength());
    };
    std::vector<QRegularExpressionMatch> found;
    size_t inReading = 0;
    for (QRegularExpressionMatchIterator it = mark.globalMatch(line); it.hasNext();) {
        found.push_back(it.next());
        inReading += slotsOf(found.back());
    }
    if (inReading != marks.size())
        return line;
    QString out = line;
    size_t k = inReading;
    // From the end, as a mended reading is longer than the letter it was.
    for (auto m = found.rbegin(); m != found.rend(); ++m) {
        const size_t n = slotsOf(*m);
        k -= n;
        if (std::all_of(marks.begin() + long(k), marks.begin() + long(k + n), [](int b) { return b == 1; }))
            out.replace(int(m->capturedStart()), int(m->capturedLength()), QStringLiteral("\\-").repeated(int(n)));
    }
    return out;
}

QString ellipsesFromPicture(const QString& line, const std::vector<bool>& raised)
{
    // A Chinese line's three full stops, set on the baseline where a
    // Chinese face raises its ellipsis, read as an ellipsis (or a dot and
    // one): Latin faces set theirs on the baseline too, so only there.
    const bool chinese = containsIdeographs(line);
    if (!chinese && std::find(raised.begin(), raised.end(), true) == raised.end())
        return line;
    // Three dots, or colons where the model took the raised dots for them.
    static const QRegularExpression run(QStringLiteral("(?<![.:\u2026])([.:]{3}|[.:]{0,2}\u2026[.:]{0,2})(?![.:\u2026])"));
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, run, raised.size());
    QString out = line;
    for (size_t k = found.size(); k-- > 0;) {
        if (raised[k])
            out.replace(found[k].capturedStart(), found[k].capturedLength(), QStringLiteral("\u2026"));
        else if (chinese && found[k].captured().contains(QChar(0x2026)))
            out.replace(found[k].capturedStart(), found[k].capturedLength(), QStringLiteral("..."));
    }
    return out;
}

QString marksBesideLastEllipsis(const QString& line, bool noRaisedMarks, bool lastInk)
{
    static const QRegularExpression end(
        QStringLiteral("(?<=[\\p{L}\\p{N}])(['`\u2018\u2019]?)\u2026([,.\uFF0C\u3002]?)\\s*$"));
    const QRegularExpressionMatch m = end.match(line);
    if (!m.hasMatch())
        return line;
    QString out = line;
    if (lastInk && m.capturedLength(2) > 0)
        out.remove(int(m.capturedStart(2)), int(m.capturedLength(2)));
    if (noRaisedMarks && m.capturedLength(1) > 0)
        out.remove(int(m.capturedStart(1)), int(m.capturedLength(1)));
    return out;
}

QString troffQuotes(const QString& line)
{
    static const QRegularExpression closed(
        QStringLiteral("(?<=``)([^`'\"\u2018\u2019\u201C\u201D]{1,60})(?:'\"|\"'|\"\"|[\"\u201D])"));
    QString out = line;
    return out.replace(closed, QStringLiteral("\\1''"));
}

QString latinQuotes(const QString& line)
{
    QString out = line;
    // "‘" with no quote before the straight one that closes it.
    static const QRegularExpression opened(QStringLiteral("\u2018(?=[^'\u2018\u2019`\\s][^'\u2018\u2019`]{0,40}'(?![\\w]))"));
    out.replace(opened, QStringLiteral("'"));
    // A backquote read as a mark before a short word closed by "'": never a
    // home folder's "~/".
    static const QRegularExpression back(QStringLiteral("(?<![^\\s(])[*~](?=[^\\s/'`*~][^\\s'`]{0,11}'(?![\\w']))"));
    out.replace(back, QStringLiteral("`"));
    // A backquote read as "“" before a word or phrase a straight quote
    // closes: a double quote closes as one.
    static const QRegularExpression doubled(
        QStringLiteral("\u201C(?=[^\\s'\u2018\u2019\u201C\u201D\"`][^'\u2018\u2019\u201C\u201D\"`]{0,40}'(?![\\w']))"));
    out.replace(doubled, QStringLiteral("`"));
    return out;
}

QString backquotesFromPicture(const QString& line, const std::vector<char>& shapes)
{
    if (std::find(shapes.begin(), shapes.end(), '`') == shapes.end() &&
        std::find(shapes.begin(), shapes.end(), '|') == shapes.end())
        return line;
    static const QString singles = QStringLiteral("'`\u2018\u2019"), doubles = QStringLiteral("\"\u201C\u201D");
    const std::vector<int> at = placesAsInPicture(line, doubles, singles, shapes, [](char shape) { return shape == '"'; });
    if (at.empty())
        return line;
    QString out = line;
    const auto curly = [&](int i) { return out.at(i) == QChar(0x2018) || out.at(i) == QChar(0x2019); };
    for (size_t k = 0; k < at.size(); ++k) {
        // A curly quote read where the picture draws a straight one.
        if (shapes[k] == '|' && curly(at[k]))
            out[at[k]] = QLatin1Char('\'');
        if (shapes[k] != '`')
            continue;
        out[at[k]] = QLatin1Char('`');
        // A backquote is closed by a straight quote, never a curly one.
        if (k + 1 < at.size() && shapes[k + 1] == '\'' && curly(at[k + 1]))
            out[at[k + 1]] = QLatin1Char('\'');
    }
    return out;
}

QString troffQuotesFromPicture(const QString& line, const std::vector<std::string>& groups)
{
    const auto pair = [](const std::string& g, const char* ticks) {
        return g.size() == 2 && std::strchr(ticks, g[0]) && std::strchr(ticks, g[1]);
    };
    if (std::none_of(groups.begin(), groups.end(), [&](const std::string& g) { return pair(g, "`'|") || g == "`"; }))
        return line;
    static const QRegularExpression quotes(QStringLiteral("[`'\"\u2018\u2019\u201C\u201D]+"));
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, quotes, groups.size());
    QString out = line;
    for (size_t k = found.size(); k-- > 0;) {
        const QString read = found[k].captured();
        const int at = int(found[k].capturedStart()), end = int(found[k].capturedEnd());
        // Small faces draw the backquotes nearly upright: which of the two
        // pairs it is, is told by the text it stands against. An opening
        // pair stands right before a word, after a blank, a bracket or an
        // ideograph; a closing one right after a word.
        const auto latin = [](QChar c) { return c.isLetterOrNumber() && c.script() != QChar::Script_Han; };
        const bool wordAfter = end < line.size() && (latin(line.at(end)) || line.at(end) == QLatin1Char('-'));
        const bool wordBefore = at > 0 && (latin(line.at(at - 1)) || line.at(at - 1) == QLatin1Char(')'));
        // Ticks that lean as backquotes do open the quote only.
        const bool opening = wordAfter && !wordBefore, closing = wordBefore && !wordAfter;
        QString drawn;
        if (pair(groups[k], "`'|") && opening)
            drawn = QStringLiteral("``");
        else if (pair(groups[k], "'|") && closing)
            drawn = QStringLiteral("''");
        else if (groups[k] == "`" && opening)
            drawn = QStringLiteral("`");
        if (!drawn.isEmpty() && read != drawn && read.size() <= 2)
            out.replace(found[k].capturedStart(), found[k].capturedLength(), drawn);
    }
    return out;
}

QString troffPairsFromMarks(const QString& line, const std::vector<std::string>& groups)
{
    const auto pair = [](const std::string& g) {
        return g.size() == 2 && std::strchr("`'|", g[0]) && std::strchr("`'|", g[1]);
    };
    if (std::none_of(groups.begin(), groups.end(), pair))
        return line;
    static const QRegularExpression mixed(QStringLiteral(
        "(?<![A-Za-z0-9`'\"\u2018\u2019\u201C\u201D])"
        "(?:\u2018([A-Za-z0-9][^`'\"\u2018\u2019\u201C\u201D]{0,60})(?:'\"|\"'|\"\"|[\"\u201D])"
        "|\"([A-Za-z0-9][^`'\"\u2018\u2019\u201C\u201D]{0,60})(?:'\"|\"'))"
        "(?![A-Za-z0-9`'\"\u2018\u2019\u201C\u201D])"));
    QString out = line;
    return out.replace(mixed, QStringLiteral("``\\1\\2''"));
}

namespace {

// A line whose picture holds the quote marks `shapes` (quoteShapes and its
// kin, left to right), when its reading holds as many quotes in the same
// order: each quote read gets the mark `set` gives for the picture's shape
// and the mark read, or stays where that is a null character.
template <typename Set>
QString quotesAsInPicture(const QString& line, const std::vector<char>& shapes, Set set)
{
    static const QRegularExpression mark(QStringLiteral("[`'\"\u2018\u2019\u201C\u201D\uFF02]"));
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, mark, shapes.size());
    QString out = line;
    for (size_t k = 0; k < found.size(); ++k) {
        const int at = int(found[k].capturedStart());
        const QChar to = set(shapes[k], out.at(at));
        if (!to.isNull())
            out[at] = to;
    }
    return out;
}

}  // namespace

QString curlyQuotesFromPicture(const QString& line, const std::vector<char>& shapes)
{
    if (std::none_of(shapes.begin(), shapes.end(), [](char c) { return c == '<' || c == '>'; }))
        return line;
    return quotesAsInPicture(line, shapes, [](char shape, QChar read) {
        // A double quote read for it, straight or curled the other way.
        if ((shape == '<' || shape == '>') && QStringLiteral("\"\u201C\u201D\uFF02").contains(read))
            return shape == '<' ? QChar(0x201C) : QChar(0x201D);
        return QChar();
    });
}

QString straightQuotesFromPicture(const QString& line, const std::vector<char>& shapes)
{
    if (std::none_of(shapes.begin(), shapes.end(), [](char c) { return c == '|'; }))
        return line;
    return quotesAsInPicture(line, shapes, [](char shape, QChar read) {
        return shape == '|' && QStringLiteral("\u201C\u201D\uFF02").contains(read) ? QChar(QLatin1Char('"')) : QChar();
    });
}

QString hexDigits(const QString& line)
{
    static const QRegularExpression word(QStringLiteral("(?<![\\w.@/-])[0-9a-fOQ@\u00A9lIiSB]{7,40}(?![\\w.@/-])"));
    static const QString from = QStringLiteral("OQ@\u00A9lIiSB"), to = QStringLiteral("000011158");
    QString out = hexPrefix(line);
    QRegularExpressionMatchIterator it = word.globalMatch(QString(out));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString w = m.captured();
        const auto digits = std::count_if(w.begin(), w.end(), [](QChar c) { return c.isDigit(); });
        const auto letters = std::count_if(w.begin(), w.end(), [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('f'); });
        // A capital inside the word is no letter of a word's.
        const bool inner = std::any_of(w.begin() + 1, w.end(), [](QChar c) { return c.isUpper(); });
        if (letters < 1 || (digits < 1 && !inner))
            continue;
        for (QChar& c : w) {
            if (const int k = int(from.indexOf(c)); k >= 0)
                c = to.at(k);
        }
        if (std::count_if(w.begin(), w.end(), [](QChar c) { return c.isDigit(); }) < 3)
            continue;
        out.replace(m.capturedStart(), m.capturedLength(), w);
    }
    return out;
}

QString quotesWithoutMarks(const QString& line, int raised)
{
    static const QRegularExpression quote(
        QStringLiteral("(?<=[\\p{Han}]) *[\"'`\u2018\u2019\u201C\u201D]+ *(?=[\\p{Han}])"));
    static const QRegularExpression afterColon(QStringLiteral("(?:(?<=[:\uFF1A])|(?<=[:\uFF1A] ))[\u2019\u201D]+ *"));
    if (raised > 0)
        return line;
    QString out = line;
    out.replace(quote, QString());
    out.replace(afterColon, QString());
    return out;
}

namespace {
// The kind of a quote mark, as the picture tells it: '"', '\'' or '`'.
char quoteKind(QChar c)
{
    if (c == QLatin1Char('`'))
        return '`';
    if (QStringLiteral("\"\u201C\u201D\uFF02").contains(c))
        return '"';
    return '\'';
}
}  // namespace

QString quotesFromPicture(const QString& read, const std::vector<InkMark>& ink)
{
    static const QString quotes = QStringLiteral("'`\"\u2018\u2019\u201C\u201D\uFF02\uFF07");
    // The reading without its quotes, and the quotes it read before each of
    // its symbols (the last entry: after the last one).
    QString reading;
    std::vector<QString> readQuotes(1);
    for (QChar c : read) {
        if (quotes.contains(c)) {
            readQuotes.back() += c;
            continue;
        }
        reading += c;
        if (!c.isSpace())
            readQuotes.emplace_back();
    }
    const auto glyphs = std::count_if(ink.begin(), ink.end(), [](const InkMark& m) { return m.mark == 0; });
    const auto symbols = std::count_if(reading.begin(), reading.end(), [](QChar c) { return !c.isSpace(); });
    // An ellipsis the model read is three dots of the picture (after a
    // word, "loop=..."): which of the two it is, is told after this.
    if (symbols < glyphs && read.contains(QChar(0x2026)))
        return quotesFromPicture(QString(read).replace(QChar(0x2026), QStringLiteral("...")), ink);
    if (glyphs == 0 || symbols != glyphs || containsIdeographs(reading))
        return QString();
    // The picture's marks before each glyph, likewise.
    std::vector<QString> drawn(1);
    for (const InkMark& m : ink) {
        if (m.mark == 0)
            drawn.emplace_back();
        else
            drawn.back() += QLatin1Char(m.mark);
    }
    // A quote read where the picture holds none: the two do not line up.
    for (size_t k = 0; k < drawn.size(); ++k) {
        if (!readQuotes[k].isEmpty() && drawn[k].isEmpty())
            return QString();
    }
    QString out;
    int i = 0;
    const auto spaces = [&] {
        while (i < reading.size() && reading.at(i).isSpace())
            out += reading.at(i++);
    };
    size_t gap = 0;
    for (size_t j = 0; j < ink.size(); ++j) {
        const InkMark& m = ink[j];
        if (m.mark == 0) {
            spaces();
            out += reading.at(i++);
            ++gap;
            continue;
        }
        // Marks drawn side by side open or close together.
        bool opening = m.opening;
        for (size_t n = j + 1; !opening && n < ink.size() && ink[n].mark != 0; ++n)
            opening = ink[n].opening;
        if (opening)
            spaces();
        // Where the reading has the same kinds of marks in this place, its
        // own (a curly quote the picture cannot tell from a straight one).
        const QString& mine = readQuotes[gap];
        const QString& theirs = drawn[gap];
        bool same = mine.size() == theirs.size();
        for (int n = 0; same && n < mine.size(); ++n)
            same = quoteKind(mine.at(n)) == theirs.at(n).toLatin1();
        if (same) {
            // The whole gap's marks at once, at its first.
            if (j == 0 || ink[j - 1].mark == 0)
                out += mine;
        } else {
            out += QLatin1Char(m.mark);
        }
    }
    spaces();
    return out;
}

QString colonsFromPicture(const QString& line, const std::vector<bool>& colons)
{
    if (std::find(colons.begin(), colons.end(), true) == colons.end())
        return line;
    static const QRegularExpression mark(QStringLiteral("[:;\uFF1A\uFF1B]"));
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, mark, colons.size());
    QString out = line;
    for (size_t k = 0; k < found.size(); ++k) {
        const int at = int(found[k].capturedStart());
        if (!colons[k])
            continue;
        if (out.at(at) == QLatin1Char(';'))
            out[at] = QLatin1Char(':');
        else if (out.at(at) == QChar(0xFF1B))
            out[at] = QChar(0xFF1A);
    }
    return out;
}

QString colonWidthsFromPicture(const QString& line, const std::vector<int>& widths)
{
    if (std::all_of(widths.begin(), widths.end(), [](int w) { return w < 0; }))
        return line;
    static const QRegularExpression mark(QStringLiteral("[:;\uFF1A\uFF1B]"));
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, mark, widths.size());
    QString out = line;
    // From the end, as a full-width colon takes the spaces beside it.
    for (size_t k = found.size(); k-- > 0;) {
        int at = int(found[k].capturedStart());
        const QChar c = out.at(at);
        if (widths[k] < 0 || (c != QLatin1Char(':') && c != QChar(0xFF1A)))
            continue;
        int before = at - 1;
        while (before >= 0 && out.at(before) == QLatin1Char(' '))
            --before;
        // After an ideograph the recogniser's own boxes told its width already.
        const bool afterIdeograph = before >= 0 && containsIdeographs(QString(out.at(before)));
        if (widths[k] != 1 && !afterIdeograph)
            out[at] = QLatin1Char(':');
        // A half-width colon the picture shows a space after gets it: the
        // Chinese model drops the space after one that follows an ideograph
        // ("空格:4" for "空格: 4").
        if (widths[k] == 2 && out.at(at) == QLatin1Char(':') && at + 1 < out.size() && out.at(at + 1) != QLatin1Char(' '))
            out.insert(at + 1, QLatin1Char(' '));
        if (widths[k] != 1 || afterIdeograph)
            continue;
        out[at] = QChar(0xFF1A);
        int after = at + 1;
        while (after < out.size() && out.at(after) == QLatin1Char(' '))
            ++after;
        out.remove(at + 1, after - at - 1);
        out.remove(before + 1, at - before - 1);
    }
    return out;
}

QString colonsAfterIdeographsFromPicture(const QString& line, const std::vector<int>& widths)
{
    if (std::all_of(widths.begin(), widths.end(), [](int w) { return w < 0; }))
        return line;
    static const QRegularExpression mark(QStringLiteral("[:;\uFF1A\uFF1B]"));
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, mark, widths.size());
    QString out = line;
    // From the end, as a full-width colon takes the spaces beside it.
    for (size_t k = found.size(); k-- > 0;) {
        const int at = int(found[k].capturedStart());
        const QChar c = out.at(at);
        if (widths[k] < 0 || (c != QLatin1Char(':') && c != QChar(0xFF1A)))
            continue;
        int before = at - 1;
        while (before >= 0 && out.at(before) == QLatin1Char(' '))
            --before;
        int after = at + 1;
        while (after < out.size() && out.at(after) == QLatin1Char(' '))
            ++after;
        if (before < 0 || after >= out.size() || !containsIdeographs(QString(out.at(before))))
            continue;
        if (widths[k] != 1) {
            out[at] = QLatin1Char(':');
            continue;
        }
        out[at] = QChar(0xFF1A);
        out.remove(at + 1, after - at - 1);
        out.remove(before + 1, at - before - 1);
    }
    return out;
}

QString quotedBracketsFromPicture(const QString& line, const std::vector<std::pair<int, int>>& ideographs,
                                  const std::vector<QuotedBracket>& brackets)
{
    if (brackets.empty())
        return line;
    static const QString marks = QStringLiteral("'\"`\u2018\u2019\u201C\u201D()[]{}\uFF08\uFF09\u3010\u3011");
    static const QString quotes = QStringLiteral("'\"`\u2018\u2019\u201C\u201D");
    static const QString bracketMarks = QStringLiteral("()[]{}\uFF08\uFF09\u3010\u3011");
    std::vector<int> at;  // the index in `line` of each ideograph, in order
    for (int k = 0; k < line.size(); ++k) {
        if (containsIdeographs(QString(line.at(k))))
            at.push_back(k);
    }
    const bool placed = at.size() == ideographs.size();
    // The ends of a run of marks that starts or ends at `k`: marks, and
    // single spaces between them ("' ）'").
    const auto isMark = [&](int k) { return k >= 0 && k < line.size() && marks.contains(line.at(k)); };
    const auto markRunEnd = [&](int k) {
        while (isMark(k) || (k < line.size() && line.at(k) == QLatin1Char(' ') && isMark(k - 1) && isMark(k + 1)))
            ++k;
        return k;
    };
    const auto markRunStart = [&](int k) {
        while (isMark(k - 1) || (k > 0 && line.at(k - 1) == QLatin1Char(' ') && isMark(k) && isMark(k - 2)))
            --k;
        return k;
    };
    // Each quoted bracket the reading took for one ideograph, or for two
    // quotes with nothing between: the ideograph whose middle stands within
    // the marks' columns, with the marks read beside it, or else a pair of
    // quotes side by side, counted in order among the brackets that no
    // ideograph covers.
    QString out = line;
    std::vector<const QuotedBracket*> uncovered;
    std::vector<std::pair<int, int>> replaced;  // from, to in `line`
    std::vector<size_t> replacedBracket;        // the bracket each stands for
    for (size_t b = 0; b < brackets.size(); ++b) {
        int hit = -1, hits = 0;
        for (size_t k = 0; placed && k < ideographs.size(); ++k) {
            const int middle = (ideographs[k].first + ideographs[k].second) / 2;
            if (middle >= brackets[b].left && middle <= brackets[b].right) {
                hit = at[k];
                ++hits;
            }
        }
        if (hits > 1)
            return line;
        if (hits == 0) {
            uncovered.push_back(&brackets[b]);
            continue;
        }
        int from = hit, to = hit + 1;
        while (from > 0 && marks.contains(line.at(from - 1)))
            --from;
        while (to < line.size() && marks.contains(line.at(to)))
            ++to;
        // A bracket read beside it, a space apart at most: the ideograph
        // is one of the line's, its box drawn over the marks after it.
        const int nearFrom = markRunStart(hit), nearTo = markRunEnd(hit + 1);
        const QString beside = line.mid(nearFrom, hit - nearFrom) + line.mid(hit + 1, nearTo - hit - 1);
        if (std::any_of(beside.begin(), beside.end(), [](QChar c) { return bracketMarks.contains(c); })) {
            uncovered.push_back(&brackets[b]);
            continue;
        }
        replaced.emplace_back(from, to);
        replacedBracket.push_back(b);
    }
    // The runs of marks the reading holds outside those (a space apart at
    // most): two quotes side by side, or marks with a bracket among them. As many as the brackets
    // left, each is its bracket's: two quotes, a run short of the
    // picture's marks ("缺少`]" for "缺少`]'", "缺少】") or with another
    // bracket ("\"}\"" for "\"]\"") is the picture's marks; one that holds
    // the bracket between two quotes keeps its quotes as read.
    std::vector<std::pair<int, int>> runs;
    for (int k = 0; k < line.size();) {
        if (!marks.contains(line.at(k)) ||
            std::any_of(replaced.begin(), replaced.end(), [k](const auto& r) { return k >= r.first && k < r.second; })) {
            ++k;
            continue;
        }
        const int end = markRunEnd(k);
        const QString run = line.mid(k, end - k);
        const bool bracket = std::any_of(run.begin(), run.end(), [](QChar c) { return bracketMarks.contains(c); });
        if (bracket || (run.size() == 2 && quotes.contains(run.at(0)) && quotes.contains(run.at(1))))
            runs.emplace_back(k, end);
        k = end;
    }
    // Right to left, so that the indices before stay.
    std::vector<std::pair<std::pair<int, int>, QString>> edits;
    for (size_t e = 0; e < replaced.size(); ++e)
        edits.push_back({replaced[e], QString::fromStdString(brackets[replacedBracket[e]].text)});
    if (!uncovered.empty() && runs.size() == uncovered.size()) {
        for (size_t e = 0; e < runs.size(); ++e) {
            const QString shown = QString::fromStdString(uncovered[e]->text);
            const QString run = line.mid(runs[e].first, runs[e].second - runs[e].first);
            if (run.size() != shown.size() || !run.contains(shown.at(1)))
                edits.push_back({runs[e], shown});
        }
    }
    std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first.first > b.first.first; });
    for (size_t e = 0; e + 1 < edits.size(); ++e) {
        if (edits[e + 1].first.second > edits[e].first.first)
            return line;
    }
    for (const auto& [span, text] : edits)
        out.replace(span.first, span.second - span.first, text);
    return out;
}

namespace {
// The partner of bracket k: the next closing bracket at the same depth, or
// the previous opening one.
std::optional<size_t> bracketPartner(const std::vector<BracketWidth>& brackets, size_t k)
{
    int depth = 0;
    if (brackets[k].opening) {
        for (size_t j = k + 1; j < brackets.size(); ++j) {
            depth += brackets[j].opening ? 1 : -1;
            if (depth < 0)
                return j;
        }
    } else {
        for (size_t j = k; j-- > 0;) {
            depth += brackets[j].opening ? -1 : 1;
            if (depth < 0)
                return j;
        }
    }
    return std::nullopt;
}

// Where the reading's round brackets, of either width, stand, one for each
// of the picture's in the same order and kind; empty where they do not
// match.
std::vector<int> roundBracketPlaces(const QString& line, const std::vector<BracketWidth>& brackets)
{
    static const QString opening = QStringLiteral("(\uFF08"), closing = QStringLiteral(")\uFF09");
    return placesAsInPicture(line, opening, closing, brackets, [](const BracketWidth& b) { return b.opening; });
}
}  // namespace

QString bracketWidthsFromPicture(const QString& line, const std::vector<BracketWidth>& brackets)
{
    if (std::none_of(brackets.begin(), brackets.end(), [](const BracketWidth& b) { return b.width == 0; }))
        return line;
    const std::vector<int> at = roundBracketPlaces(line, brackets);
    if (at.empty())
        return line;
    QString out = line;
    const auto half = [&](size_t k) { out[at[k]] = brackets[k].opening ? QLatin1Char('(') : QLatin1Char(')'); };
    for (size_t k = 0; k < at.size(); ++k) {
        if (brackets[k].width != 0)
            continue;
        half(k);
        if (const std::optional<size_t> partner = bracketPartner(brackets, k))
            half(*partner);
    }
    return out;
}

QString doubledBracketFromPicture(const QString& line, const std::vector<BracketWidth>& brackets)
{
    static const QString twice = QStringLiteral("\uFF08\uFF08");
    const qsizetype at = line.indexOf(twice);
    if (at < 0 || line.indexOf(twice, at + 1) >= 0)
        return line;
    QString once = line;
    once.remove(at, 1);
    if (roundBracketPlaces(once, brackets).empty())
        return line;
    return once;
}

QString fullClosingBracketsFromPicture(const QString& line, const std::vector<BracketWidth>& brackets)
{
    if (std::none_of(brackets.begin(), brackets.end(), [](const BracketWidth& b) { return b.width == 1; }))
        return line;
    const std::vector<int> at = roundBracketPlaces(line, brackets);
    if (at.empty())
        return line;
    QString out = line;
    for (size_t k = 0; k < at.size(); ++k) {
        if (brackets[k].width != 1 || out.at(at[k]) != QLatin1Char(')'))
            continue;
        const std::optional<size_t> partner = bracketPartner(brackets, k);
        if (partner && brackets[*partner].width == 0)
            continue;
        out[at[k]] = QChar(0xFF09);
        if (partner)
            out[at[*partner]] = QChar(0xFF08);
    }
    return out;
}

QString halfBracketsFromPicture(const QString& line, const std::vector<BracketOnCells>& brackets)
{
    if (std::none_of(brackets.begin(), brackets.end(), [](const BracketOnCells& b) { return b.cells > 0; }))
        return line;
    std::vector<BracketWidth> widths;
    for (const BracketOnCells& b : brackets)
        widths.push_back({b.opening, -1});
    const std::vector<int> at = roundBracketPlaces(line, widths);
    if (at.empty())
        return line;
    // The reading's glyph outside each bracket, past the spaces, and how
    // many spaces stand between.
    const auto outside = [&](const QString& text, int i, bool opening, int* spaces) {
        const int step = opening ? -1 : 1;
        *spaces = 0;
        for (i += step; i >= 0 && i < text.size() && text.at(i) == QLatin1Char(' '); i += step)
            ++*spaces;
        return i >= 0 && i < text.size() ? text.at(i) : QChar();
    };
    // Told where that glyph is a Latin one as the picture's narrow glyph
    // is: on a terminal a full-width bracket and a full-width comma or
    // stop after it ("（如果事务提交），") stand whole cells apart too.
    for (size_t k = 0; k < at.size(); ++k) {
        int spaces = 0;
        const QChar c = outside(line, at[k], brackets[k].opening, &spaces);
        if (brackets[k].cells > 0 && !c.isNull() && c.unicode() < 0x80)
            widths[k].width = 0;
    }
    QString out = line;
    std::vector<int> add(at.size(), 0);
    for (size_t k = 0; k < at.size(); ++k) {
        if (widths[k].width != 0)
            continue;
        out[at[k]] = brackets[k].opening ? QLatin1Char('(') : QLatin1Char(')');
        int spaces = 0;
        outside(line, at[k], brackets[k].opening, &spaces);
        add[k] = std::max(0, brackets[k].cells - 1 - spaces);
        if (const std::optional<size_t> partner = bracketPartner(widths, k))
            out[at[*partner]] = brackets[*partner].opening ? QLatin1Char('(') : QLatin1Char(')');
    }
    // A space for each blank cell the reading dropped outside a bracket,
    // from the right so that the places before stay.
    for (size_t k = at.size(); k-- > 0;) {
        if (add[k] > 0)
            out.insert(brackets[k].opening ? at[k] : at[k] + 1, QString(add[k], QLatin1Char(' ')));
    }
    return out;
}

QString starsAfterSlashesFromPicture(const QString& line, const std::vector<bool>& stars)
{
    if (std::none_of(stars.begin(), stars.end(), [](bool b) { return b; }))
        return line;
    std::vector<int> at;
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('/'))
            at.push_back(i);
    }
    if (at.size() != stars.size())
        return line;
    QString out = line;
    for (size_t k = at.size(); k-- > 0;) {
        if (!stars[k])
            continue;
        // Not where the reading has a star after it, or past a space
        // ("/ *"): which of the two it put there is not told.
        int i = at[k] + 1;
        while (i < out.size() && out.at(i) == QLatin1Char(' '))
            ++i;
        if (i < out.size() && out.at(i) == QLatin1Char('*'))
            continue;
        // A tick read right after it is the star's ink ("/'提交*/").
        static const QString ticks = QStringLiteral("'`\u2018\u2019");
        if (at[k] + 1 < out.size() && ticks.contains(out.at(at[k] + 1)))
            out[at[k] + 1] = QLatin1Char('*');
        else
            out.insert(at[k] + 1, QLatin1Char('*'));
    }
    return out;
}

QString colonAtEndFromPicture(const QString& line, bool colonEnds)
{
    if (!colonEnds || line.isEmpty())
        return line;
    const QChar last = line.back();
    static const QString closing = QStringLiteral(")]\uFF09\u3011");
    if (!last.isLetterOrNumber() && !closing.contains(last))
        return line;
    return line + (containsIdeographs(QString(last)) ? QChar(0xFF1A) : QLatin1Char(':'));
}

QString colonsAmidFromPicture(const QString& line, const std::vector<ColonAmid>& colons, const std::vector<int>& widths)
{
    if (colons.empty())
        return line;
    static const QString marks = QStringLiteral(":;\uFF1A\uFF1B");
    const auto goesOn = [&](int i) {
        while (i < line.size() && line.at(i) == QLatin1Char(' '))
            ++i;
        const QChar c = i < line.size() ? line.at(i) : QChar();
        return (c.isLetterOrNumber() && c.unicode() < 0x80) || c == QLatin1Char('~');
    };
    int end = int(line.size());
    while (end > 0 && line.at(end - 1) == QLatin1Char(' '))
        --end;
    // The line's colons and semicolons amid it (-1) and the places right
    // after an ideograph where it has none (the column one goes in), in order.
    std::vector<int> places;
    int missing = 0;
    for (int i = 0; i + 1 < end; ++i) {
        if (i > 0 && marks.contains(line.at(i))) {
            places.push_back(-1);
        } else if (containsIdeographs(QString(line.at(i))) && !marks.contains(line.at(i + 1)) && goesOn(i + 1)) {
            places.push_back(i + 1);
            ++missing;
        }
    }
    if (missing == 0 || places.size() != colons.size())
        return line;
    for (size_t k = 0; k < places.size(); ++k) {
        if (places[k] >= 0 && !colons[k].afterIdeograph)
            return line;
    }
    QString out = line;
    for (size_t k = places.size(); k-- > 0;) {
        const int at = places[k];
        if (at < 0)
            continue;
        const int width = colons[k].mark < widths.size() ? widths[colons[k].mark] : -1;
        int after = at;
        while (after < out.size() && out.at(after) == QLatin1Char(' '))
            ++after;
        if (width == 0 || width == 2)
            out.insert(at, width == 2 && after == at ? QStringLiteral(": ") : QStringLiteral(":"));
        else
            out.replace(at, after - at, QChar(0xFF1A));
    }
    return out;
}

QString lastColonFromPicture(const QString& line, int width)
{
    static const QString half = QStringLiteral(":;"), full = QStringLiteral("\uFF1A\uFF1B");
    const int at = int(line.size()) - 1;
    const int kind = at > 0 ? std::max(half.indexOf(line.back()), full.indexOf(line.back())) : -1;
    if (width < 0 || kind < 0)
        return line;
    int before = at - 1;
    while (before > 0 && line.at(before) == QLatin1Char(' '))
        --before;
    if (!containsIdeographs(QString(line.at(before))))
        return line;
    return width == 1 ? line.left(before + 1) + full.at(kind) : line.left(at) + half.at(kind);
}

QString lastColonAfterLatinFromPicture(const QString& line, bool full)
{
    if (!full)
        return line;
    static const QRegularExpression colon(QStringLiteral("(?<=[A-Za-z0-9)\\]]) *:$"));
    QString out = line;
    out.replace(colon, QStringLiteral("\uFF1A"));
    return out;
}

QString fullStopsFromPicture(const QString& line, const std::vector<int>& shapes)
{
    if (std::all_of(shapes.begin(), shapes.end(), [](int s) { return s < 0; }))
        return line;
    static const QRegularExpression mark(QStringLiteral("(?<=\\p{Han})[\uFF0C,\u3002.\u3001]"));
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, mark, shapes.size());
    QString out = line;
    // From the end, as a full stop takes the spaces after it.
    for (size_t k = found.size(); k-- > 0;) {
        const int at = int(found[k].capturedStart());
        const QChar c = out.at(at);
        if (shapes[k] == 0 && c == QChar(0x3002)) {
            out[at] = QChar(0xFF0C);
        } else if (shapes[k] == 1 && c != QChar(0x3001) && c != QChar(0x3002)) {
            out[at] = QChar(0x3002);
            int after = at + 1;
            while (after < out.size() && out.at(after) == QLatin1Char(' '))
                ++after;
            out.remove(at + 1, after - at - 1);
        }
    }
    return out;
}

QString fontEscapes(const QString& line)
{
    // Only in a line of troff: one with another font escape (a path such
    // as "C:\flash" has none).
    static const QRegularExpression troff(QStringLiteral("\\\\f[BIPR]"));
    if (!line.contains(QLatin1String("\\fl")) || !line.contains(troff))
        return line;
    QString out = line;
    // An escaped backslash ("\\fl") is text, not an escape.
    for (int i = 0; i + 2 < out.size(); ++i) {
        if (out.at(i) != QLatin1Char('\\'))
            continue;
        if (out.at(i + 1) == QLatin1Char('f') && out.at(i + 2) == QLatin1Char('l'))
            out[i + 2] = QLatin1Char('I');
        ++i;
    }
    return out;
}

QString sizeUnits(const QString& line)
{
    static const QRegularExpression size(QStringLiteral("^\\d+(\\.\\d+)?[KMGTP]$"));
    static const QRegularExpression six(QStringLiteral("^\\d+6$"));
    QStringList words = line.split(QLatin1Char(' '));
    bool changed = false;
    // Columns of sizes: three words or more side by side, each a size or
    // such a number, one at least a size.
    for (int i = 0; i < int(words.size());) {
        int end = i, sizes = 0;
        while (end < int(words.size()) && (size.match(words.at(end)).hasMatch() || six.match(words.at(end)).hasMatch()))
            sizes += size.match(words.at(end++)).hasMatch();
        if (end - i >= 3 && sizes >= 1) {
            for (int k = i; k < end; ++k) {
                if (six.match(words.at(k)).hasMatch()) {
                    words[k].back() = QLatin1Char('G');
                    changed = true;
                }
            }
        }
        i = std::max(end, i + 1);
    }
    return changed ? words.join(QLatin1Char(' ')) : line;
}

QString pathSlashesFromPicture(const QString& line, int drawn)
{
    if (!containsIdeographs(line) || line.count(QLatin1Char('/')) >= drawn)
        return line;
    // Each mend below gives back one slash the picture shows and the
    // reading lost, while the reading holds fewer than the picture.
    QString out = line;
    const auto missing = [&] { return out.count(QLatin1Char('/')) < drawn; };
    // "I/O" with its slash lost ("IO", "lo", "LO"), right beside an
    // ideograph (a space between or none): no Latin word of two letters
    // stands so where the picture shows a slash more ("IOT" stays), and
    // a number of two digits ("八月10") is a date's or a count's.
    static const QRegularExpression io(QStringLiteral("(?<![A-Za-z0-9/|])(?:[Il|L][0Oo]|1[Oo])(?![A-Za-z0-9/|])"));
    for (int from = 0; missing();) {
        const QRegularExpressionMatch m = io.match(out, from);
        if (!m.hasMatch())
            break;
        const int a = int(m.capturedStart()), b = int(m.capturedEnd());
        const auto ideograph = [&](int i, int step) {
            if (i >= 0 && i < out.size() && out.at(i) == QLatin1Char(' '))
                i += step;
            return i >= 0 && i < out.size() && containsIdeographs(QString(out.at(i)));
        };
        if (ideograph(a - 1, -1) || ideograph(b, 1))
            out.replace(a, b - a, QStringLiteral("I/O"));
        from = a + 1;
    }
    // A path under the home folder ("/home/act/"): its slash after "home"
    // read as the "y" its leaning stroke below the baseline looks like
    // ("/homeyact/"), or run into a "y" before it ("homey/"); its first
    // slash read as a capital "A" or "V", or lost.
    const auto slashInCapture = [&](const QRegularExpression& re) {
        for (int from = 0; missing();) {
            const QRegularExpressionMatch m = re.match(out, from);
            if (!m.hasMatch())
                break;
            out.replace(int(m.capturedStart(1)), int(m.capturedLength(1)), QStringLiteral("/"));
            from = int(m.capturedStart()) + 1;
        }
    };
    static const QRegularExpression homeY(QStringLiteral("(?<![A-Za-z0-9])[AV]?home(y/?)(?=[A-Za-z0-9._-]+/)"));
    slashInCapture(homeY);
    static const QRegularExpression homeStart(QStringLiteral("(?<![A-Za-z0-9/~.])([AV]?)home/"));
    slashInCapture(homeStart);
    return out;
}

QString starsAroundWord(const QString& line)
{
    if (!line.contains(QLatin1Char('*')))
        return line;
    // "*无效*": the opening star read as a Chinese opening quote, which a
    // closing quote ends, never a star; or the closing star, a small mark
    // that stands raised, read as a plus before the label's colon or end.
    static const QRegularExpression opening(QStringLiteral("\u201C(\\p{Han}{1,12})\\*"));
    static const QRegularExpression closing(QStringLiteral("\\*(\\p{Han}{1,12})\\+(?=[\uFF1A:\\s]|$)"));
    QString out = line;
    for (int from = 0;;) {
        const QRegularExpressionMatch m = opening.match(out, from);
        if (!m.hasMatch())
            break;
        from = int(m.capturedEnd());
        if (out.indexOf(QChar(0x201D), from) < 0)
            out[int(m.capturedStart())] = QLatin1Char('*');
    }
    for (int from = 0;;) {
        const QRegularExpressionMatch m = closing.match(out, from);
        if (!m.hasMatch())
            break;
        out[int(m.capturedEnd()) - 1] = QLatin1Char('*');
        from = int(m.capturedEnd());
    }
    return out;
}

QString bracketPairsMatched(const QString& line)
{
    if (!containsIdeographs(line))
        return line;
    QString out = line;
    // A square bracket opened as a lenticular one ("【=大小]", "【选项…]"):
    // the Chinese model takes the bold ink of a small face's bracket for
    // it, and one that a square bracket closes, with no lenticular one
    // closing in the line, is square.
    static const QRegularExpression lenticular(QStringLiteral("\u3010([^\u3010\u3011\\[\\]]*)\\]"));
    if (!out.contains(QChar(0x3011))) {
        for (auto it = lenticular.globalMatch(line); it.hasNext();)
            out[int(it.next().capturedStart())] = QLatin1Char('[');
    }
    // A lenticular closing bracket quoted alone ("缺少`】'", "缺少\"】\""):
    // a message quotes the square one it misses.
    static const QRegularExpression quoted(QStringLiteral("(?<=[`'\"\u2018\u201C])\u3011(?=['\"\u2019\u201D])"));
    if (!out.contains(QChar(0x3010)))
        out.replace(quoted, QStringLiteral("]"));
    // A round bracket opened as a curly one around ideographs
    // ("{未定义的)"): code's braces hold no ideographs alone.
    static const QRegularExpression curly(QStringLiteral("\\{(\\p{Han}+)\\)"));
    if (!out.contains(QLatin1Char('}')))
        out.replace(curly, QStringLiteral("(\\1)"));
    return out;
}

QString buttonEllipsis(const QString& label)
{
    static const QRegularExpression dots(QStringLiteral("(?<=[^\\s.])\\.{3}$"));
    QString out = label;
    out.replace(dots, QStringLiteral("\u2026"));
    return out;
}

QString inputOutput(const QString& line)
{
    // The stem read as a digit or another stem, the round glyph as a zero
    // or a small "o"; or the stem and the slash run together into a "v" or
    // a "y" (the slash lost), which no Latin word is beside ideographs. A
    // small "v" before a capital "O" is a version's "v0" ("协议v0和v1").
    // The recogniser sets a space between Latin and ideographs, which the
    // screen's label may not have: "beside" is with one or without.
    static const QRegularExpression word(
        QStringLiteral("(?<![A-Za-z0-9/|])(?:[1Il|]/[0Oo]|[yvV]o|VO)(?![A-Za-z0-9/|])"));
    if (!containsIdeographs(line))
        return line;
    QString out = line;
    std::vector<QRegularExpressionMatch> found;
    for (auto it = word.globalMatch(line); it.hasNext();)
        found.push_back(it.next());
    for (size_t k = found.size(); k-- > 0;) {
        const QRegularExpressionMatch& m = found[k];
        const int from = int(m.capturedStart()), to = int(m.capturedEnd());
        const auto ideograph = [&](int i, int step) {
            if (i >= 0 && i < line.size() && line.at(i) == QLatin1Char(' '))
                i += step;
            return i >= 0 && i < line.size() && containsIdeographs(QString(line.at(i)));
        };
        const bool glued = ideograph(from - 1, -1) || ideograph(to, 1);
        if (glued && m.captured() != QStringLiteral("I/O"))
            out.replace(from, to - from, QStringLiteral("I/O"));
    }
    return out;
}

QString spacedColonBeforeIdeograph(const QString& line)
{
    static const QRegularExpression colon(QStringLiteral(
        "(?<=[A-Za-z0-9\\])}'\"`*\\x{2019}\\x{201D}]) +: ?(?=[\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}])"));
    if (!line.contains(QStringLiteral(" :")))
        return line;
    QString out = line;
    out.replace(colon, QStringLiteral("\uFF1A"));
    return out;
}

QString pathSpacesJoined(const QString& run, const QString& again)
{
    static const QRegularExpression spaced(QStringLiteral("((?:^|\\s)(?:~|\\.{1,2})?/\\S*[A-Za-z0-9]) (?=/)"));
    if (run.contains(QLatin1Char(' ')))
        return again;
    QString out = again;
    // Each pass joins every other slash of a path spaced throughout.
    for (int k = 0; k < 8; ++k) {
        const QString joined = QString(out).replace(spaced, QStringLiteral("\\1"));
        if (joined == out)
            break;
        out = joined;
    }
    return out;
}

bool strokeAfterPathSlash(const QString& run, const QString& again)
{
    return run.endsWith(QLatin1Char('/')) && again.size() == run.size() + 1 && again.startsWith(run) &&
           again.back().isLetterOrNumber();
}

QString commaWidthsFromPicture(const QString& line, const std::vector<int>& rooms)
{
    static const QRegularExpression comma(QStringLiteral(" *[,\uFF0C] *"));
    if (std::all_of(rooms.begin(), rooms.end(), [](int room) { return room != 1 && room != 2; }))
        return line;
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, comma, rooms.size());
    QString out = line;
    for (size_t k = found.size(); k-- > 0;) {
        const QString read = found[k].captured();
        if (rooms[k] == 1 && read.startsWith(QLatin1Char(' ')) && read.contains(QLatin1Char(',')))
            out.replace(found[k].capturedStart(), found[k].capturedLength(), QStringLiteral("\uFF0C"));
        else if (rooms[k] == 2 && read == QStringLiteral("\uFF0C"))
            out.replace(found[k].capturedStart(), found[k].capturedLength(), QStringLiteral(","));
    }
    return out;
}

QString commaSpacesFromPicture(const QString& line, const std::vector<bool>& spaces)
{
    static const QRegularExpression comma(QStringLiteral("[,\uFF0C]"));
    if (std::none_of(spaces.begin(), spaces.end(), [](bool s) { return s; }))
        return line;
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, comma, spaces.size());
    QString out = line;
    // From the end, so the places before stay.
    for (size_t k = found.size(); k-- > 0;) {
        const qsizetype at = found[k].capturedStart();
        if (!spaces[k] || line.at(at) != QLatin1Char(',') || at == 0 || at + 1 >= line.size())
            continue;
        const QChar next = line.at(at + 1);
        const bool latinNext = next.unicode() < 0x80 && (next.isLetterOrNumber() || next == QLatin1Char('/') ||
                                                         next == QLatin1Char('-') || next == QLatin1Char('\\'));
        if (latinNext && containsIdeographs(QString(line.at(at - 1))))
            out.insert(at + 1, QLatin1Char(' '));
    }
    return out;
}

QString fullCommasFromPicture(const QString& line, const std::vector<bool>& left)
{
    static const QRegularExpression comma(QStringLiteral("[,\uFF0C] *"));
    if (std::none_of(left.begin(), left.end(), [](bool l) { return l; }))
        return line;
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, comma, left.size());
    QString out = line;
    for (size_t k = found.size(); k-- > 0;) {
        const qsizetype at = found[k].capturedStart(), end = found[k].capturedEnd();
        if (!left[k] || line.at(at) != QLatin1Char(',') || at == 0 || end >= line.size())
            continue;
        const QChar before = line.at(at - 1);
        if (before.unicode() >= 0x80 || !before.isLetterOrNumber() || !containsIdeographs(QString(line.at(end))))
            continue;
        out.replace(at, end - at, QStringLiteral("\uFF0C"));
    }
    return out;
}

QString lastCommaHalfFromPicture(const QString& line, bool half)
{
    if (!half || !line.endsWith(QChar(0xFF0C)) || line.size() < 2 || !containsIdeographs(QString(line.at(line.size() - 2))))
        return line;
    return line.left(line.size() - 1) + QLatin1Char(',');
}

QString commasAmidLatinFromPicture(const QString& line, const std::vector<bool>& left)
{
    static const QRegularExpression comma(QStringLiteral("[,\uFF0C]"));
    if (std::none_of(left.begin(), left.end(), [](bool l) { return l; }))
        return line;
    const std::vector<QRegularExpressionMatch> found = matchesAsInPicture(line, comma, left.size());
    const auto latin = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
    QString out = line;
    for (size_t k = 0; k < found.size(); ++k) {
        const qsizetype at = found[k].capturedStart();
        if (left[k] && line.at(at) == QLatin1Char(',') && at > 0 && at + 1 < line.size() && latin(line.at(at - 1)) &&
            latin(line.at(at + 1)))
            out[at] = QChar(0xFF0C);
    }
    return out;
}

QString commaReadTwice(const QString& line)
{
    QString out = line;
    out.replace(QStringLiteral(",\uFF0C"), QStringLiteral("\uFF0C"));
    out.replace(QStringLiteral("\uFF0C\uFF0C"), QStringLiteral("\uFF0C"));
    return out;
}

QString joinCjk(const QString& line)
{
    const QString s =
        quotedEscapes(partitionNumbers(listingMode(promptNames(keyChords(capitalI(hexPrefix(hexOnes(commentMarks(promptAt(straightQuotes(spacedColon(latinMarks(fullWidthMarks(fullWidthBrackets(line.trimmed())))))))))))))));
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            int j = i;
            while (j < s.size() && s.at(j).isSpace())
                ++j;
            const bool before = !out.isEmpty() && isCjk(out.back());
            const bool after = j < s.size() && isCjk(s.at(j));
            // A full-width mark carries its own blank.
            static const QString wideMarks = QStringLiteral("\uFF0C\uFF1A\uFF1B\uFF01\uFF1F\u3001\u3002");
            const bool markBefore = !out.isEmpty() && wideMarks.contains(out.back());
            // An ellipsis of dots read with a gap in it (".. .").
            const bool dots = !out.isEmpty() && out.back() == QLatin1Char('.') && j < s.size() &&
                              s.at(j) == QLatin1Char('.') && (out.size() >= 2 && out.at(out.size() - 2) == QLatin1Char('.'));
            if (!(before && after) && !dots && !markBefore)
                out += QLatin1Char(' ');
            i = j - 1;
            continue;
        }
        // The last dot of an ellipsis read as a comma or a full stop.
        if (c == QChar(0xFF0C) || c == QChar(0x3002) || c == QLatin1Char(',')) {
            const QString head = QStringView(out).trimmed().toString();
            if (head.endsWith(QLatin1String("..")) && !head.endsWith(QLatin1String("..."))) {
                out = head + QLatin1Char('.');
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString lettersOfL(const QString& run, const QString& again)
{
    std::vector<int> at;  // the run's symbols, without its spaces
    QString a, b;
    for (int i = 0; i < run.size(); ++i) {
        if (!run.at(i).isSpace()) {
            at.push_back(i);
            a += run.at(i);
        }
    }
    for (QChar c : again) {
        if (!c.isSpace())
            b += c;
    }
    const int n = int(a.size()), m = int(b.size());
    if (n == 0 || m == 0 || n > 400 || m > 400)
        return run;
    const auto ell = [](QChar c) { return c == QLatin1Char('L') || c == QLatin1Char('l'); };
    const auto cost = [&](int i, int j) { return a.at(i) == b.at(j) || (ell(a.at(i)) && ell(b.at(j))) ? 0 : 1; };
    std::vector<int> d(size_t(n + 1) * size_t(m + 1));
    const auto D = [&](int i, int j) -> int& { return d[size_t(i) * size_t(m + 1) + size_t(j)]; };
    for (int i = 0; i <= n; ++i)
        D(i, 0) = i;
    for (int j = 0; j <= m; ++j)
        D(0, j) = j;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= m; ++j)
            D(i, j) = std::min({D(i - 1, j) + 1, D(i, j - 1) + 1, D(i - 1, j - 1) + cost(i - 1, j - 1)});
    }
    if (D(n, m) * 4 > std::max(n, m))
        return run;
    QString out = run;
    for (int i = n, j = m; i > 0 && j > 0;) {
        if (D(i, j) == D(i - 1, j - 1) + cost(i - 1, j - 1)) {
            if (ell(a.at(i - 1)) && ell(b.at(j - 1)))
                out[at[size_t(i - 1)]] = b.at(j - 1);
            --i;
            --j;
        } else if (D(i, j) == D(i - 1, j) + 1) {
            --i;
        } else {
            --j;
        }
    }
    return out;
}

QString hyphensOfEnglish(const QString& run, const QString& again)
{
    // Per reading: its symbols but spaces and hyphens, and per gap before,
    // between and after them the hyphens in it and whether a space is.
    struct Gap {
        int hyphens = 0;
        bool blank = false;
    };
    const auto parted = [](const QString& t, QString* symbols, std::vector<Gap>* gaps, bool english) {
        gaps->assign(1, Gap{});
        for (int i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i);
            // English reads an option's two hyphens before its name as a
            // dash ("—poweroff").
            const bool option = english && (c == QChar(0x2014) || c == QChar(0x2013)) &&
                                (i == 0 || t.at(i - 1).isSpace()) && i + 1 < t.size() && t.at(i + 1).isLetter();
            if (option) {
                gaps->back().hyphens += 2;
            } else if (c == QLatin1Char('-')) {
                ++gaps->back().hyphens;
            } else if (c.isSpace()) {
                gaps->back().blank = true;
            } else {
                *symbols += c;
                gaps->push_back(Gap{});
            }
        }
    };
    QString a, b;
    std::vector<Gap> ga, gb;
    parted(run, &a, &ga, false);
    parted(again, &b, &gb, true);
    // English, unsure of such a run, takes small letters for capitals
    // ("--Major-os-version"): the run keeps its own letters.
    if (a.compare(b, Qt::CaseInsensitive) != 0 || a.isEmpty())
        return run;
    // Only inside a word: a hyphen read for a space is the English model's
    // guess as often as a mark of the screen's. English puts a space after
    // a hyphen inside a word at times ("--adjust- vma"), which is left out.
    std::vector<int> more(ga.size(), 0);
    bool any = false;
    for (size_t k = 0; k < ga.size(); ++k) {
        if (gb[k].hyphens > ga[k].hyphens && !ga[k].blank) {
            more[k] = gb[k].hyphens - ga[k].hyphens;
            any = true;
        }
    }
    if (!any)
        return run;
    QString out;
    size_t k = 0;  // the gap `out` stands in
    const auto put = [&] {
        out += QString(more[k], QLatin1Char('-'));
        more[k] = 0;
    };
    for (QChar c : run) {
        if (c == QLatin1Char('-')) {
            put();  // with the gap's own hyphens
        } else if (!c.isSpace()) {
            put();
            ++k;
        }
        out += c;
    }
    put();
    return out;
}

namespace {
bool isIdeograph(QChar c)
{
    return !c.isSurrogate() && containsIdeographs(QString(c));
}
}  // namespace

SureText surerIdeographs(const SureText& base, const SureText& other, float margin)
{
    const QString& a = base.text;
    const QString& b = other.text;
    const auto ideographs = [](const QString& t) {
        return int(std::count_if(t.begin(), t.end(), isIdeograph));
    };
    if (a == b || base.confidence.size() != size_t(ideographs(a)) || other.confidence.size() != size_t(ideographs(b)))
        return base;
    // The longest common subsequence of the two, from the ends backwards,
    // so that the walk below goes forwards.
    const int n = int(a.size()), m = int(b.size());
    std::vector<int> common(size_t(n + 1) * size_t(m + 1), 0);
    const auto at = [&](int i, int j) -> int& { return common[size_t(i) * size_t(m + 1) + size_t(j)]; };
    for (int i = n - 1; i >= 0; --i) {
        for (int j = m - 1; j >= 0; --j)
            at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
    SureText out;
    int i = 0, j = 0, ka = 0, kb = 0;  // ka, kb: ideographs passed on each side
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            if (isIdeograph(a[i]))
                out.confidence.push_back(std::max(base.confidence[size_t(ka++)], other.confidence[size_t(kb++)]));
            out.text += a[i];
            ++i;
            ++j;
            continue;
        }
        // The stretch where the two differ, up to the next symbol they share.
        const int i0 = i, j0 = j;
        while (i < n || j < m) {
            if (i < n && j < m && a[i] == b[j])
                break;
            if (j >= m || (i < n && at(i + 1, j) >= at(i, j + 1)))
                ++i;
            else
                ++j;
        }
        const QStringView sa = QStringView(a).mid(i0, i - i0), sb = QStringView(b).mid(j0, j - j0);
        const bool alike = sa.size() == sb.size() && std::all_of(sa.begin(), sa.end(), isIdeograph) &&
                           std::all_of(sb.begin(), sb.end(), isIdeograph);
        float sureA = 0, sureB = 0;
        if (alike) {
            for (int k = 0; k < int(sa.size()); ++k) {
                sureA += base.confidence[size_t(ka + k)];
                sureB += other.confidence[size_t(kb + k)];
            }
        }
        const bool take = alike && sureB > sureA + margin * float(sa.size());
        out.text += take ? sb : sa;
        const SureText& from = take ? other : base;
        const int k0 = take ? kb : ka, k1 = k0 + ideographs((take ? sb : sa).toString());
        out.confidence.insert(out.confidence.end(), from.confidence.begin() + k0, from.confidence.begin() + k1);
        ka += ideographs(sa.toString());
        kb += ideographs(sb.toString());
    }
    return out;
}

QString marksAtIdeographsFromPicture(const QString& line, const std::vector<std::string>& marks, std::vector<bool>* set)
{
    std::vector<int> at;  // the index in `line` of each ideograph, in order
    for (int k = 0; k < line.size(); ++k) {
        if (containsIdeographs(QString(line.at(k))))
            at.push_back(k);
    }
    if (set)
        set->assign(at.size(), false);
    if (at.empty() || at.size() != marks.size())
        return line;
    QString out = line;
    const auto place = [&](size_t k, int i, const QString& mark) {
        out.replace(i, 1, mark);
        if (set)
            (*set)[k] = true;
    };
    // Right to left, so that the indices before stay.
    for (size_t k = at.size(); k-- > 0;) {
        const int i = at[k];
        const QString mark = QString::fromStdString(marks[k]);
        if (mark == QLatin1String("*")) {
            place(k, i, mark);
        } else if (mark.endsWith(QLatin1Char('%')) && i > 0) {
            if (out.at(i - 1).isDigit())
                place(k, i, mark);
            else if (out.at(i - 1) == QLatin1Char(' ') && i > 1 && out.at(i - 2).isDigit())
                place(k, i, QStringLiteral("%"));
        }
    }
    return out;
}

QString closingBracketAtEndFromPicture(const QString& line, const std::vector<BracketWidth>& brackets, bool endsLine)
{
    if (!endsLine || brackets.empty() || brackets.back().opening || line.isEmpty())
        return line;
    const qsizetype full = line.lastIndexOf(QChar(0xFF08)), half = line.lastIndexOf(QLatin1Char('('));
    if (full < 0 && half < 0)
        return line;
    const QString closed = line + (full > half ? QChar(0xFF09) : QChar(QLatin1Char(')')));
    return roundBracketPlaces(closed, brackets).empty() ? line : closed;
}

}  // namespace tessary::ocrengine
