// The MCP page's AI client cards and their install dialog.
#include "mcp/setup/mcppanel.h"

#include "mcp/setup/mcpguidance.h"
#include "mcp/setup/mcpguidancedialog.h"
#include "mcp/setup/mcppanel_p.h"

#include "core/pathdisplay.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/floatingnotice.h"
#include "ui/flowlayout.h"
#include "ui/messagebox.h"
#include "ui/pill.h"
#include "ui/plaintext.h"
#include "ui/scrollbody.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tessary {

using namespace mcppanel;
using mcpsetup::IntegrationStatus;

namespace {

// Looks only at the directory that would hold the file, not at the file itself: for dir/a.json the
// answer depends on dir alone. The card's refresher uses it to tell a client that seems absent
// from one that merely lacks the entry.
bool folderMissingFor(const QString& configPath)
{
    return !QFileInfo(configPath).absoluteDir().exists();
}

// The dot means that at least one discovered rules file is in a state other than Current; the loop
// stops at the first one. With no targets the plain text is returned. Keys other than cursor and
// codex count as Claude Code, so callers should pass only the keys that get a rules button.
QString rulesButtonText(const QString& key)
{
    // Cursor's rules belong to a project, so there is no global file to compare and its label
    // never carries the dot.
    if (key == QLatin1String("cursor"))
        return McpPanel::tr("写规则");
    const mcpguidance::Kind kind =
        key == QLatin1String("codex") ? mcpguidance::Kind::Codex : mcpguidance::Kind::ClaudeCode;
    for (const mcpguidance::Target& t : mcpguidance::discoverTargets(kind))
        if (t.state != mcpguidance::Current)
            return McpPanel::tr("写规则 ●");
    return McpPanel::tr("写规则");
}

}  // namespace

// The client cards in two columns where two fit side by side at their
// narrowest, else in one: the hub at its narrowest, a longer language.
class McpClientGrid : public QWidget {
public:
    explicit McpClientGrid(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(12);
        m_grid->setVerticalSpacing(12);
    }
    int count() const { return int(m_cards.size()); }
    void add(QWidget* card)
    {
        m_cards << card;
        // 0 is a count place() never works out, so its early return cannot skip the new card.
        // Without the reset, a third card added while two columns stand would find the count
        // unchanged and never enter the grid.
        m_columns = 0;
        place();
    }
    // Asks for the width of one card, not of the columns now standing. In two columns the layout's
    // own minimum spans both, which would keep a parent from shrinking the grid to the width where
    // place() falls back to one.
    QSize minimumSizeHint() const override
    {
        return {widestCard(), QWidget::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }
    bool event(QEvent* event) override
    {
        // A card whose texts or buttons change can get a new minimum width without the grid being
        // resized. The layout request tells of that, so the column count is worked out again
        // before the base class handles the event.
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }

private:
    int widestCard() const
    {
        int widest = 0;
        for (const QWidget* card : m_cards)
            widest = std::max(widest, card->minimumSizeHint().width());
        return widest;
    }
    // Moves the cards between cells only when the column count changes, so ordinary resizing costs
    // one comparison. The cards stay the same widgets throughout and keep their state.
    void place()
    {
        // Two columns need both cards at the widest minimum plus the gap. With a widest card of
        // 300 and a spacing of 12 that is 612: a width of 612 gives two columns, 611 gives one.
        const int columns = width() >= 2 * widestCard() + m_grid->horizontalSpacing() ? 2 : 1;
        if (columns == m_columns)
            return;
        m_columns = columns;
        // Each card leaves its old cell before any is placed again, so none is in the layout
        // twice. For a card just added this does nothing, as it has no cell yet.
        for (QWidget* card : std::as_const(m_cards))
            m_grid->removeWidget(card);
        // Fills row by row: in two columns the card at index 3 lands in row 1, column 1; in one
        // column i % 1 is 0, so it lands in row 3.
        for (int i = 0; i < m_cards.size(); ++i)
            m_grid->addWidget(m_cards[i], i / columns, i % columns);
        m_grid->setColumnStretch(0, 1);
        // The second column's stretch has to go back to 0 for a single column, or the empty column
        // would go on taking half the width.
        m_grid->setColumnStretch(1, columns == 2 ? 1 : 0);
    }

    QGridLayout* m_grid;
    QList<QWidget*> m_cards;
    // Columns now laid out, 1 or 2; 0 means the cards have to be placed whatever the width.
    int m_columns = 0;
};

// Returns the head row and an empty grid. The cards are not made here: addNextClientCard() adds
// them one per call, so this must run first to set m_clientGrid.
QWidget* McpPanel::buildClientSection()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    auto* title = new QLabel(tr("AI 客户端"), section);
    title->setObjectName(QStringLiteral("McpSectionTitle"));
    head->addWidget(title);
    m_staleBadge = new ui::Badge(QString(), ui::Tone::Warning, section);
    // The count and the button come with the first stale client and go with
    // the last: the row keeps its height meanwhile.
    ui::keepSpaceWhenHidden(m_staleBadge);
    m_staleBadge->hide();
    head->addWidget(m_staleBadge);
    head->addStretch(1);
    m_updateAllButton = new ui::Button(tr("全部更新指向"), ui::Button::Variant::Default, section);
    m_updateAllButton->setSizeVariant(ui::Button::SizeVariant::Small);
    setBtnIcon(m_updateAllButton, IconFactory::Kind::Refresh, false);
    m_updateAllButton->setAccessibleName(tr("把所有指向旧程序的客户端更新为当前程序"));
    ui::keepSpaceWhenHidden(m_updateAllButton);
    m_updateAllButton->hide();
    connect(m_updateAllButton, &QPushButton::clicked, this, [this] { updateAllStale(); });
    head->addWidget(m_updateAllButton);
    column->addLayout(head);

    m_clientGrid = new McpClientGrid(section);
    column->addWidget(m_clientGrid);
    return section;
}

// The grid's card count doubles as the index of the next client, so no separate position is kept.
// The result says whether more remain: with three clients the calls return true, true, false, and
// a further call adds nothing and returns false. It relies on knownClients() giving the same order
// each time.
bool McpPanel::addNextClientCard()
{
    const QList<mcpsetup::McpClient> clients = mcpsetup::knownClients();
    const int i = m_clientGrid->count();
    if (i < clients.size())
        m_clientGrid->add(makeClientCard(clients[i]));
    return i + 1 < clients.size();
}

// Builds the widgets and their connections but not the client's state: the dot, state text and
// note stay unset until the refresher appended at the end is run. The slots outlive the client
// reference, so what they need is copied into locals and captured by value.
ui::Card* McpPanel::makeClientCard(const mcpsetup::McpClient& client)
{
    auto* card = new ui::Card;
    card->setObjectName(QStringLiteral("McpClientCard_") + client.key);
    card->setPadding(ui::Card::Padding::Compact);
    card->body()->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    auto* name = new QLabel(client.displayName, card);
    name->setObjectName(QStringLiteral("McpClientName"));
    head->addWidget(name);
    const bool toml = client.format == mcpsetup::ClientFormat::TomlCodex;
    head->addWidget(new ui::Badge(toml ? QStringLiteral("TOML") : QStringLiteral("JSON"), ui::Tone::Neutral, card));
    head->addStretch(1);
    auto* dot = new Dot(card);
    dot->setFixedSize(7, 7);
    head->addWidget(dot);
    auto* state = new QLabel(card);
    state->setObjectName(QStringLiteral("McpState"));
    state->setTextFormat(Qt::PlainText);
    head->addWidget(state);
    card->body()->addLayout(head);

    card->body()->addWidget(makeMonoPath(pathdisplay::forDisplay(client.configPath)));
    auto* note = new QLabel(card);
    note->setObjectName(QStringLiteral("McpNote"));
    note->setWordWrap(true);
    // The note can name another program's command: shown literally.
    note->setTextFormat(Qt::PlainText);
    card->body()->addWidget(note);

    auto* buttonRow = new QWidget(card);
    auto* flow = new ui::FlowLayout(buttonRow, 0);
    // Each button is added to the flow as it is made, so the order of the blocks below is the
    // order on screen.
    auto small = [buttonRow, flow](const QString& text, ui::Button::Variant variant) {
        auto* b = new ui::Button(text, variant, buttonRow);
        b->setSizeVariant(ui::Button::SizeVariant::Small);
        flow->addWidget(b);
        return b;
    };

    // Shared by the theme callback and the refresher. The refresher changes the kind with the
    // client's state; if each closure held its own copy, a theme change would draw the plus again
    // on a button that had since moved to the refresh icon.
    auto iconKind = std::make_shared<IconFactory::Kind>(IconFactory::Kind::Plus);
    auto* primary = small(tr("一键写入"), ui::Button::Variant::Primary);
    primary->setObjectName(QStringLiteral("McpClientPrimary"));
    auto paintPrimary = [primary, iconKind] {
        primary->setIcon(IconFactory::make(*iconKind, primary->foregroundColor(), 14));
        primary->setIconSize(QSize(14, 14));
    };
    paintPrimary();
    ui::subscribeTheme(primary, paintPrimary);

    auto* copy = small(toml ? tr("复制 TOML") : tr("复制 JSON"), ui::Button::Variant::Default);
    setBtnIcon(copy, IconFactory::Kind::Copy, false);
    const mcpsetup::ClientFormat format = client.format;
    connect(copy, &QPushButton::clicked, this, [this, format, toml] {
        // The snippet is built at the click, not when the card is made, so it reflects the moment
        // of copying.
        QGuiApplication::clipboard()->setText(mcpsetup::buildMcpServerSnippet(format));
        showToast(toml ? tr("已复制 TOML 片段到剪贴板") : tr("已复制 JSON 片段到剪贴板"), ToastKind::Success);
    });

    const QString key = client.key;
    // These keys must match what rulesButtonText() and the dialog's choice of kind can tell apart.
    // Another key added here alone would be treated as Claude Code in both.
    if (key == QLatin1String("claude-code") || key == QLatin1String("codex") || key == QLatin1String("cursor")) {
        auto* rules = small(rulesButtonText(key), ui::Button::Variant::Default);
        rules->setObjectName(QStringLiteral("McpRulesButton"));
        ui::setPlainToolTip(rules, key == QLatin1String("cursor")
                                       ? tr("Cursor 没有全局记忆文件 —— 规则是项目级的，点开会把正文复制到剪贴板，"
                                            "粘到项目根的 AGENTS.md 或 .cursor/rules/ 里")
                                       : tr("告诉 AI 该怎么用 Tessary（先找到再点、绝不猜坐标、操作完要回读确认、"
                                            "这台电脑上做不了的事）。写入前可与现有文件左右对照。"));
        connect(rules, &QPushButton::clicked, this, [this, key, rules] {
            // Nothing is written to disk for Cursor: the text goes to the clipboard and the
            // message says where to paste it. The early return skips the label update, which could
            // change nothing here.
            if (key == QLatin1String("cursor")) {
                QGuiApplication::clipboard()->setText(mcpguidance::suggestedBody(mcpguidance::Kind::Cursor));
                TessaryMessageBox::info(this, tr("规则已复制"),
                                        tr("Cursor 没有全局记忆文件，规则是「项目级」的。\n\n已把规则复制到剪贴板 —— "
                                           "粘到你项目根目录的 AGENTS.md，或 .cursor/rules/ 下的任一规则文件里即可。"));
                return;
            }
            {
                // The inner block destroys the dialog before the label is set again.
                McpGuidanceDialog dialog(key == QLatin1String("codex") ? mcpguidance::Kind::Codex
                                                                        : mcpguidance::Kind::ClaudeCode,
                                         QString(), this);
                dialog.exec();
            }
            // The targets are discovered afresh however the dialog was closed, so the dot goes
            // once every target is Current and stays if any is not.
            rules->setText(rulesButtonText(key));
        });
    }

    if (!client.cliCommand.isEmpty()) {
        auto* cli = small(tr("复制命令"), ui::Button::Variant::Default);
        setBtnIcon(cli, IconFactory::Kind::Copy, false);
        // The tooltip shows the very text that the click will copy.
        ui::setPlainToolTip(cli, client.cliCommand);
        const QString command = client.cliCommand;
        connect(cli, &QPushButton::clicked, this, [this, command] {
            QGuiApplication::clipboard()->setText(command);
            showToast(tr("已复制 CLI 命令到剪贴板"), ToastKind::Success);
        });
    }

    auto* folder = small(tr("目录"), ui::Button::Variant::Default);
    setBtnIcon(folder, IconFactory::Kind::Folder, false);
    folder->setToolTip(tr("打开配置文件所在目录"));
    const QString configPath = client.configPath;
    connect(folder, &QPushButton::clicked, this, [this, configPath] {
        const QString dir = QFileInfo(configPath).absolutePath();
        // Checked at the click because the folder may have appeared since the card was built. If
        // it is missing, a toast says so instead of asking the desktop to open a path that does
        // not exist.
        if (QDir(dir).exists())
            QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
        else
            showToast(tr("目录尚不存在 — 接入后会自动创建"), ToastKind::Warning);
    });

    auto* remove = small(tr("移除"), ui::Button::Variant::Danger);
    remove->setObjectName(QStringLiteral("McpClientRemove"));
    setBtnIcon(remove, IconFactory::Kind::Close, false);
    const QString displayName = client.displayName;
    connect(remove, &QPushButton::clicked, this, [this, configPath, format, displayName] {
        const mcpsetup::InstallResult r = mcpsetup::removeFromFile(configPath, format);
        // On failure the card is left as it was and only the error is shown.
        if (!r.ok) {
            showToast(tr("移除失败：%1").arg(r.error), ToastKind::Error);
            return;
        }
        // Success has two meanings: replaced is true when an entry was taken out, and false when
        // the file had none. The second is still reported as success, since the wanted result
        // already holds.
        showToast(r.replaced ? tr("已从 %1 移除 —— 重启 %1 生效").arg(displayName)
                             : tr("%1 中本就没有这条 entry").arg(displayName),
                  ToastKind::Success);
        refreshClients();
    });

    const bool hasCli = client.hasCli;
    connect(primary, &QPushButton::clicked, this, [this, hasCli, displayName, configPath, format] {
        QList<mcpsetup::ClaudeCodeTarget> targets;
        // A client with hasCli can have several instances, so its targets are looked up at each
        // click. The others get a list of one, made from their own name and path, so that both
        // kinds go through the same dialog.
        if (hasCli) {
            targets = mcpsetup::discoverClaudeCodeTargets();
        } else {
            mcpsetup::ClaudeCodeTarget t;
            t.label = displayName;
            t.path = configPath;
            targets << t;
        }
        installWithDialog(displayName, targets, format, [this] { refreshClients(); });
    });

    card->body()->addWidget(buttonRow);

    // Reads the config file again, brings the whole card in line with it and returns the status,
    // so whoever runs the list need not check the file a second time. The closure holds plain
    // pointers to the card's widgets and must not be run after the card is gone.
    m_clientRefreshers.append([configPath, format, hasCli, card, dot, state, note, primary, remove,
                               iconKind]() -> IntegrationStatus {
        const mcpsetup::IntegrationCheck check = mcpsetup::checkIntegration(configPath, format);
        const bool folderMissing = folderMissingFor(configPath);
        const Chip chip = chipFor(check.status, folderMissing);
        dot->m_role = chip.role;
        dot->update();
        state->setText(chip.text);
        state->setStyleSheet(QStringLiteral("color:%1;").arg(ui::rgba(ui::c(chip.role))));
        card->setAccent(check.status == IntegrationStatus::PointsElsewhere ? ui::Card::Accent::Warning
                                                                           : ui::Card::Accent::None);
        // Only the PointsElsewhere case sets a tooltip. Clearing it first keeps that text from
        // lingering once the entry has been updated.
        primary->setToolTip(QString());
        // Each case sets the enabled state of both buttons, because nothing resets it beforehand.
        // A case that left one out would keep a button disabled after a card came back from
        // Unreadable.
        switch (check.status) {
        case IntegrationStatus::NotInstalled:
            // A missing folder changes only the wording; writing stays possible. Removal is off,
            // as there is no entry to take out.
            note->setText(folderMissing ? tr("没检测到这个客户端的配置目录 —— 装了之后回来点「一键写入」。")
                                        : tr("配置目录在，但还没有 tessary 这条 entry。"));
            primary->setText(tr("一键写入"));
            primary->setVariant(ui::Button::Variant::Primary);
            *iconKind = IconFactory::Kind::Plus;
            primary->setEnabled(true);
            remove->setEnabled(false);
            break;
        case IntegrationStatus::Installed:
            note->setText(hasCli ? tr("配置指向当前程序。多实例客户端 —— 「重新接入」会列出所有实例让你勾选。")
                                 : tr("配置指向当前程序，可以直接用。"));
            // Writing stays available for a correct entry, but as an ordinary button, since
            // nothing needs doing.
            primary->setText(tr("重写配置"));
            primary->setVariant(ui::Button::Variant::Default);
            *iconKind = IconFactory::Kind::Refresh;
            primary->setEnabled(true);
            remove->setEnabled(true);
            break;
        case IntegrationStatus::PointsElsewhere:
            // The command found in the file is shown so that the user can see which program the
            // client would start.
            note->setText(tr("配置里写的是 %1 —— 那不是当前这个程序。客户端不会报错，但 spawn 出来的东西连不上。")
                              .arg(pathdisplay::forDisplay(check.command)));
            primary->setText(tr("更新指向"));
            primary->setToolTip(tr("更新为指向当前程序"));
            primary->setVariant(ui::Button::Variant::Primary);
            *iconKind = IconFactory::Kind::Refresh;
            primary->setEnabled(true);
            remove->setEnabled(true);
            break;
        case IntegrationStatus::Unreadable:
            // Neither action is offered, as a file that cannot be parsed cannot be edited without
            // risking the user's other settings. The button keeps the text and icon of its
            // previous state.
            note->setText(tr("配置文件存在但读不出来（格式坏了？）。接入 / 移除都会拒绝改写 —— "
                             "先修好这个文件，免得把你原有的配置写没了。"));
            primary->setEnabled(false);
            remove->setEnabled(false);
            break;
        }
        // Drawn after the switch because the foreground colour depends on the variant chosen
        // there.
        primary->setIcon(IconFactory::make(*iconKind, primary->foregroundColor(), 14));
        primary->setIconSize(QSize(14, 14));
        return check.status;
    });
    return card;
}

// Shows each target with its present state, waits for the choice, writes to the ticked ones and
// sums up the outcome in one toast. Cancelling or closing the dialog returns before any file is
// touched and before onDone is called. The caller may pass an empty onDone.
void McpPanel::installWithDialog(const QString& clientName, const QList<mcpsetup::ClaudeCodeTarget>& targets,
                                 mcpsetup::ClientFormat format, const std::function<void()>& onDone)
{
    const QString entry = mcpsetup::serverEntryName();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("McpInstallDialog"));
    dialog.setWindowTitle(tr("接入 %1").arg(clientName));
    dialog.setMinimumWidth(560);
    auto* root = new QVBoxLayout(&dialog);
    root->setContentsMargins(24, 16, 24, 16);
    root->setSpacing(12);
    auto* intro = new QLabel(tr("将向以下配置文件写入 MCP 服务条目「%1」。\n勾选需要接入的目标 —— 可只选部分，也可全选：")
                                 .arg(entry),
                             &dialog);
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::PlainText);
    root->addWidget(intro);

    // The targets scroll past a few; the dialog itself does not grow with them.
    ui::ScrollBodySpec listSpec;
    listSpec.bodyName = QStringLiteral("McpInstallList");
    listSpec.spacing = 8;
    listSpec.maximumHeight = 320;
    const ui::ScrollBody scroll = ui::addScrollBody(root, listSpec);
    QWidget* list = scroll.body;
    QVBoxLayout* listLayout = scroll.column;
    // Pairs each box with its path, in the order of the targets. The boxes are read after exec()
    // returns, which works because the dialog lives on this function's stack until the end.
    QList<QPair<QCheckBox*, QString>> boxes;
    for (const mcpsetup::ClaudeCodeTarget& t : targets) {
        const IntegrationStatus status = mcpsetup::checkIntegration(t.path, format).status;
        const Chip chip = chipFor(status, false);
        auto* card = new ui::Card(list);
        card->setPadding(ui::Card::Padding::Compact);
        auto* row = new QHBoxLayout;
        auto* box = new QCheckBox(t.label, card);
        // Ticks what a write would put right: a missing entry or one pointing elsewhere. A target
        // already Installed starts unticked but can be chosen for a rewrite; an Unreadable one is
        // disabled and stays out.
        box->setChecked(status == IntegrationStatus::NotInstalled || status == IntegrationStatus::PointsElsewhere);
        box->setEnabled(status != IntegrationStatus::Unreadable);
        row->addWidget(box);
        row->addStretch(1);
        auto* stateLabel = new QLabel(chip.text, card);
        stateLabel->setObjectName(QStringLiteral("McpState"));
        stateLabel->setStyleSheet(QStringLiteral("color:%1;").arg(ui::rgba(ui::c(chip.role))));
        row->addWidget(stateLabel);
        card->body()->addLayout(row);
        card->body()->addWidget(makeMonoPath(t.path.isEmpty() ? QString() : pathdisplay::forDisplay(t.path)));
        listLayout->addWidget(card);
        boxes.append({box, t.path});
    }
    // Takes up the spare height so that a few cards sit together at the top.
    listLayout->addStretch(1);

    auto* bottom = new QHBoxLayout;
    auto* all = new QCheckBox(tr("全选"), &dialog);
    // allChecked starts true, so anyEnabled is needed to keep the box unticked when there are no
    // targets or all are disabled. Disabled boxes do not count: NotInstalled with Unreadable
    // starts ticked, while NotInstalled with Installed starts unticked.
    bool anyEnabled = false;
    bool allChecked = true;
    for (const auto& [box, path] : boxes) {
        if (!box->isEnabled())
            continue;
        anyEnabled = true;
        allChecked = allChecked && box->isChecked();
    }
    all->setChecked(anyEnabled && allChecked);
    // Capturing the list by reference is sound because the dialog runs only inside this call,
    // while boxes still exists. Disabled boxes are passed over so that an unreadable file cannot
    // be selected this way.
    connect(all, &QCheckBox::toggled, &dialog, [&boxes](bool on) {
        for (const auto& [box, path] : boxes)
            if (box->isEnabled())
                box->setChecked(on);
    });
    bottom->addWidget(all);
    bottom->addStretch(1);
    auto* cancel = new ui::Button(tr("取消"), ui::Button::Variant::Default, &dialog);
    auto* ok = new ui::Button(tr("接入选中"), ui::Button::Variant::Primary, &dialog);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    bottom->addWidget(cancel);
    bottom->addWidget(ok);
    root->addLayout(bottom);

    if (dialog.exec() != QDialog::Accepted)
        return;

    int done = 0;
    int failed = 0;
    int stale = 0;
    QStringList errors;
    // Each target is written on its own, so one failure does not stop the rest. Leftover entries
    // cleared by the successful writes are summed for the message.
    for (const auto& [box, path] : boxes) {
        if (!box->isChecked() || !box->isEnabled())
            continue;
        const mcpsetup::InstallResult r = mcpsetup::installToFile(path, format);
        if (r.ok) {
            ++done;
            stale += r.staleRemoved;
        } else {
            ++failed;
            errors << r.error;
        }
    }
    // Two written and none failed is a success; two written and one failed is a warning with both
    // counts; none of either means nothing was ticked; failures alone show the first error.
    if (done > 0 && failed == 0)
        showToast(tr("已接入 %n 个配置 —— 重启对应客户端生效%1", nullptr, int(done))
                      .arg(stale > 0 ? tr(" · 并清理了 %n 个失效残留", nullptr, int(stale)) : QString()),
                  ToastKind::Success);
    else if (done > 0)
        showToast(tr("部分成功：%1 个已接入，%2 个失败").arg(done).arg(failed), ToastKind::Warning);
    else if (failed == 0)
        showToast(tr("未选择任何目标"), ToastKind::Warning);
    else
        showToast(tr("接入失败：%1").arg(errors.value(0)), ToastKind::Error);
    // Runs after every accepted dialog, even one with failures, as some of the files may have
    // changed.
    if (onDone)
        onDone();
}

// Rewrites, without asking, the config of each known client whose entry points at another program.
// The files are checked again here instead of relying on what the cards last showed. Missing,
// correct and unreadable entries are skipped.
void McpPanel::updateAllStale()
{
    int done = 0;
    int failed = 0;
    QStringList errors;
    for (const mcpsetup::McpClient& client : mcpsetup::knownClients()) {
        if (mcpsetup::checkIntegration(client.configPath, client.format).status != IntegrationStatus::PointsElsewhere)
            continue;
        const mcpsetup::InstallResult r = mcpsetup::installToFile(client.configPath, client.format);
        if (r.ok)
            ++done;
        else {
            ++failed;
            errors << r.error;
        }
    }
    // Any failure makes the whole message an error: two updated and one failed gives both counts
    // and the first error text.
    if (done == 0 && failed == 0)
        showToast(tr("没有指向旧程序的客户端 — 无需更新"), ToastKind::Info);
    else if (failed > 0)
        showToast(tr("%1 个成功，%2 个失败：%3").arg(done).arg(failed).arg(errors.value(0)), ToastKind::Error);
    else
        showToast(tr("已把 %n 个客户端更新为指向当前程序 — 重启对应客户端生效", nullptr, int(done)), ToastKind::Success);
    // Needed after failures too, since other clients may already have been rewritten.
    refreshClients();
}

}  // namespace tessary
