#pragma once

// The settings page of the hub: the frame around seven tabs (a tab strip, a
// stack of scroll areas, a bottom bar with reset, cancel, apply and OK, a
// head widget with the search, two about buttons and config.ini that the
// host puts into its page header), Apply / Cancel over all tabs, the search
// over every tab's rows, and the reset and wipe that act on all of them.
//
// Each tab is its own class (settings/*tab.h) that owns its controls, fills
// them, writes the ones the user edited and offers its rows to the search.
// The page edits a copy: Apply and OK write what was edited, so a value
// another screen stored meanwhile is not overwritten; shown again after the
// store changed, the page fills the controls the user did not touch from it.
// Wheel turns over its value controls scroll the page instead (the widget
// kit's wheel guard).

#include "settings/hotkeystab.h"
#include "ui/hubpage.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class QAction;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QStandardItemModel;
class QTimer;
class QVBoxLayout;

namespace tessary {

class AboutTab;
class AiTab;
class CaptureTab;
class GeneralTab;
class PinTab;
class PrivacyTab;
class SettingsTab;

namespace ui {
class FloatingNotice;
class FormRow;
}  // namespace ui

class SettingsPanel : public ui::HubPage {
    Q_OBJECT
public:
    enum Tab : int {
        TabGeneral = 0,
        TabHotkeys = 1,
        TabCapture = 2,
        TabPin = 3,
        TabAI = 4,
        TabPrivacy = 5,
        TabAbout = 6,
    };
    Q_ENUM(Tab)

    enum InlineToastType : int { Info = 0, Success = 1, Error = 2, Warning = 3 };
    Q_ENUM(InlineToastType)

    struct TabSpec {
        Tab id;
        const char* key;
        const char* title;     // source text, translated when shown
        const char* subtitle;  // likewise
    };

    // The hotkeys tab lists the stored workflows; start-up installs their source.
    using WorkflowEntry = HotkeysTab::WorkflowEntry;
    static void setWorkflowSource(HotkeysTab::WorkflowSource source) { HotkeysTab::setWorkflowSource(source); }

    struct SearchEntry {
        int tab = 0;
        QPointer<ui::FormRow> row;
        QString label;
        QString hint;
        QString english;  // the row's label and hint in English, so English words find it in any language
    };

    explicit SettingsPanel(QWidget* parent = nullptr, Build build = Build::Whole);
    ~SettingsPanel() override;

    void showTab(Tab tab);
    void showTab(int tab);
    int currentTab() const { return m_currentTab; }
    void showInlineToast(const QString& text, InlineToastType kind);

    static int liveInstanceCount();
    static const QList<TabSpec>& tabSpecs();
    static QString baseStyleSheet();

    HotkeysTab* hotkeysTab() const { return m_hotkeys; }
    PrivacyTab* privacyTab() const { return m_privacy; }

    // Fills every tab from the store; writes what every tab had edited.
    // False when a value was refused (its tab said why).
    void loadFromConfig();
    bool writeToConfig();
    // Controls or hotkey rows changed since the last load or apply.
    bool hasUnsavedEdits() const;

    // Search.
    void buildSearchIndex();
    void revealSearchEntry(int index);
    const QList<SearchEntry>& searchEntries() const { return m_searchEntries; }
    QStandardItemModel* searchModel() const { return m_searchModel; }
    QWidget* headWidget() const { return m_headWidget; }

public Q_SLOTS:
    void onCategoryChanged(int row);
    void onCancelClicked();
    void onApplyClicked();
    void onOkClicked();
    void onResetDefaultsClicked();
    void onWipeLocalData();

Q_SIGNALS:
    void hotkeysChanged();
    void themeChanged(const QString& theme);
    void aiChatRequested();
    void settingsApplied();
    void closeRequested();
    void subtitleChanged(const QString& text);
    void headWidgetChanged(QWidget* w);
    void workflowPageRequested();
    void workflowRunRequested(qint64 id);
    void pinsPageRequested();
    void historyPageRequested();
    void cheatsheetRequested();
    void mcpPageRequested();
    void configFileRequested();

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString composedStyle() const;
    static QString scrollAreaStyle();
    void refreshTheme();
    void refreshTabSelection();
    void buildTabStrip(QVBoxLayout* root);
    // A tab made in its scroll area (built in parts), and placed in it whole.
    void makeTab(Tab id);
    void placeTab(SettingsTab* tab);
    // With every tab made: their links to the page and to each other, their
    // values, the search.
    void joinTabs();
    void buildHead();
    void buildBottomBar(QVBoxLayout* root);
    // Writes the factory values and reloads every tab; keepCapacity leaves
    // the history capacity as it is.
    void resetToFactory(bool keepCapacity);
    // Every tab ends what is under way on it (a hotkey capture).
    void leaveTabs();
    // Fills the tabs again when the store changed since they last agreed,
    // keeping what the user edited and has not applied.
    void followStore();
    void onSearchEdited(const QString& text);
    void fillSearchModel(const QList<int>& entries);

    // Frame.
    QList<QPushButton*> m_tabButtons;
    QStackedWidget* m_stack = nullptr;
    int m_currentTab = -1;
    QLabel* m_inlineToast = nullptr;
    ui::FloatingNotice* m_inlineNotice = nullptr;
    QWidget* m_headWidget = nullptr;
    QLineEdit* m_search = nullptr;
    QAction* m_searchAction = nullptr;
    QWidget* m_aboutGroup = nullptr;

    // Tabs, in Tab order.
    QList<SettingsTab*> m_tabs;
    GeneralTab* m_general = nullptr;
    HotkeysTab* m_hotkeys = nullptr;
    CaptureTab* m_capture = nullptr;
    PinTab* m_pins = nullptr;
    AiTab* m_ai = nullptr;
    PrivacyTab* m_privacy = nullptr;
    AboutTab* m_about = nullptr;
    // The store as the tabs last agreed with it.
    QList<QVariant> m_storeAtBaseline;

    // Search.
    QList<SearchEntry> m_searchEntries;
    QStandardItemModel* m_searchModel = nullptr;
    QCompleter* m_completer = nullptr;
    QPointer<ui::FormRow> m_highlightedRow;
    QTimer* m_highlightTimer = nullptr;
};

}  // namespace tessary
