// The history store with 100,000 entries: median time of a full-text search
// (with the prefix index and, for comparison, without it),
// of listShots with the default filter and of one recorded entry including
// the capacity trimming it causes. Each figure is set beside a baseline
// measured in the same run: for the search the same listing found by a
// substring scan instead (same columns, records and tags; the ids alone are
// shown too), the bare select for the listing, and an insert that trims
// nothing for the recording.
//
// The created_at texts are turned into local date-times; with TZ unset glibc
// re-reads the zone file on each conversion, which dominates the listing.
// Running once with TZ set shows that share. The "common word" search hits
// one row in a hundred, so it reads and converts about a thousand records.
//
//   tests/support/session.sh <build>/bench/history/bench_history [rows]
#include "history/historysettings.h"
#include "history/storagedb.h"
#include "history/storageservice.h"
#include "bench/support/benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessary;

namespace {

using tessary::bench::medianMs;

QString word(QRandomGenerator& rng)
{
    static const char* const sSyllables[] = {"ka", "to", "ri", "men", "sa", "lo", "vi", "dan",
                                             "pe", "qu", "zor", "el", "mi", "nu", "tra", "sol"};
    QString w;
    const int n = 2 + int(rng.bounded(3));
    for (int i = 0; i < n; ++i)
        w += QLatin1String(sSyllables[rng.bounded(16)]);
    return w;
}

void populate(int rows)
{
    QSqlDatabase db = QSqlDatabase::database(StorageService::dbConnectionName());
    QRandomGenerator rng(7);
    db.transaction();
    QSqlQuery shot(db);
    shot.prepare(QStringLiteral(
        "INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, ocr_text, "
        "created_at, pinned, category) VALUES(?, ?, 1920, 1080, ?, 'png', ?, ?, ?, ?, ?)"));
    QSqlQuery index(db);
    index.prepare(QStringLiteral("INSERT INTO shot_search(rowid, filename, ocr_text) VALUES(?, ?, ?)"));
    QDateTime at = QDateTime::currentDateTime().addDays(-400);
    static const char* const sCategories[] = {"screenshot", "annotated", "recording", "ai",
                                              "recognition"};
    for (int i = 0; i < rows; ++i) {
        at = at.addMSecs(300000 + rng.bounded(1000));
        const QString name =
            QStringLiteral("Tessary_%1.png").arg(at.toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")));
        QString ocr;
        if (rng.bounded(10) < 4) {
            QStringList words;
            for (int w = 0; w < 12; ++w)
                words << word(rng);
            ocr = words.join(QLatin1Char(' '));
        }
        // One row in a hundred carries a common word: a search that hits
        // about a thousand rows of a hundred thousand.
        if (i % 100 == 0)
            ocr = ocr.isEmpty() ? QStringLiteral("invoice") : ocr + QStringLiteral(" invoice");
        shot.addBindValue(name);
        shot.addBindValue(QStringLiteral("/nowhere/") + name);
        shot.addBindValue(200000 + int(rng.bounded(800000)));
        shot.addBindValue(QString(64, QLatin1Char('a')));
        shot.addBindValue(ocr.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(ocr));
        shot.addBindValue(at);
        shot.addBindValue(0);
        shot.addBindValue(QLatin1String(sCategories[rng.bounded(5)]));
        shot.exec();
        const qint64 id = shot.lastInsertId().toLongLong();
        index.addBindValue(id);
        index.addBindValue(name);
        index.addBindValue(ocr);
        index.exec();
    }
    QSqlQuery tags(db);
    tags.exec(QStringLiteral("INSERT INTO tags(name) VALUES('work'),('home'),('bug')"));
    tags.exec(QStringLiteral("INSERT INTO shot_tags(shot_id, tag_id) SELECT id, 1 + id % 3 FROM "
                             "shots WHERE id % 7 = 0"));
    db.commit();
}

// What listShots would do for a search without the index: the same page,
// found by a substring scan, read into records with their tags.
int scanListing(const QString& text, int limit)
{
    QSqlDatabase db = QSqlDatabase::database(StorageService::dbConnectionName());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QLatin1String(storagedb::kShotSelect)
              + QStringLiteral("shots WHERE (filename LIKE ? OR ocr_text LIKE ?) "
                               "ORDER BY created_at DESC, id DESC LIMIT ?"));
    const QString pattern = QStringLiteral("%%1%").arg(text);
    q.addBindValue(pattern);
    q.addBindValue(pattern);
    q.addBindValue(limit);
    q.exec();
    QList<ShotRecord> rows;
    QStringList ids;
    while (q.next()) {
        const ShotRecord r = storagedb::readShot(q);
        ids << QString::number(r.id);
        rows << r;
    }
    QHash<qint64, int> indexOf;
    for (int i = 0; i < rows.size(); ++i)
        indexOf.insert(rows[i].id, i);
    for (int start = 0; start < ids.size(); start += 500) {
        QSqlQuery t(db);
        t.setForwardOnly(true);
        t.exec(QStringLiteral("SELECT st.shot_id, t.name FROM shot_tags st JOIN tags t ON "
                              "t.id = st.tag_id WHERE st.shot_id IN (%1)")
                   .arg(ids.mid(start, 500).join(QLatin1Char(','))));
        while (t.next())
            rows[indexOf.value(t.value(0).toLongLong())].tags << t.value(1).toString();
    }
    return rows.size();
}

}  // namespace

int main(int argc, char** argv)
{
    bench::isolateUserFolders();
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    StorageService& s = StorageService::instance();
    s.initialize();
    if (!s.isReady()) {
        std::fprintf(stderr, "history store did not open\n");
        return 1;
    }
    QElapsedTimer fill;
    fill.start();
    populate(rows);
    std::printf("rows: %d (filled in %.0f ms)\n", s.totalCount(), fill.elapsed() * 1.0);

    // Search: a word of the OCR texts, a prefix and two words.
    // A day's stamp as it appears in the generated file names.
    const QString day = s.findShot(rows / 2).filename.mid(8, 8);
    const struct {
        const char* label;
        QString text;
    } searches[] = {{"common word", QStringLiteral("invoice")},
                    {"one word", QStringLiteral("kamen")},
                    {"prefix", QStringLiteral("trasol")},
                    {"short prefix", QStringLiteral("tr")},
                    {"3-letter prefix", QStringLiteral("kam")},
                    {"two words", QStringLiteral("kato rimen")},
                    {"file name day", day},
                    {"no hit", QStringLiteral("shot.png")}};
    // The search runs against the store's index with prefixes of two and
    // three characters (prefix idx) and, swapped in under the same name, a copy
    // of it without them as earlier files had (plain idx), each beside the
    // substring scan of the same text in the same run.
    QSqlDatabase db = QSqlDatabase::database(StorageService::dbConnectionName());
    QSqlQuery setup(db);
    setup.exec(QStringLiteral("CREATE VIRTUAL TABLE shot_search_plain USING fts5(filename, ocr_text)"));
    setup.exec(QStringLiteral("INSERT INTO shot_search_plain(rowid, filename, ocr_text) "
                              "SELECT rowid, filename, ocr_text FROM shot_search"));
    const auto swapIndexes = [&db] {
        QSqlQuery q(db);
        q.exec(QStringLiteral("ALTER TABLE shot_search RENAME TO shot_search_swap"));
        q.exec(QStringLiteral("ALTER TABLE shot_search_plain RENAME TO shot_search"));
        q.exec(QStringLiteral("ALTER TABLE shot_search_swap RENAME TO shot_search_plain"));
        // The next statements would read the changed schema and open both
        // indexes afresh; these do, untimed.
        q.exec(QStringLiteral("SELECT rowid FROM shot_search WHERE shot_search MATCH 'x' LIMIT 1"));
        q.exec(QStringLiteral("SELECT rowid FROM shot_search_plain WHERE shot_search_plain MATCH "
                              "'x' LIMIT 1"));
    };
    std::printf("%-25s %10s %10s %10s %10s   ratio to scan listing: %s\n", "search", "plain idx",
                "prefix idx", "scan list", "scan ids", "plain  prefix");
    // One timed run of each in turn, so that the machine's load drifting over
    // a search hits the three alike.
    const auto msOf = [](const std::function<void()>& work) {
        QElapsedTimer t;
        t.start();
        work();
        return t.nsecsElapsed() / 1e6;
    };
    for (const auto& c : searches) {
        HistoryFilter f;
        f.text = c.text;
        int found = 0;
        int scanned = 0;
        std::vector<double> afterRuns, beforeRuns, scanRuns;
        for (int run = 0; run < 31; ++run) {
            afterRuns.push_back(msOf([&] { found = s.listShots(f).size(); }));
            swapIndexes();
            beforeRuns.push_back(msOf([&] { s.listShots(f); }));
            swapIndexes();
            scanRuns.push_back(msOf([&] { scanned = scanListing(f.text, f.limit); }));
        }
        const double after = bench::median(afterRuns);
        const double before = bench::median(beforeRuns);
        const double scan = bench::median(scanRuns);
        // The scan's ids alone, without reading the records.
        QSqlQuery like(db);
        like.prepare(QStringLiteral("SELECT id FROM shots WHERE filename LIKE ? OR ocr_text LIKE ? "
                                    "ORDER BY created_at DESC LIMIT 1000"));
        const QString pattern = QStringLiteral("%%1%").arg(f.text);
        const double scanIds = medianMs(11, [&] {
            like.addBindValue(pattern);
            like.addBindValue(pattern);
            like.exec();
            while (like.next()) {
            }
        });
        // Every hit of the index for a one-word text (the page shows the
        // newest `limit` of them): a prefix just under the 2,000 at which
        // the search stops counting is the case between the two ways.
        QString indexHits;
        if (!c.text.contains(QLatin1Char(' '))) {
            QSqlQuery count(db);
            count.prepare(QStringLiteral("SELECT COUNT(*) FROM shot_search WHERE shot_search MATCH ?"));
            count.addBindValue(QStringLiteral("\"%1\"*").arg(c.text));
            if (count.exec() && count.next())
                indexHits = QStringLiteral(" of %1").arg(count.value(0).toInt());
        }
        std::printf("%-15s %4d hits%-8s %8.2f ms %7.2f ms %7.2f ms %7.2f ms   %6.3f %6.3f%s\n", c.label,
                    found, qPrintable(indexHits), before, after, scan, scanIds, before / scan, after / scan,
                    scanned == found ? "" : "  (scan found a different count)");
    }

    HistoryFilter all;
    const double list = medianMs(31, [&] { s.listShots(all); });
    QSqlQuery bare(QSqlDatabase::database(StorageService::dbConnectionName()));
    const double bareMs = medianMs(31, [&] {
        bare.exec(QStringLiteral("SELECT id, filename, path, width, height, size_bytes, format, "
                                 "sha256, ocr_text, created_at, pinned, category, duration_ms, fps "
                                 "FROM shots ORDER BY created_at DESC, id DESC LIMIT 1000"));
        while (bare.next()) {
        }
    });
    std::printf("listShots (default filter, 1000 rows, with tags) %8.2f ms   bare select %8.2f ms   "
                "ratio %.2f\n",
                list, bareMs, list / bareMs);

    // Recording: the copies are prepared beforehand (that half runs on a pool
    // thread); the timed part is the GUI-thread commit.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QList<PreparedShot> prepared;
    for (int i = 0; i < 62; ++i)
        prepared << s.prepareShotBlob(image, 1.0, QString(), QString(), QString());
    int next = 0;
    historysettings::setCapacitySource([] { return 1000000; });
    const double plain = medianMs(31, [&] { s.commitPreparedShot(prepared[next++]); });
    const int before = s.totalCount();
    historysettings::setCapacitySource([before] { return before; });
    const double trimmed = medianMs(31, [&] { s.commitPreparedShot(prepared[next++]); });
    // Floor: one bare row committed on its own, i.e. the disk's sync.
    QSqlQuery scratch(QSqlDatabase::database(StorageService::dbConnectionName()));
    scratch.exec(QStringLiteral("CREATE TABLE bench_scratch(v INTEGER)"));
    const double bareInsert = medianMs(31, [&] {
        scratch.exec(QStringLiteral("INSERT INTO bench_scratch(v) VALUES(1)"));
    });
    std::printf("commit with trimming %8.2f ms   commit without trimming %8.2f ms   bare one-row "
                "insert %8.2f ms   ratio to bare %.2f   (rows before %d, after %d)\n",
                trimmed, plain, bareInsert, trimmed / bareInsert, before, s.totalCount());
    return 0;
}
