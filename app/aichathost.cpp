// The chat window's host: creation and wiring, embedding into the hub's AI
// page and back out, asking the AI about a capture, attaching captures.

#include "app/aichathost.h"

#include "ai/aiapiservice.h"
#include "ai/ui/aichatdialog.h"
#include "app/editoropeners.h"
#include "app/hubwiring.h"
#include "capture/capturemanager.h"
#include "core/navigation.h"
#include "pins/pinmanager.h"
#include "shell/controlcenter.h"
#include "shell/trayservice.h"
#include "ui/toastnotification.h"

#include <QCoreApplication>
#include <QTimer>

namespace tessary {

namespace main {
// Turns null by itself when the dialog is destroyed, and the next ensureAiChatDialog then builds
// and wires a new one.
QPointer<AiChatDialog> aiDlgGuard;
}  // namespace main

namespace {

QPointer<CaptureManager> g_capture;
QPointer<PinManager> g_pins;

bool hubShowing()
{
    ControlCenter* hub = main::hubGuard;
    // Qt still counts a minimized window as visible, so that state is tested separately.
    return hub && hub->isVisible() && !hub->isMinimized();
}

void attachToHub()
{
    ControlCenter* hub = main::hubGuard;
    if (!hub)
        return;
    AiChatDialog* dlg = ensureAiChatDialog();
    // Both conditions are needed: a dialog still marked as embedded is placed again when the hub's
    // AI page has no widget, as in a newly created hub.
    if (dlg->isEmbedded() && hub->hasPageWidget(ControlCenter::Page::Ai))
        return;
    dlg->setEmbedded(true);
    hub->setPageWidget(ControlCenter::Page::Ai, dlg);
    hub->setPageHeadWidget(ControlCenter::Page::Ai, dlg->headRow());
}

void detachFromHub()
{
    AiChatDialog* dlg = main::aiDlgGuard;
    if (!dlg || !dlg->isEmbedded())
        return;
    // The hub gives up the head row and the page before the dialog becomes a window again. Without
    // a hub only the dialog's own state is reset.
    if (ControlCenter* hub = main::hubGuard) {
        hub->setPageHeadWidget(ControlCenter::Page::Ai, nullptr);
        hub->setPageWidget(ControlCenter::Page::Ai, nullptr);
    }
    dlg->setEmbedded(false);
    // Changing the window flags hides a widget in Qt, so the dialog has to be shown again after a
    // detach.
    dlg->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

}  // namespace

// The connections are made once per dialog, at its creation. Their handlers read the navigation
// hooks, the hub and the capture manager when the signal arrives, so these may be set, or go away,
// later than the dialog is made.
AiChatDialog* ensureAiChatDialog()
{
    if (main::aiDlgGuard)
        return main::aiDlgGuard;
    auto* dlg = new AiChatDialog(nullptr);
    main::aiDlgGuard = dlg;
    QObject::connect(dlg, &AiChatDialog::aiConfigRequested, [] {
        if (g_openSettingsPage)
            g_openSettingsPage(4);
    });
    QObject::connect(dlg, &AiChatDialog::mcpConfigRequested, [] {
        if (g_openHubAtPage)
            g_openHubAtPage(QStringLiteral("mcp"));
    });
    QObject::connect(dlg, &AiChatDialog::editImageRequested,
                     [](const QPixmap& image) { openEditorWindow(image, QString(), g_pins); });
    CaptureManager* capture = g_capture;
    // With the capture manager as context, the two attach connections end when it is destroyed. If
    // none is known yet, the dialog itself serves as context.
    QObject* context = capture ? static_cast<QObject*>(capture) : static_cast<QObject*>(dlg);
    QObject::connect(dlg, &AiChatDialog::attachScreenshotRequested, context, [dlg] {
        // Hiding the hub also takes the dialog embedded in it off the screen before the region is
        // picked.
        if (dlg->isEmbedded() && hubShowing())
            main::hubGuard->hide();
        if (g_capture)
            g_capture->requestRegionForAiAttach();
    });
    QObject::connect(dlg, &AiChatDialog::attachFullScreenRequested, context, [dlg] {
        if (dlg->isEmbedded() && hubShowing())
            main::hubGuard->hide();
        else if (!dlg->isEmbedded())
            dlg->hide();
        if (g_capture) {
            // The pause gives the hidden window time to leave the screen before it is grabbed. The
            // timer is dropped if the capture manager is destroyed meanwhile.
            QTimer::singleShot(180, g_capture.data(), [] {
                if (g_capture)
                    g_capture->requestFullScreenForAiAttach();
            });
        }
    });
    QObject::connect(dlg, &AiChatDialog::summaryChanged, [](const QString& text) {
        if (main::hubGuard)
            main::hubGuard->setPageSummary(ControlCenter::Page::Ai, text);
    });
    QObject::connect(dlg, &AiChatDialog::hostAttentionRequested, [] {
        if (ControlCenter* hub = main::hubGuard) {
            hub->showPage(ControlCenter::Page::Ai);
            hub->bringToFront();
        }
    });
    return dlg;
}

void openAiChat(const QPixmap& image)
{
    // Tested before the dialog is created, so asking without a key leaves no chat window behind.
    if (!AiApiService::instance().hasApiKey()) {
        ToastNotification::notify(QCoreApplication::translate("QObject", "Tessary · 需要 AI Key"),
                                  QCoreApplication::translate("QObject", "问 AI 需要 API Key，正在打开设置…"), 3500);
        if (g_openSettingsPage)
            g_openSettingsPage(4);
        return;
    }
    AiChatDialog* dlg = ensureAiChatDialog();
    // The dialog is put in its place before it gets the image. If the hub is hidden or minimized,
    // an embedded dialog is taken out first, since inside the hub it could not be seen; detaching
    // does nothing to one that is already on its own.
    if (hubShowing()) {
        if (g_attachAiToHub)
            g_attachAiToHub();
        main::hubGuard->showPage(ControlCenter::Page::Ai);
        main::hubGuard->bringToFront();
    } else if (g_detachAiFromHub) {
        g_detachAiFromHub();
    }
    if (image.isNull())
        dlg->present();
    else
        dlg->openWithPixmap(image);
}

void wireAiChatHost(CaptureManager* capture, PinManager* pins)
{
    g_capture = capture;
    g_pins = pins;
    g_attachAiToHub = [] { attachToHub(); };
    g_detachAiFromHub = [] { detachFromHub(); };
    QObject::connect(capture, &CaptureManager::aiRequested, [](const QPixmap& shot) { openAiChat(shot); });
    QObject::connect(capture, &CaptureManager::aiAttachRequested, [](const QPixmap& shot) {
        // The shot goes only to an existing dialog. None is created for it, so a shot that arrives
        // after the dialog was destroyed is dropped.
        if (main::aiDlgGuard)
            main::aiDlgGuard->setPendingAttachment(shot);
    });
    QObject::connect(&TrayService::instance(), &TrayService::aiChatRequested, [] { openAiChat(QPixmap()); });
    g_openEmptyAiChat = [] { openAiChat(QPixmap()); };
}

}  // namespace tessary
