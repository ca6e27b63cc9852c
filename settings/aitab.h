#pragma once

// The AI tab: the AI services card (it stores every change at once), the
// choice of the Responses protocol, the network proxy card (stored with the
// page's Apply and OK) and a button that opens an empty chat.

#include "settings/settingstab.h"

class QVBoxLayout;

namespace tessary {

namespace ui {
class Switch;
}
namespace aiaccess {
class AiServicesCard;
class AiProxyCard;
}  // namespace aiaccess

class AiTab : public SettingsTab {
    Q_OBJECT
public:
    explicit AiTab(QWidget* parent = nullptr, ui::Build build = ui::Build::Whole);

Q_SIGNALS:
    void aiChatRequested();

protected:
    void fill() override;
    bool write() override;

private:
    // The Responses switch, the proxy card and the chat button.
    void buildAdvanced(QVBoxLayout* col);

    aiaccess::AiServicesCard* m_services = nullptr;
    ui::Switch* m_responses = nullptr;
    aiaccess::AiProxyCard* m_proxy = nullptr;
};

}  // namespace tessary
