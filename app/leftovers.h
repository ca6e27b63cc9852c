#pragma once

// What an interrupted write of this program leaves behind (a crash, a kill,
// a power cut half-way through), removed at the next start: the temporary
// files its writers grow before the rename (config.ini.XXXXXX and its lock,
// the hidden ".part" files of exports and of pictures written whole, a
// history copy reserved but never written), and the frame folders of a
// recording that never finished. One table says where it looks and what it
// takes; nothing else is ever removed. What went from the user's own folders
// is said in the start-up notice; the program's own files only in the log.

#include <QList>
#include <QString>

namespace tessary::leftovers {

struct Removed {
    QString path;
    qint64 bytes = 0;
    bool inUsersFolder = false;
};

// Runs the table once. Call after the history store is open and only in
// the instance that holds the single-instance lock (another running
// instance may be writing its temporary files right now).
QList<Removed> sweep();

}  // namespace tessary::leftovers
