// The update manifest, as any server (or anything posing as one) may send
// it: read, compared with our version, and checked before any of it is
// kept. What passes names a version above ours, an https address and a
// checksum that is empty or 64 hex digits.

#include "fuzz/fuzzsupport.h"
#include "shell/updateservice.h"

#include <QRegularExpression>
#include <QUrl>

using namespace tessary;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    fuzz::makeApplication();
    QCoreApplication::setApplicationVersion(QStringLiteral("3.1.0"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static UpdateService service;
    const UpdateService::Manifest m = service.readManifest(fuzz::bytes(data, size));
    if (!m.error.isEmpty())
        return 0;
    TESSARY_FUZZ_CHECK(!m.version.isEmpty());
    TESSARY_FUZZ_CHECK(m.cmp >= -1 && m.cmp <= 1);
    TESSARY_FUZZ_CHECK(m.size >= 0);
    TESSARY_FUZZ_CHECK(UpdateService::compareVersion(m.version, m.version) == 0);
    const QString name = UpdateService::packageFileName(m.version, m.url);
    TESSARY_FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.')));
    if (m.cmp > 0 && m.refusal.isEmpty()) {
        const QUrl url(m.url, QUrl::StrictMode);
        TESSARY_FUZZ_CHECK(url.scheme() == QLatin1String("https") && !url.host().isEmpty());
        static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
        TESSARY_FUZZ_CHECK(m.sha256.isEmpty() || hex.match(m.sha256).hasMatch());
    }
    return 0;
}
