// The turn card's notice under the answer when a turn ended early, with its
// carry-on buttons on the newest card, and the box in which the user allows
// computer control after a step was refused for want of it.

#include "ai/ui/turncard.h"
#include "ai/ui/answertext.h"
#include "ai/ui/turncard_p.h"

#include "core/configmanager.h"
#include "platform/clipboardservice.h"
#include "ui/controlid.h"
#include "ui/iconfactory.h"
#include "ui/messagebox.h"
#include "ui/palette.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tessary {

using Kind = IconFactory::Kind;
using ui::Role;

// makeStepRow calls this for a Denied step instead of showing a result headline. The comparison is
// exact, including case, so "Automation" would get the general wording of the last line.
QString turncard_p::deniedText(const QString& gate)
{
    if (gate == QLatin1String("automation"))
        return TurnCard::tr("没有操作电脑的许可 · 未执行");
    if (gate == QLatin1String("screenshot"))
        return TurnCard::tr("读屏未开启 · 未执行");
    if (gate == QLatin1String("recording"))
        return TurnCard::tr("录屏未开启 · 未执行");
    if (gate == QLatin1String("delete"))
        return TurnCard::tr("删除未开启 · 未执行");
    return TurnCard::tr("未获许可 · 未执行");
}

// Rebuilds the whole notice from m_record and m_retryNote each time instead of patching widgets.
// The switch picks frame, icon, wording and buttons, and the code below it lays them out the same
// way for each ending. The detail toggle calls it again after flipping m_detailOpen.
void TurnCard::rebuildNotice()
{
    clearLayout(m_noticeLayout);
    // Hidden up front so that each early return below leaves no empty strip under the answer; only
    // the end of the method shows the area again.
    m_noticeArea->hide();
    // While the turn runs, only the wait before a retry has a notice.
    const bool retryWait = !m_legacy && m_record.end == AiTurnEnd::Running && !m_retryNote.isEmpty();
    // Outside a retry wait, a notice needs a card that is not legacy and a turn that is over but
    // not Completed. A running turn with an empty m_retryNote therefore leaves here.
    if (!retryWait &&
        (m_legacy || isRunning() || m_record.end == AiTurnEnd::Running || m_record.end == AiTurnEnd::Completed))
        return;

    const char* frameName = "TurnNoticeWarn";
    Kind kind = Kind::Info;
    Role role = Role::Warning;
    QString text;
    QString detail;
    QList<QPushButton*> buttons;
    // The reference to buttons is used only while this method runs. The slot passed in is stored
    // in the connection and runs much later, so it must not capture locals by reference.
    auto onAct = [this, &buttons](const QString& label, Kind icon, auto&& slot) {
        QPushButton* b = makeAct(label, int(icon));
        b->setObjectName(QStringLiteral("TurnActOn"));
        connect(b, &QPushButton::clicked, this, slot);
        buttons << b;
    };
    // The emitted word is a plain literal while the button labels go through tr(), so the text
    // sent stays the same whatever language the labels are in.
    const auto sendContinue = [this] { emit sendRequested(QStringLiteral("继续")); };
    switch (retryWait ? AiTurnEnd::Running : m_record.end) {
    case AiTurnEnd::Stopped:
        frameName = "TurnNoticeInfo";
        kind = Kind::Info;
        role = Role::TextSecondary;
        // A stop before any round was recorded would read as round 0, so the count is raised to 1;
        // with three recorded rounds the text says 3.
        text = tr("你在第 %1 轮停止了这次回复，已收到的内容和工具结果都保留了。")
                   .arg(std::max<int>(1, int(m_record.rounds.size())));
        if (m_latest)
            onAct(tr("继续"), Kind::Play, sendContinue);
        break;
    case AiTurnEnd::Truncated:
        kind = Kind::Crop;
        text = tr("达到单次输出上限，回答没写完。");
        if (m_latest)
            onAct(tr("继续生成"), Kind::Play, sendContinue);
        break;
    case AiTurnEnd::LoopLimit:
        kind = Kind::Pause;
        text = tr("这次任务已连续跑了 %1 轮，按批次自动暂停，防止单次无限消耗 token。").arg(m_record.rounds.size());
        if (m_latest)
            onAct(tr("接着跑一批"), Kind::Play, sendContinue);
        break;
    case AiTurnEnd::Stuck:
        kind = Kind::TriangleAlert;
        text = tr("同一个动作连续几轮都得到同样的结果，判断为卡住，已停下。可能某一步没成功——换个说法，或告诉它屏幕上现在是什么样。");
        // The notice asks for a different wording, so this button only requests input focus and
        // does not emit the continue text as the other endings do.
        if (m_latest)
            onAct(tr("补充说明后继续"), Kind::Pencil, [this] { emit focusInputRequested(); });
        break;
    case AiTurnEnd::Error: {
        frameName = "TurnNoticeErr";
        kind = Kind::Close;
        role = Role::Danger;
        // The error field may be empty, and the notice still needs a first line; errorDetail stays
        // separate and feeds the toggle further down.
        text = m_record.error.isEmpty() ? tr("请求失败") : m_record.error;
        detail = m_record.errorDetail;
        // Retrying resends the stored question, so the button needs a non-empty m_userText as well
        // as the newest card. The settings and copy buttons below have no such condition and
        // appear on older cards too.
        if (m_latest && !m_userText.isEmpty())
            onAct(tr("重试"), Kind::Refresh, [this] { emit resendRequested(m_userText); });
        QPushButton* settings = makeAct(tr("去 AI 设置"), int(Kind::Sliders));
        connect(settings, &QPushButton::clicked, this, &TurnCard::aiSettingsRequested);
        buttons << settings;
        QPushButton* copy = makeAct(tr("复制错误"), int(Kind::Copy));
        // Put together now and captured by value, because the locals are gone when the click
        // comes. The raw detail is included, after a blank line, even while the toggle keeps it
        // collapsed.
        const QString copied = detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail;
        connect(copy, &QPushButton::clicked, this, [copied] { ClipboardService::instance().setText(copied); });
        buttons << copy;
        break;
    }
    // Reached only during a retry wait: the check at the top has already returned for every other
    // running turn, so m_retryNote is not empty here.
    case AiTurnEnd::Running:
        frameName = "TurnNoticeInfo";
        kind = Kind::Clock;
        role = Role::TextSecondary;
        text = m_retryNote;
        break;
    // The check at the top has already returned for Completed; the case keeps the switch complete
    // over the endings.
    case AiTurnEnd::Completed: return;
    }

    // The frame has no parent until it is added to m_noticeLayout near the end, so a return
    // inserted between the two would leak it.
    auto* frame = new QFrame;
    frame->setObjectName(QLatin1String(frameName));
    frame->setAttribute(Qt::WA_StyledBackground);
    auto* h = new QHBoxLayout(frame);
    h->setContentsMargins(12, 8, 8, 8);
    h->setSpacing(8);
    h->addWidget(makeIconLabel(int(kind), int(role), 15), 0, Qt::AlignTop);
    // The first line says what failed; the lines under it are the service's
    // own words and the program's advice.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Splits at the first line break only. "Refused\nBad key\nCheck settings" gives the heading
    // "Refused" and a body of the other two lines; "Refused\n" gives no body, because the rest is
    // empty once trimmed.
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    QLabel* label = turncard_p::textLabel(nl < 0 ? text : text.left(nl), "TurnNoticeText", nullptr);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(label);
    const QString more = nl < 0 ? QString() : text.mid(nl + 1).trimmed();
    if (!more.isEmpty()) {
        QLabel* body = turncard_p::textLabel(more, "TurnNoticeMore", nullptr);
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(body);
    }
    AnswerText* raw = nullptr;
    if (!detail.isEmpty()) {
        // What the service sent, as it came: behind a toggle, for a closer look.
        QPushButton* toggle = makeAct(m_detailOpen ? tr("收起原始内容") : tr("显示原始内容"),
                                      int(m_detailOpen ? Kind::ChevronDown : Kind::ArrowRight));
        toggle->setObjectName(QStringLiteral("TurnDetailToggle"));
        raw = new AnswerText(AnswerText::Kind::Code);
        raw->setObjectName(QStringLiteral("TurnErrorDetail"));
        raw->setProperty("tvCode", true);
        raw->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        raw->setSource(detail);
        // The view is built even when collapsed. Its state lives in m_detailOpen on the card, not
        // in the widget, so it survives the rebuild that replaces this widget.
        raw->setVisible(m_detailOpen);
        connect(toggle, &QPushButton::clicked, this, [this] {
            m_detailOpen = !m_detailOpen;
            rebuildNotice();
        });
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(toggle);
        row->addStretch(1);
        texts->addLayout(row);
        texts->addWidget(raw);
    }
    h->addLayout(texts, 1);
    for (QPushButton* b : buttons)
        h->addWidget(b, 0, Qt::AlignTop);
    m_noticeLayout->addWidget(frame);
    m_noticeArea->show();
    m_noticeLayout->setContentsMargins(16, 0, 16, 8);
    refreshIcons();
}

// Values of 1 and below, including 0 and negatives, all read as one second. From 60 up the result
// is whole minutes with the remainder dropped: 59 gives 59 seconds, 90 gives 1 minute, 3600 gives
// 60 minutes.
QString TurnCard::armDurationText(int seconds)
{
    if (seconds <= 1)
        return tr("%1 秒").arg(1);
    if (seconds < 60)
        return tr("%1 秒").arg(seconds);
    return tr("%1 分钟").arg(seconds / 60);
}

// Marks the question as answered at once but rebuilds on the next turn of the event loop. The
// rebuild clears the layout that holds the clicked button, which must not happen while its click
// is still being delivered. With m_authAnswered set, rebuildProcess no longer places the box. The
// timer is bound to the card, so nothing runs if the card goes first.
void TurnCard::answerAuthBox()
{
    m_authAnswered = true;
    QTimer::singleShot(0, this, [this] {
        rebuildProcess();
        refreshHeader();
    });
}

// Builds the box without a parent; rebuildProcess takes it into the process layout. All three
// answers retire the box through answerAuthBox, and only the two grants emit a signal as well.
QWidget* TurnCard::makeAuthBox()
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("TurnAuth"));
    frame->setAttribute(Qt::WA_StyledBackground);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(12, 8, 12, 8);
    v->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(makeIconLabel(int(Kind::Hand), int(Role::Warning), 15));
    top->addWidget(turncard_p::textLabel(tr("AI 需要操作鼠标键盘的许可才能做这一步"), "TurnAuthTitle", nullptr), 1);
    v->addLayout(top);

    // Read once, so the description and the button name the same span. A later change of the
    // setting shows only when the box is built again.
    const QString duration = armDurationText(ConfigManager::instance().mcpAutomationArmDefaultSecs());
    // What the grant really covers here and how it is taken back.
    QLabel* desc = turncard_p::textLabel(
        tr("授权后 %1 内，这里的 AI 对话和外部 MCP 客户端都可以移动鼠标、点击和滚动（本机不能替它打字或切换窗口）。"
           "随时可以用输入栏的「允许操作电脑」按钮、主窗口的提示条或 MCP 页收回。")
            .arg(duration),
        "TurnAuthDesc", nullptr);
    desc->setWordWrap(true);
    v->addWidget(desc);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* allow = new QPushButton(tr("授权 %1 并继续").arg(duration));
    allow->setObjectName(QStringLiteral("TurnBtnPrimary"));
    ui::setControlId(allow, QStringLiteral("ai-allow-automation"));
    auto* always = new QPushButton(tr("一直允许"));
    always->setObjectName(QStringLiteral("TurnBtn"));
    ui::setControlId(always, QStringLiteral("ai-allow-automation-always"));
    always->setAccessibleDescription(tr("AI 控制鼠标键盘不再限时，直到你在 MCP 页关掉"));
    auto* deny = new QPushButton(tr("不允许"));
    deny->setObjectName(QStringLiteral("TurnLink"));
    ui::setControlId(deny, QStringLiteral("ai-deny-automation"));
    for (QPushButton* b : {allow, always, deny}) {
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
    }
    row->addStretch(1);
    v->addLayout(row);
    // The answer is recorded before the signal goes out, so a receiver that makes the card rebuild
    // at once does not get the box a second time. The argument false asks for the time-limited
    // grant, true for the unlimited one.
    connect(allow, &QPushButton::clicked, this, [this] {
        answerAuthBox();
        emit authorizeRequested(false);
    });
    connect(always, &QPushButton::clicked, this, [this, always] {
        // Unlimited and program-wide: asked once more before it is granted.
        const auto answer = TessaryMessageBox::confirm(
            always->window(), tr("一直允许操作电脑"),
            tr("一直允许后，这里的 AI 对话和所有外部 MCP 客户端都可以随时移动鼠标、点击和滚动，"
               "没有时间限制，程序重启后仍然有效，直到你在 MCP 页或用「允许操作电脑」按钮关掉。确定吗？"),
            tr("一直允许"), tr("取消"));
        // Cancelling returns before answerAuthBox, so the box stays and the user can still pick
        // another answer.
        if (answer != TessaryMessageBox::Result::Yes)
            return;
        answerAuthBox();
        emit authorizeRequested(true);
    });
    // Refusing emits nothing: the box goes away and the step keeps its refused state.
    connect(deny, &QPushButton::clicked, this, [this] { answerAuthBox(); });

    auto* wrap = new QWidget;
    auto* wh = new QHBoxLayout(wrap);
    // The left margin of 11 matches the x at which StepRail paints its line, so the box starts on
    // the rail just as the step details do.
    wh->setContentsMargins(11, 4, 0, 8);
    wh->addWidget(frame);
    return wrap;
}

}  // namespace tessary
