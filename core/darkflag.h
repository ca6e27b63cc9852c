#pragma once

// The process-wide dark/light switch every palette lookup of the widget kit
// reads. It lives below the kit so the application object can write it; only
// Application::applyTheme does, right before announcing a theme change.
namespace tessary::ui::detail {
extern bool darkFlag;
}
