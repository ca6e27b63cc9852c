/*
 * Runs a small frameless window that asks one ready-made question about a pixmap and streams the
 * answer into a read-only text box. A preset button leads through launchPreset() and promptFor()
 * to startStreaming(); from there the service's callbacks feed appendDelta() and finish with
 * setBusy(false), directly or by way of appendError(). A request counts as running while m_reply
 * or m_requestId is set, which blocks a second one and decides how stop, close and destruction end
 * it.
 */
#include "ai/ui/aichatbubble.h"

#include "ai/aiapiservice.h"
#include "core/configmanager.h"
#include "ui/controlid.h"
#include "ui/palette.h"
#include "ui/toastnotification.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tessary {

namespace {

// This is plain text replacement, so no placeholder may begin with another: a new "@textdim" would
// be damaged by the replacement of "@text".
QString bubbleQss()
{
    QString qss = QStringLiteral(
        "#AiChatBubble{background:transparent;}"
        "QLabel#TitleLabel{color:@text;font-size:13px;font-weight:normal;}"
        "QTextEdit{background:@editbg;color:@text;border:1px solid @border;border-radius:4px;"
        "font-family:'Segoe UI',sans-serif;font-size:12px;padding:6px;}"
        "QPushButton{background:@btnbg;color:@text;border:none;border-radius:4px;padding:6px 8px;font-size:12px;}"
        "QPushButton:hover{background:@btnhover;}"
        "QPushButton:disabled{color:@distext;background:@btnbg;}"
        "QPushButton#StopBtn{background:#B71C1C;}"
        "QPushButton#StopBtn:hover{background:#C42B1C;}");
    qss.replace(QStringLiteral("@text"), ui::Color::TextPrimary.name());
    qss.replace(QStringLiteral("@editbg"), ui::Color::SurfaceBase.name());
    qss.replace(QStringLiteral("@border"), ui::Color::Border.name());
    qss.replace(QStringLiteral("@btnbg"), ui::Color::SurfaceOverlay.name());
    qss.replace(QStringLiteral("@btnhover"), ui::Color::Border.name());
    qss.replace(QStringLiteral("@distext"), ui::Color::TextDisabled.name());
    return qss;
}

}  // namespace

AiChatBubble::AiChatBubble(const QPixmap& image, QWidget* parent) : QWidget(parent), m_image(image)
{
    setObjectName(QStringLiteral("AiChatBubble"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // close() destroys the bubble, so it has to be created on the heap, and a pointer kept
    // elsewhere goes stale after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    // Leaves the corners outside the rounded shape transparent; paintEvent() draws the background
    // itself.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(300, 420);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 10, 12, 12);
    v->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("TitleLabel"));
    titleRow->addWidget(m_title, 1);
    auto* close = new QPushButton(QStringLiteral("✕"));
    close->setFixedSize(22, 22);
    close->setCursor(Qt::PointingHandCursor);
    ui::setControlId(close, QStringLiteral("ai-bubble-close"));
    m_close = close;
    close->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;font-size:14px;}"
                                        "QPushButton:hover{color:%2;}")
                             .arg(ui::Color::TextPrimary.name(), ui::Color::TextSecondary.name()));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    titleRow->addWidget(close);
    v->addLayout(titleRow);

    m_output = new QTextEdit;
    m_output->setReadOnly(true);
    v->addWidget(m_output, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    // The key is copied into the click handler because the parameter is gone by the time of a
    // click. The same key names the control and picks the prompt; the caption comes from
    // retranslate().
    auto preset = [this](const QString& key) {
        auto* b = new QPushButton;
        ui::setControlId(b, QStringLiteral("ai-bubble-") + key);
        connect(b, &QPushButton::clicked, this, [this, key] { launchPreset(key); });
        return b;
    };
    m_explain = preset(QStringLiteral("explain"));
    m_translate = preset(QStringLiteral("translate"));
    m_summarize = preset(QStringLiteral("summarize"));
    m_ocr = preset(QStringLiteral("ocr"));
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(6);
    row1->addWidget(m_explain);
    row1->addWidget(m_translate);
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(6);
    row2->addWidget(m_summarize);
    row2->addWidget(m_ocr);
    buttons->addLayout(row1);
    buttons->addLayout(row2);
    m_stop = new QPushButton;
    m_stop->setObjectName(QStringLiteral("StopBtn"));
    ui::setControlId(m_stop, QStringLiteral("ai-bubble-stop"));
    m_stop->setEnabled(false);
    connect(m_stop, &QPushButton::clicked, this, &AiChatBubble::stopRequest);
    buttons->addWidget(m_stop);
    v->addLayout(buttons);

    setStyleSheet(bubbleQss());
    retranslate();
}

// The bubble's own texts, at construction and again when the interface
// language changes while it is open; an answer already shown stays as it is.
void AiChatBubble::retranslate()
{
    m_title->setText(tr("问 AI 关于这张图"));
    m_output->setPlaceholderText(tr("点击下方按钮开始 · Esc 关闭"));
    m_explain->setText(tr("解释"));
    m_translate->setText(tr("翻译"));
    m_summarize->setText(tr("总结"));
    m_ocr->setText(tr("OCR"));
    m_stop->setText(tr("停止生成"));
    m_close->setAccessibleName(tr("关闭"));
    m_close->setAccessibleDescription(tr("关闭这个 AI 气泡"));
}

void AiChatBubble::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Covers destruction without a close, such as by a parent. After closeEvent() both members are
// already empty and nothing happens here.
AiChatBubble::~AiChatBubble()
{
    if (m_requestId != 0)
        AiApiService::instance().cancel(m_requestId);
    if (m_reply)
        m_reply->abort();
}

void AiChatBubble::showNextTo(const QPoint& topLeft)
{
    move(topLeft);
    show();
    raise();
    activateWindow();
}

// An unknown key falls through to a general request for a description, so launchPreset() always
// has a prompt. The wording goes through tr() and follows the interface language at the time of
// the click.
QString AiChatBubble::promptFor(const QString& key) const
{
    if (key == QLatin1String("explain"))
        return tr("详细解释这张图里的内容。如果是代码,逐行说明;如果是报错,定位原因;如果是 UI,描述结构和交互。");
    if (key == QLatin1String("translate"))
        return tr("把图中所有文字翻译成中文(若图中是中文则翻译成英文)。仅输出译文,保持原始换行,不要解释。");
    if (key == QLatin1String("summarize"))
        return tr("用 3-5 句话总结这张图的核心信息。要点先行,不要废话。");
    if (key == QLatin1String("ocr"))
        return tr("提取图中所有可见文字,按原始排版返回。仅返回文字本身,不要任何说明。");
    return tr("请描述这张图。");
}

void AiChatBubble::launchPreset(const QString& key)
{
    // Needed besides the disabled buttons, because this method is public and can be called without
    // a click.
    if (m_reply || m_requestId != 0)
        return;
    m_output->clear();
    // append() treats a string that looks like HTML as rich text, so the key is escaped.
    m_output->append(QStringLiteral("<i style=\"color:#888\">[%1]</i>\n\n").arg(key.toHtmlEscaped()));
    startStreaming(promptFor(key));
}

void AiChatBubble::startStreaming(const QString& prompt)
{
    AiApiService& service = AiApiService::instance();
    if (!service.hasApiKey()) {
        ToastNotification::notify(tr("Tessary · 需要 AI Key"), tr("请先在设置中填入 API Key"), 3500);
        return;
    }
    AiRequest request;
    AiMessage message;
    message.role = AiMessage::User;
    message.text = prompt;
    message.image = m_image;
    request.messages << message;
    request.provider = AiRequest::providerFromId(ConfigManager::instance().aiProvider());
    // Must come before sendStreaming(): a refused request runs the error callback inside that
    // call, and its setBusy(false) would be undone if the busy state were set afterwards.
    setBusy(true);
    // The callbacks may run after the bubble has deleted itself; the guarded pointer is null then,
    // where a captured this would dangle.
    QPointer<AiChatBubble> self(this);
    quint64 id = 0;
    m_reply = service.sendStreaming(
        request,
        [self](const AiChunk& chunk) {
            if (!self)
                return;
            // Text is taken before done is looked at, so a last chunk carrying both loses nothing.
            if (!chunk.text.isEmpty())
                self->appendDelta(chunk.text);
            if (chunk.done) {
                self->m_reply = nullptr;
                self->m_requestId = 0;
                self->setBusy(false);
            }
        },
        [self](const QString& error) {
            if (!self)
                return;
            self->appendError(error);
        },
        &id);
    // A refused request has already reported through the error callback.
    if (m_stop->isEnabled())
        m_requestId = id;
}

// Ends the run as well as writing the line, both for a service error and for a stop. The answer
// streamed so far stays above it.
void AiChatBubble::appendError(const QString& text)
{
    m_output->append(QStringLiteral("\n<span style=\"color:#FF6B6B\">[错误] %1</span>").arg(text.toHtmlEscaped()));
    m_reply = nullptr;
    m_requestId = 0;
    setBusy(false);
}

void AiChatBubble::stopRequest()
{
    if (!m_reply && m_requestId == 0)
        return;
    // Cancelling through the service ends the request also between retries,
    // and reports nothing, so the stop is written here.
    if (m_requestId != 0)
        AiApiService::instance().cancel(m_requestId);
    else if (m_reply)
        m_reply->abort();
    // If the abort has already come back through appendError(), the button is disabled by now and
    // no second line is written.
    if (m_stop->isEnabled())
        appendError(tr("已停止"));
}

// append() would start a new paragraph with every chunk; inserting at the end joins them
// seamlessly. insertText() also keeps markup in the answer as literal text. Setting the cursor
// drops any selection the user had made.
void AiChatBubble::appendDelta(const QString& delta)
{
    QTextCursor cursor = m_output->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(delta);
    m_output->setTextCursor(cursor);
    m_output->ensureCursorVisible();
}

// The stop button's enabled state doubles as a flag: startStreaming() reads it to see whether the
// request was refused, stopRequest() to see whether the end was already reported.
void AiChatBubble::setBusy(bool busy)
{
    for (QPushButton* b : {m_explain, m_translate, m_summarize, m_ocr})
        b->setEnabled(!busy);
    m_stop->setEnabled(busy);
}

void AiChatBubble::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ui::Color::BrandBright, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(pen);
    p.setBrush(ui::Color::SurfaceRaised);
    // The outline falls on the right and bottom edges of the rectangle, so it is one pixel
    // smaller: 299 × 419 in a window of 300 × 420.
    p.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), 8, 8);
}

void AiChatBubble::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    // The distance from the window's corner to the cursor, held constant while dragging. A press
    // at (500, 300) with the corner at (450, 280) gives (50, 20); moving the cursor to (510, 300)
    // then puts the corner at (460, 280).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void AiChatBubble::mouseMoveEvent(QMouseEvent* event)
{
    // The button is checked too, in case a release never reached this window and left m_dragging
    // set.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void AiChatBubble::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void AiChatBubble::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Deletion on close is deferred to the event loop, so the event can still be accepted
        // afterwards.
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AiChatBubble::closeEvent(QCloseEvent* event)
{
    if (m_requestId != 0)
        AiApiService::instance().cancel(m_requestId);
    else if (m_reply)
        m_reply->abort();
    // Emptied so that the destructor does not end the same request again.
    m_requestId = 0;
    m_reply = nullptr;
    QWidget::closeEvent(event);
}

QString AiChatBubble::outputTextForTesting() const
{
    return m_output->toPlainText();
}

QString AiChatBubble::outputHtmlForTesting() const
{
    return m_output->toHtml();
}

bool AiChatBubble::isBusyForTesting() const
{
    return m_requestId != 0 || m_reply;
}

// click() does nothing on a disabled button, so this acts only while a request is running.
void AiChatBubble::clickStopForTesting()
{
    m_stop->click();
}

}  // namespace tessary
