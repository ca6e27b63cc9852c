/*
 * Times work for the benchmarks and reads the process's memory figures from /proc. medianMs
 * collects one wall time per run and hands them to median, which damps single slow runs. The
 * folder functions pass straight through to privatehome, which holds the state.
 */
#include "bench/support/benchsupport.h"
#include "tests/support/privatehome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

namespace tessary::bench {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t m = values.size() / 2;
    // Sorted 1, 2, 4, 9 gives m = 2 and (2 + 4) / 2 = 3; three values give the one at index 1.
    return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

double median(const QList<double>& values)
{
    return median(std::vector<double>(values.begin(), values.end()));
}

double medianMs(int runs, const std::function<void()>& work, const std::function<void()>& before)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// The key must include its colon, since whatever follows it is trimmed and read up to the first
// space.
long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero timeout.
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QString isolateUserFolders()
{
    return privatehome::isolate("tessary-bench");
}

QString home()
{
    return privatehome::path();
}

}  // namespace tessary::bench
