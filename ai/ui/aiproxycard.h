#pragma once

// The card of the AI settings that chooses how the program reaches the
// network: the system's proxy settings, direct, or a manual HTTP or SOCKS5
// proxy with an optional user and password. It writes to the settings store
// only when its host saves.

#include "core/configmanager.h"
#include "ui/card.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace tessary::ui {
class FormRow;
class Segment;
}  // namespace tessary::ui

namespace tessary::aiaccess {

class AiProxyCard : public ui::Card {
    Q_OBJECT
public:
    explicit AiProxyCard(QWidget* parent = nullptr);

    void load();
    void save();
    ConfigManager::NetworkProxySettings settings() const;
    void refresh();
    bool manualFieldsVisible() const;
    void applyTheme();

    struct Parts {
        ui::Segment* mode;
        QComboBox* type;
        QLineEdit* host;
        QLineEdit* port;
        QLineEdit* user;
        QLineEdit* password;
        QLabel* warn;
        ui::FormRow* modeRow;
    };
    Parts partsForTesting() const { return {m_mode, m_type, m_host, m_port, m_user, m_password, m_warn, m_modeRow}; }

private:
    ui::FormRow* m_modeRow = nullptr;
    ui::Segment* m_mode = nullptr;
    QWidget* m_manual = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_warn = nullptr;
    bool m_hasSavedPassword = false;
};

}  // namespace tessary::aiaccess
