/*
 * Picks the wire adapter for a request and holds the helpers the adapters share. Some serve the
 * request: output limit, model, key header, roles and raw history. Others serve the answer: an
 * event is read either step by step with CompactEvent and passed on by handOnText, or as full JSON
 * by parseEvent. Defaults for limit and model are read from ConfigManager at each call, and what
 * must last between events lives in the caller's AiSseParseContext.
 */
#include "ai/aiprovider.h"

#include "ai/aiproviderutil.h"
#include "core/configmanager.h"
#include "core/logging.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonParseError>

#include <QStringDecoder>

#include <cmath>
#include <cstring>

namespace tessary {

// The match is exact and case-sensitive: "OpenAI" gives Anthropic.
AiRequest::Provider AiRequest::providerFromId(const QString& providerId)
{
    if (providerId == QLatin1String("openai"))
        return OpenAI;
    if (providerId == QLatin1String("custom"))
        return Custom;
    return Anthropic;
}

int aiRequestMaxTokens(const AiRequest& request)
{
    if (request.maxTokens > 0)
        return request.maxTokens;
    return aiwire::effectiveMaxTokens();
}

std::unique_ptr<IAiProvider> makeProvider(AiRequest::Provider provider)
{
    switch (provider) {
    case AiRequest::OpenAI:
        // Read when the adapter is made, so one already handed out keeps its protocol if the
        // setting changes.
        if (ConfigManager::instance().aiUseResponsesApi())
            return std::make_unique<OpenAiResponsesProvider>();
        return std::make_unique<OpenAiChatProvider>();
    case AiRequest::Custom:
        return std::make_unique<OpenAiChatProvider>();
    // The default label also catches a number cast to Provider that names no enumerator, so the
    // result is never null.
    case AiRequest::Anthropic:
    default:
        return std::make_unique<AnthropicProvider>();
    }
}

QString pixmapToBase64(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

namespace aiwire {

int effectiveMaxTokens()
{
    const aiprofile::TokenLimits limits = ConfigManager::instance().aiEffectiveLimits();
    // A known maximum of 1024 gives 1024, while 8192 or an unknown one gives 2048. The comparison
    // also keeps the cast to int in range.
    if (limits.maxOutput && *limits.maxOutput <= 2047)
        return int(*limits.maxOutput);
    return 2048;
}

QString chooseModel(const AiRequest& request, const QString& fallback)
{
    QString model = request.model;
    if (model.isEmpty())
        model = ConfigManager::instance().aiChatModelEffective();
    // A request model of blanks only is not empty, so it skips the profile's model above and ends
    // at the fallback.
    if (model.trimmed().isEmpty())
        return fallback;
    return model;
}

std::optional<QJsonObject> parseEvent(const QByteArray& data)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    // A valid JSON array passes the parser without an error, hence the separate object test and
    // its own log text.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qCDebug(txService).noquote()
            << "SSE JSON parse err:"
            << (err.error != QJsonParseError::NoError ? err.errorString()
                                                      : QStringLiteral("not an object"))
            << "raw:" << QString::fromUtf8(data.left(200));
        return std::nullopt;
    }
    return doc.object();
}

// The length is checked before the bytes, so the comparison stays inside the data. On a mismatch
// the position does not move and another literal can be tried at the same place.
bool CompactEvent::literal(const char* literal)
{
    const size_t len = std::strlen(literal);
    if (size_t(m_end - m_p) < len || std::memcmp(m_p, literal, len) != 0)
        return false;
    m_p += len;
    return true;
}

// Accepts "0" and "12", refuses "07" and "-1". The value is never computed, so a long number
// cannot overflow. After "07" the position is already past the digits, so a failed read cannot be
// resumed.
bool CompactEvent::integer()
{
    const char* digits = m_p;
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
        ++m_p;
    return m_p != digits && !(m_p - digits > 1 && *digits == '0');
}

bool CompactEvent::skipString(bool asciiOnly)
{
    while (m_p < m_end && *m_p != '"') {
        // Where char is signed, UTF-8 bytes above 0x7f would be negative and fail the
        // control-character test without this cast.
        const unsigned char c = static_cast<unsigned char>(*m_p);
        // Refusing every backslash is what makes the first quote found the closing one.
        if (c == '\\' || c < 0x20 || (asciiOnly && c > 0x7e))
            return false;
        ++m_p;
    }
    if (m_p == m_end)
        return false;
    ++m_p;
    return true;
}

// The opening quote must already be consumed. skipString leaves the position after the closing
// quote, hence the minus 1: for Hi" it has moved 3 bytes and 2 are decoded. The output is written
// before the error check, so it counts only when the result is true.
bool CompactEvent::text(QString* out)
{
    const char* const start = m_p;
    if (!skipString(false))
        return false;
    // A leading U+FEFF is text here, as the JSON parser keeps it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *out = decoder.decode(QByteArrayView(start, m_p - 1 - start));
    return !decoder.hasError();
}

bool CompactEvent::plainAscii() { return skipString(true); }

bool handOnText(std::optional<QString> text, AiSseParseContext& context,
                const std::function<void(const AiChunk&)>& onChunk)
{
    // Leaves the context untouched, so the same event can still go through the full parse without
    // being counted twice.
    if (!text)
        return false;
    context.sawProtocolEvent = true;
    AiChunk chunk;
    chunk.text = std::move(*text);
    if (onChunk)
        onChunk(chunk);
    return true;
}

// Empty text is not a JSON object either, so it logs the warning and gives nothing.
std::optional<QJsonObject> parseArguments(const QString& text, const char* warning)
{
    const QByteArray bytes = text.toUtf8();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(txService).noquote()
            << warning
            << (err.error != QJsonParseError::NoError ? err.errorString()
                                                      : QStringLiteral("not an object"))
            << "raw:" << QString::fromUtf8(bytes.left(200));
        return std::nullopt;
    }
    return doc.object();
}

quint32 tokenCount(const QJsonValue& value)
{
    const double d = value.toDouble(0.0);
    // Written as a negation so that NaN gives 0 too; a value that is not a number has already
    // become 0.
    if (!(d > 0))
        return 0;
    // Must come before the cast, since converting a double beyond the range of quint32 is
    // undefined. Fractions are cut: 12.7 gives 12.
    if (d >= 4294967295.0)
        return 4294967295u;
    return quint32(std::floor(d));
}

void setBearer(QNetworkRequest& request, const QString& key)
{
    if (!key.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
}

QString roleName(AiMessage::Role role)
{
    return role == AiMessage::User ? QStringLiteral("user") : QStringLiteral("assistant");
}

// Adds behind whatever the array already holds, so the moment of the call decides where the
// history stands among the messages.
void appendRawHistory(QJsonArray& out, const QJsonArray& rawHistory)
{
    for (const QJsonValue& v : rawHistory) {
        if (v.isObject())
            out.append(v);
    }
}

}  // namespace aiwire
}  // namespace tessary
