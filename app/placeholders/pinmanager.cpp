/*
 * Logs requests about pins without creating, hiding or restoring one; restoreSessions() returns 0
 * each time, and editPinRequested is not emitted here.
 */
#include "app/placeholders/pinmanager.h"

#include "core/logging.h"

namespace tessary {

PinManager::PinManager(QObject* parent) : Manager(parent) {}

int PinManager::restoreSessions()
{
    qCInfo(txCapture) << "placeholder · PinManager::restoreSessions";
    return 0;
}

void PinManager::hideAll() { qCInfo(txCapture) << "placeholder · PinManager::hideAll"; }
void PinManager::restoreAll() { qCInfo(txCapture) << "placeholder · PinManager::restoreAll"; }

}  // namespace tessary
