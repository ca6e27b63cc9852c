#pragma once

// Strict argument readers: plain JSON numbers only, so a string of digits, a
// fraction or a number out of range counts as absent (the registry's argInt
// would also read "10"); strings only where a string was given.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>

namespace tessary::mcptools {

// A whole JSON number as a 64-bit integer; false for anything else.
inline bool wholeJsonNumber(const QJsonValue& v, qint64* out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // 2^63 itself is out of range; everything below converts exactly.
    if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0
        || d >= 9223372036854775808.0)
        return false;
    // Integers parsed from the JSON text keep all their digits this way.
    *out = v.toInteger(qint64(d));
    return true;
}

inline qint64 jsonInt64(const QJsonObject& arguments, const QString& key, qint64 defaultValue)
{
    qint64 out = 0;
    return wholeJsonNumber(arguments.value(key), &out) ? out : defaultValue;
}

// A whole JSON number in the 32-bit range, else the default.
inline int jsonInt(const QJsonObject& arguments, const QString& key, int defaultValue)
{
    qint64 out = 0;
    if (!wholeJsonNumber(arguments.value(key), &out) || out < std::numeric_limits<int>::min()
        || out > std::numeric_limits<int>::max())
        return defaultValue;
    return int(out);
}

// A JSON string, else the empty string.
inline QString jsonString(const QJsonObject& arguments, const QString& key)
{
    return arguments.value(key).toString();
}

// The items of a JSON array as strings (an item that is no string reads as
// the empty string); anything but an array gives no items.
inline QStringList jsonStringList(const QJsonObject& arguments, const QString& key)
{
    QStringList out;
    const QJsonValue v = arguments.value(key);
    if (v.isArray()) {
        for (const QJsonValue& item : v.toArray())
            out << item.toString();
    }
    return out;
}

}  // namespace tessary::mcptools
