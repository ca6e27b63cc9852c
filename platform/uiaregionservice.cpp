#include "platform/uiaregionservice.h"

#include "core/logging.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>

namespace tessary {

RegionWorker::RegionWorker(Enumerator enumerator) : m_enumerator(std::move(enumerator)) {}

void RegionWorker::enumerate(quint64 hwnd)
{
    const QList<QRect> rects = m_enumerator ? m_enumerator(hwnd) : QList<QRect>();
    emit done(hwnd, rects);
}

UiaRegionService& UiaRegionService::instance()
{
    static UiaRegionService s_instance;
    return s_instance;
}

UiaRegionService::UiaRegionService(RegionWorker::Enumerator enumerator)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("uia-region"));
    m_worker = new RegionWorker(std::move(enumerator));
    m_worker->moveToThread(m_thread);
    qRegisterMetaType<QList<QRect>>("QList<QRect>");
    connect(m_worker, &RegionWorker::done, this, &UiaRegionService::windowElementsReady,
            Qt::QueuedConnection);
    m_thread->start(QThread::InheritPriority);
}

UiaRegionService::~UiaRegionService()
{
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(kExitWaitMs, Qt::CoarseTimer))) {
        // Deleted here, not later: the process-wide instance ends after the
        // application, when no event loop deletes anything any more.
        delete m_worker;
        delete m_thread;
    } else {
        // Deleting a running QThread aborts the process; the thread is left
        // to end on its own (its worker goes when it does, and it with it),
        // or to the process exit.
        qCWarning(txService) << "UiaRegionService: region thread still busy after" << kExitWaitMs
                             << "ms; leaving it to process exit";
        disconnect(m_worker, nullptr, this, nullptr);
        RegionWorker* worker = m_worker;
        connect(m_thread, &QThread::finished, m_thread, [worker] { delete worker; }, Qt::DirectConnection);
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    }
    m_thread = nullptr;
    m_worker = nullptr;
    m_requested.clear();
}

void UiaRegionService::resetSession()
{
    m_requested.clear();
}

void UiaRegionService::requestWindow(quint64 hwnd)
{
    if (hwnd == 0 || m_requested.contains(hwnd))
        return;
    m_requested.insert(hwnd);
    QMetaObject::invokeMethod(m_worker, "enumerate", Qt::QueuedConnection, Q_ARG(quint64, hwnd));
}

}  // namespace tessary
