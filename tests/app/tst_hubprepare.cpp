// The hub prepared in idle time after start-up: the frame alone until the
// hub is first opened, the light pages in idle turns after that, the long
// ones (history, workflow, MCP, record, settings) when first shown; an opening while
// it is still being put together shows the page asked for at once (its panel
// built on the spot) without waiting for the others; the same pages, one
// panel each, as an assembly without preparation.
#include "app/hubwiring.h"
#include "core/application.h"
#include "core/navigation.h"
#include "history/historypanel.h"
#include "history/storageservice.h"
#include "mcp/setup/mcppanel.h"
#include "pins/pinmanager.h"
#include "pins/pinspanel.h"
#include "platform/sandboxpanel.h"
#include "recording/recordpanel.h"
#include "settings/settingspanel.h"
#include "tests/support/testenv.h"
#include "workflow/workflowpanel.h"

#include <memory>

using namespace tessary;
using Page = ControlCenter::Page;

class TestHubPrepare : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_app = std::make_unique<Application>(m_argc, m_argv);
        m_app->initialize();
        StorageService::instance().initialize();
        QVERIFY(StorageService::instance().isReady());
        m_pins = new PinManager(m_app.get());
        HubServices services;
        services.pins = m_pins;
        wireHub(services);
    }
    void cleanupTestCase()
    {
        delete main::hubGuard.data();
        m_app.reset();
    }

    // Before anyone asks for it, idle time builds the frame and its look
    // and then stops: no page is built behind the tray's back.
    void frameAloneUntilOpened()
    {
        QVERIFY(!main::hubGuard);
        prepareHubInIdle();
        QTRY_VERIFY_WITH_TIMEOUT(hubWaitsForFirstOpening(), 20000);
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        QVERIFY(!hub->isVisible());
        QVERIFY(hub->testAttribute(Qt::WA_WState_Polished));
        QVERIFY(!main::hubHistoryPanel && !main::hubWorkflowPanel && !main::hubMcpPanel && !main::hubSandboxPanel &&
                !main::hubPinsPanel && !main::hubRecordPanel && !main::hubSettingsPanel);
        // Nothing more comes while it stays unopened.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY(hubWaitsForFirstOpening());
        QVERIFY(!main::hubSettingsPanel && !main::hubHistoryPanel);

        // Opened: the Start page at once, then the light pages in their
        // turns; the long ones wait until they are shown.
        g_openHubAtPage(QString());
        QCOMPARE(main::hubGuard.data(), hub);
        QCOMPARE(hub->currentPage(), Page::Start);
        QVERIFY(!hubWaitsForFirstOpening());
        QVERIFY(QTest::qWaitForWindowExposed(hub));
        QTRY_VERIFY_WITH_TIMEOUT(main::hubSandboxPanel && main::hubPinsPanel, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!hubIsPreparing(), 20000);
        QVERIFY(!main::hubSettingsPanel && !main::hubRecordPanel && !main::hubMcpPanel && !main::hubHistoryPanel &&
                !main::hubWorkflowPanel);
        QCOMPARE(SettingsPanel::liveInstanceCount(), 0);
        QCOMPARE(hub->currentPage(), Page::Start);
        // A later opening builds none of them either; showing one builds it.
        g_openHubAtPage(QString());
        QVERIFY(!main::hubSettingsPanel && !main::hubRecordPanel);
        g_openHubAtPage(QStringLiteral("settings"));
        QVERIFY(main::hubSettingsPanel);
        QCOMPARE(hub->pageWidget(Page::Settings), static_cast<QWidget*>(main::hubSettingsPanel.data()));
        QCOMPARE(SettingsPanel::liveInstanceCount(), 1);
        QVERIFY(!main::hubRecordPanel);

        // A fresh hub for the next case.
        delete hub;
        QVERIFY(!main::hubGuard);
        QTRY_COMPARE(SettingsPanel::liveInstanceCount(), 0);
    }

    void openingWhilePreparing()
    {
        QVERIFY(!main::hubGuard);
        prepareHubInIdle();
        // Nothing is built before the event loop's next turn.
        QVERIFY(!main::hubGuard);

        // Opened on the MCP page before any turn came: the frame and that
        // page are built at once, the others wait for their turns.
        g_openHubAtPage(QStringLiteral("mcp"));
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        QCOMPARE(hub->currentPage(), Page::Mcp);
        QVERIFY(main::hubMcpPanel);
        QVERIFY(!main::hubSettingsPanel && !main::hubHistoryPanel);
        QCOMPARE(hub->pageWidget(Page::Mcp), static_cast<QWidget*>(main::hubMcpPanel.data()));
        QVERIFY(QTest::qWaitForWindowExposed(hub));

        // The light ones follow, the long ones as they are shown; each is
        // attached once.
        QTRY_VERIFY_WITH_TIMEOUT(main::hubSandboxPanel && main::hubPinsPanel, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!hubIsPreparing(), 20000);
        QVERIFY(!main::hubSettingsPanel && !main::hubHistoryPanel && !main::hubRecordPanel && !main::hubWorkflowPanel);
        for (Page page : {Page::History, Page::Workflow, Page::Record, Page::Settings})
            hub->showPage(page);
        hub->showPage(Page::Mcp);
        for (Page page : {Page::History, Page::Workflow, Page::Mcp, Page::Sandbox, Page::Pins, Page::Record,
                          Page::Settings})
            QVERIFY2(hub->hasPageWidget(page), QMetaEnum::fromType<Page>().valueToKey(int(page)));
        QCOMPARE(hub->findChildren<McpPanel*>().size(), 1);
        QCOMPARE(SettingsPanel::liveInstanceCount(), 1);
        QCOMPARE(hub->currentPage(), Page::Mcp);

        // Later openings build nothing more.
        QPointer<SettingsPanel> settings = main::hubSettingsPanel;
        g_openHubAtPage(QStringLiteral("settings"));
        QCOMPARE(main::hubSettingsPanel.data(), settings.data());
        QCOMPARE(hub->currentPage(), Page::Settings);
        QCOMPARE(SettingsPanel::liveInstanceCount(), 1);
    }

private:
    int m_argc = 1;
    char m_arg0[16] = "tst_hubprepare";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
    PinManager* m_pins = nullptr;
};

TESSARY_TEST_MAIN_NOAPP(TestHubPrepare)
#include "tst_hubprepare.moc"
