#include "ui/buildparts.h"

#include <QWidget>

namespace tessary::ui {

void BuildParts::add(std::function<void()> part)
{
    m_parts.push_back([part = std::move(part)] {
        part();
        return false;
    });
}

void BuildParts::addRepeating(std::function<bool()> part)
{
    m_parts.push_back(std::move(part));
}

bool BuildParts::runNext(QWidget* root)
{
    if (m_parts.empty())
        return false;
    // Taken off before it runs: a part that needs the whole finishes the
    // rest without running itself again.
    std::function<bool()> part = std::move(m_parts.front());
    m_parts.pop_front();
    if (part())
        m_parts.push_front(std::move(part));
    if (root)
        for (QWidget* w : root->findChildren<QWidget*>())
            w->ensurePolished();
    return true;
}

void BuildParts::runAll(QWidget* root)
{
    while (runNext(root)) {
    }
}

}  // namespace tessary::ui
