// History page: construction, window chrome, toolbar and filters, reloading,
// the empty, loading and failure states, status bar, capacity banner, theme.

#include "history/historypanel.h"

#include "core/configmanager.h"
#include "core/displayformats.h"
#include "core/filetypes.h"
#include "core/logging.h"
#include "core/pathdisplay.h"
#include "history/storageservice.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/controlid.h"
#include "ui/empty.h"
#include "ui/halvesrow.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/plaintext.h"
#include "ui/qsstemplate.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace tessary {

namespace {

// Counts the panels now alive: the constructor raises it and the destructor lowers it, so both
// must keep doing so or liveInstanceCount() drifts.
std::atomic<int> g_liveCount{0};
constexpr int kMinWidth = 1100;
constexpr int kMinHeight = 620;
// Kilobytes, the unit QPixmapCache takes: 51200 KB is 50 MB. The cache belongs to the whole
// application, so the limit set in the constructor also holds for pixmaps cached outside this
// page.
constexpr int kPixmapCacheKb = 51200;

// Qt matches a sheet's #name selectors when a widget is polished, so a changed object name shows
// nothing by itself. Dropping the old polish and applying a new one makes the sheet's rules match
// again; onFilterChanged() relies on this after renaming a chip.
void repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

}  // namespace

int HistoryPanel::liveInstanceCount()
{
    return g_liveCount.load();
}

HistoryPanel::HistoryPanel(QWidget* parent, Build build)
    : ui::HubPage(ui::HubPage::Options::selfScrolling(QStringLiteral("HistoryPanel")), parent)
{
    // The increment and the reading are one atomic step, so live includes this panel. A second
    // panel gives 2 and is logged, but it is still built and works like the first.
    const int live = ++g_liveCount;
    if (live > 1)
        qCWarning(txUi).noquote()
            << QStringLiteral("HistoryPanel 实例数 = %1 —— 入口收口被破坏了。历史只能有控制中心里那一份,"
                              "请检查是不是又开了一条「另开一个历史窗」的路。")
                   .arg(live);
    // The filter carries the page size from the start, but reload() puts m_shownLimit into a copy
    // before it asks the store, so this value is not what decides how many rows are read.
    m_filter.limit = kPageRows;

    // Closing hides the page and leaves the object alive, so its filter, its rows and its signal
    // connections are still there when it is shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPixmapCache::setCacheLimit(kPixmapCacheKb);
    // The window's own minimum comes with its opening as a window (toggle,
    // setEmbedded(false)): a page attached to the hub before it is told so
    // would otherwise widen the hub past a small screen.
    setFocusPolicy(Qt::StrongFocus);

    // The page's sheet before its panes: they are styled once, as they are
    // made, not again when a sheet comes after them.
    setStyleSheet(panelStyleSheet());
    // The list and the table scroll themselves; the panes around them stay put.
    QVBoxLayout* root = pageLayout();
    // These three are made at once, while the panes below come in parts. The title bar, the banner
    // and the toolbar therefore exist before a later part runs, and reload() and
    // refreshGroupHeader() may use their widgets.
    root->addWidget(buildTitleBar());
    root->addWidget(buildCapacityBanner());
    root->addWidget(buildToolbar());

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    body->addLayout(left, 1);
    root->addLayout(body, 1);
    // Built in parts: the grid, the table, the details, then the status bar
    // with the first listing.
    addBuildPart([this, left] {
        // The parts add to the same column in the order they run, and that order is the order on
        // screen. The layout pointer stays good because the body layout owns it, and the page's
        // own layout owns the body.
        buildGroupHeader(left);
        left->addWidget(buildLeftGrid(), 1);
    });
    addBuildPart([this, left] {
        left->addWidget(buildLeftTable(), 1);
        // Starts hidden because the grid button is the one checked at first. The reload() in the
        // last part then sets the visibility of both views through updateViewMode().
        m_table->hide();
        buildStates(left);
    });
    addBuildPart([body, this] { body->addWidget(buildRightDetail(), 0); });
    // Has to be the last part: reload() touches the grid, the table, the details and the status
    // bar labels, so they must exist by then. The store's signals are connected here for the same
    // reason, since their handler can reload at once.
    addBuildPart([this, root] {
        root->addWidget(buildStatusBar());
        setRestyle([this] { applyTheme(); });
        // Only leaves a mark; onHistoryChanged() reads and clears it. An addition is treated as
        // one only when this signal arrives before the historyChanged that reports it; otherwise
        // the change is listed at once.
        connect(&StorageService::instance(), &StorageService::shotAdded, this, [this] { m_addSeen = true; });
        connect(&StorageService::instance(), &StorageService::historyChanged, this,
                &HistoryPanel::onHistoryChanged);
        // After a reset or wipe the banner's setting and count changed too.
        connect(&ConfigManager::instance(), &ConfigManager::localDataReset, this, &HistoryPanel::onHistoryChanged);
        reload();
    });
    completeUnlessInParts(build);
}

void HistoryPanel::buildGroupHeader(QVBoxLayout* left)
{
    m_groupHeader = new QWidget(this);
    auto* header = new QHBoxLayout(m_groupHeader);
    header->setContentsMargins(16, 0, 16, 8);
    header->setSpacing(8);
    m_groupTitle = new QLabel(m_groupHeader);
    m_groupTitle->setObjectName(QStringLiteral("HistoryGroupTitle"));
    // The title repeats what the user typed in the search field, so it is plain text and markup in
    // a search is shown as typed.
    m_groupTitle->setTextFormat(Qt::PlainText);
    auto* hint = new QLabel(tr("右键任意一张可直接复制 / 收藏 / 导出"), m_groupHeader);
    hint->setObjectName(QStringLiteral("HistoryGroupHint"));
    header->addWidget(m_groupTitle);
    header->addWidget(hint);
    header->addStretch();
    left->addWidget(m_groupHeader);
}

void HistoryPanel::buildStates(QVBoxLayout* left)
{
    m_empty = new ui::Empty(this);
    m_empty->setIcon(IconFactory::Kind::Search);
    m_empty->hide();
    // The stretch lets the placeholder take the room of the two views, which updateViewMode()
    // hides whenever there are no rows. The loading line and the failure banner have no stretch
    // and stay at their own height below the list.
    left->addWidget(m_empty, 1);

    m_loading = new QWidget(this);
    auto* loading = new QVBoxLayout(m_loading);
    loading->setContentsMargins(16, 12, 16, 12);
    loading->setSpacing(4);
    m_loadingText = new QLabel(m_loading);
    m_loadingText->setObjectName(QStringLiteral("HistoryLoadingText"));
    loading->addWidget(m_loadingText);
    m_loading->hide();
    left->addWidget(m_loading);

    m_failBanner = new ui::Banner(ui::Banner::Kind::Danger, this);
    m_failBanner->setIcon(IconFactory::Kind::TriangleAlert);
    m_failBanner->hide();
    left->addWidget(m_failBanner);
    // The toolbar was built earlier, so the chips and both combo boxes can already be read for the
    // first title.
    refreshGroupHeader();
}

HistoryPanel::~HistoryPanel()
{
    // Tags typed but not yet handed over are kept now, while this is still
    // whole: the window's closing below would end the edit from a field
    // whose page is already half gone.
    if (m_tagsEdit) {
        commitTagsQuietly();
        // Cuts the field's signals to this page, so that a focus change or an end of editing
        // during teardown no longer reaches its handlers. It comes after the commit, which still
        // needs the page whole.
        m_tagsEdit->disconnect(this);
    }
    --g_liveCount;
}

// Chrome ------------------------------------------------------------------

QWidget* HistoryPanel::buildTitleBar()
{
    m_titleBar = new QFrame(this);
    m_titleBar->setObjectName(QStringLiteral("HistoryTitleBar"));
    m_titleBar->setFixedHeight(40);
    m_titleBar->setMouseTracking(true);
    m_titleBar->setAttribute(Qt::WA_StyledBackground, true);
    m_titleBar->setProperty("draggable", true);
    // Sends the bar's mouse events to eventFilter(), which moves the window by hand.
    m_titleBar->installEventFilter(this);
    auto* row = new QHBoxLayout(m_titleBar);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(8);
    auto* logo = new QLabel(m_titleBar);
    logo->setPixmap(IconFactory::appLogo(20));
    row->addWidget(logo);
    auto* title = new QLabel(tr("历史记录 — Tessary"), m_titleBar);
    title->setObjectName(QStringLiteral("HistoryTitleText"));
    row->addWidget(title);
    row->addStretch();

    // The name becomes the object name, and the sheet styles these buttons by it: a name without a
    // rule in panelStyleSheet() gets neither the flat look nor the hover colour. The height of 40
    // equals the bar's fixed height.
    auto makeButton = [this, row](const char* name) {
        auto* b = new QToolButton(m_titleBar);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(46, 40);
        b->setCursor(Qt::ArrowCursor);
        b->setIconSize(QSize(15, 15));
        row->addWidget(b);
        return b;
    };
    m_minBtn = makeButton("TitleMin");
    m_minBtn->setToolTip(tr("最小化"));
    connect(m_minBtn, &QToolButton::clicked, this, &QWidget::showMinimized);
    m_maxBtn = makeButton("TitleMax");
    m_maxBtn->setToolTip(tr("最大化"));
    // The tooltip names what the next click will do, not the present state. The icons are redrawn
    // last because refreshVectorIcons() asks isMaximized() to choose between the restore and
    // maximize pictures.
    connect(m_maxBtn, &QToolButton::clicked, this, [this] {
        if (isMaximized()) {
            showNormal();
            m_maxBtn->setToolTip(tr("最大化"));
        } else {
            showMaximized();
            m_maxBtn->setToolTip(tr("还原"));
        }
        refreshVectorIcons();
    });
    QToolButton* close = makeButton("TitleClose");
    close->setText(QStringLiteral("✕"));
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    return m_titleBar;
}

// Switches between a page inside the hub and a window of its own. Embedded, the title and status
// bars go and the status text travels through summaryChanged instead. The flag is set before the
// reload because emitEmbeddedSummary() does nothing while it is false. The status bar comes with
// the last build part, so that part must have run first.
void HistoryPanel::setEmbedded(bool embedded)
{
    m_embedded = embedded;
    if (embedded) {
        m_titleBar->hide();
        setMinimumSize(0, 0);
        m_statusBar->hide();
        reload();
        emitEmbeddedSummary();
    } else {
        m_titleBar->show();
        setMinimumSize(kMinWidth, kMinHeight);
        m_statusBar->show();
    }
}

void HistoryPanel::toggle()
{
    if (isVisible()) {
        hide();
        return;
    }
    if (!m_embedded)
        setMinimumSize(kMinWidth, kMinHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Grows the window to the minimum but does not shrink it: a width of 900 becomes 1100, a
        // width of 1400 stays. This comes before the frame is centred, since the centring uses the
        // final size.
        resize(qMax(width(), kMinWidth), qMax(height(), kMinHeight));
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Reads before showing, which also clears m_reloadPending, so the showEvent() that follows
    // does not read the store a second time.
    reload();
    show();
    raise();
    activateWindow();
    // A frameless window lays itself out again only after a real resize.
    QTimer::singleShot(0, this, [this] {
        const QSize s = size();
        resize(s.width(), s.height() + 1);
        resize(s);
    });
}

bool HistoryPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_metaName && type == QEvent::Resize)
        fitMetaName();
    // A left click on the preview copies the current shot; an id of 0 or less means none is
    // current and the event goes on. This path returns early, so it has to end a drag itself
    // instead of leaving that to the release branch below.
    if (watched == m_preview && type == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && m_currentId > 0) {
            m_dragging = false;
            onCopyCurrent();
            return true;
        }
    }
    if (watched == m_titleBar && type == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            m_dragging = true;
            // Keeps where inside the window the bar was grabbed. With the frame at (400, 280) and
            // a press at (500, 300) the offset is (100, 20); when the pointer reaches (520, 310)
            // the window moves to (420, 290), so the grabbed point stays under the pointer.
            m_dragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
        }
    } else if (type == QEvent::MouseMove && m_dragging) {
        auto* me = static_cast<QMouseEvent*>(event);
        // The bar tracks the mouse, so moves also arrive with no button down. Without this test a
        // drag whose release was not seen here would go on pulling the window along.
        if (me->buttons() & Qt::LeftButton) {
            move(me->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
    } else if (type == QEvent::MouseButtonRelease) {
        m_dragging = false;
    }
    return HubPage::eventFilter(watched, event);
}

// Toolbar -----------------------------------------------------------------

QWidget* HistoryPanel::buildToolbar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("HistoryToolbar"));
    // Search and chips, then the view, type, order and refresh controls: on
    // one line while they fit, else the second group under the first (in
    // English the one line needs more than the hub's narrowest page has).
    bar->setMinimumHeight(54);
    // The layout belongs to the bar from here on. row points at the first group and is turned to
    // the second one after the chips, so where a control is created below decides which group it
    // joins.
    const ui::HalvesRow halves = ui::splitInHalves(bar, 12, Qt::AlignLeft);
    bar->layout()->setContentsMargins(16, 10, 16, 10);
    QHBoxLayout* row = halves.firstRow;

    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("SearchEdit"));
    m_search->setPlaceholderText(tr("搜索文件名 / OCR 文本…"));
    m_search->setClearButtonEnabled(true);
    m_searchIcon = m_search->addAction(IconFactory::make(IconFactory::Kind::Search, ui::c(ui::Role::TextSecondary), 14),
                                       QLineEdit::LeadingPosition);
    // A change of the text leads straight to a new listing, without a delay. Trimming makes a
    // field of blanks count as no search, and "  cat " searches for "cat".
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter.text = text.trimmed();
        onFilterChanged();
    });
    row->addWidget(m_search);

    // QT_TR_NOOP only marks the texts for the translators; the translation happens at tr(c.text)
    // when the chip is made. The scope beside each text is kept on the button as a property, which
    // later tells which chip is active.
    const struct {
        const char* text;
        int scope;
    } chips[] = {
        {QT_TR_NOOP("全部"), HistoryFilter::All},
        {QT_TR_NOOP("今天"), HistoryFilter::Today},
        {QT_TR_NOOP("本周"), HistoryFilter::Week},
        {QT_TR_NOOP("已收藏"), HistoryFilter::Favourites},
    };
    for (const auto& c : chips) {
        auto* chip = new QPushButton(tr(c.text), bar);
        chip->setObjectName(c.scope == HistoryFilter::All ? QStringLiteral("FilterChipActive")
                                                          : QStringLiteral("FilterChip"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("scope", c.scope);
        if (c.scope == HistoryFilter::Favourites) {
            chip->setIconSize(QSize(12, 12));
            m_favChip = chip;
        }
        // The scope is copied into the handler, because c and the table it refers to are gone by
        // the time of a click.
        connect(chip, &QPushButton::clicked, this, [this, scope = c.scope] {
            m_filter.scope = HistoryFilter::TimeScope(scope);
            onFilterChanged();
        });
        m_chips << chip;
        row->addWidget(chip);
    }
    row = halves.secondRow;

    auto* toggle = new QFrame(bar);
    toggle->setObjectName(QStringLiteral("ViewToggle"));
    auto* toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(2, 2, 2, 2);
    toggleRow->setSpacing(2);
    auto makeToggle = [toggle, toggleRow](const QString& tip, const char* description) {
        auto* b = new QPushButton(toggle);
        b->setCheckable(true);
        b->setIconSize(QSize(18, 18));
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        ui::setControlId(b, QLatin1String(description));
        toggleRow->addWidget(b);
        return b;
    };
    m_gridBtn = makeToggle(tr("网格视图"), "history-view-grid");
    m_gridBtn->setChecked(true);
    m_listBtn = makeToggle(tr("列表视图"), "history-view-list");
    // clicked comes from the user and not from setChecked(), so setViewMode() can set both buttons
    // without calling itself. It also checks the button again when the user clicks the active one,
    // which would otherwise switch itself off.
    connect(m_gridBtn, &QPushButton::clicked, this, [this] { setViewMode(0); });
    connect(m_listBtn, &QPushButton::clicked, this, [this] { setViewMode(1); });
    row->addWidget(toggle);

    m_typeCombo = new QComboBox(bar);
    m_typeCombo->setObjectName(QStringLiteral("HistoryCombo"));
    m_typeCombo->setToolTip(tr("按类型过滤"));
    // The item data, not the position, goes into m_filter.type, so items can be reordered freely.
    // The value 0 must go on meaning no type filter: refreshGroupHeader() and refreshStates() test
    // for it.
    m_typeCombo->addItem(tr("全部类型"), 0);
    m_typeCombo->addItem(tr("普通截图"), 1);
    m_typeCombo->addItem(tr("标注"), 2);
    m_typeCombo->addItem(tr("录屏"), 3);
    m_typeCombo->addItem(tr("AI"), 4);
    m_typeCombo->addItem(tr("识别"), 5);
    // Connected after the items are added: the first addItem() makes that item current and emits
    // this signal, which would start a reload while the page is still being built. The chips do
    // not depend on the type, so their restyling is skipped.
    connect(m_typeCombo, &QComboBox::currentIndexChanged, this, [this](int) {
        m_filter.type = m_typeCombo->currentData().toInt();
        refreshGroupHeader();
        reload();
    });
    row->addWidget(m_typeCombo);

    m_sortCombo = new QComboBox(bar);
    m_sortCombo->setObjectName(QStringLiteral("HistoryCombo"));
    m_sortCombo->addItem(tr("最近创建在前"), 0);
    m_sortCombo->addItem(tr("最旧创建在前"), 1);
    m_sortCombo->addItem(tr("文件大小降序"), 2);
    connect(m_sortCombo, &QComboBox::currentIndexChanged, this, [this](int) {
        m_filter.sort = m_sortCombo->currentData().toInt();
        refreshGroupHeader();
        reload();
    });
    row->addWidget(m_sortCombo);

    m_refreshBtn = new QPushButton(bar);
    m_refreshBtn->setObjectName(QStringLiteral("HistoryIconBtn"));
    m_refreshBtn->setFixedSize(30, 30);
    m_refreshBtn->setIconSize(QSize(14, 14));
    m_refreshBtn->setCursor(Qt::PointingHandCursor);
    m_refreshBtn->setAccessibleName(tr("刷新历史列表"));
    ui::setControlId(m_refreshBtn, QStringLiteral("history-refresh"));
    m_refreshBtn->setToolTip(tr("重新读一遍库并重试打不开的缩略图 —— 外部程序改过库、或你把被移走的源文件放回来之后用它"));
    // When the listing has not changed, insertNewShots() declines it, so a press goes on to the
    // full rebuild, where m_retryFailed is set and the views are made anew.
    connect(m_refreshBtn, &QPushButton::clicked, this, &HistoryPanel::reload);
    row->addWidget(m_refreshBtn);
    return bar;
}

void HistoryPanel::setViewMode(int mode)
{
    // 0 is the grid and 1 the table. Both views already hold the rows, so a switch changes
    // visibility and icons and does not read the store.
    m_viewMode = quint8(mode);
    m_gridBtn->setChecked(mode == 0);
    m_listBtn->setChecked(mode == 1);
    refreshViewToggleIcons();
    updateViewMode();
}

void HistoryPanel::onFilterChanged()
{
    // The object name is what tells an active chip from the others in the sheet, so each chip is
    // renamed and then repolished. The icons follow separately, as the star has its own colour on
    // the active chip.
    for (QPushButton* chip : std::as_const(m_chips)) {
        const bool active = chip->property("scope").toInt() == int(m_filter.scope);
        chip->setObjectName(active ? QStringLiteral("FilterChipActive") : QStringLiteral("FilterChip"));
        repolish(chip);
    }
    refreshChipIcons();
    refreshGroupHeader();
    reload();
}

void HistoryPanel::refreshGroupHeader()
{
    // A filter handler can run before the first build part has made the title; buildStates() fills
    // it later.
    if (!m_groupTitle)
        return;
    // Collects the active scope, the type if one is chosen, the search and the order, joined by
    // dots. With today's shots, recordings, a search for "invoice" and the newest first, the title
    // reads 今天 · 录屏 · 搜索「invoice」 · 最近创建在前.
    QStringList parts;
    for (QPushButton* chip : std::as_const(m_chips)) {
        if (chip->property("scope").toInt() == int(m_filter.scope))
            parts << chip->text();
    }
    if (m_filter.type != 0 && m_typeCombo)
        parts << m_typeCombo->currentText();
    if (!m_filter.text.isEmpty()) {
        // Up to 12 QChars are shown whole; 13 or more are cut to the first 12 and an ellipsis.
        // Only the title is shortened, the search itself keeps the full text.
        const QString shown =
            m_filter.text.size() > 12 ? m_filter.text.left(12) + QStringLiteral("…") : m_filter.text;
        parts << tr("搜索「%1」").arg(shown);
    }
    if (m_sortCombo)
        parts << m_sortCombo->currentText();
    ui::setPlainText(m_groupTitle, parts.join(QStringLiteral(" · ")));
}

// Reload ------------------------------------------------------------------

void HistoryPanel::reload()
{
    // A tags edit still open belongs to the shot shown now, not to whatever
    // the reload makes current.
    if (!m_committingTags)
        commitTagsQuietly();
    refreshCapacityBanner();
    // Cleared before the store is read, so a change reported after this point can ask for another
    // reading.
    m_reloadPending = false;
    if (m_addedTimer)
        m_addedTimer->stop();  // this reading lists them
    // Starts the clock from which scheduleAddedReload() measures the gap to the next listing.
    m_sinceReload.start();
    // The same listing again reads as many rows as are listed now, so the
    // pages scrolled to stay; another filter starts from its first page.
    if (!sameListing(m_filter, m_listedFilter))
        m_shownLimit = kPageRows;
    // A copy, so that the grown row limit does not get into m_filter. The offset is 0 because the
    // pages scrolled to so far are read again as one piece.
    HistoryFilter reading = m_filter;
    reading.limit = m_shownLimit;
    reading.offset = 0;
    QList<ShotRecord> fresh = StorageService::instance().listShots(reading);
    // A full answer means there may be more. With a limit of 200, 150 rows are the end of the
    // list, while 200 leave the question open even if the store holds exactly 200.
    m_hasMore = fresh.size() >= reading.limit;
    // Noted before the short way out below, so that the next reload compares with this listing
    // whichever way the views were updated.
    m_listedFilter = m_filter;
    // New shots at the top of an otherwise unchanged list, the usual change
    // while the page shows: only they are added, not every row again.
    if (insertNewShots(fresh)) {
        Q_EMIT reloaded();
        return;
    }
    m_records = std::move(fresh);
    reindexRecords();

    m_filling = true;
    // clear() deletes the items, so what was noted about their pictures goes too. The two decode
    // counts restart together, since refreshStates() subtracts one from the other to show the
    // progress.
    m_grid->clear();
    m_thumbShown.clear();
    m_retryFailed = true;
    m_decodesPending = 0;
    m_decodesRequested = 0;
    for (const ShotRecord& r : std::as_const(m_records))
        m_grid->addItem(makeGridItem(r));

    // The user's sort choice is taken first and applied again at the end. In between sorting is
    // off, because a tree that sorts would put rows in order while they are still being added.
    const int sortColumn = m_table->sortColumn();
    const Qt::SortOrder order = m_table->header()->sortIndicatorOrder();
    m_table->setSortingEnabled(false);
    m_table->clear();
    // Filled before they join the table: a row changed inside it makes the
    // columns sized to their contents measure every row again.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(m_records.size());
    int n = 0;
    for (const ShotRecord& r : std::as_const(m_records)) {
        // Rows are numbered from 1 in the order the store listed them, whatever column the table
        // is sorted by afterwards.
        QTreeWidgetItem* row = makeTableRow(++n);
        fillTableRow(row, r);
        rows << row;
    }
    m_table->addTopLevelItems(rows);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(sortColumn, order);

    // The current shot stays current if it is still listed; otherwise the first row takes over. An
    // empty list gives -1, which the tests for an id above 0 read as no shot.
    if (m_records.isEmpty())
        m_currentId = -1;
    else if (!recordFor(m_currentId))
        m_currentId = m_records.first().id;
    selectCurrentInViews();
    m_filling = false;

    // Visibility is settled first, so that fillVisibleRows() below works on the view that is
    // really shown. The signal comes last, when views, details and status bar agree with the new
    // records.
    updateViewMode();
    refreshDetail();
    updateStatusBar();
    fillVisibleRows();
    Q_EMIT reloaded();
}

namespace {

// Whether two readings of a row show the same in the views.
bool sameShown(const ShotRecord& a, const ShotRecord& b)
{
    // insertNewShots() leaves a row untouched when this says the two readings are equal. A field
    // that the views start to show has to be added here too, or a change to it would stay unseen
    // on rows that were kept.
    return a.id == b.id && a.filename == b.filename && a.path == b.path && a.width == b.width &&
           a.height == b.height && a.sizeBytes == b.sizeBytes && a.pinned == b.pinned && a.tags == b.tags &&
           a.category == b.category && a.createdAt == b.createdAt && a.ocrText == b.ocrText &&
           a.durationMs == b.durationMs && a.fps == b.fps;
}

}  // namespace

// Tries to turn the old list into the fresh one by adding rows at the top and dropping rows at the
// end. It returns false if the difference is anything else, and reload() then rebuilds. The checks
// come before the first change to a view, so a false leaves the page as it was.
bool HistoryPanel::insertNewShots(const QList<ShotRecord>& fresh)
{
    constexpr qsizetype kMostNew = 16;
    // The steps below treat grid row i and m_records[i] as the same shot, which holds only while
    // both views have exactly one row for each record.
    if (m_records.isEmpty() || fresh.isEmpty() || m_grid->count() != m_records.size() ||
        m_table->topLevelItemCount() != m_records.size())
        return false;
    qsizetype added = 0;
    // Counts the fresh rows before the old first one. Old ids 9, 8, 7 and fresh ids 11, 10, 9, 8
    // give 2. The count may reach 17, one past the limit, which is how too many is told from
    // exactly 16.
    while (added < fresh.size() && added <= kMostNew && fresh.at(added).id != m_records.first().id)
        ++added;
    // Zero means nothing new at the top, and reaching the end means the old first row is gone from
    // the listing. Both are left to the full rebuild.
    if (added == 0 || added > kMostNew || added >= fresh.size())
        return false;
    // In the example above 4 - 2 = 2 rows are kept, and the old third row, 7, has to go. If more
    // are kept than were listed before, the list also grew at its end, which this way of updating
    // does not handle.
    const qsizetype kept = fresh.size() - added;
    if (kept > m_records.size())
        return false;
    // Starts out true when no shot is current. Otherwise the current one must be among the kept
    // rows; if it is about to drop out, the full reload chooses another and refreshes the details.
    bool currentKept = m_currentId <= 0;
    for (qsizetype i = 0; i < kept; ++i) {
        if (!sameShown(fresh.at(added + i), m_records.at(i)))
            return false;
        currentKept = currentKept || m_records.at(i).id == m_currentId;
    }
    if (!currentKept)
        return false;

    m_filling = true;
    // The oldest rows past the limit leave both views.
    for (qsizetype i = m_records.size() - 1; i >= kept; --i) {
        // Runs while m_records is still the old list, since the ids come from it, and from the end
        // so that lower grid rows keep their index. takeItem() hands the item over, hence the
        // delete. The table may be sorted differently, so its row is found by id; deleting a tree
        // item also takes it out of the tree.
        const qint64 id = m_records.at(i).id;
        delete m_grid->takeItem(int(i));
        delete tableRowFor(id);
        m_thumbShown.remove(id);
    }
    m_records = fresh;
    reindexRecords();
    // Inserting at 0 from the last new shot to the first leaves the first on top: with two new
    // shots, index 1 goes in and then index 0 above it.
    for (qsizetype i = added - 1; i >= 0; --i)
        m_grid->insertItem(0, makeGridItem(m_records.at(i)));

    const int sortColumn = m_table->sortColumn();
    const Qt::SortOrder order = m_table->header()->sortIndicatorOrder();
    m_table->setSortingEnabled(false);
    for (qsizetype i = 0; i < added; ++i) {
        QTreeWidgetItem* row = makeTableRow(int(i + 1));
        m_table->addTopLevelItem(row);
        fillTableRow(row, m_records.at(i));
    }
    // The new rows push the numbers of the kept ones: with two added, the row that was 1 becomes
    // 3. The number is looked up by id, because the table's order need not be the listing's.
    QHash<qint64, int> position;
    for (qsizetype i = 0; i < m_records.size(); ++i)
        position.insert(m_records.at(i).id, int(i + 1));
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_table->topLevelItem(i);
        const int n = position.value(row->data(ColIndex, kIdRole).toLongLong());
        row->setText(ColIndex, QString::number(n));
        // The text is what the cell shows; the same number is kept as an integer under kSortRole,
        // and the two must change together.
        row->setData(ColIndex, kSortRole, n);
    }
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(sortColumn, order);
    selectCurrentInViews();
    m_filling = false;

    // The details are not refreshed here: the current shot was kept, and sameShown() found its row
    // unchanged.
    updateViewMode();
    updateStatusBar();
    fillVisibleRows();
    return true;
}

void HistoryPanel::onHistoryChanged()
{
    // Taken and cleared before the early return, so the mark of one change cannot be mistaken for
    // that of a later one. From here a hidden page only remembers to read, an addition waits for
    // the timer, and other changes are read at once.
    const bool added = m_addSeen;
    m_addSeen = false;
    if (m_committingTags) {
        // The edit that caused this finishes first; the caller reloads.
        m_reloadAfterCommit = true;
        return;
    }
    if (!isVisible())
        m_reloadPending = true;
    else if (added)
        scheduleAddedReload();
    else
        reload();
}

void HistoryPanel::scheduleAddedReload()
{
    // The capture that sent this is still answering its caller (an MCP
    // client waits for the reply): the page lists it a moment later, and a
    // run of captures is listed at most once per gap, not once per shot.
    if (!m_addedTimer) {
        m_addedTimer = new QTimer(this);
        m_addedTimer->setSingleShot(true);
        connect(m_addedTimer, &QTimer::timeout, this, [this] {
            if (isVisible())
                reload();
            else
                m_reloadPending = true;
        });
    }
    // A timer already running is not restarted; otherwise a steady run of captures would put the
    // listing off again and again.
    if (m_addedTimer->isActive())
        return;
    // Before the first reading the clock is not valid and the gap counts as over. Suppose a gap of
    // 1000 ms and a settling time of 100 ms: 300 ms after the last reading the wait is 700 ms, and
    // 2000 ms after it the difference is negative, so the wait is 100 ms.
    const qint64 since = m_sinceReload.isValid() ? m_sinceReload.elapsed() : kAddedGapMs;
    m_addedTimer->start(int(std::max<qint64>(kAddedSettleMs, kAddedGapMs - since)));
}

void HistoryPanel::showEvent(QShowEvent* event)
{
    HubPage::showEvent(event);
    if (m_reloadPending)
        reload();
    else {
        // Nothing changed while the page was hidden, so the store is not read, but the hub is
        // still sent the summary text. The reload() above sends it by way of updateStatusBar().
        emitEmbeddedSummary();
        // A shown table has its rows' widgets before it is painted.
        if (m_table && m_table->isVisible())
            fillVisibleRows();
        else
            scheduleVisibleRows();
    }
}

void HistoryPanel::hideEvent(QHideEvent* event)
{
    HubPage::hideEvent(event);
    // Out of sight, the page keeps its rows but no pictures.
    if (!isVisible()) {
        // A listing still waiting for its timer becomes a pending one, which showEvent() carries
        // out. Stopping the timer without the mark would leave the new shots unlisted when the
        // page comes back.
        if (m_addedTimer && m_addedTimer->isActive()) {
            m_addedTimer->stop();
            m_reloadPending = true;
        }
        releaseThumbnails();
    }
}

// States ------------------------------------------------------------------

void HistoryPanel::updateViewMode()
{
    // Rows decide between a view and the placeholder, and the mode decides which view, so just one
    // of grid, table and placeholder is turned on. The details depend on the mode alone and stay
    // beside an empty grid.
    const bool listed = !m_records.isEmpty();
    m_grid->setVisible(listed && m_viewMode == 0);
    m_table->setVisible(listed && m_viewMode == 1);
    m_empty->setVisible(!listed);
    m_groupHeader->setVisible(listed && m_viewMode == 0);
    m_detail->setVisible(m_viewMode == 0);
    // The rows in view get their widgets before the table is first painted.
    if (m_table->isVisible())
        fillVisibleRows();
    refreshStates();
}

void HistoryPanel::refreshStates()
{
    if (m_records.isEmpty()) {
        // Tells an empty store from a filter that matches nothing. The sort order is left out
        // because it cannot hide a row. A new filter field belongs in this test, or its empty
        // result would be announced as an empty history.
        const bool filtered = !m_filter.text.isEmpty() || m_filter.type != 0 ||
                              m_filter.scope != HistoryFilter::All || !m_filter.tag.isEmpty();
        if (filtered) {
            m_empty->setIcon(IconFactory::Kind::Search);
            m_empty->setTitle(!m_filter.text.isEmpty() ? tr("没有匹配「%1」的截图").arg(m_filter.text)
                                                       : tr("这些筛选条件下没有内容"));
            m_empty->setText(tr("文件名、标签和 OCR 文本都搜过了。可能这张图还没识别过文字 —— 只有识别过的截图才进全文索引。"));
        } else {
            m_empty->setIcon(IconFactory::Kind::Images);
            m_empty->setTitle(tr("历史库是空的"));
            m_empty->setText(tr("截一张图，它就会出现在这里 —— 截图、录屏、AI 截的图都归这里管。"));
        }
    }

    // Finished pictures are the requested ones less the pending ones: 40 requested and 15 pending
    // show as 25 / 40. The line goes away when nothing is pending.
    m_loading->setVisible(m_decodesPending > 0);
    if (m_decodesPending > 0)
        m_loadingText->setText(tr("正在解码缩略图 %1 / %2 —— 解码在后台线程做，空着的格子马上会出图")
                                   .arg(m_decodesRequested - m_decodesPending)
                                   .arg(m_decodesRequested));

    // Walks the listed records instead of taking the size of m_failedThumbs, so failures of shots
    // that are not listed are not counted. The path shown is that of the first failed record that
    // has one.
    int failed = 0;
    QString firstPath;
    for (const ShotRecord& r : std::as_const(m_records)) {
        if (!m_failedThumbs.contains(r.id))
            continue;
        ++failed;
        if (firstPath.isEmpty() && !r.path.isEmpty())
            firstPath = r.path;
    }
    m_failBanner->setVisible(failed > 0);
    if (failed > 0) {
        // The banner takes rich text; the path is the user's and shown as it is.
        const QString shown = pathdisplay::forDisplay(firstPath).toHtmlEscaped();
        // Something that is there but no regular file (a FIFO, a device) was
        // not moved: it is refused, and the banner says why in the words
        // every refusal of such a file uses.
        QString why;
        // A missing file fails the first test and gets the wording for moved or deleted files;
        // isRegularFile() is then not called and why stays empty. The reason is escaped below like
        // the path, as it goes into the same rich text.
        const bool notRegular = QFileInfo::exists(firstPath) && !isRegularFile(firstPath, &why);
        why = why.toHtmlEscaped();
        m_failBanner->setTitle(tr("%n 张缩略图打不开", nullptr, failed));
        if (failed == 1)
            m_failBanner->setText(
                notRegular ? tr("%1。记录还在库里，右键「定位原文件」可以确认。").arg(why)
                           : tr("%1 读不出来 —— 源文件可能被移走或删掉了。记录还在库里，右键「定位原文件」可以确认。").arg(shown));
        else
            m_failBanner->setText(
                notRegular ? tr("其中一张：%1。记录还在库里，右键「定位原文件」可以逐个确认。").arg(why)
                           : tr("其中一张是 %1。源文件被移走 / 删掉 / 写盘中断都会这样；记录还在库里，右键「定位原文件」可以逐个确认。")
                                 .arg(shown));
    }
}

// Status bar and summary --------------------------------------------------

QWidget* HistoryPanel::buildStatusBar()
{
    m_statusBar = new QFrame(this);
    m_statusBar->setObjectName(QStringLiteral("HistoryStatusBar"));
    m_statusBar->setFixedHeight(28);
    auto* row = new QHBoxLayout(m_statusBar);
    row->setContentsMargins(16, 0, 16, 0);
    m_totalLabel = new QLabel(tr("共 %n 张 · %1", nullptr, 0).arg(QStringLiteral("%1 B").arg(0)), m_statusBar);
    m_totalLabel->setObjectName(QStringLiteral("StatusInfo"));
    m_selectionLabel = new QLabel(m_statusBar);
    m_selectionLabel->setObjectName(QStringLiteral("StatusInfo"));
    m_dbLabel = new QLabel(m_statusBar);
    m_dbLabel->setObjectName(QStringLiteral("StatusDb"));
    row->addWidget(m_totalLabel);
    row->addStretch();
    row->addWidget(m_selectionLabel);
    row->addStretch();
    row->addWidget(m_dbLabel);
    return m_statusBar;
}

void HistoryPanel::updateStatusBar()
{
    StorageService& store = StorageService::instance();
    ui::setPlainText(m_dbLabel, pathdisplay::forDisplay(store.dbPath()));
    // Count and size are those of the whole store, whatever filter is set. The listed number is
    // added only while more rows may follow.
    QString total =
        tr("共 %n 张 · %1", nullptr, store.totalCount()).arg(bytesize::forDisplay(store.totalSizeBytes()));
    if (m_hasMore)
        total += tr(" · 已列出 %n 张，向下滚动列出其余的", nullptr, int(m_records.size()));
    m_totalLabel->setText(total);
    if (const ShotRecord* r = recordFor(m_currentId))
        m_selectionLabel->setText(tr("选中 1 张 · %1").arg(bytesize::forDisplay(r->sizeBytes)));
    else
        m_selectionLabel->setText(tr("未选中"));
    // Comes last because the summary is put together from the texts just written to the two
    // labels.
    emitEmbeddedSummary();
}

// Reads the status bar's labels, which are kept up to date even while the bar itself is hidden in
// the hub. The selection is left out when no shot is current.
void HistoryPanel::emitEmbeddedSummary()
{
    if (!m_embedded)
        return;
    QString text = m_totalLabel->text();
    if (m_currentId > 0)
        text += QStringLiteral(" · ") + m_selectionLabel->text();
    Q_EMIT summaryChanged(text);
}

// Capacity banner ---------------------------------------------------------

QWidget* HistoryPanel::buildCapacityBanner()
{
    m_capacityBanner = new ui::Banner(ui::Banner::Kind::Warning, this);
    auto* settings = new ui::Button(tr("容量设置"), ui::Button::Variant::Default, m_capacityBanner);
    settings->setSizeVariant(ui::Button::SizeVariant::Small);
    settings->setLeadingIcon(IconFactory::Kind::Settings);
    settings->setAccessibleName(tr("打开容量设置"));
    connect(settings, &QPushButton::clicked, this, &HistoryPanel::capacitySettingsRequested);
    auto* gotIt = new ui::Button(tr("知道了"), ui::Button::Variant::Ghost, m_capacityBanner);
    gotIt->setSizeVariant(ui::Button::SizeVariant::Small);
    gotIt->setAccessibleName(tr("知道了，不再提示容量上限"));
    // The answer is stored in the configuration and not only acted on here; otherwise the next
    // reload() would show the banner again through refreshCapacityBanner().
    connect(gotIt, &QPushButton::clicked, this, [this] {
        ConfigManager::instance().setHistoryCapacityNoticeSeen(true);
        m_capacityBanner->hide();
    });
    m_capacityBanner->addAction(settings);
    m_capacityBanner->addAction(gotIt);
    refreshCapacityBanner();
    return m_capacityBanner;
}

void HistoryPanel::refreshCapacityBanner()
{
    // Runs at each reload, so the number of shots in the text follows the store, and a notice that
    // a reset has marked as unseen comes back without further wiring.
    ConfigManager& config = ConfigManager::instance();
    if (config.historyCapacityNoticeSeen()) {
        m_capacityBanner->hide();
        return;
    }
    // As the store trims: pictures an AI client saved go first, then the
    // user's own, oldest first within each.
    m_capacityBanner->setTitle(
        tr("历史容量上限 %1 张 —— 超出时先自动删掉最旧的 AI 截图，没有了才删你自己截的最旧的一张")
            .arg(config.historyCapacity()));
    m_capacityBanner->setText(tr("收藏过的不参与这个滚动删除 —— 想长期留着的图先点一下收藏。当前库里共 %n 张。", nullptr,
                                 int(StorageService::instance().totalCount())));
    m_capacityBanner->show();
}

// Theme -------------------------------------------------------------------

void HistoryPanel::applyTheme()
{
    // The same sheet again would only style every widget once more.
    if (const QString sheet = panelStyleSheet(); styleSheet() != sheet) {
        setStyleSheet(sheet);
        repolish(this);
    }
    // Icons are pictures drawn in a fixed colour, which a new sheet does not reach, so each group
    // is drawn again from the current palette.
    refreshViewToggleIcons();
    refreshVectorIcons();
    refreshChipIcons();
    refreshRowIcons();
    refreshThumbnails();
    if (m_searchIcon)
        m_searchIcon->setIcon(IconFactory::make(IconFactory::Kind::Search, ui::c(ui::Role::TextSecondary), 14));
    update();
}

void HistoryPanel::refreshViewToggleIcons()
{
    // The colour follows the checked state, so the buttons must be set before this runs, as
    // setViewMode() does.
    auto paint = [](QPushButton* b, IconFactory::Kind kind) {
        b->setIcon(IconFactory::make(kind, ui::c(b->isChecked() ? ui::Role::BrandPrimary : ui::Role::TextSecondary), 24));
    };
    paint(m_gridBtn, IconFactory::Kind::Grid);
    paint(m_listBtn, IconFactory::Kind::LineWithCircle);
}

void HistoryPanel::refreshVectorIcons()
{
    const QColor primary = ui::c(ui::Role::TextPrimary);
    m_minBtn->setIcon(IconFactory::make(IconFactory::Kind::Minimize, primary, 24));
    m_maxBtn->setIcon(IconFactory::make(isMaximized() ? IconFactory::Kind::Restore : IconFactory::Kind::Maximize,
                                        primary, 24));
    // The delete button is not made with the title bar and toolbar, so it can still be missing
    // when the maximize button calls this.
    if (m_deleteBtn)
        m_deleteBtn->setIcon(IconFactory::make(IconFactory::Kind::Trash, ui::c(ui::Role::Danger), 14));
    m_refreshBtn->setIcon(IconFactory::make(IconFactory::Kind::Refresh, ui::c(ui::Role::TextSecondary), 14));
}

void HistoryPanel::refreshChipIcons()
{
    if (!m_favChip)
        return;
    // The active chip is filled with the brand colour, so its star takes the colour meant for use
    // on that background.
    const bool active = m_filter.scope == HistoryFilter::Favourites;
    m_favChip->setIcon(
        IconFactory::make(IconFactory::Kind::Star, ui::c(active ? ui::Role::OnBrand : ui::Role::TextSecondary), 12));
}

void HistoryPanel::refreshRowIcons()
{
    if (!m_table)
        return;
    int unmarked = 0;
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_table->topLevelItem(i);
        // The star is redrawn only where a row already has an icon. Setting it without the test
        // would put a star on rows that have none.
        if (!row->icon(ColName).isNull())
            row->setIcon(ColName, IconFactory::make(IconFactory::Kind::Star, ui::c(ui::Role::BrandPrimary), 12));
        // A row can be without its buttons, as widgets are given to rows when they come into view;
        // such a row is passed over.
        QWidget* actions = m_table->itemWidget(row, ColActions);
        if (!actions)
            continue;
        for (ui::Button* b : actions->findChildren<ui::Button*>()) {
            // The button carries its icon kind as a property, the one way to know here which
            // picture to redraw. Buttons without it keep their old colour, and they are counted so
            // that the log gets one line instead of one per button.
            const QVariant kind = b->property("iconKind");
            if (!kind.isValid()) {
                ++unmarked;
                continue;
            }
            b->setIcon(IconFactory::make(IconFactory::Kind(kind.toInt()), b->foregroundColor(), 13));
        }
    }
    if (unmarked > 0)
        qCWarning(txUi) << "HistoryPanel · 行内动作按钮有" << unmarked
                        << "颗没打 iconKind 标,切主题不会重染 —— 造按钮请走 makeRowActions()";
}

QString HistoryPanel::panelStyleSheet() const
{
    // Names between @ signs are filled in from the theme by fillTokens(). The rules find their
    // widgets by object name, so renaming a widget means changing both places. The inactive chip
    // has a transparent border of 1px because the active one has a visible border of that width:
    // switching then does not shift the row through the border.
    ui::QssTemplate tpl(R"(
QWidget#HistoryPanel { background-color: @surfaceBase@; border: 1px solid @border@; }
QFrame#HistoryTitleBar { background-color: @surfaceRaised@; border-bottom: 1px solid @border@; }
QLabel#HistoryTitleText { color: @textPrimary@; font-size: @fontBody@px; font-weight: 600; }
QToolButton#TitleMin, QToolButton#TitleMax, QToolButton#TitleClose {
    background: transparent; border: none; color: @textPrimary@; font-size: @fontMedium@px; }
QToolButton#TitleMin:hover, QToolButton#TitleMax:hover { background-color: @hoverOverlay@; }
QToolButton#TitleClose:hover { background-color: @danger@; color: @onBrand@; }
QFrame#HistoryToolbar { background-color: @surfaceBase@; border-bottom: 1px solid @borderSubtle@; }
QFrame#HistoryStatusBar { background-color: @surfaceRaised@; border-top: 1px solid @border@; }
QLabel#StatusInfo { color: @textSecondary@; font-size: @fontCaption@px; }
QLabel#StatusDb { color: @textDisabled@; font-size: @fontCaption@px; }
QLabel#HistoryGroupTitle { color: @textPrimary@; font-size: @fontBody@px; font-weight: 600; padding-top: @spaceSm@px; }
QLabel#HistoryGroupHint { color: @textDisabled@; font-size: @fontCaption@px; padding-top: @spaceSm@px; }
QLabel#HistoryLoadingText { color: @textSecondary@; font-size: @fontCaption@px; }
QLineEdit#SearchEdit { background-color: @surfaceSunken@; color: @textPrimary@; border: 1px solid @border@;
    border-radius: @radiusPill@px; padding: 4px 10px; min-width: 240px; min-height: 20px; font-size: @fontSmall@px; }
QLineEdit#SearchEdit:focus { border-color: @brandBright@; }
QPushButton#FilterChip { background: transparent; color: @textSecondary@; border: 1px solid transparent;
    border-radius: @radiusPill@px; padding: 4px 12px; font-size: @fontSmall@px; }
QPushButton#FilterChip:hover { background-color: @hoverOverlay@; color: @textPrimary@; }
QPushButton#FilterChipActive { background-color: @brandPrimary@; color: @onBrand@; border: 1px solid @brandPrimary@;
    border-radius: @radiusPill@px; padding: 4px 12px; font-size: @fontSmall@px; font-weight: 600; }
QFrame#ViewToggle { background-color: @surfaceSunken@; border: 1px solid @border@; border-radius: @radiusControl@px; }
QFrame#ViewToggle QPushButton { background: transparent; border: none; border-radius: @radiusSm@px; padding: 3px 6px; }
QFrame#ViewToggle QPushButton:checked { background-color: @accentSoft@; }
QFrame#ViewToggle QPushButton:hover { background-color: @hoverOverlay@; }
QPushButton#HistoryIconBtn { background-color: @surfaceRaised@; border: 1px solid @border@;
    border-radius: @radiusControl@px; padding: 0px; margin: 0px; }
QPushButton#HistoryIconBtn:hover { border-color: @accentEdge@; background-color: @hoverOverlay@; }
QComboBox#HistoryCombo { background-color: @surfaceRaised@; color: @textPrimary@; border: 1px solid @border@;
    border-radius: @radiusControl@px; padding: 4px 8px 4px 10px; font-size: @fontSmall@px; min-width: 96px; }
QComboBox#HistoryCombo:focus { border-color: @accentEdge@; }
QComboBox#HistoryCombo QAbstractItemView { background-color: @surfaceRaised@; color: @textPrimary@;
    border: 1px solid @border@; selection-background-color: @accentSoft@; selection-color: @brandBright@; outline: none; }
QListWidget#HistoryGrid { background: transparent; border: none; padding: 8px 12px; color: @textPrimary@; outline: none; }
QListWidget#HistoryGrid::item { background-color: @surfaceRaised@; border: 1px solid @border@;
    border-radius: @radiusCard@px; margin: 4px; padding: 4px; color: @textSecondary@; font-size: @fontCaption@px; }
QListWidget#HistoryGrid::item:hover { border-color: @accentEdge@; }
QListWidget#HistoryGrid::item:selected { border: 2px solid @brandPrimary@; background-color: @accentSoft@; color: @textPrimary@; }
QTreeWidget#HistoryTable { background-color: @surfaceBase@; color: @textPrimary@; border: none; outline: none;
    font-size: @fontSmall@px; }
QTreeWidget#HistoryTable::item { padding: @spaceSm@px 0px; border-bottom: 1px solid @borderSubtle@; }
QTreeWidget#HistoryTable::item:selected { background-color: @accentSoft@; color: @textPrimary@; }
QTreeWidget#HistoryTable QHeaderView::section { background-color: @surfaceRaised@; color: @textSecondary@;
    border: none; border-bottom: 1px solid @border@; padding: 6px 18px 6px 8px; font-weight: 600; font-size: @fontCaption@px; }
QFrame#DetailPanel { background-color: @surfaceRaised@; border-left: 1px solid @border@; }
QWidget#DetailSection { border-bottom: 1px solid @borderSubtle@; }
QScrollArea#DetailScroll, QWidget#DetailBody { background: transparent; border: none; }
QLabel#DetailTitle { color: @textPrimary@; font-size: @fontBody@px; font-weight: 600; }
QLabel#DetailPreview { background-color: @surfaceSunken@; border: 1px solid @border@; border-radius: @radiusCard@px;
    color: @textDisabled@; font-size: @fontSmall@px; }
QLabel#MetaKey { color: @textDisabled@; font-size: @fontCaption@px; }
QLabel#MetaVal { color: @textSecondary@; font-size: @fontCaption@px; font-family: 'JetBrains Mono', Consolas, monospace; }
QLabel#OcrBox { color: @textSecondary@; background-color: @surfaceSunken@; border: 1px solid @borderSubtle@;
    border-radius: @radiusSm@px; padding: 6px; font-size: @fontCaption@px; font-family: 'JetBrains Mono', Consolas, monospace; }
QLineEdit#TagsEdit { background-color: @surfaceSunken@; color: @textPrimary@; border: 1px solid @border@;
    border-radius: @radiusSm@px; padding: 4px 8px; font-size: @fontSmall@px; }
QLineEdit#TagsEdit:focus { border-color: @brandBright@; }
QLineEdit#TagsEdit:disabled { color: @textDisabled@; }
QFrame#DetailFooter { border-top: 1px solid @border@; }
QPushButton#PrimaryAction { background-color: @brandPrimary@; color: @onBrand@; border: none;
    border-radius: @radiusControl@px; padding: 7px 12px; font-size: @fontSmall@px; font-weight: 600; }
QPushButton#PrimaryAction:hover { background-color: @brandBright@; }
QPushButton#GhostAction { background: transparent; color: @textPrimary@; border: 1px solid @border@;
    border-radius: @radiusControl@px; padding: 6px 10px; font-size: @fontSmall@px; }
QPushButton#GhostAction:hover { background-color: @hoverOverlay@; border-color: @accentEdge@; }
QPushButton#DangerAction { background-color: @dangerSoft@; color: @danger@; border: none;
    border-radius: @radiusControl@px; padding: 6px 10px; font-size: @fontSmall@px; }
QPushButton#DangerAction:hover { background-color: @dangerSoftHover@; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0px; }
QScrollBar::handle:vertical { background-color: @border@; border-radius: 4px; min-height: 24px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)");
    // The arrow and sort indicator rules are built for the selectors passed here, which must stay
    // the same as those used in the sheet above.
    return tpl.fillTokens() + ui::comboArrowQss(QStringLiteral("QComboBox#HistoryCombo")) +
           ui::sortIndicatorQss(QStringLiteral("QTreeWidget#HistoryTable QHeaderView"));
}

}  // namespace tessary
