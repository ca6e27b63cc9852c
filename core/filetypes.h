#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

namespace tessary {

// The filter of a file dialog that opens images: the formats of the table
// that this installation can read, with "all supported" first and "all
// files" last, entries separated by ";;".
QString imageOpenFilter();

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

// imageOpenFilter for a given list of readable formats.
QString imageOpenFilterFor(const QList<QByteArray>& readableFormats);

}  // namespace detail

}  // namespace tessary
