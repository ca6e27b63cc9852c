/*
 * Answers each capture request with one log line; no request emits a signal, so receivers
 * connected to the result signals get nothing from these calls.
 */
#include "app/placeholders/capturemanager.h"

#include "core/logging.h"

namespace tessary {

// Both manager pointers are ignored and not kept; only the parent goes on to the base class.
CaptureManager::CaptureManager(PinManager*, HistoryManager*, QObject* parent) : Manager(parent) {}

void CaptureManager::requestRegion() { qCInfo(txCapture) << "placeholder · CaptureManager::requestRegion"; }
void CaptureManager::requestRegionForOcr() { qCInfo(txCapture) << "placeholder · CaptureManager::requestRegionForOcr"; }
void CaptureManager::requestRegionForAi() { qCInfo(txCapture) << "placeholder · CaptureManager::requestRegionForAi"; }
void CaptureManager::requestRegionForAnnotate() { qCInfo(txCapture) << "placeholder · CaptureManager::requestRegionForAnnotate"; }
void CaptureManager::requestFullScreen() { qCInfo(txCapture) << "placeholder · CaptureManager::requestFullScreen"; }
// Logs the number at once and starts no timer, so zero or negative seconds pass unchecked.
void CaptureManager::requestDelayed(int seconds) { qCInfo(txCapture) << "placeholder · CaptureManager::requestDelayed" << seconds; }

}  // namespace tessary
