#pragma once

#include <QApplication>
#include <QPointer>

class QTranslator;

namespace tessary {

// The program's one QApplication: identity, developer instance, data folder,
// interface language and the effective (dark or light) theme.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // Data folder, logging, settings, language and theme, in that order.
    void initialize();

    static Application* instance();
    static bool isDevInstance();
    static QString dataPath();
    static bool looksLikeDevBuildPath(const QString& path);
    static bool isEffectiveDark();

    bool eventFilter(QObject* watched, QEvent* event) override;

public Q_SLOTS:
    void applyTheme();
    void onSystemColorSchemeChanged();
    void applyLanguage();
    // Rounded window corners are not something this desktop offers us.
    void applyWindowRounding(QWidget* window);

Q_SIGNALS:
    void effectiveThemeChanged(bool isDark);

private:
    QTranslator* m_appTranslator = nullptr;
    QTranslator* m_qtTranslator = nullptr;
    bool m_effectiveDark = true;
};

}  // namespace tessary
