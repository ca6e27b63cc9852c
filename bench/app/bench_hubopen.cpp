// The hub's opening in the real program: tessary starts in the tray on a
// history of 1,000 captures (seeded once by this program through the
// history's own store, then copied into each round's fresh home), and once
// it says it is ready, "tessary --hub" is timed until the hub window is on the
// screen; then the hub is closed and, 1.5 s later, opened again (while the
// rest of the hub is still being built). Meanwhile, for the 5 s after the
// first opening, a call to the bridge (count_shots, answered on the GUI
// thread) goes out every 50 ms: the longest wait for its answer is the
// longest stall of the GUI thread then (bound: 50 ms), leaving out the calls
// that overlap the reopening, whose own showing of the window is timed as
// the reopening (the longest of all calls is printed beside it). The median
// answer is printed as the floor.
// Then the clicks: in rounds of their own, a long page (history, workflow,
// MCP, record, settings) is clicked in the navigation column (the real
// pointer, through XTest) as soon as the hub's first painting is on the
// screen, and the other long pages 5 s after the opening, one after the
// other; each is timed from the click until the page area of the window on
// the screen changes (the page painted). Where the items are is asked of
// this build once, through its debug log, and used for both programs.
// Each round is a fresh program in a fresh home. Prints the medians of the
// first and the later openings, of the longest stall and of each page's
// clicks. Given a second program (another build of tessary), its rounds
// alternate with this build's under the same load, and the ratios of the
// first openings, the reopenings, the longest stalls and the clicks are
// printed too. Run inside a desktop,
// pinned to cores of its own on a shared machine:
//   taskset -c 8-11 tests/support/session.sh <build>/bench/app/bench_hubopen [rounds] [peer] [rows]
// Both programs must come from build folders that make neither a developer
// instance (no "/build/" in the path), so that both keep their data where
// the seeded history is put.

#include "core/application.h"
#include "history/storageservice.h"
#include "mcp/mcpbridgeclient.h"
#include "mcp/mcpbridgelines.h"
#include "platform/automationservice.h"
#include "platform/winquery.h"
#include "bench/app/seedhistory.h"
#include "bench/support/benchsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

using namespace tessary;

namespace {

const QString kBuiltExe = QStringLiteral(TESSARY_EXE);
const QString kHubTitle = QStringLiteral("控制中心");

using tessary::bench::median;

winquery::WindowInfo visibleHubWindow()
{
    for (const winquery::WindowInfo& w : winquery::listVisibleWindows()) {
        // The window manager's name carries the program's name after it.
        if (w.title.startsWith(kHubTitle) && !w.minimized)
            return w;
    }
    return {};
}

quint64 visibleHub()
{
    return visibleHubWindow().hwnd;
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
    double longestOfAll = -1;  // the calls over the reopening too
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
    double worst = 0, worstOfAll = 0;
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
            worstOfAll = std::max(worstOfAll, ms);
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
    out->longestOfAll = worstOfAll;
    out->medianAnswer = median(answers);
}

// The seeded history and settings (this process's own data folder), copied
// into each round's home at the same place. The database goes through
// sqlite3's own backup, whole with what its write-ahead log holds.
QString g_seededData;

bool seedRoundHome(const QString& roundHome)
{
    const QString data = roundHome + g_seededData.mid(bench::home().size());
    if (!QDir().mkpath(data))
        return false;
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString config = QDir(g_seededData).filePath(QStringLiteral("config.ini"));
    if (QFile::exists(config) && !QFile::copy(config, QDir(data).filePath(QStringLiteral("config.ini"))))
        return false;
    const QString db = QDir(data).filePath(QStringLiteral("history.db"));
    return QProcess::execute(QStringLiteral("sqlite3"),
                             {StorageService::instance().dbPath(), QStringLiteral(".backup '%1'").arg(db)}) == 0;
}

// A program of its own in a fresh home, its log kept.
class Tray {
public:
    Tray(const QString& exe, const QString& roundHome) : m_exe(exe), m_home(roundHome)
    {
        QDir().mkpath(roundHome);
        if (!seedRoundHome(roundHome))
            std::fprintf(stderr, "%s: the history was not copied\n", qPrintable(roundHome));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, sub] : {std::pair{"HOME", ""}, std::pair{"XDG_DATA_HOME", "/.local/share"},
                                        std::pair{"XDG_CONFIG_HOME", "/.config"},
                                        std::pair{"XDG_CACHE_HOME", "/.cache"}}) {
            const QString value = roundHome + QLatin1String(sub);
            env.insert(QLatin1String(name), value);
            // "tessary --hub" is started by this process and finds the tray by them.
            qputenv(name, value.toUtf8());
        }
        // Where the pages are shown, for finding the navigation items.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tessary.ui.debug=true"));
        m_p.setProcessEnvironment(env);
        m_p.setProcessChannelMode(QProcess::SeparateChannels);
        m_p.start(exe, {QStringLiteral("--minimized")});
        m_ready = waitForLog("Tessary ready", 30000);
        if (!m_ready)
            std::fprintf(stderr, "%s: the tray never said it was ready\n", qPrintable(exe));
    }
    ~Tray()
    {
        QProcess::execute(m_exe, {QStringLiteral("--quit")});
        if (!m_p.waitForFinished(10000)) {
            m_p.kill();
            m_p.waitForFinished(3000);
        }
        // TESSARY_BENCH_LOGS=<folder> keeps each round's log (the slices'
        // times are in it), named after the round.
        if (const QString logs = qEnvironmentVariable("TESSARY_BENCH_LOGS"); !logs.isEmpty()) {
            read();
            QDir().mkpath(logs);
            QFile out(QDir(logs).filePath(QFileInfo(m_home).fileName() + QStringLiteral(".log")));
            if (out.open(QIODevice::WriteOnly))
                out.write(m_log);
        }
    }
    bool ready() const { return m_ready; }
    qsizetype logSize()
    {
        read();
        return m_log.size();
    }
    // Waits for `line` in what the program logged from `from` on.
    bool waitForLog(const QByteArray& line, int timeoutMs, qsizetype from = 0)
    {
        return waitFor(
            [&] {
                read();
                return m_log.indexOf(line, from) >= 0;
            },
            timeoutMs);
    }
    QByteArray logFrom(qsizetype from)
    {
        read();
        return m_log.mid(from);
    }

private:
    void read()
    {
        m_p.waitForReadyRead(1);
        m_log += m_p.readAllStandardError();
    }
    QString m_exe;
    QString m_home;
    QProcess m_p;
    QByteArray m_log;
    bool m_ready = false;
};

// One round: a fresh program in a fresh home, its first and second opening.
Opening runRound(const QString& exe, const QString& roundHome)
{
    Opening out;
    Tray tray(exe, roundHome);
    if (!tray.ready())
        return out;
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
    return out;
}

// The long pages, by the keys the program logs them with.
const char* const kLongPages[] = {"history", "workflow", "mcp", "record", "settings"};
constexpr int kLongPageCount = int(std::size(kLongPages));

// The navigation items' centres, relative to the hub's top left corner.
QMap<QByteArray, QPoint> g_nav;

void click(const QPoint& at)
{
    automation::moveCursorTo(at.x(), at.y());
    automation::clickAtCursor(QStringLiteral("left"), false);
}

// Where the navigation items are: the column clicked from top to bottom,
// the page each click showed read from the program's log. Done once, with
// every page built.
bool findNavigation(const QString& exe, const QString& roundHome)
{
    Tray tray(exe, roundHome);
    if (!tray.ready() || timeHubOpening(exe) < 0 || !tray.waitForLog("hub assembled", 30000))
        return false;
    const QRect hub = visibleHubWindow().rect;
    QMap<QByteArray, QList<int>> seen;
    for (int y = 36; y < std::min(hub.height() - 40, 520); y += 4) {
        const qsizetype from = tray.logSize();
        click(hub.topLeft() + QPoint(98, y));
        if (!tray.waitForLog("hub page shown · ", 400, from))
            continue;
        const QByteArray log = tray.logFrom(from);
        const qsizetype at = log.indexOf("hub page shown · ") + int(qstrlen("hub page shown · "));
        const QByteArray key = log.mid(at, log.indexOf('\n', at) - at).trimmed();
        seen[key].append(y);
    }
    for (auto it = seen.begin(); it != seen.end(); ++it) {
        const QList<int>& ys = it.value();
        g_nav[it.key()] = QPoint(98, (ys.first() + ys.last()) / 2);
    }
    for (const char* key : kLongPages)
        if (!g_nav.contains(key)) {
            std::fprintf(stderr, "no navigation item found for %s\n", key);
            return false;
        }
    return true;
}

// The page area of the hub as it is on the screen.
QImage pageArea(const QRect& hub)
{
    const QRect area(hub.left() + 216, hub.top() + hub.height() * 3 / 10, hub.width() - 236, hub.height() / 2);
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// From the click until the page area changes; negative when it never did.
double timeClick(const QRect& hub, const QByteArray& key, int timeoutMs = 20000)
{
    const QImage before = pageArea(hub);
    QElapsedTimer t;
    t.start();
    click(hub.topLeft() + g_nav.value(key));
    while (t.elapsed() < timeoutMs) {
        if (pageArea(hub) != before)
            return t.nsecsElapsed() / 1e6;
        QThread::usleep(1000);
    }
    return -1;
}

// Until the page area holds still: the first painting is on the screen.
void waitForStillPage(const QRect& hub)
{
    QImage last = pageArea(hub);
    for (int i = 0; i < 200; ++i) {
        QThread::msleep(15);
        const QImage now = pageArea(hub);
        if (now == last)
            return;
        last = now;
    }
}

struct Clicks {
    QMap<QByteArray, std::vector<double>> atOnce, later;
};

// One round: `first` clicked as soon as the hub is painted, the other long
// pages 5 s after the opening.
void clickRound(const QString& exe, const QString& roundHome, const char* first, Clicks* out)
{
    Tray tray(exe, roundHome);
    if (!tray.ready() || timeHubOpening(exe) < 0)
        return;
    QElapsedTimer sinceOpening;
    sinceOpening.start();
    const QRect hub = visibleHubWindow().rect;
    waitForStillPage(hub);
    const double ms = timeClick(hub, first);
    if (ms >= 0)
        out->atOnce[first].push_back(ms);
    QThread::msleep(ulong(std::max<qint64>(0, 5000 - sinceOpening.elapsed())));
    for (const char* key : kLongPages) {
        if (qstrcmp(key, first) == 0)
            continue;
        waitForStillPage(hub);
        const double later = timeClick(hub, key);
        if (later >= 0)
            out->later[key].push_back(later);
    }
}

struct Figures {
    std::vector<double> first, later, stall, stallOfAll, answer;
    void add(const Opening& o)
    {
        if (o.first >= 0)
            first.push_back(o.first);
        if (o.again >= 0)
            later.push_back(o.again);
        if (o.longestStall >= 0)
            stall.push_back(o.longestStall);
        if (o.longestOfAll >= 0)
            stallOfAll.push_back(o.longestOfAll);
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
        std::printf("  the same with the calls over the reopening  %8.1f ms\n", median(stallOfAll));
        std::printf("  a bridge call's usual answer (the floor)   %8.1f ms\n", median(answer));
    }
};

void printClicks(const Clicks& c)
{
    std::printf("  a click on a long page until it is painted (medians, ms):  right after opening   after 5 s\n");
    for (const char* key : kLongPages)
        std::printf("    %-9s %48.1f %11.1f\n", key, median(c.atOnce.value(key)), median(c.later.value(key)));
}

}  // namespace

int main(int argc, char** argv)
{
    const QString home = bench::isolateUserFolders();
    Application app(argc, argv);
    app.initialize();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QString peer = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int rows = argc > 3 ? std::max(0, atoi(argv[3])) : 1000;
    StorageService::instance().initialize();
    bench::seedHistory(rows, 1920, 1080);
    g_seededData = Application::dataPath();
    if (!g_seededData.startsWith(home)) {
        std::fprintf(stderr, "the data folder %s is not in the private home\n", qPrintable(g_seededData));
        return 1;
    }
    std::printf("history of %d captures\n", StorageService::instance().totalCount());
    Figures built, peered;
    for (int r = 0; r < rounds; ++r) {
        // A fresh home per round: nothing from the last program is reused.
        const Opening o = runRound(kBuiltExe, QDir(home).filePath(QStringLiteral("round%1").arg(r)));
        built.add(o);
        std::printf("round %d: first %.0f ms, reopened %.0f ms, longest stall %.0f ms at %lld ms (%.0f with the "
                    "reopening; %d calls unanswered)\n",
                    r, o.first, o.again, o.longestStall, (long long)o.longestAt, o.longestOfAll, o.unanswered);
        if (!peer.isEmpty()) {
            const Opening p = runRound(peer, QDir(home).filePath(QStringLiteral("peer%1").arg(r)));
            peered.add(p);
            std::printf("round %d, peer: first %.0f ms, reopened %.0f ms, longest stall %.0f ms at %lld ms (%.0f with "
                        "the reopening; %d calls unanswered)\n",
                        r, p.first, p.again, p.longestStall, (long long)p.longestAt, p.longestOfAll, p.unanswered);
        }
        std::fflush(stdout);
    }

    Clicks builtClicks, peerClicks;
    const bool navigation = findNavigation(kBuiltExe, QDir(home).filePath(QStringLiteral("navigation")));
    if (!navigation)
        std::fprintf(stderr, "the navigation items were not found; no clicks timed\n");
    for (int r = 0; navigation && r < rounds; ++r) {
        for (int k = 0; k < kLongPageCount; ++k) {
            const QString tag = QStringLiteral("%1-%2").arg(r).arg(k);
            clickRound(kBuiltExe, QDir(home).filePath(QStringLiteral("click") + tag), kLongPages[k], &builtClicks);
            if (!peer.isEmpty())
                clickRound(peer, QDir(home).filePath(QStringLiteral("peerclick") + tag), kLongPages[k],
                           &peerClicks);
        }
        std::printf("click round %d done\n", r);
        std::fflush(stdout);
    }

    built.print("hub opening after the tray is up");
    if (navigation)
        printClicks(builtClicks);
    if (!peer.isEmpty()) {
        peered.print(qPrintable(QStringLiteral("the same with %1").arg(peer)));
        if (navigation)
            printClicks(peerClicks);
        const double b = median(built.first), p = median(peered.first);
        std::printf("  first opening, this build / peer: %.2f\n", p > 0 ? b / p : 0.0);
        const double ra = median(built.later), rp = median(peered.later);
        std::printf("  reopened 1.5 s after closing, this build / peer: %.2f\n", rp > 0 ? ra / rp : 0.0);
        const double sa = median(built.stall), sp = median(peered.stall);
        std::printf("  longest GUI stall, this build / peer: %.2f\n", sp > 0 ? sa / sp : 0.0);
        if (navigation) {
            std::printf("  clicks, this build / peer:            right after opening   after 5 s\n");
            for (const char* key : kLongPages) {
                const double a = median(peerClicks.atOnce.value(key)), l = median(peerClicks.later.value(key));
                std::printf("    %-9s %38.2f %11.2f\n", key,
                            a > 0 ? median(builtClicks.atOnce.value(key)) / a : 0.0,
                            l > 0 ? median(builtClicks.later.value(key)) / l : 0.0);
            }
        }
    }
    return built.first.empty() ? 1 : 0;
}
