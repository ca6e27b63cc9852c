// Rows of the history database as another program, a damaged disk or an
// older or newer version may have left them: any value of any type in any
// column of any table (the tables and columns as the file's own schema has
// them), read back through the store's own read functions (shots and their
// tags and search, conversations and messages, saved pins, the MCP audit,
// the workflows). Reading must never go wrong, whatever the rows hold.
//
// Input: rows, each a byte naming the table, then per column a byte for
// the type (null, integer, real, text, blob) and its value (eight bytes for
// numbers, a length byte and the bytes for text and blobs); what is left
// after the last row chooses the history filter. TESSARY_FUZZ_VERBOSE=1
// lists the tables by their numbers.

#include "fuzz/fuzzhistory.h"
#include "fuzz/fuzzsupport.h"
#include "history/storageservice.h"
#include "history/storagewipe.h"
#include "workflow/workflowstore.h"

#include <QGuiApplication>
#include <QSqlQuery>

#include <cstring>

using namespace tessary;

namespace {

struct Table {
    QByteArray name;
    int columns = 0;
};

QList<Table> g_tables;
fuzz::HistorySnapshot g_empty;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    QByteArray bytes(size_t n)
    {
        n = std::min(n, m_size - std::min(m_at, m_size));
        const QByteArray out(reinterpret_cast<const char*>(m_data + m_at), qsizetype(n));
        m_at += n;
        return out;
    }
    template <typename T>
    T number()
    {
        T value{};
        const QByteArray b = bytes(sizeof value);
        std::memcpy(&value, b.constData(), size_t(b.size()));
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// One row into `table`, its values from the input; a row the schema's own
// constraints refuse is left out.
void insertRow(const Table& table, Reader& in)
{
    QByteArray sql = "INSERT INTO \"" + table.name + "\" VALUES(";
    for (int i = 0; i < table.columns; ++i)
        sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(fuzz::HistorySnapshot::connection(), sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        fuzz::fail("cannot prepare an insert into a table of the schema");
    for (int i = 1; i <= table.columns; ++i) {
        switch (in.byte() % 5) {
        case 0:
            sqlite3_bind_null(st, i);
            break;
        case 1:
            sqlite3_bind_int64(st, i, in.number<sqlite3_int64>());
            break;
        case 2:
            sqlite3_bind_double(st, i, in.number<double>());
            break;
        case 3: {
            const QByteArray text = in.bytes(in.byte());
            sqlite3_bind_text(st, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray blob = in.bytes(size_t(in.byte()) * 16);
            sqlite3_bind_blob(st, i, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    sqlite3_step(st);
    sqlite3_finalize(st);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    fuzz::makeApplication<QGuiApplication>();
    StorageService::instance().initialize();
    if (!StorageService::instance().isReady() || !WorkflowStore::instance().initialize())
        fuzz::fail("the history database did not open");
    for (const QString& name : storagewipe::userTables()) {
        Table t;
        t.name = name.toUtf8();
        QSqlQuery q(storagedb::db());
        if (!q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(name)))
            fuzz::fail("cannot read the schema");
        while (q.next())
            ++t.columns;
        g_tables << t;
        if (qEnvironmentVariableIntValue("TESSARY_FUZZ_VERBOSE") > 0)
            std::fprintf(stderr, "table %d: %s, %d columns\n", int(g_tables.size() - 1), t.name.constData(),
                         t.columns);
    }
    if (g_tables.isEmpty())
        fuzz::fail("the history has no tables");
    g_empty.take();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_empty.restore();
    Reader in(data, size);
    // Rows until the input says stop (a table byte of 0xff) or ends.
    for (int rows = 0; !in.atEnd() && rows < 64; ++rows) {
        const uint8_t which = in.byte();
        if (which == 0xff)
            break;
        insertRow(g_tables.at(which % g_tables.size()), in);
    }

    StorageService& store = StorageService::instance();
    HistoryFilter filter;
    filter.scope = HistoryFilter::TimeScope(in.byte() % 4);
    filter.sort = in.byte() % 3;
    filter.type = in.byte() % 8;
    filter.text = QString::fromUtf8(in.bytes(in.byte() % 16));
    filter.tag = QString::fromUtf8(in.bytes(in.byte() % 8));
    filter.limit = 1 + in.byte();
    const QList<ShotRecord> shots = store.listShots(filter);
    TESSARY_FUZZ_CHECK(shots.size() <= filter.limit);
    for (const ShotRecord& shot : shots) {
        const ShotRecord again = store.findShot(shot.id);
        TESSARY_FUZZ_CHECK(again.id == shot.id);
        store.isPathReferenced(shot.path);
    }
    store.listShots(HistoryFilter());
    store.latestShot();
    TESSARY_FUZZ_CHECK(store.totalCount() >= 0);
    TESSARY_FUZZ_CHECK(store.favouriteCount() >= 0);
    store.totalSizeBytes();
    store.allTags();
    storagewipe::trimCount(1 + int(size % 200));

    for (const ConversationRow& c : store.listConversations())
        store.listMessages(c.id);
    store.listPinSessions();
    store.listPinSessionsRaw();
    store.pinSessionStats();
    store.mcpAuditStats();
    store.listMcpAudit(50);

    for (const WorkflowRecord& w : WorkflowStore::instance().list()) {
        // (The program's ids start at 1; find() asks for no other.)
        const std::optional<WorkflowRecord> again = WorkflowStore::instance().find(w.id);
        TESSARY_FUZZ_CHECK(w.id < 1 || (again && again->id == w.id));
        WorkflowStore::instance().findByName(w.name);
    }
    WorkflowStore::instance().count();
    return 0;
}
