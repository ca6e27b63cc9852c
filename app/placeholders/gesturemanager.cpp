/*
 * Logs its initialization and does nothing else; the capture manager passed in is neither used nor
 * kept.
 */
#include "app/placeholders/gesturemanager.h"

#include "core/logging.h"

namespace tessary {

GestureManager::GestureManager(CaptureManager*, QObject* parent) : Manager(parent) {}

void GestureManager::initialize() { qCInfo(txService) << "placeholder · GestureManager::initialize"; }

}  // namespace tessary
