#pragma once

// The placeholder where a list or page has nothing to show: an icon on a
// tile, a title, a text, optional actions and a footnote, centred.

#include "ui/iconfactory.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace tessary::ui {

class Empty : public QWidget {
    Q_OBJECT
public:
    explicit Empty(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setText(const QString& text);
    void setFootnote(const QString& text);
    void setIcon(IconFactory::Kind kind);
    IconFactory::Kind icon() const { return m_kind; }
    void addAction(QWidget* widget);

    void refreshTheme();

private:
    IconFactory::Kind m_kind = IconFactory::Kind::Info;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QWidget* m_actions = nullptr;
    QHBoxLayout* m_actionsLayout = nullptr;
    QLabel* m_footnote = nullptr;
};

}  // namespace tessary::ui
