#pragma once

// One adapter per wire protocol: it turns an AiRequest into URL, headers and
// body, and the data of each server-sent event back into AiChunk records.
// Adapters hold no state; what lives across events is in AiSseParseContext.

#include "ai/airequest.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <functional>
#include <memory>

namespace tessary {

class IAiProvider {
public:
    using ChunkFn = std::function<void(const AiChunk&)>;
    using DoneFn = std::function<void()>;

    virtual ~IAiProvider() = default;
    // The built-in full request URL.
    virtual QString defaultEndpoint() const = 0;
    // The full request URL for a configured base URL; blank gives defaultEndpoint().
    virtual QString normalizeEndpoint(const QString& endpoint) const = 0;
    virtual void applyAuthHeaders(QNetworkRequest& request, const QString& key) const = 0;
    // Compact JSON.
    virtual QByteArray buildRequestBody(const AiRequest& request) const = 0;
    // `data`: the data lines of one event joined with "\n".
    virtual void parseSseFrame(const QByteArray& data, AiSseParseContext& context,
                               const ChunkFn& onChunk, const DoneFn& onDone) const = 0;
};

class AnthropicProvider final : public IAiProvider {
public:
    QString defaultEndpoint() const override;
    QString normalizeEndpoint(const QString& endpoint) const override;
    void applyAuthHeaders(QNetworkRequest& request, const QString& key) const override;
    QByteArray buildRequestBody(const AiRequest& request) const override;
    void parseSseFrame(const QByteArray& data, AiSseParseContext& context, const ChunkFn& onChunk,
                       const DoneFn& onDone) const override;
};

class OpenAiChatProvider final : public IAiProvider {
public:
    QString defaultEndpoint() const override;
    QString normalizeEndpoint(const QString& endpoint) const override;
    void applyAuthHeaders(QNetworkRequest& request, const QString& key) const override;
    QByteArray buildRequestBody(const AiRequest& request) const override;
    void parseSseFrame(const QByteArray& data, AiSseParseContext& context, const ChunkFn& onChunk,
                       const DoneFn& onDone) const override;
};

class OpenAiResponsesProvider final : public IAiProvider {
public:
    QString defaultEndpoint() const override;
    QString normalizeEndpoint(const QString& endpoint) const override;
    void applyAuthHeaders(QNetworkRequest& request, const QString& key) const override;
    QByteArray buildRequestBody(const AiRequest& request) const override;
    void parseSseFrame(const QByteArray& data, AiSseParseContext& context, const ChunkFn& onChunk,
                       const DoneFn& onDone) const override;
};

// OpenAI: Responses while "ai/useResponsesApi" is on (read at each call), else
// Chat Completions; Custom: Chat Completions; Anthropic and anything else:
// Anthropic Messages.
std::unique_ptr<IAiProvider> makeProvider(AiRequest::Provider provider);

// The picture as PNG in standard Base64 with padding; empty for a null pixmap.
QString pixmapToBase64(const QPixmap& pixmap);

}  // namespace tessary
