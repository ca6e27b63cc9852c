/*
 * Turns a typed or pasted service address into request URLs by editing the end of the text. The
 * base-building functions share bareBase, which drops trailing "#" and "/" and then one pasted
 * request path. A final "#" lives on only as a flag: storedBaseUrl writes it back, and
 * anthropicBaseUrl takes it as a reason to add no "/v1". joinChatEndpoint looks for a complete
 * endpoint first and falls back on these helpers.
 */
#include "ai/endpointrules.h"

namespace tessary::aiprofile {

namespace {

void dropTrailing(QString& s, QChar c)
{
    while (s.endsWith(c))
        s.chop(1);
}

// Removes one pasted request path so a full endpoint reads as its base.
void stripEndpointSuffix(QString& s)
{
    static const QString sChat = QStringLiteral("/chat/completions");
    static const QString sMessages = QStringLiteral("/messages");
    if (s.endsWith(sChat)) {
        s.chop(sChat.size());
        dropTrailing(s, QLatin1Char('/'));
    } else if (s.endsWith(sMessages)) {
        s.chop(sMessages.size());
        dropTrailing(s, QLatin1Char('/'));
    }
}

// Trimmed, marker and slashes dropped, endpoint suffix stripped.
QString bareBase(const QString& base, bool* marked = nullptr)
{
    QString s = base.trimmed();
    if (marked)
        *marked = s.endsWith(QLatin1Char('#'));
    dropTrailing(s, QLatin1Char('#'));
    dropTrailing(s, QLatin1Char('/'));
    stripEndpointSuffix(s);
    return s;
}

}  // namespace

bool endsWithVersionSegment(const QString& base)
{
    QString s = base.trimmed();
    dropTrailing(s, QLatin1Char('/'));
    const qsizetype slash = s.lastIndexOf(QLatin1Char('/'));
    const QString seg = slash < 0 ? s : s.mid(slash + 1);
    // A version segment is "v" and then digits to the end: "v1" and "v12" pass, "v" and "v1beta"
    // do not.
    if (seg.size() < 2 || seg.at(0) != QLatin1Char('v'))
        return false;
    for (qsizetype i = 1; i < seg.size(); ++i) {
        const QChar c = seg.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString storedBaseUrl(const QString& url)
{
    bool marked = false;
    QString s = bareBase(url, &marked);
    if (marked)
        s += QLatin1Char('#');
    return s;
}

QString anthropicBaseUrl(const QString& base)
{
    bool marked = false;
    const QString b = bareBase(base, &marked);
    if (marked || b.isEmpty() || endsWithVersionSegment(b))
        return b;
    return b + QStringLiteral("/v1");
}

QString joinApiPath(const QString& base, const QString& path)
{
    return bareBase(base) + QLatin1Char('/') + path;
}

QString joinChatEndpoint(const QString& base, const QString& path)
{
    QString t = base.trimmed();
    dropTrailing(t, QLatin1Char('#'));
    dropTrailing(t, QLatin1Char('/'));
    // A pasted full endpoint is used as is only when it is this protocol's own.
    if (t.endsWith(QLatin1Char('/') + path))
        return t;
    // Hands on base, not t, because t has already lost the "#" that anthropicBaseUrl must see.
    if (path == QLatin1String("messages"))
        return joinApiPath(anthropicBaseUrl(base), path);
    return joinApiPath(base, path);
}

std::optional<QString> suggestUrl(const QString& baseUrl)
{
    QString t = baseUrl.trimmed();
    dropTrailing(t, QLatin1Char('/'));
    if (t.isEmpty() || endsWithVersionSegment(t))
        return std::nullopt;
    // The added slash lets a final "/v1beta" match too, which endsWithVersionSegment does not
    // accept.
    const QString probe = t + QLatin1Char('/');
    if (probe.contains(QLatin1String("/v1beta/")) || probe.contains(QLatin1String("/v1/")))
        return std::nullopt;
    return t + QStringLiteral("/v1");
}

}  // namespace tessary::aiprofile
