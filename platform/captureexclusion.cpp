/*
 * Accepts both arguments and ignores them, leaving the widget's capture state unchanged.
 */
#include "platform/captureexclusion.h"

#include <QtGlobal>

namespace tessary::platform {

void setExcludedFromCapture(QWidget* widget, bool exclude)
{
    Q_UNUSED(widget);
    Q_UNUSED(exclude);
}

}  // namespace tessary::platform
