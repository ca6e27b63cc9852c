// The scroll-capture panel, mask and preview: where the panel and the
// preview go for regions all over the screen, the mask's hole, the status
// and hint colours, the panel's keys and the thumbnail's scaling.
#include "capture/scrollcapturehud.h"
#include "capture/scrollcapturemask.h"
#include "capture/scrollcapturepreview.h"
#include "tests/capture/capturetest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

using namespace tessary;
using test::button;

namespace {

const QRect kArea(0, 0, 1920, 1040);  // a 1920 × 1080 screen less a 40 px panel
const QSize kPanel(600, 40);
const QSize kCard(238, 298);

}  // namespace

class TestScrollCaptureWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void panelPlaces_data();
    void panelPlaces();
    void previewPlaces_data();
    void previewPlaces();
    void anchoredOnTheScreen();
    void maskShape_data();
    void maskShape();
    void maskWindow();
    void maskOutline_data();
    void maskOutline();
    void statusAndHint();
    void buttons();
    void previewThumbnail();
};

void TestScrollCaptureWidgets::panelPlaces_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QPoint>("expected");
    // Below, centred: x = (100 + 899) / 2 − 300 = 199, y = 599 + 10.
    QTest::newRow("below") << QRect(100, 100, 800, 500) << QPoint(199, 609);
    // Near the bottom: above the region.
    QTest::newRow("above") << QRect(100, 700, 800, 320) << QPoint(199, 650);
    // Full height: inside the lower-right corner, 10 px in, clamped 4 px
    // inside the area (bottom 1039 − 40 − 4 = 995).
    QTest::newRow("full height") << QRect(0, 0, 1920, 1080) << QPoint(1309, 995);
    QTest::newRow("full height, narrow") << QRect(700, 0, 300, 1040) << QPoint(389, 989);
    // Clamped at the left edge.
    QTest::newRow("left edge") << QRect(0, 100, 200, 300) << QPoint(4, 409);
    // Clamped at the right edge.
    QTest::newRow("right edge") << QRect(1800, 100, 120, 300) << QPoint(1315, 409);
}

void TestScrollCaptureWidgets::panelPlaces()
{
    QFETCH(QRect, region);
    QFETCH(QPoint, expected);
    QCOMPARE(ScrollCaptureHud::placementFor(kPanel, region, kArea), expected);
}

void TestScrollCaptureWidgets::previewPlaces_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QPoint>("expected");
    // Room on the right: 12 px right of the last column, centred vertically:
    // (100 + 599) / 2 − 149 = 200.
    QTest::newRow("right") << QRect(100, 100, 800, 500) << QPoint(911, 200);
    // Centre clamped to the area's top.
    QTest::newRow("right, clamped up") << QRect(100, 0, 800, 100) << QPoint(911, 4);
    // No room on the right: on the left.
    QTest::newRow("left") << QRect(1000, 200, 900, 400) << QPoint(750, 250);
    // Neither side: below, centred and clamped.
    QTest::newRow("below") << QRect(100, 100, 1700, 400) << QPoint(830, 511);
    // Neither side nor below: above.
    QTest::newRow("above") << QRect(100, 500, 1700, 520) << QPoint(830, 190);
    // Full screen: inside the upper-right corner, 12 px in.
    QTest::newRow("full screen") << QRect(0, 0, 1920, 1080) << QPoint(1669, 12);
    QTest::newRow("full height, wide") << QRect(10, 0, 1900, 1040) << QPoint(1659, 12);
}

void TestScrollCaptureWidgets::previewPlaces()
{
    QFETCH(QRect, region);
    QFETCH(QPoint, expected);
    QCOMPARE(ScrollCapturePreview::placementFor(kCard, region, kArea), expected);
}

// The real widgets on the real screen follow the same rules with their own
// sizes and the screen's available area.
void TestScrollCaptureWidgets::anchoredOnTheScreen()
{
    ScrollCaptureHud hud;
    ScrollCapturePreview preview;
    const QRect region(200, 150, 700, 500);
    const QRect area = ScrollCaptureHud::availableAreaFor(region);
    QCOMPARE(area, QGuiApplication::primaryScreen()->availableGeometry());
    hud.setAnchorRect(region);
    preview.setAnchorRect(region);
    QCOMPARE(hud.pos(), ScrollCaptureHud::placementFor(hud.size(), region, area));
    QCOMPARE(preview.pos(), ScrollCapturePreview::placementFor(preview.size(), region, area));
    QCOMPARE(preview.size(), QSize(220 + 16, 280 + 16));
    QVERIFY(!hud.geometry().intersects(region));
    QVERIFY(!preview.geometry().intersects(region));
    // A region outside every screen anchors on the primary screen.
    QCOMPARE(ScrollCaptureHud::availableAreaFor(QRect(5000, 5000, 100, 100)),
             QGuiApplication::primaryScreen()->availableGeometry());
}

void TestScrollCaptureWidgets::maskShape_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QRect>("hole");  // in the mask's coordinates; null: none
    QTest::newRow("inside") << QRect(0, 0, 1920, 1080) << QRect(100, 200, 300, 400) << QRect(98, 198, 304, 404);
    QTest::newRow("at the corner") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 300, 400) << QRect(0, 0, 302, 402);
    QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QRect(1800, 100, 300, 200)
                                   << QRect(0, 98, 182, 204);
    QTest::newRow("other screen") << QRect(1920, 0, 1280, 1024) << QRect(100, 100, 300, 200) << QRect();
    QTest::newRow("whole screen") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080);
}

void TestScrollCaptureWidgets::maskShape()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, region);
    QFETCH(QRect, hole);
    const QRegion shape = ScrollCaptureMaskOverlay::shapeFor(screen, region);
    const QRegion whole(QRect(QPoint(0, 0), screen.size()));
    QCOMPARE(shape, hole.isNull() ? whole : whole - QRegion(hole));
}

void TestScrollCaptureWidgets::maskWindow()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget parent;
    ScrollCaptureMaskOverlay mask(screen, QRect(100, 100, 400, 300), &parent);
    QVERIFY(mask.isWindow());
    QVERIFY(mask.parentWidget() == nullptr);
    QVERIFY(mask.windowFlags() & Qt::WindowTransparentForInput);
    QVERIFY(mask.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(mask.testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(mask.focusPolicy(), Qt::NoFocus);
    QCOMPARE(mask.geometry(), screen);
    QVERIFY(!mask.mask().contains(QPoint(200, 200)));
    // The session script starts a compositing manager on request; the mask
    // must tell the two desktops apart.
    const bool composited = qEnvironmentVariableIsSet("TESSARY_SESSION_COMPOSITOR");
    QCOMPARE(mask.dims(), composited);
    const QImage painted = mask.grab().toImage();
    if (composited) {
        QVERIFY(mask.mask().contains(QPoint(50, 50)));
        QCOMPARE(qAlpha(painted.pixel(10, 10)), 115);
    } else {
        // Solid black would hide the window being scrolled: only an outline.
        QCOMPARE(mask.mask(), ScrollCaptureMaskOverlay::outlineFor(screen, QRect(100, 100, 400, 300)));
        QVERIFY(!mask.mask().contains(QPoint(50, 50)));
        QVERIFY(mask.mask().contains(QPoint(97, 97)));
        QCOMPARE(qAlpha(painted.pixel(97, 97)), 255);
    }
}

void TestScrollCaptureWidgets::maskOutline_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QRect>("inner");  // in the mask's coordinates
    QTest::addColumn<QRect>("outer");
    QTest::newRow("inside") << QRect(0, 0, 1920, 1080) << QRect(100, 200, 300, 400) << QRect(98, 198, 304, 404)
                            << QRect(95, 195, 310, 410);
    QTest::newRow("at the corner") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 300, 400) << QRect(0, 0, 302, 402)
                                   << QRect(0, 0, 305, 405);
    QTest::newRow("other screen: the screen's edge")
        << QRect(1920, 0, 1280, 1024) << QRect(100, 100, 300, 200) << QRect(3, 3, 1274, 1018)
        << QRect(0, 0, 1280, 1024);
}

void TestScrollCaptureWidgets::maskOutline()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, region);
    QFETCH(QRect, inner);
    QFETCH(QRect, outer);
    QCOMPARE(ScrollCaptureMaskOverlay::outlineFor(screen, region), QRegion(outer) - QRegion(inner));
}

void TestScrollCaptureWidgets::statusAndHint()
{
    ScrollCaptureHud hud;
    auto* status = hud.findChild<QLabel*>(QStringLiteral("Status"));
    QVERIFY(status);
    QCOMPARE(status->text(), QStringLiteral("请滚动目标窗口 · 自动拼接中"));
    hud.setStatus(3, QSize(800, 2400));
    QCOMPARE(status->text(), QStringLiteral("已截 3 帧 · 累积 800 × 2400 px"));
    QCOMPARE(status->styleSheet(), QStringLiteral("color:#f0ebe3;font-size:12px;"));
    hud.setHint(QStringLiteral("跟丢了"));
    QCOMPARE(status->text(), QStringLiteral("跟丢了"));
    QCOMPARE(status->styleSheet(), QStringLiteral("color:#FFC857;font-size:12px;"));
    hud.setStatus(4, QSize(800, 2600));
    QCOMPARE(status->styleSheet(), QStringLiteral("color:#f0ebe3;font-size:12px;"));
    QVERIFY(hud.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(hud.styleSheet().contains(QStringLiteral("#26221a")));
    // A long hint is shown whole: the status line grows to it.
    const QString lost = QStringLiteral("跟丢了 · 往回滚一点，让上次拼到的内容重新出现在框里");
    hud.setHint(lost);
    QVERIFY(status->width() >= status->fontMetrics().horizontalAdvance(lost));
    // Texts reserved up front: the panel keeps its size when they show, so
    // the buttons stay where the pointer expects them.
    const QString english =
        QStringLiteral("Lost track · scroll back a little so the last stitched part shows in the frame again");
    hud.reserveTextWidth({english});
    const QSize reserved = hud.size();
    QVERIFY(status->width() >= status->fontMetrics().horizontalAdvance(english));
    hud.setHint(english);
    QCOMPARE(hud.size(), reserved);
    hud.setStatus(9999, QSize(3840, 99999));
    QCOMPARE(hud.size(), reserved);
}

// The buttons emit; Done and Cancel hide the panel first. Neither the
// panel nor the preview can take the keyboard focus (the window manager is
// told so), so no key of theirs would ever reach them.
void TestScrollCaptureWidgets::buttons()
{
    ScrollCaptureHud hud;
    QSignalSpy capture(&hud, &ScrollCaptureHud::captureClicked);
    QSignalSpy undo(&hud, &ScrollCaptureHud::undoClicked);
    QSignalSpy finish(&hud, &ScrollCaptureHud::finishClicked);
    QSignalSpy cancel(&hud, &ScrollCaptureHud::cancelClicked);
    QPushButton* undoButton = button(&hud, QStringLiteral("撤销"));
    QVERIFY(undoButton);
    QVERIFY(!undoButton->isEnabled());
    QCOMPARE(button(&hud, QStringLiteral("完成"))->objectName(), QStringLiteral("Primary"));
    QCOMPARE(button(&hud, QStringLiteral("取消"))->objectName(), QStringLiteral("Danger"));
    QCOMPARE(button(&hud, QStringLiteral("捕获"))->cursor().shape(), Qt::PointingHandCursor);
    ScrollCapturePreview preview;
    for (QWidget* w : {static_cast<QWidget*>(&hud), static_cast<QWidget*>(&preview)}) {
        QVERIFY(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(w->testAttribute(Qt::WA_ShowWithoutActivating));
        for (QPushButton* b : w->findChildren<QPushButton*>())
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        for (QPushButton* b : w->findChildren<QPushButton*>())
            QVERIFY2(!b->toolTip().contains(QLatin1String("Enter")) && !b->toolTip().contains(QLatin1String("Esc")) &&
                         !b->toolTip().contains(QLatin1String("Backspace")),
                     qPrintable(b->toolTip()));
    }

    hud.show();
    QVERIFY(test::waitExposed(&hud));
    QTest::mouseClick(button(&hud, QStringLiteral("捕获")), Qt::LeftButton);
    QCOMPARE(capture.count(), 1);
    QTest::mouseClick(undoButton, Qt::LeftButton);
    QCOMPARE(undo.count(), 0);
    hud.setUndoEnabled(true);
    QTest::mouseClick(undoButton, Qt::LeftButton);
    QCOMPARE(undo.count(), 1);

    bool hiddenFirst = false;
    connect(&hud, &ScrollCaptureHud::finishClicked, this, [&] { hiddenFirst = !hud.isVisible(); });
    QTest::mouseClick(button(&hud, QStringLiteral("完成")), Qt::LeftButton);
    QCOMPARE(finish.count(), 1);
    QVERIFY(hiddenFirst);
    hud.show();
    QTest::mouseClick(button(&hud, QStringLiteral("取消")), Qt::LeftButton);
    QCOMPARE(cancel.count(), 1);
    QVERIFY(!hud.isVisible());
}

void TestScrollCaptureWidgets::previewThumbnail()
{
    ScrollCapturePreview preview;
    QLabel* box = preview.previewBox();
    QCOMPARE(box->text(), QStringLiteral("（滚动后此处显示预览）"));
    preview.setPreview(QPixmap());
    QVERIFY(box->pixmap().isNull());
    QPixmap tall(480, 2000);
    tall.fill(Qt::red);
    preview.setPreview(tall);
    const QPixmap shown = box->pixmap();
    QVERIFY(!shown.isNull());
    const QSize target = box->contentsRect().size() * box->devicePixelRatioF();
    QCOMPARE(shown.size(), QSize(480, 2000).scaled(target, Qt::KeepAspectRatio));
    QCOMPARE(shown.height(), target.height());
}

TESSARY_TEST_MAIN(TestScrollCaptureWidgets)
#include "tst_scrollcapturewidgets.moc"
