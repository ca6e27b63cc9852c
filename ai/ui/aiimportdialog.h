#pragma once

// The modal import of shared profile text: the user pastes one profile or a
// bundle, sees at once what it holds (keys masked), may fetch the model list
// of a single profile, and imports. It stores nothing itself: the caller
// reads items() after an accepted exec() and stores them with their keys.

#include "ai/aiprofileshare.h"
#include "ui/framelessdialog.h"

#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QVBoxLayout;

namespace tessary::ui {
class Button;
}  // namespace tessary::ui

namespace tessary::aiaccess {

class ConnectionTester;

class AiImportDialog : public ui::FramelessDialog {
    Q_OBJECT
public:
    // Re-parsing follows this long after the last change of the paste area.
    static constexpr int kReparseDelayMs = 150;

    explicit AiImportDialog(QWidget* parent = nullptr);
    ~AiImportDialog() override;

    const QList<AiProfileShare::ImportItem>& items() const { return m_items; }
    // Starts reading the paste area at once; the text is parsed on a worker
    // thread and parsed() follows when the preview shows its result.
    void reparse();
    QPlainTextEdit* pasteEdit() const { return m_paste; }

    // For automated checks of the interface: the visible label texts of the
    // preview, in widget-tree order.
    QString previewTextForTesting() const;
    ui::Button* importButtonForTesting() const { return m_importButton; }
    ui::Button* templateButtonForTesting() const { return m_templateButton; }
    QComboBox* modelBoxForTesting() const { return m_modelBox; }
    QString footHintForTesting() const;
    ConnectionTester* testerForTesting() const { return m_tester; }

Q_SIGNALS:
    void parsed();

private:
    void showResult(const AiProfileShare::ImportResult& result);
    void refuseTooLarge(qsizetype chars);
    void showSingle(const AiProfileShare::ImportItem& item);
    void showBundle(const AiProfileShare::ImportResult& result);
    void showError(const QString& message);
    void clearPreview();
    void applyTheme();
    void onTyped();
    void onImport();

    QList<AiProfileShare::ImportItem> m_items;
    ConnectionTester* m_tester = nullptr;
    QPlainTextEdit* m_paste = nullptr;
    ui::Button* m_templateButton = nullptr;
    QWidget* m_preview = nullptr;
    QVBoxLayout* m_previewLayout = nullptr;
    QComboBox* m_modelBox = nullptr;
    ui::Button* m_importButton = nullptr;
    QLabel* m_footHint = nullptr;
    QTimer* m_reparseTimer = nullptr;
    quint64 m_parseGeneration = 0;  // results of an older reparse are dropped
};

}  // namespace tessary::aiaccess
