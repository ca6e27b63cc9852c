// The MCP page's safety gates and the arming of mouse-and-keyboard automation.
#include "mcp/setup/mcppanel.h"

namespace tessary {

ui::Card* McpPanel::buildGateCard() { return nullptr; }

ui::Card* McpPanel::buildAutomationCard() { return nullptr; }

void McpPanel::refreshArmState() { refreshSummary(); }

void McpPanel::onAlwaysAllowRevoked() { refreshArmState(); }

int McpPanel::armSecs() const { return 300; }

}  // namespace tessary
