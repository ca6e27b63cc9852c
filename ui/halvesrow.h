#pragma once

// A line of controls in two groups: side by side while the line is wide
// enough for both (the first at the start, the second at the end), else the
// second under the first. A translated line can need more than a narrow
// window has; wrapping keeps every text whole.

#include <Qt>

class QHBoxLayout;
class QWidget;

namespace tessary::ui {

struct HalvesRow {
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    // Put the controls here.
    QHBoxLayout* firstRow = nullptr;
    QHBoxLayout* secondRow = nullptr;
};

// Lays holder out so (holder takes the layout; its margins are holder's
// layout's to set afterwards). `under` places the second group when it wraps.
HalvesRow splitInHalves(QWidget* holder, int spacing, Qt::Alignment under);

}  // namespace tessary::ui
