// The MCP page's self-test card.
#include "mcp/setup/mcppanel.h"

#include "core/logging.h"

namespace tessary {

ui::Card* McpPanel::buildDiagCard() { return nullptr; }

void McpPanel::runSelfTest()
{
    qCInfo(txUi) << "McpPanel::runSelfTest: the self-test card is not built yet";
}

}  // namespace tessary
