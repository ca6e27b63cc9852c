/*
 * Uploads a captured pixmap to the configured storage and puts the resulting link on the
 * clipboard. uploadCapture checks the settings, names and encodes the image, then hands the bytes
 * to an S3Uploader whose signals drive the toasts until success or failure. Its toasts go through
 * showToast, which records the latest one in a single process-wide LastToast, so that
 * reshowUploadToast can bring it back. Two uploads running together share that record, and the
 * later toast replaces the earlier one.
 */
#include "history/uploadaction.h"

#include "capture/capturemanager.h"
#include "core/configmanager.h"
#include "core/displayformats.h"
#include "core/logging.h"
#include "core/nametemplate.h"
#include "core/navigation.h"
#include "history/s3uploader.h"
#include "platform/clipboardservice.h"
#include "ui/toastnotification.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace tessary {

namespace {

// Also the delay before percentages may appear: an upload done within two seconds goes from the
// start toast straight to its result.
constexpr int kStartToastMs = 2000;
constexpr int kNoticeMs = 3500;
constexpr int kSuccessMs = 5000;
constexpr int kFailureMs = 6000;
// At most four rewrites of the progress toast a second.
constexpr int kProgressStepMs = 250;

struct UploadText {
    Q_DECLARE_TR_FUNCTIONS(tessary::UploadAction)
};

// Taken once per upload, so the completeness check and the transfer work from the same values.
S3Config configFromSettings()
{
    const auto& c = ConfigManager::instance();
    S3Config config;
    config.endpoint = c.s3Endpoint();
    config.bucket = c.s3Bucket();
    config.region = c.s3Region();
    config.prefix = c.s3Prefix();
    config.publicBaseUrl = c.s3PublicBaseUrl();
    config.pathStyle = c.s3PathStyle();
    config.useHttps = c.s3UseHttps();
    config.accessKeyId = c.s3AccessKeyId();
    config.secretKey = c.s3SecretKey();
    return config;
}

// Expects a lower-case format. Whatever is not jpg, jpeg or bmp is labelled PNG, so a new output
// format needs its own branch here.
QString contentTypeFor(const QString& format)
{
    if (format == QLatin1String("jpg") || format == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (format == QLatin1String("bmp"))
        return QStringLiteral("image/bmp");
    return QStringLiteral("image/png");
}

// The progress toast of one upload: shown once the start toast is over and
// the upload still runs, rewritten at most every kProgressStepMs.
struct ProgressToast {
    QString detail;
    int percent = 0;
    bool shown = false;
    // A rewrite is already scheduled; until it runs, further progress only updates percent, which
    // the rewrite then reads.
    bool pending = false;
    // Set with the result, so a rewrite still waiting on its timer cannot cover that result with a
    // percentage.
    bool over = false;
};

// The upload toast last shown, to show it again when something covered it.
struct LastToast {
    QString title;
    QString text;
    int durationMs = 0;  // below 1: persistent, until the result replaces it
    QElapsedTimer shown;
    bool live = false;
};

LastToast& lastToast()
{
    static LastToast last;
    return last;
}

void showToast(const QString& title, const QString& text, int durationMs)
{
    LastToast& last = lastToast();
    last.title = title;
    last.text = text;
    last.durationMs = durationMs;
    last.shown.start();
    last.live = true;
    if (durationMs < 1)
        ToastNotification::updatePersistent(title, text);
    else
        ToastNotification::notify(title, text, durationMs);
}

}  // namespace

void reshowUploadToast()
{
    LastToast& last = lastToast();
    if (!last.live)
        return;
    if (last.durationMs < 1) {
        ToastNotification::notifyPersistent(last.title, last.text);
        return;
    }
    // A 5000 ms toast covered after 1800 ms comes back for 3200 ms. After 4600 ms only 400 ms are
    // left, too short to read, so it is dropped. The clock is not restarted, so a second call
    // still counts from the first showing.
    const qint64 left = last.durationMs - last.shown.elapsed();
    if (left < 500) {
        last.live = false;
        return;
    }
    ToastNotification::notify(last.title, last.text, int(left));
}

// Call it once per manager: a second call adds a second connection, and each capture would be
// uploaded twice.
void connectCaptureUpload(CaptureManager* capture)
{
    QObject::connect(capture, &CaptureManager::uploadRequested, capture, [capture](const QPixmap& shot) {
        // The number of this capture, read while the signal is being emitted.
        const quint64 number = capture->producedNumber();
        uploadCapture(shot);
        // The lambda must disconnect itself, but connect returns the handle only after the lambda
        // has been built. The shared pointer lets it see the handle filled in afterwards.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(capture, &CaptureManager::producedCommitted, capture,
                                 [number, once](quint64 committed, qint64) {
                                     // Another capture may be committed first, so each upload
                                     // waits for its own number.
                                     if (committed != number)
                                         return;
                                     QObject::disconnect(*once);
                                     // After the notice the manager shows right after this signal.
                                     QTimer::singleShot(0, qApp, [] { reshowUploadToast(); });
                                 });
    });
}

S3Uploader* uploadCapture(const QPixmap& shot)
{
    if (shot.isNull())
        return nullptr;
    auto& settings = ConfigManager::instance();
    const S3Config config = configFromSettings();
    if (!settings.s3Enabled() || config.endpoint.isEmpty() || config.bucket.isEmpty()
        || config.accessKeyId.isEmpty() || config.secretKey.isEmpty()) {
        qCInfo(txService) << "S3 上传 · not set up: endpoint, bucket or keys missing, or upload switched off";
        showToast(UploadText::tr("先配一下上传去哪"),
                  UploadText::tr("支持 S3 / R2 / 阿里云 OSS / MinIO —— 填好 endpoint、bucket 和密钥就能一键上传并复制链接"),
                  kNoticeMs);
        if (g_openSettingsPage)
            g_openSettingsPage(2);
        return nullptr;
    }

    NameContext context;
    context.time = QDateTime::currentDateTime();
    context.source = QStringLiteral("Upload");
    // Asked for after the settings check, so an upload refused for missing settings takes no
    // sequence number.
    context.seq = nextNameSequence();
    QString pattern = settings.nameTemplate().trimmed();
    if (pattern.isEmpty())
        pattern = QString::fromLatin1(kDefaultNameTemplate);
    const QString format = settings.defaultFormat().toLower();
    const QString name = expandNameTemplate(pattern, context) + QLatin1Char('.') + format;

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const bool jpeg = format == QLatin1String("jpg") || format == QLatin1String("jpeg");
        const QByteArray encoder = format.toUpper().toLatin1();
        // The quality setting applies to JPEG alone; -1 selects Qt's default. A failed save may
        // leave partial bytes behind, so they are cleared and the check below covers both cases.
        if (!shot.save(&buffer, encoder.constData(), jpeg ? settings.jpgQuality() : -1))
            bytes.clear();
    }
    if (bytes.isEmpty()) {
        showToast(UploadText::tr("上传失败"), UploadText::tr("图片编码失败"), kNoticeMs);
        return nullptr;
    }

    const QString detail = QStringLiteral("%1 · %2").arg(name, bytesize::forDisplay(bytes.size()));
    showToast(UploadText::tr("正在上传…"), detail, kStartToastMs);

    auto* uploader = new S3Uploader(QCoreApplication::instance());
    auto toast = std::make_shared<ProgressToast>();
    toast->detail = detail;
    auto showProgress = [toast] {
        toast->pending = false;
        if (!toast->over)
            showToast(UploadText::tr("正在上传… %1%").arg(toast->percent), toast->detail, 0);
    };
    // With the uploader as context object, this timer dies with it and cannot fire after the
    // upload is gone.
    QTimer::singleShot(kStartToastMs, Qt::PreciseTimer, uploader, [toast, showProgress] {
        toast->shown = true;
        showProgress();
    });
    QObject::connect(uploader, &S3Uploader::progress, uploader,
                     [uploader, toast, showProgress](qint64 sent, qint64 total) {
                         // 3 MB sent of 12 MB gives 25. An unknown total (0 or less) keeps the
                         // last percentage.
                         if (total > 0)
                             toast->percent = int(qBound(qint64(0), sent * 100 / total, qint64(100)));
                         if (toast->shown && !toast->pending) {
                             toast->pending = true;
                             QTimer::singleShot(kProgressStepMs, uploader, showProgress);
                         }
                     });
    QObject::connect(uploader, &S3Uploader::succeeded, uploader, [uploader, toast](const QString& url) {
        toast->over = true;
        ClipboardService::instance().setText(url);
        showToast(UploadText::tr("已上传 · 链接已复制"), url, kSuccessMs);
        // Deferred, because the uploader is still emitting this signal; deleting it here would
        // destroy the sender under its own call.
        uploader->deleteLater();
    });
    QObject::connect(uploader, &S3Uploader::failed, uploader, [uploader, toast](const QString& message) {
        toast->over = true;
        showToast(UploadText::tr("上传失败"), message, kFailureMs);
        uploader->deleteLater();
    });
    // Started after the connections, so a result signalled from inside this call still reaches
    // them.
    uploader->upload(config, name, bytes, contentTypeFor(format));
    return uploader;
}

}  // namespace tessary
