#pragma once
// Stand-in until the pins subsystem exists: logs every request.

#include "core/manager.h"

namespace tessary {

// The pin window comes with the pins subsystem.
class PinWindow {};

class PinManager : public Manager {
    Q_OBJECT
public:
    explicit PinManager(QObject* parent);
    void initialize() override {}
    QString name() const override { return QStringLiteral("PinManager"); }
    int restoreSessions();

public Q_SLOTS:
    void hideAll();
    void restoreAll();

Q_SIGNALS:
    void editPinRequested(PinWindow* pin);
};

}  // namespace tessary
