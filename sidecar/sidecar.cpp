/*
 * Fills the hooks of the shared session with thin forwarders that hold no state of their own.
 */
#include "sidecar/sidecar.h"

#include "core/logging.h"
#include "sidecar/bridgeclient.h"
#include "sidecar/catalogue.h"

namespace tessary::sidecar {

mcprpc::RpcSession::Hooks sessionHooks()
{
    mcprpc::RpcSession::Hooks h;
    h.tools = &catalogueTools;
    // The token is handed on by address, not copied, so the forwarding call looks at the same
    // token that the session passed in. The lambda captures nothing and can run on several workers
    // at once.
    h.toolCall = [](const QString& name, const QJsonObject& arguments, const mcprpc::CancelToken& cancel) {
        return forwardToolCall(name, arguments, &cancel);
    };
    h.resource = [](const QJsonObject& params, const QString& kind, const mcprpc::CancelToken& cancel) {
        return mcprpc::forwardRequest(kind, params, &cancel);
    };
    h.logInitialize = [](const QString& text) { qCInfo(txCore).noquote() << "MCP sidecar ·" << text; };
    return h;
}

}  // namespace tessary::sidecar
