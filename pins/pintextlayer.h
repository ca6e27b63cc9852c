#pragma once

// The pin's text layer uses the shared text-layer geometry under its own name.

#include "capture/textlayer.h"

namespace tessary {
namespace pintext = textlayer;
}  // namespace tessary
