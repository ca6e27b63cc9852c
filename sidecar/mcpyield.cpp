/*
 * Appends one text item to a finished tool result, worded by the result's own isError flag, and
 * leaves its other members as they were.
 */
#include "sidecar/mcpyield.h"

#include <QJsonArray>
#include <QString>

namespace tessary::mcpyield {

QJsonObject withAutoWaitNote(QJsonObject result, int waitedMs)
{
    if (waitedMs < 1)
        return result;
    const QString ms = QString::number(waitedMs);
    const QString note =
        result.value(QStringLiteral("isError")).toBool()
            ? QStringLiteral("NOTE — already auto-waited %1 ms for the user to stop and they are "
                             "still active. Do not retry in a tight loop; keep observing with "
                             "read-only tools or ask the user.")
                  .arg(ms)
            : QStringLiteral("NOTE — the user was interacting, so this call auto-waited %1 ms "
                             "before running.")
                  .arg(ms);
    // A result without a content array reads as an empty one, so the note becomes its only item;
    // existing items keep their places ahead of it.
    QJsonArray content = result.value(QStringLiteral("content")).toArray();
    content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                               {QStringLiteral("text"), note}});
    // toArray gave a copy, so the longer array has to be put back under its key.
    result.insert(QStringLiteral("content"), content);
    return result;
}

}  // namespace tessary::mcpyield
