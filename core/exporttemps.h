#pragma once

// The temporary files of an export in progress (the ZIP of every capture,
// the copy of the history database) grow beside their target, in a folder
// the user chose, and are listed in the data folder while they exist: those
// an export killed half-way left behind are removed by the next export and
// by the clean-up at start. Only names of the form this file makes (and the
// companions SQLite and the ZIP writer put beside them) are ever removed.

#include <QList>
#include <QString>
#include <QStringList>

namespace tessary::exporttemps {

// One file removed: its path and its size.
struct Removed {
    QString path;
    qint64 bytes = 0;
};

// Removes every listed temporary file with its companions and empties the
// list; returns what went.
QList<Removed> sweep();

// One export's temporary file: listed while it exists, removed with its
// companions when the export ends, however it ends.
class PendingTemp {
public:
    explicit PendingTemp(const QString& target);
    ~PendingTemp();
    PendingTemp(const PendingTemp&) = delete;
    PendingTemp& operator=(const PendingTemp&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

}  // namespace tessary::exporttemps
