/*
 * Declares the widget that draws the chat and routes its input, while replies come from
 * per-conversation sessions kept in a hash by conversation id. Builder methods create the frame
 * once and store raw pointers to the parts. The refresh methods then repaint or reword those parts
 * after a theme change, a maximize or a show. What the dialog can't do alone, such as opening the
 * AI settings, leaves it as a signal. The message column holds either the welcome view or the
 * bubbles and turn cards, and parts that can be destroyed with it are tracked through QPointer.
 */
#pragma once

// The AI chat window: a frameless window of its own, or the hub's AI page
// when the host embeds it. One chat session per running conversation, the
// shown conversation streaming live into its newest turn card, a queue of
// one message while a reply runs, conversations kept in the history store.
// The program keeps one of these for the whole run (app/aichathost).

#include "ai/airequest.h"
#include "ai/aiturnrecord.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QAction;
class QBoxLayout;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

namespace tessary {

namespace ui {
class FootFollower;
}

class AiChatSession;
class TurnCard;

class AiChatDialog : public QWidget {
    Q_OBJECT
public:
    explicit AiChatDialog(QWidget* parent = nullptr);
    ~AiChatDialog() override;

    void present();
    void openWithPixmap(const QPixmap& pixmap);
    void openEmpty();
    // The flag changes how the window goes away: while embedded, Escape is passed on to the base
    // class and a close request leaves the page visible, whereas the window of its own hides in
    // both cases.
    void setEmbedded(bool embedded);
    bool isEmbedded() const { return m_embedded; }
    void setPendingAttachment(const QPixmap& pixmap);
    static int liveInstanceCount();
    QWidget* headRow() const;

    // The fixed instructions every chat request carries, with the language
    // rule and the labels of the interface language in force.
    static QString systemPrompt();
    static QString languageRule();
    static QString languageReminder();
    // The style sheet functions fill their template on each call, so after a theme change ask
    // again rather than keep an old string.
    static QString chatStyleSheet();
    static QString conversationMenuStyleSheet();
    static QString headRowStyleSheet();
    static QPixmap makeUserAvatar();
    // "N token · 预计 ¥X" for the last answer's counts, priced by model id.
    static QString tokenLabelText(const QString& modelId, int inputTokens, int outputTokens);

    void sendText(const QString& text);
    void authorizeAndContinue(bool always);
    bool activeBusy() const;
    bool isForegroundStream(qint64 convId) const;
    void resetConversation();
    void loadConversation(qint64 id);
    void refreshConversationList();
    void copyAllConversation();
    void collapseAllProcesses();
    // Fills a freshly opened window with a fixed exchange for the rendering probes.
    void buildProbeStateForDump();
    void pickAttachmentFromHistory();
    void showImagePreview();
    void showImagePreviewPix(const QPixmap& pixmap);
    QString currentModelId() const;
    void scrollToBottom();
    void applyTheme();
    // Fixes the label to the width of its widest line of text plus padding, capped so that the
    // text part gets no more than maxWidth pixels.
    void fitSegmentWidth(QLabel* label, const QString& text, int padding, int maxWidth);

    // Read-outs for automated checks of the interface.
    qint64 currentConversationId() const { return m_currentConvId; }
    QString queuedText() const { return m_queuedText; }
    QString inputText() const;
    QTextEdit* inputField() const { return m_input; }
    QPushButton* sendButton() const { return m_sendButton; }
    QPushButton* stopButton() const { return m_stopButton; }
    QPushButton* armButton() const { return m_armButton; }
    QFrame* attachChip() const { return m_attachChip; }
    QWidget* titleBar() const;
    QLabel* streamingLabel() const { return m_streamingLabel; }
    QComboBox* profileCombo() const { return m_profileCombo; }
    QComboBox* modelCombo() const { return m_modelCombo; }
    QLabel* tokenLabel() const { return m_tokenLabel; }
    QLabel* consentLabel() const { return m_consentLabel; }
    QWidget* keyHint() const { return m_keyHintLabel; }
    QListWidget* conversationList() const { return m_conversationList; }
    QWidget* messageColumn() const { return m_messageColumn; }
    QScrollArea* messageArea() const { return m_messageArea; }
    QWidget* emptyState() const { return m_emptyState; }
    QList<TurnCard*> turnCards() const;
    TurnCard* currentCard() const;
    const QList<AiMessage>& history() const { return m_history; }
    QPixmap pendingAttachment() const { return m_pendingAttachment; }
    int sessionCount() const { return int(m_sessions.size()); }
    // True while the message area is following its foot; the answer comes from the follower that
    // buildMessageArea stored, so that method must have run.
    bool stickToBottom() const;
    QStringList userBubbleTextsForTesting() const;

signals:
    // Sent both by the gear in the title bar and by the button in the welcome view's key banner.
    // The dialog opens no settings itself, so the host has to connect this.
    void aiConfigRequested();
    void mcpConfigRequested();
    void editImageRequested(const QPixmap& pixmap);
    void attachScreenshotRequested();
    void attachFullScreenRequested();
    void summaryChanged(const QString& text);
    void hostAttentionRequested();

public slots:
    void onSendClicked();
    void onStopClicked();
    void onSuggestionClicked();
    void onConversationClicked(QListWidgetItem* item);
    void onConversationContextMenu(const QPoint& pos);
    void onNewConversationClicked();

protected:
    // Serves several watched widgets at once: the input field's keys, the image previews and
    // dragging by the title bar. The order of its checks matters, because an earlier branch can
    // consume the event.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // sessions and sending
    void setBusy(bool busy);
    TurnCard* appendTurnCard(const QString& userText);
    void markLatestCard(TurnCard* card);
    void connectSession(AiChatSession* session, qint64 convId);
    void finishSession(AiChatSession* session, qint64 convId);
    void persistTurn(qint64 convId, const AiTurnRecord& record);
    void giveBackToInput(const QString& text);
    void clearMessageColumn();
    qint64 nextUnsavedId();

    // frame
    QFrame* buildTitleBar();
    QWidget* buildSidebar();
    QWidget* buildMessageArea();
    QWidget* buildHeadRow();
    void applyHeadRowStyle();
    void refreshTitleIcons();
    void refreshPaintedChildren();
    void applyTitleFilter(const QString& text);

    // input bar and attachments
    QFrame* buildThumbnailBar();
    QFrame* buildInputBar();
    void resetThumbnailBar();
    void refreshInputIcons();
    void refreshArmButton();
    void onArmClicked();
    void refreshAttachChip();
    void appendUserBubble(const QString& text, const QPixmap& image);
    void applyInnerSearch(const QString& text);
    void refreshSendEnabled();

    // head row, labels and the welcome view
    void refreshProfileCombo();
    void refreshModelCombo();
    void onProfileChosen(int index);
    void onModelChosen(int index);
    void renderEmptyState();
    void updateTokenLabel();
    void refreshConsentLabel();
    void refreshKeyHint();

    static int s_liveCount;

    QPixmap m_contextImage;
    QPixmap m_pendingAttachment;
    QList<AiMessage> m_history;
    QHash<qint64, AiChatSession*> m_sessions;
    qint64 m_foregroundConvId = -1;
    int m_inputTokens = 0;
    int m_outputTokens = 0;
    qint64 m_currentConvId = -1;
    qint64 m_lastUnsavedId = -1;
    // Guarded because cards are deleted when the column is emptied. Code that empties it should
    // also reset this by hand, since the deletion itself waits for the event loop.
    QPointer<TurnCard> m_currentCard;
    QString m_queuedText;
    bool m_embedded = false;
    // Set by a left press on a watched frame and cleared by a button release. Moves are ignored
    // while it is false.
    bool m_dragging = false;
    // Distance from the window frame's top left corner to the cursor at the moment of the press,
    // in screen pixels; subtracting it from later cursor positions keeps the grabbed point under
    // the cursor.
    QPoint m_dragOffset;

    QTextEdit* m_input = nullptr;
    QPushButton* m_sendButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_fullScreenButton = nullptr;
    QPushButton* m_armButton = nullptr;
    QToolButton* m_attachButton = nullptr;
    QFrame* m_attachChip = nullptr;
    QLabel* m_chipThumb = nullptr;
    QLabel* m_streamingLabel = nullptr;
    QWidget* m_messageColumn = nullptr;
    QVBoxLayout* m_messageLayout = nullptr;
    QScrollArea* m_messageArea = nullptr;
    // Comes with the scroll area from makeScrollBody and decides whether new content keeps the
    // view at the bottom.
    ui::FootFollower* m_messageFoot = nullptr;
    // Non-null while the welcome view exists, which is how other code can tell that the column
    // must be cleared before the first bubble goes in.
    QPointer<QWidget> m_emptyState;
    QFrame* m_titleBar = nullptr;
    QHBoxLayout* m_titleLayout = nullptr;
    // Position of the head row in the title layout, counted before the row is added. Sparkle,
    // title, streaming label and stretch come first, so it is 4; adding an item ahead of the row
    // changes it.
    int m_headRowIndex = 0;
    // May be null or gone, so test it before styling the row.
    QPointer<QWidget> m_headRow;
    QPushButton* m_settingsButton = nullptr;
    QComboBox* m_profileCombo = nullptr;
    QComboBox* m_modelCombo = nullptr;
    // Points to the whole banner frame, not to a label. It goes null when the welcome view that
    // holds the banner is deleted.
    QPointer<QWidget> m_keyHintLabel;
    QLabel* m_thumbLabel = nullptr;
    QLabel* m_thumbInfoLabel = nullptr;
    QLabel* m_consentLabel = nullptr;
    QLabel* m_tokenLabel = nullptr;
    QListWidget* m_conversationList = nullptr;
    QLineEdit* m_titleSearch = nullptr;
    // Kept so that applyTheme can redraw the search icon, which is a painted picture and does not
    // follow the style sheet.
    QAction* m_titleSearchAction = nullptr;
    QLineEdit* m_innerSearch = nullptr;
    QToolButton* m_copyAllButton = nullptr;
    QToolButton* m_configAiButton = nullptr;
    QToolButton* m_configMcpButton = nullptr;
    QToolButton* m_minButton = nullptr;
    QToolButton* m_maxButton = nullptr;
    QToolButton* m_closeButton = nullptr;
};

}  // namespace tessary
