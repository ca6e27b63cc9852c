#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include "core/imagebounds.h"

class QFile;

namespace tessary {

// Files the user names (an image to edit or view, a file to import, a path a
// second start hands over) are opened only when they are regular files of a
// real file system. A FIFO blocks whoever opens it until someone writes to
// it, a device or a /proc file never ends or tells no true size, and none of
// them is refused by a later read; so every such path goes through these.
// None of them blocks: the check is a stat, the open is non-blocking and
// checks again what it opened, so a path swapped in between is caught too.

// Empty when `path` names a regular file; otherwise the sentence for the user
// (the path in it as pathdisplay shows it).
QString regularFileProblem(const QString& path);
inline bool isRegularFile(const QString& path, QString* why = nullptr)
{
    const QString problem = regularFileProblem(path);
    if (why)
        *why = problem;
    return problem.isEmpty();
}
// Opens `file` read-only on `path`, only when it is a regular file.
bool openRegularFile(QFile& file, const QString& path, QString* why = nullptr);
// The whole file, when it is a regular file of at most `maxBytes`; a larger
// one is refused with a sentence naming the limit, nothing past it is read.
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* why = nullptr);

// Decodes a file the user names (in the editor, the viewer, a pin), upright
// (its orientation tag applied): only a regular file, and only when its
// header stays within the picture bounds (imagebounds.h), told before
// anything is decoded (a header without a size is held by Qt's allocation
// limit). A null image on failure: `refused` is set when the
// file was turned away (the sentence in `why`), else `why` has the reader's
// error.
QImage readRegularImage(const QString& path, QString* why = nullptr, bool* refused = nullptr);

// Writes a picture in the format its suffix names, whole: encoded first, then
// written beside the target and renamed over it (atomicfile.h), so a full
// disk keeps an older file as it was and says "磁盘已满" rather than Qt's
// "Unknown error". Owner-only, whatever the umask.
// `format` names the writer where the name's suffix does not.
bool writeImageWhole(const QImage& image, const QString& path, int quality = -1, QString* error = nullptr,
                     const char* format = nullptr);

// The filter of a file dialog that opens images: the formats of the table
// that this installation can read, with "all supported" first and "all
// files" last, entries separated by ";;".
QString imageOpenFilter();

// The filter of a file dialog that saves an image: the formats of the table
// that this installation can write, entries separated by ";;" (PNG alone
// when it lists none).
QString imageSaveFilter();

// Whether the path's suffix is a video suffix (mp4, mov, mkv, webm, avi; any case).
bool isVideoFile(const QString& path);

namespace detail {

struct ImageFormatRow {
    const char* key;
    const char* altKey;  // nullptr when the row has none
    const char* label;
    const char* patterns;
};

// The six rows in offering order: PNG, JPEG, WebP, BMP, TIFF, GIF.
const QList<ImageFormatRow>& formatTable();

// Format names decoded as Latin-1 and lower-cased, duplicates merged.
QSet<QString> toLowerSet(const QList<QByteArray>& formats);

// The rows of the table that a list of Qt's format names covers, in table
// order.
QList<ImageFormatRow> formatRowsFor(const QList<QByteArray>& formats);

// imageOpenFilter for a given list of readable formats.
QString imageOpenFilterFor(const QList<QByteArray>& readableFormats);

}  // namespace detail

}  // namespace tessary
