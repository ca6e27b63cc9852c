#include "core/buildinfo.h"

#include "buildinfo_gen.h"

namespace tessary::buildinfo {

QString buildDate() { return QStringLiteral(TESSARY_BUILD_DATE); }
QString compiler() { return QStringLiteral(TESSARY_BUILD_COMPILER); }
QString commit() { return QStringLiteral(TESSARY_BUILD_COMMIT); }
bool commitDirty() { return TESSARY_BUILD_DIRTY; }
QString depQrcodegen() { return QStringLiteral(TESSARY_DEP_QRCODEGEN); }
QString depZxing() { return QStringLiteral(TESSARY_DEP_ZXING); }
// Revision of the upstream AES-CTR code our secret store's cipher follows.
QString depTinyAes() { return QStringLiteral("2385675"); }
// gifski is an external program found at run time, not part of the build:
// this is the release the acknowledgements are written against.
QString depGifski() { return QStringLiteral("1.34.0"); }

}  // namespace tessary::buildinfo
