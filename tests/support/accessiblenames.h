#pragma once

// What a screen reader is told about the controls of a window, read through
// Qt's accessibility interfaces as the AT-SPI bridge reads them: every
// control that can take the focus and is shown has a name, and neither its
// name nor its description is an id meant for code ("settings-apply").

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

namespace tessary::test {

inline bool looksLikeId(const QString& text)
{
    static const QRegularExpression id(QStringLiteral("^[a-z0-9]+(?:[._-][a-z0-9]+)+$"));
    return id.match(text.trimmed()).hasMatch();
}

// One line per fault among the controls of root shown now.
inline QStringList accessibleNameFaults(QWidget* root)
{
    QStringList faults;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root->window()) || !w->isVisible() || w->focusPolicy() == Qt::NoFocus)
            continue;
        // The parts of a combo or spin box speak through it.
        if (qobject_cast<QScrollBar*>(w) ||
            (qobject_cast<QLineEdit*>(w) &&
             (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))))
            continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                             qobject_cast<QAbstractSlider*>(w) || qobject_cast<QTextEdit*>(w) ||
                             qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w);
        if (!control)
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a)
            continue;
        // On Linux Qt gives a combo box its current value as its name; the
        // name a person gave it is the widget's own.
        const QString name = qobject_cast<QComboBox*>(w) ? w->accessibleName().trimmed()
                                                         : a->text(QAccessible::Name).trimmed();
        const QString description = a->text(QAccessible::Description).trimmed();
        const QString where = QStringLiteral("%1 '%2' under '%3'")
                                  .arg(QLatin1String(w->metaObject()->className()), w->objectName(),
                                       w->parentWidget() ? w->parentWidget()->objectName() : QString());
        if (name.isEmpty())
            faults << QStringLiteral("no name: ") + where;
        else if (looksLikeId(name))
            faults << QStringLiteral("name is an id (%1): ").arg(name) + where;
        if (looksLikeId(description))
            faults << QStringLiteral("description is an id (%1): ").arg(description) + where;
    }
    return faults;
}

}  // namespace tessary::test
