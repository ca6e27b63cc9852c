#pragma once

// Helpers of the platform tests: running the real X peers (xdotool, xclip,
// wmctrl, xprop, import) while this process keeps serving its own event loop,
// and placing real client windows.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>

#include "tests/support/testenv.h"

#include <QApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessary::test {

// Runs a program to its end while the event loop keeps running (the clipboard
// owner must answer xclip from this very process). -1 when it did not finish.
inline int runPumping(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                      int timeoutMs = 60000, const QStringList& extraEnv = {})
{
    QProcess p;
    if (!extraEnv.isEmpty())
        p.setProcessEnvironment(environmentWith(extraEnv));
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < scaledMs(timeoutMs))
        QTest::qWait(5);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

inline QString runText(const QString& program, const QStringList& args)
{
    QByteArray out;
    runPumping(program, args, &out);
    return QString::fromUtf8(out).trimmed();
}

// A real client window (xmessage) placed by the window manager or, without
// one, where its geometry asks. The process ends with the object.
class ClientWindow {
public:
    ClientWindow(const QString& title, const QRect& geometry, const QStringList& extraEnv = {})
    {
        m_proc = std::make_unique<QProcess>();
        if (!extraEnv.isEmpty())
            m_proc->setProcessEnvironment(environmentWith(extraEnv));
        m_proc->start(QStringLiteral("xmessage"),
                      {QStringLiteral("-title"), title, QStringLiteral("-geometry"),
                       QStringLiteral("%1x%2+%3+%4")
                           .arg(geometry.width())
                           .arg(geometry.height())
                           .arg(geometry.x())
                           .arg(geometry.y()),
                       title});
        m_proc->waitForStarted(5000);
        m_id = waitForWindowNamed(QStringLiteral("^%1$").arg(title), 30000, extraEnv);
        if (!m_id)
            qWarning().noquote() << "no window" << title << "on" << environmentWith(extraEnv).value("DISPLAY")
                                 << "; xmessage" << (m_proc->state() == QProcess::NotRunning ? "ended:" : "runs:")
                                 << m_proc->readAllStandardError();
    }
    ~ClientWindow()
    {
        m_proc->kill();
        m_proc->waitForFinished(3000);
    }
    quint64 id() const { return m_id; }

private:
    std::unique_ptr<QProcess> m_proc;
    quint64 m_id = 0;
};

// A private X server (and optionally a window manager) for one test process,
// so that other tests running at the same time in the shared session cannot
// move its cursor, cover its windows or change its screen. Started before the
// application object connects; everything started here is stopped again.
class PrivateDisplay {
public:
    bool start(bool withWindowManager)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // -noreset: without a window manager nothing stays connected, and a
        // server that resets as its last client goes refuses the next one.
        char* xvfbArgs[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"),
                            const_cast<char*>("3"), const_cast<char*>("-screen"),
                            const_cast<char*>("0"), const_cast<char*>("1920x1080x24"),
                            const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),
                            const_cast<char*>("-ac"), const_cast<char*>("-noreset"), nullptr};
        const int rc = posix_spawnp(&m_xvfb, "Xvfb", &actions, nullptr, xvfbArgs, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            m_xvfb = 0;
            return false;
        }
        char buf[32] = {0};
        const ssize_t n = read(fds[0], buf, sizeof(buf) - 1);
        close(fds[0]);
        if (n <= 0)
            return false;
        const QByteArray display = ':' + QByteArray(buf, int(n)).trimmed();
        qputenv("DISPLAY", display);
        if (!withWindowManager)
            return true;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* wmArgs[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr};
        const int wrc = posix_spawnp(&m_wm, "openbox", &actions, nullptr, wmArgs, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (wrc != 0) {
            m_wm = 0;
            return false;
        }
        // Ready once the window manager has claimed the screen.
        Display* dpy = XOpenDisplay(nullptr);
        if (!dpy)
            return false;
        const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
        bool ready = false;
        for (int i = 0; i < 200 && !ready; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type,
                                   &format, &count, &after, &data)
                    == Success
                && count > 0)
                ready = true;
            if (data)
                XFree(data);
            if (!ready)
                usleep(25000);
        }
        XCloseDisplay(dpy);
        // The check window appears early in the manager's start; give it a
        // moment to finish before windows are mapped.
        usleep(300000);
        return ready;
    }
    ~PrivateDisplay()
    {
        for (pid_t* pid : {&m_wm, &m_xvfb}) {
            if (*pid > 0) {
                kill(*pid, SIGTERM);
                waitpid(*pid, nullptr, 0);
            }
        }
    }

private:
    pid_t m_xvfb = 0;
    pid_t m_wm = 0;
};

}  // namespace tessary::test

// Like TESSARY_TEST_MAIN, on a private X server of this process.
#define TESSARY_PRIVATE_DISPLAY_TEST_MAIN(TestObject, withWindowManager)          \
    TESSARY_TEST_ENTRY(argc, argv)                                               \
    {                                                                            \
        tessary::test::isolateUserFolders();                                     \
        tessary::test::PrivateDisplay display;                                   \
        if (!display.start(withWindowManager)) {                                 \
            std::fprintf(stderr, "could not start a private X server%s\n",       \
                         (withWindowManager) ? " with openbox" : "");            \
            return 1;                                                            \
        }                                                                        \
        QApplication app(argc, argv);                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                 \
        TestObject tc;                                                           \
        return QTest::qExec(&tc, argc, argv);                                    \
    }
