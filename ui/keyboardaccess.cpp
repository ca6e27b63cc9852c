#include "ui/keyboardaccess.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace tessary::ui {

namespace {

// The object name Qt gives the action behind a line edit's clear button.
constexpr char kClearAction[] = "_q_qlineeditclearaction";

bool isEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A push or tool button that has the focus and can be pressed. Check boxes
// and radio buttons keep Space alone, as everywhere else.
QAbstractButton* pressableFocus(QObject* watched)
{
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button)))
        return nullptr;
    if (!button->hasFocus() || !button->isEnabled() || !button->isVisible())
        return nullptr;
    return button;
}

bool isClearButton(const QObject* object)
{
    const auto* button = qobject_cast<const QToolButton*>(object);
    return button && qobject_cast<const QLineEdit*>(button->parent()) && button->defaultAction()
           && button->defaultAction()->objectName() == QLatin1String(kClearAction);
}

class KeyboardAccess : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // The focused button takes Enter before any shortcut of its window.
            auto* key = static_cast<QKeyEvent*>(event);
            if (isEnter(key) && pressableFocus(watched)) {
                key->accept();
                return true;
            }
            return false;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!isEnter(key))
                return false;
            QAbstractButton* button = pressableFocus(watched);
            if (!button)
                return false;
            // One press per key stroke, as Space gives.
            if (!key->isAutoRepeat())
                button->animateClick();
            return true;
        }
        case QEvent::Polish:
            if (isClearButton(watched)) {
                auto* button = static_cast<QToolButton*>(watched);
                if (button->accessibleName().isEmpty())
                    button->setAccessibleName(QObject::tr("清除输入"));
            }
            return false;
        default:
            return false;
        }
    }
};

}  // namespace

void ensureKeyboardAccess()
{
    static QPointer<KeyboardAccess> s_filter;
    if (s_filter || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    s_filter = new KeyboardAccess(qApp);
    qApp->installEventFilter(s_filter);
}

}  // namespace tessary::ui
