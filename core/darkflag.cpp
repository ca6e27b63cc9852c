#include "core/darkflag.h"

namespace tessary::ui::detail {
// Dark until the application first applies the theme.
bool darkFlag = true;
}
