/*
 * Finds the program's folder at each call, unless a non-empty override in a process-wide variable
 * takes its place.
 */
#include "ocr/ocrpaths.h"

#include <QCoreApplication>

namespace tessary::ocrpaths {

namespace {
QString g_appDirOverride;
}

QString appDir()
{
    if (!g_appDirOverride.isEmpty())
        return g_appDirOverride;
    return QCoreApplication::applicationDirPath();
}

void setAppDirForTests(const QString& dir)
{
    g_appDirOverride = dir;
}

}  // namespace tessary::ocrpaths
