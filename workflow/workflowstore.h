#pragma once

// The stored workflows: the table "workflows" of the history database, on the
// history store's named connection (opened by the history store first). It
// caches nothing; every call reads or writes the database. GUI thread only.

#include "core/singleton.h"
#include "workflow/workflowrecord.h"

#include <QList>
#include <QObject>

#include <optional>

namespace tessary {

class WorkflowStore : public QObject, public Singleton<WorkflowStore> {
    Q_OBJECT
public:
    // The form in which times are stored, local clock, to the second.
    static constexpr const char* kTimeFormat = "yyyy-MM-ddTHH:mm:ss";

    bool initialize();
    bool isReady() const { return m_ready; }

    // Inserts a record with an id below 1, else updates that row (an id
    // without a row is refused). Fills in id, createdAt and updatedAt.
    bool save(WorkflowRecord& record);
    int count() const;
    bool remove(qint64 id);
    bool noteRun(qint64 id);
    // The user let an imported workflow start its programs: later runs do
    // not ask again.
    bool noteLaunchesAllowed(qint64 id);
    std::optional<WorkflowRecord> find(qint64 id) const;
    std::optional<WorkflowRecord> findByName(const QString& name) const;
    // Most recently saved first; every row when limit is 0 or below.
    QList<WorkflowRecord> list(int limit = 0) const;

Q_SIGNALS:
    void workflowsChanged();

private:
    bool m_ready = false;
};

}  // namespace tessary
