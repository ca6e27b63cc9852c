#pragma once

// A log catcher for tests that read what the program logged: every message
// is kept in g_messages and handed to g_onMessage, and all but debug lines
// still reach the handler that was installed before (Qt Test's own, which
// prints them).

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace tessary::test {

inline QStringList g_messages;
inline QtMessageHandler g_previousHandler = nullptr;
// Called with every message as it is written (on the thread that writes it).
inline std::function<void(const QString&)> g_onMessage;

inline void catchMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_messages << text;
    if (g_onMessage)
        g_onMessage(text);
    if (g_previousHandler && type != QtDebugMsg)
        g_previousHandler(type, context, text);
}

// Installs the catcher; Qt Test puts its own handler back now and then, so
// a test calls this again to keep ours in front.
inline void keepCatching()
{
    const QtMessageHandler previous = qInstallMessageHandler(catchMessage);
    if (previous != catchMessage)
        g_previousHandler = previous;
}

// How many caught messages start with `start`.
inline int countMessages(const QString& start)
{
    int n = 0;
    for (const QString& m : g_messages) {
        if (m.startsWith(start))
            ++n;
    }
    return n;
}

}  // namespace tessary::test
