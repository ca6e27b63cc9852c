#pragma once

// What the OCR tests share: a program folder of their own with an engine
// placed in it (the scripted stand-in or the real tessary-ocr), the
// stand-in's log, and a picture with text.

#include "ocr/localocrengine.h"
#include "ocr/ocrpaths.h"
#include "tests/support/testbounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tessary::test {

// Engine starts are slow on a loaded machine; waits end as soon as they can.
constexpr int kWaitMs = 30000;

inline QString fakeEngineSource()
{
    return QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/fakeocrengine.py");
}

inline QString realEngine()
{
    return QStringLiteral(TESSARY_PROGRAM_DIR "/tessary-ocr");
}

// How long a test waits for the real engine to start or to read one page: a
// screen of terminal text took it 8 s on two cores shared with two busy
// loops, and a machine loaded further takes it past the program's own limit
// for a request; the wait ends as soon as the engine answers.
inline int engineWaitMs() { return scaledMs(120000); }

// The real engine loads its language models as it starts and reads a page
// at the speed the machine gives it: built with the sanitizers or on a
// loaded machine that takes longer than the program's own limits, which then
// fail the request or restart the engine again and again. Its limits become
// the test's own wait.
inline void allowSlowStart(LocalOcrEngine& engine)
{
    engine.setTimeoutsForTests(engineWaitMs(), engineWaitMs());
}

class OcrAppDir {
public:
    OcrAppDir()
        : m_dir(std::make_unique<QTemporaryDir>())
    {
        ocrpaths::setAppDirForTests(m_dir->path());
        qputenv("FAKE_OCR_LOG", QFile::encodeName(logPath()));
        setMode("ok");
        qunsetenv("FAKE_OCR_DELAY_MS");
        qunsetenv("FAKE_OCR_NOISE");
        qunsetenv("FAKE_OCR_READY_DELAY_MS");
    }
    ~OcrAppDir() { ocrpaths::setAppDirForTests(QString()); }

    QString path() const { return m_dir->path(); }
    QString ocrDir() const { return path() + QStringLiteral("/ocr"); }
    QString logPath() const { return path() + QStringLiteral("/engine.log"); }

    // Copies `source` to `relative` under the program folder, runnable.
    QString place(const QString& relative, const QString& source = fakeEngineSource()) const
    {
        const QString target = path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        if (!QFile::copy(source, target))
            return QString();
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return target;
    }

    // The real engine at `relative`, with the resident engine's limits
    // stretched for a slower build (allowSlowStart).
    QString placeRealEngine(const QString& relative = QStringLiteral("tessary-ocr")) const
    {
        allowSlowStart(LocalOcrEngine::instance());
        return place(relative, realEngine());
    }

    static void setMode(const char* mode) { qputenv("FAKE_OCR_MODE", mode); }

    QStringList log(const QString& prefix = QString()) const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (prefix.isEmpty() || line.startsWith(prefix))
                out << line;
        }
        return out;
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A small picture (its content does not matter to the stand-in).
inline QPixmap somePicture(int seed = 0, const QSize& size = QSize(120, 60))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(200, 200 - seed * 10 % 200, 100));
    QPainter p(&img);
    p.drawText(10, 30, QStringLiteral("pic %1").arg(seed));
    return QPixmap::fromImage(img);
}

}  // namespace tessary::test
