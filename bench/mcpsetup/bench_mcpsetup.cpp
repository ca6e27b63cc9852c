// checkIntegration of a 5 MB ".claude.json" (the MCP page checks all seven
// client files on the GUI thread each time it is shown), beside Python's
// json.load of the same file measured in the same run. Also install and
// remove of our entry in that file, for scale.
//
//   <build>/bench/mcpsetup/bench_mcpsetup [megabytes] [runs]
#include "bench/support/benchsupport.h"
#include "mcp/setup/mcpsetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tessary;

namespace {

using tessary::bench::medianMs;

// A file shaped like a long-used Claude Code configuration: many projects,
// each with its prompt history, allowed tools and its own servers.
QByteArray claudeJson(qint64 bytes, const QString& sidecar)
{
    // The fixed seed makes the random words the same on each run, so timings taken on different
    // days read the same file.
    QRandomGenerator rng(11);
    QJsonObject projects;
    QByteArray probe;
    int n = 0;
    while (true) {
        QJsonArray history;
        for (int h = 0; h < 20; ++h) {
            QString text;
            for (int w = 0; w < 12; ++w)
                text += QString::number(rng.generate(), 36) + QLatin1Char(' ');
            history.append(QJsonObject{{"display", text}, {"pastedContents", QJsonObject()}});
        }
        projects.insert(QStringLiteral("/home/user/src/project-%1").arg(n),
                        QJsonObject{{"allowedTools", QJsonArray{"Bash(git status)", "Edit", "Read"}},
                                    {"history", history},
                                    {"lastCost", 0.125 * n},
                                    {"lastDuration", 1000 + n},
                                    {"hasTrustDialogAccepted", true},
                                    {"mcpServers", QJsonObject{}}});
        // Measuring means serialising the whole object, so it happens once per 50 projects. The
        // project count is therefore a multiple of 50, at least 50 even for a tiny size, and the
        // result can overshoot the request by part of a batch.
        if (++n % 50 == 0) {
            probe = QJsonDocument(QJsonObject{{"projects", projects}}).toJson(QJsonDocument::Indented);
            if (probe.size() >= bytes)
                break;
        }
    }
    // The command has to be the sidecar path that main() creates, since main() gives up unless the
    // check reports Installed. The second server gives the file an entry that is not ours.
    // QJsonObject sorts its keys, so "mcpServers" is written ahead of "projects" whatever the
    // order here.
    QJsonObject root{{"numStartups", 412},
                     {"userID", "0123456789abcdef"},
                     {"projects", projects},
                     {"mcpServers", QJsonObject{{"tessary", QJsonObject{{"command", sidecar}, {"args", QJsonArray()}}},
                                                {"other", QJsonObject{{"command", "npx"}, {"args", QJsonArray{"-y", "x"}}}}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double megabytes = argc > 1 ? QByteArray(argv[1]).toDouble() : 5.0;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 21;

    QTemporaryDir dir;
    const QString program = dir.filePath("opt/tessary/tessary");
    QDir().mkpath(QFileInfo(program).absolutePath());
    const QString sidecar = QFileInfo(program).absolutePath() + "/tessary-mcp";
    // Stub files stand in for the program and the sidecar beside it, so both paths exist on disk
    // without an installed copy.
    for (const QString& f : {program, sidecar}) {
        QFile file(f);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n");
    }
    // Set before the first mcpsetup call, so that the checks and installs below work with the stub
    // program's path.
    mcpsetup::detail::setProgramPathOverride(program);

    const QString path = dir.filePath(".claude.json");
    {
        // The inner scope closes the file, which flushes it, before its size is read and the
        // timings begin. The default 5.0 asks for 5 * 1024 * 1024 = 5242880 bytes.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(claudeJson(qint64(megabytes * 1024 * 1024), sidecar));
    }
    const double size = QFileInfo(path).size() / (1024.0 * 1024.0);

    mcpsetup::IntegrationCheck last;
    // The result is kept outside the lambda so that the status can be tested once the timing is
    // over. Any status but Installed ends the benchmark, because the figure would then describe
    // another case.
    const double check = medianMs(runs, [&] { last = mcpsetup::checkIntegration(path, mcpsetup::ClientFormat::JsonMcpServers); });
    if (last.status != mcpsetup::IntegrationStatus::Installed) {
        std::fprintf(stderr, "unexpected status %d\n", int(last.status));
        return 1;
    }

    QProcess py;
    const QString python = QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    // Runs before the install and remove timings, which work on the same file, so json.load reads
    // what checkIntegration read. The script's output must be a single number; anything else
    // converts to 0, and the ratio is then printed as 0.00.
    py.start(python, {QStringLiteral(BENCH_MCPSETUP_DIR "/jsonload.py"), path, QString::number(runs)});
    py.waitForFinished(600000);
    const double peer = py.readAllStandardOutput().trimmed().toDouble();

    // Fewer rounds than for the check, but at least three: 21 runs give 21 / 4 = 5, and 8 runs
    // give 3. Our entry is already in the file, so this times installing over an existing one.
    const double install = medianMs(std::max(3, runs / 4), [&] {
        mcpsetup::installToFile(path, mcpsetup::ClientFormat::JsonMcpServers);
    });
    // Each round puts the entry back, so that the next removal has something to remove. The figure
    // therefore covers the pair, not the removal alone.
    const double remove = medianMs(std::max(3, runs / 4), [&] {
        mcpsetup::removeFromFile(path, mcpsetup::ClientFormat::JsonMcpServers);
        mcpsetup::installToFile(path, mcpsetup::ClientFormat::JsonMcpServers);
    });

    std::printf("file: %.2f MB, %d runs\n", size, runs);
    std::printf("checkIntegration           median %8.2f ms\n", check);
    std::printf("python json.load (peer)    median %8.2f ms\n", peer);
    std::printf("ratio check / json.load           %8.2f\n", peer > 0 ? check / peer : 0.0);
    std::printf("installToFile (backup+write) median %6.2f ms\n", install);
    std::printf("remove + install             median %6.2f ms\n", remove);
    return 0;
}
