#include "capture/captureoverlay.h"
#include "capture/rounding.h"

#include "annotate/strokedata.h"
#include "annotate/tool.h"
#include "annotate/tooltable.h"
#include "capture/floatingtoolbar.h"
#include "core/logging.h"
#include "platform/uiaregionservice.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tessary {

using capture::roundAway;

namespace {

const QColor kAccentColor(0xFF, 0x9F, 0x45);
const QColor kMaskColor(0, 0, 0, 140);

// The overlay's tools by index; keys 1 to 9 address the first nine.
const char* const kToolOrder[] = {"rect", "ellipse", "arrow", "line", "pencil", "text",
                                  "mosaic", "blur", "counter", "highlighter", "stamp", "callout"};

// Letter keys that arm a tool, read without modifiers.
struct ToolKey {
    int key;
    const char* toolId;
};
const ToolKey kToolKeys[] = {
    {Qt::Key_R, "rect"},    {Qt::Key_O, "ellipse"}, {Qt::Key_A, "arrow"},       {Qt::Key_L, "line"},
    {Qt::Key_P, "pencil"},  {Qt::Key_T, "text"},    {Qt::Key_M, "mosaic"},      {Qt::Key_B, "blur"},
    {Qt::Key_N, "counter"}, {Qt::Key_H, "highlighter"}, {Qt::Key_K, "stamp"},   {Qt::Key_G, "callout"},
};

// Text, counter and callout place editable objects rather than strokes.
bool isObjectTool(const QString& id)
{
    return id == QLatin1String("text") || id == QLatin1String("counter") || id == QLatin1String("callout");
}

// The rectangle with both points as corners, edges included. QRect's own
// normalized() shifts swapped edges by one, which a drag must not do.
QRect spanned(const QPoint& a, const QPoint& b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

qint64 area(const QRect& r)
{
    return qint64(r.width()) * r.height();
}

CaptureOverlay::WindowSource& windowSource()
{
    static CaptureOverlay::WindowSource sSource;
    return sSource;
}

// One finished stroke: its pixels cropped from the stroke layer, and where on
// the overlay the selection stood when it was drawn. Replaying it at that
// anchor keeps it on the part of the frozen image it was drawn over, so a
// mosaic still hides what it hid after the selection moves.
class StrokeCommand : public Command {
public:
    StrokeCommand(StrokeData data, QString toolId, const QPoint& anchor)
        : m_data(std::move(data)), m_toolId(std::move(toolId)), m_anchor(anchor)
    {
    }
    QString id() const override { return m_toolId; }
    void apply(QPainter& painter) const override { m_data.paint(painter); }
    QPoint anchor() const { return m_anchor; }

private:
    StrokeData m_data;
    QString m_toolId;
    QPoint m_anchor;
};

// Paints a command at its anchor into a painter whose origin is `origin` in
// local coordinates.
void applyAnchored(const Command& command, QPainter& painter, const QPoint& origin)
{
    QPoint anchor = origin;
    if (auto* stroke = dynamic_cast<const StrokeCommand*>(&command))
        anchor = stroke->anchor();
    painter.save();
    painter.translate(anchor - origin);
    command.apply(painter);
    painter.restore();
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
    setAttribute(Qt::WA_DeleteOnClose, true);
    setAttribute(Qt::WA_Hover, true);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_MouseTracking, true);
    setFocusPolicy(Qt::StrongFocus);

    QRect united;
    for (const ScreenSnapshot& s : m_screens)
        united = united.united(s.geometry);
    if (!united.isValid()) {
        for (QScreen* screen : QGuiApplication::screens())
            united = united.united(screen->geometry());
    }
    setGeometry(united);
    m_origin = united.topLeft();
    m_bounds = QRect(QPoint(0, 0), QPoint(united.right() - united.left(), united.bottom() - united.top()));
    for (ScreenSnapshot& s : m_screens)
        s.geometry.translate(-m_origin);

    const QList<ScreenCaptureService::VisibleWindow> visible =
        windowSource() ? windowSource()() : ScreenCaptureService::instance().listVisibleWindows();
    for (const auto& w : visible) {
        QRect r = physicalRectToWidgetLocal(w.rect);
        if (!r.isValid())
            continue;
        if (r.right() - r.left() > 5 && r.bottom() - r.top() > 5)
            r.adjust(2, 1, -2, -2);
        m_snapRects.append(r);
        m_windows.append({w.handle, r});
    }
    for (const ScreenSnapshot& s : m_screens)
        m_snapRects.append(s.geometry);

    UiaRegionService& uia = UiaRegionService::instance();
    uia.resetSession();
    connect(&uia, &UiaRegionService::windowElementsReady, this, &CaptureOverlay::onWindowElementsReady);

    for (const char* id : kToolOrder) {
        if (Tool* tool = createTool(QString::fromLatin1(id), this))
            m_tools.append(tool);
    }

    m_activeTool = 0;
    m_toolbar = new FloatingToolbar(this);
    m_toolbar->hide();

    connect(m_toolbar, &FloatingToolbar::toolSelected, this, &CaptureOverlay::onToolSelected);
    connect(m_toolbar, &FloatingToolbar::cancelRequested, this, [this] {
        if (m_resultSent)
            return;
        m_resultSent = true;
        Q_EMIT cancelled();
        close();
    });
    connect(m_toolbar, &FloatingToolbar::confirmRequested, this, &CaptureOverlay::confirmAsCopy);
    connect(m_toolbar, &FloatingToolbar::copyRequested, this, &CaptureOverlay::confirmAsCopy);
    connect(m_toolbar, &FloatingToolbar::saveRequested, this, &CaptureOverlay::saveSelection);
    connect(m_toolbar, &FloatingToolbar::pinRequested, this, &CaptureOverlay::pinSelection);
    connect(m_toolbar, &FloatingToolbar::recordRequested, this, [this](const QString& format) {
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
        for (Tool* t : m_tools) {
            if (t->id() == QLatin1String("stamp"))
                t->setProperty("stampGlyph", glyph);
        }
    });
    connect(&m_commands, &CommandStack::canUndoChanged, m_toolbar, &FloatingToolbar::setUndoEnabled);
    connect(&m_commands, &CommandStack::canRedoChanged, m_toolbar, &FloatingToolbar::setRedoEnabled);
    connect(&m_commands, &CommandStack::dropped, this, [this](const std::shared_ptr<Command>& command) {
        if (!command)
            return;
        // The newest snapshot to fall off is what undoing everything left returns to.
        if (auto objects = std::dynamic_pointer_cast<ObjectsCommand>(command)) {
            m_objectsBase = objects;
            return;
        }
        if (m_droppedLayer.isNull()) {
            m_droppedLayer = QPixmap(width(), height());
            m_droppedLayer.fill(Qt::transparent);
        }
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
    return !m_selection.isNull() && m_selection.right() - m_selection.left() >= 2
           && m_selection.bottom() - m_selection.top() >= 2;
}

QPoint CaptureOverlay::selectionDesktopTopLeft() const
{
    return m_selection.topLeft() + geometry().topLeft();
}

QRect CaptureOverlay::widgetRectToDesktopGlobal(const QRect& r) const
{
    return r.translated(m_origin);
}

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
        double d = s.pixmap.devicePixelRatio();
        if (!(d > 0))
            d = 1;
        const QRect piece(roundAway((i.left() - native.left()) / d) + s.geometry.left(),
                          roundAway((i.top() - native.top()) / d) + s.geometry.top(),
                          roundAway(i.width() / d), roundAway(i.height() / d));
        result = result.isNull() ? piece : result.united(piece);
    }
    return result;
}

const ScreenSnapshot* CaptureOverlay::screenForWidgetPoint(const QPoint& p) const
{
    for (const ScreenSnapshot& s : m_screens) {
        if (s.geometry.contains(p))
            return &s;
    }
    return nullptr;
}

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
    for (int h = int(Handle::TopLeft); h <= int(Handle::BottomRight); ++h) {
        const QPoint hp = handlePoint(Handle(h));
        if (std::abs(p.x() - hp.x()) <= kHandleReach && std::abs(p.y() - hp.y()) <= kHandleReach)
            return Handle(h);
    }
    return Handle::NoHandle;
}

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

// ---- selection geometry ----

QRect CaptureOverlay::resizedSelection(Handle handle, const QPoint& p) const
{
    QRect r = m_pressSelection;
    switch (handle) {
    case Handle::TopLeft: r.setTopLeft(p); break;
    case Handle::Top: r.setTop(p.y()); break;
    case Handle::TopRight: r.setTop(p.y()); r.setRight(p.x()); break;
    case Handle::Left: r.setLeft(p.x()); break;
    case Handle::Right: r.setRight(p.x()); break;
    case Handle::BottomLeft: r.setLeft(p.x()); r.setBottom(p.y()); break;
    case Handle::Bottom: r.setBottom(p.y()); break;
    case Handle::BottomRight: r.setBottomRight(p); break;
    case Handle::NoHandle: break;
    }
    return spanned(r.topLeft(), r.bottomRight());
}

QRect CaptureOverlay::applyEdgeSnap(const QRect& r) const
{
    if (m_snapRects.isEmpty() || r.isNull())
        return r;
    auto snap = [this](int edge, bool horizontal) {
        int best = edge;
        int bestDist = kSnapDistance + 1;
        for (const QRect& c : m_snapRects) {
            const int candidates[2] = {horizontal ? c.left() : c.top(), horizontal ? c.right() : c.bottom()};
            for (int v : candidates) {
                const int d = std::abs(v - edge);
                if (d <= kSnapDistance && d < bestDist) {
                    best = v;
                    bestDist = d;
                }
            }
        }
        return best;
    };
    QRect out = r;
    const int left = snap(r.left(), true);
    const int right = snap(r.right(), true);
    const int top = snap(r.top(), false);
    const int bottom = snap(r.bottom(), false);
    if (right >= left) {
        out.setLeft(left);
        out.setRight(right);
    }
    if (bottom >= top) {
        out.setTop(top);
        out.setBottom(bottom);
    }
    return out;
}

QRect CaptureOverlay::keptInBounds(const QRect& r) const
{
    QRect out = r;
    if (out.left() < m_bounds.left())
        out.moveLeft(m_bounds.left());
    if (out.top() < m_bounds.top())
        out.moveTop(m_bounds.top());
    if (out.right() > m_bounds.right())
        out.moveRight(m_bounds.right());
    if (out.bottom() > m_bounds.bottom())
        out.moveBottom(m_bounds.bottom());
    return out;
}

void CaptureOverlay::moveSelectionTo(const QRect& moved)
{
    if (moved == m_selection)
        return;
    commitInlineText();
    shiftObjects(m_selection.topLeft() - moved.topLeft());
    m_selection = moved;
    m_selectionSource = QPixmap();
    resetSelectionText();
    // The strokes stay where they were drawn on the frozen image: the layer is
    // replayed at the strokes' anchors under the moved selection.
    if (!m_committedLayer.isNull())
        rebuildCommittedLayer();
}

void CaptureOverlay::discardAnnotations()
{
    m_committedLayer = QPixmap();
    m_strokeLayer = QPixmap();
    m_selectionSource = QPixmap();
    m_droppedLayer = QPixmap();
    m_drawing = false;
    clearObjects();
    m_commands.clear();
}

void CaptureOverlay::hideBars()
{
    if (m_toolbar)
        m_toolbar->hide();
    if (m_beautifyBar)
        m_beautifyBar->hide();
}

void CaptureOverlay::positionToolbar()
{
    if (!m_toolbar || m_selection.isNull())
        return;
    const QPoint centre((m_selection.left() + m_selection.right()) / 2,
                        (m_selection.top() + m_selection.bottom()) / 2);
    const ScreenSnapshot* screen = screenForWidgetPoint(centre);
    if (!screen) {
        qint64 best = 0;
        for (const ScreenSnapshot& s : m_screens) {
            const qint64 a = area(s.geometry.intersected(m_selection));
            if (a > best) {
                best = a;
                screen = &s;
            }
        }
    }
    m_toolbar->setUiScale(1.0);
    m_toolbar->adjustSize();
    const QSize hint = m_toolbar->sizeHint();
    const int tw = hint.width();
    const int th = hint.height();
    QRect anchor = m_selection;
    if (screen && !screen->geometry.intersected(m_selection).isEmpty())
        anchor = screen->geometry.intersected(m_selection);
    int y = anchor.bottom() + 8;
    if (y + th >= height() - 3) {
        y = anchor.top() - th - 8;
        if (y < 4)
            y = std::max(4, anchor.bottom() - th - 8);
    }
    int x = (anchor.left() + anchor.right()) / 2 - tw / 2;
    x = std::min(x, width() - tw - 4);
    x = std::max(x, 4);
    m_toolbar->move(x, y);
    m_toolbar->raise();
    m_toolbar->show();
    positionBeautifyBar();
}

// ---- hover ----

qint64 CaptureOverlay::hoverSizeLimit() const
{
    qint64 limit = 0;
    for (const ScreenSnapshot& s : m_screens)
        limit = std::max(limit, qint64(double(s.geometry.width()) * s.geometry.height() * 0.8));
    return limit;
}

QRect CaptureOverlay::detectHoveredWindow(const QPoint& pos) const
{
    const qint64 limit = hoverSizeLimit();
    for (const QRect& r : m_snapRects) {
        if (r.contains(pos) && area(r) < limit)
            return r;
    }
    return QRect();
}

void CaptureOverlay::rebuildHoverChain(const QPoint& pos, bool keepCurrent)
{
    const QRect prev = m_hoverRect;
    m_lastHoverPos = pos;
    const qint64 limit = hoverSizeLimit();
    const quint64 prevWindow = m_hoverWindow;
    QList<QRect> candidates;

    // The window list runs topmost first, so the first window holding the
    // point is the one the user sees there.
    const QPair<quint64, QRect>* hovered = nullptr;
    for (const auto& w : m_windows) {
        if (w.second.contains(pos) && area(w.second) < limit) {
            hovered = &w;
            break;
        }
    }
    if (hovered) {
        m_hoverWindow = hovered->first;
        if (m_hoverWindow != prevWindow)
            m_hoverChainWheeled = false;
        if (m_hoverWindow != 0) {
            const QRect w = hovered->second;
            const auto it = m_windowElements.constFind(m_hoverWindow);
            if (it == m_windowElements.constEnd())
                UiaRegionService::instance().requestWindow(m_hoverWindow);
            QRect best = w;
            qint64 bestArea = -1;
            if (it != m_windowElements.constEnd()) {
                for (const QRect& e : *it) {
                    if (!e.contains(pos))
                        continue;
                    const QRect c = e.intersected(w);
                    if (c.isEmpty() || !c.contains(pos))
                        continue;
                    const int d[4] = {c.left() - w.left(), c.top() - w.top(), w.right() - c.right(),
                                      w.bottom() - c.bottom()};
                    const bool inner = std::any_of(d, d + 4, [](int v) { return v > 24 || v < -2; });
                    if (inner) {
                        candidates.append(c);
                    } else if (std::any_of(d, d + 4, [](int v) { return v > 2; })) {
                        if (area(c) > bestArea) {
                            best = c;
                            bestArea = area(c);
                        }
                    }
                }
            }
            if (!best.isNull())
                candidates.append(best);
        }
    } else {
        m_hoverWindow = 0;
        if (prevWindow != 0)
            m_hoverChainWheeled = false;
    }
    if (candidates.isEmpty()) {
        const QRect r = detectHoveredWindow(pos);
        if (!r.isNull())
            candidates.append(r);
    }
    if (candidates.isEmpty()) {
        if (const ScreenSnapshot* s = screenForWidgetPoint(pos))
            candidates.append(s->geometry);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QRect& a, const QRect& b) { return area(a) < area(b); });
    QList<QRect> chain;
    for (const QRect& c : candidates) {
        const bool dup = std::any_of(chain.begin(), chain.end(), [&c](const QRect& k) {
            return std::abs(k.left() - c.left()) <= 2 && std::abs(k.top() - c.top()) <= 2
                   && std::abs(k.right() - c.right()) <= 2 && std::abs(k.bottom() - c.bottom()) <= 2;
        });
        if (!dup)
            chain.append(c);
    }
    m_hoverChain = chain;
    const int n = chain.size();
    if (!keepCurrent || prev.isNull()) {
        int idx = std::max(n - 1, 0);
        if (m_hoverChainWheeled)
            idx = std::max(0, std::min(m_hoverChainIndex, idx));
        m_hoverChainIndex = idx;
        m_hoverRect = n > 0 ? chain.at(idx) : QRect();
        return;
    }
    int bestIdx = -1;
    double bestOverlap = 0.9;
    for (int i = 0; i < n; ++i) {
        const QRect inter = chain.at(i).intersected(prev);
        if (inter.isEmpty())
            continue;
        const double denom = double(area(chain.at(i)) + area(prev) - area(inter));
        const double overlap = denom > 0 ? area(inter) / denom : 0;
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            bestIdx = i;
        }
    }
    if (bestIdx >= 0) {
        m_hoverChainIndex = bestIdx;
        m_hoverRect = chain.at(bestIdx);
        return;
    }
    int at = 0;
    while (at < m_hoverChain.size() && area(m_hoverChain.at(at)) < area(prev))
        ++at;
    m_hoverChain.insert(at, prev);
    m_hoverChainIndex = at;
    m_hoverRect = prev;
}

void CaptureOverlay::onWindowElementsReady(quint64 hwnd, const QList<QRect>& physicalRects)
{
    const bool ours = std::any_of(m_windows.begin(), m_windows.end(),
                                  [hwnd](const QPair<quint64, QRect>& w) { return w.first == hwnd; });
    if (!ours)
        return;
    QList<QRect> kept;
    for (const QRect& r : physicalRects) {
        const QRect local = physicalRectToWidgetLocal(r);
        if (std::min(local.width(), local.height()) >= 100)
            kept.append(local);
    }
    m_windowElements.insert(hwnd, kept);
    if (m_mouseInside && m_selection.isNull() && hwnd == m_hoverWindow && m_state == DragMode::Idle) {
        rebuildHoverChain(m_cursorPos, true);
        update();
    }
}

// ---- tools ----

void CaptureOverlay::setActiveTool(int index)
{
    if (index < 0 || index >= m_tools.size())
        return;
    m_toolArmed = true;
    const QString id = m_tools.at(index)->id();
    if (index == m_activeTool) {
        if (m_toolbar)
            m_toolbar->setActiveToolId(id);
        update();
        return;
    }
    commitInlineText();
    m_activeTool = index;
    if (m_toolbar) {
        m_toolbar->setActiveToolId(id);
        m_toolbar->setActiveToolMeta(id);
    }
    showHudToast(QStringLiteral("✎  %1").arg(m_tools.at(index)->name()));
    qCInfo(txCapture) << "Active tool ·" << id;
    update();
}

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

// ---- annotation layers ----

void CaptureOverlay::cacheVirtualBackdrop()
{
    if (!m_backdrop.isNull())
        return;
    m_backdrop = QPixmap(width(), height());
    m_backdrop.fill(Qt::black);
    QPainter p(&m_backdrop);
    for (const ScreenSnapshot& s : m_screens) {
        const qreal d = s.pixmap.devicePixelRatio() > 0 ? s.pixmap.devicePixelRatio() : 1.0;
        p.drawPixmap(QRectF(s.geometry.topLeft(), QSizeF(s.pixmap.width() / d, s.pixmap.height() / d)),
                     s.pixmap, QRectF(s.pixmap.rect()));
    }
}

void CaptureOverlay::cacheSelectionSource()
{
    if (m_selection.isNull())
        return;
    m_selectionSource = QPixmap(m_selection.size());
    m_selectionSource.fill(Qt::black);
    QPainter p(&m_selectionSource);
    p.translate(-m_selection.topLeft());
    for (const ScreenSnapshot& s : m_screens) {
        const QRect i = m_selection.intersected(s.geometry);
        if (i.isEmpty())
            continue;
        const double r = s.pixmap.devicePixelRatio();
        const QRect src(roundAway((i.left() - s.geometry.left()) * r), roundAway((i.top() - s.geometry.top()) * r),
                        roundAway(i.width() * r), roundAway(i.height() * r));
        QPixmap piece = s.pixmap.copy(src);
        piece.setDevicePixelRatio(1.0);
        p.drawPixmap(i, piece);
    }
}

void CaptureOverlay::rebuildCommittedLayer()
{
    if (m_selection.isNull())
        return;
    m_committedLayer = QPixmap(m_selection.size());
    m_committedLayer.fill(Qt::transparent);
    QPainter p(&m_committedLayer);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPoint origin = m_selection.topLeft();
    if (!m_droppedLayer.isNull())
        p.drawPixmap(-origin, m_droppedLayer);
    const auto& commands = m_commands.commands();
    for (int i = 0; i < m_commands.appliedCount(); ++i)
        applyAnchored(*commands.at(i), p, origin);
}

void CaptureOverlay::paintStrokeStep(const std::function<void(QPainter&)>& step)
{
    // The stroke in progress is redrawn whole at every step of its tool.
    m_strokeLayer.fill(Qt::transparent);
    QPainter painter(&m_strokeLayer);
    painter.setRenderHint(QPainter::Antialiasing, true);
    step(painter);
}

void CaptureOverlay::finishStroke()
{
    Tool* tool = m_tools.value(m_activeTool);
    if (tool) {
        m_commands.push(std::make_shared<StrokeCommand>(StrokeData::crop(m_strokeLayer), tool->id(),
                                                        m_selection.topLeft()));
    }
    m_strokeLayer.fill(Qt::transparent);
    m_drawing = false;
    m_state = DragMode::Idle;
}


// ---- composition ----

QPixmap CaptureOverlay::composeSelection()
{
    if (m_selection.isNull())
        return QPixmap();
    commitInlineText();
    ScreenCaptureService& diag = ScreenCaptureService::instance();
    diag.appendDiagLog(QStringLiteral("==== compose · selection widget-local=(%1,%2 %3x%4) · desktopOrigin=(%5,%6) · "
                                      "m_screens=%7 ====")
                           .arg(m_selection.left())
                           .arg(m_selection.top())
                           .arg(m_selection.width())
                           .arg(m_selection.height())
                           .arg(m_origin.x())
                           .arg(m_origin.y())
                           .arg(m_screens.size()));

    struct ScreenPart {
        QRect intersection;
        QRect sourceRect;
        double devicePixelRatio;
        QPixmap pixmap;
    };
    QList<ScreenPart> parts;
    for (const ScreenSnapshot& s : m_screens) {
        const QRect i = m_selection.intersected(s.geometry);
        const QRect& g = s.geometry;
        diag.appendDiagLog(QStringLiteral("  screen qt-local=(%1,%2 %3x%4) overlay-local=(%5,%6 %7x%8) pixDpr=%9 "
                                          "pixmap=%10x%11 inter=(%12,%13 %14x%15)")
                               .arg(g.left()).arg(g.top()).arg(g.width()).arg(g.height())
                               .arg(g.left()).arg(g.top()).arg(g.width()).arg(g.height())
                               .arg(s.pixmap.devicePixelRatio(), 0, 'g')
                               .arg(s.pixmap.width()).arg(s.pixmap.height())
                               .arg(i.left()).arg(i.top()).arg(i.width()).arg(i.height()));
        if (i.isEmpty())
            continue;
        const double r = s.pixmap.devicePixelRatio();
        parts.append({i,
                      QRect(roundAway((i.left() - g.left()) * r), roundAway((i.top() - g.top()) * r),
                            roundAway(i.width() * r), roundAway(i.height() * r)),
                      r, s.pixmap});
    }
    if (parts.isEmpty()) {
        diag.appendDiagLog(QStringLiteral("  → no intersecting screen, return empty"));
        return QPixmap();
    }

    const QPixmap* layers[] = {&m_committedLayer, &m_strokeLayer};
    const bool objects = !m_textItems.isEmpty() || !m_counterItems.isEmpty() || !m_calloutItems.isEmpty();
    auto drawLayers = [&](QPainter& p, const QRect& local, const QRectF& target) {
        for (const QPixmap* layer : layers) {
            if (!layer->isNull())
                p.drawPixmap(target, layer->copy(local), QRectF(0, 0, local.width(), local.height()));
        }
        if (!objects)
            return;
        // Objects are painted straight into the output, scaled to its pixels,
        // so their text and edges are as sharp as the screen's own.
        p.save();
        p.setClipRect(target);
        p.translate(target.topLeft());
        p.scale(target.width() / local.width(), target.height() / local.height());
        p.translate(-local.topLeft());
        paintObjects(p, false);
        p.restore();
    };

    if (parts.size() == 1) {
        const ScreenPart& part = parts.first();
        QPixmap base = part.pixmap.copy(part.sourceRect);
        base.setDevicePixelRatio(part.devicePixelRatio);
        {
            QPainter p(&base);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            const QRect local = part.intersection.translated(-m_selection.topLeft());
            drawLayers(p, local, QRectF(0, 0, part.intersection.width(), part.intersection.height()));
        }
        qCInfo(txCapture) << "Compose · single-screen · physical =" << base.size() << "· dpr ="
                          << base.devicePixelRatio();
        return applyBeautify(base);
    }

    std::stable_sort(parts.begin(), parts.end(), [](const ScreenPart& a, const ScreenPart& b) {
        return a.intersection.left() < b.intersection.left();
    });
    int totalWidth = 0;
    int maxHeight = 0;
    for (const ScreenPart& part : parts) {
        totalWidth += part.sourceRect.width();
        maxHeight = std::max(maxHeight, part.sourceRect.height());
    }
    QPixmap canvas(totalWidth, maxHeight);
    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        int x = 0;
        for (const ScreenPart& part : parts) {
            QPixmap piece = part.pixmap.copy(part.sourceRect);
            piece.setDevicePixelRatio(1.0);
            p.drawPixmap(x, 0, piece);
            const QRect local = part.intersection.translated(-m_selection.topLeft());
            drawLayers(p, local, QRectF(x, 0, part.sourceRect.width(), part.sourceRect.height()));
            x += part.sourceRect.width();
        }
    }
    diag.appendDiagLog(QStringLiteral("  → cross-screen %1 parts · output physical=%2x%3")
                           .arg(parts.size())
                           .arg(canvas.width())
                           .arg(canvas.height()));
    return applyBeautify(canvas);
}

// ---- results ----

void CaptureOverlay::emitImage(void (CaptureOverlay::*signal)(const QPixmap&))
{
    if (m_resultSent)
        return;
    const QPixmap image = composeSelection();
    if (image.isNull())
        return;
    m_resultSent = true;
    Q_EMIT(this->*signal)(image);
    close();
}

void CaptureOverlay::confirmSelection()
{
    if (m_resultSent)
        return;
    ScreenCaptureService& diag = ScreenCaptureService::instance();
    diag.appendDiagLog(QStringLiteral(">>>>>> confirmSelection() entered · selection=(%1,%2 %3x%4) · isNull=%5")
                           .arg(m_selection.left())
                           .arg(m_selection.top())
                           .arg(m_selection.width())
                           .arg(m_selection.height())
                           .arg(m_selection.isNull() ? QStringLiteral("YES") : QStringLiteral("no")));
    const QPixmap image = composeSelection();
    if (image.isNull()) {
        diag.appendDiagLog(QStringLiteral(">>>>>> composeSelection returned NULL"));
        return;
    }
    diag.appendDiagLog(QStringLiteral(">>>>>> emit confirmed(shot) · pixmap=%1x%2").arg(image.width()).arg(image.height()));
    m_resultSent = true;
    Q_EMIT confirmed(image);
    close();
}

void CaptureOverlay::confirmAsCopy() { emitImage(&CaptureOverlay::copyAndExitRequested); }
void CaptureOverlay::saveSelection() { emitImage(&CaptureOverlay::saveRequested); }
void CaptureOverlay::aiSelection() { emitImage(&CaptureOverlay::aiRequested); }
void CaptureOverlay::ocrSelection() { emitImage(&CaptureOverlay::ocrRequested); }
void CaptureOverlay::translateSelection() { emitImage(&CaptureOverlay::translateRequested); }
void CaptureOverlay::uploadSelection() { emitImage(&CaptureOverlay::uploadRequested); }

void CaptureOverlay::pinSelection()
{
    if (m_resultSent || !hasSelection())
        return;
    const QPixmap image = composeSelection();
    if (image.isNull())
        return;
    m_resultSent = true;
    Q_EMIT pinRequestedAt(image, outputDesktopTopLeft());
    close();
}

void CaptureOverlay::beginDragFromExternalPress(const QPoint& screenPos)
{
    const QPoint p = mapFromGlobal(screenPos);
    if (!QRect(0, 0, width(), height()).contains(p)) {
        qCDebug(txUi) << "Overlay beginDragFromExternalPress · point" << screenPos << "outside overlay"
                      << geometry() << "— ignore (other overlay will handle)";
        return;
    }
    m_state = DragMode::Selecting;
    m_mouseInside = true;
    m_pressPos = m_cursorPos = m_magnifierPos = p;
    m_selection = QRect(p.x(), p.y(), 0, 0);
    hideBars();
    setMouseTracking(true);
    grabMouse();
    m_grabbedMouse = true;
    setFocus(Qt::OtherFocusReason);
    update();
    qCInfo(txUi) << "Overlay · beginDragFromExternalPress · screen =" << screenPos << "· widget =" << p
                 << "· overlay =" << p;
}

// ---- input ----

void CaptureOverlay::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        if (!m_resultSent) {
            m_resultSent = true;
            Q_EMIT cancelled();
            close();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;

    if (!m_selection.isNull()) {
        if (m_regionPicker && pressRecordingAction(p))
            return;
        if (m_beautify.rounded && roundedHandleRect().contains(p)) {
            m_draggingRadius = true;
            setCursor(Qt::SizeHorCursor);
            return;
        }
        const Handle handle = hitTestHandle(p);
        if (handle != Handle::NoHandle) {
            m_state = DragMode::Resizing;
            m_activeHandle = handle;
            m_pressSelection = m_selection;
            m_dragStartPos = p;
            hideBars();
            update();
            return;
        }
        if (m_selection.contains(p)) {
            if (!m_regionPicker && !m_toolArmed && !(event->modifiers() & Qt::ControlModifier)
                && pressSelectionText(p))
                return;
            if (m_regionPicker || (event->modifiers() & Qt::ControlModifier)) {
                m_state = DragMode::Moving;
                m_pressSelection = m_selection;
                m_dragStartPos = p;
                hideBars();
                update();
                return;
            }
            if (!m_toolArmed) {
                m_state = DragMode::PressedInside;
                m_pressPos = m_dragStartPos = p;
                m_pressSelection = m_selection;
                update();
                return;
            }
            Tool* tool = m_tools.value(m_activeTool);
            if (!tool)
                return;
            const QPoint rel = p - m_selection.topLeft();
            if (isObjectTool(tool->id())) {
                pressObjectTool(tool->id(), rel);
                return;
            }
            m_state = DragMode::Drawing;
            m_drawing = true;
            if (m_committedLayer.isNull()) {
                m_committedLayer = QPixmap(m_selection.size());
                m_committedLayer.fill(Qt::transparent);
            }
            if (m_selectionSource.isNull())
                cacheSelectionSource();
            tool->setSource(m_selectionSource);
            m_strokeLayer = QPixmap(m_selection.size());
            paintStrokeStep([&](QPainter& painter) { tool->drawStart(rel, painter); });
            if (tool->isOneShot())
                finishStroke();
            update();
            return;
        }
        // A press outside starts over: everything made so far goes.
        m_selection = QRect();
        discardAnnotations();
        hideBars();
    }
    resetSelectionText();
    m_state = DragMode::Selecting;
    m_pressPos = p;
    m_selection = QRect(p.x(), p.y(), 0, 0);
    hideBars();
    update();
}

void CaptureOverlay::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    m_cursorPos = m_magnifierPos = p;
    m_mouseInside = true;
    cacheVirtualBackdrop();

    if (m_draggingRadius && !m_selection.isNull()) {
        const int side = std::min(m_selection.width(), m_selection.height());
        const int offset = std::max(0, std::min(side / 2, p.x() - m_selection.left()));
        m_beautify.radiusPercent = std::clamp(offset * 100 / std::max(side, 1), 2, 50);
        update();
        return;
    }
    if (!m_selection.isNull() && moveObjectDrag(p - m_selection.topLeft()))
        return;

    if (m_state == DragMode::PressedInside
        && std::abs(p.x() - m_pressPos.x()) + std::abs(p.y() - m_pressPos.y()) >= QApplication::startDragDistance()) {
        m_state = DragMode::Moving;
        hideBars();
    }

    switch (m_state) {
    case DragMode::Selecting:
        m_selection = applyEdgeSnap(spanned(m_pressPos, p));
        update();
        return;
    case DragMode::SelectingText:
        dragSelectionText(p);
        return;
    case DragMode::Drawing:
        if (m_drawing) {
            if (Tool* tool = m_tools.value(m_activeTool))
                paintStrokeStep([&](QPainter& painter) { tool->drawMove(p - m_selection.topLeft(), painter); });
            update();
            return;
        }
        break;
    case DragMode::Moving:
        moveSelectionTo(keptInBounds(m_pressSelection.translated(p - m_dragStartPos)));
        update();
        return;
    case DragMode::Resizing: {
        m_selection = applyEdgeSnap(resizedSelection(m_activeHandle, p));
        m_selectionSource = QPixmap();
        if (!m_committedLayer.isNull()) {
            if (m_committedLayer.size() != m_selection.size())
                discardAnnotations();
            else
                rebuildCommittedLayer();
        }
        update();
        return;
    }
    default:
        break;
    }

    if (m_selection.isNull()) {
        rebuildHoverChain(p, p == m_lastHoverPos);
        setCursor(Qt::CrossCursor);
    } else {
        if (!m_hoverRect.isNull() || !m_hoverChain.isEmpty()) {
            m_hoverRect = QRect();
            m_hoverChain.clear();
        }
        const Handle handle = hitTestHandle(p);
        if (m_regionPicker && hitTestRecordingAction(p) != RecordingAction::None)
            setCursor(Qt::PointingHandCursor);
        else if (handle != Handle::NoHandle)
            setCursor(cursorForHandle(handle));
        else if (m_selection.contains(p) && hoverSelectionText(p)) {
            // over the selection's text layer: the cursor is chosen there
        } else if (m_selection.contains(p))
            setCursor(m_regionPicker ? Qt::SizeAllCursor : (m_toolArmed ? Qt::ArrowCursor : Qt::SizeAllCursor));
        else
            setCursor(Qt::CrossCursor);
    }
    update();
}

void CaptureOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_draggingRadius) {
        m_draggingRadius = false;
        setCursor(Qt::CrossCursor);
        update();
        return;
    }
    if (releaseObjectDrag())
        return;
    if (m_state == DragMode::Moving || m_state == DragMode::Resizing || m_state == DragMode::Selecting)
        resetSelectionText();
    switch (m_state) {
    case DragMode::SelectingText:
        endSelectionText();
        break;
    case DragMode::Selecting:
        m_state = DragMode::Idle;
        if (m_selection.right() - m_selection.left() <= 1 || m_selection.bottom() - m_selection.top() <= 1) {
            if (!m_hoverRect.isNull()) {
                m_selection = m_hoverRect;
            } else {
                m_selection = QRect();
                hideBars();
                update();
                break;
            }
        }
        m_selectionSource = QPixmap();
        if (!m_regionPicker)
            positionToolbar();
        update();
        break;
    case DragMode::Moving:
    case DragMode::Resizing:
        m_state = DragMode::Idle;
        m_activeHandle = Handle::NoHandle;
        m_selectionSource = QPixmap();
        if (!m_regionPicker)
            positionToolbar();
        update();
        break;
    case DragMode::PressedInside:
        m_state = DragMode::Idle;
        if (std::abs(p.x() - m_pressPos.x()) + std::abs(p.y() - m_pressPos.y()) < QApplication::startDragDistance()) {
            confirmSelection();
        } else {
            if (!m_regionPicker)
                positionToolbar();
            update();
        }
        break;
    case DragMode::Drawing:
        if (m_drawing) {
            if (Tool* tool = m_tools.value(m_activeTool))
                paintStrokeStep([&](QPainter& painter) { tool->drawEnd(p - m_selection.topLeft(), painter); });
            finishStroke();
            update();
        }
        break;
    default:
        m_state = DragMode::Idle;
        break;
    }
    if (m_grabbedMouse) {
        m_grabbedMouse = false;
        releaseMouse();
        qCDebug(txUi) << "Overlay · mouse grab released after drag";
    }
}

void CaptureOverlay::mouseDoubleClickEvent(QMouseEvent* event)
{
    // On a text or callout of the active tool the editor opens; anything else
    // is a press, so inside the selection without a tool it confirms.
    if (event->button() == Qt::LeftButton && !m_selection.isNull()
        && doubleClickObject(event->position().toPoint() - m_selection.topLeft()))
        return;
    QWidget::mouseDoubleClickEvent(event);
}

void CaptureOverlay::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    if (m_selection.isNull() && m_mouseInside && m_hoverChain.size() > 1 && dy != 0) {
        if (dy > 0)
            m_hoverChainIndex = std::min(m_hoverChainIndex + 1, int(m_hoverChain.size()) - 1);
        else
            m_hoverChainIndex = std::max(m_hoverChainIndex - 1, 0);
        m_hoverChainWheeled = true;
        m_hoverRect = m_hoverChain.at(m_hoverChainIndex);
        update();
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

void CaptureOverlay::leaveEvent(QEvent* event)
{
    m_mouseInside = false;
    update();
    QWidget::leaveEvent(event);
}

void CaptureOverlay::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool selection = !m_selection.isNull();
    const bool shift = mods & Qt::ShiftModifier;
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;

    auto nudge = [&]() {
        const int step = shift ? 10 : 1;
        QPoint d;
        if (key == Qt::Key_Left)
            d.setX(-step);
        else if (key == Qt::Key_Right)
            d.setX(step);
        else if (key == Qt::Key_Up)
            d.setY(-step);
        else
            d.setY(step);
        moveSelectionTo(keptInBounds(m_selection.translated(d)));
    };

    if (keyObjects(event))
        return;
    if (key == Qt::Key_Escape) {
        if (clearSelectionTextHighlight())
            return;
        if (!m_resultSent) {
            m_resultSent = true;
            Q_EMIT cancelled();
            close();
        }
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && selection) {
        if (!m_regionPicker) {
            confirmSelection();
        } else if (!m_resultSent) {
            m_resultSent = true;
            Q_EMIT regionPickedForRecording(widgetRectToDesktopGlobal(m_selection), m_pickerOptions.primaryFormat);
            close();
        }
        return;
    }
    if (magnifierActive()) {
        if (key == Qt::Key_C && mods == Qt::NoModifier) {
            const QString text = formatColor(pickColorAt(m_magnifierPos), ColorFormat(m_colorFormat));
            QGuiApplication::clipboard()->setText(text);
            showHudToast(QStringLiteral("✓  %1").arg(tr("已复制 %1").arg(text)));
            return;
        }
        if (key == Qt::Key_Shift) {
            m_colorFormat = (m_colorFormat + 1) % 3;
            update();
            return;
        }
    }
    if (m_regionPicker) {
        if (arrow && selection) {
            nudge();
            update();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_C && mods == Qt::ShiftModifier && selection) {
        ocrSelection();
        return;
    }
    if (key == Qt::Key_S && mods == Qt::ControlModifier && selection) {
        saveSelection();
        return;
    }
    if (key == Qt::Key_Z && mods == Qt::ControlModifier) {
        undo();
        return;
    }
    if ((key == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))
        || (key == Qt::Key_Y && mods == Qt::ControlModifier)) {
        redo();
        return;
    }
    if (arrow && selection) {
        nudge();
        positionToolbar();
        update();
        return;
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        setActiveTool(key - Qt::Key_1);
        return;
    }
    for (const ToolKey& tk : kToolKeys) {
        if (tk.key == key) {
            setActiveToolById(QString::fromLatin1(tk.toolId));
            return;
        }
    }
    if (key == Qt::Key_Tab && !m_tools.isEmpty()) {
        setActiveTool((m_activeTool + 1) % m_tools.size());
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- painting ----

void CaptureOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int w = width();
    const int h = height();

    for (const ScreenSnapshot& s : m_screens)
        p.drawPixmap(s.geometry.topLeft(), s.pixmap);

    const QRect all(0, 0, w, h);
    if (m_selection.isNull()) {
        p.fillRect(all, kMaskColor);
    } else {
        const QRect s = m_selection.intersected(all);
        if (s.isEmpty()) {
            p.fillRect(all, kMaskColor);
        } else {
            const QRect bands[] = {
                QRect(QPoint(0, 0), QPoint(w - 1, s.top() - 1)),
                QRect(QPoint(0, s.bottom() + 1), QPoint(w - 1, h - 1)),
                QRect(QPoint(0, s.top()), QPoint(s.left() - 1, s.bottom())),
                QRect(QPoint(s.right() + 1, s.top()), QPoint(w - 1, s.bottom())),
            };
            for (const QRect& band : bands) {
                if (!band.isEmpty())
                    p.fillRect(band, kMaskColor);
            }
        }
    }

    if (!m_selection.isNull()) {
        for (const ScreenSnapshot& s : m_screens) {
            const QRect piece = s.geometry.intersected(m_selection);
            if (piece.isEmpty())
                continue;
            const QRect r = piece.translated(-m_selection.topLeft());
            if (!m_committedLayer.isNull())
                p.drawPixmap(piece.topLeft(), m_committedLayer, r);
            if (!m_strokeLayer.isNull())
                p.drawPixmap(piece.topLeft(), m_strokeLayer, r);
        }
        if (!m_textItems.isEmpty() || !m_counterItems.isEmpty() || !m_calloutItems.isEmpty()) {
            p.save();
            p.translate(m_selection.topLeft());
            p.setClipRect(QRect(0, 0, m_selection.width(), m_selection.height()));
            paintObjects(p, true);
            p.restore();
        }
        paintSelectionText(p);

        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(kAccentColor, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(m_selection.left() - 1, m_selection.top() - 1), m_selection.bottomRight()));

        p.setRenderHint(QPainter::Antialiasing, true);
        if (m_state != DragMode::Selecting) {
            p.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            p.setBrush(kAccentColor);
            for (int hnd = int(Handle::TopLeft); hnd <= int(Handle::BottomRight); ++hnd) {
                const QPoint hp = handlePoint(Handle(hnd));
                p.drawRect(QRect(QPoint(hp.x() - 4, hp.y() - 4), QPoint(hp.x() + 3, hp.y() + 3)));
            }
        }

        QFont font = p.font();
        font.setFamily(QStringLiteral("Segoe UI"));
        font.setPixelSize(12);
        font.setWeight(QFont::Bold);
        const QFontMetrics fm(font);
        const QString label = QStringLiteral("%1,%2   %3 × %4")
                                  .arg(m_selection.left())
                                  .arg(m_selection.top())
                                  .arg(m_selection.width())
                                  .arg(m_selection.height());
        QRect box(m_selection.left(), m_selection.top() - 26, fm.horizontalAdvance(label) + 14, 20);
        if (box.top() < 4)
            box.moveTopLeft(QPoint(m_selection.left() + 4, m_selection.top() + 4));
        p.setPen(Qt::NoPen);
        p.setBrush(kAccentColor);
        p.drawRoundedRect(box, 3, 3);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, label);
        drawBeautifyPreview(p);
    } else if (!m_hoverRect.isNull() && m_mouseInside && m_state == DragMode::Idle) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(QColor(0xFF, 0x9F, 0x45, 32));
        p.setPen(QPen(kAccentColor, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawRect(m_hoverRect);
        QFont font = p.font();
        font.setFamily(QStringLiteral("Segoe UI"));
        font.setPixelSize(12);
        const QFontMetrics fm(font);
        const QString label = QStringLiteral("%1 × %2  ·  ").arg(m_hoverRect.width()).arg(m_hoverRect.height())
                              + (m_hoverChain.size() < 2 ? tr("点击锁定窗口") : tr("点击锁定 · 滚轮换范围"));
        QRect box(m_hoverRect.left(), m_hoverRect.top() - 24, fm.horizontalAdvance(label) + 14, 20);
        if (m_hoverRect.top() <= 27)
            box.moveTopLeft(QPoint(m_hoverRect.left() + 4, m_hoverRect.top() + 4));
        p.setPen(Qt::NoPen);
        p.setBrush(kAccentColor);
        p.drawRoundedRect(box, 3, 3);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, label);
    }

    if (magnifierActive())
        drawMagnifier(p);
    drawHudToast(p);
    if (m_regionPicker && !m_selection.isNull())
        drawRecordingActions(p);
    else if (!m_selection.isNull())
        drawStatusBar(p);

    if (m_selection.isNull() && m_state == DragMode::Idle) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QColor(0xCC, 0xCC, 0xCC));
        QFont font = p.font();
        font.setPixelSize(14);
        p.setFont(font);
        const QString hint = m_regionPicker ? tr("拖动鼠标选择区域 · Esc 取消") : tr("拖动鼠标选择截图区域 · Esc 取消");
        p.drawText(QRect(QPoint(0, h - 48), QPoint(w - 1, h - 19)), Qt::AlignCenter, hint);
    }
}

}  // namespace tessary
