#pragma once

#include <QString>

class QElapsedTimer;

namespace tessary {

struct StartupOptions;

namespace startup {

// The stopwatch every timing mark measures from; started first thing in main.
QElapsedTimer& stopwatch();
// "perf · <label padded to 22> · <ms> ms" on tessary.core.
void mark(const char* label);

// Before any application object: the image-reader allocation limit, the
// developer-instance rule, the names and the interface scale read from
// "ui/scale" (skipped when QT_SCALE_FACTOR is already set).
void prepareEnvironment();

// Qt refuses to decode images above 128 MB by default; a scroll capture may
// be 256 MiB of pixels, and its thumbnail and preview must still open: the
// limit follows the picture bounds (imagebounds::applyDecoderLimit).
void raiseImageAllocationLimit();
// "100".."300" → "1.00".."3.00"; anything else (including "auto") → empty.
QString scaleFactorFor(const QString& setting);

// A tray start that names a file to open checks it itself, before it hands
// anything to a running instance: a FIFO, a device or a /proc file is
// refused with the reason on standard error and in the log (false: the
// start ends with code 2). The running instance checks what reaches it
// again, but could not tell this start.
bool imageToOpenIsAccepted(const StartupOptions& options);

// The whole run of "--screenshot": the capture with as little brought up
// as the display allows, and the exit without teardown (does not return).
[[noreturn]] void runHeadlessCapture(int& argc, char** argv, const StartupOptions& options);

// The headless MCP server; returns the process exit code.
int runHeadlessMcpServer();

}  // namespace startup
}  // namespace tessary
