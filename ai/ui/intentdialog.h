#pragma once

// Asks what an AI annotation should focus on before it starts: a free-text
// field, four ready-made intents, "skip" (let the model decide) and "start".
// Frameless and application-modal; dragged by its own title band.

#include <QDialog>
#include <QPoint>
#include <QString>

class QLineEdit;
class QMouseEvent;
class QKeyEvent;

namespace tessary {

class IntentDialog : public QDialog {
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

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_edit = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_skipped = false;
};

}  // namespace tessary
