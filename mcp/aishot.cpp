#include "mcp/aishot.h"

#include "core/configmanager.h"
#include "core/logging.h"
#include "history/storageservice.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QPixmap>
#include <QRandomGenerator>

namespace tessary::aishot {

namespace {

constexpr int kKeepNewest = 200;

// Opens a fresh "Tessary_AI_<stamp>_<hex>.png" that did not exist before:
// created exclusively, a new suffix drawn while the name is taken, so two
// pictures of one second (or another process's) never overwrite each other.
bool createFresh(const QString& folder, const QString& stamp, QFile* file)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->bounded(10000), 16);
        file->setFileName(QStringLiteral("%1/Tessary_AI_%2_%3.png").arg(folder, stamp, suffix));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!file->exists())
            return false;  // not a clash: the folder refuses files
    }
    return false;
}

}  // namespace

bool producesNewImage(const QString& toolName)
{
    static const QStringList kReadsExistingShot{QStringLiteral("get_shot")};
    return !kReadsExistingShot.contains(toolName);
}

QString aiDir()
{
    const QString folder = ConfigManager::instance().saveDirFor(ConfigManager::Ai);
    QDir().mkpath(folder);
    return folder;
}

QList<Persisted> persistResultImages(const QJsonObject& result)
{
    QList<Persisted> saved;
    if (result.value(QStringLiteral("isError")).toBool())
        return saved;
    QString folder;
    QString stamp;
    for (const QJsonValue& v : result.value(QStringLiteral("content")).toArray()) {
        const QJsonObject item = v.toObject();
        if (item.value(QStringLiteral("type")).toString() != QLatin1String("image"))
            continue;
        const QByteArray data = item.value(QStringLiteral("data")).toString().toLatin1();
        if (data.isEmpty())
            continue;
        QImage picture;
        const auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || !picture.loadFromData(*decoded, "PNG")) {
            qCWarning(txService) << "aishot::persistResultImages: PNG 解码失败,跳过该图";
            continue;
        }
        if (folder.isEmpty()) {
            folder = aiDir();
            stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        }
        QFile file;
        bool ok = createFresh(folder, stamp, &file);
        if (ok) {
            ok = picture.save(&file, "PNG");
            file.close();
            if (!ok)
                file.remove();
        }
        if (!ok) {
            qCWarning(txService).noquote() << "aishot::persistResultImages: 原图落盘失败" << file.fileName();
            continue;
        }
        Persisted record;
        record.path = QFileInfo(file.fileName()).absoluteFilePath();
        if (ConfigManager::instance().mcpKeepAiShotsInHistory()) {
            // The entry is named after this file, so the history and the
            // folder show the same name.
            StorageService& store = StorageService::instance();
            const qint64 id = store.insertShot(QPixmap::fromImage(picture), record.path,
                                               QStringLiteral("AI"), QStringLiteral("ai"));
            if (id > 0) {
                record.shotId = id;
            } else {
                record.historyError = store.lastWriteError();
                if (record.historyError.isEmpty())
                    record.historyError = QStringLiteral("the history store did not accept it");
                qCWarning(txService).noquote()
                    << "aishot: saved" << record.path << "but not recorded in history ·" << record.historyError;
            }
        } else {
            record.historyOff = true;
        }
        saved.append(record);
    }
    if (!saved.isEmpty())
        sweepAiDir();
    return saved;
}

QString noteFor(const Persisted& p)
{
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

int sweepAiDir()
{
    const QString folder = ConfigManager::instance().saveDirFor(ConfigManager::Ai);
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("Tessary_AI_*.png")}, QDir::Files,
                                                  QDir::Time);
    if (files.size() <= kKeepNewest)
        return 0;
    int deleted = 0;
    int kept = 0;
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
