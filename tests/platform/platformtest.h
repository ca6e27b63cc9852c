#pragma once

// Helpers of the platform tests: running the real X peers (xdotool, xclip,
// wmctrl, xprop, import) while this process keeps serving its own event loop,
// and placing real client windows.

#include <QByteArray>
#include <QDir>
#include <QFile>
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

#include <cerrno>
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
        // A server whose display another root's server answers for under the
        // shared abstract name (clients try that first) is started again on
        // a number nothing holds.
        QByteArray display;
        int explicitNumber = 0;
        for (int attempt = 0; attempt < 5 && display.isEmpty(); ++attempt) {
            const int number = startServer(explicitNumber);
            if (number < 0)
                return false;
            const quint64 holder = abstractHolder(number);
            if (holder == 0 || holds(m_xvfb, holder)) {
                display = ':' + QByteArray::number(number);
                break;
            }
            kill(m_xvfb, SIGTERM);
            waitpid(m_xvfb, nullptr, 0);
            m_xvfb = 0;
            explicitNumber = freeDisplay(number + 1);
            if (explicitNumber <= 0)
                return false;
        }
        if (display.isEmpty())
            return false;
        qputenv("DISPLAY", display);
        if (!withWindowManager)
            return true;
        posix_spawn_file_actions_t actions;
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
        // Ready once the window manager has claimed the screen (its check
        // window) and published the work area windows are placed in; a
        // window mapped from then on waits in its queue until it is handled.
        Display* dpy = XOpenDisplay(nullptr);
        if (!dpy)
            return false;
        const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
        const Atom workArea = XInternAtom(dpy, "_NET_WORKAREA", False);
        const auto has = [dpy](Atom property, Atom kind, unsigned long least) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            const bool got = XGetWindowProperty(dpy, DefaultRootWindow(dpy), property, 0, 4, False, kind, &type,
                                                &format, &count, &after, &data) == Success
                             && count >= least;
            if (data)
                XFree(data);
            return got;
        };
        QElapsedTimer clock;
        clock.start();
        const qint64 bound = scaledMs(30000);
        bool ready = false;
        while (!(ready = has(check, XA_WINDOW, 1) && has(workArea, XA_CARDINAL, 4)) && clock.elapsed() < bound)
            usleep(25000);
        XCloseDisplay(dpy);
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
    // Starts Xvfb on the given display, or on the first free one when 0;
    // the number it listens on, -1 when it did not start.
    int startServer(int number)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // -noreset: without a window manager nothing stays connected, and a
        // server that resets as its last client goes refuses the next one.
        QByteArray where = ':' + QByteArray::number(number);
        QList<char*> args = {const_cast<char*>("Xvfb")};
        if (number > 0)
            args << where.data();
        for (const char* a : {"-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-ac", "-noreset"})
            args << const_cast<char*>(a);
        args << nullptr;
        const int rc = posix_spawnp(&m_xvfb, "Xvfb", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            m_xvfb = 0;
            return -1;
        }
        // The number and its newline come in two writes, and the server
        // ends when the second finds the pipe closed: read the whole line.
        QByteArray line;
        char buf[32];
        while (!line.contains('\n')) {
            const ssize_t n = read(fds[0], buf, sizeof(buf));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            line.append(buf, int(n));
        }
        close(fds[0]);
        bool ok = false;
        const int listening = line.trimmed().toInt(&ok);
        return ok && line.contains('\n') ? listening : -1;
    }

    // The inode of the socket listening under display n's abstract name
    // ("@/tmp/.X11-unix/X<n>", shared by every root on this network); 0 when none.
    static quint64 abstractHolder(int n)
    {
        QFile table(QStringLiteral("/proc/net/unix"));
        if (!table.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray name = "@/tmp/.X11-unix/X" + QByteArray::number(n);
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> cols = line.simplified().split(' ');
            if (cols.size() >= 8 && cols.at(7) == name && cols.at(3) == "00010000")
                return cols.at(6).toULongLong();
        }
        return 0;
    }

    // Whether the process has that socket open.
    static bool holds(pid_t pid, quint64 inode)
    {
        const QByteArray wanted = "socket:[" + QByteArray::number(inode) + ']';
        const QString dir = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(dir).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char target[64] = {0};
            const ssize_t n = readlink(QFile::encodeName(dir + QLatin1Char('/') + fd).constData(), target,
                                       sizeof(target) - 1);
            if (n > 0 && QByteArray(target, int(n)) == wanted)
                return true;
        }
        return false;
    }

    // A display number from `from` on that nothing here or under the
    // abstract name holds; 0 when none.
    static int freeDisplay(int from)
    {
        for (int n = from; n < 1000; ++n) {
            if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
                && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && abstractHolder(n) == 0)
                return n;
        }
        return 0;
    }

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
