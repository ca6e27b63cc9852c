/*
 * Saves the PNG images of a tool result as files of the AI folder, records them in the history
 * when the settings ask for it, and reports the outcome in added text items. The path is
 * destination, writeResultImages, commit, then withNotes; persistResultImages runs the first three
 * in one go. A Persisted record gets its path when the file is written, and its shot id or the
 * reason for having none in commit. An image that cannot be decoded or written is logged and left
 * out, so there may be fewer records than images.
 */
#include "mcp/aishot.h"

#include "core/configmanager.h"
#include "core/logging.h"
#include "history/storageservice.h"
#include "mcp/mcptooldispatcher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tessary::aishot {

namespace {

constexpr int kKeepNewest = 200;
// A temporary file of a write that was cut short (the program was killed)
// is removed by the next sweep once it is this old.
constexpr qint64 kStalePartMs = 10 * 60 * 1000;

// Must match the temporary name that writeFresh uses, or the sweep would leave old parts behind.
const char kPartPattern[] = ".Tessary_AI_*.part";

// Puts `from` under `to` only when nothing has that name yet; false when the
// name is taken (errno EEXIST) or the rename failed.
bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors lead to the fallback. For the others, EEXIST among them, errno is left
    // for writeFresh, which reads it right after the call.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link does not replace either.
    if (::link(a.constData(), b.constData()) != 0)
        return false;
    ::unlink(a.constData());
    return true;
}

// The PNG bytes written whole under a temporary name, then given a fresh
// "Tessary_AI_<stamp>_<hex>.png" that did not exist before (another suffix
// drawn while the name is taken), so two pictures of one second, or another
// process's, never overwrite each other and a reader never sees half a file.
QString writeFresh(const QString& folder, const QString& stamp, const QByteArray& png, QString* error)
{
    // The part lies in the target folder because neither a rename nor a hard link can cross file
    // systems. If a later step fails, the destructor removes it.
    QTemporaryFile part(folder + QStringLiteral("/.Tessary_AI_XXXXXX.part"));
    // Flushed and synced before the rename, so that the final name is not given to bytes the
    // system still holds only in memory.
    if (!part.open() || part.write(png) != png.size() || !part.flush() || ::fsync(part.handle()) != 0) {
        *error = part.errorString();
        return QString();
    }
    for (int attempt = 0; attempt < 64; ++attempt) {
        // 0 to 9999 in hexadecimal without padding, so 255 gives "ff" and 9999 gives "270f".
        const QString suffix = QString::number(QRandomGenerator::global()->bounded(10000), 16);
        const QString name = QStringLiteral("%1/Tessary_AI_%2_%3.png").arg(folder, stamp, suffix);
        if (renameNoReplace(part.fileName(), name)) {
            // The file now has its final name; without this the destructor would still try to
            // remove the temporary one.
            part.setAutoRemove(false);
            return name;
        }
        if (errno != EEXIST) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return QString();
        }
    }
    *error = QStringLiteral("no free file name");
    return QString();
}

}  // namespace

bool producesNewImage(const QString& toolName)
{
    const ToolSpec* spec = McpToolDispatcher::instance().spec(toolName);
    // An unknown tool has no spec and counts as one that makes new images.
    return !spec || spec->producesImages;
}

QString aiDir()
{
    const QString folder = ConfigManager::instance().saveDirFor(ConfigManager::Ai);
    QDir().mkpath(folder);
    return folder;
}

Destination destination()
{
    Destination d;
    d.folder = aiDir();
    d.keepInHistory = ConfigManager::instance().mcpKeepAiShotsInHistory();
    return d;
}

QList<Written> writeResultImages(const QJsonObject& result, const Destination& to)
{
    QList<Written> written;
    if (result.value(QStringLiteral("isError")).toBool())
        return written;
    QString stamp;
    for (const QJsonValue& v : result.value(QStringLiteral("content")).toArray()) {
        const QJsonObject item = v.toObject();
        if (item.value(QStringLiteral("type")).toString() != QLatin1String("image"))
            continue;
        const QByteArray data = item.value(QStringLiteral("data")).toString().toLatin1();
        if (data.isEmpty())
            continue;
        // The strict option rejects the whole text at a bad character instead of skipping it and
        // yielding damaged bytes.
        const auto png = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
        QImage picture;
        // Decoding proves that the bytes are a PNG and gives the history its picture; the file
        // itself gets the original bytes, not a new encoding.
        if (!png || !picture.loadFromData(*png, "PNG")) {
            qCWarning(txService) << "aishot::writeResultImages: PNG 解码失败,跳过该图";
            continue;
        }
        // One stamp serves all pictures of a result, even if the clock moves on between them; the
        // suffix tells them apart.
        if (stamp.isEmpty())
            stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        QString error;
        const QString path = writeFresh(to.folder, stamp, *png, &error);
        if (path.isEmpty()) {
            qCWarning(txService).noquote() << "aishot::writeResultImages: 原图落盘失败" << to.folder << "·" << error;
            continue;
        }
        Written w;
        w.record.path = QFileInfo(path).absoluteFilePath();
        if (to.keepInHistory) {
            // The entry is named after this file, so the history and the
            // folder show the same name; its copy is the same bytes.
            w.entry = StorageService::instance().prepareShotBlob(picture, 1.0, w.record.path, QStringLiteral("AI"),
                                                                 QStringLiteral("ai"), w.record.path, *png);
        } else {
            w.record.historyOff = true;
        }
        written.append(w);
    }
    return written;
}

QList<Persisted> commit(const QList<Written>& written)
{
    QList<Persisted> saved;
    StorageService& store = StorageService::instance();
    for (const Written& w : written) {
        Persisted record = w.record;
        if (!record.historyOff) {
            const qint64 id = store.commitPreparedShot(w.entry);
            if (id > 0) {
                record.shotId = id;
            } else {
                record.historyError = store.lastWriteError();
                // Falls back from the store's error to the one from preparing the entry, then to a
                // fixed text, so noteFor has a reason to print.
                if (record.historyError.isEmpty())
                    record.historyError = w.entry.error.isEmpty() ? QStringLiteral("the history store did not accept it")
                                                                  : w.entry.error;
                qCWarning(txService).noquote()
                    << "aishot: saved" << record.path << "but not recorded in history ·" << record.historyError;
            }
        }
        // Appended even when the history refused it, because the file exists and its note must
        // name the path.
        saved.append(record);
    }
    // Runs after the entries are recorded, since the sweep spares files the history refers to and
    // could not yet know the new ones.
    if (!saved.isEmpty())
        sweepAiDir();
    return saved;
}

QList<Persisted> persistResultImages(const QJsonObject& result)
{
    // writeResultImages makes the same test, but by then destination() would have created the
    // folder for a failed call.
    if (result.value(QStringLiteral("isError")).toBool())
        return {};
    return commit(writeResultImages(result, destination()));
}

QString noteFor(const Persisted& p)
{
    // Both values go into one arg() call, so a path that itself contains "%2" is not filled in by
    // the second value.
    if (p.shotId > 0)
        return QStringLiteral("Saved to history as shot id=%1 (also on disk at %2) — pass this id to "
                              "annotate_image / pin_shot / copy_shot_to_clipboard / get_shot.")
            .arg(QString::number(p.shotId), p.path);
    if (p.historyOff)
        return QStringLiteral("Saved to disk at %1, but NOT added to history because \"keep AI shots in "
                              "history\" is off in 设置 → MCP — so id-based tools (annotate_image / "
                              "pin_shot / copy_shot_to_clipboard) cannot act on this image.")
            .arg(p.path);
    return QStringLiteral("Saved to disk at %1, but NOT added to history: %2 — so id-based tools "
                          "(annotate_image / pin_shot / copy_shot_to_clipboard) cannot act on this image.")
        .arg(p.path, p.historyError);
}

QJsonObject withNotes(QJsonObject result, const QList<Persisted>& saved)
{
    if (saved.isEmpty())
        return result;
    QJsonArray content = result.value(QStringLiteral("content")).toArray();
    // Notes follow the whole content in the order of the records, not next to their images; an
    // image that was not saved gets none.
    for (const Persisted& p : saved)
        content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                   {QStringLiteral("text"), noteFor(p)}});
    result.insert(QStringLiteral("content"), content);
    return result;
}

int sweepAiDir()
{
    // Not aiDir(), which would create the folder just to find it empty.
    const QString folder = ConfigManager::instance().saveDirFor(ConfigManager::Ai);
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    // What a write cut short left behind.
    const QDateTime stale = QDateTime::currentDateTime().addMSecs(-kStalePartMs);
    for (const QFileInfo& part :
         dir.entryInfoList({QString::fromLatin1(kPartPattern)}, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        // A younger part may belong to a write still going on, perhaps in another process.
        if (part.lastModified() < stale)
            QFile::remove(part.absoluteFilePath());
    }
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("Tessary_AI_*.png")}, QDir::Files,
                                                  QDir::Time);
    if (files.size() <= kKeepNewest)
        return 0;
    int deleted = 0;
    int kept = 0;
    // QDir::Time sorts the newest first, so the first 200 are kept without a look at the history.
    // Of 203 files, indexes 200 to 202 are examined; if the history uses one of them, two are
    // deleted and 201 remain.
    for (int i = kKeepNewest; i < files.size(); ++i) {
        const QString path = files.at(i).absoluteFilePath();
        if (StorageService::instance().isPathReferenced(path)) {
            ++kept;
            continue;
        }
        if (QFile::remove(path))
            ++deleted;
    }
    if (deleted > 0) {
        const QString keptNote =
            kept > 0 ? QStringLiteral(",另有 %1 个仍被历史引用故保留").arg(kept) : QString();
        qCInfo(txService).noquote() << QStringLiteral("AI 图目录清理 · 删除 %1 个超出保留上限(%2)的旧文件%3 · %4")
                                           .arg(deleted)
                                           .arg(kKeepNewest)
                                           .arg(keptNote, folder);
    }
    return deleted;
}

}  // namespace tessary::aishot
