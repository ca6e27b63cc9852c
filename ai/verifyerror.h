#pragma once

// Why a service check failed, as one code with the facts that belong to it,
// and the pure rules that read an HTTP answer of an AI service into one.

#include "ai/aispec.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessary::aiprofile {

struct VerifyError {
    enum class Code : qint32 {
        AuthFailed = 0,
        NotFound = 1,
        Unreachable = 2,
        ModelNotFound = 3,
        ProtocolMismatch = 4,
        MissingExtraField = 5,
        Malformed = 6,
    };

    Code code = Code::Malformed;
    QString detail;                       // auth_failed, malformed
    QString requestedUrl;                 // not_found
    std::optional<QString> suggestedUrl;  // not_found
    QString key;                          // missing_extra_field
    bool proxyHint = false;               // unreachable
    QStringList available;                // model_not_found
    QString expect;                       // protocol_mismatch

    // The snake_case wire name; values out of range read "malformed".
    static QString codeToString(Code code);
    // "code" plus exactly the members of that code.
    QJsonObject toJson() const;
};

// The service's own words in an error answer: the message of a JSON error
// body ("error.message", "error" or "message"), or of the first event of a
// stream that carries one; empty when there is none.
QString serviceMessage(const QByteArray& body);

// A non-2xx answer.
VerifyError diagnose(int status, const QString& body, const QString& requestedUrl,
                     const QString& baseUrl);
// A 2xx answer that may still be a web site's page; empty for a real answer.
std::optional<VerifyError> diagnoseSuccess(const QByteArray& body, const QString& requestedUrl,
                                           const QString& baseUrl);
// The first required extra setting of the preset that is still empty.
std::optional<VerifyError> checkRequiredFields(const std::optional<QString>& presetKey,
                                               const QList<QPair<QString, QString>>& extra,
                                               const Spec& spec);

}  // namespace tessary::aiprofile
