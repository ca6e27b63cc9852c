#include "core/datafolder.h"

#include "core/logging.h"
#include "core/ownfiles.h"
#include "core/pathdisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary::datafolder {

namespace {

struct Resolved {
    QString standard;
    QString path;
    std::function<QString()> refused;  // empty while the standard folder is used
};

Resolved& cache()
{
    static Resolved sResolved;
    return sResolved;
}

QString trText(const char* text)
{
    return QCoreApplication::translate("tessary::DataFolder", text);
}

// Why the folder holding `folder` lets another user swap it: owned by
// someone who is neither this user nor the system. Words made when shown.
std::function<QString()> parentProblem(const QString& folder)
{
    const QString parent = QFileInfo(folder).path();
    struct stat st {};
    if (::stat(QFile::encodeName(parent).constData(), &st) != 0 || st.st_uid == ::getuid() || st.st_uid == 0)
        return {};
    const uint uid = st.st_uid;
    return [parent, uid] {
        return trText(QT_TRANSLATE_NOOP("tessary::DataFolder", "它所在的文件夹 %1 属于另一个用户（uid %2）"))
            .arg(pathdisplay::forDisplay(parent))
            .arg(uid);
    };
}

std::function<QString()> check(const QString& folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return [] { return trText(QT_TRANSLATE_NOOP("tessary::DataFolder", "不是绝对路径")); };
    if (const ownfiles::Problem problem = ownfiles::ensurePrivateFolderCheck(folder); !problem.isEmpty())
        return [problem] { return problem.text(); };
    const QString real = QFileInfo(folder).canonicalFilePath();
    return parentProblem(real.isEmpty() ? folder : real);
}

// A folder of this session's own under the temporary folder: the same for
// every process of this user (tessary-mcp meets the tray there), made
// owner-only and checked after, like the socket folder; a random one when
// even that name is taken by someone else.
QString privateFallback()
{
    const QString name = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Tessary")
                                                                       : QCoreApplication::applicationName();
    const QString base = QDir::tempPath() + QStringLiteral("/tessary-") + QString::number(::getuid());
    ::mkdir(QFile::encodeName(base).constData(), 0700);
    if (ownfiles::folderProblem(base).isEmpty()) {
        const QString folder = base + QStringLiteral("/data-") + name;
        if (ownfiles::ensurePrivateFolder(folder).isEmpty())
            return folder;
    }
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/tessary-data-XXXXXX"));
    if (::mkdtemp(pattern.data()))
        return QFile::decodeName(pattern);
    return {};
}

}  // namespace

QString standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString path()
{
    const QString standard = standardPath();
    Resolved& r = cache();
    if (!r.path.isEmpty() && r.standard == standard)
        return r.path;
    r.standard = standard;
    r.refused = check(standard);
    if (!r.refused) {
        r.path = standard;
        return r.path;
    }
    r.path = privateFallback();
    qCWarning(txCore).noquote() << "Data folder" << standard << "not used ·" << r.refused()
                                << "· this session keeps its data in" << r.path;
    const auto reason = r.refused;
    const QString used = r.path;
    ownfiles::addNotice([standard, reason, used] {
        return trText(QT_TRANSLATE_NOOP("tessary::DataFolder",
                                    "数据文件夹 %1 %2，Tessary 没有使用它。这次的设置、历史和日志放在临时的私有文件夹 %3，"
                                    "重启电脑后可能就没有了；请检查该文件夹的所有者和权限后重新启动 Tessary。"))
            .arg(pathdisplay::forDisplay(standard), reason(), pathdisplay::forDisplay(used));
    });
    return r.path;
}

QString refusedReason()
{
    path();
    return cache().refused ? cache().refused() : QString();
}

}  // namespace tessary::datafolder
