#include "ui/stacking.h"

#include <QEvent>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>

namespace tessary::ui {

namespace {

// A window manager that guards the focus puts a new window that did not take
// it under the focused one (a pin just clicked): once shown, the dialog asks
// to be raised and activated, as a user's click would.
class RaiseWhenShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, window, [window] {
                window->raise();
                window->activateWindow();
            });
        }
        return false;
    }
};

}  // namespace

void keepAbovePins(QWidget* window)
{
    if (!window)
        return;
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->installEventFilter(new RaiseWhenShown(window));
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
