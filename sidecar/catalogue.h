#pragma once

// The tool catalogue "mcp-tools.json" that tessary's bridge writes into the
// data folder at each start. The sidecar reads it afresh whenever it needs
// it (parsing it again only when it changed), so a program started, updated
// or stopped meanwhile is always seen.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tessary::sidecar {

// The data folder's "mcp-tools.json" for this identity.
QString cataloguePath();

// The file's top-level "tools" array; empty when the file is missing,
// unreadable, not JSON or has no such array. The items are passed on as
// written.
QJsonArray readCatalogueTools(const QString& path);

// The data folder's catalogue as readCatalogueTools reads it, parsed again
// only when the file changed (another inode, size or time) since the last
// call; any thread.
QJsonArray catalogueTools();

}  // namespace tessary::sidecar
