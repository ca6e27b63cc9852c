#pragma once

// The id code finds a control by ("hub-capture-region", "history-view-list"),
// kept apart from the accessible name and description, which a screen reader
// reads out to the user. Tests and probes look controls up by it.

#include <QString>
#include <QWidget>

namespace tessary::ui {

void setControlId(QWidget* widget, const QString& id);
QString controlId(const QWidget* widget);

// The first child of root (root itself included) of type T with that id.
template <typename T>
T* findByControlId(QWidget* root, const QString& id)
{
    if (!root)
        return nullptr;
    if (auto* self = qobject_cast<T*>(root); self && controlId(root) == id)
        return self;
    for (T* w : root->findChildren<T*>())
        if (controlId(w) == id)
            return w;
    return nullptr;
}

}  // namespace tessary::ui
