// What an idle pin's picture costs and how fast it comes back (run inside an
// X session, e.g. tests/support/session.sh /path/to/bench_pinpicture):
//  - packing and unpacking 800×600 and 3840×2160 pictures (a gradient with
//    text, a desktop with windows of text, a photograph-like picture and
//    noise), against a plain copy of the same pixels measured in the same
//    run, with the packed size;
//  - ten shown 800×600 pins of gradient and of photograph-like pictures: the
//    heap in use and the resident size of this process over none, once shown
//    and once their pictures are packed away (and their windows idle).
// Each time is a median over repeated runs.

#include "bench/support/benchsupport.h"
#include "core/configmanager.h"
#include "core/freedmemory.h"
#include "core/packedimage.h"
#include "pins/pinmanager.h"
#include "pins/pinwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <malloc.h>

using namespace tessary;
using tessary::bench::waitUntil;

namespace {

// The seed changes both the top colour's blue and the drawn number, so the ten pins get different
// pixels. Blue is 0x80 + seed, which stays a valid channel value up to seed 127; the callers pass
// 0 to 9.
QImage gradientPicture(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0x20, 0x40, 0x80 + seed));
    g.setColorAt(1, QColor(0xe0, 0xa0, 0x40));
    p.fillRect(image.rect(), g);
    QFont f = p.font();
    f.setPixelSize(24);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(40, h / 2, QStringLiteral("pin picture %1").arg(seed));
    return image;
}

QImage desktopPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(30, 60, 90));
    g.setColorAt(1, QColor(200, 120, 60));
    p.fillRect(image.rect(), g);
    QFont f = p.font();
    f.setPixelSize(18);
    p.setFont(f);
    // Windows sit on a 480x240 grid. An 800x600 picture gets two columns (x = 0, 480) and three
    // rows (y = 0, 240, 480), the last of each clipped at the edge; 3840x2160 gets 8 by 9.
    for (int y = 0; y < h; y += 240) {
        for (int x = 0; x < w; x += 480) {
            p.fillRect(x + 10, y + 10, 440, 200, QColor(250, 250, 245));
            p.setPen(Qt::black);
            for (int line = 0; line < 8; ++line)
                p.drawText(x + 20, y + 40 + line * 22,
                           QStringLiteral("window %1,%2 line %3 · the quick brown fox").arg(x).arg(y).arg(line));
        }
    }
    return image;
}

// Like a photograph: smooth shades under a little noise in every channel.
QImage photoPicture(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The generator's state depends on the seed alone and wraps as unsigned arithmetic, so a given
    // seed and size repeat the same noise in each run. Seed 0 starts from state 1.
    quint32 s = quint32(seed) * 2654435761u + 1;
    auto noise = [&s] {
        s = s * 1103515245u + 12345u;
        // The remainder 0 to 12 less 6 gives an offset from -6 to 6.
        return int((s >> 16) % 13) - 6;
    };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Each channel draws its own noise over a slow ramp: at width 800, red climbs from 60 at x
        // = 0 to 60 + 799 * 150 / 800 = 209 before noise.
        for (int x = 0; x < w; ++x)
            row[x] = qRgb(std::clamp(60 + x * 150 / w + noise(), 0, 255), std::clamp(200 - y * 120 / h + noise(), 0, 255),
                          std::clamp(90 + seed * 5 + (x + y) * 80 / (w + h) + noise(), 0, 255));
    }
    return image;
}

// The worst case: no two neighbouring pixels alike.
QImage noisePicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    quint32 s = 1;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            const int n = int((s >> 16) & 31);
            // One offset n, 0 to 31, goes to all three channels, and the mask wraps instead of
            // clamping: at x = 799 of 800 with n = 31, red is 254 + 31 = 285, stored as 29.
            row[x] = qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, ((x + y) * 128 / w + n) & 255);
        }
    }
    return image;
}

// The lambdas assign to variables outside them, so the last packed, unpacked and copied results
// outlive the timing; unpack works on what the pack runs left behind. A picture that comes back
// different only adds MISMATCH to its line and the run goes on.
void timePacking(const char* name, const QImage& image)
{
    PackedImage packed;
    const double pack = bench::medianMs(5, [&] { packed = PackedImage::pack(image); });
    QImage back;
    const double unpack = bench::medianMs(9, [&] { back = packed.unpack(); });
    QImage copy;
    // copy() duplicates the pixels, where a plain assignment would merely share them and time
    // nothing.
    const double plain = bench::medianMs(9, [&] { copy = image.copy(); });
    const bool same = back == image && back.format() == image.format();
    std::printf("%-22s %4dx%-4d %6.1f MB -> %7.1f KB (1:%.0f)  pack %6.1f ms  unpack %6.2f ms  "
                "plain copy %5.2f ms  ratio %.1f%s\n",
                name, image.width(), image.height(), image.sizeInBytes() / 1048576.0, packed.packedBytes() / 1024.0,
                double(image.sizeInBytes()) / double(std::max<qsizetype>(1, packed.packedBytes())), pack, unpack,
                plain, unpack / plain, same ? "" : "  MISMATCH");
}

// glibc counts blocks inside its arenas and blocks it maps separately in different fields. Large
// pixel buffers can land in either, so both are summed.
qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // A line such as "VmRSS:   51200 kB" loses its six-character label and the padding, and
        // the first word left, 51200, is the result. An unreadable file or an absent line gives 0.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

void settle()
{
    QElapsedTimer t;
    t.start();
    // processEvents returns as soon as nothing is pending, so the outer loop is what keeps events
    // served for the full 300 ms. Freed memory is handed back only afterwards, so that what those
    // events release is included.
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    returnFreedMemory();
}

// Measures in a fixed order: baseline, shown, packed, closed, with settle() before each reading.
// Each call takes its own baseline, so memory left over from an earlier round is not charged to
// this one.
void tenPins(PinManager& manager, const char* kind, const std::function<QImage(int)>& picture)
{
    settle();
    const qint64 heap0 = heapInUse();
    const qint64 rss0 = residentKb();
    QList<PinWindow*> pins;
    // The image and pixmap are temporaries that end with the statement, so this function holds no
    // extra copy that would inflate the shown figure.
    for (int i = 0; i < 10; ++i)
        pins << manager.createPinAt(QPixmap::fromImage(picture(i)), QPoint(20 * i, 20 * i));
    waitUntil([&] { return std::all_of(pins.begin(), pins.end(), [](PinWindow* p) { return p->isVisible(); }); },
              10000);
    settle();
    const qint64 heapShown = heapInUse();
    const qint64 rssShown = residentKb();
    int packed = 0;
    // Each pin is asked again until it reports its picture released, for up to ten seconds. One
    // that never does is left out of the count, and the line then reads, say, "9 of 10 packed",
    // which tells that the idle figure still includes an unpacked picture.
    for (PinWindow* pin : pins)
        packed += waitUntil([pin] { return pin->releaseUnpackedPicture(); }, 10000) ? 1 : 0;
    settle();
    // The heap figures are in bytes and the resident ones in kB, hence the different divisors for
    // the same MB.
    std::printf("ten shown 800x600 %s pins: heap +%.1f MB, resident +%.1f MB; idle (%d of 10 packed): heap +%.1f MB, "
                "resident +%.1f MB\n",
                kind, (heapShown - heap0) / 1048576.0, (rssShown - rss0) / 1024.0, packed,
                (heapInUse() - heap0) / 1048576.0, (residentKb() - rss0) / 1024.0);
    for (PinWindow* pin : pins)
        pin->close();
    // The pointers in pins are not used after close(); the manager's own list shows when the
    // windows are gone.
    waitUntil([&] { return manager.pins().isEmpty(); }, 5000);
    settle();
    std::printf("closed again: heap +%.1f MB, resident +%.1f MB\n", (heapInUse() - heap0) / 1048576.0,
                (residentKb() - rss0) / 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    // This and the allocator setting come before QApplication and the configuration load, so both
    // already run under them.
    bench::isolateUserFolders();
    returnLargeBlocksOnFree();
    QApplication app(argc, argv);
    ConfigManager::instance().load();
    // Set after load(), so that loaded values cannot replace them.
    ConfigManager::instance().setPinSaveSessionOnExit(false);
    ConfigManager::instance().setPinQrBadge(false);

    timePacking("gradient with text", gradientPicture(800, 600, 0));
    timePacking("desktop", desktopPicture(800, 600));
    timePacking("desktop", desktopPicture(3840, 2160));
    timePacking("photograph-like", photoPicture(800, 600, 0));
    timePacking("photograph-like", photoPicture(3840, 2160, 0));
    timePacking("noise (worst case)", noisePicture(800, 600));
    timePacking("noise (worst case)", noisePicture(3840, 2160));

    // One manager serves both rounds, which works because tenPins closes its pins and waits for
    // the list to empty before it returns.
    PinManager manager;
    tenPins(manager, "gradient", [](int i) { return gradientPicture(800, 600, i); });
    tenPins(manager, "photograph-like", [](int i) { return photoPicture(800, 600, i); });
    return 0;
}
