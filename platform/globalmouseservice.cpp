/*
 * Tracks the users of one shared mouse hook in a bit mask and passes gestures on as signals.
 * acquire sets a client's bit only once the hook is in place, and the release that clears the last
 * bit takes the hook down. The commit methods log and emit without looking at the mask or the
 * hook.
 */
#include "platform/globalmouseservice.h"

#include "core/logging.h"

namespace tessary {

GlobalMouseService::GlobalMouseService() = default;

GlobalMouseService::~GlobalMouseService()
{
    m_clients = 0;
    uninstallHook();
}

bool GlobalMouseService::acquire(Client client)
{
    const quint8 bit = quint8(client);
    // A repeated acquire by the same client is not counted, so one release undoes them all.
    if (m_clients & bit)
        return true;
    if (!m_hookInstalled && !installHook())
        return false;
    m_clients |= bit;
    qCInfo(txService) << "GlobalMouseService · acquire" << int(bit) << "· clients =" << int(m_clients);
    return true;
}

void GlobalMouseService::release(Client client)
{
    const quint8 bit = quint8(client);
    if (!(m_clients & bit))
        return;
    // With both clients in, the mask is 3: releasing Gestures leaves 2 and keeps the hook,
    // releasing ScrollCapture then gives 0 and removes it.
    m_clients &= quint8(~bit);
    qCInfo(txService) << "GlobalMouseService · release" << int(bit) << "· clients =" << int(m_clients);
    if (m_clients == 0)
        uninstallHook();
}

void GlobalMouseService::setModifier(Modifier modifier)
{
    if (modifier == m_modifier)
        return;
    m_modifier = modifier;
    qCInfo(txService) << "GlobalMouseService modifier changed ·" << int(modifier);
}

bool GlobalMouseService::installHook()
{
    if (m_testHook) {
        m_hookInstalled = m_testHook();
        return m_hookInstalled;
    }
    qCWarning(txService) << "GlobalMouseService not implemented on this platform";
    return false;
}

void GlobalMouseService::uninstallHook()
{
    m_hookInstalled = false;
}

void GlobalMouseService::commitGesture(Qt::MouseButton button, const QPoint& screenPos)
{
    qCInfo(txService) << "Gesture started · btn =" << int(button) << "· pos =" << screenPos;
    Q_EMIT gestureTriggered(button, screenPos);
}

void GlobalMouseService::commitGestureEnd(Qt::MouseButton button, const QPoint& screenPos)
{
    qCInfo(txService) << "Gesture ended · btn =" << int(button) << "· pos =" << screenPos;
    Q_EMIT gestureReleased(button, screenPos);
}

void GlobalMouseService::setTestHook(std::function<bool()> install)
{
    m_testHook = std::move(install);
}

}  // namespace tessary
