/*
 * Wraps the macros of buildinfo_gen.h in functions, so code including buildinfo.h need not be
 * recompiled when a value changes.
 */
#include "core/buildinfo.h"

#include "buildinfo_gen.h"

namespace tessary::buildinfo {

QString buildDate() { return QStringLiteral(TESSARY_BUILD_DATE); }
QString compiler() { return QStringLiteral(TESSARY_BUILD_COMPILER); }
QString commit() { return QStringLiteral(TESSARY_BUILD_COMMIT); }
bool commitDirty() { return TESSARY_BUILD_DIRTY; }
QString depZxing() { return QStringLiteral(TESSARY_DEP_ZXING); }

}  // namespace tessary::buildinfo
