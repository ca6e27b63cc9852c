/*
 * Each route to an editor ends in openEditorWindow, which builds and shows the window and links
 * its pin signal to the pin manager. Paths from disk are first checked to be regular files, then
 * videos branch off to the player hook, and the remaining files are decoded before a window
 * exists, so a failure leaves only a toast. Captures and pins arrive as pixmaps and skip those
 * checks. installEditorOpeners puts two of these routes behind process-wide hooks that the hub
 * calls.
 */
#include "app/editoropeners.h"

#include "annotate/editorwindow.h"
#include "core/configmanager.h"
#include "core/filetypes.h"
#include "core/logging.h"
#include "core/navigation.h"
#include "pins/pinmanager.h"
#include "pins/pinwindow.h"
#include "ui/toastnotification.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace tessary {

namespace {

// Gives the free functions here a tr() with a fixed context; translations are looked up under that
// name, so renaming it loses them.
struct OpenersText {
    Q_DECLARE_TR_FUNCTIONS(tessary::EditorOpeners)
};

void cannotOpen(const QString& path)
{
    ToastNotification::notify(OpenersText::tr("Tessary · 无法打开"),
                              OpenersText::tr("不支持或文件损坏：%1").arg(QFileInfo(path).fileName()), 3500);
}


// Reads a picture for a new editor; a refusal is told in its own words, a
// file that does not decode as "unsupported or corrupted".
QPixmap readForEditor(const QString& path)
{
    QString why;
    bool refused = false;
    // A null image converts to a null pixmap, so one test below catches both failures, and the
    // refused flag picks the message.
    QPixmap pixmap = QPixmap::fromImage(EditorWindow::readImageFile(path, &why, &refused));
    if (pixmap.isNull()) {
        if (refused) {
            qCWarning(txCore).noquote() << "Open · refused ·" << why;
            ToastNotification::notify(OpenersText::tr("Tessary · 无法打开"), why, 3500);
        } else {
            cannotOpen(path);
        }
    }
    return pixmap;
}

}  // namespace

bool refusedAsNoFile(const QString& path, QString* why)
{
    // A missing path counts as not refused, so the caller carries on and its own read reports the
    // failure.
    if (!QFileInfo::exists(path))
        return false;  // the openers' own texts say that
    QString problem;
    if (isRegularFile(path, &problem))
        return false;
    qCWarning(txCore).noquote() << "Open · refused ·" << problem;
    ToastNotification::notify(OpenersText::tr("Tessary · 无法打开"), problem, 3500);
    if (why)
        *why = problem;
    return true;
}

EditorWindow* openEditorWindow(const QPixmap& pixmap, const QString& path, PinManager* pins)
{
    auto* editor = new EditorWindow(pixmap, path, nullptr);
    if (pins) {
        // The title stays the opened file's name, whatever the user browses to.
        const QString title = path.isEmpty() ? QString() : QFileInfo(path).fileName();
        // With pins as the context object, the connection ends when either side is destroyed, so
        // the captured raw pointer is not used after that.
        QObject::connect(editor, &EditorWindow::pinRequested, pins, [pins, title](const QPixmap& image) {
            pins->createPin(image, QString::fromUtf8(QT_TRANSLATE_NOOP("tessary::PinManager", "编辑器")), title);
        });
    }
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

void openFileInEditor(const QString& path, PinManager* pins)
{
    if (path.isEmpty() || refusedAsNoFile(path))
        return;
    if (isVideoFile(path)) {
        if (g_openVideoPlayer)
            g_openVideoPlayer(path, 0);
        return;
    }
    // Read as the editor reads its playlist: upright, long screenshots allowed.
    const QPixmap pixmap = readForEditor(path);
    if (pixmap.isNull())
        return;
    openEditorWindow(pixmap, path, pins);
}

void openPlaylistInViewer(const QStringList& paths, int index, PinManager* pins)
{
    // An empty list stops here too, since index 0 is not below size 0.
    if (index < 0 || index >= paths.size())
        return;
    const QString chosen = paths.at(index);
    if (refusedAsNoFile(chosen))
        return;
    if (isVideoFile(chosen)) {
        if (g_openVideoPlayer)
            g_openVideoPlayer(chosen, 0);
        return;
    }
    const QPixmap pixmap = readForEditor(chosen);
    if (pixmap.isNull())
        return;
    QStringList images;
    int position = 0;
    for (const QString& path : paths) {
        if (isVideoFile(path))
            continue;
        // The position is the count of images kept so far: for a.png, b.mp4, c.png with index 2,
        // the video is skipped and c.png gets position 1.
        if (path == chosen)
            position = int(images.size());
        images << path;
    }
    EditorWindow* editor = openEditorWindow(pixmap, chosen, pins);
    editor->setPlaylist(images, position);
}

void pickAndOpenImage(QWidget* parent, PinManager* pins)
{
    const QString start = ConfigManager::instance().saveDirFor(ConfigManager::Screenshot);
    const QString chosen = QFileDialog::getOpenFileName(parent, OpenersText::tr("打开图片"), start, imageOpenFilter());
    if (!chosen.isEmpty())
        openFileInEditor(chosen, pins);
}

void editCaptureInEditor(const QPixmap& shot, PinManager* pins)
{
    openEditorWindow(shot, QString(), pins);
}

void editPinInEditor(PinWindow* pin, PinManager* pins)
{
    if (!pin)
        return;
    // Read before hiding; move() also places the outer frame, so the editor's corner lands on the
    // pin's.
    const QPoint at = pin->frameGeometry().topLeft();
    const QPixmap image = pin->pixmap();
    QPointer<PinWindow> guard(pin);
    pin->hide();
    EditorWindow* editor = openEditorWindow(image, QString(), pins);
    editor->move(at);
    QObject::connect(editor, &EditorWindow::editingFinished, editor, [guard](const QPixmap& result) {
        if (!guard)
            return;  // the pin was closed while its editor was open
        guard->setPixmap(result);
        guard->show();
        guard->raise();
        guard->activateWindow();
    });
}

// The hooks keep the raw pointer, so a non-null pins must outlive their use; with null, editors
// open without a pin action.
void installEditorOpeners(PinManager* pins)
{
    main::sPickAndOpenImage = [pins](QWidget* parent) { pickAndOpenImage(parent, pins); };
    main::sOpenPlaylistInViewer = [pins](const QStringList& paths, int index) {
        openPlaylistInViewer(paths, index, pins);
    };
}

}  // namespace tessary
