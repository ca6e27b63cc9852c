// The last three cards of the capture tab: upload to the user's own
// S3-compatible storage with a live link preview, the recording defaults, and
// the choice of recognition engine with the local engine's installer rows.

#include "settings/settingspanel.h"

#include "core/displayformats.h"
#include "core/pathdisplay.h"
#include "history/s3uploader.h"
#include "ocr/localocrengine.h"
#include "ocr/ocrengineinstaller.h"
#include "recording/mediaplatform.h"
#include "ui/banner.h"
#include "ui/floatingnotice.h"
#include "ui/formrow.h"
#include "ui/iconfactory.h"
#include "ui/messagebox.h"
#include "ui/switch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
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

// Stands in for the name of an uploaded image, so refreshS3Preview can show a complete link before
// anything has been uploaded. It only feeds the preview text.
constexpr char kSampleObjectName[] = "Tessary_2026-08-21.png";

// Returns a layout without a parent, so the caller must add it to another layout, which then owns
// it. With minColumn set, column 0 is at least as wide as the text column of a FormRow, which
// lines the labels up with such rows.
QGridLayout* cardGrid(int hSpacing = 16, int vSpacing = 12, bool minColumn = true)
{
    auto* grid = new QGridLayout;
    if (minColumn)
        grid->setColumnMinimumWidth(0, ui::FormRow::textColumnWidth());
    // Column 2 gets no widget. It takes up the spare width, so the controls in column 1 stay next
    // to their labels.
    grid->setColumnStretch(2, 1);
    grid->setHorizontalSpacing(hSpacing);
    grid->setVerticalSpacing(vSpacing);
    return grid;
}

}  // namespace

// Builds the whole form up front and only hides it while upload is off, so the fields exist
// whatever the checkbox says. The signals are connected after every field has been created, and
// the closing refreshS3Preview call puts the first text into the preview.
void SettingsPanel::buildUploadCard(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("分享 · 上传"), &body));
    m_s3Enabled = new QCheckBox(tr("启用上传到 S3 兼容存储"));
    m_s3Enabled->setObjectName(QStringLiteral("RowCheck"));
    // The accessible names in these cards are fixed strings outside tr(), so they stay the same in
    // every interface language.
    m_s3Enabled->setAccessibleName(QStringLiteral("s3-enabled"));
    body->addWidget(makeCheckRow(m_s3Enabled,
                                 tr("AWS S3、MinIO、阿里云 OSS、Cloudflare R2 等 S3 兼容存储都行。图片直接传到你自己的存储，"
                                    "Tessary 不中转、不留副本。")));

    m_s3Form = new QWidget;
    auto* grid = new QGridLayout(m_s3Form);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setColumnMinimumWidth(0, ui::FormRow::textColumnWidth());
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    // Shared by addField and the lines after it. The seven fields take rows 0 to 6, then path
    // style gets 7, HTTPS 8 and the preview 9, so a new field can be put in anywhere without
    // renumbering.
    int row = 0;
    // Captures by reference, which holds only because the lambda is called inside this function
    // and never stored or connected. Without a hint the edit goes straight into the grid; with
    // one, edit and hint share a cell, so a field always uses exactly one row.
    auto addField = [&](const QString& label, QLineEdit* edit, const char* name, const QString& placeholder,
                        const QString& hint) {
        edit->setAccessibleName(QLatin1String(name));
        if (!placeholder.isEmpty())
            edit->setPlaceholderText(placeholder);
        // Aligned to the top so that the label sits beside the edit and not halfway down a cell
        // that also holds a hint.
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
    m_s3Endpoint = new QLineEdit;
    m_s3Endpoint->setMinimumWidth(340);
    addField(QStringLiteral("Endpoint"), m_s3Endpoint, "s3-endpoint", QStringLiteral("s3.eu-central-1.amazonaws.com"),
             tr("只填域名，不要带 https:// 和桶名"));
    m_s3Bucket = new QLineEdit;
    addField(QStringLiteral("Bucket"), m_s3Bucket, "s3-bucket", {}, {});
    m_s3Region = new QLineEdit;
    addField(QStringLiteral("Region"), m_s3Region, "s3-region", QStringLiteral("us-east-1"),
             tr("Cloudflare R2 填 auto；填错了区域，服务端常常报成「桶不存在」。"));
    m_s3AccessKey = new QLineEdit;
    addField(QStringLiteral("Access Key"), m_s3AccessKey, "s3-access-key", {}, {});
    m_s3Secret = new QLineEdit;
    // The secret is shown as password dots. The access key above stays readable.
    m_s3Secret->setEchoMode(QLineEdit::Password);
    addField(QStringLiteral("Secret Key"), m_s3Secret, "s3-secret-key", {},
             tr("经系统密钥库加密后存本机，不写进 config.ini"));
    m_s3Prefix = new QLineEdit;
    addField(tr("路径前缀"), m_s3Prefix, "s3-prefix", QStringLiteral("shots/"), tr("可空。写不写斜杠都行"));
    m_s3PublicBase = new QLineEdit;
    addField(tr("公开域名"), m_s3PublicBase, "s3-public-base-url", QStringLiteral("https://cdn.example.com"),
             tr("留空则用 endpoint 拼链接 —— 那样会暴露桶名"));
    m_s3PathStyle = new QCheckBox(tr("Path-style 寻址（MinIO 等自建服务需要）"));
    m_s3PathStyle->setAccessibleName(QStringLiteral("s3-path-style"));
    grid->addWidget(m_s3PathStyle, row++, 0, 1, 2);
    m_s3UseHttps = new QCheckBox(tr("使用 HTTPS"));
    m_s3UseHttps->setAccessibleName(QStringLiteral("s3-use-https"));
    m_s3UseHttps->setToolTip(tr("公网上的存储必须开着。只有本机或内网的服务（比如本机上的 MinIO）才可以关；"
                                "关掉后密钥签名和图片都以明文在网络上传输。"));
    grid->addWidget(m_s3UseHttps, row++, 0, 1, 2);
    m_s3Preview = makeHint();
    m_s3Preview->setWordWrap(false);
    m_s3Preview->setAccessibleName(QStringLiteral("s3-preview"));
    // Lets the user select the link with the mouse and copy it, which a plain label does not
    // allow.
    m_s3Preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(m_s3Preview, row++, 0, 1, 2);
    body->addWidget(m_s3Form);
    // Matches the checkbox, which starts unchecked. toggled fires only on a change, so setting the
    // box to off later would emit nothing, and the form would stay visible without this line.
    m_s3Form->setVisible(false);

    // toggled also fires when code changes the box, so the form follows a value set by the program
    // as well as a click.
    connect(m_s3Enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_s3Form->setVisible(on);
        refreshFlowSummary();
    });
    // Only the inputs that refreshS3Preview reads are connected. Region and the two keys are not
    // part of what it passes on, so typing there leaves the link alone. An input added to the
    // preview needs a connection here too.
    for (QLineEdit* e : {m_s3Endpoint, m_s3Bucket, m_s3Prefix, m_s3PublicBase})
        connect(e, &QLineEdit::textChanged, this, &SettingsPanel::refreshS3Preview);
    for (QCheckBox* b : {m_s3PathStyle, m_s3UseHttps})
        connect(b, &QCheckBox::toggled, this, &SettingsPanel::refreshS3Preview);
    // Both required fields are still empty here, since a placeholder does not count as text, so
    // this shows the request to fill them in.
    refreshS3Preview();
}

// Works from the widgets and not from stored settings, so the link follows edits as they are
// typed. It fills just the part of S3Config that the preview uses, and a field that does not exist
// yet counts as empty.
void SettingsPanel::refreshS3Preview()
{
    if (!m_s3Preview)
        return;
    S3Config cfg;
    cfg.endpoint = m_s3Endpoint ? m_s3Endpoint->text().trimmed() : QString();
    cfg.bucket = m_s3Bucket ? m_s3Bucket->text().trimmed() : QString();
    cfg.prefix = m_s3Prefix ? m_s3Prefix->text().trimmed() : QString();
    cfg.publicBaseUrl = m_s3PublicBase ? m_s3PublicBase->text().trimmed() : QString();
    cfg.pathStyle = m_s3PathStyle && m_s3PathStyle->isChecked();
    // A checkbox that does not exist yet counts as HTTPS on, whereas a missing path-style box
    // above counts as off.
    cfg.useHttps = !m_s3UseHttps || m_s3UseHttps->isChecked();
    // Both are required even when a public domain is filled in. The values were trimmed above, so
    // a field holding only spaces counts as empty too.
    if (cfg.endpoint.isEmpty() || cfg.bucket.isEmpty()) {
        m_s3Preview->setText(tr("填完 Endpoint 和 Bucket 后这里会显示链接预览"));
        return;
    }
    m_s3Preview->setText(
        tr("链接会长这样：%1").arg(S3Uploader::publicUrlFor(cfg, QLatin1String(kSampleObjectName))));
}

// The combos start from the choices offered everywhere, GIF and no sound, and gain the others only
// if the platform functions report support, so neither list can be empty. The device line is
// filled last, once the audio combo it reads exists.
void SettingsPanel::buildRecordingCard(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("录屏"), &body));
    QGridLayout* grid = cardGrid();
    body->addLayout(grid);

    // In each pair the first string is the visible, translated text and the second is the
    // untranslated value. refreshAudioDeviceLine below compares such values literally, so a
    // changed audio value must be changed there as well.
    QList<QPair<QString, QString>> formats{{tr("GIF（体积大，任何地方都能贴）"), QStringLiteral("gif")}};
    if (mp4RecordingSupported())
        formats << qMakePair(tr("MP4（体积小得多，更流畅）"), QStringLiteral("mp4"));
    m_recFormat = makeChoiceCombo("rec-format", formats);
    QList<QPair<QString, QString>> audio{{tr("不录声音"), QStringLiteral("none")}};
    if (audioCaptureSupported()) {
        audio << qMakePair(tr("系统声音 + 麦克风（推荐，讲解录屏用）"), QStringLiteral("both"))
              << qMakePair(tr("只录系统声音（电脑正在播的）"), QStringLiteral("system"))
              << qMakePair(tr("只录麦克风"), QStringLiteral("mic"));
    }
    m_recAudio = makeChoiceCombo("rec-audio", audio);
    m_recGain = makeChoiceCombo("rec-gain", {{tr("自动（推荐，声音太轻时自动补上来）"), QStringLiteral("auto")},
                                       {tr("不处理（录到什么是什么）"), QStringLiteral("off")},
                                       {tr("固定 +6 dB"), QStringLiteral("6")},
                                       {tr("固定 +12 dB"), QStringLiteral("12")},
                                       {tr("固定 +20 dB"), QStringLiteral("20")}});
    m_gifMaxWidth = new QSpinBox;
    m_gifMaxWidth->setMaximumWidth(280);
    // 0 has to stay the minimum: a spin box shows its special text, here "no limit", only at the
    // minimum value. Steps of 160 starting from 0 land on common widths; 1280 is the eighth step.
    m_gifMaxWidth->setRange(0, 7680);
    m_gifMaxWidth->setSingleStep(160);
    m_gifMaxWidth->setSuffix(tr(" 像素"));
    m_gifMaxWidth->setSpecialValueText(tr("不限制（保留原画质）"));
    m_gifMaxWidth->setAccessibleName(QStringLiteral("rec-gif-width"));
    // Scaling keeps the proportions: a 3840 × 2160 recording limited to 1280 becomes 1280 × 720, a
    // ninth of the pixels. That is the 1/9 in the hint further down.
    m_gifMaxWidth->setToolTip(tr("GIF 输出的最大宽度（物理像素），超过则等比缩小。"));
    // The position in this list is the grid row, so the order here is the order on the card.
    const QList<QPair<QString, QWidget*>> rows{{tr("默认格式"), m_recFormat},
                                               {tr("录制声音"), m_recAudio},
                                               {tr("录音增益"), m_recGain},
                                               {tr("GIF 宽度"), m_gifMaxWidth}};
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(makeFormLabel(rows.at(i).first), i, 0);
        grid->addWidget(rows.at(i).second, i, 1, Qt::AlignLeft);
    }
    // Only GIF is recorded here and there is no audio capture: the hints say so.
    body->addWidget(makeHint(tr("这个平台上只录 GIF：GIF 能直接粘进聊天窗口。4K 屏录 GIF 建议把宽度限到 1280 左右，"
                                "体积约降到 1/9。")));
    body->addWidget(makeHint(tr("这个平台上不录声音（GIF 本来也没有音轨），声音和增益两项只是占位，不起作用。")));
    m_audioDeviceLine = makeHint();
    m_audioDeviceLine->setAccessibleName(QStringLiteral("rec-audio-device"));
    body->addWidget(m_audioDeviceLine);

    // No minimum label column here, so this label takes only the width it needs and does not line
    // up with the rows above.
    auto* grid2 = cardGrid(12, 12, false);
    grid2->setContentsMargins(0, 0, 0, 0);
    m_recBar = makeChoiceCombo("rec-bar-capture", {{tr("先挪出录制区，躲不开才排除（推荐）"), QStringLiteral("auto")},
                                             {tr("一律系统级排除（远程桌面里会看不见它）"), QStringLiteral("always")},
                                             {tr("不处理（全屏录制时它会入镜）"), QStringLiteral("off")}});
    grid2->addWidget(makeFormLabel(tr("控制条防自录")), 0, 0);
    grid2->addWidget(m_recBar, 0, 1, Qt::AlignLeft);
    body->addLayout(grid2);
    body->addWidget(makeHint(tr("区域录制时控制条会自动挪到区域外，本来就录不进去；全屏录制无处可躲，「推荐」这一档才会挂"
                                "系统级排除。系统级排除对远程桌面 / 投屏同样隐身 —— 远程操作这台机器时会「点了录制却找不到"
                                "控制条」，那正是这一项的取舍所在。")));

    // The banner's text speaks of the two options below it, so it must stay directly above the two
    // checkboxes.
    auto* banner = new ui::Banner(ui::Banner::Kind::Warning);
    banner->setIcon(IconFactory::Kind::Eye);
    banner->setTitle(tr("下面两项会把你的操作画进成片里"));
    banner->setText(tr("点击波纹暴露你点了屏幕上的哪个位置；按键提示会把你按下的键逐个渲染进画面 —— "
                       "录制期间在别的窗口输入的内容同样会被画上去。录教程时它们很有用，录报错窗口 / 后台管理页时建议关掉。"
                       "关掉之后连采集这一步都不会发生，不是采集了却不画出来。"));
    body->addWidget(banner);
    m_recClicks = new QCheckBox(tr("鼠标点击时画一圈波纹"));
    m_recClicks->setObjectName(QStringLiteral("RowCheck"));
    m_recClicks->setAccessibleName(QStringLiteral("rec-show-clicks"));
    body->addWidget(makeCheckRow(m_recClicks, tr("每次左键单击在落点画一圈 1.2 秒的扩散波纹，方便观众跟上你点了哪里")));
    m_recKeys = new QCheckBox(tr("在画面底部显示最近按下的键"));
    m_recKeys->setObjectName(QStringLiteral("RowCheck"));
    m_recKeys->setAccessibleName(QStringLiteral("rec-show-keys"));
    body->addWidget(makeCheckRow(m_recKeys, tr("底部居中显示最近 4 个按键（含 Ctrl / Alt 组合），每个停留 1.8 秒。"
                                               "⚠ 它扫的是全键盘，不区分你当时在哪个窗口打字")));

    // A callable member and not a method: it has nothing to run until this assignment, so the
    // connection and the call below must come after it. "both" passes both tests and yields two
    // parts joined by a dot; "system" and "mic" yield one each.
    refreshAudioDeviceLine = [this] {
        if (!m_audioDeviceLine || !m_recAudio)
            return;
        const QString audio = m_recAudio->currentData().toString();
        // With no sound to record, the line is emptied and the system is not asked for device
        // names.
        if (audio == QLatin1String("none") || !audioCaptureSupported()) {
            m_audioDeviceLine->clear();
            return;
        }
        QStringList parts;
        if (audio == QLatin1String("system") || audio == QLatin1String("both")) {
            // An empty name means the device could not be read. The part is still listed with a
            // note saying so, so the user sees that this source was chosen.
            const QString n = defaultAudioDeviceName(AudioSourceKind::System);
            parts << tr("系统声音：%1").arg(n.isEmpty() ? tr("（读不到设备名）") : n);
        }
        if (audio == QLatin1String("mic") || audio == QLatin1String("both")) {
            const QString n = defaultAudioDeviceName(AudioSourceKind::Microphone);
            parts << tr("麦克风：%1").arg(n.isEmpty() ? tr("（读不到设备名 —— 是否没插麦克风？）") : n);
        }
        m_audioDeviceLine->setText(
            tr("当前设备（跟随系统默认，在系统声音设置里改）—— %1").arg(parts.join(QStringLiteral(" · "))));
    };
    // Looks the callable up at each change of the selection, whether the user or the program made
    // it.
    connect(m_recAudio, &QComboBox::currentIndexChanged, this, [this] { refreshAudioDeviceLine(); });
    refreshAudioDeviceLine();
}

// The installer is a single shared object that outlives this page. Its signals are connected with
// the panel as context, so Qt drops them when the panel is destroyed, and a page built during an
// installation picks up the current state through the final refreshOcrEngineUi call.
void SettingsPanel::buildOcrCard(QVBoxLayout* col)
{
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("文字识别"), &body));
    QGridLayout* grid = cardGrid();
    body->addLayout(grid);
    m_ocrEngine = makeChoiceCombo("ocr-engine", {{tr("自动（本地优先，失败用 AI）"), QStringLiteral("auto")},
                                           {tr("仅本地引擎（离线，不用 Key）"), QStringLiteral("local")},
                                           {tr("仅 AI（联网，需 API Key）"), QStringLiteral("ai")}});
    // The scope of this choice is explained twice, in the tooltip and in the hint below, so a
    // change to one belongs in the other.
    m_ocrEngine->setToolTip(tr("作用于：右键「识别文字」、AI 智能标注、截图后翻译、以及 MCP 的 OCR 工具。\n"
                               "不作用于：截图/钉图上的「拖选复制文字」—— 那是后台自动触发的，固定只用本地引擎。"));
    grid->addWidget(makeFormLabel(tr("识别引擎")), 0, 0);
    grid->addWidget(m_ocrEngine, 0, 1, Qt::AlignLeft);
    body->addWidget(makeHint(tr("作用于：右键「识别文字」、AI 智能标注、截图后翻译、MCP 的 OCR 工具。\n"
                                "「拖选复制文字」不受此项影响 —— 它后台自动触发，固定用本地引擎（不联网、不耗 AI 额度），"
                                "未安装引擎时该功能静默关闭。")));
    m_ocrAutoCopy = new ui::Switch;
    m_ocrAutoCopy->setAccessibleName(QStringLiteral("ocr-autocopy"));
    addRow(body, tr("识别后自动复制到剪贴板"),
           tr("关掉则只把结果存进历史、在提示里告诉你识别了多少字，由你自己去历史里挑要哪几行。"), m_ocrAutoCopy, false);

    m_ocrInstallerBox = new QWidget;
    auto* box = new QVBoxLayout(m_ocrInstallerBox);
    box->setContentsMargins(0, 8, 0, 0);
    box->setSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_ocrDownload = new QPushButton(tr("下载引擎"));
    m_ocrDownload->setObjectName(QStringLiteral("PrimaryButton"));
    m_ocrDownload->setAccessibleName(QStringLiteral("ocr-engine-download"));
    m_ocrChooseDir = new QPushButton(tr("指定已下载的目录…"));
    m_ocrChooseDir->setObjectName(QStringLiteral("NeutralButton"));
    m_ocrChooseDir->setAccessibleName(QStringLiteral("ocr-engine-choose-dir"));
    m_ocrChooseDir->setToolTip(tr("已经下载并解压过引擎时用这个；程序不解压压缩包，请选解压后的目录"));
    m_ocrUninstall = new QPushButton(tr("卸载"));
    m_ocrUninstall->setObjectName(QStringLiteral("NeutralButton"));
    m_ocrUninstall->setAccessibleName(QStringLiteral("ocr-engine-uninstall"));
    for (QPushButton* b : {m_ocrDownload, m_ocrChooseDir, m_ocrUninstall}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    // The buttons come first: the status text changes its length and the
    // progress bar comes and goes while the user is on them.
    box->addLayout(buttons);
    m_ocrProgress = new QProgressBar;
    // A percentage, which is what the progress handler below computes.
    m_ocrProgress->setRange(0, 100);
    m_ocrProgress->setTextVisible(true);
    m_ocrProgress->setMaximumWidth(420);
    m_ocrProgress->setAccessibleName(QStringLiteral("ocr-engine-progress"));
    ui::keepSpaceWhenHidden(m_ocrProgress);
    m_ocrProgress->hide();
    box->addWidget(m_ocrProgress);
    m_ocrStatus = makeHint();
    m_ocrStatus->setAccessibleName(QStringLiteral("ocr-engine-status"));
    box->addWidget(m_ocrStatus);
    body->addWidget(m_ocrInstallerBox);
    // Hides the buttons, bar and status together when no external engine is needed. The widgets
    // still exist, so refreshOcrEngineUi can set them without extra checks.
    m_ocrInstallerBox->setVisible(LocalOcrEngine::needsExternalEngine());

    OcrEngineInstaller& installer = OcrEngineInstaller::instance();
    // One button with two jobs: it cancels while the installer is busy and starts a download when
    // it is idle. The state is read at the moment of the click, and refreshOcrEngineUi sets the
    // matching label.
    connect(m_ocrDownload, &QPushButton::clicked, this, [] {
        OcrEngineInstaller& inst = OcrEngineInstaller::instance();
        if (inst.state() != OcrEngineInstaller::State::Idle)
            inst.cancel();
        else
            inst.installFromNetwork();
    });
    connect(m_ocrChooseDir, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(
            this, tr("选择解压后的引擎目录（内含引擎程序与模型）"), QString(), QFileDialog::ShowDirsOnly);
        // The dialog returns an empty string when the user cancels, and then nothing is installed.
        if (!dir.isEmpty())
            OcrEngineInstaller::instance().installFromDirectory(dir);
    });
    // The question names the folder that will be deleted, and any answer but Yes leaves it alone.
    // Afterwards the card asks the installer again whether an engine is present and does not
    // assume that the removal worked.
    connect(m_ocrUninstall, &QPushButton::clicked, this, [this] {
        const QString text = tr("将删除 %1。\n删除后「本地识别」不可用，可随时重新下载。")
                                 .arg(pathdisplay::forDisplay(OcrEngineInstaller::installDir()));
        if (TessaryMessageBox::confirm(this, tr("卸载本地 OCR 引擎"), text) != TessaryMessageBox::Result::Yes)
            return;
        OcrEngineInstaller::instance().uninstall();
        refreshOcrEngineUi();
    });
    connect(&installer, &OcrEngineInstaller::progress, this,
            [this](int filesDone, int filesTotal, qint64 bytesDone, qint64 bytesTotal) {
                // An unknown total of 0 would divide by zero below, so the bar and text keep what
                // they showed before.
                if (bytesTotal <= 0 || !m_ocrStatus)
                    return;
                // Multiplies before dividing, because the integer division would otherwise give 0
                // until the very end. 31457280 of 125829120 bytes gives 25. The product is
                // computed in 64 bits and only the small result is narrowed to int.
                m_ocrProgress->setValue(int(bytesDone * 100 / bytesTotal));
                // tr() replaces %n with filesTotal first, then the arg() calls fill %1 to %3 in
                // order. Dividing by 1048576 turns bytes into MB with one decimal, so 31457280
                // bytes reads 30.0.
                m_ocrStatus->setText(tr("正在下载引擎… %1/%n 个文件 · %2 / %3 MB", nullptr, filesTotal)
                                         .arg(filesDone)
                                         .arg(double(bytesDone) / 1048576.0, 0, 'f', 1)
                                         .arg(double(bytesTotal) / 1048576.0, 0, 'f', 1));
            });
    connect(&installer, &OcrEngineInstaller::stateChanged, this, [this] { refreshOcrEngineUi(); });
    // The card is refreshed before a message box opens, so it already shows the final state behind
    // it. A failure without a message opens no box.
    connect(&installer, &OcrEngineInstaller::finished, this, [this](bool ok, const QString& message) {
        refreshOcrEngineUi();
        if (ok)
            TessaryMessageBox::info(this, tr("本地 OCR 引擎"), tr("引擎已安装，现在可以离线识别文字了。"));
        else if (!message.isEmpty())
            TessaryMessageBox::warning(this, tr("本地 OCR 引擎"), message, TessaryMessageBox::Format::PlainText);
    });
    refreshOcrEngineUi();
}

// The one place that turns the installer's state into labels, visibility and enabled buttons. It
// reads everything afresh on each call, so it can be called at any time and as often as needed.
// The idle case is finished first and returns; the rest handles a running installation.
void SettingsPanel::refreshOcrEngineUi()
{
    // buildOcrCard creates the status label after the three buttons and the progress bar, so once
    // it exists the others do too.
    if (!m_ocrStatus)
        return;
    OcrEngineInstaller& installer = OcrEngineInstaller::instance();
    const OcrEngineInstaller::State state = installer.state();
    // Everything except Idle counts as busy, so a state added later would get the cancel button
    // without a change here.
    const bool busy = state != OcrEngineInstaller::State::Idle;
    const bool installed = OcrEngineInstaller::isInstalled();
    if (!busy) {
        if (installed) {
            // Both values go into one arg() call, which fills the places in a single pass, so a
            // percent sign in the first value cannot be taken for a place marker.
            m_ocrStatus->setText(tr("已安装 · 本地识别引擎（基于 Tesseract）v%1 · 占用 %2 · 离线可用，不消耗 AI 额度")
                                     .arg(OcrEngineInstaller::engineVersion(),
                                          bytesize::forDisplay(OcrEngineInstaller::installedBytes())));
            m_ocrDownload->setText(tr("重新下载"));
        } else {
            m_ocrStatus->setText(tr("未安装 —— 「本地识别」「拖选复制文字」以及 MCP 的 OCR 工具都不可用。\n"
                                    "本地识别引擎（基于 Tesseract）不随安装包发布；下载一次后永久离线可用，"
                                    "不需要 API Key。下载时显示实际大小。"));
            m_ocrDownload->setText(tr("下载引擎"));
        }
        m_ocrChooseDir->setEnabled(true);
        // With nothing installed there is nothing to remove, so the button disappears instead of
        // being greyed out.
        m_ocrUninstall->setVisible(installed);
        m_ocrUninstall->setEnabled(installed);
        m_ocrProgress->hide();
        return;
    }
    // Only these two states get their text here. In any other busy state the label is left alone,
    // because the progress handler writes the running file and byte counts into it.
    if (state == OcrEngineInstaller::State::FetchingManifest)
        m_ocrStatus->setText(tr("正在获取引擎清单…"));
    else if (state == OcrEngineInstaller::State::Finalizing)
        m_ocrStatus->setText(tr("正在安装…"));
    m_ocrDownload->setText(tr("取消"));
    // Keeps a second installation from being started from a folder while one is running.
    m_ocrChooseDir->setEnabled(false);
    // Shown but disabled while busy, even during a first installation when there is no engine yet.
    // The idle branch hides it again if none is installed at the end.
    m_ocrUninstall->setVisible(true);
    m_ocrUninstall->setEnabled(false);
    m_ocrProgress->show();
}

}  // namespace tessary
