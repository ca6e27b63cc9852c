// The Start page's refill over six 4K captures beside ImageMagick making the
// same six card thumbnails, alternated in one run. Prints the medians and the
// ratio (refill / ImageMagick). Run inside a desktop:
//   tests/support/session.sh build/bench/app/bench_startpage [rounds]

#include "app/hubwiring.h"
#include "core/application.h"
#include "history/storageservice.h"
#include "bench/support/benchsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

using namespace tessary;

namespace {

using tessary::bench::median;

// Seeded, so each round and each run of the same build works on the same pictures. The seed also
// sets the red of the background, 30 to 130 for seeds 0 to 5; above 11 it would leave the 0 to 255
// range.
QImage screenLike(int seed)
{
    QImage img(3840, 2160, QImage::Format_RGB32);
    img.fill(QColor(30 + seed * 20, 60, 90));
    QPainter p(&img);
    QRandomGenerator rng(quint32(seed + 1));
    for (int i = 0; i < 400; ++i) {
        p.fillRect(int(rng.bounded(3800)), int(rng.bounded(2100)), 20 + int(rng.bounded(400)),
                   10 + int(rng.bounded(200)), QColor::fromRgb(rng.generate()));
        p.drawText(int(rng.bounded(3700)), int(rng.bounded(2100)), QStringLiteral("Tessary sample text %1").arg(i));
    }
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::isolateUserFolders();
    Application app(argc, argv);
    app.initialize();
    // Text that is no number becomes 0 and is lifted to 1, so the medians always have a sample.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    StorageService& store = StorageService::instance();
    store.initialize();

    const QString dir = QDir(bench::home()).filePath(QStringLiteral("shots"));
    QDir().mkpath(dir);
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        const QString path = QDir(dir).filePath(QStringLiteral("shot%1.png").arg(i));
        const QImage img = screenLike(i);
        img.save(path);
        // The preview keeps the picture's shape, both sides being divided by 60, while the path
        // leads to the full file saved just before.
        store.insertShot(QPixmap::fromImage(img.scaled(64, 36)), path, QString(), QStringLiteral("screenshot"));
        files << path;
    }

    // Created without a parent, so main deletes it itself at the end.
    main::hubGuard = new ControlCenter(nullptr);
    std::vector<double> ours, magick;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        refreshStartPage();
        ours.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        for (const QString& f : files) {
            // Blocks until the process ends, so its start, the PNG decoding and the writing of the
            // thumbnail all count. The ^ makes 296x222 a minimum: 3840x2160 becomes about 395x222.
            // Each file overwrites the same output.
            QProcess::execute(QStringLiteral("convert"),
                              {f, QStringLiteral("-thumbnail"), QStringLiteral("296x222^"),
                               QDir(dir).filePath(QStringLiteral("thumb.png"))});
        }
        magick.push_back(t.nsecsElapsed() / 1e6);
    }
    const double a = median(ours), b = median(magick);
    std::printf("refreshStartPage, six 3840x2160 PNG: median %.1f ms over %d rounds\n", a, rounds);
    std::printf("convert -thumbnail 296x222^, same six: median %.1f ms\n", b);
    // Below 1 the refill is faster: 60 ms against 300 ms prints 0.20.
    std::printf("ratio (refresh / ImageMagick): %.2f\n", b > 0 ? a / b : 0.0);
    // The hub is a widget and must go before app, which is destroyed when main returns.
    delete main::hubGuard.data();
    return 0;
}
