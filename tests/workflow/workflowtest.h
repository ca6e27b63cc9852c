#pragma once

// Shared by the workflow tests: a log catcher, the sqlite3 command-line tool
// as an independent reader of history.db, a temporary history database with
// the workflow store on it, and a dispatcher with fake tools that note their
// calls.

#include "core/configmanager.h"
#include "history/storageservice.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "tests/support/historydb.h"
#include "tests/support/logcatcher.h"
#include "tests/support/testenv.h"
#include "workflow/workflowstore.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <functional>

namespace tessary::wftest {

using test::catchMessage;
using test::countMessages;
using test::g_messages;
using test::g_previousHandler;
using test::keepCatching;

// A tool call as an MCP client makes it.
inline QJsonObject call(const QString& tool, const QJsonObject& args = {})
{
    return McpToolDispatcher::instance().dispatch(QStringLiteral("external_mcp"), tool, args);
}

using test::sqlite;

inline bool openStores()
{
    StorageService::instance().initialize();
    return WorkflowStore::instance().initialize();
}

inline void clearWorkflows()
{
    sqlite(QStringLiteral("DELETE FROM workflows;"));
}

inline WorkflowStep step(const QString& tool, const QJsonObject& args = {})
{
    WorkflowStep s;
    s.tool = tool;
    s.args = args;
    return s;
}

inline qint64 storeWorkflow(const QString& name, const QList<WorkflowStep>& steps)
{
    WorkflowRecord r;
    r.name = name;
    r.steps = steps;
    return WorkflowStore::instance().save(r) ? r.id : -1;
}

inline QString firstText(const QJsonObject& result)
{
    return result.value(QStringLiteral("content")).toArray().at(0).toObject().value(QStringLiteral("text")).toString();
}

// One call a fake tool saw.
struct Call {
    QString tool;
    QJsonObject args;
    qint64 atMs = 0;
};

// Fake tools registered into the process-wide dispatcher. Each answers what
// its script says: "ok", or an error with the given text; a per-tool queue of
// answers is used first.
class FakeTools {
public:
    QList<Call> calls;
    QHash<QString, QStringList> queued;   // tool → answers, consumed in order
    QHash<QString, QString> standing;     // tool → answer when the queue is empty
    QHash<QString, QString> texts;        // tool → text of a successful answer
    QElapsedTimer clock;

    void add(const QString& name, int tier = 0)
    {
        ToolSpec s;
        s.name = name;
        s.description = QStringLiteral("fake ") + name;
        s.inputSchema = mcptools::schemaNoProps();
        s.tier = ToolTier(tier);
        s.handler = [this, name](const QJsonObject& args) { return answer(name, args); };
        McpToolDispatcher::instance().registerTool(s);
    }

    QJsonObject answer(const QString& name, const QJsonObject& args)
    {
        calls.append({name, args, clock.elapsed()});
        QString a = standing.value(name, QStringLiteral("ok"));
        if (!queued.value(name).isEmpty())
            a = queued[name].takeFirst();
        if (a == QLatin1String("ok"))
            return mcptools::mcpOkText(texts.value(name, QStringLiteral("done")));
        return mcptools::mcpError(a);
    }

    QStringList toolsCalled() const
    {
        QStringList out;
        for (const Call& c : calls)
            out << c.tool;
        return out;
    }

    void reset()
    {
        calls.clear();
        queued.clear();
        standing.clear();
        texts.clear();
        clock.restart();
    }
};

// Automation allowed for good, so tier-2 tools pass the arming gate.
inline void allowAutomation()
{
    ConfigManager& c = ConfigManager::instance();
    c.load();
    c.setMcpAllowAutomation(true);
    c.setMcpAutomationAlwaysAllow(true);
    c.setMcpAllowScreenshot(true);
    QTest::qWait(230);  // the dispatcher's settings copy resynchronises every 200 ms
}

}  // namespace tessary::wftest
