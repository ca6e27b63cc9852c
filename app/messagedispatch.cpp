#include "app/messagedispatch.h"

#include "app/editoropeners.h"
#include "core/logging.h"
#include "core/navigation.h"

#include <QCoreApplication>
#include <QTimer>

namespace tessary {

namespace {

// The messages a second start sends: a word, or a word and a colon followed
// by its argument.
struct Command {
    const char* name;
    bool takesArgument;
    void (*run)(const QString& argument, const MessageTargets& targets);
};

const Command kCommands[] = {
    {"capture-region", false,
     [](const QString&, const MessageTargets& t) {
         if (t.requestRegion)
             t.requestRegion();
     }},
    {"edit", true,
     [](const QString& path, const MessageTargets& t) {
         if (t.openFile)
             t.openFile(path);
     }},
    {"settings", true,
     [](const QString& rest, const MessageTargets&) {
         bool ok = false;
         int tab = rest.toInt(&ok, 10);
         if (!ok)
             tab = -1;
         if (g_openSettingsPage)
             g_openSettingsPage(tab);
     }},
    {"hub", true,
     [](const QString& page, const MessageTargets&) {
         if (g_openHubAtPage)
             g_openHubAtPage(page);
     }},
    {"ai-chat", false,
     [](const QString&, const MessageTargets&) {
         if (g_openEmptyAiChat)
             g_openEmptyAiChat();
     }},
    {"workflows", false,
     [](const QString&, const MessageTargets&) {
         if (g_openHubAtPage)
             g_openHubAtPage(QStringLiteral("workflow"));
     }},
    {"run-workflow", true,
     [](const QString& ref, const MessageTargets& t) {
         if (t.runWorkflow)
             t.runWorkflow(ref);
     }},
    {"quit", false,
     [](const QString&, const MessageTargets&) {
         qCInfo(txCore).noquote() << "收到 quit 命令(来自 --quit),开始优雅退出";
         // exit(): quit() would let the hub, which only hides on close, call it off.
         QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
     }},
};

// The command of a message and its argument; null when no command matches.
const Command* commandOf(const QString& message, QString* argument)
{
    for (const Command& c : kCommands) {
        const QLatin1String name(c.name);
        if (!c.takesArgument && message == name) {
            argument->clear();
            return &c;
        }
        if (c.takesArgument && message.startsWith(name) && message.size() > name.size() &&
            message.at(name.size()) == QLatin1Char(':')) {
            *argument = message.mid(name.size() + 1);
            return &c;
        }
    }
    return nullptr;
}

}  // namespace

void dispatchSingleInstanceMessage(const QString& message, const MessageTargets& targets)
{
    QString argument;
    if (const Command* c = commandOf(message, &argument))
        c->run(argument, targets);
}

QString singleInstanceRefusal(const QString& message)
{
    QString argument;
    const Command* c = commandOf(message, &argument);
    if (!c)
        return QCoreApplication::translate("tessary::MessageDispatch", "不认识这个请求：%1").arg(message.left(80));
    // A file to open is checked here too, so the start that sent it learns
    // why it is not opened (the check neither blocks nor opens it); the
    // user is told in the running instance as well, where a start from a
    // file manager has no terminal to say it in.
    QString why;
    if (QLatin1String(c->name) == QLatin1String("edit") && refusedAsNoFile(argument, &why))
        return why;
    return {};
}

}  // namespace tessary
