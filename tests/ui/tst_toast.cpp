// Toasts: one at a time, timed and persistent lifetimes, click-through and
// click actions, the copied and thumbnail notices, placement and theme.
#include "core/application.h"
#include "core/configmanager.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/toastnotification.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QCursor>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace tessary;

namespace {

// Goes through the application's top-level widgets, so it also finds a toast that is closed or
// fading but not yet deleted. An empty list therefore means the objects are gone, not merely
// hidden.
QList<ToastNotification*> liveToasts()
{
    QList<ToastNotification*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<ToastNotification*>(w))
            out << t;
    return out;
}

// The narrower set: a replaced toast that still waits for its deletion is in liveToasts() but not
// here.
QList<ToastNotification*> visibleToasts()
{
    QList<ToastNotification*> out;
    for (ToastNotification* t : liveToasts())
        if (t->isVisible())
            out << t;
    return out;
}

// Null when nothing is shown and also when more than one toast is, so a QVERIFY on the result
// checks the one-at-a-time rule as well.
ToastNotification* current()
{
    const auto shown = visibleToasts();
    return shown.size() == 1 ? shown.first() : nullptr;
}

// Matches the whole text, exactly, in hidden labels too; null when there is no such label.
QLabel* labelWithText(QWidget* w, const QString& text)
{
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == text)
            return l;
    return nullptr;
}

// The spinner is known by the start of its style sheet, so a change to that style has to be
// followed here. Null means the toast has no spinner, which the tests use to tell timed toasts
// from persistent ones.
QLabel* spinner(QWidget* w)
{
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->styleSheet().startsWith(QLatin1String("font-size:20px")))
            return l;
    return nullptr;
}

// With this window flag the window takes no input and clicks go to whatever lies beneath it.
bool clickThrough(QWidget* w)
{
    return w->windowFlags().testFlag(Qt::WindowTransparentForInput);
}

// Found whether or not it is shown: a click-through toast has the button too, hidden, so callers
// ask isVisible().
QToolButton* closeButton(QWidget* w)
{
    return w->findChild<QToolButton*>();
}

// The toast's own single-shot timer, which ends its time on screen.
QTimer* lifeTimer(QWidget* w)
{
    // Repeating timers are passed over, so a persistent toast with its running spinner gives null
    // here.
    for (QTimer* t : w->findChildren<QTimer*>())
        if (t->isSingleShot())
            return t;
    return nullptr;
}

// Whether a fade out has begun (the fade in ends at full opacity).
bool fadingOut(QWidget* w)
{
    // The direction shows in the end value: 0 for a fade out. The answer holds while the animation
    // is still a child of the toast.
    for (QPropertyAnimation* a : w->findChildren<QPropertyAnimation*>())
        if (a->endValue().toDouble() == 0.0)
            return true;
    return false;
}

// Returns once what was queued for the next turn of the event loop before
// the call has run: a zero timer fires after those queued before it.
void nextTurn()
{
    bool ran = false;
    QTimer::singleShot(0, qApp, [&ran] { ran = true; });
    QTRY_VERIFY(ran);
}

// Sends a press alone, with no release, since the toast acts on the press. It goes past the window
// system and so reaches a click-through toast as well, which thumbnailWithoutImage() makes use of.
void press(QWidget* w, Qt::MouseButton button)
{
    QMouseEvent ev(QEvent::MouseButtonPress, QPointF(40, 20), QPointF(w->mapToGlobal(QPoint(40, 20))),
                   button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

}  // namespace

// The slots run in declared order and share one application, its theme and its language. cleanup()
// runs after each of them and clears the screen, so a test can rely on finding no toast from the
// one before.
class TestToast : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void timedToastTimesOut();
    void timeFollowsTheText_data();
    void timeFollowsTheText();
    void staysWhileThePointerRestsOnIt();
    void newToastReplacesOld_data();
    void newToastReplacesOld();
    void timedWithoutActionIsClickThrough();
    void clickActionRunsOnceAfterClose();
    void persistentToast();
    void durationZeroIsPersistent();
    void dismissPersistentOnlyFadesPersistent();
    void copiedNotice();
    void thumbnailToast();
    void thumbnailWithoutImage();
    void placementAndHeight();
    void plainTextOnly();
    void restylesOnThemeChange();
    void englishTexts();
    void cleanupTestCase();

private:
    // Created in initTestCase() and destroyed in cleanupTestCase(), while the argument members
    // below still exist.
    std::unique_ptr<Application> m_app;
    // Qt's application classes refer to argc and argv for as long as they live, so these are
    // members and not locals of initTestCase().
    int m_argc = 1;
    // A writable array, because argv holds pointers to non-const char and a string literal would
    // not do.
    char m_arg0[16] = "tst_toast";
    char* m_argv[2] = {m_arg0, nullptr};
};

void TestToast::initTestCase()
{
    m_app = std::make_unique<Application>(m_argc, m_argv);
    m_app->initialize();
    // Pinned because restylesOnThemeChange() compares exact dark colours before it changes the
    // theme.
    ConfigManager::instance().setTheme(QStringLiteral("dark"));
}

void TestToast::cleanup()
{
    // Closed outright instead of dismissed, since dismissPersistent() leaves timed toasts alone.
    // Deletion comes later, hence the wait.
    for (ToastNotification* t : liveToasts())
        t->close();
    QTRY_VERIFY(liveToasts().isEmpty());
}

void TestToast::timedToastTimesOut()
{
    // Started before the toast, so the time measured cannot come out shorter than the toast's
    // life.
    QElapsedTimer clock;
    clock.start();
    ToastNotification::notify(QStringLiteral("Tessary · 测试"), QStringLiteral("正文"), 700);
    // The toast deletes itself; the QPointer then turns null instead of dangling, and the waits
    // below rely on that.
    QPointer<ToastNotification> toast = current();
    QVERIFY(toast);
    // No event loop turn has passed since notify(), so the fade in is still at its start.
    QCOMPARE(toast->windowOpacity(), 0.0);
    // Fades in over 180 ms, stays, then fades out over 280 ms and is deleted.
    QTRY_VERIFY_WITH_TIMEOUT(toast && toast->windowOpacity() > 0.99, test::scaledMs(10000));
    QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), test::scaledMs(10000));
    // A lower bound alone, 980 ms: a loaded machine may take longer, but the toast must not go
    // sooner.
    QVERIFY(clock.elapsed() >= 700 + 280);
    QVERIFY(liveToasts().isEmpty());
}

// The time on screen grows with what there is to read, from what was asked
// (the least) up to a bound; a caller asking for more than the bound keeps it.
void TestToast::timeFollowsTheText_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("least");  // the timer's interval, at the least
    QTest::addColumn<int>("most");   // and at the most
    const int notice = ToastNotification::kNoticeMs;
    const int longest = ToastNotification::kLongestNoticeMs;
    // Equal bounds ask for an exact interval: a short text adds nothing to the time asked for.
    QTest::newRow("short: what was asked") << QStringLiteral("Tessary · 已复制") << QStringLiteral("钉图已复制到剪贴板")
                                           << notice << notice << notice;
    // Being asked for a long time is not cut down to what the short text would need.
    QTest::newRow("short, asked long") << QStringLiteral("t") << QStringLiteral("x") << 15000 << 15000 << 15000;
    // Eight lines of about 25 characters each: far more than 3.5 s to read.
    QString lines;
    // Only the digit differs from line to line; the length is what matters.
    for (int i = 0; i < 8; ++i)
        lines += QStringLiteral("全局快捷键 Ctrl+Alt+%1 已被其他程序占用，可在设置中另选\n").arg(i);
    QTest::newRow("several lines, Chinese") << QStringLiteral("Tessary · 已启动") << lines << notice << 15000 << longest;
    QString english;
    for (int i = 0; i < 8; ++i)
        english += QStringLiteral("The global shortcut Ctrl+Alt+%1 is taken by another program\n").arg(i);
    QTest::newRow("several lines, English") << QStringLiteral("Tessary · Started") << english << notice << 15000 << longest;
    // A Chinese character takes about as long to read as two letters.
    QTest::newRow("200 letters") << QString() << QString(200, QLatin1Char('a')) << notice << 10000 << 16000;
    // The same count as the row above with twice the least time: 20000 ms against 10000 ms.
    QTest::newRow("200 Chinese characters") << QString() << QString(200, QChar(0x5b57)) << notice << 20000 << longest;
    // 5000 letters would need far longer than the bound, so the interval must be the bound itself.
    QTest::newRow("very long: bounded") << QStringLiteral("t") << QString(5000, QLatin1Char('a')) << notice << longest << longest;
    // The same text, with a request above the bound: the request wins and is not cut back.
    QTest::newRow("very long, asked longer still") << QStringLiteral("t") << QString(5000, QLatin1Char('a')) << 60000 << 60000
                                                   << 60000;
}

void TestToast::timeFollowsTheText()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, asked);
    QFETCH(int, least);
    QFETCH(int, most);
    // The interval of the timer is read instead of waiting for it to run out, so rows of up to 60
    // seconds cost no time.
    ToastNotification::notify(title, text, asked);
    ToastNotification* toast = current();
    QVERIFY(toast);
    QTimer* life = lifeTimer(toast);
    QVERIFY(life);
    QVERIFY2(life->interval() >= least && life->interval() <= most, qPrintable(QString::number(life->interval())));
    // The public calculation and the running timer must agree to the millisecond, which the range
    // above cannot show.
    QCOMPARE(life->interval(), ToastNotification::readingTimeMs(title, text, asked));
}

// The pointer resting on a toast (click-through or not) keeps it past its
// time; once the pointer leaves, it fades out.
void TestToast::staysWhileThePointerRestsOnIt()
{
    // Asking for 1 ms leaves the length to the toast's own reckoning and keeps the two rounds
    // below short.
    ToastNotification::notify(QStringLiteral("t"), QStringLiteral("x"), 1);
    QPointer<ToastNotification> toast = current();
    QVERIFY(toast);
    // A click-through window gets no enter or leave events, so the toast has to find out about the
    // pointer by another way.
    QVERIFY(clickThrough(toast));
    QVERIFY(test::waitExposed(toast.data()));
    QCursor::setPos(toast->frameGeometry().center());
    // The window system moves the pointer in its own time; a timeout before it arrives would let
    // the toast go.
    QTRY_COMPARE(QCursor::pos(), toast->frameGeometry().center());
    QTimer* life = lifeTimer(toast);
    QVERIFY(life);
    // Its time runs out twice over (each time the pointer is on it).
    for (int round = 0; round < 2; ++round) {
        // A new spy for each round, so the wait is for a timeout that has not been counted yet. A
        // single-shot timer that fires twice must have been started again in between.
        QSignalSpy up(life, &QTimer::timeout);
        QVERIFY(up.wait(test::scaledMs(20000)));
        QVERIFY(toast && toast->isVisible());
        QVERIFY(!fadingOut(toast));
    }
    // The middle of the screen is well away from the toast in the bottom right corner.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), test::scaledMs(20000));
}

// The last row is a persistent toast that has been dismissed and is caught in the middle of its
// fade out.
void TestToast::newToastReplacesOld_data()
{
    QTest::addColumn<QString>("first");
    QTest::newRow("timed") << "timed";
    QTest::newRow("persistent") << "persistent";
    QTest::newRow("thumbnail") << "thumbnail";
    QTest::newRow("persistent, fading out") << "fading";
}

void TestToast::newToastReplacesOld()
{
    QFETCH(QString, first);
    // The row's string picks how the first toast is made. The long 10000 ms keeps the timed kinds
    // from ending by themselves before the second toast arrives.
    if (first == QLatin1String("timed"))
        ToastNotification::notify(QStringLiteral("a"), QStringLiteral("first"), 10000);
    else if (first == QLatin1String("persistent") || first == QLatin1String("fading"))
        ToastNotification::notifyPersistent(QStringLiteral("a"), QStringLiteral("first"));
    else {
        // The image has to be a real one: with an empty pixmap the toast drops its actions and
        // becomes an ordinary click-through notice.
        QPixmap image(200, 100);
        image.fill(Qt::blue);
        ToastNotification::notifyThumbnail(QStringLiteral("a"), image, [] {}, [] {}, 10000);
    }
    QPointer<ToastNotification> old = current();
    QVERIFY(old);
    if (first == QLatin1String("fading")) {
        // The fade has begun but the toast is still on screen, so the next notify() has to cut it
        // short.
        ToastNotification::dismissPersistent();
        QVERIFY(fadingOut(old));
    }
    ToastNotification::notify(QStringLiteral("b"), QStringLiteral("second"), 10000);
    // The old one is gone at once, without fading.
    QVERIFY(old.isNull() || !old->isVisible());
    QCOMPARE(visibleToasts().size(), 1);
    QVERIFY(labelWithText(current(), QStringLiteral("second")));
    // Hidden at once, but the object may be deleted later, so this part is waited for.
    QTRY_VERIFY(old.isNull());
}

// With nothing to click, the toast must not stand in the way of what lies beneath it: input passes
// through and the close button stays hidden.
void TestToast::timedWithoutActionIsClickThrough()
{
    ToastNotification::notify(QStringLiteral("t"), QStringLiteral("x"), 5000);
    ToastNotification* toast = current();
    QVERIFY(toast);
    QVERIFY(clickThrough(toast));
    QVERIFY(!closeButton(toast)->isVisible());
    QVERIFY(!spinner(toast));
}

void TestToast::clickActionRunsOnceAfterClose()
{
    int runs = 0;
    bool toastGoneWhenRun = false;
    // Declared before the callback, which captures it by reference and so sees the toast assigned
    // after notify() returns.
    QPointer<ToastNotification> toast;
    ToastNotification::notify(QStringLiteral("t"), QStringLiteral("x"), 5000, [&] {
        ++runs;
        toastGoneWhenRun = toast.isNull() || !toast->isVisible();
    });
    toast = current();
    QVERIFY(toast);
    // An action turns all of this round: the toast takes input, shows its close button and has the
    // hand cursor.
    QVERIFY(!clickThrough(toast));
    QVERIFY(closeButton(toast)->isVisible());
    QCOMPARE(toast->cursor().shape(), Qt::PointingHandCursor);

    // A right click on a toast with only a left action does nothing.
    press(toast, Qt::RightButton);
    nextTurn();
    QVERIFY(toast && toast->isVisible());
    QCOMPARE(runs, 0);

    // The press hides the toast inside the call and leaves the action for the event loop, so the
    // action finds the toast already out of the way.
    press(toast, Qt::LeftButton);
    QVERIFY(!toast || !toast->isVisible());  // closed at once
    QCOMPARE(runs, 0);                       // the action waits for the next turn
    QTRY_COMPARE(runs, 1);
    QVERIFY(toastGoneWhenRun);
    QTRY_VERIFY(toast.isNull());
    // One more turn, in which an action queued twice would show up as a second run.
    nextTurn();
    QCOMPARE(runs, 1);
}

void TestToast::persistentToast()
{
    ToastNotification::notifyPersistent(QStringLiteral("Tessary · 识别中"), QStringLiteral("请稍候"));
    QPointer<ToastNotification> toast = current();
    QVERIFY(toast);
    // It takes input even without an action, because its close button has to be usable.
    QVERIFY(!clickThrough(toast));
    QVERIFY(closeButton(toast)->isVisible());
    QLabel* spin = spinner(toast);
    QVERIFY(spin);
    QCOMPARE(spin->size(), QSize(28, 28));
    // The logo label is hidden; the spinner runs through the braille frames.
    QTRY_COMPARE(spin->text(), QString(QChar(0x2819)));
    QTRY_COMPARE(spin->text(), QString(QChar(0x2839)));
    // No timer ends it: none is set, and it is still there once the
    // spinner has gone round all its frames.
    QVERIFY(!lifeTimer(toast));
    QTRY_COMPARE_WITH_TIMEOUT(spin->text(), QString(QChar(0x280B)), test::scaledMs(10000));
    QVERIFY(toast && toast->isVisible());
    // The close button closes it at once.
    closeButton(toast)->click();
    // Either outcome will do at this point, deleted already or hidden and waiting for deletion;
    // the next line waits for the deletion.
    QVERIFY(!toast || !toast->isVisible());
    QTRY_VERIFY(toast.isNull());
}

void TestToast::durationZeroIsPersistent()
{
    // Zero and a negative duration are treated alike: no time limit, with the spinner and the
    // input handling of notifyPersistent().
    for (int duration : {0, -5}) {
        ToastNotification::notify(QStringLiteral("t"), QStringLiteral("x"), duration);
        QPointer<ToastNotification> toast = current();
        QVERIFY(toast);
        QVERIFY(spinner(toast));
        QVERIFY(!clickThrough(toast));
        // The toast must also answer to dismissPersistent(). Waiting for it to go leaves the
        // screen empty for the second round.
        ToastNotification::dismissPersistent();
        QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 3000);
    }
}

void TestToast::dismissPersistentOnlyFadesPersistent()
{
    ToastNotification::dismissPersistent();  // nothing on screen: nothing happens
    QVERIFY(liveToasts().isEmpty());

    ToastNotification::notify(QStringLiteral("t"), QStringLiteral("timed"), 10000);
    QPointer<ToastNotification> timed = current();
    // Waits for the fade in to finish; otherwise the opacity check below could not tell a fade out
    // from a fade in still under way.
    QTRY_VERIFY_WITH_TIMEOUT(timed->windowOpacity() > 0.99, 2000);
    ToastNotification::dismissPersistent();
    // Gives a wrongly started fade a turn of the event loop to show itself.
    nextTurn();
    QVERIFY(timed && timed->isVisible());
    QVERIFY(!fadingOut(timed));
    QVERIFY(timed->windowOpacity() > 0.99);

    QPixmap image(10, 10);
    image.fill(Qt::green);
    // This replaces the timed toast. A thumbnail toast has actions and a time limit, and is not
    // persistent either.
    ToastNotification::notifyThumbnail(QStringLiteral("t"), image, [] {}, [] {}, 10000);
    QPointer<ToastNotification> thumb = current();
    ToastNotification::dismissPersistent();
    nextTurn();
    QVERIFY(thumb && thumb->isVisible());
    QVERIFY(!fadingOut(thumb));

    ToastNotification::notifyPersistent(QStringLiteral("t"), QStringLiteral("p"));
    QPointer<ToastNotification> persistent = current();
    ToastNotification::dismissPersistent();
    QTRY_VERIFY_WITH_TIMEOUT(persistent.isNull(), 3000);
    ToastNotification::dismissPersistent();  // again: nothing
    QVERIFY(liveToasts().isEmpty());
}

void TestToast::copiedNotice()
{
    // An empty text gives no notice at all, not one that counts 0 characters.
    ToastNotification::notifyCopied(QString());
    QVERIFY(liveToasts().isEmpty());

    QString text;
    // Each line is 999 letters and a newline, so five make 5000 characters: the newlines are part
    // of the count.
    for (int line = 0; line < 5; ++line)
        text += QString(999, QLatin1Char('a' + line)) + QLatin1Char('\n');
    QCOMPARE(text.size(), 5000);
    ToastNotification::notifyCopied(text);
    ToastNotification* toast = current();
    QVERIFY(toast);
    QVERIFY(labelWithText(toast, QStringLiteral("Tessary · 已复制 5000 字")));
    QLabel* body = nullptr;
    // The body is known by its opening quotation mark, as its shortened text is not fixed by this
    // test.
    for (QLabel* l : toast->findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("「")))
            body = l;
    QVERIFY(body);
    QVERIFY(body->text().endsWith(QStringLiteral("」")));
    // The ellipsis shows that the text was cut; the length check below keeps the body short
    // whatever was copied.
    QVERIFY(body->text().contains(QChar(0x2026)));
    QVERIFY(!body->text().contains(QLatin1Char('\n')));
    QVERIFY(body->text().size() < 100);
    QVERIFY(clickThrough(toast));

    // Whitespace is simplified, and the count is of the text as copied.
    ToastNotification::notifyCopied(QStringLiteral("  two\n\nlines  "));
    // 2 spaces, 3 letters, 2 newlines, 5 letters and 2 spaces make 14, although the body shows the
    // nine characters of "two lines".
    QVERIFY(labelWithText(current(), QStringLiteral("Tessary · 已复制 14 字")));
    QVERIFY(labelWithText(current(), QStringLiteral("「two lines」")));
}

void TestToast::thumbnailToast()
{
    // 640×480 has the same proportions as the 64×48 frame, so the scaled picture fits it exactly.
    QPixmap image(640, 480);
    image.fill(Qt::red);
    int left = 0;
    int right = 0;
    ToastNotification::notifyThumbnail(QStringLiteral("Tessary · 已保存"), image, [&] { ++left; },
                                       [&] { ++right; }, 10000);
    QPointer<ToastNotification> toast = current();
    QVERIFY(toast);
    // The text gives the size of the image passed in, not that of the thumbnail.
    QVERIFY(labelWithText(toast, QStringLiteral("640×480 · 左键打开目录 / 右键编辑")));
    QVERIFY(!clickThrough(toast));
    QVERIFY(closeButton(toast)->isVisible());
    bool frame = false;
    // The label only holds the place: it has the frame's size but no pixmap, so the picture has to
    // be looked for in the painted toast.
    for (QLabel* l : toast->findChildren<QLabel*>())
        frame |= l->size() == QSize(64, 48) && l->pixmap().isNull();
    QVERIFY(frame);
    // The thumbnail is painted into the frame.
    const QImage shot = toast->grab().toImage();
    bool red = false;
    // Looks for pure red in the leftmost 100 columns. An evenly filled image keeps its colour when
    // scaled, so an exact match works.
    for (int y = 0; y < shot.height() && !red; ++y)
        for (int x = 0; x < 100 && !red; ++x)
            red = QColor(shot.pixel(x, y)) == QColor(Qt::red);
    QVERIFY(red);

    // The right button runs its own action and not the left one, and closes the toast too.
    press(toast, Qt::RightButton);
    QTRY_COMPARE(right, 1);
    QCOMPARE(left, 0);
    QTRY_VERIFY(toast.isNull());
}

void TestToast::thumbnailWithoutImage()
{
    int runs = 0;
    // Both callbacks raise the same counter, so one check at the end covers them both.
    ToastNotification::notifyThumbnail(QStringLiteral("t"), QPixmap(), [&] { ++runs; },
                                       [&] { ++runs; }, 60000);
    QPointer<ToastNotification> toast = current();
    QVERIFY(toast);
    QVERIFY(labelWithText(toast, QStringLiteral("（无内容）")));
    QVERIFY(clickThrough(toast));  // the actions were dropped
    // A short notice's time whatever was asked.
    QTimer* life = lifeTimer(toast);
    QVERIFY(life);
    QCOMPARE(life->interval(), ToastNotification::kNoticeMs);
    // Sent straight to the widget, this press arrives in spite of the click-through flag. The
    // count staying 0 thus shows that the action is gone, not just out of reach.
    press(toast, Qt::LeftButton);
    nextTurn();
    QCOMPARE(runs, 0);
}

void TestToast::placementAndHeight()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ToastNotification::notify(QStringLiteral("t"), QStringLiteral("short"), 10000);
    ToastNotification* toast = current();
    QCOMPARE(toast->width(), 360);
    QCOMPARE(toast->height(), 78);
    // QRect::right() and bottom() name the last pixel inside. For an area of 1920×1080 at 0,0 that
    // gives x = 1919 - 360 - 16 = 1543 and y = 1079 - 78 - 16 = 985.
    QCOMPARE(toast->x(), area.right() - 360 - 16);
    QCOMPARE(toast->y(), area.bottom() - 78 - 16);

    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("很长的一段说明文字 ");
    ToastNotification::notify(QStringLiteral("t"), longText, 10000);
    toast = current();
    QVERIFY(toast->height() > 78);
    // A taller toast grows upwards: y follows from its real height, so the gap of 16 at the bottom
    // stays.
    QCOMPARE(toast->y(), area.bottom() - toast->height() - 16);
}

void TestToast::plainTextOnly()
{
    // Both strings hold markup that a label left to detect the format by itself could render.
    const QString title = QStringLiteral("<b>window</b> & <i>title</i>");
    const QString text = QStringLiteral("<img src=x>file<br>name.png");
    ToastNotification::notify(title, text, 10000);
    ToastNotification* toast = current();
    QLabel* t = labelWithText(toast, title);
    QLabel* b = labelWithText(toast, text);
    QVERIFY(t && b);
    // QLabel::text() returns the string as set, rendered or not, so finding the labels proves
    // little; the format is what keeps the tags visible as typed.
    QCOMPARE(t->textFormat(), Qt::PlainText);
    QCOMPARE(b->textFormat(), Qt::PlainText);
}

void TestToast::restylesOnThemeChange()
{
    ToastNotification::notify(QStringLiteral("title"), QStringLiteral("text"), 10000);
    ToastNotification* toast = current();
    QLabel* title = labelWithText(toast, QStringLiteral("title"));
    QCOMPARE(title->styleSheet(), QStringLiteral("color:#f0ebe3;font-weight:normal;font-size:13px;"));
    // Column 180 is the middle of the 360 px width and row 4 is close to the top, so the sample
    // shows the toast's background.
    QCOMPARE(QColor(toast->grab().toImage().pixel(180, 4)).name(), QStringLiteral("#26221a"));
    // The toast already on screen is restyled in place: the same label pointer is checked again,
    // with no new notice and no wait.
    ConfigManager::instance().setTheme(QStringLiteral("light"));
    QCOMPARE(title->styleSheet(), QStringLiteral("color:#1c1814;font-weight:normal;font-size:13px;"));
    QCOMPARE(labelWithText(toast, QStringLiteral("text"))->styleSheet(),
             QStringLiteral("color:#6b6255;font-size:12px;"));
    QCOMPARE(QColor(toast->grab().toImage().pixel(180, 4)).name(), QStringLiteral("#ffffff"));
    // Back to the theme set in initTestCase().
    ConfigManager::instance().setTheme(QStringLiteral("dark"));
}

void TestToast::englishTexts()
{
    ConfigManager::instance().setLanguage(QStringLiteral("en_US"));
    ToastNotification::notifyCopied(QStringLiteral("abc"));
    QVERIFY(labelWithText(current(), QStringLiteral("Tessary · Copied 3 characters")));
    // Empty callbacks are passed here, as the check is about the text alone.
    ToastNotification::notifyThumbnail(QStringLiteral("t"), QPixmap(), {}, {}, 1000);
    QVERIFY(labelWithText(current(), QStringLiteral("(empty)")));
    // 30 by 20, so that width and height cannot be swapped in the text unnoticed.
    QPixmap image(30, 20);
    image.fill(Qt::gray);
    ToastNotification::notifyThumbnail(QStringLiteral("t"), image, {}, {}, 1000);
    QVERIFY(labelWithText(current(),
                          QStringLiteral("30×20 · left-click to open the folder / right-click to edit")));
    // The other tests compare against Chinese texts.
    ConfigManager::instance().setLanguage(QStringLiteral("zh_CN"));
}

void TestToast::cleanupTestCase()
{
    // Destroyed here, before the members that hold its arguments go away.
    m_app.reset();
}

// As the test class is declared in this source file, its moc output has to be included below.
TESSARY_TEST_MAIN_NOAPP(TestToast)
#include "tst_toast.moc"
