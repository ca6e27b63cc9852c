// Recording service: finding gifski and making the GIF from the kept frames,
// through gifski or, past the command-line bound, the built-in encoder.
#include "recording/recordingservice.h"

#include "core/atomicfile.h"
#include "core/logging.h"
#include "core/pathdisplay.h"
#include "recording/gifencoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// POSIX leaves this declaration to the program. commandLineLimit() walks the array to measure how
// much of the argument space the environment already takes.
extern char** environ;

namespace tessary {

namespace {

// Zero or below means no override. commandLineLimit() reads it on each call, so a change takes
// effect at the next export.
qint64 g_commandLineLimitOverride = 0;

// Carries the outcome from the worker thread to the finished handler on the service's thread. size
// is filled in only together with ok.
struct BuiltInResult {
    bool ok = false;
    qint64 size = 0;
    QString error;
};

// Writes the PNG frames, in order, as one GIF at an even frame rate.
BuiltInResult encodeFramesToGif(const QStringList& paths, const QString& outPath, int fps)
{
    BuiltInResult result;
    // The first frame fixes the GIF's width and height. value(0) instead of at(0) makes an empty
    // list end in the error below, through a null image, and not in an out-of-range access.
    QImage first(paths.value(0));
    if (first.isNull()) {
        result.error = QCoreApplication::translate("tessary::RecordingService", "读不出帧 %1").arg(paths.value(0));
        return result;
    }
    // Written beside the file under a temporary name and renamed once whole.
    atomicfile::AtomicFile file(outPath);
    if (!file.open(&result.error))
        return result;
    GifEncoder encoder(file.tempPath(), first.width(), first.height());
    if (!encoder.open()) {
        result.error = QCoreApplication::translate("tessary::RecordingService", "无法写入 GIF 文件:") + outPath;
        return result;
    }
    // Keeps the divisions below from dividing by zero.
    const int rate = qMax(1, fps);
    // Frame i lasts until (i + 1) / fps, so n frames last n / fps exactly.
    for (int i = 0; i < paths.size(); ++i) {
        // Taking the difference of two rounded end times keeps the rounding from adding up. At 15
        // fps the delays are 66, 67 and 67 ms, 200 ms for three frames, where a fixed 1000 / 15 =
        // 66 would give 198.
        const int delay = int(qint64(i + 1) * 1000 / rate - qint64(i) * 1000 / rate);
        const QImage frame = i == 0 ? first : QImage(paths.at(i));
        if (frame.isNull()) {
            // Leaves the loop instead of returning, so that the encoder is still closed below.
            result.error = QCoreApplication::translate("tessary::RecordingService", "读不出帧 %1").arg(paths.at(i));
            break;
        }
        if (!encoder.addFrame(frame, delay)) {
            result.error = encoder.writeError();
            break;
        }
    }
    // close() stands first in the condition so that it runs even after a failed frame. Its own
    // error is taken only if no earlier one is noted, since the first failure is the one worth
    // telling.
    if (!encoder.close() && result.error.isEmpty())
        result.error = encoder.writeError();
    // The commit is tried only when no error was noted, so a half-written GIF never takes the
    // place of a file at outPath.
    if (!result.error.isEmpty() || !file.commit(&result.error))
        return result;
    result.ok = true;
    result.size = QFileInfo(outPath).size();
    return result;
}

}  // namespace

// Goes from the closest copy to the farthest and returns the first hit: beside the program, its
// bin folder, the PATH, then cargo's folder. An empty string means there is none.
QString RecordingService::findGifski()
{
    const QString name = QStringLiteral("gifski");
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {appDir + QLatin1Char('/') + name,
                                    appDir + QStringLiteral("/bin/") + name};
    for (const QString& c : candidates) {
        if (QFileInfo(c).isFile())
            return c;
    }
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    // cargo install puts programs here, and a desktop session's PATH often lacks this folder.
    const QString cargo = QDir::homePath() + QStringLiteral("/.cargo/bin/") + name;
    if (QFileInfo(cargo).isFile())
        return cargo;
    return QString();
}

// Counts characters, not bytes, and in the export it only feeds the log; the decision rests on
// argumentBytes(). For "gifski --fps 10" it gives 9 + 8 + 5 = 22.
qint64 RecordingService::commandLineLength(const QString& program, const QStringList& arguments)
{
    qint64 n = program.size() + 3;
    for (const QString& a : arguments)
        n += a.size() + 3;
    return n;
}

// Converts to the local encoding first because the kernel counts bytes: in UTF-8 a Chinese
// character in a path takes three, while QString::size() counts it as one. With 8-byte pointers
// "--fps" costs 5 + 1 + 8 = 14.
qint64 RecordingService::argumentBytes(const QString& program, const QStringList& arguments)
{
    // Each string with its terminator and its pointer, as execve counts them.
    qint64 n = program.toLocal8Bit().size() + 1 + qint64(sizeof(char*));
    for (const QString& a : arguments)
        n += a.toLocal8Bit().size() + 1 + qint64(sizeof(char*));
    return n;
}

qint64 RecordingService::commandLineLimit()
{
    if (g_commandLineLimitOverride > 0)
        return g_commandLineLimitOverride;
    // sysconf gives -1 when the system names no bound; a modest value is assumed then.
    long argMax = sysconf(_SC_ARG_MAX);
    if (argMax <= 0)
        argMax = 128 * 1024;
    qint64 env = 0;
    // The environment shares the space with the arguments and is counted the same way, string,
    // terminator and pointer. The pointer itself is tested too, since environ can be null after
    // clearenv().
    for (char** e = environ; e && *e; ++e)
        env += qint64(std::strlen(*e)) + 1 + qint64(sizeof(char*));
    constexpr qint64 kMargin = 16 * 1024;
    // With a bound of 2097152 and 5000 bytes of environment, 2097152 - 5000 - 16384 = 2075768
    // remain. An environment larger than the bound gives 0, which sends every GIF export to the
    // built-in encoder.
    return qMax<qint64>(0, qint64(argMax) - env - kMargin);
}

// Zero or a negative value brings the measured limit back.
void RecordingService::setCommandLineLimitOverride(qint64 bytes)
{
    g_commandLineLimitOverride = bytes;
}

// Both ends are inclusive, so (0, 9) keeps ten frames.
void RecordingService::exportTrimmed(int first, int last)
{
    exportSegments({FrameRange(first, last)});
}

// Takes over whatever recording is waiting and returns before the export is done, except where an
// MP4 needs no cutting; the outcome comes through finishWith() or failWith(). Each path that
// starts an export empties the waiting member first, so a second call meanwhile finds nothing to
// export.
void RecordingService::exportSegments(const QList<FrameRange>& rangesIn)
{
    // An MP4 waits as a finished file, so it has an output path but no frame folder.
    if (m_awaitingFormat == Format::Mp4 && !m_awaitingOutPath.isEmpty() && !m_awaitingDir) {
        exportMp4Segments(rangesIn);
        return;
    }
    if (!m_awaitingDir) {
        // Passes false because nothing was waiting here: this must not end a recording whose
        // export is still running.
        failWith(tr("无可导出的录制帧"), false);
        return;
    }
    const QString folder = m_awaitingDir->path();
    // The ranges are positions in this list, so name order has to equal recording order, which
    // needs frame numbers of a fixed width.
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("frame_*.png")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        m_awaitingDir.reset();
        failWith(tr("录制帧丢失"), true);
        return;
    }
    const int n = int(files.size());
    QList<FrameRange> ranges = rangesIn;
    if (ranges.isEmpty())
        ranges = {FrameRange(0, n - 1)};
    QStringList selected;
    for (const FrameRange& r : ranges) {
        // Out-of-range ends are pulled in and a reversed range shrinks to its first frame. With
        // 100 frames, (90, 200) gives 90 to 99, (150, 160) gives 99 alone and (20, 10) gives 20
        // alone. Ranges are appended in the order given, so overlapping ones repeat their frames.
        const int a = qBound(0, r.first, n - 1);
        const int b = qMax(a, qMin(r.second, n - 1));
        for (int i = a; i <= b; ++i)
            selected << files.at(i);
    }
    if (selected.isEmpty())
        selected = files;
    // The rate noted for the waiting recording comes first; the nominal one stands in only when
    // that is not positive.
    const int fps = m_awaitingFps > 0 ? m_awaitingFps : m_fps;
    const QString outPath = m_awaitingOutPath;

    QStringList args = {QStringLiteral("--fps"), QString::number(fps), QStringLiteral("--quality"),
                        QStringLiteral("90")};
    // gifski shrinks large frames unless told the width to keep.
    if (m_awaitingWidth > 0)
        args << QStringLiteral("--width") << QString::number(m_awaitingWidth);
    // gifski writes a temporary file beside the GIF, renamed into place once
    // it succeeded: a failure (a full disk) leaves no broken GIF under the
    // name, nor a file the user had there before.
    const int outputAt = int(args.size()) + 1;
    // This temporary path only serves to measure the command line; the real one replaces it at
    // outputAt once the file is open. Nothing is opened before the length check because the
    // built-in encoder opens its own file.
    args << QStringLiteral("--output") << atomicfile::tempPathFor(outPath);
    args += selected;
    const qint64 length = commandLineLength(m_gifskiPath, args);

    if (argumentBytes(m_gifskiPath, args) > commandLineLimit()) {
        qCWarning(txService) << "Exporting GIF · command line too long for gifski ·" << length
                             << "characters, limit" << commandLineLimit()
                             << "bytes · the built-in encoder makes the GIF from"
                             << selected.size() << "frames";
        // The built-in encoder reads the frames inside this process, whose working directory is
        // not the frame folder, so it needs full paths.
        QStringList paths;
        for (const QString& f : selected)
            paths << folder + QLatin1Char('/') + f;
        exportWithBuiltInEncoder(paths, folder, fps);
        return;
    }

    QString temporaryError;
    // Shared by both process handlers below, since either may be the one that has to commit or
    // cancel it.
    auto gif = std::make_shared<atomicfile::AtomicFile>(outPath);
    if (!gif->open(&temporaryError)) {
        // Must come before the reset: destroying a QTemporaryDir that still removes itself would
        // delete the frames that the message says are kept.
        m_awaitingDir->setAutoRemove(false);
        const QString kept = m_awaitingDir->path();
        m_awaitingDir.reset();
        qCWarning(txService) << "Exporting GIF · cannot write beside" << outPath << temporaryError;
        // Told after the call returns, as gifski's own outcome would be.
        const QString reason = tr("GIF 写不进 %1（%2）\n录制帧已保留在：%3")
                                   .arg(pathdisplay::forDisplay(outPath), temporaryError, pathdisplay::forDisplay(kept));
        QMetaObject::invokeMethod(this, [this, reason] { failWith(reason, true); }, Qt::QueuedConnection);
        return;
    }
    // Every argument added before "--output" must be in place before outputAt is computed, or this
    // would overwrite the wrong entry.
    args[outputAt] = gif->tempPath();

    auto* process = new QProcess(this);
    // The frames are passed as bare names to keep the command line short, so gifski has to run
    // inside their folder. The output path must therefore be absolute.
    process->setWorkingDirectory(folder);
    qCInfo(txService) << "Exporting GIF · segments =" << ranges.size() << "selected ="
                      << selected.size() << "of" << n << "· cmdline =" << length
                      << "· out =" << outPath;

    // Moves the folder from the member into the handlers, which keep it alive while gifski reads
    // from it. With automatic removal off, the frames survive every failure and go only through
    // the explicit remove() after a success.
    std::shared_ptr<QTemporaryDir> held(m_awaitingDir.release());
    held->setAutoRemove(false);
    // A crash is reported through errorOccurred and then finished as well. The first handler to
    // run sets this, so the recording gets one outcome.
    auto handled = std::make_shared<bool>(false);
    const int count = int(selected.size());
    // Filled only when exactly one frame is selected; the finished handler takes a non-empty path
    // as leave to fall back to the built-in encoder.
    const QString single = count == 1 ? folder + QLatin1Char('/') + selected.first() : QString();

    // A program that fails to start never emits finished, so this handler has to end the recording
    // itself.
    connect(process, &QProcess::errorOccurred, this,
            [this, process, held, handled, gif](QProcess::ProcessError error) {
                if (*handled)
                    return;
                *handled = true;
                gif->cancel();
                qCWarning(txService) << "gifski 启动/运行失败 · error =" << error
                                     << process->errorString() << "· 帧目录已保留 ="
                                     << held->path();
                failWith(tr("gifski 没能运行起来：%1\n录制帧已保留在：%2")
                             .arg(process->errorString(), pathdisplay::forDisplay(held->path())),
                         true);
                process->deleteLater();
            });
    connect(process, &QProcess::finished, this,
            [this, process, held, handled, outPath, gif, count, fps, single](int exitCode,
                                                                             QProcess::ExitStatus) {
                process->deleteLater();
                if (*handled)
                    return;
                *handled = true;
                QString renameError;
                // The GIF appears under its real name only here, after exit code 0. When the
                // rename fails, the frames stay and the message names their folder.
                if (exitCode == 0 && !gif->commit(&renameError)) {
                    qCWarning(txService) << "gifski(trim) · the GIF could not be put in place ·" << renameError;
                    failWith(tr("GIF 写不进 %1（%2）\n录制帧已保留在：%3")
                                 .arg(pathdisplay::forDisplay(outPath), renameError,
                                      pathdisplay::forDisplay(held->path())),
                             true);
                    return;
                }
                if (exitCode != 0)
                    gif->cancel();
                if (exitCode != 0 && !single.isEmpty()) {
                    // gifski refuses one frame ("not enough to make an
                    // animation"); one frame is quick to write here.
                    qCInfo(txService) << "gifski(trim) exit" << exitCode
                                      << "for one frame · the built-in encoder writes it";
                    // Opens its own temporary file for the same outPath, so gifski's has been
                    // cancelled by now. If this fails too, control goes on to the report below,
                    // which gives gifski's exit code and keeps the frames.
                    const BuiltInResult r = encodeFramesToGif({single}, outPath, fps);
                    if (r.ok) {
                        finishWith(outPath, r.size, 1, fps);
                        held->remove();
                        return;
                    }
                    qCWarning(txService) << "Built-in GIF export failed ·" << r.error;
                }
                if (exitCode != 0) {
                    const QString err = QString::fromUtf8(process->readAllStandardError()).trimmed();
                    qCWarning(txService) << "gifski(trim) exit" << exitCode << err
                                         << "帧目录已保留 =" << held->path();
                    // Both strings go in through one arg() call, so that a "%3" in gifski's own
                    // output is not mistaken for the place of the folder.
                    failWith(tr("gifski 失败（exit %1）： %2\n录制帧已保留在：%3")
                                 .arg(exitCode)
                                 .arg(err, pathdisplay::forDisplay(held->path())),
                             true);
                    return;
                }
                const qint64 size = QFileInfo(outPath).size();
                qCInfo(txService) << "Trimmed GIF done · frames =" << count << "size =" << size;
                // The frames are removed only after the result is reported; a folder that cannot
                // be removed is merely logged, as the GIF is already in place.
                finishWith(outPath, size, count, fps);
                if (!held->remove())
                    qCWarning(txService) << "帧目录清理失败(不影响成片)=" << held->path();
            });
    // Comes after the connections, because a failure to start can be signalled during this call.
    process->start(m_gifskiPath, args, QIODevice::ReadWrite);
}

// Encodes on a pool thread and reports from the watcher's handler on the service's thread. The
// worker gets copies of the paths, output and rate and touches no member.
void RecordingService::exportWithBuiltInEncoder(const QStringList& paths, const QString& folder,
                                                int fps)
{
    // The same hand-over as for gifski: the member is emptied, and the folder stays on disk unless
    // the export succeeds.
    std::shared_ptr<QTemporaryDir> held(m_awaitingDir.release());
    held->setAutoRemove(false);
    const QString outPath = m_awaitingOutPath;
    const int count = int(paths.size());
    auto* watcher = new QFutureWatcher<BuiltInResult>(this);
    connect(watcher, &QFutureWatcher<BuiltInResult>::finished, this,
            [this, watcher, held, folder, outPath, count, fps] {
                watcher->deleteLater();
                const BuiltInResult r = watcher->result();
                if (!r.ok) {
                    qCWarning(txService) << "Built-in GIF export failed ·" << r.error
                                         << "· 帧目录已保留 =" << folder;
                    failWith(tr("GIF 合成失败：%1\n录制帧已保留在：%2")
                                 .arg(r.error, pathdisplay::forDisplay(folder)),
                             true);
                    return;
                }
                qCInfo(txService) << "Built-in GIF done · frames =" << count << "size =" << r.size;
                finishWith(outPath, r.size, count, fps);
                if (!held->remove())
                    qCWarning(txService) << "帧目录清理失败(不影响成片)=" << folder;
            });
    // Set after connecting, so that an export that ends at once does not finish unnoticed.
    watcher->setFuture(QtConcurrent::run(encodeFramesToGif, paths, outPath, fps));
}

void RecordingService::exportMp4Segments(const QList<FrameRange>& ranges)
{
    const QString source = m_awaitingOutPath;
    // Cleared at once, so a second call cannot trim the same file while this one is at work.
    m_awaitingOutPath.clear();
    const int rate = m_awaitingFps > 0 ? m_awaitingFps : m_fps;
    const int frames = m_awaitingFrames;
    // No range, or one range covering everything, leaves the file as it is and skips the trim.
    // With 100 frames both (0, 99) and (-5, 500) count as everything.
    if (ranges.isEmpty() ||
        (ranges.size() == 1 && ranges.first().first <= 0 && ranges.first().second >= frames - 1)) {
        const qint64 size = QFileInfo(source).size();
        qCInfo(txService) << "Recording finished(mp4, 未裁剪)·" << size;
        finishWith(source, size, frames, rate);
        return;
    }
    const int hi = qMax(frames - 1, 0);
    QList<QPair<qint64, qint64>> keep;
    int kept = 0;
    for (const FrameRange& r : ranges) {
        const int a = qBound(0, r.first, hi);
        const int b = qMax(a, qMin(r.second, hi));
        // Times are in microseconds, and the end is the start of the frame after b, so that b is
        // kept in full. At 10 fps, (5, 9) becomes 500000 to 1000000, five frames.
        keep.append({qint64(a) * 1000000 / rate, qint64(b + 1) * 1000000 / rate});
        kept += b - a + 1;
    }
    // Lies beside the source so that the rename below stays within one file system, which rename()
    // requires. A leftover of an earlier trim is removed first.
    const QString target = source + QStringLiteral(".trim.mp4");
    QFile::remove(target);
    emit trimProgress(0);
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this,
            [this, watcher, source, target, kept, frames, rate] {
                watcher->deleteLater();
                if (watcher->result()) {
                    // One rename replaces the source, so no moment is without a file.
                    if (std::rename(QFile::encodeName(target).constData(),
                                    QFile::encodeName(source).constData()) == 0) {
                        const qint64 size = QFileInfo(source).size();
                        qCInfo(txService) << "Recording finished(mp4, 已裁剪)·" << size;
                        finishWith(source, size, kept, rate);
                    } else {
                        qCWarning(txService) << "Recording · 裁剪结果替换原文件失败,保留" << target;
                        // The trimmed video exists but could not take the source's name, so it is
                        // reported under its own; the source stays untrimmed.
                        finishWith(target, QFileInfo(target).size(), kept, rate);
                    }
                    return;
                }
                QFile::remove(target);
                const qint64 size = QFileInfo(source).size();
                // A source that is still there makes this a mere notice, and the finishWith()
                // after it is the recording's outcome. If the source is gone or empty, the failure
                // itself ends the recording.
                failWith(tr("裁剪失败,已保留未裁剪的原始录制"), size < 1);
                if (size >= 1)
                    finishWith(source, size, frames, rate);
            });
    QPointer<RecordingService> self(this);
    watcher->setFuture(QtConcurrent::run([self, source, target, keep] {
        QString error;
        const bool ok = trimVideo(
            source, target, keep,
            [self](int percent) {
                // Queued, so that the signal is emitted on the service's thread and not on the one
                // doing the trimming.
                if (self)
                    QMetaObject::invokeMethod(self.data(), "trimProgress", Qt::QueuedConnection,
                                              Q_ARG(int, percent));
            },
            {}, &error);
        if (!ok)
            qCWarning(txService) << "Recording · 裁剪失败 ·" << error;
        return ok;
    }));
}

}  // namespace tessary
