#pragma once

// Monochrome icons by kind and colour, sharp at any size and device pixel
// ratio, and the application logo with its tray badges. Most kinds are Lucide
// SVG files recoloured when drawn; the rest are drawn in code.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace tessary::IconFactory {

// The numbers are fixed: other areas keep them as ints (dynamic properties).
enum class Kind : int {
#define TX_ICON(kind, value, source, file) kind = value,
#include "ui/iconkinds.def"
#undef TX_ICON
};

// An icon of `kind` in one colour. `size` is the caller's nominal size; the
// icon renders at whatever size is asked of it.
QIcon make(Kind kind, const QColor& color, int size = 24);
// Separate colours for the normal (and selected), active and disabled modes.
QIcon makeStateful(Kind kind, const QColor& normal, const QColor& active,
                   const QColor& disabled);

// The folder of icon files rendered for style sheets (which can only name
// files): "cache/icons" in the data folder, made on first use. Files an
// earlier version left in the data folder's root are cleared then. Anything
// in it can be deleted at any time and is drawn again when next asked for.
QString cacheDir();
// A file of that folder by name.
QString cacheFile(const QString& name);

// The logo for a label of `size` logical pixels on the primary screen.
QPixmap appLogo(int size);
// The logo at 16, 20, 24, 32, 48, 64, 128 and 256 pixels.
QIcon appLogoIcon();
// The logo with the red recording dot; the developer flag does not change it
// (while recording, the recording dot wins).
QIcon appLogoIconWithRecordingBadge(bool devInstance = false);
// The logo with the orange developer-instance dot.
QIcon appLogoIconWithDevBadge();

}  // namespace tessary::IconFactory
