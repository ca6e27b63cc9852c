// The history page's thumbnails: 200 listed 3840x2160 PNG shots with an
// empty pixmap cache, the time from reload() until the last thumbnail is in
// the grid, beside ImageMagick's "convert -thumbnail 144x96" over the same
// files with as many processes at once as the page's decode pool has threads
// (the ideal thread count, as for the global pool).
// Also what the GUI thread gives up: the reload() call itself, and the longest
// gap between two turns of the event loop while the thumbnails arrive
// (top-level event dispatches, with a 1 ms timer keeping a free loop busy).
// The files stay in the page cache between runs: "cold" is the pixmap cache.
//
//   tests/support/session.sh <build>/bench/history/bench_historypanel [shots] [runs]
#include "history/historypanel.h"
#include "history/historysettings.h"
#include "history/storageservice.h"
#include "bench/support/benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPixmapCache>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdio>

using namespace tessary;

namespace {

using tessary::bench::median;

QStringList makeFiles(const QString& dir, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("%1/shot_%2.png").arg(dir).arg(i, 3, 10, QLatin1Char('0'));
    QtConcurrent::blockingMap(paths, [](const QString& path) {
        // A desktop-like picture: bands, boxes and text, different per file.
        QImage image(3840, 2160, QImage::Format_RGB32);
        const int seed = int(qHash(path) % 97);
        image.fill(QColor(30 + seed, 40, 60));
        QPainter p(&image);
        for (int y = 0; y < 2160; y += 90) {
            p.fillRect(0, y, 3840, 40, QColor((y / 9 + seed) % 256, 120, 200 - seed));
            p.setPen(Qt::white);
            p.drawText(40 + seed, y + 30, path.repeated(6));
        }
        p.end();
        image.save(path, "PNG", 50);
    });
    return paths;
}

void listFiles(const QStringList& paths)
{
    QSqlDatabase db = QSqlDatabase::database(StorageService::dbConnectionName());
    db.transaction();
    QSqlQuery shot(db);
    shot.prepare(QStringLiteral(
        "INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, created_at, pinned, category) "
        "VALUES(?, ?, 3840, 2160, ?, 'png', ?, ?, 0, 'screenshot')"));
    QDateTime at = QDateTime::currentDateTime().addDays(-1);
    for (const QString& path : paths) {
        at = at.addSecs(60);
        shot.addBindValue(QFileInfo(path).fileName());
        shot.addBindValue(path);
        shot.addBindValue(QFileInfo(path).size());
        shot.addBindValue(QString(64, QLatin1Char('a')));
        shot.addBindValue(at);
        shot.exec();
    }
    db.commit();
}

double imageMagickMs(const QStringList& paths, const QString& outDir, int parallel)
{
    QElapsedTimer t;
    t.start();
    QList<QProcess*> running;
    int next = 0;
    while (next < paths.size() || !running.isEmpty()) {
        while (running.size() < parallel && next < paths.size()) {
            auto* proc = new QProcess;
            proc->start(QStringLiteral("convert"),
                        {paths.at(next), QStringLiteral("-thumbnail"), QStringLiteral("144x96"),
                         QStringLiteral("%1/t_%2.png").arg(outDir).arg(next)});
            running << proc;
            ++next;
        }
        running.first()->waitForFinished(-1);
        for (int i = int(running.size()) - 1; i >= 0; --i) {
            if (running.at(i)->state() == QProcess::NotRunning) {
                delete running.at(i);
                running.removeAt(i);
            }
        }
    }
    return t.nsecsElapsed() / 1e6;
}

// Notes when each top-level event dispatch begins: with a 1 ms timer always
// due, a free loop dispatches something every millisecond, so the longest
// gap between two such beginnings is the longest the GUI thread was kept
// from its event loop, whichever event (or timer starvation) kept it.
class ProbeApp : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth == 0 && m_probing) {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
            ++m_turns;
        }
        ++m_depth;
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        return done;
    }
    void startProbe()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_turns = 0;
        m_probing = true;
    }
    void stopProbe() { m_probing = false; }
    qint64 longestNs() const { return m_longest; }
    qint64 turns() const { return m_turns; }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_turns = 0;
    int m_depth = 0;
    bool m_probing = false;
};

}  // namespace

int main(int argc, char** argv)
{
    bench::isolateUserFolders();
    ProbeApp app(argc, argv);
    const int shots = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 200;
    const int runs = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 3;
    historysettings::setCapacitySource([] { return 100000; });
    StorageService::instance().initialize();

    const QString dir = bench::home() + QStringLiteral("/shots");
    const QString out = bench::home() + QStringLiteral("/magick");
    QDir().mkpath(dir);
    QDir().mkpath(out);
    std::printf("preparing %d shots of 3840x2160 ...\n", shots);
    std::fflush(stdout);
    const QStringList paths = makeFiles(dir, shots);
    listFiles(paths);
    const int threads = QThreadPool::globalInstance()->maxThreadCount();

    HistoryPanel panel;
    panel.resize(1200, 760);
    panel.show();
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 500 || panel.decodesPending() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    QList<double> pageMs;
    QList<double> magickMs;
    QList<double> reloadMs;
    QList<double> stallMs;
    QList<double> ticksPerMs;
    for (int run = 0; run < runs; ++run) {
        QPixmapCache::clear();
        // A real event loop, not a hand-written processEvents() wait, whose
        // turns the probe application counts.
        QEventLoop loop;
        QElapsedTimer t;
        qint64 reloadNs = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            if (reloadNs > 0 && panel.decodesRequested() > 0 && panel.decodesPending() == 0)
                loop.quit();
        });
        QTimer::singleShot(0, &panel, [&] {
            QElapsedTimer r;
            r.start();
            panel.reload();
            reloadNs = std::max<qint64>(1, r.nsecsElapsed());
            // Gaps count from here: the reload's own turn is reported apart.
            app.startProbe();
        });
        t.start();
        beat.start();
        loop.exec();
        app.stopProbe();
        const double elapsedMs = t.nsecsElapsed() / 1e6;
        beat.stop();
        pageMs << elapsedMs;
        reloadMs << reloadNs / 1e6;
        stallMs << app.longestNs() / 1e6;
        ticksPerMs << (elapsedMs > 0 ? app.turns() / elapsedMs : 0.0);
        if (panel.records().size() != shots || !panel.failedThumbs().isEmpty())
            std::printf("warning: %lld listed, %lld failed\n", qlonglong(panel.records().size()),
                        qlonglong(panel.failedThumbs().size()));
        std::printf("run %d: last thumbnail %.1f ms, reload() %.1f ms, longest gap %.1f ms, %.2f turns/ms\n", run,
                    elapsedMs, reloadNs / 1e6, app.longestNs() / 1e6, ticksPerMs.last());
        std::fflush(stdout);
        magickMs << imageMagickMs(paths, out, threads);
    }
    const double page = median(pageMs);
    const double magick = median(magickMs);
    std::printf("shots %d, pool threads %d, runs %d\n", shots, threads, runs);
    std::printf("page: last thumbnail shown      median %8.1f ms\n", page);
    std::printf("convert -thumbnail 144x96 (x%d) median %8.1f ms\n", threads, magick);
    std::printf("ratio page / convert           %8.2f\n", magick > 0 ? page / magick : 0.0);
    std::printf("reload() itself                 median %8.1f ms\n", median(reloadMs));
    std::printf("longest gap between loop turns  median %8.1f ms (max %.1f) while thumbnails load\n",
                median(stallMs), *std::max_element(stallMs.begin(), stallMs.end()));
    std::printf("loop turns per ms               median %8.2f\n", median(ticksPerMs));
    return 0;
}
