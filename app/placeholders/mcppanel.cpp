/*
 * An empty widget with an object name to find it by; runSelfTest() logs and emits no
 * summaryChanged.
 */
#include "app/placeholders/mcppanel.h"

#include "core/logging.h"

namespace tessary {

McpPanel::McpPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("McpPanelStandIn"));
}

void McpPanel::runSelfTest() { qCInfo(txUi) << "placeholder · McpPanel::runSelfTest"; }

}  // namespace tessary
