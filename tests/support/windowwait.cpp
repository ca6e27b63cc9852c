/*
 * Stretches one shared bound by the build's slow factor and hands it to Qt Test's window waits,
 * which process events meanwhile and return false once it has passed.
 */
#include "tests/support/windowwait.h"

#include "tests/support/testbounds.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace tessary::test {

int windowWaitMs()
{
    return scaledMs(kWindowWaitMs);
}

bool waitExposed(QWidget* w)
{
    return QTest::qWaitForWindowExposed(w, windowWaitMs());
}

bool waitExposed(QWindow* w)
{
    return QTest::qWaitForWindowExposed(w, windowWaitMs());
}

bool waitActive(QWidget* w)
{
    return QTest::qWaitForWindowActive(w, windowWaitMs());
}

bool waitActive(QWindow* w)
{
    return QTest::qWaitForWindowActive(w, windowWaitMs());
}

}  // namespace tessary::test
