#include "ui/keymenu.h"

#include <QAction>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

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
    const bool muted = !keys.isEmpty() && keyMuted(reach);
    const bool wasMuted = rowKeyMuted(row);
    row->setShortcut(keys);
    row->setShortcutVisibleInContextMenu(!keys.isEmpty());
    row->setProperty(kMutedProp, muted);
    if (muted)
        row->setToolTip(mutedKeyNote(keys.toString(QKeySequence::NativeText), reachedAt));
    else if (wasMuted)
        row->setToolTip(QString());
}

bool KeyMenu::rowKeyMuted(const QAction* row)
{
    return row && row->property(kMutedProp).toBool();
}

void KeyMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    // Sizes still count the key (the menu measures it from the shortcut); only
    // the drawing leaves it out, for paintEvent to draw muted.
    if (m_painting && rowKeyMuted(action)) {
        const qsizetype tab = option->text.indexOf(QLatin1Char('\t'));
        if (tab >= 0)
            option->text.truncate(tab);
    }
}

void KeyMenu::paintEvent(QPaintEvent* event)
{
    m_painting = true;
    QMenu::paintEvent(event);
    m_painting = false;

    QPainter p(this);
    p.setFont(font());
    p.setPen(mutedKeyInk());
    const QList<QAction*> rows = actions();
    for (QAction* row : rows) {
        if (!row->isVisible() || !rowKeyMuted(row) || row->shortcut().isEmpty())
            continue;
        const QRect r = actionGeometry(row).adjusted(0, 0, -m_keyInset, 0);
        if (!r.isValid() || !event->rect().intersects(actionGeometry(row)))
            continue;
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   row->shortcut().toString(QKeySequence::NativeText));
    }
}

}  // namespace tessary::ui
