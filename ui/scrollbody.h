#pragma once

// The one scroll area of the program's pages and dialogs: no frame, the
// content resized with the area, scroll bars only where needed, a transparent
// viewport over the window's own background, and value controls inside that
// take the wheel only once focused (ui/wheelguard.h). A scroll body is such an
// area around a named content widget and its column.

#include <QMargins>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace tessary::ui {

// The bare area around content (which may be null, to be set later).
QScrollArea* makeScrollArea(const QString& name, QWidget* content, QWidget* parent = nullptr);

struct ScrollBodySpec {
    // Object names the style sheets and tests address; either may be empty.
    QString areaName;
    QString bodyName;
    QMargins margins;
    int spacing = 0;
    // A list inside a dialog of other parts stops growing at this height and
    // scrolls from there.
    int maximumHeight = QWIDGETSIZE_MAX;
};

struct ScrollBody {
    QScrollArea* area = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* column = nullptr;
};

// Builds the area with its body and column and adds it to `into` with a
// stretch of 1, so it takes the height its neighbours leave.
ScrollBody addScrollBody(QBoxLayout* into, const ScrollBodySpec& spec);

}  // namespace tessary::ui
