// The history store on a fresh data folder: schema as the sqlite3 tool sees
// it, recording in two halves, internal copies and their pixel hash, trimming,
// search, tags, favourites, conversations, pin sessions, the audit log and
// the history manager.
#include "core/application.h"
#include "core/configmanager.h"
#include "history/historymanager.h"
#include "history/historysettings.h"
#include "history/storagedb.h"
#include "history/storageservice.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"
#include "tests/support/timerorder.h"
#include "tests/history/historytest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QProcess>
#include <QSqlQuery>
#include <QtConcurrent>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessary;
using namespace tessary::historytest;
using tessary::test::ForeignLock;

namespace {

// A statement of the test's own on the store's connection (fixtures only).
void exec(const QString& sql, const QVariantList& values = {})
{
    // Works on the connection the store itself uses, so statements run here join a transaction a
    // test opened on it. A failing statement is only logged; the test's own checks have to show
    // the effect.
    QSqlQuery q(QSqlDatabase::database(StorageService::dbConnectionName()));
    q.prepare(sql);
    // Values are bound in order, one for each question mark in the statement.
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qWarning() << "fixture statement failed" << sql;
}

QString thumbDir()
{
    return Application::dataPath() + QStringLiteral("/thumbnails");
}

QImage patternImage(int w, int h, QImage::Format format, int seed)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Alpha runs from 1 to 255 and is never 0: a fully transparent pixel would lose its
            // colour in a premultiplied format. With seed 11 the first pixel gets 1 + 11 % 255 =
            // 12.
            const int alpha = 1 + (x * 7 + y * 3 + seed) % 255;
            image.setPixel(x, y, qRgba((x * 13 + seed) % 256, (y * 29) % 256,
                                       (x + y + seed * 17) % 256, alpha));
        }
    }
    return image.convertToFormat(format);
}

QImage solidImage(int seed)
{
    QImage image(8, 8, QImage::Format_RGB32);
    // The seed's low byte becomes red and the next byte green: seed 200 gives (200, 0, 90) and
    // seed 300 gives (44, 1, 90). Different seeds below 65536 therefore give different pictures.
    image.fill(QColor::fromRgb(seed % 256, (seed / 256) % 256, 90));
    return image;
}

qint64 record(int seed, const QString& path = QString(), const QString& category = QString())
{
    StorageService& s = StorageService::instance();
    // Runs both halves, preparing and committing, on the calling thread and returns the new row's
    // id, or -1 when the commit fails. Without a path the entry points at its internal copy.
    return s.commitPreparedShot(s.prepareShotBlob(solidImage(seed), 1.0, path, QString(), category));
}

int countOf(const QString& sql)
{
    // The separate tool opens the file itself, so it counts only what the store has committed.
    // Output that is no number reads as 0.
    return sqlite(sql).toInt();
}

QList<qint64> ids(const QList<ShotRecord>& rows)
{
    // Keeps the order of the listing, so comparing the result with a list of ids checks the
    // sorting as well as the contents.
    QList<qint64> out;
    for (const ShotRecord& r : rows)
        out << r.id;
    return out;
}

QList<qint64> searchIds(const QString& text)
{
    // Everything but the text stays at the filter's defaults, so the ids come back newest first;
    // sort them before comparing with a list in recording order.
    HistoryFilter f;
    f.text = text;
    return ids(StorageService::instance().listShots(f));
}

bool sawMessageContaining(const QString& part)
{
    // Looks anywhere in a caught line, where sawMessage wants it at the start. Both see what has
    // been caught since g_messages was last cleared.
    for (const QString& m : g_messages) {
        if (m.contains(part))
            return true;
    }
    return false;
}

}  // namespace

// Qt Test runs these slots in the order they are declared, and the cases rely on it:
// notReadyAnswersEmpty needs the store still closed, and finalFileIsSound looks at what all the
// others left. Several cases compare totals with exact numbers, so each one has to remove its own
// rows and copies and put changed settings back.
class TestHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void notReadyAnswersEmpty();
    void freshFileSchema();
    void emptyHistory();
    void nullImageIsNotRecorded();
    void entryNamesAndPaths_data();
    void entryNamesAndPaths();
    void logicalSize_data();
    void logicalSize();
    void pixelHashMatchesImageMagick_data();
    void pixelHashMatchesImageMagick();
    void sameMillisecondGetsItsOwnName();
    void concurrentPreparationsKeepTheirCopies();
    void nameFreedRightAfterItWasFoundTaken();
    void failedCopyWithoutUserPathIsAFailure_data();
    void failedCopyWithoutUserPathIsAFailure();
    void committedRowAndSignal();
    void trimmingKeepsFavourites();
    void trimmingFollowsRowOrder();
    void trimmingUserFiles_data();
    void trimmingUserFiles();
    void deleteShot();
    void deleteNeverTouchesFilesOutsideCopies();
    void isPathReferenced();
    void updates();
    void mediaInfo_data();
    void mediaInfo();
    void tags();
    void search_data();
    void search();
    void searchOnlyQuotesIsSubstring();
    void manyHitsListTheSame_data();
    void manyHitsListTheSame();
    void filters();
    void limits();
    void tagsForLongLists();
    void findShotAndLatest();
    void loadShotPixmap();
    void conversations();
    void pinSessions();
    void audit();
    void lockReleasedDuringTheWaitKeepsTheRow();
    void lastingLockOrFullDiskKeepsTheWrites_data();
    void lastingLockOrFullDiskKeepsTheWrites();
    void writeAheadLog();
    void historyManager();
    void settingsComeFromConfigManager();
    void brokenIndexFailsQuietly();
    void finalFileIsSound();
    void cleanupTestCase();
};

void TestHistory::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(catchMessage);
    // Far above the 4000 entries of the largest fixture, so no entry is trimmed by accident. Cases
    // about trimming install a small capacity and put this one back at their end.
    historysettings::setCapacitySource([] { return 100000; });
    historysettings::setTrimDeletesFilesSource([] { return false; });
}

// Every case but the first works on the open store, so a single case can
// also run on its own.
void TestHistory::init()
{
    keepCatching();
    // Qt Test calls init before every case and every data row, so initialize runs many times. That
    // is harmless because a repeated call on an open store does nothing, which freshFileSchema
    // checks.
    if (QLatin1String(QTest::currentTestFunction()) != QLatin1String("notReadyAnswersEmpty"))
        StorageService::instance().initialize();
}

// Goes through the store's calls before initialize. Reads have to answer with empty lists, 0 or an
// id of -1, writes with false or -1, and no listener may hear of a change.
void TestHistory::notReadyAnswersEmpty()
{
    StorageService& s = StorageService::instance();
    QVERIFY(!s.isReady());
    QSignalSpy changed(&s, &StorageService::historyChanged);
    const PreparedShot p = s.prepareShotBlob(solidImage(1), 1.0, QString(), QString(), QString());
    QVERIFY(p.ok);  // preparing needs no database
    QCOMPARE(s.commitPreparedShot(p), -1);
    QCOMPARE(s.insertShot(QPixmap::fromImage(solidImage(2)), QString(), QString(), QString()), -1);
    QVERIFY(!s.deleteShot(1));
    QVERIFY(!s.isPathReferenced(p.path));
    QVERIFY(!s.setPinned(1, true));
    QVERIFY(!s.setOcrText(1, QStringLiteral("x")));
    QVERIFY(!s.setMediaInfo(1, 10, 10));
    QVERIFY(!s.setTags(1, {QStringLiteral("a")}));
    QVERIFY(s.allTags().isEmpty());
    QVERIFY(s.listShots(HistoryFilter()).isEmpty());
    QCOMPARE(s.findShot(1).id, -1);
    // The record for "nothing found" is told by its id of -1; its category is still filled in, so
    // an empty answer must not be recognised by an empty category.
    QCOMPARE(s.latestShot().category, QStringLiteral("screenshot"));
    QCOMPARE(s.totalCount(), 0);
    QCOMPARE(s.totalSizeBytes(), 0);
    QCOMPARE(s.createConversation(QStringLiteral("t")), -1);
    QVERIFY(!s.renameConversation(1, QStringLiteral("t")));
    QCOMPARE(s.appendMessage(1, QStringLiteral("user"), QStringLiteral("hi"), {}), -1);
    QCOMPARE(s.appendAssistantTurn(1, QStringLiteral("hi"), QStringLiteral("{}")), -1);
    QVERIFY(!s.deleteConversation(1));
    QVERIFY(s.listConversations().isEmpty());
    QVERIFY(s.listMessages(1).isEmpty());
    QCOMPARE(s.insertPinSessionEncoded("png", {}), -1);
    QVERIFY(!s.updatePinSession(1, {}));
    QVERIFY(!s.deletePinSession(1));
    // This call and the audit ones below return nothing to compare; the point is that they can be
    // made on a closed store.
    s.clearPinSessions();
    QCOMPARE(s.pinSessionStats().count, 0);
    QVERIFY(s.listPinSessionsRaw().isEmpty());
    s.insertMcpAudit(QStringLiteral("s"), QStringLiteral("t"), {}, {}, QStringLiteral("ok"), {});
    QCOMPARE(s.purgeMcpAuditOlderThan(30), 0);
    s.clearMcpAudit();
    QCOMPARE(s.mcpAuditStats().count, 0);
    QVERIFY(s.listMcpAudit(10).isEmpty());
    QCOMPARE(changed.count(), 0);
    // Preparing did write a copy although no row was ever made for it. No later deletion would
    // find it, and finalFileIsSound wants the folder empty, so it is removed by hand.
    QFile::remove(p.internalPath);
}

void TestHistory::freshFileSchema()
{
    StorageService& s = StorageService::instance();
    s.initialize();
    QVERIFY(s.isReady());
    QVERIFY(QFileInfo::exists(s.dbPath()));
    // The database can be read and written by its owner alone, and the folder of copies opened by
    // its owner alone.
    QCOMPARE(test::fileMode(s.dbPath()), 0600);
    QCOMPARE(test::fileMode(thumbDir()), 0700);
    QVERIFY(sawMessage(QStringLiteral("StorageService initialized · db = ") + s.dbPath() +
                       QStringLiteral(" · total = 0")));

    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info('shots')")),
             QStringLiteral("id,filename,path,width,height,size_bytes,format,sha256,ocr_text,"
                            "created_at,pinned,category,duration_ms,fps"));
    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info('messages')")),
             QStringLiteral("id,conversation_id,role,text,image_bytes,created_at,turn_json"));
    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info('mcp_audit')")),
             QStringLiteral("id,source,tool,params,result,verdict,created_at,thumb"));
    const QString schema = sqlite(QStringLiteral(".schema"));
    for (const char* expected :
         {"CREATE TABLE tags", "CREATE TABLE shot_tags", "CREATE TABLE conversations",
          "CREATE TABLE pinned_sessions", "CREATE INDEX idx_shots_created ON shots(created_at DESC)",
          "CREATE INDEX idx_shots_pinned ON shots(pinned)",
          "CREATE INDEX idx_msg_conv ON messages(conversation_id, created_at)",
          "CREATE INDEX idx_mcp_audit_created ON mcp_audit(created_at DESC)",
          "CREATE VIRTUAL TABLE shot_search USING fts5(filename, ocr_text, prefix='2 3')"})
        QVERIFY2(schema.contains(QLatin1String(expected)), expected);
    QCOMPARE(sqlite(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // Each foreign key prints as table:column:action. "shots:shot_id:CASCADE" means that deleting
    // a shot takes its tag links along, which the fixtures' raw DELETE statements depend on; a
    // link does not vanish with its tag, since that side has no action.
    QCOMPARE(sqlite(QStringLiteral(
                 "SELECT group_concat(\"table\" || ':' || \"from\" || ':' || on_delete, ' ') "
                 "FROM pragma_foreign_key_list('shot_tags')")),
             QStringLiteral("tags:tag_id:NO ACTION shots:shot_id:CASCADE"));
    QCOMPARE(sqlite(QStringLiteral(
                 "SELECT \"table\" || ':' || \"from\" || ':' || on_delete "
                 "FROM pragma_foreign_key_list('messages')")),
             QStringLiteral("conversations:conversation_id:CASCADE"));

    // A second call in the same run does nothing.
    g_messages.clear();
    // The messages were cleared just before, so a start-up line found now could only come from
    // this second call.
    s.initialize();
    QVERIFY(!sawMessage(QStringLiteral("StorageService initialized")));
    QCOMPARE(sqlite(QStringLiteral(".schema")), schema);
}

void TestHistory::emptyHistory()
{
    StorageService& s = StorageService::instance();
    const ShotRecord latest = s.latestShot();
    QCOMPARE(latest.id, -1);
    QCOMPARE(latest.category, QStringLiteral("screenshot"));
    QVERIFY(!latest.createdAt.isValid());
    QCOMPARE(s.totalCount(), 0);
    QCOMPARE(s.totalSizeBytes(), 0);
}

// A null image already stops in the preparing half: ok is false, though the category has its
// default. Committing such an entry is refused, and neither a row nor a signal results.
void TestHistory::nullImageIsNotRecorded()
{
    StorageService& s = StorageService::instance();
    QSignalSpy changed(&s, &StorageService::historyChanged);
    const PreparedShot p = s.prepareShotBlob(QImage(), 1.0, QString(), QString(), QString());
    QVERIFY(!p.ok);
    QCOMPARE(p.category, QStringLiteral("screenshot"));
    QCOMPARE(s.commitPreparedShot(p), -1);
    QCOMPARE(s.insertShot(QPixmap(), QString(), QString(), QString()), -1);
    QCOMPARE(s.totalCount(), 0);
    QCOMPARE(changed.count(), 0);
}

void TestHistory::entryNamesAndPaths_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("userPath");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("namePattern");
    QTest::addColumn<QString>("storedCategory");
    // The patterns stand for date, time and milliseconds, as in Tessary_20240101_124720_123.png.
    // An empty category is stored as "screenshot".
    QTest::newRow("capture") << QString() << QString() << QString()
                             << "^Tessary_\\d{8}_\\d{6}_\\d{3}\\.png$" << "screenshot";
    QTest::newRow("ai label") << "ai" << QString() << "ai"
                              << "^Tessary_AI_\\d{8}_\\d{6}_\\d{3}\\.png$" << "ai";
    // A capture with a file of its own is known by that file's name.
    QTest::newRow("user file") << QString() << "/somewhere/Shot 1.png" << "annotated"
                               << "^Shot 1\\.png$" << "annotated";
    QTest::newRow("user file, ai label") << "ai" << "/somewhere/Tessary_AI_20240101_124720_1bc8.png" << "ai"
                                         << "^Tessary_AI_20240101_124720_1bc8\\.png$" << "ai";
}

void TestHistory::entryNamesAndPaths()
{
    QFETCH(QString, label);
    QFETCH(QString, userPath);
    QFETCH(QString, category);
    QFETCH(QString, namePattern);
    QFETCH(QString, storedCategory);
    StorageService& s = StorageService::instance();
    const PreparedShot p = s.prepareShotBlob(solidImage(3), 1.0, userPath, label, category);
    QVERIFY(p.ok);
    QVERIFY2(QRegularExpression(namePattern).match(p.filename).hasMatch(), qPrintable(p.filename));
    // The copy lies in the copy folder under the entry's own name, with or without a user path.
    // Only path differs: it names the user's file when there is one and the copy otherwise. The
    // user files here do not exist, so preparing cannot depend on reading them.
    QCOMPARE(p.internalPath, thumbDir() + QLatin1Char('/') + p.filename);
    QCOMPARE(p.internalPath, StorageService::internalCopyPath(p.filename));
    QCOMPARE(p.path, userPath.isEmpty() ? p.internalPath : userPath);
    QCOMPARE(p.sizeBytes, QFileInfo(p.internalPath).size());
    QVERIFY(p.sizeBytes > 0);
    QCOMPARE(p.category, storedCategory);
    QVERIFY(qAbs(p.createdAt.msecsTo(QDateTime::currentDateTime())) < 5000);
    // Nothing of the writing is left behind under another name.
    QCOMPARE(QDir(thumbDir()).entryList(QDir::Files).filter(p.filename).size(), 1);
    // The entry is never committed, so no deletion would take the copy away.
    QFile::remove(p.internalPath);
}

void TestHistory::logicalSize_data()
{
    QTest::addColumn<double>("dpr");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("ratio 2") << 2.0 << 100 << 50;
    QTest::newRow("ratio 0 counts as 1") << 0.0 << 200 << 100;
    QTest::newRow("negative counts as 1") << -3.0 << 200 << 100;
    // 200 / 1.5 is 133.3 and 100 / 1.5 is 66.7; cutting off gives 133 and 66, where rounding would
    // give a height of 67.
    QTest::newRow("ratio 1.5 truncates") << 1.5 << 133 << 66;
}

void TestHistory::logicalSize()
{
    QFETCH(double, dpr);
    QFETCH(int, width);
    QFETCH(int, height);
    StorageService& s = StorageService::instance();
    // 200 by 100 pixels are the physical size. The entry records this divided by the ratio, so
    // ratio 2 gives 100 by 50, while the copy keeps all pixels.
    const QImage image = patternImage(200, 100, QImage::Format_ARGB32, 5);
    const PreparedShot p = s.prepareShotBlob(image, dpr, QString(), QString(), QString());
    QCOMPARE(p.width, width);
    QCOMPARE(p.height, height);
    const QImage copy(p.internalPath);
    QCOMPARE(copy.size(), QSize(200, 100));  // the copy is full size
    QFile::remove(p.internalPath);
}

void TestHistory::pixelHashMatchesImageMagick_data()
{
    // The formats differ in bytes a pixel and in alpha. At the width of 37 used below an RGB888
    // row holds 111 bytes and QImage pads it to 112, so a hash over raw rows would take in a byte
    // that is no pixel.
    QTest::addColumn<int>("format");
    QTest::newRow("argb32") << int(QImage::Format_ARGB32);
    QTest::newRow("premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("rgb32") << int(QImage::Format_RGB32);
    QTest::newRow("rgb888") << int(QImage::Format_RGB888);
    QTest::newRow("grayscale") << int(QImage::Format_Grayscale8);
}

// Compares the store's hash with one made by other programs: convert turns the saved copy into
// plain BGRA bytes, eight bits a channel, and sha256sum hashes them. The stored value is thus a
// hash of pixels, not of the PNG file, and every source format has to end up in that one layout.
void TestHistory::pixelHashMatchesImageMagick()
{
    QFETCH(int, format);
    StorageService& s = StorageService::instance();
    // An odd width, so any row padding would show in the hash.
    const QImage image = patternImage(37, 23, QImage::Format(format), 11);
    const PreparedShot p = s.prepareShotBlob(image, 1.0, QString(), QString(), QString());
    QVERIFY(p.ok);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(p.sha256).hasMatch());
    QByteArray out;
    // With pipefail a failing convert is reported even though sha256sum succeeds on whatever it
    // got. The path arrives as $1, so the shell does not interpret it; "hash" only fills $0.
    const int rc = test::runProgram(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral("set -o pipefail; /usr/bin/convert \"$1\" -depth 8 BGRA:- | sha256sum"),
         QStringLiteral("hash"), p.internalPath},
        &out);
    QCOMPARE(rc, 0);
    // sha256sum prints 64 hex digits and then the name of its input, so only the first 64
    // characters are compared.
    QCOMPARE(QString::fromLatin1(out.left(64)), p.sha256);
    QFile::remove(p.internalPath);
}

void TestHistory::sameMillisecondGetsItsOwnName()
{
    // Every name of two seconds a little ahead is already used by another
    // entry's copy, and the shot is taken once the clock is inside them; none
    // of them may be overwritten. Writing the names can take longer than the
    // clock on a busy machine: then they are written further ahead.
    StorageService& s = StorageService::instance();
    QDateTime start;
    QStringList taken;
    // The lead doubles with each try, from 1 to 32 seconds; the next value, 64000, makes the check
    // below fail instead of trying for ever.
    for (int lead = 1000;; lead *= 2) {
        QVERIFY2(lead <= 32000, "two thousand small files take more than half a minute");
        start = QDateTime::currentDateTime().addMSecs(lead);
        for (int ms = 0; ms < 2000; ++ms) {
            const QString name = QStringLiteral("Tessary_%1.png")
                                     .arg(start.addMSecs(ms).toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")));
            QFile f(thumbDir() + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("other entry");
            taken << f.fileName();
        }
        // Leaves the loop only if the writing ended before 500 ms of the range had passed, so at
        // least 1500 ms of taken names are still ahead. Otherwise the names are removed and a
        // later range is filled.
        if (QDateTime::currentDateTime() < start.addMSecs(500))
            break;
        for (const QString& path : std::as_const(taken))
            QFile::remove(path);
        taken.clear();
    }
    // The shot has to fall inside the range, so this waits for its beginning. The limit of 40
    // seconds is above the longest lead of 32.
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime() >= start, 40000);
    const PreparedShot p = s.prepareShotBlob(solidImage(4), 1.0, QString(), QString(), QString());
    // A shot after the last taken millisecond would find its plain name free, and the suffix
    // expected below would prove nothing.
    QVERIFY2(p.createdAt < start.addMSecs(2000), "the shot came after the names taken");
    QVERIFY(p.ok);
    // The name for this millisecond is taken, so the entry gets the same name with "_2" before the
    // extension.
    QVERIFY2(p.filename.endsWith(QLatin1String("_2.png")), qPrintable(p.filename));
    QVERIFY(QImage(p.internalPath).size() == QSize(8, 8));
    for (const QString& path : taken) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Unchanged contents show that the store did not open a taken name for writing, even for a
        // moment that would have emptied the file.
        QCOMPARE(f.readAll(), QByteArray("other entry"));
        f.close();
        f.remove();
    }
    QFile::remove(p.internalPath);
}

void TestHistory::concurrentPreparationsKeepTheirCopies()
{
    StorageService& s = StorageService::instance();
    QList<int> seeds;
    for (int i = 0; i < 40; ++i)
        seeds << i + 100;
    // blockingMapped runs the calls on pool threads but returns the results in the order of the
    // seeds, so prepared[i] belongs to seeds[i] whichever thread finished first.
    const QList<PreparedShot> prepared = QtConcurrent::blockingMapped(seeds, [&s](int seed) {
        return s.prepareShotBlob(solidImage(seed), 1.0, QString(), QString(), QString());
    });
    QSet<QString> names;
    for (int i = 0; i < prepared.size(); ++i) {
        const PreparedShot& p = prepared[i];
        QVERIFY(p.ok);
        names.insert(p.filename);
        // Each copy still holds its own image.
        QCOMPARE(QImage(p.internalPath).pixel(0, 0), solidImage(seeds[i]).pixel(0, 0));
    }
    // A set drops duplicates, so equal sizes mean that all 40 names differ, even those made in the
    // same millisecond.
    QCOMPARE(names.size(), prepared.size());
    QList<qint64> committed;
    // Only the preparing half ran on other threads. Committing uses the database connection, which
    // Qt allows only on the thread that opened it.
    for (const PreparedShot& p : prepared)
        committed << s.commitPreparedShot(p);
    QVERIFY(!committed.contains(-1));
    for (qint64 id : committed)
        QVERIFY(s.deleteShot(id));
}

// Another entry's copy of the same name comes and goes on another thread
// (the entry deleted or trimmed, a failed preparation giving its name back)
// while captures saved under that file name are prepared: a name that the
// exclusive create found taken is taken, whatever a look a moment later
// finds, and every capture keeps its copy under a name of its own.
void TestHistory::nameFreedRightAfterItWasFoundTaken()
{
    StorageService& s = StorageService::instance();
    const QString contested = QStringLiteral("Contested.png");
    // The path in the form the system calls take; the byte array has to outlive the thread that
    // reads it.
    const QByteArray native = QFile::encodeName(StorageService::internalCopyPath(contested));
    std::atomic<bool> done{false};
    std::thread other([&] {
        while (!done) {
            // O_CREAT with O_EXCL creates the file or fails if the name exists, in one step. The
            // thread thus takes the name and frees it again as fast as it can, and leaves a copy
            // alone that a capture has put there.
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                ::unlink(native.constData());
            }
        }
    });
    QStringList lost;
    // Many rounds, because the name has to be freed in the short moment between the store's failed
    // create and whatever it does next.
    for (int i = 0; i < 300; ++i) {
        const PreparedShot p = s.prepareShotBlob(solidImage(i), 1.0, QStringLiteral("/somewhere/") + contested,
                                                 QString(), QString());
        // ok would not show a loss: a capture with a user path is accepted without a copy. A size
        // of 0 is the sign. Losses are gathered and checked after the join, since a failing
        // QVERIFY would return here and destroying a thread that was not joined ends the program.
        if (p.sizeBytes == 0)
            lost << QString::number(i);
        else if (p.filename != contested)
            QFile::remove(p.internalPath);
    }
    // The flag has to be set before join, or the other thread would go on looping and join would
    // not return.
    done = true;
    other.join();
    // A capture may have won the contested name itself; its copy was kept in the loop and goes now
    // that nobody else uses the name.
    QFile::remove(StorageService::internalCopyPath(contested));
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("no copy for captures ") + lost.join(QLatin1Char(' '))));
}

void TestHistory::failedCopyWithoutUserPathIsAFailure_data()
{
    QTest::addColumn<bool>("fullDisk");
    // The internal-copy folder is replaced by a plain file: nothing can be written.
    QTest::newRow("a file in the folder's place") << false;
    // The folder is on a disk with no room left: the copy cannot be whole.
    QTest::newRow("a full disk") << true;
}

// Puts something that cannot take a file in the place of the copy folder and prepares two shots.
// Without a user path the copy would be the entry's only picture, so preparing fails; with one the
// entry is still good, just without a copy.
void TestHistory::failedCopyWithoutUserPathIsAFailure()
{
    QFETCH(bool, fullDisk);
    if (fullDisk && ::geteuid() != 0)
        QSKIP("a small file system of its own needs root to mount");
    StorageService& s = StorageService::instance();
    const int before = s.totalCount();
    // The real folder is only renamed, so the copies in it are untouched by whatever stands in its
    // place.
    const QString aside = thumbDir() + QStringLiteral(".aside");
    QVERIFY(QDir().rename(thumbDir(), aside));
    // The folder comes back whatever fails below, so the later tests find it.
    auto restore = qScopeGuard([&] {
        // Acts only while the folder is still set aside. After the renaming at the end of the test
        // there is nothing at that path, and the guard leaves the restored folder alone.
        if (QFileInfo(aside).isDir()) {
            // What stands here now is a plain file or a symbolic link, and remove takes away just
            // that, not what the link points to.
            QFile::remove(thumbDir());
            QDir().rename(aside, thumbDir());
        }
    });
    test::SmallTmpfs disk;
    if (fullDisk) {
        QVERIFY(disk.mount(64));
        disk.fill();
        // The link stands where the folder was, so the store's unchanged path leads to the full
        // disk.
        QVERIFY(QFile::link(disk.path(), thumbDir()));
    } else {
        QFile blocker(thumbDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
    }

    const PreparedShot lost = s.prepareShotBlob(solidImage(5), 1.0, QString(), QString(), QString());
    QVERIFY(!lost.ok);
    if (fullDisk) {
        // The error text has to end with the reason, "disk is full", so that the user learns why
        // the shot was not kept.
        QVERIFY2(lost.error.endsWith(QStringLiteral("：磁盘已满")), qPrintable(lost.error));
        QCOMPARE(disk.files(), QStringList());  // the reserved name given back, nothing half-written
    }
    QCOMPARE(s.commitPreparedShot(lost), -1);

    const PreparedShot kept =
        s.prepareShotBlob(solidImage(6), 1.0, QStringLiteral("/tmp/user.png"), QString(), QString());
    // The user's file holds the picture, so the missing copy is not fatal: size 0 says that there
    // is none, while the hash, which needs only the pixels in memory, is there.
    QVERIFY(kept.ok);
    QCOMPARE(kept.path, QStringLiteral("/tmp/user.png"));
    QCOMPARE(kept.sizeBytes, 0);
    QVERIFY(!kept.sha256.isEmpty());

    QVERIFY(QFile::remove(thumbDir()));
    QVERIFY(QDir().rename(aside, thumbDir()));
    const qint64 id = s.commitPreparedShot(kept);
    QVERIFY(id > 0);
    QCOMPARE(s.totalCount(), before + 1);
    QVERIFY(s.deleteShot(id));
}

void TestHistory::committedRowAndSignal()
{
    StorageService& s = StorageService::instance();
    QSignalSpy changed(&s, &StorageService::historyChanged);
    // 40 by 30 pixels at ratio 2 have to be stored as 20 by 15.
    const PreparedShot p = s.prepareShotBlob(patternImage(40, 30, QImage::Format_ARGB32, 1), 2.0,
                                             QString(), QString(), QStringLiteral("recording"));
    const qint64 id = s.commitPreparedShot(p);
    QVERIFY(id > 0);
    QCOMPARE(changed.count(), 1);
    const ShotRecord r = s.findShot(id);
    QCOMPARE(r.id, id);
    QCOMPARE(r.filename, p.filename);
    QCOMPARE(r.path, p.internalPath);
    QCOMPARE(r.width, 20);
    QCOMPARE(r.height, 15);
    QCOMPARE(r.sizeBytes, p.sizeBytes);
    QCOMPARE(r.format, QStringLiteral("png"));
    QCOMPARE(r.sha256, p.sha256);
    QVERIFY(r.ocrText.isEmpty());
    // Equality here means the time survives being written as text and read back, down to the
    // millisecond.
    QCOMPARE(r.createdAt, p.createdAt);
    QVERIFY(!r.pinned);
    QCOMPARE(r.category, QStringLiteral("recording"));
    QCOMPARE(r.durationMs, 0);
    // Stored as local time text with milliseconds and no zone; OCR text NULL;
    // the index row exists with an empty text.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                .match(sqlite(QStringLiteral("SELECT created_at FROM shots WHERE id = %1").arg(id)))
                .hasMatch());
    // The tool separates columns with a bar: "1|0" says that the OCR text is NULL and that the
    // entry is no favourite.
    QCOMPARE(sqlite(QStringLiteral("SELECT ocr_text IS NULL, pinned FROM shots WHERE id = %1").arg(id)),
             QStringLiteral("1|0"));
    // The search row shares its id with the shot. Joining with || would give NULL, printed as
    // nothing, if the indexed text were NULL; the name followed by a bar shows that it is an empty
    // text.
    QCOMPARE(sqlite(QStringLiteral("SELECT filename || '|' || ocr_text FROM shot_search WHERE rowid = %1")
                        .arg(id)),
             p.filename + QLatin1Char('|'));
    QVERIFY(s.deleteShot(id));

    // A second commit of the same prepared entry fails on the unique name and
    // leaves the copy alone.
    const PreparedShot again = s.prepareShotBlob(solidImage(7), 1.0, QString(), QString(), QString());
    QVERIFY(s.commitPreparedShot(again) > 0);
    g_messages.clear();
    // Two rows may not have the same file name. The failing commit must not remove the copy,
    // because the first row still uses it.
    QCOMPARE(s.commitPreparedShot(again), -1);
    QVERIFY(sawMessage(QStringLiteral("commitPreparedShot failed:")));
    QVERIFY(QFileInfo::exists(again.internalPath));
    // Still one index row: the failed commit left no half of itself in the search table.
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM shot_search WHERE filename = '%1'")
                         .arg(again.filename)),
             1);
    QVERIFY(s.deleteShot(s.latestShot().id));
}

void TestHistory::trimmingKeepsFavourites()
{
    StorageService& s = StorageService::instance();
    // The totals below are exact numbers, so the case needs an empty history to begin with.
    QCOMPARE(s.totalCount(), 0);
    historysettings::setCapacitySource([] { return 20; });
    QList<qint64> favourites;
    for (int i = 0; i < 3; ++i) {
        favourites << record(200 + i);
        QVERIFY(s.setPinned(favourites.last(), true));
    }
    // Any value but 0 is a favourite, also one written by another program.
    exec(QStringLiteral("UPDATE shots SET pinned = 2 WHERE id = ?"), {favourites.last()});
    QList<qint64> plain;
    // Twenty plain entries and three favourites make 23 rows at a capacity of 20. Nothing has been
    // trimmed, since favourites do not count towards the capacity.
    for (int i = 0; i < 20; ++i)
        plain << record(300 + i);
    QCOMPARE(s.totalCount(), 23);
    const ShotRecord oldest = s.findShot(plain.first());
    // Gives the entry that is about to be trimmed tags and an index text, so that the checks below
    // can see these go with it.
    QVERIFY(s.setTags(oldest.id, {QStringLiteral("old"), QStringLiteral("older")}));
    QVERIFY(s.setOcrText(oldest.id, QStringLiteral("ancient words")));

    QSignalSpy changed(&s, &StorageService::historyChanged);
    // The 21st plain entry pushes out the oldest plain one: 23 + 1 - 1 is 23 again. Recording and
    // trimming together tell listeners once.
    const qint64 newest = record(400);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(s.totalCount(), 23);
    QCOMPARE(s.findShot(oldest.id).id, -1);
    QVERIFY(!QFileInfo::exists(oldest.path));
    // The separate tool looks for leftovers by the old id. A leftover index row would otherwise be
    // found by searches for an entry that no longer exists.
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM shot_tags WHERE shot_id = %1").arg(oldest.id)), 0);
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM shot_search WHERE rowid = %1").arg(oldest.id)), 0);
    QVERIFY(searchIds(QStringLiteral("ancient")).isEmpty());
    for (qint64 id : favourites)
        QVERIFY(s.findShot(id).pinned);
    // Starts at 1: only the first plain entry went, all the others are still there.
    for (int i = 1; i < plain.size(); ++i)
        QVERIFY(s.findShot(plain[i]).id > 0);
    QVERIFY(s.findShot(newest).id > 0);
    // Tags outlive their last use.
    QVERIFY(s.allTags().contains(QStringLiteral("older")));

    // Lowering the capacity trims nothing until the next entry.
    historysettings::setCapacitySource([] { return 0; });  // counts as 100
    // A capacity of 0 counts as 100, so 21 plain entries and three favourites stay, 24 in all.
    QVERIFY(record(401) > 0);
    QCOMPARE(s.totalCount(), 24);
    historysettings::setCapacitySource([] { return 20; });
    QCOMPARE(s.totalCount(), 24);
    // Only now does the lower capacity take effect: the new entry makes 22 plain ones, and two are
    // trimmed in one go to reach 20.
    QVERIFY(record(402) > 0);
    QCOMPARE(s.listShots(HistoryFilter()).size() - 3, 20);

    // deleteShot does not spare favourites, so this empties the history for the next case.
    for (const ShotRecord& r : s.listShots(HistoryFilter()))
        s.deleteShot(r.id);
    historysettings::setCapacitySource([] { return 100000; });
}

void TestHistory::trimmingFollowsRowOrder()
{
    // The clock went back: the oldest entry's time text reads later than the
    // others'. Trimming still removes the entry recorded first.
    StorageService& s = StorageService::instance();
    historysettings::setCapacitySource([] { return 20; });
    QList<qint64> rows;
    for (int i = 0; i < 20; ++i)
        rows << record(500 + i);
    exec(QStringLiteral("UPDATE shots SET created_at = '2999-01-01T00:00:00.000' WHERE id = ?"),
         {rows.first()});
    // The 21st entry starts the trimming. Going by the time text, rows[1] would be the oldest and
    // would go; going by the row id it is rows.first(), in spite of its date in 2999.
    const qint64 next = record(600);
    QCOMPARE(s.findShot(rows.first()).id, -1);
    QVERIFY(s.findShot(rows[1]).id > 0);
    QVERIFY(s.findShot(next).id > 0);
    for (const ShotRecord& r : s.listShots(HistoryFilter()))
        s.deleteShot(r.id);
    historysettings::setCapacitySource([] { return 100000; });
}

void TestHistory::trimmingUserFiles_data()
{
    QTest::addColumn<bool>("deleteFiles");
    QTest::newRow("switch on") << true;
    QTest::newRow("switch off") << false;
}

void TestHistory::trimmingUserFiles()
{
    QFETCH(bool, deleteFiles);
    StorageService& s = StorageService::instance();
    historysettings::setCapacitySource([] { return 20; });
    // The value is captured by copy. The source stays installed after an early return from a
    // failing check, when a reference to the local would no longer be valid.
    historysettings::setTrimDeletesFilesSource([deleteFiles] { return deleteFiles; });
    const QString userFile = test::testHome() + QStringLiteral("/Pictures/shot.png");
    QDir().mkpath(QFileInfo(userFile).path());
    QVERIFY(solidImage(9).save(userFile));
    // The first entry is the one to be trimmed, and the only one with a file of the user's.
    // Nineteen more bring the count to exactly 20, where it is still present.
    const qint64 first = record(700, userFile);
    const QString copy = s.findShot(first).filename;
    for (int i = 0; i < 19; ++i)
        record(701 + i);
    QVERIFY(s.findShot(first).id > 0);
    g_messages.clear();
    record(800);
    QCOMPARE(s.findShot(first).id, -1);
    // The internal copy goes in both rows of the test; the switch decides only about the user's
    // file.
    QVERIFY(!QFileInfo::exists(StorageService::internalCopyPath(copy)));
    QCOMPARE(QFileInfo::exists(userFile), !deleteFiles);
    // Deleting a file of the user's has to leave a log line that names it, and there must be no
    // such line while the switch is off.
    QCOMPARE(sawMessage(QStringLiteral("容量裁剪连磁盘原图一起删(用户已开启该开关): ") + userFile),
             deleteFiles);
    for (const ShotRecord& r : s.listShots(HistoryFilter()))
        s.deleteShot(r.id);
    QFile::remove(userFile);
    historysettings::setCapacitySource([] { return 100000; });
    historysettings::setTrimDeletesFilesSource([] { return false; });
}

void TestHistory::deleteShot()
{
    StorageService& s = StorageService::instance();
    const QString userFile = test::testHome() + QStringLiteral("/mine.png");
    QVERIFY(solidImage(10).save(userFile));
    const qint64 id = record(10, userFile);
    QVERIFY(s.setTags(id, {QStringLiteral("t1")}));
    QVERIFY(s.setOcrText(id, QStringLiteral("gone soon")));
    // Read before the deletion: the copy's path is built from the stored file name, which cannot
    // be looked up afterwards.
    const ShotRecord r = s.findShot(id);
    const QString copy = StorageService::internalCopyPath(r.filename);
    QVERIFY(QFileInfo::exists(copy));
    QSignalSpy changed(&s, &StorageService::historyChanged);
    QVERIFY(s.deleteShot(id));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(s.findShot(id).id, -1);
    QVERIFY(!QFileInfo::exists(copy));
    QVERIFY(QFileInfo::exists(userFile));  // the user's file is never touched here
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM shot_tags WHERE shot_id = %1").arg(id)), 0);
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM shot_search WHERE rowid = %1").arg(id)), 0);
    // An id that no row has still answers true, but says no row went and
    // tells no listener.
    bool removed = true;
    // The return value says only that the statement ran; whether a row went is told through the
    // second argument. Callers that need to know must pass it.
    QVERIFY(s.deleteShot(987654, &removed));
    QVERIFY(!removed);
    QCOMPARE(changed.count(), 1);
    QFile::remove(userFile);
}

void TestHistory::deleteNeverTouchesFilesOutsideCopies()
{
    // Paths that merely look like the internal-copy folder are the user's.
    StorageService& s = StorageService::instance();
    // Both paths begin with the text of the copy folder's path, yet the first names a sibling
    // folder and the second leaves the folder through "..". A plain comparison of beginnings would
    // take them for internal copies and delete the user's picture.
    const QStringList lookalikes = {
        Application::dataPath() + QStringLiteral("/thumbnails2/user.png"),
        Application::dataPath() + QStringLiteral("/thumbnails/../user.png"),
    };
    for (const QString& path : lookalikes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(solidImage(11).save(path));
        // The entry gets an internal copy as well, so the deletion has a file it may remove next
        // to the one it must leave.
        const qint64 id = record(11, path);
        QVERIFY(s.deleteShot(id));
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QFile::remove(path);
    }
}

void TestHistory::isPathReferenced()
{
    StorageService& s = StorageService::instance();
    const qint64 id = record(12, QStringLiteral("/tmp/referenced.png"));
    QVERIFY(s.isPathReferenced(QStringLiteral("/tmp/referenced.png")));
    // One letter short: the whole path has to match, not its beginning. An empty path counts as
    // not referenced.
    QVERIFY(!s.isPathReferenced(QStringLiteral("/tmp/referenced.pn")));
    QVERIFY(!s.isPathReferenced(QString()));
    QVERIFY(s.deleteShot(id));
    QVERIFY(!s.isPathReferenced(QStringLiteral("/tmp/referenced.png")));
}

void TestHistory::updates()
{
    StorageService& s = StorageService::instance();
    const qint64 id = record(13);
    QSignalSpy changed(&s, &StorageService::historyChanged);
    QVERIFY(s.setPinned(id, true));
    QVERIFY(s.findShot(id).pinned);
    QVERIFY(s.setPinned(id, false));
    QVERIFY(!s.findShot(id).pinned);
    QVERIFY(s.setOcrText(id, QStringLiteral("receipt total 42")));
    QCOMPARE(s.findShot(id).ocrText, QStringLiteral("receipt total 42"));
    QCOMPARE(searchIds(QStringLiteral("receipt")), QList<qint64>{id});
    QVERIFY(s.setPinned(424242, true));  // no such row: still a success
    // Two changes of the favourite mark, the OCR text and the update of a row that does not exist:
    // each successful update sends one signal, also when it changed no row. deleteShot differs, as
    // it is silent for an unknown id.
    QCOMPARE(changed.count(), 4);
    QVERIFY(s.deleteShot(id));
}

void TestHistory::mediaInfo_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("storedDuration");
    QTest::addColumn<int>("storedFps");
    // Negative values are stored as 0, and a call needs at least one value above 0 to be accepted:
    // -5 and 10 store 0 and 10, while 0 and 0 are refused.
    QTest::newRow("both") << 1500 << 15 << true << 1500 << 15;
    QTest::newRow("both zero") << 0 << 0 << false << 0 << 0;
    QTest::newRow("negative duration") << -5 << 10 << true << 0 << 10;
    QTest::newRow("duration only") << 900 << -1 << true << 900 << 0;
}

void TestHistory::mediaInfo()
{
    QFETCH(int, duration);
    QFETCH(int, fps);
    QFETCH(bool, ok);
    QFETCH(int, storedDuration);
    QFETCH(int, storedFps);
    StorageService& s = StorageService::instance();
    const qint64 id = record(14);
    QSignalSpy changed(&s, &StorageService::historyChanged);
    QCOMPARE(s.setMediaInfo(id, duration, fps), ok);
    // A refused call changes nothing and tells nobody.
    QCOMPARE(changed.count(), ok ? 1 : 0);
    const ShotRecord r = s.findShot(id);
    QCOMPARE(r.durationMs, storedDuration);
    QCOMPARE(r.fps, storedFps);
    QVERIFY(!s.setMediaInfo(-1, 100, 10));
    QVERIFY(s.deleteShot(id));
}

void TestHistory::tags()
{
    StorageService& s = StorageService::instance();
    const qint64 id = record(15);
    QSignalSpy changed(&s, &StorageService::historyChanged);
    // Tags are trimmed, blank ones dropped and repeated ones stored once, but case counts: the
    // five given become "a", "b" and "B".
    QVERIFY(s.setTags(id, {QStringLiteral("  "), QStringLiteral("a"), QStringLiteral("a"),
                           QStringLiteral(" b "), QStringLiteral("B")}));
    QCOMPARE(changed.count(), 1);
    QStringList stored = s.findShot(id).tags;
    // The sort makes the comparison independent of the order the store returns; capitals come
    // before small letters, hence "B" first.
    stored.sort();
    QCOMPARE(stored, (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));
    HistoryFilter f;
    f.tag = QStringLiteral("b");
    QCOMPARE(ids(s.listShots(f)), QList<qint64>{id});
    f.tag = QStringLiteral(" b ");
    QVERIFY(s.listShots(f).isEmpty());  // the tag filter is exact
    // setTags replaces the whole set rather than adding to it.
    QVERIFY(s.setTags(id, {QStringLiteral("c")}));
    QCOMPARE(s.findShot(id).tags, QStringList{QStringLiteral("c")});
    QVERIFY(s.allTags().contains(QStringLiteral("a")));  // unused tags stay
    const QStringList all = s.allTags();
    QStringList sorted = all;
    sorted.sort();
    QCOMPARE(all, sorted);
    QVERIFY(s.deleteShot(id));
}

void TestHistory::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");  // indexes into the fixture below
    // The expected numbers are places in the fixture of search(): 0 is the receipt text, 1 the
    // mail with date and time, 2 the name with brackets and slashes, 3 the name with an
    // apostrophe, 4 the text with a quote, a percent sign, a backslash and Chinese. The last word
    // typed is matched as the beginning of a word.
    QTest::newRow("prefix of last word") << "recei" << QList<int>{0};
    QTest::newRow("two words, both needed") << "invoice total" << QList<int>{0};
    QTest::newRow("words in any column") << "invoice" << QList<int>{0, 1};
    QTest::newRow("file name with a dot") << "shot.png" << QList<int>{2};
    QTest::newRow("date with a dash") << "2024-05" << QList<int>{1};
    QTest::newRow("dash inside a word") << "e-mail" << QList<int>{1};
    QTest::newRow("colon") << "12:30" << QList<int>{1};
    QTest::newRow("parenthesis") << "(draft" << QList<int>{2};
    QTest::newRow("slash") << "usr/bin" << QList<int>{2};
    // The index keeps letters and digits only: c++ is the word c, which "C:\temp" also has.
    QTest::newRow("plus") << "c++" << QList<int>{2, 4};
    // If OR were an operator, this would list both invoices. As a plain word it has to occur in
    // the entry, and it does in none. NOT and the column prefix below are treated likewise.
    QTest::newRow("query words are plain words") << "invoice OR nothing" << QList<int>{};
    QTest::newRow("NOT is a word") << "NOT" << QList<int>{};
    QTest::newRow("column filter syntax") << "ocr_text:invoice" << QList<int>{};
    QTest::newRow("quote splits a word") << "inv\"oice" << QList<int>{};
    // Stars are taken out before the search: "inv*oi*ce" becomes "invoice". So "i*ce" becomes
    // "ice", which begins no word in the fixture.
    QTest::newRow("star is dropped") << "inv*oi*ce" << QList<int>{0, 1};
    QTest::newRow("star is no wildcard") << "i*ce" << QList<int>{};
    // The full stop ends the word, so "invoic" has to be a whole word here and does not match
    // "invoice".
    QTest::newRow("a finished word is no prefix") << "invoic." << QList<int>{};
    // Without a letter or digit the index has nothing to look up, so the text itself is searched;
    // only the mail text contains a dash.
    QTest::newRow("only punctuation") << "-" << QList<int>{1};
    QTest::newRow("no match") << "zebra" << QList<int>{};
    // Names and texts with punctuation are found as they are written, and
    // no character of the search changes the query.
    QTest::newRow("apostrophe in a name") << "o'brien" << QList<int>{3};
    QTest::newRow("part of a name with an apostrophe") << "o'bri" << QList<int>{3};
    QTest::newRow("apostrophe alone") << "'" << QList<int>{3};
    QTest::newRow("double quote in a word") << "quote\"d" << QList<int>{4};
    QTest::newRow("percent sign") << "50%" << QList<int>{4};
    QTest::newRow("percent alone") << "%" << QList<int>{4};
    // In a LIKE pattern T%y would match every name beginning with Tessary; the percent sign has to
    // be taken literally.
    QTest::newRow("percent is no wildcard") << "T%y" << QList<int>{};
    // Entry 2 is missing because its name was replaced by one without an underscore. As a wildcard
    // the underscore would match that one as well.
    QTest::newRow("underscore alone") << "_" << QList<int>{0, 1, 3, 4};
    // As a LIKE pattern this would match "ssa" in Tessary.
    QTest::newRow("underscore is no wildcard") << "s_a" << QList<int>{};
    QTest::newRow("backslash") << "\\" << QList<int>{4};
    // Entry 4 has a backslash and a percent sign, but not next to each other, so it is no match.
    QTest::newRow("backslash before a wildcard") << "\\%" << QList<int>{};
    QTest::newRow("quote that would end a literal") << "' OR '1'='1" << QList<int>{};
    QTest::newRow("comment and statement end") << "o'brien; DROP TABLE shots; --" << QList<int>{};
    QTest::newRow("word and punctuated word") << "say quote\"d" << QList<int>{4};
    // The two characters stand in the middle of an unbroken run, where no word of the index
    // begins; they are found inside the text all the same.
    QTest::newRow("Chinese inside a run") << "合计" << QList<int>{4};
    QTest::newRow("Chinese run and a word") << "发票 say" << QList<int>{4};
}

void TestHistory::search()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    StorageService& s = StorageService::instance();
    // Recorded one after the other, so the ids rise with the index and the expected list is
    // already in ascending order.
    const QList<qint64> fixture = {record(20), record(21), record(22), record(25), record(26)};
    s.setOcrText(fixture[0], QStringLiteral("Invoice receipt, total 99"));
    s.setOcrText(fixture[1], QStringLiteral("invoice sent by e-mail on 2024-05-01 at 12:30"));
    s.setOcrText(fixture[4], QStringLiteral("say quote\"d 50% off C:\\temp 发票合计九十九元"));
    const QString odd = QStringLiteral("my shot.png (draft) c++ /usr/bin");
    // The store has no call to rename an entry, so the name is written directly, and to both
    // tables: one holds the name that is shown and the other the words that are searched.
    exec(QStringLiteral("UPDATE shots SET filename = ? WHERE id = ?"), {odd, fixture[2]});
    exec(QStringLiteral("UPDATE shot_search SET filename = ? WHERE rowid = ?"), {odd, fixture[2]});
    const QString irish = QStringLiteral("Tessary_o'brien.png");
    exec(QStringLiteral("UPDATE shots SET filename = ? WHERE id = ?"), {irish, fixture[3]});
    exec(QStringLiteral("UPDATE shot_search SET filename = ? WHERE rowid = ?"), {irish, fixture[3]});
    g_messages.clear();
    QList<qint64> want;
    for (int i : expected)
        want << fixture[i];
    QList<qint64> got = searchIds(text);
    // The listing is newest first, while the expected ids rise, so the result is sorted. This case
    // checks which entries are found, not their order.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, want);
    // A query the database rejects also gives an empty list, so the rows that expect nothing would
    // pass by mistake without this check.
    QVERIFY(!sawMessage(QStringLiteral("listShots failed")));
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM shots")), 5);  // nothing the search did
    for (qint64 id : fixture)
        s.deleteShot(id);
}

void TestHistory::searchOnlyQuotesIsSubstring()
{
    StorageService& s = StorageService::instance();
    const qint64 a = record(23);
    const qint64 b = record(24);
    s.setOcrText(a, QStringLiteral("he said \"*\" there"));
    // With only quotes and a star there is no word to look up, so the three characters are
    // searched for as they stand, and the star is kept this time.
    QCOMPARE(searchIds(QStringLiteral("\"*\"")), QList<qint64>{a});
    QVERIFY(searchIds(QStringLiteral("'''")).isEmpty());
    // Spaces are not taken for an empty search, which would list every entry: b has no such run of
    // spaces and has to be missing.
    QVERIFY(!searchIds(QStringLiteral("   ")).contains(b));
    s.deleteShot(a);
    s.deleteShot(b);
}

void TestHistory::manyHitsListTheSame_data()
{
    // Statements that set the fixture's times out of step with its ids; %1
    // is the first id. Offsets: a page of 1000 hits ends near 2667, the
    // newest 2000 hits near 1333.
    QTest::addColumn<QString>("layout");
    // Three entries in four are hits, so 1000 hits span about 1333 entries: counted back from 4000
    // they end near 2667, and 2000 hits end near 1333. The layouts below move single entries
    // across these borders.
    QTest::newRow("times follow ids, two entries a minute") << QString();
    // Offsets 5 and 6 are hits and 4 is none, as multiples of four do not contain a "tr" word. The
    // two hits have to come first although their ids are among the lowest.
    QTest::newRow("early entries are the newest")
        << "UPDATE shots SET created_at = '2031-01-01T00:00:00.000' WHERE id IN (%1 + 4, %1 + 5, "
           "%1 + 6)";
    // The highest id gets the earliest time, so a search that takes the newest ids for the newest
    // times would list it wrongly.
    QTest::newRow("the last entry is the oldest")
        << "UPDATE shots SET created_at = '2019-01-01T00:00:00.000' WHERE id = %1 + 3999";
    QTest::newRow("an old hit among the newest")
        << "UPDATE shots SET created_at = (SELECT created_at FROM shots WHERE id = %1 + 3900) "
           "WHERE id = %1 + 1201";
    QTest::newRow("a hit below the page, newer than its end")
        << "UPDATE shots SET created_at = (SELECT created_at FROM shots WHERE id = %1 + 3000) "
           "WHERE id = %1 + 2501";
    // Offset 400 is a multiple of four and so no hit. Its late time must not disturb the order or
    // the number of the hits.
    QTest::newRow("an entry that is no hit is the newest")
        << "UPDATE shots SET created_at = '2031-01-01T00:00:00.000' WHERE id = %1 + 400";
    // 151 entries share one time around the place where the page ends, so only the id decides
    // which of them are still on it.
    QTest::newRow("one time across the page's end")
        << "UPDATE shots SET created_at = (SELECT created_at FROM shots WHERE id = %1 + 2600) "
           "WHERE id BETWEEN %1 + 2600 AND %1 + 2750";
}

void TestHistory::manyHitsListTheSame()
{
    // 4000 entries, three in four with a word beginning "tr": a short prefix
    // with more hits than two pages. Every search lists what the plain
    // query over all hits lists, whatever the times.
    QFETCH(QString, layout);
    StorageService& s = StorageService::instance();
    // A guard, because each failing check below returns at once, and 4000 rows left behind would
    // spoil the exact counts of later cases. The tag links go with the shots through the foreign
    // key.
    const auto cleanup = qScopeGuard([] {
        // The underscore is a wildcard in LIKE; escaped, it matches only a real underscore after
        // "many".
        exec(QStringLiteral("DELETE FROM shots WHERE filename LIKE 'many\\_%' ESCAPE '\\'"));
        exec(QStringLiteral("DELETE FROM shot_search WHERE filename LIKE 'many\\_%' ESCAPE '\\'"));
        exec(QStringLiteral("DELETE FROM tags WHERE name = 'many'"));
    });
    // The recursive part counts off from 0 to 3999. Dividing by 2 gives pairs one time: offsets
    // 2600 and 2601 are both at minute 1300. The sizes run through 0 to 999 in a scattered order,
    // each occurring four times. So sorting by time and by size both meet ties, which the id has
    // to settle.
    exec(QStringLiteral(
        "WITH RECURSIVE n(off) AS (SELECT 0 UNION ALL SELECT off + 1 FROM n WHERE off < 3999) "
        "INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, ocr_text, "
        "created_at, pinned, category) SELECT 'many_' || off || '.png', '/x', 1, 1, "
        "(off * 7919) % 1000, 'png', '', CASE off % 4 WHEN 1 THEN 'trasol kamen' WHEN 2 THEN "
        "'tramen' WHEN 3 THEN 'trip kato' ELSE 'kato' END, strftime('%Y-%m-%dT%H:%M:%S.000', "
        "'2024-03-01', '+' || (off / 2) || ' minutes'), off % 11 = 0, CASE off % 5 WHEN 0 THEN "
        "'screenshot' WHEN 1 THEN 'annotated' WHEN 2 THEN 'recording' WHEN 3 THEN 'ai' ELSE "
        "'recognition' END FROM n"));
    // These rows bypass the store, so they have to be put into the search table separately, with
    // the shot's id as rowid.
    exec(QStringLiteral("INSERT INTO shot_search(rowid, filename, ocr_text) SELECT id, filename, "
                        "ocr_text FROM shots WHERE filename LIKE 'many\\_%' ESCAPE '\\'"));
    exec(QStringLiteral("INSERT INTO tags(name) VALUES ('many')"));
    exec(QStringLiteral("INSERT INTO shot_tags(shot_id, tag_id) SELECT id, (SELECT id FROM tags "
                        "WHERE name = 'many') FROM shots WHERE filename LIKE 'many\\_%' ESCAPE "
                        "'\\' AND id % 7 = 0"));
    const int first = countOf(QStringLiteral("SELECT MIN(id) FROM shots WHERE filename LIKE "
                                             "'many\\_%' ESCAPE '\\'"));
    // Fails if an earlier case left entries behind; the offsets and the counts of hits would not
    // be right then.
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM shots")), 4000);
    // arg() replaces every %1 in the layout with the first id, so all offsets of a statement count
    // from the same row.
    if (!layout.isEmpty())
        exec(layout.arg(first));
    g_messages.clear();

    struct Case {
        const char* name;
        const char* text;
        int limit;
        int type;
        const char* tag;
        HistoryFilter::TimeScope scope;
        int sort;
        const char* match;  // what the plain query matches
        const char* where;  // and what it filters
    };
    const char* const newest = "created_at DESC, id DESC";
    // "tr" has 3000 hits. A limit of 1500 makes two pages exactly 3000, and 1600 would need 3200,
    // so these two lie on either side of that border. Of the hits 600 are in category "ai", fewer
    // than the limit of 1000, and "kamen tr" has exactly 1000.
    const Case cases[] = {
        {"a page", "tr", 1000, 0, "", HistoryFilter::All, 0, "\"tr\"*", "1"},
        {"a short page", "tr", 10, 0, "", HistoryFilter::All, 0, "\"tr\"*", "1"},
        {"one entry", "tr", 1, 0, "", HistoryFilter::All, 0, "\"tr\"*", "1"},
        {"hits just reach two pages", "tr", 1500, 0, "", HistoryFilter::All, 0, "\"tr\"*", "1"},
        {"hits fall short of two pages", "tr", 1600, 0, "", HistoryFilter::All, 0, "\"tr\"*", "1"},
        {"more than the hits", "tr", 5000, 0, "", HistoryFilter::All, 0, "\"tr\"*", "1"},
        {"another prefix", "ka", 1000, 0, "", HistoryFilter::All, 0, "\"ka\"*", "1"},
        {"a word and a prefix", "kamen tr", 1000, 0, "", HistoryFilter::All, 0,
         "\"kamen\" \"tr\"*", "1"},
        {"one category", "tr", 1000, 4, "", HistoryFilter::All, 0, "\"tr\"*", "category = 'ai'"},
        {"a page of one category", "tr", 100, 4, "", HistoryFilter::All, 0, "\"tr\"*",
         "category = 'ai'"},
        {"a tag", "tr", 1000, 0, "many", HistoryFilter::All, 0, "\"tr\"*",
         "id IN (SELECT shot_id FROM shot_tags st JOIN tags t ON t.id = st.tag_id WHERE t.name = "
         "'many')"},
        {"favourites", "tr", 50, 0, "", HistoryFilter::Favourites, 0, "\"tr\"*", "pinned = 1"},
        {"oldest first", "tr", 1000, 0, "", HistoryFilter::All, 1, "\"tr\"*", "1"},
        {"largest first", "tr", 1000, 0, "", HistoryFilter::All, 2, "\"tr\"*", "1"},
    };
    for (const Case& c : cases) {
        HistoryFilter f;
        f.text = QLatin1String(c.text);
        f.limit = c.limit;
        f.type = c.type;
        f.tag = QLatin1String(c.tag);
        f.scope = c.scope;
        f.sort = c.sort;
        // The id follows as second key in the same direction as the first, except that the size
        // order lists the newer entry first among equals.
        const QString order = c.sort == 1   ? QStringLiteral("created_at ASC, id ASC")
                              : c.sort == 2 ? QStringLiteral("size_bytes DESC, id DESC")
                                            : QLatin1String(newest);
        // The plain query collects all hits, filters and sorts them, and only then cuts at the
        // limit. That makes it slow but easy to trust as the yardstick for listShots.
        QSqlQuery plain(QSqlDatabase::database(StorageService::dbConnectionName()));
        plain.prepare(QStringLiteral("SELECT id FROM shots WHERE id IN (SELECT rowid FROM "
                                     "shot_search WHERE shot_search MATCH ?) AND %1 ORDER BY %2 "
                                     "LIMIT ?")
                          .arg(QLatin1String(c.where), order));
        plain.addBindValue(QLatin1String(c.match));
        plain.addBindValue(c.limit);
        QVERIFY2(plain.exec(), c.name);
        QList<qint64> want;
        while (plain.next())
            want << plain.value(0).toLongLong();
        // An empty expected list would let a search that finds nothing pass.
        QVERIFY2(!want.isEmpty(), c.name);
        const QList<qint64> got = ids(s.listShots(f));
        // Compares the lists with their order. Equal sizes in the message therefore mean that the
        // entries or their order differ.
        QVERIFY2(got == want, qPrintable(QStringLiteral("%1: %2 rows, expected %3")
                                             .arg(QLatin1String(c.name))
                                             .arg(got.size())
                                             .arg(want.size())));
    }
    QVERIFY(!sawMessage(QStringLiteral("listShots failed")));
}

void TestHistory::filters()
{
    StorageService& s = StorageService::instance();
    const qint64 today = record(30, QString(), QStringLiteral("annotated"));
    const qint64 lastMonth = record(31, QString(), QStringLiteral("ai"));
    // The 300 by 300 pattern makes a far larger file than the 8 by 8 single-colour pictures, so it
    // has to come first when sorting by size.
    const qint64 big = s.commitPreparedShot(s.prepareShotBlob(
        patternImage(300, 300, QImage::Format_ARGB32, 3), 1.0, QString(), QString(),
        QStringLiteral("recognition")));
    const QDateTime old = QDateTime::currentDateTime().addDays(-40);
    // The SQLite driver stores a bound QDateTime as ISO text, which compares correctly with the
    // other times. Forty days back is outside both the Today and the Week scope.
    exec(QStringLiteral("UPDATE shots SET created_at = ? WHERE id = ?"), {old, lastMonth});
    QVERIFY(s.setPinned(lastMonth, true));

    HistoryFilter f;
    QCOMPARE(ids(s.listShots(f)), (QList<qint64>{big, today, lastMonth}));
    f.sort = 1;
    QCOMPARE(ids(s.listShots(f)), (QList<qint64>{lastMonth, today, big}));
    f.sort = 2;
    QCOMPARE(s.listShots(f).first().id, big);
    f.sort = 0;
    f.scope = HistoryFilter::Today;
    QCOMPARE(ids(s.listShots(f)), (QList<qint64>{big, today}));
    f.scope = HistoryFilter::Week;
    QCOMPARE(ids(s.listShots(f)), (QList<qint64>{big, today}));
    f.scope = HistoryFilter::Favourites;
    // Favourites has no time limit: the only one is forty days old.
    QCOMPARE(ids(s.listShots(f)), QList<qint64>{lastMonth});
    f.scope = HistoryFilter::All;
    // The numbers are the positions in the type filter: here 2 is annotated, 4 is ai and 5 is
    // recognition. No entry of type 3 was made, so that list is empty.
    f.type = 2;
    QCOMPARE(ids(s.listShots(f)), QList<qint64>{today});
    f.type = 4;
    QCOMPARE(ids(s.listShots(f)), QList<qint64>{lastMonth});
    f.type = 5;
    QCOMPARE(ids(s.listShots(f)), QList<qint64>{big});
    f.type = 3;
    QVERIFY(s.listShots(f).isEmpty());
    f.type = 9;  // unknown types filter nothing
    QCOMPARE(s.listShots(f).size(), 3);
    // Same time text: the later entry is the newer one.
    exec(QStringLiteral("UPDATE shots SET created_at = '2030-01-01T00:00:00.000' WHERE id IN (?, ?)"),
         {today, big});
    f.type = 0;
    // today and big now share one time. big was recorded later and has the higher id, so it is
    // first in the newest-first order and last in the oldest-first order.
    QCOMPARE(ids(s.listShots(f)), (QList<qint64>{big, today, lastMonth}));
    f.sort = 1;
    QCOMPARE(ids(s.listShots(f)), (QList<qint64>{lastMonth, today, big}));
    for (qint64 id : {today, lastMonth, big})
        s.deleteShot(id);
}

void TestHistory::limits()
{
    StorageService& s = StorageService::instance();
    QList<qint64> rows;
    for (int i = 0; i < 3; ++i)
        rows << record(40 + i);
    HistoryFilter f;
    // Zero and negative limits count as 1 rather than as "no limit" or "nothing"; a limit far
    // above the number of rows gives them all.
    f.limit = 0;
    QCOMPARE(s.listShots(f).size(), 1);
    f.limit = -5;
    QCOMPARE(s.listShots(f).size(), 1);
    f.limit = 2;
    QCOMPARE(s.listShots(f).size(), 2);
    f.limit = 1000000;
    QCOMPARE(s.listShots(f).size(), 3);
    for (qint64 id : rows)
        s.deleteShot(id);
}

void TestHistory::tagsForLongLists()
{
    // More entries than one tag statement covers: every entry still gets its tags.
    StorageService& s = StorageService::instance();
    QSqlDatabase db = QSqlDatabase::database(StorageService::dbConnectionName());
    // One transaction for all inserts, as a commit for each of the 1300 rows would be slow. It
    // works because exec uses this same connection.
    db.transaction();
    for (int i = 0; i < 1300; ++i)
        exec(QStringLiteral("INSERT INTO shots(filename, path, width, height, size_bytes, format, "
                            "sha256, created_at) VALUES(?, '/x', 1, 1, 1, 'png', '', ?)"),
             {QStringLiteral("bulk_%1.png").arg(i), QDateTime::currentDateTime().addSecs(i)});
    db.commit();
    HistoryFilter f;
    f.limit = 5000;
    QList<ShotRecord> rows = s.listShots(f);
    QCOMPARE(rows.size(), 1300);
    // Each row is dated a second later than the one before, and the list is newest first: index 0
    // is bulk_1299, 700 is bulk_599 and the last is bulk_0. The tags thus sit at the beginning,
    // inside and at the end of the list.
    const qint64 first = rows.first().id;
    const qint64 middle = rows[700].id;
    const qint64 last = rows.last().id;
    s.setTags(first, {QStringLiteral("edge")});
    s.setTags(middle, {QStringLiteral("mid"), QStringLiteral("dle")});
    s.setTags(last, {QStringLiteral("edge")});
    rows = s.listShots(f);
    QCOMPARE(rows.first().tags, QStringList{QStringLiteral("edge")});
    // Only the number is compared, so the case does not depend on the order of an entry's tags.
    QCOMPARE(rows[700].tags.size(), 2);
    QCOMPARE(rows.last().tags, QStringList{QStringLiteral("edge")});
    // These rows have no files and no search entries, so a plain DELETE is enough; the tag links
    // follow through the foreign key.
    exec(QStringLiteral("DELETE FROM shots WHERE filename LIKE 'bulk\\_%' ESCAPE '\\'"));
    QCOMPARE(s.totalCount(), 0);
}

void TestHistory::findShotAndLatest()
{
    StorageService& s = StorageService::instance();
    const qint64 old = record(50);
    QSqlDatabase db = QSqlDatabase::database(StorageService::dbConnectionName());
    db.transaction();
    // All are dated tomorrow, so the one real entry is older than 1100 others, each counted with 7
    // bytes.
    for (int i = 0; i < 1100; ++i)
        exec(QStringLiteral("INSERT INTO shots(filename, path, width, height, size_bytes, format, "
                            "sha256, created_at) VALUES(?, '/x', 1, 1, 7, 'png', '', ?)"),
             {QStringLiteral("newer_%1.png").arg(i), QDateTime::currentDateTime().addDays(1)});
    db.commit();
    QCOMPARE(s.findShot(old).id, old);  // found however many newer entries exist
    QCOMPARE(s.findShot(-7).id, -1);
    QVERIFY(s.latestShot().filename.startsWith(QLatin1String("newer_")));
    QCOMPARE(s.totalCount(), 1101);
    // 1100 rows of 7 bytes are 7700, plus the size of the real copy.
    QCOMPARE(s.totalSizeBytes(), 1100 * 7 + s.findShot(old).sizeBytes);
    exec(QStringLiteral("DELETE FROM shots WHERE filename LIKE 'newer\\_%' ESCAPE '\\'"));
    s.deleteShot(old);
}

void TestHistory::loadShotPixmap()
{
    StorageService& s = StorageService::instance();
    const QString userFile = test::testHome() + QStringLiteral("/load.png");
    // 5 by 5 pixels against 8 by 8 for the recorded picture: the size of the loaded pixmap tells
    // which of the two files it came from.
    QImage user(5, 5, QImage::Format_RGB32);
    user.fill(Qt::red);
    QVERIFY(user.save(userFile));
    const qint64 id = record(60, userFile);
    ShotRecord r = s.findShot(id);
    QCOMPARE(s.loadShotPixmap(r).size(), QSize(5, 5));  // the user's file first
    QFile::remove(userFile);
    QCOMPARE(s.loadShotPixmap(r).size(), QSize(8, 8));  // then the internal copy
    QFile::remove(StorageService::internalCopyPath(r.filename));
    // With both files gone the result is a null pixmap, so callers have to check for it.
    QVERIFY(s.loadShotPixmap(r).isNull());
    s.deleteShot(id);
}

void TestHistory::conversations()
{
    StorageService& s = StorageService::instance();
    QSignalSpy changed(&s, &StorageService::historyChanged);
    // An empty title is replaced by the standard one for a new conversation, which list[1] shows
    // below. Renaming does not do that.
    const qint64 older = s.createConversation(QString());
    const qint64 newer = s.createConversation(QStringLiteral("Plans"));
    QVERIFY(older > 0 && newer > older);
    QList<ConversationRow> list = s.listConversations();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].id, newer);
    QCOMPARE(list[1].title, QStringLiteral("(新对话)"));

    // Both a minute old, so the message below is later whatever the clock's
    // resolution (writes take well under a millisecond).
    exec(QStringLiteral("UPDATE conversations SET updated_at = ?"),
         {QDateTime::currentDateTime().addSecs(-60)});
    const qint64 m1 = s.appendMessage(older, QStringLiteral("user"), QStringLiteral("hello"),
                                      QByteArray("\x89PNG", 4));
    // An empty turn text is stored as NULL, not as an empty string; the tool checks this further
    // down, since both look the same when read through listMessages.
    const qint64 m2 = s.appendAssistantTurn(older, QStringLiteral("hi"), QString());
    const qint64 m3 = s.appendAssistantTurn(older, QStringLiteral("more"),
                                            QStringLiteral("{\"k\":1}"));
    QVERIFY(m1 > 0 && m2 > m1 && m3 > m2);
    list = s.listConversations();
    QCOMPARE(list[0].id, older);  // a new message moves it to the top
    QCOMPARE(list[0].messageCount, 3);
    QCOMPARE(list[1].messageCount, 0);

    const QList<MessageRow> messages = s.listMessages(older);
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages[0].id, m1);
    QCOMPARE(messages[0].role, QStringLiteral("user"));
    QCOMPARE(messages[0].imageBytes, QByteArray("\x89PNG", 4));
    QCOMPARE(messages[1].role, QStringLiteral("assistant"));
    QVERIFY(messages[1].imageBytes.isEmpty());
    QVERIFY(messages[1].turnJson.isEmpty());
    QCOMPARE(messages[2].turnJson, QStringLiteral("{\"k\":1}"));
    QCOMPARE(sqlite(QStringLiteral("SELECT turn_json IS NULL, image_bytes IS NULL FROM messages "
                                   "WHERE id = %1").arg(m2)),
             QStringLiteral("1|1"));

    QVERIFY(s.renameConversation(newer, QString()));
    // The brackets make an empty title visible as "[]". A missing row or a NULL title would print
    // nothing at all.
    QCOMPARE(sqlite(QStringLiteral("SELECT '[' || title || ']' FROM conversations WHERE id = %1").arg(newer)),
             QStringLiteral("[]"));
    QVERIFY(s.deleteConversation(older));
    // The messages go with their conversation through the foreign key.
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM messages WHERE conversation_id = %1").arg(older)), 0);
    // A message for a conversation that is gone is refused, so no message can be left without its
    // conversation.
    QCOMPARE(s.appendMessage(older, QStringLiteral("user"), QStringLiteral("x"), {}), -1);
    QVERIFY(s.deleteConversation(newer));
    // Conversations are not part of the shot history, so none of these calls may make its
    // listeners reload.
    QCOMPARE(changed.count(), 0);
}

void TestHistory::pinSessions()
{
    StorageService& s = StorageService::instance();
    StorageService::PinSession session;
    // The negative x has to come back unchanged: a window can stand left of the main screen.
    session.geometry = QRect(-40, 25, 320, 200);
    session.zoom = 1.5;
    session.opacity = 0.75;
    session.onTop = false;
    session.border = true;
    QCOMPARE(s.insertPinSessionEncoded(QByteArray(), session), -1);
    QCOMPARE(s.pinSessionStats().count, 0);

    const QByteArray png = StorageService::encodePng(solidImage(70));
    QVERIFY(png.startsWith("\x89PNG"));
    QVERIFY(StorageService::encodePng(QImage()).isEmpty());
    const qint64 a = s.insertPinSessionEncoded(png, session);
    session.pixmap = QPixmap::fromImage(solidImage(71));
    const qint64 b = s.insertPinSession(session);
    // Encoded bytes are stored without being decoded, so this row is accepted. The damage shows
    // only in listPinSessions, which skips it, while listPinSessionsRaw still returns it.
    const qint64 broken = s.insertPinSessionEncoded("not an image", session);
    QVERIFY(a > 0 && b > a && broken > b);
    // A session without a pixmap has nothing to store and gets no row, just like the empty byte
    // array above.
    QCOMPARE(s.insertPinSession(StorageService::PinSession()), -1);
    // All saved within the same second: the first saved comes first.
    exec(QStringLiteral("UPDATE pinned_sessions SET created_at = '2026-01-01T00:00:00'"));

    const QList<StorageService::PinSessionRaw> raw = s.listPinSessionsRaw();
    QCOMPARE(raw.size(), 3);
    QCOMPARE(raw[0].id, a);
    QCOMPARE(raw[1].id, b);
    QCOMPARE(raw[0].pngBytes, png);
    QCOMPARE(raw[0].geometry, QRect(-40, 25, 320, 200));
    QCOMPARE(raw[0].zoom, 1.5);
    QCOMPARE(raw[0].opacity, 0.75);
    QVERIFY(!raw[0].onTop);
    QVERIFY(raw[0].border);

    const QList<StorageService::PinSession> decoded = s.listPinSessions();
    QCOMPARE(decoded.size(), 2);  // the row that does not decode is skipped
    QCOMPARE(decoded[0].id, a);
    QCOMPARE(decoded[1].pixmap.size(), QSize(8, 8));

    session.geometry = QRect(10, 20, 30, 40);
    session.onTop = true;
    QVERIFY(s.updatePinSession(b, session));
    // Index 1 is still b: an update changes the row in place and does not move it in the list.
    QCOMPARE(s.listPinSessionsRaw()[1].geometry, QRect(10, 20, 30, 40));
    QVERIFY(s.listPinSessionsRaw()[1].onTop);
    QVERIFY(!s.updatePinSession(0, session));
    QVERIFY(!s.deletePinSession(0));
    // These times are stored in whole seconds, unlike those of the shots, which carry
    // milliseconds. Sessions saved together therefore often share a time, and the id has to order
    // them.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                .match(sqlite(QStringLiteral("SELECT updated_at FROM pinned_sessions WHERE id = %1").arg(b)))
                .hasMatch());

    const StorageService::PinSessionStats stats = s.pinSessionStats();
    QCOMPARE(stats.count, 3);
    // The sum is taken over the stored bytes, and it includes the row that is no image.
    QCOMPARE(stats.totalBytes, qint64(countOf(QStringLiteral(
                                   "SELECT SUM(LENGTH(image_bytes)) FROM pinned_sessions"))));
    QVERIFY(qAbs(stats.lastUpdated.secsTo(QDateTime::currentDateTime())) < 5);

    QVERIFY(s.deletePinSession(broken));
    QCOMPARE(s.listPinSessionsRaw().size(), 2);
    s.clearPinSessions();
    QCOMPARE(s.pinSessionStats().count, 0);
    // Without rows there is no last change, and the time is invalid rather than some default date.
    QVERIFY(!s.pinSessionStats().lastUpdated.isValid());
}

void TestHistory::lockReleasedDuringTheWaitKeepsTheRow()
{
    StorageService& s = StorageService::instance();
    ForeignLock lock;
    // The lock has to be held before the store writes, or the first attempt would simply succeed
    // and no retry would be seen.
    QVERIFY(lock.waitHeld());
    // The first attempt waits out the busy timeout; the lock goes as soon as
    // the store says it tries the whole write again.
    g_messages.clear();
    // Runs from within the log message the store writes between two attempts, so the lock goes
    // after the first has failed and before the next begins, without any guess about timing.
    g_onMessage = [&lock](const QString& text) {
        if (text.contains(QLatin1String("database busy, running the whole write again")))
            lock.release();
    };
    QSignalSpy told(&s, &StorageService::shotNotRecorded);
    const qint64 id = record(60);
    // The function refers to the local lock, so it is taken out before any check below can leave
    // the test.
    g_onMessage = {};
    QVERIFY(id > 0);
    // The signal stands for an entry that could not be kept. A write that succeeded on a retry
    // must not send it, nor leave an error text behind.
    QCOMPARE(told.count(), 0);
    QVERIFY(sawMessageContaining(QStringLiteral("commitPreparedShot · database busy")));
    QVERIFY(s.lastWriteError().isEmpty());
    QCOMPARE(sqlite(QStringLiteral("SELECT COUNT(*) FROM shots WHERE id = %1").arg(id)), QStringLiteral("1"));
    // The whole write is repeated, so shot and index row both have to be there exactly once.
    QCOMPARE(sqlite(QStringLiteral("SELECT COUNT(*) FROM shot_search WHERE rowid = %1").arg(id)),
             QStringLiteral("1"));
    // The other program's write went through as well.
    QCOMPARE(sqlite(QStringLiteral("SELECT COUNT(*) FROM mcp_audit WHERE tool = 'lock'")), QStringLiteral("1"));
    // Removes the row of the locking program; historyManager later expects to find just its own
    // audit row.
    exec(QStringLiteral("DELETE FROM mcp_audit"));
    QVERIFY(s.deleteShot(id));
}

void TestHistory::lastingLockOrFullDiskKeepsTheWrites_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("another program's lock") << false;
    QTest::newRow("a full disk") << true;
}

void TestHistory::lastingLockOrFullDiskKeepsTheWrites()
{
    QFETCH(bool, fullDisk);
    StorageService& s = StorageService::instance();
    const int before = s.totalCount();
    QSignalSpy told(&s, &StorageService::shotNotRecorded);
    QSignalSpy added(&s, &StorageService::shotAdded);
    QString copy;
    // 64 KiB do not fit into the free room of a page in use, so each such row needs new pages and
    // meets the limit set below.
    const QByteArray thumb(64 * 1024, 't');
    {
        // Optional, since only one of the two data rows takes the lock. Leaving the block releases
        // it, which is the moment from which the waiting writes can succeed.
        std::optional<ForeignLock> lock;
        if (fullDisk) {
            // The file may not grow by a page: SQLite answers "database or
            // disk is full", as on a disk with no room left.
            exec(QStringLiteral("VACUUM"));
            // VACUUM has just removed unused pages, so the page count is also the smallest file
            // the data need. With that as the maximum, the first new page is refused.
            QSqlQuery pages(QSqlDatabase::database(StorageService::dbConnectionName()));
            QVERIFY(pages.exec(QStringLiteral("PRAGMA page_count")) && pages.next());
            exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.value(0).toInt()));
        } else {
            lock.emplace();
            QVERIFY(lock->waitHeld());
        }
        // Rows with a thumbnail that needs pages of its own.
        for (int i = 0; i < 3; ++i)
            s.insertMcpAudit(QStringLiteral("s"), QStringLiteral("kept-%1").arg(i), {}, {}, QStringLiteral("auto"),
                             thumb);
        // The audit call returns nothing, so the number of waiting writes is the sign that the
        // three rows were kept and not dropped.
        QCOMPARE(s.pendingWriteCount(), 3);
        const PreparedShot p = s.prepareShotBlob(solidImage(61), 1.0, QStringLiteral("/saved/Shot 9.png"),
                                                 QString(), QString());
        copy = p.internalPath;
        // Not now, and not lost: kept behind them, and said so.
        QCOMPARE(s.commitPreparedShot(p), -1);
        // -1 alone cannot tell a waiting entry from a lost one. The error text has to say that the
        // entry is queued, and the signal for a lost entry must stay silent.
        QVERIFY2(s.lastWriteError().contains(QStringLiteral("已排队")), qPrintable(s.lastWriteError()));
        QCOMPARE(s.pendingWriteCount(), 4);
        QCOMPARE(told.count(), 0);
        QCOMPARE(added.count(), 0);
        // The waiting entry still needs its copy, so the failed attempt must not clean it up.
        QVERIFY(QFileInfo(copy).isFile());
        if (fullDisk) {
            // Tried again while still full: still kept. (The first try came
            // before a timer of its length started now ends.)
            QVERIFY(test::timerOfLengthFired(StorageService::kFirstRetryMs, Qt::CoarseTimer));
            QCOMPARE(s.pendingWriteCount(), 4);
            // Raises the limit again, so that the next retry can succeed. It applies to this
            // connection only, which is why it is set through exec and not with the separate tool.
            exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        }
    }
    // Written in their order once the file takes them, without being asked.
    QTRY_COMPARE_WITH_TIMEOUT(s.pendingWriteCount(), 0, test::scaledMs(30000));
    QCOMPARE(told.count(), 0);
    // shotAdded comes once, when the row is really written, and carries the id that
    // commitPreparedShot could not return.
    QCOMPARE(added.count(), 1);
    QCOMPARE(s.totalCount(), before + 1);
    QVERIFY(s.lastWriteError().isEmpty());
    // The names are joined in the order of their ids, which shows that the queue was written first
    // in, first out.
    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(tool, ' ') FROM (SELECT tool FROM mcp_audit "
                                   "WHERE tool LIKE 'kept-%' ORDER BY id)")),
             QStringLiteral("kept-0 kept-1 kept-2"));
    QCOMPARE(sqlite(QStringLiteral("SELECT COUNT(*) FROM mcp_audit WHERE tool LIKE 'kept-%' AND LENGTH(thumb) = %1")
                        .arg(thumb.size())),
             QStringLiteral("3"));
    exec(QStringLiteral("DELETE FROM mcp_audit"));
    // The id is known only from the signal: first emission, first argument.
    QVERIFY(s.deleteShot(added.at(0).at(0).toLongLong()));
    QCOMPARE(sqlite(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

void TestHistory::writeAheadLog()
{
    // Commits append to a log (no fsync pair per row), a crash of the
    // program loses nothing committed, and a locked file is waited for.
    QCOMPARE(sqlite(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    // synchronous and busy_timeout belong to a connection and are not stored in the file, so they
    // have to be asked on the store's own one. The journal mode is kept in the file, where the
    // separate tool can see it.
    QSqlQuery q(QSqlDatabase::database(StorageService::dbConnectionName()));
    QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);  // NORMAL
    QVERIFY(q.exec(QStringLiteral("PRAGMA busy_timeout")) && q.next());
    QCOMPARE(q.value(0).toInt(), storagedb::kBusyTimeoutMs);
    // The log holds the same contents as the database until they are copied over, so it needs the
    // same narrow permissions.
    QCOMPARE(test::fileMode(StorageService::instance().dbPath() + QStringLiteral("-wal")), 0600);
}

void TestHistory::audit()
{
    StorageService& s = StorageService::instance();
    StorageService::McpAuditStats empty = s.mcpAuditStats();
    QCOMPARE(empty.count, 0);
    QCOMPARE(empty.withThumb, 0);
    QVERIFY(!empty.latestAt.isValid());
    QVERIFY(empty.latestTool.isEmpty());

    s.insertMcpAudit(QStringLiteral("stdio"), QStringLiteral("capture_screen"),
                     QStringLiteral("{\"a\":1}"), QStringLiteral("ok"), QStringLiteral("allowed"),
                     QByteArray("thumb"));
    s.insertMcpAudit(QStringLiteral("stdio"), QStringLiteral("list_shots"), QString(), QString(),
                     QStringLiteral("allowed"), QByteArray());
    s.insertMcpAudit(QStringLiteral("http"), QStringLiteral("old_tool"), QString(), QString(),
                     QStringLiteral("denied"), QByteArray());
    // The times of two rows are moved to 31 and 29 days ago, one on each side of the 30 days used
    // for purging.
    exec(QStringLiteral("UPDATE mcp_audit SET created_at = ? WHERE tool = 'old_tool'"),
         {QDateTime::currentDateTime().addDays(-31)});
    s.insertMcpAudit(QStringLiteral("http"), QStringLiteral("recent_enough"), QString(), QString(),
                     QStringLiteral("allowed"), QByteArray());
    exec(QStringLiteral("UPDATE mcp_audit SET created_at = ? WHERE tool = 'recent_enough'"),
         {QDateTime::currentDateTime().addDays(-29)});

    const StorageService::McpAuditStats stats = s.mcpAuditStats();
    QCOMPARE(stats.count, 4);
    QCOMPARE(stats.withThumb, 1);
    // recent_enough was inserted last but is dated 29 days back, so the latest tool is decided by
    // time and not by row id.
    QCOMPARE(stats.latestTool, QStringLiteral("list_shots"));
    QVERIFY(stats.latestAt.isValid());

    const QList<McpAuditRow> rows = s.listMcpAudit(10);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].tool, QStringLiteral("list_shots"));  // newest first, ties by row
    QCOMPARE(rows[1].tool, QStringLiteral("capture_screen"));
    QCOMPARE(rows[1].params, QStringLiteral("{\"a\":1}"));
    QCOMPARE(rows[1].thumb, QByteArray("thumb"));
    QCOMPARE(rows[1].verdict, QStringLiteral("allowed"));
    QCOMPARE(rows[3].tool, QStringLiteral("old_tool"));
    // As with listShots, a limit of 0 counts as 1.
    QCOMPARE(s.listMcpAudit(0).size(), 1);

    // 0 days purges nothing, rather than everything older than now. With 30 days only the row of
    // 31 days ago goes.
    QCOMPARE(s.purgeMcpAuditOlderThan(0), 0);
    g_messages.clear();
    QCOMPARE(s.purgeMcpAuditOlderThan(30), 1);
    QVERIFY(sawMessage(QStringLiteral("MCP audit purged 1 rows older than 30 days")));
    QCOMPARE(s.mcpAuditStats().count, 3);
    QCOMPARE(s.purgeMcpAuditOlderThan(30), 0);

    QSqlDatabase db = QSqlDatabase::database(StorageService::dbConnectionName());
    db.transaction();
    // Together with the three rows left, this is more than the 5000 that one listing returns at
    // most, however large the limit asked for.
    for (int i = 0; i < 5001; ++i)
        s.insertMcpAudit(QStringLiteral("bulk"), QStringLiteral("t"), QString(), QString(),
                         QStringLiteral("allowed"), QByteArray());
    db.commit();
    QCOMPARE(s.listMcpAudit(100000).size(), 5000);
    s.clearMcpAudit();
    QCOMPARE(s.mcpAuditStats().count, 0);
}

void TestHistory::historyManager()
{
    StorageService& s = StorageService::instance();
    HistoryManager manager;
    QCOMPARE(manager.name(), QStringLiteral("HistoryManager"));

    // Start-up order: the store is open when the workflow store's turn comes,
    // and the audit purge follows with the retention setting.
    s.insertMcpAudit(QStringLiteral("s"), QStringLiteral("stale"), QString(), QString(),
                     QStringLiteral("allowed"), QByteArray());
    exec(QStringLiteral("UPDATE mcp_audit SET created_at = ?"),
         {QDateTime::currentDateTime().addDays(-8)});
    // -1 is a count that cannot occur, so it shows if the workflow step was not called at all. A
    // failing check inside the function leaves only that function, and also ends in this value.
    int auditRowsSeenByWorkflowStep = -1;
    HistoryManager::setWorkflowStoreInitializer([&] {
        // The false asks for the connection without opening it, so the check sees whether the
        // store has already done so.
        QVERIFY(QSqlDatabase::database(StorageService::dbConnectionName(), false).isOpen());
        auditRowsSeenByWorkflowStep = s.mcpAuditStats().count;
    });
    // Seven days to keep against a row of eight days: it has to go during initialize, but after
    // the workflow step, which still counted it.
    historysettings::setAuditRetentionSource([] { return 7; });
    manager.initialize();
    QCOMPARE(auditRowsSeenByWorkflowStep, 1);
    QCOMPARE(s.mcpAuditStats().count, 0);
    // The installed function refers to locals of this test, so it must not stay behind after the
    // test has returned.
    HistoryManager::setWorkflowStoreInitializer({});
    historysettings::setAuditRetentionSource({});

    // The two halves: prepared on a pool thread, committed here.
    const QImage image = patternImage(64, 48, QImage::Format_ARGB32_Premultiplied, 2);
    // The image is captured by value for the pool thread. The manager can be a reference, as
    // result() below waits for the end before this function goes on.
    QFuture<PreparedShot> future = QtConcurrent::run(
        [&manager, image] { return manager.prepareCapture(image, 2.0, QString(), "annotated"); });
    const PreparedShot p = future.result();
    QVERIFY(p.ok);
    // The 2 is the first digit of the year. It tells the plain name from one with a label, which
    // would begin with Tessary_AI.
    QVERIFY(p.filename.startsWith(QLatin1String("Tessary_2")));
    const qint64 id = manager.commitCapture(p);
    QVERIFY(id > 0);
    QCOMPARE(s.findShot(id).width, 32);
    QCOMPARE(s.findShot(id).category, QStringLiteral("annotated"));
    // An entry that was never prepared and one prepared from a null image are both refused, so a
    // caller may pass on a failed result without looking at it.
    QCOMPARE(manager.commitCapture(PreparedShot()), -1);
    QCOMPARE(manager.commitCapture(manager.prepareCapture(QImage(), 1.0, QString(), QString())), -1);

    QSignalSpy changed(&s, &StorageService::historyChanged);
    // recordCapture does both halves in one call and returns nothing; a missing signal is how a
    // refused null pixmap shows.
    manager.recordCapture(QPixmap(), QString(), QStringLiteral("screenshot"));
    QCOMPARE(changed.count(), 0);
    manager.recordCapture(QPixmap::fromImage(solidImage(80)), QString(), QStringLiteral("screenshot"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(s.totalCount(), 2);
    QCOMPARE(s.latestShot().category, QStringLiteral("screenshot"));
    for (const ShotRecord& r : s.listShots(HistoryFilter()))
        s.deleteShot(r.id);
}

void TestHistory::settingsComeFromConfigManager()
{
    // Without a source of their own the settings are read from ConfigManager, which the rest of
    // this case goes through.
    historysettings::setCapacitySource({});
    historysettings::setTrimDeletesFilesSource({});
    historysettings::setAuditRetentionSource({});
    ConfigManager& config = ConfigManager::instance();
    // These are the defaults, so the case depends on no earlier test having changed the
    // configuration.
    QCOMPARE(historysettings::capacity(), 100);
    QCOMPARE(historysettings::trimDeletesFiles(), false);
    QCOMPARE(historysettings::auditRetentionDays(), 30);
    config.setHistoryCapacity(20);
    config.setHistoryTrimDeletesFiles(true);
    config.setMcpAuditRetentionDays(400);
    QCOMPARE(historysettings::capacity(), 20);
    QCOMPARE(historysettings::trimDeletesFiles(), true);
    // 400 was set, but at most 365 days come back.
    QCOMPARE(historysettings::auditRetentionDays(), 365);

    // Trimming follows the stored capacity.
    StorageService& s = StorageService::instance();
    QList<qint64> rows;
    // One entry more than the capacity of 20, so exactly the first has to go.
    for (int i = 0; i < 21; ++i)
        rows << record(850 + i);
    QCOMPARE(s.totalCount(), 20);
    QCOMPARE(s.findShot(rows.first()).id, -1);
    for (const ShotRecord& r : s.listShots(HistoryFilter()))
        s.deleteShot(r.id);
    // Puts the defaults back and then the sources of initTestCase, so that later cases are again
    // not trimmed.
    config.setHistoryCapacity(100);
    config.setHistoryTrimDeletesFiles(false);
    config.setMcpAuditRetentionDays(30);
    historysettings::setCapacitySource([] { return 100000; });
    historysettings::setTrimDeletesFilesSource([] { return false; });
}

void TestHistory::brokenIndexFailsQuietly()
{
    // Without its index a search fails inside the store, not in the caller.
    StorageService& s = StorageService::instance();
    const qint64 id = record(90);
    // Renaming the table makes every search statement fail, and renaming it back below restores it
    // with its contents.
    exec(QStringLiteral("ALTER TABLE shot_search RENAME TO shot_search_aside"));
    g_messages.clear();
    QVERIFY(searchIds(QStringLiteral("anything")).isEmpty());
    QVERIFY(sawMessage(QStringLiteral("listShots failed:")));
    QCOMPARE(s.listShots(HistoryFilter()).size(), 1);  // browsing still works
    // Has to come before the deletion, which also removes the entry's index row, and
    // finalFileIsSound later checks the index under its own name.
    exec(QStringLiteral("ALTER TABLE shot_search_aside RENAME TO shot_search"));
    QVERIFY(s.deleteShot(id));
}

void TestHistory::finalFileIsSound()
{
    QCOMPARE(sqlite(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The check prints a line for each row whose parent is missing, so empty output means there is
    // none.
    QCOMPARE(sqlite(QStringLiteral("PRAGMA foreign_key_check")), QString());
    QCOMPARE(sqlite(QStringLiteral("INSERT INTO shot_search(shot_search) VALUES('integrity-check'); "
                                   "SELECT 'ok'")),
             QStringLiteral("ok"));
    QCOMPARE(test::fileMode(StorageService::instance().dbPath()), 0600);
    // No copies or temporary files left behind by the tests above.
    QCOMPARE(QDir(thumbDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestHistory::cleanupTestCase()
{
    // Gives messages back to the handler that was active before initTestCase; what is logged from
    // here on is no longer caught.
    qInstallMessageHandler(g_previousHandler);
}

TESSARY_TEST_MAIN(TestHistory)
#include "tst_history.moc"
