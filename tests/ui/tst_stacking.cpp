// Dialogs opened over pins: a stay-on-top tool window stands in for a pin;
// the file dialogs of the kit open above it, even while it has the focus.
// A toast over a focused full-screen overlay, which the window manager lifts
// above every other stay-on-top window, opens above it.

#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/stacking.h"
#include "ui/toastnotification.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

using namespace tessary;

namespace {

int stackIndex(const QWidget* w) { return int(test::clientStacking().indexOf(quint64(w->winId()))); }

QWidget* shownToast()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ToastNotification") && w->isVisible())
            return w;
    return nullptr;
}

// A frameless stay-on-top tool window over the whole primary screen, focused,
// as the capture and annotation overlays are.
struct FullScreenOverlay {
    QWidget window{nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint};
    bool open()
    {
        window.setGeometry(QGuiApplication::primaryScreen()->geometry());
        window.show();
        if (!test::waitExposed(&window))
            return false;
        window.raise();
        window.activateWindow();
        return QTest::qWaitFor([this] { return window.isActiveWindow() && stackIndex(&window) >= 0; }, test::scaledMs(20000));
    }
};

}  // namespace

class TestStacking : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileDialogComesAbovePins_data();
    void fileDialogComesAbovePins();
    void toastComesAboveFullScreenWindow();
};

void TestStacking::fileDialogComesAbovePins_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("save as, no parent") << 0;
    QTest::newRow("open, no parent") << 1;
}

void TestStacking::fileDialogComesAbovePins()
{
    QFETCH(int, kind);
    QWidget pin(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    pin.setGeometry(100, 100, 600, 400);
    pin.show();
    QVERIFY(test::waitExposed(&pin));
    // Focused, as a pin just clicked is. Each look at the stacking starts
    // xprop, which a slow machine (or a sanitized build) makes take long.
    pin.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(pin.isActiveWindow(), test::scaledMs(20000));
    QTRY_VERIFY_WITH_TIMEOUT(stackIndex(&pin) >= 0, test::scaledMs(20000));

    int dialogIndex = -2;
    int pinIndex = -2;
    // The dialog runs its own loop; it is read and dismissed from a timer,
    // once it lies above the pin or, at the latest, 20 s after it showed.
    // Both places come from one reading of the stacking.
    QElapsedTimer clock;
    auto* poll = new QTimer(this);
    poll->setInterval(50);
    connect(poll, &QTimer::timeout, this, [&, poll] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (!clock.isValid())
            clock.start();
        const QList<quint64> stacking = test::clientStacking();
        dialogIndex = int(stacking.indexOf(quint64(dialog->winId())));
        pinIndex = int(stacking.indexOf(quint64(pin.winId())));
        if ((dialogIndex >= 0 && pinIndex >= 0 && dialogIndex > pinIndex) || clock.elapsed() > test::scaledMs(20000)) {
            poll->deleteLater();
            dialog->reject();
        }
    });
    poll->start();
    const QString dir = test::testHome();
    if (kind == 0) {
        QVERIFY(ui::askSaveFileName(nullptr, QStringLiteral("Save"), dir + QStringLiteral("/a.png"),
                                    QStringLiteral("PNG (*.png)"))
                    .isEmpty());
    } else {
        QVERIFY(ui::askOpenFileName(nullptr, QStringLiteral("Open"), dir, QStringLiteral("PNG (*.png)")).isEmpty());
    }
    QVERIFY(dialogIndex >= 0 && pinIndex >= 0);
    QVERIFY2(dialogIndex > pinIndex, "the dialog opened under the pin");
}

void TestStacking::toastComesAboveFullScreenWindow()
{
    FullScreenOverlay overlay;
    QVERIFY(overlay.open());
    QCOMPARE(ui::fullScreenWindowUnder(nullptr), &overlay.window);

    ToastNotification::notify(QStringLiteral("Tessary"), QStringLiteral("over the overlay"), 60000);
    QWidget* toast = shownToast();
    QVERIFY(toast);
    QVERIFY(test::waitExposed(toast));
    QTRY_VERIFY_WITH_TIMEOUT(stackIndex(toast) >= 0, test::scaledMs(20000));
    QTRY_VERIFY2_WITH_TIMEOUT(stackIndex(toast) > stackIndex(&overlay.window), "the toast opened under the overlay",
                              test::scaledMs(20000));

    // The overlay raises and focuses itself again (as the annotation overlay
    // does when its first tool is applied): the toast stays above. A plain
    // window takes the focus first, so that the overlay's activation is seen
    // once the window manager has dealt with the raise before it.
    QWidget other;
    other.setGeometry(50, 50, 200, 100);
    other.show();
    QVERIFY(test::waitExposed(&other));
    other.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), test::scaledMs(20000));
    overlay.window.raise();
    overlay.window.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(overlay.window.isActiveWindow(), test::scaledMs(20000));
    QVERIFY2(stackIndex(toast) > stackIndex(&overlay.window), "the overlay's raise covered the toast");
    toast->close();

    // With the overlay gone, a toast has no transient parent to follow.
    overlay.window.hide();
    QTRY_VERIFY(!shownToast());
    ToastNotification::notify(QStringLiteral("Tessary"), QStringLiteral("on the desktop"), 60000);
    toast = shownToast();
    QVERIFY(toast && toast->windowHandle());
    QVERIFY(!toast->windowHandle()->transientParent());
    toast->close();
}

TESSARY_TEST_MAIN(TestStacking)
#include "tst_stacking.moc"
