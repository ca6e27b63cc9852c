// The editor window's edit mode and file actions: tools and toolbar wiring,
// the drawing path, the inline text editor, the result image, the questions
// about unsaved annotations, AI annotation import, copy, pin, save, open,
// trash, locate and the context menu.
#include "annotate/editorwindow.h"
#include "annotate/editorwindow_p.h"

#include "annotate/thumbnailstrip.h"
#include "annotate/tool.h"
#include "annotate/tooltable.h"
#include "capture/capturemanager.h"
#include "capture/floatingtoolbar.h"
#include "core/configmanager.h"
#include "core/filetypes.h"
#include "platform/clipboardservice.h"
#include "ui/palette.h"
#include "ui/stacking.h"
#include "ui/toastnotification.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMovie>
#include <QPainter>
#include <QProcess>
#include <QUrl>

#include <cmath>

namespace tessary {

using editor::EditorStroke;
using editor::transparentLayer;

namespace {

// The hook lives in a function-local static, so it is built on first use and shared by every
// window. Returning a reference lets setQuestionHook assign through it and ask read it.
EditorWindow::QuestionHook& questionHook()
{
    static EditorWindow::QuestionHook hook;
    return hook;
}

// Goes by the last suffix alone, in lower case, without reading the file: "clip.MP4" counts as a
// video, "clip.mp4.png" does not.
bool isVideoSuffix(const QString& path)
{
    static const QStringList kVideo = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv"),
                                       QStringLiteral("webm"), QStringLiteral("avi")};
    return kVideo.contains(QFileInfo(path).suffix().toLower());
}

}  // namespace

QImage EditorWindow::readImageFile(const QString& path, QString* error, bool* refused)
{
    return editor::readImage(path, error, refused);
}

// Acts on all windows at once. Passing an empty function brings the dialogs back, because ask
// tests whether the hook can be called.
void EditorWindow::setQuestionHook(QuestionHook hook)
{
    questionHook() = std::move(hook);
}

// ---- tools and toolbar ----

void EditorWindow::buildTools()
{
    // In the tool table's order, as the toolbar shows them: keys 1 to 9 pick
    // the first nine.
    for (const QString& id : toolIds(ToolSurface::Editor)) {
        Tool* tool = createTool(id, this);
        // An id that yields no tool is skipped, so a position in m_tools can differ from the
        // position in the table. Code that wants a certain tool therefore compares ids.
        if (!tool)
            continue;
        // property() is invalid only while nothing has set it, so a glyph the tool already carries
        // is kept.
        if (tool->id() == QLatin1String("stamp") && !tool->property("stampGlyph").isValid())
            tool->setProperty("stampGlyph", QStringLiteral("✓"));
        tool->setSource(m_image);
        m_tools << tool;
    }
}

// Needs m_toolbar and the list from buildTools to exist already: the last loop copies the
// toolbar's colour into the tools once, and a tool added later would miss it.
void EditorWindow::connectToolbar()
{
    connect(m_toolbar, &FloatingToolbar::toolSelected, this, &EditorWindow::onToolSelected);
    connect(m_toolbar, &FloatingToolbar::undoRequested, this, [this] { m_stack.undo(); });
    connect(m_toolbar, &FloatingToolbar::redoRequested, this, [this] { m_stack.redo(); });
    connect(m_toolbar, &FloatingToolbar::colorChanged, this, [this](const QColor& c) {
        // The colour goes to every tool, not just the active one, so it stays the same when the
        // user switches tools. The thickness below works the same way.
        for (Tool* tool : std::as_const(m_tools))
            tool->setColor(c);
    });
    connect(m_toolbar, &FloatingToolbar::thicknessChanged, this, [this](int px) {
        for (Tool* tool : std::as_const(m_tools))
            tool->setWidth(px);
    });
    connect(m_toolbar, &FloatingToolbar::fontSizeChanged, this, [this](int px) {
        // Kept in the window as well as in the tool, because spawnTextEditor sizes the input field
        // from it and commitText hands it to the tool again.
        m_fontPx = px;
        for (Tool* tool : std::as_const(m_tools))
            if (tool->id() == QLatin1String("text"))
                tool->setProperty("fontPx", px);
    });
    connect(m_toolbar, &FloatingToolbar::stampGlyphChanged, this, [this](const QString& glyph) {
        for (Tool* tool : std::as_const(m_tools))
            if (tool->id() == QLatin1String("stamp"))
                tool->setProperty("stampGlyph", glyph);
    });
    connect(m_toolbar, &FloatingToolbar::copyRequested, this, &EditorWindow::doCopyToClipboard);
    connect(m_toolbar, &FloatingToolbar::saveRequested, this, &EditorWindow::doSaveAs);
    connect(m_toolbar, &FloatingToolbar::pinRequested, this, &EditorWindow::doPin);
    connect(m_toolbar, &FloatingToolbar::cancelRequested, this, &QWidget::close);
    // Confirm does the same as copy and leaves the window open.
    connect(m_toolbar, &FloatingToolbar::confirmRequested, this, &EditorWindow::doCopyToClipboard);
    connect(&m_stack, &CommandStack::canUndoChanged, m_toolbar, &FloatingToolbar::setUndoEnabled);
    connect(&m_stack, &CommandStack::canRedoChanged, m_toolbar, &FloatingToolbar::setRedoEnabled);
    // The committed layer follows the stack through this signal, so code that pushes a stroke,
    // undoes or redoes does not touch the canvas itself.
    connect(&m_stack, &CommandStack::changed, this, [this] {
        rebuildCommittedLayer();
        update();
    });
    // The tools start in the toolbar's colour, as the capture overlay's do.
    for (Tool* tool : std::as_const(m_tools))
        tool->setColor(m_toolbar->color());
}

// An index out of range is ignored. Open text is committed before the tool changes, while choosing
// the tool that is already active leaves the field alone. The view mode is not touched here;
// setActiveToolById does that.
void EditorWindow::setActiveTool(int index)
{
    if (index < 0 || index >= m_tools.size())
        return;
    if (index != m_activeTool)
        commitText();
    m_activeTool = index;
    const QString id = m_tools.at(index)->id();
    m_toolbar->setActiveToolId(id);
    m_toolbar->setActiveToolMeta(id);
}

// Edit mode is entered before the search, so an id that matches no tool still leaves the window in
// edit mode, with the former tool active.
void EditorWindow::setActiveToolById(const QString& id)
{
    if (m_mode == View)
        setViewMode(Edit);
    for (int i = 0; i < m_tools.size(); ++i) {
        if (m_tools.at(i)->id() == id) {
            setActiveTool(i);
            return;
        }
    }
}

QString EditorWindow::activeToolId() const
{
    return m_activeTool >= 0 && m_activeTool < m_tools.size() ? m_tools.at(m_activeTool)->id() : QString();
}

void EditorWindow::onToolSelected(const QString& id)
{
    setActiveToolById(id);
}

// Needed whenever m_image is replaced, since buildTools gave the tools the picture of that moment.
void EditorWindow::setToolSources()
{
    for (Tool* tool : std::as_const(m_tools))
        tool->setSource(m_image);
}

// ---- layers ----

// The layers are the picture's size each: made when something is drawn, so
// viewing a picture holds it once and not three times.
void EditorWindow::resetLayers()
{
    m_canvas.reset();
    m_liveLayer = QPixmap();
    // Commands still on the stack are drawn again at the current picture's size. A null picture is
    // given 1 x 1 so that the canvas never gets an empty size.
    if (!m_stack.commands().isEmpty())
        m_canvas.rebuild(m_stack, m_image.size().isEmpty() ? QSize(1, 1) : m_image.size(), 1.0);
}

// Allocates only when the layer is missing or has another size. A layer that is kept is not wiped
// here, so beginStroke fills it with transparency itself.
void EditorWindow::ensureLiveLayer()
{
    if (m_liveLayer.isNull() || m_liveLayer.size() != m_image.size())
        m_liveLayer = transparentLayer(m_image.size());
}

void EditorWindow::rebuildCommittedLayer()
{
    // A cleared stack (new image, rotation) also forgets what fell off it.
    if (m_stack.commands().isEmpty()) {
        m_canvas.reset();
        return;
    }
    // A null pixmap reports 0 x 0, so a canvas without a layer takes the rebuild path on the first
    // stroke. Once the sizes agree, later changes go through sync.
    if (m_canvas.layer().size() != m_image.size())
        m_canvas.rebuild(m_stack, m_image.size().isEmpty() ? QSize(1, 1) : m_image.size(), 1.0);
    else
        m_canvas.sync(m_stack);
}

// ---- drawing ----

void EditorWindow::beginStroke(const QPoint& ip)
{
    // value() gives a null pointer for an index out of range, so with no tools a press draws
    // nothing.
    Tool* tool = m_tools.value(m_activeTool);
    if (!tool)
        return;
    ensureLiveLayer();
    m_liveLayer.fill(Qt::transparent);
    {
        // The inner block ends the painter before the layer is cropped or replaced; a pixmap must
        // not be swapped out while a painter is active on it.
        QPainter p(&m_liveLayer);
        p.setRenderHint(QPainter::Antialiasing);
        tool->drawStart(ip, p);
    }
    // A one-shot tool is finished by the press alone. m_drawing stays false, so the move and
    // release that follow return early in moveStroke and endStroke.
    if (tool->isOneShot()) {
        StrokeData data = StrokeData::crop(m_liveLayer);
        m_liveLayer = QPixmap();
        // A layer with nothing drawn on it gives no stroke, so undo never has a step without a
        // visible effect.
        if (!data.isEmpty())
            m_stack.push(std::make_shared<EditorStroke>(std::move(data), tool->id()));
        update();
        return;
    }
    m_drawing = true;
    // The tool is remembered for the whole stroke, so changing the active tool during a drag does
    // not change which one finishes it.
    m_drawingTool = tool;
    update();
}

void EditorWindow::moveStroke(const QPoint& ip)
{
    if (!m_drawing || !m_drawingTool)
        return;
    // The layer is wiped on each move and the tool draws its whole shape again. A box dragged out
    // to 50,50 and back to 30,30 thus leaves no trace of the larger one.
    m_liveLayer.fill(Qt::transparent);
    {
        QPainter p(&m_liveLayer);
        p.setRenderHint(QPainter::Antialiasing);
        m_drawingTool->drawMove(ip, p);
    }
    update();
}

void EditorWindow::endStroke(const QPoint& ip)
{
    if (!m_drawing || !m_drawingTool)
        return;
    Tool* tool = m_drawingTool;
    m_liveLayer.fill(Qt::transparent);
    {
        QPainter p(&m_liveLayer);
        p.setRenderHint(QPainter::Antialiasing);
        tool->drawEnd(ip, p);
    }
    StrokeData data = StrokeData::crop(m_liveLayer);
    // The drawing state is cleared before the push, whose change signal rebuilds the committed
    // layer. The stroke is therefore not live and committed at once, and composeResult cannot draw
    // it twice.
    m_liveLayer = QPixmap();
    m_drawing = false;
    m_drawingTool = nullptr;
    if (!data.isEmpty())
        m_stack.push(std::make_shared<EditorStroke>(std::move(data), tool->id()));
    update();
}

// ---- the text tool's inline editor ----

void EditorWindow::spawnTextEditor(const QPoint& wp, const QPoint& ip)
{
    // Text still open elsewhere is committed first, so there is at most one field at a time.
    commitText();
    Tool* tool = m_tools.value(m_activeTool);
    auto* line = new QLineEdit(this);
    line->setObjectName(QStringLiteral("EditorTextInput"));
    QFont f = font();
    // Scaled by the zoom so the typed text looks as large as it will on the picture: 18 px at zoom
    // 0.5 gives 9. At 0.25, 4.5 rounds to 5 and the lower limit raises it to 6.
    f.setPixelSize(std::max(6, int(std::lround(m_fontPx * m_zoom))));
    line->setFont(f);
    line->setFrame(false);
    line->setTextMargins(0, 0, 0, 0);
    const QColor c = tool ? tool->color() : QColor(0xFF, 0x3B, 0x30);
    line->setStyleSheet(QStringLiteral("QLineEdit#EditorTextInput{color:%1;background:rgba(0,0,0,0.20);"
                                       "border:1px dashed %1;padding:0px;margin:0px;}")
                            .arg(c.name()));
    // Moved one pixel up and left to make up for the field's 1 px border.
    line->move(wp - QPoint(1, 1));
    // Twelve times the font size, but at least 160: an 18 px font gives 216, a 9 px font would
    // give 108 and so gets 160. The height is asked for after font and style are set, as both
    // affect it.
    line->resize(std::max(160, f.pixelSize() * 12), line->sizeHint().height());
    line->installEventFilter(this);
    line->show();
    line->setFocus(Qt::OtherFocusReason);
    m_textEditor = line;
    // Kept in image coordinates, so the text lands on the same spot of the picture even if the
    // view is zoomed or panned before the commit.
    m_textImagePoint = ip;
    // Enter, or leaving the field, commits.
    connect(line, &QLineEdit::editingFinished, this, &EditorWindow::commitText);
}

// Does nothing without an open field, so actions such as copy, pin and save can call it first
// without checking.
void EditorWindow::commitText()
{
    if (!m_textEditor)
        return;
    const QString text = m_textEditor->text();
    // The text is read before the field is given up. Removing the field before drawing also means
    // a loss of focus cannot start a second commit of the same text.
    cancelText();
    Tool* tool = nullptr;
    for (Tool* t : std::as_const(m_tools))
        if (t->id() == QLatin1String("text"))
            tool = t;
    // Blank text leaves no stroke. Other text is passed on with its outer spaces, since trimmed()
    // only serves the test.
    if (!tool || text.trimmed().isEmpty())
        return;
    // The text is lent to the tool as a property for this one drawStart call and emptied
    // afterwards, so it does not linger for a later draw.
    tool->setProperty("inlineText", text);
    tool->setProperty("fontPx", m_fontPx);
    // Drawn on a layer of its own, so m_liveLayer is left as it is.
    QPixmap layer = transparentLayer(m_image.size());
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        tool->drawStart(m_textImagePoint, p);
    }
    tool->setProperty("inlineText", QString());
    StrokeData data = StrokeData::crop(layer);
    if (!data.isEmpty())
        m_stack.push(std::make_shared<EditorStroke>(std::move(data), tool->id()));
    update();
}

void EditorWindow::cancelText()
{
    QLineEdit* line = m_textEditor;
    if (!line)
        return;
    // The pointer is cleared and the signals are cut before hide(): hiding a focused field makes
    // it lose focus, which emits editingFinished and would commit the text being cancelled.
    m_textEditor = nullptr;
    line->disconnect(this);
    line->removeEventFilter(this);
    line->hide();
    // Deleted later and not at once, because this can run inside the field's own key event or
    // signal.
    line->deleteLater();
    if (isVisible())
        setFocus(Qt::OtherFocusReason);
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textEditor && event->type() == QEvent::KeyPress) {
        // Handled here so the keys do not travel on to the window (where
        // Enter copies and Escape leaves edit mode).
        switch (static_cast<QKeyEvent*>(event)->key()) {
        // Returning true consumes the key, so the field itself never sees Enter or Escape. Other
        // keys go on to it as usual.
        case Qt::Key_Escape: cancelText(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: commitText(); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the result and the questions ----

QPixmap EditorWindow::composeResult() const
{
    // Without a picture the result is one transparent pixel and not a null pixmap.
    QPixmap out(m_image.size().isEmpty() ? QSize(1, 1) : m_image.size());
    out.setDevicePixelRatio(1.0);
    out.fill(Qt::transparent);
    if (m_image.isNull())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(0, 0, m_image);
    if (hasUnsavedEdits())
        p.drawPixmap(0, 0, m_canvas.layer());
    // A stroke still under the mouse is part of the result, so the result matches what has been
    // drawn so far.
    if (m_drawing)
        p.drawPixmap(0, 0, m_liveLayer);
    // Ended by hand because the painter would otherwise still be active on the pixmap while it is
    // returned.
    p.end();
    return out;
}

// The canvas base holds strokes that can no longer be undone, so the answer can stay true after
// the user has undone every step left on the stack.
bool EditorWindow::hasUnsavedEdits() const
{
    return m_stack.appliedCount() > 0 || !m_canvas.base().isNull();
}

// The hook receives only the text. The buttons are plain ints because the header only
// forward-declares QMessageBox. Any answer other than yesButton counts as no, including closing
// the dialog.
bool EditorWindow::ask(const QString& title, const QString& text, int yesButton, int noButton, int defaultButton)
{
    if (questionHook())
        return questionHook()(text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::StandardButtons(yesButton | noButton),
                    this);
    box.setDefaultButton(QMessageBox::StandardButton(defaultButton));
    ui::keepAbovePins(&box);
    return box.exec() == yesButton;
}

bool EditorWindow::maybeDiscardEdits()
{
    // Half-typed text becomes a stroke first, so it counts as an edit to ask about. A true result
    // clears nothing; that is left to the caller.
    commitText();
    if (!hasUnsavedEdits())
        return true;
    return ask(tr("未保存的编辑"), tr("当前图片有未保存的标注，切换后将丢失。\n是否继续？"), QMessageBox::Discard,
               QMessageBox::Cancel, QMessageBox::Cancel);
}

void EditorWindow::importAnnotationLayers(const QList<QPixmap>& layers)
{
    if (layers.isEmpty() || m_image.isNull())
        return;
    // Each layer is pushed by itself, so undo takes back one annotation at a time. Blank layers
    // are skipped, yet edit mode follows even if all were blank.
    for (const QPixmap& layer : layers) {
        StrokeData data = StrokeData::crop(layer);
        if (!data.isEmpty())
            m_stack.push(std::make_shared<EditorStroke>(std::move(data), QStringLiteral("ai-annotate")));
    }
    setViewMode(Edit);
}

// The null check is needed here too, since the layers are rendered at the picture's size before
// importAnnotationLayers makes its own check.
void EditorWindow::importAiAnnotations(const QList<AiAnnotateLayer::Annotation>& annotations)
{
    if (annotations.isEmpty() || m_image.isNull())
        return;
    QList<QPixmap> layers;
    layers.reserve(annotations.size());
    for (const AiAnnotateLayer::Annotation& a : annotations)
        layers.append(AiAnnotateLayer::renderAnnotationAsLayer(a, m_image.size()));
    importAnnotationLayers(layers);
}

// ---- file actions ----

void EditorWindow::doCopyToClipboard()
{
    commitText();
    ClipboardService::instance().setImage(composeResult());
    ToastNotification::notify(tr("Tessary · 已复制"), tr("带标注图已复制到剪贴板"), 3500);
}

void EditorWindow::doPin()
{
    commitText();
    Q_EMIT pinRequested(composeResult());
    ToastNotification::notify(tr("Tessary · 已钉到桌面"), tr("已生成桌面贴图，查看器保持打开"), 3500);
}

void EditorWindow::doSaveAs()
{
    commitText();
    QString suggested;
    if (m_path.isEmpty()) {
        suggested = QStringLiteral("%1/Tessary_Editor_%2.png")
                        .arg(ConfigManager::instance().saveDirFor(ConfigManager::Annotated),
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    } else {
        // completeBaseName drops only the last suffix: "photo.v2.jpg" suggests
        // "photo.v2_edited.png" in the same folder, so the source file's own name is not offered.
        const QFileInfo info(m_path);
        suggested = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_edited.png");
    }
    const QString chosen =
        ui::askSaveFileName(this, tr("另存为"), suggested, CaptureManager::imageSaveFilter());
    if (chosen.isEmpty())
        return;
    QString error;
    // Saving changes neither m_path nor the stack: the window stays on the picture it was showing,
    // and its strokes can still be undone.
    if (!writeImageWhole(composeResult().toImage(), chosen, -1, &error)) {
        ToastNotification::notify(tr("Tessary · 保存失败"), QStringLiteral("%1\n%2").arg(chosen, error), 5000);
        return;
    }
    ToastNotification::notify(tr("Tessary · 已保存"), QFileInfo(chosen).fileName(), 3500);
}

void EditorWindow::doOpenFile()
{
    // Asked before the file dialog opens. Agreeing clears nothing yet, so cancelling the file
    // dialog afterwards keeps the annotations.
    if (!maybeDiscardEdits())
        return;
    const QString start = m_path.isEmpty() ? ConfigManager::instance().saveDirFor(ConfigManager::Screenshot)
                                           : QFileInfo(m_path).absolutePath();
    const QString chosen = ui::askOpenFileName(this, tr("打开图片"), start, imageOpenFilter());
    if (chosen.isEmpty())
        return;
    // A video goes to the desktop's default player, and the window keeps its current picture.
    if (isVideoSuffix(chosen)) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(chosen)))
            ToastNotification::notify(tr("Tessary · 无法打开"),
                                      tr("系统没有可播放 %1 的程序").arg(QFileInfo(chosen).suffix().toUpper()), 3500);
        return;
    }
    QString error;
    bool refused = false;
    // The file is read before anything in the window changes, so a failure leaves the current
    // picture and strokes in place.
    const QImage image = editor::readImage(chosen, &error, &refused);
    if (image.isNull()) {
        ToastNotification::notify(tr("Tessary · 打开失败"),
                                  refused ? error : tr("%1 —— %2").arg(QFileInfo(chosen).fileName(), error),
                                  3500);
        return;
    }
    loadImage(QPixmap::fromImage(image), chosen);
    scanSiblingImages();
    layoutBars();
    update();
}

void EditorWindow::deleteCurrentToTrash()
{
    if (m_path.isEmpty())
        return;
    const QString gone = m_path;
    const QString name = QFileInfo(gone).fileName();
    // The only question asked here; annotations get none of their own, since they go with the
    // picture.
    if (!ask(tr("删除到回收站"), tr("将「%1」移到回收站？").arg(name), QMessageBox::Yes, QMessageBox::Cancel,
             QMessageBox::Yes))
        return;
    stopAnimation();
    if (!QFile::moveToTrash(gone)) {
        ToastNotification::notify(tr("Tessary · 删除失败"), name, 3500);
        return;
    }
    ToastNotification::notify(tr("Tessary · 已删除"), tr("「%1」已移到回收站").arg(name), 3500);
    int at = m_currentIndex;
    // Without a valid current index the playlist is left whole and the search below starts at its
    // first entry.
    if (at >= 0 && at < m_playlist.size())
        m_playlist.removeAt(at);
    else
        at = 0;
    // The window never goes on showing the deleted file: the entry that took
    // its place or a later one, else an earlier one; none readable closes it.
    QList<int> order;
    // With a, b, c, d, e and c deleted, at is 2 and the list is a, b, d, e: this loop gives d, e
    // and the next one b, a. If the last entry was deleted, only the backward loop finds anything.
    for (int i = at; i < m_playlist.size(); ++i)
        order << i;
    for (int i = std::min(at, int(m_playlist.size())) - 1; i >= 0; --i)
        order << i;
    for (int i : std::as_const(order)) {
        const QImage image = editor::readImage(m_playlist.at(i));
        // An unreadable entry is passed over but stays in the playlist.
        if (image.isNull())
            continue;
        m_currentIndex = i;
        m_strip->setPaths(m_playlist);
        m_strip->setCurrentIndex(i);
        loadImage(QPixmap::fromImage(image), m_playlist.at(i));
        layoutBars();
        return;
    }
    // Nothing left to show; the deleted image's annotations go with it.
    m_stack.clear();
    m_closeConfirmed = true;
    close();
}

void EditorWindow::locateInExplorer()
{
    if (m_path.isEmpty())
        return;
    // Opens the folder that holds the file. Started detached, so the file manager does not depend
    // on this process.
    QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(m_path).absolutePath()});
}

// ---- context menu ----

void EditorWindow::showContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    // Each arg() call fills the lowest numbers still open: the first takes %1 to %3, the 12
    // becomes %4 and the last call takes %5 to %7. The order of the calls therefore matters.
    menu.setStyleSheet(
        QStringLiteral("QMenu{background:%1;color:%2;border:1px solid %3;border-radius:6px;padding:4px 0;"
                       "font-size:%4px;}"
                       "QMenu::item{padding:6px 24px 6px 14px;margin:0 4px;border-radius:4px;}"
                       "QMenu::item:selected{background:%5;color:%6;}"
                       "QMenu::item:disabled{color:%7;}"
                       "QMenu::separator{height:1px;background:%3;margin:4px 8px;}")
            .arg(ui::Color::SurfaceRaised.name(), ui::Color::TextPrimary.name(), ui::Color::Border.name())
            .arg(12)
            .arg(ui::Color::BrandBright.name(), ui::Color::SurfaceBase.name(), ui::Color::TextDisabled.name()));
    menu.addAction(tr("打开图片…"), this, &EditorWindow::doOpenFile);
    menu.addSeparator();
    // Stepping needs at least two pictures; with fewer, both entries are shown disabled.
    const bool browse = m_playlist.size() >= 2;
    menu.addAction(tr("上一张"), this, [this] { navigateRelative(-1); })->setEnabled(browse);
    menu.addAction(tr("下一张"), this, [this] { navigateRelative(+1); })->setEnabled(browse);
    menu.addSeparator();
    menu.addAction(tr("顺时针旋转"), this, [this] { rotateBy(90); });
    menu.addAction(tr("逆时针旋转"), this, [this] { rotateBy(-90); });
    menu.addSeparator();
    menu.addAction(tr("适应窗口"), this, [this] {
        fitToWindow();
        update();
    });
    menu.addAction(tr("实际大小 1:1"), this, [this] { setZoom(1.0); });
    menu.addAction(tr("编辑标注"), this, [this] { setViewMode(Edit); });
    menu.addSeparator();
    menu.addAction(tr("复制到剪贴板"), this, &EditorWindow::doCopyToClipboard);
    menu.addAction(tr("另存为…"), this, &EditorWindow::doSaveAs);
    menu.addAction(tr("钉到桌面"), this, &EditorWindow::doPin);
    // A picture without a file behind it has nothing to locate or delete, so these entries are
    // left out.
    if (!m_path.isEmpty()) {
        menu.addSeparator();
        menu.addAction(tr("在资源管理器中定位"), this, &EditorWindow::locateInExplorer);
        menu.addAction(tr("删除到回收站"), this, &EditorWindow::deleteCurrentToTrash);
    }
    menu.addSeparator();
    menu.addAction(tr("关闭"), this, &QWidget::close);
    // Blocks until the menu closes, which is why the menu can live on the stack.
    menu.exec(globalPos);
}

}  // namespace tessary
