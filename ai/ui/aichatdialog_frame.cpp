// The chat window's frame: title bar, sidebar, message area with its
// stick-to-bottom scrolling, window events, the three style sheets and the
// theme refresh.

#include "ai/ui/aichatdialog.h"

#include "ui/controlid.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/qsstemplate.h"
#include "ui/scrollbody.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

using Kind = IconFactory::Kind;
using ui::Role;

// Names between @ signs are tokens that QssTemplate replaces; sizes are filled in as bare numbers,
// so the px unit stays in the template. Rules find their widgets by object name, which means that
// renaming a widget in code silently drops its style. Where two rules are equally specific the
// later one wins, as with the narrower padding of ConvSearchEdit. Rules such as [state="running"]
// test a dynamic property, and Qt applies a changed value only after the widget is polished again.
// The title bar, sidebar and input bar repeat the panel radius at the outer corners, or their
// square backgrounds would cover the window's rounding.
const char* const kAiStyleTemplate = R"QSS(
QWidget#AiChatDialog { background: @surfaceBase@; border: 1px solid @border@; border-radius: @radiusPanel@px; }
QFrame#AiTitleBar { background: @surfaceRaised@; border: none; border-bottom: 1px solid @border@;
  border-top-left-radius: @radiusPanel@px; border-top-right-radius: @radiusPanel@px; }
QFrame#AiThumbBar { background: @surfaceRaised@; border: none; border-bottom: 1px solid @border@; }
QFrame#AiInputBar { background: @surfaceBase@; border: none; border-top: 1px solid @border@;
  border-bottom-right-radius: @radiusPanel@px; }
QScrollArea#MessageArea, QScrollArea#MessageArea > QWidget > QWidget, QWidget#MessagesWrap { background: @surfaceBase@; }
QWidget#AiSidebar { background: @surfaceRaised@; border-right: 1px solid @border@; border-bottom-left-radius: @radiusPanel@px; }
QPushButton#NewConvBtn { background: @brandPrimary@; color: @onBrand@; border: none; border-radius: @radiusControl@px;
  padding: 7px @spaceMd@px; font-size: @fontSmall@px; font-weight: normal; }
QPushButton#NewConvBtn:hover { background: @brandBright@; }
QLineEdit#ConvSearchEdit, QLineEdit#ConvInnerSearch { background: @surfaceOverlay@; color: @textPrimary@;
  border: 1px solid @border@; border-radius: @radiusCard@px; padding: 5px @spaceSm@px; font-size: @fontCaption@px; }
QLineEdit#ConvSearchEdit:focus, QLineEdit#ConvInnerSearch:focus { border-color: @brandBright@; }
QLineEdit#ConvSearchEdit { padding: 5px @spaceXs@px; }
QListWidget#ConvList { background: transparent; border: none; outline: none;
  padding: @spaceXs@px 0px @spaceXs@px @spaceXs@px; }
QListWidget#ConvList::item { padding: 0px; border-radius: @radiusControl@px; margin: 2px @spaceSm@px 2px 2px; }
QListWidget#ConvList::item:hover { background: @hoverOverlay@; }
QListWidget#ConvList::item:selected { background: @accentSoft@; }
QLabel#ConvCardTitle { color: @textPrimary@; font-size: @fontSmall@px; background: transparent; }
QLabel#ConvCardTime { color: @textSecondary@; font-size: @fontCaption@px; background: transparent; }
QLabel { color: @textPrimary@; }
QLabel#TitleText { color: @textPrimary@; font-size: @fontBody@px; font-weight: normal; }
QLabel#TitleStreaming { color: @textSecondary@; font-size: @fontCaption@px; }
QLabel#ThumbPlaceholder { background: @surfaceOverlay@; border: 1px solid @border@; border-radius: @radiusControl@px;
  color: @textDisabled@; font-family: 'JetBrains Mono', monospace; font-size: @fontCaption@px; }
QLabel#ThumbName { color: @textPrimary@; font-size: @fontSmall@px; }
QLabel#ThumbMeta { color: @textSecondary@; font-size: @fontCaption@px; font-family: 'JetBrains Mono', Consolas, monospace; }
QLabel#EmptyTitle { color: @textPrimary@; font-size: @fontTitle@px; font-weight: normal; }
QLabel#EmptySub { color: @textSecondary@; font-size: @fontSmall@px; }
QLabel#ConsentLabel, QLabel#TokenLabel { color: @textSecondary@; font-size: @fontCaption@px;
  font-family: 'JetBrains Mono', Consolas, monospace; }
QLabel#UserBubble { background: @accentSoft@; color: @brandBright@; border-radius: @radiusDialog@px;
  border-top-right-radius: @radiusSm@px; padding: @spaceSm@px @spaceLg@px; font-size: @fontSmall@px; }
QFrame#InputCardFrame { background: @surfaceRaised@; border: 1px solid @border@; border-radius: @radiusCard@px; }
QFrame#InputCardFrame[focused="true"] { border-color: @brandBright@; }
QTextEdit#InputEdit { background: transparent; color: @textPrimary@; border: none; font-size: @fontSmall@px;
  selection-background-color: @brandPrimary@; selection-color: @onBrand@; }
QPushButton#SendBtn { background: @accentSoft@; color: @brandBright@; border: none; border-radius: @radiusControl@px;
  padding: @spaceXs@px @spaceSm@px; font-size: @fontMedium@px; }
QPushButton#SendBtn:hover { background: @accentEdge@; }
QPushButton#SendBtn:disabled { background: transparent; color: @textDisabled@; }
QPushButton#StopBtn { background: @surfaceOverlay@; color: @textPrimary@; border: none; border-radius: @radiusControl@px;
  padding: @spaceXs@px @spaceSm@px; font-size: @fontBody@px; }
QPushButton#StopBtn:hover { background: @borderStrong@; }
QToolButton#TitleCopyAll, QToolButton#TitleConfigAi, QToolButton#TitleConfigMcp, QToolButton#TitleMinAi,
QToolButton#TitleMaxAi, QToolButton#TitleCloseAi { background: transparent; color: @textPrimary@; border: none;
  border-radius: @radiusCard@px; margin: @spaceXs@px; padding: 0px; font-size: @fontMedium@px; }
QToolButton#TitleCopyAll:hover, QToolButton#TitleConfigAi:hover, QToolButton#TitleConfigMcp:hover,
QToolButton#TitleMinAi:hover, QToolButton#TitleMaxAi:hover { background: @hoverOverlay@; }
QToolButton#TitleCopyAll:pressed, QToolButton#TitleConfigAi:pressed, QToolButton#TitleConfigMcp:pressed,
QToolButton#TitleMinAi:pressed, QToolButton#TitleMaxAi:pressed { background: @activeOverlay@; }
QToolButton#TitleCloseAi { margin: 0px; border-radius: 0px; border-top-right-radius: @radiusPanel@px; }
QToolButton#TitleCloseAi:hover { background: @danger@; color: @onBrand@; }
QToolButton#AttachBtn { background: transparent; color: @textSecondary@; border: none; padding: @spaceXs@px @spaceSm@px;
  font-size: @fontCaption@px; }
QToolButton#AttachBtn:hover { color: @brandBright@; }
QFrame#AttachChip { background: @surfaceOverlay@; border: 1px solid @border@; border-radius: @radiusControl@px; }
QLabel#AttachChipText { color: @textPrimary@; font-size: @fontCaption@px; background: transparent; }
QToolButton#AttachChipRemove { color: @textSecondary@; background: transparent; border: none; border-radius: @radiusSm@px;
  padding: 2px @spaceXs@px; font-size: @fontSmall@px; }
QToolButton#AttachChipRemove:hover { background: @hoverOverlay@; color: @textPrimary@; }
QPushButton#ComposerAction { background: transparent; color: @textSecondary@; border: 1px solid @border@;
  border-radius: @radiusControl@px; padding: 4px @spaceMd@px; font-size: @fontCaption@px; text-align: left; }
QPushButton#ComposerAction:hover { color: @brandBright@; border-color: @brandBright@; }
QPushButton#SuggestionCard { background: transparent; color: @textPrimary@; border: 1px solid @border@;
  border-radius: @radiusCard@px; padding: @spaceMd@px @spaceLg@px; text-align: left; font-size: @fontSmall@px; }
QPushButton#SuggestionCard:hover { border-color: @brandBright@; background: @accentSoft@; }
QFrame#PermBanner { background: @warningSoft@; border: none; border-top: 1px solid @warningEdge@; border-left: 4px solid @warning@; }
QLabel#PermIcon { background: transparent; font-size: @fontTitle@px; }
QLabel#PermText { color: @warning@; font-size: @fontSmall@px; background: transparent; }
QPushButton#PermAllow { background: @warning@; color: @onBrand@; font-weight: normal; border: none;
  border-radius: @radiusControl@px; padding: @spaceXs@px @spaceLg@px; font-size: @fontSmall@px; }
QPushButton#PermAllow:hover { background: @brandBright@; }
QComboBox { background: @hoverOverlay@; color: @textPrimary@; border: none; border-radius: @radiusSm@px;
  padding: 3px @spaceSm@px; font-size: @fontCaption@px; }
QComboBox:hover { background: @activeOverlay@; }
QComboBox QAbstractItemView { background: @surfaceRaised@; color: @textPrimary@; border: 1px solid @border@; outline: none; }
QComboBox QAbstractItemView::item { padding: 5px @spaceSm@px; min-height: 22px; }
QComboBox QAbstractItemView::item:selected { background: @brandPrimary@; color: @onBrand@; }
QComboBox QAbstractItemView::item:hover { background: @accentSoft@; color: @textPrimary@; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0px; }
QScrollBar::handle:vertical { background: @border@; border-radius: @radiusSm@px; min-height: 24px; }
QScrollBar::handle:vertical:hover { background: @borderStrong@; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }

QFrame#TurnCard { background: @surfaceRaised@; border: 1px solid @border@; border-radius: @radiusPanel@px; }
QFrame#TurnCard[state="running"] { border-color: @accentEdge@; }
QFrame#TurnCard[state="waiting"] { border-color: @warning@; }
QFrame#TurnCard[state="error"] { border-color: @danger@; }
QFrame#TurnHead { background: transparent; border: none; border-bottom: 1px solid @borderSubtle@; }
QFrame#TurnFoot { background: transparent; border: none; border-top: 1px solid @borderSubtle@; }
QLabel#TurnAvatar { background: @aiSoft@; border-radius: @radiusSm@px; }
QLabel#TurnWho { color: @textPrimary@; font-size: @fontBody@px; }
QLabel#TurnModel, QLabel#TurnStats { color: @textSecondary@; font-size: @fontCaption@px; }
QLabel#TurnPill { border-radius: @radiusControl@px; font-size: @fontCaption@px; padding: 1px @spaceSm@px;
  background: @hoverOverlay@; color: @textSecondary@; }
QLabel#TurnPill[state="run"] { background: @accentSoft@; color: @brandBright@; }
QLabel#TurnPill[state="ok"] { background: @successSoft@; color: @success@; }
QLabel#TurnPill[state="wait"] { background: @warningSoft@; color: @warning@; }
QLabel#TurnPill[state="err"] { background: @dangerSoft@; color: @danger@; }
QPushButton#TurnStop { background: transparent; color: @danger@; border: 1px solid @border@; border-radius: @radiusControl@px;
  font-size: @fontCaption@px; padding: 2px @spaceSm@px; }
QPushButton#TurnStop:hover { border-color: @danger@; background: @dangerSoft@; }
QFrame#TurnProcess { background: @surfaceSunken@; border: none; border-bottom: 1px solid @borderSubtle@; }
QWidget#TurnProcBar:hover { background: @hoverOverlay@; }
QLabel#TurnProcTitle { color: @textPrimary@; font-size: @fontSmall@px; }
QLabel#TurnProcSum, QLabel#TurnProcHint { color: @textSecondary@; font-size: @fontSmall@px; }
QLabel#TurnChip, QLabel#TurnArg { background: @surfaceRaised@; border: 1px solid @border@; border-radius: @radiusSm@px;
  color: @textSecondary@; font-size: @fontCaption@px; padding: 0px @spaceXs@px; }
QLabel#TurnChip { font-family: 'JetBrains Mono', Consolas, monospace; }
QLabel#TurnThumb { border: 1px solid @border@; border-radius: @radiusSm@px; }
QLabel#TurnRound { color: @textSecondary@; font-size: @fontCaption@px; padding-top: @spaceSm@px; padding-bottom: 2px; padding-left: 26px; }
QLabel#TurnNarr { color: @textSecondary@; font-size: @fontSmall@px; font-style: italic; }
QWidget#TurnStepRow { border-radius: @radiusSm@px; min-height: 28px; }
QWidget#TurnStepRow:hover { background: @hoverOverlay@; }
QLabel#TurnToolName { font-family: 'JetBrains Mono', Consolas, monospace; font-size: @fontSmall@px; color: @textPrimary@; }
QLabel#TurnToolNameErr { font-family: 'JetBrains Mono', Consolas, monospace; font-size: @fontSmall@px; color: @danger@; }
QLabel#TurnStepRes { font-size: @fontSmall@px; color: @textSecondary@; }
QLabel#TurnStepResErr { font-size: @fontSmall@px; color: @danger@; }
QLabel#TurnStepResWait { font-size: @fontSmall@px; color: @warning@; }
QLabel#TurnStepResRun { font-size: @fontSmall@px; color: @brandBright@; }
QLabel#TurnDur { color: @textSecondary@; font-size: @fontCaption@px; font-family: 'JetBrains Mono', Consolas, monospace; }
QFrame#TurnDetail { background: transparent; border: none; border-left: 2px solid @borderStrong@; }
QLabel#TurnDetailLabel { color: @textSecondary@; font-size: @fontCaption@px; }
QLabel#TurnDetailPre { font-family: 'JetBrains Mono', Consolas, monospace; font-size: @fontCaption@px; color: @textPrimary@; }
QLabel#TurnDetailPreErr { font-family: 'JetBrains Mono', Consolas, monospace; font-size: @fontCaption@px; color: @danger@; }
QFrame#TurnAuth { background: @warningSoft@; border: none; border-left: 3px solid @warning@; border-radius: @radiusCard@px; }
QLabel#TurnAuthTitle { color: @textPrimary@; font-size: @fontSmall@px; }
QLabel#TurnAuthDesc { color: @textSecondary@; font-size: @fontCaption@px; }
QPushButton#TurnBtnPrimary { background: @brandPrimary@; color: @onBrand@; border: none; border-radius: @radiusControl@px;
  font-size: @fontCaption@px; padding: 4px @spaceMd@px; }
QPushButton#TurnBtnPrimary:hover { background: @brandBright@; }
QPushButton#TurnBtn { background: @surfaceRaised@; color: @textPrimary@; border: 1px solid @border@; border-radius: @radiusControl@px;
  font-size: @fontCaption@px; padding: 4px @spaceMd@px; }
QPushButton#TurnBtn:hover { border-color: @brandBright@; }
QPushButton#TurnLink { background: transparent; color: @textSecondary@; border: none; font-size: @fontCaption@px; padding: 2px @spaceXs@px; }
QPushButton#TurnLink:hover { color: @brandBright@; }
#TurnAnswer { color: @textPrimary@; font-size: @fontBody@px; background: transparent; border: none; }
#TurnAnswer[tvCode="true"] { background: @surfaceSunken@; border: 1px solid @border@; border-radius: @radiusControl@px;
  padding: @spaceSm@px @spaceMd@px; margin: @spaceXs@px 0px; font-family: monospace; font-size: @fontSmall@px; }
#TurnErrorDetail { color: @textPrimary@; background: @surfaceSunken@; border: 1px solid @border@; border-radius: @radiusControl@px;
  padding: @spaceSm@px @spaceMd@px; font-family: monospace; font-size: @fontCaption@px; }
QLabel#TurnEmpty { color: @textSecondary@; font-size: @fontSmall@px; }
QFrame#TurnRule { background: @border@; border: none; }
QFrame#TurnNoticeInfo { border: none; border-radius: @radiusCard@px; background: @hoverOverlay@; }
QFrame#TurnNoticeWarn { border: none; border-radius: @radiusCard@px; background: @warningSoft@; }
QFrame#TurnNoticeErr { border: none; border-radius: @radiusCard@px; background: @dangerSoft@; }
QLabel#TurnNoticeText { color: @textPrimary@; font-size: @fontSmall@px; background: transparent; }
QLabel#TurnNoticeMore { color: @textSecondary@; font-size: @fontSmall@px; background: transparent; }
QPushButton#TurnAct, QPushButton#TurnActOn, QPushButton#TurnDetailToggle { background: transparent; border: none;
  border-radius: @radiusSm@px; color: @textSecondary@; font-size: @fontCaption@px; padding: 3px @spaceSm@px; }
QPushButton#TurnActOn { color: @brandBright@; }
QPushButton#TurnAct:hover, QPushButton#TurnActOn:hover, QPushButton#TurnDetailToggle:hover { background: @hoverOverlay@;
  color: @textPrimary@; }
)QSS";

// Style for the conversation list's context menu, filled separately from the window's sheet. The
// icon column is set to zero width, so the entries show text only.
const char* const kConversationMenuTemplate = R"QSS(
QMenu { background: @surfaceRaised@; color: @textPrimary@; border: 1px solid @border@; border-radius: @radiusCard@px;
  padding: @spaceXs@px 0px; font-size: @fontSmall@px; }
QMenu::item { padding: @spaceXs@px @spaceXl@px @spaceXs@px @spaceLg@px; margin: 0px @spaceXs@px; border-radius: @radiusSm@px; }
QMenu::item:selected { background: @accentSoft@; color: @brandBright@; }
QMenu::separator { height: 1px; background: @border@; margin: @spaceXs@px @spaceSm@px; }
QMenu::icon { width: 0px; padding: 0px; margin: 0px; }
)QSS";

// The head row carries its own sheet, so it keeps its look whichever parent it sits under. That is
// why the drop-down list rules are repeated from the window's template; a change to one should be
// made in the other too.
const char* const kHeadRowTemplate = R"QSS(
QWidget#AiHeadRow { background: transparent; }
QComboBox#AiProfileCombo, QComboBox#AiModelCombo { background: @surfaceOverlay@; color: @textPrimary@;
  border: 1px solid @border@; border-radius: @radiusControl@px; padding: 3px @spaceLg@px 3px @spaceSm@px;
  font-size: @fontCaption@px; }
QComboBox#AiProfileCombo:hover, QComboBox#AiModelCombo:hover { border-color: @brandBright@; }
QComboBox QAbstractItemView { background: @surfaceRaised@; color: @textPrimary@; border: 1px solid @border@; outline: none; }
QComboBox QAbstractItemView::item { padding: 5px @spaceSm@px; min-height: 22px; }
QComboBox QAbstractItemView::item:selected { background: @brandPrimary@; color: @onBrand@; }
QComboBox QAbstractItemView::item:hover { background: @accentSoft@; color: @textPrimary@; }
QPushButton#HeadConfigBtn { background: @surfaceOverlay@; color: @textPrimary@; border: 1px solid @border@;
  border-radius: @radiusControl@px; padding: 4px @spaceMd@px; font-size: @fontCaption@px; }
QPushButton#HeadConfigBtn:hover { border-color: @brandBright@; }
)QSS";

// Makes a fixed-size icon button for the title bar. The parent owns it, but the caller still has
// to set the icon and add it to the layout.
QToolButton* titleButton(QWidget* parent, const char* name, int width, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    // The height of 44 equals the fixed height of the title bar, so the click area reaches from
    // its top edge to its bottom edge.
    b->setFixedSize(width, 44);
    b->setIconSize(QSize(18, 18));
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tip);
    // The buttons show an icon only: a screen reader reads the tip.
    b->setAccessibleName(tip);
    return b;
}

}  // namespace

QString AiChatDialog::chatStyleSheet()
{
    ui::QssTemplate tpl(kAiStyleTemplate);
    // The combo box arrow rules are appended after the tokens are filled, so their text does not
    // pass through this template.
    return tpl.fillTokens() + ui::comboArrowQss();
}

QString AiChatDialog::conversationMenuStyleSheet()
{
    ui::QssTemplate tpl(kConversationMenuTemplate);
    // No arrow rules here, since a menu has no combo box.
    return tpl.fillTokens();
}

QString AiChatDialog::headRowStyleSheet()
{
    ui::QssTemplate tpl(kHeadRowTemplate);
    return tpl.fillTokens() + ui::comboArrowQss();
}

// Builds the bar from left to right and returns it for the caller to place. The order of the
// addWidget calls is the order on screen, and m_headRowIndex depends on what is added before the
// head row.
QFrame* AiChatDialog::buildTitleBar()
{
    m_titleBar = new QFrame(this);
    m_titleBar->setObjectName(QStringLiteral("AiTitleBar"));
    m_titleBar->setFixedHeight(44);
    // Dragging is handled in eventFilter. The plain labels on the bar ignore mouse presses, so Qt
    // passes those on to the bar and the window can be grabbed by its title text as well.
    m_titleBar->installEventFilter(this);
    m_titleLayout = new QHBoxLayout(m_titleBar);
    m_titleLayout->setContentsMargins(12, 0, 0, 0);
    m_titleLayout->setSpacing(10);

    auto* sparkle = new QLabel(m_titleBar);
    sparkle->setObjectName(QStringLiteral("TitleSparkle"));
    sparkle->setPixmap(IconFactory::make(Kind::Sparkles, ui::c(Role::BrandPrimary), 18).pixmap(18, 18));
    m_titleLayout->addWidget(sparkle);
    auto* title = new QLabel(tr("询问 AI 关于此截图"), m_titleBar);
    title->setObjectName(QStringLiteral("TitleText"));
    m_titleLayout->addWidget(title);
    m_streamingLabel = new QLabel(tr("●  流式接收中"), m_titleBar);
    m_streamingLabel->setObjectName(QStringLiteral("TitleStreaming"));
    m_streamingLabel->setStyleSheet(QStringLiteral("color:%1;").arg(ui::c(Role::Success).name()));
    m_streamingLabel->hide();
    m_titleLayout->addWidget(m_streamingLabel);
    // Takes the free width, pushing the head row and the buttons to the right edge.
    m_titleLayout->addStretch(1);
    // Must be read before the head row is added; read afterwards it would name the place behind
    // the row, 5 instead of 4.
    m_headRowIndex = m_titleLayout->count();
    m_titleLayout->addWidget(buildHeadRow());

    m_copyAllButton = titleButton(m_titleBar, "TitleCopyAll", 36, tr("复制全部对话"));
    connect(m_copyAllButton, &QToolButton::clicked, this, [this] { copyAllConversation(); });
    m_configAiButton = titleButton(m_titleBar, "TitleConfigAi", 36, tr("打开 AI 设置"));
    ui::setControlId(m_configAiButton, QStringLiteral("ai-config-gear"));
    connect(m_configAiButton, &QToolButton::clicked, this, &AiChatDialog::aiConfigRequested);
    m_configMcpButton = titleButton(m_titleBar, "TitleConfigMcp", 36, tr("MCP · 外部 AI 客户端接入"));
    connect(m_configMcpButton, &QToolButton::clicked, this, &AiChatDialog::mcpConfigRequested);
    m_minButton = titleButton(m_titleBar, "TitleMinAi", 36, tr("最小化"));
    connect(m_minButton, &QToolButton::clicked, this, &QWidget::showMinimized);
    m_maxButton = titleButton(m_titleBar, "TitleMaxAi", 36, tr("最大化"));
    connect(m_maxButton, &QToolButton::clicked, this, [this] {
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        // The icon, tip and accessible name of this button depend on isMaximized(), so they are
        // renewed after the state has been switched.
        refreshTitleIcons();
    });
    // Differs from the other buttons: it shows a text glyph instead of an icon, so
    // refreshTitleIcons has nothing to redraw and the style sheet can turn it to the on-brand
    // colour on hover.
    m_closeButton = titleButton(m_titleBar, "TitleCloseAi", 46, QString());
    m_closeButton->setText(QStringLiteral("✕"));
    // The helper copied the empty tip into the accessible name, so a screen reader would have
    // nothing to read without this line.
    m_closeButton->setAccessibleName(tr("关闭"));
    m_closeButton->setCursor(Qt::ArrowCursor);
    // Hides directly, without going through closeEvent; the dialog object and its contents stay in
    // memory.
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::hide);
    // The close button has to come last, because its style rounds the top right corner to match
    // the window.
    for (QToolButton* b : {m_copyAllButton, m_configAiButton, m_configMcpButton, m_minButton, m_maxButton, m_closeButton})
        m_titleLayout->addWidget(b);
    // Called once the buttons exist, as the helper leaves them without icons.
    refreshTitleIcons();
    return m_titleBar;
}

// The icons are pictures painted in one colour, so a theme change needs new ones rather than a new
// style sheet. The null checks allow a call before the bar has been built.
void AiChatDialog::refreshTitleIcons()
{
    const QColor ink = ui::c(Role::TextPrimary);
    if (m_configAiButton)
        m_configAiButton->setIcon(IconFactory::make(Kind::Settings, ink, 18));
    if (m_configMcpButton)
        m_configMcpButton->setIcon(IconFactory::make(Kind::Plug, ink, 18));
    if (m_copyAllButton)
        m_copyAllButton->setIcon(IconFactory::make(Kind::Copy, ink, 18));
    if (m_minButton)
        m_minButton->setIcon(IconFactory::make(Kind::Minimize, ink, 18));
    if (m_maxButton) {
        const bool max = isMaximized();
        m_maxButton->setIcon(IconFactory::make(max ? Kind::Restore : Kind::Maximize, ink, 18));
        m_maxButton->setToolTip(max ? tr("还原") : tr("最大化"));
        // Copied from the tip just set, so what a screen reader says changes together with what is
        // shown.
        m_maxButton->setAccessibleName(m_maxButton->toolTip());
    }
}

// Creates the column with the new-conversation button, the title search and the conversation list.
// The list starts empty here; showEvent has it refreshed each time the window is shown.
QWidget* AiChatDialog::buildSidebar()
{
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("AiSidebar"));
    side->setAttribute(Qt::WA_StyledBackground);
    side->setFixedWidth(240);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    auto* newConv = new QPushButton(tr("新对话"), side);
    newConv->setObjectName(QStringLiteral("NewConvBtn"));
    newConv->setIcon(IconFactory::make(Kind::Plus, ui::onSolidText(), 14));
    newConv->setIconSize(QSize(14, 14));
    newConv->setCursor(Qt::PointingHandCursor);
    // Clicking the button does not take the keyboard focus away from the input field. The
    // conversation list below is set the same way.
    newConv->setFocusPolicy(Qt::NoFocus);
    ui::setControlId(newConv, QStringLiteral("ai-new-conversation"));
    connect(newConv, &QPushButton::clicked, this, &AiChatDialog::onNewConversationClicked);
    layout->addWidget(newConv);

    m_titleSearch = new QLineEdit(side);
    m_titleSearch->setObjectName(QStringLiteral("ConvSearchEdit"));
    // The search icon beside the text leaves the English placeholder just
    // room enough in the fixed sidebar with the slimmer side padding.
    m_titleSearch->setPlaceholderText(tr("搜索历史对话标题…"));
    m_titleSearch->setAccessibleName(tr("搜索历史对话"));
    m_titleSearch->setClearButtonEnabled(true);
    // The action is kept in a member because its icon must be painted again when the theme
    // changes.
    m_titleSearchAction = m_titleSearch->addAction(
        IconFactory::make(Kind::Search, ui::c(Role::TextSecondary), 14), QLineEdit::LeadingPosition);
    // textChanged also fires when the clear button empties the field, which brings the hidden rows
    // back.
    connect(m_titleSearch, &QLineEdit::textChanged, this, &AiChatDialog::applyTitleFilter);
    layout->addWidget(m_titleSearch);

    m_conversationList = new QListWidget(side);
    m_conversationList->setObjectName(QStringLiteral("ConvList"));
    m_conversationList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without this policy the list would not emit customContextMenuRequested, and the menu slot
    // connected below would not run.
    m_conversationList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_conversationList->setFocusPolicy(Qt::NoFocus);
    // itemClicked comes from the mouse alone, so selecting a row from code does not start loading
    // that conversation.
    connect(m_conversationList, &QListWidget::itemClicked, this, &AiChatDialog::onConversationClicked);
    connect(m_conversationList, &QListWidget::customContextMenuRequested, this,
            &AiChatDialog::onConversationContextMenu);
    // The only stretched entry, so the list takes the height left over by the button and the
    // search field.
    layout->addWidget(m_conversationList, 1);
    return side;
}

// Hides the rows that do not contain the typed text, ignoring case and outer spaces: " ocr "
// becomes "ocr" and matches a row with "OCR" in it. An empty search shows every row. It acts on
// the rows present at the time of the call, so rows added later stay visible until it runs again.
void AiChatDialog::applyTitleFilter(const QString& text)
{
    const QString needle = text.trimmed();
    for (int i = 0; i < m_conversationList->count(); ++i) {
        QListWidgetItem* item = m_conversationList->item(i);
        if (!item)
            continue;
        // The match is made against the tool tip data, not the text on the row. Code that fills
        // the list must put the searchable title under Qt::ToolTipRole, or the row vanishes as
        // soon as something is typed.
        item->setHidden(!needle.isEmpty() &&
                        !item->data(Qt::ToolTipRole).toString().contains(needle, Qt::CaseInsensitive));
    }
}

// Gets the scroll area, its body, the column layout and the foot follower in one go and keeps each
// in a member. It must run before anything is added to the column or scrollToBottom is called.
QWidget* AiChatDialog::buildMessageArea()
{
    ui::ScrollBodySpec spec;
    spec.areaName = QStringLiteral("MessageArea");
    spec.bodyName = QStringLiteral("MessagesWrap");
    spec.margins = QMargins(12, 16, 16, 16);
    spec.spacing = 12;
    // Bubbles wrap to the column; a streaming reply keeps the foot in view.
    spec.horizontalBar = false;
    spec.followsFoot = true;
    const ui::ScrollBody body = ui::makeScrollBody(spec, this);
    m_messageArea = body.area;
    m_messageColumn = body.body;
    m_messageLayout = body.column;
    m_messageFoot = body.follower;
    // Gives the column an expanding spacer from the start, which takes up free height while there
    // are few messages. Code that inserts by index has to count it as an item.
    m_messageLayout->addStretch(0);
    return m_messageArea;
}

// Tells the follower to go to the foot. The pointer is not tested, so buildMessageArea has to come
// first.
void AiChatDialog::scrollToBottom()
{
    m_messageFoot->follow();
}

bool AiChatDialog::stickToBottom() const
{
    return m_messageFoot->following();
}

// Does nothing when the head row does not exist or has been destroyed, so it can be called at each
// theme change. The row has its own sheet, and setting the dialog's sheet does not renew the
// colours in it.
void AiChatDialog::applyHeadRowStyle()
{
    if (!m_headRow)
        return;
    m_headRow->setStyleSheet(headRowStyleSheet());
    if (m_settingsButton) {
        m_settingsButton->setIcon(IconFactory::make(Kind::Settings, ui::c(Role::TextPrimary), 14));
        m_settingsButton->setIconSize(QSize(14, 14));
    }
}

// Colours reach the window in two ways, and both are renewed here. The style sheets are rebuilt
// from the templates, and the icons and pixmaps, whose colours were fixed when they were painted,
// are made again. A new painted part needs a place in one of the refresh methods called here.
void AiChatDialog::applyTheme()
{
    setStyleSheet(chatStyleSheet());
    applyHeadRowStyle();
    refreshTitleIcons();
    refreshInputIcons();
    if (m_titleSearchAction)
        m_titleSearchAction->setIcon(IconFactory::make(Kind::Search, ui::c(Role::TextSecondary), 14));
    refreshPaintedChildren();
}

// Finds painted labels by object name at whatever depth below the dialog, so the message column
// needs no list of them. Labels already detached from the column are no longer found.
void AiChatDialog::refreshPaintedChildren()
{
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("PermIcon"))) {
        const QVariant kind = label->property("tvWarnIconKind");
        const QVariant px = label->property("tvWarnIconPx");
        // Both properties are needed to repaint the icon; a label with this name but without them
        // keeps the picture it has.
        if (!kind.isValid() || !px.isValid())
            continue;
        const int size = px.toInt();
        // The kind was stored as an int, because a property takes that without registering the
        // enum, and is cast back here. The int must be a valid Kind value, as it is when written
        // by renderEmptyState.
        label->setPixmap(IconFactory::make(Kind(kind.toInt()), ui::c(Role::Warning), size).pixmap(size, size));
    }
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("MsgAvatar")))
        label->setPixmap(makeUserAvatar());
}

// The width is the widest line plus padding plus 8 spare pixels, limited to padding plus maxWidth.
// With padding 20 and maxWidth 400, a widest line of 120 gives 148, while one of 500 would give
// 528 and is cut to 420.
void AiChatDialog::fitSegmentWidth(QLabel* label, const QString& text, int padding, int maxWidth)
{
    if (!label)
        return;
    // Measures with the font the label has at this moment, so a later change of font or text needs
    // another call.
    const QFontMetrics fm(label->font());
    int widest = 0;
    // Lines are measured one by one, since the width of the whole text would add them up. Empty
    // text leaves widest at 0 and gives a label of padding plus 8.
    for (const QString& part : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(part));
    // The outer limit stops a very narrow column from giving a negative width: padding 24 with
    // maxWidth -40 would be -16 and becomes 0.
    label->setFixedWidth(std::max(0, std::min(widest + padding + 8, padding + maxWidth)));
}

// Branches run from the most specific to the most general. Returning true consumes the event, so
// the watched widget does not get it; the events that fall through reach the base class at the
// end.
bool AiChatDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The input field's keys.
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Covers the main Return key and the keypad's Enter. With Shift held the test fails, and
        // the field inserts a line break as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            onSendClicked();
            // Consumed, or the field would also insert a line break after the message was sent.
            return true;
        }
        // The filter sees the key before the field does, so the text has not changed yet. The zero
        // timer runs the check once the key has been handled, and passing this as context drops
        // the call if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this] { refreshSendEnabled(); });
        return false;
    }
    // Image previews: the opening image's thumbnail and user-bubble images.
    if (watched == m_thumbLabel && event->type() == QEvent::MouseButtonRelease && !m_contextImage.isNull()) {
        // A QLabel is also a QFrame, so the press on the thumbnail started a drag further down.
        // This branch returns before the general release case, so the flag has to be cleared here
        // or the window would stay in drag mode.
        m_dragging = false;
        showImagePreview();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Works for a watched label that carries its full picture in the toolPreviewPix property,
        // so no separate slot per image is needed.
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            const QVariant pix = label->property("toolPreviewPix");
            // Rules out a label without the property, a value of another type and an empty pixmap;
            // the double click then goes on as normal.
            if (pix.isValid() && pix.canConvert<QPixmap>() && !pix.value<QPixmap>().isNull()) {
                showImagePreviewPix(pix.value<QPixmap>());
                return true;
            }
        }
    }
    // Dragging the frameless window by its title bar.
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QFrame*>(watched)) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Only the left button starts a drag. The press itself is not consumed, so the watched
        // widget still receives it.
        if (me->button() == Qt::LeftButton) {
            // Grabbing at screen point (500, 310) with the frame at (400, 300) stores (100, 10).
            // When the cursor reaches (520, 330), the move branch puts the window at (420, 320).
            m_dragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
            m_dragging = true;
        }
    } else if (event->type() == QEvent::MouseMove && m_dragging) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Checks the buttons held during the move as well, so a release that did not arrive here
        // cannot leave the window following a free cursor.
        if (me->buttons() & Qt::LeftButton) {
            move(me->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // Clears the flag for whichever button was released and lets the event continue to the
        // widget.
        m_dragging = false;
    }
    return QWidget::eventFilter(watched, event);
}

// Escape hides the window when it stands alone. Embedded, the key goes to the base class, which
// leaves it unhandled, so Qt offers it to the parent widget and the host can react.
void AiChatDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !m_embedded) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AiChatDialog::closeEvent(QCloseEvent* event)
{
    // Closing only hides: conversations and running turns stay.
    if (!m_embedded)
        hide();
    // Refused in both modes. Accepting it would let Qt hide an embedded page too, and delete the
    // dialog if it were set to delete on close.
    event->ignore();
}

// Brings the parts up to date that can have changed while the window was hidden: the key banner,
// the consent and token labels and the conversation list. The widgets they write to must therefore
// exist before the first show.
void AiChatDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshKeyHint();
    refreshConsentLabel();
    updateTokenLabel();
    refreshConversationList();
}

}  // namespace tessary
