#include "mcp/shotresources.h"

#include "history/shotrecord.h"
#include "history/storageservice.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary::shotresources {

namespace {

QJsonObject failure(const QString& message)
{
    return QJsonObject{{QStringLiteral("__error__"), message}};
}

}  // namespace

QJsonArray resourcesList(int wanted)
{
    HistoryFilter filter;
    filter.limit = std::clamp(wanted, 1, 100);
    QJsonArray list;
    for (const ShotRecord& s : StorageService::instance().listShots(filter)) {
        QString description = QStringLiteral("Tessary 截图历史 · %1").arg(s.category);
        if (!s.ocrText.isEmpty())
            description = QStringLiteral("Tessary 截图历史 · %1 · 文字:%2").arg(s.category, s.ocrText.left(120));
        list.append(QJsonObject{
            {QStringLiteral("uri"), QStringLiteral("tessary://shot/%1").arg(s.id)},
            {QStringLiteral("name"), s.filename},
            {QStringLiteral("title"), QStringLiteral("%1 · %2×%3")
                                          .arg(s.createdAt.toString(QStringLiteral("MM-dd HH:mm")))
                                          .arg(s.width)
                                          .arg(s.height)},
            {QStringLiteral("description"), description},
            {QStringLiteral("mimeType"), QStringLiteral("image/png")},
            {QStringLiteral("size"), double(s.sizeBytes)}});
    }
    return list;
}

QJsonObject resourceRead(const QString& uri)
{
    static const QString kPrefix = QStringLiteral("tessary://shot/");
    // The same switch, read the same way, as the capturing tools.
    QString why;
    switch (McpToolDispatcher::screenshotSwitch(&why)) {
    case McpToolDispatcher::Switch::Open:
        break;
    case McpToolDispatcher::Switch::Closed:
        return failure(QStringLiteral("Screenshot access via AI is disabled by the user. Ask them to turn on %1 on "
                                      "Tessary's %2 page.")
                           .arg(mcptools::mcpPanelLabel("允许 AI 截屏"), mcptools::mcpPageLabel()));
    case McpToolDispatcher::Switch::Unreadable:
        return failure(QStringLiteral("Screenshot access via AI is blocked: %1, so every AI safety switch "
                                      "counts as off until that is fixed. Ask the user to open Tessary's "
                                      "%2 page and set the switch again.")
                           .arg(why, mcptools::mcpPageLabel()));
    }
    if (!uri.startsWith(kPrefix))
        return failure(QStringLiteral("Unsupported resource URI: %1 (expected tessary://shot/<id>)").arg(uri));
    bool ok = false;
    const qint64 id = uri.mid(kPrefix.size()).toLongLong(&ok, 10);
    if (!ok || id <= 0)
        return failure(QStringLiteral("Bad shot id in resource URI: %1").arg(uri));
    // The same shot, picture and reasons as get_shot.
    ShotRecord shot;
    QImage image;
    QString reason;
    if (!mcptools::loadHistoryShot(id, &shot, &image, &reason))
        return failure(reason);
    const QJsonObject item = mcptools::imageToImageContent(image);
    return QJsonObject{
        {QStringLiteral("contents"),
         QJsonArray{QJsonObject{{QStringLiteral("uri"), uri},
                                {QStringLiteral("mimeType"), QStringLiteral("image/png")},
                                {QStringLiteral("blob"), item.value(QStringLiteral("data"))}}}}};
}

int limitArgument(const QJsonObject& arguments)
{
    const QJsonValue v = arguments.value(QStringLiteral("limit"));
    if (!v.isDouble())
        return 50;
    const double d = v.toDouble();
    if (d != std::floor(d) || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        return 50;
    return int(d);
}

QJsonObject serveRequest(const QString& kind, const QJsonObject& arguments)
{
    // Resources are no tool calls: nothing of them goes into the audit.
    if (kind == QLatin1String("resources/list"))
        return QJsonObject{{QStringLiteral("resources"), resourcesList(limitArgument(arguments))}};
    if (kind == QLatin1String("resources/read"))
        return resourceRead(arguments.value(QStringLiteral("uri")).toString());
    const QString message = QStringLiteral("Unsupported bridge kind: %1").arg(kind);
    McpToolDispatcher::instance().audit(QStringLiteral("external_mcp"), QStringLiteral("error"),
                                        QJsonObject{{QStringLiteral("kind"), kind}}, message,
                                        QStringLiteral("error"), QJsonObject());
    return QJsonObject{{QStringLiteral("__error__"), message}};
}

}  // namespace tessary::shotresources
