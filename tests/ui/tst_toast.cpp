// Toasts: one at a time, timed and persistent lifetimes, click-through and
// click actions, the copied and thumbnail notices, placement and theme.
#include "core/application.h"
#include "core/configmanager.h"
#include "tests/support/testenv.h"
#include "ui/toastnotification.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace tessary;

namespace {

QList<ToastNotification*> liveToasts()
{
    QList<ToastNotification*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<ToastNotification*>(w))
            out << t;
    return out;
}

QList<ToastNotification*> visibleToasts()
{
    QList<ToastNotification*> out;
    for (ToastNotification* t : liveToasts())
        if (t->isVisible())
            out << t;
    return out;
}

ToastNotification* current()
{
    const auto shown = visibleToasts();
    return shown.size() == 1 ? shown.first() : nullptr;
}

QLabel* labelWithText(QWidget* w, const QString& text)
{
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == text)
            return l;
    return nullptr;
}

QLabel* spinner(QWidget* w)
{
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->styleSheet().startsWith(QLatin1String("font-size:20px")))
            return l;
    return nullptr;
}

bool clickThrough(QWidget* w)
{
    return w->windowFlags().testFlag(Qt::WindowTransparentForInput);
}

QToolButton* closeButton(QWidget* w)
{
    return w->findChild<QToolButton*>();
}

void press(QWidget* w, Qt::MouseButton button)
{
    QMouseEvent ev(QEvent::MouseButtonPress, QPointF(40, 20), QPointF(w->mapToGlobal(QPoint(40, 20))),
                   button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

}  // namespace

class TestToast : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void timedToastTimesOut();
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
    std::unique_ptr<Application> m_app;
    int m_argc = 1;
    char m_arg0[16] = "tst_toast";
    char* m_argv[2] = {m_arg0, nullptr};
};

void TestToast::initTestCase()
{
    m_app = std::make_unique<Application>(m_argc, m_argv);
    m_app->initialize();
    ConfigManager::instance().setTheme(QStringLiteral("dark"));
}

void TestToast::cleanup()
{
    for (ToastNotification* t : liveToasts())
        t->close();
    QTRY_VERIFY(liveToasts().isEmpty());
}

void TestToast::timedToastTimesOut()
{
    QElapsedTimer clock;
    clock.start();
    ToastNotification::notify(QStringLiteral("Tessary · 测试"), QStringLiteral("正文"), 700);
    QPointer<ToastNotification> toast = current();
    QVERIFY(toast);
    QCOMPARE(toast->windowOpacity(), 0.0);
    // Fades in over 180 ms, stays, then fades out over 280 ms and is deleted.
    QTRY_VERIFY_WITH_TIMEOUT(toast && toast->windowOpacity() > 0.99, 600);
    QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 3000);
    QVERIFY(clock.elapsed() >= 700 + 280);
    QVERIFY(liveToasts().isEmpty());
}

void TestToast::newToastReplacesOld_data()
{
    QTest::addColumn<QString>("first");
    QTest::newRow("timed") << "timed";
    QTest::newRow("persistent") << "persistent";
    QTest::newRow("thumbnail") << "thumbnail";
}

void TestToast::newToastReplacesOld()
{
    QFETCH(QString, first);
    if (first == QLatin1String("timed"))
        ToastNotification::notify(QStringLiteral("a"), QStringLiteral("first"), 10000);
    else if (first == QLatin1String("persistent"))
        ToastNotification::notifyPersistent(QStringLiteral("a"), QStringLiteral("first"));
    else {
        QPixmap image(200, 100);
        image.fill(Qt::blue);
        ToastNotification::notifyThumbnail(QStringLiteral("a"), image, [] {}, [] {}, 10000);
    }
    QPointer<ToastNotification> old = current();
    QVERIFY(old);
    ToastNotification::notify(QStringLiteral("b"), QStringLiteral("second"), 10000);
    // The old one is gone at once, without fading.
    QVERIFY(old.isNull() || !old->isVisible());
    QCOMPARE(visibleToasts().size(), 1);
    QVERIFY(labelWithText(current(), QStringLiteral("second")));
    QTRY_VERIFY(old.isNull());
}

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
    QPointer<ToastNotification> toast;
    ToastNotification::notify(QStringLiteral("t"), QStringLiteral("x"), 5000, [&] {
        ++runs;
        toastGoneWhenRun = toast.isNull() || !toast->isVisible();
    });
    toast = current();
    QVERIFY(toast);
    QVERIFY(!clickThrough(toast));
    QVERIFY(closeButton(toast)->isVisible());
    QCOMPARE(toast->cursor().shape(), Qt::PointingHandCursor);

    // A right click on a toast with only a left action does nothing.
    press(toast, Qt::RightButton);
    QTest::qWait(20);
    QVERIFY(toast && toast->isVisible());
    QCOMPARE(runs, 0);

    press(toast, Qt::LeftButton);
    QVERIFY(!toast || !toast->isVisible());  // closed at once
    QCOMPARE(runs, 0);                       // the action waits for the next turn
    QTRY_COMPARE(runs, 1);
    QVERIFY(toastGoneWhenRun);
    QTRY_VERIFY(toast.isNull());
    QTest::qWait(20);
    QCOMPARE(runs, 1);
}

void TestToast::persistentToast()
{
    ToastNotification::notifyPersistent(QStringLiteral("Tessary · 识别中"), QStringLiteral("请稍候"));
    QPointer<ToastNotification> toast = current();
    QVERIFY(toast);
    QVERIFY(!clickThrough(toast));
    QVERIFY(closeButton(toast)->isVisible());
    QLabel* spin = spinner(toast);
    QVERIFY(spin);
    QCOMPARE(spin->size(), QSize(28, 28));
    // The logo label is hidden; the spinner runs through the braille frames.
    QTRY_COMPARE(spin->text(), QString(QChar(0x2819)));
    QTRY_COMPARE(spin->text(), QString(QChar(0x2839)));
    // No timer ends it.
    QTest::qWait(900);
    QVERIFY(toast && toast->isVisible());
    // The close button closes it at once.
    closeButton(toast)->click();
    QVERIFY(!toast || !toast->isVisible());
    QTRY_VERIFY(toast.isNull());
}

void TestToast::durationZeroIsPersistent()
{
    for (int duration : {0, -5}) {
        ToastNotification::notify(QStringLiteral("t"), QStringLiteral("x"), duration);
        QPointer<ToastNotification> toast = current();
        QVERIFY(toast);
        QVERIFY(spinner(toast));
        QVERIFY(!clickThrough(toast));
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
    QTRY_VERIFY_WITH_TIMEOUT(timed->windowOpacity() > 0.99, 2000);
    ToastNotification::dismissPersistent();
    QTest::qWait(400);
    QVERIFY(timed && timed->isVisible());
    QVERIFY(timed->windowOpacity() > 0.99);

    QPixmap image(10, 10);
    image.fill(Qt::green);
    ToastNotification::notifyThumbnail(QStringLiteral("t"), image, [] {}, [] {}, 10000);
    QPointer<ToastNotification> thumb = current();
    ToastNotification::dismissPersistent();
    QTest::qWait(400);
    QVERIFY(thumb && thumb->isVisible());

    ToastNotification::notifyPersistent(QStringLiteral("t"), QStringLiteral("p"));
    QPointer<ToastNotification> persistent = current();
    ToastNotification::dismissPersistent();
    QTRY_VERIFY_WITH_TIMEOUT(persistent.isNull(), 3000);
    ToastNotification::dismissPersistent();  // again: nothing
    QVERIFY(liveToasts().isEmpty());
}

void TestToast::copiedNotice()
{
    ToastNotification::notifyCopied(QString());
    QVERIFY(liveToasts().isEmpty());

    QString text;
    for (int line = 0; line < 5; ++line)
        text += QString(999, QLatin1Char('a' + line)) + QLatin1Char('\n');
    QCOMPARE(text.size(), 5000);
    ToastNotification::notifyCopied(text);
    ToastNotification* toast = current();
    QVERIFY(toast);
    QVERIFY(labelWithText(toast, QStringLiteral("Tessary · 已复制 5000 字")));
    QLabel* body = nullptr;
    for (QLabel* l : toast->findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("「")))
            body = l;
    QVERIFY(body);
    QVERIFY(body->text().endsWith(QStringLiteral("」")));
    QVERIFY(body->text().contains(QChar(0x2026)));
    QVERIFY(!body->text().contains(QLatin1Char('\n')));
    QVERIFY(body->text().size() < 100);
    QVERIFY(clickThrough(toast));

    // Whitespace is simplified, and the count is of the text as copied.
    ToastNotification::notifyCopied(QStringLiteral("  two\n\nlines  "));
    QVERIFY(labelWithText(current(), QStringLiteral("Tessary · 已复制 14 字")));
    QVERIFY(labelWithText(current(), QStringLiteral("「two lines」")));
}

void TestToast::thumbnailToast()
{
    QPixmap image(640, 480);
    image.fill(Qt::red);
    int left = 0;
    int right = 0;
    ToastNotification::notifyThumbnail(QStringLiteral("Tessary · 已保存"), image, [&] { ++left; },
                                       [&] { ++right; }, 10000);
    QPointer<ToastNotification> toast = current();
    QVERIFY(toast);
    QVERIFY(labelWithText(toast, QStringLiteral("640×480 · 左键打开目录 / 右键编辑")));
    QVERIFY(!clickThrough(toast));
    QVERIFY(closeButton(toast)->isVisible());
    bool frame = false;
    for (QLabel* l : toast->findChildren<QLabel*>())
        frame |= l->size() == QSize(64, 48) && l->pixmap().isNull();
    QVERIFY(frame);
    // The thumbnail is painted into the frame.
    const QImage shot = toast->grab().toImage();
    bool red = false;
    for (int y = 0; y < shot.height() && !red; ++y)
        for (int x = 0; x < 100 && !red; ++x)
            red = QColor(shot.pixel(x, y)) == QColor(Qt::red);
    QVERIFY(red);

    press(toast, Qt::RightButton);
    QTRY_COMPARE(right, 1);
    QCOMPARE(left, 0);
    QTRY_VERIFY(toast.isNull());
}

void TestToast::thumbnailWithoutImage()
{
    int runs = 0;
    ToastNotification::notifyThumbnail(QStringLiteral("t"), QPixmap(), [&] { ++runs; },
                                       [&] { ++runs; }, 60000);
    QPointer<ToastNotification> toast = current();
    QVERIFY(toast);
    QVERIFY(labelWithText(toast, QStringLiteral("（无内容）")));
    QVERIFY(clickThrough(toast));  // the actions were dropped
    // 3500 ms whatever was asked.
    QTimer* life = nullptr;
    for (QTimer* t : toast->findChildren<QTimer*>())
        if (t->isSingleShot())
            life = t;
    QVERIFY(life);
    QCOMPARE(life->interval(), 3500);
    press(toast, Qt::LeftButton);
    QTest::qWait(20);
    QCOMPARE(runs, 0);
}

void TestToast::placementAndHeight()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ToastNotification::notify(QStringLiteral("t"), QStringLiteral("short"), 10000);
    ToastNotification* toast = current();
    QCOMPARE(toast->width(), 360);
    QCOMPARE(toast->height(), 78);
    QCOMPARE(toast->x(), area.right() - 360 - 16);
    QCOMPARE(toast->y(), area.bottom() - 78 - 16);

    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("很长的一段说明文字 ");
    ToastNotification::notify(QStringLiteral("t"), longText, 10000);
    toast = current();
    QVERIFY(toast->height() > 78);
    QCOMPARE(toast->y(), area.bottom() - toast->height() - 16);
}

void TestToast::plainTextOnly()
{
    const QString title = QStringLiteral("<b>window</b> & <i>title</i>");
    const QString text = QStringLiteral("<img src=x>file<br>name.png");
    ToastNotification::notify(title, text, 10000);
    ToastNotification* toast = current();
    QLabel* t = labelWithText(toast, title);
    QLabel* b = labelWithText(toast, text);
    QVERIFY(t && b);
    QCOMPARE(t->textFormat(), Qt::PlainText);
    QCOMPARE(b->textFormat(), Qt::PlainText);
}

void TestToast::restylesOnThemeChange()
{
    ToastNotification::notify(QStringLiteral("title"), QStringLiteral("text"), 10000);
    ToastNotification* toast = current();
    QLabel* title = labelWithText(toast, QStringLiteral("title"));
    QCOMPARE(title->styleSheet(), QStringLiteral("color:#f0ebe3;font-weight:normal;font-size:13px;"));
    QCOMPARE(QColor(toast->grab().toImage().pixel(180, 4)).name(), QStringLiteral("#26221a"));
    ConfigManager::instance().setTheme(QStringLiteral("light"));
    QCOMPARE(title->styleSheet(), QStringLiteral("color:#1c1814;font-weight:normal;font-size:13px;"));
    QCOMPARE(labelWithText(toast, QStringLiteral("text"))->styleSheet(),
             QStringLiteral("color:#6b6255;font-size:12px;"));
    QCOMPARE(QColor(toast->grab().toImage().pixel(180, 4)).name(), QStringLiteral("#ffffff"));
    ConfigManager::instance().setTheme(QStringLiteral("dark"));
}

void TestToast::englishTexts()
{
    ConfigManager::instance().setLanguage(QStringLiteral("en_US"));
    ToastNotification::notifyCopied(QStringLiteral("abc"));
    QVERIFY(labelWithText(current(), QStringLiteral("Tessary · Copied 3 characters")));
    ToastNotification::notifyThumbnail(QStringLiteral("t"), QPixmap(), {}, {}, 1000);
    QVERIFY(labelWithText(current(), QStringLiteral("(empty)")));
    QPixmap image(30, 20);
    image.fill(Qt::gray);
    ToastNotification::notifyThumbnail(QStringLiteral("t"), image, {}, {}, 1000);
    QVERIFY(labelWithText(current(),
                          QStringLiteral("30×20 · left-click to open the folder / right-click to edit")));
    ConfigManager::instance().setLanguage(QStringLiteral("zh_CN"));
}

void TestToast::cleanupTestCase()
{
    m_app.reset();
}

TESSARY_TEST_MAIN_NOAPP(TestToast)
#include "tst_toast.moc"
