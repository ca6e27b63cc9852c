// The pin's mouse, wheel and keys, its context menu and its hover toolbar.
#include "pins/pinwindow.h"

#include "capture/rounding.h"
#include "core/configmanager.h"
#include "pins/pinmanager.h"
#include "pins/pintoolbar.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QWheelEvent>

#include <cmath>

namespace tessary {

namespace {

// Press and move handlers both turn pointer positions into whole pixels here, so offsets and start
// points taken at the press subtract cleanly from later positions.
QPoint rounded(const QPointF& p) { return QPoint(capture::roundAway(p.x()), capture::roundAway(p.y())); }

}  // namespace

// Decides what a left press begins, and the order of the tests is the priority: Shift drags the
// picture out, then a corner handle resizes, then the text layer selects, and what is left moves
// the pin. Each outcome sets its own state (m_resizeHandle, m_selectingText or m_dragging), which
// mouseMoveEvent reads and mouseReleaseEvent clears.
void PinWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Tested before any hit test, so Shift on a corner or on text still drags out. It returns
    // without setting a drag state.
    if (event->modifiers() & Qt::ShiftModifier) {
        startDragOut();
        event->accept();
        return;
    }
    const QPoint p = rounded(event->position());
    const Handle h = hitTestHandle(p);
    // On the text layer a press selects text; Alt always moves the pin.
    if (h == None && m_textLayerVisible && !m_textBoxes.isEmpty() && !(event->modifiers() & Qt::AltModifier)) {
        // A false return means the press was not taken, for example on a blank spot while
        // pinDragBlankMoves is set. The old selection is then dropped and the press goes on to
        // move the pin.
        if (beginTextSelection(p, event->modifiers())) {
            setCursor(Qt::IBeamCursor);
            event->accept();
            return;
        }
        clearTextSelection();
    }
    // Global coordinates are needed because the window itself moves or resizes under the pointer,
    // which would shift widget positions during the drag.
    const QPoint global = rounded(event->globalPosition());
    if (h != None) {
        m_resizeHandle = h;
        m_resizeStartGlobal = global;
        // resizeFromCorner measures each move against this snapshot and not against the previous
        // move, so rounding does not build up over a long drag.
        m_resizeStartGeometry = frameGeometry();
        setCursor(cursorForHandle(h));
    } else {
        m_dragging = true;
        // The distance from the frame's corner to the pointer stays fixed for the whole drag. With
        // the pin at (100, 80) and a press at (130, 95) it is (30, 15), so a pointer at (200, 200)
        // puts the pin at (170, 185).
        m_dragOffset = global - frameGeometry().topLeft();
        setCursor(Qt::SizeAllCursor);
    }
    event->accept();
}

void PinWindow::mouseMoveEvent(QMouseEvent* event)
{
    const bool left = event->buttons() & Qt::LeftButton;
    if (left && m_selectingText) {
        updateTextSelection(rounded(event->position()));
        event->accept();
        return;
    }
    if (left && m_resizeHandle != None) {
        resizeFromCorner(rounded(event->globalPosition()));
        event->accept();
        return;
    }
    // The left button must still be down, so a stale flag alone cannot move the pin.
    if (left && m_dragging) {
        move(rounded(event->globalPosition()) - m_dragOffset);
        event->accept();
        return;
    }
    if (m_hovered) {
        const QPoint p = rounded(event->position());
        if (m_textLayerVisible && !m_textBoxes.isEmpty() && hitTestTextBox(p) >= 0)
            setCursor(Qt::IBeamCursor);
        else
            setCursor(cursorForHandle(hitTestHandle(p)));
    }
    QWidget::mouseMoveEvent(event);
}

void PinWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A text selection ends on its own path, because endTextSelection may copy the text. The move
    // and resize states are cleared together below, whichever of them was active.
    if (m_selectingText) {
        endTextSelection();
        setCursor(Qt::IBeamCursor);
        event->accept();
        return;
    }
    m_dragging = false;
    m_resizeHandle = None;
    setCursor(m_textLayerVisible ? Qt::IBeamCursor : Qt::SizeAllCursor);
    event->accept();
}

// Resizes by changing the zoom, so the picture keeps its proportions, and holds the corner
// opposite the dragged one in place. Needs m_resizeHandle, m_resizeStartGlobal and
// m_resizeStartGeometry as mousePressEvent set them.
void PinWindow::resizeFromCorner(const QPoint& globalPos)
{
    const QSizeF logical = logicalImageSize();
    const int lw = capture::roundAway(logical.width());
    const int lh = capture::roundAway(logical.height());
    if (lw <= 0 || lh <= 0)
        return;
    const bool leftHandle = m_resizeHandle == TopLeft || m_resizeHandle == BottomLeft;
    const bool topHandle = m_resizeHandle == TopLeft || m_resizeHandle == TopRight;
    // The signs are chosen so that a positive value means growth at whichever corner is held:
    // dragging a left handle from x = 100 to x = 80 gives dx = 20, just as dragging a right handle
    // from 100 to 120 does.
    const int dx = leftHandle ? m_resizeStartGlobal.x() - globalPos.x() : globalPos.x() - m_resizeStartGlobal.x();
    const int dy = topHandle ? m_resizeStartGlobal.y() - globalPos.y() : globalPos.y() - m_resizeStartGlobal.y();
    // The frame includes the shadow on both sides. Only the picture's own width may enter the
    // zoom, or the shadow would be scaled with it.
    const int cw = m_resizeStartGeometry.width() - 2 * m_shadowMargin;
    double newWidth;
    // The axis with the larger movement leads. For a 400 by 200 picture with dx = 10 and dy = 50,
    // the new height is 250 and the width becomes 250 * 400 / 200 = 500. The floor of 20 keeps a
    // drag past the opposite corner from giving a zero or negative size.
    if (std::abs(dx) < std::abs(dy)) {
        const int ch = m_resizeStartGeometry.height() - 2 * m_shadowMargin;
        if (ch <= 0)
            return;
        newWidth = capture::roundAway(std::max(20, dy + ch) * double(cw) / ch);
    } else {
        newWidth = std::max(20, cw + dx);
    }
    // Relative to the unzoomed width, so a new width of 500 over a logical width of 200 is zoom
    // 2.5. The clamp holds the result between 10 % and 500 %.
    const double zoom = std::clamp(newWidth / lw, 0.1, 5.0);
    // A relative comparison to about twelve digits. Moves that leave the zoom as it is, such as
    // those beyond the clamp, skip the resize and keep the selection.
    if (std::abs(zoom - m_zoom) * 1000000000000.0 <= std::min(std::abs(zoom), std::abs(m_zoom)))
        return;
    m_zoom = zoom;
    applyZoom();
    // The selection is a rectangle in widget coordinates and would cover other characters at the
    // new zoom.
    clearTextSelection();
    const QRect s = m_resizeStartGeometry;
    // QRect::right() is left + width - 1, hence the width() - 1. A start frame from 100 to 399
    // that grows to 360 wide gets left = 399 - 359 = 40, and its right edge stays at 399. This has
    // to follow applyZoom, because width() and height() must already be the new size.
    const int left = leftHandle ? s.right() - (width() - 1) : s.left();
    const int top = topHandle ? s.bottom() - (height() - 1) : s.top();
    move(left, top);
    update();
}

// QWidget's default passes a double click on to mousePressEvent. A left one is kept from it here,
// so the second press starts no move or selection before the configured action runs.
void PinWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    runDoubleClickAction();
}

// The setting is read at each double click, so a change applies at once. A value that matches none
// of the names closes the pin.
void PinWindow::runDoubleClickAction()
{
    const QString action = ConfigManager::instance().pinDoubleClickAction();
    if (action == QLatin1String("copy"))
        copyToClipboard();
    else if (action == QLatin1String("edit"))
        Q_EMIT editRequested(this);
    else if (action == QLatin1String("none"))
        return;
    else if (action == QLatin1String("through"))
        setClickThrough(!m_clickThrough);
    else
        close();
}

// Gathers wheel movement into m_pendingWheelSteps and leaves the zooming to applyWheelSteps, which
// the timer calls once for the whole burst.
void PinWindow::wheelEvent(QWheelEvent* event)
{
    // One step is 30 pixels on devices that report pixels and 120 angle units, one usual notch, on
    // the others. A pixel delta of 15 gives half a step, an angle delta of 240 gives two.
    const double steps = !event->pixelDelta().isNull() && event->pixelDelta().y() != 0
                             ? event->pixelDelta().y() / 30.0
                             : event->angleDelta().y() / 120.0;
    // Purely horizontal scrolling gives no steps and is ignored, so it can pass to a parent.
    if (std::abs(steps) <= 1e-12) {
        event->ignore();
        return;
    }
    if (!m_wheelTimer) {
        m_wheelTimer = new QTimer(this);
        m_wheelTimer->setSingleShot(true);
        connect(m_wheelTimer, &QTimer::timeout, this, &PinWindow::applyWheelSteps);
    }
    // The frame's centre is taken once per burst, while nothing is pending. Taking it again for
    // each event could let the anchor drift by rounding as the pin resizes.
    if (!m_wheelTimer->isActive() && std::abs(m_pendingWheelSteps) <= 1e-12) {
        const QRect f = frameGeometry();
        m_zoomAnchor = QPoint((f.left() + f.right()) / 2, (f.top() + f.bottom()) / 2);
    }
    m_pendingWheelSteps += steps;
    // One resize per burst: the burst's first event starts the timer, the
    // later ones only add their steps.
    if (!m_wheelTimer->isActive())
        m_wheelTimer->start(8);
    event->accept();
}

void PinWindow::applyWheelSteps()
{
    // Steps in opposite directions may have cancelled out within the burst, and then there is
    // nothing to zoom.
    if (std::abs(m_pendingWheelSteps) <= 1e-12)
        return;
    const double step = ConfigManager::instance().pinWheelZoomStep() / 100.0;
    // Steps compound. With a step of 10 %, two steps give 1.1 * 1.1 = 1.21, and two steps back
    // give 1 / 1.21, so rolling back undoes the zoom as long as no limit was hit.
    const double factor = std::pow(1.0 + step, m_pendingWheelSteps);
    m_pendingWheelSteps = 0;
    // Set only around this one call, so a zoom picked from the context menu runs with the anchor
    // switched off.
    m_useZoomAnchor = true;
    setZoom(factor * m_zoom);
    m_useZoomAnchor = false;
}

void PinWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys on the number pad carry an extra modifier. Without this mask, an exact comparison such
    // as the one for Ctrl would fail for them.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Exactly Ctrl and nothing else: Ctrl+Shift+C is not a copy. It ends in the plain S and C
    // branch below, which takes the key and does nothing.
    const bool ctrl = mods == Qt::ControlModifier;
    const int key = event->key();
    // Qt usually reports Shift+Tab as Key_Backtab, but the plain form with Shift is accepted as
    // well. Both go backwards.
    if ((key == Qt::Key_Tab && mods == Qt::NoModifier) ||
        (key == Qt::Key_Backtab) || (key == Qt::Key_Tab && mods == Qt::ShiftModifier)) {
        if (ConfigManager::instance().pinTabSwitchFocus()) {
            // Without a manager there is no other pin to go to, yet the key still counts as
            // handled.
            if (m_manager) {
                if (key == Qt::Key_Backtab || mods == Qt::ShiftModifier)
                    m_manager->focusPrev(this);
                else
                    m_manager->focusNext(this);
            }
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // The setting is in percent while m_opacity is a fraction: a step of 10 turns 0.8 into 0.7 or
    // 0.9.
    const double step = ConfigManager::instance().pinOpacityStep() / 100.0;
    if (ctrl && key == Qt::Key_BracketLeft) {
        setOpacityLevel(m_opacity - step);
    } else if (ctrl && key == Qt::Key_BracketRight) {
        setOpacityLevel(m_opacity + step);
    } else if (ctrl && key == Qt::Key_S) {
        saveAs();
    } else if (ctrl && key == Qt::Key_C) {
        // With recognised text selected, Ctrl+C copies that text, as in any
        // text view; otherwise the picture.
        if (m_textLayerVisible && !selectedBoxesText().isEmpty())
            copySelectedTextBoxes();
        else
            copyToClipboard();
    } else if (key == Qt::Key_Escape) {
        // A selection goes first; the next Esc closes the pin.
        if (!m_textSelection.isValid() || !clearTextSelection())
            close();
    } else if (key == Qt::Key_S || key == Qt::Key_C) {
        // Plain S and C are taken so they never reach a window below.
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Selected text brings up the text menu instead of the pin's own. m_contextMenu is built
// beforehand by rebuildContextMenu, and without it the event is taken but nothing opens.
void PinWindow::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (m_textLayerVisible && !m_textBoxes.isEmpty() && !selectedBoxesText().isEmpty()) {
        showTextActionMenu(event->globalPos());
        return;
    }
    if (m_contextMenu)
        m_contextMenu->exec(event->globalPos());
}

// Builds the whole menu anew, with labels in the language current at that moment. Deleting the old
// one also removes its submenus, actions and their connections, so pointers to them must not be
// kept across a call.
void PinWindow::rebuildContextMenu()
{
    delete m_contextMenu;
    auto* menu = new QMenu(this);
    m_contextMenu = menu;
    // Dark whatever the theme, like the rest of the pin.
    menu->setStyleSheet(
        QStringLiteral(
            "QMenu{background:%1;color:%2;border:1px solid %3;border-radius:6px;padding:4px 0;font-size:%4px;}"
            "QMenu::item{padding:6px 26px 6px 14px;margin:0 4px;border-radius:4px;}"
            "QMenu::item:selected{background:%5;color:%6;}"
            "QMenu::item:disabled{color:%7;}"
            "QMenu::separator{height:1px;background:%3;margin:4px 8px;}"
            "QMenu::indicator{width:14px;height:14px;left:6px;}")
            .arg(ui::Color::SurfaceRaised.name(), ui::Color::TextPrimary.name(), ui::Color::Border.name())
            .arg(12)
            .arg(ui::Color::BrandBright.name(), ui::Color::SurfaceBase.name(), ui::Color::TextDisabled.name()));

    // The text after the tab is only shown in the shortcut column. It registers no shortcut;
    // keyPressEvent handles the keys, so the two must be kept in step.
    connect(menu->addAction(tr("复制\tCtrl+C")), &QAction::triggered, this, &PinWindow::copyToClipboard);
    connect(menu->addAction(tr("另存为…\tCtrl+S")), &QAction::triggered, this, [this] { saveAs(); });
    menu->addSeparator();

    QMenu* zoomMenu = menu->addMenu(tr("缩放"));
    // v is captured by value because the action fires long after the loop has ended. 150 becomes
    // setZoom(1.5), and the last entry equals the upper limit in resizeFromCorner.
    for (int v : {25, 50, 100, 150, 200, 300, 500})
        connect(zoomMenu->addAction(QStringLiteral("%1%").arg(v)), &QAction::triggered, this,
                [this, v] { setZoom(v / 100.0); });

    QMenu* transform = menu->addMenu(tr("变换"));
    connect(transform->addAction(tr("顺时针 90°")), &QAction::triggered, this, &PinWindow::rotateClockwise);
    connect(transform->addAction(tr("逆时针 90°")), &QAction::triggered, this, &PinWindow::rotateCounterClockwise);
    transform->addSeparator();
    connect(transform->addAction(tr("水平翻转")), &QAction::triggered, this, &PinWindow::flipHorizontal);
    connect(transform->addAction(tr("垂直翻转")), &QAction::triggered, this, &PinWindow::flipVertical);

    QAction* border = menu->addAction(tr("边框"));
    border->setObjectName(QStringLiteral("border"));
    border->setCheckable(true);
    // Checked before the connection is made, so setting the first state does not call
    // setBorderVisible. The two switches below follow the same order.
    border->setChecked(m_borderVisible);
    connect(border, &QAction::toggled, this, &PinWindow::setBorderVisible);

    QMenu* opacity = menu->addMenu(tr("透明度"));
    for (int v : {100, 80, 60, 40, 20})
        connect(opacity->addAction(QStringLiteral("%1%").arg(v)), &QAction::triggered, this,
                [this, v] { setOpacityLevel(v / 100.0); });
    menu->addSeparator();

    QAction* onTop = menu->addAction(tr("永远置顶"));
    onTop->setObjectName(QStringLiteral("onTop"));
    onTop->setCheckable(true);
    onTop->setChecked(m_alwaysOnTop);
    connect(onTop, &QAction::toggled, this, &PinWindow::setAlwaysOnTop);

    QAction* through = menu->addAction(tr("点击穿透"));
    through->setObjectName(QStringLiteral("clickThrough"));
    through->setCheckable(true);
    through->setChecked(m_clickThrough);
    connect(through, &QAction::toggled, this, &PinWindow::setClickThrough);
    menu->addSeparator();

    QAction* localOcr = menu->addAction(tr("本地识别文字"));
    localOcr->setObjectName(QStringLiteral("ocrLocal"));
    connect(localOcr, &QAction::triggered, this, [this] { recognizeText(OcrService::Engine::Local); });
    QAction* aiOcr = menu->addAction(tr("AI 识别文字"));
    aiOcr->setObjectName(QStringLiteral("ocrAi"));
    connect(aiOcr, &QAction::triggered, this, [this] { recognizeText(OcrService::Engine::Ai); });

    // The menu is dark in either theme, so its icon takes the dark palette's ink too.
    QMenu* ask = menu->addMenu(IconFactory::make(IconFactory::Kind::Sparkles, ui::Color::TextPrimary, 16), tr("问 AI"));
    ask->setObjectName(QStringLiteral("askAi"));
    // The key is the fixed name handed to openAskAi, while the label is translated and only shown.
    const struct {
        const char* key;
        QString label;
    } presets[] = {{"explain", tr("解释")}, {"translate", tr("翻译")}, {"summarize", tr("总结")}, {"ocr", tr("OCR")}};
    for (const auto& preset : presets) {
        const QString key = QLatin1String(preset.key);
        connect(ask->addAction(preset.label), &QAction::triggered, this, [this, key] { openAskAi(key); });
    }
    ask->addSeparator();
    connect(ask->addAction(tr("自由提问…")), &QAction::triggered, this, [this] { openAskAi(QString()); });
    menu->addSeparator();
    connect(menu->addAction(tr("关闭\tEsc")), &QAction::triggered, this, &QWidget::close);

    // Keys and the pins page change these states too; the marks follow them
    // when the menu opens, so a click always turns the state it shows.
    connect(menu, &QMenu::aboutToShow, this, [this, border, onTop, through] {
        // setChecked emits toggled when the state changes. Without the blockers, opening the menu
        // would call the pin's setters again.
        const QSignalBlocker b1(border), b2(onTop), b3(through);
        border->setChecked(m_borderVisible);
        onTop->setChecked(m_alwaysOnTop);
        through->setChecked(m_clickThrough);
    });
}

// The buttons lead to the same methods as the context menu, so both routes behave alike. The
// toolbar is only created here; enterEvent places and shows it.
void PinWindow::buildToolbar()
{
    auto* bar = new PinToolbar(this);
    m_toolbar = bar;
    connect(bar->copyButton(), &QToolButton::clicked, this, &PinWindow::copyToClipboard);
    connect(bar->saveButton(), &QToolButton::clicked, this, [this] { saveAs(); });
    connect(bar->editButton(), &QToolButton::clicked, this, [this] { Q_EMIT editRequested(this); });
    connect(bar->ocrButton(), &QToolButton::clicked, this, [this] { recognizeText(OcrService::Engine::Local); });
    connect(bar->closeButton(), &QToolButton::clicked, this, &QWidget::close);
}

// Works in global coordinates: centred on the frame, above the picture by preference and below it
// when the screen has no room.
void PinWindow::updateToolbarPosition()
{
    if (!m_toolbar)
        return;
    // The size has to be settled first, since both the centring and the place above the picture
    // depend on it.
    m_toolbar->adjustSize();
    const int w = m_toolbar->width();
    const int h = m_toolbar->height();
    const QRect f = frameGeometry();
    const int m = m_shadowMargin;
    int x = (f.left() + f.right()) / 2 - w / 2;
    // The picture starts one shadow margin inside the frame. With the frame's top at 300, a margin
    // of 10 and a toolbar 36 high, y is 300 + 10 - 36 - 8 = 266, a gap of 8 pixels. With the top
    // at 30 it would be -4, so on a screen starting at 0 the toolbar goes below.
    int y = f.top() + m - h - 8;
    if (const QScreen* s = screen()) {
        const QRect a = s->availableGeometry();
        if (y <= a.top() + 3)
            y = f.bottom() - m + 8;
        if (x < a.left() + 4)
            x = a.left() + 4;
        else if (x > a.right() - w - 4)
            x = a.right() - w - 4;
    }
    m_toolbar->move(x, y);
}

void PinWindow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Set before positionQrBadge, which reads it to keep the badge clear of the size read-out.
    m_hovered = true;
    if (m_toolbar) {
        updateToolbarPosition();
        m_toolbar->show();
        m_toolbar->raise();
    }
    // Coming back before the timer fires cancels the pending check, so the toolbar does not
    // flicker.
    m_toolbarHideTimer->stop();
    positionQrBadge();
    // m_ocrAttempted keeps repeated hovering from reading the same image again.
    if (!m_ocrAttempted && ConfigManager::instance().pinAutoOcr())
        loadTextBoxes();
    update();
}

void PinWindow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Leaving does not end the hover by itself, because the pointer may just have crossed onto the
    // toolbar. The delayed check decides.
    scheduleToolbarHideCheck();
}

// Starting a running timer restarts it, so several leaves in a row end in one check.
void PinWindow::scheduleToolbarHideCheck() { m_toolbarHideTimer->start(); }

void PinWindow::runToolbarHideCheck()
{
    if (!m_toolbar)
        return;
    const QPoint cursor = QCursor::pos();
    // What lies on top under the pointer, not the rectangles: a window that
    // opened over the pin (the capture overlay, another pin) ends the hover.
    const QWindow* top = QGuiApplication::topLevelAt(cursor);
    const QWindow* mine = windowHandle();
    // The pin, a window transient for it, such as a menu or dialog, and the visible toolbar all
    // count as the pin. With no window found under the pointer, top is null and the hover ends.
    const bool overMine = top && mine &&
                          (top == mine || top->transientParent() == mine ||
                           (m_toolbar->isVisible() && top == m_toolbar->windowHandle()));
    if (overMine)
        return;
    m_toolbar->hide();
    // Cleared before the badge is placed, so the badge can return to its normal spot once the
    // read-out no longer counts.
    m_hovered = false;
    positionQrBadge();
    update();
}

}  // namespace tessary
