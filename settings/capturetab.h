#pragma once

// The capture and output tab: the flow strip with its one-sentence summary,
// format, quality, file naming and the save folder, the watermark, the
// switches of what happens right after a capture, and the upload, recording
// and text-recognition cards (capturecards.h).

#include "settings/settingstab.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QComboBox;
class QVBoxLayout;

namespace tessary {

class OcrCard;
class RecordingCard;
class UploadCard;

namespace ui {
class Segment;
class Switch;
}  // namespace ui

class CaptureTab : public SettingsTab {
    Q_OBJECT
public:
    explicit CaptureTab(QWidget* parent = nullptr, ui::Build build = ui::Build::Whole);

    // The save folder as Apply would store it: "~/" expanded, "/" separators;
    // empty for an empty edit. False for anything but an absolute folder.
    static bool normalizeSaveDir(const QString& text, QString* out);

    // Theme changes redraw these.
    void refreshFlowIcons();
    void refreshWatermarkColorButton();

protected:
    void fill() override;
    bool write() override;

private:
    void buildFlowStrip(QVBoxLayout* col);
    void buildOutput(QVBoxLayout* col);
    void buildWatermark(QVBoxLayout* col);
    void buildBehaviour(QVBoxLayout* col);
    QString currentFormatText() const;
    void refreshNamePreview();
    void refreshFlowSummary();
    void enableWatermarkControls();
    void chooseSaveDir();

    QLabel* m_flowSummary = nullptr;
    QList<QLabel*> m_flowIcons;
    ui::Segment* m_format = nullptr;
    QSlider* m_jpgQuality = nullptr;
    QLabel* m_jpgQualityLabel = nullptr;
    QLineEdit* m_nameTemplate = nullptr;
    QLabel* m_namePreview = nullptr;
    QLineEdit* m_saveDir = nullptr;
    ui::Switch* m_watermarkEnabled = nullptr;
    QLineEdit* m_watermarkText = nullptr;
    QComboBox* m_watermarkAnchor = nullptr;
    QSpinBox* m_watermarkOpacity = nullptr;
    QSpinBox* m_watermarkFontSize = nullptr;
    QPushButton* m_watermarkColorButton = nullptr;
    QColor m_watermarkColor;
    ui::Switch* m_copyAfter = nullptr;
    ui::Switch* m_saveAfter = nullptr;
    ui::Switch* m_hidePins = nullptr;
    ui::Switch* m_globalMouse = nullptr;
    UploadCard* m_upload = nullptr;
    RecordingCard* m_recording = nullptr;
    OcrCard* m_ocr = nullptr;
};

}  // namespace tessary
