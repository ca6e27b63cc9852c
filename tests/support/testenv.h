#pragma once

// Shared test support: every test process gets a fresh temporary home with its
// own XDG folders, set before any application object exists, so no test ever
// reads or writes a real user's data (and tests never see each other's files).

#include "tests/support/testbounds.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>

#include <functional>
#include <memory>

class QMenu;
class QTimer;

namespace tessary::test {

// Points HOME and the XDG_* folders at a new temporary folder; returns it.
// The folder is removed when the process ends unless TESSARY_KEEP_TEST_HOME is set.
QString isolateUserFolders();

// The temporary home of this process (after isolateUserFolders).
QString testHome();

// Returns once the wall clock has moved into the next whole `unitMs` (1000: a
// later second): what is stored before the call and what after carry
// different times in a store that counts in that unit.
void waitForNextClockUnit(int unitMs);

// Runs the application's event loop and quits it at once, as the program's
// own quit does: what waits for aboutToQuit runs, whatever is still pending.
void runAndQuitEventLoop();

// The permission bits (st_mode & 0777) of a file or folder; -1 when missing.
int fileMode(const QString& path);

// The process environment with `extra` applied: "NAME=value" sets a
// variable, a bare "NAME" removes it.
QProcessEnvironment environmentWith(const QStringList& extra);

// Runs a program to its end and returns its exit code (-1 when it did not
// start or finish within timeoutMs, stretched by the build's slow factor).
// Output is collected when asked.
int runProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr,
               QByteArray* err = nullptr, int timeoutMs = 30000,
               const QStringList& extraEnv = {}, const QString& workDir = {});

// The window ids "xdotool search ARGS" lists, asked again while it ends on an
// X error: the search gives up halfway, listing nothing, when a window it is
// looking at vanishes under it, which busy programs' windows often do.
QStringList xdotoolSearch(const QStringList& args);

// Asks the window manager, through xdotool, to make the window `id` active,
// again and again until "xdotool getactivewindow" names it: a request made
// while the window is still being mapped, or while the manager is focusing
// another window mapped just before, is not taken. False when it is not
// active within scaledMs(kWindowWaitMs).
bool xdotoolActivate(const QString& id);

// A window on the X display, as the server has it: its name is the UTF-8 of
// _NET_WM_NAME (else WM_NAME), so it reads the same in any locale, where
// xdotool and xprop turn a name outside ASCII into question marks when the
// locale is not UTF-8. (It is the name the window manager shows: Qt's has the
// application's name after the title, "控制中心 — Tessary", where its WM_NAME,
// in the locale's encoding, holds the bare title.)
struct XWindow {
    quint64 id = 0;
    QString name;
    QString instance;   // WM_CLASS's first half ("tessary")
    QString className;  // and its second ("Tessary")
    qint64 pid = 0;     // _NET_WM_PID; 0 when unset
};

// Every viewable window of the display (DISPLAY, or the one extraEnv's
// "DISPLAY=..." names), in the order of the window tree with the topmost of
// siblings last, as "xdotool search --onlyvisible" lists them.
QList<XWindow> visibleWindows(const QStringList& extraEnv = {});

// The viewable windows whose name matches `pattern` (a regular expression,
// matched without regard to case, as "xdotool search --name" does), topmost
// last. A non-empty className keeps only windows of that WM_CLASS class.
QList<XWindow> windowsNamed(const QString& pattern, const QString& className = {},
                            const QStringList& extraEnv = {});

// The id of the topmost viewable window whose name matches `pattern` (as
// windowsNamed), waited for while the event loop keeps running; 0 when none
// is there within timeoutMs (stretched by the build's slow factor). extraEnv
// ("NAME=value") points it at another display.
quint64 waitForWindowNamed(const QString& pattern, int timeoutMs = 30000, const QStringList& extraEnv = {});

// Owns the CLIPBOARD selection through an X connection of its own, apart
// from the application's, and tells when another client has taken it: the
// server's SelectionClear is read on that connection alone, so the
// application's event loop does not run meanwhile and it has not yet
// handled the news of the new owner.
class ClipboardHolder {
public:
    ClipboardHolder();
    ~ClipboardHolder();
    bool holds() const;
    // Blocks until another client owns CLIPBOARD; false when none has
    // within timeoutMs (stretched by the build's slow factor).
    bool waitTakenAway(int timeoutMs = 10000);

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
    bool m_holds = false;
};

// The window manager's stacking of the windows it manages, bottom first
// (the root's "_NET_CLIENT_LIST_STACKING"); the ids are the windows' winId().
QList<quint64> clientStacking();

// Runs `pick` on the next popup menu once it is open (menus run their own
// event loop, so a test reads and answers them from a timer). The timer is
// returned for a caller that may have to give up on the menu; it deletes
// itself once it has run `pick`.
QTimer* onNextMenu(std::function<void(QMenu*)> pick);

// The texts of the toasts on screen: every label of every visible toast.
QStringList toastTexts();

// Hides every toast, so that a step does not read one an earlier step left up.
void hideToasts();

// Closes every toast, shown or not, and lets the closing through.
void closeToasts();

// The texts of the first toast on screen, its title first, without its
// one-letter close button; empty when none is shown.
QStringList firstToastTexts();
// Whether the first toast on screen has this title and text (any text when
// `text` is empty).
bool toastSays(const QString& title, const QString& text = {});

// The first toast on screen: its title (the label "Tessary · …") and its text
// (the other label with words, not the thumbnail); empty when none is shown.
struct ToastText {
    QString title;
    QString text;
};
ToastText currentToast();

// The tests of one folder build into one program (tests_<folder>), so that a
// build compiles, scans and links one program per area rather than one per
// test. Each test registers its entry under its source file's name
// (tests/core/tst_config.cpp: "tst_config"), and "tests_core tst_config
// [Qt Test arguments]" runs it; testmain.cpp holds the program's main().
using TestEntry = int (*)(int argc, char** argv);
bool registerTest(const char* sourceFile, TestEntry entry);

}  // namespace tessary::test

// The entry of this file's test, written like main():
//   TESSARY_TEST_ENTRY(argc, argv) { ...; return QTest::qExec(&tc, argc, argv); }
// argv[0] names the test, as if it were a program of its own. The entry's
// names are numbered, since a folder's test files compile as a few units
// (unity build) and each brings its own.
#define TESSARY_TEST_ENTRY(argc, argv) TESSARY_TEST_ENTRY_NUMBERED(argc, argv, __COUNTER__)
#define TESSARY_TEST_ENTRY_NUMBERED(argc, argv, n) TESSARY_TEST_ENTRY_NAMED(argc, argv, n)
#define TESSARY_TEST_ENTRY_NAMED(argc, argv, n)                                \
    static int tessaryTestEntry##n(int argc, char** argv);                     \
    [[maybe_unused]] static const bool tessaryTestRegistered##n =              \
        tessary::test::registerTest(__FILE__, tessaryTestEntry##n);            \
    static int tessaryTestEntry##n(int argc, char** argv)

// Like QTEST_MAIN, with the isolated home and a plain QApplication.
#define TESSARY_TEST_MAIN(TestObject)                          \
    TESSARY_TEST_ENTRY(argc, argv)                             \
    {                                                          \
        tessary::test::isolateUserFolders();                   \
        QApplication app(argc, argv);                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);               \
        TestObject tc;                                         \
        QTEST_SET_MAIN_SOURCE_PATH                             \
        return QTest::qExec(&tc, argc, argv);                  \
    }

// Like QTEST_GUILESS_MAIN, with the isolated home.
#define TESSARY_TEST_MAIN_CORE(TestObject)                     \
    TESSARY_TEST_ENTRY(argc, argv)                             \
    {                                                          \
        tessary::test::isolateUserFolders();                   \
        QCoreApplication app(argc, argv);                      \
        TestObject tc;                                         \
        QTEST_SET_MAIN_SOURCE_PATH                             \
        return QTest::qExec(&tc, argc, argv);                  \
    }

// The same without any application object: the test constructs its own
// (for example tessary::Application) where it needs to.
#define TESSARY_TEST_MAIN_NOAPP(TestObject)                    \
    TESSARY_TEST_ENTRY(argc, argv)                             \
    {                                                          \
        tessary::test::isolateUserFolders();                   \
        TestObject tc;                                         \
        QTEST_SET_MAIN_SOURCE_PATH                             \
        return QTest::qExec(&tc, argc, argv);                  \
    }
