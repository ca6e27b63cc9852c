/*
 * Keeps the commands in one list with a cursor: those before m_applied are in effect, those after
 * it can be redone. Each operation notes whether undo and redo were possible, changes list or
 * cursor, emits changed(), and then reports only the undo and redo states that differ.
 */
#include "annotate/commandstack.h"

#include <algorithm>

namespace tessary {

CommandStack::CommandStack(QObject* parent) : QObject(parent) {}

void CommandStack::push(std::shared_ptr<Command> command)
{
    if (!command)
        return;
    const bool wasUndoable = canUndo();
    const bool wasRedoable = canRedo();
    // A new command starts a new branch, so the undone ones are given up.
    while (m_commands.size() > m_applied)
        m_commands.removeLast();
    m_commands.append(std::move(command));
    m_applied = int(m_commands.size());
    while (m_commands.size() > kCapacity) {
        std::shared_ptr<Command> oldest = m_commands.takeFirst();
        // Taking the first command shifts the rest, so the cursor moves along: 201 applied become
        // 200.
        if (m_applied > 0)
            --m_applied;
        Q_EMIT dropped(oldest);
    }
    Q_EMIT changed();
    emitStateMaybe(wasUndoable, wasRedoable);
}

bool CommandStack::undo()
{
    if (m_applied == 0)
        return false;
    const bool wasRedoable = canRedo();
    --m_applied;
    Q_EMIT changed();
    emitStateMaybe(true, wasRedoable);
    return true;
}

bool CommandStack::redo()
{
    if (m_applied == m_commands.size())
        return false;
    const bool wasUndoable = canUndo();
    ++m_applied;
    Q_EMIT changed();
    emitStateMaybe(wasUndoable, true);
    return true;
}

void CommandStack::clear()
{
    const bool wasUndoable = canUndo();
    const bool wasRedoable = canRedo();
    m_commands.clear();
    m_applied = 0;
    Q_EMIT changed();
    emitStateMaybe(wasUndoable, wasRedoable);
}

void CommandStack::restore(QList<std::shared_ptr<Command>> commands, int applied)
{
    const bool wasUndoable = canUndo();
    const bool wasRedoable = canRedo();
    m_commands = std::move(commands);
    // Holds the cursor between 0 and the list's size, which undo and redo rely on.
    m_applied = std::clamp(applied, 0, int(m_commands.size()));
    Q_EMIT changed();
    emitStateMaybe(wasUndoable, wasRedoable);
}

void CommandStack::emitStateMaybe(bool wasUndoable, bool wasRedoable)
{
    if (canUndo() != wasUndoable)
        Q_EMIT canUndoChanged(canUndo());
    if (canRedo() != wasRedoable)
        Q_EMIT canRedoChanged(canRedo());
}

}  // namespace tessary
