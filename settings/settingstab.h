#pragma once

// One tab of the settings page. A tab owns its controls: it fills them from
// the settings store, writes back the ones the user edited since they last
// agreed with the store (so a value another screen stored meanwhile is not
// overwritten), and offers its labelled rows to the page's search. It knows
// nothing of the page around it: what it wants from the page (a message in
// the page's strip, another tab or page) it asks for through its signals.
// A long tab can be built in parts (ui/buildparts.h), which the page runs a
// turn each.

#include "settings/editbaseline.h"
#include "ui/buildparts.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

namespace tessary {

namespace ui {
class FormRow;
}

class SettingsTab : public QWidget {
    Q_OBJECT
public:
    // The kinds of the page's message strip (SettingsPanel::InlineToastType).
    enum NoticeKind : int { Info = 0, Success = 1, Error = 2, Warning = 3 };

    explicit SettingsTab(QWidget* parent = nullptr);

    // Fills every control from the store; what it shows is the new baseline.
    void load();
    // Writes the controls edited since the baseline and takes it again.
    // False when a value was refused; the tab has said why.
    bool apply();
    // Fills again what the user did not edit, keeping what they did (the
    // store changed while the page was out of sight).
    void follow();
    // Something edited and not applied.
    virtual bool hasUnsavedEdits() const;
    // The labelled rows the page's search finds, in page order.
    virtual QList<ui::FormRow*> searchRows() const;
    // The page is left (hidden, another tab, deactivated): end whatever is
    // under way on the tab.
    virtual void leave() {}

    // Built in parts: runs the next one; false when none was left.
    bool buildNextPart() { return m_parts.runNext(this); }
    bool isBuilt() const { return m_parts.done(); }

Q_SIGNALS:
    void notice(const QString& text, int kind);
    // Rows came or went (the tab rebuilt part of itself).
    void searchRowsChanged();

protected:
    // Fill the controls; write the edited ones.
    virtual void fill() = 0;
    virtual bool write() = 0;
    // Before follow() fills again: what puts back the edits a tab holds
    // outside its controls, run after the fill.
    virtual std::function<void()> holdEdits() { return {}; }

    bool edited(const QWidget* control) const { return m_baseline.edited(control); }
    // What the controls showed when they last agreed with the store; parts
    // of the tab that write their own controls judge them by it.
    const EditBaseline& baseline() const { return m_baseline; }
    // A colour the tab holds outside any control (a colour button's choice);
    // `shown` refreshes what shows it.
    void trackColor(QColor* value, std::function<void()> shown);
    bool editedColor(const QColor* value) const { return m_baseline.editedValue(value, *value); }
    void takeBaseline();

    // The constructor's parts, in the order they join the tab; with
    // Build::Whole it runs them all at its end.
    void addBuildPart(std::function<void()> part) { m_parts.add(std::move(part)); }
    void completeUnlessInParts(ui::Build build)
    {
        if (build == ui::Build::Whole)
            m_parts.runAll(this);
    }

private:
    struct TrackedColor {
        QColor* value;
        std::function<void()> shown;
    };
    EditBaseline m_baseline;
    QList<TrackedColor> m_colors;
    ui::BuildParts m_parts;
};

}  // namespace tessary
