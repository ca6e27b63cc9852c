#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tessary {

namespace bytesize {
// "B", "KB", "MB", "GB", "TB"; base 1024.
extern const QStringList kUnits;
// "0 B", "1023 B", "1.5 KB", … A negative count is a caller defect: logged, shown as 0 B.
QString forDisplay(std::int64_t bytes);
}  // namespace bytesize

namespace duration {
// "mm:ss" below an hour, "h:mm:ss" from an hour on. Negative: logged, shown as 00:00.
QString elapsed(std::int64_t seconds);
// "m:ss" with the whole minutes unpadded and uncapped (3600 gives 60:00).
// Negative: logged, shown as 0:00.
QString countdown(std::int64_t seconds);
}  // namespace duration

}  // namespace tessary
