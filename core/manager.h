#pragma once

#include <QObject>
#include <QString>

namespace tessary {

// Base of the capture, history, pin and gesture managers. Unlike services,
// managers are created explicitly as children of the application object and
// handed to whoever needs them.
class Manager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Manager() override;

public Q_SLOTS:
    virtual void initialize() = 0;
    virtual void shutdown();
    virtual QString name() const = 0;
};

}  // namespace tessary
