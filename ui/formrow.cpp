/*
 * Keeps a column of text and a holder of controls as two lasting widgets, and moves the holder
 * between the text's line and a line below it. The constructor makes the widgets and layouts once;
 * setLayoutMode and resizeEvent later change m_mode or m_under and have applyLayout place them
 * anew. Text changes end in refitText, which holds the text column to one shared width. Divider
 * and highlight changes go through refreshTheme, which writes the style sheet and then fits the
 * text again.
 */
#include "ui/formrow.h"

#include "ui/palette.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary::ui {

namespace {
void setPixelFont(QLabel* label, int px)
{
    QFont font = label->font();
    font.setPixelSize(px);
    label->setFont(font);
}

// Takes at the same index each time, since the items behind it move down by one.
void dropItems(QLayout* layout, int from)
{
    // The widgets stay children of the row; only the layout items go.
    while (layout->count() > from)
        delete layout->takeAt(from);
}
}  // namespace

FormRow::FormRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TvFormRow"));
    // A QWidget subclass paints the background and border of its style sheet only with this
    // attribute.
    setAttribute(Qt::WA_StyledBackground, true);

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 12, 0, 12);
    m_root->setSpacing(8);
    m_main = new QHBoxLayout;
    m_main->setContentsMargins(0, 0, 0, 0);
    m_main->setSpacing(16);
    m_root->addLayout(m_main);

    m_textColumn = new QWidget(this);
    m_textLayout = new QVBoxLayout(m_textColumn);
    m_textLayout->setContentsMargins(0, 0, 0, 0);
    m_textLayout->setSpacing(2);
    m_label = new QLabel(m_textColumn);
    m_label->setObjectName(QStringLiteral("TvFormRowLabel"));
    m_hint = new QLabel(m_textColumn);
    m_hint->setObjectName(QStringLiteral("TvFormRowHint"));
    for (QLabel* l : {m_label, m_hint}) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        m_textLayout->addWidget(l);
    }
    setPixelFont(m_label, 13);
    setPixelFont(m_hint, 11);
    m_hint->hide();

    m_controls = new QWidget(this);
    m_controlsLayout = new QHBoxLayout(m_controls);
    m_controlsLayout->setContentsMargins(0, 0, 0, 0);
    m_controlsLayout->setSpacing(8);

    applyLayout();
    refreshTheme();
    subscribeTheme(this, [this] { refreshTheme(); });
}

FormRow::FormRow(const QString& label, const QString& hint, QWidget* parent) : FormRow(parent)
{
    setLabel(label);
    setHint(hint);
}

void FormRow::setLabel(const QString& text)
{
    m_label->setText(text);
    refitText();
}

void FormRow::setHint(const QString& text)
{
    m_hint->setText(text);
    m_hint->setVisible(!text.isEmpty());
    refitText();
}

QString FormRow::labelText() const
{
    return m_label->text();
}

QString FormRow::hintText() const
{
    return m_hint->text();
}

void FormRow::addControl(QWidget* widget)
{
    if (!widget)
        return;
    // Changing the parent hides a widget, hence the show() below. The holder needs a show() too,
    // because applyLayout hides it while it has no controls.
    widget->setParent(m_controls);
    m_controlsLayout->addWidget(widget);
    widget->show();
    m_controls->show();
}

void FormRow::addTextExtra(QWidget* widget)
{
    if (!widget)
        return;
    widget->setParent(m_textColumn);
    // Extras line up between label and hint in the order they came: the first goes in at index 1
    // and pushes the hint to 2, the next goes in at 2.
    m_textLayout->insertWidget(m_textLayout->indexOf(m_hint), widget);
    widget->show();
    // Kept as bare pointers that refitText follows, so an extra has to live as long as the row.
    m_extras << widget;
    refitText();
}

void FormRow::setLayoutMode(Layout mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    applyLayout();
}

void FormRow::setDivider(bool on)
{
    if (on == m_divider)
        return;
    m_divider = on;
    refreshTheme();
}

void FormRow::setHighlighted(bool on)
{
    if (on == m_highlighted)
        return;
    m_highlighted = on;
    refreshTheme();
}

int FormRow::textColumnWidth()
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    // With digits 7 px wide this gives 62 * 7 = 434 px.
    return 62 * QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
}

void FormRow::applyLayout()
{
    // The controls may sit in either layout, so both are cleared; m_root keeps its item 0, which
    // is m_main itself.
    dropItems(m_main, 0);
    dropItems(m_root, 1);
    m_main->addWidget(m_textColumn, 1);
    if (m_mode == Layout::Inline && !m_under) {
        m_main->addWidget(m_controls);
        m_main->addStretch(0);
        m_controls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    } else {
        m_main->addStretch(0);
        // Under the text for want of room: at their own width, where the text begins.
        m_root->addWidget(m_controls, 0, m_under ? Qt::AlignLeft : Qt::Alignment());
        // Replaces the Fixed policy of the one-line case. A stacked holder has no alignment and so
        // fills the row's width.
        m_controls->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    m_controls->setVisible(m_controlsLayout->count() > 0);
}

int FormRow::besideWidth() const
{
    // The text counts at its minimum and the controls at their preferred width: 120 + 16 + 200 =
    // 336 px.
    return m_textColumn->minimumSizeHint().width() + m_main->spacing() + m_controls->sizeHint().width();
}

QSize FormRow::minimumSizeHint() const
{
    QSize size = QWidget::minimumSizeHint();
    // The layout's own minimum would add text and controls while they share a line, and the row
    // could never get narrow enough to wrap. isHidden() also answers rightly before the row is
    // first shown, when isVisible() is still false.
    if (m_mode == Layout::Inline && !m_controls->isHidden()) {
        const QMargins m = m_root->contentsMargins();
        size.setWidth(std::max(m_textColumn->minimumSizeHint().width(), m_controls->minimumSizeHint().width()) +
                      m.left() + m.right());
    }
    return size;
}

void FormRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QMargins m = m_root->contentsMargins();
    // None of these widths depends on m_under, so moving the controls cannot flip the answer back.
    // If both need 336 px, 336 keeps one line and 335 wraps.
    const bool under = m_mode == Layout::Inline && !m_controls->isHidden() &&
                       width() - m.left() - m.right() < besideWidth();
    if (under == m_under)
        return;
    m_under = under;
    applyLayout();
}

void FormRow::refitText()
{
    const int w = textColumnWidth();
    fitWrappedLabelToWidth(m_label, w);
    fitWrappedLabelToWidth(m_hint, w);
    for (QWidget* extra : m_extras) {
        // Only wrapping labels are fitted; other extras just get the width as their limit.
        auto* label = qobject_cast<QLabel*>(extra);
        if (label && label->wordWrap())
            fitWrappedLabelToWidth(label, w);
        else
            extra->setMaximumWidth(w);
    }
    m_textColumn->setMaximumWidth(w);
}

void FormRow::refreshTheme()
{
    QColor subtle = c(Role::BorderSubtle);
    const QString rule = m_divider ? QStringLiteral("border-top: 1px solid %1;").arg(rgba(subtle))
                                   : QStringLiteral("border: none;");
    const QString background = m_highlighted ? rgba(soft(Role::BrandPrimary))
                                             : QStringLiteral("transparent");
    setStyleSheet(QStringLiteral("#TvFormRow{background:%1;%2}"
                                 "#TvFormRowLabel{color:%3;}"
                                 "#TvFormRowHint{color:%4;}")
                      .arg(background, rule, c(Role::TextPrimary).name(),
                           c(Role::TextSecondary).name()));
    // Comes last so that the text is fitted with the new style sheet in force.
    refitText();
}

}  // namespace tessary::ui
