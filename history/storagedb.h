#pragma once

// Helpers shared by the history store's source files: the one connection,
// statements whose failure is only logged, and the internal-copy folder.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

class QSqlQuery;
class QVariant;

namespace tessary::storagedb {

inline constexpr char kConnectionName[] = "tessary_history";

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

// The driver's error text of a query, for warnings.
QString errorText(const QSqlQuery& query);

}  // namespace tessary::storagedb
