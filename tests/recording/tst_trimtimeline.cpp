// The trim timeline and the trim dialog: the model as tables (selection,
// cuts → merged cuts, keep ranges, start frames), the pixel mapping, the
// mouse gestures on a real widget, and the dialog's results, playback over
// the kept frames and its figures, driven through its own buttons.
#include "core/application.h"
#include "core/configmanager.h"
#include "recording/recordingtrimdialog.h"
#include "recording/trimrangebar.h"
#include "recording/videoplayback.h"
#include "tests/recording/frameranges.h"
#include "tests/support/apphost.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace tessary;

namespace {

// n solid frames, frame i in the grey value 10 * i, as the PNG dump names them.
void writeFrames(const QString& dir, int n)
{
    // The number is padded to six digits, so frame 3 is frame_000003.png and sorting by name gives
    // the frame order. The grey value limits n to 26, since 10 * 26 would exceed 255. QVERIFY
    // returns from this helper without a value, so the helper must stay void, and the calling test
    // runs on after a failure.
    for (int i = 0; i < n; ++i) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(QColor(10 * i, 10 * i, 10 * i));
        QVERIFY(img.save(QDir(dir).filePath(QStringLiteral("frame_%1.png").arg(i, 6, 10, QLatin1Char('0')))));
    }
}

// Searches the whole widget tree and returns the first push button whose text matches exactly, or
// null. Tool buttons are not found this way, which is why the dialog's close button is looked up
// by its object name.
QPushButton* buttonWithText(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Both points are worked out before the press, so they don't depend on what the drag does to the
// bar. The y of 26 is the middle of the 52 px height that the tests give the bar.
void dragOn(TrimRangeBar& bar, int fromFrame, int toFrame)
{
    const QPoint from(bar.xForFrame(fromFrame), 26);
    const QPoint to(bar.xForFrame(toFrame), 26);
    QTest::mousePress(&bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(&bar, to);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, to);
}

// Cuts are made as a user makes them: drag the handles onto the range, then
// "剪掉选中段". Where both handles meet, the press takes the left one.
void applyCuts(TrimRangeBar& bar, const Ranges& cuts)
{
    const int n = bar.frameCount();
    // Leaves a track of 20 * n px between the two 16 px margins. For 10 frames that is 200 / 9,
    // about 22 px from frame to frame: a drag by one frame is clearly longer than the 4 px that
    // still count as a click, and positions round back to the intended frame.
    bar.resize(n * 20 + 32, 52);
    for (const auto& c : cuts) {
        // With both handles on one frame the right one can't be grabbed, so the left one is first
        // pulled away to 0. In the "tail and head" row the cut {9, 9} leaves both on 9, and this
        // step frees the right handle for {0, 0}.
        if (bar.selectionStart() == bar.selectionEnd() && bar.selectionStart() > 0)
            dragOn(bar, bar.selectionStart(), 0);
        // The right handle goes to the last frame first because the left one can't pass it. For
        // {5, 7} followed by {2, 3} in 10 frames, the right handle goes 7, 9, 3 and the left one
        // 5, 2.
        if (bar.selectionEnd() < n - 1)
            dragOn(bar, bar.selectionEnd(), n - 1);
        dragOn(bar, bar.selectionStart(), c.first);
        dragOn(bar, bar.selectionEnd(), c.second);
        // Catches a drag that took the wrong handle before a wrong cut is made from it.
        QCOMPARE(bar.selectionStart(), c.first);
        QCOMPARE(bar.selectionEnd(), c.second);
        bar.cutSelection();
    }
}

}  // namespace

// The model and gesture tests work on a bare TrimRangeBar that is not shown. The dialog tests
// write numbered frames to a temporary folder, open a RecordingTrimDialog on it and make their
// cuts through the dialog's own bar. Widgets are built anew in each test, so the shared state is
// the application host.
class TestTrimTimeline : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_appHost.start(QStringLiteral("zh_CN"));
    }
    void cleanupTestCase() { m_appHost.stop(); }

    // The expected values fit a selection that leaves a third free at either end: the start is n /
    // 3 rounded down, the end n - 1 - n / 3. For 25 frames that is 8 and 24 - 8 = 16. A count
    // below 1 is raised to 1.
    void initialSelection_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("n = 10") << 10 << 10 << 3 << 6;
        QTest::newRow("n = 2") << 2 << 2 << 0 << 1;
        QTest::newRow("n = 3") << 3 << 3 << 1 << 1;
        QTest::newRow("n = 1") << 1 << 1 << 0 << 0;
        QTest::newRow("n = 0 behaves as 1") << 0 << 1 << 0 << 0;
        QTest::newRow("negative behaves as 1") << -5 << 1 << 0 << 0;
        QTest::newRow("n = 25") << 25 << 25 << 8 << 16;
    }
    void initialSelection()
    {
        QFETCH(int, n);
        TrimRangeBar bar(n);
        QTEST(bar.frameCount(), "count");
        QTEST(bar.selectionStart(), "start");
        QTEST(bar.selectionEnd(), "end");
        // No frame is played or sought yet, which the bar reports as -1 and not as frame 0.
        QCOMPARE(bar.playhead(), -1);
        QCOMPARE(bar.keepRanges(), Ranges({{0, bar.frameCount() - 1}}));
    }

    // Ranges include both ends, so {2, 7} stands for six frames and leaves 4 of 10. Merged cuts
    // come out sorted, and cuts without a frame between them join: 5 and 6 are neighbours, so {3,
    // 5} and {6, 8} become {3, 8}.
    void model_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<Ranges>("cuts");
        QTest::addColumn<Ranges>("merged");
        QTest::addColumn<Ranges>("keep");
        QTest::addColumn<int>("kept");
        QTest::newRow("no cuts") << 10 << Ranges{} << Ranges{} << Ranges{{0, 9}} << 10;
        QTest::newRow("overlapping and single cuts merge") << 10 << Ranges{{5, 7}, {2, 3}, {4, 4}}
                                                           << Ranges{{2, 7}} << Ranges{{0, 1}, {8, 9}} << 4;
        QTest::newRow("two apart") << 10 << Ranges{{3, 5}, {7, 8}} << Ranges{{3, 5}, {7, 8}}
                                   << Ranges{{0, 2}, {6, 6}, {9, 9}} << 5;
        QTest::newRow("touching cuts join") << 10 << Ranges{{3, 5}, {6, 8}} << Ranges{{3, 8}}
                                            << Ranges{{0, 2}, {9, 9}} << 4;
        QTest::newRow("repeated cut") << 10 << Ranges{{2, 4}, {2, 4}} << Ranges{{2, 4}} << Ranges{{0, 1}, {5, 9}}
                                      << 7;
        QTest::newRow("contained cut") << 10 << Ranges{{1, 8}, {3, 4}} << Ranges{{1, 8}} << Ranges{{0, 0}, {9, 9}}
                                       << 2;
        QTest::newRow("everything cut") << 10 << Ranges{{0, 9}} << Ranges{{0, 9}} << Ranges{} << 0;
        QTest::newRow("tail and head") << 10 << Ranges{{9, 9}, {0, 0}} << Ranges{{0, 0}, {9, 9}} << Ranges{{1, 8}}
                                       << 8;
        QTest::newRow("one frame, cut") << 1 << Ranges{{0, 0}} << Ranges{{0, 0}} << Ranges{} << 0;
    }
    void model()
    {
        QFETCH(int, n);
        QFETCH(Ranges, cuts);
        TrimRangeBar bar(n);
        applyCuts(bar, cuts);
        // Counts the cuts as made, not as merged: the repeated cut counts as 2 although it merges
        // into one range.
        QCOMPARE(bar.cutCount(), int(cuts.size()));
        QTEST(bar.mergedCuts(), "merged");
        QTEST(bar.keepRanges(), "keep");
        QTEST(bar.keptFrameCount(), "kept");
    }

    void playStart_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("start");
        // Keep ranges (0,2) and (6,9) of 10 frames.
        QTest::newRow("inside the first range") << 1 << 1;
        // Starting on the last frame of a range jumps ahead although that frame is kept: 2 gives
        // 6. Frame 9 has no range after it, so the start wraps to the first kept frame.
        QTest::newRow("last frame of a range goes on to the next") << 2 << 6;
        QTest::newRow("inside a cut") << 4 << 6;
        QTest::newRow("after the last range wraps") << 9 << 0;
        QTest::newRow("start of the second") << 6 << 6;
    }
    void playStart()
    {
        QFETCH(int, from);
        TrimRangeBar bar(10);
        applyCuts(bar, {{3, 5}});
        // Pins the ranges that the numbers in the table rest on.
        QCOMPARE(bar.keepRanges(), Ranges({{0, 2}, {6, 9}}));
        QTEST(bar.playStartFrom(from), "start");
    }

    void playStartWithNothingKept()
    {
        TrimRangeBar bar(4);
        applyCuts(bar, {{0, 3}});
        // There is no frame to start from, so callers must check for -1 before they use the result
        // as an index.
        QCOMPARE(bar.playStartFrom(0), -1);
    }

    // The track runs from x = 16 to width - 16. With 11 frames and 232 px it is 200 px long, 20 px
    // per frame, so x = 216 is frame 10. Positions outside are clamped. One frame, or a width of
    // 32 px that leaves no track, gives frame 0.
    void mapping_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("frame");
        QTest::newRow("left end") << 11 << 232 << 16 << 0;
        QTest::newRow("right end") << 11 << 232 << 216 << 10;
        QTest::newRow("half rounds away from zero") << 3 << 132 << 66 << 1;
        QTest::newRow("left of the track clamps") << 11 << 232 << 0 << 0;
        QTest::newRow("right of the track clamps") << 11 << 232 << 500 << 10;
        QTest::newRow("narrower than 33 px") << 11 << 32 << 20 << 0;
        QTest::newRow("one frame") << 1 << 232 << 200 << 0;
    }
    void mapping()
    {
        QFETCH(int, n);
        QFETCH(int, width);
        QFETCH(int, x);
        TrimRangeBar bar(n);
        bar.resize(width, 52);
        QTEST(bar.frameAtX(x), "frame");
        QCOMPARE(bar.xForFrame(0), 16);
        // A single frame sits at the left end, and a bar without a track has no right end, so the
        // check needs both conditions.
        if (n > 1 && width > 32)
            QCOMPARE(bar.xForFrame(n - 1), width - 16);
    }

    void editsSignal()
    {
        TrimRangeBar bar(10);
        QSignalSpy cuts(&bar, &TrimRangeBar::cutsChanged);
        // Undo and reset with no cuts change nothing and must not signal.
        bar.undoCut();
        bar.resetCuts();
        QCOMPARE(cuts.count(), 0);
        bar.cutSelection();
        QCOMPARE(cuts.count(), 1);
        // The selection in 10 frames starts out as 3 to 6, so cutting it leaves three frames on
        // either side.
        QCOMPARE(bar.keepRanges(), Ranges({{0, 2}, {7, 9}}));
        bar.undoCut();
        QCOMPARE(cuts.count(), 2);
        QCOMPARE(bar.cutCount(), 0);

        // Keep-only replaces earlier cuts; undo takes its tail cut first.
        bar.cutSelection();
        // Keeping 3 to 6 turns into two cuts, the head {0, 2} and the tail {7, 9}, and the cut {3,
        // 6} made just before is gone. The tail is added last, so one undo removes it and leaves
        // the head.
        bar.keepOnlySelection();
        QCOMPARE(bar.cuts(), Ranges({{0, 2}, {7, 9}}));
        bar.undoCut();
        QCOMPARE(bar.cuts(), Ranges({{0, 2}}));
        bar.resetCuts();
        QCOMPARE(bar.cutCount(), 0);
        // Resetting the cuts leaves the selection where it was.
        QCOMPARE(bar.selectionStart(), 3);

        // A selection over every frame: no cut, still announced.
        TrimRangeBar whole(2);
        QSignalSpy wholeCuts(&whole, &TrimRangeBar::cutsChanged);
        whole.keepOnlySelection();
        QCOMPARE(whole.cutCount(), 0);
        QCOMPARE(wholeCuts.count(), 1);
    }

    void seekClamps()
    {
        TrimRangeBar bar(10);
        QSignalSpy seeked(&bar, &TrimRangeBar::seeked);
        bar.seekTo(42);
        // The second seek lands on the frame already shown and is signalled all the same, so
        // listeners can't take the signal as proof of a change.
        bar.seekTo(42);
        bar.seekTo(-3);
        QCOMPARE(seeked.count(), 3);
        QCOMPARE(seeked.at(0).at(0).toInt(), 9);
        QCOMPARE(seeked.at(1).at(0).toInt(), 9);
        QCOMPARE(seeked.at(2).at(0).toInt(), 0);
        QCOMPARE(bar.playhead(), 0);
    }

    void gestures()
    {
        TrimRangeBar bar(11);
        bar.resize(232, 52);  // 20 px per frame
        QSignalSpy scrub(&bar, &TrimRangeBar::scrubbing);
        QSignalSpy seeked(&bar, &TrimRangeBar::seeked);
        QSignalSpy sel(&bar, &TrimRangeBar::selectionChanged);
        QCOMPARE(bar.selectionStart(), 3);
        QCOMPARE(bar.selectionEnd(), 7);

        // Click outside the selection: seek, no selection change.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.xForFrame(9), 26));
        QCOMPARE(seeked.count(), 1);
        QCOMPARE(bar.playhead(), 9);
        QCOMPARE(sel.count(), 0);

        // Click inside without moving: seek there.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.xForFrame(5), 26));
        QCOMPARE(bar.playhead(), 5);
        QCOMPARE(bar.selectionStart(), 3);

        // Drag the selection hard right: it stops at the end, keeping its length.
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(bar.xForFrame(5), 26));
        QTest::mouseMove(&bar, QPoint(bar.xForFrame(5) + 2, 26));
        QCOMPARE(sel.count(), 0);  // below 4 px it is still a click
        QTest::mouseMove(&bar, QPoint(220, 26));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(220, 26));
        QCOMPARE(bar.selectionStart(), 6);
        QCOMPARE(bar.selectionEnd(), 10);
        // ... and hard left.
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(bar.xForFrame(8), 26));
        QTest::mouseMove(&bar, QPoint(0, 26));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(0, 26));
        QCOMPARE(bar.selectionStart(), 0);
        QCOMPARE(bar.selectionEnd(), 4);

        // The left handle past the right one stops on it, and the reverse.
        scrub.clear();
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(bar.xForFrame(0), 26));
        QTest::mouseMove(&bar, QPoint(bar.xForFrame(9), 26));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(bar.xForFrame(9), 26));
        QCOMPARE(bar.selectionStart(), 4);
        QCOMPARE(bar.selectionEnd(), 4);
        // The signal carries the frame where the handle stopped, not frame 9 under the pointer.
        QCOMPARE(scrub.last().at(0).toInt(), 4);
        // Both handles in reach: the left one wins.
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(bar.xForFrame(4) + 10, 26));
        QTest::mouseMove(&bar, QPoint(bar.xForFrame(1), 26));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(bar.xForFrame(1), 26));
        QCOMPARE(bar.selectionStart(), 1);
        QCOMPARE(bar.selectionEnd(), 4);
        // The right handle past the left one stops on it.
        dragOn(bar, 4, 0);
        QCOMPARE(bar.selectionStart(), 1);
        QCOMPARE(bar.selectionEnd(), 1);
    }

    // ---- the dialog ----

    void dialogResults_data()
    {
        QTest::addColumn<Ranges>("cuts");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("code");
        QTest::addColumn<Ranges>("keep");
        QTest::addColumn<bool>("copy");
        QTest::newRow("save with two cuts") << Ranges{{3, 5}, {7, 8}} << QStringLiteral("保存") << 1
                                            << Ranges{{0, 2}, {6, 6}, {9, 9}} << false;
        QTest::newRow("copy with a cut") << Ranges{{0, 4}} << QStringLiteral("复制") << 1 << Ranges{{5, 9}} << true;
        QTest::newRow("whole clip ignores the cuts") << Ranges{{3, 5}, {7, 8}} << QStringLiteral("用整段") << 1
                                                     << Ranges{{0, 9}} << false;
        QTest::newRow("close button") << Ranges{{3, 5}} << QStringLiteral("✕") << 0 << Ranges{{0, 9}} << false;
        QTest::newRow("escape") << Ranges{{3, 5}} << QStringLiteral("Esc") << 0 << Ranges{{0, 9}} << false;
    }
    void dialogResults()
    {
        QFETCH(Ranges, cuts);
        QFETCH(QString, button);
        // Declared before the dialog and so destroyed after it: the frame files outlive the dialog
        // that reads them.
        QTemporaryDir dir;
        writeFrames(dir.path(), 10);
        // With 0 as the second argument the count comes from the folder, as the check below shows.
        // The last argument is the frame rate.
        RecordingTrimDialog dialog(dir.path(), 0, 10);
        QCOMPARE(dialog.frameCount(), 10);
        applyCuts(*dialog.bar(), cuts);
        bool pressed = false;
        // exec() blocks until the dialog closes, so the click is queued beforehand and runs inside
        // the dialog's own event loop. The captured locals stay alive because exec() returns in
        // this same function.
        QTimer::singleShot(0, &dialog, [&] {
            if (button == QStringLiteral("Esc")) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
                pressed = true;
            } else if (button == QStringLiteral("✕")) {
                if (auto* close = dialog.findChild<QToolButton*>(QStringLiteral("TitleClose"))) {
                    close->click();
                    pressed = true;
                }
            } else if (QPushButton* b = buttonWithText(&dialog, button)) {
                b->click();
                pressed = true;
            }
            // If the button wasn't found, this ends exec(), so the test fails on `pressed` and
            // doesn't hang.
            if (!pressed)
                dialog.done(-1);
        });
        const int code = dialog.exec();
        QVERIFY(pressed);
        QTEST(code, "code");
        QTEST(dialog.keepRanges(), "keep");
        QTEST(dialog.copyRequested(), "copy");
    }

    void nothingKeptIsRefused()
    {
        QTemporaryDir dir;
        writeFrames(dir.path(), 6);
        RecordingTrimDialog dialog(dir.path(), 6, 10);
        applyCuts(*dialog.bar(), {{0, 5}});
        // The dialog is not run with exec() here. A refused save leaves the result at 0 and tells
        // the user in the duration label.
        buttonWithText(&dialog, QStringLiteral("保存"))->click();
        QVERIFY(dialog.result() == 0 && !dialog.isVisible());
        QVERIFY(dialog.warningShown());
        QCOMPARE(dialog.durationLabel()->text(), QStringLiteral("✗ 至少要保留一段，不能把所有内容都剪掉"));
        QVERIFY(dialog.durationLabel()->styleSheet().startsWith(QStringLiteral("color:")));
        // The dialog's result ranges are the whole clip until a save is accepted; they don't
        // mirror the bar, where nothing is kept.
        QCOMPARE(dialog.keepRanges(), Ranges({{0, 5}}));
        // Play does nothing with nothing kept.
        buttonWithText(&dialog, QStringLiteral("预览播放"))->click();
        QVERIFY(!dialog.isPlaying());
        // The next change clears the warning.
        dialog.bar()->undoCut();
        QVERIFY(!dialog.warningShown());
        QVERIFY(dialog.durationLabel()->styleSheet().isEmpty());
    }

    void playbackSkipsCuts()
    {
        QTemporaryDir dir;
        writeFrames(dir.path(), 10);
        // 100 frames a second is 10 ms per frame, which keeps the real-time playback below short.
        RecordingTrimDialog dialog(dir.path(), 10, 100);
        applyCuts(*dialog.bar(), {{3, 5}, {7, 8}});
        // Sets a known start, and does so before the connection is made, so nothing the seek
        // causes ends up in `shown`.
        dialog.bar()->seekTo(0);
        QList<int> shown;
        connect(dialog.playback(), &VideoPlayback::positionChanged, this, [&](int i) { shown.append(i); });
        QSignalSpy playing(dialog.playback(), &VideoPlayback::playingChanged);
        buttonWithText(&dialog, QStringLiteral("预览播放"))->click();
        QVERIFY(dialog.isPlaying());
        QTRY_VERIFY(!dialog.isPlaying());
        QCOMPARE(shown, QList<int>({0, 1, 2, 6, 9}));
        QCOMPARE(dialog.bar()->playhead(), 9);
        // One signal for the start and one for the stop at the end; jumping over the cuts doesn't
        // interrupt playback.
        QCOMPARE(playing.count(), 2);
        // Again from the end: back to the first kept frame.
        shown.clear();
        buttonWithText(&dialog, QStringLiteral("预览播放"))->click();
        QCOMPARE(shown.value(0), 0);
        dialog.playback()->setPlaying(false);
        // Unlike playStartFrom() on the bar, this lookup doesn't wrap: after the last kept frame
        // it returns -1.
        QCOMPARE(dialog.nextKeptFrame(2), 6);
        QCOMPARE(dialog.nextKeptFrame(9), -1);
        QCOMPARE(dialog.firstKeptFrame(), 0);
    }

    void scrubStopsPlayback()
    {
        QTemporaryDir dir;
        writeFrames(dir.path(), 20);
        RecordingTrimDialog dialog(dir.path(), 20, 5);
        TrimRangeBar* bar = dialog.bar();
        // 19 steps between 20 frames on a 380 px track make exactly 20 px per frame.
        bar->resize(19 * 20 + 32, 52);
        dialog.playback()->setPlaying(true);
        QVERIFY(dialog.isPlaying());
        // At 5 frames a second a step lasts 200 ms, which leaves time for the gesture before
        // playback would move on.
        const int pos = dialog.currentPlayIndex();
        // A handle drag stops playback and shows the handle's frame, the
        // play position stays.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->xForFrame(bar->selectionStart()), 26));
        QTest::mouseMove(bar, QPoint(bar->xForFrame(2), 26));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->xForFrame(2), 26));
        QVERIFY(!dialog.isPlaying());
        // The preview and the play position are separate values: the drag shows frame 2 while
        // currentPlayIndex() keeps its old frame.
        QCOMPARE(dialog.playback()->shownIndex(), 2);
        QCOMPARE(dialog.currentPlayIndex(), pos);
        // A click on the track outside the selection moves the play position,
        // and a running playback goes on from there.
        dialog.playback()->setPlaying(true);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->xForFrame(18), 26));
        QCOMPARE(dialog.currentPlayIndex(), 18);
        QVERIFY(dialog.isPlaying());
        dialog.playback()->setPlaying(false);
    }

    void durationLabel()
    {
        QTemporaryDir dir;
        writeFrames(dir.path(), 25);
        RecordingTrimDialog dialog(dir.path(), 25, 10);
        QCOMPARE(dialog.durationLabel()->text(),
                 QStringLiteral("保存后得到：25 帧 · 2.5 秒（原片 25 帧 · 2.5 秒）    |    框选中 9 帧 · 0.9 秒（需点左侧按钮才生效）"));
        dialog.bar()->cutSelection();
        // The same selection, 8 to 16, is cut a second time. The label then counts two cuts, but
        // their nine frames are taken off once: 25 - 9 = 16, or 1.6 seconds at 10 frames a second.
        dialog.bar()->cutSelection();
        QCOMPARE(dialog.durationLabel()->text(),
                 QStringLiteral("保存后得到：16 帧 · 1.6 秒（原片 25 帧 · 2.5 秒）  ·  已剪 2 段    |    框选中 9 帧 · 0.9 秒（需点左侧按钮才生效）"));
    }

    void dialogShape()
    {
        QTemporaryDir dir;
        writeFrames(dir.path(), 3);
        RecordingTrimDialog dialog(dir.path(), 0, 10);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("剪辑录制片段"));
        QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(dialog.isModal());
        QVERIFY(dialog.width() >= 820 && dialog.height() >= 600);
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("TrimPreview")));
        QVERIFY(dialog.findChild<QWidget*>(QStringLiteral("TrimTitleBar")));
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("cut")));
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("primary")));
        QCOMPARE(buttonWithText(&dialog, QStringLiteral("复制"))->toolTip(),
                 QStringLiteral("保存并把 GIF 放进剪贴板，可直接粘到聊天窗口"));
        QPushButton* play = buttonWithText(&dialog, QStringLiteral("预览播放"));
        QCOMPARE(play->toolTip(), QStringLiteral("播放"));
        // Playback is started directly and not through the button, so this shows that the tooltip
        // follows the playback state. The button's text stays the same, and buttonWithText() can
        // find it in either state.
        dialog.playback()->setPlaying(true);
        QCOMPARE(play->toolTip(), QStringLiteral("暂停"));
        QCOMPARE(play->text(), QStringLiteral("预览播放"));
        dialog.playback()->setPlaying(false);
        // The preview shows frame 0 once laid out.
        dialog.show();
        QVERIFY(test::waitExposed(&dialog));
        QTRY_VERIFY(!dialog.findChild<QLabel*>(QStringLiteral("TrimPreview"))->pixmap().isNull());
        // Compares literal style text, so a change in spacing or property order inside this rule
        // breaks the test too.
        QVERIFY(RecordingTrimDialog::buildStyle().contains(QStringLiteral("#TrimPreview{background:#17140f;")));
    }

private:
    test::AppHost m_appHost{"tst_trimtimeline"};
};

TESSARY_TEST_MAIN_NOAPP(TestTrimTimeline)
#include "tst_trimtimeline.moc"
