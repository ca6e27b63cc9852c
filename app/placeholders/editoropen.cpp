/*
 * Logs the path to open and ignores the pin manager; an empty path is dropped without a log line.
 */
#include "app/placeholders/editoropen.h"

#include "core/logging.h"

namespace tessary {

void openFileInEditor(const QString& path, PinManager*)
{
    if (path.isEmpty())
        return;
    qCInfo(txUi) << "placeholder · open in editor" << path;
}

}  // namespace tessary
