/*
 * Connects the workflow recorder, player and store to the user interface: the recording badge, the
 * toasts, the hub page, the tray menu and the global hotkeys. Recorder signals show, refresh and
 * hide one badge, whose stop request saves the take and reveals it in the hub. Hotkeys reach the
 * player through runWorkflowByRef, which reports a refused start in a toast. The parts share the
 * badge pointer and the global hooks g_revealWorkflow and g_openHubAtPage, which are tested before
 * each call because they may not be set.
 */
#include "app/workflowwiring.h"

#include "app/hubwiring.h"
#include "workflow/workflowpanel.h"
#include "core/configmanager.h"
#include "core/logging.h"
#include "core/navigation.h"
#include "platform/hotkeyservice.h"
#include "shell/trayservice.h"
#include "ui/toastnotification.h"
#include "workflow/workflowplayer.h"
#include "workflow/workflowrecordbadge.h"
#include "workflow/workflowrecorder.h"
#include "workflow/workflowstore.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace tessary {

namespace main {
// The one recording badge, made at the first take and reused after.
QPointer<WorkflowRecordBadge> badgeGuard;
}  // namespace main

namespace {

QString lastTool()
{
    const QList<WorkflowStep> steps = WorkflowRecorder::instance().steps();
    return steps.isEmpty() ? QString() : steps.last().tool;
}

void saveTakeFromBadge()
{
    WorkflowRecorder& recorder = WorkflowRecorder::instance();
    // Read before the take is stopped, so the toasts count the steps as they were before the save.
    // It also tells the two failures apart: steps that could not be stored, and a take without
    // steps.
    const int count = recorder.stepCount();
    const qint64 id = recorder.stopAndSave(QString(), QString());
    const QString title = QObject::tr("Tessary · 操作流");
    if (id > 0) {
        ToastNotification::notify(title, QObject::tr("已保存 · %n 步", nullptr, count), 3500);
        if (g_revealWorkflow)
            g_revealWorkflow(id);
    } else if (count > 0) {
        // The take goes on with its steps (the badge stays), so nothing is lost.
        ToastNotification::notify(
            title, QObject::tr("已录 %n 步但写库失败，多半是名字撞了；录制仍在进行，步骤都还在", nullptr, count), 3500);
    } else {
        ToastNotification::notify(title, QObject::tr("没录到任何步骤 —— 只有经 Tessary 工具发生的动作才算数"),
                                  3500);
    }
}

// The connections end with context. The badge has no parent widget; the QPointer turns null if it
// is destroyed, and the next take then makes a new one.
void connectBadge(QObject* context)
{
    WorkflowRecorder& recorder = WorkflowRecorder::instance();
    QObject::connect(&recorder, &WorkflowRecorder::recordingChanged, context, [](bool recording) {
        WorkflowRecorder& rec = WorkflowRecorder::instance();
        if (!recording) {
            if (main::badgeGuard)
                main::badgeGuard->hide();
            return;
        }
        if (!main::badgeGuard) {
            main::badgeGuard = new WorkflowRecordBadge(nullptr);
            // Connected only when the badge is made. Connecting at each take would pile up
            // handlers on the reused badge, and one stop request would save several times.
            QObject::connect(main::badgeGuard, &WorkflowRecordBadge::stopRequested, main::badgeGuard,
                             [] { saveTakeFromBadge(); });
        }
        // A reused badge still carries the values of the previous take, so all three are set
        // before it is shown.
        main::badgeGuard->setInitiator(rec.initiator());
        main::badgeGuard->setStepCount(rec.stepCount());
        main::badgeGuard->setLastTool(lastTool());
        main::badgeGuard->showAtCorner();
    });
    QObject::connect(&recorder, &WorkflowRecorder::stepRecorded, context, [](int total) {
        if (!main::badgeGuard)
            return;
        main::badgeGuard->setStepCount(total);
        main::badgeGuard->setLastTool(lastTool());
    });
}

}  // namespace

// A whole number from 1 up is taken as an id and is not tried as a name if that fails: "12" calls
// start(12). "0", "-3", a number too large for 64 bits and any other text go to startByName.
void runWorkflowByRef(const QString& ref)
{
    const QString trimmed = ref.trimmed();
    if (trimmed.isEmpty())
        return;
    WorkflowPlayer& player = WorkflowPlayer::instance();
    // Asked before the start, since a start may change the answer; it picks the reason shown when
    // the player refuses.
    const bool wasRunning = player.isRunning();
    bool isNumber = false;
    const qint64 id = trimmed.toLongLong(&isNumber, 10);
    const bool accepted = isNumber && id >= 1 ? player.start(id) : player.startByName(trimmed);
    if (accepted) {
        qCInfo(txCore).noquote() << "run-workflow · 已启动 ·" << trimmed;
        return;
    }
    const QString text = wasRunning ? QObject::tr("已有一条操作流正在回放,等它跑完再试")
                                    : QObject::tr("没找到叫「%1」的操作流").arg(trimmed);
    ToastNotification::notify(QObject::tr("操作流没能启动"), text, 4000);
    qCWarning(txCore).noquote() << "run-workflow · 失败 ·" << trimmed << "·" << text;
}

QList<WorkflowHotkeyEntry> workflowHotkeyEntries()
{
    // Workflows without a hotkey are listed too; nothing is filtered here.
    QList<WorkflowHotkeyEntry> entries;
    const QList<WorkflowRecord> flows = WorkflowStore::instance().list(0);
    for (const WorkflowRecord& wf : flows)
        entries.append({wf.id, wf.name, wf.hotkey});
    return entries;
}

bool dispatchWorkflowHotkey(int id)
{
    if (id < hotkeyid::FirstWorkflow)
        return false;
    // An id missing from the map gives 0, which is taken as "no workflow".
    const qint64 workflowId = g_workflowHotkeys.value(id, 0);
    if (workflowId > 0)
        runWorkflowByRef(QString::number(workflowId));
    else
        qCWarning(txCore) << "收到操作流热键但映射里没有它 · id =" << id;
    // True means that the id lies in the workflow range, not that a workflow started.
    return true;
}

// A second call would connect the handlers again, and each store change would then register the
// hotkeys twice.
void wireWorkflows(QObject* context)
{
    // The recorder exists from here on, so the dispatcher's first call finds it.
    WorkflowRecorder::instance();
    connectBadge(context);

    // Workflow hotkeys are rows of the global table: every change of the
    // stored workflows registers the whole table again.
    QObject::connect(&WorkflowStore::instance(), &WorkflowStore::workflowsChanged, context, [] {
        const QStringList failed = reregisterAllHotkeys(HotkeyService::instance(), ConfigManager::instance());
        if (!failed.isEmpty())
            ToastNotification::notify(HotkeyService::reregisterToastTitle(),
                                      HotkeyService::reregisterToastText(failed), 5000);
    });

    g_revealWorkflow = [](qint64 id) {
        if (g_openHubAtPage)
            g_openHubAtPage(QStringLiteral("workflow"));
        // Looked up only after the hub was asked to open, so a panel created by that call is
        // found.
        if (main::hubWorkflowPanel)
            main::hubWorkflowPanel->selectWorkflow(id);
    };

    // The connections below have the tray or the player as receiver, so they end with those
    // objects and not with context.
    TrayService& tray = TrayService::instance();
    QObject::connect(&tray, &TrayService::openWorkflowsRequested, &tray, [] {
        if (g_openHubAtPage)
            g_openHubAtPage(QStringLiteral("workflow"));
    });

    // While a replay runs the tray menu offers to stop it.
    WorkflowPlayer& player = WorkflowPlayer::instance();
    QObject::connect(&player, &WorkflowPlayer::started, &tray,
                     [](qint64, const QString& name, int) { TrayService::instance().setReplayActive(name); });
    // Both arguments are ignored: the stop entry goes away however the replay ended.
    QObject::connect(&player, &WorkflowPlayer::finished, &tray,
                     [](bool, const QString&) { TrayService::instance().setReplayActive(QString()); });
    QObject::connect(&tray, &TrayService::stopReplayRequested, &player, [] { WorkflowPlayer::instance().stop(); });
}

}  // namespace tessary
