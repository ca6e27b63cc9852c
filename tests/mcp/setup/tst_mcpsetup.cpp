// The client table, the developer rules, the entry in each format, the
// copyable snippets and the Claude Code command and targets; and, for all
// seven clients in a fresh home, install, check and remove read back by the
// real parsers.

#include "tests/mcp/setup/mcpsetuptest.h"
#include "tests/support/english.h"

#include <QJsonArray>

using namespace tessary;
using namespace tessary::mcpsetup;
using namespace mcpsetuptest;

namespace {

// Sets or unsets TESSARY_DEV for one scope.
class DevVariable
{
public:
    // An invalid QVariant unsets the variable and a valid one sets it, even to an empty value. The
    // two cases must stay apart because developerRules tests an empty variable on its own.
    explicit DevVariable(const QVariant& value)
    {
        // qgetenv() returns an empty array both for an unset variable and for an empty one, so
        // whether it was set is kept separately. Without that flag the destructor could not tell
        // which state to put back.
        m_had = qEnvironmentVariableIsSet("TESSARY_DEV");
        m_old = qgetenv("TESSARY_DEV");
        if (value.isValid())
            qputenv("TESSARY_DEV", value.toByteArray());
        else
            qunsetenv("TESSARY_DEV");
    }
    // Puts the earlier state back at the end of the scope. This also happens when a failing
    // QVERIFY or QCOMPARE returns from the test early, so the next row does not inherit the
    // setting.
    ~DevVariable()
    {
        if (m_had)
            qputenv("TESSARY_DEV", m_old);
        else
            qunsetenv("TESSARY_DEV");
    }

private:
    bool m_had = false;
    QByteArray m_old;
};

// Spells out the entry by hand, so that the tests do not compare buildJsonEntry() with itself. The
// dev flag changes only the default shape, as Zed and OpenCode entries carry no env in either
// world. entries() also passes TomlCodex, which takes the default branch.
QJsonObject expectedEntry(ClientFormat format, const QString& p, bool dev)
{
    switch (format) {
    case ClientFormat::JsonZed:
        return {{"command", QJsonObject{{"path", p}, {"args", QJsonArray()}}}};
    case ClientFormat::JsonOpenCode:
        // OpenCode takes the program and its arguments in one array, so the path stands as the
        // first element and there is no separate args member.
        return {{"type", "local"}, {"command", QJsonArray{p}}, {"enabled", true}};
    default: {
        QJsonObject e{{"command", p}, {"args", QJsonArray()}};
        // The env member makes a sidecar started by the client run with TESSARY_DEV=1. The client
        // does not hand that variable on by itself, so the entry has to carry it.
        if (dev)
            e.insert("env", QJsonObject{{"TESSARY_DEV", "1"}});
        return e;
    }
    }
}

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Most tests first set TESSARY_DEV through DevVariable, then place a program with
// ProgramFolder, and only then ask the setup functions, because those look at the variable, the
// program path and HOME when they are called.
class TestMcpSetup : public QObject
{
    Q_OBJECT

private slots:
    // Starts without the variable, so a row with an invalid QVariant really means production. The
    // path check guards the same thing: were the temporary folder itself below a folder named
    // build, the production rows would be taken for developer builds and fail for no visible
    // reason.
    void initTestCase()
    {
        qunsetenv("TESSARY_DEV");
        ProgramFolder prog;
        QVERIFY2(!identity::looksLikeDevBuildPath(prog.exe),
                 qPrintable("the temporary folder looks like a build folder: " + prog.exe));
    }

    void clientTable_data()
    {
        QTest::addColumn<QVariant>("dev");
        QTest::newRow("production") << QVariant();
        QTest::newRow("developer") << QVariant("1");
    }
    void clientTable()
    {
        QFETCH(QVariant, dev);
        // Must stand before knownClients(), since the path of the first client depends on the
        // variable at the time of the call.
        DevVariable d(dev);
        ProgramFolder prog;
        const QString home = QDir::homePath();
        const QList<McpClient> clients = knownClients();
        // The loop below indexes both lists up to 6, so a shorter list has to stop the test here.
        QCOMPARE(clients.size(), 7);
        struct Want {
            const char* key;
            const char* name;
            QString path;
            ClientFormat format;
        };
        // The order is part of the check. Other tests pick Claude Code as at(0) and Codex as
        // at(2), so a client put in the middle shifts them. Only the Claude Code path differs
        // between production and developer.
        const QList<Want> want = {
            {"claude-code", "Claude Code",
             home + (dev.isValid() ? "/.claude-dev/.claude.json" : "/.claude.json"), ClientFormat::JsonMcpServers},
            {"claude-desktop", "Claude Desktop", home + "/.config/Claude/claude_desktop_config.json",
             ClientFormat::JsonMcpServers},
            {"codex", "Codex", home + "/.codex/config.toml", ClientFormat::TomlCodex},
            {"cursor", "Cursor", home + "/.cursor/mcp.json", ClientFormat::JsonMcpServers},
            {"cline", "Cline", home + "/.cline/mcp.json", ClientFormat::JsonMcpServers},
            {"zed", "Zed Editor", home + "/.config/zed/settings.json", ClientFormat::JsonZed},
            {"opencode", "OpenCode", home + "/.config/opencode/opencode.json", ClientFormat::JsonOpenCode},
        };
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(clients[i].key, QString::fromLatin1(want[i].key));
            QCOMPARE(clients[i].displayName, QString::fromLatin1(want[i].name));
            QCOMPARE(clients[i].configPath, want[i].path);
            QCOMPARE(int(clients[i].format), int(want[i].format));
            // Only Claude Code, at index 0, has a command line to copy. The other six must report
            // no CLI and an empty command.
            QCOMPARE(clients[i].hasCli, i == 0);
            QCOMPARE(clients[i].cliCommand, i == 0 ? claudeCodeCliCommand() : QString());
        }
    }

    // Shows that the table is worked out anew at each call: HOME and the variable change within
    // one process, and the next call has to follow. A table cached at the first call would fail
    // here.
    void tableFollowsHomeAndVariable()
    {
        ProgramFolder prog;
        const QByteArray oldHome = qgetenv("HOME");
        QTemporaryDir other;
        qputenv("HOME", other.path().toUtf8());
        // The path is copied out while HOME points to the other folder. HOME goes back before the
        // first QCOMPARE, because a failing one returns at once and would leave the later tests in
        // the wrong home.
        const QString codex = knownClients().at(2).configPath;
        qputenv("HOME", oldHome);
        QCOMPARE(codex, other.path() + "/.codex/config.toml");
        QCOMPARE(knownClients().at(2).configPath, QString::fromUtf8(oldHome) + "/.codex/config.toml");

        // The variable is still unset at this point. The DevVariable declared next holds until the
        // end of the function, so the two checks after it see the developer state.
        QVERIFY(!knownClients().at(0).configPath.contains(".claude-dev"));
        DevVariable d(QVariant("1"));
        QVERIFY(knownClients().at(0).configPath.endsWith("/.claude-dev/.claude.json"));
        QCOMPARE(serverEntryName(), QStringLiteral("tessary-dev"));
    }

    // The world column depends on the variable alone, the build column on the variable or the
    // program's folder. A folder name counts as a whole and in any letter case: build, out,
    // build-release and cmake-build-debug match, while builder does not.
    void developerRules_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QVariant>("dev");
        QTest::addColumn<bool>("world");
        QTest::addColumn<bool>("build");
        QTest::newRow("installed") << "opt/tessary" << QVariant() << false << false;
        // An empty variable counts as not set, so this row expects the same as the installed one.
        QTest::newRow("variable empty") << "opt/tessary" << QVariant("") << false << false;
        QTest::newRow("variable set") << "opt/tessary" << QVariant("1") << true << true;
        QTest::newRow("build folder") << "src/build/bin" << QVariant() << false << true;
        QTest::newRow("Build, capital") << "src/Build/bin" << QVariant() << false << true;
        QTest::newRow("build-release") << "src/build-release/x" << QVariant() << false << true;
        QTest::newRow("cmake-build-debug") << "src/cmake-build-debug" << QVariant() << false << true;
        QTest::newRow("out") << "src/out/x" << QVariant() << false << true;
        QTest::newRow("builder is no build") << "src/builder/x" << QVariant() << false << false;
    }
    void developerRules()
    {
        QFETCH(QString, sub);
        QFETCH(QVariant, dev);
        QFETCH(bool, world);
        QFETCH(bool, build);
        DevVariable d(dev);
        // The folder below the temporary one decides the outcome in the rows without the variable.
        // With src/out/x, for example, isDevWorld() is false and isDevBuild() is true.
        ProgramFolder prog(sub);
        QCOMPARE(isDevWorld(), world);
        QCOMPARE(isDevBuild(), build);
        // The entry name follows isDevBuild(), not isDevWorld(). A program in a build folder thus
        // writes tessary-dev and leaves an installed program's tessary entry alone, even with the
        // variable unset.
        QCOMPARE(serverEntryName(), build ? QStringLiteral("tessary-dev") : QStringLiteral("tessary"));
        QCOMPARE(sidecarExePath(), prog.sidecar);
        QCOMPARE(currentExePath(), prog.exe);
        QCOMPARE(claudeCodeConfigPath().endsWith("/.claude-dev/.claude.json"), build);
        // A developer build's entry reaches the developer instance even when
        // only its folder made it one.
        QCOMPARE(buildMcpServerEntry().contains("env"), build);
        // The three lines are the section header, command and args. A developer build adds a
        // fourth for env.
        QCOMPARE(codexOurSectionLines().size(), build ? 4 : 3);
        QVERIFY(!buildJsonEntry(ClientFormat::JsonZed).contains("env"));
        QVERIFY(!buildJsonEntry(ClientFormat::JsonOpenCode).contains("env"));
    }

    // The numbers are the values of ClientFormat, cast back in entries(). A further format needs
    // the bound raised here and in the other loops that run to 4.
    void entries_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QVariant>("dev");
        for (int f = 0; f < 4; ++f) {
            QTest::addRow("format %d, production", f) << f << QVariant();
            QTest::addRow("format %d, developer", f) << f << QVariant("1");
        }
    }
    void entries()
    {
        QFETCH(int, format);
        QFETCH(QVariant, dev);
        DevVariable d(dev);
        ProgramFolder prog;
        const auto fmt = ClientFormat(format);
        const QString name = dev.isValid() ? "tessary-dev" : "tessary";
        // Runs for the Codex format too, so buildJsonEntry() has to give the mcpServers shape
        // there, and extractCommand() has to find the path in it.
        QCOMPARE(buildJsonEntry(fmt), expectedEntry(fmt, prog.sidecar, dev.isValid()));
        QCOMPARE(extractCommand(fmt, buildJsonEntry(fmt)), prog.sidecar);

        // The snippet, read by the real parser, holds exactly our entry.
        QTemporaryDir dir;
        const QString file = dir.filePath("snippet");
        QVERIFY(writeFile(file, buildMcpServerSnippet(fmt).toUtf8()));
        if (fmt == ClientFormat::TomlCodex) {
            const QStringList lines = codexOurSectionLines();
            // The snippet is the section's lines joined by line breaks plus a final one, so that
            // text pasted below it starts on a new line.
            QCOMPARE(buildMcpServerSnippet(fmt), lines.join('\n') + '\n');
            QCOMPARE(lines.at(0), "[mcp_servers." + name + "]");
            // Two independent TOML parsers must agree. The whole document is compared, so a stray
            // table or an additional key fails as well as a wrong value.
            for (const PeerRead& r : {pythonToml(file), smolToml(file)}) {
                QVERIFY2(r.ok, qPrintable(r.error));
                QJsonObject want{{"command", prog.sidecar}, {"args", QJsonArray()}};
                if (dev.isValid())
                    want.insert("env", QJsonObject{{"TESSARY_DEV", "1"}});
                // The additional parentheses are needed: QCOMPARE is a macro, and the preprocessor
                // would take the commas inside the braces as separators between its arguments.
                QCOMPARE(r.doc.toObject(), (QJsonObject{{"mcp_servers", QJsonObject{{name, want}}}}));
            }
        } else {
            const PeerRead r = pythonJson(file);
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(r.doc.toObject(),
                     (QJsonObject{{jsonTopKey(fmt), QJsonObject{{name, expectedEntry(fmt, prog.sidecar, dev.isValid())}}}}));
            // Qt's indented form: four spaces, sorted keys, final newline.
            QVERIFY(buildMcpServerSnippet(fmt).startsWith("{\n    \""));
            QVERIFY(buildMcpServerSnippet(fmt).endsWith("}\n"));
        }
        QCOMPARE(buildMcpServerJsonSnippet(), buildMcpServerSnippet(ClientFormat::JsonMcpServers));
    }

    // Double quotes and a backslash are what a TOML basic string must escape. If one were written
    // raw, the parsers would reject the file or give back another path than the sidecar's.
    void tomlBasicStringOfOddPath()
    {
        ProgramFolder prog(QStringLiteral("a \"quoted\" \\ folder"));
        QTemporaryDir dir;
        const QString file = dir.filePath("snippet.toml");
        QVERIFY(writeFile(file, buildMcpServerSnippet(ClientFormat::TomlCodex).toUtf8()));
        for (const PeerRead& r : {pythonToml(file), smolToml(file)}) {
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(r.doc["mcp_servers"]["tessary"]["command"].toString(), prog.sidecar);
        }
        // Letters, digits, hyphens and underscores may stand as a bare key, so this name stays
        // unquoted. The next one holds a space, a quote and a backslash: it gets quotes around it,
        // and the inner quote and backslash are each escaped by a backslash.
        QCOMPARE(tomlEntryKey("tessary-dev"), QStringLiteral("tessary-dev"));
        QCOMPARE(tomlEntryKey("a b\"c\\"), QStringLiteral("\"a b\\\"c\\\\\""));
    }

    // A member of the wrong type or a missing one gives an empty command instead of an error. The
    // shapes do not stand in for each other: a plain string is read for mcpServers, but gives
    // nothing for Zed and OpenCode.
    void readsCommand_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("command");
        QTest::newRow("servers string") << 0 << QByteArray(R"({"command":"/x/tessary-mcp"})") << "/x/tessary-mcp";
        QTest::newRow("servers number") << 0 << QByteArray(R"({"command":5})") << "";
        QTest::newRow("servers missing") << 0 << QByteArray(R"({})") << "";
        QTest::newRow("zed path") << 1 << QByteArray(R"({"command":{"path":"/z"}})") << "/z";
        QTest::newRow("zed string") << 1 << QByteArray(R"({"command":"/z"})") << "";
        // Only the first array element is the program. The argument -x after it must not end up in
        // the command.
        QTest::newRow("opencode array") << 2 << QByteArray(R"({"command":["/o","-x"]})") << "/o";
        QTest::newRow("opencode empty") << 2 << QByteArray(R"({"command":[]})") << "";
        QTest::newRow("opencode string") << 2 << QByteArray(R"({"command":"/o"})") << "";
        QTest::newRow("opencode missing") << 2 << QByteArray(R"({"type":"local"})") << "";
    }
    void readsCommand()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, entry);
        QFETCH(QString, command);
        QCOMPARE(mcpsetup::extractCommand(ClientFormat(format), QJsonDocument::fromJson(entry).object()), command);
    }

    // Folder names that a shell would split, expand or run if the path were not quoted. The
    // apostrophe row is the hard one for single quotes, since it would end the quoted part in the
    // middle of the path.
    void claudeCodeCommandInAShell_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QVariant>("dev");
        QTest::newRow("plain") << "opt/tessary" << QVariant();
        QTest::newRow("space") << "My Apps/tessary" << QVariant();
        QTest::newRow("quote") << "it's/tessary" << QVariant();
        QTest::newRow("shell characters") << "a$(touch x)`y`;&|\"\\ *?/t" << QVariant();
        QTest::newRow("developer") << "opt/tessary" << QVariant("1");
    }
    void claudeCodeCommandInAShell()
    {
        QFETCH(QString, sub);
        QFETCH(QVariant, dev);
        DevVariable d(dev);
        ProgramFolder prog(sub);
        const QString command = claudeCodeCliCommand();
        // The path is in single quotes even when it holds nothing special, so the plain row goes
        // through the same quoting as the odd ones.
        QVERIFY(command.startsWith("claude mcp add " + serverEntryName() + " -- '"));
        // A real shell with a stand-in claude that prints its arguments.
        QTemporaryDir work;
        QByteArray out;
        // The shell function takes the place of the real program and prints one argument per line.
        // A path split at a space would show up as two lines, and an expanded part as changed
        // text.
        const QString script = QStringLiteral("claude() { for a in \"$@\"; do printf '%s\\n' \"$a\"; done; }; ") + command;
        QCOMPARE(test::runProgram("/bin/sh", {"-c", script}, &out, nullptr, 10000, {}, work.path()), 0);
        // The two-argument arg() fills both places in one pass, so the inserted text is not
        // searched for place markers again.
        QCOMPARE(QString::fromUtf8(out),
                 QStringLiteral("mcp\nadd\n%1\n--\n%2\n").arg(serverEntryName(), prog.sidecar));
        // If the $(touch x) in the path were run, it would leave a file named x in this folder.
        QVERIFY2(QDir(work.path()).isEmpty(), "the shell ran part of the path");
    }

    void claudeCodeTargets_data()
    {
        QTest::addColumn<QVariant>("dev");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("folders");
        // Instances are sorted by number and not by text, where 10 would come before 2. The names
        // 002 and 2 both show as number 2, yet stay two targets because their folders differ. The
        // empty folder name stands for the home folder itself.
        QTest::newRow("production")
            << QVariant()
            << QStringList{"本地生产环境（全局）", "实例 2", "实例 2", "实例 10"}
            << QStringList{"", ".claude-instance-002", ".claude-instance-2", ".claude-instance-10"};
        QTest::newRow("developer")
            << QVariant("1") << QStringList{"开发环境（默认）", "开发实例 1", "开发实例 7"}
            << QStringList{".claude-dev", ".claude-dev-instance-1", ".claude-dev-instance-7"};
    }
    void claudeCodeTargets()
    {
        QFETCH(QVariant, dev);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, folders);
        ProgramFolder prog;
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // The folders are made out of order, so the sorting has something to do. Three of them
        // must not be listed: -x has no number, .Claude has a capital letter and -5b has a letter
        // after its number.
        for (const char* f : {".claude-instance-10", ".claude-instance-2", ".claude-instance-002", ".claude-instance-x",
                              ".Claude-instance-4", ".claude-instance-5b", ".claude-dev-instance-7",
                              ".claude-dev-instance-1", ".claude-dev"})
            QVERIFY(QDir(home.path()).mkdir(f));
        // The name would match, but it is a file, and no row expects it among the targets.
        QVERIFY(writeFile(home.path() + "/.claude-instance-3", "a file, not a folder"));
        // Only this instance already has a config file. The others are expected in the list as
        // well, so a target does not depend on its file being there.
        QVERIFY(writeFile(home.path() + "/.claude-instance-2/.claude.json", "{}"));

        QList<ClaudeCodeTarget> targets;
        {
            // The inner scope ends the developer state right after the call. HOME is put back
            // next, before any check that could return early.
            DevVariable d(dev);
            targets = discoverClaudeCodeTargets();
        }
        qputenv("HOME", oldHome);
        QCOMPARE(targets.size(), labels.size());
        for (int i = 0; i < targets.size(); ++i) {
            QCOMPARE(targets[i].label, labels[i]);
            // Only the first target, the default one, is ticked beforehand. Installing into an
            // instance takes a choice by the user.
            QCOMPARE(targets[i].preselected, i == 0);
            const QString folder = folders[i].isEmpty() ? home.path() : home.path() + '/' + folders[i];
            QCOMPARE(targets[i].path, folder + "/.claude.json");
        }
    }

    // With no instance folders in the home, the list still holds the global config file, so the
    // user has a target to choose.
    void claudeCodeTargetsWithoutInstances()
    {
        ProgramFolder prog;
        const QList<ClaudeCodeTarget> targets = discoverClaudeCodeTargets();
        QCOMPARE(targets.size(), 1);
        QCOMPARE(targets[0].path, QDir::homePath() + "/.claude.json");
        QVERIFY(targets[0].preselected);
    }

    // A fresh home: each of the seven clients gets our entry, the real
    // parser reads exactly it, the check sees it, and remove takes it out.
    void allSevenClients_data()
    {
        QTest::addColumn<QVariant>("dev");
        QTest::addColumn<QString>("sub");
        QTest::newRow("production") << QVariant() << "opt/tessary";
        QTest::newRow("developer variable") << QVariant("1") << "opt/tessary";
        // A developer build by its folder alone, with the variable unset. Its entry must still be
        // named tessary-dev and carry env.
        QTest::newRow("build folder") << QVariant() << "work/build/app";
    }
    void allSevenClients()
    {
        QFETCH(QVariant, dev);
        QFETCH(QString, sub);
        DevVariable d(dev);
        ProgramFolder prog(sub);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // Taken from the program and not from the dev column, because the build folder row has no
        // variable and yet expects the developer entry.
        const bool devBuild = isDevBuild();
        const QString name = serverEntryName();
        for (const McpClient& c : knownClients()) {
            // Nothing exists in the new home, so each install also has to create the folders above
            // the file, such as .config/zed.
            QVERIFY2(!QFileInfo::exists(c.configPath), qPrintable(c.configPath));
            QCOMPARE(int(checkIntegration(c.configPath, c.format).status), int(IntegrationStatus::NotInstalled));
            const InstallResult in = installToFile(c.configPath, c.format);
            QVERIFY2(in.ok, qPrintable(c.key + ": " + in.error));
            // There was no file to save and no entry to replace, so both members stay at their
            // empty values.
            QVERIFY(in.backupPath.isEmpty());
            QVERIFY(!in.replaced);
            const IntegrationCheck check = checkIntegration(c.configPath, c.format);
            QCOMPARE(int(check.status), int(IntegrationStatus::Installed));
            QCOMPARE(check.command, prog.sidecar);

            if (c.format == ClientFormat::TomlCodex) {
                QJsonObject want{{"command", prog.sidecar}, {"args", QJsonArray()}};
                if (devBuild)
                    want.insert("env", QJsonObject{{"TESSARY_DEV", "1"}});
                for (const PeerRead& r : {pythonToml(c.configPath), smolToml(c.configPath)}) {
                    QVERIFY2(r.ok, qPrintable(r.error));
                    QCOMPARE(r.doc.toObject(), (QJsonObject{{"mcp_servers", QJsonObject{{name, want}}}}));
                }
            } else {
                const PeerRead r = pythonJson(c.configPath);
                QVERIFY2(r.ok, qPrintable(r.error));
                QCOMPARE(r.doc.toObject(),
                         (QJsonObject{{jsonTopKey(c.format),
                                       QJsonObject{{name, expectedEntry(c.format, prog.sidecar, devBuild)}}}}));
            }

            const InstallResult out = removeFromFile(c.configPath, c.format);
            QVERIFY2(out.ok, qPrintable(out.error));
            // For a removal, replaced means that an entry was found and taken out. This time a
            // file existed, so a backup must exist too.
            QVERIFY(out.replaced);
            QVERIFY(QFileInfo::exists(out.backupPath));
            QCOMPARE(int(checkIntegration(c.configPath, c.format).status), int(IntegrationStatus::NotInstalled));
            // The Codex file held nothing but our section, so nothing is left of its text. The
            // JSON files keep the servers object, now empty.
            if (c.format == ClientFormat::TomlCodex) {
                QCOMPARE(readFile(c.configPath), QByteArray());
            } else {
                const PeerRead r = pythonJson(c.configPath);
                QVERIFY2(r.ok, qPrintable(r.error));
                QCOMPARE(r.doc.toObject(), (QJsonObject{{jsonTopKey(c.format), QJsonObject()}}));
            }
        }
        qputenv("HOME", oldHome);
    }

    // The English interface shows the program's own translations.
    void englishTexts()
    {
        // The other tests compare the Chinese source texts. From here until end() the same calls
        // have to give the English ones.
        test::English english;
        QVERIFY(english.ok());
        ProgramFolder prog;
        QTemporaryDir dir;
        QCOMPARE(discoverClaudeCodeTargets().first().label, QStringLiteral("Local production instance (global)"));
        QVERIFY(writeFile(dir.filePath("a.json"), "[1]"));
        InstallResult r = installToFile(dir.filePath("a.json"), ClientFormat::JsonZed);
        // Only the start is compared, because the message goes on with the name of the backup.
        // Removing makes no backup when it refuses, so its message is fixed and compared whole.
        QVERIFY2(r.error.startsWith("Failed to parse the original JSON: the top level is not a JSON object (backed up to "),
                 qPrintable(r.error));
        QCOMPARE(removeFromFile(dir.filePath("a.json"), ClientFormat::JsonZed).error,
                 QStringLiteral("Failed to parse the original JSON — nothing was changed"));
        QVERIFY(writeFile(dir.filePath("c.toml"), "a = [\n"));
        r = installToFile(dir.filePath("c.toml"), ClientFormat::TomlCodex);
        QVERIFY2(r.error.startsWith("The original TOML cannot be parsed reliably: the string, array or inline table that "
                                    "starts on line 1 is not closed (backed up to "),
                 qPrintable(r.error));
        // The sidecar goes last, since the installs above are meant to fail on the content of the
        // file and not on a missing sidecar.
        QVERIFY(QFile::remove(prog.sidecar));
        r = installToFile(dir.filePath("b.json"), ClientFormat::JsonMcpServers);
        QVERIFY2(r.error.startsWith("MCP sidecar not found: "), qPrintable(r.error));
        english.end();
    }

    void sidecarMissing()
    {
        ProgramFolder prog;
        QVERIFY(QFile::remove(prog.sidecar));
        QTemporaryDir home;
        for (int f = 0; f < 4; ++f) {
            const QString path = home.path() + "/sub/config";
            const InstallResult r = installToFile(path, ClientFormat(f));
            QVERIFY(!r.ok);
            QVERIFY2(r.error.startsWith("未找到 MCP sidecar:"), qPrintable(r.error));
            QVERIFY(r.error.contains("tessary-mcp"));
            // The refusal comes before anything is created, not even the parent folder. That is
            // also why all four formats can use the same path.
            QVERIFY(!QFileInfo::exists(home.path() + "/sub"));
        }
    }
};

// The class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included here, after the class.
TESSARY_TEST_MAIN(TestMcpSetup)
#include "tst_mcpsetup.moc"
