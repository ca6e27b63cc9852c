#pragma once

// The settings of the fixed global hotkeys, by their name in the settings
// group "hotkey" ("captureRegion", "pasteAsPin", …): the getter and the
// signal of each, so a view that shows a key reads it from the settings and
// follows it when the user changes it, instead of writing the key again.

#include <QKeySequence>
#include <QString>

#include <functional>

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

}  // namespace hotkeysettings
}  // namespace tessary
