// The thumbnail strip: a list model decoding small thumbnails on its own
// pool, a delegate painting rounded tiles and the strip widget around them.
#include "annotate/thumbnailstrip.h"

#include "core/imagebounds.h"
#include "ui/palette.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QCoreApplication>
#include <QPointer>
#include <QRunnable>
#include <QStyledItemDelegate>
#include <QTimer>

namespace tessary {

namespace {

// The delegate's size hint and the view's grid both use this side length, so tiles and grid stay
// in step.
constexpr int kCell = 84;
// Taken off on all four sides, leaving a tile of 84 - 2 * 3 = 78.
constexpr int kInset = 3;
constexpr qreal kRadius = 6.0;
const QColor kCurrentBorder(0xFF, 0x9F, 0x45);

// Paints each tile from back to front: a rounded base, the thumbnail clipped to it, then the
// border. A row without a thumbnail shows just the base and border.
class ThumbDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(kCell, kCell); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect tile = option.rect.adjusted(kInset, kInset, -kInset, -kInset);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(tile), kRadius, kRadius);
        painter->fillPath(outline, ui::Color::SurfaceBase);

        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        const QPixmap pixmap = icon.pixmap(QSize(ThumbnailModel::kThumbBound, ThumbnailModel::kThumbBound));
        if (!pixmap.isNull()) {
            // Scales to fit without distortion: a 200 by 100 thumbnail becomes 78 by 39 in a 78
            // pixel tile.
            const QSize size = pixmap.deviceIndependentSize().toSize().scaled(tile.size(), Qt::KeepAspectRatio);
            const QPoint c = tile.center();
            // QRect::center() rounds down, and (size - 1) / 2 rounds the same way. For a width of
            // 78 both give 38, so the picture starts exactly at the tile's left edge.
            const QRect target(c.x() - (size.width() - 1) / 2, c.y() - (size.height() - 1) / 2, size.width(),
                               size.height());
            painter->setClipPath(outline);
            painter->drawPixmap(target, pixmap);
            // Clipping ends before the border is drawn, or the part of the pen outside the outline
            // would be cut off.
            painter->setClipping(false);
        }

        QPen pen;
        // Selection is tested first, so a selected tile keeps its border while hovered.
        if (option.state & QStyle::State_Selected)
            pen = QPen(kCurrentBorder, 2.4);
        else
            pen = QPen((option.state & QStyle::State_MouseOver) ? ui::Color::TextDisabled : ui::Color::Border, 1.0);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // The half-pixel shift centres a one-pixel pen on whole pixels and keeps the straight
        // edges crisp.
        painter->drawRoundedRect(QRectF(tile.x() + 0.5, tile.y() + 0.5, tile.width() - 1, tile.height() - 1), kRadius,
                                 kRadius);
        painter->restore();
    }
};

}  // namespace

// ---- model ----

ThumbnailModel::ThumbnailModel(QObject* parent) : QAbstractListModel(parent) {}

ThumbnailModel::~ThumbnailModel()
{
    // Not waited for: a slow disk or a file that stalls must not hold the
    // window's close. Queued decodes of this model end at once when their
    // turn comes; a running one finds the model gone and is dropped.
    m_cancelled->store(true);
}

QThreadPool* ThumbnailModel::pool()
{
    return previewPool();
}

// The cache and both sets are keyed by row number, so they must be emptied with the list. Raising
// the generation makes deliver drop results still on their way for the old one.
void ThumbnailModel::setPaths(const QStringList& paths)
{
    beginResetModel();
    m_paths = paths;
    m_cache.clear();
    m_pending.clear();
    m_failed.clear();
    ++m_generation;
    endResetModel();
}

QString ThumbnailModel::pathAt(int row) const
{
    return row >= 0 && row < m_paths.size() ? m_paths.at(row) : QString();
}

int ThumbnailModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_paths.size());
}

// Thumbnails load on demand. The first request for a row's icon starts a decode and returns an
// empty icon; deliver later emits dataChanged, the view asks again, and the cache answers.
QVariant ThumbnailModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_paths.size())
        return {};
    if (role == Qt::DecorationRole) {
        const auto it = m_cache.constFind(row);
        if (it != m_cache.constEnd())
            return QIcon(it.value());
        requestThumbnail(row);
        return QIcon();
    }
    if (role == Qt::ToolTipRole)
        return QFileInfo(m_paths.at(row)).fileName();
    return {};
}

QImage ThumbnailModel::decodeThumbnail(const QString& path, int bound)
{
    return readPreview(path, QSize(bound, bound));
}

void ThumbnailModel::requestThumbnail(int row) const
{
    // Rows already in work or known to have failed are skipped, and data() has dealt with cached
    // ones. Repeated repaints therefore start no second decode.
    if (row < 0 || row >= m_paths.size() || m_pending.contains(row) || m_failed.contains(row))
        return;
    m_pending.insert(row);
    ++m_decodesStarted;
    // Path and generation are copied before the job starts, so the worker never reads members that
    // setPaths may be changing.
    const QString path = m_paths.at(row);
    const quint64 generation = m_generation;
    QPointer<ThumbnailModel> self(const_cast<ThumbnailModel*>(this));
    pool()->start([self, path, row, generation, cancelled = m_cancelled] {
        if (cancelled->load())
            return;
        // The worker produces a QImage, which may be used off the GUI thread; deliver turns it
        // into a QPixmap on that thread.
        const QImage image = decodeThumbnail(path, kThumbBound);
        // The application object outlives every model; the call looks for
        // the model only there, on the GUI thread, and finds nothing when
        // the strip went away meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, row, image] {
                if (self)
                    self->deliver(generation, row, image);
            },
            Qt::QueuedConnection);
    });
}

void ThumbnailModel::deliver(quint64 generation, int row, const QImage& image)
{
    // A decode of a list that setPaths has replaced: its row means nothing now.
    if (generation != m_generation)
        return;
    m_pending.remove(row);
    // A failure has to be remembered: the dataChanged below makes the view ask again, and without
    // the entry the same decode would start over and over.
    if (image.isNull())
        m_failed.insert(row);
    else
        m_cache.insert(row, QPixmap::fromImage(image));
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {Qt::DecorationRole});
    Q_EMIT thumbnailReady(row);
}

// ---- strip ----

ThumbnailStrip::ThumbnailStrip(QWidget* parent) : QWidget(parent)
{
    // The style sheet selects the strip by this name, so the two must change together.
    setObjectName(QStringLiteral("ThumbnailStrip"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#ThumbnailStrip{background-color:%1;border-top:1px solid %2;}"
                                 "QListView{background:transparent;border:none;outline:none;}"
                                 "QScrollBar:horizontal{height:8px;background:transparent;margin:0;}"
                                 "QScrollBar::handle:horizontal{background:%3;border-radius:4px;min-width:30px;}"
                                 "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width:0;}")
                      .arg(ui::Color::SurfaceGlass.name(), ui::Color::Border.name(), ui::Color::TextDisabled.name()));

    m_model = new ThumbnailModel(this);
    m_view = new QListView(this);
    m_view->setFlow(QListView::LeftToRight);
    // Icon mode on its own would wrap items and let them be dragged; this and the static movement
    // keep one fixed row.
    m_view->setWrapping(false);
    m_view->setViewMode(QListView::IconMode);
    m_view->setMovement(QListView::Static);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setUniformItemSizes(true);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setIconSize(QSize(ThumbnailModel::kThumbBound, ThumbnailModel::kThumbBound));
    m_view->setGridSize(QSize(kCell, kCell));
    m_view->setItemDelegate(new ThumbDelegate(m_view));
    m_view->setMouseTracking(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Clicking a thumbnail leaves the keyboard focus where it was.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setModel(m_model);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(m_view);

    // Only a mouse click leads to activated; setCurrentIndex does not emit it, so a handler may
    // call that without causing a loop.
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT activated(index.row());
    });
}

void ThumbnailStrip::setPaths(const QStringList& paths)
{
    m_model->setPaths(paths);
}

int ThumbnailStrip::count() const
{
    return m_model->rowCount();
}

int ThumbnailStrip::currentIndex() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// A row out of range is ignored and the current item stays as it was.
void ThumbnailStrip::setCurrentIndex(int row)
{
    if (row < 0 || row >= count())
        return;
    m_view->setCurrentIndex(m_model->index(row));
    // The scroll waits for the next turn of the event loop. The row is kept rather than the index
    // and checked again, because setPaths may have replaced the list by then.
    QTimer::singleShot(0, this, [this, row] {
        if (row < count())
            m_view->scrollTo(m_model->index(row), QAbstractItemView::PositionAtCenter);
    });
}

// Stores the state and announces it, but does not hide or resize anything here. Setting the same
// value again emits nothing.
void ThumbnailStrip::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    Q_EMIT collapseToggled(collapsed);
}

void ThumbnailStrip::centreCurrent()
{
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid())
        m_view->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

void ThumbnailStrip::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Nudging the grid makes the view lay its items out again once it has
    // its real size; only then can the current item be centred.
    QTimer::singleShot(0, this, [this] {
        m_view->setGridSize(QSize(kCell + 1, kCell));
        m_view->setGridSize(QSize(kCell, kCell));
        centreCurrent();
    });
}

}  // namespace tessary
