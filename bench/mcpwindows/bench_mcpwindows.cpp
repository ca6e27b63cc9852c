// screenshot_active_window of a 1280x800 terminal (the tool's whole path:
// the screen grab, the cut and the PNG in Base64) side by side with
// `import -window <id> png:-`, and changeFingerprint of a 1920x1080 frame
// against its budget of 10 ms (a sixth of a 60 ms sampling period).
// Prints medians over the runs (25 by default) and the ratio.
#include "bench/support/benchsupport.h"
#include "mcp/mcptoolfamilies.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/tools/mcptools_fingerprint.h"
#include "platform/winquery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace tessary;

namespace {

using tessary::bench::median;

}  // namespace

// Opens its own xterm, finds it by title and sizes it, then times the tool and `import` in turn
// within one loop, so a change in machine load falls on both. The synthetic frame for
// changeFingerprint comes last. A missing window, a tool error or an unexpected cell count ends
// the run with 1 before any median is printed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Text that atoi reads as 0, or a negative count, becomes one run, so each list of times holds
    // at least one sample.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 25;

    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {"-T", "bench-1280", "-bg", "darkslategray", "-fg", "white"});
    quint64 id = 0;
    // Polls up to 100 times, 100 ms apart, so xterm gets about ten seconds to map its window; a
    // nonzero id ends the wait early.
    for (int i = 0; i < 100 && !id; ++i) {
        QThread::msleep(100);
        for (const auto& w : winquery::listVisibleWindows())
            if (w.title == QLatin1String("bench-1280"))
                id = w.hwnd;
    }
    if (!id) {
        std::fprintf(stderr, "no xterm window\n");
        return 1;
    }
    QProcess::execute(QStringLiteral("xdotool"), {"windowsize", "--sync", QString::number(id), "1280", "800"});
    // The tool takes no window argument and grabs whichever window is active, while `import` is
    // given the id: without this activation the two could time different windows.
    QProcess::execute(QStringLiteral("xdotool"), {"windowactivate", "--sync", QString::number(id)});
    QThread::msleep(300);

    McpToolDispatcher dispatcher;
    // The dispatch below finds the tool by its name, so the family has to be registered first.
    mcptools::registerWindowTools(dispatcher);
    QList<double> tool;
    QList<double> import;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QJsonObject r = dispatcher.dispatch(QStringLiteral("bench"), QStringLiteral("screenshot_active_window"), {});
        tool << t.nsecsElapsed() / 1e6;
        if (r.value(QStringLiteral("isError")).toBool()) {
            std::fprintf(stderr, "tool failed\n");
            return 1;
        }
        QProcess p;
        // The clock restarts before the process does, so launching `import` and reading its PNG
        // from the pipe count towards its time.
        t.restart();
        p.start(QStringLiteral("import"), {"-window", QString::number(id), "png:-"});
        p.waitForFinished(30000);
        p.readAllStandardOutput();
        import << t.nsecsElapsed() / 1e6;
    }
    QImage frame(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255));
    // Converted once outside the timed loop, so the budget is held against the fingerprint alone.
    const QPixmap pixmap = QPixmap::fromImage(frame);
    QList<double> fp;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QList<quint16> cells = mcptools::changeFingerprint(pixmap);
        fp << t.nsecsElapsed() / 1e6;
        if (cells.size() != 2304)
            return 1;
    }
    std::printf("screenshot_active_window 1280x800   median %8.2f ms\n", median(tool));
    std::printf("import -window <id> png:-           median %8.2f ms\n", median(import));
    std::printf("ratio tool / import                        %8.2f\n", median(tool) / median(import));
    std::printf("changeFingerprint 1920x1080         median %8.2f ms (budget 10 ms)\n", median(fp));
    xterm.kill();
    xterm.waitForFinished();
    return 0;
}
