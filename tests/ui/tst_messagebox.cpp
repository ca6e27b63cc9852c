// The themed message box: its buttons and answers, plain and rich text and
// Markdown, size, dragging by the title bar and restyling while open.
#include "core/application.h"
#include "core/configmanager.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/messagebox.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace tessary;

namespace {

// The static calls such as confirm() block until the box is closed, so a test can reach the box
// just from a timer that fires inside that call. The cast gives null when there is no modal widget
// or it is of another type, and then the search is repeated after 10 ms.
void pollForBox(const std::function<void(TessaryMessageBox*)>& step)
{
    auto* box = qobject_cast<TessaryMessageBox*>(QApplication::activeModalWidget());
    if (box && box->isVisible()) {
        step(box);
        return;
    }
    QTimer::singleShot(10, [step] { pollForBox(step); });
}

// Runs `step` on the box once it is the active modal widget. Each poll
// schedules the next with its own copy of the step, so nothing holds itself.
void whenShown(const std::function<void(TessaryMessageBox*)>& step)
{
    // Must be called before the blocking call. The zero timer fires when events are next
    // processed, which happens inside that call. The step may capture the test's locals by
    // reference, because the test function is still on the stack while the box is open.
    QTimer::singleShot(0, [step] { pollForBox(step); });
}

// findChildren returns buttons in object-tree order, which need not be the order on screen, hence
// the sort by x. The positions mean something once the box is laid out, so call this on a shown
// box. The title bar's close button is a QToolButton and is not in the list.
QList<QPushButton*> buttonsLeftToRight(QWidget* box)
{
    QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

// Delivers the event directly and returns after it is handled; the real pointer does not move.
// `button` is the one that changed, which is none for a move, and `buttons` are those held down
// after the event. The global position is worked out from where the widget is at the time of the
// call.
void sendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and all share one Application and the
// global ConfigManager. The tests that change the theme or the language therefore set it back at
// their end, and a new test has to do the same.
class TestMessageBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void confirmDefaults();
    void confirmAnswers_data();
    void confirmAnswers();
    void singleButtonKinds();
    void plainAndRichText();
    void sizeAndWrap();
    void dragByTitleBarOnly();
    void restylesWhileOpen();
    void styleDialects();
    void englishTexts();
    void cleanupTestCase();

private:
    std::unique_ptr<Application> m_app;
    // Qt's application classes keep a reference to argc and use argv for as long as they live, so
    // these are members and not locals of initTestCase. cleanupTestCase destroys the application
    // while they still exist.
    int m_argc = 1;
    char m_arg0[16] = "tst_messagebox";
    char* m_argv[2] = {m_arg0, nullptr};
};

void TestMessageBox::initTestCase()
{
    m_app = std::make_unique<Application>(m_argc, m_argv);
    m_app->initialize();
    // A fixed starting theme: restylesWhileOpen expects the dark sheet on a box it has just made.
    ConfigManager::instance().setTheme(QStringLiteral("dark"));
}

// The step just collects values and the comparisons follow after confirm() has returned. A
// QCOMPARE that failed inside the lambda would leave the lambda, not the test.
void TestMessageBox::confirmDefaults()
{
    QStringList texts;
    bool primaryIsDefault = false;
    QString primaryName;
    whenShown([&](TessaryMessageBox* box) {
        for (QPushButton* b : buttonsLeftToRight(box))
            texts << b->text();
        auto* primary = box->findChild<QPushButton*>(QStringLiteral("PrimaryBtn"));
        // A missing button leaves false here, so the test fails in a check below and not on a null
        // pointer.
        primaryIsDefault = primary && primary->isDefault();
        primaryName = primary ? primary->text() : QString();
        // The step has to close the box, or confirm() would never return.
        box->reject();
    });
    QCOMPARE(TessaryMessageBox::confirm(nullptr, QStringLiteral("t"), QStringLiteral("q?")),
             TessaryMessageBox::Result::No);
    QCOMPARE(texts, QStringList({QStringLiteral("否"), QStringLiteral("是")}));
    QVERIFY(primaryIsDefault);
    QCOMPARE(primaryName, QStringLiteral("是"));

    // The next step appends, so the first box's labels must go.
    texts.clear();
    whenShown([&](TessaryMessageBox* box) {
        for (QPushButton* b : buttonsLeftToRight(box))
            texts << b->text();
        box->reject();
    });
    // The confirming label is passed first but shown last: the refusing button stays on the left
    // with custom texts too.
    TessaryMessageBox::confirm(nullptr, QStringLiteral("t"), QStringLiteral("q?"),
                               QStringLiteral("删除"), QStringLiteral("保留"));
    QCOMPARE(texts, QStringList({QStringLiteral("保留"), QStringLiteral("删除")}));
}

void TestMessageBox::confirmAnswers_data()
{
    QTest::addColumn<QString>("how");
    // The result travels as an int, so the enum needs no metatype declaration to be used in a data
    // column.
    QTest::addColumn<int>("result");
    QTest::newRow("enter at once") << "enter" << int(TessaryMessageBox::Result::Yes);
    QTest::newRow("return at once") << "return" << int(TessaryMessageBox::Result::Yes);
    QTest::newRow("escape") << "escape" << int(TessaryMessageBox::Result::No);
    QTest::newRow("close button") << "close" << int(TessaryMessageBox::Result::No);
    QTest::newRow("no button") << "no" << int(TessaryMessageBox::Result::No);
    QTest::newRow("yes button") << "yes" << int(TessaryMessageBox::Result::Yes);
    QTest::newRow("focus on no, enter") << "tab-enter" << int(TessaryMessageBox::Result::No);
}

void TestMessageBox::confirmAnswers()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    // The keys go to the box itself, as for a user who has not touched a button yet. That is what
    // shows that Enter and Return reach the default button.
    whenShown([how](TessaryMessageBox* box) {
        if (how == QLatin1String("enter"))
            QTest::keyClick(box, Qt::Key_Enter);
        else if (how == QLatin1String("return"))
            QTest::keyClick(box, Qt::Key_Return);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            box->findChild<QToolButton*>(QStringLiteral("TitleClose"))->click();
        else if (how == QLatin1String("no"))
            buttonsLeftToRight(box).first()->click();
        else if (how == QLatin1String("yes"))
            buttonsLeftToRight(box).last()->click();
        else if (how == QLatin1String("tab-enter")) {
            // Focus is set directly, with no Tab key sent. With "no" focused, Return has to press
            // that button although "yes" is the box's default, so the expected answer is No.
            buttonsLeftToRight(box).first()->setFocus();
            QTest::keyClick(buttonsLeftToRight(box).first(), Qt::Key_Return);
        }
    });
    QCOMPARE(int(TessaryMessageBox::confirm(nullptr, QStringLiteral("t"), QStringLiteral("q?"))),
             result);
}

void TestMessageBox::singleButtonKinds()
{
    using Show = void (*)(QWidget*, const QString&, const QString&, TessaryMessageBox::Format);
    const Show shows[] = {&TessaryMessageBox::info, &TessaryMessageBox::warning,
                          &TessaryMessageBox::critical};
    for (Show show : shows) {
        QStringList texts;
        whenShown([&](TessaryMessageBox* box) {
            for (QPushButton* b : buttonsLeftToRight(box))
                texts << b->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Default arguments do not carry over to a function pointer, so the format is given here,
        // while englishTexts calls info() without it.
        show(nullptr, QStringLiteral("标题"), QStringLiteral("消息"),
             TessaryMessageBox::Format::PlainText);
        QCOMPARE(texts, QStringList({QStringLiteral("确定")}));
    }
}

void TestMessageBox::plainAndRichText()
{
    const QString markup = QStringLiteral("<b>report.png</b> <a href=\"https://example.invalid\">x</a>");
    {
        // The boxes in this test are never shown; their labels can be examined as soon as the
        // constructor is done. The same markup serves as title and body, so both are tested
        // against it.
        TessaryMessageBox box(nullptr, TessaryMessageBox::Info, markup, markup);
        auto* body = box.findChild<QLabel*>(QStringLiteral("MsgBody"));
        auto* title = box.findChild<QLabel*>(QStringLiteral("MsgTitleText"));
        // The format has to be set explicitly: a QLabel's default guesses from the content and
        // would render this string as rich text.
        QCOMPARE(body->textFormat(), Qt::PlainText);
        QCOMPARE(body->text(), markup);
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QVERIFY(body->wordWrap());
        QVERIFY(body->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    {
        TessaryMessageBox box(nullptr, TessaryMessageBox::Info, QStringLiteral("t"), markup,
                              QString(), QString(), TessaryMessageBox::Format::RichText);
        auto* body = box.findChild<QLabel*>(QStringLiteral("MsgBody"));
        QCOMPARE(body->textFormat(), Qt::RichText);
        // Even in rich text, where the link is drawn as one, the label neither opens it nor lets
        // the mouse reach it.
        QVERIFY(!body->openExternalLinks());
        QVERIFY(!(body->textInteractionFlags() & Qt::LinksAccessibleByMouse));
    }
    {
        // Markdown is shown rendered: no stars left, the words in bold.
        TessaryMessageBox box(nullptr, TessaryMessageBox::Info, QStringLiteral("t"),
                              QStringLiteral("Tessary is **the side being called**.\n\n") + markup, QString(),
                              QString(), TessaryMessageBox::Format::Markdown);
        auto* body = box.findChild<QLabel*>(QStringLiteral("MsgBody"));
        QCOMPARE(body->textFormat(), Qt::RichText);
        QVERIFY2(body->text().contains(QStringLiteral("<b>the side being called</b>")), qPrintable(body->text()));
        QVERIFY(!body->text().contains(QStringLiteral("**")));
        // The markup written in it stays text.
        QVERIFY(body->text().contains(QStringLiteral("&lt;b&gt;report.png&lt;/b&gt;")));
        QVERIFY(!body->openExternalLinks());
    }
}

void TestMessageBox::sizeAndWrap()
{
    TessaryMessageBox shortBox(nullptr, TessaryMessageBox::Info, QStringLiteral("t"),
                               QStringLiteral("好"));
    QVERIFY(shortBox.width() >= 420);
    QString longText;
    // 60 times 26 characters gives 1560, far too long for one line within the width limit checked
    // below.
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("a long message that wraps ");
    TessaryMessageBox longBox(nullptr, TessaryMessageBox::Info, QStringLiteral("t"), longText);
    // The message has to wrap and add height; the margin of 30 pixels rules out a difference of
    // just a pixel or two.
    QVERIFY(longBox.height() > shortBox.height() + 30);
    QVERIFY(longBox.width() < 1200);
    // The drag test depends on this height: it presses at y = 10, inside the bar, and at y = 60,
    // below it.
    QCOMPARE(longBox.findChild<QFrame*>(QStringLiteral("MsgTitleBar"))->height(), 36);
    QCOMPARE(longBox.findChild<QToolButton*>(QStringLiteral("TitleClose"))->size(), QSize(46, 36));
}

void TestMessageBox::dragByTitleBarOnly()
{
    TessaryMessageBox box(nullptr, TessaryMessageBox::Info, QStringLiteral("t"),
                          QStringLiteral("body text"));
    box.move(200, 200);
    box.show();
    QVERIFY(test::waitExposed(&box));
    // Read after the window is up, since the window system may place it elsewhere than asked. The
    // later checks are relative to this point.
    const QPoint start = box.pos();

    // From the message area: no move.
    sendMouse(&box, QEvent::MouseButtonPress, QPoint(100, 60), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&box, QEvent::MouseMove, QPoint(160, 100), Qt::NoButton, Qt::LeftButton);
    sendMouse(&box, QEvent::MouseButtonRelease, QPoint(160, 100), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(box.pos(), start);

    // From the title bar: follows the pointer.
    sendMouse(&box, QEvent::MouseButtonPress, QPoint(100, 10), Qt::LeftButton, Qt::LeftButton);
    // The pointer goes from (100, 10) to (150, 40), which is 50 right and 30 down, and the box has
    // to move by the same amount.
    sendMouse(&box, QEvent::MouseMove, QPoint(150, 40), Qt::NoButton, Qt::LeftButton);
    // The window system may apply a move with a delay, so the position is polled and not compared
    // once.
    QTRY_COMPARE_WITH_TIMEOUT(box.pos(), start + QPoint(50, 30), test::windowWaitMs());
    sendMouse(&box, QEvent::MouseButtonRelease, QPoint(150, 40), Qt::LeftButton, Qt::NoButton);
    const QPoint after = box.pos();
    // After the release, moves do nothing.
    sendMouse(&box, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(box.pos(), after);
    // A right-button press on the title bar starts no drag.
    sendMouse(&box, QEvent::MouseButtonPress, QPoint(100, 10), Qt::RightButton, Qt::RightButton);
    // The right button is held during this move, so the box may not treat just any pressed button
    // as a drag.
    sendMouse(&box, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::RightButton);
    QCOMPARE(box.pos(), after);
}

void TestMessageBox::restylesWhileOpen()
{
    TessaryMessageBox box(nullptr, TessaryMessageBox::Warning, QStringLiteral("t"),
                          QStringLiteral("body"));
    box.show();
    QVERIFY(test::waitExposed(&box));
    QCOMPARE(box.styleSheet(), TessaryMessageBox::msgDarkQss());
    // Samples the background in the middle of the bottom edge, not in a corner. Four pixels up
    // clears the border, which is one pixel wide.
    const QRgb darkCorner = box.grab().toImage().pixel(box.width() / 2, box.height() - 4);
    ConfigManager::instance().setTheme(QStringLiteral("light"));
    QVERIFY(box.isVisible());
    // Compared with no event processing in between: the new sheet must be in place when setTheme()
    // returns.
    QCOMPARE(box.styleSheet(), TessaryMessageBox::msgLightQss());
    const QRgb lightCorner = box.grab().toImage().pixel(box.width() / 2, box.height() - 4);
    QCOMPARE(QColor(darkCorner).name(), QStringLiteral("#1e1a14"));
    QCOMPARE(QColor(lightCorner).name(), QStringLiteral("#ffffff"));
    // Puts back the theme that initTestCase chose and checks that the switch works in this
    // direction too.
    ConfigManager::instance().setTheme(QStringLiteral("dark"));
    QCOMPARE(box.styleSheet(), TessaryMessageBox::msgDarkQss());
}

// Compares exact pieces of the sheets, with their spaces and line breaks, so reformatting a sheet
// fails here even if it looks the same on screen.
void TestMessageBox::styleDialects()
{
    const QString dark = TessaryMessageBox::msgDarkQss();
    const QString light = TessaryMessageBox::msgLightQss();
    QVERIFY(!dark.contains(QLatin1Char('@')));
    QVERIFY(!light.contains(QLatin1Char('@')));
    QVERIFY(dark.contains(QStringLiteral("QToolButton#TitleClose:hover { background-color: #e5484d; color: #FFFFFF; }")));
    QVERIFY(light.contains(QStringLiteral("QToolButton#TitleClose:hover { background-color: #c0292e; color: #FFFFFF; }")));
    QVERIFY(dark.contains(QStringLiteral("QDialog#TessaryMessageBox {\n    background-color: #1e1a14;\n    border: 1px solid #3a342a;")));
    // The match runs across two rules: the end of one, with its text colour, and the hover rule
    // right after it. Both the inks and the hover fills differ between the modes, #FFFFFF on light
    // and #fff8f0 on dark.
    QVERIFY(light.contains(QStringLiteral("color: #FFFFFF; }\nQPushButton#PrimaryBtn:hover { background-color: #d9852f; }")));
    QVERIFY(dark.contains(QStringLiteral("color: #fff8f0; }\nQPushButton#PrimaryBtn:hover { background-color: #ff9f45; }")));
    // Light: an ordinary button keeps its white under the pointer.
    QVERIFY(light.contains(QStringLiteral("QPushButton {\n    background-color: #ffffff;")));
    QVERIFY(light.contains(QStringLiteral("QPushButton:hover { background-color: #ffffff; }")));
    QVERIFY(light.contains(QStringLiteral("QPushButton:pressed { background-color: #f1ede6; }")));
    QVERIFY(dark.contains(QStringLiteral("QPushButton {\n    background-color: #2f2a21;")));
}

void TestMessageBox::englishTexts()
{
    // Set before the boxes are made, so they are built with English texts.
    ConfigManager::instance().setLanguage(QStringLiteral("en_US"));
    QStringList texts;
    whenShown([&](TessaryMessageBox* box) {
        for (QPushButton* b : buttonsLeftToRight(box))
            texts << b->text();
        box->reject();
    });
    TessaryMessageBox::confirm(nullptr, QStringLiteral("t"), QStringLiteral("q?"));
    QCOMPARE(texts, QStringList({QStringLiteral("No"), QStringLiteral("Yes")}));
    texts.clear();
    whenShown([&](TessaryMessageBox* box) {
        for (QPushButton* b : buttonsLeftToRight(box))
            texts << b->text();
        box->reject();
    });
    TessaryMessageBox::info(nullptr, QStringLiteral("t"), QStringLiteral("m"));
    QCOMPARE(texts, QStringList({QStringLiteral("OK")}));
    // Back to the language whose button texts the other tests expect.
    ConfigManager::instance().setLanguage(QStringLiteral("zh_CN"));
}

void TestMessageBox::cleanupTestCase()
{
    m_app.reset();
}

// The class makes its own Application in initTestCase, and Qt allows just one application object
// at a time.
TESSARY_TEST_MAIN_NOAPP(TestMessageBox)
#include "tst_messagebox.moc"
