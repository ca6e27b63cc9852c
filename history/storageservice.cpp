#include "history/storageservice.h"

#include "core/application.h"
#include "core/logging.h"
#include "history/storagedb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

namespace {

// One schema step: a statement, run only when `table` lacks `column` if those
// are given, with an optional follow-up once it ran. The order is the order
// of the file's history; every step is idempotent.
struct SchemaStep {
    const char* sql;
    const char* table = nullptr;
    const char* column = nullptr;
    const char* followUp = nullptr;
};

const SchemaStep kSchema[] = {
    {"CREATE TABLE IF NOT EXISTS shots ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "filename TEXT NOT NULL UNIQUE, "
     "path TEXT NOT NULL, "
     "width INTEGER NOT NULL, "
     "height INTEGER NOT NULL, "
     "size_bytes INTEGER NOT NULL, "
     "format TEXT NOT NULL, "
     "sha256 TEXT NOT NULL, "
     "ocr_text TEXT, "
     "created_at DATETIME NOT NULL, "
     "pinned INTEGER DEFAULT 0, "
     "category TEXT NOT NULL DEFAULT 'screenshot')"},
    // Images saved from AI tool results are the ones named "Tessary_AI_…";
    // the underscores are escaped so they match only themselves.
    {"ALTER TABLE shots ADD COLUMN category TEXT NOT NULL DEFAULT 'screenshot'", "shots",
     "category",
     "UPDATE shots SET category='ai' WHERE filename LIKE 'Tessary\\_AI\\_%' ESCAPE '\\'"},
    {"ALTER TABLE shots ADD COLUMN duration_ms INTEGER NOT NULL DEFAULT 0", "shots",
     "duration_ms"},
    {"ALTER TABLE shots ADD COLUMN fps INTEGER NOT NULL DEFAULT 0", "shots", "fps"},
    {"CREATE TABLE IF NOT EXISTS tags ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "name TEXT UNIQUE NOT NULL)"},
    {"CREATE TABLE IF NOT EXISTS shot_tags ("
     "shot_id INTEGER NOT NULL, "
     "tag_id INTEGER NOT NULL, "
     "PRIMARY KEY(shot_id, tag_id), "
     "FOREIGN KEY(shot_id) REFERENCES shots(id) ON DELETE CASCADE, "
     "FOREIGN KEY(tag_id) REFERENCES tags(id))"},
    {"CREATE INDEX IF NOT EXISTS idx_shots_created ON shots(created_at DESC)"},
    {"CREATE VIRTUAL TABLE IF NOT EXISTS shot_search USING fts5(filename, ocr_text)"},
    {"CREATE TABLE IF NOT EXISTS conversations ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "title TEXT NOT NULL, "
     "created_at DATETIME NOT NULL, "
     "updated_at DATETIME NOT NULL)"},
    {"CREATE TABLE IF NOT EXISTS messages ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "conversation_id INTEGER NOT NULL, "
     "role TEXT NOT NULL, "
     "text TEXT NOT NULL, "
     "image_bytes BLOB, "
     "created_at DATETIME NOT NULL, "
     "FOREIGN KEY(conversation_id) REFERENCES conversations(id) ON DELETE CASCADE)"},
    {"CREATE INDEX IF NOT EXISTS idx_msg_conv ON messages(conversation_id, created_at)"},
    {"ALTER TABLE messages ADD COLUMN turn_json TEXT", "messages", "turn_json"},
    // A setting of the connection: the cascades of shot_tags and messages.
    {"PRAGMA foreign_keys = ON"},
    // Another: a search for a common word reads rows scattered over the
    // whole table, one page each; through a memory map those reads are no
    // longer a system call and a copy apiece.
    {"PRAGMA mmap_size = 268435456"},
    {"CREATE TABLE IF NOT EXISTS pinned_sessions ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "image_bytes BLOB NOT NULL, "
     "x INTEGER NOT NULL, "
     "y INTEGER NOT NULL, "
     "w INTEGER NOT NULL, "
     "h INTEGER NOT NULL, "
     "zoom REAL NOT NULL, "
     "opacity REAL NOT NULL, "
     "on_top INTEGER NOT NULL, "
     "border INTEGER NOT NULL, "
     "created_at DATETIME NOT NULL, "
     "updated_at DATETIME NOT NULL)"},
    {"CREATE TABLE IF NOT EXISTS mcp_audit ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
     "source TEXT NOT NULL, "
     "tool TEXT NOT NULL, "
     "params TEXT, "
     "result TEXT, "
     "verdict TEXT NOT NULL, "
     "created_at DATETIME NOT NULL)"},
    {"CREATE INDEX IF NOT EXISTS idx_mcp_audit_created ON mcp_audit(created_at DESC)"},
    {"ALTER TABLE mcp_audit ADD COLUMN thumb BLOB", "mcp_audit", "thumb"},
};

// Captures and chats are private: the file is created owner-only before the
// driver opens it, and an older file is brought to the same mode.
void makeOwnerOnlyFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    QFileInfo info(path);
    if (info.isFile())
        ::chmod(native.constData(), 0600);
}

// Closes and unregisters the connection while Qt's SQL module is still whole:
// run when the application object goes away, else by the destructor.
void removeConnection()
{
    const QString name = StorageService::dbConnectionName();
    if (!QSqlDatabase::contains(name))
        return;
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

StorageService::StorageService()
{
    // Touching Qt's connection registry now makes it outlive this instance
    // at process exit (statics go in reverse order of construction).
    QSqlDatabase::contains(dbConnectionName());
}

StorageService::~StorageService()
{
    removeConnection();
}

QString StorageService::dbPath() const
{
    return Application::dataPath() + QStringLiteral("/history.db");
}

QString StorageService::dbConnectionName()
{
    return QString::fromLatin1(storagedb::kConnectionName);
}

void StorageService::initialize()
{
    if (m_ready)
        return;

    QDir().mkpath(Application::dataPath());
    storagedb::ensurePrivateDir(storagedb::thumbDir());

    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        qCWarning(txService) << "QSQLITE driver unavailable · history disabled";
        return;
    }

    const QString name = dbConnectionName();
    {
        QSqlDatabase database = QSqlDatabase::contains(name)
                                    ? QSqlDatabase::database(name, false)
                                    : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (QCoreApplication::instance())
            qAddPostRoutine(removeConnection);
        database.setDatabaseName(dbPath());
        makeOwnerOnlyFile(dbPath());
        if (!database.open()) {
            qCWarning(txService).noquote()
                << "Failed to open history.db ·" << database.lastError().text();
            database = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return;
        }
    }

    for (const SchemaStep& step : kSchema) {
        if (step.table && storagedb::hasColumn(QLatin1String(step.table),
                                               QLatin1String(step.column)))
            continue;
        storagedb::exec(QLatin1String(step.sql));
        if (step.followUp)
            storagedb::exec(QLatin1String(step.followUp));
    }

    m_ready = true;
    qCInfo(txService).noquote() << "StorageService initialized · db =" << dbPath() << "· total ="
                                << totalCount();
}

}  // namespace tessary
