#pragma once

// What every MCP tool handler shares: the result builders and argument
// readers, the points and target windows that tools resolve from their
// arguments, and the dialog-button helpers. Free functions without state;
// the two test seams at the end replace where windows and UI elements come
// from.
//
// A tool result is {"content": [items...]} plus "isError": true when it
// failed. Two hidden members travel with it up to the dispatcher, which
// removes them: "_denied" (the tool refused) and "_actedElementName".

#include "history/shotrecord.h"
#include "platform/uia.h"
#include "platform/winquery.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>

namespace tessary::mcptools {

// The centre of a rectangle with inclusive edges; the sums are taken in 64
// bits so that no edge overflows, and halved toward zero.
inline QPoint centreOf(const QRect& r)
{
    return QPoint(int((qint64(r.left()) + r.right()) / 2), int((qint64(r.top()) + r.bottom()) / 2));
}

// Results.
QJsonObject textContent(const QString& text);
QJsonObject mcpError(const QString& text);
QJsonObject mcpRefused(const QString& text);
QJsonObject mcpOkText(const QString& text);
// One pixel per logical pixel: a picture with a device-pixel ratio above 1
// is scaled down to its logical size first. The QImage forms may run on any
// thread.
QJsonObject imageToImageContent(const QImage& image);
QJsonObject pixmapToImageContent(const QPixmap& pixmap);
QJsonObject mcpOkImage(const QImage& image);
QJsonObject mcpOkImage(const QPixmap& pixmap);
QJsonObject withActedElement(QJsonObject result, const QString& elementName);
// A text item beginning "Refused:" or "Yielded:" (case-sensitive).
bool looksLikeRefusal(const QJsonObject& result);
// Whether the result's content holds an image item.
bool hasImageItem(const QJsonObject& result);

// Arguments, read leniently: anything unreadable gives the default.
int argInt(const QJsonObject& arguments, const QString& key, int defaultValue);
bool argBool(const QJsonObject& arguments, const QString& key, bool defaultValue);

// Schemas.
QJsonObject objType(std::initializer_list<std::pair<const char*, QJsonValue>> pairs);
QJsonObject schemaNoProps();

// The history shot `id` and the picture its saved file holds; false with
// the reason otherwise ("Shot not found: id=…", "Cannot read shot file: …"),
// the same for every tool and resource read. The store's internal copy is
// deliberately not a fallback: what is handed out is what the user's file
// holds. Any thread (the store is asked on the GUI thread); the file is
// opened only when it is a regular file, and decoded only within the
// editor's size bound.
bool loadHistoryShot(qint64 id, ShotRecord* record, QImage* image, QString* error);

// A label of the program's own interface as the user sees it now, in the
// interface language in force ("「MCP 接入」" in Chinese, "\"MCP access\"" in
// English), so that what a model tells the user to click is there.
QString interfaceLabel(const char* context, const char* source);
// The MCP page's name in the navigation, and a label of that page.
QString mcpPageLabel();
QString mcpPanelLabel(const char* source);

// What stands for typed text wherever it must not be shown or stored.
QString redactedTyping(const QString& text);

// Window records as every tool sees them: the rectangle in logical desktop
// coordinates (the window queries report X11's device pixels).
winquery::WindowInfo inLogicalUnits(winquery::WindowInfo window);
QList<winquery::WindowInfo> inLogicalUnits(QList<winquery::WindowInfo> windows);

// Points and target windows, in logical desktop coordinates.
const QHash<QString, QString>& defaultOriginTable();
QString defaultOriginFor(const QString& toolName);
bool resolveOrigin(const QJsonObject& arguments, int& x, int& y, QString* error,
                   const QString& defaultOrigin);
bool resolveLogicalPoint(const QJsonObject& arguments, QPoint* point, QString* error,
                         const QString& defaultOrigin);
bool resolveTargetWindow(const QJsonObject& arguments, winquery::WindowInfo* window,
                         QString* error, QString* note);
bool looksLikeFileDialogTitle(const QString& title);
// "hwnd" as a JSON number or a string of decimal digits; 0 for anything else.
quint64 argHandle(const QJsonValue& value);

// Dialog buttons, found by caption over the window's UI elements.
QList<QRect> dialogButtonFilter(const QList<uia::UiElement>& elements);
int countButtonsByNames(quint64 hwnd, const QStringList& captions);
QString invokeButtonByNames(quint64 hwnd, const QStringList& captions);

// Where windows come from: the window queries unless a test installs its own
// answers. An empty field falls back to the window query.
struct WindowSource {
    std::function<winquery::WindowInfo()> foreground;
    std::function<winquery::WindowInfo(quint64)> lookup;
    std::function<QList<winquery::WindowInfo>()> list;
};
void setWindowSource(WindowSource source);

// Where UI elements come from for the dialog-button helpers: the UI-element
// layer unless a test installs its own. An empty field falls back to it.
struct ElementSource {
    std::function<QList<uia::UiElement>(quint64 hwnd, int maxCount)> list;
    std::function<bool(const QString& id)> invoke;
};
void setElementSource(ElementSource source);

}  // namespace tessary::mcptools

namespace tessary::uia {

// The candidate names closest to the query, best first, at most maxCount.
QStringList nearestNames(const QStringList& candidates, const QString& query, int maxCount);

}  // namespace tessary::uia
