// The S3 uploader: addressing, links and messages as tables; uploads against
// a local S3 server that checks signatures (s3rver, npm), read back with
// botocore; failures against stand-ins that stall, redirect or fail.
#include "history/s3uploader.h"
#include "tests/history/s3fixture.h"
#include "tests/support/eventorder.h"
#include "tests/support/logcatcher.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace tessary;
using tessary::s3test::Server;

namespace {

// Gives tests a complete config for the local server: bucket "shots", the fixture's own key pair
// and plain http. Region, prefix and public base stay at their S3Config defaults, so a test that
// needs them sets them on the returned copy.
S3Config localConfig(const Server& s3, bool pathStyle = true)
{
    S3Config c;
    c.endpoint = s3.endpoint();
    c.bucket = QStringLiteral("shots");
    c.accessKeyId = QString::fromLatin1(s3test::kAccess);
    c.secretKey = QString::fromLatin1(s3test::kSecret);
    c.pathStyle = pathStyle;
    c.useHttps = false;
    return c;
}

// Starts out as a failure, so a wait that runs out is reported with ok false and its own
// diagnostic in text.
struct Outcome {
    bool ok = false;
    QString text;  // the link or the message
    int progressCalls = 0;
};

// Runs one upload to its end by spinning the event loop until succeeded or failed arrives. The
// wait is waitMs passed through test::scaledMs(), while the timeout text quotes the unscaled
// number.
Outcome runUpload(const S3Config& config, const QString& name, const QByteArray& data,
                  const QString& type = QStringLiteral("image/png"), int waitMs = 30000)
{
    S3Uploader uploader;
    // The spies must be connected before upload(): a refused config emits failed inside that call,
    // and a spy attached later would miss it and wait for nothing.
    QSignalSpy ok(&uploader, &S3Uploader::succeeded);
    QSignalSpy bad(&uploader, &S3Uploader::failed);
    QSignalSpy progress(&uploader, &S3Uploader::progress);
    uploader.upload(config, name, data, type);
    Outcome out;
    // Waits for either signal, then demands that the two counts add up to one; one succeeded plus
    // one failed would make 2 and be turned away here.
    if (!QTest::qWaitFor([&] { return !ok.isEmpty() || !bad.isEmpty(); }, test::scaledMs(waitMs)) ||
        ok.size() + bad.size() != 1) {
        out.text = QStringLiteral("no outcome within %1 ms").arg(waitMs);
        return out;
    }
    out.ok = !ok.isEmpty();
    // first().first() is the first argument of the first emission: the link for succeeded, the
    // message for failed.
    out.text = out.ok ? ok.first().first().toString() : bad.first().first().toString();
    // Counted before the settling step below, so reports that come after the outcome are left out.
    out.progressCalls = progress.size();
    // Exactly one outcome, also once the upload's reply is gone and what it
    // handed on has been delivered.
    if (!test::repliesSettled(&uploader) || ok.size() + bad.size() != 1)
        out.text = QStringLiteral("more than one outcome");
    return out;
}

}  // namespace

// Qt Test runs the private slots, and a slot named foo_data() fills the rows that foo() is then
// run with, one call per row. A failing QCOMPARE or QVERIFY returns from the slot at once, so
// state shared between tests has to be reset in cleanup() and not at the end of a test.
class TestS3Uploader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Log capture has to be on before the first upload, because serverRefusals() reads the lines
    // from test::g_messages.
    void initTestCase() { test::keepCatching(); }
    // The timeout override is static and outlives the uploader. Qt Test calls this after every
    // row, also after a failed one, so the 1500 ms of silentServerTimesOut() cannot leak into
    // slowServerIsNotAStall().
    void cleanup() { S3Uploader::setTransferTimeoutMsForTests(0); }

    void objectKey_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        // The prefix loses its slashes at both ends and is joined to the name with a single one;
        // slashes inside it stay. "/shots/2025/" with "/a.png" becomes "shots/2025" and "a.png",
        // hence "shots/2025/a.png". A prefix of nothing but slashes counts as empty, so the key
        // gets no leading slash.
        QTest::newRow("slashes both ends") << "/shots/" << "a.png" << "shots/a.png";
        QTest::newRow("no prefix") << "" << "a.png" << "a.png";
        QTest::newRow("folders kept") << "/shots/2025/" << "/a.png" << "shots/2025/a.png";
        QTest::newRow("only slashes") << "///" << "b.png" << "b.png";
    }
    void objectKey()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, name);
        QFETCH(QString, key);
        S3Config c;
        c.prefix = prefix;
        QCOMPARE(S3Uploader::objectKeyFor(c, name), key);
    }

    void addressing_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("pathStyle");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("path");
        // Virtual style puts the bucket "b" in front of the host and leaves the key alone in the
        // path; path style keeps the host and starts the path with the bucket. A port of -1 is
        // QUrl's way of saying that none is given.
        QTest::newRow("virtual with port") << "e.example:9000" << false << "b.e.example" << 9000 << "/k.png";
        QTest::newRow("path with port") << "e.example:9000" << true << "e.example" << 9000 << "/b/k.png";
        QTest::newRow("no port") << "s3.amazonaws.com" << false << "b.s3.amazonaws.com" << -1 << "/k.png";
        // Text after the colon is split off as a port when it is a number from 1 to 65535.
        // Letters, 70000 and 0 fail that, and the endpoint is then kept whole as the host, with no
        // port.
        QTest::newRow("colon letters") << "e.example:abc" << true << "e.example:abc" << -1 << "/b/k.png";
        QTest::newRow("port too big") << "e.example:70000" << true << "e.example:70000" << -1 << "/b/k.png";
        QTest::newRow("port zero") << "e.example:0" << true << "e.example:0" << -1 << "/b/k.png";
        // The colons inside the brackets belong to the address and must not be taken for a port
        // separator.
        QTest::newRow("ipv6 no port") << "[::1]" << true << "[::1]" << -1 << "/b/k.png";
    }
    void addressing()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, pathStyle);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, path);
        // useHttps is left untouched, so the scheme check at the end also pins https as the
        // default of S3Config.
        S3Config c;
        c.endpoint = endpoint;
        c.bucket = QStringLiteral("b");
        c.pathStyle = pathStyle;
        QString h;
        QString p;
        S3Uploader::hostAndPathFor(c, QStringLiteral("k.png"), &h, &p);
        QCOMPARE(p, path);
        S3Uploader::hostAndPathFor(c, QStringLiteral("k.png"), nullptr, nullptr);  // null out-pointers are fine
        const QUrl url = S3Uploader::requestUrlFor(c, QStringLiteral("k.png"));
        // Picks out the rows whose port was rejected, such as "e.example:abc". Bracketed IPv6
        // hosts also contain colons but are valid, so they go to the normal comparison.
        if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) {
            QVERIFY(!url.isValid() || url.port() == -1);  // used whole: not a host QUrl can take
        } else {
            // Brackets are removed from both sides, so "[::1]" and "::1" compare equal whichever
            // form QUrl::host() hands back.
            QCOMPARE(url.host(QUrl::FullyEncoded).remove(QLatin1Char('[')).remove(QLatin1Char(']')),
                     QString(host).remove(QLatin1Char('[')).remove(QLatin1Char(']')));
            QCOMPARE(url.port(), port);
        }
        QCOMPARE(url.scheme(), QStringLiteral("https"));
    }

    void wirePath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("encoded");
        // Characters that QUrl would leave alone in a path, such as + ( ) ! and ', must still
        // arrive percent-encoded, since the signature is computed over that form.
        QTest::newRow("plus and brackets") << "a+b(1)!'.png" << QByteArray("/b/a%2Bb%281%29%21%27.png");
        QTest::newRow("space") << "my shot.png" << QByteArray("/b/my%20shot.png");
        // Non-ASCII names are encoded byte by byte from UTF-8: 截 is E6 88 AA and 图 is E5 9B BE.
        QTest::newRow("chinese") << QStringLiteral("截图.png") << QByteArray("/b/%E6%88%AA%E5%9B%BE.png");
        // A literal percent sign becomes %25 once; encoding an already encoded path would give
        // %2525.
        QTest::newRow("percent") << "100%.png" << QByteArray("/b/100%25.png");
    }
    void wirePath()
    {
        // The URL carries the signed form unchanged.
        QFETCH(QString, name);
        QFETCH(QByteArray, encoded);
        S3Config c;
        c.endpoint = QStringLiteral("e.example");
        c.bucket = QStringLiteral("b");
        c.pathStyle = true;
        const QUrl url = S3Uploader::requestUrlFor(c, name);
        // FullyEncoded matters here: the default formatting of QUrl::path() decodes escapes such
        // as %20 and would hide a difference from the signed form.
        QCOMPARE(url.path(QUrl::FullyEncoded).toLatin1(), encoded);
        QCOMPARE(url.toEncoded(), QByteArray("https://e.example") + encoded);
    }

    void publicUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("pathStyle");
        QTest::addColumn<bool>("https");
        QTest::addColumn<QString>("url");
        // With a public base the link is base, prefix and name: trailing slashes of the base are
        // dropped, and neither endpoint nor bucket shows up in it.
        QTest::newRow("base slashes") << "https://cdn.example.com//" << false << true
                                      << "https://cdn.example.com/p/my%20shot.png";
        // Without a base the link falls back to the object's own address, so pathStyle decides
        // where the bucket goes and useHttps decides the scheme.
        QTest::newRow("path style") << "" << true << false << "http://e.example:9000/b/p/my%20shot.png";
        QTest::newRow("virtual") << "" << false << true << "https://b.e.example:9000/p/my%20shot.png";
    }
    void publicUrl()
    {
        QFETCH(QString, base);
        QFETCH(bool, pathStyle);
        QFETCH(bool, https);
        QFETCH(QString, url);
        S3Config c;
        c.endpoint = QStringLiteral("e.example:9000");
        c.bucket = QStringLiteral("b");
        c.prefix = QStringLiteral("/p/");
        c.publicBaseUrl = base;
        c.pathStyle = pathStyle;
        c.useHttps = https;
        QCOMPARE(S3Uploader::publicUrlFor(c, QStringLiteral("my shot.png")), url);
    }

    void humanError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        auto code = [](const char* c) { return QByteArray("<Error><Code>") + c + "</Code></Error>"; };
        QTest::newRow("signature") << 403 << code("SignatureDoesNotMatch")
                                   << QStringLiteral("密钥不对（SecretAccessKey 或 AccessKeyId 有误）");
        QTest::newRow("access key") << 403 << code("InvalidAccessKeyId") << QStringLiteral("AccessKeyId 不存在");
        // The error code in the body outranks the HTTP status: even a 200 is explained by
        // NoSuchBucket.
        QTest::newRow("bucket whatever status") << 200 << code("NoSuchBucket")
                                                << QStringLiteral("桶不存在，检查 bucket 名和 region 是否匹配");
        QTest::newRow("denied") << 403 << code("AccessDenied")
                                << QStringLiteral("这对密钥没有写入权限（需要 s3:PutObject）");
        QTest::newRow("skew") << 403 << code("RequestTimeTooSkewed")
                              << QStringLiteral("本机时钟与服务器相差太多，校准系统时间后重试");
        // A code without a text of its own is quoted as it came, so the user still has something
        // to search for.
        QTest::newRow("other code") << 301 << code("PermanentRedirect") << QStringLiteral("服务器拒绝：PermanentRedirect");
        QTest::newRow("403") << 403 << QByteArray() << QStringLiteral("被拒绝（403）—— 多半是密钥或权限问题");
        // An unclosed <Code> yields no code, and the message then comes from the status.
        QTest::newRow("404") << 404 << QByteArray("<Code>") << QStringLiteral("找不到（404）—— 检查 endpoint 和 bucket");
        QTest::newRow("503") << 503 << QByteArray() << QStringLiteral("服务器出错（503），稍后再试");
        // Status 0 stands for no HTTP answer at all; here the third argument, the network error
        // text, ends up in the message.
        QTest::newRow("no answer") << 0 << QByteArray() << QStringLiteral("连不上服务器：Connection refused");
        QTest::newRow("other") << 302 << QByteArray() << QStringLiteral("上传失败，HTTP 302");
    }
    void humanError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QCOMPARE(S3Uploader::humanErrorFor(status, body, QStringLiteral("Connection refused")), message);
    }

    void refusedInsideTheCall_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        const QString incomplete = QStringLiteral("上传配置不完整：endpoint / bucket / 密钥都要填");
        QTest::newRow("endpoint") << "endpoint" << QByteArray("x") << incomplete;
        QTest::newRow("bucket") << "bucket" << QByteArray("x") << incomplete;
        QTest::newRow("access") << "access" << QByteArray("x") << incomplete;
        QTest::newRow("secret") << "secret" << QByteArray("x") << incomplete;
        // An empty drop clears no field, so the config is complete and the empty data alone causes
        // the refusal.
        QTest::newRow("no data") << "" << QByteArray() << QStringLiteral("没有可上传的内容");
    }
    void refusedInsideTheCall()
    {
        QFETCH(QString, drop);
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        S3Config c;
        // Everything the check asks for is filled in, then one field is cleared. Region is not
        // set, and the "no data" row still gets past the completeness check.
        c.endpoint = QStringLiteral("127.0.0.1:1");
        c.bucket = QStringLiteral("b");
        c.accessKeyId = QStringLiteral("a");
        c.secretKey = QStringLiteral("s");
        if (drop == QLatin1String("endpoint"))
            c.endpoint.clear();
        if (drop == QLatin1String("bucket"))
            c.bucket.clear();
        if (drop == QLatin1String("access"))
            c.accessKeyId.clear();
        if (drop == QLatin1String("secret"))
            c.secretKey.clear();
        S3Uploader uploader;
        QSignalSpy bad(&uploader, &S3Uploader::failed);
        uploader.upload(c, QStringLiteral("a.png"), data, QStringLiteral("image/png"));
        QCOMPARE(bad.size(), 1);  // inside the call, before any event loop
        QCOMPARE(bad.first().first().toString(), message);
    }

    void uploadsToLocalS3_data()
    {
        QTest::addColumn<bool>("pathStyle");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("path style") << true << "" << "Tessary_Upload_1.png" << 5000;
        // The key is stored unescaped, as "in/a+b (1)!'~.png"; percent-encoding belongs to the
        // request and the link.
        QTest::newRow("marks stored as themselves") << true << "/in/" << "a+b (1)!'~.png" << 300;
        QTest::newRow("chinese key") << true << QStringLiteral("截图") << QStringLiteral("屏幕 截图.jpg") << 20;
        QTest::newRow("two MiB") << true << "" << "big.png" << (2 << 20);
    }
    void uploadsToLocalS3()
    {
        QFETCH(bool, pathStyle);
        QFETCH(QString, prefix);
        QFETCH(QString, name);
        QFETCH(int, size);
        Server s3;
        QVERIFY2(s3.startS3(), qPrintable(s3.error()));
        S3Config c = localConfig(s3, pathStyle);
        c.prefix = prefix;
        if (!pathStyle)  // shots.s3.localhost: a name that resolves to this machine
            c.endpoint = QStringLiteral("s3.localhost:%1").arg(s3.port());
        // 131 is odd, so the pattern (7, 138, 13, ...) passes through all 256 byte values before
        // it repeats. From 256 bytes up the data therefore contains zero bytes and high bytes,
        // which a text conversion on the way would damage.
        QByteArray data(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            data[i] = char((i * 131 + 7) & 0xFF);
        const Outcome out = runUpload(c, name, data);
        QVERIFY2(out.ok, qPrintable(out.text));
        QCOMPARE(out.text, S3Uploader::publicUrlFor(c, name));
        QVERIFY(out.progressCalls >= 1);
        // botocore finds the object under exactly the key we meant.
        const QString file = test::testHome() + QStringLiteral("/fetched.bin");
        QByteArray err;
        QVERIFY2(s3test::fetchObject(s3, QStringLiteral("shots"), S3Uploader::objectKeyFor(c, name), file, &err),
                 err.constData());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), data);
    }

    void virtualHosted_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("ok");
        QTest::newRow("right secret") << "S3RVER" << true;
        QTest::newRow("wrong secret") << "wrong" << false;
    }
    void virtualHosted()
    {
        // Host shots.s3.localhost (a name that resolves to this machine): the
        // stand-in lets botocore judge the signature of the request as it
        // arrived, then serves the stored bytes back.
        QFETCH(QString, secret);
        QFETCH(bool, ok);
        Server store;
        QVERIFY2(store.startStandIn(QStringLiteral("botocore")), qPrintable(store.error()));
        S3Config c = localConfig(store, false);
        // Virtual style prepends the bucket to the endpoint, so the endpoint has to be a name;
        // this one gives shots.s3.localhost.
        c.endpoint = QStringLiteral("s3.localhost:%1").arg(store.port());
        c.prefix = QStringLiteral("v");
        c.secretKey = secret;
        const QByteArray data(3000, 'v');
        const Outcome out = runUpload(c, QStringLiteral("virtual (1).png"), data);
        QCOMPARE(out.ok, ok);
        if (!ok) {
            QCOMPARE(out.text, QStringLiteral("密钥不对（SecretAccessKey 或 AccessKeyId 有误）"));
            return;
        }
        // arg() replaces just the lowest-numbered marker, here %1, so %20, %28 and %29 survive as
        // escapes. A second arg() on this string would overwrite %20.
        QCOMPARE(out.text, QStringLiteral("http://shots.s3.localhost:%1/v/virtual%20%281%29.png").arg(store.port()));
        QNetworkAccessManager net;
        // fromEncoded() takes the link as already escaped, so the server is asked for the same
        // path the upload used.
        QNetworkReply* reply = net.get(QNetworkRequest(QUrl::fromEncoded(out.text.toLatin1())));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->readAll(), data);
        reply->deleteLater();
    }

    void serverRefusals_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QString>("message");
        // Each row spoils one value and leaves the other two right, so the message can be traced
        // to that value.
        QTest::newRow("wrong secret") << "S3RVER" << "not-the-secret-4711" << "shots"
                                      << QStringLiteral("密钥不对（SecretAccessKey 或 AccessKeyId 有误）");
        QTest::newRow("unknown key id") << "NOBODY" << "S3RVER" << "shots" << QStringLiteral("AccessKeyId 不存在");
        QTest::newRow("unknown bucket") << "S3RVER" << "S3RVER" << "nosuchbucket"
                                        << QStringLiteral("桶不存在，检查 bucket 名和 region 是否匹配");
    }
    void serverRefusals()
    {
        QFETCH(QString, access);
        QFETCH(QString, secret);
        QFETCH(QString, bucket);
        QFETCH(QString, message);
        Server s3;
        QVERIFY2(s3.startS3(), qPrintable(s3.error()));
        S3Config c = localConfig(s3);
        c.accessKeyId = access;
        c.secretKey = secret;
        c.bucket = bucket;
        // Drops lines left by earlier rows and tests, so that the checks below see what this
        // upload logged.
        test::g_messages.clear();
        const Outcome out = runUpload(c, QStringLiteral("x.png"), QByteArray("png bytes"));
        QVERIFY(!out.ok);
        QCOMPARE(out.text, message);
        // The warning names status and message; the secret appears nowhere.
        QVERIFY(std::any_of(test::g_messages.cbegin(), test::g_messages.cend(),
                            [](const QString& m) { return m.startsWith(QStringLiteral("S3 上传失败 · HTTP ")); }));
        // "S3RVER" also serves as an access key id, so finding it in a line would prove nothing
        // about the secret. The search therefore bites on the row with the distinctive wrong
        // secret.
        for (const QString& line : test::g_messages)
            QVERIFY2(!line.contains(secret) || secret == QLatin1String("S3RVER"), qPrintable(line));
    }

    void closedPort()
    {
        // Listening without a port number makes the system pick a free one. Once the probe is
        // closed nothing listens there, and a connection is refused right away.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        S3Config c;
        c.endpoint = QStringLiteral("127.0.0.1:%1").arg(port);
        c.bucket = QStringLiteral("shots");
        c.accessKeyId = QStringLiteral("a");
        c.secretKey = QStringLiteral("s");
        c.pathStyle = true;
        c.useHttps = false;
        const Outcome out = runUpload(c, QStringLiteral("x.png"), QByteArray("x"));
        QVERIFY(!out.ok);
        QVERIFY2(out.text.startsWith(QStringLiteral("连不上服务器：")), qPrintable(out.text));
        // The reason after the colon comes from the network layer and may vary, so the test asks
        // just that there is one.
        QVERIFY(out.text.size() > QStringLiteral("连不上服务器：").size());
    }

    void silentServerTimesOut()
    {
        Server silent;
        QVERIFY2(silent.startStandIn(QStringLiteral("silent")), qPrintable(silent.error()));
        // Must be set before the upload starts; the message below shows it in seconds, 1500 ms as
        // 1.5.
        S3Uploader::setTransferTimeoutMsForTests(1500);
        S3Config c = localConfig(silent);
        QElapsedTimer clock;
        clock.start();
        // The wait is far longer than the override, so it is the uploader's own timeout that ends
        // the upload and not runUpload() giving up.
        const Outcome out = runUpload(c, QStringLiteral("x.png"), QByteArray(1000, 'x'), QStringLiteral("image/png"),
                                      40000);
        QVERIFY(!out.ok);
        QCOMPARE(out.text, QStringLiteral("上传超时：服务器 1.5 秒没有回应"));
        // Not early; and well before the 60 s of a real transfer.
        QVERIFY2(clock.elapsed() >= 1400 && clock.elapsed() < test::scaledMs(30000),
                 qPrintable(QString::number(clock.elapsed())));
        // The override leaves the constant for real transfers alone.
        QCOMPARE(S3Uploader::kTransferTimeoutMs, 60000);
    }

    void slowServerIsNotAStall()
    {
        // A server that reads at 1 MB/s: bytes keep moving, so the upload
        // finishes instead of timing out, with progress rising on the way.
        Server slow;
        QVERIFY2(slow.startStandIn(QStringLiteral("slow"), QStringLiteral("1000000")), qPrintable(slow.error()));
        // Uses its own uploader instead of runUpload(), which keeps the number of progress reports
        // but not their byte counts.
        S3Uploader uploader;
        QList<qint64> sent;
        // (Qt ends with a 0-of-0 report, which says nothing of the bytes.)
        connect(&uploader, &S3Uploader::progress, this, [&sent](qint64 s, qint64 total) {
            if (total > 0)
                sent << s;
        });
        QSignalSpy ok(&uploader, &S3Uploader::succeeded);
        QSignalSpy bad(&uploader, &S3Uploader::failed);
        // 8 << 20 is 8,388,608 bytes, roughly eight seconds at this server's pace, which leaves
        // time for several progress reports.
        uploader.upload(localConfig(slow), QStringLiteral("slow.png"), QByteArray(8 << 20, 's'),
                        QStringLiteral("image/png"));
        QTRY_VERIFY_WITH_TIMEOUT(!ok.isEmpty() || !bad.isEmpty(), test::scaledMs(90000));
        QVERIFY2(bad.isEmpty(), qPrintable(bad.isEmpty() ? QString() : bad.first().first().toString()));
        // Works on a copy with neighbouring repeats collapsed, so 0, 0, 5, 5, 9 counts as three
        // steps. The order check below reads the untouched list, where a count that went backwards
        // would show.
        QList<qint64> steps = sent;
        steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
        QVERIFY(steps.size() >= 3);
        QVERIFY(std::is_sorted(sent.cbegin(), sent.cend()));
    }

    void redirectIsNotFollowed()
    {
        Server redirect;
        QVERIFY2(redirect.startStandIn(QStringLiteral("redirect")), qPrintable(redirect.error()));
        const Outcome out = runUpload(localConfig(redirect), QStringLiteral("x.png"), QByteArray("x"));
        QVERIFY(!out.ok);
        QCOMPARE(out.text, QStringLiteral("服务器拒绝：PermanentRedirect"));
        QCOMPARE(redirect.trapHits(), 0);  // the signed request never went to the other place
    }

    void statusWithoutBody_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("500") << "500" << QStringLiteral("服务器出错（500），稍后再试");
        QTest::newRow("404") << "404" << QStringLiteral("找不到（404）—— 检查 endpoint 和 bucket");
        QTest::newRow("403") << "403" << QStringLiteral("被拒绝（403）—— 多半是密钥或权限问题");
        // An empty message marks a row that must succeed: an answer without a body and with a
        // status other than 200 is still a stored object.
        QTest::newRow("204 is success") << "204" << QString();
    }
    void statusWithoutBody()
    {
        QFETCH(QString, status);
        QFETCH(QString, message);
        Server server;
        QVERIFY2(server.startStandIn(QStringLiteral("status"), status), qPrintable(server.error()));
        const Outcome out = runUpload(localConfig(server), QStringLiteral("x.png"), QByteArray("x"));
        // The expected result is derived from the message column, so a new failing row needs a
        // non-empty text.
        QCOMPARE(out.ok, message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(out.text, message);
    }
};

// Q_OBJECT sits in a .cpp file here, so the moc output has to be included below, after the class
// is defined.
TESSARY_TEST_MAIN(TestS3Uploader)
#include "tst_s3uploader.moc"
