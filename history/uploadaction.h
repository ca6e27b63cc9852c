#pragma once

// The capture overlay's upload action: names and encodes the capture, sends
// it to the configured S3-compatible storage and puts its link on the
// clipboard, telling the user each step in a toast.

#include <QPixmap>

namespace tessary {

class CaptureManager;
class S3Uploader;

// Starts the upload of one capture; a null pixmap is ignored. Answers the
// uploader that runs (a child of the application, deleted when it is done),
// or null when nothing was sent.
S3Uploader* uploadCapture(const QPixmap& shot);

// Shows the upload's latest toast again for the rest of its time, when it is
// still meant to be on screen (another notice may have covered it).
void reshowUploadToast();

// Wires the capture manager's upload signal to uploadCapture. The capture's
// own "ready" notice comes after its background save and would cover the
// upload's toast, so that toast is shown again right after it.
void connectCaptureUpload(CaptureManager* capture);

}  // namespace tessary
