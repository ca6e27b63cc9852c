/*
 * Turns one request into the headers that authenticate it. signedHeaders drives the work: it fixes
 * the time, hashes the payload, has canonicalRequest spell the request out as text, hashes that,
 * wraps the hash with time and scope in stringToSign, and signs the result with the key from
 * signingKey. The steps share allSignedHeaders and utcTime, so their results agree only when they
 * are given the same Request with a valid time.
 */
#include "history/s3sig.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QStringList>

namespace tessary::s3sig {

namespace {

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Takes the key first; Qt's own call wants the message first, so the arguments swap places here.
QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// Without a valid time each call reads the clock again, and two calls may straddle a second or
// midnight.
QDateTime utcTime(const Request& request)
{
    return request.time.isValid() ? request.time.toUTC() : QDateTime::currentDateTimeUtc();
}

QString timestamp(const Request& request)
{
    return utcTime(request).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// The date must be the UTC one, as in timestamp: 01:30 on the 2nd at UTC+8 is 17:30 on the 1st, so
// the scope names the 1st.
QString scopeDate(const Request& request)
{
    return utcTime(request).toString(QStringLiteral("yyyyMMdd"));
}

// Lower-case names in a QMap come out sorted, the order the canonical header block and the
// SignedHeaders list both need.
QMap<QString, QString> allSignedHeaders(const Request& request, const QString& payloadHash)
{
    QMap<QString, QString> out;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        out.insert(it.key().trimmed().toLower(), it.value().trimmed());
    // Inserted after the caller's headers, so these three replace entries of the same name.
    out.insert(QStringLiteral("host"), request.host);
    out.insert(QStringLiteral("x-amz-content-sha256"), payloadHash);
    out.insert(QStringLiteral("x-amz-date"), timestamp(request));
    return out;
}

}  // namespace

QByteArray encodePath(const QString& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = path.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~' || c == '/') {
            out.append(char(c));
        } else {
            // Works byte by byte on UTF-8: "é" is C3 A9 and becomes "%C3%A9". The signature covers
            // this text, so the hex digits must be upper case.
            out.append('%');
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 0xF]);
        }
    }
    return out;
}

QString canonicalRequest(const Request& request, const QString& payloadHash)
{
    const QMap<QString, QString> headers = allSignedHeaders(request, payloadHash);
    QStringList lines;
    // The empty third line is the query string: none is signed, so the URL sent must not have one.
    lines << request.method.toUpper() << QString::fromLatin1(encodePath(request.path)) << QString();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        lines << it.key() + QLatin1Char(':') + it.value();
    // Gives the blank line that closes the header block.
    lines << QString();
    lines << headers.keys().join(QLatin1Char(';'));
    lines << payloadHash;
    return lines.join(QLatin1Char('\n'));
}

QString stringToSign(const Request& request, const QString& canonicalRequestHash)
{
    const QString scope = scopeDate(request) + QLatin1Char('/') + request.region + QLatin1Char('/')
                          + request.service + QStringLiteral("/aws4_request");
    return QStringList{QStringLiteral("AWS4-HMAC-SHA256"), timestamp(request), scope, canonicalRequestHash}
        .join(QLatin1Char('\n'));
}

// Each HMAC result, as raw bytes and not hex, is the key of the next, which ties the final key to
// one day, region and service.
QByteArray signingKey(const QString& secretKey, const QString& date, const QString& region,
                      const QString& service)
{
    const QByteArray kDate = hmac(QByteArrayLiteral("AWS4") + secretKey.toUtf8(), date.toUtf8());
    const QByteArray kRegion = hmac(kDate, region.toUtf8());
    const QByteArray kService = hmac(kRegion, service.toUtf8());
    return hmac(kService, QByteArrayLiteral("aws4_request"));
}

QMap<QString, QString> signedHeaders(const Request& given, const QString& accessKeyId, const QString& secretKey)
{
    Request request = given;
    if (!request.time.isValid())
        request.time = QDateTime::currentDateTimeUtc();  // one instant for the whole signature
    const QString payloadHash = sha256Hex(request.payload);
    QMap<QString, QString> headers = allSignedHeaders(request, payloadHash);
    const QString names = headers.keys().join(QLatin1Char(';'));
    const QString date = scopeDate(request);
    const QString scope = date + QLatin1Char('/') + request.region + QLatin1Char('/') + request.service
                          + QStringLiteral("/aws4_request");
    const QString canonicalHash = sha256Hex(canonicalRequest(request, payloadHash).toUtf8());
    const QByteArray key = signingKey(secretKey, date, request.region, request.service);
    const QString signature =
        QString::fromLatin1(hmac(key, stringToSign(request, canonicalHash).toUtf8()).toHex());
    // Added after names was taken: the signature cannot cover the header that carries it.
    headers.insert(QStringLiteral("Authorization"),
                   QStringLiteral("AWS4-HMAC-SHA256 Credential=%1/%2, SignedHeaders=%3, Signature=%4")
                       .arg(accessKeyId, scope, names, signature));
    return headers;
}

}  // namespace tessary::s3sig
