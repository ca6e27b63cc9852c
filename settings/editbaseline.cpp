/*
 * Finds user edits by comparing each input control's present state with a snapshot held in a hash
 * keyed by widget address. stateOf reduces a control to a QVariant, and an invalid one means there
 * is nothing to track. take stores those variants for a root and its descendants, and edited and
 * edits compute them afresh and compare, so take has to run after a screen is filled. restore
 * writes a variant back into a control, so its casts have to agree with those in stateOf.
 */
#include "settings/editbaseline.h"

#include "ui/switch.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QWidget>

namespace tessary {

namespace {

// Parts of a composite control (a combo's line edit, a spin box's editor, a
// segment's buttons) are read through the control itself.
bool isPartOfControl(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const ui::Segment*>(p))
            return true;
        // The walk ends at the enclosing window, so controls in a dialog are not taken for parts
        // of a control that owns the dialog.
        if (p->isWindow())
            break;
    }
    return false;
}

}  // namespace

QVariant EditBaseline::stateOf(const QWidget* w)
{
    if (!w || isPartOfControl(w))
        return {};
    if (auto* s = qobject_cast<const ui::Segment*>(w))
        return s->currentIndex();
    // Index and text are both kept because typing in an editable combo can change the text while
    // the index stays put.
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return QVariantList{c->currentIndex(), c->currentText()};
    // A plain push button has no lasting state, so it yields an invalid variant and never counts
    // as edited.
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->isCheckable() ? QVariant(b->isChecked()) : QVariant();
    // QScrollBar derives from QAbstractSlider, so it must be ruled out before the slider case, or
    // scrolling would count as an edit.
    if (qobject_cast<const QScrollBar*>(w))
        return {};
    if (auto* s = qobject_cast<const QAbstractSlider*>(w))
        return s->value();
    if (auto* s = qobject_cast<const QSpinBox*>(w))
        return s->value();
    if (auto* s = qobject_cast<const QDoubleSpinBox*>(w))
        return s->value();
    // Reached only by spin boxes that are neither integer nor double, since those matched above;
    // their displayed text is compared.
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->isReadOnly() ? QVariant() : QVariant(e->text());
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return e->isReadOnly() ? QVariant() : QVariant(e->toPlainText());
    return {};
}

bool EditBaseline::restore(QWidget* w, const QVariant& state)
{
    if (!w || !state.isValid())
        return false;
    if (auto* s = qobject_cast<ui::Segment*>(w)) {
        s->setCurrentIndex(state.toInt());
        return true;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        const QVariantList pair = state.toList();
        if (pair.size() != 2)
            return false;
        c->setCurrentIndex(pair.at(0).toInt());
        // The text goes in after the index, because selecting an item replaces the edit text and
        // would wipe out what the user had typed.
        if (c->isEditable())
            c->setEditText(pair.at(1).toString());
        return true;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setChecked(state.toBool());
        return true;
    }
    if (auto* s = qobject_cast<QAbstractSlider*>(w)) {
        s->setValue(state.toInt());
        return true;
    }
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        s->setValue(state.toInt());
        return true;
    }
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) {
        s->setValue(state.toDouble());
        return true;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(state.toString());
        return true;
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        e->setPlainText(state.toString());
        return true;
    }
    return false;
}

void EditBaseline::take(QWidget* root)
{
    if (!root)
        return;
    // Forget controls that are gone: a new one may reuse the address.
    for (auto it = m_states.begin(); it != m_states.end();) {
        if (it.key() == root || root->isAncestorOf(it.key()))
            it = m_states.erase(it);
        else
            ++it;
    }
    const QVariant own = stateOf(root);
    if (own.isValid())
        m_states.insert(root, own);
    const auto children = root->findChildren<QWidget*>();
    for (const QWidget* w : children) {
        const QVariant s = stateOf(w);
        if (s.isValid())
            m_states.insert(w, s);
    }
}

bool EditBaseline::edited(const QWidget* control) const
{
    if (!control)
        return false;
    // For a plain container this is invalid and only the descendants decide; for a combo or spin
    // box the inner editor yields nothing, so this comparison decides.
    const QVariant own = stateOf(control);
    if (own.isValid()) {
        auto it = m_states.constFind(control);
        if (it == m_states.constEnd() || *it != own)
            return true;
    }
    const auto children = control->findChildren<QWidget*>();
    for (const QWidget* w : children) {
        const QVariant s = stateOf(w);
        if (!s.isValid())
            continue;
        auto it = m_states.constFind(w);
        if (it == m_states.constEnd() || *it != s)
            return true;
    }
    return false;
}

QList<QPair<QPointer<QWidget>, QVariant>> EditBaseline::edits(QWidget* root) const
{
    QList<QPair<QPointer<QWidget>, QVariant>> out;
    if (!root)
        return out;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        const QVariant s = stateOf(w);
        if (!s.isValid())
            continue;
        auto it = m_states.constFind(w);
        // The current state is returned, not the baseline: a slider taken at 90 and moved to 75
        // gives 75, which restore can put back after a refill.
        if (it == m_states.constEnd() || *it != s)
            out.append({QPointer<QWidget>(w), s});
    }
    return out;
}

}  // namespace tessary
