#pragma once

// AI annotation of a capture: the intent question, the stage toasts and the
// result opened in a new editor window, one undoable layer per mark.

#include <QPixmap>

namespace tessary {

class CaptureManager;

// Asks for the intent, runs the annotation and opens the editor with the
// marks; without an AI key the AI settings open instead.
void annotateCapture(const QPixmap& image);

// Connects the annotation service's stages to their toasts and the capture
// manager's annotation requests to annotateCapture. Once, during bring-up.
void wireAiAnnotate(CaptureManager* capture);

}  // namespace tessary
