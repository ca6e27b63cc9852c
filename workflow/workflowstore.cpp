/*
 * Keeps workflows as rows of one SQLite table, with the steps packed into a JSON text column.
 * initialize has to succeed first: until it sets m_ready, the other calls return false, zero,
 * nullopt or an empty list without touching the database. Reads share kSelect and readRow, which
 * turn a row into a WorkflowRecord, while writes go through save or through narrow updates that
 * touch one or two columns. save and remove emit workflowsChanged once a row has really changed;
 * the run and launch updates emit nothing.
 */
#include "workflow/workflowstore.h"

#include "core/logging.h"
#include "history/storageservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tessary {

namespace {

QSqlDatabase db()
{
    return QSqlDatabase::database(StorageService::dbConnectionName());
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QString::fromLatin1(WorkflowStore::kTimeFormat));
}

// NULL, as last_run_at is before the first run, becomes an invalid QDateTime. The text carries no
// zone, so it is read back as local time, matching nowText.
QDateTime timeFrom(const QVariant& v)
{
    if (v.isNull())
        return {};
    return QDateTime::fromString(v.toString(), QString::fromLatin1(WorkflowStore::kTimeFormat));
}

QString stepsJson(const QList<WorkflowStep>& steps)
{
    QJsonArray a;
    for (const WorkflowStep& s : steps)
        a.append(s.toJson());
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Looks columns up by name, so a field read here must also be listed in kSelect.
WorkflowRecord readRow(const QSqlQuery& q)
{
    WorkflowRecord r;
    r.id = q.value(QStringLiteral("id")).toLongLong();
    r.name = q.value(QStringLiteral("name")).toString();
    r.description = q.value(QStringLiteral("description")).toString();
    r.createdAt = timeFrom(q.value(QStringLiteral("created_at")));
    r.updatedAt = timeFrom(q.value(QStringLiteral("updated_at")));
    r.lastRunAt = timeFrom(q.value(QStringLiteral("last_run_at")));
    r.runCount = q.value(QStringLiteral("run_count")).toInt();
    r.hotkey = q.value(QStringLiteral("hotkey")).toString();
    r.imported = q.value(QStringLiteral("imported")).toInt() != 0;

    QJsonParseError err{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(q.value(QStringLiteral("steps_json")).toString().toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) {
        const QString why = err.error != QJsonParseError::NoError ? err.errorString()
                                                                   : QStringLiteral("not an array");
        qCWarning(txService).noquote() << "workflow" << r.id << r.name << "steps_json 解析失败 ·" << why;
        // The row is still returned, with its other fields filled but no steps. Since save refuses
        // a record without steps, writing such a record back unchanged can't replace the damaged
        // text.
        return r;
    }
    // Array entries that aren't objects are skipped, so the list can be shorter than the stored
    // array.
    for (const QJsonValue& v : doc.array()) {
        if (v.isObject())
            r.steps.append(WorkflowStep::fromJson(v.toObject()));
    }
    return r;
}

// Ends without a condition; callers append their own clause, which has to begin with a space.
const char* kSelect =
    "SELECT id, name, description, steps_json, created_at, updated_at, last_run_at, run_count, "
    "hotkey, imported FROM workflows";

}  // namespace

bool WorkflowStore::initialize()
{
    if (m_ready)
        return true;
    QSqlDatabase d = db();
    // The connection is opened elsewhere. m_ready stays false on this path, so initialize can be
    // called again once the connection is open.
    if (!d.isValid() || !d.isOpen()) {
        qCWarning(txService).noquote()
            << "WorkflowStore: history.db 未就绪 —— 必须在 StorageService::initialize() 之后调用";
        return false;
    }
    QSqlQuery q(d);
    if (!q.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS workflows ("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " name TEXT NOT NULL UNIQUE,"
            " description TEXT NOT NULL DEFAULT '',"
            " steps_json TEXT NOT NULL,"
            " created_at TEXT NOT NULL,"
            " updated_at TEXT NOT NULL,"
            " last_run_at TEXT,"
            " run_count INTEGER NOT NULL DEFAULT 0,"
            " hotkey TEXT NOT NULL DEFAULT '',"
            " imported INTEGER NOT NULL DEFAULT 0)"))) {
        qCWarning(txService).noquote() << "WorkflowStore 建表失败 ·" << q.lastError().text();
        return false;
    }
    // Tables of earlier versions lack the column; on current ones this fails
    // harmlessly.
    QSqlQuery(d).exec(QStringLiteral("ALTER TABLE workflows ADD COLUMN hotkey TEXT NOT NULL DEFAULT ''"));
    QSqlQuery(d).exec(QStringLiteral("ALTER TABLE workflows ADD COLUMN imported INTEGER NOT NULL DEFAULT 0"));
    QSqlQuery(d).exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_workflows_updated ON workflows(updated_at DESC)"));
    // Set before the log line, because count() returns 0 while the store isn't ready.
    m_ready = true;
    qCInfo(txService) << "WorkflowStore ready ·" << count() << "workflow(s)";
    return true;
}

// The name is stored trimmed, and findByName trims its argument too, so " a " and "a" are the same
// workflow. record.name itself is left as the caller passed it. A name held by another row breaks
// the UNIQUE rule and makes exec fail.
bool WorkflowStore::save(WorkflowRecord& record)
{
    if (!m_ready)
        return false;
    const QString name = record.name.trimmed();
    if (name.isEmpty() || record.steps.isEmpty()) {
        qCWarning(txService).noquote() << "WorkflowStore::save 拒绝无效记录(名字为空或没有步骤)";
        return false;
    }
    const QString now = nowText();
    // Row ids start at 1, so an id of 0 or below marks a record that has no row yet.
    const bool insert = record.id < 1;
    QSqlQuery q(db());
    if (insert) {
        q.prepare(QStringLiteral(
            "INSERT INTO workflows (name, description, steps_json, created_at, updated_at, hotkey, imported) "
            "VALUES (:name, :description, :steps, :now, :now2, :hotkey, :imported)"));
        // The same time is bound under a second name, so created_at and updated_at start out
        // equal.
        q.bindValue(QStringLiteral(":now2"), now);
        q.bindValue(QStringLiteral(":imported"), record.imported ? 1 : 0);
    } else {
        // Leaves imported, run_count and last_run_at alone: changing those fields in a record and
        // saving it has no effect on an existing row. The imported flag is cleared through
        // noteLaunchesAllowed instead.
        q.prepare(QStringLiteral(
            "UPDATE workflows SET name = :name, description = :description, steps_json = :steps, "
            "hotkey = :hotkey, updated_at = :now WHERE id = :id"));
        q.bindValue(QStringLiteral(":id"), record.id);
    }
    q.bindValue(QStringLiteral(":name"), name);
    // A null QString is bound as SQL NULL, which the NOT NULL column refuses; the column's default
    // applies when a column is left out, not when NULL is given. Hence the empty but non-null
    // string, here and for hotkey.
    q.bindValue(QStringLiteral(":description"), record.description.isNull() ? QString(QLatin1String(""))
                                                                             : record.description);
    q.bindValue(QStringLiteral(":steps"), stepsJson(record.steps));
    q.bindValue(QStringLiteral(":now"), now);
    q.bindValue(QStringLiteral(":hotkey"), record.hotkey.isNull() ? QString(QLatin1String("")) : record.hotkey);
    if (!q.exec()) {
        qCWarning(txService).noquote() << "WorkflowStore::save 失败 ·" << q.lastError().text();
        return false;
    }
    // An update that found no row stored nothing: saying otherwise would let
    // a caller believe an edit of a deleted workflow was kept.
    if (!insert && q.numRowsAffected() < 1) {
        qCWarning(txService) << "WorkflowStore::save 失败 · 没有 id =" << record.id << "的操作流";
        return false;
    }
    // Parsed back from the stored text rather than taken from the clock, so the record holds whole
    // seconds, just as a later read would return.
    const QDateTime at = timeFrom(now);
    if (insert) {
        record.id = q.lastInsertId().toLongLong();
        record.createdAt = at;
    }
    record.updatedAt = at;
    emit workflowsChanged();
    return true;
}

int WorkflowStore::count() const
{
    if (!m_ready)
        return 0;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM workflows")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool WorkflowStore::remove(qint64 id)
{
    if (!m_ready || id < 1)
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM workflows WHERE id = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    if (!q.exec()) {
        qCWarning(txService).noquote() << "WorkflowStore::remove 失败 ·" << q.lastError().text();
        return false;
    }
    // An id without a row deletes nothing; that returns false and sends no signal.
    if (q.numRowsAffected() < 1)
        return false;
    emit workflowsChanged();
    return true;
}

bool WorkflowStore::noteRun(qint64 id)
{
    if (!m_ready || id < 1)
        return false;
    QSqlQuery q(db());
    // The database does the adding, so no earlier read of run_count is needed. updated_at is left
    // alone, so running a workflow doesn't move it up in list().
    q.prepare(QStringLiteral(
        "UPDATE workflows SET run_count = run_count + 1, last_run_at = :now WHERE id = :id"));
    q.bindValue(QStringLiteral(":now"), nowText());
    q.bindValue(QStringLiteral(":id"), id);
    if (!q.exec()) {
        qCWarning(txService).noquote() << "WorkflowStore::noteRun 失败 ·" << q.lastError().text();
        return false;
    }
    return q.numRowsAffected() > 0;
}

bool WorkflowStore::noteLaunchesAllowed(qint64 id)
{
    if (!m_ready || id < 1)
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE workflows SET imported = 0 WHERE id = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    if (!q.exec()) {
        qCWarning(txService).noquote() << "WorkflowStore::noteLaunchesAllowed 失败 ·" << q.lastError().text();
        return false;
    }
    // The row is counted when the id matches, even if the flag was already 0, so a repeated call
    // also returns true.
    return q.numRowsAffected() > 0;
}

std::optional<WorkflowRecord> WorkflowStore::find(qint64 id) const
{
    if (!m_ready || id < 1)
        return std::nullopt;
    QSqlQuery q(db());
    q.prepare(QString::fromLatin1(kSelect) + QStringLiteral(" WHERE id = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return readRow(q);
}

// nullopt stands for a blank name, a store that isn't ready and a failed query as well as for a
// name nobody uses. The comparison is SQLite's default one, which tells upper from lower case.
std::optional<WorkflowRecord> WorkflowStore::findByName(const QString& name) const
{
    const QString trimmed = name.trimmed();
    if (!m_ready || trimmed.isEmpty())
        return std::nullopt;
    QSqlQuery q(db());
    q.prepare(QString::fromLatin1(kSelect) + QStringLiteral(" WHERE name = :name"));
    q.bindValue(QStringLiteral(":name"), trimmed);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return readRow(q);
}

QList<WorkflowRecord> WorkflowStore::list(int limit) const
{
    QList<WorkflowRecord> out;
    if (!m_ready)
        return out;
    // The fixed-width time text, year first, sorts as text in time order. Times are kept to the
    // second, so the id decides between rows saved within the same one, the newer row first.
    QString sql = QString::fromLatin1(kSelect) + QStringLiteral(" ORDER BY updated_at DESC, id DESC");
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    QSqlQuery q(db());
    if (!q.exec(sql)) {
        qCWarning(txService).noquote() << "WorkflowStore::list 失败 ·" << q.lastError().text();
        return out;
    }
    while (q.next())
        out.append(readRow(q));
    return out;
}

}  // namespace tessary
