/*
 * Joins the signals of the update service and the tray to the dialog and the toasts, so that
 * neither service has to know about windows. Results of a check and outcomes of a download flow
 * from the service outwards; the tray's two update actions flow back in.
 */
#include "shell/updatenotices.h"

#include "core/configmanager.h"
#include "shell/trayservice.h"
#include "shell/updatedialog.h"
#include "shell/updateservice.h"
#include "ui/toastnotification.h"

#include <QObject>
#include <QTimer>

namespace tessary {

void connectUpdateNotices(UpdateService& update, TrayService& tray, UpdateToastFn toast)
{
    // The default has to be filled in before the connections below, as each lambda keeps its own
    // copy of the function.
    if (!toast)
        toast = [](const QString& title, const QString& text) { ToastNotification::notify(title, text); };

    // The dialog reads the offer from the service itself.
    QObject::connect(&update, &UpdateService::updateAvailable, &update,
                     [](const QString&, const QString&, const QString&, const QString&) {
                         // Opened without a parent, since an offer can arrive while no other
                         // window is open.
                         UpdateDialog::showOrFocus(nullptr);
                     });
    QObject::connect(&update, &UpdateService::noUpdate, &update, [toast](const QString& current) {
        toast(QObject::tr("Tessary · 检查更新"), QObject::tr("已是最新版本 v%1").arg(current));
    });
    // The service emits this for manual checks only, so a failed automatic check shows no toast.
    QObject::connect(&update, &UpdateService::checkFailed, &update, [toast](const QString& reason) {
        toast(QObject::tr("Tessary · 检查更新失败"), reason);
    });
    QObject::connect(&tray, &TrayService::checkUpdateRequested, &update, &UpdateService::checkManually);
    // The tray learns the phase before any toast about it.
    QObject::connect(&update, &UpdateService::phaseChanged, &tray,
                     [&tray, &update, toast](UpdateService::Phase phase, int pct) {
                         tray.setUpdatePhase(phase, pct);
                         if (phase == UpdateService::Ready)
                             toast(UpdateService::readyNoticeTitle(),
                                   UpdateService::readyNoticeText(update.packageVerified()));
                         else if (phase == UpdateService::Installing)
                             toast(UpdateService::installingNoticeTitle(), UpdateService::installingNoticeText());
                     });
    // Opens the dialog instead of acting on the package at once; the user confirms there.
    QObject::connect(&tray, &TrayService::restartUpdateRequested, &update,
                     [] { UpdateDialog::showOrFocus(nullptr); });
    QObject::connect(&update, &UpdateService::downloadFailed, &update, [toast](const QString& reason) {
        toast(QObject::tr("Tessary · 更新下载失败"), reason);
    });
}

bool scheduleStartupUpdateCheck(QObject* context, int delayMs)
{
    if (!ConfigManager::instance().checkUpdateOnStart())
        return false;
    // The context object guards the timer: if it is destroyed before the delay ends, the check
    // does not run.
    QTimer::singleShot(delayMs, Qt::CoarseTimer, context, [] { UpdateService::instance().checkOnStartup(); });
    return true;
}

}  // namespace tessary
