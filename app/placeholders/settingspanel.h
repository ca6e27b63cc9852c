#pragma once
// Stand-in until the settings page exists: created, wired and attached by the
// hub assembly. It keeps the tab it was told to show and announces it as the
// real page does. Its AI tab is a scrolling page with the AI services card
// (notices shown as toasts); every other tab says it is not here yet.

#include <QWidget>

class QStackedWidget;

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
    // The AI tab is the one this stand-in has, so it opens there.
    int m_tab = TabAi;
    QStackedWidget* m_pages = nullptr;
};

}  // namespace tessary
