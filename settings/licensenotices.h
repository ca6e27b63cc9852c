#pragma once

// The open-source acknowledgements: which components this build uses or
// runs, under which licence and on which terms, as rich text and as a modal
// dialog. Plain functions without state.

#include <QString>

class QWidget;

namespace tessary::LicenseNotices {

// The upstream repository of gifski.
QString gifskiRepo();
// The source of a gifski release: the release tag's page for a version, the
// repository itself without one.
QString gifskiSourceUrl(const QString& version);
// That address without its scheme, with " @ version" when there is one.
QString gifskiSourceLabel(const QString& version);
// Where the full licence texts lie on this installation (empty when the
// folder is not found).
QString licensesFolder();
// The notice as HTML; every link in linkColor, the closing line in
// mutedColor. Component names and versions come from the build itself.
QString html(const QString& linkColor, const QString& mutedColor, const QString& gifskiVersion = {});
// Shows the notice in a modal dialog; returns when it is closed.
void showDialog(QWidget* parent, const QString& gifskiVersion = {});

}  // namespace tessary::LicenseNotices
