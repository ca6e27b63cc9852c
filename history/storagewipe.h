#pragma once

// The history database as a whole: emptying every table of it, and telling
// what trimming it to a capacity would take away. The tables come from the
// file's own schema, so a table that a later version or another store (the
// workflows, for one) puts into the file is emptied with the rest.

#include <QString>
#include <QStringList>

namespace tessary::storagewipe {

// The tables a wipe empties, in schema order: every table of the file but
// SQLite's own and the storage behind a full-text index (emptying the index
// empties that).
QStringList userTables();

struct WipeResult {
    bool emptied = false;    // every table is empty
    bool compacted = false;  // and the freed pages are gone from the file
    QString error;           // the driver's reason when one of them failed
};
// Empties every table in one transaction (ids start again from 1), then
// rebuilds the file and empties the write-ahead log, so the deleted rows do
// not linger in free pages. Emits nothing: the caller tells the views.
WipeResult wipeAll();

// How many captures trimming to `capacity` would remove from the history as
// it is now: the non-favourites beyond it.
int trimCount(int capacity);

}  // namespace tessary::storagewipe
