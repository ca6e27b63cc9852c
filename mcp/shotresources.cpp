#include "mcp/shotresources.h"

#include "history/shotrecord.h"
#include "history/storageservice.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"

#include <QPixmap>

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
    if (!McpToolDispatcher::readConfigBool("ai/mcpAllowScreenshot", true)) {
        return failure(QStringLiteral(
            "Screenshot access via AI is disabled by the user. Ask them to turn on 「允许 AI 截屏」 on "
            "Tessary's 「MCP 接入」 page."));
    }
    if (!uri.startsWith(kPrefix))
        return failure(QStringLiteral("Unsupported resource URI: %1 (expected tessary://shot/<id>)").arg(uri));
    bool ok = false;
    const qint64 id = uri.mid(kPrefix.size()).toLongLong(&ok, 10);
    if (!ok || id <= 0)
        return failure(QStringLiteral("Bad shot id in resource URI: %1").arg(uri));
    const ShotRecord shot = StorageService::instance().findShot(id);
    if (shot.id < 1)
        return failure(QStringLiteral("No such shot: %1").arg(id));
    const QPixmap pixmap = StorageService::instance().loadShotPixmap(shot);
    if (pixmap.isNull())
        return failure(QStringLiteral("Shot %1 exists in history but its image file is gone").arg(id));
    const QJsonObject item = mcptools::pixmapToImageContent(pixmap);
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
    McpToolDispatcher& dispatcher = McpToolDispatcher::instance();
    const QString source = QStringLiteral("external_mcp");
    if (kind == QLatin1String("resources/list")) {
        const QJsonArray list = resourcesList(limitArgument(arguments));
        dispatcher.audit(source, kind, arguments, QStringLiteral("%1 resources").arg(list.size()),
                         QStringLiteral("ok"), QJsonObject());
        return QJsonObject{{QStringLiteral("resources"), list}};
    }
    if (kind == QLatin1String("resources/read")) {
        const QJsonObject answer = resourceRead(arguments.value(QStringLiteral("uri")).toString());
        const QString error = answer.value(QStringLiteral("__error__")).toString();
        if (!error.isEmpty()) {
            dispatcher.audit(source, kind, arguments, error, QStringLiteral("error"), QJsonObject());
        } else {
            const qint64 bytes = answer.value(QStringLiteral("contents")).toArray().at(0).toObject()
                                     .value(QStringLiteral("blob")).toString().size() * 3 / 4;
            dispatcher.audit(source, kind, arguments, QStringLiteral("image ~%1 bytes").arg(bytes),
                             QStringLiteral("ok"), QJsonObject());
        }
        return answer;
    }
    const QString message = QStringLiteral("Unsupported bridge kind: %1").arg(kind);
    dispatcher.audit(source, QStringLiteral("error"), QJsonObject{{QStringLiteral("kind"), kind}},
                     message, QStringLiteral("error"), QJsonObject());
    return QJsonObject{{QStringLiteral("__error__"), message}};
}

}  // namespace tessary::shotresources
