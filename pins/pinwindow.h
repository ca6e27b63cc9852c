#pragma once

// One pinned image floating on the desktop: a frameless tool window that
// zooms about its centre, fades, passes clicks through, turns, mirrors,
// copies, saves and drags its image out. Only the pin manager creates pins;
// a pin deletes itself when closed. Mouse, keys, the context menu and the
// hover toolbar live in pinwindow_input.cpp.

#include "core/packedimage.h"
#include "ocr/ocrservice.h"
#include "pins/pinmanager.h"
#include "pins/pintextlayer.h"
#include "pins/pintoolbar.h"
#include "pins/qrdecodeutil.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QDialog;
class QMenu;
class QPainter;
class QTimer;

namespace tessary {
class QrCodeBadge;
}

namespace tessary {


class PinWindow : public QWidget {
    Q_OBJECT
public:
    enum Handle : int { None = 0, TopLeft = 1, TopRight = 2, BottomLeft = 3, BottomRight = 4 };

    // The quick-ask bubble lives in a higher library; the program installs
    // how to open it: the pin's image, the bubble's top-left on the desktop
    // and the preset to run ("explain", "translate", "summarize", "ocr"; empty
    // opens the bubble only).
    using AskAiHook =
        std::function<void(const QPixmap& image, const QPoint& topLeft, const QString& presetKey)>;
    static void setAskAiHook(AskAiHook hook);

    // The save-file dialog (parent, caption, suggested name, filter) → chosen
    // path or empty. Unset: the platform's dialog. Tests put fixed answers here.
    using SaveFileDialog = std::function<QString(QWidget* parent, const QString& caption,
                                                 const QString& suggested, const QString& filter)>;
    static void setSaveFileDialog(SaveFileDialog dialog);

    explicit PinWindow(const QPixmap& pixmap, QWidget* parent = nullptr);
    ~PinWindow() override;

    // Read-outs for the manager and the pins page.
    quint64 pinId() const { return m_pinId; }
    // The pin's picture, exactly as it was given (pixels, format, device
    // pixel ratio). Every reader goes through here: an idle pin keeps only
    // a packed copy, unpacked on demand and kept a few seconds after its
    // last use, so a burst of paints while zooming unpacks once.
    QPixmap pixmap() const;
    // Advanced with every new picture: what was made from an older one
    // (an encoding, a scan) can tell, without unpacking anything.
    quint64 imageGeneration() const { return m_imageGeneration; }
    // Whether the unpacked picture is held right now; and its release, as
    // after the idle delay (false while the packed copy is not ready yet,
    // then the picture stays as it is).
    bool hasUnpackedPicture() const { return !m_pixmap.isNull(); }
    bool releaseUnpackedPicture();
    double zoom() const { return m_zoom; }
    double opacityLevel() const { return m_opacity; }
    bool isAlwaysOnTop() const { return m_alwaysOnTop; }
    bool isBorderVisible() const { return m_borderVisible; }
    bool isClickThrough() const { return m_clickThrough; }
    bool isHovered() const { return m_hovered; }
    QString origin() const { return m_origin; }
    QString title() const { return m_title; }
    int shadowMargin() const { return m_shadowMargin; }
    QSizeF logicalImageSize() const;
    PinToolbar* toolbar() const { return m_toolbar; }
    QMenu* contextMenu() const { return m_contextMenu; }
    // The codes of the last applied scan and their badge (null until a scan
    // found any).
    QList<QrDecodeUtil::Code> qrCodes() const { return m_qrCodes; }
    QrCodeBadge* qrBadge() const { return m_qrBadge; }
    int qrScanGeneration() const { return m_qrScanGeneration; }

    // Written only by the manager.
    void setManager(PinManager* manager) { m_manager = manager; }
    PinManager* manager() const { return m_manager; }
    qint64 sessionRowId() const { return m_sessionRowId; }
    void setSessionRowId(qint64 id) { m_sessionRowId = id; }

    void setOrigin(const QString& origin, const QString& title);
    void setPixmap(const QPixmap& pixmap);
    void setZoom(double zoom);
    void applyZoom();
    void setOpacityLevel(double opacity);
    void setClickThrough(bool on);
    void setAlwaysOnTop(bool on);
    void setBorderVisible(bool on);

    void startDragOut();

    QRect contentRect() const;
    // Where the hover read-out of size and zoom is drawn (the pin's coordinates).
    QRect hoverLabelRect() const;
    Handle hitTestHandle(const QPoint& p) const;
    Qt::CursorShape cursorForHandle(Handle h) const;
    QPixmap thumbnail(const QSize& size) const;

    // Where the "问 AI" bubble opens for this pin (beside it, inside its screen).
    QPoint askAiBubblePosition() const;

    // The text of the click-through hint toast.
    static QString clickThroughHintTitle();
    static QString clickThroughHintText();

    // Drag-out files of this run: the private folder they live in, and their
    // removal (at quit).
    static QString dragFolder();
    static void removeDragFiles();
    // Writes the image as a new PNG in that folder (created 0700, file
    // exclusive and 0600); the path, or empty when any step failed.
    static QString writeDragFile(const QImage& image);

    // Codes: the scan runs off the GUI thread; only the newest scan's result
    // is applied.
    void scanQrCodesAsync();
    void applyQrCodes(const QList<QrDecodeUtil::Code>& codes);
    void positionQrBadge();
    QString hoverLabelText() const;
    void onQrBadgeClicked();
    // Copies the code's text; a web address also opens in the browser.
    void activateQrCode(const QrDecodeUtil::Code& code);

    // Text layer (pinwindow_text.cpp): the lines the local engine read, in
    // image logical pixels, and the drag selection over them (widget
    // coordinates; null when nothing is selected).
    void loadTextBoxes();
    QList<OcrService::TextBox> textBoxes() const { return m_textBoxes; }
    bool isTextLayerVisible() const { return m_textLayerVisible; }
    bool isOcrRunning() const { return m_ocrRunning; }
    bool isSelectingText() const { return m_selectingText; }
    QRect textSelection() const { return m_textSelection; }
    QRect mapTextBoxToWidget(const QRect& r) const;
    int hitTestTextBox(const QPoint& p) const;
    QList<pintext::Segment> selectedSegments() const;
    QString selectedBoxesText() const;
    void copySelectedTextBoxes();
    void showTextActionMenu(const QPoint& globalPos);
    // Whole-image recognition by the local engine or AI: copied and shown in
    // the result dialog (a child of the pin).
    void recognizeText(OcrService::Engine engine);
    // The title is asked for again when the interface language changes.
    QDialog* showTextResultDialog(const std::function<QString()>& title, const QString& text);
    // Lines as if the silent recognition had returned them (tests, and a
    // caller that already holds them).
    void setTextBoxesForTest(const QList<OcrService::TextBox>& boxes);

public Q_SLOTS:
    void copyToClipboard();
    // Returns the outcome for callers and tests: true when written.
    bool saveAs();
    void rotateClockwise();
    void rotateCounterClockwise();
    void flipHorizontal();
    void flipVertical();

Q_SIGNALS:
    void userClosed();
    void stateChanged();
    // The image itself changed (rotated, mirrored, edited), not only its view.
    void imageChanged();
    void editRequested(tessary::PinWindow* source);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Tab switches pins (keyPressEvent), not the focus chain of this window.
    bool focusNextPrevChild(bool) override { return false; }

private:
    friend class PinToolbar;

    void rebuildContextMenu();
    void buildToolbar();
    void updateToolbarPosition();
    void scheduleToolbarHideCheck();
    void runToolbarHideCheck();
    void applyWheelSteps();
    void resizeFromCorner(const QPoint& globalPos);
    void runDoubleClickAction();
    void openAskAi(const QString& presetKey);
    void transformImage(const QTransform& transform);
    void setLiveWindowFlag(Qt::WindowType flag, bool on);
    QList<pintext::Box> textLayerBoxes() const;
    void resetTextLayer();
    bool beginTextSelection(const QPoint& p, Qt::KeyboardModifiers mods);
    void updateTextSelection(const QPoint& p);
    void endTextSelection();
    bool clearTextSelection();
    void paintTextLayer(QPainter& p);
    void translateText(const QString& text);
    void packPictureAsync();

    QPointer<PinManager> m_manager;
    qint64 m_sessionRowId = -1;
    quint64 m_pinId = 0;
    QString m_origin;
    QString m_title;
    // The picture: packed once it is ready, and unpacked while in use.
    PackedImage m_packed;
    mutable QPixmap m_pixmap;
    QTimer* m_releaseTimer = nullptr;
    QObject* m_repaintOnExpose = nullptr;  // repaints once the window buffer was given back
    quint64 m_imageGeneration = 0;
    QSize m_imagePixels;
    double m_imageRatio = 1.0;
    mutable QPixmap m_thumbCache;
    mutable QSize m_thumbCacheSize{-1, -1};
    double m_zoom = 1.0;
    bool m_hovered = false;
    bool m_focused = false;
    bool m_borderVisible = true;
    bool m_alwaysOnTop = true;
    bool m_clickThrough = false;
    double m_opacity = 1.0;
    double m_opacityBeforeClickThrough = 1.0;
    bool m_roundedCorners = true;
    int m_shadowMargin = 0;
    QColor m_borderColor;
    QPoint m_dragOffset;
    bool m_dragging = false;
    Handle m_resizeHandle = None;
    QPoint m_resizeStartGlobal;
    QRect m_resizeStartGeometry;
    QMenu* m_contextMenu = nullptr;
    QPointer<PinToolbar> m_toolbar;
    QTimer* m_toolbarHideTimer = nullptr;
    QTimer* m_wheelTimer = nullptr;
    double m_pendingWheelSteps = 0;
    QPoint m_zoomAnchor;
    bool m_useZoomAnchor = false;
    QrCodeBadge* m_qrBadge = nullptr;
    QList<QrDecodeUtil::Code> m_qrCodes;
    int m_qrScanGeneration = 0;
    QList<OcrService::TextBox> m_textBoxes;
    bool m_textLayerVisible = false;
    bool m_ocrRunning = false;
    bool m_ocrAttempted = false;
    bool m_selectingText = false;
    QPoint m_selectionStart;
    QRect m_textSelection;
    // Advanced with every new image: a recognition started for an older one
    // is dropped when it answers.
    int m_textGeneration = 0;
};

}  // namespace tessary
