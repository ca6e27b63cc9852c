#pragma once

// The region picker of an interactive capture: a frameless always-on-top
// window over frozen screen images, in which the user drags out, moves and
// resizes a selection, snaps it to windows and screens, annotates it in place
// and chooses what happens to it. An overlay hands over exactly one result
// (an image with an action, a desktop region, or a cancel) and then closes
// and deletes itself.
//
// Three kinds of coordinates meet here: desktop (Qt's logical virtual
// desktop), native (device pixels, as the window list gives them) and local
// (this widget's own logical coordinates). Selection, hover and snapping are
// local; annotation strokes are selection-relative.

#include "annotate/commandstack.h"
#include "capture/textlayer.h"
#include "platform/screencaptureservice.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

namespace tessary {

class FloatingToolbar;
class Tool;

class CaptureOverlay : public QWidget {
    Q_OBJECT
public:
    enum class DragMode : int {
        Idle = 0,
        Selecting = 1,
        Drawing = 2,
        Moving = 3,
        Resizing = 4,
        PressedInside = 5,
        MovingText = 6,
        MovingCounter = 7,
        MovingCallout = 8,
        MovingCalloutTarget = 9,
        SelectingText = 10,
    };
    Q_ENUM(DragMode)

    enum class Handle : int {
        NoHandle = 0,
        TopLeft = 1,
        Top = 2,
        TopRight = 3,
        Left = 4,
        Right = 5,
        BottomLeft = 6,
        Bottom = 7,
        BottomRight = 8,
    };
    Q_ENUM(Handle)

    // The buttons of the region-picker row.
    enum class RecordingAction : int { None = 0, Primary = 1, Secondary = 2, Cancel = 3 };

    // Labels and formats that turn the overlay into a plain region picker for
    // recording and scroll capture; an empty text means absent.
    struct RegionPickerOptions {
        QString primaryLabel;
        QString secondaryLabel;
        QString primaryFormat;
        QString secondaryFormat;
    };

    static constexpr int kHandleReach = 10;
    static constexpr int kSnapDistance = 8;
    static constexpr int kMinSelection = 3;

    // Takes the snapshots over; each snapshot's geometry becomes local.
    explicit CaptureOverlay(QList<ScreenSnapshot> screens, QWidget* parent = nullptr);
    ~CaptureOverlay() override;

    // Region-picker mode, set by the capture manager after construction and
    // before showing; it stays on for the overlay's life.
    void setRegionPicker(const RegionPickerOptions& options);
    bool isRegionPicker() const { return m_regionPicker; }
    const RegionPickerOptions& regionPickerOptions() const { return m_pickerOptions; }
    // The picker row (captureoverlay_picker.cpp): a button's local rectangle
    // (null without a selection or for None) and the button under a point.
    QRect recordingActionRect(RecordingAction action) const;
    RecordingAction hitTestRecordingAction(const QPoint& p) const;

    // At least 3 × 3 pixels.
    bool hasSelection() const;
    QPoint selectionDesktopTopLeft() const;
    QRect widgetRectToDesktopGlobal(const QRect& r) const;
    QRect physicalRectToWidgetLocal(const QRect& nativeRect) const;
    const ScreenSnapshot* screenForWidgetPoint(const QPoint& p) const;

    // The selected area of the frozen screens at their native resolution with
    // the annotations burnt in; null for no selection or one on no screen.
    QPixmap composeSelection();

    // Read-outs for the capture manager, the status parts and tests.
    DragMode state() const { return m_state; }
    QRect selection() const { return m_selection; }
    QRect hoverRect() const { return m_hoverRect; }
    QList<QRect> hoverChain() const { return m_hoverChain; }
    const QList<ScreenSnapshot>& screens() const { return m_screens; }
    const QList<QRect>& snapRects() const { return m_snapRects; }
    const QList<QPair<quint64, QRect>>& windows() const { return m_windows; }
    const QList<Tool*>& tools() const { return m_tools; }
    int activeTool() const { return m_activeTool; }
    bool isToolArmed() const { return m_toolArmed; }
    FloatingToolbar* toolbar() const { return m_toolbar; }
    CommandStack& commands() { return m_commands; }
    QPixmap committedLayer() const { return m_committedLayer; }
    Handle hitTestHandle(const QPoint& p) const;
    static Qt::CursorShape cursorForHandle(Handle handle);

    void setActiveTool(int index);
    void setActiveToolById(const QString& id);

    // Where the visible windows come from (topmost first, device pixels);
    // empty means the screen service. Tests put fixed window lists here.
    using WindowSource = std::function<QList<ScreenCaptureService::VisibleWindow>()>;
    static void setWindowSource(WindowSource source);

    // Text inside the selection (captureoverlay_text.cpp). The OCR service
    // sits higher; the program installs its local engine here. A line's
    // rectangle is in the selection image's logical pixels.
    struct TextLine {
        QString text;
        QRect rect;
    };
    struct TextRecognizer {
        std::function<bool()> available;
        std::function<void(const QPixmap& image, std::function<void(const QList<TextLine>&)> onLines,
                           std::function<void(const QString&)> onError)>
            recognize;
    };
    static void setTextRecognizer(TextRecognizer recognizer);
    void loadSelectionTextBoxes();
    void resetSelectionText();
    QRect mapSelTextBoxToWidget(const QRect& r) const;
    int hitTestSelText(const QPoint& p) const;
    QList<textlayer::Segment> selectionSelectedSegments() const;
    QString selectionSelectedText() const;
    void copySelectionSelectedText();
    const QList<TextLine>& selectionTextLines() const { return m_selTextBoxes; }
    QRect selectionTextRect() const { return m_selTextRect; }

Q_SIGNALS:
    void confirmed(const QPixmap& finalImage);
    void copyAndExitRequested(const QPixmap& finalImage);
    void cancelled();
    void saveRequested(const QPixmap& finalImage);
    void pinRequested(const QPixmap& finalImage);
    void pinRequestedAt(const QPixmap& finalImage, const QPoint& desktopTopLeft);
    void aiRequested(const QPixmap& finalImage);
    void ocrRequested(const QPixmap& finalImage);
    void translateRequested(const QPixmap& finalImage);
    void uploadRequested(const QPixmap& finalImage);
    void regionPickedForRecording(const QRect& desktopRegion, const QString& format = QString());
    void recordRequested(const QRect& desktopRegion, const QString& format);
    void scrollCaptureRequested(const QRect& desktopRegion);

public Q_SLOTS:
    void pinSelection();
    void beginDragFromExternalPress(const QPoint& screenPos);

private Q_SLOTS:
    void onToolSelected(const QString& id);
    void onWindowElementsReady(quint64 hwnd, const QList<QRect>& physicalRects);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // results
    void confirmSelection();
    void confirmAsCopy();
    void saveSelection();
    void aiSelection();
    void ocrSelection();
    void translateSelection();
    void uploadSelection();
    void emitImage(void (CaptureOverlay::*signal)(const QPixmap&));

    // selection
    QRect resizedSelection(Handle handle, const QPoint& p) const;
    QRect applyEdgeSnap(const QRect& r) const;
    QRect keptInBounds(const QRect& r) const;
    void moveSelectionTo(const QRect& moved);
    void discardAnnotations();
    void rebuildHoverChain(const QPoint& pos, bool keepCurrent);
    QRect detectHoveredWindow(const QPoint& pos) const;
    qint64 hoverSizeLimit() const;
    void hideBars();
    void positionToolbar();
    QPoint handlePoint(Handle handle) const;
    void drawRecordingActions(QPainter& painter);
    // A press on the picker row: true when it was taken (result sent).
    bool pressRecordingAction(const QPoint& p);

    // annotations
    void cacheVirtualBackdrop();
    void cacheSelectionSource();
    void rebuildCommittedLayer();
    void paintStrokeStep(const std::function<void(QPainter&)>& step);
    void finishStroke();
    void undo();
    void redo();

    DragMode m_state = DragMode::Idle;
    QList<ScreenSnapshot> m_screens;
    QRect m_selection;
    QPoint m_pressPos;
    Handle m_activeHandle = Handle::NoHandle;
    QRect m_pressSelection;
    QPoint m_dragStartPos;
    QPoint m_origin;
    QRect m_bounds;
    QList<QRect> m_snapRects;
    QList<QPair<quint64, QRect>> m_windows;
    QPoint m_cursorPos;
    QPoint m_magnifierPos;
    bool m_mouseInside = false;
    QList<Tool*> m_tools;
    int m_activeTool = 0;
    bool m_toolArmed = false;
    bool m_drawing = false;
    CommandStack m_commands;
    QPixmap m_committedLayer;
    QPixmap m_strokeLayer;
    QPixmap m_selectionSource;
    // Strokes that fell off the undo stack, in local coordinates, so they stay
    // where they were drawn on the frozen image.
    QPixmap m_droppedLayer;
    FloatingToolbar* m_toolbar = nullptr;
    QRect m_hoverRect;
    QList<QRect> m_hoverChain;
    int m_hoverChainIndex = 0;
    bool m_hoverChainWheeled = false;
    QPoint m_lastHoverPos{-1, -1};
    QHash<quint64, QList<QRect>> m_windowElements;
    quint64 m_hoverWindow = 0;
    QPixmap m_backdrop;
    bool m_regionPicker = false;
    RegionPickerOptions m_pickerOptions;
    bool m_grabbedMouse = false;
    // One result per overlay: later actions before the deletion do nothing.
    bool m_resultSent = false;

    // selection text (captureoverlay_text.cpp); each true when it took the event
    bool pressSelectionText(const QPoint& p);
    void dragSelectionText(const QPoint& p);
    void endSelectionText();
    bool hoverSelectionText(const QPoint& p);
    bool clearSelectionTextHighlight();
    void paintSelectionText(QPainter& painter) const;
    QList<TextLine> m_selTextBoxes;
    bool m_selTextRequested = false;
    bool m_selectingText = false;
    QRect m_selTextRect;
    QPoint m_selTextAnchor;
    // Advanced by every reset: a late answer for an older selection is dropped.
    int m_selTextGeneration = 0;
};

}  // namespace tessary
