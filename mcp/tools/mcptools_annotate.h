#pragma once

// The declaration of "annotate_image", registered last by the capture
// family.

#include "mcp/mcptooldispatcher.h"

namespace tessary::mcptools {

ToolSpec annotateImageToolSpec();

}  // namespace tessary::mcptools
