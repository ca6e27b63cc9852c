/*
 * Shows strings literally, fixing a label's format but escaping tooltips, which have no format
 * setting.
 */
#include "ui/plaintext.h"

#include <QLabel>
#include <QTextDocument>

namespace tessary::ui {

void setPlainText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    // Set first, so the new text is never examined for markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void setPlainToolTip(QWidget* widget, const QString& text)
{
    if (widget)
        widget->setToolTip(plainToolTip(text));
}

}  // namespace tessary::ui
