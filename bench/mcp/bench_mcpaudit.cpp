// McpPanel::refreshAudit over 200 audit rows that each carry a PNG
// thumbnail, with the filter empty and with a filter, beside the sqlite3
// shell reading the same 200 rows (thumbnails included) from the same file
// in the same run. Thumbnails are decoded once per row and kept. The target is one 60 Hz frame (16.7 ms), so typing in
// the filter never lags.
//   bench_mcpaudit [rounds]   (run under tests/support/session.sh)

#include "bench/support/benchsupport.h"
#include "mcp/setup/mcppanel.h"

#include "core/configmanager.h"
#include "history/storageservice.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace tessary;

namespace {

using tessary::bench::median;

QByteArray thumbPng(int i)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 120, 200));
    QPainter p(&image);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 25;

    ConfigManager::instance().load();
    StorageService& store = StorageService::instance();
    store.initialize();
    const char* tools[] = {"click", "screenshot_active_window", "list_visible_windows", "scroll", "mouse_move"};
    for (int i = 0; i < 200; ++i)
        store.insertMcpAudit(i % 3 ? QStringLiteral("external_mcp") : QStringLiteral("ai_chat"),
                             QString::fromLatin1(tools[i % 5]), QStringLiteral("{\"x\":%1,\"y\":%2}").arg(i).arg(i * 2),
                             QStringLiteral("ok · %1 ms").arg(i), i % 10 == 0 ? QStringLiteral("denied") : QStringLiteral("auto"),
                             thumbPng(i));
    const QString db = store.dbPath();

    McpPanel panel;
    panel.resize(1100, 900);
    panel.show();
    QApplication::processEvents();
    auto* filter = panel.findChild<QLineEdit*>(QStringLiteral("McpAuditFilter"));

    // The first refresh decodes every thumbnail; it runs when the page is
    // built, so a whole new page is timed.
    QElapsedTimer cold;
    cold.start();
    { McpPanel fresh; }
    const double coldMs = cold.nsecsElapsed() / 1e6;

    QList<double> all, filtered, peer;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        panel.refreshAudit();
        all << t.nsecsElapsed() / 1e6;

        filter->blockSignals(true);
        filter->setText(QStringLiteral("click"));
        filter->blockSignals(false);
        t.restart();
        panel.refreshAudit();
        filtered << t.nsecsElapsed() / 1e6;
        filter->blockSignals(true);
        filter->clear();
        filter->blockSignals(false);

        QProcess sqlite;
        t.restart();
        sqlite.start(QStringLiteral("sqlite3"),
                     {db, QStringLiteral("SELECT id, source, tool, params, result, verdict, created_at, hex(thumb) "
                                         "FROM mcp_audit ORDER BY created_at DESC, id DESC LIMIT 200;")});
        sqlite.waitForFinished(30000);
        const QByteArray out = sqlite.readAllStandardOutput();
        peer << t.nsecsElapsed() / 1e6;
        if (out.count('\n') < 200) {
            std::fprintf(stderr, "sqlite3 read %lld lines\n", static_cast<long long>(out.count('\n')));
            return 1;
        }
    }
    const double a = median(all), f = median(filtered), p = median(peer);
    std::printf("refreshAudit, 200 rows with 320x200 PNG thumbnails, %d rounds (medians)\n", rounds);
    std::printf("  building a new page (first refresh, thumbnails decoded)  %8.2f ms\n", coldMs);
    std::printf("  no filter            %8.2f ms\n", a);
    std::printf("  filter \"click\"       %8.2f ms\n", f);
    std::printf("  sqlite3 shell, same rows incl. thumbnails  %8.2f ms (process start included)\n", p);
    std::printf("  ratio refreshAudit / sqlite3   %.2f\n", p > 0 ? a / p : 0.0);
    std::printf("  within one 60 Hz frame (16.7 ms): %s\n", a <= 16.7 && f <= 16.7 ? "yes" : "NO");
    return 0;
}
