#pragma once

// The small bar shown while a recording runs: a blinking red dot, the elapsed
// time, an optional sound level strip, pause/resume and stop. It only shows
// state and emits requests; it never calls the recording service.

#include <QList>
#include <QRect>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;

namespace tessary {

// The last 24 sound levels (0..1, oldest first) as a strip of bars.
class AudioLevelBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHistory = 24;

    explicit AudioLevelBar(QWidget* parent = nullptr);

    void pushLevel(double level);
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    const QList<double>& levels() const { return m_levels; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QList<double> m_levels;
    bool m_paused = false;
};

class RecordingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit RecordingIndicator(QWidget* parent = nullptr);

    void positionForRegion(const QRect& region);
    void setAudioVisible(bool visible);
    void updateProgress(int frames, qint64 elapsedMs);
    void updateAudioLevel(double level);
    void setPaused(bool paused);

    bool isPaused() const { return m_paused; }
    QRect region() const { return m_region; }
    AudioLevelBar* levelBar() const { return m_levelBar; }
    QString timerText() const;
    QPropertyAnimation* blinkAnimation() const { return m_blink; }

    // Whether the bar would keep itself out of captures for this region and
    // mode ("auto", "always", "off"). Only logged: this platform cannot
    // exclude a window from captures.
    static bool excludeFromCaptureFor(const QString& mode, bool overlapsRegion);
    // Where positionForRegion puts a bar of `size` for `region` on a screen
    // whose available area is `available`.
    static QPoint placementFor(const QRect& region, const QRect& available, const QSize& size);

Q_SIGNALS:
    void stopRequested();
    void pauseToggleRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* m_dot = nullptr;
    QLabel* m_timer = nullptr;
    QProgressBar* m_busy = nullptr;
    AudioLevelBar* m_levelBar = nullptr;
    QPushButton* m_pauseBtn = nullptr;
    QPushButton* m_stopBtn = nullptr;
    QGraphicsOpacityEffect* m_dotOpacity = nullptr;
    QPropertyAnimation* m_blink = nullptr;
    bool m_paused = false;
    QRect m_region;
};

}  // namespace tessary
