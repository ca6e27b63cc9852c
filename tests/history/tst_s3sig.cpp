// S3 request signing, compared field by field with botocore's S3SigV4Auth
// (Debian's python3-botocore) on the same requests at a fixed time.
#include "history/s3sig.h"
#include "tests/support/testenv.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace tessary;

using HeaderMap = QMap<QString, QString>;

namespace {

// The example key pair of the published signing documentation.
constexpr char kExampleAccess[] = "AKIAIOSFODNN7EXAMPLE";
constexpr char kExampleSecret[] = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

const QDateTime kFixed(QDate(2013, 5, 24), QTime(0, 0, 0), Qt::UTC);

QJsonObject botocoreSigns(const s3sig::Request& r, const QMap<QString, QString>& wireHeaders)
{
    QJsonObject headers;
    for (auto it = wireHeaders.cbegin(); it != wireHeaders.cend(); ++it)
        headers.insert(it.key(), it.value());
    const QJsonObject input{
        {QStringLiteral("method"), r.method},
        {QStringLiteral("scheme"), QStringLiteral("https")},
        {QStringLiteral("host"), r.host},
        {QStringLiteral("path"), r.path},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("payload_b64"), QString::fromLatin1(r.payload.toBase64())},
        {QStringLiteral("region"), r.region},
        {QStringLiteral("service"), r.service},
        {QStringLiteral("time"), r.time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))},
        {QStringLiteral("access"), QString::fromLatin1(kExampleAccess)},
        {QStringLiteral("secret"), QString::fromLatin1(kExampleSecret)},
    };
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/s3ref.py"), QStringLiteral("sign")});
    if (!p.waitForStarted(10000))
        return {};
    p.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
    p.closeWriteChannel();
    if (!p.waitForFinished(test::scaledMs(30000)) || p.exitCode() != 0) {
        qWarning().noquote() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QString sha256Hex(const QByteArray& b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

}  // namespace

class TestS3Sig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesBotocore_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("headerName");
        QTest::addColumn<QString>("headerValue");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("region");
        QTest::newRow("plain") << "examplebucket.s3.amazonaws.com" << "/test.txt" << "content-type"
                               << "image/png" << QByteArray("Welcome to Amazon S3.") << "us-east-1";
        QTest::newRow("space and plus") << "s3.amazonaws.com" << "/bucket/my shot+1.png" << "content-type"
                                        << "image/png" << QByteArray("x") << "us-east-1";
        QTest::newRow("brackets and marks") << "s3.amazonaws.com" << "/b/shot(2)!'*=&;:@$,.png" << "content-type"
                                            << "image/jpeg" << QByteArray("abc") << "eu-west-1";
        QTest::newRow("chinese") << "bucket.oss-cn-hangzhou.aliyuncs.com" << QStringLiteral("/截图/屏幕 截图.png")
                                 << "content-type" << "image/png" << QByteArray(1000, 'z') << "oss-cn-hangzhou";
        QTest::newRow("blanks around header") << "s3.amazonaws.com" << "/b/k.png" << "  Content-Type  "
                                              << "  image/png  " << QByteArray("p") << "us-east-1";
        QTest::newRow("empty payload") << "s3.amazonaws.com" << "/b/empty" << "content-type"
                                       << "application/octet-stream" << QByteArray() << "us-east-1";
        QTest::newRow("host with port") << "127.0.0.1:9000" << "/shots/a.png" << "content-type" << "image/png"
                                        << QByteArray("port") << "us-east-1";
        QTest::newRow("prefix folders") << "minio.local:9000" << "/shots/2025/01/a b.png" << "content-type"
                                        << "image/bmp" << QByteArray("bmp") << "auto";
    }
    void matchesBotocore()
    {
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(QString, headerName);
        QFETCH(QString, headerValue);
        QFETCH(QByteArray, payload);
        QFETCH(QString, region);
        s3sig::Request r;
        r.host = host;
        r.path = path;
        r.payload = payload;
        r.region = region;
        r.time = kFixed;
        r.headers.insert(headerName, headerValue);
        const QMap<QString, QString> ours = s3sig::signedHeaders(r, QString::fromLatin1(kExampleAccess),
                                                                 QString::fromLatin1(kExampleSecret));
        // botocore signs what goes on the wire: our headers as we send them.
        QMap<QString, QString> wire = ours;
        wire.remove(QStringLiteral("Authorization"));
        wire.remove(QStringLiteral("host"));  // botocore takes it from the URL
        wire.remove(QStringLiteral("x-amz-date"));
        wire.remove(QStringLiteral("x-amz-content-sha256"));
        const QJsonObject ref = botocoreSigns(r, wire);
        QVERIFY(!ref.isEmpty());
        const QString payloadHash = sha256Hex(payload);
        const QString canonical = s3sig::canonicalRequest(r, payloadHash);
        QCOMPARE(canonical, ref.value(QStringLiteral("canonical")).toString());
        QCOMPARE(s3sig::stringToSign(r, sha256Hex(canonical.toUtf8())), ref.value(QStringLiteral("stringToSign")).toString());
        QCOMPARE(ours.value(QStringLiteral("Authorization")), ref.value(QStringLiteral("authorization")).toString());
        // The path we put on the wire is the one botocore's client would send.
        QCOMPARE(QString::fromLatin1(s3sig::encodePath(path)),
                 ref.value(QStringLiteral("url")).toString().section(host, 1));
    }

    void signedNames_data()
    {
        QTest::addColumn<HeaderMap>("extra");
        QTest::addColumn<QString>("names");
        QTest::newRow("none") << HeaderMap{} << "host;x-amz-content-sha256;x-amz-date";
        QTest::newRow("content-type") << HeaderMap{{"content-type", "image/png"}}
                                      << "content-type;host;x-amz-content-sha256;x-amz-date";
        QTest::newRow("blanks") << HeaderMap{{" Content-Type ", " image/png "}}
                                << "content-type;host;x-amz-content-sha256;x-amz-date";
        // Our own three win over a same-named header of the caller.
        QTest::newRow("caller host") << HeaderMap{{"Host", "evil.example"}}
                                     << "host;x-amz-content-sha256;x-amz-date";
    }
    void signedNames()
    {
        QFETCH(HeaderMap, extra);
        QFETCH(QString, names);
        s3sig::Request r;
        r.host = QStringLiteral("s3.example.com");
        r.path = QStringLiteral("/b/k");
        r.time = kFixed;
        r.headers = extra;
        const auto headers = s3sig::signedHeaders(r, QStringLiteral("id"), QStringLiteral("secret"));
        QVERIFY(headers.value(QStringLiteral("Authorization")).contains(QStringLiteral("SignedHeaders=") + names + ","));
        QCOMPARE(headers.value(QStringLiteral("host")), QStringLiteral("s3.example.com"));
        if (extra.size() == 1 && extra.firstKey().trimmed().toLower() == QLatin1String("content-type"))
            QCOMPARE(headers.value(QStringLiteral("content-type")), QStringLiteral("image/png"));
        QCOMPARE(headers.value(QStringLiteral("x-amz-date")), QStringLiteral("20130524T000000Z"));
        QVERIFY(!headers.value(QStringLiteral("Authorization")).contains(QStringLiteral("secret")));
    }

    void pathEncoding_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("space plus") << "/a b+c" << QByteArray("/a%20b%2Bc");
        QTest::newRow("reserved") << "/+=&;:@$,?#[]!'()*" << QByteArray("/%2B%3D%26%3B%3A%40%24%2C%3F%23%5B%5D%21%27%28%29%2A");
        QTest::newRow("unreserved stay") << "/AZaz09-._~/x" << QByteArray("/AZaz09-._~/x");
        QTest::newRow("percent once") << "/100%" << QByteArray("/100%25");
        QTest::newRow("chinese") << QStringLiteral("/图") << QByteArray("/%E5%9B%BE");
    }
    void pathEncoding()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, encoded);
        QCOMPARE(s3sig::encodePath(path), encoded);
    }

    void emptyPayloadHash()
    {
        s3sig::Request r;
        r.time = kFixed;
        const auto headers = s3sig::signedHeaders(r, QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(headers.value(QStringLiteral("x-amz-content-sha256")),
                 QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    }

    void fixedTimeIsStable()
    {
        s3sig::Request r;
        r.host = QStringLiteral("h");
        r.path = QStringLiteral("/p");
        r.payload = "data";
        r.time = kFixed;
        QCOMPARE(s3sig::signedHeaders(r, QStringLiteral("a"), QStringLiteral("b")),
                 s3sig::signedHeaders(r, QStringLiteral("a"), QStringLiteral("b")));
    }

    void oneInstantWithoutTime()
    {
        // Signed without a time across many second boundaries: each signature
        // must equal the one made at the instant its own header names.
        s3sig::Request r;
        r.host = QStringLiteral("s3.example.com");
        r.path = QStringLiteral("/b/k");
        r.payload = "now";
        QElapsedTimer clock;
        clock.start();
        int checked = 0;
        while (clock.elapsed() < 1200) {
            const auto headers = s3sig::signedHeaders(r, QStringLiteral("a"), QStringLiteral("b"));
            s3sig::Request at = r;
            at.time = QDateTime::fromString(headers.value(QStringLiteral("x-amz-date")),
                                            QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
            at.time.setTimeSpec(Qt::UTC);
            QVERIFY(at.time.isValid());
            QCOMPARE(s3sig::signedHeaders(at, QStringLiteral("a"), QStringLiteral("b")), headers);
            ++checked;
        }
        QVERIFY(checked > 10);
    }

    void signingKeyOfTheDocumentation()
    {
        // The published derivation example (secret, 20120215, us-east-1, iam).
        const QByteArray key = s3sig::signingKey(QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"),
                                                 QStringLiteral("20120215"), QStringLiteral("us-east-1"),
                                                 QStringLiteral("iam"));
        QCOMPARE(key.toHex(), QByteArray("f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d"));
    }
};

TESSARY_TEST_MAIN_NOAPP(TestS3Sig)
#include "tst_s3sig.moc"
