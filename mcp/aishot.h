#pragma once

// Pictures that MCP tools return, turned into files of the AI save folder and,
// unless the user turned that off, history shots later calls can name by id.
// GUI thread, synchronous.

#include <QJsonObject>
#include <QList>
#include <QString>

namespace tessary::aishot {

struct Persisted {
    qint64 shotId = -1;      // -1 unless recorded in the history
    QString path;            // the written PNG file
    bool historyOff = false; // "keep AI shots in history" is off
    QString historyError;    // why the history did not take it, when it should have
};

// False only for tools whose pictures are shots that already exist.
bool producesNewImage(const QString& toolName);
// One record per image item written, in content order; nothing for an error
// result. The result itself is not changed.
QList<Persisted> persistResultImages(const QJsonObject& result);
// The text item the reply gets for one saved picture: its shot id, or the
// true reason it has none.
QString noteFor(const Persisted& saved);
// Keeps the newest 200 "Tessary_AI_*.png" files and older ones the history
// still uses; returns the number deleted.
int sweepAiDir();

// The AI save folder, created when missing.
QString aiDir();

}  // namespace tessary::aishot
