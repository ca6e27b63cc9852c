// Dialogs opened over pins: a stay-on-top tool window stands in for a pin;
// the file dialogs of the kit open above it, a plain one (the fault) below.

#include "tests/support/testenv.h"
#include "ui/stacking.h"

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
    QTest::newRow("plain dialog stays under the pin") << 2;
}

void TestStacking::fileDialogComesAbovePins()
{
    QFETCH(int, kind);
    QWidget pin(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    pin.setGeometry(100, 100, 600, 400);
    pin.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pin));
    QTRY_VERIFY(stackIndex(&pin) >= 0);

    int dialogIndex = -2;
    int pinIndex = -2;
    // The dialog runs its own loop; it is read and dismissed from a timer.
    auto* poll = new QTimer(this);
    poll->setInterval(20);
    connect(poll, &QTimer::timeout, this, [&, poll] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        const int d = stackIndex(dialog);
        if (d < 0)
            return;  // not yet managed
        dialogIndex = d;
        pinIndex = stackIndex(&pin);
        poll->deleteLater();
        dialog->reject();
    });
    poll->start();
    const QString dir = test::testHome();
    if (kind == 0) {
        QVERIFY(ui::askSaveFileName(nullptr, QStringLiteral("Save"), dir + QStringLiteral("/a.png"),
                                    QStringLiteral("PNG (*.png)"))
                    .isEmpty());
    } else if (kind == 1) {
        QVERIFY(ui::askOpenFileName(nullptr, QStringLiteral("Open"), dir, QStringLiteral("PNG (*.png)")).isEmpty());
    } else {
        QFileDialog plain(nullptr, QStringLiteral("Plain"), dir);
        plain.setOption(QFileDialog::DontUseNativeDialog);
        plain.exec();
    }
    QVERIFY(dialogIndex >= 0 && pinIndex >= 0);
    if (kind == 2)
        QVERIFY2(dialogIndex < pinIndex, "without the kit the window manager keeps pins above the dialog");
    else
        QVERIFY2(dialogIndex > pinIndex, "the dialog opened under the pin");
}

TESSARY_TEST_MAIN(TestStacking)
#include "tst_stacking.moc"
