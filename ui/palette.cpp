/*
 * Answers colour requests by role: c() picks a table row by the role's number and its dark or
 * light half by the current mode, while soft(), the overlays and borderStrong() derive their tints
 * from the same palettes. The contrast functions choose between two inks for a fill, and hex() and
 * rgba() turn a colour into style-sheet text. A widget that has written a colour into a style
 * sheet has to build the sheet again when the theme changes, which is what subscribeTheme() is
 * for. Two helpers size wrapped labels.
 */
#include "ui/palette.h"

#include "core/application.h"
#include "core/darkflag.h"

#include <QFontMetrics>
#include <QLabel>

#include <cmath>
#include <iterator>

namespace tessary::ui {

namespace {

struct RolePair {
    QColor dark;
    QColor light;
};

// Indexed by the role's number. The light palette has no overlay or glass
// surface: those roles borrow the sunken and raised light surfaces.
constexpr RolePair kRoles[] = {
    {Color::SurfaceBase, Light::SurfaceBase},        // 0 SurfaceBase
    {Color::SurfaceRaised, Light::SurfaceRaised},    // 1 SurfaceRaised
    {Color::SurfaceOverlay, Light::SurfaceSunken},   // 2 SurfaceOverlay
    {Color::SurfaceGlass, Light::SurfaceRaised},     // 3 SurfaceGlass
    {Color::Border, Light::Border},                  // 4 Border
    {Color::TextPrimary, Light::TextPrimary},        // 5 TextPrimary
    {Color::TextSecondary, Light::TextSecondary},    // 6 TextSecondary
    {Color::TextDisabled, Light::TextDisabled},      // 7 TextDisabled
    {Color::BrandPrimary, Light::BrandPrimary},      // 8 BrandPrimary
    {Color::BrandBright, Light::BrandHover},         // 9 BrandBright
    {Color::BrandOnBrand, Color::BrandOnBrand},      // 10 OnBrand
    {Color::DangerV2, Light::Danger},                // 11 Danger
    {Color::SuccessV2, Light::Success},              // 12 Success
    {Color::SuccessBright, Color::SuccessBright},    // 13 SuccessBright
    {Color::Warning, Light::Warning},                // 14 Warning
    {Color::Info, Light::Info},                      // 15 Info
    {Color::Ai, Light::Ai},                          // 16 Ai
    {Color::AiSoft, Light::AiSoft},                  // 17 AiSoft
    {Color::Record, Light::Record},                  // 18 Record
    {Color::RecordIdle, Light::RecordIdle},          // 19 RecordIdle
    {Color::AccentSoft, Light::AccentSoft},          // 20 AccentSoft
    {Color::AccentEdge, Light::AccentEdge},          // 21 AccentEdge
    {Color::SurfaceCanvas, Light::SurfaceCanvas},    // 22 SurfaceCanvas
    {Color::SurfaceSunken, Light::SurfaceSunken},    // 23 SurfaceSunken
    {Color::BorderSubtle, Light::BorderSubtle},      // 24 BorderSubtle
    {Color::SuccessSoft, Light::SuccessSoft},        // 25 SuccessSoft
    {Color::WarningSoft, Light::WarningSoft},        // 26 WarningSoft
    {Color::DangerSoft, Light::DangerSoft},          // 27 DangerSoft
    {Color::InfoSoft, Light::InfoSoft},              // 28 InfoSoft
};
// Checks the count only, not the order: a new role needs its row at the position of its number,
// because c() indexes by it.
static_assert(std::size(kRoles) == 29, "one row per role");

constexpr QColor kDarkInk{0x17, 0x14, 0x0f};
constexpr QColor kLightInk{0xff, 0xf8, 0xf0};

bool dark()
{
    return detail::darkFlag;
}

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// Undoes the sRGB transfer curve for a channel already scaled to 0..1. The straight branch covers
// byte values up to 10 (10/255 = 0.0392).
double linearChannel(double v)
{
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

QColor c(Role role)
{
    const int index = static_cast<int>(role);
    // A Role can be cast from an arbitrary int, so both ends are checked before indexing. The
    // fallback is the dark palette's text colour in either mode.
    if (index < 0 || index >= static_cast<int>(std::size(kRoles)))
        return Color::TextPrimary;
    return dark() ? kRoles[index].dark : kRoles[index].light;
}

QColor soft(Role role)
{
    switch (role) {
    case Role::BrandPrimary:
    case Role::BrandBright:
        return c(Role::AccentSoft);
    case Role::Danger:
        return c(Role::DangerSoft);
    case Role::Success:
        return c(Role::SuccessSoft);
    case Role::Warning:
        return c(Role::WarningSoft);
    case Role::Info:
        return c(Role::InfoSoft);
    case Role::Ai:
        return c(Role::AiSoft);
    default:
        // The alpha is replaced, not scaled: BorderSubtle goes in at 18 and comes out at 36.
        return withAlpha(c(role), 36);
    }
}

QColor hoverOverlay()
{
    return withAlpha(dark() ? Color::BorderSubtle : Light::BorderSubtle, 15);
}

QColor activeOverlay()
{
    return withAlpha(dark() ? Color::BorderSubtle : Light::BorderSubtle, 26);
}

QColor borderStrong()
{
    // Moves the edge away from the surface in both modes: brighter on dark (value 58 to about 75),
    // darker on light (228 to about 204).
    return dark() ? Color::Border.lighter(130) : Light::Border.darker(112);
}

// Ignores the base's own alpha. A channel of 255 at alpha 15 over 30 gives 255 * 0.059 + 30 *
// 0.941, rounded to 43.
QColor blendOver(const QColor& base, const QColor& overlay)
{
    const double a = overlay.alphaF();
    const auto mix = [a](int over, int under) {
        return static_cast<int>(std::lround(over * a + under * (1.0 - a)));
    };
    return QColor(mix(overlay.red(), base.red()), mix(overlay.green(), base.green()),
                  mix(overlay.blue(), base.blue()));
}

QColor onSolidText()
{
    return kLightInk;
}

double relativeLuminance(const QColor& color)
{
    return 0.2126 * linearChannel(color.red() / 255.0)
         + 0.7152 * linearChannel(color.green() / 255.0)
         + 0.0722 * linearChannel(color.blue() / 255.0);
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The larger value goes on top, so the argument order does not matter; the 0.05 keeps the
    // divisor above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// On the default brand fill the dark ink scores about 5.3 and the light ink about 3.3, so this
// answers dark where onSolidText() stays light.
QColor onBrandText(const QColor& fill)
{
    return contrastRatio(kDarkInk, fill) >= contrastRatio(kLightInk, fill) ? kDarkInk : kLightInk;
}

QString hex(const QColor& color)
{
    return color.name();
}

QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha() / 255.0, 0, 'f', 3);
}

void subscribeTheme(QObject* context, std::function<void()> refresh)
{
    Application* app = Application::instance();
    if (!context || !refresh || !app)
        return;
    // The context is the receiver, so Qt drops the connection when it is destroyed and the
    // callback may capture it. Subscribing twice refreshes twice.
    QObject::connect(app, &Application::effectiveThemeChanged, context,
                     [refresh = std::move(refresh)](bool) { refresh(); });
}

void fitWrappedLabelToWidth(QLabel* label, int width)
{
    if (!label || width < 1)
        return;
    label->setFixedWidth(width);
    int height = label->heightForWidth(width);
    // Taken when the label reports no height for this width.
    if (height < 1)
        height = label->sizeHint().height();
    label->setMinimumHeight(height);
}

void fitWrappedLabel(QLabel* label, int chars)
{
    if (!label)
        return;
    const QFontMetrics metrics(label->font());
    // 40 characters at 7 px per zero ask for 280 px; a count below 1 ends in the callee's width
    // check.
    fitWrappedLabelToWidth(label, chars * metrics.horizontalAdvance(QLatin1Char('0')));
}

}  // namespace tessary::ui
