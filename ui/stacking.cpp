#include "ui/stacking.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace tessary::ui {

namespace {

// Runs an action on a window each time it is about to be shown.
class OnShow : public QObject {
public:
    OnShow(QWidget* window, std::function<void(QWidget*)> action)
        : QObject(window), m_action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            m_action(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> m_action;
};

bool coversAScreen(const QWidget* w)
{
    const QRect frame = w->frameGeometry();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry() == frame)
            return true;
    }
    return false;
}

}  // namespace

QWidget* fullScreenWindowUnder(const QWidget* window)
{
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible() || !w->windowHandle())
            continue;
        const Qt::WindowFlags flags = w->windowFlags();
        const Qt::WindowType type = w->windowType();
        // Menus and tooltips pass the window manager by; a window with a
        // frame is never taken for a full-screen one.
        if (type == Qt::Popup || type == Qt::ToolTip || (flags & Qt::X11BypassWindowManagerHint)
            || !(flags & Qt::FramelessWindowHint) || !coversAScreen(w))
            continue;
        if (w->isActiveWindow())
            return w;
        found = w;
    }
    return found;
}

void keepAboveFullScreen(QWidget* window)
{
    if (!window)
        return;
    // The show event comes before the window is mapped, so the transient parent
    // set here is part of what the window manager reads when it takes the window.
    // Set anew at every show: the full-screen window may be another one by then.
    window->installEventFilter(new OnShow(window, [](QWidget* shown) {
        if (!shown->windowHandle())
            shown->winId();
        if (QWindow* handle = shown->windowHandle()) {
            QWidget* under = fullScreenWindowUnder(shown);
            handle->setTransientParent(under ? under->windowHandle() : nullptr);
        }
    }));
}

void keepAbovePins(QWidget* window)
{
    if (!window)
        return;
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A window manager that guards the focus puts a new window that did not take
    // it under the focused one (a pin just clicked): once shown, the dialog asks
    // to be raised and activated, as a user's click would.
    window->installEventFilter(new OnShow(window, [](QWidget* shown) {
        QTimer::singleShot(0, shown, [shown] {
            shown->raise();
            shown->activateWindow();
        });
    }));
    // A dialog with a parent already is that window's transient.
    if (!window->parentWidget())
        keepAboveFullScreen(window);
}

namespace {

QString askFileName(QWidget* parent, const QString& caption, const QString& start,
                    const QString& filter, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    keepAbovePins(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

}  // namespace

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                        const QString& filter)
{
    return askFileName(parent, caption, suggested, filter, QFileDialog::AcceptSave);
}

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter)
{
    return askFileName(parent, caption, start, filter, QFileDialog::AcceptOpen);
}

}  // namespace tessary::ui
