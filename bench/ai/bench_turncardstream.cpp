// A 30,000-character answer streamed in 4-character deltas into the live
// card of a shown chat window: the GUI time of each delta (the card's
// append, then the layout and paint it causes), reported for the last 1,000
// deltas as median and 99th percentile over three runs. Beside it, once, the
// same stream into a bare word-wrapped QLabel in a scroll area, the cost Qt
// itself sets for growing a plain-text label; the ratio compares the two.
// The 99th percentile must stay under 10 ms (a 100-deltas-per-second stream).
//
//   tests/support/session.sh $BUILD/bench/ai/bench_turncardstream

#include "ai/ui/aichatdialog.h"
#include "ai/ui/turncard.h"
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "bench/support/benchsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessary;

namespace {

constexpr int kChars = 30000;
constexpr int kDelta = 4;
constexpr int kTail = 1000;
constexpr int kRuns = 3;

QString answerText()
{
    // Chinese and Latin text with a line feed every so often, like an answer.
    const QString base = QStringLiteral("这是流式回答的一部分 with some English words, 数字 12345; ");
    QString text;
    int n = 0;
    while (text.size() < kChars) {
        text += base;
        if (++n % 6 == 0)
            text += QLatin1Char('\n');
    }
    return text.left(kChars);
}

struct Figures {
    double median = 0;
    double p99 = 0;
};

Figures measure(const std::function<void(const QString&)>& append)
{
    const QString text = answerText();
    std::vector<double> times;
    times.reserve(text.size() / kDelta + 1);
    QElapsedTimer t;
    for (int i = 0; i < text.size(); i += kDelta) {
        const QString piece = text.mid(i, kDelta);
        t.start();
        append(piece);
        QCoreApplication::processEvents();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::vector<double> tail(times.end() - std::min<size_t>(kTail, times.size()), times.end());
    std::sort(tail.begin(), tail.end());
    Figures f;
    f.median = tail[tail.size() / 2];
    f.p99 = tail[std::min(tail.size() - 1, size_t(tail.size() * 0.99))];
    return f;
}

Figures runCard()
{
    AiChatDialog dlg;
    dlg.openEmpty();
    dlg.show();
    QCoreApplication::processEvents();
    auto* column = dlg.messageColumn();
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    auto* card = new TurnCard(column);
    layout->insertWidget(std::max(0, layout->count() - 1), card);
    card->start(QStringLiteral("bench-model"));
    card->beginRound(1);
    dlg.scrollToBottom();
    QCoreApplication::processEvents();
    return measure([card](const QString& piece) { card->appendText(piece); });
}

Figures runPeer()
{
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* label = new QLabel;
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addStretch(0);
    area.setWidget(column);
    area.resize(1330, 830);
    area.show();
    QObject::connect(area.verticalScrollBar(), &QScrollBar::rangeChanged, &area,
                     [&area](int, int max) { area.verticalScrollBar()->setValue(max); });
    QCoreApplication::processEvents();
    QString shown;
    return measure([&](const QString& piece) {
        shown += piece;
        label->setText(shown);
    });
}

using tessary::bench::median;

}  // namespace

int main(int argc, char** argv)
{
    tessary::bench::isolateUserFolders();
    QApplication app(argc, argv);
    ConfigManager::instance().load();
    StorageService::instance().initialize();
    std::vector<double> cardMed, cardP99, peerMed, peerP99;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int run = 0; run < kRuns; ++run) {
        const Figures c = runCard();
        cardMed.push_back(c.median);
        cardP99.push_back(c.p99);
        std::printf("run %d: card median %.3f ms p99 %.3f ms\n", run + 1, c.median, c.p99);
    }
    // The bare label relays out the whole text on every delta, so it is slow
    // to run: once is enough for the comparison.
    const Figures p = runPeer();
    peerMed.push_back(p.median);
    peerP99.push_back(p.p99);
    std::printf("bare label: median %.3f ms p99 %.3f ms\n", p.median, p.p99);
    const double cm = median(cardMed), cp = median(cardP99), pm = median(peerMed), pp = median(peerP99);
    std::printf("30000 chars in %d-char deltas, last %d deltas, median of %d runs:\n", kDelta, kTail, kRuns);
    std::printf("  turn card : median %.3f ms, p99 %.3f ms\n", cm, cp);
    std::printf("  bare label: median %.3f ms, p99 %.3f ms\n", pm, pp);
    std::printf("  ratio card/label: median %.2f, p99 %.2f; p99 %s 10 ms\n", cm / pm, cp / pp,
                cp < 10.0 ? "under" : "OVER");
    return cp < 10.0 ? 0 : 1;
}
