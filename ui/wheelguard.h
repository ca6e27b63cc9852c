#pragma once

// The wheel over a scrollable page scrolls the page. A combo box, spin box or
// slider inside it takes the wheel only once it has the keyboard focus (a
// click or Tab gave it), so turning the wheel while reading a page never
// changes a setting on the way. One application-wide filter serves every page
// that asks for it; the page names its policy.

class QObject;
class QWidget;

namespace tessary::ui {

enum class WheelPolicy {
    // The focused control takes the wheel; any other scrolls the page.
    FocusedControlTakes,
    // The wheel always scrolls the page, focused control or not.
    PageAlwaysScrolls,
};

// Marks page (and everything inside it, also controls added later) with the
// policy. Value controls inside it that would take the focus by the wheel
// take it by click and Tab only.
void guardWheel(QWidget* page, WheelPolicy policy = WheelPolicy::FocusedControlTakes);

// A combo box, a spin box or a slider.
bool isWheelValueControl(const QObject* object);

}  // namespace tessary::ui
