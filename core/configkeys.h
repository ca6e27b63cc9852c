/*
 * Describes the settings as a macro table: code that needs something per key defines X with eleven
 * parameters and expands TESSARY_CONFIG_KEYS(X), which calls X once for each row. The rule column
 * yields a config::Rule, and config::Traits turns the kind column into C++ types. Rows name
 * none(), clamped(), kSame and the like unqualified, so the expansion has to stand where
 * tessary::config is visible. The words for kind, write and reset are enumerators below without
 * their scope, which X has to add; Public and Record belong to none of these enums.
 */
#pragma once

// The keys of "config.ini" that the settings store holds, as one table. The
// getters, setters, loading, defaults and the seeding of a fresh file are all
// derived from it (configmanager.h/.cpp); nothing about a key is written twice.
//
// Rows are in the order load reads them; the migrations of load hook in after
// particular rows. Columns:
//   kind      Text, Bool, Int, Int64, Color or Keys (a QKeySequence)
//   api       Public: a getter and a setter on ConfigManager;
//             Record: part of a record (the proxy), no accessors of its own
//   getter    the getter's name; the setter is set + Setter
//   key       the entry of the file ("group/name")
//   default   the value when the key is missing, in its file form
//   initial   the value before load when it differs from the default, else kSame
//   rule      normalising (see config::Rule)
//   write     SkipsSame: the setter does nothing for the held value;
//             Always: it writes the file on every call
//   signal    the change signal emitted after a write, or TX_NOSIG
//   reset     what the factory reset does with the key: Default writes the
//             default; Keep keeps the user's choice (a gate the user closed,
//             the interface language, a setting whose reset would delete the
//             user's data); Leave is for what is no user's choice (a label
//             sealed secrets depend on, the update checker's own record)

#include "core/interfacelanguage.h"

#include <QColor>
#include <QKeySequence>
#include <QString>

namespace tessary::config {

// The kind decides how the text in the default and initial columns is to be read: "true" for Bool,
// "60" for Int, "#ffffff" for Color, "Ctrl+F6" for Keys. An initial of "" is a value of its own
// and not the same as kSame, which is a null pointer: theme is empty until load and "light" after
// it when the key is missing, while uiScale is "auto" from the start. Test that column for null,
// not for emptiness. A new enumerator also needs a Traits specialisation.
enum class Kind { Text, Bool, Int, Int64, Color, Keys };
// Each row with a change signal is SkipsSame, so a slot that sets the value it was just told about
// ends there instead of emitting again. The comparison is with the held value, which before load
// is the initial one: saveAfterCapture starts as false, so setting it to false before load writes
// nothing, although the default for a missing key is true. Always suits a key whose entry should
// be in the file after the call, whatever was held.
enum class Write { SkipsSame, Always };
// Choose this per row with care, as neighbours differ. The mcpAllow gates are Keep, so a gate the
// user closed stays closed through a factory reset, while mcpAutomationArmedUntil and
// mcpAutomationAlwaysAllow are Default and go back to 0 and false. The five proxy rows are all
// Keep, so the record is not reset in part. Leave and Keep both spare the value; they differ in
// the reason, which tells a maintainer whether the key is a user's choice at all.
enum class Reset { Default, Keep, Leave };

// How a value is normalised, as plain data that constexpr functions can build. The builders below
// fill it by position, with three bools side by side and two integers after them, so swapping
// fields of the same type would still compile and silently change the meaning of the rules. Add a
// new field at the end, with a default that means no effect, and the existing builders keep
// working.
struct Rule {
    // Clamp and RangeOrZero share lo and hi but treat an outsider differently: for bounds 1 and
    // 60, the value 75 becomes 60 under Clamp and 0 under RangeOrZero. OneOf uses values and
    // fallback instead. None leaves only the trim and lower flags to act. The enum is unscoped, so
    // its names are reached as Rule::Clamp.
    enum Op { None, Clamp, OneOf, RangeOrZero };
    Op op = None;
    // Independent of op: trimmed() sets it with None, oneOfFolded() with OneOf. Together with
    // OneOf it has to act before the comparison, or a stray space would send a good value to the
    // fallback.
    bool trim = false;
    // Applies to the value, not to the list in `values`. A list used with this flag must therefore
    // be in lower case itself, since an entry such as "Auto" could never match a folded value.
    bool lower = false;
    // When false, code reading the setting must cope with a file value that the setter would have
    // changed.
    bool atLoad = false;  // load applies it too (the setter always does)
    // lo and hi are both allowed values: pinDefaultOpacity is clamped to 20..100 and its default
    // is 100. They are qint64 so that one Rule type serves Int and Int64 rows. None and OneOf do
    // not use them and the builders pass 0.
    qint64 lo = 0;
    qint64 hi = 0;
    // Points to text the Rule does not own. The rows pass string literals, which live as long as
    // the program, so a Rule can be copied freely; a pointer into a temporary string would dangle.
    // The bar separates entries and so cannot be part of one.
    const char* values = nullptr;    // OneOf: "a|b|c", compared exactly
    // In each OneOf row of the table this is itself one of the values, so normalising a second
    // time changes nothing. Keep that when editing a list: dropping the fallback's entry would
    // leave the rule producing a value its own list does not have.
    const char* fallback = nullptr;  // OneOf: the value for anything else
};

// All fields keep their defaults, so neither the setter nor load alters the value. The table then
// sets no limit: a row such as jpgQuality or gifMaxWidth can hold any int, and code that needs a
// range has to see to it where the value is used.
constexpr Rule none() { return {}; }
// The setter trims white space; load takes the text as stored.
constexpr Rule trimmed() { return {Rule::None, true, false, false, 0, 0, nullptr, nullptr}; }
// Trimmed at load and in the setter.
constexpr Rule trimmedAlways() { return {Rule::None, true, false, true, 0, 0, nullptr, nullptr}; }
// Applied on both ways in, so the held value stays within the bounds. With historyCapacity's
// 20..100000, an entry of 5 is taken as 20 and 250000 as 100000. Keep a row's default inside its
// bounds, or a missing key would give something other than the default the table shows.
constexpr Rule clamped(qint64 lo, qint64 hi) { return {Rule::Clamp, false, false, true, lo, hi, nullptr, nullptr}; }
// Clamped by the setter only: a hand-edited file value is taken as it is.
constexpr Rule clampedBySetter(qint64 lo, qint64 hi)
{
    // Differs from clamped() only in the fourth value, atLoad. For mcpYieldWindowMs, with
    // 300..600000, the setter turns 50 into 300, but 50 written into the file by hand is held as
    // 50. Switching such a row to clamped() would therefore change what existing files mean.
    return {Rule::Clamp, false, false, false, lo, hi, nullptr, nullptr};
}
// Kept when within lo..hi, else 0.
constexpr Rule rangeOrZero(qint64 lo, qint64 hi)
{
    // For a setting where 0 is a value of its own outside the range, as in recordingFps with 1..60
    // and a default of 0. Here 30 stays 30, while 61 and -5 both become 0 rather than the nearest
    // bound. Since 0 gives 0 again, repeating the rule is harmless.
    return {Rule::RangeOrZero, false, false, true, lo, hi, nullptr, nullptr};
}
// No trimming and no folding: for recordingScope, "screen" is kept, while "Screen", " screen" and
// an empty text all become "region". Removing a value from a list moves users who had it to the
// fallback at their next load, so rename a value only together with a migration.
constexpr Rule oneOf(const char* values, const char* fallback)
{
    return {Rule::OneOf, false, false, true, 0, 0, values, fallback};
}
// Trimmed and lower-cased, then one of the values.
constexpr Rule oneOfFolded(const char* values, const char* fallback)
{
    // For recordingBarCaptureMode, " Always " becomes "always" and is kept. That row's default is
    // the empty text, which is not in its list: a missing key is read as "", matches nothing and
    // ends as the fallback "auto", the same as the row's initial value. Without atLoad the held
    // value would change from "auto" to "" at load.
    return {Rule::OneOf, true, true, true, 0, 0, values, fallback};
}

// Marks the "initial" column of a row whose pre-load value is its default.
constexpr const char* kSame = nullptr;

// Maps a Kind to the type that holds a value and the type that passes it: classes go by const
// reference, plain numbers and bool by value. The primary template is declared but not defined, so
// using a Kind that has no specialisation stops the build instead of picking a wrong type.
template <Kind K> struct Traits;
template <> struct Traits<Kind::Text> { using Value = QString; using Param = const QString&; };
template <> struct Traits<Kind::Bool> { using Value = bool; using Param = bool; };
// Rule's bounds are qint64, so a normalised value has to be narrowed back to int. That loses
// nothing as long as the bounds of Int rows fit an int; the largest in the table is 600000.
template <> struct Traits<Kind::Int> { using Value = int; using Param = int; };
// For times such as updateLastCheckAt, in milliseconds since the epoch: a present-day value is
// above 1,700,000,000,000, far past the 2,147,483,647 a 32-bit int can hold.
template <> struct Traits<Kind::Int64> { using Value = qint64; using Param = qint64; };
// Text that names no colour gives an invalid QColor, not a default one. The defaults in the table
// have six digits and no alpha, so they are opaque; the watermark's opacity is a key of its own.
template <> struct Traits<Kind::Color> { using Value = QColor; using Param = const QColor&; };
// An empty sequence is a real value here, meaning no hotkey, so it must not be taken for a missing
// entry. Each hotkey row has an empty initial value: before load no hotkey is held, and the row's
// default comes in only when load finds no entry.
template <> struct Traits<Kind::Keys> { using Value = QKeySequence; using Param = const QKeySequence&; };

}  // namespace tessary::config

// A pointer to a member of ConfigManager, which this header does not declare. That works because a
// macro is resolved where it is expanded: the class must be complete there. The leading :: makes
// the name work from within any namespace. A signal named here must not be overloaded, or taking
// its address would be ambiguous.
#define TX_SIG(name) (&::tessary::ConfigManager::name)
#define TX_NOSIG nullptr

// clang-format off
#define TESSARY_CONFIG_KEYS(X) \
    /* ui */ \
    X(Text,  Public, theme,                  Theme,                  "ui/theme",                       "light",        "",       none(),                 SkipsSame, TX_SIG(themeChanged), Default) \
    X(Text,  Public, language,               Language,               ::tessary::interfacelanguage::kKey,   "zh_CN",        "",       none(),                 SkipsSame, TX_SIG(languageChanged), Keep) \
    X(Text,  Public, uiScale,                UiScale,                "ui/scale",                       "auto",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Text,  Public, closeAction,            CloseAction,            "ui/closeAction",                 "tray",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, trayRecordingIndicator, TrayRecordingIndicator, "ui/trayRecordingIndicator",      "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    /* capture */ \
    X(Text,  Public, defaultFormat,          DefaultFormat,          "capture/defaultFormat",          "png",          "",       none(),                 Always,    TX_NOSIG, Default) \
    X(Text,  Public, nameTemplate,           NameTemplate,           "capture/nameTemplate",           "",             kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Bool,  Public, watermarkEnabled,       WatermarkEnabled,       "capture/watermarkEnabled",       "false",        kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Text,  Public, watermarkText,          WatermarkText,          "capture/watermarkText",          "",             kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Text,  Public, watermarkAnchor,        WatermarkAnchor,        "capture/watermarkAnchor",        "BottomRight",  "",       none(),                 Always,    TX_NOSIG, Default) \
    X(Int,   Public, watermarkOpacity,       WatermarkOpacity,       "capture/watermarkOpacity",       "60",           kSame,    clampedBySetter(0, 100),   Always, TX_NOSIG, Default) \
    X(Int,   Public, watermarkFontSize,      WatermarkFontSize,      "capture/watermarkFontSize",      "16",           kSame,    clampedBySetter(8, 200),   Always, TX_NOSIG, Default) \
    X(Color, Public, watermarkColor,         WatermarkColor,         "capture/watermarkColor",         "#ffffff",      kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Bool,  Public, s3Enabled,              S3Enabled,              "capture/s3Enabled",              "false",        kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Text,  Public, s3Endpoint,             S3Endpoint,             "capture/s3Endpoint",             "",             kSame,    trimmed(),              Always,    TX_NOSIG, Default) \
    X(Text,  Public, s3Bucket,               S3Bucket,               "capture/s3Bucket",               "",             kSame,    trimmed(),              Always,    TX_NOSIG, Default) \
    X(Text,  Public, s3Region,               S3Region,               "capture/s3Region",               "us-east-1",    "",       trimmed(),              Always,    TX_NOSIG, Default) \
    X(Text,  Public, s3Prefix,               S3Prefix,               "capture/s3Prefix",               "",             kSame,    trimmed(),              Always,    TX_NOSIG, Default) \
    X(Text,  Public, s3PublicBaseUrl,        S3PublicBaseUrl,        "capture/s3PublicBaseUrl",        "",             kSame,    trimmed(),              Always,    TX_NOSIG, Default) \
    X(Bool,  Public, s3PathStyle,            S3PathStyle,            "capture/s3PathStyle",            "false",        kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Bool,  Public, s3UseHttps,             S3UseHttps,             "capture/s3UseHttps",             "true",         kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Text,  Public, s3AccessKeyId,          S3AccessKeyId,          "capture/s3AccessKeyId",          "",             kSame,    trimmed(),              Always,    TX_NOSIG, Default) \
    X(Int,   Public, jpgQuality,             JpgQuality,             "capture/jpgQuality",             "90",           kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Text,  Public, defaultDir,             DefaultDir,             "capture/defaultDir",             "",             kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Bool,  Public, copyAfterCapture,       CopyAfterCapture,       "capture/copyAfter",              "true",         kSame,    none(),                 SkipsSame, TX_SIG(copyAfterCaptureChanged), Default) \
    X(Bool,  Public, saveAfterCapture,       SaveAfterCapture,       "capture/saveAfter",              "true",         "false",  none(),                 SkipsSame, TX_SIG(saveAfterCaptureChanged), Default) \
    X(Bool,  Public, hidePinsBeforeCapture,  HidePinsBeforeCapture,  "capture/hidePinsBeforeCapture",  "false",        kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Int,   Public, gifMaxWidth,            GifMaxWidth,            "capture/gifMaxWidth",            "0",            kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    /* recording */ \
    X(Text,  Public, recordingFormat,        RecordingFormat,        "recording/format",               "gif",          kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Text,  Public, recordingAudio,         RecordingAudio,         "recording/audio",                "both",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Text,  Public, recordingGain,          RecordingGain,          "recording/gain",                 "auto",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Text,  Public, recordingBarCaptureMode, RecordingBarCaptureMode, "recording/barCaptureMode",     "",             "auto",   oneOfFolded("auto|always|off", "auto"), SkipsSame, TX_NOSIG, Default) \
    X(Int,   Public, recordingFps,           RecordingFps,           "recording/fps",                  "0",            kSame,    rangeOrZero(1, 60),     SkipsSame, TX_NOSIG, Default) \
    X(Text,  Public, recordingScope,         RecordingScope,         "recording/scope",                "region",       kSame,    oneOf("region|screen|window", "region"), SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, recordingOpenTrim,      RecordingOpenTrim,      "recording/openTrim",             "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Text,  Public, recordingAfterAction,   RecordingAfterAction,   "recording/afterAction",          "copy",         kSame,    oneOf("copy|folder|open|none", "copy"), SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, recordingShowClicks,    RecordingShowClicks,    "recording/showClicks",           "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, recordingShowKeys,      RecordingShowKeys,      "recording/showKeys",             "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    /* history */ \
    X(Int,   Public, historyCapacity,        HistoryCapacity,        "history/capacity",               "100",          kSame,    clamped(20, 100000),    SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, historyCapacityNoticeSeen, HistoryCapacityNoticeSeen, "history/capacityNoticeSeen", "false",     kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, historyTrimDeletesFiles, HistoryTrimDeletesFiles, "history/trimDeletesFiles",     "false",        kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    /* pin */ \
    X(Int,   Public, pinDefaultOpacity,      PinDefaultOpacity,      "pin/defaultOpacity",             "100",          kSame,    clamped(20, 100),       SkipsSame, TX_NOSIG, Default) \
    X(Text,  Public, pinDefaultZoom,         PinDefaultZoom,         "pin/defaultZoom",                "100",          kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, pinRoundedCorners,      PinRoundedCorners,      "pin/roundedCorners",             "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, pinBorderVisible,       PinBorderVisible,       "pin/border",                     "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Color, Public, pinBorderColor,         PinBorderColor,         "pin/borderColor",                "#ff9f45",      kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, pinShadow,              PinShadow,              "pin/shadow",                     "false",        kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Text,  Public, pinDefaultPosition,     PinDefaultPosition,     "pin/defaultPosition",            "origin",       kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, pinDefaultOnTop,        PinDefaultOnTop,        "pin/defaultOnTop",               "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, pinDefaultClickThrough, PinDefaultClickThrough, "pin/defaultClickThrough",        "false",        kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Text,  Public, pinDoubleClickAction,   PinDoubleClickAction,   "pin/doubleClickAction",          "close",        kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Int,   Public, pinWheelZoomStep,       PinWheelZoomStep,       "pin/wheelZoomStep",              "5",            kSame,    clamped(1, 50),         SkipsSame, TX_NOSIG, Default) \
    X(Int,   Public, pinOpacityStep,         PinOpacityStep,         "pin/opacityStep",                "10",           kSame,    clamped(1, 50),         SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, pinTabSwitchFocus,      PinTabSwitchFocus,      "pin/tabSwitchFocus",             "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, pinDragBlankMoves,      PinDragBlankMoves,      "pin/dragBlankMoves",             "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, pinSaveSessionOnExit,   PinSaveSessionOnExit,   "pin/saveSessionOnExit",          "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, pinRestoreOnStart,      PinRestoreOnStart,      "pin/restoreOnStart",             "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Int,   Public, pinRestoreLimit,        PinRestoreLimit,        "pin/restoreLimit",               "8",            kSame,    clamped(1, 100),        SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, pinAutoOcr,             PinAutoOcr,             "pin/autoOcr",                    "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, pinQrBadge,             PinQrBadge,             "pin/qrBadge",                    "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    /* ocr */ \
    X(Text,  Public, ocrEngine,              OcrEngine,              "ocr/engine",                     "auto",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, ocrAutoCopy,            OcrAutoCopy,            "ocr/autoCopy",                   "true",         kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    /* hotkey: a present, empty entry means no hotkey; the default only fills a missing one */ \
    X(Keys,  Public, captureRegionHotkey,    CaptureRegionHotkey,    "hotkey/captureRegion",           "F6",           "",       none(),                 SkipsSame, TX_SIG(captureRegionHotkeyChanged), Default) \
    X(Keys,  Public, captureFullscreenHotkey, CaptureFullscreenHotkey, "hotkey/captureFullscreen",     "Ctrl+F6",      "",       none(),                 SkipsSame, TX_SIG(captureFullscreenHotkeyChanged), Default) \
    X(Keys,  Public, toggleHistoryHotkey,    ToggleHistoryHotkey,    "hotkey/toggleHistory",           "Ctrl+Alt+H",   "",       none(),                 SkipsSame, TX_SIG(toggleHistoryHotkeyChanged), Default) \
    X(Keys,  Public, recordingHotkey,        RecordingHotkey,        "hotkey/recording",               "Ctrl+Alt+R",   "",       none(),                 SkipsSame, TX_SIG(recordingHotkeyChanged), Default) \
    X(Keys,  Public, screenAnnotateHotkey,   ScreenAnnotateHotkey,   "hotkey/screenAnnotate",          "Ctrl+F7",      "",       none(),                 SkipsSame, TX_SIG(screenAnnotateHotkeyChanged), Default) \
    X(Keys,  Public, pasteAsPinHotkey,       PasteAsPinHotkey,       "hotkey/pasteAsPin",              "F7",           "",       none(),                 SkipsSame, TX_SIG(pasteAsPinHotkeyChanged), Default) \
    X(Keys,  Public, hidePinsHotkey,         HidePinsHotkey,         "hotkey/hidePins",                "F8",           "",       none(),                 SkipsSame, TX_SIG(hidePinsHotkeyChanged), Default) \
    X(Keys,  Public, restorePinsHotkey,      RestorePinsHotkey,      "hotkey/restorePins",             "F9",           "",       none(),                 SkipsSame, TX_SIG(restorePinsHotkeyChanged), Default) \
    X(Keys,  Public, aiChatHotkey,           AiChatHotkey,           "hotkey/aiChat",                  "Ctrl+Alt+A",   "",       none(),                 SkipsSame, TX_SIG(aiChatHotkeyChanged), Default) \
    X(Keys,  Public, killSwitchHotkey,       KillSwitchHotkey,       "hotkey/killSwitch",              "Ctrl+Alt+Esc", "",       none(),                 SkipsSame, TX_SIG(killSwitchHotkeyChanged), Default) \
    X(Keys,  Public, cheatsheetHotkey,       CheatsheetHotkey,       "hotkey/cheatsheet",              "F1",           "",       none(),                 SkipsSame, TX_SIG(cheatsheetHotkeyChanged), Default) \
    /* startup; the AI profiles are read right after it */ \
    X(Bool,  Public, autoStart,              AutoStart,              "startup/autoStart",              "false",        kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Bool,  Public, alwaysAdmin,            AlwaysAdmin,            "startup/alwaysAdmin",            "false",        kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Bool,  Public, minimizeToTrayOnStart,  MinimizeToTrayOnStart,  "startup/minimizeToTray",         "true",         kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Bool,  Public, checkUpdateOnStart,     CheckUpdateOnStart,     "startup/checkUpdate",            "true",         kSame,    none(),                 Always,    TX_NOSIG, Default) \
    /* ai: MCP gates. Out of the box, automation by an AI client needs the user's time-limited grant. */ \
    X(Bool,  Public, mcpAllowScreenshot,     McpAllowScreenshot,     "ai/mcpAllowScreenshot",          "true",         kSame,    none(),                 Always,    TX_NOSIG, Keep) \
    X(Bool,  Public, mcpAllowDelete,         McpAllowDelete,         "ai/mcpAllowDelete",              "true",         kSame,    none(),                 Always,    TX_NOSIG, Keep) \
    X(Bool,  Public, mcpAllowRecording,      McpAllowRecording,      "ai/mcpAllowRecording",           "false",        kSame,    none(),                 Always,    TX_NOSIG, Keep) \
    X(Bool,  Public, mcpAutoLaunchGui,       McpAutoLaunchGui,       "ai/mcpAutoLaunchGui",            "true",         kSame,    none(),                 Always,    TX_NOSIG, Keep) \
    X(Bool,  Public, mcpAllowAutomation,     McpAllowAutomation,     "ai/mcpAllowAutomation",          "true",         kSame,    none(),                 Always,    TX_NOSIG, Keep) \
    X(Int,   Public, mcpAutomationArmDefaultSecs, McpAutomationArmDefaultSecs, "ai/mcpAutomationArmDefaultSecs", "300", kSame,   clampedBySetter(10, 7200), Always, TX_NOSIG, Keep) \
    X(Int64, Public, mcpAutomationArmedUntil, McpAutomationArmedUntil, "ai/mcpAutomationArmedUntil",   "0",            kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Bool,  Public, mcpAutomationAlwaysAllow, McpAutomationAlwaysAllow, "ai/mcpAutomationAlwaysAllow", "false",       kSame,    none(),                 Always,    TX_NOSIG, Default) \
    /* ai: MCP automation manners. Written by no page; the gates read them from the file at every call. */ \
    X(Bool,  Public, mcpYieldToUser,         McpYieldToUser,         "ai/mcpYieldToUser",              "true",         kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Int,   Public, mcpYieldWindowMs,       McpYieldWindowMs,       "ai/mcpYieldWindowMs",            "2500",         kSame,    clampedBySetter(300, 600000), Always, TX_NOSIG, Default) \
    X(Bool,  Public, mcpShowActionOverlay,   McpShowActionOverlay,   "ai/mcpShowActionOverlay",        "true",         kSame,    none(),                 Always,    TX_NOSIG, Default) \
    X(Bool,  Public, mcpKeepAiShotsInHistory, McpKeepAiShotsInHistory, "ai/mcpKeepAiShotsInHistory",   "true",         kSame,    none(),                 Always,    TX_NOSIG, Keep) \
    X(Int,   Public, mcpAuditRetentionDays,  McpAuditRetentionDays,  "ai/mcpAuditRetentionDays",       "30",           kSame,    clamped(1, 365),        SkipsSame, TX_NOSIG, Keep) \
    X(Bool,  Public, mcpAuditKeepImages,     McpAuditKeepImages,     "ai/mcpAuditKeepImages",          "false",        kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    X(Bool,  Public, aiUseResponsesApi,      AiUseResponsesApi,      "ai/useResponsesApi",             "false",        kSame,    none(),                 Always,    TX_NOSIG, Default) \
    /* network: the proxy record (networkProxy / setNetworkProxy) */ \
    X(Text,  Record, proxyMode,              ProxyMode,              "network/proxyMode",              "system",       kSame,    oneOf("system|none|manual", "system"), Always, TX_NOSIG, Keep) \
    X(Text,  Record, proxyType,              ProxyType,              "network/proxyType",              "http",         kSame,    oneOf("http|socks5", "http"), Always, TX_NOSIG, Keep) \
    X(Text,  Record, proxyHost,              ProxyHost,              "network/proxyHost",              "",             kSame,    trimmedAlways(),        Always,    TX_NOSIG, Keep) \
    X(Int,   Record, proxyPort,              ProxyPort,              "network/proxyPort",              "0",            kSame,    clamped(0, 65535),      Always,    TX_NOSIG, Keep) \
    X(Text,  Record, proxyUser,              ProxyUser,              "network/proxyUser",              "",             kSame,    none(),                 Always,    TX_NOSIG, Keep) \
    /* secrets: the label in the secret store's fallback key; changing it closes values sealed under the old one */ \
    X(Text,  Public, secretFallbackKeyLabel, SecretFallbackKeyLabel, "secrets/fallbackKeyLabel",       "Tessary/SecretStore/KEK/v1.0", kSame, none(),         SkipsSame, TX_NOSIG, Leave) \
    /* globalMouse */ \
    X(Bool,  Public, globalMouseEnabled,     GlobalMouseEnabled,     "globalMouse/enabled",            "false",        kSame,    none(),                 SkipsSame, TX_SIG(globalMouseEnabledChanged), Default) \
    X(Bool,  Public, globalMouseOnboardingShown, GlobalMouseOnboardingShown, "globalMouse/onboardingShown", "false",   kSame,    none(),                 SkipsSame, TX_NOSIG, Default) \
    /* update: the update checker's record of its last check (ms since the epoch) and of the version the user skipped */ \
    X(Int64, Public, updateLastCheckAt,      UpdateLastCheckAt,      "update/lastCheckAt",             "0",            kSame,    none(),                 SkipsSame, TX_NOSIG, Leave) \
    X(Text,  Public, updateSkippedVersion,   UpdateSkippedVersion,   "update/skippedVersion",          "",             kSame,    none(),                 SkipsSame, TX_NOSIG, Leave)
// clang-format on
