// The hub's opening in the real program: tessary starts in the tray, and once
// it says it is ready, "tessary --hub" is timed until the hub window is on the
// screen; then the hub is hidden and opened again. Each round is a fresh
// program in a fresh home. Prints the medians of the first and the later
// openings, and their ratio. Given a second program (another build of
// tessary), its rounds alternate with this build's under the same load, and
// the ratio of the two first openings is printed too. Run inside a desktop:
//   tests/support/session.sh build/bench/app/bench_hubopen [rounds] [peer]

#include "platform/winquery.h"
#include "bench/support/benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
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
};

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
        // Closed through the window manager: the hub's close only hides it.
        QProcess::execute(QStringLiteral("wmctrl"),
                          {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(visibleHub())});
        waitFor([] { return visibleHub() == 0; }, 5000);
        out.again = timeHubOpening(exe);
    }
    QProcess::execute(exe, {QStringLiteral("--quit")});
    if (!tray.waitForFinished(10000)) {
        tray.kill();
        tray.waitForFinished(3000);
    }
    return out;
}

struct Figures {
    std::vector<double> first, later;
    void add(const Opening& o)
    {
        if (o.first >= 0)
            first.push_back(o.first);
        if (o.again >= 0)
            later.push_back(o.again);
    }
    void print(const char* name) const
    {
        const double f = median(first), l = median(later);
        std::printf("%s, medians over %zu rounds:\n", name, first.size());
        std::printf("  first  %8.1f ms\n  later  %8.1f ms\n  ratio first/later %.1f\n", f, l, l > 0 ? f / l : 0.0);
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
        std::printf("round %d: first %.0f ms, again %.0f ms\n", r, o.first, o.again);
        if (!peer.isEmpty()) {
            const Opening p = runRound(peer, QDir(home).filePath(QStringLiteral("peer%1").arg(r)));
            peered.add(p);
            std::printf("round %d, peer: first %.0f ms, again %.0f ms\n", r, p.first, p.again);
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
