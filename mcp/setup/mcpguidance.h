#pragma once

// The usage-rules block we keep in an AI client's rules file (Claude Code's
// CLAUDE.md, Codex's AGENTS.md): one block between two marker lines, found,
// versioned, replaced in place and appended when missing. Everything outside
// the block stays byte for byte. Qt Core only.

#include <QList>
#include <QString>

namespace tessary::mcpguidance {

enum class Kind { ClaudeCode = 0, Codex = 1, Cursor = 2 };

// States of detectState.
enum State { Missing = 0, NoBlock = 1, Current = 2, Outdated = 3 };

// Raised whenever the rules change what they tell the model, so that a file
// holding an older block shows as one to update.
inline constexpr int kBlockVersion = 5;

struct Target {
    QString label;
    QString path;  // native separators
    bool preselected = false;
    int state = Missing;
    QString content;  // empty when missing or unreadable
};

QString blockBegin();
QString blockEnd();

// The first complete block: start index and end index (exclusive), both -1
// when there is none. An end marker belongs to the nearest begin marker
// before it, so a stray begin marker further up never takes in the user's text.
struct BlockRange {
    int start = -1;
    int end = -1;
    bool found() const { return start >= 0; }
};
BlockRange findBlock(const QString& text);

int detectState(const QString& content, bool exists);
QString merge(const QString& existing, const QString& body);
QString suggestedBody(Kind kind);
QList<Target> discoverTargets(Kind kind);
bool isAllowedPath(Kind kind, const QString& path);

// Writes the block into the file. `backupMade` (when given) tells whether the
// previous text was saved as "<name>.tessary.bak"; a backup that cannot be
// written stops the write. A file that is not valid UTF-8 is refused as it is.
bool apply(const QString& path, const QString& body, QString* errorOut = nullptr,
           bool* backupMade = nullptr);

// "<path>.tessary.bak".
QString backupPathFor(const QString& path);

}  // namespace tessary::mcpguidance
