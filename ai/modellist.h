#pragma once

// Reading what services send back: model listings (ids, reported limits, the
// chat-model filter) and whether an error means the prompt overflowed the
// model's context window.

#include "ai/aispec.h"
#include "ai/tokenlimits.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>

namespace tessary::aiprofile {

struct CleanedModels {
    QStringList models;         // offered, first-seen order
    int dropped = 0;            // droppedModels.size()
    QStringList droppedModels;  // set apart as not chat models
};

QStringList parseModelIds(const QByteArray& body);
QList<QPair<QString, TokenLimits>> parseModelLimits(const QByteArray& body, const Rules& rules);
bool isChatModelId(const QString& id, const Rules& rules);
CleanedModels cleanFetchedModels(const QStringList& ids, const Rules& rules);
bool isContextOverflow(int status, const QString& body, const Rules& rules);

}  // namespace tessary::aiprofile
