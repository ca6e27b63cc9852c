#pragma once

// The timeline of the trim dialog. It holds the whole trim model: a
// selection between two handles, the cuts made so far and a playhead; from
// the cuts it derives the keep ranges. All frame numbers are zero-based and
// every range is an inclusive (first, last) pair.

#include <QList>
#include <QPair>
#include <QWidget>

namespace tessary {

class TrimRangeBar : public QWidget {
    Q_OBJECT
public:
    using Range = QPair<int, int>;

    static constexpr int kMargin = 16;
    static constexpr int kHandleReach = 12;
    static constexpr int kMoveThreshold = 4;

    explicit TrimRangeBar(int frameCount, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(640, 52); }
    QSize minimumSizeHint() const override { return QSize(280, 52); }

    int frameCount() const { return m_n; }
    int selectionStart() const { return m_selStart; }
    int selectionEnd() const { return m_selEnd; }
    int cutCount() const { return int(m_cuts.size()); }
    const QList<Range>& cuts() const { return m_cuts; }
    int playhead() const { return m_playhead; }
    void setPlayhead(int frame)
    {
        if (frame != m_playhead) {
            m_playhead = frame;
            update();
        }
    }

    int xForFrame(int frame) const;
    int frameAtX(int x) const;

    void seekTo(int frame);
    void cutSelection();
    void keepOnlySelection();
    void undoCut();
    void resetCuts();

    QList<Range> mergedCuts() const;
    QList<Range> keepRanges() const;
    int keptFrameCount() const;
    int playStartFrom(int frame) const;

Q_SIGNALS:
    void scrubbing(int frame);
    void seeked(int frame);
    void selectionChanged(int start, int end);
    void cutsChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum Drag : int { Idle = 0, LeftHandle = 1, RightHandle = 2, Moving = 3, PendingMove = 4, Scrubbing = 5 };

    int clampFrame(int f) const;
    void editDone();

    int m_n = 1;
    int m_selStart = 0;
    int m_selEnd = 0;
    QList<Range> m_cuts;
    int m_drag = Idle;
    int m_pressFrame = 0;
    int m_pressStart = 0;
    int m_pressEnd = 0;
    int m_playhead = -1;
    int m_pressX = 0;
};

}  // namespace tessary
