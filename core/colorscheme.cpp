/*
 * Reads and sets the desktop's light/dark scheme through Qt's style hints. An override, once fed
 * in, wins over the hints in systemScheme() and is never dropped again. Changes from either source
 * come out as the one signal systemSchemeChanged.
 */
#include "core/colorscheme.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace tessary {

ColorSchemeAdapter& ColorSchemeAdapter::instance()
{
    static ColorSchemeAdapter sAdapter;
    // Tried on every call, since the first may come before the QGuiApplication exists; m_connected
    // keeps it to one connection.
    sAdapter.connectStyleHints();
    return sAdapter;
}

ColorSchemeAdapter::ColorSchemeAdapter() = default;

void ColorSchemeAdapter::connectStyleHints()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (m_connected || !qGuiApp)
        return;
    m_connected = true;
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            &ColorSchemeAdapter::systemSchemeChanged);
#endif
}

ColorScheme ColorSchemeAdapter::systemScheme() const
{
    if (m_hasOverride)
        return m_override;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (qGuiApp) {
        switch (QGuiApplication::styleHints()->colorScheme()) {
        case Qt::ColorScheme::Light: return ColorScheme::Light;
        case Qt::ColorScheme::Dark: return ColorScheme::Dark;
        default: return ColorScheme::Unknown;
        }
    }
#endif
    return ColorScheme::Unknown;
}

void ColorSchemeAdapter::setScheme(ColorScheme scheme)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (qGuiApp) {
        Qt::ColorScheme qs = Qt::ColorScheme::Unknown;
        if (scheme == ColorScheme::Light)
            qs = Qt::ColorScheme::Light;
        else if (scheme == ColorScheme::Dark)
            qs = Qt::ColorScheme::Dark;
        // Unknown is passed on too: it hands the choice back to the desktop.
        QGuiApplication::styleHints()->setColorScheme(qs);
    }
#else
    Q_UNUSED(scheme)
#endif
}

void ColorSchemeAdapter::overrideSystemScheme(ColorScheme scheme)
{
    // The first override counts as a change even when it equals m_override's initial Unknown.
    const bool changed = !m_hasOverride || m_override != scheme;
    m_hasOverride = true;
    m_override = scheme;
    if (changed)
        Q_EMIT systemSchemeChanged();
}

}  // namespace tessary
