// The chat window's thumbnail bar, input bar, attachment chip, arm button,
// history picker, in-conversation search, image previews and user bubbles.

#include "ai/ui/aichatdialog.h"

#include "ai/ui/answertext.h"

#include "ai/ui/turncard.h"

#include "annotate/imagepreviewwindow.h"
#include "annotate/thumbnailstrip.h"
#include "core/configmanager.h"
#include "core/displayformats.h"
#include "history/storageservice.h"
#include "platform/automationarmer.h"
#include "ui/controlid.h"
#include "ui/elidedlabel.h"
#include "ui/iconfactory.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/plaintext.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

using IKind = IconFactory::Kind;
using ui::Role;

}  // namespace

// Lays the bar out from left to right: thumbnail, two lines of text, attach button, search field
// and collapse button. The text column has the only stretch factor, so spare width goes to it
// first. The widgets kept as members are updated later by resetThumbnailBar(), refreshInputIcons()
// and loadConversation(), which check them for null because they may run without this bar.
QFrame* AiChatDialog::buildThumbnailBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("AiThumbBar"));
    bar->setFixedHeight(56);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);

    m_thumbLabel = new QLabel(bar);
    m_thumbLabel->setObjectName(QStringLiteral("ThumbPlaceholder"));
    m_thumbLabel->setFixedSize(60, 40);
    m_thumbLabel->setAlignment(Qt::AlignCenter);
    // A QLabel has no click signal, so its mouse events are routed through this dialog's event
    // filter.
    m_thumbLabel->installEventFilter(this);
    layout->addWidget(m_thumbLabel);

    auto* info = new QWidget(bar);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->setSpacing(2);
    // Both lines shorten with "…" in a narrow chat column, so the buttons
    // beside them stay in the window.
    auto* name = new ui::ElidedLabel(info);
    name->setObjectName(QStringLiteral("ThumbName"));
    m_thumbInfoLabel = new ui::ElidedLabel(info);
    m_thumbInfoLabel->setObjectName(QStringLiteral("ThumbMeta"));
    infoLayout->addWidget(name);
    infoLayout->addWidget(m_thumbInfoLabel);
    // The name line has no member of its own. It travels as a property of the thumbnail label and
    // resetThumbnailBar() looks it up by the same key, so the two strings must stay equal.
    m_thumbLabel->setProperty("nameLabel", QVariant::fromValue(name));
    layout->addWidget(info, 1);

    m_attachButton = new QToolButton(bar);
    m_attachButton->setObjectName(QStringLiteral("AttachBtn"));
    m_attachButton->setText(tr("追加截图"));
    m_attachButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_attachButton->setCursor(Qt::PointingHandCursor);
    m_attachButton->setToolTip(tr("截一张图作为附件加进当前对话；右键从截图历史里选"));
    // Without this policy a right-click would not emit customContextMenuRequested, and the history
    // menu below would not open.
    m_attachButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_attachButton, &QToolButton::clicked, this, [this] {
        // Out of the picture while the region is picked.
        if (!m_embedded)
            hide();
        emit attachScreenshotRequested();
    });
    connect(m_attachButton, &QToolButton::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        menu.setStyleSheet(conversationMenuStyleSheet());
        QAction* pick = menu.addAction(tr("从截图历史里选一张…"));
        // exec() blocks until the menu closes and returns null when it is dismissed, so a
        // cancelled menu opens no picker.
        if (menu.exec(m_attachButton->mapToGlobal(pos)) == pick)
            pickAttachmentFromHistory();
    });
    // The buttons keep their whole texts; the lines beside them give way.
    m_attachButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    layout->addWidget(m_attachButton);

    m_innerSearch = new QLineEdit(bar);
    m_innerSearch->setObjectName(QStringLiteral("ConvInnerSearch"));
    m_innerSearch->setPlaceholderText(tr("搜本对话"));
    m_innerSearch->setAccessibleName(tr("在本对话里搜索"));
    m_innerSearch->setClearButtonEnabled(true);
    // Narrower in a narrow column, never below what shows its hint whole.
    m_innerSearch->setMaximumWidth(160);
    // The minimum is the hint's pixel width plus 24, capped at the maximum set above: a hint of 60
    // pixels gives 84, one of 150 gives 160 and not 174. Without the cap a long translation could
    // push the minimum past the maximum.
    m_innerSearch->setMinimumWidth(
        std::min(160, m_innerSearch->fontMetrics().horizontalAdvance(m_innerSearch->placeholderText()) + 24));
    connect(m_innerSearch, &QLineEdit::textChanged, this, &AiChatDialog::applyInnerSearch);
    layout->addWidget(m_innerSearch);

    auto* collapse = new QToolButton(bar);
    // Shares the attach button's object name, so a style rule for that name covers both, but a
    // findChild() by that name cannot tell them apart.
    collapse->setObjectName(QStringLiteral("AttachBtn"));
    collapse->setText(tr("折叠全部过程"));
    collapse->setToolTip(tr("把对话里每张回复卡片的执行过程都收起来"));
    collapse->setCursor(Qt::PointingHandCursor);
    connect(collapse, &QToolButton::clicked, this, &AiChatDialog::collapseAllProcesses);
    collapse->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    layout->addWidget(collapse);

    // Runs last because it writes to the labels created above.
    resetThumbnailBar();
    return bar;
}

// Puts the bar into its state without a picture, undoing the pixmap, hand cursor and tooltip that
// loadConversation() sets for one. The first texts of a new bar come from here too.
void AiChatDialog::resetThumbnailBar()
{
    if (!m_thumbLabel)
        return;
    m_thumbLabel->setPixmap(QPixmap());
    // In a QLabel text and pixmap replace each other, so the text has to come second; the other
    // way round the label would end up blank.
    m_thumbLabel->setText(tr("无图"));
    m_thumbLabel->setCursor(Qt::ArrowCursor);
    m_thumbLabel->setToolTip(QString());
    if (auto* name = m_thumbLabel->property("nameLabel").value<QLabel*>())
        name->setText(tr("（未附截图）"));
    if (m_thumbInfoLabel)
        m_thumbInfoLabel->setText(tr("先点右边的「追加截图」截一张，再问 AI"));
}

// Stacks four rows: the attachment chip, the card with the text field and its buttons, the
// composer actions and the status line. refreshInputIcons() runs before the composer row is built
// and calls refreshArmButton(), whose null check covers the arm button not existing yet.
QFrame* AiChatDialog::buildInputBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("AiInputBar"));
    bar->setMinimumHeight(88);
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);

    m_attachChip = new QFrame(bar);
    m_attachChip->setObjectName(QStringLiteral("AttachChip"));
    m_attachChip->setAttribute(Qt::WA_StyledBackground);
    // Stays hidden until refreshAttachChip() finds a pending picture.
    m_attachChip->hide();
    auto* chip = new QHBoxLayout(m_attachChip);
    chip->setContentsMargins(8, 4, 8, 4);
    chip->setSpacing(8);
    m_chipThumb = new QLabel(m_attachChip);
    m_chipThumb->setFixedSize(40, 28);
    m_chipThumb->setScaledContents(false);
    m_chipThumb->setAlignment(Qt::AlignCenter);
    chip->addWidget(m_chipThumb);
    auto* chipText = new QLabel(tr("已附加截图，将随下一条消息发送"), m_attachChip);
    chipText->setObjectName(QStringLiteral("AttachChipText"));
    chip->addWidget(chipText, 1);
    auto* remove = new QToolButton(m_attachChip);
    remove->setObjectName(QStringLiteral("AttachChipRemove"));
    remove->setText(QStringLiteral("✕"));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setToolTip(tr("移除附图"));
    ui::setControlId(remove, QStringLiteral("ai-attach-chip-remove"));
    remove->setAccessibleName(tr("移除附图"));
    remove->setAccessibleDescription(tr("下一条消息不带这张截图"));
    connect(remove, &QToolButton::clicked, this, [this] {
        // A null pixmap stands for "no attachment", so clearing the member and refreshing is all
        // it takes to hide the chip.
        m_pendingAttachment = QPixmap();
        refreshAttachChip();
    });
    chip->addWidget(remove);
    layout->addWidget(m_attachChip);

    auto* card = new QFrame(bar);
    card->setObjectName(QStringLiteral("InputCardFrame"));
    auto* cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(8, 6, 6, 6);
    cardLayout->setSpacing(6);
    m_input = new QTextEdit(card);
    m_input->setObjectName(QStringLiteral("InputEdit"));
    m_input->setPlaceholderText(tr("问点什么…（Shift+Enter 换行，Enter 发送）"));
    m_input->setAccessibleName(tr("给 AI 的消息"));
    m_input->setAccessibleDescription(tr("Enter 发送，Shift+Enter 换行"));
    m_input->setFixedHeight(36);
    m_input->setLineWrapMode(QTextEdit::WidgetWidth);
    // Formatted text that is pasted in arrives as plain text.
    m_input->setAcceptRichText(false);
    // A QTextEdit by itself starts a new line on both Enter and Shift+Enter, so Enter can only
    // send if the dialog's filter gets the key first.
    m_input->installEventFilter(this);
    connect(m_input, &QTextEdit::textChanged, this, [this] {
        // While activeBusy() holds, typing leaves the send button's state alone.
        if (!activeBusy())
            refreshSendEnabled();
    });
    // The card's border follows the field's focus (style sheets have no :focus-within).
    auto focusLook = [card](bool focused) {
        // Style rules that select on a dynamic property are not evaluated again when it changes;
        // unpolish and polish make the style read it anew.
        card->setProperty("focused", focused);
        card->style()->unpolish(card);
        card->style()->polish(card);
    };
    // The signal covers the whole application, so focus moving to another widget, or to none
    // (null), clears the look. The card is the context object, which ends the connection together
    // with the card the lambda captured.
    connect(qApp, &QApplication::focusChanged, card, [this, focusLook](QWidget*, QWidget* now) {
        focusLook(now == m_input);
    });
    cardLayout->addWidget(m_input, 1);
    m_sendButton = new QPushButton(card);
    m_sendButton->setObjectName(QStringLiteral("SendBtn"));
    m_sendButton->setFixedSize(36, 32);
    m_sendButton->setIconSize(QSize(16, 16));
    m_sendButton->setCursor(Qt::PointingHandCursor);
    m_sendButton->setToolTip(tr("发送 (Enter)"));
    ui::setControlId(m_sendButton, QStringLiteral("ai-send"));
    m_sendButton->setAccessibleName(tr("发送"));
    m_sendButton->setAccessibleDescription(tr("把消息发给 AI（Enter）"));
    connect(m_sendButton, &QPushButton::clicked, this, &AiChatDialog::onSendClicked);
    cardLayout->addWidget(m_sendButton);
    m_stopButton = new QPushButton(card);
    m_stopButton->setObjectName(QStringLiteral("StopBtn"));
    m_stopButton->setFixedSize(36, 32);
    m_stopButton->setIconSize(QSize(14, 14));
    m_stopButton->setCursor(Qt::PointingHandCursor);
    m_stopButton->setToolTip(tr("停止接收"));
    ui::setControlId(m_stopButton, QStringLiteral("ai-stop"));
    m_stopButton->setAccessibleName(tr("停止接收"));
    m_stopButton->setAccessibleDescription(tr("不再接收 AI 正在写的回答"));
    m_stopButton->hide();
    connect(m_stopButton, &QPushButton::clicked, this, &AiChatDialog::onStopClicked);
    cardLayout->addWidget(m_stopButton);
    refreshInputIcons();
    layout->addWidget(card);

    auto* composer = new QHBoxLayout;
    composer->setContentsMargins(4, 2, 4, 0);
    composer->setSpacing(8);
    m_fullScreenButton = new QPushButton(tr("带上当前屏幕"), bar);
    m_fullScreenButton->setObjectName(QStringLiteral("ComposerAction"));
    ui::setControlId(m_fullScreenButton, QStringLiteral("ai-attach-fullscreen"));
    m_fullScreenButton->setCursor(Qt::PointingHandCursor);
    m_fullScreenButton->setIconSize(QSize(13, 13));
    m_fullScreenButton->setToolTip(tr("不用框选，直接把当前整屏作为附件带上"));
    m_fullScreenButton->setAccessibleDescription(m_fullScreenButton->toolTip());
    connect(m_fullScreenButton, &QPushButton::clicked, this, &AiChatDialog::attachFullScreenRequested);
    composer->addWidget(m_fullScreenButton);
    m_armButton = new QPushButton(bar);
    m_armButton->setObjectName(QStringLiteral("ComposerAction"));
    ui::setControlId(m_armButton, QStringLiteral("ai-allow-automation"));
    m_armButton->setCursor(Qt::PointingHandCursor);
    m_armButton->setIconSize(QSize(13, 13));
    connect(m_armButton, &QPushButton::clicked, this, &AiChatDialog::onArmClicked);
    composer->addWidget(m_armButton);
    composer->addStretch(1);
    refreshArmButton();
    // The armer is shared by the whole application and its state can change without a click here,
    // for instance when the time runs out, so the button follows its signals. Passing the dialog
    // as context ends both connections when the dialog is destroyed.
    AutomationArmer& armer = AutomationArmer::instance();
    connect(&armer, &AutomationArmer::armedChanged, this, [this] { refreshArmButton(); });
    connect(&armer, &AutomationArmer::remainingChanged, this, [this] { refreshArmButton(); });
    layout->addLayout(composer);

    auto* status = new QHBoxLayout;
    status->setContentsMargins(4, 0, 4, 0);
    m_consentLabel = new QLabel(bar);
    m_consentLabel->setObjectName(QStringLiteral("ConsentLabel"));
    refreshConsentLabel();
    status->addWidget(m_consentLabel);
    status->addStretch(1);
    m_tokenLabel = new QLabel(tr("0 token · 预计 ¥0.00"), bar);
    m_tokenLabel->setObjectName(QStringLiteral("TokenLabel"));
    status->addWidget(m_tokenLabel);
    layout->addLayout(status);
    return bar;
}

// Makes the icons anew with the colours the palette gives at this moment. A finished icon keeps
// its colours, so this has to run again after the palette changes.
void AiChatDialog::refreshInputIcons()
{
    if (m_fullScreenButton)
        m_fullScreenButton->setIcon(IconFactory::make(IKind::ScanLine, ui::c(Role::TextSecondary), 13));
    refreshArmButton();
    if (m_sendButton) {
        // The disabled look gets a pixmap of its own; otherwise Qt would derive a greyed one from
        // the normal icon.
        QIcon icon = IconFactory::make(IKind::Send, ui::c(Role::BrandBright), 16);
        icon.addPixmap(IconFactory::make(IKind::Send, ui::c(Role::TextDisabled), 16).pixmap(16, 16),
                       QIcon::Disabled, QIcon::Off);
        m_sendButton->setIcon(icon);
    }
    if (m_stopButton)
        m_stopButton->setIcon(IconFactory::make(IKind::Stop, ui::c(Role::TextPrimary), 14));
    if (m_attachButton)
        m_attachButton->setIcon(IconFactory::make(IKind::Camera, ui::c(Role::TextSecondary), 14));
}

// Draws the button purely from the armer's current state and remembers nothing itself. Running on
// each remainingChanged signal is what makes the time in the text count down.
void AiChatDialog::refreshArmButton()
{
    if (!m_armButton)
        return;
    AutomationArmer& armer = AutomationArmer::instance();
    if (armer.isArmed()) {
        m_armButton->setText(tr("已授权 · 剩 %1").arg(duration::countdown(armer.remainingSecs())));
        m_armButton->setToolTip(
            tr("AI 现在可以点击、移动鼠标和滚动（本机不能替它打字或按键）。再点一次立刻收回；"
               "首页的自动化提示条和「MCP 接入」页也能随时收回。这份授权对外部 MCP 客户端同样生效。"));
        m_armButton->setIcon(IconFactory::make(IKind::Shield, ui::c(Role::Success), 13));
    } else {
        m_armButton->setText(tr("允许操作电脑"));
        m_armButton->setToolTip(tr("授权 AI 操作鼠标键盘（限时，过期自动收回）"));
        m_armButton->setIcon(IconFactory::make(IKind::Shield, ui::c(Role::TextSecondary), 13));
    }
}

// Decides by the armer's state at the moment of the click, not by the button's text. If the time
// ran out just before, the click therefore arms again instead of disarming.
void AiChatDialog::onArmClicked()
{
    AutomationArmer& armer = AutomationArmer::instance();
    if (armer.isArmed()) {
        armer.disarm();
    } else {
        ConfigManager& config = ConfigManager::instance();
        config.setMcpAllowAutomation(true);
        const int secs = config.mcpAutomationArmDefaultSecs();
        // A configured duration of zero or less becomes one second, so arm() gets at least 1: 0
        // gives 1, while 300 stays 300.
        armer.arm(secs > 0 ? secs : 1);
    }
    refreshArmButton();
}

// Makes the chip match m_pendingAttachment. Nothing watches that member, so code that changes it
// has to call this afterwards, as the chip's remove button does.
void AiChatDialog::refreshAttachChip()
{
    if (!m_attachChip)
        return;
    if (m_pendingAttachment.isNull()) {
        m_attachChip->hide();
        return;
    }
    // The picture is fitted into 40 by 28 with its proportions kept: a 1920 by 1080 capture
    // becomes 40 by 22, and the label centres it.
    m_chipThumb->setPixmap(m_pendingAttachment.scaled(40, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_attachChip->show();
}

// Collects paths from the shot history, offers them in a modal strip and hands the chosen picture
// to setPendingAttachment(). Cancelling, an empty history or a file that fails to load all leave
// the pending attachment as it was.
void AiChatDialog::pickAttachmentFromHistory()
{
    HistoryFilter filter;
    // More records are requested than are offered, because those whose file is gone get skipped.
    // With 150 of 200 files missing, 50 remain; with none missing the loop stops at 60.
    filter.limit = 200;
    QStringList paths;
    for (const ShotRecord& shot : StorageService::instance().listShots(filter)) {
        if (!shot.path.isEmpty() && QFileInfo::exists(shot.path))
            paths << shot.path;
        if (paths.size() >= 60)
            break;
    }
    if (paths.isEmpty()) {
        TessaryMessageBox::info(this, tr("还没有截图历史"), tr("先截几张图，这里就能直接挑了。"),
                                TessaryMessageBox::Format::PlainText);
        return;
    }
    QDialog dialog(this);
    dialog.setWindowTitle(tr("选一张加进对话"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* strip = new ThumbnailStrip(&dialog);
    strip->setPaths(paths);
    strip->setMinimumWidth(680);
    strip->setFixedHeight(100);
    layout->addWidget(strip);
    auto* hint = new QLabel(tr("点一张即可加入；按 Esc 取消"), &dialog);
    hint->setObjectName(QStringLiteral("HintLabel"));
    layout->addWidget(hint);
    // Remains -1 unless a thumbnail is activated. The lambda may hold it by reference because
    // exec() below does not return before the dialog has closed.
    int chosen = -1;
    connect(strip, &ThumbnailStrip::activated, &dialog, [&dialog, &chosen](int row) {
        chosen = row;
        dialog.accept();
    });
    // The row indexes the same list the strip was given, so paths must not change between
    // setPaths() and here. The range check protects the at() calls below, which need a valid
    // index.
    if (dialog.exec() != QDialog::Accepted || chosen < 0 || chosen >= paths.size())
        return;
    QPixmap pix;
    // A file that existed a moment ago can still be gone or not decode as an image, so the load
    // needs its own check.
    if (pix.load(paths.at(chosen)))
        setPendingAttachment(pix);
    else
        TessaryMessageBox::warning(this, tr("这张图打不开"), QFileInfo(paths.at(chosen)).fileName(),
                                   TessaryMessageBox::Format::PlainText);
}

void AiChatDialog::showImagePreview()
{
    if (!m_contextImage.isNull())
        showImagePreviewPix(m_contextImage);
}

void AiChatDialog::showImagePreviewPix(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return;
    auto* preview = new ImagePreviewWindow(pixmap, this);
    preview->show();
    // show() alone may leave the preview behind another window or without keyboard focus.
    preview->raise();
    preview->activateWindow();
}

// Paints a round gradient badge with a head and shoulders on it. The picture is drawn from palette
// colours on each call, so a new bubble gets the colours in force when it is made.
QPixmap AiChatDialog::makeUserAvatar()
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap is sized in physical pixels while the drawing uses a logical square of 28: at a
    // ratio of 1.5 the side is 42. The ratio must be set before the painter opens, or the figure
    // would fill only part of the pixmap.
    const int side = int(std::lround(28 * dpr));
    QPixmap pix(side, side);
    pix.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so the area outside the circle has to be cleared.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QLinearGradient grad(0, 0, 28, 28);
    grad.setColorAt(0, ui::c(Role::Info).lighter(125));
    grad.setColorAt(1, ui::c(Role::Info));
    p.setBrush(grad);
    p.drawEllipse(QRectF(0, 0, 27, 27));
    p.setBrush(ui::onSolidText());
    p.drawEllipse(QRectF(9.5667, 6.65, 8.8667, 8.8667));
    // A quadratic curve gets only halfway to its control point here, so the shoulders peak at y =
    // (25.67 + 16.33) / 2 = 21, clear of the head, which ends near 15.5.
    QPainterPath shoulders(QPointF(4.6667, 25.6667));
    shoulders.quadTo(QPointF(14, 16.3333), QPointF(23.3333, 25.6667));
    shoulders.lineTo(23.3333, 28);
    shoulders.lineTo(4.6667, 28);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    return pix;
}

// Adds one row pushed to the right by a stretch, with the optional picture above the text and the
// avatar beside them. The object name "UserBubble" is how applyInnerSearch(),
// copyAllConversation() and userBubbleTextsForTesting() find the text again, so it must change in
// all of them together.
void AiChatDialog::appendUserBubble(const QString& text, const QPixmap& image)
{
    auto* row = new QWidget(m_messageColumn);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addStretch(1);
    auto* v = new QVBoxLayout;
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    if (!image.isNull()) {
        auto* imageLabel = new QLabel(row);
        const qreal dpr = image.devicePixelRatio();
        // The width is compared in logical pixels but scaled in physical ones. A picture 1000
        // pixels wide at ratio 2 counts as 500, is scaled to 480 and shows as 240; narrower
        // pictures are not enlarged.
        imageLabel->setPixmap(image.width() / dpr > 240
                                  ? image.scaledToWidth(int(240 * dpr), Qt::SmoothTransformation)
                                  : image);
        imageLabel->setStyleSheet(QStringLiteral("border:1px solid %1; border-radius:%2px;")
                                      .arg(ui::c(Role::Border).name())
                                      .arg(6));
        imageLabel->setCursor(Qt::PointingHandCursor);
        // The label may show only a reduced copy, so the full-size picture is kept on it for the
        // preview.
        imageLabel->setProperty("toolPreviewPix", image);
        imageLabel->installEventFilter(this);
        v->addWidget(imageLabel, 0, Qt::AlignRight);
    }
    auto* bubble = new QLabel(row);
    bubble->setObjectName(QStringLiteral("UserBubble"));
    ui::setPlainText(bubble, text);
    bubble->setWordWrap(true);
    bubble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fitSegmentWidth(bubble, text, 28, 600);
    v->addWidget(bubble, 0, Qt::AlignRight);
    h->addLayout(v);
    auto* avatar = new QLabel(row);
    avatar->setObjectName(QStringLiteral("MsgAvatar"));
    avatar->setFixedSize(28, 28);
    avatar->setPixmap(makeUserAvatar());
    h->addWidget(avatar, 0, Qt::AlignTop);
    // The last layout item is the stretch that loadConversation() adds, and rows go in just before
    // it: with four items the new row lands at index 3. An empty layout gives 0.
    m_messageLayout->insertWidget(std::max(0, m_messageLayout->count() - 1), row);
}

// Prefers rawText because, after a search, the label's own text may be highlighted HTML.
QStringList AiChatDialog::userBubbleTextsForTesting() const
{
    QStringList out;
    for (QLabel* l : m_messageColumn->findChildren<QLabel*>(QStringLiteral("UserBubble")))
        out << (l->property("rawText").isValid() ? l->property("rawText").toString() : l->text());
    return out;
}

// Runs on each change of the search text and renders the bubbles again from their raw text, so a
// shorter or cleared search also removes old marks. A bubble becomes the scroll target only when
// no answer piece matched, since answers are visited first.
void AiChatDialog::applyInnerSearch(const QString& text)
{
    // A search of nothing but spaces counts as empty and restores the normal look.
    const QString needle = text.trimmed();
    QWidget* first = nullptr;
    // Answers: their pieces mark the matches themselves.
    for (AnswerText* piece : m_messageColumn->findChildren<AnswerText*>(QStringLiteral("TurnAnswer"))) {
        // The answer still streaming keeps growing; it is left alone.
        if (m_currentCard && m_currentCard->isRunning() && m_currentCard->isAncestorOf(piece))
            continue;
        // setHighlight() has to stand before the test of first: with the operands swapped, pieces
        // after the first match would be skipped and keep their old marks.
        if (piece->setHighlight(needle) && !first)
            first = piece;
    }
    for (QLabel* label : m_messageColumn->findChildren<QLabel*>(QStringLiteral("UserBubble"))) {
        // The raw text is saved before the label is first given HTML. Without it the next
        // keystroke would search the markup, and a search for "span" would match the tags.
        QVariant raw = label->property("rawText");
        if (!raw.isValid()) {
            raw = label->text();
            label->setProperty("rawText", raw);
        }
        const QString source = raw.toString();
        if (!needle.isEmpty() && source.contains(needle, Qt::CaseInsensitive)) {
            // Matches are found in the raw text; each matched piece keeps its
            // own letters and everything between is escaped.
            const QString open = QStringLiteral("<span style='background:%1;color:%2;'>")
                                     .arg(ui::rgba(ui::soft(Role::Warning)), ui::c(Role::TextPrimary).name());
            QString html;
            int from = 0;
            for (;;) {
                // Searching "ab" in "xAB<ab" yields x, a marked AB, an escaped "<" and a marked
                // ab.
                const int at = source.indexOf(needle, from, Qt::CaseInsensitive);
                if (at < 0)
                    break;
                html += source.mid(from, at - from).toHtmlEscaped();
                html += open + source.mid(at, needle.size()).toHtmlEscaped() + QStringLiteral("</span>");
                // Continues behind the match, so matches do not overlap: "aa" in "aaa" is marked
                // once. The loop ends only because the needle is not empty, as checked above; an
                // empty one would be found at the same place forever.
                from = at + int(needle.size());
            }
            html += source.mid(from).toHtmlEscaped();
            // Comes after the escaping, which would otherwise turn the tags into visible text.
            // Rich text would show a bare newline as a space.
            html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            label->setTextFormat(Qt::RichText);
            label->setText(html);
            if (!first)
                first = label;
        } else if (label->property("tvMarkdown").toBool()) {
            // Labels flagged as Markdown are rendered as such again; plain text would expose their
            // markup.
            markdown::showInLabel(label, source);
        } else {
            // Back to the bubble's own rendering of the text.
            label->setTextFormat(Qt::PlainText);
            label->setText(source);
        }
    }
    if (first && m_messageArea) {
        // The scroll waits for the event loop so the layout can take in the changed texts. The
        // conversation may be replaced before then, hence a guarded pointer that turns null when
        // the widget is deleted.
        QPointer<QWidget> target(first);
        QTimer::singleShot(0, this, [this, target] {
            if (target)
                m_messageArea->ensureWidgetVisible(target, 0, 20);
        });
    }
}

}  // namespace tessary
