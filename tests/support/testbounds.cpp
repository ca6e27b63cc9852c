/*
 * Settles at compile time how much slower, and how much hungrier for memory, this build is.
 */
#include "tests/support/testbounds.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QtGlobal>

#if defined(__SANITIZE_ADDRESS__)
#define TESSARY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARY_TEST_ASAN 1
#endif
#endif

namespace tessary::test {

int slowFactor()
{
    return TESSARY_TEST_SLOW_FACTOR;
}

long long freedHeldBytes()
{
#ifdef TESSARY_TEST_ASAN
    long long mb = 256;
    // The name must start the options or follow a colon: "detect_leaks=1:quarantine_size_mb=64"
    // gives 64 MiB, or 67108864 bytes.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(?:^|:)quarantine_size_mb=(\\d+)"))
                                          .match(QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS")));
    if (m.hasMatch())
        mb = m.captured(1).toLongLong();
    return mb * 1024 * 1024;
#else
    return 0;
#endif
}

}  // namespace tessary::test
