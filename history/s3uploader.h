#pragma once

// Upload of one object to the user's own S3-compatible storage: addresses the
// object, signs a PUT (s3sig) and reports the object's public link or a
// message for people. One uploader performs one upload.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tessary {

struct S3Config {
    QString endpoint;  // host, optionally ":port"; no scheme
    QString bucket;
    QString region = QStringLiteral("us-east-1");
    QString prefix;
    QString accessKeyId;
    QString secretKey;  // only ever enters the signing key
    QString publicBaseUrl;
    bool pathStyle = false;
    bool useHttps = true;
};

class S3Uploader : public QObject {
    Q_OBJECT
public:
    // A transfer that moves no byte for this long is given up.
    static constexpr int kTransferTimeoutMs = 60000;

    explicit S3Uploader(QObject* parent = nullptr);
    ~S3Uploader() override;

    // The outcome arrives as one succeeded or failed; a refusal of the config
    // or the data is emitted inside this call.
    void upload(const S3Config& config, const QString& objectName, const QByteArray& data,
                const QString& contentType);

    static QString objectKeyFor(const S3Config& config, const QString& objectName);
    static void hostAndPathFor(const S3Config& config, const QString& objectName, QString* host, QString* path);
    // The request URL; its path is the signed, percent-encoded one, so the
    // object is stored under exactly the key that was signed.
    static QUrl requestUrlFor(const S3Config& config, const QString& objectName);
    static QString publicUrlFor(const S3Config& config, const QString& objectName);
    static QString humanErrorFor(int httpStatus, const QByteArray& body, const QString& networkError);

    // Tests shorten the stall time-out; 0 or less restores kTransferTimeoutMs.
    static void setTransferTimeoutMsForTests(int ms);
    static int transferTimeoutMs();

Q_SIGNALS:
    void succeeded(const QString& publicUrl);
    void failed(const QString& message);
    void progress(qint64 sent, qint64 total);

private:
    void onFinished();

    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_stall = nullptr;
    QString m_publicUrl;
    bool m_timedOut = false;
};

}  // namespace tessary
