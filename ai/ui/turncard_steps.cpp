// The turn card's process body: rounds with their narration, one row per
// tool step on a painted rail, and the detail of each open step with its
// arguments, result, images and their actions.

#include "ai/ui/turncard.h"
#include "ai/ui/turncard_p.h"

#include "platform/clipboardservice.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/plaintext.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace tessary {

using Kind = IconFactory::Kind;
using ui::Role;

// Kind and role come in as plain ints and are cast back in paintEvent. The fixed width of 22 puts
// the rail's centre at x = 11, on which the painted coordinates rely.
StepRail::StepRail(int kind, int role, bool last, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_role(role), m_last(last)
{
    setFixedWidth(22);
}

StepRail::~StepRail() = default;

// The order matters: the line goes first, the disc covers it, and the icon lands on the disc. The
// disc spans x 2.5 to 19.5 and y 6 to 23, so its centre is at 11, 14.5; the 15-pixel icon at 4, 7
// sits within half a pixel of that.
void StepRail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ui::c(Role::Border), 1));
    // On the last row the line stops at y = 14, hidden behind the disc, so no tail hangs below it.
    // Other rows draw it to their bottom edge, towards the next row.
    p.drawLine(QPointF(11, 0), QPointF(11, m_last ? 14 : height()));
    p.setPen(Qt::NoPen);
    p.setBrush(ui::c(Role::SurfaceSunken));
    p.drawEllipse(QRectF(2.5, 6, 17, 17));
    const QIcon icon = IconFactory::make(Kind(m_kind), ui::c(Role(m_role)), 15);
    p.drawPixmap(4, 7, icon.pixmap(15, 15, QIcon::Normal, QIcon::Off));
}

// Returns the first step with this id, or null. The pointer leads into m_record itself, so edits
// through it change the card's data, and it must not be kept once rounds or steps are added,
// removed or replaced.
AiToolStep* TurnCard::findStep(const QString& id)
{
    for (AiTurnRound& round : m_record.rounds)
        for (AiToolStep& step : round.steps)
            if (step.id == id)
                return &step;
    return nullptr;
}

// Throws away all rows and builds them again from m_record. What the user opened is kept apart in
// m_openSteps by step id, so open details come back after each rebuild. Because it clears the
// widgets, handlers of clicks inside the body call it through a zero timer.
void TurnCard::rebuildProcess()
{
    clearLayout(m_procBodyLayout);
    if (m_legacy || m_record.toolCount() < 1) {
        m_process->hide();
        return;
    }
    m_process->show();
    // The permission question belongs only to the newest card, once its turn has stopped running
    // and while it is unanswered.
    const bool authDue = m_latest && !m_authAnswered && !isRunning();
    // One answer serves the whole turn, so only the first step refused for automation gets the
    // box. With such refusals in rounds 1 and 3, it appears under the one in round 1.
    bool authPlaced = false;
    for (int i = 0; i < m_record.rounds.size(); ++i) {
        const AiTurnRound& round = m_record.rounds.at(i);
        // A round without tools gets no heading and its text is not shown here, but it still
        // counts. If only rounds 1 and 3 used tools, the headings read 1 and 3, not 1 and 2.
        if (round.steps.isEmpty())
            continue;
        QString title = tr("第 %1 轮").arg(i + 1);
        if (round.steps.size() > 1)
            title += tr(" · 本轮 %1 个工具，依次执行").arg(round.steps.size());
        m_procBodyLayout->addWidget(turncard_p::textLabel(title, "TurnRound", nullptr));
        const QString narration = round.text.trimmed();
        if (!narration.isEmpty()) {
            QLabel* narr = turncard_p::textLabel(narration, "TurnNarr", nullptr);
            narr->setWordWrap(true);
            narr->setTextInteractionFlags(Qt::TextSelectableByMouse);
            narr->setContentsMargins(26, 2, 0, 2);
            m_procBodyLayout->addWidget(narr);
        }
        for (const AiToolStep& step : round.steps) {
            m_procBodyLayout->addWidget(makeStepRow(step));
            if (m_openSteps.contains(step.id))
                m_procBodyLayout->addWidget(makeStepDetail(step));
            if (authDue && !authPlaced && step.gate == QLatin1String("automation")) {
                m_procBodyLayout->addWidget(makeAuthBox());
                authPlaced = true;
            }
        }
    }
    refreshProcessBar();
}

// Builds one clickable line: rail, tool name, clipped arguments, thumbnail, result and duration.
// The row has no handler of its own; the installed event filter and the id property let
// eventFilter tell which step to open or close.
QWidget* TurnCard::makeStepRow(const AiToolStep& step)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("TurnStepRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setCursor(Qt::PointingHandCursor);
    // eventFilter reads this property back and treats an empty string as not a step row, so a step
    // needs a non-empty id to be opened.
    row->setProperty("tvTurnStepId", step.id);
    row->installEventFilter(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 8, 0);
    h->setSpacing(8);

    // These defaults are the look of a running step, which is why the Running case below changes
    // nothing.
    Kind kind = Kind::Refresh;
    Role role = Role::BrandBright;
    switch (step.state) {
    case AiToolStep::State::Ok: kind = Kind::CircleCheck; role = Role::Success; break;
    case AiToolStep::State::Error: kind = Kind::Close; role = Role::Danger; break;
    case AiToolStep::State::Denied: kind = Kind::Shield; role = Role::Warning; break;
    case AiToolStep::State::Running: break;
    }
    bool last = false;
    // Both lists are checked first because last() must not be called on an empty QList.
    if (!m_record.rounds.isEmpty() && !m_record.rounds.last().steps.isEmpty())
        last = m_record.rounds.last().steps.last().id == step.id;
    h->addWidget(new StepRail(int(kind), int(role), last));

    const bool failed = step.state == AiToolStep::State::Error;
    h->addWidget(turncard_p::textLabel(step.name, failed ? "TurnToolNameErr" : "TurnToolName", nullptr));
    // Tools called without arguments carry an empty string or "{}", and neither is worth a label.
    // makeStepDetail uses the same test, so row and detail agree.
    if (!step.args.isEmpty() && step.args != QLatin1String("{}"))
        h->addWidget(turncard_p::textLabel(clipLine(step.args, 48), "TurnArg", nullptr));
    if (!step.shots.isEmpty()) {
        const QPixmap pix = shotPixmap(step.shots.first());
        if (!pix.isNull()) {
            auto* thumb = new QLabel;
            thumb->setObjectName(QStringLiteral("TurnThumb"));
            // Scales until the picture covers 36 by 22, then cuts from the top left. A 1920 by
            // 1080 shot becomes 39 by 22 and loses 3 pixels on the right; a 1080 by 1920 one
            // becomes 36 by 64 and keeps its top 22 lines.
            thumb->setPixmap(pix.scaled(36, 22, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                 .copy(0, 0, 36, 22));
            h->addWidget(thumb);
        }
    }
    QString res;
    const char* resName = "TurnStepRes";
    switch (step.state) {
    case AiToolStep::State::Running:
        res = tr("执行中…");
        resName = "TurnStepResRun";
        break;
    case AiToolStep::State::Ok: res = clipLine(step.resultHeadline(), 90); break;
    case AiToolStep::State::Error:
        res = clipLine(step.resultHeadline(), 90);
        resName = "TurnStepResErr";
        break;
    case AiToolStep::State::Denied:
        resName = "TurnStepResWait";
        res = turncard_p::deniedText(step.gate);
        break;
    }
    QLabel* resLabel = turncard_p::textLabel(res, resName, nullptr);
    // With its size hint ignored, a long result cannot push the row wider than the card; the label
    // takes the space left over, but at least 40 pixels.
    resLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    resLabel->setMinimumWidth(40);
    h->addWidget(resLabel, 1);
    // A running step has no final duration yet, so it gets no label. A finished one whose time is
    // 0 shows a dash instead.
    if (step.state != AiToolStep::State::Running)
        h->addWidget(turncard_p::textLabel(step.ms > 0 ? fmtMs(step.ms) : QString(QChar(0x2014)), "TurnDur", nullptr));
    return row;
}

// Adds a heading with its copy button and, below it, the text. Only the preview is shortened: the
// button holds its own copy of the full body.
void TurnCard::addDetailSection(QVBoxLayout* layout, const QString& title, const QString& body, bool error)
{
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(turncard_p::textLabel(title, "TurnDetailLabel", nullptr));
    head->addStretch(1);
    auto* copy = new QPushButton(tr("复制"));
    copy->setObjectName(QStringLiteral("TurnLink"));
    copy->setCursor(Qt::PointingHandCursor);
    // The button is both sender and context, so the connection and the captured body go away with
    // it when the detail is rebuilt. The tooltip depends on whether the clipboard took the text.
    connect(copy, &QPushButton::clicked, copy, [copy, body] {
        const bool held = ClipboardService::instance().setTextHeld(body);
        QToolTip::showText(copy->mapToGlobal(QPoint(0, copy->height())),
                           held ? tr("已复制") : ClipboardService::refusedText(), copy);
    });
    head->addWidget(copy);
    layout->addLayout(head);

    const QStringList lines = body.split(QLatin1Char('\n'));
    QString shown = body;
    // Up to 20 lines are shown whole. A body of 25 shows the first 20 and a note that 5 more
    // remain.
    if (lines.size() > 20)
        shown = lines.mid(0, 20).join(QLatin1Char('\n')) +
                tr("\n… 还有 %1 行，点「复制」拿到完整内容").arg(lines.size() - 20);
    QLabel* pre = turncard_p::textLabel(shown, error ? "TurnDetailPreErr" : "TurnDetailPre", nullptr);
    pre->setWordWrap(true);
    pre->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(pre);
}

// Builds the opened part of a step without a parent, for rebuildProcess to place right under the
// row. Arguments come first, then the result, the settings button for some refusals, and the
// images.
QWidget* TurnCard::makeStepDetail(const AiToolStep& step)
{
    auto* wrap = new QWidget;
    auto* wh = new QHBoxLayout(wrap);
    wh->setContentsMargins(11, 0, 0, 4);
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("TurnDetail"));
    wh->addWidget(frame);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(12, 4, 12, 8);
    v->setSpacing(4);
    if (!step.args.isEmpty() && step.args != QLatin1String("{}"))
        addDetailSection(v, tr("参数"), step.args, false);
    if (step.state != AiToolStep::State::Running) {
        // A refused step gets the error heading because it is not Ok, but the error styling is
        // kept for the Error state alone.
        const bool ok = step.state == AiToolStep::State::Ok;
        addDetailSection(v, ok ? tr("结果") : tr("错误"), step.result, step.state == AiToolStep::State::Error);
    }
    // A refusal for automation is left out because makeAuthBox handles that permission in place.
    // Any other refusal, even one with an empty gate, gets the button to the settings page.
    if (step.state == AiToolStep::State::Denied && step.gate != QLatin1String("automation")) {
        auto* row = new QHBoxLayout;
        QPushButton* mcp = makeAct(tr("去 MCP 页开启"), int(Kind::Sliders));
        connect(mcp, &QPushButton::clicked, this, &TurnCard::mcpSettingsRequested);
        row->addWidget(mcp);
        row->addStretch(1);
        v->addLayout(row);
    }
    for (qint64 id : step.shots) {
        // An image that can't be loaded is skipped together with its buttons, so they never act on
        // an empty picture.
        const QPixmap pix = shotPixmap(id);
        if (pix.isNull())
            continue;
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* thumb = new QLabel;
        thumb->setObjectName(QStringLiteral("TurnThumb"));
        // Only shrinks: 1920 by 1080 becomes 240 by 135, while a picture 200 wide keeps its size.
        // The buttons below capture pix itself, so they copy, edit and preview the unscaled image.
        thumb->setPixmap(pix.width() > 240 ? pix.scaledToWidth(240, Qt::SmoothTransformation) : pix);
        row->addWidget(thumb, 0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(4);
        QPushButton* copy = makeAct(tr("复制"), int(Kind::Copy));
        connect(copy, &QPushButton::clicked, this, [pix] { ClipboardService::instance().setImage(pix); });
        QPushButton* edit = makeAct(tr("编辑"), int(Kind::Pencil));
        connect(edit, &QPushButton::clicked, this, [this, pix] { emit editImageRequested(pix); });
        QPushButton* preview = makeAct(tr("预览"), int(Kind::Eye));
        connect(preview, &QPushButton::clicked, this, [this, pix] { emit previewImageRequested(pix); });
        col->addWidget(copy);
        col->addWidget(edit);
        col->addWidget(preview);
        col->addStretch(1);
        row->addLayout(col);
        row->addStretch(1);
        v->addLayout(row);
    }
    return wrap;
}

// Serves the process bar and the step rows, told apart by the properties set on them. Only a left
// button release is handled, and it is consumed; everything else goes on to QFrame.
bool TurnCard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched->property("tvTurnProcBar").toBool()) {
            setProcessExpanded(!m_processOpen);
            return true;
        }
        const QString id = watched->property("tvTurnStepId").toString();
        if (!id.isEmpty()) {
            // remove() reports whether the id was in the set, so a single call closes an open step
            // or shows that it has to be opened.
            if (!m_openSteps.remove(id))
                m_openSteps.insert(id);
            // The rebuild destroys the row whose event is still being handled here, so it waits
            // until this handler has returned.
            QTimer::singleShot(0, this, [this] {
                rebuildProcess();
                refreshIcons();
            });
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace tessary
