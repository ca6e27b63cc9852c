#pragma once
// One image shown large over a screen's whole available area, with wheel
// zoom, drag panning and a small toolbar. Escape, a right click or a click
// on the dark background closes it; it deletes itself when closed.

#include <QPixmap>
#include <QPointF>
#include <QWidget>

class QLabel;
class QToolButton;

namespace tessary {

class ImagePreviewWindow : public QWidget {
    Q_OBJECT
public:
    // `parent` only chooses the screen; it does not become the Qt parent.
    explicit ImagePreviewWindow(const QPixmap& pixmap, QWidget* parent = nullptr);

    QSizeF imageLogicalSize() const;
    QRectF currentImageRect() const;
    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    QWidget* toolbar() const { return m_toolbar; }
    QLabel* hint() const { return m_hint; }

    void fitToWindow();
    void zoomAt(const QPointF& point, double factor);
    void clampOffset();
    void layoutToolbar();

    static constexpr double kMinScale = 0.1;
    static constexpr double kMaxScale = 8.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static constexpr int kButtonCount = 5;

    void retranslate();
    void layoutHint();
    QPointF windowCentre() const { return QPointF(width() * 0.5, height() * 0.5); }

    QPixmap m_pixmap;
    double m_scale = 1.0;
    QPointF m_offset;
    bool m_dragging = false;
    bool m_moved = false;
    QPoint m_pressPos;
    QPointF m_offsetAtPress;
    QWidget* m_toolbar = nullptr;
    QToolButton* m_buttons[kButtonCount] = {};
    QLabel* m_hint = nullptr;
};

}  // namespace tessary
