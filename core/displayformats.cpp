/*
 * Turns byte counts and second counts into short text for display. Each function first logs a
 * negative argument and replaces it with 0, so the arithmetic after that sees only non-negative
 * values. Sizes climb through the units by division by 1024, while durations are split by integer
 * division and remainder. The functions don't call each other and share only the constant unit
 * names.
 */
#include "core/displayformats.h"

#include <QDebug>

namespace tessary {

namespace bytesize {

const QStringList kUnits = {QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"),
                            QStringLiteral("GB"), QStringLiteral("TB")};

QString forDisplay(std::int64_t bytes)
{
    if (bytes < 0) {
        qWarning().noquote()
            << QStringLiteral("Tessary · bytesize::forDisplay 收到负的字节数 %1 —— 已按 0 B 显示。"
                              "字节数的来源都非负,负值只可能来自上游缺陷(哨兵 -1 / 溢出 / 未初始化)。")
                   .arg(bytes);
        bytes = 0;
    }
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);

    double x = double(bytes) / 1024.0;
    int unit = 1;
    // Stops at GB (unit 3), as TB is handled apart below. 1536 bytes leaves x = 1.5 at unit 1,
    // shown as "1.5 KB".
    while (x >= 1024.0 && unit < 3) {
        x /= 1024.0;
        ++unit;
    }
    auto number = [](double v) { return QString::number(v, 'f', 1); };
    if (unit == 3 && x >= 1024.0) {
        // Past GB everything stays in TB, however large.
        return QStringLiteral("%1 %2").arg(number(x / 1024.0), kUnits.at(4));
    }
    QString text = number(x);
    // One-decimal rounding can reach 1024.0 although x is still below it: 1048575 bytes is
    // 1023.999 KB, which becomes "1.0 MB" here. unit is at most 3 before the step, so the index
    // stays within kUnits.
    if (text == QLatin1String("1024.0")) {
        x /= 1024.0;
        ++unit;
        text = number(x);
    }
    return QStringLiteral("%1 %2").arg(text, kUnits.at(unit));
}

}  // namespace bytesize

namespace duration {

QString elapsed(std::int64_t seconds)
{
    if (seconds < 0) {
        qWarning().noquote()
            << QStringLiteral("Tessary · duration::%1 收到负的秒数 %2 —— 已按 0 显示。"
                              "秒数的来源都非负,负值只可能来自上游缺陷(系统时间被改 / 哨兵值 / 未初始化)。")
                   .arg(QStringLiteral("elapsed"))
                   .arg(seconds);
        seconds = 0;
    }
    const std::int64_t h = seconds / 3600;
    const std::int64_t m = (seconds % 3600) / 60;
    const std::int64_t s = seconds % 60;
    auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(two(m), two(s));
    return QStringLiteral("%1:%2").arg(two(m), two(s));
}

QString countdown(std::int64_t seconds)
{
    if (seconds < 0) {
        qWarning().noquote()
            << QStringLiteral("Tessary · duration::%1 收到负的秒数 %2 —— 已按 0 显示。"
                              "秒数的来源都非负,负值只可能来自上游缺陷(系统时间被改 / 哨兵值 / 未初始化)。")
                   .arg(QStringLiteral("countdown"))
                   .arg(seconds);
        seconds = 0;
    }
    // Only the seconds are padded: 65 gives "1:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace duration

}  // namespace tessary
