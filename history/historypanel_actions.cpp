// History page: the actions on the current shot (open or play, copy,
// favourite, export, locate, delete).

#include "history/historypanel.h"

#include "capture/capturemanager.h"
#include "core/atomicfile.h"
#include "core/desktopintegration.h"
#include "core/filetypes.h"
#include "history/storagedb.h"
#include "history/storageservice.h"
#include "platform/clipboardservice.h"
#include "ui/messagebox.h"
#include "ui/toastnotification.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace tessary {

namespace {

// Carries out the actions on the shot whose id is m_currentId, which callers must set beforehand.
// Copy, favourite, export, locate and delete look the record up in StorageService again instead of
// trusting the listed row, while opening and the video check read the listed rows through
// recordFor. Changes go to the store alone; nothing here edits the listed rows. Toasts report how
// a copy ended and that an export failed. Two replaceable functions can stand in for the save
// dialog and the delete question.
constexpr int kToastMs = 3500;

// Shared by all panels of the process, not kept per instance. An empty std::function tests false,
// which is how onExportCurrent and onDeleteCurrent know to use the real dialogs.
HistoryPanel::SaveDialog g_saveDialog;
HistoryPanel::Confirm g_confirm;

void toast(const QString& title, const QString& text)
{
    ToastNotification::notify(title, text, kToastMs);
}

// Both writers write the target whole: a failed export (a full disk) leaves
// an existing file as it was.
bool copyThrough(const QString& source, const QString& target)
{
    // A stored file that became a FIFO or a device is not read.
    QFile in;
    // The && keeps the order: when the source does not open, copyFrom is not called and the target
    // stays untouched.
    return openRegularFile(in, source) && atomicfile::copyFrom(in, target);
}

bool encodeThrough(const QString& source, const QString& target)
{
    const QPixmap pixmap = QPixmap::fromImage(readRegularImage(source));
    // An image that does not decode gives a null pixmap, and a target without a suffix names no
    // format; both end here before a write is tried. A target named "shot" is refused, while
    // "shot.png" goes on to the writer.
    return !pixmap.isNull() && !QFileInfo(target).suffix().isEmpty() && writeImageWhole(pixmap.toImage(), target);
}

}  // namespace

void HistoryPanel::setSaveDialog(SaveDialog dialog)
{
    g_saveDialog = std::move(dialog);
}

void HistoryPanel::setConfirm(Confirm confirm)
{
    g_confirm = std::move(confirm);
}

// Decides whether onDeleteCurrent must ask first. The folder comparison is on absolute path
// strings, so a file matches when it lies directly in the thumbnail folder, not in a subfolder of
// it.
bool HistoryPanel::isHistoryOnly(const ShotRecord& record)
{
    if (record.path.isEmpty())
        return true;
    const QFileInfo file(record.path);
    if (!file.exists())
        return true;
    const QString internal = QDir(storagedb::thumbDir()).absolutePath();
    const QString folder = file.absoluteDir().absolutePath();
    return folder == internal;
}

bool HistoryPanel::selectedIsVideo() const
{
    // recordFor finds nothing when no listed row has the current id; the answer is then false.
    const ShotRecord* record = recordFor(m_currentId);
    return record && isVideoFile(record->path);
}

void HistoryPanel::openSelectedInViewer()
{
    const ShotRecord* current = recordFor(m_currentId);
    if (!current)
        return;
    if (isVideoFile(current->path)) {
        Q_EMIT playVideoRequested(current->path, current->fps);
        return;
    }
    // Holds the paths of the rows listed so far, in their listed order. The index is taken from
    // paths.size() just before the current shot is appended, so it stays right only while both
    // come from the same loop: ids 9, 7, 5 with 7 current give index 1.
    QList<QString> paths;
    int index = 0;
    for (const ShotRecord& r : std::as_const(m_records)) {
        if (r.id == m_currentId)
            index = int(paths.size());
        paths << r.path;
    }
    Q_EMIT openInViewerRequested(paths, index);
}

void HistoryPanel::onCopyCurrent()
{
    if (m_currentId < 1) {
        toast(tr("Tessary · 未选中"), tr("请先在左侧列表里选一张截图"));
        return;
    }
    const ShotRecord shot = StorageService::instance().findShot(m_currentId);
    const QString name = QFileInfo(shot.path).fileName();
    // A recording goes to the clipboard as a file and returns before the image decoding below.
    if (isVideoFile(shot.path)) {
        QString why;
        if (!ClipboardService::instance().setImageFile(shot.path, &why)) {
            toast(tr("Tessary · 复制失败"), why.isEmpty() ? tr("源文件读不出来：%1").arg(name) : why);
            return;
        }
        toast(tr("Tessary · 已复制"), tr("录屏文件已复制到剪贴板，可直接粘贴发送"));
        return;
    }
    QString why;
    // An empty path skips the read and leaves why empty, so the toast falls back to the general
    // message. A failed read shows the reader's own reason when it gave one.
    const QPixmap pixmap = shot.path.isEmpty() ? QPixmap() : QPixmap::fromImage(readRegularImage(shot.path, &why));
    if (pixmap.isNull()) {
        toast(tr("Tessary · 复制失败"), why.isEmpty() ? tr("源文件读不出来：%1").arg(name) : why);
        return;
    }
    ClipboardService::instance().setImage(pixmap);
    toast(tr("Tessary · 已复制"), tr("历史截图已复制到剪贴板"));
}

void HistoryPanel::onPinCurrent()
{
    onTogglePinned();
}

void HistoryPanel::onTogglePinned()
{
    if (m_currentId <= 0)
        return;
    StorageService& store = StorageService::instance();
    // The new value is the opposite of the stored flag, not of the listed row, which can lag
    // behind the store.
    const ShotRecord shot = store.findShot(m_currentId);
    store.setPinned(m_currentId, shot.id > 0 ? !shot.pinned : true);
}

void HistoryPanel::onExportCurrent()
{
    if (m_currentId <= 0)
        return;
    const ShotRecord shot = StorageService::instance().findShot(m_currentId);
    const QString source = shot.path;
    const bool video = isVideoFile(source);
    const QString sourceSuffix = QFileInfo(source).suffix().toLower();
    const QString title = video ? tr("导出录屏") : tr("导出截图");
    const QString filter = video ? tr("录屏文件 (*.%1)").arg(sourceSuffix) : CaptureManager::imageSaveFilter();
    const QString target = g_saveDialog ? g_saveDialog(this, title, shot.filename, filter)
                                        : QFileDialog::getSaveFileName(this, title, shot.filename, filter);
    // An empty name is how the dialog reports a cancel, so nothing is written and no toast
    // appears.
    if (target.isEmpty())
        return;
    // Exporting a shot onto its own file ends quietly here, before the file could be both source
    // and target of a write.
    if (!source.isEmpty() && QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
        return;
    const QString targetSuffix = QFileInfo(target).suffix().toLower();
    // Bytes are copied when the format stays the same, which avoids a second lossy encoding: a.JPG
    // to b.jpeg is copied, since suffixes are compared in lower case and jpg and jpeg count as one
    // format. a.png to b.jpg is decoded and encoded again. A recording is copied whatever suffix
    // was typed.
    const bool jpegPair = (sourceSuffix == QLatin1String("jpeg") && targetSuffix == QLatin1String("jpg")) ||
                          (sourceSuffix == QLatin1String("jpg") && targetSuffix == QLatin1String("jpeg"));
    const bool bytes = video || sourceSuffix == targetSuffix || jpegPair;
    const bool ok = !source.isEmpty() && (bytes ? copyThrough(source, target) : encodeThrough(source, target));
    if (!ok)
        toast(tr("Tessary · 导出失败"), QFileInfo(target).fileName());
}

void HistoryPanel::onLocateCurrent()
{
    if (m_currentId <= 0)
        return;
    const ShotRecord shot = StorageService::instance().findShot(m_currentId);
    if (!shot.path.isEmpty() && QFileInfo(shot.path).isFile()) {
        revealFileInManager(shot.path);
        return;
    }
    // Reached when the file is gone or the path is not a regular file; the folder is taken from
    // the path text, so the file itself need not exist.
    revealNewestInDir(shot.path.isEmpty() ? QString() : QFileInfo(shot.path).absolutePath(), {});
}

void HistoryPanel::onDeleteCurrent()
{
    if (m_currentId <= 0)
        return;
    StorageService& store = StorageService::instance();
    const ShotRecord shot = store.findShot(m_currentId);
    // The store removes its own copy, never the user's file: where that copy
    // is the only image left, it goes only after the user said so.
    if (shot.id > 0 && isHistoryOnly(shot)) {
        const QString title = tr("Tessary · 删除");
        const QString text = tr("「%1」只存在于历史里，删除后找不回来。确定删除？").arg(shot.filename);
        // The text carries a file name, so the box is asked for plain text and markup in the name
        // shows literally.
        const bool yes = g_confirm ? g_confirm(this, title, text, tr("删除"), tr("取消"))
                                   : TessaryMessageBox::confirm(this, title, text, tr("删除"), tr("取消"),
                                                                TessaryMessageBox::Format::PlainText) ==
                                         TessaryMessageBox::Result::Yes;
        if (!yes)
            return;
    }
    store.deleteShot(m_currentId);
}

}  // namespace tessary
