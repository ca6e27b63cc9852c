/*
 * Fills a tab's controls, writes them back, and tells the user's unsaved edits from stored values
 * by comparing with a baseline. Loading, applying and following each renew that baseline, and
 * following then puts the pending edits back on top.
 */
#include "settings/settingstab.h"

#include "ui/formrow.h"

#include <QPointer>

namespace tessary {

namespace {

// Depth first, in the order of each widget's children.
void collectRows(const QObject* parent, QList<ui::FormRow*>& out)
{
    for (QObject* child : parent->children()) {
        // A matched row is still searched, so rows nested in it follow it.
        if (auto* row = qobject_cast<ui::FormRow*>(child))
            out << row;
        collectRows(child, out);
    }
}

}  // namespace

SettingsTab::SettingsTab(QWidget* parent) : QWidget(parent) {}

void SettingsTab::load()
{
    fill();
    takeBaseline();
}

bool SettingsTab::apply()
{
    const bool ok = write();
    takeBaseline();
    return ok;
}

void SettingsTab::follow()
{
    // Edits must be gathered before fill() overwrites them. They return only after the new
    // baseline is taken, so they still count as unsaved: if the store moves from 5 to 8 while the
    // user has 6, the baseline becomes 8 and the control shows 6.
    const QList<QPair<QPointer<QWidget>, QVariant>> edits = m_baseline.edits(this);
    QList<QPair<TrackedColor, QColor>> colors;
    for (const TrackedColor& c : std::as_const(m_colors))
        if (editedColor(c.value))
            colors.append({c, *c.value});
    const std::function<void()> putBack = holdEdits();
    fill();
    takeBaseline();
    for (const auto& [control, state] : edits) {
        if (control)
            EditBaseline::restore(control, state);
    }
    for (const auto& [c, value] : colors) {
        *c.value = value;
        if (c.shown)
            c.shown();
    }
    if (putBack)
        putBack();
}

bool SettingsTab::hasUnsavedEdits() const
{
    if (m_baseline.edited(this))
        return true;
    for (const TrackedColor& c : m_colors)
        if (editedColor(c.value))
            return true;
    return false;
}

QList<ui::FormRow*> SettingsTab::searchRows() const
{
    QList<ui::FormRow*> rows;
    collectRows(this, rows);
    return rows;
}

// Only the pointer is kept and it is read at each baseline, so the colour must outlive its
// tracking.
void SettingsTab::trackColor(QColor* value, std::function<void()> shown)
{
    m_colors.append({value, std::move(shown)});
}

void SettingsTab::takeBaseline()
{
    m_baseline = EditBaseline();
    m_baseline.take(this);
    for (const TrackedColor& c : std::as_const(m_colors))
        m_baseline.takeValue(c.value, *c.value);
}

}  // namespace tessary
