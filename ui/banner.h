#pragma once

// An inline message strip of a kind (info, success, warning, danger, AI):
// icon, title, wrapping text and action widgets.

#include "ui/iconfactory.h"

#include <QFrame>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace tessary::ui {

class Banner : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Info = 0, Success = 1, Warning = 2, Danger = 3, Ai = 4 };
    Q_ENUM(Kind)

    // Prefers a line of the banner's preferred width, shrinks to any width and
    // always asks for the height its wrapped text needs.
    class TextColumn : public QWidget {
    public:
        explicit TextColumn(QWidget* parent = nullptr);
        QSize sizeHint() const override;
        QSize minimumSizeHint() const override;
        int heightForWidth(int width) const override;
        bool hasHeightForWidth() const override;

        int preferredWidth() const { return m_preferredWidth; }
        void setPreferredWidth(int width) { m_preferredWidth = width; }

    private:
        int m_preferredWidth = 0;
    };

    explicit Banner(Kind kind = Kind::Info, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // In the format the text label has (plain unless a caller changed it):
    // a banner often shows outside text.
    void setText(const QString& text);
    // The text and the format it is in.
    void setText(const QString& text, Qt::TextFormat format);
    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    void setIcon(std::optional<IconFactory::Kind> icon);
    void addAction(QWidget* widget);

    void refreshTheme();

private:
    Kind m_kind;
    std::optional<IconFactory::Kind> m_iconOverride;
    QLabel* m_icon = nullptr;
    TextColumn* m_column = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QHBoxLayout* m_actions = nullptr;
};

}  // namespace tessary::ui
