// The program's wiring of the pins, brought up as the tray program does it:
// the capture manager pins through the pin manager, the tray's clipboard
// pin and clear-all entries, hotkeys 1006–1008 (emitted here: this platform
// never reports a global hotkey) and the tray's quit, which keeps the rows.

#include "app/bringup.h"
#include "app/hubwiring.h"
#include "shell/controlcenter.h"
#include "app/startupoptions.h"
#include "capture/capturemanager.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/singleinstance.h"
#include "history/storageservice.h"
#include "pins/pinmanager.h"
#include "pins/pinwindow.h"
#include "platform/hotkeyservice.h"
#include "platform/hotkeytable.h"
#include "shell/trayservice.h"
#include "tests/pins/pinstest.h"
#include "tests/support/testenv.h"
#include "tests/support/trayhost.h"
#include "tests/support/windowwait.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tessary;
using test::rowCount;

namespace {

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 120));
    QPainter(&image).fillRect(0, 0, w / 3, h / 3, Qt::magenta);
    return image;
}

}  // namespace

class TestPinsWiring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_host.start());
        m_host.bringUp();
        m_pins = m_host.app()->findChild<PinManager*>();
        m_capture = m_host.app()->findChild<CaptureManager*>();
        QVERIFY(m_pins);
        QVERIFY(m_capture);
        QVERIFY(StorageService::instance().isReady());
    }

    void cleanup()
    {
        m_pins->closeAll(true);
        QVERIFY(test::deliverPosted());  // the closed pins go
    }

    void captureManagerPinsThroughTheManager()
    {
        m_capture->pinPixmap(QPixmap::fromImage(picture(80, 40)));
        QCOMPARE(m_pins->pinCount(), 1);
        QCOMPARE(m_pins->pins().first()->origin(), QStringLiteral("截图"));
        QTRY_COMPARE(rowCount(), 1);
    }

    void trayClipboardPin()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("words"));
        Q_EMIT TrayService::instance().pasteAsPinRequested();
        QCOMPARE(m_pins->pinCount(), 0);
        QGuiApplication::clipboard()->setImage(picture(90, 50));
        Q_EMIT TrayService::instance().pasteAsPinRequested();
        QCOMPARE(m_pins->pinCount(), 1);
        QCOMPARE(m_pins->pins().first()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                 picture(90, 50));
    }

    void hotkeysAndClearAll()
    {
        HotkeyService& hotkeys = HotkeyService::instance();
        QGuiApplication::clipboard()->setImage(picture(60, 60));
        Q_EMIT hotkeys.hotkeyPressed(hotkeyid::PasteAsPin);
        QCOMPARE(m_pins->pinCount(), 1);
        QCOMPARE(m_pins->pins().first()->origin(), QStringLiteral("剪贴板钉图 F7"));
        Q_EMIT hotkeys.hotkeyPressed(hotkeyid::HidePins);
        QCOMPARE(m_pins->visibleCount(), 0);
        Q_EMIT hotkeys.hotkeyPressed(hotkeyid::RestorePins);
        QCOMPARE(m_pins->visibleCount(), 1);
        QTRY_COMPARE(rowCount(), 1);
        // The tray's "clear all pins" asks first, as the pins page does
        // (a pin from the clipboard included); "no" keeps them.
        QStringList asked;
        bool answer = false;
        hubdetail::setConfirm([&](QWidget*, const QString& title, const QString& text, const QString& yes,
                                  const QString&) {
            asked << title + QLatin1Char('|') + text + QLatin1Char('|') + yes;
            return answer;
        });
        Q_EMIT TrayService::instance().clearAllPinsRequested();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(QStringLiteral("Tessary · 清空所有钉图|将关闭桌面上全部 1 张钉图")),
                 qPrintable(asked.first()));
        QCOMPARE(m_pins->pinCount(), 1);
        QCOMPARE(rowCount(), 1);
        answer = true;
        Q_EMIT TrayService::instance().clearAllPinsRequested();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(rowCount(), 0);
        QTRY_COMPARE(m_pins->pinCount(), 0);
        // No pins: nothing to ask.
        Q_EMIT TrayService::instance().clearAllPinsRequested();
        QCOMPARE(asked.size(), 2);
        hubdetail::setConfirm({});
    }

    // The program as started names a key stored as the symbol a shifted key
    // types ("Ctrl+Shift+!", as Qt once reported Ctrl+Shift+1) as the key
    // pressed; the setting keeps what was stored.
    void clipboardPinNamesTheKeyPressed()
    {
        ConfigManager& config = ConfigManager::instance();
        const QKeySequence before = config.pasteAsPinHotkey();
        const auto restore = qScopeGuard([&] { config.setPasteAsPinHotkey(before); });
        config.setPasteAsPinHotkey(QKeySequence::fromString(QStringLiteral("Ctrl+Shift+!"), QKeySequence::PortableText));
        QGuiApplication::clipboard()->setImage(picture(60, 60));
        Q_EMIT TrayService::instance().pasteAsPinRequested();
        QCOMPARE(m_pins->pinCount(), 1);
        QCOMPARE(m_pins->pins().first()->origin(), QStringLiteral("剪贴板钉图 Ctrl+Shift+1"));
        QCOMPARE(config.pasteAsPinHotkey().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Shift+!"));
    }

    // The tray's question comes above the pins it is about, which stay above
    // ordinary windows: one covering the screen's middle, just clicked, would
    // hide a question that waits for an answer.
    void clearAllQuestionComesAbovePins()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        PinWindow* pin = m_pins->createPinAt(QPixmap::fromImage(picture(900, 700)),
                                             screen.center() - QPoint(450, 350));
        QVERIFY(test::waitExposed(pin));
        pin->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(pin->isActiveWindow(), test::scaledMs(20000));
        const auto stackIndex = [](const QWidget* w) {
            return int(test::clientStacking().indexOf(quint64(w->winId())));
        };
        QTRY_VERIFY_WITH_TIMEOUT(stackIndex(pin) >= 0, test::scaledMs(20000));
        int boxIndex = -2;
        int pinIndex = -2;
        QElapsedTimer clock;
        auto* poll = new QTimer(this);
        poll->setInterval(50);
        connect(poll, &QTimer::timeout, this, [&, poll] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (!clock.isValid())
                clock.start();
            const QList<quint64> stacking = test::clientStacking();
            boxIndex = int(stacking.indexOf(quint64(box->winId())));
            pinIndex = int(stacking.indexOf(quint64(pin->winId())));
            if ((boxIndex >= 0 && pinIndex >= 0 && boxIndex > pinIndex) || clock.elapsed() > test::scaledMs(20000)) {
                poll->deleteLater();
                box->reject();
            }
        });
        poll->start();
        Q_EMIT TrayService::instance().clearAllPinsRequested();
        QVERIFY(boxIndex >= 0 && pinIndex >= 0);
        QVERIFY2(boxIndex > pinIndex, "the question opened under the pin");
        QCOMPARE(m_pins->pinCount(), 1);  // answered "no"
    }

    // The hub's status line counts the pins on the desktop as the pins page
    // does: hidden ones are not on it.
    void hubStatusCountsShownAndHidden()
    {
        m_pins->createPin(QPixmap::fromImage(picture(40, 40)));
        m_pins->createPin(QPixmap::fromImage(picture(40, 40)));
        m_pins->hideAll();
        m_pins->createPin(QPixmap::fromImage(picture(40, 40)));
        QCOMPARE(m_pins->visibleCount(), 1);
        openHub();
        QVERIFY(main::hubGuard);
        const auto statusSays = [](const QString& text) {
            for (QLabel* l : main::hubGuard->findChildren<QLabel*>(QStringLiteral("HubStatusText")))
                if (l->text() == text)
                    return true;
            return false;
        };
        QTRY_VERIFY(statusSays(QStringLiteral("1 个钉图在桌面上 · 2 个已隐藏")));
        // The pages come in slices after the opening; the pins page follows
        // the pins once it is there.
        QTRY_VERIFY_WITH_TIMEOUT(main::hubPinsPanel, test::scaledMs(60000));
        m_pins->restoreAll();
        QTRY_VERIFY(statusSays(QStringLiteral("3 个钉图在桌面上")));
        m_pins->hideAll();
        QTRY_VERIFY(statusSays(QStringLiteral("3 个钉图都已隐藏")));
        main::hubGuard->hide();
    }

    // Last: the tray's quit marks the pins as going with the program.
    void trayQuitKeepsRows()
    {
        PinWindow* pin = m_pins->createPin(QPixmap::fromImage(picture(50, 50)));
        QTRY_VERIFY(pin->sessionRowId() > 0);
        QSignalSpy closed(pin, &PinWindow::userClosed);
        Q_EMIT TrayService::instance().quitRequested();
        QVERIFY(m_pins->isShuttingDown());
        pin->close();
        QCOMPARE(closed.count(), 0);
        QCOMPARE(rowCount(), 1);
    }

private:
    test::TrayHost m_host{"tst_pinswiring"};
    PinManager* m_pins = nullptr;
    CaptureManager* m_capture = nullptr;
};

TESSARY_TEST_MAIN_NOAPP(TestPinsWiring)
#include "tst_pinswiring.moc"
