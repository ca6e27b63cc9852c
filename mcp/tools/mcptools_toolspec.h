#pragma once

// How every tool family puts its declarations into the registry: one record
// builder, so a field added to ToolSpec is filled in one place.

#include "mcp/mcptooldispatcher.h"

#include <QJsonObject>
#include <QString>

#include <utility>

namespace tessary::mcptools {

using ToolHandlerFn = QJsonObject (*)(const QJsonObject&);

inline ToolSpec toolSpec(const char* name, int tier, const QString& description,
                         const QJsonObject& schema, ToolHandlerFn handler,
                         bool capturesScreen = false, bool recordsScreen = false)
{
    ToolSpec s;
    s.name = QString::fromLatin1(name);
    s.description = description;
    s.inputSchema = schema;
    s.tier = tier;
    s.handler = handler;
    s.capturesScreen = capturesScreen;
    s.recordsScreen = recordsScreen;
    return s;
}

// The window and element sets register straight away.
inline void add(McpToolDispatcher& d, const char* name, int tier, bool captures,
                const QString& description, const QJsonObject& schema, ToolHandlerFn handler)
{
    d.registerTool(toolSpec(name, tier, description, schema, handler, captures));
}

}  // namespace tessary::mcptools
