// Title bar: caption buttons and their signals, hover styling by hand, the
// restore state followed through the desktop, dragging (by the window manager
// and by hand), double-click maximise, and restyling on theme changes.
#include "tests/support/screensettle.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "tests/ui/kitfixture.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/titlebar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QVBoxLayout>

#include <cmath>

using namespace tessary;
using test::iconInk;
using ui::Role;
using ui::TitleBar;

namespace {

// Picks the caption buttons by object name, so other push buttons placed in the bar are left out.
// With the full set the tests use index 0 for minimise, 1 for maximise and last() for close; with
// close alone, first() and last() are the same button. The bar owns the buttons, so the pointers
// are good until it rebuilds them.
QList<QPushButton*> captionButtons(TitleBar* bar)
{
    QList<QPushButton*> out;
    // The prefix matches both TvCaptionBtn and TvCaptionBtnClose. Buttons nested deeper, inside a
    // widget added to the bar, are not looked at.
    for (QPushButton* b : bar->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (b->objectName().startsWith(QLatin1String("TvCaptionBtn")))
            out << b;
    // findChildren() says nothing about position on screen, so the order is taken from x.
    std::sort(out.begin(), out.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return out;
}

// Hands a mouse event straight to the widget, past the window system, so it works on a widget that
// was never shown. The first button is the one that changed, the second argument those held
// afterwards: a press names both, a move has no changed button, a release has none held.
// sendEvent() is synchronous, so the effect can be checked on the next line.
void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               const QPoint& global)
{
    // The local position is worked out from the global one at the time of sending. During a drag
    // the window has moved since the last event, and both positions still name the same point.
    QMouseEvent ev(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, buttons,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// Real pointer input through the X server, unlike sendMouse(): it reaches the window manager and
// arrives later, so callers compare the result with 0 and then wait for the effect.
int xdotool(const QStringList& args)
{
    return test::runProgram(QStringLiteral("xdotool"), args);
}

// A frameless top-level window with the bar along its top edge. The bar emits maximizeToggled, and
// the window does the maximising in the lambda connected below; without that connection a double
// click would change nothing here.
struct Window : QWidget {
    Window()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        bar = new TitleBar(this);
        bar->setTitle(QStringLiteral("Tessary"));
        l->addWidget(bar);
        // The stretch takes the height left over, which keeps the bar at the top of the 360 px
        // window.
        l->addStretch();
        resize(640, 360);
        // The state is read when the signal arrives, so one signal serves both ways, also after
        // the window manager has maximised the window by itself.
        connect(bar, &TitleBar::maximizeToggled, this,
                [this] { isMaximized() ? showNormal() : showMaximized(); });
    }
    TitleBar* bar = nullptr;
};

}  // namespace

// Qt Test runs the slots in the order they are declared, with initTestCase() first and
// cleanupTestCase() last, and feeds a slot from the _data slot of the same name. Theme and
// language are shared by the whole process: a test that changes one puts it back, since later
// tests expect dark and Chinese.
class TestTitleBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void defaults();
    void buttonsEmitTheirSignals();
    void closeOnly();
    void sameSetKeepsButtons();
    void doubleClick_data();
    void doubleClick();
    void subtitleAndLeading();
    void closeHover();
    void otherCaptionHover();
    void bottomRuleRunsUnderTheButtons_data();
    void bottomRuleRunsUnderTheButtons();
    void restoreStateFollowsTheDesktop();
    void manualDragWithoutNativeWindow();
    void dragAndMaximiseUnderTheWindowManager();
    void restylesOnThemeChange();
    void englishTexts();
    void cleanupTestCase();

private:
    // Set up in initTestCase() before the first widget is built, and dropped in cleanupTestCase()
    // rather than left to the destruction of the test object.
    std::unique_ptr<test::KitApp> m_kit;
};

void TestTitleBar::initTestCase()
{
    m_kit = std::make_unique<test::KitApp>("tst_titlebar");
}

// What a bar offers before any setter is called. The geometry checks need it shown, as the layout
// places the children then.
void TestTitleBar::defaults()
{
    TitleBar bar;
    QCOMPARE(bar.height(), 40);
    QCOMPARE(bar.objectName(), QStringLiteral("TvTitleBar"));
    QVERIFY(bar.testAttribute(Qt::WA_StyledBackground));
    QCOMPARE(bar.buttons(), TitleBar::Buttons(TitleBar::Minimize | TitleBar::Maximize | TitleBar::Close));
    bar.resize(400, 40);
    bar.show();
    QVERIFY(test::waitExposed(&bar));
    const auto buttons = captionButtons(&bar);
    QCOMPARE(buttons.size(), 3);
    // The close button has a name of its own, which still begins with the prefix captionButtons()
    // looks for.
    const QStringList names{QStringLiteral("TvCaptionBtn"), QStringLiteral("TvCaptionBtn"),
                            QStringLiteral("TvCaptionBtnClose")};
    const QStringList texts{QStringLiteral("最小化"), QStringLiteral("最大化"), QStringLiteral("关闭")};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = buttons.at(i);
        QCOMPARE(b->objectName(), names.at(i));
        QCOMPARE(b->size(), QSize(46, 40));
        QCOMPARE(b->iconSize(), QSize(16, 16));
        // Without focus, a click on a caption button leaves the keyboard focus where it was in the
        // window's content.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        // A default or auto-default button in a dialog would answer the Enter key, so both are
        // ruled out.
        QVERIFY(!b->isDefault() && !b->autoDefault());
        QCOMPARE(b->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(b->toolTip(), texts.at(i));
        QCOMPARE(b->accessibleName(), texts.at(i));
    }
    // The caption buttons end flush with the right edge.
    QCOMPARE(buttons.last()->geometry().right(), bar.width() - 1);
    auto* title = bar.findChild<QLabel*>(QStringLiteral("TvTitleBarTitle"));
    QVERIFY(title);
    QCOMPARE(title->x(), 12);
}

void TestTitleBar::buttonsEmitTheirSignals()
{
    TitleBar bar;
    QSignalSpy minimize(&bar, &TitleBar::minimizeRequested);
    QSignalSpy maximize(&bar, &TitleBar::maximizeToggled);
    QSignalSpy close(&bar, &TitleBar::closeRequested);
    const auto buttons = captionButtons(&bar);
    // click() emits within the call, so the spies can be read at once and the bar need not be
    // shown.
    buttons.at(0)->click();
    QCOMPARE(minimize.size(), 1);
    buttons.at(1)->click();
    QCOMPARE(maximize.size(), 1);
    buttons.at(2)->click();
    QCOMPARE(close.size(), 1);
    // One emission each from the first two clicks makes 2; a higher sum would mean the close
    // button also set off one of the others.
    QCOMPARE(minimize.size() + maximize.size(), 2);
}

void TestTitleBar::closeOnly()
{
    TitleBar bar;
    bar.setButtons(TitleBar::Close);
    const auto buttons = captionButtons(&bar);
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->objectName(), QStringLiteral("TvCaptionBtnClose"));
    QCOMPARE(buttons.first()->size(), QSize(46, 40));
    QSignalSpy maximize(&bar, &TitleBar::maximizeToggled);
    // The same left double click that emits once in doubleClick() with the full set. Without a
    // maximise button it has to stay silent.
    sendMouse(&bar, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, bar.mapToGlobal(QPoint(50, 20)));
    QCOMPARE(maximize.size(), 0);
}

// Button identity across setButtons(), watched through a QPointer, which turns null when the
// button is destroyed.
void TestTitleBar::sameSetKeepsButtons()
{
    TitleBar bar;
    QPointer<QPushButton> first = captionButtons(&bar).first();
    bar.setButtons(TitleBar::Minimize | TitleBar::Maximize | TitleBar::Close);
    QVERIFY(first);
    // Leaving out Maximize changes the set. No event loop turn lies between this call and the
    // check, so the old buttons must be destroyed inside setButtons(); a deleteLater() would leave
    // the pointer set.
    bar.setButtons(TitleBar::Minimize | TitleBar::Close);
    QVERIFY(!first);  // rebuilt at once
    QCOMPARE(captionButtons(&bar).size(), 2);
}

void TestTitleBar::doubleClick_data()
{
    // The button travels as an int and is cast back in doubleClick(); "emitted" is the exact
    // number of maximizeToggled signals.
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("emitted");
    QTest::newRow("left") << int(Qt::LeftButton) << 1;
    QTest::newRow("right") << int(Qt::RightButton) << 0;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
}

void TestTitleBar::doubleClick()
{
    QFETCH(int, button);
    QFETCH(int, emitted);
    TitleBar bar;
    QSignalSpy maximize(&bar, &TitleBar::maximizeToggled);
    const auto b = Qt::MouseButton(button);
    sendMouse(&bar, QEvent::MouseButtonDblClick, b, b, bar.mapToGlobal(QPoint(50, 20)));
    QCOMPARE(maximize.size(), emitted);
}

void TestTitleBar::subtitleAndLeading()
{
    TitleBar bar;
    bar.resize(500, 40);
    bar.show();
    // isVisible() is false for a child of a hidden parent, so without a shown bar the subtitle
    // checks could not tell a hidden label from a visible one.
    QVERIFY(test::waitExposed(&bar));
    auto* sub = bar.findChild<QLabel*>(QStringLiteral("TvTitleBarSub"));
    QVERIFY(sub && !sub->isVisible());
    // The label exists from the start; setting a text shows it and an empty text hides it again,
    // so the same pointer serves throughout.
    bar.setSubtitle(QStringLiteral("草稿"));
    QVERIFY(sub->isVisible());
    bar.setSubtitle(QString());
    QVERIFY(!sub->isVisible());

    bar.setLogo(IconFactory::appLogo(20));
    QPointer<QLabel> logo = bar.findChild<QLabel*>(QStringLiteral("TvTitleBarLogo"));
    QVERIFY(logo);
    QCOMPARE(logo->size(), QSize(20, 20));
    QCOMPARE(logo->accessibleName(), QStringLiteral("应用图标"));
    QTRY_COMPARE(logo->x(), 12);  // first in the bar, once the layout has run
    auto* title = bar.findChild<QLabel*>(QStringLiteral("TvTitleBarTitle"));
    // Left margin 12, logo 20 and gap 8 put the title at 40. The wait on the logo's x above means
    // the layout has run, so a plain compare will do.
    QCOMPARE(title->x(), 12 + 20 + 8);

    // A null leading widget takes the logo away, and the title moves back to the margin at 12.
    bar.setLeading(nullptr);
    QTRY_VERIFY(!logo);  // deleted later
    QTRY_COMPARE(title->x(), 12);

    // Created without a parent: addTrailing() makes the bar its parent, which then deletes it.
    auto* trailing = new QLabel(QStringLiteral("T"));
    bar.addTrailing(trailing);
    // A null widget has to be accepted and leave the label added before it in place, as checked
    // next.
    bar.addTrailing(nullptr);
    QCOMPARE(trailing->parentWidget(), &bar);
    QTRY_VERIFY(trailing->geometry().right() < captionButtons(&bar).first()->x());
}

// Enter and leave events are sent by hand, so neither a shown bar nor the real pointer is needed.
// Background and icon are checked apart: the one is in the style sheet, the other is painted in
// its own colour.
void TestTitleBar::closeHover()
{
    TitleBar bar;
    QPushButton* close = captionButtons(&bar).last();
    const QColor secondary = ui::c(Role::TextSecondary);
    QCOMPARE(iconInk(close->icon()), secondary);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(close, &enter);
    QVERIFY(close->styleSheet().contains(QStringLiteral("background:%1;").arg(ui::c(Role::Danger).name())));
    // On the danger background the icon changes to a fixed light colour, in place of the secondary
    // text colour.
    QCOMPARE(iconInk(close->icon()), QColor(0xff, 0xf8, 0xf0));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(close, &leave);
    QVERIFY(close->styleSheet().contains(QStringLiteral("background:%1;").arg(ui::c(Role::SurfaceRaised).name())));
    QCOMPARE(iconInk(close->icon()), secondary);
}

// The other buttons take a hover colour mixed from the surface and an overlay, not the danger
// colour.
void TestTitleBar::otherCaptionHover()
{
    TitleBar bar;
    QPushButton* min = captionButtons(&bar).first();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(min, &enter);
    // QColor::name() carries no alpha, so the expected text is that of the blended colour, not of
    // the overlay itself.
    const QColor hover = ui::blendOver(ui::c(Role::SurfaceRaised), ui::hoverOverlay());
    QVERIFY(min->styleSheet().contains(QStringLiteral("background:%1;").arg(hover.name())));
    // The pressed colour lies over the hover colour, not over the bare surface; blending over the
    // surface would give another value.
    const QColor pressed = ui::blendOver(hover, ui::activeOverlay());
    QVERIFY(min->styleSheet().contains(QStringLiteral(":pressed{background:%1;").arg(pressed.name())));
}

// Covers both themes, both button sets and a hovered close button, whose background differs from
// the bar's.
void TestTitleBar::bottomRuleRunsUnderTheButtons_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("closeHovered");
    const int all = int(TitleBar::Minimize | TitleBar::Maximize | TitleBar::Close);
    QTest::newRow("light, three buttons") << false << all << false;
    QTest::newRow("dark, three buttons") << true << all << false;
    QTest::newRow("dark, close only") << true << int(TitleBar::Close) << false;
    QTest::newRow("light, close hovered") << false << all << true;
}

// The bar's bottom rule, read from the painted bar: it runs the whole width,
// under the caption buttons too, and above it they show the bar's surface.
void TestTitleBar::bottomRuleRunsUnderTheButtons()
{
    QFETCH(bool, dark);
    QFETCH(int, buttons);
    QFETCH(bool, closeHovered);
    test::KitApp::setDark(dark);
    // A failing QVERIFY returns from the test at once; the guard still switches back to dark for
    // the tests that follow.
    const auto restore = qScopeGuard([] { test::KitApp::setDark(true); });
    TitleBar bar;
    bar.setTitle(QStringLiteral("Tessary"));
    bar.setButtons(TitleBar::Buttons(buttons));
    bar.resize(400, 40);
    bar.show();
    QVERIFY(test::waitExposed(&bar));
    const QList<QPushButton*> caption = captionButtons(&bar);
    QVERIFY(!caption.isEmpty());
    // The close button is the last one whichever set the row asks for.
    if (closeHovered) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(caption.last(), &enter);
    }
    // The grabbed image is in device pixels while widget geometry is in logical ones; the ratio
    // converts between them.
    const QImage image = bar.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const int ruleRow = image.height() - 1;
    // Steps over a rule one logical pixel thick. At ratio 1 the image is 40 rows high, the rule is
    // read in row 39 and the surface in row 38; at 1.5 it has 60 rows, and these are 59 and 57.
    const int above = image.height() - 1 - int(std::ceil(ratio));
    const QRgb rule = ui::c(Role::Border).rgb();
    for (int x = 0; x < image.width(); ++x)
        QVERIFY2(image.pixel(x, ruleRow) == rule,
                 qPrintable(QStringLiteral("x %1: %2 instead of the rule's %3")
                                .arg(x)
                                .arg(QColor(image.pixel(x, ruleRow)).name(), QColor(rule).name())));
    const QColor surface = ui::c(Role::SurfaceRaised);
    // Sampled in the middle column of the button, near its bottom edge. For a close button at x
    // 354 and ratio 1 that is column 377, row 38, well below the 16 px icon.
    for (QPushButton* b : caption) {
        const QColor behind = closeHovered && b == caption.last() ? ui::c(Role::Danger) : surface;
        const int x = int((b->x() + b->width() / 2) * ratio);
        QCOMPARE(QColor(image.pixel(x, above)), behind);
    }
}

void TestTitleBar::restoreStateFollowsTheDesktop()
{
    Window w;
    w.show();
    QVERIFY(test::waitExposed(&w));
    // Kept for the whole test: the button itself has to survive the change of state, with new
    // texts on it.
    QPushButton* max = captionButtons(w.bar).at(1);
    QCOMPARE(max->toolTip(), QStringLiteral("最大化"));
    // Maximised by the window manager, not through the bar.
    QCOMPARE(test::runProgram(QStringLiteral("wmctrl"),
                              {QStringLiteral("-i"), QStringLiteral("-r"),
                               QString::number(w.winId()), QStringLiteral("-b"),
                               QStringLiteral("add,maximized_vert,maximized_horz")}),
             0);
    // The window manager answers in its own time on a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(w.isMaximized(), test::scaledMs(15000));
    // Nothing here told the bar about the change, so it must follow the window's state. Its update
    // may come after isMaximized() turns true, hence the retry.
    QTRY_COMPARE(max->toolTip(), QStringLiteral("还原"));
    QCOMPARE(max->accessibleName(), QStringLiteral("还原"));
    // Back again, likewise without going through the bar.
    w.showNormal();
    QTRY_COMPARE(max->toolTip(), QStringLiteral("最大化"));
}

void TestTitleBar::manualDragWithoutNativeWindow()
{
    // Never shown, so no native window: the bar moves the window by hand.
    Window w;
    w.move(100, 100);
    // The premise of the test: windowHandle() stays null until a native window is created.
    QVERIFY(!w.windowHandle());
    // With the window at 100,100 the press lands at 160,120, which is 60,20 inside the bar.
    const QPoint start = w.frameGeometry().topLeft() + QPoint(60, 20);
    sendMouse(w.bar, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, start);
    // The pointer goes 30 right and 40 down, and the window by the same amount, from 100,100 to
    // 130,140.
    sendMouse(w.bar, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, start + QPoint(30, 40));
    QCOMPARE(w.pos(), QPoint(130, 140));
    sendMouse(w.bar, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, start + QPoint(30, 40));
    // A move after the release must leave the window alone; a drag still going on would have taken
    // it to 190,190.
    sendMouse(w.bar, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, start + QPoint(90, 90));
    QCOMPARE(w.pos(), QPoint(130, 140));
}

void TestTitleBar::dragAndMaximiseUnderTheWindowManager()
{
    Window w;
    w.move(200, 200);
    w.show();
    // Placed and handed the focus: the window manager is done with the map.
    QVERIFY(test::waitActive(&w));
    // Taken before the drag, as the final position is checked relative to it and not against the
    // 200,200 asked for.
    const QPoint before = w.frameGeometry().topLeft();
    // 120 px from the left keeps clear of the caption buttons, which take up the last 138 of the
    // window's 640 px.
    const QPoint grip = w.bar->mapToGlobal(QPoint(120, 20));
    // With --sync xdotool waits until the pointer has moved, so the press that follows lands on
    // the bar.
    QCOMPARE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(grip.x()),
                      QString::number(grip.y())}),
             0);
    QCOMPARE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}), 0);
    // Paced as a hand drags: the press, a pause, then several steps, which the
    // window manager's move follows.
    QTest::qWait(100);
    // Five steps of 30,20 add up to the offset of 150,100 expected below.
    for (int step = 1; step <= 5; ++step) {
        QCOMPARE(xdotool({QStringLiteral("mousemove"), QString::number(grip.x() + 30 * step),
                          QString::number(grip.y() + 20 * step)}),
                 0);
        QTest::qWait(40);
    }
    QCOMPARE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.frameGeometry().topLeft(), before + QPoint(150, 100), test::windowWaitMs());

    // A real double click on the bar maximises through the owning window and back.
    // Each press begins a move by the window manager, which holds the pointer
    // until it has seen the release: the second click goes once it has let
    // go, and counts as the double click however long a loaded machine took
    // for that.
    const QPoint on = w.bar->mapToGlobal(QPoint(120, 20));
    // Mapped afresh because the window has moved by 150,100: the old grip would now lie at -30,-80
    // relative to the bar, outside it.
    QCOMPARE(xdotool({QStringLiteral("mousemove"), QString::number(on.x()), QString::number(on.y())}), 0);
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    // The interval is a setting of the whole application, so the guard puts the old value back
    // even when a check below fails.
    hints->setMouseDoubleClickInterval(test::scaledMs(60000));
    const auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
    QTRY_VERIFY_WITH_TIMEOUT(test::pointerUngrabbed(), test::scaledMs(15000));  // the drag's move is over
    QCOMPARE(xdotool({QStringLiteral("click"), QStringLiteral("1")}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(test::pointerUngrabbed(), test::scaledMs(15000));
    QCOMPARE(xdotool({QStringLiteral("click"), QStringLiteral("1")}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(w.isMaximized(), test::scaledMs(15000));
    // Qt may know before the window manager has written its state: poll it.
    QByteArray state;
    // The output is kept outside the lambda so that the failure message can show the last answer.
    auto wmState = [&] {
        // Cleared first, so that a call that fails cannot pass off the previous answer as a new
        // one.
        state.clear();
        test::runProgram(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w.winId()),
                                                   QStringLiteral("_NET_WM_STATE")},
                         &state);
        return state.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
    };
    QTRY_VERIFY2_WITH_TIMEOUT(wmState(), state.constData(), test::scaledMs(15000));
    QTRY_COMPARE_WITH_TIMEOUT(captionButtons(w.bar).at(1)->toolTip(), QStringLiteral("还原"), test::windowWaitMs());
    // The click emits maximizeToggled; the window finds itself maximised and calls showNormal().
    captionButtons(w.bar).at(1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isMaximized(), test::windowWaitMs());
}

// One bar lives through dark, light and dark again. The checks follow setDark() directly, so the
// restyling must be done by the time it returns.
void TestTitleBar::restylesOnThemeChange()
{
    TitleBar bar;
    QVERIFY(bar.styleSheet().contains(ui::Color::SurfaceRaised.name()));
    test::KitApp::setDark(false);
    QVERIFY(bar.styleSheet().contains(QStringLiteral("#TvTitleBar{background:#ffffff;")));
    QVERIFY(bar.styleSheet().contains(ui::Light::Border.name()));
    // The icon is painted rather than styled, so it needs recolouring apart from the style sheet.
    QCOMPARE(iconInk(captionButtons(&bar).first()->icon()), ui::Light::TextSecondary);
    test::KitApp::setDark(true);
    QVERIFY(bar.styleSheet().contains(ui::Color::TextPrimary.name()));
}

void TestTitleBar::englishTexts()
{
    // Set before the bar is built, so that it starts out with the English texts.
    ConfigManager::instance().setLanguage(QStringLiteral("en_US"));
    TitleBar bar;
    bar.setLogo(IconFactory::appLogo(20));
    const auto buttons = captionButtons(&bar);
    QCOMPARE(buttons.at(0)->toolTip(), QStringLiteral("Minimize"));
    QCOMPARE(buttons.at(1)->toolTip(), QStringLiteral("Maximize"));
    QCOMPARE(buttons.at(2)->accessibleName(), QStringLiteral("Close"));
    QCOMPARE(bar.findChild<QLabel*>(QStringLiteral("TvTitleBarLogo"))->accessibleName(),
             QStringLiteral("Application icon"));
    // The other tests in this class compare against the Chinese texts.
    ConfigManager::instance().setLanguage(QStringLiteral("zh_CN"));
}

void TestTitleBar::cleanupTestCase()
{
    m_kit.reset();
}

// The test class is declared in a source file, so its moc output is included below; without it the
// class would not link.
TESSARY_TEST_MAIN_NOAPP(TestTitleBar)
#include "tst_titlebar.moc"
