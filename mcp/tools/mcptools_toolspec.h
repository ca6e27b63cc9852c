#pragma once

// How every tool family puts its declarations into the registry: one record
// builder, so a field added to ToolSpec is filled in one place, and the
// schema pieces the families share (a tool's arguments, the window and the
// element it acts on, and what they say of them).

#include "mcp/mcptooldispatcher.h"
#include "mcp/tools/mcptools_desktop.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <deque>
#include <utility>

namespace tessary::mcptools {

using ToolHandlerFn = QJsonObject (*)(const QJsonObject&);

inline ToolSpec toolSpec(const char* name, ToolTier tier, const QString& description,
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

// The declarations of one family, handed to the registry in their order
// when it goes out of scope; each can be completed after add() (what it
// needs of the desktop, what the audit must keep of it).
class Family {
public:
    explicit Family(McpToolDispatcher& dispatcher) : m_dispatcher(dispatcher) {}
    ~Family()
    {
        for (ToolSpec& s : m_specs)
            m_dispatcher.registerTool(std::move(s));
    }
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;
    ToolSpec& add(ToolSpec spec)
    {
        m_specs.push_back(std::move(spec));
        return m_specs.back();
    }

private:
    McpToolDispatcher& m_dispatcher;
    std::deque<ToolSpec> m_specs;
};

// `waits` marks a handler that runs on a thread of its own (ToolSpec::waits).
inline ToolSpec& add(Family& family, const char* name, ToolTier tier, bool captures,
                     const QString& description, const QJsonObject& schema, ToolHandlerFn handler,
                     bool waits = false)
{
    ToolSpec s = toolSpec(name, tier, description, schema, handler, captures);
    s.waits = waits;
    return family.add(std::move(s));
}

// A tool that works only where the desktop can do `need`; elsewhere it is
// left out of the catalogue and answers why.
inline ToolSpec& needs(ToolSpec& spec, desktop::Capability need)
{
    spec.available = [need] { return desktop::can(need); };
    spec.unavailableText = desktop::cannotText(need, spec.name);
    return spec;
}

// Schema pieces. A property of one JSON type, with its description when
// there is one, and its default when one is given.
inline QJsonObject prop(const char* type, const QString& description = QString(),
                        const QJsonValue& def = QJsonValue(QJsonValue::Undefined))
{
    QJsonObject p{{QStringLiteral("type"), QString::fromLatin1(type)}};
    if (!description.isEmpty())
        p.insert(QStringLiteral("description"), description);
    if (!def.isUndefined())
        p.insert(QStringLiteral("default"), def);
    return p;
}

// A string out of a few values.
inline QJsonObject enumProp(const QStringList& values, const QJsonValue& def,
                            const QString& description = QString())
{
    QJsonObject p = prop("string", description, def);
    p.insert(QStringLiteral("enum"), QJsonArray::fromStringList(values));
    return p;
}

// What the window and element tools say of their common arguments.
namespace argtext {
inline const QString kForeground = QStringLiteral("Target window; omit = foreground");
inline const QString kListedForeground =
    QStringLiteral("Target window (from list_visible_windows); omit = foreground");
inline const QString kLookupWindow =
    QStringLiteral("Target window for automation_id/name lookup; omit = foreground");
inline const QString kTitle = QStringLiteral("Title substring to resolve the window");
inline const QString kTitleAlt = QStringLiteral("Title substring to resolve the window (alt to hwnd)");
inline const QString kElementId = QStringLiteral("Element id from list_ui_elements / element_from_point");
inline const QString kElementIdPreferred = kElementId + QStringLiteral(" (preferred)");
inline const QString kByAutomationId = QStringLiteral("Resolve by AutomationId within the target window");
inline const QString kByName = QStringLiteral("Resolve by name substring");
inline const QString kByNamePrefersFields = kByName + QStringLiteral(" (prefers Edit/ComboBox)");
}  // namespace argtext

// The arguments of one tool, built up and handed over as its schema.
class Args {
public:
    Args& add(const char* name, const QJsonObject& property)
    {
        m_props.insert(QLatin1String(name), property);
        return *this;
    }
    Args& integer(const char* name, const QString& description = QString())
    {
        return add(name, prop("integer", description));
    }
    Args& string(const char* name, const QString& description = QString())
    {
        return add(name, prop("string", description));
    }
    Args& boolean(const char* name, const QString& description = QString())
    {
        return add(name, prop("boolean", description));
    }
    Args& flag(const char* name, bool def, const QString& description = QString())
    {
        return add(name, prop("boolean", description, def));
    }
    // A point: "x" and "y".
    Args& point() { return integer("x").integer("y"); }
    // The window a tool acts on: "hwnd", and "title_contains" to find it by
    // title.
    Args& window(const QString& hwnd, const QString& title)
    {
        return integer("hwnd", hwnd).string("title_contains", title);
    }
    // The element a tool acts on: its "id", or "automation_id" / "name"
    // within the window.
    Args& element(const QString& id, const QString& automationId, const QString& name)
    {
        return string("id", id).string("automation_id", automationId).string("name", name);
    }
    QJsonObject schema(const QStringList& required = {}) const
    {
        QJsonObject s{{QStringLiteral("type"), QStringLiteral("object")}, {QStringLiteral("properties"), m_props}};
        if (!required.isEmpty())
            s.insert(QStringLiteral("required"), QJsonArray::fromStringList(required));
        return s;
    }

private:
    QJsonObject m_props;
};

}  // namespace tessary::mcptools
