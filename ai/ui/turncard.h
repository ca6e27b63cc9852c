#pragma once

// One assistant turn in the chat window: the answer to one user message and
// the tool steps the model ran on the way. The card keeps its own copy of the
// turn record, grown from the session's signals while the turn streams and
// replaced by the final record when it ends. It never acts on the
// conversation: every button ends in a signal and the chat window decides.

#include "ai/aiturnrecord.h"
#include "ai/ui/answertext.h"

#include <QFrame>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>

class QHBoxLayout;
class QTextDocument;
class QLabel;
class QPushButton;
class QTimer;
class QUrl;
class QVBoxLayout;

namespace tessary {

// "250ms", "2.5s", "01:01", "1:02:03".
QString fmtMs(qint64 ms);
// "999", "1.0k", "1.5k".
QString fmtTokens(int count);
// Line feeds become spaces; longer than maxChars: the first maxChars and "…"
// (one less when the cut would split a surrogate pair).
QString clipLine(const QString& text, int maxChars);

namespace markdown {
// The pieces of a Markdown text between its thematic breaks (outside fenced
// code blocks, at the start or after a blank line), trimmed, empty ones left out.
QStringList splitAtRules(const QString& text);
// A Markdown text cut into its fenced code blocks and the text between them,
// in order: code segments hold the lines inside the fences (no fence lines);
// an unclosed fence runs to the end. Empty text segments are left out.
struct Segment {
    bool code = false;
    QString text;
};
QList<Segment> splitCodeBlocks(const QString& text);
// Untrusted Markdown into a document: raw HTML stays literal text, images
// become their alt text. Links stay links. The document must load nothing
// itself (turncard_p::InertDocument).
void fillSafe(QTextDocument* doc, const QString& text);
// The same as rich text for a label.
QString toSafeHtml(const QString& text);
// Where to end a piece of at most `maxChars` characters of `text` from
// `from`: after a blank line, else a line feed, else a space near the end,
// else at the limit (never inside a surrogate pair). A cut that would start
// the next piece inside a numbered list is avoided where another is near
// the end. The length of the piece.
int pieceLength(const QString& text, int from, int maxChars);
// Shows Markdown in a label through toSafeHtml; a clicked link opens only
// after the user confirms it (see openLinkAfterConfirm). The source stays in
// the label's "rawText" property.
void showInLabel(QLabel* label, const QString& text);
// Gives the label's links the brand colour of the current theme.
void setLinkColour(QWidget* widget);
// Whether a link may be offered for opening at all: http, https, or a file
// URL naming an existing, non-executable regular file.
bool linkMayOpen(const QUrl& url);
// Asks first (the full address shown as plain text), then opens with the
// desktop's handler. Returns whether it was opened.
bool openLinkAfterConfirm(QWidget* parent, const QString& link);
}  // namespace markdown

// The rail left of a step row: the line of the turn and the step's state icon.
class StepRail : public QWidget {
public:
    StepRail(int kind, int role, bool last, QWidget* parent = nullptr);
    ~StepRail() override;
    int kind() const { return m_kind; }
    int role() const { return m_role; }
    bool isLast() const { return m_last; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_kind;
    int m_role;
    bool m_last;
};

class TurnCard : public QFrame {
    Q_OBJECT
public:
    explicit TurnCard(QWidget* parent = nullptr);
    ~TurnCard() override;

    void start(const QString& model);
    void beginRound(int round);
    void appendText(const QString& delta);
    void stepStarted(const AiToolStep& step);
    void stepFinished(const AiToolStep& step);
    void stepImage(qint64 shotId, const QString& path);
    // The service failed an attempt and the request waits before the next.
    void noteRetryWait(int waitMs, int httpStatus, bool serverAsked);
    void finish(const AiTurnRecord& record);
    void setRecord(const AiTurnRecord& record);
    void setLegacyText(const QString& text);
    void setIsLatest(bool latest);
    void setProcessExpanded(bool expanded);
    QString toMarkdown(bool withSteps) const;

    // The user message this card answers; set once by the chat window.
    void setUserText(const QString& text) { m_userText = text; }
    QString userText() const { return m_userText; }

    const AiTurnRecord& record() const { return m_record; }
    bool isRunning() const { return m_record.end == AiTurnEnd::Running && m_started; }
    bool isLatest() const { return m_latest; }
    bool isProcessOpen() const { return m_processOpen; }
    QString statusText() const;
    QString processSummary() const;
    // "5 分钟" for 300 s, "45 秒" for 45 s: how long the box's grant lasts.
    static QString armDurationText(int seconds);
    // The texts on screen, for automated checks of the interface.
    QString headerTextForTesting() const;
    QStringList stepLinesForTesting() const;
    QString answerTextForTesting() const;
    QString noticeTextForTesting() const;
    QStringList footerActionsForTesting() const;
    bool stopVisibleForTesting() const;
    QStringList noticeButtonsForTesting() const;
    void clickNoticeButtonForTesting(const QString& text);
    bool authBoxVisibleForTesting() const;
    void clickAuthButtonForTesting(const QString& objectName);
    QStringList chipTextsForTesting() const;
    int thumbCountForTesting() const;
    void clickStepForTesting(const QString& id);
    QStringList detailTextsForTesting() const;
    void clickFooterActionForTesting(const QString& text);
    // The answer's pieces, in order; the live one is brought up to date first.
    QList<AnswerText*> answerPiecesForTesting();
    QString errorDetailForTesting() const;

signals:
    void stopRequested();
    void sendRequested(const QString& text);
    void resendRequested(const QString& text);
    void authorizeRequested(bool always);
    void aiSettingsRequested();
    void mcpSettingsRequested();
    void focusInputRequested();
    void previewImageRequested(const QPixmap& pixmap);
    void editImageRequested(const QPixmap& pixmap);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSkeleton();
    void refreshHeader();
    void refreshProcessBar();
    void refreshIcons();
    void rebuildBody();
    void rebuildProcess();
    void rebuildAnswer();
    void rebuildNotice();
    void rebuildFooter();
    QPushButton* makeAct(const QString& text, int iconKind);
    AnswerText* addAnswerPiece(AnswerText::Kind kind, const QString& text);
    void clearAnswer();
    void flushLive();
    QWidget* makeStepRow(const AiToolStep& step);
    QWidget* makeStepDetail(const AiToolStep& step);
    QWidget* makeAuthBox();
    void addDetailSection(QVBoxLayout* layout, const QString& title, const QString& body, bool error);
    void answerAuthBox();
    QLabel* makeIconLabel(int kind, int role, int px);
    QPixmap shotPixmap(qint64 shotId) const;
    AiToolStep* findStep(const QString& id);
    AiTurnRound& lastRound();
    static void clearLayout(QLayout* layout);

    AiTurnRecord m_record;
    QString m_userText;
    bool m_latest = true;
    bool m_legacy = false;
    bool m_userSet = false;
    bool m_processOpen = true;
    bool m_authAnswered = false;
    bool m_started = false;
    QSet<QString> m_openSteps;
    QHash<qint64, QString> m_shotPaths;
    mutable QHash<qint64, QPixmap> m_pixCache;

    QFrame* m_head = nullptr;
    QLabel* m_avatar = nullptr;
    QLabel* m_who = nullptr;
    QLabel* m_model = nullptr;
    QLabel* m_pill = nullptr;
    QLabel* m_warnPill = nullptr;
    QLabel* m_stats = nullptr;
    QPushButton* m_stop = nullptr;
    QFrame* m_process = nullptr;
    QWidget* m_procBar = nullptr;
    QLabel* m_chevron = nullptr;
    QLabel* m_procSum = nullptr;
    QWidget* m_procChips = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
    QLabel* m_procHint = nullptr;
    QWidget* m_procBody = nullptr;
    QVBoxLayout* m_procBodyLayout = nullptr;
    QWidget* m_answerArea = nullptr;
    QWidget* m_answerBody = nullptr;       // the pieces' container inside the area
    QVBoxLayout* m_answerLayout = nullptr;
    QPointer<AnswerText> m_liveAnswer;
    int m_liveFrozen = 0;  // characters of the running round shown in earlier pieces
    static constexpr int kLiveChunkChars = 4000;
    // Longest piece of a finished answer: each is laid out on its own.
    static constexpr int kPieceChars = 4000;
    // Text that streams in is shown at most this often, however fast it comes.
    static constexpr int kLiveRefreshMs = 50;
    // Answers longer than this are rendered on the pass after their end.
    static constexpr int kDeferredRenderChars = 64 * 1024;
    bool m_renderPending = false;
    QTimer* m_liveTimer = nullptr;
    QString m_retryNote;      // the wait before a retry, while the turn runs
    bool m_detailOpen = false;  // the failure's raw answer is shown
    QWidget* m_noticeArea = nullptr;
    QVBoxLayout* m_noticeLayout = nullptr;
    QFrame* m_footer = nullptr;
    QHBoxLayout* m_footerLayout = nullptr;
    QTimer* m_tick = nullptr;
    qint64 m_startMs = 0;
};

}  // namespace tessary
