#pragma once

// The two palettes of the interface and the colour roles read through them.
// Every lookup reads the process-wide dark/light switch (core/darkflag.h) at
// the moment of the call; nothing here caches a colour.

#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QObject;

namespace tessary::ui {

// Dark palette.
namespace Color {
inline constexpr QColor SurfaceCanvas{0x17, 0x14, 0x0f};
inline constexpr QColor SurfaceBase{0x1e, 0x1a, 0x14};
inline constexpr QColor SurfaceRaised{0x26, 0x22, 0x1a};
inline constexpr QColor SurfaceOverlay{0x2f, 0x2a, 0x21};
inline constexpr QColor SurfaceGlass{0x2c, 0x28, 0x20};
inline constexpr QColor SurfaceSunken{0x13, 0x10, 0x09};
inline constexpr QColor Border{0x3a, 0x34, 0x2a};
inline constexpr QColor BorderSubtle{0xff, 0xf8, 0xeb, 18};
inline constexpr QColor TextPrimary{0xf0, 0xeb, 0xe3};
inline constexpr QColor TextSecondary{0xb5, 0xac, 0x9c};
inline constexpr QColor TextDisabled{0x58, 0x51, 0x3f};
inline constexpr QColor BrandPrimary{0xc7, 0x75, 0x2c};
inline constexpr QColor BrandBright{0xff, 0x9f, 0x45};
inline constexpr QColor BrandOnBrand{0xff, 0xf8, 0xf0};
inline constexpr QColor DangerV2{0xe5, 0x48, 0x4d};
inline constexpr QColor SuccessV2{0x3f, 0xbf, 0x56};
inline constexpr QColor SuccessBright{0x37, 0xb3, 0x4a};
inline constexpr QColor Warning{0xe0, 0xa0, 0x30};
inline constexpr QColor Info{0x6e, 0x9b, 0xc4};
inline constexpr QColor Ai{0xb9, 0x8b, 0xe0};
inline constexpr QColor Record{0xff, 0x44, 0x38};
inline constexpr QColor RecordIdle{0x8c, 0x83, 0x78};
inline constexpr QColor AccentSoft{0xff, 0x92, 0x27, 36};
inline constexpr QColor AccentEdge{0xff, 0x92, 0x27, 97};
inline constexpr QColor DangerSoft{0xe5, 0x48, 0x4d, 36};
inline constexpr QColor SuccessSoft{0x3f, 0xbf, 0x56, 36};
inline constexpr QColor WarningSoft{0xe0, 0xa0, 0x30, 36};
inline constexpr QColor InfoSoft{0x6e, 0x9b, 0xc4, 36};
inline constexpr QColor AiSoft{0xb9, 0x8b, 0xe0, 41};
// Serves both modes.
inline constexpr QColor ScrimWeak{0x00, 0x00, 0x00, 36};
// A faint warm outline, drawn as a 1 px pen.
inline constexpr QColor WarmEdge{0xff, 0xf8, 0xeb, 41};
}  // namespace Color

// Light palette. In light mode the soft tints are opaque pastels.
namespace Light {
inline constexpr QColor SurfaceCanvas{0xf6, 0xf3, 0xee};
inline constexpr QColor SurfaceBase{0xff, 0xff, 0xff};
inline constexpr QColor SurfaceRaised{0xff, 0xff, 0xff};
inline constexpr QColor SurfaceSunken{0xf1, 0xed, 0xe6};
inline constexpr QColor Border{0xe4, 0xdf, 0xd6};
inline constexpr QColor BorderSubtle{0x1c, 0x18, 0x14, 18};
inline constexpr QColor TextPrimary{0x1c, 0x18, 0x14};
inline constexpr QColor TextSecondary{0x6b, 0x62, 0x55};
inline constexpr QColor TextDisabled{0xb8, 0xb0, 0xa2};
inline constexpr QColor BrandPrimary{0xc7, 0x75, 0x2c};
inline constexpr QColor BrandHover{0xd9, 0x85, 0x2f};
inline constexpr QColor BrandTint{0xfb, 0xf0, 0xe5};
inline constexpr QColor Danger{0xc0, 0x29, 0x2e};
inline constexpr QColor Success{0x16, 0x7c, 0x3c};
inline constexpr QColor Warning{0xa9, 0x66, 0x08};
inline constexpr QColor Info{0x35, 0x61, 0x8e};
inline constexpr QColor Ai{0x7a, 0x4c, 0xa8};
inline constexpr QColor Record{0xd8, 0x34, 0x2a};
inline constexpr QColor RecordIdle{0x9b, 0x91, 0x84};
inline constexpr QColor AccentSoft{0xff, 0xf2, 0xe2};
inline constexpr QColor AccentEdge{0xd6, 0x6a, 0x08, 82};
inline constexpr QColor DangerSoft{0xfb, 0xea, 0xea};
inline constexpr QColor SuccessSoft{0xe6, 0xf4, 0xea};
inline constexpr QColor WarningSoft{0xfd, 0xf3, 0xe0};
inline constexpr QColor InfoSoft{0xe9, 0xf0, 0xf7};
inline constexpr QColor AiSoft{0xf3, 0xeb, 0xfa};
}  // namespace Light

// Shadow base colours; the painter that uses them applies its own alpha.
namespace Elevation {
inline constexpr QColor LightShadowRgb{0x1c, 0x18, 0x14};
inline constexpr QColor DarkShadowRgb{0x00, 0x00, 0x00};
}  // namespace Elevation

// White and black of the annotation colour swatches and plates.
namespace Anno {
inline constexpr QColor White{0xff, 0xff, 0xff};
inline constexpr QColor Black{0x1a, 0x1a, 0x1a};
}  // namespace Anno

// Colour roles. The numbers are fixed (stored and passed around as ints).
enum class Role : int {
    SurfaceBase = 0,
    SurfaceRaised = 1,
    SurfaceOverlay = 2,
    SurfaceGlass = 3,
    Border = 4,
    TextPrimary = 5,
    TextSecondary = 6,
    TextDisabled = 7,
    BrandPrimary = 8,
    BrandBright = 9,
    OnBrand = 10,
    Danger = 11,
    Success = 12,
    SuccessBright = 13,
    Warning = 14,
    Info = 15,
    Ai = 16,
    AiSoft = 17,
    Record = 18,
    RecordIdle = 19,
    AccentSoft = 20,
    AccentEdge = 21,
    SurfaceCanvas = 22,
    SurfaceSunken = 23,
    BorderSubtle = 24,
    SuccessSoft = 25,
    WarningSoft = 26,
    DangerSoft = 27,
    InfoSoft = 28,
};

// The role's colour in the current mode; a value outside the roles answers #f0ebe3.
QColor c(Role role);
// Soft tint of a role: the palette's soft constant where one exists, else the
// role's colour at alpha 36.
QColor soft(Role role);
QColor hoverOverlay();
QColor activeOverlay();
QColor borderStrong();
// The overlay composited onto the base by the overlay's alpha; always opaque.
QColor blendOver(const QColor& base, const QColor& overlay);
// Text on solid brand, danger and success fills: always the light ink.
QColor onSolidText();
// The ink (#17140f or #fff8f0) with the better WCAG contrast on the fill;
// a tie goes to the dark ink.
QColor onBrandText(const QColor& fill = Color::BrandPrimary);
// WCAG 2.0 relative luminance and contrast ratio, behind onBrandText.
double relativeLuminance(const QColor& color);
double contrastRatio(const QColor& a, const QColor& b);
// "rgba(r,g,b,a)" with the alpha as a fraction with three decimals.
QString rgba(const QColor& color);
// "#rrggbb" in lower case, alpha dropped: how style sheets write a colour.
QString hex(const QColor& color);

// Calls `refresh` on every later change of the effective theme for as long as
// `context` lives. Not called now; nothing happens before the application exists.
void subscribeTheme(QObject* context, std::function<void()> refresh);

// Sizes a word-wrapped label: fixed width, minimum height for that width.
void fitWrappedLabelToWidth(QLabel* label, int width);
void fitWrappedLabel(QLabel* label, int chars);

}  // namespace tessary::ui
