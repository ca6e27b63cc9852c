#pragma once

// The pieces every settings tab is built from: a labelled row, a card, a
// check box with its hint, the plain labels, switches and choice combos; and
// the two conversions between a combo's items and a stored text. They create
// widgets without a parent; the caller adds them to a layout.

#include <QList>
#include <QPair>
#include <QString>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace tessary {

namespace ui {
class FormRow;
class Switch;
enum class Role;
}  // namespace ui

ui::FormRow* addRow(QVBoxLayout* layout, const QString& label, const QString& hint, QWidget* control,
                    bool divider);
// Names a control, and the parts of a holder that say nothing of
// themselves, by the label of its row, the hint its description: what the
// eye reads beside it is what a screen reader says.
void nameByRow(QWidget* control, const QString& label, const QString& hint = {});
QFrame* makeCard(const QString& title, QVBoxLayout** body, const QString& subtitle = {});
// Makes an existing frame such a card; answers its body.
QVBoxLayout* setUpCard(QFrame* card, const QString& title, const QString& subtitle = {});
QWidget* makeCheckRow(QCheckBox* box, const QString& hint);
QLabel* makeSectionSub(const QString& text);
// A plain-text "HintLabel".
QLabel* makeHint(const QString& text = {}, bool wrap = true);
// The left-hand label of a grid row ("FormLabel").
QLabel* makeFormLabel(const QString& text);
// A form grid's label column (column 0) as wide as a form row's text column
// where the card has the room, narrower where the controls beside it need
// it: the page never scrolls sideways at its narrowest.
void reserveLabelColumn(QGridLayout* grid);
// `id` is the control id code finds it by (ui/controlid.h); addRow names it.
ui::Switch* makeSwitch(const char* id);
// A combo of (text, stored value) items, as wide as its longest item in the
// current language and style and no wider: a fixed width clips translations.
// On a page too narrow for that it gives way, down to about 16 characters.
QComboBox* makeChoiceCombo(const char* id, const QList<QPair<QString, QString>>& items);
QString hintCss(ui::Role role);
// A tab's page column: margins of 16 and the given spacing.
QVBoxLayout* tabColumn(QWidget* page, int spacing);

// The check mark the page's style sheet draws in check boxes, as a file in
// the icon cache (drawn again when the cache has lost it).
QString checkMarkAsset();

// Selects the item whose data equals the stored text exactly, else the first.
void selectByData(QComboBox* box, const QString& value);

}  // namespace tessary
