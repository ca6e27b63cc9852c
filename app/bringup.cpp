#include "app/bringup.h"

#include "app/messagedispatch.h"
#include "app/placeholders/capturemanager.h"
#include "app/placeholders/editoropen.h"
#include "app/placeholders/gesturemanager.h"
#include "app/placeholders/pinmanager.h"
#include "app/placeholders/workflows.h"
#include "app/startupoptions.h"
#include "core/application.h"
#include "core/singleinstance.h"
#include "history/historymanager.h"

namespace tessary {

void bringUpTray(const StartupOptions&, SingleInstance& lock)
{
    Application* app = Application::instance();
    auto* pins = new PinManager(app);
    auto* history = new HistoryManager(app);
    history->initialize();
    auto* capture = new CaptureManager(pins, history, app);
    auto* gestures = new GestureManager(capture, app);
    gestures->initialize();

    MessageTargets targets;
    targets.requestRegion = [capture] { capture->requestRegion(); };
    targets.openFile = [pins](const QString& path) { openFileInEditor(path, pins); };
    targets.runWorkflow = [](const QString& ref) { runWorkflowByRef(ref); };
    QObject::connect(
        &lock, &SingleInstance::messageReceived, &lock,
        [targets](const QString& message) { dispatchSingleInstanceMessage(message, targets); },
        Qt::DirectConnection);
}

}  // namespace tessary
