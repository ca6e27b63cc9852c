#include "app/messagedispatch.h"

#include "core/logging.h"
#include "core/navigation.h"

#include <QCoreApplication>
#include <QTimer>

namespace tessary {

void dispatchSingleInstanceMessage(const QString& message, const MessageTargets& targets)
{
    auto rest = [&](int prefix) { return message.mid(prefix); };
    if (message == QLatin1String("capture-region")) {
        if (targets.requestRegion)
            targets.requestRegion();
    } else if (message.startsWith(QLatin1String("edit:"))) {
        if (targets.openFile)
            targets.openFile(rest(5));
    } else if (message.startsWith(QLatin1String("settings:"))) {
        bool ok = false;
        int tab = rest(9).toInt(&ok, 10);
        if (!ok)
            tab = -1;
        if (g_openSettingsPage)
            g_openSettingsPage(tab);
    } else if (message.startsWith(QLatin1String("hub:"))) {
        if (g_openHubAtPage)
            g_openHubAtPage(rest(4));
    } else if (message == QLatin1String("ai-chat")) {
        if (g_openEmptyAiChat)
            g_openEmptyAiChat();
    } else if (message == QLatin1String("workflows")) {
        if (g_openHubAtPage)
            g_openHubAtPage(QStringLiteral("workflow"));
    } else if (message.startsWith(QLatin1String("run-workflow:"))) {
        if (targets.runWorkflow)
            targets.runWorkflow(rest(13));
    } else if (message == QLatin1String("quit")) {
        qCInfo(txCore).noquote() << "收到 quit 命令(来自 --quit),开始优雅退出";
        // exit(): quit() would let the hub, which only hides on close, call it off.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    }
}

}  // namespace tessary
