// The ZIP writer beside Info-ZIP's "zip -0 -q" on the same PNG files (2 GiB
// by default): median time of each over alternating runs and the ratio; then
// the growth of resident memory while one 1 GiB entry is written.
//
//   tests/support/session.sh <build>/bench/history/bench_zipwriter [MiB] [runs]
// The files are written once into a temporary folder (the page cache then
// holds them for both writers alike); archives go beside them and are
// removed after each run.
#include "history/zipwriter.h"
#include "bench/support/benchsupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace tessary;

namespace {

qint64 residentKiB()
{
    return bench::statusKb("VmRSS:");
}

using tessary::bench::median;

// A noise PNG (it does not compress) of about `bytes`.
QByteArray noisePng(qint64 bytes, quint32 seed)
{
    const int side = int(std::sqrt(double(bytes) / 3.0));
    QImage img(side, side, QImage::Format_RGB888);
    QRandomGenerator gen(seed);
    for (int y = 0; y < side; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < side * 3; ++x)
            line[x] = uchar(gen.generate());
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG", 0);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::isolateUserFolders();
    QCoreApplication app(argc, argv);
    const qint64 totalMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 2048;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    QTemporaryDir dir(QStringLiteral("/var/tmp/bench-zip-XXXXXX"));
    QDir files(dir.filePath(QStringLiteral("shots")));
    files.mkpath(QStringLiteral("."));

    // 8 distinct 8 MiB PNGs, copied to reach the total.
    const qint64 each = 8LL << 20;
    QList<QByteArray> distinct;
    for (int i = 0; i < 8; ++i)
        distinct << noisePng(each, quint32(i + 1));
    QStringList names;
    qint64 total = 0;
    for (int i = 0; total < (totalMiB << 20); ++i) {
        const QString name = QStringLiteral("Tessary_Region_%1.png").arg(i, 4, 10, QLatin1Char('0'));
        QFile f(files.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(distinct[i % distinct.size()]);
        total += f.size();
        names << name;
    }
    std::printf("%lld files, %.1f MiB of PNG\n", qlonglong(names.size()), total / 1048576.0);

    const QString archive = dir.filePath(QStringLiteral("out.zip"));
    QList<double> ours;
    QList<double> theirs;
    for (int r = 0; r < runs; ++r) {
        {
            QElapsedTimer t;
            t.start();
            ZipWriter zip(archive);
            for (const QString& n : names)
                zip.addFile(files.filePath(n), QStringLiteral("shots/") + n);
            zip.close();
            ours << t.nsecsElapsed() / 1e9;
        }
        QFile::remove(archive);
        {
            QProcess zip;
            zip.setWorkingDirectory(dir.path());
            QStringList args{QStringLiteral("-0"), QStringLiteral("-q"), archive};
            for (const QString& n : names)
                args << QStringLiteral("shots/") + n;
            QElapsedTimer t;
            t.start();
            zip.start(QStringLiteral("zip"), args);
            zip.waitForFinished(-1);
            theirs << t.nsecsElapsed() / 1e9;
        }
        QFile::remove(archive);
        std::printf("run %d: ZipWriter %.2f s, zip -0 %.2f s\n", r + 1, ours.last(), theirs.last());
    }
    std::printf("median: ZipWriter %.2f s (%.0f MiB/s), zip -0 -q %.2f s; ratio %.2f (target <= 1.20)\n",
                median(ours), total / 1048576.0 / median(ours), median(theirs), median(ours) / median(theirs));
    files.removeRecursively();

    // Resident memory while one 1 GiB entry is written (sparse source).
    const QString big = dir.filePath(QStringLiteral("big.raw"));
    {
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        f.resize(1LL << 30);
    }
    const qint64 before = residentKiB();
    qint64 peak = before;
    {
        ZipWriter zip(archive);
        zip.setProgressCallback([&peak](qint64) { peak = std::max(peak, residentKiB()); });
        zip.addFile(big, QStringLiteral("big.raw"));
        zip.close();
    }
    std::printf("1 GiB entry: resident memory %lld KiB before, peak %lld KiB, growth %.1f MiB (target < 32)\n",
                qlonglong(before), qlonglong(peak), (peak - before) / 1024.0);
    QFile::remove(archive);
    QFile::remove(big);
    return 0;
}
