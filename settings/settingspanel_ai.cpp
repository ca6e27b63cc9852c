// The AI tab: the AI services card (it stores every change at once) and the
// network proxy card (stored with the page's Apply and OK).

#include "settings/settingspanel.h"

#include "ai/ui/aiproxycard.h"
#include "ai/ui/aiservicescard.h"
#include "ui/toastnotification.h"

#include <QVBoxLayout>

namespace tessary {

QWidget* SettingsPanel::buildAiTab()
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(14);
    m_aiServices = new aiaccess::AiServicesCard(page);
    connect(m_aiServices, &aiaccess::AiServicesCard::notice, this, [](int, const QString& text) {
        ToastNotification::notify(tr("Tessary · AI 设置"), text);
    });
    col->addWidget(m_aiServices);
    m_aiProxy = new aiaccess::AiProxyCard(page);
    col->addWidget(m_aiProxy);
    col->addStretch(1);
    return page;
}

}  // namespace tessary
