// The history store's other tables: AI chat conversations and messages, saved
// pins, and the MCP audit log. None of them sends historyChanged.

#include "history/storageservice.h"

#include "core/logging.h"
#include "history/storagedb.h"

#include <QSqlQuery>

#include <memory>
#include <QVariant>

#include <algorithm>

namespace tessary {

namespace {

using storagedb::db;
using storagedb::errorText;

// Pin sessions keep whole seconds, written by us rather than by the driver.
QString pinTimeNow()
{
    // Local time without an offset or milliseconds. The fixed width makes the text sort as the
    // times do, which the ordering in kPinColumns and MAX(updated_at) in pinSessionStats rely on.
    // Pins saved within one second tie, and the id decides.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// An empty array is stored as SQL NULL rather than as a zero-length blob, so that "thumb IS NOT
// NULL" in mcpAuditStats counts just the calls that came with a picture.
QVariant blobOrNull(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes);
}

// Tests for null, not for empty: a null string becomes SQL NULL, while an empty one is stored as
// empty text, so the two stay distinct in the table.
QVariant textOrNull(const QString& text)
{
    return text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// The column order is a contract: readPinGeometry reads 0 and 2 to 9 by number, listPinSessionsRaw
// reads the image at 1. Reordering the list means changing both.
const char kPinColumns[] =
    "SELECT id,image_bytes,x,y,w,h,zoom,opacity,on_top,border FROM pinned_sessions "
    "ORDER BY created_at ASC, id ASC";

// A row another program or a damaged file left may hold any number: the
// rectangle is held to what a window can be (Qt's largest widget size), so
// that its edges are whole numbers too.
constexpr int kMaxPinExtent = (1 << 24) - 1;

// Fills all but the picture, which the caller takes from column 1. The query must already stand on
// a row.
void readPinGeometry(const QSqlQuery& q, StorageService::PinSessionRaw* s)
{
    s->id = q.value(0).toLongLong();
    // Positions are limited on both sides, since a screen left of or above the main one has
    // negative coordinates. A stored x of 20000000 becomes 16777215; with the widest extent the
    // right edge is then 16777215 + 16777215 - 1 = 33554429, well within an int.
    const auto position = [&q](int i) { return std::clamp(q.value(i).toInt(), -kMaxPinExtent, kMaxPinExtent); };
    // A negative width or height becomes 0, which gives an empty rectangle rather than an inverted
    // one.
    const auto extent = [&q](int i) { return std::clamp(q.value(i).toInt(), 0, kMaxPinExtent); };
    s->geometry = QRect(position(2), position(3), extent(4), extent(5));
    s->zoom = q.value(6).toDouble();
    s->opacity = q.value(7).toDouble();
    s->onTop = q.value(8).toLongLong() != 0;
    s->border = q.value(9).toLongLong() != 0;
}

}  // namespace

// ---- conversations and messages ----

QString StorageService::newConversationTitle()
{
    // The text is saved in the row as an ordinary title, so a change here leaves conversations
    // already stored with the old one.
    return QStringLiteral("(新对话)");
}

// Returns the new row's id, or -1 when the store is not open or the insert fails. A null and an
// empty title both get the placeholder.
qint64 StorageService::createConversation(const QString& title)
{
    if (!m_ready)
        return -1;
    // Read once, so that a new conversation starts with equal created and updated times.
    const QDateTime now = QDateTime::currentDateTime();
    QSqlQuery q(db());
    q.prepare(QStringLiteral(
        "INSERT INTO conversations(title, created_at, updated_at) VALUES(?,?,?)"));
    q.addBindValue(title.isEmpty() ? newConversationTitle() : title);
    q.addBindValue(now);
    q.addBindValue(now);
    if (!q.exec()) {
        qCWarning(txService).noquote() << "createConversation failed:" << errorText(q);
        return -1;
    }
    return q.lastInsertId().toLongLong();
}

// True means that the statement ran, not that a row had the id. An empty title is kept as given,
// without the placeholder createConversation puts in. The new updated_at also lifts the
// conversation to the top of listConversations.
bool StorageService::renameConversation(qint64 id, const QString& title)
{
    if (!m_ready)
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE conversations SET title = ?, updated_at = ? WHERE id = ?"));
    // A null QString would be bound as SQL NULL; the empty literal stores empty text instead.
    q.addBindValue(title.isNull() ? QStringLiteral("") : title);
    q.addBindValue(QDateTime::currentDateTime());
    q.addBindValue(id);
    return q.exec();
}

// The insert alone decides the result: the new message id, or -1. The later update of the
// conversation is a separate statement, and its failure costs just the place in the list, not the
// message.
qint64 StorageService::appendMessage(qint64 conversationId, const QString& role,
                                     const QString& text, const QByteArray& imageBytes)
{
    if (!m_ready)
        return -1;
    const QDateTime now = QDateTime::currentDateTime();
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO messages(conversation_id, role, text, image_bytes, "
                             "created_at) VALUES(?,?,?,?,?)"));
    q.addBindValue(conversationId);
    q.addBindValue(role.isNull() ? QStringLiteral("") : role);
    q.addBindValue(text.isNull() ? QStringLiteral("") : text);
    q.addBindValue(blobOrNull(imageBytes));
    q.addBindValue(now);
    if (!q.exec()) {
        qCWarning(txService).noquote() << "appendMessage failed:" << errorText(q);
        return -1;
    }
    const qint64 id = q.lastInsertId().toLongLong();
    // Moves the conversation to the top of the list.
    QSqlQuery touch(db());
    // Bound with the message's own time, so the conversation's updated_at equals the created_at of
    // the message just added.
    touch.prepare(QStringLiteral("UPDATE conversations SET updated_at = ? WHERE id = ?"));
    touch.addBindValue(now);
    touch.addBindValue(conversationId);
    touch.exec();
    return id;
}

// Works in two steps, as appendMessage has no parameter for turn_json: the message is inserted
// first, then its row is updated. If the second step fails, the id is still returned and the
// message stays with its plain text, so a valid id does not prove that the turn data was saved.
qint64 StorageService::appendAssistantTurn(qint64 conversationId, const QString& text,
                                           const QString& turnJson)
{
    const qint64 id = appendMessage(conversationId, QStringLiteral("assistant"), text, {});
    // Skips the update after a failed insert (-1) and when there is no turn data, which leaves the
    // column as the insert left it.
    if (id > 0 && !turnJson.isEmpty()) {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("UPDATE messages SET turn_json = ? WHERE id = ?"));
        q.addBindValue(turnJson);
        q.addBindValue(id);
        if (!q.exec())
            qCWarning(txService).noquote()
                << "appendAssistantTurn: turn_json not saved:" << errorText(q);
    }
    return id;
}

// The result tells whether the statement ran; an id that no row has gives true as well.
bool StorageService::deleteConversation(qint64 id)
{
    if (!m_ready)
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM conversations WHERE id = ?"));
    q.addBindValue(id);
    return q.exec();
}

// An empty list can mean no conversations, a store that is not open or a failed query. The count
// comes from a subquery per conversation, so one without messages is still listed, with 0.
QList<ConversationRow> StorageService::listConversations() const
{
    QList<ConversationRow> rows;
    if (!m_ready)
        return rows;
    QSqlQuery q(db());
    // Rows are read once from first to last, so the query need not cache them for stepping back.
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT c.id, c.title, c.created_at, c.updated_at, "
            "(SELECT COUNT(*) FROM messages m WHERE m.conversation_id = c.id) "
            "FROM conversations c ORDER BY c.updated_at DESC, c.id DESC")))
        return rows;
    while (q.next()) {
        ConversationRow r;
        r.id = q.value(0).toLongLong();
        r.title = q.value(1).toString();
        r.createdAt = storagedb::readTime(q.value(2));
        r.updatedAt = storagedb::readTime(q.value(3));
        r.messageCount = q.value(4).toInt();
        rows.append(r);
    }
    return rows;
}

// Oldest first, in reading order; the id keeps messages with the same time in the order they were
// added. The image bytes of every message are loaded too, so a long conversation with pictures can
// take much memory.
QList<MessageRow> StorageService::listMessages(qint64 conversationId) const
{
    QList<MessageRow> rows;
    if (!m_ready)
        return rows;
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT id, conversation_id, role, text, image_bytes, created_at, "
                             "turn_json FROM messages WHERE conversation_id = ? "
                             "ORDER BY created_at ASC, id ASC"));
    q.addBindValue(conversationId);
    if (!q.exec())
        return rows;
    while (q.next()) {
        MessageRow r;
        r.id = q.value(0).toLongLong();
        r.conversationId = q.value(1).toLongLong();
        r.role = q.value(2).toString();
        r.text = q.value(3).toString();
        r.imageBytes = q.value(4).toByteArray();
        r.createdAt = storagedb::readTime(q.value(5));
        r.turnJson = q.value(6).toString();
        rows.append(r);
    }
    return rows;
}

// ---- saved pins ----

qint64 StorageService::insertPinSessionEncoded(const QByteArray& pngBytes,
                                               const PinSession& session)
{
    // The picture comes from pngBytes alone; the session's own pixmap and id are not read here.
    if (!m_ready || pngBytes.isEmpty())
        return -1;
    const QString now = pinTimeNow();
    QSqlQuery q(db());
    q.prepare(QStringLiteral(
        "INSERT INTO pinned_sessions(image_bytes,x,y,w,h,zoom,opacity,on_top,border,created_at,"
        "updated_at) VALUES(?,?,?,?,?,?,?,?,?,?,?)"));
    q.addBindValue(pngBytes);
    // Width and height are stored rather than right and bottom, because QRect's right edge is left
    // + width - 1: 100 wide at left 10 ends at 109. readPinGeometry rebuilds the rectangle from
    // the same four numbers.
    q.addBindValue(session.geometry.left());
    q.addBindValue(session.geometry.top());
    q.addBindValue(session.geometry.width());
    q.addBindValue(session.geometry.height());
    q.addBindValue(session.zoom);
    q.addBindValue(session.opacity);
    q.addBindValue(session.onTop ? 1 : 0);
    q.addBindValue(session.border ? 1 : 0);
    q.addBindValue(now);
    q.addBindValue(now);
    if (!q.exec()) {
        qCWarning(txService).noquote() << "insertPinSessionEncoded failed:" << errorText(q);
        return -1;
    }
    return q.lastInsertId().toLongLong();
}

// Checks the store before the costly PNG encoding. If encoding yields no bytes,
// insertPinSessionEncoded refuses them and the result is -1.
qint64 StorageService::insertPinSession(const PinSession& session)
{
    if (!m_ready || session.pixmap.isNull())
        return -1;
    return insertPinSessionEncoded(encodePng(session.pixmap.toImage()), session);
}

// Leaves the picture and created_at alone, so moving or zooming a pin rewrites no image and keeps
// its place in the list. The id check turns away the -1 of a failed insert.
bool StorageService::updatePinSession(qint64 id, const PinSession& session)
{
    if (!m_ready || id <= 0)
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE pinned_sessions SET x=?,y=?,w=?,h=?,zoom=?,opacity=?,"
                             "on_top=?,border=?,updated_at=? WHERE id=?"));
    q.addBindValue(session.geometry.left());
    q.addBindValue(session.geometry.top());
    q.addBindValue(session.geometry.width());
    q.addBindValue(session.geometry.height());
    q.addBindValue(session.zoom);
    q.addBindValue(session.opacity);
    q.addBindValue(session.onTop ? 1 : 0);
    q.addBindValue(session.border ? 1 : 0);
    q.addBindValue(pinTimeNow());
    q.addBindValue(id);
    return q.exec();
}

// Empty bytes are refused because listPinSessionsRaw skips rows without a picture: the pin would
// vanish from the list while its row stayed.
bool StorageService::updatePinSessionImage(qint64 id, const QByteArray& pngBytes)
{
    if (!m_ready || id <= 0 || pngBytes.isEmpty())
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE pinned_sessions SET image_bytes=?,updated_at=? WHERE id=?"));
    q.addBindValue(pngBytes);
    q.addBindValue(pinTimeNow());
    q.addBindValue(id);
    return q.exec();
}

bool StorageService::deletePinSession(qint64 id)
{
    if (!m_ready || id <= 0)
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM pinned_sessions WHERE id = ?"));
    q.addBindValue(id);
    return q.exec();
}

void StorageService::clearPinSessions()
{
    if (!m_ready)
        return;
    QSqlQuery q(db());
    q.exec(QStringLiteral("DELETE FROM pinned_sessions"));
}

// If the store is not open or the query fails, the default-constructed stats are returned, so the
// caller cannot tell that from an empty table by the result alone.
StorageService::PinSessionStats StorageService::pinSessionStats() const
{
    PinSessionStats stats;
    if (!m_ready)
        return stats;
    QSqlQuery q(db());
    // SUM over no rows is NULL, hence the COALESCE to 0. MAX is NULL then as well, and the time is
    // read only when there is one.
    if (q.exec(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(LENGTH(image_bytes)),0), "
                              "MAX(updated_at) FROM pinned_sessions")) &&
        q.next()) {
        stats.count = q.value(0).toInt();
        stats.totalBytes = q.value(1).toLongLong();
        if (!q.value(2).isNull())
            stats.lastUpdated = storagedb::readTime(q.value(2));
    }
    return stats;
}

// Hands the pictures over still encoded, so the caller chooses when to pay for decoding;
// listPinSessions is the variant that decodes at once.
QList<StorageService::PinSessionRaw> StorageService::listPinSessionsRaw() const
{
    QList<PinSessionRaw> rows;
    if (!m_ready)
        return rows;
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.exec(QLatin1String(kPinColumns))) {
        qCWarning(txService).noquote() << "listPinSessionsRaw failed:" << errorText(q);
        return rows;
    }
    while (q.next()) {
        PinSessionRaw s;
        s.pngBytes = q.value(1).toByteArray();
        if (s.pngBytes.isEmpty())
            continue;
        readPinGeometry(q, &s);
        rows.append(s);
    }
    return rows;
}

// A pin whose bytes do not load as PNG is left out of the result, but its row stays in the table.
// The others keep the oldest-first order.
QList<StorageService::PinSession> StorageService::listPinSessions() const
{
    QList<PinSession> rows;
    for (const PinSessionRaw& raw : listPinSessionsRaw()) {
        // The values are matched by position, so they must follow the order in which PinSession
        // takes them. The pixmap starts empty and is filled by the next step.
        PinSession s{raw.id, QPixmap(), raw.geometry, raw.zoom, raw.opacity, raw.onTop, raw.border};
        if (s.pixmap.loadFromData(raw.pngBytes, "PNG"))
            rows.append(s);
    }
    return rows;
}

// ---- MCP audit ----

void StorageService::insertMcpAudit(const QString& source, const QString& tool,
                                    const QString& params, const QString& result,
                                    const QString& verdict, const QByteArray& thumb)
{
    if (!m_ready)
        return;
    // One row a call, kept when another program holds the file or the disk
    // is full and written once it can be: the log of what AI clients did
    // keeps every call, and the GUI thread never waits for it.
    const QDateTime at = QDateTime::currentDateTime();
    // Everything is captured by value because the body may run long after this call has returned.
    // The time was taken outside it, so a row written late still carries the moment of the call.
    const auto body = [source, tool, params, result, verdict, thumb, at](QSqlError* error) {
        QSqlQuery q(db());
        if (!storagedb::prepare(q,
                                QStringLiteral("INSERT INTO mcp_audit(source, tool, params, result, "
                                               "verdict, created_at, thumb) VALUES(?,?,?,?,?,?,?)"),
                                error))
            return false;
        // Source, tool and verdict are stored as empty text when null, while params, result and
        // thumb become SQL NULL, which marks them as not given.
        q.addBindValue(source.isNull() ? QStringLiteral("") : source);
        q.addBindValue(tool.isNull() ? QStringLiteral("") : tool);
        q.addBindValue(textOrNull(params));
        q.addBindValue(textOrNull(result));
        q.addBindValue(verdict.isNull() ? QStringLiteral("") : verdict);
        q.addBindValue(at);
        q.addBindValue(blobOrNull(thumb));
        if (q.exec())
            return true;
        *error = q.lastError();
        return false;
    };
    QSqlError failure;
    // On success noteWrite clears the last write error and lets the next failed capture be
    // announced at once.
    if (writeOrKeep("insertMcpAudit", false, body, [this] { noteWrite(true); }, &failure))
        return;
    // A false answer covers both a kept and a failed write; a queue that is not empty is taken as
    // kept, which is logged as information and sets no write error.
    if (pendingWriteCount() > 0) {
        qCInfo(txService).noquote() << "insertMcpAudit kept for later:" << failure.text();
        return;
    }
    qCWarning(txService).noquote() << "insertMcpAudit failed:" << failure.text();
    noteWrite(false, storagedb::explain(failure));
}

// Rows strictly older than now less the given days go; 0 or fewer days turns trimming off. The
// result counts rows removed during this call, so 0 also stands for a purge that failed or was
// kept for later.
int StorageService::purgeMcpAuditOlderThan(int days)
{
    if (!m_ready || days <= 0)
        return 0;
    // Run at start too: a locked file keeps the trimming for later rather
    // than holding the start-up.
    const QDateTime before = QDateTime::currentDateTime().addDays(-days);
    // Shared between the body that sets the count and the callback that logs it. Both may run
    // after this function has returned, when a plain local would be gone.
    auto removed = std::make_shared<int>(0);
    const auto body = [before, removed](QSqlError* error) {
        QSqlQuery q(db());
        if (!storagedb::prepare(q, QStringLiteral("DELETE FROM mcp_audit WHERE created_at < ?"), error))
            return false;
        q.addBindValue(before);
        if (!q.exec()) {
            *error = q.lastError();
            return false;
        }
        *removed = std::max(0, q.numRowsAffected());
        return true;
    };
    // Silent when nothing was old enough, so a routine start adds no line to the log.
    const auto landed = [removed, days] {
        if (*removed > 0)
            qCInfo(txService).noquote() << "MCP audit purged" << *removed << "rows older than" << days << "days";
    };
    QSqlError failure;
    if (!writeOrKeep("purgeMcpAuditOlderThan", false, body, landed, &failure)) {
        if (pendingWriteCount() == 0)
            qCWarning(txService).noquote() << "purgeMcpAuditOlderThan failed:" << failure.text();
        return 0;
    }
    return *removed;
}

// Runs directly instead of through writeOrKeep: if the file is locked, the failure is logged and
// the rows stay.
void StorageService::clearMcpAudit()
{
    if (!m_ready)
        return;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("DELETE FROM mcp_audit")))
        qCWarning(txService).noquote() << "clearMcpAudit failed:" << errorText(q);
}

// The counts and the latest call come from two separate queries; if one fails, its fields keep
// their defaults and the other's are still filled.
StorageService::McpAuditStats StorageService::mcpAuditStats() const
{
    McpAuditStats stats;
    if (!m_ready)
        return stats;
    QSqlQuery q(db());
    // On an empty table the SUM is NULL, which toInt reads as 0.
    if (q.exec(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN thumb IS NOT NULL THEN 1 ELSE 0 "
                              "END) FROM mcp_audit")) &&
        q.next()) {
        stats.count = q.value(0).toInt();
        stats.withThumb = q.value(1).toInt();
    }
    // Uses the same order as listMcpAudit, so the tool named here is the one in that list's first
    // row.
    QSqlQuery latest(db());
    if (latest.exec(QStringLiteral("SELECT created_at, tool FROM mcp_audit "
                                   "ORDER BY created_at DESC, id DESC LIMIT 1")) &&
        latest.next()) {
        stats.latestAt = storagedb::readTime(latest.value(0));
        stats.latestTool = latest.value(1).toString();
    }
    return stats;
}

QList<McpAuditRow> StorageService::listMcpAudit(int limit) const
{
    QList<McpAuditRow> rows;
    if (!m_ready)
        return rows;
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT id, source, tool, params, result, verdict, created_at, thumb "
                             "FROM mcp_audit ORDER BY created_at DESC, id DESC LIMIT ?"));
    // At least one row and at most 5000: 0 gives 1, 20000 gives 5000. The lower bound matters
    // because SQLite takes a negative LIMIT as no limit.
    q.addBindValue(std::clamp(limit, 1, 5000));
    if (!q.exec()) {
        qCWarning(txService).noquote() << "listMcpAudit failed:" << errorText(q);
        return rows;
    }
    while (q.next()) {
        // The numbers follow the SELECT's column order, in which created_at comes before thumb; a
        // column added in the middle shifts those after it.
        McpAuditRow r;
        r.id = q.value(0).toLongLong();
        r.source = q.value(1).toString();
        r.tool = q.value(2).toString();
        r.params = q.value(3).toString();
        r.result = q.value(4).toString();
        r.verdict = q.value(5).toString();
        r.createdAt = storagedb::readTime(q.value(6));
        r.thumb = q.value(7).toByteArray();
        rows.append(r);
    }
    return rows;
}

}  // namespace tessary
