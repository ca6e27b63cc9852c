#pragma once

// What the tests that start the real program share.

#include <QString>

namespace tessary::test {

// The program as this build made it.
inline const QString kExe = QStringLiteral(TESSARY_EXE);

}  // namespace tessary::test
