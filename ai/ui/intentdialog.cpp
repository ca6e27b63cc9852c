// The annotation intent dialog: layout, chips and theme.

#include "ai/ui/intentdialog.h"

#include "core/application.h"
#include "ui/flowlayout.h"
#include "ui/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// The @ words are placeholders that styleSheetFor() swaps for colours; a new one needs an entry in
// its token list, or it stays in the sheet as it is. The # names must match the object names given
// to the widgets, otherwise a rule silently stops applying.
const char* const kTemplate = R"(
QDialog#IntentDialog { background-color: @bg; border: 1px solid @border; border-radius: 10px; }
QFrame#IntentBar { background: @raised; border-bottom: 1px solid @border;
    border-top-left-radius: 10px; border-top-right-radius: 10px; }
QLabel { color: @text2; }
QLabel#IntentBarText { color: @text1; font-size: 13px; }
QLabel#IntentTitle { color: @text1; font-size: 14px; font-weight: normal; }
QLabel#IntentSub { color: @text2; font-size: 11px; }
QToolButton#TitleClose { background: transparent; color: @text2; border: none; font-size: 14px;
    border-top-right-radius: 10px; }
QToolButton#TitleClose:hover { background-color: @danger; color: #FFFFFF; }
QLineEdit#IntentEdit { background-color: @input; color: @text1; border: 1px solid @border;
    border-radius: 4px; padding: 6px 10px; font-size: 13px; }
QLineEdit#IntentEdit:focus { border-color: @accent; }
QPushButton#PresetBtn { background: transparent; color: @accent; border: 1px solid @border;
    border-radius: 12px; padding: 3px 12px; font-size: 11px; }
QPushButton#PresetBtn:hover { background-color: @tint; border-color: @accent; }
QPushButton#SkipBtn { background-color: transparent; color: @text2; border: 1px solid @border;
    border-radius: 4px; padding: 6px 22px; min-width: 64px; font-size: 12px; }
QPushButton#SkipBtn:hover { background-color: @input; }
QPushButton#PrimaryBtn { background-color: @primary; color: @onbrand; border: 1px solid @primary;
    border-radius: 4px; padding: 6px 22px; min-width: 64px; font-size: 12px; }
QPushButton#PrimaryBtn:hover { background-color: @phover; }
)";

// A short label for the button and the longer sentence it puts into the field. Both are kept as
// untranslated source text, since static data is set up without regard to the language; the
// constructor passes them through tr().
struct Chip {
    const char* chip;
    const char* intent;
};
// QT_TRANSLATE_NOOP only marks the strings for extraction. Its context has to equal the class's
// full name, because tr() looks them up under that.
const Chip kChips[] = {
    {QT_TRANSLATE_NOOP("tessary::IntentDialog", "错误原因"),
     QT_TRANSLATE_NOOP("tessary::IntentDialog", "标出所有错误信息和异常原因")},
    {QT_TRANSLATE_NOOP("tessary::IntentDialog", "操作步骤"),
     QT_TRANSLATE_NOOP("tessary::IntentDialog", "按操作流程顺序标出关键步骤")},
    {QT_TRANSLATE_NOOP("tessary::IntentDialog", "可点击元素"),
     QT_TRANSLATE_NOOP("tessary::IntentDialog", "只标可点击的按钮和链接")},
    {QT_TRANSLATE_NOOP("tessary::IntentDialog", "输入字段"),
     QT_TRANSLATE_NOOP("tessary::IntentDialog", "只标可填写的输入框和表单字段")},
};

}  // namespace

// Builds the dialog from top to bottom, then measures it. The measuring has to stay last, as it
// depends on all the texts and layouts being in place.
IntentDialog::IntentDialog(QWidget* parent)
    : FramelessDialog(parent, Options{Qt::ApplicationModal})
{
    setObjectName(QStringLiteral("IntentDialog"));
    setRestyle([this] { applyTheme(); });

    QVBoxLayout* root = rootLayout();
    TitleBandSpec band(tr("AI 智能标注"), QStringLiteral("IntentBar"),
                       QStringLiteral("IntentBarText"));
    band.height = kTitleHeight;
    addTitleBand(band);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(22, 16, 22, 16);
    body->setSpacing(10);
    auto* title = new QLabel(tr("告诉 AI 想重点标什么（可选）"), this);
    title->setObjectName(QStringLiteral("IntentTitle"));
    body->addWidget(title);
    auto* sub = new QLabel(tr("留空或跳过 = 让 AI 自主决定；填入意图 = 针对性标注"), this);
    sub->setObjectName(QStringLiteral("IntentSub"));
    // Longer in other languages: it wraps rather than being cut off.
    sub->setWordWrap(true);
    body->addWidget(sub);
    body->addSpacing(2);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("IntentEdit"));
    m_edit->setPlaceholderText(tr("例：标出操作步骤 / 框出错误原因 / 只标可点击元素"));
    m_edit->setClearButtonEnabled(true);
    m_edit->setMinimumHeight(34);
    body->addWidget(m_edit);
    // The chips go on to a second row when their words do not fit one.
    auto* chips = new ui::FlowLayout(nullptr, 0, 6, 6);
    for (const Chip& c : kChips) {
        auto* chip = new QPushButton(tr(c.chip), this);
        chip->setObjectName(QStringLiteral("PresetBtn"));
        chip->setCursor(Qt::PointingHandCursor);
        // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
        // would then take the Enter key from the start button.
        chip->setAutoDefault(false);
        const QString text = tr(c.intent);
        // The sentence is captured by value, as the loop's variable is gone by the time of a
        // click. A click replaces what was typed and leaves the dialog open, so the user can still
        // edit the text.
        connect(chip, &QPushButton::clicked, this, [this, text] {
            m_edit->setText(text);
            m_edit->setFocus(Qt::OtherFocusReason);
        });
        chips->addWidget(chip);
    }
    body->addLayout(chips);
    root->addLayout(body);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(22, 0, 22, 16);
    buttons->setSpacing(8);
    buttons->addStretch();
    auto* skip = new QPushButton(tr("跳过"), this);
    skip->setObjectName(QStringLiteral("SkipBtn"));
    skip->setCursor(Qt::PointingHandCursor);
    skip->setAutoDefault(false);
    connect(skip, &QPushButton::clicked, this, [this] {
        // Set before accept(), so that whoever reads intent() on acceptance already gets the empty
        // string. Both buttons accept the dialog; the result code alone does not tell skipping
        // from starting.
        m_skipped = true;
        accept();
    });
    buttons->addWidget(skip);
    auto* start = new QPushButton(tr("开始标注"), this);
    start->setObjectName(QStringLiteral("PrimaryBtn"));
    start->setCursor(Qt::PointingHandCursor);
    // Enter in the text field presses this button.
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(start);
    root->addLayout(buttons);

    // As wide as ever; as tall as the texts of the language in force need.
    constexpr int kWidth = 460;
    constexpr int kLeastHeight = 258;
    // Applies the style sheet's fonts and paddings to the dialog before its layout is measured.
    ensurePolished();
    // The wrapping subtitle and the chip rows make the height depend on the width, so it is asked
    // for at the final width. A need of 240 gives the least height of 258, a need of 300 gives
    // 300.
    const int needed = root->hasHeightForWidth() ? root->totalHeightForWidth(kWidth)
                                                 : root->totalSizeHint().height();
    setFixedSize(kWidth, std::max(kLeastHeight, needed));

    m_edit->setFocus(Qt::OtherFocusReason);
}

IntentDialog::~IntentDialog() = default;

// Blank input comes out the same as skipping: spaces alone are trimmed to an empty string. Text
// typed before skipping is ignored.
QString IntentDialog::intent() const { return m_skipped ? QString() : m_edit->text().trimmed(); }

// Fills the template by plain text replacement, one token after another. This works in any order
// as long as no token is the beginning of another: a token "@text" handled first would also eat
// into "@text1" and leave a stray "1" behind the colour.
QString IntentDialog::styleSheetFor(bool dark)
{
    QString css = QString::fromUtf8(kTemplate);
    // A copy of the brand colour at 26 of 255, about a tenth opaque, so the dark background shows
    // through a hovered chip. The light theme uses a tint of its own instead.
    QColor darkTint = ui::Color::BrandBright;
    darkTint.setAlpha(26);
    using ui::hex;
    const QList<QPair<QString, QString>> tokens = {
        {"@bg", hex(dark ? ui::Color::SurfaceBase : ui::Light::SurfaceBase)},
        {"@raised", hex(dark ? ui::Color::SurfaceRaised : ui::Light::SurfaceRaised)},
        {"@input", hex(dark ? ui::Color::SurfaceOverlay : ui::Light::SurfaceBase)},
        {"@border", hex(dark ? ui::Color::Border : ui::Light::Border)},
        {"@text1", hex(dark ? ui::Color::TextPrimary : ui::Light::TextPrimary)},
        {"@text2", hex(dark ? ui::Color::TextSecondary : ui::Light::TextSecondary)},
        {"@danger", hex(dark ? ui::Color::DangerV2 : ui::Light::Danger)},
        {"@accent", hex(dark ? ui::Color::BrandBright : ui::Light::BrandPrimary)},
        {"@primary", hex(dark ? ui::Color::BrandPrimary : ui::Light::BrandPrimary)},
        {"@onbrand", dark ? hex(ui::Color::BrandOnBrand) : QStringLiteral("#FFFFFF")},
        {"@tint", dark ? ui::rgba(darkTint) : hex(ui::Light::BrandTint)},
        {"@phover", hex(dark ? ui::Color::BrandBright : ui::Light::BrandHover)},
    };
    for (const auto& t : tokens)
        css.replace(t.first, t.second, Qt::CaseSensitive);
    return css;
}

// Also the restyle callback set in the constructor. The whole sheet is built anew for the theme in
// force, so nothing of the previous one remains.
void IntentDialog::applyTheme() { setStyleSheet(styleSheetFor(Application::isEffectiveDark())); }

}  // namespace tessary
