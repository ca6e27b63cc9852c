#pragma once

// The application object the kit widgets subscribe to, and theme switching
// for tests of widget kit II.

#include "core/application.h"
#include "core/configmanager.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace tessary::test {

class KitApp {
public:
    explicit KitApp(const char* name)
    {
        qstrncpy(m_arg0, name, sizeof m_arg0);
        m_app = std::make_unique<Application>(m_argc, m_argv);
        m_app->initialize();
        // The program's own texts, so tests read them as written in the code.
        ConfigManager::instance().setLanguage(QStringLiteral("zh_CN"));
        setDark(true);
    }
    ~KitApp() { m_app.reset(); }

    static void setDark(bool dark)
    {
        ConfigManager::instance().setTheme(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }

private:
    int m_argc = 1;
    char m_arg0[32] = {};
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
};

// The widget rendered as it is on screen (style sheets included), at 1x.
inline QImage render(QWidget* w)
{
    w->ensurePolished();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace tessary::test
