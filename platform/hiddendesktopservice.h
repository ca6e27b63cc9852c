#pragma once

// The background mode: a desktop of its own, invisible to the user, into
// which AI clients launch programs and which they drive with posted input,
// window captures and UI-element operations. Every desktop operation runs on
// a worker thread bound to that desktop; the synchronous ones block the
// caller until the job has run there. This platform has no background
// desktop (vdesk::isSupported() is false): start fails and every operation
// answers its not-started error.

#include "core/singleton.h"
#include "platform/uia.h"
#include "platform/vdesk.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

namespace tessary {

// Binds itself to the background desktop, runs its event loop for the jobs,
// then gives the thread its previous desktop back.
class DesktopWorkerThread : public QThread {
    Q_OBJECT
public:
    explicit DesktopWorkerThread(void* desk, QObject* parent = nullptr);

protected:
    void run() override;

private:
    void* m_desk = nullptr;
    void* m_previous = nullptr;
    bool m_bound = false;
    QString m_bindError;
};

class HiddenDesktopService : public QObject, public Singleton<HiddenDesktopService> {
    Q_OBJECT
public:
    static const QString kUnsupportedText;   // "后台模式仅 Windows 支持"
    static const QString kNotStartedText;    // synchronous calls while stopped
    static const QString kNotStartedAsyncText;
    static const QString kWorkerThreadText;  // a synchronous call from the worker itself
    static const QString kNotOnThisDeskText;

    HiddenDesktopService();
    ~HiddenDesktopService() override;

    bool isSupported() const { return vdesk::isSupported(); }
    bool isRunning() const { return m_running; }
    QString desktopName() const { return m_deskName; }
    QDateTime startedAt() const { return m_startedAt; }

    bool start(QString* error = nullptr);
    void stop();

    // Queues a job on the worker without waiting; dropped without a running worker.
    void postToWorker(std::function<void()> job);

    void listWindows(std::function<void(const QList<vdesk::DeskWindow>&)> callback);
    void captureWindow(quint64 hwnd, std::function<void(const QImage&, const QString&)> callback);
    void launchApp(const QString& target, const QList<QString>& arguments,
                   std::function<void(quint64, const QString&)> callback);

    QList<vdesk::DeskWindow> listWindowsSync();
    QList<uia::UiElement> listElementsSync(quint64 hwnd, int maxCount, QString* error = nullptr);
    QImage captureWindowSync(quint64 hwnd, QString* error = nullptr);
    bool clickPointSync(quint64 hwnd, int x, int y, vdesk::MouseButton button, bool doubleClick,
                        QString* error = nullptr);
    bool pressKeySync(quint64 hwnd, const QString& key, bool ctrl, bool shift, bool alt, int repeat,
                      QString* error = nullptr);
    bool typeTextSync(quint64 hwnd, const QString& text, QString* error = nullptr);
    bool scrollPointSync(quint64 hwnd, int x, int y, int steps, bool horizontal, QString* error = nullptr);
    bool invokeElementSync(const QString& id, QString* actionUsed = nullptr, QString* error = nullptr);
    bool setElementValueSync(const QString& id, const QString& value, QString* error = nullptr);
    quint64 launchAppSync(const QString& target, const QList<QString>& arguments, QString* error = nullptr);

    // The window is one of the desktop's top-level windows or lies inside one.
    bool isOnThisDesk(quint64 hwnd) const;

    // Tests only: how long stop waits for the worker (3000 ms).
    void setStopWaitForTesting(int ms) { m_stopWaitMs = ms; }
    QThread* workerThread() const { return m_thread; }
    QList<quint64> launchedForTesting() const { return m_launched; }

Q_SIGNALS:
    void runningChanged(bool running);

private:
    // Runs job on the worker and waits; false (with the error) when it cannot.
    bool runSync(const std::function<void()>& job, QString* error);
    // runSync of op once allowed has let it through on the worker; the
    // refusal or op's own error goes to error, and T() is the answer when
    // nothing ran.
    template <typename T, typename Allowed, typename Op>
    T runChecked(const Allowed& allowed, const Op& op, QString* error);
    // The same for an operation on a window of this desktop.
    template <typename T, typename Op>
    T runOnWindow(quint64 hwnd, const Op& op, QString* error);
    // The job's test that hwnd belongs to this desktop.
    bool onDeskOr(quint64 hwnd, QString* jobError) const;
    // The same for the window of the element with this id.
    bool elementOnDeskOr(const QString& id, QString* jobError) const;
    // Deletes what a stopped worker leaves once its thread has finished.
    static void freeFinished(DesktopWorkerThread* thread, QObject* worker, void* desk);

    DesktopWorkerThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    void* m_desk = nullptr;
    QString m_deskName;
    QDateTime m_startedAt;
    QList<quint64> m_launched;
    bool m_running = false;
    int m_stopWaitMs = 3000;
};

}  // namespace tessary
