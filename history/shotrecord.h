#pragma once

// The value types of the capture history: an entry as read back, an entry
// prepared off the GUI thread, and a query of the history.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace tessary {

struct ShotRecord {
    qint64 id = -1;
    QString filename;
    QString path;
    int width = 0;
    int height = 0;
    qint64 sizeBytes = 0;
    QString format;
    QString sha256;
    QString ocrText;
    QDateTime createdAt;
    bool pinned = false;
    QStringList tags;
    QString category = QStringLiteral("screenshot");
    int durationMs = 0;
    int fps = 0;
};

// Computed on a worker thread (internal copy written, pixels hashed) and
// handed by value to the GUI thread, which inserts it.
struct PreparedShot {
    bool ok = false;
    QString filename;
    QString internalPath;
    QString path;
    QString savedFile;  // the capture's own file on disk, when it has one
    int width = 0;
    int height = 0;
    qint64 sizeBytes = 0;
    QString sha256;
    QString category = QStringLiteral("screenshot");
    QDateTime createdAt;
    QString error;  // why no entry could be prepared for a real image (ok false)
};

struct HistoryFilter {
    enum TimeScope { All = 0, Today = 1, Week = 2, Favourites = 3 };

    TimeScope scope = All;
    int sort = 0;  // 0 newest first, 1 oldest first, 2 largest first
    int type = 0;  // 0 every category, else the save category's number plus one
    QString text;
    QString tag;
    int limit = 1000;
    int offset = 0;  // rows of the listing to pass over first: the later pages
};

}  // namespace tessary

Q_DECLARE_METATYPE(tessary::ShotRecord)
Q_DECLARE_METATYPE(tessary::PreparedShot)
