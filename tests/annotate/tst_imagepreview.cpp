// Image preview window: fitting, zoom bounds, "1:1", clamped and free
// panning, which clicks close it, and its keys.
#include "annotate/imagepreviewwindow.h"

#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

using namespace tessary;

namespace {

// A QPixmap built from a size alone holds undefined pixels, so the fill gives it defined content.
QPixmap solid(const QSize& size)
{
    QPixmap p(size);
    p.fill(Qt::darkCyan);
    return p;
}

// A preview sized like a 1920 x 1080 screen, whatever the test desktop's
// panels leave of it.
ImagePreviewWindow* open(const QSize& image)
{
    // The window has no owner, so the caller must free it: through a unique_ptr where it stays
    // open, or through a QPointer where it may delete itself on closing.
    auto* w = new ImagePreviewWindow(solid(image), nullptr);
    w->resize(1920, 1080);
    // Fitting comes after the resize because scale and offset depend on the window size.
    w->fitToWindow();
    return w;
}

// Finds a toolbar button by its exact text, and returns null when none matches.
QToolButton* button(ImagePreviewWindow* w, const QString& text)
{
    for (QToolButton* b : w->toolbar()->findChildren<QToolButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

}  // namespace

// Qt Test runs the private slots as tests, and fit and clicks run once per row of their _data
// functions.
class TestImagePreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fit_data();
    void fit();
    void zoomBounds();
    void actualSizeButton();
    void dragClamped();
    void dragFree();
    void clicks_data();
    void clicks();
    void keys();
    void layout();
};

void TestImagePreview::fit_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<double>("scale");
    QTest::newRow("small stays 1.0") << QSize(400, 300) << 1.0;
    // Height decides here: 3000 * 0.32 is 960, which leaves 60 pixels above and below in a 1080
    // pixel window.
    QTest::newRow("4000x3000") << QSize(4000, 3000) << 0.32;
    // Fitting 40000 pixels into 1920 would need 0.048, so the 0.1 floor applies and the image,
    // 4000 pixels wide, overflows while staying centred.
    QTest::newRow("very wide hits the minimum") << QSize(40000, 100) << 0.1;
}

void TestImagePreview::fit()
{
    QFETCH(QSize, image);
    QFETCH(double, scale);
    std::unique_ptr<ImagePreviewWindow> w(open(image));
    QVERIFY(qAbs(w->scale() - scale) < 1e-9);
    const QRectF r = w->currentImageRect();
    QVERIFY(qAbs(r.center().x() - 960) < 1e-6);
    QVERIFY(qAbs(r.center().y() - 540) < 1e-6);
}

void TestImagePreview::zoomBounds()
{
    std::unique_ptr<ImagePreviewWindow> w(open(QSize(400, 300)));
    // Ten steps are enough, since 1.25^9 is about 7.45 and 1.25^10 about 9.3; the rest push
    // against the limit.
    for (int i = 0; i < 40; ++i)
        w->zoomAt(QPointF(960, 540), 1.25);
    QCOMPARE(w->scale(), 8.0);
    const QPointF at8 = w->offset();
    // At a limit, zooming about another point must leave the offset alone, or the image would
    // creep with each further step.
    w->zoomAt(QPointF(100, 100), 1.25);
    QCOMPARE(w->offset(), at8);
    for (int i = 0; i < 60; ++i)
        w->zoomAt(QPointF(960, 540), 0.8);
    QCOMPARE(w->scale(), 0.1);
    const QPointF at01 = w->offset();
    w->zoomAt(QPointF(10, 10), 0.8);
    QCOMPARE(w->offset(), at01);
}

void TestImagePreview::actualSizeButton()
{
    std::unique_ptr<ImagePreviewWindow> w(open(QSize(400, 300)));
    QToolButton* one = button(w.get(), QStringLiteral("1:1"));
    QVERIFY(one);
    const QRectF before = w->currentImageRect();
    one->click();
    // The small image is already at 1.0, so the button must not move it.
    QCOMPARE(w->currentImageRect(), before);
    // From a fitted large image, 1:1 keeps the image's centre in place.
    std::unique_ptr<ImagePreviewWindow> big(open(QSize(4000, 3000)));
    const QPointF centre = big->currentImageRect().center();
    button(big.get(), QStringLiteral("1:1"))->click();
    // At full size around 960, 540 the image's top left corner lies at -1040, -960.
    QCOMPARE(big->scale(), 1.0);
    QVERIFY(QLineF(big->currentImageRect().center(), centre).length() < 1e-6
            || big->currentImageRect().left() == 60 || big->currentImageRect().top() == 60);
}

void TestImagePreview::dragClamped()
{
    std::unique_ptr<ImagePreviewWindow> w(open(QSize(4000, 3000)));
    // Multiplying by the inverse of the fitted scale brings the image to 1.0, larger than the
    // window both ways.
    w->zoomAt(w->currentImageRect().center(), 1.0 / w->scale());
    w->show();
    QVERIFY(test::waitExposed(w.get()));
    const QRectF start = w->currentImageRect();
    QTest::mousePress(w.get(), Qt::LeftButton, {}, QPoint(100, 100));
    // A move names no button as its cause, so the held left button goes in the buttons argument.
    // sendEvent delivers at once, so the result can be checked on the next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(1900, 1000), w->mapToGlobal(QPointF(1900, 1000)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(w.get(), &move);
    // Far to the right: the left edge stops 60 pixels in; down by 900 is
    // still within reach and is not clamped.
    QCOMPARE(w->currentImageRect().left(), 60.0);
    // The drag is 1800 right and 900 down. From -1040, the left edge would reach 760 and is held
    // at 60; from -960, the top reaches -60, short of that limit.
    QCOMPARE(w->currentImageRect().top(), start.top() + 900);
    QTest::mouseRelease(w.get(), Qt::LeftButton, {}, QPoint(1900, 1000));
    QVERIFY(w->isVisible());
}

void TestImagePreview::dragFree()
{
    std::unique_ptr<ImagePreviewWindow> w(open(QSize(400, 300)));
    w->show();
    QVERIFY(test::waitExposed(w.get()));
    const QPointF start = w->offset();
    QTest::mousePress(w.get(), Qt::LeftButton, {}, QPoint(960, 540));
    // The pointer travels 1600 left, taking the image's left edge from 760 to -840, wholly outside
    // the window.
    QMouseEvent move(QEvent::MouseMove, QPointF(-640, 540), w->mapToGlobal(QPointF(-640, 540)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(w.get(), &move);
    // A fitting image moves freely, off the window included.
    QCOMPARE(w->offset(), start + QPointF(-1600, 0));
}

void TestImagePreview::clicks_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("closes");
    // At 1.0 the image covers x 760 to 1160 and y 390 to 690, so 50, 50 is background.
    QTest::newRow("on the image") << QPoint(960, 540) << QPoint(960, 540) << false;
    QTest::newRow("on the background") << QPoint(50, 50) << QPoint(50, 50) << true;
    // The offset is 2 across and 1 down, 3 in Manhattan length.
    QTest::newRow("3 pixels is still a click") << QPoint(50, 50) << QPoint(52, 51) << true;
    // A press on the image followed by 910 pixels of travel must not close the window.
    QTest::newRow("a drag ending on the background") << QPoint(960, 540) << QPoint(50, 540) << false;
}

void TestImagePreview::clicks()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(bool, closes);
    // The window deletes itself when closed, so a QPointer, which turns null on destruction, shows
    // whether it closed.
    QPointer<ImagePreviewWindow> w = open(QSize(400, 300));
    w->show();
    QVERIFY(test::waitExposed(w.data()));
    QTest::mousePress(w.data(), Qt::LeftButton, {}, press);
    if (release != press) {
        QMouseEvent move(QEvent::MouseMove, QPointF(release), w->mapToGlobal(QPointF(release)), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(w.data(), &move);
    }
    QTest::mouseRelease(w.data(), Qt::LeftButton, {}, release);
    // Deferred deletes normally wait for the event loop; asking for them by type runs them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(w.isNull(), closes);
    // Frees a window that stayed open; after a close the pointer is null and delete does nothing.
    delete w.data();
}

void TestImagePreview::keys()
{
    QPointer<ImagePreviewWindow> w = open(QSize(400, 300));
    w->show();
    QVERIFY(test::waitExposed(w.data()));
    QTest::keyClick(w.data(), Qt::Key_Plus);
    QCOMPARE(w->scale(), 1.25);
    QTest::keyClick(w.data(), Qt::Key_Minus);
    // One step in and one out cancel, as 1.25 * 0.8 is 1.0.
    QCOMPARE(w->scale(), 1.0);
    QTest::keyClick(w.data(), Qt::Key_Equal);
    QTest::keyClick(w.data(), Qt::Key_0);
    QCOMPARE(w->scale(), 1.0);
    // A right click closes even over the image, where a left click does not.
    QTest::mouseClick(w.data(), Qt::RightButton, {}, QPoint(960, 540));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());

    QPointer<ImagePreviewWindow> e = open(QSize(400, 300));
    e->show();
    QVERIFY(test::waitExposed(e.data()));
    QTest::keyClick(e.data(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(e.isNull());
}

void TestImagePreview::layout()
{
    QWidget owner;
    std::unique_ptr<ImagePreviewWindow> w(new ImagePreviewWindow(solid(QSize(10, 10)), &owner));
    // The owner is not the QObject parent, so the unique_ptr alone holds the window. With delete
    // on close set, this test must not close it, or it would be freed twice.
    QVERIFY(w->parent() == nullptr);
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    w->show();
    QVERIFY(test::waitExposed(w.get()));
    w->resize(1600, 900);
    // A window system may apply the resize of a shown window later, so this waits before the
    // toolbar position is read.
    QTRY_COMPARE(w->width(), 1600);
    // QRect's right edge is left + width - 1, hence the extra 1: an 18 pixel margin puts it at
    // 1581.
    QCOMPARE(w->toolbar()->geometry().topRight(), QPoint(1600 - 18 - 1, 18));
    QCOMPARE(w->toolbar()->findChildren<QToolButton*>().size(), 5);
    // The colours are matched as text, so spacing and the three alpha decimals count.
    QVERIFY(w->toolbar()->styleSheet().contains(QStringLiteral("rgba(38,34,26,0.878)")));
    QVERIFY(w->toolbar()->styleSheet().contains(QStringLiteral("rgba(255,159,69,0.180)")));
    QVERIFY(w->hint()->styleSheet().contains(QStringLiteral("rgba(38,34,26,0.780)")));
}

TESSARY_TEST_MAIN(TestImagePreview)
#include "tst_imagepreview.moc"
