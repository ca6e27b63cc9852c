// The capture overlay as the recording's region picker: where the button row
// goes for a selection (table), which button a point hits, what each button
// and Enter report, the hint and the row read back from the painted overlay.
#include "capture/captureoverlay.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "tests/support/apphost.h"
#include "tests/support/testenv.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tessary;
using Action = CaptureOverlay::RecordingAction;

// Registers the enum with Qt's meta-type system so that it can be a test data column: hits_data()
// stores Action values and hits() compares against them. The macro has to stand at global scope,
// hence its place before the namespace.
Q_DECLARE_METATYPE(CaptureOverlay::RecordingAction)

namespace {

// Builds a fake screen in plain memory. The three rectangles are equal, so logical and physical
// pixels coincide and a point in a test table needs no conversion. The solid fill differs from the
// button colours that painted() looks for.
ScreenSnapshot snapshot(const QRect& desktop)
{
    ScreenSnapshot s;
    s.geometry = desktop;
    s.screenGeometry = desktop;
    s.physicalRect = desktop;
    QPixmap pm(desktop.size());
    pm.fill(QColor(0x30, 0x60, 0x90));
    s.pixmap = pm;
    return s;
}

// Delivers the event synchronously, so the overlay can be checked on the next line. `buttons` is
// the state after the event: LeftButton while pressing, NoButton once released. The button that
// caused the event is fixed to the left one, which suits presses and releases but not moves.
void send(CaptureOverlay& o, QEvent::Type type, const QPoint& p, Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, QPointF(p), o.mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&o, &ev);
}

// Drags out the selection with corners a and b.
void select(CaptureOverlay& o, const QPoint& a, const QPoint& b)
{
    send(o, QEvent::MouseButtonPress, a, Qt::LeftButton);
    // A move is caused by no button, so it can't go through send(); the held left button in the
    // next argument is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(b), o.mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&o, &move);
    send(o, QEvent::MouseButtonRelease, b, Qt::NoButton);
}

// Leaves the secondary label and format unset, which gives a row of two buttons: 150 + 10 + 150 =
// 310 px.
CaptureOverlay::RegionPickerOptions gifOnly()
{
    CaptureOverlay::RegionPickerOptions o;
    o.primaryLabel = QStringLiteral("● 录 GIF  Enter");
    o.primaryFormat = QStringLiteral("gif");
    return o;
}

// Adds the middle button to gifOnly(), so the row grows to 3 * 150 + 2 * 10 = 470 px and the
// primary button moves 80 px to the left.
CaptureOverlay::RegionPickerOptions twoFormats()
{
    CaptureOverlay::RegionPickerOptions o = gifOnly();
    o.secondaryLabel = QStringLiteral("录 MP4");
    o.secondaryFormat = QStringLiteral("mp4");
    return o;
}

}  // namespace

// Each test builds its own overlay through overlay(), drags a selection with select() and then
// asks for rectangles, hits, signals or pixels. Shared between tests are the application host and
// the window source, which is set on the class and not on one overlay.
class TestRegionPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<CaptureOverlay> overlay(const CaptureOverlay::RegionPickerOptions& options,
                                            const QList<QRect>& screens = {QRect(0, 0, 1920, 1080)})
    {
        QList<ScreenSnapshot> shots;
        for (const QRect& r : screens)
            shots << snapshot(r);
        auto o = std::make_unique<CaptureOverlay>(shots);
        o->setRegionPicker(options);
        return o;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_appHost.start(QStringLiteral("zh_CN"));
        // Feeds the overlay an empty window list, so the windows that happen to be open on the
        // test machine can't influence a selection.
        CaptureOverlay::setWindowSource([] { return QList<ScreenCaptureService::VisibleWindow>{}; });
    }
    void cleanupTestCase()
    {
        CaptureOverlay::setWindowSource({});
        m_appHost.stop();
    }

    // The row starts 12 px below the selection's bottom edge, so 500 gives 512. Placed above, it
    // starts 80 px over the top edge: 900 gives 820. Horizontally it is centred on the selection
    // and then kept inside the screen.
    void rowPlace_data()
    {
        QTest::addColumn<bool>("three");
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<QRect>("primary");
        QTest::addColumn<QRect>("cancel");
        // Centre x = (810 + 1110) / 2 = 960: the row of 310 starts at 805.
        QTest::newRow("GIF only, centred") << false << QRect(QPoint(810, 300), QPoint(1110, 500))
                                           << QRect(805, 512, 150, 36) << QRect(965, 512, 150, 36);
        QTest::newRow("two formats: 470 px") << true << QRect(QPoint(810, 300), QPoint(1110, 500))
                                             << QRect(725, 512, 150, 36) << QRect(1045, 512, 150, 36);
        // Bottom 1029 = 1080 - 51: the row goes above, 45 px over the top.
        QTest::newRow("near the bottom: above") << false << QRect(QPoint(810, 900), QPoint(1110, 1029))
                                                << QRect(805, 820, 150, 36) << QRect(965, 820, 150, 36);
        QTest::newRow("one pixel higher: below") << false << QRect(QPoint(810, 900), QPoint(1110, 1028))
                                                 << QRect(805, 1040, 150, 36) << QRect(965, 1040, 150, 36);
        // The centre is 50, which would start the row at 50 - 155 = -105; it is held at a 4 px
        // margin instead.
        QTest::newRow("left edge") << false << QRect(QPoint(0, 300), QPoint(100, 500)) << QRect(4, 512, 150, 36)
                                   << QRect(164, 512, 150, 36);
        // The same margin on the right: 1920 - 310 - 4 = 1606, where centring alone would give
        // 1859 - 155 = 1704.
        QTest::newRow("right edge") << false << QRect(QPoint(1800, 300), QPoint(1919, 500))
                                    << QRect(1606, 512, 150, 36) << QRect(1766, 512, 150, 36);
        // Near the top edge and the row above: partly outside, no correction.
        QTest::newRow("full height") << false << QRect(QPoint(810, 10), QPoint(1110, 1079))
                                     << QRect(805, -70, 150, 36) << QRect(965, -70, 150, 36);
    }
    void rowPlace()
    {
        QFETCH(bool, three);
        QFETCH(QRect, selection);
        auto o = overlay(three ? twoFormats() : gifOnly());
        // Without a selection there is no row, and the rectangle is a null one.
        QCOMPARE(o->recordingActionRect(Action::Primary), QRect());
        select(*o, selection.topLeft(), selection.bottomRight());
        QCOMPARE(o->selection(), selection);
        QTEST(o->recordingActionRect(Action::Primary), "primary");
        QTEST(o->recordingActionRect(Action::Cancel), "cancel");
        QCOMPARE(o->recordingActionRect(Action::None), QRect());
        // The secondary button exists with two formats; it follows the primary after 150 px of
        // button and 10 px of gap.
        if (three)
            QCOMPARE(o->recordingActionRect(Action::Secondary).left(),
                     o->recordingActionRect(Action::Primary).left() + 160);
    }

    void twoScreens()
    {
        // The centre (1919) lies on the first screen: the row centres on the
        // part of the selection there, (1800 + 1919) / 2 = 1859, and keeps
        // inside the overlay's 3840 px.
        auto o = overlay(gifOnly(), {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)});
        // The row starts at 1704 and ends past x = 2013, so it reaches onto the second screen and
        // is not pushed back to the edge at 1920.
        select(*o, QPoint(1800, 300), QPoint(2038, 500));
        QCOMPARE(o->recordingActionRect(Action::Primary), QRect(1859 - 155, 512, 150, 36));
    }

    // With the selection used in hits(), two buttons cover x 805 to 954 and 965 to 1114; three
    // start at 725, 885 and 1045. The row covers y 512 to 547, so 548 is the first line below it.
    void hits_data()
    {
        QTest::addColumn<bool>("three");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<Action>("action");
        QTest::newRow("primary") << false << QPoint(810, 520) << Action::Primary;
        QTest::newRow("gap between") << false << QPoint(960, 520) << Action::None;
        QTest::newRow("cancel") << false << QPoint(1000, 520) << Action::Cancel;
        QTest::newRow("below the row") << false << QPoint(1000, 548) << Action::None;
        QTest::newRow("secondary") << true << QPoint(900, 520) << Action::Secondary;
        QTest::newRow("cancel of three") << true << QPoint(1100, 520) << Action::Cancel;
        QTest::newRow("inside the selection") << false << QPoint(900, 400) << Action::None;
    }
    void hits()
    {
        QFETCH(bool, three);
        QFETCH(QPoint, point);
        auto o = overlay(three ? twoFormats() : gifOnly());
        QCOMPARE(o->hitTestRecordingAction(point), Action::None);  // no selection yet
        select(*o, QPoint(810, 300), QPoint(1110, 500));
        QTEST(o->hitTestRecordingAction(point), "action");
    }

    void buttonsReport_data()
    {
        QTest::addColumn<bool>("three");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QString>("format");  // "cancel" for the cancel button
        QTest::newRow("primary") << false << QPoint(880, 530) << "gif";
        QTest::newRow("secondary") << true << QPoint(900, 530) << "mp4";
        QTest::newRow("cancel") << false << QPoint(1040, 530) << "cancel";
    }
    void buttonsReport()
    {
        QFETCH(bool, three);
        QFETCH(QPoint, press);
        QFETCH(QString, format);
        // Ownership leaves the unique_ptr, because the overlay may go away once it has reported.
        // The QPointer turns null in that case, and the delete at the end then does nothing.
        auto* o = overlay(three ? twoFormats() : gifOnly()).release();
        QPointer<CaptureOverlay> guard(o);
        QSignalSpy picked(o, &CaptureOverlay::regionPickedForRecording);
        QSignalSpy cancelled(o, &CaptureOverlay::cancelled);
        QSignalSpy confirmed(o, &CaptureOverlay::confirmed);
        select(*o, QPoint(810, 300), QPoint(1110, 500));
        send(*o, QEvent::MouseButtonPress, press, Qt::LeftButton);
        send(*o, QEvent::MouseButtonPress, press, Qt::LeftButton);  // one result per overlay
        // The picker reports through its own signals; the ordinary confirmation must stay silent
        // for the buttons tried here.
        QCOMPARE(confirmed.count(), 0);
        if (format == QLatin1String("cancel")) {
            QCOMPARE(cancelled.count(), 1);
            QCOMPARE(picked.count(), 0);
        } else {
            QCOMPARE(picked.count(), 1);
            // The selection comes back unchanged because the fake desktop starts at (0, 0), where
            // overlay and desktop coordinates are the same.
            QCOMPARE(picked.at(0).at(0).toRect(), QRect(QPoint(810, 300), QPoint(1110, 500)));
            QCOMPARE(picked.at(0).at(1).toString(), format);
        }
        delete guard.data();
    }

    void pressInsideMoves()
    {
        auto o = overlay(gifOnly());
        QSignalSpy picked(o.get(), &CaptureOverlay::regionPickedForRecording);
        select(*o, QPoint(810, 300), QPoint(1110, 500));
        // The drag from (900, 400) to (950, 420) shifts the selection by 50 and 20 px: its top
        // left goes from (810, 300) to (860, 320). Its new bottom, 520, puts the row at 532.
        select(*o, QPoint(900, 400), QPoint(950, 420));  // a press inside drags the selection
        QCOMPARE(picked.count(), 0);
        QCOMPARE(o->selection(), QRect(QPoint(860, 320), QPoint(1160, 520)));
        // The row follows.
        QCOMPARE(o->recordingActionRect(Action::Primary).top(), 532);
        // Enter reports the primary format in desktop coordinates.
        QTest::keyClick(o.get(), Qt::Key_Return);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(1).toString(), QStringLiteral("gif"));
    }

    void painted()
    {
        auto o = overlay(gifOnly());
        // Gives the widget the size of the fake screen, so that the image positions read below
        // match the row's coordinates.
        o->resize(1920, 1080);
        select(*o, QPoint(810, 300), QPoint(1110, 500));
        const QImage img = o->grab().toImage();
        // Both samples lie near the lower left corner of a button, 15 and 10 px in from the left
        // edge, away from a centred label.
        QCOMPARE(img.pixelColor(820, 540), QColor(0xE3, 0x4A, 0x4A));
        QCOMPARE(img.pixelColor(975, 540), QColor(0x55, 0x55, 0x55));
        // No second button between them.
        QCOMPARE(img.pixelColor(960, 530) == QColor(0x3A, 0x3A, 0x3A), false);
        // Hover darkens the primary button.
        QMouseEvent hover(QEvent::MouseMove, QPointF(880, 530), o->mapToGlobal(QPointF(880, 530)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(o.get(), &hover);
        QCOMPARE(o->grab().toImage().pixelColor(820, 540), QColor(0xC9, 0x39, 0x39));
        QCOMPARE(o->cursor().shape(), Qt::PointingHandCursor);
    }

private:
    test::AppHost m_appHost{"tst_regionpicker"};
};

// The moc include below is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
TESSARY_TEST_MAIN_NOAPP(TestRegionPicker)
#include "tst_regionpicker.moc"
