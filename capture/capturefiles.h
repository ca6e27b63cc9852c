#pragma once

// Where a produced capture goes on disk: the save category of a source label,
// the automatic file name under the name template, its reservation, the check
// that it stays in the category folder, and the write itself.

#include "core/configmanager.h"

#include <QImage>
#include <QString>

namespace tessary {

namespace capturefiles {

// "editor" → Annotated; "ocr", "tray-ocr", "translate" → Recognition; any
// other label → Screenshot. Case does not matter.
ConfigManager::SaveCategory categoryForSourceLabel(const QString& label);

// The free path for an automatic save of this label: the name template
// expanded in the label's category folder, "_2" … "_999" appended while a
// file exists there. Empty (with *error) when every name is taken or the
// expanded name would leave the category folder. Nothing is created.
QString buildSavePath(const QString& sourceLabel, const QString& extension, QString* error = nullptr);

// The same, and the file created empty at once (exclusively), so a second
// capture in the same second, started before the first one's background
// write, gets a name of its own. Call on the GUI thread.
QString reserveSavePath(const QString& sourceLabel, const QString& extension, QString* error = nullptr);

// Whether path names a file directly inside folder (after cleaning both).
bool isDirectlyInside(const QString& path, const QString& folder);

// The writer quality for a file name: capture/jpgQuality for ".jpg"/".jpeg"
// (any case), else -1 (the writer's default).
int qualityForFileName(const QString& path);

// Writes the image, the format taken from the path's suffix. Any thread.
bool writeImageFile(const QImage& image, const QString& path, int quality, QString* error = nullptr);

}  // namespace capturefiles
}  // namespace tessary
