// The global hotkey table and its registration: the fixed rows in their order,
// the workflow rows with their ids and labels, and this platform's refusal of
// every registration, named one text per row; the dispatch of every pressed id;
// how a key typed with Shift is written.
#include "core/configmanager.h"
#include "core/hotkeysettings.h"
#include "platform/hotkeyservice.h"
#include "platform/hotkeytable.h"
#include "platform/keylevel.h"
#include "tests/support/testenv.h"

#include <QScopeGuard>

using namespace tessary;

// ConfigManager and the workflow source are process-wide, so a test that changes them affects the
// next one. The checks on default keys depend on cleanup() putting them back.
class TestHotkeys : public QObject {
    Q_OBJECT
public:
    TestHotkeys() = default;

private Q_SLOTS:
    void initTestCase()
    {
        // No logger of our own here, so the test sees the warnings itself.
        QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
        ConfigManager::instance().load();
    }
    // An empty source means no workflows. The two keys are the defaults that fixedRowsInTableOrder
    // and defaultFailuresStartWithRegionAndFullscreen expect; the pin key is put back by the test
    // that changes it.
    void cleanup()
    {
        setWorkflowHotkeySource({});
        ConfigManager& c = ConfigManager::instance();
        c.setCaptureRegionHotkey(QKeySequence(QStringLiteral("F6")));
        c.setRecordingHotkey(QKeySequence(QStringLiteral("Ctrl+Alt+R")));
    }

    void fixedRowsInTableOrder()
    {
        const QList<HotkeySpec> specs = allHotkeySpecs(ConfigManager::instance());
        QList<int> ids;
        QStringList labels;
        QStringList keys;
        for (const HotkeySpec& s : specs) {
            ids << s.id;
            labels << s.label;
            keys << s.keys.toString(QKeySequence::PortableText);
        }
        // The order is the table's, not that of the numbers: hiding pins (1008) stands before
        // restoring them (1007). 1003 belongs to no row.
        QCOMPARE(ids, (QList<int>{1001, 1002, 1004, 1005, 1006, 1008, 1007, 1009, 1010, 1011, 1012}));
        QCOMPARE(labels, (QStringList{"区域截图", "全屏截图", "打开历史", "录屏", "钉图", "隐藏钉图", "恢复钉图",
                                      "自动化紧急停止", "AI 对话", "快捷键速查", "屏幕批注"}));
        QCOMPARE(keys, (QStringList{"F6", "Ctrl+F6", "Ctrl+Alt+H", "Ctrl+Alt+R", "F7", "F8", "F9", "Ctrl+Alt+Esc",
                                    "Ctrl+Alt+A", "F1", "Ctrl+F7"}));
        QVERIFY(g_workflowHotkeys.isEmpty());
    }

    // Of four workflows two have keys: the empty text and the blank one get no row. The others
    // take ids from 1100 on in the order given, with no gap for those skipped, so workflow 42
    // becomes 1100 and 44 becomes 1101, after the 11 fixed rows.
    void workflowRows()
    {
        setWorkflowHotkeySource([] {
            return QList<WorkflowHotkeyEntry>{
                {41, QStringLiteral("晨报"), QString()},
                {42, QStringLiteral("导出周报"), QStringLiteral("  Ctrl+Shift+1  ")},
                {43, QStringLiteral("空白"), QStringLiteral("   ")},
                {44, QStringLiteral("第二个"), QStringLiteral("Alt+F3")},
            };
        });
        const QList<HotkeySpec> specs = allHotkeySpecs(ConfigManager::instance());
        QCOMPARE(specs.size(), 13);
        QCOMPARE(specs.at(11).id, 1100);
        // The stored text has spaces around it, which must not keep it from being read as keys.
        QCOMPARE(specs.at(11).keys, QKeySequence(QStringLiteral("Ctrl+Shift+1")));
        QCOMPARE(specs.at(11).label, QStringLiteral("操作流「导出周报」"));
        QCOMPARE(specs.at(12).id, 1101);
        QCOMPARE(specs.at(12).label, QStringLiteral("操作流「第二个」"));
        QCOMPARE(g_workflowHotkeys, (QHash<int, qint64>{{1100, 42}, {1101, 44}}));

        // Every build starts the map afresh: a workflow that lost its key is gone.
        setWorkflowHotkeySource([] {
            return QList<WorkflowHotkeyEntry>{{44, QStringLiteral("第二个"), QStringLiteral("Alt+F3")}};
        });
        // Called for its effect on g_workflowHotkeys; the list it returns is not needed. Workflow
        // 44 moves from 1101 to 1100, as ids follow position and not the workflow.
        allHotkeySpecs(ConfigManager::instance());
        QCOMPARE(g_workflowHotkeys, (QHash<int, qint64>{{1100, 44}}));
    }

    void everyRegistrationFailsWithItsText()
    {
        ConfigManager& c = ConfigManager::instance();
        c.setCaptureRegionHotkey(QKeySequence(QStringLiteral("Ctrl+Shift+A")));
        // A row with no keys is still tried and reported, with empty brackets: "录屏()".
        c.setRecordingHotkey(QKeySequence());
        setWorkflowHotkeySource([] {
            return QList<WorkflowHotkeyEntry>{{7, QStringLiteral("周报"), QStringLiteral("Ctrl+Shift+1")}};
        });
        HotkeyService service;
        // ignoreMessage takes one warning per call and fails the test if one does not come. The 11
        // fixed rows and one workflow make 12 attempts.
        for (int i = 0; i < 12; ++i)
            QTest::ignoreMessage(QtWarningMsg, "Global hotkey not implemented on this platform yet");
        const QStringList failures = reregisterAllHotkeys(service, c);
        QCOMPARE(failures.size(), 12);
        QCOMPARE(failures.at(0), QStringLiteral("区域截图(Ctrl+Shift+A)"));
        QCOMPARE(failures.at(1), QStringLiteral("全屏截图(Ctrl+F6)"));
        QCOMPARE(failures.at(3), QStringLiteral("录屏()"));
        QCOMPARE(failures.at(11), QStringLiteral("操作流「周报」(Ctrl+Shift+1)"));
        QCOMPARE(service.registeredCount(), 0);
    }

    void defaultFailuresStartWithRegionAndFullscreen()
    {
        HotkeyService service;
        // No workflow source is set here, so there are 11 warnings for the 11 fixed rows.
        for (int i = 0; i < 11; ++i)
            QTest::ignoreMessage(QtWarningMsg, "Global hotkey not implemented on this platform yet");
        const QStringList failures = reregisterAllHotkeys(service, ConfigManager::instance());
        QCOMPARE(failures.mid(0, 2), (QStringList{"区域截图(F6)", "全屏截图(Ctrl+F6)"}));
    }

    void unregisteringUnknownIdIsSilent()
    {
        HotkeyService service;
        // The pattern matches whatever text a warning has, so asking to drop id 1003, which was
        // not registered, must not log one.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        service.unregisterHotkey(1003);
        service.unregisterAll();
        QCOMPARE(service.registeredCount(), 0);
        // False lets the event go on to Qt's normal handling; the message and result pointers are
        // null here.
        QVERIFY(!service.nativeEventFilter("xcb_generic_event_t", nullptr, nullptr));
    }

    // On a platform without global hotkeys it would mislead to say the keys are taken by another
    // program, so neither text may contain that word. The failed rows close the start-up notice,
    // one to a line.
    void noticeTextsNameThePlatform()
    {
        const QString text = HotkeyService::startupNoticeText({QStringLiteral("区域截图(F6)"), QStringLiteral("钉图(F7)")});
        QVERIFY(text.contains(QStringLiteral("不支持全局快捷键")));
        QVERIFY(text.endsWith(QStringLiteral("区域截图(F6)\n钉图(F7)")));
        QVERIFY(!text.contains(QStringLiteral("占用")));
        QVERIFY(!HotkeyService::reregisterToastText({QStringLiteral("钉图(F7)")}).contains(QStringLiteral("占用")));
    }

    // Covers the edges of the two id ranges: 1000 and 1013 lie just outside the fixed rows, 1099
    // just below the first workflow id. 1003 lies inside the fixed range and still runs nothing.
    void dispatch_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("ran");  // empty: nothing runs
        QTest::newRow("1001 region") << 1001 << "captureRegion";
        QTest::newRow("1002 full screen") << 1002 << "captureFullscreen";
        QTest::newRow("1003 unused") << 1003 << "";
        QTest::newRow("1004 history") << 1004 << "toggleHistory";
        QTest::newRow("1005 recording") << 1005 << "recording";
        QTest::newRow("1006 pin chain") << 1006 << "pasteAsPin";
        QTest::newRow("1007 show pins") << 1007 << "restorePins";
        QTest::newRow("1008 hide pins") << 1008 << "hidePins";
        QTest::newRow("1009 kill switch") << 1009 << "killSwitch";
        QTest::newRow("1010 AI chat") << 1010 << "aiChat";
        QTest::newRow("1011 cheat sheet") << 1011 << "cheatsheet";
        QTest::newRow("1012 screen annotation") << 1012 << "screenAnnotate";
        QTest::newRow("1000 below the table") << 1000 << "";
        QTest::newRow("0") << 0 << "";
        QTest::newRow("-1") << -1 << "";
        QTest::newRow("1013 past the fixed rows") << 1013 << "";
        QTest::newRow("1050") << 1050 << "";
        QTest::newRow("1099") << 1099 << "";
        QTest::newRow("1100 first workflow") << 1100 << "workflow 1100";
        // The callback gets the hotkey id itself, not the workflow's id; g_workflowHotkeys holds
        // the way from one to the other.
        QTest::newRow("1107 workflow") << 1107 << "workflow 1107";
    }
    void dispatch()
    {
        QFETCH(int, id);
        QFETCH(QString, ran);
        QStringList log;
        // Makes an action that appends its name to log. The name is captured as a pointer, which
        // is enough for the string literals passed here; log is captured by reference and outlives
        // the actions.
        const auto note = [&log](const char* name) { return [&log, name] { log << QString::fromLatin1(name); }; };
        HotkeyActions actions;
        actions.captureRegion = note("captureRegion");
        actions.captureFullscreen = note("captureFullscreen");
        actions.toggleHistory = note("toggleHistory");
        actions.recording = note("recording");
        actions.pasteAsPin = note("pasteAsPin");
        actions.hidePins = note("hidePins");
        actions.restorePins = note("restorePins");
        actions.killSwitch = note("killSwitch");
        actions.aiChat = note("aiChat");
        actions.cheatsheet = note("cheatsheet");
        actions.screenAnnotate = note("screenAnnotate");
        actions.workflow = [&log](int wf) { log << QStringLiteral("workflow %1").arg(wf); };

        // The return value tells whether something ran, so it must agree with the log: an id with
        // no action gives false and an empty log.
        QCOMPARE(dispatchHotkey(id, actions), !ran.isEmpty());
        QCOMPARE(log, ran.isEmpty() ? QStringList() : QStringList{ran});

        // An unset action (a navigation callback start-up has not set yet)
        // makes the key do nothing, and nothing else runs in its place.
        log.clear();
        QCOMPARE(dispatchHotkey(id, HotkeyActions{}), false);
        QVERIFY(log.isEmpty());
    }

    // A symbol typed with Shift is written as its key with Shift, as the
    // keyboard of the session (the US layout) has it; anything else is left
    // as it is. A key press's own key code, when there is one, decides.
    void unshifted_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("keycode");  // 0: none, as for a stored setting
        QTest::addColumn<QString>("written");
        QTest::newRow("ctrl shift !") << "Ctrl+Shift+!" << 0 << "Ctrl+Shift+1";
        QTest::newRow("ctrl shift @") << "Ctrl+Shift+@" << 0 << "Ctrl+Shift+2";
        // The last plus sign is the key and the others are separators, so the symbol + becomes its
        // key =.
        QTest::newRow("ctrl shift +") << "Ctrl+Shift++" << 0 << "Ctrl+Shift+=";
        QTest::newRow("shift ?") << "Shift+?" << 0 << "Shift+/";
        QTest::newRow("alt shift ~") << "Alt+Shift+~" << 0 << "Alt+Shift+`";
        QTest::newRow("the key press's key") << "Ctrl+Shift+!" << 10 << "Ctrl+Shift+1";
        // Each chord of a sequence is rewritten separately.
        QTest::newRow("two chords") << "Ctrl+Shift+!, Ctrl+Shift+@" << 0 << "Ctrl+Shift+1, Ctrl+Shift+2";
        QTest::newRow("already the key") << "Ctrl+Shift+1" << 0 << "Ctrl+Shift+1";
        QTest::newRow("letter") << "Ctrl+Shift+K" << 0 << "Ctrl+Shift+K";
        // Without Shift in the sequence the symbol stays, even though typing it takes Shift on
        // this layout.
        QTest::newRow("no shift") << "Ctrl+!" << 0 << "Ctrl+!";
        QTest::newRow("function key") << "Ctrl+Shift+F5" << 0 << "Ctrl+Shift+F5";
        QTest::newRow("none") << "" << 0 << "";
    }
    void unshifted()
    {
        QFETCH(QString, keys);
        QFETCH(int, keycode);
        QFETCH(QString, written);
        const QKeySequence seq = QKeySequence::fromString(keys, QKeySequence::PortableText);
        // Checks the row itself first: Qt must read the text and write it back the same, or the
        // comparison below would test something else.
        QCOMPARE(seq.toString(QKeySequence::PortableText), keys);
        // A key code goes with one key press, so that overload takes a single combination and is
        // given the first chord. toCombined() puts key and modifiers into one number for the
        // comparison. The empty row has code 0 and takes the other branch, so seq[0] is not read
        // from an empty sequence.
        if (keycode)
            QCOMPARE(keylevel::unshifted(seq[0], quint32(keycode)).toCombined(),
                     QKeySequence::fromString(written, QKeySequence::PortableText)[0].toCombined());
        else
            QCOMPARE(keylevel::unshifted(seq).toString(QKeySequence::PortableText), written);
    }

    // A key stored as the symbol a shifted key types ("Ctrl+Shift+!", as Qt
    // once reported Ctrl+Shift+1) is registered, named and shown as the key
    // pressed, with the key form start-up installs; the setting keeps its text.
    void storedSymbolAsTheKey_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("registered keys") << "spec";
        QTest::newRow("failure notice") << "failure";
        QTest::newRow("workflow keys") << "workflow";
        QTest::newRow("shown keys") << "text";
        QTest::newRow("keys in a text") << "fill";
    }
    void storedSymbolAsTheKey()
    {
        QFETCH(QString, place);
        // The key form is process-wide, so the guard below removes it. A guard is needed because a
        // failed QVERIFY or QCOMPARE returns from the function at once.
        hotkeysettings::setKeyForm([](const QKeySequence& keys) { return keylevel::unshifted(keys); });
        const auto restore = qScopeGuard([] { hotkeysettings::setKeyForm({}); });
        ConfigManager& config = ConfigManager::instance();
        const QString stored = QStringLiteral("Ctrl+Shift+!");
        const QString key = QStringLiteral("Ctrl+Shift+1");
        config.setRecordingHotkey(QKeySequence::fromString(stored, QKeySequence::PortableText));
        config.setPasteAsPinHotkey(QKeySequence::fromString(stored, QKeySequence::PortableText));
        const auto restorePin = qScopeGuard([&] { config.setPasteAsPinHotkey(QKeySequence(QStringLiteral("F7"))); });
        // stored is captured by value because the source stays installed until cleanup(), after
        // this function's locals are gone.
        setWorkflowHotkeySource([stored] { return QList<WorkflowHotkeyEntry>{{42, QStringLiteral("周报"), stored}}; });
        const QList<HotkeySpec> specs = allHotkeySpecs(config);
        const auto specOf = [&specs](int id) {
            for (const HotkeySpec& s : specs)
                if (s.id == id)
                    return s.keys.toString(QKeySequence::PortableText);
            return QString();
        };
        if (place == QLatin1String("spec")) {
            QCOMPARE(specOf(hotkeyid::Recording), key);
        } else if (place == QLatin1String("failure")) {
            const QStringList failures = reregisterAllHotkeys(HotkeyService::instance(), config);
            QVERIFY2(failures.contains(QStringLiteral("录屏(") + key + QLatin1Char(')')), qPrintable(failures.join(" | ")));
        } else if (place == QLatin1String("workflow")) {
            QCOMPARE(specOf(hotkeyid::FirstWorkflow), key);
        } else if (place == QLatin1String("text")) {
            QCOMPARE(hotkeysettings::text("recording"), key);
            QStringList seen;
            QObject context;
            // follow() reports the current keys at once and then the change, so seen holds two
            // entries: "Ctrl+Shift+1" from the setting above and "Ctrl+Shift+2" from Ctrl+Shift+@.
            QVERIFY(hotkeysettings::follow("recording", &context, [&seen](const QString& keys) { seen << keys; }));
            config.setRecordingHotkey(QKeySequence::fromString(QStringLiteral("Ctrl+Shift+@"), QKeySequence::PortableText));
            QCOMPARE(seen, (QStringList{key, QStringLiteral("Ctrl+Shift+2")}));
        } else {
            const char* source = "剪贴板钉图 %1";
            // fill() puts the converted keys in place of %1. keysIn() goes the other way and
            // returns the keys just as they stand in the text, so the stored symbol comes back as
            // the symbol.
            QCOMPARE(hotkeysettings::fill(source, "pasteAsPin"), QStringLiteral("剪贴板钉图 ") + key);
            // A text an older version filled with the symbol is still one with keys.
            QCOMPARE(hotkeysettings::keysIn(QStringLiteral("剪贴板钉图 ") + stored, source), std::optional<QString>(stored));
            QCOMPARE(hotkeysettings::keysIn(QStringLiteral("剪贴板钉图 ") + key, source), std::optional<QString>(key));
        }
        // Without the key form (a view before start-up) the keys are taken as stored.
        if (place == QLatin1String("fill")) {
            hotkeysettings::setKeyForm({});
            QCOMPARE(hotkeysettings::text("pasteAsPin"), stored);
        }
        // Checked for each place: conversion happens when the keys are read, and the setting keeps
        // "Ctrl+Shift+!".
        QCOMPARE(config.pasteAsPinHotkey().toString(QKeySequence::PortableText), stored);
    }

    // The actions share one counter, so runs equals the number of rows if each dispatch ran one
    // action. With no workflow source set the table has just its fixed rows; a workflow row would
    // fail here, as no workflow action is set.
    void everyRowOfTheTableHasItsAction()
    {
        int runs = 0;
        HotkeyActions actions;
        for (auto slot : {&HotkeyActions::captureRegion, &HotkeyActions::captureFullscreen, &HotkeyActions::toggleHistory,
                          &HotkeyActions::recording, &HotkeyActions::pasteAsPin, &HotkeyActions::hidePins,
                          &HotkeyActions::restorePins, &HotkeyActions::killSwitch, &HotkeyActions::aiChat,
                          &HotkeyActions::cheatsheet, &HotkeyActions::screenAnnotate})
            actions.*slot = [&runs] { ++runs; };
        const QList<HotkeySpec> specs = allHotkeySpecs(ConfigManager::instance());
        for (const HotkeySpec& spec : specs)
            QVERIFY2(dispatchHotkey(spec.id, actions), qPrintable(spec.label));
        QCOMPARE(runs, specs.size());
    }
};

TESSARY_TEST_MAIN(TestHotkeys)
#include "tst_hotkeys.moc"
