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
#include "capture/beautify.h"
#include "capture/beautifybar.h"
#include "capture/hoverchain.h"
#include "capture/magnifier.h"
#include "capture/overlayobjects.h"
#include "capture/selectiontext.h"
#include "platform/screencaptureservice.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QFontMetrics;
class QLineEdit;
class QTimer;

namespace tessary {

class CheatsheetDialog;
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
        MovingObject = 6,  // which one: OverlayObjects::drag()
        SelectingText = 7,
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

    using ColorFormat = Magnifier::ColorFormat;
    using BeautifyOptions = tessary::BeautifyOptions;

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
    // The size in device pixels of the picture a capture of `area` gives (the
    // screens' own pixels, screens side by side, the shadow's margin added),
    // which the size labels show; empty where `area` is on no screen.
    QSize pictureSize(const QRect& area) const;
    // Where the overlay-local point p lies in the desktop's device pixels (the
    // saved picture's unit), which the position read-outs show.
    QPoint devicePosition(const QPoint& p) const;

    // Read-outs for the capture manager, the status parts and tests.
    DragMode state() const { return m_state; }
    QRect selection() const { return m_selection; }
    const HoverChain& hover() const { return m_hover; }
    const QList<ScreenSnapshot>& screens() const { return m_screens; }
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

    // The editable objects and their editors (captureoverlay_objects.cpp).
    const OverlayObjects& objects() const { return m_objects; }
    QLineEdit* inlineEditor() const { return m_inlineEditor; }
    bool isEditingCallout() const { return m_objects.editingCallout() >= 0; }
    void spawnInlineTextEditor(const QPoint& pos, int index);
    void spawnCalloutTextEditor(int index);
    void commitInlineText();
    void commitCalloutText();
    bool cancelActiveEdit();
    void discardInlineText();
    void pushObjectsSnapshot();
    void logObjects(const char* what) const;
    void undo();
    void redo();

    // Read-outs (captureoverlay_magnifier.cpp, captureoverlay_status.cpp).
    bool magnifierActive() const;
    QColor pickColorAt(const QPoint& p) const;
    // Top-left of the magnifier block for the current pointer position.
    QPoint magnifierTopLeft() const;
    // What the magnifier covers when painted now.
    QRect magnifierRect() const;
    void drawMagnifier(QPainter& painter) const;
    // What the size label and the magnifier say, in the desktop's device
    // pixels (the same on every screen, the unit of the saved picture).
    QString selectionLabel() const;
    QString magnifierCoordinates() const;
    // Where the size label is drawn: above the selection's top-left, inside
    // it where there is no room above or the toolbar lies there.
    QRect selectionLabelRect(const QFontMetrics& fm) const;
    QFont selectionLabelFont() const;
    ColorFormat colorFormat() const { return m_magnifier.format(); }
    void showHudToast(const QString& text);
    QString hudText() const { return m_hudText; }
    void drawStatusBar(QPainter& painter) const;
    void drawHudToast(QPainter& painter) const;

    // Export styling (captureoverlay_beautify.cpp).
    BeautifyOptions& beautifyOptions() { return m_beautify; }
    int beautifyRadiusPx(const QRect& r) const;
    QRect roundedHandleRect() const;
    void drawBeautifyPreview(QPainter& painter) const;
    QPixmap applyBeautify(const QPixmap& image) const;
    QWidget* beautifyBar() const { return m_beautifyBar; }
    // Where a pin of the composed image goes so that the selection's pixels
    // land on their spot: the selection's desktop top-left, less the shadow's
    // padding in logical pixels.
    QPoint outputDesktopTopLeft() const;

    // Where the visible windows come from (topmost first, device pixels);
    // empty means the screen service. Tests put fixed window lists here.
    using WindowSource = std::function<QList<ScreenCaptureService::VisibleWindow>()>;
    static void setWindowSource(WindowSource source);

    // Text inside the selection (captureoverlay_text.cpp). The OCR service
    // sits higher; the program installs its local engine here. A line's
    // rectangle is in the selection image's logical pixels.
    using TextLine = textlayer::Box;
    struct TextRecognizer {
        std::function<bool()> available;
        std::function<void(const QPixmap& image, std::function<void(const QList<TextLine>&)> onLines,
                           std::function<void(const QString&)> onError)>
            recognize;
    };
    static void setTextRecognizer(TextRecognizer recognizer);
    void loadSelectionTextBoxes();
    void resetSelectionText();
    void copySelectionSelectedText();
    const SelectionText& selectionText() const { return m_selText; }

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
    // A point of a drag kept inside this overlay: the pointer may leave it
    // for another screen's overlay (which would not show the selection, nor
    // could this one compose it), the selection does not.
    QPoint heldInOverlay(const QPoint& p);
    bool m_heldNoticeShown = false;
    void moveSelectionTo(const QRect& moved);
    // Clears the layers, objects and undo stack of the selection that stood
    // at `selectionBefore` (a new selection, a resize that changes its size),
    // keeping them so that undo brings both back.
    void discardAnnotations(const QRect& selectionBefore);
    bool restoreDiscardedWork();
    void updateUndoButton();
    void hideBars();
    void positionToolbar();
    QPoint handlePoint(Handle handle) const;
    void drawRecordingActions(QPainter& painter);
    // A press on the picker row: true when it was taken (result sent).
    bool pressRecordingAction(const QPoint& p);

    // The shortcut cheat sheet over the overlay (its key, F1 by default).
    void showCheatsheet();
    QPointer<CheatsheetDialog> m_cheatsheet;

    // painting (captureoverlay_paint.cpp)
    const QPixmap& veiledScreen(int index);
    // Repaints only what a pointer move changes: where the magnifier was and
    // where it is, and the picker's buttons that light up under the pointer.
    void updatePointerArea();
    QList<QPixmap> m_veiledScreens;

    // annotations
    // The device pixel ratio the annotation layers are drawn at: the
    // highest of the frozen screens', so a line is as sharp as the screen.
    qreal layerRatio() const;
    // A transparent layer of `logical` size at that ratio.
    QPixmap newLayer(const QSize& logical) const;
    void cacheVirtualBackdrop();
    // One screen's share of an overlay-local area: where it lies and the
    // device pixels it takes from that screen's frozen picture.
    struct ScreenPart {
        QRect intersection;
        QRect sourceRect;
        QPoint desktopDevice;  // sourceRect's top-left in the desktop's device pixels
        double devicePixelRatio;
        QPixmap pixmap;
    };
    QList<ScreenPart> screenParts(const QRect& area) const;
    // The parts side by side, before any styling; one part keeps its ratio,
    // several compose onto a canvas of ratio 1.
    static QSize composedSize(const QList<ScreenPart>& parts);
    void cacheSelectionSource();
    void rebuildCommittedLayer();
    void paintStrokeStep(const std::function<void(QPainter&)>& step);
    void finishStroke();

    DragMode m_state = DragMode::Idle;
    QList<ScreenSnapshot> m_screens;
    QRect m_selection;
    QPoint m_pressPos;
    Handle m_activeHandle = Handle::NoHandle;
    QRect m_pressSelection;
    QPoint m_dragStartPos;
    QPoint m_origin;
    QRect m_bounds;
    HoverChain m_hover;
    QPoint m_cursorPos;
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
    QPixmap m_backdrop;
    bool m_regionPicker = false;
    RegionPickerOptions m_pickerOptions;
    bool m_grabbedMouse = false;
    // One result per overlay: later actions before the deletion do nothing.
    bool m_resultSent = false;

    // objects (captureoverlay_objects.cpp)
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Entries from the input handlers: true when the event was taken.
    bool pressObjectTool(const QString& toolId, const QPoint& rel);
    bool doubleClickObject(const QPoint& rel);
    bool keyObjects(QKeyEvent* event);
    void clearObjects();
    void setToolColor(const QColor& c);
    void setToolThickness(int w);
    void setToolFontSize(int px);
    void styleEditor(const QColor& c, bool callout);
    OverlayObjects m_objects;
    QLineEdit* m_inlineEditor = nullptr;
    QPoint m_inlineTextPos;
    QString m_calloutTextBefore;
    // Work that a new selection or a resize cleared, newest last: an undo
    // with nothing left on the stack brings the last of it back.
    struct DiscardedWork {
        QRect selection;
        QList<std::shared_ptr<Command>> commands;
        int applied = 0;
        OverlayObjects objects;
        QPixmap droppedLayer;
    };
    QList<DiscardedWork> m_discarded;

    // read-outs
    Magnifier m_magnifier;
    QString m_hudText;
    QPointer<QTimer> m_hudTimer;

    // export styling (captureoverlay_beautify.cpp)
    void positionBeautifyBar();
    BeautifyOptions m_beautify;
    BeautifyBar* m_beautifyBar = nullptr;
    bool m_draggingRadius = false;

    // selection text (captureoverlay_text.cpp); each true when it took the event
    bool pressSelectionText(const QPoint& p);
    void dragSelectionText(const QPoint& p);
    void endSelectionText();
    bool hoverSelectionText(const QPoint& p);
    bool clearSelectionTextHighlight();
    SelectionText m_selText;
};

}  // namespace tessary
