#include "ui/wheelguard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>
#include <QWheelEvent>
#include <QWidget>

#include <optional>

namespace tessary::ui {

namespace {

constexpr char kPolicyProperty[] = "tvWheelPolicy";

std::optional<WheelPolicy> policyOf(const QWidget* control)
{
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        const QVariant v = w->property(kPolicyProperty);
        if (v.isValid())
            return WheelPolicy(v.toInt());
        if (w->isWindow())
            break;
    }
    return std::nullopt;
}

// The value control the wheel is aimed at: the widget itself or the control
// it belongs to (a combo's line edit, a spin box's editor).
QWidget* controlUnder(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (isWheelValueControl(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool holdsFocus(const QWidget* control)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

// The page to scroll: the nearest scroll area above the control that can
// scroll vertically, else the nearest one (a card's own small area inside a
// long page would otherwise swallow the turn).
QScrollArea* scrollingAreaAbove(QWidget* control)
{
    QScrollArea* nearest = nullptr;
    for (QWidget* p = control->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        if (!area)
            continue;
        if (area->verticalScrollBar()->maximum() > area->verticalScrollBar()->minimum())
            return area;
        if (!nearest)
            nearest = area;
    }
    return nearest;
}

// Scroll bars are value controls too, but they are the page's own: never guarded.
bool isScrollBar(const QObject* object) { return qobject_cast<const QScrollBar*>(object) != nullptr; }

class WheelFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Polish || event->type() == QEvent::Show) && watched->isWidgetType()) {
            // A control added to a guarded page later. Qt hands the focus to a
            // wheel-focus control before any filter sees the wheel event, so
            // this must happen before the control can be reached: at its
            // polish, or at its first show when it was polished before it
            // joined the page.
            auto* w = static_cast<QWidget*>(watched);
            if (isWheelValueControl(w) && w->focusPolicy() == Qt::WheelFocus && policyOf(w))
                w->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        QWidget* control = controlUnder(static_cast<QWidget*>(watched));
        if (!control)
            return false;
        const std::optional<WheelPolicy> policy = policyOf(control);
        if (!policy)
            return false;
        if (*policy == WheelPolicy::FocusedControlTakes && holdsFocus(control))
            return false;
        QScrollArea* area = scrollingAreaAbove(control);
        // A control outside any scrolling page (a toolbar's filter) has no
        // page to hand the wheel to and keeps Qt's behaviour.
        if (!area && *policy == WheelPolicy::FocusedControlTakes)
            return false;
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (area && delta != 0) {
            QScrollBar* bar = area->verticalScrollBar();
            const int step = int(double(delta) / 120.0 * bar->singleStep() * QApplication::wheelScrollLines());
            bar->setValue(bar->value() - step);
        }
        // Consumed also when nothing scrolls: the control is not to change.
        return true;
    }
};

void ensureFilter()
{
    static QPointer<WheelFilter> s_filter;
    if (s_filter || !qApp)
        return;
    s_filter = new WheelFilter(qApp);
    qApp->installEventFilter(s_filter);
}

}  // namespace

bool isWheelValueControl(const QObject* object)
{
    if (!object || isScrollBar(object))
        return false;
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
           qobject_cast<const QAbstractSlider*>(object);
}

void guardWheel(QWidget* page, WheelPolicy policy)
{
    if (!page)
        return;
    page->setProperty(kPolicyProperty, int(policy));
    const auto controls = page->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        if (isWheelValueControl(w) && w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
    }
    ensureFilter();
}

}  // namespace tessary::ui
