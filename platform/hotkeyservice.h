#pragma once

// The registry of system-wide hotkeys. X11 offers us no way to take a key
// combination for the whole desktop that we are willing to rely on, so every
// registration is refused here: the table stays empty and hotkeyPressed is
// never emitted. The bookkeeping, the hotkey table and its dispatch keep the
// same interface a working registry would have.

#include "core/singleton.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QStringList>

#include <utility>

namespace tessary {

class HotkeyService : public QObject,
                      public QAbstractNativeEventFilter,
                      public Singleton<HotkeyService> {
    Q_OBJECT
public:
    HotkeyService();
    ~HotkeyService() override;

    // Takes the combination under id; false (with a warning) on this platform.
    bool registerHotkey(int id, const QKeySequence& keys);
    // Gives an id back; an id that is not held is ignored silently.
    void unregisterHotkey(int id);
    void unregisterAll();
    int registeredCount() const { return int(m_registered.size()); }
    bool isRegistered(int id) const { return m_registered.contains(id); }
    // Whether some id holds this combination now.
    bool holds(const QKeySequence& keys) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // What the user is told about failed registrations. On this platform every
    // hotkey fails because the desktop gives us none, not because another
    // program holds the keys, and the texts say so.
    static QString startupNoticeTitle();
    // The failed hotkeys whose action has a tray row are sent to the tray
    // menu; the others are named with where their action is reached instead
    // (first: "label(keys)", second: where).
    static QString startupNoticeText(const QStringList& inTray,
                                     const QList<std::pair<QString, QString>>& elsewhere = {});
    static QString reregisterToastTitle();
    static QString reregisterToastText(const QStringList& failures);

Q_SIGNALS:
    void hotkeyPressed(int id);

private:
    QHash<int, QKeySequence> m_registered;
};

}  // namespace tessary
