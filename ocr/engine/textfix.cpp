#include "ocr/engine/textfix.h"

namespace tessary::ocrengine {

namespace {

QString fullWidthBrackets(const QString& s)
{
    QString out = s;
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
// marks that Chinese text sets between Chinese words: one with Chinese on
// both sides (or Chinese before it at the end of the line) becomes the
// full-width mark. A prompt's "host:~" keeps its colon.
QString fullWidthMarks(const QString& s)
{
    static const QString ascii = QStringLiteral(":;,!?");
    static const QString wide = QStringLiteral("\uFF1A\uFF1B\uFF0C\uFF01\uFF1F");
    QString out = s;
    for (int i = 1; i < out.size(); ++i) {
        const int k = ascii.indexOf(out.at(i));
        if (k < 0 || !isCjk(out.at(i - 1)))
            continue;
        int after = i + 1;
        while (after < out.size() && out.at(after) == QLatin1Char(' '))
            ++after;
        if (after >= out.size() || isCjk(out.at(after)))
            out[i] = wide.at(k);
    }
    return out;
}

}  // namespace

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

bool containsCjk(const QString& text)
{
    for (QChar c : text) {
        if (isCjk(c))
            return true;
    }
    return false;
}

QString joinCjk(const QString& line)
{
    const QString s = fullWidthMarks(fullWidthBrackets(line.trimmed()));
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
            // An ellipsis of dots read with a gap in it (".. .").
            const bool dots = !out.isEmpty() && out.back() == QLatin1Char('.') && j < s.size() &&
                              s.at(j) == QLatin1Char('.') && (out.size() >= 2 && out.at(out.size() - 2) == QLatin1Char('.'));
            if (!(before && after) && !dots)
                out += QLatin1Char(' ');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace tessary::ocrengine
