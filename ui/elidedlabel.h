#pragma once

// A one-line label for a strip that can get narrow (the hub's status line):
// it shows as much of its text as fits and ends it with "…", the whole text
// in its tool tip while it is shortened. Its preferred width is the whole
// text; it asks for none as its minimum.

#include <QLabel>

namespace tessary::ui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Plain text always (it is shown shortened, never as markup).
    void setText(const QString& text);
    QSize minimumSizeHint() const override;
    // What is drawn at the present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followText();
};

}  // namespace tessary::ui
