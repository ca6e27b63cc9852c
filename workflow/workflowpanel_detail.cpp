// The right pane: name, notes and hotkey fields, the meta line, the step
// table with moving and deleting steps, saving the edits, and the list of
// all workflow hotkeys.

#include "workflow/workflowpanel.h"

#include "platform/hotkeytable.h"
#include "platform/keylevel.h"
#include "ui/button.h"
#include "ui/halvesrow.h"
#include "ui/plaintext.h"
#include "ui/scrollbody.h"
#include "workflow/workflowstore.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace workflowpage {

QString targetText(const QJsonObject& args)
{
    const QString element = args.value(QStringLiteral("_elementName")).toString();
    if (!element.isEmpty())
        return element;
    for (const char* key : {"text", "title_contains", "key", "id", "path"}) {
        const QString value = args.value(QLatin1String(key)).toString();
        if (!value.isEmpty())
            return value.left(40);
    }
    if (args.contains(QStringLiteral("x")) && args.contains(QStringLiteral("y"))) {
        auto whole = [](const QJsonValue& v) {
            const double d = v.toDouble();
            // In range before the conversion: beyond 64 bits it is undefined.
            return v.isDouble() && std::abs(d) < 9.0e18 && d == std::floor(d) ? qint64(d) : qint64(0);
        };
        return QStringLiteral("(%1, %2)").arg(whole(args.value(QStringLiteral("x"))))
            .arg(whole(args.value(QStringLiteral("y"))));
    }
    return QString();
}

QString hotkeyForDisplay(const QString& stored)
{
    return keylevel::unshifted(workflowHotkeyKeys(stored)).toString(QKeySequence::NativeText);
}

}  // namespace workflowpage

namespace {

// The detail pane keeps the width of its fields: its area scrolls only up
// and down.
class KeepFieldsWidth : public QObject {
public:
    explicit KeepFieldsWidth(QScrollArea* area) : QObject(area), m_area(area)
    {
        area->widget()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
            // Room for the bar too, which comes where the pane is short.
            const int need = static_cast<QWidget*>(watched)->minimumSizeHint().width() +
                             m_area->verticalScrollBar()->sizeHint().width();
            if (m_area->minimumWidth() != need)
                m_area->setMinimumWidth(need);
        }
        return false;
    }

private:
    QScrollArea* m_area;
};

}  // namespace

void WorkflowPanel::buildRightDetail()
{
    auto* pane = new QFrame(this);
    pane->setObjectName(QStringLiteral("WfDetailPane"));
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    // On a short screen the fields, the steps and the buttons scroll up and
    // down rather than be drawn over one another; never sideways.
    ui::ScrollBodySpec spec;
    spec.areaName = QStringLiteral("WfDetailScroll");
    spec.bodyName = QStringLiteral("WfDetailBody");
    spec.margins = QMargins(16, 12, 16, 12);
    spec.spacing = 8;
    spec.horizontalBar = false;
    const ui::ScrollBody body = ui::addScrollBody(paneLayout, spec);
    new KeepFieldsWidth(body.area);
    QVBoxLayout* col = body.column;

    auto fieldRow = [pane, col](const QString& label) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* l = new QLabel(label, pane);
        l->setObjectName(QStringLiteral("WfFieldLabel"));
        row->addWidget(l);
        col->addLayout(row);
        return row;
    };

    m_nameEdit = new QLineEdit(pane);
    m_nameEdit->setObjectName(QStringLiteral("WfName"));
    m_nameEdit->setPlaceholderText(tr("流程名（唯一，AI 按它调用）"));
    m_nameEdit->setAccessibleName(tr("名称"));
    fieldRow(tr("名称"))->addWidget(m_nameEdit, 1);

    m_notesEdit = new QLineEdit(pane);
    m_notesEdit->setObjectName(QStringLiteral("WfNotes"));
    m_notesEdit->setPlaceholderText(tr("这条流程是干嘛的（可空）"));
    m_notesEdit->setAccessibleName(tr("说明"));
    fieldRow(tr("说明"))->addWidget(m_notesEdit, 1);

    m_hotkeyEdit = new QKeySequenceEdit(pane);
    m_hotkeyEdit->setObjectName(QStringLiteral("WfHotkey"));
    m_hotkeyEdit->setAccessibleName(tr("热键"));
    m_hotkeyEdit->setToolTip(tr("按下想用的组合键。建议带 Ctrl / Alt —— 单个字母或 F 键容易和别的程序撞车。"
                                "这个平台上不注册全局热键：绑定会保存下来，但按下去不会触发。"));
    connect(m_hotkeyEdit, &QKeySequenceEdit::keySequenceChanged, this, &WorkflowPanel::onHotkeyChanged);
    m_hotkeyClear = new ui::Button(tr("清除"), ui::Button::Variant::Default, pane);
    m_hotkeyClear->setSizeVariant(ui::Button::SizeVariant::Small);
    m_hotkeyClear->setToolTip(tr("解除绑定（流程本身不受影响）"));
    connect(m_hotkeyClear, &QPushButton::clicked, m_hotkeyEdit, &QKeySequenceEdit::clear);
    auto* hotkeyRow = fieldRow(tr("热键"));
    hotkeyRow->addWidget(m_hotkeyEdit, 1);
    hotkeyRow->addWidget(m_hotkeyClear);

    m_meta = new QLabel(pane);
    m_meta->setObjectName(QStringLiteral("WfMeta"));
    col->addWidget(m_meta);

    m_stepTable = new QTableWidget(0, 4, pane);
    m_stepTable->setObjectName(QStringLiteral("WfStepTable"));
    m_stepTable->setAccessibleName(tr("这条操作流的步骤"));
    m_stepTable->setHorizontalHeaderLabels({tr("#"), tr("动作"), tr("目标"), tr("参数")});
    m_stepTable->verticalHeader()->hide();
    m_stepTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_stepTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_stepTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_stepTable->setWordWrap(false);
    m_stepTable->setTextElideMode(Qt::ElideRight);
    auto* header = m_stepTable->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    m_stepTable->setColumnWidth(0, 36);
    // 动作 and 目标 take their contents' width in refillStepTable, within limits.
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->setSectionResizeMode(2, QHeaderView::Interactive);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    m_stepTable->viewport()->installEventFilter(this);
    // Its head and two steps at least: where the pane is shorter, the pane
    // scrolls rather than the table shrink to a sliver.
    m_stepTable->setMinimumHeight(header->sizeHint().height() + 2 * m_stepTable->verticalHeader()->defaultSectionSize() +
                                  2 * m_stepTable->frameWidth());
    col->addWidget(m_stepTable, 1);

    // The step buttons, then saving: on one line while they fit, else
    // saving under them (the hub's narrowest pane is too narrow in English).
    auto* buttonLine = new QWidget(pane);
    const ui::HalvesRow buttons = ui::splitInHalves(buttonLine, 8, Qt::AlignRight);
    auto small = [pane](const QString& text, ui::Button::Variant v) {
        auto* b = new ui::Button(text, v, pane);
        b->setSizeVariant(ui::Button::SizeVariant::Small);
        return b;
    };
    m_upBtn = small(tr("上移"), ui::Button::Variant::Default);
    m_downBtn = small(tr("下移"), ui::Button::Variant::Default);
    m_deleteStepBtn = small(tr("删除这一步"), ui::Button::Variant::Danger);
    m_saveBtn = new ui::Button(tr("保存改动"), ui::Button::Variant::Primary, pane);
    connect(m_upBtn, &QPushButton::clicked, this, [this] { onMoveStep(-1); });
    connect(m_downBtn, &QPushButton::clicked, this, [this] { onMoveStep(1); });
    connect(m_deleteStepBtn, &QPushButton::clicked, this, &WorkflowPanel::onDeleteStep);
    connect(m_saveBtn, &QPushButton::clicked, this, &WorkflowPanel::saveClicked);
    buttons.firstRow->addWidget(m_upBtn);
    buttons.firstRow->addWidget(m_downBtn);
    buttons.firstRow->addWidget(m_deleteStepBtn);
    buttons.secondRow->addWidget(m_saveBtn);
    col->addWidget(buttonLine);
}

void WorkflowPanel::onHotkeyChanged()
{
    // One combination only: Qt 6.4's editor takes up to four, keep the first.
    const QKeySequence keys = m_hotkeyEdit->keySequence();
    if (keys.count() > 1) {
        const QSignalBlocker block(m_hotkeyEdit);
        m_hotkeyEdit->setKeySequence(QKeySequence(keys[0]));
    }
}

bool WorkflowPanel::hasUnsavedEdits() const
{
    if (m_current.id <= 0 || m_current.id != m_shownId || !m_nameEdit)
        return false;
    return m_stepsEdited || m_nameEdit->text() != m_current.name ||
           m_notesEdit->text() != m_current.description ||
           m_hotkeyEdit->keySequence() != workflowHotkeyKeys(m_current.hotkey);
}

void WorkflowPanel::showDetail(qint64 id)
{
    std::optional<WorkflowRecord> found;
    if (id > 0)
        found = WorkflowStore::instance().find(id);
    m_current = found ? *found : WorkflowRecord();
    m_stepsEdited = false;
    m_shownId = m_current.id;

    m_nameEdit->setText(m_current.name);
    m_notesEdit->setText(m_current.description);
    {
        const QSignalBlocker block(m_hotkeyEdit);
        m_hotkeyEdit->setKeySequence(workflowHotkeyKeys(m_current.hotkey));
    }
    if (auto* inner = m_hotkeyEdit->findChild<QLineEdit*>())
        inner->setPlaceholderText(tr("点这里，按下想用的组合键"));
    const bool stored = m_current.id > 0;
    m_nameEdit->setEnabled(stored);
    m_notesEdit->setEnabled(stored);
    m_hotkeyEdit->setEnabled(stored);
    m_hotkeyClear->setEnabled(stored);

    if (stored) {
        const QString fmt = QStringLiteral("yyyy-MM-dd HH:mm");
        const QString lastRun = m_current.lastRunAt.isValid() ? m_current.lastRunAt.toString(fmt) : tr("从未");
        m_meta->setText(tr("创建于 %1 · 上次运行 %2 · 共运行 %n 次", nullptr, m_current.runCount)
                            .arg(m_current.createdAt.toString(fmt), lastRun));
    } else {
        m_meta->clear();
    }
    refillStepTable();
    setBusy(m_busy);
}

void WorkflowPanel::refillStepTable()
{
    m_stepTable->setRowCount(0);
    m_stepTable->setRowCount(int(m_current.steps.size()));
    // Tool names and arguments may come from an AI or a file: items show plain text.
    for (int i = 0; i < m_current.steps.size(); ++i) {
        const WorkflowStep& step = m_current.steps.at(i);
        const QString target = workflowpage::targetText(step.args);
        const QString args = step.args.isEmpty()
                                 ? QString()
                                 : QString::fromUtf8(QJsonDocument(step.args).toJson(QJsonDocument::Compact));
        const QString cells[4] = {QString::number(i + 1), step.tool, target, args};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0)
                item->setToolTip(ui::plainToolTip(cells[c]));
            m_stepTable->setItem(i, c, item);
        }
    }
    fitStepColumns();
}

void WorkflowPanel::fitStepColumns()
{
    // An element name is shown whole and may be a sentence: 动作 and 目标 fit
    // their contents but leave 参数 room to be read (the cells elide and keep
    // the full text in their tool tips).
    const int room = m_stepTable->viewport()->width();
    for (int c : {1, 2}) {
        m_stepTable->resizeColumnToContents(c);
        m_stepTable->setColumnWidth(c, qMin(m_stepTable->columnWidth(c), qMax(80, room * (c == 1 ? 25 : 40) / 100)));
    }
}

bool WorkflowPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (m_stepTable && watched == m_stepTable->viewport() && event->type() == QEvent::Resize)
        fitStepColumns();
    return HubPage::eventFilter(watched, event);
}

void WorkflowPanel::onMoveStep(int delta)
{
    if (m_current.id <= 0)
        return;
    const int row = m_stepTable->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= m_current.steps.size())
        return;
    m_current.steps.swapItemsAt(row, target);
    m_stepsEdited = true;
    refillStepTable();
    m_stepTable->selectRow(target);
    setStatus(tr("已调整顺序 —— 点「保存改动」生效"));
}

void WorkflowPanel::onDeleteStep()
{
    if (m_current.id <= 0)
        return;
    const int row = m_stepTable->currentRow();
    if (row < 0 || row >= m_current.steps.size())
        return;
    if (m_current.steps.size() == 1) {
        message(1, tr("不能删"), tr("这是最后一步。流程至少要有一步 —— 要整个不要，请用「删除流程」。"));
        return;
    }
    m_current.steps.removeAt(row);
    m_stepsEdited = true;
    refillStepTable();
    m_stepTable->selectRow(qMin(row, int(m_current.steps.size()) - 1));
    setStatus(tr("已删除第 %1 步 —— 点「保存改动」生效").arg(row + 1));
}

bool WorkflowPanel::commitEdits()
{
    if (m_current.id <= 0)
        return false;
    const QString name = m_nameEdit->text().trimmed();
    if (name.isEmpty()) {
        message(1, tr("名称不能为空"), tr("流程名是 AI 调用它的句柄，必须填。"));
        return false;
    }
    WorkflowRecord copy = m_current;
    copy.name = name;
    copy.description = m_notesEdit->text();
    const QKeySequence keys = m_hotkeyEdit->keySequence();
    copy.hotkey = keys.isEmpty() ? QString() : keys.toString(QKeySequence::PortableText);
    // The store announces the change while saving; that reload shows the row as saved.
    m_saving = true;
    const bool saved = WorkflowStore::instance().save(copy);
    m_saving = false;
    if (!saved) {
        message(1, tr("保存失败"), tr("多半是名称「%1」已被另一条流程占用。换个名字再试。").arg(name));
        return false;
    }
    m_stepsEdited = false;
    // What was saved is shown as saved: the stored record (its trimmed name,
    // its new stamp), and the reload finds no edits to drop.
    const std::optional<WorkflowRecord> stored = WorkflowStore::instance().find(copy.id);
    m_current = stored ? *stored : copy;
    m_saving = true;
    reload();
    m_saving = false;
    return true;
}

void WorkflowPanel::saveClicked()
{
    if (!commitEdits())
        return;
    // The line asked for a save; it no longer does.
    setStatus(tr("改动已保存"));
    toast(tr("改动已保存"));
}

void WorkflowPanel::showHotkeyList()
{
    const QList<WorkflowRecord> all = WorkflowStore::instance().list(0);
    const QString tail = tr("\n\n这个平台上不注册全局热键：绑定会保存下来，但按下去不会触发。流程可以在这里点"
                            "「▶ 运行」，或者让 AI 用 workflow_run 跑。");
    if (all.isEmpty()) {
        message(0, tr("全部热键"),
                tr("还没有操作流，自然也没有热键。\n\n先用「录制新操作流」录一条，再在右侧「热键」那一行按下想用的组合键。"));
        return;
    }
    QStringList lines;
    int unbound = 0;
    for (const WorkflowRecord& r : all) {
        if (r.hotkey.trimmed().isEmpty())
            ++unbound;
        else
            lines << QStringLiteral("%1  ·  %2").arg(r.name, workflowpage::hotkeyForDisplay(r.hotkey));
    }
    QString text;
    if (!lines.isEmpty()) {
        text = tr("已绑热键 %n 条：\n\n%1", nullptr, int(lines.size())).arg(lines.join(QLatin1Char('\n')));
        if (unbound > 0)
            text += tr("\n\n另有 %1 条未绑 —— 选中它，在右侧「热键」行按下组合键。").arg(unbound);
    } else {
        text = stripEmphasis(tr("%n 条操作流，**都还没绑热键**。\n\n选中左侧任一条，在右侧「热键」那一行按下想用的组合键即可。",
                                    nullptr, int(all.size())));
    }
    message(0, tr("全部热键"), text + tail);
}

}  // namespace tessary
