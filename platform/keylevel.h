#pragma once

// How hotkeys write a key typed with Shift. Qt reports Ctrl+Shift+1 on a US
// layout as Ctrl+Shift+! (the symbol the shifted level types), which names
// no key the user pressed, and which Qt's own shortcuts on X11 never match;
// written as the same key's unshifted level with Shift, it reads as other
// programs write it and fires. The keyboard map is the X server's; without
// an X11 display a combination is answered as it is.

#include <QKeyCombination>
#include <QKeySequence>

namespace tessary::keylevel {

// With Shift held and a key whose symbol is typed on a shifted level: the
// key of the unshifted level of the same physical key, Shift kept. `keycode`
// is the key press's native scan code when there is one; else the first key
// that types the symbol is taken. Anything else comes back unchanged.
QKeyCombination unshifted(QKeyCombination combo, quint32 keycode = 0);
// Every chord of `keys` so.
QKeySequence unshifted(const QKeySequence& keys);

}  // namespace tessary::keylevel
