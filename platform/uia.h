#pragma once

// Access to the accessibility tree of other programs' windows. This build has
// no accessibility back end: every query answers empty or false and, where an
// error string is passed, a fixed text. Rectangles and points are physical
// screen pixels. Output records passed by pointer are never touched.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>

namespace tessary::uia {

struct UiElement {
    QString id;
    QString name;
    QString controlType;
    QString automationId;
    QString className;
    QRect rect;
    QList<QString> patterns;
    bool enabled = true;
};

struct UiElementState {
    bool enabled = true;
    bool focused = false;
    bool offscreen = false;
    QRect rect;
    QList<QString> patterns;
    QString value;
    bool hasValue = false;
    QString toggle;
    bool hasToggle = false;
    QString expand;
    bool hasExpand = false;
    bool selected = false;
    bool hasSelected = false;
    double rangeValue = 0.0;
    bool hasRange = false;
};

// Outcomes of invokeAtPoint and probeAtPoint.
enum PointOutcome : int {
    ElementFound = 0,
    NothingHere = 1,  // the caller falls back to plain pointer input
    PointFailed = 2,
};

QList<UiElement> listClickableElements(quint64 hwnd, int maxCount, QString* error = nullptr);
QList<UiElement> findElements(quint64 hwnd, const QString& text, const QString& automationId,
                              const QString& controlType, int maxCount, QString* error = nullptr);
bool clickByText(const QString& text, bool exactMatch, quint64 hwnd, UiElement* hit,
                 QList<UiElement>* candidates, QString* error = nullptr);
bool invokeElementById(const QString& id, QString* actionUsed, QString* error = nullptr);
QString elementLabelById(const QString& id);
bool elementBriefById(const QString& id, QRect* rect, quint64* hwnd, QString* label);
bool elementFromPoint(const QPoint& pt, UiElement* element, QList<QString>* ancestry,
                      QString* error = nullptr);
int invokeAtPoint(const QPoint& pt, UiElement* element, QString* actionUsed,
                  QString* error = nullptr);
int probeAtPoint(const QPoint& pt, UiElement* element, QString* error = nullptr);
bool focusElementById(const QString& id, QString* error = nullptr);
bool setElementValueById(const QString& id, const QString& value, QString* error = nullptr);
QString getElementValueById(const QString& id);
QString readWindowText(quint64 hwnd, int maxLines, QString* error = nullptr);
QString getSelectedText(quint64 hwnd, QString* error = nullptr);
bool selectText(quint64 hwnd, const QString& text, QString* error = nullptr);
bool elementCaptureInfoById(const QString& id, quint64* hwnd, QRect* rect,
                            QString* error = nullptr);
bool getElementState(const QString& id, UiElementState* state, QString* error = nullptr);
bool scrollElementIntoView(const QString& id, QString* error = nullptr);
bool scrollAtPoint(const QPoint& pt, int wheelDelta, QString* scrolled, QString* error = nullptr);
// Frees per-thread state of the back end (none here).
void releaseThreadState();

}  // namespace tessary::uia
