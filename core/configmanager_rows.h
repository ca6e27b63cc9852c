#pragma once

// The rows of the settings key table and the conversions of a value between
// the file's form and the store's, shared by the config manager's own files.

#include "core/configmanager.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace tessary::configrows {

using Key = ConfigManager::Key;

struct Row {
    config::Kind kind;
    bool isPublic;
    const char* key;
    const char* def;      // file form
    const char* initial;  // file form, or kSame
    config::Rule rule;
    config::Write write;
};

const Row& rowOf(Key key);
// A file of the data folder.
QString fileFor(const char* name);
// Qt's INI reader turns an unquoted "a, b" into a list; a hand-edited text
// (a chord sequence, a watermark) is meant as one text.
QString textOf(const QVariant& v);
QVariant defaultOf(const Row& row);
// The value in the form it takes in the file.
QVariant toStored(config::Kind kind, const QVariant& v);
// A value read from the file, converted as Qt converts stored text.
QVariant fromStored(const Row& row, const QVariant& stored);
// The row's rule applied: trimmed, lower-cased, one of its values, clamped.
QVariant normalise(const Row& row, const QVariant& value, bool atLoad);
const char* statusText(QSettings::Status s);

}  // namespace tessary::configrows
