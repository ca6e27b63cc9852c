#pragma once

// The hub's recording page: the recording options, the start box with the
// hotkey chips, the input-level test and the list of recent recordings. A
// pure view: it knows no service, shows what its owner hands it through the
// setters and reports every decision as a signal (app/recordpagewiring.cpp
// connects them to the settings, the recorder and the history).

#include "ui/hubpage.h"

#include <QList>
#include <QMetaType>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace tessary {

namespace ui {
class Banner;
class Button;
class Card;
class Empty;
class FormRow;
class LevelMeter;
class Segment;
class Switch;
}  // namespace ui

class RecordPanel : public ui::HubPage {
    Q_OBJECT
public:
    enum class Scope : int { Region = 0, FullScreen = 1, Window = 2 };
    Q_ENUM(Scope)
    enum class ClipAction : int { Play = 0, Trim = 1, Export = 2, Reveal = 3, Delete = 4 };
    Q_ENUM(ClipAction)

    struct Options {
        Scope scope = Scope::Region;
        bool mp4 = false;
        QString audio = QStringLiteral("both");
        QString gain = QStringLiteral("auto");
        bool showClicks = true;
        bool showKeys = true;
        QString barCaptureMode = QStringLiteral("auto");
        int fps = 0;
        int gifMaxWidth = 0;
        bool openTrim = true;
        QString afterAction = QStringLiteral("copy");

        bool operator==(const Options& o) const;
        bool operator!=(const Options& o) const { return !(*this == o); }
    };

    struct AudioDevices {
        QString systemDefault;
        QString micDefault;
        int systemCount = -1;
        int micCount = -1;
    };

    struct Clip {
        qint64 id = -1;
        QString path;
        QString name;
        QString format;
        QString sizeText;
        QString dimsText;
        QString durationText;
        QString createdText;
        bool canTrim = false;
        QPixmap thumb;
    };

    explicit RecordPanel(QWidget* parent = nullptr, Build build = Build::Whole);
    ~RecordPanel() override;

    void setOptions(const Options& options);
    void setAudioDevices(const AudioDevices& devices);
    void setAudioLevel(double level);
    void setMonitoring(bool on);
    void setRecordingState(bool recording);
    void setGifskiInfo(bool found, const QString& version);
    void setLastRecording(const QString& text);
    void setOutputDir(const QString& dir);
    void setHotkey(const QString& text);
    void setClips(const QList<Clip>& clips);
    void setMp4Supported(bool ok);
    // Without sound capture the sound rows say so instead of offering sources,
    // meters and gain; the stored audio choice is kept as it is.
    void setAudioSupported(bool ok);
    void setVideoTrimSupported(bool ok);
    // Whether click rings and key labels can be drawn here. Not: both
    // switches show off and cannot be turned on, their rows say why, and the
    // stored choices stay as they are.
    void setInputEffectsSupported(bool ok);
    bool inputEffectsSupported() const { return m_inputEffectsSupported; }
    // Why the click rings and the key labels cannot be turned on where the
    // recorder sees no clicks or keys; the settings' recording card says the same.
    static QString clicksUnavailableText();
    static QString keysUnavailableText();
    void setFormatDefaultFps(int gifFps, int mp4Fps);

    static QStringList splitHotkey(const QString& text);
    QSize thumbBoxDevicePx() const;
    int walkAllVisualStates(const std::function<void(const QString&)>& visit);

    void refreshTheme();
    QString panelStyleSheet() const;
    // The page's own sheet with the shared scroll bar and combo arrows.
    QString composedStyleSheet() const;
    void refreshIcons();

    // Read back, for the owner and the tests.
    const Options& options() const { return m_options; }
    const QList<Clip>& clips() const { return m_clips; }
    bool isRecording() const { return m_recording; }
    bool isMonitoring() const { return m_monitoring; }
    bool gifskiFound() const { return m_gifskiFound; }
    QString gifskiVersion() const { return m_gifskiVersion; }
    bool trimSupported() const { return m_trimSupported; }
    bool mp4Supported() const { return m_mp4Supported; }
    bool audioSupported() const { return m_audioSupported; }
    // The summary as the last refresh built it.
    QString summaryText() const { return m_summary; }
    // The "%1" of the status line's folder piece and the device note's text.
    QString deviceNoteText() const;
    QString trimNoteText() const;
    bool trimNoteHidden() const;

    static constexpr int kThumbW = 72;
    static constexpr int kThumbH = 40;
    static constexpr int kNameMaxPx = 320;
    static constexpr int kChipLineWidth = 168;

Q_SIGNALS:
    void optionsChanged(const tessary::RecordPanel::Options& options);
    void startRecordingRequested(tessary::RecordPanel::Scope scope);
    void stopRecordingRequested();
    void reEnumerateDevicesRequested();
    void inputMonitorRequested(bool on, bool wantMic);
    void clipActionRequested(qint64 id, tessary::RecordPanel::ClipAction action);
    void openHistoryRequested();
    void restoreDefaultsRequested();
    void summaryChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // recordpanel_options.cpp
    QWidget* buildStartCard();
    QWidget* buildOptionsCard();
    void connectControls();
    void syncGainEditable();
    // Row hints that compare GIF with MP4 or promise sound, as this build can give them.
    void refreshPlatformTexts();
    // recordpanel_status.cpp
    QWidget* buildStartBox();
    void rebuildHotkeyRow();
    void refreshStatus();
    // recordpanel_clips.cpp
    QWidget* buildClipsCard();
    void rebuildClips();
    QFrame* makeClipRow(const Clip& clip);
    // recordpanel.cpp
    void pushOptions();
    void syncMonitor();
    bool isOnScreenForUser() const;
    QString currentAudio() const;

    Options m_options;
    bool m_loading = false;
    QList<Clip> m_clips;
    AudioDevices m_devices;
    bool m_recording = false;
    bool m_monitoring = false;
    bool m_monitorRequested = false;
    bool m_gifskiFound = false;
    QString m_gifskiVersion;
    QString m_lastRecording;
    QString m_outputDir;
    QString m_hotkey;
    bool m_trimSupported = true;
    bool m_mp4Supported = true;
    bool m_audioSupported = true;
    bool m_inputEffectsSupported = true;
    int m_gifDefaultFps = 0;
    QString m_summary;

    QTimer* m_monitorTimer = nullptr;
    // Options.
    ui::Segment* m_scope = nullptr;
    ui::Segment* m_format = nullptr;
    ui::FormRow* m_formatRow = nullptr;
    ui::FormRow* m_audioRow = nullptr;
    ui::FormRow* m_deviceRow = nullptr;
    ui::FormRow* m_gainRow = nullptr;
    ui::FormRow* m_fpsRow = nullptr;
    ui::FormRow* m_widthRow = nullptr;
    ui::FormRow* m_trimRow = nullptr;
    QLabel* m_audioOff = nullptr;
    QComboBox* m_audio = nullptr;
    ui::LevelMeter* m_meter = nullptr;
    ui::Button* m_reEnumerate = nullptr;
    QLabel* m_deviceNote = nullptr;
    ui::Segment* m_gainMode = nullptr;
    QLineEdit* m_gainEdit = nullptr;
    ui::Switch* m_showClicks = nullptr;
    ui::Switch* m_showKeys = nullptr;
    ui::FormRow* m_clicksRow = nullptr;
    ui::FormRow* m_keysRow = nullptr;
    ui::Segment* m_barMode = nullptr;
    QComboBox* m_fps = nullptr;
    QComboBox* m_gifWidth = nullptr;
    ui::Switch* m_openTrim = nullptr;
    QLabel* m_trimNote = nullptr;
    QComboBox* m_afterAction = nullptr;
    ui::Button* m_restore = nullptr;
    ui::Banner* m_banner = nullptr;
    // Start box.
    QLabel* m_disc = nullptr;
    ui::Button* m_goButton = nullptr;
    QWidget* m_keyLines = nullptr;
    QVBoxLayout* m_keyLinesLayout = nullptr;
    QLabel* m_goHint = nullptr;
    QLabel* m_pauseIcon = nullptr;
    // Clips.
    QLabel* m_clipCount = nullptr;
    QWidget* m_clipList = nullptr;
    QVBoxLayout* m_clipListLayout = nullptr;
    ui::Empty* m_clipEmpty = nullptr;
};

}  // namespace tessary

Q_DECLARE_METATYPE(tessary::RecordPanel::Options)
