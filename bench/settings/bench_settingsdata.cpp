// The settings page's data work, each figure beside a command-line baseline
// run on the same data in the same run (medians of repeated runs):
//   sizes   the privacy tab's refreshSizes over a save folder of N files
//           vs  find DIR -type f -not -path '*/.*' -printf '%s\n' | awk sum
//   zip     the ZIP export of M images  vs  zip -0 -r -q
//   dbcopy  the database export (VACUUM INTO) vs  sqlite3 .backup
//   wipe    the wipe of W records  vs  sqlite3 DELETE plus rm -r of the copies
//
//   tests/support/session.sh <build>/bench/settings/bench_settingsdata [files] [images] [wipeRows]
// Defaults: 100000 files, 5000 images, 120000 records.

#include "settings/privacytab.h"
#include "settings/settingsdata.h"
#include "settings/settingspanel.h"

#include "core/application.h"
#include "core/configmanager.h"
#include "history/storagedb.h"
#include "history/storageservice.h"
#include "bench/support/benchsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tessary;

namespace {

using tessary::bench::medianMs;

// Blocks until the whole pipeline has ended, so the caller's timer also covers the start of the
// shell. A non-zero exit is only printed: the failed run's time still enters the median.
void shell(const QString& command)
{
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    // -1 lifts the default limit of 30 seconds, which could cut a long baseline short.
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "baseline failed: %s\n%s\n", qPrintable(command), p.readAllStandardError().constData());
}

// Single quotes keep spaces and $ from the shell. The path itself must contain no single quote,
// which would end the quoting early.
QString quoted(const QString& path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// Spreads the files over subfolders of 1000 each, so no folder grows huge: file 2500 becomes
// d2/f2500.png.
void writeFiles(const QString& dir, int n, int bytes)
{
    const QByteArray body(bytes, 'x');
    for (int i = 0; i < n; ++i) {
        const QString sub = dir + QStringLiteral("/d%1").arg(i / 1000);
        // The first index of each thousand makes the folder its files need. mkpath accepts an
        // existing folder, so the same tree can be filled again.
        if (i % 1000 == 0)
            QDir().mkpath(sub);
        QFile f(sub + QStringLiteral("/f%1.png").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(body);
    }
}

// One transaction around all inserts spares a commit per row, which would dominate the filling
// time for 120000 records.
void insertShots(int n, const QString& folder, bool withFiles)
{
    QSqlDatabase db = QSqlDatabase::database(StorageService::dbConnectionName());
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, created_at, "
                             "pinned, ocr_text) VALUES(?, ?, 8, 8, 100, 'png', '', ?, 0, 'bench text')"));
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("s%1.png").arg(i);
        // Values bind by position, so the three calls must keep the order of the question marks:
        // filename, path, created_at.
        q.addBindValue(name);
        // The names must match the s0.png, s1.png and so on that the ZIP step writes, or the
        // records would point to no file.
        q.addBindValue(withFiles ? folder + QLatin1Char('/') + name : QStringLiteral(""));
        q.addBindValue(now);
        q.exec();
    }
    db.commit();
}

// A ratio below 1 means the application was faster: 150 ms against 100 ms prints 1.50. The limit
// is only printed, and a zero baseline shows 0.00 instead of dividing.
void report(const char* what, double ours, double base, double limit)
{
    std::printf("%-8s ours %9.1f ms   baseline %9.1f ms   ratio %.2f (target <= %.1f)\n", what, ours, base,
                base > 0 ? ours / base : 0.0, limit);
}

}  // namespace

// The steps share one database, so their order matters: the ZIP step fills the history, the copy
// step exports it, and the wipe step clears it before filling its own.
int main(int argc, char** argv)
{
    // Has to come before the Application, so that paths looked up from here on lie in the private
    // home; the last step wipes the data found there.
    tessary::bench::isolateUserFolders();
    Application app(argc, argv);
    app.initialize();
    StorageService::instance().initialize();
    const QStringList args = QCoreApplication::arguments();
    const int files = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int images = args.size() > 2 ? args.at(2).toInt() : 5000;
    const int wipeRows = args.size() > 3 ? args.at(3).toInt() : 120000;
    QTemporaryDir work;

    // Sizes.
    {
        const QString save = work.filePath(QStringLiteral("save"));
        writeFiles(save, files, 100);
        ConfigManager::instance().setDefaultDir(save);
        SettingsPanel page;
        // The page is built beforehand, so its construction stays out of the figure.
        const double ours = medianMs(5, [&] { page.privacyTab()->refreshSizes(); });
        const double base = medianMs(5, [&] {
            // arg() replaces only % followed by a digit, so find's %s survives, and the single
            // quotes keep $1 for awk.
            shell(QStringLiteral("find %1 -type f -not -path '*/.*' -printf '%s\\n' | awk '{s+=$1} END {print s}' "
                                 ">/dev/null")
                      .arg(quoted(save)));
        });
        report("sizes", ours, base, 1.5);
        QDir(save).removeRecursively();
        ConfigManager::instance().setDefaultDir(QString());
    }

    // ZIP export.
    {
        const QString shots = work.filePath(QStringLiteral("shots"));
        QDir().mkpath(shots);
        const QByteArray body(60 * 1024, 'p');
        for (int i = 0; i < images; ++i) {
            QFile f(shots + QStringLiteral("/s%1.png").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(body);
        }
        // The export is given only a target, so the images have to be in the history before it
        // runs.
        insertShots(images, shots, true);
        const QString target = work.filePath(QStringLiteral("out.zip"));
        const double ours = medianMs(3, [&] { SettingsData::exportShotsZip(target); },
                                     [&] { QFile::remove(target); });
        const QString baseTarget = work.filePath(QStringLiteral("base.zip"));
        // zip updates an archive that already exists, so the old one is removed, untimed, before
        // each run. The cd keeps entry names relative to the folder.
        const double base = medianMs(
            3, [&] { shell(QStringLiteral("cd %1 && zip -0 -r -q %2 .").arg(quoted(shots), quoted(baseTarget))); },
            [&] { QFile::remove(baseTarget); });
        report("zip", ours, base, 1.3);
    }

    // Database copy (the history of the ZIP step is still in it).
    {
        const QString target = work.filePath(QStringLiteral("copy.db"));
        const QString baseTarget = work.filePath(QStringLiteral("base.db"));
        const QString dbPath = StorageService::instance().dbPath();
        const double ours = medianMs(5, [&] { SettingsData::exportDatabase(target, nullptr); });
        const double base = medianMs(5, [&] {
            // Inside the double quotes the shell passes the single quotes on, and sqlite3 itself
            // uses them to delimit the file name.
            shell(QStringLiteral("sqlite3 %1 \".backup %2\"").arg(quoted(dbPath), quoted(baseTarget)));
        });
        report("dbcopy", ours, base, 1.5);
    }

    // Wipe.
    {
        // Drops the ZIP step's records, so that the first timed wipe does not carry them on top of
        // wipeRows.
        QSqlQuery(QSqlDatabase::database(StorageService::dbConnectionName())).exec(QStringLiteral("DELETE FROM shots"));
        const QString thumbs = storagedb::thumbDir();
        // Runs untimed before every wipe, since each wipe uses up its data. Thumbnails stop at
        // 20000, so the default 120000 records come with 20000 small files in d0 to d19.
        auto fill = [&] {
            insertShots(wipeRows, QString(), false);
            writeFiles(thumbs, std::min(wipeRows, 20000), 50);
        };
        const double ours = medianMs(3, [&] { SettingsData::wipeLocalData(); }, fill);
        // The baseline works on a copy of the same filled database.
        const QString baseDb = work.filePath(QStringLiteral("wipe-base.db"));
        const QString baseThumbs = work.filePath(QStringLiteral("wipe-thumbs"));
        const double base = medianMs(
            3,
            [&] {
                // The && lets rm run only after the SQL succeeded, so a failure of either shows in
                // the exit code that shell() checks.
                shell(QStringLiteral("sqlite3 %1 'DELETE FROM shot_tags; DELETE FROM tags; DELETE FROM shot_search; "
                                     "DELETE FROM shots; VACUUM;' && rm -r %2")
                          .arg(quoted(baseDb), quoted(baseThumbs)));
            },
            [&] {
                fill();
                QFile::remove(baseDb);
                SettingsData::exportDatabase(baseDb, nullptr);
                // The target must not exist yet, or cp would nest the folder inside it; the timed
                // rm -r of the previous round has removed it.
                shell(QStringLiteral("cp -r %1 %2").arg(quoted(thumbs), quoted(baseThumbs)));
                // Empties the live data once it is copied; otherwise the next fill would add to
                // it, giving 240000 records in the second round.
                SettingsData::wipeLocalData();
            });
        report("wipe", ours, base, 2.0);
    }
    return 0;
}
