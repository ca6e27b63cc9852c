// The hub's opening in the real program: tessary starts in the tray, and once
// it says it is ready, "tessary --hub" is timed until the hub window is on the
// screen; then the hub is hidden and opened again. Each round is a fresh
// program in a fresh home. Prints the medians of the first and the later
// openings, and their ratio. Run inside a desktop:
//   tests/support/session.sh build/bench/app/bench_hubopen [rounds]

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

const QString kExe = QStringLiteral(TESSARY_EXE);
const QString kHubTitle = QStringLiteral("控制中心");

using tessary::bench::median;

quint64 visibleHub()
{
    for (const winquery::WindowInfo& w : winquery::listVisibleWindows()) {
        if (w.title == kHubTitle && !w.minimized)
            return w.hwnd;
    }
    return 0;
}

// Milliseconds from asking until the hub is visible; negative when it never came.
double timeHubOpening(int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    QProcess::startDetached(kExe, {QStringLiteral("--hub")});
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

}  // namespace

int main(int argc, char** argv)
{
    const QString home = bench::isolateUserFolders();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<double> first, later;
    for (int r = 0; r < rounds; ++r) {
        // A fresh home per round: nothing from the last program is reused.
        const QString roundHome = QDir(home).filePath(QStringLiteral("round%1").arg(r));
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

        QProcess tray;
        tray.setProcessEnvironment(env);
        tray.setProcessChannelMode(QProcess::SeparateChannels);
        QByteArray log;
        tray.start(kExe, {QStringLiteral("--minimized")});
        const bool ready = waitFor(
            [&] {
                tray.waitForReadyRead(5);
                log += tray.readAllStandardError();
                return log.contains("Tessary ready");
            },
            30000);
        if (!ready) {
            std::fprintf(stderr, "round %d: the tray never said it was ready\n", r);
            tray.kill();
            tray.waitForFinished(3000);
            continue;
        }
        const double opened = timeHubOpening();
        double again = -1;
        if (opened >= 0) {
            // Closed through the window manager: the hub's close only hides it.
            QProcess::execute(QStringLiteral("wmctrl"),
                              {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(visibleHub())});
            waitFor([] { return visibleHub() == 0; }, 5000);
            again = timeHubOpening();
        }
        QProcess::execute(kExe, {QStringLiteral("--quit")});
        if (!tray.waitForFinished(10000)) {
            tray.kill();
            tray.waitForFinished(3000);
        }
        std::printf("round %d: first %.0f ms, again %.0f ms\n", r, opened, again);
        std::fflush(stdout);
        if (opened >= 0)
            first.push_back(opened);
        if (again >= 0)
            later.push_back(again);
    }
    const double f = median(first), l = median(later);
    std::printf("hub opening after the tray is up, medians over %zu rounds:\n", first.size());
    std::printf("  first  %8.1f ms\n  later  %8.1f ms\n  ratio first/later %.1f\n", f, l, l > 0 ? f / l : 0.0);
    return first.empty() ? 1 : 0;
}
