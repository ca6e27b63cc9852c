#pragma once

// Reading GIF files back with programs nobody here wrote: gifsicle for the
// frame list, delays and loop, ImageMagick's identify and compare for the
// pictures, giflib's gif2rgb for the decoded pixels. A missing program fails
// the test that needs it.

#include "tests/support/testenv.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

namespace tessary::test::gif {

// How long a peer may take: ImageMagick alone needs seconds per GIF frame on
// a loaded machine, longer under the sanitizers.
constexpr int kPeerTimeoutMs = 180000;

struct Info {
    bool ok = false;
    int frames = 0;
    QList<int> delaysCs;  // hundredths of a second, one per frame
    bool loopForever = false;
    QString width, height;
    QString text;
};

inline QString need(const char* program)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (path.isEmpty())
        qWarning("%s is missing (scripts/deps.sh installs it)", program);
    return path;
}

inline Info gifsicleInfo(const QString& file)
{
    Info info;
    const QString prog = need("gifsicle");
    if (prog.isEmpty())
        return info;
    QByteArray out, err;
    if (runProgram(prog, {QStringLiteral("--info"), file}, &out, &err, kPeerTimeoutMs) != 0) {
        info.text = QString::fromUtf8(err);
        return info;
    }
    info.text = QString::fromUtf8(out);
    info.ok = true;
    static const QRegularExpression image(QStringLiteral("\\+ image #\\d+ (\\d+)x(\\d+)"));
    static const QRegularExpression delay(QStringLiteral("delay (\\d+)\\.(\\d+)s"));
    static const QRegularExpression screen(QStringLiteral("logical screen (\\d+)x(\\d+)"));
    const auto lines = info.text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (image.match(line).hasMatch()) {
            ++info.frames;
            info.delaysCs.append(0);
        }
        const auto d = delay.match(line);
        if (d.hasMatch() && !info.delaysCs.isEmpty())
            info.delaysCs.last() = d.captured(1).toInt() * 100 + d.captured(2).leftJustified(2, QLatin1Char('0')).left(2).toInt();
        const auto s = screen.match(line);
        if (s.hasMatch()) {
            info.width = s.captured(1);
            info.height = s.captured(2);
        }
        if (line.contains(QLatin1String("loop forever")))
            info.loopForever = true;
    }
    return info;
}

// identify's frame count, or -1.
inline int identifyFrames(const QString& file)
{
    const QString prog = need("identify");
    if (prog.isEmpty())
        return -1;
    QByteArray out;
    if (runProgram(prog, {QStringLiteral("-format"), QStringLiteral("%s\\n"), file}, &out, nullptr, kPeerTimeoutMs) != 0)
        return -1;
    return int(out.trimmed().split('\n').size());
}

// Pixels of frame `index` of the GIF that differ from the source picture by
// more than the palette's rounding (ImageMagick compare, absolute error
// count). -1 when compare did not run.
inline long compareFrame(const QString& source, const QString& gif, int index,
                         const QString& fuzz = QStringLiteral("25%"))
{
    const QString prog = need("compare");
    if (prog.isEmpty())
        return -1;
    QByteArray out, err;
    const int rc = runProgram(prog,
                              {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"),
                               fuzz, source, QStringLiteral("%1[%2]").arg(gif).arg(index),
                               QStringLiteral("null:")},
                              &out, &err, kPeerTimeoutMs);
    if (rc != 0 && rc != 1)
        return -1;
    bool ok = false;
    const long n = QString::fromUtf8(err).trimmed().split(QLatin1Char(' ')).value(0).toDouble(&ok);
    return ok ? n : -1;
}

// The decoded picture (RGB bytes) as giflib's gif2rgb gives it: the last
// frame drawn on the screen; empty when gif2rgb failed.
inline QByteArray gif2rgb(const QString& gif, const QString& outFile)
{
    const QString prog = need("gif2rgb");
    if (prog.isEmpty())
        return {};
    QByteArray out, err;
    if (runProgram(prog, {QStringLiteral("-1"), QStringLiteral("-o"), outFile, gif}, &out, &err, kPeerTimeoutMs) != 0) {
        qWarning("gif2rgb: %s", err.constData());
        return {};
    }
    QFile f(outFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}  // namespace tessary::test::gif
