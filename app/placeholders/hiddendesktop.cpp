/*
 * Refuses the operations of a background desktop. start() reports the unsupported text, while the
 * calls that need a running desktop and take an error pointer go through notStarted(). Callers see
 * failure in the return value (false, 0, a null image or an empty list) and can read the reason
 * from the error string.
 */
#include "app/placeholders/hiddendesktop.h"

#include "core/logging.h"

namespace tessary {

// These strings are built during static initialization, so initializers of globals in other source
// files must not rely on them.
const QString HiddenDesktopService::kUnsupportedText = QStringLiteral("后台模式仅 Windows 支持");
const QString HiddenDesktopService::kNotStartedText = QStringLiteral("后台模式未启动(先调 background_start)");

namespace {

// Writes the reason only if the caller passed a string for it, and returns false so that the bool
// operations can return its result directly.
bool notStarted(const char* what, QString* error)
{
    qCInfo(txService) << "placeholder · HiddenDesktopService::" << what << "· not running";
    if (error)
        *error = HiddenDesktopService::kNotStartedText;
    return false;
}

}  // namespace

bool HiddenDesktopService::start(QString* error)
{
    qCInfo(txService) << "placeholder · HiddenDesktopService::start · no background desktop here";
    if (error)
        *error = kUnsupportedText;
    return false;
}

// Nothing runs, so there is nothing to stop and no change to announce.
void HiddenDesktopService::stop() { qCInfo(txService) << "placeholder · HiddenDesktopService::stop"; }

quint64 HiddenDesktopService::launchAppSync(const QString&, const QStringList&, QString* error)
{
    notStarted("launchAppSync", error);
    return 0;
}

// Without an error parameter, an empty list looks the same as a desktop with no windows;
// isRunning() tells the two apart.
QList<vdesk::DeskWindow> HiddenDesktopService::listWindowsSync() { return {}; }

QImage HiddenDesktopService::captureWindowSync(quint64, QString* error)
{
    notStarted("captureWindowSync", error);
    return {};
}

QList<uia::UiElement> HiddenDesktopService::listElementsSync(quint64, int, QString* error)
{
    notStarted("listElementsSync", error);
    return {};
}

// The unnamed second parameter, actionUsed, is left unwritten, so the caller's string keeps its
// old content.
bool HiddenDesktopService::invokeElementSync(const QString&, QString*, QString* error)
{
    return notStarted("invokeElementSync", error);
}

bool HiddenDesktopService::setElementValueSync(const QString&, const QString&, QString* error)
{
    return notStarted("setElementValueSync", error);
}

bool HiddenDesktopService::clickPointSync(quint64, int, int, vdesk::MouseButton, bool, QString* error)
{
    return notStarted("clickPointSync", error);
}

bool HiddenDesktopService::scrollPointSync(quint64, int, int, int, bool, QString* error)
{
    return notStarted("scrollPointSync", error);
}

bool HiddenDesktopService::pressKeySync(quint64, const QString&, bool, bool, bool, int, QString* error)
{
    return notStarted("pressKeySync", error);
}

bool HiddenDesktopService::typeTextSync(quint64, const QString&, QString* error)
{
    return notStarted("typeTextSync", error);
}

SandboxPanel::SandboxPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SandboxPanelStandIn"));
}

}  // namespace tessary
