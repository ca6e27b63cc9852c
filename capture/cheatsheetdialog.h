#pragma once

// The shortcut cheat sheet: a small frameless window listing the configured
// global hotkeys, the keys of the capture overlay, the single-key annotation
// tools and the keys of a pinned image. It only shows text. The hotkey rows
// keep the keys of the moment the dialog was built.

#include "ui/framelessdialog.h"

#include <functional>

class QLabel;

namespace tessary {

class CheatsheetDialog : public ui::FramelessDialog {
    Q_OBJECT
public:
    explicit CheatsheetDialog(QWidget* parent = nullptr);

    static QString qss();
    void applyTheme();

    // Whether MP4 recording exists; the recording layer sits above this one,
    // so start-up installs the answer. Unset means GIF only.
    static void setMp4Support(std::function<bool()> supported);

private:
    QLabel* m_titleIcon = nullptr;
};

}  // namespace tessary
