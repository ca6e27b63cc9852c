/*
 * Turns an HTTP answer of an AI service, or a gap in its settings, into one VerifyError, and
 * writes that error out as JSON. The two readers of answers share notFound, which adds a suggested
 * address, while the detail of other failures comes from the body through serviceMessage. The
 * settings check works on the preset alone and needs no answer. No state is kept between calls.
 */
#include "ai/verifyerror.h"

#include "ai/endpointrules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace tessary::aiprofile {

namespace {

constexpr int kDetailChars = 300;

// The first `count` characters, a surrogate pair counting as one.
QString firstChars(const QString& s, int count)
{
    // units counts UTF-16 code units for left(), chars counts what the limit applies to. One emoji
    // followed by "ab" with count 2 ends at units 3, so the cut never splits a pair.
    int units = 0;
    int chars = 0;
    while (units < s.size() && chars < count) {
        if (s.at(units).isHighSurrogate() && units + 1 < s.size()
            && s.at(units + 1).isLowSurrogate())
            units += 2;
        else
            units += 1;
        ++chars;
    }
    return s.left(units);
}

// The service's own message out of an error body, else "HTTP <status>".
QString humanDetail(int status, const QString& body)
{
    // A body without a usable message, such as an HTML page sent with status 502, reads "HTTP
    // 502".
    const QString text = serviceMessage(body.toUtf8());
    return text.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : firstChars(text, kDetailChars);
}

QString messageOf(const QJsonObject& root)
{
    const QJsonValue error = root.value(QLatin1String("error"));
    // The order is the precedence. When "error" is an object, the second candidate is not a string
    // and is skipped, so the search moves on to the top-level "message".
    const QJsonValue candidates[] = {
        error.isObject() ? error.toObject().value(QLatin1String("message")) : QJsonValue(),
        error,
        root.value(QLatin1String("message")),
    };
    for (const QJsonValue& c : candidates) {
        if (!c.isString())
            continue;
        const QString text = c.toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

VerifyError notFound(const QString& requestedUrl, const QString& baseUrl)
{
    VerifyError e;
    e.code = VerifyError::Code::NotFound;
    e.requestedUrl = requestedUrl;
    // The suggestion is worked out from the base address, while requestedUrl is only reported.
    e.suggestedUrl = suggestUrl(baseUrl);
    return e;
}

}  // namespace

QString serviceMessage(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // A body that is one JSON object ends here even if it holds no message; only other bodies are
    // scanned line by line.
    if (doc.isObject())
        return messageOf(doc.object());
    // A stream: the first event that carries a message (Responses puts it
    // under "response" in its failure event).
    for (const QByteArray& rawLine : body.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith("data:"))
            continue;
        // The space that often follows "data:" may stay, as JSON ignores it. An end marker like
        // "[DONE]" does not parse to an object and is skipped.
        const QJsonDocument event = QJsonDocument::fromJson(line.mid(5));
        if (!event.isObject())
            continue;
        QString text = messageOf(event.object());
        if (text.isEmpty())
            text = messageOf(event.object().value(QLatin1String("response")).toObject());
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

QString VerifyError::codeToString(Code code)
{
    switch (code) {
    case Code::AuthFailed: return QStringLiteral("auth_failed");
    case Code::NotFound: return QStringLiteral("not_found");
    case Code::Unreachable: return QStringLiteral("unreachable");
    case Code::ModelNotFound: return QStringLiteral("model_not_found");
    case Code::ProtocolMismatch: return QStringLiteral("protocol_mismatch");
    case Code::MissingExtraField: return QStringLiteral("missing_extra_field");
    case Code::Malformed: break;
    }
    return QStringLiteral("malformed");
}

QJsonObject VerifyError::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("code"), codeToString(code));
    switch (code) {
    case Code::AuthFailed:
    case Code::Malformed:
        o.insert(QLatin1String("detail"), detail);
        break;
    case Code::NotFound:
        o.insert(QLatin1String("requested_url"), requestedUrl);
        // The member is present for each not_found error: a missing and an empty suggestion both
        // become null.
        o.insert(QLatin1String("suggested_url"),
                 suggestedUrl && !suggestedUrl->isEmpty() ? QJsonValue(*suggestedUrl)
                                                          : QJsonValue(QJsonValue::Null));
        break;
    case Code::Unreachable:
        o.insert(QLatin1String("proxy_hint"), proxyHint);
        break;
    case Code::ModelNotFound:
        o.insert(QLatin1String("available"), QJsonArray::fromStringList(available));
        break;
    case Code::ProtocolMismatch:
        o.insert(QLatin1String("expect"), expect);
        break;
    case Code::MissingExtraField:
        o.insert(QLatin1String("key"), key);
        break;
    }
    return o;
}

VerifyError diagnose(int status, const QString& body, const QString& requestedUrl,
                     const QString& baseUrl)
{
    // A 404 is decided before the body is looked at, so a message in it is not reported.
    if (status == 404)
        return notFound(requestedUrl, baseUrl);
    VerifyError e;
    e.code = (status == 401 || status == 403) ? VerifyError::Code::AuthFailed
                                              : VerifyError::Code::Malformed;
    e.detail = humanDetail(status, body);
    return e;
}

std::optional<VerifyError> diagnoseSuccess(const QByteArray& body, const QString& requestedUrl,
                                           const QString& baseUrl)
{
    QJsonParseError err;
    QJsonDocument::fromJson(body, &err);
    if (err.error == QJsonParseError::NoError)
        return std::nullopt;
    // A lone string, number, true, false or null is still an API answer.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &err);
    // The size check matters: "true" becomes "[true]" with one element and passes, but an empty
    // body becomes "[]" and "1,2" becomes "[1,2]", and both end as not found.
    if (err.error == QJsonParseError::NoError && wrapped.isArray() && wrapped.array().size() == 1)
        return std::nullopt;
    // Typically a web site answering every unknown path with its home page.
    return notFound(requestedUrl, baseUrl);
}

std::optional<VerifyError> checkRequiredFields(const std::optional<QString>& presetKey,
                                               const QList<QPair<QString, QString>>& extra,
                                               const Spec& spec)
{
    if (!presetKey)
        return std::nullopt;
    const Preset* preset = spec.presetByKey(*presetKey);
    // Without a preset, or with a key the spec does not know, there is no list of required fields,
    // so nothing can be missing.
    if (!preset)
        return std::nullopt;
    for (const ExtraField& field : preset->extraFields) {
        if (!field.required)
            continue;
        QString value;
        // The first pair with the key decides, and later duplicates are not read. A key that is
        // absent leaves the value empty and counts as missing, just like one of blanks only.
        for (const auto& pair : extra) {
            if (pair.first == field.key) {
                value = pair.second;
                break;
            }
        }
        if (value.trimmed().isEmpty()) {
            VerifyError e;
            e.code = VerifyError::Code::MissingExtraField;
            e.key = field.key;
            return e;
        }
    }
    return std::nullopt;
}

}  // namespace tessary::aiprofile
