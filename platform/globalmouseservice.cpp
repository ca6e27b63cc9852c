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
    qCWarning(txService) << "GlobalMouseService not implemented on this platform";
    return false;
}

void GlobalMouseService::uninstallHook()
{
    m_hookInstalled = false;
}

}  // namespace tessary
