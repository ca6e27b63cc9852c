#pragma once

// Drawing on the live desktop: a translucent always-on-top window over one
// screen, with its own floating toolbar. Nothing is captured or saved; what is
// drawn goes when the overlay closes. Without a compositing manager a
// translucent window shows black, so the overlay then draws over a still of
// its screen taken as it opens, and the pass-through pointer is unavailable.

#include "annotate/annotatetoolbar.h"
#include "annotate/commandcanvas.h"
#include "annotate/commandstack.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QLineEdit>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QScreen;

namespace tessary {

class Tool;

// A typed text of the overlay, editable in place.
class TextCommand : public Command {
public:
    TextCommand(const QPoint& pos, const QString& text, int pixelSize, const QColor& color,
                const QFont& font);
    QString id() const override;
    void apply(QPainter& painter) const override;
    // The box a click must fall in to edit the text.
    QRect hitBox() const;

    QPoint pos;
    QString text;
    int pixelSize;
    QColor color;
    QFont font;
    bool hidden = false;  // while the text is open in an editor

private:
    QFont sizedFont() const;
};

// Wipes everything drawn before it; undo brings it back.
class ClearCommand : public Command {
public:
    QString id() const override;
    void apply(QPainter& painter) const override;
};

class AnnotateOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPresetCount = 6;
    static const QColor kPresetColors[kPresetCount];

    explicit AnnotateOverlay(QWidget* parent = nullptr);
    ~AnnotateOverlay() override;

    void startOnScreen(QScreen* screen);

    // Whether a compositing manager runs; tests put their own answer in.
    using CompositorCheck = std::function<bool()>;
    static void setCompositorCheck(CompositorCheck check);
    // Drawing over the still of the desktop (no compositing manager).
    bool isOverStill() const { return !m_still.isNull(); }
    const QPixmap& still() const { return m_still; }
    static QString noCompositorTitle();
    static QString noCompositorText();

    void applyTool(AnnotateTool tool);
    void applyColorIndex(int index);
    void stepThickness(int delta);
    void clearCanvas();
    void setPassthrough(bool on);
    void togglePassthrough();

    AnnotateTool currentTool() const;
    Tool* currentStrokeTool() const;
    QColor currentPresetColor() const;
    static QCursor brushCursor(int size, double dpr, bool filled);

    // Read access for the shell and tests.
    AnnotateToolbar* toolbar() const { return m_toolbar; }
    const CommandStack& commandStack() const { return m_stack; }
    CommandStack& commandStack() { return m_stack; }
    const QPixmap& committedLayer() const { return m_canvas.layer(); }
    const QPixmap& activeLayer() const { return m_activeLayer; }
    QLineEdit* liveTextEditor() const { return m_liveEditor; }
    int thickness() const { return m_thickness; }
    int textSize() const { return m_textSize; }
    int colorIndex() const { return m_colorIndex; }
    bool isPassthrough() const { return m_passthrough; }
    bool isTextMode() const { return m_textMode; }
    // Bytes of pixel and vector data the overlay holds for its layers and commands.
    qint64 heldBytes() const;

    // Opens the overlay's layers at the widget's current size (startOnScreen
    // does it for a screen).
    void ensureLayers();

Q_SIGNALS:
    void exited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyToolProps();
    void refreshCursor();
    void positionToolbar();
    void rebuildCommitted();
    void beginActiveLayer();
    QSize deviceSize() const;
    qreal layerRatio() const;
    void paintOnActive(const QPoint& pos, const std::function<void(QPainter&)>& paint);

    void spawnTextEditor(const QPoint& point, const std::shared_ptr<Command>& command);
    void commitText(QLineEdit* editor);
    std::shared_ptr<Command> hitTestText(const QPoint& point) const;
    void styleTextEditor(QLineEdit* editor, const QColor& color);
    void resizeTextEditor(QLineEdit* editor);

    QMap<AnnotateTool, Tool*> m_strokeTools;
    AnnotateTool m_strokeTool = AnnotateTool::Pen;
    int m_colorIndex = 0;
    int m_thickness = 4;
    int m_textSize = 24;
    CommandStack m_stack;
    CommandCanvas m_canvas;
    QPixmap m_activeLayer;
    bool m_drawing = false;
    Tool* m_drawingTool = nullptr;  // the tool of the stroke in progress
    QRect m_gestureBounds;          // the stroke's points so far
    bool m_passthrough = false;
    QPixmap m_still;  // the screen as it was at the start, when nothing composites
    QPointer<AnnotateToolbar> m_toolbar;
    bool m_textMode = false;
    QPointer<QLineEdit> m_liveEditor;
    std::shared_ptr<Command> m_editedText;
};

}  // namespace tessary
