// Codex's config.toml: a statement-level TOML scanner that cuts the text into
// tables without interpreting values, and the install, remove and check of
// our [mcp_servers.<entry>] table. Every line outside our table is written
// back as it was.

#include "mcp/setup/mcpsetup.h"
#include "mcp/setup/mcpsetup_p.h"

#include "core/logging.h"
#include "core/pathdisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <algorithm>
#include <vector>

namespace tessary::mcpsetup {

namespace {

// Sorts the lines of a TOML text by kind, finds its table headers and key/value statements, and
// uses them to take out or append one table. parseWithKinds runs TomlScanner over the split lines
// and cuts them at the headers into sections; install, remove and check all start from that cut.
// keptLines also needs the kinds, to tell a real comment from a line inside a multi-line value.
// When the scan fails, the error travels in TomlDoc and all three stop on it. Install scans its
// own result again before the file is written.
enum class LineKind { Continuation, Blank, Comment, Header, Statement };

// Scans the text joined with "\n" (the document's own line separator taken
// out). Only statements are recognised; values are skipped by their syntax,
// so a "[" inside a multi-line string, an array or an inline table never
// looks like a header.
class TomlScanner
{
public:
    // Offsets into the joined text, one per line: the lines "a", "bc" and "" start at 0, 2 and 5,
    // the 1 added each time being the "\n" between them.
    TomlScanner(const QStringList& lines) : m_lines(lines)
    {
        m_lineStarts.reserve(lines.size());
        qsizetype offset = 0;
        for (const QString& line : lines) {
            m_lineStarts.push_back(offset);
            offset += line.size() + 1;
        }
        m_s = lines.join(QLatin1Char('\n'));
        // Lines start as Continuation, and one is changed only where a blank, comment, header or
        // statement begins. What remains at the end lies inside multi-line values.
        m_kinds.assign(lines.size(), LineKind::Continuation);
    }

    // Each turn of the loop begins between statements and handles one piece. header() and
    // assignment() move pos past their line themselves, and leave it alone when they fail.
    bool run()
    {
        qsizetype pos = 0;
        const qsizetype n = m_s.size();
        while (pos < n) {
            pos = skipSpaces(pos);
            const int line = lineOf(pos);
            const bool atLineStart = startsPhysicalLine(pos);
            if (pos >= n)
                break;
            const QChar c = m_s.at(pos);
            // The line break after a comment arrives here too. It is not at the line's start, so
            // the line stays a Comment and does not become Blank.
            if (c == QLatin1Char('\n')) {
                if (atLineStart)
                    m_kinds[line] = LineKind::Blank;
                ++pos;
                continue;
            }
            if (c == QLatin1Char('#')) {
                if (atLineStart)
                    m_kinds[line] = LineKind::Comment;
                pos = skipToLineEnd(pos);
                continue;
            }
            // In a text split at "\r\n", a lone "\n" stays inside a line of the list. A header
            // after it has no line of its own to cut at, so the scan refuses the text.
            if (c == QLatin1Char('[')) {
                if (!atLineStart)
                    return fail(line, false);
                if (!header(pos, line))
                    return false;
                continue;
            }
            if (!assignment(pos, line, atLineStart))
                return false;
        }
        // The last (possibly empty) line after the final separator.
        if (!m_lines.isEmpty() && m_lines.constLast().trimmed().isEmpty()
            && m_kinds[m_lines.size() - 1] == LineKind::Continuation)
            m_kinds[m_lines.size() - 1] = LineKind::Blank;
        return true;
    }

    // `line` is an index into the list of lines, from 0, at which parseWithKinds cuts.
    struct Header {
        int line;
        QStringList path;
        bool isArray;
    };

    // Complete only when run() returned true; after a failure they hold what was found up to the
    // fault.
    QList<Header> headers;
    QList<TomlAssignment> assignments;
    QString error;
    const std::vector<LineKind>& kinds() const { return m_kinds; }

private:
    // Returns false so that callers can return its result directly. `line` is where the statement
    // began, not where the scan stopped, and is shown counted from 1.
    bool fail(int line, bool unterminated)
    {
        error = unterminated
                    ? QObject::tr("第 %1 行开始的字符串、数组或内联表没有结束").arg(line + 1)
                    : QObject::tr("第 %1 行不是可识别的 TOML 语句").arg(line + 1);
        return false;
    }

    int lineOf(qsizetype pos) const
    {
        auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), pos);
        return int(std::max<std::ptrdiff_t>(0, (it - m_lineStarts.begin()) - 1));
    }

    // Only white space stands between the line's start and pos.
    bool startsPhysicalLine(qsizetype pos) const
    {
        const int line = lineOf(pos);
        for (qsizetype i = m_lineStarts[line]; i < pos && i < m_s.size(); ++i) {
            if (!isSpace(m_s.at(i)))
                return false;
        }
        return true;
    }

    // U+FEFF counts as white space, so a byte-order mark in front of the first header does not
    // hide it.
    static bool isSpace(QChar c)
    {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QChar(0xFEFF);
    }

    qsizetype skipSpaces(qsizetype pos) const
    {
        while (pos < m_s.size() && isSpace(m_s.at(pos)))
            ++pos;
        return pos;
    }

    // Stops on the line break, not after it: run() and skipFiller still have to see it.
    qsizetype skipToLineEnd(qsizetype pos) const
    {
        while (pos < m_s.size() && m_s.at(pos) != QLatin1Char('\n'))
            ++pos;
        return pos;
    }

    // White space, line breaks and comments inside arrays and inline tables.
    qsizetype skipFiller(qsizetype pos) const
    {
        for (;;) {
            pos = skipSpaces(pos);
            if (pos >= m_s.size())
                return pos;
            if (m_s.at(pos) == QLatin1Char('\n')) {
                ++pos;
            } else if (m_s.at(pos) == QLatin1Char('#')) {
                pos = skipToLineEnd(pos);
            } else {
                return pos;
            }
        }
    }

    // After a statement: white space, an optional comment, then the line's end.
    bool endOfStatement(qsizetype* pos, int line)
    {
        // Text after a closed string or header, as in `a = "x" y`, fails here. On success *pos is
        // past the line break, so the next statement begins at a line's start.
        qsizetype p = skipSpaces(*pos);
        if (p < m_s.size() && m_s.at(p) == QLatin1Char('#'))
            p = skipToLineEnd(p);
        if (p < m_s.size() && m_s.at(p) != QLatin1Char('\n'))
            return fail(line, false);
        *pos = p < m_s.size() ? p + 1 : p;
        return true;
    }

    // Takes more characters than TOML allows in a bare key; white space and the characters listed
    // below end it.
    static bool isBareKeyChar(QChar c)
    {
        if (isSpace(c))
            return false;
        switch (c.unicode()) {
        case '.': case '=': case '[': case ']': case '#': case '"': case '\'':
        case '{': case '}': case ',': case '\n':
            return false;
        default:
            return true;
        }
    }

    // A basic string's escapes, for keys (values are only skipped).
    static QString unescapeBasic(const QString& raw)
    {
        QString out;
        out.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QChar c = raw.at(i);
            // A backslash with nothing after it is kept as it is.
            if (c != QLatin1Char('\\') || i + 1 >= raw.size()) {
                out.append(c);
                continue;
            }
            const QChar e = raw.at(++i);
            switch (e.unicode()) {
            case 'n': out.append(QLatin1Char('\n')); break;
            case 't': out.append(QLatin1Char('\t')); break;
            case 'r': out.append(QLatin1Char('\r')); break;
            case 'b': out.append(QLatin1Char('\b')); break;
            case 'f': out.append(QLatin1Char('\f')); break;
            case 'e': out.append(QChar(0x1B)); break;
            case 'u':
            case 'U': {
                const int len = e == QLatin1Char('u') ? 4 : 8;
                bool ok = false;
                const uint code = raw.mid(i + 1, len).toUInt(&ok, 16);
                if (ok) {
                    const char32_t cp = code;
                    out.append(QString::fromUcs4(&cp, 1));
                    i += len;
                } else {
                    out.append(e);
                }
                break;
            }
            default: out.append(e); break;
            }
        }
        return out;
    }

    // A dotted key; stops after the last component.
    bool key(qsizetype* pos, QStringList* parts, int line)
    {
        // Quoted and bare parts may mix, with white space around the dots: `a . "b.c"` gives "a"
        // and "b.c". White space after the last part is skipped too, so the caller finds "=" or
        // "]" at *pos.
        qsizetype p = *pos;
        for (;;) {
            p = skipSpaces(p);
            if (p >= m_s.size())
                return fail(line, false);
            const QChar c = m_s.at(p);
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                const qsizetype start = p + 1;
                qsizetype q = start;
                while (q < m_s.size() && m_s.at(q) != c && m_s.at(q) != QLatin1Char('\n')) {
                    // Steps over an escaped character, so that \" does not end the key. A literal
                    // key has no escapes, and a line break is left for the test below to refuse.
                    if (c == QLatin1Char('"') && m_s.at(q) == QLatin1Char('\\')
                        && q + 1 < m_s.size() && m_s.at(q + 1) != QLatin1Char('\n'))
                        ++q;
                    ++q;
                }
                if (q >= m_s.size() || m_s.at(q) != c)
                    return fail(line, false);
                const QString raw = m_s.mid(start, q - start);
                parts->append(c == QLatin1Char('"') ? unescapeBasic(raw) : raw);
                p = q + 1;
            } else {
                const qsizetype start = p;
                while (p < m_s.size() && isBareKeyChar(m_s.at(p)))
                    ++p;
                // An empty bare part, as in `a..b` or a line that begins with "=", is no key; a
                // quoted empty one is accepted.
                if (p == start)
                    return fail(line, false);
                parts->append(m_s.mid(start, p - start));
            }
            p = skipSpaces(p);
            if (p < m_s.size() && m_s.at(p) == QLatin1Char('.')) {
                ++p;
                continue;
            }
            *pos = p;
            return true;
        }
    }

    bool header(qsizetype& pos, int line)
    {
        // Tested first, because "[[" also begins with the "[" of a plain table.
        const bool isArray = m_s.mid(pos, 2) == QLatin1String("[[");
        qsizetype p = pos + (isArray ? 2 : 1);
        QStringList path;
        if (!key(&p, &path, line))
            return false;
        const QLatin1String close = isArray ? QLatin1String("]]") : QLatin1String("]");
        if (m_s.mid(p, close.size()) != close)
            return fail(line, false);
        p += close.size();
        if (!endOfStatement(&p, line))
            return false;
        // State changes only from here on, when the whole line has proved good.
        m_kinds[line] = LineKind::Header;
        headers.append({line, path, isArray});
        // Put in front of the keys that follow, until the next header.
        m_currentTable = path;
        pos = p;
        return true;
    }

    // Below [mcp_servers.x], `env.A = "1"` gives the key env, A and the full path mcp_servers, x,
    // env, A.
    bool assignment(qsizetype& pos, int line, bool atLineStart)
    {
        qsizetype p = pos;
        QStringList k;
        if (!key(&p, &k, line))
            return false;
        if (p >= m_s.size() || m_s.at(p) != QLatin1Char('='))
            return fail(line, false);
        ++p;
        p = skipSpaces(p);
        const qsizetype valueStart = p;
        if (!value(&p, line, 0))
            return false;
        // Taken before endOfStatement moves p, so a comment after the value stays out of
        // valueText.
        const qsizetype valueEnd = p;
        if (!endOfStatement(&p, line))
            return false;
        // Only the first line of a multi-line value is marked. The others stay Continuation, so a
        // "# ..." inside a string is not taken for a comment.
        if (atLineStart)
            m_kinds[line] = LineKind::Statement;
        TomlAssignment a;
        // The index of the latest header, or -1 before the first. It is also the index in
        // TomlDoc::sections, since parseWithKinds makes one section for each header, in order.
        a.section = int(headers.size()) - 1;
        a.key = k;
        a.fullPath = m_currentTable + k;
        a.valueText = m_s.mid(valueStart, valueEnd - valueStart).trimmed();
        assignments.append(a);
        pos = p;
        return true;
    }

    // Moves *pos past one value and learns only where it ends. Arrays and inline tables call it
    // again for their items, with the line of the outer statement for messages.
    bool value(qsizetype* pos, int line, int depth)
    {
        // Each level of nesting is one recursive call, so a long run of "[" would otherwise use up
        // the stack.
        if (depth > 200)
            return fail(line, false);
        qsizetype p = skipSpaces(*pos);
        const qsizetype n = m_s.size();
        if (p >= n)
            return fail(line, false);
        const QChar c = m_s.at(p);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const bool basic = c == QLatin1Char('"');
            const QString triple(3, c);
            // Has to come before the one-line case, which would read the first two quotes as an
            // empty string and trip over the third.
            if (m_s.mid(p, 3) == triple) {
                p += 3;
                for (;;) {
                    if (p >= n)
                        return fail(line, true);
                    // Skips the escaped character too, so \""" does not close the string at its
                    // first quote. p may pass the end here; the test at the top of the loop
                    // catches that.
                    if (basic && m_s.at(p) == QLatin1Char('\\')) {
                        p += 2;
                        continue;
                    }
                    if (m_s.mid(p, 3) == triple) {
                        p += 3;
                        // Up to two quotes may close the content itself.
                        for (int extra = 0; extra < 2 && p < n && m_s.at(p) == c; ++extra)
                            ++p;
                        break;
                    }
                    ++p;
                }
            } else {
                ++p;
                for (;;) {
                    if (p >= n || m_s.at(p) == QLatin1Char('\n'))
                        return fail(line, false);
                    // An escape never reaches past the line: a one-line string
                    // that ends in a backslash is unterminated.
                    if (basic && m_s.at(p) == QLatin1Char('\\')) {
                        if (p + 1 >= n || m_s.at(p + 1) == QLatin1Char('\n'))
                            return fail(line, false);
                        p += 2;
                        continue;
                    }
                    if (m_s.at(p) == c) {
                        ++p;
                        break;
                    }
                    ++p;
                }
            }
            *pos = p;
            return true;
        }
        // An array or an inline table: the same list, the table's items keyed.
        if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
            const bool keyed = c == QLatin1Char('{');
            const QChar close = keyed ? QLatin1Char('}') : QLatin1Char(']');
            p = skipFiller(p + 1);
            // At the top of each round p is on an item or on the closing bracket. A comma leads
            // back here, so `[1, 2, ]` with its trailing comma is accepted.
            for (;;) {
                if (p >= n)
                    return fail(line, true);
                if (m_s.at(p) == close) {
                    *pos = p + 1;
                    return true;
                }
                if (keyed) {
                    QStringList k;
                    if (!key(&p, &k, line))
                        return false;
                    if (p >= n || m_s.at(p) != QLatin1Char('='))
                        return fail(line, false);
                    ++p;
                }
                if (!value(&p, line, depth + 1))
                    return false;
                p = skipFiller(p);
                if (p >= n)
                    return fail(line, true);
                if (m_s.at(p) == QLatin1Char(',')) {
                    p = skipFiller(p + 1);
                } else if (m_s.at(p) != close) {
                    // Two items without a comma between them, as in `["a" "b"]`.
                    return fail(line, false);
                }
            }
        }
        // A number, boolean or date: up to the next delimiter.
        const qsizetype start = p;
        // White space does not end the value, so the date `1979-05-27 07:32:00` is one piece. Its
        // text is not checked for being a number, boolean or date.
        while (p < n) {
            const QChar d = m_s.at(p);
            if (d == QLatin1Char(',') || d == QLatin1Char(']') || d == QLatin1Char('}')
                || d == QLatin1Char('#') || d == QLatin1Char('\n') || d == QLatin1Char('[')
                || d == QLatin1Char('{') || d == QLatin1Char('"') || d == QLatin1Char('\''))
                break;
            ++p;
        }
        // Refuses `a =` with nothing after it, and `[,]`.
        if (m_s.mid(start, p - start).trimmed().isEmpty())
            return fail(line, false);
        *pos = p;
        return true;
    }

    // A reference, not a copy: the list has to outlive the scanner.
    const QStringList& m_lines;
    std::vector<qsizetype> m_lineStarts;
    QString m_s;
    std::vector<LineKind> m_kinds;
    QStringList m_currentTable;
};

// The path of a header line by itself, for text the scanner gave up on.
QStringList naiveHeaderPath(const QString& trimmed, bool isArray)
{
    // `[a."b.c"] # x` gives "a" and "b.c": the last closing bracket ends the path, and dots inside
    // quotes do not split it. Escapes are not decoded. Without a closing bracket the path is
    // empty.
    const QString close = isArray ? QStringLiteral("]]") : QStringLiteral("]");
    const int open = isArray ? 2 : 1;
    const qsizetype at = trimmed.lastIndexOf(close);
    if (at < open)
        return {};
    const QString inner = trimmed.mid(open, at - open);
    QStringList parts;
    QString current;
    // The quote that is open now, or null outside quotes.
    QChar quote;
    for (const QChar c : inner) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                current.append(c);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('.')) {
            parts.append(current.trimmed());
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts.append(current.trimmed());
    return parts;
}

// headerLines runs parallel to doc.sections. A section's header line plus an offset into its lines
// gives the index into kinds.
struct ParsedToml {
    TomlDoc doc;
    std::vector<LineKind> kinds;  // per line of the whole text
    QList<int> headerLines;       // line index of each section's header
};

ParsedToml parseWithKinds(const QString& text)
{
    ParsedToml out;
    TomlDoc& doc = out.doc;
    // One "\r\n" anywhere makes it the separator for the whole text.
    doc.eol = text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // Empty parts are kept, so joining with the same separator gives back the text exactly. A text
    // that ends in a line break has an empty last line.
    const QStringList lines = text.split(doc.eol, Qt::KeepEmptyParts);

    TomlScanner scanner(lines);
    QList<QPair<int, QPair<QStringList, bool>>> headers;
    if (scanner.run()) {
        for (const auto& h : scanner.headers)
            headers.append({h.line, {h.path, h.isArray}});
        doc.assignments = scanner.assignments;
        out.kinds = scanner.kinds();
    } else {
        // Once the scan has failed, each line that begins with "[" is taken for a header, even
        // inside a string. Such sections are a guess, no assignments are given, and doc.error
        // tells callers not to write from them.
        doc.error = scanner.error;
        out.kinds.assign(lines.size(), LineKind::Continuation);
        for (int i = 0; i < lines.size(); ++i) {
            const QString t = lines.at(i).trimmed();
            if (t.startsWith(QLatin1Char('['))) {
                const bool isArray = t.startsWith(QLatin1String("[["));
                headers.append({i, {naiveHeaderPath(t, isArray), isArray}});
            }
        }
    }

    const int first = headers.isEmpty() ? int(lines.size()) : headers.first().first;
    doc.preamble = lines.mid(0, first);
    for (int h = 0; h < headers.size(); ++h) {
        const int start = headers.at(h).first;
        const int end = h + 1 < headers.size() ? headers.at(h + 1).first : int(lines.size());
        TomlSection section;
        section.path = headers.at(h).second.first;
        section.isArray = headers.at(h).second.second;
        section.lines = lines.mid(start, end - start);
        doc.sections.append(section);
        out.headerLines.append(start);
    }
    return out;
}

bool isBlank(const QString& line)
{
    return line.trimmed().isEmpty();
}

void trimTrailingBlank(QStringList* lines)
{
    while (!lines->isEmpty() && isBlank(lines->constLast()))
        lines->removeLast();
}

// The preamble and every table but ours. Comment and blank lines at the end
// of one of our tables belong to the header that follows, so they stay.
QStringList keptLines(const ParsedToml& parsed, const QString& name, bool* droppedAny)
{
    // Expects a parse without error, since after a failed scan every kind is Continuation and no
    // comment would be kept.
    const TomlDoc& doc = parsed.doc;
    QStringList out = doc.preamble;
    *droppedAny = false;
    for (int i = 0; i < doc.sections.size(); ++i) {
        const TomlSection& section = doc.sections.at(i);
        if (!tomlSectionIsOurs(section, name)) {
            out += section.lines;
            continue;
        }
        *droppedAny = true;
        // No header follows our last table, so its trailing comments and blank lines go with it.
        if (i + 1 >= doc.sections.size())
            continue;
        const int base = parsed.headerLines.at(i);
        int keepFrom = int(section.lines.size());
        // Walks back from the end, never past the header at 0. For header, command, blank line, "#
        // next", keepFrom goes from 4 to 2 and the last two lines stay.
        while (keepFrom > 1) {
            // Asks for the kind and not the text, because a line in a multi-line string can look
            // like a comment.
            const LineKind kind = parsed.kinds[base + keepFrom - 1];
            if (kind != LineKind::Blank && kind != LineKind::Comment)
                break;
            --keepFrom;
        }
        out += section.lines.mid(keepFrom);
    }
    return out;
}

// Our entry defined outside our own tables (dotted keys, an inline table, a
// table array): adding our table beside it would define it twice.
QString otherDefinition(const TomlDoc& doc, const QString& name)
{
    // Returns the path to name in the message, or an empty string when there is no clash.
    const QString top = QStringLiteral("mcp_servers");
    // Statements in our own tables are passed over, since an install replaces those tables.
    for (const TomlAssignment& a : doc.assignments) {
        if (a.section >= 0 && tomlSectionIsOurs(doc.sections.at(a.section), name))
            continue;
        // `mcp_servers = { ... }` clashes whatever it holds: an inline table cannot be extended by
        // a table header later on.
        if (a.fullPath.size() == 1 && a.fullPath.first() == top)
            return top;
        // Finds `mcp_servers.x.command = ...` in the preamble as well as `x = { ... }` below
        // [mcp_servers], because both have the same first two path parts.
        if (a.fullPath.size() >= 2 && a.fullPath.at(0) == top && a.fullPath.at(1) == name)
            return a.fullPath.mid(0, 2).join(QLatin1Char('.'));
    }
    // The loop above sees only statements. [[mcp_servers]] and an empty [[mcp_servers.x]] are
    // found by their headers, as are arrays deeper below our name.
    for (const TomlSection& s : doc.sections) {
        if (!s.isArray || s.path.isEmpty() || s.path.first() != top)
            continue;
        if (s.path.size() == 1)
            return top;
        if (s.path.at(1) == name)
            return s.path.mid(0, 2).join(QLatin1Char('.'));
    }
    return QString();
}

// Ends the text with one line break. An empty list would give a lone line break, so tomlRemove
// handles that case itself.
QString joinLines(const QStringList& lines, const QString& eol)
{
    return lines.join(eol) + eol;
}

}  // namespace

TomlDoc tomlParse(const QString& text)
{
    return parseWithKinds(text).doc;
}

bool tomlSectionIsOurs(const TomlSection& section, const QString& name)
{
    // Two parts or more, so [mcp_servers.x.env] goes together with [mcp_servers.x], while
    // [mcp_servers] itself is not ours. Table arrays are left to otherDefinition.
    return !section.isArray && section.path.size() >= 2 && section.path.at(0) == QLatin1String("mcp_servers")
           && section.path.at(1) == name;
}

QString tomlReadStringValue(const QString& valueText)
{
    const QString v = valueText.trimmed();
    // Reads up to the first quote that is not escaped, so "C:\\x" gives C:\x. A triple-quoted
    // value ends at its second quote and reads as empty.
    if (v.startsWith(QLatin1Char('"'))) {
        QString out;
        for (qsizetype i = 1; i < v.size(); ++i) {
            const QChar c = v.at(i);
            if (c == QLatin1Char('"'))
                break;
            if (c != QLatin1Char('\\')) {
                out.append(c);
                continue;
            }
            if (i + 1 >= v.size()) {
                out.append(c);
                break;
            }
            const QChar e = v.at(++i);
            if (e == QLatin1Char('n'))
                out.append(QLatin1Char('\n'));
            else if (e == QLatin1Char('t'))
                out.append(QLatin1Char('\t'));
            else
                out.append(e);
        }
        return out;
    }
    // No escapes in a literal string: 'C:\bin' keeps its backslash.
    if (v.startsWith(QLatin1Char('\'')) && v.size() > 1) {
        const qsizetype close = v.indexOf(QLatin1Char('\''), 1);
        return close < 0 ? QString() : v.mid(1, close - 1);
    }
    return QString();
}

// Called by installToFile once the sidecar is known to exist; that is not tested again here. Our
// old tables are cut out and a new one goes at the end, so a second install replaces the entry and
// does not add another.
InstallResult tomlInstall(const QString& path)
{
    InstallResult res;
    res.path = path;
    const QString name = serverEntryName();

    QByteArray bytes;
    if (!prepareInstall(path, res, &bytes))
        return res;
    QString text;
    // The text is written back through QString, so bytes that are not valid UTF-8 would come out
    // changed.
    if (!bytes.isEmpty() && !decodeUtf8Strict(bytes, &text)) {
        res.error = QObject::tr("原文件不是有效的 UTF-8 文本（已备份到 %1，未修改原文件）").arg(res.backupPath);
        return res;
    }

    QStringList out;
    // For a new or empty file; an existing one keeps its own separator.
    QString eol = QStringLiteral("\n");
    if (!text.isEmpty()) {
        const ParsedToml parsed = parseWithKinds(text);
        eol = parsed.doc.eol;
        if (!parsed.doc.error.isEmpty()) {
            res.error = QObject::tr("原文件 TOML 无法可靠解析：%1（已备份到 %2，未修改原文件）")
                            .arg(parsed.doc.error, res.backupPath);
            return res;
        }
        // Asked before the cut, since a second definition would make the file invalid TOML, which
        // a scan of statements alone does not notice.
        const QString clash = otherDefinition(parsed.doc, name);
        if (!clash.isEmpty()) {
            res.error = QObject::tr("原文件已用其他形式（内联表、点号键或表数组）定义了 %1（已备份到 %2，未修改原文件）")
                            .arg(clash, res.backupPath);
            return res;
        }
        bool dropped = false;
        out = keptLines(parsed, name, &dropped);
        res.replaced = dropped;
        // Leaves exactly one blank line before our table, so repeated installs do not pile up
        // blank lines. When nothing else is kept, our table opens the file.
        trimTrailingBlank(&out);
        if (!out.isEmpty())
            out.append(QString());
    }
    // At the end our header cannot capture keys of the user's, since a TOML key belongs to the
    // last header above it.
    out += codexOurSectionLines();
    const QString result = joinLines(out, eol);

    // Never hand Codex a file it cannot read: what we cut must scan cleanly.
    if (!tomlParse(result).error.isEmpty()) {
        res.error = QObject::tr("原文件 TOML 无法可靠解析：%1（已备份到 %2，未修改原文件）")
                        .arg(tomlParse(result).error, res.backupPath);
        return res;
    }

    if (!writeClientFile(path, result.toUtf8(), "MCP install write failed (toml)", res))
        return res;
    res.ok = true;
    qCInfo(txService).noquote()
        << QStringLiteral("MCP install OK (toml) · entry=%1 · path=%2 · replaced=%3 · backup=%4")
               .arg(name, path, res.replaced ? QStringLiteral("yes") : QStringLiteral("no"),
                    res.backupPath.isEmpty() ? QStringLiteral("(none — new file)") : res.backupPath);
    return res;
}

// A missing file, an empty one or one without our table is a success with nothing written.
// `replaced` is true only when a table was taken out.
InstallResult tomlRemove(const QString& path)
{
    InstallResult res;
    res.path = path;
    const QString name = serverEntryName();

    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0) {
        res.ok = true;
        return res;
    }
    QByteArray bytes;
    if (!readWhole(path, &bytes)) {
        res.error = QObject::tr("无法读取：%1").arg(pathdisplay::forDisplay(path));
        return res;
    }
    // The size above is what the system reports; a file can claim a size and still read as empty.
    if (bytes.isEmpty()) {
        res.ok = true;
        return res;
    }
    QString text;
    if (!decodeUtf8Strict(bytes, &text)) {
        res.error = QObject::tr("原文件不是有效的 UTF-8 文本，未改动");
        return res;
    }
    const ParsedToml parsed = parseWithKinds(text);
    // The sections are only a guess after a failed scan, and cutting by them could take lines of
    // the user's.
    if (!parsed.doc.error.isEmpty()) {
        res.error = QObject::tr("原文件 TOML 无法可靠解析：%1，未改动").arg(parsed.doc.error);
        return res;
    }
    bool dropped = false;
    QStringList out = keptLines(parsed, name, &dropped);
    if (!dropped) {
        res.ok = true;
        return res;
    }
    // Made only now that a table is known to go, so a removal that changes nothing leaves no
    // backup behind.
    const QString backup = uniqueBackupPath(path);
    if (!writeBackup(path, bytes, backup)) {
        res.error = QObject::tr("备份失败：%1").arg(backup);
        return res;
    }
    res.backupPath = backup;
    trimTrailingBlank(&out);
    // When ours was the only content the file is written empty; it is not deleted.
    const QString result = out.isEmpty() ? QString() : joinLines(out, parsed.doc.eol);

    if (!writeClientFile(path, result.toUtf8(), "MCP remove write failed (toml)", res))
        return res;
    res.ok = true;
    res.replaced = true;
    qCInfo(txService).noquote() << QStringLiteral("MCP remove OK (toml) · entry=%1 · path=%2 · backup=%3")
                                       .arg(name, path, backup);
    return res;
}

// Changes nothing. A file that is missing, empty or without our table returns the check as
// constructed, while one that cannot be read, decoded or scanned is Unreadable.
IntegrationCheck tomlCheck(const QString& path)
{
    IntegrationCheck check;
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0)
        return check;
    QByteArray bytes;
    if (!readWhole(path, &bytes)) {
        check.status = IntegrationStatus::Unreadable;
        return check;
    }
    if (bytes.isEmpty())
        return check;
    QString text;
    if (!decodeUtf8Strict(bytes, &text)) {
        check.status = IntegrationStatus::Unreadable;
        return check;
    }
    const TomlDoc doc = tomlParse(text);
    if (!doc.error.isEmpty()) {
        check.status = IntegrationStatus::Unreadable;
        return check;
    }
    const QString name = serverEntryName();
    // Kept as an index, because assignments name their table by its place in doc.sections.
    int ours = -1;
    for (int i = 0; i < doc.sections.size(); ++i) {
        const TomlSection& s = doc.sections.at(i);
        // Exactly two parts, unlike tomlSectionIsOurs: the command stands in [mcp_servers.x], and
        // a subtable such as its env must not be taken for it.
        if (!s.isArray && s.path.size() == 2 && s.path.at(0) == QLatin1String("mcp_servers") && s.path.at(1) == name) {
            ours = i;
            break;
        }
    }
    if (ours < 0)
        return check;
    for (const TomlAssignment& a : doc.assignments) {
        // The key is relative to the table, so `env.command` has two parts and does not match.
        if (a.section == ours && a.key == QStringList{QStringLiteral("command")}) {
            check.command = tomlReadStringValue(a.valueText);
            break;
        }
    }
    // Without a command, or with one that is no one-line string, statusForCommand gets an empty
    // string.
    check.status = statusForCommand(check.command);
    return check;
}

}  // namespace tessary::mcpsetup
