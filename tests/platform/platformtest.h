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

#include <memory>

namespace tessary::test {

// Runs a program to its end while the event loop keeps running (the clipboard
// owner must answer xclip from this very process). -1 when it did not finish.
inline int runPumping(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                      int timeoutMs = 15000, const QStringList& extraEnv = {})
{
    QProcess p;
    if (!extraEnv.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : extraEnv) {
            const int eq = kv.indexOf(QLatin1Char('='));
            env.insert(kv.left(eq), kv.mid(eq + 1));
        }
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < timeoutMs)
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
        if (!extraEnv.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const QString& kv : extraEnv) {
                const int eq = kv.indexOf(QLatin1Char('='));
                env.insert(kv.left(eq), kv.mid(eq + 1));
            }
            m_proc->setProcessEnvironment(env);
        }
        m_proc->start(QStringLiteral("xmessage"),
                      {QStringLiteral("-title"), title, QStringLiteral("-geometry"),
                       QStringLiteral("%1x%2+%3+%4")
                           .arg(geometry.width())
                           .arg(geometry.height())
                           .arg(geometry.x())
                           .arg(geometry.y()),
                       title});
        m_proc->waitForStarted(5000);
        QByteArray out;
        // --sync waits until the window exists and is mapped.
        runPumping(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)},
                   &out, 10000, extraEnv);
        const QList<QByteArray> lines = out.trimmed().split('\n');
        if (!lines.isEmpty())
            m_id = lines.last().trimmed().toULongLong();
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

}  // namespace tessary::test
