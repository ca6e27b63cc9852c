// A 2 MB answer through the whole chat window: streamed by the local AI
// server (tests/support/aiserver.py) as Anthropic Messages deltas, shown in
// the live turn card, finished, stored, and the conversation opened again.
// Per run: the time from sending to the end of the turn, the time to reopen
// the conversation until it is laid out and painted, and the longest stall
// of the GUI thread meanwhile (the largest gap between ticks of a 5 ms timer,
// less the 5 ms). Medians of [runs] (7) runs.
//
// Beside it, in the same run, the same stream through the same transport
// into Qt's own lazily laid-out plain text view (QPlainTextEdit, appended
// every 50 ms as the card refreshes) and the same text set into it to
// "reopen": the cost of showing 2 MB at all; the ratios compare the two.
//
// Then once, a service that floods 1 GiB of ordinary deltas: the peak
// resident memory, how the turn ended, and the longest stall.
//
// Bounds: no stall over 100 ms, reopen under 2 s.
//
// Both shapes of answer: paragraphs, and one paragraph without a line feed.
//
//   tests/support/session.sh $BUILD/bench/ai/bench_longanswer [runs] [--no-peer] [--no-flood]
//                                                            [--paragraphs-only]

#include "ai/aiapiservice.h"
#include "ai/ui/aichatdialog.h"
#include "ai/ui/turncard.h"
#include "bench/support/benchsupport.h"
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "tests/ai/aiserverfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tessary;

namespace {

constexpr qsizetype kAnswerBytes = 2 * 1000 * 1000;
constexpr int kDeltaChars = 24;
constexpr int kTickMs = 5;

// Answer text, about 2 MB as UTF-8: Markdown paragraphs of Chinese and
// English with a list and a long line here and there; or the same words as
// one paragraph without a single line feed.
QString answerText(bool oneParagraph)
{
    const QString para = QStringLiteral(
        "这是一个很长的回答中的一段，用来看**长答案**的代价 with some English words in between, "
        "数字 12345 和 `code` 片段。第二句接着说下去，直到这一段结束。");
    QString text;
    int n = 0;
    while (text.toUtf8().size() < kAnswerBytes) {
        QString chunk;
        for (int i = 0; i < 200; ++i, ++n) {
            chunk += QStringLiteral("%1. ").arg(n) + para;
            if (oneParagraph) {
                chunk += QLatin1Char(' ');
                continue;
            }
            chunk += n % 7 == 0 ? QStringLiteral("\n- 列表项 %1\n- 另一项\n\n").arg(n) : QStringLiteral("\n\n");
            if (n % 97 == 0)
                chunk += QStringLiteral("https://example.com/") + QString(600, QLatin1Char('a')) + QStringLiteral("\n\n");
        }
        text += chunk;
    }
    return text;
}

QByteArray sse(const char* event, const QJsonObject& data)
{
    return QByteArray("event: ") + event + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

QByteArray anthropicStream(const QString& text)
{
    QByteArray out = sse("message_start", {{"type", "message_start"},
                                           {"message", QJsonObject{{"usage", QJsonObject{{"input_tokens", 10}}}}}});
    out += sse("content_block_start", {{"type", "content_block_start"}, {"index", 0},
                                       {"content_block", QJsonObject{{"type", "text"}, {"text", ""}}}});
    for (qsizetype i = 0; i < text.size(); i += kDeltaChars) {
        qsizetype n = std::min<qsizetype>(kDeltaChars, text.size() - i);
        if (i + n < text.size() && text.at(i + n - 1).isHighSurrogate())
            ++n;
        out += sse("content_block_delta",
                   {{"type", "content_block_delta"}, {"index", 0},
                    {"delta", QJsonObject{{"type", "text_delta"}, {"text", text.mid(i, n)}}}});
        i += n - kDeltaChars;
    }
    out += sse("content_block_stop", {{"type", "content_block_stop"}, {"index", 0}});
    out += sse("message_delta", {{"type", "message_delta"},
                                 {"delta", QJsonObject{{"stop_reason", "end_turn"}}},
                                 {"usage", QJsonObject{{"output_tokens", 1000}}}});
    out += sse("message_stop", {{"type", "message_stop"}});
    return out;
}

// The longest gap between the ticks of a fast timer, while it runs.
class StallWatch {
public:
    StallWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_worst = std::max(m_worst, m_since.restart());
            m_peakRss = std::max(m_peakRss, test::residentBytes());
        });
        m_timer.setTimerType(Qt::PreciseTimer);
    }
    void start()
    {
        m_worst = 0;
        m_since.start();
        m_timer.start(kTickMs);
    }
    // Milliseconds beyond the tick.
    double stop()
    {
        m_timer.stop();
        m_worst = std::max(m_worst, m_since.elapsed());
        return std::max<qint64>(0, m_worst - kTickMs);
    }
    qint64 peakRss() const { return m_peakRss; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_worst = 0;
    qint64 m_peakRss = 0;
};

struct Figures {
    double doneMs = 0;
    double streamStall = 0;
    double reopenMs = 0;
    double reopenStall = 0;
    int pieces = 0;  // the reopened answer's pieces, and how many were laid out
    int built = 0;
};

void scriptAnswer(test::AiServerFixture& server, const QByteArray& body)
{
    server.script(QJsonObject{{"body", QString::fromUtf8(body)},
                              {"split_every", 16384},
                              {"headers", QJsonObject{{"Content-Type", "text/event-stream"}}}});
}

Figures runCard(AiChatDialog& dlg, test::AiServerFixture& server, const QByteArray& body)
{
    Figures f;
    dlg.resetConversation();
    scriptAnswer(server, body);
    StallWatch watch;
    watch.start();
    QElapsedTimer t;
    t.start();
    dlg.sendText(QStringLiteral("write a very long answer"));
    bench::waitUntil([&dlg] { return dlg.sessionCount() == 0; }, 600000);
    // The finished answer laid out and painted once.
    dlg.grab();
    QCoreApplication::processEvents();
    f.doneMs = t.nsecsElapsed() / 1e6;
    f.streamStall = watch.stop();
    const qint64 conversation = dlg.currentConversationId();
    dlg.resetConversation();
    QCoreApplication::processEvents();

    watch.start();
    t.start();
    dlg.loadConversation(conversation);
    QCoreApplication::processEvents();
    dlg.grab();
    f.reopenMs = t.nsecsElapsed() / 1e6;
    // Settled: what a first look at it lays out later too.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    f.reopenStall = watch.stop();
    // Laid out only as far as seen: the pieces built after the reopening.
    for (AnswerText* piece : dlg.findChildren<AnswerText*>()) {
        ++f.pieces;
        f.built += piece->isBuiltForTesting() ? 1 : 0;
    }
    return f;
}

Figures runPeer(test::AiServerFixture& server, const QByteArray& body, const QString& text)
{
    Figures f;
    QPlainTextEdit view;
    view.setReadOnly(true);
    view.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view.resize(1000, 700);
    view.show();
    QCoreApplication::processEvents();
    scriptAnswer(server, body);
    QString pending;
    QTimer flush;
    flush.setSingleShot(true);
    flush.setInterval(50);
    QObject::connect(&flush, &QTimer::timeout, [&] {
        QTextCursor end(view.document());
        end.movePosition(QTextCursor::End);
        end.insertText(pending);
        pending.clear();
    });
    bool finished = false;
    AiRequest request;
    request.messages.append(AiMessage{AiMessage::User, QStringLiteral("write a very long answer"), {}});
    StallWatch watch;
    watch.start();
    QElapsedTimer t;
    t.start();
    AiApiService::instance().sendStreaming(
        request,
        [&](const AiChunk& chunk) {
            pending += chunk.text;
            if (!flush.isActive())
                flush.start();
            if (chunk.done)
                finished = true;
        },
        [&](const QString&) { finished = true; });
    bench::waitUntil([&] { return finished && AiApiService::instance().activeCount() == 0; }, 600000);
    flush.stop();
    QTextCursor end(view.document());
    end.movePosition(QTextCursor::End);
    end.insertText(pending);
    view.grab();
    QCoreApplication::processEvents();
    f.doneMs = t.nsecsElapsed() / 1e6;
    f.streamStall = watch.stop();

    view.clear();
    QCoreApplication::processEvents();
    watch.start();
    t.start();
    view.setPlainText(text);
    QCoreApplication::processEvents();
    view.grab();
    f.reopenMs = t.nsecsElapsed() / 1e6;
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    f.reopenStall = watch.stop();
    return f;
}

void printRow(const char* name, const std::vector<Figures>& runs)
{
    std::vector<double> done, stall, reopen, reopenStall;
    for (const Figures& f : runs) {
        done.push_back(f.doneMs);
        stall.push_back(f.streamStall);
        reopen.push_back(f.reopenMs);
        reopenStall.push_back(f.reopenStall);
    }
    std::printf("  %-10s done %8.0f ms  stall %6.0f ms | reopen %7.0f ms  stall %6.0f ms\n", name,
                bench::median(done), bench::median(stall), bench::median(reopen), bench::median(reopenStall));
}

double med(const std::vector<Figures>& runs, double Figures::*field)
{
    std::vector<double> v;
    for (const Figures& f : runs)
        v.push_back(f.*field);
    return bench::median(v);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::isolateUserFolders();
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 7;
    bool peer = true;
    bool flood = true;
    bool onlyParagraphs = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--no-peer"))
            peer = false;
        else if (arg == QLatin1String("--no-flood"))
            flood = false;
        else if (arg == QLatin1String("--paragraphs-only"))
            onlyParagraphs = true;
        else if (arg.toInt() > 0)
            runs = arg.toInt();
    }
    ConfigManager::instance().load();
    StorageService::instance().initialize();
    test::AiServerFixture server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    AiProfile profile;
    profile.id = QStringLiteral("bench");
    profile.name = QStringLiteral("bench");
    profile.preset = aiprofile::kCustomPresetKey;
    profile.provider = QStringLiteral("anthropic");
    profile.endpoint = server.base();
    profile.model = QStringLiteral("bench-model");
    ConfigManager::instance().setAiProfiles({profile});
    ConfigManager::instance().setActiveAiProfileId(profile.id);
    ConfigManager::instance().setAiProfileKey(profile.id, QStringLiteral("sk-bench"));

    AiChatDialog dlg;
    dlg.openEmpty();
    dlg.show();
    QCoreApplication::processEvents();

    bool ok = true;
    for (const bool oneParagraph : {false, true}) {
        if (oneParagraph && onlyParagraphs)
            break;
        const char* shape = oneParagraph ? "one paragraph" : "paragraphs";
        const QString text = answerText(oneParagraph);
        const QByteArray body = anthropicStream(text);
        std::printf("answer (%s): %lld bytes of UTF-8 (%lld characters), %lld bytes on the wire in %d-character deltas\n",
                    shape, qint64(text.toUtf8().size()), qint64(text.size()), qint64(body.size()), kDeltaChars);
        std::vector<Figures> card, plain;
        for (int run = 0; run < runs; ++run) {
            const Figures c = runCard(dlg, server, body);
            card.push_back(c);
            std::printf("run %d card : done %.0f ms, stall %.0f ms, reopen %.0f ms, stall %.0f ms, %d of %d pieces laid out\n",
                        run + 1, c.doneMs, c.streamStall, c.reopenMs, c.reopenStall, c.built, c.pieces);
            if (peer) {
                const Figures p = runPeer(server, body, text);
                plain.push_back(p);
                std::printf("run %d peer : done %.0f ms, stall %.0f ms, reopen %.0f ms, stall %.0f ms\n", run + 1,
                            p.doneMs, p.streamStall, p.reopenMs, p.reopenStall);
            }
        }
        std::printf("2 MB answer as %s, median of %d runs:\n", shape, runs);
        printRow("turn card", card);
        if (peer) {
            printRow("QPlainText", plain);
            std::printf("  ratio card/peer: done %.2f, reopen %.2f\n",
                        med(card, &Figures::doneMs) / med(plain, &Figures::doneMs),
                        med(card, &Figures::reopenMs) / med(plain, &Figures::reopenMs));
        }
        const double stall = std::max(med(card, &Figures::streamStall), med(card, &Figures::reopenStall));
        const double reopen = med(card, &Figures::reopenMs);
        std::printf("  bounds: longest stall %.0f ms %s 100 ms; reopen %.0f ms %s 2000 ms\n", stall,
                    stall <= 100 ? "within" : "OVER", reopen, reopen < 2000 ? "within" : "OVER");
        ok = ok && stall <= 100 && reopen < 2000;
    }

    if (flood) {
        dlg.resetConversation();
        server.script(QJsonObject{{"flood", QJsonObject{{"text", "flood "}, {"bytes", 1024.0 * 1024 * 1024}}}});
        const qint64 before = test::residentBytes();
        StallWatch watch;
        watch.start();
        QElapsedTimer t;
        t.start();
        dlg.sendText(QStringLiteral("flood"));
        // A build without a bound on the answer would read on for many
        // minutes: after two, the user's Stop ends it.
        const bool ended = bench::waitUntil([&dlg] { return dlg.sessionCount() == 0; }, 120000);
        if (!ended)
            dlg.onStopClicked();
        const double ms = t.nsecsElapsed() / 1e6;
        const double floodStall = watch.stop();
        const TurnCard* last = dlg.turnCards().isEmpty() ? nullptr : dlg.turnCards().last();
        std::printf("1 GiB flood of 6-character deltas: %s after %.1f s; resident %lld MiB before, peak %lld MiB; "
                    "longest stall %.0f ms\n",
                    ended ? qPrintable(last ? last->statusText() : QStringLiteral("ended")) : "stopped by the user",
                    ms / 1000, qint64(before >> 20), qint64(std::max(before, watch.peakRss()) >> 20), floodStall);
        if (last && !last->record().error.isEmpty())
            std::printf("  %s\n", qPrintable(last->record().error.section(QLatin1Char('\n'), 0, 0)));
    }
    return ok ? 0 : 1;
}
