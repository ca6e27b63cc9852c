// Synthetic input seen by independent peers: wheel notches and clicks counted
// by "xinput test-xi2 --root", the cursor read back with xdotool; program
// launch with a stand-in desktop handler; the fixed "not supported" answers.
#include "platform/automationservice.h"
#include "tests/platform/platformtest.h"
#include "tests/support/screensettle.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

using namespace tessary;
using tessary::test::runPumping;
using tessary::test::runText;

namespace {

// Drives the automation service on a private X server and checks the effect from outside, through
// xdotool, xinput and files written by launched programs. Input tests set the cursor, start a
// RawButtonRecorder, act, and then call finish(), which returns presses and releases per button.
// The service works in logical coordinates and xdotool in device pixels, so expected positions go
// through device() unless xdotool itself set them. The launch tests depend on initTestCase, which
// puts a logging xdg-open first in PATH; launchApp compares that log with the expected address.
QPoint xdotoolCursor()
{
    const QString s = runText("xdotool", {"getmouselocation"});
    static const QRegularExpression re(R"(x:(-?\d+) y:(-?\d+))");
    const auto m = re.match(s);
    return QPoint(m.captured(1).toInt(), m.captured(2).toInt());
}

qreal ratio()
{
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

QPoint device(const QPoint& logical)
{
    // At a ratio of 1.5, logical 101 becomes 151.5 and rounds to 152.
    return QPoint(qRound(logical.x() * ratio()), qRound(logical.y() * ratio()));
}

// Button events as the X server's input extension reports them.
class RawButtonRecorder {
public:
    // Must be constructed before the action under test, since buttons sent before xinput listens
    // would be missing from the counts.
    RawButtonRecorder()
    {
        m_proc.start("xinput", {"test-xi2", "--root"});
        m_proc.waitForStarted(5000);
        QVERIFY2(probe(), "xinput reports no events");  // it has selected its events
    }
    // Counts of raw presses and releases per button, once xinput has
    // reported a key tapped after them (the server reports in order).
    QMap<int, QPair<int, int>> finish()
    {
        // The probe comes before the kill: once its key release is read, the button events sent
        // earlier have been read as well. Killing first could lose those still on their way.
        const bool settled = probe();
        m_proc.kill();
        m_proc.waitForFinished(3000);
        m_out += m_proc.readAllStandardOutput();
        if (!settled)
            qWarning("xinput did not report the key tapped after the events");
        QMap<int, QPair<int, int>> counts;
        // Each piece after the first holds one event. The text before the first event matches
        // neither marker below and is skipped.
        const QStringList blocks = QString::fromUtf8(m_out).split("EVENT type");
        static const QRegularExpression detail(R"(detail:\s+(\d+))");
        for (const QString& b : blocks) {
            // Only the raw names count; an ordinary ButtonPress event for the same click would
            // otherwise be counted a second time.
            const bool press = b.contains("(RawButtonPress)");
            const bool release = b.contains("(RawButtonRelease)");
            if (!press && !release)
                continue;
            const int button = detail.match(b).captured(1).toInt();
            if (press)
                counts[button].first++;
            else
                counts[button].second++;
        }
        // Only buttons that were seen have an entry, so an empty map means that no button event
        // arrived.
        return counts;
    }

private:
    // Taps Shift (no button, so not counted) until xinput has reported a
    // release: a tap before it has selected its events is not reported.
    bool probe()
    {
        // Reading drains the process's buffer, so the output is appended to m_out, where finish()
        // later parses all of it.
        const auto releases = [this] {
            m_out += m_proc.readAllStandardOutput();
            return m_out.count("(RawKeyRelease)");
        };
        // The count covers the recorder's whole life. The probe in finish() therefore needs one
        // release more than those already read.
        const qsizetype before = releases();
        QElapsedTimer clock;
        clock.start();
        // Each tap gets up to a second to show up before the next one is sent; the scaled 30
        // seconds bound the whole attempt.
        while (clock.elapsed() < tessary::test::scaledMs(30000)) {
            runText("xdotool", {"key", "shift"});
            if (QTest::qWaitFor([&] { return releases() > before; }, 1000))
                return true;
        }
        return false;
    }

    QProcess m_proc;
    QByteArray m_out;
};

// A missing file and an empty one both give an empty string, which lets launchApp poll the log
// before the handler has created it.
QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

class ClickTarget : public QWidget {
public:
    // Kept in global logical coordinates, so they compare directly with the point given to
    // borrowCursor. Qt delivers the second press of a double click to the other handler, so it
    // does not land here.
    QList<QPoint> presses;
    int doubleClicks = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override { presses.append(e->globalPosition().toPoint()); }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
};

}  // namespace

// Qt Test runs the slots in the order of declaration within one process, so state left in the
// service by one test is visible to the next.
class TestAutomation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void secureReasonEmptyUntilAsked();
    void wheelSteps_data();
    void wheelSteps();
    void buttonNames_data();
    void buttonNames();
    void wheelNotchesReachServer_data();
    void wheelNotchesReachServer();
    void cursorMovesInLogicalUnits();
    void clickBorrowsAndReturnsCursor();
    void doubleClickSendsTwoPairs();
    void userMoveKeepsCursor();
    void unmovedBorrowReturnsNothing();
    void unknownButtonRefused();
    void launchApp_data();
    void launchApp();
    void launchArgumentsNeverReachAShell();
    void clampToDesktop_data();
    void clampToDesktop();
    void unsupportedAnswers();

private:
    QTemporaryDir m_dir;
    QString m_handlerLog;
};

void TestAutomation::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A stand-in desktop handler, found before the real one.
    const QString bin = m_dir.filePath("bin");
    QDir().mkpath(bin);
    m_handlerLog = m_dir.filePath("handler.log");
    QFile stub(bin + "/xdg-open");
    QVERIFY(stub.open(QIODevice::WriteOnly));
    // Appends its arguments one per line, so a test can see exactly what the handler was given.
    stub.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$TESSARY_HANDLER_LOG\"\n");
    // Closing writes out the buffered script, and Linux refuses to execute a file that is still
    // open for writing.
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Launched programs inherit this environment, so it has to be set before the first launch.
    qputenv("TESSARY_HANDLER_LOG", m_handlerLog.toLocal8Bit());
    qputenv("PATH", bin.toLocal8Bit() + ':' + qgetenv("PATH"));
    qunsetenv("BROWSER");
}

void TestAutomation::secureReasonEmptyUntilAsked()
{
    // Has to be read before isSecureContext(), which sets the reason. An earlier test that asked
    // would break this check.
    QVERIFY(automation::lastSecureReason().isEmpty());
    QVERIFY(!automation::isSecureContext());
    QCOMPARE(automation::lastSecureReason(),
             QStringLiteral("Linux sensitive focus detection not implemented (deferred)"));
}

// A notch is 120 units and the sign picks the button, 4 for up and 5 for down. The count is the
// delta divided by 120 without its fraction, but at least 1 for any nonzero delta and at most 10.
void TestAutomation::wheelSteps_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("count");
    QTest::newRow("0") << 0 << 0 << 0;
    QTest::newRow("1") << 1 << 4 << 1;
    QTest::newRow("119") << 119 << 4 << 1;
    QTest::newRow("-1") << -1 << 5 << 1;
    QTest::newRow("-240") << -240 << 5 << 2;
    // 359 / 120 is 2.99, which gives 2 and is not rounded up.
    QTest::newRow("359") << 359 << 4 << 2;
    QTest::newRow("1200") << 1200 << 4 << 10;
    QTest::newRow("1201") << 1201 << 4 << 10;
    QTest::newRow("5000") << 5000 << 4 << 10;
    // One unit short of ten notches: 1199 / 120 gives 9.
    QTest::newRow("-1199") << -1199 << 5 << 9;
    QTest::newRow("-1200") << -1200 << 5 << 10;
    // The smallest int has no positive counterpart, so a plain negation would overflow; the cap
    // must still give 10.
    QTest::newRow("INT_MIN") << std::numeric_limits<int>::min() << 5 << 10;
}

void TestAutomation::wheelSteps()
{
    QFETCH(int, delta);
    QFETCH(int, button);
    QFETCH(int, count);
    const automation::detail::WheelSteps s = automation::detail::wheelSteps(delta);
    QCOMPARE(s.count, count);
    // With no steps the button has no meaning and is not compared.
    if (count)
        QCOMPARE(s.button, button);
}

void TestAutomation::buttonNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("left") << "left" << 1;
    QTest::newRow("middle") << "middle" << 2;
    QTest::newRow("right") << "right" << 3;
    // Names match exactly: a capital letter or a trailing space gives 0, the answer for an unknown
    // button.
    QTest::newRow("Left") << "Left" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("left ") << "left " << 0;
}

void TestAutomation::buttonNames()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(automation::detail::buttonNumber(name), number);
}

void TestAutomation::wheelNotchesReachServer_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("pairs");
    QTest::newRow("-240: two down") << -240 << 5 << 2;
    QTest::newRow("119: one up") << 119 << 4 << 1;
    QTest::newRow("0: nothing") << 0 << 0 << 0;
}

void TestAutomation::wheelNotchesReachServer()
{
    QFETCH(int, delta);
    QFETCH(int, button);
    QFETCH(int, pairs);
    automation::moveCursorTo(700, 500);
    RawButtonRecorder rec;
    // A delta of 0 also counts as success, although it sends nothing.
    QVERIFY(automation::scrollWheel(delta));
    const auto counts = rec.finish();
    if (pairs == 0) {
        QVERIFY(counts.isEmpty());
        return;
    }
    // Comparing the whole key list also proves that no other button was touched.
    QCOMPARE(counts.keys(), QList<int>{button});
    QCOMPARE(counts.value(button), qMakePair(pairs, pairs));
}

void TestAutomation::cursorMovesInLogicalUnits()
{
    QVERIFY(automation::moveCursorTo(300, 200));
    QCOMPARE(automation::cursorPos(), QPoint(300, 200));
    // The server sees device pixels.
    QCOMPARE(xdotoolCursor(), device(QPoint(300, 200)));
}

void TestAutomation::clickBorrowsAndReturnsCursor()
{
    ClickTarget target;
    target.setWindowTitle("click-target");
    target.setGeometry(400, 300, 200, 150);
    target.show();
    QVERIFY(test::waitExposed(&target));
    const QPoint origin(100, 120);
    automation::moveCursorTo(origin.x(), origin.y());
    // The borrow remembers where the cursor was, so the move to the origin must have arrived
    // before it starts.
    QTRY_COMPARE_WITH_TIMEOUT(xdotoolCursor(), device(origin), test::windowWaitMs());

    // Taken only once the window is exposed, because the window manager may place it elsewhere
    // than the geometry asked.
    const QPoint aim = target.mapToGlobal(QPoint(50, 40));
    const automation::CursorBorrow b = automation::borrowCursor(aim.x(), aim.y());
    QVERIFY(b.moved);
    QCOMPARE(b.origin, origin);
    QCOMPARE(b.landed, aim);
    QCOMPARE(xdotoolCursor(), device(aim));
    QVERIFY(automation::clickAtCursor("left", false));
    // The press arrives through this process's event loop, so it is awaited before the cursor goes
    // back.
    QTRY_COMPARE_WITH_TIMEOUT(target.presses.size(), 1, test::windowWaitMs());
    QCOMPARE(target.presses.first(), aim);
    automation::returnCursor(b);
    QCOMPARE(xdotoolCursor(), device(origin));
}

void TestAutomation::doubleClickSendsTwoPairs()
{
    automation::moveCursorTo(900, 600);
    RawButtonRecorder rec;
    QVERIFY(automation::clickAtCursor("right", true));
    const auto counts = rec.finish();
    QCOMPARE(counts.keys(), QList<int>{3});
    // A double click is two full press and release pairs of button 3.
    QCOMPARE(counts.value(3), qMakePair(2, 2));
}

void TestAutomation::userMoveKeepsCursor()
{
    automation::moveCursorTo(50, 50);
    const automation::CursorBorrow b = automation::borrowCursor(600, 400);
    QVERIFY(b.moved);
    // The user takes the mouse before the borrow is returned.
    runText("xdotool", {"mousemove", "800", "700"});
    // xdotool was given device pixels, so the position is compared without device().
    QTRY_COMPARE_WITH_TIMEOUT(xdotoolCursor(), QPoint(800, 700), test::windowWaitMs());
    // The cursor is no longer at the point where the borrow left it, so returning must leave it
    // with the user.
    automation::returnCursor(b);
    test::syncWithServer();  // a move it made has reached the server
    QCOMPARE(xdotoolCursor(), QPoint(800, 700));
}

void TestAutomation::unmovedBorrowReturnsNothing()
{
    automation::moveCursorTo(222, 111);
    automation::CursorBorrow b;
    QVERIFY(!b.moved);
    QCOMPARE(b.origin, QPoint());
    QCOMPARE(b.landed, QPoint());
    // The origin is (0, 0) here; a return that ignored the moved flag would throw the cursor into
    // the corner.
    automation::returnCursor(b);
    QCOMPARE(xdotoolCursor(), device(QPoint(222, 111)));
}

void TestAutomation::unknownButtonRefused()
{
    RawButtonRecorder rec;
    // Expecting the warning also requires it: Qt Test fails the test if the message never comes.
    QTest::ignoreMessage(QtWarningMsg, "automation: unknown button Left");
    QVERIFY(!automation::clickAtCursor("Left", false));
    QVERIFY(rec.finish().isEmpty());
}

void TestAutomation::launchApp_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");    // expected error text ("*" = starts with "launchApp refused")
    QTest::addColumn<QString>("handled");  // what the desktop handler received, empty for none
    const QString doc = m_dir.filePath("notes.txt");
    // Creates an empty file without execute permission, so it counts as a document.
    QFile(doc).open(QIODevice::WriteOnly);
    const QString exe = m_dir.filePath("tool.sh");
    QFile f(exe);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QTest::newRow("blank") << "   " << false << "empty target" << "";
    // Surrounding blanks go, and scheme and host become lower case, while the path and query stay
    // as written.
    QTest::newRow("capital https link") << "  HTTPS://EXAMPLE.COM/a?b=1 " << true << "" << "https://example.com/a?b=1";
    QTest::newRow("http link") << "http://example.org/" << true << "" << "http://example.org/";
    QTest::newRow("plain document") << doc << true << "" << QUrl::fromLocalFile(doc).toString();
    QTest::newRow("document by file url") << QUrl::fromLocalFile(doc).toString() << true << ""
                                          << QUrl::fromLocalFile(doc).toString();
    // Writing an executable as a file address must not get it past the refusal, and the handler
    // must not see it either.
    QTest::newRow("executable by file url") << QUrl::fromLocalFile(exe).toString() << false << "*" << "";
    QTest::newRow("folder") << m_dir.path() << false << "*" << "";
    // The message quotes the name without the blanks around it.
    QTest::newRow("unknown name") << " no-such-program-xyz " << false
                                  << "launchApp failed for 'no-such-program-xyz' (QProcess and QDesktopServices both refused)"
                                  << "";
    QTest::newRow("other scheme") << "ftp://example.org/x" << false
                                  << "launchApp failed for 'ftp://example.org/x' (QProcess and QDesktopServices both refused)"
                                  << "";
}

void TestAutomation::launchApp()
{
    QFETCH(QString, target);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QString, handled);
    // Without this the previous row's log would be taken for this row's.
    QFile::remove(m_handlerLog);
    // Success must leave the error text alone, which this marker makes visible.
    QString err = "untouched";
    QCOMPARE(automation::launchApp(target, {}, &err), ok);
    if (ok)
        QCOMPARE(err, QStringLiteral("untouched"));
    else if (error == "*")
        QVERIFY2(err.startsWith("launchApp refused '"), qPrintable(err));
    else
        QCOMPARE(err, error);
    if (handled.isEmpty()) {
        // The handler is a separate process, so a wrong launch needs a moment to leave its trace.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(m_handlerLog));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!fileText(m_handlerLog).isEmpty(), test::windowWaitMs());
        QCOMPARE(fileText(m_handlerLog), handled);
    }
}

void TestAutomation::launchArgumentsNeverReachAShell()
{
    const QString script = m_dir.filePath("echoargs.sh");
    const QString out = m_dir.filePath("args.txt");
    const QString pwned = m_dir.filePath("pwned");
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(out).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A shell that parsed either of the last two arguments would run touch and create the file
    // checked at the end.
    const QStringList args{"plain", "a; touch " + pwned, "$(touch " + pwned + ")"};
    QVERIFY(automation::launchApp(script, args, nullptr));
    // The script's redirection creates the file before printf fills it, so existence alone is not
    // enough.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out) && QFileInfo(out).size() > 0, test::windowWaitMs());
    QFile o(out);
    QVERIFY(o.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(o.readAll()).split('\n', Qt::SkipEmptyParts), args);
    QVERIFY(!QFile::exists(pwned));
}

void TestAutomation::clampToDesktop_data()
{
    QTest::addColumn<QPoint>("in");
    QTest::addColumn<QPoint>("out");
    // QRect's right and bottom are the last pixels inside: 1919 and 1079 on a 1920 x 1080 screen.
    // One past them, (1920, 1080), therefore comes back as (1919, 1079).
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    QTest::newRow("inside") << QPoint(100, 90) << QPoint(100, 90);
    QTest::newRow("above left") << QPoint(-40, -7) << QPoint(0, 0);
    QTest::newRow("below right") << QPoint(99999, 88888) << g.bottomRight();
    QTest::newRow("right edge") << QPoint(g.right(), 5) << QPoint(g.right(), 5);
    QTest::newRow("one past") << QPoint(g.right() + 1, g.bottom() + 1) << g.bottomRight();
}

void TestAutomation::clampToDesktop()
{
    QFETCH(QPoint, in);
    QFETCH(QPoint, out);
    // With a single screen the virtual desktop is exactly that screen.
    QCOMPARE(automation::virtualScreenGeometry(), QGuiApplication::primaryScreen()->geometry());
    QCOMPARE(automation::clampToVirtualDesktop(in.x(), in.y()), out);
}

void TestAutomation::unsupportedAnswers()
{
    // A known start for the last check, away from both ends of the refused drag, so any movement
    // would show.
    automation::moveCursorTo(10, 10);
    QTest::ignoreMessage(QtWarningMsg, "automation: typeText not yet implemented on Linux/XTest (deferred)");
    QVERIFY(!automation::typeText("abc"));
    QTest::ignoreMessage(QtWarningMsg, "automation: pressEnter not yet implemented on Linux/XTest (deferred)");
    QVERIFY(!automation::pressEnter());
    QTest::ignoreMessage(QtWarningMsg, "automation: pressKey not implemented on this platform (deferred)");
    QVERIFY(!automation::pressKey("a", {"ctrl"}, 2));
    QTest::ignoreMessage(QtWarningMsg, "automation: drag not implemented on this platform (deferred)");
    QVERIFY(!automation::drag(0, 0, 100, 100, "left", 200, 5));
    QString err;
    QVERIFY(!automation::activateExistingApp("xterm", &err));
    QCOMPARE(err, QStringLiteral("activateExistingApp not implemented on this platform (deferred)"));
    // The caller may leave out the error text; the refusal stays the same.
    QVERIFY(!automation::activateExistingApp("xterm", nullptr));
    QVERIFY(!automation::pointOverDesktopShell(QPoint(0, 0)));
    QVERIFY(!automation::cursorOverDesktopShell());
    // Nothing moved.
    QCOMPARE(automation::cursorPos(), QPoint(10, 10));
}

TESSARY_PRIVATE_DISPLAY_TEST_MAIN(TestAutomation, true)
#include "tst_automation.moc"
