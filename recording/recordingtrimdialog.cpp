/*
 * Lets the user pick which frames of a finished recording to keep, with a preview, a timeline and
 * a row of buttons. The timeline bar holds the selection and the cuts, the playback object holds
 * the current frame and the play state, and the dialog connects the two. Playback asks
 * nextKeptFrame() where to go, so a preview skips what has been cut. Saving and copying go through
 * finish(), which refuses an empty result, while the whole-recording button accepts the full range
 * directly. The outcome is left in m_keep and m_action; no file is written here.
 */
#include "recording/recordingtrimdialog.h"

#include "recording/trimrangebar.h"
#include "recording/videoplayback.h"
#include "ui/button.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/stacking.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace tessary {

namespace {

// Modal to nothing but itself: exec() still waits for it, and the tray stays
// usable (its quit, and a new request that is refused meanwhile).
ui::FramelessDialog::Options trimDialogOptions()
{
    ui::FramelessDialog::Options options;
    options.modality = Qt::WindowModal;
    return options;
}

}  // namespace

RecordingTrimDialog::RecordingTrimDialog(const QString& sourcePath, int frameCount, int fps, QWidget* parent)
    : FramelessDialog(parent, trimDialogOptions())
{
    // Created first, because the bar and the labels need its figures. Count, rate and kind are
    // read back from it instead of from the arguments, so that player, bar and labels agree.
    m_playback = new VideoPlayback(sourcePath, frameCount, fps, this);
    m_n = m_playback->frameCount();
    m_fps = m_playback->fps();
    m_isVideo = m_playback->isVideoFile();
    // Ranges are inclusive at both ends. Starting with the whole recording means a dialog closed
    // without a choice still holds a full range.
    m_keep = {{0, m_n - 1}};
    // Opened after a recording, from the tray or a page: always-on-top pins
    // must not cover it.
    ui::keepAbovePins(this);

    setMinimumSize(820, 600);

    placeOnPointerScreen(QSize(1040, 780), 0.9, 0.9);

    QVBoxLayout* outer = rootLayout();
    TitleBandSpec band(QString(), QStringLiteral("TrimTitleBar"),
                       QStringLiteral("TrimTitleText"));
    band.height = 40;
    band.margins = QMargins(16, 0, 6, 0);
    band.closeSize = QSize(40, 40);
    band.pointingHandClose = true;
    m_titleText = addTitleBand(band).text;

    auto* body = new QWidget(this);
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(18, 14, 18, 18);
    bl->setSpacing(12);
    m_hint = new QLabel(body);
    m_hint->setObjectName(QStringLiteral("TrimHint"));
    m_hint->setWordWrap(true);
    bl->addWidget(m_hint);
    m_preview = new QLabel(body);
    m_preview->setObjectName(QStringLiteral("TrimPreview"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumHeight(360);
    // The label must not grow with its pixmap, or every resize would feed itself.
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    bl->addWidget(m_preview, 1);
    m_bar = new TrimRangeBar(m_n, body);
    bl->addWidget(m_bar);
    m_duration = new QLabel(body);
    m_duration->setObjectName(QStringLiteral("TrimDuration"));
    m_duration->setAlignment(Qt::AlignCenter);
    bl->addWidget(m_duration);

    auto* row = new QHBoxLayout;
    m_play = new ui::Button(QString(), ui::Button::Variant::Default, body);
    auto* keepOnly = m_keepOnly = new ui::Button(QString(), ui::Button::Variant::Default, body);
    keepOnly->setLeadingIcon(IconFactory::Kind::Crop);
    auto* cut = m_cut = new ui::Button(QString(), ui::Button::Variant::Danger, body);
    cut->setObjectName(QStringLiteral("cut"));
    cut->setLeadingIcon(IconFactory::Kind::Trash);
    auto* undo = m_undo = new ui::Button(QString(), ui::Button::Variant::Default, body);
    undo->setLeadingIcon(IconFactory::Kind::Undo);
    auto* reset = m_reset = new ui::Button(QString(), ui::Button::Variant::Default, body);
    reset->setLeadingIcon(IconFactory::Kind::Refresh);
    auto* whole = m_whole = new ui::Button(QString(), ui::Button::Variant::Default, body);
    auto* copy = m_copy = new ui::Button(QString(), ui::Button::Variant::Default, body);
    copy->setLeadingIcon(IconFactory::Kind::Copy);
    auto* save = m_save = new ui::Button(QString(), ui::Button::Variant::Primary, body);
    save->setObjectName(QStringLiteral("primary"));
    save->setLeadingIcon(IconFactory::Kind::Save);
    row->addWidget(m_play);
    row->addSpacing(12);
    row->addWidget(keepOnly);
    row->addWidget(cut);
    row->addWidget(undo);
    row->addWidget(reset);
    row->addStretch();
    row->addWidget(whole);
    row->addWidget(copy);
    row->addWidget(save);
    bl->addLayout(row);
    outer->addWidget(body, 1);

    setRestyle([this] { applyThemeStyle(); });

    connect(m_bar, &TrimRangeBar::scrubbing, this, &RecordingTrimDialog::showFrame);
    connect(m_bar, &TrimRangeBar::seeked, m_playback, &VideoPlayback::seekTo);
    connect(m_bar, &TrimRangeBar::selectionChanged, this, [this] { updateDurationLabel(); });
    connect(m_bar, &TrimRangeBar::cutsChanged, this, [this] { updateDurationLabel(); });
    // A second receiver of the same signal: it stops a running preview, which would otherwise move
    // on from the frame being dragged to.
    connect(m_bar, &TrimRangeBar::scrubbing, m_playback, [this] { m_playback->setPlaying(false); });
    // -1 stands for no frame to play, as in nextKeptFrame(); without this test the bar would be
    // asked for a start among no kept frames.
    m_playback->setPlayStartFn([this](int p) { return m_bar->keptFrameCount() == 0 ? -1 : m_bar->playStartFrom(p); });
    m_playback->setNextFrameFn([this](int p) { return nextKeptFrame(p); });
    connect(m_playback, &VideoPlayback::frameChanged, this, [this] { renderPreview(); });
    connect(m_playback, &VideoPlayback::positionChanged, m_bar, [this](int i) { m_bar->setPlayhead(i); });
    connect(m_playback, &VideoPlayback::playingChanged, this, [this] { refreshPlayButton(); });
    connect(m_play, &QPushButton::clicked, this, [this] { m_playback->setPlaying(!m_playback->isPlaying()); });
    connect(keepOnly, &QPushButton::clicked, m_bar, &TrimRangeBar::keepOnlySelection);
    connect(cut, &QPushButton::clicked, m_bar, &TrimRangeBar::cutSelection);
    connect(undo, &QPushButton::clicked, m_bar, &TrimRangeBar::undoCut);
    connect(reset, &QPushButton::clicked, m_bar, &TrimRangeBar::resetCuts);
    // Ignores the cuts made in the bar and does not touch m_action. It needs no check for an empty
    // result, so it does not go through finish().
    connect(whole, &QPushButton::clicked, this, [this] {
        m_keep = {{0, m_n - 1}};
        accept();
    });
    // The number ends up in m_action: 1 for copy, 0 for save.
    connect(copy, &QPushButton::clicked, this, [this] { finish(1); });
    connect(save, &QPushButton::clicked, this, [this] { finish(0); });

    // The buttons and labels were created without text and get it here, which is why this must
    // come after all of them exist.
    retranslate();
    showFrame(0);
}

// Runs once from the constructor and again on each language change, so every text that does not
// come from the current state belongs here and not where the widget is made.
void RecordingTrimDialog::retranslate()
{
    setWindowTitle(tr("剪辑录制片段"));
    m_titleText->setText(tr("剪辑录制片段"));
    m_hint->setText(tr("点时间轴任意位置 = 跳到那一帧看；拖两端手柄 = 框选一段。\n"
                       "框好之后选下面的动作 —— 只框不点，保存的仍是整段。「只留选中段」留下它；"
                       "「剪掉选中段」删掉它（可删中间、可多刀，剩余自动拼接）"));
    m_play->setText(tr("预览播放"));
    m_keepOnly->setText(tr("只留选中段"));
    m_keepOnly->setToolTip(tr("把选区以外的都剪掉，只留你框出的这一段"));
    m_cut->setText(tr("剪掉选中段"));
    m_cut->setToolTip(tr("反过来：删掉你框出的这一段，前后两截自动接上"));
    m_undo->setText(tr("撤销"));
    m_reset->setText(tr("重置"));
    m_whole->setText(tr("用整段"));
    m_copy->setText(tr("复制"));
    m_copy->setToolTip(m_isVideo ? tr("保存并把视频文件放进剪贴板（粘贴出来是一个文件，不是动图）")
                                 : tr("保存并把 GIF 放进剪贴板，可直接粘到聊天窗口"));
    m_save->setText(tr("保存"));
    refreshPlayButton();
    // A standing warning is translated in place; updateDurationLabel() would clear it although
    // nothing is kept yet.
    if (m_warning)
        m_duration->setText(QStringLiteral("✗ ") + tr("至少要保留一段，不能把所有内容都剪掉"));
    else
        updateDurationLabel();
}

void RecordingTrimDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    FramelessDialog::changeEvent(event);
}

void RecordingTrimDialog::finish(int action)
{
    const QList<Range> keep = m_bar->keepRanges();
    // The dialog stays open and shows the reason. The warning lasts until the selection or the
    // cuts change, when updateDurationLabel() replaces it.
    if (keep.isEmpty()) {
        m_warning = true;
        applyDurationWarningStyle();
        m_duration->setText(QStringLiteral("✗ ") + tr("至少要保留一段，不能把所有内容都剪掉"));
        return;
    }
    m_keep = keep;
    m_action = action;
    accept();
}

void RecordingTrimDialog::showFrame(int frame)
{
    m_playback->showFrame(frame);
}

int RecordingTrimDialog::currentPlayIndex() const
{
    return m_playback->position();
}

bool RecordingTrimDialog::isPlaying() const
{
    return m_playback->isPlaying();
}

int RecordingTrimDialog::firstKeptFrame() const
{
    const QList<Range> keep = m_bar->keepRanges();
    return keep.isEmpty() ? 0 : keep.first().first;
}

// Relies on the kept ranges being in ascending order. With (0, 9) and (20, 29) kept, 5 leads to 6,
// 9 and 15 both lead to 20, and 29 gives -1, the end of the preview.
int RecordingTrimDialog::nextKeptFrame(int frame) const
{
    for (const Range& r : m_bar->keepRanges()) {
        if (frame < r.second)
            return std::max(frame + 1, r.first);
    }
    return -1;
}

void RecordingTrimDialog::refreshPlayButton()
{
    const bool playing = m_playback->isPlaying();
    m_play->setLeadingIcon(playing ? IconFactory::Kind::Pause : IconFactory::Kind::Play);
    const QString text = playing ? tr("暂停") : tr("播放");
    m_play->setToolTip(text);
    m_play->setAccessibleName(text);
}

void RecordingTrimDialog::updateDurationLabel()
{
    if (!m_duration || !m_bar)
        return;
    const int k = m_bar->keptFrameCount();
    // The handles may stand in either order and both ends count: 12 and 5 give 8 frames.
    const int s = std::abs(m_bar->selectionEnd() - m_bar->selectionStart()) + 1;
    const int c = m_bar->cutCount();
    // A double, so that the lengths are not cut to whole seconds: 25 frames at 10 fps show as 2.5.
    const double r = m_fps;
    QString text = tr("保存后得到：%n 帧 · %1 秒", nullptr, k).arg(k / r, 0, 'f', 1) +
                   tr("（原片 %n 帧 · %1 秒）", nullptr, m_n).arg(m_n / r, 0, 'f', 1);
    if (c > 0)
        text += tr("  ·  已剪 %n 段", nullptr, c);
    text += tr("    |    框选中 %n 帧 · %1 秒（需点左侧按钮才生效）", nullptr, s).arg(s / r, 0, 'f', 1);
    m_warning = false;
    // Drops the label's own warning style, so that the dialog's rule for #TrimDuration applies
    // again.
    m_duration->setStyleSheet(QString());
    m_duration->setText(text);
}

// Set on the label itself, where it takes precedence over the dialog's style sheet.
void RecordingTrimDialog::applyDurationWarningStyle()
{
    m_duration->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(ui::hex(ui::c(ui::Role::Danger))).arg(13));
}

// Several placeholders are used more than once, so their numbers must keep matching the order of
// the arguments. The preview's background, %6, is fixed and does not follow the theme.
QString RecordingTrimDialog::buildStyle()
{
    const QColor danger = ui::c(ui::Role::Danger);
    return QStringLiteral(
               "QDialog{background:%1;}QLabel{color:%2;}#TrimTitleBar{background:%3;border-top-left-radius:10px;"
               "border-top-right-radius:10px;}#TrimTitleText{color:%2;font-size:13px;font-weight:normal;}"
               "QToolButton#TitleClose{background:transparent;color:%4;border:none;border-radius:6px;font-size:15px;}"
               "QToolButton#TitleClose:hover{background:%5;color:%7;}#TrimHint{color:%4;font-size:12px;}"
               "#TrimDuration{color:%2;font-size:13px;}#TrimPreview{background:%6;border-radius:8px;}")
        .arg(ui::hex(ui::c(ui::Role::SurfaceBase)), ui::hex(ui::c(ui::Role::TextPrimary)),
             ui::hex(ui::c(ui::Role::SurfaceRaised)), ui::hex(ui::c(ui::Role::TextSecondary)), ui::hex(danger),
             QStringLiteral("#17140f"), ui::hex(ui::onBrandText(danger)));
}

void RecordingTrimDialog::applyThemeStyle()
{
    setStyleSheet(buildStyle());
    for (ui::Button* b : findChildren<ui::Button*>())
        b->refreshTheme();
    // The warning's colour was written into the label's own style sheet as a value, so a new theme
    // reaches it only by setting it again.
    if (m_warning)
        applyDurationWarningStyle();
}

void RecordingTrimDialog::renderPreview()
{
    if (!m_preview)
        return;
    const QPixmap frame = m_playback->currentFrame();
    // Without a frame the previous picture stays, which avoids a flash of empty background.
    if (frame.isNull())
        return;
    // Scales from the playback's frame each time, not from the pixmap on the label, so repeated
    // resizing does not blur the picture further.
    m_preview->setPixmap(frame.scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void RecordingTrimDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    renderPreview();
}

void RecordingTrimDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The frame shown by the constructor was scaled before the layout had given the label its
    // size. Waiting for the event loop lets the layout settle first, and with this as context the
    // call is dropped if the dialog is gone by then.
    QTimer::singleShot(0, this, [this] { renderPreview(); });
}

}  // namespace tessary
