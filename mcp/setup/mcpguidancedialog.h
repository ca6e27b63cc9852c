#pragma once

// The dialog in which the user writes the usage-rules block into Claude
// Code's CLAUDE.md or Codex's AGENTS.md: pick the file, compare its text
// with the rules about to be written, edit them, write.

#include "mcp/setup/mcpguidance.h"
#include "ui/framelessdialog.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tessary {

// Frameless with the kit's title bar, as the program's other dialogs.
class McpGuidanceDialog : public ui::FramelessDialog {
    Q_OBJECT
public:
    McpGuidanceDialog(mcpguidance::Kind kind, const QString& preselectPath, QWidget* parent = nullptr);
    ~McpGuidanceDialog() override;

    void reloadTargets(const QString& preselectPath);
    void syncSelection();
    void doApply();

    // For tests and the page pictures: the widgets the steps above update.
    QComboBox* instanceList() const { return m_combo; }
    QLabel* stateBadge() const { return m_badge; }
    QLabel* actionLabel() const { return m_action; }
    QLabel* pathLabel() const { return m_path; }
    QPlainTextEdit* currentView() const { return m_current; }
    QPlainTextEdit* rulesEditor() const { return m_editor; }
    QPushButton* writeButton() const { return m_write; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* redetectButton() const { return m_redetect; }

private:
    void applyTheme();
    static QString qss();
    QString currentPath() const;

    mcpguidance::Kind m_kind;
    QList<mcpguidance::Target> m_targets;
    QString m_suggested;
    QComboBox* m_combo = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_path = nullptr;
    QLabel* m_action = nullptr;
    QPlainTextEdit* m_current = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QPushButton* m_write = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_redetect = nullptr;
};

}  // namespace tessary
