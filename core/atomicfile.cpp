#include "core/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessary::atomicfile {

bool write(const QString& path, const Writer& writer, QString* error)
{
    QSaveFile file(path);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    QString why;
    // Flushed here: the bytes still in the device's buffer are written at
    // commit, and Qt 6.4's commit renames the file into place even when
    // that last write fails (the disk is full).
    if (!writer(&file, &why) || !file.flush()) {
        // The device's own reason (the disk is full) says more than the
        // writer's "write failed".
        return fail(file.error() != QFileDevice::NoError ? file.errorString() : why);
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString temporaryPattern(const QString& path)
{
    const QFileInfo info(path);
    // Hidden, and named after the file it becomes, so a leftover says whose it is.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX.part");
}

QString reserveTemporary(const QString& path, QString* error)
{
    QTemporaryFile file(temporaryPattern(path));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return QString();
    }
    return file.fileName();
}

bool commit(const QString& temporaryPath, const QString& path, QString* error)
{
    if (std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    const int code = errno;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    QFile::remove(temporaryPath);
    return false;
}

}  // namespace tessary::atomicfile
