#include "tests/support/testenv.h"
#include "tests/support/privatehome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <sys/stat.h>

namespace tessary::test {

QString isolateUserFolders()
{
    return privatehome::isolate("tessary-test");
}

QString testHome()
{
    return privatehome::path();
}

int fileMode(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

QProcessEnvironment environmentWith(const QStringList& extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : extra) {
        const int eq = kv.indexOf(QLatin1Char('='));
        if (eq < 0)
            env.remove(kv);
        else
            env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    return env;
}

int runProgram(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err,
               int timeoutMs, const QStringList& extraEnv, const QString& workDir)
{
    QProcess p;
    p.setProcessEnvironment(environmentWith(extraEnv));
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList xdotoolSearch(const QStringList& args)
{
    QByteArray out;
    for (int attempt = 0; attempt < 5; ++attempt) {
        QByteArray err;
        out.clear();
        runProgram(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + args, &out, &err, 5000);
        if (!err.contains("X Error"))
            break;
        QThread::msleep(50);
    }
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

quint64 waitForWindowNamed(const QString& pattern, int timeoutMs, const QStringList& extraEnv)
{
    const QProcessEnvironment env = environmentWith(extraEnv);
    QElapsedTimer clock;
    clock.start();
    do {
        QProcess search;
        search.setProcessEnvironment(env);
        // --sync waits until such a window exists and is mapped.
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                 QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
        if (!search.waitForStarted(5000))
            return 0;
        while (search.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        if (search.state() != QProcess::NotRunning) {
            search.kill();
            search.waitForFinished(2000);
            return 0;
        }
        const QList<QByteArray> lines = search.readAllStandardOutput().trimmed().split('\n');
        if (const quint64 id = lines.last().trimmed().toULongLong())
            return id;
        // Nothing listed: the search met a window that vanished under it.
        QTest::qWait(50);
    } while (clock.elapsed() < timeoutMs);
    return 0;
}

QList<quint64> clientStacking()
{
    QByteArray out;
    runProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}, &out);
    QList<quint64> ids;
    const QString text = QString::fromLatin1(out);
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return ids;
    for (const QString& part : text.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint64 id = part.trimmed().toULongLong(&ok, 0);
        if (ok)
            ids << id;
    }
    return ids;
}

QTimer* onNextMenu(std::function<void(QMenu*)> pick)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, pick = std::move(pick)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        pick(menu);
    });
    timer->start();
    return timer;
}

namespace {

// Found by class name: the toast's own library is not linked here.
bool isShownToast(const QWidget* w)
{
    return w->inherits("tessary::ToastNotification") && w->isVisible();
}

}  // namespace

QStringList toastTexts()
{
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!isShownToast(w))
            continue;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                out << l->text();
    }
    return out;
}

void hideToasts()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isShownToast(w))
            w->hide();
}

}  // namespace tessary::test
