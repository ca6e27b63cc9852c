// The encoder thread's worker and its sinks (PNG frames, built-in GIF), and
// the answers of this build's media functions.
#include "recording/mediaplatform.h"
#include "recording/mixedaudiosource.h"
#include "recording/recordingencoder.h"
#include "recording/videosink.h"
#include "tests/recording/gifpeers.h"
#include "tests/support/english.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace tessary;
namespace gif = tessary::test::gif;

namespace {

// A single colour throughout, so a test can tell which frame was written by reading one pixel,
// wherever it lies.
QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// An encoder living on its own thread, as the recording service runs it.
struct EncoderOnThread {
    QThread thread;
    // Made without a parent, because Qt refuses to move an object that has one to another thread.
    // Ownership therefore stays here, and the destructor deletes it.
    RecordingEncoder* encoder = new RecordingEncoder(nullptr);
    EncoderOnThread()
    {
        thread.setObjectName(QStringLiteral("tessary-rec-encoder"));
        encoder->moveToThread(&thread);
        // QThread's default run() enters an event loop, and that loop is what delivers the queued
        // calls the tests post.
        thread.start();
    }
    ~EncoderOnThread()
    {
        // The order matters: quit() asks the event loop to end and wait() blocks until the thread
        // has stopped. Only then may this thread delete the encoder, since no call can still be
        // running in it. Destroying a QThread that is still running would abort the program.
        thread.quit();
        thread.wait();
        delete encoder;
    }
    // Hands one frame over as a sender must: count it first, then queue it. Counted after the call
    // was posted, a quick encoder could take the frame off the count first and leave it at -1 for
    // a moment. The tests expect the count back at 0 once finish has run. The delay is in
    // milliseconds.
    void frame(const QImage& img, int delay)
    {
        encoder->pendingFrames.fetch_add(1);
        QMetaObject::invokeMethod(encoder, "encodeFrame", Qt::QueuedConnection, Q_ARG(QImage, img),
                                  Q_ARG(int, delay));
    }
};

}  // namespace

class TestRecordingEncoder : public QObject {
    Q_OBJECT
private slots:
    void pngDumpOpen_data();
    void pngDumpOpen();
    void pngDumpNamesFrames();
    void gifOnEncoderThread();
    void failedBeginDropsFrames_data();
    void failedBeginDropsFrames();
    void finishWithoutSink();
    void deletedEncoderLeavesWellFormedGif();
    void writeFailureFailsFinish();
    void platformAnswers();
    void unsupportedSources_data();
    void unsupportedSources();
    void refusalsInEnglish_data();
    void refusalsInEnglish();

private:
    // Shared by the tests, so their file names must stay distinct. The names "missing", "gone" and
    // "no" must never be created here, since rows depend on those paths being absent.
    QTemporaryDir m_dir;
};

// Runs once before the rows, so it only names the paths; plain.txt itself is created by the test
// body.
void TestRecordingEncoder::pngDumpOpen_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("opens");
    QTest::newRow("empty path") << QString() << false;
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing")) << false;
    QTest::newRow("a file") << m_dir.filePath(QStringLiteral("plain.txt")) << false;
    QTest::newRow("folder") << m_dir.path() << true;
}

void TestRecordingEncoder::pngDumpOpen()
{
    QFETCH(QString, folder);
    QFETCH(bool, opens);
    // The temporary QFile creates an empty file and closes it at the end of the statement. Each
    // row repeats this, which leaves the same empty file.
    QFile(m_dir.filePath(QStringLiteral("plain.txt"))).open(QIODevice::WriteOnly);
    std::unique_ptr<VideoSink> sink = makePngDumpSink(folder);
    QCOMPARE(sink->name(), QStringLiteral("png-dump"));
    QString error;
    QCOMPARE(sink->open(&error), opens);
    // The message ends with the folder as it was given, so the row with the empty path expects the
    // bare prefix. A successful open leaves the error empty.
    QCOMPARE(error, opens ? QString() : QStringLiteral("PNG 输出目录不存在:") + folder);
    // A null error pointer is allowed and must not change the answer, even when the same sink is
    // opened a second time.
    QVERIFY(sink->open(nullptr) == opens);
}

void TestRecordingEncoder::pngDumpNamesFrames()
{
    QTemporaryDir dir;
    std::unique_ptr<VideoSink> sink = makePngDumpSink(dir.path());
    QVERIFY(sink->open(nullptr));
    // A folder where the second frame goes makes its save fail.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("frame_000001.png")));
    // A frame whose save fails still uses up its number: red is frame 0, green is lost to the
    // folder at 1, and blue lands at 2 instead of moving up. Closing still reports success.
    sink->writeFrame(solid(4, 4, Qt::red), 100);
    sink->writeFrame(solid(4, 4, Qt::green), 100);
    sink->writeFrame(solid(4, 4, Qt::blue), 100);
    QVERIFY(sink->close(nullptr));
    QCOMPARE(QImage(dir.filePath(QStringLiteral("frame_000000.png"))).pixelColor(0, 0), QColor(Qt::red));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("frame_000001.png"))).isDir());
    QCOMPARE(QImage(dir.filePath(QStringLiteral("frame_000002.png"))).pixelColor(1, 1), QColor(Qt::blue));
    QCOMPARE(PngDumpSink::frameFileName(123456), QStringLiteral("frame_123456.png"));
}

// Calls queued to one object on one thread run in the order they were posted, so begin, the four
// frames and finish need no waiting in between. The only wait is for the finished signal at the
// end.
void TestRecordingEncoder::gifOnEncoderThread()
{
    const QString path = m_dir.filePath(QStringLiteral("thread.gif"));
    EncoderOnThread e;
    QSignalSpy finished(e.encoder, &RecordingEncoder::finished);
    QSignalSpy failed(e.encoder, &RecordingEncoder::failed);
    QMetaObject::invokeMethod(e.encoder, "beginGifEncode", Qt::QueuedConnection,
                              Q_ARG(QString, path), Q_ARG(int, 40), Q_ARG(int, 30));
    const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::white};
    // The frames are 80 x 60 while the GIF was begun at 40 x 30, so the width of 40 read back
    // shows that they were scaled. The delays differ per frame: 100, 150, 200 and 250 ms become
    // 10, 15, 20 and 25 in GIF's hundredths of a second.
    for (int i = 0; i < colours.size(); ++i)
        e.frame(solid(80, 60, colours.at(i)), 100 + i * 50);
    QMetaObject::invokeMethod(e.encoder, "finish", Qt::QueuedConnection);
    QVERIFY(finished.wait(5000));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(e.encoder->pendingFrames.load(), 0);
    QVERIFY(!e.encoder->hasSink());
    const gif::Info info = gif::gifsicleInfo(path);
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.frames, 4);
    QCOMPARE(info.width, QStringLiteral("40"));
    QCOMPARE(info.delaysCs, (QList<int>{10, 15, 20, 25}));
    QCOMPARE(gif::identifyFrames(path), 4);
}

// The reason is compared as a whole, so the paths built here must match the ones the test body
// passes to the begin calls.
void TestRecordingEncoder::failedBeginDropsFrames_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("reason");
    const QString badGif = m_dir.filePath(QStringLiteral("no/such/dir/x.gif"));
    QTest::newRow("gif unwritable") << QStringLiteral("gif") << QStringLiteral("无法写入 GIF 文件:") + badGif;
    QTest::newRow("png folder missing") << QStringLiteral("png")
                                        << QStringLiteral("PNG 输出目录不存在:") + m_dir.filePath(QStringLiteral("gone"));
    QTest::newRow("mp4 on this build") << QStringLiteral("mp4") << UnsupportedSink::message();
}

// A begin that fails reports it once; the two frames and the finish that follow add no second
// failure. The frames still come off the pending count, and finish still announces its end.
void TestRecordingEncoder::failedBeginDropsFrames()
{
    QFETCH(QString, begin);
    QFETCH(QString, reason);
    EncoderOnThread e;
    QSignalSpy failed(e.encoder, &RecordingEncoder::failed);
    QSignalSpy degraded(e.encoder, &RecordingEncoder::degraded);
    QSignalSpy finished(e.encoder, &RecordingEncoder::finished);
    if (begin == QLatin1String("gif"))
        QMetaObject::invokeMethod(e.encoder, "beginGifEncode", Qt::QueuedConnection,
                                  Q_ARG(QString, m_dir.filePath(QStringLiteral("no/such/dir/x.gif"))),
                                  Q_ARG(int, 8), Q_ARG(int, 8));
    else if (begin == QLatin1String("png"))
        QMetaObject::invokeMethod(e.encoder, "beginPngDump", Qt::QueuedConnection,
                                  Q_ARG(QString, m_dir.filePath(QStringLiteral("gone"))));
    else
        QMetaObject::invokeMethod(e.encoder, "beginMp4Encode", Qt::QueuedConnection,
                                  Q_ARG(QString, m_dir.filePath(QStringLiteral("x.mp4"))),
                                  Q_ARG(int, 640), Q_ARG(int, 480), Q_ARG(int, 30), Q_ARG(int, 0),
                                  Q_ARG(int, 48000), Q_ARG(int, 2));
    e.frame(solid(8, 8, Qt::red), 100);
    e.frame(solid(8, 8, Qt::red), 100);
    QMetaObject::invokeMethod(e.encoder, "finish", Qt::QueuedConnection);
    // Finish is queued last, so its signal means the begin and both frames have been handled. The
    // counts below need no wait of their own.
    QVERIFY(finished.wait(5000));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), reason);
    QCOMPARE(degraded.count(), 0);
    QCOMPARE(e.encoder->pendingFrames.load(), 0);
}

// Finish without any begin must still emit finished, or whoever waits for that signal would hang.
void TestRecordingEncoder::finishWithoutSink()
{
    EncoderOnThread e;
    QSignalSpy finished(e.encoder, &RecordingEncoder::finished);
    QMetaObject::invokeMethod(e.encoder, "finish", Qt::QueuedConnection);
    QVERIFY(finished.wait(5000));
}

// The encoder lives on this thread and is called directly, so each step is complete when it
// returns. Leaving the inner block destroys it without a finish, and its destructor alone has to
// complete the file.
void TestRecordingEncoder::deletedEncoderLeavesWellFormedGif()
{
    const QString path = m_dir.filePath(QStringLiteral("dropped.gif"));
    {
        RecordingEncoder encoder;
        encoder.beginGifEncode(path, 16, 16);
        QVERIFY(encoder.hasSink());
        // A direct call skips the helper that counts frames, so the frame is counted by hand
        // before it is encoded.
        encoder.pendingFrames = 1;
        encoder.encodeFrame(solid(16, 16, Qt::yellow), 100);
    }
    const gif::Info info = gif::gifsicleInfo(path);
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.frames, 1);
    QCOMPARE(gif::identifyFrames(path), 1);
}

// Provokes a real write error by capping the size of files this process may write. Unlike a failed
// begin, an error while writing makes finish report failed and no finished, and the partial file
// is removed.
void TestRecordingEncoder::writeFailureFailsFinish()
{
    const QString path = m_dir.filePath(QStringLiteral("full.gif"));
    QImage noisy(64, 64, QImage::Format_RGB32);
    // Neighbouring pixels differ strongly, for instance (0, 0, 0) at the origin and (73, 1, 1) to
    // its right. Such a picture compresses badly, so eight frames outgrow the limit set below.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noisy.setPixel(x, y, qRgb((x * 73 + y * 31) % 256, (x * x + y) % 256, (y * y * 7 + x) % 256));
    RecordingEncoder encoder;
    QSignalSpy failed(&encoder, &RecordingEncoder::failed);
    QSignalSpy finished(&encoder, &RecordingEncoder::finished);
    // Writing past the limit raises SIGXFSZ, which by default kills the process. Ignored, the
    // write fails with an error that the encoder can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    // Only the soft limit is lowered, to 12000 bytes. The hard limit stays, so the old value can
    // be put back without privileges.
    lim.rlim_cur = 12000;
    setrlimit(RLIMIT_FSIZE, &lim);
    encoder.beginGifEncode(path, 64, 64);
    for (int i = 0; i < 8; ++i) {
        encoder.pendingFrames.fetch_add(1);
        encoder.encodeFrame(noisy, 100);
    }
    encoder.finish();
    // Restored before the first check: a failing check returns from the function at once and would
    // leave the cap on the later tests and their output.
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.first().first().toString().contains(path), qPrintable(failed.first().first().toString()));
    QVERIFY(!QFile::exists(path));
}

void TestRecordingEncoder::platformAnswers()
{
    QVERIFY(!mp4RecordingSupported());
    QVERIFY(!audioCaptureSupported());
    QVERIFY(!videoTrimSupported());
    // The counts answer -1 rather than 0, which could be read as a real count of no objects.
    QCOMPARE(gdiObjectCount(), -1);
    QCOMPARE(userObjectCount(), -1);
    QCOMPARE(gdiObjectLimit(), -1);
    QVERIFY(enumerateAudioDevices(AudioSourceKind::System).isEmpty());
    QVERIFY(enumerateAudioDevices(AudioSourceKind::Microphone).isEmpty());
    QVERIFY(defaultAudioDeviceName(AudioSourceKind::Microphone).isEmpty());

    // Any size still gives a sink; it refuses every open and closes fine.
    for (const QSize& s : {QSize(0, 0), QSize(1920, 1080)}) {
        std::unique_ptr<VideoSink> mp4 = makeMp4Sink(QStringLiteral("/tmp/x.mp4"), s.width(), s.height(), 30, 0);
        QVERIFY(mp4);
        QCOMPARE(mp4->name(), QStringLiteral("mp4-unsupported"));
        QVERIFY(!mp4->audioTrack());
        QString error;
        QVERIFY(!mp4->open(&error));
        QCOMPARE(error, UnsupportedSink::message());
        QVERIFY(!mp4->open(nullptr));
        // A frame after a refused open must be harmless, and close still succeeds.
        mp4->writeFrame(solid(2, 2, Qt::red), 100);
        QVERIFY(mp4->close(&error));
    }
    // The messages say what this build does, naming no other system.
    for (const QString& m : {UnsupportedSink::message(), UnsupportedAudioSource::message(),
                             UnsupportedAudioRenderer::message(), videoTrimUnsupportedMessage()}) {
        QVERIFY(!m.isEmpty());
        QVERIFY2(!m.contains(QLatin1String("Windows")) && !m.contains(QLatin1String("macOS")), qPrintable(m));
    }

    QString error;
    QVERIFY(!trimVideo(QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), {}, {}, {}, &error));
    QCOMPARE(error, videoTrimUnsupportedMessage());
    // Cleared so that the message below has to come from the second call. Real ranges and
    // callbacks are refused just like the empty ones above.
    error.clear();
    QVERIFY(!trimVideo(QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), {{0, 1000}, {2000, 3000}},
                       [](int) {}, [] { return false; }, &error));
    QCOMPARE(error, videoTrimUnsupportedMessage());
    QVERIFY(!trimVideo(QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), {}, {}, {}, nullptr));

    auto renderer = makeAudioRenderer();
    QCOMPARE(renderer->name(), QStringLiteral("render-unsupported"));
    QVERIFY(!renderer->open(48000, 2, 33333, &error));
    QCOMPARE(error, UnsupportedAudioRenderer::message());
    QVERIFY(!renderer->isOpen());
    // None of these calls may fail on a renderer that never opened, and the silence written must
    // not count as rendered.
    renderer->write(QByteArray(64, '\0'));
    renderer->pause();
    renderer->resume();
    renderer->flush();
    renderer->close();
    QCOMPARE(renderer->framesRendered(), 0);

    auto frames = makeVideoFrameSource(QStringLiteral("x.mp4"), 30);
    // The factory gives an object even here; zero frames and null images take the place of a null
    // pointer.
    QCOMPARE(frames->frameCount(), 0);
    QVERIFY(frames->frameAt(0).isNull());
    QCOMPARE(frames->name(), QStringLiteral("video-unsupported"));
    auto trimAudio = makeTrimAudioSource(QStringLiteral("x.mp4"), 30);
    QVERIFY(!trimAudio->isValid());
    QCOMPARE(trimAudio->sampleRate(), 0);
    QCOMPARE(trimAudio->channels(), 0);
    QVERIFY(trimAudio->pcmForFrame(3).isEmpty());
    QCOMPARE(trimAudio->name(), QStringLiteral("audio-unsupported"));
}

void TestRecordingEncoder::unsupportedSources_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("system sound") << 0;
    QTest::newRow("microphone") << 1;
}

void TestRecordingEncoder::unsupportedSources()
{
    QFETCH(int, kind);
    std::unique_ptr<AudioSource> source = makeAudioSource(AudioSourceKind(kind));
    QVERIFY(source);
    QCOMPARE(source->name(), QStringLiteral("audio-unsupported"));
    // Starts with a plausible format so that the check for 0 proves the refused open reset the
    // sample rate.
    AudioFormat format{44100, 2};
    QString error;
    QVERIFY(!source->open(&format, &error));
    QCOMPARE(error, UnsupportedAudioSource::message());
    QCOMPARE(format.sampleRate, 0);
    QVERIFY(!source->open(nullptr, nullptr));
    error.clear();
    // Unlike open, a refused start leaves the error text empty.
    QVERIFY(!source->start([](const QByteArray&, qint64) {}, &error));
    QVERIFY(error.isEmpty());
    source->setPaused(true);
    source->stop();
}

// What the recorder's notices show when this build refuses: the user's
// language, not the Chinese of the code.
void TestRecordingEncoder::refusalsInEnglish_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("mp4 sink") << 0;
    QTest::newRow("sound source") << 1;
    QTest::newRow("preview sound") << 2;
    QTest::newRow("video trim") << 3;
    QTest::newRow("mixer started unopened") << 4;
}

void TestRecordingEncoder::refusalsInEnglish()
{
    QFETCH(int, which);
    // Indexed by the row's number, so this order must match the data rows. They are functions
    // because each refusal is made twice, once per language.
    const std::function<QString()> refusals[] = {
        [] {
            QString error;
            makeMp4Sink(QStringLiteral("/tmp/x.mp4"), 8, 8, 30, 0)->open(&error);
            return error;
        },
        [] {
            QString error;
            makeAudioSource(AudioSourceKind::Microphone)->open(nullptr, &error);
            return error;
        },
        [] {
            QString error;
            makeAudioRenderer()->open(48000, 2, 33333, &error);
            return error;
        },
        [] {
            QString error;
            trimVideo(QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), {}, {}, {}, &error);
            return error;
        },
        [] {
            QString error;
            makeMixedAudioSource(nullptr, nullptr)->start([](const QByteArray&, qint64) {}, &error);
            return error;
        },
    };
    // Must run before the English object exists, since that object switches the language for the
    // second call.
    const QString chinese = refusals[which]();
    test::English english;
    QVERIFY(english.ok());
    const QString shown = refusals[which]();
    // Checking that the first text holds Chinese characters keeps a row from passing with a
    // message that was never Chinese, which would say nothing about translation.
    QVERIFY2(chinese.contains(QRegularExpression(QStringLiteral("\\p{Han}"))), qPrintable(chinese));
    QVERIFY2(!shown.isEmpty() && !shown.contains(QRegularExpression(QStringLiteral("\\p{Han}"))), qPrintable(shown));
}

TESSARY_TEST_MAIN(TestRecordingEncoder)
#include "tst_recordingencoder.moc"
