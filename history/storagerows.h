#pragma once

// Rows of the chat conversations, their messages and the MCP audit log, as the
// history store hands them out.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tessary {

struct ConversationRow {
    qint64 id = -1;
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;
    int messageCount = 0;
};

struct MessageRow {
    qint64 id = -1;
    qint64 conversationId = -1;
    QString role;
    QString text;
    QByteArray imageBytes;
    QDateTime createdAt;
    QString turnJson;
};

struct McpAuditRow {
    qint64 id = -1;
    QString source;
    QString tool;
    QString params;
    QString result;
    QString verdict;
    QDateTime createdAt;
    QByteArray thumb;
};

}  // namespace tessary
