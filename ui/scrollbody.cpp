#include "ui/scrollbody.h"

#include "ui/wheelguard.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace tessary::ui {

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

ScrollBody addScrollBody(QBoxLayout* into, const ScrollBodySpec& spec)
{
    ScrollBody made;
    made.body = new QWidget;
    made.body->setObjectName(spec.bodyName);
    made.column = new QVBoxLayout(made.body);
    made.column->setContentsMargins(spec.margins);
    made.column->setSpacing(spec.spacing);
    made.area = makeScrollArea(spec.areaName, made.body, into->parentWidget());
    made.area->setMaximumHeight(spec.maximumHeight);
    guardWheel(made.body);
    into->addWidget(made.area, 1);
    return made;
}

}  // namespace tessary::ui
