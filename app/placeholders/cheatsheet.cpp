/*
 * Counts each request to show in m_shown, which timesShown() reports, and logs it; no window
 * opens.
 */
#include "app/placeholders/cheatsheet.h"

#include "core/logging.h"

#include <QWidget>

namespace tessary {

CheatsheetDialog::CheatsheetDialog(QWidget* parent) : QObject(parent) {}

void CheatsheetDialog::showAndRaise()
{
    ++m_shown;
    qCInfo(txUi) << "placeholder · shortcut cheat sheet · not available in this build yet";
}

}  // namespace tessary
