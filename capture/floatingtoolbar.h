#pragma once

// The dark tool-and-action bar beside a capture selection, also embedded by
// the image editor. It only keeps its own attribute choices: every button
// leaves as a signal and the owner decides what happens.

#include "annotate/tooltable.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QActionGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace tessary {

class FloatingToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.7;
    static constexpr double kMaxScale = 1.0;

    // Its tool buttons are the tools the table offers on `tools`.
    explicit FloatingToolbar(QWidget* parent = nullptr, ToolSurface tools = ToolSurface::Capture);

    void setActiveToolId(const QString& id);
    void setActiveToolMeta(const QString& id);
    void setUndoEnabled(bool on);
    void setRedoEnabled(bool on);
    void setUiScale(double scale);

    double uiScale() const { return m_uiScale; }
    QColor color() const { return m_color; }
    int thickness() const { return m_thickness; }
    QString activeToolMeta() const { return m_activeToolMeta; }

    // Whether MP4 recording exists, asked once per bar. The recording layer
    // sits above this one and installs its answer at start-up; until then the
    // answer is no, as on this platform.
    static void setMp4SupportedProbe(std::function<bool()> probe);

Q_SIGNALS:
    void toolSelected(const QString& toolId);
    void undoRequested();
    void redoRequested();
    void copyRequested();
    void saveRequested();
    void pinRequested();
    void recordRequested(const QString& format);
    void scrollCaptureRequested();
    void aiRequested();
    void ocrRequested();
    void translateRequested();
    void uploadRequested();
    void cancelRequested();
    void confirmRequested();
    void colorChanged(const QColor& c);
    void thicknessChanged(int px);
    void fontSizeChanged(int px);
    void stampGlyphChanged(const QString& glyph);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QString thicknessLabelText() const;
    QToolButton* addToolButton(QHBoxLayout* layout, const QString& id, int iconKind,
                               const QString& tip);
    QToolButton* addActionButton(QHBoxLayout* layout, const QString& id, int iconKind,
                                 const QColor& iconColor, const QString& tip);
    void buildAttributePanel(QWidget* host);

    QActionGroup* m_toolGroup = nullptr;
    QToolButton* m_undoButton = nullptr;
    QToolButton* m_redoButton = nullptr;
    QList<QHBoxLayout*> m_groupLayouts;
    double m_uiScale = 1.0;
    QWidget* m_attrPanel = nullptr;
    QWidget* m_colorRow = nullptr;
    QWidget* m_thicknessRow = nullptr;
    QLabel* m_colorLabel = nullptr;
    QLabel* m_thicknessLabel = nullptr;
    QLabel* m_fontSizeLabel = nullptr;
    QLabel* m_stampLabel = nullptr;
    QWidget* m_fontSizeRow = nullptr;
    QComboBox* m_fontSizeCombo = nullptr;
    QWidget* m_stampRow = nullptr;
    QColor m_color{0xFF, 0x3B, 0x30};
    int m_thickness = 3;
    QString m_activeToolMeta;
    ToolSurface m_tools = ToolSurface::Capture;
};

}  // namespace tessary
