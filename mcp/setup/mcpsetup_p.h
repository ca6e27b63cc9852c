#pragma once

// Helpers shared by the mcpsetup sources (and their tests); not for other
// folders.

#include "mcp/setup/mcpsetup.h"

#include <QByteArray>
#include <QJsonValue>
#include <QStringList>

namespace tessary::mcpsetup {

// ---- entry pieces --------------------------------------------------------
QString jsonTopKey(ClientFormat format);
QJsonObject buildJsonEntry(ClientFormat format);
QString extractCommand(ClientFormat format, const QJsonValue& entry);
QString tomlEntryKey(const QString& name);
QStringList codexOurSectionLines();
// The sidecar path with forward slashes, as written into entries.
QString sidecarPathForEntry();
// Whether the entry we write carries "env": {"TESSARY_DEV": "1"}. A
// developer build always does, so its entry reaches the developer instance
// even when only the program's folder made it one.
bool entryCarriesDevEnv();

// ---- files ---------------------------------------------------------------
struct ConfigFileRead {
    bool exists = false;
    bool parsed = false;
    QJsonObject root;
    QByteArray bytes;  // the file as read (empty when missing)
    QString error;     // why it did not parse
};

// Reads a JSON configuration. A top level that is not an object counts as a
// parse error: rewriting it as an object would throw the client's data away.
// `commented` reads comments and trailing commas too (jsonc below).
ConfigFileRead readConfigObject(const QString& path, bool commented = false);

// ---- JSON with comments (Zed's settings) ---------------------------------
// Whether the client writes comments into its file: its file is read with
// them and changed in place, never rewritten.
bool writesComments(ClientFormat format);
// The text with every comment blanked out by spaces (line breaks kept), and
// also every trailing comma: the same positions, strict JSON when the text
// was valid JSON with comments.
QByteArray jsoncBlankComments(const QByteArray& text);
QByteArray jsoncStrict(const QByteArray& text);
// Sets member `setName` of the object under `key` of the top-level object
// (adding the object when missing) and removes the members `removeNames`,
// editing the text: every byte outside the changed members stays. False
// when the text is no JSON object with comments.
bool jsoncEditServers(const QByteArray& text, const QString& key, const QString& setName,
                      const QJsonObject& setValue, const QStringList& removeNames, QByteArray* out);
// Takes member `name` out of the object under `key`; the text unchanged when
// there is none.
bool jsoncRemoveServer(const QByteArray& text, const QString& key, const QString& name, QByteArray* out);

// "<path>.bak.yyyyMMdd_HHmmss", with "_1", "_2" ... while that name exists.
QString uniqueBackupPath(const QString& path);

// Forward slashes, cleaned, lower case.
QString normalizePath(const QString& path);

// Where a write to path really lands: through symbolic links to their target.
QString resolveWriteTarget(const QString& path);

// Copies bytes into a new file at backupPath with the mode of original.
bool writeBackup(const QString& original, const QByteArray& bytes, const QString& backupPath);

// Replaces path whole (through its link target when it is a link), keeping
// the mode of the file it replaces; a full disk leaves the file as it was.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

// The JSON text with every U+FEFF inside a string written as an escape:
// Qt's reader decodes each string as UTF-8 text, whose leading byte-order
// mark it drops, so a name or value of the user's that begins with one
// would come back changed (and a name out of its object's order).
QByteArray jsonEscapeBoms(const QByteArray& json);

// Whether every number in a (valid) JSON text survives a round trip through
// Qt's JSON values with its meaning; names the first one that does not.
bool jsonNumbersSurvive(const QByteArray& json, QString* firstLost);

// Whether a file exists at the command's path (as written).
bool commandFileExists(const QString& command);

IntegrationStatus statusForCommand(const QString& command);

// ---- Codex TOML ----------------------------------------------------------
struct TomlSection {
    QStringList path;
    bool isArray = false;
    QStringList lines;  // header first, unchanged
};

// A key/value statement: its full key path (table path + dotted key) and the
// table it sits in (-1 for the preamble). Multi-line values are one statement.
struct TomlAssignment {
    int section = -1;
    QStringList fullPath;
    QStringList key;      // the key as written, relative to the table
    QString valueText;    // trimmed text after "=", up to the end of the line
};

struct TomlDoc {
    QString eol;
    QStringList preamble;
    QList<TomlSection> sections;
    QList<TomlAssignment> assignments;
    // Why the text cannot be cut into tables reliably (an unterminated string,
    // array or inline table, or a line that is no TOML statement); empty when
    // the cut is sound. Writers refuse such text.
    QString error;
};

TomlDoc tomlParse(const QString& text);
bool tomlSectionIsOurs(const TomlSection& section, const QString& name);
// Reads a TOML value as the check does: a basic or literal string, else empty.
QString tomlReadStringValue(const QString& valueText);
// Decodes UTF-8 strictly; false for any invalid sequence.
bool decodeUtf8Strict(const QByteArray& bytes, QString* text);

// Reads the whole file; false when it cannot be read.
bool readWhole(const QString& path, QByteArray* bytes);
// The first steps of an install: makes the file's folder, reads what the file
// holds and, when it holds anything, backs that up beside it (res.backupPath).
// False with res.error set when any of that fails; bytes stay empty for a
// missing or empty file.
bool prepareInstall(const QString& path, InstallResult& res, QByteArray* bytes);

// Replaces the client's file whole; false with res.error set, and the fault
// logged as `what`, when that fails.
bool writeClientFile(const QString& path, const QByteArray& bytes, const char* what, InstallResult& res);

InstallResult tomlInstall(const QString& path);
InstallResult tomlRemove(const QString& path);
IntegrationCheck tomlCheck(const QString& path);

}  // namespace tessary::mcpsetup
