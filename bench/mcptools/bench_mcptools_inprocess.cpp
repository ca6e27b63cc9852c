// screenshot_fullscreen through the dispatcher, its parts (the grab, the PNG
// encoding) and `import -window root png:-`, alternately; medians in ms and
// the ratios against import.
#include "bench/support/benchsupport.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "platform/screencaptureservice.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

using tessary::bench::median;

}  // namespace

int main(int argc, char** argv)
{
    // A throw-away data folder: the dispatcher's settings copy and audit
    // look there.
    QTemporaryDir home;
    // Set before the application object and the dispatcher exist, so that no folder lookup can
    // happen with the real home still in place.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so the medians have at least one
    // sample.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    McpToolDispatcher& d = McpToolDispatcher::instance();
    mcptools::installBuiltinToolFamilies();
    d.registerBuiltinTools();

    // Each round adds one sample to each list, so a change in machine load during the run touches
    // all four alike.
    std::vector<double> tool, grab, encode, import;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QJsonObject r = d.dispatch(QStringLiteral("external_mcp"), QStringLiteral("screenshot_fullscreen"), {});
        tool.push_back(t.nsecsElapsed() / 1e6);
        // An error reply ends the program without figures, so a call that failed early can't pass
        // for a fast one.
        if (r.value(QStringLiteral("isError")).toBool())
            return 1;

        t.restart();
        const QPixmap p = ScreenCaptureService::instance().captureFullScreen();
        grab.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        QByteArray bytes;
        // Encoding goes to memory, which keeps disk writes out of the time, and uses the pixmap
        // just grabbed.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        p.save(&buffer, "PNG");
        encode.push_back(t.nsecsElapsed() / 1e6);

        QProcess im;
        t.restart();
        // The PNG comes back through standard output, as "png:-" asks. The time includes starting
        // the process and collecting its output.
        im.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
        im.waitForFinished(60000);
        im.readAllStandardOutput();
        import.push_back(t.nsecsElapsed() / 1e6);
    }
    // The divisor for the ratio: a 50 ms dispatch against a 100 ms import prints 0.50x, so below 1
    // means faster than import.
    const double base = median(import);
    std::printf("runs: %d\n", runs);
    std::printf("screenshot_fullscreen (dispatch): %8.1f ms  %.2fx import\n", median(tool), median(tool) / base);
    std::printf("  grab alone:                     %8.1f ms\n", median(grab));
    std::printf("  PNG encoding alone:             %8.1f ms\n", median(encode));
    std::printf("import -window root png:-:        %8.1f ms\n", base);
    return 0;
}
