// The capture upload action as the overlay starts it: settings through the
// program's own setters (the secret sealed in the keyring), the toasts it
// shows, the link on the clipboard, and the object read back by botocore.
#include "core/configmanager.h"
#include "core/identity.h"
#include "core/navigation.h"
#include "history/s3uploader.h"
#include "history/uploadaction.h"
#include "platform/clipboardservice.h"
#include "tests/history/s3fixture.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

using namespace tessary;
using tessary::s3test::Server;

namespace {

// Noise does not compress: a capture of a few MiB as PNG.
QPixmap noisyShot(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on each run, so a failing upload can be repeated with
    // the same picture.
    QRandomGenerator gen(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = 0xFF000000u | (gen.generate() & 0xFFFFFF);
    }
    return QPixmap::fromImage(img);
}

// Does nothing unless the environment variable names a folder. The result of save() is ignored, so
// a picture that can't be written never fails a test.
void saveScreen(const QString& name)
{
    const QString dir = qEnvironmentVariable("TESSARY_UPLOAD_SHOTS");
    if (!dir.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + name);
}

}  // namespace

// The upload tests start a local Server, point the settings at it with configure(), call
// uploadCapture() and then poll the toasts. ConfigManager and the clipboard are shared by all
// tests, so each one sets the values it relies on.
class TestUploadAction : public QObject {
    Q_OBJECT

    int m_settingsTab = -1;

    void configure(const Server& s3, const QString& secret = QString::fromLatin1(s3test::kSecret),
                   const QString& format = QStringLiteral("png"))
    {
        auto& c = ConfigManager::instance();
        QVERIFY(c.setS3Enabled(true));
        QVERIFY(c.setS3Endpoint(s3.endpoint()));
        QVERIFY(c.setS3Bucket(QStringLiteral("shots")));
        QVERIFY(c.setS3AccessKeyId(QString::fromLatin1(s3test::kAccess)));
        // Path style puts the bucket in the path, which is what the "/shots/" in the expected link
        // depends on.
        QVERIFY(c.setS3PathStyle(true));
        QVERIFY(c.setS3UseHttps(false));
        QVERIFY(c.setS3Prefix(QStringLiteral("caps")));
        QVERIFY(c.setDefaultFormat(format));
        // The setter's outcome is judged by reading the secret back, so a secret that was not kept
        // shows up here and not later as a rejected upload.
        c.setS3SecretKey(secret);
        QCOMPARE(c.s3SecretKey(), secret);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The names come first because QStandardPaths builds AppDataLocation from the
        // application's names.
        identity::applyNames();
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        ConfigManager::instance().load();
        // Records the requested tab instead of opening a settings window; setUpFirst() reads it
        // back.
        g_openSettingsPage = [this](int tab) { m_settingsTab = tab; };
    }
    void init() { m_settingsTab = -1; }
    // Runs after a failed test too, so the 1500 ms of failureToasts() can't leak into the longer
    // uploads.
    void cleanup() { S3Uploader::setTransferTimeoutMsForTests(0); }

    void nullPixmapIsIgnored() { QVERIFY(uploadCapture(QPixmap()) == nullptr); }

    void setUpFirst_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("withSecret");
        QTest::newRow("switched off") << false << true;
        QTest::newRow("no secret") << true << false;
    }
    void setUpFirst()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, withSecret);
        auto& c = ConfigManager::instance();
        QVERIFY(c.setS3Enabled(enabled));
        // Endpoint, bucket and key id are filled in for both rows, so only the switch or the
        // missing secret can be what stops the upload.
        QVERIFY(c.setS3Endpoint(QStringLiteral("127.0.0.1:9")));
        QVERIFY(c.setS3Bucket(QStringLiteral("b")));
        QVERIFY(c.setS3AccessKeyId(QStringLiteral("a")));
        c.setS3SecretKey(withSecret ? QStringLiteral("s") : QString());
        QVERIFY(uploadCapture(noisyShot(20, 20, 1)) == nullptr);
        QVERIFY(test::toastSays(QStringLiteral("先配一下上传去哪"),
                          QStringLiteral("支持 S3 / R2 / 阿里云 OSS / MinIO —— 填好 endpoint、bucket 和密钥就能一键上传并复制链接")));
        QCOMPARE(m_settingsTab, 2);
        saveScreen(QStringLiteral("setup-%1.png").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    void uploadsAndCopiesTheLink_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("magic");
        // The second row passes "JPG" in capitals while the link is expected to end in ".jpg".
        QTest::newRow("png") << "png" << QByteArray("\x89PNG");
        QTest::newRow("jpg") << "JPG" << QByteArray("\xFF\xD8\xFF");
    }
    void uploadsAndCopiesTheLink()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, magic);
        Server s3;
        QVERIFY2(s3.startS3(), qPrintable(s3.error()));
        configure(s3, QString::fromLatin1(s3test::kSecret), format);
        // A known text goes in first, so a link left by the previous row can't pass for this
        // one's.
        ClipboardService::instance().setText(QStringLiteral("before"));
        const QPixmap shot = noisyShot(120, 80, 2);
        // QPointer turns null when the uploader is deleted, which lets the test wait for the
        // deletion without touching a dangling pointer.
        QPointer<S3Uploader> uploader = uploadCapture(shot);
        QVERIFY(uploader);
        QVERIFY(test::firstToastTexts().contains(QStringLiteral("正在上传…")));
        QTRY_VERIFY_WITH_TIMEOUT(test::toastSays(QStringLiteral("已上传 · 链接已复制")), test::scaledMs(20000));
        saveScreen(QStringLiteral("uploaded-%1.png").arg(format));
        const QString link = ClipboardService::instance().text();
        QVERIFY(test::firstToastTexts().contains(link));
        const QString ext = format.toLower();
        const QRegularExpression pattern(QStringLiteral("^http://127\\.0\\.0\\.1:%1/shots/caps/Tessary_Upload_[0-9_-]+\\.%2$")
                                             .arg(s3.port())
                                             .arg(ext));
        QVERIFY2(pattern.match(link).hasMatch(), qPrintable(link));
        QTRY_VERIFY(!uploader);  // deleted once done

        // Everything after "/shots/" is the object key, percent-decoded because a link is encoded
        // and a key is not: ".../shots/caps/x.png" gives "caps/x.png".
        const QString key = QUrl::fromPercentEncoding(link.section(QStringLiteral("/shots/"), 1).toLatin1());
        const QString file = test::testHome() + QStringLiteral("/got.") + ext;
        QByteArray err;
        QVERIFY2(s3test::fetchObject(s3, QStringLiteral("shots"), key, file, &err), err.constData());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith(magic));
        // PNG is lossless, so the pixels must match once both sides have the same format. JPEG
        // changes pixels, so only the size is compared.
        if (ext == QLatin1String("png"))
            QCOMPARE(QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32),
                     shot.toImage().convertToFormat(QImage::Format_RGB32));
        else
            QCOMPARE(QImage::fromData(bytes).size(), shot.size());
    }

    void encodingFailure()
    {
        Server s3;
        QVERIFY2(s3.startS3(), qPrintable(s3.error()));
        configure(s3, QString::fromLatin1(s3test::kSecret), QStringLiteral("nosuchformat"));
        // The server is up and the settings are complete, so the unknown format is the only reason
        // to fail. No uploader is returned, and the toast is checked without waiting.
        QVERIFY(uploadCapture(noisyShot(10, 10, 3)) == nullptr);
        QVERIFY(test::toastSays(QStringLiteral("上传失败"), QStringLiteral("图片编码失败")));
    }

    void failureToasts_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong secret") << "s3" << "wrong-secret"
                                      << QStringLiteral("密钥不对（SecretAccessKey 或 AccessKeyId 有误）");
        QTest::newRow("silent server") << "silent" << "S3RVER" << QStringLiteral("上传超时：服务器 1.5 秒没有回应");
    }
    void failureToasts()
    {
        QFETCH(QString, server);
        QFETCH(QString, secret);
        QFETCH(QString, message);
        Server s3;
        QVERIFY2(server == QLatin1String("s3") ? s3.startS3() : s3.startStandIn(server), qPrintable(s3.error()));
        configure(s3, secret);
        // The "1.5 秒" in the silent row's message comes from this value; change both together.
        S3Uploader::setTransferTimeoutMsForTests(1500);
        QPointer<S3Uploader> uploader = uploadCapture(noisyShot(50, 50, 4));
        QVERIFY(uploader);
        QTRY_VERIFY_WITH_TIMEOUT(test::toastSays(QStringLiteral("上传失败"), message), test::scaledMs(20000));
        saveScreen(QStringLiteral("failed-%1.png").arg(server));
        QTRY_VERIFY(!uploader);
    }

    void progressToast()
    {
        // A server that reads 1.2 MB a second and a capture of about 8 MiB
        // (well past what the socket buffers take at once):
        // after the 2 s start toast a persistent one counts up, rewritten at
        // most four times a second, until the result replaces it.
        Server slow;
        QVERIFY2(slow.startStandIn(QStringLiteral("slow"), QStringLiteral("1200000")), qPrintable(slow.error()));
        configure(slow);
        // 2000 x 1400 pixels with three random bytes each make about 8.4 million bytes, some 7 s
        // at the server's rate, which leaves about 5 s of counting after the start toast.
        const QPixmap big = noisyShot(2000, 1400, 5);
        QElapsedTimer clock;
        clock.start();
        QPointer<S3Uploader> uploader = uploadCapture(big);
        QVERIFY(uploader);
        const QRegularExpression counting(QStringLiteral("^正在上传… (\\d+)%$"));
        QList<int> seen;
        int rewrites = 0;
        QString last;
        bool shot = false;
        // Ends when the uploader deletes itself; the time limit keeps a stuck upload from hanging
        // the test.
        while (uploader && clock.elapsed() < test::scaledMs(60000)) {
            const QStringList texts = test::firstToastTexts();
            const QString title = texts.value(0);
            // Polling sees the same title many times, so only a change counts as a rewrite.
            if (title != last) {
                last = title;
                const auto m = counting.match(title);
                if (m.hasMatch()) {
                    if (seen.isEmpty())
                        QVERIFY2(clock.elapsed() >= 1995, "the count came before the start toast was over");
                    seen << m.captured(1).toInt();
                    ++rewrites;
                }
            }
            if (!shot && seen.size() >= 3 && seen.last() > 0 && seen.last() < 90) {
                saveScreen(QStringLiteral("progress.png"));
                shot = true;
            }
            // Runs the event loop, without which neither the upload nor the toasts would move on.
            QTest::qWait(10);
        }
        QVERIFY(!uploader);
        QVERIFY2(seen.size() >= 3, qPrintable(QStringLiteral("%1 steps").arg(seen.size())));
        // Equal neighbours pass is_sorted(), so the next check asks for real progress from first
        // to last.
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
        QVERIFY(seen.last() > seen.first());
        // The 2 s of the start toast are taken off, and two rewrites are allowed on top: a 7 s
        // upload may show at most 5 * 4 + 2 = 22.
        const double seconds = (clock.elapsed() - 2000) / 1000.0;
        QVERIFY2(rewrites <= int(seconds * 4) + 2, qPrintable(QStringLiteral("%1 rewrites in %2 s").arg(rewrites).arg(seconds)));
        QTRY_VERIFY_WITH_TIMEOUT(test::toastSays(QStringLiteral("已上传 · 链接已复制")), 5000);
    }
};

TESSARY_TEST_MAIN(TestUploadAction)
#include "tst_uploadaction.moc"
