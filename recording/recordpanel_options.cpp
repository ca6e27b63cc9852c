// The recording page's start card (scope, format, sound rows) and options
// card, their connections, the device note and the platform facts.

#include "recording/recordpanel.h"

#include "ui/banner.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/formrow.h"
#include "ui/halvesrow.h"
#include "ui/iconfactory.h"
#include "ui/levelmeter.h"
#include "ui/switch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The object name is what a style sheet selects by, so several boxes may share one, as the three
// "RecCombo" boxes do. The accessible name tells them apart for a screen reader.
QComboBox* makeCombo(const char* name, const QString& accessible, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(accessible);
    return box;
}

// Used for the device note and the trim note, which therefore share one style name. Plain text
// format keeps a device name with angle brackets from being read as markup.
QLabel* wrappedNote(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("RecDeviceHint"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Creates the controls without choosing values or connecting them; connectControls() has to follow
// once the options card exists too.
QWidget* RecordPanel::buildStartCard()
{
    auto* card = new ui::Card(this);
    // The start box beside the settings, or under them where the page is
    // too narrow for both (the hub at its narrowest, a longer language).
    auto* holder = new QWidget(card);
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight, holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    card->body()->addWidget(holder);

    auto* settings = new QVBoxLayout;
    settings->setSpacing(0);
    // The settings column takes all spare width (stretch 1), while the start box line is added
    // with stretch 0 and keeps to its own.
    row->addLayout(settings, 1);

    auto* scopeRow = new ui::FormRow(
        tr("录制范围"),
        tr("区域录制不限时长，录到你手动停为止。「全屏」直接录光标所在那一块屏，不弹取景框；「窗口」先选一个窗口，录它当时所在的矩形。"),
        card);
    scopeRow->setDivider(false);
    m_scope = new ui::Segment(card);
    // The items follow the values of Scope: 0 Region, 1 FullScreen, 2 Window. A new item in
    // between would shift the indexes against the enum.
    m_scope->addItem(tr("选区域"), IconFactory::Kind::Square, "rec.scope.region");
    m_scope->addItem(tr("全屏"), IconFactory::Kind::Monitor, "rec.scope.screen");
    m_scope->addItem(tr("窗口"), IconFactory::Kind::Restore, "rec.scope.window");
    scopeRow->addControl(m_scope);
    settings->addWidget(scopeRow);

    // The hint is empty here because it depends on what the platform supports;
    // refreshPlatformTexts() fills it through m_formatRow. The other rows built with an empty
    // QString() and kept in a member work the same way, except the device row, which has its note
    // below instead.
    auto* formatRow = m_formatRow = new ui::FormRow(tr("输出格式"), QString(), card);
    m_format = new ui::Segment(card);
    m_format->addItem(tr("GIF"), std::nullopt, "rec.format.gif");
    // MP4 has to stay at index 1, where setMp4Supported() looks it up to enable or disable it.
    m_format->addItem(tr("MP4(H.264)"), std::nullopt, "rec.format.mp4");
    formatRow->addControl(m_format);
    settings->addWidget(formatRow);

    auto* audioRow = m_audioRow = new ui::FormRow(tr("音频"), QString(), card);
    m_audio = makeCombo("RecAudioCombo", tr("录制音频来源"), card);
    // The second argument is the untranslated key, in the form Options::audio holds it ("both" is
    // its default). The visible text may change with the language, the key may not.
    m_audio->addItem(tr("系统声音 + 麦克风（两路混音）"), QStringLiteral("both"));
    m_audio->addItem(tr("仅系统声音"), QStringLiteral("system"));
    m_audio->addItem(tr("仅麦克风"), QStringLiteral("mic"));
    m_audio->addItem(tr("不录声音"), QStringLiteral("none"));
    audioRow->addControl(m_audio);
    // In place of the sources where this build records no sound.
    m_audioOff = new QLabel(tr("无声"), card);
    m_audioOff->setObjectName(QStringLiteral("RecAudioOff"));
    m_audioOff->hide();
    audioRow->addControl(m_audioOff);
    settings->addWidget(audioRow);

    auto* deviceRow = m_deviceRow = new ui::FormRow(tr("输入设备"), QString(), card);
    m_meter = new ui::LevelMeter(card);
    m_meter->setToolTip(tr("当前输入电平 —— 进到这一页就开始试麦，离开立即停止采集"));
    deviceRow->addControl(m_meter);
    m_reEnumerate = new ui::Button(tr("重新枚举"), ui::Button::Variant::Default, card);
    m_reEnumerate->setSizeVariant(ui::Button::SizeVariant::Small);
    m_reEnumerate->setLeadingIcon(IconFactory::Kind::Refresh);
    m_reEnumerate->setAccessibleName(tr("重新枚举音频设备"));
    m_reEnumerate->setToolTip(tr("重新问一次系统：现在有哪些输入/输出设备、默认是哪个"));
    deviceRow->addControl(m_reEnumerate);
    settings->addWidget(deviceRow);
    // Stays empty until setAudioDevices() writes the device names into it.
    m_deviceNote = wrappedNote(card);
    settings->addWidget(m_deviceNote);

    auto* gainRow = m_gainRow = new ui::FormRow(
        tr("录音增益"),
        tr("默认自动即可 —— 外置麦克风的默认电平常低到听不见。要确定性的结果就选自定义，直接填 dB；抬到削波会在电平表上亮黄格。"),
        card);
    m_gainMode = new ui::Segment(card);
    m_gainMode->addItem(tr("关"), std::nullopt, "rec.gain.off");
    m_gainMode->addItem(tr("自动"), std::nullopt, "rec.gain.auto");
    // syncGainEditable() recognises the manual mode by its index 2, so the order of these three
    // items matters.
    m_gainMode->addItem(tr("自定义"), std::nullopt, "rec.gain.manual");
    gainRow->addControl(m_gainMode);
    m_gainEdit = new QLineEdit(card);
    m_gainEdit->setObjectName(QStringLiteral("RecGainEdit"));
    m_gainEdit->setAccessibleName(tr("自定义录音增益 dB"));
    // Whole numbers from -30 to 40. With a validator set, QLineEdit sends editingFinished only for
    // acceptable input, so an empty field or a lone minus sign does not trigger pushOptions().
    m_gainEdit->setValidator(new QIntValidator(-30, 40, m_gainEdit));
    m_gainEdit->setPlaceholderText(QStringLiteral("+12"));
    gainRow->addControl(m_gainEdit);
    auto* unit = new QLabel(QStringLiteral("dB"), card);
    unit->setObjectName(QStringLiteral("RecUnit"));
    gainRow->addControl(unit);
    settings->addWidget(gainRow);

    // Centred in a line of its own, so that under the settings its wrapped
    // hint is measured at the box's own width, not the card's.
    auto* boxLine = new QWidget(holder);
    auto* centred = new QHBoxLayout(boxLine);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    centred->addWidget(buildStartBox());
    centred->addStretch(1);
    row->addWidget(boxLine, 0);
    ui::besideOrUnder(holder, row, Qt::Alignment());
    return card;
}

// Builds the second card and then fills the platform-dependent hints of both cards, so it belongs
// after buildStartCard().
QWidget* RecordPanel::buildOptionsCard()
{
    auto* card = new ui::Card(this);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* title = new QLabel(tr("录制选项"), card);
    title->setObjectName(QStringLiteral("TvCardTitle"));
    auto* sub = new QLabel(tr("这些参数会直接画进成片 —— 录之前就该看得见"), card);
    sub->setObjectName(QStringLiteral("TvCardSub"));
    m_restore = new ui::Button(tr("恢复默认"), ui::Button::Variant::Ghost, card);
    m_restore->setSizeVariant(ui::Button::SizeVariant::Small);
    m_restore->setLeadingIcon(IconFactory::Kind::Undo);
    m_restore->setAccessibleName(tr("把录制选项恢复为出厂默认"));
    // Long in English: the line wraps beside the title rather than widen the page.
    sub->setWordWrap(true);
    head->addWidget(title);
    head->addWidget(sub, 1);
    head->addWidget(m_restore);
    card->body()->addLayout(head);

    m_banner = new ui::Banner(ui::Banner::Kind::Warning, card);
    m_banner->setIcon(IconFactory::Kind::Eye);
    // The title speaks of the two items below, so the click and key rows must stay directly under
    // the banner.
    m_banner->setTitle(tr("下面两项会把你的操作画进成片"));
    m_banner->setText(
        tr("点击波纹暴露你点在了哪里；按键提示把你按下的键逐个渲染进画面，而且它扫的是全键盘、不区分你当时在哪个窗口打字。录登录、录后台、录带密码的界面之前，先看一眼这里 —— 关掉之后连采集这一步都不会发生。"));
    card->body()->addWidget(m_banner);

    auto* clicksRow = m_clicksRow = new ui::FormRow(tr("点击波纹"), QString(), card);
    clicksRow->setDivider(false);
    m_showClicks = new ui::Switch(card);
    m_showClicks->setAccessibleName(tr("点击波纹"));
    clicksRow->addControl(m_showClicks);
    card->body()->addWidget(clicksRow);

    auto* keysRow = m_keysRow = new ui::FormRow(tr("按键可视化"), QString(), card);
    m_showKeys = new ui::Switch(card);
    m_showKeys->setAccessibleName(tr("按键可视化"));
    keysRow->addControl(m_showKeys);
    card->body()->addWidget(keysRow);

    // This desktop cannot keep a window out of screen grabs, so the texts
    // promise no exclusion: only moving the bar away works here.
    auto* barRow = new ui::FormRow(
        tr("控制条防自录"),
        tr("录制控制条优先挪出录制区。系统级排除在这个桌面平台上不起作用：躲不开的时候（全屏录制）控制条会被录进成片。"),
        card);
    m_barMode = new ui::Segment(card);
    m_barMode->addItem(tr("先挪开"), std::nullopt, "rec.bar.auto");
    m_barMode->addItem(tr("系统级排除"), std::nullopt, "rec.bar.always");
    m_barMode->addItem(tr("不处理"), std::nullopt, "rec.bar.off");
    // The tooltips are attached by index and must keep the order of the items added above.
    m_barMode->itemAt(0)->setToolTip(
        tr("推荐。区域录制时把控制条挪到录制区外（基本都躲得开）；躲不开时（全屏录制）控制条会被录进成片。"));
    m_barMode->itemAt(1)->setToolTip(
        tr("一律请求系统级排除。这个桌面平台不支持把窗口排除在抓屏之外，所以这一档在这里和「不处理」效果一样：全屏录制时控制条会被录进成片。"));
    m_barMode->itemAt(2)->setToolTip(tr("从不挂。远程一定看得见；代价是全屏录制时它会被录进成片。"));
    barRow->addControl(m_barMode);
    card->body()->addWidget(barRow);

    auto* fpsRow = m_fpsRow = new ui::FormRow(tr("帧率"), QString(), card);
    m_fps = makeCombo("RecCombo", tr("录制帧率"), card);
    // The value 0 means that the rate follows the format, as in the default of Options::fps. This
    // entry must stay first, because setMp4Supported() and setFormatDefaultFps() rewrite the text
    // of item 0.
    m_fps->addItem(tr("跟随格式"), 0);
    for (int f : {10, 15, 24, 30})
        m_fps->addItem(tr("%1 fps").arg(f), f);
    fpsRow->addControl(m_fps);
    card->body()->addWidget(fpsRow);

    auto* widthRow = m_widthRow = new ui::FormRow(tr("GIF 最大宽度"), QString(), card);
    m_gifWidth = makeCombo("RecCombo", tr("GIF 最大宽度"), card);
    // Here 0 stands for no limit, matching the default of Options::gifMaxWidth.
    m_gifWidth->addItem(tr("不限制（原画质）"), 0);
    for (int w : {640, 800, 1024, 1280})
        m_gifWidth->addItem(tr("%1 px").arg(w), w);
    widthRow->addControl(m_gifWidth);
    card->body()->addWidget(widthRow);

    auto* trimRow = m_trimRow = new ui::FormRow(tr("停止后打开剪辑"), QString(), card);
    m_openTrim = new ui::Switch(card);
    m_openTrim->setAccessibleName(tr("停止后打开剪辑"));
    trimRow->addControl(m_openTrim);
    card->body()->addWidget(trimRow);
    // Its text and visibility are set by setVideoTrimSupported().
    m_trimNote = wrappedNote(card);
    card->body()->addWidget(m_trimNote);

    auto* afterRow = new ui::FormRow(
        tr("录完自动做什么"),
        tr("成片一律进历史库（在历史页按「录屏」类型筛得出来）—— 这一项管的是「要不要打扰你」，不是「要不要留存」。"),
        card);
    m_afterAction = makeCombo("RecCombo", tr("录完自动做什么"), card);
    m_afterAction->addItem(tr("复制文件并弹通知"), QStringLiteral("copy"));
    m_afterAction->addItem(tr("打开所在文件夹"), QStringLiteral("folder"));
    m_afterAction->addItem(tr("直接用播放器打开"), QStringLiteral("open"));
    m_afterAction->addItem(tr("什么都不做"), QStringLiteral("none"));
    afterRow->addControl(m_afterAction);
    card->body()->addWidget(afterRow);
    // Has to come after the rows are created, since rows that are still null get no hint.
    refreshPlatformTexts();
    return card;
}

// Needs the controls of both cards to exist. Changes to the option controls lead to pushOptions(),
// while the two buttons at the end only pass a request to the owner.
void RecordPanel::connectControls()
{
    for (ui::Segment* s : {m_scope, m_format, m_barMode})
        connect(s, &ui::Segment::currentIndexChanged, this, [this] { pushOptions(); });
    // The gain field is enabled or disabled first, so it already fits the new mode when the
    // options are pushed.
    connect(m_gainMode, &ui::Segment::currentIndexChanged, this, [this] {
        syncGainEditable();
        pushOptions();
    });
    // Waits for Enter or loss of focus instead of following each keystroke: typing 12 pushes 12
    // once, not 1 and then 12.
    connect(m_gainEdit, &QLineEdit::editingFinished, this, [this] { pushOptions(); });
    // The sound source also bears on the input test, so syncMonitor() runs after the new choice
    // has been pushed.
    connect(m_audio, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        pushOptions();
        syncMonitor();
    });
    for (QComboBox* box : {m_fps, m_gifWidth, m_afterAction})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { pushOptions(); });
    // toggled also fires when code calls setChecked(), not just on a click. Code that only changes
    // what a switch shows must block its signals, as setInputEffectsSupported() does.
    for (ui::Switch* sw : {m_showClicks, m_showKeys, m_openTrim})
        connect(sw, &QPushButton::toggled, this, [this] { pushOptions(); });
    connect(m_reEnumerate, &QPushButton::clicked, this, [this] { Q_EMIT reEnumerateDevicesRequested(); });
    // Resets nothing here; the controls change when the owner answers with new options.
    connect(m_restore, &QPushButton::clicked, this, [this] { Q_EMIT restoreDefaultsRequested(); });
}

// The field accepts input only in manual mode. Its text is left alone in the other modes, so a
// number typed earlier is still there on return.
void RecordPanel::syncGainEditable()
{
    if (!m_gainEdit)
        return;
    const bool manual = m_gainMode && m_gainMode->currentIndex() == 2;
    m_gainEdit->setEnabled(manual);
    m_gainEdit->setToolTip(manual ? tr("填 dB，如 12 表示抬高 12 dB") : tr("选「自定义」后可填"));
}

// Keeps the devices and rebuilds the whole note, one part for system sound and one for the
// microphone.
void RecordPanel::setAudioDevices(const AudioDevices& devices)
{
    m_devices = devices;
    auto part = [this](const QString& label, const QString& name, int count) {
        // The count selects the wording. With 0 the device is reported as not found, whatever the
        // name says; a negative count, the default, means unknown and shows the name alone; "USB
        // Mic" with 2 shows the name and a total of 2.
        if (count == 0)
            return tr("%1：没有找到设备").arg(label);
        const QString shown = name.isEmpty() ? tr("（读不到设备名）") : name;
        if (count < 0)
            return QStringLiteral("%1:%2").arg(label, shown);
        return tr("%1:%2（共 %3 台）").arg(label, shown).arg(count);
    };
    const QString note = tr("跟随系统默认设备，在系统声音设置里改 —— %1　·　%2")
                             .arg(part(tr("系统"), devices.systemDefault, devices.systemCount),
                                  part(tr("麦克风"), devices.micDefault, devices.micCount));
    if (m_deviceNote)
        m_deviceNote->setText(note);
}

QString RecordPanel::deviceNoteText() const { return m_deviceNote ? m_deviceNote->text() : QString(); }
QString RecordPanel::trimNoteText() const { return m_trimNote ? m_trimNote->text() : QString(); }
// isHidden() reports the note's own flag, so the answer is the same while the page itself is not
// on screen. Before the note exists the result is false.
bool RecordPanel::trimNoteHidden() const { return m_trimNote && m_trimNote->isHidden(); }

// Changes what can be picked, not what is picked: neither the current format nor m_options is
// touched. Works before the controls are built, as each pointer is checked.
void RecordPanel::setMp4Supported(bool ok)
{
    m_mp4Supported = ok;
    if (QPushButton* mp4 = m_format ? m_format->itemAt(1) : nullptr) {
        mp4->setEnabled(ok);
        mp4->setToolTip(ok ? QString() : tr("本平台还不支持 MP4 录制，只能录 GIF"));
    }
    // setFormatDefaultFps() may already have put an MP4 rate into this entry. The GIF rate kept
    // from that call lets the text be rewritten without it; with 10 it names GIF 10 only.
    if (m_fps && !ok && m_gifDefaultFps > 0)
        m_fps->setItemText(0, tr("跟随格式（GIF %1）").arg(m_gifDefaultFps));
    refreshPlatformTexts();
}

// Swaps the source list for the "no sound" label and shows or hides the device row, its note and
// the gain row together.
void RecordPanel::setAudioSupported(bool ok)
{
    m_audioSupported = ok;
    // Hidden, the list still holds the stored choice, so nothing is rewritten.
    if (m_audio)
        m_audio->setVisible(ok);
    if (m_audioOff)
        m_audioOff->setVisible(!ok);
    // The casts give the list one element type, since a QLabel and a FormRow pointer would not
    // deduce to a common one.
    for (QWidget* w : {static_cast<QWidget*>(m_deviceRow), static_cast<QWidget*>(m_deviceNote),
                       static_cast<QWidget*>(m_gainRow)}) {
        if (w)
            w->setVisible(ok);
    }
    refreshPlatformTexts();
    // Support for sound has just changed, so the input test is brought in line with it.
    syncMonitor();
}

// Sets all the hints on each call, so it can be repeated freely. The setters for MP4, sound and
// input effects call it after storing their flag, which the table reads.
void RecordPanel::refreshPlatformTexts()
{
    // Built anew on each call because it copies the row pointers and flags as they are now; a
    // static table would keep those of the first call.
    const struct {
        ui::FormRow* row;
        bool supported;
        QString withIt;
        QString without;
    } hints[] = {
        {m_formatRow, m_mp4Supported, tr("GIF 走 gifski 合成，画质好、体积大，聊天窗里粘上去会动；MP4 用 H.264 边录边编，停止即完成，能带声音。"),
         tr("GIF 走 gifski 合成，画质好、体积大，聊天窗里粘上去会动。MP4 在这个平台上录不了（没有 H.264 编码），所以只出 GIF。")},
        {m_audioRow, m_audioSupported, tr("两路混音会把系统声音和麦克风分别采集后再合成，不依赖「立体声混音」设备。⚠ 只有 MP4 装得下音轨，GIF 一律无声。"),
         tr("这个版本录不了声音：GIF 没有音轨，这个平台也不能采集系统声音或麦克风，所以没有声源、电平表和录音增益可选。")},
        {m_fpsRow, m_mp4Supported, tr("此前只能改代码常量。GIF 每帧都是独立位图，10 fps 是画质与体积的平衡点；MP4 有帧间压缩，30 fps 的体积增幅远小于 3 倍。"),
         tr("GIF 每帧都是独立位图，10 fps 是画质与体积的平衡点；帧率翻倍，体积也差不多翻倍。")},
        {m_widthRow, m_mp4Supported, tr("超过这个物理像素宽度就等比降采样。仅影响 GIF,MP4 不受此项限制。2K 屏上录一段 30 秒全屏 GIF 不降采样能到 40 MB 以上。"),
         tr("超过这个物理像素宽度就等比降采样。2K 屏上录一段 30 秒全屏 GIF 不降采样能到 40 MB 以上。")},
        {m_clicksRow, m_inputEffectsSupported,
         tr("每次鼠标左键点击，在落点画一圈红色衰减圆环。做教程很好用；但它同时暴露了你点在哪里 —— 录制表单时能顺着圆环看出输入顺序。"),
         clicksUnavailableText()},
        {m_keysRow, m_inputEffectsSupported,
         tr("在录制区域底部居中显示刚按下的键（含 Ctrl / Alt / Shift 组合）。录密码、录验证码、录任何输入框内容时务必关掉 —— 逐键都会显示出来。"),
         keysUnavailableText()},
        {m_trimRow, m_mp4Supported, tr("GIF 录完先落 PNG 帧序列，停止时弹裁剪框，可掐头去尾、可留多段再合成；MP4 走帧精确重编码切割。关掉则停止即出成片，不再打断。"),
         tr("GIF 录完先落 PNG 帧序列，停止时弹裁剪框，可掐头去尾、可留多段再合成。关掉则停止即出成片，不再打断。")},
    };
    // A row not built yet is skipped; the call at the end of buildOptionsCard() catches up on it.
    for (const auto& h : hints) {
        if (h.row)
            h.row->setHint(h.supported ? h.withIt : h.without);
    }
}

QString RecordPanel::clicksUnavailableText()
{
    return tr("这个桌面平台上录屏收不到你的鼠标点击（没有全局输入钩子），画不出点击波纹，所以这一项关着、开不了。");
}

QString RecordPanel::keysUnavailableText()
{
    return tr("这个桌面平台上录屏收不到你按下的键（没有全局输入钩子），画不出按键提示，所以这一项关着、开不了。");
}

// Changes only what the switches show. With showClicks stored as true, false here turns the switch
// off and disables it, and a later true turns it on again from m_options.
void RecordPanel::setInputEffectsSupported(bool ok)
{
    m_inputEffectsSupported = ok;
    for (ui::Switch* sw : {m_showClicks, m_showKeys}) {
        if (!sw)
            continue;
        sw->setEnabled(ok);
        // Without the blocker, setChecked() would emit toggled and run pushOptions(), as if the
        // user had made the choice. It is released at the end of each pass of the loop.
        const QSignalBlocker block(sw);
        sw->setChecked(ok && (sw == m_showClicks ? m_options.showClicks : m_options.showKeys));
    }
    // Its warning is about what the two switches draw into the recording.
    if (m_banner)
        m_banner->setVisible(ok);
    refreshPlatformTexts();
}

void RecordPanel::setVideoTrimSupported(bool ok)
{
    // The switch also governs the trim dialog over a GIF's frames, which works
    // without video trimming; so it stays usable and the note says what the
    // switch does here.
    m_trimSupported = ok;
    if (m_trimNote) {
        m_trimNote->setText(ok ? QString()
                               : tr("本平台不能裁剪视频文件，这一项只管 GIF：装了 gifski 时停止后弹裁剪框，没有 gifski 就直接出成片。"));
        // The note is hidden as well as emptied, so no blank line is left under the row.
        m_trimNote->setHidden(ok);
    }
}

// Only the GIF rate is kept, for setMp4Supported() to use later. The text changes only when both
// rates are positive: 10 and 30 give "GIF 10 / MP4 30", or just "GIF 10" without MP4. The entry's
// value stays 0, so the stored option is unaffected.
void RecordPanel::setFormatDefaultFps(int gifFps, int mp4Fps)
{
    m_gifDefaultFps = gifFps;
    if (m_fps && gifFps > 0 && mp4Fps > 0)
        m_fps->setItemText(0, m_mp4Supported ? tr("跟随格式（GIF %1 / MP4 %2）").arg(gifFps).arg(mp4Fps)
                                             : tr("跟随格式（GIF %1）").arg(gifFps));
}

}  // namespace tessary
