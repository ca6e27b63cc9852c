/*
 * Stores copies of the latest pins and session details, each call replacing the previous value,
 * and computes the thumbnail size.
 */
#include "app/placeholders/pinspanel.h"

#include "core/logging.h"

namespace tessary {

PinsPanel::PinsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PinsPanelStandIn"));
}

// Scales 96 by 72 to device pixels and cuts off fractions: a ratio of 1.25 gives 120 by 90. A
// ratio of zero or less counts as 1.
QSize PinsPanel::thumbBoxDevicePx() const
{
    const qreal dpr = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    return QSize(int(96 * dpr), int(72 * dpr));
}

void PinsPanel::setPins(const QList<PinInfo>& pins)
{
    m_pins = pins;
    qCDebug(txUi) << "placeholder · PinsPanel::setPins" << pins.size();
}

void PinsPanel::setSessionInfo(const SessionInfo& info)
{
    m_info = info;
    qCDebug(txUi) << "placeholder · PinsPanel::setSessionInfo" << info.savedCount;
}

}  // namespace tessary
