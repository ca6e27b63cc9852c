#pragma once

// The eleven fixed global hotkeys as one table, by their name in the settings
// group "hotkey" ("captureRegion", "pasteAsPin", …): the hotkey service's id,
// the names the settings page and the failure notices give them, what they
// do, and their setting (getter, setter, change signal and factory keys, all
// taken from the settings key table). The hotkey service, the settings page
// and every view that shows a key read them here instead of writing the list
// again.

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace tessary {

class ConfigManager;

namespace hotkeyid {
enum : int {
    CaptureRegion = 1001,
    CaptureFullscreen = 1002,
    ToggleHistory = 1004,
    Recording = 1005,
    PasteAsPin = 1006,
    RestorePins = 1007,
    HidePins = 1008,
    KillSwitch = 1009,
    AiChat = 1010,
    Cheatsheet = 1011,
    ScreenAnnotate = 1012,
    FirstWorkflow = 1100,
};
}  // namespace hotkeyid

// What the fixed hotkeys do when pressed; start-up fills it. An empty slot (a
// navigation callback not yet set) makes its key do nothing.
struct HotkeyActions {
    std::function<void()> captureRegion;
    std::function<void()> captureFullscreen;
    std::function<void()> toggleHistory;
    std::function<void()> recording;
    std::function<void()> pasteAsPin;
    std::function<void()> hidePins;
    std::function<void()> restorePins;
    std::function<void()> killSwitch;
    std::function<void()> aiChat;
    std::function<void()> cheatsheet;
    std::function<void()> screenAnnotate;
    // Ids from 1100 up: looks the id up in g_workflowHotkeys and runs that workflow.
    std::function<void(int id)> workflow;
};

namespace hotkeysettings {

struct Setting {
    const char* id;  // the name in the settings group "hotkey"
    int hotkeyId;    // the hotkey service's id (hotkeyid)
    // The settings page's name and description, translated in the context
    // "tessary::HotkeysTab"; the name the hotkey service's failure notices
    // give it, translated in "tessary::HotkeyService".
    const char* label;
    const char* desc;
    const char* serviceLabel;
    std::function<void()> HotkeyActions::*action;
    QKeySequence (ConfigManager::*getter)() const;
    bool (ConfigManager::*setter)(const QKeySequence&);
    void (ConfigManager::*changed)(const QKeySequence&);
    const char* factory;  // the setting's default, in portable text ("Ctrl+F6")
};

// The rows in the order the settings page shows and writes them.
const QList<const Setting*>& all();
// The rows in the hotkey service's order, in which they are registered and
// their failures listed (hide before show; the emergency stop before the AI chat).
const QList<const Setting*>& inServiceOrder();

// The setting of a hotkey name; nullptr for a name that is none.
const Setting* find(const char* id);
// The row of a hotkey service id; nullptr for an id that is no fixed hotkey.
const Setting* findId(int hotkeyId);
// The form in which stored keys are shown and matched. Start-up points it
// at the keyboard's key levels (platform/keylevel.h), so a key typed with
// Shift that an older version stored as its symbol ("Ctrl+Shift+!") reads
// as the key pressed (Ctrl+Shift+1); the stored setting stays as it was.
// Until then, keys are taken as stored.
void setKeyForm(std::function<QKeySequence(const QKeySequence&)> form);
// `keys` in that form.
QKeySequence keyForm(const QKeySequence& keys);
// `keys` in that form as every view shows them: portable text ("Ctrl+Alt+R").
QString shown(const QKeySequence& keys);
// An action or a tool with its key in brackets, as labels and notices name
// them: "区域截图(F6)", in English "Region capture (F6)".
QString withKey(const QString& label, const QString& keys);

// The keys as a view shows them ("Ctrl+Alt+R"); empty when none is bound
// or the name is none.
QString text(const char* id);
// Calls `show` with the keys' text now and after every change of the
// setting, for as long as `context` lives. False, and no call, for a name
// that is none.
bool follow(const char* id, QObject* context, std::function<void(const QString&)> show);
// Calls `changed` after every change of any of the settings, for as long as
// `context` lives.
void followAll(QObject* context, const std::function<void()>& changed);

// A text that names a hotkey's keys where `source` has "%1" ("剪贴板钉图 %1"),
// with the keys bound now; without them (and the space before) when none is.
QString fill(const char* source, const char* id);
// The keys in `filled` when it is `source` filled in (maybe with other keys,
// or none); nullopt when it is not.
std::optional<QString> keysIn(const QString& filled, const char* source);

}  // namespace hotkeysettings
}  // namespace tessary
