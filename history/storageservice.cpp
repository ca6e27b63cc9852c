#include "history/storageservice.h"

#include "core/application.h"
#include "core/logging.h"
#include "core/ownfiles.h"
#include "history/storagedb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QDateTime>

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
    // The capacity trimming after each new entry counts the non-favourites
    // and takes the oldest of them: without this index both read every row
    // whole, OCR text and all.
    {"CREATE INDEX IF NOT EXISTS idx_shots_pinned ON shots(pinned)"},
    {"CREATE VIRTUAL TABLE IF NOT EXISTS shot_search USING fts5(filename, ocr_text, prefix='2 3')"},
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
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::chmod(native.constData(), 0600);
}

// Closes and unregisters the connection while Qt's SQL module is still whole:
// run when the application object goes away, else by the destructor.
void removeConnection()
{
    const QString name = StorageService::dbConnectionName();
    if (!QSqlDatabase::contains(name))
        return;
    StorageService::instance().flushPendingWrites();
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

namespace {

// The header and the size of an existing file, checked before SQLite opens
// it: what is no database or was cut short is caught here, before any
// statement could read garbage as history. Empty when the file looks sound
// (or does not exist yet).
QString fileProblem(const QString& path)
{
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        return QString();  // a permission problem, not damage: the open reports it
    const QByteArray head = file.read(100);
    const qint64 size = file.size();
    if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return QStringLiteral("not an SQLite database");
    const auto be32 = [&head](int at) {
        return (quint32(quint8(head[at])) << 24) | (quint32(quint8(head[at + 1])) << 16) |
               (quint32(quint8(head[at + 2])) << 8) | quint32(quint8(head[at + 3]));
    };
    const quint32 rawPage = (quint32(quint8(head[16])) << 8) | quint32(quint8(head[17]));
    const quint32 pageSize = rawPage == 1 ? 65536u : rawPage;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("the header is damaged (page size %1)").arg(rawPage);
    // With a journal or write-ahead log beside it, the file may rightly be
    // shorter until SQLite has replayed that; it judges such a file itself.
    if (QFile::exists(path + QStringLiteral("-wal")) || QFile::exists(path + QStringLiteral("-journal")))
        return QString();
    const quint32 pages = be32(28);
    if (pages > 0 && be32(92) == be32(24)) {
        const qint64 expected = qint64(pages) * pageSize;
        if (size < expected)
            return QStringLiteral("the file is cut short (%1 of %2 bytes)").arg(size).arg(expected);
    }
    if (size % pageSize != 0)
        return QStringLiteral("the file is cut short (%1 bytes, pages of %2)").arg(size).arg(pageSize);
    return QString();
}

// A file in the folder that nothing uses: "history.db.damaged-<stamp>",
// numbered when that is taken.
QString asideName(const QString& path)
{
    const QString stem =
        path + QStringLiteral(".damaged-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = stem;
    for (int n = 2; QFileInfo::exists(candidate) && n < 1000; ++n)
        candidate = QStringLiteral("%1-%2").arg(stem).arg(n);
    return candidate;
}

}  // namespace

bool StorageService::openConnection(QString* error)
{
    const QString name = dbConnectionName();
    QSqlDatabase database = QSqlDatabase::contains(name)
                                ? QSqlDatabase::database(name, false)
                                : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    database.setDatabaseName(dbPath());
    // Another program's write lock is waited for this long before a
    // statement gives up (the writes then try once more as a whole, and the
    // ones that must not be lost are kept for later).
    database.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(storagedb::kBusyTimeoutMs));
    makeOwnerOnlyFile(dbPath());
    if (database.open())
        return true;
    *error = database.lastError().text();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    return false;
}

QString StorageService::prepareSchema()
{
    m_schemaReadOnly = false;
    // Damage inside the file (flipped bytes in its pages) shows here, before
    // anything writes to it, so a damaged file is set aside as it was found; a
    // database whose tables cannot be read must not pass for an empty history.
    {
        QSqlQuery check(storagedb::db());
        if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
            if (storagedb::isDamaged(check.lastError()))
                return check.lastError().text();
        } else if (check.next() && check.value(0).toString() != QLatin1String("ok")) {
            // Its report runs over lines; the first few say enough.
            QString report = check.value(0).toString().simplified();
            if (report.size() > 200)
                report = report.left(200) + QStringLiteral("…");
            return QStringLiteral("damaged inside: ") + report;
        }
    }

    // The write-ahead log: a commit appends to the log instead of rewriting
    // pages and syncing twice, readers never wait for a writer, and with
    // synchronous=NORMAL a commit survives a crash of the program (only a
    // power cut can lose the newest ones, never the file).
    storagedb::exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    storagedb::exec(QStringLiteral("PRAGMA synchronous = NORMAL"));

    for (const SchemaStep& step : kSchema) {
        if (step.table && storagedb::hasColumn(QLatin1String(step.table),
                                               QLatin1String(step.column)))
            continue;
        QSqlQuery q(storagedb::db());
        if (!q.exec(QLatin1String(step.sql))) {
            if (storagedb::isDamaged(q.lastError()))
                return q.lastError().text();
            m_schemaReadOnly = m_schemaReadOnly || storagedb::resultCode(q.lastError()) == 8;
            qCWarning(txService).noquote()
                << "SQL failed:" << step.sql << "·" << storagedb::errorText(q);
            continue;
        }
        if (step.followUp)
            storagedb::exec(QLatin1String(step.followUp));
    }
    migrateSearchIndex();
    return QString();
}

void StorageService::initialize()
{
    if (m_ready)
        return;

    storagedb::ensurePrivateDir(storagedb::thumbDir());
    // The database and its companions are this user's own regular files:
    // a link in their place (to another program's database, say) is set
    // aside, never opened, and the history starts afresh.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        ownfiles::refuseUnlessOwn(dbPath() + QLatin1String(suffix));

    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        qCWarning(txService) << "QSQLITE driver unavailable · history disabled";
        m_openError = QStringLiteral("QSQLITE driver unavailable");
        return;
    }
    static bool sPostRoutine = false;
    if (QCoreApplication::instance() && !sPostRoutine) {
        qAddPostRoutine(removeConnection);
        sPostRoutine = true;
    }

    QString problem = fileProblem(dbPath());
    QString error;
    if (problem.isEmpty()) {
        if (!openConnection(&error)) {
            qCWarning(txService).noquote() << "Failed to open history.db ·" << error;
            m_openError = error;
            return;
        }
        problem = prepareSchema();
        if (!problem.isEmpty())
            removeConnection();
    }
    if (!problem.isEmpty()) {
        // The damaged file and its companions keep their bytes under a new
        // name; the history starts again in a fresh file. The internal
        // copies stay in their folder.
        const QString aside = asideName(dbPath());
        if (!QFile::rename(dbPath(), aside)) {
            qCWarning(txService).noquote()
                << "history.db failed its check (" << problem
                << ") and could not be moved aside · history disabled";
            m_openError = problem;
            return;
        }
        for (const char* companion : {"-wal", "-shm", "-journal"}) {
            const QString from = dbPath() + QLatin1String(companion);
            if (QFile::exists(from))
                QFile::rename(from, aside + QLatin1String(companion));
        }
        m_movedAside = aside;
        m_movedAsideReason = problem;
        qCWarning(txService).noquote() << "history.db failed its check ·" << problem
                                       << "· moved aside to" << aside << "· a fresh history is started";
        if (!openConnection(&error)) {
            qCWarning(txService).noquote() << "Failed to open history.db ·" << error;
            m_openError = error;
            return;
        }
        const QString again = prepareSchema();
        if (!again.isEmpty()) {
            qCWarning(txService).noquote() << "the fresh history.db fails its check too ·" << again;
            removeConnection();
            m_openError = again;
            return;
        }
    }

    // A file SQLite may read but not write (a read-only disk, a file the
    // user made read-only) cannot get the tables of a new history: said so,
    // rather than every listing failing with "no such table".
    {
        QSqlQuery probe(storagedb::db());
        if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM shots"))) {
            m_openError = m_schemaReadOnly ? QCoreApplication::translate("tessary::StorageService",
                                                                 "历史库文件是只读的，建不了新的历史表")
                                   : probe.lastError().text();
            qCWarning(txService).noquote() << "history.db has no history tables · history disabled ·" << m_openError;
            removeConnection();
            return;
        }
    }

    m_ready = true;
    m_openError.clear();
    qCInfo(txService).noquote() << "StorageService initialized · db =" << dbPath() << "· total ="
                                << totalCount();
}

bool StorageService::hasEntryForCopy(const QString& copyName) const
{
    if (!m_ready)
        return true;
    const QString stem = copyName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? copyName.chopped(4) : copyName;
    QSqlQuery q(storagedb::db());
    q.prepare(QStringLiteral("SELECT 1 FROM shots WHERE filename = ? OR filename = ? LIMIT 1"));
    q.addBindValue(copyName);
    q.addBindValue(stem);
    if (!q.exec())
        return true;
    return q.next();
}

QString StorageService::notOpenReason() const
{
    const QString words = QCoreApplication::translate("tessary::StorageService", "历史库没有打开");
    return storagedb::withReason(words, m_openError);
}

void StorageService::migrateSearchIndex()
{
    // The index keeps prefixes of two and three characters besides whole
    // words, so the prefix searches of the search field read one list
    // instead of merging every word that starts alike. Options of an FTS5
    // table are fixed when it is made: an older file gets a new table with
    // every row copied across, all in one transaction.
    QSqlQuery q(storagedb::db());
    if (!q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'shot_search'")) ||
        !q.next())
        return;
    const QString sql = q.value(0).toString();
    q.finish();
    if (sql.contains(QLatin1String("prefix"), Qt::CaseInsensitive))
        return;
    QSqlError failure;
    const bool ok = storagedb::runWrite("search index upgrade", [](QSqlError* error) {
        for (const char* step : {
                 "DROP TABLE IF EXISTS shot_search_upgrade",
                 "CREATE VIRTUAL TABLE shot_search_upgrade USING fts5(filename, ocr_text, prefix='2 3')",
                 "INSERT INTO shot_search_upgrade(rowid, filename, ocr_text) "
                 "SELECT rowid, filename, ocr_text FROM shot_search",
                 "DROP TABLE shot_search",
                 "ALTER TABLE shot_search_upgrade RENAME TO shot_search"}) {
            QSqlQuery s(storagedb::db());
            if (!s.exec(QLatin1String(step))) {
                *error = s.lastError();
                return false;
            }
        }
        return true;
    }, &failure);
    if (ok)
        qCInfo(txService) << "search index upgraded to keep prefixes";
    else
        qCWarning(txService).noquote() << "search index upgrade failed:" << failure.text();
}

}  // namespace tessary
