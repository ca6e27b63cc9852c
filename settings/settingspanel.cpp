/*
 * Builds the settings page: a tab strip over a stack of scrolling tabs, a bottom bar, and a head
 * widget handed out by signal. The constructor makes the frame at once and queues each tab as a
 * repeating part, with joinTabs() as the last part to wire the tabs, load stored values and select
 * the general tab. showTab() finishes any outstanding build before onCategoryChanged() moves the
 * stack. A tab's id is also its index in tabSpecs(), m_tabButtons, m_tabs and the stack, so all
 * four must keep one order. refreshTheme() recomputes the style sheets and theme-coloured icons.
 */
#include "settings/settingspanel.h"

#include "core/configmanager.h"
#include "settings/abouttab.h"
#include "settings/aitab.h"
#include "settings/capturetab.h"
#include "settings/generaltab.h"
#include "settings/pintab.h"
#include "settings/privacytab.h"
#include "settings/settingsbuilders.h"
#include "core/logging.h"
#include "shell/updateservice.h"
#include "ui/button.h"
#include "ui/controlid.h"
#include "ui/floatingnotice.h"
#include "ui/formrow.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/qsstemplate.h"
#include "ui/switch.h"
#include "ui/wheelguard.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Raised in the constructor and lowered in the destructor. Widgets live on the GUI thread alone,
// so a plain int is enough.
int g_liveInstances = 0;

// The prefix is UTF-8 and ends in a space; showInlineToast() trims that space off to get the bare
// glyph. The time is in milliseconds.
struct ToastKind {
    const char* prefix;
    ui::Role role;
    int ms;
};

ToastKind toastKind(SettingsPanel::InlineToastType kind)
{
    // The kind may come from a tab's notice signal as a plain int cast to the enum, so a value
    // outside the enum can get here. It matches no case and leaves the switch like Info does, for
    // the return at the end.
    switch (kind) {
    case SettingsPanel::Success: return {"✓ ", ui::Role::Success, 3000};
    // Errors stay up for 8 seconds against 3 for the rest, which leaves time to read a reason or
    // select its text.
    case SettingsPanel::Error: return {"✗ ", ui::Role::Danger, 8000};
    case SettingsPanel::Warning: return {"⚠ ", ui::Role::Warning, 3000};
    case SettingsPanel::Info: break;
    }
    return {"ℹ ", ui::Role::Info, 3000};
}

}  // namespace

// Tables ------------------------------------------------------------------

const QList<SettingsPanel::TabSpec>& SettingsPanel::tabSpecs()
{
    // The rows must stand in the order of the Tab values, counted from 0: the constructor compares
    // an id with the number of tabs made so far, and onCategoryChanged() reads the row at the
    // stack's index. The texts are only marked for translation here, because the list is built
    // once; tr() runs where each is shown.
    static const QList<TabSpec> specs = {
        {TabGeneral, "general", QT_TR_NOOP("通用"), QT_TR_NOOP("通用 —— 外观、启动行为与文件关联")},
        {TabHotkeys, "hotkeys", QT_TR_NOOP("快捷键"), QT_TR_NOOP("快捷键 —— 11 条全局热键 + 操作流绑定")},
        {TabCapture, "capture", QT_TR_NOOP("截图与输出"),
         QT_TR_NOOP("截图与输出 —— 从框选到落盘、上传、识字的整条链路")},
        {TabPin, "pin", QT_TR_NOOP("钉图"), QT_TR_NOOP("钉图 —— 贴在桌面上那些浮窗的默认样子与行为")},
        {TabAI, "ai", QT_TR_NOOP("AI"), QT_TR_NOOP("AI —— 模型服务（AI 服务配置档）与网络代理")},
        {TabPrivacy, "privacy", QT_TR_NOOP("隐私与数据"),
         QT_TR_NOOP("隐私与数据 —— 东西存在哪、留多久、什么时候联网")},
        {TabAbout, "about", QT_TR_NOOP("关于"), QT_TR_NOOP("关于 —— 版本、构建信息与开源依赖")},
    };
    return specs;
}

// Counts panels whose constructor has started and whose destructor has not yet finished, so a
// panel still building its tabs is included.
int SettingsPanel::liveInstanceCount()
{
    return g_liveInstances;
}

// Construction ------------------------------------------------------------

// The page's own column holds the tab strip, the tabs' stack and the bottom
// bar; each tab scrolls on its own. Built in parts, the frame comes first,
// then a tab a part, then what joins the tabs together.
SettingsPanel::SettingsPanel(QWidget* parent, Build build)
    : ui::HubPage(ui::HubPage::Options::tabbed(QStringLiteral("SettingsPanel")), parent)
{
    ++g_liveInstances;
    // A second panel is only logged, not prevented: it goes on to build and work, and the count
    // falls again when either one is destroyed.
    if (g_liveInstances > 1)
        qCWarning(txConfig).noquote()
            << QStringLiteral("SettingsPanel 实例数 = %1 —— 入口收口被破坏了。设置只能有一份(两份 UI = 两份状态要同步),"
                              "请检查是不是又开了一条「另开一个设置窗」的路。")
                   .arg(g_liveInstances);

    QVBoxLayout* root = pageLayout();

    m_inlineToast = new QLabel(this);
    m_inlineToast->setObjectName(QStringLiteral("InlineToast"));
    // Notices can carry text from outside the program, such as paths or error messages; as plain
    // text, a "<" in them is shown and not read as markup.
    m_inlineToast->setTextFormat(Qt::PlainText);
    m_inlineToast->setWordWrap(true);
    m_inlineToast->setAlignment(Qt::AlignCenter);
    m_inlineToast->setContentsMargins(16, 8, 16, 8);
    m_inlineToast->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Floats over the foot of the tab pages: a result never pushes the tabs or
    // the controls under the pointer down.
    m_inlineNotice = new ui::FloatingNotice(m_inlineToast, this, ui::FloatingNotice::Edge::Bottom);

    // The page's style sheet first: the widgets built below are polished as
    // they join the page, not once more for a sheet set afterwards.
    setRestyle([this] { refreshTheme(); });
    // The order matters twice. The layout stacks what it is given from top to bottom, so the strip
    // and the stack go in before the bar; and buildTabStrip() anchors the notice made above and
    // creates the stack that makeTab() fills.
    buildTabStrip(root);
    buildBottomBar(root);
    buildHead();
    // A tab is made in its area, built a part a turn, and placed whole.
    for (const TabSpec& spec : tabSpecs())
        addRepeatingPart([this, id = int(spec.id)] {
            // True only on a tab's first turn. For id 2, two tabs exist at first, 2 <= 2 holds and
            // the third is made; on the next turn the size is 3 and the same tab is taken up
            // again.
            if (m_tabs.size() <= id)
                makeTab(Tab(id));
            m_tabs.at(id)->buildNextPart();
            // Returning true asks for another turn for this same tab; false ends it, and the next
            // tab's part can begin.
            if (!m_tabs.at(id)->isBuilt())
                return true;
            placeTab(m_tabs.at(id));
            return false;
        });
    // Queued after every tab's part, because joinTabs() uses the tab pointers without testing them
    // for null.
    addBuildPart([this] { joinTabs(); });
    completeUnlessInParts(build);
}

// Joins the finished tabs to the page and to each other, and must run once only: a second run
// would double each connection. Most requests are passed on as the panel's own signals for its
// owner to act on; those that concern another tab, and the data wipe, are handled here.
void SettingsPanel::joinTabs()
{
    connect(m_hotkeys, &HotkeysTab::hotkeysStored, this, &SettingsPanel::hotkeysChanged);
    connect(m_hotkeys, &HotkeysTab::workflowPageRequested, this, &SettingsPanel::workflowPageRequested);
    connect(m_hotkeys, &HotkeysTab::workflowRunRequested, this, &SettingsPanel::workflowRunRequested);
    connect(m_pins, &PinTab::pinsPageRequested, this, &SettingsPanel::pinsPageRequested);
    connect(m_ai, &AiTab::aiChatRequested, this, &SettingsPanel::aiChatRequested);
    connect(m_privacy, &PrivacyTab::historyPageRequested, this, &SettingsPanel::historyPageRequested);
    connect(m_privacy, &PrivacyTab::aiTabRequested, this, [this] { showTab(TabAI); });
    connect(m_privacy, &PrivacyTab::captureTabRequested, this, [this] { showTab(TabCapture); });
    connect(m_privacy, &PrivacyTab::wipeRequested, this, &SettingsPanel::onWipeLocalData);
    connect(m_about, &AboutTab::cheatsheetRequested, this, &SettingsPanel::cheatsheetRequested);
    connect(m_about, &AboutTab::mcpPageRequested, this, &SettingsPanel::mcpPageRequested);
    // The general and the privacy tab carry the same switch; the two never
    // disagree. Not with signals blocked: a switch moves its knob on its own
    // toggled signal. Setting the state a switch already has emits nothing,
    // so the pair cannot loop.
    ui::Switch* general = m_general->checkUpdateSwitch();
    ui::Switch* privacy = m_privacy->checkUpdateSwitch();
    // Copied once. The two connections below carry the checked state only, so enabling or
    // disabling the general switch later does not reach the privacy one.
    privacy->setEnabled(general->isEnabled());
    connect(general, &ui::Switch::toggled, privacy, &ui::Switch::setChecked);
    connect(privacy, &ui::Switch::toggled, general, &ui::Switch::setChecked);

    loadFromConfig();
    // Settings the tray and other windows change while the page is in view.
    ConfigManager& config = ConfigManager::instance();
    // A hidden page skips the change, since showEvent() reads the store again anyway. The zero
    // timer puts the reading off to a later turn of the event loop, after the code that changed
    // the setting has returned, and with this as its context it is dropped if the page is gone by
    // then.
    const auto follow = [this] {
        if (isVisible())
            QTimer::singleShot(0, this, &SettingsPanel::followStore);
    };
    connect(&config, &ConfigManager::themeChanged, this, follow);
    connect(&config, &ConfigManager::languageChanged, this, follow);
    connect(&config, &ConfigManager::copyAfterCaptureChanged, this, follow);
    connect(&config, &ConfigManager::saveAfterCaptureChanged, this, follow);
    connect(&config, &ConfigManager::globalMouseEnabledChanged, this, follow);
    connect(&config, &ConfigManager::networkProxyChanged, this, follow);
    // Needs every tab in place, which is why the index is first built here and not as the tabs are
    // made.
    buildSearchIndex();
    // Gives a page just built its first selection, subtitle and head. If showTab() forced the
    // build for the AI tab, the general tab is selected here first and the AI tab straight after,
    // when finishBuild() returns.
    onCategoryChanged(TabGeneral);
}

// The tabs are child widgets and are destroyed later, in the QWidget base destructor, so the
// pointers in m_tabs are still good while this body runs.
SettingsPanel::~SettingsPanel()
{
    // A capture must never outlive the page with the keyboard held.
    leaveTabs();
    --g_liveInstances;
}

// Makes the strip and also the empty stack beneath it. The notice has to exist already, as it is
// anchored to the stack on the last line.
void SettingsPanel::buildTabStrip(QVBoxLayout* root)
{
    auto* strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("SettingsTabs"));
    strip->setAttribute(Qt::WA_StyledBackground, true);
    auto* tabRow = new QHBoxLayout(strip);
    tabRow->setContentsMargins(16, 8, 16, 8);
    tabRow->setSpacing(2);
    for (const TabSpec& spec : tabSpecs()) {
        // "&" in a translated title is text, not a mnemonic.
        auto* b = new QPushButton(tr(spec.title).replace(QLatin1Char('&'), QStringLiteral("&&")), strip);
        b->setFlat(true);
        b->setObjectName(QStringLiteral("SettingsTab"));
        // Built from the fixed key and not from the title, so it stays the same in every language:
        // the hotkeys tab gets "settings-tab-hotkeys".
        ui::setControlId(b, QStringLiteral("settings-tab-") + QLatin1String(spec.key));
        b->setFixedHeight(28);
        b->setCursor(Qt::PointingHandCursor);
        // A click on the strip leaves the keyboard focus where it was, and Tab steps over these
        // buttons.
        b->setFocusPolicy(Qt::NoFocus);
        const Tab id = spec.id;
        connect(b, &QPushButton::clicked, this, [this, id] { showTab(id); });
        tabRow->addWidget(b);
        // The position in this list is the tab's row; refreshTabSelection() compares it with
        // m_currentTab.
        m_tabButtons << b;
    }
    tabRow->addStretch(1);
    root->addWidget(strip);

    m_stack = new QStackedWidget(this);
    // The stretch factor gives the stack all spare height, so the strip and the bottom bar keep
    // their own.
    root->addWidget(m_stack, 1);
    m_inlineNotice->setAnchor(m_stack);
}

// Makes the scroll area and an unfinished tab inside it, appending one to the stack and the other
// to m_tabs. Both appends happen once per call, which keeps the two lists at the same index; the
// caller must therefore make the tabs in id order. The area does not manage the tab's size until
// placeTab() hands it over.
void SettingsPanel::makeTab(Tab id)
{
    // The area is styled and in place before the tab is made in it: the
    // tab's widgets are styled once, as they are made, not again when it
    // moves into a styled page.
    QScrollArea* area = makeScrollArea(QStringLiteral("SettingsTabScroll"), nullptr);
    area->setStyleSheet(scrollAreaStyle());
    m_stack->addWidget(area);
    QWidget* host = area->viewport();
    constexpr ui::Build parts = ui::Build::InParts;
    SettingsTab* tab = nullptr;
    // Each case also fills the typed pointer that joinTabs() and refreshTheme() use. A new Tab
    // value needs a case here as well as a row in tabSpecs(): without one, tab stays null and is
    // dereferenced below.
    switch (id) {
    case TabGeneral: tab = m_general = new GeneralTab(host, parts); break;
    case TabHotkeys: tab = m_hotkeys = new HotkeysTab(host, parts); break;
    case TabCapture: tab = m_capture = new CaptureTab(host, parts); break;
    case TabPin: tab = m_pins = new PinTab(host, parts); break;
    case TabAI: tab = m_ai = new AiTab(host, parts); break;
    case TabPrivacy: tab = m_privacy = new PrivacyTab(host, parts); break;
    case TabAbout: tab = m_about = new AboutTab(host, parts); break;
    }
    m_tabs << tab;
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    tab->setAttribute(Qt::WA_StyledBackground, true);
    connect(tab, &SettingsTab::notice, this,
            [this](const QString& text, int kind) { showInlineToast(text, InlineToastType(kind)); });
    // Before there is a search model, a change of rows is let pass: joinTabs() indexes all the
    // tabs once they are complete. After that, each change rebuilds the whole index.
    connect(tab, &SettingsTab::searchRowsChanged, this, [this] {
        if (m_searchModel)
            buildSearchIndex();
    });
}

// Called once per tab, when its last part is built. setWidget() makes the scroll area the tab's
// owner, so the tab must not be deleted separately.
void SettingsPanel::placeTab(SettingsTab* tab)
{
    // Its area takes it whole, sized to it as a tab made at once.
    auto* area = qobject_cast<QScrollArea*>(m_stack->widget(int(m_tabs.indexOf(tab))));
    area->setWidget(tab);
    // Reading the page with the wheel never changes a setting, focused or not.
    ui::guardWheel(tab, ui::WheelPolicy::PageAlwaysScrolls);
}

// Tells every tab made so far to let go of what it holds, not just the one in view. It runs on a
// tab switch, on hiding, on loss of the active window and on destruction, often with nothing to
// end, so a tab's leave() must bear being called at any time and repeatedly.
void SettingsPanel::leaveTabs()
{
    for (SettingsTab* tab : std::as_const(m_tabs))
        tab->leave();
}

void SettingsPanel::buildBottomBar(QVBoxLayout* root)
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("SettingsBottomBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);

    auto* reset = new ui::Button(tr("恢复默认"), ui::Button::Variant::Ghost, bar);
    reset->setLeadingIcon(IconFactory::Kind::RotateCw);
    ui::setControlId(reset, QStringLiteral("settings-reset"));
    reset->setToolTip(tr("把全部设置项恢复成全新安装时的样子，执行前会先列出清单问你一次。上传设置连同它的密钥也会恢复；"
                         "界面语言、AI 配置档、各档 API Key、网络代理和 MCP 权限开关保持不变。"));
    connect(reset, &QPushButton::clicked, this, &SettingsPanel::onResetDefaultsClicked);
    row->addWidget(reset);
    row->addStretch(1);

    // One row per button at the right of the bar. The object name picks the button's rule in
    // baseStyleSheet(), while the name becomes its control id; text and tip are marked here and
    // translated in the loop.
    struct Spec {
        const char* text;
        const char* object;
        const char* name;
        const char* tip;
        void (SettingsPanel::*slot)();
    };
    // The order here is the order on the bar, from left to right.
    const Spec specs[] = {
        {QT_TR_NOOP("取消"), "GhostButton", "settings-cancel", QT_TR_NOOP("丢弃这次还没保存的改动，回到控制中心"),
         &SettingsPanel::onCancelClicked},
        {QT_TR_NOOP("应用"), "SecondaryButton", "settings-apply", QT_TR_NOOP("保存改动并留在设置页"),
         &SettingsPanel::onApplyClicked},
        {QT_TR_NOOP("确定"), "PrimaryButton", "settings-ok", QT_TR_NOOP("保存改动并回到控制中心"),
         &SettingsPanel::onOkClicked},
    };
    for (const Spec& s : specs) {
        auto* b = new QPushButton(tr(s.text), bar);
        b->setObjectName(QLatin1String(s.object));
        ui::setControlId(b, QLatin1String(s.name));
        b->setToolTip(tr(s.tip));
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, s.slot);
        // Compared as text, because two equal string literals need not share one address.
        if (qstrcmp(s.object, "PrimaryButton") == 0)
            b->setDefault(true);
        row->addWidget(b);
    }
    root->addWidget(bar);
}

// Builds the widget that onCategoryChanged() offers through headWidgetChanged. It is in none of
// the page's layouts and starts hidden; otherwise it would be drawn over the page's top left
// corner until someone takes it.
void SettingsPanel::buildHead()
{
    m_headWidget = new QWidget(this);
    m_headWidget->hide();
    auto* row = new QHBoxLayout(m_headWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_search = new QLineEdit(m_headWidget);
    m_search->setObjectName(QStringLiteral("SettingsSearch"));
    m_search->setPlaceholderText(tr("搜索设置项…"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(tr("搜索设置项"));
    m_search->setToolTip(tr("搜设置项的标题与说明文字，选中后直接跳到那一行"));
    m_search->setFixedWidth(200);
    // The action is kept because its icon is drawn in a colour fixed at this moment;
    // refreshTheme() has to replace it when the theme changes.
    m_searchAction = m_search->addAction(IconFactory::make(IconFactory::Kind::Search, ui::c(ui::Role::TextSecondary), 14),
                                         QLineEdit::LeadingPosition);
    row->addWidget(m_search);

    // Shown on the about tab only; the tab switch shows and hides it.
    m_aboutGroup = new QWidget(m_headWidget);
    auto* about = new QHBoxLayout(m_aboutGroup);
    about->setContentsMargins(0, 0, 0, 0);
    about->setSpacing(8);
    auto* copyInfo = new ui::Button(tr("复制构建信息"), ui::Button::Variant::Default, m_aboutGroup);
    copyInfo->setLeadingIcon(IconFactory::Kind::Copy);
    copyInfo->setAccessibleName(tr("复制构建信息"));
    copyInfo->setToolTip(tr("把版本、构建日期、Qt 版本、提交与平台一次复制走"));
    // m_about is read at the click, not now: the about tab does not exist yet when the head is
    // built. The button's group stays hidden until that tab is selected.
    connect(copyInfo, &QPushButton::clicked, this, [this] { m_about->copyBuildInfoToClipboard(); });
    about->addWidget(copyInfo);
    auto* check = new ui::Button(tr("检查更新"), ui::Button::Variant::Default, m_aboutGroup);
    check->setLeadingIcon(IconFactory::Kind::Refresh);
    check->setAccessibleName(tr("检查更新"));
    check->setToolTip(tr("发一次 GET 请求读 update.json，请求头 User-Agent 里只有程序名和版本号"));
    connect(check, &QPushButton::clicked, this, [this] {
        UpdateService::instance().checkManually();
        showInlineToast(tr("正在检查更新…"), Info);
    });
    about->addWidget(check);
    m_aboutGroup->hide();
    row->addWidget(m_aboutGroup);

    auto* config = new ui::Button(tr("打开 config.ini"), ui::Button::Variant::Default, m_headWidget);
    config->setLeadingIcon(IconFactory::Kind::FileText);
    config->setAccessibleName(tr("打开 config.ini"));
    config->setToolTip(tr("在文件管理器里定位到配置文件 —— 界面上没有的项也都在里面"));
    connect(config, &QPushButton::clicked, this, &SettingsPanel::configFileRequested);
    row->addWidget(config);

    // textEdited is sent for the user's edits and not for setText(), so code that fills the field
    // does not start a search.
    connect(m_search, &QLineEdit::textEdited, this, &SettingsPanel::onSearchEdited);
}

// Tabs ----------------------------------------------------------------------

void SettingsPanel::showTab(Tab tab)
{
    showTab(int(tab));
}

// The way in for callers, at any stage of the build. Calling onCategoryChanged() directly would
// silently do nothing for a tab whose area has not been made.
void SettingsPanel::showTab(int tab)
{
    // A tab asked for is there, whatever idle time had built so far.
    finishBuild();
    onCategoryChanged(tab);
}

// Shows a row that already has an area in the stack. Choosing the current row again ends no
// capture, but it still sends the subtitle and the head once more, so a receiver can be brought up
// to date that way.
void SettingsPanel::onCategoryChanged(int row)
{
    // The stack grows by one area per tab made: with three areas in it, rows 0 to 2 pass and row 3
    // is ignored. The same bound keeps the lookup in tabSpecs() within its rows.
    if (row < 0 || !m_stack || row >= m_stack->count())
        return;
    // Another tab ends a capture as Esc does: the keyboard is never left held.
    if (row != m_currentTab)
        leaveTabs();
    // Set before refreshTabSelection(), which reads it to decide which button to mark.
    m_currentTab = row;
    m_stack->setCurrentIndex(row);
    refreshTabSelection();
    Q_EMIT subtitleChanged(tr(tabSpecs().at(row).subtitle));
    // Done before the head is announced, so whoever takes the head gets it with the right buttons
    // showing.
    if (m_aboutGroup)
        m_aboutGroup->setVisible(row == TabAbout);
    Q_EMIT headWidgetChanged(m_headWidget);
}

// Marks the current tab with a style sheet on the button itself, which outranks the page's. The
// colours are written into that text, so it has to run again after a theme change as well as after
// a tab switch.
void SettingsPanel::refreshTabSelection()
{
    const QString selected =
        QStringLiteral("QPushButton#SettingsTab{background-color:%1;color:%2;border:none;border-radius:%3px;"
                       "font-size:%4px;font-weight:bold;padding-top:0px;padding-right:%5px;padding-bottom:0px;"
                       "padding-left:%5px;}")
            .arg(ui::rgba(ui::c(ui::Role::AccentSoft)), ui::c(ui::Role::BrandBright).name())
            .arg(4)
            .arg(13)
            .arg(12);
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        QPushButton* b = m_tabButtons.at(i);
        const bool current = i == m_currentTab;
        // An empty sheet takes the mark off again and lets the page's SettingsTab rule show
        // through.
        b->setStyleSheet(current ? selected : QString());
        // Puts the selection into words for screen readers, which cannot tell it from the colour
        // and the bold type.
        b->setAccessibleDescription(current ? tr("当前显示的设置页") : tr("切换到这一页设置"));
    }
}

// Shows one message at the foot of the tabs. There is a single label, so a new message replaces
// the text and colours of the one before; nothing is queued.
void SettingsPanel::showInlineToast(const QString& text, InlineToastType kind)
{
    if (!m_inlineToast)
        return;
    const ToastKind k = toastKind(kind);
    const QColor color = ui::c(k.role);
    QColor edge = color;
    // An alpha of 110 out of 255 makes the border about 43 percent opaque. It goes through
    // ui::rgba() below because QColor::name() gives only the red, green and blue parts.
    edge.setAlpha(110);
    m_inlineToast->setStyleSheet(
        QStringLiteral("QLabel#InlineToast{background:%1;color:%2;border:1px solid %3;border-radius:%4px;"
                       "padding-top:%5px;padding-right:%6px;padding-bottom:%5px;padding-left:%6px;"
                       "font-size:%7px;font-weight:normal;}")
            .arg(ui::rgba(ui::soft(k.role)), color.name(), ui::rgba(edge))
            .arg(4)
            .arg(8)
            .arg(16)
            .arg(12));
    const QString prefix = QString::fromUtf8(k.prefix);
    // Keeps a caller's own glyph from being doubled. With Success, "✓ Saved" stays as it is and
    // "Saved" becomes "✓ Saved"; a text that starts with another kind's glyph still gets the
    // prefix.
    const QString glyph = prefix.trimmed();
    m_inlineToast->setText(text.startsWith(glyph) ? text : prefix + text);
    m_inlineNotice->showFor(k.ms);
}

// Events ------------------------------------------------------------------

void SettingsPanel::showEvent(QShowEvent* event)
{
    // Other screens (the MCP page, the recording page, the tray) store
    // settings this page shows; it shows them as they are now.
    followStore();
    ui::HubPage::showEvent(event);
}

void SettingsPanel::hideEvent(QHideEvent* event)
{
    // A hidden page can no longer show that it is waiting for a key, so a capture must not go on
    // behind it.
    leaveTabs();
    ui::HubPage::hideEvent(event);
}

void SettingsPanel::changeEvent(QEvent* event)
{
    // Qt sends this event both when the window becomes active and when it stops being so; the
    // second test picks out the loss, as when the user switches to another program in the middle
    // of a capture.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        leaveTabs();
    ui::HubPage::changeEvent(event);
}

// Style -------------------------------------------------------------------

QString SettingsPanel::scrollAreaStyle()
{
    // The @name@ markers are filled on each call, so the result fits the theme of that moment and
    // must be asked for again after a change. The rule with two ">" steps reaches the tab inside
    // the viewport and makes it transparent, letting the area's canvas colour through.
    ui::QssTemplate t(
        "QScrollArea{background:@surfaceCanvas@;border:none;}"
        "QScrollArea>QWidget>QWidget{background:transparent;}"
        "QScrollBar:vertical{width:10px;background:transparent;margin:2px;}"
        "QScrollBar:horizontal{height:10px;background:transparent;margin:2px;}"
        "QScrollBar::handle:vertical{background:@borderStrong@;border-radius:@radiusSm@px;min-height:28px;}"
        "QScrollBar::handle:horizontal{background:@borderStrong@;border-radius:@radiusSm@px;min-width:28px;}"
        "QScrollBar::handle:hover{background:@textDisabled@;}"
        "QScrollBar::add-line,QScrollBar::sub-line{width:0px;height:0px;border:none;background:none;}"
        "QScrollBar::add-page,QScrollBar::sub-page{background:none;}");
    return t.fillTokens();
}

// The rules for the page and for what the tabs put in it. Most are bound to object names, so
// renaming a widget without its rule here drops its look with no error. An id selector outranks a
// plain type selector wherever it stands, so QPushButton#PrimaryButton keeps its own padding
// despite the general QPushButton rule.
QString SettingsPanel::baseStyleSheet()
{
    // The recording rule depends on a dynamic property. Qt does not restyle a widget when such a
    // property changes, so code that sets it must also repolish the button.
    ui::QssTemplate t(
        "QWidget#SettingsPanel{background:@surfaceCanvas@;border:none;}"
        "QFrame#SettingsTabs{background:@surfaceCanvas@;border:none;border-bottom:1px solid @border@;}"
        "QPushButton#SettingsTab{background:transparent;color:@textSecondary@;border:none;font-size:@fontBody@px;"
        "border-radius:@radiusSm@px;padding:0px @spaceMd@px;}"
        "QPushButton#SettingsTab:hover{background:@hoverOverlay@;color:@textPrimary@;}"
        "QLabel#SectionTitle{color:@textPrimary@;font-size:@fontHeadline@px;font-weight:bold;}"
        "QLabel#SectionSub{color:@textSecondary@;font-size:@fontSmall@px;margin-bottom:18px;}"
        "QLabel#FormLabel{color:@textPrimary@;font-size:@fontBody@px;}"
        "QLabel#HintLabel{color:@textSecondary@;font-size:@fontSmall@px;}"
        "QLabel#AiSectionTitle{color:@textPrimary@;font-size:@fontMedium@px;font-weight:bold;}"
        "QLabel#ShieldLabel{color:@textSecondary@;font-size:@fontSmall@px;}"
        "QFrame#HotkeyTable{background:transparent;border:none;}"
        "QLabel#HotkeyName{color:@textPrimary@;font-size:@fontBody@px;font-weight:bold;}"
        "QLabel#HotkeyDesc{color:@textSecondary@;font-size:@fontCaption@px;}"
        "QPushButton#HotkeyButton{background:@surfaceOverlay@;color:@textPrimary@;border:1px solid @border@;"
        "border-radius:@radiusControl@px;padding:0px 10px;font-family:'JetBrains Mono', Consolas, monospace;"
        "font-size:@fontSmall@px;}"
        "QPushButton#HotkeyButton:hover{border-color:@borderStrong@;}"
        "QPushButton#HotkeyButton[recording=\"true\"]{border:1px solid @brandBright@;background:@accentSoft@;"
        "color:@brandBright@;}"
        "QPushButton#HotkeyButtonConflict{background:@dangerSoft@;color:@danger@;border:1px solid @danger@;"
        "border-radius:@radiusControl@px;padding:0px 10px;}"
        "QPushButton#HotkeyRowIconBtn{background:transparent;color:@textSecondary@;border:none;"
        "border-radius:@radiusSm@px;padding:0px;font-size:@fontMedium@px;}"
        "QPushButton#HotkeyRowIconBtn:hover{background:@hoverOverlay@;color:@textPrimary@;}"
        "QFrame#HotkeyRowSep{background:@borderSubtle@;border:none;max-height:1px;min-height:1px;}"
        "QFrame#ConflictBanner,QLabel#ConflictBanner{background:@warningSoft@;color:@textPrimary@;border:none;"
        "border-left:4px solid @warning@;border-radius:@radiusSm@px;padding:8px 12px;font-size:@fontSmall@px;}"
        "QLabel#StatusOk{color:@success@;font-size:@fontSmall@px;}"
        "QLabel#StatusWarn{color:@warning@;font-size:@fontSmall@px;}"
        "QLabel#StatusError{color:@danger@;font-size:@fontSmall@px;}"
        "QLabel#StatusDisabled{color:@textDisabled@;font-size:@fontSmall@px;}"
        "QComboBox,QLineEdit,QSpinBox{background:@surfaceOverlay@;color:@textPrimary@;border:1px solid @border@;"
        "border-radius:@radiusCard@px;padding:7px 10px;min-height:20px;font-size:@fontBody@px;}"
        "QComboBox:focus,QLineEdit:focus,QSpinBox:focus{border:1px solid @brandBright@;}"
        "QComboBox::drop-down{border:none;width:24px;}"
        "QComboBox QAbstractItemView{background:@surfaceRaised@;color:@textPrimary@;border:1px solid @border@;"
        "border-radius:@radiusCard@px;padding:4px;outline:none;selection-background-color:@accentSoft@;"
        "selection-color:@textPrimary@;}"
        "QLineEdit#SettingsSearch{border-radius:@radiusPill@px;padding:4px 10px;min-height:20px;max-height:22px;"
        "font-size:@fontSmall@px;}"
        "QPushButton{padding:9px 18px;}"
        "QPushButton#PrimaryButton{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 @brandBright@,"
        "stop:1 @brandPrimary@);color:@onBrandStrong@;border:none;border-radius:@radiusControl@px;"
        "min-height:30px;max-height:30px;padding:0px @spaceMd@px;font-weight:bold;}"
        "QPushButton#SecondaryButton{background:transparent;color:@textPrimary@;border:1px solid @borderStrong@;"
        "border-radius:@radiusControl@px;min-height:28px;max-height:28px;padding:0px @spaceMd@px;}"
        "QPushButton#SecondaryButton:hover{background:@hoverOverlay@;}"
        "QPushButton#GhostButton{background:transparent;color:@textSecondary@;border:none;"
        "border-radius:@radiusControl@px;min-height:30px;max-height:30px;padding:0px @spaceMd@px;}"
        "QPushButton#GhostButton:hover{background:@hoverOverlay@;color:@textPrimary@;}"
        "QPushButton#DangerButton{background:@dangerSoft@;color:@danger@;border:1px solid @danger@;"
        "border-radius:@radiusControl@px;padding:6px @spaceMd@px;}"
        "QPushButton#DangerButton:hover{background:@dangerSoftHover@;}"
        "QPushButton#NeutralButton{background:@surfaceOverlay@;color:@textPrimary@;border:1px solid @border@;"
        "border-radius:@radiusControl@px;padding:6px @spaceMd@px;}"
        "QPushButton#NeutralButton:hover{background:@hoverOverlay@;}"
        "QCheckBox{color:@textPrimary@;font-size:@fontBody@px;spacing:8px;}"
        "QCheckBox::indicator{width:16px;height:16px;border:1px solid @borderStrong@;border-radius:4px;"
        "background:@surfaceOverlay@;}"
        "QCheckBox::indicator:checked{background:@brandPrimary@;border-color:@brandPrimary@;}"
        "QSlider::groove:horizontal{height:4px;background:@border@;border-radius:2px;}"
        "QSlider::sub-page:horizontal{background:@brandPrimary@;border-radius:2px;}"
        "QSlider::handle:horizontal{width:14px;height:14px;margin:-5px 0px;border-radius:7px;"
        "background:@brandPrimary@;}"
        "QFrame#SettingsBottomBar{background:@surfaceRaised@;border:none;border-top:1px solid @border@;"
        "border-bottom-left-radius:@radiusPanel@px;border-bottom-right-radius:@radiusPanel@px;}"
        "QLabel QMenu,QMenu{background:@surfaceRaised@;color:@textPrimary@;border:1px solid @border@;padding:4px;}"
        "QMenu::item{padding:6px 16px;}QMenu::item:selected{background:@accentSoft@;}"
        "QLabel#AppTitle{color:@textPrimary@;font-size:@fontDisplay@px;font-weight:bold;}"
        "QLabel#AppVer,QLabel#AppDesc,QLabel#MetaKey,QLabel#DepUse,QLabel#DepFooter{color:@textSecondary@;"
        "font-size:@fontSmall@px;}"
        "QLabel#MetaVal,QLabel#DepVer{color:@textPrimary@;font-family:'JetBrains Mono', Consolas, monospace;"
        "font-size:@fontSmall@px;}"
        "QLabel#DepHeader{color:@textSecondary@;font-size:@fontCaption@px;font-weight:bold;}"
        "QLabel#DepName{color:@textPrimary@;font-size:@fontBody@px;}"
        "QFrame#DepDivider{background:@borderSubtle@;max-height:1px;border:none;}"
        "QFrame#SoftCard{background:@surfaceRaised@;border:1px solid @border@;border-radius:@radiusCard@px;}"
        "QFrame#SettingsCard{background:@surfaceRaised@;border:1px solid @border@;border-radius:@radiusCard@px;}"
        "QWidget#SettingsRow{border-bottom:1px solid @borderSubtle@;}"
        "QLabel#CardTitle{color:@textPrimary@;font-size:@fontMedium@px;font-weight:bold;}"
        "QLabel#CardMeta{color:@textSecondary@;font-size:@fontCaption@px;}"
        "QLabel#CardSub{color:@textSecondary@;font-size:@fontSmall@px;}"
        "QLabel#MonoPath{color:@textPrimary@;font-family:'JetBrains Mono', Consolas, monospace;"
        "font-size:@fontSmall@px;}"
        "QCheckBox#RowCheck{color:@textPrimary@;}"
        "QFrame#FlowStrip{background:@surfaceOverlay@;border-radius:@radiusCard@px;}"
        "QFrame#FlowStep{background:transparent;}"
        "QLabel#FlowStepText{color:@textPrimary@;font-size:@fontSmall@px;}"
        "QLabel#FlowArrow,QLabel#FlowNote{color:@textSecondary@;font-size:@fontCaption@px;}");
    return t.fillTokens();
}

// Joins the parts in a deliberate order: base rules, arrow and check images, scroll bars, then the
// overrides. Between rules of equal weight the later one wins.
QString SettingsPanel::composedStyle() const
{
    QString s = baseStyleSheet();
    // The address is quoted because the path of the image file may contain spaces.
    s += QStringLiteral("QComboBox::down-arrow{image:url(\"%1\");width:12px;height:12px;}").arg(ui::chevronDownAsset());
    s += QStringLiteral("QCheckBox::indicator:checked{image:url(\"%1\");}").arg(checkMarkAsset());
    s += ui::spinArrowQss();
    s += scrollAreaStyle();
    // Must stay last. Cards get the rounded corners of @radiusCard@ from the base sheet, and this
    // rule of equal weight replaces them with @radiusPanel@ and the border with the stronger
    // colour.
    ui::QssTemplate over(
        "QFrame#SettingsCard{border:1px solid @borderStrong@;border-radius:@radiusPanel@px;}"
        "QLabel#CardTitle{font-size:@fontMedium@px;padding-bottom:@spaceXs@px;}"
        "QLabel#CheckHint{color:@textSecondary@;font-size:@fontCaption@px;}");
    s += over.fillTokens();
    return s;
}

// Run as the page's restyle step: first while the constructor is at work, before the stack, the
// tabs and the head exist, hence the null tests, and again for later themes.
void SettingsPanel::refreshTheme()
{
    setStyleSheet(composedStyle());
    if (m_stack) {
        const QString area = scrollAreaStyle();
        // Each area carries its own sheet from makeTab(), so the page's new one does not replace
        // it. The search is recursive and also reaches scroll areas nested inside a tab.
        for (QScrollArea* a : m_stack->findChildren<QScrollArea*>())
            if (a->styleSheet() != area)
                a->setStyleSheet(area);
    }
    style()->unpolish(this);
    style()->polish(this);
    // The selected button's colours sit in its own sheet, which the page's new sheet does not
    // change.
    refreshTabSelection();
    // The first call comes before the tabs exist.
    if (m_pins)
        m_pins->refreshBorderColorButton();
    // These icons and colour buttons are drawn by the tab's code and not by style rules, so a new
    // sheet alone would leave them in the old theme.
    if (m_capture) {
        m_capture->refreshWatermarkColorButton();
        m_capture->refreshFlowIcons();
    }
    if (m_searchAction)
        m_searchAction->setIcon(IconFactory::make(IconFactory::Kind::Search, ui::c(ui::Role::TextSecondary), 14));
    update();
}

}  // namespace tessary
