#pragma once

// For tests that run the whole tray program in-process: the application
// object made from the test's own name, the single-instance lock held, and
// the tray brought up as a silent start at login brings it up.

#include "app/bringup.h"
#include "app/startupoptions.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/singleinstance.h"

#include <QString>

#include <memory>

namespace tessary::test {

class TrayHost {
public:
    explicit TrayHost(const char* name) { qstrncpy(m_arg0, name, sizeof m_arg0); }

    // Makes and sets up the application with the hub kept hidden at start;
    // false when another instance holds the lock.
    bool start()
    {
        m_app = std::make_unique<Application>(m_argc, m_argv);
        m_app->initialize();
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

    Application* app() const { return m_app.get(); }
    void stop() { m_app.reset(); }

private:
    int m_argc = 1;
    char m_arg0[32] = {};
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
    std::unique_ptr<SingleInstance> m_lock;
};

}  // namespace tessary::test
