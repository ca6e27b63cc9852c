#pragma once

// Frame ranges as the trim bar and the recording page hand them over
// ((first, last) pairs). Qt Test tables take them as a column type without a
// declaration of ours: Qt declares lists and pairs of its types itself (and
// a declaration after a first use of the type in a unit is an error).

#include <QList>
#include <QPair>

using Ranges = QList<QPair<int, int>>;
