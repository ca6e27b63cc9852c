#pragma once

// The private side of the icon factory: its vector engine and the pictures
// drawn with painter calls (the kinds that exist only in code, the stand-ins
// for file-based kinds whose SVG cannot be opened, and the application logo).
// Declared here so the factory's tests can reach them on their own.

#include "ui/iconfactory.h"

#include <QPen>

class QIconEngine;
class QPainter;

namespace tessary::IconFactory::detail {

// The vector engine behind make() and makeStateful(), owned by the caller.
QIconEngine* createEngine(Kind kind, const QColor& normal, const QColor& active,
                          const QColor& disabled);

// Round-capped, round-joined pen of width 2 in `color`.
QPen strokePen(const QColor& color);

// Draws `kind` on the 24-unit grid in the painter's current coordinates; draws
// nothing for a kind without a drawing. Leaves pen and brush set.
void drawKind_(QPainter& painter, Kind kind, const QColor& color);

// The logo on its 100-unit grid, in fixed colours.
void drawAppLogo_(QPainter& painter);
// A transparent px x px pixmap (device pixel ratio 1) with the logo in it.
QPixmap renderAppLogoPhysical_(int px);

}  // namespace tessary::IconFactory::detail
