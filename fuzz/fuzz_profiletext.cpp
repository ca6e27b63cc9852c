// Shared AI profile text, single or bundle, as pasted by the user: the
// reader and the import built on it. What the reader accepts must survive
// being written in our canonical form and read again.

#include "ai/aiprofileshare.h"
#include "ai/profiletext.h"
#include "fuzz/fuzzsupport.h"

using namespace tessary;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, aiprofile::kMaxProfileTextChars + 1);
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const aiprofile::ParseResult result = aiprofile::parseProfiles(text, QStringLiteral("fallback-model"));
    if (result.ok) {
        TESSARY_FUZZ_CHECK(!result.ok->profiles.isEmpty());
        TESSARY_FUZZ_CHECK(result.ok->profiles.size() <= aiprofile::kMaxBundleProfiles);
        result.ok->toJson();
        for (const aiprofile::ParsedProfile& p : result.ok->profiles) {
            const QString again = aiprofile::toProfile(p.name, p.protocol, p.baseUrl, p.apiKey, p.model);
            const aiprofile::ParseResult back = aiprofile::parseProfiles(again, QStringLiteral("other"));
            TESSARY_FUZZ_CHECK(back.ok && back.ok->profiles.size() == 1);
            const aiprofile::ParsedProfile& q = back.ok->profiles.first();
            TESSARY_FUZZ_CHECK(q.name == p.name && q.protocol == p.protocol && q.baseUrl == p.baseUrl &&
                               q.apiKey == p.apiKey && q.model == p.model);
        }
    } else {
        result.error.toJson();
        AiProfileShare::describeParseError(result.error);
    }
    const AiProfileShare::ImportResult import = AiProfileShare::parseFromText(text);
    TESSARY_FUZZ_CHECK(import.ok == bool(result.ok));
    return 0;
}
