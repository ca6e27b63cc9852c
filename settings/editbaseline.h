#pragma once

// What a settings screen showed when it last agreed with the store. Taken
// over every editable control below a root (combo boxes, toggles, segmented
// controls, sliders, spin boxes, line edits) right after the screen was
// filled or applied; a control whose state differs from it has been edited
// by the user since. Apply writes only edited controls, so a value another
// screen changed meanwhile is not overwritten with a stale one, and a control
// that cannot show the stored value (no matching item) does not rewrite it.

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace tessary {

class EditBaseline {
public:
    // The user-visible state of one control; invalid for anything else.
    static QVariant stateOf(const QWidget* control);
    // Puts a state taken by stateOf back; false when it does not fit.
    static bool restore(QWidget* control, const QVariant& state);

    // Remembers the state of every control below root (root included).
    void take(QWidget* root);
    // A value the screen holds outside any control (a chosen colour), keyed
    // by its address.
    void takeValue(const void* key, const QVariant& value) { m_values.insert(key, value); }

    // The control, or any control inside it, differs from the baseline. A
    // control the baseline never saw counts as edited only when it is not
    // null: better one write too many than a lost edit.
    bool edited(const QWidget* control) const;
    bool editedValue(const void* key, const QVariant& now) const { return m_values.value(key) != now; }

    // The edited controls below root with their current states (guarded:
    // refilling a screen may rebuild some of its widgets).
    QList<QPair<QPointer<QWidget>, QVariant>> edits(QWidget* root) const;

private:
    QHash<const QWidget*, QVariant> m_states;
    QHash<const void*, QVariant> m_values;
};

}  // namespace tessary
