#include "app/placeholders/workflowpanel.h"

#include "core/logging.h"

namespace tessary {

WorkflowPanel::WorkflowPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WorkflowPanelStandIn"));
}

void WorkflowPanel::setEmbedded(bool embedded)
{
    qCInfo(txUi) << "placeholder · WorkflowPanel::setEmbedded" << embedded;
}

void WorkflowPanel::showHotkeyList() { qCInfo(txUi) << "placeholder · WorkflowPanel::showHotkeyList"; }

void WorkflowPanel::showHowTo() { qCInfo(txUi) << "placeholder · WorkflowPanel::showHowTo"; }

void WorkflowPanel::selectWorkflow(qint64 id)
{
    qCInfo(txUi) << "placeholder · WorkflowPanel::selectWorkflow" << id;
}

}  // namespace tessary
