/*
 * Builds the AI settings page from three cards and a chat button, and moves their values to and
 * from storage. The services card keeps its own changes and the page only relays its messages. The
 * Responses switch and the proxy card are loaded by fill() and stored by write(), so both build
 * parts must have run before either is called.
 */
#include "settings/aitab.h"

#include "ai/ui/aiproxycard.h"
#include "ai/ui/aiservicescard.h"
#include "core/configmanager.h"
#include "settings/settingsbuilders.h"
#include "ui/card.h"
#include "ui/controlid.h"
#include "ui/switch.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

// The parts share one column, so their order here is their order on the page.
AiTab::AiTab(QWidget* parent, ui::Build build) : SettingsTab(parent)
{
    QVBoxLayout* col = tabColumn(this, 12);
    addBuildPart([this, col] {
        m_services = new aiaccess::AiServicesCard(this);
        connect(m_services, &aiaccess::AiServicesCard::notice, this, [this](int kind, const QString& text) {
            // The card's kinds: 1 success, 2 warning, 3 error, anything else information.
            const int type = kind == 1 ? Success : kind == 2 ? Warning : kind == 3 ? Error : Info;
            Q_EMIT notice(text, type);
        });
        col->addWidget(m_services);
    });
    addBuildPart([this, col] { buildAdvanced(col); });
    completeUnlessInParts(build);
}

void AiTab::buildAdvanced(QVBoxLayout* col)
{
    auto* advanced = new ui::Card(this);
    advanced->setHeader(tr("高级"), tr("只影响 OpenAI 兼容协议的服务。"), ui::Card::HeadNote::Below);
    m_responses = makeSwitch("ai-responses");
    addRow(advanced->body(), tr("OpenAI 兼容服务走 Responses API"),
           tr("开启后走 /responses，才有完整的多步工具调用（「让 AI 操作这台电脑」依赖它）。多数中转只实现了 "
              "/chat/completions，开了会 404 —— 这时「获取」依旧是绿的，因为它只查模型清单。"),
           m_responses, false);
    col->addWidget(advanced);

    m_proxy = new aiaccess::AiProxyCard(this);
    col->addWidget(m_proxy);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* chat = new QPushButton(tr("打开 AI 对话页…"));
    chat->setObjectName(QStringLiteral("PrimaryButton"));
    ui::setControlId(chat, QStringLiteral("ai-open-chat"));
    chat->setCursor(Qt::PointingHandCursor);
    chat->setToolTip(tr("立即打开 AI 对话页测试当前配置"));
    // Only passes the click on as a signal; the tab does not open the chat itself.
    connect(chat, &QPushButton::clicked, this, &AiTab::aiChatRequested);
    row->addWidget(chat);
    col->addLayout(row);
    // Takes up the spare height and keeps the cards at the top; anything added to the column later
    // would land below it.
    col->addStretch(1);
}

void AiTab::fill()
{
    m_services->reload();
    m_responses->setChecked(ConfigManager::instance().aiUseResponsesApi());
    m_proxy->load();
}

// Stores only what was edited, leaving untouched settings as they are, and reports success in
// every case.
bool AiTab::write()
{
    // The services card stores its own changes at once; the proxy waits for Apply.
    if (edited(m_responses))
        ConfigManager::instance().setAiUseResponsesApi(m_responses->isChecked());
    if (edited(m_proxy))
        m_proxy->save();
    return true;
}

}  // namespace tessary
