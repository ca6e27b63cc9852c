#pragma once

// The floating bar of the screen-annotation overlay: tools, colour, width,
// undo, redo, clear and exit. It only reports choices and shows the state the
// overlay hands back; it keeps no annotation state of its own.

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QPoint>
#include <QWidget>

#include <optional>

class QLabel;
class QTimer;
class QToolButton;

namespace tessary {

// The pointer (clicks pass through to the desktop) and the annotation
// tools this surface offers; each tool's name, letter, icon and place in the
// bar are its row of the tool table (annotate/tooltable.h).
enum class AnnotateTool { Pointer = 0, Pen, Highlighter, Line, Arrow, Rect, Ellipse, Text };

class AnnotateToolbar : public QWidget {
    Q_OBJECT
public:
    struct ToolButton {
        AnnotateTool tool;
        QToolButton* button;
    };

    explicit AnnotateToolbar(QWidget* parent = nullptr);
    ~AnnotateToolbar() override;

    // In button order: the pointer, then the tools in the tool table's order.
    static QList<AnnotateTool> allTools();
    static std::optional<AnnotateTool> toolForKey(int key);
    static int keyForTool(AnnotateTool tool);
    // The tool table's id of a tool (empty for the pointer), and back.
    static QString toolId(AnnotateTool tool);
    static std::optional<AnnotateTool> toolForId(const QString& id);

    void setActiveTool(AnnotateTool tool);
    std::optional<AnnotateTool> activeTool() const;
    void setThickness(int px);
    void setColorSwatch(const QColor& color);
    void setColorPalette(const QList<QColor>& colors);
    void setUndoRedoEnabled(bool undo, bool redo);

    QIcon toolIcon(AnnotateTool tool) const;

    // For tests and the overlay: the widgets as built.
    const QList<ToolButton>& toolButtons() const { return m_toolButtons; }
    QToolButton* undoButton() const { return m_undoBtn; }
    QToolButton* redoButton() const { return m_redoBtn; }
    QToolButton* colorButton() const { return m_colorBtn; }
    QLabel* widthLabel() const { return m_widthLabel; }
    QWidget* colorPopup() const { return m_colorPopup; }
    QColor swatchColor() const { return m_swatch; }

Q_SIGNALS:
    void toolSelected(tessary::AnnotateTool tool);
    void colorClicked();
    void colorSelected(int index);
    void thinner();
    void thicker();
    void undoRequested();
    void redoRequested();
    void clearRequested();
    void exitRequested();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    QToolButton* makeBtn(const QString& text, const QString& tooltip, bool checkable);
    QPixmap iconCanvas() const;
    void ensureColorPopup();
    void showColorPopup();
    void scheduleHidePopup();

    QList<ToolButton> m_toolButtons;
    QToolButton* m_undoBtn = nullptr;
    QToolButton* m_redoBtn = nullptr;
    QToolButton* m_colorBtn = nullptr;
    QToolButton* m_thinnerBtn = nullptr;
    QToolButton* m_thickerBtn = nullptr;
    QToolButton* m_clearBtn = nullptr;
    QToolButton* m_exitBtn = nullptr;
    QLabel* m_widthLabel = nullptr;
    QColor m_swatch = QColor(0xFF, 0x3B, 0x30);
    bool m_dragging = false;
    QPoint m_dragOffset;
    QList<QColor> m_palette;
    QWidget* m_colorPopup = nullptr;
    QTimer* m_hideTimer = nullptr;
};

}  // namespace tessary

Q_DECLARE_METATYPE(tessary::AnnotateTool)
