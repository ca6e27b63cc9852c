#include "core/imagebounds.h"

#include "core/displayformats.h"
#include "core/filetypes.h"
#include "core/pathdisplay.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>

namespace tessary {

namespace {

QString trText(const char* text)
{
    return QCoreApplication::translate("tessary::ImageBounds", text);
}

struct FormatDensity {
    const char* format;
    qint64 pixelsPerByte;
};

// Upper limits of what a byte can stand for. BMP: a run-length pair paints
// 255 pixels, a skip code moves 255 × 255 pixels for four bytes. PNG: deflate
// expands at most 1032 times, and a one-bit row packs eight pixels a byte.
// The text formats spend at least one character on a pixel (PBM eight).
const FormatDensity kDensities[] = {
    {"bmp", 16384}, {"dib", 16384}, {"ico", 16384}, {"cur", 16384}, {"png", 8448},
    {"pbm", 8},     {"pgm", 8},     {"ppm", 8},     {"xbm", 8},     {"xpm", 8},
};

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

// A mono or palette picture scaled from its own pixels into true colour at
// `target`: each target pixel the average of the source pixels it covers.
// The PNG reader's scaled decode of such pictures loses the colour table,
// and widening the whole picture first would cost four bytes a pixel.
QImage scaleIndexed(const QImage& source, const QSize& target)
{
    QImage out(target, QImage::Format_ARGB32);
    const QList<QRgb> table = source.colorTable();
    const int sw = source.width(), sh = source.height();
    const int tw = target.width(), th = target.height();
    const QImage::Format format = source.format();
    auto indexAt = [format](const uchar* row, int x) -> int {
        switch (format) {
        case QImage::Format_Mono: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case QImage::Format_MonoLSB: return (row[x >> 3] >> (x & 7)) & 1;
        default: return row[x];
        }
    };
    // Each target pixel covers [x0, x1) × [y0, y1) of the source, at least
    // one pixel (so an enlarged picture repeats its pixels).
    auto span = [](int t, int from, int to) {
        const int a = int(qint64(t) * from / to);
        return std::pair<int, int>(a, std::max(a + 1, int(qint64(t + 1) * from / to)));
    };
    for (int ty = 0; ty < th; ++ty) {
        const auto [y0, y1] = span(ty, sh, th);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(ty));
        for (int tx = 0; tx < tw; ++tx) {
            const auto [x0, x1] = span(tx, sw, tw);
            quint64 a = 0, r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1 && y < sh; ++y) {
                const uchar* row = source.constScanLine(y);
                for (int x = x0; x < x1 && x < sw; ++x) {
                    const int index = indexAt(row, x);
                    const QRgb c = index < table.size() ? table.at(index) : 0;
                    a += qAlpha(c);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                    ++n;
                }
            }
            n = std::max<quint64>(n, 1);
            line[tx] = qRgba(int(r / n), int(g / n), int(b / n), int(a / n));
        }
    }
    return out;
}

// Previews that must read a picture whole (a palette picture, a format
// without a scaled decode) take their bytes from one budget, so that a
// folder of huge pictures is read one at a time while small ones go on: at
// most this much is held by such reads together.
constexpr int kWholeReadBudget = 256 * 1024 * 1024;
// How long the application's exit waits for the previews being decoded.
constexpr int kPreviewDrainMs = 5000;

QSemaphore& wholeReadBudget()
{
    static QSemaphore sBudget(kWholeReadBudget);
    return sBudget;
}

QImage readWhole(QImageReader& reader, const QSize& declared, int bytesPerPixel)
{
    if (!declared.isValid())
        return reader.read();
    const qint64 cost = qint64(declared.width()) * declared.height() * bytesPerPixel;
    const int units = int(std::clamp<qint64>(cost, 1, kWholeReadBudget));
    QSemaphoreReleaser release;
    if (cost > kWholeReadBudget / 16) {  // a few megabytes go without asking
        wholeReadBudget().acquire(units);
        release = QSemaphoreReleaser(wholeReadBudget(), units);
    }
    return reader.read();
}

// The reader's picture at `target` (fitted already), or whole without one.
QImage readScaled(QImageReader& reader, const QSize& declared, const QSize& target)
{
    if (!declared.isValid() || target.isEmpty())
        return readWhole(reader, declared, 4);
    switch (reader.imageFormat()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: {
        const QImage whole = readWhole(reader, declared, 1);
        if (whole.isNull() || whole.colorCount() == 0)
            return whole.isNull() ? whole : whole.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return scaleIndexed(whole, target);
    }
    default:
        break;
    }
    reader.setScaledSize(target);
    if (reader.supportsOption(QImageIOHandler::ScaledSize))
        return reader.read();
    // Qt reads it whole and scales it after.
    return readWhole(reader, declared, 4);
}

}  // namespace

namespace imagebounds {

void applyDecoderLimit()
{
    if (QImageReader::allocationLimit() < kDecoderLimitMb)
        QImageReader::setAllocationLimit(kDecoderLimitMb);
}

qint64 maxPixelsPerByte(const QByteArray& format)
{
    const QByteArray f = format.toLower();
    for (const FormatDensity& d : kDensities) {
        if (f == d.format)
            return d.pixelsPerByte;
    }
    return 0;
}

// The canvas a GIF's frames are composed on: its logical screen, which Qt's
// reader does not report (it answers the first frame's size) but decodes at.
QSize gifCanvas(QImageReader& reader)
{
    QIODevice* device = reader.device();
    if (!device || device->isSequential())
        return {};
    const qint64 at = device->pos();
    if (!device->seek(0))
        return {};
    const QByteArray head = device->read(10);
    device->seek(at);
    if (head.size() < 10 || !head.startsWith("GIF8"))
        return {};
    const auto le16 = [&head](int i) { return int(quint8(head[i])) | (int(quint8(head[i + 1])) << 8); };
    return QSize(le16(6), le16(8));
}

// Whether a PNG ends inside one of its chunks: the decoder sets aside what
// a chunk declares before it reads it, so a few hundred bytes declaring a
// text of 2 GB have it reserve 2 GB. Such a file is cut short, and the
// decode would fail on it anyway.
static bool pngEndsInsideAChunk(QImageReader& reader)
{
    QIODevice* device = reader.device();
    if (!device || device->isSequential())
        return false;
    const qint64 at = device->pos();
    const qint64 size = device->size();
    bool inside = false;
    if (device->seek(0) && device->read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8)) {
        for (qint64 p = 8; p + 8 <= size && device->seek(p);) {
            const QByteArray head = device->read(8);
            if (head.size() < 8)
                break;
            const qint64 length = qFromBigEndian<quint32>(head.constData());
            if (p + 12 + length > size) {
                inside = true;
                break;
            }
            if (head.mid(4) == "IEND")
                break;
            p += 12 + length;
        }
    }
    device->seek(at);
    return inside;
}

QString problem(QImageReader& reader, qint64 sourceBytes)
{
    // Before the size is asked for: the PNG reader gets it by reading every
    // chunk ahead of the pixels, and sets aside what each declares. By the
    // content, not by the format: a PNG named ".svg" gives that name's
    // format here and is still decoded by the PNG reader.
    if (pngEndsInsideAChunk(reader))
        return trText(QT_TRANSLATE_NOOP("tessary::ImageBounds", "图片数据不完整：%1 的文件在它声明的数据结束之前就断了"))
            .arg(bytesize::forDisplay(sourceBytes));
    QSize size = reader.size();
    if (reader.format() == "gif") {
        const QSize canvas = gifCanvas(reader);
        if (canvas.isValid())
            size = size.isValid() ? size.expandedTo(canvas) : canvas;
    }
    if (!size.isValid())
        return {};  // no size in the header: Qt's allocation limit holds the decode
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > kMaxImagePixels)
        return trText(QT_TRANSLATE_NOOP("tessary::ImageBounds", "图片太大：%1 像素，超过了 %2 百万像素的上限"))
            .arg(sizeText(size))
            .arg(kMaxImagePixels / (1024 * 1024));
    const qint64 density = maxPixelsPerByte(reader.format());
    if (density > 0 && sourceBytes >= 0 && pixels > density * std::max<qint64>(sourceBytes, 1))
        return trText(QT_TRANSLATE_NOOP("tessary::ImageBounds", "图片数据不完整：%1 的数据不可能画出声明的 %2 像素"))
            .arg(bytesize::forDisplay(sourceBytes), sizeText(size));
    if (reader.supportsAnimation()) {
        const int frames = reader.imageCount();
        if (frames > 1 && pixels > kMaxAnimationPixels)
            return trText(QT_TRANSLATE_NOOP("tessary::ImageBounds", "动画太大：每帧 %1 像素，超过了动画每帧 %2 百万像素的上限"))
                .arg(sizeText(size))
                .arg(kMaxAnimationPixels / (1024 * 1024));
        if (frames > kMaxAnimationFrames)
            return trText(QT_TRANSLATE_NOOP("tessary::ImageBounds", "动画帧数太多：%1 帧，超过了 %2 帧的上限"))
                .arg(frames)
                .arg(kMaxAnimationFrames);
    }
    return {};
}

}  // namespace imagebounds

QImage readPreview(const QString& path, const QSize& box, Qt::AspectRatioMode mode, QString* why)
{
    QFile file;
    if (!openRegularFile(file, path, why))
        return {};
    QImageReader reader(&file, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoTransform(true);
    if (const QString problem = imagebounds::problem(reader, file.size()); !problem.isEmpty()) {
        if (why)
            *why = problem;
        return {};
    }
    const QSize declared = reader.size();
    QSize target;
    if (declared.isValid() && !box.isEmpty()) {
        target = declared.scaled(box, mode);
        // Covering a box with a picture of an extreme shape would make a
        // preview of thousands of times the box: a few times the box at most.
        const QSize most(box.width() * 4, box.height() * 4);
        if (target.width() > most.width() || target.height() > most.height())
            target = declared.scaled(most, Qt::KeepAspectRatio);
        target = target.expandedTo(QSize(1, 1));
    }
    QImage image = readScaled(reader, declared, target);
    if (image.isNull() && why)
        *why = reader.errorString();
    return image;
}

QThreadPool* previewPool()
{
    static QThreadPool* sPool = [] {
        auto* pool = new QThreadPool;
        pool->setObjectName(QStringLiteral("Previews"));
        pool->setMaxThreadCount(4);
        pool->setExpiryTimeout(5000);
        // Decodes still running when the application goes would scale
        // their pictures through the GUI's own threads while those are torn
        // down (a crash at exit): the queued ones are dropped and the
        // running ones, a few milliseconds each, are waited for, within a
        // bound, before the GUI goes.
        qAddPostRoutine([] {
            sPool->clear();
            sPool->waitForDone(kPreviewDrainMs);
        });
        return pool;
    }();
    return sPool;
}

QImage readImageBytes(const QByteArray& bytes, const QByteArray& format, QString* why, bool* refused)
{
    if (refused)
        *refused = false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    if (const QString problem = imagebounds::problem(reader, bytes.size()); !problem.isEmpty()) {
        if (why)
            *why = problem;
        if (refused)
            *refused = true;
        return {};
    }
    QImage image = reader.read();
    if (image.isNull() && why)
        *why = reader.errorString();
    return image;
}

bool readClipboardImage(QImage* image, QString* refusal)
{
    if (refusal)
        refusal->clear();
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data)
        return false;
    // Our own copy is an image already, nothing to decode.
    if (clipboard->ownsClipboard() && data->hasImage()) {
        *image = qvariant_cast<QImage>(data->imageData());
        if (!image->isNull())
            return true;
    }
    // Another program's picture arrives as the bytes of a file format; each
    // is checked before it is decoded, PNG first (what most programs offer).
    QStringList formats;
    for (const QString& f : data->formats()) {
        if (f.startsWith(QLatin1String("image/")))
            formats << f;
    }
    std::stable_sort(formats.begin(), formats.end(), [](const QString& a, const QString& b) {
        return a == QLatin1String("image/png") && b != QLatin1String("image/png");
    });
    QString firstProblem;
    for (const QString& mime : std::as_const(formats)) {
        const QByteArray bytes = data->data(mime);
        if (bytes.isEmpty())
            continue;
        QString why;
        bool refused = false;
        const QImage decoded = readImageBytes(bytes, QByteArray(), &why, &refused);
        if (!decoded.isNull()) {
            *image = decoded;
            return true;
        }
        if (firstProblem.isEmpty())
            firstProblem = refused ? why
                                   : trText(QT_TRANSLATE_NOOP("tessary::ImageBounds", "剪贴板里的图片读不出来（%1）"))
                                         .arg(why.isEmpty() ? mime : why);
    }
    if (refusal)
        *refusal = firstProblem;
    return false;
}

}  // namespace tessary
