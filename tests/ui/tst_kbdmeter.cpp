// Key chip and level meter: chip sizes, what the painters draw (and do not),
// the lit bars for levels at and around the steps, clamping, signals and
// repaints, the inactive state and mouse transparency.
#include "tests/support/eventorder.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "tests/ui/kitfixture.h"
#include "ui/kbd.h"
#include "ui/levelmeter.h"
#include "ui/palette.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace tessary;
using ui::Kbd;
using ui::LevelMeter;
using ui::Role;

namespace {
// Counts the paint events of the widget it is installed on.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // The event must go on to the widget. Returning true would swallow it, and the widget
        // would not be painted.
        return false;
    }
};
}  // namespace

class TestKbdMeter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void chipSizes_data();
    void chipSizes();
    void chipFontIsSharedAndMonospace();
    void emptyTextDrawsNothing();
    void chipDrawing();
    void textChangeAsksForLayout();
    void litBars_data();
    void litBars();
    void barHeights();
    void setLevelClampsAndSignals();
    void repaintsOnlyOnBarChange();
    void inactive();
    void meterPainting();
    void clicksPassThrough();
    void cleanupTestCase();

private:
    // Held for the whole run: made before the first test creates a widget and released after the
    // last one.
    std::unique_ptr<test::KitApp> m_kit;
};

void TestKbdMeter::initTestCase()
{
    m_kit = std::make_unique<test::KitApp>("tst_kbdmeter");
}

void TestKbdMeter::chipSizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one letter") << QStringLiteral("i");
    QTest::newRow("shortcut") << QStringLiteral("Ctrl+Shift+F6");
}

void TestKbdMeter::chipSizes()
{
    QFETCH(QString, text);
    // The expected width is measured with the chip's own font, so the test does not depend on
    // which font the machine supplies.
    const int advance = QFontMetrics(Kbd::chipFont()).horizontalAdvance(text);
    // The chip is 10 px wider than its text but at least 20 px, and 20 px high. An advance of 7
    // would give 17 and is raised to 20; an advance of 80 gives 90.
    QCOMPARE(Kbd::chipSize(text), QSize(qMax(20, advance + 10), 20));
    if (text.size() <= 1)
        QCOMPARE(Kbd::chipSize(text).width(), 20);
    Kbd k(text);
    QCOMPARE(k.sizeHint(), Kbd::chipSize(text));
    QCOMPARE(k.minimumSizeHint(), k.sizeHint());
    QCOMPARE(k.objectName(), QStringLiteral("TvKbd"));
    QCOMPARE(k.focusPolicy(), Qt::NoFocus);
    QCOMPARE(k.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

void TestKbdMeter::chipFontIsSharedAndMonospace()
{
    const QFont& a = Kbd::chipFont();
    const QFont& b = Kbd::chipFont();
    // The addresses are compared, not the values: each call must return the same object.
    QCOMPARE(&a, &b);
    QCOMPARE(a.pixelSize(), 11);
    const QFontMetrics fm(a);
    // The narrowest and the widest letter take the same room only in a fixed-width font.
    QCOMPARE(fm.horizontalAdvance(QLatin1Char('i')), fm.horizontalAdvance(QLatin1Char('W')));
}

void TestKbdMeter::emptyTextDrawsNothing()
{
    QImage img(40, 20, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    Kbd::paintChip(&p, img.rect(), QString());
    Kbd::paintChipOnSolid(&p, img.rect(), QString(), Qt::white);
    // Here there is a text but no painter. The call must simply return.
    Kbd::paintChip(nullptr, img.rect(), QStringLiteral("A"));
    // The painter has to let go of the image before its pixels are read.
    p.end();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            QCOMPARE(qAlpha(img.pixel(x, y)), 0);
}

void TestKbdMeter::chipDrawing()
{
    const QString text = QStringLiteral("F6");
    const QSize size = Kbd::chipSize(text);
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(QFont());  // the painter's own font is not touched
    const QFont before = p.font();
    Kbd::paintChip(&p, img.rect(), text);
    QCOMPARE(p.font(), before);
    p.end();
    // Fill inside, the heavy edge along the bottom, clear corners.
    QCOMPARE(QColor(img.pixel(3, size.height() / 2)).rgb(), ui::c(Role::SurfaceOverlay).rgb());
    // The bottom row, away from the corners, shows the edge colour alone.
    QCOMPARE(QColor(img.pixel(size.width() / 2, size.height() - 1)).rgb(), ui::borderStrong().rgb());
    QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
    // One pixel in exactly the text colour is enough. The top and bottom three rows are left out
    // so that the chip's edges cannot count as text.
    bool hasInk = false;
    for (int x = 0; x < size.width(); ++x)
        for (int y = 3; y < size.height() - 3; ++y)
            hasInk = hasInk || QColor(img.pixel(x, y)).rgb() == ui::c(Role::TextSecondary).rgb();
    QVERIFY(hasInk);

    // On a solid fill: black at alpha 36 over the fill.
    QImage solid(size, QImage::Format_RGB32);
    // An opaque background, so the translucent chip fill can be compared as a finished colour.
    // Black at alpha 36 leaves 219 / 255 of each channel: 0xc7, which is 199, ends near 171.
    solid.fill(QColor(0xc7, 0x75, 0x2c));
    QPainter q(&solid);
    Kbd::paintChipOnSolid(&q, solid.rect(), text, QColor(0xff, 0xf8, 0xf0));
    q.end();
    const QColor inside(solid.pixel(3, size.height() / 2));
    QCOMPARE(inside, ui::blendOver(QColor(0xc7, 0x75, 0x2c), QColor(0, 0, 0, 36)));
}

void TestKbdMeter::textChangeAsksForLayout()
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // The layout hands the chip to the host as its parent, so the host deletes it.
    auto* k = new Kbd(QStringLiteral("A"));
    layout->addWidget(k);
    host.show();
    QVERIFY(test::waitExposed(&host));
    const int narrow = k->width();
    k->setText(QStringLiteral("Ctrl+Alt+A"));
    // The size hint follows the text at once. The width changes only when the layout has run in
    // the event loop, which is why the next check waits.
    QVERIFY(k->sizeHint().width() > narrow);
    QTRY_COMPARE(k->width(), k->sizeHint().width());
}

// The rows fit level * 8 rounded up and kept within 0 to 8. 0.125 is exactly 1, 0.1251 gives
// 1.0008 and so 2, and 0.9 gives 7.2 and so 8. Any level above zero lights at least one bar.
void TestKbdMeter::litBars_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("lit");
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("tiny") << 0.0001 << 1;
    QTest::newRow("0.125") << 0.125 << 1;
    QTest::newRow("0.1251") << 0.1251 << 2;
    QTest::newRow("0.5") << 0.5 << 4;
    QTest::newRow("0.875") << 0.875 << 7;
    QTest::newRow("0.9") << 0.9 << 8;
    QTest::newRow("1") << 1.0 << 8;
    QTest::newRow("above") << 3.0 << 8;
    QTest::newRow("negative") << -0.5 << 0;
}

void TestKbdMeter::litBars()
{
    QFETCH(double, level);
    QFETCH(int, lit);
    LevelMeter m;
    // An inactive meter lights nothing, so it must be switched on before the level means anything
    // to litBars().
    m.setActive(true);
    m.setLevel(level);
    QCOMPARE(m.litBars(), lit);
}

void TestKbdMeter::barHeights()
{
    const QList<int> expected{5, 6, 8, 9, 11, 12, 13, 15};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(LevelMeter::barHeight(i), expected.at(i));
    LevelMeter m;
    // Bars start every 7 px, so the eighth starts at 49 and 53 leaves it 4 px. The height of 16
    // holds the tallest bar of 15.
    QCOMPARE(m.sizeHint(), QSize(53, 16));
    QCOMPARE(m.minimumSizeHint(), QSize(53, 16));
    QCOMPARE(m.objectName(), QStringLiteral("LevelMeter"));
    QCOMPARE(m.focusPolicy(), Qt::NoFocus);
}

void TestKbdMeter::setLevelClampsAndSignals()
{
    LevelMeter m;
    m.setActive(true);
    QSignalSpy spy(&m, &LevelMeter::levelChanged);
    m.setLevel(0.5);
    QCOMPARE(spy.size(), 1);
    // Not a number is stored as 0. That differs from 0.5, so it is signalled.
    m.setLevel(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.last().first().toDouble(), 0.0);
    QCOMPARE(m.level(), 0.0);
    m.setLevel(2.0);
    QCOMPARE(spy.size(), 3);
    // The signal carries the clamped value and not the 2.0 passed in.
    QCOMPARE(spy.last().first().toDouble(), 1.0);
    // Equal to the stored level after clamping, so no signal.
    m.setLevel(1.0);
    QCOMPARE(spy.size(), 3);
    // Stored and signalled while inactive too, though nothing lights.
    m.setActive(false);
    // Switching off has set the level to 0 without a signal, so 0.7 is a change and gives the
    // fourth one.
    m.setLevel(0.7);
    QCOMPARE(spy.size(), 4);
    QCOMPARE(m.level(), 0.7);
    QCOMPARE(m.litBars(), 0);
}

void TestKbdMeter::repaintsOnlyOnBarChange()
{
    LevelMeter m;
    m.setActive(true);
    m.show();
    QVERIFY(test::waitExposed(&m));
    PaintCounter counter;
    m.installEventFilter(&counter);
    // A repaint asked for is posted: once what was posted before has been
    // delivered, a repaint the level asked for has been painted.
    QVERIFY(test::deliverPosted());
    // Drops the paints caused by showing the window.
    counter.paints = 0;
    // 0.51 * 8 = 4.08, which rounds up to 5 bars.
    m.setLevel(0.51);  // 4 -> 5 bars
    QTRY_VERIFY(counter.paints > 0);
    QVERIFY(test::deliverPosted());
    counter.paints = 0;
    // 0.52 and 0.53 give 4.16 and 4.24, so the picture stays the same.
    m.setLevel(0.52);  // still 5
    m.setLevel(0.53);
    // A repaint would only be waiting in the queue at this point. Without delivering it, the count
    // of 0 would prove nothing.
    QVERIFY(test::deliverPosted());
    QCOMPARE(counter.paints, 0);
}

void TestKbdMeter::inactive()
{
    LevelMeter m;
    m.setActive(true);
    m.setLevel(0.6);
    // Attached after the level is set, so it records only what switching off does.
    QSignalSpy spy(&m, &LevelMeter::levelChanged);
    // Switching off resets the level to 0 silently.
    m.setActive(false);
    QCOMPARE(m.level(), 0.0);
    QCOMPARE(spy.size(), 0);
    QCOMPARE(m.litBars(), 0);
    // The stored level is already 0, so setting it again is no change.
    m.setLevel(0.0);
    QCOMPARE(spy.size(), 0);
}

void TestKbdMeter::meterPainting()
{
    LevelMeter m;
    m.resize(53, 16);
    m.setActive(true);
    m.setLevel(0.75);  // six bars: five green, one amber
    QImage img(53, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // Only the meter's own painting is drawn, without the window background. The gaps stay
    // transparent and can be tested by their alpha.
    m.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    // Two pixels in from the left of a bar, clear of its edges. Row 15 is the lowest and is
    // covered by every bar.
    const auto at = [&](int bar, int y) { return QColor(img.pixel(7 * bar + 2, y)); };
    QCOMPARE(at(0, 15).rgb(), ui::c(Role::Success).rgb());
    QCOMPARE(at(4, 15).rgb(), ui::c(Role::Success).rgb());
    QCOMPARE(at(5, 15).rgb(), ui::c(Role::Warning).rgb());
    QCOMPARE(at(6, 15).rgb(), ui::borderStrong().rgb());
    // Bars are bottom-aligned at their own heights, with gaps between them.
    QCOMPARE(qAlpha(img.pixel(2, 16 - 5 - 1)), 0);
    // Column 5 lies between the first bar, which ends before it, and the second, which starts at
    // 7.
    QCOMPARE(qAlpha(img.pixel(5, 15)), 0);
    // The last bar is 15 high, so its top row is 1. It is unlit at this level but still painted.
    QCOMPARE(qAlpha(img.pixel(7 * 7 + 2, 16 - 15)), 255);
    // Inactive: every bar unlit and dimmed.
    m.setActive(false);
    // The dimmed bars are translucent and would mix with the earlier picture if it were not
    // cleared.
    img.fill(Qt::transparent);
    m.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(qAlpha(img.pixel(2, 15)), qRound(255 * 0.55));
}

void TestKbdMeter::clicksPassThrough()
{
    QWidget host;
    host.resize(100, 40);
    auto* below = new QPushButton(&host);
    below->setGeometry(0, 0, 100, 40);
    // Created after the button, so it lies on top of it.
    auto* meter = new LevelMeter(&host);
    meter->setGeometry(10, 10, 53, 16);
    host.show();
    QVERIFY(test::waitExposed(&host));
    QVERIFY(meter->testAttribute(Qt::WA_TransparentForMouseEvents));
    QSignalSpy clicked(below, &QPushButton::clicked);
    // The click goes to the window, not to a widget, so that Qt looks for the target itself. The
    // point (30, 18) is inside the meter, which covers 10 to 62 across and 10 to 25 down.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(30, 18));
    QTRY_COMPARE(clicked.size(), 1);
}

void TestKbdMeter::cleanupTestCase()
{
    // Releases it while Qt Test is still running and does not leave it to the destructor of the
    // test object.
    m_kit.reset();
}

TESSARY_TEST_MAIN_NOAPP(TestKbdMeter)
#include "tst_kbdmeter.moc"
