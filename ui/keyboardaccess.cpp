#include "ui/keyboardaccess.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVariant>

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

// The words a text field shows while empty, for one the code left unnamed;
// the line edit inside a combo or spin box belongs to its control.
QString placeholderOf(const QWidget* w)
{
    if (qobject_cast<const QComboBox*>(w->parent()) || qobject_cast<const QAbstractSpinBox*>(w->parent()))
        return QString();
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return line->placeholderText();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return text->placeholderText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->placeholderText();
    return QString();
}

// A field named here remembers it, so that its name follows its placeholder
// (a switch of language) and a name its code gives it later wins.
constexpr char kNamedBy[] = "tvNamedByPlaceholder";

void nameByPlaceholder(QWidget* field)
{
    const QVariant given = field->property(kNamedBy);
    if (!field->accessibleName().isEmpty() && (!given.isValid() || given.toString() != field->accessibleName()))
        return;
    const QString placeholder = placeholderOf(field);
    if (placeholder.isEmpty())
        return;
    field->setAccessibleName(placeholder);
    field->setProperty(kNamedBy, placeholder);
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
            } else if (auto* field = qobject_cast<QWidget*>(watched)) {
                nameByPlaceholder(field);
            }
            return false;
        case QEvent::LanguageChange:
            // The field's owner sets the new placeholder when it takes the
            // event, after this filter: the name follows once it has.
            if (auto* field = qobject_cast<QWidget*>(watched); field && field->property(kNamedBy).isValid())
                QMetaObject::invokeMethod(field, [field] { nameByPlaceholder(field); }, Qt::QueuedConnection);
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
