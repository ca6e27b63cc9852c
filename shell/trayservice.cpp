/*
 * Keeps an icon in the system tray, builds its context menu and turns clicks into request signals
 * that other code answers. initialize() makes the icon, then the menu, then shows the icon and
 * waits for its picture to appear. The update phase, background mode and replay name are kept in
 * members beside the widgets, so buildMenu() can put them into fresh rows after a language change.
 * The widgets are released on aboutToQuit, possibly long before the service itself goes, so the
 * state setters test their pointers first.
 */
#include "shell/trayservice.h"

#include "core/application.h"
#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/logging.h"
#include "platform/keylevel.h"
#include "platform/winquery.h"
#include "shell/devbuild.h"
#include "ui/iconfactory.h"
#include "ui/kbd.h"
#include "ui/keymenu.h"
#include "ui/palette.h"
#include "ui/toastnotification.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QInputDialog>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tessary {

namespace {

using Kind = IconFactory::Kind;
using Signal = void (TrayService::*)();

// The plain rows of the menu, section by section. A row with a hotkey id shows
// the configured key at its right.
struct PlainRow {
    // Source text, merely marked for translation here. buildMenu() passes it to tr() when it adds
    // the row, so a menu built again gets the current language.
    const char* text;
    const char* hotkeyId;
    Kind icon;
    // A signal without parameters; the bool of QAction::triggered is dropped on connection.
    // captureDelayedRequested(int) does not fit this type, so buildMenu() adds the delay rows by
    // hand.
    Signal signal;
    const char* tooltip;
};

const PlainRow kCaptureRows[] = {
    {QT_TRANSLATE_NOOP("tessary::TrayService", "区域截图"), "captureRegion", Kind::Crop,
     &TrayService::captureRegionRequested, nullptr},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "全屏截图"), "captureFullscreen", Kind::Monitor,
     &TrayService::captureFullscreenRequested, nullptr},
};
// (the delayed-capture submenu sits here)
const PlainRow kCaptureRows2[] = {
    {QT_TRANSLATE_NOOP("tessary::TrayService", "录屏…"), "recording", Kind::Video,
     &TrayService::recordingRequested, nullptr},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "滚动截图…"), nullptr, Kind::ScrollCapture,
     &TrayService::scrollCaptureRequested, nullptr},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "屏幕批注"), "screenAnnotate", Kind::Pencil,
     &TrayService::screenAnnotateRequested, nullptr},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "从剪贴板钉图"), "pasteAsPin", Kind::Pin,
     &TrayService::pasteAsPinRequested, nullptr},
};
const PlainRow kHubRows[] = {
    {QT_TRANSLATE_NOOP("tessary::TrayService", "控制中心…"), nullptr, Kind::Home,
     &TrayService::controlCenterRequested,
     QT_TRANSLATE_NOOP("tessary::TrayService", "应用总入口：历史 / 钉图 / 操作流 / 设置集中在一处")},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "历史记录"), "toggleHistory", Kind::Images,
     &TrayService::openHistoryRequested, nullptr},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "打开保存目录"), nullptr, Kind::Folder,
     &TrayService::openSaveDirRequested, nullptr},
};
const PlainRow kPinsRows[] = {
    {QT_TRANSLATE_NOOP("tessary::TrayService", "全部隐藏"), "hidePins", Kind::EyeOff,
     &TrayService::hideAllPinsRequested, nullptr},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "全部显示"), "restorePins", Kind::Eye,
     &TrayService::showAllPinsRequested, nullptr},
};
const PlainRow kAiRows[] = {
    {QT_TRANSLATE_NOOP("tessary::TrayService", "AI 对话…"), "aiChat", Kind::Sparkles,
     &TrayService::aiChatRequested, nullptr},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "操作流…"), nullptr, Kind::Workflow,
     &TrayService::openWorkflowsRequested, nullptr},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "快速 OCR"), nullptr, Kind::ScanLine,
     &TrayService::quickOcrRequested, nullptr},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "问 AI 关于…"), nullptr, Kind::Bot,
     &TrayService::quickAiRequested, nullptr},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "AI 智能标注"), nullptr, Kind::Zap,
     &TrayService::quickAnnotateRequested,
     QT_TRANSLATE_NOOP("tessary::TrayService", "AI 自动识别截图中关键 UI 元素并画框标注")},
};
// (gesture row and theme submenu sit before these)
const PlainRow kAppRows[] = {
    {QT_TRANSLATE_NOOP("tessary::TrayService", "设置…"), nullptr, Kind::Settings,
     &TrayService::settingsRequested, nullptr},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "关于"), nullptr, Kind::Info, &TrayService::aboutRequested,
     nullptr},
    {QT_TRANSLATE_NOOP("tessary::TrayService", "快捷键速查"), "cheatsheet", Kind::Keyboard,
     &TrayService::cheatsheetRequested, nullptr},
};

const int kDelays[] = {3, 5, 10};

// Stores the kind and sets no icon yet. applyMenuIcons() reads the property at the end of
// buildMenu() and on theme changes; a row without it, such as the logo header, is left alone
// there.
void setIconKind(QAction* row, Kind kind)
{
    row->setProperty(TrayService::kIconKindProp, int(kind));
}

// Qt's windows of tray icons that a host embeds, by the name Qt gives them.
QList<QWidget*> iconWindowsOfQt()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("QSystemTrayIconSys"))
            out << w;
    }
    return out;
}

}  // namespace

TrayService::TrayService() = default;

// While the application object lives, the widgets are deleted here. Afterwards they are left
// undeleted: the icon is a child of this service, so it must lose its parent or the QObject
// destructor would delete it. The menu is created without a parent and needs no such step.
TrayService::~TrayService()
{
    if (QCoreApplication::instance()) {
        releaseWidgets();
        return;
    }
    // The process-wide instance dies after the application object; the icon's
    // and the menu's destructors would reach into a platform that is gone.
    if (m_trayIcon)
        m_trayIcon->setParent(nullptr);
}

// Can run twice, on aboutToQuit and from the destructor; the second time the pointers are null and
// delete does nothing. The rows die with the menu, so their pointers are cleared for the setters
// to test.
void TrayService::releaseWidgets()
{
    // The icon goes first, because it refers to the menu as its context menu without owning it.
    delete m_trayIcon;
    m_trayIcon = nullptr;
    delete m_menu;
    m_menu = nullptr;
    m_themeLight = m_themeDark = m_themeAuto = nullptr;
    m_globalMouseRow = nullptr;
    m_updateRow = nullptr;
    m_backgroundSeparator = m_backgroundStatusRow = m_stopBackgroundRow = nullptr;
    m_stopReplayRow = m_stopReplaySeparator = nullptr;
}

QIcon TrayService::idleIcon() const
{
    return shell::isDevBuild() ? IconFactory::appLogoIconWithDevBadge() : IconFactory::appLogoIcon();
}

void TrayService::initialize()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCWarning(txService) << "System tray unavailable on this platform";
        markIconShown();  // nothing to wait for
        return;
    }
    if (m_trayIcon)
        return;
    m_trayIcon = new QSystemTrayIcon(this);
    // Icon and menu go while the event loop still runs; the service itself
    // outlives the application object.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TrayService::releaseWidgets);
    m_trayIcon->setIcon(idleIcon());

    // Has to precede buildMenu(), which calls setBackgroundMode() and so sets a tooltip composed
    // from m_baseTooltip.
    updateBaseTooltip();
    m_trayIcon->setToolTip(m_baseTooltip);

    buildMenu();
    m_trayIcon->setContextMenu(m_menu);
    // After the application has installed the new translator.
    connect(&ConfigManager::instance(), &ConfigManager::languageChanged, this, &TrayService::rebuildForLanguage,
            Qt::QueuedConnection);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Q_EMIT captureRegionRequested();
        else if (reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT openHistoryRequested();
    });
    // Taken before show(), which is what may create the window. One that is found afterwards but
    // is not in this list is taken for ours.
    const QList<QWidget*> before = iconWindowsOfQt();
    m_trayIcon->show();
    watchIconPaint(before);
    qCInfo(txService) << "System tray initialized · 5 groups";
}

// Finds the window that show() added and filters the events of both the widget and its native
// window, since the paint event goes to the first and the expose event to the second.
void TrayService::watchIconPaint(const QList<QWidget*>& before)
{
    // Where the host embeds a window of ours (XEmbed), Qt draws the icon into
    // it; a host that draws the icon itself (over D-Bus) has no such window
    // here, and nothing is to be waited for.
    for (QWidget* w : iconWindowsOfQt()) {
        if (!before.contains(w)) {
            m_iconWidget = w;
            break;
        }
    }
    // Without a native window there is no exposure to watch, so the wait ends here, still inside
    // initialize(). Listeners connected later have to ask isIconShown().
    if (!m_iconWidget || !m_iconWidget->windowHandle()) {
        m_iconWidget = nullptr;
        markIconShown();
        return;
    }
    m_iconWindow = m_iconWidget->windowHandle();
    m_iconWidget->installEventFilter(this);
    m_iconWindow->installEventFilter(this);
    // A host that keeps the icon hidden (an overflow area) never shows it.
    QTimer::singleShot(kIconShownWaitMs, this, [this] { markIconShown(); });
}

// Observes and swallows nothing: the base class's result is returned. Several events can queue
// markIconShown() before the first queued call runs; the later calls find the flag set and return.
bool TrayService::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_iconShown && m_iconWidget) {
        const bool paint = watched == m_iconWidget && event->type() == QEvent::Paint;
        const bool expose = watched == m_iconWindow && event->type() == QEvent::Expose;
        if (paint)
            m_iconPainted = true;
        // The picture is in the slot after a paint inside the host, or after
        // the host's exposure of a window painted before it took it in (Qt
        // then puts the picture it holds on the screen without a paint). A
        // paint on the root, before the host has the window, does not count.
        // Queued: the pixels reach the screen once this event is handled.
        if ((paint || (expose && m_iconPainted)) && winquery::isInsideAnotherWindow(m_iconWidget->winId()))
            QMetaObject::invokeMethod(this, &TrayService::markIconShown, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

// Ends the wait by whichever way comes first: no tray, no embedded window, a picture seen by
// eventFilter(), or the timer. Later calls return at once, so the signal goes out a single time.
void TrayService::markIconShown()
{
    if (m_iconShown)
        return;
    // Set before the signal, so a slot that asks isIconShown() gets true.
    m_iconShown = true;
    if (m_iconWidget)
        m_iconWidget->removeEventFilter(this);
    if (m_iconWindow)
        m_iconWindow->removeEventFilter(this);
    m_iconWidget = nullptr;
    m_iconWindow = nullptr;
    Q_EMIT iconShown();
}

void TrayService::showMessage(const QString& title, const QString& text)
{
    ToastNotification::notify(title, text);
}

void TrayService::updateBaseTooltip()
{
    // The region key is named only where it works outside the program.
    const QString keys =
        keylevel::unshifted(ConfigManager::instance().captureRegionHotkey()).toString(QKeySequence::PortableText);
    // Assigned afresh, so the prefix below is added once however often this runs. The caller puts
    // the text on the icon.
    m_baseTooltip = ui::globalKeyHeld(keys) ? tr("Tessary · %1 截图").arg(keys) : tr("Tessary · 右键点图标截图");
    if (shell::isDevBuild())
        m_baseTooltip.prepend(QStringLiteral("[DEV] "));
}

void TrayService::rebuildForLanguage()
{
    if (!m_trayIcon || !m_menu)
        return;
    QMenu* old = m_menu;
    // buildMenu() returns at once while m_menu is set.
    m_menu = nullptr;
    m_menuHotkeyIds.clear();
    buildMenu();
    m_trayIcon->setContextMenu(m_menu);
    // Has to precede setBackgroundMode(), which composes the icon's tooltip from m_baseTooltip.
    // The mode passed is the stored one, so no second toast appears. The recording text comes last
    // because it replaces the tooltip whole.
    updateBaseTooltip();
    setBackgroundMode(m_backgroundMode);
    if (m_recording)
        m_trayIcon->setToolTip(tr("Tessary · 正在录制"));
    // It may be open right now: it goes once its event is handled.
    old->deleteLater();
}

// Adds the rows from top to bottom, so the order of the statements is the order on the screen.
// Rows that mirror state are created and then run through their own setter with the stored value,
// so state reported before the menu existed shows up too.
void TrayService::buildMenu()
{
    if (m_menu)
        return;
    m_menu = new ui::KeyMenu();
    applyMenuStyle();
    // The menu is the context: a rebuilt menu leaves no old subscriptions.
    ui::subscribeTheme(m_menu, [this] {
        applyMenuStyle();
        applyMenuIcons();
    });

    const auto addRows = [this](QMenu* menu, const auto& rows) {
        for (const PlainRow& r : rows) {
            QAction* row = addMenuRow(menu, tr(r.text), r.hotkeyId);
            setIconKind(row, r.icon);
            if (r.tooltip)
                row->setToolTip(tr(r.tooltip));
            connect(row, &QAction::triggered, this, r.signal);
        }
    };

    // Header: the logo in full colour although the row is disabled.
    QIcon logo = IconFactory::appLogoIcon();
    // Qt greys the icon of a disabled row unless it holds pixmaps for the Disabled mode, so the
    // normal pixmap of each size is registered for that mode as well.
    const QList<QSize> sizes = logo.availableSizes(QIcon::Normal);
    for (const QSize& size : sizes)
        logo.addPixmap(logo.pixmap(size, 1.0, QIcon::Normal), QIcon::Disabled);
    QAction* header = m_menu->addAction(logo, tr("Tessary · v%1").arg(QCoreApplication::applicationVersion()));
    header->setEnabled(false);
    m_menu->addSeparator();

    m_backgroundStatusRow = m_menu->addAction(tr("⏺ 后台模式运行中（AI 隔离桌面）"));
    m_backgroundStatusRow->setEnabled(false);
    m_backgroundStatusRow->setToolTip(
        tr("AI 已创建一个独立桌面并在其中运行应用。该桌面不显示在屏幕上，里面的程序碰不到你的鼠标/键盘/焦点。"));
    m_stopBackgroundRow = m_menu->addAction(tr("停止后台模式"));
    setIconKind(m_stopBackgroundRow, Kind::Stop);
    m_stopBackgroundRow->setToolTip(tr("销毁隐藏桌面，并终止其中启动的所有进程（含子进程）"));
    connect(m_stopBackgroundRow, &QAction::triggered, this, &TrayService::stopBackgroundModeRequested);
    m_backgroundSeparator = m_menu->addSeparator();
    setBackgroundMode(m_backgroundMode);

    // The text stays empty until setReplayActive() fills in the name. The separator must exist
    // before that call, which tests the row alone.
    m_stopReplayRow = m_menu->addAction(QString());
    setIconKind(m_stopReplayRow, Kind::Stop);
    connect(m_stopReplayRow, &QAction::triggered, this, &TrayService::stopReplayRequested);
    m_stopReplaySeparator = m_menu->addSeparator();
    setReplayActive(m_replayName);

    addRows(m_menu, kCaptureRows);
    QMenu* delayed = m_menu->addMenu(tr("延时截图"));
    setIconKind(delayed->menuAction(), Kind::Timer);
    for (int seconds : kDelays) {
        QAction* row = delayed->addAction(tr("%1 秒后").arg(seconds));
        setIconKind(row, Kind::Clock);
        connect(row, &QAction::triggered, this, [this, seconds] { Q_EMIT captureDelayedRequested(seconds); });
    }
    delayed->addSeparator();
    QAction* custom = delayed->addAction(tr("自定义…"));
    setIconKind(custom, Kind::Timer);
    connect(custom, &QAction::triggered, this, &TrayService::askCustomDelay);
    addRows(m_menu, kCaptureRows2);
    m_menu->addSeparator();

    addRows(m_menu, kHubRows);
    QMenu* pins = m_menu->addMenu(tr("钉图会话"));
    setIconKind(pins->menuAction(), Kind::Layers);
    addRows(pins, kPinsRows);
    pins->addSeparator();
    QAction* clearPins = pins->addAction(tr("清空所有钉图"));
    setIconKind(clearPins, Kind::Trash);
    connect(clearPins, &QAction::triggered, this, &TrayService::clearAllPinsRequested);
    m_menu->addSeparator();

    QAction* aiCaption = m_menu->addAction(tr("AI 工具"));
    aiCaption->setEnabled(false);
    QFont captionFont = aiCaption->font();
    // pointSizeF() is -1 for a font sized in pixels, which cannot be scaled this way. A font of 10
    // pt becomes 8.5 pt.
    if (captionFont.pointSizeF() > 0)
        captionFont.setPointSizeF(captionFont.pointSizeF() * 0.85);
    captionFont.setWeight(QFont::Bold);
    aiCaption->setFont(captionFont);
    addRows(m_menu, kAiRows);
    m_menu->addSeparator();

    ConfigManager& config = ConfigManager::instance();
    m_globalMouseRow = m_menu->addAction(tr("全局鼠标手势"));
    setIconKind(m_globalMouseRow, Kind::Hand);
    m_globalMouseRow->setCheckable(true);
    // Set before toggled is connected, so the initial state is not written back to the
    // configuration.
    m_globalMouseRow->setChecked(config.globalMouseEnabled());
    m_globalMouseRow->setToolTip(tr("启用后，在任何窗口上按 Alt + 鼠标键拖动即可触发截图操作"));
    updateGlobalMouseRowText();
    // A click writes the setting, and the change signal then finds the row already in that state
    // and stops. A change made elsewhere goes the other way: the signal checks the row, and
    // toggled refreshes its text.
    connect(m_globalMouseRow, &QAction::toggled, this, [this](bool checked) {
        updateGlobalMouseRowText();
        ConfigManager::instance().setGlobalMouseEnabled(checked);
    });
    connect(&config, &ConfigManager::globalMouseEnabledChanged, m_menu, [this](bool on) {
        if (m_globalMouseRow && m_globalMouseRow->isChecked() != on)
            m_globalMouseRow->setChecked(on);
    });

    buildThemeMenu(m_menu);
    addRows(m_menu, kAppRows);

    m_updateRow = m_menu->addAction(tr("检查更新"));
    setIconKind(m_updateRow, Kind::Refresh);
    // Decided at the click from the stored phase, so one connection serves both meanings of the
    // row.
    connect(m_updateRow, &QAction::triggered, this, [this] {
        if (m_updatePhase == UpdateService::Ready)
            Q_EMIT restartUpdateRequested();
        else
            Q_EMIT checkUpdateRequested();
    });
    setUpdatePhase(m_updatePhase, -1);

    if (Elevation::isSupported()) {
        QAction* admin = nullptr;
        if (Elevation::isRunningAsAdmin()) {
            admin = m_menu->addAction(tr("已以管理员身份运行"));
            admin->setEnabled(false);
        } else {
            admin = m_menu->addAction(tr("以管理员身份重启"));
            admin->setToolTip(tr("提权后，全局快捷键在以管理员运行的窗口（某些 IDE/终端等）上也能生效"));
            connect(admin, &QAction::triggered, this, &TrayService::restartAsAdminRequested);
        }
        setIconKind(admin, Kind::Shield);
    }
    m_menu->addSeparator();

    QAction* quit = m_menu->addAction(tr("退出"));
    setIconKind(quit, Kind::Close);
    connect(quit, &QAction::triggered, this, &TrayService::quitRequested);

    // Has to follow the last setIconKind(): a row marked later would have no icon until the next
    // theme change.
    applyMenuIcons();

    const QStringList missing = missingHotkeyRows();
    for (const QString& id : missing)
        qCWarning(txService).noquote() << "托盘菜单漏标快捷键 · 登记表说它有入口,菜单里却没有 ·"
                                       << QStringLiteral("\"%1\"").arg(id);
}

// The dialog starts at 5 and accepts 1 to 60 in steps of 1. On cancel ok is false and nothing is
// requested.
void TrayService::askCustomDelay()
{
    bool ok = false;
    const int seconds =
        QInputDialog::getInt(nullptr, tr("延时截图"), tr("延时秒数 (1-60):"), 5, 1, 60, 1, &ok);
    if (ok)
        Q_EMIT captureDelayedRequested(seconds);
}

// A click changes the configuration, and themeChanged then brings the check marks in line, also
// when the theme is changed elsewhere. The group and that subscription belong to the menu and go
// with it.
void TrayService::buildThemeMenu(QMenu* menu)
{
    QMenu* themes = menu->addMenu(tr("主题"));
    setIconKind(themes->menuAction(), Kind::Palette);
    m_themeGroup = new QActionGroup(menu);
    m_themeGroup->setExclusive(true);
    const auto addTheme = [this, themes](const QString& text, const QString& key) {
        QAction* row = themes->addAction(text);
        row->setCheckable(true);
        row->setData(key);
        m_themeGroup->addAction(row);
        // Unlike toggled, triggered is not emitted by setChecked(), so syncing the check marks
        // does not call setTheme() again.
        connect(row, &QAction::triggered, this, [key] { ConfigManager::instance().setTheme(key); });
        return row;
    };
    m_themeLight = addTheme(tr("亮色"), QStringLiteral("light"));
    m_themeDark = addTheme(tr("暗色"), QStringLiteral("dark"));
    themes->addSeparator();
    m_themeAuto = addTheme(tr("跟随系统"), QStringLiteral("auto"));
    syncThemeMenuCheckedState();
    connect(&ConfigManager::instance(), &ConfigManager::themeChanged, menu,
            [this] { syncThemeMenuCheckedState(); });
}

void TrayService::syncThemeMenuCheckedState()
{
    const QString theme = ConfigManager::instance().theme();
    // An exclusive group always keeps one row checked; an unknown stored
    // theme must show none, so exclusivity is lifted while we set the rows.
    if (m_themeGroup)
        m_themeGroup->setExclusive(false);
    for (QAction* row : {m_themeLight, m_themeDark, m_themeAuto}) {
        if (row)
            row->setChecked(row->data().toString() == theme);
    }
    if (m_themeGroup)
        m_themeGroup->setExclusive(true);
}

void TrayService::updateGlobalMouseRowText()
{
    if (!m_globalMouseRow)
        return;
    const QString base = tr("全局鼠标手势");
    // QMenu draws the text after a tab in the shortcut column, so the mark stands at the right.
    m_globalMouseRow->setText(m_globalMouseRow->isChecked() ? base + QStringLiteral("\t✓") : base);
}

// Keeps the phase even without a menu, for buildMenu() and the click handler. A value outside 0 to
// 5 leaves the row as it was. Checking, downloading and installing disable the row, so it cannot
// be triggered then.
void TrayService::setUpdatePhase(UpdateService::Phase phase, int pct)
{
    m_updatePhase = phase;
    if (!m_updateRow || int(phase) < 0 || int(phase) > 5)
        return;
    QString text;
    bool enabled = true;
    switch (phase) {
    case UpdateService::Idle:
    case UpdateService::Available:
        text = tr("检查更新");
        break;
    case UpdateService::Checking:
        text = tr("正在检查更新…");
        enabled = false;
        break;
    case UpdateService::Downloading:
        // A negative percentage is shown as 0. With 37 the text ends in "37%", since the last
        // percent sign is not a placeholder.
        text = tr("下载更新中 %1%").arg(qMax(0, pct));
        enabled = false;
        break;
    case UpdateService::Ready:
        text = tr("重启更新 ✓");
        break;
    case UpdateService::Installing:
        text = tr("正在安装…");
        enabled = false;
        break;
    }
    m_updateRow->setText(text);
    m_updateRow->setEnabled(enabled);
}

void TrayService::setBackgroundMode(bool on)
{
    // Compared before the member is overwritten, so the toast marks the step from off to on.
    // buildMenu() and rebuildForLanguage() pass the stored value and stay silent.
    const bool turningOn = on && !m_backgroundMode;
    m_backgroundMode = on;
    for (QAction* row : {m_backgroundStatusRow, m_stopBackgroundRow, m_backgroundSeparator}) {
        if (row)
            row->setVisible(on);
    }
    if (m_trayIcon)
        m_trayIcon->setToolTip(on ? m_baseTooltip + tr(" · 后台模式运行中") : m_baseTooltip);
    if (turningOn)
        showMessage(tr("后台模式已启动"),
                    tr("AI 创建了一个独立桌面并在其中运行应用。它碰不到你的鼠标/键盘/焦点；可在托盘菜单里随时停止。"));
}

// An empty name means that no replay runs, and hides the row together with its separator. The name
// is stored before the test, so a replay reported earlier gets its row once the menu is built.
void TrayService::setReplayActive(const QString& workflowName)
{
    m_replayName = workflowName;
    if (!m_stopReplayRow)
        return;
    m_stopReplayRow->setText(tr("停止回放「%1」").arg(workflowName));
    m_stopReplayRow->setVisible(!workflowName.isEmpty());
    m_stopReplaySeparator->setVisible(!workflowName.isEmpty());
}

void TrayService::setRecordingActive(bool active)
{
    if (!m_trayIcon || active == m_recording)
        return;
    m_recording = active;
    m_trayIcon->setIcon(active ? IconFactory::appLogoIconWithRecordingBadge() : idleIcon());
    m_trayIcon->setToolTip(active ? tr("Tessary · 正在录制") : m_baseTooltip);
}

}  // namespace tessary
