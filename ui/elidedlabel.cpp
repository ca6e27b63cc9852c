/*
 * Draws the label's text cut to the present width and keeps the tool tip in step with it: a new
 * text, size or font each recomputes the tip.
 */
#include "ui/elidedlabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace tessary::ui {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Hides QLabel's non-virtual setText; a call through a QLabel pointer would change the text but
// leave the old tip.
void ElidedLabel::setText(const QString& text)
{
    QLabel::setText(text);
    followText();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label below its text; the height stays QLabel's own.
    return QSize(0, QLabel::minimumSizeHint().height());
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    followText();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        followText();
}

void ElidedLabel::followText()
{
    // The whole text to read where it is shortened, no tip where it is not.
    setToolTip(shownText() == text() ? QString() : text());
}

}  // namespace tessary::ui
