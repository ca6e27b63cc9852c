/*
 * Builds the coloured explanation box that sits under a form field, and supplies the stateless
 * text, tone and style-sheet helpers used around it. The box starts hidden; show() stores the tone
 * and text, drops the earlier actions, recolours through refreshTheme() and only then becomes
 * visible. Because the tone is kept, a later theme change can recolour the box without its caller.
 * dialogQss() ends with formQss(), and widgets pick up their rules by object name or by the
 * "aiError" property, so those strings must match wherever the widgets are made.
 */
#include "ai/ui/aiaccess.h"

#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/qsstemplate.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>

namespace tessary::aiaccess {

namespace {

struct ToneLook {
    ui::Role role;
    IconFactory::Kind icon;
};

// The default label shares Info's branch, so a value outside the enum still gets a look.
ToneLook lookOf(FieldFix::Tone tone)
{
    switch (tone) {
    case FieldFix::Tone::Danger:
        return {ui::Role::Danger, IconFactory::Kind::Close};
    case FieldFix::Tone::Warning:
        return {ui::Role::Warning, IconFactory::Kind::TriangleAlert};
    case FieldFix::Tone::Success:
        return {ui::Role::Success, IconFactory::Kind::Check};
    case FieldFix::Tone::Info:
    default:
        return {ui::Role::Info, IconFactory::Kind::Info};
    }
}

QString hexOf(ui::Role role)
{
    return ui::hex(ui::c(role));
}

const QChar kBullet(0x2022);

// The free functions' texts share one translation context.
struct AiAccessText {
    Q_DECLARE_TR_FUNCTIONS(tessary::aiaccess)
};

}  // namespace

// --------------------------------------------------------------- FieldFix

FieldFix::FieldFix(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("AiFieldFix"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 8, 7);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(14, 14);
    m_icon->setAlignment(Qt::AlignTop);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("AiFieldFixText"));
    m_text->setWordWrap(true);
    // The text is parsed as HTML, so a caller with plain text has to escape characters such as <
    // and & before show(); text() hands the same markup back.
    m_text->setTextFormat(Qt::RichText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(6);
    row->addLayout(m_actions, 0);
    ui::subscribeTheme(this, [this] { refreshTheme(); });
    // An explicit hide also keeps the box hidden when its parent is shown; only show() reveals it.
    hide();
}

QString FieldFix::text() const
{
    return m_text->text();
}

// Hides QWidget::show() by name, which is why the base version is called qualified below.
void FieldFix::show(Tone tone, const QString& text)
{
    m_tone = tone;
    m_text->setText(text);
    removeActions();
    refreshTheme();
    QFrame::show();
}

// The box takes the widget over as a child, and removeActions() deletes it later, so a caller must
// not use it beyond the next show() or clear(). Null is ignored.
void FieldFix::addAction(QWidget* widget)
{
    if (!widget)
        return;
    widget->setParent(this);
    m_actions->addWidget(widget, 0, Qt::AlignVCenter);
    // Shown now: the layout would show it only on the next turn of the
    // loop, after the explanation it belongs to is already on screen.
    widget->show();
}

void FieldFix::clear()
{
    m_text->clear();
    removeActions();
    hide();
}

// takeAt() hands over the layout item but not the widget, so the two are freed separately. The
// widget is deleted by the event loop because the call may come from that very button's click
// handler.
void FieldFix::removeActions()
{
    while (QLayoutItem* item = m_actions->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void FieldFix::refreshTheme()
{
    const ToneLook look = lookOf(m_tone);
    QColor tint = ui::c(look.role);
    // Read before the alpha drops to 28 of 255, about 11 %, so the border keeps the full tone and
    // only the background is faint.
    const QString edge = ui::hex(tint);
    tint.setAlpha(28);
    setStyleSheet(QStringLiteral("QFrame#AiFieldFix { border: 1px solid %1; background: %2; border-radius: 6px; }"
                                 "QLabel#AiFieldFixText { color: %3; font-size: 12px; background: transparent; }")
                      .arg(edge, ui::rgba(tint), hexOf(ui::Role::TextSecondary)));
    m_icon->setPixmap(IconFactory::make(look.icon, ui::c(look.role), 14).pixmap(14, 14));
}

// --------------------------------------------------------------- helpers

void setFieldError(QWidget* widget, bool error)
{
    if (!widget)
        return;
    // An unset property reads as false, so unmarking a field that was never marked ends here and
    // costs no repolish.
    if (widget->property("aiError").toBool() == error)
        return;
    widget->setProperty("aiError", error);
    // Property selectors are evaluated when a widget is polished; setting the property alone would
    // leave the old border on screen.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QString maskKey(const QString& key)
{
    const QString bullets(8, kBullet);
    // A short key gives too much away through any of its characters; a long
    // one shows at most a quarter of itself, split between the two ends.
    const int len = int(key.size());
    if (len < 20)
        return bullets;
    // With 20 units each end shows 20 / 8 = 2, so 4 of 20; from 32 units on it stays at 4 per end.
    // The eight bullets never follow the key's length.
    const int each = qMin(4, len / 8);
    QString head = key.left(each);
    QString tail = key.right(each);
    // A cut through a surrogate pair would leave half a character beside the bullets, so that half
    // is dropped and the end shows one unit less.
    if (!head.isEmpty() && head.back().isHighSurrogate())
        head.chop(1);
    if (!tail.isEmpty() && tail.front().isLowSurrogate())
        tail.remove(0, 1);
    return head + bullets + tail;
}

QString shortTokens(quint32 n)
{
    // Widened so that adding 500 below cannot wrap near the top of 32 bits. Examples: 999 gives
    // "999", 1500 gives "2K", 2000000 gives "2M", and 1048576, not a whole million, gives "1049K".
    const quint64 v = n;
    if (v < 1000)
        return QString::number(v);
    if (v >= 1000000 && v % 1000000 == 0)
        return QStringLiteral("%1M").arg(v / 1000000);
    return QStringLiteral("%1K").arg((v + 500) / 1000);
}

QString limitSourceText(std::optional<aiprofile::LimitSource> source)
{
    if (!source)
        return AiAccessText::tr("未知");
    switch (*source) {
    case aiprofile::LimitSource::User:
        return AiAccessText::tr("手动");
    case aiprofile::LimitSource::Endpoint:
        return AiAccessText::tr("端点上报");
    case aiprofile::LimitSource::Preset:
        break;
    }
    return AiAccessText::tr("预置 · 可能过时");
}

// Unknown and Preset both come out Neutral, so only limitSourceText() tells them apart.
ui::Tone limitSourceTone(std::optional<aiprofile::LimitSource> source)
{
    if (!source)
        return ui::Tone::Neutral;
    switch (*source) {
    case aiprofile::LimitSource::User:
        return ui::Tone::Brand;
    case aiprofile::LimitSource::Endpoint:
        return ui::Tone::Success;
    case aiprofile::LimitSource::Preset:
        break;
    }
    return ui::Tone::Neutral;
}

// Every string other than exactly "anthropic", empty ones included, counts as OpenAI-compatible.
// protocolTone() repeats this test, so a new protocol has to be added to both.
QString protocolText(const QString& protocolOrProvider)
{
    if (protocolOrProvider == QLatin1String("anthropic"))
        return QStringLiteral("Anthropic");
    return AiAccessText::tr("OpenAI 兼容");
}

ui::Tone protocolTone(const QString& protocolOrProvider)
{
    return protocolOrProvider == QLatin1String("anthropic") ? ui::Tone::Ai : ui::Tone::Info;
}

// Colours are read while the string is built; a sheet already set keeps its old ones until it is
// built and set again.
QString formQss()
{
    QString s;
    s += QStringLiteral("QLabel#AiFieldLabel { color: %1; font-size: 12px; background: transparent; }")
             .arg(hexOf(ui::Role::TextSecondary));
    s += QStringLiteral("QLabel#AiFieldHint { color: %1; font-size: 11px; background: transparent; }")
             .arg(hexOf(ui::Role::TextDisabled));
    s += QStringLiteral("QLabel#AiFieldError { color: %1; font-size: 11px; background: transparent; }")
             .arg(hexOf(ui::Role::Danger));
    s += QStringLiteral("QLabel#AiFieldOk { color: %1; font-size: 11px; background: transparent; }")
             .arg(hexOf(ui::Role::Success));
    s += QStringLiteral("QLabel#AiFieldWarn { color: %1; font-size: 11px; background: transparent; }")
             .arg(hexOf(ui::Role::Warning));
    s += QStringLiteral("QLineEdit[aiError=\"true\"], QComboBox[aiError=\"true\"] { border: 1px solid %1; }")
             .arg(hexOf(ui::Role::Danger));
    s += QStringLiteral("QLineEdit#AiMono { font-family: %1; }").arg(QLatin1String(kMonoFonts));
    return s;
}

ui::ScrollBody addDialogBody(QVBoxLayout* root, int spacing)
{
    ui::ScrollBodySpec spec;
    spec.bodyName = QStringLiteral("AiDialogBody");
    spec.margins = QMargins(20, 16, 20, 16);
    spec.spacing = spacing;
    return ui::addScrollBody(root, spec);
}

// The name must equal the dialog's object name, or the first rule matches nothing. The remaining
// rules go by widget type or fixed names.
QString dialogQss(const QString& name)
{
    const QString border = hexOf(ui::Role::Border);
    QString s;
    s += QStringLiteral("QDialog#%1 { background: %2; border: 1px solid %3; }")
             .arg(name, hexOf(ui::Role::SurfaceBase), border);
    s += QStringLiteral("QLabel { color: %1; background: transparent; }").arg(hexOf(ui::Role::TextSecondary));
    s += QStringLiteral("QLineEdit, QPlainTextEdit, QComboBox { background: %1; color: %2; border: 1px solid %3;"
                        " border-radius: 6px; padding: 6px 8px; selection-background-color: %4; }")
             .arg(hexOf(ui::Role::SurfaceSunken), hexOf(ui::Role::TextPrimary), border,
                  hexOf(ui::Role::BrandPrimary));
    s += QStringLiteral("QLineEdit:hover, QPlainTextEdit:hover, QComboBox:hover { border-color: %1; }")
             .arg(ui::hex(ui::borderStrong()));
    s += QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border-color: %1; }")
             .arg(hexOf(ui::Role::BrandBright));
    s += QStringLiteral("QLineEdit:disabled, QComboBox:disabled { color: %1; }").arg(hexOf(ui::Role::TextDisabled));
    // Turns off the menu-like popup some styles use, so the list opens as an ordinary item view
    // that the rules below can style.
    s += QStringLiteral("QComboBox { combobox-popup: 0; }");
    s += QStringLiteral("QComboBox::drop-down { border: none; width: 22px; }");
    s += QStringLiteral("QComboBox QAbstractItemView { background: %1; border: 1px solid %2; border-radius: 8px;"
                        " padding: 4px; outline: none; color: %3; }")
             .arg(hexOf(ui::Role::SurfaceRaised), border, hexOf(ui::Role::TextPrimary));
    s += QStringLiteral("QComboBox QAbstractItemView::item { min-height: 22px; padding-left: 8px;"
                        " padding-right: 8px; border-radius: 6px; }");
    s += QStringLiteral("QComboBox QAbstractItemView::item:hover { background: %1; }").arg(ui::rgba(ui::hoverOverlay()));
    s += QStringLiteral("QComboBox QAbstractItemView::item:selected { background: %1; color: %2; }")
             .arg(ui::rgba(ui::c(ui::Role::AccentSoft)), hexOf(ui::Role::TextPrimary));
    s += QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }");
    s += QStringLiteral("QFrame#AiResultArea { background: %1; border-top: 1px solid %2; }")
             .arg(hexOf(ui::Role::SurfaceBase), border);
    s += QStringLiteral("QFrame#AiDialogFoot { background: %1; border-top: 1px solid %2; }")
             .arg(hexOf(ui::Role::SurfaceRaised), border);
    s += ui::comboArrowQss();
    s += ui::scrollBarQss();
    // Appended after the hover and focus rules: the aiError selector has the same specificity as
    // those, so coming later is what keeps a wrong field's border red under the mouse or the
    // cursor.
    s += formQss();
    return s;
}

}  // namespace tessary::aiaccess
