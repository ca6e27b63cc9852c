#pragma once

// What the window, pointer and element tool files share: the handlers that
// one file registers and another defines, and the helpers several use.

#include "platform/uia.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace tessary::mcptools {

// Pointer tools.
QJsonObject toolMouseMove(const QJsonObject& args);
QJsonObject toolClick(const QJsonObject& args);
QJsonObject toolScroll(const QJsonObject& args);
QJsonObject toolDrag(const QJsonObject& args);
QJsonObject desktopShellRefusal(const QPoint& point);
int tryUiaInvokeAtLogical(const QPoint& point, QString* description, QString* reason,
                          QString* name);

// Element listing and inspection.
QJsonArray uiElementsToJson(const QList<uia::UiElement>& elements, quint64 hwnd);
bool isWindowChromeElement(const uia::UiElement& element);
bool isWebishWindowClass(const QString& className);
bool resolveTypeTarget(const QJsonObject& args, QString* id, QString* label, QString* error);
QJsonObject toolListUiElements(const QJsonObject& args);
QJsonObject toolElementFromPoint(const QJsonObject& args);
QJsonObject toolGetElementState(const QJsonObject& args);

// Schema pieces.
QJsonObject schemaOf(const QJsonObject& properties, const QStringList& required = {});
// The answer of a tool whose handler this build does not have yet.
QJsonObject notBuiltYet(const QString& tool);

}  // namespace tessary::mcptools
