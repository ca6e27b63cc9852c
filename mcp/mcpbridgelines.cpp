/*
 * Cuts the bytes of one connection into lines and converts between such lines and JSON requests.
 * Pieces go in through append, and the caller then calls next until it answers More, since one
 * piece can complete several lines. Both share the buffer, the skipping flag and the scan
 * position; clear resets all three, and takeRest ends with it.
 */
#include "mcp/mcpbridgelines.h"

#include <QJsonDocument>

#include <algorithm>

namespace tessary::mcprpc {

void BridgeLineCutter::append(const QByteArray& bytes)
{
    if (!m_skipping) {
        m_buffer += bytes;
        return;
    }
    const qsizetype lf = bytes.indexOf('\n');
    if (lf < 0)
        return;
    // The line feed found ends the dropped line, so only what follows it is kept.
    m_skipping = false;
    m_buffer += bytes.mid(lf + 1);
}

BridgeLineCutter::Next BridgeLineCutter::next(QByteArray* line)
{
    for (;;) {
        const qsizetype lf = m_buffer.indexOf('\n', m_scanned);
        if (lf < 0 && m_buffer.size() <= m_max) {
            m_scanned = m_buffer.size();
            return Next::More;
        }
        m_scanned = 0;
        // A line of exactly m_max bytes still passes. With a limit of 10, a line feed at index 11
        // gives TooLong and the bytes after it stay buffered; 11 bytes without one are dropped and
        // skipping starts.
        if (lf < 0 || lf > m_max) {
            m_droppedHead = m_buffer.left(std::min<qsizetype>(lf < 0 ? m_buffer.size() : lf, kHeadBytes));
            if (lf < 0) {
                m_buffer.clear();
                m_skipping = true;
            } else {
                m_buffer.remove(0, lf + 1);
            }
            line->clear();
            return Next::TooLong;
        }
        *line = m_buffer.left(lf).trimmed();
        m_buffer.remove(0, lf + 1);
        if (!line->isEmpty())
            return Next::Line;
    }
}

QByteArray BridgeLineCutter::takeRest()
{
    const QByteArray rest = m_skipping ? QByteArray() : m_buffer.trimmed();
    clear();
    return rest;
}

void BridgeLineCutter::clear()
{
    m_buffer.clear();
    m_skipping = false;
    m_scanned = 0;
}

BridgeRequest parseBridgeRequest(const QByteArray& line)
{
    const QJsonObject request = QJsonDocument::fromJson(line).object();
    BridgeRequest out;
    out.name = request.value(QStringLiteral("name")).toString();
    out.arguments = request.value(QStringLiteral("arguments")).toObject();
    out.kind = request.value(QStringLiteral("kind")).toString();
    return out;
}

QByteArray bridgeRequestLine(const QString& name, const QJsonObject& arguments, const QString& kind)
{
    QJsonObject request{{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}};
    if (!kind.isEmpty())
        request.insert(QStringLiteral("kind"), kind);
    return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray bridgeReplyLine(const QJsonObject& reply)
{
    return QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace tessary::mcprpc
