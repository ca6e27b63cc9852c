/*
 * Decides whether a key may travel to a URL by looking at the scheme first and the host second.
 * The host check compares text only and looks up no name, so a name that merely resolves to this
 * machine is refused over http.
 */
#include "ai/keytransport.h"

#include "ai/asciicase.h"

#include <QCoreApplication>
#include <QStringList>

namespace tessary::aiprofile {

namespace {

bool isLoopbackIpv4(const QString& host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int first = -1;
    for (const QString& part : parts) {
        // The length and digit tests come before toInt, so it sees no sign and cannot overflow.
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const int n = part.toInt();
        if (n > 255)
            return false;
        if (first < 0)
            first = n;
    }
    return first == 127;
}

}  // namespace

bool isLoopbackHost(const QString& host)
{
    QString h = detail::asciiLower(host);
    // Brackets and one final dot come off, so "[::1]" and "localhost." match as well.
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (h.endsWith(QLatin1Char('.')))
        h.chop(1);
    if (h == QLatin1String("localhost") || h == QLatin1String("::1")
        || h == QLatin1String("0:0:0:0:0:0:0:1"))
        return true;
    return isLoopbackIpv4(h);
}

std::optional<QString> plainHttpKeyRefusal(const QUrl& url)
{
    if (detail::asciiLower(url.scheme()) != QLatin1String("http"))
        return std::nullopt;
    if (isLoopbackHost(url.host()))
        return std::nullopt;
    return QCoreApplication::translate("QObject",
                                       "API Key 不会经明文 http 发往 %1 —— 请改用 https")
        .arg(url.host());
}

}  // namespace tessary::aiprofile
