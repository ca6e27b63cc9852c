#include "core/nametemplate.h"

#include <QRegularExpression>

#include <atomic>

namespace tessary {

namespace {

std::atomic<int> g_nameSequence{0};

constexpr int kSourceLimit = 24;
constexpr int kAppLimit = 32;
constexpr int kTitleLimit = 60;
constexpr int kNameLimit = 120;

// The characters no name may contain: path separators, the characters other
// file systems refuse, and every control character (C0, DEL and C1), so a
// window title can never steer where a file lands.
const QRegularExpression& forbiddenChars()
{
    static const QRegularExpression sForbidden(
        QStringLiteral("[\\\\/:*?\"<>|\\x{0000}-\\x{001F}\\x{007F}-\\x{009F}]"));
    return sForbidden;
}

const QRegularExpression& underscoreRuns()
{
    static const QRegularExpression sRuns(QStringLiteral("_{2,}"));
    return sRuns;
}

// The first `limit` code units, one fewer when that would split a surrogate pair.
QString cutAtCodePoint(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    int n = limit;
    if (n > 0 && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate())
        --n;
    return text.left(n);
}

QString sanitizeSegment(const QString& text, int maxLen)
{
    QString s = text;
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.remove(forbiddenChars());
    s = s.simplified();
    if (s.size() > maxLen)
        s = cutAtCodePoint(s, maxLen).trimmed();
    return s;
}

QString fillTokens(const QString& tmpl, const NameContext& ctx, const QDateTime& time)
{
    QString s = tmpl;
    s.replace(QStringLiteral("%date%"), time.toString(QStringLiteral("yyyy-MM-dd")));
    s.replace(QStringLiteral("%time%"), time.toString(QStringLiteral("HH-mm-ss")));
    s.replace(QStringLiteral("%source%"), sanitizeSegment(ctx.source, kSourceLimit));
    s.replace(QStringLiteral("%app%"), sanitizeSegment(ctx.app, kAppLimit));
    s.replace(QStringLiteral("%title%"), sanitizeSegment(ctx.title, kTitleLimit));
    s.replace(QStringLiteral("%seq%"), QString::number(ctx.seq));
    return s;
}

// Whole-name cleaning: the forbidden characters and the length, then no
// leading full stops (no hidden files, no "." or ".."), no trailing full stops
// or spaces.
QString cleanWhole(const QString& filled)
{
    QString s = sanitizeSegment(filled, kNameLimit);
    while (s.startsWith(QLatin1Char('.')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('.')) || s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s.trimmed();
}

// Collapses underscore runs and strips the ends. Removing an underscore can
// uncover a full stop or a space at an end again, so repeat until stable.
QString tidyEnds(QString s)
{
    s.replace(underscoreRuns(), QStringLiteral("_"));
    for (;;) {
        const QString before = s;
        while (s.startsWith(QLatin1Char('_')))
            s.remove(0, 1);
        while (s.endsWith(QLatin1Char('_')))
            s.chop(1);
        while (s.startsWith(QLatin1Char('.')) || s.startsWith(QLatin1Char(' ')))
            s.remove(0, 1);
        while (s.endsWith(QLatin1Char('.')) || s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        if (s == before)
            return s;
    }
}

}  // namespace

QString expandNameTemplate(const QString& tmpl, const NameContext& ctx)
{
    const QDateTime time = ctx.time.isValid() ? ctx.time : QDateTime::currentDateTime();

    QString name = cleanWhole(fillTokens(tmpl.trimmed(), ctx, time));
    if (name.isEmpty())
        name = cleanWhole(fillTokens(QLatin1String(kDefaultNameTemplate), ctx, time));
    if (name.isEmpty())
        name = QLatin1String(kFallbackName);

    name = tidyEnds(name);
    return name.isEmpty() ? QLatin1String(kFallbackName) : name;
}

int nextNameSequence()
{
    return g_nameSequence.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace tessary
