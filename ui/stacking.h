#pragma once
// Pins stay above ordinary windows. A dialog the user opens from a pin, the
// capture overlay or the editor must come above them, or it opens hidden
// under the images it is about.
#include <QString>

class QWidget;

namespace tessary::ui {

// Asks the window manager to keep `window` (a dialog, not yet shown) in the
// same above-others layer as the pins; being mapped last, it lies on top.
void keepAbovePins(QWidget* window);

// The file dialogs of QFileDialog's static functions, kept above the pins.
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                        const QString& filter);
QString askOpenFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter);

}  // namespace tessary::ui
