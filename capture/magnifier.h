#pragma once

// The capture overlay's magnifier: a zoomed square of the frozen desktop
// around the pointer with the colour under it in one of three notations, and
// the overlay's coordinates of the point. It keeps the notation, the desktop
// converted once for colour picks, and where it was last painted.

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;
class QWidget;

namespace tessary {

class Magnifier {
    // Its texts are the overlay's.
    Q_DECLARE_TR_FUNCTIONS(tessary::CaptureOverlay)
public:
    enum class ColorFormat : int { Hex = 0, Rgb = 1, Hsl = 2 };
    // The zoom square, a 6 px gap and the 78 px panel of text.
    static constexpr QSize kSize{128, 212};

    static QString formatColor(const QColor& c, ColorFormat f);
    ColorFormat format() const { return m_format; }
    void nextFormat() { m_format = ColorFormat((int(m_format) + 1) % 3); }

    // The backdrop's colour at p; black outside it.
    QColor colorAt(const QPixmap& backdrop, const QPoint& p) const;

    // Where the block goes for the pointer at `pointer` in an area of `area`:
    // beside the pointer where it fits and covers none of `obstacles` (the
    // visible ones), else held inside the area.
    static QPoint topLeft(const QPoint& pointer, const QSize& area, const QList<const QWidget*>& obstacles);
    // What the block covers with its outline.
    static QRect rect(const QPoint& topLeft);
    void draw(QPainter& painter, const QPoint& topLeft, const QPoint& pointer, const QPixmap& backdrop,
              const QString& coordinates) const;

    // What it covered when last painted; null when it was not.
    QRect shown() const { return m_shown; }
    void setShown(const QRect& r) { m_shown = r; }

private:
    ColorFormat m_format = ColorFormat::Hex;
    mutable QImage m_image;  // the backdrop, for colour picks
    mutable qint64 m_imageKey = 0;
    QRect m_shown;
};

}  // namespace tessary
