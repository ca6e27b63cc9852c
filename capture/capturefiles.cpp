// Where a produced capture goes on disk: the category, the name, its
// reservation and the write.
#include "capture/capturefiles.h"

#include "core/filetypes.h"
#include "core/nametemplate.h"
#include "platform/winquery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessary {

namespace capturefiles {

namespace {

constexpr int kLastNumberedName = 999;

QString stripExe(QString program)
{
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        program.chop(4);
    return program;
}

QString nameSource(const QString& label)
{
    if (label.isEmpty())
        return label;
    return label.left(1).toUpper() + label.mid(1);
}

// The first free name of the template in the category folder; with create,
// the file is made exclusively so nobody else can take it meanwhile.
QString findFreePath(const QString& sourceLabel, const QString& extension, bool create,
                     QString* error)
{
    NameContext ctx;
    ctx.time = QDateTime::currentDateTime();
    ctx.source = nameSource(sourceLabel);
    ctx.seq = nextNameSequence();
    const winquery::WindowInfo fg = winquery::foregroundWindow();
    ctx.title = fg.title;
    ctx.app = stripExe(fg.process);

    QString tmpl = ConfigManager::instance().nameTemplate().trimmed();
    if (tmpl.isEmpty())
        tmpl = QString::fromLatin1(kDefaultNameTemplate);

    const QString folder =
        ConfigManager::instance().saveDirFor(categoryForSourceLabel(sourceLabel));
    const QString base = expandNameTemplate(tmpl, ctx);

    for (int n = 1; n <= kLastNumberedName; ++n) {
        const QString path = n == 1
                                 ? QStringLiteral("%1/%2.%3").arg(folder, base, extension)
                                 : QStringLiteral("%1/%2_%3.%4").arg(folder, base).arg(n).arg(extension);
        // Whatever the template and the window title made of the name, the
        // file lands in the category folder or nowhere.
        if (!isDirectlyInside(path, folder)) {
            if (error)
                *error = QStringLiteral("file name leaves the save folder: %1").arg(path);
            return QString();
        }
        if (QFileInfo::exists(path))
            continue;
        if (!create)
            return path;
        QFile f(path);
        // Owner-only from the start, whatever the umask: a capture is as
        // private as the history that records it.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            f.close();
            return path;
        }
        if (QFileInfo::exists(path))
            continue;  // someone took it between the check and the create
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(path, f.errorString());
        return QString();
    }
    if (error)
        *error = QStringLiteral("no free file name for %1 in %2").arg(base, folder);
    return QString();
}

}  // namespace

ConfigManager::SaveCategory categoryForSourceLabel(const QString& label)
{
    const QString l = label.toLower();
    if (l == QLatin1String("editor"))
        return ConfigManager::Annotated;
    if (l == QLatin1String("ocr") || l == QLatin1String("tray-ocr") ||
        l == QLatin1String("translate"))
        return ConfigManager::Recognition;
    return ConfigManager::Screenshot;
}

QString buildSavePath(const QString& sourceLabel, const QString& extension, QString* error)
{
    return findFreePath(sourceLabel, extension, false, error);
}

QString reserveSavePath(const QString& sourceLabel, const QString& extension, QString* error)
{
    return findFreePath(sourceLabel, extension, true, error);
}

bool isDirectlyInside(const QString& path, const QString& folder)
{
    const QFileInfo file(path);
    if (file.fileName().isEmpty() || file.fileName() == QLatin1String(".") ||
        file.fileName() == QLatin1String(".."))
        return false;
    return QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

int qualityForFileName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return ConfigManager::instance().jpgQuality();
    return -1;
}

bool writeImageFile(const QImage& image, const QString& path, int quality, QString* error)
{
    // Whole or not at all, with the true reason of a failure.
    return writeImageWhole(image, path, quality, error);
}

}  // namespace capturefiles

}  // namespace tessary
