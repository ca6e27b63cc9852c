// A service's answer to the model-list request (GET …/models): the ids, the
// limits some services report beside them, the chat-model filter over the
// ids, and the overflow test over an error body. The first byte picks the
// HTTP status the overflow test sees (400, 413, 422 or 500); the rest is the body.

#include "ai/aispec.h"
#include "ai/modellist.h"
#include "fuzz/fuzzsupport.h"

#include <QSet>

using namespace tessary;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int kStatuses[] = {400, 413, 422, 500};
    int status = 0;
    QByteArray body;
    if (!fuzz::statusAndBody(data, size, kStatuses, &status, &body))
        return 0;
    const aiprofile::Rules& rules = aiprofile::Spec::instance().rules;

    const QStringList ids = aiprofile::parseModelIds(body);
    const aiprofile::CleanedModels cleaned = aiprofile::cleanFetchedModels(ids, rules);
    TESSARY_FUZZ_CHECK(cleaned.dropped == cleaned.droppedModels.size());
    // Offered and set apart: every distinct id, trimmed, once; the chat
    // filter holds unless it would leave nothing to offer.
    QSet<QString> known;
    for (const QString& id : ids)
        if (!id.trimmed().isEmpty())
            known.insert(id.trimmed());
    const QStringList both = cleaned.models + cleaned.droppedModels;
    TESSARY_FUZZ_CHECK(QSet<QString>(both.cbegin(), both.cend()) == known);
    TESSARY_FUZZ_CHECK(both.size() == known.size());
    if (cleaned.dropped > 0)
        for (const QString& id : cleaned.models)
            TESSARY_FUZZ_CHECK(aiprofile::isChatModelId(id, rules));
    for (const auto& entry : aiprofile::parseModelLimits(body, rules)) {
        TESSARY_FUZZ_CHECK(!entry.second.contextWindow || *entry.second.contextWindow >= 1);
        TESSARY_FUZZ_CHECK(!entry.second.maxOutput || *entry.second.maxOutput >= 1);
    }
    aiprofile::isContextOverflow(status, QString::fromUtf8(body), rules);
    return 0;
}
