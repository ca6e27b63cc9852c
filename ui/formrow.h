#pragma once

// One row of a settings form: label, optional extras and hint on the left,
// the controls at the right or underneath, a divider above, and the
// highlight the settings search uses.

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessary::ui {

class FormRow : public QWidget {
    Q_OBJECT
public:
    enum class Layout { Inline = 0, Stacked = 1 };
    Q_ENUM(Layout)

    explicit FormRow(QWidget* parent = nullptr);
    FormRow(const QString& label, const QString& hint, QWidget* parent = nullptr);

    void setLabel(const QString& text);
    void setHint(const QString& text);
    QString labelText() const;
    QString hintText() const;
    void addControl(QWidget* widget);
    void addTextExtra(QWidget* widget);
    void setLayoutMode(Layout mode);
    void setDivider(bool on);
    bool divider() const { return m_divider; }
    void setHighlighted(bool on);
    bool isHighlighted() const { return m_highlighted; }

    // 62 digit widths of the application font at 13 px.
    static int textColumnWidth();

    void refreshTheme();

    // An inline row asks only for the wider of its text and its controls:
    // where the two do not fit side by side, the controls go under the text.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLayout();
    void refitText();
    // The width the text and the controls take side by side.
    int besideWidth() const;

    QLabel* m_label = nullptr;
    QLabel* m_hint = nullptr;
    QList<QWidget*> m_extras;
    QWidget* m_textColumn = nullptr;
    QVBoxLayout* m_textLayout = nullptr;
    QWidget* m_controls = nullptr;
    QHBoxLayout* m_controlsLayout = nullptr;
    QVBoxLayout* m_root = nullptr;
    QHBoxLayout* m_main = nullptr;
    Layout m_mode = Layout::Inline;
    // Inline, but too narrow for the controls beside the text.
    bool m_under = false;
    bool m_divider = true;
    bool m_highlighted = false;
};

}  // namespace tessary::ui
