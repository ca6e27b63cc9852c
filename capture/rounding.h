#pragma once

#include <cmath>

namespace tessary::capture {

// Device-pixel sizes and offsets: halves round away from zero.
inline int roundAway(double v)
{
    return static_cast<int>(std::lround(v));
}

}  // namespace tessary::capture
