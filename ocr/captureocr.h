#pragma once

// The start-up handlers that read the text of a capture: OCR onto the
// clipboard and into the capture's history row, and OCR followed by a
// translation into Simplified Chinese. Progress shows as a persistent toast,
// the outcome as a tray message.

#include <QPixmap>

namespace tessary {

class CaptureManager;

// Both read the capture's number from `capture` at once, so call them inside
// the emission of CaptureManager::ocrRequested / translateRequested.
void ocrCapture(const QPixmap& image, CaptureManager* capture);
void ocrAndTranslateCapture(const QPixmap& image, CaptureManager* capture);

}  // namespace tessary
