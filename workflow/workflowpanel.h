#pragma once

// The workflows page of the hub: the record card, the list of stored
// workflows with its search, the detail pane with the step editor and the
// hotkey field, run / stop / delete, and export and import of workflow files.
// It records, stores and replays nothing itself: it drives the shared
// recorder, store and player and follows their signals, so takes, replays
// and saves made elsewhere (the AI, a hotkey, the badge) show up here at once.
//
// The frame, record card and actions are in workflowpanel.cpp, the list in
// workflowpanel_list.cpp, the detail pane in workflowpanel_detail.cpp and the
// file exchange in workflowpanel_io.cpp.

#include "ui/hubpage.h"
#include "workflow/workflowimport.h"
#include "workflow/workflowrecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <QWidget>

#include <functional>

class QFrame;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QTableWidget;

namespace tessary {

namespace ui {
class Badge;
class Banner;
class Button;
class TitleBar;
}  // namespace ui

namespace workflowpage {

// How long the page's outcome toasts stay.
inline constexpr int kToastMs = 3500;

// What the 目标 column shows for a step's arguments.
QString targetText(const QJsonObject& args);
// The proposed export file name: the workflow name without separators,
// control characters and leading dots, followed by ".workflow.json".
QString exportFileName(const QString& workflowName);
// The hotkey text as stored (portable form) for display in this language.
QString hotkeyForDisplay(const QString& stored);

}  // namespace workflowpage

class WorkflowPanel : public ui::HubPage {
    Q_OBJECT
public:
    // File dialogs and message boxes go through here, so tests can answer them.
    struct Dialogs {
        std::function<QString(QWidget*, const QString& title, const QString& proposal,
                              const QString& filter)>
            saveFile;
        std::function<QString(QWidget*, const QString& title, const QString& filter)> openFile;
        // kind: 0 information, 1 warning; rich is true for rich text.
        std::function<void(QWidget*, int kind, const QString& title, const QString& text, bool rich)>
            message;
        std::function<bool(QWidget*, const QString& title, const QString& text, const QString& yes,
                           const QString& no)>
            confirm;
    };
    static void setDialogs(Dialogs dialogs);

    explicit WorkflowPanel(QWidget* parent = nullptr, Build build = Build::Whole);
    ~WorkflowPanel() override;

    void setEmbedded(bool embedded);
    void selectWorkflow(qint64 id);
    void reload();
    void toggle();
    void showHowTo();
    void showHotkeyList();
    static int liveInstanceCount();

    // The detail pane.
    void showDetail(qint64 id);
    void refillStepTable();
    void onMoveStep(int delta);
    void onDeleteStep();
    bool commitEdits();
    void onExport();
    void onImport();

    qint64 currentId() const { return m_current.id; }
    const WorkflowRecord& workingCopy() const { return m_current; }
    bool isBusy() const { return m_busy; }
    // Unsaved step moves or deletions, or fields that differ from the row.
    bool hasUnsavedEdits() const;

    static QString stripEmphasis(const QString& text);
    static QString principleText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitleBar();
    void buildRecordCard();
    void buildPrincipleBanner();
    void buildLeftList();
    void buildRightDetail();
    void buildActionBar();
    // The page follows the store, the player and the recorder, and takes its
    // look and its list: the last of its parts.
    void followServices();

    void updateRecordUi();
    void setBusy(bool busy);
    void onToggleRecord();
    void onRun();
    void onDelete();
    void applyTheme();
    void refreshCardIcon();
    void onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void setStatus(const QString& text);
    // Makes id the current workflow and shows it afresh; edits of the one
    // shown before are dropped, and the status line says so.
    void switchTo(qint64 id);
    void saveClicked();
    void fitStepColumns();
    void onHotkeyChanged();

    // An outcome toast under the page's title.
    void toast(const QString& text);
    void message(int kind, const QString& title, const QString& text, bool rich = false);
    bool confirm(const QString& title, const QString& text, const QString& yes = {},
                 const QString& no = {});
    QString saveFile(const QString& title, const QString& proposal, const QString& filter);
    QString openFile(const QString& title, const QString& filter);

    WorkflowRecord m_current;
    // The workflow whose values the fields hold; edits count only while it
    // is the current one.
    qint64 m_shownId = -1;
    bool m_busy = false;
    bool m_stepsEdited = false;
    bool m_reloading = false;
    bool m_keepEditsOnReload = false;
    bool m_saving = false;

    ui::TitleBar* m_titleBar = nullptr;
    QFrame* m_recCard = nullptr;
    QLabel* m_recIcon = nullptr;
    QLabel* m_recHint = nullptr;
    ui::Button* m_importCardBtn = nullptr;
    ui::Button* m_recordBtn = nullptr;
    ui::Banner* m_banner = nullptr;

    ui::Badge* m_countBadge = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_emptyHint = nullptr;

    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_notesEdit = nullptr;
    QKeySequenceEdit* m_hotkeyEdit = nullptr;
    ui::Button* m_hotkeyClear = nullptr;
    QLabel* m_meta = nullptr;
    QTableWidget* m_stepTable = nullptr;
    ui::Button* m_upBtn = nullptr;
    ui::Button* m_downBtn = nullptr;
    ui::Button* m_deleteStepBtn = nullptr;
    ui::Button* m_saveBtn = nullptr;

    ui::Button* m_runBtn = nullptr;
    ui::Button* m_deleteBtn = nullptr;
    ui::Button* m_exportBtn = nullptr;
    ui::Button* m_importBtn = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
};

}  // namespace tessary
