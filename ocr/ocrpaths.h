#pragma once

// The folder everything of the local OCR engine is found from: the program's
// own folder, where the "ocr" engine folder and our tessary-ocr lie.

#include <QString>

namespace tessary::ocrpaths {

// QCoreApplication::applicationDirPath(), unless a test has put another folder
// in its place.
QString appDir();

// Test-only: the folder appDir() answers from now on; empty goes back to the
// program's folder.
void setAppDirForTests(const QString& dir);

}  // namespace tessary::ocrpaths
