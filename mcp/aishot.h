#pragma once

// Pictures that MCP tools return, turned into files of the AI save folder and,
// unless the user turned that off, history shots later calls can name by id.
// A picture is encoded once, by the tool: its file, its history copy and the
// reply are the same PNG bytes. Writing the files may run off the GUI thread
// (writeResultImages); recording the entries is the GUI thread's (commit).

#include "history/shotrecord.h"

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

// False only for tools whose pictures are shots that already exist (the
// tool's declaration says so).
bool producesNewImage(const QString& toolName);

// What saving needs to know from the settings, read on the GUI thread.
struct Destination {
    QString folder;          // the AI save folder, created
    bool keepInHistory = true;
};
Destination destination();

// One picture written, and its history entry prepared, not yet recorded.
struct Written {
    Persisted record;
    PreparedShot entry;
};
// Any thread: every image item of a result that is not an error, written to
// the folder under a fresh "Tessary_AI_<stamp>_<hex>.png" (through a
// temporary name, so no half-written file ever has that name) and, when the
// history keeps AI shots, its entry prepared from the same bytes.
QList<Written> writeResultImages(const QJsonObject& result, const Destination& to);
// GUI thread: the entries recorded; one record per picture written, in
// content order.
QList<Persisted> commit(const QList<Written>& written);
// Both in place, on the GUI thread.
QList<Persisted> persistResultImages(const QJsonObject& result);

// The text item the reply gets for one saved picture: its shot id, or the
// true reason it has none.
QString noteFor(const Persisted& saved);
// The result with one note per saved picture appended to its content.
QJsonObject withNotes(QJsonObject result, const QList<Persisted>& saved);
// Keeps the newest 200 "Tessary_AI_*.png" files and older ones the history
// still uses; returns the number deleted.
int sweepAiDir();

// The AI save folder, created when missing.
QString aiDir();

}  // namespace tessary::aishot
