/*
 * Gives the fixed refusals of a build without an accessibility back end. Functions that take an
 * error string go through unsupported(), directly or by way of unsupportedOp(), and then return an
 * empty list, an empty string, false or NothingHere. The three by-id lookups without an error
 * parameter answer silently. No state is kept between calls, so they may come in any order.
 */
#include "platform/uia.h"

#include "core/logging.h"

namespace tessary::uia {

namespace {

const char kEnumerationUnsupported[] = "UI element enumeration not supported on this platform";

// The fixed answer of an operation this build lacks: the text goes to the
// caller's error string (when given) and to the service log.
void unsupported(QString* error, const QString& text)
{
    if (error)
        *error = text;
    // Logged even when the caller passed no error string, so a refusal still leaves a trace.
    qCWarning(txService).noquote() << "uia:" << text;
}

// Puts the operation's name in front of a common text: "findElements" gives "findElements not
// supported on this platform".
void unsupportedOp(QString* error, const char* op)
{
    unsupported(error, QStringLiteral("%1 not supported on this platform").arg(QLatin1String(op)));
}

}  // namespace

QList<UiElement> listClickableElements(quint64, int, QString* error)
{
    unsupported(error, QLatin1String(kEnumerationUnsupported));
    return {};
}

QList<UiElement> findElements(quint64, const QString&, const QString&, const QString&, int,
                              QString* error)
{
    unsupportedOp(error, "findElements");
    return {};
}

// The hit record and the candidate list keep whatever the caller had in them, so they mean nothing
// after a false result.
bool clickByText(const QString&, bool, quint64, UiElement*, QList<UiElement>*, QString* error)
{
    unsupported(error, QLatin1String(kEnumerationUnsupported));
    return false;
}

bool invokeElementById(const QString&, QString*, QString* error)
{
    unsupported(error, QLatin1String(kEnumerationUnsupported));
    return false;
}

QString elementLabelById(const QString&)
{
    return QString();
}

bool elementBriefById(const QString&, QRect*, quint64*, QString*)
{
    return false;
}

bool elementFromPoint(const QPoint&, UiElement*, QList<QString>*, QString* error)
{
    unsupportedOp(error, "elementFromPoint");
    return false;
}

// Answers NothingHere (1) rather than PointFailed (2), which sends the caller to plain pointer
// input. As 1 converts to true, compare the result with PointOutcome and don't test it as a bool.
int invokeAtPoint(const QPoint&, UiElement*, QString*, QString* error)
{
    unsupportedOp(error, "invokeAtPoint");
    return NothingHere;
}

int probeAtPoint(const QPoint&, UiElement*, QString* error)
{
    unsupportedOp(error, "probeAtPoint");
    return NothingHere;
}

bool focusElementById(const QString&, QString* error)
{
    unsupportedOp(error, "focusElementById");
    return false;
}

bool setElementValueById(const QString&, const QString&, QString* error)
{
    unsupportedOp(error, "setElementValueById");
    return false;
}

QString getElementValueById(const QString&)
{
    return QString();
}

QString readWindowText(quint64, int, QString* error)
{
    unsupportedOp(error, "readWindowText");
    return QString();
}

QString getSelectedText(quint64, QString* error)
{
    unsupportedOp(error, "getSelectedText");
    return QString();
}

bool selectText(quint64, const QString&, QString* error)
{
    unsupportedOp(error, "selectText");
    return false;
}

bool elementCaptureInfoById(const QString&, quint64*, QRect*, QString* error)
{
    unsupportedOp(error, "elementCaptureInfoById");
    return false;
}

bool getElementState(const QString&, UiElementState*, QString* error)
{
    unsupportedOp(error, "getElementState");
    return false;
}

bool scrollElementIntoView(const QString&, QString* error)
{
    unsupportedOp(error, "scrollElementIntoView");
    return false;
}

bool scrollAtPoint(const QPoint&, int, QString*, QString* error)
{
    unsupportedOp(error, "scrollAtPoint");
    return false;
}

void releaseThreadState() {}

}  // namespace tessary::uia
