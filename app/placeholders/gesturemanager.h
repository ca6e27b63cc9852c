#pragma once
// Stand-in until global mouse gestures exist (they are not supported on this
// platform anyway): logs its start.

#include "core/manager.h"

namespace tessary {

class CaptureManager;

class GestureManager : public Manager {
    Q_OBJECT
public:
    GestureManager(CaptureManager* capture, QObject* parent);
    void initialize() override;
    QString name() const override { return QStringLiteral("GestureManager"); }
};

}  // namespace tessary
