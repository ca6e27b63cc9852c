#pragma once

#include <QString>

// Facts fixed when the program was built, for the about page and the
// acknowledgements. Versions of libraries come from the build itself.
namespace tessary::buildinfo {

QString buildDate();   // "yyyy-MM-dd HH:mm +0000", UTC
QString compiler();    // e.g. "GNU 12.2.0"
QString commit();      // seven lower-case hex digits
bool commitDirty();    // uncommitted changes in the tree that was built
QString depZxing();

}  // namespace tessary::buildinfo
