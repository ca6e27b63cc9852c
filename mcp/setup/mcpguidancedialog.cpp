/*
 * Lets the user pick one of the discovered rules files, see its present text beside an editable
 * copy of the rules, and write those rules into it. reloadTargets reads the files into m_targets
 * and fills the combo with their paths as item data. syncSelection looks the chosen path up in
 * that list and sets the labels, the badge, the left view and the write button from it. doApply
 * checks the path again, hands the editor's text to mcpguidance::apply and reloads, so the dialog
 * then shows the state read back from disk. The editor belongs to no target: changing the
 * selection or reloading leaves its text alone.
 */
#include "mcp/setup/mcpguidancedialog.h"

#include "core/pathdisplay.h"
#include "ui/button.h"
#include "ui/markdown.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/plaintext.h"
#include "ui/qsstemplate.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The label has no parent yet; the layout it is placed in gives it one, and with that an owner.
QLabel* makeHint(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("GuidanceHint"));
    label->setWordWrap(true);
    return label;
}

// The two object names let the style sheet draw the read-only text dimmer than the editable text.
// Wrapping is off so that a line on screen is a line of the file.
QPlainTextEdit* makeCodeView(bool readOnly)
{
    auto* view = new QPlainTextEdit;
    view->setObjectName(readOnly ? QStringLiteral("GuidanceCodeRo") : QStringLiteral("GuidanceCodeRw"));
    view->setReadOnly(readOnly);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setMinimumHeight(300);
    return view;
}

}  // namespace

// The widgets are made and connected first and filled by reloadTargets at the end, because
// syncSelection writes to them without null checks.
McpGuidanceDialog::McpGuidanceDialog(mcpguidance::Kind kind, const QString& preselectPath, QWidget* parent)
    : ui::FramelessDialog(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("McpGuidanceDialog"));
    const QString title = kind == mcpguidance::Kind::Codex ? tr("写入 AI 使用规则 · Codex (AGENTS.md)")
                                                           : tr("写入 AI 使用规则 · Claude Code (CLAUDE.md)");
    setWindowTitle(title);
    addTitleBar(title);
    resize(940, 660);
    m_suggested = mcpguidance::suggestedBody(kind);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("GuidanceBody"));
    rootLayout()->addWidget(body, 1);
    auto* root = new QVBoxLayout(body);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(10);
    root->addWidget(makeHint(
        tr("一键接入只是让 AI「连得上」，这一步告诉它「该怎么用」—— 先找到控件上的字或看清位置再点、绝不猜坐标、"
           "操作完要回读确认，以及这台电脑上哪些事做不了。规则写在一对标记之间，只替换标记内部，"
           "你自己写的内容原样保留，写前还会自动备份。")));

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new QLabel(tr("实例："), this));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("GuidanceCombo"));
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_combo, 1);
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("GuidanceBadge"));
    row->addWidget(m_badge);
    m_redetect = new ui::Button(tr("重新检测"), ui::Button::Variant::Default, this);
    row->addWidget(m_redetect);
    root->addLayout(row);

    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("GuidancePath"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setWordWrap(true);
    root->addWidget(m_path);

    m_action = new QLabel(this);
    m_action->setObjectName(QStringLiteral("GuidanceAction"));
    m_action->setWordWrap(true);
    // The action texts mark their key words with `**`; read as plain text, the asterisks would
    // show.
    m_action->setTextFormat(Qt::MarkdownText);
    root->addWidget(m_action);

    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(makeHint(tr("该文件现在的内容（只读）")), 0, 0);
    auto* rightHead = new QHBoxLayout;
    rightHead->setContentsMargins(0, 0, 0, 0);
    QLabel* rulesHint = makeHint(tr("将写入的规则（可编辑）"));
    // makeHint turns wrapping on; this heading shares its row with a stretch and the restore
    // button and is kept to one line.
    rulesHint->setWordWrap(false);
    rightHead->addWidget(rulesHint);
    rightHead->addStretch(1);
    m_restore = new QPushButton(tr("恢复推荐内容"), this);
    m_restore->setObjectName(QStringLiteral("GuidanceLinkBtn"));
    m_restore->setFlat(true);
    rightHead->addWidget(m_restore);
    grid->addLayout(rightHead, 0, 1);
    m_current = makeCodeView(true);
    m_editor = makeCodeView(false);
    // Besides the restore button, this is the one place that fills the editor, so edits made for
    // one target are still there when another is chosen.
    m_editor->setPlainText(m_suggested);
    grid->addWidget(m_current, 1, 0);
    grid->addWidget(m_editor, 1, 1);
    root->addLayout(grid, 1);

    // Markdown with the markers in code spans: drawn as code, the marker
    // shown as the text it is.
    auto* merging = makeHint(QString());
    merging->setTextFormat(Qt::RichText);
    merging->setText(ui::markdownToHtml(
        tr("合并方式：规则被 `<!-- TESSARY:GUIDANCE:BEGIN -->` … `END` 一对标记圈起来。已有该块就只替换块内，"
           "没有就追加到末尾；块外内容（包括块后面的）一律不动。原文件会备份为同名 `.tessary.bak`。"
           "写入后已在跑的 AI 会话需要重启才会读到新规则。")));
    root->addWidget(merging);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_copy = new ui::Button(tr("复制规则"), ui::Button::Variant::Default, this);
    auto* cancel = new ui::Button(tr("取消"), ui::Button::Variant::Default, this);
    m_write = new ui::Button(tr("写入"), ui::Button::Variant::Primary, this);
    buttons->addWidget(m_copy);
    buttons->addWidget(cancel);
    buttons->addWidget(m_write);
    root->addLayout(buttons);
    // The search finds the buttons that exist at this moment, so a button made below this loop
    // would keep the ordinary cursor.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setCursor(Qt::PointingHandCursor);

    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { syncSelection(); });
    // currentPath returns a copy, so the path outlives the clearing of the combo and the same
    // target can be chosen again.
    connect(m_redetect, &QPushButton::clicked, this, [this] { reloadTargets(currentPath()); });
    connect(m_restore, &QPushButton::clicked, this, [this] { m_editor->setPlainText(m_suggested); });
    connect(m_copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_editor->toPlainText()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_write, &QPushButton::clicked, this, [this] { doApply(); });

    // applyTheme also runs syncSelection, so it is handed over only when the widgets that method
    // writes to exist. While m_targets is empty such a call just takes the branch for no target.
    setRestyle([this] { applyTheme(); });
    reloadTargets(preselectPath);
}

McpGuidanceDialog::~McpGuidanceDialog() = default;

// Empty when the combo has no selection, since the item data is then an invalid QVariant;
// syncSelection and doApply both test for that.
QString McpGuidanceDialog::currentPath() const
{
    return m_combo->currentData(Qt::UserRole).toString();
}

// Reads the rules files from disk again and rebuilds the list. The wanted path is selected if it
// is still there, otherwise the first target, and with no targets the index stays -1.
void McpGuidanceDialog::reloadTargets(const QString& preselectPath)
{
    m_targets = mcpguidance::discoverTargets(m_kind);
    // Clearing the combo, adding the first item and setting the index can each emit
    // currentIndexChanged, which would run syncSelection on a half-built list.
    const bool wasBlocked = m_combo->blockSignals(true);
    m_combo->clear();
    for (const mcpguidance::Target& t : m_targets)
        m_combo->addItem(t.label, t.path);
    // The match is exact, case included, so the path has to be spelled as discoverTargets spells
    // it.
    int index = preselectPath.isEmpty() ? -1 : m_combo->findData(preselectPath, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && m_combo->count() > 0)
        index = 0;
    m_combo->setCurrentIndex(index);
    // Called by hand because the combo's signals are still blocked. The earlier blocking state is
    // put back afterwards, not simply switched off, so a caller that had blocked them keeps its
    // block.
    syncSelection();
    m_combo->blockSignals(wasBlocked);
}

// Works from the texts held in m_targets and does not touch the disk; a file changed by another
// program shows its new text after the next reloadTargets.
void McpGuidanceDialog::syncSelection()
{
    const QString path = currentPath();
    const mcpguidance::Target* target = nullptr;
    for (const mcpguidance::Target& t : m_targets) {
        if (!path.isEmpty() && t.path == path) {
            target = &t;
            break;
        }
    }
    // With nothing to write to, the button is disabled; the rules in the editor stay and can still
    // be copied.
    if (!target) {
        m_path->clear();
        m_badge->clear();
        m_action->clear();
        m_current->clear();
        m_write->setEnabled(false);
        return;
    }
    m_write->setEnabled(true);
    ui::setPlainText(m_path, pathdisplay::forDisplay(target->path));

    QString badge;
    ui::Role role = ui::Role::TextSecondary;
    QString action;
    QString writeText = tr("写入");
    switch (target->state) {
    case mcpguidance::Missing:
        badge = tr("○ 未创建");
        role = ui::Role::TextSecondary;
        action = tr("该文件还不存在 —— 写入会新建它，内容只有 Tessary 的规则块。");
        // The placeholder is for display only: apply reads the file itself and takes nothing from
        // this view.
        m_current->setPlainText(tr("（该文件还不存在 —— 写入时会自动创建）"));
        writeText = tr("新建并写入");
        break;
    // A file that is not valid UTF-8 comes here too, with an empty left view, because makeTarget
    // gives it this state. apply then refuses it and doApply shows the error.
    case mcpguidance::NoBlock:
        badge = tr("○ 未写入");
        role = ui::Role::BrandBright;
        action = tr("文件已存在但还没有 Tessary 规则 —— 写入会**追加到末尾**，你原有的内容一行不动。");
        m_current->setPlainText(target->content);
        break;
    // Judged by the version number in the begin marker alone, so a block whose text was edited by
    // hand still counts as current.
    case mcpguidance::Current:
        badge = tr("✓ 已是最新");
        role = ui::Role::Success;
        action = tr("规则已是最新版本 —— 再次写入只会用右栏内容替换标记块内部（改过右栏才需要写）。");
        m_current->setPlainText(target->content);
        break;
    // Takes Outdated: a marker with v4 while kBlockVersion is 5 ends here, and so does one with no
    // readable version number.
    default:
        badge = tr("⚠ 可更新");
        role = ui::Role::BrandBright;
        action = tr("规则是旧版本 —— 写入会**就地替换标记块内部**，块外你自己写的内容一行不动。");
        m_current->setPlainText(target->content);
        break;
    }
    m_badge->setText(badge);
    // The colour is written into the badge's own sheet as a fixed value, so a change of theme
    // reaches it only when this method runs again.
    m_badge->setStyleSheet(QStringLiteral("border:none;background:transparent;font-size:%1px;font-weight:bold;color:%2;")
                               .arg(11)
                               .arg(ui::c(role).name(QColor::HexRgb)));
    m_action->setText(action);
    m_write->setText(writeText);
}

void McpGuidanceDialog::doApply()
{
    const QString path = currentPath();
    if (path.isEmpty())
        return;
    // The folders are searched again because an instance may have gone since the list was made.
    // Without this check apply would create the deleted folder anew and write a rules file into
    // it.
    if (!mcpguidance::isAllowedPath(m_kind, path)) {
        TessaryMessageBox::warning(this, tr("写入失败"),
                                   tr("目标不在可写入列表内（实例可能已被删除）：\n%1")
                                       .arg(pathdisplay::forDisplay(path)));
        // The empty path selects the first remaining target.
        reloadTargets(QString());
        return;
    }
    QString error;
    bool backedUp = false;
    // On failure nothing is reloaded, so the selection and the edited rules stay as they are for
    // another try.
    if (!mcpguidance::apply(path, m_editor->toPlainText(), &error, &backedUp)) {
        TessaryMessageBox::warning(this, tr("写入失败"), error);
        return;
    }
    const QString shown = pathdisplay::forDisplay(path);
    // No backup is made for a file that was missing or empty, hence the two messages. The name
    // shown is built from the chosen path, as backupPathFor does, so for a symbolic link it is the
    // link's name and not that of the file behind it.
    if (backedUp)
        TessaryMessageBox::info(this, tr("已写入"),
                                tr("规则已写入：\n%1\n\n原文件已备份为 %2\n\n注意：已经在跑的 AI 会话不会自动重读规则，"
                                   "需要重启该客户端才生效。")
                                    .arg(shown, QFileInfo(path).fileName() + QStringLiteral(".tessary.bak")));
    else
        TessaryMessageBox::info(this, tr("已写入"),
                                tr("规则已写入：\n%1\n\n注意：已经在跑的 AI 会话不会自动重读规则，需要重启该客户端才生效。")
                                    .arg(shown));
    // The written block carries the present version, so reading the file again turns the badge to
    // the up-to-date state.
    reloadTargets(path);
}

// The names after # have to match the object names set in the constructor and the two helpers. The
// tokens between @ signs are filled with values at the time of the call, so the result fits one
// theme and has to be built again for the next.
QString McpGuidanceDialog::qss()
{
    ui::QssTemplate sheet(
        "QDialog#McpGuidanceDialog{background:@surfaceBase@;border:1px solid @border@;}"
        "QWidget#GuidanceBody{background:transparent;}"
        "QLabel{color:@textPrimary@;}"
        "QLabel#GuidanceHint{color:@textSecondary@;font-size:@fontCaption@px;border:none;background:transparent;}"
        "QLabel#GuidanceBadge{border:none;background:transparent;font-size:@fontCaption@px;}"
        "QLabel#GuidancePath{color:@textSecondary@;font-family:Consolas,monospace;font-size:@fontCaption@px;"
        "border:none;background:transparent;}"
        "QComboBox#GuidanceCombo{background:@surfaceOverlay@;color:@textPrimary@;border:1px solid @border@;"
        "border-radius:@radiusSm@px;padding:5px @spaceSm@px;font-size:@fontCaption@px;min-height:18px;"
        "combobox-popup:0;}"
        "QComboBox#GuidanceCombo:hover{border-color:@borderStrong@;}"
        "QComboBox#GuidanceCombo:focus{border-color:@brandBright@;}"
        "QComboBox#GuidanceCombo QAbstractItemView{background:@surfaceRaised@;color:@textPrimary@;"
        "border:1px solid @border@;outline:none;selection-background-color:@brandPrimary@;"
        "selection-color:@onBrandStrong@;}"
        "QComboBox#GuidanceCombo QAbstractItemView::item{min-height:22px;padding:0 @spaceSm@px;}"
        "QLabel#GuidanceAction{background:@surfaceOverlay@;border:1px solid @border@;border-radius:@radiusSm@px;"
        "padding:7px @spaceSm@px;font-size:@fontCaption@px;color:@textSecondary@;}"
        "QPlainTextEdit#GuidanceCodeRo,QPlainTextEdit#GuidanceCodeRw{font-family:'JetBrains Mono',Consolas,monospace;"
        "font-size:@fontCaption@px;background:@surfaceOverlay@;border:1px solid @border@;border-radius:@radiusSm@px;}"
        "QPlainTextEdit#GuidanceCodeRo{color:@textSecondary@;}"
        "QPlainTextEdit#GuidanceCodeRw{color:@textPrimary@;}"
        "QPushButton#GuidanceLinkBtn{border:none;background:transparent;color:@brandBright@;font-size:@fontCaption@px;}");
    return sheet.fillTokens() + ui::comboArrowQss(QStringLiteral("QComboBox#GuidanceCombo"));
}

// The dialog's sheet does not recolour the badge, which has a sheet of its own; syncSelection
// renews that one.
void McpGuidanceDialog::applyTheme()
{
    setStyleSheet(qss());
    syncSelection();
}

}  // namespace tessary
