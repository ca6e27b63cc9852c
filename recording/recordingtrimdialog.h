#pragma once

// The modal trim dialog over one recording's frames: a preview, the timeline
// with its selection and cuts, the figures of the result and the actions.
// It changes no file; the caller reads the keep ranges and whether the user
// chose to copy.

#include "ui/framelessdialog.h"

#include <QList>
#include <QPair>

class QLabel;

namespace tessary {

namespace ui {
class Button;
}
class TrimRangeBar;
class VideoPlayback;

class RecordingTrimDialog : public ui::FramelessDialog {
    Q_OBJECT
public:
    using Range = QPair<int, int>;

    RecordingTrimDialog(const QString& sourcePath, int frameCount, int fps, QWidget* parent = nullptr);

    QList<Range> keepRanges() const { return m_keep; }
    bool copyRequested() const { return m_action == 1; }

    void showFrame(int frame);
    int currentPlayIndex() const;
    bool isPlaying() const;
    int firstKeptFrame() const;
    int nextKeptFrame(int frame) const;

    // For the program's tests and probes.
    TrimRangeBar* bar() const { return m_bar; }
    VideoPlayback* playback() const { return m_playback; }
    QLabel* durationLabel() const { return m_duration; }
    int frameCount() const { return m_n; }
    bool warningShown() const { return m_warning; }

    static QString buildStyle();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Every text of the dialog, set again when the interface language changes.
    void retranslate();
    void finish(int action);
    void refreshPlayButton();
    void updateDurationLabel();
    void applyDurationWarningStyle();
    void applyThemeStyle();
    void renderPreview();

    VideoPlayback* m_playback = nullptr;
    int m_n = 1;
    int m_fps = 1;
    bool m_isVideo = false;
    QList<Range> m_keep;
    int m_action = 0;
    bool m_warning = false;
    QLabel* m_preview = nullptr;
    QLabel* m_duration = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_titleText = nullptr;
    ui::Button* m_play = nullptr;
    ui::Button* m_keepOnly = nullptr;
    ui::Button* m_cut = nullptr;
    ui::Button* m_undo = nullptr;
    ui::Button* m_reset = nullptr;
    ui::Button* m_whole = nullptr;
    ui::Button* m_copy = nullptr;
    ui::Button* m_save = nullptr;
    TrimRangeBar* m_bar = nullptr;
};

}  // namespace tessary
