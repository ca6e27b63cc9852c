#pragma once

// Order instead of the clock, for tests that prove something does not
// happen: they wait for an event that would come after the unwanted one.

#include "tests/support/testbounds.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QObject>
#include <QTest>

namespace tessary::test {

// Everything posted to this thread's event queue before the call has been
// delivered (queued calls, zero-delay timers due by then, a widget's repaint,
// which Qt posts at low priority): a marker posted now at that priority is
// handled after it. False when the marker did not arrive in time.
inline bool deliverPosted()
{
    struct Marker : QObject {
        bool arrived = false;
        bool event(QEvent* e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            arrived = true;
            return true;
        }
    } marker;
    QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), Qt::LowEventPriority);
    return QTest::qWaitFor([&marker] { return marker.arrived; }, scaledMs(15000));
}

// No network reply is left among `owner`'s descendants (code that releases
// a reply as it hands the outcome on, as the program's network code does),
// and what was handed on has been delivered: an answer still to come would
// have come by now. False when that took too long.
inline bool repliesSettled(const QObject* owner, int ms = 30000)
{
    if (!QTest::qWaitFor([owner] { return owner->findChildren<QNetworkReply*>().isEmpty(); },
                         scaledMs(ms)))
        return false;
    return deliverPosted();
}

}  // namespace tessary::test
