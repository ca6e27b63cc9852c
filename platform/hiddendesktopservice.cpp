/*
 * Runs a separate desktop with one worker thread bound to it and carries window and element
 * operations over to that thread. Starting creates the desktop, the thread and a worker object
 * living in it. Operations reach the worker as queued calls, which either block the caller until
 * the job is done or answer later through a callback. The synchronous operations on a window or
 * element check, inside the job, that the target belongs to this desktop. Stopping terminates the
 * launched processes, then ends the thread, and destroys the desktop last.
 */
#include "platform/hiddendesktopservice.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace tessary {

const QString HiddenDesktopService::kUnsupportedText = QStringLiteral("后台模式仅 Windows 支持");
const QString HiddenDesktopService::kNotStartedText = QStringLiteral("后台模式未启动(先调 background_start)");
const QString HiddenDesktopService::kNotStartedAsyncText = QStringLiteral("后台模式未启动(先调 start)");
const QString HiddenDesktopService::kWorkerThreadText =
    QStringLiteral("内部错误:不能从 worker 线程自身同步调用");
const QString HiddenDesktopService::kNotOnThisDeskText = QStringLiteral(
    "该窗口不在后台桌面上 —— background_* 只能操作 background_launch 启动的应用。"
    "要操作用户当前打开的窗口请用前台工具(screenshot_window / click / type_text)。");

namespace {

void setError(QString* error, const QString& text)
{
    // Empty text leaves the caller's string as it was, so a success does not clear an earlier
    // message.
    if (error && !text.isEmpty())
        *error = text;
}

}  // namespace

DesktopWorkerThread::DesktopWorkerThread(void* desk, QObject* parent) : QThread(parent), m_desk(desk)
{
    setObjectName(QStringLiteral("HiddenDesktopWorker"));
}

void DesktopWorkerThread::run()
{
    // Binding comes before exec(), so no queued job can run ahead of it.
    m_bound = vdesk::bindCurrentThread(m_desk, &m_previous, &m_bindError);
    if (m_bound)
        qCInfo(txService) << "HiddenDesktop · worker 已绑定桌面";
    else
        qCWarning(txService) << "HiddenDesktop · 绑定桌面失败:" << m_bindError;
    exec();
    // Reached once quit() has ended the loop, still on this thread and before it goes back to its
    // previous desktop.
    uia::releaseThreadState();
    vdesk::restoreCurrentThread(m_previous);
}

HiddenDesktopService::HiddenDesktopService()
{
    // Stops the desktop while the application object still exists. The destructor's own call then
    // finds m_running false and returns.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &HiddenDesktopService::stop);
}

HiddenDesktopService::~HiddenDesktopService()
{
    stop();
}

bool HiddenDesktopService::start(QString* error)
{
    if (m_running)
        return true;
    if (!vdesk::isSupported()) {
        setError(error, kUnsupportedText);
        return false;
    }
    // The name carries the start time in milliseconds. Launches refer to the desktop by this name,
    // while listing windows uses the handle.
    m_deskName = QStringLiteral("TessaryBg_%1").arg(QDateTime::currentMSecsSinceEpoch());
    QString createError;
    m_desk = vdesk::create(m_deskName, &createError);
    if (!m_desk) {
        setError(error, QStringLiteral("创建隐藏桌面失败: %1").arg(createError));
        return false;
    }
    m_thread = new DesktopWorkerThread(m_desk);
    m_worker = new QObject;
    // Calls queued to this object run in the thread it lives in, which is how jobs reach the
    // worker. It is created without a parent because Qt does not move an object that has one.
    m_worker->moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);

    // Set only after the desktop, thread and worker exist, so a failed start leaves the service
    // stopped and can be tried again.
    m_running = true;
    m_startedAt = QDateTime::currentDateTime();
    Q_EMIT runningChanged(true);
    qCInfo(txService) << "HiddenDesktop · started ·" << m_deskName;
    return true;
}

// The thread must have ended before this is called: the worker object lives in it, and a running
// QThread may not be deleted. The desktop goes last because the thread was bound to it.
void HiddenDesktopService::freeFinished(DesktopWorkerThread* thread, QObject* worker, void* desk)
{
    delete worker;
    delete thread;
    if (desk)
        vdesk::destroy(desk);
}

void HiddenDesktopService::stop()
{
    if (!m_running)
        return;
    // Cleared first, so a nested stop returns at once and new operations are refused during the
    // shutdown below.
    m_running = false;
    m_startedAt = QDateTime();
    for (quint64 pid : std::as_const(m_launched))
        vdesk::terminateProcessTree(pid);
    m_launched.clear();

    // The members are emptied before the wait, so a later start can fill them anew while a slow
    // old thread still holds the previous set.
    DesktopWorkerThread* thread = m_thread;
    QObject* worker = m_worker;
    void* desk = m_desk;
    m_thread = nullptr;
    m_worker = nullptr;
    m_desk = nullptr;
    if (thread && thread->isRunning()) {
        thread->quit();
        // quit() takes effect only when the running job returns to the event loop, so the wait is
        // bounded and isFinished() below tells how it ended.
        thread->wait(QDeadlineTimer(m_stopWaitMs, Qt::CoarseTimer));
    }
    if (thread && !thread->isFinished()) {
        // Deleting a running QThread aborts the process, and the desktop is
        // still the thread's: hand all three over to the thread's end. At
        // process exit nobody is left to receive it, and the OS reclaims them.
        qCWarning(txService) << "HiddenDesktop · worker 线程 3s 未退出";
        // The finished signal and the check after the connection may both queue freeOnce. Its
        // copies share this flag, so only the first one to run frees anything.
        auto freed = std::make_shared<bool>(false);
        auto freeOnce = [thread, worker, desk, freed] {
            if (*freed)
                return;
            *freed = true;
            // finished is emitted from inside the thread just before it ends; waiting here closes
            // that gap before the thread object is deleted.
            thread->wait();
            freeFinished(thread, worker, desk);
            qCInfo(txService) << "HiddenDesktop · late worker finished, freed";
        };
        // With this as context, the queued call runs on the service's thread and not on the thread
        // that is being freed.
        connect(thread, &QThread::finished, this, freeOnce, Qt::QueuedConnection);
        // It may have finished between the wait and the connection.
        if (thread->isFinished())
            QMetaObject::invokeMethod(this, freeOnce, Qt::QueuedConnection);
    } else {
        freeFinished(thread, worker, desk);
    }
    Q_EMIT runningChanged(false);
    qCInfo(txService) << "HiddenDesktop · stopped";
}

void HiddenDesktopService::postToWorker(std::function<void()> job)
{
    if (!m_worker || !m_thread || !m_thread->isRunning() || !job)
        return;
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

bool HiddenDesktopService::runSync(const std::function<void()>& job, QString* error)
{
    if (!m_running || !m_worker || !m_thread || !m_thread->isRunning()) {
        setError(error, kNotStartedText);
        return false;
    }
    // A blocking call from the worker to itself would wait for an event loop that is busy running
    // the caller, and never return.
    if (QThread::currentThread() == m_thread) {
        setError(error, kWorkerThreadText);
        return false;
    }
    // Returns only after the job has run, which is why the synchronous methods can let their jobs
    // capture locals by reference.
    QMetaObject::invokeMethod(m_worker, job, Qt::BlockingQueuedConnection);
    return true;
}

bool HiddenDesktopService::isOnThisDesk(quint64 hwnd) const
{
    if (hwnd == 0)
        return false;
    // Membership goes by ancestry: the handle passes if it descends from a window in a list
    // fetched afresh for this call, so a child control can be named as well.
    const QList<vdesk::DeskWindow> windows = vdesk::topLevelWindows(m_desk);
    for (const vdesk::DeskWindow& w : windows) {
        if (vdesk::isDescendantOf(hwnd, w.hwnd))
            return true;
    }
    return false;
}

bool HiddenDesktopService::onDeskOr(quint64 hwnd, QString* jobError) const
{
    if (isOnThisDesk(hwnd))
        return true;
    *jobError = kNotOnThisDeskText;
    return false;
}

bool HiddenDesktopService::elementOnDeskOr(const QString& id, QString* jobError) const
{
    // An element id reaches any window; only one whose window is on this
    // desktop may be acted on, and one that cannot be resolved is refused.
    QRect rect;
    QString label;
    quint64 hwnd = 0;
    // The lookup has to succeed before hwnd means anything. The rectangle and label are filled in
    // but play no part in the decision.
    if (uia::elementBriefById(id, &rect, &hwnd, &label) && isOnThisDesk(hwnd))
        return true;
    *jobError = kNotOnThisDeskText;
    return false;
}

void HiddenDesktopService::listWindows(std::function<void(const QList<vdesk::DeskWindow>&)> callback)
{
    // When stopped, the callback runs inside this call with an empty list, not queued as it is
    // below.
    if (!m_running) {
        if (callback)
            callback({});
        return;
    }
    QPointer<HiddenDesktopService> self(this);
    // The handle is copied here so that the job does not read the member from the worker thread.
    void* desk = m_desk;
    postToWorker([self, desk, callback] {
        const QList<vdesk::DeskWindow> windows = vdesk::topLevelWindows(desk);
        if (self && callback)
            QMetaObject::invokeMethod(self.data(), [callback, windows] { callback(windows); },
                                      Qt::QueuedConnection);
    });
}

void HiddenDesktopService::captureWindow(quint64 hwnd, std::function<void(const QImage&, const QString&)> callback)
{
    if (!m_running) {
        if (callback)
            callback(QImage(), kNotStartedAsyncText);
        return;
    }
    QPointer<HiddenDesktopService> self(this);
    postToWorker([self, hwnd, callback] {
        QString error;
        const QImage image = vdesk::captureWindow(hwnd, &error);
        if (self && callback)
            QMetaObject::invokeMethod(self.data(), [callback, image, error] { callback(image, error); },
                                      Qt::QueuedConnection);
    });
}

void HiddenDesktopService::launchApp(const QString& target, const QList<QString>& arguments,
                                     std::function<void(quint64, const QString&)> callback)
{
    if (!m_running) {
        if (callback)
            callback(0, kNotStartedAsyncText);
        return;
    }
    QPointer<HiddenDesktopService> self(this);
    const QString deskName = m_deskName;
    postToWorker([self, deskName, target, arguments, callback] {
        QString error;
        const quint64 pid = vdesk::launchIn(deskName, target, arguments, &error);
        if (!self)
            return;
        // Queued back so that m_launched changes on the service's thread and not in the job. The
        // process is recorded before the callback hears of it, so a stop made from the callback
        // already covers it.
        QMetaObject::invokeMethod(self.data(), [self, pid, error, callback] {
            if (self && pid != 0 && error.isEmpty())
                self->m_launched.append(pid);
            if (callback)
                callback(pid, error);
        }, Qt::QueuedConnection);
    });
}

QList<vdesk::DeskWindow> HiddenDesktopService::listWindowsSync()
{
    QList<vdesk::DeskWindow> result;
    void* desk = m_desk;
    // Without a running worker the list stays empty; the reason is dropped because no error string
    // is passed.
    runSync([&] { result = vdesk::topLevelWindows(desk); }, nullptr);
    return result;
}

// Check and operation share one job, so no other queued job can run between them. The result is
// T{} (false, a null image or an empty list) when the worker cannot be reached or the check
// refuses. runSync writes its own failure straight to error, while messages from the check or the
// operation come back through jobError.
template <typename T, typename Allowed, typename Op>
T HiddenDesktopService::runChecked(const Allowed& allowed, const Op& op, QString* error)
{
    T result{};
    QString jobError;
    if (!runSync([&] {
            if (allowed(&jobError))
                result = op(&jobError);
        }, error))
        return T{};
    setError(error, jobError);
    return result;
}

// Puts the window check in front of an operation. Handle 0 is refused too, since isOnThisDesk
// answers false for it.
template <typename T, typename Op>
T HiddenDesktopService::runOnWindow(quint64 hwnd, const Op& op, QString* error)
{
    return runChecked<T>([this, hwnd](QString* jobError) { return onDeskOr(hwnd, jobError); }, op, error);
}

QList<uia::UiElement> HiddenDesktopService::listElementsSync(quint64 hwnd, int maxCount, QString* error)
{
    // Element listing reads the window it is given, so it is kept to this
    // desktop like every other operation that names a window.
    return runOnWindow<QList<uia::UiElement>>(
        hwnd, [&](QString* e) { return uia::listClickableElements(hwnd, maxCount, e); }, error);
}

QImage HiddenDesktopService::captureWindowSync(quint64 hwnd, QString* error)
{
    return runOnWindow<QImage>(hwnd, [&](QString* e) { return vdesk::captureWindow(hwnd, e); }, error);
}

bool HiddenDesktopService::clickPointSync(quint64 hwnd, int x, int y, vdesk::MouseButton button,
                                          bool doubleClick, QString* error)
{
    return runOnWindow<bool>(
        hwnd, [&](QString* e) { return vdesk::postClick(hwnd, x, y, button, doubleClick, e); }, error);
}

bool HiddenDesktopService::pressKeySync(quint64 hwnd, const QString& key, bool ctrl, bool shift, bool alt,
                                        int repeat, QString* error)
{
    return runOnWindow<bool>(
        hwnd, [&](QString* e) { return vdesk::postKey(hwnd, key, ctrl, shift, alt, repeat, e); }, error);
}

bool HiddenDesktopService::typeTextSync(quint64 hwnd, const QString& text, QString* error)
{
    return runOnWindow<bool>(hwnd, [&](QString* e) { return vdesk::postText(hwnd, text, e); }, error);
}

bool HiddenDesktopService::scrollPointSync(quint64 hwnd, int x, int y, int steps, bool horizontal,
                                           QString* error)
{
    return runOnWindow<bool>(
        hwnd, [&](QString* e) { return vdesk::postScroll(hwnd, x, y, steps, horizontal, e); }, error);
}

bool HiddenDesktopService::invokeElementSync(const QString& id, QString* actionUsed, QString* error)
{
    // Collected in a local first, so the caller's actionUsed is written only when the invocation
    // succeeded.
    QString action;
    const bool ok = runChecked<bool>([this, &id](QString* e) { return elementOnDeskOr(id, e); },
                                     [&](QString* e) { return uia::invokeElementById(id, &action, e); }, error);
    if (actionUsed && ok)
        *actionUsed = action;
    return ok;
}

bool HiddenDesktopService::setElementValueSync(const QString& id, const QString& value, QString* error)
{
    return runChecked<bool>([this, &id](QString* e) { return elementOnDeskOr(id, e); },
                            [&](QString* e) { return uia::setElementValueById(id, value, e); }, error);
}

quint64 HiddenDesktopService::launchAppSync(const QString& target, const QList<QString>& arguments,
                                            QString* error)
{
    quint64 pid = 0;
    QString jobError;
    // A launch names no existing window, so there is no desktop check here and the job goes
    // straight to runSync.
    const QString deskName = m_deskName;
    if (!runSync([&] { pid = vdesk::launchIn(deskName, target, arguments, &jobError); }, error))
        return 0;
    setError(error, jobError);
    // Recorded after the blocking call has returned, on the calling thread; stop later terminates
    // the process tree under this pid.
    if (pid != 0)
        m_launched.append(pid);
    return pid;
}

}  // namespace tessary
