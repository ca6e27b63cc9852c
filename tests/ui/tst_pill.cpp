// Pill, badge and title-bar pill: tone colours in both themes (tones beyond
// the table included), the pill's icon, the title-bar pill's fill and outline
// for each emphasis and hover state, its hover hook, and the breathing pulse,
// sampled over time: a smooth 0 -> 1 -> 0 without jumps at the loop change.
#include "tests/support/eventorder.h"
#include "tests/support/testenv.h"
#include "tests/support/timerorder.h"
#include "tests/support/windowwait.h"
#include "tests/ui/kitfixture.h"
#include "ui/palette.h"
#include "ui/pill.h"

#include <QElapsedTimer>
#include <QVariantAnimation>

#include <cmath>

using namespace tessary;
using test::iconInk;
using ui::Role;
using ui::Tone;

namespace {

// Records hook calls and whether a repaint was already pending at the call.
class ProbePill : public ui::TitlebarPill {
public:
    // One entry per hook call, in order, so comparing the whole list also catches a missing or
    // doubled call.
    QList<bool> calls;
    bool hovered() const { return isHovered(); }

protected:
    void onHoverChanged(bool on) override { calls << on; }
};

// The pill painted over a known opaque background.
QImage paintOver(ui::TitlebarPill& pill, const QColor& ground)
{
    // The image has the pill's size, so pixel (x, y) is widget position (x, y). A new QImage holds
    // undefined pixels, hence the fill before rendering.
    QImage img(pill.size(), QImage::Format_ARGB32);
    img.fill(ground);
    // DrawChildren without DrawWindowBackground keeps Qt from filling the window background first,
    // so the ground stays visible wherever the pill paints nothing.
    pill.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Relies on the pulse being a child object of the pill. Returns null when the pill has no such
// child, which callers that don't set Breathing have to allow for.
QVariantAnimation* breath(QObject* pill)
{
    return pill->findChild<QVariantAnimation*>();
}

}  // namespace

// The theme is shared by all the tests, so each function that switches it goes back to dark at its
// end. Widgets are locals of their test and are gone before the next one starts.
class TestPill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pillDefaults();
    void pillTones_data();
    void pillTones();
    void pillIcon();
    void badgeTones_data();
    void badgeTones();
    void unchangedToneDoesNotRestyle();
    void titlebarPillRest();
    void titlebarPillAccentAlphas_data();
    void titlebarPillAccentAlphas();
    void breathingColours();
    void hoverHook();
    void breathIsOneSmoothCurve();
    void breathSampledOverTime();
    void leavingBreathingStopsAtOnce();
    void cleanupTestCase();

private:
    // Lives from initTestCase() to cleanupTestCase(), so it outlasts every widget the tests
    // create.
    std::unique_ptr<test::KitApp> m_kit;
};

void TestPill::initTestCase()
{
    m_kit = std::make_unique<test::KitApp>("tst_pill");
}

void TestPill::pillDefaults()
{
    ui::Pill p;
    QCOMPARE(p.tone(), Tone::Neutral);
    QVERIFY(p.text().isEmpty());
    QVERIFY(!p.hasLeadingIcon());
    QVERIFY(p.icon().isNull());
    // Twice the 11px border radius that pillTones() expects, which makes the ends half circles.
    QCOMPARE(p.height(), 22);
    QCOMPARE(p.objectName(), QStringLiteral("TvPill"));
    QCOMPARE(p.focusPolicy(), Qt::NoFocus);
    QCOMPARE(p.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(p.isFlat());
}

void TestPill::pillTones_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("tone");
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("hover");
    for (bool dark : {true, false}) {
        // The palette calls below give the colours of the theme set at that moment. Each row
        // therefore stores finished strings, and the theme must be switched before the rows are
        // built.
        test::KitApp::setDark(dark);
        const QString mode = dark ? QStringLiteral("dark ") : QStringLiteral("light ");
        // Neutral takes background, text and border from three different roles. Its rule is
        // spelled out to the closing brace, so this row also checks radius, font size and padding
        // for the shared part of the style.
        QTest::newRow(qPrintable(mode + "neutral"))
            << dark << 0
            << QStringLiteral("#TvPill{background-color:%1;color:%2;border:1px solid %3;border-radius:11px;font-size:11px;padding:0px 8px;}")
                   .arg(ui::c(Role::SurfaceOverlay).name(), ui::c(Role::TextSecondary).name(), ui::c(Role::Border).name())
            << QStringLiteral("#TvPill:hover{border-color:%1;color:%2;}").arg(ui::borderStrong().name(), ui::c(Role::TextPrimary).name());
        // Tones 7 and 42 take the secondary text colour through the same soft-fill pattern as the
        // named tones, not the overlay background of neutral.
        const struct { int tone; Role role; const char* name; } tones[] = {
            {1, Role::BrandPrimary, "brand"}, {2, Role::Success, "success"}, {3, Role::Warning, "warning"},
            {4, Role::Danger, "danger"}, {5, Role::Info, "info"}, {6, Role::Ai, "ai"},
            {7, Role::TextSecondary, "beyond"}, {42, Role::TextSecondary, "far beyond"}};
        for (const auto& t : tones) {
            const QString hex = ui::c(t.role).name();
            QTest::newRow(qPrintable(mode + QLatin1String(t.name)))
                << dark << t.tone
                << QStringLiteral("#TvPill{background-color:%1;color:%2;border:1px solid %2;").arg(ui::rgba(ui::soft(t.role)), hex)
                << QStringLiteral("#TvPill:hover{border-color:%1;color:%1;}").arg(hex);
        }
    }
    test::KitApp::setDark(true);
}

void TestPill::pillTones()
{
    QFETCH(bool, dark);
    QFETCH(int, tone);
    QFETCH(QString, normal);
    QFETCH(QString, hover);
    // The pill is built in the opposite theme and the wanted one is set afterwards, so the test
    // passes only if a living pill restyles itself on a theme change.
    test::KitApp::setDark(!dark);
    ui::Pill p(QStringLiteral("运行中"), Tone(tone));
    test::KitApp::setDark(dark);
    // A substring check, because the sheet holds the normal and the hover rule together. On
    // failure the whole sheet is printed.
    QVERIFY2(p.styleSheet().contains(normal), qPrintable(p.styleSheet()));
    QVERIFY2(p.styleSheet().contains(hover), qPrintable(p.styleSheet()));
    test::KitApp::setDark(true);
}

void TestPill::pillIcon()
{
    ui::Pill p(QStringLiteral("AI"), Tone::Ai);
    p.show();
    QVERIFY(test::waitExposed(&p));
    p.setLeadingIcon(IconFactory::Kind::Sparkles);
    QVERIFY(p.hasLeadingIcon());
    QCOMPARE(p.iconSize(), QSize(10, 10));
    QCOMPARE(iconInk(p.icon()), ui::Color::Ai);
    // The cache key identifies the icon's contents, so an equal key after the second call shows
    // that the icon was kept, and a different one that it was replaced.
    const qint64 first = p.icon().cacheKey();
    p.setLeadingIcon(IconFactory::Kind::Sparkles);
    QCOMPARE(p.icon().cacheKey(), first);  // same kind: not rebuilt
    p.setLeadingIcon(IconFactory::Kind::Check);
    QVERIFY(p.icon().cacheKey() != first);
    // No new setLeadingIcon() call follows: the tone change, and the theme change after it, must
    // recolour the existing icon themselves.
    p.setTone(Tone::Danger);
    QCOMPARE(iconInk(p.icon()), ui::Color::DangerV2);
    test::KitApp::setDark(false);
    QCOMPARE(iconInk(p.icon()), ui::Light::Danger);
    test::KitApp::setDark(true);
}

void TestPill::badgeTones_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("tone");
    QTest::addColumn<QString>("rule");
    for (bool dark : {true, false}) {
        test::KitApp::setDark(dark);
        const QString mode = dark ? QStringLiteral("dark ") : QStringLiteral("light ");
        // Ends with the closing brace because badgeTones() compares the complete sheet, not a part
        // of it.
        const QString tail = QStringLiteral("border-radius:4px;font-size:11px;font-weight:500;padding:0px 8px;}");
        QTest::newRow(qPrintable(mode + "neutral"))
            << dark << 0
            << QStringLiteral("#TvBadge{background-color:%1;color:%2;").arg(ui::rgba(ui::activeOverlay()), ui::c(Role::TextSecondary).name()) + tail;
        QTest::newRow(qPrintable(mode + "success"))
            << dark << 2
            << QStringLiteral("#TvBadge{background-color:%1;color:%2;").arg(ui::rgba(ui::soft(Role::Success)), ui::c(Role::Success).name()) + tail;
        // For a tone past the named ones the badge's background is the secondary text colour at
        // alpha 36, with the same colour opaque for the text.
        QColor secondary = ui::c(Role::TextSecondary);
        secondary.setAlpha(36);
        QTest::newRow(qPrintable(mode + "tone 7"))
            << dark << 7
            << QStringLiteral("#TvBadge{background-color:%1;color:%2;").arg(ui::rgba(secondary), ui::c(Role::TextSecondary).name()) + tail;
    }
    test::KitApp::setDark(true);
}

void TestPill::badgeTones()
{
    QFETCH(bool, dark);
    QFETCH(int, tone);
    QFETCH(QString, rule);
    // Set before the badge is built, unlike in pillTones(), so this covers the style at
    // construction and not a later theme change.
    test::KitApp::setDark(dark);
    ui::Badge b(QStringLiteral("<b>新</b>"), Tone(tone));
    QCOMPARE(b.styleSheet(), rule);
    QCOMPARE(b.height(), 18);
    QCOMPARE(b.alignment(), Qt::AlignCenter);
    QCOMPARE(b.objectName(), QStringLiteral("TvBadge"));
    QCOMPARE(b.textFormat(), Qt::PlainText);  // a badge's text is never markup
    // The colon matters: "border:" matches a border declaration but not the "border-radius:" that
    // the rule does contain.
    QVERIFY(!b.styleSheet().contains(QLatin1String("border:")));
    test::KitApp::setDark(true);
}

void TestPill::unchangedToneDoesNotRestyle()
{
    ui::Badge b(QStringLiteral("x"), Tone::Info);
    // The marker stands in for the generated sheet. If it survives setTone() with the current
    // tone, no restyle took place; a different tone must overwrite it.
    b.setStyleSheet(QStringLiteral("marker"));
    b.setTone(Tone::Info);
    QCOMPARE(b.styleSheet(), QStringLiteral("marker"));
    b.setTone(Tone::Warning);
    QVERIFY(b.styleSheet().contains(ui::c(Role::Warning).name()));
    ui::Pill p(QStringLiteral("x"), Tone::Brand);
    p.setStyleSheet(QStringLiteral("marker"));
    p.setTone(Tone::Brand);
    QCOMPARE(p.styleSheet(), QStringLiteral("marker"));
}

void TestPill::titlebarPillRest()
{
    ProbePill pill;
    pill.resize(80, 24);
    QCOMPARE(pill.height(), 24);
    QVERIFY(pill.testAttribute(Qt::WA_Hover));
    QVERIFY(pill.isNeutral());
    QCOMPARE(pill.accent(), ui::c(Role::TextSecondary));
    QCOMPARE(pill.emphasis(), ui::TitlebarPill::Emphasis::Normal);
    QVERIFY(pill.objectName().isEmpty());

    const QColor ground(0, 0, 0);
    QImage img = paintOver(pill, ground);
    // No fill in the middle, a Border outline along the straight top edge.
    QCOMPARE(QColor(img.pixel(40, 12)), ground);
    // Column 40 is the middle of the 80 px width, well away from the rounded corners. The expected
    // colour is blended because Border may be translucent.
    QCOMPARE(QColor(img.pixel(40, 0)), ui::blendOver(ground, QColor(ui::c(Role::Border))));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&pill, &enter);
    img = paintOver(pill, ground);
    QCOMPARE(QColor(img.pixel(40, 12)), ui::blendOver(ground, ui::hoverOverlay()));
    // rgb() reports full alpha on both sides, so only the colour channels are compared.
    QCOMPARE(QColor(img.pixel(40, 0)).rgb(), ui::borderStrong().rgb());
}

void TestPill::titlebarPillAccentAlphas_data()
{
    QTest::addColumn<int>("emphasis");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<int>("edgeAlpha");
    // With the accent's green of 191 over black, alpha 140 gives about 105 and alpha 204 about
    // 153. Hovering makes the outline opaque for every emphasis.
    QTest::newRow("normal") << 0 << false << 140;
    QTest::newRow("normal hovered") << 0 << true << 255;
    QTest::newRow("strong") << 1 << false << 204;
    QTest::newRow("strong hovered") << 1 << true << 255;
    QTest::newRow("breathing at phase 0") << 2 << false << 204;
    QTest::newRow("breathing hovered") << 2 << true << 255;
}

void TestPill::titlebarPillAccentAlphas()
{
    QFETCH(int, emphasis);
    QFETCH(bool, hovered);
    QFETCH(int, edgeAlpha);
    ProbePill pill;
    pill.resize(80, 24);
    const QColor accent(0x3f, 0xbf, 0x56);
    // The second argument is the neutral flag. With false the pill paints in the accent instead of
    // the theme colours checked in titlebarPillRest().
    pill.setAccent(accent, false);
    pill.setEmphasis(ui::TitlebarPill::Emphasis(emphasis));
    // Without the pause the breathing outline could move on from alpha 204 towards opaque before
    // the pixel is read. The normal and strong rows may have no animation, hence the null check.
    if (auto* a = breath(&pill))
        a->pause();  // hold the phase at 0
    if (hovered) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&pill, &enter);
    }
    const QColor ground(0, 0, 0);
    const QImage img = paintOver(pill, ground);
    QColor edge = accent;
    edge.setAlpha(edgeAlpha);
    // The top edge pixel: the outline over the fill over the ground.
    QColor fill(Qt::transparent);
    if (hovered) {
        fill = accent;
        fill.setAlpha(31);
    }
    if (emphasis == 2) {
        QColor b = accent;
        b.setAlpha(10);
        // Without hover there is no fill to blend with, so the breath's own alpha 10 stands alone
        // rather than being mixed into transparent black.
        fill = fill.alpha() ? ui::blendOver(fill, b) : b;
    }
    const QColor under = fill.alpha() ? ui::blendOver(ground, fill) : ground;
    const QColor top(img.pixel(40, 0));
    const QColor want = ui::blendOver(under, edge);
    // Up to 3 steps of difference per channel are allowed, since each layer of the painted and the
    // computed colour is rounded to 8 bits.
    QVERIFY2(qAbs(top.red() - want.red()) <= 3 && qAbs(top.green() - want.green()) <= 3,
             qPrintable(top.name() + " vs " + want.name()));
}

void TestPill::breathingColours()
{
    ProbePill pill;
    pill.resize(80, 24);
    const QColor accent(0xff, 0x9f, 0x45);
    pill.setAccent(accent, false);
    pill.setEmphasis(ui::TitlebarPill::Emphasis::Breathing);
    QVariantAnimation* a = breath(&pill);
    QVERIFY(a);
    // Paused, the animation moves only through setCurrentTime(), which makes the phase exact for
    // each painted sample.
    a->pause();
    const QColor ground(0, 0, 0);
    auto centre = [&] { return QColor(paintOver(pill, ground).pixel(40, 12)); };
    auto top = [&] { return QColor(paintOver(pill, ground).pixel(40, 0)); };
    a->setCurrentTime(0);
    QCOMPARE(pill.breathPhase(), 0.0);
    QColor b10 = accent;
    b10.setAlpha(10);
    QCOMPARE(centre(), ui::blendOver(ground, b10));
    // Half of the 2400 ms loop. Between the bottom and this point the fill grows from alpha 10 to
    // 36 and the outline from 204 to opaque.
    a->setCurrentTime(1200);  // the peak
    QVERIFY(qAbs(pill.breathPhase() - 1.0) < 1e-6);
    QColor b36 = accent;
    b36.setAlpha(36);
    QCOMPARE(centre(), ui::blendOver(ground, b36));
    QColor edge = accent;
    QCOMPARE(top().rgb(), ui::blendOver(ui::blendOver(ground, b36), edge).rgb());

    // Hovered while breathing: the hover fill blended with the breath, opaque.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&pill, &enter);
    QColor hover = accent;
    hover.setAlpha(31);
    // The ground does not enter the expected colour: the hover tint serves as the backdrop for the
    // breath.
    QCOMPARE(centre(), ui::blendOver(hover, b36));
}

void TestPill::hoverHook()
{
    ProbePill pill;  // not shown: only our events reach it
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent() delivers synchronously, so the hook's record can be checked without running the
    // event loop.
    QApplication::sendEvent(&pill, &enter);
    QCOMPARE(pill.calls, QList<bool>{true});
    QVERIFY(pill.hovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&pill, &leave);
    QCOMPARE(pill.calls, (QList<bool>{true, false}));
    QVERIFY(!pill.hovered());
}

void TestPill::breathIsOneSmoothCurve()
{
    ProbePill pill;
    pill.setAccent(QColor(0xff, 0x9f, 0x45), false);
    pill.setEmphasis(ui::TitlebarPill::Emphasis::Breathing);
    QVariantAnimation* a = breath(&pill);
    QVERIFY(a);
    // -1 means the animation repeats until it is stopped.
    QCOMPARE(a->loopCount(), -1);
    QCOMPARE(a->duration(), 2400);  // one full breath per loop
    a->pause();
    // Two loops in 20 ms steps: a sine breath, continuous across the loop change.
    double previous = 0.0;
    for (int t = 0; t <= 4800; t += 20) {
        a->setCurrentTime(t);
        const double phase = pill.breathPhase();
        const double want = (1.0 - std::cos(2.0 * M_PI * (t % 2400) / 2400.0)) / 2.0;
        QVERIFY2(qAbs(phase - want) < 1e-6, qPrintable(QStringLiteral("t=%1 phase=%2").arg(t).arg(phase)));
        // The curve's steepest slope is pi / 2400 per ms, so a 20 ms step moves at most about
        // 0.026. A restart from the wrong end at t=2400 would exceed the bound.
        QVERIFY2(qAbs(phase - previous) < 0.03, qPrintable(QStringLiteral("jump at t=%1").arg(t)));
        previous = phase;
    }
}

void TestPill::breathSampledOverTime()
{
    ProbePill pill;
    pill.resize(80, 24);
    pill.setAccent(QColor(0xff, 0x9f, 0x45), false);
    pill.show();
    QVERIFY(test::waitExposed(&pill));
    // Set after the window is exposed, so the wait for the window takes nothing out of the sampled
    // breath.
    pill.setEmphasis(ui::TitlebarPill::Emphasis::Breathing);
    QVariantAnimation* a = breath(&pill);
    // Sample the running pulse for more than one breath, across a loop change.
    struct Sample {
        int loopTime;
        int loop;
        double phase;
    };
    QList<Sample> samples;
    QElapsedTimer clock;
    clock.start();
    // 3000 ms is one 2400 ms loop plus 600 ms, enough to include a peak and a loop change.
    while (clock.elapsed() < 3000) {
        // qWait() runs the event loop, which the animation needs in order to advance; a plain
        // sleep would freeze the phase.
        QTest::qWait(15);
        // All three values are read without returning to the event loop, so they belong to the
        // same animation step and can be compared exactly.
        samples << Sample{a->currentLoopTime(), a->currentLoop(), pill.breathPhase()};
    }
    // lo and hi start at the opposite ends, so the first sample replaces them.
    double lo = 1.0, hi = 0.0, worstJump = 0.0;
    int rises = 0, falls = 0;
    for (int i = 0; i < samples.size(); ++i) {
        const Sample& s = samples.at(i);
        // Every sample lies on the one breath curve of its loop time, whichever loop.
        const double want = (1.0 - std::cos(2.0 * M_PI * s.loopTime / 2400.0)) / 2.0;
        QVERIFY2(qAbs(s.phase - want) < 1e-6,
                 qPrintable(QStringLiteral("loop %1 at %2 ms: %3").arg(s.loop).arg(s.loopTime).arg(s.phase)));
        lo = qMin(lo, s.phase);
        hi = qMax(hi, s.phase);
        if (i == 0)
            continue;
        const double dv = s.phase - samples.at(i - 1).phase;
        // Tolerates slow machines: on this curve a change of 0.35 takes a gap of at least about
        // 270 ms between two samples.
        worstJump = qMax(worstJump, qAbs(dv));
        (dv > 0 ? rises : falls) += qAbs(dv) > 1e-9 ? 1 : 0;
    }
    QVERIFY(samples.last().loop >= 1);  // a loop change was seen
    // A flicker between the ends would jump by about 1; 15 ms of a sine breath moves < 0.02.
    QVERIFY2(worstJump < 0.35, qPrintable(QString::number(worstJump)));
    // The phase stays above 0.97 for about 133 ms on either side of the peak, and below 0.03 as
    // long around the bottom, so 15 ms sampling has ample chances to meet both.
    QVERIFY2(hi > 0.97 && lo < 0.03, qPrintable(QStringLiteral("%1..%2").arg(lo).arg(hi)));
    // Many small steps both ways show a gradual pulse rather than a switch between two values.
    // Samples with an unchanged phase count as neither.
    QVERIFY(rises > 10 && falls > 10);
}

void TestPill::leavingBreathingStopsAtOnce()
{
    ProbePill pill;
    pill.resize(80, 24);
    pill.setAccent(QColor(0xff, 0x9f, 0x45), false);
    pill.setEmphasis(ui::TitlebarPill::Emphasis::Breathing);
    QVariantAnimation* a = breath(&pill);
    // Reached about 170 ms into the breath. The phase must be clearly off 0 first, or finding 0
    // after the stop would prove nothing.
    QTRY_VERIFY(pill.breathPhase() > 0.05);
    pill.setEmphasis(ui::TitlebarPill::Emphasis::Normal);
    // Checked before the event loop runs again, so setEmphasis() itself has to stop the animation
    // and reset the phase.
    QCOMPARE(a->state(), QAbstractAnimation::Stopped);
    QCOMPARE(pill.breathPhase(), 0.0);
    // Qt steps its running animations every 16 ms: a step still to come
    // would have come by the end of a timer of that length started now.
    QVERIFY(test::deliverPosted());
    QVERIFY(test::timerOfLengthFired(16));
    // Still 0 after pending events and timers have run: no late step may write a phase back into a
    // pill that has left Breathing.
    QCOMPARE(pill.breathPhase(), 0.0);
    // Reused, and it starts again from the bottom of the breath.
    pill.setEmphasis(ui::TitlebarPill::Emphasis::Breathing);
    // The same pointer and a single child show that the stopped animation is kept and restarted,
    // so repeated changes of emphasis don't pile up animations.
    QCOMPARE(breath(&pill), a);
    QCOMPARE(pill.findChildren<QVariantAnimation*>().size(), 1);
    QCOMPARE(a->state(), QAbstractAnimation::Running);
    QVERIFY(pill.breathPhase() < 0.05);
    // Unchanged accent and flag: nothing to repaint; a change is stored.
    pill.setAccent(QColor(0xff, 0x9f, 0x45), false);
    // Only the flag differs from the call before, so a check for changes that looked at the accent
    // alone would miss it.
    pill.setAccent(QColor(0xff, 0x9f, 0x45), true);
    QVERIFY(pill.isNeutral());
}

void TestPill::cleanupTestCase()
{
    // Released here, while the test run is still active, instead of whenever the test object is
    // destroyed.
    m_kit.reset();
}

TESSARY_TEST_MAIN_NOAPP(TestPill)
#include "tst_pill.moc"
