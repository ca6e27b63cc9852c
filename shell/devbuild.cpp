/*
 * Decides whether the process is a developer instance from TESSARY_DEV and the executable's path,
 * with identity applying the rule.
 */
#include "shell/devbuild.h"

#include "core/identity.h"

#include <QtGlobal>

namespace tessary::shell {

bool isDevBuild()
{
    return identity::resolvesToDevInstance(qgetenv("TESSARY_DEV"),
                                           qEnvironmentVariableIsSet("TESSARY_DEV"),
                                           identity::executablePath());
}

}  // namespace tessary::shell
