#pragma once

// The one scroll area of the program's pages and dialogs: no frame, the
// content resized with the area, scroll bars only where needed, a transparent
// viewport over the window's own background, and value controls inside that
// take the wheel only once focused (ui/wheelguard.h). A scroll body is such an
// area around a named content widget and its column.

#include <QMargins>
#include <QObject>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace tessary::ui {

// The bare area around content (which may be null, to be set later).
QScrollArea* makeScrollArea(const QString& name, QWidget* content, QWidget* parent = nullptr);

// Keeps an area at its foot while what grows there grows (a reply streaming
// in), for as long as the reader stays at the foot; a reader who scrolls up
// keeps the place until follow() is asked for again.
class FootFollower : public QObject {
public:
    explicit FootFollower(QScrollArea* area);

    bool following() const { return m_following; }
    // Follows again, and goes to the foot once the pending layout is done.
    void follow();

private:
    QScrollArea* m_area = nullptr;
    bool m_following = true;
};

struct ScrollBodySpec {
    // Object names the style sheets and tests address; either may be empty.
    QString areaName;
    QString bodyName;
    QMargins margins;
    int spacing = 0;
    // A list inside a dialog of other parts stops growing at this height and
    // scrolls from there.
    int maximumHeight = QWIDGETSIZE_MAX;
    // False for a column whose rows wrap to its width: never a horizontal bar.
    bool horizontalBar = true;
    // A list that grows at its foot follows it (FootFollower).
    bool followsFoot = false;
};

struct ScrollBody {
    QScrollArea* area = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* column = nullptr;
    // Set where the spec asks the body to follow its foot.
    FootFollower* follower = nullptr;
};

// Builds the area with its body and column, for the caller to place.
ScrollBody makeScrollBody(const ScrollBodySpec& spec, QWidget* parent = nullptr);
// Builds it and adds it to `into` with a stretch of 1, so it takes the height
// its neighbours leave.
ScrollBody addScrollBody(QBoxLayout* into, const ScrollBodySpec& spec);

}  // namespace tessary::ui
