#pragma once
// Stand-in until the shortcut cheat sheet exists: one object, created at the
// first request and kept, whose showing only logs.

#include <QObject>

class QWidget;

namespace tessary {

class CheatsheetDialog : public QObject {
    Q_OBJECT
public:
    explicit CheatsheetDialog(QWidget* parent = nullptr);
    void showAndRaise();
    int timesShown() const { return m_shown; }

private:
    int m_shown = 0;
};

}  // namespace tessary
