// The service editor's two checks (model-list fetch, live test) and the
// explanation of every way they fail.
#include "ai/ui/aiservicedialog.h"

#include "ai/aispec.h"
#include "ai/ui/aiaccess.h"
#include "ai/ui/providerpicker.h"
#include "ui/banner.h"
#include "ui/button.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace tessary::aiaccess {

namespace {

// The span makes the string look like markup to a label that detects its own text format. Nothing
// is escaped here, so callers must escape outside text first.
QString rich(const QString& text)
{
    return QStringLiteral("<span>%1</span>").arg(text);
}

// Escapes the text itself, so it takes raw text; passing text that is already escaped would show
// entities such as &amp;lt; literally.
QString mono(const QString& text)
{
    return QStringLiteral("<span style=\"font-family:%1\">%2</span>").arg(QLatin1String(kMonoFonts), text.toHtmlEscaped());
}

// Cuts to at most the given number of UTF-16 units. With 200 units and an emoji whose first half
// sits at index 199, the cut moves back to 199, so no half of a surrogate pair is left at the end.
QString firstLine(const QString& text, int units)
{
    QString line = text.section(QLatin1Char('\n'), 0, 0);
    if (line.size() > units) {
        int cut = units;
        if (line.at(cut - 1).isHighSurrogate())
            --cut;
        line = line.left(cut);
    }
    return line;
}

}  // namespace

// 999 gives "999 ms", 1000 gives "1.0 s" and 12340 gives "12.3 s". Dividing by 1000.0 keeps the
// fraction that an integer division would drop.
QString latencyText(quint32 ms)
{
    if (ms < 1000)
        return QObject::tr("%1 ms").arg(ms);
    return QObject::tr("%1 s").arg(ms / 1000.0, 0, 'f', 1);
}

void AiServiceDialog::setBusy(bool fetching, bool testing)
{
    // Both flags are stored before updateGates runs, so whatever it derives from them sees the new
    // state.
    m_fetchRunning = fetching;
    m_testRunning = testing;
    m_w.fetch->setText(fetching ? tr("获取中…") : tr("获取"));
    m_w.test->setText(testing ? tr("测试中…") : tr("测试连接"));
    updateGates();
}

void AiServiceDialog::setStatus(const QString& objectName, const QString& text)
{
    m_w.status->setObjectName(objectName);
    // Qt does not re-evaluate style sheet rules when an object name changes. Without this unpolish
    // and polish pair the label would keep the colours of its previous status.
    m_w.status->style()->unpolish(m_w.status);
    m_w.status->style()->polish(m_w.status);
    m_w.status->setText(text);
    m_w.status->show();
}

void AiServiceDialog::onFetch()
{
    clearOutcome();
    // Busy is set before the tester starts: if the callback came at once, setting it afterwards
    // would overwrite the reset and leave the dialog busy.
    setBusy(true, false);
    m_tester->fetch(draft(), effectiveKey(), [this](const aiprofile::VerifyResult& result) {
        // Busy ends before the result is shown, so the presenting code runs with the dialog
        // already idle.
        setBusy(false, false);
        presentFetch(result);
    });
}

void AiServiceDialog::onTest()
{
    clearOutcome();
    setBusy(false, true);
    m_tester->test(draft(), effectiveKey(), [this](const TestOutcome& outcome) {
        setBusy(false, false);
        presentTest(outcome);
    });
}

// A failed result returns before anything is replaced, so the limits learned from an earlier fetch
// stay.
void AiServiceDialog::presentFetch(const aiprofile::VerifyResult& result)
{
    if (!result.ok) {
        presentVerifyError(result.error);
        return;
    }
    const aiprofile::VerifyOk& ok = *result.ok;
    // Limits belong to the list just fetched; clearing first keeps models of another endpoint from
    // lingering. If a model occurs twice in the pairs, the last one wins.
    m_modelLimits.clear();
    for (const auto& pair : ok.modelLimits)
        m_modelLimits.insert(pair.first, pair.second);
    refreshModelChoices(ok.models, true);
    const int n = int(ok.models.size());
    // The order matters: an empty list is reported as empty, not as lacking the current model, and
    // the filtered count appears only when neither warning applies.
    if (n == 0)
        setStatus(QStringLiteral("AiFieldWarn"), tr("⚠ 端点返回了空清单，仍可从建议里选或直接输入"));
    else if (!ok.modelInList)
        setStatus(QStringLiteral("AiFieldWarn"),
                  tr("⚠ 端点清单里没有「%1」（清单不一定全），要换一个吗？").arg(m_w.model->currentText().trimmed()));
    else if (ok.dropped > 0)
        setStatus(QStringLiteral("AiFieldOk"), tr("✓ 发现 %n 个可对话模型", nullptr, int(n)) +
                                                   tr("（已滤掉 %n 个向量 / 重排 / 语音等）", nullptr, int(ok.dropped)) +
                                                   tr(" · 往返 %1").arg(latencyText(ok.latencyMs)));
    else
        setStatus(QStringLiteral("AiFieldOk"),
                  tr("✓ 发现 %n 个可对话模型", nullptr, int(n)) + tr(" · 往返 %1").arg(latencyText(ok.latencyMs)));
    // Runs last because the limits map and the model choices have both been replaced by now.
    refreshLimits();
}

// Failure is sorted by how far the follow-up check got: no check leaves only the raw error, a
// failed check explains itself, and a passed check puts the blame on the model call.
void AiServiceDialog::presentTest(const TestOutcome& outcome)
{
    if (outcome.ok) {
        const QString reply = outcome.reply.isEmpty() ? tr("（空）") : outcome.reply.toHtmlEscaped();
        showResult(0, tr("✓ 可以使用 · %1 · %2").arg(latencyText(outcome.latencyMs), outcome.model),
                   rich(tr("模型回复：%1").arg(reply)), QString(), {});
        return;
    }
    // Still unescaped here: the plain branch escapes it on use, the last one leaves that to mono.
    const QString f = firstLine(outcome.error, 200);
    if (!outcome.verify) {
        showResult(2, tr("✗ 测试失败"), rich(tr("原因：%1").arg(f.toHtmlEscaped())), QString(), {});
        return;
    }
    if (!outcome.verify->ok) {
        presentVerifyError(outcome.verify->error);
        return;
    }
    const aiprofile::VerifyOk& ok = *outcome.verify->ok;
    // An empty list says nothing about the model, so it gives no warning.
    if (!ok.models.contains(outcome.model) && !ok.models.isEmpty())
        setStatus(QStringLiteral("AiFieldWarn"), tr("⚠ 端点清单里没有「%1」（清单不一定全），要换一个吗？").arg(outcome.model));
    const QString list = QStringLiteral("<ul style=\"margin:4px 0 0 -20px\"><li>%1</li><li>%2</li><li>%3</li></ul>")
                             .arg(tr("这把密钥没开通该模型，或余额 / 额度用完"), tr("中转站列了这个模型，但没接上游"),
                                  tr("模型名大小写、日期后缀不对"));
    showResult(2, tr("✗ 地址和密钥没问题，但这个模型调用失败"), rich(tr("端点原话：%1").arg(mono(f)) + list), QString(), {});
}

// Shared by the fetch and the test. Problems that belong to a visible field are shown there, the
// others in the banner or the status line.
void AiServiceDialog::presentVerifyError(const aiprofile::VerifyError& error)
{
    using Code = aiprofile::VerifyError::Code;
    // May be null when no preset matches the key, hence the checks of p before each use below.
    const aiprofile::Preset* p = aiprofile::Spec::instance().presetByKey(presetKey());
    switch (error.code) {
    case Code::AuthFailed: {
        setFieldError(m_w.key, true);
        QString text = tr("✗ 密钥无效或已过期：%1").arg(error.detail.toHtmlEscaped());
        if (p && p->applyUrl)
            text += QStringLiteral(" &nbsp;<a href=\"%1\">%2</a>").arg(p->applyUrl->toHtmlEscaped(), tr("去申请密钥"));
        m_w.keyError->setText(rich(text));
        m_w.keyError->show();
        return;
    }
    case Code::NotFound: {
        QString m = tr("这个地址上没有模型接口（HTTP 404，或返回的是网页）。实际请求：%1").arg(mono(error.requestedUrl))
                    + QStringLiteral("<br>");
        QString actionText;
        std::function<void()> action;
        if (error.suggestedUrl && !error.suggestedUrl->isEmpty()) {
            m += tr("这个地址没有版本段，多半应该是 <b>%1</b>").arg(mono(*error.suggestedUrl));
            // Copied because the button is clicked later, when the error passed by reference may
            // be gone.
            const QString url = *error.suggestedUrl;
            actionText = tr("改用这个地址");
            action = [this, url] {
                m_w.base->setText(url);
                onFetch();
            };
        } else {
            m += tr("地址已经带了版本段，问题不在「少 /v1」—— 请对照服务商文档核对路径。");
            // Restoring is offered only if it would change something; spaces around the typed
            // address do not count as a difference.
            if (p && p->baseUrl && m_w.base->text().trimmed() != *p->baseUrl) {
                const QString url = *p->baseUrl;
                actionText = tr("恢复预置地址");
                // Unlike the suggested address above, this only restores the text and clears the
                // outcome; no fetch is started.
                action = [this, url] {
                    m_w.base->setText(url);
                    clearOutcome();
                };
            }
        }
        // With the address row hidden there is no field to mark, so the explanation goes to the
        // banner, without the button that would edit that field.
        if (baseRowVisible()) {
            setFieldError(m_w.base, true);
            m_w.fix->show(FieldFix::Tone::Danger, rich(m));
            if (action) {
                auto* button = new ui::Button(actionText, ui::Button::Variant::Primary);
                button->setSizeVariant(ui::Button::SizeVariant::Small);
                connect(button, &QPushButton::clicked, this, action);
                m_w.fix->addAction(button);
            }
        } else {
            showResult(2, tr("✗ 端点不存在"), rich(m), QString(), {});
        }
        return;
    }
    case Code::Unreachable: {
        const QString host = QUrl(aiEffectiveBaseUrl(draft())).host(QUrl::FullyDecoded);
        const QString body = error.proxyHint
                                 ? tr("地址和密钥不一定有错 —— 国内访问这个站点通常需要代理。可以在设置页「网络代理」里配置，点底部「应用」后回来重试。")
                                 : tr("地址和密钥不一定有错 —— 请检查网络或稍后重试。");
        // Retry starts the model-list fetch, also when the failure came from a live test.
        showResult(1, tr("⚠ 连不上 %1（超时或无法连接）").arg(host), rich(body.toHtmlEscaped()), tr("重试"),
                   [this] { onFetch(); });
        return;
    }
    case Code::ModelNotFound:
        // The choices are replaced by the models the error carries, so the user can pick one
        // without another fetch.
        refreshModelChoices(error.available, true);
        setStatus(QStringLiteral("AiFieldWarn"),
                  tr("⚠ 端点不认识当前模型，已为你载入它提供的 %n 个可用模型", nullptr, int(error.available.size())));
        return;
    case Code::ProtocolMismatch:
        showResult(1, tr("⚠ 这把密钥要求另一种协议"), rich(tr("请换用对应的服务商模板（如「Claude Code 客户端」）。")),
                   QString(), {});
        return;
    case Code::MissingExtraField:
        // Only the address has a field of its own to mark here; any other missing setting is named
        // by its key in the banner.
        if (error.key == QLatin1String("base_url")) {
            m_w.baseError->setText(tr("✗ 这个服务商模板没有预填地址，请先填接口地址"));
            m_w.baseError->show();
            setFieldError(m_w.base, true);
        } else {
            showResult(2, tr("✗ 缺少必填配置项"), rich(tr("请先填写该服务商要求的配置项：%1").arg(error.key.toHtmlEscaped())),
                       QString(), {});
        }
        return;
    case Code::Malformed:
        showResult(2, tr("✗ 端点返回了预期外的内容"), rich(tr("端点原话：%1").arg(mono(error.detail))), QString(), {});
        return;
    }
    // Reached only by a code that no case above handles, since each case returns.
    showResult(2, tr("✗ 验证失败，请检查配置"), QString(), QString(), {});
}

// Kind 0 is success, 1 warning, 2 danger and any other value info. The body is read as rich text,
// so outside text in it must arrive escaped. The action text is used only when there is an action.
void AiServiceDialog::showResult(int kind, const QString& title, const QString& body, const QString& actionText,
                                 std::function<void()> action)
{
    if (m_result) {
        // Hidden at once because deleteLater waits for the event loop, and until then old and new
        // banner would show together. Deferred deletion also spares a button in the old banner
        // that may still be delivering its click.
        m_result->hide();
        m_result->deleteLater();
        m_result = nullptr;
    }
    ui::Banner::Kind k = ui::Banner::Kind::Info;
    if (kind == 0)
        k = ui::Banner::Kind::Success;
    else if (kind == 1)
        k = ui::Banner::Kind::Warning;
    else if (kind == 2)
        k = ui::Banner::Kind::Danger;
    m_result = new ui::Banner(k, m_w.resultArea);
    m_result->setTitle(title);
    // The kit's banner shows plain text; these bodies are our own markup with
    // every outside text already escaped, so this one label reads it as such.
    if (auto* text = m_result->findChild<QLabel*>(QStringLiteral("TvBannerText")))
        text->setTextFormat(Qt::RichText);
    if (!body.isEmpty())
        m_result->setText(body);
    if (action) {
        auto* button = new ui::Button(actionText, ui::Button::Variant::Default);
        button->setSizeVariant(ui::Button::SizeVariant::Small);
        button->setLeadingIcon(IconFactory::Kind::Refresh);
        connect(button, &QPushButton::clicked, this, action);
        m_result->addAction(button);
    }
    m_resultLayout->addWidget(m_result);
    // The area is shown only after the new banner is in its layout.
    m_w.resultArea->show();
}

}  // namespace tessary::aiaccess
