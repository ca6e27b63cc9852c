#pragma once

// The twelve annotation tools: one row each, holding everything any surface
// shows of a tool (its name, the letter that picks it, its icon, where it is
// offered) in the one order every surface lists them: the capture overlay's
// and the editor's toolbar, the screen-annotation toolbar, the overlay's
// tool indices (keys 1 to 9 pick the first nine, Tab steps on) and the
// cheat sheet. A new tool is its class deriving Tool and one row here
// (ARCHITECTURE.md lists the build lists and translation it joins).

#include "ui/iconfactory.h"

#include <QList>
#include <QString>

class QObject;

namespace tessary {

class Tool;

// Where a tool is offered.
enum class ToolSurface : unsigned {
    Capture = 1,         // the capture overlay
    Editor = 2,          // the image editor
    ScreenAnnotate = 4,  // the annotation overlay on the live desktop
};

struct ToolEntry {
    const char* id;
    Tool* (*create)(QObject* parent);
    // The name on buttons, in the cheat sheet and in the overlay's notice,
    // translated in the "tessary::ToolTable" context.
    const char* label;
    int letter;  // the Qt key that picks it, 0 for none
    IconFactory::Kind icon;
    unsigned surfaces;  // ToolSurface bits

    bool offeredOn(ToolSurface surface) const { return surfaces & unsigned(surface); }
};

const QList<ToolEntry>& toolTable();
// The row of a stable id; null for an unknown one.
const ToolEntry* toolEntry(const QString& id);
// The ids offered on a surface, in table order.
QStringList toolIds(ToolSurface surface);
// The id a letter key picks on a surface; empty for none.
QString toolForLetter(int key, ToolSurface surface);

// The name in the interface language.
QString toolLabel(const ToolEntry& entry);
// The letter as a key is written ("R"); empty without one.
QString toolLetterText(const ToolEntry& entry);
// The tooltip of its button: "矩形 (R)".
QString toolButtonTip(const ToolEntry& entry);

// A new tool for a stable id, owned by `parent`; null for an unknown id.
Tool* createTool(const QString& id, QObject* parent);

}  // namespace tessary
