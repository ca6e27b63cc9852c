/*
 * Lets the user set what happens to a capture after the selection: format, naming and folder,
 * watermark, and automatic copying and saving, with the upload, recording and recognition cards
 * below. The page is built in queued parts, and the last part connects controls from all the
 * earlier ones. fill() then loads the stored settings, and write() stores the edited ones and
 * hands the tab's baseline to the three cards. Two live texts, the sample file name and the
 * summary of the flow, are worked out from the controls as they stand, before anything is applied.
 */
#include "settings/capturetab.h"

#include "core/configmanager.h"
#include "core/nametemplate.h"
#include "platform/winquery.h"
#include "settings/capturecards.h"
#include "settings/settingsbuilders.h"
#include "ui/colorpickerdialog.h"
#include "ui/controlid.h"
#include "ui/flowlayout.h"
#include "ui/formrow.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/switch.h"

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

#include <algorithm>

namespace tessary {

namespace {

// Pairs a label with the name that is stored for it. QT_TRANSLATE_NOOP just marks the label for
// translation; buildWatermark() calls tr() on it, so the context given in the table has to be that
// of CaptureTab.
struct AnchorItem {
    const char* text;
    const char* key;
};

// The position combo box's items; config.ini stores the name, not the index.
const AnchorItem kWatermarkAnchorKeys[] = {
    {QT_TRANSLATE_NOOP("tessary::CaptureTab", "左上"), "TopLeft"},
    {QT_TRANSLATE_NOOP("tessary::CaptureTab", "上中"), "TopCenter"},
    {QT_TRANSLATE_NOOP("tessary::CaptureTab", "右上"), "TopRight"},
    {QT_TRANSLATE_NOOP("tessary::CaptureTab", "左中"), "MiddleLeft"},
    {QT_TRANSLATE_NOOP("tessary::CaptureTab", "居中"), "Center"},
    {QT_TRANSLATE_NOOP("tessary::CaptureTab", "右中"), "MiddleRight"},
    {QT_TRANSLATE_NOOP("tessary::CaptureTab", "左下"), "BottomLeft"},
    {QT_TRANSLATE_NOOP("tessary::CaptureTab", "下中"), "BottomCenter"},
    {QT_TRANSLATE_NOOP("tessary::CaptureTab", "右下"), "BottomRight"},
};
// fill() and write() use the table index as the combo box index, so the box must be filled in
// table order. fill() also falls back to the last entry, which therefore has to remain
// BottomRight.
constexpr int kAnchorCount = int(sizeof(kWatermarkAnchorKeys) / sizeof(kWatermarkAnchorKeys[0]));

// The sample values of a file name: now, a region capture, sequence 1. The
// process-wide counter is left alone.
NameContext sampleContext(bool withWindow)
{
    NameContext ctx;
    ctx.time = QDateTime::currentDateTime();
    ctx.source = QStringLiteral("Region");
    ctx.seq = 1;
    // The file name preview asks for the title of the foreground window. The flow summary does
    // not, and its context leaves the title unset.
    if (withWindow) {
        // X11 gives no process name, so %app% stays empty here.
        ctx.title = winquery::foregroundWindow().title;
    }
    return ctx;
}

// The flow's steps: on one line where the strip has the room, wrapped onto
// more where a language runs longer than the page is wide.
class FlowSteps : public QWidget {
public:
    // The layout is created with this widget as its parent, so Qt deletes it together with the
    // widget; the pointer is kept for access.
    FlowSteps() : m_flow(new ui::FlowLayout(this, 0, 4, 4)) {}
    ui::FlowLayout* flow() const { return m_flow; }
    // The size of all the steps on one line. Three items of 100 with a spacing of 4 give 1 + 300 +
    // 8 = 309, and the height is the flow's height at that width.
    QSize sizeHint() const override
    {
        // One pixel more than the items: the flow keeps an item on a line
        // only where it ends short of the right edge.
        int width = 1;
        for (int i = 0; i < m_flow->count(); ++i)
            width += m_flow->itemAt(i)->sizeHint().width() + (i > 0 ? m_flow->horizontalSpacing() : 0);
        return QSize(width, m_flow->heightForWidth(width));
    }

private:
    ui::FlowLayout* m_flow;
};

// The flow's steps and the page's note: the note at the right of the steps
// where its line fits beside them, else on a line of its own under them,
// across the row. Beside steps that wrap it would be squeezed into a column
// of a word or two a line.
class StepsAndNote : public QLayout {
public:
    // addWidget() reaches addItem() below and so fills m_items. The two typed pointers are kept
    // beside the list because place() needs calls that a plain layout item does not offer, and
    // setGeometry() moves the widgets through them.
    StepsAndNote(FlowSteps* steps, QLabel* note) : m_steps(steps), m_note(note)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(8);
        addWidget(steps);
        addWidget(note);
    }
    // QLayout leaves its items to the subclass. This deletes the items, not the widgets in them,
    // which belong to their parent widget.
    ~StepsAndNote() override { qDeleteAll(m_items); }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // value() gives null for an index out of range, which is how Qt's loops over a layout find its
    // end.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    // Ownership of the item passes to the caller; an index out of range gives null.
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // The height of the rectangle plays no part in place(), so 0 will do. As this and
    // setGeometry() share that one calculation, the height asked for fits the arrangement that is
    // made.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0)).bottom; }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        const Placed placed = place(rect);
        m_steps->setGeometry(placed.steps);
        m_note->setGeometry(placed.note);
    }
    // Asks for the room to put both side by side on one line; place() deals with getting less.
    QSize sizeHint() const override
    {
        const QSize steps = m_steps->sizeHint();
        return {steps.width() + spacing() + noteLine(), std::max(steps.height(), m_note->fontMetrics().height())};
    }
    // The wider of the two is enough, as they can be stacked. Asking for their sum would keep the
    // page from getting narrow.
    QSize minimumSize() const override
    {
        return {std::max(m_steps->minimumSizeHint().width(), m_note->minimumSizeHint().width()),
                m_steps->minimumSizeHint().height()};
    }

private:
    struct Placed {
        QRect steps;
        QRect note;
        // A height measured from the top of the rectangle, not a coordinate; heightForWidth()
        // returns it as it is.
        int bottom;
    };

    // The note's text on one line, with a pixel for the rounding of its layout.
    int noteLine() const { return m_note->fontMetrics().horizontalAdvance(m_note->text()) + 1; }

    // Chooses between the two arrangements. With steps 400 wide, a note line of 150 and a spacing
    // of 8, a row of 600 leaves 192 and the note goes beside the steps. A row of 500 leaves 92, so
    // the note goes underneath at full width.
    Placed place(const QRect& r) const
    {
        // Capped at the row, so steps that are too long wrap and their height is taken for the
        // wrapped width.
        const int stepsWidth = std::min(m_steps->sizeHint().width(), r.width());
        const int stepsHeight = m_steps->heightForWidth(stepsWidth);
        const int besideWidth = r.width() - stepsWidth - spacing();
        if (besideWidth >= noteLine()) {
            const int height = std::max(stepsHeight, m_note->heightForWidth(besideWidth));
            // Both get the same height, so the note can be centred against the steps.
            // QRect::right() is left + width - 1, hence the + 1: in a row of 600 from 0, the note
            // starts at 599 - 192 + 1 = 408, which is 400 plus the spacing.
            return {QRect(r.left(), r.top(), stepsWidth, height),
                    QRect(r.right() - besideWidth + 1, r.top(), besideWidth, height), height};
        }
        const int noteTop = stepsHeight + spacing();
        const int noteHeight = m_note->heightForWidth(r.width());
        return {QRect(r.left(), r.top(), r.width(), stepsHeight),
                QRect(r.left(), r.top() + noteTop, r.width(), noteHeight), noteTop + noteHeight};
    }

    FlowSteps* m_steps;
    QLabel* m_note;
    QList<QLayoutItem*> m_items;
};

}  // namespace

// Turns typed text into an absolute, cleaned path. Blank text is accepted and gives an empty path,
// which stands for the default folder. A lone ~ becomes the home folder, and ~/a//b/../c becomes
// a/c inside it. A relative path, and also ~name/x, returns false and leaves *out untouched.
// Whether the folder exists is not checked, and out must not be null.
bool CaptureTab::normalizeSaveDir(const QString& text, QString* out)
{
    QString t = text.trimmed();
    if (t.isEmpty()) {
        *out = QString();
        return true;
    }
    t = QDir::fromNativeSeparators(t);
    if (t == QLatin1String("~"))
        t = QDir::homePath();
    else if (t.startsWith(QLatin1String("~/")))
        t = QDir::homePath() + t.mid(1);
    if (!QDir::isAbsolutePath(t))
        return false;
    *out = QDir::cleanPath(t);
    return true;
}

// Parts are queued in the order the cards appear in the column. The lambdas copy col rather than
// refer to it, because a part may run after this constructor has returned. Until the last part has
// run, members of later cards are still null.
CaptureTab::CaptureTab(QWidget* parent, ui::Build build) : SettingsTab(parent)
{
    QVBoxLayout* col = tabColumn(this, 14);
    addBuildPart([this, col] {
        buildFlowStrip(col);
        buildOutput(col);
    });
    addBuildPart([this, col] {
        buildWatermark(col);
        buildBehaviour(col);
    });
    addBuildPart([this, col] {
        m_upload = new UploadCard(this);
        col->addWidget(m_upload);
    });
    addBuildPart([this, col] {
        m_recording = new RecordingCard(this);
        col->addWidget(m_recording);
    });
    // The summary's connections wait for this last part because refreshFlowSummary() reads
    // controls from several cards. Made earlier, a signal could reach it before those controls
    // exist.
    addBuildPart([this, col] {
        m_ocr = new OcrCard(this);
        col->addWidget(m_ocr);
        col->addStretch(1);

        for (ui::Switch* s : {m_copyAfter, m_saveAfter, m_watermarkEnabled})
            connect(s, &ui::Switch::toggled, this, &CaptureTab::refreshFlowSummary);
        connect(m_watermarkText, &QLineEdit::textChanged, this, &CaptureTab::refreshFlowSummary);
        connect(m_nameTemplate, &QLineEdit::textChanged, this, &CaptureTab::refreshFlowSummary);
        connect(m_format, &ui::Segment::currentIndexChanged, this, &CaptureTab::refreshFlowSummary);
        connect(m_upload, &UploadCard::uploadsToggled, this, &CaptureTab::refreshFlowSummary);
        // The colour is a plain member with no widget to compare or to signal a change, so it is
        // registered by its address. write() asks editedColor() about the same address.
        trackColor(&m_watermarkColor, [this] { refreshWatermarkColorButton(); });
    });
    // Unless the caller asked for a build in parts, the queued parts are completed here, so the
    // tab is whole when the constructor ends.
    completeUnlessInParts(build);
}

void CaptureTab::buildFlowStrip(QVBoxLayout* col)
{
    auto* flowStrip = new QFrame;
    flowStrip->setObjectName(QStringLiteral("FlowStrip"));
    flowStrip->setAttribute(Qt::WA_StyledBackground, true);
    auto* strip = new QVBoxLayout(flowStrip);
    strip->setContentsMargins(16, 12, 16, 12);
    strip->setSpacing(8);
    auto* stepsBox = new FlowSteps;
    ui::FlowLayout* steps = stepsBox->flow();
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
        // The icon kind is kept on the label, so refreshFlowIcons() can draw the picture again
        // without knowing the list of steps.
        icon->setProperty("flowIconKind", int(flow.at(i).first));
        m_flowIcons << icon;
        auto* text = new QLabel(flow.at(i).second);
        text->setObjectName(QStringLiteral("FlowStepText"));
        text->setTextFormat(Qt::PlainText);
        row->addWidget(icon);
        row->addWidget(text);
        // A step keeps its arrow, centred beside it, when the steps wrap.
        auto* cell = new QWidget;
        auto* pair = new QHBoxLayout(cell);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(4);
        pair->addWidget(step, 0, Qt::AlignVCenter);
        // Five steps need four arrows; the last step gets none.
        if (i + 1 < flow.size()) {
            auto* arrow = new QLabel(QStringLiteral("→"));
            arrow->setObjectName(QStringLiteral("FlowArrow"));
            pair->addWidget(arrow, 0, Qt::AlignVCenter);
        }
        steps->addWidget(cell);
    }
    auto* note = new QLabel(tr("本页配置「复制 / 保存」及之后的每一段"));
    note->setObjectName(QStringLiteral("FlowNote"));
    note->setTextFormat(Qt::PlainText);
    // Wraps rather than widening the page where a language runs longer.
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The two widgets have no parent until now. Adding the layout to the strip gives them one, and
    // with it an owner.
    strip->addLayout(new StepsAndNote(stepsBox, note));
    m_flowSummary = makeHint();
    ui::setControlId(m_flowSummary, QStringLiteral("capture-flow-summary"));
    m_flowSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    strip->addWidget(m_flowSummary);
    col->addWidget(flowStrip);
    refreshFlowIcons();
}

void CaptureTab::buildOutput(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("保存与输出"), &body));
    auto* grid = new QGridLayout;
    reserveLabelColumn(grid);
    grid->setColumnStretch(2, 1);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    body->addLayout(grid);

    auto* formatCell = new QVBoxLayout;
    formatCell->setSpacing(2);
    formatCell->addWidget(makeFormLabel(tr("默认格式")));
    QLabel* formatHint = makeHint(tr("PNG 无损但体积大；JPG 体积小得多，代价是每存一次都再糊一点；BMP 完全不压缩，"
                                     "只在要喂给老程序时才用。"));
    // The label column's width where there is room; it wraps narrower where not.
    formatHint->setMaximumWidth(ui::FormRow::textColumnWidth());
    formatCell->addWidget(formatHint);
    grid->addLayout(formatCell, 0, 0, Qt::AlignTop);
    m_format = new ui::Segment;
    ui::setControlId(m_format, QStringLiteral("capture-format"));
    // The order counts: fill() picks PNG, JPG and BMP by the indices 0, 1 and 2. The text is also
    // what currentFormatText() returns, and so becomes the stored format and the extension in the
    // previews.
    const std::pair<const char*, const char*> formats[] = {
        {"PNG", "capture-format-png"}, {"JPG", "capture-format-jpg"}, {"BMP", "capture-format-bmp"}};
    for (const auto& [text, name] : formats) {
        m_format->addItem(QLatin1String(text), std::nullopt, name);
        m_format->itemAt(m_format->count() - 1)->setObjectName(QLatin1String(name));
    }
    m_format->setCurrentIndex(0);
    grid->addWidget(m_format, 0, 1, Qt::AlignLeft | Qt::AlignTop);
    nameByRow(m_format, tr("默认格式"), formatHint->text());

    grid->addWidget(makeFormLabel(tr("JPG 质量")), 1, 0);
    auto* quality = new QWidget;
    quality->setMaximumWidth(360);
    auto* qrow = new QHBoxLayout(quality);
    qrow->setContentsMargins(0, 0, 0, 0);
    m_jpgQuality = new QSlider(Qt::Horizontal);
    m_jpgQuality->setRange(10, 100);
    ui::setControlId(m_jpgQuality, QStringLiteral("capture-jpg-quality"));
    // Starts at 10 because setRange() has already lifted the slider to its minimum, and the
    // connection below reports later moves only.
    m_jpgQualityLabel = makeHint(QStringLiteral("10"), false);
    // A fixed width keeps the slider from changing length when the number goes from two digits to
    // three.
    m_jpgQualityLabel->setFixedWidth(36);
    connect(m_jpgQuality, &QSlider::valueChanged, m_jpgQualityLabel,
            [this](int v) { m_jpgQualityLabel->setText(QString::number(v)); });
    qrow->addWidget(m_jpgQuality, 1);
    qrow->addWidget(m_jpgQualityLabel);
    grid->addWidget(quality, 1, 1, Qt::AlignLeft);
    nameByRow(m_jpgQuality, tr("JPG 质量"));

    grid->addWidget(makeFormLabel(tr("文件命名")), 2, 0, Qt::AlignTop);
    auto* nameBox = new QWidget;
    nameBox->setMaximumWidth(500);
    auto* ncol = new QVBoxLayout(nameBox);
    ncol->setContentsMargins(0, 0, 0, 0);
    ncol->setSpacing(4);
    m_nameTemplate = new QLineEdit;
    ui::setControlId(m_nameTemplate, QStringLiteral("capture-name-template"));
    m_nameTemplate->setMinimumWidth(360);
    m_nameTemplate->setMaximumWidth(500);
    // The placeholder is the same template the previews and the summary use when the field is
    // blank.
    m_nameTemplate->setPlaceholderText(QLatin1String(kDefaultNameTemplate));
    m_nameTemplate->setToolTip(QStringList{tr("可用变量："), QStringLiteral("  %date%    2026-08-21"),
                                           QStringLiteral("  %time%    01-34-40"),
                                           tr("  %source%  截图方式（Region / Ai / Ocr …）"),
                                           tr("  %app%     当前程序名（这个桌面上读不到，展开为空）"),
                                           tr("  %title%   当前窗口标题"), tr("  %seq%     序号"),
                                           tr("非法字符会被自动去掉；重名自动加序号。")}
                                   .join(QLatin1Char('\n')));
    m_namePreview = makeHint({}, false);
    ui::setControlId(m_namePreview, QStringLiteral("capture-name-preview"));
    m_namePreview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ncol->addWidget(m_nameTemplate);
    ncol->addWidget(m_namePreview);
    grid->addWidget(nameBox, 2, 1, Qt::AlignLeft);
    nameByRow(m_nameTemplate, tr("文件命名"), tr("文件名模板，可用 %date% 等变量；下方是按它起出的名字"));

    grid->addWidget(makeFormLabel(tr("默认保存目录")), 3, 0);
    auto* dirBox = new QWidget;
    dirBox->setMaximumWidth(420);
    auto* drow = new QHBoxLayout(dirBox);
    drow->setContentsMargins(0, 0, 0, 0);
    drow->setSpacing(8);
    m_saveDir = new QLineEdit;
    ui::setControlId(m_saveDir, QStringLiteral("capture-save-dir"));
    m_saveDir->setPlaceholderText(tr("空 = ~/图片/Tessary/"));
    auto* browse = new QPushButton(tr("选择…"));
    browse->setObjectName(QStringLiteral("NeutralButton"));
    ui::setControlId(browse, QStringLiteral("capture-save-dir-browse"));
    browse->setCursor(Qt::PointingHandCursor);
    connect(browse, &QPushButton::clicked, this, &CaptureTab::chooseSaveDir);
    drow->addWidget(m_saveDir, 1);
    drow->addWidget(browse);
    // As wide as the column the naming field sets, so the placeholder shows whole.
    grid->addWidget(dirBox, 3, 1);
    nameByRow(m_saveDir, tr("默认保存目录"), m_saveDir->placeholderText());
    browse->setAccessibleDescription(tr("选一个文件夹作默认保存目录"));

    // These can be connected at once, since the name preview needs nothing but the template field
    // and the format, both made in this card.
    connect(m_nameTemplate, &QLineEdit::textChanged, this, &CaptureTab::refreshNamePreview);
    connect(m_format, &ui::Segment::currentIndexChanged, this, &CaptureTab::refreshNamePreview);
}

void CaptureTab::buildWatermark(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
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
    ui::setControlId(m_watermarkText, QStringLiteral("watermark-text"));
    addRow(body, tr("水印文字"), tr("支持与文件命名同一套变量（%date% 等），展开规则见上面那张卡的说明。"),
           m_watermarkText, true);
    QList<QPair<QString, QString>> anchors;
    // Table order gives the box its indices, which fill() and write() look up in the same table.
    for (const AnchorItem& a : kWatermarkAnchorKeys)
        anchors.append({tr(a.text), QLatin1String(a.key)});
    m_watermarkAnchor = makeChoiceCombo("watermark-anchor", anchors);
    addRow(body, tr("位置"),
           tr("九宫格锚点，距边缘固定留 12px 安全边距。config.ini 里存的是枚举名（BottomRight）不是数字 —— "
              "一眼看懂，也不怕以后加位置时序号错位。"),
           m_watermarkAnchor, true);
    m_watermarkOpacity = new QSpinBox;
    m_watermarkOpacity->setRange(5, 100);
    m_watermarkOpacity->setSuffix(QStringLiteral(" %"));
    m_watermarkOpacity->setMaximumWidth(110);
    ui::setControlId(m_watermarkOpacity, QStringLiteral("watermark-opacity"));
    addRow(body, tr("不透明度"), tr("低于 20% 在浅色截图上基本看不见。"), m_watermarkOpacity, true);
    m_watermarkFontSize = new QSpinBox;
    m_watermarkFontSize->setRange(8, 200);
    m_watermarkFontSize->setSuffix(QStringLiteral(" px"));
    m_watermarkFontSize->setMaximumWidth(110);
    ui::setControlId(m_watermarkFontSize, QStringLiteral("watermark-font-size"));
    addRow(body, tr("字号"), tr("逻辑像素。高 DPI 屏上会按 DPR 放大绘制，不会糊。"), m_watermarkFontSize, true);
    m_watermarkColorButton = new QPushButton;
    m_watermarkColorButton->setFixedWidth(96);
    m_watermarkColorButton->setCursor(Qt::PointingHandCursor);
    ui::setControlId(m_watermarkColorButton, QStringLiteral("watermark-color"));
    addRow(body, tr("颜色"),
           tr("带一层同色描边保证在深浅两种底上都读得出。它不是设计令牌 —— 水印是烙进你图片的内容，不随亮/暗主题翻。"),
           m_watermarkColorButton, true);
    connect(m_watermarkColorButton, &QPushButton::clicked, this, [this] {
        const QColor picked = ColorPickerDialog::pick(m_watermarkColor, this, tr("水印颜色"), true);
        // A cancelled picker returns an invalid colour, and the present one stays.
        if (!picked.isValid())
            return;
        m_watermarkColor = picked;
        refreshWatermarkColorButton();
    });
    connect(m_watermarkEnabled, &ui::Switch::toggled, this, &CaptureTab::enableWatermarkControls);
    // Sets the first state by hand, since toggled reports changes only.
    enableWatermarkControls();
}

void CaptureTab::buildBehaviour(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("截图行为"), &body, tr("框选确认之后立刻发生的几件事。")));
    // This switch and the next one also decide steps in the flow summary; the two after them do
    // not.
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
              "要靠一个全局鼠标钩子，而这一版在这个桌面（X11）上没有它：开关照样保存，手势不会触发。"
              "与托盘菜单里的同名开关是同一个。"),
           m_globalMouse, true);
    // The tray menu's switch writes the same key; follow it so this page never
    // shows (and later applies) a stale state. Not with its signals blocked:
    // the switch moves its knob on its own toggled signal.
    connect(&ConfigManager::instance(), &ConfigManager::globalMouseEnabledChanged, m_globalMouse,
            &ui::Switch::setChecked);
}

// The controls are greyed out but keep their values, so turning the watermark on again brings back
// the earlier choices. The list type is spelled out because the pointers have different types and
// the compiler could not deduce a common one.
void CaptureTab::enableWatermarkControls()
{
    const bool on = m_watermarkEnabled->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_watermarkText, m_watermarkAnchor, m_watermarkOpacity,
                                                      m_watermarkFontSize, m_watermarkColorButton})
        w->setEnabled(on);
}

// Gives the upper-case label; callers lower it for the extension and for storing. Without a
// current item it answers PNG, the same choice fill() makes for an unknown format.
QString CaptureTab::currentFormatText() const
{
    if (!m_format->itemAt(m_format->currentIndex()))
        return QStringLiteral("PNG");
    return m_format->itemAt(m_format->currentIndex())->text();
}

// The colour is painted into the pixmaps, so they keep the old one until this runs again after a
// change of palette.
void CaptureTab::refreshFlowIcons()
{
    const QColor color = ui::c(ui::Role::TextSecondary);
    for (QLabel* icon : std::as_const(m_flowIcons)) {
        const QVariant kind = icon->property("flowIconKind");
        if (kind.isValid())
            icon->setPixmap(IconFactory::make(IconFactory::Kind(kind.toInt()), color, 13).pixmap(13, 13));
    }
}

// Shows the name a capture would get from the template as typed. The template shot with JPG chosen
// gives → shot.jpg; a blank field uses the default template and says so.
void CaptureTab::refreshNamePreview()
{
    QString tmpl = m_nameTemplate->text().trimmed();
    const bool isDefault = tmpl.isEmpty();
    if (isDefault)
        tmpl = QLatin1String(kDefaultNameTemplate);
    const QString name = expandNameTemplate(tmpl, sampleContext(true));
    // The two-argument arg() fills both places in one pass. A %2 that came in with a window title
    // is therefore left alone, which chained arg() calls would replace.
    QString text = QStringLiteral("→ %1.%2").arg(name, currentFormatText().toLower());
    if (isDefault)
        text += tr("（默认）");
    m_namePreview->setText(text);
}

// Lists the steps in the order they happen. With the watermark and saving off and copying on, it
// reads selection, copy, history. Selection and history are there whatever the switches say.
void CaptureTab::refreshFlowSummary()
{
    QStringList steps{tr("框选")};
    // A watermark that is on but has blank text is left out of the list.
    if (m_watermarkEnabled->isChecked() && !m_watermarkText->text().trimmed().isEmpty())
        steps << tr("加水印");
    if (m_copyAfter->isChecked())
        steps << tr("复制到剪贴板");
    if (m_saveAfter->isChecked()) {
        QString tmpl = m_nameTemplate->text().trimmed();
        if (tmpl.isEmpty())
            tmpl = QLatin1String(kDefaultNameTemplate);
        steps << tr("存成 %1.%2").arg(expandNameTemplate(tmpl, sampleContext(false)), currentFormatText().toLower());
    }
    steps << tr("进历史");
    QString text = tr("按下截图热键后依次：") + steps.join(tr("、"));
    // The card comes from a later build part than the summary label, so it may still be null here.
    if (m_upload && m_upload->uploadsOn())
        text += QLatin1Char('\n') + tr("另外：浮条上会多一个云图标，点它才上传（不会自动传）。");
    m_flowSummary->setText(text);
}

void CaptureTab::chooseSaveDir()
{
    const QString start = QDir::fromNativeSeparators(m_saveDir->text());
    const QString dir = QFileDialog::getExistingDirectory(this, tr("选择默认保存目录"), start,
                                                          QFileDialog::ShowDirsOnly);
    // Only the field changes here; the folder is stored by write(). Cancelling the dialog gives an
    // empty string and keeps the text.
    if (!dir.isEmpty())
        m_saveDir->setText(QDir::toNativeSeparators(dir));
}

// Paints the button in the chosen colour with readable text on it. Palette colours are baked into
// the style sheet as well, so it has to be set again when either the watermark colour or the
// palette changes.
void CaptureTab::refreshWatermarkColorButton()
{
    if (!m_watermarkColorButton)
        return;  // a tab still being built; its watermark card shows the colour as it is made
    // Before fill() has run the member is still invalid, so the stored colour is used.
    if (!m_watermarkColor.isValid())
        m_watermarkColor = ConfigManager::instance().watermarkColor();
    const QColor c = m_watermarkColor;
    // Weighs the channels by how bright they look. Yellow (255, 255, 0) comes to about 0.93 and
    // gets black text; pure blue comes to about 0.07 and gets white.
    const double lum = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    const QColor text = lum > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    const QColor overlay = ui::c(ui::Role::SurfaceOverlay);
    // Halfway between the colour and the overlay surface, channel by channel, so a disabled button
    // looks faded but still hints at its colour: 255 against 55 gives 155.
    const QColor disabled((c.red() + overlay.red()) / 2, (c.green() + overlay.green()) / 2,
                          (c.blue() + overlay.blue()) / 2);
    const QString hex = c.name(QColor::HexRgb).toLower();
    m_watermarkColorButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 4px; "
                       "padding: 4px 6px; }QPushButton:disabled { background-color: %4; color: %5; border: 1px solid "
                       "%5; }")
            .arg(hex, text.name(), ui::rgba(QColor(0, 0, 0, 38)), disabled.name(),
                 ui::c(ui::Role::TextDisabled).name()));
    m_watermarkColorButton->setText(hex.toUpper());
    m_watermarkColorButton->setAccessibleName(tr("水印颜色 %1").arg(hex.toUpper()));
}

void CaptureTab::fill()
{
    const ConfigManager& config = ConfigManager::instance();
    const QString f = config.defaultFormat().toUpper();
    // Any value other than JPG or BMP, in whatever case, selects PNG.
    m_format->setCurrentIndex(f == QLatin1String("JPG") ? 1 : f == QLatin1String("BMP") ? 2 : 0);
    m_jpgQuality->setValue(config.jpgQuality());
    // The slider sends no signal when the stored value is the one it already has, so the label is
    // set directly.
    m_jpgQualityLabel->setText(QString::number(m_jpgQuality->value()));
    m_nameTemplate->setText(config.nameTemplate());
    m_saveDir->setText(QDir::toNativeSeparators(config.defaultDir()));
    m_watermarkEnabled->setChecked(config.watermarkEnabled());
    m_watermarkText->setText(config.watermarkText());
    const QString stored = config.watermarkAnchor();
    // Starts at the last entry, index 8, so a stored name that matches none falls back to
    // BottomRight. Case is ignored: topright gives index 2.
    int anchor = kAnchorCount - 1;
    for (int i = 0; i < kAnchorCount; ++i) {
        if (stored.compare(QLatin1String(kWatermarkAnchorKeys[i].key), Qt::CaseInsensitive) == 0) {
            anchor = i;
            break;
        }
    }
    m_watermarkAnchor->setCurrentIndex(anchor);
    m_watermarkOpacity->setValue(config.watermarkOpacity());
    m_watermarkFontSize->setValue(config.watermarkFontSize());
    m_watermarkColor = config.watermarkColor();
    m_copyAfter->setChecked(config.copyAfterCapture());
    m_saveAfter->setChecked(config.saveAfterCapture());
    m_hidePins->setChecked(config.hidePinsBeforeCapture());
    m_globalMouse->setChecked(config.globalMouseEnabled());
    enableWatermarkControls();
    // The three cards come from the later build parts, so fill() must not run before the tab is
    // complete.
    m_upload->fill();
    m_recording->fill();
    m_ocr->fill();
    // Comes after the cards are filled, because the summary asks the upload card whether uploads
    // are on. The calls also cover a load in which no control changed and so no signal was sent.
    refreshFlowSummary();
    refreshWatermarkColorButton();
    refreshNamePreview();
}

// Returns false when the save folder is refused. That does not stop the rest: the other edited
// settings are still stored.
bool CaptureTab::write()
{
    ConfigManager& config = ConfigManager::instance();
    bool ok = true;
    // Stored in lower case; fill() raises it again before comparing.
    if (edited(m_format))
        config.setDefaultFormat(currentFormatText().toLower());
    if (edited(m_jpgQuality))
        config.setJpgQuality(m_jpgQuality->value());
    if (edited(m_nameTemplate))
        config.setNameTemplate(m_nameTemplate->text().trimmed());
    if (edited(m_saveDir)) {
        QString dir;
        if (normalizeSaveDir(m_saveDir->text(), &dir)) {
            config.setDefaultDir(dir);
            // Shows the path as it was stored, for example with ~ written out.
            if (!dir.isEmpty())
                m_saveDir->setText(QDir::toNativeSeparators(dir));
        } else {
            // A relative folder would land wherever the program happens to
            // run from; keep the stored one and say why.
            ok = false;
            Q_EMIT notice(tr("默认保存目录要写完整路径（以 / 或 ~/ 开头），这一项没有保存"), Error);
        }
    }
    if (edited(m_watermarkEnabled))
        config.setWatermarkEnabled(m_watermarkEnabled->isChecked());
    if (edited(m_watermarkText))
        config.setWatermarkText(m_watermarkText->text());
    if (edited(m_watermarkAnchor)) {
        const int i = m_watermarkAnchor->currentIndex();
        // Guards the table lookup against a box with no selection, whose index is -1.
        config.setWatermarkAnchor(i >= 0 && i < kAnchorCount ? QLatin1String(kWatermarkAnchorKeys[i].key)
                                                             : QStringLiteral("BottomRight"));
    }
    if (edited(m_watermarkOpacity))
        config.setWatermarkOpacity(m_watermarkOpacity->value());
    if (edited(m_watermarkFontSize))
        config.setWatermarkFontSize(m_watermarkFontSize->value());
    // An invalid colour is not stored. Alpha is forced to opaque because transparency has its own
    // setting, the opacity box.
    if (m_watermarkColor.isValid() && editedColor(&m_watermarkColor)) {
        QColor c = m_watermarkColor;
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
    // The cards have no baseline of their own, so they judge edits by this tab's. They return
    // nothing and so do not affect the result.
    m_upload->write(baseline());
    m_recording->write(baseline());
    m_ocr->write(baseline());
    return ok;
}

}  // namespace tessary
