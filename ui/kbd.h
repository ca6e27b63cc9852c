#pragma once

// The key-cap chip that shows a key or shortcut text, as a widget and as
// static painters for other widgets (the kit's button draws its shortcut chip
// with them).

#include <QWidget>

class QPainter;

namespace tessary::ui {

class Kbd : public QWidget {
    Q_OBJECT
public:
    explicit Kbd(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Width: the text's advance in the chip font plus 10, at least 20; height 20.
    static QSize chipSize(const QString& text);
    // In the current theme's neutral colours.
    static void paintChip(QPainter* painter, const QRect& rect, const QString& text);
    // On a solid coloured fill such as a primary button, with the fill's text colour.
    static void paintChipOnSolid(QPainter* painter, const QRect& rect, const QString& text,
                                 const QColor& textColor);
    // The process-wide monospace chip font, built on first use.
    static const QFont& chipFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

}  // namespace tessary::ui
