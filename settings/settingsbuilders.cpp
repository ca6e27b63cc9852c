#include "settings/settingsbuilders.h"

#include "ui/controlid.h"
#include "ui/formrow.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/switch.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// A plain-text label that the style sheet finds by its object name.
QLabel* plainLabel(const QString& text, const char* objectName)
{
    auto* l = new QLabel(text);
    l->setObjectName(QLatin1String(objectName));
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

ui::FormRow* addRow(QVBoxLayout* layout, const QString& label, const QString& hint, QWidget* control,
                    bool divider)
{
    auto* row = new ui::FormRow(label, hint);
    row->setDivider(divider);
    if (control) {
        nameByRow(control, label, hint);
        row->addControl(control);
    }
    if (layout)
        layout->addWidget(row);
    return row;
}

void nameByRow(QWidget* control, const QString& label, const QString& hint)
{
    if (!control)
        return;
    // A screen reader names the control by its row, as the eye does; a name
    // or description the caller gave stays.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
    if (control->accessibleDescription().isEmpty())
        control->setAccessibleDescription(hint);
    // A control in a holder (a slider with its value, a field with its
    // button): the parts that take the focus and say nothing of themselves.
    if (control->focusPolicy() != Qt::NoFocus)
        return;
    for (QWidget* part : control->findChildren<QWidget*>()) {
        if (part->focusPolicy() == Qt::NoFocus || !part->accessibleName().isEmpty())
            continue;
        auto* button = qobject_cast<QAbstractButton*>(part);
        if (!button || button->text().trimmed().isEmpty())
            part->setAccessibleName(label);
    }
}

QFrame* makeCard(const QString& title, QVBoxLayout** body, const QString& subtitle)
{
    auto* card = new QFrame;
    QVBoxLayout* col = setUpCard(card, title, subtitle);
    if (body)
        *body = col;
    return card;
}

QVBoxLayout* setUpCard(QFrame* card, const QString& title, const QString& subtitle)
{
    card->setObjectName(QStringLiteral("SettingsCard"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(10);
    if (!title.isEmpty() || !subtitle.isEmpty()) {
        auto* head = new QVBoxLayout;
        head->setContentsMargins(0, 0, 0, 2);
        head->setSpacing(2);
        if (!title.isEmpty())
            head->addWidget(plainLabel(title, "CardTitle"));
        if (!subtitle.isEmpty()) {
            QLabel* s = plainLabel(subtitle, "CardSub");
            s->setWordWrap(true);
            head->addWidget(s);
        }
        col->addLayout(head);
    }
    return col;
}

QWidget* makeCheckRow(QCheckBox* box, const QString& hint)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    col->addWidget(box);
    if (!hint.isEmpty()) {
        QLabel* h = plainLabel(hint, "CheckHint");
        h->setWordWrap(true);
        h->setContentsMargins(26, 0, 0, 0);
        col->addWidget(h);
    }
    return w;
}

QLabel* makeSectionSub(const QString& text)
{
    QLabel* l = plainLabel(text, "SectionSub");
    l->setWordWrap(true);
    return l;
}

QLabel* makeHint(const QString& text, bool wrap)
{
    QLabel* l = plainLabel(text, "HintLabel");
    l->setWordWrap(wrap);
    return l;
}

QLabel* makeFormLabel(const QString& text)
{
    QLabel* l = plainLabel(text, "FormLabel");
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // One line where there is room; a long translation wraps rather than
    // pushing its control past a narrow page.
    l->setWordWrap(true);
    return l;
}

void reserveLabelColumn(QGridLayout* grid)
{
    // A spacer that may shrink, not a column minimum, which would hold.
    grid->addItem(new QSpacerItem(ui::FormRow::textColumnWidth(), 0, QSizePolicy::Maximum, QSizePolicy::Minimum), 0, 0);
}

namespace {
// As wide as its longest item where the row has the room; where it has not,
// it gives way down to a floor and its text is cut, rather than pushing the
// page past a narrow window. The list it opens still shows the items whole.
class ChoiceCombo : public QComboBox {
public:
    QSize minimumSizeHint() const override
    {
        QSize size = QComboBox::minimumSizeHint();
        size.setWidth(std::min(size.width(), kFloorChars * fontMetrics().averageCharWidth() + kDecoration));
        return size;
    }

private:
    static constexpr int kFloorChars = 16;
    // The arrow and the padding the page's style gives a combo.
    static constexpr int kDecoration = 40;
};
}  // namespace

QComboBox* makeChoiceCombo(const char* id, const QList<QPair<QString, QString>>& items)
{
    auto* box = new ChoiceCombo;
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    ui::setControlId(box, QLatin1String(id));
    for (const auto& [text, value] : items)
        box->addItem(text, value);
    return box;
}

ui::Switch* makeSwitch(const char* id)
{
    auto* s = new ui::Switch;
    ui::setControlId(s, QLatin1String(id));
    return s;
}

QString hintCss(ui::Role role)
{
    return QStringLiteral("color:%1; font-size:%2px;").arg(ui::c(role).name()).arg(12);
}

QVBoxLayout* tabColumn(QWidget* page, int spacing)
{
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(spacing);
    return col;
}

QString checkMarkAsset()
{
    const QColor ink = ui::onBrandText();
    const QString path = IconFactory::cacheFile(QStringLiteral("_check_%1@48.png").arg(ink.name().mid(1)));
    if (!QFile::exists(path))
        IconFactory::make(IconFactory::Kind::Check, ink, 48).pixmap(48, 48).save(path, "PNG");
    return path;
}

void selectByData(QComboBox* box, const QString& value)
{
    if (!box)
        return;
    const int i = box->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(i >= 0 ? i : 0);
}

}  // namespace tessary
