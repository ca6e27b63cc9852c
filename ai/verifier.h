#pragma once

// Checks an AI service profile with one GET of the service's model list:
// are the required settings there, does the address answer, is the key
// accepted, is the answer a real model list, and which models and limits
// does the service report.

#include "ai/aispec.h"
#include "ai/tokenlimits.h"
#include "ai/verifyerror.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tessary::aiprofile {

struct ServiceConfig {
    Protocol protocol = Protocol::OpenAiCompatible;
    QString baseUrl;  // as configured; may be empty
    std::optional<QString> presetKey;
    QString apiKey;   // only ever used for the request headers
    QString model;
    QList<QPair<QString, QString>> extra;
};

struct VerifyOk {
    quint32 latencyMs = 0;
    QStringList models;  // chat models, cleaned
    qint32 dropped = 0;
    QStringList droppedModels;
    bool modelInList = false;
    std::optional<TokenLimits> limits;  // reported for the configured model
    QList<QPair<QString, TokenLimits>> modelLimits;

    QJsonObject toJson() const;
};

struct VerifyResult {
    std::optional<VerifyOk> ok;
    VerifyError error;  // meaningful only without `ok`
};

class Verifier : public QObject {
public:
    using Callback = std::function<void(const VerifyResult&)>;

    explicit Verifier(QObject* parent = nullptr);
    ~Verifier() override;

    // Starts one check. The callback runs once, later, queued to `context`,
    // unless cancelAll() runs first or the context is gone by then.
    void verify(const ServiceConfig& config, QObject* context, Callback callback);
    // Abandons every running check; none of their callbacks runs.
    void cancelAll();

    static std::optional<QString> effectiveBase(const ServiceConfig& config, const Spec& spec);
    // The address names a public AI service that often needs a proxy to reach.
    static bool needsProxyHint(const QString& url);

    static constexpr int kOverallTimeoutMs = 20000;
    static constexpr int kSendTimeoutMs = 10000;

private:
    void finish(QNetworkReply* reply, const QString& requestedUrl, const QString& base,
                const QString& model, const QString& key, qint64 startedMs, bool timedOut,
                const std::function<void(VerifyResult)>& deliver);

    QNetworkAccessManager* m_manager = nullptr;
    quint32 m_generation = 0;
};

}  // namespace tessary::aiprofile
