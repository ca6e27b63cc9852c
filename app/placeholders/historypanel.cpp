/*
 * An empty widget with an object name to find it by; setEmbedded() logs the flag but neither
 * stores nor applies it.
 */
#include "app/placeholders/historypanel.h"

#include "core/logging.h"

namespace tessary {

HistoryPanel::HistoryPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HistoryPanelStandIn"));
}

void HistoryPanel::setEmbedded(bool embedded)
{
    qCInfo(txUi) << "placeholder · HistoryPanel::setEmbedded" << embedded;
}

}  // namespace tessary
