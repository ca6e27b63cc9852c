// The capture and output tab: the flow strip with its one-sentence summary,
// format, quality, file naming and the save folder, the watermark, and the
// switches of what happens right after a capture. The upload, recording and
// text-recognition cards live in settingspanel_capturecards.cpp.

#include "settings/settingspanel.h"

#include "core/configmanager.h"
#include "core/nametemplate.h"
#include "platform/winquery.h"
#include "ui/colorpickerdialog.h"
#include "ui/formrow.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/switch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Builds the capture and output page, keeps its live texts in step with the controls, and moves
// values between those controls and ConfigManager. buildCaptureTab creates the widgets and their
// connections, loadCaptureTabFromConfig fills them from the store, and writeCaptureTabToConfig
// stores the ones that were edited. Between load and write the values live in the widgets, except
// the watermark colour, which is held in m_watermarkColor and painted onto its button. The file
// name preview and the flow sentence expand the same template with sample values, so what they
// show follows unsaved edits.
struct AnchorItem {
    // Source text only marked for translation here; buildCaptureTab passes it through tr() when it
    // fills the combo box. The context in the macro has to stay the class whose tr() looks it up.
    const char* text;
    // The name written to and matched against the stored setting. Renaming one makes values
    // already stored under the old name fall back to the default on load.
    const char* key;
};

// The position combo box's items; config.ini stores the name, not the index.
const AnchorItem kWatermarkAnchorKeys[] = {
    {QT_TRANSLATE_NOOP("tessary::SettingsPanel", "左上"), "TopLeft"},
    {QT_TRANSLATE_NOOP("tessary::SettingsPanel", "上中"), "TopCenter"},
    {QT_TRANSLATE_NOOP("tessary::SettingsPanel", "右上"), "TopRight"},
    {QT_TRANSLATE_NOOP("tessary::SettingsPanel", "左中"), "MiddleLeft"},
    {QT_TRANSLATE_NOOP("tessary::SettingsPanel", "居中"), "Center"},
    {QT_TRANSLATE_NOOP("tessary::SettingsPanel", "右中"), "MiddleRight"},
    {QT_TRANSLATE_NOOP("tessary::SettingsPanel", "左下"), "BottomLeft"},
    {QT_TRANSLATE_NOOP("tessary::SettingsPanel", "下中"), "BottomCenter"},
    {QT_TRANSLATE_NOOP("tessary::SettingsPanel", "右下"), "BottomRight"},
};
// Taken from the table so that the search on load and the range check on write follow when a row
// is added.
constexpr int kAnchorCount = int(sizeof(kWatermarkAnchorKeys) / sizeof(kWatermarkAnchorKeys[0]));

// The sample values of a file name: now, a region capture, sequence 1. The
// process-wide counter is left alone.
NameContext sampleContext(bool withWindow)
{
    // The window title is asked for only on request: the name preview wants it, while the flow
    // sentence passes false and leaves ctx.title unset.
    NameContext ctx;
    ctx.time = QDateTime::currentDateTime();
    ctx.source = QStringLiteral("Region");
    ctx.seq = 1;
    if (withWindow) {
        // X11 gives no process name, so %app% stays empty here.
        ctx.title = winquery::foregroundWindow().title;
    }
    return ctx;
}

}  // namespace

// The segment's labels double as data: this text becomes the file extension in both previews and,
// in lower case, the stored format. That is why the labels are plain literals and not translated.
QString SettingsPanel::currentFormatText() const
{
    // With no segment built or no item at the current index there is nothing to read, so PNG
    // stands in, the same choice that load makes for a value it does not know.
    if (!m_format || !m_format->itemAt(m_format->currentIndex()))
        return QStringLiteral("PNG");
    return m_format->itemAt(m_format->currentIndex())->text();
}

// Turns what was typed into an absolute, cleaned path. Blank input is valid and gives an empty
// string, which stands for the default folder. On false, out is left untouched, so the caller must
// not use it.
bool SettingsPanel::normalizeSaveDir(const QString& text, QString* out)
{
    QString t = text.trimmed();
    if (t.isEmpty()) {
        *out = QString();
        return true;
    }
    // Separators are unified first because the tests for "~/" below look for a forward slash.
    t = QDir::fromNativeSeparators(t);
    // Only "~" and "~/..." are expanded. With the home folder /home/me, "~/Shots" drops its first
    // character and becomes /home/me/Shots. A form such as "~name/Shots" stays as typed and is
    // then refused as not absolute.
    if (t == QLatin1String("~"))
        t = QDir::homePath();
    else if (t.startsWith(QLatin1String("~/")))
        t = QDir::homePath() + t.mid(1);
    if (!QDir::isAbsolutePath(t))
        return false;
    *out = QDir::cleanPath(t);
    return true;
}

// Creates the controls with placeholder states only; loadCaptureTabFromConfig puts the stored
// values in. Connections to the refresh methods are made after the widgets they read exist, and
// the upload, recording and recognition cards are appended last by their own builders.
QWidget* SettingsPanel::buildCaptureTab()
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(14);

    // Flow strip.
    m_flowStrip = new QFrame;
    m_flowStrip->setObjectName(QStringLiteral("FlowStrip"));
    m_flowStrip->setAttribute(Qt::WA_StyledBackground, true);
    auto* strip = new QVBoxLayout(m_flowStrip);
    strip->setContentsMargins(16, 12, 16, 12);
    strip->setSpacing(8);
    auto* steps = new QHBoxLayout;
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(4);
    const QList<QPair<IconFactory::Kind, QString>> flow = {
        {IconFactory::Kind::Keyboard, tr("按下截图热键")}, {IconFactory::Kind::Crop, tr("框选")},
        {IconFactory::Kind::Pencil, tr("标注")},          {IconFactory::Kind::Copy, tr("复制 / 保存")},
        {IconFactory::Kind::Images, tr("进历史")},
    };
    for (int i = 0; i < flow.size(); ++i) {
        auto* step = new QFrame;
        step->setObjectName(QStringLiteral("FlowStep"));
        auto* row = new QHBoxLayout(step);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(4);
        auto* icon = new QLabel;
        icon->setFixedSize(13, 13);
        // The icon kind travels with the label as a property, so refreshFlowChainIcons can draw
        // the pixmap again in another colour without knowing the order of the steps.
        icon->setProperty("flowIconKind", int(flow.at(i).first));
        m_flowIcons << icon;
        auto* text = new QLabel(flow.at(i).second);
        text->setObjectName(QStringLiteral("FlowStepText"));
        text->setTextFormat(Qt::PlainText);
        row->addWidget(icon);
        row->addWidget(text);
        steps->addWidget(step);
        // An arrow goes between steps but not after the last, so five steps get four arrows.
        if (i + 1 < flow.size()) {
            auto* arrow = new QLabel(QStringLiteral("→"));
            arrow->setObjectName(QStringLiteral("FlowArrow"));
            steps->addWidget(arrow);
        }
    }
    steps->addStretch(1);
    auto* note = new QLabel(tr("本页配置「复制 / 保存」及之后的每一段"));
    note->setObjectName(QStringLiteral("FlowNote"));
    note->setTextFormat(Qt::PlainText);
    // Wraps rather than widening the page where a language runs longer.
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    steps->addWidget(note, 1);
    strip->addLayout(steps);
    m_flowSummary = makeHint();
    m_flowSummary->setAccessibleName(QStringLiteral("capture-flow-summary"));
    m_flowSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    strip->addWidget(m_flowSummary);
    col->addWidget(m_flowStrip);
    // The icon labels have been empty until now; this first call draws them in the current
    // palette.
    refreshFlowChainIcons();

    // Saving and output.
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("保存与输出"), &body));
    auto* grid = new QGridLayout;
    // The first column takes the width of a FormRow's text column, so this hand-made grid lines up
    // with the rows that addRow makes in the cards below.
    grid->setColumnMinimumWidth(0, ui::FormRow::textColumnWidth());
    // No widget sits in column 2. It takes the spare width, so the controls in column 1 stay next
    // to their labels on a wide page.
    grid->setColumnStretch(2, 1);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    body->addLayout(grid);

    auto* formatCell = new QVBoxLayout;
    formatCell->setSpacing(2);
    formatCell->addWidget(makeFormLabel(tr("默认格式")));
    QLabel* formatHint = makeHint(tr("PNG 无损但体积大；JPG 体积小得多，代价是每存一次都再糊一点；BMP 完全不压缩，"
                                     "只在要喂给老程序时才用。"));
    ui::fitWrappedLabelToWidth(formatHint, ui::FormRow::textColumnWidth());
    formatCell->addWidget(formatHint);
    grid->addLayout(formatCell, 0, 0, Qt::AlignTop);
    m_format = new ui::Segment;
    m_format->setAccessibleName(QStringLiteral("capture-format"));
    m_format->addItem(QStringLiteral("PNG"), std::nullopt, "capture-format-png");
    m_format->addItem(QStringLiteral("JPG"), std::nullopt, "capture-format-jpg");
    m_format->addItem(QStringLiteral("BMP"), std::nullopt, "capture-format-bmp");
    for (int i = 0; i < m_format->count(); ++i) {
        // These names run parallel to the addItem calls above. The positions matter elsewhere too:
        // load selects 0 for PNG, 1 for JPG and 2 for BMP, so reordering the items means changing
        // all three places.
        static const char* names[] = {"capture-format-png", "capture-format-jpg", "capture-format-bmp"};
        m_format->itemAt(i)->setObjectName(QLatin1String(names[i]));
    }
    m_format->setCurrentIndex(0);
    grid->addWidget(m_format, 0, 1, Qt::AlignLeft | Qt::AlignTop);

    grid->addWidget(makeFormLabel(tr("JPG 质量")), 1, 0);
    auto* quality = new QWidget;
    quality->setMaximumWidth(360);
    auto* qrow = new QHBoxLayout(quality);
    qrow->setContentsMargins(0, 0, 0, 0);
    m_jpgQuality = new QSlider(Qt::Horizontal);
    m_jpgQuality->setRange(10, 100);
    m_jpgQuality->setAccessibleName(QStringLiteral("capture-jpg-quality"));
    // Setting the range has already moved the slider from 0 to its minimum of 10, before
    // valueChanged is connected, so the label has to start at the same number.
    m_jpgQualityLabel = makeHint(QStringLiteral("10"), false);
    m_jpgQualityLabel->setFixedWidth(36);
    // The label is the context object, so the connection ends with it and the lambda cannot run on
    // a deleted label.
    connect(m_jpgQuality, &QSlider::valueChanged, m_jpgQualityLabel,
            [this](int v) { m_jpgQualityLabel->setText(QString::number(v)); });
    qrow->addWidget(m_jpgQuality, 1);
    qrow->addWidget(m_jpgQualityLabel);
    grid->addWidget(quality, 1, 1, Qt::AlignLeft);

    QLabel* nameLabel = makeFormLabel(tr("文件命名"));
    grid->addWidget(nameLabel, 2, 0, Qt::AlignTop);
    auto* nameBox = new QWidget;
    nameBox->setMaximumWidth(500);
    auto* ncol = new QVBoxLayout(nameBox);
    ncol->setContentsMargins(0, 0, 0, 0);
    ncol->setSpacing(4);
    m_nameTemplate = new QLineEdit;
    m_nameTemplate->setAccessibleName(QStringLiteral("capture-name-template"));
    m_nameTemplate->setMinimumWidth(360);
    m_nameTemplate->setMaximumWidth(500);
    // An empty field means the default template, and the placeholder shows what that is.
    m_nameTemplate->setPlaceholderText(QLatin1String(kDefaultNameTemplate));
    m_nameTemplate->setToolTip(QStringList{tr("可用变量："), QStringLiteral("  %date%    2026-08-21"),
                                           QStringLiteral("  %time%    01-34-40"),
                                           tr("  %source%  截图方式（Region / Ai / Ocr …）"),
                                           tr("  %app%     当前程序名（这个桌面上读不到，展开为空）"),
                                           tr("  %title%   当前窗口标题"), tr("  %seq%     序号"),
                                           tr("非法字符会被自动去掉；重名自动加序号。")}
                                   .join(QLatin1Char('\n')));
    m_namePreview = makeHint({}, false);
    m_namePreview->setAccessibleName(QStringLiteral("capture-name-preview"));
    m_namePreview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ncol->addWidget(m_nameTemplate);
    ncol->addWidget(m_namePreview);
    grid->addWidget(nameBox, 2, 1, Qt::AlignLeft);

    grid->addWidget(makeFormLabel(tr("默认保存目录")), 3, 0);
    auto* dirBox = new QWidget;
    dirBox->setMaximumWidth(420);
    auto* drow = new QHBoxLayout(dirBox);
    drow->setContentsMargins(0, 0, 0, 0);
    drow->setSpacing(8);
    m_saveDir = new QLineEdit;
    m_saveDir->setAccessibleName(QStringLiteral("capture-save-dir"));
    m_saveDir->setPlaceholderText(tr("空 = ~/图片/Tessary/"));
    auto* browse = new QPushButton(tr("选择..."));
    browse->setObjectName(QStringLiteral("NeutralButton"));
    browse->setAccessibleName(QStringLiteral("capture-save-dir-browse"));
    browse->setCursor(Qt::PointingHandCursor);
    // The dialog only fills the text field. The folder is checked and stored later, in
    // writeCaptureTabToConfig, like one typed by hand.
    connect(browse, &QPushButton::clicked, this, &SettingsPanel::onChooseSaveDir);
    drow->addWidget(m_saveDir, 1);
    drow->addWidget(browse);
    // As wide as the column the naming field sets, so the placeholder shows whole.
    grid->addWidget(dirBox, 3, 1);

    connect(m_nameTemplate, &QLineEdit::textChanged, this, &SettingsPanel::refreshNameTemplatePreview);
    // The preview ends in the file extension, so a change of format has to redraw it as well as a
    // change of template.
    connect(m_format, &ui::Segment::currentIndexChanged, this, &SettingsPanel::refreshNameTemplatePreview);

    // Watermark.
    col->addWidget(makeCard(tr("水印"), &body,
                            tr("水印在截图确定的那一瞬间就烙进像素里，不可逆：复制到剪贴板的、自动保存的、进历史的都会带上。")));
    m_watermarkEnabled = makeSwitch("watermark-enabled");
    addRow(body, tr("启用水印"),
           tr("默认关。开启后所有输出路径一视同仁 —— 因为开它的意图通常就是「我发出去的图都要有标记」，"
              "而发出去最常见的路径正是复制粘贴。"),
           m_watermarkEnabled, false);
    m_watermarkText = new QLineEdit;
    m_watermarkText->setMinimumWidth(240);
    m_watermarkText->setPlaceholderText(tr("水印文字"));
    m_watermarkText->setAccessibleName(QStringLiteral("watermark-text"));
    addRow(body, tr("水印文字"), tr("支持与文件命名同一套变量（%date% 等），展开规则见上面那张卡的说明。"),
           m_watermarkText, true);
    // Filled in table order, so a combo index is also an index into kWatermarkAnchorKeys. Both
    // load and write rely on that; sorting the items by their translated text would break them.
    QList<QPair<QString, QString>> anchors;
    for (const AnchorItem& a : kWatermarkAnchorKeys)
        anchors.append({tr(a.text), QLatin1String(a.key)});
    m_watermarkAnchor = makeChoiceCombo("watermark-anchor", anchors);
    addRow(body, tr("位置"),
           tr("九宫格锚点，距边缘固定留 12px 安全边距。config.ini 里存的是枚举名（BottomRight）不是数字 —— "
              "一眼看懂，也不怕以后加位置时序号错位。"),
           m_watermarkAnchor, true);
    m_watermarkOpacity = new QSpinBox;
    // A stored value outside the range is brought to the nearest end when load sets it: 2 shows as
    // 5, and 150 as 100.
    m_watermarkOpacity->setRange(5, 100);
    m_watermarkOpacity->setSuffix(QStringLiteral(" %"));
    m_watermarkOpacity->setMaximumWidth(110);
    m_watermarkOpacity->setAccessibleName(QStringLiteral("watermark-opacity"));
    addRow(body, tr("不透明度"), tr("低于 20% 在浅色截图上基本看不见。"), m_watermarkOpacity, true);
    m_watermarkFontSize = new QSpinBox;
    m_watermarkFontSize->setRange(8, 200);
    m_watermarkFontSize->setSuffix(QStringLiteral(" px"));
    m_watermarkFontSize->setMaximumWidth(110);
    m_watermarkFontSize->setAccessibleName(QStringLiteral("watermark-font-size"));
    addRow(body, tr("字号"), tr("逻辑像素。高 DPI 屏上会按 DPR 放大绘制，不会糊。"), m_watermarkFontSize, true);
    m_watermarkColorButton = new QPushButton;
    m_watermarkColorButton->setFixedWidth(96);
    m_watermarkColorButton->setCursor(Qt::PointingHandCursor);
    m_watermarkColorButton->setAccessibleName(QStringLiteral("watermark-color"));
    addRow(body, tr("颜色"),
           tr("带一层同色描边保证在深浅两种底上都读得出。它不是设计令牌 —— 水印是烙进你图片的内容，不随亮/暗主题翻。"),
           m_watermarkColorButton, true);
    connect(m_watermarkColorButton, &QPushButton::clicked, this, [this] {
        // The pick changes only m_watermarkColor and the button. The store gets it when the page
        // is written, so leaving the page without applying does not change the setting.
        const QColor picked = ColorPickerDialog::pick(m_watermarkColor, this, tr("水印颜色"), true);
        // An invalid colour means nothing was picked; the earlier one stays.
        if (!picked.isValid())
            return;
        m_watermarkColor = picked;
        refreshWatermarkColorButton();
    });
    // The detail controls are disabled, not cleared, while the watermark is off, so their values
    // are still there when it is turned on again.
    auto enableWatermark = [this] {
        const bool on = m_watermarkEnabled->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{m_watermarkText, m_watermarkAnchor, m_watermarkOpacity,
                                                          m_watermarkFontSize, m_watermarkColorButton})
            w->setEnabled(on);
    };
    connect(m_watermarkEnabled, &ui::Switch::toggled, this, enableWatermark);
    // The connection above reacts to changes only, so the initial state has to be applied by hand.
    enableWatermark();

    // Capture behaviour.
    col->addWidget(makeCard(tr("截图行为"), &body, tr("框选确认之后立刻发生的几件事。")));
    m_copyAfter = makeSwitch("capture-copy-after");
    addRow(body, tr("截图后自动复制到剪贴板"), tr("最高频路径：截完直接 Ctrl+V 粘进聊天窗口 / 文档。"), m_copyAfter,
           false);
    m_saveAfter = makeSwitch("capture-save-after");
    addRow(body, tr("截图后自动保存到磁盘"),
           tr("关掉则只进历史库不落盘，需要时再从历史里另存。存到上面那张卡设置的默认目录。"), m_saveAfter, true);
    m_hidePins = makeSwitch("capture-hide-pins");
    addRow(body, tr("截图前自动隐藏钉图"), tr("关掉后钉图会被一起截进去 —— 想要「所见即所得」才关它。"), m_hidePins,
           true);
    m_globalMouse = makeSwitch("capture-global-mouse");
    addRow(body, tr("启用全局鼠标手势"),
           tr("在任意窗口按住 Alt 拖动：左键 = 截图并钉到桌面，中键 = 普通区域截图，右键 = 截图并识别文字。"
              "会安装一个全局鼠标钩子，与托盘菜单里的同名开关是同一个。"),
           m_globalMouse, true);
    // The tray menu's switch writes the same key; follow it so this page never
    // shows (and later applies) a stale state.
    connect(&ConfigManager::instance(), &ConfigManager::globalMouseEnabledChanged, this, [this](bool on) {
        if (!m_globalMouse)
            return;
        // The value comes from the store and not from a click here, so the switch must not
        // announce it as a user's toggle.
        const QSignalBlocker block(m_globalMouse);
        m_globalMouse->setChecked(on);
    });

    // These connections cover the controls on this page that decide the wording of the flow
    // sentence: whether each step appears, and the file name in the saving step.
    for (ui::Switch* s : {m_copyAfter, m_saveAfter, m_watermarkEnabled})
        connect(s, &ui::Switch::toggled, this, &SettingsPanel::refreshFlowSummary);
    connect(m_watermarkText, &QLineEdit::textChanged, this, &SettingsPanel::refreshFlowSummary);
    connect(m_nameTemplate, &QLineEdit::textChanged, this, &SettingsPanel::refreshFlowSummary);
    connect(m_format, &ui::Segment::currentIndexChanged, this, &SettingsPanel::refreshFlowSummary);

    buildUploadCard(col);
    buildRecordingCard(col);
    buildOcrCard(col);
    col->addStretch(1);
    return page;
}

// Can be called again at any time, since it reads the current TextSecondary colour and replaces
// each pixmap. It has to run after a theme change, because a pixmap keeps the colour it was drawn
// with.
void SettingsPanel::refreshFlowChainIcons()
{
    const QColor color = ui::c(ui::Role::TextSecondary);
    for (QLabel* icon : m_flowIcons) {
        const QVariant kind = icon->property("flowIconKind");
        if (!kind.isValid())
            continue;
        icon->setPixmap(IconFactory::make(IconFactory::Kind(kind.toInt()), color, 13).pixmap(13, 13));
    }
}

// Shows the name a capture taken now would get, from the text in the field and not from the stored
// template. With the template "shot" and JPG selected it reads "→ shot.jpg".
void SettingsPanel::refreshNameTemplatePreview()
{
    if (!m_namePreview)
        return;
    QString tmpl = m_nameTemplate ? m_nameTemplate->text().trimmed() : QString();
    // Remembered before the default replaces the blank text, because the suffix added below must
    // tell a default from the same template typed by hand.
    const bool isDefault = tmpl.isEmpty();
    if (isDefault)
        tmpl = QLatin1String(kDefaultNameTemplate);
    const QString name = expandNameTemplate(tmpl, sampleContext(true));
    // Both values go in through a single arg() call. Chained calls would search the expanded name
    // again, and a window title containing "%2" would then be replaced too.
    QString text = QStringLiteral("→ %1.%2").arg(name, currentFormatText().toLower());
    if (isDefault)
        text += tr("（默认）");
    m_namePreview->setText(text);
}

// Composes the sentence from the steps in the order listed here. With the watermark off, copying
// and saving on, the template "shot" and PNG, the steps are 框选、复制到剪贴板、存成 shot.png、进历史. The
// controls are tested for null, as some may not be built yet when a signal arrives.
void SettingsPanel::refreshFlowSummary()
{
    if (!m_flowSummary)
        return;
    QStringList steps{tr("框选")};
    // The watermark step needs both the switch and some visible text; blanks alone leave it out.
    if (m_watermarkEnabled && m_watermarkEnabled->isChecked() && m_watermarkText &&
        !m_watermarkText->text().trimmed().isEmpty())
        steps << tr("加水印");
    if (m_copyAfter && m_copyAfter->isChecked())
        steps << tr("复制到剪贴板");
    if (m_saveAfter && m_saveAfter->isChecked()) {
        QString tmpl = m_nameTemplate ? m_nameTemplate->text().trimmed() : QString();
        if (tmpl.isEmpty())
            tmpl = QLatin1String(kDefaultNameTemplate);
        steps << tr("存成 %1.%2").arg(expandNameTemplate(tmpl, sampleContext(false)), currentFormatText().toLower());
    }
    steps << tr("进历史");
    QString text = tr("按下截图热键后依次：") + steps.join(tr("、"));
    // Upload gets a line of its own because it waits for a click and is not one of the steps that
    // follow by themselves.
    if (m_s3Enabled && m_s3Enabled->isChecked())
        text += QLatin1Char('\n') + tr("另外：浮条上会多一个云图标，点它才上传（不会自动传）。");
    m_flowSummary->setText(text);
}

void SettingsPanel::onChooseSaveDir()
{
    const QString start = m_saveDir ? QDir::fromNativeSeparators(m_saveDir->text()) : QString();
    const QString dir = QFileDialog::getExistingDirectory(this, tr("选择默认保存目录"), start,
                                                          QFileDialog::ShowDirsOnly);
    // Cancelling the dialog returns an empty string. Writing that to the field would turn the
    // chosen folder into the default one.
    if (dir.isEmpty() || !m_saveDir)
        return;
    m_saveDir->setText(QDir::toNativeSeparators(dir));
}

void SettingsPanel::refreshWatermarkColorButton()
{
    if (!m_watermarkColorButton)
        return;
    // Before the first load no colour has been set, so the stored one is taken; a colour picked
    // but not yet applied is valid and is kept.
    if (!m_watermarkColor.isValid())
        m_watermarkColor = ConfigManager::instance().watermarkColor();
    const QColor c = m_watermarkColor;
    // Weighted brightness from 0 to 1, used to keep the hex text readable on its own colour. Pure
    // red gives 0.2126 and gets white text; pure green gives 0.7152 and gets black.
    const double lum = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    const QColor text = lum > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    const QColor overlay = ui::c(ui::Role::SurfaceOverlay);
    // Halfway between the colour and the overlay surface, channel by channel, so the disabled
    // button looks faded but still hints at its colour. Channels of 255 and 32 give 143, as
    // integer division drops the half.
    const QColor disabled((c.red() + overlay.red()) / 2, (c.green() + overlay.green()) / 2,
                          (c.blue() + overlay.blue()) / 2);
    // HexRgb leaves out the alpha channel, so the button shows the opaque colour, which is also
    // what is written to the store.
    const QString hex = c.name(QColor::HexRgb).toLower();
    m_watermarkColorButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 4px; "
                       "padding: 4px 6px; }QPushButton:disabled { background-color: %4; color: %5; border: 1px solid "
                       "%5; }")
            .arg(hex, text.name(), ui::rgba(QColor(0, 0, 0, 38)), disabled.name(),
                 ui::c(ui::Role::TextDisabled).name()));
    m_watermarkColorButton->setText(hex.toUpper());
    // Replaces the fixed name given when the button was built, so that a screen reader speaks the
    // current colour. Code looking for the button by the earlier accessible name will not find it
    // after this.
    m_watermarkColorButton->setAccessibleName(tr("水印颜色 %1").arg(hex.toUpper()));
}

// Overwrites the controls with the stored values, including unsaved edits in them. Setting a
// control may trigger the refresh methods through its signals, but an unchanged value may emit
// nothing, so the dependent texts are refreshed explicitly at the end.
void SettingsPanel::loadCaptureTabFromConfig()
{
    ConfigManager& config = ConfigManager::instance();
    if (m_format) {
        // Compared in upper case because write stores the format in lower case. A value other than
        // JPG or BMP selects PNG.
        const QString f = config.defaultFormat().toUpper();
        m_format->setCurrentIndex(f == QLatin1String("JPG") ? 1 : f == QLatin1String("BMP") ? 2 : 0);
    }
    if (m_jpgQuality) {
        m_jpgQuality->setValue(config.jpgQuality());
        // Read back from the slider, not from the store, so the label shows the value after the
        // slider has limited it to 10 to 100.
        m_jpgQualityLabel->setText(QString::number(m_jpgQuality->value()));
    }
    if (m_nameTemplate)
        m_nameTemplate->setText(config.nameTemplate());
    if (m_saveDir)
        m_saveDir->setText(QDir::toNativeSeparators(config.defaultDir()));
    if (m_watermarkEnabled)
        m_watermarkEnabled->setChecked(config.watermarkEnabled());
    if (m_watermarkText)
        m_watermarkText->setText(config.watermarkText());
    if (m_watermarkAnchor) {
        const QString stored = config.watermarkAnchor();
        // Index 8 is BottomRight, the last row of the table, and stays selected when the stored
        // name matches no key. It has to move with that row if the table is reordered; write falls
        // back to the same position by name.
        int index = 8;
        for (int i = 0; i < kAnchorCount; ++i) {
            if (stored.compare(QLatin1String(kWatermarkAnchorKeys[i].key), Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
        m_watermarkAnchor->setCurrentIndex(index);
    }
    if (m_watermarkOpacity)
        m_watermarkOpacity->setValue(config.watermarkOpacity());
    if (m_watermarkFontSize)
        m_watermarkFontSize->setValue(config.watermarkFontSize());
    // No control holds this value, so assigning it redraws nothing; the button follows at the end,
    // in refreshWatermarkColorButton.
    m_watermarkColor = config.watermarkColor();
    if (m_copyAfter)
        m_copyAfter->setChecked(config.copyAfterCapture());
    if (m_saveAfter)
        m_saveAfter->setChecked(config.saveAfterCapture());
    if (m_hidePins)
        m_hidePins->setChecked(config.hidePinsBeforeCapture());
    if (m_globalMouse) {
        const QSignalBlocker block(m_globalMouse);
        m_globalMouse->setChecked(config.globalMouseEnabled());
    }
    // Applied again here instead of relying on toggled, which a switch that already had the stored
    // state has no reason to emit.
    if (m_watermarkEnabled) {
        const bool on = m_watermarkEnabled->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{m_watermarkText, m_watermarkAnchor, m_watermarkOpacity,
                                                          m_watermarkFontSize, m_watermarkColorButton})
            if (w)
                w->setEnabled(on);
    }

    // Upload.
    if (m_s3Enabled) {
        m_s3Enabled->setChecked(config.s3Enabled());
        if (m_s3Form)
            m_s3Form->setVisible(m_s3Enabled->isChecked());
    }
    auto set = [](QLineEdit* e, const QString& v) {
        if (e)
            e->setText(v);
    };
    set(m_s3Endpoint, config.s3Endpoint());
    set(m_s3Bucket, config.s3Bucket());
    set(m_s3Region, config.s3Region());
    set(m_s3Prefix, config.s3Prefix());
    set(m_s3PublicBase, config.s3PublicBaseUrl());
    set(m_s3AccessKey, config.s3AccessKeyId());
    // The stored secret never goes back into a field: a mask stands for it.
    set(m_s3Secret, config.s3SecretKey().isEmpty() ? QString() : secretMask());
    if (m_s3PathStyle)
        m_s3PathStyle->setChecked(config.s3PathStyle());
    if (m_s3UseHttps)
        m_s3UseHttps->setChecked(config.s3UseHttps());
    refreshS3Preview();
    refreshFlowSummary();

    // Recording.
    auto select = [](QComboBox* box, const QString& value) {
        if (!box)
            return;
        // Matches the item's data, not its translated label, and is case-sensitive. A value that
        // no item carries selects the first item, so the box never ends up without a selection
        // because of an unknown setting.
        const int i = box->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        box->setCurrentIndex(i >= 0 ? i : 0);
    };
    select(m_recFormat, config.recordingFormat());
    select(m_recAudio, config.recordingAudio());
    select(m_recGain, config.recordingGain());
    if (m_gifMaxWidth)
        m_gifMaxWidth->setValue(config.gifMaxWidth());
    select(m_recBar, config.recordingBarCaptureMode());
    if (m_recClicks)
        m_recClicks->setChecked(config.recordingShowClicks());
    if (m_recKeys)
        m_recKeys->setChecked(config.recordingShowKeys());
    // A callable member that may not be set yet, hence the test before the call.
    if (refreshAudioDeviceLine)
        refreshAudioDeviceLine();

    // Text recognition.
    select(m_ocrEngine, config.ocrEngine());
    if (m_ocrAutoCopy)
        m_ocrAutoCopy->setChecked(config.ocrAutoCopy());
    // Runs after the engine has been selected above, since it brings the card in line with that
    // choice.
    refreshOcrEngineUi();

    refreshFlowSummary();
    refreshWatermarkColorButton();
    refreshNameTemplatePreview();
}

// Stores each control that edited() reports as changed and leaves the other keys alone. A refused
// folder does not stop the rest: the remaining fields are still written, and the false result
// tells the caller that one was not.
bool SettingsPanel::writeCaptureTabToConfig()
{
    ConfigManager& config = ConfigManager::instance();
    bool ok = true;
    if (edited(m_format))
        config.setDefaultFormat(currentFormatText().toLower());
    if (edited(m_jpgQuality))
        config.setJpgQuality(m_jpgQuality->value());
    // Trimmed so that a field holding only blanks is stored as empty and means the default
    // template, as the preview already shows it.
    if (edited(m_nameTemplate))
        config.setNameTemplate(m_nameTemplate->text().trimmed());
    if (edited(m_saveDir)) {
        QString dir;
        // The cleaned path goes to the store and back into the field, so "~/Shots" is shown as the
        // full path it became. An empty result is stored as it is and keeps the placeholder
        // visible.
        if (normalizeSaveDir(m_saveDir->text(), &dir)) {
            config.setDefaultDir(dir);
            if (!dir.isEmpty())
                m_saveDir->setText(QDir::toNativeSeparators(dir));
        } else {
            // A relative folder would land wherever the program happens to
            // run from; keep the stored one and say why.
            ok = false;
            showInlineToast(tr("默认保存目录要写完整路径（以 / 或 ~/ 开头），这一项没有保存"), Error);
        }
    }
    if (edited(m_watermarkEnabled))
        config.setWatermarkEnabled(m_watermarkEnabled->isChecked());
    if (edited(m_watermarkText))
        config.setWatermarkText(m_watermarkText->text());
    if (edited(m_watermarkAnchor)) {
        // The index is -1 when nothing is selected, so it is checked before it is used on the
        // table.
        const int i = m_watermarkAnchor->currentIndex();
        config.setWatermarkAnchor(i >= 0 && i < kAnchorCount ? QLatin1String(kWatermarkAnchorKeys[i].key)
                                                             : QStringLiteral("BottomRight"));
    }
    if (edited(m_watermarkOpacity))
        config.setWatermarkOpacity(m_watermarkOpacity->value());
    if (edited(m_watermarkFontSize))
        config.setWatermarkFontSize(m_watermarkFontSize->value());
    // The colour has no widget to ask, so the baseline knows it by the address of the member. That
    // same address must be used wherever this value is recorded.
    if (m_watermarkColor.isValid() && m_baseline.editedValue(&m_watermarkColor, m_watermarkColor)) {
        QColor c = m_watermarkColor;
        // Strength has its own setting, the opacity box, so the colour is stored fully opaque.
        // Only the local copy is changed.
        c.setAlpha(255);
        config.setWatermarkColor(c);
    }
    if (edited(m_copyAfter))
        config.setCopyAfterCapture(m_copyAfter->isChecked());
    if (edited(m_saveAfter))
        config.setSaveAfterCapture(m_saveAfter->isChecked());
    if (edited(m_hidePins))
        config.setHidePinsBeforeCapture(m_hidePins->isChecked());
    if (edited(m_globalMouse))
        config.setGlobalMouseEnabled(m_globalMouse->isChecked());

    // Upload.
    if (edited(m_s3Enabled))
        config.setS3Enabled(m_s3Enabled->isChecked());
    if (edited(m_s3Endpoint))
        config.setS3Endpoint(m_s3Endpoint->text());
    if (edited(m_s3Bucket))
        config.setS3Bucket(m_s3Bucket->text());
    if (edited(m_s3Region))
        config.setS3Region(m_s3Region->text());
    if (edited(m_s3Prefix))
        config.setS3Prefix(m_s3Prefix->text());
    if (edited(m_s3PublicBase))
        config.setS3PublicBaseUrl(m_s3PublicBase->text());
    if (edited(m_s3AccessKey))
        config.setS3AccessKeyId(m_s3AccessKey->text());
    if (edited(m_s3PathStyle))
        config.setS3PathStyle(m_s3PathStyle->isChecked());
    if (edited(m_s3UseHttps))
        config.setS3UseHttps(m_s3UseHttps->isChecked());
    // The mask itself must never be stored as the secret, so an edit that ends with the mask text
    // is ignored. Clearing the field does count: an empty secret is stored and the field stays
    // empty.
    if (edited(m_s3Secret) && m_s3Secret->text() != secretMask()) {
        config.setS3SecretKey(m_s3Secret->text());
        // The field never keeps a typed secret after it is stored.
        m_s3Secret->setText(m_s3Secret->text().isEmpty() ? QString() : secretMask());
    }

    // Recording.
    if (edited(m_recFormat))
        config.setRecordingFormat(m_recFormat->currentData().toString());
    if (edited(m_recAudio))
        config.setRecordingAudio(m_recAudio->currentData().toString());
    if (edited(m_recGain))
        config.setRecordingGain(m_recGain->currentData().toString());
    if (edited(m_gifMaxWidth))
        config.setGifMaxWidth(m_gifMaxWidth->value());
    if (edited(m_recBar))
        config.setRecordingBarCaptureMode(m_recBar->currentData().toString());
    if (edited(m_recClicks))
        config.setRecordingShowClicks(m_recClicks->isChecked());
    if (edited(m_recKeys))
        config.setRecordingShowKeys(m_recKeys->isChecked());

    // Text recognition.
    if (edited(m_ocrEngine))
        config.setOcrEngine(m_ocrEngine->currentData().toString());
    if (edited(m_ocrAutoCopy))
        config.setOcrAutoCopy(m_ocrAutoCopy->isChecked());
    return ok;
}

// Eight bullets whatever the length of the real secret, so the field does not give its length
// away. Load shows this text and write compares against it, so both must take it from here.
QString SettingsPanel::secretMask()
{
    return QString(8, QChar(0x2022));
}

}  // namespace tessary
