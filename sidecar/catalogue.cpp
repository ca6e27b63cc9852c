#include "sidecar/catalogue.h"

#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>

namespace tessary::sidecar {

QString cataloguePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/mcp-tools.json");
}

QJsonArray readCatalogueTools(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tools")).toArray();
}

QJsonObject toolInputSchema(const QJsonArray& tools, const QString& name)
{
    for (const QJsonValue& tool : tools) {
        const QJsonObject t = tool.toObject();
        if (t.value(QStringLiteral("name")).toString() == name)
            return t.value(QStringLiteral("inputSchema")).toObject();
    }
    return {};
}

}  // namespace tessary::sidecar
