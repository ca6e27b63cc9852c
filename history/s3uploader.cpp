/*
 * Sends one object with a signed HTTP PUT and turns the reply into a link or a readable message.
 * upload checks its input, signs the host and path from hostAndPathFor, starts the request and
 * returns; the stall timer and the reply's signals then carry on from the event loop until
 * onFinished emits the outcome. requestUrlFor starts from the same hostAndPathFor, which keeps the
 * address sent in step with the one signed. m_reply is set only while a transfer runs.
 */
#include "history/s3uploader.h"

#include "core/displayformats.h"
#include "core/logging.h"
#include "history/s3sig.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace tessary {

namespace {

// Shared by all uploaders and read at each timer restart, so a change also reaches a transfer
// under way.
int g_timeoutMs = S3Uploader::kTransferTimeoutMs;

// Only the ends are trimmed: "/a//b/" gives "a//b", and a text of slashes alone gives an empty
// one.
QString trimSlashes(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == QLatin1Char('/'))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char('/'))
        --to;
    return text.mid(from, to - from);
}

}  // namespace

S3Uploader::S3Uploader(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

S3Uploader::~S3Uploader() = default;

void S3Uploader::setTransferTimeoutMsForTests(int ms) { g_timeoutMs = ms > 0 ? ms : kTransferTimeoutMs; }

int S3Uploader::transferTimeoutMs() { return g_timeoutMs; }

// Prefix "/shots/" and name "/a.png" give "shots/a.png"; a prefix that is empty or only slashes
// adds no leading slash.
QString S3Uploader::objectKeyFor(const S3Config& config, const QString& objectName)
{
    const QString p = trimSlashes(config.prefix);
    const QString n = trimSlashes(objectName);
    return p.isEmpty() ? n : p + QLatin1Char('/') + n;
}

// The bucket goes into the path or in front of the host. With endpoint "localhost:9000", bucket
// "pics" and key "a.png", path style gives "localhost:9000" and "/pics/a.png", the other
// "pics.localhost:9000" and "/a.png". The path is left unencoded because canonicalRequest and
// requestUrlFor each encode it once. Either output pointer may be null.
void S3Uploader::hostAndPathFor(const S3Config& config, const QString& objectName, QString* host, QString* path)
{
    const QString key = objectKeyFor(config, objectName);
    if (config.pathStyle) {
        if (host)
            *host = config.endpoint;
        if (path)
            *path = QLatin1Char('/') + config.bucket + QLatin1Char('/') + key;
    } else {
        if (host)
            *host = config.bucket + QLatin1Char('.') + config.endpoint;
        if (path)
            *path = QLatin1Char('/') + key;
    }
}

QUrl S3Uploader::requestUrlFor(const S3Config& config, const QString& objectName)
{
    QString host;
    QString path;
    hostAndPathFor(config, objectName, &host, &path);
    int port = -1;
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    // A colon before the last "]" belongs to an IPv6 address: "[::1]" stays whole, while
    // "[::1]:9000" is split into host and port.
    if (colon > 0 && colon > host.lastIndexOf(QLatin1Char(']'))) {
        bool ok = false;
        const QString digits = host.mid(colon + 1);
        const int value = digits.toInt(&ok);
        // toInt alone would also accept a sign, as in "+80".
        const bool allDigits = !digits.isEmpty()
                               && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); });
        if (ok && allDigits && value >= 1 && value <= 65535) {
            port = value;
            host.truncate(colon);
        }
    }
    QUrl url;
    url.setScheme(config.useHttps ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(host);
    if (port > 0)
        url.setPort(port);
    // The signed form, kept as it is: "+", "(", "!" and the like stay encoded
    // on the wire instead of being sent (and stored) as something else.
    url.setPath(QString::fromLatin1(s3sig::encodePath(path)), QUrl::TolerantMode);
    return url;
}

QString S3Uploader::publicUrlFor(const S3Config& config, const QString& objectName)
{
    const QString scheme = config.useHttps ? QStringLiteral("https") : QStringLiteral("http");
    const QString encodedKey = QString::fromLatin1(s3sig::encodePath(objectKeyFor(config, objectName)));
    // The custom base brings its own scheme and takes the place of both endpoint and bucket; only
    // the key, prefix included, is appended.
    if (!config.publicBaseUrl.isEmpty()) {
        QString base = config.publicBaseUrl;
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        return base + QLatin1Char('/') + encodedKey;
    }
    // One arg() call with all values fills the places in a single pass, so a "%20" in the encoded
    // key is not mistaken for a placeholder.
    if (config.pathStyle)
        return QStringLiteral("%1://%2/%3/%4").arg(scheme, config.endpoint, config.bucket, encodedKey);
    return QStringLiteral("%1://%2.%3/%4").arg(scheme, config.bucket, config.endpoint, encodedKey);
}

// The error code in the body says more than the HTTP status, so it is tried first. It is found by
// plain text search; a body without a complete Code element falls through to the status.
QString S3Uploader::humanErrorFor(int httpStatus, const QByteArray& body, const QString& networkError)
{
    QString code;
    const qsizetype open = body.indexOf("<Code>");
    if (open >= 0) {
        const qsizetype start = open + 6;
        const qsizetype close = body.indexOf("</Code>", start);
        if (close >= 0)
            code = QString::fromUtf8(body.mid(start, close - start));
    }
    if (code == QLatin1String("SignatureDoesNotMatch"))
        return tr("密钥不对（SecretAccessKey 或 AccessKeyId 有误）");
    if (code == QLatin1String("InvalidAccessKeyId"))
        return tr("AccessKeyId 不存在");
    if (code == QLatin1String("NoSuchBucket"))
        return tr("桶不存在，检查 bucket 名和 region 是否匹配");
    if (code == QLatin1String("AccessDenied"))
        return tr("这对密钥没有写入权限（需要 s3:PutObject）");
    if (code == QLatin1String("RequestTimeTooSkewed"))
        return tr("本机时钟与服务器相差太多，校准系统时间后重试");
    if (!code.isEmpty())
        return tr("服务器拒绝：%1").arg(code);
    if (httpStatus == 403)
        return tr("被拒绝（403）—— 多半是密钥或权限问题");
    if (httpStatus == 404)
        return tr("找不到（404）—— 检查 endpoint 和 bucket");
    if (httpStatus >= 500)
        return tr("服务器出错（%1），稍后再试").arg(httpStatus);
    // No HTTP status at all means no answer came, so the network layer's own text is the only
    // reason to give.
    if (httpStatus < 1)
        return tr("连不上服务器：%1").arg(networkError);
    return tr("上传失败，HTTP %1").arg(httpStatus);
}

void S3Uploader::upload(const S3Config& config, const QString& objectName, const QByteArray& data,
                        const QString& contentType)
{
    if (config.endpoint.isEmpty() || config.bucket.isEmpty() || config.accessKeyId.isEmpty()
        || config.secretKey.isEmpty()) {
        Q_EMIT failed(tr("上传配置不完整：endpoint / bucket / 密钥都要填"));
        return;
    }
    if (data.isEmpty()) {
        Q_EMIT failed(tr("没有可上传的内容"));
        return;
    }
    s3sig::Request sig;
    sig.method = QStringLiteral("PUT");
    hostAndPathFor(config, objectName, &sig.host, &sig.path);
    sig.payload = data;
    sig.region = config.region;
    sig.service = QStringLiteral("s3");
    sig.headers.insert(QStringLiteral("content-type"), contentType);
    const QMap<QString, QString> headers = s3sig::signedHeaders(sig, config.accessKeyId, config.secretKey);

    const QUrl url = requestUrlFor(config, objectName);
    QNetworkRequest request(url);
    // Sent exactly as signed: a value altered after signing would no longer match the signature.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // A redirect would carry the signed headers to another host, and a PUT
    // re-sent there is not what was signed: a 3xx is reported, not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qCInfo(txService).noquote() << QStringLiteral("S3 上传 · PUT %1 · %2")
                                       .arg(url.toString(QUrl::FullyEncoded), bytesize::forDisplay(data.size()));

    // Kept for onFinished, which no longer has the config.
    m_publicUrl = publicUrlFor(config, objectName);
    m_reply = m_network->put(request, data);

    // A stall time-out: restarted whenever bytes move either way.
    m_stall = new QTimer(this);
    m_stall->setSingleShot(true);
    m_stall->setTimerType(Qt::PreciseTimer);
    connect(m_stall, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        // Set before abort(), which makes the reply emit finished: onFinished must already see the
        // flag to report a time-out and not a network error.
        m_timedOut = true;
        m_reply->abort();
    });
    m_stall->start(g_timeoutMs);
    connect(m_reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        m_stall->start(g_timeoutMs);
        Q_EMIT progress(sent, total);
    });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this] { m_stall->start(g_timeoutMs); });
    connect(m_reply, &QNetworkReply::finished, this, &S3Uploader::onFinished);
}

void S3Uploader::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    // Cleared before any outcome is emitted, so the stall handler finds nothing left to abort.
    m_reply = nullptr;
    m_stall->stop();
    // Deferred deletion, because the reply is the sender of the signal being handled and is still
    // read below.
    reply->deleteLater();
    // Stays 0 when no response arrived, the case humanErrorFor tests with "< 1".
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The status range is needed besides the error check: an unfollowed redirect can finish with
    // NoError and a 3xx.
    if (!m_timedOut && reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
        qCInfo(txService).noquote() << "S3 上传成功 ·" << m_publicUrl;
        Q_EMIT succeeded(m_publicUrl);
        return;
    }
    // An aborted reply is already closed and cannot be read.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    // Divided as a double so that short time-outs show properly: 1500 ms reads as 1.5 seconds.
    const QString message =
        m_timedOut ? tr("上传超时：服务器 %1 秒没有回应").arg(QString::number(g_timeoutMs / 1000.0))
                   : humanErrorFor(status, body, reply->errorString());
    // Message and body go in together, so a "%3" inside the message is not replaced by the body;
    // the body is cut to 300 bytes.
    qCWarning(txService).noquote() << QStringLiteral("S3 上传失败 · HTTP %1 · %2 · body=%3")
                                          .arg(status)
                                          .arg(message, QString::fromUtf8(body.left(300)));
    Q_EMIT failed(message);
}

}  // namespace tessary
