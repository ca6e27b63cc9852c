/*
 * Builds the settings page for pinned images and carries values between its controls and
 * ConfigManager. The constructor registers the page as build parts that append cards to one shared
 * column, top to bottom. After that fill() loads the stored values into the controls, and write()
 * puts back the ones the base class reports as edited. Both use the control pointers unchecked, so
 * the parts must have run before them. The border colour has no input widget of its own: it lives
 * in a member that a button displays. The saved-session line is read from StorageService instead
 * of the configuration.
 */
#include "settings/pintab.h"

#include "core/configmanager.h"
#include "core/hotkeysettings.h"
#include "history/storageservice.h"
#include "settings/settingsbuilders.h"
#include "ui/colorpickerdialog.h"
#include "ui/controlid.h"
#include "ui/formrow.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/switch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessary {

namespace {

// A 140 px slider with a "%1%" label that follows it; both sit in one widget.
QWidget* makePercentSlider(QSlider** out, int min, int max, const char* accessibleName)
{
    // Two results leave this function: the container, which the caller places in a row, and
    // through out the slider, which is kept for reading and setting the value. The container has
    // no parent yet, so the caller must add it to a layout to give it an owner.
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setFixedWidth(140);
    // Raises the slider's value from 0 to the minimum before the label is connected, so the label
    // is still empty when the function returns.
    slider->setRange(min, max);
    ui::setControlId(slider, QLatin1String(accessibleName));
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("HintLabel"));
    label->setMinimumWidth(44);
    // Leaves the label where loadPercent() can find it from the slider alone. The property name
    // and the pointer type must match there, or the text is not set on loading.
    slider->setProperty("valueLabel", QVariant::fromValue(label));
    // The label is the context object, so the connection ends with it. In the pattern only "%1" is
    // replaced and the last percent sign stays: 80 reads "80%".
    QObject::connect(slider, &QSlider::valueChanged, label,
                     [label](int v) { label->setText(QStringLiteral("%1%").arg(v)); });
    row->addWidget(slider);
    row->addWidget(label);
    *out = slider;
    return w;
}

void loadPercent(QSlider* slider, int value)
{
    // Values outside the range are pulled to its edge, which is why the label text below is taken
    // from the slider and not from the argument. On the opacity slider, 20 to 100, a stored 10
    // shows "20%". A stored 20 equals the starting value and sends no signal, so the text has to
    // be set directly.
    slider->setValue(value);
    // The value label follows the slider through valueChanged; an unchanged
    // value still needs its text.
    if (auto* label = slider->property("valueLabel").value<QLabel*>())
        label->setText(QStringLiteral("%1%").arg(slider->value()));
}

}  // namespace

// The parts are listed in page order because each one appends to the same column. They capture the
// column pointer by value, so they remain valid when run after the constructor has returned.
PinTab::PinTab(QWidget* parent, ui::Build build) : SettingsTab(parent)
{
    QVBoxLayout* col = tabColumn(this, 12);
    addBuildPart([this, col] {
        col->addWidget(makeSectionSub(tr("每一项都存在 config.ini 的 [pin] 段，对之后新钉出来的图生效；桌面上已有的钉图不变 —— "
                                         "「交互」一组除外，已有的钉图也立刻跟着变。")));
        buildLook(col);
    });
    addBuildPart([this, col] { buildBehaviour(col); });
    // The stretch must come last in the column: it takes the spare height and keeps the cards at
    // the top, and a card added after it would sink to the bottom.
    addBuildPart([this, col] {
        buildSessions(col);
        buildRecognition(col);
        col->addStretch(1);
        // The colour is a plain member and not a widget, so it is registered by its address.
        // write() asks editedColor() with the same address, and the callback repaints the button.
        trackColor(&m_borderColor, [this] { refreshBorderColorButton(); });
    });
    completeUnlessInParts(build);
}

void PinTab::buildLook(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    // makeCard() returns the card for the column and sets body to the layout inside it, which then
    // takes the rows. The last argument of addRow() is false for a card's first row and true for
    // those after it.
    col->addWidget(makeCard(tr("默认外观"), &body, tr("新钉出来的浮窗长什么样。已存在的钉图保持原样。")));
    addRow(body, tr("默认透明度"), tr("钉图窗口整体透明度。100% 为完全不透明；低于 30% 时点击穿透会很难瞄准。"),
           makePercentSlider(&m_opacity, 20, 100, "pin-default-opacity"), false);
    // Each choice pairs the shown text with the word kept in the configuration. selectByData() and
    // write() work with that word, so the labels can be translated or reworded freely, but
    // changing a word would orphan values already stored.
    m_zoom = makeChoiceCombo("pin-default-zoom",
                             {{tr("100%（原始像素）"), QStringLiteral("100")},
                              {tr("适应屏幕"), QStringLiteral("fit")},
                              {QStringLiteral("50%"), QStringLiteral("50")},
                              {QStringLiteral("75%"), QStringLiteral("75")},
                              {QStringLiteral("150%"), QStringLiteral("150")},
                              {QStringLiteral("200%"), QStringLiteral("200")}});
    addRow(body, tr("默认缩放"), tr("按原图像素的百分比。选「适应屏幕」时超过屏幕 80% 的大图会自动缩到装得下。"), m_zoom,
           true);
    m_rounded = makeSwitch("pin-rounded");
    addRow(body, tr("圆角"), tr("关闭则是直角硬边，贴在深色桌面上更像一张纸。"), m_rounded, true);
    m_border = makeSwitch("pin-border");
    // Made before the row so that it can join the switch there as a second control. It stays null
    // until this point, which refreshBorderColorButton() allows for.
    m_borderColorButton = new QPushButton;
    m_borderColorButton->setFixedWidth(96);
    m_borderColorButton->setCursor(Qt::PointingHandCursor);
    ui::setControlId(m_borderColorButton, QStringLiteral("pin-border-color"));
    ui::FormRow* border =
        addRow(body, tr("边框"),
               tr("不开边框时浅色截图会和浅色桌面糊在一起，分不清哪儿是图。出厂色取设计令牌里的品牌橙，点开可自选。"),
               m_border, true);
    border->addControl(m_borderColorButton);
    // Keeps the colour out of reach while the border is off. The signal comes only on a change of
    // state, so fill() sets the initial state itself.
    connect(m_border, &QAbstractButton::toggled, m_borderColorButton, &QWidget::setEnabled);
    connect(m_borderColorButton, &QPushButton::clicked, this, [this] {
        // The last argument aside, the picker needs the present colour as its start. An invalid
        // result means nothing was chosen and leaves the colour as it was. A valid one changes the
        // member and the button, while the configuration waits for write().
        const QColor chosen = ColorPickerDialog::pick(m_borderColor, this, tr("钉图边框颜色"), false);
        if (chosen.isValid()) {
            m_borderColor = chosen;
            refreshBorderColorButton();
        }
    });
    m_shadow = makeSwitch("pin-shadow");
    addRow(body, tr("投影"),
           tr("出厂为关。早先的版本总是画投影；桌面上钉图一多（十张以上）投影会加重合成负担。"), m_shadow, true);
}

void PinTab::buildBehaviour(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("默认行为"), &body, tr("钉图出现在哪、以什么状态出现。")));
    // The second strings are the stored words, as in the zoom list. They are compared by
    // selectByData(), so their spelling and capitals must match what the configuration holds.
    m_position = makeChoiceCombo("pin-default-position",
                                 {{tr("原位置（截图时那块区域）"), QStringLiteral("origin")},
                                  {tr("屏幕中心"), QStringLiteral("center")},
                                  {tr("鼠标位置"), QStringLiteral("cursor")},
                                  {tr("右上角"), QStringLiteral("topRight")},
                                  {tr("右下角"), QStringLiteral("bottomRight")}});
    addRow(body, tr("默认位置"),
           tr("出厂选「原位置」：钉图浮在截取它的那块屏幕区域上（在截图所在的屏幕上，方便前后对比）；来自剪贴板或历史的"
              "钉图没有这个位置，退回屏幕中心。不想让钉图盖住截取区域就选「屏幕中心」。"),
           m_position, false);
    m_onTop = makeSwitch("pin-default-ontop");
    addRow(body, tr("默认置顶"), tr("关掉后钉图会被别的窗口盖住 —— 一般只有拿它当「桌面便签」时才关。"), m_onTop, true);
    m_clickThrough = makeSwitch("pin-default-clickthrough");
    // The hint starts empty because its text depends on a shortcut; the callback below supplies
    // it.
    ui::FormRow* clickThroughRow = addRow(body, tr("默认点击穿透"), QString(), m_clickThrough, true);
    // The hint names the keys that bring pins back as the user has set them.
    hotkeysettings::follow("restorePins", clickThroughRow, [this, clickThroughRow](const QString& keys) {
        // With no shortcut set, a hint naming keys would leave a gap, so a second sentence
        // mentions just the control centre. Otherwise the key text takes the place of "%1".
        const QString hint =
            keys.isEmpty() ? tr("开启后点击会落到钉图下面的窗口上；穿透中的钉图用控制中心的「钉图」页叫回来。")
                           : tr("开启后点击会落到钉图下面的窗口上；穿透中的钉图用 %1 或控制中心的「钉图」页叫回来。").arg(keys);
        clickThroughRow->setHint(hint);
        // The switch was named from the row while the hint was empty, so its naming has to be
        // renewed together with the visible text.
        nameByRow(m_clickThrough, clickThroughRow->labelText(), hint);
    });
    m_doubleClick = makeChoiceCombo("pin-doubleclick",
                                    {{tr("关闭这张钉图"), QStringLiteral("close")},
                                     {tr("复制到剪贴板"), QStringLiteral("copy")},
                                     {tr("在编辑器中打开"), QStringLiteral("edit")},
                                     {tr("切换点击穿透"), QStringLiteral("through")},
                                     {tr("无动作"), QStringLiteral("none")}});
    addRow(body, tr("双击钉图时"),
           tr("出厂是「关闭这张钉图」；复制已经有 Ctrl+C 和右键菜单。选「无动作」可防误关，Esc 仍然能关。"),
           m_doubleClick, true);

    // From here body points to the layout of the second card, so the rows below land there. A row
    // meant for the first card must be added above this line.
    col->addWidget(makeCard(tr("交互"), &body, tr("桌面上直接操作钉图时的手感参数。")));
    // Both step sliders run from 1 to 50, so a step of 0, with which the wheel or the keys would
    // change nothing, cannot be chosen.
    addRow(body, tr("滚轮缩放步长"), tr("在钉图上滚一格改变多少。5% 更细腻但要滚很多下；20% 两下就到位但容易过头。"),
           makePercentSlider(&m_wheelStep, 1, 50, "pin-wheel-step"), false);
    addRow(body, tr("Ctrl+[ / ] 透明度步长"), tr("在钉图上按一下增减多少透明度。"),
           makePercentSlider(&m_opacityStep, 1, 50, "pin-opacity-step"), true);
    m_tabFocus = makeSwitch("pin-tab-focus");
    addRow(body, tr("Tab 在钉图间切换焦点"),
           tr("开启后按 Tab 依次点亮一张张钉图（提到最前、边框高亮）；关闭则 Tab 交给系统。"), m_tabFocus, true);
    m_dragBlank = makeSwitch("pin-drag-blank");
    addRow(body, tr("拖动空白处移动窗口"),
           tr("钉图上可以选字时：在文字上拖是选字，在空白处拖是移动窗口。关闭后拖动一律选字，移动要按住 Alt。"),
           m_dragBlank, true);
}

void PinTab::buildSessions(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("会话"), &body, tr("把桌面上的钉图布局跨重启保留下来。")));
    m_saveSession = makeSwitch("pin-save-session");
    addRow(body, tr("退出时保存钉图会话"),
           tr("钉图的布局写进历史数据库的钉图会话表；关闭则什么都不写（隐私选项）。已保存的记录用下面的按钮删除。"),
           m_saveSession, false);
    m_restoreOnStart = makeSwitch("pin-restore-on-start");
    addRow(body, tr("启动时恢复钉图"),
           tr("钉图一张张回到上次的位置；原来的屏幕不在了就挪进可见区域。与控制中心「钉图」页上的开关是同一个。"),
           m_restoreOnStart, true);
    // A stored value outside 1 to 100 is shown as the nearer end, so 0 appears as 1. Turning
    // restoring off altogether is the business of the switch above, not of this number.
    m_restoreLimit = new QSpinBox;
    m_restoreLimit->setRange(1, 100);
    m_restoreLimit->setSuffix(tr(" 张"));
    m_restoreLimit->setMaximumWidth(110);
    ui::setControlId(m_restoreLimit, QStringLiteral("pin-restore-limit"));
    addRow(body, tr("恢复上限"), tr("超过这个数量只恢复「最近的」几张，避免开机瞬间弹出几十个浮窗。"), m_restoreLimit,
           true);
    auto* statLine = new QHBoxLayout;
    statLine->setContentsMargins(0, 6, 0, 0);
    statLine->setSpacing(8);
    m_sessionStat = makeHint();
    ui::setControlId(m_sessionStat, QStringLiteral("pin-session-stat"));
    auto* openPins = new QPushButton(tr("查看钉图"));
    openPins->setObjectName(QStringLiteral("NeutralButton"));
    ui::setControlId(openPins, QStringLiteral("pin-open-pins-page"));
    openPins->setCursor(Qt::PointingHandCursor);
    auto* clearSessions = new QPushButton(tr("清空已保存会话"));
    clearSessions->setObjectName(QStringLiteral("DangerButton"));
    ui::setControlId(clearSessions, QStringLiteral("pin-clear-sessions"));
    clearSessions->setCursor(Qt::PointingHandCursor);
    // The stretch factor gives the text the spare width and pushes both buttons to the right edge.
    statLine->addWidget(m_sessionStat, 1);
    statLine->addWidget(openPins);
    statLine->addWidget(clearSessions);
    body->addLayout(statLine);
    // One signal is connected straight to another: the tab does not open the page itself but
    // leaves that to whoever listens.
    connect(openPins, &QPushButton::clicked, this, &PinTab::pinsPageRequested);
    // Unlike the controls above, this button acts at once after the question and does not wait for
    // write(), so leaving the settings without applying does not bring the records back.
    connect(clearSessions, &QPushButton::clicked, this, [this] {
        const auto answer = TessaryMessageBox::confirm(
            this, tr("Tessary · 清空已保存会话"),
            tr("将删除磁盘库里保存的钉图会话记录。\n桌面上现在开着的钉图不受影响，但下次启动就不会自动回来了。是否继续？"),
            tr("清空记录"), tr("取消"));
        // Any answer other than an explicit yes, closing the box included, leaves the records
        // alone.
        if (answer != TessaryMessageBox::Result::Yes)
            return;
        StorageService::instance().clearPinSessions();
        // Nothing in this tab listens for changes of the saved sessions, so the line would keep
        // the old count without this call.
        refreshSessionStat();
    });
}

// Both switches here are ordinary stored settings. The closing hint is plain text in the card,
// with no control behind it.
void PinTab::buildRecognition(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("识别"), &body, tr("钉图上的两项后台识别。都在本地跑，不联网。")));
    m_autoOcr = makeSwitch("pin-auto-ocr");
    addRow(body, tr("自动本地识字（无感选字）"),
           tr("鼠标第一次进入钉图时在后台跑一次本地 OCR；在你拖过文字之前什么都不画，拖过的文字高亮、松手即复制。"
              "失败时不打扰；关闭则根本不跑 OCR。"),
           m_autoOcr, false);
    m_qrBadge = makeSwitch("pin-qr-badge");
    addRow(body, tr("二维码自动识别角标"),
           tr("图里检测到二维码时，在钉图角落浮一个小角标，点一下复制内容或打开链接。识别走本地 ZXing，不联网；关掉后连扫都不扫。"),
           m_qrBadge, true);
    body->addWidget(makeHint(tr("识别结果不落盘：每张钉图的 OCR 与二维码结果只存在这张窗口的内存里，关掉即消失 —— "
                                "所以没有缓存需要清理，这里也就没有「清除缓存」。")));
}

// Loads the whole page from the configuration and discards edits not yet written, since every
// control is set again. The session line is read afresh as well.
void PinTab::fill()
{
    const ConfigManager& config = ConfigManager::instance();
    loadPercent(m_opacity, config.pinDefaultOpacity());
    selectByData(m_zoom, config.pinDefaultZoom());
    m_rounded->setChecked(config.pinRoundedCorners());
    m_border->setChecked(config.pinBorderVisible());
    // The member must be set before the button is refreshed, because the button's colour, text and
    // accessible name are all derived from it.
    m_borderColor = config.pinBorderColor();
    refreshBorderColorButton();
    // Needed besides the toggled connection: if the switch already has the stored state,
    // setChecked() sends no signal. With a switch that is off and a stored "off", the colour
    // button would otherwise stay enabled.
    m_borderColorButton->setEnabled(m_border->isChecked());
    m_shadow->setChecked(config.pinShadow());
    selectByData(m_position, config.pinDefaultPosition());
    m_onTop->setChecked(config.pinDefaultOnTop());
    m_clickThrough->setChecked(config.pinDefaultClickThrough());
    selectByData(m_doubleClick, config.pinDoubleClickAction());
    loadPercent(m_wheelStep, config.pinWheelZoomStep());
    loadPercent(m_opacityStep, config.pinOpacityStep());
    m_tabFocus->setChecked(config.pinTabSwitchFocus());
    m_dragBlank->setChecked(config.pinDragBlankMoves());
    m_saveSession->setChecked(config.pinSaveSessionOnExit());
    m_restoreOnStart->setChecked(config.pinRestoreOnStart());
    m_restoreLimit->setValue(config.pinRestoreLimit());
    m_autoOcr->setChecked(config.pinAutoOcr());
    m_qrBadge->setChecked(config.pinQrBadge());
    refreshSessionStat();
}

// Stores control by control, and just those that edited() reports. A setting that was changed
// elsewhere in the meantime, such as restoring at start, which has a second switch in the control
// centre, is thus not overwritten by an untouched control here.
bool PinTab::write()
{
    ConfigManager& config = ConfigManager::instance();
    if (edited(m_opacity))
        config.setPinDefaultOpacity(m_opacity->value());
    // Stores the word attached to the entry, not its visible text, so the setting does not depend
    // on the interface language.
    if (edited(m_zoom))
        config.setPinDefaultZoom(m_zoom->currentData().toString());
    if (edited(m_rounded))
        config.setPinRoundedCorners(m_rounded->isChecked());
    if (edited(m_border))
        config.setPinBorderVisible(m_border->isChecked());
    // An invalid colour stands for "none set", which the button shows as the default. The validity
    // test keeps that state from being written as if it were a choice.
    if (m_borderColor.isValid() && editedColor(&m_borderColor))
        config.setPinBorderColor(m_borderColor);
    if (edited(m_shadow))
        config.setPinShadow(m_shadow->isChecked());
    if (edited(m_position))
        config.setPinDefaultPosition(m_position->currentData().toString());
    if (edited(m_onTop))
        config.setPinDefaultOnTop(m_onTop->isChecked());
    if (edited(m_clickThrough))
        config.setPinDefaultClickThrough(m_clickThrough->isChecked());
    if (edited(m_doubleClick))
        config.setPinDoubleClickAction(m_doubleClick->currentData().toString());
    if (edited(m_wheelStep))
        config.setPinWheelZoomStep(m_wheelStep->value());
    if (edited(m_opacityStep))
        config.setPinOpacityStep(m_opacityStep->value());
    if (edited(m_tabFocus))
        config.setPinTabSwitchFocus(m_tabFocus->isChecked());
    if (edited(m_dragBlank))
        config.setPinDragBlankMoves(m_dragBlank->isChecked());
    if (edited(m_saveSession))
        config.setPinSaveSessionOnExit(m_saveSession->isChecked());
    if (edited(m_restoreOnStart))
        config.setPinRestoreOnStart(m_restoreOnStart->isChecked());
    if (edited(m_restoreLimit))
        config.setPinRestoreLimit(m_restoreLimit->value());
    if (edited(m_autoOcr))
        config.setPinAutoOcr(m_autoOcr->isChecked());
    if (edited(m_qrBadge))
        config.setPinQrBadge(m_qrBadge->isChecked());
    // No input on this page is refused, as the sliders, lists and ranges admit only values that
    // can be stored.
    return true;
}

void PinTab::refreshBorderColorButton()
{
    // The method is public and also serves as the colour callback, so it can be called before
    // buildLook() has made the button.
    if (!m_borderColorButton)
        return;  // a tab still being built; its look card shows the colour as it is made
    // The default is used for display alone. The member keeps its invalid state, so showing the
    // default does not turn it into an edit.
    const QColor color = m_borderColor.isValid() ? m_borderColor : defaultPinBorderColor();
    // Weighs the channels, each 0 to 1, by how bright they look, to pick a text colour that stands
    // out. White gives 1.0, pure yellow 0.2126 + 0.7152 = 0.9278 and pure red 0.2126, so the first
    // two take the SurfaceCanvas colour and red takes TextPrimary.
    const double lum = 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
    const QColor text = ui::c(lum > 0.5 ? ui::Role::SurfaceCanvas : ui::Role::TextPrimary);
    // The style sheet is built anew each time because the colour is part of it. HexRgb leaves out
    // any transparency, so the button shows the solid colour. The outline is black at alpha 38 of
    // 255, about 15 percent.
    m_borderColorButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 4px; "
                       "padding: 4px 8px; }")
            .arg(color.name(QColor::HexRgb).toLower(), text.name(QColor::HexRgb).toLower(),
                 ui::rgba(QColor(0, 0, 0, 38))));
    const QString name = color.name(QColor::HexRgb).toUpper();
    m_borderColorButton->setText(name);
    // The colour is spoken as well as shown, so the accessible name must be renewed with the
    // visible code.
    m_borderColorButton->setAccessibleName(tr("钉图边框颜色 %1").arg(name));
}

// Reads count and time from the store on each call and keeps no copy. Call it again after anything
// here that changes the saved sessions.
void PinTab::refreshSessionStat()
{
    const StorageService::PinSessionStats stats = StorageService::instance().pinSessionStats();
    if (stats.count <= 0) {
        m_sessionStat->setText(tr("当前没有已保存的会话"));
        return;
    }
    // A missing or unreadable time does not hide the count; a translated "unknown" takes its
    // place.
    const QString when = stats.lastUpdated.isValid()
                             ? QLocale().toString(stats.lastUpdated, QStringLiteral("yyyy-MM-dd HH:mm"))
                             : tr("（时间未知）");
    // tr() fills in the count for "%n" and picks the plural form first, then arg() inserts the
    // time for "%1".
    m_sessionStat->setText(tr("当前已保存会话：%n 张 · 上次写入 %1", nullptr, stats.count).arg(when));
}

}  // namespace tessary
