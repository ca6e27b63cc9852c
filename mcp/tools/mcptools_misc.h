#pragma once

// The one helper of the clipboard, key and launch tools that others use.

#include <QString>
#include <QStringList>

namespace tessary::mcptools {

// "ctrl+shift+t" becomes the key "t" with "ctrl" and "shift" put before the
// modifiers already given; anything that does not read as a combination
// (fewer than 3 characters, no "+", an empty piece) is left as it is.
void splitKeyCombo(QString* key, QStringList* modifiers);

}  // namespace tessary::mcptools
