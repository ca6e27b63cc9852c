#pragma once

// Checks one AI service profile with one key against the real service: a
// free model-list fetch, or a live one-line chat that, when it fails, is
// followed by a model-list check so the caller can explain the failure. It
// reads nothing from the settings and stores nothing.

#include "ai/aiprofile.h"
#include "ai/verifier.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace tessary::aiaccess {

struct TestOutcome {
    bool ok = false;
    quint32 latencyMs = 0;
    QString model;
    QString reply;
    QString error;
    std::optional<aiprofile::VerifyResult> verify;
};

class ConnectionTester : public QObject {
    Q_OBJECT
public:
    using FetchCallback = std::function<void(const aiprofile::VerifyResult&)>;
    using TestCallback = std::function<void(const TestOutcome&)>;

    static constexpr int kTimeLimitMs = 30000;
    static constexpr int kReplyUnits = 200;

    explicit ConnectionTester(QObject* parent = nullptr);
    ~ConnectionTester() override;

    static aiprofile::ServiceConfig toServiceConfig(const AiProfile& profile, const QString& key);

    void fetch(const AiProfile& profile, const QString& key, FetchCallback done);
    void test(const AiProfile& profile, const QString& key, TestCallback done);
    void cancel();

    // Tests shorten the chat's time limit.
    void setTimeLimitMs(int ms) { m_timeLimitMs = ms > 0 ? ms : kTimeLimitMs; }

private:
    void onTimeLimit();

    aiprofile::Verifier* m_verifier = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer* m_timer = nullptr;
    int m_generation = 0;
    int m_timeLimitMs = kTimeLimitMs;
};

// The trimmed answer cut to at most `units` UTF-16 units, never inside a pair.
QString clipReply(const QString& text, int units);

}  // namespace tessary::aiaccess
