/*
 * Builds the settings page on stored data, history limits, network use and the MCP audit log, and
 * keeps its figures current. Build parts add the cards to one column; fill() then loads the
 * configuration and gives the location rows their paths, on which the size count and the open
 * buttons depend. Three refresh methods compute the figures from the disk and from StorageService,
 * on loading and whenever the tab is shown. write() stores the edited controls and also trims the
 * audit log. Buttons either act at once or emit a signal for another part of the program to
 * handle, without waiting for write().
 */
#include "settings/privacytab.h"

#include "core/application.h"
#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/displayformats.h"
#include "core/pathdisplay.h"
#include "history/storageservice.h"
#include "settings/settingsbuilders.h"
#include "settings/settingsdata.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/controlid.h"
#include "ui/formrow.h"
#include "ui/iconfactory.h"
#include "ui/messagebox.h"
#include "ui/pill.h"
#include "ui/switch.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The fixed choices of the arming duration; a stored value that is none of
// them is shown as one more.
constexpr int kArmChoices = 4;

// The button is returned without a parent or a connection: the caller must add it to a row or
// layout, which becomes its owner, and connect its click.
QPushButton* neutralButton(const QString& text, const char* accessibleName)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QStringLiteral("NeutralButton"));
    ui::setControlId(b, QLatin1String(accessibleName));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Every regular file below a folder, hidden entries skipped, links to folders
// not followed.
void sumFolder(const QString& dir, qint64* bytes, qint64* files)
{
    // Adds to the two totals and does not reset them, so the caller has to start both at zero. A
    // folder without readable entries leaves them unchanged.
    QDirIterator it(dir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The file filter also lets links to files through, and size() would report the size of
        // the target. Skipping them keeps data stored elsewhere, or already counted here, out of
        // the sum.
        if (info.isSymLink())
            continue;
        *bytes += info.size();
        ++*files;
    }
}

// The three places, in row order: the save folder, the database, the logs.
QStringList locationPaths()
{
    // The order is a contract with the rows in buildLocations(), because fill() matches path and
    // row by index. The list is made anew on each call, so a changed save folder is picked up at
    // the next fill().
    return {ConfigManager::instance().effectiveSaveDir(), StorageService::instance().dbPath(),
            Application::dataPath() + QStringLiteral("/logs")};
}

}  // namespace

// The parts are listed in page order, as each appends to the same column, and the stretch comes
// last to hold the cards at the top.
PrivacyTab::PrivacyTab(QWidget* parent, ui::Build build) : SettingsTab(parent)
{
    QVBoxLayout* col = tabColumn(this, 12);
    addBuildPart([this, col] {
        col->addWidget(makeSectionSub(tr("你的东西存在哪、留多久、什么时候会离开这台机器 —— 这一页把这三件事说完。")));
        buildLocations(col);
        buildCapacity(col);
    });
    addBuildPart([this, col] { buildDataActions(col); });
    addBuildPart([this, col] { buildNetwork(col); });
    // The store is connected in the last part because refreshHistoryStat() writes to widgets made
    // by buildCapacity() in the first. Connected earlier, a change in the history could reach it
    // before they exist.
    addBuildPart([this, col] {
        buildAudit(col);
        col->addStretch(1);
        // The counts follow what they count, whoever changed it.
        connect(&StorageService::instance(), &StorageService::historyChanged, this, &PrivacyTab::refreshHistoryStat);
    });
    completeUnlessInParts(build);
}

void PrivacyTab::buildLocations(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("数据位置"), &body, tr("所有东西都在这三个地方，没有第四处。")));
    struct LocRow {
        QString title;
        QString hint;
        bool file;
    };
    // Title, hint and kind of the three places, in the same order as locationPaths(). A place
    // added or moved here must be added or moved there too, or rows would show each other's paths.
    const QList<LocRow> rows = {
        {tr("截图目录"), tr("截图与录屏的原始文件。删这里的文件不会影响历史记录里的缩略图。"), false},
        {tr("数据库"), tr("历史索引、OCR 文本、钉图会话、操作流、AI 对话、MCP 审计都在这一个文件里。"), true},
        {tr("日志目录"), tr("按天滚动。不含截图内容，但会记录窗口标题 —— 把日志发给别人之前请自己过一眼。"), false},
    };
    for (int i = 0; i < rows.size(); ++i) {
        const LocRow& loc = rows.at(i);
        // The row is created without a control, since it receives three below: the size, the file
        // count and the open button.
        ui::FormRow* row = addRow(body, loc.title, loc.hint, nullptr, i > 0);
        auto* path = new QLabel;
        path->setObjectName(QStringLiteral("MonoPath"));
        // Paths may contain characters that look like markup; as plain text they are shown
        // literally. The label is also selectable, so that the path can be copied.
        path->setTextFormat(Qt::PlainText);
        path->setWordWrap(true);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addTextExtra(path);
        auto* size = new ui::Badge(tr("统计中…"), ui::Tone::Neutral);
        ui::setControlId(size, QStringLiteral("privacy-size-%1").arg(i));
        QLabel* count = makeHint({}, false);
        ui::setControlId(count, QStringLiteral("privacy-count-%1").arg(i));
        auto* open = new ui::Button(tr("打开"), ui::Button::Variant::Default);
        open->setSizeVariant(ui::Button::SizeVariant::Small);
        open->setLeadingIcon(IconFactory::Kind::ExternalLink);
        open->setAccessibleName(tr("打开 %1").arg(loc.title));
        row->addControl(size);
        row->addControl(count);
        row->addControl(open);
        // Captures the index and not the path: the path is still empty at this point and is set by
        // fill(). The entry is looked up at the moment of the click, so the button follows a later
        // change of the save folder.
        connect(open, &QPushButton::clicked, this, [this, i] {
            const Location& at = m_locations.at(i);
            // The database is a file, so it is shown in the file manager instead of being handed
            // to whatever program opens such files. Folders are opened directly.
            if (at.file)
                revealFileInManager(at.path);
            else
                QDesktopServices::openUrl(QUrl::fromLocalFile(at.path));
        });
        // Appended in loop order, so the position in the list equals the row index used by the
        // click handler and by fill(). The empty string is the path still to come.
        m_locations.append({size, count, path, QString(), loc.file});
    }
    auto* totalRow = new QHBoxLayout;
    m_totalSize = makeHint({}, false);
    ui::setControlId(m_totalSize, QStringLiteral("privacy-total-size"));
    totalRow->addWidget(m_totalSize, 1);
    QPushButton* recount = neutralButton(tr("重新统计"), "privacy-recount-sizes");
    // Runs the same count as showing the tab does, for files that changed while the tab stayed
    // open.
    connect(recount, &QPushButton::clicked, this, &PrivacyTab::refreshSizes);
    totalRow->addWidget(recount);
    body->addLayout(totalRow);
}

void PrivacyTab::buildCapacity(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("历史容量"), &body,
                            tr("未收藏的记录最多留多少张。超出时先删 AI 客户端存下的，没有了才删你自己截的，都从最旧的删起。")));
    m_capacity = new QSpinBox;
    // The arrows move by 50, but any number from 20 to 100000 can be typed. Setting the range
    // already lifts the value from 0 to 20, which is harmless as no slot is connected yet.
    m_capacity->setRange(20, 100000);
    m_capacity->setSingleStep(50);
    // The second argument is a note for translators that sets this suffix apart from the same text
    // used elsewhere.
    m_capacity->setSuffix(tr(" 张", "history capacity"));
    ui::setControlId(m_capacity, QStringLiteral("history-capacity"));
    addRow(body, tr("最多保留"),
           tr("早期版本里这个上限是写死的数字，既不能改也不提示。调小时不会立刻删，下一次截图入库时才按新上限裁剪一次；"
              "会删掉截图时，应用之前先告诉你删几张、问你一次。"),
           m_capacity, false);
    // This row carries a badge in place of a switch because no setting stands behind it; write()
    // has nothing to store for it.
    auto* always = new ui::Badge(tr("始终生效"), ui::Tone::Success);
    always->setToolTip(tr("裁剪从不删收藏的记录，这条没有开关可关。"));
    addRow(body, tr("收藏的不计入上限"),
           tr("打了星的记录永远不会被自动裁掉，也不占用上面这个额度 —— 想长期留着的图记得点一下星，这是唯一保险。"),
           always, true);
    m_trimDeletesFiles = makeSwitch("history-trim-deletes-files");
    addRow(body, tr("裁剪时同时删除磁盘原图"),
           tr("默认「关闭」：只从历史库里移除记录、回收 Tessary 自己那份内部副本，你保存目录里的原图文件原封不动。"
              "开启后才会连文件一起删 —— 这是不可逆操作，慎开。"),
           m_trimDeletesFiles, true);
    auto* histRow = new QHBoxLayout;
    // Must exist before valueChanged is connected at the end of this method, because the slot
    // writes to this label without a null check.
    m_historyStat = makeHint();
    ui::setControlId(m_historyStat, QStringLiteral("privacy-history-stat"));
    histRow->addWidget(m_historyStat, 1);
    QPushButton* openHistory = neutralButton(tr("打开历史"), "privacy-open-history");
    connect(openHistory, &QPushButton::clicked, this, &PrivacyTab::historyPageRequested);
    histRow->addWidget(openHistory);
    body->addLayout(histRow);
    // The statistic counts against the capacity shown.
    connect(m_capacity, &QSpinBox::valueChanged, this, &PrivacyTab::refreshHistoryStat);
}

void PrivacyTab::buildDataActions(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("数据管理"), &body, tr("带走或清空。两个操作都不联网。")));
    // The buttons in this card are not settings, so none of them appears in fill() or write().
    QPushButton* exportZip = neutralButton(tr("导出…"), "privacy-export-zip");
    addRow(body, tr("导出所有截图为 ZIP"),
           tr("把历史里每条记录的原图（原图不在了就用 Tessary 自己那份内部副本）+ 一份 manifest.json（文件名、时间、来源、"
              "尺寸、OCR 文本、标签）打成一个包。"
              "换电脑或做备份用。包内不压缩（PNG / JPG / GIF 本来就是压缩过的），所以很快。"),
           exportZip, false);
    QPushButton* exportDb = neutralButton(tr("另存为…"), "privacy-export-db");
    addRow(body, tr("导出数据库"),
           tr("只导 .db 文件本体，适合排查问题时交给别人看（「会包含 OCR 文本和窗口标题」，先自行确认）。"), exportDb,
           true);
    auto* wipe = new QPushButton(tr("清空所有本地数据"));
    wipe->setObjectName(QStringLiteral("DangerButton"));
    ui::setControlId(wipe, QStringLiteral("privacy-wipe-all"));
    wipe->setCursor(Qt::PointingHandCursor);
    addRow(body, tr("清空所有本地数据"),
           tr("删除历史记录、缩略图、OCR 缓存、钉图会话、操作流、AI 对话记录、MCP 审计、日志和各 AI 配置档的 API Key，"
              "并把设置恢复出厂（界面语言、MCP 权限开关保持不变）。"
              "「保存目录里的原图不会被动」，需要的话请单独手动删除。此操作不可撤销，执行前会要求你输入 DELETE 二次确认。"),
           wipe, true);
    // Both exports start at the click, with the tab passed along, and do not depend on pending
    // edits.
    connect(exportZip, &QPushButton::clicked, this, [this] { SettingsData::exportShotsZipAsked(this); });
    connect(exportDb, &QPushButton::clicked, this, [this] { SettingsData::exportDatabaseAsked(this); });
    // The tab deletes nothing itself; the click is passed on as a signal and the work belongs to
    // the receiver.
    connect(wipe, &QPushButton::clicked, this, &PrivacyTab::wipeRequested);
}

void PrivacyTab::buildNetwork(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("遥测与联网"), &body,
                            tr("Tessary 不做用户行为统计。下面这几行就是它会用到网络的全部场合，没有别的。")));
    // The banner is pure text. Of the whole card, the update switch below is the one control whose
    // value is loaded and stored by this tab.
    auto* banner = new ui::Banner(ui::Banner::Kind::Success);
    banner->setIcon(IconFactory::Kind::Shield);
    banner->setTitle(tr("不联网上报任何使用数据"));
    banner->setText(tr("没有埋点、没有崩溃自动上报、没有匿名统计、没有「改善用户体验计划」—— 程序里没有任何遥测代码，"
                       "所以这里也没有对应的开关可关。你的截图、OCR 文本、窗口标题、操作流录制内容「永远不会离开这台机器」，"
                       "除非你自己主动点了「AI 提问」或「上传图床」这两个入口。"));
    body->addWidget(banner);
    m_checkUpdate = makeSwitch("net-check-update");
    addRow(body, tr("检查更新"),
           tr("「什么时候发」：勾选了「启动时检查更新」时，每次启动一次；或你在「关于」页手动点检查。\n"
              "「发什么」：向发布服务器 GET 一个 update.json，请求里只有一个 User-Agent，内容是程序名、当前版本号和"
              "「UpdateChecker」（不带 cookie、不带 referer）。\n"
              "「发到哪」：发布服务器上一个公开的只读地址，只读不写。"),
           m_checkUpdate, false);
    QPushButton* gotoAi = neutralButton(tr("配置端点 →"), "net-goto-ai");
    addRow(body, tr("AI 请求"),
           tr("「什么时候发」：只在你主动用 AI 功能时（AI 对话、AI 解释、AI 识字、翻译、智能标注）。\n"
              "「发什么」：你选中的截图和你输入的提问。\n"
              "「发到哪」：「你自己配置的」 API 端点 —— 发给谁完全取决于你在 AI 页配的 profile；不配 Key 就一次都不会发。"),
           gotoAi, true);
    QPushButton* gotoS3 = neutralButton(tr("配置 S3 →"), "net-goto-s3");
    addRow(body, tr("图床上传"),
           tr("「什么时候发」：只在你点「分享 / 上传」那一下。「永远没有自动上传」。\n"
              "「发什么」：被上传的那一张图。\n"
              "「发到哪」：「你自己的」 S3 兼容存储（endpoint / bucket 都是你填的）。"),
           gotoS3, true);
    QPushButton* gotoOcr = neutralButton(tr("OCR 设置 →"), "net-goto-ocr");
    addRow(body, tr("本地 OCR 引擎下载"),
           tr("「什么时候发」：只在你点「下载引擎」那一下（装一次就不再下，大小在下载时显示）。\n"
              "「发什么」：一个普通的文件下载请求，不带任何标识。\n"
              "「发到哪」：存放引擎文件的发布服务器；那里取不到时用它的备用下载地址。\n"
              "装好之后识字全程离线，一个字节都不出去。"),
           gotoOcr, true);
    // The tab does not know its neighbours, so it asks for them by signal. Uploads and OCR share
    // one signal because both are set up on the same tab.
    connect(gotoAi, &QPushButton::clicked, this, &PrivacyTab::aiTabRequested);
    connect(gotoS3, &QPushButton::clicked, this, &PrivacyTab::captureTabRequested);
    connect(gotoOcr, &QPushButton::clicked, this, &PrivacyTab::captureTabRequested);
    body->addWidget(makeHint(tr("历史遗留：早期版本的配置文件里可能还留着 privacy/crashReport 与 privacy/usageStats 两个键。"
                                "它们从未连接过任何上报通道，已经在上一个版本连同代码一起删除，启动时会自动把残留的键从 "
                                "config.ini 里抹掉 —— 把这类键留在配置文件里本身就会造成误解。")));
}

void PrivacyTab::buildAudit(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("MCP 审计"), &body,
                            tr("外部 AI 客户端（Claude Code / Claude Desktop / Codex）经 MCP 调用本机能力的完整流水。"
                               "截屏、点击、输入、删记录 —— 每一次都记，且不可由 AI 自己清除。")));
    m_auditRetention = new QSpinBox;
    // The lower end of 1 matters beyond the display: this number goes straight to the purge, and 0
    // days is not a value that can be entered here.
    m_auditRetention->setRange(1, 365);
    m_auditRetention->setSuffix(tr(" 天"));
    ui::setControlId(m_auditRetention, QStringLiteral("mcp-audit-retention"));
    addRow(body, tr("审计日志保留"),
           tr("超期自动清理（启动时清一次，改完这个数按「确定 / 应用」也立刻清一次）。排查「AI 到底点了什么」时往回翻"
              "这份记录，比看应用日志直接。"),
           m_auditRetention, false);
    m_auditKeepImages = makeSwitch("mcp-audit-keep-images");
    addRow(body, tr("记录截屏返回的图像"),
           tr("默认「关闭」：只记「谁在什么时候截了哪块区域」，不留图，否则审计库会比截图目录还大。开启后仅存一张"
              "「缩略图」（不是原图），用于事后核对 AI 当时看到了什么。"),
           m_auditKeepImages, true);
    m_armDefault = new QComboBox;
    ui::setControlId(m_armDefault, QStringLiteral("mcp-arm-default-secs"));
    // The data of each entry is its length in seconds, the unit of the configuration: 15 minutes
    // are 900. The number of entries added here must equal kArmChoices, since fill() removes
    // whatever lies beyond that count.
    m_armDefault->addItem(tr("1 分钟"), 60);
    m_armDefault->addItem(tr("5 分钟"), 300);
    m_armDefault->addItem(tr("15 分钟"), 900);
    m_armDefault->addItem(tr("30 分钟"), 1800);
    addRow(body, tr("鼠键控制授权时长"),
           tr("每次授权 AI 操作鼠键的有效期，到点自动收回。想提前收回，到控制中心的「开始」页或「MCP 接入」页点收回。"
              "⚠️ 与它同族的「始终允许（不限时）」在 控制中心 · MCP 接入 页 —— 那个开着时本项不起作用。"),
           m_armDefault, true);
    auto* auditRow = new QHBoxLayout;
    m_auditStat = makeHint();
    ui::setControlId(m_auditStat, QStringLiteral("mcp-audit-stat"));
    auditRow->addWidget(m_auditStat, 1);
    QPushButton* purge = neutralButton(tr("立即清理超期"), "mcp-audit-purge-now");
    // Purges with the number now shown in the field, whether or not it has been applied.
    connect(purge, &QPushButton::clicked, this, &PrivacyTab::purgeAuditNow);
    auditRow->addWidget(purge);
    body->addLayout(auditRow);
}

void PrivacyTab::showEvent(QShowEvent* event)
{
    // Captures, audit rows and files come and go while the tab is out of sight.
    refreshSizes();
    refreshHistoryStat();
    refreshAuditStat();
    SettingsTab::showEvent(event);
}

// Loads the page from the configuration and drops edits not yet written. The paths have to be set
// before refreshSizes() runs further down, as an empty path is reported there as "not created
// yet".
void PrivacyTab::fill()
{
    const ConfigManager& config = ConfigManager::instance();
    const QStringList paths = locationPaths();
    for (int i = 0; i < m_locations.size(); ++i) {
        Location& loc = m_locations[i];
        // The raw path is kept for measuring and opening, while the label gets a form meant for
        // reading. value() yields an empty string if the list were shorter than the rows.
        loc.path = paths.value(i);
        loc.pathLabel->setText(loc.path.isEmpty() ? QString() : pathdisplay::forDisplay(loc.path));
    }
    m_capacity->setValue(config.historyCapacity());
    m_trimDeletesFiles->setChecked(config.historyTrimDeletesFiles());
    m_checkUpdate->setChecked(config.checkUpdateOnStart());
    m_auditRetention->setValue(config.mcpAuditRetentionDays());
    m_auditKeepImages->setChecked(config.mcpAuditKeepImages());
    const int secs = config.mcpAutomationArmDefaultSecs();
    // A custom duration shown for an earlier stored value goes with it.
    while (m_armDefault->count() > kArmChoices)
        m_armDefault->removeItem(m_armDefault->count() - 1);
    // A stored 300 is found at index 1. A stored 600 is none of the four choices, so it is
    // appended as a custom entry at index 4 and selected, which keeps the true value visible
    // instead of a wrong choice.
    int i = m_armDefault->findData(secs);
    if (i < 0) {
        m_armDefault->addItem(tr("%1 秒（自定义）").arg(secs), secs);
        i = m_armDefault->count() - 1;
    }
    m_armDefault->setCurrentIndex(i);
    refreshSizes();
    // Called even though setting the capacity may already have triggered it: an unchanged number
    // sends no signal, and the counts may have moved all the same.
    refreshHistoryStat();
    refreshAuditStat();
}

// Stores the controls that were edited and leaves the others alone, so a setting changed elsewhere
// is not overwritten by an untouched control.
bool PrivacyTab::write()
{
    ConfigManager& config = ConfigManager::instance();
    if (edited(m_capacity)) {
        // The stored capacity is read before the question, both to compare with the new one and to
        // restore the field if the user declines.
        const int stored = config.historyCapacity();
        if (SettingsData::confirmCapacity(this, stored, m_capacity->value()))
            config.setHistoryCapacity(m_capacity->value());
        else
            m_capacity->setValue(stored);  // declined: the old capacity stays, nothing is trimmed
    }
    if (edited(m_trimDeletesFiles))
        config.setHistoryTrimDeletesFiles(m_trimDeletesFiles->isChecked());
    if (edited(m_checkUpdate))
        config.setCheckUpdateOnStart(m_checkUpdate->isChecked());
    // The new retention has to be stored before the purge below, which reads it back from the
    // configuration; in the other order the log would be trimmed to the old period.
    if (edited(m_auditRetention))
        config.setMcpAuditRetentionDays(m_auditRetention->value());
    // Every Apply trims the log to the retention in force.
    StorageService::instance().purgeMcpAuditOlderThan(config.mcpAuditRetentionDays());
    if (edited(m_auditKeepImages))
        config.setMcpAuditKeepImages(m_auditKeepImages->isChecked());
    if (edited(m_armDefault))
        config.setMcpAutomationArmDefaultSecs(m_armDefault->currentData().toInt());
    // The purge above may have removed rows, so the line is counted again.
    refreshAuditStat();
    // Declining the smaller capacity does not count as a failure: the field goes back to the old
    // number and the other settings are stored as usual.
    return true;
}

// Measures each place again and adds up the total. The folders are walked within this call, so it
// takes longer the more files they hold.
void PrivacyTab::refreshSizes()
{
    qint64 total = 0;
    // The list is read as const to avoid a copy of shared data; the labels can still be changed,
    // being reached through pointers.
    for (const Location& loc : std::as_const(m_locations)) {
        const QFileInfo info(loc.path);
        // Three outcomes: a file shows its size and no count, a folder shows the sum and the
        // number of its files, and anything else, an empty path included, reads "not created yet"
        // and adds nothing to the total.
        if (!loc.path.isEmpty() && info.isFile()) {
            total += info.size();
            loc.sizeLabel->setText(bytesize::forDisplay(info.size()));
            loc.countLabel->clear();
        } else if (!loc.path.isEmpty() && info.isDir()) {
            // Started at zero for each folder, because sumFolder() only adds.
            qint64 bytes = 0;
            qint64 files = 0;
            sumFolder(loc.path, &bytes, &files);
            total += bytes;
            loc.sizeLabel->setText(bytesize::forDisplay(bytes));
            // tr() takes the number for "%n" as an int, hence the conversion from the 64-bit
            // count.
            loc.countLabel->setText(tr("%n 个文件", nullptr, int(files)));
        } else {
            loc.sizeLabel->setText(tr("尚未创建"));
            loc.countLabel->clear();
        }
    }
    m_totalSize->setText(tr("合计占用 %1").arg(bytesize::forDisplay(total)));
}

// Uses the number in the field, not the stored one, so the line answers to an edit before it is
// applied. It runs on loading, on showing, on a changed field and on a changed history.
void PrivacyTab::refreshHistoryStat()
{
    StorageService& store = StorageService::instance();
    const int total = store.totalCount();
    // A COUNT in the store: a listing would stop at its limit.
    const int favourites = store.favouriteCount();
    // Favourites do not use up the capacity. With 120 records, 20 of them favourites, 100 count; a
    // capacity of 110 leaves room for 10.
    const int counted = total - favourites;
    // After lowering the field to 80 the same history would give -20; the lower bound turns that
    // into 0.
    const int remaining = qMax(0, m_capacity->value() - counted);
    // One phrase per count, so each reads as one or many on its own.
    m_historyStat->setText(tr("当前 %n 张", nullptr, total) + tr("（其中 %n 张已收藏）", nullptr, favourites) +
                           tr("· 计入上限的 %n 张", nullptr, counted) + tr(" · 距离上限还有 %n 张", nullptr, remaining));
}

void PrivacyTab::refreshAuditStat()
{
    const StorageService::McpAuditStats stats = StorageService::instance().mcpAuditStats();
    // An empty log gets its own sentence, since the latest entry and the picture count would have
    // nothing to show.
    if (stats.count <= 0) {
        m_auditStat->setText(tr("还没有任何 MCP 调用记录"));
        return;
    }
    QString text = tr("共 %n 条", nullptr, stats.count);
    // Left out when the time is not valid. Time and tool name are inserted by one arg() call, so a
    // percent sign and digit in the name are not replaced in turn.
    if (stats.latestAt.isValid())
        text += tr(" · 最近一条 %1(%2)")
                    .arg(QLocale().toString(stats.latestAt, QStringLiteral("MM-dd HH:mm")), stats.latestTool);
    // Zero gets a wording of its own instead of a count of none.
    if (stats.withThumb <= 0)
        text += tr(" · 未存任何图像");
    else
        text += tr(" · 其中 %n 条存了缩略图", nullptr, stats.withThumb);
    m_auditStat->setText(text);
}

void PrivacyTab::purgeAuditNow()
{
    // Takes the period from the field and does not store it: a number tried here still needs
    // write() to become the setting, but the rows it removes are gone at once.
    const int days = m_auditRetention->value();
    const int n = StorageService::instance().purgeMcpAuditOlderThan(days);
    // Done before the message opens, so that the line behind it already shows the remaining rows.
    refreshAuditStat();
    // A text can have one "%n" only, and the message needs two numbers with their own plural
    // forms. The days are therefore phrased first and inserted as "%1": with 5 rows removed at 30
    // days, "%n" is 5 and "%1" is the phrase for 30 days.
    const QString age = tr("%n 天", nullptr, days);
    TessaryMessageBox::info(this, tr("Tessary · MCP 审计"),
                            n <= 0 ? tr("没有超过 %1 的记录").arg(age) : tr("清理了 %n 条超过 %1 的记录", nullptr, n).arg(age));
}

}  // namespace tessary
