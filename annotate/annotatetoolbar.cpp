/*
 * Builds a row of buttons in a frameless always-on-top window and turns clicks into signals, while
 * setters let the owner push the current tool, width, colour and undo state back in. Tools come
 * from the shared tool table through a small two-way map between enum values and ids; the pointer
 * has no id and is handled apart. The constructor creates the widgets without texts where these
 * are translated, and retranslate() fills them in, then and after a language change. Hovering over
 * the colour button opens a popup that is built on demand from the palette, and a short timer
 * shared by button and popup closes it. Dragging the bare bar moves the window.
 */
#include "annotate/annotatetoolbar.h"

#include "annotate/tooltable.h"
#include "core/hotkeysettings.h"

#include "ui/iconfactory.h"
#include "ui/palette.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace tessary {

namespace {

const QColor kIconInk(0xF0, 0xEB, 0xE3);

// This surface's tools under the ids of the tool table.
struct ToolId {
    AnnotateTool tool;
    const char* id;
};
// Read in both directions by toolId() and toolForId(), so each tool and each id may appear once:
// the first match wins. Pointer is left out on purpose of the lookups: its id comes back empty,
// and no id or key leads to it.
const ToolId kToolIds[] = {
    {AnnotateTool::Pen, "pencil"}, {AnnotateTool::Highlighter, "highlighter"}, {AnnotateTool::Line, "line"},
    {AnnotateTool::Arrow, "arrow"}, {AnnotateTool::Rect, "rect"},             {AnnotateTool::Ellipse, "ellipse"},
    {AnnotateTool::Text, "text"},
};

// Null for the pointer, which has no id. Callers test the result before using it.
const ToolEntry* entryOf(AnnotateTool tool)
{
    const QString id = AnnotateToolbar::toolId(tool);
    return id.isEmpty() ? nullptr : toolEntry(id);
}

// Placeholders: %1 %2 glass and border, %3 radius, %4-%8 text, hover, checked,
// on-checked and exit-hover colours, %9 the step buttons' font size.
const char* const kStyleTemplate = R"(
#AnnotateToolbar {
    background-color: %1;
    border: 1px solid %2;
    border-radius: %3px;
}
QToolButton {
    background: transparent; border: none; border-radius: 4px;
    color: %4; padding: 3px 8px; font-size: 12px;
}
QToolButton:hover   { background-color: %5; }
QToolButton:checked { background-color: %6; color: %7; font-weight: bold; }
QToolButton#exit:hover { background-color: %8; color: #FFFFFF; }
/* The step buttons (- and +) get a larger font to match the icons, and no
   vertical padding so they do not make the bar taller. Their padding is written
   out per side: a shorthand the parser fails to read drops the whole rule. */
QToolButton#step {
    font-size: %9px;
    padding-top: 0px; padding-right: 7px;
    padding-bottom: 0px; padding-left: 7px;
}
QLabel { color: %4; font-size: 12px; padding: 0 2px; }
QFrame#sep { color: %2; background: %2; }
)";

// The object name ties the line to the QFrame#sep rule of the style sheet. The parent owns the
// frame.
QFrame* makeSeparator(QWidget* parent)
{
    auto* sep = new QFrame(parent);
    sep->setObjectName(QStringLiteral("sep"));
    sep->setFrameShape(QFrame::VLine);
    sep->setFixedWidth(1);
    return sep;
}

// HexRgb leaves out the alpha channel, so a translucent colour reaches the style sheet as an
// opaque one.
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

}  // namespace

// Order matters here: the setters called on the way skip widgets that are still null, and
// retranslate() uses the buttons and the layout without a check, so it comes last.
AnnotateToolbar::AnnotateToolbar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AnnotateToolbar"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_StyledBackground, true);
    // Showing the bar must not take activation from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, ui::Color::SurfaceGlass);
    setPalette(pal);
    // Marks the bare bar as draggable. Child widgets inherit this cursor, which is why makeBtn()
    // sets an arrow on the buttons.
    setCursor(Qt::SizeAllCursor);

    // Each arg() call fills the lowest-numbered placeholders still left, so the calls must stay in
    // this order: the first takes %1 and %2, the 6 then lands in %3, the five colours in %4 to %8,
    // and the 18 in %9.
    setStyleSheet(QString::fromUtf8(kStyleTemplate)
                      .arg(hex(ui::Color::SurfaceGlass), hex(ui::Color::Border))
                      .arg(6)
                      .arg(hex(ui::Color::TextPrimary), hex(ui::Color::SurfaceOverlay),
                           hex(ui::Color::BrandPrimary), hex(ui::Color::BrandOnBrand),
                           hex(ui::Color::DangerV2))
                      .arg(18));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 5, 9, 5);  // the left margin leaves room for the grip
    layout->setSpacing(1);

    for (const AnnotateTool tool : allTools()) {
        QToolButton* btn = makeBtn(QString(), QString(), true);
        btn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        btn->setIcon(toolIcon(tool));
        btn->setIconSize(QSize(15, 15));
        layout->addWidget(btn);
        m_toolButtons.append({tool, btn});
        // A click toggles a checkable button by itself, so clicking the active tool would switch
        // it off. setActiveTool() runs first to check it again and uncheck the others; only then
        // do listeners hear of the choice.
        connect(btn, &QToolButton::clicked, this, [this, tool] {
            setActiveTool(tool);
            Q_EMIT toolSelected(tool);
        });
    }

    layout->addWidget(makeSeparator(this));

    m_colorBtn = makeBtn(QString(), QString(), false);
    m_colorBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Hover is watched through eventFilter(), since the button has no signal for the pointer
    // entering or leaving.
    m_colorBtn->installEventFilter(this);
    connect(m_colorBtn, &QToolButton::clicked, this, &AnnotateToolbar::colorClicked);
    layout->addWidget(m_colorBtn);

    m_thinnerBtn = makeBtn(QStringLiteral("−"), QString(), false);
    m_thinnerBtn->setObjectName(QStringLiteral("step"));
    connect(m_thinnerBtn, &QToolButton::clicked, this, &AnnotateToolbar::thinner);
    layout->addWidget(m_thinnerBtn);

    // Matches the overlay's starting thickness of 4; setThickness() replaces the text later.
    m_widthLabel = new QLabel(QStringLiteral("4px"), this);
    layout->addWidget(m_widthLabel);

    m_thickerBtn = makeBtn(QStringLiteral("+"), QString(), false);
    m_thickerBtn->setObjectName(QStringLiteral("step"));
    connect(m_thickerBtn, &QToolButton::clicked, this, &AnnotateToolbar::thicker);
    layout->addWidget(m_thickerBtn);

    layout->addWidget(makeSeparator(this));

    // Makes an icon button and appends it to the layout, so the order of the calls is the order in
    // the bar. Its text stays empty until retranslate().
    auto actionBtn = [this, layout](IconFactory::Kind kind) {
        QToolButton* btn = makeBtn(QString(), QString(), false);
        btn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        btn->setIcon(IconFactory::make(kind, ui::Color::TextPrimary, 24));
        btn->setIconSize(QSize(15, 15));
        layout->addWidget(btn);
        return btn;
    };
    m_undoBtn = actionBtn(IconFactory::Kind::Undo);
    connect(m_undoBtn, &QToolButton::clicked, this, &AnnotateToolbar::undoRequested);
    m_redoBtn = actionBtn(IconFactory::Kind::Redo);
    connect(m_redoBtn, &QToolButton::clicked, this, &AnnotateToolbar::redoRequested);
    // Nothing can be undone or redone yet. Both buttons must exist by now, or the call would pass
    // over them silently.
    setUndoRedoEnabled(false, false);

    m_clearBtn = actionBtn(IconFactory::Kind::Trash);
    connect(m_clearBtn, &QToolButton::clicked, this, &AnnotateToolbar::clearRequested);

    layout->addWidget(makeSeparator(this));

    m_exitBtn = actionBtn(IconFactory::Kind::Close);
    m_exitBtn->setObjectName(QStringLiteral("exit"));
    connect(m_exitBtn, &QToolButton::clicked, this, &AnnotateToolbar::exitRequested);

    setColorSwatch(m_swatch);
    setActiveTool(AnnotateTool::Pen);
    retranslate();
}

// The buttons' texts and tooltips, at construction and again on a change of
// the interface language.
void AnnotateToolbar::retranslate()
{
    for (const ToolButton& b : std::as_const(m_toolButtons)) {
        const ToolEntry* entry = entryOf(b.tool);
        // A tool without a table entry is taken to be the pointer, whose texts are written out
        // here.
        if (!entry) {
            b.button->setText(tr("指针"));
            b.button->setToolTip(tr("指针(鼠标穿透到桌面,批注仍可见)"));
            continue;
        }
        const QString letter = toolLetterText(*entry);
        b.button->setText(letter.isEmpty() ? toolLabel(*entry) : hotkeysettings::withKey(toolLabel(*entry), letter));
        QString tip = toolButtonTip(*entry);
        if (b.tool == AnnotateTool::Text)
            tip += tr(" · 点击落字，回车或点别处提交");
        b.button->setToolTip(tip);
    }
    m_colorBtn->setToolTip(tr("颜色 · 点击循环，悬浮选色"));
    m_thinnerBtn->setToolTip(tr("变细"));
    m_thickerBtn->setToolTip(tr("变粗"));
    m_undoBtn->setText(tr("撤销"));
    m_undoBtn->setToolTip(tr("撤销 (Ctrl+Z)"));
    m_redoBtn->setText(tr("重做"));
    m_redoBtn->setToolTip(tr("重做 (Ctrl+Y)"));
    m_clearBtn->setText(tr("清屏"));
    m_clearBtn->setToolTip(tr("清除全部批注 (C)"));
    m_exitBtn->setText(tr("退出"));
    m_exitBtn->setToolTip(tr("退出屏幕批注 (Esc)"));
    // New texts change the button widths. The layout is redone at once rather than on the next
    // event, and the window then takes the size that fits, growing or shrinking with the language.
    layout()->activate();
    resize(sizeHint());
}

// Qt sends LanguageChange when a translator is installed or removed. The base class still sees
// every change event.
void AnnotateToolbar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Empties the lists without deleting what they point to: the buttons and the popup are children of
// this widget and go with it.
AnnotateToolbar::~AnnotateToolbar()
{
    m_toolButtons.clear();
    m_palette.clear();
}

// Ids from the table that kToolIds does not know are skipped, so a new row there gets a button
// only once it is mapped here.
QList<AnnotateTool> AnnotateToolbar::allTools()
{
    QList<AnnotateTool> tools{AnnotateTool::Pointer};
    for (const QString& id : toolIds(ToolSurface::ScreenAnnotate)) {
        if (const auto tool = toolForId(id))
            tools.append(*tool);
    }
    return tools;
}

QString AnnotateToolbar::toolId(AnnotateTool tool)
{
    for (const ToolId& t : kToolIds) {
        if (t.tool == tool)
            return QString::fromLatin1(t.id);
    }
    return QString();
}

std::optional<AnnotateTool> AnnotateToolbar::toolForId(const QString& id)
{
    for (const ToolId& t : kToolIds) {
        if (id == QLatin1String(t.id))
            return t.tool;
    }
    return std::nullopt;
}

// Goes from key to table id to tool. An id that is not in kToolIds gives no value, and so the
// pointer is never the answer.
std::optional<AnnotateTool> AnnotateToolbar::toolForKey(int key)
{
    return toolForId(toolForLetter(key, ToolSurface::ScreenAnnotate));
}

// Zero stands for a tool without a table entry, such as the pointer.
int AnnotateToolbar::keyForTool(AnnotateTool tool)
{
    const ToolEntry* entry = entryOf(tool);
    return entry ? entry->letter : 0;
}

// setChecked() does not emit clicked, so the owner can call this in answer to toolSelected without
// starting a loop.
void AnnotateToolbar::setActiveTool(AnnotateTool tool)
{
    for (const ToolButton& tb : m_toolButtons)
        tb.button->setChecked(tb.tool == tool);
}

// The checked state of the buttons is the only record of the active tool; no value means that none
// is checked.
std::optional<AnnotateTool> AnnotateToolbar::activeTool() const
{
    for (const ToolButton& tb : m_toolButtons) {
        if (tb.button->isChecked())
            return tb.tool;
    }
    return std::nullopt;
}

void AnnotateToolbar::setThickness(int px)
{
    if (m_widthLabel)
        m_widthLabel->setText(QStringLiteral("%1px").arg(px));
}

// A blank square of 15 logical pixels, sized for the screen's pixel ratio: at 1.5 it is 22.5,
// rounded to 23 device pixels a side. Painters then work in 0 to 15 coordinates. The fill is
// needed because a new pixmap holds undefined pixels.
QPixmap AnnotateToolbar::iconCanvas() const
{
    const qreal dpr = devicePixelRatioF();
    const int side = int(std::lround(15 * dpr));
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    return pm;
}

void AnnotateToolbar::setColorSwatch(const QColor& color)
{
    m_swatch = color;
    if (!m_colorBtn)
        return;
    QPixmap pm = iconCanvas();
    {
        // The inner block ends the painter before the pixmap is passed to QIcon. The circle runs
        // from 1 to 14, which leaves room in the 15-pixel canvas for the outline.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(ui::Color::WarmEdge, 1));
        p.setBrush(color);
        p.drawEllipse(QRectF(1, 1, 13, 13));
    }
    m_colorBtn->setIcon(QIcon(pm));
    m_colorBtn->setIconSize(QSize(15, 15));
}

void AnnotateToolbar::setColorPalette(const QList<QColor>& colors)
{
    m_palette = colors;
    if (m_colorPopup) {
        // The next hover builds the popup again with the new colours.
        m_colorPopup->hide();
        // Deferred deletion, because this can run from a colorSelected handler, while a button
        // inside the popup is still delivering its click.
        m_colorPopup->deleteLater();
        m_colorPopup = nullptr;
    }
}

void AnnotateToolbar::setUndoRedoEnabled(bool undo, bool redo)
{
    if (m_undoBtn)
        m_undoBtn->setEnabled(undo);
    if (m_redoBtn)
        m_redoBtn->setEnabled(redo);
}

// The pointer is drawn by hand in the 15-pixel grid; the others come from the icon factory. A tool
// without a table entry gets an empty, transparent icon.
QIcon AnnotateToolbar::toolIcon(AnnotateTool tool) const
{
    QPixmap pm = iconCanvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kIconInk, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    switch (tool) {
    case AnnotateTool::Pointer: {
        const QPolygonF cursor({{3, 2}, {3, 12}, {6, 9}, {8, 13}, {9.5, 12}, {7.5, 8.5}, {11.5, 8.5}});
        p.setPen(Qt::NoPen);
        p.setBrush(kIconInk);
        p.drawPolygon(cursor, Qt::OddEvenFill);
        break;
    }
    default:
        // The tool's icon from its row of the tool table, as every toolbar shows it.
        if (const ToolEntry* entry = entryOf(tool))
            IconFactory::make(entry->icon, kIconInk, 24).paint(&p, QRect(0, 0, 15, 15));
        break;
    }
    p.end();
    return QIcon(pm);
}

// The caller must still add the button to the layout. Without a focus policy a click leaves
// keyboard focus where it was.
QToolButton* AnnotateToolbar::makeBtn(const QString& text, const QString& tooltip, bool checkable)
{
    auto* btn = new QToolButton(this);
    if (!text.isEmpty())
        btn->setText(text);
    btn->setToolTip(tooltip);
    btn->setCheckable(checkable);
    btn->setFocusPolicy(Qt::NoFocus);
    btn->setCursor(Qt::ArrowCursor);
    return btn;
}

// Builds the popup once and keeps it until setColorPalette() drops it. With an empty palette
// nothing is built, so callers check m_colorPopup afterwards.
void AnnotateToolbar::ensureColorPopup()
{
    if (m_colorPopup || m_palette.isEmpty())
        return;
    // A window of its own, yet a child of the bar, so it is destroyed with it.
    auto* popup = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    popup->setObjectName(QStringLiteral("AnnColorPopup"));
    popup->setAttribute(Qt::WA_StyledBackground, true);
    popup->setAttribute(Qt::WA_ShowWithoutActivating, true);
    popup->setAutoFillBackground(true);
    QPalette pal = popup->palette();
    pal.setBrush(QPalette::Window, ui::Color::SurfaceGlass);
    popup->setPalette(pal);
    popup->setStyleSheet(
        QStringLiteral("#AnnColorPopup { background:%1; border:1px solid %2; border-radius:6px; }"
                       "QToolButton { background:transparent; border:2px solid transparent; "
                       "border-radius:6px; padding:2px; }"
                       "QToolButton:hover { border:2px solid %4; background:%3; }")
            .arg(hex(ui::Color::SurfaceGlass), hex(ui::Color::Border), hex(ui::Color::SurfaceOverlay),
                 hex(ui::Color::BrandBright)));
    auto* layout = new QHBoxLayout(popup);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(3);
    const qreal dpr = devicePixelRatioF();
    for (int i = 0; i < m_palette.size(); ++i) {
        const QColor color = m_palette.at(i);
        auto* btn = new QToolButton(popup);
        btn->setCursor(Qt::PointingHandCursor);
        btn->setFocusPolicy(Qt::NoFocus);
        QPixmap pm(int(std::lround(18 * dpr)), int(std::lround(18 * dpr)));
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(ui::Color::WarmEdge, 1));
            p.setBrush(color);
            p.drawEllipse(QRectF(1, 1, 16, 16));
        }
        btn->setIcon(QIcon(pm));
        btn->setIconSize(QSize(18, 18));
        btn->setToolTip(color.name(QColor::HexRgb));
        // The button reports its position in the palette, not its colour. The index stays right
        // because a new palette discards this popup.
        connect(btn, &QToolButton::clicked, this, [this, i] {
            Q_EMIT colorSelected(i);
            // Checked after the signal, since a listener may have set a new palette and so cleared
            // the pointer.
            if (m_colorPopup)
                m_colorPopup->hide();
        });
        layout->addWidget(btn);
    }
    popup->adjustSize();
    // Lets eventFilter() keep the popup open while the pointer is over it.
    popup->installEventFilter(this);
    m_colorPopup = popup;
}

void AnnotateToolbar::showColorPopup()
{
    if (!m_colorBtn)
        return;
    ensureColorPopup();
    if (!m_colorPopup)
        return;
    // A hide still pending from an earlier leave would otherwise close the popup just after it
    // opens.
    if (m_hideTimer)
        m_hideTimer->stop();
    // Four pixels to the left and just below the button: with a height of 25 the popup starts at y
    // 28, leaving a gap of three rows.
    m_colorPopup->move(m_colorBtn->mapToGlobal(QPoint(-4, m_colorBtn->height() - 1 + 4)));
    m_colorPopup->show();
    m_colorPopup->raise();
}

// The 180 ms delay gives the pointer time to cross from the button to the popup. The timer is
// created on first use, and starting it again while it runs begins the wait anew.
void AnnotateToolbar::scheduleHidePopup()
{
    if (!m_colorPopup)
        return;
    if (!m_hideTimer) {
        m_hideTimer = new QTimer(this);
        m_hideTimer->setSingleShot(true);
        m_hideTimer->setInterval(180);
        connect(m_hideTimer, &QTimer::timeout, this, [this] {
            if (m_colorPopup)
                m_colorPopup->hide();
        });
    }
    m_hideTimer->start();
}

// Only watches: the events still reach the button and the popup. Leaving either one starts the
// hide timer, and entering either one stops it.
bool AnnotateToolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_colorBtn) {
        if (event->type() == QEvent::Enter)
            showColorPopup();
        else if (event->type() == QEvent::Leave)
            scheduleHidePopup();
    } else if (m_colorPopup && watched == m_colorPopup) {
        if (event->type() == QEvent::Enter) {
            if (m_hideTimer)
                m_hideTimer->stop();
        } else if (event->type() == QEvent::Leave) {
            scheduleHidePopup();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AnnotateToolbar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The distance from the window's corner to the pointer, held for the whole drag. With the
        // bar at (100, 50) and a press at (130, 60) it is (30, 10); moving the pointer to (200,
        // 80) puts the bar at (170, 70).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AnnotateToolbar::mouseMoveEvent(QMouseEvent* event)
{
    // The flag limits dragging to presses that began on the bar, and the button test stops it if
    // the release was missed.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void AnnotateToolbar::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void AnnotateToolbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    // The styled background is drawn first so that the grip dots lie on top of it.
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    // The drag grip: six dots left of the buttons.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::Color::TextSecondary);
    // The dots are centred on the current height: at 30 they sit at y 11, 15 and 19. Their columns
    // at x 10 and 14 stay inside the layout's left margin of 24.
    const int mid = height() / 2;
    for (int x : {10, 14}) {
        for (int dy : {-4, 0, 4})
            p.drawEllipse(QPointF(x, mid + dy), 1.1, 1.1);
    }
}

}  // namespace tessary
