#pragma once

// AI profiles for the OCR and translation tests: a local-preset profile (no
// key needed) pointed at the local AI server, or a keyless remote one; and
// Chat Completions streams to script into that server.

#include "ai/aiprofile.h"
#include "core/configmanager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessary::test {

// A profile of the "ollama" preset (a local service: no key) at `base`.
inline void useLocalAiProfile(const QString& base, std::optional<quint32> maxOutput = std::nullopt,
                              const QString& provider = QStringLiteral("custom"))
{
    AiProfile p;
    p.id = QStringLiteral("local1");
    p.name = QStringLiteral("local");
    p.preset = QStringLiteral("ollama");
    p.provider = provider;
    p.endpoint = base + QStringLiteral("/v1");
    p.model = QStringLiteral("vision-test");
    p.userMaxOutput = maxOutput;
    ConfigManager::instance().setAiProfiles({p});
    ConfigManager::instance().setActiveAiProfileId(p.id);
}

// A remote profile without a key: AI features are not available.
inline void useKeylessProfile()
{
    AiProfile p;
    p.id = QStringLiteral("remote1");
    p.name = QStringLiteral("remote");
    p.preset = QStringLiteral("openai_compatible_custom");
    p.provider = QStringLiteral("custom");
    p.endpoint = QStringLiteral("https://llm.example.com/v1");
    p.model = QStringLiteral("m1");
    ConfigManager::instance().setAiProfiles({p});
    ConfigManager::instance().setActiveAiProfileId(p.id);
}

// A Chat Completions stream carrying `pieces`, ended by `finish` ("stop",
// "length", …).
inline QString chatStream(const QStringList& pieces, const QString& finish = QStringLiteral("stop"))
{
    QString out;
    const auto frame = [&out](const QJsonObject& delta, const QJsonValue& finishReason) {
        const QJsonObject chunk{
            {"id", "c1"},
            {"object", "chat.completion.chunk"},
            {"model", "vision-test"},
            {"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", delta}, {"finish_reason", finishReason}}}}};
        out += QStringLiteral("data: ") + QString::fromUtf8(QJsonDocument(chunk).toJson(QJsonDocument::Compact))
               + QStringLiteral("\n\n");
    };
    frame(QJsonObject{{"role", "assistant"}, {"content", ""}}, QJsonValue::Null);
    for (const QString& p : pieces)
        frame(QJsonObject{{"content", p}}, QJsonValue::Null);
    frame(QJsonObject{}, finish);
    out += QStringLiteral("data: [DONE]\n\n");
    return out;
}

inline QJsonObject streamAnswer(const QStringList& pieces, const QString& finish = QStringLiteral("stop"))
{
    return QJsonObject{{"headers", QJsonObject{{"Content-Type", "text/event-stream"}}},
                       {"body", chatStream(pieces, finish)}};
}

}  // namespace tessary::test
