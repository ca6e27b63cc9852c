// The parts of the platform layer that count time or hold state: automation
// arming, user-presence yielding (fed by a stand-in input source), the
// UI-element layer's fixed answers and its region thread. A clock seam
// replaces sleeping.
#include "core/configmanager.h"
#include "platform/automationarmer.h"
#include "platform/clock.h"
#include "platform/uia.h"
#include "platform/uiaregionservice.h"
#include "platform/userpresenceservice.h"
#include "tests/platform/servicelog.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <memory>

using namespace tessary;
using test::collect;
using test::g_messages;
using test::g_previous;

namespace {

// The time that the clock hands out, in ms. It moves by advance() alone and init() does not put it
// back, so it runs on from test to test and the checks are written relative to nowSecs(). It
// starts on a whole second, so the division there loses nothing at the start.
qint64 g_nowMs = 1'700'000'000'000LL;

// Stands in for the two arming settings. alwaysAllow starts as true, so the tests about disarming
// without it have to clear it; init() puts a fresh Store in place before each test.
struct Store {
    qint64 armedUntil = 0;
    bool alwaysAllow = true;
    int writes = 0;
};
Store g_store;

// The closures read and write the global g_store, not a copy, so a test can change a value behind
// an armer's back, as another part of the program would. The access is set on the class, not on
// one armer, so it needs no object and stays for the tests that follow.
void installStore()
{
    AutomationArmer::SettingsAccess a;
    a.armedUntil = [] { return g_store.armedUntil; };
    a.setArmedUntil = [](qint64 v) {
        g_store.armedUntil = v;
        ++g_store.writes;
    };
    a.alwaysAllow = [] { return g_store.alwaysAllow; };
    a.setAlwaysAllow = [](bool v) { g_store.alwaysAllow = v; };
    AutomationArmer::setSettingsAccess(a);
}

// Moves the clock and runs nothing: a test calls tick() or checkResume() itself to have the new
// time noticed.
void advance(qint64 ms)
{
    g_nowMs += ms;
}

qint64 nowSecs()
{
    return g_nowMs / 1000;
}


}  // namespace

class TestPlatformState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // arming (fresh AutomationArmer objects; the process-wide one is not used)
    void defaultStoreIsTheSettings();
    void armClamps_data();
    void armClamps();
    void storedExpiryArmsSilently();
    void expiryEndsOnceAndStopsTimer();
    void armTwiceSignalsArmedOnce();
    void disarmWithStandingPermission();
    void disarmWithoutPermissionOrArming();
    void disarmWhileArmedWithoutPermission();

    // presence
    void noInputEverSeen();
    void noWatchNoYield();
    void takeoverWindow_data();
    void takeoverWindow();
    void secondInputNoSecondSignal();
    void resumeAfterIdle();
    void shouldYieldWithSource();

    // UI-element layer
    void uiaAnswersNothing();
    void uiaLeavesOutputsAlone();
    void regionRequestsOncePerSession();
    void regionThreadNamedAndAnswersOnGuiThread();
    void regionBusyThreadSurvivesDestruction();
    void regionServiceFreesItsWorker();
};

void TestPlatformState::initTestCase()
{
    clock::setSource([] { return g_nowMs; });
    g_previous = qInstallMessageHandler(collect);
}

void TestPlatformState::cleanupTestCase()
{
    clock::setSource({});
}

void TestPlatformState::init()
{
    // The first test sees the real settings store; the rest a counted stand-in.
    if (qstrcmp(QTest::currentTestFunction(), "defaultStoreIsTheSettings") != 0)
        installStore();
    g_store = Store();
    g_messages.clear();
}

void TestPlatformState::defaultStoreIsTheSettings()
{
    ConfigManager& cfg = ConfigManager::instance();
    cfg.load();
    cfg.setMcpAutomationAlwaysAllow(true);
    AutomationArmer a;
    QVERIFY(!a.isArmed());
    a.arm(60);
    QCOMPARE(cfg.mcpAutomationArmedUntil(), nowSecs() + 60);
    // Saved at once, so a restart and every other reader see it.
    QSettings ini(cfg.filePath(), QSettings::IniFormat);
    QCOMPARE(ini.value("ai/mcpAutomationArmedUntil").toLongLong(), nowSecs() + 60);
    // Arming is found in the store, so a new object is armed and counts down without a call to
    // arm().
    AutomationArmer later;  // as after a restart
    QVERIFY(later.isArmed());
    QVERIFY(later.isCountingDown());
    a.disarm();
    QCOMPARE(cfg.mcpAutomationArmedUntil(), qint64(0));
    QCOMPARE(cfg.mcpAutomationAlwaysAllow(), false);
    // later was not told of the disarm; it sees it because isArmed() goes by the store.
    QVERIFY(!later.isArmed());
}

// Times are held between 10 and 7200 seconds. 10 and 7200 pass unchanged, 5 and -3 are raised to
// 10, and 100000 comes down to 7200.
void TestPlatformState::armClamps_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("armed");
    QTest::newRow("5 -> 10") << 5 << 10;
    QTest::newRow("-3 -> 10") << -3 << 10;
    QTest::newRow("10") << 10 << 10;
    QTest::newRow("300") << 300 << 300;
    QTest::newRow("7200") << 7200 << 7200;
    QTest::newRow("100000 -> 7200") << 100000 << 7200;
}

void TestPlatformState::armClamps()
{
    QFETCH(int, asked);
    QFETCH(int, armed);
    AutomationArmer a;
    QSignalSpy remaining(&a, &AutomationArmer::remainingChanged);
    QSignalSpy changed(&a, &AutomationArmer::armedChanged);
    a.arm(asked);
    QCOMPARE(g_store.armedUntil, nowSecs() + armed);
    QCOMPARE(remaining.size(), 1);
    QCOMPARE(remaining.first().first().toInt(), armed);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toBool(), true);
    QVERIFY(a.isArmed());
    QCOMPARE(a.remainingSecs(), armed);
    QVERIFY(a.isCountingDown());
    QCOMPARE(g_messages.last(), QStringLiteral("automation armed for %1 secs (until ts %2 )")
                                    .arg(armed)
                                    .arg(nowSecs() + armed));
}

// The expiry is in the store before the armer exists. The armer counts it down, and its first tick
// reports 60 - 1 = 59 seconds without claiming that arming has changed.
void TestPlatformState::storedExpiryArmsSilently()
{
    g_store.armedUntil = nowSecs() + 60;
    AutomationArmer a;
    QSignalSpy changed(&a, &AutomationArmer::armedChanged);
    QSignalSpy remaining(&a, &AutomationArmer::remainingChanged);
    QVERIFY(a.isArmed());
    QCOMPARE(a.remainingSecs(), 60);
    QVERIFY(a.isCountingDown());
    advance(1000);
    a.tick();
    QCOMPARE(remaining.size(), 1);
    QCOMPARE(remaining.first().first().toInt(), 59);
    QCOMPARE(changed.size(), 0);
    // Written elsewhere (the dispatcher, another window): counts at once.
    g_store.armedUntil = nowSecs() + 5;
    QCOMPARE(a.remainingSecs(), 5);
}

void TestPlatformState::expiryEndsOnceAndStopsTimer()
{
    AutomationArmer a;
    a.arm(10);
    QSignalSpy changed(&a, &AutomationArmer::armedChanged);
    QSignalSpy remaining(&a, &AutomationArmer::remainingChanged);
    advance(9000);
    a.tick();
    // takeFirst() removes the report of 1 second left, so the counts below concern the expiry
    // alone.
    QCOMPARE(remaining.takeFirst().first().toInt(), 1);
    advance(1000);
    // At exactly 10 s the expiry equals the present and 0 s remain, which already counts as over.
    // This tick sends remaining 0 and armed false and stops the countdown; the next finds no
    // countdown to end.
    a.tick();
    a.tick();  // a late second tick changes nothing
    QCOMPARE(remaining.size(), 1);
    QCOMPARE(remaining.first().first().toInt(), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toBool(), false);
    QVERIFY(!a.isCountingDown());
    QVERIFY(!a.isArmed());
    // The expiry stays as it was (now in the past).
    QCOMPARE(g_store.armedUntil, nowSecs());
    QVERIFY(g_messages.contains("automation: armed expired (auto-disarm)"));
}

// The second time replaces the first and is not added to it: 30 s remain, not 630. The armer was
// armed already, so just remainingChanged is sent again.
void TestPlatformState::armTwiceSignalsArmedOnce()
{
    AutomationArmer a;
    QSignalSpy changed(&a, &AutomationArmer::armedChanged);
    QSignalSpy remaining(&a, &AutomationArmer::remainingChanged);
    a.arm(600);
    a.arm(30);  // may shorten
    QCOMPARE(changed.size(), 1);
    QCOMPARE(remaining.size(), 2);
    QCOMPARE(a.remainingSecs(), 30);
}

// Nothing is armed here: 12345 lies far before the clock. Taking away the standing permission
// still counts as a change, so disarm() sends its signals and clears both settings.
void TestPlatformState::disarmWithStandingPermission()
{
    AutomationArmer a;
    QSignalSpy changed(&a, &AutomationArmer::armedChanged);
    QSignalSpy remaining(&a, &AutomationArmer::remainingChanged);
    QSignalSpy revoked(&a, &AutomationArmer::alwaysAllowRevoked);
    g_store.armedUntil = 12345;  // something stale
    a.disarm();
    QCOMPARE(g_store.armedUntil, qint64(0));
    QCOMPARE(g_store.alwaysAllow, false);
    QCOMPARE(revoked.size(), 1);
    QCOMPARE(remaining.size(), 1);
    QCOMPARE(remaining.first().first().toInt(), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toBool(), false);
    // contains() compares whole log lines, so the longer line does not satisfy the check for the
    // short one below: one of the two is logged, not both.
    QVERIFY(g_messages.contains(QString::fromUtf8("automation disarmed · alwaysAllow revoked")));
    QVERIFY(!g_messages.contains("automation disarmed"));
}

// With no permission to take away and an expiry long past, disarm() changes nothing a listener
// could notice. It clears the stale 777 and sends no signal.
void TestPlatformState::disarmWithoutPermissionOrArming()
{
    g_store.alwaysAllow = false;
    g_store.armedUntil = 777;
    AutomationArmer a;
    QSignalSpy changed(&a, &AutomationArmer::armedChanged);
    QSignalSpy remaining(&a, &AutomationArmer::remainingChanged);
    QSignalSpy revoked(&a, &AutomationArmer::alwaysAllowRevoked);
    a.disarm();
    QCOMPARE(g_store.armedUntil, qint64(0));
    QCOMPARE(changed.size() + remaining.size() + revoked.size(), 0);
}

void TestPlatformState::disarmWhileArmedWithoutPermission()
{
    g_store.alwaysAllow = false;
    AutomationArmer a;
    a.arm(100);
    QSignalSpy changed(&a, &AutomationArmer::armedChanged);
    QSignalSpy revoked(&a, &AutomationArmer::alwaysAllowRevoked);
    a.disarm();
    QCOMPARE(revoked.size(), 0);
    QCOMPARE(changed.size(), 1);
    QVERIFY(!a.isCountingDown());
    QVERIFY(g_messages.contains("automation disarmed"));
}

// Presence: one process-wide service; each test feeds it through the seam.
void TestPlatformState::noInputEverSeen()
{
    // This has to run before the other presence tests. The service is one object for the process,
    // and once they have noted input or automation the no-input answers can no longer be seen.
    UserPresenceService& p = UserPresenceService::instance();
    QVERIFY(!p.isTracking());
    p.ensureTracking();  // no input source here: stays off
    QVERIFY(!p.isTracking());
    // With no input yet the time reads as 2^62 - 1 ms. That is larger than the largest int, so no
    // window passed to shouldYield() can reach it.
    QCOMPARE(p.msSinceLastUserInput(), qint64(4611686018427387903LL));
    for (int w : {0, 1, 2500, std::numeric_limits<int>::max()})
        QVERIFY(!p.shouldYield(w));
    QVERIFY(!p.isAiActive(std::numeric_limits<int>::max()));
    // Input with no automated action ever noted is ignored.
    QSignalSpy started(&p, &UserPresenceService::yieldingStarted);
    p.noteUserInput();
    QCOMPARE(started.size(), 0);
    QVERIFY(!p.isYielding());
    QVERIFY(!p.isResumeCheckRunning());
}

void TestPlatformState::noWatchNoYield()
{
    UserPresenceService& p = UserPresenceService::instance();
    p.noteUserInput();
    QCOMPARE(p.msSinceLastUserInput(), qint64(0));
    // The input is 0 ms old and would fall inside the window, but nothing is tracking input, so
    // the answer stays no.
    QVERIFY(!p.shouldYield(10000));
}

// Input counts as a takeover when it comes less than 10000 ms after the last automated action; at
// exactly 10000 it no longer does.
void TestPlatformState::takeoverWindow_data()
{
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<bool>("yields");
    QTest::newRow("0 ms") << 0 << true;
    QTest::newRow("9999 ms") << 9999 << true;
    QTest::newRow("10000 ms") << 10000 << false;
    QTest::newRow("60000 ms") << 60000 << false;
}

void TestPlatformState::takeoverWindow()
{
    QFETCH(int, afterMs);
    QFETCH(bool, yields);
    UserPresenceService& p = UserPresenceService::instance();
    // End any yielding left from an earlier row.
    advance(100000);
    // The 100 s just passed are well over the 2500 ms of quiet that end yielding, so this check
    // ends what an earlier row or test left. The spy is made after it to count new takeovers
    // alone.
    p.checkResume();
    QVERIFY(!p.isYielding());
    QSignalSpy started(&p, &UserPresenceService::yieldingStarted);
    p.noteAutomationActivity();
    advance(afterMs);
    p.noteUserInput();
    QCOMPARE(started.size(), yields ? 1 : 0);
    QCOMPARE(p.isYielding(), yields);
    QCOMPARE(p.isResumeCheckRunning(), yields);
    if (yields)
        QVERIFY(g_messages.contains(QString::fromUtf8("presence: user took over — yielding")));
}

void TestPlatformState::secondInputNoSecondSignal()
{
    UserPresenceService& p = UserPresenceService::instance();
    advance(100000);
    p.checkResume();
    QSignalSpy started(&p, &UserPresenceService::yieldingStarted);
    p.noteAutomationActivity();
    p.noteUserInput();
    advance(50);
    p.noteUserInput();
    QCOMPARE(started.size(), 1);
}

// Yielding ends 2500 ms after the last input: at 2499 it goes on, one ms more ends it. A further
// check finds nothing to end and must not signal again.
void TestPlatformState::resumeAfterIdle()
{
    UserPresenceService& p = UserPresenceService::instance();
    advance(100000);
    p.checkResume();
    p.noteAutomationActivity();
    p.noteUserInput();
    QVERIFY(p.isYielding());
    QSignalSpy ended(&p, &UserPresenceService::yieldingEnded);
    advance(2499);
    p.checkResume();
    QVERIFY(p.isYielding());
    QVERIFY(p.isResumeCheckRunning());
    QCOMPARE(ended.size(), 0);
    advance(1);
    p.checkResume();
    QCOMPARE(ended.size(), 1);
    QVERIFY(!p.isYielding());
    QVERIFY(!p.isResumeCheckRunning());
    p.checkResume();
    QCOMPARE(ended.size(), 1);
    QVERIFY(g_messages.contains(QString::fromUtf8("presence: user idle — resuming")));
}

void TestPlatformState::shouldYieldWithSource()
{
    UserPresenceService& p = UserPresenceService::instance();
    int installs = 0;
    int uninstalls = 0;
    // The pair is installed on the first ensureTracking() and removed when the source is replaced.
    // Both closures refer to locals of this test, so the empty source has to be set before the
    // function returns.
    p.setInputSource({[&] {
                          ++installs;
                          return true;
                      },
                      [&] { ++uninstalls; }});
    QVERIFY(!p.isTracking());
    p.ensureTracking();
    p.ensureTracking();
    QCOMPARE(installs, 1);
    QVERIFY(p.isTracking());
    p.noteUserInput();
    advance(300);
    // The window is exclusive: input 300 ms ago is inside 301 and outside 300.
    QVERIFY(p.shouldYield(301));
    QVERIFY(!p.shouldYield(300));
    QCOMPARE(p.msSinceLastUserInput(), qint64(300));
    p.setInputSource({});
    QCOMPARE(uninstalls, 1);
    QVERIFY(!p.isTracking());
    QVERIFY(!p.shouldYield(100000));
}

// The cases turn different empty answers into one bool. Empty lists, empty texts and false count
// as such, while invokeAtPoint and probeAtPoint answer 1 here, so their closures compare with
// that.
void TestPlatformState::uiaAnswersNothing()
{
    struct Case {
        const char* name;
        std::function<bool(QString*)> call;  // true when the answer is the empty one
        const char* error;
    };
    const QList<Case> cases = {
        {"listClickableElements", [](QString* e) { return uia::listClickableElements(1, 10, e).isEmpty(); },
         "UI element enumeration not supported on this platform"},
        {"findElements", [](QString* e) { return uia::findElements(1, "a", "b", "Button", 5, e).isEmpty(); },
         "findElements not supported on this platform"},
        {"clickByText", [](QString* e) { return !uia::clickByText("OK", true, 1, nullptr, nullptr, e); },
         "UI element enumeration not supported on this platform"},
        {"invokeElementById", [](QString* e) { return !uia::invokeElementById("x", nullptr, e); },
         "UI element enumeration not supported on this platform"},
        {"elementFromPoint", [](QString* e) { return !uia::elementFromPoint({1, 1}, nullptr, nullptr, e); },
         "elementFromPoint not supported on this platform"},
        {"invokeAtPoint", [](QString* e) { return uia::invokeAtPoint({1, 1}, nullptr, nullptr, e) == 1; },
         "invokeAtPoint not supported on this platform"},
        {"probeAtPoint", [](QString* e) { return uia::probeAtPoint({1, 1}, nullptr, e) == 1; },
         "probeAtPoint not supported on this platform"},
        {"focusElementById", [](QString* e) { return !uia::focusElementById("x", e); },
         "focusElementById not supported on this platform"},
        {"setElementValueById", [](QString* e) { return !uia::setElementValueById("x", "v", e); },
         "setElementValueById not supported on this platform"},
        {"readWindowText", [](QString* e) { return uia::readWindowText(1, 10, e).isEmpty(); },
         "readWindowText not supported on this platform"},
        {"getSelectedText", [](QString* e) { return uia::getSelectedText(1, e).isEmpty(); },
         "getSelectedText not supported on this platform"},
        {"selectText", [](QString* e) { return !uia::selectText(1, "t", e); },
         "selectText not supported on this platform"},
        {"elementCaptureInfoById", [](QString* e) { return !uia::elementCaptureInfoById("x", nullptr, nullptr, e); },
         "elementCaptureInfoById not supported on this platform"},
        {"getElementState", [](QString* e) { return !uia::getElementState("x", nullptr, e); },
         "getElementState not supported on this platform"},
        {"scrollElementIntoView", [](QString* e) { return !uia::scrollElementIntoView("x", e); },
         "scrollElementIntoView not supported on this platform"},
        {"scrollAtPoint", [](QString* e) { return !uia::scrollAtPoint({1, 1}, -120, nullptr, e); },
         "scrollAtPoint not supported on this platform"},
    };
    for (const Case& c : cases) {
        QString err = "unchanged";
        QVERIFY2(c.call(&err), c.name);
        QCOMPARE(err, QString::fromLatin1(c.error));
        QVERIFY2(c.call(nullptr), c.name);  // a null error string is allowed
    }
    QVERIFY(uia::elementLabelById("x").isEmpty());
    QVERIFY(uia::getElementValueById("x").isEmpty());
    QVERIFY(!uia::elementBriefById("x", nullptr, nullptr, nullptr));
    uia::releaseThreadState();
}

// The output arguments are filled with recognizable values first. The calls are refused, and a
// caller may keep its own defaults in those arguments, so they must come back as they were.
void TestPlatformState::uiaLeavesOutputsAlone()
{
    uia::UiElement el;
    QVERIFY(el.enabled && el.rect.isNull() && el.patterns.isEmpty() && el.id.isEmpty());
    el.name = "sentinel";
    QList<uia::UiElement> cands{el};
    QString action = "none";
    QList<QString> ancestry{"root"};
    QRect rect(1, 2, 3, 4);
    quint64 hwnd = 99;
    QString label = "lbl";
    uia::UiElementState st;
    QVERIFY(st.enabled && !st.focused && st.rect.isNull() && !st.hasValue && !st.hasRange);
    st.value = "v";

    uia::clickByText("OK", false, 1, &el, &cands);
    uia::invokeElementById("x", &action);
    uia::elementFromPoint({0, 0}, &el, &ancestry);
    uia::invokeAtPoint({0, 0}, &el, &action);
    uia::probeAtPoint({0, 0}, &el);
    uia::elementBriefById("x", &rect, &hwnd, &label);
    uia::elementCaptureInfoById("x", &hwnd, &rect);
    uia::getElementState("x", &st);
    uia::scrollAtPoint({0, 0}, 120, &action);

    QCOMPARE(el.name, QStringLiteral("sentinel"));
    QCOMPARE(cands.size(), 1);
    QCOMPARE(action, QStringLiteral("none"));
    QCOMPARE(ancestry, QList<QString>{"root"});
    QCOMPARE(rect, QRect(1, 2, 3, 4));
    QCOMPARE(hwnd, quint64(99));
    QCOMPARE(label, QStringLiteral("lbl"));
    QCOMPARE(st.value, QStringLiteral("v"));
}

void TestPlatformState::regionRequestsOncePerSession()
{
    // Atomic because the enumerator counts on the worker thread and the test reads here.
    std::atomic<int> calls{0};
    UiaRegionService svc([&](quint64) {
        ++calls;
        return QList<QRect>();
    });
    QSignalSpy ready(&svc, &UiaRegionService::windowElementsReady);
    // Window 0 is not passed on. If it were, it would be the first answer and the check for 42
    // would fail.
    svc.requestWindow(0);
    svc.requestWindow(42);
    // Asked already in this session, so it is dropped; the request for 7 below proves it.
    svc.requestWindow(42);
    QTRY_COMPARE(ready.size(), 1);
    QCOMPARE(ready.first().at(0).value<quint64>(), quint64(42));
    QVERIFY(ready.first().at(1).value<QList<QRect>>().isEmpty());
    // The worker answers in the order it was asked: the answer for another
    // window asked now comes after any second one for 42.
    svc.requestWindow(7);
    QTRY_COMPARE(ready.size(), 2);
    QCOMPARE(ready.at(1).at(0).value<quint64>(), quint64(7));
    QCOMPARE(calls.load(), 2);
    svc.resetSession();
    svc.requestWindow(42);
    QTRY_COMPARE(ready.size(), 3);
    QCOMPARE(calls.load(), 3);
}

void TestPlatformState::regionThreadNamedAndAnswersOnGuiThread()
{
    QString threadName;
    QThread* gui = QThread::currentThread();
    UiaRegionService svc([&](quint64) {
        threadName = QThread::currentThread()->objectName();
        return QList<QRect>{QRect(1, 2, 300, 200)};
    });
    QThread* deliveredOn = nullptr;
    QList<QRect> got;
    connect(&svc, &UiaRegionService::windowElementsReady, this, [&](quint64, const QList<QRect>& r) {
        deliveredOn = QThread::currentThread();
        got = r;
    });
    // Turns true when requestWindow() has returned. The second slot checks it, so an answer
    // delivered from inside the call would fail: callers can rely on their request returning
    // first.
    bool returnedFirst = false;
    connect(&svc, &UiaRegionService::windowElementsReady, this, [&] { QVERIFY(returnedFirst); });
    svc.requestWindow(7);
    returnedFirst = true;
    QTRY_VERIFY(deliveredOn);
    QCOMPARE(deliveredOn, gui);
    QCOMPARE(threadName, QStringLiteral("uia-region"));
    QCOMPARE(got, QList<QRect>{QRect(1, 2, 300, 200)});
    // The process-wide instance answers with no rectangles.
    QSignalSpy ready(&UiaRegionService::instance(), &UiaRegionService::windowElementsReady);
    UiaRegionService::instance().requestWindow(5);
    QTRY_COMPARE(ready.size(), 1);
    QVERIFY(ready.first().at(1).value<QList<QRect>>().isEmpty());
}

void TestPlatformState::regionBusyThreadSurvivesDestruction()
{
    // An enumeration that outlives the bounded exit wait: the service must
    // neither hang nor delete the running thread (which would abort), and
    // the thread goes once it ends.
    auto gate = std::make_shared<QSemaphore>(0);
    // The closure shares ownership of the semaphores and the thread pointer because it may still
    // be running on the worker when this test has returned. The same counts show at the end that
    // the worker has let go: gate.use_count() falls to 1, the local one.
    auto started = std::make_shared<QSemaphore>(0);
    auto thread = std::make_shared<QPointer<QThread>>();
    auto* svc = new UiaRegionService([gate, started, thread](quint64) {
        *thread = QThread::currentThread();
        started->release();
        gate->acquire();
        return QList<QRect>();
    });
    svc->requestWindow(9);
    // delete has to meet an enumeration in progress, so the test waits until the enumerator has
    // signalled that it is running.
    QVERIFY(started->tryAcquire(1, test::scaledMs(30000)));
    QElapsedTimer t;
    t.start();
    delete svc;
    // The destructor must have waited its full kExitWaitMs, with 100 ms allowed for timer
    // precision. The upper bound is wide because it guards against a hang and not against a slow
    // machine.
    QVERIFY(t.elapsed() >= UiaRegionService::kExitWaitMs - 100);
    QVERIFY(t.elapsed() < UiaRegionService::kExitWaitMs + test::scaledMs(20000));
    QVERIFY(std::any_of(g_messages.begin(), g_messages.end(),
                        [](const QString& m) { return m.contains("region thread still busy"); }));
    QVERIFY(!thread->isNull());
    gate->release();  // let the abandoned thread end on its own
    QTRY_VERIFY_WITH_TIMEOUT(thread->isNull(), test::scaledMs(30000));
    // Its worker, which holds the enumerator, went with it.
    QTRY_COMPARE(gate.use_count(), 1L);
}

void TestPlatformState::regionServiceFreesItsWorker()
{
    // Ended with the thread idle, the service frees the worker at once: the
    // process-wide one ends after the application, with no event loop left.
    auto held = std::make_shared<int>(0);
    auto* svc = new UiaRegionService([held](quint64) { return QList<QRect>(); });
    QCOMPARE(held.use_count(), 2L);
    delete svc;
    // Compared once, not polled, so the worker must be gone when delete returns.
    QCOMPARE(held.use_count(), 1L);
}

// The user folders are isolated first, before the application exists and before ConfigManager is
// asked for its file, which defaultStoreIsTheSettings writes to. The names are set before the
// tests run because Qt builds its standard application paths from them.
TESSARY_TEST_ENTRY(argc, argv)
{
    tessary::test::isolateUserFolders();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
    TestPlatformState tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_platformstate.moc"
