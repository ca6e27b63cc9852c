// The page frame: construction, the record card and its states, the principle
// banner and the how-to box, run / stop / delete, the busy state during a
// replay, the own-window mode and the theme.

#include "workflow/workflowpanel.h"

#include "core/logging.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/floatingnotice.h"
#include "ui/iconfactory.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/plaintext.h"
#include "ui/qsstemplate.h"
#include "ui/titlebar.h"
#include "ui/toastnotification.h"
#include "workflow/workflowplayer.h"
#include "workflow/workflowrecorder.h"
#include "workflow/workflowstore.h"

#include <QCursor>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Raised in the constructor and lowered in the destructor. A second panel is logged there, not
// prevented.
int g_liveInstances = 0;
// Replacements for the modal boxes, shared by all panels. An empty member means the real dialog is
// shown, and setDialogs swaps the whole set at once, so a member left empty there goes back to the
// real one.
WorkflowPanel::Dialogs g_dialogs;

// One fixed key for the record button, whose text changes with each state and step; updateRecordUi
// files the current text under it.
const char* const kRecordSlot = "panel-record-btn";

}  // namespace

void WorkflowPanel::setDialogs(Dialogs dialogs) { g_dialogs = std::move(dialogs); }

int WorkflowPanel::liveInstanceCount() { return g_liveInstances; }

// Drops each ** mark, paired or not, for places that show plain text. Where rich text is possible,
// onToggleRecord turns the same marks into bold instead.
QString WorkflowPanel::stripEmphasis(const QString& text)
{
    QString out = text;
    out.remove(QStringLiteral("**"));
    return out;
}

// The text carries ** marks and line breaks, so it is not ready to show: showHowTo strips the
// marks, onToggleRecord converts both to HTML.
QString WorkflowPanel::principleText()
{
    return tr("录制记的是**经 MCP 工具调用**发生的桌面动作，也就是 AI 通过 MCP 工具（比如点击、滚动）"
              "做的那些。\n\n你自己用鼠标键盘直接操作**不会**被记下来 —— 与点的是哪个程序无关，"
              "点 Tessary 自己的界面同样不记。");
}

// The title bar, record card and banner are made here at once; the panes and the action bar wait
// in two build parts. Their order matters: the last part ends in followServices, whose handlers
// and first reload need the widgets of both.
WorkflowPanel::WorkflowPanel(QWidget* parent, Build build)
    : ui::HubPage(ui::HubPage::Options::selfScrolling(QStringLiteral("WorkflowPanel")), parent)
{
    ++g_liveInstances;
    if (g_liveInstances > 1)
        qCWarning(txUi).noquote()
            << QStringLiteral("WorkflowPanel 实例数 = %1 —— 入口收口被破坏了。操作流只能有控制中心里那一份,"
                              "请检查是不是又开了一条「另开一个操作流窗」的路。")
                   .arg(g_liveInstances);
    setWindowTitle(tr("操作流"));
    resize(980, 600);
    // No stored record yet. Run, delete and the editing controls count a record as stored when its
    // id is above 0.
    m_current.id = -1;

    // The list and the step table scroll themselves; the panes stay put.
    QVBoxLayout* root = pageLayout();
    buildTitleBar();
    buildRecordCard();
    buildPrincipleBanner();
    root->addWidget(m_titleBar);
    root->addWidget(m_recCard);
    root->addWidget(m_banner);
    // The page's sheet before the rest of it: what follows is styled once,
    // as it is made. Built in parts: the panes, then the action bar with
    // what follows the store, the player and the recorder.
    setRestyle([this] { applyTheme(); });
    addBuildPart([this, root] {
        auto* middle = new QHBoxLayout;
        middle->setContentsMargins(0, 0, 0, 0);
        middle->setSpacing(0);
        buildLeftList();
        buildRightDetail();
        // The panes are found again by object name, and the style sheet in applyTheme uses the
        // same names, so a rename has to be made in the builders, here and in the sheet together.
        // The stretch of 1 gives spare width to the detail pane.
        middle->addWidget(findChild<QFrame*>(QStringLiteral("WfListPane")));
        middle->addWidget(findChild<QFrame*>(QStringLiteral("WfDetailPane")), 1);
        root->addLayout(middle, 1);
    });
    addBuildPart([this, root] {
        buildActionBar();
        root->addWidget(findChild<QFrame*>(QStringLiteral("WfActionBar")));
        followServices();
    });
    completeUnlessInParts(build);
}

// Connects the page to the three shared services. With this as the context object each connection
// ends with the panel, so no handler runs on a deleted one. The two calls at the end bring the
// page up to date with what happened before it connected, such as a recording already under way.
void WorkflowPanel::followServices()
{
    auto& store = WorkflowStore::instance();
    auto& player = WorkflowPlayer::instance();
    auto& recorder = WorkflowRecorder::instance();
    connect(&store, &WorkflowStore::workflowsChanged, this, &WorkflowPanel::reload);
    // Replays started elsewhere arrive here too, which is why the busy state is set on this signal
    // and not in onRun. The bar's maximum also keeps the step total for the status text of later
    // steps.
    connect(&player, &WorkflowPlayer::started, this, [this](qint64, const QString& name, int total) {
        setBusy(true);
        m_progress->setRange(0, total);
        m_progress->setValue(0);
        m_progress->show();
        setStatus(tr("正在回放「%1」…").arg(name));
    });
    connect(&player, &WorkflowPlayer::stepStarted, this, [this](int index, const QString& tool) {
        // The index is 0-based, so the bar shows steps already done while the text counts the
        // current one: index 1 of 5 fills one fifth and reads 2/5.
        m_progress->setValue(index);
        setStatus(tr("第 %1/%2 步 · %3").arg(index + 1).arg(m_progress->maximum()).arg(tool));
    });
    connect(&player, &WorkflowPlayer::finished, this, [this](bool ok, const QString& summary) {
        // The page is released before the reload, so m_busy is already false when the list and the
        // record are read again. The toast carries the same summary to a user who has the panel
        // hidden.
        setBusy(false);
        m_progress->hide();
        setStatus(ok ? tr("回放完成 · %1").arg(summary) : tr("回放中断 · %1").arg(summary));
        ToastNotification::notify(ok ? tr("Tessary · 回放完成") : tr("Tessary · 回放中断"), summary,
                                  workflowpage::kToastMs);
        reload();
    });
    // The values the signals carry are ignored: updateRecordUi reads the recorder itself, so one
    // routine covers start, stop and each new step.
    connect(&recorder, &WorkflowRecorder::recordingChanged, this, [this](bool) { updateRecordUi(); });
    connect(&recorder, &WorkflowRecorder::stepRecorded, this, [this](int) { updateRecordUi(); });
    updateRecordUi();
    reload();
}

WorkflowPanel::~WorkflowPanel() { --g_liveInstances; }

void WorkflowPanel::buildTitleBar()
{
    m_titleBar = new ui::TitleBar(this);
    m_titleBar->setLogo(IconFactory::appLogo(20));
    m_titleBar->setTitle(tr("操作流 — Tessary"));
    m_titleBar->setButtons(ui::TitleBar::Close);
    // Closing hides the panel and does not destroy it. Its connections stay alive, the page keeps
    // following replays and recordings, and toggle can show it again.
    connect(m_titleBar, &ui::TitleBar::closeRequested, this, &QWidget::hide);
}

void WorkflowPanel::buildRecordCard()
{
    m_recCard = new QFrame(this);
    m_recCard->setObjectName(QStringLiteral("WfRecCard"));
    auto* row = new QHBoxLayout(m_recCard);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);

    m_recIcon = new QLabel(m_recCard);
    m_recIcon->setObjectName(QStringLiteral("WfRecCardIcon"));
    m_recIcon->setFixedSize(40, 40);
    m_recIcon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_recIcon);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = new QLabel(tr("录制新操作流"), m_recCard);
    title->setObjectName(QStringLiteral("WfRecCardTitle"));
    // A long title (English) wraps rather than pushing the buttons beside
    // it past a narrow hub's edge.
    title->setWordWrap(true);
    m_recHint = new QLabel(m_recCard);
    m_recHint->setObjectName(QStringLiteral("WfRecCardHint"));
    m_recHint->setWordWrap(true);
    // The hint can hold a tool name taken from a recorded step, which plain text shows literally
    // instead of reading it as markup.
    m_recHint->setTextFormat(Qt::PlainText);
    // The width hint is ignored, so a long hint wraps in the space it is given and does not widen
    // the card as its text changes during a recording.
    m_recHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_recHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->addWidget(title);
    text->addWidget(m_recHint);
    row->addLayout(text, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_importCardBtn = new ui::Button(tr("导入 .json"), ui::Button::Variant::Default, m_recCard);
    m_importCardBtn->setLeadingIcon(IconFactory::Kind::Upload);
    m_importCardBtn->setAccessibleName(tr("导入 .json 操作流"));
    m_importCardBtn->setToolTip(tr("把别人分享的 .json 操作流装进来"));
    connect(m_importCardBtn, &QPushButton::clicked, this, &WorkflowPanel::onImport);
    m_recordBtn = new ui::Button(tr("录制新操作流"), ui::Button::Variant::DangerSolid, m_recCard);
    m_recordBtn->setSizeVariant(ui::Button::SizeVariant::Large);
    connect(m_recordBtn, &QPushButton::clicked, this, &WorkflowPanel::onToggleRecord);
    buttons->addWidget(m_importCardBtn);
    buttons->addWidget(m_recordBtn);
    row->addLayout(buttons);
}

void WorkflowPanel::buildPrincipleBanner()
{
    m_banner = new ui::Banner(ui::Banner::Kind::Info, this);
    m_banner->setTitle(tr("录制原理：记下经 MCP 工具发生的动作，点击按坐标记"));
    m_banner->setText(
        tr("录下来的是经 MCP 工具调用发生的动作（AI 或回放引擎发出的那些），不是你自己的鼠标键盘，"
           "点 Tessary 自己的界面也不记。这个桌面（X11）上认不出窗口里的控件，基于控件的工具"
           "（click_element_by_id / type_into_element…）在这里用不了，所以点击、拖拽、滚动都按坐标记："
           "窗口挪了位置、换了分辨率，回放可能点偏，回放前把窗口摆回录制时的样子。你开的录制用上面的"
           "「停止并保存」结束；AI 开的录制由 AI 自己结束。"));
}

void WorkflowPanel::buildActionBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("WfActionBar"));
    bar->setFixedHeight(48);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    m_runBtn = new ui::Button(tr("▶ 运行"), ui::Button::Variant::Primary, bar);
    // The state is read at the click, so one connection serves both roles of the button and
    // setBusy need not reconnect anything.
    connect(m_runBtn, &QPushButton::clicked, this, [this] {
        // While a replay runs the same button stops it.
        if (m_busy)
            WorkflowPlayer::instance().stop();
        else
            onRun();
    });
    m_deleteBtn = new ui::Button(tr("删除流程"), ui::Button::Variant::Danger, bar);
    connect(m_deleteBtn, &QPushButton::clicked, this, &WorkflowPanel::onDelete);
    m_exportBtn = new ui::Button(tr("导出…"), ui::Button::Variant::Default, bar);
    connect(m_exportBtn, &QPushButton::clicked, this, &WorkflowPanel::onExport);
    m_importBtn = new ui::Button(tr("导入…"), ui::Button::Variant::Default, bar);
    connect(m_importBtn, &QPushButton::clicked, this, &WorkflowPanel::onImport);
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName(QStringLiteral("WfProgress"));
    m_progress->setFixedWidth(160);
    m_progress->setTextVisible(false);
    // Shown while a workflow plays: the buttons beside it stay put.
    ui::keepSpaceWhenHidden(m_progress);
    m_progress->hide();
    m_status = new QLabel(bar);
    m_status->setObjectName(QStringLiteral("WfStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setMinimumWidth(0);
    // With the width hint ignored and a minimum of 0, a long status is cut at the edge instead of
    // widening the bar; setStatus repeats the full text in the tooltip.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_runBtn);
    row->addWidget(m_deleteBtn);
    row->addWidget(m_exportBtn);
    row->addWidget(m_importBtn);
    row->addWidget(m_progress);
    row->addWidget(m_status, 1);
}

void WorkflowPanel::setStatus(const QString& text)
{
    ui::setPlainText(m_status, text);
    m_status->setToolTip(ui::plainToolTip(text));
}

// Works out the record card afresh from the recorder and m_busy, for three cases: idle, a
// recording by the user, and one by the AI. It keeps no state of its own, so it can be called at
// any time and any number of times; before the card exists it does nothing.
void WorkflowPanel::updateRecordUi()
{
    if (!m_recordBtn || !m_recHint)
        return;
    const auto& recorder = WorkflowRecorder::instance();
    const bool recording = recorder.isRecording();
    const bool ai = recording && recorder.initiator() == WorkflowRecorder::Initiator::Ai;
    const QList<WorkflowStep> steps = recorder.steps();
    const int n = int(steps.size());

    QString text;
    QString tip;
    ui::Button::Variant variant = ui::Button::Variant::DangerSolid;
    bool enabled = true;
    if (!recording) {
        text = tr("录制新操作流");
        // A replay blocks the start of a recording but not the stop: m_busy is looked at in this
        // branch alone, so a user's running recording can be ended during a replay.
        enabled = !m_busy;
        tip = m_busy ? tr("正在回放，回放结束后才能开始录制") : tr("开始把工具调用记成一条可重放的流程");
        m_recHint->setText(stripEmphasis(tr("不用写脚本、也不用跟 AI 说话 —— 但只有**经 MCP 工具**发生的动作"
                                            "（比如点击、滚动）才会被记下来。")) +
                           tr("录完直接落到左边列表里。"));
    } else if (!ai) {
        text = tr("停止并保存 · 已记 %n 步", nullptr, n);
        variant = ui::Button::Variant::Primary;
        tip = tr("停下并把已录的步骤存成一条操作流");
        // The count is tested first because last() on an empty list is not allowed. A last step
        // without a tool name falls back to the general hint.
        if (n > 0 && !steps.last().tool.isEmpty())
            m_recHint->setText(tr("正在录制 · 刚刚：%1。右上角角标里也能随时停。").arg(steps.last().tool));
        else
            // The principle itself is in the banner right below.
            m_recHint->setText(tr("正在录制 —— 还没有任何一步进来。只有经 MCP 工具发生的动作会被记下，"
                                  "你自己动鼠标键盘不算。"));
    } else {
        text = tr("AI 正在录制 · 已记 %n 步", nullptr, n);
        variant = ui::Button::Variant::Default;
        // Matches the test in onToggleRecord, which refuses to stop a recording the user did not
        // start.
        enabled = false;
        tip = tr("这条录制是 AI 开的，由它自己结束；要收回 AI 的鼠键控制权，请在控制中心的「开始」页或 "
                 "MCP 页撤销自动化授权。");
        m_recHint->setText(tr("AI 正在录制操作流 —— 录完会自动出现在左边列表里。"));
    }
    m_recordBtn->setText(text);
    m_recordBtn->setAccessibleName(text);
    // While recording the card holds the stop button and what came in; the
    // import stays in the action bar below, and the card keeps its width.
    m_importCardBtn->setVisible(!recording);
    m_recordBtn->setVariant(variant);
    m_recordBtn->setEnabled(enabled);
    // Primary is used just for the user's own recording, so the variant is enough to pick the stop
    // icon; idle and AI recording get the circle.
    m_recordBtn->setLeadingIcon(variant == ui::Button::Variant::Primary ? IconFactory::Kind::Stop
                                                                        : IconFactory::Kind::Circle);
    m_recordBtn->setToolTip(tip);
    m_recHint->setToolTip(ui::plainToolTip(m_recHint->text()));
    // Repeated on each update because the text holds the step count. Left out, the recorder would
    // go on knowing the button by an earlier text.
    WorkflowRecorder::instance().setControlElementName(QString::fromLatin1(kRecordSlot), text);
}

// The recorder's state decides between start and stop, not the button's text, so a click that
// lands just after a change still does what fits the present state.
void WorkflowPanel::onToggleRecord()
{
    auto& recorder = WorkflowRecorder::instance();
    if (!recorder.isRecording()) {
        recorder.start(QString(), WorkflowRecorder::Initiator::User);
        toast(tr("已开始录制 —— 右上角有常驻提示，随时可以停"));
        return;
    }
    // The button is disabled during an AI recording, but the test is made here as well, so no
    // other path to this slot can end a take that belongs to the AI.
    if (recorder.initiator() != WorkflowRecorder::Initiator::User)
        return;
    // Read before the save, which may end the take and its count. Afterwards n tells the two
    // failures apart: with steps the write was refused, without any there was nothing to save.
    const int n = recorder.stepCount();
    const qint64 id = recorder.stopAndSave(QString(), QString());
    if (id > 0) {
        toast(tr("已保存 · %n 步。可以在右侧改名和调整步骤。", nullptr, n));
        switchTo(id);
    } else if (n > 0) {
        // The recorder keeps a refused take, so the user can simply stop again.
        message(1, tr("保存失败"),
                tr("已录到 %n 步，但写库失败了。录制还在继续，步骤都还在 —— 稍后再点一次「停止并保存」。", nullptr, n));
    } else {
        // Escaping comes first, since afterwards it would turn the tags added here into visible
        // text. Line breaks go next, because the dot in the bold pattern does not match a newline.
        // The lazy .+? closes at the nearest mark, so **a** b **c** gives two bold words and not
        // one long run.
        QString html = principleText().toHtmlEscaped();
        html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html.replace(QRegularExpression(QStringLiteral("\\*\\*(.+?)\\*\\*")), QStringLiteral("<b>\\1</b>"));
        QString lead = tr("这次录制里没有一步进来，所以没有东西可存。").toHtmlEscaped();
        message(1, tr("没录到任何步骤"), lead + QStringLiteral("<br><br>") + html, true);
    }
}

// Sets the enabled state of the page from two facts, whether a replay runs and whether the current
// record is stored. It touches widgets of both build parts, so it must not run before they are
// made.
void WorkflowPanel::setBusy(bool busy)
{
    m_busy = busy;
    const bool stored = m_current.id > 0;
    const bool editable = stored && !busy;
    // The casts give the braced list one common element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(m_saveBtn), static_cast<QWidget*>(m_deleteBtn),
                       static_cast<QWidget*>(m_exportBtn), static_cast<QWidget*>(m_deleteStepBtn),
                       static_cast<QWidget*>(m_upBtn), static_cast<QWidget*>(m_downBtn),
                       static_cast<QWidget*>(m_nameEdit), static_cast<QWidget*>(m_notesEdit)})
        w->setEnabled(editable);
    // While busy the run button turns into the stop button of the replay.
    m_runBtn->setText(busy ? tr("■ 停止回放") : tr("▶ 运行"));
    m_runBtn->setVariant(busy ? ui::Button::Variant::DangerSolid : ui::Button::Variant::Primary);
    // While busy the button stays enabled even with no stored record selected, because it is then
    // the way to stop a replay started elsewhere.
    m_runBtn->setEnabled(busy || editable);
    // A locked list keeps the user from clicking over to another record in the middle of a replay.
    m_list->setEnabled(!busy);
    m_importBtn->setEnabled(!busy);
    // Comes after m_busy is set, since the idle record button takes its enabled state and tooltip
    // from it.
    updateRecordUi();
}

void WorkflowPanel::onRun()
{
    if (m_current.id <= 0)
        return;
    // The player is handed just an id, so edits still sitting in the page have to be stored first
    // or the replay would run without them. If they cannot be committed, nothing is started.
    if (!commitEdits())
        return;
    if (!WorkflowPlayer::instance().start(m_current.id))
        message(1, tr("无法运行"), tr("已有流程正在回放，或这条流程没有步骤。"));
}

void WorkflowPanel::onDelete()
{
    if (m_current.id <= 0)
        return;
    // Copied because the toast needs the name after the removal, when m_current may have been
    // replaced by a reload or has been reset.
    const QString name = m_current.name;
    if (!confirm(tr("删除操作流"), tr("确定删除「%1」？此操作不可撤销。").arg(name)))
        return;
    // A failed removal leaves the page and the current record as they were.
    if (!WorkflowStore::instance().remove(m_current.id))
        return;
    toast(tr("已删除「%1」").arg(name));
    // The deleted record and its pending step edits are dropped before the reload, so they cannot
    // be taken for the current record or be saved back later.
    m_current = WorkflowRecord();
    m_stepsEdited = false;
    reload();
}

void WorkflowPanel::showHowTo()
{
    const QString text =
        tr("1. 点「录制新操作流」，然后让 AI 经 MCP 工具去做这件事 —— 这个桌面上记的是点击的坐标，"
           "窗口挪了位置、换了分辨率，回放可能点偏，回放前把窗口摆回录制时的样子。\n\n2. 录完在右侧填个名字（这个名字也是 AI 侧 "
           "workflow_run 的调用句柄）。\n\n3. 之后两条路重放：在这里点「▶ 运行」，或者直接叫 AI 跑它。"
           "也可以绑一个热键 —— 这个平台上不注册全局热键，绑定会保存下来，但按下去不会触发。\n\n"
           "———— 边界 ————\n\n%1")
            .arg(stripEmphasis(principleText()));
    // Kind 0 is the information box and the text goes out as plain text, which is why the emphasis
    // marks were stripped above.
    message(0, tr("操作流怎么用"), text);
}

// Switches between a page inside the hub and a window of its own. Embedded, the title bar goes and
// the step table stops asking for height, so the hub decides how tall the page is. It needs the
// step table, so the build parts must have run.
void WorkflowPanel::setEmbedded(bool embedded)
{
    m_titleBar->setVisible(!embedded);
    m_stepTable->setSizePolicy(QSizePolicy::Expanding,
                               embedded ? QSizePolicy::Ignored : QSizePolicy::Expanding);
    setMinimumSize(0, 0);
    if (embedded)
        reload();
}

void WorkflowPanel::toggle()
{
    if (isVisible()) {
        hide();
        return;
    }
    // The panel opens on the screen under the cursor; screenAt gives null when the position lies
    // on no screen, and the primary one is used then.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QPoint centre = screen->availableGeometry().center();
        // On a 1920 by 1080 area at the origin the centre is (959, 539), so a 980 by 600 panel
        // goes to (469, 239). Moving before show() keeps it from appearing elsewhere first.
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
    reload();
    show();
    raise();
    activateWindow();
}

void WorkflowPanel::refreshCardIcon()
{
    // The colour is baked into the pixmap, so applyTheme has to call this again after each theme
    // change. At a device ratio of 2 the icon is asked for at 40 pixels and, marked with that
    // ratio, still takes up 20 logical ones in the 40 by 40 label.
    const qreal dpr = m_recIcon->devicePixelRatioF();
    QPixmap pm = IconFactory::make(IconFactory::Kind::Circle, ui::c(ui::Role::Record), 20)
                     .pixmap(QSize(20, 20), dpr);
    pm.setDevicePixelRatio(dpr);
    m_recIcon->setPixmap(pm);
}

void WorkflowPanel::applyTheme()
{
    using ui::Role;
    // QColor::name() gives #rrggbb and drops any alpha, so the soft tint behind the icon goes
    // through ui::rgba instead.
    auto col = [](Role r) { return ui::c(r).name(); };
    QString qss = QStringLiteral(
        "#WorkflowPanel{background:%1;border:1px solid %2;border-radius:10px;}"
        "#WfRecCard{background:%3;border:1px solid %4;border-radius:0px;}"
        "#WfRecCardIcon{background:%5;border-radius:4px;}"
        "#WfRecCardTitle{color:%6;font-size:16px;font-weight:600;}"
        "#WfRecCardHint{color:%7;font-size:11px;}"
        "#WfListPane{background:%3;border:none;border-right:1px solid %2;}"
        "#WfDetailPane{background:%1;}"
        "#WfActionBar{background:%3;border:none;border-top:1px solid %2;}"
        "#WfSectionHead{color:%7;font-size:12px;font-weight:600;}"
        "#WfFieldLabel{color:%7;font-size:12px;min-width:34px;}"
        "#WfMeta{color:%7;font-size:11px;}"
        "#WfEmptyHint,#WfStatus{color:%7;font-size:12px;}")
                      .arg(col(Role::SurfaceBase), col(Role::Border), col(Role::SurfaceRaised),
                           col(Role::Record), ui::rgba(ui::soft(Role::Record)), col(Role::TextPrimary),
                           col(Role::TextSecondary));
    // Placeholder numbers start again in this second sheet: %3 is the raised surface above but the
    // primary text here. A selected list item has a 3px border and 7px of left padding, together
    // the 10px of an unselected one, so its text does not shift.
    qss += QStringLiteral(
        "#WfList{background:%1;border:1px solid %2;border-radius:4px;color:%3;font-size:12px;outline:none;}"
        "#WfList::item{padding:7px 10px;border-radius:4px;}"
        "#WfList::item:hover{background:%4;}"
        "#WfList::item:selected{background:%4;color:%3;border-left:3px solid %5;padding-left:7px;}"
        "QLineEdit{background:%4;border:1px solid %2;border-radius:4px;padding:5px 9px;color:%3;"
        "font-size:12px;}"
        "QLineEdit:focus{border-color:%5;}"
        "QLineEdit:disabled{color:%8;}"
        "#WfStepTable{background:%1;border:1px solid %2;border-radius:4px;color:%3;font-size:12px;"
        "gridline-color:%2;outline:none;}"
        "#WfStepTable::item{padding:4px 6px;}"
        "#WfStepTable::item:selected{background:%5;color:%6;}"
        "QHeaderView::section{background:%7;color:%9;border:none;border-bottom:1px solid %2;"
        "padding:5px 6px;font-size:11px;}"
        "#WfProgress{background:%4;border:none;border-radius:3px;max-height:6px;}"
        "#WfProgress::chunk{background:%5;border-radius:3px;}")
               .arg(col(Role::SurfaceBase), col(Role::Border), col(Role::TextPrimary),
                    col(Role::SurfaceOverlay), col(Role::BrandPrimary), ui::onBrandText().name(),
                    col(Role::SurfaceRaised), col(Role::TextDisabled), col(Role::TextSecondary));
    // The same sheet again would only style every widget once more.
    if (styleSheet() != qss)
        setStyleSheet(qss);
    // Polishing makes the label take the sheet's font now; without it font() could still return
    // the old one and the height below would be measured with the wrong size.
    m_recHint->ensurePolished();
    // At least two lines: the card takes its height from the button
    // otherwise, and a wrapped second line would be cut through the middle.
    // Measured on two real lines, since the Chinese fallback font is taller
    // than the font's own line spacing. A longer hint (a narrow window, a
    // longer language) makes the card taller rather than losing its end.
    const QFontMetrics fm(m_recHint->font());
    // The 4096 square is large enough that the sample breaks just at its own newline. The larger
    // value wins: a line spacing of 15 gives 30, and if the sample measures 34 the minimum becomes
    // 34.
    const int twoLines = qMax(2 * fm.lineSpacing(),
                              fm.boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignLeft | Qt::AlignTop,
                                              QStringLiteral("录制 Ag\n录制 Ag"))
                                  .height());
    m_recHint->setMinimumHeight(twoLines);
    refreshCardIcon();
    updateRecordUi();
}

void WorkflowPanel::toast(const QString& text)
{
    ToastNotification::notify(tr("Tessary · 操作流"), text, workflowpage::kToastMs);
}

// Kind 0 shows an information box, any other value a warning. With rich set the text is read as
// HTML, so the caller must have escaped whatever it put in; otherwise names appear exactly as they
// are.
void WorkflowPanel::message(int kind, const QString& title, const QString& text, bool rich)
{
    if (g_dialogs.message) {
        g_dialogs.message(this, kind, title, text, rich);
        return;
    }
    const auto format = rich ? TessaryMessageBox::Format::RichText : TessaryMessageBox::Format::PlainText;
    if (kind == 0)
        TessaryMessageBox::info(this, title, text, format);
    else
        TessaryMessageBox::warning(this, title, text, format);
}

bool WorkflowPanel::confirm(const QString& title, const QString& text, const QString& yes, const QString& no)
{
    if (g_dialogs.confirm)
        return g_dialogs.confirm(this, title, text, yes, no);
    // Any result other than Yes counts as a refusal.
    return TessaryMessageBox::confirm(this, title, text, yes, no) == TessaryMessageBox::Result::Yes;
}

QString WorkflowPanel::saveFile(const QString& title, const QString& proposal, const QString& filter)
{
    if (g_dialogs.saveFile)
        return g_dialogs.saveFile(this, title, proposal, filter);
    // An empty path means the user cancelled, so callers have to test for it before writing.
    return QFileDialog::getSaveFileName(this, title, proposal, filter);
}

QString WorkflowPanel::openFile(const QString& title, const QString& filter)
{
    if (g_dialogs.openFile)
        return g_dialogs.openFile(this, title, filter);
    // Cancelling gives an empty path here too. The empty directory argument leaves the starting
    // folder to Qt.
    return QFileDialog::getOpenFileName(this, title, QString(), filter);
}

}  // namespace tessary
