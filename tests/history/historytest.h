#pragma once

// Shared by the history tests: the log lines the store wrote (the shared log
// catcher), and the sqlite3 command-line tool as an independent reader of the
// produced file.

#include "history/storageservice.h"
#include "tests/support/historydb.h"
#include "tests/support/logcatcher.h"
#include "tests/support/testenv.h"

#include <QDebug>
#include <QStringList>

#include <functional>

namespace tessary::historytest {

using test::catchMessage;
using test::g_messages;
using test::g_onMessage;
using test::g_previousHandler;
using test::keepCatching;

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
