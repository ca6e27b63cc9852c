#pragma once
// Stand-in until the settings page exists: created, wired and kept by the hub
// assembly but never attached. It keeps the tab it was told to show and
// announces it as the real page does, so the hub's head can be wired now.

#include <QWidget>

namespace tessary {

class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    enum Tab : int { TabGeneral = 0, TabHotkeys = 1, TabCapture = 2, TabPin = 3, TabAi = 4,
                     TabPrivacy = 5, TabAbout = 6 };
    Q_ENUM(Tab)

    explicit SettingsPanel(QWidget* parent = nullptr);
    void showTab(int tab);
    int currentTab() const { return m_tab; }

Q_SIGNALS:
    void hotkeysChanged();
    void aiChatRequested();
    void settingsApplied();
    void closeRequested();
    void subtitleChanged(const QString& text);
    void workflowPageRequested();
    void pinsPageRequested();
    void historyPageRequested();
    void cheatsheetRequested();
    void mcpPageRequested();
    void headWidgetChanged(QWidget* widget);
    void configFileRequested();
    void workflowRunRequested(qint64 id);

private:
    int m_tab = TabGeneral;
};

}  // namespace tessary
