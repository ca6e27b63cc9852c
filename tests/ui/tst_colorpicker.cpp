// Colour picker: start colour and answers, the alpha kept without the opacity
// row, hex typing, pad and strip picking, the opacity row, keys, placement,
// theme changes with swatches kept, dragging by the top strip, and the
// eyedropper taking the screen pixel under a real click (not the dialog's own).
#include "tests/support/screensettle.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "tests/ui/kitfixture.h"
#include "ui/colorpickerdialog.h"
#include "ui/palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace tessary;
using ui::Role;

namespace {

// Found by its exact size, so a change of the pad's size in the dialog needs the same change here,
// or the tests below get a null pointer. The first match wins; structure() checks that the pad,
// the strip and the preview can be found.
QWidget* pad(ColorPickerDialog& d)
{
    for (QWidget* w : d.findChildren<QWidget*>())
        if (w->size() == QSize(240, 180))
            return w;
    return nullptr;
}

// As tall as the pad, so only the width of 22 tells the two apart.
QWidget* strip(ColorPickerDialog& d)
{
    for (QWidget* w : d.findChildren<QWidget*>())
        if (w->size() == QSize(22, 180))
            return w;
    return nullptr;
}

// The label that shows the old and the new colour. The tests read it through its style sheet
// gradient and its accessible name, not through drawn pixels.
QLabel* preview(ColorPickerDialog& d)
{
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->size() == QSize(64, 158))
            return l;
    return nullptr;
}

// Finds the percent label by its text, so it is for dialogs built with the opacity row.
// opacityRow() looks it up once and keeps the pointer while the text changes.
QLabel* alphaValue(ColorPickerDialog& d)
{
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->text().endsWith(QLatin1Char('%')))
            return l;
    return nullptr;
}

// Sorted by x, so an index means the place counted from the left, whatever order the buttons were
// created in. The tests rely on these places: 0 is brand orange, 4 info blue, 5 AI purple, 6 the
// primary text colour, 8 white and 9 black.
QList<QPushButton*> swatches(ColorPickerDialog& d)
{
    QList<QPushButton*> out;
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->size() == QSize(20, 20))
            out << b;
    std::sort(out.begin(), out.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return out;
}

QLineEdit* hexField(ColorPickerDialog& d)
{
    return d.findChild<QLineEdit*>(QStringLiteral("CpHex"));
}

// Delivers the event straight to the widget and returns once it is handled, so it also works on a
// dialog that was never shown. `local` may lie outside the widget, which is how the clamping is
// tested. `button` is the one that caused the event and `buttons` the ones held, so a move passes
// NoButton and the held button.
void mouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// Runs `act` on the modal picker once it is up.
void whenShown(std::function<void(ColorPickerDialog*)> act)
{
    // pick() does not return until the dialog is closed, so the action has to be queued before the
    // call. The timer then ticks inside the modal event loop. `act` is captured by value because
    // this function has returned by then.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Null while no modal widget is up or when it is another kind of dialog; the next tick
        // tries again.
        if (auto* d = qobject_cast<ColorPickerDialog*>(QApplication::activeModalWidget())) {
            if (!d->isVisible())
                return;
            // Stopped before `act` runs: an action may spin an event loop of its own, as the
            // eyedropper does, and a further tick would run it a second time. The timer has no
            // parent and frees itself, deferred because this is its own signal handler.
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

// A plain window of one colour.
struct Plate : QWidget {
    explicit Plate(const QColor& color)
    {
        // Without a frame the given geometry is filled by the colour right up to its edges.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setAutoFillBackground(true);
        QPalette p = palette();
        // The automatic background fill takes its colour from the Window role of the palette.
        p.setColor(QPalette::Window, color);
        setPalette(p);
    }
};

}  // namespace

// Qt Test runs the slots in the order declared here, between initTestCase() and cleanupTestCase(),
// and runs hexTyping() once for each row of hexTyping_data(). Each test builds its own dialog,
// directly or through pick(). The theme, the language and the screen grabber are shared by the
// whole process, so a test that changes one puts it back at its end.
class TestColorPicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void structure();
    void invalidStartsWhiteAndCancelAnswersInvalid();
    void acceptAnswersCurrentWithAlpha();
    void escapeRejectsEnterAccepts();
    void alphaKeptWithoutSlider();
    void hexTyping_data();
    void hexTyping();
    void stripThenPad();
    void padPressAnyButtonMoveNeedsLeft();
    void opacityRow();
    void swatchKeepsAlpha();
    void largerThanTheScreen();
    void centresOnTheOwner();
    void themeChangeKeepsSwatches();
    void dragsByTheTopStrip();
    void eyedropperTakesTheScreenPixel();
    void eyedropperGoesThroughTheHook();
    void eyedropperInsideTheModalPick();
    void eyedropperEscapeKeepsTheColour();
    void englishTexts();
    void cleanupTestCase();

private:
    // Lives from initTestCase() to cleanupTestCase(), so the dialogs are created and destroyed
    // while it exists.
    std::unique_ptr<test::KitApp> m_kit;
};

void TestColorPicker::initTestCase()
{
    m_kit = std::make_unique<test::KitApp>("tst_colorpicker");
}

// Checks names, texts and sizes on a dialog that is never shown, so the constructor alone must
// have settled the geometry, down to the swatches and the pad.
void TestColorPicker::structure()
{
    // The arguments are the start colour, the owner, the title and whether there is an opacity
    // row. An empty title gives the default one checked below.
    ColorPickerDialog d(QColor(0x12, 0x34, 0x56), nullptr, QString(), false);
    QCOMPARE(d.objectName(), QStringLiteral("ColorPickerDialog"));
    QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(d.windowModality(), Qt::ApplicationModal);
    QCOMPARE(d.findChild<QLabel*>(QStringLiteral("CpBarText"))->text(), QStringLiteral("选择颜色"));
    auto* bar = d.findChild<QFrame*>(QStringLiteral("CpBar"));
    QCOMPARE(bar->height(), 36);
    auto* close = d.findChild<QToolButton*>(QStringLiteral("TitleClose"));
    QCOMPARE(close->size(), QSize(40, 36));
    QCOMPARE(close->text(), QString(QChar(0x2715)));
    QCOMPARE(close->accessibleName(), QStringLiteral("关闭"));
    QVERIFY(pad(d) && strip(d) && preview(d));
    QCOMPARE(pad(d)->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(strip(d)->cursor().shape(), Qt::UpArrowCursor);
    QCOMPARE(hexField(d)->text(), QStringLiteral("#123456"));
    QCOMPARE(hexField(d)->width(), 110);
    // With the last argument false no slider is created at all, rather than a hidden one.
    QVERIFY(!d.findChild<QSlider*>());
    auto* dropper = d.findChild<QPushButton*>(QStringLiteral("CpDropper"));
    QCOMPARE(dropper->toolTip(), QStringLiteral("点一下，然后在屏幕任意处再点一下取那里的颜色"));
    QVERIFY(!dropper->icon().isNull());
    QVERIFY(d.findChild<QPushButton*>(QStringLiteral("PrimaryBtn"))->isDefault());
    QCOMPARE(d.size(), d.sizeHint());
    // Equal minimum and maximum sizes keep the user from resizing the dialog.
    QCOMPARE(d.minimumSize(), d.maximumSize());

    const auto sw = swatches(d);
    QCOMPARE(sw.size(), 10);
    QCOMPARE(sw.first()->toolTip(), QStringLiteral("品牌橙 · #C7752C"));
    QCOMPARE(sw.first()->accessibleName(), QStringLiteral("品牌橙"));
    // The border's 0.149 is an alpha of 38 out of 255, written with three decimals.
    QCOMPARE(sw.first()->styleSheet(),
             QStringLiteral("QPushButton{background:#c7752c;border:1px solid rgba(0,0,0,0.149);border-radius:4px;}"));
    QCOMPARE(sw.at(8)->toolTip(), QStringLiteral("白 · #FFFFFF"));
    QCOMPARE(sw.at(9)->toolTip(), QStringLiteral("黑 · #000000"));
    // Nothing has been picked yet, so old and new are the same colour.
    QCOMPARE(preview(d)->accessibleName(), QStringLiteral("原 #123456，新 #123456"));
    // The colour #123456 is 18, 52, 86 in decimal. The stops at 0.499 and 0.5 lie so close that
    // the old and the new half meet in a hard edge instead of blending.
    QVERIFY(preview(d)->styleSheet().contains(
        QStringLiteral("stop:0 rgba(18,52,86,1.000),stop:0.499 rgba(18,52,86,1.000),stop:0.5 rgba(18,52,86,1.000)")));

    // An invalid start colour is accepted here too, and a given title replaces the default.
    ColorPickerDialog titled(QColor(), nullptr, QStringLiteral("水印颜色"), true);
    QCOMPARE(titled.findChild<QLabel*>(QStringLiteral("CpBarText"))->text(), QStringLiteral("水印颜色"));
}

void TestColorPicker::invalidStartsWhiteAndCancelAnswersInvalid()
{
    // Filled from inside pick(), while this function is still on the stack, so capturing it by
    // reference is fine.
    QColor seen;
    whenShown([&](ColorPickerDialog* d) {
        seen = d->currentColor();
        d->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    // The dialog shows white for an invalid start, but cancelling must answer an invalid colour
    // and not that white, so a caller can tell a cancel from a choice.
    const QColor answer = ColorPickerDialog::pick(QColor(), nullptr);
    QCOMPARE(seen, QColor(Qt::white));
    QVERIFY(!answer.isValid());

    // The close button in the bar counts as a cancel as well; the valid start colour is not handed
    // back.
    whenShown([](ColorPickerDialog* d) { d->findChild<QToolButton*>(QStringLiteral("TitleClose"))->click(); });
    QVERIFY(!ColorPickerDialog::pick(QColor(Qt::red), nullptr).isValid());
}

void TestColorPicker::acceptAnswersCurrentWithAlpha()
{
    whenShown([](ColorPickerDialog* d) {
        swatches(*d).at(4)->click();  // info blue
        d->findChild<QPushButton*>(QStringLiteral("PrimaryBtn"))->click();
    });
    // The swatch supplies red, green and blue while the alpha of 77 comes from the start colour.
    // The comparison covers alpha, so losing it on either the click or the accept fails here.
    const QColor answer = ColorPickerDialog::pick(QColor(10, 20, 30, 77), nullptr);
    QColor want = ui::c(Role::Info);
    want.setAlpha(77);
    QCOMPARE(answer, want);
}

void TestColorPicker::escapeRejectsEnterAccepts()
{
    // Escape goes to the dialog itself, and the answer must be invalid although the start colour
    // was valid.
    whenShown([](ColorPickerDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    QVERIFY(!ColorPickerDialog::pick(QColor(Qt::red), nullptr).isValid());
    // Return goes to the hex field instead, since that is where a user may be typing. It must
    // accept the dialog, and with nothing changed the start colour comes back.
    whenShown([](ColorPickerDialog* d) { QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("CpHex")), Qt::Key_Return); });
    QCOMPARE(ColorPickerDialog::pick(QColor(Qt::red), nullptr), QColor(Qt::red));
}

// Goes through the ways of changing the colour one after another: swatch, pad, strip and hex
// field. Each may replace the colour but must leave the alpha of 100 alone, as there is no slider
// to set it back with.
void TestColorPicker::alphaKeptWithoutSlider()
{
    ColorPickerDialog d(QColor(200, 100, 50, 100), nullptr, QString(), false);
    swatches(d).at(1)->click();
    QCOMPARE(d.currentColor().alpha(), 100);
    mouse(pad(d), QEvent::MouseButtonPress, QPoint(100, 50), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(d.currentColor().alpha(), 100);
    mouse(strip(d), QEvent::MouseButtonPress, QPoint(10, 90), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(d.currentColor().alpha(), 100);
    // The selection makes the typed text replace the old one. On the way "#00f" is already a valid
    // three digit colour, so the dialog passes through blue before the last digit makes it green.
    hexField(d)->selectAll();
    QTest::keyClicks(hexField(d), QStringLiteral("#00ff00"));
    QCOMPARE(d.currentColor(), QColor(0, 255, 0, 100));
}

void TestColorPicker::hexTyping_data()
{
    // The columns are the keys typed, the colour expected afterwards and the text expected to be
    // left in the field.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("shown");
    QTest::newRow("three digits, no #") << QStringLiteral("abc") << QStringLiteral("#aabbcc") << QStringLiteral("abc");
    // The field keeps the case as typed, while QColor::name() answers in lower case.
    QTest::newRow("six digits") << QStringLiteral("#1A2b3C") << QStringLiteral("#1a2b3c") << QStringLiteral("#1A2b3C");
    // Typed key by key: "123" on the way is valid, four and five digits change nothing.
    QTest::newRow("five digits") << QStringLiteral("12345") << QStringLiteral("#112233") << QStringLiteral("12345");
    QTest::newRow("four digits") << QStringLiteral("1234") << QStringLiteral("#112233") << QStringLiteral("1234");
    // Three digits are never reached, so the grey the dialog started with stays.
    QTest::newRow("two digits") << QStringLiteral("#12") << QStringLiteral("#808080") << QStringLiteral("#12");
    // The letters do not get into the field at all, so both the text and the colour stay as they
    // were after clearing.
    QTest::newRow("not hex is refused") << QStringLiteral("zz") << QStringLiteral("#808080") << QString();
    // The seventh digit is dropped. The colour goes from #112233 at "123" to #123456 at the sixth
    // digit.
    QTest::newRow("too long is cut") << QStringLiteral("1234567") << QStringLiteral("#123456") << QStringLiteral("123456");
}

void TestColorPicker::hexTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, colour);
    QFETCH(QString, shown);
    ColorPickerDialog d(QColor(0x80, 0x80, 0x80), nullptr, QString(), false);
    // Emptying the field must not change the colour: the rows without a valid entry still expect
    // the start grey.
    hexField(d)->clear();
    QTest::keyClicks(hexField(d), typed);
    QCOMPARE(d.currentColor().name(), colour);
    QCOMPARE(hexField(d)->text(), shown);
}

void TestColorPicker::stripThenPad()
{
    ColorPickerDialog d(QColor(0xff, 0x80, 0x00), nullptr, QString(), false);
    mouse(strip(d), QEvent::MouseButtonPress, QPoint(10, 400), Qt::LeftButton, Qt::LeftButton);  // clamped to the bottom
    // The strip is 180 high, so y = 400 counts as its last row, where the value is 0.
    QCOMPARE(d.currentColor().value(), 0);
    QCOMPARE(d.currentColor().name(), QStringLiteral("#000000"));
    mouse(pad(d), QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton, Qt::LeftButton);
    // At value 0 any hue and saturation is plain black, so a pad press lifts the value to 1 to
    // keep the picked hue and saturation alive. The corner (0, 0) is hue 0 at full saturation.
    QCOMPARE(d.currentColor().value(), 1);
    QCOMPARE(d.currentColor().hsvSaturation(), 255);
    // Dragging the strip up to the top gives full value at the pad's hue.
    mouse(strip(d), QEvent::MouseButtonPress, QPoint(10, -20), Qt::LeftButton, Qt::LeftButton);
    // y = -20 is clamped to the top row, value 255. Together with hue 0 and saturation 255 from
    // the pad press this is pure red; had the pad press been lost in black, it would not be.
    QCOMPARE(d.currentColor(), QColor::fromHsv(0, 255, 255));
    QCOMPARE(hexField(d)->text(), QStringLiteral("#FF0000"));
}

void TestColorPicker::padPressAnyButtonMoveNeedsLeft()
{
    ColorPickerDialog d(QColor(Qt::white), nullptr, QString(), false);
    QWidget* p = pad(d);
    // The last pixel of the 240 by 180 pad: saturation is 255 - 179 * 255 / 179 = 0 and hue is 239
    // * 359 / 239 = 359. A press picks with any button, here the right one.
    mouse(p, QEvent::MouseButtonPress, QPoint(239, 179), Qt::RightButton, Qt::RightButton);
    QCOMPARE(d.currentColor().hsvSaturation(), 0);
    QCOMPARE(d.currentColor().hsvHue(), 359);  // the last column
    mouse(p, QEvent::MouseButtonPress, QPoint(120, 0), Qt::RightButton, Qt::RightButton);
    const QColor afterRight = d.currentColor();
    // Integer division: 120 * 359 / 239 is 180.
    QCOMPARE(afterRight.hsvHue(), 120 * 359 / 239);
    // With only the right button held, a move is ignored and the colour of the press stays.
    mouse(p, QEvent::MouseMove, QPoint(30, 90), Qt::NoButton, Qt::RightButton);
    QCOMPARE(d.currentColor(), afterRight);
    mouse(p, QEvent::MouseMove, QPoint(30, 90), Qt::NoButton, Qt::LeftButton);
    // The same move with the left button held picks: hue 30 * 359 / 239 = 45, and saturation 255 -
    // 90 * 255 / 179 = 255 - 128 = 127.
    QCOMPARE(d.currentColor().hsvHue(), 30 * 359 / 239);
    QCOMPARE(d.currentColor().hsvSaturation(), 255 - 90 * 255 / 179);
}

void TestColorPicker::opacityRow()
{
    ColorPickerDialog d(QColor(10, 20, 30, 255), nullptr, QString(), true);
    auto* slider = d.findChild<QSlider*>();
    QVERIFY(slider);
    QCOMPARE(slider->maximum(), 255);
    QCOMPARE(slider->width(), 200);
    QCOMPARE(slider->value(), 255);
    QLabel* value = alphaValue(d);
    QCOMPARE(value->text(), QStringLiteral("100%"));
    // The old half of the preview as it must stay while the slider moves.
    const QString oldHalf = QStringLiteral("stop:0 rgba(10,20,30,1.000),stop:0.499 rgba(10,20,30,1.000)");
    slider->setValue(128);
    // 128 of 255 is 50.2 percent, shown without decimals. The same ratio appears as 0.502 in the
    // preview's new half below.
    QCOMPARE(value->text(), QStringLiteral("50%"));
    QCOMPARE(d.currentColor().alpha(), 128);
    QVERIFY(preview(d)->styleSheet().contains(oldHalf));
    QVERIFY(preview(d)->styleSheet().contains(QStringLiteral("stop:0.5 rgba(10,20,30,0.502),stop:1 rgba(10,20,30,0.502)")));
    slider->setValue(0);
    QCOMPARE(value->text(), QStringLiteral("0%"));
    // The alpha of a swatch pick stays the slider's.
    swatches(d).at(9)->click();
    // Swatch 9 is black. A click on it must not make the colour opaque again, even from alpha 0.
    QCOMPARE(d.currentColor(), QColor(0, 0, 0, 0));
    QCOMPARE(slider->value(), 0);
}

// The picked swatch has to reach the colour, the hex text and the preview together. The preview's
// old colour stays the start colour.
void TestColorPicker::swatchKeepsAlpha()
{
    ColorPickerDialog d(QColor(1, 2, 3, 40), nullptr, QString(), false);
    swatches(d).at(0)->click();
    QCOMPARE(d.currentColor(), QColor(0xc7, 0x75, 0x2c, 40));
    QCOMPARE(hexField(d)->text(), QStringLiteral("#C7752C"));
    // The spoken text gives red, green and blue only; the alpha of 40 does not appear in it.
    QCOMPARE(preview(d)->accessibleName(), QStringLiteral("原 #010203，新 #C7752C"));
}

void TestColorPicker::largerThanTheScreen()
{
    ColorPickerDialog d(QColor(Qt::red), nullptr, QString(), false);
    // Meant to exceed the available screen area both ways, so that no position can fit the whole
    // dialog.
    d.setFixedSize(5000, 4000);
    d.centerOnOwnerWindow(nullptr);
    // When the dialog cannot fit, its top left corner wins and the far edges run off, which keeps
    // the bar with the close button in view. Without an owner the primary screen is used.
    QCOMPARE(d.pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
}

void TestColorPicker::centresOnTheOwner()
{
    QWidget owner;
    owner.setGeometry(300, 200, 800, 600);
    owner.show();
    QVERIFY(test::waitExposed(&owner));
    ColorPickerDialog d(QColor(Qt::red), &owner, QString(), false);
    // The constructor has already placed the dialog, since neither show() nor
    // centerOnOwnerWindow() has been called here. The owner's frame counts, not just its client
    // area.
    const QPoint want = owner.frameGeometry().center() - d.rect().center();
    QCOMPARE(d.pos(), want);
    // Near the screen edge the dialog is clamped onto the screen.
    owner.move(-700, -500);
    // The move goes through the window system and may take effect later, so the test waits for it.
    // The owner's centre is then near x = -300 and y = -200, and a dialog merely centred there
    // would start off the screen.
    QTRY_VERIFY_WITH_TIMEOUT(owner.frameGeometry().left() < 0, test::windowWaitMs());
    d.centerOnOwnerWindow(&owner);
    const QRect avail = owner.screen()->availableGeometry();
    QVERIFY(d.x() >= avail.left() && d.y() >= avail.top());
}

void TestColorPicker::themeChangeKeepsSwatches()
{
    ColorPickerDialog d(QColor(Qt::red), nullptr, QString(), false);
    QVERIFY(d.styleSheet().contains(QStringLiteral("QDialog#ColorPickerDialog{background-color:%1;").arg(ui::Color::SurfaceBase.name())));
    // Read before the switch, because the palette name follows the theme and the swatch is
    // expected to keep this value.
    const QString text1Before = ui::Color::TextPrimary.name();
    // The dialog is already built, so the sheets checked next must come from restyling it in
    // place.
    test::KitApp::setDark(false);
    QVERIFY(d.styleSheet().contains(QStringLiteral("QDialog#ColorPickerDialog{background-color:#ffffff;")));
    QVERIFY(d.styleSheet().contains(QStringLiteral("QLineEdit#CpHex{background-color:#ffffff;")));
    QVERIFY(d.styleSheet().contains(QStringLiteral("color:#ffffff;border:1px solid #c7752c")));  // on-brand is white here
    QVERIFY(!d.styleSheet().contains(QLatin1Char('@')));
    // Swatches keep the colours of the dark mode they were built in.
    QCOMPARE(swatches(d).at(6)->toolTip(), QStringLiteral("主文字色 · %1").arg(text1Before.toUpper()));
    QVERIFY(swatches(d).at(3)->styleSheet().contains(ui::Color::DangerV2.name()));
    // Back to dark, which the first check of this test and the other tests start from.
    test::KitApp::setDark(true);
}

void TestColorPicker::dragsByTheTopStrip()
{
    ColorPickerDialog d(QColor(Qt::red), nullptr, QString(), false);
    d.move(100, 100);
    const QPoint top = d.frameGeometry().topLeft();
    // 10 pixels down, which is inside the bar of height 36.
    const QPoint grip = top + QPoint(50, 10);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 10), QPointF(grip), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &press);
    // The dialog follows the global pointer position. From (100, 100) the grip is at (150, 110);
    // the pointer goes to (190, 140) and the dialog with it to (140, 130).
    QMouseEvent move(QEvent::MouseMove, QPointF(90, 40), QPointF(grip + QPoint(40, 30)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &move);
    QCOMPARE(d.frameGeometry().topLeft(), top + QPoint(40, 30));
    // Ends the first drag, so that the second press is judged on its own.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(90, 40), QPointF(grip + QPoint(40, 30)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &release);
    // A press below the strip does not drag.
    const QPoint now = d.frameGeometry().topLeft();
    // 100 pixels down is well below the 36 pixel bar, so the same kind of move must leave the
    // dialog where it is.
    const QPoint low = now + QPoint(50, 100);
    QMouseEvent press2(QEvent::MouseButtonPress, QPointF(50, 100), QPointF(low), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &press2);
    QMouseEvent move2(QEvent::MouseMove, QPointF(80, 130), QPointF(low + QPoint(30, 30)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &move2);
    QCOMPARE(d.frameGeometry().topLeft(), now);
}

void TestColorPicker::eyedropperTakesTheScreenPixel()
{
    // A green plate under the dialog; the click lands on a spot the dialog covered.
    const QColor plateColour(0x12, 0xab, 0x34);
    Plate plate(plateColour);
    // Covers the whole primary screen, so whatever spot the dialog uncovers shows the plate.
    plate.setGeometry(QGuiApplication::primaryScreen()->geometry());
    plate.show();
    QVERIFY(test::waitExposed(&plate));
    ColorPickerDialog d(QColor(10, 20, 30, 90), &plate, QString(), false);
    d.show();
    QVERIFY(test::waitExposed(&d));
    test::paintedOnServer(&d);  // the screen holds the dialog as drawn
    // Halfway across and 30 pixels above the bottom edge of the dialog.
    const QPoint spot = d.mapToGlobal(QPoint(d.width() / 2, d.height() - 30));
    QVERIFY(d.frameGeometry().contains(spot));
    // The dialog's own pixel at that spot is not the plate's.
    const QImage before = QGuiApplication::primaryScreen()->grabWindow(0, spot.x(), spot.y(), 1, 1).toImage();
    // Without this check the final colour would prove nothing: the spot has to look different
    // while the dialog still covers it.
    QVERIFY(before.pixelColor(0, 0).rgb() != plateColour.rgb());

    bool hiddenWhileWaiting = true;
    // The click on the dropper below returns only when the pick is over, so the real mouse click
    // is queued first. The delay leaves time for the dialog to hide and for the pick to start.
    QTimer::singleShot(400, [&] {
        hiddenWhileWaiting = !d.isVisible();
        // The pointer is moved and clicked through the window system, not by a Qt event, so the
        // pick has to catch a click outside its own widgets.
        test::runProgram(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(spot.x()),
                                                     QString::number(spot.y()), QStringLiteral("click"), QStringLiteral("1")});
    });
    d.findChild<QPushButton*>(QStringLiteral("CpDropper"))->click();
    QVERIFY(hiddenWhileWaiting);
    QVERIFY(d.isVisible());
    // The pixel gives the colour and the start colour gives the alpha of 90.
    QCOMPARE(d.currentColor(), QColor(0x12, 0xab, 0x34, 90));
    QCOMPARE(hexField(d)->text(), QStringLiteral("#12AB34"));
}

void TestColorPicker::eyedropperGoesThroughTheHook()
{
    QList<QRect> asked;
    // The hook stands in for reading the screen: it gets the rectangle wanted and returns the
    // pixmap to take the colour from. Here it records the request and answers a fixed colour.
    ColorPickerDialog::setScreenGrabber([&](const QRect& r) {
        asked << r;
        QPixmap p(1, 1);
        p.fill(QColor(0xfe, 0xdc, 0xba));
        return p;
    });
    ColorPickerDialog d(QColor(1, 1, 1, 200), nullptr, QString(), false);
    d.show();
    QVERIFY(test::waitExposed(&d));
    QTimer::singleShot(300, [] {
        // Button 3 is the right button, so the pick is not tied to the left one.
        test::runProgram(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("77"),
                                                     QStringLiteral("66"), QStringLiteral("click"), QStringLiteral("3")});
    });
    d.startEyedropper();
    // Exactly one request, for the single pixel under the pointer in global coordinates.
    QCOMPARE(asked, QList<QRect>{QRect(77, 66, 1, 1)});
    QCOMPARE(d.currentColor(), QColor(0xfe, 0xdc, 0xba, 200));

    // A null grab changes nothing and the dialog comes back.
    ColorPickerDialog::setScreenGrabber([](const QRect&) { return QPixmap(); });
    // The pointer is not moved this time, as the position does not matter to a grabber that
    // answers null.
    QTimer::singleShot(300, [] {
        test::runProgram(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    });
    d.startEyedropper();
    QVERIFY(d.isVisible());
    QCOMPARE(d.currentColor(), QColor(0xfe, 0xdc, 0xba, 200));
    // The hook belongs to the class and not to this dialog, so it is emptied before the next test
    // runs.
    ColorPickerDialog::setScreenGrabber({});
}

void TestColorPicker::eyedropperInsideTheModalPick()
{
    // Hiding for the pick must not end the modal run.
    ColorPickerDialog::setScreenGrabber([](const QRect&) {
        QPixmap p(1, 1);
        p.fill(QColor(0x20, 0x40, 0x60));
        return p;
    });
    bool visibleAfter = false;
    whenShown([&](ColorPickerDialog* d) {
        QTimer::singleShot(300, [] {
            test::runProgram(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
        });
        // Returns only when the pick is over, so a second event loop runs inside the modal one
        // here, and the real click queued above has to end it.
        d->findChild<QPushButton*>(QStringLiteral("CpDropper"))->click();
        visibleAfter = d->isVisible();
        // OK is pressed a little later from the modal loop, once the dropper's click has fully
        // returned. Tying the timer to the dialog drops the call if the dialog is gone by then.
        QTimer::singleShot(50, d, [d] { d->findChild<QPushButton*>(QStringLiteral("PrimaryBtn"))->click(); });
    });
    const QColor answer = ColorPickerDialog::pick(QColor(1, 2, 3, 44), nullptr);
    // Emptied ahead of the checks, so a failing check cannot leave the hook in place for later
    // tests.
    ColorPickerDialog::setScreenGrabber({});
    QVERIFY(visibleAfter);
    QCOMPARE(answer, QColor(0x20, 0x40, 0x60, 44));
}

void TestColorPicker::eyedropperEscapeKeepsTheColour()
{
    int grabs = 0;
    ColorPickerDialog::setScreenGrabber([&](const QRect&) {
        ++grabs;
        return QPixmap();
    });
    ColorPickerDialog d(QColor(5, 6, 7), nullptr, QString(), false);
    d.show();
    QVERIFY(test::waitExposed(&d));
    QTimer::singleShot(300, [] {
        // Sent as a real key press, because the dialog is hidden during the pick.
        test::runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    });
    d.startEyedropper();
    // Escape ends the pick before any pixel is asked for, which is more than merely ignoring the
    // answer.
    QCOMPARE(grabs, 0);
    QVERIFY(d.isVisible());
    QCOMPARE(d.currentColor(), QColor(5, 6, 7));
    ColorPickerDialog::setScreenGrabber({});
}

void TestColorPicker::englishTexts()
{
    // Set before the dialog is built, so that its texts are made in English from the start.
    ConfigManager::instance().setLanguage(QStringLiteral("en_US"));
    ColorPickerDialog d(QColor(0x12, 0x34, 0x56), nullptr, QString(), true);
    QCOMPARE(d.findChild<QLabel*>(QStringLiteral("CpBarText"))->text(), QStringLiteral("Choose Color"));
    QCOMPARE(d.findChild<QPushButton*>(QStringLiteral("CpDropper"))->text(), QStringLiteral("Pick from screen"));
    QCOMPARE(d.findChild<QPushButton*>(QStringLiteral("CpDropper"))->toolTip(),
             QStringLiteral("Click, then click anywhere on screen to take the color there"));
    QCOMPARE(d.findChild<QPushButton*>(QStringLiteral("PrimaryBtn"))->text(), QStringLiteral("OK"));
    QCOMPARE(d.findChild<QSlider*>()->accessibleName(), QStringLiteral("Color opacity"));
    QCOMPARE(swatches(d).at(5)->toolTip(), QStringLiteral("AI Purple · %1").arg(ui::Color::Ai.name().toUpper()));
    QCOMPARE(preview(d)->accessibleName(), QStringLiteral("Old #123456, new #123456"));
    // The other tests compare Chinese texts, so the language has to go back.
    ConfigManager::instance().setLanguage(QStringLiteral("zh_CN"));
}

void TestColorPicker::cleanupTestCase()
{
    // Released here and not left to the destructor of the test object.
    m_kit.reset();
}

TESSARY_TEST_MAIN_NOAPP(TestColorPicker)
#include "tst_colorpicker.moc"
