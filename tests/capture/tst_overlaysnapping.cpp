// Window and element snapping of the capture overlay: which rectangles join
// the hover chain when element answers arrive (faked through the service's
// slot), in which order, which one is shown while the pointer stands still,
// and which windows are never offered.

#include "capture/captureoverlay.h"
#include "tests/capture/overlaytest.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QPointer>

using namespace tessary;
using test::hover;
using Windows = QList<ScreenCaptureService::VisibleWindow>;

namespace {

// Logical and physical sizes agree, so the ratio is 1 and element rectangles given in device
// pixels can be compared without scaling.
ScreenSnapshot screen1080()
{
    ScreenSnapshot s;
    s.geometry = QRect(0, 0, 1920, 1080);
    s.screenGeometry = s.geometry;
    s.physicalRect = s.geometry;
    QImage img(1920, 1080, QImage::Format_RGB32);
    img.fill(Qt::darkGray);
    s.pixmap = QPixmap::fromImage(img);
    return s;
}

// Calls the slot by name through the meta-object. The result is false when the name or argument
// types don't match, so callers verify it; true says only that the slot was called, not that the
// answer was used. Overlay and caller share a thread, so the slot has finished on return.
bool answer(CaptureOverlay& o, quint64 hwnd, const QList<QRect>& rects)
{
    return QMetaObject::invokeMethod(&o, "onWindowElementsReady", Q_ARG(quint64, hwnd), Q_ARG(QList<QRect>, rects));
}

// The 900 × 700 window at (100, 100) as the overlay keeps it (shrunk 2, 1, 2, 2).
const QRect kWindow(QPoint(102, 101), QPoint(997, 797));

}  // namespace

// The tests rely on the chain running from the smallest to the largest rectangle. Its last entry
// is shown by default and the wheel steps to smaller ones.
class TestOverlaySnapping : public QObject {
    Q_OBJECT

    CaptureOverlay* make(const Windows& windows)
    {
        // The source is static, hence shared by all overlays. It is set just around the
        // constructor and cleared again, so the list given here must be taken up during
        // construction and can't leak into a later test.
        CaptureOverlay::setWindowSource([windows] { return windows; });
        auto* o = new CaptureOverlay({screen1080()});
        CaptureOverlay::setWindowSource({});
        o->resize(1920, 1080);
        return o;
    }

private Q_SLOTS:
    void init()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server");
    }

    void windowsAndScreen()
    {
        // The first entry lies in front. The second covers 1040 of 1080 rows, about 96 % of the
        // screen, so it counts as maximised.
        QPointer<CaptureOverlay> o = make({{9, QRect(100, 100, 900, 700)}, {8, QRect(0, 0, 1920, 1040)}});
        hover(*o, QPoint(500, 500));
        QCOMPARE(o->hover().chain(), QList<QRect>{kWindow});
        QCOMPARE(o->hover().rect(), kWindow);
        // The maximised window behind it (at least 80 % of the screen) is never offered.
        hover(*o, QPoint(1500, 900));
        // With no window on offer at this point, the whole screen is the one entry.
        QCOMPARE(o->hover().chain(), QList<QRect>{QRect(0, 0, 1920, 1080)});
        delete o;
    }

    void elementAnswers_data()
    {
        QTest::addColumn<QList<QRect>>("elements");
        QTest::addColumn<QList<QRect>>("chain");
        QTest::newRow("well inside: a smaller entry")
            << QList<QRect>{QRect(kWindow.left() + 30, kWindow.top() + 30, 400, 400)}
            << QList<QRect>{QRect(kWindow.left() + 30, kWindow.top() + 30, 400, 400), kWindow};
        // The largest gap to the window is 20 px here, and the element replaces it. A 26 px gap in
        // answerWhileStandingStill() makes an entry of its own, with the window kept beside it.
        QTest::newRow("near the window: stands in for it")
            << QList<QRect>{kWindow.adjusted(10, 20, -3, 0)} << QList<QRect>{kWindow.adjusted(10, 20, -3, 0)};
        QTest::newRow("within 2 px everywhere: dropped")
            << QList<QRect>{kWindow.adjusted(1, 2, -2, -1)} << QList<QRect>{kWindow};
        // One side of 99 px is enough to be refused, whichever side it is and however long the
        // other.
        QTest::newRow("under 100 px on a side: never enters")
            << QList<QRect>{QRect(300, 300, 99, 400), QRect(300, 300, 400, 99)} << QList<QRect>{kWindow};
        // The second rectangle is 1 or 2 px larger on each side, so the two count as the same.
        QTest::newRow("near-duplicates: the smaller stays")
            << QList<QRect>{QRect(300, 300, 400, 300), QRect(299, 298, 402, 303)}
            << QList<QRect>{QRect(300, 300, 400, 300), kWindow};
        // The larger element comes second in the list, so taking the first match would fail.
        QTest::newRow("the largest near-window element wins")
            << QList<QRect>{kWindow.adjusted(5, 5, -5, -5), kWindow.adjusted(3, 3, -3, -3)}
            << QList<QRect>{kWindow.adjusted(3, 3, -3, -3)};
    }
    void elementAnswers()
    {
        QFETCH(QList<QRect>, elements);
        QFETCH(QList<QRect>, chain);
        QPointer<CaptureOverlay> o = make({{9, QRect(100, 100, 900, 700)}});
        // The window must be under the pointer before its answer arrives. The one-pixel move
        // afterwards makes the overlay work out the hover again with the elements known.
        hover(*o, QPoint(500, 500));
        QVERIFY(answer(*o, 9, elements));  // device pixels at ratio 1 are local here
        hover(*o, QPoint(501, 500));
        QCOMPARE(o->hover().chain(), chain);
        QCOMPARE(o->hover().rect(), chain.last());
        delete o;
    }

    void answerWhileStandingStill()
    {
        QPointer<CaptureOverlay> o = make({{9, QRect(100, 100, 900, 700)}});
        hover(*o, QPoint(500, 500));
        QCOMPARE(o->hover().rect(), kWindow);
        // An entry overlapping the shown one by more than 90 %: it is shown.
        const QRect close = kWindow.adjusted(3, 3, -3, -3);
        // No move follows this answer, so the slot itself has to refresh what is shown. The close
        // rectangle is 890 × 691 inside 896 × 697, an overlap of about 98 %.
        QVERIFY(answer(*o, 9, {close, QRect(400, 400, 200, 200)}));
        QCOMPARE(o->hover().rect(), close);
        QCOMPARE(o->hover().chain(), (QList<QRect>{QRect(400, 400, 200, 200), close}));
        // None overlaps enough: the shown rectangle is kept, inserted by area.
        QWheelEvent down(QPointF(500, 500), o->mapToGlobal(QPointF(500, 500)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // One notch down leaves the largest entry for the next smaller one, the 200 × 200 element.
        QApplication::sendEvent(o.data(), &down);
        QCOMPARE(o->hover().rect(), QRect(400, 400, 200, 200));
        // 870 × 697 against the shown 200 × 200: the small one covers under 7 % of it, so the
        // display doesn't jump.
        const QRect inner = kWindow.adjusted(26, 0, 0, 0);
        QVERIFY(answer(*o, 9, {inner}));
        QCOMPARE(o->hover().rect(), QRect(400, 400, 200, 200));
        // The new answer replaces the earlier one: the close rectangle is gone and the window
        // itself is back. The shown element survives although this answer doesn't contain it.
        QCOMPARE(o->hover().chain(), (QList<QRect>{QRect(400, 400, 200, 200), inner, kWindow}));
        delete o;
    }

    void answersForOthersChangeNothing()
    {
        QPointer<CaptureOverlay> o = make({{9, QRect(100, 100, 900, 700)}});
        hover(*o, QPoint(500, 500));
        // No window has this handle. The call itself succeeds, but the chain must stay as it was
        // even after the next move.
        QVERIFY(answer(*o, 12345, {QRect(300, 300, 300, 300)}));
        hover(*o, QPoint(501, 500));
        QCOMPARE(o->hover().chain(), QList<QRect>{kWindow});
        delete o;
    }

    void wheelChoiceIsKeptInTheWindowOnly()
    {
        // The windows don't overlap: the first ends at x = 999 and the second starts at 1100, so
        // each later hover point belongs to just one of them.
        QPointer<CaptureOverlay> o =
            make({{9, QRect(100, 100, 900, 700)}, {7, QRect(1100, 100, 500, 500)}});
        hover(*o, QPoint(500, 500));
        QVERIFY(answer(*o, 9, {QRect(300, 300, 400, 400)}));
        hover(*o, QPoint(501, 500));
        QWheelEvent down(QPointF(501, 500), o->mapToGlobal(QPointF(501, 500)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(o.data(), &down);
        QCOMPARE(o->hover().rect(), QRect(300, 300, 400, 400));
        // Still inside both the window and the chosen element, so the wheel's choice holds across
        // moves.
        hover(*o, QPoint(520, 510));
        QCOMPARE(o->hover().rect(), QRect(300, 300, 400, 400));
        // Another window: its largest entry again; and back: the window again.
        hover(*o, QPoint(1300, 300));
        // The 500 × 500 window at (1100, 100), shrunk by 2, 1, 2, 2 like the first: right edge
        // 1599 - 2 = 1597, bottom 599 - 2 = 597.
        QCOMPARE(o->hover().rect(), QRect(QPoint(1102, 101), QPoint(1597, 597)));
        hover(*o, QPoint(500, 500));
        // Leaving the window dropped the wheel's choice, so coming back starts from the largest
        // entry.
        QCOMPARE(o->hover().rect(), kWindow);
        delete o;
    }
};

TESSARY_TEST_MAIN(TestOverlaySnapping)
#include "tst_overlaysnapping.moc"
