#include "sidecar/catalogue.h"

#include "core/datafolder.h"

#include <QFile>
#include <QJsonDocument>

#include <mutex>
#include <sys/stat.h>

namespace tessary::sidecar {

QString cataloguePath()
{
    // The folder the tray writes it to, checked the same way: a planted
    // folder of another user is never read.
    return datafolder::path() + QStringLiteral("/mcp-tools.json");
}

QJsonArray readCatalogueTools(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tools")).toArray();
}

QJsonArray catalogueTools()
{
    static std::mutex sMutex;
    static bool sHave = false;
    static struct stat sSeen {};
    static QJsonArray sTools;
    const QString path = cataloguePath();
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    std::lock_guard<std::mutex> lock(sMutex);
    // The bridge replaces the file whole, so a change is a new inode or
    // time; a missing file is read (as empty) every time.
    if (exists && sHave && st.st_ino == sSeen.st_ino && st.st_dev == sSeen.st_dev && st.st_size == sSeen.st_size &&
        st.st_mtim.tv_sec == sSeen.st_mtim.tv_sec && st.st_mtim.tv_nsec == sSeen.st_mtim.tv_nsec)
        return sTools;
    sTools = readCatalogueTools(path);
    sHave = exists;
    sSeen = st;
    return sTools;
}

}  // namespace tessary::sidecar
