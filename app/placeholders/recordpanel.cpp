/*
 * An empty widget that only carries an object name to find it by.
 */
#include "app/placeholders/recordpanel.h"

namespace tessary {

RecordPanel::RecordPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RecordPanelStandIn"));
}

}  // namespace tessary
