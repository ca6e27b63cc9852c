// The hub prepared in idle time after start-up: the frame alone until the
// hub is first opened, then every page built in idle turns without anyone
// asking for it, the long ones a part per turn (a page is attached, then
// built while it waits, then its guarded pointer is set); a page shown
// before idle time finished it (a click, an opening on it) is finished at
// once and shown whole; a page's summary shows on the status line only
// while the page is in view; a theme change or a store's signal in the
// middle of a page does it no harm, nor the hub going with a page half
// built; a page built in parts ends as the one built at once.
#include "app/hubwiring.h"
#include "core/application.h"
#include "core/configmanager.h"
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
#include "tests/support/windowwait.h"
#include "ui/controlid.h"
#include "workflow/workflowpanel.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>

#include <functional>
#include <memory>

using namespace tessary;
using Page = ControlCenter::Page;
using MakePage = std::function<ui::HubPage*(ui::Build)>;
Q_DECLARE_METATYPE(MakePage)

namespace {

const Page kLongPages[] = {Page::History, Page::Workflow, Page::Mcp, Page::Record, Page::Settings};
const Page kPanelPages[] = {Page::History, Page::Workflow, Page::Mcp, Page::Sandbox,
                            Page::Pins,    Page::Record,   Page::Settings};

const char* name(Page page)
{
    return QMetaEnum::fromType<Page>().valueToKey(int(page));
}

ui::HubPage* panelOf(ControlCenter* hub, Page page)
{
    return qobject_cast<ui::HubPage*>(hub->pageWidget(page));
}

// The guarded pointer the wiring keeps for the page.
QWidget* guarded(Page page)
{
    switch (page) {
    case Page::History: return main::hubHistoryPanel;
    case Page::Workflow: return main::hubWorkflowPanel;
    case Page::Mcp: return main::hubMcpPanel;
    case Page::Sandbox: return main::hubSandboxPanel;
    case Page::Pins: return main::hubPinsPanel;
    case Page::Record: return main::hubRecordPanel;
    case Page::Settings: return main::hubSettingsPanel;
    default: return nullptr;
    }
}

bool whole(ControlCenter* hub, Page page)
{
    ui::HubPage* panel = panelOf(hub, page);
    return panel && panel->isBuilt() && guarded(page) == panel;
}

// Every widget of a page, in the order it was made: its class, names, and
// for a control the value it shows and whether it takes input.
QStringList fingerprint(QWidget* root)
{
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        QString value;
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable())
            value = button->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            value = QString::number(combo->currentIndex()) + QLatin1Char(' ') + combo->currentText();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            value = spin->text();
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            value = line->text();
        else if (auto* slider = qobject_cast<QAbstractSlider*>(w))
            value = QString::number(slider->value());
        out << QStringLiteral("%1#%2[%3]=%4 %5%6")
                   .arg(QLatin1String(w->metaObject()->className()), w->objectName(), w->accessibleName(), value,
                        w->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                        w->isHidden() ? QStringLiteral(" hidden") : QString());
    }
    return out;
}

QPushButton* navButton(ControlCenter* hub, Page page)
{
    for (const ControlCenter::NavEntry& e : hub->navEntries())
        if (e.page == page)
            return e.button;
    return nullptr;
}

}  // namespace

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
    void cleanup()
    {
        delete main::hubGuard.data();
        QTRY_COMPARE(SettingsPanel::liveInstanceCount(), 0);
    }
    void cleanupTestCase()
    {
        delete main::hubGuard.data();
        m_app.reset();
    }

    // Before anyone asks for it, idle time builds the frame and its look
    // and then stops: no page is built behind the tray's back. Opened, the
    // hub shows its Start page at once; then, with nobody clicking, every
    // page is built in idle turns, the long ones over several turns (each
    // is seen attached while parts of it are still to come), and the Start
    // page stays in front.
    void everyPageInIdleTime()
    {
        QVERIFY(!main::hubGuard);
        prepareHubInIdle();
        QTRY_VERIFY_WITH_TIMEOUT(hubWaitsForFirstOpening(), test::scaledMs(20000));
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        QVERIFY(!hub->isVisible());
        QVERIFY(hub->testAttribute(Qt::WA_WState_Polished));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY(hubWaitsForFirstOpening());
        for (Page page : kPanelPages)
            QVERIFY2(!hub->hasPageWidget(page) && !guarded(page), name(page));

        g_openHubAtPage(QString());
        QCOMPARE(main::hubGuard.data(), hub);
        QCOMPARE(hub->currentPage(), Page::Start);
        QVERIFY(!hubWaitsForFirstOpening());
        for (Page page : kPanelPages)
            QVERIFY2(!hub->hasPageWidget(page), name(page));
        QVERIFY(test::waitExposed(hub));

        // The settings page, the longest, is caught between its turns:
        // attached, not yet whole, not yet handed to the other routines.
        QTRY_VERIFY_WITH_TIMEOUT(panelOf(hub, Page::Settings) && !panelOf(hub, Page::Settings)->isBuilt(), test::scaledMs(30000));
        QVERIFY(!main::hubSettingsPanel);
        QTRY_VERIFY_WITH_TIMEOUT(!hubIsPreparing(), test::scaledMs(60000));
        for (Page page : kPanelPages)
            QVERIFY2(whole(hub, page), name(page));
        QCOMPARE(hub->currentPage(), Page::Start);
        QCOMPARE(SettingsPanel::liveInstanceCount(), 1);
        // The pages built out of sight told their summaries; the Start page's
        // status line shows none of them, each page its own.
        QLabel* middle = hub->findChildren<QLabel*>(QStringLiteral("HubStatusText")).value(1);
        QVERIFY(middle);
        QCOMPARE(middle->text(), QString());
        hub->showPage(Page::Record);
        QCOMPARE(middle->text(), main::hubRecordPanel->summaryText());
        QVERIFY(!middle->text().isEmpty());
        hub->showPage(Page::Start);
        QCOMPARE(middle->text(), QString());
        // The settings head was told its tab once the page was whole.
        hub->showPage(Page::Settings);
        QVERIFY(!hub->findChild<QLabel*>(QStringLiteral("HubDesc"))->text().isEmpty());
        QCOMPARE(main::hubSettingsPanel->currentTab(), int(SettingsPanel::TabGeneral));
    }

    // A click on a long page that idle time has not reached builds it at
    // once and shows it whole; one on a page idle time is in the middle of
    // finishes its remaining parts at once. The other pages keep their turns.
    void clickOnUnbuiltPage_data()
    {
        QTest::addColumn<Page>("page");
        for (Page page : kLongPages)
            QTest::newRow(name(page)) << page;
    }
    void clickOnUnbuiltPage()
    {
        QFETCH(Page, page);
        prepareHubInIdle();
        QTRY_VERIFY_WITH_TIMEOUT(hubWaitsForFirstOpening(), test::scaledMs(20000));
        g_openHubAtPage(QString());
        ControlCenter* hub = main::hubGuard;
        // Clicked before idle time had a turn.
        QVERIFY(!hub->hasPageWidget(page));
        QTest::mouseClick(navButton(hub, page), Qt::LeftButton);
        QCOMPARE(hub->currentPage(), page);
        QVERIFY(whole(hub, page));
        QVERIFY(hub->pageWidget(page)->isVisible());
        QVERIFY(test::waitExposed(hub));
        // No other long page was built along with it.
        for (Page other : kLongPages)
            if (other != page)
                QVERIFY2(!panelOf(hub, other) || !panelOf(hub, other)->isBuilt(), name(other));

        // Back on the Start page, the next long page idle time is in the
        // middle of is clicked: it too comes whole.
        QTest::mouseClick(navButton(hub, Page::Start), Qt::LeftButton);
        Page partial = Page::Start;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (Page other : kLongPages)
                    if (ui::HubPage* p = panelOf(hub, other); p && !p->isBuilt()) {
                        partial = other;
                        return true;
                    }
                return !hubIsPreparing();
            }(),
            test::scaledMs(30000));
        if (partial != Page::Start) {
            QTest::mouseClick(navButton(hub, partial), Qt::LeftButton);
            QCOMPARE(hub->currentPage(), partial);
            QVERIFY2(whole(hub, partial), name(partial));
            QVERIFY(hub->pageWidget(partial)->isVisible());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!hubIsPreparing(), test::scaledMs(60000));
        for (Page other : kPanelPages)
            QVERIFY2(whole(hub, other), name(other));
        QCOMPARE(hub->findChildren<SettingsPanel*>().size(), 1);
    }

    // Opened on a page before idle time had a turn: the frame and that page
    // at once, whole; the rest in their turns, each attached once; later
    // openings build nothing more.
    void openingWhilePreparing()
    {
        QVERIFY(!main::hubGuard);
        prepareHubInIdle();
        QVERIFY(!main::hubGuard);
        g_openHubAtPage(QStringLiteral("mcp"));
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        QCOMPARE(hub->currentPage(), Page::Mcp);
        QVERIFY(whole(hub, Page::Mcp));
        QVERIFY(!main::hubSettingsPanel && !main::hubHistoryPanel);
        QVERIFY(test::waitExposed(hub));

        QTRY_VERIFY_WITH_TIMEOUT(!hubIsPreparing(), test::scaledMs(60000));
        for (Page page : kPanelPages)
            QVERIFY2(whole(hub, page), name(page));
        QCOMPARE(hub->findChildren<McpPanel*>().size(), 1);
        QCOMPARE(SettingsPanel::liveInstanceCount(), 1);
        QCOMPARE(hub->currentPage(), Page::Mcp);

        QPointer<SettingsPanel> settings = main::hubSettingsPanel;
        g_openSettingsPage(SettingsPanel::TabAbout);
        QCOMPARE(main::hubSettingsPanel.data(), settings.data());
        QCOMPARE(hub->currentPage(), Page::Settings);
        QCOMPARE(settings->currentTab(), int(SettingsPanel::TabAbout));
        QCOMPARE(SettingsPanel::liveInstanceCount(), 1);
    }

    // A theme change and a new capture while pages are half built: the
    // parts already there follow the theme, the rest are made in it, and
    // the pages end whole.
    void changesWhileBuilding()
    {
        prepareHubInIdle();
        QTRY_VERIFY_WITH_TIMEOUT(hubWaitsForFirstOpening(), test::scaledMs(20000));
        g_openHubAtPage(QString());
        ControlCenter* hub = main::hubGuard;
        QTRY_VERIFY_WITH_TIMEOUT(panelOf(hub, Page::Settings) && !panelOf(hub, Page::Settings)->isBuilt(), test::scaledMs(30000));
        const QString before = ConfigManager::instance().theme();
        ConfigManager::instance().setTheme(before == QLatin1String("dark") ? QStringLiteral("light")
                                                                            : QStringLiteral("dark"));
        QPixmap shot(64, 40);
        shot.fill(Qt::darkCyan);
        QVERIFY(StorageService::instance().insertShot(shot, QString(), QString(), QStringLiteral("screenshot")) >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!hubIsPreparing(), test::scaledMs(60000));
        for (Page page : kPanelPages)
            QVERIFY2(whole(hub, page), name(page));
        g_openSettingsPage(SettingsPanel::TabPin);
        QCOMPARE(main::hubSettingsPanel->currentTab(), int(SettingsPanel::TabPin));
        ConfigManager::instance().setTheme(before);
    }

    // The hub deleted with a page half built (a new interface language does
    // that): the half page goes with it, and the next hub is built whole.
    void hubGoneWhileBuilding()
    {
        prepareHubInIdle();
        QTRY_VERIFY_WITH_TIMEOUT(hubWaitsForFirstOpening(), test::scaledMs(20000));
        g_openHubAtPage(QString());
        ControlCenter* hub = main::hubGuard;
        QTRY_VERIFY_WITH_TIMEOUT(panelOf(hub, Page::Settings) && !panelOf(hub, Page::Settings)->isBuilt(), test::scaledMs(30000));
        delete hub;
        QTRY_COMPARE(SettingsPanel::liveInstanceCount(), 0);
        prepareHubInIdle();
        QTRY_VERIFY_WITH_TIMEOUT(hubWaitsForFirstOpening(), test::scaledMs(20000));
        g_openHubAtPage(QString());
        hub = main::hubGuard;
        QTRY_VERIFY_WITH_TIMEOUT(!hubIsPreparing(), test::scaledMs(60000));
        for (Page page : kPanelPages)
            QVERIFY2(whole(hub, page), name(page));
        QCOMPARE(SettingsPanel::liveInstanceCount(), 1);
    }

    // A page built in parts, once every part has run, is the page built at
    // once: the same widgets in the same order, each control showing the
    // same value, enabled alike (and, for the settings page, the same rows
    // for the search). Settings away from their defaults show that both
    // read the stored values: the settings page's controls hold what is
    // stored and no edit is pending.
    void partsMakeTheWholePage_data()
    {
        QTest::addColumn<MakePage>("make");
        QTest::newRow("history") << MakePage([](ui::Build b) { return new HistoryPanel(nullptr, b); });
        QTest::newRow("workflow") << MakePage([](ui::Build b) { return new WorkflowPanel(nullptr, b); });
        QTest::newRow("mcp") << MakePage([](ui::Build b) { return new McpPanel(nullptr, b); });
        QTest::newRow("pins") << MakePage([](ui::Build b) { return new PinsPanel(nullptr, b); });
        QTest::newRow("record") << MakePage([](ui::Build b) { return new RecordPanel(nullptr, b); });
        QTest::newRow("settings") << MakePage([](ui::Build b) { return new SettingsPanel(nullptr, b); });
    }
    void partsMakeTheWholePage()
    {
        QFETCH(MakePage, make);
        ConfigManager& config = ConfigManager::instance();
        const int capacity = config.historyCapacity();
        const QString closeAction = config.closeAction();
        config.setHistoryCapacity(777);
        config.setCloseAction(QStringLiteral("quit"));
        const auto restore = qScopeGuard([&] {
            config.setHistoryCapacity(capacity);
            config.setCloseAction(closeAction);
        });

        std::unique_ptr<ui::HubPage> whole(make(ui::Build::Whole));
        QVERIFY(whole->isBuilt());
        const QStringList widgets = fingerprint(whole.get());
        const auto* wholeSettings = qobject_cast<SettingsPanel*>(whole.get());
        const auto rows = wholeSettings ? wholeSettings->searchEntries().size() : 0;
        whole.reset();

        std::unique_ptr<ui::HubPage> parts(make(ui::Build::InParts));
        QVERIFY(!parts->isBuilt());
        int turns = 0;
        while (parts->buildNextPart())
            ++turns;
        QVERIFY(turns > 1);
        QVERIFY(parts->isBuilt());
        QCOMPARE(fingerprint(parts.get()), widgets);
        if (auto* settings = qobject_cast<SettingsPanel*>(parts.get())) {
            QCOMPARE(settings->searchEntries().size(), rows);
            QCOMPARE(settings->currentTab(), int(SettingsPanel::TabGeneral));
            QVERIFY(!settings->hasUnsavedEdits());
            auto* shown = ui::findByControlId<QSpinBox>(settings, QStringLiteral("history-capacity"));
            QVERIFY(shown);
            QCOMPARE(shown->value(), 777);
        }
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
