/*
 * Builds the small floating bar of a pin: copy, save, edit and text recognition, then a separator
 * and close. It is a window of its own that takes no keyboard focus, so using it does not pull
 * typing away from the window in front. The bar connects no clicks itself; it makes the buttons,
 * renews their tooltips when the language changes and tells its pin when the mouse enters or
 * leaves.
 */
#include "pins/pintoolbar.h"

#include "pins/pinwindow.h"
#include "ui/iconfactory.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

namespace tessary {

namespace {

// The pin's bar keeps its dark look whatever the theme, like the capture
// overlay's toolbar.
const char* const kToolbarStyle =
    "#PinToolbar{background:#262219;border:1px solid #3C3529;border-radius:4px;}"
    "QToolButton{background:transparent;border:none;border-radius:3px;color:#ECE7DF;padding:0;}"
    "QToolButton:hover{background:#322C22;}"
    "QToolButton:disabled{color:#5A5346;}"
    "QToolButton#close:hover{background:#C42B1C;color:#FFFFFF;}"
    "QFrame#sep{color:#3C3529;background:#3C3529;}";

// The name is also the selector for the bar's sheet, where #close gets its red hover. The icon is
// made at 24 and shown at 14 px.
QToolButton* makeButton(QWidget* parent, const char* name, IconFactory::Kind kind)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(26, 26);
    b->setIconSize(QSize(14, 14));
    b->setIcon(IconFactory::make(kind, QColor(0xE0, 0xE0, 0xE0), 24));
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    return b;
}

}  // namespace

// Without a parent widget the bar is a top-level window, and the pin is kept apart in m_owner, so
// Qt's parent ownership does not delete the bar with its pin.
PinToolbar::PinToolbar(PinWindow* owner) : QWidget(nullptr), m_owner(owner)
{
    setObjectName(QStringLiteral("PinToolbar"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_TranslucentBackground, false);
    // A QWidget subclass paints the background from a style sheet only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setStyleSheet(QLatin1String(kToolbarStyle));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    m_copyButton = makeButton(this, "copy", IconFactory::Kind::Copy);
    m_saveButton = makeButton(this, "save", IconFactory::Kind::Save);
    m_editButton = makeButton(this, "edit", IconFactory::Kind::Pencil);
    m_ocrButton = makeButton(this, "ocr", IconFactory::Kind::ScanLine);
    m_closeButton = makeButton(this, "close", IconFactory::Kind::Close);
    // Needs all five buttons, as it sets their tooltips unchecked.
    retranslate();
    auto* sep = new QFrame(this);
    sep->setObjectName(QStringLiteral("sep"));
    sep->setFrameShape(QFrame::VLine);
    sep->setFrameShadow(QFrame::Plain);
    sep->setFixedWidth(1);
    row->addWidget(m_copyButton);
    row->addWidget(m_saveButton);
    row->addWidget(m_editButton);
    row->addWidget(m_ocrButton);
    row->addWidget(sep);
    row->addWidget(m_closeButton);
    // Sizes the window to its row: five buttons of 26, a separator of 1, five gaps of 2 and
    // margins of 4 make 149 × 34.
    adjustSize();
}

void PinToolbar::retranslate()
{
    m_copyButton->setToolTip(tr("复制 (Ctrl+C)"));
    m_saveButton->setToolTip(tr("保存 (Ctrl+S)"));
    m_editButton->setToolTip(tr("编辑"));
    m_ocrButton->setToolTip(tr("识别文字"));
    m_closeButton->setToolTip(tr("关闭 (Esc)"));
}

void PinToolbar::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PinToolbar::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_owner)
        m_owner->update();
}

void PinToolbar::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_owner) {
        // Leaving the bar anywhere but onto its pin ends the hover as well.
        m_owner->scheduleToolbarHideCheck();
        m_owner->update();
    }
}

}  // namespace tessary
