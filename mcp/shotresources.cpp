/*
 * Answers requests for a listing of recent shots or for the PNG data of one shot. A request goes
 * through startRequest, which leaves in a Pending either a finished answer or a positive shot id,
 * and then through finishRead, which loads and encodes a picture only for such an id. serveRequest
 * and resourceRead run both halves in one go on the calling thread. Failures come back as ordinary
 * JSON objects with an "__error__" key, so a caller has to look for that key.
 */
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
    // A wanted of 0 or less still asks for one shot, and 5000 asks for 100.
    filter.limit = std::clamp(wanted, 1, 100);
    QJsonArray list;
    for (const ShotRecord& s : StorageService::instance().listShots(filter)) {
        QString description = QStringLiteral("Tessary 截图历史 · %1").arg(s.category);
        // Both values go into a single arg call, so a "%1" or "%2" inside the recognised text is
        // not taken for a placeholder.
        if (!s.ocrText.isEmpty())
            description = QStringLiteral("Tessary 截图历史 · %1 · 文字:%2").arg(s.category, s.ocrText.left(120));
        // The uri has to keep the prefix and plain decimal id that startRead parses, or a listed
        // shot could not be read back.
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

namespace {

// The first half of a read: the switch, the address, the id.
Pending startRead(const QString& uri)
{
    static const QString kPrefix = QStringLiteral("tessary://shot/");
    Pending p;
    p.uri = uri;
    // The same switch, read the same way, as the capturing tools.
    QString why;
    // The switch is asked before the address is looked at, so while it is off a good and a bad URI
    // get the same answer. Each early return leaves shotId at 0, which makes finishRead pass
    // p.answer on.
    switch (McpToolDispatcher::screenshotSwitch(&why)) {
    case McpToolDispatcher::Switch::Open:
        break;
    case McpToolDispatcher::Switch::Closed:
        p.answer = failure(QStringLiteral("Screenshot access via AI is disabled by the user. Ask them to turn on %1 "
                                          "on Tessary's %2 page.")
                               .arg(mcptools::mcpPanelLabel("允许 AI 截屏"), mcptools::mcpPageLabel()));
        return p;
    case McpToolDispatcher::Switch::Unreadable:
        p.answer = failure(QStringLiteral("Screenshot access via AI is blocked: %1, so every AI safety switch "
                                          "counts as off until that is fixed. Ask the user to open Tessary's "
                                          "%2 page and set the switch again.")
                               .arg(why, mcptools::mcpPageLabel()));
        return p;
    }
    if (!uri.startsWith(kPrefix)) {
        p.answer = failure(QStringLiteral("Unsupported resource URI: %1 (expected tessary://shot/<id>)").arg(uri));
        return p;
    }
    bool ok = false;
    const qint64 id = uri.mid(kPrefix.size()).toLongLong(&ok, 10);
    if (!ok || id <= 0) {
        p.answer = failure(QStringLiteral("Bad shot id in resource URI: %1").arg(uri));
        return p;
    }
    p.shotId = id;
    return p;
}

}  // namespace

QJsonObject finishRead(const Pending& pending)
{
    // The switch is not asked again here: a positive shotId means that startRead has already let
    // the request through.
    if (pending.shotId <= 0)
        return pending.answer;
    // The same shot, picture and reasons as get_shot.
    ShotRecord shot;
    QImage image;
    QString reason;
    if (!mcptools::loadHistoryShot(pending.shotId, &shot, &image, &reason))
        return failure(reason);
    // The helper builds a tool-style content item; only its encoded data is taken, because a
    // resource carries it under "blob".
    const QJsonObject item = mcptools::imageToImageContent(image);
    return QJsonObject{
        {QStringLiteral("contents"),
         QJsonArray{QJsonObject{{QStringLiteral("uri"), pending.uri},
                                {QStringLiteral("mimeType"), QStringLiteral("image/png")},
                                {QStringLiteral("blob"), item.value(QStringLiteral("data"))}}}}};
}

QJsonObject resourceRead(const QString& uri)
{
    return finishRead(startRead(uri));
}

int limitArgument(const QJsonObject& arguments)
{
    const QJsonValue v = arguments.value(QStringLiteral("limit"));
    if (!v.isDouble())
        return 50;
    const double d = v.toDouble();
    // The range is checked before the cast, as converting an out-of-range double to int is
    // undefined. 2.5 and 1e12 give 50, while -5 passes and is raised to 1 by resourcesList.
    if (d != std::floor(d) || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        return 50;
    return int(d);
}

Pending startRequest(const QString& kind, const QJsonObject& arguments)
{
    // Resources are no tool calls: nothing of them goes into the audit.
    if (kind == QLatin1String("resources/read"))
        return startRead(arguments.value(QStringLiteral("uri")).toString());
    Pending p;
    if (kind == QLatin1String("resources/list")) {
        // shotId stays 0, so finishRead returns this listing unchanged.
        p.answer = QJsonObject{{QStringLiteral("resources"), resourcesList(limitArgument(arguments))}};
        return p;
    }
    const QString message = QStringLiteral("Unsupported bridge kind: %1").arg(kind);
    McpToolDispatcher::instance().audit(QStringLiteral("external_mcp"), QStringLiteral("error"),
                                        QJsonObject{{QStringLiteral("kind"), kind}}, message,
                                        QStringLiteral("error"), QJsonObject());
    p.answer = QJsonObject{{QStringLiteral("__error__"), message}};
    return p;
}

QJsonObject serveRequest(const QString& kind, const QJsonObject& arguments)
{
    return finishRead(startRequest(kind, arguments));
}

}  // namespace tessary::shotresources
