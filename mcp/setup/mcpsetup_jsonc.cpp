// JSON with comments and trailing commas, as Zed writes its settings file:
// read by blanking the comments out, and changed by editing the text in
// place, so the user's comments, order and layout stay as they were.

#include "mcp/setup/mcpsetup_p.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace tessary::mcpsetup {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The position after the string that opens at `p` (a '"').
qsizetype skipString(const QByteArray& t, qsizetype p)
{
    for (++p; p < t.size(); ++p) {
        if (t[p] == '\\')
            ++p;
        else if (t[p] == '"')
            return p + 1;
    }
    return t.size();
}

qsizetype skipSpace(const QByteArray& t, qsizetype p)
{
    while (p < t.size() && isSpace(t[p]))
        ++p;
    return p;
}

// One member of an object, as positions in the text.
struct Member {
    QString name;
    qsizetype keyStart = 0;
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
    qsizetype comma = -1;  // the comma after the value, -1 for none
};

struct ObjectSpan {
    qsizetype open = -1;   // the '{'
    qsizetype close = -1;  // the '}'
    QList<Member> members;
};

// Scans valid JSON with trailing commas allowed (comments already blanked).
class Scanner {
public:
    explicit Scanner(const QByteArray& text) : m_t(text) {}

    qsizetype skipValue(qsizetype p) const
    {
        p = skipSpace(m_t, p);
        if (p >= m_t.size())
            return p;
        const char c = m_t[p];
        if (c == '"')
            return skipString(m_t, p);
        if (c == '{' || c == '[') {
            int depth = 0;
            for (; p < m_t.size(); ++p) {
                const char d = m_t[p];
                if (d == '"') {
                    p = skipString(m_t, p) - 1;
                } else if (d == '{' || d == '[') {
                    ++depth;
                } else if (d == '}' || d == ']') {
                    if (--depth == 0)
                        return p + 1;
                }
            }
            return p;
        }
        while (p < m_t.size() && !isSpace(m_t[p]) && m_t[p] != ',' && m_t[p] != '}' && m_t[p] != ']')
            ++p;
        return p;
    }

    bool object(qsizetype open, ObjectSpan* out) const
    {
        if (open < 0 || open >= m_t.size() || m_t[open] != '{')
            return false;
        out->open = open;
        qsizetype p = skipSpace(m_t, open + 1);
        while (p < m_t.size() && m_t[p] != '}') {
            if (m_t[p] != '"')
                return false;
            Member m;
            m.keyStart = p;
            const qsizetype keyEnd = skipString(m_t, p);
            const QJsonArray key = QJsonDocument::fromJson('[' + jsonEscapeBoms(m_t.mid(p, keyEnd - p)) + ']').array();
            m.name = key.isEmpty() ? QString() : key.first().toString();
            p = skipSpace(m_t, keyEnd);
            if (p >= m_t.size() || m_t[p] != ':')
                return false;
            m.valueStart = skipSpace(m_t, p + 1);
            m.valueEnd = skipValue(m.valueStart);
            p = skipSpace(m_t, m.valueEnd);
            if (p < m_t.size() && m_t[p] == ',') {
                m.comma = p;
                p = skipSpace(m_t, p + 1);
            }
            out->members << m;
        }
        if (p >= m_t.size())
            return false;
        out->close = p;
        return true;
    }

private:
    const QByteArray& m_t;
};

qsizetype lineStart(const QByteArray& t, qsizetype p)
{
    while (p > 0 && t[p - 1] != '\n')
        --p;
    return p;
}

// The white space before `p` on its line, when nothing else comes first.
std::optional<QByteArray> indentBefore(const QByteArray& t, qsizetype p)
{
    const qsizetype start = lineStart(t, p);
    for (qsizetype i = start; i < p; ++i)
        if (t[i] != ' ' && t[i] != '\t')
            return std::nullopt;
    return t.mid(start, p - start);
}

// The white space at the start of the line `p` is on.
QByteArray lineIndent(const QByteArray& t, qsizetype p)
{
    const qsizetype start = lineStart(t, p);
    qsizetype first = start;
    while (first < p && (t[first] == ' ' || t[first] == '\t'))
        ++first;
    return t.mid(start, first - start);
}

// How the file indents one level: what the root's first member's line has
// beyond the line that opens the root (which may be indented itself), else
// two spaces, Zed's own.
QByteArray indentUnit(const QByteArray& t, const ObjectSpan& root)
{
    if (!root.members.isEmpty()) {
        const std::optional<QByteArray> indent = indentBefore(t, root.members.first().keyStart);
        const QByteArray base = lineIndent(t, root.open);
        if (indent && indent->size() > base.size() && indent->startsWith(base))
            return indent->mid(base.size());
        if (indent && !indent->isEmpty())
            return *indent;
    }
    return QByteArray("  ");
}

// A value written as Qt indents it, re-indented to the file's unit, every
// line after the first starting at `indent`.
QByteArray writeValue(const QJsonObject& value, const QByteArray& indent, const QByteArray& unit,
                      const QByteArray& eol)
{
    const QByteArray qt = QJsonDocument(value).toJson(QJsonDocument::Indented).trimmed();
    // Qt opens an empty array or object on one line and closes it on the
    // next: written "[]" and "{}" here. No string holds a line break, so a
    // line that ends in an opening bracket ends outside any string.
    QList<QByteArray> lines;
    for (const QByteArray& line : qt.split('\n')) {
        const QByteArray closing = line.trimmed();
        if (!lines.isEmpty() && (closing.startsWith(']') || closing.startsWith('}'))
            && lines.constLast().endsWith(closing.at(0) == ']' ? '[' : '{')) {
            lines.last() += closing;
            continue;
        }
        lines << line;
    }
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        qsizetype spaces = 0;
        while (spaces < line.size() && line[spaces] == ' ')
            ++spaces;
        if (i > 0)
            out += eol + indent;
        out += unit.repeated(spaces / 4) + line.mid(spaces);
    }
    return out;
}

QByteArray quoted(const QString& name)
{
    const QByteArray array = QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

struct Doc {
    QByteArray text;     // as written
    QByteArray blanked;  // comments blanked: the same positions
    ObjectSpan root;
    QByteArray unit;
    QByteArray eol;
};

bool scan(const QByteArray& text, Doc* doc)
{
    doc->text = text;
    doc->blanked = jsoncBlankComments(text);
    doc->root = ObjectSpan();
    const Scanner scanner(doc->blanked);
    if (!scanner.object(skipSpace(doc->blanked, 0), &doc->root))
        return false;
    doc->unit = indentUnit(text, doc->root);
    doc->eol = text.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    return true;
}

const Member* find(const ObjectSpan& object, const QString& name, int* index = nullptr)
{
    for (int i = 0; i < object.members.size(); ++i) {
        if (object.members.at(i).name == name) {
            if (index)
                *index = i;
            return &object.members.at(i);
        }
    }
    return nullptr;
}

// Adds a member at the end of the object, indented as its members are, or
// one level in from the line that opens it. After a last member that ends
// its line (a comment may follow) the new one gets a line of its own and the
// last member's way with a trailing comma, so that taking it out again gives
// back the file as it was.
QByteArray insertMember(const Doc& doc, const ObjectSpan& object, const QString& name, const QJsonObject& value)
{
    const QByteArray& t = doc.text;
    std::optional<QByteArray> indent;
    if (!object.members.isEmpty())
        indent = indentBefore(t, object.members.first().keyStart);
    if (!indent)
        indent = lineIndent(t, object.open) + doc.unit;
    const QByteArray member = quoted(name) + ": " + writeValue(value, *indent, doc.unit, doc.eol);
    QByteArray out = t;
    if (object.members.isEmpty()) {
        // The member on a line of its own, the brace on the next.
        QByteArray closing;
        if (!t.mid(object.open + 1, object.close - object.open - 1).contains('\n'))
            closing = doc.eol + lineIndent(t, object.open);
        out.insert(object.open + 1, doc.eol + *indent + member + closing);
        return out;
    }
    const Member& last = object.members.last();
    const qsizetype after = last.comma >= 0 ? last.comma + 1 : last.valueEnd;
    const qsizetype newline = t.indexOf('\n', after);
    bool endsLine = newline >= 0 && newline < object.close;
    for (qsizetype i = after; endsLine && i < newline; ++i)
        endsLine = isSpace(doc.blanked[i]);
    if (!endsLine) {
        out.insert(last.valueEnd, ',' + doc.eol + *indent + member);
        return out;
    }
    const qsizetype at = newline > 0 && t[newline - 1] == '\r' ? newline - 1 : newline;
    out.insert(at, doc.eol + *indent + member + (last.comma >= 0 ? "," : ""));
    if (last.comma < 0)
        out.insert(last.valueEnd, ',');
    return out;
}

QByteArray replaceValue(const Doc& doc, const Member& member, const QJsonObject& value)
{
    const QByteArray indent = indentBefore(doc.text, member.keyStart).value_or(QByteArray());
    QByteArray out = doc.text;
    out.replace(member.valueStart, member.valueEnd - member.valueStart, writeValue(value, indent, doc.unit, doc.eol));
    return out;
}

// Takes a member out with its comma; a member alone on its lines takes its
// lines with it.
QByteArray removeMember(const Doc& doc, const ObjectSpan& object, int index)
{
    const QByteArray& t = doc.text;
    const Member& m = object.members.at(index);
    const bool ownLine = indentBefore(t, m.keyStart).has_value();
    qsizetype start = ownLine ? lineStart(t, m.keyStart) : m.keyStart;
    qsizetype end = m.comma >= 0 ? m.comma + 1 : m.valueEnd;
    if (ownLine) {
        qsizetype after = end;
        while (after < t.size() && (t[after] == ' ' || t[after] == '\t' || t[after] == '\r'))
            ++after;
        if (after < t.size() && t[after] == '\n')
            end = after + 1;
    }
    QByteArray out = t;
    out.remove(start, end - start);
    // The last member leaves the one before it without a comma after it.
    if (m.comma < 0 && index > 0) {
        const Member& previous = object.members.at(index - 1);
        if (previous.comma >= 0)
            out.remove(previous.comma, 1);
    }
    return out;
}

}  // namespace

QByteArray jsoncBlankComments(const QByteArray& text)
{
    QByteArray out = text;
    if (out.startsWith("\xEF\xBB\xBF"))
        out.replace(0, 3, "   ");
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == '"') {
            i = skipString(out, i) - 1;
            continue;
        }
        if (out[i] != '/' || i + 1 >= out.size())
            continue;
        if (out[i + 1] == '/') {
            for (; i < out.size() && out[i] != '\n'; ++i)
                if (out[i] != '\r')
                    out[i] = ' ';
        } else if (out[i + 1] == '*') {
            const qsizetype end = out.indexOf("*/", i + 2);
            if (end < 0)
                return out;  // unterminated: left for the parser to refuse
            for (qsizetype j = i; j < end + 2; ++j)
                if (out[j] != '\n' && out[j] != '\r')
                    out[j] = ' ';
            i = end + 1;
        }
    }
    return out;
}

QByteArray jsoncStrict(const QByteArray& text)
{
    QByteArray out = jsoncBlankComments(text);
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == '"') {
            i = skipString(out, i) - 1;
            continue;
        }
        if (out[i] != ',')
            continue;
        const qsizetype next = skipSpace(out, i + 1);
        if (next < out.size() && (out[next] == '}' || out[next] == ']'))
            out[i] = ' ';
    }
    return out;
}

bool jsoncEditServers(const QByteArray& text, const QString& key, const QString& setName,
                      const QJsonObject& setValue, const QStringList& removeNames, QByteArray* out)
{
    Doc doc;
    // An empty file starts as an empty object.
    if (!scan(text.trimmed().isEmpty() ? QByteArray("{}\n") : text, &doc))
        return false;
    const Scanner scanner(doc.blanked);
    const Member* servers = find(doc.root, key);
    if (!servers) {
        doc.text = insertMember(doc, doc.root, key, QJsonObject{{setName, setValue}});
    } else {
        ObjectSpan object;
        if (!scanner.object(servers->valueStart, &object))
            return false;
        if (const Member* ours = find(object, setName))
            doc.text = replaceValue(doc, *ours, setValue);
        else
            doc.text = insertMember(doc, object, setName, setValue);
    }
    // Each removal on the text as it is now.
    for (const QString& name : removeNames) {
        if (!scan(doc.text, &doc))
            return false;
        const Scanner again(doc.blanked);
        const Member* holder = find(doc.root, key);
        ObjectSpan object;
        int index = -1;
        if (!holder || !again.object(holder->valueStart, &object) || !find(object, name, &index))
            continue;
        doc.text = removeMember(doc, object, index);
    }
    *out = doc.text;
    return true;
}

bool jsoncRemoveServer(const QByteArray& text, const QString& key, const QString& name, QByteArray* out)
{
    Doc doc;
    if (!scan(text, &doc))
        return false;
    const Scanner scanner(doc.blanked);
    const Member* holder = find(doc.root, key);
    ObjectSpan object;
    int index = -1;
    if (!holder || !scanner.object(holder->valueStart, &object) || !find(object, name, &index)) {
        *out = text;
        return true;
    }
    *out = removeMember(doc, object, index);
    return true;
}

}  // namespace tessary::mcpsetup
