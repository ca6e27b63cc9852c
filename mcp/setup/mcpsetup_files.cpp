// File plumbing shared by the JSON and TOML branches: backups, atomic
// rewrites through links, path comparison, and the number round-trip test.

#include "mcp/setup/mcpsetup_p.h"

#include "core/atomicfile.h"
#include "core/logging.h"
#include "core/pathdisplay.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QStringDecoder>

#include <cmath>

namespace tessary::mcpsetup {

QString uniqueBackupPath(const QString& path)
{
    const QString base = path + QStringLiteral(".bak.")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    if (!QFileInfo::exists(base) && !QFileInfo(base).isSymLink())
        return base;
    for (int i = 1;; ++i) {
        const QString candidate = base + QStringLiteral("_%1").arg(i);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

bool readWhole(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool prepareInstall(const QString& path, InstallResult& res, QByteArray* bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        res.error = QObject::tr("无法创建目录：%1").arg(folder);
        return false;
    }
    bytes->clear();
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0)
        return true;
    if (!readWhole(path, bytes)) {
        res.error = QObject::tr("无法读取：%1").arg(pathdisplay::forDisplay(path));
        return false;
    }
    if (bytes->isEmpty())
        return true;
    const QString backup = uniqueBackupPath(path);
    if (!writeBackup(path, *bytes, backup)) {
        res.error = QObject::tr("备份失败：%1").arg(backup);
        return false;
    }
    res.backupPath = backup;
    return true;
}

bool writeClientFile(const QString& path, const QByteArray& bytes, const char* what, InstallResult& res)
{
    QString writeError;
    if (writeFileAtomically(path, bytes, &writeError))
        return true;
    res.error = QObject::tr("无法写入：%1").arg(pathdisplay::forDisplay(path));
    qCWarning(txService).noquote() << QStringLiteral("%1 · path=%2 · %3").arg(QLatin1String(what), path, writeError);
    return false;
}

QString normalizePath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(p).toLower();
}

QString resolveWriteTarget(const QString& path)
{
    QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A dangling link: follow it by hand so the file is created where the
    // link points and the link itself stays.
    QString current = path;
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo step(current);
        if (!step.isSymLink())
            return current;
        current = step.symLinkTarget();
    }
    return path;
}

bool writeBackup(const QString& original, const QByteArray& bytes, const QString& backupPath)
{
    // The client's file may hold its credentials: the copy is created with
    // the original's mode (never wider), and never replaces anything.
    const QFile::Permissions mode = QFileInfo(original).permissions();
    QFile out(backupPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, mode))
        return false;
    out.setPermissions(mode);
    if (out.write(bytes) != bytes.size()) {
        out.close();
        return false;
    }
    if (!out.flush())
        return false;
    out.close();
    return out.error() == QFileDevice::NoError;
}

// The mode a new file gets from a plain create under this process's umask.
QFile::Permissions createdFileMode()
{
    int umask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const int value = line.mid(6).trimmed().toInt(&ok, 8);
                if (ok)
                    umask = value;
            }
        }
    }
    const int mode = 0666 & ~umask;
    QFile::Permissions p;
    const std::pair<int, QFile::Permission> bits[] = {
        {0400, QFile::ReadOwner}, {0200, QFile::WriteOwner}, {0040, QFile::ReadGroup},
        {0020, QFile::WriteGroup}, {0004, QFile::ReadOther}, {0002, QFile::WriteOther}};
    for (const auto& [bit, permission] : bits) {
        if (mode & bit)
            p |= permission;
    }
    return p;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    // The client's file keeps its mode; a new one gets what creating it
    // would give. Written whole: a write that the disk cuts short leaves the
    // file as it was.
    const QString target = resolveWriteTarget(path);
    const QFileInfo before(target);
    return atomicfile::writeFile(target, bytes, error, before.exists() ? before.permissions() : createdFileMode());
}

QByteArray jsonEscapeBoms(const QByteArray& json)
{
    static const QByteArray kBom("\xEF\xBB\xBF");
    if (!json.contains(kBom))
        return json;
    QByteArray out;
    out.reserve(json.size() + 16);
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (inString && c == '\\' && i + 1 < json.size()) {
            out += c;
            out += json.at(++i);
            continue;
        }
        if (c == '"')
            inString = !inString;
        if (inString && c == kBom.at(0) && json.mid(i, 3) == kBom) {
            out += "\\ufeff";
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

bool jsonNumbersSurvive(const QByteArray& json, QString* firstLost)
{
    // Qt keeps integers that fit into 64 bits exactly and everything else as
    // a double. A larger integer, or a number beyond a double's range, would
    // mostly come back as a different value; the caller refuses to write
    // such a file.
    const char* p = json.constData();
    const qsizetype n = json.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '"') {
            for (++i; i < n && p[i] != '"'; ++i) {
                if (p[i] == '\\')
                    ++i;
            }
            continue;
        }
        if (c != '-' && (c < '0' || c > '9'))
            continue;
        qsizetype end = i;
        bool integral = true;
        while (end < n) {
            const char d = p[end];
            if ((d >= '0' && d <= '9') || d == '-' || d == '+') {
                ++end;
            } else if (d == '.' || d == 'e' || d == 'E') {
                integral = false;
                ++end;
            } else {
                break;
            }
        }
        const QByteArray literal(p + i, end - i);
        bool ok = false;
        if (integral) {
            literal.toLongLong(&ok);
            if (!ok) {
                // Qt writes a whole double beyond 64 bits as such a long
                // integer; one that it would write back digit for digit
                // (as in a file we wrote ourselves) keeps its value.
                const double v = literal.toDouble(&ok);
                ok = ok && std::isfinite(v)
                     && QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact) == '[' + literal + ']';
            }
        } else {
            const double v = literal.toDouble(&ok);
            ok = ok && std::isfinite(v);
        }
        if (!ok) {
            if (firstLost)
                *firstLost = QString::fromLatin1(literal);
            return false;
        }
        i = end - 1;
    }
    return true;
}

bool commandFileExists(const QString& command)
{
    return !command.isEmpty() && QFileInfo::exists(command);
}

IntegrationStatus statusForCommand(const QString& command)
{
    if (!command.isEmpty() && normalizePath(command) == normalizePath(sidecarExePath())
        && commandFileExists(command))
        return IntegrationStatus::Installed;
    return IntegrationStatus::PointsElsewhere;
}

bool decodeUtf8Strict(const QByteArray& bytes, QString* text)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    if (text)
        *text = decoded;
    return true;
}

}  // namespace tessary::mcpsetup
