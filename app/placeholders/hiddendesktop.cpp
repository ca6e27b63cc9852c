#include "app/placeholders/hiddendesktop.h"

#include "core/logging.h"

namespace tessary {

// Nothing runs, so there is nothing to stop and no change to announce.
void HiddenDesktopService::stop() { qCInfo(txService) << "placeholder · HiddenDesktopService::stop"; }

SandboxPanel::SandboxPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SandboxPanelStandIn"));
}

}  // namespace tessary
