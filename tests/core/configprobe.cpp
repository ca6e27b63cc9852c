// A second program on the same "config.ini", as the headless MCP server or a
// probe would be: it loads the store, then follows commands on standard input
// ("set <key> <value>", "quit"), answering one line each.
#include "core/configmanager.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace tessary;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
    auto& config = ConfigManager::instance();
    config.load();
    QTextStream out(stdout);
    out << "loaded" << Qt::endl;
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.value(0) == QLatin1String("quit"))
            break;
        bool ok = false;
        if (parts.value(0) == QLatin1String("set") && parts.size() >= 3) {
            for (int i = 0; i < ConfigManager::keyCount(); ++i) {
                const auto key = ConfigManager::Key(i);
                if (ConfigManager::keyName(key) == parts.at(1))
                    ok = config.setValueOf(key, parts.mid(2).join(QLatin1Char(' ')));
            }
        }
        out << (ok ? "ok" : "fail") << Qt::endl;
    }
    return 0;
}
