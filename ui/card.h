#pragma once

// The rounded panel that groups content on settings pages and in dialogs:
// an optional header (title, subtitle or trailing note, head widgets) above a
// body the caller fills.

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessary::ui {

class Card : public QFrame {
    Q_OBJECT
public:
    enum class Padding { Normal = 0, Compact = 1, Flush = 2 };
    Q_ENUM(Padding)
    enum class Accent { None = 0, Brand = 1, Danger = 2, Warning = 3, Ai = 4 };
    Q_ENUM(Accent)
    enum class HeadNote { Below = 0, Trailing = 1 };
    Q_ENUM(HeadNote)

    explicit Card(QWidget* parent = nullptr);

    void setHeader(const QString& title, const QString& subtitle = {},
                   HeadNote note = HeadNote::Below);
    void addHeadWidget(QWidget* widget);
    void setPadding(Padding padding);
    Padding padding() const { return m_padding; }
    void setAccent(Accent accent);
    Accent accent() const { return m_accent; }
    QVBoxLayout* body() const { return m_body; }

    void refreshTheme();

private:
    void placeSubtitle(HeadNote note);

    QVBoxLayout* m_root = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_head = nullptr;
    QHBoxLayout* m_headLayout = nullptr;
    QWidget* m_titleColumn = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    Padding m_padding = Padding::Normal;
    Accent m_accent = Accent::None;
    HeadNote m_note = HeadNote::Below;
};

}  // namespace tessary::ui
