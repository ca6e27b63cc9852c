// The hub's pins page: cards, filter, empty state and the session card.

#include "pins/pinspanel.h"

#include "core/displayformats.h"
#include "core/hotkeysettings.h"
#include "core/pathdisplay.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/empty.h"
#include "ui/flowlayout.h"
#include "ui/formrow.h"
#include "ui/halvesrow.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/plaintext.h"
#include "ui/qsstemplate.h"
#include "ui/switch.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

// The widths hang together with the sheet and makeCard(): a card of 248 px less its 1 px border on
// either side leaves 246 for the picture, and 246 less the 12 px margins beside the text leaves
// 222 for the title. Change one and the others must follow.
constexpr int kPageShotW = 246;
constexpr int kPageShotH = 138;
constexpr int kPageCardW = 248;
constexpr int kPageTitleWidth = 222;

// The name picks the tag's colours in the sheet: PinStateTag for the plain states, PinStateTagPin
// for a pin kept on top.
QLabel* pageStateTag(const QString& text, const char* name, QWidget* parent)
{
    auto* tag = new QLabel(text, parent);
    tag->setObjectName(QLatin1String(name));
    QFont f = tag->font();
    f.setPixelSize(11);
    tag->setFont(f);
    return tag;
}

// QLabel guesses by default whether a string is rich text, so text that comes from a pin, such as
// its origin or screen name, goes in through ui::setPlainText and not through the constructor. The
// name has to match a selector in panelStyleSheet(), or the label stays unstyled.
QLabel* pageLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    ui::setPlainText(label, text);
    return label;
}

// The button's chip shows the keys set for the hotkey, and follows them.
void showHotkey(ui::Button* button, const char* hotkey)
{
    // A free function has no tr() of its own, so the string is looked up in the PinsPanel context
    // by name.
    hotkeysettings::follow(hotkey, button, [button](const QString& keys) {
        button->setKbd(keys, ui::KeyReach::Global, PinsPanel::tr("点这个按钮"));
    });
}

// Qt polishes a widget at its first show, and until then its size hint knows nothing of the fonts
// and padding in the style sheet. This forces it early for the card and all its descendants, since
// findChildren() searches recursively.
void polishPageCard(QWidget* w)
{
    w->ensurePolished();
    for (QWidget* child : w->findChildren<QWidget*>())
        child->ensurePolished();
}

// A card is as wide in every language: where the text of its first button
// and the icon beside it do not both fit before the three icon buttons (the
// English "Locate on screen" in a wide face), the text stays whole and the
// icon goes. The card is polished: its sheet's sizes are known.
void keepTextWhole(ui::Button* button, QWidget* card, QBoxLayout* row)
{
    // For a card: 248 px less two margins of 12 is 224, and three icon buttons of 28 px with a 4
    // px gap each take 96, so about 128 px stay for the first button, less any frame border. The
    // widths can be read before a layout pass because card and icon buttons have fixed widths.
    const QMargins margins = row->contentsMargins();
    int room = card->contentsRect().width() - margins.left() - margins.right();
    for (int i = 0; i < row->count(); ++i) {
        if (QWidget* w = row->itemAt(i)->widget(); w && w != button)
            room -= w->width() + row->spacing();
    }
    // The size hint still counts the icon here, so this asks whether text and icon fit together;
    // on an exact fit the icon stays.
    if (button->sizeHint().width() > room)
        button->setIcon(QIcon());
}

}  // namespace

PinsPanel::PinsPanel(QWidget* parent, Build build)
    : HubPage({QStringLiteral("PinsPanelRoot"), QStringLiteral("PinsScroll")}, parent)
{
    // The page's sheet before its widgets: they are styled once, as they
    // are made. Built in parts: the list, then the session card.
    setStyleSheet(panelStyleSheet());
    // The parts cannot change places: the second ends in setSessionInfo(), which writes to m_empty
    // and the filter made by the first, and both append to the same column from top to bottom.
    addBuildPart([this] { buildList(); });
    addBuildPart([this] {
        buildSessionCard();
        // Registered in the last part because refreshTheme() touches the banner, the empty state,
        // the session card and the buttons of both parts without null checks.
        setRestyle([this] { refreshTheme(); });
        // Puts the stored state into the finished widgets. The rebuild() at its end also takes up
        // pins that setPins() stored before the list existed.
        setSessionInfo(m_session);
    });
    completeUnlessInParts(build);
}

void PinsPanel::buildList()
{
    QWidget* content = this->content();
    QVBoxLayout* column = this->column();

    m_banner = new ui::Banner(ui::Banner::Kind::Info, content);
    m_banner->setIcon(IconFactory::Kind::Info);
    m_banner->setTitle(tr("钉图列表"));
    m_banner->setText(tr("托盘右键的二级菜单只有「全部隐藏 / 全部显示 / 清空所有」三个一刀切动作；在这里可以逐张管理钉图，"
                         "开了点击穿透、鼠标点不着的那张也能在这里召回。"));
    column->addWidget(m_banner);

    // The actions for every pin, then the filter and the paste button: on
    // one line while they fit, else the second group under the first (in
    // English the one line needs more than the hub's narrowest page has).
    auto* bar = new QWidget(content);
    const ui::HalvesRow halves = ui::splitInHalves(bar, 8, Qt::AlignRight);
    QHBoxLayout* actions = halves.firstRow;
    QHBoxLayout* trailing = halves.secondRow;
    m_showAllBtn = new ui::Button(tr("全部显示"), ui::Button::Variant::Default, content);
    showHotkey(m_showAllBtn, "restorePins");
    m_showAllBtn->setAccessibleName(tr("全部显示钉图"));
    connect(m_showAllBtn, &QPushButton::clicked, this, &PinsPanel::showAllRequested);
    m_hideAllBtn = new ui::Button(tr("全部隐藏"), ui::Button::Variant::Default, content);
    showHotkey(m_hideAllBtn, "hidePins");
    m_hideAllBtn->setAccessibleName(tr("全部隐藏钉图"));
    connect(m_hideAllBtn, &QPushButton::clicked, this, &PinsPanel::hideAllRequested);
    m_closeAllBtn = new ui::Button(tr("清空所有"), ui::Button::Variant::Danger, content);
    m_closeAllBtn->setAccessibleName(tr("清空所有钉图"));
    connect(m_closeAllBtn, &QPushButton::clicked, this, &PinsPanel::closeAllRequested);
    m_filter = new QComboBox(content);
    m_filter->setObjectName(QStringLiteral("PinFilter"));
    m_filter->setAccessibleName(tr("钉图筛选"));
    // The position of an entry is its meaning: filtered() tests for 1, 2 and 3, and rebuild()
    // rewrites the texts by the same numbers. A new or moved entry has to be changed in all three
    // places.
    m_filter->addItems({tr("全部"), tr("显示中"), tr("已隐藏"), tr("点击穿透")});
    // Connected after the items are in, because filling an empty combo box moves its index from -1
    // to 0 and would report that as a choice.
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this](int) { rebuild(); });
    m_pasteBtn = new ui::Button(tr("从剪贴板钉图"), ui::Button::Variant::Primary, content);
    showHotkey(m_pasteBtn, "pasteAsPin");
    m_pasteBtn->setAccessibleName(tr("从剪贴板钉图"));
    connect(m_pasteBtn, &QPushButton::clicked, this, &PinsPanel::pasteFromClipboardRequested);
    actions->addWidget(m_showAllBtn);
    actions->addWidget(m_hideAllBtn);
    actions->addWidget(m_closeAllBtn);
    trailing->addWidget(m_filter);
    trailing->addWidget(m_pasteBtn);
    column->addWidget(bar);

    m_grid = new QWidget(content);
    m_grid->setObjectName(QStringLiteral("PinGrid"));
    // The height is not left to the column's layout: syncGridHeight() fixes it from the number of
    // card rows that the current width gives, and the event filter below runs that again when the
    // grid is resized.
    m_grid->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_grid->installEventFilter(this);
    m_flow = new ui::FlowLayout(m_grid, 0, 12, 12);
    column->addWidget(m_grid);

    m_empty = new ui::Empty(content);
    m_empty->setIcon(IconFactory::Kind::Pin);
    m_empty->setTitle(tr("桌面上还没有钉图"));
    m_empty->setText(tr("钉图会一直浮在所有窗口之上，边对照边打字很好用。截完图在工具条点「钉图」，"
                        "或者复制一张图后点下面的「从剪贴板钉图」。"));
    // Sends the same signal as the button in the bar above. Its accessible name differs, so that a
    // screen reader can tell the two apart.
    auto* emptyPaste = new ui::Button(tr("从剪贴板钉图"), ui::Button::Variant::Primary, m_empty);
    emptyPaste->setSizeVariant(ui::Button::SizeVariant::Small);
    showHotkey(emptyPaste, "pasteAsPin");
    emptyPaste->setAccessibleName(tr("从剪贴板钉图（空态）"));
    connect(emptyPaste, &QPushButton::clicked, this, &PinsPanel::pasteFromClipboardRequested);
    auto* fromHistory = new ui::Button(tr("从历史里挑一张"), ui::Button::Variant::Default, m_empty);
    fromHistory->setSizeVariant(ui::Button::SizeVariant::Small);
    fromHistory->setAccessibleName(tr("从历史里挑一张钉图"));
    connect(fromHistory, &QPushButton::clicked, this, &PinsPanel::openHistoryRequested);
    m_empty->addAction(emptyPaste);
    m_empty->addAction(fromHistory);
    column->addWidget(m_empty);
}

// Runs after buildList(), so the card lands below the grid and the empty state. The value labels,
// the switch and two of the buttons get their real state from setSessionInfo(), which the
// constructor calls right after this.
void PinsPanel::buildSessionCard()
{
    QWidget* content = this->content();
    QVBoxLayout* column = this->column();
    m_sessionCard = new ui::Card(content);
    m_sessionCard->setHeader(tr("钉图会话"), tr("关掉 Tessary 甚至重启电脑，桌面上这几张图还在原位"));
    QVBoxLayout* body = m_sessionCard->body();
    // What a saved session really keeps, and when it is written.
    auto* hint = new QLabel(tr("每张钉图在库里存一行：钉上那一刻的图像，加上位置、缩放、透明度、置顶和边框。"
                               "钉上时写入，挪动或缩放后约 0.35 秒更新，关掉哪张就删掉哪张的记录；"
                               "之后的旋转和编辑、点击穿透、隐藏状态和标题都不记。"
                               "只在设置里「退出时保存钉图会话」开着时写，启动时恢复其中最新的几张（张数在设置里）。"),
                            m_sessionCard);
    hint->setObjectName(QStringLiteral("PinRowHint"));
    hint->setWordWrap(true);
    body->addWidget(hint);
    // Keys in a column as wide as the longest (at least 72 px), values beside.
    auto* rows = new QGridLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(8);
    rows->setVerticalSpacing(4);
    rows->setColumnMinimumWidth(0, 72);
    rows->setColumnStretch(1, 1);
    // Adds one key and value line and returns the value label, so that a caller can keep it and
    // rewrite it later. Two of the three rows are kept this way; the text of the middle one is
    // fixed.
    auto addRow = [this, rows](const QString& key, const QString& value, const char* valueName) {
        const int row = rows->rowCount();
        auto* k = new QLabel(key, m_sessionCard);
        k->setObjectName(QStringLiteral("PinSessionKey"));
        auto* v = new QLabel(value, m_sessionCard);
        v->setObjectName(QLatin1String(valueName));
        // The value may be a file path, so it is shown literally, wraps when long and can be
        // selected with the mouse for copying.
        v->setTextFormat(Qt::PlainText);
        v->setWordWrap(true);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rows->addWidget(k, row, 0, Qt::AlignLeft | Qt::AlignTop);
        rows->addWidget(v, row, 1);
        return v;
    };
    // The dash is a placeholder until setSessionInfo() writes the time, count and size.
    m_lastSavedLabel = addRow(tr("上次保存"), QStringLiteral("—"), "PinSessionVal");
    addRow(tr("还原时机"), tr("程序启动后 · 托盘就绪时"), "PinSessionVal");
    m_tableLabel = addRow(tr("数据表"), QStringLiteral("—"), "PinSessionPath");
    body->addLayout(rows);

    m_autoRestoreSwitch = new ui::Switch(m_sessionCard);
    m_autoRestoreSwitch->setCheckable(true);
    m_autoRestoreSwitch->setAccessibleName(tr("启动时自动恢复上次会话"));
    auto* form = new ui::FormRow(tr("启动时自动恢复上次会话"),
                                 tr("关掉后启动是干净桌面，会话记录仍保留，可随时手动恢复"), m_sessionCard);
    form->setDivider(false);
    form->addControl(m_autoRestoreSwitch);
    // Only the user's click reports; setSessionInfo sets it silently.
    connect(m_autoRestoreSwitch, &QPushButton::clicked, this, [this](bool on) { Q_EMIT autoRestoreToggled(on); });
    body->addWidget(form);

    // Restore and save, then clear: the same two groups as the actions.
    auto* buttonsBar = new QWidget(m_sessionCard);
    const ui::HalvesRow buttonHalves = ui::splitInHalves(buttonsBar, 8, Qt::AlignRight);
    buttonsBar->layout()->setContentsMargins(0, 8, 0, 0);
    m_restoreBtn = new ui::Button(tr("恢复上次会话"), ui::Button::Variant::Primary, m_sessionCard);
    m_restoreBtn->setAccessibleName(tr("恢复上次会话"));
    connect(m_restoreBtn, &QPushButton::clicked, this, &PinsPanel::restoreSessionRequested);
    m_saveLayoutBtn = new ui::Button(tr("立即保存当前布局"), ui::Button::Variant::Default, m_sessionCard);
    connect(m_saveLayoutBtn, &QPushButton::clicked, this, &PinsPanel::saveLayoutRequested);
    m_clearSessionsBtn = new ui::Button(tr("清空会话记录"), ui::Button::Variant::Danger, m_sessionCard);
    connect(m_clearSessionsBtn, &QPushButton::clicked, this, &PinsPanel::clearSessionsRequested);
    buttonHalves.firstRow->addWidget(m_restoreBtn);
    buttonHalves.firstRow->addWidget(m_saveLayoutBtn);
    buttonHalves.secondRow->addWidget(m_clearSessionsBtn);
    body->addWidget(buttonsBar);
    column->addWidget(m_sessionCard);
    // The stretch takes the spare height of a tall page, so that the cards above keep to the top
    // and are not spread apart.
    column->addStretch();
}

PinsPanel::~PinsPanel() = default;

// The picture's box in physical pixels, for thumbnails made at the screen's own resolution. At a
// ratio of 1.5 it is 369 × 207; at 1.25 the products 307.5 and 172.5 round away from zero to 308 ×
// 173. makeCard() sets the same ratio on the pixmap, which brings it back to about 246 × 138 on
// the page.
QSize PinsPanel::thumbBoxDevicePx() const
{
    const qreal dpr = devicePixelRatioF();
    // Written as a negation so that NaN is caught as well as zero and negative ratios.
    if (!(dpr > 0))
        return QSize(kPageShotW, kPageShotH);
    return QSize(int(std::lround(kPageShotW * dpr)), int(std::lround(kPageShotH * dpr)));
}

// Replaces the whole list; nothing is merged by id. It may come before the list part is built or
// while the page is hidden: the pins are kept and rebuild() decides whether cards can be made now.
void PinsPanel::setPins(const QList<PinInfo>& pins)
{
    m_pins = pins;
    rebuild();
}

// An empty path means that no database is open yet, and the row says so instead of showing an
// arrow with nothing before it.
QString PinsPanel::tableTextFor(const QString& databasePath)
{
    if (databasePath.isEmpty())
        return tr("（数据库尚未就绪）");
    return QStringLiteral("%1 → pinned_sessions").arg(pathdisplay::forDisplay(databasePath));
}

// Stores the summary and spreads it over the session card and the empty state's footnote. Needs
// both build parts, as the labels and buttons are used unchecked.
void PinsPanel::setSessionInfo(const SessionInfo& info)
{
    m_session = info;
    const bool has = info.pinCount > 0;
    // The detailed line needs a valid time as well as a count. tr() fills %n from the count, and
    // the two arg() calls then fill %1 with the time and %2 with the size.
    if (has && info.lastSaved.isValid())
        m_lastSavedLabel->setText(tr("%1（%n 张 · %2）", nullptr, info.pinCount)
                                      .arg(QLocale().toString(info.lastSaved, QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                      .arg(bytesize::forDisplay(info.storedBytes)));
    else
        m_lastSavedLabel->setText(tr("尚未保存过会话"));
    m_tableLabel->setText(tableTextFor(info.databasePath));
    // setChecked() emits toggled but not clicked, and the signal to the hub hangs on clicked, so a
    // value loaded here is not sent back as a user's change.
    m_autoRestoreSwitch->setChecked(info.restoreOnStart);
    m_restoreBtn->setEnabled(has);
    m_restoreBtn->setText(has ? tr("恢复上次会话（%n 张）", nullptr, info.pinCount) : tr("恢复上次会话"));
    m_clearSessionsBtn->setEnabled(has);
    // An empty string takes the footnote away again once the saved session is gone.
    m_empty->setFootnote(has ? tr("上次会话里有 %n 张 —— 用下面的「恢复上次会话」找回", nullptr, info.pinCount) : QString());
    // The cards do not depend on the session, but two callers count on this call: the constructor
    // for its first fill and walkAllVisualStates() for putting the real pins back.
    rebuild();
}

// Keeps the order of m_pins. Index 0, and -1 for no choice, let every pin through, as does a
// filter that is not built yet. The entries overlap: a pin that is both hidden and click-through
// is listed under 2 and under 3.
QList<PinInfo> PinsPanel::filtered() const
{
    const int index = m_filter ? m_filter->currentIndex() : 0;
    QList<PinInfo> out;
    for (const PinInfo& p : m_pins) {
        const bool pass = index == 1 ? !p.hidden : index == 2 ? p.hidden : index == 3 ? p.clickThrough : true;
        if (pass)
            out << p;
    }
    return out;
}

// Counts the list it is given, whatever the filter says. Shown and hidden add up to the total,
// while click-through is counted on top of them: three shown pins, one of them click-through, and
// one hidden give 4, 3, 1 and then 1. The click-through part is left out at zero.
QString PinsPanel::summaryFor(const QList<PinInfo>& pins)
{
    if (pins.isEmpty())
        return tr("桌面上没有钉图");
    int shown = 0;
    int hidden = 0;
    int through = 0;
    for (const PinInfo& p : pins) {
        (p.hidden ? hidden : shown) += 1;
        through += p.clickThrough ? 1 : 0;
    }
    QString text = tr("%n 张钉图 · %1 张显示中 · %2 张已隐藏", nullptr, int(pins.size())).arg(shown).arg(hidden);
    if (through > 0)
        text += tr(" · %1 张点击穿透").arg(through);
    return text;
}

// Qt marks a widget visible before it sends the show event, so rebuild() finds isVisible() true
// here, makes the cards and clears the flag. Without pending changes the existing cards are kept.
void PinsPanel::showEvent(QShowEvent* event)
{
    ui::HubPage::showEvent(event);
    if (m_cardsPending)
        rebuild();
}

// Throws away all cards and makes them anew, then brings the filter counts, the empty state, the
// grid's height and the summary into line. Changes of pins, filter, session and theme all end
// here, so it must stand being called at any time after the list is built.
void PinsPanel::rebuild()
{
    // Pins can arrive before buildList() has run; they wait in m_pins for the call at the end of
    // the build.
    if (!m_flow)
        return;
    int shown = 0;
    int hidden = 0;
    int through = 0;
    for (const PinInfo& p : std::as_const(m_pins)) {
        (p.hidden ? hidden : shown) += 1;
        through += p.clickThrough ? 1 : 0;
    }
    {
        // The new texts must not pass for a choice by the user: the filter's index signal leads
        // straight back into this function.
        const QSignalBlocker block(m_filter);
        m_filter->setItemText(0, tr("全部（%1）").arg(m_pins.size()));
        m_filter->setItemText(1, tr("显示中（%1）").arg(shown));
        m_filter->setItemText(2, tr("已隐藏（%1）").arg(hidden));
        m_filter->setItemText(3, tr("点击穿透（%1）").arg(through));
    }
    // takeAt() hands over the layout item, which has to be deleted here, while the card is a
    // separate object. The card goes by deleteLater() because this may run inside the click of one
    // of its own buttons, when a pin action changes the list; deleting it at once would destroy
    // the sender in the middle of its signal.
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // The hub follows every change of the pins, shown or not; a hidden
    // page holds no cards (each with its thumbnail and styled widgets) and
    // makes them when it shows.
    m_cardsPending = !isVisible();
    // Counts and summary are still brought up to date on a hidden page; the cards alone wait for
    // showEvent().
    const QList<PinInfo> cards = m_cardsPending ? QList<PinInfo>() : filtered();
    for (const PinInfo& pin : cards) {
        // Made polished, so its sizes are known before the grid's height.
        QWidget* card = makeCard(pin);
        m_flow->addWidget(card);
        // A child made under a parent that is already visible stays hidden until it is shown
        // itself.
        card->show();
    }
    // Decided by all pins, not by the cards that passed the filter: a filter without matches
    // leaves the grid bare, since the empty state would claim that there are no pins on the
    // desktop.
    m_grid->setVisible(!m_pins.isEmpty());
    m_empty->setVisible(m_pins.isEmpty());
    syncGridHeight();
    // Sent for every rebuild, also on a hidden page or after a mere change of filter, and it
    // covers all pins.
    Q_EMIT summaryChanged(summaryFor(m_pins));
}

// Builds one card from a snapshot of the pin. m_grid owns the card and the caller puts it into the
// flow layout. Nothing in it is updated later: a changed pin gets a new card through rebuild().
QWidget* PinsPanel::makeCard(const PinInfo& pin)
{
    auto* card = new QFrame(m_grid);
    card->setObjectName(QStringLiteral("PinCard"));
    card->setFixedWidth(kPageCardW);
    card->setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* shot = new QLabel(card);
    shot->setObjectName(QStringLiteral("PinShot"));
    shot->setFixedSize(kPageShotW, kPageShotH);
    shot->setAlignment(Qt::AlignCenter);
    shot->setAttribute(Qt::WA_StyledBackground, true);
    if (pin.thumbnail.isNull()) {
        shot->setText(tr("无预览"));
    } else {
        // The ratio and the veil go onto a copy, so the thumbnail in m_pins stays as it was and a
        // later rebuild does not dim it twice.
        QPixmap copy = pin.thumbnail.copy();
        const qreal dpr = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
        copy.setDevicePixelRatio(dpr);
        if (pin.hidden) {
            // The veil covers the picture of a hidden pin with the page's background at 130 of
            // 255, about half. The rectangle is in logical units because the pixmap's ratio is set
            // already. The painter ends with this block, before the label takes the pixmap.
            QPainter p(&copy);
            QColor dim = ui::c(ui::Role::SurfaceBase);
            dim.setAlpha(130);
            p.fillRect(QRectF(QPointF(0, 0), copy.deviceIndependentSize()), dim);
        }
        shot->setPixmap(copy);
    }
    // The layout sits on the picture label itself, so the tags lie over the thumbnail. The stretch
    // parts them: the QR tag at the left, the states at the right.
    auto* tags = new QHBoxLayout(shot);
    tags->setContentsMargins(4, 4, 4, 4);
    tags->setSpacing(4);
    if (pin.hasQr)
        tags->addWidget(pageStateTag(tr("二维码"), "PinStateTag", shot), 0, Qt::AlignTop);
    tags->addStretch();
    if (pin.hidden)
        tags->addWidget(pageStateTag(tr("已隐藏"), "PinStateTag", shot), 0, Qt::AlignTop);
    if (pin.clickThrough)
        tags->addWidget(pageStateTag(tr("穿透"), "PinStateTag", shot), 0, Qt::AlignTop);
    if (pin.onTop)
        tags->addWidget(pageStateTag(tr("置顶"), "PinStateTagPin", shot), 0, Qt::AlignTop);
    column->addWidget(shot);

    auto* info = new QVBoxLayout;
    info->setContentsMargins(12, 8, 12, 8);
    info->setSpacing(2);
    QLabel* title = pageLabel(QString(), "PinTitle", card);
    // The title has to be polished before it is measured: the sheet gives it 13 px at weight 600,
    // and eliding with the default font would cut at the wrong place.
    title->ensurePolished();
    // Cutting in the middle keeps the start and the end of a long title readable; the tooltip
    // holds all of it.
    ui::setPlainText(title, QFontMetrics(title->font()).elidedText(pin.title, Qt::ElideMiddle, kPageTitleWidth));
    ui::setPlainToolTip(title, pin.title);
    info->addWidget(title);
    info->addWidget(pageLabel(tr("来源：%1").arg(pin.origin.isEmpty() ? tr("未知") : pin.origin), "PinMeta", card));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setContentsMargins(0, 4, 0, 0);
    sizeRow->setSpacing(8);
    sizeRow->addWidget(pageLabel(QStringLiteral("%1 × %2").arg(pin.logicalSize.width()).arg(pin.logicalSize.height()),
                                  "PinMono", card));
    sizeRow->addWidget(pageLabel(tr("缩放"), "PinMeta", card));
    // Rounded to whole per cent: a zoom of 1.25 reads 125%, and 0.333 reads 33%.
    sizeRow->addWidget(pageLabel(QStringLiteral("%1%").arg(std::lround(pin.zoom * 100.0)), "PinZoom", card));
    sizeRow->addStretch();
    info->addLayout(sizeRow);
    info->addWidget(pageLabel(pin.screenLabel, "PinMeta", card));
    column->addLayout(info);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(12, 0, 12, 12);
    actions->setSpacing(4);
    // The click handler outlives the pin reference, which points into a temporary list of
    // rebuild(), so it carries the id by value.
    const quint64 id = pin.id;
    auto button = [this, card, actions, id](const QString& text, ui::Button::Variant variant, IconFactory::Kind kind,
                                            ui::Role role, PinAction action) {
        auto* b = new ui::Button(text, variant, card);
        b->setSizeVariant(ui::Button::SizeVariant::Small);
        b->setIconSize(QSize(13, 13));
        b->setIcon(IconFactory::make(kind, ui::c(role), 13));
        connect(b, &QPushButton::clicked, this, [this, id, action] { Q_EMIT pinActionRequested(id, action); });
        // The button with text takes all the spare width; those with an icon alone keep their
        // fixed size.
        actions->addWidget(b, text.isEmpty() ? 0 : 1);
        return b;
    };
    // The first button depends on the state: a hidden pin can be shown, a shown one located. Both
    // are kept in one pointer for keepTextWhole() below.
    ui::Button* first = nullptr;
    if (pin.hidden) {
        ui::Button* show = first = button(tr("显示"), ui::Button::Variant::Default, IconFactory::Kind::Eye,
                                          ui::Role::TextPrimary, PinAction::Show);
        show->setFixedHeight(26);
        show->setAccessibleName(tr("显示钉图 %1").arg(pin.title));
    } else {
        ui::Button* locate = first = button(tr("定位到屏幕"), ui::Button::Variant::Default, IconFactory::Kind::Move,
                                            ui::Role::TextPrimary, PinAction::Locate);
        locate->setFixedHeight(26);
        locate->setAccessibleName(tr("定位到屏幕 %1").arg(pin.title));
        locate->setToolTip(tr("挪到鼠标所在屏幕的中央，并退出点击穿透、提到最前"));
    }
    ui::Button* copy =
        button(QString(), ui::Button::Variant::Default, IconFactory::Kind::Copy, ui::Role::TextPrimary, PinAction::Copy);
    copy->setFixedSize(28, 26);
    copy->setToolTip(tr("复制到剪贴板"));
    copy->setAccessibleName(tr("复制钉图 %1").arg(pin.title));
    ui::Button* edit =
        button(QString(), ui::Button::Variant::Default, IconFactory::Kind::Pencil, ui::Role::TextPrimary, PinAction::Edit);
    edit->setFixedSize(28, 26);
    edit->setToolTip(tr("在编辑器中打开"));
    edit->setAccessibleName(tr("编辑钉图 %1").arg(pin.title));
    ui::Button* close =
        button(QString(), ui::Button::Variant::Danger, IconFactory::Kind::Close, ui::Role::Danger, PinAction::Close);
    close->setFixedSize(28, 26);
    close->setToolTip(tr("关闭这张钉图"));
    close->setAccessibleName(tr("关闭钉图 %1").arg(pin.title));
    column->addLayout(actions);
    // The card and all widgets in it at once, so that their style-sheet
    // sizes are known before its buttons' room and the grid's height.
    polishPageCard(card);
    keepTextWhole(first, card, actions);
    return card;
}

// A width below 1 means that the grid is not laid out yet; the resize that follows comes back
// here. Fixing the height resizes the grid and so calls this again through the event filter, and
// the comparison with the present height ends that loop.
void PinsPanel::syncGridHeight()
{
    if (!m_flow || !m_grid || m_grid->width() < 1)
        return;
    const int h = m_flow->heightForWidth(m_grid->width());
    if (h >= 1 && h != m_grid->height())
        m_grid->setFixedHeight(h);
}

// Only listens: the event goes on to the base class, whose answer is returned.
bool PinsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::Resize)
        syncGridHeight();
    return HubPage::eventFilter(watched, event);
}

void PinsPanel::resizeEvent(QResizeEvent* event)
{
    HubPage::resizeEvent(event);
    syncGridHeight();
}

// Colours live in three places, and each needs its own step: the style sheet, the icons, which are
// drawn in a fixed colour, and the cards, whose icons and veil are renewed by making them again.
void PinsPanel::refreshTheme()
{
    // The same sheet again would only style every widget once more.
    if (const QString sheet = panelStyleSheet(); styleSheet() != sheet)
        setStyleSheet(sheet);
    m_banner->refreshTheme();
    m_sessionCard->refreshTheme();
    m_empty->refreshTheme();
    m_autoRestoreSwitch->update();
    refreshIcons();
    rebuild();
}

void PinsPanel::refreshIcons()
{
    // An icon has its colour drawn in, so a new theme needs a new icon. The role follows the
    // button's variant: OnBrand on primary buttons, Danger on danger buttons, TextPrimary on the
    // others.
    auto icon = [](ui::Button* b, IconFactory::Kind kind, ui::Role role) {
        b->setIconSize(QSize(14, 14));
        b->setIcon(IconFactory::make(kind, ui::c(role), 14));
    };
    icon(m_showAllBtn, IconFactory::Kind::Eye, ui::Role::TextPrimary);
    icon(m_hideAllBtn, IconFactory::Kind::EyeOff, ui::Role::TextPrimary);
    icon(m_closeAllBtn, IconFactory::Kind::Trash, ui::Role::Danger);
    icon(m_pasteBtn, IconFactory::Kind::Pin, ui::Role::OnBrand);
    icon(m_restoreBtn, IconFactory::Kind::Refresh, ui::Role::OnBrand);
    icon(m_saveLayoutBtn, IconFactory::Kind::Save, ui::Role::TextPrimary);
    icon(m_clearSessionsBtn, IconFactory::Kind::Trash, ui::Role::Danger);
}

// The rules find their widgets by object name, so a name changed in the building code has to
// change here too. The text depends on the current colours alone, which lets refreshTheme()
// compare it with the sheet in use.
QString PinsPanel::panelStyleSheet() const
{
    using ui::Role;
    auto col = [](Role r) { return ui::rgba(ui::c(r)); };
    const QString mono = QStringLiteral("'JetBrains Mono','Cascadia Code',Consolas,monospace");
    QString qss;
    qss += QStringLiteral("#PinsPanelRoot { background: %1; }\n").arg(col(Role::SurfaceBase));
    qss += QStringLiteral("#PinsScroll, #PinsScroll > QWidget > QWidget { background: transparent; border: none; }\n");
    qss += QStringLiteral("QFrame#PinCard { background: %1; border: 1px solid %2; border-radius: 8px; }\n"
                          "QFrame#PinCard:hover { border: 1px solid %3; }\n")
               .arg(col(Role::SurfaceRaised), col(Role::Border), col(Role::AccentEdge));
    qss += QStringLiteral("#PinShot { background: %1; border-top-left-radius: 8px; border-top-right-radius: 8px; color: %2; }\n")
               .arg(col(Role::SurfaceSunken), col(Role::TextDisabled));
    qss += QStringLiteral("#PinTitle { font-size: 13px; font-weight: 600; color: %1; }\n").arg(col(Role::TextPrimary));
    qss += QStringLiteral("#PinMeta, #PinSessionKey, #PinRowHint { font-size: 11px; color: %1; }\n")
               .arg(col(Role::TextDisabled));
    qss += QStringLiteral("#PinMono, #PinZoom, #PinSessionPath { font-family: %1; font-size: 11px; color: %2; }\n")
               .arg(mono, col(Role::TextSecondary));
    qss += QStringLiteral("#PinSessionVal { font-size: 11px; color: %1; }\n").arg(col(Role::TextSecondary));
    qss += QStringLiteral("#PinStateTag { font-size: 11px; color: %1; background: %2; border-radius: 4px; padding: 1px 5px; }\n")
               .arg(col(Role::TextPrimary), col(Role::SurfaceOverlay));
    qss += QStringLiteral("#PinStateTagPin { font-size: 11px; color: %1; background: %2; border-radius: 4px; padding: 1px 5px; }\n")
               .arg(col(Role::BrandBright), ui::rgba(ui::soft(Role::BrandPrimary)));
    // The numbered places may repeat: %2 and %3 serve both the closed box and its list, and the
    // one arg() call fills every occurrence.
    qss += QStringLiteral("QComboBox#PinFilter { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                          " padding: 4px 8px 4px 10px; font-size: 12px; min-width: 148px; combobox-popup: 0; }\n"
                          "QComboBox#PinFilter:focus { border: 1px solid %4; }\n"
                          "QComboBox#PinFilter QAbstractItemView { background: %5; color: %2; border: 1px solid %3;"
                          " outline: none; selection-background-color: %6; }\n"
                          "QComboBox#PinFilter QAbstractItemView::item { min-height: 22px; padding-left: 8px; }\n")
               .arg(col(Role::SurfaceOverlay), col(Role::TextPrimary), col(Role::Border), col(Role::AccentEdge),
                    col(Role::SurfaceRaised), ui::rgba(ui::soft(Role::BrandPrimary)));
    return qss + ui::comboArrowQss(QStringLiteral("QComboBox#PinFilter"));
}

// Drives the real setters with made-up data and calls onState after each step, then restores pins,
// filter and session. The page must be fully built, and visible if cards are to be seen.
// summaryChanged goes out with made-up counts on the way. onState must not set pins or session
// itself, as the copies taken at the start overwrite them.
void PinsPanel::walkAllVisualStates(const std::function<void(const QString&)>& onState)
{
    if (!onState)
        return;
    const QList<PinInfo> keptPins = m_pins;
    const int keptFilter = m_filter->currentIndex();
    const SessionInfo keptSession = m_session;

    setPins({});
    onState(QStringLiteral("empty"));

    auto madeUp = [](quint64 id, const QString& title, const QString& screen, bool hidden, bool through) {
        PinInfo p;
        p.id = id;
        p.title = title;
        p.origin = QStringLiteral("walk");
        p.logicalSize = QSize(640, 360);
        p.screenLabel = screen;
        p.hidden = hidden;
        p.clickThrough = through;
        QPixmap thumb(kPageShotW, kPageShotH);
        thumb.fill(QColor(0x6e, 0x9b, 0xc4));
        p.thumbnail = thumb;
        return p;
    };
    setPins({madeUp(1, QStringLiteral("normal"), QStringLiteral("Screen 1"), false, false),
             madeUp(2, QStringLiteral("other screen"), QStringLiteral("Screen 2"), false, false),
             madeUp(3, QStringLiteral("hidden"), QStringLiteral("Screen 1"), true, false),
             madeUp(4, QStringLiteral("click-through"), QStringLiteral("Screen 1"), false, true)});
    onState(QStringLiteral("cards"));
    // Choosing the index that is already set sends no signal, but the cards are then filtered by
    // it already.
    for (int i = 0; i < m_filter->count(); ++i) {
        m_filter->setCurrentIndex(i);
        onState(QStringLiteral("filter:%1").arg(i));
    }
    SessionInfo has;
    has.pinCount = 3;
    has.storedBytes = 2 * 1024 * 1024;
    has.lastSaved = QDateTime::currentDateTime();
    has.databasePath = QStringLiteral("walk/history.db");
    setSessionInfo(has);
    onState(QStringLiteral("session:has"));
    SessionInfo none;
    none.databasePath = QStringLiteral("walk/history.db");
    setSessionInfo(none);
    onState(QStringLiteral("session:none"));

    m_filter->setCurrentIndex(keptFilter);
    // Assigned directly because setSessionInfo() ends in rebuild(), which draws the real cards and
    // sends the real summary as the last one.
    m_pins = keptPins;
    setSessionInfo(keptSession);
}

}  // namespace tessary
