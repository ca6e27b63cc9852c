/*
 * Stores the id as a dynamic property on the widget itself; a null widget is ignored on write and
 * reads as empty.
 */
#include "ui/controlid.h"

#include <QVariant>

namespace tessary::ui {

namespace {
constexpr char kProperty[] = "tvControlId";
}  // namespace

void setControlId(QWidget* widget, const QString& id)
{
    if (widget)
        widget->setProperty(kProperty, id);
}

QString controlId(const QWidget* widget)
{
    return widget ? widget->property(kProperty).toString() : QString();
}

}  // namespace tessary::ui
