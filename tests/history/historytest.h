#pragma once

// Shared by the history tests: the log lines the store wrote, and the sqlite3
// command-line tool as an independent reader of the produced file.

#include "history/storageservice.h"
#include "tests/support/historydb.h"
#include "tests/support/testenv.h"

#include <QDebug>
#include <QStringList>

#include <functional>

namespace tessary::historytest {

inline QStringList g_messages;
inline QtMessageHandler g_previousHandler = nullptr;
// Called with every message as it is written (on the thread that writes it).
inline std::function<void(const QString&)> g_onMessage;

inline void catchMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_messages << text;
    if (g_onMessage)
        g_onMessage(text);
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// Qt Test puts its own handler back now and then; keep ours in front.
inline void keepCatching()
{
    const QtMessageHandler previous = qInstallMessageHandler(catchMessage);
    if (previous != catchMessage)
        g_previousHandler = previous;
}

inline bool sawMessage(const QString& start)
{
    for (const QString& m : g_messages) {
        if (m.startsWith(start))
            return true;
    }
    return false;
}

// The independent peer: the sqlite3 command-line tool on the produced file.
using test::sqlite;

}  // namespace tessary::historytest
