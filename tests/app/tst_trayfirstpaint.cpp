// The tray icon's picture at start, brought up as the tray program does it:
// the host's slot shows the logo before idle time starts on the hub, whose
// frame alone is a long run of the GUI thread (about 100 ms) that would keep
// the icon's first paint, and the slot grey, behind it.

#include "app/bringup.h"
#include "app/hubwiring.h"
#include "app/startupoptions.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/navigation.h"
#include "core/singleinstance.h"
#include "shell/controlcenter.h"
#include "shell/trayservice.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/trayhost.h"
#include "tests/support/trayicon.h"

#include <QTest>

#include <memory>

using namespace tessary;

namespace {

// Notes what the tray slot shows when the hub's frame is first touched.
class HubStartWatch : public QObject {
public:
    bool seen = false;
    bool iconWindow = false;
    int colouredAtHubStart = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && watched->inherits("tessary::ControlCenter")) {
            seen = true;
            iconWindow = test::trayIconWidget() != nullptr;
            colouredAtHubStart = test::colouredPixels(test::trayIconOnScreen());
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

class TestTrayFirstPaint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_host.start());
    }
    void cleanupTestCase()
    {
        delete main::hubGuard.data();
        m_host.stop();
    }

    void iconPaintedBeforeTheHubIsPrepared()
    {
        HubStartWatch watch;
        m_host.app()->installEventFilter(&watch);
        m_host.bringUp();
        QVERIFY2(!watch.seen, "the hub is prepared in idle time, not during the bring-up");
        QTRY_VERIFY_WITH_TIMEOUT(hubWaitsForFirstOpening(), TrayService::kIconShownWaitMs + test::scaledMs(30000));
        m_host.app()->removeEventFilter(&watch);
        QVERIFY(watch.seen);
        QVERIFY2(watch.iconWindow, "the session's tray host embeds the icon's window");
        QVERIFY2(watch.colouredAtHubStart >= 100,
                 qPrintable(QStringLiteral("the slot showed %1 coloured pixels when the hub's frame began")
                                .arg(watch.colouredAtHubStart)));
        QVERIFY(TrayService::instance().isIconShown());
    }

private:
    test::TrayHost m_host{"tst_trayfirstpaint"};
};

TESSARY_TEST_MAIN_NOAPP(TestTrayFirstPaint)
#include "tst_trayfirstpaint.moc"
