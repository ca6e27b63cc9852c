// The scroll stitching service on synthetic frames cropped from one tall
// reference at known offsets: the outcome of every kind of frame, the
// stitched image against the reference strip pixel for pixel, deferred rows,
// undo, the size limit, idle pairs, width changes, the start rules, the
// global mouse hook refusing, and the wheel debounce. Then a corpus of
// painted pages (rows that differ only in a number, code, blank stretches,
// a fixed header and footer) scrolled in steps of every size: each comes out
// equal to the page painted at once, or the panel was told why not.
#include "capture/scrollcaptureservice.h"
#include "platform/globalmouseservice.h"
#include "tests/capture/capturetest.h"
#include "tests/capture/scrollcorpus.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/timerorder.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>

#include <random>

using namespace tessary;
using SCS = ScrollCaptureService;

namespace {

constexpr int kWidth = 200;

QImage tallReference(int width = kWidth, int height = 6000, quint32 seed = 7)
{
    return test::noiseRows(width, height, seed);
}

const QImage& reference()
{
    static const QImage ref = tallReference();
    return ref;
}

QImage frameAt(int top, int h, qreal dpr = 1.0, const QImage& ref = reference())
{
    QImage f = ref.copy(0, top, ref.width(), h);
    f.setDevicePixelRatio(dpr);
    return f;
}

// Drives the service with frames the test chooses.
struct Feed {
    QImage next;
    int grabs = 0;
    explicit Feed(SCS& svc)
    {
        svc.setFrameSource([this](const QRect&) {
            ++grabs;
            return next;
        });
    }
};

QRect regionFor(int h, qreal dpr = 1.0)
{
    return QRect(0, 0, int(kWidth / dpr), int(h / dpr));
}

bool sameRows(const QImage& view, const QImage& ref, int refTop)
{
    if (view.isNull())
        return false;
    for (int y = 0; y < view.height(); ++y) {
        if (std::memcmp(view.constScanLine(y), ref.constScanLine(refTop + y), size_t(view.width()) * 4) != 0) {
            qWarning() << "first differing row" << y;
            return false;
        }
    }
    return true;
}

}  // namespace

class TestScrollCaptureService : public QObject {
    Q_OBJECT
    SCS& svc() { return SCS::instance(); }

private Q_SLOTS:
    void cleanup();

    void analysisOutcomes_data();
    void analysisOutcomes();
    void stitchingGrowsByTheMovement_data();
    void stitchingGrowsByTheMovement();
    void longSessionEqualsTheReference_data();
    void longSessionEqualsTheReference();
    void deferredRowsArePickedUpLater();
    void shortFrames_data();
    void shortFrames();
    void equalScoresAreAmbiguous();
    void thresholdAndScrollbarColumns();
    void idlePairs();
    void undo();
    void loweredCanvasLimit();
    void canvasGrowsByDoubling();
    void widthMismatch();
    void startRules_data();
    void startRules();
    void finishAndCancel();
    void wheelIsDebounced();
    void globalMouseHookRefuses();
    void grabsTheRealScreen();

    void corpus_data();
    void corpus();
    void rowsThatDifferOnlyInANumber();
    void noiseInTheOverlap_data();
    void noiseInTheOverlap();
    void steadyStepsPlaceARepeatingFrame();
    void fixedHeaderAndFooter();
    void stepLargerThanTheRegionIsTold();
    void statusLineWithAChangingCursor();
    void framesOfAnotherHeight_data();
    void framesOfAnotherHeight();
    void narrowRegionPreviewCostsItsPixels();
    void endingShortIsKnown_data();
    void endingShortIsKnown();
};

void TestScrollCaptureService::cleanup()
{
    svc().cancel();
    svc().setFrameSource({});
    SCS::s_maxCanvasBytes = 268435456;
}

// Every outcome of the analysis: content moved up by s rows since the last
// accepted frame, in frames of h rows with a full 128-row window.
void TestScrollCaptureService::analysisOutcomes_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("s");
    QTest::addColumn<bool>("final");
    QTest::addColumn<SCS::StitchResult>("expected");
    for (int h : {192, 300}) {
        const struct {
            int s;
            SCS::StitchResult plain, fin;
        } rows[] = {
            {0, SCS::NoMotion, SCS::NoMotion},
            {1, SCS::Deferred, SCS::Stitched},
            {31, SCS::Deferred, SCS::Stitched},
            {32, SCS::Stitched, SCS::Stitched},
            {h - 160, SCS::Stitched, SCS::Stitched},
            {h - 159, SCS::TrackingLost, SCS::TrackingLost},
        };
        for (const auto& r : rows) {
            if (h == 192 && &r == &rows[4])
                continue;  // h − 160 is the 32 row again
            QTest::addRow("h%d s%d", h, r.s) << h << r.s << false << r.plain;
            QTest::addRow("h%d s%d final", h, r.s) << h << r.s << true << r.fin;
        }
    }
}

void TestScrollCaptureService::analysisOutcomes()
{
    QFETCH(int, h);
    QFETCH(int, s);
    QFETCH(bool, final);
    QFETCH(SCS::StitchResult, expected);
    const QImage acc = frameAt(100, h);
    const QImage next = frameAt(100 + s, h);
    const SCS::FrameAnalysis a = SCS::analyzeFrame(acc, acc, next, final);
    QCOMPARE(a.result, expected);
    if (expected == SCS::Stitched)
        QCOMPARE(a.offset, h - 128 - s);
    // Without the previous frame the no-motion test is skipped: s = 0 is
    // then found as an overlap that adds nothing.
    if (s == 0)
        QCOMPARE(SCS::analyzeFrame(acc, QImage(), next, final).result, SCS::NoMotion);
}

void TestScrollCaptureService::stitchingGrowsByTheMovement_data()
{
    analysisOutcomes_data();
}

void TestScrollCaptureService::stitchingGrowsByTheMovement()
{
    QFETCH(int, h);
    QFETCH(int, s);
    QFETCH(bool, final);
    QFETCH(SCS::StitchResult, expected);
    Feed feed(svc());
    feed.next = frameAt(0, h);
    QVERIFY(svc().start(regionFor(h)));
    QSignalSpy stitched(&svc(), &SCS::frameStitched);
    QSignalSpy lost(&svc(), &SCS::trackingLost);
    QSignalSpy done(&svc(), &SCS::finishedWithImage);
    feed.next = frameAt(s, h);
    if (final)
        svc().finish();
    else
        svc().captureNow();
    const int grown = expected == SCS::Stitched ? s : 0;
    QCOMPARE(stitched.count(), expected == SCS::Stitched ? 1 : 0);
    QCOMPARE(lost.count(), expected == SCS::TrackingLost ? 1 : 0);
    QImage image = final ? done.at(0).at(0).value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32)
                         : svc().accumulatedView();
    QCOMPARE(image.height(), h + grown);
    QVERIFY(sameRows(image, reference(), 0));
}

// Many steps of different sizes (and at scale 2): the result is the
// reference strip, pixel for pixel, at the frames' ratio.
void TestScrollCaptureService::longSessionEqualsTheReference_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("300 rows") << 300 << 1.0;
    QTest::newRow("1080 rows") << 1080 << 1.0;
    QTest::newRow("400 rows at scale 2") << 400 << 2.0;
}

void TestScrollCaptureService::longSessionEqualsTheReference()
{
    QFETCH(int, h);
    QFETCH(qreal, dpr);
    Feed feed(svc());
    feed.next = frameAt(0, h, dpr);
    QVERIFY(svc().start(regionFor(h, dpr)));
    const int steps[] = {32, 77, h - 160, 40, 33, 5, 60, 0, 90, 17};
    int top = 0;
    for (int step : steps) {
        top += step;
        feed.next = frameAt(top, h, dpr);
        svc().captureNow();
    }
    top += 12;
    feed.next = frameAt(top, h, dpr);
    QSignalSpy done(&svc(), &SCS::finishedWithImage);
    svc().finish();
    QCOMPARE(done.count(), 1);
    const QPixmap pm = done.at(0).at(0).value<QPixmap>();
    QCOMPARE(pm.devicePixelRatio(), dpr);
    const QImage image = pm.toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.height(), top + h);
    QVERIFY(sameRows(image, reference(), 0));
    QVERIFY(!svc().isActive());
}

void TestScrollCaptureService::deferredRowsArePickedUpLater()
{
    const int h = 300;
    Feed feed(svc());
    feed.next = frameAt(0, h);
    QVERIFY(svc().start(regionFor(h)));
    feed.next = frameAt(20, h);
    svc().captureNow();  // Deferred: too little movement
    QCOMPARE(svc().accumulatedSize().height(), h);
    feed.next = frameAt(45, h);
    svc().captureNow();  // 45 rows since the last stitched frame
    QCOMPARE(svc().accumulatedSize().height(), h + 45);
    feed.next = frameAt(55, h);
    svc().captureNow();  // Deferred again; the final frame takes it,
                         // although the screen has not moved since
    QCOMPARE(svc().accumulatedSize().height(), h + 45);
    QSignalSpy done(&svc(), &SCS::finishedWithImage);
    svc().finish();
    const QImage image = done.at(0).at(0).value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.height(), h + 55);
    QVERIFY(sameRows(image, reference(), 0));
}

// Frames under 96 rows never add rows; under 64 a moved frame is lost;
// 96–191 rows stitch only a movement of exactly 32; a final frame adds rows
// only above 160 rows.
void TestScrollCaptureService::shortFrames_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("s");
    QTest::addColumn<bool>("final");
    QTest::addColumn<SCS::StitchResult>("expected");
    for (int h : {40, 63}) {
        for (int s : {1, 10, 32}) {
            QTest::addRow("h%d s%d", h, s) << h << s << false << SCS::TrackingLost;
            QTest::addRow("h%d s%d final", h, s) << h << s << true << SCS::TrackingLost;
        }
    }
    for (int h : {64, 80, 95}) {
        QTest::addRow("h%d s0 moved nothing", h) << h << 0 << false << SCS::NoMotion;
        for (int s : {1, 32}) {
            QTest::addRow("h%d s%d", h, s) << h << s << false << SCS::TrackingLost;
            QTest::addRow("h%d s%d final", h, s) << h << s << true << SCS::TrackingLost;
        }
    }
    for (int h : {96, 150, 191}) {
        QTest::addRow("h%d s32", h) << h << 32 << false << SCS::Stitched;
        // 191 rows leave the unmargined search room for 31: kept for later.
        QTest::addRow("h%d s31", h) << h << 31 << false << (h == 191 ? SCS::Deferred : SCS::TrackingLost);
        QTest::addRow("h%d s33", h) << h << 33 << false << SCS::TrackingLost;
        QTest::addRow("h%d s10 final", h) << h << 10 << true << (h > 160 ? SCS::Stitched : SCS::TrackingLost);
        QTest::addRow("h%d s0 final", h) << h << 0 << true << SCS::NoMotion;
    }
    QTest::addRow("h161 s1 final") << 161 << 1 << true << SCS::Stitched;
    QTest::addRow("h160 s1 final") << 160 << 1 << true << SCS::TrackingLost;
}

void TestScrollCaptureService::shortFrames()
{
    QFETCH(int, h);
    QFETCH(int, s);
    QFETCH(bool, final);
    QFETCH(SCS::StitchResult, expected);
    const QImage acc = frameAt(500, h);
    const QImage next = frameAt(500 + s, h);
    const SCS::FrameAnalysis a = SCS::analyzeFrame(acc, acc, next, final);
    QCOMPARE(a.result, expected);
}

void TestScrollCaptureService::equalScoresAreAmbiguous()
{
    // A pattern that repeats every 40 rows: the window fits several offsets
    // with exactly the same (zero) score.
    QImage periodic(kWidth, 400, QImage::Format_RGB32);
    const QImage tile = reference().copy(0, 0, kWidth, 40);
    for (int y = 0; y < periodic.height(); ++y)
        std::memcpy(periodic.scanLine(y), tile.constScanLine(y % 40), size_t(kWidth) * 4);
    const QImage acc = periodic.copy(0, 0, kWidth, 300);
    const QImage next = periodic.copy(0, 50, kWidth, 300);
    QCOMPARE(SCS::findOverlapOffsetImpl(acc, next, 32, 32), -1);
    // Every row of the overlap agrees at three offsets: not stitched, not
    // lost either.
    const SCS::FrameAnalysis a = SCS::analyzeFrame(acc, QImage(), next, false);
    QCOMPARE(a.result, SCS::Ambiguous);
    QCOMPARE(a.agreeing, 4);  // three stitchable, one inside the bottom margin
    // One candidate offset only (h = 192) is never ambiguous, even on a
    // repeating pattern.
    const QImage acc192 = periodic.copy(0, 0, kWidth, 192);
    const QImage next192 = periodic.copy(0, 32, kWidth, 192);
    QCOMPARE(SCS::findOverlapOffsetImpl(acc192, next192, 32, 32), 32);
    // Null, mismatched or non-RGB32 inputs are refused.
    QCOMPARE(SCS::findOverlapOffsetImpl(QImage(), next, 32, 32), -1);
    QCOMPARE(SCS::findOverlapOffsetImpl(acc, next.copy(0, 0, kWidth - 1, 300), 32, 32), -1);
    QCOMPARE(SCS::findOverlapOffsetImpl(acc.convertToFormat(QImage::Format_ARGB32), next, 32, 32), -1);
}

void TestScrollCaptureService::thresholdAndScrollbarColumns()
{
    const int h = 300;
    const QImage acc = frameAt(0, h);
    // The rightmost 24 columns (a scrollbar) change freely: still a match,
    // and an unmoved frame is still "no motion".
    QImage bar = frameAt(60, h);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bar.scanLine(y));
        for (int x = kWidth - 24; x < kWidth; ++x)
            line[x] = qRgb(255, 255 - (y & 0xff), 0);
    }
    QCOMPARE(SCS::findOverlapOffset(acc, bar), h - 128 - 60);
    // The no-motion test alone decides frames too short for any overlap
    // (63 rows): it ignores the scrollbar columns and tolerates a small
    // change (a blinking caret), but not a changed row.
    const QImage shortAcc = frameAt(0, 63);
    QImage still = shortAcc.copy();
    for (int y = 0; y < still.height(); ++y)
        reinterpret_cast<QRgb*>(still.scanLine(y))[kWidth - 1] = qRgb(1, 2, 3);
    QCOMPARE(SCS::analyzeFrame(shortAcc, shortAcc, still, false).result, SCS::NoMotion);
    QImage touched = shortAcc.copy();
    reinterpret_cast<QRgb*>(touched.scanLine(10))[kWidth - 25] ^= 0x00ffffff;
    QCOMPARE(SCS::analyzeFrame(shortAcc, shortAcc, touched, false).result, SCS::NoMotion);
    for (int x = 0; x < kWidth - 25; ++x)
        reinterpret_cast<QRgb*>(touched.scanLine(10))[x] ^= 0x00ffffff;
    QCOMPARE(SCS::analyzeFrame(shortAcc, shortAcc, touched, false).result, SCS::TrackingLost);
    // Strong noise over every row: the best score is over the threshold.
    const QImage other = tallReference(kWidth, h, 99);
    QCOMPARE(SCS::findOverlapOffset(acc, other), -1);
}

// Two no-motion frames in a row make the service idle once; a stitched
// frame clears that silently; a lost frame restarts the count.
void TestScrollCaptureService::idlePairs()
{
    const int h = 300;
    Feed feed(svc());
    feed.next = frameAt(0, h);
    QVERIFY(svc().start(regionFor(h)));
    QSignalSpy idle(&svc(), &SCS::autoIdle);
    svc().captureNow();
    QCOMPARE(idle.count(), 0);
    svc().captureNow();
    QCOMPARE(idle.count(), 1);
    svc().captureNow();
    svc().captureNow();
    QCOMPARE(idle.count(), 1);
    feed.next = frameAt(50, h);
    svc().captureNow();  // stitched: idle cleared
    svc().captureNow();
    QCOMPARE(idle.count(), 1);
    feed.next = tallReference(kWidth, h, 5);
    svc().captureNow();  // lost: count reset
    // Back where the stitching stands: nothing new, but the region did change.
    feed.next = frameAt(50, h);
    QSignalSpy deferred(&svc(), &SCS::frameDeferred);
    svc().captureNow();
    QCOMPARE(deferred.count(), 1);
    svc().captureNow();
    QCOMPARE(idle.count(), 1);
    svc().captureNow();
    QCOMPARE(idle.count(), 2);
}

void TestScrollCaptureService::undo()
{
    const int h = 300;
    Feed feed(svc());
    QVERIFY(!svc().undoLastFrame());  // no session
    feed.next = frameAt(0, h);
    QVERIFY(svc().start(regionFor(h)));
    QVERIFY(!svc().canUndo());
    QVERIFY(!svc().undoLastFrame());
    QCOMPARE(svc().frameCount(), 1);
    feed.next = frameAt(70, h);
    svc().captureNow();
    feed.next = frameAt(140, h);
    svc().captureNow();
    QCOMPARE(svc().frameCount(), 3);
    QVERIFY(svc().canUndo());

    QStringList order;
    connect(&svc(), &SCS::frameStitched, this, [&order](int n, QSize s) {
        order << QStringLiteral("stitched %1 %2").arg(n).arg(s.height());
    });
    connect(&svc(), &SCS::previewUpdated, this, [&order](const QPixmap& p) {
        order << QStringLiteral("preview %1").arg(p.isNull() ? 0 : 1);
    });
    connect(&svc(), &SCS::frameUndone, this, [&order] { order << QStringLiteral("undone"); });
    QVERIFY(svc().undoLastFrame());
    disconnect(&svc(), nullptr, this, nullptr);
    QCOMPARE(order, (QStringList{QStringLiteral("stitched 2 %1").arg(h + 70), QStringLiteral("preview 1"),
                                 QStringLiteral("undone")}));
    QCOMPARE(svc().accumulatedSize().height(), h + 70);
    // The same frame as the undone one comes again: without the previous
    // frame it is not taken for "no motion" and is stitched once more.
    svc().captureNow();
    QCOMPARE(svc().frameCount(), 3);
    QCOMPARE(svc().accumulatedSize().height(), h + 140);
    QVERIFY(sameRows(svc().accumulatedView(), reference(), 0));
}

void TestScrollCaptureService::loweredCanvasLimit()
{
    const int h = 300;
    // Room for the first frame's 4 × h rows plus a little: the canvas grows
    // once, to the cap, and then stops.
    SCS::s_maxCanvasBytes = qint64(kWidth) * 4 * (4 * h + 100);
    Feed feed(svc());
    feed.next = frameAt(0, h);
    QVERIFY(svc().start(regionFor(h)));
    QCOMPARE(svc().canvasRows(), 4 * h);
    QSignalSpy limit(&svc(), &SCS::limitReached);
    int top = 0;
    for (int i = 0; i < 12 && limit.isEmpty(); ++i) {
        top += 140;
        feed.next = frameAt(top, h);
        svc().captureNow();
    }
    QCOMPARE(limit.count(), 1);
    const int heightAtLimit = svc().accumulatedSize().height();
    QVERIFY(heightAtLimit <= 4 * h + 100);
    QCOMPARE(heightAtLimit, top - 140 + h);
    // Further frames are refused without a grab.
    const int grabs = feed.grabs;
    svc().captureNow();
    QCOMPARE(feed.grabs, grabs);
    QCOMPARE(limit.count(), 1);
    // Undo lifts the stop; the next frame is grabbed again.
    QVERIFY(svc().undoLastFrame());
    feed.next = frameAt(top - 140, h);
    svc().captureNow();
    QCOMPARE(feed.grabs, grabs + 1);
    // Finish still delivers what there is.
    QSignalSpy done(&svc(), &SCS::finishedWithImage);
    svc().finish();
    const QImage image = done.at(0).at(0).value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(sameRows(image, reference(), 0));
}

void TestScrollCaptureService::canvasGrowsByDoubling()
{
    const int h = 100 + 128;  // a 228-row frame: steps of up to 68 rows
    Feed feed(svc());
    feed.next = frameAt(0, h);
    QVERIFY(svc().start(regionFor(h)));
    QCOMPARE(svc().canvasRows(), 4 * h);
    int top = 0;
    while (svc().accumulatedSize().height() <= 4 * h) {
        top += 68;
        feed.next = frameAt(top, h);
        svc().captureNow();
    }
    QCOMPARE(svc().canvasRows(), 8 * h);
    // Capped at the byte limit when doubling would pass it; past the cap
    // the limit stops the session.
    svc().cancel();
    SCS::s_maxCanvasBytes = qint64(kWidth) * 4 * (4 * h + 30);
    feed.next = frameAt(0, h);
    QVERIFY(svc().start(regionFor(h)));
    QCOMPARE(svc().canvasRows(), 4 * h);
    QSignalSpy limit(&svc(), &SCS::limitReached);
    top = 0;
    for (int step : {68, 68, 68, 68, 68, 68, 68, 68, 68, 50, 40}) {
        top += step;
        feed.next = frameAt(top, h);
        svc().captureNow();
    }
    QCOMPARE(svc().accumulatedSize().height(), 4 * h + 18);
    QCOMPARE(svc().canvasRows(), 4 * h + 30);
    QCOMPARE(limit.count(), 0);
    feed.next = frameAt(top + 68, h);
    svc().captureNow();
    QCOMPARE(limit.count(), 1);
    QVERIFY(sameRows(svc().accumulatedView(), reference(), 0));
}

void TestScrollCaptureService::widthMismatch()
{
    const int h = 300;
    Feed feed(svc());
    feed.next = frameAt(0, h);
    QVERIFY(svc().start(regionFor(h)));
    QSignalSpy rejected(&svc(), &SCS::stitchRejected);
    QSignalSpy lost(&svc(), &SCS::trackingLost);
    QSignalSpy idle(&svc(), &SCS::autoIdle);
    feed.next = reference().copy(0, 40, kWidth + 2, h);
    svc().captureNow();
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(rejected.at(0).at(0).toString(), QStringLiteral("区域宽度不一致（可能 DPI 变化）"));
    QCOMPARE(lost.count(), 1);
    QCOMPARE(svc().accumulatedSize(), QSize(kWidth, h));
    // The previous frame is still the first one: an unchanged frame is "no
    // motion" (twice makes the idle hint).
    feed.next = frameAt(0, h);
    svc().captureNow();
    svc().captureNow();
    QCOMPARE(idle.count(), 1);
}

void TestScrollCaptureService::startRules_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<bool>("ok");
    QTest::newRow("16 × 32") << QRect(10, 10, 16, 32) << true;
    QTest::newRow("15 wide") << QRect(10, 10, 15, 32) << false;
    QTest::newRow("31 tall") << QRect(10, 10, 16, 31) << false;
    QTest::newRow("empty") << QRect() << false;
}

void TestScrollCaptureService::startRules()
{
    QFETCH(QRect, region);
    QFETCH(bool, ok);
    Feed feed(svc());
    feed.next = reference().copy(0, 0, std::max(region.width(), 1), std::max(region.height(), 1));
    QSignalSpy stitched(&svc(), &SCS::frameStitched);
    QSignalSpy preview(&svc(), &SCS::previewUpdated);
    QCOMPARE(svc().start(region), ok);
    QCOMPARE(svc().isActive(), ok);
    QCOMPARE(stitched.count(), ok ? 1 : 0);
    QCOMPARE(preview.count(), ok ? 1 : 0);
    if (!ok)
        return;
    QCOMPARE(stitched.at(0).at(0).toInt(), 1);
    QCOMPARE(svc().region(), region);
    // A second start while running is refused and changes nothing.
    QVERIFY(!svc().start(QRect(0, 0, 400, 400)));
    QCOMPARE(svc().region(), region);
    svc().cancel();
    // A failed first grab starts nothing.
    feed.next = QImage();
    QVERIFY(!svc().start(region));
    QVERIFY(!svc().isActive());
}

void TestScrollCaptureService::finishAndCancel()
{
    const int h = 300;
    Feed feed(svc());
    feed.next = frameAt(0, h);
    QSignalSpy done(&svc(), &SCS::finishedWithImage);
    QSignalSpy cancelled(&svc(), &SCS::cancelled);
    // Finish right after start: the first frame alone (the final frame is the same).
    QVERIFY(svc().start(regionFor(h)));
    connect(&svc(), &SCS::finishedWithImage, this, [this] { QVERIFY(!svc().isActive()); });
    svc().finish();
    disconnect(&svc(), &SCS::finishedWithImage, this, nullptr);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).value<QPixmap>().size(), QSize(kWidth, h));
    QCOMPARE(cancelled.count(), 0);
    QCOMPARE(svc().accumulatedSize(), QSize(0, 0));
    // Cancel emits cancelled only.
    QVERIFY(svc().start(regionFor(h)));
    svc().cancel();
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(done.count(), 1);
    // Without a session nothing happens.
    const int grabs = feed.grabs;
    svc().finish();
    svc().cancel();
    svc().captureNow();
    QCOMPARE(done.count(), 1);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(feed.grabs, grabs);
}

void TestScrollCaptureService::wheelIsDebounced()
{
    const int h = 300;
    Feed feed(svc());
    feed.next = frameAt(0, h);
    svc().onGlobalWheel(120, QPoint(5, 5));  // no session: nothing
    // A grab the step began would come before a timer of the same length.
    QVERIFY(test::timerOfLengthFired(ScrollCaptureService::kWheelSettleMs, Qt::CoarseTimer));
    QCOMPARE(feed.grabs, 0);
    QVERIFY(svc().start(regionFor(h)));
    QCOMPARE(feed.grabs, 1);
    feed.next = frameAt(64, h);
    for (int i = 0; i < 3; ++i) {
        svc().onGlobalWheel(-120, QPoint(5, 5));
        QTest::qWait(30);
    }
    svc().onGlobalWheel(-120, QPoint(5, 5));
    QCOMPARE(feed.grabs, 1);  // a frame only 400 ms after the last step
    QTRY_COMPARE_WITH_TIMEOUT(feed.grabs, 2, test::eventWaitMs());
    QCOMPARE(svc().accumulatedSize().height(), h + 64);
    // The wheel signal of the hook reaches the service queued.
    feed.next = frameAt(128, h);
    Q_EMIT GlobalMouseService::instance().globalWheel(-120, QPoint(5, 5));
    QTRY_COMPARE_WITH_TIMEOUT(feed.grabs, 3, test::eventWaitMs());
    // captureNow stops a pending debounce: one grab, not two.
    svc().onGlobalWheel(-120, QPoint(5, 5));
    feed.next = frameAt(192, h);
    svc().captureNow();
    QCOMPARE(feed.grabs, 4);
    QVERIFY(test::timerOfLengthFired(ScrollCaptureService::kWheelSettleMs, Qt::CoarseTimer));
    QCOMPARE(feed.grabs, 4);
}

void TestScrollCaptureService::globalMouseHookRefuses()
{
    GlobalMouseService& gm = GlobalMouseService::instance();
    QTest::ignoreMessage(QtWarningMsg, "GlobalMouseService not implemented on this platform");
    QVERIFY(!gm.acquire(GlobalMouseService::Client::ScrollCapture));
    QCOMPARE(int(gm.clients()), 0);
    QVERIFY(!gm.isHookInstalled());
    gm.release(GlobalMouseService::Client::ScrollCapture);  // not held: ignored
    QCOMPARE(int(gm.clients()), 0);
    QVERIFY(!gm.isModifierDownPublic());
    // A session runs regardless of the refusal.
    Feed feed(svc());
    feed.next = frameAt(0, 300);
    QTest::ignoreMessage(QtWarningMsg, "GlobalMouseService not implemented on this platform");
    QVERIFY(svc().start(regionFor(300)));
    QCOMPARE(int(gm.clients()), 0);
}

// The real grab of the screen, and the fallback for a region partly or
// wholly outside it.
void TestScrollCaptureService::grabsTheRealScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QRect geo = screen->geometry();
    QVERIFY(svc().start(QRect(100, 100, 200, 150)));
    QCOMPARE(svc().accumulatedSize(), QSize(200, 150) * screen->devicePixelRatio());
    svc().cancel();
    // Partly outside: cropped to the desktop through the composed fallback.
    QVERIFY(svc().start(QRect(geo.right() - 39, 100, 100, 150)));
    QCOMPARE(svc().accumulatedSize(), QSize(40, 150) * screen->devicePixelRatio());
    svc().cancel();
    // Wholly outside: no frame, no session.
    QVERIFY(!svc().start(QRect(geo.right() + 500, 100, 100, 150)));
    QVERIFY(!svc().isActive());
}

namespace {

using scrollcorpus::Content;

// Where the panel must be told instead of getting the whole page:
// - a step larger than the region: nothing stitched is left in the frame;
// - a blank stretch taller than the region: frames of nothing but blank rows
//   tell nothing of how far the page moved (two in a row look unmoved);
// - a short blank stretch with unsteady steps: several offsets fit, and no
//   steady step says which;
// - the mixed steps' 25 lines (325 rows) between a fixed header and footer,
//   or above a status line: more than the 128-row window reaches in the 421
//   (468) rows that scroll.
bool toldExpected(Content content, const QString& pattern)
{
    if (pattern == QLatin1String(scrollcorpus::kLargerThanTheRegion))
        return true;
    switch (content) {
    case Content::LongBlankStretch: return true;
    case Content::BlankStretch:
    case Content::HeaderFooter:
    case Content::TerminalStatus: return pattern == QLatin1String("mixed");
    default: return false;
    }
}

QImage pageFrame(Content content, int top, int h = 485)
{
    return scrollcorpus::frame(scrollcorpus::page(content), top, h);
}

}  // namespace

void TestScrollCaptureService::corpus_data()
{
    QTest::addColumn<int>("content");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<bool>("told");
    for (Content c : scrollcorpus::allContents())
        for (const scrollcorpus::StepPattern& p : scrollcorpus::stepPatterns())
            QTest::addRow("%s, %s", qPrintable(scrollcorpus::contentName(c)), qPrintable(p.name))
                << int(c) << p.steps << toldExpected(c, p.name);
}

// Every page, every step pattern: the image equals the page painted at
// once (AE 0), or the panel was told and what there is holds no wrong seam.
void TestScrollCaptureService::corpus()
{
    QFETCH(int, content);
    QFETCH(QList<int>, steps);
    QFETCH(bool, told);
    scrollcorpus::Session session;
    session.content = Content(content);
    session.steps = steps;
    const scrollcorpus::Outcome o = scrollcorpus::runService(session);
    qInfo().noquote() << scrollcorpus::describe(o);
    QVERIFY2(!o.wrongSeam, "the image differs from the page it shows");
    if (told) {
        QVERIFY(o.told);
        QVERIFY(!o.exact);
    } else {
        QVERIFY2(o.exact, qPrintable(scrollcorpus::describe(o)));
    }
}

// The two sessions that lost content silently: a log whose rows differ
// only in their line number.
void TestScrollCaptureService::rowsThatDifferOnlyInANumber()
{
    const scrollcorpus::Page page = scrollcorpus::page(Content::Numbered);
    const int h = 485;
    const int line = page.lineHeight;
    // Frames are painted on their own, yet equal the page painted at once.
    QCOMPARE(pageFrame(Content::Numbered, 20 * line, h), scrollcorpus::reference(page, 20 * line + h).copy(0, 20 * line, page.width, h));
    const QImage first = pageFrame(Content::Numbered, 0, h);
    // Ten lines down is motion, not "no change": every row moved.
    const QImage ten = pageFrame(Content::Numbered, 10 * line, h);
    SCS::FrameAnalysis a = SCS::analyzeFrame(first, first, ten, false);
    QCOMPARE(a.result, SCS::Stitched);
    QCOMPARE(a.newRows, 10 * line);
    // Further down, the stitched rows are out of the frame. The fast pass
    // alone finds places for them now and then (lines 28–37 on lines whose
    // numbers differ in one digit); the whole overlap never agrees.
    int fooled = 0;
    for (int n = 38; n <= 120; ++n) {
        const QImage far = pageFrame(Content::Numbered, n * line, h);
        if (SCS::findOverlapOffset(first, far) >= 0)
            ++fooled;
        QCOMPARE(SCS::analyzeFrame(first, ten, far, false).result, SCS::TrackingLost);
        QCOMPARE(SCS::analyzeFrame(first, ten, far, true).result, SCS::TrackingLost);
    }
    qInfo() << "the fast pass alone placed" << fooled << "of 83 frames out of reach";
}

void TestScrollCaptureService::noiseInTheOverlap_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<SCS::StitchResult>("expected");
    QTest::newRow("a blinking caret") << "caret" << SCS::Stitched;
    QTest::newRow("two carets") << "two carets" << SCS::Stitched;
    QTest::newRow("shading") << "shading" << SCS::Stitched;
    QTest::newRow("three numbers changed") << "three numbers" << SCS::TrackingLost;
    QTest::newRow("a row across the page") << "row" << SCS::TrackingLost;
}

// The overlap may hold noise (a caret, a spinner, slight shading) and still
// agree; changed content does not.
void TestScrollCaptureService::noiseInTheOverlap()
{
    QFETCH(QString, change);
    QFETCH(SCS::StitchResult, expected);
    const int line = 13;
    const QImage first = pageFrame(Content::Numbered, 0, 485);
    QImage next = pageFrame(Content::Numbered, 10 * line, 485);
    {
        // The overlap is the frame's rows 0 … 354 (lines 11 … 37).
        QPainter p(&next);
        if (change == QLatin1String("caret") || change == QLatin1String("two carets"))
            p.fillRect(200, 5 * line, 7, line, Qt::black);
        if (change == QLatin1String("two carets"))
            p.fillRect(90, 20 * line, 7, line, Qt::black);
        if (change == QLatin1String("three numbers"))
            for (int l : {3, 12, 22})
                p.fillRect(56, l * line, 7, line, Qt::white);
        if (change == QLatin1String("row"))
            p.fillRect(0, 15 * line + 6, next.width(), 1, Qt::gray);
    }
    if (change == QLatin1String("shading"))
        for (int y = 0; y < next.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(next.scanLine(y));
            for (int x = 0; x < next.width(); ++x)
                row[x] = qRgb(std::max(0, qRed(row[x]) - 9), std::max(0, qGreen(row[x]) - 9), qBlue(row[x]));
        }
    QCOMPARE(SCS::analyzeFrame(first, first, next, false).result, expected);
}

// Rows that repeat: where several offsets fit, two equal steps before place
// the frame; unsteady steps leave it unstitched, and the panel is told.
void TestScrollCaptureService::steadyStepsPlaceARepeatingFrame()
{
    // Noise rows, then rows repeating every 40.
    QImage page(kWidth, 2000, QImage::Format_RGB32);
    const QImage tile = reference().copy(0, 3000, kWidth, 40);
    for (int y = 0; y < page.height(); ++y)
        std::memcpy(page.scanLine(y), y < 400 ? reference().constScanLine(y) : tile.constScanLine(y % 40),
                    size_t(kWidth) * 4);
    const int h = 300;
    for (bool steady : {true, false}) {
        Feed feed(svc());
        feed.next = page.copy(0, 0, kWidth, h);
        QVERIFY(svc().start(regionFor(h)));
        QSignalSpy ambiguous(&svc(), &SCS::offsetAmbiguous);
        // The last frame shows repeating rows only.
        const QList<int> tops = steady ? QList<int>{100, 200, 300, 400} : QList<int>{100, 210, 300, 400};
        for (int top : tops) {
            feed.next = page.copy(0, top, kWidth, h);
            svc().captureNow();
        }
        QVERIFY(sameRows(svc().accumulatedView(), page, 0));
        if (steady) {
            QCOMPARE(ambiguous.count(), 0);
            QCOMPARE(svc().accumulatedSize().height(), 400 + h);
        } else {
            QCOMPARE(ambiguous.count(), 1);
            QCOMPARE(svc().accumulatedSize().height(), 300 + h);
            // The frame is kept: the same frame again is no motion.
            QSignalSpy idle(&svc(), &SCS::autoIdle);
            svc().captureNow();
            svc().captureNow();
            QCOMPARE(idle.count(), 1);
        }
        svc().cancel();
    }
}

// A header and a footer that stay put while the page scrolls between
// them: found at the first scrolled frame, kept out of the matching, and
// shown once each in the image. Undo puts the footer back.
void TestScrollCaptureService::fixedHeaderAndFooter()
{
    const scrollcorpus::Page page = scrollcorpus::page(Content::HeaderFooter);
    const int h = 485;
    const int line = page.lineHeight;
    int top = 0;
    svc().setFrameSource([&](const QRect&) { return scrollcorpus::frame(page, top, h); });
    QVERIFY(svc().start(regionFor(h)));
    top = 12 * line;
    svc().captureNow();
    QCOMPARE(svc().frameCount(), 2);
    QVERIFY(svc().headerRows() >= page.header);
    QVERIFY(svc().footerRows() >= page.footer);
    QVERIFY(svc().headerRows() < page.header + line);
    QVERIFY(svc().footerRows() < page.footer + line);
    const QImage afterOne = svc().accumulatedView().copy();
    QCOMPARE(afterOne, scrollcorpus::reference(page, top + h - page.header - page.footer));
    top = 30 * line;
    svc().captureNow();
    QCOMPARE(svc().frameCount(), 3);
    QCOMPARE(svc().accumulatedView().copy(), scrollcorpus::reference(page, top + h - page.header - page.footer));
    QVERIFY(svc().undoLastFrame());
    QCOMPARE(svc().accumulatedView().copy(), afterOne);
    top = 12 * line;  // scrolled back to where the image ends
    QSignalSpy done(&svc(), &SCS::finishedWithImage);
    svc().finish();
    QCOMPARE(done.at(0).at(0).value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32), afterOne);
}

// Content that moved further than the region: nothing of what is stitched is
// left in the frame, so nothing is stitched and the panel is told.
void TestScrollCaptureService::stepLargerThanTheRegionIsTold()
{
    const int h = 485;
    for (Content c : {Content::Numbered, Content::Code, Content::HeaderFooter}) {
        int top = 0;
        svc().setFrameSource([&](const QRect&) { return pageFrame(c, top, h); });
        QVERIFY(svc().start(regionFor(h)));
        QSignalSpy lost(&svc(), &SCS::trackingLost);
        QSignalSpy stitched(&svc(), &SCS::frameStitched);
        top = 40 * 13;
        svc().captureNow();
        QCOMPARE(lost.count(), 1);
        QCOMPARE(stitched.count(), 0);
        QCOMPARE(svc().accumulatedSize().height(), h);
        svc().cancel();
    }
}

// A terminal running a pager, its status line inside the region: the
// cursor on it is filled in one frame and hollow in the next (the terminal
// lost the focus, or it blinks). The line is found as a fixed footer all
// the same, and the image holds every text line once, the status line last.
void TestScrollCaptureService::statusLineWithAChangingCursor()
{
    const scrollcorpus::Page page = scrollcorpus::page(Content::TerminalStatus);
    const int h = 485;
    const int line = page.lineHeight;
    int top = 0;
    svc().setFrameSource([&](const QRect&) { return scrollcorpus::frame(page, top, h); });
    QVERIFY(svc().start(regionFor(h)));
    QSignalSpy lost(&svc(), &SCS::trackingLost);
    // Steps of an odd number of lines: the cursor changes at every one.
    for (int step = 1; step <= 5; ++step) {
        top = step * 21 * line;
        QVERIFY(scrollcorpus::cursorFilledAt(page, top) != scrollcorpus::cursorFilledAt(page, top - 21 * line));
        svc().captureNow();
        QCOMPARE(svc().frameCount(), 1 + step);
    }
    QCOMPARE(lost.count(), 0);
    QVERIFY(svc().footerRows() >= page.footer);
    QVERIFY(svc().footerRows() < page.footer + 3 * line);
    const QImage image = svc().accumulatedView().copy();
    QCOMPARE(image.height(), h + 105 * line);
    QCOMPARE(image, scrollcorpus::reference(page, 105 * line + h - page.footer, scrollcorpus::cursorFilledAt(page, top)));
}

// A frame taller or lower than the image stitched so far (or than the
// region: a grab after a change of scaling) is analysed inside both images;
// the image stays as it was or grows by rows of the frame. Under the
// address sanitizer a read outside either fails the test.
void TestScrollCaptureService::framesOfAnotherHeight_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("next");
    QTest::newRow("34 rows, then 271") << 104 << 34 << 271;
    QTest::newRow("40 rows, then 600") << 200 << 40 << 600;
    QTest::newRow("300 rows, then 97") << 200 << 300 << 97;
    QTest::newRow("300 rows, then 33") << 200 << 300 << 33;
}

void TestScrollCaptureService::framesOfAnotherHeight()
{
    QFETCH(int, width);
    QFETCH(int, first);
    QFETCH(int, next);
    const QImage ref = tallReference(width, 2000, 5);
    Feed feed(svc());
    feed.next = ref.copy(0, 0, width, first);
    QVERIFY(svc().start(QRect(0, 0, width, first)));
    for (int top : {0, 20, 60}) {
        feed.next = ref.copy(0, top, width, next);
        svc().captureNow();
        const QImage view = svc().accumulatedView();
        QVERIFY(view.height() >= first);
        // Whatever was added continues the page.
        QVERIFY(sameRows(view, ref, 0));
    }
    // A frame whose bottom (then top) rows are those of the first frame at
    // the same place, as a footer (header) that stays put: the fixed rows are
    // looked for in the rows both images hold. The fuzzer's find: 34 rows,
    // then 271 whose last 34 are the first frame's, read 416 bytes before
    // the canvas.
    for (bool bottom : {true, false}) {
        QImage other = ref.copy(0, 700, width, next);
        const int shared = std::min(first, next);
        for (int i = 0; i < shared; ++i) {
            const int dst = bottom ? next - shared + i : i;
            const int src = bottom ? first - shared + i : i;
            std::memcpy(other.scanLine(dst), ref.constScanLine(src), size_t(width) * 4);
        }
        feed.next = other;
        svc().captureNow();
        QVERIFY(svc().accumulatedSize().height() >= first);
    }
    QSignalSpy done(&svc(), &SCS::finishedWithImage);
    svc().finish();
    QCOMPARE(done.count(), 1);
}

// The live thumbnail of a narrow region is no larger than the rows it
// shows: a 20-pixel strip was made 480 wide, 48000 rows (92 MB) per frame.
void TestScrollCaptureService::narrowRegionPreviewCostsItsPixels()
{
    for (int width : {20, 127, 480, 900}) {
        const QImage ref = tallReference(width, 9000, 9);
        const int h = 480;
        int top = 0;
        svc().setFrameSource([&](const QRect&) { return ref.copy(0, top, width, h); });
        QList<QSize> thumbs;
        QObject context;
        connect(&svc(), &SCS::previewUpdated, &context, [&](const QPixmap& p) { thumbs << p.size(); });
        QVERIFY(svc().start(QRect(0, 0, width, h)));
        for (int step = 1; step <= 12; ++step) {
            top = step * 300;
            svc().captureNow();
        }
        QCOMPARE(svc().frameCount(), 13);
        QCOMPARE(thumbs.size(), 13);
        for (const QSize& t : std::as_const(thumbs)) {
            QVERIFY2(qint64(t.width()) * t.height() <= qint64(std::max(width, 480)) * 2000,
                     qPrintable(QStringLiteral("%1 wide: a %2×%3 thumbnail").arg(width).arg(t.width()).arg(t.height())));
            QCOMPARE(t.width(), std::min(width, 480));
        }
        // The last one shows the last 2000 rows.
        QCOMPARE(thumbs.last().height(), width <= 480 ? 2000 : qRound(2000.0 * 480 / width));
        svc().cancel();
    }
}

// How a session ended, for the result's toast: short when the final frame
// showed what could not be joined (lost track, a blank stretch taller than
// the region, a step larger than it), with where the image ends.
void TestScrollCaptureService::endingShortIsKnown_data()
{
    QTest::addColumn<int>("content");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<bool>("stoppedShort");
    QTest::newRow("every step stitched") << int(Content::Numbered) << QList<int>{20, 20, 20} << false;
    QTest::newRow("a step larger than the region") << int(Content::Numbered) << QList<int>{20, 40} << true;
    QTest::newRow("a blank stretch taller than the region")
        << int(Content::LongBlankStretch) << QList<int>{20, 20, 20, 20, 20, 20} << true;
}

void TestScrollCaptureService::endingShortIsKnown()
{
    QFETCH(int, content);
    QFETCH(QList<int>, steps);
    QFETCH(bool, stoppedShort);
    scrollcorpus::Session session;
    session.content = Content(content);
    session.steps = steps;
    const scrollcorpus::Outcome o = scrollcorpus::runService(session);
    QVERIFY(!o.wrongSeam);
    const SCS::Ending ending = svc().lastEnding();
    QCOMPARE(ending.stoppedShort, stoppedShort);
    QCOMPARE(ending.rows, o.image.height());
    QVERIFY(ending.frames >= 1);
    if (stoppedShort) {
        QVERIFY(o.image.height() < o.wantedRows);
        QVERIFY(ending.reason == SCS::TrackingLost || ending.reason == SCS::Ambiguous);
    } else {
        QCOMPARE(ending.frames, int(steps.size()) + 1);
        QCOMPARE(o.image.height(), o.wantedRows);
    }
}

TESSARY_TEST_MAIN(TestScrollCaptureService)
#include "tst_scrollcaptureservice.moc"
