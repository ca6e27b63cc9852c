// Capture overlay: construction over the frozen screens, coordinates and
// handles, the window elements for the hover, the toolbar's place and the
// choice of annotation tool.
#include "capture/captureoverlay.h"
#include "capture/captureoverlay_p.h"

#include "annotate/tool.h"
#include "annotate/tooltable.h"
#include "capture/floatingtoolbar.h"
#include "core/logging.h"
#include "platform/uiaregionservice.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tessary {

using overlay::applyAnchored;
using overlay::area;

namespace {

// Builds the capture window over the frozen screens and turns the user's selection into one
// result. The constructor moves the snapshots into widget coordinates, feeds the visible windows
// to the hover chain and wires the toolbar and the command stack; the methods after it convert
// between native pixels, widget and desktop points, place the toolbar and switch tools. Exits
// share m_resultSent, so that an overlay answers once. The window source held here is one for the
// whole process and is read during construction, so it must be set before an overlay is made; when
// empty, the screen service is asked.
CaptureOverlay::WindowSource& windowSource()
{
    static CaptureOverlay::WindowSource sSource;
    return sSource;
}

}  // namespace

void CaptureOverlay::setWindowSource(WindowSource source)
{
    windowSource() = std::move(source);
}

CaptureOverlay::CaptureOverlay(QList<ScreenSnapshot> screens, QWidget* parent)
    : QWidget(parent), m_screens(std::move(screens))
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // close() also disposes of the object, so anyone who keeps an overlay needs a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setAttribute(Qt::WA_Hover, true);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_MouseTracking, true);
    setFocusPolicy(Qt::StrongFocus);

    QRect united;
    for (const ScreenSnapshot& s : m_screens)
        united = united.united(s.geometry);
    // Without a usable snapshot geometry the live screens give the size, so the overlay still
    // covers the desktop.
    if (!united.isValid()) {
        for (QScreen* screen : QGuiApplication::screens())
            united = united.united(screen->geometry());
    }
    setGeometry(united);
    // The origin is the desktop point of widget (0,0) and can be negative. With a 1920 wide screen
    // to the left of the primary one it is (-1920, 0), and the primary screen starts at widget x
    // 1920.
    m_origin = united.topLeft();
    // QRect's two-point form includes both corners: a desktop from 0 to 1919 gives right = 1919
    // and a width of 1920.
    m_bounds = QRect(QPoint(0, 0), QPoint(united.right() - united.left(), united.bottom() - united.top()));
    // From here on the geometry of a snapshot is widget-local, while its physicalRect stays in
    // native pixels. physicalRectToWidgetLocal relies on this, so the windows are converted only
    // afterwards.
    for (ScreenSnapshot& s : m_screens)
        s.geometry.translate(-m_origin);

    const QList<ScreenCaptureService::VisibleWindow> visible =
        windowSource() ? windowSource()() : ScreenCaptureService::instance().listVisibleWindows();
    QList<HoverChain::Window> windows;
    for (const auto& w : visible) {
        QRect r = physicalRectToWidgetLocal(w.rect);
        if (!r.isValid())
            continue;
        // Pulls the frame in a little, so (100,100)-(500,400) becomes (102,101)-(498,398). The
        // limit of 5 keeps tiny windows from shrinking to nothing: a span of 6 still leaves 2
        // across and 3 down.
        if (r.right() - r.left() > 5 && r.bottom() - r.top() > 5)
            r.adjust(2, 1, -2, -2);
        windows.append({w.handle, r});
    }
    QList<QRect> screenRects;
    for (const ScreenSnapshot& s : m_screens)
        screenRects.append(s.geometry);
    m_hover = HoverChain(std::move(windows), std::move(screenRects));

    // The elements inside windows arrive later by signal, so the hover starts with whole windows
    // and is refined in onWindowElementsReady.
    UiaRegionService& uia = UiaRegionService::instance();
    uia.resetSession();
    connect(&uia, &UiaRegionService::windowElementsReady, this, &CaptureOverlay::onWindowElementsReady);

    // In the tool table's order: keys 1 to 9 pick the first nine.
    for (const QString& id : toolIds(ToolSurface::Capture)) {
        // An id that yields no tool is skipped, so an index into m_tools need not match the table.
        // Code that holds an id should go through setActiveToolById.
        if (Tool* tool = createTool(id, this))
            m_tools.append(tool);
    }

    // Sets the index without arming the tool. A later setActiveTool(0) takes the same-tool branch,
    // which arms it without a toast.
    m_activeTool = 0;
    m_toolbar = new FloatingToolbar(this);
    m_toolbar->hide();

    connect(m_toolbar, &FloatingToolbar::toolSelected, this, &CaptureOverlay::onToolSelected);
    connect(m_toolbar, &FloatingToolbar::cancelRequested, this, [this] {
        if (m_resultSent)
            return;
        // Set before the signal goes out, because a receiver may close this overlay or cause
        // another exit while it is still being emitted.
        m_resultSent = true;
        Q_EMIT cancelled();
        close();
    });
    connect(m_toolbar, &FloatingToolbar::confirmRequested, this, &CaptureOverlay::confirmAsCopy);
    connect(m_toolbar, &FloatingToolbar::copyRequested, this, &CaptureOverlay::confirmAsCopy);
    connect(m_toolbar, &FloatingToolbar::saveRequested, this, &CaptureOverlay::saveSelection);
    connect(m_toolbar, &FloatingToolbar::pinRequested, this, &CaptureOverlay::pinSelection);
    connect(m_toolbar, &FloatingToolbar::recordRequested, this, [this](const QString& format) {
        // These two exits hand over a desktop rectangle instead of an image, so they need a
        // selection; without one the click does nothing and the overlay stays open.
        if (m_selection.isNull() || m_resultSent)
            return;
        m_resultSent = true;
        Q_EMIT recordRequested(widgetRectToDesktopGlobal(m_selection), format);
        close();
    });
    connect(m_toolbar, &FloatingToolbar::scrollCaptureRequested, this, [this] {
        if (m_selection.isNull() || m_resultSent)
            return;
        m_resultSent = true;
        Q_EMIT scrollCaptureRequested(widgetRectToDesktopGlobal(m_selection));
        close();
    });
    connect(m_toolbar, &FloatingToolbar::aiRequested, this, &CaptureOverlay::aiSelection);
    connect(m_toolbar, &FloatingToolbar::ocrRequested, this, &CaptureOverlay::ocrSelection);
    connect(m_toolbar, &FloatingToolbar::translateRequested, this, &CaptureOverlay::translateSelection);
    connect(m_toolbar, &FloatingToolbar::uploadRequested, this, &CaptureOverlay::uploadSelection);
    connect(m_toolbar, &FloatingToolbar::undoRequested, this, &CaptureOverlay::undo);
    connect(m_toolbar, &FloatingToolbar::redoRequested, this, &CaptureOverlay::redo);
    connect(m_toolbar, &FloatingToolbar::colorChanged, this, &CaptureOverlay::setToolColor);
    connect(m_toolbar, &FloatingToolbar::thicknessChanged, this, &CaptureOverlay::setToolThickness);
    connect(m_toolbar, &FloatingToolbar::fontSizeChanged, this, &CaptureOverlay::setToolFontSize);
    connect(m_toolbar, &FloatingToolbar::stampGlyphChanged, this, [this](const QString& glyph) {
        // The glyph goes in as a property, so the overlay needs no knowledge of the stamp tool's
        // class.
        for (Tool* t : m_tools) {
            if (t->id() == QLatin1String("stamp"))
                t->setProperty("stampGlyph", glyph);
        }
    });
    connect(&m_commands, &CommandStack::canUndoChanged, this, [this] { updateUndoButton(); });
    connect(&m_commands, &CommandStack::canRedoChanged, m_toolbar, &FloatingToolbar::setRedoEnabled);
    // A command that falls off the stack can no longer be undone, but its effect must stay
    // visible. Object snapshots become the new base, and other commands are painted for good into
    // m_droppedLayer.
    connect(&m_commands, &CommandStack::dropped, this, [this](const std::shared_ptr<Command>& command) {
        if (!command)
            return;
        // The newest snapshot to fall off is what undoing everything left returns to.
        if (auto objects = std::dynamic_pointer_cast<OverlayObjects::Snapshot>(command)) {
            m_objects.setBase(objects);
            return;
        }
        // Created on first need, so a null layer means that nothing was painted into it;
        // discardAnnotations tests for that.
        if (m_droppedLayer.isNull())
            m_droppedLayer = newLayer(size());
        QPainter p(&m_droppedLayer);
        p.setRenderHint(QPainter::Antialiasing, true);
        applyAnchored(*command, p, QPoint(0, 0));
    });
    connect(&m_commands, &CommandStack::changed, this, [this] {
        rebuildCommittedLayer();
        update();
    });

    qCInfo(txCapture) << "Overlay created · geom =" << united << "· screens =" << m_screens.size()
                      << "· tools =" << m_tools.size();
}

CaptureOverlay::~CaptureOverlay() = default;

void CaptureOverlay::setRegionPicker(const RegionPickerOptions& options)
{
    m_regionPicker = true;
    m_pickerOptions = options;
}

// ---- queries ----

bool CaptureOverlay::hasSelection() const
{
    // right() and bottom() are inclusive, so this asks for at least 3 pixels each way: left 10
    // with right 11 is too narrow, right 12 is enough.
    return !m_selection.isNull() && m_selection.right() - m_selection.left() >= 2
           && m_selection.bottom() - m_selection.top() >= 2;
}

// Uses the window's present position, whereas widgetRectToDesktopGlobal uses the origin stored at
// construction. The two agree while the window stays where the constructor put it.
QPoint CaptureOverlay::selectionDesktopTopLeft() const
{
    return m_selection.topLeft() + geometry().topLeft();
}

QRect CaptureOverlay::widgetRectToDesktopGlobal(const QRect& r) const
{
    return r.translated(m_origin);
}

// Cuts the rectangle at the native screen borders, scales each piece by its own screen's pixel
// ratio and unites the pieces, because no single factor fits a window lying across two screens.
// The result is null when the input is inverted or touches no snapshot.
QRect CaptureOverlay::physicalRectToWidgetLocal(const QRect& r) const
{
    if (r.right() < r.left() || r.bottom() < r.top())
        return QRect();
    QRect result;
    for (const ScreenSnapshot& s : m_screens) {
        const QRect native = s.physicalRect;
        if (!native.isValid())
            continue;
        const QRect i = native.intersected(r);
        if (i.isEmpty())
            continue;
        // Written as a negation so that NaN is caught along with zero and negative ratios before
        // the divisions.
        double d = s.pixmap.devicePixelRatio();
        if (!(d > 0))
            d = 1;
        // With ratio 2, a native left of 3840 and a widget left of 1920, a window at native x 4040
        // and 400 wide lands at (4040 - 3840) / 2 + 1920 = 2020 with a width of 200.
        const QRect piece(roundAway((i.left() - native.left()) / d) + s.geometry.left(),
                          roundAway((i.top() - native.top()) / d) + s.geometry.top(),
                          roundAway(i.width() / d), roundAway(i.height() / d));
        result = result.isNull() ? piece : result.united(piece);
    }
    return result;
}

// Screens of unequal size leave gaps in the united area, and a point there gives nullptr. The
// pointer refers into m_screens and is good only while that list is unchanged.
const ScreenSnapshot* CaptureOverlay::screenForWidgetPoint(const QPoint& p) const
{
    for (const ScreenSnapshot& s : m_screens) {
        if (s.geometry.contains(p))
            return &s;
    }
    return nullptr;
}

// NoHandle yields (0,0), which is also a real point, so callers must rule it out first.
QPoint CaptureOverlay::handlePoint(Handle handle) const
{
    const QRect& s = m_selection;
    const int mx = (s.left() + s.right()) / 2;
    const int my = (s.top() + s.bottom()) / 2;
    switch (handle) {
    case Handle::TopLeft: return {s.left(), s.top()};
    case Handle::Top: return {mx, s.top()};
    case Handle::TopRight: return {s.right(), s.top()};
    case Handle::Left: return {s.left(), my};
    case Handle::Right: return {s.right(), my};
    case Handle::BottomLeft: return {s.left(), s.bottom()};
    case Handle::Bottom: return {mx, s.bottom()};
    case Handle::BottomRight: return {s.right(), s.bottom()};
    case Handle::NoHandle: break;
    }
    return {};
}

CaptureOverlay::Handle CaptureOverlay::hitTestHandle(const QPoint& p) const
{
    if (m_selection.isNull())
        return Handle::NoHandle;
    // Relies on the eight handles being consecutive enum values. On a small selection the reach of
    // several handles can overlap, and the first in enum order wins.
    for (int h = int(Handle::TopLeft); h <= int(Handle::BottomRight); ++h) {
        const QPoint hp = handlePoint(Handle(h));
        if (std::abs(p.x() - hp.x()) <= kHandleReach && std::abs(p.y() - hp.y()) <= kHandleReach)
            return Handle(h);
    }
    return Handle::NoHandle;
}

// Opposite handles share a cursor because they resize along the same line. With no handle it falls
// back to the cross the constructor set.
Qt::CursorShape CaptureOverlay::cursorForHandle(Handle handle)
{
    switch (handle) {
    case Handle::TopLeft:
    case Handle::BottomRight: return Qt::SizeFDiagCursor;
    case Handle::Top:
    case Handle::Bottom: return Qt::SizeVerCursor;
    case Handle::TopRight:
    case Handle::BottomLeft: return Qt::SizeBDiagCursor;
    case Handle::Left:
    case Handle::Right: return Qt::SizeHorCursor;
    case Handle::NoHandle: break;
    }
    return Qt::CrossCursor;
}


// Moves the present annotations into m_discarded, from where they can be brought back, and then
// resets the drawing state. When selectionBefore is null they are cleared without being kept.
void CaptureOverlay::discardAnnotations(const QRect& selectionBefore)
{
    // Typed text is work too: it goes into what is kept.
    commitInlineText();
    // Work can sit in three places: commands still on the stack, objects, and the layer of
    // commands that have already fallen off it.
    const bool work = !m_commands.commands().isEmpty() || !m_objects.isEmpty() || !m_droppedLayer.isNull();
    if (work && !selectionBefore.isNull()) {
        constexpr int kKept = 20;
        // The oldest record makes room, so the 21st discard drops the first.
        if (m_discarded.size() >= kKept)
            m_discarded.removeFirst();
        m_discarded.append(
            {selectionBefore, m_commands.commands(), m_commands.appliedCount(), m_objects, m_droppedLayer});
        showHudToast(tr("标注已清除 · Ctrl+Z 找回"));
    }
    // Cleared only after the record above has taken its copies. The command stack comes after the
    // layers and objects because its changed signal leads to rebuildCommittedLayer, which must not
    // find the old ones.
    m_committedLayer = QPixmap();
    m_strokeLayer = QPixmap();
    m_selectionSource = QPixmap();
    m_droppedLayer = QPixmap();
    m_drawing = false;
    clearObjects();
    m_commands.clear();
    updateUndoButton();
}

void CaptureOverlay::onWindowElementsReady(quint64 hwnd, const QList<QRect>& physicalRects)
{
    QList<QRect> local;
    for (const QRect& r : physicalRects)
        local.append(physicalRectToWidgetLocal(r));
    if (!m_hover.addElements(hwnd, local))
        return;
    // The answer may come after the pointer has moved on or a drag has begun. The hover is then
    // left as it is, and the elements stay in m_hover for later.
    if (m_mouseInside && m_selection.isNull() && hwnd == m_hover.hoveredWindow() && m_state == DragMode::Idle) {
        m_hover.rebuild(m_cursorPos, true);
        update();
    }
}

void CaptureOverlay::hideBars()
{
    if (m_toolbar)
        m_toolbar->hide();
    if (m_beautifyBar)
        m_beautifyBar->hide();
}

// Places the toolbar below the selection, else above it, else inside its lower edge, and keeps it
// within the window. The beautify bar is placed last, once the toolbar has its position.
void CaptureOverlay::positionToolbar()
{
    if (!m_toolbar || m_selection.isNull())
        return;
    const QPoint centre((m_selection.left() + m_selection.right()) / 2,
                        (m_selection.top() + m_selection.bottom()) / 2);
    const ScreenSnapshot* screen = screenForWidgetPoint(centre);
    if (!screen) {
        // The centre can fall into a gap between screens; the screen that shows the largest part
        // of the selection is taken then.
        qint64 best = 0;
        for (const ScreenSnapshot& s : m_screens) {
            const qint64 a = area(s.geometry.intersected(m_selection));
            if (a > best) {
                best = a;
                screen = &s;
            }
        }
    }
    // The scale is reset and the size adjusted before measuring, as the placement below rests on
    // these numbers.
    m_toolbar->setUiScale(1.0);
    m_toolbar->adjustSize();
    const QSize hint = m_toolbar->sizeHint();
    const int tw = hint.width();
    const int th = hint.height();
    // For a selection across several screens, only the part on the chosen screen counts, so the
    // toolbar is not centred on a border between them.
    QRect anchor = m_selection;
    if (screen && !screen->geometry.intersected(m_selection).isEmpty())
        anchor = screen->geometry.intersected(m_selection);
    // In a window 1080 high with a toolbar of 40, a selection from 200 to 1050 gives 1058, which
    // does not fit, so it goes above at 152. A selection from 0 to 1079 has no room there either
    // (-48) and gets 1031, inside its lower edge.
    int y = anchor.bottom() + 8;
    if (y + th >= height() - 3) {
        y = anchor.top() - th - 8;
        if (y < 4)
            y = std::max(4, anchor.bottom() - th - 8);
    }
    int x = (anchor.left() + anchor.right()) / 2 - tw / 2;
    x = std::min(x, width() - tw - 4);
    // The left margin is applied last, so a toolbar wider than the window keeps its beginning
    // visible and runs off on the right.
    x = std::max(x, 4);
    m_toolbar->move(x, y);
    m_toolbar->raise();
    m_toolbar->show();
    positionBeautifyBar();
}

// ---- tools ----

void CaptureOverlay::setActiveTool(int index)
{
    if (index < 0 || index >= m_tools.size())
        return;
    m_toolArmed = true;
    const QString id = m_tools.at(index)->id();
    // Choosing the current tool again leaves text that is being typed open and shows no toast.
    if (index == m_activeTool) {
        if (m_toolbar)
            m_toolbar->setActiveToolId(id);
        update();
        return;
    }
    // Must come before the index changes, so the text is committed while the tool it was typed
    // with is still active.
    commitInlineText();
    m_activeTool = index;
    if (m_toolbar) {
        m_toolbar->setActiveToolId(id);
        m_toolbar->setActiveToolMeta(id);
    }
    if (const ToolEntry* entry = toolEntry(m_tools.at(index)->id()))
        showHudToast(QStringLiteral("✎  %1").arg(toolLabel(*entry)));
    qCInfo(txCapture) << "Active tool ·" << id;
    update();
}

// An unknown id leaves the active tool as it is.
void CaptureOverlay::setActiveToolById(const QString& id)
{
    for (int i = 0; i < m_tools.size(); ++i) {
        if (m_tools.at(i)->id() == id) {
            setActiveTool(i);
            return;
        }
    }
}

void CaptureOverlay::onToolSelected(const QString& id)
{
    setActiveToolById(id);
}

}  // namespace tessary
