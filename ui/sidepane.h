#pragma once

// A side pane beside a page's main area: as wide as it asks where the page
// has the room, narrower down to its minimum where it has not (the hub at
// its narrowest), so the main area keeps its room beside it.

#include <QFrame>

namespace tessary::ui {

class SidePane : public QFrame {
public:
    SidePane(int width, int minimumWidth, QWidget* parent);
    QSize sizeHint() const override;

private:
    int m_width;
};

}  // namespace tessary::ui
