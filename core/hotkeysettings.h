#pragma once

// The settings of the fixed global hotkeys, by their name in the settings
// group "hotkey" ("captureRegion", "pasteAsPin", …): the getter and the
// signal of each, so a view that shows a key reads it from the settings and
// follows it when the user changes it, instead of writing the key again.

#include <QKeySequence>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace tessary {

class ConfigManager;

namespace hotkeysettings {

struct Setting {
    const char* id;
    QKeySequence (ConfigManager::*getter)() const;
    void (ConfigManager::*changed)(const QKeySequence&);
};

// The setting of a hotkey name; nullptr for a name that is none.
const Setting* find(const char* id);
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
