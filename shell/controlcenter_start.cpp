// The Start page: capture cards, the recording card, the recent grid, the
// automation banner and the three status cards. Its buttons only announce;
// start-up fills it through the setters.

#include "shell/controlcenter.h"

#include "core/displayformats.h"
#include "core/hotkeysettings.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/controlid.h"
#include "ui/kbd.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/plaintext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace tessary {

namespace {

// One row of the capture grid. Each row of the table sets either hint or hotkey; if both were set,
// makeActionCard would show the hotkey and ignore the hint. The strings are only marked for
// translation here and go through tr() when the page is built.
struct CaptureCard {
    // Besides the picture, this selects what a click does: makeActionCard switches on it. A new
    // card needs a kind no other row uses and a case there, or its click does nothing.
    IconFactory::Kind icon;
    const char* title;
    const char* hint;  // nullptr where the card shows its hotkey
    bool primary;
    bool isNew;
    const char* id;
    const char* hotkey;  // the hotkey setting whose keys the card shows, or nullptr
};

// The order here is the order on the page, three cards to a row. The context given to
// QT_TRANSLATE_NOOP has to match the class whose tr() looks the strings up, or the cards stay
// untranslated.
const CaptureCard kCaptureCards[] = {
    {IconFactory::Kind::Crop, QT_TRANSLATE_NOOP("tessary::ControlCenter", "区域截图"), nullptr, true, false,
     "hub-capture-region", "captureRegion"},
    {IconFactory::Kind::Monitor, QT_TRANSLATE_NOOP("tessary::ControlCenter", "全屏截图"), nullptr, false, false,
     "hub-capture-fullscreen", "captureFullscreen"},
    {IconFactory::Kind::Layers, QT_TRANSLATE_NOOP("tessary::ControlCenter", "窗口截图"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "从打开的窗口里挑一个"), false, true, "hub-capture-window", nullptr},
    {IconFactory::Kind::Timer, QT_TRANSLATE_NOOP("tessary::ControlCenter", "延时截图"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "3 / 5 / 10 秒"), false, false, "hub-capture-delayed", nullptr},
    {IconFactory::Kind::ScrollCaptureAlt, QT_TRANSLATE_NOOP("tessary::ControlCenter", "滚动长截图"),
     QT_TRANSLATE_NOOP("tessary::ControlCenter", "自动拼接"), false, false, "hub-capture-scroll", nullptr},
    {IconFactory::Kind::Pencil, QT_TRANSLATE_NOOP("tessary::ControlCenter", "屏幕批注"), nullptr, false, false,
     "hub-capture-annotate", "screenAnnotate"},
};

// A push button sizes itself by its own text, of which a card has none: its
// size comes from the icon, title and hint its layout holds, so a card never
// squeezes them whatever the fonts.
class ActionCard : public QPushButton {
public:
    using QPushButton::QPushButton;
    // Takes the larger of the two hints in each direction: with 80x24 from the button and 140x110
    // from the layout, the card asks for 140x110. Before a layout is set, the button's own hint
    // stands.
    QSize sizeHint() const override
    {
        const QSize own = QPushButton::sizeHint();
        return layout() ? own.expandedTo(layout()->totalSizeHint()) : own;
    }
    QSize minimumSizeHint() const override
    {
        const QSize own = QPushButton::minimumSizeHint();
        return layout() ? own.expandedTo(layout()->totalMinimumSize()) : own;
    }
};

// Empties a layout so it can be filled again. Only widgets held directly by the layout are
// removed, which is enough for the recent grid and the status row, as both hold nothing but
// widgets.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The deletion waits for the event loop, so the old widget would still be visible
            // among its replacements if it were not hidden now.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting the item does not delete the
        // widget it held.
        delete item;
    }
}

}  // namespace

// Builds a row of title, optional trailing widget, stretch and optional link button. The row has
// no parent until the caller puts it in a layout. With a link given, its button is the last item,
// which buildStartPage counts on when it inserts another button.
QWidget* ControlCenter::makeSectionHeading(const QString& title, QWidget* trailing, const QString& link,
                                           std::function<void()> onLink)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new QLabel(title, row);
    label->setObjectName(QStringLiteral("HubSectionTitle"));
    layout->addWidget(label);
    if (trailing)
        layout->addWidget(trailing);
    layout->addStretch(1);
    if (!link.isEmpty()) {
        auto* button = new ui::Button(link, ui::Button::Variant::Ghost, row);
        button->setSizeVariant(ui::Button::SizeVariant::Small);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(link);
        // The callback is moved into the connection because it must outlive this call. An empty
        // one is accepted, and the link then does nothing when clicked.
        connect(button, &QPushButton::clicked, this, [onLink = std::move(onLink)] {
            if (onLink)
                onLink();
        });
        layout->addWidget(button);
    }
    return row;
}

// Builds the sections from top to bottom and keeps in members the widgets that the setters change
// later. Those members must exist before the setters at the end run, since these use them without
// a null check.
QWidget* ControlCenter::buildStartPage()
{
    auto* page = new QWidget;
    page->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(24);

    // 1.–2. Capture.
    layout->addWidget(makeSectionHeading(tr("捕获"), nullptr, tr("改快捷键 →"),
                                         [this] { Q_EMIT settingsRequested(1); }));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(16);
    // Running index that gives the cell: card 4, the fifth, lands in row 4 / 3 = 1 and column 4 %
    // 3 = 1.
    int n = 0;
    for (const CaptureCard& card : kCaptureCards) {
        grid->addWidget(makeActionCard(card.icon, tr(card.title), card.hint ? tr(card.hint) : QString(), card.primary,
                                       card.isNew, card.id, card.hotkey),
                        n / 3, n % 3);
        ++n;
    }
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    layout->addLayout(grid);

    // 3. Recording.
    auto* recording = new ui::Card(page);
    auto* recRow = new QHBoxLayout;
    recRow->setContentsMargins(0, 0, 0, 0);
    recRow->setSpacing(16);
    auto* recIcon = new QLabel(recording);
    recIcon->setObjectName(QStringLiteral("HubActionIcon"));
    recIcon->setFixedSize(32, 32);
    recIcon->setAlignment(Qt::AlignCenter);
    recIcon->setProperty(kIconKindProp, int(IconFactory::Kind::RecordVideo));
    recRow->addWidget(recIcon);
    auto* recText = new QVBoxLayout;
    recText->setContentsMargins(0, 0, 0, 0);
    recText->setSpacing(2);
    auto* recTitle = new QLabel(tr("录屏"), recording);
    recTitle->setObjectName(QStringLiteral("HubActionTitle"));
    // Left empty here: refreshMediaTexts writes a text based on what recording supports, until
    // setRecordingDetail supplies one.
    m_recordingDetail = new QLabel(recording);
    m_recordingDetail->setObjectName(QStringLiteral("HubActionHint"));
    recText->addWidget(recTitle);
    recText->addWidget(m_recordingDetail);
    recRow->addLayout(recText, 1);
    auto* recSettings = new ui::Button(tr("录制设置"), ui::Button::Variant::Default, recording);
    recSettings->setAccessibleName(tr("录制设置"));
    connect(recSettings, &QPushButton::clicked, this, [this] { Q_EMIT settingsRequested(2); });
    recRow->addWidget(recSettings);
    m_startRecording = new ui::Button(tr("开始录制"), ui::Button::Variant::DangerSolid, recording);
    m_startRecording->setAccessibleName(tr("开始录制"));
    connect(m_startRecording, &QPushButton::clicked, this, [this] { Q_EMIT recordingRequested(); });
    recRow->addWidget(m_startRecording);
    recording->body()->addLayout(recRow);
    layout->addWidget(recording);

    // 4.–5. Recent captures.
    m_librarySummary = new QLabel;
    m_librarySummary->setObjectName(QStringLiteral("HubNavBadge"));
    m_librarySummary->setFixedHeight(18);
    m_librarySummary->setAlignment(Qt::AlignCenter);
    QWidget* recentHead = makeSectionHeading(tr("最近"), m_librarySummary, tr("全部历史 →"),
                                             [this] { showPage(Page::History); });
    auto* openImage = new ui::Button(tr("打开图片…"), ui::Button::Variant::Default, recentHead);
    openImage->setSizeVariant(ui::Button::SizeVariant::Small);
    openImage->setCursor(Qt::PointingHandCursor);
    openImage->setAccessibleName(tr("打开图片"));
    ui::setControlId(openImage, QStringLiteral("hub-open-image"));
    openImage->setToolTip(tr("打开本地图片文件（PNG / JPEG / WebP…），在查看器里看和标注"));
    connect(openImage, &QPushButton::clicked, this, [this] { Q_EMIT openImageRequested(); });
    auto* headLayout = qobject_cast<QHBoxLayout*>(recentHead->layout());
    // The heading holds title, badge, stretch and link, so count() - 1 is 3 and the button goes
    // between the stretch and the link, at the right. Without a link the last item would be the
    // stretch, and the button would end up beside the badge.
    headLayout->insertWidget(headLayout->count() - 1, openImage);
    layout->addWidget(recentHead);
    m_recentGrid = new QWidget(page);
    // setRecentItems casts this widget's layout back to a QGridLayout, so the type must stay the
    // same in both places. The status row below has the same tie to setMcpSummary, with a
    // QHBoxLayout.
    auto* recentLayout = new QGridLayout(m_recentGrid);
    recentLayout->setContentsMargins(0, 0, 0, 0);
    recentLayout->setSpacing(12);
    layout->addWidget(m_recentGrid);

    // 6.–8. AI and automation.
    layout->addWidget(makeSectionHeading(tr("AI 与自动化"), nullptr, tr("MCP 接入 →"),
                                         [this] { showPage(Page::Mcp); }));
    m_automationBanner = new ui::Banner(ui::Banner::Kind::Warning, page);
    auto* extend = new ui::Button(tr("延长"), ui::Button::Variant::Default);
    extend->setSizeVariant(ui::Button::SizeVariant::Small);
    extend->setAccessibleName(tr("延长鼠键授权"));
    connect(extend, &QPushButton::clicked, this, [this] { Q_EMIT extendArmRequested(); });
    auto* revoke = new ui::Button(tr("立即收回"), ui::Button::Variant::Danger);
    revoke->setSizeVariant(ui::Button::SizeVariant::Small);
    revoke->setAccessibleName(tr("立即收回鼠键授权"));
    connect(revoke, &QPushButton::clicked, this, [this] { Q_EMIT disarmRequested(); });
    m_automationBanner->addAction(extend);
    m_automationBanner->addAction(revoke);
    // Hidden until setAutomationState reports that control is armed.
    m_automationBanner->hide();
    layout->addWidget(m_automationBanner);
    m_statusRow = new QWidget(page);
    auto* statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(16);
    layout->addWidget(m_statusRow);
    // Takes up the spare height, so the sections keep to the top of a tall window instead of
    // spreading out.
    layout->addStretch(1);

    QWidget* scroll = makePageScroll(page);
    // Brings the page to its resting state: the "nothing captured yet" line, no badge, and three
    // status cards. The one call to setMcpSummary draws the sandbox and workflow cards too, from
    // the values their members hold now.
    setRecentItems({});
    setLibrarySummary(QString());
    setMcpSummary(false, tr("未接入"));
    return scroll;
}

// Builds one card and wires its click. The card is returned without a parent; the grid it is added
// to gives it one. The primary flag only switches object names and colours, not behaviour.
QPushButton* ControlCenter::makeActionCard(IconFactory::Kind kind, const QString& title, const QString& hint,
                                           bool primary, bool isNew, const char* id, const char* hotkey)
{
    auto* card = new ActionCard;
    card->setObjectName(primary ? QStringLiteral("HubActionPrimary") : QStringLiteral("HubAction"));
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(96);
    // Cards of one row share its height (a push button's own policy is fixed).
    card->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    card->setAccessibleName(title);
    ui::setControlId(card, QLatin1String(id));

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    auto* icon = new QLabel(card);
    icon->setObjectName(primary ? QStringLiteral("HubActionIconOnBrand") : QStringLiteral("HubActionIcon"));
    icon->setFixedSize(32, 32);
    icon->setAlignment(Qt::AlignCenter);
    icon->setProperty(kIconKindProp, int(kind));
    icon->setProperty(kIconOnBrandProp, primary);
    layout->addWidget(icon);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(4);
    auto* titleLabel = new QLabel(title, card);
    titleLabel->setObjectName(primary ? QStringLiteral("HubActionTitleOnBrand") : QStringLiteral("HubActionTitle"));
    titleRow->addWidget(titleLabel);
    if (isNew)
        titleRow->addWidget(new ui::Badge(tr("新"), ui::Tone::Brand, card));
    titleRow->addStretch(1);
    layout->addLayout(titleRow);
    // A hotkey takes the place of the hint: the key label starts empty and gets its text from the
    // callback below, so the card follows the setting without being rebuilt.
    if (hotkey) {
        auto* key = new ui::Kbd(QString(), card);
        key->setObjectName(QStringLiteral("HubActionKey"));
        if (primary)
            key->setOnSolid(ui::onSolidText());
        const QString reachedAt = tr("点这张卡片");
        key->setReach(ui::KeyReach::Global, reachedAt);
        layout->addWidget(key);
        // The keys the user set in the settings, followed when changed there.
        hotkeysettings::follow(hotkey, card, [card, key, reachedAt](const QString& keys) {
            // There are three outcomes. No keys: tooltip and description are both empty. Keys that
            // are muted: both carry the note on why. Working keys: no tooltip, and the description
            // names them. The tooltip has to be set first, because the description reads it back
            // in the muted case.
            key->setText(keys);
            card->setToolTip(key->isMuted() && !keys.isEmpty() ? ui::mutedKeyNote(keys, reachedAt) : QString());
            // What a screen reader says after the title: the key, or why it
            // is not there.
            card->setAccessibleDescription(keys.isEmpty()   ? QString()
                                           : key->isMuted() ? card->toolTip()
                                                            : tr("快捷键 %1").arg(keys));
        });
    } else {
        // The same hint is shown and given to screen readers. A table row with neither hint nor
        // hotkey would get an empty label here.
        card->setAccessibleDescription(hint);
        auto* hintLabel = new QLabel(hint, card);
        hintLabel->setObjectName(primary ? QStringLiteral("HubActionHintOnBrand") : QStringLiteral("HubActionHint"));
        layout->addWidget(hintLabel);
    }
    // Content sits at the top, so titles line up across cards whatever the
    // height of their hints' script.
    layout->addStretch(1);

    // The card's kind, captured by value, picks the signal. The delayed capture is the exception:
    // it opens a menu first, and its signal is sent only once a delay is chosen.
    connect(card, &QPushButton::clicked, this, [this, kind, card] {
        switch (kind) {
        case IconFactory::Kind::Crop: Q_EMIT captureRegionRequested(); break;
        case IconFactory::Kind::Monitor: Q_EMIT captureFullScreenRequested(); break;
        case IconFactory::Kind::Layers: Q_EMIT captureWindowRequested(); break;
        case IconFactory::Kind::ScrollCaptureAlt: Q_EMIT scrollCaptureRequested(); break;
        case IconFactory::Kind::Pencil: Q_EMIT screenAnnotateRequested(); break;
        case IconFactory::Kind::Timer: openDelayMenu(card); break;
        default: break;
        }
    });
    return card;
}

// Offers the three delays below the card. Closing the menu without a choice emits nothing.
void ControlCenter::openDelayMenu(QWidget* card)
{
    auto menu = std::make_unique<QMenu>(this);
    menu->setStyleSheet(hubStyleSheet());
    for (int seconds : {3, 5, 10}) {
        QAction* action = menu->addAction(tr("%1 秒后").arg(seconds));
        connect(action, &QAction::triggered, this, [this, seconds] { Q_EMIT captureDelayedRequested(seconds); });
    }
    // exec() runs its own event loop and returns once the menu has closed, so the menu lives
    // exactly as long as this call. The point (0, height) is the card's lower left corner, which
    // makes the menu open directly under it.
    menu->exec(card->mapToGlobal(QPoint(0, card->height())));
}

// Builds one card of the status row. It has no way to be updated afterwards: setMcpSummary
// replaces the cards whenever a value changes. The ok flag picks both the dot's object name and
// the role stored on it, and the two must agree.
QWidget* ControlCenter::makeStatusCard(const QString& title, const QString& detail, bool ok)
{
    auto* card = new ui::Card;
    card->setPadding(ui::Card::Padding::Compact);
    card->setMinimumHeight(85);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* dot = new QLabel(card);
    dot->setObjectName(ok ? QStringLiteral("HubDotSuccess") : QStringLiteral("HubDotIdle"));
    dot->setFixedSize(7, 7);
    dot->setProperty(kDotRoleProp, int(ok ? ui::Role::Success : ui::Role::TextDisabled));
    row->addWidget(dot);
    auto* titleLabel = new QLabel(card);
    titleLabel->setObjectName(QStringLiteral("HubCardTitle"));
    ui::setPlainText(titleLabel, title);
    row->addWidget(titleLabel);
    row->addStretch(1);
    card->body()->addLayout(row);
    auto* detailLabel = new QLabel(card);
    detailLabel->setObjectName(QStringLiteral("HubCardDetail"));
    detailLabel->setWordWrap(true);
    ui::setPlainText(detailLabel, detail);
    card->body()->addWidget(detailLabel);
    return card;
}

QWidget* ControlCenter::makeThumbCard(const RecentItem& item)
{
    // Parented at once so the hub's style sheet gives the name its font
    // before it is elided.
    auto* frame = new QFrame(m_recentGrid);
    frame->setObjectName(QStringLiteral("HubThumb"));
    frame->setFixedWidth(148);
    frame->setCursor(item.path.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    ui::setPlainToolTip(frame, item.name);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* thumb = new QLabel(frame);
    thumb->setFixedHeight(111);
    thumb->setAlignment(Qt::AlignCenter);
    thumb->setScaledContents(false);
    // Scales until the whole 148x111 area is covered, keeping the proportions. A 1920x1080 capture
    // becomes 197x111, and as the label is centred, the extra width is cut at both sides. Without
    // a thumbnail the label stays blank at the same height, so the names still line up.
    if (!item.thumb.isNull())
        thumb->setPixmap(item.thumb.scaled(148, 111, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    layout->addWidget(thumb);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(8, 4, 8, 4);
    text->setSpacing(1);
    auto* name = new QLabel(frame);
    name->setObjectName(QStringLiteral("HubThumbName"));
    // The style sheet's font is applied only when the label is polished; measuring earlier would
    // elide for the wrong font. The limit of 132 is the card's width of 148 less the two side
    // margins of 8. The full name stays in the tooltip.
    name->ensurePolished();
    ui::setPlainText(name, name->fontMetrics().elidedText(item.name, Qt::ElideMiddle, 132));
    auto* time = new QLabel(frame);
    time->setObjectName(QStringLiteral("HubThumbTime"));
    ui::setPlainText(time, item.time);
    text->addWidget(name);
    text->addWidget(time);
    layout->addLayout(text);

    // The tag lies over the picture's corner and belongs to no layout, so it is positioned by
    // hand, and setRecentItems calls refreshTagSizes once the cards are in the grid.
    if (!item.tag.isEmpty()) {
        auto* tag = new QLabel(frame);
        ui::setPlainText(tag, item.tag);
        switch (item.tagKind) {
        case TagKind::Ai: tag->setObjectName(QStringLiteral("HubThumbTagAi")); break;
        case TagKind::Recording: tag->setObjectName(QStringLiteral("HubThumbTagRec")); break;
        default: tag->setObjectName(QStringLiteral("HubThumbTagFav")); break;
        }
        tag->setAttribute(Qt::WA_StyledBackground, true);
        tag->setProperty(kThumbTagProp, true);
        tag->move(4, 4);
        tag->raise();
    }
    // Only a card with a path can be opened. The property is what eventFilter looks for and what
    // it sends on; without a path the card gets neither filter nor hand cursor.
    if (!item.path.isEmpty()) {
        frame->installEventFilter(this);
        frame->setProperty(kItemPathProp, item.path);
    }
    return frame;
}

// Replaces the whole grid with the first kMaxRecentCards items in the order given, six to a row:
// item 7 goes to row 1, column 1. An empty list shows a single line of text instead.
void ControlCenter::setRecentItems(const QList<RecentItem>& items)
{
    auto* grid = qobject_cast<QGridLayout*>(m_recentGrid->layout());
    clearLayout(grid);
    if (!items.isEmpty()) {
        const int count = std::min(int(items.size()), kMaxRecentCards);
        for (int k = 0; k < count; ++k)
            grid->addWidget(makeThumbCard(items.at(k)), k / 6, k % 6);
        // Cards use columns 0 to 5. The empty column 6 takes the spare width, so cards of fixed
        // width stay together at the left.
        grid->setColumnStretch(6, 1);
        refreshTagSizes();
    } else {
        // A column's stretch outlives the items that were in the grid, so the one set for an
        // earlier list has to be taken back before the text spans the six columns.
        grid->setColumnStretch(6, 0);
        auto* empty = new QLabel(tr("还没有截过图 —— 上面挑一种开始"), m_recentGrid);
        empty->setObjectName(QStringLiteral("HubStubText"));
        grid->addWidget(empty, 0, 0, 1, 6);
    }
}

// An empty text hides the badge, which would otherwise remain as an empty shape beside the title.
void ControlCenter::setLibrarySummary(const QString& text)
{
    ui::setPlainText(m_librarySummary, text);
    m_librarySummary->setVisible(!text.isEmpty());
}

void ControlCenter::setRecordingDetail(const QString& text)
{
    // From the first call on, even one with an empty text, refreshMediaTexts leaves this line
    // alone.
    m_recordingDetailSet = true;
    ui::setPlainText(m_recordingDetail, text);
}

// Rewrites the texts that depend on which recording formats are supported. Both labels are checked
// for null, so it may run before the pages holding them are built.
void ControlCenter::refreshMediaTexts()
{
    if (m_recordPlaceholderText) {
        m_recordPlaceholderText->setText(
            m_mp4Supported ? tr("录屏走「先选区、再录」的流程：点下面的按钮会先让你在屏幕上框一块区域，"
                                "框里有 GIF / MP4 两个按钮。录制期间的控制条会自动躲开录制区。")
                           : tr("录屏走「先选区、再录」的流程：点下面的按钮会先让你在屏幕上框一块区域，"
                                "框里有 GIF 按钮。录制期间的控制条会自动躲开录制区。"));
    }
    // The first detail stands until start-up gives the configured one.
    if (m_recordingDetail && !m_recordingDetailSet) {
        // Sound counts only together with MP4: audio support without MP4 still gives the silent
        // GIF text.
        QString detail;
        if (m_mp4Supported && m_audioSupported)
            detail = tr("MP4 · 录制系统声音 · 录完可剪");
        else if (m_mp4Supported)
            detail = tr("MP4 · 无声 · 录完可剪");
        else
            detail = tr("GIF · 无声 · 录完可剪");
        m_recordingDetail->setText(detail);
    }
}

// Stores the MCP state and rebuilds all three status cards from the members. The sandbox and
// workflow setters end here as well, so the row is drawn in one place only.
void ControlCenter::setMcpSummary(bool connected, const QString& detail)
{
    m_mcpConnected = connected;
    m_mcpDetail = detail;
    auto* row = qobject_cast<QHBoxLayout*>(m_statusRow->layout());
    clearLayout(row);
    // All three cards get a stretch of 1, so they share the spare width evenly.
    row->addWidget(makeStatusCard(connected ? tr("MCP 已接入") : tr("MCP 未接入"), m_mcpDetail, connected), 1);
    row->addWidget(makeStatusCard(m_sandboxRunning ? tr("隔离桌面运行中") : tr("隔离桌面"), m_sandboxDetail,
                                  m_sandboxRunning),
                   1);
    row->addWidget(makeStatusCard(tr("操作流 %n 条", nullptr, m_workflowCount), m_workflowDetail, m_workflowCount > 0),
                   1);
    // The dots were just created anew, so this must come after all the cards are in the row.
    refreshDots();
}

void ControlCenter::setSandboxState(bool running, const QString& detail)
{
    m_sandboxRunning = running;
    m_sandboxDetail = detail;
    // The button may not exist yet, in which case only the stored state and the card change.
    if (m_sandboxButton) {
        const QString label = running ? tr("停止隔离桌面") : tr("启动隔离桌面");
        m_sandboxButton->setText(label);
        m_sandboxButton->setAccessibleName(label);
    }
    // Passes the stored MCP values back in unchanged, just to redraw the row. The detail then
    // refers to the very member it is assigned to, which QString allows.
    setMcpSummary(m_mcpConnected, m_mcpDetail);
}

void ControlCenter::setWorkflowSummary(int count, const QString& detail)
{
    m_workflowCount = count;
    m_workflowDetail = detail;
    setMcpSummary(m_mcpConnected, m_mcpDetail);
}

// Shows or hides the banner. Nothing here counts down: the remaining time changes only when the
// caller passes a new value. Disarming leaves the old texts in place, and the next arming
// overwrites them before they can be seen.
void ControlCenter::setAutomationState(bool armed, int secondsLeft)
{
    m_automationBanner->setVisible(armed);
    if (!armed)
        return;
    m_automationBanner->setTitle(tr("鼠键控制已授权 · 剩余 %1").arg(duration::countdown(secondsLeft)));
    // What the armed automation can really do here: pointer moves, clicks and
    // scrolling; no typing, and nothing gives way to the user's own mouse.
    m_automationBanner->setText(tr("AI 现在可以移动鼠标、点击和滚动。点「立即收回」随时收回授权。"));
}

// Watches two kinds of object: the frame, whose layout requests are noted and passed on, and the
// recent cards, whose clicks are handled here. Other events go to the base class.
bool ControlCenter::eventFilter(QObject* watched, QEvent* event)
{
    // A page's needs changed: the window's layout asks the frame again.
    if (watched == m_frame && event->type() == QEvent::LayoutRequest)
        m_frameScroll->updateGeometry();
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const QVariant path = widget ? widget->property(kItemPathProp) : QVariant();
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Opens the item only if the left button is let go inside the card, so pressing and then
        // dragging off cancels: on a card 148 wide, a release at x = 150 does nothing. A watched
        // object without the path property falls through.
        if (widget && path.isValid() && mouse->button() == Qt::LeftButton &&
            widget->rect().contains(mouse->position().toPoint())) {
            Q_EMIT openItemRequested(path.toString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tessary
