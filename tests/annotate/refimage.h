#pragma once

// Reference images of the annotation tests: rendered once, looked at by eye
// and kept under tests/annotate/ref/. TESSARY_WRITE_REFS=1 rewrites them.

#include <QDir>
#include <QImage>
#include <QString>
#include <QTest>

namespace tessary::test {

inline QString refPath(const QString& name)
{
    return QStringLiteral(TESSARY_SOURCE_DIR "/tests/annotate/ref/%1.png").arg(name);
}

// Pixels whose channels (straight ARGB) differ from the reference by more than
// `channelTolerance`. Antialiased edges and glyphs may shift by a rasteriser
// version, so callers allow a small share of such pixels.
inline int countDifferent(const QImage& a, const QImage& b, int channelTolerance)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // Fully transparent pixels carry no colour.
            if (qAlpha(p[col]) == 0 && qAlpha(q[col]) == 0)
                continue;
            if (std::abs(qAlpha(p[col]) - qAlpha(q[col])) > channelTolerance
                || std::abs(qRed(p[col]) - qRed(q[col])) > channelTolerance
                || std::abs(qGreen(p[col]) - qGreen(q[col])) > channelTolerance
                || std::abs(qBlue(p[col]) - qBlue(q[col])) > channelTolerance)
                ++n;
        }
    }
    return n;
}

// Compares `image` with the reference `name`: every channel within 2 levels,
// except for at most `maxShare` of the pixels (antialiasing tolerance).
inline bool matchesReference(const QImage& image, const QString& name, double maxShare,
                             QString* why)
{
    const QString path = refPath(name);
    if (qEnvironmentVariableIntValue("TESSARY_WRITE_REFS") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        image.convertToFormat(QImage::Format_ARGB32).save(path);
    }
    QImage ref(path);
    if (ref.isNull()) {
        *why = QStringLiteral("no reference image %1").arg(path);
        return false;
    }
    if (ref.size() != image.size()) {
        *why = QStringLiteral("size %1x%2, reference %3x%4")
                   .arg(image.width()).arg(image.height()).arg(ref.width()).arg(ref.height());
        return false;
    }
    // The reference went through PNG (straight alpha); so does the image here.
    const QImage roundTrip = image.convertToFormat(QImage::Format_ARGB32);
    const int different = countDifferent(roundTrip, ref, 2);
    const int allowed = int(maxShare * image.width() * image.height());
    if (different > allowed) {
        image.save(QDir::tempPath() + QStringLiteral("/%1-actual.png").arg(name));
        *why = QStringLiteral("%1 pixels differ from %2 (allowed %3); actual image in %4")
                   .arg(different).arg(path).arg(allowed).arg(QDir::tempPath());
        return false;
    }
    return true;
}

}  // namespace tessary::test
