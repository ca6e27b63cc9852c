// What a service answers a check that failed, or a check that seemed to
// work: read into one reason with its facts, and the service's own words
// taken out of an error body or stream. The first byte picks the HTTP
// status (one of the kinds the rules tell apart); the rest is the body.

#include "ai/verifyerror.h"
#include "fuzz/fuzzsupport.h"

#include <QJsonObject>

using namespace tessary;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int kStatuses[] = {400, 401, 403, 404, 405, 408, 422, 429, 500, 502, 503, 200};
    int status = 0;
    QByteArray body;
    if (!fuzz::statusAndBody(data, size, kStatuses, &status, &body))
        return 0;
    const QString url = QStringLiteral("https://api.example.com/v1/models");
    const QString base = QStringLiteral("https://api.example.com/v1");

    const aiprofile::VerifyError error = aiprofile::diagnose(status, QString::fromUtf8(body), url, base);
    const QJsonObject json = error.toJson();
    TESSARY_FUZZ_CHECK(json.value(QLatin1String("code")).toString() ==
                       aiprofile::VerifyError::codeToString(error.code));
    if (const auto page = aiprofile::diagnoseSuccess(body, url, base))
        TESSARY_FUZZ_CHECK(!page->toJson().isEmpty());
    const QString words = aiprofile::serviceMessage(body);
    TESSARY_FUZZ_CHECK(words == words.trimmed());
    return 0;
}
