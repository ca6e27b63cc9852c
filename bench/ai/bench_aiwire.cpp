// Cutting and parsing a streamed AI answer: our event cutter with the
// Anthropic adapter against eventsource-parser with JSON.parse (npm, run by
// node in the same run), over a recorded 64 MiB stream of small deltas in
// 1400-byte reads; then one 16 MiB line fed the same way, and peak memory.
//
//     bench_aiwire [runs]
//
// The npm peers come from the build folder (ctest -R ai_npm_peers installs them).
#include "ai/aiprovider.h"
#include "ai/ssecutter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

constexpr qsizetype kReadSize = 1400;

QByteArray smallDeltaStream(qsizetype target)
{
    static const char* const words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ",
                                        "a ", "lazy ", "dog, ", "然后 ", "继续。"};
    QByteArray out;
    out.reserve(target + 4096);
    out += "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"usage\":{\"input_tokens\":10}}}\n\n";
    int i = 0;
    while (out.size() < target) {
        out += "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
               "\"delta\":{\"type\":\"text_delta\",\"text\":\"";
        out += words[i % 11];
        out += words[(i * 7 + 3) % 11];
        out += "\"}}\n\n";
        ++i;
    }
    return out;
}

QByteArray hugeLineStream(qsizetype lineBytes)
{
    QByteArray out = "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
                     "\"delta\":{\"type\":\"text_delta\",\"text\":\"";
    out += QByteArray(lineBytes, 'x');
    out += "\"}}\n\nevent: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
    return out;
}

struct Run {
    double ms = 0;
    qsizetype textChars = 0;
    qsizetype maxPending = 0;
};

Run ours(const QByteArray& bytes)
{
    AnthropicProvider provider;
    AiSseParseContext ctx;
    SseCutter cutter;
    Run r;
    QElapsedTimer t;
    t.start();
    auto onChunk = [&](const AiChunk& c) { r.textChars += c.text.size(); };
    auto onDone = [] {};
    auto onEvent = [&](const SseCutter::Event& e) {
        provider.parseSseFrame(e.data, ctx, onChunk, onDone);
    };
    for (qsizetype i = 0; i < bytes.size(); i += kReadSize) {
        cutter.feed(bytes.constData() + i, std::min(kReadSize, bytes.size() - i), onEvent);
        r.maxPending = std::max(r.maxPending, cutter.pendingBytes());
    }
    r.ms = double(t.nsecsElapsed()) / 1e6;
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QJsonObject peer(const QString& file, int runs, QString* error)
{
    const QString dir = QStringLiteral(TESSARY_AI_NODE_DIR);
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("node"), {dir + QStringLiteral("/aiclients.mjs"), QStringLiteral("bench"),
                                     file, QString::number(kReadSize), QString::number(runs)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

long peakRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const long rssStart = peakRssKiB();

    const QByteArray small = smallDeltaStream(qsizetype(64) * 1024 * 1024);
    const QByteArray huge = hugeLineStream(qsizetype(16) * 1024 * 1024);
    const QString smallFile = dir.filePath(QStringLiteral("small.sse"));
    const QString hugeFile = dir.filePath(QStringLiteral("huge.sse"));
    for (const auto& [path, bytes] : {std::pair{smallFile, small}, std::pair{hugeFile, huge}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const long rssInputs = peakRssKiB();

    std::vector<double> smallMs, hugeMs;
    Run last;
    qsizetype hugePending = 0;
    for (int i = 0; i < runs; ++i) {
        last = ours(small);
        smallMs.push_back(last.ms);
        const Run h = ours(huge);
        hugeMs.push_back(h.ms);
        hugePending = h.maxPending;
    }
    const long rssOurs = peakRssKiB();

    QString error;
    const QJsonObject peerSmall = peer(smallFile, runs, &error);
    const QJsonObject peerHuge = error.isEmpty() ? peer(hugeFile, runs, &error) : QJsonObject();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "eventsource-parser run failed (are the npm peers installed?): %s\n",
                     qPrintable(error));
        return 1;
    }

    const double oursSmall = median(smallMs);
    const double oursHuge = median(hugeMs);
    const double peerSmallMs = peerSmall.value("medianMs").toDouble();
    const double peerHugeMs = peerHuge.value("medianMs").toDouble();
    // Per byte: the 16 MiB line against a quarter of the 64 MiB stream.
    const double perByteSmall = oursSmall / double(small.size());
    const double perByteHuge = oursHuge / double(huge.size());

    std::printf("stream of small deltas: %.1f MiB, %lld reads of %lld bytes, %d runs\n",
                small.size() / 1048576.0, (long long)((small.size() + kReadSize - 1) / kReadSize),
                (long long)kReadSize, runs);
    std::printf("  ours (cutter + adapter)          median %8.1f ms  (%lld text chars)\n", oursSmall,
                (long long)last.textChars);
    std::printf("  eventsource-parser + JSON.parse  median %8.1f ms  (%lld text chars)\n",
                peerSmallMs, (long long)peerSmall.value("textChars").toDouble());
    std::printf("  ratio ours / peer                %.2f  (at most 1.00 wanted)\n",
                oursSmall / peerSmallMs);
    std::printf("one 16 MiB line in the same reads:\n");
    std::printf("  ours                             median %8.1f ms\n", oursHuge);
    std::printf("  eventsource-parser + JSON.parse  median %8.1f ms\n", peerHugeMs);
    std::printf("  linearity: time per byte, line / small deltas  %.2f  (at most 2.00 wanted)\n",
                perByteHuge / perByteSmall);
    std::printf("  largest unfinished event held    %.1f MiB\n", hugePending / 1048576.0);
    std::printf("peak memory (max RSS):\n");
    std::printf("  at start %.1f MiB, with both inputs in memory %.1f MiB, after our runs %.1f MiB"
                " (+%.1f MiB for cutting and parsing)\n",
                rssStart / 1024.0, rssInputs / 1024.0, rssOurs / 1024.0,
                (rssOurs - rssInputs) / 1024.0);
    std::printf("  node peer process peak %.1f MiB\n",
                std::max(peerSmall.value("peakRssBytes").toDouble(),
                         peerHuge.value("peakRssBytes").toDouble()) / 1048576.0);
    return 0;
}
