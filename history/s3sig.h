#pragma once

// AWS Signature Version 4 ("AWS4-HMAC-SHA256") for one request to
// S3-compatible storage: canonical request, string to sign, derived key and
// the Authorization header. The payload is always hashed and signed.

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

namespace tessary::s3sig {

struct Request {
    QString method = QStringLiteral("PUT");
    QString host;     // the host header: name, and ":port" when the endpoint has one
    QString path;     // absolute, unencoded, beginning with "/"
    QByteArray payload;
    QString region = QStringLiteral("us-east-1");
    QString service = QStringLiteral("s3");
    QDateTime time;   // invalid: now
    QMap<QString, QString> headers;  // further headers to sign and send
};

// Every header the request must carry, Authorization included. One instant
// is used for the whole signature, even when the request names no time.
QMap<QString, QString> signedHeaders(const Request& request, const QString& accessKeyId,
                                     const QString& secretKey);

QString canonicalRequest(const Request& request, const QString& payloadHash);
QString stringToSign(const Request& request, const QString& canonicalRequestHash);
QByteArray signingKey(const QString& secretKey, const QString& date, const QString& region,
                      const QString& service);

// The path as it is signed and as it must go on the wire: UTF-8 bytes
// percent-encoded, except letters, digits, "-._~" and "/".
QByteArray encodePath(const QString& path);

}  // namespace tessary::s3sig
