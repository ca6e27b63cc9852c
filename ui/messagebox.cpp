/*
 * Builds a modal message box from a title band, a round glyph beside the wrapped text, and one or
 * two buttons. The constructor lays everything out and hands applyTheme to setRestyle; applyTheme
 * fills one style sheet template with the dark or light colours. The static calls put a box on the
 * stack and wait in exec: info, warning and critical go through show_ and report nothing back,
 * while confirm turns the dialog's result into Yes or No.
 */
#include "ui/messagebox.h"

#include "core/application.h"
#include "ui/markdown.h"
#include "ui/palette.h"
#include "ui/stacking.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Sets both the height of the band and that of its close button, so the two stay equal.
constexpr int kTitleBarHeight = 36;

// True rounded corners over a translucent window; the band's edge row does not drag.
ui::FramelessDialog::Options messageBoxOptions()
{
    ui::FramelessDialog::Options options;
    options.frame = ui::FramelessDialog::Frame::PaintedRounded;
    return options;
}

// A template, not a valid style sheet until fillMsgQss has replaced the "@" tokens. The object
// names in the selectors must match those given in the constructor, such as MsgBody and
// PrimaryBtn; a rule whose name matches nothing is ignored without any message.
const char* const kMsgQss = R"(QDialog#TessaryMessageBox {
    background-color: @bg;
    border: 1px solid @border;
    border-radius: 10px;
}
QFrame#MsgTitleBar {
    background: @bar;
    border-bottom: 1px solid @border;
    border-top-left-radius: 10px;
    border-top-right-radius: 10px;
}
QLabel { color: @text2; }
QLabel#MsgTitleText { color: @text1; font-size: 13px; }
QLabel#MsgBody { color: @text1; font-size: 13px; }
QToolButton#TitleClose {
    background: transparent;
    color: @text2;
    border: none;
    font-size: 14px;
    border-top-right-radius: 10px;
}
QToolButton#TitleClose:hover { background-color: @danger; color: #FFFFFF; }
QPushButton {
    background-color: @btnbg;
    color: @text1;
    border: 1px solid @border;
    border-radius: 4px;
    padding: 6px 22px;
    min-width: 64px;
}
QPushButton:hover { background-color: @btnhover; }
QPushButton:pressed { background-color: @btnpressed; }
QPushButton#PrimaryBtn { background-color: @primary; border: 1px solid @primary; color: @onbrand; }
QPushButton#PrimaryBtn:hover { background-color: @phover; }
)";

// One token with its colour in each theme. An invalid light colour stands for white, as "@onbrand"
// uses it.
struct MsgToken {
    const char* name;
    QColor dark;
    QColor light;
};

// Replaced in this order; no token is the beginning of a later one.
const MsgToken kMsgTokens[] = {
    {"@bg", ui::Color::SurfaceBase, ui::Light::SurfaceBase},
    {"@bar", ui::Color::SurfaceRaised, ui::Light::SurfaceRaised},
    {"@border", ui::Color::Border, ui::Light::Border},
    {"@text1", ui::Color::TextPrimary, ui::Light::TextPrimary},
    {"@text2", ui::Color::TextSecondary, ui::Light::TextSecondary},
    {"@danger", ui::Color::DangerV2, ui::Light::Danger},
    {"@btnbg", ui::Color::SurfaceOverlay, ui::Light::SurfaceBase},
    {"@btnhover", ui::Color::Border, ui::Light::SurfaceRaised},
    {"@btnpressed", ui::Color::Border, ui::Light::SurfaceSunken},
    {"@primary", ui::Color::BrandPrimary, ui::Light::BrandPrimary},
    {"@phover", ui::Color::BrandBright, ui::Light::BrandHover},
    {"@onbrand", ui::Color::BrandOnBrand, QColor()},
};

QString fillMsgQss(bool dark)
{
    QString qss = QString::fromUtf8(kMsgQss);
    // Each pass replaces the token wherever its letters occur, even inside a longer name. A token
    // "@btn" placed before "@btnbg" would leave "bg" stuck to the colour, which is why the order
    // of the table matters.
    for (const MsgToken& token : kMsgTokens) {
        QString value;
        // name() writes "#rrggbb" and drops any alpha, so a translucent colour put in the table
        // would come out opaque.
        if (dark)
            value = token.dark.name();
        else
            value = token.light.isValid() ? token.light.name() : QStringLiteral("#FFFFFF");
        qss.replace(QLatin1String(token.name), value);
    }
    return qss;
}

struct Glyph {
    QColor circle;
    QString character;
};

// Info shares its branch with default, so a value outside the four kinds still gets a glyph.
Glyph glyphFor(TessaryMessageBox::Kind kind)
{
    switch (kind) {
    case TessaryMessageBox::Warning:
        return {QColor(0xF0, 0xB4, 0x00), QStringLiteral("!")};
    case TessaryMessageBox::Critical:
        return {QColor(0xD8, 0x3B, 0x01), QString(QChar(0x2715))};
    case TessaryMessageBox::Question:
        return {QColor(0x00, 0x78, 0xD4), QStringLiteral("?")};
    case TessaryMessageBox::Info:
    default:
        return {QColor(0x00, 0x78, 0xD4), QStringLiteral("i")};
    }
}

QPixmap glyphPixmap(TessaryMessageBox::Kind kind)
{
    const Glyph glyph = glyphFor(kind);
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyph.circle);
    // A QRect made of two points includes both, so the circle is 45 - 2 + 1 = 44 px across and
    // leaves 2 px clear on each side for the smoothed edge.
    painter.drawEllipse(QRect(QPoint(2, 2), QPoint(45, 45)));
    QFont font = painter.font();
    font.setPointSize(22);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, glyph.character);
    // The painter has to let go of the pixmap before it is handed back.
    painter.end();
    return pixmap;
}

}  // namespace

// The labels and buttons made here are children of the box and are deleted with it. An empty
// cancelText makes a box with a single button.
TessaryMessageBox::TessaryMessageBox(QWidget* parent, Kind kind, const QString& title,
                                     const QString& text, const QString& okText,
                                     const QString& cancelText, Format format)
    : FramelessDialog(parent, messageBoxOptions())
{
    // The style sheet finds the dialog by this name; without it the background, border and rounded
    // corners are lost.
    setObjectName(QStringLiteral("TessaryMessageBox"));
    setModal(true);
    // A question waits for its answer: the always-on-top pins (often what it
    // is about) must not cover it.
    ui::keepAbovePins(this);
    setMinimumWidth(420);
    setRestyle([this] { applyTheme(); });

    QVBoxLayout* root = rootLayout();
    TitleBandSpec band(title, QStringLiteral("MsgTitleBar"),
                       QStringLiteral("MsgTitleText"));
    band.height = kTitleBarHeight;
    band.closeSize = QSize(46, kTitleBarHeight);
    // Titles name files and windows often enough: never markup.
    band.textFormat = Qt::PlainText;
    addTitleBand(band);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(20, 20, 20, 16);
    body->setSpacing(16);
    auto* glyph = new QLabel(this);
    glyph->setFixedSize(48, 48);
    glyph->setPixmap(glyphPixmap(kind));
    body->addWidget(glyph, 0, Qt::AlignTop);
    auto* message = new QLabel(this);
    message->setObjectName(QStringLiteral("MsgBody"));
    message->setWordWrap(true);
    // Any format but plain text is shown as rich text. Markdown is turned into HTML just below;
    // otherwise the text is passed on as it is, so a caller that asks for rich text must escape
    // names and other outside words itself.
    message->setTextFormat(format == Format::PlainText ? Qt::PlainText : Qt::RichText);
    message->setOpenExternalLinks(false);
    // The text can be selected and copied, but the flag for following links with the mouse is not
    // set, so a link does not react to a click.
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setText(format == Format::Markdown ? ui::markdownToHtml(text) : text);
    body->addWidget(message, 1);
    root->addLayout(body);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 16);
    buttons->setSpacing(10);
    // The stretch takes the spare width and pushes the buttons to the right.
    buttons->addStretch();
    auto* primary = new QPushButton(this);
    primary->setObjectName(QStringLiteral("PrimaryBtn"));
    primary->setCursor(Qt::PointingHandCursor);
    // As the default button it answers Enter also when the focus is on something that is not a
    // push button.
    primary->setDefault(true);
    connect(primary, &QPushButton::clicked, this, &QDialog::accept);
    if (!cancelText.isEmpty()) {
        auto* cancel = new QPushButton(cancelText, this);
        cancel->setCursor(Qt::PointingHandCursor);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // Added before the primary button, so the accepting one stands last in the row.
        buttons->addWidget(cancel);
        // With two buttons the label is used as given, even if empty; confirm fills in its own
        // defaults beforehand.
        primary->setText(okText);
    } else {
        primary->setText(okText.isEmpty() ? tr("确定") : okText);
    }
    buttons->addWidget(primary);
    root->addLayout(buttons);
    // Enter right after the box opens answers with the accepting button.
    primary->setFocus();

    // Comes last because the size is worked out from the finished layout, with the message and the
    // buttons in it.
    adjustSize();
}

TessaryMessageBox::~TessaryMessageBox() = default;

// exec runs its own event loop, so the caller waits here while timers and other events go on being
// handled. The result is dropped, as a box with one button asks nothing.
void TessaryMessageBox::show_(QWidget* parent, Kind kind, const QString& title,
                              const QString& text, Format format)
{
    TessaryMessageBox box(parent, kind, title, text, tr("确定"), QString(), format);
    box.exec();
}

void TessaryMessageBox::info(QWidget* parent, const QString& title, const QString& text,
                             Format format)
{
    show_(parent, Info, title, text, format);
}

void TessaryMessageBox::warning(QWidget* parent, const QString& title, const QString& text,
                                Format format)
{
    show_(parent, Warning, title, text, format);
}

void TessaryMessageBox::critical(QWidget* parent, const QString& title, const QString& text,
                                 Format format)
{
    show_(parent, Critical, title, text, format);
}

TessaryMessageBox::Result TessaryMessageBox::confirm(QWidget* parent, const QString& title,
                                                     const QString& text, const QString& yesText,
                                                     const QString& noText, Format format)
{
    // Empty labels are replaced before the box is built: an empty cancelText would leave out the
    // button for No.
    TessaryMessageBox box(parent, Question, title, text,
                          yesText.isEmpty() ? tr("是") : yesText,
                          noText.isEmpty() ? tr("否") : noText, format);
    // Only accept() counts as Yes; a dialog that ends in any other way gives No, so a dismissed
    // question never passes for consent.
    return box.exec() == QDialog::Accepted ? Result::Yes : Result::No;
}

// Reads the theme at the moment of the call, so it has to run again after a switch for an open box
// to follow.
void TessaryMessageBox::applyTheme()
{
    setStyleSheet(Application::isEffectiveDark() ? msgDarkQss() : msgLightQss());
}

QString TessaryMessageBox::msgDarkQss()
{
    return fillMsgQss(true);
}

QString TessaryMessageBox::msgLightQss()
{
    return fillMsgQss(false);
}

}  // namespace tessary
