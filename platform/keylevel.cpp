#include "platform/keylevel.h"

#include "platform/qtx11.h"

#include <QChar>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tessary::keylevel {

namespace {

// Qt's key and the X keysym agree for Latin-1 symbols; Qt's letter keys
// are the capitals.
bool isLatin1Symbol(unsigned code)
{
    return (code >= 0x21 && code <= 0x7e) || (code >= 0xa1 && code <= 0xff);
}

}  // namespace

QKeyCombination unshifted(QKeyCombination combo, quint32 keycode)
{
    const unsigned key = unsigned(combo.key());
    if (!(combo.keyboardModifiers() & Qt::ShiftModifier) || !isLatin1Symbol(key))
        return combo;
    Display* dpy = qtx11::display();
    if (!dpy)
        return combo;
    if (keycode == 0 || keycode > 255)
        keycode = XKeysymToKeycode(dpy, KeySym(key));
    if (keycode == 0)
        return combo;
    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success)
        return combo;
    const KeySym base = XkbKeycodeToKeysym(dpy, KeyCode(keycode), state.group, 0);
    if (!isLatin1Symbol(unsigned(base)))
        return combo;
    const QChar upper = QChar(char16_t(base)).toUpper();
    const unsigned baseKey = upper.unicode() <= 0xff ? upper.unicode() : unsigned(base);
    return QKeyCombination(combo.keyboardModifiers(), Qt::Key(baseKey));
}

QKeySequence unshifted(const QKeySequence& keys)
{
    QKeyCombination chords[4] = {QKeyCombination::fromCombined(0), QKeyCombination::fromCombined(0),
                                 QKeyCombination::fromCombined(0), QKeyCombination::fromCombined(0)};
    for (int i = 0; i < keys.count(); ++i)
        chords[i] = unshifted(keys[i]);
    return QKeySequence(chords[0], chords[1], chords[2], chords[3]);
}

}  // namespace tessary::keylevel
