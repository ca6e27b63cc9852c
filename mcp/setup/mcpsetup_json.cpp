// Install, remove and check of our entry in the JSON client files. A file
// the client writes comments into is edited in place (mcpsetup_jsonc.cpp);
// the others are written anew by Qt's writer.

#include "mcp/setup/mcpsetup.h"
#include "mcp/setup/mcpsetup_p.h"

#include "core/logging.h"
#include "core/pathdisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QObject>

namespace tessary::mcpsetup {

namespace {

// Adds, takes out or looks up one named entry in the servers object of a client's configuration,
// and hands the Codex format on to the TOML functions. Install lets prepareInstall read and back
// up the file, judges those bytes, then builds the new text and writes it last. Remove and check
// share readConfigObject instead, and remove makes its backup only once it knows there is an entry
// to take out. Each refusal comes before writeClientFile, so res.ok is set only after a good write
// or when there was nothing to remove.
const char* const kOurNames[] = {"tessary", "tessary-dev"};

// An empty key stands for the top level, which has no name to quote.
QString notObjectText(const QString& key)
{
    return key.isEmpty() ? QObject::tr("顶层不是 JSON 对象")
                         : QObject::tr("“%1” 不是 JSON 对象").arg(key);
}

// The servers member, when it is missing or an object. A member of another
// type (null, an array, a string) is the client's business: we refuse to
// overwrite it.
bool serversObject(const QJsonObject& root, const QString& key, QJsonObject* servers)
{
    const auto it = root.constFind(key);
    // A missing member counts as an empty object, so an install can add the first server to a file
    // that has none.
    if (it == root.constEnd()) {
        *servers = QJsonObject();
        return true;
    }
    if (!it->isObject())
        return false;
    *servers = it->toObject();
    return true;
}

// QJsonObject holds its members sorted by key, so the client's order and layout are lost here;
// only names and values carry over.
QByteArray serialize(const QJsonObject& root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}  // namespace

// Callers test `exists` first, then `parsed`. A missing or empty file gives exists=false,
// parsed=true; a file that cannot be read or parsed gives exists=true, parsed=false and an error.
ConfigFileRead readConfigObject(const QString& path, bool commented)
{
    ConfigFileRead r;
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0) {
        r.parsed = true;
        return r;
    }
    // Set before the open, so that a file we may not read is not taken for a missing one, which
    // removeFromFile would report as success.
    r.exists = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = file.errorString();
        return r;
    }
    r.bytes = file.readAll();
    // readAll() returns what it got before a fault, so without this test a half-read file would be
    // parsed.
    if (file.error() != QFileDevice::NoError) {
        r.error = file.errorString();
        return r;
    }
    if (r.bytes.isEmpty()) {
        // Said to be non-empty, reads as empty (a FIFO, /proc): treat as empty.
        r.exists = false;
        r.parsed = true;
        return r;
    }
    QJsonParseError err;
    // Only the parser sees the cleaned text. r.bytes keeps the file's own bytes, which the backup
    // and the edit in place need.
    const QJsonDocument doc = QJsonDocument::fromJson(jsonEscapeBoms(commented ? jsoncStrict(r.bytes) : r.bytes), &err);
    if (err.error != QJsonParseError::NoError) {
        r.error = err.errorString();
        return r;
    }
    if (!doc.isObject()) {
        r.error = notObjectText(QString());
        return r;
    }
    r.root = doc.object();
    r.parsed = true;
    return r;
}

// The steps run in a fixed order: sidecar, backup, parse, merge, write. The backup comes before
// the parse, so the messages about a bad file can name it.
InstallResult installToFile(const QString& path, ClientFormat format)
{
    InstallResult res;
    res.path = path;

    // Tested for every format, and before prepareInstall makes a folder or a backup: an entry that
    // points at no program is not written.
    const QString sidecar = sidecarExePath();
    if (!QFileInfo::exists(sidecar)) {
        res.error = QObject::tr("未找到 MCP sidecar:%1\n（它应与 tessary 主程序在同一目录）。请确认 tessary-mcp 已与 tessary 一同构建或复制到该目录，然后再接入。")
                        .arg(pathdisplay::forDisplay(sidecar));
        qCWarning(txService).noquote() << QStringLiteral("MCP install 中止:sidecar 不存在 · %1").arg(sidecar);
        return res;
    }
    if (format == ClientFormat::TomlCodex)
        return tomlInstall(path);

    const QString key = jsonTopKey(format);
    const QString entryName = serverEntryName();
    const bool commented = writesComments(format);
    QJsonObject root;
    QByteArray original;
    QByteArray bytes;
    if (!prepareInstall(path, res, &bytes))
        return res;
    // Empty bytes mean a missing or empty file: root stays empty, no backup is named, and the file
    // is built from nothing.
    if (!bytes.isEmpty()) {
        const QString& backup = res.backupPath;
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(jsonEscapeBoms(commented ? jsoncStrict(bytes) : bytes), &err);
        // Set for a syntax error, for a top level that is no object, and for a servers member of
        // another type, such as [] or null.
        QString parseProblem;
        if (err.error != QJsonParseError::NoError)
            parseProblem = err.errorString();
        else if (!doc.isObject())
            parseProblem = notObjectText(QString());
        else if (!doc.object().contains(key) || doc.object().value(key).isObject())
            root = doc.object();
        else
            parseProblem = notObjectText(key);
        if (!parseProblem.isEmpty()) {
            res.error = QObject::tr("原文件 JSON 解析失败：%1（已备份到 %2，未修改原文件）").arg(parseProblem, backup);
            return res;
        }
        // A file edited in place keeps its numbers as written.
        QString lost;
        // The full rewrite passes numbers through Qt's JSON values, where 12345678901234567890
        // would come back rounded to a double.
        if (!commented && !jsonNumbersSurvive(bytes, &lost)) {
            res.error = QObject::tr("原文件含有无法原样保留的数值 %1（已备份到 %2，未修改原文件）").arg(lost, backup);
            return res;
        }
        original = bytes;
    }

    QJsonObject servers;
    // The result needs no test: root is either empty or passed the check above, so the member is
    // missing or an object.
    serversObject(root, key, &servers);
    res.replaced = servers.contains(entryName);
    const QJsonObject entry = buildJsonEntry(format);
    // The old entry is replaced whole, so members added to it by hand go with it.
    servers.insert(entryName, entry);

    // An entry under our other name goes only when its program is gone. With entryName "tessary",
    // a "tessary-dev" whose command file is missing is dropped and counted; one whose file exists
    // stays.
    QStringList stale;
    for (const char* name : kOurNames) {
        const QString sibling = QLatin1String(name);
        if (sibling == entryName || !servers.contains(sibling))
            continue;
        const QString command = extractCommand(format, servers.value(sibling));
        if (!commandFileExists(command)) {
            // Noted twice, because serialize() writes from `servers` while jsoncEditServers works
            // on the text and needs the names.
            servers.remove(sibling);
            stale << sibling;
            ++res.staleRemoved;
        }
    }
    root.insert(key, servers);

    QByteArray written;
    if (!commented) {
        written = serialize(root);
    } else if (!jsoncEditServers(original, key, entryName, entry, stale, &written)) {
        // The file parsed above, so this is our fault, not the file's.
        res.error = QObject::tr("原文件 JSON 解析失败：%1（已备份到 %2，未修改原文件）")
                        .arg(notObjectText(QString()), res.backupPath);
        return res;
    }
    if (!writeClientFile(path, written, "MCP install write failed", res))
        return res;
    res.ok = true;
    qCInfo(txService).noquote()
        << QStringLiteral("MCP install OK · key=%1 · entry=%2 · path=%3 · replaced=%4 · staleRemoved=%5 · backup=%6")
               .arg(key, entryName, path, res.replaced ? QStringLiteral("yes") : QStringLiteral("no"))
               .arg(res.staleRemoved)
               .arg(res.backupPath.isEmpty() ? QStringLiteral("(none — new file)") : res.backupPath);
    return res;
}

// Safe to repeat: a missing file, an empty one or one without our entry gives ok with
// replaced=false, and neither a backup nor a write.
InstallResult removeFromFile(const QString& path, ClientFormat format)
{
    // No sidecar test here, so an entry can still be taken out after the program is gone.
    if (format == ClientFormat::TomlCodex)
        return tomlRemove(path);
    InstallResult res;
    res.path = path;

    const QString key = jsonTopKey(format);
    const QString entryName = serverEntryName();
    const bool commented = writesComments(format);
    const ConfigFileRead read = readConfigObject(path, commented);
    if (!read.exists) {
        res.ok = true;
        return res;
    }
    QJsonObject servers;
    // A missing servers member passes as an empty object and ends as "nothing to remove" below;
    // one of another type is refused.
    if (!read.parsed || !serversObject(read.root, key, &servers)) {
        res.error = QObject::tr("原文件 JSON 解析失败，未改动");
        return res;
    }
    if (!servers.contains(entryName)) {
        res.ok = true;
        return res;
    }
    // Asked only once a rewrite is certain, so a file that would stay untouched is not refused for
    // its numbers.
    QString lost;
    if (!commented && !jsonNumbersSurvive(read.bytes, &lost)) {
        res.error = QObject::tr("原文件含有无法原样保留的数值 %1，未改动").arg(lost);
        return res;
    }
    // The backup holds the bytes that were parsed, not a second read of the file, which the client
    // could have changed meanwhile.
    const QString backup = uniqueBackupPath(path);
    if (!writeBackup(path, read.bytes, backup)) {
        res.error = QObject::tr("备份失败：%1").arg(backup);
        return res;
    }
    res.backupPath = backup;

    servers.remove(entryName);
    QJsonObject root = read.root;
    // Taking out the last server leaves an empty object under the key; the key itself stays.
    root.insert(key, servers);
    QByteArray written;
    if (!commented) {
        written = serialize(root);
    } else if (!jsoncRemoveServer(read.bytes, key, entryName, &written)) {
        res.error = QObject::tr("原文件 JSON 解析失败，未改动");
        return res;
    }
    if (!writeClientFile(path, written, "MCP remove write failed", res))
        return res;
    res.ok = true;
    res.replaced = true;
    qCInfo(txService).noquote() << QStringLiteral("MCP remove OK · key=%1 · entry=%2 · path=%3 · backup=%4")
                                       .arg(key, entryName, path, backup);
    return res;
}

// Reads without changing anything. A missing file or entry returns the check as constructed;
// Unreadable is kept for a file that is there but makes no sense.
IntegrationCheck checkIntegration(const QString& path, ClientFormat format)
{
    if (format == ClientFormat::TomlCodex)
        return tomlCheck(path);
    IntegrationCheck check;
    const ConfigFileRead read = readConfigObject(path, writesComments(format));
    if (!read.exists)
        return check;
    QJsonObject servers;
    if (!read.parsed || !serversObject(read.root, jsonTopKey(format), &servers)) {
        check.status = IntegrationStatus::Unreadable;
        return check;
    }
    // Looks up the current entry name alone; an entry under our other name does not count as
    // connected.
    const auto it = servers.constFind(serverEntryName());
    if (it == servers.constEnd())
        return check;
    check.command = extractCommand(format, *it);
    check.status = statusForCommand(check.command);
    return check;
}

}  // namespace tessary::mcpsetup
