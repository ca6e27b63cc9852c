#pragma once

// An eight-bar input level meter, 53 x 16 px, for the recording page.

#include <QWidget>

namespace tessary::ui {

class LevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeter(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Clamped to 0..1 (NaN is 0); repaints only when the lit bars change.
    void setLevel(double level);
    double level() const { return m_level; }
    // Turning inactive drops the level to 0 without a signal.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    int litBars() const;
    static int barHeight(int index);

Q_SIGNALS:
    void levelChanged(double level);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_level = 0.0;
    bool m_active = false;
};

}  // namespace tessary::ui
