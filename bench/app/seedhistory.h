#pragma once

// The hub benchmarks' history: `rows` captures over twenty pictures of
// width × height in the private home's "shots" folder. The history's
// capacity is raised to hold them all (it keeps 100 by default) and saved
// with the settings, so a program started on a copy of this data keeps them
// too.

#include "core/configmanager.h"
#include "history/storageservice.h"
#include "bench/support/benchsupport.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include <algorithm>

namespace tessary::bench {

inline void seedHistory(int rows, int width, int height)
{
    ConfigManager& config = ConfigManager::instance();
    config.setHistoryCapacity(std::max(config.historyCapacity(), rows));
    config.save();
    StorageService& store = StorageService::instance();
    const QString dir = QDir(home()).filePath(QStringLiteral("shots"));
    QDir().mkpath(dir);
    for (int i = 0; i < 20; ++i) {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(QColor(240, 240 - i * 5, 250));
        img.save(QDir(dir).filePath(QStringLiteral("shot%1.png").arg(i)));
    }
    const QPixmap small = QPixmap::fromImage(QImage(64, 36, QImage::Format_RGB32));
    for (int i = 0; i < rows; ++i)
        store.insertShot(small, QDir(dir).filePath(QStringLiteral("shot%1.png").arg(i % 20)), QString(),
                         QStringLiteral("screenshot"));
}

}  // namespace tessary::bench
