#include "core/filetypes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

namespace tessary {

namespace {

const char* const kVideoSuffixes[] = {"mp4", "mov", "mkv", "webm", "avi"};

}  // namespace

namespace detail {

const QList<ImageFormatRow>& formatTable()
{
    static const QList<ImageFormatRow> kTable = {
        {"png", nullptr, "PNG", "*.png"},
        {"jpg", "jpeg", "JPEG", "*.jpg *.jpeg"},
        {"webp", nullptr, "WebP", "*.webp"},
        {"bmp", nullptr, "BMP", "*.bmp"},
        {"tiff", "tif", "TIFF", "*.tif *.tiff"},
        {"gif", nullptr, "GIF", "*.gif"},
    };
    return kTable;
}

QSet<QString> toLowerSet(const QList<QByteArray>& formats)
{
    QSet<QString> set;
    for (const QByteArray& f : formats)
        set.insert(QString::fromLatin1(f).toLower());
    return set;
}

QString imageOpenFilterFor(const QList<QByteArray>& readableFormats)
{
    const QSet<QString> readable = toLowerSet(readableFormats);
    QStringList patterns;
    QStringList entries;
    for (const ImageFormatRow& row : formatTable()) {
        const bool taken = readable.contains(QLatin1String(row.key))
                           || (row.altKey && readable.contains(QLatin1String(row.altKey)));
        if (!taken)
            continue;
        patterns << QLatin1String(row.patterns);
        entries << QStringLiteral("%1 (%2)").arg(QLatin1String(row.label), QLatin1String(row.patterns));
    }
    if (entries.isEmpty()) {
        patterns << QStringLiteral("*.png");
        entries << QStringLiteral("PNG (*.png)");
    }
    entries.prepend(QStringLiteral("%1 (%2)").arg(
        QCoreApplication::translate("tessary", "所有支持的图片"), patterns.join(QLatin1Char(' '))));
    entries.append(QStringLiteral("%1 (*)").arg(QCoreApplication::translate("tessary", "所有文件")));
    return entries.join(QStringLiteral(";;"));
}

}  // namespace detail

QString imageOpenFilter()
{
    return detail::imageOpenFilterFor(QImageReader::supportedImageFormats());
}

bool isVideoFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        return false;
    for (const char* v : kVideoSuffixes) {
        if (suffix == QLatin1String(v))
            return true;
    }
    return false;
}

}  // namespace tessary
