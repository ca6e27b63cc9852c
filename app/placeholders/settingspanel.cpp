#include "app/placeholders/settingspanel.h"

#include "core/logging.h"

namespace tessary {

SettingsPanel::SettingsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsPanelStandIn"));
}

void SettingsPanel::showTab(int tab)
{
    if (tab < TabGeneral || tab > TabAbout)
        tab = TabGeneral;
    m_tab = tab;
    qCInfo(txUi) << "placeholder · SettingsPanel::showTab" << tab;
    // No subtitle of its own: an empty one keeps the hub's built-in text.
    Q_EMIT subtitleChanged(QString());
    Q_EMIT headWidgetChanged(nullptr);
}

}  // namespace tessary
