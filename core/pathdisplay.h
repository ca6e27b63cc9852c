#pragma once

#include <QList>
#include <QString>

namespace tessary::pathdisplay {

// A folder shown under a short label ("~" for the home folder).
struct Fold {
    QString label;
    QString prefix;  // absolute, "/" separated, no trailing "/" (except the root)
};

// The folds, longest prefix first; rebuilt on every call.
QList<Fold> folds();

// A path as shown to the user: the home folder folded to "~".
QString forDisplay(const QString& path);

}  // namespace tessary::pathdisplay
