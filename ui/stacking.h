#pragma once
// Pins stay above ordinary windows. A dialog the user opens from a pin, the
// capture overlay or the editor must come above them, or it opens hidden
// under the images it is about.
#include <QString>

class QWidget;

namespace tessary::ui {

// Asks the window manager to keep `window` (a dialog, not yet shown) in the
// same above-others layer as the pins; being mapped last, it lies on top.
// It also comes above a full-screen window of ours, as keepAboveFullScreen.
void keepAbovePins(QWidget* window);

// A frameless window of ours that covers a whole screen (the capture or the
// annotation overlay) is put by the window manager above every stay-on-top
// window while it has the focus, so a notice shown over it would open
// unseen underneath. Each time `window` (a toast, a dialog) is shown it
// becomes the transient of the full-screen window then on screen, which the
// window manager keeps above that window, in its layer.
void keepAboveFullScreen(QWidget* window);
// The visible full-screen window of ours that `window` would be kept above;
// null when there is none.
QWidget* fullScreenWindowUnder(const QWidget* window);

// The file dialogs of QFileDialog's static functions, kept above the pins.
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                        const QString& filter);
QString askOpenFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter);

}  // namespace tessary::ui
