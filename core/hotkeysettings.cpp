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

void followAll(QObject* context, const std::function<void()>& changed)
{
    if (!context || !changed)
        return;
    for (const Setting& s : kSettings)
        QObject::connect(&ConfigManager::instance(), s.changed, context, [changed](const QKeySequence&) { changed(); });
}

QString fill(const char* source, const char* id)
{
    return QString::fromUtf8(source).arg(text(id)).simplified();
}

std::optional<QString> keysIn(const QString& filled, const char* source)
{
    const QString whole = QString::fromUtf8(source);
    const qsizetype at = whole.indexOf(QLatin1String("%1"));
    if (at < 0)
        return std::nullopt;
    const QString before = whole.left(at).trimmed();
    const QString after = whole.mid(at + 2).trimmed();
    if (filled.size() < before.size() + after.size() || !filled.startsWith(before) || !filled.endsWith(after))
        return std::nullopt;
    const QString keys = filled.mid(before.size(), filled.size() - before.size() - after.size()).trimmed();
    // Only keys as a view shows them: "剪贴板钉图 F7（原位）" is not the
    // plain clipboard text with keys "F7（原位）".
    if (!keys.isEmpty() && shown(QKeySequence::fromString(keys, QKeySequence::PortableText)) != keys)
        return std::nullopt;
    return keys;
}

}  // namespace tessary::hotkeysettings
