// The services card's row actions: the live test with its one-line verdict,
// sharing a profile as text, and deleting a profile.
#include "ai/ui/aiservicescard.h"

#include "ai/aiprofileshare.h"
#include "core/configmanager.h"
#include "platform/clipboardservice.h"

#include <QPointer>

namespace tessary::aiaccess {

namespace {

// Runs a live test of a profile, turns the outcome into a one-line verdict, copies a profile as
// text and deletes one. runTest, share and remove start from storedProfile, which returns a copy,
// or nothing for an unknown id, in which case they end without a message. runTest marks the id in
// m_testing and leaves the rest to a callback, which unmarks it and goes through presentTest; that
// stores the verdict in m_results for rebuild to show.
std::optional<AiProfile> storedProfile(const QString& id)
{
    for (const AiProfile& p : ConfigManager::instance().aiProfiles()) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

}  // namespace

void AiServicesCard::runTest(const QString& id)
{
    const std::optional<AiProfile> profile = storedProfile(id);
    if (!profile || m_testing.contains(id))
        return;
    // Both containers change before the rebuild, so the row drops its old verdict and shows the
    // pending text.
    m_testing.insert(id);
    m_results.remove(id);
    rebuild();
    auto* tester = new ConnectionTester(this);
    QPointer<AiServicesCard> self(this);
    const QString key = ConfigManager::instance().aiProfileKey(id);
    tester->test(*profile, key, [self, tester, id](const TestOutcome& outcome) {
        tester->deleteLater();
        if (!self)
            return;
        // Must come before presentTest, whose rebuild would still draw the row as pending while
        // the id is in the set.
        self->m_testing.remove(id);
        self->presentTest(id, outcome);
    });
}

void AiServicesCard::presentTest(const QString& id, const TestOutcome& outcome)
{
    using Code = aiprofile::VerifyError::Code;
    RowResult r;
    if (outcome.ok) {
        r.succeeded = true;
        r.summary = tr("✓ 可以使用 · %1 ms").arg(outcome.latencyMs);
    } else if (outcome.verify && outcome.verify->ok) {
        r.summary = tr("✗ 地址与密钥正常，但模型没回话");
        r.offerEdit = true;
    } else if (outcome.verify) {
        const aiprofile::VerifyError& e = outcome.verify->error;
        r.offerEdit = true;
        switch (e.code) {
        case Code::AuthFailed:
            r.summary = tr("✗ 密钥无效");
            break;
        case Code::NotFound:
            r.summary = tr("✗ 接口地址不对");
            break;
        case Code::Unreachable:
            r.summary = e.proxyHint ? tr("✗ 连不上（这个站点通常要代理，见下方「网络代理」）") : tr("✗ 连不上");
            // The one failure whose row gets no edit link.
            r.offerEdit = false;
            break;
        case Code::MissingExtraField:
            r.summary = tr("✗ 缺少必填项");
            break;
        default:
            r.summary = tr("✗ 测试失败");
            break;
        }
    } else {
        r.summary = tr("✗ 测试失败");
        r.offerEdit = true;
    }
    // If the profile was deleted during the test, the rebuild below removes this entry again.
    m_results.insert(id, r);
    rebuild();
}

QString AiServicesCard::shareTextFor(const AiProfile& profile, const QString& key)
{
    return AiProfileShare::exportToText(profile, key);
}

void AiServicesCard::share(const QString& id)
{
    const std::optional<AiProfile> profile = storedProfile(id);
    if (!profile)
        return;
    // With an empty key the question is not asked at all, and without a confirm function the key
    // stays out.
    const QString key = ConfigManager::instance().aiProfileKey(id);
    // The key travels only on an explicit yes for this one share.
    const bool withKey = !key.isEmpty() && m_confirmShareKey && m_confirmShareKey(profile->name);
    const QString text = shareTextFor(*profile, withKey ? key : QString());
    if (m_copyText) {
        m_copyText(text, withKey);
    } else if (withKey) {
        ClipboardService::instance().setSecretText(text, m_secretLifetimeMs);
    } else if (!ClipboardService::instance().setTextHeld(text)) {
        // The clipboard did not take the text, so the method ends before a success notice can go
        // out.
        Q_EMIT notice(2, ClipboardService::refusedText());
        return;
    }
    if (withKey)
        Q_EMIT notice(2, tr("⚠ 已复制「%1」（含明文密钥，60 秒后从剪贴板清除）—— 对方粘进任意支持 ai.profile 的软件就能直接用。只发给你自己的另一台机器或完全信任的人，别发到群里。")
                             .arg(profile->name));
    else if (!key.isEmpty())
        Q_EMIT notice(1, tr("✓ 已复制「%1」（不含密钥，对方需自己填入密钥）").arg(profile->name));
    else
        Q_EMIT notice(1, tr("✓ 已复制「%1」（这条没有密钥）").arg(profile->name));
}

void AiServicesCard::remove(const QString& id)
{
    const std::optional<AiProfile> profile = storedProfile(id);
    if (!profile)
        return;
    if (!m_confirmRemove(profile->name))
        return;
    ConfigManager& config = ConfigManager::instance();
    // Read again after the question, since the list may have changed while the box was open; the
    // entry is then found by id, not by an old position.
    QList<AiProfile> profiles = config.aiProfiles();
    for (int i = 0; i < profiles.size(); ++i) {
        if (profiles.at(i).id == id) {
            profiles.removeAt(i);
            break;
        }
    }
    m_suppressReload = true;
    config.setAiProfiles(profiles);
    m_suppressReload = false;
    m_results.remove(id);
    rebuild();
    Q_EMIT notice(0, tr("已删除「%1」").arg(profile->name));
}

}  // namespace tessary::aiaccess
