#pragma once

// What the window, pointer and element tool files share: the handlers that
// one file registers and another defines, and the helpers several use.

#include "platform/uia.h"
#include "platform/winquery.h"

#include <QPixmap>
#include <QRect>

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
// The refusal of a point on one of this program's own input-taking windows.
QJsonObject ownWindowRefusal(const QPoint& point, const QString& window);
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

// Element actions.
QJsonObject rawPixelClickElement(const QString& id, const QString& label);
QJsonObject toolClickElementById(const QJsonObject& args);
QJsonObject toolClickText(const QJsonObject& args);
QJsonObject toolClickMark(const QJsonObject& args);
QJsonObject toolTypeText(const QJsonObject& args);
QJsonObject toolTypeIntoElement(const QJsonObject& args);
QJsonObject toolScrollElementIntoView(const QJsonObject& args);

// OCR text tools.
struct OcrHit {
    QString text;
    QRect rect;   // image logical pixels, inclusive edges
    QPoint click; // logical desktop point at the box centre
};
bool ocrFindInWindow(const QJsonObject& args, const QString& needle, bool contains,
                     winquery::WindowInfo* window, QList<OcrHit>* hits, QString* error);
QJsonObject toolFindOcrText(const QJsonObject& args);
QJsonObject toolClickOcrText(const QJsonObject& args);

// Change and idle waits.
quint64 idleHash(const QPixmap& frame);
// Where in the 48 x 48 grid a change lies, as words.
QString changeRegionPhrase(const QRect& cells);
QJsonObject toolWaitForChange(const QJsonObject& args);
QJsonObject toolWaitForUiIdle(const QJsonObject& args);

// Window text and selection, dialogs, coordinates and element waits.
QJsonObject toolReadWindowText(const QJsonObject& args);
QJsonObject toolGetSelectedText(const QJsonObject& args);
QJsonObject toolSelectText(const QJsonObject& args);
QJsonObject toolHandleFileDialog(const QJsonObject& args);
QJsonObject toolDismissDialog(const QJsonObject& args);
QJsonObject toolDiagnoseCoordinates(const QJsonObject& args);
QJsonObject toolWaitForElement(const QJsonObject& args);

// The longest a blocking tool may take: the sidecar gives up on a reply
// after max(30 s, timeout_ms + 15 s), so a tool keeps a margin below that.
int callBudgetMs(const QJsonObject& args);

// A tool's JSON part of its text answer, on one line.
QString compactJson(const QJsonValue& v);

// Schema pieces.
QJsonObject schemaOf(const QJsonObject& properties, const QStringList& required = {});

}  // namespace tessary::mcptools
