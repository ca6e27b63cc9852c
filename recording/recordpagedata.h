#pragma once

// What the recording page is fed and what it reports, turned into settings
// and back: the option record against "config.ini", a history entry as a
// clip row, the gifski version from its "--version" output; and the clip
// actions (play, trim, export, reveal, delete) the page's rows ask for.

#include "recording/recordpanel.h"

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace tessary {

class ConfigManager;
struct ShotRecord;

namespace recordpage {

QString scopeText(RecordPanel::Scope scope);
// "screen" → FullScreen, "window" → Window (exact), anything else Region.
RecordPanel::Scope scopeFromText(const QString& text);

RecordPanel::Options loadOptions(const ConfigManager& config);
// Writes the eleven settings in their fixed order through their setters.
void storeOptions(ConfigManager& config, const RecordPanel::Options& options);

// "00:07", "1:02:03"; empty for 0 ms or less.
QString durationText(qint64 ms);
// One row of the recent-recordings list; the thumbnail is read from the
// history's internal copy at `thumbBox` device pixels.
RecordPanel::Clip clipFromShot(const ShotRecord& shot, const QSize& thumbBox, qreal devicePixelRatio,
                               bool trimSupported);

// The version of a finished "gifski --version": the last word of the output
// when the exit code is 0, else empty.
QString gifskiVersion(int exitCode, const QString& output);

// Keep ranges (inclusive frame numbers) as microsecond segments, end exclusive.
QList<QPair<qint64, qint64>> trimSegments(const QList<QPair<int, int>>& keep, int fps);

enum class ExportResult { Copied, SameFile, Failed };
// Copies the recording to `target` through a temporary file beside it that
// replaces the target only once the copy is complete, so a failed export
// leaves an existing file there as it was. A target that is the recording
// itself is left untouched.
ExportResult exportCopy(const QString& source, const QString& target, QString* error = nullptr);

// Puts a trimmed file in the recording's place with one rename over it.
bool replaceWithTrimmed(const QString& recording, const QString& trimmed, QString* error = nullptr);

// Test hooks: the save dialog and the delete question; empty restores the
// real ones.
using SaveDialog = std::function<QString(QWidget* parent, const QString& title, const QString& proposal,
                                         const QString& filter)>;
using Confirm = std::function<bool(QWidget* parent, const QString& title, const QString& text,
                                   const QString& yes, const QString& no)>;
void setSaveDialog(SaveDialog dialog);
void setConfirm(Confirm confirm);

// Carries out one clip action on a history entry. `refreshClips` rebuilds
// the page's list after a deletion or a trim.
void runClipAction(qint64 id, RecordPanel::ClipAction action, QWidget* parent,
                   const std::function<void()>& refreshClips);

}  // namespace recordpage

}  // namespace tessary
