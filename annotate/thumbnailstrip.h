#pragma once
// A horizontal, scrollable row of square image thumbnails with one current
// item. The thumbnails are decoded small, off the GUI thread, on a pool that
// belongs to the strip's model. The editor shows its playlist in one; the AI
// chat window uses one as a picker of history images.

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <memory>

class QListView;

namespace tessary {

class ThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kThumbBound = 72;

    explicit ThumbnailModel(QObject* parent = nullptr);
    // Waits for no decode: queued ones are called off, a running one's
    // result is dropped when it arrives.
    ~ThumbnailModel() override;

    // Replaces the paths in one reset; the cache, the pending rows and the
    // remembered failures go with the old list.
    void setPaths(const QStringList& paths);
    QStringList paths() const { return m_paths; }
    QString pathAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Queues one decode of the row unless one is pending, or it failed
    // before on this list of paths.
    void requestThumbnail(int row) const;

    // Reads one thumbnail as the pool task does: the first frame, upright by
    // the file's orientation, scaled while decoding to fit bound x bound;
    // only a regular file within the picture bounds (readPreview).
    static QImage decodeThumbnail(const QString& path, int bound = kThumbBound);

    // For tests and benchmarks: decodes started so far, and whether a row has
    // a cached thumbnail.
    int decodesStarted() const { return m_decodesStarted; }
    bool hasThumbnail(int row) const { return m_cache.contains(row); }
    // The pool the decodes run on: the program's preview pool.
    static QThreadPool* pool();

Q_SIGNALS:
    // A decode of the row ended (with or without an image).
    void thumbnailReady(int row);

private:
    Q_INVOKABLE void deliver(quint64 generation, int row, const QImage& image);

    QStringList m_paths;
    mutable QHash<int, QPixmap> m_cache;
    mutable QSet<int> m_pending;
    // Rows whose file gave no image: not decoded again until setPaths.
    mutable QSet<int> m_failed;
    // Bumped by setPaths; a decode of an older list is dropped on arrival.
    quint64 m_generation = 0;
    mutable int m_decodesStarted = 0;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

class ThumbnailStrip : public QWidget {
    Q_OBJECT
public:
    explicit ThumbnailStrip(QWidget* parent = nullptr);

    void setPaths(const QStringList& paths);
    // Rows outside the range are ignored.
    void setCurrentIndex(int row);
    int currentIndex() const;
    int count() const;
    bool isCollapsed() const { return m_collapsed; }
    // Stores the value and announces a change; the owner hides or shows.
    void setCollapsed(bool collapsed);

    ThumbnailModel* model() const { return m_model; }
    QListView* view() const { return m_view; }

Q_SIGNALS:
    void activated(int row);
    void collapseToggled(bool collapsed);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void centreCurrent();

    ThumbnailModel* m_model = nullptr;
    QListView* m_view = nullptr;
    bool m_collapsed = false;
};

}  // namespace tessary
