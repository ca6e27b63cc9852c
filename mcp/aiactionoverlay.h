#pragma once

// The on-screen mark of an automated action: a frame around the target (or a
// label at the target point) with the tool's title and detail, its outcome in
// green or red for a moment, and a pause label while the user is operating.
// It never takes focus and lets every mouse event through, so the action it
// marks reaches the window beneath. GUI thread only.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QTimer;

namespace tessary {

class AiActionOverlay : public QWidget {
    Q_OBJECT
public:
    enum State { Running = 0, Ok = 1, Failed = 2, Yielding = 3 };
    Q_ENUM(State)

    static constexpr int kDetailMax = 24;
    static constexpr int kNoteMax = 40;
    static constexpr int kResultHideMs = 700;

    explicit AiActionOverlay(QWidget* parent = nullptr);
    ~AiActionOverlay() override;

    // Frame a rectangle in global coordinates.
    void showAction(const QRect& rect, const QString& title, const QString& detail);
    // Mark a point in global coordinates; (0, 0) stands for the mouse position.
    void showActionAt(const QPoint& point, const QString& title, const QString& detail);
    // Show the outcome and hide shortly after; nothing while hidden.
    void markResult(bool ok, const QString& note);
    void setYielding(bool on, int seconds);
    void hideNow();

    // Read-outs for the start-up wiring and tests.
    State state() const { return m_state; }
    QRect target() const { return m_target; }
    QRect frameLocal() const { return m_frameLocal; }
    QRect labelLocal() const { return m_labelLocal; }
    QString labelText() const;
    QColor accentColor() const;
    static QColor accentColorFor(int state);
    bool hideTimerActive() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void relayoutAndShow();
    void updateShape();

    QRect m_target;
    QRect m_frameLocal;
    QRect m_labelLocal;
    QString m_title;
    QString m_detail;
    QString m_note;
    State m_state = Running;
    int m_yieldSeconds = 0;
    QTimer* m_hideTimer = nullptr;
};

}  // namespace tessary
