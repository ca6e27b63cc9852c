#pragma once

// For tests that run the whole tray program in-process: the application
// object, the single-instance lock held, and the tray brought up as a
// silent start at login brings it up.

#include "app/bringup.h"
#include "app/startupoptions.h"
#include "core/configmanager.h"
#include "core/singleinstance.h"
#include "tests/support/apphost.h"

#include <QString>

#include <memory>

namespace tessary::test {

class TrayHost {
public:
    explicit TrayHost(const char* name) : m_host(name) {}

    // Makes and sets up the application with the hub kept hidden at start;
    // false when another instance holds the lock.
    bool start()
    {
        m_host.start();
        ConfigManager::instance().setMinimizeToTrayOnStart(true);
        m_lock = std::make_unique<SingleInstance>();
        return m_lock->tryAcquire(QString());
    }

    void bringUp()
    {
        StartupOptions options;
        options.silent = true;
        bringUpTray(options, *m_lock);
    }

    Application* app() const { return m_host.app(); }
    void stop() { m_host.stop(); }

private:
    AppHost m_host;
    std::unique_ptr<SingleInstance> m_lock;
};

}  // namespace tessary::test
