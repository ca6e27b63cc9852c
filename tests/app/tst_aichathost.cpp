// The chat window's host in the program's own wiring: an attach pick hides
// the window (or the hub it sits in) and a pick cancelled with Escape brings
// it back, standalone and embedded; a full-screen attach comes back with the
// attachment.
#include "app/aichathost.h"
#include "app/hubwiring.h"
#include "ai/ui/aichatdialog.h"
#include "capture/captureoverlay.h"
#include "capture/capturemanager.h"
#include "core/application.h"
#include "core/navigation.h"
#include "history/storageservice.h"
#include "pins/pinmanager.h"
#include "shell/controlcenter.h"
#include "tests/support/eventorder.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/controlid.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace tessary;

namespace {

CaptureOverlay* shownOverlay()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* overlay = qobject_cast<CaptureOverlay*>(w); overlay && overlay->isVisible())
            return overlay;
    return nullptr;
}

bool overlayShown() { return shownOverlay() != nullptr; }

// Escape on the keyboard once the overlay has the focus; a busy window
// manager can take its time to hand it over, and a key pressed before that
// goes elsewhere, so a press that changed nothing is sent to the overlay.
void pressEscape()
{
    CaptureOverlay* overlay = shownOverlay();
    if (!overlay)
        return;
    // (Not focused after all: the press below finds out and takes the other way.)
    (void)QTest::qWaitFor([overlay] { return overlay->isActiveWindow(); }, 5000);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    QPointer<CaptureOverlay> guard(overlay);
    if (!QTest::qWaitFor([guard] { return !guard || !guard->isVisible(); }, 3000) && guard)
        QTest::keyClick(guard.data(), Qt::Key_Escape);
}

}  // namespace

class TestAiChatHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_app = std::make_unique<Application>(m_argc, m_argv);
        m_app->initialize();
        StorageService::instance().initialize();
        m_pins = new PinManager(m_app.get());
        m_capture = new CaptureManager({}, nullptr, m_app.get());
        HubServices services;
        services.pins = m_pins;
        wireHub(services);
        wireAiChatHost(m_capture, m_pins);
        m_dlg = ensureAiChatDialog();
        QVERIFY(m_dlg);
    }
    void cleanupTestCase()
    {
        delete main::hubGuard.data();
        delete m_dlg.data();
    }

    // A failed case leaves no overlay behind for the next one.
    void cleanup()
    {
        while (CaptureOverlay* overlay = shownOverlay()) {
            QTest::keyClick(overlay, Qt::Key_Escape);
            test::deliverPosted();  // what the Escape queued
            if (shownOverlay() == overlay)
                overlay->close();
        }
    }

    void cancelledPickBringsTheWindowBack()
    {
        m_dlg->present();
        QVERIFY(test::waitExposed(m_dlg));
        QVERIFY(!m_dlg->isEmbedded());
        auto* attach = m_dlg->findChild<QToolButton*>(QStringLiteral("AttachBtn"));
        QVERIFY(attach);
        QSignalSpy attached(m_capture, &CaptureManager::aiAttachRequested);
        attach->click();
        QVERIFY(!m_dlg->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(overlayShown(), test::scaledMs(15000));
        pressEscape();
        QTRY_COMPARE_WITH_TIMEOUT(attached.count(), 1, test::scaledMs(15000));
        QVERIFY(attached.at(0).at(0).value<QPixmap>().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->isVisible(), 5000);
        QVERIFY(!overlayShown());
    }

    void fullScreenAttachComesBackWithTheImage()
    {
        m_dlg->present();
        QVERIFY(test::waitExposed(m_dlg));
        QPushButton* full = nullptr;
        for (QPushButton* b : m_dlg->findChildren<QPushButton*>())
            if (ui::controlId(b) == QLatin1String("ai-attach-fullscreen"))
                full = b;
        QVERIFY(full);
        QSignalSpy attached(m_capture, &CaptureManager::aiAttachRequested);
        full->click();
        QVERIFY(!m_dlg->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(attached.count(), 1, test::scaledMs(15000));
        QVERIFY(!attached.at(0).at(0).value<QPixmap>().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->isVisible(), 5000);
    }

    void cancelledPickBringsTheHubBack()
    {
        openHub();
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        QVERIFY(test::waitExposed(hub));
        openAiChatEmbeddedForTest();
        QTRY_VERIFY(m_dlg->isEmbedded());
        auto* attach = m_dlg->findChild<QToolButton*>(QStringLiteral("AttachBtn"));
        QVERIFY(attach);
        QSignalSpy attached(m_capture, &CaptureManager::aiAttachRequested);
        attach->click();
        QVERIFY(!hub->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(overlayShown(), test::scaledMs(15000));
        pressEscape();
        QTRY_COMPARE_WITH_TIMEOUT(attached.count(), 1, test::scaledMs(15000));
        QTRY_VERIFY_WITH_TIMEOUT(hub->isVisible(), 5000);
        QCOMPARE(hub->currentPage(), ControlCenter::Page::Ai);
    }

private:
    // The embedded case without an AI key: the window is placed in the hub
    // the way asking the AI places it there.
    void openAiChatEmbeddedForTest()
    {
        m_dlg->hide();
        if (g_attachAiToHub)
            g_attachAiToHub();
        main::hubGuard->showPage(ControlCenter::Page::Ai);
        main::hubGuard->bringToFront();
    }

    int m_argc = 1;
    char m_arg0[16] = "tst_aichathost";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
    PinManager* m_pins = nullptr;
    CaptureManager* m_capture = nullptr;
    QPointer<AiChatDialog> m_dlg;
};

TESSARY_TEST_MAIN_NOAPP(TestAiChatHost)
#include "tst_aichathost.moc"
