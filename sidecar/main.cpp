#include "core/identity.h"
#include "core/logging.h"
#include "core/pathdisplay.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>

using namespace tessary;

int main(int argc, char** argv)
{
    // Same names and developer-instance rule as tessary, or the two would
    // resolve different data folders.
    identity::applyDevInstanceRule(identity::executablePath());
    QCoreApplication app(argc, argv);
    identity::applyNames();
    initLogger();
    qCInfo(txCore) << "tessary-mcp started · data ="
                   << pathdisplay::forDisplay(
                          QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));

    // Standard output belongs to the protocol; until the protocol is served
    // the sidecar only drains its input and ends with it.
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
    }
    qCInfo(txCore) << "tessary-mcp stdin closed · exiting";
    return 0;
}
