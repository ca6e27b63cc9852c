#pragma once

// A tool call's arguments held against the tool's own input schema, before
// its handler runs, whoever made the call. The schemas of this program use
// "type" (one name or a list), "properties", "required", "enum", "minimum",
// "maximum", "items" and "minItems"; those are checked, the rest (descriptions,
// defaults) is left alone. A whole number given as a string of decimal
// digits where an integer is declared is taken as that number, and a null
// for an argument that is not required counts as not given; everything else
// that does not match is refused with the argument's name and what it must
// be.

#include <QJsonObject>
#include <QString>

namespace tessary::mcptools {

struct ArgumentCheck {
    bool ok = true;
    // The arguments as the handler gets them (numeric strings read as
    // numbers, nulls of optional arguments left out).
    QJsonObject arguments;
    // Why not, naming the argument: "\"x\" must be an integer, got the string \"abc\"".
    QString problem;
};

ArgumentCheck checkArguments(const QJsonObject& inputSchema, const QJsonObject& arguments);

}  // namespace tessary::mcptools
