#pragma once

// Undoable steps of an annotation surface. Each surface keeps its commands on
// a CommandStack and repaints by replaying the applied ones, oldest first.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QPainter;

namespace tessary {

class Command {
public:
    virtual ~Command() = default;
    virtual QString id() const = 0;
    // Paints this step's whole effect over the effect of every earlier step.
    virtual void apply(QPainter& painter) const = 0;
};

class CommandStack : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 200;

    explicit CommandStack(QObject* parent = nullptr);

    void push(std::shared_ptr<Command> command);
    bool undo();
    bool redo();
    void clear();
    // Puts back a list and cursor taken from commands() and appliedCount()
    // before a clear(), as one change.
    void restore(QList<std::shared_ptr<Command>> commands, int applied);

    const QList<std::shared_ptr<Command>>& commands() const { return m_commands; }
    int appliedCount() const { return m_applied; }
    bool canUndo() const { return m_applied > 0; }
    bool canRedo() const { return m_applied < m_commands.size(); }

Q_SIGNALS:
    // A command fell off the front past the capacity. It was applied, so its
    // effect must stay in the picture: users paint it into the base layer
    // their rebuild starts from (see CommandCanvas). Emitted before changed().
    void dropped(std::shared_ptr<tessary::Command> command);
    void changed();
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);

private:
    void emitStateMaybe(bool wasUndoable, bool wasRedoable);

    QList<std::shared_ptr<Command>> m_commands;
    int m_applied = 0;
};

}  // namespace tessary
