// The MCP page's safety gates and the arming of mouse-and-keyboard automation.
#include "mcp/setup/mcppanel.h"

#include "core/configmanager.h"
#include "core/displayformats.h"
#include "platform/automationarmer.h"
#include "platform/hotkeyservice.h"
#include "platform/hotkeytable.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/formrow.h"
#include "ui/palette.h"
#include "ui/switch.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessary {

namespace {

// A note at the head's end longer than a narrow card has room for (the hub at
// its narrowest, a longer language) wraps there rather than widen the page.
void wrapTrailingNote(ui::Card* card)
{
    // Finds the label by its object name among the card's children, so it has to be called after
    // setHeader(). A card without such a label is left unchanged.
    if (auto* note = card->findChild<QLabel*>(QStringLiteral("TvCardNote")))
        note->setWordWrap(true);
}

}  // namespace

// The gates are a table: each row holds its texts, the field that will receive the switch, the
// current setting and its setter. A new gate needs only a new row. Toggling a switch stores the
// setting at once; there is no separate step to apply it.
ui::Card* McpPanel::buildGateCard()
{
    auto* card = new ui::Card;
    card->setObjectName(QStringLiteral("McpGateCard"));
    card->setHeader(tr("安全门控"), tr("关掉的能力，AI 调到就直接被拒 —— 拒绝同样会记进下面的审计"),
                    ui::Card::HeadNote::Trailing);
    wrapTrailingNote(card);
    struct Row {
        QString label;
        QString hint;
        // Address of the panel's own pointer, through which the loop hands over the switch it
        // makes.
        ui::Switch** member;
        bool value;
        std::function<void(bool)> set;
    };
    ConfigManager& cfg = ConfigManager::instance();
    const QList<Row> rows{
        {tr("允许 AI 截屏"), tr("screenshot_* 全家。关掉之后 MCP 基本等于废了 —— 这是它的核心价值"),
         &m_allowScreenshotSwitch, cfg.mcpAllowScreenshot(),
         [](bool on) { ConfigManager::instance().setMcpAllowScreenshot(on); }},
        {tr("允许 AI 录屏"),
         tr("recording_start。截图是一瞬间一帧，录屏是持续采集屏幕并存成文件 —— 所以它单列一条，且出厂就是关的。"
            "这个版本只录 GIF，不采声音，AI 发起的录制还有时长上限"),
         &m_allowRecordingSwitch, cfg.mcpAllowRecording(),
         [](bool on) { ConfigManager::instance().setMcpAllowRecording(on); }},
        {tr("允许 AI 删除历史记录"), tr("delete_shot 只删记录和内部副本，保存目录里的原图不动；记录本身删了不可恢复"),
         &m_allowDeleteSwitch, cfg.mcpAllowDelete(),
         [](bool on) { ConfigManager::instance().setMcpAllowDelete(on); }},
        {tr("主程序没开时自动拉起"),
         tr("只管 tessary --mcp 这种接法：AI 调用时主程序没开，就先在后台把它拉起来。本页写进客户端的 tessary-mcp 从不启动主程序，只回 need_gui。关掉后 tessary --mcp 也只回 need_gui，绝不在后台凭空启动进程"),
         &m_autoLaunchGuiSwitch, cfg.mcpAutoLaunchGui(),
         [](bool on) { ConfigManager::instance().setMcpAutoLaunchGui(on); }},
        {tr("AI 截的图自动进历史"), tr("带紫色 AI 徽章，方便回头翻。它们也占历史的容量，但满了先删 AI 截的图，你自己截的不会被它们挤掉。关掉则只存进 AI 文件夹 —— 代价是标注 / 钉图 / 复制拿不到 id"),
         &m_keepAiShotsSwitch, cfg.mcpKeepAiShotsInHistory(),
         [](bool on) { ConfigManager::instance().setMcpKeepAiShotsInHistory(on); }},
    };
    bool first = true;
    for (const Row& r : rows) {
        auto* row = new ui::FormRow(r.label, r.hint, card);
        // The line separates a row from the one above, so the first has none.
        row->setDivider(!first);
        first = false;
        auto* sw = new ui::Switch(row);
        // Set before the connection below, so that loading the stored value does not save it
        // again.
        sw->setChecked(r.value);
        sw->setAccessibleName(r.label);
        // The connection keeps its own copy of the setter, so it goes on working after the local
        // table is gone.
        connect(sw, &ui::Switch::toggled, this, r.set);
        row->addControl(sw);
        *r.member = sw;
        card->body()->addWidget(row);
    }
    return card;
}

// Lays out the banner with the countdown, the three settings and the arming row. Each setting
// stores its value and then calls refreshArmState(), which works out what the labels and the arm
// button show. Until that has run once, the state and countdown labels are empty.
ui::Card* McpPanel::buildAutomationCard()
{
    auto* card = new ui::Card;
    card->setObjectName(QStringLiteral("McpAutomationCard"));
    card->setAccent(ui::Card::Accent::Danger);
    card->setHeader(tr("鼠键自动化"), tr("这一栏和上面的门控不是一个量级：它让 AI 真的移动和点按你的鼠标（这个平台上不给它键盘）"),
                    ui::Card::HeadNote::Trailing);
    wrapTrailingNote(card);

    auto* banner = new ui::Banner(ui::Banner::Kind::Danger, card);
    banner->setIcon(IconFactory::Kind::Shield);
    // Only a kill switch that is really held may be promised; this desktop
    // gives us no global hotkeys, and nothing here yields to the user's mouse.
    if (HotkeyService::instance().isRegistered(hotkeyid::KillSwitch)) {
        banner->setTitle(tr("急停：Ctrl + Alt + Esc"));
        banner->setText(tr("任何时候按下都会立刻把授权写成过期，正在进行的操作当场中断。"));
    } else {
        banner->setTitle(tr("随时收回：点「立即收回」或关掉总开关"));
        banner->setText(tr("这个平台上没有急停热键，AI 也不会因为你动了鼠标而让路 —— 授权期间它照常点击。"
                           "要停下，点右边的「立即收回」或关掉下面的总开关，下一次鼠键调用就会被拒。"));
    }
    // The number and its caption share one box, so the banner places them as a single action
    // beside the revoke button.
    auto* countdownBox = new QWidget(banner);
    auto* countdownColumn = new QVBoxLayout(countdownBox);
    countdownColumn->setContentsMargins(0, 0, 0, 0);
    countdownColumn->setSpacing(0);
    countdownColumn->setAlignment(Qt::AlignRight);
    m_countdownLabel = new QLabel(countdownBox);
    m_countdownLabel->setObjectName(QStringLiteral("McpCountdown"));
    m_countdownLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countdownColumn->addWidget(m_countdownLabel);
    auto* countdownNote = new QLabel(tr("剩余授权时间"), countdownBox);
    countdownNote->setObjectName(QStringLiteral("McpNote"));
    countdownNote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countdownColumn->addWidget(countdownNote);
    banner->addAction(countdownBox);
    m_revokeButton = new ui::Button(tr("立即收回"), ui::Button::Variant::DangerSolid, banner);
    m_revokeButton->setSizeVariant(ui::Button::SizeVariant::Small);
    m_revokeButton->setAccessibleName(tr("立即收回 AI 鼠键授权"));
    connect(m_revokeButton, &QPushButton::clicked, this, [] { AutomationArmer::instance().disarm(); });
    banner->addAction(m_revokeButton);
    card->body()->addWidget(banner);

    ConfigManager& cfg = ConfigManager::instance();
    auto* masterRow = new ui::FormRow(
        tr("允许 AI 控制鼠标键盘"),
        tr("总开关。关掉之后 click / scroll / mouse_move 等鼠键工具一律拒绝（这个平台上 type_text / press_key / drag 本来就不支持）"),
        card);
    masterRow->setDivider(false);
    m_allowAutomationSwitch = new ui::Switch(masterRow);
    m_allowAutomationSwitch->setChecked(cfg.mcpAllowAutomation());
    m_allowAutomationSwitch->setAccessibleName(tr("允许 AI 控制鼠标键盘"));
    // The setting is stored first, then the display is redrawn, because this switch decides both
    // the state text and whether the duration and arm button can be used.
    connect(m_allowAutomationSwitch, &ui::Switch::toggled, this, [this](bool on) {
        ConfigManager::instance().setMcpAllowAutomation(on);
        refreshArmState();
    });
    masterRow->addControl(m_allowAutomationSwitch);
    card->body()->addWidget(masterRow);

    auto* alwaysRow = new ui::FormRow(
        tr("始终允许（不限时）"), tr("跳过下面的限时闸门。方便，但等于把钥匙一直插在门上 —— 建议只在自己的开发机上开"), card);
    m_alwaysAllowSwitch = new ui::Switch(alwaysRow);
    m_alwaysAllowSwitch->setChecked(cfg.mcpAutomationAlwaysAllow());
    m_alwaysAllowSwitch->setAccessibleName(tr("始终允许 AI 控制鼠键，不限时"));
    connect(m_alwaysAllowSwitch, &ui::Switch::toggled, this, [this](bool on) {
        ConfigManager::instance().setMcpAutomationAlwaysAllow(on);
        refreshArmState();
    });
    alwaysRow->addControl(m_alwaysAllowSwitch);
    card->body()->addWidget(alwaysRow);

    auto* secsRow = new ui::FormRow(tr("每次授权时长"), tr("点「立即授权」后能用多久。到点自动收回，不需要你记得关"), card);
    m_armSecsCombo = new QComboBox(secsRow);
    m_armSecsCombo->setObjectName(QStringLiteral("McpArmSecs"));
    // The item data is the duration in seconds, and that is what gets stored and passed on; the
    // text is for reading only.
    m_armSecsCombo->addItem(tr("1 分钟"), 60);
    m_armSecsCombo->addItem(tr("5 分钟"), 300);
    m_armSecsCombo->addItem(tr("15 分钟"), 900);
    m_armSecsCombo->addItem(tr("30 分钟"), 1800);
    // Selected before the change signal is connected, so that opening the page does not write the
    // setting back.
    selectArmSecs(m_armSecsCombo, cfg.mcpAutomationArmDefaultSecs());
    connect(m_armSecsCombo, &QComboBox::currentIndexChanged, this, [this] {
        ConfigManager::instance().setMcpAutomationArmDefaultSecs(m_armSecsCombo->currentData().toInt());
        refreshArmState();
    });
    secsRow->addControl(m_armSecsCombo);
    card->body()->addWidget(secsRow);

    auto* stateRow = new ui::FormRow(
        tr("授权状态"), tr("三道闸依次生效：总开关 → 是否始终允许 → 限时授权。这个平台上没有敏感窗口检查：授权期间 AI 点到哪里都照常执行"),
        card);
    m_armStateLabel = new QLabel(stateRow);
    m_armStateLabel->setObjectName(QStringLiteral("McpState"));
    m_armStateLabel->setWordWrap(true);
    stateRow->addControl(m_armStateLabel);
    m_armButton = new ui::Button(tr("立即授权"), ui::Button::Variant::Default, stateRow);
    m_armButton->setSizeVariant(ui::Button::SizeVariant::Small);
    connect(m_armButton, &QPushButton::clicked, this, [this] {
        // The duration is read at the click, so the grant and the toast both use what the list
        // shows at that moment.
        const int secs = armSecs();
        AutomationArmer::instance().arm(secs);
        showToast(tr("已授权 %1 秒 —— AI 现在可以移动和点按鼠标").arg(secs), ToastKind::Warning);
    });
    stateRow->addControl(m_armButton);
    card->body()->addWidget(stateRow);
    return card;
}

// Falls back to 300 seconds while the list has not been built, so callers need no check of their
// own.
int McpPanel::armSecs() const
{
    return m_armSecsCombo ? m_armSecsCombo->currentData().toInt() : 300;
}

void McpPanel::onAlwaysAllowRevoked()
{
    // Signals are left on here on purpose: the switch's own handler then stores the setting as
    // off. Blocking them would clear the switch but leave the permission in the configuration.
    if (m_alwaysAllowSwitch && m_alwaysAllowSwitch->isChecked())
        m_alwaysAllowSwitch->setChecked(false);
    showToast(tr("已急停：AI 鼠键授权已全部收回（含「始终允许」）"), ToastKind::Warning);
    // Covers the case where the switch was already off or does not exist, in which no handler ran
    // to redraw the state.
    refreshArmState();
}

// Selects the item for secs and adds one if the list has none. 300 picks the existing five-minute
// item; 420 is not found, so a custom item is appended at index 4 and selected. A stored value
// outside the presets is thus shown as it is, and asking for 420 again finds that item instead of
// adding another.
void McpPanel::selectArmSecs(QComboBox* box, int secs)
{
    int index = box->findData(secs);
    if (index < 0) {
        box->addItem(tr("%1 秒（自定义）").arg(secs), secs);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// Carries settings from the configuration to the controls, the reverse of the handlers in
// buildAutomationCard(). Controls that do not exist yet are skipped.
void McpPanel::syncAutomationFromStore()
{
    const ConfigManager& cfg = ConfigManager::instance();
    if (m_allowAutomationSwitch) {
        // Without the block, setChecked() would run the toggled handler, which would store the
        // value again and redraw while the other controls still hold old ones. Each block ends
        // with its own braces, so signals work again before the single redraw at the end.
        const QSignalBlocker block(m_allowAutomationSwitch);
        m_allowAutomationSwitch->setChecked(cfg.mcpAllowAutomation());
    }
    if (m_alwaysAllowSwitch) {
        const QSignalBlocker block(m_alwaysAllowSwitch);
        m_alwaysAllowSwitch->setChecked(cfg.mcpAutomationAlwaysAllow());
    }
    if (m_armSecsCombo) {
        const QSignalBlocker block(m_armSecsCombo);
        // May append a custom item as well as move the selection; both happen with the list's
        // signals blocked.
        selectArmSecs(m_armSecsCombo, cfg.mcpAutomationArmDefaultSecs());
    }
    refreshArmState();
}

// The one place that turns the two switches and the armer's remaining time into text, colour and
// enabled state. It reads the switches, not the configuration, so they must be up to date before
// the call. A missing switch counts as off.
void McpPanel::refreshArmState()
{
    const bool master = m_allowAutomationSwitch && m_allowAutomationSwitch->isChecked();
    const bool always = m_alwaysAllowSwitch && m_alwaysAllowSwitch->isChecked();
    const int remaining = AutomationArmer::instance().remainingSecs();
    QString text;
    QString countdown;
    // Kept for the two states in which nothing is allowed; the other two set their own colour.
    ui::Role role = ui::Role::TextDisabled;
    // The order of the tests is the order of precedence. With the master switch off the display
    // says closed even if 120 seconds remain; with it on and always allow set, it shows ∞ even if
    // no time is left.
    if (!master) {
        text = tr("○ 总开关已关 —— 所有鼠键工具一律拒绝");
        countdown = tr("已关闭");
    } else if (always) {
        text = tr("⚠ 始终允许（不限时）· AI 随时可移动和点按鼠标");
        role = ui::Role::Warning;
        countdown = QStringLiteral("∞");
    } else if (remaining <= 0) {
        text = tr("○ 未授权（AI 鼠键操作会被拒）");
        countdown = QStringLiteral("--:--");
    } else {
        text = tr("✓ 已授权 · 剩余 %1").arg(duration::countdown(remaining));
        role = ui::Role::Success;
        countdown = duration::countdown(remaining);
    }
    if (m_armStateLabel) {
        m_armStateLabel->setText(text);
        m_armStateLabel->setStyleSheet(QStringLiteral("color:%1;").arg(ui::rgba(ui::c(role))));
    }
    if (m_countdownLabel)
        m_countdownLabel->setText(countdown);
    // A timed grant makes a difference only when the master switch is on and always allow is off;
    // otherwise the duration and the button are disabled.
    const bool enabled = master && !always;
    if (m_armSecsCombo)
        m_armSecsCombo->setEnabled(enabled);
    if (m_armButton) {
        m_armButton->setEnabled(enabled);
        const int secs = armSecs();
        // Minutes are used only when they divide evenly: 300 gives 5 minutes, while 90 leaves a
        // remainder of 30 and is shown as 90 seconds instead of being cut to 1 minute.
        m_armButton->setText(secs % 60 == 0 ? tr("立即授权 %1 分钟").arg(secs / 60) : tr("立即授权 %1 秒").arg(secs));
    }
    // Each change of the automation state ends here, so the page's summary is refreshed along with
    // the card.
    refreshSummary();
}

}  // namespace tessary
