// The turn card: record copy, lifecycle, header, process bar, footer and the
// icons. The steps, the answer and the notices have files of their own.

#include "ai/ui/turncard.h"
#include "ai/ui/turncard_p.h"

#include "history/storageservice.h"
#include "platform/clipboardservice.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/plaintext.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

using Kind = IconFactory::Kind;
using ui::Role;

using turncard_p::repolish;
using turncard_p::textLabel;



}  // namespace

// The object name is what the style sheets and the look-ups for tests find the label by. The
// parent may be null when a layout is about to adopt the label.
QLabel* turncard_p::textLabel(const QString& text, const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    ui::setPlainText(label, text);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

// Qt matches property selectors when a widget is polished, so a changed "state" property has no
// visible effect until this has run.
void turncard_p::repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
}

// Picks the form by size: 850 gives "850ms", 1500 gives "1.5s", and from one minute on a clock is
// shown, with hours only when there are some.
QString fmtMs(qint64 ms)
{
    if (ms < 1000)
        return QStringLiteral("%1ms").arg(ms);
    if (ms < 60000)
        return QStringLiteral("%1s").arg(double(ms) / 1000.0, 0, 'f', 1);
    // For 3725000 ms, s is 3725, h is 1, m is 125 / 60 = 2 and sec is 5, which reads "1:02:05".
    // Without hours the minutes are padded too: 61000 ms reads "01:01".
    const qint64 s = ms / 1000;
    const qint64 h = s / 3600;
    const qint64 m = (s - 3600 * h) / 60;
    const qint64 sec = s % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0'));
}

// Thousands are the largest unit: 999 stays "999", 1500 becomes "1.5k" and 1234567 becomes
// "1234.6k".
QString fmtTokens(int count)
{
    if (count < 1000)
        return QString::number(count);
    return QStringLiteral("%1k").arg(double(count) / 1000.0, 0, 'f', 1);
}

// Makes one line of the text and cuts it to maxChars UTF-16 units. The ellipsis comes on top, so
// "abcdef" cut to 4 gives "abcd…", five long. A negative limit means no cut.
QString clipLine(const QString& text, int maxChars)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (maxChars >= 0 && line.size() > maxChars) {
        qsizetype keep = maxChars;
        // Never keep half of a character outside the basic plane.
        if (keep > 0 && line.at(keep - 1).isHighSurrogate())
            --keep;
        return line.left(keep) + QChar(0x2026);
    }
    return line;
}

TurnCard::TurnCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TurnCard"));
    setAttribute(Qt::WA_StyledBackground);
    // Comes first, because the refresh functions that the timers and the theme call write into
    // these widgets.
    buildSkeleton();
    m_tick = new QTimer(this);
    // Moves the elapsed time in the header; runs from start() until the turn ends.
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &TurnCard::refreshHeader);
    m_liveTimer = new QTimer(this);
    // Single shot, and appendText() starts it only when idle. The wait thus counts from the first
    // text not yet shown, and a steady stream cannot keep pushing the refresh back.
    m_liveTimer->setSingleShot(true);
    m_liveTimer->setInterval(kLiveRefreshMs);
    connect(m_liveTimer, &QTimer::timeout, this, &TurnCard::flushLive);
    // Icons are pixmaps with their colour painted in, so a new style sheet alone would leave them
    // in the old theme's colours.
    ui::subscribeTheme(this, [this] { refreshIcons(); });
}

TurnCard::~TurnCard() = default;

// Only notes the kind, colour role and size as properties; the label stays blank until
// refreshIcons() draws it. It has no parent yet, so the caller must put it into a layout.
QLabel* TurnCard::makeIconLabel(int kind, int role, int px)
{
    auto* label = new QLabel;
    label->setProperty("tvTurnIconKind", kind);
    label->setProperty("tvTurnIconRole", role);
    label->setProperty("tvTurnIconPx", px);
    label->setFixedSize(px, px);
    return label;
}

// Builds the lasting frame of the card once: head, process, answer, notices and footer, from top
// to bottom. Later rebuilds exchange what is inside these areas and leave the areas themselves in
// place.
void TurnCard::buildSkeleton()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_head = new QFrame(this);
    m_head->setObjectName(QStringLiteral("TurnHead"));
    auto* head = new QHBoxLayout(m_head);
    head->setContentsMargins(16, 8, 16, 8);
    head->setSpacing(8);
    m_avatar = makeIconLabel(int(Kind::Sparkles), int(Role::Ai), 14);
    m_avatar->setObjectName(QStringLiteral("TurnAvatar"));
    // Widens the label that makeIconLabel() fixed at 14; the icon is still drawn at 14, centred in
    // the larger square.
    m_avatar->setFixedSize(24, 24);
    m_avatar->setAlignment(Qt::AlignCenter);
    head->addWidget(m_avatar);
    m_who = textLabel(QStringLiteral("Tessary AI"), "TurnWho", nullptr);
    head->addWidget(m_who);
    m_model = textLabel(QString(), "TurnModel", nullptr);
    head->addWidget(m_model);
    m_pill = textLabel(QString(), "TurnPill", nullptr);
    head->addWidget(m_pill);
    m_warnPill = textLabel(QString(), "TurnPill", nullptr);
    // Unlike the status pill beside it, this one keeps a single state; refreshHeader() changes
    // only its text and visibility.
    m_warnPill->setProperty("state", QStringLiteral("mute"));
    head->addWidget(m_warnPill);
    head->addStretch(1);
    m_stats = textLabel(QString(), "TurnStats", nullptr);
    head->addWidget(m_stats);
    m_stop = new QPushButton(tr("停止"));
    m_stop->setObjectName(QStringLiteral("TurnStop"));
    m_stop->setCursor(Qt::PointingHandCursor);
    m_stop->setProperty("tvTurnIconKind", int(Kind::Stop));
    m_stop->setProperty("tvTurnIconRole", int(Role::Danger));
    m_stop->setProperty("tvTurnIconPx", 12);
    // Just a request: the card keeps showing a running turn until finish() brings the end.
    connect(m_stop, &QPushButton::clicked, this, &TurnCard::stopRequested);
    head->addWidget(m_stop);
    root->addWidget(m_head);

    m_process = new QFrame(this);
    m_process->setObjectName(QStringLiteral("TurnProcess"));
    m_process->setAttribute(Qt::WA_StyledBackground);
    auto* proc = new QVBoxLayout(m_process);
    proc->setContentsMargins(0, 0, 0, 0);
    proc->setSpacing(0);
    m_procBar = new QWidget(m_process);
    m_procBar->setObjectName(QStringLiteral("TurnProcBar"));
    m_procBar->setAttribute(Qt::WA_StyledBackground);
    m_procBar->setCursor(Qt::PointingHandCursor);
    m_procBar->setProperty("tvTurnProcBar", true);
    // A plain widget has no clicked signal, so the bar's mouse events are taken through the card's
    // event filter.
    m_procBar->installEventFilter(this);
    auto* bar = new QHBoxLayout(m_procBar);
    bar->setContentsMargins(16, 8, 16, 8);
    bar->setSpacing(8);
    m_chevron = makeIconLabel(int(Kind::ChevronDown), int(Role::TextSecondary), 14);
    bar->addWidget(m_chevron);
    bar->addWidget(textLabel(tr("执行过程"), "TurnProcTitle", nullptr));
    m_procSum = textLabel(QString(), "TurnProcSum", nullptr);
    bar->addWidget(m_procSum);
    m_procChips = new QWidget;
    m_procChips->setObjectName(QStringLiteral("TurnProcChips"));
    m_chipLayout = new QHBoxLayout(m_procChips);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(4);
    m_chipLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Long tool names must not widen the card past the message column: the
    // strip takes the free space of the bar and cuts its chips off there.
    m_procChips->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(m_procChips, 1);
    m_procHint = textLabel(QString(), "TurnProcHint", nullptr);
    bar->addWidget(m_procHint);
    proc->addWidget(m_procBar);
    m_procBody = new QWidget(m_process);
    m_procBodyLayout = new QVBoxLayout(m_procBody);
    m_procBodyLayout->setContentsMargins(16, 0, 16, 12);
    m_procBodyLayout->setSpacing(0);
    proc->addWidget(m_procBody);
    // The process area starts out hidden, as there is no step to show yet.
    m_process->hide();
    root->addWidget(m_process);

    m_answerArea = new QWidget(this);
    auto* answerFrame = new QVBoxLayout(m_answerArea);
    answerFrame->setContentsMargins(16, 12, 16, 8);
    answerFrame->setSpacing(0);
    // Makes the first answer container; it needs the layout of the answer area, set up just above.
    clearAnswer();
    root->addWidget(m_answerArea);

    m_noticeArea = new QWidget(this);
    m_noticeLayout = new QVBoxLayout(m_noticeArea);
    m_noticeLayout->setContentsMargins(16, 0, 16, 0);
    m_noticeLayout->setSpacing(4);
    root->addWidget(m_noticeArea);

    m_footer = new QFrame(this);
    m_footer->setObjectName(QStringLiteral("TurnFoot"));
    m_footerLayout = new QHBoxLayout(m_footer);
    m_footerLayout->setContentsMargins(12, 4, 12, 4);
    m_footerLayout->setSpacing(2);
    root->addWidget(m_footer);

    // These three have nothing to show before a turn exists; refreshHeader() turns them on when
    // they do.
    m_stop->hide();
    m_warnPill->hide();
    m_model->hide();
}

// Leaves an empty container in place of the old one. Pointers to earlier pieces must not be used
// after this, as those pieces go with the old container on a later pass of the event loop.
void TurnCard::clearAnswer()
{
    // The pieces go in one container, dropped whole and hidden at once:
    // taking hundreds of pieces out of the window one by one would restyle
    // each of them on the way.
    if (m_answerBody) {
        m_answerArea->layout()->removeWidget(m_answerBody);
        m_answerBody->hide();
        m_answerBody->deleteLater();
    }
    m_answerBody = new QWidget(m_answerArea);
    m_answerLayout = new QVBoxLayout(m_answerBody);
    m_answerLayout->setContentsMargins(0, 0, 0, 0);
    m_answerLayout->setSpacing(0);
    m_answerArea->layout()->addWidget(m_answerBody);
}

// Empties a layout but keeps the layout itself, which can be filled again at once. Nested layouts
// are emptied too and then deleted. A null layout is accepted.
void TurnCard::clearLayout(QLayout* layout)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the card at once, so nothing finds it before it goes.
            w->hide();
            w->setParent(nullptr);
            // A rebuild may be set off by a click on one of these very widgets, so the deletion
            // waits until the event loop is back in charge.
            w->deleteLater();
        }
        // For a nested layout the item is the layout itself, so its widgets must be out before the
        // delete below.
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

// Adds a round if there is none, so text or a step that comes before beginRound() still has a
// place. The reference goes stale once another round is appended.
AiTurnRound& TurnCard::lastRound()
{
    if (m_record.rounds.isEmpty())
        m_record.rounds.append(AiTurnRound());
    return m_record.rounds.last();
}


// Puts the card back to the state of a new turn, so one card can be started again. Nothing here
// sets the end: it relies on a fresh record counting as running. The choice to fold or unfold the
// process is forgotten as well.
void TurnCard::start(const QString& model)
{
    m_record = AiTurnRecord();
    m_record.model = model;
    m_legacy = false;
    m_userSet = false;
    m_authAnswered = false;
    m_processOpen = true;
    m_openSteps.clear();
    m_retryNote.clear();
    m_detailOpen = false;
    m_started = true;
    // Used for the running clock only; a finished turn shows the duration in its record.
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    m_tick->start();
    refreshHeader();
    rebuildBody();
}

void TurnCard::beginRound(int /*round*/)
{
    m_record.rounds.append(AiTurnRound());
    // Makes the next flushLive() begin a new answer, so the live area shows the text of the latest
    // round and not all rounds in a row.
    m_liveAnswer = nullptr;
    refreshHeader();
}

// Adds to the record at once and leaves the drawing to the live timer.
void TurnCard::appendText(const QString& delta)
{
    AiTurnRound& round = lastRound();
    round.text += delta;
    // The first real text shows that the service answers again, so the retry notice goes. An empty
    // piece proves nothing and leaves it.
    if (!delta.isEmpty() && !m_retryNote.isEmpty()) {
        m_retryNote.clear();
        rebuildNotice();
    }
    // Text in a round that already has steps is kept in the record but is not part of the live
    // answer; flushLive() makes the same test.
    if (!round.steps.isEmpty())
        return;
    // Only the text is kept here; the pieces catch up on the next refresh,
    // so a service that sends as fast as the network allows costs the
    // window one layout per refresh, not one per piece of text.
    if (!m_liveTimer->isActive())
        m_liveTimer->start();
}

// Shows the text received so far, as plain text in pieces. All pieces but the last are closed and
// not touched again; m_liveFrozen counts the characters they hold.
void TurnCard::flushLive()
{
    // The timer may still be pending when a step starts or a new round begins, so the state is
    // checked again here.
    if (m_record.end != AiTurnEnd::Running || m_record.rounds.isEmpty() ||
        !m_record.rounds.last().steps.isEmpty())
        return;
    const QString& text = m_record.rounds.last().text;
    if (!m_liveAnswer) {
        clearAnswer();
        m_answerArea->show();
        m_liveFrozen = 0;
        m_liveAnswer = addAnswerPiece(AnswerText::Kind::Plain, QString());
    }
    // A long answer grows in pieces: each refresh lays out the last piece
    // only, not the whole text again.
    while (text.size() - m_liveFrozen > kLiveChunkChars) {
        // With a limit of 2000, take a text of 5000 characters and cuts of 2000 and 1900. The
        // closed pieces hold 0 to 1999 and 2000 to 3899, m_liveFrozen is 3900, and the remaining
        // 1100 go to the open piece. The loop ends only if each cut is longer than zero.
        const int n = markdown::pieceLength(text, m_liveFrozen, kLiveChunkChars);
        m_liveAnswer->setSource(text.mid(m_liveFrozen, n));
        m_liveFrozen += n;
        m_liveAnswer = addAnswerPiece(AnswerText::Kind::Plain, QString());
    }
    // Replaces the whole source of the open piece; the loop above has left no more than
    // kLiveChunkChars for it.
    m_liveAnswer->setSource(text.mid(m_liveFrozen));
}

// Keeps the note as a member so that later rebuilds of the notice area can still find it; new
// text, start() or finish() clears it. A status of zero or less stands for a connection that gave
// no HTTP answer.
void TurnCard::noteRetryWait(int waitMs, int httpStatus, bool serverAsked)
{
    // Rounds up, so the wait is not shown shorter than it is: 1 ms gives 1 second, 1500 ms gives 2
    // and 2000 ms stays 2.
    const QString seconds = QString::number((waitMs + 999) / 1000);
    const QString status = httpStatus > 0 ? QStringLiteral("HTTP %1").arg(httpStatus) : tr("连接失败");
    m_retryNote = serverAsked ? tr("服务暂时不能应答（%1），按它的要求 %2 秒后重试…").arg(status, seconds)
                              : tr("服务暂时不能应答（%1），%2 秒后自动重试…").arg(status, seconds);
    rebuildNotice();
}

// From here on the round counts as a tool round: appendText() and flushLive() pass over it, and
// the next live answer can only come from a later round. The step has to be in the record before
// the rebuilds read it.
void TurnCard::stepStarted(const AiToolStep& step)
{
    lastRound().steps.append(step);
    m_liveAnswer = nullptr;
    rebuildProcess();
    rebuildAnswer();
    refreshHeader();
}

void TurnCard::stepFinished(const AiToolStep& step)
{
    // The stored step is replaced as a whole, so the caller must pass a complete one and not just
    // what changed. An unknown id leaves the record as it is.
    if (AiToolStep* mine = findStep(step.id))
        *mine = step;
    rebuildProcess();
    refreshHeader();
}

// Notes where a shot's image lies; shotPixmap() asks this map before it asks the storage. Ids
// below 1 and empty paths are dropped.
void TurnCard::stepImage(qint64 shotId, const QString& path)
{
    if (shotId <= 0 || path.isEmpty())
        return;
    m_shotPaths.insert(shotId, path);
    rebuildProcess();
}

// Ends a live turn, and by way of setRecord() also shows a stored one. The header is brought up to
// date at once, while the body may follow a little later.
void TurnCard::finish(const AiTurnRecord& record)
{
    m_tick->stop();
    m_liveTimer->stop();
    m_retryNote.clear();
    m_started = true;
    // Copied field by field, so a field added to the record must be added here too, or the card
    // will not see it.
    m_record.end = record.end;
    m_record.error = record.error;
    m_record.errorDetail = record.errorDetail;
    m_record.model = record.model;
    m_record.ms = record.ms;
    m_record.inputTokens = record.inputTokens;
    m_record.outputTokens = record.outputTokens;
    m_record.rounds = record.rounds;
    m_liveAnswer = nullptr;
    // A choice the user made during this turn outweighs the record's own rule.
    if (!m_userSet)
        m_processOpen = record.keepsProcessOpen();
    refreshHeader();
    // A long answer is rendered on the next pass of the event loop: whoever
    // finished the turn (storing it, say) has had its turn by then, and the
    // window one frame in between. Until then the streamed text stays.
    if (m_record.answerText().size() > kDeferredRenderChars) {
        // The flag keeps it to one queued rebuild. rebuildBody() clears it, so if something
        // rebuilds the card earlier, the queued call finds nothing to do. With the card as its
        // context, the call is dropped if the card is destroyed first.
        if (!m_renderPending) {
            m_renderPending = true;
            QTimer::singleShot(0, this, [this] {
                if (m_renderPending)
                    rebuildBody();
            });
        }
        return;
    }
    rebuildBody();
}

void TurnCard::setRecord(const AiTurnRecord& record)
{
    // Must be cleared before finish(), whose header refresh already reads it.
    m_legacy = false;
    finish(record);
}

// Wraps bare text in a completed turn of one round, so the normal rebuilds can draw it. The legacy
// flag then keeps the header from showing statistics and a status that such text does not have.
void TurnCard::setLegacyText(const QString& text)
{
    m_tick->stop();
    m_started = true;
    m_legacy = true;
    m_record = AiTurnRecord();
    m_record.end = AiTurnEnd::Completed;
    AiTurnRound round;
    round.text = text;
    m_record.rounds.append(round);
    m_liveAnswer = nullptr;
    refreshHeader();
    rebuildBody();
}

// Being the latest decides, among other things, whether the footer offers to generate again. A
// running card only stores the flag, because finish() rebuilds these parts anyway.
void TurnCard::setIsLatest(bool latest)
{
    if (latest == m_latest)
        return;
    m_latest = latest;
    if (m_record.end != AiTurnEnd::Running) {
        rebuildProcess();
        rebuildNotice();
        rebuildFooter();
        // The rebuilt parts hold icons that are still only properties and have to be drawn.
        refreshIcons();
    }
}

void TurnCard::setProcessExpanded(bool expanded)
{
    m_processOpen = expanded;
    // Marks the choice as the user's, so finish() does not fold or unfold the process again. It
    // lasts until the next start().
    m_userSet = true;
    refreshProcessBar();
}

// The legacy test comes first, because such a card's record says completed.
QString TurnCard::statusText() const
{
    if (m_legacy)
        return tr("旧版记录");
    switch (m_record.end) {
    case AiTurnEnd::Running:
        // While running, one unfinished step in any round is enough to report a tool call. The
        // number shown is the count of rounds so far, which is the current round.
        for (const AiTurnRound& round : m_record.rounds)
            for (const AiToolStep& step : round.steps)
                if (step.state == AiToolStep::State::Running)
                    return tr("调用工具 · 第 %1 轮").arg(m_record.rounds.size());
        return tr("思考中");
    case AiTurnEnd::Completed: return tr("已完成");
    case AiTurnEnd::Stopped: return tr("已停止");
    case AiTurnEnd::Truncated: return tr("输出被截断");
    case AiTurnEnd::LoopLimit: return tr("达到批次上限，已暂停");
    case AiTurnEnd::Stuck: return tr("原地打转，已暂停");
    case AiTurnEnd::Error: return tr("请求失败");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // warns about unhandled values can point to an end added later.
    return QString();
}

// Brings the head up to date from m_record alone. The tick calls it once a second during a turn,
// so it sets texts and visibility and rebuilds no widgets.
void TurnCard::refreshHeader()
{
    // A label shows either text or a pixmap, so the pill gets its icon as a character. A kind
    // chosen below needs an entry here, or the pill starts with a null character.
    static const QHash<int, QChar> kGlyph = {
        {int(Kind::Refresh), QChar(0x27F3)}, {int(Kind::Check), QChar(0x2713)},
        {int(Kind::Stop), QChar(0x25A0)},    {int(Kind::Crop), QChar(0x2702)},
        {int(Kind::Pause), QChar(0x2016)},   {int(Kind::TriangleAlert), QChar(0x26A0)},
        {int(Kind::Close), QChar(0x2717)},   {int(Kind::Clock), QChar(0x25CB)},
    };
    const bool running = m_record.end == AiTurnEnd::Running;
    QString state;
    Kind kind = Kind::Refresh;
    if (m_legacy) {
        state = QStringLiteral("mute");
        kind = Kind::Clock;
    } else {
        switch (m_record.end) {
        case AiTurnEnd::Running: state = QStringLiteral("run"); kind = Kind::Refresh; break;
        case AiTurnEnd::Completed: state = QStringLiteral("ok"); kind = Kind::Check; break;
        case AiTurnEnd::Stopped: state = QStringLiteral("mute"); kind = Kind::Stop; break;
        case AiTurnEnd::Truncated: state = QStringLiteral("wait"); kind = Kind::Crop; break;
        case AiTurnEnd::LoopLimit: state = QStringLiteral("wait"); kind = Kind::Pause; break;
        case AiTurnEnd::Stuck: state = QStringLiteral("wait"); kind = Kind::TriangleAlert; break;
        case AiTurnEnd::Error: state = QStringLiteral("err"); kind = Kind::Close; break;
        }
    }
    ui::setPlainText(m_pill, QString(kGlyph.value(int(kind))) + QLatin1Char(' ') + statusText());
    m_pill->setProperty("state", state);
    repolish(m_pill);

    QString cardState;
    bool gated = false;
    // Looks for a step held back by the automation gate, but only on the latest card, after the
    // turn has ended and while the question is unanswered. Such a turn that ended as stopped shows
    // "waiting"; once it is answered, the state goes back to empty.
    if (m_latest && !m_authAnswered && !running) {
        for (const AiTurnRound& round : m_record.rounds)
            for (const AiToolStep& step : round.steps)
                if (step.gate == QLatin1String("automation"))
                    gated = true;
    }
    if (gated)
        cardState = m_record.end == AiTurnEnd::Error ? QStringLiteral("error") : QStringLiteral("waiting");
    else if (running)
        cardState = QStringLiteral("running");
    else if (m_record.end == AiTurnEnd::Error)
        cardState = QStringLiteral("error");
    // Compared first, so the tick does not restyle the whole card once a second for nothing.
    if (property("state").toString() != cardState) {
        setProperty("state", cardState);
        repolish(this);
    }

    QString warn;
    // A failed turn already says so in its status pill. Otherwise one warning is shown, and
    // refusals outrank failures: one denied and two failed steps give the text for the denied one
    // only.
    if (!running && m_record.end != AiTurnEnd::Error) {
        const int denied = m_record.countSteps(AiToolStep::State::Denied);
        const int failed = m_record.countSteps(AiToolStep::State::Error);
        if (denied > 0)
            warn = QStringLiteral("⚠ ") + tr("%n 步未获许可", nullptr, denied);
        else if (failed > 0)
            warn = QStringLiteral("⚠ ") + tr("%n 步失败", nullptr, failed);
    }
    ui::setPlainText(m_warnPill, warn);
    m_warnPill->setVisible(!warn.isEmpty());

    ui::setPlainText(m_model, m_record.model);
    m_model->setVisible(!m_record.model.isEmpty());

    // A turn of 3 rounds with 4 tool calls, 12345 ms and 1500 tokens in and 800 out reads "3 轮 · 4
    // 次工具 · 12.3s · 1.5k↑ 800↓". Parts with nothing to tell are left out, and the rounds appear
    // only if there are several and tools were used.
    QStringList parts;
    if (!m_legacy) {
        const int rounds = int(m_record.rounds.size());
        const int tools = m_record.toolCount();
        if (tools > 0 && rounds > 1)
            parts << tr("%1 轮").arg(rounds);
        if (tools > 0)
            parts << tr("%n 次工具", nullptr, tools);
        if (running) {
            const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_startMs;
            // Also leaves out a negative time, which the wall clock gives when it is set back
            // during the turn. The time is cut to whole seconds, so 3742 ms shows as "3.0s".
            if (elapsed >= 1)
                parts << fmtMs(elapsed / 1000 * 1000);
        } else if (m_record.ms >= 1) {
            parts << fmtMs(m_record.ms);
        }
        // Added in 64 bits, so two large 32-bit counts cannot wrap round to zero. Below, the
        // counts are capped at INT_MAX because fmtTokens() takes an int.
        if (qint64(m_record.inputTokens) + m_record.outputTokens > 0)
            parts << QStringLiteral("%1↑ %2↓")
                         .arg(fmtTokens(int(std::min<quint32>(m_record.inputTokens, INT_MAX))),
                              fmtTokens(int(std::min<quint32>(m_record.outputTokens, INT_MAX))));
    }
    ui::setPlainText(m_stats, parts.join(QStringLiteral(" · ")));
    m_stop->setVisible(running);
}

// Sums up a finished turn for the process bar. Two rounds with five tools, one of them failed,
// read "2 轮 · 5 个工具 · 4 成功 1 失败"; the split appears only when something failed or was denied.
QString TurnCard::processSummary() const
{
    if (m_record.end == AiTurnEnd::Running)
        return tr("进行中 · 正常完成后自动收起");
    QString text = tr("%n 轮 · %1", nullptr, int(m_record.rounds.size())).arg(tr("%n 个工具", nullptr, m_record.toolCount()));
    const int ok = m_record.countSteps(AiToolStep::State::Ok);
    const int failed = m_record.countSteps(AiToolStep::State::Error);
    const int denied = m_record.countSteps(AiToolStep::State::Denied);
    if (failed != 0 || denied != 0) {
        text += tr(" · %1 成功").arg(ok);
        if (failed > 0)
            text += tr(" %1 失败").arg(failed);
        if (denied > 0)
            text += tr(" %1 未获许可").arg(denied);
    } else {
        text += tr(" · 全部成功");
    }
    return text;
}

// Looks in the cache, then at the path noted by stepImage(), then in the storage. Returns a null
// pixmap if no image can be read, and callers must test for that.
QPixmap TurnCard::shotPixmap(qint64 shotId) const
{
    const auto cached = m_pixCache.constFind(shotId);
    if (cached != m_pixCache.constEnd())
        return cached.value();
    QString path = m_shotPaths.value(shotId);
    if (path.isEmpty())
        path = StorageService::instance().findShot(shotId).path;
    QPixmap pix;
    if (!path.isEmpty())
        pix.load(path);
    // Failures are not cached, so an image that turns up later is found at the next redraw.
    if (!pix.isNull())
        m_pixCache.insert(shotId, pix);
    return pix;
}

// Sets the bar and the visibility of the steps below it to match m_processOpen. Chips and
// thumbnails are a preview for the folded state only; unfolded, the strip is left empty.
void TurnCard::refreshProcessBar()
{
    m_procBody->setVisible(m_processOpen);
    ui::setPlainText(m_procSum, processSummary());
    ui::setPlainText(m_procHint, m_processOpen ? tr("点击收起") : tr("点击展开"));
    m_chevron->setProperty("tvTurnIconKind", int(m_processOpen ? Kind::ChevronDown : Kind::ArrowRight));
    clearLayout(m_chipLayout);
    // The list keeps the order in which tools were first used, which the hash would lose. Steps a,
    // b, a, c, d give the chips "a ×2", "b", "c" and "+1".
    QStringList names;
    QHash<QString, int> counts;
    QList<qint64> shots;
    for (const AiTurnRound& round : m_record.rounds)
        for (const AiToolStep& step : round.steps) {
            if (!counts.contains(step.name))
                names << step.name;
            counts[step.name] += 1;
            shots += step.shots;
        }
    if (!m_processOpen) {
        for (int i = 0; i < std::min<int>(3, int(names.size())); ++i) {
            const int n = counts.value(names.at(i));
            m_chipLayout->addWidget(textLabel(
                n == 1 ? names.at(i) : QStringLiteral("%1 ×%2").arg(names.at(i)).arg(n), "TurnChip", nullptr));
        }
        if (names.size() > 3)
            m_chipLayout->addWidget(textLabel(QStringLiteral("+%1").arg(names.size() - 3), "TurnChip", nullptr));
        // Looks at the first three shots only; one that cannot be read is skipped and not replaced
        // by the fourth.
        for (int i = 0; i < std::min<int>(3, int(shots.size())); ++i) {
            const QPixmap pix = shotPixmap(shots.at(i));
            if (pix.isNull())
                continue;
            auto* thumb = new QLabel;
            thumb->setObjectName(QStringLiteral("TurnThumb"));
            // Scales until both sides cover 30 by 20, then cuts off the rest: a shot of 1600 by
            // 800 becomes 40 by 20, and its left 30 columns are kept. All thumbnails so have one
            // size.
            thumb->setPixmap(pix.scaled(30, 20, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                 .copy(0, 0, 30, 20));
            m_chipLayout->addWidget(thumb);
        }
    }
    // Draws the arrow, whose kind was changed above only as a property.
    refreshIcons();
}




// As with makeIconLabel(), the icon is only noted here; whoever adds such a button must have
// refreshIcons() run afterwards.
QPushButton* TurnCard::makeAct(const QString& text, int iconKind)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("TurnAct"));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("tvTurnIconKind", iconKind);
    button->setProperty("tvTurnIconRole", int(Role::TextSecondary));
    button->setProperty("tvTurnIconPx", 13);
    return button;
}

// Builds the actions anew from the state of the turn; a running turn has none and hides the
// footer.
void TurnCard::rebuildFooter()
{
    clearLayout(m_footerLayout);
    const bool running = m_record.end == AiTurnEnd::Running;
    m_footer->setVisible(!running);
    if (running)
        return;
    // Tells the user below the button whether the clipboard really took the text, since another
    // program can keep it from being set.
    auto copied = [](QPushButton* b, bool held) {
        QToolTip::showText(b->mapToGlobal(QPoint(0, b->height())),
                           held ? tr("已复制") : ClipboardService::refusedText(), b);
    };
    QPushButton* copy = makeAct(tr("复制"), int(Kind::Copy));
    connect(copy, &QPushButton::clicked, this, [this, copy, copied] {
        // The text is put together at the moment of the click, so it follows the record as it then
        // is.
        copied(copy, ClipboardService::instance().setTextHeld(toMarkdown(false)));
    });
    m_footerLayout->addWidget(copy);
    if (!m_legacy && m_record.toolCount() > 0) {
        QPushButton* withSteps = makeAct(tr("复制含工具过程"), int(Kind::FileText));
        connect(withSteps, &QPushButton::clicked, this, [this, withSteps, copied] {
            copied(withSteps, ClipboardService::instance().setTextHeld(toMarkdown(true)));
        });
        m_footerLayout->addWidget(withSteps);
    }
    // Generating again needs the user's question and makes sense for the last turn only. After an
    // error this action is left out.
    if (m_latest && !m_userText.isEmpty() && m_record.end != AiTurnEnd::Error) {
        QPushButton* again = makeAct(tr("重新生成"), int(Kind::Refresh));
        // The receiver may restart this card and so clear the footer during the click;
        // clearLayout() deletes the button later, so it outlives its own signal.
        connect(again, &QPushButton::clicked, this, [this] { emit resendRequested(m_userText); });
        m_footerLayout->addWidget(again);
    }
    m_footerLayout->addStretch(1);
}

// Redraws all below the header, which callers refresh themselves. Clearing the flag first cancels
// a rebuild that finish() has queued, and the icons come last because the steps before only note
// them as properties.
void TurnCard::rebuildBody()
{
    m_renderPending = false;
    rebuildProcess();
    rebuildAnswer();
    rebuildNotice();
    rebuildFooter();
    refreshIcons();
}

// Finds icons by their properties anywhere in the card, so a new icon needs no list to be entered
// in. Link colours are renewed here as well, as they too must follow the theme.
void TurnCard::refreshIcons()
{
    for (AnswerText* piece : findChildren<AnswerText*>())
        if (piece->kind() == AnswerText::Kind::Markdown)
            markdown::setLinkColour(piece);
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->property("tvMarkdown").toBool())
            markdown::setLinkColour(label);
        const QVariant kind = label->property("tvTurnIconKind");
        if (!kind.isValid())
            continue;
        const int px = label->property("tvTurnIconPx").toInt();
        const QColor colour = ui::c(Role(label->property("tvTurnIconRole").toInt()));
        label->setPixmap(IconFactory::make(Kind(kind.toInt()), colour, px).pixmap(px, px));
    }
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const QVariant kind = button->property("tvTurnIconKind");
        if (!kind.isValid())
            continue;
        const int px = button->property("tvTurnIconPx").toInt();
        const QColor colour = ui::c(Role(button->property("tvTurnIconRole").toInt()));
        button->setIcon(IconFactory::make(Kind(kind.toInt()), colour, px));
        button->setIconSize(QSize(px, px));
    }
}



// Asks for visibility relative to the card, so the result is right even if the card itself was
// never shown. The order is model, status, warning, statistics.
QString TurnCard::headerTextForTesting() const
{
    QStringList parts{m_pill->text()};
    if (m_model->isVisibleTo(this))
        parts.prepend(m_model->text());
    if (m_warnPill->isVisibleTo(this))
        parts << m_warnPill->text();
    parts << m_stats->text();
    return parts.join(QLatin1Char('|'));
}

namespace {

// The widgets a layout holds now, at any depth of nested layouts; widgets
// taken out by a rebuild but not yet deleted are not among them.
QList<QWidget*> layoutWidgets(QLayout* layout)
{
    QList<QWidget*> out;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget())
            out << item->widget();
        else if (item->layout())
            out += layoutWidgets(item->layout());
    }
    return out;
}

// Gives the matching widgets in the layout and those inside them. Starting from the layout, not
// from the card, leaves out widgets that a rebuild has removed. An empty name matches any widget
// of the type.
template <typename T>
QList<T*> liveChildren(QLayout* layout, const QString& name = QString())
{
    QList<T*> out;
    for (QWidget* w : layoutWidgets(layout)) {
        if (auto* t = qobject_cast<T*>(w); t && (name.isEmpty() || w->objectName() == name))
            out << t;
        out += w->findChildren<T*>(name);
    }
    return out;
}

}  // namespace

// One entry for a step row, its texts joined by a bar. Labels with a pixmap are icons and have no
// text to give.
QStringList TurnCard::stepLinesForTesting() const
{
    QStringList out;
    for (QWidget* row : liveChildren<QWidget>(m_procBodyLayout, QStringLiteral("TurnStepRow"))) {
        QStringList texts;
        for (QLabel* l : row->findChildren<QLabel*>())
            if (l->pixmap().isNull())
                texts << l->text();
        out << texts.join(QLatin1Char('|'));
    }
    return out;
}

// Label texts come first and button texts after them, whatever their places in the frame.
QStringList TurnCard::detailTextsForTesting() const
{
    QStringList out;
    for (QWidget* frame : liveChildren<QWidget>(m_procBodyLayout, QStringLiteral("TurnDetail"))) {
        QStringList texts;
        for (QLabel* l : frame->findChildren<QLabel*>())
            if (l->pixmap().isNull())
                texts << l->text();
        for (QPushButton* b : frame->findChildren<QPushButton*>())
            texts << b->text();
        out << texts.join(QLatin1Char('|'));
    }
    return out;
}

void TurnCard::clickStepForTesting(const QString& id)
{
    for (QWidget* row : liveChildren<QWidget>(m_procBodyLayout, QStringLiteral("TurnStepRow")))
        if (row->property("tvTurnStepId").toString() == id) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            // Hands the release straight to the card's event filter, so the test takes the same
            // path as a real click on the row.
            eventFilter(row, &release);
            // Handling the click may rebuild the rows, so the loop must not go on with the old
            // ones.
            return;
        }
}

// Empty while the process is unfolded; when folded, the "+n" chip is among the texts.
QStringList TurnCard::chipTextsForTesting() const
{
    QStringList out;
    for (QLabel* l : liveChildren<QLabel>(m_chipLayout, QStringLiteral("TurnChip")))
        out << l->text();
    return out;
}

int TurnCard::thumbCountForTesting() const
{
    return int(liveChildren<QLabel>(m_chipLayout, QStringLiteral("TurnThumb")).size());
}

bool TurnCard::authBoxVisibleForTesting() const
{
    return !liveChildren<QWidget>(m_procBodyLayout, QStringLiteral("TurnAuth")).isEmpty();
}

// The click may rebuild the steps while the loop still holds the old boxes. They stay valid,
// because clearLayout() defers their deletion to the event loop.
void TurnCard::clickAuthButtonForTesting(const QString& objectName)
{
    for (QWidget* box : liveChildren<QWidget>(m_procBodyLayout, QStringLiteral("TurnAuth")))
        if (auto* b = box->findChild<QPushButton*>(objectName))
            b->click();
}

QString TurnCard::answerTextForTesting() const
{
    // The running answer is one text cut into pieces; a finished one is its
    // rendered pieces, one a line, as before.
    const bool live = m_record.end == AiTurnEnd::Running;
    QStringList out;
    for (QWidget* w : layoutWidgets(m_answerLayout)) {
        if (auto* piece = qobject_cast<AnswerText*>(w))
            out << piece->source();
        else if (auto* label = qobject_cast<QLabel*>(w))
            out << label->text();
    }
    return out.join(live ? QString() : QStringLiteral("\n"));
}

// Brings forward what would wait for the event loop: the deferred rendering of a long finished
// answer, or the next live refresh. For a finished turn flushLive() returns without doing
// anything.
QList<AnswerText*> TurnCard::answerPiecesForTesting()
{
    if (m_renderPending)
        rebuildBody();
    flushLive();
    return liveChildren<AnswerText>(m_answerLayout);
}

// Gives the detail only when it is unfolded; a hidden one counts as absent.
QString TurnCard::errorDetailForTesting() const
{
    for (AnswerText* piece : liveChildren<AnswerText>(m_noticeLayout, QStringLiteral("TurnErrorDetail")))
        if (piece->isVisibleTo(this))
            return piece->source();
    return QString();
}

QString TurnCard::noticeTextForTesting() const
{
    QStringList out;
    for (QLabel* l : liveChildren<QLabel>(m_noticeLayout))
        if (l->objectName() == QLatin1String("TurnNoticeText") ||
            l->objectName() == QLatin1String("TurnNoticeMore"))
            out << l->text();
    return out.join(QLatin1Char('\n'));
}

QStringList TurnCard::noticeButtonsForTesting() const
{
    QStringList out;
    for (QPushButton* b : liveChildren<QPushButton>(m_noticeLayout))
        out << b->objectName() + QLatin1Char(':') + b->text();
    return out;
}

void TurnCard::clickNoticeButtonForTesting(const QString& text)
{
    for (QPushButton* b : liveChildren<QPushButton>(m_noticeLayout))
        if (b->text() == text)
            b->click();
}

// The stretch at the end has no widget and drops out in the cast.
QStringList TurnCard::footerActionsForTesting() const
{
    QStringList out;
    for (int i = 0; i < m_footerLayout->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(m_footerLayout->itemAt(i)->widget()))
            out << b->text();
    return out;
}

bool TurnCard::stopVisibleForTesting() const
{
    return m_stop->isVisibleTo(this);
}

// The count is read again on each pass, so the index stays in range even if the click rebuilds the
// footer.
void TurnCard::clickFooterActionForTesting(const QString& text)
{
    for (int i = 0; i < m_footerLayout->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(m_footerLayout->itemAt(i)->widget()))
            if (b->text() == text)
                b->click();
}

}  // namespace tessary
