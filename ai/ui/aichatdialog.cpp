// The chat window's spine: construction, presenting and embedding, sending,
// the queue, chat sessions per conversation, stop, granting control, and how
// a finished turn is shown and stored.

#include "ai/ui/aichatdialog.h"

#include "ai/aichatsession.h"
#include "ai/ui/turncard.h"
#include "core/configmanager.h"
#include "core/logging.h"
#include "history/storageservice.h"
#include "mcp/mcptooldispatcher.h"
#include "platform/automationarmer.h"
#include "ui/palette.h"

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

// Raised in the constructor and lowered in the destructor. A second instance is only logged, not
// prevented.
int AiChatDialog::s_liveCount = 0;

namespace {

// The first 40 UTF-16 units, one fewer when the 40th would split a pair.
QString conversationTitle(const QString& text)
{
    constexpr int kTitleUnits = 40;
    if (text.size() <= kTitleUnits)
        return text;
    int n = kTitleUnits;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// Out of the message column at once (searches for cards and bubbles must not
// find it), deleted by the event loop.
void dropWidget(QWidget* w)
{
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

// A null pixmap gives an empty array, which is how sendText() stores a message without an image.
QByteArray pngBytes(const QPixmap& pixmap)
{
    QByteArray bytes;
    if (pixmap.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

AiChatDialog::AiChatDialog(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AiChatDialog"));
    ++s_liveCount;
    if (s_liveCount > 1)
        qCWarning(txUi).noquote()
            << QStringLiteral("AiChatDialog 实例数 = %1 —— 单实例双宿主被破坏了。附件契约(aiAttachRequested → "
                              "setPendingAttachment)认死唯一实例,多一个就会把图送错窗口。")
                   .arg(s_liveCount);
    setWindowTitle(tr("AI 对话"));
    setAttribute(Qt::WA_TranslucentBackground, true);
    setMinimumSize(1040, 680);
    // Closing only hides the window, so the conversation and any running session, a child of this
    // dialog, live on.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildTitleBar());
    auto* body = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(buildSidebar(), 1);
    auto* right = new QWidget(body);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(buildThumbnailBar());
    rightLayout->addWidget(buildMessageArea(), 1);
    rightLayout->addWidget(buildInputBar());
    bodyLayout->addWidget(right, 4);
    root->addWidget(body, 1);

    applyTheme();
    ui::subscribeTheme(this, [this] { applyTheme(); });

    // sendText() puts the dispatcher's tool list into each request, so the tools are registered
    // before anything can be sent.
    McpToolDispatcher::instance().registerBuiltinTools();
    renderEmptyState();
    refreshConversationList();
    // A wipe deleted the conversations: none of them stays listed or open.
    connect(&ConfigManager::instance(), &ConfigManager::localDataReset, this, [this] {
        // Stopping comes first, because onStopClicked() finds the session through m_currentConvId,
        // which resetConversation() sets to -1.
        if (activeBusy())
            onStopClicked();
        resetConversation();
        refreshConversationList();
    });
    setBusy(false);
}

AiChatDialog::~AiChatDialog()
{
    // The input card follows the application's focus; the window's closing
    // below moves the focus while this is half destroyed, so the card and the
    // field stop calling in now, while it is whole.
    if (m_input) {
        QObject::disconnect(qApp, &QApplication::focusChanged, m_input->parentWidget(), nullptr);
        m_input->disconnect(this);
    }
    --s_liveCount;
}

int AiChatDialog::liveInstanceCount()
{
    return s_liveCount;
}

QWidget* AiChatDialog::headRow() const
{
    return m_headRow;
}

// Null once the turn on screen has finished or the conversation has been reset.
TurnCard* AiChatDialog::currentCard() const
{
    return m_currentCard;
}

QWidget* AiChatDialog::titleBar() const
{
    return m_titleBar;
}

QString AiChatDialog::inputText() const
{
    return m_input ? m_input->toPlainText() : QString();
}

// When embedded, showing and raising are left to the host, and only the consent label and the
// focus are dealt with. A window that is already visible keeps its size and place.
void AiChatDialog::present()
{
    refreshConsentLabel();
    if (!m_embedded) {
        if (!isVisible()) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect avail = screen->availableGeometry();
                // An available area of 1920 × 1040 gives 1330 × 830, both capped. With 1280 × 720
                // the result is 1152 × 648, which the minimum size raises to 680 in height; the
                // move below reads width() and height() back and so centres the size really given.
                resize(std::min(int(0.9 * avail.width()), 1330), std::min(int(0.9 * avail.height()), 830));
                const QPoint centre((avail.left() + avail.right()) / 2, (avail.top() + avail.bottom()) / 2);
                move(centre.x() - width() / 2, centre.y() - height() / 2);
            }
            show();
        }
        raise();
        activateWindow();
    }
    if (m_input)
        m_input->setFocus(Qt::OtherFocusReason);
}

void AiChatDialog::openWithPixmap(const QPixmap& pixmap)
{
    // Has to come before the image is stored, since resetConversation() empties m_contextImage and
    // resets the thumbnail bar. A null pixmap then simply leaves a new chat without an image.
    resetConversation();
    m_contextImage = pixmap;
    if (!pixmap.isNull() && m_thumbLabel) {
        m_thumbLabel->setText(QString());
        m_thumbLabel->setPixmap(pixmap.scaled(60, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_thumbLabel->setCursor(Qt::PointingHandCursor);
        m_thumbLabel->setToolTip(tr("点击查看大图"));
        // The name label hangs on the thumbnail as a property; if that is unset the pointer is
        // null and the caption is skipped.
        if (auto* name = m_thumbLabel->property("nameLabel").value<QLabel*>())
            name->setText(tr("当前截图.png"));
        if (m_thumbInfoLabel) {
            // A pixmap's size is in device pixels; 3840 × 2160 at a ratio of 2 is shown as 1920 ×
            // 1080.
            const qreal dpr = pixmap.devicePixelRatio();
            m_thumbInfoLabel->setText(tr("%1 × %2 · 点击大图")
                                          .arg(int(pixmap.width() / dpr))
                                          .arg(int(pixmap.height() / dpr)));
        }
    }
    present();
}

void AiChatDialog::openEmpty()
{
    openWithPixmap(QPixmap());
}

// Switches the one instance between a host and its own window without touching the conversation or
// its sessions.
void AiChatDialog::setEmbedded(bool embedded)
{
    m_embedded = embedded;
    if (m_titleBar)
        m_titleBar->setVisible(!embedded);
    if (embedded) {
        setMinimumSize(0, 0);
        setAttribute(Qt::WA_TranslucentBackground, false);
    } else {
        setMinimumSize(1040, 680);
        setAttribute(Qt::WA_TranslucentBackground, true);
        // A negative index means the head row is no longer in the title bar's layout, so it is put
        // back. The remembered position is clamped to the present item count, as inserting past
        // the end must not happen.
        if (m_headRow && m_titleLayout && m_titleLayout->indexOf(m_headRow) < 0) {
            const int at = std::max(0, std::min(m_headRowIndex, m_titleLayout->count()));
            m_titleLayout->insertWidget(at, m_headRow);
            m_headRow->show();
        }
    }
    if (m_settingsButton)
        m_settingsButton->setVisible(embedded);
}

// A null pixmap keeps an earlier attachment but still brings the chat forward; a new one replaces
// it. The image waits for the next message that starts a turn: text queued during a running turn
// does not take it along.
void AiChatDialog::setPendingAttachment(const QPixmap& pixmap)
{
    if (!pixmap.isNull())
        m_pendingAttachment = pixmap;
    refreshAttachChip();
    if (m_embedded) {
        emit hostAttentionRequested();
    } else {
        show();
        raise();
        activateWindow();
    }
    if (m_input)
        m_input->setFocus(Qt::OtherFocusReason);
}

// A conversation is busy exactly as long as m_sessions has an entry for it, whether or not its
// card is on screen.
bool AiChatDialog::activeBusy() const
{
    return m_sessions.contains(m_currentConvId);
}

// Being the open conversation is not enough: m_currentCard must also belong to this turn. A reset
// sets m_foregroundConvId to -1 while the session runs on; its progress then reaches no card, and
// finishSession() still handles its end.
bool AiChatDialog::isForegroundStream(qint64 convId) const
{
    return convId == m_currentConvId && convId == m_foregroundConvId;
}

qint64 AiChatDialog::nextUnsavedId()
{
    // Below -1, one per unsaved conversation, so a late turn of one never
    // lands in another and a new conversation (-1) is never counted busy.
    return --m_lastUnsavedId;
}

void AiChatDialog::clearMessageColumn()
{
    // Nulled along with the drop, because sendText() tests this pointer to decide whether the
    // column has to be cleared.
    if (m_emptyState) {
        dropWidget(m_emptyState);
        m_emptyState = nullptr;
    }
    while (QLayoutItem* item = m_messageLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            dropWidget(w);
        delete item;
    }
    // The trailing spacer is part of the column's layout: appendTurnCard() inserts before the last
    // item and relies on it.
    m_messageLayout->addStretch(0);
}

void AiChatDialog::onSendClicked()
{
    const QString text = m_input->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    m_input->clear();
    if (activeBusy()) {
        // Everything typed during one turn goes out as a single message, parts separated by a
        // blank line: "a" and then "b" become "a", an empty line, "b".
        m_queuedText = m_queuedText.isEmpty() ? text : m_queuedText + QStringLiteral("\n\n") + text;
        QToolTip::showText(m_input->mapToGlobal(QPoint(0, 0)), tr("已排队，本轮回复结束后自动发送"), m_input);
        refreshSendEnabled();
        return;
    }
    sendText(text);
}

void AiChatDialog::sendText(const QString& rawText)
{
    // Continue, retry and grant come through here: they never touch the draft.
    const QString text = rawText.trimmed();
    if (text.isEmpty())
        return;
    // Tested again here because card buttons and the delayed send of queued text arrive without
    // passing onSendClicked(), and a turn may have begun meanwhile.
    if (activeBusy()) {
        m_queuedText = m_queuedText.isEmpty() ? text : m_queuedText + QStringLiteral("\n\n") + text;
        return;
    }

    if (m_history.isEmpty() && m_emptyState)
        clearMessageColumn();

    AiMessage message;
    message.role = AiMessage::User;
    message.text = text;
    // An attachment wins over the context image, which therefore goes out only with a
    // conversation's first message and only when nothing is attached.
    if (!m_pendingAttachment.isNull()) {
        message.image = m_pendingAttachment;
        m_pendingAttachment = QPixmap();
        refreshAttachChip();
    } else if (m_history.isEmpty()) {
        message.image = m_contextImage;
    }
    m_history.append(message);
    // The history already holds this message, so a size of 1 means it is the first; its bubble is
    // given no image even if the message carries one.
    appendUserBubble(text, m_history.size() > 1 ? message.image : QPixmap());

    StorageService& store = StorageService::instance();
    bool created = false;
    // -1 stands for a conversation without a record, which is created with its first message. The
    // id must be final before the session is filed under it and its signal handlers capture it.
    if (m_currentConvId == -1) {
        const qint64 id = store.createConversation(conversationTitle(text));
        if (id < 1) {
            qCWarning(txUi) << "AI chat · the conversation could not be stored; it runs unsaved";
            m_currentConvId = nextUnsavedId();
            refreshConversationList();
        } else {
            m_currentConvId = id;
            created = true;
        }
    }
    if (m_currentConvId > 0) {
        // Stored before the request starts, so the question is kept even if the turn fails.
        store.appendMessage(m_currentConvId, QStringLiteral("user"), text, pngBytes(message.image));
        if (created)
            refreshConversationList();
    }

    AiRequest request;
    request.messages = m_history;
    request.model = currentModelId();
    request.provider = AiRequest::providerFromId(ConfigManager::instance().aiProvider());
    request.maxTokens = 0;
    request.tools = McpToolDispatcher::instance().toolsListForClaude();
    request.system = systemPrompt();

    TurnCard* card = appendTurnCard(text);
    m_currentCard = card;
    card->start(request.model);
    scrollToBottom();
    setBusy(true);
    // This, m_currentCard and the m_sessions entry must be in place before start(). Otherwise a
    // signal emitted during that call would be filtered out, and an early end would be ignored by
    // finishSession(), leaving the conversation busy.
    m_foregroundConvId = m_currentConvId;

    auto* session = new AiChatSession(this);
    m_sessions.insert(m_currentConvId, session);
    connectSession(session, m_currentConvId);
    session->start(request);
}

// Each handler captures the id the turn began with, since m_currentConvId can change while the
// session runs. Progress touches the card only for the foreground turn, while done and error reach
// finishSession() in every case; it reads the session's record, so their arguments go unused.
void AiChatDialog::connectSession(AiChatSession* session, qint64 convId)
{
    connect(session, &AiChatSession::roundStarted, this, [this, convId](int round) {
        if (isForegroundStream(convId) && m_currentCard)
            m_currentCard->beginRound(round);
    });
    connect(session, &AiChatSession::textDelta, this, [this, convId](const QString& chunk) {
        if (isForegroundStream(convId) && m_currentCard)
            m_currentCard->appendText(chunk);
    });
    connect(session, &AiChatSession::retryWaiting, this,
            [this, convId](int waitMs, int httpStatus, bool serverAsked) {
                if (isForegroundStream(convId) && m_currentCard)
                    m_currentCard->noteRetryWait(waitMs, httpStatus, serverAsked);
            });
    connect(session, &AiChatSession::toolStarted, this, [this, convId](const AiToolStep& step) {
        if (isForegroundStream(convId) && m_currentCard)
            m_currentCard->stepStarted(step);
    });
    connect(session, &AiChatSession::toolFinished, this, [this, convId](const AiToolStep& step) {
        if (isForegroundStream(convId) && m_currentCard)
            m_currentCard->stepFinished(step);
    });
    connect(session, &AiChatSession::toolImageReturned, this,
            [this, convId](const QString&, qint64 shotId, const QString& path) {
                if (isForegroundStream(convId) && m_currentCard)
                    m_currentCard->stepImage(shotId, path);
            });
    connect(session, &AiChatSession::done, this,
            [this, session, convId](const QString&, int, int) { finishSession(session, convId); });
    connect(session, &AiChatSession::error, this,
            [this, session, convId](const QString&) { finishSession(session, convId); });
}

TurnCard* AiChatDialog::appendTurnCard(const QString& userText)
{
    auto* card = new TurnCard(m_messageColumn);
    card->setUserText(userText);
    connect(card, &TurnCard::stopRequested, this, &AiChatDialog::onStopClicked);
    connect(card, &TurnCard::sendRequested, this, [this](const QString& t) { sendText(t); });
    connect(card, &TurnCard::resendRequested, this, [this](const QString& t) { sendText(t); });
    connect(card, &TurnCard::authorizeRequested, this, [this](bool always) { authorizeAndContinue(always); });
    connect(card, &TurnCard::aiSettingsRequested, this, &AiChatDialog::aiConfigRequested);
    connect(card, &TurnCard::mcpSettingsRequested, this, &AiChatDialog::mcpConfigRequested);
    connect(card, &TurnCard::focusInputRequested, this, [this] { m_input->setFocus(Qt::OtherFocusReason); });
    connect(card, &TurnCard::previewImageRequested, this, [this](const QPixmap& p) { showImagePreviewPix(p); });
    connect(card, &TurnCard::editImageRequested, this, &AiChatDialog::editImageRequested);
    // Goes in front of the trailing spacer: with 3 items in the layout the card is inserted at
    // index 2.
    m_messageLayout->insertWidget(std::max(0, m_messageLayout->count() - 1), card);
    markLatestCard(card);
    return card;
}

// Dropped cards are not found, because dropWidget() takes them out of the column before their
// deletion.
QList<TurnCard*> AiChatDialog::turnCards() const
{
    return m_messageColumn->findChildren<TurnCard*>();
}

void AiChatDialog::markLatestCard(TurnCard* card)
{
    for (TurnCard* each : m_messageColumn->findChildren<TurnCard*>())
        each->setIsLatest(each == card);
}

// The card of a running turn is skipped and keeps its state.
void AiChatDialog::collapseAllProcesses()
{
    for (TurnCard* each : m_messageColumn->findChildren<TurnCard*>())
        if (each->record().end != AiTurnEnd::Running)
            each->setProcessExpanded(false);
}

void AiChatDialog::finishSession(AiChatSession* session, qint64 convId)
{
    // One session can get here twice, for instance when abort() emits an end and onStopClicked()
    // then calls this as well. The first call removes the entry, so the second finds no match; nor
    // does a late call match a newer session under the same id.
    if (m_sessions.value(convId) != session)
        return;
    const AiTurnRecord record = session->record();
    // A conversation can be open without its turn being the foreground one. Then there is no card
    // to finish, and the view is reloaded further down instead.
    const bool shown = convId == m_currentConvId;
    const bool live = isForegroundStream(convId);
    if (live) {
        if (m_currentCard)
            m_currentCard->finish(record);
        m_currentCard = nullptr;
        // What the model wrote goes back to it, never the program's own notes.
        const QString full = record.modelText();
        if (!full.isEmpty()) {
            AiMessage answer;
            answer.role = AiMessage::Assistant;
            answer.text = full;
            m_history.append(answer);
        }
        // A count of zero leaves the earlier figure standing. The cap is needed because a quint32
        // reaches 4294967295, while an int ends at 2147483647.
        if (record.inputTokens > 0)
            m_inputTokens = int(std::min<quint32>(record.inputTokens, INT_MAX));
        if (record.outputTokens > 0)
            m_outputTokens = int(std::min<quint32>(record.outputTokens, INT_MAX));
        m_foregroundConvId = -1;
    }
    // Comes before loadConversation(), so that the reloaded view can include the turn that has
    // just ended.
    persistTurn(convId, record);
    // Must precede the queued send: activeBusy() looks at this map, and with the entry still there
    // the text would only be queued again.
    m_sessions.remove(convId);
    // The session may be the sender of the signal being handled, so it cannot be deleted on the
    // spot.
    session->deleteLater();
    refreshConversationList();

    // The queue belongs to the conversation on screen; a turn ending in another one leaves it
    // alone.
    if (live || shown) {
        const QString queued = m_queuedText;
        m_queuedText.clear();
        if (live) {
            setBusy(false);
            updateTokenLabel();
        } else {
            loadConversation(convId);
        }
        // Sent from the event loop, once the ended session's handler has returned. The timer is
        // tied to this dialog and lapses if it is destroyed.
        if (!queued.isEmpty())
            QTimer::singleShot(0, this, [this, queued] { sendText(queued); });
    }
}

void AiChatDialog::persistTurn(qint64 convId, const AiTurnRecord& record)
{
    // Unsaved conversations have negative ids, and their turns are not written.
    if (convId <= 0)
        return;
    // The message text is what a reopened conversation sends back to the
    // model; the card's own view, notes included, is in the turn record.
    StorageService::instance().appendAssistantTurn(convId, record.modelText(), record.toJsonString());
}

void AiChatDialog::giveBackToInput(const QString& text)
{
    if (text.isEmpty() || !m_input)
        return;
    const QString draft = m_input->toPlainText();
    // The returned text goes first because it was written first: queued "a" and draft "b" give
    // "a", a blank line, "b". A draft of mere whitespace is replaced.
    m_input->setPlainText(draft.trimmed().isEmpty() ? text : text + QStringLiteral("\n\n") + draft);
    QTextCursor cursor = m_input->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_input->setTextCursor(cursor);
    refreshSendEnabled();
}

void AiChatDialog::onStopClicked()
{
    AiChatSession* session = m_sessions.value(m_currentConvId);
    if (!session)
        return;
    // A queued message is not lost: it goes back to the field for the user.
    const QString queued = m_queuedText;
    // Emptied before finishSession(), which would otherwise send the queued text as a new turn
    // right after the stop.
    m_queuedText.clear();
    giveBackToInput(queued);
    session->abort();
    finishSession(session, m_currentConvId);
}

// Both choices switch on the general permission; without "always" it is armed for the configured
// number of seconds, raised to 1 if the setting is zero or negative. The message sent at the end
// asks the model to go on, and is queued if a turn is still running.
void AiChatDialog::authorizeAndContinue(bool always)
{
    ConfigManager& config = ConfigManager::instance();
    config.setMcpAllowAutomation(true);
    if (always)
        config.setMcpAutomationAlwaysAllow(true);
    else
        AutomationArmer::instance().arm(std::max(1, config.mcpAutomationArmDefaultSecs()));
    refreshArmButton();
    sendText(tr("已授权操作电脑，请继续。"));
}

void AiChatDialog::setBusy(bool busy)
{
    if (m_sendButton) {
        m_sendButton->setVisible(!busy);
        m_sendButton->setEnabled(!busy && !m_input->toPlainText().trimmed().isEmpty());
    }
    if (m_stopButton)
        m_stopButton->setVisible(busy);
    // The field stays usable during a turn, since onSendClicked() queues what is entered then.
    if (m_input)
        m_input->setEnabled(true);
    if (m_streamingLabel)
        m_streamingLabel->setVisible(busy);
}

void AiChatDialog::refreshSendEnabled()
{
    if (m_sendButton)
        m_sendButton->setEnabled(!m_input->toPlainText().trimmed().isEmpty() && !activeBusy());
}

// Leaves m_sessions alone: a turn still running in the conversation left behind continues under
// its own id and is stored when it ends. -1 is never a key in that map, so the new conversation is
// idle at once.
void AiChatDialog::resetConversation()
{
    m_history.clear();
    m_inputTokens = 0;
    m_outputTokens = 0;
    m_currentConvId = -1;
    m_foregroundConvId = -1;
    m_pendingAttachment = QPixmap();
    refreshAttachChip();
    m_currentCard = nullptr;
    const QString queued = m_queuedText;
    m_queuedText.clear();
    // Queued text was meant for the conversation being left; back in the field, it cannot go out
    // in another one by itself.
    giveBackToInput(queued);
    m_contextImage = QPixmap();
    resetThumbnailBar();
    updateTokenLabel();
    renderEmptyState();
    setBusy(false);
}

void AiChatDialog::changeEvent(QEvent* event)
{
    // Only the window title is renewed here.
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("AI 对话"));
    QWidget::changeEvent(event);
}

void AiChatDialog::onNewConversationClicked()
{
    resetConversation();
    refreshConversationList();
    m_input->setFocus(Qt::OtherFocusReason);
}

}  // namespace tessary
