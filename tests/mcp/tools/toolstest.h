#pragma once

// Shared by the tool tests of this folder: a tool call through the
// dispatcher, readers of its result, and a dispatcher that neither yields
// to the user nor waits for a permission.

#include "core/configmanager.h"
#include "mcp/mcptooldispatcher.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTest>
#include <QVariant>

namespace tessary::toolstest {

inline QJsonObject call(const QString& tool, const QJsonObject& arguments = {},
                        const QString& source = QStringLiteral("external_mcp"))
{
    return McpToolDispatcher::instance().dispatch(source, tool, arguments);
}

inline bool isError(const QJsonObject& r)
{
    return r.value(QStringLiteral("isError")).toBool();
}

inline QString lastText(const QJsonObject& r)
{
    return r.value(QStringLiteral("content")).toArray().last().toObject().value(QStringLiteral("text")).toString();
}

// The JSON after the last "\nJSON: " of a tool text.
inline QJsonValue jsonTail(const QString& text)
{
    const int at = text.lastIndexOf(QStringLiteral("\nJSON: "));
    const QJsonDocument d = QJsonDocument::fromJson(text.mid(at + 7).toUtf8());
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

// A key written straight into the settings file, past the setters (as a
// hand edit or another process would), then a moment before going on.
inline void writeRawKey(const QString& key, const QVariant& value)
{
    QSettings ini(ConfigManager::instance().filePath(), QSettings::IniFormat);
    ini.setValue(key, value);
    ini.sync();
    QTest::qWait(260);
}

// The user is never present: nothing yields, no secure desktop, no recent
// input.
inline void userAway()
{
    McpToolDispatcher::PresenceChecks p;
    p.shouldYield = [](int) { return false; };
    p.isSecureContext = [] { return false; };
    p.msSinceLastUserInput = [] { return qint64(100000); };
    McpToolDispatcher::setPresenceChecks(p);
}

// Automation and screenshots allowed, always, and armed for the next hour.
inline void armAutomation()
{
    ConfigManager& c = ConfigManager::instance();
    c.setMcpAllowAutomation(true);
    c.setMcpAutomationAlwaysAllow(true);
    c.setMcpAllowScreenshot(true);
    c.setMcpAutomationArmedUntil(QDateTime::currentSecsSinceEpoch() + 3600);
}

}  // namespace tessary::toolstest
