#pragma once

// The capture overlay's upload action: names and encodes the capture, sends
// it to the configured S3-compatible storage and puts its link on the
// clipboard, telling the user each step in a toast.

#include <QPixmap>

namespace tessary {

class S3Uploader;

// Starts the upload of one capture; a null pixmap is ignored. Answers the
// uploader that runs (a child of the application, deleted when it is done),
// or null when nothing was sent.
S3Uploader* uploadCapture(const QPixmap& shot);

}  // namespace tessary
