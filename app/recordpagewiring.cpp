// The recording page's wiring: options to and from "config.ini", the factory
// reset, the sound devices, the gifski probe, the recent recordings, the
// recorder's state and the level test.

#include "app/recordpagewiring.h"

#include "app/hubwiring.h"
#include "core/configmanager.h"
#include "core/displayformats.h"
#include "core/hotkeysettings.h"
#include "core/logging.h"
#include "history/storageservice.h"
#include "recording/mediaplatform.h"
#include "recording/recordingflow.h"
#include "recording/recordingservice.h"
#include "recording/recordpagedata.h"
#include "recording/recordpanel.h"
#include "shell/controlcenter.h"
#include "ui/toastnotification.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QProcess>

namespace tessary {

namespace {

// Supplies a static tr() with the context tessary::RecordPanel, so that the free functions and
// lambdas here, which belong to no QObject class, look their texts up beside the page's own.
// Another context string would miss the existing translations.
struct RecordWiringText {
    Q_DECLARE_TR_FUNCTIONS(tessary::RecordPanel)
};

// Runs once during the wiring and again whenever the page asks for a new enumeration. Each run
// queries the system afresh and keeps nothing between runs.
void refreshAudioDevices()
{
    RecordPanel* page = main::hubRecordPanel;
    if (!page)
        return;
    RecordPanel::AudioDevices devices;
    devices.systemDefault = defaultAudioDeviceName(AudioSourceKind::System);
    devices.micDefault = defaultAudioDeviceName(AudioSourceKind::Microphone);
    // Without capture support the two counts keep the defaults of AudioDevices, while the default
    // device names above are asked for either way.
    if (audioCaptureSupported()) {
        devices.systemCount = int(enumerateAudioDevices(AudioSourceKind::System).size());
        devices.micCount = int(enumerateAudioDevices(AudioSourceKind::Microphone).size());
    }
    page->setAudioDevices(devices);
}

// Writes a default-constructed Options, then reads it back through loadOptions, so the page shows
// what the configuration now holds. The reset and its toast happen even when there is no page.
void factoryReset()
{
    ConfigManager& config = ConfigManager::instance();
    recordpage::storeOptions(config, RecordPanel::Options());
    if (RecordPanel* page = main::hubRecordPanel)
        page->setOptions(recordpage::loadOptions(config));
    ToastNotification::notify(RecordWiringText::tr("Tessary · 录屏"), RecordWiringText::tr("录制选项已恢复出厂默认"), 3500);
}

// gifski answers "gifski 1.7.1": the last word is the version.
void probeGifski(ControlCenter* hub)
{
    const QString path = RecordingService::findGifski();
    // The page learns in two steps: at once whether the program was found, with an empty version,
    // and the version itself only when the process below has finished.
    if (RecordPanel* page = main::hubRecordPanel)
        page->setGifskiInfo(!path.isEmpty(), QString());
    if (path.isEmpty())
        return;
    // Owned by the hub, so a process still running when the hub is destroyed goes with it.
    auto* process = new QProcess(hub);
    QObject::connect(process, &QProcess::finished, hub, [process](int exitCode, QProcess::ExitStatus) {
        const QString output = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
        // The process is the sender of the signal being handled, so its deletion has to wait for
        // the event loop.
        process->deleteLater();
        // Looked up again because the answer arrives later, when the page seen above may no longer
        // be there.
        if (RecordPanel* page = main::hubRecordPanel)
            page->setGifskiInfo(true, recordpage::gifskiVersion(exitCode, output));
    });
    process->start(path, {QStringLiteral("--version")});
}

void levelTest(bool on, bool wantMic)
{
    RecordingService& service = RecordingService::instance();
    // Stays false both when the test is switched off and when the monitor fails to start, so the
    // page shows monitoring only after a successful start.
    bool ok = false;
    if (on)
        ok = service.startInputMonitor(wantMic ? AudioSourceKind::Microphone : AudioSourceKind::System);
    else
        service.stopInputMonitor();
    if (RecordPanel* page = main::hubRecordPanel)
        page->setMonitoring(ok);
}

}  // namespace

void refreshRecordClips()
{
    RecordPanel* page = main::hubRecordPanel;
    if (!page)
        return;
    HistoryFilter filter;
    filter.scope = HistoryFilter::All;
    filter.sort = 0;
    // The filter's type is the category's enum value plus one; passing the bare value would select
    // something else.
    filter.type = int(ConfigManager::Recording) + 1;
    filter.limit = 6;
    const QSize box = page->thumbBoxDevicePx();
    const qreal dpr = page->devicePixelRatioF();
    const bool trim = videoTrimSupported();
    QList<RecordPanel::Clip> clips;
    for (const ShotRecord& shot : StorageService::instance().listShots(filter))
        clips.append(recordpage::clipFromShot(shot, box, dpr, trim));
    page->setClips(clips);
}

// A second call for the same page would double the connections, so one click would then request
// two recordings. main::hubRecordPanel must already be set, because the helpers called here read
// that global instead of the parameter and would silently leave the device list and clips
// unfilled.
void wireRecordPage(ControlCenter* hub, RecordPanel* page)
{
    ConfigManager& config = ConfigManager::instance();
    page->setFormatDefaultFps(10, 30);
    page->setMp4Supported(mp4RecordingSupported());
    page->setAudioSupported(audioCaptureSupported());
    page->setVideoTrimSupported(videoTrimSupported());
    page->setInputEffectsSupported(inputEffectsSupported());
    QObject::connect(page, &RecordPanel::optionsChanged, hub, [](const RecordPanel::Options& options) {
        recordpage::storeOptions(ConfigManager::instance(), options);
    });
    QObject::connect(page, &RecordPanel::restoreDefaultsRequested, hub, [] { factoryReset(); });
    QObject::connect(page, &RecordPanel::reEnumerateDevicesRequested, hub, [] {
        refreshAudioDevices();
        ToastNotification::notify(RecordWiringText::tr("Tessary · 录屏"), RecordWiringText::tr("已重新问过系统：输入/输出设备清单已刷新"), 2500);
    });
    refreshAudioDevices();
    probeGifski(hub);
    // The page is the context object, so Qt drops the connection when the page is destroyed,
    // although the storage service lives on.
    QObject::connect(&StorageService::instance(), &StorageService::historyChanged, page,
                     [] { refreshRecordClips(); });
    refreshRecordClips();
    // The summary itself is connected by the hub assembly with the other pages'.
    page->setOutputDir(config.saveDirFor(ConfigManager::Recording));
    page->setHotkey(hotkeysettings::keyForm(config.recordingHotkey()).toString(QKeySequence::NativeText));
    page->setOptions(recordpage::loadOptions(config));
    // Captures nothing: the page is looked up at the time of the call, and a null one makes the
    // call do nothing.
    g_syncRecordPanelFromConfig = [] {
        if (RecordPanel* p = main::hubRecordPanel)
            p->setOptions(recordpage::loadOptions(ConfigManager::instance()));
    };
    // Only passes the request on. The page's state changes when the service reports
    // recordingStarted, so a start that comes to nothing leaves it as it was.
    QObject::connect(page, &RecordPanel::startRecordingRequested, hub, [](RecordPanel::Scope scope) {
        RecordingFlow::instance().requestRecording(recordpage::scopeText(scope));
    });
    RecordingService& service = RecordingService::instance();
    QObject::connect(page, &RecordPanel::stopRecordingRequested, &service, &RecordingService::stop);
    // Driven by the service's signals and not by the page's own button, so a recording started
    // elsewhere, such as by the MCP tools, shows here too.
    QObject::connect(&service, &RecordingService::recordingStarted, page, [page] { page->setRecordingState(true); });
    QObject::connect(&service, &RecordingService::recordingFinished, page,
                     [page](const QString& path, qint64 size) {
                         page->setRecordingState(false);
                         // Both values go into one arg() call, which replaces the markers in a
                         // single pass: a file named "a%2.gif" keeps its name, where chained calls
                         // would put the size inside it.
                         page->setLastRecording(QStringLiteral("%1 · %2").arg(QFileInfo(path).fileName(),
                                                                              bytesize::forDisplay(size)));
                     });
    QObject::connect(&service, &RecordingService::recordingFailed, page, [page] { page->setRecordingState(false); });
    // The recording has ended once its frames wait for the trim dialog: the
    // page's button would otherwise still offer to stop it.
    QObject::connect(&service, &RecordingService::recordingReadyForTrim, page,
                     [page] { page->setRecordingState(false); });
    QObject::connect(&service, &RecordingService::audioLevel, page, &RecordPanel::setAudioLevel);
    QObject::connect(page, &RecordPanel::inputMonitorRequested, hub, &levelTest);
    QObject::connect(page, &RecordPanel::clipActionRequested, hub,
                     [hub](qint64 id, RecordPanel::ClipAction action) {
                         // The callback rebuilds the list through the global and holds no page
                         // pointer, so it may also run after the page has gone.
                         recordpage::runClipAction(id, action, hub, [] { refreshRecordClips(); });
                     });
    // A recording already running when the hub opens.
    page->setRecordingState(service.isRecording());
}

}  // namespace tessary
