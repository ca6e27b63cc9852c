#pragma once

// What the keyboard and a screen reader need of every window, in one
// application-wide filter: Enter and Return press the focused push or tool
// button as Space does (Qt leaves that to a dialog's default button), the
// clear button Qt adds to a line edit gets a name a screen reader can say,
// and a text field the code left unnamed is named by its placeholder.
// Every kit widget that a window is built of turns the filter on, so every
// button of the program is served, the kit's own and Qt's alike.

namespace tessary::ui {

// Installs the filter once; later calls do nothing.
void ensureKeyboardAccess();

}  // namespace tessary::ui
