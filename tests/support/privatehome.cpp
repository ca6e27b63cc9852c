/*
 * Gives the process one temporary folder and points HOME and the XDG variables into it. A
 * file-wide pointer holds the folder: isolate() fills it, path() reads it and an exit handler
 * clears it.
 */
#include "tests/support/privatehome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <sys/stat.h>

namespace tessary::privatehome {

namespace {
QTemporaryDir* g_home = nullptr;

void removeHome()
{
    delete g_home;
    g_home = nullptr;
}
}  // namespace

QString isolate(const char* prefix)
{
    // A later call leaves the environment alone and ignores its own prefix.
    if (g_home)
        return g_home->path();
    g_home = new QTemporaryDir(QDir::tempPath() + QLatin1Char('/') + QLatin1String(prefix) +
                               QStringLiteral("-XXXXXX"));
    if (qEnvironmentVariableIsSet("TESSARY_KEEP_TEST_HOME"))
        g_home->setAutoRemove(false);
    // A raw pointer has no destructor to run at exit, so this handler deletes the object, and
    // QTemporaryDir then removes the tree unless auto-remove was turned off above.
    std::atexit(removeHome);
    const QString home = g_home->path();
    const struct {
        const char* name;
        const char* sub;
    } vars[] = {
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_RUNTIME_DIR", "/run"},
    };
    qputenv("HOME", QFile::encodeName(home));
    for (const auto& v : vars) {
        const QString sub = home + QLatin1String(v.sub);
        QDir().mkpath(sub);
        qputenv(v.name, QFile::encodeName(sub));
    }
    ::chmod(QFile::encodeName(home + QStringLiteral("/run")).constData(), 0700);
    return home;
}

QString path()
{
    return g_home ? g_home->path() : QString();
}

}  // namespace tessary::privatehome
