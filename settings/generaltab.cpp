/*
 * Builds a settings page of cards, loads the configuration into their controls and stores back
 * what the user changed. The constructor registers the cards in two build parts; fill copies
 * values from ConfigManager into the controls, and write takes them the other way, one control at
 * a time. Item positions or item data carry the values between the two, so the item order in the
 * builders and the index tests in fill and write have to agree. File associations stay outside
 * this cycle: their boxes mirror the desktop's registration, and the apply button changes it
 * directly.
 */
#include "settings/generaltab.h"

#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/logging.h"
#include "mcp/setup/mcpsetup.h"
#include "settings/settingsbuilders.h"
#include "ui/banner.h"
#include "ui/controlid.h"
#include "ui/formrow.h"
#include "ui/switch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

GeneralTab::GeneralTab(QWidget* parent, ui::Build build) : SettingsTab(parent)
{
    QVBoxLayout* col = tabColumn(this, 14);
    addBuildPart([this, col] {
        buildAppearance(col);
        buildStartup(col);
    });
    // The stretch goes in after the last card, so spare height collects below the cards instead of
    // between them.
    addBuildPart([this, col] {
        buildAssociation(col);
        buildTray(col);
        col->addStretch(1);
    });
    completeUnlessInParts(build);
}

void GeneralTab::buildTray(QVBoxLayout* col)
{
    // Tray and closing.
    QVBoxLayout* body = nullptr;
    // makeCard hands back the card's inner layout through body, so the card has to be made before
    // the first row is added to it.
    col->addWidget(makeCard(tr("托盘与关闭"), &body));
    // Each entry pairs a translated label with an untranslated value. fill and write go by the
    // value, so the labels can change with the language without touching what is stored.
    m_closeAction = makeChoiceCombo("general-close-action",
                                    {{tr("最小化到托盘（后台待命）"), QStringLiteral("tray")},
                                     {tr("退出程序"), QStringLiteral("quit")},
                                     {tr("每次询问"), QStringLiteral("ask")}});
    addRow(body, tr("关闭控制中心时"), tr("选「退出程序」会同时注销全部全局热键，钉图与录制也一并结束。"), m_closeAction,
           false);
    m_trayRecording = makeSwitch("general-tray-recording");
    addRow(body, tr("托盘图标显示录制状态"),
           tr("录制时托盘图标带一个红点 —— 全屏录制时这是唯一还看得见的提示。"), m_trayRecording, true);
}

void GeneralTab::buildAppearance(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("外观"), &body,
                            tr("主题与语言对所有窗口即时生效；截图遮罩 / 录制控制条刻意保持深色玻璃，不跟随。")));
    m_theme = new ui::Segment;
    ui::setControlId(m_theme, QStringLiteral("general-theme"));
    // The order of these items is a contract with fill and write, which know them by index: 0 is
    // "auto", 1 is "light", 2 is "dark". An item inserted in between would shift the stored
    // meaning.
    m_theme->addItem(tr("跟随系统"), IconFactory::Kind::Monitor, "theme-auto");
    m_theme->addItem(tr("亮色"), std::nullopt, "theme-light");
    m_theme->addItem(tr("暗色"), std::nullopt, "theme-dark");
    addRow(body, tr("主题"),
           tr("「跟随系统」会订阅系统主题变化事件，切换时所有已打开窗口一起重绘，不需要重启。"), m_theme, false);
    // fill and write go by position here, not by the item data: index 1 is en_US and index 0 is
    // zh_CN. The language names are left untranslated, so each reads the same whichever language
    // is shown.
    m_language = makeChoiceCombo("general-language", {{QStringLiteral("简体中文"), QStringLiteral("zh_CN")},
                                                      {QStringLiteral("English"), QStringLiteral("en_US")}});
    addRow(body, tr("界面语言"),
           tr("切换后立即重装 .qm 并重建已打开窗口；正在进行的截图 / 录制不受影响。"),
           m_language, true);
    // Unlike the language, the scale is matched and stored by item data, as text such as "125", so
    // its items don't depend on their position.
    m_scale = makeChoiceCombo("general-scale", {{tr("自动（跟随系统 DPI）"), QStringLiteral("auto")},
                                                {QStringLiteral("100%"), QStringLiteral("100")},
                                                {QStringLiteral("125%"), QStringLiteral("125")},
                                                {QStringLiteral("150%"), QStringLiteral("150")}});
    addRow(body, tr("界面缩放"),
           tr("只影响控制中心与各窗口的绘制大小，「截图坐标始终按逻辑像素计算」，不受它影响。改完需要重启 Tessary "
              "才生效 —— Qt 只在进程启动那一刻读一次缩放系数。"),
           m_scale, true);
}

void GeneralTab::buildStartup(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("启动行为"), &body,
                            tr("「开机时自动启动」写的是桌面的 XDG 自启动项（~/.config/autostart 里的 .desktop 文件），"
                               "不只是应用内偏好。")));
    m_autoStart = makeSwitch("general-autostart");
    addRow(body, tr("开机时自动启动"),
           tr("登录桌面时用 --minimized 启动。自启动项指向当前这个可执行文件的完整路径；"
              "指向别处（另一个安装位置）的旧项会被认作失效，这里显示为关。"),
           m_autoStart, false);
    m_alwaysAdmin = makeSwitch("general-alwaysadmin");
    ui::FormRow* admin = addRow(body, tr("始终以管理员身份启动"),
                                tr("前台是提权窗口时，除非本程序也以提权方式运行，否则全局热键收不到。"),
                                m_alwaysAdmin, true);
    // Where elevation isn't supported the row is hidden, but its switch still exists, so fill and
    // write can use it without a null check.
    admin->setVisible(Elevation::isSupported());
    m_checkUpdate = makeSwitch("general-checkupdate");
    const bool dev = mcpsetup::isDevBuild();
    // A development build disables the switch and explains why in the row's description; fill
    // still shows the stored value on it.
    m_checkUpdate->setEnabled(!dev);
    addRow(body, tr("启动时检查更新"),
           dev ? tr("开发构建不自动检查更新；可用托盘菜单「检查更新」手动触发。")
               : tr("启动时发一次 GET 请求读 update.json，请求头 User-Agent 里只有程序名和版本号。"
                    "发现新版本时在托盘提示，不会自动安装。"),
           m_checkUpdate, true);
    m_minimizeToTray = makeSwitch("general-minimize");
    addRow(body, tr("启动后最小化到托盘"),
           tr("关：手动启动后打开控制中心的「开始」页；开：只留托盘图标。开机自启动那条路总是安静启动。"),
           m_minimizeToTray, true);
}

void GeneralTab::buildAssociation(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("文件关联"), &body, tr("把 Tessary 设为这些图片格式的默认打开程序。")));
    auto* banner = new ui::Banner(ui::Banner::Kind::Info);
    banner->setTitle(tr("会成为默认看图程序"));
    banner->setText(tr("「应用关联」会写一个看图用的桌面项，并通过 xdg-mime 把 Tessary 设为 PNG、JPEG、BMP、GIF 等图片的"
                       "默认程序（这个桌面上是全有或全无：勾哪一项都会关联全部格式）。一项都不勾再点「应用关联」，"
                       "就会删掉这个桌面项。"));
    body->addWidget(banner);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    const QStringList exts = FileAssociation::supportedExtensions();
    for (int i = 0; i < exts.size(); ++i) {
        // The box's text is the extension itself and doubles as its key: refreshAssociationStatus
        // and applyAssociation read it back with text(). It must therefore stay untranslated and
        // undecorated.
        auto* box = new QCheckBox(exts.at(i));
        // mid(1) drops the first character, so ".png" gives the id "assoc-png".
        ui::setControlId(box, QStringLiteral("assoc-") + exts.at(i).mid(1));
        box->setAccessibleDescription(tr("把 %1 图片关联到 Tessary").arg(exts.at(i)));
        // Fills the grid four to a row: index 5 lands in row 1, column 1.
        grid->addWidget(box, i / 4, i % 4);
        m_assocBoxes << box;
    }
    // Column 4 lies just past the four in use (0 to 3) and takes the spare width, which keeps the
    // boxes together on the left.
    grid->setColumnStretch(4, 1);
    body->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto makeButton = [](const QString& text, const char* name, const char* object) {
        auto* b = new QPushButton(text);
        ui::setControlId(b, QLatin1String(name));
        b->setObjectName(QLatin1String(object));
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    QPushButton* all = makeButton(tr("全选"), "assoc-select-all", "NeutralButton");
    QPushButton* none = makeButton(tr("全不选"), "assoc-select-none", "NeutralButton");
    QPushButton* system = makeButton(tr("打开系统默认应用设置"), "assoc-open-system", "NeutralButton");
    QPushButton* apply = makeButton(tr("应用关联"), "assoc-apply", "PrimaryButton");
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    buttons->addWidget(system);
    buttons->addWidget(apply);
    body->addLayout(buttons);
    m_assocStatus = makeHint();
    body->addWidget(m_assocStatus);
    for (const auto& [button, on] : {std::pair{all, true}, std::pair{none, false}}) {
        // A plain copy for the lambda to capture, as C++17 doesn't allow capturing a structured
        // binding. The two buttons just set ticks; the desktop is left alone until the apply
        // button is clicked.
        const bool checked = on;
        connect(button, &QPushButton::clicked, this, [this, checked] {
            for (QCheckBox* b : std::as_const(m_assocBoxes))
                b->setChecked(checked);
        });
    }
    connect(apply, &QPushButton::clicked, this, &GeneralTab::applyAssociation);
    connect(system, &QPushButton::clicked, this, [this] {
        if (!FileAssociation::openSystemDefaultAppsSettings())
            Q_EMIT notice(tr("这个系统没有可直接跳转的「默认应用」页，请到系统设置里手动打开"), Warning);
    });
    // Needs both the boxes and the status label, so it comes last in the card.
    refreshAssociationStatus();
}

// Sets ticks and status text from what the desktop reports as registered. Ticks the user has set
// but not applied are overwritten.
void GeneralTab::refreshAssociationStatus()
{
    const QStringList registered = FileAssociation::registeredExtensions();
    for (QCheckBox* box : std::as_const(m_assocBoxes)) {
        // Blocks the box's signals while its tick is set from the desktop, so listeners don't take
        // the change for a click by the user.
        const QSignalBlocker block(box);
        box->setChecked(registered.contains(box->text()));
    }
    if (!registered.isEmpty())
        m_assocStatus->setText(tr("当前已关联：%1。勾选状态每次打开本页都现读桌面的关联设置，不读 config.ini —— "
                                  "你可能在系统设置里改过，配置文件会与现实脱节。")
                                   .arg(registered.join(QLatin1Char(' '))));
    else
        m_assocStatus->setText(tr("当前没有关联任何格式 —— 勾选后点「应用关联」写入。勾选状态每次打开本页都现读"
                                  "桌面的关联设置，不读 config.ini。"));
}

void GeneralTab::applyAssociation()
{
    QStringList checked;
    for (QCheckBox* box : std::as_const(m_assocBoxes)) {
        if (box->isChecked())
            checked << box->text();
    }
    // No ticks means removing the association rather than registering an empty list. With just
    // ".png" ticked, the list passed on is {".png"}.
    const bool ok = checked.isEmpty() ? FileAssociation::unregister() : FileAssociation::registerForImages(checked);
    // Read back whether or not the call succeeded, so the boxes show the state the desktop really
    // has and not the one asked for.
    refreshAssociationStatus();
    if (ok)
        Q_EMIT notice(tr("文件关联已更新"), Success);
    else
        Q_EMIT notice(tr("写入桌面关联设置失败 —— 关联未改变"), Error);
}

void GeneralTab::fill()
{
    const ConfigManager& config = ConfigManager::instance();
    const QString theme = config.theme();
    // A stored theme that is neither "light" nor "dark" falls back to index 0, the item that
    // follows the system.
    m_theme->setCurrentIndex(theme == QLatin1String("light") ? 1 : theme == QLatin1String("dark") ? 2 : 0);
    m_language->setCurrentIndex(config.language() == QLatin1String("en_US") ? 1 : 0);
    selectByData(m_scale, config.uiScale());
    selectByData(m_closeAction, config.closeAction());
    m_trayRecording->setChecked(config.trayRecordingIndicator());
    // The real entry, not the stored flag: the user may have removed it.
    m_autoStart->setChecked(AutoStart::isEnabled());
    m_alwaysAdmin->setChecked(config.alwaysAdmin());
    m_checkUpdate->setChecked(config.checkUpdateOnStart());
    m_minimizeToTray->setChecked(config.minimizeToTrayOnStart());
}

// Stores the controls that count as edited and leaves the other settings alone. This matters where
// fill shows a fallback: an unknown stored language appears as index 0, yet isn't replaced by
// zh_CN unless the user touches the combo.
bool GeneralTab::write()
{
    ConfigManager& config = ConfigManager::instance();
    if (edited(m_theme)) {
        const int i = m_theme->currentIndex();
        config.setTheme(i == 1 ? QStringLiteral("light") : i == 2 ? QStringLiteral("dark") : QStringLiteral("auto"));
    }
    if (edited(m_language))
        config.setLanguage(m_language->currentIndex() == 1 ? QStringLiteral("en_US") : QStringLiteral("zh_CN"));
    if (edited(m_scale))
        config.setUiScale(m_scale->currentData().toString());
    if (edited(m_closeAction))
        config.setCloseAction(m_closeAction->currentData().toString());
    if (edited(m_trayRecording))
        config.setTrayRecordingIndicator(m_trayRecording->isChecked());
    // The switch shows the desktop's real entry; a stored flag that
    // disagrees with it is mended too.
    if (edited(m_autoStart) || config.autoStart() != m_autoStart->isChecked()) {
        // Say the stored flag is on but the user deleted the desktop entry: fill shows the switch
        // off, the two disagree, and this block turns the flag off without an edit. The flag is
        // stored before the entry is changed, and a failure there is logged without holding back
        // the settings that follow.
        const bool on = m_autoStart->isChecked();
        config.setAutoStart(on);
        if (!AutoStart::setEnabled(on))
            qCWarning(txConfig) << "autostart entry could not be" << (on ? "written" : "removed");
    }
    if (edited(m_alwaysAdmin))
        config.setAlwaysAdmin(m_alwaysAdmin->isChecked());
    if (edited(m_checkUpdate))
        config.setCheckUpdateOnStart(m_checkUpdate->isChecked());
    if (edited(m_minimizeToTray))
        config.setMinimizeToTrayOnStart(m_minimizeToTray->isChecked());
    return true;
}

}  // namespace tessary
