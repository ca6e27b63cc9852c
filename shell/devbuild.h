#pragma once

namespace tessary::shell {

// A developer build: TESSARY_DEV set and not empty, or the program runs from
// a build folder.
bool isDevBuild();

}  // namespace tessary::shell
