// The tray program's bring-up: what is created, in which order, and what is
// connected to what. What each handler does belongs to the subsystem that
// owns it; a handler whose hook is not installed only logs.

#include "app/bringup.h"

#include "app/aiannotatehost.h"
#include "app/aichathost.h"
#include "app/editoropeners.h"
#include "app/hubwiring.h"
#include "app/leftovers.h"
#include "app/mcphookwiring.h"
#include "app/messagedispatch.h"
#include "app/recordinghooks.h"
#include "ai/ui/aichatbubble.h"
#include "app/startup.h"
#include "app/startupoptions.h"
#include "app/workflowwiring.h"
#include "annotate/annotateoverlay.h"
#include "capture/capturemanager.h"
#include "capture/screenclear.h"
#include "capture/scrollcapturesession.h"
#include "capture/captureoverlay.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/filetypes.h"
#include "core/hotkeysettings.h"
#include "core/logging.h"
#include "core/ownfiles.h"
#include "core/navigation.h"
#include "core/singleinstance.h"
#include "history/historymanager.h"
#include "history/uploadaction.h"
#include "ocr/captureocr.h"
#include "ocr/localocrengine.h"
#include "ocr/ocrservice.h"
#include "platform/automationarmer.h"
#include "platform/gesturemanager.h"
#include "core/pathdisplay.h"
#include "history/storageservice.h"
#include "mcp/mcpbridge.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/tools/mcptools_families.h"
#include "pins/pinchain.h"
#include "pins/pinmanager.h"
#include "pins/pinwindow.h"
#include "platform/hotkeyservice.h"
#include "platform/hotkeytable.h"
#include "platform/keylevel.h"
#include "platform/screencaptureservice.h"
#include "ui/kbd.h"
#include "ui/colorpickerdialog.h"
#include "recording/mediaplatform.h"
#include "recording/recordingflow.h"
#include "recording/videoplayerwindow.h"
#include "shell/controlcenter.h"
#include "shell/trayservice.h"
#include "shell/updatenotices.h"
#include "shell/updateservice.h"
#include "ui/toastnotification.h"
#include "workflow/workflowhooks.h"
#include "workflow/workflowstore.h"

#include <QKeySequence>
#include <QPointer>
#include <QTimer>

namespace tessary {

namespace main {
// The screen-annotation overlay while it is open.
QPointer<AnnotateOverlay> annotateGuard;
}  // namespace main

namespace {

void notBuiltYet(const char* what)
{
    qCInfo(txCore) << "not available ·" << what << "· its hook is not installed";
}

void toggleScreenAnnotation()
{
    if (main::annotateGuard) {
        main::annotateGuard->close();
        return;
    }
    auto* overlay = new AnnotateOverlay(nullptr);
    overlay->setAttribute(Qt::WA_DeleteOnClose);
    main::annotateGuard = overlay;
    overlay->startOnScreen(nullptr);
}

// Opens a file named on the command line or handed over by a second start.
void openFile(const QString& path, PinManager* pins)
{
    if (path.isEmpty())
        return;
    if (isVideoFile(path)) {
        if (g_openVideoPlayer)
            g_openVideoPlayer(path, 0);
        else
            notBuiltYet("video player");
        return;
    }
    openFileInEditor(path, pins);
}

// The recording flow: its hooks into the tray, the capture overlay and the
// hub's look; the region pick and the tray's row; the built-in player.
void connectRecording(CaptureManager* capture)
{
    TrayService& tray = TrayService::instance();
    RecordingFlow& flow = RecordingFlow::instance();
    RecordingFlow::Hooks hooks;
    hooks.context = &tray;
    hooks.setTrayRecording = [](bool active) { TrayService::instance().setRecordingActive(active); };
    hooks.requestRegionPick = [capture] { capture->requestRegionForGifRecording(); };
    hooks.menuStyleSheet = [] { return ControlCenter::hubStyleSheet(); };
    flow.install(std::move(hooks));
    QObject::connect(capture, &CaptureManager::regionPickedForGifRecording, &flow,
                     [](const QRect& region, const QString& format) {
                         RecordingFlow::instance().beginRecording(region, format, false, 0);
                     });
    QObject::connect(&tray, &TrayService::recordingRequested, &flow,
                     [] { RecordingFlow::instance().requestRecording(); });
    g_openVideoPlayer = [](const QString& path, int fps) { openVideoPlayer(path, fps); };
}

// A history database or settings file that failed its check was kept under
// a new name and replaced, a data folder not the user's own was not used, or
// an interrupted write's leftovers were removed; the user learns what
// happened and where. Says what start-up found, with the start-up notice folded in:
// one toast replaces the one before, so two in a row would hide the first.
// Returns false when nothing was set aside and the notice is still to show.
bool tellFilesSetAside(const StartupNotice& notice)
{
    QStringList lines;
    const StorageService& store = StorageService::instance();
    if (!store.movedAsidePath().isEmpty())
        lines << QObject::tr("历史库文件读不了（%1），已原样移到 %2，并新建了一个空的历史库。已保存的截图文件都还在。")
                     .arg(store.movedAsideReason(), pathdisplay::forDisplay(store.movedAsidePath()));
    const ConfigManager& config = ConfigManager::instance();
    if (!config.rejectedFilePath().isEmpty())
        lines << QObject::tr("config.ini 不是设置文件（%1），已改名保留为 %2，这次用默认设置启动。")
                     .arg(config.rejectedReason(), pathdisplay::forDisplay(config.rejectedFilePath()));
    // Folders and files that were not this user's own, and what an
    // interrupted write had left.
    lines << ownfiles::takeNotices();
    if (lines.isEmpty())
        return false;
    if (!notice.title.isEmpty())
        lines << notice.text;
    ToastNotification::notify(QObject::tr("Tessary · 启动时的文件检查"), lines.join(QLatin1Char('\n')), 15000);
    return true;
}

}  // namespace

StartupNotice startupNotice(const QList<HotkeyFailure>& failedHotkeys, bool silent, int restoredPins,
                            const QString& captureHotkey)
{
    if (!failedHotkeys.isEmpty()) {
        // Registration fails because this desktop build has no global
        // hotkeys at all, not because another program holds the keys.
        QStringList inTray;
        QList<std::pair<QString, QString>> elsewhere;
        for (const HotkeyFailure& failure : failedHotkeys) {
            const QString where = TrayService::reachWithoutTrayRow(failure.id);
            if (where.isEmpty())
                inTray << failure.text;
            else
                elsewhere.append({failure.text, where});
        }
        return {HotkeyService::startupNoticeTitle(), HotkeyService::startupNoticeText(inTray, elsewhere)};
    }
    if (silent)
        return {};
    const QString text = restoredPins < 1
                             ? QObject::tr("按 %1 截图，或右键托盘图标。").arg(captureHotkey)
                             : QObject::tr("按 %1 截图 · 已还原 %n 个钉图", nullptr, restoredPins).arg(captureHotkey);
    return {QObject::tr("Tessary · 已启动"), text};
}

QStringList bringUpTray(const StartupOptions& options, SingleInstance& lock)
{
    Application* app = Application::instance();
    ConfigManager& config = ConfigManager::instance();
    TrayService& tray = TrayService::instance();
    UpdateService& update = UpdateService::instance();

    // The colour picker's eyedropper reads the screen through the screen service.
    ColorPickerDialog::setScreenGrabber(
        [](const QRect& r) { return ScreenCaptureService::instance().grabRect(r); });

    // 1. The tray. A global key is shown only where the hotkey service holds it.
    ui::setGlobalKeyQuery([](const QKeySequence& keys) { return HotkeyService::instance().holds(keys); });
    // Every view shows a stored key typed with Shift as the key pressed.
    hotkeysettings::setKeyForm([](const QKeySequence& keys) { return keylevel::unshifted(keys); });
    tray.initialize();
    startup::mark("Tray initialized");

    // 2. Pins, restored from the last session when so configured.
    auto* pins = new PinManager(app);
    // The saved pins live in the history database, so it opens now (the
    // history manager's later open finds it ready).
    StorageService::instance().initialize();
    // What an interrupted write of the last run left goes now, before
    // anything writes again; only the instance that holds the lock cleans.
    if (lock.isOwner())
        leftovers::sweep();
    PinWindow::setAskAiHook([](const QPixmap& image, const QPoint& topLeft, const QString& preset) {
        auto* bubble = new AiChatBubble(image, nullptr);
        bubble->showNextTo(topLeft);
        if (!preset.isEmpty())
            bubble->launchPreset(preset);
    });
    const int restoredPins = config.pinRestoreOnStart() ? pins->restoreSessions() : 0;
    // Text inside a capture selection is read by the local engine only.
    CaptureOverlay::setTextRecognizer(
        {[] { return LocalOcrEngine::instance().isAvailable(); },
         [](const QPixmap& image, std::function<void(const QList<CaptureOverlay::TextLine>&)> onLines,
            std::function<void(const QString&)> onError) {
             OcrService::instance().recognizeWithBoxes(
                 image,
                 [onLines](const QList<OcrService::TextBox>& boxes) {
                     QList<CaptureOverlay::TextLine> lines;
                     for (const OcrService::TextBox& b : boxes)
                         lines.append({b.text, b.rect});
                     onLines(lines);
                 },
                 onError, OcrService::Engine::Local);
         }});

    // 3. The built-in MCP tools, the workflow tools and recorder among them.
    mcptools::installBuiltinToolFamilies();
    installWorkflowIntoDispatcher();
    McpToolDispatcher::instance().registerBuiltinTools();

    // 4. pin_shot opens a real pin; the shot's id is not needed for it.
    QObject::connect(&McpToolDispatcher::instance(), &McpToolDispatcher::pinShotRequested, pins,
                     [pins](qint64, const QPixmap& pixmap) {
                         pins->createPin(pixmap, QObject::tr("MCP pin_shot"), QString());
                     });

    // 5.–7. The dispatcher's hooks into the background desktop and OCR, the
    // action overlay with its hooks, and the pause display of user presence.
    wireMcpHooks();

    // 8. The bridge for tool calls from other processes; it writes the tool
    // catalogue, so it starts after the tools are registered.
    McpBridge::instance().start();
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] { McpBridge::instance().stop(); });

    // 9. History (opens the database and the workflow store).
    HistoryManager::setWorkflowStoreInitializer([] { WorkflowStore::instance().initialize(); });
    auto* history = new HistoryManager(app);
    history->initialize();

    // 10. Capture, handed the pins and the history.
    CaptureManager::PinHooks pinHooks;
    pinHooks.hideAll = [pins] { pins->hideAll(); };
    pinHooks.restoreAll = [pins] { pins->restoreAll(); };
    pinHooks.createPin = [pins](const QPixmap& image, const QString& origin, const QString& title) {
        pins->createPin(image, origin, title);
    };
    pinHooks.createPinAt = [pins](const QPixmap& image, const QPoint& at, const QString& origin,
                                  const QString& title) { pins->createPinAt(image, at, origin, title); };
    auto* capture = new CaptureManager(pinHooks, history, app);
    capture->setTrayMessage([](const QString& title, const QString& text) {
        TrayService::instance().showMessage(title, text);
    });

    // 11. Gestures.
    auto* gestures = new GestureManager(app);
    GestureManager::CaptureHooks gestureHooks;
    gestureHooks.setExternalPressPos = [capture](const QPoint& at) { capture->setExternalPressPos(at); };
    gestureHooks.requestRegion = [capture] { capture->requestRegion(); };
    gestureHooks.requestRegionForOcr = [capture] { capture->requestRegionForOcr(); };
    gestureHooks.requestRegionForPin = [capture] { capture->requestRegionForPin(); };
    gestures->setCaptureHooks(gestureHooks);
    gestures->initialize();

    // 12. Tray to capture. The menu has just closed when a row fires: the
    // screen is grabbed once it is gone from it and repainted over.
    const auto afterMenu = [trayService = &tray, capture](void (CaptureManager::*request)()) {
        return [trayService, capture, request] {
            QList<QWidget*> leaving = screenclear::passingWindows();
            leaving << trayService->menu();
            screenclear::clearThen(leaving, capture, [capture, request] { (capture->*request)(); });
        };
    };
    QObject::connect(&tray, &TrayService::captureRegionRequested, capture, afterMenu(&CaptureManager::requestRegion));
    QObject::connect(&tray, &TrayService::quickOcrRequested, capture, afterMenu(&CaptureManager::requestRegionForOcr));
    QObject::connect(&tray, &TrayService::quickAiRequested, capture, afterMenu(&CaptureManager::requestRegionForAi));
    QObject::connect(&tray, &TrayService::quickAnnotateRequested, capture,
                     afterMenu(&CaptureManager::requestRegionForAnnotate));
    QObject::connect(&tray, &TrayService::captureFullscreenRequested, capture,
                     afterMenu(&CaptureManager::requestFullScreen));
    QObject::connect(&tray, &TrayService::captureDelayedRequested, capture, &CaptureManager::requestDelayed);

    // 13. Quit and the save folder.
    // Pins closed by the quit keep their saved rows.
    QObject::connect(&tray, &TrayService::quitRequested, app, [pins] {
        pins->beginShutdown();
        // exit(), not quit(): quit() first asks every window to close, and
        // the hub, which only hides on close, would call the quit off.
        QCoreApplication::exit(0);
    });
    QObject::connect(&tray, &TrayService::openSaveDirRequested, app, [] {
        revealNewestInDir(ConfigManager::instance().effectiveSaveDir(), {});
    });

    // 14. Tray to pins.
    QObject::connect(&tray, &TrayService::hideAllPinsRequested, pins, &PinManager::hideAll);
    QObject::connect(&tray, &TrayService::showAllPinsRequested, pins, &PinManager::restoreAll);
    // (The tray's "clear all pins" asks first, as the pins page does: hub wiring, 28.)
    QObject::connect(&tray, &TrayService::pasteAsPinRequested, pins, [pins] {
        QString refusal;
        if (!pins->pasteFromClipboard(&refusal))
            ToastNotification::notify(QObject::tr("Tessary · 从剪贴板钉图"), PinManager::clipboardRefusalText(refusal),
                                      refusal.isEmpty() ? 3500 : 8000);
    });

    // 15. About and the cheat sheet come with the hub wiring (28).

    // 16. Updates: the dialog, the toasts and the tray's update row and actions.
    connectUpdateNotices(update, tray);

    // 17. Background mode comes with the hub wiring (28).

    // 18. Settings (the update phases are wired in 16).
    QObject::connect(&tray, &TrayService::settingsRequested, app, [] {
        if (g_openSettingsPage)
            g_openSettingsPage(-1);
        else
            notBuiltYet("settings page");
    });

    // 19. "--settings" once the loop runs.
    if (options.settings) {
        const int tab = options.settingsTab;
        QTimer::singleShot(0, app, [tab] {
            if (g_openSettingsPage)
                g_openSettingsPage(tab);
        });
    }
    // 20. "--run-workflow" a little later.
    if (!options.runWorkflow.isEmpty()) {
        const QString ref = options.runWorkflow;
        QTimer::singleShot(600, app, [ref] { runWorkflowByRef(ref); });
    }

    // 21. Restart as administrator (never offered on this platform) comes
    // with the hub wiring (28).

    // 22. Global hotkeys, the stored workflows' among them: every
    // registration fails on this platform.
    setWorkflowHotkeySource(&workflowHotkeyEntries);
    const QList<HotkeyFailure> failedHotkeys = reregisterHotkeyTable(HotkeyService::instance(), config);

    // 23. Workflows: the recording badge, hotkeys again on every change of
    // the stored workflows, the tray's workflows and stop-replay rows.
    wireWorkflows(app);

    // 24. The MCP recording hooks, before the recording flow's connections.
    installRecordingHooks();

    // 25. Recording and scroll capture.
    connectRecording(capture);
    ScrollCaptureSession::instance().install(capture);
    QObject::connect(&tray, &TrayService::scrollCaptureRequested, app,
                     [] { ScrollCaptureSession::instance().requestScrollCapture(); });

    // 26. Screen annotation, toggled now with "--annotate".
    QObject::connect(&tray, &TrayService::screenAnnotateRequested, app, [] { toggleScreenAnnotation(); });
    if (options.annotate)
        toggleScreenAnnotation();

    // 27. Hotkey dispatch and the hub.
    // The navigation callbacks are read at the press: the hub sets them later.
    HotkeyActions hotkeys;
    hotkeys.captureRegion = [capture] { capture->requestRegion(); };
    hotkeys.captureFullscreen = [capture] { capture->requestFullScreen(); };
    hotkeys.toggleHistory = [] {
        if (g_toggleHistoryPage)
            g_toggleHistoryPage();
    };
    // Never stops a running recording: the entry refuses instead.
    hotkeys.recording = [] { RecordingFlow::instance().requestRecording(); };
    hotkeys.pasteAsPin = [capture, pins] { runPinChain(*capture, *pins); };
    hotkeys.hidePins = [pins] { pins->hideAll(); };
    hotkeys.restorePins = [pins] { pins->restoreAll(); };
    hotkeys.killSwitch = [] { AutomationArmer::instance().disarm(); };
    hotkeys.aiChat = [] {
        if (g_openEmptyAiChat)
            g_openEmptyAiChat();
    };
    hotkeys.cheatsheet = [trayService = &tray] { Q_EMIT trayService->cheatsheetRequested(); };
    hotkeys.screenAnnotate = [] { toggleScreenAnnotation(); };
    hotkeys.workflow = [](int id) { dispatchWorkflowHotkey(id); };
    QObject::connect(&HotkeyService::instance(), &HotkeyService::hotkeyPressed, app,
                     [hotkeys](int id) { dispatchHotkey(id, hotkeys); });
    QObject::connect(&tray, &TrayService::openHistoryRequested, app, [] {
        if (g_toggleHistoryPage)
            g_toggleHistoryPage();
        else
            notBuiltYet("history page");
    });

    // 28. The hub, its tray rows and the navigation callbacks.
    HubServices hubServices;
    hubServices.capture = capture;
    hubServices.pins = pins;
    hubServices.scrollCaptureStart = [] { ScrollCaptureSession::instance().requestScrollCapture(); };
    hubServices.screenAnnotateToggle = [] { toggleScreenAnnotation(); };
    hubServices.requestRecording = [] { RecordingFlow::instance().requestRecording(); };
    wireHub(hubServices);

    // 29. Start-up mode.
    if (options.hub) {
        const QString page = options.hubPage;
        QTimer::singleShot(0, app, [page] {
            if (g_openHubAtPage)
                g_openHubAtPage(page);
        });
    } else if (options.workflows) {
        QTimer::singleShot(0, app, [] {
            if (g_openHubAtPage)
                g_openHubAtPage(QStringLiteral("workflow"));
        });
    }
    if (options.aiChat) {
        QTimer::singleShot(0, app, [] {
            if (g_openEmptyAiChat)
                g_openEmptyAiChat();
        });
    } else if (!options.hub && !options.settings && !options.annotate && !options.workflows &&
               options.imageToOpen.isEmpty() && options.runWorkflow.isEmpty() && !options.silent &&
               !config.minimizeToTrayOnStart()) {
        QTimer::singleShot(0, app, [] {
            if (g_openHubAtPage)
                g_openHubAtPage(QString());
        });
    }

    // 30. The editor's entry points (the workflows row is wired in 23).
    installEditorOpeners(pins);
    QObject::connect(pins, &PinManager::editPinRequested, app,
                     [pins](PinWindow* pin) { editPinInEditor(pin, pins); });

    // 31. Messages from later starts, handled at once on arrival.
    MessageTargets targets;
    targets.requestRegion = [capture] { capture->requestRegion(); };
    targets.openFile = [pins](const QString& path) { openFile(path, pins); };
    targets.runWorkflow = [](const QString& ref) { runWorkflowByRef(ref); };
    lock.setMessageCheck(&singleInstanceRefusal);
    QObject::connect(
        &lock, &SingleInstance::messageReceived, &lock,
        [targets](const QString& message) { dispatchSingleInstanceMessage(message, targets); },
        Qt::DirectConnection);

    // 32. Autostart follows its setting.
    if (config.autoStart() && !AutoStart::isEnabled())
        AutoStart::setEnabled(true);
    else if (!config.autoStart() && AutoStart::isEnabled())
        AutoStart::setEnabled(false);

    // 33. AI, editor, upload, OCR and translation handlers.
    wireAiChatHost(capture, pins);
    wireAiAnnotate(capture);
    QObject::connect(capture, &CaptureManager::editRequested, app,
                     [pins](const QPixmap& shot) { editCaptureInEditor(shot, pins); });
    connectCaptureUpload(capture);
    // Without a context object: the handlers read the capture's number
    // while the signal is being emitted.
    QObject::connect(capture, &CaptureManager::translateRequested,
                     [capture](const QPixmap& shot) { ocrAndTranslateCapture(shot, capture); });
    QObject::connect(capture, &CaptureManager::ocrRequested,
                     [capture](const QPixmap& shot) { ocrCapture(shot, capture); });
    // The engine process goes with the event loop, not after main returns.
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] { LocalOcrEngine::instance().shutdown(); });

    // 34. The start-up notice, after what start-up had to set aside.
    const StartupNotice notice =
        startupNotice(failedHotkeys, options.silent, restoredPins,
                      hotkeysettings::shown(config.captureRegionHotkey()));
    if (!tellFilesSetAside(notice) && !notice.title.isEmpty())
        tray.showMessage(notice.title, notice.text);

    // 35. Ready.
    startup::mark("Hotkeys registered");
    if (txCore().isInfoEnabled() && startup::stopwatch().isValid())
        qCInfo(txCore) << "Tessary ready · v" << QCoreApplication::applicationVersion() << "· cold-start ="
                       << startup::stopwatch().elapsed() << "ms";
    else if (txCore().isInfoEnabled())
        qCInfo(txCore) << "Tessary ready · v" << QCoreApplication::applicationVersion();

    // 36. No handle-count monitor: this platform has no handle limit. The hub
    // is put together in idle time, so its first opening is quick; it starts
    // once the tray icon shows its picture, as the frame alone is a long run
    // that would keep the host's slot grey (about 100 ms) behind it.
    if (tray.isIconShown())
        prepareHubInIdle();
    else
        QObject::connect(&tray, &TrayService::iconShown, app, &prepareHubInIdle, Qt::SingleShotConnection);

    // 37. The update check, when enabled.
    scheduleStartupUpdateCheck(&update);

    // 38. An image named on the command line.
    if (!options.imageToOpen.isEmpty()) {
        const QString path = options.imageToOpen;
        QTimer::singleShot(0, app, [path, pins] { openFile(path, pins); });
    }
    return failureTexts(failedHotkeys);
}

}  // namespace tessary
