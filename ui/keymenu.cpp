#include "ui/keymenu.h"

#include <QAction>

namespace tessary::ui {

namespace {

constexpr char kMutedProp[] = "tessaryMutedKey";

}  // namespace

KeyMenu::KeyMenu(QWidget* parent) : QMenu(parent)
{
    setToolTipsVisible(true);
}

void KeyMenu::setRowKey(QAction* row, const QKeySequence& keys, KeyReach reach, const QString& reachedAt)
{
    if (!row)
        return;
    const QString text = keys.toString(QKeySequence::NativeText);
    const bool muted = !keys.isEmpty() && keyMuted(reach, text);
    const bool wasMuted = rowKeyMuted(row);
    row->setShortcut(keys);
    // A key that is not held is left out of the row, not drawn as if it worked.
    row->setShortcutVisibleInContextMenu(!keys.isEmpty() && !muted);
    row->setProperty(kMutedProp, muted);
    if (muted)
        row->setToolTip(mutedKeyNote(text, reachedAt));
    else if (wasMuted)
        row->setToolTip(QString());
}

bool KeyMenu::rowKeyMuted(const QAction* row)
{
    return row && row->property(kMutedProp).toBool();
}

}  // namespace tessary::ui
