/*
 * Builds style-sheet text for the current or a requested mode. QssTemplate swaps @name@ tokens for
 * colours and sizes read at the moment of filling, and scrollBarQss() is built that way. The arrow
 * sheets need image files, so the chevron functions draw each variant once, keep it in the icon
 * cache and return its path; the up chevron is the down one mirrored. The results are plain
 * strings that do not follow a later theme change, so callers have to ask again.
 */
#include "ui/qsstemplate.h"

#include "core/application.h"
#include "core/filetypes.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTransform>

namespace tessary::ui {

namespace {

QColor alpha(QColor color, int a)
{
    color.setAlpha(a);
    return color;
}

QString number(int n)
{
    return QString::number(n);
}

// A placeholder and the function that computes its value. Storing functions instead of strings
// lets the static table answer in whatever mode is current when a sheet is filled. The closing @
// keeps @border@ from matching inside @borderSubtle@.
struct Token {
    const char* name;
    QString (*value)();
};

// The vocabulary, in the order of replacement.
const Token kTokens[] = {
    {"@surfaceCanvas@", [] { return hex(c(Role::SurfaceCanvas)); }},
    {"@surfaceBase@", [] { return hex(c(Role::SurfaceBase)); }},
    {"@surfaceRaised@", [] { return hex(c(Role::SurfaceRaised)); }},
    {"@surfaceOverlay@", [] { return hex(c(Role::SurfaceOverlay)); }},
    {"@surfaceSunken@", [] { return hex(c(Role::SurfaceSunken)); }},
    {"@surfaceGlass@", [] { return hex(c(Role::SurfaceGlass)); }},
    {"@border@", [] { return hex(c(Role::Border)); }},
    {"@borderSubtle@", [] { return rgba(c(Role::BorderSubtle)); }},
    {"@borderStrong@", [] { return hex(borderStrong()); }},
    {"@textPrimary@", [] { return hex(c(Role::TextPrimary)); }},
    {"@textSecondary@", [] { return hex(c(Role::TextSecondary)); }},
    {"@textDisabled@", [] { return hex(c(Role::TextDisabled)); }},
    {"@brandPrimary@", [] { return hex(c(Role::BrandPrimary)); }},
    {"@brandBright@", [] { return hex(c(Role::BrandBright)); }},
    {"@onBrand@", [] { return hex(onSolidText()); }},
    {"@onBrandStrong@", [] { return hex(onBrandText(c(Role::BrandPrimary))); }},
    {"@accentSoft@", [] { return rgba(c(Role::AccentSoft)); }},
    {"@accentEdge@", [] { return rgba(c(Role::AccentEdge)); }},
    {"@danger@", [] { return hex(c(Role::Danger)); }},
    {"@dangerSoft@", [] { return rgba(soft(Role::Danger)); }},
    {"@dangerSoftHover@", [] { return rgba(alpha(c(Role::Danger), 72)); }},
    {"@success@", [] { return hex(c(Role::Success)); }},
    {"@successSoft@", [] { return rgba(soft(Role::Success)); }},
    {"@warning@", [] { return hex(c(Role::Warning)); }},
    {"@warningSoft@", [] { return rgba(soft(Role::Warning)); }},
    {"@warningEdge@", [] { return rgba(alpha(c(Role::Warning), 110)); }},
    {"@info@", [] { return hex(c(Role::Info)); }},
    {"@infoSoft@", [] { return rgba(soft(Role::Info)); }},
    {"@ai@", [] { return hex(c(Role::Ai)); }},
    {"@aiSoft@", [] { return rgba(c(Role::AiSoft)); }},
    {"@record@", [] { return hex(c(Role::Record)); }},
    {"@hoverOverlay@", [] { return rgba(hoverOverlay()); }},
    {"@activeOverlay@", [] { return rgba(activeOverlay()); }},
    {"@scrimWeak@", [] { return rgba(Color::ScrimWeak); }},
    {"@radiusSm@", [] { return number(4); }},
    {"@radiusControl@", [] { return number(6); }},
    {"@radiusCard@", [] { return number(8); }},
    {"@radiusPanel@", [] { return number(12); }},
    {"@radiusDialog@", [] { return number(16); }},
    {"@radiusPill@", [] { return number(14); }},
    {"@radiusRound@", [] { return number(999); }},
    {"@fontCaption@", [] { return number(11); }},
    {"@fontSmall@", [] { return number(12); }},
    {"@fontBody@", [] { return number(13); }},
    {"@fontMedium@", [] { return number(14); }},
    {"@fontTitle@", [] { return number(16); }},
    {"@fontHeadline@", [] { return number(20); }},
    {"@fontDisplay@", [] { return number(24); }},
    {"@spaceXs@", [] { return number(4); }},
    {"@spaceSm@", [] { return number(8); }},
    {"@spaceMd@", [] { return number(12); }},
    {"@spaceLg@", [] { return number(16); }},
    {"@spaceXl@", [] { return number(24); }},
};

// An explicit choice wins; without one the application's effective mode decides.
bool modeIsDark(std::optional<bool> dark)
{
    return dark.has_value() ? *dark : Application::isEffectiveDark();
}

QString chevronPath(const char* stem, bool dark, bool dim)
{
    return IconFactory::cacheFile(QLatin1String(stem) + (dim ? QStringLiteral("_dim") : QString())
                                  + QLatin1Char('_') + (dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                  + QStringLiteral("@56.png"));
}

// Written whole, so a write cut short (a full disk) never leaves a file
// that later runs would take as finished.
void saveAtomically(const QImage& image, const QString& path)
{
    // The folder may not exist yet on a first run; mkpath does nothing when it does.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeImageWhole(image, path);
}

// The quotes keep a path with spaces or brackets in one piece.
QString url(const QString& path)
{
    return QStringLiteral("url(\"%1\")").arg(path);
}

}  // namespace

// Replaces every occurrence of each known token and leaves unknown ones in the text. The tokens
// are used up, so a second call after a theme change finds nothing to replace: start from a fresh
// template. The returned reference points into this object and must not outlive it.
QString& QssTemplate::fillTokens()
{
    for (const Token& token : kTokens) {
        const QLatin1String name(token.name);
        // Computed only for tokens the sheet contains.
        if (m_text.contains(name))
            m_text.replace(name, token.value());
    }
    return m_text;
}

QString chevronDownAsset(std::optional<bool> dark, bool dim)
{
    const bool isDark = modeIsDark(dark);
    const QString path = chevronPath("_chevron", isDark, dim);
    if (QFileInfo::exists(path))
        return path;
    // Read straight from the two palettes and not through c(), because the requested mode may
    // differ from the current one.
    const QColor color = isDark ? (dim ? Color::TextDisabled : Color::TextSecondary)
                                : (dim ? Light::TextDisabled : Light::TextSecondary);
    const QPixmap pixmap = IconFactory::make(IconFactory::Kind::ChevronDown, color, 56)
                               .pixmap(QSize(56, 56), QIcon::Normal, QIcon::Off);
    // The path is returned whether or not the write succeeded. As existence is tested on each
    // call, a failed write is tried again next time.
    saveAtomically(pixmap.toImage(), path);
    return path;
}

QString chevronUpAsset(std::optional<bool> dark, bool dim)
{
    const bool isDark = modeIsDark(dark);
    const QString path = chevronPath("_chevron_up", isDark, dim);
    if (QFileInfo::exists(path))
        return path;
    QImage down;
    // Asking for the down chevron also creates it when needed. If it cannot be loaded, the up path
    // is returned with no file behind it, and a later call tries again.
    if (!down.load(chevronDownAsset(isDark, dim)))
        return path;
    // Scaling by -1 vertically mirrors the picture. QImage::transformed() adjusts for the shift
    // itself, so the result keeps its size and needs no translation.
    const QImage up = down.transformed(QTransform::fromScale(1, -1), Qt::SmoothTransformation);
    saveAtomically(up, path);
    return path;
}

QString comboArrowQss(const QString& selector, std::optional<bool> dark)
{
    // The selector should be a single one: in "A, B" the ::drop-down part would attach to B alone.
    const QString s = selector.isEmpty() ? QStringLiteral("QComboBox") : selector;
    const QString down = chevronDownAsset(modeIsDark(dark), false);
    // The multi-argument arg() fills all places in one pass, so a percent sign in the selector or
    // path is not taken for another placeholder.
    return QStringLiteral("%1::drop-down { border: none; width: 18px; }\n"
                          "%1::down-arrow { image: %2; width: 12px; height: 12px; }\n")
        .arg(s, url(down));
}

QString sortIndicatorQss(const QString& selector, std::optional<bool> dark)
{
    // Resolved once and passed on, so both arrows come from the same mode. Unlike the combo and
    // spin versions, an empty selector gets no default here.
    const bool isDark = modeIsDark(dark);
    const QString down = chevronDownAsset(isDark, false);
    const QString up = chevronUpAsset(isDark, false);
    return QStringLiteral("%1::down-arrow { image: %2; width: 10px; height: 10px; "
                          "subcontrol-origin: padding; subcontrol-position: center right; }\n"
                          "%1::up-arrow { image: %3; width: 10px; height: 10px; "
                          "subcontrol-origin: padding; subcontrol-position: center right; }\n")
        .arg(selector, url(down), url(up));
}

QString spinArrowQss(const QString& selector, std::optional<bool> dark)
{
    const QString s = selector.isEmpty() ? QStringLiteral("QAbstractSpinBox") : selector;
    const bool isDark = modeIsDark(dark);
    // The same tint as hoverOverlay(), built by hand because that function knows only the current
    // mode. In dark mode it is written as rgba(255,248,235,0.059).
    QColor hover = isDark ? Color::BorderSubtle : Light::BorderSubtle;
    hover.setAlpha(15);
    const QString up = chevronUpAsset(isDark, false);
    const QString down = chevronDownAsset(isDark, false);
    // The dim pair serves a disabled box and the :off state, which Qt sets on an arrow when the
    // value has reached that end of its range.
    const QString upDim = chevronUpAsset(isDark, true);
    const QString downDim = chevronDownAsset(isDark, true);
    // The 24 px padding keeps the text clear of the buttons, which take 20 px plus a 2 px margin.
    return QStringLiteral(
               "%1 { padding-right: 24px; }\n"
               "%1::up-button, %1::down-button { subcontrol-origin: border; border: none; "
               "background: transparent; width: 20px; margin-right: 2px; }\n"
               "%1::up-button { subcontrol-position: top right; margin-top: 2px; }\n"
               "%1::down-button { subcontrol-position: bottom right; margin-bottom: 2px; }\n"
               "%1::up-button:hover, %1::down-button:hover { background: %2; border-radius: 4px; }\n"
               "%1::up-arrow { image: %3; width: 10px; height: 10px; }\n"
               "%1::down-arrow { image: %4; width: 10px; height: 10px; }\n"
               "%1::up-arrow:off, %1::up-arrow:disabled { image: %5; }\n"
               "%1::down-arrow:off, %1::down-arrow:disabled { image: %6; }\n")
        .arg(s, rgba(hover), url(up), url(down), url(upDim), url(downDim));
}

// Takes no mode argument, since the tokens read the current one. The handle's 2 px margins leave 6
// px visible in the 10 px bar, and the zero-sized line controls remove the arrow buttons.
QString scrollBarQss()
{
    QssTemplate sheet(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; border: none; }\n"
        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; border: none; }\n"
        "QScrollBar::handle:vertical { background: @textSecondary@; border-radius: @radiusSm@px; "
        "min-height: 32px; margin: 2px; }\n"
        "QScrollBar::handle:horizontal { background: @textSecondary@; border-radius: @radiusSm@px; "
        "min-width: 32px; margin: 2px; }\n"
        "QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { "
        "background: @textPrimary@; }\n"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical, "
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { "
        "width: 0px; height: 0px; background: none; border: none; }\n"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical, "
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }\n");
    // Returned by value, so the text is copied out before the local template is destroyed.
    return sheet.fillTokens();
}

}  // namespace tessary::ui
