// A whole scroll-capture session without the tray: the request and the
// picked region, the masks, preview and panel, Capture/Undo/Done/Cancel with
// their hints, the saved, copied and recorded result, refused starts, two
// sessions in a row without doubled actions, and our own widgets kept out of
// every frame they would cover.
#include "capture/capturemanager.h"
#include "capture/captureoverlay.h"
#include "capture/scrollcapturehud.h"
#include "capture/scrollcapturemask.h"
#include "capture/scrollcapturepreview.h"
#include "capture/scrollcaptureservice.h"
#include "capture/scrollcapturesession.h"
#include "core/configmanager.h"
#include "history/historymanager.h"
#include "history/storageservice.h"
#include "platform/hotkeyservice.h"
#include "tests/capture/capturetest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/toastnotification.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

#include <cstring>
#include <memory>
#include <random>

using namespace tessary;
using test::button;
using test::closeToasts;
using test::picturesRoot;
using SCS = ScrollCaptureService;

namespace {

// The page the session scrolls over, and the frames of it.
constexpr int kPageWidth = 320;

QImage pageReference()
{
    static const QImage ref = test::noiseRows(kPageWidth, 4000, 11);
    return ref;
}

QImage pageFrameAt(int top, int h)
{
    return pageReference().copy(0, top, kPageWidth, h);
}

QStringList savedShots()
{
    QStringList out;
    QDirIterator it(picturesRoot() + QStringLiteral("/Screenshots"), QDir::Files);
    while (it.hasNext())
        out << it.next();
    return out;
}

// Every label text of the toast on screen, joined by "|".
QString toastText()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* t = qobject_cast<ToastNotification*>(w);
        if (!t || !t->isVisible())
            continue;
        QStringList parts;
        for (QLabel* l : t->findChildren<QLabel*>())
            if (!l->text().isEmpty() && l->pixmap().isNull())
                parts << l->text();
        return parts.join(QLatin1Char('|'));
    }
    return QString();
}

QString statusOf(ScrollCaptureHud* hud)
{
    return hud ? hud->statusText() : QString();
}

// A window of one colour.
class SolidWindow : public QWidget {
public:
    QColor colour = Qt::red;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

bool allOf(const QImage& image, QColor colour)
{
    if (image.isNull())
        return false;
    const QRgb want = colour.rgb();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != want)
                return false;
        }
    }
    return true;
}

}  // namespace

class TestScrollCaptureSession : public QObject {
    Q_OBJECT

    HistoryManager* m_history = nullptr;
    std::unique_ptr<CaptureManager> m_capture;
    QImage m_next;
    int m_grabs = 0;
    // What was on screen of ours at each grab.
    QList<bool> m_ownWidgetsShown;

    ScrollCaptureSession& session() { return ScrollCaptureSession::instance(); }
    SCS& svc() { return SCS::instance(); }

    // The picked region reaches the session queued, as from the capture
    // manager; the session is up once its panel and preview are on the
    // screen where it put them. Until then the window manager may still be
    // answering the previous session's map of the panel (which is reused):
    // that moves the panel back to the previous place for a moment, and a
    // Capture click meanwhile rightly hides the panel before it grabs.
    bool startSession(const QRect& region)
    {
        Q_EMIT m_capture->regionPickedForScrollCapture(region);
        if (!QTest::qWaitFor([this] { return svc().isActive(); }, 2000))
            return false;
        ScrollCaptureHud* hud = session().hud();
        ScrollCapturePreview* preview = session().preview();
        const QRect area = ScrollCaptureHud::availableAreaFor(region);
        return QTest::qWaitFor(
            [&] {
                return hud->windowHandle()->isExposed() && preview->windowHandle()->isExposed() &&
                       hud->pos() == ScrollCaptureHud::placementFor(hud->size(), region, area) &&
                       preview->pos() == ScrollCapturePreview::placementFor(preview->size(), region, area);
            },
            test::windowWaitMs());
    }

    void click(const QString& text)
    {
        QPushButton* b = button(session().hud(), text);
        QVERIFY(b);
        QVERIFY(b->isVisible());
        b->click();
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void requestOpensThePickerOnce();
    void wholeSession();
    void firstFrameWaitsForTheRegionToHoldStill();
    void hints();
    void refusedStart();
    void nullResult();
    void twoSessionsInARow();
    void ownWidgetsStayOutOfTheFrames();
    void panelLeavesTheFocusWhereItWas();
    void endedShortIsToldWithTheResult();
};

void TestScrollCaptureSession::initTestCase()
{
    m_history = test::openCaptureHistory();
    QVERIFY(m_history);
}

void TestScrollCaptureSession::init()
{
    test::resetCaptureSettings();
    m_capture = std::make_unique<CaptureManager>(CaptureManager::PinHooks{}, m_history);
    m_capture->setTrayMessage([](const QString&, const QString&) {});
    session().install(m_capture.get());
    m_grabs = 0;
    m_ownWidgetsShown.clear();
    svc().setFrameSource([this](const QRect&) {
        ++m_grabs;
        const bool hud = session().hud() && session().hud()->isVisible();
        const bool preview = session().preview() && session().preview()->isVisible();
        m_ownWidgetsShown << (hud || preview);
        return m_next;
    });
}

void TestScrollCaptureSession::cleanup()
{
    svc().cancel();
    svc().setFrameSource({});
    SCS::s_maxCanvasBytes = 268435456;
    m_capture->dismissAllOverlays();
    m_capture->finishBackgroundWork();
    session().install(nullptr);
    m_capture.reset();
    closeToasts();
    QCoreApplication::processEvents();
}

void TestScrollCaptureSession::requestOpensThePickerOnce()
{
    session().requestScrollCapture();
    QCOMPARE(m_capture->overlays().size(), 1);
    m_capture->dismissAllOverlays();
    QTRY_VERIFY(m_capture->overlays().isEmpty());

    m_next = pageFrameAt(0, 400);
    QVERIFY(startSession(QRect(300, 200, kPageWidth, 400)));
    session().requestScrollCapture();
    QCOMPARE(m_capture->overlays().size(), 0);
    QCOMPARE(toastText(), QStringLiteral("Tessary|已在滚动截图中"));
    // A second picked region while running is refused the same way.
    closeToasts();
    Q_EMIT m_capture->regionPickedForScrollCapture(QRect(0, 0, 100, 100));
    QTRY_COMPARE(toastText(), QStringLiteral("Tessary|已在滚动截图中"));
    QCOMPARE(svc().region(), QRect(300, 200, kPageWidth, 400));
}

void TestScrollCaptureSession::wholeSession()
{
    const int h = 400;
    const QRect region(300, 200, kPageWidth, h);
    m_next = pageFrameAt(0, h);
    QSignalSpy committed(m_capture.get(), &CaptureManager::producedCommitted);
    QVERIFY(startSession(region));

    QCOMPARE(session().masks().size(), QGuiApplication::screens().size());
    for (ScrollCaptureMaskOverlay* m : session().masks())
        QVERIFY(m->isVisible());
    QVERIFY(session().preview() && session().preview()->isVisible());
    ScrollCaptureHud* hud = session().hud();
    QVERIFY(hud && hud->isVisible());
    QCOMPARE(statusOf(hud), QStringLiteral("已截 1 帧 · 累积 %1 × %2 px").arg(kPageWidth).arg(h));
    QVERIFY(!button(hud, QStringLiteral("撤销"))->isEnabled());
    QCOMPARE(HotkeyService::instance().registeredCount(), 0);  // refused here

    m_next = pageFrameAt(100, h);
    click(QStringLiteral("捕获"));
    QCOMPARE(statusOf(hud), QStringLiteral("已截 2 帧 · 累积 %1 × %2 px").arg(kPageWidth).arg(h + 100));
    QVERIFY(button(hud, QStringLiteral("撤销"))->isEnabled());
    QVERIFY(!session().preview()->previewBox()->pixmap().isNull());

    click(QStringLiteral("撤销"));
    QCOMPARE(statusOf(hud), QStringLiteral("已撤销一帧 · 往回滚一点接上，或直接点「完成」"));
    QVERIFY(!button(hud, QStringLiteral("撤销"))->isEnabled());
    click(QStringLiteral("捕获"));  // same frame again, stitched again
    QCOMPARE(statusOf(hud), QStringLiteral("已截 2 帧 · 累积 %1 × %2 px").arg(kPageWidth).arg(h + 100));
    QVERIFY(hud->findChild<QLabel*>(QStringLiteral("Status"))->styleSheet().contains(QStringLiteral("#f0ebe3")));

    m_next = pageFrameAt(220, h);
    click(QStringLiteral("完成"));
    QVERIFY(!hud->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(committed.count(), 1, 10000);
    QVERIFY(!svc().isActive());
    QTRY_VERIFY(session().masks().isEmpty());
    QTRY_VERIFY(!session().preview());

    const QStringList files = savedShots();
    QCOMPARE(files.size(), 1);
    QImage saved(files.first());
    saved = saved.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(saved.size(), QSize(kPageWidth, h + 220));
    QCOMPARE(saved, pageFrameAt(0, h + 220));
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), saved);
    const qint64 id = committed.at(0).at(1).toLongLong();
    QVERIFY(id > 0);
    const ShotRecord rec = StorageService::instance().findShot(id);
    QCOMPARE(rec.id, id);
    QCOMPARE(rec.category, QStringLiteral("screenshot"));
    QVERIFY(QFileInfo(files.first()).fileName().startsWith(QStringLiteral("Tessary_Scroll_")));
}

// The first frame comes from the screen once the region holds still after
// the picker left, and the event loop runs meanwhile: a window of ours under
// the region that paints itself anew a moment after the pick (as the windows
// below the picker repaint what it covered) is in the frame as it is then,
// not as it was.
void TestScrollCaptureSession::firstFrameWaitsForTheRegionToHoldStill()
{
    svc().setFrameSource({});
    SolidWindow below;
    below.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    below.setGeometry(300, 200, kPageWidth, 400);
    below.show();
    QVERIFY(test::waitExposed(&below));
    const QRect region = below.geometry().adjusted(20, 20, -20, -20);
    QScreen* screen = QGuiApplication::primaryScreen();
    const auto onScreen = [&] {
        return screen->grabWindow(0, region.x(), region.y(), region.width(), region.height()).toImage();
    };
    QTRY_VERIFY_WITH_TIMEOUT(allOf(onScreen(), Qt::red), test::windowWaitMs());

    connect(m_capture.get(), &CaptureManager::regionPickedForScrollCapture, &below, [&below] {
        QTimer::singleShot(ScrollCaptureService::kSettlePauseMs / 2, &below, [&below] {
            below.colour = Qt::green;
            below.repaint();
        });
    });
    Q_EMIT m_capture->regionPickedForScrollCapture(region);
    QTRY_VERIFY_WITH_TIMEOUT(svc().isActive(), test::windowWaitMs());
    QVERIFY(allOf(svc().accumulatedView(), Qt::green));
    QVERIFY(session().hud() && session().hud()->isVisible());
    svc().cancel();
}

void TestScrollCaptureSession::hints()
{
    const int h = 400;
    m_next = pageFrameAt(0, h);
    QVERIFY(startSession(QRect(300, 200, kPageWidth, h)));
    ScrollCaptureHud* hud = session().hud();
    click(QStringLiteral("捕获"));
    QCOMPARE(statusOf(hud), QStringLiteral("已截 1 帧 · 累积 %1 × %2 px").arg(kPageWidth).arg(h));
    click(QStringLiteral("捕获"));
    QCOMPARE(statusOf(hud), QStringLiteral("画面没再变化 · 已到底部？点「完成」保存"));
    m_next = pageReference().copy(0, 0, kPageWidth, h).mirrored(true, false);
    click(QStringLiteral("捕获"));
    QCOMPARE(statusOf(hud), QStringLiteral("跟丢了 · 往回滚一点，让上次拼到的内容重新出现在框里"));
    // Ten rows further than what is stitched: too little to stitch yet.
    m_next = pageFrameAt(10, h);
    click(QStringLiteral("捕获"));
    QCOMPARE(statusOf(hud), QStringLiteral("还没有新内容可拼 · 再往下滚一点后点「捕获」"));
    // Every hint fits on the status line whole.
    QLabel* status = hud->findChild<QLabel*>(QStringLiteral("Status"));
    QVERIFY(status->width() >= status->fontMetrics().horizontalAdvance(
                                   QStringLiteral("跟丢了 · 往回滚一点，让上次拼到的内容重新出现在框里")));
    // The size limit: the canvas cannot hold one more row.
    svc().cancel();
    SCS::s_maxCanvasBytes = qint64(kPageWidth) * 4 * (h + 10);
    m_next = pageFrameAt(0, h);
    QVERIFY(startSession(QRect(300, 200, kPageWidth, h)));
    m_next = pageFrameAt(100, h);
    click(QStringLiteral("捕获"));
    SCS::s_maxCanvasBytes = 268435456;
    QCOMPARE(statusOf(hud), QStringLiteral("长图已到尺寸上限 · 点「完成」保存，再长就打不开了"));
    QCOMPARE(hud->findChild<QLabel*>(QStringLiteral("Status"))->styleSheet(),
             QStringLiteral("color:#FFC857;font-size:12px;"));
    // Rows that repeat every 40: the frame fits at several offsets.
    svc().cancel();
    QImage periodic(kPageWidth, h + 200, QImage::Format_RGB32);
    for (int y = 0; y < periodic.height(); ++y)
        std::memcpy(periodic.scanLine(y), pageReference().constScanLine(y % 40), size_t(kPageWidth) * 4);
    m_next = periodic.copy(0, 0, kPageWidth, h);
    QVERIFY(startSession(QRect(300, 200, kPageWidth, h)));
    m_next = periodic.copy(0, 50, kPageWidth, h);
    click(QStringLiteral("捕获"));
    QCOMPARE(statusOf(hud), QStringLiteral("内容太相似，看不出滚了多少 · 往回滚一点再点「捕获」"));
    QCOMPARE(svc().frameCount(), 1);
}

void TestScrollCaptureSession::refusedStart()
{
    Q_EMIT m_capture->regionPickedForScrollCapture(QRect(10, 10, 15, 200));
    QTRY_COMPARE(toastText(), QStringLiteral("Tessary · 滚动截图|无法开始 · 区域太小或抓帧失败"));
    QVERIFY(!svc().isActive());
    QVERIFY(session().masks().isEmpty());
    QVERIFY(!session().preview());
    closeToasts();
    m_next = QImage();  // the first grab fails
    Q_EMIT m_capture->regionPickedForScrollCapture(QRect(10, 10, 300, 200));
    QTRY_COMPARE(toastText(), QStringLiteral("Tessary · 滚动截图|无法开始 · 区域太小或抓帧失败"));
    QVERIFY(!svc().isActive());
}

void TestScrollCaptureSession::nullResult()
{
    m_next = pageFrameAt(0, 300);
    QSignalSpy committed(m_capture.get(), &CaptureManager::producedCommitted);
    QVERIFY(startSession(QRect(300, 200, kPageWidth, 300)));
    Q_EMIT svc().finishedWithImage(QPixmap());
    QCOMPARE(toastText(), QStringLiteral("Tessary · 滚动截图|没有有效内容 · 请重新滚动"));
    QTRY_VERIFY(session().masks().isEmpty());
    QVERIFY(!session().hud()->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(committed.count(), 0);
    QVERIFY(savedShots().isEmpty());
}

// Cancel, then finish, then cancel: one "cancelled" toast each time, one
// saved image, and one Capture click is one frame in the later sessions.
void TestScrollCaptureSession::twoSessionsInARow()
{
    const int h = 400;
    const QRect region(300, 200, kPageWidth, h);
    QSignalSpy committed(m_capture.get(), &CaptureManager::producedCommitted);
    QSignalSpy cancelled(&svc(), &SCS::cancelled);

    m_next = pageFrameAt(0, h);
    QVERIFY(startSession(region));
    ScrollCaptureHud* hud = session().hud();
    click(QStringLiteral("取消"));
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(toastText(), QStringLiteral("Tessary · 滚动截图|已取消"));
    closeToasts();

    QVERIFY(startSession(region));
    QCOMPARE(session().hud(), hud);  // the panel is reused
    QCOMPARE(statusOf(hud), QStringLiteral("已截 1 帧 · 累积 %1 × %2 px").arg(kPageWidth).arg(h));
    const int before = m_grabs;
    m_next = pageFrameAt(90, h);
    click(QStringLiteral("捕获"));
    // A grab waits while one of our windows is still in the way, which a busy
    // desktop can make last; one click is still one frame.
    QTRY_COMPARE(m_grabs, before + 1);
    QTRY_COMPARE(svc().frameCount(), 2);
    QCOMPARE(m_grabs, before + 1);
    m_next = pageFrameAt(180, h);
    click(QStringLiteral("完成"));
    QTRY_COMPARE_WITH_TIMEOUT(committed.count(), 1, 10000);
    QCOMPARE(m_grabs, before + 2);
    QVERIFY(toastText().isEmpty() || !toastText().contains(QStringLiteral("已取消")));

    m_next = pageFrameAt(0, h);
    QVERIFY(startSession(region));
    click(QStringLiteral("撤销"));  // disabled: nothing
    QCOMPARE(svc().frameCount(), 1);
    click(QStringLiteral("取消"));
    QCOMPARE(cancelled.count(), 2);
    QCOMPARE(toastText(), QStringLiteral("Tessary · 滚动截图|已取消"));
    // Whatever the cancelled session had set going has ended and been answered.
    m_capture->finishBackgroundWork();
    QCoreApplication::processEvents();
    QCOMPARE(committed.count(), 1);
    QCOMPARE(savedShots().size(), 1);
}

// A region of full screen height puts the panel and the preview inside it:
// every grab of Capture and of Done happens with both hidden, and Capture
// shows them again.
void TestScrollCaptureSession::ownWidgetsStayOutOfTheFrames()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int h = screen.height();
    const QRect region(screen.left() + 200, screen.top(), kPageWidth, h);
    QSignalSpy committed(m_capture.get(), &CaptureManager::producedCommitted);
    m_next = pageFrameAt(0, h);
    QVERIFY(startSession(region));
    ScrollCaptureHud* hud = session().hud();
    ScrollCapturePreview* preview = session().preview();
    QVERIFY(hud->frameGeometry().intersects(region) || preview->frameGeometry().intersects(region));

    m_next = pageFrameAt(300, h);
    click(QStringLiteral("捕获"));
    QVERIFY(!hud->isVisible());
    QCOMPARE(m_grabs, 1);  // not yet: the window below repaints first
    QTRY_COMPARE(m_grabs, 2);
    QCOMPARE(m_ownWidgetsShown.last(), false);
    QTRY_VERIFY(hud->isVisible() && preview->isVisible());
    QCOMPARE(svc().frameCount(), 2);
    // Once shown again, one more click is one more frame.
    m_next = pageFrameAt(600, h);
    click(QStringLiteral("捕获"));
    QTRY_COMPARE(m_grabs, 3);
    QTRY_VERIFY(hud->isVisible());
    QCOMPARE(m_grabs, 3);

    m_next = pageFrameAt(700, h);
    click(QStringLiteral("完成"));
    QCOMPARE(m_grabs, 3);
    QTRY_COMPARE(m_grabs, 4);
    QCOMPARE(m_ownWidgetsShown, (QList<bool>{false, false, false, false}));
    QTRY_COMPARE_WITH_TIMEOUT(committed.count(), 1, 10000);
    QVERIFY(!hud->isVisible());
    const QImage saved = QImage(savedShots().value(0)).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(saved, pageFrameAt(0, 700 + h));
}

// A real click on Capture, through the X server and the window manager,
// leaves the keyboard with the window that had it: a terminal paged with
// keys keeps its cursor as it was (a hollow cursor changes the frames) and
// takes the next key without a click back into it. Showing the panel and
// the preview at the start does not take it either.
void TestScrollCaptureSession::panelLeavesTheFocusWhereItWas()
{
    QWidget scrolled;
    scrolled.setWindowTitle(QStringLiteral("the window being scrolled"));
    scrolled.setGeometry(40, 40, 200, 150);
    scrolled.show();
    scrolled.activateWindow();
    QVERIFY(test::waitActive(&scrolled));
    const auto activeWindow = [] {
        QByteArray out;
        test::runProgram(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &out);
        return out.trimmed().toULongLong();
    };
    const quint64 scrolledId = quint64(scrolled.winId());
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), scrolledId, test::windowWaitMs());

    const int h = 400;
    m_next = pageFrameAt(0, h);
    QVERIFY(startSession(QRect(300, 200, kPageWidth, h)));
    ScrollCaptureHud* hud = session().hud();
    QPushButton* capture = button(hud, QStringLiteral("捕获"));
    QVERIFY(capture);
    const QPoint at = capture->mapToGlobal(capture->rect().center());
    for (int step = 1; step <= 2; ++step) {
        m_next = pageFrameAt(100 * step, h);
        QCOMPARE(test::runProgram(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                   QStringLiteral("click"), QStringLiteral("1")}),
                 0);
        QTRY_COMPARE(svc().frameCount(), 1 + step);
        // The window manager answers a click (focusing what it gives the
        // focus to) before the program sees it, so this is after it.
        QCOMPARE(activeWindow(), scrolledId);
        QVERIFY(scrolled.isActiveWindow());
        QCOMPARE(QGuiApplication::focusWindow(), scrolled.windowHandle());
    }
    svc().cancel();
}

// Done after the page moved further than the region: the image is kept
// (saved and recorded as any other), and its toast says that the capture
// ended early and where. A complete one says nothing of the kind.
void TestScrollCaptureSession::endedShortIsToldWithTheResult()
{
    const int h = 400;
    QSignalSpy committed(m_capture.get(), &CaptureManager::producedCommitted);
    for (bool complete : {true, false}) {
        closeToasts();
        m_next = pageFrameAt(0, h);
        QVERIFY(startSession(QRect(300, 200, kPageWidth, h)));
        m_next = pageFrameAt(100, h);
        click(QStringLiteral("捕获"));
        QCOMPARE(svc().frameCount(), 2);
        m_next = pageFrameAt(complete ? 200 : 100 + 2 * h, h);
        click(QStringLiteral("完成"));
        QTRY_COMPARE_WITH_TIMEOUT(committed.count(), complete ? 1 : 2, 10000);
        const QString text = toastText();
        if (complete) {
            QVERIFY2(!text.contains(QStringLiteral("提前结束")), qPrintable(text));
        } else {
            QVERIFY2(text.contains(QStringLiteral("拼接提前结束：跟丢了。长图只到第 2 帧（高 %1 px）").arg(h + 100)),
                     qPrintable(text));
        }
    }
    QCOMPARE(savedShots().size(), 2);
}

TESSARY_TEST_MAIN(TestScrollCaptureSession)
#include "tst_scrollcapturesession.moc"
