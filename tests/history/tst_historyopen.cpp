// Opening the history database when things are not as they should be: no
// SQLite driver, a file that cannot be opened, and an older file made by the
// sqlite3 tool from the earlier schema, which must migrate in place and then
// stay unchanged when the program opens it again.
#include "core/application.h"
#include "history/historymanager.h"
#include "history/storageservice.h"
#include "tests/support/testenv.h"
#include "tests/history/historytest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/mount.h>
#include <unistd.h>

using namespace tessary;
using namespace tessary::historytest;

namespace {

// The file as an earlier version left it: no category, duration or frame
// rate on shots, no turn JSON on messages, no thumbnail on audit rows.
const char kEarlierSchema[] = R"SQL(
CREATE TABLE shots (id INTEGER PRIMARY KEY AUTOINCREMENT, filename TEXT NOT NULL UNIQUE,
  path TEXT NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL,
  size_bytes INTEGER NOT NULL, format TEXT NOT NULL, sha256 TEXT NOT NULL, ocr_text TEXT,
  created_at DATETIME NOT NULL, pinned INTEGER DEFAULT 0);
CREATE TABLE tags (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL);
CREATE TABLE shot_tags (shot_id INTEGER NOT NULL, tag_id INTEGER NOT NULL,
  PRIMARY KEY(shot_id, tag_id), FOREIGN KEY(shot_id) REFERENCES shots(id) ON DELETE CASCADE,
  FOREIGN KEY(tag_id) REFERENCES tags(id));
CREATE INDEX idx_shots_created ON shots(created_at DESC);
CREATE VIRTUAL TABLE shot_search USING fts5(filename, ocr_text);
CREATE TABLE conversations (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL,
  created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL);
CREATE TABLE messages (id INTEGER PRIMARY KEY AUTOINCREMENT, conversation_id INTEGER NOT NULL,
  role TEXT NOT NULL, text TEXT NOT NULL, image_bytes BLOB, created_at DATETIME NOT NULL,
  FOREIGN KEY(conversation_id) REFERENCES conversations(id) ON DELETE CASCADE);
CREATE INDEX idx_msg_conv ON messages(conversation_id, created_at);
CREATE TABLE mcp_audit (id INTEGER PRIMARY KEY AUTOINCREMENT, source TEXT NOT NULL,
  tool TEXT NOT NULL, params TEXT, result TEXT, verdict TEXT NOT NULL,
  created_at DATETIME NOT NULL);
INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, created_at, pinned)
  VALUES ('Tessary_AI_20240101_000000_000.png', '/p/a.png', 10, 10, 100, 'png', 'aa',
          '2024-01-01T00:00:00.000', 0),
         ('TessaryXAIX20240101_000000_000.png', '/p/b.png', 10, 10, 100, 'png', 'bb',
          '2024-01-01T00:00:01.000', 1),
         ('Tessary_AIX20240101_000000_000.png', '/p/c.png', 10, 10, 100, 'png', 'cc',
          '2024-01-01T00:00:02.000', 0),
         ('Tessary_20240101_000003_000.png', '/p/d.png', 10, 10, 100, 'png', 'dd',
          '2024-01-01T00:00:03.000', 0);
INSERT INTO shot_search(rowid, filename, ocr_text) SELECT id, filename, '' FROM shots;
INSERT INTO tags(name) VALUES ('kept');
INSERT INTO shot_tags VALUES (4, 1);
INSERT INTO conversations(title, created_at, updated_at)
  VALUES ('old chat', '2024-01-01T00:00:00.000', '2024-01-01T00:00:00.000');
INSERT INTO messages(conversation_id, role, text, created_at)
  VALUES (1, 'user', 'hello', '2024-01-01T00:00:00.000');
INSERT INTO mcp_audit(source, tool, verdict, created_at)
  VALUES ('stdio', 'list_shots', 'allowed', '2024-01-01T00:00:00.000');
)SQL";

}  // namespace

class TestHistoryOpen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { keepCatching(); }
    void withoutDriverHistoryIsOff();
    void unopenableFileLeavesHistoryOff();
    void readOnlyFileIsToldAsOne();
    void earlierFileMigrates();
    void damagedFileIsMovedAside_data();
    void damagedFileIsMovedAside();
    void earlierIndexSearchesTheSame();
};

void TestHistoryOpen::withoutDriverHistoryIsOff()
{
    StorageService& s = StorageService::instance();
    const QStringList paths = QCoreApplication::libraryPaths();
    QTemporaryDir noPlugins;
    QCoreApplication::setLibraryPaths({noPlugins.path()});
    // Start-up goes through the manager: it returns normally, the workflow
    // step still gets its turn, and later captures are simply not recorded.
    HistoryManager manager;
    bool workflowStepRan = false;
    HistoryManager::setWorkflowStoreInitializer([&] { workflowStepRan = true; });
    manager.initialize();
    HistoryManager::setWorkflowStoreInitializer({});
    QVERIFY(workflowStepRan);
    const PreparedShot capture =
        manager.prepareCapture(QImage(3, 3, QImage::Format_RGB32), 1.0, QString(), QString());
    QVERIFY(capture.ok);
    QCOMPARE(manager.commitCapture(capture), -1);
    QFile::remove(capture.internalPath);
    QCoreApplication::setLibraryPaths(paths);

    QVERIFY(sawMessage(QStringLiteral("QSQLITE driver unavailable · history disabled")));
    QVERIFY(!s.isReady());
    QVERIFY(QFileInfo(Application::dataPath()).isDir());
    QVERIFY(QFileInfo(Application::dataPath() + QStringLiteral("/thumbnails")).isDir());
    QVERIFY(!QFileInfo::exists(s.dbPath()));

    const PreparedShot p = s.prepareShotBlob(QImage(4, 4, QImage::Format_RGB32), 1.0, QString(),
                                             QString(), QString());
    QVERIFY(p.ok);
    QCOMPARE(s.commitPreparedShot(p), -1);
    QVERIFY(s.listShots(HistoryFilter()).isEmpty());
    QCOMPARE(s.totalCount(), 0);
    QCOMPARE(s.createConversation(QStringLiteral("x")), -1);
    QCOMPARE(s.insertPinSessionEncoded("bytes", {}), -1);
    QCOMPARE(s.purgeMcpAuditOlderThan(1), 0);
    QVERIFY(s.listMcpAudit(5).isEmpty());
    QFile::remove(p.internalPath);
}

void TestHistoryOpen::unopenableFileLeavesHistoryOff()
{
    StorageService& s = StorageService::instance();
    QVERIFY(QDir().mkpath(s.dbPath()));  // a folder where the file should be
    g_messages.clear();
    s.initialize();
    QVERIFY(!s.isReady());
    QVERIFY(sawMessage(QStringLiteral("Failed to open history.db · ")));
    QCOMPARE(s.totalCount(), 0);
    QVERIFY(QDir().rmdir(s.dbPath()));
}

void TestHistoryOpen::readOnlyFileIsToldAsOne()
{
    // An empty history file that SQLite may read but not write: a disk
    // mounted read-only (as root), or a file and folder made read-only.
    StorageService& s = StorageService::instance();
    const QString folder = QFileInfo(s.dbPath()).path();
    const QByteArray native = QFile::encodeName(folder);
    QVERIFY(QFile(s.dbPath()).open(QIODevice::WriteOnly));
    bool mounted = false;
    if (::geteuid() == 0) {
        mounted = ::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) == 0 &&
                  ::mount(nullptr, native.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        QVERIFY2(mounted, strerror(errno));
    } else {
        QFile::setPermissions(s.dbPath(), QFileDevice::ReadOwner);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const auto undo = qScopeGuard([&] {
        if (mounted)
            ::umount(native.constData());
        else
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::remove(s.dbPath());
    });
    g_messages.clear();
    s.initialize();
    QVERIFY(!s.isReady());
    QVERIFY2(s.openError().contains(QStringLiteral("只读")), qPrintable(s.openError()));
    QVERIFY(!s.openError().contains(QStringLiteral("no such table")));
    // A capture is not recorded, for that reason.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const PreparedShot prepared = s.prepareShotBlob(image, 1.0, QStringLiteral("/saved/x.png"), QString(), QString());
    QCOMPARE(s.commitPreparedShot(prepared), -1);
    QFile::remove(prepared.internalPath);
    QVERIFY2(s.lastWriteError().contains(QStringLiteral("只读")), qPrintable(s.lastWriteError()));
}

void TestHistoryOpen::earlierFileMigrates()
{
    StorageService& s = StorageService::instance();
    QByteArray err;
    QCOMPARE(test::runProgram(QStringLiteral("sqlite3"),
                              {s.dbPath(), QString::fromLatin1(kEarlierSchema)}, nullptr, &err),
             0);
    QVERIFY2(err.isEmpty(), err.constData());
    QFile::setPermissions(s.dbPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);

    // The earlier failures did not stop a later attempt.
    s.initialize();
    QVERIFY(s.isReady());
    QCOMPARE(test::fileMode(s.dbPath()), 0600);  // an older file is made private too
    QVERIFY(sawMessage(QStringLiteral("StorageService initialized · db = ") + s.dbPath() +
                       QStringLiteral(" · total = 4")));

    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info('shots')")),
             QStringLiteral("id,filename,path,width,height,size_bytes,format,sha256,ocr_text,"
                            "created_at,pinned,category,duration_ms,fps"));
    // Only names that begin "Tessary_AI_" with real underscores are AI images.
    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(category || ':' || duration_ms || ':' || fps, "
                                   "' ') FROM (SELECT * FROM shots ORDER BY id)")),
             QStringLiteral("ai:0:0 screenshot:0:0 screenshot:0:0 screenshot:0:0"));
    QCOMPARE(sqlite(QStringLiteral("SELECT name FROM pragma_table_info('messages') WHERE cid = 6")),
             QStringLiteral("turn_json"));
    QCOMPARE(sqlite(QStringLiteral("SELECT name FROM pragma_table_info('mcp_audit') WHERE cid = 7")),
             QStringLiteral("thumb"));
    QVERIFY(sqlite(QStringLiteral(".schema pinned_sessions")).contains(QLatin1String("CREATE TABLE pinned_sessions")));
    QCOMPARE(sqlite(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    QCOMPARE(sqlite(QStringLiteral("PRAGMA foreign_key_check")), QString());

    // The old rows read back through the store.
    HistoryFilter ai;
    ai.type = 4;
    const QList<ShotRecord> aiRows = s.listShots(ai);
    QCOMPARE(aiRows.size(), 1);
    QCOMPARE(aiRows[0].filename, QStringLiteral("Tessary_AI_20240101_000000_000.png"));
    QCOMPARE(s.findShot(4).tags, QStringList{QStringLiteral("kept")});
    QCOMPARE(s.findShot(4).createdAt, QDateTime(QDate(2024, 1, 1), QTime(0, 0, 3)));
    QVERIFY(s.findShot(2).pinned);
    HistoryFilter text;
    text.text = QStringLiteral("TessaryXAIX");
    QCOMPARE(s.listShots(text).size(), 1);
    QCOMPARE(s.listMessages(1).size(), 1);
    QVERIFY(s.listMessages(1)[0].turnJson.isEmpty());
    QCOMPARE(s.listMcpAudit(10).size(), 1);
    QVERIFY(s.listMcpAudit(10)[0].thumb.isEmpty());
    QCOMPARE(s.listConversations().value(0).messageCount, 1);
    // Foreign keys are on for the connection: the cascade removes the messages.
    QVERIFY(s.deleteConversation(1));
    QCOMPARE(sqlite(QStringLiteral("SELECT COUNT(*) FROM messages")), QStringLiteral("0"));

    // Opening the up-to-date file again in a new process changes nothing.
    const QString schema = sqlite(QStringLiteral(".schema"));
    const QString rows = sqlite(QStringLiteral("SELECT * FROM shots ORDER BY id"));
    QByteArray out;
    QCOMPARE(test::runProgram(QCoreApplication::applicationFilePath(), {QStringLiteral("--reopen")},
                              &out, &err),
             0);
    QCOMPARE(out.trimmed(), QByteArray("4"));  // the same file, not a fresh one
    QCOMPARE(sqlite(QStringLiteral(".schema")), schema);
    QCOMPARE(sqlite(QStringLiteral("SELECT * FROM shots ORDER BY id")), rows);

    // The search index was rebuilt with prefixes, every row carried over.
    QVERIFY(schema.contains(QLatin1String("USING fts5(filename, ocr_text, prefix='2 3')")));
    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(rowid || '=' || filename, ' ') FROM "
                                   "(SELECT rowid, filename FROM shot_search ORDER BY rowid)")),
             QStringLiteral("1=Tessary_AI_20240101_000000_000.png 2=TessaryXAIX20240101_000000_000.png "
                            "3=Tessary_AIX20240101_000000_000.png 4=Tessary_20240101_000003_000.png"));
    QVERIFY(!schema.contains(QLatin1String("shot_search_upgrade")));
    HistoryFilter prefix;
    prefix.text = QStringLiteral("Tess");
    QCOMPARE(s.listShots(prefix).size(), 4);
    // The file runs with a write-ahead log from now on.
    QCOMPARE(sqlite(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
}

namespace {

// A history file made by the sqlite3 tool in its own data folder, with three
// entries whose internal copies exist.
QString makeHistory(const QString& dataDir)
{
    QDir().mkpath(dataDir + QStringLiteral("/thumbnails"));
    const QString db = dataDir + QStringLiteral("/history.db");
    QString sql = QString::fromLatin1(kEarlierSchema);
    // Enough rows that the tables span many pages.
    sql += QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                          "INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, "
                          "ocr_text, created_at) SELECT 'bulk_' || i || '.png', '/p/x.png', 1, 1, 1, 'png', "
                          "'ee', printf('%.*c', 200, 'x'), '2024-02-01T00:00:00.000' FROM n;");
    QByteArray err;
    if (test::runProgram(QStringLiteral("sqlite3"), {db, sql}, nullptr, &err) != 0)
        qWarning() << "sqlite3 failed" << err;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(dataDir + QStringLiteral("/thumbnails/") + QLatin1String(name));
    }
    return db;
}

}  // namespace

void TestHistoryOpen::damagedFileIsMovedAside_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("truncated") << "truncate";
    QTest::newRow("bytes flipped") << "flip";
    QTest::newRow("a text file") << "text";
}

void TestHistoryOpen::damagedFileIsMovedAside()
{
    QFETCH(QString, damage);
    QTemporaryDir xdg;
    const QString dataDir = xdg.path() + QStringLiteral("/tst_historyopen");
    const QString db = makeHistory(dataDir);
    {
        QFile f(db);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        QVERIFY(size > 16 * 4096);
        if (damage == QLatin1String("truncate")) {
            QVERIFY(f.resize(size / 2 + 100));
        } else if (damage == QLatin1String("flip")) {
            // The root page of the first table (page 2): its header bytes
            // turned to garbage.
            QVERIFY(f.seek(4096));
            QByteArray page = f.read(64);
            for (char& c : page)
                c = char(~uchar(c));
            QVERIFY(f.seek(4096));
            QCOMPARE(f.write(page), qint64(page.size()));
        } else {
            QVERIFY(f.resize(0));
            f.write("just some notes, not a database\n");
        }
    }
    QFile damaged(db);
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    const QByteArray damagedBytes = damaged.readAll();
    damaged.close();

    QByteArray out;
    QByteArray err;
    QCOMPARE(test::runProgram(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-report")},
                              &out, &err, 30000, {QStringLiteral("XDG_DATA_HOME=") + xdg.path()}),
             0);
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // The damaged file keeps every byte under a time-stamped name beside it.
    const QString aside = lines.at(0);
    QVERIFY2(QRegularExpression(QStringLiteral("/history\\.db\\.damaged-\\d{8}-\\d{6}$")).match(aside).hasMatch(),
             qPrintable(aside));
    QFile kept(aside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damagedBytes);
    QVERIFY(!lines.at(1).isEmpty());  // the reason
    QCOMPARE(lines.at(2), QStringLiteral("ready total=0"));
    QVERIFY(QString::fromUtf8(err).contains(QStringLiteral("history.db failed its check")));
    QVERIFY(QString::fromUtf8(err).contains(QStringLiteral("· moved aside to ") + aside));
    // A sound, empty history in its place; the internal copies untouched.
    QByteArray check;
    QCOMPARE(test::runProgram(QStringLiteral("sqlite3"), {db, QStringLiteral("PRAGMA integrity_check")}, &check), 0);
    QCOMPARE(check.trimmed(), QByteArray("ok"));
    QCOMPARE(QDir(dataDir + QStringLiteral("/thumbnails")).entryList(QDir::Files).size(), 3);
    // A second start finds the new file sound and moves nothing.
    QCOMPARE(test::runProgram(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-report")},
                              &out, &err, 30000, {QStringLiteral("XDG_DATA_HOME=") + xdg.path()}),
             0);
    QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("-\n-\nready total=0"));
    QCOMPARE(QDir(dataDir).entryList({QStringLiteral("history.db.damaged-*")}, QDir::Files).size(), 1);
}

void TestHistoryOpen::earlierIndexSearchesTheSame()
{
    // An earlier file whose index has no prefixes, with enough entries that a
    // short prefix hits more than two pages, and entries that share a time.
    QTemporaryDir xdg;
    const QString dataDir = xdg.path() + QStringLiteral("/tst_historyopen");
    QVERIFY(QDir().mkpath(dataDir));
    const QString db = dataDir + QStringLiteral("/history.db");
    const QString sql = QString::fromLatin1(kEarlierSchema) + QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, ocr_text, "
        "created_at) SELECT 'bulk_' || i || '.png', '/p/x.png', 1, 1, 1, 'png', 'ee', "
        "CASE i % 3 WHEN 0 THEN 'trasol kamen' WHEN 1 THEN 'tramen invoice' ELSE 'kato' END, "
        "strftime('%Y-%m-%dT%H:%M:%S.000', '2024-03-01', '+' || (i / 2) || ' minutes') "
        "FROM n;"
        "INSERT INTO shot_search(rowid, filename, ocr_text) SELECT id, filename, ocr_text FROM shots "
        "WHERE id > 4;");
    QByteArray err;
    QCOMPARE(test::runProgram(QStringLiteral("sqlite3"), {db, sql}, nullptr, &err), 0);
    QVERIFY2(err.isEmpty(), err.constData());

    // What each search finds in the earlier index: the newest page of its
    // hits, newest first, same-time entries newest recorded first.
    const struct {
        const char* text;
        const char* match;
    } searches[] = {{"tr", "\"tr\"*"},         {"tra", "\"tra\"*"},   {"trasol", "\"trasol\"*"},
                    {"ka", "\"ka\"*"},         {"kam", "\"kam\"*"},   {"bulk", "\"bulk\"*"},
                    {"trasol kam", "\"trasol\" \"kam\"*"},         {"invoice.", "\"invoice\""},
                    {"Tess", "\"Tess\"*"},     {"zz", "\"zz\"*"}};
    QStringList texts;
    for (const auto& c : searches)
        texts << QString::fromLatin1(c.text);
    const auto expectedIds = [&] {
        QStringList expected;
        for (const auto& c : searches) {
            // A failed run leaves the line empty, which no listing matches.
            QByteArray ids;
            test::runProgram(QStringLiteral("sqlite3"),
                             {db, QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM shots "
                                                 "WHERE id IN (SELECT rowid FROM shot_search WHERE "
                                                 "shot_search MATCH '%1') ORDER BY created_at DESC, "
                                                 "id DESC LIMIT 1000)")
                                      .arg(QString::fromLatin1(c.match))},
                             &ids, &err);
            expected << QString::fromUtf8(ids.trimmed());
        }
        return expected;
    };
    const auto listed = [&] {
        QByteArray out;
        if (test::runProgram(QCoreApplication::applicationFilePath(),
                             QStringList{QStringLiteral("--search")} + texts, &out, &err, 60000,
                             {QStringLiteral("XDG_DATA_HOME=") + xdg.path()}) != 0)
            return QStringList();
        return QString::fromUtf8(out).split(QLatin1Char('\n')).mid(0, texts.size());
    };
    QStringList expected = expectedIds();
    QVERIFY(expected.at(0).count(QLatin1Char(',')) == 999);  // a full page
    QVERIFY(expected.last().isEmpty());
    QStringList lines = listed();
    QVERIFY2(QString::fromUtf8(err).contains(QStringLiteral("search index upgraded to keep prefixes")),
             err.constData());
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY2(lines.value(i) == expected.at(i), qPrintable(texts.at(i)));

    // Entries whose times are out of step with their ids (a clock set
    // wrong): early entries that are the newest, a late one that is old.
    QCOMPARE(test::runProgram(QStringLiteral("sqlite3"),
                              {db, QStringLiteral("UPDATE shots SET created_at = '2025-01-01T00:00:00.000' "
                                                  "WHERE id IN (10, 11, 12); UPDATE shots SET created_at = "
                                                  "'2023-01-01T00:00:00.000' WHERE id = 3000;")},
                              nullptr, &err),
             0);
    expected = expectedIds();
    QVERIFY(expected.at(0).startsWith(QLatin1String("11,10,")));
    lines = listed();
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY2(lines.value(i) == expected.at(i), qPrintable(texts.at(i)));

    // Every entry kept its row and its index row.
    QByteArray counts;
    QCOMPARE(test::runProgram(QStringLiteral("sqlite3"),
                              {db, QStringLiteral("SELECT (SELECT COUNT(*) FROM shots) || ' ' || "
                                                  "(SELECT COUNT(*) FROM shot_search) || ' ' || "
                                                  "(SELECT COUNT(*) FROM shots s JOIN shot_search f ON "
                                                  "f.rowid = s.id AND f.ocr_text IS s.ocr_text)")},
                              &counts, &err),
             0);
    QCOMPARE(counts.trimmed(), QByteArray("3004 3004 3000"));
}

TESSARY_TEST_ENTRY(argc, argv)
{
    // A start of the store in the folders the environment names: what was
    // moved aside, why, and what the history holds now.
    if (argc > 1 && qstrcmp(argv[1], "--open-report") == 0) {
        QCoreApplication app(argc, argv);
        StorageService& s = StorageService::instance();
        s.initialize();
        const auto orDash = [](const QString& t) { return t.isEmpty() ? QStringLiteral("-") : t; };
        printf("%s\n%s\n%s total=%d\n", qPrintable(orDash(s.movedAsidePath())),
               qPrintable(orDash(s.movedAsideReason())), s.isReady() ? "ready" : "off", s.totalCount());
        return 0;
    }
    // The child of earlierIndexSearchesTheSame: the ids each search lists,
    // one line per search text.
    if (argc > 1 && qstrcmp(argv[1], "--search") == 0) {
        QCoreApplication app(argc, argv);
        StorageService& s = StorageService::instance();
        s.initialize();
        for (int i = 2; i < argc; ++i) {
            HistoryFilter f;
            f.text = QString::fromUtf8(argv[i]);
            QStringList ids;
            for (const ShotRecord& r : s.listShots(f))
                ids << QString::number(r.id);
            printf("%s\n", qPrintable(ids.join(QLatin1Char(','))));
        }
        return s.isReady() ? 0 : 1;
    }
    // The child of earlierFileMigrates: the same folders, one more opening.
    if (argc > 1 && qstrcmp(argv[1], "--reopen") == 0) {
        QCoreApplication app(argc, argv);
        StorageService::instance().initialize();
        printf("%d\n", StorageService::instance().totalCount());
        return StorageService::instance().isReady() ? 0 : 1;
    }
    tessary::test::isolateUserFolders();
    QCoreApplication app(argc, argv);
    TestHistoryOpen tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_historyopen.moc"
