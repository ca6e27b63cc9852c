// History page: the listing in pages. The first page shows at once; the
// next is read when the view is scrolled near its end (or when the rows
// listed do not fill it), in the grid and the table alike.

#include "history/historypanel.h"

#include "history/storageservice.h"

#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QTreeWidget>

namespace tessary {

bool HistoryPanel::sameListing(const HistoryFilter& a, const HistoryFilter& b)
{
    return a.scope == b.scope && a.sort == b.sort && a.type == b.type && a.text == b.text && a.tag == b.tag;
}

void HistoryPanel::loadMoreIfNearEnd()
{
    if (!m_hasMore || m_filling || !isVisible())
        return;
    QAbstractItemView* view = m_viewMode == 0 ? static_cast<QAbstractItemView*>(m_grid)
                                              : static_cast<QAbstractItemView*>(m_table);
    if (!view || !view->isVisible())
        return;
    // Rows just added are laid out lazily: the scroll range is measured on
    // the layout that holds them, or every page would seem the last.
    if (m_pageLayoutStale) {
        m_pageLayoutStale = false;
        m_grid->doItemsLayout();
        m_table->doItemsLayout();
    }
    const QScrollBar* bar = view->verticalScrollBar();
    // Within a screenful of the end, or nothing to scroll at all.
    if (bar->maximum() > 0 && bar->value() < bar->maximum() - bar->pageStep())
        return;
    loadMore();
}

void HistoryPanel::loadMore()
{
    HistoryFilter next = m_listedFilter;
    next.limit = kPageRows;
    next.offset = int(m_records.size());
    const QList<ShotRecord> page = StorageService::instance().listShots(next);
    m_hasMore = page.size() >= kPageRows;
    m_filling = true;
    const int sortColumn = m_table->sortColumn();
    const Qt::SortOrder order = m_table->header()->sortIndicatorOrder();
    m_table->setSortingEnabled(false);
    int position = int(m_records.size());
    QList<QTreeWidgetItem*> rows;
    for (const ShotRecord& r : page) {
        // A capture added meanwhile moves the listing down a row: what is
        // listed already is not listed twice.
        if (m_recordIndex.contains(r.id))
            continue;
        m_records.append(r);
        m_recordIndex.insert(r.id, m_records.size() - 1);
        m_grid->addItem(makeGridItem(r));
        // Filled before they join the table (see reload).
        QTreeWidgetItem* row = makeTableRow(++position);
        fillTableRow(row, r);
        rows << row;
    }
    m_table->addTopLevelItems(rows);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(sortColumn, order);
    m_filling = false;
    m_shownLimit = std::max(kPageRows, int(m_records.size()));
    m_pageLayoutStale = true;
    updateStatusBar();
    scheduleVisibleRows();
}

}  // namespace tessary
