#pragma once
// Stand-in until the image editor exists: the open-file operation only logs.

#include <QString>

namespace tessary {

class PinManager;

void openFileInEditor(const QString& path, PinManager* pins);

}  // namespace tessary
