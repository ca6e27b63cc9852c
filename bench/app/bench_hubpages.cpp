// Heap held by each page of the hub once attached and polished: a hub frame
// is shown, then each page's panel is built and attached in turn, and
// the heap in use (glibc's count of allocated bytes) is read after each step
// once the events have settled. Then the hub is hidden and the heap read
// again. Run inside a desktop:
//   tests/support/session.sh build/bench/app/bench_hubpages [rows]

#include "core/application.h"
#include "history/historypanel.h"
#include "history/storageservice.h"
#include "mcp/setup/mcppanel.h"
#include "pins/pinspanel.h"
#include "platform/sandboxpanel.h"
#include "recording/recordpanel.h"
#include "settings/settingspanel.h"
#include "shell/controlcenter.h"
#include "workflow/workflowpanel.h"
#include "bench/app/seedhistory.h"
#include "bench/support/benchsupport.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <malloc.h>

using namespace tessary;

namespace {

double heapMb()
{
    malloc_trim(0);
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    bench::isolateUserFolders();
    Application app(argc, argv);
    app.initialize();
    const int rows = argc > 1 ? std::max(0, atoi(argv[1])) : 1000;
    StorageService::instance().initialize();
    bench::seedHistory(rows, 1920, 1080);
    settle();

    using CC = ControlCenter;
    double last = heapMb();
    std::printf("before the hub:        %6.1f MB\n", last);
    auto* hub = new CC(nullptr);
    hub->show();
    settle();
    auto step = [&](const char* name, QWidget* page = nullptr) {
        settle();
        const double now = heapMb();
        std::printf("%-22s %6.1f MB  %+5.1f MB  %5d widgets\n", name, now, now - last,
                    page ? int(page->findChildren<QWidget*>().size()) : 0);
        last = now;
    };
    step("hub frame, Start page:", hub);
    const double frame = last;
    struct Page {
        const char* name;
        CC::Page page;
        std::function<QWidget*()> make;
    };
    const Page pages[] = {
        {"history page:", CC::Page::History,
         [] {
             auto* p = new HistoryPanel;
             p->setEmbedded(true);
             return p;
         }},
        {"workflow page:", CC::Page::Workflow, [] { return new WorkflowPanel; }},
        {"MCP page:", CC::Page::Mcp, [] { return new McpPanel; }},
        {"sandbox page:", CC::Page::Sandbox, [] { return new SandboxPanel; }},
        {"pins page:", CC::Page::Pins, [] { return new PinsPanel; }},
        {"record page:", CC::Page::Record, [] { return new RecordPanel; }},
        {"settings page:", CC::Page::Settings, [] { return new SettingsPanel; }},
    };
    for (const Page& p : pages) {
        QWidget* panel = p.make();
        hub->setPageWidget(p.page, panel);
        step(p.name, panel);
    }
    std::printf("all pages:              %+5.1f MB over the frame\n", last - frame);
    hub->showPage(CC::Page::History);
    step("history page shown:");
    hub->hide();
    step("hub hidden:");
    delete hub;
    return 0;
}
