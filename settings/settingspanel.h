#pragma once

// The settings page of the hub: seven tabs of settings rows over a stack of
// scroll areas, a tab strip above them, a bottom bar (reset, cancel, apply,
// OK) and a head widget (search, about buttons, config.ini) that the host
// puts into its page header.
//
// The page edits a copy: controls are filled from the settings store when the
// page is built and on Cancel, and Apply / OK write every control back. While
// it lives the page filters the application's events: wheel turns over its
// value controls scroll the page instead, and a hotkey capture takes the
// key presses.

#include <QColor>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QCompleter;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QStandardItemModel;
class QTimer;
class QVBoxLayout;

namespace tessary {

namespace ui {
class FormRow;
class Segment;
class Switch;
enum class Role : int;
}  // namespace ui
namespace aiaccess {
class AiServicesCard;
class AiProxyCard;
}  // namespace aiaccess

class SettingsPanel : public QWidget {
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

    // One row of a hotkey table: the button, the status and the edit state.
    struct HotkeyRow {
        QPushButton* button = nullptr;
        QLabel* status = nullptr;
        int hotkeyId = 0;
        QKeySequence current;  // what the row holds now: loaded, captured, restored or cleared
        QKeySequence pending;  // captured or restored and not yet applied
        bool cleared = false;
    };

    // A stored workflow as the hotkeys tab shows it.
    struct WorkflowEntry {
        qint64 id = 0;
        QString name;
        QString hotkey;  // as stored, possibly padded or empty
        int steps = 0;
        int runs = 0;
    };
    // The stored workflows, most recently updated first. The workflow store
    // is installed by start-up; without a source there are none.
    using WorkflowSource = std::function<QList<WorkflowEntry>()>;
    static void setWorkflowSource(WorkflowSource source);

    struct SearchEntry {
        int tab = 0;
        QPointer<ui::FormRow> row;
        QString label;
        QString hint;
    };

    explicit SettingsPanel(QWidget* parent = nullptr);
    ~SettingsPanel() override;

    void showTab(Tab tab);
    void showTab(int tab) { onCategoryChanged(tab); }
    int currentTab() const { return m_currentTab; }
    void refreshTabSelection();
    void showInlineToast(const QString& text, InlineToastType kind);

    static int liveInstanceCount();
    static const QList<TabSpec>& tabSpecs();
    static QString baseStyleSheet();
    // The settings keys of the eleven fixed hotkeys, in the order they are written.
    static const QStringList& hotkeyKeys();

    // Load and apply.
    void loadFromConfig();
    bool writeToConfig();

    // Hotkeys tab.
    bool detectHotkeyConflicts(QString* message) const;
    void refreshHotkeyConflictBanner();
    void clearHotkeyRow(const QString& key);
    void restoreHotkeyRow(const QString& key, const QString& factoryText);
    bool isCapturingHotkey() const { return !m_capturingKey.isEmpty(); }
    // Shows each row's real registration state (from the hotkey service).
    void refreshHotkeyStatus();
    // The key sequence a row holds now (empty when unset).
    QKeySequence hotkeyRowSequence(const QString& key) const;

    // Pins tab.
    void refreshPinBorderColorButton();
    void refreshPinSessionStat();

    // Search.
    void buildSearchIndex();
    void revealSearchEntry(int index);
    const QList<SearchEntry>& searchEntries() const { return m_searchEntries; }
    QStandardItemModel* searchModel() const { return m_searchModel; }
    QWidget* headWidget() const { return m_headWidget; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public Q_SLOTS:
    void onCategoryChanged(int row);
    void onCancelClicked();
    void onApplyClicked();
    void onOkClicked();
    void onResetDefaultsClicked();
    void onHotkeyEditRequested();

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
    void changeEvent(QEvent* event) override;

private:
    QString composedStyle() const;
    static QString scrollAreaStyle();
    static QString checkMarkAsset();
    void refreshTheme();
    QScrollArea* wrapScroll(QWidget* page);
    QWidget* buildPlaceholderTab(Tab tab);
    QWidget* buildGeneralTab();
    QWidget* buildHotkeysTab();
    QWidget* buildPinTab();
    QWidget* buildAiTab();
    void buildHead();
    void buildBottomBar(QVBoxLayout* root);
    void refreshAssociationStatus();
    void applyAssociation();
    // Ends a running capture as Esc does; nothing when none runs.
    void endHotkeyCapture();
    void finishHotkeyCapture(int key, Qt::KeyboardModifiers mods);
    void setHotkeyRowSequence(HotkeyRow& row, const QKeySequence& seq);
    void onSearchEdited(const QString& text);
    void fillSearchModel(const QList<int>& entries);
    bool handleWheel(QObject* watched, QEvent* event);

    // Frame.
    QList<QPushButton*> m_tabButtons;
    QStackedWidget* m_stack = nullptr;
    int m_currentTab = -1;
    QLabel* m_inlineToast = nullptr;
    QTimer* m_inlineToastTimer = nullptr;
    QWidget* m_headWidget = nullptr;
    QLineEdit* m_search = nullptr;
    QAction* m_searchAction = nullptr;
    QWidget* m_aboutGroup = nullptr;
    QPushButton* m_resetButton = nullptr;

    // General tab.
    ui::Segment* m_theme = nullptr;
    QComboBox* m_language = nullptr;
    QComboBox* m_scale = nullptr;
    ui::Switch* m_autoStart = nullptr;
    ui::Switch* m_alwaysAdmin = nullptr;
    ui::Switch* m_checkUpdate = nullptr;
    ui::Switch* m_minimizeToTray = nullptr;
    QList<QCheckBox*> m_assocBoxes;
    QLabel* m_assocStatus = nullptr;
    QComboBox* m_closeAction = nullptr;
    ui::Switch* m_trayRecording = nullptr;

    // Hotkeys tab.
    QHash<QString, HotkeyRow> m_hotkeyRows;
    QString m_capturingKey;
    QString m_captureSavedText;
    QLabel* m_conflictBanner = nullptr;

    // Pins tab.
    QSlider* m_pinOpacity = nullptr;
    QComboBox* m_pinZoom = nullptr;
    ui::Switch* m_pinRounded = nullptr;
    ui::Switch* m_pinBorder = nullptr;
    QPushButton* m_pinBorderColorButton = nullptr;
    ui::Switch* m_pinShadow = nullptr;
    QComboBox* m_pinPosition = nullptr;
    ui::Switch* m_pinOnTop = nullptr;
    ui::Switch* m_pinClickThrough = nullptr;
    QComboBox* m_pinDoubleClick = nullptr;
    QSlider* m_pinWheelStep = nullptr;
    QSlider* m_pinOpacityStep = nullptr;
    ui::Switch* m_pinTabFocus = nullptr;
    ui::Switch* m_pinDragBlank = nullptr;
    ui::Switch* m_pinSaveSession = nullptr;
    ui::Switch* m_pinRestoreOnStart = nullptr;
    QSpinBox* m_pinRestoreLimit = nullptr;
    ui::Switch* m_pinAutoOcr = nullptr;
    ui::Switch* m_pinQrBadge = nullptr;
    QColor m_pinBorderColor;
    QLabel* m_pinSessionStat = nullptr;

    // AI tab.
    aiaccess::AiServicesCard* m_aiServices = nullptr;
    aiaccess::AiProxyCard* m_aiProxy = nullptr;

    // Search.
    QList<SearchEntry> m_searchEntries;
    QStandardItemModel* m_searchModel = nullptr;
    QCompleter* m_completer = nullptr;
    QPointer<ui::FormRow> m_highlightedRow;
    QTimer* m_highlightTimer = nullptr;
};

// Builders shared by the tabs. They create widgets without a parent; the
// caller adds them to a layout.
ui::FormRow* addRow(QVBoxLayout* layout, const QString& label, const QString& hint, QWidget* control,
                    bool divider);
QFrame* makeCard(const QString& title, QVBoxLayout** body, const QString& subtitle = {});
QWidget* makeCheckRow(QCheckBox* box, const QString& hint);
QLabel* makeSectionSub(const QString& text);
QString hintCss(ui::Role role);

}  // namespace tessary
