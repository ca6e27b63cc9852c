/*
 * Builds scroll areas around a content widget and its column, and keeps an area at its foot while
 * it grows. makeScrollBody() prepares the body, hands it to makeScrollArea() and then attaches the
 * optional follower; addScrollBody() also places the result. The follower lives on two scroll-bar
 * signals: a value change decides whether to follow, a range change acts on that decision.
 */
#include "ui/scrollbody.h"

#include "ui/wheelguard.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace tessary::ui {

namespace {

// Within this many pixels of the end counts as at the foot.
constexpr int kFootSlack = 4;

}  // namespace

QScrollArea* makeScrollArea(const QString& name, QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->viewport()->setAutoFillBackground(false);
    if (content) {
        content->setAttribute(Qt::WA_StyledBackground, true);
        area->setWidget(content);
    }
    return area;
}

FootFollower::FootFollower(QScrollArea* area) : QObject(area), m_area(area)
{
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // With a maximum of 500, a value of 496 still follows and 495 stops it.
        m_following = value >= bar->maximum() - kFootSlack;
    });
    // Growth alone leaves the value where it was, so m_following still says whether the reader was
    // at the foot before it.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (m_following)
            bar->setValue(max);
    });
}

void FootFollower::follow()
{
    m_following = true;
    // The maximum is read inside the timer, not before, because a pending layout may still raise
    // it.
    QTimer::singleShot(0, this, [this] {
        QScrollBar* bar = m_area->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

ScrollBody makeScrollBody(const ScrollBodySpec& spec, QWidget* parent)
{
    ScrollBody made;
    made.body = new QWidget;
    made.body->setObjectName(spec.bodyName);
    made.column = new QVBoxLayout(made.body);
    made.column->setContentsMargins(spec.margins);
    made.column->setSpacing(spec.spacing);
    made.area = makeScrollArea(spec.areaName, made.body, parent);
    made.area->setMaximumHeight(spec.maximumHeight);
    if (!spec.horizontalBar)
        made.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (spec.followsFoot)
        made.follower = new FootFollower(made.area);
    guardWheel(made.body);
    return made;
}

ScrollBody addScrollBody(QBoxLayout* into, const ScrollBodySpec& spec)
{
    const ScrollBody made = makeScrollBody(spec, into->parentWidget());
    into->addWidget(made.area, 1);
    return made;
}

}  // namespace tessary::ui
