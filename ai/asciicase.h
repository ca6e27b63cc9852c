#pragma once

// Host names, model ids and error texts are matched with ASCII letters folded
// only; QString::toLower would also fold other scripts.

#include <QString>

namespace tessary::aiprofile::detail {

inline QString asciiLower(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

}  // namespace tessary::aiprofile::detail
