/*
 * Formats each Qt message as one line and writes it to the standard error and, while one is open,
 * to the day's log file. initLogger() opens that file, swaps it in and installs the handler, which
 * from then on receives the messages of all threads. The mutex guards the file pointer they share,
 * so a swap cannot pull the file from under a write.
 */
#include "core/logging.h"

#include "core/datafolder.h"
#include "core/ownfiles.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <utility>
#include <unistd.h>

namespace tessary {

namespace {

QFile* g_logFile = nullptr;
QMutex g_logMutex;
QString g_logPath;

QChar levelLetter(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QLatin1Char('D');
    case QtInfoMsg: return QLatin1Char('I');
    case QtWarningMsg: return QLatin1Char('W');
    case QtCriticalMsg: return QLatin1Char('C');
    case QtFatalMsg: return QLatin1Char('F');
    }
    return QLatin1Char('?');
}

void msgHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QMutexLocker lock(&g_logMutex);
    const QString line =
        detail::formatLogLine(type, context.category, text, QTime::currentTime());
    // The standard error gets the locale's encoding, while the file below is written as UTF-8
    // whatever the locale.
    const QByteArray local = line.toLocal8Bit();
    std::fwrite(local.constData(), 1, size_t(local.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (g_logFile && g_logFile->isOpen()) {
        QTextStream out(g_logFile);
        out.setEncoding(QStringConverter::Utf8);
        out << line << '\n';
        // Flushed line by line, so the last lines before a crash, or before Qt aborts on a fatal
        // message, are already handed to the system.
        out.flush();
    }
}

}  // namespace

// Defines one accessor; the category is built on its first call, so it can be used even while
// other statics are being initialized.
#define TESSARY_CATEGORY(fn, name)                                      \
    const QLoggingCategory& fn()                                        \
    {                                                                   \
        static const QLoggingCategory sCategory(name, QtInfoMsg);       \
        return sCategory;                                               \
    }

TESSARY_CATEGORY(txCore, "tessary.core")
TESSARY_CATEGORY(txConfig, "tessary.config")
TESSARY_CATEGORY(txService, "tessary.service")
TESSARY_CATEGORY(txCapture, "tessary.capture")
TESSARY_CATEGORY(txUi, "tessary.ui")

#undef TESSARY_CATEGORY

namespace detail {

QString formatLogLine(QtMsgType type, const char* category, const QString& text,
                      const QTime& time)
{
    // One pass: a "%1" inside the message must come out unchanged, so this is
    // plain concatenation rather than QString::arg chains.
    QString line;
    // The fixed parts take 20 characters and a name such as "tessary.capture" 15, so 48 spares a
    // second allocation.
    line.reserve(text.size() + 48);
    line += QLatin1Char('[');
    line += time.toString(QStringLiteral("HH:mm:ss.zzz"));
    line += QStringLiteral("] ");
    line += levelLetter(type);
    line += QStringLiteral(" [");
    line += category ? QString::fromUtf8(category) : QStringLiteral("default");
    line += QStringLiteral("] ");
    line += text;
    return line;
}

}  // namespace detail

void initLogger()
{
    // The logs sit beside captures and chat history: a folder of this user
    // only, and a file that is this user's own, never one a link leads to.
    const QString folder = datafolder::path() + QStringLiteral("/logs");
    const QString folderProblem = ownfiles::ensurePrivateFolder(folder);
    g_logPath = folder + QStringLiteral("/app-") +
                QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    QString fileProblem = folderProblem;
    // Stays -1 when the folder was refused; no file is then tried, and the lines go to the
    // standard error only.
    int fd = -1;
    if (folderProblem.isEmpty()) {
        fd = ownfiles::openOwnFileForAppend(g_logPath, &fileProblem);
        if (fd < 0 && ownfiles::refuseUnlessOwn(g_logPath))
            fd = ownfiles::openOwnFileForAppend(g_logPath, &fileProblem);
    }
    {
        // Called again (after the logs were wiped) it lets go of the old
        // file, which may no longer have a name, and goes on in a new one.
        QMutexLocker lock(&g_logMutex);
        QFile* file = nullptr;
        if (fd >= 0) {
            file = new QFile;
            // On success the QFile owns the descriptor and closes it with itself; on failure it is
            // still ours to close.
            if (!file->open(fd, QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                delete std::exchange(file, nullptr);
            }
        }
        // Deleting the old QFile closes it. When no new file could be opened this stores null, and
        // the handler skips the file.
        delete std::exchange(g_logFile, file);
    }
    // The messages from here on must stay outside the block above: the handler takes the same
    // mutex, which is not recursive, and would deadlock.
    static bool sInstalled = false;
    if (!sInstalled)
        qInstallMessageHandler(msgHandler);
    sInstalled = true;
    if (!g_logFile)
        qCWarning(txCore).noquote() << "Logging to the standard error only ·" << g_logPath << "not used ·"
                                    << (folderProblem.isEmpty() ? fileProblem : folder + QStringLiteral(" ") + folderProblem);
    if (const QString refused = datafolder::refusedReason(); !refused.isEmpty())
        qCWarning(txCore).noquote() << "Data folder" << datafolder::standardPath() << "not used ·" << refused
                                    << "· this session keeps its data in" << datafolder::path();
    qCInfo(txCore) << "Logger initialized →" << g_logPath;
}

// The path is set before the open is tried, so having one does not prove that a file is in use.
QString logFilePath()
{
    return g_logPath;
}

}  // namespace tessary
