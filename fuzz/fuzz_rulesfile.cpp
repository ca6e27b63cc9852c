// An AI client's rules file (CLAUDE.md, AGENTS.md) as the user left it,
// taken through what the rules dialog does to it: our block written in,
// written again, its state read. The user's text outside the block stays
// byte for byte; a file that is no UTF-8 is refused and left as it was; a
// written file holds one current block, and writing it again changes
// nothing.
//
// Input: the first byte picks the client (its block's text); the file's
// bytes follow, and after a NUL byte, if there is one, the text the user
// put into the block in the dialog.

#include "fuzz/fuzzsupport.h"
#include "mcp/setup/mcpguidance.h"

#include <QDir>
#include <QFile>

using namespace tessary;
using namespace tessary::mcpguidance;

namespace {

QString g_path;

const QByteArray kBom("\xEF\xBB\xBF");

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    fuzz::makeApplication();
    g_path = fuzz::privateHome() + QStringLiteral("/client/AGENTS.md");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Kind kind = Kind(data[0] % 3);
    QByteArray original = fuzz::bytes(data + 1, size - 1);
    QString body = suggestedBody(kind);
    const qsizetype nul = original.indexOf('\0');
    if (nul >= 0) {
        body = QString::fromUtf8(original.mid(nul + 1));
        original.truncate(nul);
    }
    QDir(QFileInfo(g_path).absolutePath()).removeRecursively();
    QDir().mkpath(QFileInfo(g_path).absolutePath());
    fuzz::writeFile(g_path, original);

    const bool bom = original.startsWith(kBom);
    const QByteArray textBytes = bom ? original.mid(kBom.size()) : original;
    const QString text = QString::fromUtf8(textBytes);
    const bool utf8 = text.toUtf8() == textBytes;

    QString error;
    bool backup = false;
    const bool ok = apply(g_path, body, &error, &backup);
    const QByteArray written = fuzz::readFile(g_path);
    if (!utf8) {
        TESSARY_FUZZ_CHECK(!ok && !error.isEmpty());
        TESSARY_FUZZ_CHECK(written == original);
        TESSARY_FUZZ_CHECK(!QFileInfo::exists(backupPathFor(g_path)));
        return 0;
    }
    TESSARY_FUZZ_CHECK(ok);
    TESSARY_FUZZ_CHECK(backup == !original.isEmpty());
    if (backup)
        TESSARY_FUZZ_CHECK(fuzz::readFile(backupPathFor(g_path)) == original);
    TESSARY_FUZZ_CHECK(written.startsWith(kBom) == bom);
    const QString now = QString::fromUtf8(bom ? written.mid(kBom.size()) : written);
    TESSARY_FUZZ_CHECK(detectState(now, true) == Current);

    // Outside the block, the user's text as it was.
    const BlockRange before = findBlock(text);
    const BlockRange after = findBlock(now);
    TESSARY_FUZZ_CHECK(after.found());
    if (before.found()) {
        TESSARY_FUZZ_CHECK(now.left(after.start) == text.left(before.start));
        TESSARY_FUZZ_CHECK(now.mid(after.end) == text.mid(before.end));
    } else {
        if (!now.startsWith(text)) {
            std::fprintf(stderr, "file:    %s\nwritten: %s\n", qPrintable(text.left(200)),
                         qPrintable(now.left(200)));
            fuzz::fail("the user's text before our block changed");
        }
        // Between the two, only the line breaks that set the block apart.
        TESSARY_FUZZ_CHECK(now.mid(text.size(), after.start - text.size()).trimmed().isEmpty());
    }

    // Written again: found in place, the same file.
    TESSARY_FUZZ_CHECK(apply(g_path, body, &error, &backup));
    TESSARY_FUZZ_CHECK(fuzz::readFile(g_path) == written);
    return 0;
}
