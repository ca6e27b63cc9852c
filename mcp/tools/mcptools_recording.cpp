// The recording tools: start, stop and ask about a screen recording through
// the recording hooks that tray start-up installs, and find earlier
// recordings in the history and on disk.
#include "core/configmanager.h"
#include "history/shotrecord.h"
#include "history/storageservice.h"
#include "mcp/mcptoolfamilies.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_jsonargs.h"
#include "mcp/tools/mcptools_toolspec.h"
#include "mcp/tools/mcptools_windowtools.h"
#include "platform/automationservice.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>

#include <algorithm>

namespace tessary::mcptools {

namespace {

// What the disk says about a recording's file right now, as opposed to what its history row
// remembers. The list and the metadata tool both read it, so they agree on what counts as a
// missing file.
struct FileFacts {
    // True only for a regular file; a directory at that path counts as missing.
    bool exists = false;
    // Stays 0 when the file is missing, so a 0 here has to be read together with exists.
    qint64 sizeBytes = 0;
    // Taken from the path text alone, so it is filled in even when the file itself is gone.
    QString fileName;
};

// Looks at the disk on each call and keeps nothing between calls. An empty path gives
// exists=false, size 0 and an empty name.
FileFacts fileFactsOf(const QString& path)
{
    const QFileInfo info(path);
    FileFacts facts;
    // The empty-path test comes first, so a history row without a path is reported as missing
    // without asking the file system.
    facts.exists = !path.isEmpty() && info.isFile();
    facts.sizeBytes = facts.exists ? info.size() : 0;
    facts.fileName = info.fileName();
    return facts;
}

// Turns milliseconds into text for the replies. 12300 gives "12.3s", and 83500 gives "1m 23.5s"
// (83500 / 60000 = 1, remainder 23500). There is no hour step, so 3600000 reads "60m 0.0s".
QString humanMs(qint64 ms)
{
    // Zero stands for a duration that was not stored, so it must not be printed as "0.0s".
    if (ms <= 0)
        return QStringLiteral("(unknown)");
    if (ms < 60000)
        return QStringLiteral("%1s").arg(double(ms) / 1000.0, 0, 'f', 1);
    return QStringLiteral("%1m %2s").arg(ms / 60000).arg(double(ms % 60000) / 1000.0, 0, 'f', 1);
}

// The shared refusal for a tool whose hooks are not installed. toolName goes into the text so that
// the caller knows which call to retry.
QJsonObject noGuiError(const QString& toolName)
{
    return mcpError(
        QStringLiteral("%1 requires the Tessary GUI to be running \u2014 screen recording needs the "
                       "app's recording pipeline (on-screen indicator, history, encoder). Ask the "
                       "user to open Tessary (it lives in the tray), then retry.")
            .arg(toolName));
}

// Describes the running recording, or returns an empty string when there is none. An empty string
// also comes back when the status hook is missing, so the callers test that hook first; otherwise
// "no GUI" would read as "not recording".
QString describeLiveRecording()
{
    const auto& hooks = recordingHooks();
    if (!hooks.status)
        return QString();
    int elapsedMs = 0;
    int frames = 0;
    bool paused = false;
    bool startedByMcp = false;
    // The hook's return value says whether a recording is running; the four outputs are used only
    // when it is true.
    if (!hooks.status(&elapsedMs, &frames, &paused, &startedByMcp))
        return QString();
    // The sentence starts in lower case without an article because the callers embed it: "Cannot
    // start: a recording is RUNNING..." and "Yes — recording is RUNNING...". A change of wording
    // here has to fit both.
    return QStringLiteral("recording is RUNNING: %1 elapsed, %2 frame(s)%3, started by %4")
        .arg(humanMs(elapsedMs), QString::number(frames),
             paused ? QStringLiteral(", currently PAUSED") : QString(),
             startedByMcp ? QStringLiteral("you (this MCP session)")
                          : QStringLiteral("the user (from the Tessary UI / hotkey)"));
}

// Reads an optional integer and forces it into low..high. With max_seconds limits of 5 and 600, a
// request for 2 becomes 5 and one for 9999 becomes 600, without an error. low must not exceed
// high, which std::clamp requires.
int recBoundedInt(const QJsonObject& arguments, const char* key, int defaultValue, int low, int high)
{
    const QString k = QLatin1String(key);
    // A missing key returns the default as it stands, unclamped, so callers have to pass a default
    // that already lies within the range.
    if (!arguments.contains(k))
        return defaultValue;
    return std::clamp(argInt(arguments, k, defaultValue), low, high);
}

// Checks everything before it touches the recorder: hooks, a running recording, the area, the
// format and the time limit. hooks.start comes last, so a call refused by one of these checks has
// started nothing.
QJsonObject toolRecordingStart(const QJsonObject& arguments)
{
    const auto& hooks = recordingHooks();
    // The status hook is required as well as start, because without it the check for a running
    // recording below would find nothing and let a second start through.
    if (!hooks.start || !hooks.status)
        return noGuiError(QStringLiteral("recording_start"));
    const QString live = describeLiveRecording();
    if (!live.isEmpty()) {
        return mcpError(QStringLiteral("Cannot start: a %1. Starting over would throw away a real "
                                       "video file that is already on disk. Call recording_stop "
                                       "first (or recording_status to check).")
                            .arg(live));
    }

    QRect region;
    QString label;
    // A region needs both w and h. With only one of them, or with x/y alone, the call falls
    // through to the whole-screen branch and the coordinates are ignored. When both are present,
    // "screen" is not looked at.
    if (arguments.contains(QStringLiteral("w")) && arguments.contains(QStringLiteral("h"))) {
        const int w = argInt(arguments, QStringLiteral("w"), 0);
        const int h = argInt(arguments, QStringLiteral("h"), 0);
        // Tested before the rectangle is built, so that a zero or negative size gets its own
        // message instead of the out-of-bounds one.
        if (w <= 0 || h <= 0)
            return mcpError(QStringLiteral("Invalid region size (w/h must be > 0)."));
        // A missing x or y counts as 0, the origin of the virtual desktop. Negative values are
        // accepted, since a screen may lie to the left of or above the primary one.
        const int x = argInt(arguments, QStringLiteral("x"), 0);
        const int y = argInt(arguments, QStringLiteral("y"), 0);
        // Only what lies on the desktop can be recorded; a rectangle far
        // outside it must not reach the recorder as a huge frame.
        const QRect asked(x, y, w, h);
        // Clips rather than refuses. On a single 1920x1080 desktop, x=1800, y=0, w=400, h=300
        // becomes 1800,0 120x300.
        region = asked.intersected(automation::virtualScreenGeometry());
        // Empty here means that the rectangle and the desktop do not overlap at all.
        if (region.isEmpty())
            return mcpError(QStringLiteral("Region out of bounds"));
        // Built from the clipped region, not from the requested numbers, so the reply tells the
        // caller what is really being recorded.
        label = QStringLiteral("region %1,%2 %3x%4 (logical px)")
                    .arg(region.x())
                    .arg(region.y())
                    .arg(region.width())
                    .arg(region.height());
    } else {
        const QList<QScreen*> screens = QGuiApplication::screens();
        // Also guarantees that screens.first() below has an element to return.
        if (screens.isEmpty())
            return mcpError(QStringLiteral("No screens available."));
        QScreen* screen = nullptr;
        if (arguments.contains(QStringLiteral("screen"))) {
            const int index = argInt(arguments, QStringLiteral("screen"), 0);
            // Rejected rather than clamped, so that a wrong index does not record a different
            // screen than the one asked for. With two screens, index 2 is answered with the valid
            // range 0..1.
            if (index < 0 || index >= screens.size()) {
                return mcpError(QStringLiteral("screen=%1 is out of range \u2014 there %2 %3 "
                                               "screen(s) (0..%4). Call get_screen_info to see them.")
                                    .arg(index)
                                    .arg(screens.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                                    .arg(screens.size())
                                    .arg(screens.size() - 1));
            }
            screen = screens.at(index);
            label = QStringLiteral("screen %1").arg(index);
        } else {
            // screenAt returns null when the cursor is at a point no screen covers, for example in
            // a gap between monitors of different sizes. The fallbacks are the primary screen and
            // then the first in the list, so screen is not null when its geometry is read.
            screen = QGuiApplication::screenAt(QCursor::pos());
            if (!screen)
                screen = QGuiApplication::primaryScreen();
            if (!screen)
                screen = screens.first();
            label = QStringLiteral("the screen under the cursor");
        }
        // QScreen::geometry is in virtual-desktop logical coordinates, the same space as the
        // region branch, so the start hook gets one kind of rectangle either way.
        region = screen->geometry();
        label += QStringLiteral(" (%1x%2)").arg(region.width()).arg(region.height());
    }

    // The user's setting is the starting value; a "format" argument replaces it for this call and
    // leaves the setting untouched.
    bool mp4 = ConfigManager::instance().recordingFormatIsMp4();
    // toString() gives an empty string for a missing or non-string value, so both of these, and a
    // blank string, keep the user's setting. Other text must match gif or mp4 in any letter case,
    // or the call is refused.
    const QString format = arguments.value(QStringLiteral("format")).toString().trimmed();
    if (!format.isEmpty()) {
        if (format.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0)
            mp4 = true;
        else if (format.compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0)
            mp4 = false;
        else
            return mcpError(QStringLiteral("format must be \"gif\" or \"mp4\" (got \"") + format
                            + QStringLiteral("\")."));
    }
    // The default and limits repeat those in the schema registered below; change both together, or
    // the tool will advertise a range it does not apply.
    const int maxSeconds = recBoundedInt(arguments, "max_seconds", 120, 5, 600);

    QString error;
    // The hook may fail without giving a reason, so a general message stands in for an empty one.
    if (!hooks.start(region, mp4, maxSeconds, &error))
        return mcpError(error.isEmpty() ? QStringLiteral("Failed to start recording.") : error);
    return mcpOkText(
        QStringLiteral(
            "Recording started \u2014 %1, format %2, NO AUDIO (this build records no microphone "
            "or system sound at all, neither for an AI nor from the Tessary UI). It stops "
            "automatically after %3s if you don't call "
            "recording_stop, and the file is still saved in that case. The user sees a recording "
            "indicator the whole time. Now do whatever should be captured, then call "
            "recording_stop.")
            .arg(label, mp4 ? QStringLiteral("mp4") : QStringLiteral("gif"),
                 QString::number(maxSeconds)));
}

// Ends a recording and waits for its file. Three outcomes follow from the hook: true means saved,
// false with an error text means failed, and false without a text means that the wait ran out.
QJsonObject toolRecordingStop(const QJsonObject& arguments)
{
    const auto& hooks = recordingHooks();
    if (!hooks.stop || !hooks.status)
        return noGuiError(QStringLiteral("recording_stop"));
    // Answered before the stop hook is called, so that "nothing is running" is not mistaken for a
    // time-out, which is how a false result without an error text is read below.
    if (describeLiveRecording().isEmpty()) {
        return mcpError(QStringLiteral(
            "Not recording. Either it was never started, it already hit its time limit, or the "
            "user stopped it from the Tessary UI. Call list_recordings to find the file if a "
            "recording did happen."));
    }
    // In milliseconds, unlike max_seconds. It limits the wait for the file, not the length of the
    // recording.
    const int timeoutMs = recBoundedInt(arguments, "timeout_ms", 60000, 5000, 300000);
    QString path;
    qint64 sizeBytes = 0;
    int durationMs = 0;
    qint64 shotId = 0;
    QString error;
    if (hooks.stop(timeoutMs, &path, &sizeBytes, &durationMs, &shotId, &error)) {
        // The path is joined with + and stays outside arg(), which would otherwise treat a "%1"
        // within a file name as a placeholder.
        QString text = QStringLiteral("Recording saved: ") + path
                       + QStringLiteral("\n  duration %1 \u00b7 %2 bytes")
                             .arg(humanMs(durationMs), QString::number(sizeBytes));
        // Without a positive id there is no history entry to point to, so the line is left out. A
        // single arg() fills both %1 places in the text.
        if (shotId > 0) {
            text += QStringLiteral("\n  history id=%1 \u2014 use get_recording{id:%1} for its metadata")
                        .arg(shotId);
        }
        return mcpOkText(text);
    }
    // A reported error has to be passed on first; the text below promises that the recording is
    // not lost, which holds only for a time-out.
    if (!error.isEmpty())
        return mcpError(error);
    return mcpError(QStringLiteral("Stop was issued, but the file was not finished within %1 ms "
                                   "\u2014 encoding is still running. The recording is NOT lost: "
                                   "call list_recordings in a few seconds to pick it up.")
                        .arg(timeoutMs));
}

// Takes no arguments and changes nothing. The missing hook is handled first because
// describeLiveRecording returns the same empty string for that case as for an idle recorder.
QJsonObject toolRecordingStatus(const QJsonObject&)
{
    if (!recordingHooks().status)
        return noGuiError(QStringLiteral("recording_status"));
    const QString live = describeLiveRecording();
    if (!live.isEmpty())
        return mcpOkText(QStringLiteral("Yes \u2014 %1. Call recording_stop to finish it.").arg(live));
    return mcpOkText(QStringLiteral("Not recording right now. Start one with recording_start, or "
                                    "call list_recordings to see earlier recordings."));
}

// Lists recordings from history, one line each. Rows whose file is gone are kept and marked, since
// their metadata can still be read by id.
QJsonObject toolListRecordings(const QJsonObject& arguments)
{
    HistoryFilter filter;
    filter.scope = HistoryFilter::All;
    filter.sort = 0;
    // The filter expects the category's enum value plus one, not the bare value; without the
    // offset the query would ask for a different type.
    filter.type = int(ConfigManager::Recording) + 1;
    filter.limit = recBoundedInt(arguments, "count", 10, 1, 100);
    const QList<ShotRecord> rows = StorageService::instance().listShots(filter);
    if (rows.isEmpty()) {
        return mcpOkText(QStringLiteral("No recordings in history yet. Make one with "
                                        "recording_start / recording_stop, or the user can record "
                                        "from the Tessary UI."));
    }
    // The number is that of the rows returned, which the count argument limits to 100 at most, so
    // it may be smaller than the number of recordings in history.
    QString text = QStringLiteral("%1 recording(s), newest first:\n").arg(rows.size());
    for (const ShotRecord& r : rows) {
        // One disk lookup per row, so the cost grows with count.
        const FileFacts facts = fileFactsOf(r.path);
        // The file name is added outside arg() for the same reason as the path in
        // toolRecordingStop. The duration at the end of the line is dropped when it is not
        // positive, rather than shown as unknown.
        text += QStringLiteral("  id=%1 \u00b7 %2 \u00b7 ")
                    .arg(QString::number(r.id), r.createdAt.toString(Qt::ISODate))
                + facts.fileName
                + QStringLiteral(" \u00b7 %1\u00d7%2 \u00b7 %3%4\n")
                      .arg(QString::number(r.width), QString::number(r.height),
                           facts.exists ? QStringLiteral("%1 bytes").arg(facts.sizeBytes)
                                        : QStringLiteral("FILE MISSING"),
                           r.durationMs > 0 ? QStringLiteral(" \u00b7 ") + humanMs(r.durationMs)
                                            : QString());
    }
    text += QStringLiteral("\nUse get_recording{id} for the file path and full metadata.");
    return mcpOkText(text);
}

// Looks up one entry by id and returns a summary line, the metadata as JSON, and notes on values
// that could mislead. The lookup is not limited to recordings, so the category is checked
// afterwards.
QJsonObject toolGetRecording(const QJsonObject& arguments)
{
    // A missing id becomes 0, which is not a valid entry id and ends in the "No history entry"
    // reply below.
    const qint64 id = jsonInt64(arguments, QStringLiteral("id"), 0);
    const ShotRecord record = StorageService::instance().findShot(id);
    if (record.id <= 0) {
        return mcpError(QStringLiteral("No history entry with id=%1. Call list_recordings to see "
                                       "what exists.")
                            .arg(id));
    }
    if (record.category != QLatin1String("recording")) {
        // Both values go into one arg() call, which replaces the placeholders in a single pass; %1
        // appears twice and takes the id both times.
        return mcpError(QStringLiteral("id=%1 is a \"%2\" entry, not a recording. Use "
                                       "get_shot{id:%1} for images, or list_recordings to find a "
                                       "real recording.")
                            .arg(QString::number(id), record.category));
    }
    const FileFacts facts = fileFactsOf(record.path);
    // filename, fileExists and sizeBytes come from the disk just now, while the other values come
    // from the history row. For a deleted file, sizeBytes is therefore 0 while width and height
    // keep their stored values.
    const QJsonObject meta{{QStringLiteral("id"), QJsonValue(record.id)},
                           {QStringLiteral("path"), record.path},
                           {QStringLiteral("filename"), facts.fileName},
                           {QStringLiteral("fileExists"), facts.exists},
                           {QStringLiteral("width"), record.width},
                           {QStringLiteral("height"), record.height},
                           {QStringLiteral("sizeBytes"), QJsonValue(facts.sizeBytes)},
                           {QStringLiteral("durationMs"), record.durationMs},
                           {QStringLiteral("fps"), record.fps},
                           {QStringLiteral("createdAt"), record.createdAt.toString(Qt::ISODate)}};
    // Qt writes four-space indentation and sorted keys.
    const QString json = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Indented));
    // One unknown value is enough for the note: a row with a duration but fps 0 gets it too.
    // Without it, a caller would take the 0 in the JSON for a real measurement.
    const QString durationNote =
        record.durationMs <= 0 || record.fps <= 0
            ? QStringLiteral("\n(durationMs/fps = 0 means UNKNOWN \u2014 recordings made before "
                             "Tessary started storing them have no such value; it cannot be "
                             "recomputed afterwards.)")
            : QString();
    const QString missingNote =
        facts.exists ? QString()
                     : QStringLiteral("\nThe video FILE IS GONE from disk (moved or deleted outside "
                                      "Tessary) - only the history entry is left, so sizeBytes is 0.");
    // File name, JSON and notes are appended after arg() has run on the first literal, so percent
    // signs in them stay as they are.
    return mcpOkText(QStringLiteral("Recording id=%1 \u00b7 ").arg(record.id) + facts.fileName
                     + QStringLiteral(" \u00b7 ") + humanMs(record.durationMs) + QLatin1Char('\n')
                     + json + durationNote + missingNote);
}

// Schema for an integer argument, with optional extras such as limits or a description. "type" is
// inserted last, so it replaces a "type" passed in extra, and the result is an integer property in
// every case.
QJsonObject recIntegerProp(std::initializer_list<std::pair<const char*, QJsonValue>> extra = {})
{
    QJsonObject o = objType(extra);
    o.insert(QStringLiteral("type"), QStringLiteral("integer"));
    return o;
}

}  // namespace

// Declares the five recording tools to the dispatcher, pairing each name and schema with its
// handler above. The schemas repeat limits and defaults that the handlers apply themselves, so the
// two sides have to be kept in step.
void registerRecordingTools(McpToolDispatcher& dispatcher)
{
    // The only tool here that sets capturesScreen and recordsScreen; the others leave both at
    // toolSpec's default of false. The schema marks no argument as required, because a call
    // without arguments records the screen under the cursor.
    ToolSpec start = toolSpec(
        "recording_start", ToolTier::ChangesData,
        QStringLiteral(
            "Start RECORDING the screen to a video file (gif or mp4). Unlike the screenshot tools "
            "(one frame) this captures continuously until you call recording_stop, so it sits "
            "behind its own permission switch, which is OFF by default: your first call will most "
            "likely be refused with a message naming that switch \u2014 relay it to the user "
            "instead of retrying. Recordings started by an AI NEVER capture audio (no microphone, "
            "no system sound), and neither do the user's own: this build records no sound. Scope: "
            "x/y/w/h for a region (virtual-desktop logical coordinates, same as "
            "screenshot_region; the part outside the desktop is cut off), or screen=N for one "
            "whole screen (index as listed by get_screen_info), or nothing for the screen under "
            "the cursor. To record a window, call activate_window first and pass the rectangle "
            "it reports: recording captures whatever is on screen, so the window has to be in "
            "front. The user sees an on-screen recording indicator the whole time. The recording "
            "stops by itself after max_seconds even if recording_stop is never called, and the "
            "file is still saved. On this build the file is always a GIF."),
        schemaOf(objType(
            {{"x", recIntegerProp()},
             {"y", recIntegerProp()},
             {"w", recIntegerProp()},
             {"h", recIntegerProp()},
             {"screen", recIntegerProp({{"minimum", 0},
                                     {"description",
                                      QStringLiteral("Record one whole screen: 0-based index into "
                                                     "the \"screens\" array of get_screen_info. "
                                                     "Ignored when x/y/w/h are given.")}})},
             {"format", objType({{"type", QStringLiteral("string")},
                                 {"enum", QJsonArray{QStringLiteral("gif"), QStringLiteral("mp4")}},
                                 {"description",
                                  QStringLiteral("Output format; omitted, the user's own setting "
                                                 "applies")}})},
             {"max_seconds",
              recIntegerProp({{"default", 120},
                           {"minimum", 5},
                           {"maximum", 600},
                           {"description",
                            QStringLiteral("Safety cap: the recording stops by itself after this "
                                           "many seconds and the file is still saved. Applies only "
                                           "to recordings an AI started.")}})}})),
        toolRecordingStart, /*capturesScreen=*/true, /*recordsScreen=*/true);
    dispatcher.registerTool(start);

    // In the ChangesData tier like recording_start, since it ends a running recording, including
    // one the user started: the handler does not check who began it.
    dispatcher.registerTool(toolSpec(
        "recording_stop", ToolTier::ChangesData,
        QStringLiteral(
            "Stop the running screen recording and wait for the file to be written. Returns the "
            "path, duration and size, plus the recording's history id for get_recording. Fails "
            "plainly when nothing is being recorded (e.g. the user already stopped it, or it hit "
            "its time limit) \u2014 then list_recordings finds the file. On a time-out the "
            "recording is not lost; encoding is simply still running."),
        schemaOf(objType({{"timeout_ms",
                               recIntegerProp({{"default", 60000},
                                            {"minimum", 5000},
                                            {"maximum", 300000},
                                            {"description",
                                             QStringLiteral("How long to wait for encoding to "
                                                            "finish; long GIFs take longer")}})}})),
        toolRecordingStop));

    dispatcher.registerTool(toolSpec(
        "recording_status", ToolTier::ReadOnly,
        QStringLiteral("Check whether a screen recording is running right now, how long it has "
                       "been going, and whether YOU started it or the user did. Cheap; call it "
                       "before recording_start if you are unsure."),
        schemaNoProps(), toolRecordingStatus));

    // The count limits match those in toolListRecordings, where a value outside 1..100 is clamped
    // rather than refused.
    dispatcher.registerTool(toolSpec(
        "list_recordings", ToolTier::ReadOnly,
        QStringLiteral("List screen recordings in Tessary's history, newest first \u2014 the video "
                       "counterpart of list_recent_shots. Shows id, time, filename, resolution, "
                       "size and duration. A duration of 0 means UNKNOWN, not zero."),
        schemaOf(objType(
            {{"count", recIntegerProp({{"default", 10}, {"minimum", 1}, {"maximum", 100}})}})),
        toolListRecordings));

    // "id" is the one required argument in this family; the handler has no useful default for it.
    const QJsonObject getSchema =
        schemaOf(objType({{"id", recIntegerProp()}}), {QStringLiteral("id")});
    dispatcher.registerTool(toolSpec(
        "get_recording", ToolTier::ReadOnly,
        QStringLiteral(
            "Get one recording's metadata: file path, duration, resolution, fps and size. "
            "filename and sizeBytes describe the video file on disk, read live (not the history "
            "thumbnail); fileExists=false means only the history entry survives. This returns "
            "METADATA, not video content \u2014 there is no frame extraction; if you want to see "
            "what happened, take screenshots around the action instead. Ids come from "
            "list_recordings or from recording_stop."),
        getSchema, toolGetRecording));
}

}  // namespace tessary::mcptools
