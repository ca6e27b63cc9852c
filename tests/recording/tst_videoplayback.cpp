// Frame sources, the playback clock and the player window: the PNG folder in
// name order with one cached frame, a GIF made by ImageMagick read as an
// animation frame by frame in any order, the start and next-frame rules,
// playing an animation once, and the player window driven by its keys,
// slider and buttons, opened through the program's open-video entry.
#include "core/application.h"
#include "core/configmanager.h"
#include "recording/desktopopen.h"
#include "recording/videoplayback.h"
#include "recording/videoplayerwindow.h"
#include "tests/recording/gifpeers.h"
#include "tests/support/apphost.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

using namespace tessary;

namespace {

QColor colourOf(int i)
{
    // Hue steps of 47 degrees keep neighbours far apart: frames 0, 1 and 2 get 0, 47 and 94, and
    // frame 8 wraps from 376 to 16. As 47 and 360 have no common factor, no hue repeats within 360
    // frames.
    return QColor::fromHsv((i * 47) % 360, 255, 230);
}

// Takes the numbers in the order given, so a test can create files out of sequence. A failed save
// is recorded as a test failure but returns from this helper only, not from the calling test.
void writeFrames(const QString& dir, const QList<int>& numbers)
{
    for (int i : numbers) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(colourOf(i));
        // Padding to six digits makes text order equal numeric order: 2 becomes frame_000002.png.
        QVERIFY(img.save(QDir(dir).filePath(QStringLiteral("frame_%1.png").arg(i, 6, 10, QLatin1Char('0')))));
    }
}

// An n-frame GIF written by ImageMagick, frame i in colourOf(i), 10 cs each.
QString imageMagickGif(const QString& dir, int n)
{
    // The delay is a setting that applies to images read after it, so it has to come before the
    // PNG names.
    QStringList args{QStringLiteral("-delay"), QStringLiteral("10")};
    for (int i = 0; i < n; ++i) {
        // These PNGs stay in the folder beside the GIF; other tests use src_0.png as their still
        // picture.
        const QString png = QDir(dir).filePath(QStringLiteral("src_%1.png").arg(i));
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(colourOf(i));
        img.save(png);
        args << png;
    }
    const QString out = QDir(dir).filePath(QStringLiteral("clip.gif"));
    // Undithered: the default dithering costs seconds of CPU per frame.
    args << QStringLiteral("+dither") << QStringLiteral("-colors") << QStringLiteral("256") << out;
    const QString convert = test::gif::need("convert");
    // An empty result means no GIF: either the program was not found or it did not exit with 0.
    // Callers check for it before going on.
    if (convert.isEmpty() || test::runProgram(convert, args, nullptr, nullptr, test::gif::kPeerTimeoutMs) != 0)
        return {};
    return out;
}

// Compares channel by channel with a tolerance of 11, which absorbs rounding from the colour
// conversion and the GIF palette. Among frames 0 to 9 the closest hues are 16 degrees apart, about
// 61 steps in one channel, so two different frames cannot pass as equal.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12
           && std::abs(a.blue() - b.blue()) < 12;
}

}  // namespace

// Each test that needs a clip builds it in its own QTemporaryDir, which is deleted on return. The
// count of live player windows spans tests, so a test that opens one has to see it gone before the
// next test counts.
class TestVideoPlayback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The mute button's tooltip is compared with Chinese text later on, so the language is
        // fixed here.
        m_appHost.start(QStringLiteral("zh_CN"));
        // Replaces the real desktop opener: no outside program starts, the URL is recorded, and
        // the test picks the answer through m_openerAnswers.
        recording::setDesktopOpener([this](const QUrl& url) {
            m_opened.append(url);
            return m_openerAnswers;
        });
    }
    void cleanupTestCase()
    {
        // The installed function holds a pointer to this object, so it is taken out before the
        // object goes away.
        recording::setDesktopOpener({});
        m_appHost.stop();
    }

    void pngFolderInNameOrder()
    {
        QTemporaryDir dir;
        // Created as 2, 0, 1 so that creation order differs from the name order expected below.
        writeFrames(dir.path(), {2, 0, 1});
        QFile notes(QDir(dir.path()).filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a frame");
        notes.close();
        QDir(dir.path()).mkdir(QStringLiteral("frame_000009.png"));  // a folder, not a frame

        auto source = makeTrimFrameSource(dir.path(), 10);
        QCOMPARE(source->name(), QStringLiteral("png-dir"));
        QCOMPARE(source->frameCount(), 3);
        // The name comparison above ends the test on a mismatch, so the cast is reached only for
        // the PNG folder source.
        auto* png = static_cast<PngDirFrameSource*>(source.get());
        QVERIFY(png->paths().at(0).endsWith(QLatin1String("frame_000000.png")));
        QVERIFY(png->paths().at(2).endsWith(QLatin1String("frame_000002.png")));
        // One jump forward and one step back; after each request the single cached frame has to be
        // the one just asked for.
        for (int i : {0, 2, 1}) {
            const QPixmap pm = source->frameAt(i);
            QVERIFY(near(pm.toImage().pixelColor(5, 5), colourOf(i)));
            QCOMPARE(png->cachedIndex(), i);
        }
        const QPixmap again = source->frameAt(1);
        QVERIFY(!again.isNull());
        QVERIFY(source->frameAt(3).isNull());
        QVERIFY(source->frameAt(-1).isNull());
        // The out-of-range requests for 3 and -1 returned null pictures and must not have
        // displaced cached frame 1.
        QCOMPARE(png->cachedIndex(), 1);
    }

    void sourceKinds()
    {
        QTemporaryDir dir;
        QCOMPARE(makeTrimFrameSource(dir.path() + QStringLiteral("/missing"), 10)->name(), QStringLiteral("empty"));
        const QString gif = imageMagickGif(dir.path(), 4);
        QVERIFY(!gif.isEmpty());
        QCOMPARE(makeTrimFrameSource(gif, 10)->name(), QStringLiteral("animated-image"));
        // A still picture and a video file go to the platform's video source.
        QCOMPARE(makeTrimFrameSource(QDir(dir.path()).filePath(QStringLiteral("src_0.png")), 10)->name(),
                 QStringLiteral("video-unsupported"));
        QFile mp4(QDir(dir.path()).filePath(QStringLiteral("clip.MP4")));
        QVERIFY(mp4.open(QIODevice::WriteOnly));
        // The literal is split because f is a hex digit and would otherwise be read as part of the
        // \x18 escape. The length of 12 is passed since the data starts with zero bytes, where a
        // plain C string would end at once.
        mp4.write("\0\0\0\x18" "ftypmp42", 12);
        mp4.close();
        QCOMPARE(makeTrimFrameSource(mp4.fileName(), 10)->name(), QStringLiteral("video-unsupported"));
        // The kind of file and whether it can be played are separate answers: this one counts as a
        // video file although its source is unusable.
        VideoPlayback video(mp4.fileName(), 0, 30);
        QVERIFY(video.isVideoFile());
        QVERIFY(!video.sourceUsable());
        QVERIFY(!video.hasAudio());
    }

    void animatedImageAnyOrder()
    {
        QTemporaryDir dir;
        const QString gif = imageMagickGif(dir.path(), 6);
        QVERIFY(!gif.isEmpty());
        AnimatedImageFrameSource source(gif);
        QCOMPARE(source.frameCount(), 6);
        // Covers a step forward, a skip from 1 to 4, steps back, the last frame, the same frame
        // twice and a return to the first.
        for (int i : {0, 1, 4, 2, 5, 5, 0, 3}) {
            const QPixmap pm = source.frameAt(i);
            QVERIFY2(!pm.isNull(), qPrintable(QString::number(i)));
            QVERIFY2(near(pm.toImage().pixelColor(20, 15), colourOf(i)), qPrintable(QString::number(i)));
            QCOMPARE(source.cachedIndex(), i);
        }
        QVERIFY(source.frameAt(6).isNull());
        QVERIFY(AnimatedImageFrameSource::isAnimation(gif));
        QVERIFY(!AnimatedImageFrameSource::isAnimation(QDir(dir.path()).filePath(QStringLiteral("src_0.png"))));
    }

    void emptyFolder()
    {
        QTemporaryDir dir;
        VideoPlayback playback(dir.path(), 0, 10);
        // A folder without frames still reports a count of 1, so callers must ask sourceUsable()
        // rather than look for 0.
        QCOMPARE(playback.frameCount(), 1);
        QVERIFY(!playback.sourceUsable());
        QSignalSpy frames(&playback, &VideoPlayback::frameChanged);
        playback.showFrame(0);
        QCOMPARE(frames.count(), 0);
        QVERIFY(playback.currentFrame().isNull());
    }

    // The interval is whole milliseconds, 1000 / fps: 3 gives 333. At 2000 the division gives 0,
    // which is raised to 1 while the reported rate stays 2000. Rates below 1 count as 1, hence
    // 1000 ms.
    void timerInterval_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("rate");
        QTest::newRow("10 fps") << 10 << 100 << 10;
        QTest::newRow("3 fps") << 3 << 333 << 3;
        QTest::newRow("2000 fps") << 2000 << 1 << 2000;
        QTest::newRow("0 becomes 1") << 0 << 1000 << 1;
        QTest::newRow("negative becomes 1") << -4 << 1000 << 1;
    }
    void timerInterval()
    {
        QFETCH(int, fps);
        QTemporaryDir dir;
        // The folder is empty, so the count of 10 checked below can only come from the constructor
        // argument.
        VideoPlayback playback(dir.path(), 10, fps);
        QTEST(playback.timerInterval(), "interval");
        QTEST(playback.fps(), "rate");
        QCOMPARE(playback.frameCount(), 10);
    }

    // Play continues from the current position, except at the last frame, 9 of 0 to 9, where it
    // goes back to 0.
    void startRule_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("start");
        QTest::newRow("from the last frame restarts") << 9 << 0;
        QTest::newRow("from the middle") << 5 << 5;
        QTest::newRow("from the first") << 0 << 0;
    }
    void startRule()
    {
        QFETCH(int, position);
        QTemporaryDir dir;
        writeFrames(dir.path(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        VideoPlayback playback(dir.path(), 0, 10);
        playback.seekTo(position);
        playback.setPlaying(true);
        // No event loop has run since setPlaying, so no timer tick can have moved the position:
        // this is the start frame itself, already on show.
        QTEST(playback.position(), "start");
        QCOMPARE(playback.shownIndex(), playback.position());
        playback.setPlaying(false);
    }

    void playsToTheEnd()
    {
        QTemporaryDir dir;
        writeFrames(dir.path(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        VideoPlayback playback(dir.path(), 0, 200);
        QSignalSpy playing(&playback, &VideoPlayback::playingChanged);
        QSignalSpy positions(&playback, &VideoPlayback::positionChanged);
        playback.setPlaying(true);
        // Starting while already playing is a no-op and must not announce the state again.
        playback.setPlaying(true);
        QCOMPARE(playing.count(), 1);
        QTRY_VERIFY(!playback.isPlaying());
        QCOMPARE(playing.count(), 2);
        QCOMPARE(playing.last().at(0).toBool(), false);
        QCOMPARE(playback.position(), 9);
        // Going from 0 to 9 takes nine steps, yet ten signals are expected, one for each frame
        // including the first.
        QCOMPARE(positions.count(), 10);
        QVERIFY(near(playback.currentFrame().toImage().pixelColor(3, 3), colourOf(9)));
    }

    void seekAndOwnerRules()
    {
        QTemporaryDir dir;
        writeFrames(dir.path(), {0, 1, 2});
        VideoPlayback playback(dir.path(), 0, 10);
        QSignalSpy positions(&playback, &VideoPlayback::positionChanged);
        QSignalSpy frames(&playback, &VideoPlayback::frameChanged);
        QSignalSpy playing(&playback, &VideoPlayback::playingChanged);
        // Position -1 means no frame: it is announced as a position, but no picture follows, and
        // play refuses to start from it.
        playback.seekTo(-1);
        QCOMPARE(positions.count(), 1);
        QCOMPARE(positions.last().at(0).toInt(), -1);
        QCOMPARE(frames.count(), 0);
        playback.setPlaying(true);
        QCOMPARE(playing.count(), 0);
        QCOMPARE(positions.count(), 1);

        playback.showFrame(1);
        playback.showFrame(1);
        QCOMPARE(frames.count(), 2);  // the frame on show is announced again

        playback.seekTo(0);
        // The owner can replace the rule for the next frame; a negative answer stops playback and
        // leaves the position where it was.
        playback.setNextFrameFn([](int) { return -1; });
        playback.setPlaying(true);
        QVERIFY(playback.isPlaying());
        // Ticking by hand gives the rule's result at once, without waiting for the 100 ms timer.
        playback.tick();
        QVERIFY(!playback.isPlaying());
        QCOMPARE(playback.position(), 0);

        // The start rule can be replaced too: a negative answer vetoes play without any signal.
        // The spy is cleared first because it still holds the start and stop from above.
        playback.setPlayStartFn([](int) { return -1; });
        playing.clear();
        playback.setPlaying(true);
        QCOMPARE(playing.count(), 0);
        // The owner's start frame wins over the built-in rule: 2 is the last of three frames, yet
        // play begins there and does not go back to 0.
        playback.setPlayStartFn([](int) { return 2; });
        playback.setPlaying(true);
        QCOMPARE(playback.position(), 2);
        playback.setPlaying(false);
    }

    void moviePlaysOnce()
    {
        QTemporaryDir dir;
        const QString gif = imageMagickGif(dir.path(), 5);
        QVERIFY(!gif.isEmpty());
        QMovie movie(gif);
        QVERIFY(makeMoviePlayOnce(&movie));
        QList<int> frames;
        connect(&movie, &QMovie::frameChanged, this, [&](int f) { frames.append(f); });
        movie.start();
        QTRY_COMPARE(movie.state(), QMovie::NotRunning);
        // Ending on frame 4 of 0 to 4 shows that the movie stopped on its last picture and did not
        // wrap to the first.
        QCOMPARE(movie.currentFrameNumber(), 4);
        QCOMPARE(frames.last(), 4);
        QVERIFY(!makeMoviePlayOnce(nullptr));

        // A movie that does not know its frame count loops on.
        QFile file(gif);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        // The buffer reads from bytes and the movie reads from the buffer, so they are declared in
        // this order and destroyed in reverse.
        QBuffer buffer(&bytes);
        QMovie streamed(&buffer, "gif");
        makeMoviePlayOnce(&streamed);
        int seen = 0;
        connect(&streamed, &QMovie::frameChanged, this, [&](int) { ++seen; });
        streamed.start();
        // Whether the count is known for a stream depends on the image reader, so looping is
        // checked only when it reports 0. More than 6 frame changes from a 5-frame clip means a
        // second pass has begun.
        if (streamed.frameCount() == 0) {
            QTRY_VERIFY(seen > 6);
            QCOMPARE(streamed.state(), QMovie::Running);
        }
        streamed.stop();
    }

    // ---- the player window ----

    void playerClip()
    {
        QTemporaryDir dir;
        QList<int> all;
        for (int i = 0; i < 25; ++i)
            all.append(i);
        writeFrames(dir.path(), all);
        // Not deleted here: the window deletes itself once closed, which the Escape key at the end
        // of the test brings about.
        auto* player = new VideoPlayerWindow;
        QCOMPARE(VideoPlayerWindow::liveInstanceCount(), 1);
        QVERIFY(player->setSource(dir.path(), 10));
        QCOMPARE(player->seekSlider()->minimum(), 0);
        QCOMPARE(player->seekSlider()->maximum(), 24);
        // 25 frames at 10 a second last 2.5 seconds, and the label drops the fraction.
        QCOMPARE(player->timeLabel()->text(), QStringLiteral("00:00 / 00:02"));
        player->show();
        QVERIFY(test::waitExposed(player));

        player->playback()->seekTo(20);
        QCOMPARE(player->timeLabel()->text(), QStringLiteral("00:02 / 00:02"));
        QCOMPARE(player->seekSlider()->value(), 20);
        // The arrow keys jump by several frames and stop at the ends: 20 goes to 24 here, and 3
        // goes to 0 below.
        QTest::keyClick(player, Qt::Key_Right);
        QCOMPARE(player->playback()->position(), 24);
        player->playback()->seekTo(3);
        QTest::keyClick(player, Qt::Key_Left);
        QCOMPARE(player->playback()->position(), 0);

        // Play at the end starts again from 0; playback stops after the last frame.
        player->playback()->seekTo(24);
        QTest::keyClick(player, Qt::Key_Space);
        QVERIFY(player->playback()->isPlaying());
        QCOMPARE(player->playback()->position(), 0);
        // The run takes 24 steps of 100 ms, about 2.4 seconds, so 6 seconds leaves room for a slow
        // machine.
        QTRY_VERIFY_WITH_TIMEOUT(!player->playback()->isPlaying(), 6000);
        QCOMPARE(player->playback()->position(), 24);

        // The slider seeks where it is clicked.
        QSlider* slider = player->seekSlider();
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
        // The middle of a 0 to 24 range is 12; one frame either way is allowed for pixel rounding.
        QVERIFY(std::abs(player->playback()->position() - 12) <= 1);

        // Double click: the video maximises, the title bar does not.
        QTest::mouseDClick(player, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!player->isMaximized());
        QTest::mouseDClick(player, Qt::LeftButton, {}, player->videoArea().center());
        QTRY_VERIFY_WITH_TIMEOUT(player->isMaximized(), test::windowWaitMs());
        // The centre is asked for again because the video area has changed with the maximised
        // window.
        QTest::mouseDClick(player, Qt::LeftButton, {}, player->videoArea().center());
        QTRY_VERIFY_WITH_TIMEOUT(!player->isMaximized(), test::windowWaitMs());

        // A clip that cannot be shown keeps the old one.
        QVERIFY(!player->setSource(dir.path() + QStringLiteral("/nothing"), 10));
        QCOMPARE(player->path(), dir.path());

        // A second clip while playing: the first stops, the mute state carries over.
        player->muteButton()->setChecked(true);
        QCOMPARE(player->muteButton()->toolTip(), QStringLiteral("取消静音"));
        player->playback()->setPlaying(true);
        // A guarded pointer, since setSource destroys the old playback; it has to read null right
        // after the call, with no event loop turn in between.
        QPointer<VideoPlayback> first = player->playback();
        // Attached after play has started, so the one signal counted is the stop. The spy keeps
        // its count after the object it watches is gone.
        QSignalSpy stopped(first.data(), &VideoPlayback::playingChanged);
        QTemporaryDir other;
        writeFrames(other.path(), {0});
        QVERIFY(player->setSource(other.path(), 10));
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!first);
        QVERIFY(player->playback()->isMuted());
        QCOMPARE(player->seekSlider()->maximum(), 0);
        slider->setValue(0);
        // With a single frame the slider's range is 0 to 0, so even a click at its far right has
        // to stay on frame 0.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, slider->height() / 2));
        QCOMPARE(player->playback()->position(), 0);

        QTest::keyClick(player, Qt::Key_Escape);
        // Deletion on close may wait for the event loop, hence the retry. The player pointer must
        // not be used from here on.
        QTRY_COMPARE(VideoPlayerWindow::liveInstanceCount(), 0);
    }

    void controlBarWidth()
    {
        QTemporaryDir dir;
        writeFrames(dir.path(), {0, 1});
        VideoPlayerWindow player;
        // This window lives on the stack, so it must not delete itself when closed.
        player.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(player.setSource(dir.path(), 10));
        player.resize(560, 400);
        player.show();
        QVERIFY(test::waitExposed(&player));
        QTRY_COMPARE_WITH_TIMEOUT(player.width(), 560, test::windowWaitMs());
        const int hint = player.controlBar()->sizeHint().width();
        // The bar takes its preferred width within 512 to 536, the upper limit being the window's
        // 560 less 24. A hint of 400 would give 512, and one of 600 would give 536.
        QCOMPARE(player.controlBar()->width(), std::min(std::max(hint, 512), 536));
        QCOMPARE(player.controlBar()->y() + player.controlBar()->height(), player.height() - 8);
    }

    void openEntry()
    {
        QTemporaryDir dir;
        const QString gif = imageMagickGif(dir.path(), 6);
        QVERIFY(!gif.isEmpty());
        // The command line's 0 means 30 frames a second.
        openVideoPlayer(gif, 0);
        // Guarded, so the wait after close() below can see the window being deleted.
        QPointer<VideoPlayerWindow> player = currentVideoPlayer();
        QVERIFY(player);
        QVERIFY(player->isVisible());
        QCOMPARE(player->playback()->fps(), 30);
        QCOMPARE(player->playback()->frameCount(), 6);
        QCOMPARE(player->windowTitle(), QStringLiteral("clip.gif"));
        // A second open reuses the window.
        openVideoPlayer(gif, 10);
        // The same window object now plays at the new rate, so an open replaces the clip without
        // stacking up windows.
        QCOMPARE(currentVideoPlayer(), player.data());
        QCOMPARE(VideoPlayerWindow::liveInstanceCount(), 1);
        QCOMPARE(player->playback()->fps(), 10);

        // A file without frames goes to the desktop's player; the window stays.
        m_opened.clear();
        const QString still = QDir(dir.path()).filePath(QStringLiteral("src_0.png"));
        openVideoPlayer(still, 10);
        QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(still)}));
        QCOMPARE(player->path(), gif);
        player->close();
        QTRY_VERIFY(!player);

        // Without a window, a failed open leaves none behind.
        m_openerAnswers = false;
        openVideoPlayer(still, 10);
        QCOMPARE(VideoPlayerWindow::liveInstanceCount(), 0);
        m_openerAnswers = true;
        // The still picture was recorded by the opener on the failed attempt, so the list is
        // emptied before the next check.
        m_opened.clear();
        openVideoPlayer(dir.path() + QStringLiteral("/gone.gif"), 10);
        // A path that does not exist is not passed on to the desktop at all.
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(VideoPlayerWindow::liveInstanceCount(), 0);
    }

private:
    test::AppHost m_appHost{"tst_videoplayback"};
    QList<QUrl> m_opened;
    bool m_openerAnswers = true;
};

TESSARY_TEST_MAIN_NOAPP(TestVideoPlayback)
#include "tst_videoplayback.moc"
