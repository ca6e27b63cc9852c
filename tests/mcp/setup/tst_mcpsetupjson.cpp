// Install, check and remove of our entry in the JSON client files: a matrix
// of file shapes per format, every written file read back by Python's json
// (Zed's by jsonc-parser), malformed files left byte for byte as they were
// (cmp); Zed's settings with its comments edited in place; stale siblings,
// modes, backups, links and a write that cannot complete.

#include "tests/mcp/setup/mcpsetuptest.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include <csignal>
#include <sys/resource.h>

using namespace tessary;
using namespace tessary::mcpsetup;
using namespace mcpsetuptest;

namespace {

// One scale for both install and remove. OkNew succeeds without a backup, OkBackup adds our entry
// next to other content, and OkReplaced finds an entry of ours. Refused leaves the file as it was,
// and for an install still makes a backup. RefusedUnread has no backup because the content could
// not be read. NothingToDo is a removal that succeeds without a change.
enum class Outcome { OkNew, OkBackup, OkReplaced, Refused, RefusedUnread, NothingToDo };

// A marker and not file content: matrix() compares against it and creates a folder where the
// client file should be.
const QByteArray kFolder = "<folder>";

// Puts the format's own top-level key into a row's text, so that one row serves all three formats.
// The array is taken by value, so the row keeps its marker for the next format.
QByteArray fill(QByteArray text, const QString& key)
{
    return text.replace("@KEY@", key.toUtf8());
}

// The production form, without env. staleSiblings() also uses it to build the entry that an
// earlier install may have left behind, with any command it likes.
QJsonObject ourEntry(ClientFormat f, const QString& sidecar)
{
    if (f == ClientFormat::JsonZed)
        return {{"command", QJsonObject{{"path", sidecar}, {"args", QJsonArray()}}}};
    if (f == ClientFormat::JsonOpenCode)
        return {{"type", "local"}, {"command", QJsonArray{sidecar}}, {"enabled", true}};
    return {{"command", sidecar}, {"args", QJsonArray()}};
}

}  // namespace

// Most tests here follow one course: write a file, check it, install into it, read the result with
// a parser other than our own, and compare everything outside our entry with the untouched
// content. ProgramFolder has to exist first, since install and check both ask for its sidecar.
class TestMcpSetupJson : public QObject
{
    Q_OBJECT

private slots:
    // Without the variable the entry is named tessary, which the rows and checks below spell out.
    // Only staleSiblings() gets the developer name, and it does so by its build folder.
    void initTestCase() { qunsetenv("TESSARY_DEV"); }

    // Enum values travel as int columns and are compared as int again in matrix(). The
    // installError column holds only the start of the message.
    void matrix_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("install");
        QTest::addColumn<int>("checkBefore");
        QTest::addColumn<int>("remove");
        QTest::addColumn<QString>("installError");

        struct Row {
            const char* name;
            QByteArray content;
            Outcome install;
            // The status before any change, which is also expected again after a refused install.
            IntegrationStatus before;
            // What a removal does to a separate copy of the content, without an install before it.
            Outcome remove;
            const char* installError;
        };
        // Outcomes for a reader of strict JSON; Zed's differences follow below. A check only
        // reads, while an install writes the whole file anew. An integer beyond 64 bits therefore
        // lets the check answer NotInstalled but makes the install refuse, as the number would
        // come back changed. Removing follows the same line: without our entry nothing is written
        // and it succeeds, with our entry it would have to write and refuses.
        const QList<Row> rows = {
            {"missing", kMissing, Outcome::OkNew, IntegrationStatus::NotInstalled, Outcome::NothingToDo, ""},
            {"empty", "", Outcome::OkNew, IntegrationStatus::NotInstalled, Outcome::NothingToDo, ""},
            {"other entries",
             "{\"theme\": \"dark\", \"@KEY@\": {\"other\": {\"command\": \"/usr/bin/other\", \"args\": [\"-v\"], \"env\": {\"A\": \"1\"}}}, \"list\": [1, 2.5, {\"deep\": [null, true, false]}], \"text\": \"é ✓ \\u00e9 \\/ \\\"q\\\"\"}",
             Outcome::OkBackup, IntegrationStatus::NotInstalled, Outcome::NothingToDo, ""},
            {"ours with hand-added members",
             R"({"@KEY@": {"tessary": {"command": "/elsewhere/tessary-mcp", "type": "stdio", "env": {"X": "y"}}, "keep": {"command": "k"}}, "z": 0})",
             Outcome::OkReplaced, IntegrationStatus::PointsElsewhere, Outcome::OkReplaced, ""},
            {"odd but valid layout",
             "\r\n\t{ \"b\" :\t[ ] ,\r\n\"a\":{\"x\":{}},\"@KEY@\" : { } ,\"u\":\"\\ud83d\\ude00\"}\r\n\r\n",
             Outcome::OkBackup, IntegrationStatus::NotInstalled, Outcome::NothingToDo, ""},
            {"numbers kept", R"({"max": 9223372036854775807, "min": -9223372036854775808, "odd": 9007199254740993, "f": 0.1, "e": 1e300, "neg": -2.5e-7, "zero": -0, "one": 1.0})",
             Outcome::OkBackup, IntegrationStatus::NotInstalled, Outcome::NothingToDo, ""},
            {"comments", "// settings\n{\n  \"theme\": \"x\", /* more */\n  \"@KEY@\": {}\n}\n", Outcome::Refused,
             IntegrationStatus::Unreadable, Outcome::Refused, "原文件 JSON 解析失败："},
            {"trailing comma", R"({"a": 1, "@KEY@": {},})", Outcome::Refused, IntegrationStatus::Unreadable,
             Outcome::Refused, "原文件 JSON 解析失败："},
            {"top level array", R"([{"@KEY@": {}}])", Outcome::Refused, IntegrationStatus::Unreadable,
             Outcome::Refused, "原文件 JSON 解析失败：顶层不是 JSON 对象"},
            {"top level string", R"("just text")", Outcome::Refused, IntegrationStatus::Unreadable, Outcome::Refused,
             "原文件 JSON 解析失败："},
            {"servers is an array", R"({"@KEY@": [{"name": "tessary"}]})", Outcome::Refused,
             IntegrationStatus::Unreadable, Outcome::Refused, "原文件 JSON 解析失败：“"},
            {"servers is null", R"({"@KEY@": null, "a": 1})", Outcome::Refused, IntegrationStatus::Unreadable,
             Outcome::Refused, "原文件 JSON 解析失败：“"},
            // Qt writes this double as 10000000000000040000: the file we
            // wrote must still be one we can take our entry out of.
            {"a double written as a long integer", R"({"n": 10000000000000040000.0016, "@KEY@": {}})",
             Outcome::OkBackup, IntegrationStatus::NotInstalled, Outcome::NothingToDo, ""},
            {"integer beyond 64 bits", R"({"id": 123456789012345678901234, "@KEY@": {}})", Outcome::Refused,
             IntegrationStatus::NotInstalled, Outcome::NothingToDo, "原文件含有无法原样保留的数值 123456789012345678901234"},
            {"integer beyond 64 bits with our entry",
             R"({"id": -99999999999999999999, "@KEY@": {"tessary": {"command": "/x"}}})", Outcome::Refused,
             IntegrationStatus::PointsElsewhere, Outcome::Refused, "原文件含有无法原样保留的数值 -99999999999999999999"},
            {"number beyond a double", R"({"@KEY@": {}, "huge": 1e400})", Outcome::Refused,
             IntegrationStatus::Unreadable, Outcome::Refused, "原文件 JSON 解析失败："},
            {"invalid UTF-8", "{\"a\": \"\xff\xfe\", \"@KEY@\": {}}", Outcome::Refused, IntegrationStatus::Unreadable,
             Outcome::Refused, "原文件 JSON 解析失败："},
            {"unreadable (a folder)", kFolder, Outcome::RefusedUnread, IntegrationStatus::Unreadable, Outcome::Refused,
             "无法读取："},
        };
        // Zed writes JSON with comments: its file is read with them and
        // edited in place, so its own numbers stay as written.
        const QList<Row> zed = {
            {"comments", {}, Outcome::OkBackup, IntegrationStatus::NotInstalled, Outcome::NothingToDo, ""},
            {"trailing comma", {}, Outcome::OkBackup, IntegrationStatus::NotInstalled, Outcome::NothingToDo, ""},
            {"integer beyond 64 bits", {}, Outcome::OkBackup, IntegrationStatus::NotInstalled, Outcome::NothingToDo, ""},
            {"integer beyond 64 bits with our entry", {}, Outcome::OkReplaced, IntegrationStatus::PointsElsewhere,
             Outcome::OkReplaced, ""},
        };
        for (int f = 0; f < 3; ++f) {
            // A copy, not a reference: the Zed changes made to it must not reach format 2, which
            // goes through the same rows afterwards.
            for (Row r : rows) {
                if (ClientFormat(f) == ClientFormat::JsonZed) {
                    for (const Row& z : zed) {
                        // The lists are tied together by name alone. A row renamed in just one of
                        // them loses its Zed outcome and is tested with the strict one. The
                        // content is not taken over, as the Zed rows leave it empty.
                        if (qstrcmp(z.name, r.name) == 0) {
                            r.install = z.install;
                            r.before = z.before;
                            r.remove = z.remove;
                            // The Zed rows succeed, so this clears the error text that the strict
                            // outcome expects.
                            r.installError = z.installError;
                        }
                    }
                }
                // The format is part of the name, so the same row can be told apart, and run
                // alone, for each format.
                QTest::addRow("%s, format %d", r.name, f)
                    << f << fill(r.content, jsonTopKey(ClientFormat(f))) << int(r.install) << int(r.before)
                    << int(r.remove) << QString::fromUtf8(r.installError);
            }
        }
    }

    // Works on three files with the same content: path is installed into, removeCopy only has our
    // entry removed, and pristine stays untouched as the measure for both. The order matters at
    // the end, where the second removal takes out what the install wrote.
    void matrix()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, content);
        QFETCH(int, install);
        QFETCH(int, checkBefore);
        QFETCH(int, remove);
        QFETCH(QString, installError);
        const auto fmt = ClientFormat(format);
        const QString key = jsonTopKey(fmt);
        ProgramFolder prog;
        QTemporaryDir dir;
        // The conf folder is not created in the missing row, so the install there has to make it.
        const QString path = dir.path() + "/conf/client.json";
        const QString pristine = dir.path() + "/pristine.json";
        const QString removeCopy = dir.path() + "/copy/client.json";
        const bool missing = content == kMissing;
        // A folder stands where the client file belongs, so reading it as a file fails. There are
        // no bytes to compare, and thus no pristine copy.
        if (content == kFolder) {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(writeFile(path + "/inside", "x"));
            QVERIFY(QDir().mkpath(removeCopy));
        } else if (!missing) {
            QVERIFY(writeFile(path, content));
            QVERIFY(writeFile(pristine, content));
            QVERIFY(writeFile(removeCopy, content));
        }

        // Check and remove of the untouched file.
        QCOMPARE(int(checkIntegration(path, fmt).status), checkBefore);
        // Uses its own copy, so that the install further down still meets the untouched content.
        const InstallResult rm0 = removeFromFile(removeCopy, fmt);
        QCOMPARE(rm0.path, removeCopy);
        if (remove == int(Outcome::Refused)) {
            QVERIFY(!rm0.ok);
            QVERIFY2(rm0.error.startsWith("原文件"), qPrintable(rm0.error));
            // A refused removal writes nothing at all, so unlike a refused install it makes no
            // backup.
            QVERIFY(rm0.backupPath.isEmpty());
        } else if (remove == int(Outcome::NothingToDo)) {
            QVERIFY2(rm0.ok, qPrintable(rm0.error));
            QVERIFY(!rm0.replaced);
            QVERIFY(rm0.backupPath.isEmpty());
        } else {
            QVERIFY2(rm0.ok, qPrintable(rm0.error));
            QVERIFY(rm0.replaced);
            // clientRead() picks the reader by format, since a strict JSON parser would fail on
            // the comments a Zed file may hold.
            const PeerRead after = clientRead(fmt, removeCopy);
            QVERIFY2(after.ok, qPrintable(after.error));
            QVERIFY(!after.doc[key].toObject().contains("tessary"));
            const PeerRead before = clientRead(fmt, pristine);
            // Our entry is taken out of both sides before comparing. What is left must have the
            // same values, while the layout may differ.
            QCOMPARE(withoutEntry(after.doc, key, {"tessary"}), withoutEntry(before.doc, key, {"tessary"}));
        }
        // When nothing was taken out, even the layout must be the same, so the bytes are compared.
        // The missing and folder rows have no bytes to compare.
        if (remove != int(Outcome::OkReplaced) && !missing && content != kFolder)
            QVERIFY(sameBytesByCmp(removeCopy, pristine));
        // Removing from a file that does not exist succeeds and must not create it.
        if (missing)
            QVERIFY(!QFileInfo::exists(removeCopy));

        // Install.
        const InstallResult in = installToFile(path, fmt);
        QCOMPARE(in.path, path);
        // No row holds a tessary-dev entry, so there is no sibling to clear away. staleSiblings()
        // covers that case.
        QCOMPARE(in.staleRemoved, 0);
        if (install == int(Outcome::Refused) || install == int(Outcome::RefusedUnread)) {
            QVERIFY(!in.ok);
            QVERIFY2(in.error.startsWith(installError), qPrintable(in.error));
            // A refused install must not change what the check says, for example from NotInstalled
            // to Installed.
            QCOMPARE(int(checkIntegration(path, fmt).status), checkBefore);
            if (install == int(Outcome::Refused)) {
                QVERIFY(sameBytesByCmp(path, pristine));
                // The message has to name the backup so that the user can find it. The next check
                // shows that it really holds the content.
                QVERIFY2(in.error.contains(in.backupPath), qPrintable(in.error));
                QVERIFY(sameBytesByCmp(in.backupPath, pristine));
            } else {
                // The folder could not be read, so there is nothing to save, and it must still be
                // a folder afterwards.
                QVERIFY(in.backupPath.isEmpty());
                QVERIFY(QFileInfo(path).isDir());
            }
            return;
        }
        QVERIFY2(in.ok, qPrintable(in.error));
        QVERIFY(in.error.isEmpty());
        QCOMPARE(in.replaced, install == int(Outcome::OkReplaced));
        // Covers the missing file and the empty one alike: an empty file holds nothing worth a
        // backup.
        if (install == int(Outcome::OkNew)) {
            QVERIFY(in.backupPath.isEmpty());
        } else {
            QVERIFY(in.backupPath.startsWith(path + ".bak."));
            QVERIFY(sameBytesByCmp(in.backupPath, pristine));
        }
        const PeerRead after = clientRead(fmt, path);
        QVERIFY2(after.ok, qPrintable(after.error));
        // The whole entry is compared. In the row with hand-added members, its type and env are
        // therefore expected to be gone: an existing entry is replaced, not merged.
        QCOMPARE(after.doc[key]["tessary"].toObject(), ourEntry(fmt, prog.sidecar));
        if (!missing && !content.isEmpty()) {
            const PeerRead before = clientRead(fmt, pristine);
            QVERIFY2(before.ok, qPrintable(before.error));
            QCOMPARE(withoutEntry(after.doc, key, {"tessary"}), withoutEntry(before.doc, key, {"tessary"}));
        } else {
            // With nothing there before, the file holds the servers object and no other top-level
            // member.
            QCOMPARE(after.doc.toObject().keys(), QStringList{key});
        }
        const IntegrationCheck check = checkIntegration(path, fmt);
        QCOMPARE(int(check.status), int(IntegrationStatus::Installed));
        QCOMPARE(check.command, prog.sidecar);

        // And out again: only our entry goes, an empty servers object stays.
        const InstallResult rm = removeFromFile(path, fmt);
        QVERIFY2(rm.ok, qPrintable(rm.error));
        QVERIFY(rm.replaced);
        // Install and removal often fall into the same second, so the time in the name is not
        // enough. The second backup must not overwrite the first, which holds the user's own
        // content.
        QVERIFY(rm.backupPath != in.backupPath);
        const PeerRead removed = clientRead(fmt, path);
        QVERIFY2(removed.ok, qPrintable(removed.error));
        QVERIFY(removed.doc[key].isObject());
        QVERIFY(!removed.doc[key].toObject().contains("tessary"));
        // Compared with the state after the install, where the servers object is present for sure,
        // even if the row's content had none.
        QCOMPARE(withoutEntry(removed.doc, key, {"tessary"}), withoutEntry(after.doc, key, {"tessary"}));
        QCOMPARE(int(checkIntegration(path, fmt).status), int(IntegrationStatus::NotInstalled));
    }

    // Zed's settings as Zed writes them, with the comments of its header and
    // of the user: our entry goes in (or is replaced) by an edit of the text,
    // every other byte stays, and taking it out gives the file back.
    void zedKeepsCommentsAndLayout_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Tells whether the content already holds an entry of ours. It decides the expected
        // status, the replaced flag and whether the text may only grow.
        QTest::addColumn<bool>("hadEntry");
        QTest::addColumn<QByteArrayList>("kept");  // texts that must survive
        const QByteArray header =
            "// Zed settings\n//\n// For information on how to configure Zed, see the Zed\n"
            "// documentation: https://zed.dev/docs/configuring-zed\n//\n"
            "// To see all of Zed's default settings without changing your\n"
            "// custom settings, run `zed: open default settings` from the\n"
            "// command palette (cmd-shift-p / ctrl-shift-p)\n";
        // There is no context_servers member yet, so the whole object has to be added after the
        // last member.
        QTest::newRow("Zed's own file")
            << header + "{\n  \"ui_font_size\": 16,\n  \"buffer_font_size\": 16,\n  \"theme\": {\n    \"mode\": \"system\",\n"
                        "    \"light\": \"One Light\",\n    \"dark\": \"One Dark\"\n  }\n}\n"
            << false << QByteArrayList{"// Zed settings", "// command palette (cmd-shift-p / ctrl-shift-p)"};
        // Commas already stand after the last server and the last member. The new entry must fit
        // in without a doubled comma, which zedRefusesBrokenFiles_data() lists as an error.
        QTest::newRow("servers with comments and trailing commas")
            << header + "{\n  \"vim_mode\": true, // since 2024\n  /* servers */\n  \"context_servers\": {\n"
                        "    \"other\": { \"command\": { \"path\": \"/usr/bin/other\", \"args\": [] } }, // keep me\n  },\n}\n"
            << false << QByteArrayList{"// since 2024", "/* servers */", "// keep me"};
        // The old entry is followed by a comma and has a comment above it. Both the comment and
        // the line of the next server must come through the replacement.
        QTest::newRow("our old entry, commented around")
            << QByteArray("{\n    // mine\n    \"context_servers\": {\n        // old one\n"
                          "        \"tessary\": {\"command\": {\"path\": \"/old/tessary-mcp\", \"args\": []}},\n"
                          "        \"b\": {} /* last */\n    }\n}\n")
            << true << QByteArrayList{"// mine", "// old one", "/* last */", "        \"b\": {} /* last */\n"};
        QTest::newRow("CRLF and tabs")
            << QByteArray("// head\r\n{\r\n\t\"a\": 1,\r\n\t\"context_servers\": {\r\n\t\t\"x\": {}\r\n\t}\r\n}\r\n")
            << false << QByteArrayList{"// head\r\n", "\t\t\"x\": {}"};
        // No line breaks inside the object, and a comment after its end that must stay there.
        QTest::newRow("one line") << QByteArray("{\"theme\": \"x\"} // the end\n") << false
                                  << QByteArrayList{"// the end"};
        // The slashes and the star belong to strings here. A reader that took them for comments
        // would lose the rest of the line.
        QTest::newRow("comment marks inside strings")
            << QByteArray("{\n  \"url\": \"http://x//y\", \"glob\": \"/* no */\",\n}\n") << false
            << QByteArrayList{"\"http://x//y\"", "\"/* no */\""};
        QTest::newRow("empty servers") << QByteArray("{\n  \"context_servers\": {} // none yet\n}\n") << false
                                       << QByteArrayList{"// none yet"};
        QTest::newRow("an indented brace") << QByteArray("\t{\n\t}\n") << false << QByteArrayList{"\t{\n"};
    }
    void zedKeepsCommentsAndLayout()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, hadEntry);
        QFETCH(QByteArrayList, kept);
        ProgramFolder prog;
        QTemporaryDir dir;
        const QString path = dir.filePath(".config/zed/settings.json");
        QVERIFY(writeFile(path, content));
        const PeerRead before = jsoncParser(path);
        QVERIFY2(before.ok, qPrintable(before.error));
        QCOMPARE(int(checkIntegration(path, ClientFormat::JsonZed).status),
                 int(hadEntry ? IntegrationStatus::PointsElsewhere : IntegrationStatus::NotInstalled));

        const InstallResult in = installToFile(path, ClientFormat::JsonZed);
        QVERIFY2(in.ok, qPrintable(in.error));
        QCOMPARE(in.replaced, hadEntry);
        // The backup holds the bytes from before the edit, not a copy formatted anew.
        QCOMPARE(readFile(in.backupPath), content);
        const QByteArray written = readFile(path);
        const PeerRead after = jsoncParser(path);
        QVERIFY2(after.ok, qPrintable(after.error + "\n" + QString::fromUtf8(written)));
        QCOMPARE(after.doc["context_servers"]["tessary"].toObject(), ourEntry(ClientFormat::JsonZed, prog.sidecar));
        // A second look at the values, by a parser that knows comments. The byte comparison below
        // covers only the rows without an old entry.
        QCOMPARE(withoutEntry(after.doc, "context_servers", {"tessary"}),
                 withoutEntry(before.doc, "context_servers", {"tessary"}));
        for (const QByteArray& k : kept)
            QVERIFY2(written.contains(k), written.constData());
        if (!hadEntry) {
            // Nothing but an insertion: the old text is the new one's start
            // and end around it.
            qsizetype p = 0;
            // Finds how much of the old text still starts the new one. With AC before and ABC
            // after, p stops at 1, and the new text must end in the remaining C. A change anywhere
            // outside the insertion breaks one half or the other.
            while (p < content.size() && content[p] == written[p])
                ++p;
            QVERIFY2(written.endsWith(content.mid(p)), written.constData());
        }
        // Written in the file's own indent and line ends, an empty list as "[]".
        QVERIFY2(written.contains("\"args\": []"), written.constData());
        const bool crlf = content.contains("\r\n");
        // In a CRLF file each line feed belongs to a CRLF pair, so both counts are equal. In an LF
        // file the first count is 0 and the second is not, so the comparison gives false, just as
        // crlf does. This needs at least one line break in every row, which they have.
        QCOMPARE(written.count("\r\n") == written.count('\n'), crlf);
        const IntegrationCheck check = checkIntegration(path, ClientFormat::JsonZed);
        QCOMPARE(int(check.status), int(IntegrationStatus::Installed));
        // A second write finds our entry in place and changes nothing.
        QVERIFY(installToFile(path, ClientFormat::JsonZed).ok);
        QCOMPARE(readFile(path), written);

        const InstallResult rm = removeFromFile(path, ClientFormat::JsonZed);
        QVERIFY2(rm.ok, qPrintable(rm.error));
        const PeerRead removed = jsoncParser(path);
        QVERIFY2(removed.ok, qPrintable(removed.error));
        QVERIFY(removed.doc["context_servers"].isObject());
        QCOMPARE(withoutEntry(removed.doc, "context_servers", {"tessary"}),
                 withoutEntry(before.doc, "context_servers", {"tessary"}));
        // Where the servers object held others before, the file is back byte
        // for byte (an emptied one keeps the line break it got).
        if (!hadEntry && !before.doc["context_servers"].toObject().isEmpty())
            QCOMPARE(readFile(path), content);
        // The comments must survive the removal as well, also in the rows where the file does not
        // come back byte for byte.
        for (const QByteArray& k : kept)
            QVERIFY2(readFile(path).contains(k), readFile(path).constData());
    }

    // A file that is no JSON with comments is still refused, and left as it was.
    void zedRefusesBrokenFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The comment runs to the end of the text and swallows the closing brace with it.
        QTest::newRow("unterminated comment") << QByteArray("{\n  \"a\": 1 /* never closed\n}\n");
        // A comment sits where the comma should be. Skipping it must not count as a separator.
        QTest::newRow("missing comma") << QByteArray("{\n  \"a\": 1 // one\n  \"b\": 2\n}\n");
        // Not the same as an empty file, which the matrix accepts as new: this one has content,
        // but no object to put the entry in.
        QTest::newRow("comments only") << QByteArray("// nothing here yet\n");
        QTest::newRow("servers not an object")
            << QByteArray("{\n  // list\n  \"context_servers\": [\"tessary\"],\n}\n");
        // One trailing comma is accepted, a second one is not.
        QTest::newRow("two trailing commas") << QByteArray("{\"a\": 1,,}");
    }
    void zedRefusesBrokenFiles()
    {
        QFETCH(QByteArray, content);
        ProgramFolder prog;
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        const QString pristine = dir.filePath("pristine.json");
        QVERIFY(writeFile(path, content));
        QVERIFY(writeFile(pristine, content));
        // Unreadable and not NotInstalled, so the user learns that the file has a problem before
        // trying to install.
        QCOMPARE(int(checkIntegration(path, ClientFormat::JsonZed).status), int(IntegrationStatus::Unreadable));
        const InstallResult in = installToFile(path, ClientFormat::JsonZed);
        QVERIFY(!in.ok);
        QVERIFY2(in.error.startsWith("原文件 JSON 解析失败："), qPrintable(in.error));
        QVERIFY(sameBytesByCmp(path, pristine));
        // The removal can use the same file, because the comparison just above proves that the
        // install left it alone.
        const InstallResult rm = removeFromFile(path, ClientFormat::JsonZed);
        QVERIFY(!rm.ok);
        QVERIFY(sameBytesByCmp(path, pristine));
    }

    // Installed needs both: the command names this program's sidecar, and the sidecar exists. Any
    // other command in an entry of ours counts as PointsElsewhere, the empty one included.
    void checkStatus_data()
    {
        QTest::addColumn<QString>("command");  // @S@ is the sidecar
        QTest::addColumn<bool>("sidecarThere");
        QTest::addColumn<int>("status");
        QTest::newRow("this sidecar") << "@S@" << true << int(IntegrationStatus::Installed);
        // The paths are compared in cleaned form, so a doubled slash still means the same file.
        QTest::newRow("doubled separators") << "@D@" << true << int(IntegrationStatus::Installed);
        // Letter case counts, since the two names may be two different files.
        QTest::newRow("other letter case") << "@U@" << true << int(IntegrationStatus::PointsElsewhere);
        QTest::newRow("sidecar gone") << "@S@" << false << int(IntegrationStatus::PointsElsewhere);
        QTest::newRow("other program") << "/bin/sh" << true << int(IntegrationStatus::PointsElsewhere);
        QTest::newRow("empty") << "" << true << int(IntegrationStatus::PointsElsewhere);
    }
    void checkStatus()
    {
        QFETCH(QString, command);
        QFETCH(bool, sidecarThere);
        QFETCH(int, status);
        ProgramFolder prog;
        QString c = command;
        c.replace("@S@", prog.sidecar);
        // Works on a copy of the path: replace() changes the string it is called on, and
        // prog.sidecar is needed as it is.
        c.replace("@D@", QString(prog.sidecar).replace("/tessary-mcp", "//tessary-mcp"));
        c.replace("@U@", QString(prog.sidecar).replace("/tessary-mcp", "/TESSARY-MCP"));
        if (!sidecarThere)
            QVERIFY(QFile::remove(prog.sidecar));
        QTemporaryDir dir;
        const QString path = dir.filePath("c.json");
        const QJsonObject root{{"mcpServers", QJsonObject{{"tessary", QJsonObject{{"command", c}}}}}};
        QVERIFY(writeFile(path, QJsonDocument(root).toJson()));
        const IntegrationCheck check = checkIntegration(path, ClientFormat::JsonMcpServers);
        QCOMPARE(int(check.status), status);
        // The command is reported as it stands in the file, with the doubled slash and the other
        // letter case, and not in the form used for comparing.
        QCOMPARE(check.command, c);
    }

    // The sibling is the entry under the other of our two names: tessary for a developer build,
    // tessary-dev for an installed program. An install clears it away when its command is empty or
    // names a file that is gone.
    void staleSiblings_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("sibling");
        QTest::addColumn<QString>("siblingCommand");
        QTest::addColumn<int>("staleRemoved");
        QTest::newRow("developer build, production entry gone") << "src/build" << "tessary" << "/nowhere/tessary-mcp" << 1;
        // The file /bin/sh exists, so the entry stays, although it is no sidecar. Only the
        // existence of the program is asked.
        QTest::newRow("developer build, production entry there") << "src/build" << "tessary" << "/bin/sh" << 0;
        QTest::newRow("developer build, production entry empty") << "src/build" << "tessary" << "" << 1;
        QTest::newRow("production, developer entry gone") << "opt/t" << "tessary-dev" << "/gone/tessary-mcp" << 1;
    }
    void staleSiblings()
    {
        QFETCH(QString, sub);
        QFETCH(QString, sibling);
        QFETCH(QString, siblingCommand);
        QFETCH(int, staleRemoved);
        // The folder alone picks the name to install: src/build gives tessary-dev and opt/t gives
        // tessary.
        ProgramFolder prog(sub);
        QTemporaryDir dir;
        const QString path = dir.filePath("c.json");
        for (int f = 0; f < 3; ++f) {
            const auto fmt = ClientFormat(f);
            QJsonObject entry = ourEntry(fmt, siblingCommand);
            // The foreign entry also points to a program that is gone. It must stay nonetheless,
            // because the name decides whose entry it is.
            const QJsonObject root{{jsonTopKey(fmt), QJsonObject{{sibling, entry}, {"foreign", QJsonObject{{"command", "/gone"}}}}}};
            QVERIFY(writeFile(path, QJsonDocument(root).toJson()));
            const InstallResult r = installToFile(path, fmt);
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(r.staleRemoved, staleRemoved);
            // The file was written without comments, so even the Zed one must still be plain JSON
            // after the edit.
            const PeerRead after = pythonJson(path);
            QVERIFY2(after.ok, qPrintable(after.error));
            const QJsonObject servers = after.doc[jsonTopKey(fmt)].toObject();
            QCOMPARE(servers.contains(sibling), staleRemoved == 0);
            QVERIFY(servers.contains("foreign"));  // not ours: never touched
            QVERIFY(servers.contains(serverEntryName()));
        }
    }

    void modesAndBackups()
    {
        ProgramFolder prog;
        QTemporaryDir dir;
        const QString path = dir.filePath("secret.json");
        QStringList backups;
        // Two installs within one second: the second backup gets "_1". An
        // attempt that crossed a second starts again from the same file, with
        // the backups it made gone.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // A backup left from the attempt before could carry the same second. The first backup
            // would then get a suffix itself, and the name check below would fail.
            for (const QString& old : QDir(dir.path()).entryList({"secret.json.bak.*"}, QDir::Files))
                QVERIFY(QFile::remove(dir.filePath(old)));
            QVERIFY(writeFile(path, R"({"token": "s3cret"})"));
            // Set by hand, because a new file gets its mode from the umask and could be readable
            // by others.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            backups.clear();
            const qint64 start = QDateTime::currentSecsSinceEpoch();
            // Since C++17 the operands of << are evaluated from left to right, so the first
            // install is done before the second begins, and backups[0] is the older one.
            backups << installToFile(path, ClientFormat::JsonMcpServers).backupPath
                    << installToFile(path, ClientFormat::JsonMcpServers).backupPath;
            // The same second before and after both installs means that both backups were named
            // within it.
            if (QDateTime::currentSecsSinceEpoch() == start)
                break;
        }
        // Eight digits, an underscore and six digits, with nothing after them: the first backup of
        // a second has no suffix.
        static const QRegularExpression sName("^secret\\.json\\.bak\\.\\d{8}_\\d{6}$");
        QVERIFY2(sName.match(QFileInfo(backups[0]).fileName()).hasMatch(), qPrintable(backups[0]));
        QCOMPARE(backups[1], backups[0] + "_1");
        QByteArray out;
        QCOMPARE(test::runProgram("stat", {"-c", "%a", path, backups[0], backups[1]}, &out), 0);
        // The backups hold the same token as the file, so they must be just as closed to others as
        // the file itself.
        QCOMPARE(out, QByteArray("600\n600\n600\n"));
        QCOMPARE(readFile(backups[0]), QByteArray(R"({"token": "s3cret"})"));
        // The second backup is of the file the first install wrote.
        QCOMPARE(readFile(backups[1]).contains("tessary-mcp"), true);
    }

    void symbolicLinks()
    {
        ProgramFolder prog;
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("real")));
        const QString target = dir.filePath("real/settings.json");
        const QString link = dir.filePath("settings.json");
        QVERIFY(writeFile(target, R"({"theme": "dark"})"));
        // Mode 640 differs from what a new file usually gets, so a mode that was not carried over
        // shows up below.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::link("real/settings.json", link));

        const InstallResult r = installToFile(link, ClientFormat::JsonZed);
        QVERIFY2(r.ok, qPrintable(r.error));
        // Renaming a new file over the link would put a plain file in its place and leave the
        // target old. The write has to go to the target, with the link and the target's mode kept.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(test::fileMode(target), 0640);
        // The backup has to be a file with its own content. A copied link would show the new
        // content after the install and save nothing.
        QVERIFY(!QFileInfo(r.backupPath).isSymLink());
        QCOMPARE(readFile(r.backupPath), QByteArray(R"({"theme": "dark"})"));
        const PeerRead after = pythonJson(target);
        QVERIFY2(after.ok, qPrintable(after.error));
        QCOMPARE(after.doc["theme"].toString(), QStringLiteral("dark"));
        QVERIFY(after.doc["context_servers"]["tessary"].isObject());

        QVERIFY(removeFromFile(link, ClientFormat::JsonZed).ok);
        // The removal has to follow the link in the same way as the install.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(!pythonJson(target).doc["context_servers"].toObject().contains("tessary"));

        // A link whose target does not exist yet: the target is created.
        const QString dangling = dir.filePath("dangling.json");
        QVERIFY(QFile::link(dir.filePath("real/new.json"), dangling));
        QVERIFY(installToFile(dangling, ClientFormat::JsonMcpServers).ok);
        QVERIFY(QFileInfo(dangling).isSymLink());
        QVERIFY(pythonJson(dir.filePath("real/new.json")).doc["mcpServers"]["tessary"].isObject());
    }

    // A write that cannot finish (here the file-size limit stands in for a
    // full disk) leaves the original whole and no stray temporary file.
    void interruptedWriteKeepsTheOriginal()
    {
        ProgramFolder prog;
        QTemporaryDir dir;
        const QString path = dir.filePath("c.json");
        // These 8 bytes stay below the limit of 40 set further down, so the backup can be written.
        // The new content, with a full sidecar path in it, cannot.
        const QByteArray original = R"({"a": 1})";
        QVERIFY(writeFile(path, original));
        // Going over the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write call fails with an error instead, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // one again afterwards.
        small.rlim_cur = 40;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const InstallResult r = installToFile(path, ClientFormat::JsonMcpServers);
        // Lifted before any other check, since a failing one returns at once and the later tests
        // could then write no more than 40 bytes to a file.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
        QVERIFY2(!r.ok, readFile(path).constData());
        QVERIFY2(r.error.startsWith("无法写入："), qPrintable(r.error));
        QCOMPARE(readFile(path), original);
        QStringList left = QDir(dir.path()).entryList(QDir::Files);
        // The client file and its backup are expected. Anything else in the list would be a
        // leftover of the broken write.
        left.removeAll("c.json");
        left.removeAll(QFileInfo(r.backupPath).fileName());
        QCOMPARE(left, QStringList());
    }

    void numberTest_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("lost");
        // The largest and the smallest signed 64-bit integer, and a double still within range. One
        // step beyond either integer is the subject of the next two rows.
        QTest::newRow("fits") << QByteArray(R"({"a": [9223372036854775807, -9223372036854775808, 1.5e308]})") << "";
        QTest::newRow("too big") << QByteArray(R"({"a": 9223372036854775808})") << "9223372036854775808";
        QTest::newRow("too small") << QByteArray(R"([-9223372036854775809])") << "-9223372036854775809";
        QTest::newRow("long integer as Qt writes it") << QByteArray(R"({"a": 10000000000000040000})") << "";
        // Doubles of this size are 2048 apart, so 10000000000000040001 and 10000000000000040000
        // fall on the same one. Qt writes that double as the latter, so the row above keeps its
        // digits and this one would lose its last.
        QTest::newRow("long integer Qt would round")
            << QByteArray(R"({"a": 10000000000000040001})") << "10000000000000040001";
        // The escaped quote does not end the string. A scan that stopped there would take 1e999
        // for a number and report it.
        QTest::newRow("in a string") << QByteArray("{\"a\": \"99999999999999999999999 \\\" 1e999\"}") << "";
        QTest::newRow("in a key") << QByteArray(R"({"99999999999999999999999": 1})") << "";
        // The number is reported as written, with its capital E and plus sign, so that the user
        // can find it in the file.
        QTest::newRow("overflowing double") << QByteArray(R"({"a": -1E+999})") << "-1E+999";
    }
    void numberTest()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, lost);
        QString first;
        QCOMPARE(jsonNumbersSurvive(json, &first), lost.isEmpty());
        // When all numbers survive, first stays as it was. A null QString compares equal to the
        // empty one in the column.
        QCOMPARE(first, lost);
    }

    // A name or a value of the user's that begins with U+FEFF (Qt's reader
    // drops it there, and sorted the name by what it dropped) is written back
    // as it was, and a second write changes nothing.
    void leadingByteOrderMarksStay_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("mcpServers") << int(ClientFormat::JsonMcpServers);
        QTest::newRow("Zed") << int(ClientFormat::JsonZed);
        QTest::newRow("OpenCode") << int(ClientFormat::JsonOpenCode);
    }
    void leadingByteOrderMarksStay()
    {
        QFETCH(int, format);
        const auto fmt = ClientFormat(format);
        ProgramFolder prog;
        QTemporaryDir dir;
        const QString path = dir.path() + "/client.json";
        // The three bytes of U+FEFF in UTF-8.
        const QByteArray bom("\xEF\xBB\xBF");
        // The file itself starts with the brace. The marks stand only inside strings: before a
        // name, before a value, as a whole name and as a whole array element.
        QVERIFY(writeFile(path, "{\"a\": 1, \"" + bom + "name\": \"" + bom + "value\", \"" + bom + "\": [\"" + bom + "\"]}\n"));
        QVERIFY(installToFile(path, fmt).ok);
        const QByteArray written = readFile(path);
        for (const QByteArray& kept : {"\"" + bom + "name\"", "\"" + bom + "value\"", "\"" + bom + "\""})
            QVERIFY2(written.contains(kept), written.constData());
        // The search for a mark alone between quotes matches both the name and the array element,
        // so it would not notice the loss of one. The count does: one each for name, value, whole
        // name and element makes 4.
        QCOMPARE(written.count(bom), 4);
        QVERIFY(installToFile(path, fmt).ok);
        // Had the first write sorted the names by another text than the second one reads, the
        // members would change places here.
        QCOMPARE(readFile(path), written);
        QCOMPARE(checkIntegration(path, fmt).status, IntegrationStatus::Installed);
    }
};

TESSARY_TEST_MAIN(TestMcpSetupJson)
#include "tst_mcpsetupjson.moc"
