// Dialogs opened over pins: a stay-on-top tool window stands in for a pin;
// the file dialogs of the kit open above it, even while it has the focus.

#include "tests/support/testenv.h"
#include "ui/stacking.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

using namespace tessary;

namespace {

int stackIndex(const QWidget* w) { return int(test::clientStacking().indexOf(quint64(w->winId()))); }

}  // namespace

class TestStacking : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileDialogComesAbovePins_data();
    void fileDialogComesAbovePins();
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
    QVERIFY(QTest::qWaitForWindowExposed(&pin));
    // Focused, as a pin just clicked is.
    pin.activateWindow();
    QTRY_VERIFY(pin.isActiveWindow());
    QTRY_VERIFY(stackIndex(&pin) >= 0);

    int dialogIndex = -2;
    int pinIndex = -2;
    // The dialog runs its own loop; it is read and dismissed from a timer,
    // once it lies above the pin or, at the latest, after 20 s.
    QElapsedTimer clock;
    clock.start();
    auto* poll = new QTimer(this);
    poll->setInterval(50);
    connect(poll, &QTimer::timeout, this, [&, poll] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        dialogIndex = stackIndex(dialog);
        pinIndex = stackIndex(&pin);
        if ((dialogIndex >= 0 && dialogIndex > pinIndex) || clock.elapsed() > 20000) {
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

TESSARY_TEST_MAIN(TestStacking)
#include "tst_stacking.moc"
