#pragma once

// Helpers shared by the history store's source files: the one connection,
// statements whose failure is only logged, and the internal-copy folder.

#include "history/shotrecord.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>

class QSqlQuery;
class QVariant;

namespace tessary::storagedb {

inline constexpr char kConnectionName[] = "tessary_history";

// How long one statement waits for another program's lock on the file, and
// how often a whole write is tried when that wait ran out. Short: the
// statements run on the GUI thread, and the writes that must not be lost
// (captures, the MCP audit) are kept and tried again later instead of
// waited for (storagequeue.cpp).
inline constexpr int kBusyTimeoutMs = 250;
inline constexpr int kWriteAttempts = 2;

// The named connection, opened when it is closed.
QSqlDatabase db();

// Runs one statement; a failure writes "SQL failed:" and the caller goes on.
void exec(const QString& sql);

// Whether a table has a column (case-sensitive). Only fixed table names.
bool hasColumn(const QString& table, const QString& column);

// The data folder followed by "/thumbnails".
QString thumbDir();

// Creates a folder (with parents) and makes it owner-only.
bool ensurePrivateDir(const QString& path);

// Whether a stored path lies inside the internal-copy folder. Compared on the
// cleaned text with a separator after the folder, so "thumbnails2/…" or
// "thumbnails/../x" never counts as one of ours.
bool isInsideThumbDir(const QString& path);

// A stored time column as a local date-time. The driver hands the text back;
// parsing it directly costs half of what the variant conversion does.
QDateTime readTime(const QVariant& value);

// The columns of a shot record, in readShot's order, up to the table they
// come from ("… FROM "), and the record of a row that selected them.
extern const char kShotSelect[];
ShotRecord readShot(const QSqlQuery& query);

// The driver's error text of a query, for warnings.
QString errorText(const QSqlQuery& query);

// Prepares a statement. A failure keeps the driver's reason in *error: run
// anyway, the statement would only report a parameter count mismatch.
bool prepare(QSqlQuery& query, const QString& sql, QSqlError* error = nullptr);

// SQLite's primary result code behind a driver error (0 when there is none).
int resultCode(const QSqlError& error);
// Another connection holds the lock (SQLITE_BUSY or SQLITE_LOCKED).
bool isBusy(const QSqlError& error);
// The file is no database, or its structure is damaged.
bool isDamaged(const QSqlError& error);
// A failed write as the user should read it: what happened in words, then
// the driver's own text.
QString explain(const QSqlError& error);
// What failed in words, then why in brackets (the words alone without a why).
QString withReason(const QString& words, const QString& why);

// Runs `body` as one write transaction (BEGIN IMMEDIATE … COMMIT). When
// another program kept the database locked past the busy timeout, the whole
// write is rolled back and run again, kWriteAttempts times in all; `what`
// names it in the log. On failure *error holds the last driver error.
using WriteBody = std::function<bool(QSqlError* error)>;
bool runWrite(const char* what, const WriteBody& body, QSqlError* error, int attempts = kWriteAttempts);

}  // namespace tessary::storagedb
