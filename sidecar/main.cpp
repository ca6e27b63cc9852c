// tessary-mcp: the MCP server that AI clients start. JSON-RPC on standard
// input and output, one message per line; tool calls and resources go to the
// running tessary over its bridge socket, each on a worker of the session
// while this thread goes on reading. No event loop.

#include "core/identity.h"
#include "core/interfacelanguage.h"
#include "core/logging.h"
#include "mcp/mcprpcsession.h"
#include "sidecar/sidecar.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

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
    // What this server says to the client (its instructions) names the
    // labels the user sees, so it speaks the tray program's language.
    interfacelanguage::followStored(&app);
    {
        // Whatever we create first (the data folder, "logs", today's log)
        // is the owner's alone, as tessary makes them.
        const mode_t previous = ::umask(077);
        initLogger();
        ::umask(previous);
    }

    mcprpc::RpcSession session(sidecar::sessionHooks(), [](const QByteArray& line) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    });
    session.run(STDIN_FILENO);
    return 0;
}
