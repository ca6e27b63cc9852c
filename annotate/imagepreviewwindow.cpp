// The image preview window: fit, zoom about a point, clamped panning and
// the small zoom toolbar.
#include "annotate/imagepreviewwindow.h"

#include "ui/palette.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Builds a style sheet colour with the 0 to 255 alpha as a fraction, so 224 becomes 0.878.
// QColor::name() alone would leave the alpha out.
QString rgba(const QColor& c, int alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(alpha / 255.0, 'f', 3));
}

}  // namespace

// The parent only selects the screen; the base class gets nullptr, so no parent owns the window.
// It deletes itself on close and therefore must be created with new.
ImagePreviewWindow::ImagePreviewWindow(const QPixmap& pixmap, QWidget* parent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_pixmap(pixmap)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);

    QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    setGeometry(screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800));

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("PreviewToolbar"));
    m_toolbar->setAttribute(Qt::WA_StyledBackground);
    m_toolbar->setStyleSheet(
        QStringLiteral("#PreviewToolbar{background:%1;border:1px solid %2;border-radius:8px;}"
                       "QToolButton{color:%3;background:transparent;border:none;padding:6px 9px;font-size:15px;"
                       "border-radius:6px;}"
                       "QToolButton:hover{background:%4;color:%5;}")
            .arg(rgba(ui::Color::SurfaceRaised, 224), ui::Color::Border.name(), ui::Color::TextPrimary.name(),
                 rgba(ui::Color::BrandBright, 46), ui::Color::BrandBright.name()));
    auto* row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(2);
    int next = 0;
    // Fills m_buttons in call order. The tooltips in retranslate() rely on that order, so a new
    // button needs its text at the same index and a matching kButtonCount.
    auto add = [&](const QString& text, auto action) {
        auto* b = new QToolButton(m_toolbar);
        b->setText(text);
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
        connect(b, &QToolButton::clicked, this, action);
        m_buttons[next++] = b;
    };
    add(QStringLiteral("－"), [this] { zoomAt(windowCentre(), 0.8); });
    add(QStringLiteral("＋"), [this] { zoomAt(windowCentre(), 1.25); });
    // Dividing by the current scale cancels it out: at 0.4 the factor is 2.5, which gives 1.0.
    add(QStringLiteral("1:1"), [this] { zoomAt(currentImageRect().center(), 1.0 / m_scale); });
    add(QStringLiteral("⤢"), [this] { fitToWindow(); });
    add(QStringLiteral("✕"), [this] { close(); });

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("PreviewHint"));
    m_hint->setStyleSheet(
        QStringLiteral("#PreviewHint{color:%1;background:%2;border-radius:6px;padding:4px 10px;font-size:11px;}")
            .arg(ui::Color::TextSecondary.name(), rgba(ui::Color::SurfaceRaised, 199)));

    // Needs all buttons and the hint to exist, because it writes to each of them. The fit after it
    // relies on the geometry set at the top.
    retranslate();
    fitToWindow();
}

// The tooltips and the hint, at construction and again when the interface
// language changes while the preview is open.
void ImagePreviewWindow::retranslate()
{
    const QString tips[kButtonCount] = {tr("缩小"), tr("放大"), tr("实际大小"), tr("适应窗口"), tr("关闭 (Esc)")};
    for (int i = 0; i < kButtonCount; ++i)
        m_buttons[i]->setToolTip(tips[i]);
    m_hint->setText(tr("滚轮缩放 · 拖动平移 · 双击适应 · Esc/点击空白关闭"));
    // New text changes the size of the hint, so it has to be measured and centred again.
    layoutHint();
    layoutToolbar();
}

void ImagePreviewWindow::layoutHint()
{
    m_hint->adjustSize();
    m_hint->move((width() - m_hint->width()) / 2, height() - m_hint->height() - 18);
    m_hint->raise();
}

void ImagePreviewWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

QSizeF ImagePreviewWindow::imageLogicalSize() const
{
    // Converts device pixels to logical units: 3000 pixels at a ratio of 1.5 are 2000 units wide.
    const qreal dpr = m_pixmap.devicePixelRatio() > 0 ? m_pixmap.devicePixelRatio() : 1.0;
    return QSizeF(m_pixmap.width() / dpr, m_pixmap.height() / dpr);
}

// Painting, clamping and the click test in mouseReleaseEvent() all take the picture's place from
// here, so they agree on where it is.
QRectF ImagePreviewWindow::currentImageRect() const
{
    return QRectF(m_offset, imageLogicalSize() * m_scale);
}

void ImagePreviewWindow::fitToWindow()
{
    const QSizeF logical = imageLogicalSize();
    // An empty pixmap would lead to a division by zero below; scale and offset stay as they were.
    if (logical.width() <= 0 || logical.height() <= 0)
        return;
    // Leaves 80 units free across and 120 down, and never enlarges a small picture. In a 1920 x
    // 1080 window a 2300 x 1920 picture gives 0.8 and 0.5, so 0.5 wins and the offset becomes
    // (385, 60).
    const double fit =
        std::min({(width() - 80) / logical.width(), (height() - 120) / logical.height(), 1.0});
    m_scale = fit < kMinScale ? kMinScale : std::min(fit, kMaxScale);
    m_offset = QPointF((width() - m_scale * logical.width()) * 0.5, (height() - m_scale * logical.height()) * 0.5);
    update();
}

void ImagePreviewWindow::zoomAt(const QPointF& point, double factor)
{
    double next = m_scale * factor;
    next = next < kMinScale ? kMinScale : std::min(next, kMaxScale);
    // At a scale limit nothing changes, so the offset must not move either.
    if (qFuzzyCompare(next, m_scale))
        return;
    // Keeps the same spot of the picture under the point. With point 500, offset 100 and scale 1.0
    // going to 1.25, the offset becomes 500 - 400 * 1.25 = 0. This needs the old m_scale, so the
    // new one is stored afterwards, and clampOffset() may still shift the result.
    m_offset = point - (point - m_offset) * (next / m_scale);
    m_scale = next;
    clampOffset();
    update();
}

void ImagePreviewWindow::clampOffset()
{
    const QRectF r = currentImageRect();
    // Only an axis on which the picture exceeds the window is limited, which also keeps the lower
    // bound below the upper one, as std::clamp requires. A 1500 wide picture in a 1000 wide window
    // may have x from -560 to 60, so a gap of at most 60 shows at either edge.
    if (r.width() > width())
        m_offset.setX(std::clamp(m_offset.x(), width() - r.width() - 60, 60.0));
    if (r.height() > height())
        m_offset.setY(std::clamp(m_offset.y(), height() - r.height() - 60, 60.0));
}

void ImagePreviewWindow::layoutToolbar()
{
    m_toolbar->adjustSize();
    m_toolbar->resize(m_toolbar->sizeHint());
    m_toolbar->move(width() - m_toolbar->width() - 18, 18);
    m_toolbar->raise();
}

void ImagePreviewWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 220));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in the pixmap's own pixels and the target in logical units, so this
    // call does the scaling.
    p.drawPixmap(currentImageRect(), m_pixmap, QRectF(m_pixmap.rect()));
}

void ImagePreviewWindow::wheelEvent(QWheelEvent* event)
{
    zoomAt(event->position(), event->angleDelta().y() > 0 ? 1.15 : 1.0 / 1.15);
    event->accept();
}

void ImagePreviewWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_moved = false;
        m_pressPos = event->position().toPoint();
        m_offsetAtPress = m_offset;
        setCursor(Qt::ClosedHandCursor);
    } else if (event->button() == Qt::RightButton) {
        close();
    }
}

void ImagePreviewWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint d = event->position().toPoint() - m_pressPos;
    // Small jitter still counts as a click: a shift of (2, 1) does, (2, 2) makes it a drag. Once
    // set, m_moved stays set even if the pointer returns to its start.
    if (std::abs(d.x()) + std::abs(d.y()) > 3)
        m_moved = true;
    m_offset = m_offsetAtPress + QPointF(d);
    clampOffset();
    update();
}

void ImagePreviewWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // The release after a double click stops here, because mouseDoubleClickEvent() does not set
    // m_dragging.
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    setCursor(Qt::ArrowCursor);
    // A click on the dark background closes; a click on the image does not.
    if (!m_moved && !currentImageRect().contains(QPointF(event->position().toPoint())))
        close();
}

void ImagePreviewWindow::mouseDoubleClickEvent(QMouseEvent*)
{
    fitToWindow();
}

void ImagePreviewWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomAt(windowCentre(), 1.25); return;
    case Qt::Key_Minus: zoomAt(windowCentre(), 0.8); return;
    case Qt::Key_0: fitToWindow(); return;
    case Qt::Key_Escape: close(); return;
    default: QWidget::keyPressEvent(event);
    }
}

void ImagePreviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutToolbar();
    layoutHint();
    // A resize keeps the current scale and does not fit again; the offset is only brought back
    // within the limits of the new size.
    clampOffset();
}

}  // namespace tessary
