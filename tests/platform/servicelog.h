#pragma once

// The "tessary.service" lines a test provokes: collect, installed as the
// message handler (g_previous = qInstallMessageHandler(collect)), keeps them
// in g_messages and hands every message on to the handler before it.

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>

namespace tessary::test {

inline QStringList g_messages;
inline QtMessageHandler g_previous = nullptr;

inline void collect(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    if (ctx.category && QByteArray(ctx.category) == "tessary.service")
        g_messages << msg;
    if (g_previous)
        g_previous(type, ctx, msg);
}

}  // namespace tessary::test
