#pragma once

// A process-wide service's network manager, made on first use and deleted,
// with the requests still running, while the application's event loop ends.
//
// A service outlives the application object, but its network stack must go
// before it: the stack's thread deletes its connections through events, and
// none is delivered once the application object is gone, so a request still
// running at the quit would leave them all behind.

#include <functional>

class QNetworkAccessManager;
class QObject;

namespace tessary {

class QuitReleasedNetwork {
public:
    // The manager is a child of `owner`. `onQuit` runs at the quit before the
    // manager goes, with its replies: the service forgets its requests there
    // (the replies are deleted without a finished signal).
    explicit QuitReleasedNetwork(QObject* owner, std::function<void()> onQuit = {});
    ~QuitReleasedNetwork();
    QuitReleasedNetwork(const QuitReleasedNetwork&) = delete;
    QuitReleasedNetwork& operator=(const QuitReleasedNetwork&) = delete;

    // The manager, made when there is none.
    QNetworkAccessManager* get();
    // Gives the manager back on the next pass of the event loop (a reply's
    // own finished signal may be on the stack); the next get() makes another.
    void releaseLater();

private:
    void releaseAtQuit();

    QObject* m_owner = nullptr;
    std::function<void()> m_onQuit;
    QNetworkAccessManager* m_manager = nullptr;
};

}  // namespace tessary
