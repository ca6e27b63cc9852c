/*
 * Draws strokes and text over a whole screen and keeps them as commands that can be undone. A
 * press starts a stroke on the transparent active layer, moves repaint it there, and the release
 * pushes it as a command onto m_stack, whose change signal brings m_canvas up to date. Text is
 * typed in a small line editor first and then becomes a command, or changes an existing one in
 * place. startOnScreen must set the geometry before it builds the layers, because their size comes
 * from the widget. Cursor, toolbar and mouse handling all follow the same mode flags and stroke
 * tool.
 */
#include "annotate/annotateoverlay.h"

#include "annotate/strokedata.h"
#include "annotate/tool.h"
#include "annotate/tooltable.h"
#include "core/logging.h"
#include "platform/screencaptureservice.h"
#include "platform/winquery.h"
#include "ui/palette.h"
#include "ui/toastnotification.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// One finished stroke. It keeps the tool's final paint calls as vector data
// rather than a copy of the full-screen layer, so hundreds of strokes on a
// large screen cost a few megabytes, not gigabytes.
class StrokeCommand : public Command {
public:
    // The data comes from StrokeData::record when a stroke is released, or from StrokeData::crop
    // when a one-shot tool finishes at the press.
    StrokeCommand(StrokeData data, QString toolId) : m_data(std::move(data)), m_toolId(std::move(toolId)) {}
    QString id() const override { return m_toolId; }
    void apply(QPainter& painter) const override { m_data.paint(painter); }
    qint64 byteSize() const { return m_data.byteSize(); }

private:
    StrokeData m_data;
    QString m_toolId;
};

}  // namespace

// ---- commands ----

TextCommand::TextCommand(const QPoint& pos, const QString& text, int pixelSize, const QColor& color,
                         const QFont& font)
    : pos(pos), text(text), pixelSize(pixelSize), color(color), font(font)
{
}

QString TextCommand::id() const
{
    return QStringLiteral("text");
}

QFont TextCommand::sizedFont() const
{
    // Both apply and hitBox measure with this font, so the clickable area follows the drawn text.
    // A size of zero or less keeps the font's own size, since setPixelSize needs a positive value.
    QFont f = font;
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    return f;
}

void TextCommand::apply(QPainter& painter) const
{
    // The command is hidden while its text is open in the editor, or the words would show twice.
    // Text emptied by an edit stays on the stack and simply draws nothing.
    if (hidden || text.isEmpty())
        return;
    const QFont f = sizedFont();
    // Save and restore give the caller its painter back with its old font and pen.
    painter.save();
    painter.setFont(f);
    painter.setPen(color);
    // Lines up with the text as it stood in the editor (its frame and padding).
    painter.drawText(QPoint(pos.x() + 5, pos.y() + 1 + QFontMetrics(f).ascent()), text);
    painter.restore();
}

QRect TextCommand::hitBox() const
{
    const QFontMetrics fm(sizedFont());
    // The minimum of 12 keeps very narrow text clickable. Text 5 wide and 20 high at (100, 50)
    // gives a box at (101, 49) of 20 by 24.
    const int w = std::max(12, fm.horizontalAdvance(text));
    const int h = fm.height();
    return QRect(pos.x() + 1, pos.y() - 1, w + 8, h + 4);
}

QString ClearCommand::id() const
{
    return QStringLiteral("clear");
}

void ClearCommand::apply(QPainter& painter) const
{
    // Composition mode Clear really erases pixels; filling with transparent in the normal mode
    // would leave the picture as it was. As the clear is itself a command, undo brings the earlier
    // drawing back.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(painter.window(), Qt::transparent);
    painter.restore();
}

// ---- overlay ----

namespace {

// While this is empty, startOnScreen asks winquery instead.
AnnotateOverlay::CompositorCheck g_compositorCheck;
constexpr int kNoCompositorToastMs = 6000;

}  // namespace

void AnnotateOverlay::setCompositorCheck(CompositorCheck check) { g_compositorCheck = std::move(check); }

QString AnnotateOverlay::noCompositorTitle() { return tr("Tessary · 屏幕批注"); }

QString AnnotateOverlay::noCompositorText()
{
    return tr("没有运行合成管理器：在打开时定格的桌面画面上批注。在实时桌面上批注和“指针”穿透模式需要合成管理器（如 picom）。");
}

// The order is part of the key bindings: key 1 picks the first entry and key 6 the last, and
// m_colorIndex indexes this array.
const QColor AnnotateOverlay::kPresetColors[kPresetCount] = {
    QColor(0xFF, 0x3B, 0x30), QColor(0xFF, 0x9F, 0x45), QColor(0xFF, 0xD6, 0x2E),
    QColor(0x34, 0xC7, 0x59), QColor(0x3B, 0x82, 0xF6), QColor(0xFF, 0xFF, 0xFF),
};

AnnotateOverlay::AnnotateOverlay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AnnotateOverlay"));
    // The overlay has to stay above other windows and have no frame, so that its area matches the
    // screen geometry it is given.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
    // The overlay deletes itself once it is closed, so a pointer to it must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setAttribute(Qt::WA_MouseTracking, true);
    setFocusPolicy(Qt::StrongFocus);

    // Every tool of the bar but the pointer and the text draws strokes.
    for (AnnotateTool tool : AnnotateToolbar::allTools()) {
        if (tool == AnnotateTool::Pointer || tool == AnnotateTool::Text)
            continue;
        // The overlay is the parent of its tools. A tool that cannot be created is left out of the
        // map, and currentStrokeTool then returns null for it.
        if (Tool* t = createTool(AnnotateToolbar::toolId(tool), this))
            m_strokeTools.insert(tool, t);
    }

    // A command that falls off the stack stays in the picture, in the base layer.
    connect(&m_stack, &CommandStack::dropped, this,
            [this](const std::shared_ptr<Command>& command) { m_canvas.bake(command); });
    // Pushes, undo and redo reach the picture through this signal. Code that alters a command in
    // place has to call rebuildCommitted itself, as the stack does not notice.
    connect(&m_stack, &CommandStack::changed, this, [this] {
        m_canvas.sync(m_stack);
        update();
    });
}

AnnotateOverlay::~AnnotateOverlay() = default;

void AnnotateOverlay::startOnScreen(QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The native window must exist before it is shown, otherwise windowHandle() is null and the
    // screen could not be assigned.
    create();
    if (windowHandle() && screen)
        windowHandle()->setScreen(screen);
    if (screen)
        setGeometry(screen->geometry());

    const bool composited = g_compositorCheck ? g_compositorCheck() : winquery::compositingManagerRunning();
    if (!composited && screen) {
        // Taken before any window of the overlay is on the screen.
        const ScreenGrab grab =
            ScreenCaptureService::instance().grabScreenContaining(screen->geometry().center(), false);
        m_still = QPixmap::fromImage(grab.image);
        m_still.setDevicePixelRatio(grab.devicePixelRatio);
    }

    // This comes after setGeometry, because the layers take their pixel size from the widget's
    // current size.
    ensureLayers();
    show();
    raise();

    // The bar is built and connected once; a second start reuses it, so a click does not run its
    // handler twice.
    if (!m_toolbar) {
        m_toolbar = new AnnotateToolbar(this);
        connect(m_toolbar, &AnnotateToolbar::toolSelected, this, &AnnotateOverlay::applyTool);
        // A click on the swatch steps to the next preset and wraps around: from index 5 of 6 it
        // goes to (5 + 1) % 6 = 0.
        connect(m_toolbar, &AnnotateToolbar::colorClicked, this,
                [this] { applyColorIndex((m_colorIndex + 1) % kPresetCount); });
        connect(m_toolbar, &AnnotateToolbar::colorSelected, this, &AnnotateOverlay::applyColorIndex);
        connect(m_toolbar, &AnnotateToolbar::thinner, this, [this] { stepThickness(-2); });
        connect(m_toolbar, &AnnotateToolbar::thicker, this, [this] { stepThickness(+2); });
        connect(m_toolbar, &AnnotateToolbar::undoRequested, &m_stack, &CommandStack::undo);
        connect(m_toolbar, &AnnotateToolbar::redoRequested, &m_stack, &CommandStack::redo);
        connect(m_toolbar, &AnnotateToolbar::clearRequested, this, &AnnotateOverlay::clearCanvas);
        connect(m_toolbar, &AnnotateToolbar::exitRequested, this, &AnnotateOverlay::close);
        AnnotateToolbar* bar = m_toolbar;
        // The lambda holds its own pointer because closeEvent sets m_toolbar to null. Naming the
        // bar as context also ends the connection when the bar is destroyed.
        connect(&m_stack, &CommandStack::changed, bar, [this, bar] {
            bar->setUndoRedoEnabled(m_stack.canUndo(), m_stack.canRedo());
        });
        m_toolbar->setColorSwatch(currentPresetColor());
        m_toolbar->setThickness(m_thickness);
        m_toolbar->setColorPalette(QList<QColor>(std::begin(kPresetColors), std::end(kPresetColors)));
    }
    positionToolbar();
    m_toolbar->show();
    m_toolbar->raise();

    if (isOverStill()) {
        for (const AnnotateToolbar::ToolButton& tb : m_toolbar->toolButtons()) {
            if (tb.tool == AnnotateTool::Pointer) {
                tb.button->setEnabled(false);
                tb.button->setToolTip(noCompositorText());
            }
        }
        qCInfo(txUi) << "Screen annotation · no compositing manager · drawing over a still of the screen";
        ToastNotification::notify(noCompositorTitle(), noCompositorText(), kNoCompositorToastMs);
    }

    // Starting "in pointer mode" makes the first tool go through the whole path
    // of leaving it: raised, activated, focused.
    m_passthrough = true;
    applyTool(AnnotateTool::Pen);
}

void AnnotateOverlay::positionToolbar()
{
    if (!m_toolbar)
        return;
    // The bar gets its final size first, since centring needs the real width. On a screen starting
    // at x 1920 and 1920 wide, a bar 600 wide lands at 1920 + 660 = 2580.
    m_toolbar->resize(m_toolbar->sizeHint());
    const int w = m_toolbar->width();
    if (QScreen* s = screen()) {
        const QRect g = s->geometry();
        m_toolbar->move(g.left() + (g.width() - w) / 2, g.top() + 16);
    } else {
        m_toolbar->move((width() - w) / 2, 16);
    }
}

qreal AnnotateOverlay::layerRatio() const
{
    return devicePixelRatioF();
}

QSize AnnotateOverlay::deviceSize() const
{
    // Layers are sized in device pixels and rounded, not cut off: 1707 by 960 at a ratio of 1.5
    // gives 2561 by 1440.
    const qreal dpr = layerRatio();
    return QSize(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
}

void AnnotateOverlay::ensureLayers()
{
    rebuildCommitted();
    beginActiveLayer();
}

void AnnotateOverlay::rebuildCommitted()
{
    m_canvas.rebuild(m_stack, deviceSize(), layerRatio());
}

void AnnotateOverlay::beginActiveLayer()
{
    // A new pixmap has undefined content, so it must be filled before use. The pixel ratio lets
    // the tools paint in widget coordinates.
    m_activeLayer = QPixmap(deviceSize());
    m_activeLayer.setDevicePixelRatio(layerRatio());
    m_activeLayer.fill(Qt::transparent);
}

// Every call repaints the whole shape on a cleared layer. Clearing only the
// area the stroke can reach (its points, widened by the pen and an arrow head)
// keeps a move on a 4K screen from wiping 33 MB each time.
void AnnotateOverlay::paintOnActive(const QPoint& pos, const std::function<void(QPainter&)>& paint)
{
    // The rectangle is one pixel large on purpose: an empty one would count as null and the bounds
    // would start over. The bounds only grow during a stroke, so the places where an earlier,
    // larger shape stood are cleared as well.
    const QRect here(pos, QSize(1, 1));
    m_gestureBounds = m_gestureBounds.isNull() ? here : m_gestureBounds.united(here);
    // With a width of 6 and an effective width of 6 the margin is max(24, 8) + 6 + 4 = 34. A tool
    // that paints further out than this would leave traces behind when the shape moves.
    const int margin = m_drawingTool ? std::max(4 * m_drawingTool->width(), 8)
                                           + std::max(m_drawingTool->effectiveWidth(), 0) + 4
                                     : 0;
    const QRect reach = m_drawingTool ? m_gestureBounds.adjusted(-margin, -margin, margin, margin) : rect();
    QPainter painter(&m_activeLayer);
    // Source mode replaces the pixels with transparent ones; the default mode would blend and
    // erase nothing. The mode is set back before the tool paints.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(reach, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paint(painter);
    painter.end();
    update(reach);
}

qint64 AnnotateOverlay::heldBytes() const
{
    qint64 bytes = m_canvas.byteSize();
    // Widening the first factor to 64 bits keeps the product of width, height and bytes per pixel
    // from overflowing an int.
    if (!m_still.isNull())
        bytes += qint64(m_still.width()) * m_still.height() * (m_still.depth() / 8);
    if (!m_activeLayer.isNull())
        bytes += qint64(m_activeLayer.width()) * m_activeLayer.height() * (m_activeLayer.depth() / 8);
    for (const auto& command : m_stack.commands()) {
        if (auto* stroke = dynamic_cast<const StrokeCommand*>(command.get()))
            bytes += stroke->byteSize();
        else
            bytes += qint64(sizeof(TextCommand));
    }
    return bytes;
}

// ---- tools and modes ----

void AnnotateOverlay::applyTool(AnnotateTool tool)
{
    // Over a still the desktop under the pointer is not what the user sees.
    if (tool == AnnotateTool::Pointer && isOverStill()) {
        // The mode stays as it was, so the bar is set back to the tool that is still in use.
        if (m_toolbar)
            m_toolbar->setActiveTool(m_textMode ? AnnotateTool::Text : m_strokeTool);
        return;
    }
    m_textMode = (tool == AnnotateTool::Text);
    // Choosing text or the pointer leaves m_strokeTool alone, so the last stroke tool is
    // remembered.
    if (tool != AnnotateTool::Text && tool != AnnotateTool::Pointer)
        m_strokeTool = tool;
    setPassthrough(tool == AnnotateTool::Pointer);
    if (m_toolbar) {
        m_toolbar->setActiveTool(tool);
        m_toolbar->setThickness(m_textMode ? m_textSize : m_thickness);
    }
    // The cursor depends on both m_textMode and m_passthrough, so it is refreshed only after the
    // two are set.
    refreshCursor();
    update();
}

void AnnotateOverlay::applyColorIndex(int index)
{
    m_colorIndex = std::clamp(index, 0, kPresetCount - 1);
    if (m_toolbar)
        m_toolbar->setColorSwatch(currentPresetColor());
    // An open editor changes colour at once, and commitText later reads the same index. The brush
    // cursor needs no refresh because its rings are always black and white.
    if (m_liveEditor)
        styleTextEditor(m_liveEditor, currentPresetColor());
    update();
}

void AnnotateOverlay::stepThickness(int delta)
{
    if (m_textMode) {
        // Text size and stroke width are separate values with their own limits: text at 95 stepped
        // by 2 stops at 96, and a stroke never gets thinner than 1.
        m_textSize = std::clamp(m_textSize + delta, 10, 96);
        if (m_toolbar)
            m_toolbar->setThickness(m_textSize);
        if (m_liveEditor)
            resizeTextEditor(m_liveEditor);
    } else {
        m_thickness = std::clamp(m_thickness + delta, 1, 60);
        if (m_toolbar)
            m_toolbar->setThickness(m_thickness);
        // The brush cursor shows the stroke width, so it has to be drawn again.
        refreshCursor();
    }
    update();
}

void AnnotateOverlay::clearCanvas()
{
    // With nothing applied there is nothing to erase, and a clear would only add an undo step
    // without effect.
    if (m_stack.appliedCount() > 0)
        m_stack.push(std::make_shared<ClearCommand>());
}

void AnnotateOverlay::setPassthrough(bool on)
{
    // Raising and activating happen only on the change out of pointer mode; switching between
    // drawing tools stops here and leaves the focus alone.
    if (m_passthrough == on)
        return;
    m_passthrough = on;
    if (!on) {
        raise();
        activateWindow();
        // The platform call answers false here; Qt's activation above does the work.
        winquery::activateWindow(quint64(winId()));
        setFocus(Qt::OtherFocusReason);
    }
    // Raising the overlay can put it above its toolbar, so the bar is brought to the front again.
    if (m_toolbar)
        m_toolbar->raise();
    update();
}

void AnnotateOverlay::togglePassthrough()
{
    if (m_passthrough)
        applyTool(m_textMode ? AnnotateTool::Text : m_strokeTool);
    else
        applyTool(AnnotateTool::Pointer);
}

AnnotateTool AnnotateOverlay::currentTool() const
{
    // Pointer mode is checked first, because m_strokeTool still names a drawing tool while the
    // pointer is active.
    if (m_passthrough)
        return AnnotateTool::Pointer;
    if (m_textMode)
        return AnnotateTool::Text;
    return m_strokeTool;
}

Tool* AnnotateOverlay::currentStrokeTool() const
{
    return m_strokeTools.value(m_strokeTool, nullptr);
}

QColor AnnotateOverlay::currentPresetColor() const
{
    return kPresetColors[std::clamp(m_colorIndex, 0, kPresetCount - 1)];
}

void AnnotateOverlay::applyToolProps()
{
    Tool* tool = currentStrokeTool();
    if (!tool)
        return;
    tool->setColor(currentPresetColor());
    tool->setWidth(m_thickness);
}

void AnnotateOverlay::refreshCursor()
{
    if (m_passthrough) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (m_textMode) {
        setCursor(Qt::IBeamCursor);
        return;
    }
    if (m_strokeTool == AnnotateTool::Pen || m_strokeTool == AnnotateTool::Highlighter) {
        // The tool must know the current width before it is asked for its effective width.
        applyToolProps();
        Tool* tool = currentStrokeTool();
        const int size = tool ? tool->effectiveWidth() : m_thickness;
        const double dpr = screen() ? screen()->devicePixelRatio() : devicePixelRatioF();
        setCursor(brushCursor(size, dpr, m_strokeTool == AnnotateTool::Highlighter));
        return;
    }
    setCursor(Qt::CrossCursor);
}

QCursor AnnotateOverlay::brushCursor(int size, double dpr, bool filled)
{
    int ring = int(std::lround(2.0 * dpr));
    // The ring stays between 8 and 64 before scaling. At ratio 1 a size of 4 gives d = 8, ring = 2
    // and side = 12, with the hot spot at (6, 6).
    const int d = std::max(1, int(std::lround(std::clamp(size, 8, 64) * dpr)));
    int side;
    if (ring < 2) {
        ring = 1;
        side = d + 2;
    } else {
        side = d + 2 * ring;
    }
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF circle(ring, ring, d, d);
        if (filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 38));
            p.drawEllipse(circle);
        }
        p.setBrush(Qt::NoBrush);
        // A dark and a light ring, so the cursor shows on any background.
        p.setPen(QPen(QColor(0, 0, 0, 170), std::max(2.0 * dpr, 2.0), Qt::SolidLine, Qt::SquareCap,
                      Qt::BevelJoin));
        p.drawEllipse(circle);
        p.setPen(QPen(QColor(255, 255, 255, 230), std::max(dpr, 1.0)));
        p.drawEllipse(circle);
        // Below 8 the ring no longer shrinks with the stroke, so a dot marks the exact centre.
        if (size <= 7) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 230));
            p.drawEllipse(QPointF(side / 2.0, side / 2.0), dpr, dpr);
        }
    }
    return QCursor(pm, side / 2, side / 2);
}

// ---- painting and pointer ----

void AnnotateOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (isOverStill())
        p.drawPixmap(rect(), m_still);
    else
        // Never a fully transparent pixel, so the window keeps the pointer.
        p.fillRect(rect(), QColor(0, 0, 0, 1));
    p.setRenderHint(QPainter::Antialiasing, true);
    if (!m_canvas.layer().isNull())
        p.drawPixmap(0, 0, m_canvas.layer());
    // The running stroke is not in the committed layer yet, so it is laid on top until the
    // release.
    if (m_drawing && !m_activeLayer.isNull())
        p.drawPixmap(0, 0, m_activeLayer);
}

void AnnotateOverlay::mousePressEvent(QMouseEvent* event)
{
    if (m_passthrough || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (m_textMode) {
        // A click on existing text opens that text again; elsewhere the null result makes
        // spawnTextEditor start a new one.
        const std::shared_ptr<Command> hit = hitTestText(pos);
        spawnTextEditor(pos, hit);
        return;
    }
    Tool* tool = currentStrokeTool();
    if (!tool) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Picking a colour only changes m_colorIndex, so the tool receives colour and width here,
    // before its first paint.
    applyToolProps();
    beginActiveLayer();
    // Both are set before paintOnActive, which takes its margin from the tool and starts the
    // bounds of the new stroke from null.
    m_drawingTool = tool;
    m_gestureBounds = QRect();
    paintOnActive(pos, [&](QPainter& p) { tool->drawStart(pos, p); });
    m_drawing = true;
    // A one-shot tool is finished at the press. Its pixels are cropped from the active layer, and
    // with m_drawing false the following move and release go to the base class.
    if (tool->isOneShot()) {
        m_stack.push(std::make_shared<StrokeCommand>(StrokeData::crop(m_activeLayer), tool->id()));
        m_activeLayer = QPixmap();
        m_drawing = false;
        m_drawingTool = nullptr;
    }
    update();
}

void AnnotateOverlay::mouseMoveEvent(QMouseEvent* event)
{
    Tool* tool = m_drawingTool;
    if (!m_drawing || !tool || m_activeLayer.isNull()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    paintOnActive(pos, [&](QPainter& p) { tool->drawMove(pos, p); });
}

void AnnotateOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    // The stroke's own tool, even when a key switched tools mid-stroke.
    Tool* tool = m_drawingTool;
    if (event->button() != Qt::LeftButton || !m_drawing || !tool) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The final shape goes straight into the command as vector data.
    // The highlighter multiplies onto its own layer only, as while it was drawn.
    const bool isolated = tool->id() == QLatin1String("highlighter");
    StrokeData data = StrokeData::record([&](QPainter& p) { tool->drawEnd(pos, p); }, isolated);
    // The active layer is dropped and m_drawing reset before the push, so the next repaint shows
    // the stroke once, from the committed layer.
    m_activeLayer = QPixmap();
    m_drawing = false;
    m_drawingTool = nullptr;
    m_stack.push(std::make_shared<StrokeCommand>(std::move(data), tool->id()));
    if (m_toolbar)
        m_toolbar->raise();
    update();
}

void AnnotateOverlay::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (const auto tool = AnnotateToolbar::toolForKey(key)) {
        applyTool(*tool);
        return;
    }
    // The digit keys follow each other, so the difference is the index: key 3 gives 2, the third
    // preset.
    if (key >= Qt::Key_1 && key <= Qt::Key_6) {
        applyColorIndex(key - Qt::Key_1);
        return;
    }
    switch (key) {
    case Qt::Key_C:
        clearCanvas();
        return;
    case Qt::Key_BracketLeft:
        stepThickness(-1);
        return;
    case Qt::Key_BracketRight:
        stepThickness(+1);
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        break;
    }
    if (event->matches(QKeySequence::Undo)) {
        m_stack.undo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        m_stack.redo();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AnnotateOverlay::closeEvent(QCloseEvent* event)
{
    if (QLineEdit* editor = m_liveEditor) {
        // Closing drops a text being typed; it is never committed.
        editor->removeEventFilter(this);
        // Hiding the editor takes its focus and would emit editingFinished, which would commit the
        // text after all; without connections that cannot happen.
        QObject::disconnect(editor, nullptr, nullptr, nullptr);
        editor->hide();
        m_liveEditor = nullptr;
    }
    // An edit that was under way is undone by showing the old command again with its text
    // unchanged.
    if (auto* edited = dynamic_cast<TextCommand*>(m_editedText.get()))
        edited->hidden = false;
    m_editedText.reset();
    if (m_toolbar) {
        m_toolbar->hide();
        m_toolbar = nullptr;
    }
    Q_EMIT exited();
    QWidget::closeEvent(event);
}

// ---- text entry ----

std::shared_ptr<Command> AnnotateOverlay::hitTestText(const QPoint& point) const
{
    std::shared_ptr<Command> result;
    const auto& commands = m_stack.commands();
    // Only applied commands count, so undone text cannot be hit. Later matches replace earlier
    // ones, which picks the topmost text, and a clear forgets all before it.
    for (int i = 0; i < m_stack.appliedCount(); ++i) {
        const std::shared_ptr<Command>& command = commands.at(i);
        if (dynamic_cast<const ClearCommand*>(command.get())) {
            result.reset();
        } else if (auto* text = dynamic_cast<const TextCommand*>(command.get())) {
            if (!text->text.isEmpty() && text->hitBox().contains(point))
                result = command;
        }
    }
    return result;
}

void AnnotateOverlay::spawnTextEditor(const QPoint& point, const std::shared_ptr<Command>& command)
{
    // The open text is committed before anything is read from the command, so clicking the same
    // text again picks up its new words, and m_editedText is free for the next edit.
    if (m_liveEditor)
        commitText(m_liveEditor);

    QString text;
    QColor color = currentPresetColor();
    QPoint place = point;
    if (auto* edited = dynamic_cast<TextCommand*>(command.get())) {
        text = edited->text;
        color = edited->color;
        place = edited->pos;
        m_textSize = std::clamp(edited->pixelSize, 10, 96);
        // commitText takes the colour from m_colorIndex, so the index has to follow the edited
        // text; otherwise confirming it unchanged could recolour it.
        for (int i = 0; i < kPresetCount; ++i) {
            if (kPresetColors[i] == edited->color) {
                m_colorIndex = i;
                break;
            }
        }
        if (m_toolbar) {
            m_toolbar->setColorSwatch(color);
            m_toolbar->setThickness(m_textSize);
        }
        m_editedText = command;
        edited->hidden = true;
        // Hiding a command sends no stack signal, so the committed layer is rebuilt by hand to
        // remove the old words.
        rebuildCommitted();
        update();
    } else {
        m_editedText.reset();
    }

    auto* editor = new QLineEdit(this);
    QFont f = font();
    f.setPixelSize(m_textSize);
    editor->setFont(f);
    styleTextEditor(editor, color);
    editor->setText(text);
    editor->move(place);
    editor->resize(220, m_textSize + 14);
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    editor->installEventFilter(this);
    m_liveEditor = editor;
    // editingFinished comes on Enter and also when the editor loses focus, so clicking away
    // commits the text too.
    connect(editor, &QLineEdit::editingFinished, this, [this, editor] { commitText(editor); });
}

void AnnotateOverlay::commitText(QLineEdit* editor)
{
    if (!editor || editor->property("committed").toBool())
        return;
    // Set first: hiding the editor below ends its editing once more.
    editor->setProperty("committed", true);
    // Text of blanks only counts as empty; any other text keeps its leading and trailing spaces.
    const QString raw = editor->text();
    const QString text = raw.trimmed().isEmpty() ? QString() : raw;
    const QPoint place = editor->pos();
    const int size = editor->font().pixelSize() > 0 ? editor->font().pixelSize() : m_textSize;
    const QColor color = currentPresetColor();

    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    if (m_liveEditor == editor)
        m_liveEditor = nullptr;

    if (auto* edited = dynamic_cast<TextCommand*>(m_editedText.get())) {
        // Changed in place: the edit is not an undo step of its own.
        edited->text = text;
        edited->pos = place;
        edited->pixelSize = size;
        edited->color = color;
        edited->hidden = false;
        m_editedText.reset();
        rebuildCommitted();
        update();
    } else if (!text.isEmpty()) {
        m_stack.push(std::make_shared<TextCommand>(place, text, size, color, font()));
    }
    if (m_toolbar)
        m_toolbar->raise();
}

void AnnotateOverlay::styleTextEditor(QLineEdit* editor, const QColor& color)
{
    // The drawing offsets in TextCommand::apply rely on this border and padding; if they change,
    // committed text jumps away from where it was typed.
    editor->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(0,0,0,0.30); color:%1; "
                                         "border:1px solid %2; border-radius:4px; padding:1px 5px; }")
                              .arg(color.name(QColor::HexRgb), ui::Color::BrandBright.name(QColor::HexRgb)));
}

void AnnotateOverlay::resizeTextEditor(QLineEdit* editor)
{
    QFont f = font();
    f.setPixelSize(m_textSize);
    editor->setFont(f);
    // The height follows the same rule as in spawnTextEditor, so a size of 24 gives 38; the width
    // is kept. commitText reads the size back from this font.
    editor->resize(editor->width(), m_textSize + 14);
}

bool AnnotateOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_liveEditor && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        m_textSize = std::clamp(m_textSize + (wheel->angleDelta().y() > 0 ? 2 : -2), 10, 96);
        resizeTextEditor(m_liveEditor);
        if (m_toolbar)
            m_toolbar->setThickness(m_textSize);
        // Returning true keeps the wheel event from reaching the editor or the overlay.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tessary
