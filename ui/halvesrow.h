#pragma once

// A line of controls in two groups: side by side while the line is wide
// enough for both (the first at the start, the second at the end), else the
// second under the first. A translated line can need more than a narrow
// window has; wrapping keeps every text whole.

#include <Qt>

#include <functional>

class QBoxLayout;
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

// The same for a line already made: `line`, holder's layout, holds two items
// (the first at index 0, the second at 1). They stay side by side while the
// holder leaves the first the width firstNeeds() answers (by default the
// first's minimum) beside the second's preferred width.
void besideOrUnder(QWidget* holder, QBoxLayout* line, Qt::Alignment under, std::function<int()> firstNeeds = {});

}  // namespace tessary::ui
