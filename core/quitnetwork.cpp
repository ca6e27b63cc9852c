#include "core/quitnetwork.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace tessary {

QuitReleasedNetwork::QuitReleasedNetwork(QObject* owner, std::function<void()> onQuit)
    : m_owner(owner), m_onQuit(std::move(onQuit))
{
}

QuitReleasedNetwork::~QuitReleasedNetwork()
{
    delete m_manager;
}

QNetworkAccessManager* QuitReleasedNetwork::get()
{
    if (m_manager)
        return m_manager;
    m_manager = new QNetworkAccessManager(m_owner);
    // Connected through the manager, so the connection goes with it; one
    // given back and not yet deleted leaves the current one alone.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_manager, [this, manager = m_manager] {
            if (manager == m_manager)
                releaseAtQuit();
        });
    return m_manager;
}

void QuitReleasedNetwork::releaseLater()
{
    if (!m_manager)
        return;
    m_manager->deleteLater();
    m_manager = nullptr;
}

void QuitReleasedNetwork::releaseAtQuit()
{
    if (m_onQuit)
        m_onQuit();
    // Running replies are the manager's children and go with it.
    delete m_manager;
    m_manager = nullptr;
}

}  // namespace tessary
