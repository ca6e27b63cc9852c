#pragma once

// A widget put together a part at a time. Its constructor queues the parts
// in the order they join it; its owner runs them one per turn of the event
// loop, so that no turn holds the GUI thread for the whole widget, or all
// at once where the whole is needed. A repeating part runs again while it
// says it has more to do (it builds a piece that is itself built in parts).

#include <deque>
#include <functional>

class QWidget;

namespace tessary::ui {

// Whole: the constructor builds every part. InParts: it builds the frame and
// queues the rest.
enum class Build { Whole, InParts };

class BuildParts {
public:
    void add(std::function<void()> part);
    // Runs again, a turn each, while it returns true.
    void addRepeating(std::function<bool()> part);
    // Runs the next part and styles the widgets it made under `root`, within
    // the same turn rather than all together at the next one; false when no
    // part was left.
    bool runNext(QWidget* root);
    void runAll(QWidget* root);
    bool done() const { return m_parts.empty(); }
    int left() const { return int(m_parts.size()); }

private:
    std::deque<std::function<bool()>> m_parts;
};

}  // namespace tessary::ui
