#pragma once

// The settings page of the hub: seven tabs of settings rows over a stack of
// scroll areas, a tab strip above them, a bottom bar (reset, cancel, apply,
// OK) and a head widget (search, about buttons, config.ini) that the host
// puts into its page header.
//
// The page edits a copy: controls are filled from the settings store when the
// page is built and on Cancel, and Apply / OK write back only the controls the
// user changed, so a value another screen stored meanwhile is not overwritten.
// Shown again after the store changed, the page fills the controls the user
// did not touch from it. Wheel turns over its value controls scroll the page instead
// (the widget kit's wheel guard); while it lives the page filters the
// application's key presses for a hotkey capture.

#include "settings/editbaseline.h"
#include "ui/hubpage.h"

#include <QColor>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QCompleter;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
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
class Badge;
class FloatingNotice;
class FormRow;
class Segment;
class Switch;
enum class Role;
}  // namespace ui
namespace aiaccess {
class AiServicesCard;
class AiProxyCard;
}  // namespace aiaccess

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
        QString english;  // the row's label and hint in English, so English words find it in any language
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
    // Controls or hotkey rows changed since the last load or apply.
    bool hasUnsavedEdits() const;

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

    // Capture tab.
    QString currentFormatText() const;
    void refreshFlowChainIcons();
    void refreshOcrEngineUi();
    // The save folder as Apply would store it: "~/" expanded, "/" separators;
    // empty for an empty edit. False for anything but an absolute folder.
    static bool normalizeSaveDir(const QString& text, QString* out);

    // Privacy tab.
    struct PrivacyLoc {
        ui::Badge* sizeLabel = nullptr;
        QLabel* countLabel = nullptr;
        QString path;
    };
    void loadPrivacyTabFromConfig();
    void writePrivacyTabToConfig();
    void refreshPrivacySizes();
    void refreshHistoryStat();
    void refreshAuditStat();
    const QList<PrivacyLoc>& privacyLocations() const { return m_privacyLocs; }
    // The eight bullets the secret field shows while a secret is stored.
    static QString secretMask();

    // Data actions: export, reset, wipe. The dialogs they open go through a
    // seam so that tests can answer them; empty parts use the real dialogs.
    struct Dialogs {
        // Yes/no question; true for the confirming button.
        std::function<bool(QWidget* parent, const QString& title, const QString& text, const QString& yesText)>
            confirm;
        // The platform's save-file dialog; empty when cancelled.
        std::function<QString(QWidget* parent, const QString& caption, const QString& proposed,
                              const QString& filter)>
            saveFile;
        // A one-line text question; nullopt when cancelled.
        std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& label)> askText;
        // A message box; `failure` picks the warning look.
        std::function<void(QWidget* parent, const QString& title, const QString& text, bool failure)> inform;
        // Shows a written file in the file manager.
        std::function<void(const QString& path)> reveal;
    };
    static void setDialogsForTests(const Dialogs& dialogs);

    // Archive and database exports to a chosen path; false with the text the
    // failure box shows. exported and missing count the images.
    struct ZipExportResult {
        bool ok = false;
        int exported = 0;
        int missing = 0;
        QString error;
    };
    static ZipExportResult exportShotsZip(const QString& target);
    static bool exportDatabase(const QString& target, QString* error);
    // What the reset writes: settings key and factory value, in writing order.
    struct FactoryValue {
        const char* key;
        const char* value;
    };
    static const QList<FactoryValue>& factoryValues();
    // The access gates the reset leaves as they are.
    static const QStringList& resetKeepsKeys();
    // One line of the wipe's report: a text of this page (untranslated) and
    // the value for its %1, if any. Kept untranslated because the reset that
    // follows may change the interface language.
    struct WipeNote {
        const char* text;
        QString arg;
    };
    // Empties the stores and removes the local files the wipe covers; the
    // notes say what was done. The reset is a separate step.
    static QList<WipeNote> wipeLocalData();
    // The notes in the interface language now in force.
    static QStringList wipeReport(const QList<WipeNote>& notes);

    // About tab.
    struct BuildInfoRow {
        QString label;
        QString value;
    };
    static QList<BuildInfoRow> buildInfoRows();
    void copyBuildInfoToClipboard();
    void refreshUpdateBanner();
    struct Component {
        QString name;
        QString version;
        QString licence;
        int tone;  // ui::Tone
        QString use;
        QString sourceUrl;
        QString sourceLabel;
    };
    // What this build contains or runs, with the versions it really has.
    static QList<Component> components();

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
    void onExportShotsZip();
    void onExportDatabase();
    void onWipeLocalData();
    void refreshNameTemplatePreview();
    void refreshFlowSummary();
    void onChooseSaveDir();
    void refreshWatermarkColorButton();
    void refreshS3Preview();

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
    static QString checkMarkAsset();
    void refreshTheme();
    // A tab's page in the page scroll area, with this page's scroll bars.
    QScrollArea* wrapScroll(QWidget* page);
    QWidget* buildGeneralTab();
    QWidget* buildHotkeysTab();
    QWidget* buildPinTab();
    QWidget* buildAiTab();
    QWidget* buildCaptureTab();
    QWidget* buildPrivacyTab();
    QWidget* buildAboutTab();
    void resetToFactory();
    void refreshGifskiVersion();
    void buildUploadCard(QVBoxLayout* col);
    void buildRecordingCard(QVBoxLayout* col);
    void buildOcrCard(QVBoxLayout* col);
    void loadCaptureTabFromConfig();
    // What the controls and the store held when they last agreed (after a
    // load or an Apply); writes go only to controls edited since.
    void takeBaseline();
    bool edited(const QWidget* control) const { return m_baseline.edited(control); }
    // Fills the controls again when the store changed since the baseline,
    // keeping what the user edited and has not applied.
    void followStore();
    bool writeCaptureTabToConfig();
    void purgeAuditNow();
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
    EditBaseline m_baseline;
    QList<QVariant> m_storeAtBaseline;
    QLabel* m_pinSessionStat = nullptr;

    // Capture tab.
    ui::Segment* m_format = nullptr;
    QSlider* m_jpgQuality = nullptr;
    QLabel* m_jpgQualityLabel = nullptr;
    QLabel* m_flowSummary = nullptr;
    QFrame* m_flowStrip = nullptr;
    QList<QLabel*> m_flowIcons;
    QLineEdit* m_nameTemplate = nullptr;
    QLabel* m_namePreview = nullptr;
    QLineEdit* m_saveDir = nullptr;
    ui::Switch* m_watermarkEnabled = nullptr;
    QLineEdit* m_watermarkText = nullptr;
    QComboBox* m_watermarkAnchor = nullptr;
    QSpinBox* m_watermarkOpacity = nullptr;
    QSpinBox* m_watermarkFontSize = nullptr;
    QPushButton* m_watermarkColorButton = nullptr;
    QColor m_watermarkColor;
    ui::Switch* m_copyAfter = nullptr;
    ui::Switch* m_saveAfter = nullptr;
    ui::Switch* m_hidePins = nullptr;
    ui::Switch* m_globalMouse = nullptr;
    // Upload.
    QCheckBox* m_s3Enabled = nullptr;
    QWidget* m_s3Form = nullptr;
    QLineEdit* m_s3Endpoint = nullptr;
    QLineEdit* m_s3Bucket = nullptr;
    QLineEdit* m_s3Region = nullptr;
    QLineEdit* m_s3AccessKey = nullptr;
    QLineEdit* m_s3Secret = nullptr;
    QLineEdit* m_s3Prefix = nullptr;
    QLineEdit* m_s3PublicBase = nullptr;
    QCheckBox* m_s3PathStyle = nullptr;
    QCheckBox* m_s3UseHttps = nullptr;
    QLabel* m_s3Preview = nullptr;
    // Recording.
    QComboBox* m_recFormat = nullptr;
    QComboBox* m_recAudio = nullptr;
    QComboBox* m_recGain = nullptr;
    QComboBox* m_recBar = nullptr;
    QSpinBox* m_gifMaxWidth = nullptr;
    QCheckBox* m_recClicks = nullptr;
    QCheckBox* m_recKeys = nullptr;
    QLabel* m_audioDeviceLine = nullptr;
    std::function<void()> refreshAudioDeviceLine;
    // Text recognition.
    QComboBox* m_ocrEngine = nullptr;
    ui::Switch* m_ocrAutoCopy = nullptr;
    QWidget* m_ocrInstallerBox = nullptr;
    QLabel* m_ocrStatus = nullptr;
    QProgressBar* m_ocrProgress = nullptr;
    QPushButton* m_ocrDownload = nullptr;
    QPushButton* m_ocrChooseDir = nullptr;
    QPushButton* m_ocrUninstall = nullptr;

    // AI tab.
    aiaccess::AiServicesCard* m_aiServices = nullptr;
    ui::Switch* m_aiResponses = nullptr;
    aiaccess::AiProxyCard* m_aiProxy = nullptr;

    // Privacy tab.
    QSpinBox* m_historyCapacity = nullptr;
    ui::Switch* m_trimDeletesFiles = nullptr;
    ui::Switch* m_privacyCheckUpdate = nullptr;
    QSpinBox* m_auditRetention = nullptr;
    ui::Switch* m_auditKeepImages = nullptr;
    QComboBox* m_armDefault = nullptr;
    QLabel* m_historyStat = nullptr;
    QLabel* m_auditStat = nullptr;
    QLabel* m_totalSize = nullptr;
    QList<PrivacyLoc> m_privacyLocs;

    // About tab.
    QWidget* m_updateBanner = nullptr;
    QWidget* m_componentCard = nullptr;
    QLabel* m_gifskiVersionLabel = nullptr;
    QLabel* m_logoLabel = nullptr;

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
// A plain-text "HintLabel".
QLabel* makeHint(const QString& text = {}, bool wrap = true);
// The left-hand label of a grid row ("FormLabel").
QLabel* makeFormLabel(const QString& text);
ui::Switch* makeSwitch(const char* accessibleName);
// A combo of (text, stored value) items, as wide as its longest item in the
// current language and style and no wider: a fixed width clips translations.
QComboBox* makeChoiceCombo(const char* accessibleName, const QList<QPair<QString, QString>>& items);
QString hintCss(ui::Role role);

}  // namespace tessary
