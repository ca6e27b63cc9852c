// What the connection self-test reads back: whatever the program at the
// client entries' path (tessary-mcp, or anything put there) writes on its
// standard output when asked initialize and tools/list. A stand-in
// sidecar, a shell script, writes the input and exits. The test must end
// with a verdict (libFuzzer's time-out catches one that does not): success
// with the server's facts only when replies came, else a message for
// people.

#include "fuzz/fuzzsupport.h"
#include "mcp/setup/mcpprobe.h"
#include "mcp/setup/mcpsetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace tessary;
using namespace tessary::mcpsetup;

namespace {

constexpr int kTimeoutMs = 5000;
QString g_reply;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    fuzz::makeApplication();
    const QString bin = fuzz::privateHome() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    g_reply = fuzz::privateHome() + QStringLiteral("/sidecar.reply");
    fuzz::writeFile(bin + QStringLiteral("/tessary"), "#!/bin/sh\n");
    fuzz::writeFile(bin + QStringLiteral("/tessary-mcp"),
              "#!/bin/sh\nexec cat '" + QFile::encodeName(g_reply) + "'\n");
    QFile::setPermissions(bin + QStringLiteral("/tessary-mcp"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    detail::setProgramPathOverride(bin + QStringLiteral("/tessary"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::writeFile(g_reply, fuzz::bytes(data, size));
    QElapsedTimer clock;
    clock.start();
    const ProbeResult r = probeMcpServer(kTimeoutMs);
    TESSARY_FUZZ_CHECK(r.elapsedMs >= 0 && r.elapsedMs <= clock.elapsed());
    if (r.ok) {
        TESSARY_FUZZ_CHECK(r.error.isEmpty());
        TESSARY_FUZZ_CHECK(r.toolCount >= 0);
        const QByteArray input = fuzz::bytes(data, size);
        TESSARY_FUZZ_CHECK(input.contains("result"));
    } else {
        TESSARY_FUZZ_CHECK(!r.error.isEmpty());
    }
    return 0;
}
