#pragma once

// Shared pieces of the client-setup tests: a stand-in program folder with a
// tessary-mcp beside it, file helpers, and the real parsers (Python's json
// and tomllib, npm smol-toml and jsonc-parser) that read every written file
// back.

#include "mcp/setup/mcpsetup.h"
#include "mcp/setup/mcpsetup_p.h"

#include "core/identity.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace mcpsetuptest {

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// The program as if installed at <tmp>/<sub>/tessary, with a tessary-mcp
// beside it; the setup functions see that path until the object goes.
class ProgramFolder
{
public:
    explicit ProgramFolder(const QString& sub = QStringLiteral("opt/tessary"))
    {
        folder = m_root.path() + QLatin1Char('/') + sub;
        QDir().mkpath(folder);
        exe = folder + QStringLiteral("/tessary");
        sidecar = folder + QStringLiteral("/tessary-mcp");
        writeFile(exe, "#!/bin/sh\nexit 0\n");
        writeFile(sidecar, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(sidecar, QFile::permissions(sidecar) | QFile::ExeOwner | QFile::ExeUser);
        tessary::mcpsetup::detail::setProgramPathOverride(exe);
    }
    ~ProgramFolder() { tessary::mcpsetup::detail::setProgramPathOverride(QString()); }

    QString folder;
    QString exe;
    QString sidecar;

private:
    QTemporaryDir m_root;
};

struct PeerRead {
    bool ok = false;
    QJsonValue doc;
    QString error;
};

inline PeerRead runPeer(const QString& program, const QStringList& args, const QStringList& env = {})
{
    PeerRead r;
    QByteArray out;
    QByteArray err;
    const int rc = tessary::test::runProgram(program, args, &out, &err, 30000, env);
    if (rc != 0) {
        r.error = QString::fromUtf8(err.isEmpty() ? out : err);
        if (r.error.isEmpty())
            r.error = QStringLiteral("exit code %1").arg(rc);
        return r;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &pe);
    if (pe.error != QJsonParseError::NoError) {
        r.error = QStringLiteral("peer output is no JSON: ") + pe.errorString();
        return r;
    }
    r.ok = true;
    r.doc = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    return r;
}

inline QString python()
{
    // Debian's own interpreter first: a version manager's shim costs a
    // second per start.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    const QString p = QStandardPaths::findExecutable(QStringLiteral("python3"));
    return p.isEmpty() ? QStringLiteral("python3") : p;
}

// Python's json.load of a file.
inline PeerRead pythonJson(const QString& path)
{
    return runPeer(python(), {QStringLiteral(MCPSETUP_TEST_DIR "/peers.py"), QStringLiteral("json"), path});
}

// Python's tomllib of a file.
inline PeerRead pythonToml(const QString& path)
{
    return runPeer(python(), {QStringLiteral(MCPSETUP_TEST_DIR "/peers.py"), QStringLiteral("toml"), path});
}

// smol-toml of a file.
inline PeerRead smolToml(const QString& path)
{
    return runPeer(QStringLiteral("node"), {QStringLiteral(MCPSETUP_TEST_DIR "/node/tomlread.js"), path},
                   {QStringLiteral("NODE_PATH=" MCPSETUP_NODE_MODULES)});
}

// jsonc-parser (npm) of a file: JSON with comments and trailing commas.
inline PeerRead jsoncParser(const QString& path)
{
    return runPeer(QStringLiteral("node"), {QStringLiteral(MCPSETUP_TEST_DIR "/node/jsoncread.js"), path},
                   {QStringLiteral("NODE_PATH=" MCPSETUP_NODE_MODULES)});
}

// The file read back as its client reads it: Zed's settings with comments.
inline PeerRead clientRead(tessary::mcpsetup::ClientFormat format, const QString& path)
{
    return format == tessary::mcpsetup::ClientFormat::JsonZed ? jsoncParser(path) : pythonJson(path);
}

// A JSON document without one member of one object member ("servers" key,
// entry name); the rest is what must survive our edits unchanged.
inline QJsonValue withoutEntry(const QJsonValue& doc, const QString& topKey, const QStringList& names)
{
    QJsonObject root = doc.toObject();
    if (!root.contains(topKey))
        return root;
    QJsonObject servers = root.value(topKey).toObject();
    for (const QString& n : names)
        servers.remove(n);
    if (servers.isEmpty())
        root.remove(topKey);
    else
        root.insert(topKey, servers);
    return root;
}

inline QString describe(const QJsonValue& v)
{
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return v.toVariant().toString();
}

// What a table row expects of a file that must not exist.
inline const QByteArray kMissing = "<missing>";

// Whether two files hold the same bytes, by cmp rather than by our own reading.
inline bool sameBytesByCmp(const QString& a, const QString& b)
{
    return tessary::test::runProgram("cmp", {"-s", a, b}) == 0;
}

}  // namespace mcpsetuptest
