// Pin timings on the real screen (run inside an X session, e.g.
// tests/support/session.sh /path/to/bench_pins):
//  - createPin of a 3840×2160 image: the time the GUI thread spends in the
//    call (the PNG of the first session row is encoded on the pool), against
//    one 60 Hz frame;
//  - restoreSessions of 8 such rows until the last pin shows, against
//    ImageMagick's convert decoding the same 8 PNGs, measured in the same run.
// Each figure is a median over repeated runs.

#include "bench/support/benchsupport.h"
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "pins/pinmanager.h"
#include "pins/pinwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

using tessary::bench::median;
using tessary::bench::waitUntil;

// Something like a desktop: panels, text and gradients, so the PNG is of a
// realistic size rather than a flat fill.
QImage screenLike(int seed)
{
    QImage image(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 3840, 2160);
    g.setColorAt(0, QColor(30 + seed * 10, 60, 90));
    g.setColorAt(1, QColor(200, 120 + seed * 5, 60));
    p.fillRect(image.rect(), g);
    QFont f = p.font();
    f.setPixelSize(18);
    p.setFont(f);
    for (int y = 0; y < 2160; y += 240) {
        for (int x = 0; x < 3840; x += 480) {
            p.fillRect(x + 10, y + 10, 440, 200, QColor(250, 250, 245));
            p.setPen(Qt::black);
            for (int line = 0; line < 8; ++line)
                p.drawText(x + 20, y + 40 + line * 22,
                           QStringLiteral("window %1,%2 line %3 · the quick brown fox").arg(x).arg(y).arg(line + seed));
        }
    }
    return image;
}

void waitMs(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ConfigManager::instance().load();
    ConfigManager::instance().setPinSaveSessionOnExit(true);
    ConfigManager::instance().setPinRestoreLimit(8);
    StorageService& store = StorageService::instance();
    store.initialize();
    if (!store.isReady()) {
        std::fprintf(stderr, "history store not ready\n");
        return 1;
    }
    store.clearPinSessions();

    const QPixmap big = QPixmap::fromImage(screenLike(0));
    PinManager manager;

    // 1. createPin on the GUI thread.
    std::vector<double> create;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer t;
        t.start();
        PinWindow* pin = manager.createPin(big);
        create.push_back(t.nsecsElapsed() / 1e6);
        waitUntil([pin] { return pin->sessionRowId() > 0; }, 20000);
        pin->close();
        waitMs(20);
    }
    store.clearPinSessions();
    std::printf("createPin 3840x2160 (GUI thread): median %.2f ms; one 60 Hz frame 16.7 ms; ratio %.2f\n",
                median(create), median(create) / 16.7);

    // 2. Eight rows of such images, restored, against ImageMagick decoding them.
    const QString dir = QDir::temp().filePath(QStringLiteral("bench_pins_png"));
    QDir().mkpath(dir);
    QStringList files;
    for (int i = 0; i < 8; ++i) {
        const QByteArray png = StorageService::encodePng(screenLike(i + 1));
        StorageService::PinSession s;
        s.geometry = QRect(40 * i, 30 * i, 3840, 2160);
        s.zoom = 0.2;
        store.insertPinSessionEncoded(png, s);
        const QString path = dir + QStringLiteral("/row%1.png").arg(i);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(png);
        files << path;
        waitMs(2);
    }
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    std::vector<double> restore, magick;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        t.start();
        const int n = manager.restoreSessions();
        bool shown = false;
        while (!shown && t.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const QList<PinWindow*> pins = manager.pins();
            shown = pins.size() == n && !pins.isEmpty() && pins.last()->isVisible();
        }
        restore.push_back(t.nsecsElapsed() / 1e6);
        // Closing as the program quits keeps the rows for the next run.
        manager.beginShutdown();
        for (PinWindow* p : manager.pins())
            p->close();
        waitMs(50);
        waitUntil([&manager] { return manager.pins().isEmpty(); }, 5000);

        if (!convert.isEmpty()) {
            QElapsedTimer m;
            m.start();
            QProcess proc;
            QStringList args = files;
            args << QStringLiteral("null:");
            proc.start(convert, args);
            proc.waitForFinished(60000);
            magick.push_back(m.nsecsElapsed() / 1e6);
        }
    }
    std::printf("restoreSessions 8 x 3840x2160 until the last pin shows: median %.1f ms\n", median(restore));
    if (!magick.empty())
        std::printf("ImageMagick convert decoding the same 8 PNGs: median %.1f ms; ratio %.2f (target <= 1.5)\n",
                    median(magick), median(restore) / median(magick));
    else
        std::printf("ImageMagick convert not found: no baseline\n");
    QDir(dir).removeRecursively();
    store.clearPinSessions();
    return 0;
}
