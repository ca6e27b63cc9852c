#pragma once

// The base of every annotation tool. A tool never owns a canvas: its caller
// keeps a transparent stroke layer, clears it before every call and hands the
// tool a fresh antialiased painter, so each call paints the complete shape.
// One-shot tools finish in drawStart alone.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariant>

class QPainter;

namespace tessary {

class Tool : public QObject {
    Q_OBJECT
public:
    explicit Tool(QObject* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    int width() const { return m_width; }
    void setWidth(int width) { m_width = width; }
    QPixmap source() const { return m_source; }
    void setSource(const QPixmap& source) { m_source = source; }

    virtual QString id() const = 0;
    // The tool's own name, from its row of the tool table (untranslated;
    // toolLabel() gives it in the interface language).
    QString name() const;
    virtual QIcon icon() const;
    virtual void drawStart(const QPoint& point, QPainter& painter) = 0;
    virtual void drawMove(const QPoint& point, QPainter& painter) = 0;
    virtual void drawEnd(const QPoint& point, QPainter& painter) = 0;
    virtual void cancel();
    virtual bool isOneShot() const;
    virtual int effectiveWidth() const;

protected:
    QColor m_color = QColor(0xFF, 0x3B, 0x30);
    int m_width = 3;
    QPixmap m_source;
};

// A tool drawn whole from where its drag started to the pointer, at every
// step and at the end alike (rectangle, ellipse, arrow, line, and the
// freehand tools below).
class DragTool : public Tool {
    Q_OBJECT
public:
    using Tool::Tool;

    void drawStart(const QPoint& point, QPainter& painter) override;
    void drawMove(const QPoint& point, QPainter& painter) override;
    void drawEnd(const QPoint& point, QPainter& painter) override;

protected:
    virtual void drawTo(const QPoint& point, QPainter& painter) = 0;

    QPoint m_start;
};

// A freehand tool: the path the pointer took since the drag started, painted
// whole at every step.
class PathTool : public DragTool {
    Q_OBJECT
public:
    using DragTool::DragTool;

    void drawStart(const QPoint& point, QPainter& painter) override;

protected:
    void drawTo(const QPoint& point, QPainter& painter) override;
    virtual void paintPath(QPainter& painter) const = 0;

    QPainterPath m_path;
};

// The rectangle with both points as corners, both corner pixels included
// whichever way the drag went (QRect's own normalized() shifts swapped edges
// by one).
QRect spannedRect(const QPoint& a, const QPoint& b);

// The font weight for an integer step (a tool's width or a callout's weight):
// 1 light, 2 normal, 3 demibold, 4-5 bold, 6+ black.
QFont::Weight toolFontWeight(int step);

}  // namespace tessary
