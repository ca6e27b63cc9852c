#pragma once

// Shared by the recording service tests: gifski on or off the PATH, a
// recording driven to an exact frame count, the times of its frames, frames
// of a GIF as pictures.

#include "core/configmanager.h"
#include "recording/recordingservice.h"
#include "tests/recording/gifpeers.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace tessary::test::rec {

inline QString originalPath()
{
    static const QString path = qEnvironmentVariable("PATH");
    return path;
}

// PATH without any gifski, or with the given folder in front.
inline void useGifskiFolder(const QString& folder)
{
    const QString base = originalPath();
    qputenv("PATH", (folder.isEmpty() ? base : folder + QLatin1Char(':') + base).toLocal8Bit());
}

// The real gifski that the build fetched; fails the calling test when absent.
inline QString realGifskiFolder()
{
#ifdef TESSARY_GIFSKI_DIR
    const QString dir = QStringLiteral(TESSARY_GIFSKI_DIR);
#else
    const QString dir;
#endif
    if (!QFileInfo(dir + QStringLiteral("/gifski")).isExecutable())
        qWarning("the real gifski is missing in %s (the build target tessary_test_gifski fetches it)",
                 qPrintable(dir));
    return dir;
}

// A folder holding tests/support/fake-gifski under the name gifski.
inline QString fakeGifskiFolder(const QString& under, bool executable = true)
{
    QDir().mkpath(under);
    const QString target = under + QStringLiteral("/gifski");
    QFile::remove(target);
    QFile::copy(QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/fake-gifski"), target);
    QFile::setPermissions(target, executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner
                                             : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return under;
}

// A grabber that shows one solid colour per grab, so every frame tells which
// tick made it; the screen is `screen` logical pixels at `ratio`.
struct CountingGrabber {
    QRect screen = QRect(0, 0, 1920, 1080);
    double ratio = 1.0;
    int grabs = 0;
    int calls = 0;  // also those answered with nothing
    bool null = false;
    static QColor colourOf(int n) { return QColor::fromHsv((n * 37) % 360, 255, 255); }
    ScreenGrab operator()(const QPoint&)
    {
        ++calls;
        ScreenGrab g;
        g.geometry = screen;
        g.devicePixelRatio = ratio;
        if (null)
            return g;
        g.image = QImage(int(screen.width() * ratio), int(screen.height() * ratio), QImage::Format_RGB32);
        g.image.fill(colourOf(grabs++));
        return g;
    }
};

// Runs a recording until it has `frames` frames and stops it.
inline bool recordFrames(RecordingService& svc, const QRect& region, const QString& out, int frames)
{
    QMetaObject::Connection c = QObject::connect(&svc, &RecordingService::recordingProgress, &svc,
                                                 [&svc, frames](int n, int) {
                                                     if (n >= frames)
                                                         svc.stop();
                                                 });
    if (!svc.start(region, out)) {
        QObject::disconnect(c);
        return false;
    }
    const bool stopped = QTest::qWaitFor([&svc] { return !svc.isRecording(); }, 120000);
    QObject::disconnect(c);
    return stopped;
}

// The recording time of every frame as the service reports it, and the
// wall-clock time of the report: what a test compares the file's delays and
// the measured rate with, however late a loaded machine's ticks come.
struct FrameTimes {
    QList<int> recorded;  // ms of recording time, one per frame
    QList<qint64> wall;   // ms since this was made
    QElapsedTimer clock;
    QMetaObject::Connection connection;

    explicit FrameTimes(RecordingService& svc)
    {
        clock.start();
        connection = QObject::connect(&svc, &RecordingService::recordingProgress, &svc, [this](int frames, int t) {
            if (frames > recorded.size()) {
                recorded.append(t);
                wall.append(clock.elapsed());
            }
        });
    }
    ~FrameTimes() { QObject::disconnect(connection); }
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    // Frames per second over the recording time of the last frame.
    double pace() const
    {
        return recorded.isEmpty() || recorded.last() <= 0 ? 0.0 : recorded.size() * 1000.0 / recorded.last();
    }
};

// Frame `index` of a GIF as a picture, through ImageMagick.
inline QImage gifFrame(const QString& gif, int index, const QString& scratch)
{
    const QString png = scratch + QStringLiteral("/frame-%1.png").arg(index);
    QFile::remove(png);
    if (runProgram(QStringLiteral("convert"), {QStringLiteral("%1[%2]").arg(gif).arg(index),
                                               QStringLiteral("+repage"), png},
                   nullptr, nullptr, gif::kPeerTimeoutMs) != 0)
        return {};
    return QImage(png);
}

}  // namespace tessary::test::rec
