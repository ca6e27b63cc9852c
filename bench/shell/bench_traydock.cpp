// The tray icon's arrival, from the start of the program: when the tray host
// has taken the icon in (its window reparented into the host and mapped),
// and when the slot first shows the icon's own pixels rather than the host's
// grey. tessary (--minimized; this build, or each build named with
// --tessary) and a peer (flameshot, when installed; or any command given
// after "--", stopped with SIGTERM) start in turn, a warm-up start of each
// first, then ROUNDS interleaved starts each. Prints the medians of both
// moments, the gap between them, and the ratios to the peer. Run inside the
// private desktop (its tray host is trayer):
//   tests/support/session.sh build/bench/shell/bench_traydock [rounds] [--tessary PATH]... [-- peer command...]
// Pin all sides to the same cores with taskset in front of it.
//
// The icon is found without knowing its program: the first new window whose
// parent belongs to the tray host's X client. "Painted" is the first moment
// at least kPaintedPixels of its pixels are coloured (the largest of the
// three channels at least kColourSpread above the smallest), which the grey
// slot and its shades never are.

#include "bench/support/benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#undef max  // Xlibint.h's, for the client mask
#undef min

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kTessary = TESSARY_EXE;
constexpr int kTimeoutMs = 20000;
constexpr int kPollUs = 1000;
constexpr int kColourSpread = 40;
constexpr int kPaintedPixels = 12;

Display* g_dpy = nullptr;
XID g_clientMask = 0;

XID clientOf(Window w) { return w & g_clientMask; }

std::vector<Window> childrenOf(Window w)
{
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (XQueryTree(g_dpy, w, &root, &parent, &kids, &n)) {
        out.assign(kids, kids + n);
        XFree(kids);
    }
    return out;
}

// The windows of the tray host that hold its icons: every window of the host's
// client whose parent is not of that client (its top-levels, inside the window
// manager's frames or not).
std::vector<Window> hostTops(XID hostClient)
{
    std::vector<Window> tops;
    std::vector<Window> todo{DefaultRootWindow(g_dpy)};
    while (!todo.empty()) {
        const Window w = todo.back();
        todo.pop_back();
        for (Window c : childrenOf(w)) {
            if (clientOf(c) == hostClient && clientOf(w) != hostClient)
                tops.push_back(c);
            else
                todo.push_back(c);
        }
    }
    return tops;
}

// Windows of other clients whose parent is the host's: the docked icons.
void dockedIcons(Window w, XID hostClient, std::set<Window>* out)
{
    for (Window c : childrenOf(w)) {
        if (clientOf(c) != hostClient)
            out->insert(c);
        else
            dockedIcons(c, hostClient, out);
    }
}

std::set<Window> allDocked(const std::vector<Window>& tops, XID hostClient)
{
    std::set<Window> icons;
    for (Window t : tops)
        dockedIcons(t, hostClient, &icons);
    return icons;
}

bool viewable(Window w)
{
    XWindowAttributes a{};
    return XGetWindowAttributes(g_dpy, w, &a) && a.map_state == IsViewable;
}

int colouredPixels(Window w)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(g_dpy, w, &a) || a.map_state != IsViewable)
        return 0;
    XImage* img = XGetImage(g_dpy, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img)
        return 0;
    int n = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            const int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
            if (std::max({r, g, b}) - std::min({r, g, b}) >= kColourSpread)
                ++n;
        }
    }
    XDestroyImage(img);
    return n;
}

int swallowErrors(Display*, XErrorEvent*) { return 0; }  // a window gone between two calls

pid_t launch(const std::vector<std::string>& argv)
{
    std::fflush(stdout);  // or the child's exit would print it again
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

bool waitExit(pid_t pid, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        QThread::usleep(10000);
    }
    return false;
}

struct Arrival {
    double docked = -1;
    double painted = -1;
};

struct Side {
    std::string name;
    std::vector<std::string> start;
    std::vector<std::string> stop;  // empty: SIGTERM
    std::vector<double> docked, painted, gap;
};

Arrival startOnce(Side& side, const std::vector<Window>& tops, XID hostClient)
{
    const std::set<Window> before = allDocked(tops, hostClient);
    Arrival a;
    QElapsedTimer t;
    t.start();
    const pid_t pid = launch(side.start);
    Window icon = 0;
    while (t.elapsed() < kTimeoutMs) {
        if (!icon) {
            for (Window w : allDocked(tops, hostClient)) {
                if (!before.count(w) && viewable(w)) {
                    icon = w;
                    a.docked = t.nsecsElapsed() / 1e6;
                    break;
                }
            }
        }
        if (icon && colouredPixels(icon) >= kPaintedPixels) {
            a.painted = t.nsecsElapsed() / 1e6;
            break;
        }
        QThread::usleep(kPollUs);
    }
    if (side.stop.empty()) {
        kill(pid, SIGTERM);
    } else {
        const pid_t stopper = launch(side.stop);
        waitExit(stopper, 10000);
    }
    if (!waitExit(pid, 10000)) {
        kill(pid, SIGKILL);
        waitExit(pid, 5000);
    }
    // The slot goes before the next start.
    QElapsedTimer gone;
    gone.start();
    while (gone.elapsed() < 5000 && allDocked(tops, hostClient).size() > before.size())
        QThread::usleep(10000);
    return a;
}

QString loadText()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QStringLiteral("?");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 9;
    std::vector<std::string> peer;
    std::vector<std::string> builds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            peer.assign(argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--tessary" && i + 1 < argc)
            builds.push_back(argv[++i]);
        else
            rounds = std::max(1, atoi(argv[i]));
    }
    if (builds.empty())
        builds.push_back(kTessary);
    if (peer.empty() && !QStandardPaths::findExecutable(QStringLiteral("flameshot")).isEmpty())
        peer = {"flameshot"};

    g_dpy = XOpenDisplay(nullptr);
    if (!g_dpy) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XSetErrorHandler(swallowErrors);
    g_clientMask = ~g_dpy->resource_mask;
    char selection[64];
    std::snprintf(selection, sizeof selection, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(g_dpy));
    const Window manager = XGetSelectionOwner(g_dpy, XInternAtom(g_dpy, selection, False));
    if (!manager) {
        std::fprintf(stderr, "no tray host on this display\n");
        return 1;
    }
    const XID hostClient = clientOf(manager);
    const std::vector<Window> tops = hostTops(hostClient);

    std::vector<Side> sides;
    for (size_t i = 0; i < builds.size(); ++i) {
        std::printf("tessary%s: %s\n", builds.size() > 1 ? std::to_string(i + 1).c_str() : "", builds[i].c_str());
        sides.push_back({builds.size() > 1 ? "tessary" + std::to_string(i + 1) : "tessary",
                         {builds[i], "--minimized"}, {builds[i], "--quit"}, {}, {}, {}});
    }
    if (!peer.empty())
        sides.push_back({"peer", peer, {}, {}, {}, {}});
    std::printf("tray icon from start: %d rounds each, interleaved%s%s\n", rounds, peer.empty() ? "" : "; peer: ",
                peer.empty() ? "" : peer.front().c_str());
    for (Side& s : sides)
        startOnce(s, tops, hostClient);  // warm-up: caches, first-start files
    for (int r = 0; r < rounds; ++r) {
        for (Side& s : sides) {
            const Arrival a = startOnce(s, tops, hostClient);
            if (a.docked < 0 || a.painted < 0) {
                std::printf("  %s: round %d: %s\n", s.name.c_str(), r + 1, a.docked < 0 ? "never docked" : "never painted");
                continue;
            }
            s.docked.push_back(a.docked);
            s.painted.push_back(a.painted);
            s.gap.push_back(a.painted - a.docked);
        }
    }
    using tessary::bench::median;
    for (const Side& s : sides)
        std::printf("%-9s docked %7.1f ms   painted %7.1f ms   grey for %6.1f ms   (medians of %zu)\n",
                    s.name.c_str(), median(s.docked), median(s.painted), median(s.gap), s.docked.size());
    const Side& p = sides.back();
    for (size_t i = 0; !peer.empty() && i + 1 < sides.size() && !p.docked.empty(); ++i) {
        const Side& t = sides[i];
        if (t.docked.empty())
            continue;
        std::printf("ratio %s/peer: docked %.2f×   painted %.2f×   grey %.2f×\n", t.name.c_str(),
                    median(t.docked) / median(p.docked), median(t.painted) / median(p.painted),
                    median(p.gap) > 0 ? median(t.gap) / median(p.gap) : 0.0);
    }
    std::printf("load: %s\n", qPrintable(loadText()));
    XCloseDisplay(g_dpy);
    return 0;
}
