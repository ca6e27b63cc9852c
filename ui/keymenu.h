#pragma once

// A menu whose rows may carry a global hotkey. A key that is held is drawn as
// the style draws shortcuts; a key that is not held is not shown at all, and
// the row's tooltip says why and where the action is reached instead.

#include "ui/kbd.h"

#include <QMenu>

namespace tessary::ui {

class KeyMenu : public QMenu {
    Q_OBJECT
public:
    explicit KeyMenu(QWidget* parent = nullptr);

    // Gives the row its key; an empty sequence shows none.
    static void setRowKey(QAction* row, const QKeySequence& keys, KeyReach reach, const QString& reachedAt);
    static bool rowKeyMuted(const QAction* row);
};

}  // namespace tessary::ui
