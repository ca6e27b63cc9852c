// Cutting and parsing a streamed AI answer: our event cutter with the
// Anthropic adapter against eventsource-parser with JSON.parse (npm, run by
// node in the same run), over a recorded 64 MiB stream of small deltas in
// 1400-byte reads; then one 16 MiB line fed the same way, and peak memory.
//
//     bench_aiwire [runs] [--profile-ours]
//
// The npm peers come from the build folder (ctest -R ai_npm_peers installs them).
#include "bench/support/benchsupport.h"
#include "ai/aiprovider.h"
#include "ai/ssecutter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace tessary;

namespace {

// Used for both sides: it is the default read size in ours() and the step in cutOnly(), and peer()
// passes it to the node script as an argument.
constexpr qsizetype kReadSize = 1400;

// Appends whole events until the target is reached, so the result ends on a complete event and is
// at least `target` bytes long, overshooting by less than one event. The text depends only on the
// loop counter, so every call with the same target gives the same bytes.
QByteArray smallDeltaStream(qsizetype target)
{
    static const char* const words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ",
                                        "a ", "lazy ", "dog, ", "然后 ", "继续。"};
    QByteArray out;
    // The extra 4096 bytes cover the opening event and the overshoot of the last delta, so the
    // buffer does not have to grow while it is filled.
    out.reserve(target + 4096);
    out += "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"usage\":{\"input_tokens\":10}}}\n\n";
    int i = 0;
    while (out.size() < target) {
        out += "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
               "\"delta\":{\"type\":\"text_delta\",\"text\":\"";
        // The 11 must match the length of `words`. Event 0 takes words 0 and 3 (the, fox), event 1
        // takes words 1 and 10. Some words are three-byte UTF-8 characters, so reads cut at fixed
        // offsets can end in the middle of a character as well as in the middle of an event.
        out += words[i % 11];
        out += words[(i * 7 + 3) % 11];
        out += "\"}}\n\n";
        ++i;
    }
    return out;
}

// The same text in the Responses protocol's shape, whose events all go
// through the JSON parser.
QByteArray responsesDeltaStream(qsizetype target)
{
    static const char* const words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ",
                                        "a ", "lazy ", "dog, ", "然后 ", "继续。"};
    QByteArray out;
    out.reserve(target + 4096);
    int i = 0;
    while (out.size() < target) {
        out += "event: response.output_text.delta\ndata: {\"type\":\"response.output_text.delta\","
               "\"sequence_number\":";
        // The running number makes events differ from each other even when the word pair repeats,
        // which it does every 11 events.
        out += QByteArray::number(i);
        out += ",\"item_id\":\"msg_1\",\"output_index\":0,\"content_index\":0,\"delta\":\"";
        out += words[i % 11];
        out += words[(i * 7 + 3) % 11];
        out += "\",\"logprobs\":[]}\n\n";
        ++i;
    }
    return out;
}

// `lineBytes` counts only the filler; the data line itself is longer by the JSON around it. The
// filler holds no line feed, so in 1400-byte reads a 16 MiB line stays unfinished for almost
// 12,000 feeds before its end arrives.
QByteArray hugeLineStream(qsizetype lineBytes)
{
    QByteArray out = "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
                     "\"delta\":{\"type\":\"text_delta\",\"text\":\"";
    out += QByteArray(lineBytes, 'x');
    out += "\"}}\n\nevent: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
    return out;
}

// Result of one pass through ours(). `textChars` adds up the sizes of the delivered text chunks,
// for comparison with the peer's count; `maxPending` is in bytes.
struct Run {
    double ms = 0;
    qsizetype textChars = 0;
    qsizetype maxPending = 0;
};

using tessary::bench::median;

// Cutting alone, without the adapter, to see where the time goes.
double cutOnly(const QByteArray& bytes)
{
    SseCutter cutter;
    qsizetype dataBytes = 0;
    QElapsedTimer t;
    t.start();
    auto onEvent = [&](const SseCutter::Event& e) { dataBytes += e.data.size(); };
    for (qsizetype i = 0; i < bytes.size(); i += kReadSize) {
        // The constructor taking a pointer and a size copies the bytes, so allocation and copy are
        // part of the measured time here just as in ours(), and the two figures can be compared.
        // The minimum shortens the last read.
        const QByteArray read(bytes.constData() + i, std::min(kReadSize, bytes.size() - i));
        cutter.feed(read, onEvent);
    }
    // Sizes are never negative, so this adds 0; it makes the returned value depend on the sum,
    // which gives the callback's work a use.
    return double(t.nsecsElapsed()) / 1e6 + (dataBytes < 0 ? 1 : 0);
}

// Each call starts with a new parse context and a new cutter, so nothing carries over between
// runs. The cutter calls onEvent for an event, which hands its data to the provider, which reports
// text through onChunk. The default provider is a temporary that lives until the call's full
// expression ends, long enough for the reference. `readSize` must be above 0 or the loop would not
// advance.
Run ours(const QByteArray& bytes, const IAiProvider& provider = AnthropicProvider(),
         qsizetype readSize = kReadSize)
{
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
    for (qsizetype i = 0; i < bytes.size(); i += readSize) {
        // Each read arrives in a buffer of its own, as the network reply hands it over.
        const QByteArray read(bytes.constData() + i, std::min(readSize, bytes.size() - i));
        cutter.feed(read, onEvent);
        // Sampled after each feed, so it shows what is carried over to the next read, not a peak
        // reached inside feed().
        r.maxPending = std::max(r.maxPending, cutter.pendingBytes());
    }
    r.ms = double(t.nsecsElapsed()) / 1e6;
    return r;
}

// Runs the node script on one file and returns the object it prints. Its times are the script's
// own; nothing here times the process, so starting node is not added on this side.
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
    // The whole standard output is parsed as one JSON document, so the script must print nothing
    // else there.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A high-water mark that never falls: the difference between two calls shows only growth beyond
// the earlier peak, not memory in use. Linux reports it in KiB.
long peakRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A count for the whole process since it started, so callers take the difference around the work
// they measure.
long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// What a first touch of a fresh page costs on this machine (virtual machines
// can take tens of microseconds), measured on a fresh 16 MiB block.
double microsecondsPerFault()
{
    std::vector<double> v;
    for (int i = 0; i < 3; ++i) {
        const size_t size = size_t(16) * 1024 * 1024;
        // Anonymous pages get their memory on first write, so the memset below causes the faults.
        // A block from the heap might be reused and already mapped.
        void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            return 0.0;
        const long f0 = minorFaults();
        QElapsedTimer t;
        t.start();
        std::memset(block, 'a' + i, size);
        const double us = double(t.nsecsElapsed()) / 1e3;
        // Divides by the faults counted, not by an assumed page count, since the kernel may map
        // larger pages and fault less often. The time includes the filling itself.
        const long f = minorFaults() - f0;
        munmap(block, size);
        v.push_back(f > 0 ? us / double(f) : 0.0);
    }
    return median(v);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1 run. The profiling flag is looked
    // for only as the second argument, so a run count goes before it.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (argc > 2 && QByteArray(argv[2]) == "--profile-ours") {
        // Only our side of the small-delta stream, for a profiler.
        const QByteArray small = smallDeltaStream(qsizetype(64) * 1024 * 1024);
        for (int i = 0; i < runs; ++i)
            std::printf("%.1f ms\n", ours(small).ms);
        return 0;
    }
    // Deletes the folder and the streams in it when main returns, so it has to outlive every
    // peer() call.
    QTemporaryDir dir;
    const long rssStart = peakRssKiB();

    const QByteArray small = smallDeltaStream(qsizetype(64) * 1024 * 1024);
    const QByteArray huge = hugeLineStream(qsizetype(16) * 1024 * 1024);
    const QString smallFile = dir.filePath(QStringLiteral("small.sse"));
    const QString hugeFile = dir.filePath(QStringLiteral("huge.sse"));
    const QByteArray responses = responsesDeltaStream(qsizetype(64) * 1024 * 1024);
    const QString responsesFile = dir.filePath(QStringLiteral("responses.sse"));
    // The pairs share the arrays' data through Qt's implicit sharing, so the streams are not
    // duplicated in memory. Each file is closed at the end of its round, before node opens it.
    for (const auto& [path, bytes] : {std::pair{smallFile, small}, std::pair{hugeFile, huge},
                                      std::pair{responsesFile, responses}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // Taken once all the inputs exist, so that later growth of the peak comes from the runs and
    // not from building the streams.
    const long rssInputs = peakRssKiB();

    // Rounds alternate between us and the peer, so a change in the machine's
    // load during the run falls on both sides alike.
    std::vector<double> smallMs, hugeMs, smallCut, hugeCut, hugeFaults;
    std::vector<double> peerSmallRuns, peerHugeRuns, respMs, peerRespRuns, hugeWholeMs;
    const OpenAiResponsesProvider responsesAdapter;
    double peerPeakRss = 0;
    Run last;
    qsizetype hugePending = 0;
    QString error;
    for (int i = 0; i < runs; ++i) {
        last = ours(small);
        smallMs.push_back(last.ms);
        const long f0 = minorFaults();
        const Run h = ours(huge);
        hugeFaults.push_back(double(minorFaults() - f0));
        hugeMs.push_back(h.ms);
        // The same bytes in a single feed, as the baseline for the linearity figure.
        hugeWholeMs.push_back(ours(huge, AnthropicProvider(), huge.size()).ms);
        hugePending = h.maxPending;
        respMs.push_back(ours(responses, responsesAdapter).ms);
        smallCut.push_back(cutOnly(small));
        hugeCut.push_back(cutOnly(huge));
        // Each peer call does 3 runs inside node and reports their median; the final figure is the
        // median of those medians over the rounds. Once an error text is set, the remaining peers
        // are skipped, so the first message is the one printed.
        const QJsonObject ps = peer(smallFile, 3, &error);
        const QJsonObject ph = error.isEmpty() ? peer(hugeFile, 3, &error) : QJsonObject();
        const QJsonObject pr = error.isEmpty() ? peer(responsesFile, 3, &error) : QJsonObject();
        if (!error.isEmpty()) {
            std::fprintf(stderr, "eventsource-parser run failed (are the npm peers installed?): %s\n",
                         qPrintable(error));
            return 1;
        }
        peerSmallRuns.push_back(ps.value("medianMs").toDouble());
        peerHugeRuns.push_back(ph.value("medianMs").toDouble());
        peerRespRuns.push_back(pr.value("medianMs").toDouble());
        peerPeakRss = std::max({peerPeakRss, ps.value("peakRssBytes").toDouble(),
                                ph.value("peakRssBytes").toDouble()});
        // Printed once for the reader to see that both sides extracted the same amount of text;
        // the program does not compare the two numbers.
        if (i == 0)
            std::printf("(peer text chars %lld, ours %lld)\n",
                        (long long)ps.value("textChars").toDouble(), (long long)last.textChars);
    }
    // Covers this process only, as node runs as a child. It is read before microsecondsPerFault(),
    // whose 16 MiB block would otherwise count towards our peak.
    const long rssOurs = peakRssKiB();

    const double oursSmall = median(smallMs);
    const double oursHuge = median(hugeMs);
    const double peerSmallMs = median(peerSmallRuns);
    const double peerHugeMs = median(peerHugeRuns);
    // Per byte: the 16 MiB line against the stream whose events all go
    // through the JSON parser.
    const double perByteSmall = median(respMs) / double(responses.size());
    // The streams differ in size, so times are divided by bytes first: 400 ms for 64 MiB and 100
    // ms for 16 MiB would give a ratio of 1.
    const double perByteHuge = oursHuge / double(huge.size());

    std::printf("stream of small deltas: %.1f MiB, %lld reads of %lld bytes, %d runs\n",
                small.size() / 1048576.0, (long long)((small.size() + kReadSize - 1) / kReadSize),
                (long long)kReadSize, runs);
    std::printf("  ours (cutter + adapter)          median %8.1f ms\n", oursSmall);
    std::printf("  eventsource-parser + JSON.parse  median %8.1f ms\n", peerSmallMs);
    std::printf("  ratio ours / peer                %.2f  (at most 1.00 wanted)\n",
                oursSmall / peerSmallMs);
    std::printf("the same in the Responses shape (every event through the JSON parser):\n");
    std::printf("  ours %.1f ms, peer %.1f ms, ratio %.2f\n", median(respMs), median(peerRespRuns),
                median(respMs) / median(peerRespRuns));
    std::printf("one 16 MiB line in the same reads:\n");
    std::printf("  ours                             median %8.1f ms\n", oursHuge);
    std::printf("  eventsource-parser + JSON.parse  median %8.1f ms\n", peerHugeMs);
    std::printf("  the same line in one read        median %8.1f ms\n", median(hugeWholeMs));
    // Near 1.00 means that splitting the line costs almost nothing. A cutter that rescanned the
    // held bytes on every read would do work growing with the square of the line length, and this
    // ratio would climb.
    std::printf("  linearity: 1400-byte reads / one read           %.2f  (at most 2.00 wanted)\n",
                oursHuge / median(hugeWholeMs));
    std::printf("  time per byte, line / parsed small deltas       %.2f\n", perByteHuge / perByteSmall);
    const double usPerFault = microsecondsPerFault();
    // An estimate, faults times cost per fault, divided by 1000 to turn microseconds into
    // milliseconds: 8000 faults at 0.5 us make 4 ms.
    std::printf("  page faults in one line run      %.0f, at %.1f us each here = %.0f ms of it\n",
                median(hugeFaults), usPerFault, median(hugeFaults) * usPerFault / 1000.0);
    std::printf("cutting alone (no JSON): small deltas %.1f ms, 16 MiB line %.1f ms\n",
                median(smallCut), median(hugeCut));
    std::printf("  largest unfinished event held    %.1f MiB\n", hugePending / 1048576.0);
    std::printf("peak memory (max RSS):\n");
    std::printf("  at start %.1f MiB, with both inputs in memory %.1f MiB, after our runs %.1f MiB"
                " (+%.1f MiB for cutting and parsing)\n",
                rssStart / 1024.0, rssInputs / 1024.0, rssOurs / 1024.0,
                (rssOurs - rssInputs) / 1024.0);
    // The peer reports bytes, hence the division by 1048576, while our own figures above are in
    // KiB and are divided by 1024.
    std::printf("  node peer process peak %.1f MiB\n", peerPeakRss / 1048576.0);
    // The wanted ratios are only printed; missing them does not change the exit status.
    return 0;
}
