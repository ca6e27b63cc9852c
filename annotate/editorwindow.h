#pragma once
// The image viewer and editor: one frameless window per image that zooms,
// pans, rotates, browses the image's folder, plays an animation once and,
// in edit mode, draws with the annotation tools. Each window is independent
// and deletes itself when closed.

#include "ai/aiannotatelayer.h"
#include "annotate/commandcanvas.h"
#include "annotate/commandstack.h"

#include <QLineEdit>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QMessageBox;
class QMovie;
class QPushButton;
class QToolButton;

namespace tessary {

class FloatingToolbar;
class ThumbnailStrip;
class Tool;

class EditorWindow : public QWidget {
    Q_OBJECT
public:
    enum ViewMode { View = 0, Edit = 1 };

    EditorWindow(const QPixmap& pixmap, const QString& path, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // The image with its annotations, at device pixel ratio 1.
    QPixmap composeResult() const;
    // Asks before applied annotations are lost; true = go on.
    bool maybeDiscardEdits();
    // Applied strokes, or strokes that fell off the undo stack's far end.
    bool hasUnsavedEdits() const;

    void setPlaylist(const QStringList& paths, int index);
    QStringList playlist() const { return m_playlist; }
    int currentIndex() const { return m_currentIndex; }
    void navigateTo(int index);
    void navigateRelative(int delta);

    void setViewMode(ViewMode mode);
    ViewMode viewMode() const { return m_mode; }
    void setActiveTool(int index);
    void setActiveToolById(const QString& id);
    QString activeToolId() const;

    void setZoom(double zoom, QPointF anchor = QPointF(-1, -1));
    double zoom() const { return m_zoom; }
    bool fitMode() const { return m_fitMode; }
    void fitToWindow();
    void rotateBy(int degrees);

    QPixmap image() const { return m_image; }
    QString path() const { return m_path; }
    const CommandStack& commandStack() const { return m_stack; }
    QRect canvasRect() const;
    QRectF imageRectOnWidget() const;
    QPoint toImagePoint(const QPointF& widgetPoint) const;
    QString titleText() const;
    ThumbnailStrip* thumbnailStrip() const { return m_strip; }
    FloatingToolbar* toolbar() const { return m_toolbar; }
    QWidget* browseBar() const { return m_browseBar; }
    QLineEdit* textEditor() const { return m_textEditor; }
    QToolButton* replayButton() const { return m_replayButton; }
    QToolButton* previousButton() const { return m_prevButton; }
    QToolButton* nextButton() const { return m_nextButton; }
    QMovie* movie() const { return m_movie; }
    const QList<Tool*>& tools() const { return m_tools; }

    // The push path of AI annotations: one undoable stroke per rendered
    // layer (image-sized, transparent but for the annotation), id
    // "ai-annotate", then edit mode. An empty list changes nothing.
    void importAnnotationLayers(const QList<QPixmap>& layers);
    // AI annotations drawn as layers of the image's size, one each, through
    // importAnnotationLayers.
    void importAiAnnotations(const QList<AiAnnotateLayer::Annotation>& annotations);

    // Reads an image file as the editor shows it: upright by its EXIF
    // orientation, large images allowed up to kMaxImagePixels, only regular
    // files. Null on failure, with the refusal's sentence (`refused` set) or
    // the reader's error text in `error`.
    static QImage readImageFile(const QString& path, QString* error = nullptr, bool* refused = nullptr);

    // Answers the window's questions (unsaved annotations, move to the
    // trash) instead of a dialog: true for discard or yes. For tests.
    using QuestionHook = std::function<bool(const QString& text)>;
    static void setQuestionHook(QuestionHook hook);

public Q_SLOTS:
    void onToolSelected(const QString& id);
    void doCopyToClipboard();
    void doPin();
    void doSaveAs();
    void doOpenFile();
    void deleteCurrentToTrash();
    void locateInExplorer();
    void toggleMaximize();

Q_SIGNALS:
    void pinRequested(const QPixmap& finalImage);
    void editingFinished(const QPixmap& result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildTools();
    void buildWindowControls();
    void connectToolbar();
    void buildBrowseBar();
    void buildNavButtons();
    void retranslate();
    void toggleStrip();
    void layoutBars();
    // The bars laid out again and the picture kept fitted, or panned within
    // the canvas.
    void relayout();
    void layoutWindowControls();
    void scanSiblingImages();
    void loadImage(const QPixmap& pixmap, const QString& path);
    void clampPan();
    void updateZoomLabel();
    bool isOnTitleBar(const QPoint& p) const { return p.y() < 36; }
    bool isOnCloseButton(const QPoint& p) const;
    bool isOnCanvas(const QPoint& p) const;
    void beginPan(const QPoint& p);
    void setToolSources();
    void rebuildCommittedLayer();
    void resetLayers();
    void ensureLiveLayer();
    bool startAnimationIfNeeded(const QString& path);
    void stopAnimation();
    void replayAnimation();
    void beginStroke(const QPoint& imagePoint);
    void moveStroke(const QPoint& imagePoint);
    void endStroke(const QPoint& imagePoint);
    void spawnTextEditor(const QPoint& widgetPoint, const QPoint& imagePoint);
    void commitText();
    void cancelText();
    bool ask(const QString& title, const QString& text, int yesButton, int noButton, int defaultButton);
    void showContextMenu(const QPoint& globalPos);

    QPixmap m_image;
    QPixmap m_liveLayer;
    QString m_path;
    QMovie* m_movie = nullptr;
    CommandStack m_stack;
    CommandCanvas m_canvas;
    QList<Tool*> m_tools;
    int m_activeTool = 0;
    bool m_drawing = false;
    Tool* m_drawingTool = nullptr;
    ViewMode m_mode = View;
    double m_zoom = 1.0;
    QPointF m_pan;
    bool m_fitMode = true;
    QStringList m_playlist;
    int m_currentIndex = -1;
    FloatingToolbar* m_toolbar = nullptr;
    QWidget* m_browseBar = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QToolButton* m_replayButton = nullptr;
    QPushButton* m_openButton = nullptr;
    QToolButton* m_minButton = nullptr;
    QToolButton* m_maxButton = nullptr;
    QToolButton* m_closeButton = nullptr;
    QToolButton* m_prevButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    ThumbnailStrip* m_strip = nullptr;
    QPointer<QLineEdit> m_textEditor;
    QPoint m_textImagePoint;
    int m_fontPx = 18;
    bool m_screenHooked = false;
    QPoint m_dragOffset;
    bool m_draggingWindow = false;
    bool m_panning = false;
    bool m_spaceHeld = false;
    QPoint m_panPressPoint;
    QPointF m_panAtPress;
    bool m_closeConfirmed = false;
};

}  // namespace tessary
