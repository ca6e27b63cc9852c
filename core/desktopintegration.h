#pragma once

#include <QString>
#include <QStringList>

// The program's links into the Linux desktop: the XDG autostart entry, the
// image-viewer entry, revealing files in the file manager, and elevation
// (which this platform does not offer).

namespace tessary {

namespace AutoStart {
// True when the autostart entry exists and starts this program file.
bool isEnabled();
// Writes or removes the autostart entry; true on success.
bool setEnabled(bool on);
// Where the entry lives (under the XDG configuration home).
QString entryPath();
}  // namespace AutoStart

namespace FileAssociation {
// ".png" ".jpg" ".jpeg" ".bmp" ".gif" ".webp" ".tif" ".tiff".
QStringList supportedExtensions();
// Writes the image-viewer entry for the chosen extensions' MIME types and makes
// it their default handler. False when nothing could be registered, the entry
// could not be written, or "xdg-mime" is missing or fails.
bool registerForImages(const QStringList& extensions);
bool registerForImages();
// Removes the image-viewer entry; true when it is gone.
bool unregister();
bool isRegistered();
// The supported extensions whose MIME types the entry names; empty when unregistered.
QStringList registeredExtensions();
// There is no default-applications settings page to open here: false.
bool openSystemDefaultAppsSettings();
// Where the entry lives (the XDG applications folder).
QString entryPath();
}  // namespace FileAssociation

// The most recently modified file in dir matching the wildcards (all files for
// an empty list; folders and hidden files excluded); empty when there is none.
QString newestFileIn(const QString& dir, const QStringList& nameFilters);
// Opens the folder containing path with the desktop's handler for folders.
void revealFileInManager(const QString& path);
// Reveals the newest matching file of dir, or opens dir (created when missing).
void revealNewestInDir(const QString& dir, const QStringList& nameFilters);

namespace Elevation {
bool isSupported();
bool isRunningAsAdmin();
bool relaunchAsAdmin(const QStringList& args);
}  // namespace Elevation

namespace detail {
// "tessary.desktop", or "tessary-dev.desktop" for a developer instance, so a
// build run never replaces the user's own entries.
QString desktopEntryFileName();
// A program path as the first word of an Exec value: quoted and escaped as the
// freedesktop.org desktop-entry rules require, then escaped as a key-file string.
QString desktopExecProgram(const QString& programPath);
// The MIME type of a supported extension (with or without the leading dot, any
// case); empty for others.
QString imageMimeTypeForExtension(const QString& extension);
}  // namespace detail

}  // namespace tessary
