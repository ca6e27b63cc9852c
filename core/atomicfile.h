#pragma once

// Files written whole or not at all: the bytes go to a temporary file in
// the same folder (so the rename cannot cross file systems), which is renamed
// over the final name only once everything is written. A failure
// at any point (a full disk, a folder that refuses) removes the temporary
// file and leaves whatever the final name held as it was.

#include <QString>

#include <functional>

class QIODevice;

namespace tessary::atomicfile {

// Fills the open device; false with the reason in `error` when it fails.
using Writer = std::function<bool(QIODevice* out, QString* error)>;

// Writes `path` through `writer`. `error` gets the reason in the system's
// words ("No space left on device").
bool write(const QString& path, const Writer& writer, QString* error = nullptr);

// For a writer that opens the file itself (another program, an encoder with
// a file of its own): a fresh, empty temporary file beside `path`, whose name
// is returned (empty, with the reason, when the folder refuses it), and the
// rename that puts it in place. A failed rename removes the temporary file.
QString reserveTemporary(const QString& path, QString* error = nullptr);
// The name reserveTemporary makes for `path`, with XXXXXX where the random
// part goes (as long as the real name: for a command line's length).
QString temporaryPattern(const QString& path);
bool commit(const QString& temporaryPath, const QString& path, QString* error = nullptr);

}  // namespace tessary::atomicfile
