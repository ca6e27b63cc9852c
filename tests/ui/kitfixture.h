#pragma once

// The application object the kit widgets subscribe to, and theme switching
// for tests of widget kit II.

#include "core/application.h"
#include "core/configmanager.h"
#include "core/darkflag.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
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

// The palette's dark flag set for one scope, and put back after it.
struct DarkMode {
    explicit DarkMode(bool dark) : saved(ui::detail::darkFlag) { ui::detail::darkFlag = dark; }
    ~DarkMode() { ui::detail::darkFlag = saved; }
    bool saved;
};

// The ink of a drawn icon: the colour of its first fully opaque pixel.
inline QColor iconInk(const QPixmap& pixmap)
{
    const QImage img = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) == 255)
                return QColor(img.pixel(x, y));
    return {};
}

inline QColor iconInk(const QIcon& icon)
{
    return iconInk(icon.pixmap(QSize(32, 32)));
}

}  // namespace tessary::test
