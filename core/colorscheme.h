#pragma once

#include <QObject>

namespace tessary {

// The desktop's light/dark preference. Qt gained QStyleHints::colorScheme in
// 6.5 and setColorScheme in 6.8; on older Qt (Debian 12 ships 6.4) the desktop
// scheme is Unknown and setting one does nothing.
enum class ColorScheme { Unknown, Light, Dark };

class ColorSchemeAdapter : public QObject {
    Q_OBJECT
public:
    static ColorSchemeAdapter& instance();

    // What the style hints report now (Unknown where Qt cannot tell).
    ColorScheme systemScheme() const;
    // Asks the style hints for a scheme where Qt can.
    void setScheme(ColorScheme scheme);

    // Tests and platforms without a Qt API may feed the desktop's scheme.
    void overrideSystemScheme(ColorScheme scheme);

Q_SIGNALS:
    void systemSchemeChanged();

private:
    ColorSchemeAdapter();
    void connectStyleHints();

    ColorScheme m_override = ColorScheme::Unknown;
    bool m_hasOverride = false;
    bool m_connected = false;
};

}  // namespace tessary
