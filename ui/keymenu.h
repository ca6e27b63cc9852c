#pragma once

// A menu whose rows may carry a global hotkey. A key that works is drawn as
// the style draws shortcuts; a key this desktop cannot give keeps its place at
// the right of the row but is drawn muted, and the row's tooltip says why and
// where the action is reached instead.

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

    // The gap between a muted key and the row's right edge (the item's right padding).

protected:
    void paintEvent(QPaintEvent* event) override;
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    bool m_painting = false;
    int m_keyInset = 24;
};

}  // namespace tessary::ui
