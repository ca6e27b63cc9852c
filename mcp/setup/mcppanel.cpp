// The MCP page's frame: construction, the status card, the summary, the
// banner, the style sheet and the helpers the cards share.
#include "mcp/setup/mcppanel.h"

#include "mcp/setup/mcppanel_p.h"

#include "core/configmanager.h"
#include "core/logging.h"
#include "core/displayformats.h"
#include "core/pathdisplay.h"
#include "platform/automationarmer.h"
#include "platform/hotkeyservice.h"
#include "platform/hotkeytable.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/flowlayout.h"
#include "ui/halvesrow.h"
#include "ui/messagebox.h"
#include "ui/pill.h"
#include "ui/plaintext.h"
#include "ui/qsstemplate.h"
#include "ui/switch.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

namespace tessary {

namespace mcppanel {

// folderMissing matters only for NotInstalled, where it separates a client that is not installed
// from one that is merely not connected.
Chip chipFor(mcpsetup::IntegrationStatus status, bool folderMissing)
{
    using S = mcpsetup::IntegrationStatus;
    switch (status) {
    case S::NotInstalled:
        return {ui::Role::TextDisabled, folderMissing ? QObject::tr("未安装") : QObject::tr("未接入")};
    case S::Installed:
        return {ui::Role::Success, QObject::tr("已接入 · 指向当前程序")};
    case S::PointsElsewhere:
        return {ui::Role::Warning, QObject::tr("已接入 · 指向旧程序")};
    case S::Unreadable:
        return {ui::Role::Danger, QObject::tr("配置文件无法解析")};
    }
    // The switch has no default, so a compiler that checks enum switches can point out a new
    // status without a case; this return serves a value outside the enum.
    return {};
}

// The icon is an image drawn in a fixed colour, which a style sheet cannot change, so it is drawn
// once now and again for each theme change. Pass onBrand for a button filled with the brand
// colour, so that the icon takes the colour of text on that fill.
void setBtnIcon(QPushButton* button, IconFactory::Kind kind, bool onBrand)
{
    auto apply = [button, kind, onBrand] {
        const QColor colour = onBrand ? ui::onBrandText() : ui::c(ui::Role::TextPrimary);
        button->setIcon(IconFactory::make(kind, colour, 14));
        button->setIconSize(QSize(14, 14));
    };
    apply();
    ui::subscribeTheme(button, apply);
}

// Made without a parent: the layout the label is added to takes it over. The text can be selected
// so that the path can be copied.
QLabel* makeMonoPath(const QString& text)
{
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("McpMonoPath"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui::setPlainText(label, text);
    return label;
}

// The colour is looked up at each painting, so a repaint is enough after a theme change. The
// ellipse fills the whole widget and is a circle only when the widget is square; with no pen, no
// outline is cut off at its edge.
void Dot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::c(m_role));
    p.drawEllipse(rect());
}

}  // namespace mcppanel

using namespace mcppanel;

// The order of the parts below is the order of the cards in the column. Since cards can be made
// one after another, methods such as refreshClients and refreshSummary check their widgets for
// null before using them.
McpPanel::McpPanel(QWidget* parent, Build build)
    : HubPage({QStringLiteral("McpPanelRoot"), QStringLiteral("McpScroll"), QMargins(16, 16, 16, 16), 12, true},
              parent)
{
    // The page's sheet before its cards: they are styled once, as they are
    // made. Built in parts: a card each, then what fills and follows them.
    setRestyle([this] { applyTheme(); });
    // The this-> is needed: the new variable already hides the method of the same name inside its
    // own initialiser.
    QVBoxLayout* column = this->column();
    // A builder may return null, and then nothing is added to the column. The function object is
    // moved into the part because the part can run after this constructor's locals are gone; the
    // column is captured as a pointer for the same reason.
    const auto addCard = [this, column](std::function<QWidget*()> card) {
        addBuildPart([column, card = std::move(card)] {
            if (QWidget* part = card())
                column->addWidget(part);
        });
    };
    addCard([this] { return buildStatusCard(); });
    addCard([this] { return buildClientSection(); });
    // The clients' cards come a part each: together they are the page's
    // longest run of widgets.
    addRepeatingPart([this] { return addNextClientCard(); });
    addCard([this] { return buildDiagCard(); });
    addCard([this] { return buildGateCard(); });
    addCard([this] { return buildAutomationCard(); });
    addCard([this] { return buildAuditCard(); });
    // Has to be the last part: the stretch keeps the cards at the top when the page is taller than
    // they are, and followStores fills widgets that the parts before it made.
    addBuildPart([this, column] {
        column->addStretch(1);
        followStores();
    });
    completeUnlessInParts(build);
}

// Fills the finished cards once, then connects to the stores so that later changes arrive by
// signal. Running it a second time would connect everything twice.
void McpPanel::followStores()
{
    refreshClients();
    refreshAudit();
    refreshArmState();
    // The audit list and the summary line are both read again after a reset of the local data.
    connect(&ConfigManager::instance(), &ConfigManager::localDataReset, this, [this] {
        refreshAudit();
        refreshSummary();
    });

    AutomationArmer& armer = AutomationArmer::instance();
    // The panel is the context object of these connections, so they end with it although the
    // armer, a shared instance, lives on.
    connect(&armer, &AutomationArmer::remainingChanged, this, [this] { refreshArmState(); });
    connect(&armer, &AutomationArmer::armedChanged, this, [this] { refreshArmState(); });
    connect(&armer, &AutomationArmer::alwaysAllowRevoked, this, [this] { onAlwaysAllowRevoked(); });
}

McpPanel::~McpPanel() = default;

// Settings and client files may have changed while the page was hidden. The switches are brought
// in line with the store first, because refreshClients ends in refreshSummary, which reads them.
void McpPanel::showEvent(QShowEvent* event)
{
    HubPage::showEvent(event);
    syncAutomationFromStore();
    refreshClients();
    // The page may have been built long before: what it shows is read now.
    refreshAudit();
    if (m_auditWatch)
        m_auditWatch->start();
}

// Counterpart of the start in showEvent, so the audit watch does not keep running behind a hidden
// page.
void McpPanel::hideEvent(QHideEvent* event)
{
    HubPage::hideEvent(event);
    if (m_auditWatch)
        m_auditWatch->stop();
}

// The window it opens over comes from the caller. The text holds `**` marks, so it is passed on as
// Markdown.
void McpPanel::explainMcp(QWidget* parent)
{
    // Only what this build's tools do here: no UI-element lookup, no typing,
    // no arranging of windows and no background desktop on this platform.
    TessaryMessageBox::info(
        parent, tr("MCP 是什么"),
        tr("MCP（Model Context Protocol）是 AI 客户端调用外部工具的一套约定。\n\n"
           "Tessary 在这里是**被调用的那一方**：它把截屏、翻历史、在图上标注、钉图、"
           "列出和截取窗口、移动和点按鼠标这些能力打包成工具，交给你自己的 AI 客户端"
           "（Claude Code / Cursor / Codex 等）。\n\n"
           "接上之后，你可以直接对 AI 说「看一下我屏幕」「把刚才那张截图标出来」，"
           "它就会通过这条通道调用 Tessary 来做。\n\n"
           "这条通道上的每一次调用都会写进本机审计（不上传），并且受本页的门控开关约束 —— "
           "关掉的能力，AI 调到就直接被拒。"),
        TessaryMessageBox::Format::Markdown);
}

// The sheet contains finished colour values and is therefore built anew for each theme. Icons, the
// tile and the dots are not reached by it; they follow the theme through subscribeTheme or their
// own painting.
void McpPanel::applyTheme()
{
    setStyleSheet(panelStyleSheet());
}

// The tile stands on the left, and next to it a holder with the chips and notes on one side and
// the buttons on the other. The badges are kept in members because their texts change after the
// card is built.
ui::Card* McpPanel::buildStatusCard()
{
    auto* card = new ui::Card;
    card->setPadding(ui::Card::Padding::Compact);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    auto* tile = new QLabel(card);
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    // Both the pixmap and the background take their colours from the theme, so the two are renewed
    // together.
    auto paintTile = [tile] {
        tile->setPixmap(IconFactory::make(IconFactory::Kind::Plug, ui::c(ui::Role::Ai), 18).pixmap(18, 18));
        tile->setStyleSheet(QStringLiteral("background-color:%1; border-radius:%2px;")
                                .arg(ui::rgba(ui::c(ui::Role::AiSoft)))
                                .arg(8));
    };
    paintTile();
    ui::subscribeTheme(tile, paintTile);
    left->addWidget(tile);
    left->addStretch(1);
    row->addLayout(left);

    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(4);
    // The chips wrap where a language makes them longer than the card is wide.
    auto* chipsHost = new QWidget(card);
    auto* chips = new ui::FlowLayout(chipsHost, 0, 8, 6);
    const bool dev = mcpsetup::isDevBuild();
    m_modePill = new ui::Pill(dev ? tr("开发构建") : tr("生产构建"), dev ? ui::Tone::Ai : ui::Tone::Brand, card);
    m_modePill->setToolTip(dev ? tr("当前跑的是本地编译版。entry name = tessary-dev，与生产版的 tessary 隔离，\n"
                                    "两份构建可以同时接入同一个客户端而不互相顶掉。")
                               : tr("当前跑的是正式安装版。entry name = tessary。"));
    m_modePill->setLeadingIcon(IconFactory::Kind::CircleOutline);
    // The pill only shows which build is running: disabled and without focus, it cannot be pressed
    // or reached with the Tab key.
    m_modePill->setEnabled(false);
    m_modePill->setFocusPolicy(Qt::NoFocus);
    chips->addWidget(m_modePill);
    m_toolsBadge = new ui::Badge(tr("工具数未自检"), ui::Tone::Neutral, card);
    m_protocolBadge = new ui::Badge(tr("协议未协商"), ui::Tone::Neutral, card);
    // Starts without text; refreshClients, called at the end of the build, gives it its count.
    m_clientsBadge = new ui::Badge(QString(), ui::Tone::Neutral, card);
    chips->addWidget(m_toolsBadge);
    chips->addWidget(m_protocolBadge);
    chips->addWidget(m_clientsBadge);
    middle->addWidget(chipsHost);

    m_exePathLabel = new QLabel(card);
    m_exePathLabel->setObjectName(QStringLiteral("McpExePath"));
    m_exePathLabel->setWordWrap(true);
    m_exePathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui::setPlainText(m_exePathLabel, pathdisplay::forDisplay(mcpsetup::currentExePath()));
    middle->addWidget(m_exePathLabel);
    auto* note = new QLabel(card);
    note->setObjectName(QStringLiteral("McpNote"));
    note->setWordWrap(true);
    note->setText(dev ? tr("这是本地编译版 —— 走 .dev 桥，在客户端里写成另一条 entry。"
                           "安装到正式位置之后请回来重新接入，生成指向新路径的配置。")
                      : tr("外部 AI 客户端按上面这个路径 spawn 一个 MCP 子进程。程序移动过位置或升级换了目录，"
                           "配置就会变成「指向旧程序」—— 客户端不会报错，但连不上。下面每张卡都会实时校验这一点。"));
    middle->addWidget(note);
    // The buttons beside the chips and notes while the chips have their one
    // line there, else under them (the hub at its narrowest in English).
    auto* sideHolder = new QWidget(card);
    // A box layout whose direction can be turned: besideOrUnder below puts the buttons beside the
    // texts or under them.
    auto* side = new QBoxLayout(QBoxLayout::LeftToRight, sideHolder);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(12);
    side->addLayout(middle, 1);
    row->addWidget(sideHolder, 1);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    auto* openDir = new ui::Button(tr("打开配置目录"), ui::Button::Variant::Default, card);
    setBtnIcon(openDir, IconFactory::Kind::Folder, false);
    openDir->setAccessibleName(tr("打开 MCP 配置目录"));
    m_rerunButton = new ui::Button(tr("重新自检"), ui::Button::Variant::Primary, card);
    setBtnIcon(m_rerunButton, IconFactory::Kind::ScanLine, true);
    m_rerunButton->setAccessibleName(tr("重新自检 MCP 链路"));
    buttons->addWidget(openDir);
    buttons->addWidget(m_rerunButton);
    right->addLayout(buttons);
    right->addStretch(1);
    side->addLayout(right);
    // The function gives the width the chips need on one line, the sum of their size hints and the
    // gaps between them: four chips of 100 with gaps of 8 make 100 + 3 × 108 = 424. It measures at
    // each call, so a badge whose text has grown is counted at its new width.
    ui::besideOrUnder(sideHolder, side, Qt::AlignLeft, [chips] {
        int line = 0;
        for (int i = 0; i < chips->count(); ++i)
            line += chips->itemAt(i)->sizeHint().width() + (i > 0 ? chips->horizontalSpacing() : 0);
        return line;
    });
    card->body()->addLayout(row);

    connect(openDir, &QPushButton::clicked, this, [this] {
        // The folder is the one that holds the program shown in the path label.
        const QString folder = QFileInfo(mcpsetup::currentExePath()).absolutePath();
        // The program may have been moved or removed while it runs, so the folder is checked and
        // its absence reported instead of handing the desktop a dead path.
        if (QDir(folder).exists())
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        else
            showToast(tr("目录不存在：%1").arg(pathdisplay::forDisplay(folder)), ToastKind::Error);
    });
    connect(m_rerunButton, &QPushButton::clicked, this, [this] { runSelfTest(); });
    return card;
}

// Each refresher brings its client's card up to date and returns the status found, so one pass
// both redraws the cards and counts them. A client that points elsewhere counts as connected and
// as stale: with one Installed, one PointsElsewhere and one NotInstalled, connected is 2, stale is
// 1 and total is 3.
void McpPanel::refreshClients()
{
    int connected = 0;
    int stale = 0;
    for (const auto& refresh : m_clientRefreshers) {
        const mcpsetup::IntegrationStatus s = refresh();
        if (s == mcpsetup::IntegrationStatus::Installed || s == mcpsetup::IntegrationStatus::PointsElsewhere)
            ++connected;
        if (s == mcpsetup::IntegrationStatus::PointsElsewhere)
            ++stale;
    }
    const int total = int(m_clientRefreshers.size());
    if (m_clientsBadge) {
        // tr puts total in place of %n and picks the plural form by it; arg then fills in the
        // connected count.
        m_clientsBadge->setText(tr("%1 / %n 个客户端已接入", nullptr, total).arg(connected));
        m_clientsBadge->setTone(connected > 0 ? ui::Tone::Success : ui::Tone::Neutral);
    }
    if (m_staleBadge) {
        m_staleBadge->setText(tr("%n 个指向旧程序", nullptr, int(stale)));
        m_staleBadge->setVisible(stale > 0);
    }
    // The button that updates them all is shown under the same condition as the badge, so it never
    // stands there with nothing to update.
    if (m_updateAllButton)
        m_updateAllButton->setVisible(stale > 0);
    refreshSummary();
}

// Builds the one-line state of the page from the last self-test, the mouse and keyboard permission
// and the kill switch. The result is kept in m_summary and sent out on each call, even when the
// text is the same as before.
void McpPanel::refreshSummary()
{
    QStringList parts;
    // m_probed is tested first because m_lastProbe says nothing before a self-test has run;
    // without the test, an unchecked link would be reported as a failed one.
    if (!m_probed)
        parts << tr("MCP 未自检");
    else if (m_lastProbe.ok)
        parts << tr("MCP 链路正常 · %1 个工具").arg(m_lastProbe.toolCount);
    else
        parts << tr("MCP 自检未通过");

    // A switch whose card is not built yet counts as off.
    const bool master = m_allowAutomationSwitch && m_allowAutomationSwitch->isChecked();
    const bool always = m_alwaysAllowSwitch && m_alwaysAllowSwitch->isChecked();
    const int remaining = AutomationArmer::instance().remainingSecs();
    // The order sets which state wins. The master switch comes first, so when it is off the line
    // says so even with time remaining; always-allow comes next and hides the countdown. With the
    // master on, always-allow off and 90 seconds left, the countdown is shown.
    if (!master)
        parts << tr("鼠键已关闭");
    else if (always)
        parts << tr("鼠键始终允许");
    else if (remaining > 0)
        parts << tr("鼠键已授权 · 剩余 %1").arg(duration::countdown(remaining));
    else
        parts << tr("鼠键未授权");

    // Only a kill switch that is really held may be promised; the desktop
    // here gives us no global hotkeys, so normally this part is left out.
    if (HotkeyService::instance().isRegistered(hotkeyid::KillSwitch))
        parts << tr("急停 Ctrl+Alt+Esc");

    m_summary = parts.join(QStringLiteral("  ·  "));
    Q_EMIT summaryChanged(m_summary);
}

// Returns the empty row at the end of the head, into which the caller puts the card's controls.
// The row already belongs to the head's layout, so the caller must not delete it or add it
// elsewhere. An empty note adds no label.
QHBoxLayout* McpPanel::addCardHead(ui::Card* card, const QString& title, const QString& note)
{
    // The trailing controls go under the title where the card is too narrow
    // for both on one line.
    auto* holder = new QWidget(card);
    auto* head = new QBoxLayout(QBoxLayout::LeftToRight, holder);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    auto* titleLabel = new QLabel(title, holder);
    titleLabel->setObjectName(QStringLiteral("McpSectionTitle"));
    // The stretch gives the title the spare width and so pushes the controls to the far edge.
    head->addWidget(titleLabel, 1);
    auto* trailing = new QHBoxLayout;
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(8);
    head->addLayout(trailing);
    card->body()->addWidget(holder);
    ui::besideOrUnder(holder, head, Qt::AlignLeft);
    if (!note.isEmpty()) {
        auto* noteLabel = new QLabel(note, card);
        noteLabel->setObjectName(QStringLiteral("McpNote"));
        noteLabel->setWordWrap(true);
        card->body()->addWidget(noteLabel);
    }
    return trailing;
}

// Translates the page's own kinds into those of the banner, where Error becomes Danger. The
// starting value Info also serves a kind that no case matches.
void McpPanel::showToast(const QString& text, ToastKind kind)
{
    ui::Banner::Kind k = ui::Banner::Kind::Info;
    switch (kind) {
    case ToastKind::Success:
        k = ui::Banner::Kind::Success;
        break;
    case ToastKind::Warning:
        k = ui::Banner::Kind::Warning;
        break;
    case ToastKind::Error:
        k = ui::Banner::Kind::Danger;
        break;
    case ToastKind::Info:
        k = ui::Banner::Kind::Info;
        break;
    }
    showNotice(k, text, 5000);
}

// Selectors here go by object name, so renaming a widget in one of the cards silently drops its
// style unless the name is changed here too.
QString McpPanel::panelStyleSheet()
{
    using ui::Role;
    auto col = [](Role r) { return ui::rgba(ui::c(r)); };
    const QString mono = QStringLiteral("'JetBrains Mono','Cascadia Code',Consolas,monospace");
    QString s;
    s += QStringLiteral("QWidget#McpPanelRoot{background:%1;}").arg(col(Role::SurfaceBase));
    // The child selectors reach the scroll area, its viewport and the page inside it but stop
    // there, so the root's background shows through while the cards keep theirs.
    s += QStringLiteral("QScrollArea#McpScroll,QScrollArea#McpScroll>QWidget,QScrollArea#McpScroll>QWidget>QWidget"
                        "{background:transparent;border:none;}");
    s += QStringLiteral("QWidget#McpInstallList{background:transparent;}");
    // Here arg gets its strings in one call, which replaces all the places at once; a percent sign
    // inside an inserted value cannot be mistaken for a place.
    s += QStringLiteral("QLabel#McpMonoPath{font-family:%1;font-size:11px;color:%2;background:%3;border-radius:4px;"
                        "padding:6px 8px;}")
             .arg(mono, col(Role::TextSecondary), col(Role::SurfaceSunken));
    s += QStringLiteral("QLabel#McpExePath{font-family:%1;font-size:11px;color:%2;background:%3;border:1px solid %4;"
                        "border-radius:4px;padding:6px 10px;}")
             .arg(mono, col(Role::TextPrimary), col(Role::SurfaceOverlay), col(Role::AccentEdge));
    s += QStringLiteral("QLabel#McpClientName{font-size:14px;font-weight:500;color:%1;}").arg(col(Role::TextPrimary));
    s += QStringLiteral("QLabel#McpSectionTitle{font-size:16px;font-weight:600;color:%1;}").arg(col(Role::TextPrimary));
    s += QStringLiteral("QLabel#McpNote{font-size:11px;color:%1;}").arg(col(Role::TextSecondary));
    s += QStringLiteral("QLabel#McpState{font-size:12px;}");
    s += QStringLiteral("QLabel#McpCountdown{font-family:%1;font-size:20px;color:%2;}").arg(mono, col(Role::Danger));
    s += QStringLiteral("QPlainTextEdit#McpSelfTestLog{font-family:%1;font-size:11px;color:%2;background:%3;"
                        "border:1px solid %4;border-radius:4px;}")
             .arg(mono, col(Role::TextPrimary), col(Role::SurfaceSunken), col(Role::BorderSubtle));
    // %4 serves both the grid lines and the border, and %3 both the normal and the selected text,
    // so a selected row changes only its background.
    s += QStringLiteral("QTableWidget#McpAuditTable{background:%1;alternate-background-color:%2;color:%3;font-size:12px;"
                        "gridline-color:%4;border:1px solid %4;border-radius:4px;}"
                        "QTableWidget#McpAuditTable::item{padding:3px 6px;}"
                        "QTableWidget#McpAuditTable::item:selected{background:%5;color:%3;}")
             .arg(col(Role::SurfaceSunken), col(Role::SurfaceOverlay), col(Role::TextPrimary), col(Role::BorderSubtle),
                  ui::rgba(ui::soft(Role::BrandPrimary)));
    // This rule has no object name and so applies to each header view inside the panel, including
    // one in a table added later.
    s += QStringLiteral("QHeaderView::section{background:%1;color:%2;font-size:11px;font-weight:600;border:none;"
                        "border-bottom:1px solid %3;padding:5px 6px;}")
             .arg(col(Role::SurfaceOverlay), col(Role::TextSecondary), col(Role::BorderSubtle));
    s += QStringLiteral("QLineEdit#McpAuditFilter{background:%1;color:%2;border:1px solid %3;border-radius:4px;"
                        "padding:4px 8px;font-size:12px;}QLineEdit#McpAuditFilter:focus{border-color:%4;}")
             .arg(col(Role::SurfaceSunken), col(Role::TextPrimary), col(Role::BorderSubtle), col(Role::AccentEdge));
    s += QStringLiteral("QComboBox#McpArmSecs{background:%1;color:%2;border:1px solid %3;border-radius:4px;"
                        "padding:3px 8px;font-size:12px;min-width:96px;}"
                        "QComboBox#McpArmSecs QAbstractItemView{background:%1;color:%2;selection-background-color:%4;"
                        "border:1px solid %3;}")
             .arg(col(Role::SurfaceSunken), col(Role::TextPrimary), col(Role::BorderSubtle),
                  ui::rgba(ui::soft(Role::BrandPrimary)));
    // The rules for the combo's arrow come from the shared helper and need the same selector as
    // the block above.
    s += ui::comboArrowQss(QStringLiteral("QComboBox#McpArmSecs"));
    return s;
}

}  // namespace tessary
