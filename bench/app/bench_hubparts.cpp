// The hub put together a slice at a time, by the program's own wiring and in
// its own process: the frame prepared in idle time, the hub opened, then the
// pages built in idle slices (a page's attaching, then one part of it each),
// as the program's log tells them. Prints per page its slices' medians over
// the rounds and its longest slice, and the longest slice of all (bound:
// about 50 ms, the turn a click, the tray or the bridge may wait); then, per
// long page, the time from asking for it to its being painted: right after
// the opening (the page finished at once, nothing built in idle time yet)
// and once idle time has built it. Each round is a fresh hub. The history
// holds `rows` captures (default 1000). Run inside a desktop:
//   tests/support/session.sh build/bench/app/bench_hubparts [rounds] [rows]

#include "app/aichathost.h"
#include "app/hubwiring.h"
#include "core/application.h"
#include "core/navigation.h"
#include "history/storageservice.h"
#include "pins/pinmanager.h"
#include "shell/controlcenter.h"
#include "bench/app/seedhistory.h"
#include "bench/support/benchsupport.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;
using Page = ControlCenter::Page;

namespace {

// "hub slice · settings · 3 · 21.4 ms", as the wiring logs it.
QMap<QString, QMap<int, std::vector<double>>> g_slices;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    static const QRegularExpression slice(QStringLiteral("^hub slice · (\\w+) · (\\d+) · ([0-9.]+) ms"));
    if (const QRegularExpressionMatch m = slice.match(text); m.hasMatch()) {
        g_slices[m.captured(1)][m.captured(2).toInt()].push_back(m.captured(3).toDouble());
        return;
    }
    if (type >= QtWarningMsg && g_previous)
        g_previous(type, context, text);
}

void dropHub()
{
    delete main::hubGuard.data();
    bench::waitUntil([] { return false; }, 200);
}

// A fresh hub, prepared in idle time and opened; true once the frame waited.
ControlCenter* openFreshHub()
{
    dropHub();
    prepareHubInIdle();
    if (!bench::waitUntil([] { return hubWaitsForFirstOpening(); }, 20000))
        return nullptr;
    g_openHubAtPage(QString());
    bench::waitUntil([] { return false; }, 100);
    return main::hubGuard;
}

// From asking for the page to its being painted.
double showMs(ControlCenter* hub, Page page)
{
    QElapsedTimer t;
    t.start();
    hub->showPage(page);
    QCoreApplication::processEvents();
    hub->repaint();
    return t.nsecsElapsed() / 1e6;
}

const char* keyOf(Page page)
{
    for (const ControlCenter::NavSpec& spec : ControlCenter::navSpecs())
        if (spec.page == page)
            return spec.key;
    return "";
}

}  // namespace

int main(int argc, char** argv)
{
    bench::isolateUserFolders();
    Application app(argc, argv);
    app.initialize();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const int rows = argc > 2 ? std::max(0, atoi(argv[2])) : 1000;
    StorageService::instance().initialize();
    bench::seedHistory(rows, 640, 360);
    auto* pins = new PinManager(&app);
    HubServices services;
    services.pins = pins;
    wireHub(services);
    wireAiChatHost(nullptr, pins);
    QLoggingCategory::setFilterRules(QStringLiteral("tessary.ui.debug=true"));
    g_previous = qInstallMessageHandler(collect);

    const Page longPages[] = {Page::History, Page::Workflow, Page::Mcp, Page::Record, Page::Settings};
    QMap<QString, std::vector<double>> built, atOnce;
    for (int r = 0; r < rounds; ++r) {
        ControlCenter* hub = openFreshHub();
        if (!hub) {
            std::fprintf(stderr, "the hub's frame was never prepared\n");
            return 1;
        }
        bench::waitUntil([] { return !hubIsPreparing(); }, 60000);
        for (Page page : longPages) {
            built[QLatin1String(keyOf(page))].push_back(showMs(hub, page));
            showMs(hub, Page::Start);
        }
    }
    // The slices of the rounds above only: the ones below finish pages at once.
    const auto slices = g_slices;
    for (Page page : longPages) {
        for (int r = 0; r < rounds; ++r) {
            ControlCenter* hub = openFreshHub();
            if (!hub)
                return 1;
            atOnce[QLatin1String(keyOf(page))].push_back(showMs(hub, page));
        }
    }
    dropHub();

    std::printf("hub slices over %d rounds, history of %d rows (median per slice, ms):\n", rounds, rows);
    double worst = 0, worstMedian = 0;
    QString worstAt;
    for (auto page = slices.begin(); page != slices.end(); ++page) {
        std::printf("  %-9s", qPrintable(page.key()));
        double longest = 0;
        for (auto s = page.value().begin(); s != page.value().end(); ++s) {
            const double m = bench::median(s.value());
            std::printf(" %5.1f", m);
            longest = std::max(longest, *std::max_element(s.value().begin(), s.value().end()));
            if (m > worstMedian) {
                worstMedian = m;
                worstAt = page.key() + QStringLiteral(" %1").arg(s.key());
            }
        }
        std::printf("   (longest %.1f)\n", longest);
        worst = std::max(worst, longest);
    }
    std::printf("  longest slice: median %.1f ms (%s), worst of all rounds %.1f ms (bound about 50)\n", worstMedian,
                qPrintable(worstAt), worst);
    std::printf("asked for to painted, medians (ms):       right after opening   built in idle time\n");
    for (Page page : longPages) {
        const QString key = QLatin1String(keyOf(page));
        std::printf("  %-9s %32.1f %20.1f\n", qPrintable(key), bench::median(atOnce.value(key)),
                    bench::median(built.value(key)));
    }
    return 0;
}
