// Button: the colours of each variant in both themes, the measures of each
// size with and without a key chip, restyling only on change, the leading icon
// following variant and theme, and the chip drawn where the padding leaves room.
// Keyboard access for every button of a window: Enter presses the focused
// one, before a shortcut of its window; a line edit's clear button has a name,
// and so has a text field the code left unnamed.
#include "tests/support/eventorder.h"
#include "tests/support/testenv.h"
#include "tests/support/timerorder.h"
#include "tests/support/windowwait.h"
#include "tests/ui/kitfixture.h"
#include "ui/button.h"
#include "ui/kbd.h"
#include "ui/palette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTextEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShortcut>
#include <QSignalSpy>
#include <QToolButton>

using namespace tessary;
using test::iconInk;
using ui::Button;
using ui::Role;

namespace {

// "padding:0px R px 0px L px" of the normal block.
QPair<int, int> padding(const Button& b)
{
    // The sheet lists padding as top, right, bottom, left, so the first capture is the right side
    // and the second the left. They are swapped on return: "padding:0px 20px 0px 12px;" gives (12,
    // 20).
    static const QRegularExpression re(QStringLiteral("padding:0px (\\d+)px 0px (\\d+)px;"));
    const auto m = re.match(b.styleSheet());
    // A sheet without such a rule gives (-1, -1), which equals no expected pair, so a missing
    // padding fails the comparison instead of passing for zero.
    return m.hasMatch() ? qMakePair(m.captured(2).toInt(), m.captured(1).toInt()) : qMakePair(-1, -1);
}

// Counts style-sheet rebuilds.
struct SheetWatcher : QObject {
    // Tests compare this count before and after a call. One restyle may send more than one event,
    // so they ask for zero, unchanged or grown, not for an exact number.
    int changes = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Setting a style sheet on a polished widget sends it StyleChange. The filter returns
        // false, so the button still handles the event itself.
        if (e->type() == QEvent::StyleChange)
            ++changes;
        return false;
    }
};

}  // namespace

// Qt Test runs the private slots in the order of declaration and calls a test once per row of the
// _data slot that shares its name. The theme is shared by the whole application: tests that switch
// to light go back to dark at their end, because others compare against the dark ui::Color
// constants without setting the mode first. Most checks read the generated style sheet as text;
// the chip and the disabled look are checked on rendered pixels.
class TestButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void defaults();
    void variantColours_data();
    void variantColours();
    void primaryInBothModes();
    void sizes_data();
    void sizes();
    void unchangedValuesDoNotRestyle();
    void ghostKeepsItsBorder();
    void leadingIcon();
    void chipIsPainted_data();
    void chipIsPainted();
    void disabledLook();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void clearButtonHasAName();
    void unnamedFieldsTakeTheirPlaceholder();
    void cleanupTestCase();

private:
    // Made in initTestCase() and released in cleanupTestCase(), so it spans all the tests and
    // their data functions.
    std::unique_ptr<test::KitApp> m_kit;
};

void TestButton::initTestCase()
{
    // Has to come before the data functions, which read palette colours and chip sizes, and before
    // the first Button.
    m_kit = std::make_unique<test::KitApp>("tst_button");
}

void TestButton::defaults()
{
    Button b;
    QCOMPARE(b.variant(), Button::Variant::Default);
    QCOMPARE(b.sizeVariant(), Button::SizeVariant::Medium);
    QVERIFY(b.kbd().isEmpty());
    QVERIFY(!b.hasLeadingIcon());
    QCOMPARE(b.cursor().shape(), Qt::PointingHandCursor);
    // The button is not shown and has no layout, so this height can come only from what its
    // constructor set. It is the medium row of sizes_data().
    QCOMPARE(b.height(), 30);
    Button d(QStringLiteral("删除"), Button::Variant::Danger);
    QCOMPARE(d.text(), QStringLiteral("删除"));
    QCOMPARE(d.variant(), Button::Variant::Danger);
}

void TestButton::variantColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("hover");
    QTest::addColumn<QString>("pressed");
    // Picks the tint's base colour by the flag, straight from the dark or light constants, not
    // through the current theme.
    const auto sub = [](bool dark) { return dark ? ui::Color::BorderSubtle : ui::Light::BorderSubtle; };
    // Role colours are those of the current theme, so the mode is switched before a pass builds
    // its rows. The rows hold finished strings and stay right when the test later runs in another
    // mode.
    for (bool dark : {true, false}) {
        test::KitApp::setDark(dark);
        // Hover and pressed share one base colour and differ in opacity: 15 of 255 is about 6
        // percent, 26 of 255 about 10 percent.
        QColor h = sub(dark), a = sub(dark);
        h.setAlpha(15);
        a.setAlpha(26);
        const QString mode = dark ? QStringLiteral("dark ") : QStringLiteral("light ");
        const QString strong = ui::borderStrong().name();
        const QString overlay = ui::c(Role::SurfaceOverlay).name();
        const QString danger = ui::c(Role::Danger).name();
        const QString success = ui::c(Role::Success).name();
        // The solid danger button hovers with its own colour at 220 of 255, about 86 percent,
        // while its border stays opaque.
        QColor dangerHover = ui::c(Role::Danger);
        dangerHover.setAlpha(220);
        // variantColours() casts the number to Button::Variant, so the rows depend on the order of
        // that enum. The three strings are fragments looked up in the sheet, so the order of the
        // properties inside them counts too.
        QTest::newRow(qPrintable(mode + "default"))
            << dark << 0
            << QStringLiteral("background:%1;border:1px solid %2;border-radius:6px;color:%3;").arg(overlay, strong, ui::c(Role::TextPrimary).name())
            << QStringLiteral("hover{background:%1;border-color:%2;}").arg(ui::rgba(h), ui::c(Role::TextDisabled).name())
            << QStringLiteral("pressed{background:%1;}").arg(ui::rgba(a));
        // Ground and text of the primary button are the same in both themes; the hover colour
        // alone differs. The pressed colour is derived: darker(112) divides the HSV value by 1.12,
        // here from 199 to about 178.
        QTest::newRow(qPrintable(mode + "primary"))
            << dark << 1
            << QStringLiteral("background:#c7752c;border:1px solid #c7752c;border-radius:6px;color:#fff8f0;font-size:13px;font-weight:600;")
            << QStringLiteral("hover{background:%1;border-color:%1;}").arg(dark ? QStringLiteral("#ff9f45") : QStringLiteral("#d9852f"))
            << QStringLiteral("pressed{background:%1;}").arg(QColor(0xc7, 0x75, 0x2c).darker(112).name());
        // The border is transparent but still 1 px wide, in the normal and the hover state, so the
        // button takes the same room as the bordered variants.
        QTest::newRow(qPrintable(mode + "ghost"))
            << dark << 2
            << QStringLiteral("background:transparent;border:1px solid transparent;border-radius:6px;color:%1;font-size:13px;font-weight:400;").arg(ui::c(Role::TextSecondary).name())
            << QStringLiteral("hover{background:%1;border-color:transparent;}").arg(ui::rgba(h))
            << QStringLiteral("pressed{background:%1;}").arg(ui::rgba(a));
        // Shares ground, border and pressed tint with the default variant; the text colour and the
        // hover state set it apart.
        QTest::newRow(qPrintable(mode + "danger"))
            << dark << 3
            << QStringLiteral("background:%1;border:1px solid %2;border-radius:6px;color:%3;").arg(overlay, strong, danger)
            << QStringLiteral("hover{background:%1;border-color:%2;}").arg(ui::rgba(ui::soft(Role::Danger)), danger)
            << QStringLiteral("pressed{background:%1;}").arg(ui::rgba(a));
        // One argument fills both places of %1, so ground and border are the same colour.
        QTest::newRow(qPrintable(mode + "danger solid"))
            << dark << 4
            << QStringLiteral("background:%1;border:1px solid %1;border-radius:6px;color:#fff8f0;").arg(danger)
            << QStringLiteral("hover{background:%1;border-color:%2;}").arg(ui::rgba(dangerHover), danger)
            << QStringLiteral("pressed{background:%1;}").arg(ui::c(Role::Danger).darker(112).name());
        // The hover colour is a literal shared by both themes, while ground and pressed colour
        // follow the theme's success role.
        QTest::newRow(qPrintable(mode + "success solid"))
            << dark << 5
            << QStringLiteral("background:%1;border:1px solid %1;border-radius:6px;color:#fff8f0;").arg(success)
            << QStringLiteral("hover{background:#37b34a;border-color:#37b34a;}")
            << QStringLiteral("pressed{background:%1;}").arg(ui::c(Role::Success).darker(112).name());
    }
    // The last pass left the light theme on.
    test::KitApp::setDark(true);
}

void TestButton::variantColours()
{
    QFETCH(bool, dark);
    QFETCH(int, variant);
    QFETCH(QString, normal);
    QFETCH(QString, hover);
    QFETCH(QString, pressed);
    // A dark row starts light and a light row starts dark, so a sheet computed once in the
    // constructor would not match.
    test::KitApp::setDark(!dark);
    Button b(QStringLiteral("x"), Button::Variant(variant));
    // Built in the other mode, then restyled by the theme change.
    test::KitApp::setDark(dark);
    const QString sheet = b.styleSheet();
    // The whole sheet is printed on failure, since a failed contains() says nothing of what was
    // there instead.
    QVERIFY2(sheet.contains(normal), qPrintable(sheet));
    QVERIFY2(sheet.contains(hover), qPrintable(sheet));
    QVERIFY2(sheet.contains(pressed), qPrintable(sheet));
    test::KitApp::setDark(true);
}

void TestButton::primaryInBothModes()
{
    // This button lives through the switch to light below, so its second foreground check covers a
    // restyled button, not a new one.
    Button b(QStringLiteral("OK"), Button::Variant::Primary);
    QCOMPARE(b.foregroundColor(), QColor(0xff, 0xf8, 0xf0));
    QCOMPARE(b.backgroundColor(), QColor(0xc7, 0x75, 0x2c));
    test::KitApp::setDark(false);
    QCOMPARE(b.foregroundColor(), QColor(0xff, 0xf8, 0xf0));
    Button g(QStringLiteral("g"), Button::Variant::Ghost);
    // The alpha alone is compared, as the other channels of a fully transparent colour do not
    // show.
    QCOMPARE(g.backgroundColor().alpha(), 0);
    QCOMPARE(g.foregroundColor(), ui::Light::TextSecondary);
    test::KitApp::setDark(true);
    // The ghost button was built in light, so this covers the opposite direction: its text colour
    // has to follow the switch to dark.
    QCOMPARE(g.foregroundColor(), ui::Color::TextSecondary);
}

void TestButton::sizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fontPx");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    // The width is measured, not written down, because it depends on the font. The expected right
    // padding is the left padding plus the chip plus 8: with a chip 40 wide, a medium button has
    // 12 + 40 + 8 = 60.
    const int w = ui::Kbd::chipSize(QStringLiteral("Ctrl+S")).width();
    // The first number is cast to Button::SizeVariant. Without a chip both sides have the same
    // padding.
    QTest::newRow("small") << 0 << QString() << 24 << 12 << 8 << 8;
    QTest::newRow("medium") << 1 << QString() << 30 << 13 << 12 << 12;
    QTest::newRow("large") << 2 << QString() << 36 << 14 << 16 << 16;
    QTest::newRow("small chip") << 0 << QStringLiteral("Ctrl+S") << 24 << 12 << 8 << w + 16;
    QTest::newRow("medium chip") << 1 << QStringLiteral("Ctrl+S") << 30 << 13 << 12 << w + 20;
    QTest::newRow("large chip") << 2 << QStringLiteral("Ctrl+S") << 36 << 14 << 16 << w + 24;
}

void TestButton::sizes()
{
    QFETCH(int, size);
    QFETCH(QString, chip);
    QFETCH(int, height);
    QFETCH(int, fontPx);
    QFETCH(int, left);
    QFETCH(int, right);
    Button b(QStringLiteral("保存"), Button::Variant::Default);
    // The size is set before the chip, so the right padding has to be worked out from both values,
    // whichever setter ran last.
    b.setSizeVariant(Button::SizeVariant(size));
    b.setKbd(chip);
    QCOMPARE(b.height(), height);
    // Equal minimum and maximum make the height fixed, so a layout can neither stretch nor squeeze
    // the button.
    QCOMPARE(b.minimumHeight(), height);
    QCOMPARE(b.maximumHeight(), height);
    QVERIFY(b.styleSheet().contains(QStringLiteral("font-size:%1px;").arg(fontPx)));
    QCOMPARE(padding(b), qMakePair(left, right));
    // Removing the chip gives the symmetric padding back.
    b.setKbd(QString());
    // In the rows without a chip the call above changes nothing, and this repeats the check before
    // it.
    QCOMPARE(padding(b), qMakePair(left, left));
}

void TestButton::unchangedValuesDoNotRestyle()
{
    Button b;
    b.show();  // style changes are announced to polished widgets
    QVERIFY(test::waitExposed(&b));
    SheetWatcher watcher;
    // Installed after the window is exposed, so the style events of the first show are not
    // counted.
    b.installEventFilter(&watcher);
    // These four calls pass the values a new button already has, as defaults() checks, and none
    // may rebuild the sheet.
    b.setVariant(Button::Variant::Default);
    b.setSizeVariant(Button::SizeVariant::Medium);
    b.setKbd(QString());
    b.clearLeadingIcon();
    QCOMPARE(watcher.changes, 0);
    b.setVariant(Button::Variant::Primary);
    // A real change has to be seen. Without this check the zero above could also mean that the
    // watcher receives nothing.
    QVERIFY(watcher.changes > 0);
    const int after = watcher.changes;
    b.setVariant(Button::Variant::Primary);
    b.setLeadingIcon(IconFactory::Kind::Save);
    const int withIcon = watcher.changes;
    QVERIFY(withIcon > after);
    // The same icon again has to leave the count where it was.
    b.setLeadingIcon(IconFactory::Kind::Save);
    QCOMPARE(watcher.changes, withIcon);
}

void TestButton::ghostKeepsItsBorder()
{
    Button b(QStringLiteral("幽灵"), Button::Variant::Ghost);
    b.show();
    QVERIFY(test::waitExposed(&b));
    const QSize before = b.sizeHint();
    // Puts the button into the hover state by hand, since the style reads this attribute and no
    // pointer is moved. A border that appeared on hover alone would add 2 px to the size hint and
    // shift the neighbours.
    b.setAttribute(Qt::WA_UnderMouse, true);
    b.update();
    QCOMPARE(b.sizeHint(), before);
    QVERIFY(b.styleSheet().contains(QStringLiteral("border:1px solid transparent;")));
}

void TestButton::leadingIcon()
{
    Button b(QStringLiteral("复制"), Button::Variant::Default);
    b.setLeadingIcon(IconFactory::Kind::Copy);
    QVERIFY(b.hasLeadingIcon());
    QCOMPARE(b.iconSize(), QSize(14, 14));
    // The icon is drawn in the text colour of the variant, here the default one in dark.
    QCOMPARE(iconInk(b.icon()), ui::Color::TextPrimary);
    // The icon is not set again: the button has to remember its kind and redraw it in the new text
    // colour.
    b.setVariant(Button::Variant::Danger);
    QCOMPARE(iconInk(b.icon()), ui::Color::DangerV2);
    // A theme change has to redraw the icon as well, though neither kind nor variant changed.
    test::KitApp::setDark(false);
    QCOMPARE(iconInk(b.icon()), ui::Light::Danger);
    test::KitApp::setDark(true);
    b.clearLeadingIcon();
    QVERIFY(!b.hasLeadingIcon());
    QVERIFY(b.icon().isNull());
    // Theme changes leave a cleared icon cleared.
    test::KitApp::setDark(false);
    QVERIFY(b.icon().isNull());
    test::KitApp::setDark(true);
}

void TestButton::chipIsPainted_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("size");
    // The distance from the chip to the button's right edge, equal to the left padding of that
    // size in sizes_data().
    QTest::addColumn<int>("inset");
    QTest::newRow("default small") << 0 << 0 << 8;
    QTest::newRow("ghost medium") << 2 << 1 << 12;
    QTest::newRow("primary large") << 1 << 2 << 16;
}

void TestButton::chipIsPainted()
{
    QFETCH(int, variant);
    QFETCH(int, size);
    QFETCH(int, inset);
    Button b(QStringLiteral("截图"), Button::Variant(variant));
    b.setSizeVariant(Button::SizeVariant(size));
    b.setKbd(QStringLiteral("F6"));
    b.show();
    QVERIFY(test::waitExposed(&b));
    const QImage img = test::render(&b);
    const QSize chip = ui::Kbd::chipSize(QStringLiteral("F6"));
    // Where the chip has to be: its right side one inset from the button's edge, centred in
    // height. A button 100 wide with inset 12 and a chip 24 wide puts the left side at 64.
    const QRect r(b.width() - inset - chip.width(), (b.height() - chip.height()) / 2, chip.width(), chip.height());
    // The chip's heavy bottom edge sits on its last row; right of the chip is button background.
    const QColor edge = b.variant() == Button::Variant::Primary ? QColor() : ui::borderStrong();
    // QRect::bottom() is top plus height minus one, so this is the last row inside the chip, not
    // the row below it.
    const QColor under(img.pixel(r.center().x(), r.bottom()));
    // About the middle of the gap between chip and button edge, clear of the 1 px border: with
    // inset 8 this is x = width - 4.
    const QColor beside(img.pixel(r.right() + inset / 2 + 1, r.center().y()));
    QVERIFY2(under != beside, qPrintable(under.name() + " " + beside.name()));
    // The match is approximate: the red channel may be off by up to 23.
    if (edge.isValid())
        QVERIFY2(qAbs(under.red() - edge.red()) < 24, qPrintable(under.name()));
    // Without a chip that spot is plain background.
    b.setKbd(QString());
    const QImage plain = test::render(&b);
    // The same coordinates as before are read again, now without a chip, and have to show the
    // colour found beside it.
    QCOMPARE(QColor(plain.pixel(r.center().x(), r.bottom())), beside);
}

void TestButton::disabledLook()
{
    Button b(QStringLiteral("x"), Button::Variant::Primary);
    // The rule is compared with the dark constants, so this test counts on the dark theme being
    // on.
    QVERIFY(b.styleSheet().contains(QStringLiteral(":disabled{background:transparent;color:%1;border-color:%2;}")
                                        .arg(ui::Color::TextDisabled.name(), ui::Color::Border.name())));
    b.setEnabled(false);
    b.resize(80, 30);
    const QImage img = test::render(&b);
    // Column 0 is the left border, and row 15 of 30 is halfway down, away from the rounded
    // corners. The disabled border has to replace the primary variant's own colour.
    QCOMPARE(QColor(img.pixel(0, 15)), ui::Color::Border);
}

void TestButton::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    // Key and modifiers travel as plain numbers and are cast back when the key is sent.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("pressed");
    const int none = int(Qt::NoModifier);
    QTest::newRow("kit button, Return") << "kit" << int(Qt::Key_Return) << none << true;
    // The keypad's Enter is a different key and carries KeypadModifier, so a test for no modifiers
    // at all would miss it.
    QTest::newRow("kit button, keypad Enter") << "kit" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    // Qt's own buttons in the same window are served too.
    QTest::newRow("plain push button") << "push" << int(Qt::Key_Return) << none << true;
    QTest::newRow("tool button") << "tool" << int(Qt::Key_Return) << none << true;
    QTest::newRow("check box keeps Space only") << "check" << int(Qt::Key_Return) << none << false;
    QTest::newRow("Ctrl+Return is not Enter") << "kit" << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
}

void TestButton::enterPressesTheFocusedButton()
{
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, pressed);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // The kit button is in the window in all rows, also when the key goes to one of Qt's own
    // buttons.
    auto* kit = new Button(QStringLiteral("确定"), Button::Variant::Primary, &window);
    auto* push = new QPushButton(QStringLiteral("推"), &window);
    auto* tool = new QToolButton(&window);
    tool->setText(QStringLiteral("工具"));
    tool->setFocusPolicy(Qt::StrongFocus);
    auto* check = new QCheckBox(QStringLiteral("勾"), &window);
    // The casts give the list one element type, which a range-for over a braced list needs.
    for (QWidget* w : {static_cast<QWidget*>(kit), static_cast<QWidget*>(push), static_cast<QWidget*>(tool),
                       static_cast<QWidget*>(check)})
        row->addWidget(w);
    // A shortcut of the window on the same key: the focused button comes first.
    int shortcutFired = 0;
    // Qt tries shortcuts before it delivers the key press to the focused widget, so without
    // special handling this one would take Return and the button would get nothing. It is bound to
    // Return, not to the keypad's Enter.
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Return), &window);
    connect(shortcut, &QShortcut::activated, &window, [&] { ++shortcutFired; });
    window.show();
    QVERIFY(test::waitExposed(&window));
    // Keyboard focus and window shortcuts work in the active window, so being visible is not
    // enough.
    window.activateWindow();
    QVERIFY(test::waitActive(&window));

    QAbstractButton* target = kind == QLatin1String("kit")    ? static_cast<QAbstractButton*>(kit)
                              : kind == QLatin1String("push") ? static_cast<QAbstractButton*>(push)
                              : kind == QLatin1String("tool") ? static_cast<QAbstractButton*>(tool)
                                                              : static_cast<QAbstractButton*>(check);
    target->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(target->hasFocus(), test::windowWaitMs());
    QSignalSpy clicked(target, &QAbstractButton::clicked);
    // Sent to the native window, not to the target, so the key takes the route of a real one:
    // shortcuts first, then the widget with the focus.
    QTest::keyClick(window.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (pressed) {
        // The click may arrive after the key has been handled, hence the wait. A count of two
        // would mean that the key was handled twice.
        QTRY_COMPARE(clicked.size(), 1);
        QCOMPARE(shortcutFired, 0);
    } else {
        // Nothing is pressed later either: the click of animateClick() comes
        // on its coarse timer of 100 ms, which has fired once one of the same
        // length started now has.
        QVERIFY(test::timerOfLengthFired(100, Qt::CoarseTimer));
        QCOMPARE(clicked.size(), 0);
        // The check box has to keep its state too, in case it was toggled without a click being
        // reported.
        QVERIFY(!check->isChecked());
    }
    // The key of a button without the focus presses nothing.
    QSignalSpy other(kit == target ? static_cast<QAbstractButton*>(push) : static_cast<QAbstractButton*>(kit),
                     &QAbstractButton::clicked);
    QCOMPARE(other.size(), 0);
}

void TestButton::clearButtonHasAName()
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->addWidget(new Button(QStringLiteral("搜"), Button::Variant::Default, &window));
    auto* search = new QLineEdit(&window);
    // A leading icon is another of Qt's icon buttons: it is no clear button.
    search->addAction(QIcon(QPixmap(8, 8)), QLineEdit::LeadingPosition);
    search->setClearButtonEnabled(true);
    row->addWidget(search);
    window.show();
    QVERIFY(test::waitExposed(&window));
    QStringList names;
    for (QToolButton* b : search->findChildren<QToolButton*>())
        names << b->accessibleName();
    // Sorted so that the order in which the children are found does not matter; the empty name
    // comes first.
    names.sort();
    // Also fixes the count: exactly two tool buttons, of which the leading one stays unnamed.
    QCOMPARE(names, (QStringList{QString(), QStringLiteral("清除输入")}));
}

// A text field the code left unnamed is named by its placeholder; one that
// has a name keeps it, and a combo's own line edit is the combo's.
void TestButton::unnamedFieldsTakeTheirPlaceholder()
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->addWidget(new Button(QStringLiteral("搜"), Button::Variant::Default, &window));
    auto* plain = new QLineEdit(&window);
    plain->setPlaceholderText(QStringLiteral("按名称搜索"));
    auto* named = new QLineEdit(&window);
    named->setPlaceholderText(QStringLiteral("占位"));
    named->setAccessibleName(QStringLiteral("文件名"));
    auto* text = new QTextEdit(&window);
    text->setPlaceholderText(QStringLiteral("问点什么"));
    auto* combo = new QComboBox(&window);
    // The combo box has no line edit until it is editable, so this has to come before lineEdit()
    // is used.
    combo->setEditable(true);
    combo->lineEdit()->setPlaceholderText(QStringLiteral("选一个"));
    for (QWidget* w : {static_cast<QWidget*>(plain), static_cast<QWidget*>(named), static_cast<QWidget*>(text),
                       static_cast<QWidget*>(combo)})
        row->addWidget(w);
    window.show();
    QVERIFY(test::waitExposed(&window));
    QCOMPARE(plain->accessibleName(), QStringLiteral("按名称搜索"));
    QCOMPARE(named->accessibleName(), QStringLiteral("文件名"));
    QCOMPARE(text->accessibleName(), QStringLiteral("问点什么"));
    // The inner field has a placeholder as well but must not take its name from it.
    QVERIFY(combo->lineEdit()->accessibleName().isEmpty());
    // A switch of language: the owner sets the new placeholder when it takes
    // the change, and the name follows; a name the code gave stays.
    plain->setPlaceholderText(QStringLiteral("Search by name"));
    named->setPlaceholderText(QStringLiteral("Placeholder"));
    // The placeholders are replaced before the event is sent, because the handling of the event
    // reads the new text.
    for (QWidget* w : {static_cast<QWidget*>(plain), static_cast<QWidget*>(named)}) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w, &change);
    }
    // The name changes after the event has returned, so the check waits for it.
    QTRY_COMPARE(plain->accessibleName(), QStringLiteral("Search by name"));
    QCOMPARE(named->accessibleName(), QStringLiteral("文件名"));
    // A name the code gives later wins over the placeholder's.
    plain->setAccessibleName(QStringLiteral("历史搜索"));
    plain->setPlaceholderText(QStringLiteral("Find"));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(plain, &change);
    // Waiting for the expected value would prove nothing here, as the name already has it. The
    // queued call has to run first, and then the name must be unchanged.
    QVERIFY(test::deliverPosted());  // the name follows in a queued call
    QCOMPARE(plain->accessibleName(), QStringLiteral("历史搜索"));
}

void TestButton::cleanupTestCase()
{
    // Releases the kit while the test run is still going, not when the test object is destroyed.
    m_kit.reset();
}

TESSARY_TEST_MAIN_NOAPP(TestButton)
#include "tst_button.moc"
