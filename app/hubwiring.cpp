// The hub's assembly, its request wiring, the navigation hooks and the tray
// and pins-page actions. The Start page's figures and the window picker are
// in hubwiring_start.cpp.

#include "app/hubwiring.h"

#include "ai/ui/aichatdialog.h"
#include "app/aichathost.h"
#include "app/recordpagewiring.h"
#include "app/workflowwiring.h"
#include "core/hotkeysettings.h"
#include "workflow/workflowpanel.h"
#include "workflow/workflowstore.h"
#include "platform/hiddendesktopservice.h"
#include "platform/sandboxpanel.h"
#include "capture/capturemanager.h"
#include "capture/cheatsheetdialog.h"
#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/logging.h"
#include "core/navigation.h"
#include "mcp/setup/mcppanel.h"
#include "history/historypanel.h"
#include "history/storageservice.h"
#include "pins/pinmanager.h"
#include "pins/pinspanel.h"
#include "platform/automationarmer.h"
#include "platform/hotkeyservice.h"
#include "platform/hotkeytable.h"
#include "recording/mediaplatform.h"
#include "recording/recordingservice.h"
#include "recording/recordpanel.h"
#include "settings/settingspanel.h"
#include "shell/trayservice.h"
#include "shell/updatebadge.h"
#include "ui/hubpage.h"
#include "ui/messagebox.h"
#include "ui/toastnotification.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QLayout>
#include <QTextEdit>
#include <QTimer>

namespace tessary {

std::function<void()> g_syncRecordPanelFromConfig;

namespace main {
QPointer<ControlCenter> hubGuard;
QPointer<HistoryPanel> hubHistoryPanel;
QPointer<WorkflowPanel> hubWorkflowPanel;
QPointer<McpPanel> hubMcpPanel;
QPointer<SandboxPanel> hubSandboxPanel;
QPointer<PinsPanel> hubPinsPanel;
QPointer<RecordPanel> hubRecordPanel;
QPointer<SettingsPanel> hubSettingsPanel;
QPointer<CheatsheetDialog> cheatGuard;
}  // namespace main

namespace {

constexpr int kToastMs = 3500;
constexpr int kHotkeyToastMs = 5000;

HubServices g_services;
hubdetail::Confirm g_confirm;

void toast(const QString& title, const QString& text, int ms = kToastMs)
{
    ToastNotification::notify(title, text, ms);
}

bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& yes,
             const QString& no)
{
    if (g_confirm)
        return g_confirm(parent, title, text, yes, no);
    return TessaryMessageBox::confirm(parent, title, text, yes, no, TessaryMessageBox::Format::PlainText) ==
           TessaryMessageBox::Result::Yes;
}

void call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

void openSettings(int tab)
{
    if (g_openSettingsPage)
        g_openSettingsPage(tab);
}

void showHubPage(ControlCenter::Page page)
{
    if (main::hubGuard)
        main::hubGuard->showPage(page);
}

void applyCloseAction()
{
    if (main::hubGuard)
        main::hubGuard->setCloseAction(hubtext::closeAction(ConfigManager::instance().closeAction()));
}

// Panels stay parentless until a page attaches them; until then they go
// with the hub all the same. A long page comes with its frame only and
// builds the rest in parts once attached (in its page, so that each part is
// styled once, as it is made).
template <typename Panel, typename... Build>
Panel* makePanel(ControlCenter* hub, Build... build)
{
    auto* panel = new Panel(nullptr, build...);
    QObject::connect(hub, &QObject::destroyed, panel, [panel] {
        if (!panel->parent())
            panel->deleteLater();
    });
    return panel;
}

// The page's guarded pointer is set once the page is whole, then what its
// wiring does with the whole page runs: the routines that read the pointer
// (the navigation hooks, the record page's wiring, the pins refresh) never
// reach a page still being built.
template <typename Panel>
void whenWhole(Panel* panel, QPointer<Panel>* guard, std::function<void()> then)
{
    panel->addBuildPart([panel, guard, then = std::move(then)] {
        *guard = panel;
        if (then)
            then();
    });
}

// A page's summary line: kept for the page, shown while it is in view.
template <typename Panel>
void followSummary(ControlCenter* hub, Panel* panel, ControlCenter::Page page)
{
    QObject::connect(panel, &Panel::summaryChanged, hub,
                     [hub, page](const QString& text) { hub->setPageSummary(page, text); });
}

// Pins page ---------------------------------------------------------------

void closeAllPinsAsked()
{
    PinManager* pins = g_services.pins;
    if (!pins)
        return;
    const int n = pins->pinCount();
    if (n == 0)
        return;
    const bool yes = confirm(main::hubGuard, QObject::tr("Tessary · 清空所有钉图"),
                             QObject::tr("将关闭桌面上全部 %n 张钉图，并清空已保存的会话记录。\n"
                                         "钉图本体不会另存到磁盘，关掉就没有了。是否继续？",
                                         nullptr, n),
                             QObject::tr("全部关闭"), QObject::tr("取消"));
    if (!yes)
        return;
    pins->closeAll(true);
    refreshPinsPage();
}

void pinFromAnywhere()
{
    CaptureManager* capture = g_services.capture;
    PinManager* pins = g_services.pins;
    if (capture && capture->hasActiveOverlay()) {
        capture->pinCurrentOverlaySelection();
        return;
    }
    if (capture && capture->tryPinClipboardAtOrigin())
        return;
    QString refusal;
    if (pins && pins->pasteFromClipboard(&refusal))
        return;
    // A picture on the clipboard that could not be taken is said, not
    // passed over for another one.
    if (!refusal.isEmpty()) {
        toast(QObject::tr("Tessary · 钉图"), PinManager::clipboardRefusalText(refusal));
        return;
    }
    if (capture && capture->pinLastShot())
        return;
    if (pins && pins->pinLatestFromHistory())
        return;
    const QString keys = hotkeysettings::text("pasteAsPin");
    toast(QObject::tr("Tessary · 钉图"), keys.isEmpty() ? QObject::tr("还没有任何截图记录，先截一张再钉图吧")
                                                        : QObject::tr("还没有任何截图记录，先截一张再按 %1 吧").arg(keys));
}

void pinAction(quint64 id, PinAction action)
{
    if (g_services.pins && !g_services.pins->applyPinAction(id, action))
        refreshPinsPage();
}

void restoreSession()
{
    if (!g_services.pins)
        return;
    const int n = g_services.pins->restoreSessions();
    toast(QObject::tr("Tessary · 钉图会话"),
          n <= 0 ? QObject::tr("上次会话里没有钉图") : QObject::tr("正在还原 %n 张钉图", nullptr, n));
    refreshPinsPage();
}

void saveLayout()
{
    if (!g_services.pins)
        return;
    const int n = g_services.pins->saveLayoutNow();
    toast(QObject::tr("Tessary · 钉图会话"),
          n <= 0 ? QObject::tr("桌面上没有钉图可保存") : QObject::tr("已保存当前布局（%n 张）", nullptr, n));
    refreshPinsPage();
}

void clearSessionsAsked()
{
    const bool yes = confirm(main::hubGuard, QObject::tr("Tessary · 清空会话记录"),
                             QObject::tr("将删除磁盘库里保存的钉图会话。\n"
                                         "桌面上现在开着的钉图不受影响，但下次启动就不会自动回来了。是否继续？"),
                             QObject::tr("清空记录"), QObject::tr("取消"));
    if (!yes)
        return;
    StorageService::instance().clearPinSessions();
    refreshPinsPage();
}

void saveSandboxImage(const QImage& image, const QString& suggestedName)
{
    if (image.isNull())
        return;
    const qint64 id = StorageService::instance().insertShot(
        QPixmap::fromImage(image), QString(), QStringLiteral("AI"),
        ConfigManager::categoryToken(ConfigManager::Ai));
    toast(QObject::tr("Tessary · 隔离桌面"),
          id >= 1 ? QObject::tr("「%1」已存进历史").arg(suggestedName) : QObject::tr("存进历史失败"));
}

// Settings page -----------------------------------------------------------

void reregisterHotkeys()
{
    const QStringList failed = reregisterAllHotkeys(HotkeyService::instance(), ConfigManager::instance());
    if (!failed.isEmpty())
        toast(HotkeyService::reregisterToastTitle(), HotkeyService::reregisterToastText(failed), kHotkeyToastMs);
}

void retryLanguageRebuild();

void settingsApplied()
{
    retryLanguageRebuild();
    applyCloseAction();
    call(g_syncRecordPanelFromConfig);
}

void revealConfigFile()
{
    ConfigManager& config = ConfigManager::instance();
    config.save();
    const QString path = config.configFilePath();
    if (!path.isEmpty())
        revealFileInManager(path);
}

// Assembly ----------------------------------------------------------------

void connectHubRequests(ControlCenter* hub)
{
    TrayService& tray = TrayService::instance();
    CaptureManager* capture = g_services.capture;
    using CC = ControlCenter;
    QObject::connect(hub, &CC::quitRequested, &tray, &TrayService::quitRequested);
    QObject::connect(hub, &CC::openSaveDirRequested, &tray, &TrayService::openSaveDirRequested);
    QObject::connect(hub, &CC::cheatsheetRequested, &tray, &TrayService::cheatsheetRequested);
    if (capture) {
        QObject::connect(hub, &CC::captureRegionRequested, capture, &CaptureManager::requestRegion);
        QObject::connect(hub, &CC::captureFullScreenRequested, capture, &CaptureManager::requestFullScreen);
        QObject::connect(hub, &CC::captureDelayedRequested, capture, &CaptureManager::requestDelayed);
    }
    QObject::connect(hub, &CC::captureWindowRequested, hub, [hub] { showWindowCapturePicker(hub); });
    QObject::connect(hub, &CC::scrollCaptureRequested, hub, [] { call(g_services.scrollCaptureStart); });
    QObject::connect(hub, &CC::screenAnnotateRequested, hub, [] { call(g_services.screenAnnotateToggle); });
    QObject::connect(hub, &CC::recordingRequested, hub, [] { call(g_services.requestRecording); });
    QObject::connect(hub, &CC::settingsRequested, hub, [](int tab) { openSettings(tab); });
    QObject::connect(hub, &CC::extendArmRequested, hub, [] {
        AutomationArmer::instance().arm(ConfigManager::instance().mcpAutomationArmDefaultSecs());
    });
    QObject::connect(hub, &CC::disarmRequested, hub, [] { AutomationArmer::instance().disarm(); });
    QObject::connect(hub, &CC::openItemRequested, hub, [](const QString& path) {
        if (main::sOpenPlaylistInViewer)
            main::sOpenPlaylistInViewer(QStringList{path}, 0);
    });
    QObject::connect(hub, &CC::openImageRequested, hub, [hub] {
        if (main::sPickAndOpenImage)
            main::sPickAndOpenImage(hub);
    });
    QObject::connect(hub, &CC::pageForwardRequested, hub, [](CC::Page page) {
        if (page == CC::Page::Record)
            call(g_services.requestRecording);
        else if (page == CC::Page::Pins && g_services.pins)
            g_services.pins->restoreAll();
    });
    QObject::connect(hub, &CC::mcpHelpRequested, hub, [hub] { McpPanel::explainMcp(hub); });
}

// The hub is put together in slices: its frame with the Start page, then a
// page at a time (the table below), each page attached first and then built
// a part per slice. Opening the hub runs the slices left, except while
// start-up prepares the hub in idle time: then only the page being shown is
// finished at once and the others follow in their idle turns, so an early
// opening does not wait for every page, and no turn holds the tray, the
// bridge or the hub's own input for a whole page.
void attachHistoryPage(ControlCenter* hub)
{
    using CC = ControlCenter;
    auto* history = makePanel<HistoryPanel>(hub, ui::HubPage::Build::InParts);
    QObject::connect(history, &HistoryPanel::openInViewerRequested, hub,
                     [](const QList<QString>& paths, int index) {
                         if (main::sOpenPlaylistInViewer)
                             main::sOpenPlaylistInViewer(paths, index);
                         else
                             qCInfo(txUi) << "history: the image viewer is not built yet;" << paths.size()
                                          << "paths at" << index;
                     });
    QObject::connect(history, &HistoryPanel::playVideoRequested, hub, [](const QString& path, int fps) {
        if (g_openVideoPlayer)
            g_openVideoPlayer(path, fps);
    });
    followSummary(hub, history, CC::Page::History);
    QObject::connect(history, &HistoryPanel::capacitySettingsRequested, hub,
                     [] { openSettings(SettingsPanel::TabPrivacy); });
    hub->setPageWidget(CC::Page::History, history);
    whenWhole(history, &main::hubHistoryPanel, [history] { history->setEmbedded(true); });
}

void attachWorkflowPage(ControlCenter* hub)
{
    using CC = ControlCenter;
    auto* workflow = makePanel<WorkflowPanel>(hub, ui::HubPage::Build::InParts);
    // No global hotkey is registered here, so the header does not offer one.
    hub->setPageSubtitle(CC::Page::Workflow,
                         QObject::tr("你操作一遍，它记下来 —— 之后在这里点「▶ 运行」重放，或者交给 AI 去跑"));
    QObject::connect(hub, &CC::workflowHotkeyListRequested, workflow, &WorkflowPanel::showHotkeyList);
    QObject::connect(hub, &CC::workflowHelpRequested, workflow, &WorkflowPanel::showHowTo);
    hub->setPageWidget(CC::Page::Workflow, workflow);
    whenWhole(workflow, &main::hubWorkflowPanel, [workflow] { workflow->setEmbedded(true); });
}

void attachMcpPage(ControlCenter* hub)
{
    using CC = ControlCenter;
    auto* mcp = makePanel<McpPanel>(hub, ui::HubPage::Build::InParts);
    hub->setPageWidget(CC::Page::Mcp, mcp);
    followSummary(hub, mcp, CC::Page::Mcp);
    QObject::connect(hub, &CC::mcpSelfTestRequested, mcp, &McpPanel::runSelfTest);
    whenWhole(mcp, &main::hubMcpPanel, {});
}

void attachSandboxPage(ControlCenter* hub)
{
    using CC = ControlCenter;
    auto* sandbox = makePanel<SandboxPanel>(hub);
    main::hubSandboxPanel = sandbox;
    followSummary(hub, sandbox, CC::Page::Sandbox);
    QObject::connect(sandbox, &SandboxPanel::mcpPageRequested, hub, [] { showHubPage(CC::Page::Mcp); });
    QObject::connect(sandbox, &SandboxPanel::saveImageRequested, hub, &saveSandboxImage);
    hub->setPageWidget(CC::Page::Sandbox, sandbox);
    // The header's own line promises a desktop of the AI's own; here there is none.
    if (!SandboxPanel::isSupported())
        hub->setPageSubtitle(CC::Page::Sandbox, QObject::tr("这个平台没有独立桌面 —— AI 借你的光标操作"));
}

void attachPinsPage(ControlCenter* hub)
{
    using CC = ControlCenter;
    auto* pinsPage = makePanel<PinsPanel>(hub, ui::HubPage::Build::InParts);
    if (PinManager* pins = g_services.pins) {
        QObject::connect(pins, &PinManager::pinsChanged, pinsPage, [] {
            refreshPinsPage();
            refreshStartPage();
        });
        QObject::connect(pinsPage, &PinsPanel::showAllRequested, pins, &PinManager::restoreAll);
        QObject::connect(pinsPage, &PinsPanel::hideAllRequested, pins, &PinManager::hideAll);
    }
    followSummary(hub, pinsPage, CC::Page::Pins);
    QObject::connect(pinsPage, &PinsPanel::closeAllRequested, hub, &closeAllPinsAsked);
    QObject::connect(pinsPage, &PinsPanel::pasteFromClipboardRequested, hub, &pinFromAnywhere);
    QObject::connect(pinsPage, &PinsPanel::pinActionRequested, hub, &pinAction);
    QObject::connect(pinsPage, &PinsPanel::restoreSessionRequested, hub, &restoreSession);
    QObject::connect(pinsPage, &PinsPanel::saveLayoutRequested, hub, &saveLayout);
    QObject::connect(pinsPage, &PinsPanel::clearSessionsRequested, hub, &clearSessionsAsked);
    QObject::connect(pinsPage, &PinsPanel::autoRestoreToggled, hub,
                     [](bool on) { ConfigManager::instance().setPinRestoreOnStart(on); });
    QObject::connect(pinsPage, &PinsPanel::openHistoryRequested, hub, [] { showHubPage(CC::Page::History); });
    hub->setPageWidget(CC::Page::Pins, pinsPage);
    whenWhole(pinsPage, &main::hubPinsPanel, [] { refreshPinsPage(); });
}

void attachRecordPage(ControlCenter* hub)
{
    using CC = ControlCenter;
    auto* record = makePanel<RecordPanel>(hub, ui::HubPage::Build::InParts);
    QObject::connect(record, &RecordPanel::openHistoryRequested, hub, [] { showHubPage(CC::Page::History); });
    followSummary(hub, record, CC::Page::Record);
    hub->setPageWidget(CC::Page::Record, record);
    whenWhole(record, &main::hubRecordPanel, [hub, record] { wireRecordPage(hub, record); });
}

void attachSettingsPage(ControlCenter* hub)
{
    using CC = ControlCenter;
    // The hotkeys tab lists the stored workflows and checks their hotkeys.
    SettingsPanel::setWorkflowSource([] {
        QList<SettingsPanel::WorkflowEntry> out;
        for (const WorkflowRecord& r : WorkflowStore::instance().list(0))
            out.append({r.id, r.name, r.hotkey, int(r.steps.size()), r.runCount});
        return out;
    });
    auto* settings = makePanel<SettingsPanel>(hub, ui::HubPage::Build::InParts);
    hub->setPageWidget(CC::Page::Settings, settings);
    QObject::connect(settings, &SettingsPanel::hotkeysChanged, hub, &reregisterHotkeys);
    QObject::connect(settings, &SettingsPanel::aiChatRequested, hub, [] { call(g_openEmptyAiChat); });
    QObject::connect(settings, &SettingsPanel::settingsApplied, hub, &settingsApplied);
    QObject::connect(settings, &SettingsPanel::closeRequested, hub, [] { showHubPage(CC::Page::Start); });
    QObject::connect(settings, &SettingsPanel::subtitleChanged, hub,
                     [hub](const QString& text) { hub->setPageSubtitle(CC::Page::Settings, text); });
    QObject::connect(settings, &SettingsPanel::workflowPageRequested, hub, [] { showHubPage(CC::Page::Workflow); });
    QObject::connect(settings, &SettingsPanel::pinsPageRequested, hub, [] { showHubPage(CC::Page::Pins); });
    QObject::connect(settings, &SettingsPanel::historyPageRequested, hub, [] { showHubPage(CC::Page::History); });
    QObject::connect(settings, &SettingsPanel::cheatsheetRequested, &TrayService::instance(),
                     &TrayService::cheatsheetRequested);
    QObject::connect(settings, &SettingsPanel::mcpPageRequested, hub, [] { showHubPage(CC::Page::Mcp); });
    QObject::connect(settings, &SettingsPanel::headWidgetChanged, hub,
                     [hub](QWidget* w) { hub->setPageHeadWidget(CC::Page::Settings, w); });
    QObject::connect(settings, &SettingsPanel::configFileRequested, hub, &revealConfigFile);
    QObject::connect(settings, &SettingsPanel::workflowRunRequested, hub,
                     [](qint64 id) { runWorkflowByRef(QString::number(id)); });
    // The settings head is told as soon as the page is whole, whichever
    // page is showing.
    whenWhole(settings, &main::hubSettingsPanel, [settings] { settings->showTab(settings->currentTab()); });
}

// The chat window is made in a turn of its own, before it joins the hub;
// false when there was nothing to make.
bool makeAiChat()
{
    if (!g_attachAiToHub || main::aiDlgGuard)
        return false;
    ensureAiChatDialog();
    return true;
}

void attachAiPage(ControlCenter*)
{
    call(g_attachAiToHub);
}

struct PageStep {
    ControlCenter::Page page;
    // Makes the page's panel and attaches it; a long page's panel comes with
    // its frame only and builds the rest a part at a time (ui::HubPage).
    void (*attach)(ControlCenter* hub);
    // A turn before the attaching, when it has something to do (true).
    bool (*before)();
    // Runs again on every request for its page: the chat window can leave
    // the hub for a window of its own and come back.
    bool everyRequest;
};

// In the order idle time builds them.
const PageStep kPageSteps[] = {
    {ControlCenter::Page::History, attachHistoryPage, nullptr, false},
    {ControlCenter::Page::Workflow, attachWorkflowPage, nullptr, false},
    {ControlCenter::Page::Mcp, attachMcpPage, nullptr, false},
    {ControlCenter::Page::Sandbox, attachSandboxPage, nullptr, false},
    {ControlCenter::Page::Pins, attachPinsPage, nullptr, false},
    {ControlCenter::Page::Record, attachRecordPage, nullptr, false},
    {ControlCenter::Page::Settings, attachSettingsPage, nullptr, false},
    {ControlCenter::Page::Ai, attachAiPage, makeAiChat, true},
};
constexpr int kPageStepCount = int(sizeof(kPageSteps) / sizeof(kPageSteps[0]));

// Per page of the hub being built: attached yet, and what its slices took.
struct StepState {
    bool attached = false;
    int slices = 0;
    qint64 totalNs = 0;
    qint64 longestNs = 0;
};
StepState g_steps[kPageStepCount];
// Idle time owns the rest of the hub: an opening builds only what it shows.
bool g_preparingInIdle = false;
// The pages follow an opening (the first, and any later one while they are
// still being built) once its painting is done, a slice (a page's attaching
// or one part of it) per turn, a moment apart, so that what waited behind
// one (a click, the tray, a bridge call) is answered before the next starts.
constexpr int kPagesAfterOpeningMs = 300;
constexpr int kIdleSliceGapMs = 15;
// Started again at every opening of the hub, invalid until the first (reset
// with the frame); the idle pages wait for it.
QElapsedTimer g_sinceOpening;
bool g_framePolished = false;
// The idle steps stopped before the pages, until the hub is first opened.
bool g_pagesWaitForOpening = false;

const char* pageKey(ControlCenter::Page page)
{
    for (const ControlCenter::NavSpec& spec : ControlCenter::navSpecs())
        if (spec.page == page)
            return spec.key;
    return "";
}

// The page's panel while it still has parts to build.
ui::HubPage* unfinishedPanel(ControlCenter* hub, ControlCenter::Page page)
{
    auto* panel = qobject_cast<ui::HubPage*>(hub->pageWidget(page));
    return panel && !panel->isBuilt() ? panel : nullptr;
}

// One slice of step i: its attaching, or the next part of its panel. False
// when the step had nothing left.
bool runSlice(ControlCenter* hub, int i)
{
    const PageStep& step = kPageSteps[i];
    StepState& state = g_steps[i];
    ui::HubPage* panel = nullptr;
    if (state.attached) {
        panel = unfinishedPanel(hub, step.page);
        if (!panel)
            return false;
    }
    QElapsedTimer took;
    took.start();
    if (panel) {
        panel->buildNextPart();
    } else if (!step.before || !step.before()) {
        state.attached = true;
        step.attach(hub);
    }
    const qint64 ns = took.nsecsElapsed();
    ++state.slices;
    state.totalNs += ns;
    state.longestNs = std::max(state.longestNs, ns);
    qCDebug(txUi).noquote() << "hub slice ·" << pageKey(step.page) << "·" << state.slices << "·"
                            << QString::number(ns / 1e6, 'f', 1) << "ms";
    if (state.attached && !unfinishedPanel(hub, step.page))
        qCInfo(txUi).noquote() << "hub page built ·" << pageKey(step.page) << "·" << state.slices << "slices ·"
                               << qRound64(state.totalNs / 1e6) << "ms, longest"
                               << qRound64(state.longestNs / 1e6) << "ms";
    return true;
}

// A page asked for before it is whole (shown, or the hub shown on it): its
// attaching and every part left, at once; the chat window's on every request.
void completePage(ControlCenter* hub, ControlCenter::Page page)
{
    for (int i = 0; i < kPageStepCount; ++i) {
        if (kPageSteps[i].page != page)
            continue;
        QElapsedTimer took;
        took.start();
        if (!g_steps[i].attached || kPageSteps[i].everyRequest) {
            g_steps[i].attached = true;
            if (kPageSteps[i].before)
                kPageSteps[i].before();
            kPageSteps[i].attach(hub);
        }
        const bool parts = unfinishedPanel(hub, page) != nullptr;
        if (ui::HubPage* panel = unfinishedPanel(hub, page))
            panel->finishBuild();
        if (parts)
            qCInfo(txUi).noquote() << "hub page built on showing ·" << pageKey(page) << "·" << took.elapsed()
                                   << "ms";
        return;
    }
}

// The next slice of the first page not yet whole; false when every page is.
bool runNextSlice(ControlCenter* hub)
{
    for (int i = 0; i < kPageStepCount; ++i) {
        if (runSlice(hub, i))
            return true;
    }
    return false;
}

void retryLanguageRebuild();

// The hub put away: a language rebuild held back may run. The watch is the
// child of the one hub it watches, and there is one hub at a time; the hub
// is compared as its parent, since a hub hidden as it is deleted is no
// ControlCenter any more and the guard would cast it.
class HubHideWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched == parent() && !main::hubGuard.isNull())
            retryLanguageRebuild();
        return false;
    }
};

void assembleFrame()
{
    using CC = ControlCenter;
    auto* hub = new ControlCenter(nullptr);
    main::hubGuard = hub;
    for (StepState& state : g_steps)
        state = StepState();
    g_sinceOpening.invalidate();
    g_framePolished = false;
    // What the recording card offers follows what this build can record.
    hub->setMediaSupport(mp4RecordingSupported(), audioCaptureSupported());
    // The version and update state at the right of the title bar.
    hub->addTitleBarTrailing(new UpdateBadge(hub));
    connectHubRequests(hub);
    hub->installEventFilter(new HubHideWatch(hub));
    // A page shown before idle time finished it is finished at once.
    QObject::connect(hub, &CC::pageAttachRequested, hub, [hub](CC::Page page) { completePage(hub, page); });

    AutomationArmer& armer = AutomationArmer::instance();
    QObject::connect(&armer, &AutomationArmer::armedChanged, hub, [] { refreshStartPage(); });
    QObject::connect(&armer, &AutomationArmer::remainingChanged, hub, [](int secs) {
        if (main::hubGuard)
            main::hubGuard->setAutomationState(AutomationArmer::instance().isArmed(), secs);
    });
    // A run of captures refreshes the Start page once, after the capture
    // that changed it has answered.
    auto* startRefresh = new QTimer(hub);
    startRefresh->setSingleShot(true);
    startRefresh->setInterval(50);
    QObject::connect(startRefresh, &QTimer::timeout, hub, [] { refreshStartPage(); });
    QObject::connect(&StorageService::instance(), &StorageService::historyChanged, startRefresh, [startRefresh] {
        if (!startRefresh->isActive())
            startRefresh->start();
    });
    QObject::connect(&WorkflowStore::instance(), &WorkflowStore::workflowsChanged, hub, [] { refreshStartPage(); });
    QObject::connect(&ConfigManager::instance(), &ConfigManager::localDataReset, hub, [] {
        refreshStartPage();
        refreshPinsPage();
    });
    QObject::connect(&HiddenDesktopService::instance(), &HiddenDesktopService::runningChanged, hub,
                     [] { refreshStartPage(); });
}

// Runs every step left; the idle preparation has nothing more to do.
void finishHub()
{
    bool ran = false;
    if (!main::hubGuard) {
        assembleFrame();
        ran = true;
    }
    while (runNextSlice(main::hubGuard))
        ran = true;
    g_preparingInIdle = false;
    if (ran)
        qCInfo(txUi) << "hub assembled";
}

void prepareNextStepInIdle();

// The preparation under way: a step still queued from one that was stopped
// (its hub deleted, a new one begun) finds a newer one and does nothing, so
// that two never run side by side, each taking its own turns.
int g_preparation = 0;

void scheduleIdleStep(int delayMs = 0)
{
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [preparation = g_preparation] {
        if (preparation == g_preparation)
            prepareNextStepInIdle();
    });
}

// The style sheets resolved, the layout sized and the native window made,
// so that the first showing only maps and paints the frame.
void polishFrame(ControlCenter* hub)
{
    hub->ensurePolished();
    if (QLayout* layout = hub->layout())
        layout->activate();
    hub->winId();
}

// One step per turn of the event loop, each after the events waiting for it:
// the frame, its look, then the pages' slices. The pages wait for the hub's
// first opening: a tray that was never asked for its hub keeps the memory
// and the start-up time its pages would cost.
void prepareNextStepInIdle()
{
    if (!g_preparingInIdle)
        return;
    ControlCenter* hub = main::hubGuard;
    if (!hub) {
        assembleFrame();
    } else if (!g_framePolished) {
        g_framePolished = true;
        polishFrame(hub);
    } else if (!g_sinceOpening.isValid()) {
        g_pagesWaitForOpening = true;
        qCInfo(txUi) << "hub frame prepared";
        return;
    } else if (const qint64 wait = kPagesAfterOpeningMs - g_sinceOpening.elapsed(); wait > 0) {
        scheduleIdleStep(int(wait));
        return;
    } else if (!runNextSlice(hub)) {
        g_preparingInIdle = false;
        qCInfo(txUi) << "hub assembled";
        return;
    } else {
        // A moment between slices: what waited behind one (a click, the
        // tray, a bridge call) is answered before the next starts.
        scheduleIdleStep(kIdleSliceGapMs);
        return;
    }
    scheduleIdleStep();
}

// A new interface language: the hub is built again in it, where it was and
// on the page and settings tab it showed. Its pages take their texts at
// construction, so building them again is what reaches every one of them.
// A page holding edits not yet saved keeps the hub as it is until the edits
// are saved or the hub is put away; its title and head follow at once.
bool g_languagePending = false;

bool hubHoldsUnsavedWork()
{
    if (WorkflowPanel* workflow = main::hubWorkflowPanel)
        if (workflow->hasUnsavedEdits() || workflow->isBusy())
            return true;
    if (SettingsPanel* settings = main::hubSettingsPanel)
        if (settings->hasUnsavedEdits())
            return true;
    return false;
}

// The chat window is the process's one: built again with its conversation,
// the draft and the attachment, where it was. One answering right now stays
// until it is done.
void rebuildChatForLanguage()
{
    AiChatDialog* chat = main::aiDlgGuard;
    if (!chat || chat->activeBusy())
        return;
    const qint64 conversation = chat->currentConversationId();
    const QString draft = chat->inputText();
    const QPixmap attachment = chat->pendingAttachment();
    const bool standalone = !chat->isEmbedded() && chat->isVisible();
    const QRect geometry = chat->geometry();
    delete chat;
    AiChatDialog* fresh = ensureAiChatDialog();
    if (conversation >= 0)
        fresh->loadConversation(conversation);
    if (!draft.isEmpty())
        fresh->inputField()->setPlainText(draft);
    if (!attachment.isNull())
        fresh->setPendingAttachment(attachment);
    if (standalone) {
        fresh->setGeometry(geometry);
        fresh->show();
    }
}

void rebuildHubForLanguage()
{
    ControlCenter* old = main::hubGuard;
    g_languagePending = false;
    if (old && hubHoldsUnsavedWork()) {
        g_languagePending = true;
        qCInfo(txUi) << "hub keeps its unsaved edits; rebuilt for the language once they are gone";
        return;
    }
    const bool shown = old && old->isVisible() && !old->isMinimized();
    const ControlCenter::Page page = old ? old->currentPage() : ControlCenter::Page::Start;
    const int tab = main::hubSettingsPanel ? main::hubSettingsPanel->currentTab() : -1;
    const QRect geometry = old ? old->geometry() : QRect();
    // The chat window leaves before its host goes.
    call(g_detachAiFromHub);
    rebuildChatForLanguage();
    // The cheat sheet lives for the whole run; it too is built again.
    const bool sheetShown = main::cheatGuard && main::cheatGuard->isVisible();
    delete main::cheatGuard.data();
    if (sheetShown)
        showCheatsheet();
    if (!old)
        return;
    g_preparingInIdle = false;
    delete old;
    // The new hub, too, shows its page at once and builds the others in
    // idle slices.
    prepareHubInIdle();
    if (!shown)
        return;
    openHub();
    ControlCenter* hub = main::hubGuard;
    if (!hub)
        return;
    hub->setGeometry(geometry);
    hub->showPage(page);
    if (page == ControlCenter::Page::Settings && tab >= 0 && main::hubSettingsPanel)
        main::hubSettingsPanel->showTab(tab);
    qCInfo(txUi) << "hub rebuilt for the interface language" << ConfigManager::instance().language();
}

// A rebuild held back by unsaved edits runs once they are saved or the hub
// is put away.
void retryLanguageRebuild()
{
    if (g_languagePending)
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            if (g_languagePending)
                rebuildHubForLanguage();
        });
}


void restartAsAdmin()
{
    if (Elevation::relaunchAsAdmin({QStringLiteral("--elevated-restart")})) {
        Q_EMIT TrayService::instance().quitRequested();
        return;
    }
    // Where elevation does not exist there was nothing to cancel.
    toast(QObject::tr("已取消提权"),
          Elevation::isSupported() ? QObject::tr("未获管理员权限；全局快捷键在以管理员运行的窗口下可能仍不生效")
                                   : QObject::tr("这个桌面平台不支持以管理员身份重新启动"));
}

}  // namespace

namespace hubdetail {
PinManager* startPins() { return g_services.pins; }
CaptureManager* pickerCapture() { return g_services.capture; }
void setConfirm(Confirm c) { g_confirm = std::move(c); }
}  // namespace hubdetail

namespace hubtext {

ControlCenter::CloseAction closeAction(const QString& setting)
{
    if (setting == QLatin1String("quit"))
        return ControlCenter::CloseAction::Quit;
    if (setting == QLatin1String("ask"))
        return ControlCenter::CloseAction::Ask;
    return ControlCenter::CloseAction::MinimizeToTray;
}

QString recordingDetail(bool mp4Chosen, bool mp4Supported, bool audioSupported, bool gifskiFound, bool openTrim)
{
    if (mp4Chosen && mp4Supported)
        return audioSupported ? QObject::tr("MP4 · 录制系统声音 · 录完可剪") : QObject::tr("MP4 · 无声 · 录完可剪");
    // Trimming happens over gifski's frames, and only when asked for.
    return gifskiFound && openTrim ? QObject::tr("GIF · 无声 · 录完可剪") : QObject::tr("GIF · 无声");
}

QString hotkeySummary(int registered, int total)
{
    if (registered == total)
        return QObject::tr("%n 个全局热键已注册", nullptr, registered);
    return QObject::tr("%1/%n 个全局热键已注册（这个桌面平台暂不支持全局快捷键）", nullptr, total).arg(registered);
}

}  // namespace hubtext

void refreshPinsPage()
{
    PinsPanel* page = main::hubPinsPanel;
    PinManager* pins = g_services.pins;
    if (!page || !pins)
        return;
    page->setPins(pins->listPins(page->thumbBoxDevicePx()));
    StorageService& store = StorageService::instance();
    const StorageService::PinSessionStats stats = store.pinSessionStats();
    PinsPanel::SessionInfo info;
    info.pinCount = stats.count;
    info.storedBytes = stats.totalBytes;
    info.lastSaved = stats.lastUpdated;
    info.databasePath = store.dbPath();
    info.restoreOnStart = ConfigManager::instance().pinRestoreOnStart();
    page->setSessionInfo(info);
}

void prepareHubInIdle()
{
    if (main::hubGuard || g_preparingInIdle)
        return;
    g_preparingInIdle = true;
    g_pagesWaitForOpening = false;
    ++g_preparation;
    scheduleIdleStep();
}

bool hubWaitsForFirstOpening()
{
    return g_preparingInIdle && g_pagesWaitForOpening;
}

bool hubIsPreparing()
{
    return g_preparingInIdle;
}

void openHub()
{
    // While idle time is still preparing the hub, the page opened is built
    // at once by the hub's own request and the rest keep their turns.
    if (!main::hubGuard)
        assembleFrame();
    // Every opening paints the hub whole: the next slice waits for that.
    g_sinceOpening.start();
    if (!g_preparingInIdle) {
        finishHub();
    } else if (g_pagesWaitForOpening) {
        g_pagesWaitForOpening = false;
        scheduleIdleStep(kPagesAfterOpeningMs);
    }
    refreshStartPage();
    ControlCenter* hub = main::hubGuard;
    if (!hub)
        return;
    ConfigManager& config = ConfigManager::instance();
    applyCloseAction();
    hub->setRecordingDetail(hubtext::recordingDetail(config.recordingFormatIsMp4(), mp4RecordingSupported(),
                                                     audioCaptureSupported(),
                                                     !RecordingService::findGifski().isEmpty(),
                                                     config.recordingOpenTrim()));
    hub->setHotkeySummary(hubtext::hotkeySummary(HotkeyService::instance().registeredCount(),
                                                 int(allHotkeySpecs(config).size())));
    hub->bringToFront();
}

void showCheatsheet()
{
    // One sheet for the whole run: closing only hides it. A changed shortcut
    // has it built again (shown again if it was), so it names the keys set.
    if (!main::cheatGuard) {
        CheatsheetDialog::setMp4Support([] { return mp4RecordingSupported(); });
        main::cheatGuard = new CheatsheetDialog(nullptr);
        hotkeysettings::followAll(main::cheatGuard, [] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    if (!main::cheatGuard)
                        return;
                    const bool shown = main::cheatGuard->isVisible();
                    delete main::cheatGuard.data();
                    if (shown)
                        showCheatsheet();
                },
                Qt::QueuedConnection);
        });
    }
    main::cheatGuard->show();
    main::cheatGuard->raise();
    main::cheatGuard->activateWindow();
}

void wireHub(const HubServices& services)
{
    g_services = services;
    TrayService& tray = TrayService::instance();
    QObject* app = QCoreApplication::instance();

    QObject::connect(&tray, &TrayService::controlCenterRequested, app, [] { openHub(); });
    QObject::connect(&tray, &TrayService::aboutRequested, app, [] { openSettings(SettingsPanel::TabAbout); });
    QObject::connect(&tray, &TrayService::cheatsheetRequested, app, [] { showCheatsheet(); });
    // The tray's "clear all pins" asks first, with the pins page's question.
    QObject::connect(&tray, &TrayService::clearAllPinsRequested, app, [] { closeAllPinsAsked(); });
    QObject::connect(&tray, &TrayService::restartAsAdminRequested, app, [] { restartAsAdmin(); });
    HiddenDesktopService& hidden = HiddenDesktopService::instance();
    QObject::connect(&tray, &TrayService::stopBackgroundModeRequested, &hidden, &HiddenDesktopService::stop);
    QObject::connect(&hidden, &HiddenDesktopService::runningChanged, &tray, &TrayService::setBackgroundMode);
    tray.setBackgroundMode(hidden.isRunning());

    QObject::connect(&ConfigManager::instance(), &ConfigManager::languageChanged, app,
                     [] { rebuildHubForLanguage(); }, Qt::QueuedConnection);
    QObject::connect(&WorkflowStore::instance(), &WorkflowStore::workflowsChanged, app, &retryLanguageRebuild);

    g_openHubAtPage = [](const QString& key) {
        openHub();
        if (main::hubGuard && !key.isEmpty())
            main::hubGuard->showPage(ControlCenter::pageFromKey(key));
    };
    g_openSettingsPage = [](int tab) {
        openHub();
        if (!main::hubGuard)
            return;
        main::hubGuard->showPage(ControlCenter::Page::Settings);
        if (tab >= 0 && main::hubSettingsPanel)
            main::hubSettingsPanel->showTab(tab);
    };
    g_toggleHistoryPage = [] {
        ControlCenter* hub = main::hubGuard;
        if (hub && hub->isVisible() && !hub->isMinimized() &&
            hub->currentPage() == ControlCenter::Page::History) {
            hub->hide();
            return;
        }
        if (g_openHubAtPage)
            g_openHubAtPage(QStringLiteral("history"));
    };
}

}  // namespace tessary
