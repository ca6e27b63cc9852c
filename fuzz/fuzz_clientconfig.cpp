// An AI client's existing configuration file, as the user left it, taken
// through what the MCP page does to it: write our entry, check it, write it
// again, remove it. Built twice: TESSARY_FUZZ_TOML 0 for the three JSON
// layouts (the first byte picks one), 1 for Codex's TOML. A write that fails
// must leave the file as it was; one that succeeds must read back as ours,
// and a removal as gone.

#include "fuzz/fuzzsupport.h"
#include "mcp/setup/mcpsetup.h"
#include "mcp/setup/mcpsetup_p.h"

#include <QDir>
#include <QFile>

using namespace tessary;
using namespace tessary::mcpsetup;

namespace {

QString g_dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    fuzz::makeApplication();
    // The program and its sidecar stand in the private home, so the entry
    // we write points at a real file.
    g_dir = fuzz::privateHome();
    QDir().mkpath(g_dir + QStringLiteral("/bin"));
    fuzz::writeFile(g_dir + QStringLiteral("/bin/tessary"), "#!/bin/sh\n");
    fuzz::writeFile(g_dir + QStringLiteral("/bin/tessary-mcp"), "#!/bin/sh\n");
    detail::setProgramPathOverride(g_dir + QStringLiteral("/bin/tessary"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#if TESSARY_FUZZ_TOML
    const ClientFormat format = ClientFormat::TomlCodex;
    const QByteArray original = fuzz::bytes(data, size);
    QString text;
    if (decodeUtf8Strict(original, &text)) {
        const TomlDoc doc = tomlParse(text);
        for (const TomlAssignment& a : doc.assignments)
            tomlReadStringValue(a.valueText);
    }
#else
    if (size == 0)
        return 0;
    const ClientFormat format = ClientFormat(data[0] % 3);
    const QByteArray original = fuzz::bytes(data + 1, size - 1);
#endif
    const QString folder = g_dir + QStringLiteral("/clienthome");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/config");
    fuzz::writeFile(path, original);

    const IntegrationCheck before = checkIntegration(path, format);
    const InstallResult installed = installToFile(path, format);
    if (!installed.ok) {
        TESSARY_FUZZ_CHECK(!installed.error.isEmpty());
        TESSARY_FUZZ_CHECK(fuzz::readFile(path) == original);
        return 0;
    }
    const QByteArray written = fuzz::readFile(path);
    TESSARY_FUZZ_CHECK(checkIntegration(path, format).status == IntegrationStatus::Installed);
    if (!installed.backupPath.isEmpty())
        TESSARY_FUZZ_CHECK(fuzz::readFile(installed.backupPath) == original);

    // Writing it again finds it in place and leaves the file as it is.
    const InstallResult again = installToFile(path, format);
    TESSARY_FUZZ_CHECK(again.ok);
    TESSARY_FUZZ_CHECK(fuzz::readFile(path) == written);

    const InstallResult removed = removeFromFile(path, format);
    TESSARY_FUZZ_CHECK(removed.ok);
    const IntegrationStatus after = checkIntegration(path, format).status;
    TESSARY_FUZZ_CHECK(after == IntegrationStatus::NotInstalled);
    (void)before;
    return 0;
}
