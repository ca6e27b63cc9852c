#pragma once

// The built-in player of one recording: a frameless window with a draggable
// title bar, the frame centred on a dark canvas and a floating control bar
// (play, seek, time, mute, open in the system player). The program keeps one
// and changes its clip with setSource, since the player holds the sound
// output.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace tessary {

class VideoPlayback;

class VideoPlayerWindow : public QWidget {
    Q_OBJECT
public:
    explicit VideoPlayerWindow(QWidget* parent = nullptr);
    ~VideoPlayerWindow() override;

    // Replaces the clip; false, with the old clip kept, when the new one has
    // no frames to show.
    bool setSource(const QString& path, int fps);
    static int liveInstanceCount() { return s_liveCount; }

    // For the program's tests.
    VideoPlayback* playback() const { return m_playback; }
    QString path() const { return m_path; }
    QSlider* seekSlider() const;
    QLabel* timeLabel() const { return m_time; }
    QWidget* controlBar() const { return m_bar; }
    QToolButton* muteButton() const { return m_muteBtn; }
    QRect videoArea() const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildTitleBar();
    void buildControlBar();
    void layoutChrome();
    void syncSlider(int index);
    // Every text of the window, set again when the interface language changes.
    void retranslate();
    void refreshPlayButton();
    void refreshMuteButton();
    void refreshTimeLabel();
    void toggleMaximize();
    void openInSystemPlayer();

    VideoPlayback* m_playback = nullptr;
    QString m_path;
    QWidget* m_titleBar = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_minBtn = nullptr;
    QToolButton* m_maxBtn = nullptr;
    QToolButton* m_closeBtn = nullptr;
    QWidget* m_bar = nullptr;
    QToolButton* m_playBtn = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_time = nullptr;
    QToolButton* m_muteBtn = nullptr;
    QToolButton* m_systemBtn = nullptr;
    bool m_syncing = false;

    static int s_liveCount;
};

// The program's open-video entry behind g_openVideoPlayer: one player window,
// reused; a file it cannot show goes to the desktop's default player.
// `fps` below 1 means 30.
void openVideoPlayer(const QString& path, int fps);
// The player window the entry keeps, if any.
VideoPlayerWindow* currentVideoPlayer();

}  // namespace tessary
