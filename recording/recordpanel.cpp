// The recording page's records, its rules (reporting and loading options,
// the input-test decision) and its setters. The cards are built in
// recordpanel_options.cpp, recordpanel_status.cpp and recordpanel_clips.cpp,
// the look in recordpanel_style.cpp.

#include "recording/recordpanel.h"

#include "core/logging.h"
#include "ui/button.h"
#include "ui/levelmeter.h"
#include "ui/palette.h"
#include "ui/switch.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// Control-bar modes by their position on the page.
const char* const kBarModes[] = {"auto", "always", "off"};

// Qt counts a minimised window as visible, so show and hide events alone do not tell whether the
// user can see the page. The poll notices such a change within about a second.
constexpr int kMonitorPollMs = 1000;

// Bounds an index to the three scopes or three bar modes. A combo box with no selection reports
// -1, which becomes 0.
int clampIndex(int index) { return std::clamp(index, 0, 2); }

// Makes the nested types known to the meta-object system by name, as queued signals need. The
// return value exists only so that a static variable can run this once.
int registerTypes()
{
    qRegisterMetaType<RecordPanel::Options>("tessary::RecordPanel::Options");
    qRegisterMetaType<RecordPanel::Scope>("tessary::RecordPanel::Scope");
    qRegisterMetaType<RecordPanel::ClipAction>("tessary::RecordPanel::ClipAction");
    return 0;
}

// Selects the first entry whose data equals the value, compared as a number or as text. A value
// that is not in the list selects entry 0, and pushOptions then reads that entry's data, not the
// value passed in.
void selectData(QComboBox* box, const QVariant& value, bool asInt)
{
    if (!box)
        return;
    int found = 0;
    for (int i = 0; i < box->count(); ++i) {
        const QVariant d = box->itemData(i);
        if (asInt ? d.toInt() == value.toInt() : d.toString() == value.toString()) {
            found = i;
            break;
        }
    }
    box->setCurrentIndex(found);
}

}  // namespace

// pushOptions uses this to tell whether anything changed. A field left out here could change on
// the page without being reported.
bool RecordPanel::Options::operator==(const Options& o) const
{
    return scope == o.scope && mp4 == o.mp4 && audio == o.audio && gain == o.gain &&
           showClicks == o.showClicks && showKeys == o.showKeys && barCaptureMode == o.barCaptureMode &&
           fps == o.fps && gifMaxWidth == o.gifMaxWidth && openTrim == o.openTrim &&
           afterAction == o.afterAction;
}

// Registers the page as a series of build parts whose order matters: the three cards first, then
// the wiring and default values that need their controls, and last the icons, clip rows and
// status.
RecordPanel::RecordPanel(QWidget* parent, Build build)
    : HubPage({QStringLiteral("RecordPanelRoot"), QStringLiteral("RecScroll")}, parent)
{
    // A function-local static, so the registration runs once per process however many panels are
    // made.
    static const int registered = registerTypes();
    Q_UNUSED(registered);

    // The page's sheet before its cards: they are styled once, as they are
    // made, not again when a sheet comes after them. A card a part.
    setStyleSheet(composedStyleSheet());
    QVBoxLayout* column = this->column();
    addBuildPart([this, column] { column->addWidget(buildStartCard()); });
    addBuildPart([this, column] { column->addWidget(buildOptionsCard()); });
    addBuildPart([this, column] {
        column->addWidget(buildClipsCard());
        column->addStretch(1);
    });
    addBuildPart([this] {
        connectControls();
        m_monitorTimer = new QTimer(this);
        m_monitorTimer->setInterval(kMonitorPollMs);
        connect(m_monitorTimer, &QTimer::timeout, this, [this] { syncMonitor(); });
        m_monitorTimer->start();
        // Puts the controls on the record's defaults. The handlers are connected already, but
        // m_loading inside setOptions keeps this from being reported as a user's change.
        setOptions(Options());
    });
    addBuildPart([this] {
        // Its widgets were just made in the theme in force and follow it
        // themselves; of a restyle only the page's own icons are left.
        setRestyle([this] { refreshTheme(); }, false);
        refreshIcons();
        rebuildClips();
        refreshStatus();
    });
    completeUnlessInParts(build);
}

RecordPanel::~RecordPanel() = default;

// Without the selector this answers "none", which keeps syncMonitor from asking for a level test.
QString RecordPanel::currentAudio() const
{
    if (!m_audio)
        return QStringLiteral("none");
    return m_audio->currentData().toString();
}

// Reads the controls into a fresh record and reports it only if it differs from m_options. A
// missing control gives a default instead of a crash, such as "auto" for the gain.
void RecordPanel::pushOptions()
{
    if (m_loading)
        return;
    Options o;
    o.scope = Scope(clampIndex(m_scope ? m_scope->currentIndex() : 0));
    o.mp4 = m_format && m_format->currentIndex() == 1;
    o.audio = m_audio ? m_audio->currentData().toString() : QString();
    const int gainMode = m_gainMode ? m_gainMode->currentIndex() : 1;
    if (gainMode == 0) {
        o.gain = QStringLiteral("off");
    } else if (gainMode == 1) {
        o.gain = QStringLiteral("auto");
    } else {
        // Index 2 is the manual gain in decibels. The text is parsed as a whole decimal number and
        // written back in plain form: " +6 " becomes "6", while an empty or unreadable entry
        // becomes "0".
        bool ok = false;
        const int db = m_gainEdit ? m_gainEdit->text().trimmed().toInt(&ok, 10) : 0;
        o.gain = QString::number(ok ? db : 0);
    }
    // Where they cannot be drawn the switches show off; the stored choices stay.
    o.showClicks = m_inputEffectsSupported ? m_showClicks && m_showClicks->isChecked() : m_options.showClicks;
    o.showKeys = m_inputEffectsSupported ? m_showKeys && m_showKeys->isChecked() : m_options.showKeys;
    o.openTrim = m_openTrim && m_openTrim->isChecked();
    o.barCaptureMode = QLatin1String(kBarModes[clampIndex(m_barMode ? m_barMode->currentIndex() : 0)]);
    o.fps = m_fps ? m_fps->currentData().toInt() : 0;
    o.gifMaxWidth = m_gifWidth ? m_gifWidth->currentData().toInt() : 0;
    o.afterAction = m_afterAction ? m_afterAction->currentData().toString() : QString();
    if (o == m_options)
        return;
    // Stored before the signal, so a slot that comes back into the panel already finds the new
    // options and does not set off a second report.
    m_options = o;
    Q_EMIT optionsChanged(m_options);
    refreshStatus();
}

// Loads options from outside into the controls without emitting optionsChanged. m_options keeps
// the record as given, even where a control can only show a fallback.
void RecordPanel::setOptions(const Options& options)
{
    // Setting a control can fire its change signal. While this flag is up pushOptions returns at
    // once; otherwise it would report a mix of new and old values halfway through.
    m_loading = true;
    m_options = options;
    if (m_scope)
        m_scope->setCurrentIndex(int(options.scope));
    if (m_format)
        m_format->setCurrentIndex(options.mp4 ? 1 : 0);
    selectData(m_audio, options.audio, false);
    if (m_gainMode) {
        if (options.gain == QLatin1String("off")) {
            m_gainMode->setCurrentIndex(0);
        } else if (options.gain == QLatin1String("auto")) {
            m_gainMode->setCurrentIndex(1);
        } else {
            // Anything but "off" and "auto" is taken as a decibel figure and shown as it stands.
            // In the other two modes the edit field keeps its earlier text.
            m_gainMode->setCurrentIndex(2);
            if (m_gainEdit)
                m_gainEdit->setText(options.gain);
        }
    }
    if (m_showClicks)
        m_showClicks->setChecked(m_inputEffectsSupported && options.showClicks);
    if (m_showKeys)
        m_showKeys->setChecked(m_inputEffectsSupported && options.showKeys);
    if (m_barMode) {
        // A mode that is not in kBarModes shows as the first one, "auto".
        int index = 0;
        for (int i = 0; i < 3; ++i) {
            if (options.barCaptureMode == QLatin1String(kBarModes[i]))
                index = i;
        }
        m_barMode->setCurrentIndex(index);
    }
    selectData(m_fps, options.fps, true);
    selectData(m_gifWidth, options.gifMaxWidth, true);
    if (m_openTrim)
        m_openTrim->setChecked(options.openTrim);
    selectData(m_afterAction, options.afterAction, false);
    m_loading = false;
    // These follow once the flag is down, because the gain field, the level test and the status
    // texts all depend on the values just loaded.
    syncGainEditable();
    syncMonitor();
    refreshStatus();
}

bool RecordPanel::isOnScreenForUser() const
{
    const QWidget* top = window();
    return isVisible() && !(top && top->isMinimized());
}

// Works out whether the input level test should run and asks for it by signal. Called from the
// timer, on show and hide, and after a change of options or recording state, so it has to be cheap
// and harmless to repeat.
void RecordPanel::syncMonitor()
{
    const QString audio = currentAudio();
    // This and the minimised flag are read only for the log line; isOnScreenForUser makes the
    // decision.
    const bool visible = isVisible();
    const QWidget* top = window();
    const bool minimized = top && top->isMinimized();
    const bool onScreen = isOnScreenForUser();
    // No level test where this build cannot capture sound at all.
    const bool want = onScreen && m_audioSupported && audio != QLatin1String("none") && !m_recording;
    const bool wantMic = audio == QLatin1String("mic") || audio == QLatin1String("both");
    // Most timer ticks end here, so the signal and the log line mark changes of the request rather
    // than every poll.
    if (want == m_monitorRequested)
        return;
    // Noted before the signal goes out, so a slot that leads back here does not repeat the
    // request.
    m_monitorRequested = want;
    auto b = [](bool v) { return v ? "true" : "false"; };
    qCInfo(txUi).noquote() << "RecordPanel · 试麦请求 =" << b(want) << "· onScreen =" << b(onScreen)
                           << "(visible =" << b(visible) << "· minimized =" << b(minimized) << ")"
                           << "· recording =" << b(m_recording) << "· audio ="
                           << QStringLiteral("\"%1\"").arg(audio);
    Q_EMIT inputMonitorRequested(want, wantMic);
    // Turning off takes effect on the meter at once. Turning on only sends the request, and the
    // meter waits for a call to setMonitoring(true).
    if (!want)
        setMonitoring(false);
}

void RecordPanel::showEvent(QShowEvent* event)
{
    HubPage::showEvent(event);
    syncMonitor();
    refreshStatus();
}

void RecordPanel::hideEvent(QHideEvent* event)
{
    HubPage::hideEvent(event);
    // Ends the level test as soon as the page is hidden, without waiting for the next poll.
    syncMonitor();
}

void RecordPanel::setAudioLevel(double level)
{
    if (m_meter)
        m_meter->setLevel(level);
}

void RecordPanel::setMonitoring(bool on)
{
    m_monitoring = on;
    if (m_meter)
        m_meter->setActive(on);
}

void RecordPanel::setRecordingState(bool recording)
{
    // A repeated state is ignored, so the button, the icons and the status are not redone for
    // nothing.
    if (recording == m_recording)
        return;
    m_recording = recording;
    if (m_goButton) {
        const QString text = recording ? tr("停止录制") : tr("开始录制");
        m_goButton->setText(text);
        m_goButton->setAccessibleName(text);
    }
    refreshIcons();
    // The level test gives way to a recording and may return after it; m_recording has to be set
    // before this call.
    syncMonitor();
    refreshStatus();
}

void RecordPanel::setGifskiInfo(bool found, const QString& version)
{
    m_gifskiFound = found;
    m_gifskiVersion = version;
    refreshStatus();
}

void RecordPanel::setLastRecording(const QString& text)
{
    m_lastRecording = text;
    refreshStatus();
}

void RecordPanel::setOutputDir(const QString& dir)
{
    m_outputDir = dir;
    refreshStatus();
}

void RecordPanel::setHotkey(const QString& text)
{
    m_hotkey = text;
    refreshStatus();
}

void RecordPanel::setClips(const QList<Clip>& clips)
{
    m_clips = clips;
    rebuildClips();
}

// Size of a thumbnail in physical pixels, the unit clipFromShot expects for its box. Fractions are
// cut off.
QSize RecordPanel::thumbBoxDevicePx() const
{
    const qreal dpr = devicePixelRatioF();
    // Written as a negation so that a NaN ratio is caught together with zero and negative ones.
    if (!(dpr > 0))
        return QSize(kThumbW, kThumbH);
    return QSize(int(kThumbW * dpr), int(kThumbH * dpr));
}

// Splits a shortcut into its keys: "Ctrl + Shift + R" gives "Ctrl", "Shift" and "R". Empty text
// gives an empty list.
QStringList RecordPanel::splitHotkey(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Empty parts are kept on purpose, as they show that the plus sign is itself a key. "Ctrl++"
    // splits into "Ctrl" and two empty parts, so the text is returned whole as one entry.
    QStringList parts = t.split(QLatin1Char('+'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    bool anyEmpty = false;
    for (QString& p : parts) {
        p = p.trimmed();
        anyEmpty = anyEmpty || p.isEmpty();
    }
    if (parts.size() > 1 && !anyEmpty)
        return parts;
    return {t};
}

}  // namespace tessary
