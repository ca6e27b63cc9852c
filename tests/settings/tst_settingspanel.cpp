// The settings page: the frame (tabs, signals, inline strip, wheel filter),
// load and apply with their conversions, the hotkeys tab's capture, clear,
// restore and conflict check (workflow hotkeys included), the pins tab and
// the search.

#include "settings/settingspanel.h"

#include "core/application.h"
#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "history/storageservice.h"
#include "platform/hotkeyservice.h"
#include "platform/hotkeytable.h"
#include "ui/formrow.h"
#include "ui/palette.h"
#include "ui/switch.h"
#include "tests/settings/settingstest.h"
#include "tests/support/accessiblenames.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QLayout>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tessary;

using KeyPresses = QList<QPair<int, int>>;  // key, modifiers

namespace {

using settingstest::named;
using settingstest::page;

// The part after "hotkey-" is the row's key, the same word that clearRow and restoreRow take and
// that follows "hotkey/" in the settings file. "captureRegion" therefore looks up
// "hotkey-captureRegion".
QPushButton* hotkeyButton(SettingsPanel& p, const QString& key)
{
    return named<QPushButton>(&p, QStringLiteral("hotkey-") + key);
}

// Digest of the settings file as it is on disk. Tests take it before and after a click to show
// that a refused Apply or a Cancel wrote nothing at all, not just that one value stayed. A file
// that cannot be opened gives an empty array, which equals another failed read.
QByteArray configHash()
{
    QFile f(ConfigManager::instance().filePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Gives the eleven hotkey settings distinct values, so a page loaded after it starts without
// conflicts among its own rows. Several tests count on the exact keys: F6 on the region capture
// for the conflict row of capture(), F7 on paste-as-pin for okWithConflictStaysOpen(), Ctrl+F7 on
// the annotation for workflowConflicts(). Change one here and those expectations change with it.
void resetHotkeys()
{
    ConfigManager& c = ConfigManager::instance();
    c.setCaptureRegionHotkey(QKeySequence(QStringLiteral("F6")));
    c.setCaptureFullscreenHotkey(QKeySequence(QStringLiteral("Ctrl+F6")));
    c.setToggleHistoryHotkey(QKeySequence(QStringLiteral("Ctrl+Alt+H")));
    c.setRecordingHotkey(QKeySequence(QStringLiteral("Ctrl+Alt+R")));
    c.setPasteAsPinHotkey(QKeySequence(QStringLiteral("F7")));
    c.setHidePinsHotkey(QKeySequence(QStringLiteral("F8")));
    c.setRestorePinsHotkey(QKeySequence(QStringLiteral("F9")));
    c.setAiChatHotkey(QKeySequence(QStringLiteral("Ctrl+Alt+A")));
    c.setKillSwitchHotkey(QKeySequence(QStringLiteral("Ctrl+Alt+Esc")));
    c.setCheatsheetHotkey(QKeySequence(QStringLiteral("F1")));
    c.setScreenAnnotateHotkey(QKeySequence(QStringLiteral("Ctrl+F7")));
}

// The stored workflows the page sees; the test's stand-in for the store.
QList<SettingsPanel::WorkflowEntry> g_workflows;

}  // namespace

// Qt Test runs initTestCase() once, init() before each test function and each data row, and
// cleanupTestCase() last. Most tests work on the shared page from page() and expect it on the
// General tab, showing the configuration as it is then. That is why they set the configuration
// first and ask for the page afterwards. Tests that depend on a fresh timer or an untouched search
// box build a SettingsPanel of their own.
class TestSettingsPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The application object comes first, because no widget may exist before it, and storage
        // starts after it. The arguments are members, since they have to live as long as the
        // application does.
        m_app = std::make_unique<Application>(m_argc, m_argv);
        m_app->initialize();
        StorageService::instance().initialize();
        QVERIFY(StorageService::instance().isReady());
        // The page asks through this function instead of holding a list. It returns a copy of
        // g_workflows at the time of the call, so a test changes what the page will see by
        // assigning the global, even while a page is alive.
        SettingsPanel::setWorkflowSource([] { return g_workflows; });
    }

    // Drops the shared page while the application object still lives. m_app goes later, when the
    // test object is destroyed, and a widget must not outlast it.
    void cleanupTestCase() { settingstest::dropPage(); }

    // Undoes hotkeys and workflows left by the previous test or data row. The language is not
    // reset here, so tests that change it set zh_CN again themselves; the Chinese texts compared
    // throughout depend on that.
    void init()
    {
        resetHotkeys();
        g_workflows.clear();
    }

    // Frame -----------------------------------------------------------------

    void startsOnGeneral()
    {
        SettingsPanel& p = page();
        QCOMPARE(p.currentTab(), int(SettingsPanel::TabGeneral));
        auto* general = named<QPushButton>(&p, QStringLiteral("settings-tab-general"));
        auto* hotkeys = named<QPushButton>(&p, QStringLiteral("settings-tab-hotkeys"));
        QVERIFY(general && hotkeys);
        // The two descriptions tell a screen reader which tab is current: the first says its page
        // is the one shown, the second that pressing it switches there.
        QCOMPARE(general->accessibleDescription(), QStringLiteral("当前显示的设置页"));
        QCOMPARE(hotkeys->accessibleDescription(), QStringLiteral("切换到这一页设置"));
        // Only the current tab's button is styled; the other must carry no style sheet at all, so
        // leaving a tab has to clear the bold text again.
        QVERIFY(general->styleSheet().contains(QStringLiteral("font-weight:bold")));
        QVERIFY(hotkeys->styleSheet().isEmpty());
        // Seven tabs means valid numbers run from 0 to 6. tabSwitch_data() uses 6 as the last tab
        // and 7 as the first number past the end, so adding a tab means changing both places.
        QCOMPARE(SettingsPanel::tabSpecs().size(), 7);
        for (const char* name : {"settings-cancel", "settings-apply", "settings-ok"})
            QVERIFY2(named<QPushButton>(&p, QLatin1String(name)), name);
        // The bottom bar offers the reset to factory values.
        QVERIFY(!named<QPushButton>(&p, QStringLiteral("settings-reset"))->isHidden());
    }

    // At the page's narrowest no tab scrolls sideways, in either language:
    // every row fits the width the page keeps at least.
    void noTabScrollsSidewaysAtTheNarrowest_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("zh_CN") << "zh_CN";
        QTest::newRow("en_US") << "en_US";
    }
    void noTabScrollsSidewaysAtTheNarrowest()
    {
        QFETCH(QString, language);
        ConfigManager& c = ConfigManager::instance();
        c.setLanguage(language);
        // Runs on each way out, also when a failing check returns early. The page is dropped
        // before the language goes back, so no page built in English is left for the next test.
        const auto guard = qScopeGuard([&c] {
            settingstest::dropPage();
            c.setLanguage(QStringLiteral("zh_CN"));
        });
        settingstest::dropPage();  // built anew in that language
        SettingsPanel& p = page();
        // The page keeps no minimum of its own: the narrowest is the room
        // the hub's narrowest window leaves beside its navigation (836 - 196).
        const int narrowest = std::max(p.minimumSizeHint().width(), 640);
        // The larger of the two widths is tested: a size hint of 500 gives 640, a hint of 700
        // gives 700.
        p.resize(narrowest, 720);
        p.show();
        QVERIFY(test::waitExposed(&p));
        // A window system may apply a resize later than the call returns. Measuring before the
        // width has arrived would check the rows against some other width.
        QTRY_COMPARE_WITH_TIMEOUT(p.width(), narrowest, test::windowWaitMs());
        QStringList sideways;
        // The upload card's form shows once uploading is on.
        named<QCheckBox>(&p, QStringLiteral("s3-enabled"))->setChecked(true);
        for (const SettingsPanel::TabSpec& spec : SettingsPanel::tabSpecs()) {
            p.showTab(spec.id);
            // Lets the pending layout work of the newly shown tab finish. Until then the scroll
            // bar ranges read below could still be those from before the switch.
            QCoreApplication::processEvents();
            for (QScrollArea* area : p.findChildren<QScrollArea*>()) {
                // Areas on the other tabs are skipped: they are not laid out for the current size
                // while hidden, so their ranges mean nothing.
                if (!area->isVisible() || !area->widget())
                    continue;
                // A scroll bar's maximum is the number of pixels by which the content exceeds the
                // viewport, so 0 means the tab fits.
                const int by = area->horizontalScrollBar()->maximum();
                if (by <= 0)
                    continue;
                // The innermost widgets that reach past the viewport say why.
                QStringList past;
                const int edge = area->viewport()->width();
                for (QWidget* w : area->widget()->findChildren<QWidget*>()) {
                    // The widget's right edge is mapped into the content's coordinates and
                    // compared with the viewport width. With a viewport of 600, a widget at x 400
                    // that is 250 wide ends at 650 and counts as reaching past.
                    if (!w->isVisible() || w->mapTo(area->widget(), QPoint(w->width(), 0)).x() <= edge)
                        continue;
                    // Stays true only if no visible descendant crosses the edge as well. A card
                    // pushed wide by one long label is thus left out, and the label itself is
                    // reported.
                    bool inner = true;
                    for (QWidget* k : w->findChildren<QWidget*>())
                        inner = inner && !(k->isVisible() && k->mapTo(area->widget(), QPoint(k->width(), 0)).x() > edge);
                    if (inner)
                        past << QStringLiteral("%1#%2 (%3 px wide at least)")
                                    .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                                    .arg(w->minimumSizeHint().width());
                }
                sideways << QStringLiteral("%1 scrolls sideways by %2 px: %3")
                                .arg(QLatin1String(spec.key))
                                .arg(by)
                                .arg(past.join(QStringLiteral(", ")));
            }
        }
        // Checked once after the loop, so a failing run lists the overflow of all tabs together
        // instead of stopping at the first.
        QVERIFY2(sideways.isEmpty(), qPrintable(sideways.join(QLatin1Char('\n'))));
    }

    // What a screen reader reads on every tab: a name for each control that
    // takes the focus, and words, not the ids code finds them by.
    void everyControlNamedForPeople()
    {
        SettingsPanel& p = page();
        p.resize(1100, 800);
        p.show();
        QVERIFY(test::waitExposed(&p));
        QStringList faults;
        // The loop number is cast straight to a tab, which holds because the tabs are numbered
        // from 0 without gaps.
        for (int tab = 0; tab < SettingsPanel::tabSpecs().size(); ++tab) {
            p.showTab(SettingsPanel::Tab(tab));
            QCoreApplication::processEvents();
            for (const QString& fault : test::accessibleNameFaults(&p))
                faults << QStringLiteral("tab %1: ").arg(tab) + fault;
        }
        // Hidden before the check, because a failing QVERIFY2 returns at once and would leave the
        // shared page on screen for the next test.
        p.hide();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The rows cover an ordinary tab, the last one, and the numbers just outside the range on both
    // sides. Only the About tab, number 6, is expected to show the extra group in the head.
    void tabSwitch_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("emits");
        QTest::addColumn<bool>("aboutGroup");
        QTest::newRow("hotkeys") << 1 << true << false;
        QTest::newRow("about") << 6 << true << true;
        QTest::newRow("ai") << 4 << true << false;
        QTest::newRow("negative") << -1 << false << false;
        QTest::newRow("past the end") << 7 << false << false;
    }
    void tabSwitch()
    {
        QFETCH(int, tab);
        QFETCH(bool, emits);
        QFETCH(bool, aboutGroup);
        SettingsPanel& p = page();
        QList<QByteArray> order;
        // Context object for the two connections. The page outlives this function while the
        // lambdas refer to the local list, so the connections must end here; scope is declared
        // after the list and is therefore destroyed before it.
        QObject scope;
        connect(&p, &SettingsPanel::subtitleChanged, &scope, [&] { order << "subtitle"; });
        connect(&p, &SettingsPanel::headWidgetChanged, &scope, [&](QWidget* w) {
            order << "head";
            // Inside a lambda a failing QCOMPARE returns from the lambda only. The test is still
            // marked as failed, but the lines after showTab() go on running.
            QCOMPARE(w, p.headWidget());
        });
        p.showTab(tab);
        // A number out of range must leave the page where it was and send nothing. The comparison
        // with General holds because the page starts there.
        if (!emits) {
            QVERIFY(order.isEmpty());
            QCOMPARE(p.currentTab(), int(SettingsPanel::TabGeneral));
            return;
        }
        // Comparing the whole list fixes both the order and the count: the subtitle comes first,
        // then the head widget, each exactly once per switch.
        QCOMPARE(order, (QList<QByteArray>{"subtitle", "head"}));
        QCOMPARE(p.currentTab(), tab);
        // The about group is the head's second child widget.
        QWidget* group = p.headWidget()->layout()->itemAt(1)->widget();
        // isHidden() is asked, not isVisible(), because this test does not show the page.
        // isVisible() would be false for any widget whose window is not on screen.
        QCOMPARE(!group->isHidden(), aboutGroup);
    }

    // The glyph in front is decided by the kind of toast, not by the text. A text that already
    // starts with the glyph of its own kind is left alone, but a warning glyph on an Info toast is
    // plain text and gets the info glyph before it.
    void inlineToast_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("warning glyph kept") << QStringLiteral("⚠ 小心") << int(SettingsPanel::Warning)
                                            << QStringLiteral("⚠ 小心");
        QTest::newRow("info prefix added") << QStringLiteral("⚠ 小心") << int(SettingsPanel::Info)
                                           << QStringLiteral("ℹ ⚠ 小心");
        QTest::newRow("success") << QStringLiteral("好了") << int(SettingsPanel::Success) << QStringLiteral("✓ 好了");
        QTest::newRow("error") << QStringLiteral("坏了") << int(SettingsPanel::Error) << QStringLiteral("✗ 坏了");
    }
    void inlineToast()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, shown);
        SettingsPanel& p = page();
        p.showInlineToast(text, SettingsPanel::InlineToastType(kind));
        auto* label = p.findChild<QLabel*>(QStringLiteral("InlineToast"));
        QCOMPARE(label->text(), shown);
        QVERIFY(!label->isHidden());
    }

    void newerToastReplacesTimer()
    {
        SettingsPanel p;
        auto* label = p.findChild<QLabel*>(QStringLiteral("InlineToast"));
        // Takes the first timer among the page's children as the one of the toast. The search
        // light runs on a timer below the page too, so this line depends on the order in which
        // children are found.
        auto* timer = p.findChildren<QTimer*>().value(0);
        p.showInlineToast(QStringLiteral("x"), SettingsPanel::Error);
        // One timer serves both toasts. The error sets it to 8000 ms and the success that follows
        // to 3000 ms, so the newer toast runs on its own time and not on what was left of the
        // older one.
        QCOMPARE(timer->interval(), 8000);
        p.showInlineToast(QStringLiteral("y"), SettingsPanel::Success);
        QCOMPARE(timer->interval(), 3000);
        QCOMPARE(label->text(), QStringLiteral("✓ y"));
    }

    void secondInstanceWarns()
    {
        // The program's shared page may be alive already.
        const int before = SettingsPanel::liveInstanceCount();
        // Counts are compared with the number found at the start. If the shared page is alive,
        // that is 1, and the expected values are 2, then 3 inside the inner block, then 2 again
        // once the second page is destroyed.
        SettingsPanel first;
        QCOMPARE(SettingsPanel::liveInstanceCount(), before + 1);
        // The warning goes to the program's log; the page itself still works.
        {
            SettingsPanel second;
            QCOMPARE(SettingsPanel::liveInstanceCount(), before + 2);
        }
        QCOMPARE(SettingsPanel::liveInstanceCount(), before + 1);
    }

    void wheelOverComboScrollsPage()
    {
        SettingsPanel& p = page();
        // The height is kept low so the pins tab overflows. On a page that fits there is nothing
        // to scroll, and the check on the bar's maximum would fail.
        p.resize(900, 400);
        p.show();
        QVERIFY(test::waitExposed(&p));
        p.showTab(SettingsPanel::TabPin);
        auto* combo = named<QComboBox>(&p, QStringLiteral("pin-doubleclick"));
        auto* area = qobject_cast<QScrollArea*>(p.findChild<QStackedWidget*>()->currentWidget());
        QVERIFY(combo && area);
        QScrollBar* bar = area->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Starting from the middle leaves room below for the wheel step. ensureWidgetVisible() may
        // move the bar once more, so the position to compare with is read only after it and after
        // the events.
        bar->setValue(bar->maximum() / 2);
        area->ensureWidgetVisible(combo);
        QApplication::processEvents();
        const int before = bar->value();
        const int index = combo->currentIndex();
        const QPoint at = combo->rect().center();
        // One wheel notch towards the user: an angle delta of -120 scrolls down. The event goes
        // straight to the combo, as if the pointer rested on its centre.
        QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        // The combo must neither change its choice nor take the focus. Otherwise scrolling through
        // the page would alter a setting on the way.
        QCOMPARE(combo->currentIndex(), index);
        QVERIFY(!combo->hasFocus());
        // The page moves as if the wheel had turned over it directly: with 3 lines per notch and a
        // single step of 20, the bar goes down by 60.
        QCOMPARE(bar->value(), before + bar->singleStep() * QApplication::wheelScrollLines());
    }

    // Load and apply --------------------------------------------------------

    // The combo shows the item whose data is stored, else the first; an Apply
    // that did not touch it leaves the stored text alone.
    void comboLoadsByData_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Where the second and third columns differ, the stored value is not one the combo offers.
        // "200" falls back to "auto" and "300" to "100". "Edit" falls back to "close", which shows
        // that the comparison minds the case.
        QTest::newRow("scale offered") << "general-scale" << "125" << "125";
        QTest::newRow("scale hand-edited") << "general-scale" << "200" << "auto";
        QTest::newRow("close ask") << "general-close-action" << "ask" << "ask";
        QTest::newRow("close unknown") << "general-close-action" << "Quit" << "tray";
        QTest::newRow("zoom fit") << "pin-default-zoom" << "fit" << "fit";
        QTest::newRow("zoom 300") << "pin-default-zoom" << "300" << "100";
        QTest::newRow("position") << "pin-default-position" << "bottomRight" << "bottomRight";
        QTest::newRow("double-click") << "pin-doubleclick" << "through" << "through";
        QTest::newRow("double-click case") << "pin-doubleclick" << "Edit" << "close";
    }
    void comboLoadsByData()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        ConfigManager& c = ConfigManager::instance();
        using Setter = bool (ConfigManager::*)(const QString&);
        using Getter = QString (ConfigManager::*)() const;
        // Pointers to the setter and getter of each setting, looked up by the combo's name, so one
        // test body serves all rows. A new row with another name needs an entry here; a missing
        // one would yield null member pointers, and the calls through them would be undefined.
        const QHash<QString, QPair<Setter, Getter>> access = {
            {"general-scale", {&ConfigManager::setUiScale, &ConfigManager::uiScale}},
            {"general-close-action", {&ConfigManager::setCloseAction, &ConfigManager::closeAction}},
            {"pin-default-zoom", {&ConfigManager::setPinDefaultZoom, &ConfigManager::pinDefaultZoom}},
            {"pin-default-position", {&ConfigManager::setPinDefaultPosition, &ConfigManager::pinDefaultPosition}},
            {"pin-doubleclick", {&ConfigManager::setPinDoubleClickAction, &ConfigManager::pinDoubleClickAction}},
        };
        (c.*access[name].first)(stored);
        SettingsPanel& p = page();
        auto* box = named<QComboBox>(&p, name);
        QCOMPARE(box->currentData().toString(), shown);
        // Nothing was touched, so this Apply must not write the combo's data. In the row with
        // "200" the combo says "auto", and the setting still has to read "200" afterwards.
        p.onApplyClicked();
        QCOMPARE((c.*access[name].second)(), stored);
        // Chosen on the page, the item's data is what is stored.
        box->setCurrentIndex(box->count() - 1);
        const QString last = box->currentData().toString();
        p.onApplyClicked();
        QCOMPARE((c.*access[name].second)(), last);
    }

    void themeAndLanguage_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("segment");
        QTest::addColumn<QString>("themeWritten");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("languageWritten");
        // Segment 1 is light and 2 is dark, while 0 is where an unknown theme ends up, such as
        // "Dark" with its capital letter. For languages, 0 is zh_CN and also the fallback, and 1
        // is en_US.
        QTest::newRow("light zh") << "light" << 1 << "light" << "zh_CN" << 0 << "zh_CN";
        QTest::newRow("dark en") << "dark" << 2 << "dark" << "en_US" << 1 << "en_US";
        // Shown as the nearest choice and, untouched, left as stored.
        QTest::newRow("odd values") << "Dark" << 0 << "Dark" << "fr_FR" << 0 << "fr_FR";
    }
    void themeAndLanguage()
    {
        QFETCH(QString, theme);
        QFETCH(int, segment);
        QFETCH(QString, themeWritten);
        QFETCH(QString, language);
        QFETCH(int, item);
        QFETCH(QString, languageWritten);
        ConfigManager& c = ConfigManager::instance();
        c.setTheme(theme);
        c.setLanguage(language);
        {
            SettingsPanel& p = page();
            QCOMPARE(named<ui::Segment>(&p, QStringLiteral("general-theme"))->currentIndex(), segment);
            QCOMPARE(named<QComboBox>(&p, QStringLiteral("general-language"))->currentIndex(), item);
            // The spies are attached after the page has loaded, so only signals sent by the Apply
            // are counted.
            QSignalSpy themeSpy(&p, &SettingsPanel::themeChanged);
            QSignalSpy applied(&p, &SettingsPanel::settingsApplied);
            p.onApplyClicked();
            // An Apply announces the theme once even if it did not change. The signal carries the
            // stored text: in the row with odd values that is "Dark", although the control shows
            // segment 0.
            QCOMPARE(themeSpy.count(), 1);
            QCOMPARE(themeSpy.at(0).at(0).toString(), themeWritten);
            QCOMPARE(applied.count(), 1);
        }
        QCOMPARE(c.theme(), themeWritten);
        QCOMPARE(c.language(), languageWritten);
        c.setTheme(QStringLiteral("light"));
        c.setLanguage(QStringLiteral("zh_CN"));
    }

    void cancelRestoresControls()
    {
        ConfigManager& c = ConfigManager::instance();
        c.setTheme(QStringLiteral("light"));
        c.setPinRestoreLimit(8);
        SettingsPanel& p = page();
        QSignalSpy closed(&p, &SettingsPanel::closeRequested);
        named<ui::Segment>(&p, QStringLiteral("general-theme"))->setCurrentIndex(2);
        named<QSpinBox>(&p, QStringLiteral("pin-restore-limit"))->setValue(42);
        named<ui::Switch>(&p, QStringLiteral("pin-shadow"))->setChecked(!c.pinShadow());
        // Taken after the three controls were changed and just before the Cancel, so the
        // comparison below covers what Cancel itself does to the file.
        const QByteArray before = configHash();
        p.onCancelClicked();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(configHash(), before);
        // Cancel asks to be closed but leaves the page alive, so its controls have to be loaded
        // again from the configuration. Otherwise the next opening would show the abandoned
        // values: segment 2 and a limit of 42.
        QCOMPARE(named<ui::Segment>(&p, QStringLiteral("general-theme"))->currentIndex(), 1);
        QCOMPARE(named<QSpinBox>(&p, QStringLiteral("pin-restore-limit"))->value(), 8);
        QCOMPARE(named<ui::Switch>(&p, QStringLiteral("pin-shadow"))->isChecked(), c.pinShadow());
    }

    void autostartShowsTheRealEntry()
    {
        ConfigManager& c = ConfigManager::instance();
        QVERIFY(AutoStart::setEnabled(true));
        c.setAutoStart(true);
        // The entry is removed behind the program's back: the configuration still says on, the
        // system says off. The page has to show what the system says.
        QFile::remove(AutoStart::entryPath());
        {
            SettingsPanel& p = page();
            QVERIFY(!named<ui::Switch>(&p, QStringLiteral("general-autostart"))->isChecked());
            p.onApplyClicked();
        }
        // The Apply brings the configuration in line with the switch, which was loaded as off. It
        // must not create the entry again from the old setting.
        QVERIFY(!c.autoStart());
        QVERIFY(!QFile::exists(AutoStart::entryPath()));
        {
            SettingsPanel& p = page();
            named<ui::Switch>(&p, QStringLiteral("general-autostart"))->setChecked(true);
            p.onApplyClicked();
        }
        QVERIFY(c.autoStart());
        QVERIFY(AutoStart::isEnabled());
        // The entry lives outside the settings file, so both it and the stored flag are taken
        // back.
        AutoStart::setEnabled(false);
        c.setAutoStart(false);
    }

    void alwaysAdminKeptWhileHidden()
    {
        ConfigManager& c = ConfigManager::instance();
        c.setAlwaysAdmin(true);
        {
            SettingsPanel& p = page();
            auto* sw = named<ui::Switch>(&p, QStringLiteral("general-alwaysadmin"));
            QVERIFY(sw->isChecked());
            // Any one sign of being hidden is enough, whether it sits on the row or on the switch.
            // isVisibleTo() asks whether the widget would show if the page did, so the answer does
            // not depend on the page being on screen.
            QVERIFY(!sw->parentWidget()->isVisibleTo(&p) || sw->parentWidget()->isHidden() ||
                    !sw->isVisibleTo(&p));
            p.onApplyClicked();
        }
        // A switch that cannot be seen is still loaded and written back. If it were left at its
        // default, each Apply on a platform without the row would quietly turn the setting off.
        QVERIFY(c.alwaysAdmin());
        c.setAlwaysAdmin(false);
    }

    // Hotkeys ---------------------------------------------------------------

    void capture_data()
    {
        QTest::addColumn<QString>("region");  // what the region capture row holds before
        QTest::addColumn<QString>("regionShown");  // and what its button shows
        QTest::addColumn<QString>("row");
        QTest::addColumn<KeyPresses>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("stillCapturing");
        QTest::addColumn<QString>("stored");  // after Apply; "-" when Apply is refused
        using K = QList<QPair<int, int>>;
        // Kept as an int because the key list stores plain numbers; capture() turns them back into
        // modifiers for each key press.
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("ctrl alt j") << "F6" << "F6" << "toggleHistory"
                                    << K{{Qt::Key_J, int(Qt::ControlModifier | Qt::AltModifier)}} << "Ctrl+Alt+J"
                                    << false << "Ctrl+Alt+J";
        QTest::newRow("plain key") << "F6" << "F6" << "aiChat" << K{{Qt::Key_F10, 0}} << "F10" << false << "F10";
        // A modifier alone does not finish a capture: the prompt stays and the grab goes on. The
        // Apply that follows has to keep the previous Ctrl+Alt+A instead of storing the prompt.
        QTest::newRow("control alone") << "F6" << "F6" << "aiChat" << K{{Qt::Key_Control, int(Qt::ControlModifier)}}
                                       << "按下组合键…（Esc 取消）" << true << "Ctrl+Alt+A";
        QTest::newRow("escape") << "F6" << "F6" << "aiChat" << K{{Qt::Key_Escape, 0}} << "Ctrl+Alt+A" << false
                                << "Ctrl+Alt+A";
        // Escape ends the capture with Ctrl held as well, so Ctrl+Esc cannot be recorded in a row;
        // the old keys come back.
        QTest::newRow("ctrl escape") << "F6" << "F6" << "aiChat" << K{{Qt::Key_Escape, int(Qt::ControlModifier)}}
                                     << "Ctrl+Alt+A" << false << "Ctrl+Alt+A";
        QTest::newRow("delete") << "F6" << "F6" << "aiChat" << K{{Qt::Key_Delete, 0}} << "未设置" << false << "";
        QTest::newRow("backspace") << "F6" << "F6" << "aiChat" << K{{Qt::Key_Backspace, 0}} << "未设置" << false << "";
        // F6 belongs to the region capture. The row accepts the key and shows it, and only the
        // Apply is refused, so a user can go on to change the other row first.
        QTest::newRow("conflict") << "F6" << "F6" << "captureFullscreen" << K{{Qt::Key_F6, 0}} << "F6" << false << "-";
        // Ctrl+Shift+1 arrives as the symbol the shifted level types (US
        // layout): the row writes the key, as other programs do.
        QTest::newRow("ctrl shift 1") << "F6" << "F6" << "toggleHistory" << K{{Qt::Key_Exclam, ctrlShift}}
                                      << "Ctrl+Shift+1" << false << "Ctrl+Shift+1";
        QTest::newRow("ctrl shift =") << "F6" << "F6" << "aiChat" << K{{Qt::Key_Plus, ctrlShift}} << "Ctrl+Shift+="
                                      << false << "Ctrl+Shift+=";
        // Stored as the symbol before: shown as the key pressed (the setting
        // stays as it was), and the same keys.
        QTest::newRow("stored symbol, same keys") << "Ctrl+Shift+!" << "Ctrl+Shift+1" << "captureFullscreen"
                                                  << K{{Qt::Key_Exclam, ctrlShift}} << "Ctrl+Shift+1" << false
                                                  << "-";
    }
    void capture()
    {
        QFETCH(QString, region);
        QFETCH(QString, regionShown);
        QFETCH(QString, row);
        // The type is spelled through the alias because QFETCH is a macro: the comma inside
        // QPair<int, int> would split its argument in two.
        QFETCH(KeyPresses, keys);
        QFETCH(QString, shown);
        QFETCH(bool, stillCapturing);
        QFETCH(QString, stored);
        // Written before the page is asked for, so the page loads it. The portable format reads
        // "Ctrl" and "Shift" the same way under any system language.
        ConfigManager::instance().setCaptureRegionHotkey(QKeySequence::fromString(region, QKeySequence::PortableText));
        SettingsPanel& p = page();
        p.show();
        // Qt lets only a visible widget grab the keyboard, so the capture is started after the
        // window is really on screen.
        QVERIFY(test::waitExposed(&p));
        p.showTab(SettingsPanel::TabHotkeys);
        QCOMPARE(hotkeyButton(p, QStringLiteral("captureRegion"))->text(), regionShown);
        QPushButton* b = hotkeyButton(p, row);
        b->click();
        QVERIFY(p.hotkeysTab()->isCapturing());
        // The button holds the keyboard during a capture, so keys such as F6 or Escape reach it
        // and no other widget.
        QCOMPARE(QWidget::keyboardGrabber(), b);
        for (const auto& [key, mods] : keys)
            QTest::keyClick(b, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(b->text(), shown);
        QCOMPARE(p.hotkeysTab()->isCapturing(), stillCapturing);
        if (!stillCapturing)
            QCOMPARE(QWidget::keyboardGrabber(), nullptr);
        const QByteArray before = configHash();
        p.onApplyClicked();
        auto* banner = p.findChild<QLabel*>(QStringLiteral("ConflictBanner"));
        // "-" marks the rows where Apply is refused. Then the banner names the keys and both rows,
        // the file stays byte for byte the same, and the hotkeys tab is the one in view.
        if (stored == QLatin1String("-")) {
            QVERIFY(!banner->isHidden());
            QVERIFY2(banner->text().contains(shown), qPrintable(banner->text()));
            // The message lists the rows in a fixed order, with captureRegion first. This text
            // fits only rows that come after it.
            QVERIFY2(banner->text().contains(QStringLiteral("captureRegion, ") + row), qPrintable(banner->text()));
            QCOMPARE(configHash(), before);
            QCOMPARE(p.currentTab(), int(SettingsPanel::TabHotkeys));
        } else {
            QVERIFY(banner->isHidden());
            // Read by key from the settings file, so the comparison is with the stored text
            // itself, not with a QKeySequence that a getter parsed. An empty text stands for a
            // cleared row.
            QSettings ini(ConfigManager::instance().filePath(), QSettings::IniFormat);
            QCOMPARE(ini.value(QStringLiteral("hotkey/") + row).toString(), stored);
        }
        // Ends a capture that is still running, as in the row with Ctrl alone, and gives the
        // keyboard back before the next data row starts.
        p.onCancelClicked();
        QCOMPARE(QWidget::keyboardGrabber(), nullptr);
    }

    void okWithConflictStaysOpen()
    {
        SettingsPanel& p = page();
        // F7 is already on paste-as-pin, see resetHotkeys(), so the page now holds a conflict that
        // has not been stored.
        p.hotkeysTab()->restoreRow(QStringLiteral("aiChat"), QStringLiteral("F7"));
        QSignalSpy closed(&p, &SettingsPanel::closeRequested);
        QSignalSpy applied(&p, &SettingsPanel::settingsApplied);
        const QByteArray before = configHash();
        // OK closes only after an Apply that went through. With the conflict neither signal is
        // sent, so the page stays open and the changes are not lost.
        p.onOkClicked();
        QCOMPARE(closed.count(), 0);
        QCOMPARE(applied.count(), 0);
        QCOMPARE(configHash(), before);
    }

    // Both languages are run because a cleared button shows words in the interface language.
    // Taking the button's text as the hotkey would store those words.
    void clearedRowsNeverStoreTheirText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("zh_CN") << "zh_CN";
        QTest::newRow("en_US") << "en_US";
    }
    void clearedRowsNeverStoreTheirText()
    {
        QFETCH(QString, language);
        ConfigManager& c = ConfigManager::instance();
        c.setLanguage(language);
        {
            SettingsPanel& p = page();
            p.hotkeysTab()->clearRow(QStringLiteral("hidePins"));
            p.hotkeysTab()->clearRow(QStringLiteral("restorePins"));
            // True means there is no conflict. Two cleared rows both hold an empty sequence, and
            // that does not count as sharing a key. Passing null asks for the answer without the
            // message.
            QVERIFY(p.hotkeysTab()->detectConflicts(nullptr));
            QSignalSpy changed(&p, &SettingsPanel::hotkeysChanged);
            p.onApplyClicked();
            // Two rows changed, yet the signal comes once per Apply, so whoever registers the
            // hotkeys again does it a single time.
            QCOMPARE(changed.count(), 1);
        }
        QVERIFY(c.hidePinsHotkey().isEmpty());
        QVERIFY(c.restorePinsHotkey().isEmpty());
        // A second apply of the page that shows "未设置" / "Not set" stores nothing new.
        {
            SettingsPanel& p = page();
            QVERIFY(p.hotkeysTab()->rowSequence(QStringLiteral("hidePins")).isEmpty());
            p.onApplyClicked();
        }
        QVERIFY(c.hidePinsHotkey().isEmpty());
        QSettings ini(c.filePath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("hotkey/hidePins")).toString(), QString());
        c.setLanguage(QStringLiteral("zh_CN"));
    }

    // The toast after an Apply that stored hotkeys names them in the
    // interface language, workflows included.
    void hotkeyFailureToastInEnglish()
    {
        ConfigManager& c = ConfigManager::instance();
        c.setLanguage(QStringLiteral("en_US"));
        const auto guard = qScopeGuard([&c] { c.setLanguage(QStringLiteral("zh_CN")); });
        g_workflows = {{7, QStringLiteral("Demo flow"), QStringLiteral("Ctrl+Alt+9"), 3, 0}};
        // The registration table has a workflow source separate from the page's. This one hands it
        // the same list, reduced to id, name and hotkey.
        setWorkflowHotkeySource([] {
            QList<WorkflowHotkeyEntry> out;
            for (const SettingsPanel::WorkflowEntry& w : g_workflows)
                out.append({w.id, w.name, w.hotkey});
            return out;
        });
        const QStringList failed = reregisterAllHotkeys(HotkeyService::instance(), c);
        // Taken away before the checks, since a failing one returns early and would leave the
        // source in place for later tests.
        setWorkflowHotkeySource({});
        const QString text = HotkeyService::reregisterToastText(failed);
        QVERIFY2(text.startsWith(QStringLiteral("Region capture (F6), Fullscreen capture (Ctrl+F6), ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Workflow \"Demo flow\" (Ctrl+Alt+9)")), qPrintable(text));
        // Matches any character from U+3000 to U+9FFF, a range that holds the common Chinese
        // characters and CJK punctuation. One untranslated name in the toast is enough to fail.
        static const QRegularExpression sChinese(QStringLiteral("[\\x{3000}-\\x{9fff}]"));
        QVERIFY2(!text.contains(sChinese), qPrintable(text));
    }

    void restoreKillSwitch()
    {
        ConfigManager::instance().setKillSwitchHotkey(QKeySequence());
        SettingsPanel& p = page();
        QCOMPARE(hotkeyButton(p, QStringLiteral("killSwitch"))->text(), QStringLiteral("未设置"));
        // The reset button only changes what the row shows. The configuration keeps its empty
        // value until the Apply below stores the factory keys.
        named<QPushButton>(&p, QStringLiteral("hotkey-reset-killSwitch"))->click();
        QCOMPARE(hotkeyButton(p, QStringLiteral("killSwitch"))->text(), QStringLiteral("Ctrl+Alt+Esc"));
        p.onApplyClicked();
        QCOMPARE(ConfigManager::instance().killSwitchHotkey(), QKeySequence(QStringLiteral("Ctrl+Alt+Esc")));
    }

    void applyDuringCaptureKeepsStored()
    {
        SettingsPanel& p = page();
        p.show();
        QVERIFY(test::waitExposed(&p));
        QPushButton* b = hotkeyButton(p, QStringLiteral("recording"));
        b->click();
        // Applied while the button shows the capture prompt. The stored keys have to stay and the
        // capture has to go on, so the key press after it still lands in the row.
        p.onApplyClicked();
        QCOMPARE(ConfigManager::instance().recordingHotkey(), QKeySequence(QStringLiteral("Ctrl+Alt+R")));
        QVERIFY(p.hotkeysTab()->isCapturing());
        QTest::keyClick(b, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(b->text(), QStringLiteral("Ctrl+Shift+K"));
        p.onApplyClicked();
        QCOMPARE(ConfigManager::instance().recordingHotkey(), QKeySequence(QStringLiteral("Ctrl+Shift+K")));
    }

    void captureEndsWhenLeft_data()
    {
        QTest::addColumn<int>("how");
        // The numbers stand for three ways of leaving: 0 hides the page, 1 shows another tab, 2
        // presses Cancel.
        QTest::newRow("hidden") << 0;
        QTest::newRow("other tab") << 1;
        QTest::newRow("cancel") << 2;
    }
    void captureEndsWhenLeft()
    {
        QFETCH(int, how);
        SettingsPanel& p = page();
        p.show();
        QVERIFY(test::waitExposed(&p));
        p.showTab(SettingsPanel::TabHotkeys);
        QPushButton* b = hotkeyButton(p, QStringLiteral("pasteAsPin"));
        b->click();
        QCOMPARE(QWidget::keyboardGrabber(), b);
        if (how == 0)
            p.hide();
        else if (how == 1)
            p.showTab(SettingsPanel::TabPin);
        else
            p.onCancelClicked();
        // A capture left running would keep the keyboard grabbed while its button is out of sight,
        // and typing elsewhere would go to it. The prompt also has to give way to F7, the keys
        // held before.
        QVERIFY(!p.hotkeysTab()->isCapturing());
        QCOMPARE(QWidget::keyboardGrabber(), nullptr);
        QCOMPARE(b->text(), QStringLiteral("F7"));
        QVERIFY(!b->property("recording").toBool());
    }

    void workflowConflicts_data()
    {
        QTest::addColumn<QString>("annotate");  // what the screen annotation row holds
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<bool>("conflict");
        // The workflow's text is trimmed and parsed before it is compared, so "ctrl+f7" and "
        // Ctrl+F7 " both equal Ctrl+F7. An empty text is no hotkey and collides with nothing.
        QTest::newRow("lower case collides") << "Ctrl+F7" << "ctrl+f7" << true;
        QTest::newRow("padded collides") << "Ctrl+F7" << "  Ctrl+F7 " << true;
        QTest::newRow("free key") << "Ctrl+F7" << "Ctrl+Shift+F12" << false;
        QTest::newRow("no hotkey") << "Ctrl+F7" << "" << false;
        // The workflow page writes Ctrl+Shift+1 as such; a row may hold the
        // same keys as the symbol they type (US layout).
        QTest::newRow("symbol on the row collides") << "Ctrl+Shift+!" << "Ctrl+Shift+1" << true;
    }
    void workflowConflicts()
    {
        QFETCH(QString, annotate);
        QFETCH(QString, hotkey);
        QFETCH(bool, conflict);
        ConfigManager::instance().setScreenAnnotateHotkey(QKeySequence::fromString(annotate, QKeySequence::PortableText));
        SettingsPanel::WorkflowEntry r;
        r.id = 7;
        r.name = QStringLiteral("日报");
        r.hotkey = hotkey;
        r.steps = 3;
        r.runs = 2;
        // The second workflow has no hotkey. It is there to be counted by the hint under the card,
        // which then speaks of one workflow still unbound.
        g_workflows = {r, {8, QStringLiteral("周报"), QString(), 1, 0}};
        SettingsPanel& p = page();
        QString message;
        // detectConflicts() returns true when all is well, hence the negation.
        QCOMPARE(!p.hotkeysTab()->detectConflicts(&message), conflict);
        // The message gives the keys in their normal form, so a workflow stored as "ctrl+f7" is
        // reported as Ctrl+F7. The row comes first under its key, then the workflow under its
        // name.
        if (conflict)
            QCOMPARE(message, QStringLiteral("快捷键 %1 被多个动作占用：screenAnnotate, 操作流「日报」")
                                  .arg(QKeySequence::fromString(hotkey.trimmed(), QKeySequence::PortableText)
                                           .toString(QKeySequence::PortableText)));
        // The workflow card lists the bound workflow with its run button.
        auto* run = named<QPushButton>(&p, QStringLiteral("flow-run-%1").arg(r.id));
        // Only workflows with a hotkey get a row and a run button on this card. Spaces around the
        // text do not matter, but an empty text means no row.
        QCOMPARE(run != nullptr, !hotkey.trimmed().isEmpty());
        if (run) {
            QSignalSpy spy(&p, &SettingsPanel::workflowRunRequested);
            run->click();
            // If no signal came, value(0) gives empty results and the id reads as 0. The
            // comparison then fails, where at(0) would stop the program.
            QCOMPARE(spy.value(0).value(0).toLongLong(), r.id);
            bool hint = false, rowHint = false;
            for (QLabel* l : p.findChildren<QLabel*>()) {
                // Both texts are worked out from the list above: one of two workflows is unbound,
                // and the first has 3 steps and 2 runs.
                hint = hint || l->text() == QStringLiteral("还有 1 条操作流没有绑定热键。");
                rowHint = rowHint || l->text() == QStringLiteral("3 步 · 已运行 2 次");
            }
            QVERIFY(hint && rowHint);
            // Workflow rows are form rows, so the search finds them.
            bool indexed = false;
            for (const SettingsPanel::SearchEntry& e : p.searchEntries())
                indexed = indexed || (e.tab == SettingsPanel::TabHotkeys && e.label == r.name);
            QVERIFY(indexed);
        }
    }

    void workflowCardWithoutWorkflows()
    {
        SettingsPanel& p = page();
        bool found = false;
        for (QLabel* l : p.findChildren<QLabel*>())
            found = found || l->text() == QStringLiteral("还没有录过操作流 —— 去「操作流」页录第一条，再回来给它绑个热键。");
        QVERIFY(found);
        QSignalSpy spy(&p, &SettingsPanel::workflowPageRequested);
        named<QPushButton>(&p, QStringLiteral("flow-manage"))->click();
        QCOMPARE(spy.count(), 1);
    }

    // Workflows are recorded and bound on their own page while this one
    // exists; the card shows them as they are when the tab comes into view.
    void workflowCardFollowsTheStore()
    {
        SettingsPanel& p = page();
        p.show();
        QVERIFY(test::waitExposed(&p));
        QVERIFY(!named<QPushButton>(&p, QStringLiteral("flow-run-7")));
        // The list changes while the page already exists. Nothing tells the page about it; showing
        // the tab is what makes it read the source again.
        g_workflows = {{7, QStringLiteral("日报"), QStringLiteral("Ctrl+Alt+9"), 3, 0}};
        p.showTab(SettingsPanel::TabHotkeys);
        // Retried with the event loop running, because the card may be rebuilt a moment after the
        // tab is shown.
        QTRY_VERIFY(named<QPushButton>(&p, QStringLiteral("flow-run-7")));
        bool empty = false, all = false;
        for (QLabel* l : p.findChildren<QLabel*>()) {
            // findChildren() returns hidden labels too, so the old text must really be gone or
            // replaced, not just covered by the new rows.
            empty = empty || l->text().startsWith(QStringLiteral("还没有录过操作流"));
            all = all || l->text() == QStringLiteral("全部 1 条操作流都绑了热键。");
        }
        QVERIFY(!empty && all);
        // The search finds the new row.
        bool indexed = false;
        for (const SettingsPanel::SearchEntry& e : p.searchEntries())
            indexed = indexed || e.label == QStringLiteral("日报");
        QVERIFY(indexed);
    }

    // The search lights a workflow's row on the hotkeys tab: showing the
    // tab keeps the rows it already shows.
    void searchRevealsAWorkflowRow()
    {
        g_workflows = {{7, QStringLiteral("日报"), QStringLiteral("Ctrl+Alt+9"), 3, 0}};
        SettingsPanel& p = page();
        p.show();
        QVERIFY(test::waitExposed(&p));
        int index = -1;
        for (int i = 0; i < p.searchEntries().size(); ++i)
            if (p.searchEntries().at(i).label == QStringLiteral("日报"))
                index = i;
        QVERIFY(index >= 0);
        // A QPointer turns null when its widget is deleted. If showing the tab built the rows
        // anew, the light would go to a deleted row, and the check on this pointer would catch it.
        const QPointer<ui::FormRow> row = p.searchEntries().at(index).row;
        p.revealSearchEntry(index);
        QCOMPARE(p.currentTab(), int(SettingsPanel::TabHotkeys));
        QVERIFY(row);
        QVERIFY(row->isHighlighted());
    }

    void statusShowsRealRegistration()
    {
        SettingsPanel& p = page();
        auto* status = named<QLabel>(&p, QStringLiteral("hotkey-status-captureRegion"));
        QVERIFY(status);
        // Nothing is registered on this platform; the row must not claim it is.
        QVERIFY(!HotkeyService::instance().isRegistered(1001));
        QVERIFY(!status->text().contains(QStringLiteral("已注册")) || status->text().contains(QStringLiteral("未注册")));
        // The object name tells the state and changes with it: StatusWarn for keys that are set
        // but not registered, StatusDisabled for a cleared row. The pointer is therefore kept and
        // not looked up by object name.
        QCOMPARE(status->objectName(), QStringLiteral("StatusWarn"));
        p.hotkeysTab()->clearRow(QStringLiteral("captureRegion"));
        p.onApplyClicked();
        // Waited for, since the label may be brought up to date only after the Apply has returned.
        QTRY_COMPARE(status->objectName(), QStringLiteral("StatusDisabled"));
    }

    // Pins ------------------------------------------------------------------

    void borderColorButton_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("textRole");
        // The text colour follows the brightness of the chosen colour. White and the orange
        // factory value both count as light and take the canvas colour; black takes the primary
        // text colour.
        QTest::newRow("white") << QColor(Qt::white) << int(ui::Role::SurfaceCanvas);
        QTest::newRow("black") << QColor(Qt::black) << int(ui::Role::TextPrimary);
        QTest::newRow("factory") << QColor(0xff, 0x9f, 0x45) << int(ui::Role::SurfaceCanvas);
    }
    void borderColorButton()
    {
        QFETCH(QColor, color);
        QFETCH(int, textRole);
        ConfigManager::instance().setPinBorderColor(color);
        SettingsPanel& p = page();
        QPushButton* b = nullptr;
        for (QPushButton* x : p.findChildren<QPushButton*>())
            if (x->accessibleName().startsWith(QStringLiteral("钉图边框颜色")))
                b = x;
        QVERIFY(b);
        QCOMPARE(b->text(), color.name().toUpper());
        // The role is resolved through the palette in use, so the expected style follows the
        // current theme.
        QVERIFY(b->styleSheet().contains(QStringLiteral("color: %1;").arg(ui::c(ui::Role(textRole)).name())));
        auto* border = named<ui::Switch>(&p, QStringLiteral("pin-border"));
        // The colour can be picked only while the border is switched on. Each switch change must
        // act at once, without an Apply.
        border->setChecked(true);
        QVERIFY(b->isEnabled());
        border->setChecked(false);
        QVERIFY(!b->isEnabled());
    }

    void pinControlsRoundTrip()
    {
        ConfigManager& c = ConfigManager::instance();
        {
            SettingsPanel& p = page();
            auto* opacity = named<QSlider>(&p, QStringLiteral("pin-default-opacity"));
            // The lowest value the slider allows is 20, as the label and, after the Apply, the
            // configuration confirm. A pin can therefore not be made invisible from here.
            opacity->setValue(opacity->minimum());
            QCOMPARE(opacity->property("valueLabel").value<QLabel*>()->text(), QStringLiteral("20%"));
            auto* limit = named<QSpinBox>(&p, QStringLiteral("pin-restore-limit"));
            QCOMPARE(limit->minimum(), 1);
            QCOMPARE(limit->maximum(), 100);
            QVERIFY(limit->text().endsWith(QStringLiteral(" 张")));
            limit->setValue(33);
            named<QSlider>(&p, QStringLiteral("pin-wheel-step"))->setValue(17);
            named<ui::Switch>(&p, QStringLiteral("pin-qr-badge"))->setChecked(false);
            p.onApplyClicked();
        }
        QCOMPARE(c.pinDefaultOpacity(), 20);
        QCOMPARE(c.pinRestoreLimit(), 33);
        QCOMPARE(c.pinWheelZoomStep(), 17);
        QVERIFY(!c.pinQrBadge());
        // Asks for the page again to see that it loads the stored 17, and that the label beside
        // the slider is set on loading and not only when the slider moves.
        SettingsPanel& again = page();
        QCOMPARE(named<QSlider>(&again, QStringLiteral("pin-wheel-step"))->value(), 17);
        QCOMPARE(named<QSlider>(&again, QStringLiteral("pin-wheel-step"))->property("valueLabel").value<QLabel*>()->text(),
                 QStringLiteral("17%"));
        // The badge and the opacity are put back for the tests that follow.
        c.setPinQrBadge(true);
        c.setPinDefaultOpacity(100);
    }

    void pinSessionStat()
    {
        // Cleared before the page is asked for, so the text it loads is the one for an empty
        // store.
        StorageService::instance().clearPinSessions();
        SettingsPanel& p = page();
        auto* stat = named<QLabel>(&p, QStringLiteral("pin-session-stat"));
        QCOMPARE(stat->text(), QStringLiteral("当前没有已保存的会话"));
    }

    // Search ----------------------------------------------------------------

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expect");  // one list text that must be there; empty: no results
        QTest::newRow("spaces") << "   " << "";
        // A result reads as the tab's title, the separator and the row's label. The "ZXing" row is
        // found through its hint, yet the list still shows the label.
        QTest::newRow("label") << "透明" << "钉图 › 默认透明度";
        QTest::newRow("case") << "ctrl+[" << "钉图 › Ctrl+[ / ] 透明度步长";
        QTest::newRow("hint") << "ZXing" << "钉图 › 二维码自动识别角标";
        QTest::newRow("general") << "缩放" << "通用 › 界面缩放";
        // English words find rows in the Chinese interface too, also on a card of another library.
        QTest::newRow("english label") << "proxy" << "AI › 代理模式";
        QTest::newRow("english, case") << "Opacity" << "钉图 › 默认透明度";
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QString, expect);
        SettingsPanel& p = page();
        auto* box = p.findChild<QLineEdit*>(QStringLiteral("SettingsSearch"));
        box->setText(query);
        // setText() does not send textEdited(); Qt sends that only for changes made by the user.
        // The test sends it by hand to set off the search.
        Q_EMIT box->textEdited(query);
        QStringList texts;
        for (int i = 0; i < p.searchModel()->rowCount(); ++i)
            texts << p.searchModel()->item(i)->text();
        // A query of spaces counts as empty and must give no results. For the others it is enough
        // that the expected row is among them, since a word may match several.
        if (expect.isEmpty() && query.trimmed().isEmpty())
            QVERIFY(texts.isEmpty());
        else
            QVERIFY2(texts.contains(expect), qPrintable(texts.join(QLatin1Char('|'))));
        // The list shows the label; the tool tip carries the hint.
        for (int i = 0; i < p.searchModel()->rowCount(); ++i) {
            // Each result keeps the index of its entry under Qt::UserRole. This index is what
            // revealSearchEntry() takes, so the list's order may differ from the order of the
            // entries.
            const int entry = p.searchModel()->item(i)->data(Qt::UserRole).toInt();
            QCOMPARE(p.searchModel()->item(i)->toolTip(), p.searchEntries().at(entry).hint);
        }
    }

    void searchIndexSkipsHotkeyRows()
    {
        SettingsPanel& p = page();
        // Without this check an empty index would pass the loop unnoticed.
        QVERIFY(!p.searchEntries().isEmpty());
        for (const SettingsPanel::SearchEntry& e : p.searchEntries()) {
            QVERIFY(!e.label.isEmpty());
            QVERIFY(e.tab != SettingsPanel::TabHotkeys);  // no workflows: no form rows there
        }
    }

    void revealHighlightsForTwoSeconds()
    {
        SettingsPanel& p = page();
        // Low enough that the tab has to scroll before the second row comes into view.
        p.resize(900, 500);
        p.show();
        QVERIFY(test::waitExposed(&p));
        int opacity = -1, zoom = -1;
        for (int i = 0; i < p.searchEntries().size(); ++i) {
            if (p.searchEntries().at(i).label == QStringLiteral("默认透明度"))
                opacity = i;
            if (p.searchEntries().at(i).label == QStringLiteral("恢复上限"))
                zoom = i;
        }
        QVERIFY(opacity >= 0 && zoom >= 0);
        p.revealSearchEntry(opacity);
        QCOMPARE(p.currentTab(), int(SettingsPanel::TabPin));
        ui::FormRow* first = p.searchEntries().at(opacity).row;
        QVERIFY(first->isHighlighted());
        QTimer* light = nullptr;
        // The light's timer is told from the others by its traits: single shot, running, 2000 ms.
        // The toast's timer uses other intervals.
        for (QTimer* t : p.findChildren<QTimer*>())
            if (t->isSingleShot() && t->interval() == 2000 && t->isActive())
                light = t;
        QVERIFY(light);
        // A second reveal moves the light and starts its two seconds anew.
        QTRY_VERIFY(light->remainingTime() < 1500);
        // Less than 1500 ms remain at this point. After the second reveal the remaining time can
        // be larger only if the timer was started again, so a light that merely moved would fail
        // here.
        const int left = light->remainingTime();
        QElapsedTimer since;
        // Started just before the reveal, so the time measured can only be longer than the light's
        // own.
        since.start();
        p.revealSearchEntry(zoom);
        ui::FormRow* second = p.searchEntries().at(zoom).row;
        QVERIFY(!first->isHighlighted());
        QVERIFY(second->isHighlighted());
        QVERIFY(light->remainingTime() > left);
        // The row is scrolled into view.
        auto* area = qobject_cast<QScrollArea*>(p.findChild<QStackedWidget*>()->currentWidget());
        // The rectangle is one pixel wide and as high as the row: the whole height must lie in the
        // viewport, while the row's width does not matter.
        QTRY_VERIFY(area->viewport()->rect().contains(
            QRect(second->mapTo(area->viewport(), QPoint(0, 0)), QSize(1, second->height()))));
        // The light goes out after its time, not before.
        QTRY_VERIFY_WITH_TIMEOUT(!second->isHighlighted(), test::scaledMs(10000));
        // 1900 and not 2000, because Qt's default coarse timer may fire up to 5 percent early,
        // which is 100 ms here.
        QVERIFY(since.elapsed() >= 1900);
        // One index before the first entry and one past the last. Nothing is compared afterwards;
        // both calls just have to return without touching an entry.
        p.revealSearchEntry(-1);
        p.revealSearchEntry(p.searchEntries().size());
    }

    void returnRevealsFirstRow()
    {
        // A page of its own, because the first part needs a search box in which nothing has been
        // typed yet.
        SettingsPanel p;
        auto* box = p.findChild<QLineEdit*>(QStringLiteral("SettingsSearch"));
        QSignalSpy tabs(&p, &SettingsPanel::subtitleChanged);
        Q_EMIT box->returnPressed();
        QCOMPARE(tabs.count(), 1);  // the first entry of the full index
        QVERIFY(p.searchEntries().first().row->isHighlighted());
        box->setText(QStringLiteral("x"));
        Q_EMIT box->textEdited(QStringLiteral("x"));
        // Typing and clearing is not the same as never having typed. After it the result list is
        // empty, so Return finds no first row and must not switch the tab, while on the untouched
        // box it took the first entry.
        box->clear();
        Q_EMIT box->textEdited(QString());
        tabs.clear();
        Q_EMIT box->returnPressed();
        QCOMPARE(tabs.count(), 0);
    }

private:
    // Qt keeps references to argc and argv for the whole life of the application object. As
    // members declared before m_app, they are destroyed after it.
    int m_argc = 1;
    char m_arg0[16] = "tst_settings";
    // The list ends with a null pointer, as argv does for a real main().
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
};

// Qt allows one application object per process, and initTestCase() creates it. The main function
// used here must therefore not make another.
TESSARY_TEST_MAIN_NOAPP(TestSettingsPanel)
#include "tst_settingspanel.moc"
