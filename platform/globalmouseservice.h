#pragma once

// The system-wide mouse hook, shared by clients that each hold one bit (the
// gesture manager, scroll capture). The first client installs the hook, the
// last one removes it. X11 gives us no hook we are willing to rely on, so
// installing always fails here: acquire answers false and no gesture or wheel
// signal is ever emitted. The bookkeeping keeps the interface a working hook
// would have; tests stand a hook in through setTestHook.

#include "core/singleton.h"

#include <QObject>
#include <QPoint>

#include <functional>

namespace tessary {

class GlobalMouseService : public QObject, public Singleton<GlobalMouseService> {
    Q_OBJECT
public:
    enum class Client : quint8 {
        Gestures = 1,
        ScrollCapture = 2,
    };
    Q_ENUM(Client)

    enum class Modifier { Alt = 0, Ctrl = 1, Shift = 2, Win = 3 };
    Q_ENUM(Modifier)

    GlobalMouseService();
    ~GlobalMouseService() override;

    // True when the client is (now) registered; false when the hook could
    // not be installed (always the case here), the mask left unchanged.
    bool acquire(Client client);
    // Removes the client; the last one out removes the hook. A client that
    // is not registered is ignored.
    void release(Client client);
    bool hasClient(Client client) const { return (m_clients & quint8(client)) != 0; }
    quint8 clients() const { return m_clients; }
    bool isHookInstalled() const { return m_hookInstalled; }

    void setModifier(Modifier modifier);
    Modifier modifier() const { return m_modifier; }
    // Whether the arming modifier is held now; never here.
    bool isModifierDownPublic() const { return false; }

    // The platform hook: refused on this platform with a warning.
    bool installHook();
    void uninstallHook();

    // The hook's way of reporting a gesture's press and release (global
    // screen coordinates); each logs and emits the matching signal.
    void commitGesture(Qt::MouseButton button, const QPoint& screenPos);
    void commitGestureEnd(Qt::MouseButton button, const QPoint& screenPos);

    // Tests only: a stand-in for the platform hook. While set, installHook
    // answers what it returns instead of refusing; an empty function puts the
    // platform's refusal back.
    void setTestHook(std::function<bool()> install);

Q_SIGNALS:
    void gestureTriggered(Qt::MouseButton button, const QPoint& screenPos);
    void gestureReleased(Qt::MouseButton button, const QPoint& screenPos);
    void globalWheel(int delta, const QPoint& screenPos);

private:
    bool m_hookInstalled = false;
    quint8 m_clients = 0;
    Modifier m_modifier = Modifier::Alt;
    std::function<bool()> m_testHook;
};

}  // namespace tessary
