/*
 * Gives managers with nothing to shut down an empty default.
 */
#include "core/manager.h"

namespace tessary {

Manager::~Manager() = default;

void Manager::shutdown() {}

}  // namespace tessary
