/*
 * Joins two compile-time tables, the key-sequence rows of the settings key table and a list of the
 * fixed hotkeys, into one array of settings that is built on first use and never changed
 * afterwards. Lookups scan that array and hand out pointers into it. Text for views takes one
 * path: the current keys are read from ConfigManager through the row's member pointer, put through
 * the installed key form and printed as portable text. Static asserts stop the build when the two
 * tables disagree, so the code that joins them does without run-time checks.
 */
#include "core/hotkeysettings.h"

#include "core/configmanager.h"

#include <QCoreApplication>

#include <array>
#include <cstring>
#include <iterator>

namespace tessary::hotkeysettings {

namespace {

// The settings key table's rows of key sequences: name, default, getter,
// setter and signal, as that table states them.
struct KeysRow {
    ConfigManager::Key key;
    const char* name;  // "hotkey/captureRegion"
    const char* def;
    QKeySequence (ConfigManager::*getter)() const;
    bool (ConfigManager::*setter)(const QKeySequence&);
    void (ConfigManager::*changed)(const QKeySequence&);
};

// One token names both the key and the setter: CaptureRegionHotkey gives Key::CaptureRegionHotkey
// and &ConfigManager::setCaptureRegionHotkey. The comma after the row belongs to this macro
// because the other kinds expand to nothing.
#define TX_KEYS_ROW_Keys(getter, Setter, name, def, sig) \
    KeysRow{ConfigManager::Key::Setter, name, def, &ConfigManager::getter, &ConfigManager::set##Setter, sig},
#define TX_KEYS_ROW_Text(...)
#define TX_KEYS_ROW_Bool(...)
#define TX_KEYS_ROW_Int(...)
#define TX_KEYS_ROW_Int64(...)
#define TX_KEYS_ROW_Color(...)
// Picks the macro by pasting the row's kind onto the name, so a kind without a macro of its own
// here does not compile.
#define TX_KEYS_ROW(kind, api, getter, Setter, name, def, initial, rule, write, sig, reset) \
    TX_KEYS_ROW_##kind(getter, Setter, name, def, sig)
constexpr KeysRow kKeysRows[] = {TESSARY_CONFIG_KEYS(TX_KEYS_ROW)};
#undef TX_KEYS_ROW
#undef TX_KEYS_ROW_Keys
#undef TX_KEYS_ROW_Text
#undef TX_KEYS_ROW_Bool
#undef TX_KEYS_ROW_Int
#undef TX_KEYS_ROW_Int64
#undef TX_KEYS_ROW_Color

struct Row {
    ConfigManager::Key key;
    int hotkeyId;
    const char* label;
    const char* desc;
    const char* serviceLabel;
    int servicePlace;  // its place in inServiceOrder()
    // Points at a slot of HotkeyActions, not at a function, so the table can be constexpr and the
    // slot's content is looked up only when an actual HotkeyActions object is at hand.
    std::function<void()> HotkeyActions::*action;
};

using Key = ConfigManager::Key;
// In the order the settings page shows them.
constexpr Row kRows[] = {
    {Key::CaptureRegionHotkey, hotkeyid::CaptureRegion,
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "区域截图"),
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "拖框选择区域"),
     QT_TRANSLATE_NOOP("tessary::HotkeyService", "区域截图"), 0, &HotkeyActions::captureRegion},
    {Key::CaptureFullscreenHotkey, hotkeyid::CaptureFullscreen,
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "全屏截图"),
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "截当前光标所在屏"),
     QT_TRANSLATE_NOOP("tessary::HotkeyService", "全屏截图"), 1, &HotkeyActions::captureFullscreen},
    {Key::ToggleHistoryHotkey, hotkeyid::ToggleHistory,
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "打开历史"),
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "弹出历史面板"),
     QT_TRANSLATE_NOOP("tessary::HotkeyService", "打开历史"), 2, &HotkeyActions::toggleHistory},
    {Key::RecordingHotkey, hotkeyid::Recording,
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "录屏"),
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "录制屏幕为 GIF"),
     QT_TRANSLATE_NOOP("tessary::HotkeyService", "录屏"), 3, &HotkeyActions::recording},
    {Key::PasteAsPinHotkey, hotkeyid::PasteAsPin,
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "粘贴为钉图"),
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "剪贴板图片钉到桌面"),
     QT_TRANSLATE_NOOP("tessary::HotkeyService", "钉图"), 4, &HotkeyActions::pasteAsPin},
    {Key::HidePinsHotkey, hotkeyid::HidePins,
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "隐藏钉图"),
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "隐藏所有钉图浮窗"),
     QT_TRANSLATE_NOOP("tessary::HotkeyService", "隐藏钉图"), 5, &HotkeyActions::hidePins},
    {Key::RestorePinsHotkey, hotkeyid::RestorePins,
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "恢复钉图"),
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "重新显示已隐藏的钉图"),
     QT_TRANSLATE_NOOP("tessary::HotkeyService", "恢复钉图"), 6, &HotkeyActions::restorePins},
    {Key::AiChatHotkey, hotkeyid::AiChat,
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "AI 对话"),
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "唤起 AI 对话页提问"),
     QT_TRANSLATE_NOOP("tessary::HotkeyService", "AI 对话"), 8, &HotkeyActions::aiChat},
    {Key::KillSwitchHotkey, hotkeyid::KillSwitch,
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "自动化急停"),
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "立刻中断 AI 鼠键控制"),
     QT_TRANSLATE_NOOP("tessary::HotkeyService", "自动化紧急停止"), 7, &HotkeyActions::killSwitch},
    {Key::CheatsheetHotkey, hotkeyid::Cheatsheet,
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "快捷键速查"),
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "打开快捷键速查表"),
     QT_TRANSLATE_NOOP("tessary::HotkeyService", "快捷键速查"), 9, &HotkeyActions::cheatsheet},
    {Key::ScreenAnnotateHotkey, hotkeyid::ScreenAnnotate,
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "屏幕批注"),
     QT_TRANSLATE_NOOP("tessary::HotkeysTab", "桌面透明画布批注 / 穿透"),
     QT_TRANSLATE_NOOP("tessary::HotkeyService", "屏幕批注"), 10, &HotkeyActions::screenAnnotate},
};

constexpr int kCount = int(std::size(kRows));
constexpr char kGroup[] = "hotkey/";
// The array counts the terminating null: 8 chars for "hotkey/", hence a length of 7.
constexpr int kGroupLength = int(std::size(kGroup)) - 1;

// Returns nullptr for a key that has no key-sequence row. settings() uses the result unchecked,
// relying on the static assert over every row.
constexpr const KeysRow* keysRowOf(Key key)
{
    for (const KeysRow& k : kKeysRows)
        if (k.key == key)
            return &k;
    return nullptr;
}

// A name shorter than the group ends at its null, which differs from the group's character there,
// so the loop stops before reading past it.
constexpr bool inGroup(const char* name)
{
    for (int i = 0; i < kGroupLength; ++i)
        if (name[i] != kGroup[i])
            return false;
    return true;
}

constexpr bool everyRowIsAHotkeySetting()
{
    for (const Row& row : kRows)
        if (!keysRowOf(row.key) || !inGroup(keysRowOf(row.key)->name))
            return false;
    return true;
}
// Checks that the places form a permutation of 0 to kCount - 1. If two rows both claimed place 7,
// that count would be 2 and some other place would be left without a row.
constexpr bool everyServicePlaceOnce()
{
    for (int place = 0; place < kCount; ++place) {
        int rows = 0;
        for (const Row& row : kRows)
            rows += row.servicePlace == place ? 1 : 0;
        if (rows != 1)
            return false;
    }
    return true;
}
static_assert(everyServicePlaceOnce(), "each place in the hotkey service's order is one row's");
static_assert(everyRowIsAHotkeySetting(), "every hotkey is a key-sequence setting of the group \"hotkey\"");

const Setting* settings()
{
    static const std::array<Setting, kCount> built = [] {
        std::array<Setting, kCount> out{};
        for (int i = 0; i < kCount; ++i) {
            const Row& row = kRows[i];
            const KeysRow* setting = keysRowOf(row.key);
            // The id points into the full name's literal just past the group, so
            // "hotkey/captureRegion" becomes "captureRegion" without a copy. The values go in by
            // position, and several neighbours are plain char pointers, so swapping them would
            // still compile; keep the order of Setting's fields.
            out[i] = {setting->name + kGroupLength, row.hotkeyId, row.label, row.desc, row.serviceLabel, row.action,
                      setting->getter, setting->setter, setting->changed, setting->def};
        }
        return out;
    }();
    return built.data();
}

QString portable(const QKeySequence& keys)
{
    return keys.toString(QKeySequence::PortableText);
}

// The one stored key form, shared by setKeyForm and keyForm. It has no lock, so setting it must
// not overlap with a read on another thread.
std::function<QKeySequence(const QKeySequence&)>& formHook()
{
    static std::function<QKeySequence(const QKeySequence&)> form;
    return form;
}

}  // namespace

// Replacing the form notifies nobody: followers run on setting changes, so text already shown
// keeps the old form until its setting next changes. An empty function brings back the keys as
// stored.
void setKeyForm(std::function<QKeySequence(const QKeySequence&)> form)
{
    formHook() = std::move(form);
}

QKeySequence keyForm(const QKeySequence& keys)
{
    const auto& form = formHook();
    return form ? form(keys) : keys;
}

QString shown(const QKeySequence& keys)
{
    return portable(keyForm(keys));
}

QString withKey(const QString& label, const QString& keys)
{
    // Both values go into a single arg call, so a "%2" that happens to be in the label is not
    // taken for the place of the keys.
    return QCoreApplication::translate("tessary::hotkeysettings", "%1(%2)", "an action or a tool, then its key")
        .arg(label, keys);
}

const QList<const Setting*>& all()
{
    static const QList<const Setting*> rows = [] {
        QList<const Setting*> out;
        for (int i = 0; i < kCount; ++i)
            out << settings() + i;
        return out;
    }();
    return rows;
}

const QList<const Setting*>& inServiceOrder()
{
    static const QList<const Setting*> rows = [] {
        // Starts with kCount null entries and fills them by place, not in sequence: the emergency
        // stop is row 8 but lands at 7, the AI chat is row 7 and lands at 8. Unique places
        // guarantee that no null remains.
        QList<const Setting*> out(kCount);
        for (int i = 0; i < kCount; ++i)
            out[kRows[i].servicePlace] = settings() + i;
        return out;
    }();
    return rows;
}

// Matches the exact name without its group, case included; a null id finds nothing.
const Setting* find(const char* id)
{
    for (const Setting* s : all()) {
        if (id && std::strcmp(s->id, id) == 0)
            return s;
    }
    return nullptr;
}

// Ids from FirstWorkflow (1100) up belong to workflows and so give nullptr here.
const Setting* findId(int hotkeyId)
{
    for (const Setting* s : all()) {
        if (s->hotkeyId == hotkeyId)
            return s;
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
    // Must come before the connect, which moves `show` into the lambda and leaves nothing to call
    // here.
    show(shown((ConfigManager::instance().*s->getter)()));
    // With `context` as the receiver, Qt drops the connection when it is destroyed. Each call to
    // follow adds another connection, so following twice shows every change twice.
    QObject::connect(&ConfigManager::instance(), s->changed, context,
                     [show = std::move(show)](const QKeySequence& keys) { show(shown(keys)); });
    return true;
}

// Unlike follow, makes no first call, so the caller has to set its initial state itself. Each
// connection keeps its own copy of `changed`.
void followAll(QObject* context, const std::function<void()>& changed)
{
    if (!context || !changed)
        return;
    for (const Setting* s : all())
        QObject::connect(&ConfigManager::instance(), s->changed, context, [changed](const QKeySequence&) { changed(); });
}

QString fill(const char* source, const char* id)
{
    // simplified() removes the space left over when no key is bound, but also folds every other
    // run of whitespace in the source into one space.
    return QString::fromUtf8(source).arg(text(id)).simplified();
}

// Undoes fill by cutting off the fixed text on both sides of "%1": "剪贴板钉图 F7" with the source
// "剪贴板钉图 %1" gives "F7". An empty string means the text matches but names no keys, which callers
// must tell apart from nullopt.
std::optional<QString> keysIn(const QString& filled, const char* source)
{
    const QString whole = QString::fromUtf8(source);
    const qsizetype at = whole.indexOf(QLatin1String("%1"));
    if (at < 0)
        return std::nullopt;
    // Trimmed because fill drops the space beside an absent key; untrimmed, a text filled without
    // keys would not match.
    const QString before = whole.left(at).trimmed();
    const QString after = whole.mid(at + 2).trimmed();
    // The length test keeps the two fixed parts from overlapping: with "ab" before and "b" after,
    // the text "ab" passes both other tests, yet the length left for the keys would be -1.
    if (filled.size() < before.size() + after.size() || !filled.startsWith(before) || !filled.endsWith(after))
        return std::nullopt;
    const QString keys = filled.mid(before.size(), filled.size() - before.size() - after.size()).trimmed();
    // Only keys in portable text, as a view shows them now or an older
    // version wrote them: "剪贴板钉图 F7（原位）" is not the plain clipboard
    // text with keys "F7（原位）".
    if (!keys.isEmpty() && portable(QKeySequence::fromString(keys, QKeySequence::PortableText)) != keys)
        return std::nullopt;
    return keys;
}

}  // namespace tessary::hotkeysettings
