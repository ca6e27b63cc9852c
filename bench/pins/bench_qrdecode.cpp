// Barcode reading of a pin: QrDecodeUtil::decode on a 3840×2160 screenshot
// holding one QR code, the PNG load included, beside zbarimg reading the same
// file in the same run (its process start included, as a user would run it).
// Prints the medians of repeated runs and their ratio; both must find the
// code. Needs qrencode and zbarimg on the PATH.

#include "bench/support/benchsupport.h"
#include "pins/qrdecodeutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

using tessary::bench::median;

// A desktop-like frame: windows of text over a gradient, with the code pasted
// into one of them.
QImage screenshotWith(const QImage& code)
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 3840, 2160);
    g.setColorAt(0, QColor(40, 70, 100));
    g.setColorAt(1, QColor(200, 130, 60));
    p.fillRect(image.rect(), g);
    QFont f = p.font();
    f.setPixelSize(18);
    p.setFont(f);
    for (int y = 0; y < 2160; y += 360) {
        for (int x = 0; x < 3840; x += 640) {
            p.fillRect(x + 12, y + 12, 610, 330, QColor(250, 250, 245));
            p.setPen(Qt::black);
            for (int line = 0; line < 13; ++line)
                p.drawText(x + 24, y + 40 + line * 23,
                           QStringLiteral("window %1,%2 line %3 · the quick brown fox").arg(x).arg(y).arg(line));
        }
    }
    p.fillRect(2600, 1200, code.width() + 40, code.height() + 40, Qt::white);
    p.drawImage(2620, 1220, code);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString text = QStringLiteral("https://example.test/pins/qr?id=4711");

    QTemporaryDir dir;
    const QString codePath = dir.filePath(QStringLiteral("code.png"));
    if (QProcess::execute(QStringLiteral("qrencode"), {QStringLiteral("-s"), QStringLiteral("8"),
                                                       QStringLiteral("-o"), codePath, text}) != 0) {
        std::fprintf(stderr, "qrencode failed\n");
        return 1;
    }
    const QString shot = dir.filePath(QStringLiteral("screenshot.png"));
    if (!screenshotWith(QImage(codePath)).save(shot)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(shot));
        return 1;
    }

    std::vector<double> ours, zbar;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QList<QrDecodeUtil::Code> codes = QrDecodeUtil::decode(QImage(shot));
        ours.push_back(t.nsecsElapsed() / 1e6);
        if (codes.size() != 1 || codes.first().text != text) {
            std::fprintf(stderr, "decode found %d codes\n", int(codes.size()));
            return 1;
        }

        QProcess z;
        t.restart();
        z.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), shot});
        z.waitForFinished(60000);
        zbar.push_back(t.nsecsElapsed() / 1e6);
        if (QString::fromUtf8(z.readAllStandardOutput()).trimmed() != text) {
            std::fprintf(stderr, "zbarimg did not read the code\n");
            return 1;
        }
    }
    const double a = median(ours);
    const double b = median(zbar);
    std::printf("QR in a 3840x2160 PNG, %d runs (medians)\n", runs);
    std::printf("  QrDecodeUtil::decode (load + decode): %8.1f ms\n", a);
    std::printf("  zbarimg --raw:                        %8.1f ms\n", b);
    std::printf("  ratio ours / zbarimg:                 %8.2f\n", b > 0 ? a / b : 0.0);
    return 0;
}
