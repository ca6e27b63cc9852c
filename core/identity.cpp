/*
 * Decides whether the process is a developer instance and derives the names registered with Qt
 * from that. The only state is the environment variable TESSARY_DEV, which isDevInstance reads
 * afresh on each call. applyDevInstanceRule therefore has to run before applyNames, or a run from
 * a build folder registers the plain name.
 */
#include "core/identity.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tessary::identity {

bool looksLikeDevBuildPath(const QString& path)
{
    // The slashes make a marker match whole folder names, so "/rebuild/" does not count;
    // "/cmake-build-" stays open at the end to cover any suffix.
    static const char* const sMarkers[] = {"/build/", "/build-release/", "/cmake-build-", "/out/"};
    for (const char* marker : sMarkers) {
        if (path.contains(QLatin1String(marker), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString executablePath()
{
    // argv[0] would be resolved against the working folder: a bare "tessary"
    // started from a shell standing in ".../build/x" must not look like a
    // build-folder run. The kernel's link names the real file.
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!target.isEmpty())
        return target;
    // applicationFilePath needs an application object, hence the test.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

bool resolvesToDevInstance(const QByteArray& devValue, bool devValueSet, const QString& exePath)
{
    if (devValueSet && !devValue.isEmpty())
        return true;
    return looksLikeDevBuildPath(exePath);
}

bool applyDevInstanceRule(const QString& exePath)
{
    if (isDevInstance())
        return true;
    if (looksLikeDevBuildPath(exePath))
        qputenv("TESSARY_DEV", "1");
    // Reads the variable again, so a failed qputenv is reported as false.
    return isDevInstance();
}

bool isDevInstance()
{
    return !qgetenv("TESSARY_DEV").isEmpty();
}

QString applicationName()
{
    const QString base = QLatin1String(kApplicationName);
    return isDevInstance() ? base + QStringLiteral("-Dev") : base;
}

QString displayName()
{
    const QString base = QLatin1String(kApplicationName);
    return isDevInstance() ? base + QStringLiteral(" (Dev)") : base;
}

void applyNames()
{
    QCoreApplication::setApplicationName(applicationName());
    QCoreApplication::setApplicationVersion(QLatin1String(kVersion));
    QCoreApplication::setOrganizationDomain(QLatin1String(kOrganizationDomain));
    QCoreApplication::setOrganizationName(QLatin1String(kOrganizationName));
}

}  // namespace tessary::identity
