/*
 * Builds three settings cards whose controls load from and save to the ConfigManager singleton. A
 * constructor creates the controls and wires their live updates, fill() loads the stored values,
 * and write() stores those the caller's EditBaseline reports as edited, so fill() has to run
 * before the baseline is taken. The upload card rebuilds its sample link from the unsaved fields
 * as the user types. The recognition card also follows the OcrEngineInstaller singleton, whose
 * state and signals decide which buttons, status text and progress bar are shown.
 */
#include "settings/capturecards.h"

#include "core/configmanager.h"
#include "core/displayformats.h"
#include "core/pathdisplay.h"
#include "history/s3uploader.h"
#include "ocr/localocrengine.h"
#include "ocr/ocrengineinstaller.h"
#include "recording/mediaplatform.h"
#include "recording/recordpanel.h"
#include "settings/editbaseline.h"
#include "settings/settingsbuilders.h"
#include "ui/banner.h"
#include "ui/controlid.h"
#include "ui/floatingnotice.h"
#include "ui/formrow.h"
#include "ui/iconfactory.h"
#include "ui/messagebox.h"
#include "ui/switch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Stands in for an uploaded file's name in the link preview; nothing is uploaded or looked up
// under it.
constexpr char kSampleObjectName[] = "Tessary_2026-08-21.png";

// Labels go in column 0 and controls in column 1. The empty column 2 takes the spare width, so the
// controls keep their own size instead of stretching across the card. With minColumn false the
// label column is as wide as its longest label.
QGridLayout* cardGrid(int hSpacing = 16, int vSpacing = 12, bool minColumn = true)
{
    auto* grid = new QGridLayout;
    if (minColumn)
        reserveLabelColumn(grid);
    grid->setColumnStretch(2, 1);
    grid->setHorizontalSpacing(hSpacing);
    grid->setVerticalSpacing(vSpacing);
    return grid;
}

}  // namespace

// Upload ---------------------------------------------------------------------

UploadCard::UploadCard(QWidget* parent) : QFrame(parent)
{
    QVBoxLayout* body = setUpCard(this, tr("分享 · 上传"));
    m_enabled = new QCheckBox(tr("启用上传到 S3 兼容存储"));
    m_enabled->setObjectName(QStringLiteral("RowCheck"));
    ui::setControlId(m_enabled, QStringLiteral("s3-enabled"));
    body->addWidget(makeCheckRow(m_enabled,
                                 tr("AWS S3、MinIO、阿里云 OSS、Cloudflare R2 等 S3 兼容存储都行。图片直接传到你自己的存储，"
                                    "Tessary 不中转、不留副本。")));

    m_form = new QWidget;
    auto* grid = new QGridLayout(m_form);
    grid->setContentsMargins(0, 8, 0, 0);
    reserveLabelColumn(grid);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    int row = 0;
    // Adds one labelled field and moves on to the next grid row. It captures row by reference, so
    // the calls below decide the order on screen. A field with a hint shares its cell with the
    // hint underneath; one without goes into the grid directly.
    auto addField = [&](const QString& label, QLineEdit* edit, const char* name, const QString& placeholder,
                        const QString& hint) {
        ui::setControlId(edit, QLatin1String(name));
        nameByRow(edit, label, hint);
        if (!placeholder.isEmpty())
            edit->setPlaceholderText(placeholder);
        // Top alignment keeps the label beside the field itself where a hint makes the cell
        // taller.
        grid->addWidget(makeFormLabel(label), row, 0, Qt::AlignTop);
        if (hint.isEmpty()) {
            grid->addWidget(edit, row, 1);
        } else {
            auto* cell = new QVBoxLayout;
            cell->setSpacing(2);
            cell->addWidget(edit);
            cell->addWidget(makeHint(hint));
            grid->addLayout(cell, row, 1);
        }
        ++row;
    };
    m_endpoint = new QLineEdit;
    m_endpoint->setMinimumWidth(340);
    addField(QStringLiteral("Endpoint"), m_endpoint, "s3-endpoint", QStringLiteral("s3.eu-central-1.amazonaws.com"),
             tr("只填域名，不要带 https:// 和桶名"));
    m_bucket = new QLineEdit;
    addField(QStringLiteral("Bucket"), m_bucket, "s3-bucket", {}, {});
    m_region = new QLineEdit;
    addField(QStringLiteral("Region"), m_region, "s3-region", QStringLiteral("us-east-1"),
             tr("Cloudflare R2 填 auto；填错了区域，服务端常常报成「桶不存在」。"));
    m_accessKey = new QLineEdit;
    addField(QStringLiteral("Access Key"), m_accessKey, "s3-access-key", {}, {});
    m_secret = new QLineEdit;
    m_secret->setEchoMode(QLineEdit::Password);
    addField(QStringLiteral("Secret Key"), m_secret, "s3-secret-key", {},
             tr("经系统密钥库加密后存本机，不写进 config.ini"));
    m_prefix = new QLineEdit;
    addField(tr("路径前缀"), m_prefix, "s3-prefix", QStringLiteral("shots/"), tr("可空。写不写斜杠都行"));
    m_publicBase = new QLineEdit;
    addField(tr("公开域名"), m_publicBase, "s3-public-base-url", QStringLiteral("https://cdn.example.com"),
             tr("留空则用 endpoint 拼链接 —— 那样会暴露桶名"));
    m_pathStyle = new QCheckBox(tr("Path-style 寻址（MinIO 等自建服务需要）"));
    ui::setControlId(m_pathStyle, QStringLiteral("s3-path-style"));
    // The rows below go on from the counter addField left behind: the seven fields took rows 0 to
    // 6, so the two check boxes land in rows 7 and 8 and the preview in row 9, each across both
    // columns.
    grid->addWidget(m_pathStyle, row++, 0, 1, 2);
    m_useHttps = new QCheckBox(tr("使用 HTTPS"));
    ui::setControlId(m_useHttps, QStringLiteral("s3-use-https"));
    m_useHttps->setToolTip(tr("公网上的存储必须开着。只有本机或内网的服务（比如本机上的 MinIO）才可以关；"
                              "关掉后密钥签名和图片都以明文在网络上传输。"));
    grid->addWidget(m_useHttps, row++, 0, 1, 2);
    m_preview = makeHint({}, false);
    ui::setControlId(m_preview, QStringLiteral("s3-preview"));
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(m_preview, row++, 0, 1, 2);
    body->addWidget(m_form);
    // The check box starts unchecked and toggled fires only on a change, so the matching hidden
    // state has to be set by hand here.
    m_form->setVisible(false);

    // The signal goes out after the form has followed the switch. The capture tab listens to it to
    // add or drop the upload line in its flow summary.
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_form->setVisible(on);
        Q_EMIT uploadsToggled(on);
    });
    // Region, access key and secret are left out because refreshPreview() does not read them.
    for (QLineEdit* e : {m_endpoint, m_bucket, m_prefix, m_publicBase})
        connect(e, &QLineEdit::textChanged, this, &UploadCard::refreshPreview);
    for (QCheckBox* b : {m_pathStyle, m_useHttps})
        connect(b, &QCheckBox::toggled, this, &UploadCard::refreshPreview);
    refreshPreview();
}

// The length is fixed, so the mask tells nothing about how long the stored secret is. fill() shows
// this string and write() compares against it, so both must get it from here; a different mask in
// one place would be stored as if it were a secret.
QString UploadCard::secretMask()
{
    return QString(8, QChar(0x2022));
}

bool UploadCard::uploadsOn() const
{
    return m_enabled->isChecked();
}

// Works from what is typed, not from what is stored, so the user sees the effect of a change
// before applying it. The link is built by S3Uploader::publicUrlFor() from a temporary config that
// carries no region or keys.
void UploadCard::refreshPreview()
{
    S3Config cfg;
    cfg.endpoint = m_endpoint->text().trimmed();
    cfg.bucket = m_bucket->text().trimmed();
    cfg.prefix = m_prefix->text().trimmed();
    cfg.publicBaseUrl = m_publicBase->text().trimmed();
    cfg.pathStyle = m_pathStyle->isChecked();
    cfg.useHttps = m_useHttps->isChecked();
    // Without both an endpoint and a bucket, a text saying which fields to fill in takes the place
    // of the link.
    if (cfg.endpoint.isEmpty() || cfg.bucket.isEmpty()) {
        m_preview->setText(tr("填完 Endpoint 和 Bucket 后这里会显示链接预览"));
        return;
    }
    m_preview->setText(tr("链接会长这样：%1").arg(S3Uploader::publicUrlFor(cfg, QLatin1String(kSampleObjectName))));
}

void UploadCard::fill()
{
    const ConfigManager& config = ConfigManager::instance();
    m_enabled->setChecked(config.s3Enabled());
    // Set directly as well as through the toggled handler, because setChecked() emits nothing when
    // the stored value equals the current one.
    m_form->setVisible(m_enabled->isChecked());
    m_endpoint->setText(config.s3Endpoint());
    m_bucket->setText(config.s3Bucket());
    m_region->setText(config.s3Region());
    m_prefix->setText(config.s3Prefix());
    m_publicBase->setText(config.s3PublicBaseUrl());
    m_accessKey->setText(config.s3AccessKeyId());
    // The stored secret never goes back into a field: a mask stands for it.
    m_secret->setText(config.s3SecretKey().isEmpty() ? QString() : secretMask());
    m_pathStyle->setChecked(config.s3PathStyle());
    m_useHttps->setChecked(config.s3UseHttps());
    // The setters above may already have rebuilt the preview with half of the values loaded; this
    // call runs with all of them in place.
    refreshPreview();
}

// Stores just the controls the baseline reports as edited. A setting changed from elsewhere while
// the page was open is thus not overwritten by the old value in an untouched field.
void UploadCard::write(const EditBaseline& baseline)
{
    ConfigManager& config = ConfigManager::instance();
    auto edited = [&baseline](const QWidget* w) { return baseline.edited(w); };
    if (edited(m_enabled))
        config.setS3Enabled(m_enabled->isChecked());
    if (edited(m_endpoint))
        config.setS3Endpoint(m_endpoint->text());
    if (edited(m_bucket))
        config.setS3Bucket(m_bucket->text());
    if (edited(m_region))
        config.setS3Region(m_region->text());
    if (edited(m_prefix))
        config.setS3Prefix(m_prefix->text());
    if (edited(m_publicBase))
        config.setS3PublicBaseUrl(m_publicBase->text());
    if (edited(m_accessKey))
        config.setS3AccessKeyId(m_accessKey->text());
    if (edited(m_pathStyle))
        config.setS3PathStyle(m_pathStyle->isChecked());
    if (edited(m_useHttps))
        config.setS3UseHttps(m_useHttps->isChecked());
    // The second test keeps the bullets themselves from being stored, even when the baseline
    // counts the field as edited because the mask replaced a typed secret. Typing abc stores abc
    // and then shows the mask, so writing again stores nothing. Clearing the field stores an empty
    // secret and leaves the field empty.
    if (edited(m_secret) && m_secret->text() != secretMask()) {
        config.setS3SecretKey(m_secret->text());
        // The field never keeps a typed secret after it is stored.
        m_secret->setText(m_secret->text().isEmpty() ? QString() : secretMask());
    }
}

// Recording ------------------------------------------------------------------

RecordingCard::RecordingCard(QWidget* parent) : QFrame(parent)
{
    QVBoxLayout* body = setUpCard(this, tr("录屏"));
    QGridLayout* grid = cardGrid();
    body->addLayout(grid);

    // The second string of a pair is the item's data, which fill() selects by and write() stores;
    // the first is the translated label. GIF is always in the list and MP4 joins it where
    // recording it is supported, so the box is never empty.
    QList<QPair<QString, QString>> formats{{tr("GIF（体积大，任何地方都能贴）"), QStringLiteral("gif")}};
    if (mp4RecordingSupported())
        formats << qMakePair(tr("MP4（体积小得多，更流畅）"), QStringLiteral("mp4"));
    m_format = makeChoiceCombo("rec-format", formats);
    // Built the same way: silence is always offered, and the three sources appear only where audio
    // can be captured.
    QList<QPair<QString, QString>> audio{{tr("不录声音"), QStringLiteral("none")}};
    if (audioCaptureSupported()) {
        audio << qMakePair(tr("系统声音 + 麦克风（推荐，讲解录屏用）"), QStringLiteral("both"))
              << qMakePair(tr("只录系统声音（电脑正在播的）"), QStringLiteral("system"))
              << qMakePair(tr("只录麦克风"), QStringLiteral("mic"));
    }
    m_audio = makeChoiceCombo("rec-audio", audio);
    m_gain = makeChoiceCombo("rec-gain", {{tr("自动（推荐，声音太轻时自动补上来）"), QStringLiteral("auto")},
                                          {tr("不处理（录到什么是什么）"), QStringLiteral("off")},
                                          {tr("固定 +6 dB"), QStringLiteral("6")},
                                          {tr("固定 +12 dB"), QStringLiteral("12")},
                                          {tr("固定 +20 dB"), QStringLiteral("20")}});
    m_gifMaxWidth = new QSpinBox;
    m_gifMaxWidth->setMaximumWidth(280);
    // Zero means no limit. The special text below is shown at the minimum of the range, so it
    // depends on the range starting at 0. One step is 160 pixels, which makes 48 steps from 0 to
    // 7680.
    m_gifMaxWidth->setRange(0, 7680);
    m_gifMaxWidth->setSingleStep(160);
    m_gifMaxWidth->setSuffix(tr(" 像素"));
    m_gifMaxWidth->setSpecialValueText(tr("不限制（保留原画质）"));
    ui::setControlId(m_gifMaxWidth, QStringLiteral("rec-gif-width"));
    m_gifMaxWidth->setToolTip(tr("GIF 输出的最大宽度（物理像素），超过则等比缩小。"));
    // The position in this list is the grid row. The loop also hands a control's tooltip to
    // nameByRow(), so a tooltip has to be set before this point to be included.
    const QList<QPair<QString, QWidget*>> rows{{tr("默认格式"), m_format},
                                               {tr("录制声音"), m_audio},
                                               {tr("录音增益"), m_gain},
                                               {tr("GIF 宽度"), m_gifMaxWidth}};
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(makeFormLabel(rows.at(i).first), i, 0);
        grid->addWidget(rows.at(i).second, i, 1, Qt::AlignLeft);
        nameByRow(rows.at(i).second, rows.at(i).first, rows.at(i).second->toolTip());
    }
    // Only GIF is recorded here and there is no audio capture: the hints say so.
    body->addWidget(makeHint(tr("这个平台上只录 GIF：GIF 能直接粘进聊天窗口。4K 屏录 GIF 建议把宽度限到 1280 左右，"
                                "体积约降到 1/9。")));
    body->addWidget(makeHint(tr("这个平台上不录声音（GIF 本来也没有音轨），声音和增益两项只是占位，不起作用。")));
    m_audioDeviceLine = makeHint();
    ui::setControlId(m_audioDeviceLine, QStringLiteral("rec-audio-device"));
    body->addWidget(m_audioDeviceLine);

    // A grid of its own without the reserved label column, so this row does not line up with the
    // four above it.
    auto* grid2 = cardGrid(12, 12, false);
    grid2->setContentsMargins(0, 0, 0, 0);
    m_bar = makeChoiceCombo("rec-bar-capture", {{tr("先挪出录制区，躲不开才排除（推荐）"), QStringLiteral("auto")},
                                                {tr("一律系统级排除（远程桌面里会看不见它）"), QStringLiteral("always")},
                                                {tr("不处理（全屏录制时它会入镜）"), QStringLiteral("off")}});
    grid2->addWidget(makeFormLabel(tr("控制条防自录")), 0, 0);
    grid2->addWidget(m_bar, 0, 1, Qt::AlignLeft);
    nameByRow(m_bar, tr("控制条防自录"));
    body->addLayout(grid2);
    body->addWidget(makeHint(tr("区域录制时控制条会自动挪到区域外，本来就录不进去；全屏录制无处可躲，「推荐」这一档才会挂"
                                "系统级排除。系统级排除对远程桌面 / 投屏同样隐身 —— 远程操作这台机器时会「点了录制却找不到"
                                "控制条」，那正是这一项的取舍所在。")));

    // Where the recorder sees no clicks or keys, both rows show off, cannot
    // be turned on and say why, the warning about what they draw goes, and
    // the stored choices stay (a disabled box is never edited, so never written).
    const bool effects = inputEffectsSupported();
    if (effects) {
        auto* banner = new ui::Banner(ui::Banner::Kind::Warning);
        banner->setIcon(IconFactory::Kind::Eye);
        banner->setTitle(tr("下面两项会把你的操作画进成片里"));
        banner->setText(tr("点击波纹暴露你点了屏幕上的哪个位置；按键提示会把你按下的键逐个渲染进画面 —— "
                           "录制期间在别的窗口输入的内容同样会被画上去。录教程时它们很有用，录报错窗口 / 后台管理页时建议关掉。"
                           "关掉之后连采集这一步都不会发生，不是采集了却不画出来。"));
        body->addWidget(banner);
    }
    m_clicks = new QCheckBox(tr("鼠标点击时画一圈波纹"));
    m_clicks->setObjectName(QStringLiteral("RowCheck"));
    ui::setControlId(m_clicks, QStringLiteral("rec-show-clicks"));
    // Must be settled before fill() runs, which reads isEnabled() to decide whether the stored
    // choice may be shown. The row below swaps its description for the reason when the effect is
    // unavailable.
    m_clicks->setEnabled(effects);
    body->addWidget(makeCheckRow(m_clicks, effects ? tr("每次左键单击在落点画一圈 1.2 秒的扩散波纹，方便观众跟上你点了哪里")
                                                   : RecordPanel::clicksUnavailableText()));
    m_keys = new QCheckBox(tr("在画面底部显示最近按下的键"));
    m_keys->setObjectName(QStringLiteral("RowCheck"));
    ui::setControlId(m_keys, QStringLiteral("rec-show-keys"));
    m_keys->setEnabled(effects);
    body->addWidget(makeCheckRow(m_keys, effects ? tr("底部居中显示最近 4 个按键（含 Ctrl / Alt 组合），每个停留 1.8 秒。"
                                                      "⚠ 它扫的是全键盘，不区分你当时在哪个窗口打字")
                                                 : RecordPanel::keysUnavailableText()));

    connect(m_audio, &QComboBox::currentIndexChanged, this, &RecordingCard::refreshAudioDeviceLine);
    // The box got its items before the connection was made, so the first text needs a call of its
    // own.
    refreshAudioDeviceLine();
}

// Names the system's current default devices for the chosen sources. The value both passes both
// tests below and gives two parts joined by a dot, system sound first; mic gives one. The names
// are read anew on a call, and nothing here listens for device changes, so a device swapped while
// the page is open shows up at the next call.
void RecordingCard::refreshAudioDeviceLine()
{
    const QString audio = m_audio->currentData().toString();
    // With no sound to record there is no device to name, so the line is emptied.
    if (audio == QLatin1String("none") || !audioCaptureSupported()) {
        m_audioDeviceLine->clear();
        return;
    }
    QStringList parts;
    if (audio == QLatin1String("system") || audio == QLatin1String("both")) {
        const QString n = defaultAudioDeviceName(AudioSourceKind::System);
        parts << tr("系统声音：%1").arg(n.isEmpty() ? tr("（读不到设备名）") : n);
    }
    if (audio == QLatin1String("mic") || audio == QLatin1String("both")) {
        const QString n = defaultAudioDeviceName(AudioSourceKind::Microphone);
        parts << tr("麦克风：%1").arg(n.isEmpty() ? tr("（读不到设备名 —— 是否没插麦克风？）") : n);
    }
    m_audioDeviceLine->setText(
        tr("当前设备（跟随系统默认，在系统声音设置里改）—— %1").arg(parts.join(QStringLiteral(" · "))));
}

void RecordingCard::fill()
{
    const ConfigManager& config = ConfigManager::instance();
    selectByData(m_format, config.recordingFormat());
    selectByData(m_audio, config.recordingAudio());
    selectByData(m_gain, config.recordingGain());
    m_gifMaxWidth->setValue(config.gifMaxWidth());
    selectByData(m_bar, config.recordingBarCaptureMode());
    // An unavailable effect shows as off even if the stored value is on. isEnabled() is also false
    // when a parent widget is disabled, so the card must be enabled while it is filled, or a
    // stored on would show as off.
    m_clicks->setChecked(m_clicks->isEnabled() && config.recordingShowClicks());
    m_keys->setChecked(m_keys->isEnabled() && config.recordingShowKeys());
    // Needed even when the selection above did not change: no signal comes then, yet the default
    // device may be another one by now.
    refreshAudioDeviceLine();
}

// The boxes store their data strings, such as gif or both, so the stored values do not depend on
// the language of the labels or on the order of the items.
void RecordingCard::write(const EditBaseline& baseline)
{
    ConfigManager& config = ConfigManager::instance();
    if (baseline.edited(m_format))
        config.setRecordingFormat(m_format->currentData().toString());
    if (baseline.edited(m_audio))
        config.setRecordingAudio(m_audio->currentData().toString());
    if (baseline.edited(m_gain))
        config.setRecordingGain(m_gain->currentData().toString());
    if (baseline.edited(m_gifMaxWidth))
        config.setGifMaxWidth(m_gifMaxWidth->value());
    if (baseline.edited(m_bar))
        config.setRecordingBarCaptureMode(m_bar->currentData().toString());
    if (baseline.edited(m_clicks))
        config.setRecordingShowClicks(m_clicks->isChecked());
    if (baseline.edited(m_keys))
        config.setRecordingShowKeys(m_keys->isChecked());
}

// Text recognition -----------------------------------------------------------

OcrCard::OcrCard(QWidget* parent) : QFrame(parent)
{
    QVBoxLayout* body = setUpCard(this, tr("文字识别"));
    QGridLayout* grid = cardGrid();
    body->addLayout(grid);
    m_engine = makeChoiceCombo("ocr-engine", {{tr("自动（本地优先，失败用 AI）"), QStringLiteral("auto")},
                                              {tr("仅本地引擎（离线，不用 Key）"), QStringLiteral("local")},
                                              {tr("仅 AI（联网，需 API Key）"), QStringLiteral("ai")}});
    m_engine->setToolTip(tr("作用于：右键「识别文字」、AI 智能标注、截图后翻译、以及 MCP 的 OCR 工具。\n"
                            "不作用于：截图/钉图上的「拖选复制文字」—— 那是后台自动触发的，固定只用本地引擎。"));
    grid->addWidget(makeFormLabel(tr("识别引擎")), 0, 0);
    grid->addWidget(m_engine, 0, 1, Qt::AlignLeft);
    nameByRow(m_engine, tr("识别引擎"), m_engine->toolTip());
    body->addWidget(makeHint(tr("作用于：右键「识别文字」、AI 智能标注、截图后翻译、MCP 的 OCR 工具。\n"
                                "「拖选复制文字」不受此项影响 —— 它后台自动触发，固定用本地引擎（不联网、不耗 AI 额度），"
                                "未安装引擎时该功能静默关闭。")));
    m_autoCopy = makeSwitch("ocr-autocopy");
    addRow(body, tr("识别后自动复制到剪贴板"),
           tr("关掉则只把结果存进历史、在提示里告诉你识别了多少字，由你自己去历史里挑要哪几行。"), m_autoCopy, false);

    auto* installerBox = new QWidget;
    auto* box = new QVBoxLayout(installerBox);
    box->setContentsMargins(0, 8, 0, 0);
    box->setSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_download = new QPushButton(tr("下载引擎"));
    m_download->setObjectName(QStringLiteral("PrimaryButton"));
    ui::setControlId(m_download, QStringLiteral("ocr-engine-download"));
    m_chooseDir = new QPushButton(tr("指定已下载的目录…"));
    m_chooseDir->setObjectName(QStringLiteral("NeutralButton"));
    ui::setControlId(m_chooseDir, QStringLiteral("ocr-engine-choose-dir"));
    m_chooseDir->setToolTip(tr("已经下载并解压过引擎时用这个；程序不解压压缩包，请选解压后的目录"));
    m_uninstall = new QPushButton(tr("卸载"));
    m_uninstall->setObjectName(QStringLiteral("NeutralButton"));
    ui::setControlId(m_uninstall, QStringLiteral("ocr-engine-uninstall"));
    for (QPushButton* b : {m_download, m_chooseDir, m_uninstall}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    // The buttons come first: the status text changes its length and the
    // progress bar comes and goes while the user is on them.
    box->addLayout(buttons);
    m_progress = new QProgressBar;
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(true);
    m_progress->setMaximumWidth(420);
    ui::setControlId(m_progress, QStringLiteral("ocr-engine-progress"));
    // Keeping the bar's space means the status line below it does not jump when a download starts
    // or ends.
    ui::keepSpaceWhenHidden(m_progress);
    m_progress->hide();
    box->addWidget(m_progress);
    m_status = makeHint();
    ui::setControlId(m_status, QStringLiteral("ocr-engine-status"));
    box->addWidget(m_status);
    body->addWidget(installerBox);
    // Where no external engine is needed the whole block is hidden. Its widgets still exist, so
    // refreshEngine() can set them without asking which case applies.
    installerBox->setVisible(LocalOcrEngine::needsExternalEngine());

    OcrEngineInstaller& installer = OcrEngineInstaller::instance();
    // One button both starts and cancels. The installer's state is read at the click, not taken
    // from the label, so a click acts on what is going on at that moment.
    connect(m_download, &QPushButton::clicked, this, [] {
        OcrEngineInstaller& inst = OcrEngineInstaller::instance();
        if (inst.state() != OcrEngineInstaller::State::Idle)
            inst.cancel();
        else
            inst.installFromNetwork();
    });
    connect(m_chooseDir, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(
            this, tr("选择解压后的引擎目录（内含引擎程序与模型）"), QString(), QFileDialog::ShowDirsOnly);
        // A cancelled dialog returns an empty string, and then nothing is installed.
        if (!dir.isEmpty())
            OcrEngineInstaller::instance().installFromDirectory(dir);
    });
    connect(m_uninstall, &QPushButton::clicked, this, [this] {
        const QString text = tr("将删除 %1。\n删除后「本地识别」不可用，可随时重新下载。")
                                 .arg(pathdisplay::forDisplay(OcrEngineInstaller::installDir()));
        // Anything but an explicit Yes leaves the engine in place.
        if (TessaryMessageBox::confirm(this, tr("卸载本地 OCR 引擎"), text) != TessaryMessageBox::Result::Yes)
            return;
        OcrEngineInstaller::instance().uninstall();
        refreshEngine();
    });
    // The installer is a singleton and not owned by the card. Passing this as the context ends the
    // connections when the card is destroyed, so no later signal reaches a dead widget.
    connect(&installer, &OcrEngineInstaller::progress, this,
            [this](int filesDone, int filesTotal, qint64 bytesDone, qint64 bytesTotal) {
                // With no known total there is nothing to divide by, so the bar and the text stay
                // as they are.
                if (bytesTotal <= 0)
                    return;
                // Multiplying in qint64 before dividing keeps both precision and range. For
                // 5242880 of 20971520 bytes this gives 25, and the text below reads 5.0 / 20.0 MB.
                // The division rounds down, so 100 is not reached before the last byte.
                m_progress->setValue(int(bytesDone * 100 / bytesTotal));
                // tr() replaces %n with the number of files and picks the plural form by it; the
                // arg() calls fill in the other places.
                m_status->setText(tr("正在下载引擎… %1/%n 个文件 · %2 / %3 MB", nullptr, filesTotal)
                                      .arg(filesDone)
                                      .arg(double(bytesDone) / 1048576.0, 0, 'f', 1)
                                      .arg(double(bytesTotal) / 1048576.0, 0, 'f', 1));
            });
    connect(&installer, &OcrEngineInstaller::stateChanged, this, &OcrCard::refreshEngine);
    // The card is brought up to date before a message box opens, so it already shows the result
    // behind the box. A failure without a message is passed over in silence. A message is shown as
    // plain text, so markup characters in it appear as they are.
    connect(&installer, &OcrEngineInstaller::finished, this, [this](bool ok, const QString& message) {
        refreshEngine();
        if (ok)
            TessaryMessageBox::info(this, tr("本地 OCR 引擎"), tr("引擎已安装，现在可以离线识别文字了。"));
        else if (!message.isEmpty())
            TessaryMessageBox::warning(this, tr("本地 OCR 引擎"), message, TessaryMessageBox::Format::PlainText);
    });
    // An installation may already be running when the card is created; this picks up its state
    // from the installer.
    refreshEngine();
}

// Sets all the installer controls from the installer's state, so it can be called at any time and
// as often as needed. When idle there are three cases: an engine installed here shows both the
// download and the uninstall button, an engine found elsewhere shows neither, and no engine shows
// just the download button. While work is going on, the download button becomes the cancel button.
void OcrCard::refreshEngine()
{
    const OcrEngineInstaller::State state = OcrEngineInstaller::instance().state();
    if (state == OcrEngineInstaller::State::Idle) {
        const bool installed = OcrEngineInstaller::isInstalled();
        // The engine the program would start: the one installed here, or one
        // that came with the program.
        LocalOcrEngine& engine = LocalOcrEngine::instance();
        const bool present = engine.isAvailable();
        // Tested first, because an installed engine may be present in both senses and only the
        // installed one can be replaced or removed here.
        if (installed) {
            m_status->setText(tr("已安装 · 本地识别引擎（基于 Tesseract）v%1 · 占用 %2 · 离线可用，不消耗 AI 额度")
                                  .arg(OcrEngineInstaller::engineVersion(),
                                       bytesize::forDisplay(OcrEngineInstaller::installedBytes())));
            m_download->setText(tr("重新下载"));
        } else if (present) {
            m_status->setText(tr("可用 · 本地识别引擎 %1 · 离线可用，不消耗 AI 额度")
                                  .arg(pathdisplay::forDisplay(engine.enginePath())));
        } else {
            m_status->setText(tr("未安装 —— 「本地识别」「拖选复制文字」以及 MCP 的 OCR 工具都不可用。\n"
                                 "本地识别引擎（基于 Tesseract）不随安装包发布；下载一次后永久离线可用，"
                                 "不需要 API Key。下载时显示实际大小。"));
            m_download->setText(tr("下载引擎"));
        }
        // An engine beside the program (the one built with it) needs no download.
        m_download->setVisible(installed || !present);
        m_chooseDir->setEnabled(true);
        m_uninstall->setVisible(installed);
        m_uninstall->setEnabled(installed);
        m_progress->hide();
        return;
    }
    // Other busy states keep the present text until the installer's progress signal replaces it
    // with the byte counts.
    if (state == OcrEngineInstaller::State::FetchingManifest)
        m_status->setText(tr("正在获取引擎清单…"));
    else if (state == OcrEngineInstaller::State::Finalizing)
        m_status->setText(tr("正在安装…"));
    // Shown without regard to which engine exists, since this is the user's way to cancel.
    m_download->setVisible(true);
    m_download->setText(tr("取消"));
    m_chooseDir->setEnabled(false);
    m_uninstall->setVisible(true);
    // Choosing a folder or removing the engine is blocked while an installation is under way.
    m_uninstall->setEnabled(false);
    m_progress->show();
}

void OcrCard::fill()
{
    const ConfigManager& config = ConfigManager::instance();
    selectByData(m_engine, config.ocrEngine());
    m_autoCopy->setChecked(config.ocrAutoCopy());
    // Looks at the engine again, since it may have been added or removed since the card was built.
    refreshEngine();
}

void OcrCard::write(const EditBaseline& baseline)
{
    ConfigManager& config = ConfigManager::instance();
    if (baseline.edited(m_engine))
        config.setOcrEngine(m_engine->currentData().toString());
    if (baseline.edited(m_autoCopy))
        config.setOcrAutoCopy(m_autoCopy->isChecked());
}

}  // namespace tessary
