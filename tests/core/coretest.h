#pragma once

// What several core tests share.

#include "core/logging.h"

#include <QFile>
#include <QString>

namespace tessary::test {

// A file's text; empty when it cannot be read.
inline QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Once the program's logger is in, the log file is where messages go.
inline QString readLog()
{
    return readAll(logFilePath());
}

}  // namespace tessary::test
