#pragma once

// The hotkeys tab: the eleven global hotkeys with capture, clear and
// restore, the conflict check, and the stored workflows that carry a hotkey.
//
// A capture holds the keyboard on the row's button; while it runs the tab
// filters the application's key presses, so the keys reach it and nothing
// else. Anything that leaves the tab ends the capture as Esc does.

#include "settings/settingstab.h"

#include <QHash>
#include <QKeySequence>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessary {

class HotkeysTab : public SettingsTab {
    Q_OBJECT
public:
    // A stored workflow as the tab shows it.
    struct WorkflowEntry {
        qint64 id = 0;
        QString name;
        QString hotkey;  // as stored, possibly padded or empty
        int steps = 0;
        int runs = 0;
        bool operator==(const WorkflowEntry& o) const
        {
            return id == o.id && name == o.name && hotkey == o.hotkey && steps == o.steps && runs == o.runs;
        }
    };
    // The stored workflows, most recently updated first. The workflow store
    // is installed by start-up; without a source there are none.
    using WorkflowSource = std::function<QList<WorkflowEntry>()>;
    static void setWorkflowSource(WorkflowSource source);

    // The settings keys of the eleven fixed hotkeys, in the order they are written.
    static const QStringList& keys();

    explicit HotkeysTab(QWidget* parent = nullptr, ui::Build build = ui::Build::Whole);
    ~HotkeysTab() override;

    // True when no two actions share a sequence; else false with the
    // conflict in *message.
    bool detectConflicts(QString* message) const;
    // Shows the conflict, or hides the banner when there is none.
    void refreshConflictBanner();
    void showConflict(const QString& message);
    void clearRow(const QString& key);
    void restoreRow(const QString& key, const QString& factoryText);
    bool isCapturing() const { return !m_capturingKey.isEmpty(); }
    // Ends a running capture as Esc does; nothing when none runs.
    void endCapture();
    // Shows each row's real registration state (from the hotkey service).
    void refreshStatus();
    // The key sequence a row holds now (empty when unset).
    QKeySequence rowSequence(const QString& key) const;
    // Forgets what was captured, restored or cleared and not yet applied.
    void dropPending();

    bool hasUnsavedEdits() const override;
    void leave() override { endCapture(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // Apply stored at least one hotkey; the host registers them all again.
    void hotkeysStored();
    void workflowPageRequested();
    void workflowRunRequested(qint64 id);

protected:
    void fill() override;
    bool write() override;
    std::function<void()> holdEdits() override;
    void showEvent(QShowEvent* event) override;

private:
    // One row of the table: the button, the status and the edit state.
    struct Row {
        QPushButton* button = nullptr;
        QLabel* status = nullptr;
        int hotkeyId = 0;
        QKeySequence current;  // what the row holds now: loaded, captured, restored or cleared
        QKeySequence pending;  // captured or restored and not yet applied
        bool cleared = false;
    };

    // The global hotkeys' card and table; the table's rows from..to-1.
    void buildTable(QVBoxLayout* col);
    void addTableRows(int from, int to);
    // The conflict banner, the workflows' hotkeys and the note under them.
    void buildWorkflowsAndNotes(QVBoxLayout* col);
    // The card of the workflows that carry a hotkey, built from the store as it is now.
    void refillWorkflowCard();
    void beginCapture();
    void finishCapture(int key, Qt::KeyboardModifiers mods, quint32 keycode);
    void setRowSequence(Row& row, const QKeySequence& seq);

    QHash<QString, Row> m_rows;
    QString m_capturingKey;
    QString m_captureSavedText;
    QLabel* m_conflictBanner = nullptr;
    QVBoxLayout* m_workflowBody = nullptr;
    QVBoxLayout* m_tableRows = nullptr;
    QWidget* m_workflowRows = nullptr;
    QList<WorkflowEntry> m_shownFlows;
};

}  // namespace tessary
