// tessary-mcp: the MCP server that AI clients start. JSON-RPC on standard
// input and output, one message per line; tool calls and resources go to the
// running tessary over its bridge socket. One thread, no event loop: each
// request is finished before the next line is read.

#include "core/identity.h"
#include "core/logging.h"
#include "sidecar/rpcsession.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

using namespace tessary;

int main(int argc, char** argv)
{
    // A client or a bridge that hangs up must cost us a failed write, not
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    // Only TESSARY_DEV decides the identity here: the client's configuration
    // sets it for a developer instance, wherever this file was installed.
    identity::applyNames();
    {
        // Whatever we create first (the data folder, "logs", today's log)
        // is the owner's alone, as tessary makes them.
        const mode_t previous = ::umask(077);
        initLogger();
        ::umask(previous);
    }

    sidecar::RpcSession session(sidecar::RpcSession::realHooks(), [](const QByteArray& line) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    });

    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t length;
    // getline hands back a last line without "\n" as well.
    while ((length = ::getline(&buffer, &capacity, stdin)) >= 0) {
        QByteArray line(buffer, qsizetype(length));
        if (line.endsWith('\n'))
            line.chop(1);
        session.handleLine(line);
    }
    std::free(buffer);
    return 0;
}
