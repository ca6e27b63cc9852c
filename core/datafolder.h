#pragma once

// Where the program keeps this user's data (settings, history, logs,
// secrets): the per-user application-data folder, checked once per process
// the way the socket folder is. It must be a folder of this user, closed to
// everyone else (a folder of this user that is open is closed), in a folder
// above that no other user owns; a link to such a folder is followed. A
// folder that fails is not used at all: the program keeps its data for this
// session in a private folder of its own under the temporary folder, says so
// in the log and in the start-up notice, and reads nothing from the other.
// Qt Core only: tessary-mcp finds the same folder.

#include <QString>

namespace tessary::datafolder {

// The folder to use; made when missing. Call after the application's names
// are set. Checked again only when the standard location changes.
QString path();

// The standard folder, as Qt names it, whether or not it is used.
QString standardPath();

// Empty while the standard folder is used; else why it is not.
QString refusedReason();

}  // namespace tessary::datafolder
