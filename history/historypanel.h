#pragma once

// The history page: every capture of the history store as a grid of
// thumbnails or a sortable table, with search, time and type filters, a
// detail pane on the right and the actions on one shot (copy, favourite,
// tags, export, locate, delete, open or play). The hub embeds the one
// instance; standing alone it is a frameless window with its own title bar
// (the rendering probes use that form).
//
// historypanel.cpp          construction, chrome, toolbar, reload, states, theme
// historypanel_grid.cpp     grid items, table rows and their order, thumbnails
// historypanel_detail.cpp   detail pane, tags, row buttons, context menu
// historypanel_actions.cpp  the actions on the current shot

#include "history/shotrecord.h"
#include "ui/hubpage.h"

#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QAction;

namespace tessary {

namespace ui {
class Empty;
}  // namespace ui

class HistoryPanel : public ui::HubPage {
    Q_OBJECT
public:
    enum Column {
        ColIndex = 0,
        ColThumb = 1,
        ColName = 2,
        ColType = 3,
        ColDim = 4,
        ColSize = 5,
        ColTime = 6,
        ColActions = 7,
        ColCount = 8,
    };

    // Item data roles: the shot id (grid items and ColIndex) and the sort key.
    static constexpr int kIdRole = Qt::UserRole;
    static constexpr int kSortRole = Qt::UserRole + 2;

    explicit HistoryPanel(QWidget* parent = nullptr, Build build = Build::Whole);
    ~HistoryPanel() override;

    void setEmbedded(bool embedded);
    bool isEmbedded() const { return m_embedded; }
    void toggle();
    void reload();
    // How soon a capture made while the page shows is listed, and how often
    // at most during a run of captures: the capture's own answer never waits
    // for the page.
    static constexpr int kAddedSettleMs = 100;
    static constexpr int kAddedGapMs = 1000;
    static int liveInstanceCount();
    // Rows listed at once; scrolling near the end of either view lists the
    // next ones, older (or further down the chosen order).
    static constexpr int kPageRows = 200;
    int listedCount() const { return int(m_records.size()); }
    bool hasMoreRows() const { return m_hasMore; }

    // The file to read a shot's thumbnail from: its path, or its internal
    // copy when the path is a video.
    static QString thumbSourceFor(const ShotRecord& record);
    static QString thumbCacheKey(long long id);
    // A SHA-256 as the detail pane shows it.
    static QString shortHash(const QString& sha256);
    // The tags field's text as the list it stores (trimmed, no empties, no repeats).
    static QStringList parseTags(const QString& text);
    // A shot whose only image is the history's own copy (no path, a path
    // inside the internal-copy folder, or a file that is gone).
    static bool isHistoryOnly(const ShotRecord& record);

    // Tests and probes replace the modal pieces; empty functions restore them.
    using SaveDialog = std::function<QString(QWidget* parent, const QString& title, const QString& start,
                                             const QString& filter)>;
    using Confirm = std::function<bool(QWidget* parent, const QString& title, const QString& text,
                                       const QString& yes, const QString& no)>;
    static void setSaveDialog(SaveDialog dialog);
    static void setConfirm(Confirm confirm);

    // Read by tests and the benchmark.
    qint64 currentId() const { return m_currentId; }
    const QList<ShotRecord>& records() const { return m_records; }
    const QSet<qint64>& failedThumbs() const { return m_failedThumbs; }
    int decodesPending() const { return m_decodesPending; }
    int decodesRequested() const { return m_decodesRequested; }
    int viewMode() const { return m_viewMode; }
    const HistoryFilter& filter() const { return m_filter; }

public Q_SLOTS:
    void onHistoryChanged();
    void onFilterChanged();
    void onItemClicked(QListWidgetItem* item);
    void onItemContextMenu(const QPoint& pos);
    void onCopyCurrent();
    void onPinCurrent();
    void onTogglePinned();
    void onExportCurrent();
    void onDeleteCurrent();
    void onLocateCurrent();
    void showItemMenu(const QPoint& globalPos);
    bool selectedIsVideo() const;

Q_SIGNALS:
    // The rows were read again (after a filter change, a store change, or
    // the coalesced refresh after new captures).
    void reloaded();
    void summaryChanged(const QString& text);
    void capacitySettingsRequested();
    void openInViewerRequested(const QList<QString>& imagePaths, int index);
    void playVideoRequested(const QString& path, int fps);
    // The details' preview of the current entry arrived (or failed to).
    void previewShown();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // historypanel_paging.cpp
    void loadMoreIfNearEnd();
    void loadMore();
    static bool sameListing(const HistoryFilter& a, const HistoryFilter& b);

    // historypanel.cpp
    QWidget* buildTitleBar();
    QWidget* buildCapacityBanner();
    void refreshCapacityBanner();
    QWidget* buildToolbar();
    // Above the grid: the group's title and the hint.
    void buildGroupHeader(QVBoxLayout* left);
    // The empty, loading and failure states under the views.
    void buildStates(QVBoxLayout* left);
    QWidget* buildStatusBar();
    void refreshGroupHeader();
    // The fast path of reload(): true when `fresh` is the listed rows with
    // new ones in front (and as many of the oldest gone past the limit),
    // which are then put into the views alone.
    bool insertNewShots(const QList<ShotRecord>& fresh);
    // New captures are listed by one timer-driven reload per run of them.
    void scheduleAddedReload();
    void setViewMode(int mode);
    void updateViewMode();
    void refreshStates();
    void updateStatusBar();
    void emitEmbeddedSummary();
    void applyTheme();
    void refreshVectorIcons();
    void refreshChipIcons();
    void refreshViewToggleIcons();
    void refreshRowIcons();
    QString panelStyleSheet() const;

    // historypanel_grid.cpp
    QWidget* buildLeftGrid();
    QWidget* buildLeftTable();
    QListWidgetItem* makeGridItem(const ShotRecord& record);
    QTreeWidgetItem* makeTableRow(int position) const;
    void fillTableRow(QTreeWidgetItem* row, const ShotRecord& record);
    void requestThumbDecode(long long id, const QString& path);
    void applyDecodedThumb(long long id, const QPixmap& pixmap);
    QPixmap composeThumbBadges(const QPixmap& pixmap, const ShotRecord& record) const;
    void refreshThumbnails();
    // What the views show keeps its thumbnail and row widgets: the first
    // rows, and the rows in or near the view as it scrolls; a thumbnail far
    // out of view goes back to the shared placeholder. Coalesced: several
    // scroll steps or reloads run it once.
    void scheduleVisibleRows();
    void fillVisibleRows();
    // itemRect is asked only when it matters: laying a hidden view out
    // for it would cost more than the rows it keeps.
    bool nearView(QAbstractItemView* view, int index, const std::function<QRect()>& itemRect) const;
    void ensureRowWidgets(QTreeWidgetItem* row, const ShotRecord& record);
    QPixmap placeholderThumb();
    // Lets go of every thumbnail the page holds (the hub closed), and of the
    // table's row widgets, which are made again for the rows in view.
    void releaseThumbnails();
    void releaseRowWidgets();
    void onTableSelectionChanged();
    void onTableContextMenu(const QPoint& pos);
    const ShotRecord* recordFor(qint64 id) const;
    void reindexRecords();
    QListWidgetItem* gridItemFor(qint64 id) const;
    QTreeWidgetItem* tableRowFor(qint64 id) const;
    void selectCurrentInViews();

    // historypanel_detail.cpp
    QWidget* buildRightDetail();
    void refreshDetail();
    void commitTagsEdit();
    void fitMetaName();
    // Stores a pending edit; true when the page should reload afterwards.
    bool commitTagsQuietly();
    QWidget* makeRowActions(long long id);
    QString contextMenuStyleSheet() const;
    // Ends a pending tags edit, then makes `id` current; refreshes the pane
    // and the status bar when asked (the row buttons do not).
    void switchCurrent(qint64 id, bool refresh);

    // historypanel_actions.cpp
    void openSelectedInViewer();

    HistoryFilter m_filter;
    HistoryFilter m_listedFilter;  // the filter of the rows listed now
    QHash<qint64, qsizetype> m_recordIndex;  // id to position in m_records, for recordFor
    int m_shownLimit = kPageRows;  // rows the next reload reads: all pages listed so far
    bool m_hasMore = false;
    bool m_pageLayoutStale = false;  // a page was added since the views last laid out
    QList<ShotRecord> m_records;
    qint64 m_currentId = -1;
    QSet<qint64> m_failedThumbs;
    // Decodes in flight and grid items holding their own thumbnail, by id.
    QSet<qint64> m_decoding;
    QSet<qint64> m_thumbShown;
    // A full reload tries the pictures that failed again, once.
    bool m_retryFailed = false;
    QPixmap m_placeholder;
    QTimer* m_visibleTimer = nullptr;
    int m_decodesPending = 0;
    quint64 m_previewGeneration = 0;  // bumped for every entry the details show
    int m_decodesRequested = 0;
    quint8 m_viewMode = 0;
    bool m_embedded = false;
    bool m_reloadPending = false;
    // Set by the store's shotAdded, read by the historyChanged after it.
    bool m_addSeen = false;
    QTimer* m_addedTimer = nullptr;
    QElapsedTimer m_sinceReload;
    bool m_dragging = false;
    QPoint m_dragOffset;
    // Set while the views are refilled (their selection signals are ours),
    // and while a tags edit is committed (the store's change waits for it).
    bool m_filling = false;
    bool m_committingTags = false;
    bool m_reloadAfterCommit = false;

    QFrame* m_titleBar = nullptr;
    QToolButton* m_minBtn = nullptr;
    QToolButton* m_maxBtn = nullptr;
    ui::Banner* m_capacityBanner = nullptr;
    QLineEdit* m_search = nullptr;
    QAction* m_searchIcon = nullptr;
    QList<QPushButton*> m_chips;
    QPushButton* m_favChip = nullptr;
    QPushButton* m_gridBtn = nullptr;
    QPushButton* m_listBtn = nullptr;
    QComboBox* m_typeCombo = nullptr;
    QComboBox* m_sortCombo = nullptr;
    QPushButton* m_refreshBtn = nullptr;
    QWidget* m_groupHeader = nullptr;
    QLabel* m_groupTitle = nullptr;
    QListWidget* m_grid = nullptr;
    QTreeWidget* m_table = nullptr;
    ui::Empty* m_empty = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_loadingText = nullptr;
    ui::Banner* m_failBanner = nullptr;
    QFrame* m_statusBar = nullptr;
    QLabel* m_totalLabel = nullptr;
    QLabel* m_selectionLabel = nullptr;
    QLabel* m_dbLabel = nullptr;

    QFrame* m_detail = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_metaName = nullptr;
    QString m_metaNameFull;  // shown elided in the middle when it does not fit
    QLabel* m_metaDim = nullptr;
    QLabel* m_metaSize = nullptr;
    QLabel* m_metaCreated = nullptr;
    QLabel* m_metaHash = nullptr;
    QLineEdit* m_tagsEdit = nullptr;
    QLabel* m_ocrBox = nullptr;
    QPushButton* m_favBtn = nullptr;
    QPushButton* m_deleteBtn = nullptr;
};

}  // namespace tessary
