#pragma once

// Text from outside the program (file names, window titles, OCR and QR text,
// AI answers) is shown as it is: never interpreted as markup. Qt labels and
// tooltips guess "rich text" from the content, so the kit's text setters go
// through these instead.

#include <QString>

class QLabel;
class QWidget;

namespace tessary::ui {

// Sets the label to plain-text format and shows `text` literally.
void setPlainText(QLabel* label, const QString& text);

// A tooltip text that shows `text` literally: text Qt would take for markup
// comes back escaped (inside a paragraph), anything else unchanged.
QString plainToolTip(const QString& text);
void setPlainToolTip(QWidget* widget, const QString& text);

}  // namespace tessary::ui
