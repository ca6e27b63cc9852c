/*
 * Supplies what a window without a system frame lacks: something to drag it by, a close button, an
 * outline and a first position. addTitleBand records the strip's height in m_bandHeight; a left
 * press within that height starts a drag, moves shift the window by the stored offset, and the
 * release ends it. addTitleBar sets the height to 0 and leaves dragging to the bar. Colours come
 * from the function given to setRestyle, which restyle runs before polishing the dialog again.
 */
#include "ui/framelessdialog.h"

#include "ui/keyboardaccess.h"
#include "ui/palette.h"
#include "ui/titlebar.h"

#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary::ui {

FramelessDialog::FramelessDialog(QWidget* parent) : FramelessDialog(parent, Options{}) {}

FramelessDialog::FramelessDialog(QWidget* parent, const Options& options)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_options(options)
{
    ensureKeyboardAccess();
    // Qt ignores a change of modality while the window is visible, so it is settled before the
    // first show.
    if (options.modality != Qt::NonModal)
        setWindowModality(options.modality);
    // Leaves the corners outside the rounded rectangle of paintEvent see-through.
    if (options.frame == Frame::PaintedRounded)
        setAttribute(Qt::WA_TranslucentBackground);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
}

FramelessDialog::~FramelessDialog() = default;

FramelessDialog::TitleBand FramelessDialog::addTitleBand(const TitleBandSpec& spec)
{
    TitleBand out;
    out.band = new QFrame(this);
    out.band->setObjectName(spec.bandName);
    out.band->setFixedHeight(spec.height);
    out.row = new QHBoxLayout(out.band);
    out.row->setContentsMargins(spec.margins);
    if (spec.spacing >= 0)
        out.row->setSpacing(spec.spacing);
    out.text = new QLabel(out.band);
    out.text->setObjectName(spec.textName);
    out.text->setTextFormat(spec.textFormat);
    out.text->setText(spec.title);
    out.row->addWidget(out.text);
    out.row->addStretch();
    out.close = new QToolButton(out.band);
    out.close->setObjectName(spec.closeName);
    out.close->setText(QString(QChar(0x2715)));
    out.close->setFixedSize(spec.closeSize);
    if (spec.pointingHandClose)
        out.close->setCursor(Qt::PointingHandCursor);
    // Without a name of its own the button would be announced by its text, the cross sign.
    if (!spec.closeAccessibleName.isEmpty())
        out.close->setAccessibleName(spec.closeAccessibleName);
    switch (spec.closeAction) {
    case CloseAction::Reject:
        connect(out.close, &QToolButton::clicked, this, &QDialog::reject);
        break;
    case CloseAction::Accept:
        connect(out.close, &QToolButton::clicked, this, &QDialog::accept);
        break;
    case CloseAction::Close:
        connect(out.close, &QToolButton::clicked, this, &QDialog::close);
        break;
    }
    out.row->addWidget(out.close);
    // Index 0 puts the strip on top even when the column already has content. inBand relies on
    // this, as it measures from the dialog's top edge.
    m_root->insertWidget(0, out.band);
    m_bandHeight = spec.height;
    return out;
}

TitleBar* FramelessDialog::addTitleBar(const QString& title)
{
    auto* bar = new TitleBar(this);
    bar->setTitle(title);
    bar->setButtons(TitleBar::Close);
    connect(bar, &TitleBar::closeRequested, this, &QDialog::reject);
    m_root->insertWidget(0, bar);
    m_bandHeight = 0;  // the title bar drags the window by itself
    return bar;
}

void FramelessDialog::setRestyle(std::function<void()> restyle)
{
    // While a function is stored, a further call only swaps it: the subscription made earlier goes
    // through m_restyle and so runs the current one.
    const bool first = !m_restyle;
    m_restyle = std::move(restyle);
    this->restyle();
    if (first)
        subscribeTheme(this, [this] { this->restyle(); });
}

void FramelessDialog::restyle()
{
    if (!m_restyle)
        return;
    m_restyle();
    // Style sheet rules that select on properties are matched again only when the widget is
    // polished anew. This covers the dialog, not its children.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void FramelessDialog::placeOnPointerScreen(const QSize& most, qreal widthShare, qreal heightShare)
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // No screen is found when the pointer's position lies on none of them; the fixed area further
    // down serves when there is no primary screen either.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // The smaller of the two limits wins: on an area 1920 px wide with a share of 0.5, a `most` of
    // 900 gives 900 and one of 1200 gives 960.
    const int w = qMin(most.width(), int(area.width() * widthShare));
    const int h = qMin(most.height(), int(area.height() * heightShare));
    QRect r(0, 0, w, h);
    r.moveCenter(area.center());
    // Right and bottom are corrected before left and top. If a share above 1 makes the dialog
    // larger than the area, the last corrections win and its top left corner stays on screen.
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    resize(w, h);
    move(r.topLeft());
}

bool FramelessDialog::inBand(const QPointF& pos) const
{
    if (m_bandHeight <= 0)
        return false;
    // Only the height counts, not the horizontal position. With a band of 36, y = 36 is inside for
    // Inclusive and outside for Exclusive.
    return m_options.bandEdge == BandEdge::Inclusive ? pos.y() <= m_bandHeight : pos.y() < m_bandHeight;
}

void FramelessDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && inBand(event->position())) {
        m_dragging = true;
        // Keeps the grabbed point under the pointer: a press at (500, 300) on a window at (460,
        // 290) stores (40, 10), and a move to (520, 305) puts the window at (480, 295).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        if (m_options.bandEvents == BandEvents::KeptByBand) {
            event->accept();
            return;
        }
    }
    QDialog::mousePressEvent(event);
}

void FramelessDialog::mouseMoveEvent(QMouseEvent* event)
{
    // The button is checked as well, so a release that never arrived here does not leave the
    // window following the pointer.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        if (m_options.bandEvents == BandEvents::KeptByBand) {
            event->accept();
            return;
        }
    }
    QDialog::mouseMoveEvent(event);
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of any button ends the drag, and the event goes on to QDialog under either
    // bandEvents setting.
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void FramelessDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape with any modifier still closes: these dialogs have no other use for it.
    if (event->key() == Qt::Key_Escape) {
        // Rejects whatever closeAction the strip's button was given.
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FramelessDialog::paintEvent(QPaintEvent* event)
{
    if (m_options.frame != Frame::PaintedRounded) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(c(Role::Border), 1));
    painter.setBrush(c(Role::SurfaceBase));
    const qreal r = m_options.frameRadius;
    // A 1 px pen is centred on its path. Moving the path in by half a pixel makes the line fill
    // the outermost pixels: at a width of 400 it runs from 0.5 to 399.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

}  // namespace tessary::ui
