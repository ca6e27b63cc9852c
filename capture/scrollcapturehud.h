#pragma once

// The control panel of a scroll capture: a status line and the buttons
// Capture, Undo, Done and Cancel. It knows nothing of the stitching; the
// session feeds it and listens to its signals. It never takes the keyboard
// focus: that stays with the window being scrolled.

#include <QRect>
#include <QSize>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tessary {

class ScrollCaptureHud : public QWidget {
    Q_OBJECT
public:
    explicit ScrollCaptureHud(QWidget* parent = nullptr);

    void setStatus(int frames, QSize size);
    void setHint(const QString& text);
    void setUndoEnabled(bool enabled);
    void setAnchorRect(const QRect& region);
    // Widens the status line so that each of these texts fits on it whole.
    void reserveTextWidth(const QStringList& texts);

    QString statusText() const;
    // Where a panel of this size goes next to the region inside the
    // available area (inclusive QRect edges, integer halves).
    static QPoint placementFor(const QSize& panel, const QRect& region, const QRect& available);
    // The area placements are clamped to: the screen at the region's centre,
    // else the primary screen, else the region itself.
    static QRect availableAreaFor(const QRect& region);

Q_SIGNALS:
    void captureClicked();
    void undoClicked();
    void finishClicked();
    void cancelClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fitStatus(const QStringList& texts);

    QLabel* m_status = nullptr;
    QRect m_anchor;
    QPushButton* m_captureButton = nullptr;
    QPushButton* m_undoButton = nullptr;
    QPushButton* m_finishButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

}  // namespace tessary
