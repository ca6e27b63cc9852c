#pragma once

// The title bar our frameless windows draw in place of the desktop's frame:
// optional leading widget (usually the logo), title, subtitle, trailing
// widgets and the caption buttons. It drags the window itself but leaves
// minimise/maximise/close to the owning window through its signals.

#include <QFrame>
#include <QPoint>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tessary::ui {

class TitleBar : public QFrame {
    Q_OBJECT
public:
    enum Button { Minimize = 1, Maximize = 2, Close = 4 };
    Q_DECLARE_FLAGS(Buttons, Button)
    Q_FLAG(Buttons)

    explicit TitleBar(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setSubtitle(const QString& subtitle);
    void setLeading(QWidget* widget);
    void setLogo(const QPixmap& logo);
    void addTrailing(QWidget* widget);
    void setButtons(Buttons buttons);
    Buttons buttons() const { return m_buttons; }

    void refreshTheme();

Q_SIGNALS:
    void minimizeRequested();
    void maximizeToggled();
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildButtons();
    void styleCaptionButton(QPushButton* button, bool hovered);
    void updateCaptionIcons();

    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_leading = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QHBoxLayout* m_trailing = nullptr;
    QHBoxLayout* m_caption = nullptr;
    QPushButton* m_minBtn = nullptr;
    QPushButton* m_maxBtn = nullptr;
    QPushButton* m_closeBtn = nullptr;
    Buttons m_buttons = Buttons(Minimize | Maximize | Close);
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_windowFilterInstalled = false;
    bool m_closeHovered = false;
};

}  // namespace tessary::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(tessary::ui::TitleBar::Buttons)
