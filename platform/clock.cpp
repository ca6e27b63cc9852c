/*
 * Serves the time from one replaceable source, else from Qt's system clock.
 */
#include "platform/clock.h"

#include <QDateTime>

namespace tessary::clock {

namespace {
std::function<qint64()> g_source;
}  // namespace

qint64 nowMs()
{
    return g_source ? g_source() : QDateTime::currentMSecsSinceEpoch();
}

qint64 nowSecs()
{
    // Division truncates toward zero: 1999 ms gives 1.
    return nowMs() / 1000;
}

void setSource(std::function<qint64()> msSinceEpoch)
{
    g_source = std::move(msSinceEpoch);
}

}  // namespace tessary::clock
