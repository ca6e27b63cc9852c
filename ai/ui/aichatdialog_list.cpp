// The chat window's conversation list with its row menu, loading a stored
// conversation back into the window, and copying the shown conversation.

#include "ai/ui/aichatdialog.h"

#include "ai/aichatsession.h"
#include "ai/ui/turncard.h"
#include "history/storageservice.h"
#include "platform/clipboardservice.h"
#include "ui/plaintext.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace tessary {

// Rebuilds the whole list from storage. Each item carries the conversation id under Qt::UserRole
// and the full title under Qt::ToolTipRole; the click and menu handlers read these back, because
// the visible card holds only a shortened title.
void AiChatDialog::refreshConversationList()
{
    if (!m_conversationList)
        return;
    m_conversationList->clear();
    for (const ConversationRow& row : StorageService::instance().listConversations()) {
        auto* item = new QListWidgetItem;
        item->setData(Qt::UserRole, row.id);
        // The stored title of a conversation begun without one is shown, and
        // searched, in the interface's language.
        const QString named = row.title == StorageService::newConversationTitle() ? tr("(新对话)") : row.title;
        item->setData(Qt::ToolTipRole, named);
        auto* card = new QWidget;
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(10, 7, 8, 7);
        v->setSpacing(6);
        auto* title = new QLabel(card);
        title->setObjectName(QStringLiteral("ConvCardTitle"));
        // The placeholder is for display only. The item keeps the empty title, so renaming such a
        // conversation starts from an empty field.
        const QString shown = named.isEmpty() ? tr("（无标题）") : named;
        ui::setPlainText(title, title->fontMetrics().elidedText(shown, Qt::ElideRight, 166));
        auto* time = new QLabel(card);
        time->setObjectName(QStringLiteral("ConvCardTime"));
        ui::setPlainText(time, tr("%1  ·  %n 条", nullptr, row.messageCount)
                                   .arg(row.updatedAt.toString(QStringLiteral("MM-dd HH:mm"))));
        v->addWidget(title);
        v->addWidget(time);
        // An item does not take its height from the widget placed on it, so the card's size is
        // passed on once its labels are filled.
        item->setSizeHint(card->sizeHint());
        m_conversationList->addItem(item);
        // The item must already belong to the list here, or the list could not attach the card to
        // it.
        m_conversationList->setItemWidget(item, card);
        if (row.id == m_currentConvId)
            m_conversationList->setCurrentItem(item);
    }
    // The new items all start visible, so an active title search has to be applied again.
    if (m_titleSearch && !m_titleSearch->text().isEmpty())
        applyTitleFilter(m_titleSearch->text());
}

// Clicking the conversation already shown does nothing, which spares it being torn down and built
// again.
void AiChatDialog::onConversationClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    if (id != m_currentConvId)
        loadConversation(id);
}

void AiChatDialog::onConversationContextMenu(const QPoint& pos)
{
    QListWidgetItem* item = m_conversationList->itemAt(pos);
    if (!item)
        return;
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    QMenu menu(this);
    menu.setStyleSheet(conversationMenuStyleSheet());
    QAction* rename = menu.addAction(tr("重命名…"));
    menu.addSeparator();
    QAction* remove = menu.addAction(tr("删除"));
    // Dismissing the menu returns null, which matches neither action below.
    QAction* chosen = menu.exec(m_conversationList->viewport()->mapToGlobal(pos));
    if (chosen == rename) {
        bool ok = false;
        const QString title = QInputDialog::getText(this, tr("重命名对话"), tr("新标题："), QLineEdit::Normal,
                                                    item->data(Qt::ToolTipRole).toString(), &ok)
                                  .trimmed();
        // The title was trimmed, so one made only of spaces is treated like an empty one and the
        // old name stays.
        if (ok && !title.isEmpty()) {
            StorageService::instance().renameConversation(id, title);
            refreshConversationList();
        }
    } else if (chosen == remove) {
        // A turn still running for it ends now: its end has nowhere to go.
        if (AiChatSession* session = m_sessions.value(id)) {
            // The session leaves the map and is disconnected before abort(), so whatever it emits
            // while stopping no longer reaches this dialog. deleteLater() lets calls still on its
            // stack finish first.
            m_sessions.remove(id);
            session->disconnect(this);
            session->abort();
            session->deleteLater();
        }
        StorageService::instance().deleteConversation(id);
        if (id == m_currentConvId)
            resetConversation();
        refreshConversationList();
    }
}

// Replaces the shown conversation with a stored one, rebuilding the message history and the
// widgets in the same pass. An id below 1 or a conversation without messages returns before
// anything is cleared, so the window keeps what it showed.
void AiChatDialog::loadConversation(qint64 id)
{
    if (id < 1)
        return;
    const QList<MessageRow> rows = StorageService::instance().listMessages(id);
    if (rows.isEmpty())
        return;
    m_history.clear();
    m_contextImage = QPixmap();
    m_inputTokens = 0;
    m_outputTokens = 0;
    m_currentConvId = id;
    updateTokenLabel();
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // Hiding and unparenting take the widget out of view and out of findChildren() at once,
    // although its deletion is deferred.
    while (QLayoutItem* item = m_messageLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // appendUserBubble() inserts before the last layout item, so this stretch has to be there
    // before the first message.
    m_messageLayout->addStretch(0);
    // These may point at widgets that were just scheduled for deletion.
    m_emptyState = nullptr;
    m_currentCard = nullptr;
    // Text still waiting to be sent goes back to the input field. It is copied first because the
    // member is cleared before the call.
    const QString queued = m_queuedText;
    m_queuedText.clear();
    giveBackToInput(queued);

    QString lastUser;
    TurnCard* lastCard = nullptr;
    for (const MessageRow& row : rows) {
        const bool user = row.role == QLatin1String("user");
        AiMessage message;
        message.role = user ? AiMessage::User : AiMessage::Assistant;
        message.text = row.text;
        if (user && !row.imageBytes.isEmpty()) {
            QPixmap image;
            if (image.loadFromData(row.imageBytes, "PNG")) {
                message.image = image;
                // The first picture that decodes becomes the conversation's context image; later
                // ones stay only with their own messages.
                if (m_contextImage.isNull())
                    m_contextImage = image;
            }
        }
        m_history.append(message);
        if (user) {
            appendUserBubble(row.text, QPixmap());
            lastUser = row.text;
        } else {
            // The card receives the latest user text before it, which is empty if the conversation
            // opens with an answer.
            TurnCard* card = appendTurnCard(lastUser);
            // An answer whose turn record does not parse is shown from its plain stored text.
            if (const auto record = AiTurnRecord::fromJsonString(row.turnJson))
                card->setRecord(*record);
            else
                card->setLegacyText(row.text);
            lastCard = card;
        }
    }
    markLatestCard(lastCard);
    if (m_thumbLabel) {
        if (m_contextImage.isNull()) {
            m_thumbLabel->setPixmap(QPixmap());
            m_thumbLabel->setText(tr("无图"));
            m_thumbLabel->setCursor(Qt::ArrowCursor);
            m_thumbLabel->setToolTip(QString());
        } else {
            m_thumbLabel->setText(QString());
            m_thumbLabel->setPixmap(m_contextImage.scaled(60, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            m_thumbLabel->setCursor(Qt::PointingHandCursor);
            m_thumbLabel->setToolTip(tr("点击查看大图"));
        }
    }
    refreshConsentLabel();
    scrollToBottom();
    m_foregroundConvId = -1;
    // A session still in the map has an answer under way that is not among the stored rows, so it
    // gets a card of its own after them.
    if (m_sessions.contains(id)) {
        TurnCard* running = appendTurnCard(lastUser);
        running->start(currentModelId());
        setBusy(true);
    } else {
        setBusy(false);
    }
}

// Walks the layout in display order and joins the messages as Markdown sections with a blank line
// between. Items without a widget, such as the stretch, are skipped.
void AiChatDialog::copyAllConversation()
{
    QStringList parts;
    for (int i = 0; i < m_messageLayout->count(); ++i) {
        QWidget* w = m_messageLayout->itemAt(i)->widget();
        if (!w)
            continue;
        if (auto* card = qobject_cast<TurnCard*>(w)) {
            const QString text = card->toMarkdown(false).trimmed();
            if (!text.isEmpty())
                parts << QStringLiteral("### AI\n") + text;
            continue;
        }
        if (auto* bubble = w->findChild<QLabel*>(QStringLiteral("UserBubble"))) {
            const QVariant raw = bubble->property("rawText");
            // After a search the label's text may be HTML, so the saved raw text is preferred.
            const QString text = (raw.isValid() ? raw.toString() : bubble->text()).trimmed();
            if (!text.isEmpty())
                parts << QStringLiteral("### %1\n").arg(tr("你")) + text;
        }
    }
    const QPoint at = m_copyAllButton ? m_copyAllButton->mapToGlobal(QPoint(0, m_copyAllButton->height())) : QPoint();
    if (parts.isEmpty()) {
        QToolTip::showText(at, tr("当前没有可复制的对话"), m_copyAllButton);
        return;
    }
    // The number counts messages, not exchanges: one question with its answer reports 2. If the
    // clipboard refuses the text, the tooltip says so instead.
    QToolTip::showText(at,
                       ClipboardService::instance().setTextHeld(parts.join(QStringLiteral("\n\n")))
                           ? tr("已复制 %n 条对话", nullptr, int(parts.size()))
                           : ClipboardService::refusedText(),
                       m_copyAllButton);
}

}  // namespace tessary
