// The exports of the settings page: every capture as a ZIP archive with a
// manifest, and a consistent copy of the history database; and the dialog
// seam every data action asks through.

#include "settings/settingsdata.h"

#include "core/application.h"
#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/exporttemps.h"
#include "core/logging.h"
#include "core/pathdisplay.h"
#include "history/storagedb.h"
#include "history/storageservice.h"
#include "history/zipwriter.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessary {

namespace {

SettingsData::Dialogs& dialogs()
{
    static SettingsData::Dialogs d;
    return d;
}

QString askSaveFile(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter)
{
    if (dialogs().saveFile)
        return dialogs().saveFile(parent, caption, proposed, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

void reveal(const QString& path)
{
    if (dialogs().reveal)
        dialogs().reveal(path);
    else
        revealFileInManager(path);
}

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The most the store's listing returns in one call.
constexpr int kListingLimit = 100000;

QSqlDatabase historyDb()
{
    return QSqlDatabase::database(StorageService::dbConnectionName(), false);
}

// rename(2) replaces an existing target atomically; QFile::rename does not.
bool replaceFile(const QString& from, const QString& to, QString* error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// The canonical form of a path that may not exist yet: its folder made
// canonical, its name kept.
QString canonicalTarget(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    return dir.isEmpty() ? info.absoluteFilePath() : dir + QLatin1Char('/') + info.fileName();
}

// An entry name not yet in the archive: "-2", "-3", … before the suffix
// when two stored names come down to the same base name.
QString uniqueEntryName(const QString& wanted, QSet<QString>* used)
{
    QString name = wanted;
    const QFileInfo info(wanted);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = wanted.left(wanted.size() - suffix.size());
    for (int n = 2; used->contains(name); ++n)
        name = QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix);
    used->insert(name);
    return name;
}

// Every shot id, newest first, straight from the table: no listing limit.
QList<qint64> allShotIds()
{
    QList<qint64> ids;
    QSqlDatabase db = historyDb();
    if (!db.isOpen())
        return ids;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id FROM shots ORDER BY created_at DESC, id DESC")))
        return ids;
    while (q.next())
        ids.append(q.value(0).toLongLong());
    return ids;
}

QString isoSeconds(const QDateTime& t)
{
    return t.toString(Qt::ISODate);
}

}  // namespace

void SettingsData::setDialogsForTests(const Dialogs& d)
{
    dialogs() = d;
}

void SettingsData::removeUnfinishedExports()
{
    exporttemps::sweep();
}

bool SettingsData::confirm(QWidget* parent, const QString& title, const QString& text, const QString& yes)
{
    if (dialogs().confirm)
        return dialogs().confirm(parent, title, text, yes);
    return TessaryMessageBox::confirm(parent, title, text, yes, tr("取消")) == TessaryMessageBox::Result::Yes;
}

std::optional<QString> SettingsData::askText(QWidget* parent, const QString& title, const QString& label)
{
    if (dialogs().askText)
        return dialogs().askText(parent, title, label);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

void SettingsData::inform(QWidget* parent, const QString& title, const QString& text, bool failure)
{
    if (dialogs().inform) {
        dialogs().inform(parent, title, text, failure);
        return;
    }
    if (failure)
        TessaryMessageBox::warning(parent, title, text);
    else
        TessaryMessageBox::info(parent, title, text);
}

// Export -----------------------------------------------------------------

SettingsData::ZipExportResult SettingsData::exportShotsZip(const QString& target)
{
    ZipExportResult result;
    StorageService& store = StorageService::instance();
    // One listing while the store's listing can hold everything; past its
    // limit, every row by id. Either way the count must match the table, so
    // a listing that stops short can never leave records out unnoticed.
    const int total = store.totalCount();
    QList<ShotRecord> shots;
    if (total <= kListingLimit) {
        HistoryFilter all;
        all.limit = kListingLimit;
        shots = store.listShots(all);
    } else {
        for (qint64 id : allShotIds()) {
            ShotRecord shot = store.findShot(id);
            if (shot.id >= 0)
                shots.append(shot);
        }
    }
    if (shots.size() != total) {
        result.error = tr("读取历史记录时出错（列出 %1 条，库里有 %2 条）").arg(shots.size()).arg(total);
        return result;
    }
    removeUnfinishedExports();
    const exporttemps::PendingTemp pending(target);
    const QString& temp = pending.path();
    QJsonArray items;
    QSet<QString> entryNames;
    {
        ZipWriter zip(temp);
        const auto zipError = [&zip] {
            return zip.errorString().isEmpty() ? tr("写入 ZIP 时出错") : zip.errorString();
        };
        if (!zip.isOpen()) {
            result.error = zipError();
            return result;
        }
        bool failed = false;
        for (const ShotRecord& shot : shots) {
            QString source;
            if (!shot.path.isEmpty() && QFileInfo(shot.path).isFile())
                source = shot.path;
            else
                source = StorageService::internalCopyPath(shot.filename);
            QJsonObject item;
            item.insert(QStringLiteral("id"), shot.id);
            item.insert(QStringLiteral("filename"), shot.filename);
            item.insert(QStringLiteral("created"), isoSeconds(shot.createdAt));
            item.insert(QStringLiteral("width"), shot.width);
            item.insert(QStringLiteral("height"), shot.height);
            item.insert(QStringLiteral("category"), shot.category);
            item.insert(QStringLiteral("favorite"), shot.pinned);
            item.insert(QStringLiteral("tags"), QJsonArray::fromStringList(shot.tags));
            item.insert(QStringLiteral("ocrText"), shot.ocrText);
            // A source we may not read counts as missing; past that check any
            // failure is the archive's and ends the export.
            const QFileInfo info(source);
            const bool readable = !source.isEmpty() && info.isFile() && info.isReadable();
            if (readable) {
                // The entry is named after the file's base name alone, so an
                // unpacker writes it inside "shots/" whatever the database
                // holds; the manifest keeps the stored name as it is.
                const QString entry = uniqueEntryName(
                    QStringLiteral("shots/") +
                        ZipWriter::safeBaseName(shot.filename, QStringLiteral("shot-%1.png").arg(shot.id)),
                    &entryNames);
                if (!zip.addFile(source, entry)) {
                    result.error = zipError();
                    failed = true;
                    break;
                }
                item.insert(QStringLiteral("file"), entry);
                ++result.exported;
            } else {
                item.insert(QStringLiteral("file"), QJsonValue::Null);
                ++result.missing;
            }
            items.append(item);
        }
        if (!failed) {
            // QJsonObject keeps its keys sorted, so the manifest is too.
            QJsonObject top;
            top.insert(QStringLiteral("app"), QStringLiteral("Tessary"));
            top.insert(QStringLiteral("exportedAt"), isoSeconds(QDateTime::currentDateTime()));
            top.insert(QStringLiteral("count"), items.size());
            top.insert(QStringLiteral("items"), items);
            if (!zip.addData(QJsonDocument(top).toJson(QJsonDocument::Indented), QStringLiteral("manifest.json"))) {
                result.error = zipError();
                failed = true;
            }
        }
        if (!failed && !zip.close()) {
            result.error = zipError();
            failed = true;
        }
        if (failed) {
            // The writer commits whatever it holds when it goes; the temporary
            // name makes sure that never reaches the target.
            result.exported = 0;
            zip.close();
        }
    }
    if (!result.error.isEmpty())
        return result;
    QString why;
    if (!replaceFile(temp, target, &why)) {
        result.exported = 0;
        result.error = tr("无法把导出的文件改名为 %1：%2").arg(pathdisplay::forDisplay(target), why);
        return result;
    }
    result.ok = true;
    return result;
}

void SettingsData::exportShotsZipAsked(QWidget* parent)
{
    if (StorageService::instance().totalCount() <= 0) {
        inform(parent, tr("Tessary · 导出"), tr("历史里还没有任何记录"));
        return;
    }
    const QString proposed = QDir(documentsFolder()).filePath(QStringLiteral("Tessary-%1.zip").arg(stamp()));
    const QString target = askSaveFile(parent, tr("导出所有截图为 ZIP"), proposed, tr("ZIP 压缩包 (*.zip)"));
    if (target.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ZipExportResult r = exportShotsZip(target);
    QApplication::restoreOverrideCursor();
    if (!r.ok) {
        qCWarning(txConfig).noquote() << "ZIP export failed:" << r.error;
        inform(parent, tr("Tessary · 导出失败"), r.error, true);
        return;
    }
    const QString shown = pathdisplay::forDisplay(target);
    QString text = tr("已导出 %n 张到\n%1", nullptr, r.exported).arg(shown);
    if (r.missing > 0)
        text += QStringLiteral("\n\n") + tr("另有 %n 条记录的图片文件已不在磁盘上，只写进了 manifest.json。", nullptr, r.missing);
    inform(parent, tr("Tessary · 导出完成"), text);
    reveal(target);
}

bool SettingsData::exportDatabase(const QString& target, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString dbPath = StorageService::instance().dbPath();
    if (dbPath.isEmpty() || !QFileInfo(dbPath).isFile())
        return fail(tr("数据库文件还不存在"));
    // Written over, the live database would be gone: refuse before touching it.
    const QString canonicalDb = QFileInfo(dbPath).canonicalFilePath();
    const QString canonical = canonicalTarget(target);
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        if (canonical == canonicalDb + suffix)
            return fail(tr("目标就是正在使用的数据库本身，换一个位置或文件名"));
    }
    QSqlDatabase db = historyDb();
    if (!db.isOpen())
        return fail(tr("历史数据库没有打开"));
    // VACUUM INTO writes a consistent copy whatever the journal mode, WAL
    // included; the path is bound, never pasted into the statement. The copy
    // goes into an empty owner-only file made first, since it holds every
    // capture's text and the chats.
    removeUnfinishedExports();
    const exporttemps::PendingTemp pending(target);
    const QString& temp = pending.path();
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(tr("复制数据库文件失败：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("VACUUM INTO ?")))
        return fail(tr("复制数据库文件失败：%1").arg(q.lastError().text()));
    q.addBindValue(temp);
    if (!q.exec())
        return fail(tr("复制数据库文件失败：%1").arg(q.lastError().text()));
    QString why;
    if (!replaceFile(temp, target, &why))
        return fail(tr("复制数据库文件失败：%1").arg(why));
    return true;
}

void SettingsData::exportDatabaseAsked(QWidget* parent)
{
    const QString dbPath = StorageService::instance().dbPath();
    if (dbPath.isEmpty() || !QFileInfo(dbPath).isFile()) {
        inform(parent, tr("Tessary"), tr("数据库文件还不存在"));
        return;
    }
    const QString text = tr("这个 .db 文件里包含：\n  · 每一张截图的 OCR 识别文本\n  · AI 对话记录\n"
                            "  · MCP 审计流水（含被操作窗口的标题）\n  · 钉图会话里的图像\n\n"
                            "发给别人之前请自己确认里面没有敏感内容。是否继续导出？");
    if (!confirm(parent, tr("Tessary · 导出数据库"), text, tr("继续导出")))
        return;
    const QString proposed = QDir(documentsFolder()).filePath(QStringLiteral("tessary-%1.db").arg(stamp()));
    const QString target = askSaveFile(parent, tr("导出数据库"), proposed, tr("SQLite 数据库 (*.db)"));
    if (target.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = exportDatabase(target, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        qCWarning(txConfig).noquote() << "database export failed:" << error;
        inform(parent, tr("Tessary · 导出失败"), error, true);
        return;
    }
    inform(parent, tr("Tessary · 导出完成"), tr("已导出到\n%1").arg(pathdisplay::forDisplay(target)));
    reveal(target);
}

}  // namespace tessary
