#pragma once

// The last three cards of the capture tab, each with its own controls, fill
// and write: upload to the user's own S3-compatible storage with a live link
// preview, the recording defaults, and the choice of recognition engine with
// the local engine's installer rows. The capture tab fills and writes them
// with its own controls and judges edits by its own baseline.

#include <QFrame>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace tessary {

class EditBaseline;

namespace ui {
class Switch;
}

class UploadCard : public QFrame {
    Q_OBJECT
public:
    explicit UploadCard(QWidget* parent = nullptr);

    void fill();
    void write(const EditBaseline& baseline);
    // Uploads are switched on in the card (applied or not).
    bool uploadsOn() const;
    void refreshPreview();

    // The eight bullets the secret field shows while a secret is stored.
    static QString secretMask();

Q_SIGNALS:
    void uploadsToggled(bool on);

private:
    QCheckBox* m_enabled = nullptr;
    QWidget* m_form = nullptr;
    QLineEdit* m_endpoint = nullptr;
    QLineEdit* m_bucket = nullptr;
    QLineEdit* m_region = nullptr;
    QLineEdit* m_accessKey = nullptr;
    QLineEdit* m_secret = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_publicBase = nullptr;
    QCheckBox* m_pathStyle = nullptr;
    QCheckBox* m_useHttps = nullptr;
    QLabel* m_preview = nullptr;
};

class RecordingCard : public QFrame {
    Q_OBJECT
public:
    explicit RecordingCard(QWidget* parent = nullptr);

    void fill();
    void write(const EditBaseline& baseline);

private:
    void refreshAudioDeviceLine();

    QComboBox* m_format = nullptr;
    QComboBox* m_audio = nullptr;
    QComboBox* m_gain = nullptr;
    QComboBox* m_bar = nullptr;
    QSpinBox* m_gifMaxWidth = nullptr;
    QCheckBox* m_clicks = nullptr;
    QCheckBox* m_keys = nullptr;
    QLabel* m_audioDeviceLine = nullptr;
};

class OcrCard : public QFrame {
    Q_OBJECT
public:
    explicit OcrCard(QWidget* parent = nullptr);

    void fill();
    void write(const EditBaseline& baseline);
    // Says whether the engine the program would start is there, or how far
    // an installation has come.
    void refreshEngine();

private:
    QComboBox* m_engine = nullptr;
    ui::Switch* m_autoCopy = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_chooseDir = nullptr;
    QPushButton* m_uninstall = nullptr;
};

}  // namespace tessary
