/*
 * Builds the capture toolbar: a row of tool and action buttons, and below it a panel for colour,
 * thickness, font size and stamp glyph. The tools come from the shared tool table and the actions
 * from a table here, and a click ends in a signal, so the work itself is left to whoever listens.
 * The owner reports state back through the setters for the active tool, undo and redo, and scale.
 * Widgets are created first and their texts filled in by one function, which runs at the end of
 * construction and again on a language change, finding the buttons by object name.
 */
#include "capture/floatingtoolbar.h"
#include "capture/rounding.h"

#include "annotate/tooltable.h"

#include "core/configmanager.h"
#include "platform/keylevel.h"
#include "ui/iconfactory.h"
#include "ui/kbd.h"
#include "ui/qsstemplate.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

using capture::roundAway;

namespace {

using Kind = IconFactory::Kind;

// Holds the probe for the setter and the constructor alike. As a local static it exists from the
// first call, whichever of the two comes first.
std::function<bool()>& mp4Probe()
{
    static std::function<bool()> sProbe;
    return sProbe;
}

// Names the signal a button stands for, so the table can stay plain data and one switch in the
// constructor does the emitting.
enum class Emit { Undo, Redo, Copy, Save, Pin, RecordGif, RecordMp4, Scroll, Ai, Ocr,
                  Translate, Upload, Cancel, Confirm };

// The id becomes the button's object name: the rules in kBarQss select by it and retranslate()
// looks the button up with it, so it must be unique and match both. The tip is the untranslated
// source text.
struct ButtonEntry {
    int group;
    const char* id;
    Kind kind;
    const char* tip;
    Emit emits;
    QRgb iconColor;
};

// Written as alpha, red, green, blue, with the leading FF meaning opaque; QColor::fromRgba() keeps
// that alpha.
constexpr QRgb kIconNormal = 0xFFE0E0E0;
constexpr QRgb kIconAccent = 0xFFFF9F45;
constexpr QRgb kIconWhite = 0xFFFFFFFF;

// The bar's action buttons in bar order, after the tools (group 0, from the
// tool table); group numbers split them by separators.
const ButtonEntry kButtons[] = {
    {1, "undo", Kind::Undo, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "撤销 (Ctrl+Z)"), Emit::Undo, kIconNormal},
    {1, "redo", Kind::Redo, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "重做 (Ctrl+Y)"), Emit::Redo, kIconNormal},
    {2, "copy", Kind::Copy, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "复制 (Ctrl+C)"), Emit::Copy, kIconNormal},
    {2, "save", Kind::Save, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "保存 (Ctrl+S)"), Emit::Save, kIconNormal},
    {2, "pin", Kind::Pin, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "钉桌面"), Emit::Pin, kIconNormal},
    {2, "record", Kind::CircleDot, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "录制 GIF （当前选区，可直接粘进聊天窗口）"), Emit::RecordGif, kIconNormal},
    {2, "record-mp4", Kind::RecordVideo, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "录制视频 MP4 （当前选区，体积小得多、可带声音）"), Emit::RecordMp4, kIconNormal},
    {2, "scroll", Kind::ScrollCapture, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "滚动截图 （当前选区，滚目标窗自动拼接）"), Emit::Scroll, kIconNormal},
    {3, "ai", Kind::Sparkles, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "问 AI 关于此截图"), Emit::Ai, kIconAccent},
    {3, "ocr", Kind::ScanLine, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "OCR 提取文字"), Emit::Ocr, kIconAccent},
    {3, "translate", Kind::Languages, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "AI 翻译图中文字"), Emit::Translate, kIconAccent},
    {3, "upload", Kind::Upload, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "上传并复制链接"), Emit::Upload, kIconAccent},
    {4, "cancel", Kind::Close, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "取消 (Esc)"), Emit::Cancel, kIconNormal},
    {4, "confirm", Kind::Check, QT_TRANSLATE_NOOP("tessary::FloatingToolbar", "复制并退出 (Enter)"), Emit::Confirm, kIconWhite},
};
// Must be one more than the highest group number in kButtons. The constructor walks groups 0 to 4,
// so an entry with group 5 would never get a button.
constexpr int kGroupCount = 5;

// A chip starts checked if its colour equals m_color exactly; a colour outside this list leaves
// every chip unchecked.
const char* const kChipColors[] = {"#FF3B30", "#FF9500", "#FFCC00", "#34C759", "#5AC8FA",
                                   "#007AFF", "#AF52DE", "#FFFFFF", "#333333"};
const int kThicknesses[] = {1, 2, 3, 5, 8};
// The combo box starts at index 2, which is 18, so an entry put in before it changes the initial
// size.
const int kFontSizes[] = {12, 14, 18, 24, 32};
// Kept as 32-bit code points because 0x1F525 does not fit in one 16-bit QChar.
const char32_t kGlyphs[] = {0x2713, 0x2717, 0x2605, 0x2606, 0x26A0, 0x24D8,
                            0x2753, 0x2757, 0x26A1, 0x2764, 0x1F525, 0x2B50};

// Rules with an id, such as #cancel:hover or #confirm, reach the action buttons by the ids in
// kButtons. Tool buttons carry a "tool_" prefix, so those rules do not touch them.
const char* const kBarQss =
    "#FloatingToolbar{background-color:#2C2820;border:1px solid rgba(255,248,235,0.16);border-radius:6px;}"
    "QToolButton{background:transparent;border:none;border-radius:4px;color:#ECE7DF;padding:0px;}"
    "QToolButton:hover{background:#45402F;}"
    "QToolButton:checked{background:#C7752C;color:#FFF8F0;}"
    "QToolButton:disabled{color:#5A5346;}"
    "QToolButton#ai,QToolButton#ocr,QToolButton#translate{color:#FF9F45;}"
    "QToolButton#ai:hover,QToolButton#ocr:hover,QToolButton#translate:hover{background:rgba(255,159,69,0.15);}"
    "QToolButton#cancel:hover{background:#C42B1C;color:#FFFFFF;}"
    "QToolButton#confirm{background:#2E9E3F;color:#FFFFFF;}"
    "QToolButton#confirm:hover{background:#37B34A;}";

const char* const kPanelQss =
    "#AttrPanel{background-color:#2C2820;border:1px solid rgba(255,248,235,0.16);border-radius:6px;}"
    "QLabel{color:#8A8276;font-size:11px;}"
    "QToolButton#ColorChip{border:1px solid transparent;border-radius:3px;min-width:18px;max-width:18px;"
    "min-height:18px;max-height:18px;}"
    "QToolButton#ColorChip:checked{border:2px solid #FFFFFF;}"
    "QToolButton#ThickBtn{background:transparent;border:none;border-radius:3px;min-width:24px;min-height:24px;}"
    "QToolButton#ThickBtn:hover{background:#45402F;}"
    "QToolButton#ThickBtn:checked{background:#C7752C;}"
    "QComboBox{background:#1E1B16;color:#ECE7DF;border:1px solid #3C3529;border-radius:3px;padding:2px 6px;"
    "font-size:11px;min-height:18px;}"
    "QComboBox:focus{border-color:#FF9F45;}"
    "QComboBox QAbstractItemView{background:#1E1B16;color:#ECE7DF;border:1px solid #3C3529;outline:none;"
    "selection-background-color:#C7752C;selection-color:#FFFFFF;}"
    "QComboBox QAbstractItemView::item{min-height:22px;padding:0px 6px;}";

// Half away from zero, as the scale rules ask (std::lround does exactly that).
QFrame* makeSeparator(QWidget* parent, const char* qss)
{
    // The sheet comes from the caller because the bar and the panel use different colours; the
    // fixed width keeps the layout from stretching the line.
    auto* sep = new QFrame(parent);
    sep->setFrameShape(QFrame::VLine);
    sep->setFrameShadow(QFrame::Plain);
    sep->setStyleSheet(QString::fromLatin1(qss));
    sep->setFixedWidth(1);
    return sep;
}

// Draws a bar as thick as the stroke it stands for, centred in a 24 px square: for 5 px the bar
// runs from y 9.5 to 14.5, around the middle at 12.
QIcon thicknessIcon(int px)
{
    const qreal dpr = qApp->devicePixelRatio();
    // The pixmap is sized in device pixels, 36 at a ratio of 1.5. Setting the ratio before the
    // painter opens lets the drawing below use the 24 px logical square.
    const int side = roundAway(24 * dpr);
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0xE0, 0xE0));
    p.drawRoundedRect(QRectF(6, 12 - px / 2.0, 12, px), 1, 1);
    // Painting has to end before the pixmap is handed to the icon.
    p.end();
    return QIcon(pm);
}

// A button's tooltip in the language in force.
QString buttonTip(const ButtonEntry& e)
{
    QString tip = FloatingToolbar::tr(e.tip);
    // Its key is the global pin hotkey, not one of this bar's keys.
    if (e.emits == Emit::Pin)
        tip = ui::keyToolTip(tip,
                             keylevel::unshifted(ConfigManager::instance().pasteAsPinHotkey())
                                 .toString(QKeySequence::NativeText),
                             ui::KeyReach::Global, FloatingToolbar::tr("点这个按钮"));
    return tip;
}

}  // namespace

// The constructor asks the probe once. Install it before a toolbar is made, since an existing bar
// does not gain or lose its MP4 button afterwards.
void FloatingToolbar::setMp4SupportedProbe(std::function<bool()> probe)
{
    mp4Probe() = std::move(probe);
}

// The order matters: the bar fills the button pointers, then the panel is built, and retranslate()
// comes last because it uses the panel and its labels without checking them for null.
FloatingToolbar::FloatingToolbar(QWidget* parent, ToolSurface tools) : QWidget(parent), m_tools(tools)
{
    setObjectName(QStringLiteral("FloatingToolbar"));
    // A QWidget subclass does not paint the background from its style sheet unless this attribute
    // is set.
    setAttribute(Qt::WA_StyledBackground, true);
    // Neither the bar nor its buttons take the focus, so a click on them leaves the keyboard where
    // it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 200));
    setGraphicsEffect(shadow);
    setStyleSheet(QString::fromLatin1(kBarQss));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);

    auto* mainBar = new QWidget(this);
    mainBar->setObjectName(QStringLiteral("FloatingMainBar"));
    mainBar->setAttribute(Qt::WA_StyledBackground, true);
    mainBar->setStyleSheet(QStringLiteral(
        "#FloatingMainBar{background-color:#2C2820;border:1px solid rgba(255,248,235,0.16);border-radius:6px;}"));
    auto* barLayout = new QHBoxLayout(mainBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    outer->addWidget(mainBar);

    m_toolGroup = new QActionGroup(this);
    m_toolGroup->setExclusive(true);

    // No probe counts as no MP4; calling an empty std::function would throw.
    const bool mp4 = mp4Probe() ? mp4Probe()() : false;
    for (int g = 0; g < kGroupCount; ++g) {
        if (g > 0)
            barLayout->addWidget(makeSeparator(mainBar, "QFrame { color: #3C3529; background: #3C3529; }"));
        auto* group = new QWidget(mainBar);
        auto* layout = new QHBoxLayout(group);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(0);
        // setUiScale() later changes the margins of these layouts.
        m_groupLayouts.append(layout);
        barLayout->addWidget(group);
        // Group 0 is filled from the tool table, limited to the tools offered on this surface. No
        // entry of kButtons has group 0, so the loop after it adds nothing here.
        if (g == 0) {
            for (const ToolEntry& t : toolTable()) {
                if (t.offeredOn(m_tools))
                    addToolButton(layout, QString::fromLatin1(t.id), static_cast<int>(t.icon), toolButtonTip(t));
            }
        }
        for (const ButtonEntry& e : kButtons) {
            if (e.group != g)
                continue;
            // The button is left out rather than disabled, so retranslate() must cope with not
            // finding it.
            if (e.emits == Emit::RecordMp4 && !mp4)
                continue;
            const QString id = QString::fromLatin1(e.id);
            const QString tip = buttonTip(e);
            QToolButton* b = addActionButton(layout, id, static_cast<int>(e.kind), QColor::fromRgba(e.iconColor), tip);
            if (id == QLatin1String("ai"))
                b->setAccessibleName(QStringLiteral("ai-ask-about-shot"));
            const Emit what = e.emits;
            // The lambda holds the enum value by copy and needs nothing from the loop. Both
            // recording buttons share one signal and differ in the format string they pass.
            connect(b, &QToolButton::clicked, this, [this, what] {
                switch (what) {
                case Emit::Undo: Q_EMIT undoRequested(); break;
                case Emit::Redo: Q_EMIT redoRequested(); break;
                case Emit::Copy: Q_EMIT copyRequested(); break;
                case Emit::Save: Q_EMIT saveRequested(); break;
                case Emit::Pin: Q_EMIT pinRequested(); break;
                case Emit::RecordGif: Q_EMIT recordRequested(QStringLiteral("gif")); break;
                case Emit::RecordMp4: Q_EMIT recordRequested(QStringLiteral("mp4")); break;
                case Emit::Scroll: Q_EMIT scrollCaptureRequested(); break;
                case Emit::Ai: Q_EMIT aiRequested(); break;
                case Emit::Ocr: Q_EMIT ocrRequested(); break;
                case Emit::Translate: Q_EMIT translateRequested(); break;
                case Emit::Upload: Q_EMIT uploadRequested(); break;
                case Emit::Cancel: Q_EMIT cancelRequested(); break;
                case Emit::Confirm: Q_EMIT confirmRequested(); break;
                }
            });
            if (what == Emit::Undo)
                m_undoButton = b;
            else if (what == Emit::Redo)
                m_redoButton = b;
        }
    }
    // Both pointers are set from the "undo" and "redo" rows of kButtons. Those rows must stay in
    // the table, or these lines would dereference null. The buttons stay disabled until the
    // setters say otherwise.
    m_undoButton->setEnabled(false);
    m_redoButton->setEnabled(false);

    auto* panel = new QFrame(this);
    buildAttributePanel(panel);
    outer->addWidget(panel);
    m_attrPanel = panel;
    m_attrPanel->show();
    retranslate();
}

// Qt sends LanguageChange when a translator is installed or removed. The texts are refreshed first
// and the event then goes on to the base class.
void FloatingToolbar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// The texts of the attribute panel, and the buttons' tooltips again on a
// change of the interface language.
void FloatingToolbar::retranslate()
{
    for (const ToolEntry& t : toolTable()) {
        // The name must be built as in addToolButton(). A tool that this surface does not offer
        // has no button and is skipped.
        auto* b = findChild<QToolButton*>(QStringLiteral("tool_") + QLatin1String(t.id));
        if (!b)
            continue;
        const QString tip = toolButtonTip(t);
        // The button mirrors its default action, so changing the action's text writes that text
        // into the button too. Clearing it and setting the tooltip come afterwards for that
        // reason.
        if (b->defaultAction()) {
            b->defaultAction()->setText(tip);
            b->setText(QString());
        }
        b->setToolTip(tip);
    }
    for (const ButtonEntry& e : kButtons) {
        if (auto* b = findChild<QToolButton*>(QString::fromLatin1(e.id)))
            b->setToolTip(buttonTip(e));
    }
    m_colorLabel->setText(tr("颜色"));
    m_thicknessLabel->setText(thicknessLabelText());
    // The number comes from the property stored when the button was made, so the tooltip does not
    // depend on the order of the buttons.
    for (QToolButton* b : m_thicknessRow->findChildren<QToolButton*>())
        b->setToolTip(tr("%1 px").arg(b->property("thickness").toInt()));
    m_fontSizeLabel->setText(tr("字号"));
    // Each label is rebuilt from the size kept as item data, so 18 stays 18 in any language. The
    // current index does not move and no fontSizeChanged goes out.
    for (int i = 0; i < m_fontSizeCombo->count(); ++i)
        m_fontSizeCombo->setItemText(i, tr("%1 pt").arg(m_fontSizeCombo->itemData(i).toInt()));
    m_stampLabel->setText(tr("图章"));
    // The panel is fitted to its new texts first, then the toolbar around it.
    m_attrPanel->adjustSize();
    adjustSize();
}

// For the counter and the stamp the same row of numbers is labelled as a size, for other tools as
// a line thickness. The answer depends on the id last given to setActiveToolMeta().
QString FloatingToolbar::thicknessLabelText() const
{
    const bool sized = m_activeToolMeta == QLatin1String("counter") || m_activeToolMeta == QLatin1String("stamp");
    return sized ? tr("大小") : tr("线粗");
}

// Makes a button with a checkable action in the exclusive tool group, which is what keeps one tool
// checked at a time. The id is stored in the object name for retranslate() and in the action's
// data for setActiveToolId() and the signal.
QToolButton* FloatingToolbar::addToolButton(QHBoxLayout* layout, const QString& id, int iconKind,
                                            const QString& tip)
{
    const QIcon icon = IconFactory::make(static_cast<Kind>(iconKind), QColor(0xE0, 0xE0, 0xE0), 24);
    auto* b = new QToolButton(layout->parentWidget());
    b->setObjectName(QStringLiteral("tool_") + id);
    b->setCheckable(true);
    b->setProperty("toolId", id);
    auto* action = new QAction(icon, tip, m_toolGroup);
    action->setCheckable(true);
    action->setData(id);
    // Setting the default action copies its text and tooltip into the button, so the text is
    // cleared after this call, not before.
    b->setDefaultAction(action);
    b->setText(QString());
    b->setToolTip(tip);
    b->setFixedSize(33, 33);
    b->setIconSize(QSize(19, 19));
    b->setFocusPolicy(Qt::NoFocus);
    // triggered comes from a user's click and not from setChecked(), so marking a tool through
    // setActiveToolId() does not send toolSelected back to the caller.
    connect(action, &QAction::triggered, this, [this, action](bool checked) {
        if (checked)
            Q_EMIT toolSelected(action->data().toString());
    });
    layout->addWidget(b);
    return b;
}

// Unlike a tool button it has no action and cannot be checked. It is returned unconnected; the
// constructor wires its click to a signal. The object name is the bare id, as the style sheet
// expects.
QToolButton* FloatingToolbar::addActionButton(QHBoxLayout* layout, const QString& id, int iconKind,
                                              const QColor& iconColor, const QString& tip)
{
    auto* b = new QToolButton(layout->parentWidget());
    b->setObjectName(id);
    b->setCheckable(false);
    b->setIcon(IconFactory::make(static_cast<Kind>(iconKind), iconColor, 24));
    b->setToolTip(tip);
    b->setFixedSize(33, 33);
    b->setIconSize(QSize(19, 19));
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
    return b;
}

// Creates the rows from left to right with empty labels, which retranslate() fills in. The font
// size and stamp rows start hidden and appear when setActiveToolMeta() names a tool that uses
// them.
void FloatingToolbar::buildAttributePanel(QWidget* host)
{
    host->setObjectName(QStringLiteral("AttrPanel"));
    host->setAttribute(Qt::WA_StyledBackground, true);
    host->setStyleSheet(QString::fromLatin1(kPanelQss) + ui::comboArrowQss(QString(), true));
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(10);

    m_colorLabel = new QLabel(host);
    layout->addWidget(m_colorLabel);

    m_colorRow = new QWidget(host);
    auto* colorLayout = new QHBoxLayout(m_colorRow);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    colorLayout->setSpacing(3);
    for (const char* hex : kChipColors) {
        const QColor c(QString::fromLatin1(hex));
        auto* chip = new QToolButton(m_colorRow);
        chip->setObjectName(QStringLiteral("ColorChip"));
        chip->setCheckable(true);
        // Qt's own exclusivity is off here and for the thickness buttons; the click handlers keep
        // a single one checked.
        chip->setAutoExclusive(false);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("chipColor", c);
        chip->setStyleSheet(QStringLiteral("QToolButton#ColorChip{background-color:%1;border:1px solid transparent;"
                                           "border-radius:3px;}QToolButton#ColorChip:checked{border:2px solid #FFFFFF;}")
                                .arg(c.name(QColor::HexRgb)));
        chip->setChecked(c == m_color);
        // A click has already toggled the chip when this runs, so clicking the checked one has
        // just unchecked it. The loop checks it again and clears the others. setChecked() raises
        // no clicked signal, so the handler does not call itself.
        connect(chip, &QToolButton::clicked, this, [this, chip, c] {
            for (auto* other : m_colorRow->findChildren<QToolButton*>(QStringLiteral("ColorChip")))
                other->setChecked(other == chip);
            m_color = c;
            Q_EMIT colorChanged(c);
        });
        colorLayout->addWidget(chip);
    }
    layout->addWidget(m_colorRow);

    layout->addWidget(makeSeparator(host, "color:#3C3529;background:#3C3529;"));

    m_thicknessLabel = new QLabel(host);
    layout->addWidget(m_thicknessLabel);
    m_thicknessRow = new QWidget(host);
    auto* thickLayout = new QHBoxLayout(m_thicknessRow);
    thickLayout->setContentsMargins(0, 0, 0, 0);
    thickLayout->setSpacing(2);
    for (int px : kThicknesses) {
        auto* b = new QToolButton(m_thicknessRow);
        b->setObjectName(QStringLiteral("ThickBtn"));
        b->setCheckable(true);
        b->setAutoExclusive(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setIconSize(QSize(24, 24));
        b->setIcon(thicknessIcon(px));
        b->setProperty("thickness", px);
        b->setChecked(px == m_thickness);
        // Works as for the colour chips: the clicked button ends up checked even if it was before,
        // and the value is stored before the signal goes out.
        connect(b, &QToolButton::clicked, this, [this, b, px] {
            for (auto* other : m_thicknessRow->findChildren<QToolButton*>())
                other->setChecked(other == b);
            m_thickness = px;
            Q_EMIT thicknessChanged(px);
        });
        thickLayout->addWidget(b);
    }
    layout->addWidget(m_thicknessRow);

    layout->addWidget(makeSeparator(host, "color:#3E3E42;background:#3E3E42;"));

    m_fontSizeRow = new QWidget(host);
    auto* fontLayout = new QHBoxLayout(m_fontSizeRow);
    fontLayout->setContentsMargins(0, 0, 0, 0);
    fontLayout->setSpacing(6);
    m_fontSizeLabel = new QLabel(m_fontSizeRow);
    fontLayout->addWidget(m_fontSizeLabel);
    m_fontSizeCombo = new QComboBox(m_fontSizeRow);
    m_fontSizeCombo->setFixedHeight(22);
    for (int pt : kFontSizes)
        m_fontSizeCombo->addItem(QString(), pt);
    // Set before the signal is connected, so building the panel does not announce a font size.
    m_fontSizeCombo->setCurrentIndex(2);
    connect(m_fontSizeCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        Q_EMIT fontSizeChanged(m_fontSizeCombo->itemData(index).toInt());
    });
    fontLayout->addWidget(m_fontSizeCombo);
    m_fontSizeRow->hide();
    layout->addWidget(m_fontSizeRow);

    m_stampRow = new QWidget(host);
    auto* stampLayout = new QHBoxLayout(m_stampRow);
    stampLayout->setContentsMargins(0, 0, 0, 0);
    stampLayout->setSpacing(2);
    m_stampLabel = new QLabel(m_stampRow);
    stampLayout->addWidget(m_stampLabel);
    bool first = true;
    for (char32_t cp : kGlyphs) {
        // Converts one code point; 0x1F525 becomes a string of two QChars, a surrogate pair.
        const QString glyph = QString::fromUcs4(&cp, 1);
        auto* b = new QToolButton(m_stampRow);
        b->setObjectName(QStringLiteral("StampGlyph"));
        b->setCheckable(true);
        // Here Qt keeps the choice: auto-exclusive buttons under the same parent uncheck one
        // another, and the checked one cannot be clicked off. The first glyph starts checked
        // without a signal.
        b->setAutoExclusive(true);
        b->setFixedSize(24, 22);
        b->setText(glyph);
        b->setStyleSheet(QStringLiteral(
            "QToolButton{background:transparent;color:#ECE7DF;border:none;border-radius:3px;"
            "font-family:'Segoe UI Emoji';font-size:14px;}QToolButton:hover{background:#45402F;}"
            "QToolButton:checked{background:#C7752C;color:#FFF8F0;}"));
        b->setChecked(first);
        first = false;
        connect(b, &QToolButton::clicked, this, [this, glyph] { Q_EMIT stampGlyphChanged(glyph); });
        stampLayout->addWidget(b);
    }
    m_stampRow->hide();
    layout->addWidget(m_stampRow);
    layout->addStretch();
}

// Marks a tool in the bar without emitting toolSelected. An empty id clears the mark, and an id
// that no button here has leaves the present one in place. The panel is not touched;
// setActiveToolMeta() does that.
void FloatingToolbar::setActiveToolId(const QString& id)
{
    if (id.isEmpty()) {
        // The group is made non-exclusive while every action is unchecked, so that it can end with
        // none checked, and exclusive again so the next tool once more replaces the one before.
        m_toolGroup->setExclusive(false);
        for (QAction* a : m_toolGroup->actions())
            a->setChecked(false);
        m_toolGroup->setExclusive(true);
        return;
    }
    for (QAction* a : m_toolGroup->actions()) {
        if (a->data().toString() == id) {
            a->setChecked(true);
            return;
        }
    }
}

// Fits the panel to a tool: "text" and "callout" show the font sizes, "stamp" shows the glyphs,
// and other ids hide both rows.
void FloatingToolbar::setActiveToolMeta(const QString& id)
{
    // Stored before anything else because thicknessLabelText() reads it, both below and on a later
    // language change.
    m_activeToolMeta = id;
    if (!m_attrPanel)
        return;
    const bool textual = id == QLatin1String("text") || id == QLatin1String("callout");
    m_fontSizeRow->setVisible(textual);
    m_stampRow->setVisible(id == QLatin1String("stamp"));
    m_thicknessLabel->setText(thicknessLabelText());
    m_attrPanel->show();
    m_attrPanel->adjustSize();
    adjustSize();
}

void FloatingToolbar::setUndoEnabled(bool on)
{
    m_undoButton->setEnabled(on);
}

void FloatingToolbar::setRedoEnabled(bool on)
{
    m_redoButton->setEnabled(on);
}

void FloatingToolbar::setUiScale(double scale)
{
    const double s = std::clamp(scale, kMinScale, kMaxScale);
    // Compares with a relative tolerance, so a scale that differs by floating-point noise alone
    // does not lay the bar out again.
    if (std::abs(s - m_uiScale) <= 1e-12 * std::max(std::abs(s), std::abs(m_uiScale)))
        return;
    m_uiScale = s;
    // Sizes are worked out from the unscaled 33 and 19 and not from the current ones, so rounding
    // does not add up over repeated changes. A scale of 1.25 within the limits gives 41 (from
    // 41.25) and 24 (from 23.75).
    const int side = roundAway(33 * s);
    const int icon = roundAway(19 * s);
    for (QToolButton* b : findChildren<QToolButton*>()) {
        b->setFixedSize(side, side);
        b->setIconSize(QSize(icon, icon));
    }
    // Margins do not fall below 2 px: at a scale of 0.5 the vertical one would round to 1 and is
    // raised to 2.
    const int mx = std::max(2, roundAway(4 * s));
    const int my = std::max(2, roundAway(2 * s));
    for (QHBoxLayout* l : m_groupLayouts) {
        l->setContentsMargins(mx, my, mx, my);
        l->setSpacing(0);
    }
    // Comes last so that the bar takes its size from the new buttons and margins.
    adjustSize();
}

}  // namespace tessary
