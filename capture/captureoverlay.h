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
#include "capture/textlayer.h"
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
class QPushButton;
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

    // Editable objects of the selection (captureoverlay_objects.cpp). Their
    // coordinates are selection-relative; numbers are list positions + 1.
    struct TextItem {
        QPoint pos;  // top-left; the baseline is one ascent below
        QString text;
        int fontPx = 18;
        int weightStep = 3;
        QColor color;
    };
    struct CounterItem {
        QPoint center;
        int sizeStep = 3;  // diameter 8 × max(0, sizeStep) + 22
        QColor color;
    };
    struct CalloutItem {
        QPoint box;  // top-left of the box
        QPoint target;
        QString text;
        bool numbered = true;
        int fontPx = 16;
        int weightStep = 3;
        QColor color;
    };
    // A snapshot of the three object lists on the undo stack. Like a stroke it
    // remembers where the selection stood, so replaying it after the selection
    // moved puts the objects back over the pixels they were placed on.
    class ObjectsCommand : public Command {
    public:
        QList<TextItem> texts;
        QList<CounterItem> counters;
        QList<CalloutItem> callouts;
        QPoint anchor;  // the selection's top-left when it was taken
        QString id() const override { return QStringLiteral("objects"); }
        void apply(QPainter&) const override {}
    };

    enum class ColorFormat : int { Hex = 0, Rgb = 1, Hsl = 2 };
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

    // Objects and their editors (captureoverlay_objects.cpp).
    const QList<TextItem>& textItems() const { return m_textItems; }
    const QList<CounterItem>& counterItems() const { return m_counterItems; }
    const QList<CalloutItem>& calloutItems() const { return m_calloutItems; }
    int activeTextItem() const { return m_activeTextItem; }
    int activeCounter() const { return m_activeCounter; }
    int activeCallout() const { return m_activeCallout; }
    QLineEdit* inlineEditor() const { return m_inlineEditor; }
    bool isEditingCallout() const { return m_editingCallout; }
    QRect textItemRect(const TextItem& item) const;
    QRect calloutBoxRect(const CalloutItem& item) const;
    int hitTestTextItem(const QPoint& p) const;
    int hitTestCounterItem(const QPoint& p) const;
    int hitTestCalloutTarget(const QPoint& p) const;
    int hitTestCalloutBox(const QPoint& p) const;
    void paintTextItems(QPainter& painter, int activeIndex) const;
    void paintCounterItems(QPainter& painter, int activeIndex) const;
    void paintCalloutItems(QPainter& painter, int activeIndex) const;
    void spawnInlineTextEditor(const QPoint& pos, int index);
    void spawnCalloutTextEditor(int index);
    void commitInlineText();
    void commitCalloutText();
    bool cancelActiveEdit();
    void discardInlineText();
    void pushObjectsSnapshot();
    void restoreObjectsFromStack();
    void undo();
    void redo();

    // Read-outs (captureoverlay_magnifier.cpp, captureoverlay_status.cpp).
    bool magnifierActive() const;
    QColor pickColorAt(const QPoint& p) const;
    QString formatColor(const QColor& c, ColorFormat f) const;
    // Top-left of the magnifier block for the current pointer position.
    QPoint magnifierTopLeft() const;
    // What the magnifier covers when painted now.
    QRect magnifierRect() const;
    void drawMagnifier(QPainter& painter) const;
    // What the size label and the magnifier say, in desktop coordinates
    // (the same on every screen).
    QString selectionLabel() const;
    QString magnifierCoordinates() const;
    // Where the size label is drawn: above the selection's top-left, inside
    // it where there is no room above or the toolbar lies there.
    QRect selectionLabelRect(const QFontMetrics& fm) const;
    QFont selectionLabelFont() const;
    ColorFormat colorFormat() const { return ColorFormat(m_colorFormat); }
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
    void rebuildHoverChain(const QPoint& pos, bool keepCurrent);
    QRect detectHoveredWindow(const QPoint& pos) const;
    qint64 hoverSizeLimit() const;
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
    QRect m_shownMagnifier;

    // annotations
    // The device pixel ratio the annotation layers are drawn at: the
    // highest of the frozen screens', so a line is as sharp as the screen.
    qreal layerRatio() const;
    // A transparent layer of `logical` size at that ratio.
    QPixmap newLayer(const QSize& logical) const;
    void cacheVirtualBackdrop();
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
    mutable QImage m_backdropImage;  // m_backdrop for colour picks
    mutable qint64 m_backdropImageKey = 0;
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
    bool moveObjectDrag(const QPoint& rel);
    bool releaseObjectDrag();
    bool keyObjects(QKeyEvent* event);
    void clearObjects();
    void shiftObjects(const QPoint& delta);
    void paintObjects(QPainter& painter, bool marks) const;
    void setToolColor(const QColor& c);
    void setToolThickness(int w);
    void setToolFontSize(int px);
    void styleEditor(const QColor& c, bool callout);
    QList<TextItem> m_textItems;
    QList<CounterItem> m_counterItems;
    QList<CalloutItem> m_calloutItems;
    int m_activeTextItem = -1;
    int m_activeCounter = -1;
    int m_activeCallout = -1;
    QLineEdit* m_inlineEditor = nullptr;
    QPoint m_inlineTextPos;
    int m_editingTextIndex = -1;
    bool m_editingCallout = false;
    int m_editingCalloutIndex = -1;
    QString m_calloutTextBefore;
    QPoint m_objectPressPos;
    QPoint m_textItemOrigin;
    QPoint m_counterPressPos;
    QPoint m_counterOrigin;
    QPoint m_calloutPressPos;
    QPoint m_calloutBoxOrigin;
    QPoint m_calloutTargetOrigin;
    // The newest snapshot that fell off the undo stack: what the objects are
    // when every remaining snapshot is undone.
    std::shared_ptr<ObjectsCommand> m_objectsBase;
    // Work that a new selection or a resize cleared, newest last: an undo
    // with nothing left on the stack brings the last of it back.
    struct DiscardedWork {
        QRect selection;
        QList<std::shared_ptr<Command>> commands;
        int applied = 0;
        QList<TextItem> texts;
        QList<CounterItem> counters;
        QList<CalloutItem> callouts;
        std::shared_ptr<ObjectsCommand> objectsBase;
        QPixmap droppedLayer;
    };
    QList<DiscardedWork> m_discarded;

    // read-outs
    int m_colorFormat = 0;
    QString m_hudText;
    QPointer<QTimer> m_hudTimer;

    // export styling (captureoverlay_beautify.cpp)
    void buildBeautifyBar();
    void positionBeautifyBar();
    void refreshBeautifyControls();
    BeautifyOptions m_beautify;
    QWidget* m_beautifyBar = nullptr;
    QWidget* m_radiusRow = nullptr;
    QWidget* m_borderRow = nullptr;
    QWidget* m_strengthRow = nullptr;
    QPushButton* m_borderSwatch = nullptr;
    bool m_draggingRadius = false;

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
