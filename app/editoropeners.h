#pragma once
// The openers that bring images to the screen: a file in a new editor window,
// a picked file, a list at one entry, a fresh capture and a pinned image.
// Every opener that shows an image creates its own independent editor.

#include <QPixmap>
#include <QString>
#include <QStringList>

class QWidget;

namespace tessary {

class EditorWindow;
class PinManager;
class PinWindow;

// A new editor for the image, shown and raised; its pin action makes a pin
// titled with the file name it was opened with.
EditorWindow* openEditorWindow(const QPixmap& pixmap, const QString& path, PinManager* pins);

// A video goes to the player; an image that cannot be read gets a toast.
void openFileInEditor(const QString& path, PinManager* pins);
// The list without its videos, positioned at the chosen entry.
void openPlaylistInViewer(const QStringList& paths, int index, PinManager* pins);
void pickAndOpenImage(QWidget* parent, PinManager* pins);
// An in-memory editor; the result reaches disk only through its own actions.
void editCaptureInEditor(const QPixmap& shot, PinManager* pins);
// Hides the pin; it comes back with the editor's result when the editor closes.
void editPinInEditor(PinWindow* pin, PinManager* pins);

// A path that is there but is no regular file (a FIFO would hold the GUI
// thread until someone writes to it) is turned away before anything opens
// it: logged, told in a toast, and the reason in `why`.
bool refusedAsNoFile(const QString& path, QString* why = nullptr);

// Sets the process-wide picker and playlist openers.
void installEditorOpeners(PinManager* pins);

}  // namespace tessary
