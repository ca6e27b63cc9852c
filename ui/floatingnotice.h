#pragma once

// A transient notice (a banner, a result line) that floats over its host
// along one edge, outside every layout: showing it or letting it time out
// moves none of the controls under the pointer. It follows the host's width
// and hides itself when its time is up.

#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

namespace tessary::ui {

class FloatingNotice : public QObject {
    Q_OBJECT
public:
    enum class Edge { Top, Bottom };

    // The notice becomes a child of host, hidden. The hide timer is a child of
    // the host as well, single-shot.
    FloatingNotice(QWidget* notice, QWidget* host, Edge edge = Edge::Bottom, int margin = 16);

    // Floats the notice over this child of the host instead of the whole host
    // (a page's content area below its tabs, say).
    void setAnchor(QWidget* anchor);

    // Shows the notice (again) for ms milliseconds; restarts the time when shown.
    void showFor(int ms);
    void hide();
    QWidget* notice() const { return m_notice; }
    QTimer* timer() const { return m_timer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_notice;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_anchor;
    QTimer* m_timer = nullptr;
    Edge m_edge;
    int m_margin;
};

// The other way to keep a layout still: a widget that comes and goes (a
// progress bar while something runs, a badge for a count that may be zero)
// keeps its space while hidden, so nothing beside or below it moves.
void keepSpaceWhenHidden(QWidget* widget);

}  // namespace tessary::ui
