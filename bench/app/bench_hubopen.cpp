// The hub's opening in the real program: tessary starts in the tray, and once
// it says it is ready, "tessary --hub" is timed until the hub window is on the
// screen; then the hub is closed and, 1.5 s later, opened again (while the
// rest of the hub is still being built). Meanwhile, for the 5 s after the
// first opening, a call to the bridge (count_shots, answered on the GUI
// thread) goes out every 50 ms: the longest wait for its answer is the
// longest stall of the GUI thread then (bound: 50 ms), leaving out the calls
// that overlap the reopening, whose own showing of the window is timed as
// the reopening. The median answer is printed as the floor. Each round is a fresh
// program in a fresh home. Prints the medians of the first and the later
// openings, and of the longest stall. Given a second program (another build of
// tessary), its rounds alternate with this build's under the same load, and
// the ratio of the two first openings is printed too. Run inside a desktop:
//   tests/support/session.sh build/bench/app/bench_hubopen [rounds] [peer]

#include "mcp/mcpbridgeclient.h"
#include "mcp/mcpbridgelines.h"
#include "platform/winquery.h"
#include "bench/support/benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace tessary;

namespace {

const QString kBuiltExe = QStringLiteral(TESSARY_EXE);
const QString kHubTitle = QStringLiteral("控制中心");

using tessary::bench::median;

quint64 visibleHub()
{
    for (const winquery::WindowInfo& w : winquery::listVisibleWindows()) {
        // The window manager's name carries the program's name after it.
        if (w.title.startsWith(kHubTitle) && !w.minimized)
            return w.hwnd;
    }
    return 0;
}

// Milliseconds from asking until the hub is visible; negative when it never came.
double timeHubOpening(const QString& exe, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    QProcess::startDetached(exe, {QStringLiteral("--hub")});
    while (t.elapsed() < timeoutMs) {
        if (visibleHub())
            return t.nsecsElapsed() / 1e6;
        QThread::usleep(2000);
    }
    return -1;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (done())
            return true;
        QCoreApplication::processEvents();
        QThread::usleep(5000);
    }
    return done();
}

struct Opening {
    double first = -1;
    double again = -1;
    double longestStall = -1;
    qint64 longestAt = -1;  // ms after the first opening
    double medianAnswer = -1;
    int unanswered = 0;
};

// While a reopening is under way (ms on the probe's clock; -1: none yet).
std::atomic<qint64> g_reopenFrom{-1}, g_reopenTo{-1};

// Calls the bridge every 50 ms for `windowMs` and keeps the longest wait
// for an answer outside the reopening.
void probeStalls(const QElapsedTimer* window, int windowMs, Opening* out)
{
    const QByteArray line = mcprpc::bridgeRequestLine(QStringLiteral("count_shots"), {}, QString());
    double worst = 0;
    std::vector<double> answers;
    qint64 next = 0;
    while (window->elapsed() < windowMs) {
        const qint64 from = window->elapsed();
        QElapsedTimer call;
        call.start();
        const mcprpc::BridgeCall answer = mcprpc::callBridge(line, 20000, nullptr);
        const double ms = call.nsecsElapsed() / 1e6;
        const qint64 to = window->elapsed();
        const qint64 a = g_reopenFrom.load(), b = g_reopenTo.load();
        const bool duringReopen = a >= 0 && from <= (b >= 0 ? b : to) && to >= a;
        if (answer.status != mcprpc::BridgeCall::Replied) {
            ++out->unanswered;
        } else {
            answers.push_back(ms);
            if (!duringReopen && ms > worst) {
                worst = ms;
                out->longestAt = from;
            }
        }
        next += 50;
        const qint64 now = window->elapsed();
        if (next > now)
            QThread::msleep(ulong(next - now));
        else
            next = now;
    }
    out->longestStall = worst;
    out->medianAnswer = median(answers);
}

// One round: a fresh program in a fresh home, its first and second opening.
Opening runRound(const QString& exe, const QString& roundHome)
{
    QDir().mkpath(roundHome);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), roundHome);
    env.insert(QStringLiteral("XDG_DATA_HOME"), roundHome + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), roundHome + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), roundHome + QStringLiteral("/.cache"));
    qputenv("HOME", roundHome.toUtf8());
    qputenv("XDG_DATA_HOME", (roundHome + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (roundHome + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (roundHome + QStringLiteral("/.cache")).toUtf8());

    Opening out;
    QProcess tray;
    tray.setProcessEnvironment(env);
    tray.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray log;
    tray.start(exe, {QStringLiteral("--minimized")});
    const bool ready = waitFor(
        [&] {
            tray.waitForReadyRead(5);
            log += tray.readAllStandardError();
            return log.contains("Tessary ready");
        },
        30000);
    if (!ready) {
        std::fprintf(stderr, "%s: the tray never said it was ready\n", qPrintable(exe));
        tray.kill();
        tray.waitForFinished(3000);
        return out;
    }
    out.first = timeHubOpening(exe);
    if (out.first >= 0) {
        QElapsedTimer window;
        window.start();
        g_reopenFrom = -1;
        g_reopenTo = -1;
        std::thread prober(probeStalls, &window, 5000, &out);
        // Closed through the window manager: the hub's close only hides it.
        QProcess::execute(QStringLiteral("wmctrl"),
                          {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(visibleHub())});
        QElapsedTimer sinceClose;
        sinceClose.start();
        waitFor([] { return visibleHub() == 0; }, 5000);
        QThread::msleep(ulong(std::max<qint64>(0, 1500 - sinceClose.elapsed())));
        g_reopenFrom = window.elapsed();
        out.again = timeHubOpening(exe);
        g_reopenTo = window.elapsed();
        prober.join();
    }
    QProcess::execute(exe, {QStringLiteral("--quit")});
    if (!tray.waitForFinished(10000)) {
        tray.kill();
        tray.waitForFinished(3000);
    }
    return out;
}

struct Figures {
    std::vector<double> first, later, stall, answer;
    void add(const Opening& o)
    {
        if (o.first >= 0)
            first.push_back(o.first);
        if (o.again >= 0)
            later.push_back(o.again);
        if (o.longestStall >= 0)
            stall.push_back(o.longestStall);
        if (o.medianAnswer >= 0)
            answer.push_back(o.medianAnswer);
    }
    void print(const char* name) const
    {
        const double f = median(first), l = median(later);
        std::printf("%s, medians over %zu rounds:\n", name, first.size());
        std::printf("  first  %8.1f ms\n  reopened 1.5 s after closing %8.1f ms\n", f, l);
        std::printf("  longest GUI stall in the 5 s after the first opening %8.1f ms (at most 50; worst round %.1f)\n",
                    median(stall), stall.empty() ? 0.0 : *std::max_element(stall.begin(), stall.end()));
        std::printf("  a bridge call's usual answer (the floor)   %8.1f ms\n", median(answer));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const QString home = bench::isolateUserFolders();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString peer = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    Figures built, peered;
    for (int r = 0; r < rounds; ++r) {
        // A fresh home per round: nothing from the last program is reused.
        const Opening o = runRound(kBuiltExe, QDir(home).filePath(QStringLiteral("round%1").arg(r)));
        built.add(o);
        std::printf("round %d: first %.0f ms, reopened %.0f ms, longest stall %.0f ms at %lld ms (%d calls "
                    "unanswered)\n",
                    r, o.first, o.again, o.longestStall, (long long)o.longestAt, o.unanswered);
        if (!peer.isEmpty()) {
            const Opening p = runRound(peer, QDir(home).filePath(QStringLiteral("peer%1").arg(r)));
            peered.add(p);
            std::printf("round %d, peer: first %.0f ms, reopened %.0f ms, longest stall %.0f ms at %lld ms (%d calls "
                        "unanswered)\n",
                        r, p.first, p.again, p.longestStall, (long long)p.longestAt, p.unanswered);
        }
        std::fflush(stdout);
    }
    built.print("hub opening after the tray is up");
    if (!peer.isEmpty()) {
        peered.print(qPrintable(QStringLiteral("the same with %1").arg(peer)));
        const double b = median(built.first), p = median(peered.first);
        std::printf("  first opening, this build / peer: %.2f\n", p > 0 ? b / p : 0.0);
    }
    return built.first.empty() ? 1 : 0;
}
