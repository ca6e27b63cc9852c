#include "capture/producedimage.h"

#include "capture/capturemanager.h"
#include "core/desktopintegration.h"
#include "core/filetypes.h"
#include "core/logging.h"
#include "core/nametemplate.h"
#include "core/watermark.h"
#include "history/historymanager.h"
#include "platform/clipboardservice.h"
#include "platform/winquery.h"
#include "ui/toastnotification.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QThreadPool>
#include <QtConcurrent>

namespace tessary {

namespace capturefiles {

namespace {

constexpr int kLastNumberedName = 999;

QString stripExe(QString program)
{
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        program.chop(4);
    return program;
}

QString nameSource(const QString& label)
{
    if (label.isEmpty())
        return label;
    return label.left(1).toUpper() + label.mid(1);
}

// The first free name of the template in the category folder; with create,
// the file is made exclusively so nobody else can take it meanwhile.
QString findFreePath(const QString& sourceLabel, const QString& extension, bool create,
                     QString* error)
{
    NameContext ctx;
    ctx.time = QDateTime::currentDateTime();
    ctx.source = nameSource(sourceLabel);
    ctx.seq = nextNameSequence();
    const winquery::WindowInfo fg = winquery::foregroundWindow();
    ctx.title = fg.title;
    ctx.app = stripExe(fg.process);

    QString tmpl = ConfigManager::instance().nameTemplate().trimmed();
    if (tmpl.isEmpty())
        tmpl = QString::fromLatin1(kDefaultNameTemplate);

    const QString folder =
        ConfigManager::instance().saveDirFor(categoryForSourceLabel(sourceLabel));
    const QString base = expandNameTemplate(tmpl, ctx);

    for (int n = 1; n <= kLastNumberedName; ++n) {
        const QString path = n == 1
                                 ? QStringLiteral("%1/%2.%3").arg(folder, base, extension)
                                 : QStringLiteral("%1/%2_%3.%4").arg(folder, base).arg(n).arg(extension);
        // Whatever the template and the window title made of the name, the
        // file lands in the category folder or nowhere.
        if (!isDirectlyInside(path, folder)) {
            if (error)
                *error = QStringLiteral("file name leaves the save folder: %1").arg(path);
            return QString();
        }
        if (QFileInfo::exists(path))
            continue;
        if (!create)
            return path;
        QFile f(path);
        // Owner-only from the start, whatever the umask: a capture is as
        // private as the history that records it.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            f.close();
            return path;
        }
        if (QFileInfo::exists(path))
            continue;  // someone took it between the check and the create
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(path, f.errorString());
        return QString();
    }
    if (error)
        *error = QStringLiteral("no free file name for %1 in %2").arg(base, folder);
    return QString();
}

}  // namespace

ConfigManager::SaveCategory categoryForSourceLabel(const QString& label)
{
    const QString l = label.toLower();
    if (l == QLatin1String("editor"))
        return ConfigManager::Annotated;
    if (l == QLatin1String("ocr") || l == QLatin1String("tray-ocr") ||
        l == QLatin1String("translate"))
        return ConfigManager::Recognition;
    return ConfigManager::Screenshot;
}

QString buildSavePath(const QString& sourceLabel, const QString& extension, QString* error)
{
    return findFreePath(sourceLabel, extension, false, error);
}

QString reserveSavePath(const QString& sourceLabel, const QString& extension, QString* error)
{
    return findFreePath(sourceLabel, extension, true, error);
}

bool isDirectlyInside(const QString& path, const QString& folder)
{
    const QFileInfo file(path);
    if (file.fileName().isEmpty() || file.fileName() == QLatin1String(".") ||
        file.fileName() == QLatin1String(".."))
        return false;
    return QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

int qualityForFileName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return ConfigManager::instance().jpgQuality();
    return -1;
}

bool writeImageFile(const QImage& image, const QString& path, int quality, QString* error)
{
    // Whole or not at all, with the true reason of a failure.
    return writeImageWhole(image, path, quality, error);
}

}  // namespace capturefiles

// ---- produced-image handling ------------------------------------------------

void CaptureManager::publishCapturedPixmap(const QPixmap& shot, const QString& sourceLabel, const QString& note)
{
    const QByteArray label = sourceLabel.toLatin1();
    handleProducedPixmap(shot, label.constData(), true, false, note);
}

void CaptureManager::handleProducedPixmap(const QPixmap& pixmap, const char* sourceLabel,
                                          bool announce, bool forceCopy, const QString& note)
{
    if (pixmap.isNull())
        return;
    ConfigManager& cfg = ConfigManager::instance();
    const QString label = QString::fromLatin1(sourceLabel);

    QPixmap working = pixmap;
    if (cfg.watermarkEnabled()) {
        WatermarkConfig wm;
        wm.enabled = true;
        wm.text = cfg.watermarkText();
        wm.anchor = watermarkAnchorFromKey(cfg.watermarkAnchor());
        wm.opacity = cfg.watermarkOpacity();
        wm.fontPx = cfg.watermarkFontSize();
        wm.color = cfg.watermarkColor();
        working = QPixmap::fromImage(applyWatermark(pixmap.toImage(), wm));
        working.setDevicePixelRatio(pixmap.devicePixelRatio());
    }
    m_lastProduced = working;

    // The toolbar's copy actions copy whatever the setting says.
    const bool copied = forceCopy || cfg.copyAfterCapture();
    if (copied)
        ClipboardService::instance().setImage(working);

    QImage image = working.toImage();
    const double dpr = working.devicePixelRatio();

    QString savePath;
    QString reserveError;
    int quality = -1;
    const bool wantSave = cfg.saveAfterCapture();
    if (wantSave) {
        const QString extension = cfg.defaultFormat().trimmed().toLower();
        // Reserved here, on the GUI thread, so two captures in one second
        // never share a name.
        savePath = capturefiles::reserveSavePath(label, extension, &reserveError);
        quality = (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
                      ? cfg.jpgQuality()
                      : -1;
    }
    const QString category = ConfigManager::categoryToken(capturefiles::categoryForSourceLabel(label));
    const QString title = QStringLiteral("Tessary · %1").arg(tr(sourceLabel));

    if (announce) {
        QPointer<CaptureManager> self(this);
        const QString folderAtShow = cfg.effectiveSaveDir();
        ToastNotification::notifyThumbnail(
            title, working,
            [savePath, folderAtShow] {
                if (!savePath.isEmpty())
                    revealFileInManager(savePath);
                else if (!folderAtShow.isEmpty())
                    revealNewestInDir(folderAtShow, {});
            },
            [self, working] {
                if (self)
                    Q_EMIT self->editRequested(working);
            },
            note.isEmpty() ? 4000 : 8000, note);
    }

    ProducedNotice notice;
    notice.number = ++m_producedNumber;
    notice.savePath = savePath;
    notice.wantSave = wantSave;
    notice.reserveError = reserveError;
    notice.announce = announce;
    notice.copied = copied;
    notice.title = title;
    notice.size = working.size();

    auto* watcher = new QFutureWatcher<PostProcessResult>(this);
    m_produceWatchers.append({watcher, notice});
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { finishProduced(watcher); });

    HistoryManager* history = m_historyManager.data();
    watcher->setFuture(QtConcurrent::run(
        QThreadPool::globalInstance(),
        [image, dpr, savePath, quality, category, history]() -> PostProcessResult {
            PostProcessResult r;
            if (!savePath.isEmpty()) {
                r.saved = capturefiles::writeImageFile(image, savePath, quality, &r.error);
                if (!r.saved)
                    QFile::remove(savePath);  // the reserved empty file
            }
            // The entry takes the saved file's name, so the history and the
            // disk know the capture by one name.
            if (history)
                r.prepared = history->prepareCapture(image, dpr, QString(), category,
                                                     r.saved ? savePath : QString());
            return r;
        }));
}

void CaptureManager::finishProduced(QFutureWatcher<PostProcessResult>* watcher)
{
    int index = -1;
    for (int i = 0; i < m_produceWatchers.size(); ++i) {
        if (m_produceWatchers.at(i).watcher == watcher)
            index = i;
    }
    if (index < 0)
        return;  // already answered by finishBackgroundWork
    const ProducedNotice notice = m_produceWatchers.takeAt(index).notice;
    const PostProcessResult r = watcher->result();
    watcher->disconnect(this);
    watcher->deleteLater();

    // A capture that could not be prepared is committed too: the store
    // then tells why it has no history entry.
    qint64 shotId = -1;
    if (m_historyManager)
        shotId = m_historyManager->commitCapture(r.prepared);
    if (shotId <= 0)
        shotId = -1;
    Q_EMIT producedCommitted(notice.number, shotId);

    if (notice.wantSave && !r.saved) {
        const QString shown = notice.savePath.isEmpty() ? notice.reserveError : notice.savePath;
        qCWarning(txCapture).noquote()
            << "Auto-save FAILED to" << shown
            << (r.error.isEmpty() ? QString() : QStringLiteral("· ") + r.error);
        // Told only now that the write has run; the capture itself stays on
        // the clipboard (when copied) and in the history.
        ToastNotification::notify(tr("Tessary · 保存失败"), shown, 3500);
        return;
    }
    if (notice.announce)
        return;  // the thumbnail toast is already up
    QString text = tr("截图 %1×%2 已就绪").arg(notice.size.width()).arg(notice.size.height());
    if (notice.copied)
        text += tr(" · 已复制到剪贴板");
    if (notice.wantSave)
        text += tr(" · 已保存");
    showTrayMessage(notice.title, text);
}

}  // namespace tessary
