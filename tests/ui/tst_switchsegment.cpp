// Switch and segmented control: the switch's size, colours, knob geometry and
// springy animation that turns round from where it is, the disabled look and
// the focus ring; the segment's selection and signals, keys, icons following
// the selection and the theme, and its style sheet.
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "tests/ui/kitfixture.h"
#include "ui/palette.h"
#include "ui/switch.h"

#include <QLayout>
#include <QSignalSpy>
#include <QVariantAnimation>

using namespace tessary;
using test::iconInk;
using ui::Role;
using ui::Segment;
using ui::Switch;

namespace {

// Draws the switch without its window background, so whatever it leaves translucent blends with
// the black fill. disabledAndFocus() relies on this to work out the expected colour.
QImage paint(Switch& s)
{
    QImage img(s.size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    s.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Columns where the centre row shows the knob colour.
QPair<int, int> knobSpan(const QImage& img, const QColor& knob)
{
    // Both stay -1 if the colour does not occur, which fails the range checks of the callers.
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x) {
        // Only exact matches count, so softened edge columns fall outside the span. rgb() leaves
        // alpha out of the comparison.
        if (QColor(img.pixel(x, img.height() / 2)).rgb() == knob.rgb()) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

}  // namespace

// The theme is shared by all tests. They expect dark unless they choose otherwise, so each test
// that switches to light switches back at its end; one that did not would break the comparisons
// with ui::Color further on.
class TestSwitchSegment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void switchDefaults();
    void switchColours_data();
    void switchColours();
    void knobAtRest();
    void springAnimation();
    void turnsRoundMidway();
    void knobFollowsEveryWayOfSetting_data();
    void knobFollowsEveryWayOfSetting();
    void disabledAndFocus();
    void firstItemSelects();
    void selection();
    void keysAndItems();
    void iconsFollowSelectionAndTheme();
    void segmentSheet();
    void cleanupTestCase();

private:
    // Lives from initTestCase() to cleanupTestCase(). The widgets are locals of the test functions
    // and so are gone before it is released.
    std::unique_ptr<test::KitApp> m_kit;
};

void TestSwitchSegment::initTestCase()
{
    m_kit = std::make_unique<test::KitApp>("tst_switchsegment");
}

void TestSwitchSegment::switchDefaults()
{
    Switch s;
    QVERIFY(!s.isChecked());
    QVERIFY(s.isCheckable());
    // Checked without showing the switch: the size is in place from construction and does not wait
    // for a layout.
    QCOMPARE(s.size(), QSize(36, 20));
    QCOMPARE(s.sizeHint(), QSize(36, 20));
    QCOMPARE(s.minimumSizeHint(), QSize(36, 20));
    QCOMPARE(s.objectName(), QStringLiteral("TvSwitch"));
    QCOMPARE(s.focusPolicy(), Qt::StrongFocus);
    QCOMPARE(s.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(s.text().isEmpty());
    // The position runs from 0 for off to 1 for on, and may exceed 1 while the knob springs.
    QCOMPARE(s.knobPosition(), 0.0);
}

void TestSwitchSegment::switchColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void TestSwitchSegment::switchColours()
{
    QFETCH(bool, dark);
    test::KitApp::setDark(dark);
    Switch s;
    QCOMPARE(s.trackColor(), ui::c(Role::SurfaceSunken));
    QCOMPARE(s.knobColor(), ui::c(Role::TextSecondary));
    QCOMPARE(Switch::offEdgeColor(), ui::c(Role::TextSecondary));
    // The colours are compared right after this call, while the knob is still on its way: they
    // follow the checked state, not the knob position.
    s.setChecked(true);
    // Written as a number because the brand colour is the same in both modes.
    QCOMPARE(s.trackColor(), QColor(0xc7, 0x75, 0x2c));
    QCOMPARE(s.knobColor(), ui::c(Role::SurfaceBase));
    test::KitApp::setDark(true);
}

void TestSwitchSegment::knobAtRest()
{
    Switch s;
    QImage img = paint(s);
    // The 12 px knob spans 4 to 16; antialiasing may soften the outer columns.
    const auto off = knobSpan(img, Switch::offEdgeColor());
    // A knob of 12 px starting at column 4 ends at column 15, hence the two targets, each with one
    // column of tolerance.
    QVERIFY2(qAbs(off.first - 4) <= 1 && qAbs(off.second - 15) <= 1,
             qPrintable(QStringLiteral("%1..%2").arg(off.first).arg(off.second)));
    // The off track: outline in the knob colour at the edge, sunken fill inside.
    QCOMPARE(QColor(img.pixel(25, 10)).rgb(), ui::c(Role::SurfaceSunken).rgb());

    s.setChecked(true);
    // Checking starts an animation, so the picture is taken only when the knob has arrived.
    QTRY_COMPARE(s.knobPosition(), 1.0);
    img = paint(s);
    const auto span = knobSpan(img, ui::c(Role::SurfaceBase));
    // When on, the knob covers columns 18 to 33: it has grown from 12 to 16 px and ends 2 px short
    // of the right edge, since the switch is 36 px wide.
    QVERIFY2(qAbs(span.first - 18) <= 1 && qAbs(span.second - 33) <= 1,
             qPrintable(QStringLiteral("%1..%2").arg(span.first).arg(span.second)));
    // Column 6 lay under the knob when off and is bare track now; row 10 is the middle of the
    // height.
    QCOMPARE(QColor(img.pixel(6, 10)).rgb(), QColor(0xc7, 0x75, 0x2c).rgb());
}

void TestSwitchSegment::springAnimation()
{
    Switch s;
    auto* anim = s.findChild<QVariantAnimation*>();
    QVERIFY(anim);
    QCOMPARE(anim->duration(), 180);
    QCOMPARE(anim->easingCurve().type(), QEasingCurve::BezierSpline);
    s.setChecked(true);
    QCOMPARE(anim->state(), QAbstractAnimation::Running);
    QCOMPARE(anim->endValue().toDouble(), 1.0);
    // It overshoots the target on the way.
    double peak = 0.0;
    // Sets the animation's time by hand in steps of 5 ms, without running the event loop, so the
    // peak found does not depend on the speed of the machine.
    for (int t = 0; t <= 180; t += 5) {
        anim->setCurrentTime(t);
        peak = qMax(peak, s.knobPosition());
    }
    // The knob must go more than 5 % past its target to count as springy, but less than 20 %.
    QVERIFY2(peak > 1.05 && peak < 1.2, qPrintable(QString::number(peak)));
    anim->setCurrentTime(180);
    // After the overshoot the end value is met exactly, with no rounding left over.
    QCOMPARE(s.knobPosition(), 1.0);
}

void TestSwitchSegment::turnsRoundMidway()
{
    Switch s;
    auto* anim = s.findChild<QVariantAnimation*>();
    s.setChecked(true);
    // Paused so that the clock cannot move the knob between reading its position and turning it
    // round.
    anim->pause();
    anim->setCurrentTime(40);
    const double midway = s.knobPosition();
    QVERIFY(midway > 0.1 && midway < 1.0);
    s.setChecked(false);
    // The way back starts where the knob is and not at 1.0, which would make it jump.
    QCOMPARE(anim->startValue().toDouble(), midway);
    QCOMPARE(anim->endValue().toDouble(), 0.0);
    // Turning round also has to start the paused animation again.
    QCOMPARE(anim->state(), QAbstractAnimation::Running);
    QTRY_COMPARE(s.knobPosition(), 0.0);
}

// A page that mirrors a stored value sets its switch with the switch's
// signals blocked, so that the mirror writes nothing back: the knob must
// follow all the same, as it does for a click and a plain setChecked().
void TestSwitchSegment::knobFollowsEveryWayOfSetting_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("setChecked") << "set";
    QTest::newRow("signals blocked") << "blocked";
    QTest::newRow("click") << "click";
    QTest::newRow("keyboard") << "key";
}

// Drives the switch on, off and on again in one of four ways, and waits each time until the knob
// has arrived.
void TestSwitchSegment::knobFollowsEveryWayOfSetting()
{
    QFETCH(QString, way);
    Switch s;
    s.show();
    QVERIFY(test::waitExposed(&s));
    QSignalSpy toggled(&s, &Switch::toggled);
    const auto flip = [&](bool on) {
        if (way == QLatin1String("set")) {
            s.setChecked(on);
        } else if (way == QLatin1String("blocked")) {
            // Blocks signals for this one call only. As toggled() stays silent, the knob cannot
            // depend on a slot connected to it.
            const QSignalBlocker block(&s);
            s.setChecked(on);
        } else if (way == QLatin1String("click")) {
            // A click or key press ignores the wanted state and just toggles. It matches only
            // because the switch starts off and the loop asks for a change each time.
            QTest::mouseClick(&s, Qt::LeftButton);
        } else {
            s.setFocus();
            // A button reacts when Space is released; keyClick() sends both press and release.
            QTest::keyClick(&s, Qt::Key_Space);
        }
    };
    for (bool on : {true, false, true}) {
        flip(on);
        QCOMPARE(s.isChecked(), on);
        QTRY_COMPARE(s.knobPosition(), on ? 1.0 : 0.0);
    }
    // Three changes give three signals, and none when they were blocked.
    QCOMPARE(toggled.size(), way == QLatin1String("blocked") ? 0 : 3);
    // Set again to the state it has: the knob stays where it is.
    const QSignalBlocker block(&s);
    s.setChecked(true);
    // Setting the same state must not start the animation again, or the knob would spring without
    // a reason.
    QCOMPARE(s.findChild<QVariantAnimation*>()->state(), QAbstractAnimation::Stopped);
    QCOMPARE(s.knobPosition(), 1.0);
}

void TestSwitchSegment::disabledAndFocus()
{
    Switch s;
    s.setChecked(true);
    // The knob has to be at rest on the right before column 6 shows the track.
    QTRY_COMPARE(s.knobPosition(), 1.0);
    s.setEnabled(false);
    const QImage img = paint(s);
    // Brand track at 45 % over black.
    const QColor track(img.pixel(6, 10));
    // 0xc7 is 199, and 45 % of it rounds to 90; 0x75 is 117 and gives 53. Each may be off by 2.
    QVERIFY2(qAbs(track.red() - qRound(0xc7 * 0.45)) <= 2 && qAbs(track.green() - qRound(0x75 * 0.45)) <= 2,
             qPrintable(track.name()));

    Switch f;
    f.show();
    QVERIFY(test::waitExposed(&f));
    // A widget has focus only in the active window, so the window is activated first and the
    // result awaited.
    f.activateWindow();
    f.setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(f.hasFocus(), test::windowWaitMs());
    const QImage ring = paint(f);
    // A switch that is never shown and so has no focus. Both are off, which leaves the focus as
    // the difference between the two pictures.
    const QImage plain = [] {
        Switch n;
        return paint(n);
    }();
    // Column 18 in row 1 is the middle of the top edge, away from the knob.
    QVERIFY(ring.pixel(18, 1) != plain.pixel(18, 1));
}

void TestSwitchSegment::firstItemSelects()
{
    Segment seg;
    QCOMPARE(seg.currentIndex(), -1);
    QCOMPARE(seg.count(), 0);
    QCOMPARE(seg.objectName(), QStringLiteral("TvSegment"));
    QCOMPARE(seg.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // Connected before the first item is added, so that the signal of the automatic selection is
    // caught.
    QSignalSpy spy(&seg, &Segment::currentIndexChanged);
    seg.addItem(QStringLiteral("跟随系统"), std::nullopt, "theme-auto");
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toInt(), 0);
    QCOMPARE(seg.currentIndex(), 0);
    seg.addItem(QStringLiteral("浅色"), std::nullopt, "theme-light");
    seg.addItem(QStringLiteral("深色"), std::nullopt, "theme-dark");
    // Items added later neither move the selection nor emit anything.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(seg.currentIndex(), 0);
    QVERIFY(seg.itemAt(0)->isChecked());
    QCOMPARE(seg.layout()->contentsMargins(), QMargins(2, 2, 2, 2));
    QCOMPARE(seg.layout()->spacing(), 2);
}

void TestSwitchSegment::selection()
{
    Segment seg;
    for (const char* t : {"PNG", "JPG", "WEBP"})
        seg.addItem(QString::fromLatin1(t));
    // Created after the items, so the signal for the first one does not count and the spy starts
    // at 0.
    QSignalSpy spy(&seg, &Segment::currentIndexChanged);
    seg.setCurrentIndex(-1);
    // count() is 3, one past the last valid index. Like -1 and the index already current, it is
    // ignored without a signal.
    seg.setCurrentIndex(seg.count());
    seg.setCurrentIndex(0);
    QCOMPARE(spy.size(), 0);
    QCOMPARE(seg.currentIndex(), 0);
    seg.setCurrentIndex(2);
    QCOMPARE(spy.size(), 1);
    QVERIFY(seg.itemAt(2)->isChecked());
    QVERIFY(!seg.itemAt(0)->isChecked());
    // A user click goes the same way.
    seg.show();
    QVERIFY(test::waitExposed(&seg));
    QTest::mouseClick(seg.itemAt(1), Qt::LeftButton);
    QCOMPARE(seg.currentIndex(), 1);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.last().first().toInt(), 1);
    // An ordinary checkable button would be unchecked by a second click. Here the item stays
    // checked and no signal is sent, so a segment with items is never left without a choice.
    QTest::mouseClick(seg.itemAt(1), Qt::LeftButton);
    QCOMPARE(spy.size(), 2);
    QVERIFY(seg.itemAt(1)->isChecked());
}

void TestSwitchSegment::keysAndItems()
{
    Segment seg;
    seg.addItem(QStringLiteral("区域"), std::nullopt, "rec.scope.region");
    seg.addItem(QStringLiteral("窗口"), std::nullopt, "rec.scope.window");
    seg.addItem(QStringLiteral("全屏"));
    // The key names the item for code; a screen reader gets the text only.
    QCOMPARE(seg.itemAt(1)->objectName(), QStringLiteral("rec.scope.window"));
    // An item added without a key gets no object name, rather than one made from its text.
    QVERIFY(seg.itemAt(2)->objectName().isEmpty());
    for (int i = 0; i < seg.count(); ++i)
        QVERIFY(seg.itemAt(i)->accessibleDescription().isEmpty());
    QCOMPARE(seg.itemAt(2)->accessibleName(), QStringLiteral("全屏"));
    // Valid indexes run from 0 to 2; outside them the result is null instead of an error.
    QVERIFY(!seg.itemAt(3));
    QVERIFY(!seg.itemAt(-1));
    QPushButton* b = seg.itemAt(0);
    QCOMPARE(b->height(), 24);
    QVERIFY(b->isCheckable());
    QCOMPARE(b->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
}

void TestSwitchSegment::iconsFollowSelectionAndTheme()
{
    Segment seg;
    seg.addItem(QStringLiteral("PNG"), IconFactory::Kind::Save);
    seg.addItem(QStringLiteral("复制"), IconFactory::Kind::Copy);
    seg.addItem(QStringLiteral("无图标"));
    QCOMPARE(seg.itemAt(0)->iconSize(), QSize(13, 13));
    // ui::Color holds the dark values and ui::Light the light ones. The selected item has the
    // primary text colour, the others the secondary one.
    QCOMPARE(iconInk(seg.itemAt(0)->icon()), ui::Color::TextPrimary);
    QCOMPARE(iconInk(seg.itemAt(1)->icon()), ui::Color::TextSecondary);
    QVERIFY(seg.itemAt(2)->icon().isNull());
    seg.setCurrentIndex(1);
    QCOMPARE(iconInk(seg.itemAt(0)->icon()), ui::Color::TextSecondary);
    QCOMPARE(iconInk(seg.itemAt(1)->icon()), ui::Color::TextPrimary);
    // The items exist already and the selection does not change, so the icons have to be redrawn
    // by the theme change alone.
    test::KitApp::setDark(false);
    QCOMPARE(iconInk(seg.itemAt(1)->icon()), ui::Light::TextPrimary);
    QCOMPARE(iconInk(seg.itemAt(0)->icon()), ui::Light::TextSecondary);
    test::KitApp::setDark(true);
}

void TestSwitchSegment::segmentSheet()
{
    Segment seg;
    const QString sheet = seg.styleSheet();
    QVERIFY(!sheet.contains(QLatin1Char('@')));
    // The rules are matched as exact text, without spaces, so reformatting the sheet in the code
    // means changing the strings here too.
    QVERIFY(sheet.contains(QStringLiteral("#TvSegment{background-color:%1;border:1px solid %2;border-radius:6px;}")
                               .arg(ui::Color::SurfaceSunken.name(), ui::Color::Border.name())));
    QVERIFY(sheet.contains(QStringLiteral("border-radius:4px;color:%1;font-size:12px;padding:0px 12px;}").arg(ui::Color::TextSecondary.name())));
    QVERIFY(sheet.contains(QStringLiteral(":checked{background-color:%1;border:1px solid %2;color:%3;}")
                               .arg(ui::Color::SurfaceRaised.name(), ui::Color::Border.name(), ui::Color::TextPrimary.name())));
    // The same object is asked again: its sheet must have been rebuilt for the new theme, not only
    // for segments made later.
    test::KitApp::setDark(false);
    QVERIFY(seg.styleSheet().contains(ui::Light::SurfaceSunken.name()));
    test::KitApp::setDark(true);
}

void TestSwitchSegment::cleanupTestCase()
{
    // Released here, right after the last test, instead of whenever the test object is destroyed.
    m_kit.reset();
}

TESSARY_TEST_MAIN_NOAPP(TestSwitchSegment)
#include "tst_switchsegment.moc"
