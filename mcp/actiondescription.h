#pragma once

// What the action overlay shows for one mouse-and-keyboard tool call, worked
// out from the tool's name and arguments before the tool runs. Typed text
// never appears: it is replaced by its length.

#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QString>

namespace tessary::mcptools {

struct ActionDescription {
    QRect rect;      // logical desktop coordinates; framed when valid
    QPoint point;    // used when rect is not valid; (0, 0) means the mouse position
    QString title;   // the action's short name
    QString detail;  // what it acts on, at most 24 UTF-16 units
    bool show = false;
};

ActionDescription describeAction(const QString& toolName, const QJsonObject& arguments);
// The overlay's note on a call that failed, or that threw instead of answering.
QString actionFailedNote(bool threw);

}  // namespace tessary::mcptools
