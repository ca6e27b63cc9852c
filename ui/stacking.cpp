#include "ui/stacking.h"

#include <QFileDialog>
#include <QWidget>

namespace tessary::ui {

void keepAbovePins(QWidget* window)
{
    if (!window)
        return;
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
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
