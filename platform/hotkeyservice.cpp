#include "platform/hotkeyservice.h"

#include "core/logging.h"
#include "platform/keylevel.h"

#include <QCoreApplication>

#include <algorithm>

namespace tessary {

HotkeyService::HotkeyService()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

HotkeyService::~HotkeyService()
{
    // The singleton dies after the application object; only touch it if it is there.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    unregisterAll();
}

bool HotkeyService::registerHotkey(int id, const QKeySequence& keys)
{
    Q_UNUSED(id)
    Q_UNUSED(keys)
    qCWarning(txService) << "Global hotkey not implemented on this platform yet";
    return false;
}

bool HotkeyService::holds(const QKeySequence& keys) const
{
    // A key typed with Shift is the same keys whether written as the key
    // ("Ctrl+Shift+1") or as the symbol it types ("Ctrl+Shift+!").
    const QKeySequence wanted = keylevel::unshifted(keys);
    return !wanted.isEmpty() && std::any_of(m_registered.cbegin(), m_registered.cend(), [&](const QKeySequence& held) {
        return keylevel::unshifted(held) == wanted;
    });
}

void HotkeyService::unregisterHotkey(int id)
{
    if (m_registered.remove(id) > 0)
        qCInfo(txService) << "Hotkey unregistered · id =" << id;
}

void HotkeyService::unregisterAll()
{
    m_registered.clear();
}

bool HotkeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(eventType)
    Q_UNUSED(message)
    Q_UNUSED(result)
    return false;
}

QString HotkeyService::startupNoticeTitle()
{
    return tr("Tessary · 全局快捷键不可用");
}

QString HotkeyService::startupNoticeText(const QStringList& inTray,
                                         const QList<std::pair<QString, QString>>& elsewhere)
{
    QStringList lines{tr("这个桌面平台暂不支持全局快捷键，以下快捷键不会生效。")};
    if (!inTray.isEmpty())
        lines << tr("请从托盘菜单使用这些功能：") << inTray;
    if (!elsewhere.isEmpty()) {
        lines << tr("这些功能不在托盘菜单里：");
        for (const auto& [failure, where] : elsewhere)
            lines << tr("%1：%2", "a failed hotkey, then where its action is reached").arg(failure, where);
    }
    return lines.join(QLatin1Char('\n'));
}

QString HotkeyService::reregisterToastTitle()
{
    return tr("这些快捷键没能注册");
}

QString HotkeyService::reregisterToastText(const QStringList& failures)
{
    return failures.join(tr("、", "between the hotkeys of a list")) + tr(" — 这个桌面平台暂不支持全局快捷键");
}

}  // namespace tessary
