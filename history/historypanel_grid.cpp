// History page: the grid and the table, their items and order, and the
// thumbnails decoded on the global thread pool and matched back by shot id.

#include "history/historypanel.h"

#include "core/displayformats.h"
#include "core/filetypes.h"
#include "core/freedmemory.h"
#include "core/imagebounds.h"
#include "core/pathdisplay.h"
#include "history/storageservice.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/plaintext.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QCoreApplication>
#include <QImageReader>
#include <QListWidget>
#include <QPainter>
#include <QPixmapCache>
#include <QScrollBar>
#include <QTimer>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QTreeWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace tessary {

namespace {

// The badge boxes in composeThumbBadges are fixed pixel positions on a tile of this size: the pin
// box ends at x 138, six pixels short of 144. A new width or height means moving them too.
constexpr int kThumbW = 144;
constexpr int kThumbH = 96;
const QSize kRowThumb(48, 36);

// Rows compare by their sort key where both have one: strings by code
// units, everything else as 64-bit numbers; otherwise by locale-aware text.
class SortableRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // An item outside a tree has no sort column, so column 0 is used. The sort keys keep numbers
    // in numeric order: position 9 comes before 10, while as text "10" would come before "9".
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant mine = data(column, HistoryPanel::kSortRole);
        const QVariant theirs = other.data(column, HistoryPanel::kSortRole);
        if (mine.isValid() && theirs.isValid()) {
            // The type of this row's key decides how both keys are read, so a column must hold the
            // same kind of key in all its rows.
            if (mine.typeId() == QMetaType::QString)
                return QString::compare(mine.toString(), theirs.toString(), Qt::CaseSensitive) < 0;
            return mine.toLongLong() < theirs.toLongLong();
        }
        return QString::localeAwareCompare(text(column), other.text(column)) < 0;
    }
};

// The favourite star beside a file name stays small.
class NameColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class fills in decorationSize itself, so the small size is set after it. Set
        // before, it would be overwritten by one based on the table's 48×36 icon size.
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationSize = QSize(12, 12);
    }
};

struct TypeLabel {
    QString text;
    ui::Tone tone;
};

// The category must match exactly, case included; an unknown or empty one falls through to the
// neutral label. The text is also the sort key and the accessible text of the type column.
TypeLabel typeLabelFor(const QString& category)
{
    if (category == QLatin1String("ai"))
        return {QObject::tr("AI 截图"), ui::Tone::Ai};
    if (category == QLatin1String("recording"))
        return {QObject::tr("录屏"), ui::Tone::Danger};
    if (category == QLatin1String("annotated"))
        return {QObject::tr("标注图"), ui::Tone::Brand};
    if (category == QLatin1String("recognition"))
        return {QObject::tr("已识别"), ui::Tone::Success};
    return {QObject::tr("普通截图"), ui::Tone::Neutral};
}

// Safe on any thread: touches no widget and no page state.
QImage decodeThumbBase(const QString& path, unsigned int background)
{
    // Only a regular file (a FIFO in its place never holds a thread), within
    // the picture bounds, decoded at tile size.
    QImage image = readPreview(path, QSize(kThumbW, kThumbH));
    // A null image is how the worker reports failure; the finished handler in requestThumbDecode
    // tests for it and marks the shot as failed.
    if (image.isNull())
        return {};
    // The canvas has the full tile size whatever the picture's shape, so the fixed badge positions
    // fit each thumbnail.
    QImage canvas(kThumbW, kThumbH, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor::fromRgba(background));
    // Larger pictures shrink to fit and smaller ones keep their size. A 192×108 image becomes
    // 144×81 and is drawn at (0, 7); a 48×48 image stays as it is and is drawn at (48, 24).
    if (image.width() > kThumbW || image.height() > kThumbH)
        image = image.scaled(kThumbW, kThumbH, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage((kThumbW - image.width()) / 2, (kThumbH - image.height()) / 2, image);
    p.end();
    return canvas;
}

// Keeping the aspect ratio turns the 144×96 tile into 48×32, inside the 48×36 box. Callers pass
// the bare picture, so table rows show no badges.
QPixmap rowThumb(const QPixmap& thumb)
{
    return thumb.scaled(kRowThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// The key holds just the id, not the background colour painted into the picture. After a colour
// change the old entries must be removed, as refreshThumbnails does, or they would still be found.
QString HistoryPanel::thumbCacheKey(long long id)
{
    return QStringLiteral("histthumb_%1").arg(id);
}

QString HistoryPanel::thumbSourceFor(const ShotRecord& record)
{
    // A video file is no still picture to decode, so the thumbnail comes from the internal copy
    // belonging to the record's filename. Other shots are decoded from their own path.
    if (isVideoFile(record.path))
        return StorageService::internalCopyPath(record.filename);
    return record.path;
}

// Views -------------------------------------------------------------------

QWidget* HistoryPanel::buildLeftGrid()
{
    m_grid = new QListWidget(this);
    m_grid->setObjectName(QStringLiteral("HistoryGrid"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setIconSize(QSize(kThumbW, kThumbH));
    m_grid->setGridSize(QSize(168, 148));
    m_grid->setSpacing(4);
    m_grid->setWordWrap(true);
    // Lets the view take one item's size for all of them instead of measuring each item of a long
    // list.
    m_grid->setUniformItemSizes(true);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Without focus a grid click never ends a tags edit by itself; the page
    // commits it before it changes the current shot.
    m_grid->setFocusPolicy(Qt::NoFocus);
    connect(m_grid, &QListWidget::itemClicked, this, &HistoryPanel::onItemClicked);
    // The double-clicked shot is made current first, because openSelectedInViewer takes no id and
    // works on the page's selection.
    connect(m_grid, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        switchCurrent(item->data(kIdRole).toLongLong(), true);
        openSelectedInViewer();
    });
    connect(m_grid, &QListWidget::customContextMenuRequested, this, &HistoryPanel::onItemContextMenu);
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryPanel::scheduleVisibleRows);
    // The range changes when items are added or the view is resized, which can bring new items
    // into view without any scrolling.
    connect(m_grid->verticalScrollBar(), &QScrollBar::rangeChanged, this, &HistoryPanel::scheduleVisibleRows);
    return m_grid;
}

QWidget* HistoryPanel::buildLeftTable()
{
    m_table = new QTreeWidget(this);
    m_table->setObjectName(QStringLiteral("HistoryTable"));
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setAlternatingRowColors(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setColumnCount(ColCount);
    // The labels follow the order of the column constants, one for each of the ColCount columns; a
    // new column needs its label at the same place.
    m_table->setHeaderLabels({QStringLiteral("#"), QString(), tr("文件名"), tr("类型"), tr("尺寸"), tr("大小"),
                              tr("创建时间"), tr("操作")});
    m_table->setIconSize(kRowThumb);
    QHeaderView* header = m_table->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(ColIndex, QHeaderView::Fixed);
    header->setSectionResizeMode(ColThumb, QHeaderView::Fixed);
    header->setSectionResizeMode(ColActions, QHeaderView::Fixed);
    header->setSectionResizeMode(ColName, QHeaderView::Stretch);
    // This covers each column between ColType and ColTime, so type, dimensions, size and time must
    // stay next to each other in the column order.
    for (int col = ColType; col <= ColTime; ++col)
        header->setSectionResizeMode(col, QHeaderView::ResizeToContents);
    // Those columns are measured on the rows in view: with every page of a
    // long history listed, measuring all rows at each change of one made
    // scrolling and each arriving thumbnail cost seconds.
    header->setResizeContentsPrecision(0);
    m_table->setColumnWidth(ColIndex, 40);
    m_table->setColumnWidth(ColThumb, 62);
    m_table->setColumnWidth(ColActions, 132);
    // A view does not take ownership of its delegate; the table as parent is what deletes it.
    m_table->setItemDelegateForColumn(ColName, new NameColumnDelegate(m_table));
    // With sorting on, rows move when their key in the sort column changes. A row's index
    // therefore does not identify a shot, and rows are found by the id stored in ColIndex.
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(ColTime, Qt::DescendingOrder);
    // Selection is watched rather than clicks, so moving with the keyboard changes the current
    // shot too. Selection set by code also arrives here, which is why the handler checks
    // m_filling.
    connect(m_table, &QTreeWidget::itemSelectionChanged, this, &HistoryPanel::onTableSelectionChanged);
    connect(m_table, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row, int) {
        switchCurrent(row->data(ColIndex, kIdRole).toLongLong(), true);
        openSelectedInViewer();
    });
    connect(m_table, &QTreeWidget::customContextMenuRequested, this, &HistoryPanel::onTableContextMenu);
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryPanel::scheduleVisibleRows);
    connect(m_table->verticalScrollBar(), &QScrollBar::rangeChanged, this, &HistoryPanel::scheduleVisibleRows);
    return m_table;
}

void HistoryPanel::onItemClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    switchCurrent(item->data(kIdRole).toLongLong(), true);
}

void HistoryPanel::onTableSelectionChanged()
{
    // The page is changing the selection itself, for example in selectCurrentInViews. Going on
    // would call switchCurrent again from inside that change.
    if (m_filling)
        return;
    const QList<QTreeWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty())
        return;
    switchCurrent(selected.first()->data(ColIndex, kIdRole).toLongLong(), true);
}

// Returns a pointer into m_records, good until that list changes, or null for an unknown id. An
// item without a stored id reads as 0 and so gets null as well.
const ShotRecord* HistoryPanel::recordFor(qint64 id) const
{
    if (id <= 0)
        return nullptr;
    const auto it = m_recordIndex.constFind(id);
    // The bounds check catches an index left over from a longer list, but not one whose position
    // now holds another record. reindexRecords must therefore run after m_records changes.
    return it == m_recordIndex.constEnd() || it.value() >= m_records.size() ? nullptr : &m_records.at(it.value());
}

void HistoryPanel::reindexRecords()
{
    // Thousands of rows once older pages are listed: a lookup by id must not
    // walk them all, since every visible row asks for its record.
    m_recordIndex.clear();
    m_recordIndex.reserve(m_records.size());
    // If an id occurred twice, the later position would replace the earlier one.
    for (qsizetype i = 0; i < m_records.size(); ++i)
        m_recordIndex.insert(m_records.at(i).id, i);
}

// Walks the items one by one, unlike recordFor, and returns null if the shot is not listed. Avoid
// calling it once per row, as the cost would grow with the square of the list.
QListWidgetItem* HistoryPanel::gridItemFor(qint64 id) const
{
    for (int i = 0; i < m_grid->count(); ++i) {
        if (m_grid->item(i)->data(kIdRole).toLongLong() == id)
            return m_grid->item(i);
    }
    return nullptr;
}

QTreeWidgetItem* HistoryPanel::tableRowFor(qint64 id) const
{
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        if (m_table->topLevelItem(i)->data(ColIndex, kIdRole).toLongLong() == id)
            return m_table->topLevelItem(i);
    }
    return nullptr;
}

void HistoryPanel::selectCurrentInViews()
{
    // The old value is put back at the end rather than false, so a call made while the page is
    // already filling does not lift the outer guard.
    const bool filling = m_filling;
    m_filling = true;
    if (QListWidgetItem* item = gridItemFor(m_currentId))
        m_grid->setCurrentItem(item);
    else
        m_grid->clearSelection();
    if (QTreeWidgetItem* row = tableRowFor(m_currentId))
        m_table->setCurrentItem(row);
    else
        m_table->clearSelection();
    m_filling = filling;
}

// Items -------------------------------------------------------------------

QListWidgetItem* HistoryPanel::makeGridItem(const ShotRecord& record)
{
    // The item belongs to no list yet; the caller has to add it to one, which then owns it.
    auto* item = new QListWidgetItem;
    item->setData(kIdRole, record.id);
    // The picture comes when the item is in or near the view
    // (fillVisibleRows); until then the shared placeholder.
    QPixmap thumb;
    // A picture still in the cache is used at once and noted in m_thumbShown, so fillVisibleRows
    // does not set it again and can take it back once the item is far from view.
    if (QPixmapCache::find(thumbCacheKey(record.id), &thumb))
        m_thumbShown.insert(record.id);
    else
        thumb = placeholderThumb();
    item->setIcon(composeThumbBadges(thumb, record));
    const QString info = QStringLiteral("%1×%2 · %3")
                             .arg(record.width)
                             .arg(record.height)
                             .arg(bytesize::forDisplay(record.sizeBytes));
    // Mode 0 puts the clock time and the details on two lines under the picture; other modes put
    // name, full date and details on one line. The tile leaves out the date, which the tooltip
    // still gives.
    if (m_viewMode == 0) {
        item->setText(QStringLiteral("%1\n%2").arg(record.createdAt.toString(QStringLiteral("HH:mm")), info));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    } else {
        item->setText(QStringLiteral("%1   %2   %3")
                          .arg(record.filename, record.createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")), info));
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    item->setToolTip(ui::plainToolTip(QStringLiteral("%1\n%2\n%3")
                                          .arg(record.filename, record.createdAt.toString(Qt::ISODate), record.path)));
    return item;
}

// The row has its position but no shot id until fillTableRow runs, so tableRowFor cannot find it
// before then. The position is stored as a number to sort as one.
QTreeWidgetItem* HistoryPanel::makeTableRow(int position) const
{
    auto* row = new SortableRow;
    row->setText(ColIndex, QString::number(position));
    row->setData(ColIndex, kSortRole, position);
    return row;
}

void HistoryPanel::fillTableRow(QTreeWidgetItem* row, const ShotRecord& record)
{
    // This method also runs again on rows already filled, so both branches below reset text,
    // tooltip and icon that the other one may have left behind.
    row->setData(ColIndex, kIdRole, record.id);

    QPixmap thumb;
    const bool failed = m_failedThumbs.contains(record.id);
    if (failed) {
        row->setText(ColThumb, tr("打不开"));
        row->setForeground(ColThumb, ui::c(ui::Role::Danger));
        QString why;
        // Something that exists but is not a regular file gets the reason from isRegularFile; a
        // missing or unreadable file gets the general decoding message with its path.
        const bool notRegular = QFileInfo::exists(record.path) && !isRegularFile(record.path, &why);
        row->setToolTip(ColThumb,
                        ui::plainToolTip(notRegular ? why
                                                    : tr("缩略图解码失败 —— 源文件可能被移走、删掉，或者写盘时被中断。\n%1")
                                                          .arg(record.path)));
        row->setIcon(ColThumb, QIcon());
    } else {
        row->setText(ColThumb, QString());
        row->setToolTip(ColThumb, QString());
        // On a cache miss the cell is left as it is, and fillVisibleRows supplies the picture when
        // the row comes near the view.
        if (QPixmapCache::find(thumbCacheKey(record.id), &thumb))
            row->setData(ColThumb, Qt::DecorationRole, rowThumb(thumb));
    }

    row->setText(ColName, record.filename);
    row->setData(ColName, kSortRole, record.filename);
    if (record.pinned) {
        row->setIcon(ColName, IconFactory::make(IconFactory::Kind::Star, ui::c(ui::Role::BrandPrimary), 12));
        // The star is just an icon, so the accessible text has to say that the shot is a
        // favourite. The sort key stays the plain filename.
        row->setData(ColName, Qt::AccessibleTextRole, tr("已收藏 %1").arg(record.filename));
    } else {
        row->setIcon(ColName, QIcon());
        row->setData(ColName, Qt::AccessibleTextRole, record.filename);
    }
    row->setToolTip(ColName, record.path.isEmpty() ? QString()
                                                   : ui::plainToolTip(pathdisplay::forDisplay(record.path)));

    const TypeLabel type = typeLabelFor(record.category);
    // The badge widget covers this cell, so its text stays empty; the type is kept in the
    // accessible text and the sort key instead.
    row->setText(ColType, QString());
    row->setData(ColType, Qt::AccessibleTextRole, type.text);
    row->setData(ColType, kSortRole, type.text);
    // Its badge and buttons are widgets, made for rows in view
    // (ensureRowWidgets); one made before stays, and shows the new type.
    if (QWidget* holder = m_table->itemWidget(row, ColType)) {
        // ensureRowWidgets leaves an existing badge alone, so the old one must go first for the
        // new type to show. The table disposes of the removed widget, so holder must not be used
        // after this.
        m_table->removeItemWidget(row, ColType);
        Q_UNUSED(holder);
        ensureRowWidgets(row, record);
    }

    row->setText(ColDim, QStringLiteral("%1 × %2").arg(record.width).arg(record.height));
    // Dimensions sort by area: 100×900 gives 90,000 and comes before 400×300 with 120,000.
    // Widening both factors first avoids overflow, as 50,000×50,000 is 2,500,000,000 and exceeds a
    // 32-bit int.
    row->setData(ColDim, kSortRole, qint64(record.width) * qint64(record.height));
    row->setText(ColSize, bytesize::forDisplay(record.sizeBytes));
    row->setData(ColSize, kSortRole, record.sizeBytes);
    row->setText(ColTime, record.createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // The text stops at the minute; the key in milliseconds still orders shots taken within the
    // same minute.
    row->setData(ColTime, kSortRole, record.createdAt.toMSecsSinceEpoch());
}

void HistoryPanel::onTableContextMenu(const QPoint& pos)
{
    QTreeWidgetItem* row = m_table->itemAt(pos);
    if (!row)
        return;
    // The id and the global position are read before the switch. The row is then looked up again
    // by id, so nothing here depends on the old row pointer surviving switchCurrent.
    const qint64 id = row->data(ColIndex, kIdRole).toLongLong();
    const QPoint global = m_table->viewport()->mapToGlobal(pos);
    switchCurrent(id, false);
    if (QTreeWidgetItem* current = tableRowFor(id)) {
        const bool filling = m_filling;
        // Without the guard, setting the current row would reach onTableSelectionChanged and
        // switch a second time, with true instead of false.
        m_filling = true;
        m_table->setCurrentItem(current);
        m_filling = filling;
    }
    // The detail pane and status bar are brought up to date before the menu opens, so they already
    // show the shot it acts on.
    refreshDetail();
    updateStatusBar();
    showItemMenu(global);
}

// Thumbnails ---------------------------------------------------------------

void HistoryPanel::requestThumbDecode(long long id, const QString& path)
{
    // The page owns the watcher, so if the page is destroyed during a decode the handler no longer
    // runs. The handler deletes the watcher itself after a normal finish.
    auto* watcher = new QFutureWatcher<QImage>(this);
    ++m_decodesPending;
    ++m_decodesRequested;
    // fillVisibleRows checks this set, so a shot wanted by both grid and table, or by several
    // passes during one decode, is requested once.
    m_decoding.insert(id);
    // Connected before setFuture, so that even a decode that ends at once is reported to the
    // handler.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, id] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        // Cleared on success and on failure alike; an id left here would block later decodes of
        // that shot.
        m_decoding.remove(id);
        if (m_decodesPending > 0)
            --m_decodesPending;
        if (image.isNull()) {
            // Marked before fillTableRow is called, since that method reads the set to choose
            // between the error text and the picture.
            m_failedThumbs.insert(id);
            refreshStates();
            const ShotRecord* record = recordFor(id);
            if (QTreeWidgetItem* row = tableRowFor(id); row && record)
                fillTableRow(row, *record);
            return;
        }
        m_failedThumbs.remove(id);
        // The worker returns a QImage because pixmaps belong to the GUI thread; the conversion is
        // done here, where the page runs. The cache gets the picture without badges, so a changed
        // category or pin needs no new decode.
        const QPixmap pixmap = QPixmap::fromImage(image);
        QPixmapCache::insert(thumbCacheKey(id), pixmap);
        applyDecodedThumb(id, pixmap);
        refreshStates();
    });
    // The colour is read here and passed as a plain number, so the worker does not have to touch
    // the palette.
    const unsigned int background = ui::c(ui::Role::SurfaceRaised).rgba();
    watcher->setFuture(QtConcurrent::run(previewPool(), decodeThumbBase, path, background));
}

void HistoryPanel::applyDecodedThumb(long long id, const QPixmap& pixmap)
{
    // The shot may have left the list while its picture was being decoded; there is then no item
    // to update, though the picture stays in the cache.
    const ShotRecord* record = recordFor(id);
    if (!record)
        return;
    if (QListWidgetItem* item = gridItemFor(id)) {
        item->setIcon(composeThumbBadges(pixmap, *record));
        // Noted even if the item has scrolled away in the meantime; the next fillVisibleRows pass
        // then puts the placeholder back.
        m_thumbShown.insert(id);
    }
    if (QTreeWidgetItem* row = tableRowFor(id)) {
        row->setData(ColThumb, Qt::DecorationRole, rowThumb(pixmap));
        row->setText(ColThumb, QString());
        row->setToolTip(ColThumb, QString());
    }
}

QPixmap HistoryPanel::composeThumbBadges(const QPixmap& pixmap, const ShotRecord& record) const
{
    const bool ai = record.category == QLatin1String("ai") || record.filename.startsWith(QLatin1String("Tessary_AI_"));
    // Most rows wear no badge: they share the picture rather than copy it.
    if (!ai && record.category != QLatin1String("recording") && !record.pinned)
        return pixmap;
    // The pixmap passed in may be the cached picture or the shared placeholder, so the badges are
    // painted on a copy.
    QPixmap out = pixmap.copy();
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QFont font = p.font();
    font.setPixelSize(9);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    auto badge = [&p](const QRect& box, const QColor& fill, const QString& text) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 3, 3);
        p.setPen(ui::onSolidText());
        p.drawText(box, Qt::AlignCenter, text);
    };
    // Both badges use the same corner, so AI wins over recording when a shot is both. The pin sits
    // in the opposite corner and can appear with either.
    if (ai) {
        badge(QRect(6, 6, 24, 14), ui::c(ui::Role::Ai), QStringLiteral("AI"));
    } else if (record.category == QLatin1String("recording")) {
        // The badge names the file format: clip.mp4 gives MP4, and a path without a suffix gives
        // REC.
        const QString suffix = QFileInfo(record.path).suffix().toUpper();
        badge(QRect(6, 6, 28, 14), ui::c(ui::Role::Record), suffix.isEmpty() ? QStringLiteral("REC") : suffix);
    }
    if (record.pinned) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui::c(ui::Role::BrandPrimary));
        p.drawRoundedRect(QRect(122, 6, 16, 16), 4, 4);
        const QPixmap pin = IconFactory::make(IconFactory::Kind::Pin, ui::onSolidText(), 11).pixmap(11, 11);
        p.drawPixmap(124, 8, pin);
    }
    p.end();
    return out;
}

void HistoryPanel::refreshThumbnails()
{
    if (!m_grid)
        return;
    // Decoded again from the files, for the rows that show one.
    for (const ShotRecord& r : std::as_const(m_records))
        QPixmapCache::remove(thumbCacheKey(r.id));
    // The placeholder holds the old background colour; a null pixmap makes placeholderThumb build
    // a new one.
    m_placeholder = QPixmap();
    releaseThumbnails();
    // releaseThumbnails resets just the items that showed a picture. The others still wear the old
    // placeholder, so each item gets the new one here.
    for (int i = 0; i < m_grid->count(); ++i) {
        QListWidgetItem* item = m_grid->item(i);
        if (const ShotRecord* record = recordFor(item->data(kIdRole).toLongLong()))
            item->setIcon(composeThumbBadges(placeholderThumb(), *record));
    }
    fillVisibleRows();
}

QPixmap HistoryPanel::placeholderThumb()
{
    if (m_placeholder.isNull()) {
        m_placeholder = QPixmap(kThumbW, kThumbH);
        m_placeholder.fill(ui::c(ui::Role::SurfaceRaised));
    }
    return m_placeholder;
}

// Any number of scroll and range signals in one turn of the event loop lead to a single pass: each
// call restarts the zero-length timer, which fires once control is back in the loop.
void HistoryPanel::scheduleVisibleRows()
{
    if (!m_visibleTimer) {
        m_visibleTimer = new QTimer(this);
        m_visibleTimer->setSingleShot(true);
        m_visibleTimer->setInterval(0);
        connect(m_visibleTimer, &QTimer::timeout, this, &HistoryPanel::fillVisibleRows);
    }
    m_visibleTimer->start();
}

// The rectangle comes through a callback, so it is computed only if the index and visibility tests
// have not already decided.
bool HistoryPanel::nearView(QAbstractItemView* view, int index, const std::function<QRect()>& itemRect) const
{
    // The first rows always: what the page shows first, and all of a short list.
    constexpr int kFirstRows = 48;
    if (index < kFirstRows)
        return true;
    // Beyond the first rows a hidden view wants nothing, which also makes fillVisibleRows take
    // back the pictures of those grid items.
    if (!view->isVisible())
        return false;
    const QRect port = view->viewport()->rect();
    // The area reaches one viewport height above and below. With a height of 600 it runs from y
    // -600 to 1199, so a row at 1100 is prepared before it scrolls in and one at 1300 is not.
    return itemRect().intersects(port.adjusted(0, -port.height(), 0, port.height()));
}

void HistoryPanel::fillVisibleRows()
{
    if (!m_grid || !m_table)
        return;
    // Done before the two walks, so that both read their row counts after any change it makes to
    // the list.
    loadMoreIfNearEnd();
    for (int i = 0; i < m_grid->count(); ++i) {
        QListWidgetItem* item = m_grid->item(i);
        const qint64 id = item->data(kIdRole).toLongLong();
        const ShotRecord* record = recordFor(id);
        if (!record)
            continue;
        const bool wanted = nearView(m_grid, i, [&] { return m_grid->visualItemRect(item); });
        if (wanted && !m_thumbShown.contains(id)) {
            QPixmap cached;
            // The cache is tried before a decode. A failed shot is not requested again unless
            // m_retryFailed is set, otherwise a broken file would be read anew on each scroll.
            if (QPixmapCache::find(thumbCacheKey(id), &cached)) {
                item->setIcon(composeThumbBadges(cached, *record));
                m_thumbShown.insert(id);
            } else if (!m_decoding.contains(id) && (m_retryFailed || !m_failedThumbs.contains(id))) {
                requestThumbDecode(id, thumbSourceFor(*record));
            }
        } else if (!wanted && m_thumbShown.contains(id)) {
            // Far from the view the item goes back to the shared placeholder, so a long scroll
            // does not keep a pixmap alive for each item passed. The cache may still hold the
            // picture for the way back.
            item->setIcon(composeThumbBadges(placeholderThumb(), *record));
            m_thumbShown.remove(id);
        }
    }
    // A hidden table holds no row widgets (each row's badge and buttons are
    // eight styled widgets); it gets them as it is shown.
    const int tableRows = m_table->isVisible() ? m_table->topLevelItemCount() : 0;
    for (int i = 0; i < tableRows; ++i) {
        QTreeWidgetItem* row = m_table->topLevelItem(i);
        if (!nearView(m_table, i, [&] { return m_table->visualItemRect(row); }))
            continue;
        const qint64 id = row->data(ColIndex, kIdRole).toLongLong();
        const ShotRecord* record = recordFor(id);
        if (!record)
            continue;
        ensureRowWidgets(row, *record);
        QPixmap cached;
        // An empty decoration means the row has no picture yet. If the grid walk above has just
        // requested this shot, m_decoding already holds it and no second decode starts.
        if (row->data(ColThumb, Qt::DecorationRole).isNull() && QPixmapCache::find(thumbCacheKey(id), &cached))
            row->setData(ColThumb, Qt::DecorationRole, rowThumb(cached));
        else if (!m_decoding.contains(id) &&
                 (m_retryFailed || !m_failedThumbs.contains(id)) && row->data(ColThumb, Qt::DecorationRole).isNull())
            requestThumbDecode(id, thumbSourceFor(*record));
    }
    // The flag lasts for one pass: failed shots near the view get one more try, and those that
    // fail again wait until it is set again.
    m_retryFailed = false;
}

void HistoryPanel::releaseRowWidgets()
{
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_table->topLevelItem(i);
        if (m_table->itemWidget(row, ColType))
            m_table->removeItemWidget(row, ColType);
        if (m_table->itemWidget(row, ColActions))
            m_table->removeItemWidget(row, ColActions);
    }
}

// Makes just what is missing, so repeated calls are cheap. An existing badge is not compared with
// the record; to show another type it must be removed first.
void HistoryPanel::ensureRowWidgets(QTreeWidgetItem* row, const ShotRecord& record)
{
    if (!m_table->itemWidget(row, ColType)) {
        const TypeLabel type = typeLabelFor(record.category);
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(0);
        auto* badge = new ui::Badge(type.text, type.tone, holder);
        // Badge and holder let the mouse through, so clicks on the type cell still reach the row
        // for selection, double click and menu.
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(badge, 0, Qt::AlignVCenter);
        line->addStretch();
        holder->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_table->setItemWidget(row, ColType, holder);
    }
    // Checked apart from the badge, so replacing the badge keeps the row's existing buttons.
    if (!m_table->itemWidget(row, ColActions))
        m_table->setItemWidget(row, ColActions, makeRowActions(record.id));
}

void HistoryPanel::releaseThumbnails()
{
    if (!m_grid || !m_table)
        return;
    for (int i = 0; i < m_grid->count(); ++i) {
        QListWidgetItem* item = m_grid->item(i);
        const qint64 id = item->data(kIdRole).toLongLong();
        if (!m_thumbShown.contains(id))
            continue;
        if (const ShotRecord* record = recordFor(id))
            item->setIcon(composeThumbBadges(placeholderThumb(), *record));
    }
    // Cleared after the walk, which needs the set to tell which items show a picture.
    m_thumbShown.clear();
    for (int i = 0; i < m_table->topLevelItemCount(); ++i)
        m_table->topLevelItem(i)->setData(ColThumb, Qt::DecorationRole, QVariant());
    releaseRowWidgets();
    // Pixmaps share their data, so the memory is freed once the last holder lets go: grid icons,
    // row decorations and these cache entries. Pictures wanted later are decoded from the files
    // again.
    for (const ShotRecord& r : std::as_const(m_records))
        QPixmapCache::remove(thumbCacheKey(r.id));
    returnFreedMemorySoon();  // the pictures were decoded on the pool's threads
}

}  // namespace tessary
