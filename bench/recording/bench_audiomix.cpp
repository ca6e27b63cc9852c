// 60 s of system sound (48 kHz stereo) and microphone (44.1 kHz mono) test
// tones, made by sox, pushed through AudioMixer in 10 ms blocks, the mix
// through AudioGain (automatic), beside sox resampling the microphone and
// mixing it with the system sound ("sox -m") in the same run. Prints the
// median of 7 runs of each and the ratio.
#include "bench/support/benchsupport.h"
#include "recording/audiogain.h"
#include "recording/audiomixer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

// Headerless files carry no rate, channel count or sample format, so sox must get these options
// directly before every raw file name, input or output.
QStringList raw(int rate, int channels)
{
    return {"-t", "raw", "-r", QString::number(rate), "-c", QString::number(channels), "-b", "16", "-e", "signed-integer"};
}

// A sox that cannot start, runs past 120 s, crashes or exits non-zero gives false alike.
bool sox(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("sox"), args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using tessary::bench::median;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString sys = dir.filePath("sys.raw"), mic = dir.filePath("mic.raw"), out = dir.filePath("out.raw");
    if (!sox(QStringList{"-n"} + raw(48000, 2) + QStringList{sys, "synth", "60", "sine", "440", "vol", "-20dB"}) ||
        !sox(QStringList{"-n"} + raw(44100, 1) + QStringList{mic, "synth", "60", "sine", "1000", "vol", "-20dB"})) {
        std::fprintf(stderr, "sox is needed\n");
        return 1;
    }
    const QByteArray a = readAll(sys), b = readAll(mic);
    // Ten milliseconds at 16 bits: 480 frames x 2 channels x 2 bytes = 1920 bytes, and 441 frames
    // x 1 channel x 2 bytes = 882 bytes. 6000 such blocks make the 60 s that sox wrote.
    const int blockA = 480 * 4, blockB = 441 * 2;
    const int blocks = 6000;

    std::vector<double> ours, theirs;
    qint64 emitted = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        t.start();
        // Both objects are new in each run, so no gain or buffered sound carries over. Building
        // them is part of the measured time.
        AudioMixer mixer({48000, 2}, {44100, 1});
        AudioGain gain;
        emitted = 0;
        for (int i = 0; i < blocks; ++i) {
            // Time stamps are in microseconds: block 3 starts at 30000, 30 ms in. Both inputs of a
            // block get the same stamp.
            const qint64 pts = qint64(i) * 10000;
            for (int input = 0; input < 2; ++input) {
                QByteArray mixed = input == 0 ? mixer.push(0, a.mid(i * blockA, blockA), pts, nullptr)
                                              : mixer.push(1, b.mid(i * blockB, blockB), pts, nullptr);
                // A push may give nothing back, so the gain runs only on blocks that hold sound.
                if (!mixed.isEmpty()) {
                    gain.process(mixed);
                    emitted += mixed.size();
                }
            }
        }
        QByteArray tail = mixer.flush(nullptr);
        gain.process(tail);
        emitted += tail.size();
        ours.push_back(t.nsecsElapsed() / 1e6);

        // The sox time includes starting the processes and the file reads and writes, whereas the
        // mixer's input was loaded beforehand.
        t.restart();
        // sox -m needs one rate: the microphone is resampled in a pipe.
        const QString piped = QStringLiteral("|sox %1 %2 -t sox - rate 48000 channels 2")
                                  .arg(raw(44100, 1).join(' '), mic);
        // The explicit -v 1 keeps sox from lowering each input when it mixes. Two tones at -20 dB
        // (0.1 each) peak at 0.2, and 6 dB more gives about 0.4, which does not clip.
        if (!sox(QStringList{"-m", "-v", "1"} + raw(48000, 2) + QStringList{sys, "-v", "1", "-t", "sox", piped} +
                 raw(48000, 2) + QStringList{out, "vol", "6dB"})) {
            std::fprintf(stderr, "sox -m failed\n");
            return 1;
        }
        theirs.push_back(t.nsecsElapsed() / 1e6);
        std::printf("run %d: AudioMixer+AudioGain %.1f ms, sox -m %.1f ms\n", run + 1, ours.back(), theirs.back());
        std::fflush(stdout);
    }
    // Each run overwrites the output, so this is the last run's size, as is emitted. A full 60 s
    // would be 48000 x 4 x 60 = 11520000 bytes.
    const qint64 soxBytes = QFileInfo(out).size();
    std::printf("60 s in 10 ms blocks: output %lld bytes (sox %lld)\n", (long long)emitted, (long long)soxBytes);
    std::printf("median AudioMixer+AudioGain %.1f ms, median sox -m %.1f ms, ratio ours/sox %.3f\n", median(ours),
                median(theirs), median(ours) / median(theirs));
    return 0;
}
