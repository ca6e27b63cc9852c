// The data actions of the settings page: every capture as a ZIP archive with
// a manifest, a consistent copy of the history database, the reset to
// factory values and the wipe of local data. Each asks (through the dialog
// seam) before it acts and says afterwards what really happened.

#include "settings/settingspanel.h"

#include "core/application.h"
#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/exporttemps.h"
#include "core/logging.h"
#include "core/pathdisplay.h"
#include "history/storagedb.h"
#include "history/storageservice.h"
#include "history/zipwriter.h"
#include "platform/automationarmer.h"
#include "ui/messagebox.h"
#include "ui/qsstemplate.h"
#include "workflow/workflowstore.h"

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
#include <QPointer>

#include <QRegularExpression>
#include <QSaveFile>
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

SettingsPanel::Dialogs& dialogs()
{
    static SettingsPanel::Dialogs d;
    return d;
}

bool askConfirm(QWidget* parent, const QString& title, const QString& text, const QString& yes)
{
    if (dialogs().confirm)
        return dialogs().confirm(parent, title, text, yes);
    return TessaryMessageBox::confirm(parent, title, text, yes, SettingsPanel::tr("取消")) ==
           TessaryMessageBox::Result::Yes;
}

QString askSaveFile(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter)
{
    if (dialogs().saveFile)
        return dialogs().saveFile(parent, caption, proposed, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label)
{
    if (dialogs().askText)
        return dialogs().askText(parent, title, label);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

void inform(QWidget* parent, const QString& title, const QString& text, bool failure = false)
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

void SettingsPanel::setDialogsForTests(const Dialogs& d)
{
    dialogs() = d;
}

// Export -----------------------------------------------------------------

SettingsPanel::ZipExportResult SettingsPanel::exportShotsZip(const QString& target)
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
    exporttemps::sweep();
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

void SettingsPanel::onExportShotsZip()
{
    if (StorageService::instance().totalCount() <= 0) {
        inform(this, tr("Tessary · 导出"), tr("历史里还没有任何记录"));
        return;
    }
    const QString proposed = QDir(documentsFolder()).filePath(QStringLiteral("Tessary-%1.zip").arg(stamp()));
    const QString target = askSaveFile(this, tr("导出所有截图为 ZIP"), proposed, tr("ZIP 压缩包 (*.zip)"));
    if (target.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ZipExportResult r = exportShotsZip(target);
    QApplication::restoreOverrideCursor();
    if (!r.ok) {
        qCWarning(txConfig).noquote() << "ZIP export failed:" << r.error;
        inform(this, tr("Tessary · 导出失败"), r.error, true);
        return;
    }
    const QString shown = pathdisplay::forDisplay(target);
    QString text = tr("已导出 %n 张到\n%1", nullptr, r.exported).arg(shown);
    if (r.missing > 0)
        text += QStringLiteral("\n\n") + tr("另有 %n 条记录的图片文件已不在磁盘上，只写进了 manifest.json。", nullptr, r.missing);
    inform(this, tr("Tessary · 导出完成"), text);
    reveal(target);
}

bool SettingsPanel::exportDatabase(const QString& target, QString* error)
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
    exporttemps::sweep();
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

void SettingsPanel::onExportDatabase()
{
    const QString dbPath = StorageService::instance().dbPath();
    if (dbPath.isEmpty() || !QFileInfo(dbPath).isFile()) {
        inform(this, tr("Tessary"), tr("数据库文件还不存在"));
        return;
    }
    const QString text = tr("这个 .db 文件里包含：\n  · 每一张截图的 OCR 识别文本\n  · AI 对话记录\n"
                            "  · MCP 审计流水（含被操作窗口的标题）\n  · 钉图会话里的图像\n\n"
                            "发给别人之前请自己确认里面没有敏感内容。是否继续导出？");
    if (!askConfirm(this, tr("Tessary · 导出数据库"), text, tr("继续导出")))
        return;
    const QString proposed = QDir(documentsFolder()).filePath(QStringLiteral("tessary-%1.db").arg(stamp()));
    const QString target = askSaveFile(this, tr("导出数据库"), proposed, tr("SQLite 数据库 (*.db)"));
    if (target.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = exportDatabase(target, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        qCWarning(txConfig).noquote() << "database export failed:" << error;
        inform(this, tr("Tessary · 导出失败"), error, true);
        return;
    }
    inform(this, tr("Tessary · 导出完成"), tr("已导出到\n%1").arg(pathdisplay::forDisplay(target)));
    reveal(target);
}

// Reset ------------------------------------------------------------------

const QList<SettingsPanel::FactoryValue>& SettingsPanel::factoryValues()
{
    // The gates of the MCP page are left out on purpose (resetKeepsKeys): a
    // reset must never open an access the user closed.
    static const QList<FactoryValue> table = {
        {"ui/theme", "light"},
        {"ui/language", "zh_CN"},
        {"ui/scale", "auto"},
        {"ui/closeAction", "tray"},
        {"ui/trayRecordingIndicator", "true"},
        {"startup/autoStart", "false"},
        {"startup/alwaysAdmin", "false"},
        {"startup/checkUpdate", "true"},
        {"startup/minimizeToTray", "true"},
        {"hotkey/captureRegion", "F6"},
        {"hotkey/captureFullscreen", "Ctrl+F6"},
        {"hotkey/toggleHistory", "Ctrl+Alt+H"},
        {"hotkey/recording", "Ctrl+Alt+R"},
        {"hotkey/screenAnnotate", "Ctrl+F7"},
        {"hotkey/pasteAsPin", "F7"},
        {"hotkey/hidePins", "F8"},
        {"hotkey/restorePins", "F9"},
        {"hotkey/aiChat", "Ctrl+Alt+A"},
        {"hotkey/killSwitch", "Ctrl+Alt+Esc"},
        {"hotkey/cheatsheet", "F1"},
        {"capture/defaultFormat", "png"},
        {"capture/jpgQuality", "90"},
        {"capture/nameTemplate", ""},
        {"capture/defaultDir", ""},
        {"capture/watermarkEnabled", "false"},
        {"capture/watermarkText", ""},
        {"capture/watermarkAnchor", "BottomRight"},
        {"capture/watermarkOpacity", "60"},
        {"capture/watermarkFontSize", "16"},
        {"capture/watermarkColor", "#ffffff"},
        {"capture/s3Enabled", "false"},
        {"capture/s3Endpoint", ""},
        {"capture/s3Bucket", ""},
        {"capture/s3Region", "us-east-1"},
        {"capture/s3Prefix", ""},
        {"capture/s3PublicBaseUrl", ""},
        {"capture/s3PathStyle", "false"},
        {"capture/s3UseHttps", "true"},
        {"capture/s3AccessKeyId", ""},
        {"capture/copyAfter", "true"},
        {"capture/saveAfter", "true"},
        {"capture/hidePinsBeforeCapture", "false"},
        {"capture/gifMaxWidth", "0"},
        {"recording/format", "gif"},
        {"recording/audio", "both"},
        {"recording/gain", "auto"},
        {"recording/barCaptureMode", "auto"},
        {"recording/fps", "0"},
        {"recording/scope", "region"},
        {"recording/openTrim", "true"},
        {"recording/afterAction", "copy"},
        {"recording/showClicks", "true"},
        {"recording/showKeys", "true"},
        {"history/capacity", "100"},
        {"history/capacityNoticeSeen", "false"},
        {"ocr/engine", "auto"},
        {"ocr/autoCopy", "true"},
        {"ai/mcpAutomationAlwaysAllow", "false"},
        {"ai/useResponsesApi", "false"},
        {"pin/defaultOpacity", "100"},
        {"pin/defaultZoom", "100"},
        {"pin/roundedCorners", "true"},
        {"pin/border", "true"},
        {"pin/borderColor", "#ff9f45"},
        {"pin/shadow", "false"},
        {"pin/defaultPosition", "origin"},
        {"pin/defaultOnTop", "true"},
        {"pin/defaultClickThrough", "false"},
        {"pin/doubleClickAction", "close"},
        {"pin/wheelZoomStep", "5"},
        {"pin/opacityStep", "10"},
        {"pin/tabSwitchFocus", "true"},
        {"pin/dragBlankMoves", "true"},
        {"pin/saveSessionOnExit", "true"},
        {"pin/restoreOnStart", "true"},
        {"pin/restoreLimit", "8"},
        {"pin/autoOcr", "true"},
        {"pin/qrBadge", "true"},
        {"history/trimDeletesFiles", "false"},
        {"ai/mcpAuditRetentionDays", "30"},
        {"ai/mcpAuditKeepImages", "false"},
        {"globalMouse/enabled", "false"},
        {"globalMouse/onboardingShown", "false"},
    };
    return table;
}

const QStringList& SettingsPanel::resetKeepsKeys()
{
    static const QStringList keys = {
        QStringLiteral("ai/mcpAllowScreenshot"),         QStringLiteral("ai/mcpAllowDelete"),
        QStringLiteral("ai/mcpAllowRecording"),          QStringLiteral("ai/mcpAutoLaunchGui"),
        QStringLiteral("ai/mcpAllowAutomation"),         QStringLiteral("ai/mcpKeepAiShotsInHistory"),
        QStringLiteral("ai/mcpAutomationArmDefaultSecs"),
    };
    return keys;
}

void SettingsPanel::resetToFactory()
{
    ConfigManager& config = ConfigManager::instance();
    QHash<QString, ConfigManager::Key> byName;
    for (int i = 0; i < ConfigManager::keyCount(); ++i)
        byName.insert(ConfigManager::keyName(ConfigManager::Key(i)), ConfigManager::Key(i));
    for (const FactoryValue& row : factoryValues()) {
        const QString key = QLatin1String(row.key);
        const auto it = byName.constFind(key);
        if (it == byName.constEnd()) {
            qCWarning(txConfig).noquote() << "reset: unknown settings key" << key;
            continue;
        }
        config.setValueOf(*it, QString::fromUtf8(row.value));
        if (key == QLatin1String("startup/autoStart"))
            AutoStart::setEnabled(false);
    }
    config.setS3SecretKey(QString());
    // Ends a running arming and clears its expiry ("ai/mcpAutomationArmedUntil").
    AutomationArmer::instance().disarm();
    loadFromConfig();
    Q_EMIT hotkeysChanged();
    Q_EMIT settingsApplied();
    qCInfo(txConfig) << "Settings reset to factory values";
    Q_EMIT config.localDataReset();
}

void SettingsPanel::onResetDefaultsClicked()
{
    const QString text =
        tr("会恢复成全新安装时的样子：\n"
           "  · 外观、语言、启动、关闭行为与全部快捷键\n"
           "  · 截图与输出、水印、录屏、文字识别\n"
           "  · 上传设置，连同已保存的上传密钥\n"
           "  · 钉图、历史容量、MCP 审计保留天数、全局鼠标手势\n"
           "  · 「始终允许 AI 操作鼠键」关闭，正在进行的授权立即收回\n\n"
           "保持不变：AI 配置档与各档 API Key、网络代理、MCP 的各项权限开关（截屏、删除、录屏、鼠键控制、"
           "自动启动界面、保留 AI 截图）和授权时长、操作流与它们的快捷键、历史记录本身。\n\n"
           "确定恢复默认？");
    if (!askConfirm(this, tr("Tessary · 恢复默认"), text, tr("恢复默认")))
        return;
    resetToFactory();
    showInlineToast(tr("已恢复默认设置"), Success);
}

// Wipe -------------------------------------------------------------------

QList<SettingsPanel::WipeNote> SettingsPanel::wipeLocalData()
{
    QList<WipeNote> done;
    StorageService& store = StorageService::instance();
    QSqlDatabase db = historyDb();
    if (store.isReady() && db.isOpen()) {
        // Only tables that exist here: the workflow table appears with its store.
        const QStringList present = db.tables();
        const QStringList tables = {
            QStringLiteral("shot_tags"),      QStringLiteral("tags"),      QStringLiteral("shot_search"),
            QStringLiteral("shots"),          QStringLiteral("messages"),  QStringLiteral("conversations"),
            QStringLiteral("pinned_sessions"), QStringLiteral("mcp_audit"), QStringLiteral("workflows"),
        };
        bool ok = db.transaction();
        QString failure;
        for (const QString& table : tables) {
            if (!ok)
                break;
            if (!present.contains(table))
                continue;
            QSqlQuery q(db);
            // Table names come from the list above, never from outside.
            if (!q.exec(QStringLiteral("DELETE FROM %1").arg(table))) {
                ok = false;
                failure = q.lastError().text();
            }
        }
        if (ok && present.contains(QStringLiteral("sqlite_sequence"))) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("DELETE FROM sqlite_sequence"));
        }
        if (ok)
            ok = db.commit();
        else
            db.rollback();
        if (ok) {
            done << WipeNote{QT_TR_NOOP("历史记录、钉图会话、AI 对话、操作流和 MCP 审计已从数据库删除"), QString()};
            // Deleted rows linger in free pages until the file is rebuilt.
            QSqlQuery vacuum(db);
            // The write-ahead log still holds the old pages until it is
            // copied back and emptied.
            if (vacuum.exec(QStringLiteral("VACUUM")) &&
                vacuum.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
                done << WipeNote{QT_TR_NOOP("数据库已压缩，删掉的内容不再留在文件里"), QString()};
            else
                done << WipeNote{QT_TR_NOOP("数据库压缩失败（%1），删掉的内容可能仍留在文件的空闲页里"), vacuum.lastError().text()};
        } else {
            qCWarning(txConfig).noquote() << "wipe: database delete failed:" << failure;
            done << WipeNote{QT_TR_NOOP("数据库没有清空（%1），里面的记录都还在"), failure};
        }
        Q_EMIT store.historyChanged();
        if (WorkflowStore::instance().isReady())
            Q_EMIT WorkflowStore::instance().workflowsChanged();
    } else {
        done << WipeNote{QT_TR_NOOP("历史数据库没有打开，数据库里的记录没有动"), QString()};
    }

    // AI keys: emptied through the store first, so nothing stays cached, then
    // the file goes.
    ConfigManager& config = ConfigManager::instance();
    for (const AiProfile& profile : config.aiProfiles())
        config.setAiProfileKey(profile.id, QString());
    const QString dataDir = Application::dataPath();
    const QString aiSecrets = dataDir + QStringLiteral("/ai-secrets.ini");
    if (!QFileInfo::exists(aiSecrets) || QFile::remove(aiSecrets))
        done << WipeNote{QT_TR_NOOP("AI 密钥已删除（配置档保留）"), QString()};
    else
        done << WipeNote{QT_TR_NOOP("ai-secrets.ini 删不掉，AI 密钥已清空"), QString()};

    const QString thumbs = storagedb::thumbDir();
    if (!QFileInfo::exists(thumbs) || QDir(thumbs).removeRecursively())
        done << WipeNote{QT_TR_NOOP("内部副本与缩略图已删除"), QString()};
    else
        done << WipeNote{QT_TR_NOOP("thumbnails 文件夹没能删干净"), QString()};

    // Icons drawn for style sheets; drawn again when next needed.
    const QString cache = dataDir + QStringLiteral("/cache");
    if (QFileInfo::exists(cache)) {
        QDir(cache).removeRecursively();
        // The open windows' style sheets name these files, and a widget
        // polished from now on reads them again: without them combo boxes,
        // spin boxes and check boxes lose their marks until the next start.
        for (const bool dark : {false, true})
            for (const bool dim : {false, true})
                ui::chevronUpAsset(dark, dim);  // draws the down chevron too
        checkMarkAsset();
    }
    exporttemps::sweep();

    const QString logs = dataDir + QStringLiteral("/logs");
    if (!QFileInfo::exists(logs) || QDir(logs).removeRecursively()) {
        // The open log file went with its folder; start a fresh one.
        initLogger();
        done << WipeNote{QT_TR_NOOP("日志已删除，之后的日志写进新文件"), QString()};
    } else {
        done << WipeNote{QT_TR_NOOP("logs 文件夹没能删干净"), QString()};
    }
    return done;
}

QStringList SettingsPanel::wipeReport(const QList<WipeNote>& notes)
{
    QStringList lines;
    for (const WipeNote& note : notes) {
        const QString line = tr(note.text);
        lines << (line.contains(QLatin1String("%1")) ? line.arg(note.arg) : line);
    }
    return lines;
}

void SettingsPanel::onWipeLocalData()
{
    const std::optional<QString> answer =
        askText(this, tr("Tessary · 清空所有本地数据"),
                tr("将删除：历史记录与缩略图、OCR 缓存、钉图会话、操作流、AI 对话记录、MCP 审计、日志、各 AI 配置档的 "
                   "API Key，并把设置恢复出厂（MCP 权限开关保持不变）。\n保存目录里的原图「不会」被动。\n\n"
                   "此操作不可撤销。确认请输入 DELETE:"));
    if (!answer || answer->trimmed().toUpper() != QLatin1String("DELETE"))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<WipeNote> done = wipeLocalData();
    // The reset reloads the page, its sizes and statistics included.
    resetToFactory();
    done << WipeNote{QT_TR_NOOP("设置已恢复出厂"), QString()};
    QApplication::restoreOverrideCursor();
    // The reset may have switched the language, and the hub answers that by
    // building its windows anew, this page included. A box shown here would
    // wait inside a click on a button that is gone when it closes: the report
    // waits for the event loop, after that rebuild, and speaks the new language.
    QPointer<SettingsPanel> self(this);
    QMetaObject::invokeMethod(
        qApp,
        [self, done] {
            const QStringList lines = wipeReport(done);
            qCInfo(txConfig).noquote() << "local data wiped:" << lines.join(QStringLiteral("; "));
            inform(self, tr("Tessary"), tr("已清空：\n· %1\n\n保存目录里的原图没有动。").arg(lines.join(QStringLiteral("\n· "))));
        },
        Qt::QueuedConnection);
}

}  // namespace tessary
