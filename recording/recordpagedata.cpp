// The recording page's options against the settings, history entries as
// clip rows, the gifski version, and the clip actions.

#include "recording/recordpagedata.h"

#include "core/atomicfile.h"
#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/displayformats.h"
#include "core/navigation.h"
#include "core/pathdisplay.h"
#include "history/shotrecord.h"
#include "history/storageservice.h"
#include "recording/mediaplatform.h"
#include "recording/recordingtrimdialog.h"
#include "ui/messagebox.h"
#include "ui/toastnotification.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessary::recordpage {

namespace {

// Connects the recording page with the settings, the shot history and the files on disk. Page
// options are translated both ways between a record and the configuration, and history entries
// become display rows with finished texts and a thumbnail. runClipAction is where a row's action
// arrives: it looks the entry up again by id and then plays, trims, exports, reveals or deletes
// it. A trim outlives that call: startTrim encodes on a worker thread into a side file, and
// replaceWithTrimmed then renames that file over the recording. Two replaceable dialog hooks are
// the state shared between calls.
constexpr int kClipToastMs = 3500;

// Both hooks live as long as the process and are looked at on each question, so a change counts
// from the next dialog on.
SaveDialog g_saveDialog;
Confirm g_confirm;

// Gives the free functions here a tr() whose translation context is that of the panel class, so
// their texts are looked up among the page's own.
struct RecordDataText {
    Q_DECLARE_TR_FUNCTIONS(tessary::RecordPanel)
};

void clipToast(const QString& title, const QString& text, int ms = kClipToastMs)
{
    ToastNotification::notify(title, text, ms);
}

QString askSavePath(QWidget* parent, const QString& title, const QString& proposal, const QString& filter)
{
    if (g_saveDialog)
        return g_saveDialog(parent, title, proposal, filter);
    return QFileDialog::getSaveFileName(parent, title, proposal, filter);
}

bool askConfirm(QWidget* parent, const QString& title, const QString& text, const QString& yes,
                const QString& no)
{
    if (g_confirm)
        return g_confirm(parent, title, text, yes, no);
    // Plain text, because the question carries a file name that could otherwise be read as markup.
    // Any result but Yes, such as closing the box, counts as a no.
    return TessaryMessageBox::confirm(parent, title, text, yes, no, TessaryMessageBox::Format::PlainText) ==
           TessaryMessageBox::Result::Yes;
}

// Runs the modal dialog, then hands the encoding to a worker thread and returns at once. The
// outcome arrives later in the watcher's finished handler, which alone touches the recording.
void startTrim(const ShotRecord& shot, QWidget* parent, const std::function<void()>& refreshClips)
{
    // The same fallback to 30 as in trimSegments, so the dialog and the cut count time at one rate
    // when the entry has no usable frame rate.
    const int fps = shot.fps < 1 ? 30 : shot.fps;
    RecordingTrimDialog dialog(shot.path, 0, fps, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto segments = trimSegments(dialog.keepRanges(), fps);
    // No range left to keep means there is nothing to encode, and the recording stays as it is.
    if (segments.isEmpty())
        return;
    // Copied out of the entry because the handler and the worker run after this function, and
    // perhaps its caller's ShotRecord, are gone.
    const QString path = shot.path;
    // The side file sits in the recording's own directory, which keeps the later rename within one
    // file system; rename cannot cross to another.
    const QString out = path + QStringLiteral(".trim.mp4");
    // A leftover from an earlier trim is cleared first, so that whatever stands at this path
    // afterwards comes from this run.
    QFile::remove(out);
    clipToast(RecordDataText::tr("Tessary · 剪辑"), RecordDataText::tr("正在重编码…（帧精确切割，会跑几秒）"), 3000);
    auto* watcher = new QFutureWatcher<bool>(parent);
    // With a parent as the receiver the handler is dropped when that widget is destroyed; without
    // one the watcher itself serves as the receiver.
    QObject* receiver = parent ? static_cast<QObject*>(parent) : watcher;
    QObject::connect(watcher, &QFutureWatcher<bool>::finished, receiver, [watcher, path, out, refreshClips] {
        // The future has finished by now, so result() does not block the interface.
        const bool ok = watcher->result();
        watcher->deleteLater();
        if (!ok) {
            QFile::remove(out);
            clipToast(RecordDataText::tr("Tessary · 剪辑"), RecordDataText::tr("剪辑失败，原文件没有被动过"));
            return;
        }
        // Only a successful encode gets this far, so a failed one never replaces the recording.
        if (replaceWithTrimmed(path, out)) {
            clipToast(RecordDataText::tr("Tessary · 剪辑"), RecordDataText::tr("已剪辑完成"));
            if (refreshClips)
                refreshClips();
        } else {
            // The side file is kept here, unlike after a failed encode: it holds the finished cut,
            // and the message tells the user where it is.
            clipToast(RecordDataText::tr("Tessary · 剪辑"), RecordDataText::tr("剪好了但替换原文件失败，结果留在 %1").arg(pathdisplay::forDisplay(out)));
        }
    });
    // Set only after the connection is made, so a very quick finish cannot be missed. The worker
    // owns copies of the paths and segments, takes no progress and is never asked to cancel.
    watcher->setFuture(QtConcurrent::run([path, out, segments] {
        QString error;
        return trimVideo(path, out, segments, [](int) {}, [] { return false; }, &error);
    }));
}

}  // namespace

QString scopeText(RecordPanel::Scope scope)
{
    switch (scope) {
    case RecordPanel::Scope::FullScreen:
        return QStringLiteral("screen");
    case RecordPanel::Scope::Window:
        return QStringLiteral("window");
    case RecordPanel::Scope::Region:
        break;
    }
    return QStringLiteral("region");
}

// Inverse of scopeText for its three words. An unknown or damaged setting thus falls back to
// Region, the value scopeText also gives by default.
RecordPanel::Scope scopeFromText(const QString& text)
{
    if (text == QLatin1String("screen"))
        return RecordPanel::Scope::FullScreen;
    if (text == QLatin1String("window"))
        return RecordPanel::Scope::Window;
    return RecordPanel::Scope::Region;
}

RecordPanel::Options loadOptions(const ConfigManager& config)
{
    RecordPanel::Options o;
    o.scope = scopeFromText(config.recordingScope());
    o.mp4 = config.recordingFormatIsMp4();
    o.audio = config.recordingAudio();
    o.gain = config.recordingGain();
    o.showClicks = config.recordingShowClicks();
    o.showKeys = config.recordingShowKeys();
    o.barCaptureMode = config.recordingBarCaptureMode();
    o.fps = config.recordingFps();
    o.gifMaxWidth = config.gifMaxWidth();
    o.openTrim = config.recordingOpenTrim();
    o.afterAction = config.recordingAfterAction();
    return o;
}

// Mirror of loadOptions: an option added to one must be added to the other, or it is lost on the
// next start.
void storeOptions(ConfigManager& config, const RecordPanel::Options& o)
{
    config.setRecordingScope(scopeText(o.scope));
    config.setRecordingFormat(o.mp4 ? QStringLiteral("mp4") : QStringLiteral("gif"));
    config.setRecordingAudio(o.audio);
    config.setRecordingGain(o.gain);
    config.setRecordingShowClicks(o.showClicks);
    config.setRecordingShowKeys(o.showKeys);
    config.setRecordingBarCaptureMode(o.barCaptureMode);
    config.setRecordingFps(o.fps);
    config.setGifMaxWidth(o.gifMaxWidth);
    config.setRecordingOpenTrim(o.openTrim);
    config.setRecordingAfterAction(o.afterAction);
}

QString durationText(qint64 ms)
{
    if (ms <= 0)
        return {};
    // Fractions of a second are cut, not rounded: 7999 ms gives "00:07", and 500 ms gives "00:00"
    // rather than an empty text. For 3723000 ms, s is 3723, h is 1, m is (3723 - 3600) / 60 = 2
    // and 3 seconds remain: "1:02:03".
    const qint64 s = ms / 1000;
    const qint64 h = s / 3600;
    const qint64 m = (s - 3600 * h) / 60;
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(two(m), two(s % 60));
    return QStringLiteral("%1:%2").arg(two(m), two(s % 60));
}

// Builds a row from the stored entry plus two looks at the disk, at the recording for its size and
// at the internal copy for the picture. Either file may be missing and the row is still made.
RecordPanel::Clip clipFromShot(const ShotRecord& shot, const QSize& thumbBox, qreal devicePixelRatio,
                               bool trimSupported)
{
    RecordPanel::Clip clip;
    clip.id = shot.id;
    clip.path = shot.path;
    clip.name = QFileInfo(shot.path).fileName();
    // An entry without a usable path still gets a name to show.
    if (clip.name.isEmpty())
        clip.name = shot.filename;
    // Judged by the suffix alone, in any letter case; whatever does not end in .mp4 is shown as
    // GIF and so cannot be trimmed.
    clip.format = shot.path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive) ? QStringLiteral("MP4")
                                                                                  : QStringLiteral("GIF");
    const QFileInfo file(shot.path);
    // The size on disk wins over the stored one, since a trim replaces the file; the stored figure
    // serves once the file is gone.
    clip.sizeText = bytesize::forDisplay(!shot.path.isEmpty() && file.exists() ? file.size() : shot.sizeBytes);
    // The frame rate is added only behind known dimensions, as in "1280 × 720 · 30 fps"; without
    // them the text stays empty.
    if (shot.width > 0 && shot.height > 0) {
        clip.dimsText = QStringLiteral("%1 × %2").arg(shot.width).arg(shot.height);
        if (shot.fps > 0)
            clip.dimsText += QStringLiteral(" · %1 fps").arg(shot.fps);
    }
    clip.durationText = durationText(shot.durationMs);
    clip.createdText = shot.createdAt.toString(QStringLiteral("MM-dd HH:mm"));
    clip.canTrim = clip.format == QLatin1String("MP4") && trimSupported;

    const QString copy = StorageService::internalCopyPath(shot.filename);
    if (!copy.isEmpty()) {
        QImageReader reader(copy);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Set before read(), so the reader delivers the picture at thumbnail size. A 1920 × 1080
        // copy in a 160 × 160 box comes out as 160 × 90.
        if (size.isValid())
            reader.setScaledSize(size.scaled(thumbBox, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (!image.isNull()) {
            clip.thumb = QPixmap::fromImage(image);
            // The picture was scaled in device pixels, so its ratio has to be set for it to be
            // drawn at the right logical size. An unusable ratio counts as 1.
            clip.thumb.setDevicePixelRatio(devicePixelRatio > 0 ? devicePixelRatio : 1.0);
        }
    }
    return clip;
}

QString gifskiVersion(int exitCode, const QString& output)
{
    if (exitCode != 0)
        return {};
    // Empty parts are skipped, so repeated blanks do no harm: "gifski x.y.z" followed by a newline
    // gives "x.y.z".
    const QStringList parts = output.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.constLast();
}

QList<QPair<qint64, qint64>> trimSegments(const QList<QPair<int, int>>& keep, int fps)
{
    const qint64 r = fps < 1 ? 30 : fps;
    QList<QPair<qint64, qint64>> out;
    // Frame n lasts from n to n + 1 frame times, hence the + 1 at the end. At 30 fps, frames 10 to
    // 19 become 333333 to 666666 µs. Both ends round down by the same formula, so a range starting
    // at frame 20 begins exactly there. The 64-bit cast comes before the multiplication, which
    // would overflow an int from frame 2148 on.
    for (const auto& k : keep)
        out.append({qint64(k.first) * 1000000 / r, (qint64(k.second) + 1) * 1000000 / r});
    return out;
}

ExportResult exportCopy(const QString& source, const QString& target, QString* error)
{
    const QString from = QFileInfo(source).canonicalFilePath();
    const QString to = QFileInfo(target).canonicalFilePath();
    // Canonical paths see through symbolic links and relative parts. A target that does not exist
    // yet has an empty one and can never match; the check on the source keeps two missing files
    // from passing as the same.
    if (!from.isEmpty() && from == to)
        return ExportResult::SameFile;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return ExportResult::Failed;
    }
    // Written whole: a full disk leaves an older file of that name as it was.
    if (!atomicfile::copyFrom(in, target, error))
        return ExportResult::Failed;
    return ExportResult::Copied;
}

bool replaceWithTrimmed(const QString& recording, const QString& trimmed, QString* error)
{
    // rename(2) replaces the target in one step: there is never a moment
    // without a file at the recording's path.
    if (std::rename(QFile::encodeName(trimmed).constData(), QFile::encodeName(recording).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

void setSaveDialog(SaveDialog dialog) { g_saveDialog = std::move(dialog); }
void setConfirm(Confirm confirm) { g_confirm = std::move(confirm); }

void runClipAction(qint64 id, RecordPanel::ClipAction action, QWidget* parent,
                   const std::function<void()>& refreshClips)
{
    StorageService& store = StorageService::instance();
    const ShotRecord shot = store.findShot(id);
    // An id of -1 marks an entry not found, for example one deleted since the page drew its list.
    if (shot.id == -1) {
        clipToast(RecordDataText::tr("Tessary · 录屏"), RecordDataText::tr("这一条已经不在历史里了"));
        return;
    }
    switch (action) {
    case RecordPanel::ClipAction::Play:
        if (g_openVideoPlayer)
            g_openVideoPlayer(shot.path, shot.fps);
        return;
    case RecordPanel::ClipAction::Trim:
        // Checked again here, because canTrim was worked out when the row was built and never
        // asked whether the file exists.
        if (!videoTrimSupported() || !QFileInfo::exists(shot.path)) {
            clipToast(RecordDataText::tr("Tessary · 剪辑"), RecordDataText::tr("这一条现在剪不了（文件不在，或本平台不支持视频裁剪）"));
            return;
        }
        startTrim(shot, parent, refreshClips);
        return;
    case RecordPanel::ClipAction::Export: {
        // The recording's own name: the history's stored name is that of its
        // PNG copy, which would give a GIF the wrong suffix.
        QString name = QFileInfo(shot.path).fileName();
        if (name.isEmpty())
            name = shot.filename;
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        const QString chosen = askSavePath(parent, RecordDataText::tr("导出录像"), QDir(dir).filePath(name),
                                           RecordDataText::tr("录像文件 (*.mp4 *.gif);;所有文件 (*)"));
        // An empty path means the user cancelled, so no toast appears.
        if (chosen.isEmpty())
            return;
        const ExportResult result = exportCopy(shot.path, chosen);
        clipToast(RecordDataText::tr("Tessary · 录屏"),
              result == ExportResult::Failed ? RecordDataText::tr("导出失败") : RecordDataText::tr("已导出到 %1").arg(chosen));
        return;
    }
    case RecordPanel::ClipAction::Reveal:
        revealFileInManager(shot.path);
        return;
    case RecordPanel::ClipAction::Delete: {
        const QString text =
            RecordDataText::tr("从历史里删掉「%1」？\nTessary 自己那份内部副本会一起清掉；你另存到别处的文件不动。").arg(shot.filename);
        if (!askConfirm(parent, RecordDataText::tr("Tessary · 删除录像"), text, RecordDataText::tr("删除"), RecordDataText::tr("取消")))
            return;
        store.deleteShot(id);
        // After the deletion, so that the rebuilt list no longer holds the entry.
        if (refreshClips)
            refreshClips();
        return;
    }
    }
}

}  // namespace tessary::recordpage
