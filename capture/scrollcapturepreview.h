#pragma once

// The card beside the scroll region with a live thumbnail of the stitched image.

#include <QPixmap>
#include <QRect>
#include <QWidget>

class QLabel;

namespace tessary {

class ScrollCapturePreview : public QWidget {
    Q_OBJECT
public:
    explicit ScrollCapturePreview(QWidget* parent = nullptr);

    void setPreview(const QPixmap& thumbnail);
    void setAnchorRect(const QRect& region);

    // Where a card of this size goes next to the region inside the available area.
    static QPoint placementFor(const QSize& card, const QRect& region, const QRect& available);
    QLabel* previewBox() const { return m_previewBox; }

private:
    QLabel* m_previewBox = nullptr;
};

}  // namespace tessary
