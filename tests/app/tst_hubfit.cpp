// The hub whole on a small screen: on every page the window lies inside the
// screen's available area, and no page asks more room than the hub gives it
// at its narrowest, so nothing runs past the right edge out of reach. Run on
// screens of several sizes and in both languages (tests/app/CMakeLists.txt:
// TESSARY_SESSION_SCREEN, TESSARY_TEST_START_LANGUAGE).

#include "app/hubwiring.h"
#include "core/navigation.h"
#include "shell/controlcenter.h"
#include "shell/trayservice.h"
#include "tests/support/apptest.h"
#include "tests/support/testenv.h"
#include "tests/support/trayapptest.h"
#include "tests/support/windowwait.h"

#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>

#include <memory>

using namespace tessary;
using test::startLanguage;

namespace {

QString rectText(const QRect& r)
{
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() < 0 ? "" : "+")
        .arg(r.x())
        .arg(r.y() < 0 ? "" : "+")
        .arg(r.y());
}

}  // namespace

class TestHubFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(test::startTrayInLanguage(m_app, m_lock, m_argc, m_argv));
        g_openHubAtPage(QStringLiteral("start"));
        QVERIFY(main::hubGuard);
        QVERIFY(test::waitExposed(main::hubGuard));
    }
    void cleanupTestCase()
    {
        delete main::hubGuard.data();
        m_lock.reset();
    }

    void page_data()
    {
        QTest::addColumn<QString>("key");
        for (const ControlCenter::NavSpec& spec : ControlCenter::navSpecs())
            QTest::newRow(spec.key) << QString::fromLatin1(spec.key);
    }
    void page()
    {
        QFETCH(QString, key);
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        g_openHubAtPage(key);
        QWidget* page = hub->pageStack()->currentWidget();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), test::windowWaitMs());
        QVERIFY(test::waitExposed(hub));
        const QScreen* screen = hub->screen();
        QVERIFY(screen);
        const QRect avail = screen->availableGeometry();

        // The window grows to fit the page in passes of its own; it stays
        // inside the screen through all of them.
        QTRY_VERIFY2_WITH_TIMEOUT(avail.contains(hub->frameGeometry()),
                                  qPrintable(QStringLiteral("the hub %1 on a screen whose available area is %2")
                                                 .arg(rectText(hub->frameGeometry()), rectText(avail))),
                                  test::windowWaitMs());

        // The room a page has beside the navigation at the hub's narrowest.
        const int room = ControlCenter::kMinimumWidth - ControlCenter::kNavWidth;
        QWidget* content = page;
        if (auto* area = qobject_cast<QScrollArea*>(page); area && area->widgetResizable() && area->widget())
            content = area->widget();
        const int need = std::max(content->minimumSizeHint().width(), content->minimumWidth());
        // Still wider, so the hub's narrowest grows with them (it still fits
        // a 1024 px screen): the settings tabs lay their form rows out in two
        // columns, and the chat page has a fixed sidebar beside its English
        // composer bar.
        if (key == QLatin1String("settings"))
            QEXPECT_FAIL("", "the settings tabs keep a minimum of their own", Continue);
        if (key == QLatin1String("ai") && startLanguage() == QLatin1String("en_US"))
            QEXPECT_FAIL("", "the chat page's sidebar and English composer bar", Continue);
        QVERIFY2(need <= room, qPrintable(QStringLiteral("%1 needs %2 px, the hub gives it %3")
                                              .arg(QLatin1String(content->metaObject()->className()))
                                              .arg(need)
                                              .arg(room)));

        // Where the screen has the room, the window is at least the hub's
        // narrowest; where it has not, it is no wider than the screen.
        QVERIFY(hub->width() <= avail.width());
        QVERIFY(hub->minimumWidth() <= avail.width());
    }

private:
    int m_argc = 1;
    char m_arg0[12] = "tst_hubfit";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
    std::unique_ptr<SingleInstance> m_lock;
};

TESSARY_TEST_MAIN_NOAPP(TestHubFit)
#include "tst_hubfit.moc"
