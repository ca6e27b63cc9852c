#pragma once

// What the screen-annotation tests share.

#include "annotate/annotateoverlay.h"

#include <QList>
#include <QPointer>

namespace tessary::test {

// The overlay's text annotations, oldest first.
inline QList<TextCommand*> texts(const AnnotateOverlay& ov)
{
    QList<TextCommand*> out;
    for (const auto& c : ov.commandStack().commands())
        if (auto* t = dynamic_cast<TextCommand*>(c.get()))
            out.append(t);
    return out;
}

// The one-overlay toggle of the three entries, as the shell keeps it.
inline void toggle(QPointer<AnnotateOverlay>& guard)
{
    if (guard) {
        guard->close();
        return;
    }
    guard = new AnnotateOverlay(nullptr);
    guard->startOnScreen(nullptr);
}

}  // namespace tessary::test
