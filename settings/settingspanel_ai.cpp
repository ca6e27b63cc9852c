// The AI tab: the AI services card (it stores every change at once), the
// choice of the Responses protocol, the network proxy card (stored with the
// page's Apply and OK) and a button that opens an empty chat.

#include "settings/settingspanel.h"

#include "ai/ui/aiproxycard.h"
#include "ai/ui/aiservicescard.h"
#include "ui/card.h"
#include "ui/switch.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

QWidget* SettingsPanel::buildAiTab()
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);

    m_aiServices = new aiaccess::AiServicesCard(page);
    connect(m_aiServices, &aiaccess::AiServicesCard::notice, this, [this](int kind, const QString& text) {
        const InlineToastType type = kind == 1 ? Success : kind == 2 ? Warning : kind == 3 ? Error : Info;
        showInlineToast(text, type);
    });
    col->addWidget(m_aiServices);

    auto* advanced = new ui::Card(page);
    advanced->setHeader(tr("高级"), tr("只影响 OpenAI 兼容协议的服务。"), ui::Card::HeadNote::Below);
    m_aiResponses = new ui::Switch;
    m_aiResponses->setAccessibleName(QStringLiteral("ai-responses"));
    addRow(advanced->body(), tr("OpenAI 兼容服务走 Responses API"),
           tr("开启后走 /responses，才有完整的多步工具调用（「让 AI 操作这台电脑」依赖它）。多数中转只实现了 "
              "/chat/completions，开了会 404 —— 这时「获取」依旧是绿的，因为它只查模型清单。"),
           m_aiResponses, false);
    col->addWidget(advanced);

    m_aiProxy = new aiaccess::AiProxyCard(page);
    col->addWidget(m_aiProxy);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* chat = new QPushButton(tr("打开 AI 对话页…"));
    chat->setObjectName(QStringLiteral("PrimaryButton"));
    chat->setAccessibleName(QStringLiteral("ai-open-chat"));
    chat->setCursor(Qt::PointingHandCursor);
    chat->setToolTip(tr("立即打开 AI 对话页测试当前配置"));
    connect(chat, &QPushButton::clicked, this, &SettingsPanel::aiChatRequested);
    row->addWidget(chat);
    col->addLayout(row);
    col->addStretch(1);
    return page;
}

}  // namespace tessary
