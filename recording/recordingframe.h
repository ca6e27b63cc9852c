#pragma once

// The dashed rectangle drawn just outside the recorded region. Its window is
// shaped to the ring and lets every click through, so that without a
// compositing manager the region under it is neither painted over nor blocked.

#include <QColor>
#include <QRect>
#include <QWidget>

namespace tessary {

class RecordingFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 6;
    static constexpr int kStroke = 3;

    explicit RecordingFrame(QWidget* parent = nullptr);

    void showOnRegion(const QRect& region);
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    QRect region() const { return m_region; }

    static QColor activeColor() { return QColor(255, 59, 48, 230); }
    static QColor pausedColor() { return QColor(136, 136, 136, 200); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateRingMask();

    QRect m_region;
    bool m_paused = false;
};

}  // namespace tessary
