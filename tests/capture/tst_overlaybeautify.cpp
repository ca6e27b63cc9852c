// Export styling: applyBeautify's sizes and pixels (read back by ImageMagick
// as well as by Qt), the overlay's preview radius and handle drag, the bar's
// switches with their toasts and rows, its placement, and the shadowed pin
// landing on the captured spot.

#include "capture/beautify.h"
#include "capture/captureoverlay.h"
#include "capture/floatingtoolbar.h"
#include "tests/capture/overlaytest.h"
#include "tests/support/english.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QToolButton>

using namespace tessary;
using test::mouse;
using test::NoWindows;

namespace {

QPixmap solid(const QSize& devicePixels, qreal dpr, const QColor& c = QColor(30, 140, 60))
{
    QImage img(devicePixels, QImage::Format_ARGB32);
    img.fill(c);
    QPixmap pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(dpr);
    return pm;
}

// A flat grey screen whose picture has an alpha channel.
ScreenSnapshot flatAlphaSnapshot(const QRect& desktop, qreal dpr = 1.0)
{
    return test::snapshotOf(desktop, dpr, [dpr](const QSize& size) { return solid(size, dpr, QColor(90, 90, 90)); });
}

// A left-button drag from `from` to `to` in a single move.
void dragInOneMove(CaptureOverlay& o, const QPoint& from, const QPoint& to)
{
    mouse(o, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(o, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(o, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QToolButton* switchNamed(QWidget* bar, const QString& label)
{
    for (QToolButton* b : bar->findChildren<QToolButton*>(QStringLiteral("FxToggle"))) {
        if (b->text() == QStringLiteral("  ") + label)
            return b;
    }
    return nullptr;
}

// ImageMagick's reading of one pixel of a PNG.
QString magickPixel(const QString& png, int x, int y)
{
    QByteArray out;
    const int rc = test::runProgram("convert", {png, "-format", QStringLiteral("%[pixel:p{%1,%2}]").arg(x).arg(y), "info:"},
                                    &out);
    return rc == 0 ? QString::fromUtf8(out).trimmed() : QStringLiteral("convert failed");
}

}  // namespace

class TestOverlayBeautify : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void allOffIsIdentity()
    {
        const QPixmap in = solid(QSize(300, 200), 2.0);
        BeautifyOptions o;
        o.radiusPercent = 30;
        o.borderWidth = 9;
        const QPixmap out = applyBeautify(in, o);
        QCOMPARE(out.cacheKey(), in.cacheKey());
        QVERIFY(applyBeautify(QPixmap(), BeautifyOptions{true, true, true}).isNull());
    }

    void shadowSizes_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("blur");
        QTest::addColumn<int>("spread");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<QSize>("output");
        QTest::newRow("55 on 800x600") << QSize(800, 600) << 55 << 67 << 33 << 4 << QSize(934, 734);
        QTest::newRow("10 on 200x100") << QSize(200, 100) << 10 << 16 << 8 << 3 << QSize(232, 132);
        QTest::newRow("100 on 3840x2160") << QSize(3840, 2160) << 100 << 372 << 186 << 8 << QSize(4584, 2904);
        QTest::newRow("strength 0") << QSize(200, 100) << 0 << 0 << 0 << 0 << QSize(200, 100);
    }
    void shadowSizes()
    {
        QFETCH(QSize, image);
        QFETCH(int, strength);
        QFETCH(int, blur);
        QFETCH(int, spread);
        QFETCH(int, alpha);
        QFETCH(QSize, output);
        BeautifyOptions o;
        o.shadow = true;
        o.shadowStrength = strength;
        const beautify::ShadowGeometry g = beautify::shadowGeometry(o, image);
        QCOMPARE(g.blur, blur);
        QCOMPARE(g.spread, spread);
        QCOMPARE(g.alpha, alpha);
        if (image.width() > 1000)
            return;  // the size is enough here; the benchmark renders it
        const QPixmap out = applyBeautify(solid(image, 1.0), o);
        QCOMPARE(out.size(), output);
        if (blur == 0)
            return;
        const QImage img = out.toImage();
        // The image sits at (g, g); the shadow reaches m px beyond it, 4 px lower,
        // fading outwards; beyond its reach the canvas stays transparent.
        QCOMPARE(img.pixelColor(blur + 5, blur + 5), QColor(30, 140, 60));
        const int below = blur + image.height() + 4;  // inside the shadow band under the image
        const int a1 = qAlpha(img.pixel(blur + image.width() / 2, below));
        const int a2 = qAlpha(img.pixel(blur + image.width() / 2, below + spread / 2));
        QVERIFY2(a1 > a2 && a2 > 0, qPrintable(QStringLiteral("%1 %2").arg(a1).arg(a2)));
        QCOMPARE(qAlpha(img.pixel(blur + image.width() / 2, blur + image.height() + spread + 8)), 0);
        QCOMPARE(qAlpha(img.pixel(2, 2)), 0);
    }

    // The stacked layers painted one over another with QPainter, as the
    // styling is described, against the one-pass computation.
    void shadowMatchesPaintedLayers()
    {
        const QSize size(240, 160);
        BeautifyOptions o;
        o.shadow = true;
        o.shadowStrength = 70;
        o.rounded = true;
        o.radiusPercent = 10;
        const QImage fast = applyBeautify(solid(size, 1.0), o).toImage().convertToFormat(QImage::Format_ARGB32);
        const beautify::ShadowGeometry g = beautify::shadowGeometry(o, size);
        const int q = beautify::radiusPx(o.radiusPercent, size);
        QImage slow(size.width() + 2 * g.blur, size.height() + 2 * g.blur, QImage::Format_ARGB32_Premultiplied);
        slow.fill(Qt::transparent);
        {
            QPainter p(&slow);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, g.alpha));
            for (int i = g.blur - g.spread; i < g.blur; ++i) {
                const int j = i - (g.blur - g.spread);
                p.drawRoundedRect(QRectF(i, i + 4, size.width() + 2 * g.spread - 2 * j,
                                         size.height() + 2 * g.spread - 2 * j),
                                  q + g.blur - i, q + g.blur - i);
            }
        }
        const QImage painted = slow.convertToFormat(QImage::Format_ARGB32);
        int worst = 0;
        for (int y = 0; y < fast.height(); ++y) {
            for (int x = 0; x < fast.width(); ++x) {
                const QRect image(g.blur, g.blur, size.width(), size.height());
                if (image.contains(x, y))
                    continue;  // covered by the picture (its rounded corners aside)
                worst = std::max(worst, std::abs(qAlpha(fast.pixel(x, y)) - qAlpha(painted.pixel(x, y))));
            }
        }
        QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
    }

    void cornersAndBorderAtRatioTwo()
    {
        // A 400 × 300 selection at ratio 2: radius 8 % is 24 logical, 48 device px.
        BeautifyOptions o;
        o.rounded = true;
        o.border = true;
        o.borderColor = QColor(255, 0, 0);
        const QPixmap out = applyBeautify(solid(QSize(800, 600), 2.0), o);
        QCOMPARE(out.size(), QSize(800, 600));
        QCOMPARE(out.devicePixelRatio(), 2.0);
        const QImage img = out.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(img.pixel(5, 5)), 0);
        QCOMPARE(qAlpha(img.pixel(20, 20)), 255);  // inside the 48 px curve
        // The border is 6 device pixels wide along a straight edge.
        int red = 0;
        for (int x = 0; x < 20; ++x)
            red += img.pixelColor(x, 300).red() > 200 && img.pixelColor(x, 300).green() < 60 ? 1 : 0;
        QCOMPARE(red, 6);
        QCOMPARE(img.pixelColor(6, 300), QColor(30, 140, 60));
        // ImageMagick reads the same file the same way.
        const QString png = QDir::temp().filePath("tst_overlaybeautify_corner.png");
        QVERIFY(out.save(png));
        if (QStandardPaths::findExecutable("convert").isEmpty())
            QFAIL("ImageMagick's convert is needed");
        QCOMPARE(magickPixel(png, 5, 5), QStringLiteral("srgba(0,0,0,0)"));
        QCOMPARE(magickPixel(png, 2, 300), QStringLiteral("srgba(255,0,0,1)"));
        QCOMPARE(magickPixel(png, 400, 300), QStringLiteral("srgba(30,140,60,1)"));
    }

    void overlayPreviewAndHandle()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server");
        NoWindows none;
        QPointer<CaptureOverlay> o = new CaptureOverlay({flatAlphaSnapshot(QRect(0, 0, 1000, 700))});
        o->show();
        dragInOneMove(*o, QPoint(100, 100), QPoint(499, 399));
        QCOMPARE(o->selection(), QRect(100, 100, 400, 300));
        QVERIFY(o->roundedHandleRect().isNull());
        QWidget* bar = o->beautifyBar();
        QVERIFY(bar && bar->isVisible());
        QToolButton* rounded = switchNamed(bar, QStringLiteral("圆角"));
        QVERIFY(rounded);
        rounded->click();
        QVERIFY(o->beautifyOptions().rounded);
        QCOMPARE(o->hudText(), QStringLiteral("圆角 已开启"));
        QCOMPARE(o->beautifyRadiusPx(o->selection()), 24);
        QCOMPARE(o->roundedHandleRect(), QRect(QPoint(100 + 24 - 7, 93), QPoint(100 + 24 + 6, 106)));
        // The radius row shows with its switch.
        QSlider* radius = nullptr;
        for (QSlider* s : bar->findChildren<QSlider*>()) {
            if (s->maximum() == 40)
                radius = s;
        }
        QVERIFY(radius && radius->isVisible());
        // Dragging the handle to the far right stops at 50 %.
        mouse(*o, QEvent::MouseButtonPress, QPoint(124, 100), Qt::LeftButton);
        mouse(*o, QEvent::MouseMove, QPoint(480, 100), Qt::LeftButton);
        QCOMPARE(o->beautifyOptions().radiusPercent, 50);
        mouse(*o, QEvent::MouseMove, QPoint(40, 100), Qt::LeftButton);
        QCOMPARE(o->beautifyOptions().radiusPercent, 2);
        mouse(*o, QEvent::MouseMove, QPoint(160, 100), Qt::LeftButton);
        QCOMPARE(o->beautifyOptions().radiusPercent, 20);
        mouse(*o, QEvent::MouseButtonRelease, QPoint(160, 100), Qt::NoButton);
        QCOMPARE(o->selection(), QRect(100, 100, 400, 300));  // the drag left the selection alone
        // The preview darkens the cut corner, not the middle.
        const QImage shot = o->grab().toImage();
        shot.save(QDir::temp().filePath("tst_overlaybeautify_preview.png"));
        QVERIFY(shot.pixelColor(108, 108).value() < shot.pixelColor(300, 250).value());
        rounded->click();
        QCOMPARE(o->hudText(), QStringLiteral("圆角 已关闭"));
        QVERIFY(!radius->isVisible());
        delete o;
    }

    // In English the switches' labels are whole ("Rounded corners" was cut
    // to "Ro…ners" at a fixed width), and the three switches are as wide.
    void switchLabelsFitInEnglish()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server");
        test::English english;
        QVERIFY(english.ok());
        NoWindows none;
        QPointer<CaptureOverlay> o = new CaptureOverlay({flatAlphaSnapshot(QRect(0, 0, 1000, 700))});
        o->show();
        dragInOneMove(*o, QPoint(100, 100), QPoint(499, 399));
        QWidget* bar = o->beautifyBar();
        QVERIFY(bar && bar->isVisible());
        english.end();
        const QList<QToolButton*> switches = bar->findChildren<QToolButton*>(QStringLiteral("FxToggle"));
        QCOMPARE(switches.size(), 3);
        QVERIFY(switchNamed(bar, QStringLiteral("Rounded corners")));
        for (QToolButton* b : switches) {
            const int need = b->fontMetrics().horizontalAdvance(b->text()) + b->iconSize().width();
            QVERIFY2(b->width() > need, qPrintable(QStringLiteral("%1: %2 of %3").arg(b->text()).arg(b->width()).arg(need)));
            QCOMPARE(b->width(), switches.first()->width());
        }
        delete o;
    }

    void barPlacement()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server");
        NoWindows none;
        QPointer<CaptureOverlay> o = new CaptureOverlay({flatAlphaSnapshot(QRect(0, 0, 1000, 700))});
        o->show();
        // Room on the right: beside it, vertically centred.
        dragInOneMove(*o, QPoint(100, 100), QPoint(499, 399));
        QWidget* bar = o->beautifyBar();
        QCOMPARE(bar->x(), 499 + 8);
        QCOMPARE(bar->y(), std::max(4, (100 + 399) / 2 - bar->height() / 2));
        // No room on the right: to the left of the selection.
        dragInOneMove(*o, QPoint(20, 20), QPoint(30, 30));  // a click outside: the selection starts over
        dragInOneMove(*o, QPoint(700, 100), QPoint(995, 400));
        QCOMPARE(bar->x(), 700 - bar->width() - 8);
        // Nothing in region-picker mode, nor without a selection.
        QPointer<CaptureOverlay> picker = new CaptureOverlay({flatAlphaSnapshot(QRect(0, 0, 1000, 700))});
        picker->setRegionPicker({QStringLiteral("录制"), {}, QStringLiteral("gif"), {}});
        picker->show();
        dragInOneMove(*picker, QPoint(100, 100), QPoint(499, 399));
        QVERIFY(!picker->beautifyBar());
        delete picker;
        delete o;
    }

    // Wherever the selection lies, the bar covers neither the toolbar's
    // buttons nor the size label, and the selection only when it leaves no
    // room (near a screen's bottom the toolbar goes above the selection,
    // where the bar went too; beside a small selection it covered the label).
    void barClearOfToolbarAndLabel_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("roomOutside");
        QTest::newRow("middle") << QPoint(300, 200) << QPoint(600, 400) << true;
        QTest::newRow("at the bottom") << QPoint(300, 560) << QPoint(700, 690) << true;
        QTest::newRow("small, toolbar below") << QPoint(450, 300) << QPoint(500, 350) << true;
        QTest::newRow("at the right edge") << QPoint(700, 450) << QPoint(995, 690) << true;
        QTest::newRow("the whole screen") << QPoint(5, 5) << QPoint(995, 695) << false;
    }
    void barClearOfToolbarAndLabel()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server");
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, roomOutside);
        NoWindows none;
        QPointer<CaptureOverlay> o = new CaptureOverlay({flatAlphaSnapshot(QRect(0, 0, 1000, 700))});
        o->show();
        dragInOneMove(*o, from, to);
        QWidget* bar = o->beautifyBar();
        QVERIFY(bar && bar->isVisible() && o->toolbar() && o->toolbar()->isVisible());
        const QRect placed = bar->geometry();
        const auto where = [&](const QRect& r) {
            return qPrintable(QStringLiteral("bar %1,%2 %3x%4 meets %5,%6 %7x%8")
                                  .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())
                                  .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
        };
        QVERIFY(o->rect().contains(placed));
        QVERIFY2(!placed.intersects(o->toolbar()->geometry()), where(o->toolbar()->geometry()));
        const QRect label = o->selectionLabelRect(QFontMetrics(o->selectionLabelFont()));
        QVERIFY2(!placed.intersects(label), where(label));
        if (roomOutside)
            QVERIFY2(!placed.intersects(o->selection()), where(o->selection()));
        delete o;
    }

    void composedOutputIsStyled()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server");
        NoWindows none;
        QPointer<CaptureOverlay> o = new CaptureOverlay({flatAlphaSnapshot(QRect(0, 0, 1000, 700), 2.0)});
        o->show();
        dragInOneMove(*o, QPoint(100, 100), QPoint(499, 399));
        const QPixmap plain = o->composeSelection();
        QCOMPARE(plain.size(), QSize(800, 600));
        o->beautifyOptions().shadow = true;
        const QPixmap shadowed = o->composeSelection();
        const int g = beautify::shadowGeometry(o->beautifyOptions(), QSize(800, 600)).blur;
        QCOMPARE(g, 67);
        QCOMPARE(shadowed.size(), QSize(800 + 2 * g, 600 + 2 * g));
        QCOMPARE(shadowed.devicePixelRatio(), 2.0);
        // The pin goes up and left by g / 2 logical pixels, so the screen's
        // pixels land where they were captured.
        QSignalSpy pinned(o.data(), &CaptureOverlay::pinRequestedAt);
        o->pinSelection();
        QCOMPARE(pinned.count(), 1);
        QCOMPARE(pinned.first().at(1).toPoint(), o->selectionDesktopTopLeft() - QPoint(34, 34));
    }
};

TESSARY_TEST_MAIN(TestOverlayBeautify)
#include "tst_overlaybeautify.moc"
