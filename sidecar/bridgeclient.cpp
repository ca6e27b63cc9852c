/*
 * Puts together one set of forwarding options and hands it, with each tool call, to the shared
 * forwarder.
 */
#include "sidecar/bridgeclient.h"

#include "sidecar/catalogue.h"

namespace tessary::sidecar {

bool yieldRetryFromValue(bool isSet, const QByteArray& value)
{
    // An empty value, "00" or "false" still leaves retrying on.
    return !(isSet && value == "0");
}

bool yieldRetryEnabled()
{
    static const bool sEnabled = yieldRetryFromValue(qEnvironmentVariableIsSet("TESSARY_MCP_YIELD_RETRY"),
                                                     qgetenv("TESSARY_MCP_YIELD_RETRY"));
    return sEnabled;
}

mcprpc::Forwarding forwarding()
{
    mcprpc::Forwarding how;
    // Stores the function, not its result, so a changed catalogue can still be picked up although
    // forwardToolCall keeps these options for the life of the process.
    how.catalogue = &catalogueTools;
    how.retryAfterYield = yieldRetryEnabled();
    return how;
}

QJsonObject forwardToolCall(const QString& name, const QJsonObject& arguments, const mcprpc::CancelToken* cancel)
{
    static const mcprpc::Forwarding sHow = forwarding();
    return mcprpc::forwardToolCall(name, arguments, sHow, cancel);
}

}  // namespace tessary::sidecar
