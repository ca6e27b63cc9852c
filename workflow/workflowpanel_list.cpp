// The left pane: the stored workflows with their search over names and step
// tools, the count badge and the empty hints; keeping the selection (and any
// unsaved edits of it) across reloads.

#include "workflow/workflowpanel.h"

#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/plaintext.h"
#include "ui/sidepane.h"
#include "workflow/workflowstore.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessary {

namespace {

QString emptyText() {
    return WorkflowPanel::tr("还没有操作流。\n\n点上面的「录制新操作流」开录，\n或者用「导入…」把别人\n分享的流程装进来。");
}

// A hit in the name or in one step's tool is enough, ignoring case: the filter "SCREEN" finds a
// workflow with a screenshot_fullscreen step. Arguments and the description are not searched.
bool matches(const WorkflowRecord& record, const QString& filter)
{
    if (record.name.contains(filter, Qt::CaseInsensitive))
        return true;
    for (const WorkflowStep& step : record.steps)
        if (step.tool.contains(filter, Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

void WorkflowPanel::buildLeftList()
{
    auto* pane = new ui::SidePane(260, 200, this);
    pane->setObjectName(QStringLiteral("WfListPane"));
    auto* col = new QVBoxLayout(pane);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* title = new QLabel(tr("已保存的操作流"), pane);
    title->setObjectName(QStringLiteral("WfSectionHead"));
    m_countBadge = new ui::Badge(QString(), ui::Tone::Neutral, pane);
    head->addWidget(title);
    head->addWidget(m_countBadge);
    head->addStretch(1);
    col->addLayout(head);

    m_search = new QLineEdit(pane);
    m_search->setObjectName(QStringLiteral("WfSearch"));
    m_search->setPlaceholderText(tr("按名称 / 步骤里的工具名搜"));
    m_search->setClearButtonEnabled(true);
    auto* searchIcon = m_search->addAction(
        IconFactory::make(IconFactory::Kind::Search, ui::c(ui::Role::TextSecondary), 14),
        QLineEdit::LeadingPosition);
    // The icon is drawn with one fixed colour, so a theme change needs a newly made icon rather
    // than a repaint.
    ui::subscribeTheme(searchIcon, [searchIcon] {
        searchIcon->setIcon(IconFactory::make(IconFactory::Kind::Search, ui::c(ui::Role::TextSecondary), 14));
    });
    // Typing rebuilds the whole list through reload(), which also decides whether the current row
    // and its edits stay.
    connect(m_search, &QLineEdit::textChanged, this, [this] { reload(); });
    col->addWidget(m_search);

    m_list = new QListWidget(pane);
    m_list->setObjectName(QStringLiteral("WfList"));
    m_list->setAccessibleName(tr("已保存的操作流"));
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_list, &QListWidget::currentItemChanged, this, &WorkflowPanel::onCurrentItemChanged);
    col->addWidget(m_list, 1);

    m_emptyHint = new QLabel(emptyText(), pane);
    m_emptyHint->setObjectName(QStringLiteral("WfEmptyHint"));
    m_emptyHint->setTextFormat(Qt::PlainText);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setAlignment(Qt::AlignCenter);
    col->addWidget(m_emptyHint, 1);
}

// Choosing the workflow that is already current goes through reload(), which can keep unsaved
// edits; another id goes through switchTo(), which gives them up without asking.
void WorkflowPanel::selectWorkflow(qint64 id)
{
    if (id != m_current.id)
        switchTo(id);
    else
        reload();
}

void WorkflowPanel::switchTo(qint64 id)
{
    // Both values are taken before m_current is replaced, since afterwards neither the edits nor
    // the old name could be told.
    const bool dropped = id != m_current.id && hasUnsavedEdits();
    const QString droppedName = m_current.name;
    // Just the id is set here; it is what reload() looks for when it picks the row to select.
    m_current = WorkflowRecord();
    m_current.id = id;
    m_stepsEdited = false;
    // The fields show no workflow of this id yet: nothing in them is an
    // edit of it (its row may already be in the fields, from a reload).
    m_shownId = -1;
    reload();
    if (dropped)
        setStatus(tr("已换到另一条流程 ——「%1」未保存的改动已丢弃").arg(droppedName));
}

// Rebuilds the rows from the store, then selects the kept row again. That selection calls
// onCurrentItemChanged(), which refreshes the detail side, so m_reloading and m_keepEditsOnReload
// must be set before it and cleared after it.
void WorkflowPanel::reload()
{
    if (!m_list)
        return;
    const qint64 keepId = m_current.id;
    // While a save is in progress the fields do not count as dirty, so the reload neither keeps
    // them as edits nor reports them as dropped.
    const bool dirty = !m_saving && hasUnsavedEdits();
    m_reloading = true;
    m_list->clear();

    const QList<WorkflowRecord> all = WorkflowStore::instance().list(0);
    const QString filter = m_search->text().trimmed();
    int shown = 0;
    int keepRow = -1;
    for (const WorkflowRecord& record : all) {
        if (!filter.isEmpty() && !matches(record, filter))
            continue;
        // Names may come from an AI or an imported file: an item's text is never markup.
        auto* item = new QListWidgetItem(record.name + QLatin1Char('\n') + tr("%n 步", nullptr, int(record.steps.size())) +
                                         tr(" · 跑过 %n 次", nullptr, record.runCount));
        item->setData(Qt::UserRole, record.id);
        item->setToolTip(ui::plainToolTip(record.name));
        m_list->addItem(item);
        if (record.id == keepId) {
            // Rows count shown workflows, not stored ones: if the kept workflow is third in the
            // store and the filter hides the first, its row is 1.
            keepRow = shown;
            // Edits survive a reload only on the row they were made on, unchanged.
            m_keepEditsOnReload = dirty && record.updatedAt == m_current.updatedAt;
        }
        ++shown;
    }

    // With a filter the badge shows hits and total, such as 2 of 7; without one, the total alone.
    m_countBadge->setText(filter.isEmpty() ? tr("%n 条", nullptr, int(all.size()))
                                           : tr("%1 / %n 条", nullptr, int(all.size())).arg(shown));
    m_countBadge->setVisible(!all.isEmpty());
    m_list->setVisible(shown > 0);
    m_emptyHint->setVisible(shown == 0);
    if (!all.isEmpty() && shown == 0)
        m_emptyHint->setText(tr("没有匹配「%1」的操作流。\n\n搜索同时匹配流程名称和步骤里的工具名。").arg(filter));
    else
        m_emptyHint->setText(emptyText());

    // The flag is still false here if the workflow was filtered out, deleted or stored with
    // another update time, and its edits are then lost.
    if (dirty && !m_keepEditsOnReload)
        setStatus(tr("未保存的改动已丢弃 —— 这条流程在别处被改动、删除了，或不在当前列表里。"));

    // No row can be selected, so no selection signal will refresh the details; the current
    // workflow is cleared by hand.
    if (shown == 0) {
        m_current = WorkflowRecord();
        m_stepsEdited = false;
        showDetail(-1);
    } else {
        // If the kept workflow is not listed, the first row takes its place, and the handler then
        // shows that one.
        m_list->setCurrentRow(keepRow >= 0 ? keepRow : 0);
    }
    m_keepEditsOnReload = false;
    m_reloading = false;
}

void WorkflowPanel::onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    // Clearing the list leaves no current item; the details are left alone until a row is selected
    // again.
    if (!current)
        return;
    const qint64 id = current->data(Qt::UserRole).toLongLong();
    if (m_reloading) {
        // The fields already hold this workflow with its edits, and showDetail() would load it
        // over them, so just the busy state is applied again.
        if (m_keepEditsOnReload && id == m_current.id)
            setBusy(m_busy);
        else
            showDetail(id);
        return;
    }
    if (id != m_current.id && hasUnsavedEdits()) {
        const bool drop = confirm(tr("放弃未保存的改动？"),
                                  tr("「%1」还有没保存的改动。换到另一条流程会丢掉它们。").arg(m_current.name),
                                  tr("丢掉改动"), tr("留在这里"));
        if (!drop) {
            // Moving the selection back would call this handler again; with the list's signals
            // blocked the details and edits stay untouched.
            const QSignalBlocker block(m_list);
            m_list->setCurrentItem(previous);
            return;
        }
    }
    showDetail(id);
}

}  // namespace tessary
