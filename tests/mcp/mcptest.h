#pragma once

// Shared by the MCP tests: a log catcher, the window double, a few readers
// of tool results, raw settings-file edits and the history database read
// through sqlite3.

#include "core/configmanager.h"
#include "mcp/mcptools_common.h"
#include "tests/support/historydb.h"
#include "tests/support/logcatcher.h"
#include "tests/support/testenv.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

namespace tessary::mcptest {

using test::catchMessage;
using test::countMessages;
using test::g_messages;
using test::g_previousHandler;
using test::keepCatching;

inline winquery::WindowInfo window(quint64 hwnd, const QString& title, const QRect& rect)
{
    winquery::WindowInfo w;
    w.hwnd = hwnd;
    w.title = title;
    w.rect = rect;
    return w;
}

// Windows the tests make up: a foreground window and a list; a handle is
// found when it is listed.
struct FakeDesktop {
    winquery::WindowInfo foreground;
    QList<winquery::WindowInfo> windows;

    void install()
    {
        mcptools::WindowSource s;
        s.foreground = [this] { return foreground; };
        s.lookup = [this](quint64 hwnd) {
            for (const winquery::WindowInfo& w : windows) {
                if (hwnd != 0 && w.hwnd == hwnd)
                    return w;
            }
            return winquery::WindowInfo();
        };
        s.list = [this] { return windows; };
        mcptools::setWindowSource(s);
    }
};

inline QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

inline QString firstText(const QJsonObject& result)
{
    return result.value(QStringLiteral("content")).toArray().first().toObject().value(
        QStringLiteral("text")).toString();
}

// A key written straight into the settings file, as another settings page or
// a hand edit would; an invalid value removes the key.
inline void writeRawKey(const QString& key, const QVariant& value)
{
    QSettings ini(ConfigManager::instance().filePath(), QSettings::IniFormat);
    if (value.isValid())
        ini.setValue(key, value);
    else
        ini.remove(key);
    ini.sync();
}

using test::sqlite;

#ifdef MCP_AJV_SCRIPT
// A tool catalogue through the schema checker (ajv under node): its exit
// code and what it printed.
struct SchemaCheck {
    int exitCode = -1;
    QString output;
};

inline SchemaCheck checkSchemas(const QJsonArray& catalogue)
{
    static QTemporaryDir dir;
    static int serial = 0;
    const QString file = dir.filePath(QStringLiteral("catalogue-%1.json").arg(++serial));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QJsonDocument(catalogue).toJson());
    f.close();
    QByteArray out;
    QByteArray err;
    SchemaCheck run;
    run.exitCode = test::runProgram(QStringLiteral("node"), {QStringLiteral(MCP_AJV_SCRIPT), file}, &out, &err,
                                    60000, {QStringLiteral("NODE_PATH=" MCP_AJV_NODE_MODULES)});
    run.output = QString::fromUtf8(out + err).trimmed();
    return run;
}
#endif

}  // namespace tessary::mcptest
