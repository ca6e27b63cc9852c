/*
 * Draws the icons made in code, and the application logo, with plain painter calls. drawKind_
 * picks the picture by kind and draws it inline or through a helper, on a 24-unit grid with y
 * growing downwards. The pictures share the painter's pen and brush as state, so each sets what it
 * needs before its first shape and switches between outlined and filled parts as it goes. Scaling
 * to the icon's real size and restoring the painter are left to the caller, as the vector engine
 * does. The logo has its own path: renderAppLogoPhysical_ scales a 100-unit grid to the pixmap and
 * drawAppLogo_ paints on it.
 */
#include "ui/icondrawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace tessary::IconFactory::detail {

namespace {

// Fixed colour of the dot in CircleDot and RecordVideo. It does not follow the colour passed in,
// so the dot stays red in the active and disabled modes too.
constexpr QColor kAccentRed{0xE3, 0x4A, 0x4A};

// Clears the brush as well as setting the pen: a brush left by an earlier shape would otherwise
// fill the next outline.
void stroke(QPainter& p, const QColor& color, qreal width = 2.0)
{
    QPen pen = strokePen(color);
    pen.setWidthF(width);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

// The pen runs along the edge of the fill, so the shape grows by half the width on each side, 1
// unit at the default 2.
void strokeAndFill(QPainter& p, const QColor& color, qreal width = 2.0)
{
    // Must come before setBrush, since stroke() resets the brush to none.
    stroke(p, color, width);
    p.setBrush(color);
}

// Without a pen the shape keeps its exact size, but line() and arc() then draw nothing until
// stroke() sets a pen again.
void filled(QPainter& p, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
}

void line(QPainter& p, qreal x1, qreal y1, qreal x2, qreal y2)
{
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void roundedRect(QPainter& p, qreal x, qreal y, qreal w, qreal h, qreal r)
{
    p.drawRoundedRect(QRectF(x, y, w, h), r, r, Qt::AbsoluteSize);
}

// Needs at least one point, because the first is read before the loop starts.
QPainterPath polyPath(std::initializer_list<QPointF> points, bool closed)
{
    QPainterPath path;
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
    // Closing joins the last point to the first with a proper corner; an open path ends in two
    // caps instead.
    if (closed)
        path.closeSubpath();
    return path;
}

// Takes degrees, while drawArc counts in sixteenths: 50 becomes 800 and 150 becomes 2400. Zero is
// at three o'clock, and a positive span runs counterclockwise.
void arc(QPainter& p, qreal x, qreal y, qreal w, qreal h, qreal start, qreal span)
{
    p.drawArc(QRectF(x, y, w, h), qRound(start * 16), qRound(span * 16));
}

// Ten corners 36 degrees apart around (12, 12), alternating between radius 8.5 and `inner`.
// Starting at -90 degrees puts the first tip on top: i = 0 gives (12, 3.5), and i = 1 with an
// inner radius of 3.8 gives about (14.23, 8.93).
QPolygonF star(qreal inner)
{
    QPolygonF polygon;
    for (int i = 0; i < 10; ++i) {
        const qreal a = (i * 36 - 90) * M_PI / 180.0;
        const qreal r = (i % 2 == 0) ? 8.5 : inner;
        polygon << QPointF(12 + r * std::cos(a), 12 + r * std::sin(a));
    }
    return polygon;
}

void drawStar(QPainter& p, const QColor& color, qreal inner)
{
    strokeAndFill(p, color);
    p.drawPolygon(star(inner), Qt::OddEvenFill);
}

// A filled shape with a hole rather than strokes: outer and inner outlines share one path, and the
// odd-even rule leaves the area inside both of them empty.
void drawPin_(QPainter& p, const QColor& color)
{
    // Built on the first call and reused, as the points depend on neither colour nor size.
    static const QPainterPath kPinPath = [] {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        const QPolygonF outer{{4.08, 20.76},  {3.36, 20.76},  {3, 20.4},      {3, 19.68},
                              {8.52, 13.68},  {5.88, 10.8},   {5.64, 10.32},  {5.88, 8.88},
                              {6.96, 8.04},   {8.16, 7.8},    {10.32, 8.28},  {13.32, 6},
                              {12.84, 5.28},  {12.84, 4.08},  {13.68, 3},     {14.16, 2.76},
                              {16.08, 3},     {20.76, 7.68},  {21, 8.16},     {20.76, 10.08},
                              {19.68, 10.92}, {18.48, 10.92}, {17.76, 10.44}, {17.4, 10.8},
                              {15.48, 13.44}, {15.72, 16.8},  {14.88, 17.88}, {13.2, 18.12},
                              {10.08, 15.24}};
        const QPolygonF inner{{14.04, 16.56}, {14.28, 16.32}, {14.28, 14.64}, {13.8, 13.92},
                              {14.04, 12.72}, {17.28, 8.76},  {18, 8.76},     {18.96, 9.48},
                              {19.56, 9.12},  {19.56, 8.64},  {15.12, 4.2},   {14.28, 4.56},
                              {15, 5.76},     {15, 6.48},     {11.04, 9.72},  {9.84, 9.96},
                              {9.12, 9.48},   {7.44, 9.48},   {7.08, 9.84},   {13.68, 16.68}};
        path.addPolygon(outer);
        path.closeSubpath();
        path.addPolygon(inner);
        path.closeSubpath();
        return path;
    }();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    filled(p, color);
    // Scales about the grid's centre instead of its corner: x = 3 lands on 12 - 9 * 1.12 = 1.92
    // and x = 21 on 22.08. The engine's own factor of 1.125 then takes these to 0.66 and 23.34,
    // still inside the 24 units, so there is little room to enlarge it further.
    p.translate(12, 12);
    p.scale(1.12, 1.12);
    p.translate(-12, -12);
    p.drawPath(kPinPath);
    // Takes back the scaling, and the pen and brush with it.
    p.restore();
}

// Two four-pointed stars, centred on (11, 11) and (18.5, 6). The tips lie 7.5 and 3 units from the
// centre, the inner corners 1.7 and 0.7 units off on both axes.
void drawSparkles_(QPainter& p, const QColor& color)
{
    stroke(p, color, 1.7);
    p.drawPath(polyPath({{11, 3.5}, {12.7, 9.3}, {18.5, 11}, {12.7, 12.7}, {11, 18.5},
                         {9.3, 12.7}, {3.5, 11}, {9.3, 9.3}},
                        true));
    p.drawPath(polyPath({{18.5, 3}, {19.2, 5.3}, {21.5, 6}, {19.2, 6.7}, {18.5, 9}, {17.8, 6.7},
                         {15.5, 6}, {17.8, 5.3}},
                        true));
}

// Four corner brackets of two lines each, with a bar across the middle. The round caps fill the
// corners where two separate lines meet.
void drawScanLine_(QPainter& p, const QColor& color)
{
    stroke(p, color);
    line(p, 4, 8, 4, 5);
    line(p, 4, 5, 7, 5);
    line(p, 17, 5, 20, 5);
    line(p, 20, 5, 20, 8);
    line(p, 20, 16, 20, 19);
    line(p, 20, 19, 17, 19);
    line(p, 7, 19, 4, 19);
    line(p, 4, 19, 4, 16);
    line(p, 6, 12, 18, 12);
}

void drawLanguages_(QPainter& p, const QColor& color)
{
    QFont font = p.font();
    font.setWeight(QFont::Bold);
    font.setFamily(QStringLiteral("Segoe UI"));
    // Pixel sizes count in grid units here, because the painter is already scaled; the letters
    // grow with the icon.
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(1, 1, 12, 12), Qt::AlignCenter, QStringLiteral("A"));
    font.setPixelSize(10);
    // The painter holds its own copy of the font, so the new size takes effect only once it is set
    // again.
    p.setFont(font);
    p.drawText(QRectF(11, 11, 12, 12), Qt::AlignCenter, QString(QChar(0x6587)));
    QPen pen(color, 1.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    line(p, 4, 20, 20, 4);
}

// The cloud is left open at the bottom between x = 7 and x = 16.5, which lets the arrow's shaft
// pass through at x = 12.
void drawUpload_(QPainter& p, const QColor& color)
{
    stroke(p, color);
    QPainterPath cloud;
    cloud.moveTo(7, 17);
    cloud.cubicTo(3.5, 17, 3, 12.5, 6.5, 11.8);
    cloud.cubicTo(6.8, 7.5, 13.2, 6.4, 15, 10.2);
    cloud.cubicTo(19, 9.6, 21, 13.4, 18.2, 15.6);
    p.drawPath(cloud);
    line(p, 18.2, 15.6, 16.5, 17);
    line(p, 12, 20.5, 12, 13.2);
    line(p, 12, 13.2, 9.6, 15.6);
    line(p, 12, 13.2, 14.4, 15.6);
}

// Two arcs on a circle of radius 6.4 around (12, 12), running from 50 to 200 and from 230 to 380
// degrees, with gaps of 30 between them. The arrowheads sit at the arc ends: 200 degrees gives x =
// 12 + 6.4 * cos 200 = 5.986 and y = 12 - 6.4 * sin 200 = 14.189. The second head is the first
// turned by half a circle, so changing an angle or the radius means working out all four lines
// again.
void drawRefresh_(QPainter& p, const QColor& color)
{
    stroke(p, color);
    arc(p, 5.6, 5.6, 12.8, 12.8, 50, 150);
    arc(p, 5.6, 5.6, 12.8, 12.8, 230, 150);
    line(p, 5.986, 14.189, 7.147, 10.361);
    line(p, 5.986, 14.189, 2.636, 12.003);
    line(p, 18.014, 9.811, 16.853, 13.639);
    line(p, 18.014, 9.811, 21.364, 11.997);
}

void drawEye(QPainter& p, const QColor& color)
{
    stroke(p, color, 1.7);
    QPainterPath path;
    path.moveTo(3, 12);
    // A quadratic curve gets only halfway to its control point: with 4.5 the upper lid peaks at y
    // = 8.25, and the lower one mirrors it at 15.75. The pupil, from 9.3 to 14.7, fits between
    // them.
    path.quadTo(12, 4.5, 21, 12);
    path.quadTo(12, 19.5, 3, 12);
    p.drawPath(path);
    p.drawEllipse(QRectF(9.3, 9.3, 5.4, 5.4));
}

}  // namespace

// The round caps matter to the pictures above and below, many of which are put together from
// single lines that share an end point.
QPen strokePen(const QColor& color)
{
    return QPen(QBrush(color), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Cases run in painting order, later shapes covering earlier ones. ListOrdered and Languages also
// leave their font set, so a caller that goes on painting should save and restore around this
// call.
void drawKind_(QPainter& p, Kind kind, const QColor& color)
{
    switch (kind) {
    case Kind::Square:
        stroke(p, color);
        roundedRect(p, 4, 4, 16, 16, 1);
        break;
    case Kind::Circle:
        stroke(p, color);
        p.drawEllipse(QRectF(4, 4, 16, 16));
        break;
    case Kind::ArrowUpRight:
        stroke(p, color);
        line(p, 5, 19, 19, 5);
        line(p, 19, 5, 13, 5);
        line(p, 19, 5, 19, 11);
        break;
    case Kind::Slash:
        stroke(p, color);
        line(p, 5, 19, 19, 5);
        break;
    case Kind::Pencil:
        stroke(p, color);
        p.drawPolygon(QPolygonF{{4, 17}, {7, 20}, {20, 7}, {17, 4}}, Qt::OddEvenFill);
        line(p, 4, 17, 3, 21);
        line(p, 3, 21, 7, 20);
        break;
    case Kind::Type:
        stroke(p, color);
        line(p, 5, 5, 19, 5);
        line(p, 12, 5, 12, 20);
        break;
    case Kind::Mosaic:
        filled(p, color);
        // Corners and centre of a 3 x 3 board: cells of 4.5 units placed every 6, leaving gaps of
        // 1.5.
        for (const QPointF& at : {QPointF(3, 3), QPointF(15, 3), QPointF(9, 9), QPointF(3, 15),
                                  QPointF(15, 15)})
            p.drawRect(QRectF(at, QSizeF(4.5, 4.5)));
        break;
    case Kind::Droplet: {
        p.setPen(Qt::NoPen);
        const struct {
            qreal x, y;
            int alpha;
        } drops[] = {{3, 4, 255}, {13, 5, 190}, {8, 14, 120}};
        for (const auto& drop : drops) {
            QColor tinted = color;
            // Replaces the alpha of the colour passed in rather than multiplying it, so the three
            // steps are the same for any colour.
            tinted.setAlpha(drop.alpha);
            p.setBrush(tinted);
            p.drawEllipse(QRectF(drop.x, drop.y, 8, 8));
        }
        break;
    }
    case Kind::ListOrdered: {
        stroke(p, color);
        p.drawEllipse(QRectF(4, 4, 16, 16));
        QFont font = p.font();
        font.setWeight(QFont::Bold);
        font.setPixelSize(12);
        p.setFont(font);
        // Text is drawn with the pen, and the box is the whole grid, so the digit shares its
        // centre (12, 12) with the circle.
        p.setPen(color);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("1"));
        break;
    }
    case Kind::Highlighter:
        stroke(p, color);
        p.drawPolygon(QPolygonF{{5, 14}, {10, 19}, {20, 9}, {15, 4}}, Qt::OddEvenFill);
        // The tip is filled and shares the edge from (5, 14) to (10, 19) with the outlined barrel.
        strokeAndFill(p, color);
        p.drawPolygon(QPolygonF{{5, 14}, {10, 19}, {3, 22}}, Qt::OddEvenFill);
        break;
    case Kind::Stamp:
        drawStar(p, color, 3.8);
        break;
    case Kind::Callout:
        stroke(p, color);
        roundedRect(p, 7.5, 3.5, 13, 9, 2);
        line(p, 10, 7, 18, 7);
        line(p, 10, 9.5, 15.5, 9.5);
        line(p, 11, 12.5, 4, 20);
        // Set only now, after the bubble: with a brush in place the rounded rectangle would be
        // filled and its text lines lost.
        p.setBrush(color);
        p.drawPolygon(QPolygonF{{4, 20}, {7.7, 19.2}, {5.2, 15.6}}, Qt::OddEvenFill);
        break;
    case Kind::Undo:
        stroke(p, color);
        p.drawPath(polyPath({{7, 11}, {3, 11}, {3, 7}}, false));
        // Starts at the left end of the ellipse, (3, 13), and goes clockwise over the top because
        // the span is negative. Redo is the same picture mirrored at x = 12, hence its start at 0
        // and positive span.
        arc(p, 3, 6, 16, 14, 180, -200);
        break;
    case Kind::Redo:
        stroke(p, color);
        p.drawPath(polyPath({{17, 11}, {21, 11}, {21, 7}}, false));
        arc(p, 5, 6, 16, 14, 0, 200);
        break;
    case Kind::Copy: {
        stroke(p, color);
        QPainterPath front;
        front.addRoundedRect(QRectF(4, 8, 11, 13), 2, 2);
        QPainterPath grid;
        grid.addRect(QRectF(0, 0, 24, 24));
        p.save();
        // Clips away the front sheet's area so that the back sheet does not show through it; an
        // unfilled front could not cover it. Intersecting keeps a clip the caller may have set.
        p.setClipPath(grid.subtracted(front), Qt::IntersectClip);
        roundedRect(p, 9, 4, 11, 13, 2);
        // The clip has to go before the front sheet is drawn, or the inner half of its outline
        // would be cut off.
        p.restore();
        roundedRect(p, 4, 8, 11, 13, 2);
        break;
    }
    case Kind::Save:
        stroke(p, color);
        p.drawPath(polyPath({{5, 4}, {17, 4}, {20, 7}, {20, 20}, {4, 20}, {4, 5}}, true));
        line(p, 8, 4, 8, 9);
        line(p, 8, 9, 16, 9);
        line(p, 16, 9, 16, 4);
        p.drawRect(QRectF(7, 13, 10, 7));
        break;
    case Kind::Pin:
        drawPin_(p, color);
        break;
    case Kind::Sparkles:
        drawSparkles_(p, color);
        break;
    case Kind::ScanLine:
        drawScanLine_(p, color);
        break;
    case Kind::Languages:
        drawLanguages_(p, color);
        break;
    case Kind::Close:
        stroke(p, color);
        line(p, 6, 6, 18, 18);
        line(p, 18, 6, 6, 18);
        break;
    case Kind::Check:
        stroke(p, color);
        line(p, 5, 12, 10, 17);
        line(p, 10, 17, 19, 7);
        break;
    case Kind::CircleDot:
        stroke(p, color);
        p.drawEllipse(QRectF(3, 3, 18, 18));
        filled(p, kAccentRed);
        p.drawEllipse(QRectF(7.5, 7.5, 9, 9));
        break;
    case Kind::RecordVideo:
        stroke(p, color);
        roundedRect(p, 2.5, 6.5, 12.5, 11, 2);
        p.drawPath(polyPath({{21.5, 8}, {21.5, 16}, {15, 13.5}, {15, 10.5}}, true));
        filled(p, kAccentRed);
        // Centred in the camera body: 6.15 + 2.6 = 8.75 and 9.4 + 2.6 = 12, the same as 2.5 + 6.25
        // and 6.5 + 5.5. Move both together.
        p.drawEllipse(QRectF(6.15, 9.4, 5.2, 5.2));
        break;
    case Kind::ScrollCapture:
        stroke(p, color);
        roundedRect(p, 5, 2.5, 14, 13, 1.5);
        line(p, 8, 6, 16, 6);
        line(p, 8, 9, 16, 9);
        line(p, 8, 12, 13, 12);
        line(p, 12, 16.5, 12, 21.5);
        line(p, 8.5, 18.5, 12, 21.5);
        line(p, 15.5, 18.5, 12, 21.5);
        break;
    case Kind::Sliders:
        stroke(p, color);
        for (qreal y : {7.0, 12.0, 17.0})
            line(p, 4, y, 20, y);
        // Each handle crosses its rail by 2 units on either side, for instance 5 to 9 on the rail
        // at y = 7.
        line(p, 15, 5, 15, 9);
        line(p, 8, 10, 8, 14);
        line(p, 16, 15, 16, 19);
        break;
    case Kind::Keyboard:
        stroke(p, color);
        roundedRect(p, 3, 6, 18, 12, 2.5);
        filled(p, color);
        for (qreal x : {6.5, 9.5, 12.5, 15.5, 17.5})
            p.drawEllipse(QRectF(x - 0.9, 9.1, 1.8, 1.8));
        // Needed again because filled() took the pen away, and the space bar is a line.
        stroke(p, color);
        line(p, 8, 14.5, 16, 14.5);
        break;
    case Kind::Camera:
        stroke(p, color);
        p.drawPath(polyPath({{8, 8}, {9.5, 5.5}, {14.5, 5.5}, {16, 8}}, false));
        roundedRect(p, 3, 8, 18, 11, 2.5);
        p.drawEllipse(QRectF(8.6, 10.1, 6.8, 6.8));
        break;
    case Kind::Upload:
        drawUpload_(p, color);
        break;
    case Kind::Shield: {
        stroke(p, color);
        QPainterPath path;
        path.moveTo(12, 3);
        path.lineTo(19, 6);
        path.lineTo(19, 11);
        path.quadTo(19, 18, 12, 21);
        path.quadTo(5, 18, 5, 11);
        path.lineTo(5, 6);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Kind::Info:
        stroke(p, color);
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        line(p, 12, 11, 12, 16.5);
        filled(p, color);
        p.drawEllipse(QRectF(10.9, 6.5, 2.2, 2.2));
        break;
    case Kind::Polygon:
        drawStar(p, color, 3.6);
        break;
    case Kind::Eye:
        drawEye(p, color);
        break;
    case Kind::EyeOff:
        drawEye(p, color);
        // Uses the 1.7 pen that drawEye leaves set.
        line(p, 4, 5, 20, 19);
        break;
    case Kind::ChevronDown:
        stroke(p, color, 2.2);
        line(p, 6, 9.5, 12, 15.5);
        line(p, 12, 15.5, 18, 9.5);
        break;
    case Kind::Plug: {
        stroke(p, color);
        line(p, 9, 3, 9, 8);
        line(p, 15, 3, 15, 8);
        QPainterPath path;
        path.moveTo(5, 8);
        path.lineTo(19, 8);
        path.lineTo(19, 13);
        path.quadTo(19, 18, 12, 18);
        path.quadTo(5, 18, 5, 13);
        path.closeSubpath();
        p.drawPath(path);
        line(p, 12, 18, 12, 21);
        break;
    }
    case Kind::Key:
        stroke(p, color);
        p.drawEllipse(QRectF(2.5, 10.5, 10, 10));
        line(p, 11, 12, 20.5, 2.5);
        // Left open because both ends, (15.5, 7.5) and (18.5, 4.5), lie on the shaft, which serves
        // as the fourth side.
        p.drawPath(polyPath({{15.5, 7.5}, {18.5, 10.5}, {21.5, 7.5}, {18.5, 4.5}}, false));
        break;
    case Kind::Refresh:
        drawRefresh_(p, color);
        break;
    case Kind::Minimize:
        stroke(p, color);
        line(p, 6.5, 12, 17.5, 12);
        break;
    case Kind::Maximize:
        stroke(p, color);
        roundedRect(p, 6.5, 6.5, 11, 11, 1.2);
        break;
    case Kind::Restore:
        stroke(p, color);
        roundedRect(p, 6, 8.5, 9.5, 9.5, 1.2);
        // Only the visible part of the rear window, from the front one's top edge round to its
        // right edge, so no clipping is needed as in Copy.
        p.drawPath(polyPath({{8.5, 8.5}, {8.5, 6}, {18, 6}, {18, 15.5}, {15.5, 15.5}}, false));
        break;
    case Kind::Plus:
        stroke(p, color, 2.2);
        line(p, 12, 5.5, 12, 18.5);
        line(p, 5.5, 12, 18.5, 12);
        break;
    case Kind::Send: {
        strokeAndFill(p, color, 1.6);
        p.drawPath(polyPath({{20.5, 3.5}, {3.7, 10.6}, {10.6, 12.4}, {13.4, 20.3}}, true));
        // A translucent white crease over the filled plane, the same for any icon colour; it has
        // to follow the fill to be seen.
        QPen fold(QColor(255, 255, 255, 70), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        p.setPen(fold);
        line(p, 20.5, 3.5, 10.6, 12.4);
        break;
    }
    case Kind::Stop:
        filled(p, color);
        roundedRect(p, 6.5, 6.5, 11, 11, 2.6);
        break;
    case Kind::Search:
        stroke(p, color);
        p.drawEllipse(QRectF(5.3, 5.3, 10.4, 10.4));
        // Begins within the ring's stroke, about 5.5 units from its centre at a radius of 5.2, so
        // no gap shows.
        line(p, 14.4, 14.4, 19, 19);
        break;
    case Kind::Attach:
        stroke(p, color, 2.4);
        line(p, 15.5, 8.5, 8, 16);
        arc(p, 12.3, 3.3, 8.4, 8.4, 120, 290);
        filled(p, color);
        p.drawEllipse(QRectF(5, 15, 4, 4));
        break;
    case Kind::Grid:
        stroke(p, color);
        for (const QPointF& at : {QPointF(4.5, 4.5), QPointF(13.1, 4.5), QPointF(4.5, 13.1),
                                  QPointF(13.1, 13.1)})
            roundedRect(p, at.x(), at.y(), 6.4, 6.4, 1.5);
        break;
    case Kind::LineWithCircle:
        stroke(p, color);
        for (qreal y : {7.0, 12.0, 17.0})
            line(p, 9, y, 19, y);
        filled(p, color);
        for (qreal y : {7.0, 12.0, 17.0})
            p.drawEllipse(QRectF(4.25, y - 1.15, 2.3, 2.3));
        break;
    default:
        // Folder, Settings, everything from 52 up and unknown values.
        break;
    }
}

void drawAppLogo_(QPainter& painter)
{
    // Gradient points are in logical units like the shapes, so the blend scales with the logo.
    QLinearGradient gradient(QPointF(2, 2), QPointF(98, 98));
    gradient.setColorAt(0, QColor(0xFF, 0xB0, 0x20));
    gradient.setColorAt(1, QColor(0xFF, 0x7A, 0x00));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(2, 2, 96, 96), 23, 23, Qt::AbsoluteSize);
    painter.setBrush(QColor(0x15, 0x16, 0x1C));
    painter.drawPolygon(QPolygonF{{56.3, 15.8},
                                  {28.4, 55.4},
                                  {46.4, 55.4},
                                  {41.9, 84.2},
                                  {73.4, 44.6},
                                  {53.6, 44.6},
                                  {59, 15.8}},
                        Qt::OddEvenFill);
}

QPixmap renderAppLogoPhysical_(int px)
{
    QPixmap pixmap(px, px);
    // A new pixmap's content is undefined, and the area outside the rounded square is never
    // painted, so it has to be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // At 256 pixels the factor is 2.56, and the square from 2 to 98 covers 5.12 to 250.88.
    painter.scale(px / 100.0, px / 100.0);
    drawAppLogo_(painter);
    // Ends painting before the pixmap is handed out, while nothing draws on it any more.
    painter.end();
    return pixmap;
}

}  // namespace tessary::IconFactory::detail
