#pragma once

// Asks what an AI annotation should focus on before it starts: a free-text
// field, four ready-made intents, "skip" (let the model decide) and "start".
// Frameless and application-modal; dragged by its own title band.

#include "ui/framelessdialog.h"

#include <QString>

class QLineEdit;

namespace tessary {

class IntentDialog : public ui::FramelessDialog {
    Q_OBJECT
public:
    explicit IntentDialog(QWidget* parent = nullptr);
    ~IntentDialog() override;

    // Empty after "skip"; otherwise the field's text, trimmed.
    QString intent() const;
    void applyTheme();

    // The style sheet of one theme (tests compare its colours).
    static QString styleSheetFor(bool dark);
    static constexpr int kTitleHeight = 36;

private:
    QLineEdit* m_edit = nullptr;
    bool m_skipped = false;
};

}  // namespace tessary
