#include "bench/support/benchsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace tessary::bench {

namespace {
QTemporaryDir* g_home = nullptr;

void removeHome()
{
    delete g_home;
    g_home = nullptr;
}
}  // namespace

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t m = values.size() / 2;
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

QString isolateUserFolders()
{
    if (g_home)
        return g_home->path();
    g_home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tessary-bench-XXXXXX"));
    if (qEnvironmentVariableIsSet("TESSARY_KEEP_TEST_HOME"))
        g_home->setAutoRemove(false);
    std::atexit(removeHome);
    const QString root = g_home->path();
    qputenv("HOME", QFile::encodeName(root));
    for (const auto& [name, sub] : {std::pair{"XDG_DATA_HOME", "/.local/share"}, std::pair{"XDG_CONFIG_HOME", "/.config"},
                                    std::pair{"XDG_CACHE_HOME", "/.cache"}, std::pair{"XDG_STATE_HOME", "/.local/state"},
                                    std::pair{"XDG_RUNTIME_DIR", "/run"}}) {
        const QString path = root + QLatin1String(sub);
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }
    ::chmod(QFile::encodeName(root + QStringLiteral("/run")).constData(), 0700);
    return root;
}

QString home()
{
    return g_home ? g_home->path() : QString();
}

}  // namespace tessary::bench
