#pragma once

// The program's application object for a test, made from the test's own
// name as main() makes it from the command line.

#include "core/application.h"
#include "core/configmanager.h"

#include <QString>

#include <memory>

namespace tessary::test {

class AppHost {
public:
    explicit AppHost(const char* name) { qstrncpy(m_arg0, name, sizeof m_arg0); }

    // Makes and sets up the application; a language given is set, so the
    // test reads the texts it expects whatever the session's locale.
    void start(const QString& language = QString())
    {
        m_app = std::make_unique<Application>(m_argc, m_argv);
        m_app->initialize();
        if (!language.isEmpty())
            ConfigManager::instance().setLanguage(language);
    }

    Application* app() const { return m_app.get(); }
    void stop() { m_app.reset(); }

private:
    int m_argc = 1;
    char m_arg0[32] = {};
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
};

}  // namespace tessary::test
