#pragma once

#include <QString>

#include <functional>

namespace tessary {

// What a message from a second start can reach in the running instance. The
// navigation callbacks (settings, hub, AI chat) are the process-wide ones.
struct MessageTargets {
    std::function<void()> requestRegion;
    std::function<void(const QString& path)> openFile;
    std::function<void(const QString& ref)> runWorkflow;
};

// Acts on one single-instance message; unknown messages do nothing.
void dispatchSingleInstanceMessage(const QString& message, const MessageTargets& targets);

// Why the running instance refuses a message (an unknown request, a file to
// open that is no regular file); empty when it takes it.
QString singleInstanceRefusal(const QString& message);

}  // namespace tessary
