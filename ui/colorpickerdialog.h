#pragma once

// The program's own colour chooser: a frameless themed dialog with a hue and
// saturation pad, a brightness strip, old/new preview, preset swatches, a hex
// field, a screen eyedropper and an optional opacity slider. Callers use pick().

#include "ui/framelessdialog.h"

#include <QColor>
#include <QPixmap>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tessary {

class ColorPickerDialog : public ui::FramelessDialog {
    Q_OBJECT
public:
    // Grabs a rectangle of the screen in global coordinates. The widget kit sits
    // below the screen service, so the program installs the service's grabRect
    // here at start-up; until then the screen under the rectangle is grabbed
    // directly.
    using ScreenGrabber = std::function<QPixmap(const QRect& globalRect)>;
    static void setScreenGrabber(ScreenGrabber grabber);

    // Modal; the chosen colour (with its alpha) when accepted, an invalid colour otherwise.
    static QColor pick(const QColor& initial, QWidget* parent = nullptr,
                       const QString& title = {}, bool showAlpha = false);

    ColorPickerDialog(const QColor& initial, QWidget* parent, const QString& title,
                      bool showAlpha);

    QColor currentColor() const { return m_current; }

    void syncFromColor(bool fromHexField);
    void applyTheme();
    void startEyedropper();
    void centerOnOwnerWindow(QWidget* owner);

    class SvPad;
    class HueBar;

private:
    // Where the eyedropper samples: the next click anywhere on the screen, or
    // the pointer position at once when the pointer cannot be grabbed.
    QPoint waitForScreenClick(bool* cancelled);

    QColor m_current;
    QColor m_old;
    SvPad* m_pad = nullptr;
    HueBar* m_strip = nullptr;
    QLabel* m_preview = nullptr;
    QLineEdit* m_hex = nullptr;
    QSlider* m_alpha = nullptr;
    QLabel* m_alphaValue = nullptr;
    QPushButton* m_dropper = nullptr;
};

}  // namespace tessary
