#include "core/hotkeysettings.h"

#include "core/configmanager.h"

#include <cstring>

namespace tessary::hotkeysettings {

namespace {

const Setting kSettings[] = {
    {"captureRegion", &ConfigManager::captureRegionHotkey, &ConfigManager::captureRegionHotkeyChanged},
    {"captureFullscreen", &ConfigManager::captureFullscreenHotkey, &ConfigManager::captureFullscreenHotkeyChanged},
    {"toggleHistory", &ConfigManager::toggleHistoryHotkey, &ConfigManager::toggleHistoryHotkeyChanged},
    {"recording", &ConfigManager::recordingHotkey, &ConfigManager::recordingHotkeyChanged},
    {"pasteAsPin", &ConfigManager::pasteAsPinHotkey, &ConfigManager::pasteAsPinHotkeyChanged},
    {"hidePins", &ConfigManager::hidePinsHotkey, &ConfigManager::hidePinsHotkeyChanged},
    {"restorePins", &ConfigManager::restorePinsHotkey, &ConfigManager::restorePinsHotkeyChanged},
    {"aiChat", &ConfigManager::aiChatHotkey, &ConfigManager::aiChatHotkeyChanged},
    {"killSwitch", &ConfigManager::killSwitchHotkey, &ConfigManager::killSwitchHotkeyChanged},
    {"cheatsheet", &ConfigManager::cheatsheetHotkey, &ConfigManager::cheatsheetHotkeyChanged},
    {"screenAnnotate", &ConfigManager::screenAnnotateHotkey, &ConfigManager::screenAnnotateHotkeyChanged},
};

QString shown(const QKeySequence& keys)
{
    return keys.toString(QKeySequence::PortableText);
}

}  // namespace

const Setting* find(const char* id)
{
    for (const Setting& s : kSettings) {
        if (id && std::strcmp(s.id, id) == 0)
            return &s;
    }
    return nullptr;
}

QString text(const char* id)
{
    const Setting* s = find(id);
    return s ? shown((ConfigManager::instance().*s->getter)()) : QString();
}

bool follow(const char* id, QObject* context, std::function<void(const QString&)> show)
{
    const Setting* s = find(id);
    if (!s || !context || !show)
        return false;
    show(shown((ConfigManager::instance().*s->getter)()));
    QObject::connect(&ConfigManager::instance(), s->changed, context,
                     [show = std::move(show)](const QKeySequence& keys) { show(shown(keys)); });
    return true;
}

}  // namespace tessary::hotkeysettings
