// Codex's config.toml: install, check and remove of our table on a matrix of
// files, the exact text written (every line outside our table byte for
// byte), each written file read back by Python's tomllib and npm smol-toml,
// refusals that leave the file as it was, and the check's reading of the
// command.

#include "tests/mcp/setup/mcpsetuptest.h"

#include <QJsonArray>

using namespace tessary;
using namespace tessary::mcpsetup;
using namespace mcpsetuptest;

namespace {


// Expands the @OURS@ marker used in the matrix rows. The text is a by-value copy, so the row's own
// data is untouched. The join puts no line end after the last line of our table, which is why each
// row writes its own after the marker, "\r\n" in the CRLF row.
QByteArray withOurs(QByteArray text, const QString& eol)
{
    return text.replace("@OURS@", codexOurSectionLines().join(eol).toUtf8());
}

// The document both parsers agree on, without our entry.
QJsonValue othersOf(const QJsonValue& doc)
{
    // Applied to the document both before and after an install, since the earlier text may already
    // hold an old entry of ours that legitimately changes.
    return withoutEntry(doc, QStringLiteral("mcp_servers"), {serverEntryName()});
}

}  // namespace

// Qt Test pairs each slot with the `_data` function of the same name and runs it once per row.
// Every run builds its own temporary folder, so rows don't depend on each other or on their order.
class TestMcpSetupToml : public QObject
{
    Q_OBJECT

private slots:
    // Runs before all other slots, so a value inherited from the shell that starts the tests can't
    // reach the results.
    void initTestCase() { qunsetenv("TESSARY_DEV"); }

    // One row describes a whole life cycle: the file as found, its text after install, then its
    // text after remove. An install puts our table at the end even when it stood elsewhere before,
    // so `afterRemove` can differ from `before`.
    void matrix_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("afterInstall");  // empty: install refused
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("installError");
        QTest::addColumn<QByteArray>("afterRemove");   // of the installed file
        // Status reported on the untouched file; in refusal rows it also decides whether remove is
        // expected to succeed.
        QTest::addColumn<int>("checkBefore");

        const int notInstalled = int(IntegrationStatus::NotInstalled);
        const int elsewhere = int(IntegrationStatus::PointsElsewhere);
        const int unreadable = int(IntegrationStatus::Unreadable);

        // Remove doesn't delete a file that install created: the expected text is empty, but the
        // file has to exist for the comparison.
        QTest::newRow("missing") << kMissing << QByteArray("@OURS@\n") << false << "" << QByteArray() << notInstalled;
        QTest::newRow("empty") << QByteArray() << QByteArray("@OURS@\n") << false << "" << QByteArray() << notInstalled;
        {
            // Install adds one blank line ahead of our table. Remove takes that separator away
            // again, so the text returns to exactly `b`.
            const QByteArray b = "model = \"o3\"\n\n[mcp_servers.other]\ncommand = \"node\"\nargs = [\"x.js\"]\n";
            QTest::newRow("other tables") << b << b + "\n@OURS@\n" << false << "" << b << notInstalled;
        }
        // The blank line and comment below our table belong to the header that follows them, so
        // they survive when our table is cut out and written anew at the end.
        QTest::newRow("ours in the middle, comment before the next header")
            << QByteArray("# top\n[mcp_servers.tessary]\ncommand = \"/old/tessary-mcp\"\nargs = []\n\n# about other\n[other]\nkey = 1\n")
            << QByteArray("# top\n\n# about other\n[other]\nkey = 1\n\n@OURS@\n") << true << ""
            << QByteArray("# top\n\n# about other\n[other]\nkey = 1\n") << elsewhere;
        {
            // Only CRLF may appear in the result, both in the separator and inside our table.
            const QByteArray b = "a = 1\r\n[mcp_servers.x]\r\ncommand = \"y\"\r\n";
            QTest::newRow("CRLF") << b << b + "\r\n@OURS@\r\n" << false << "" << b << notInstalled;
        }
        // The existing blank lines are reduced to the single separator, and remove doesn't bring
        // them back: three line ends after 'v' become one.
        QTest::newRow("two blank lines at the end")
            << QByteArray("[t]\nk = 'v'\n\n\n") << QByteArray("[t]\nk = 'v'\n\n@OURS@\n") << false << ""
            << QByteArray("[t]\nk = 'v'\n") << notInstalled;
        // A line starting with "[" is a header only outside an open value. Taking `[ "x" ],` for
        // one would end our table too early and leave the tail of its array behind as broken text.
        QTest::newRow("arrays whose lines begin with [")
            << QByteArray("[mcp_servers.tessary]\ncommand = \"/old\"\nargs = [\n  [\"nested\"],\n[ \"x\" ],\n]\n[keep]\nlist = [\n[1, 2],\n]\n")
            << QByteArray("[keep]\nlist = [\n[1, 2],\n]\n\n@OURS@\n") << true << ""
            << QByteArray("[keep]\nlist = [\n[1, 2],\n]\n") << elsewhere;
        {
            // Our header inside a string is plain text, so nothing is replaced and the check finds
            // no install. The last value ends in five quotes: two belong to the content and three
            // close the string.
            const QByteArray b = "[notes]\ntext = \"\"\"\n[mcp_servers.tessary]\ncommand = \"fake\"\n\"\"\"\nlit = '''\n[x]\n'''\n"
                                 "quotes = \"\"\"a \"\" b\"\"\"\"\"\n";
            QTest::newRow("header lines inside multi-line strings") << b << b + "\n@OURS@\n" << false << "" << b << notInstalled;
        }
        {
            // The "[x]" in the comment mustn't count towards the nesting depth, or the array would
            // seem to stay open past its closing bracket.
            const QByteArray b = "[t]\ninline = { a = [1, { b = \"[c]\" }], d = 'x' }\nmulti = [ # comment [x]\n  1,\n]\n";
            QTest::newRow("inline tables and commented arrays") << b << b + "\n@OURS@\n" << false << "" << b << notInstalled;
        }
        // Tables below ours go with it. A leftover env table would otherwise still be merged into
        // the entry that install writes.
        QTest::newRow("hand-written sub-table of ours")
            << QByteArray("[mcp_servers.tessary]\ncommand = \"/old\"\n[mcp_servers.tessary.env]\nX = \"1\"\n[other]\na = 1\n")
            << QByteArray("[other]\na = 1\n\n@OURS@\n") << true << "" << QByteArray("[other]\na = 1\n") << elsewhere;
        {
            // The name must match as a whole key part; a mere prefix match would take this table
            // for ours.
            const QByteArray b = "[mcp_servers.tessary-dev]\ncommand = \"/dev/tessary-mcp\"\n";
            QTest::newRow("the developer entry stays") << b << b + "\n@OURS@\n" << false << "" << b << notInstalled;
        }
        // TOML allows quotes around key parts and spaces around the dots, so headers have to be
        // compared by their parsed path and not by their text.
        QTest::newRow("quoted header with spaces")
            << QByteArray("[ \"mcp_servers\" . 'tessary' ]\ncommand = \"/old\"\n[z]\n")
            << QByteArray("[z]\n\n@OURS@\n") << true << "" << QByteArray("[z]\n") << elsewhere;
        // The missing line break is added before our table and stays after remove.
        QTest::newRow("no final line break") << QByteArray("a = 1") << QByteArray("a = 1\n\n@OURS@\n") << false << ""
                                             << QByteArray("a = 1\n") << notInstalled;
        {
            // Install has to accept every one of these forms, because a value it can't scan makes
            // it refuse the whole file.
            const QByteArray b = "when = 1979-05-27 07:32:00\nnum = +1_000.5e-3\nhex = 0xDEAD_beef\n[t]\ns = 'C:\\path'\n"
                                 "e = \"tab\\there \\\"q\\\" \\u00e9\"\n\"quoted key\" = true\nsite.\"google.com\" = 1\n";
            QTest::newRow("dates, numbers and keys of every kind") << b << b + "\n@OURS@\n" << false << "" << b << notInstalled;
        }
        // With no later header to own it, the trailing note counts as part of our table and is
        // dropped with it, unlike the comment in the "ours in the middle" row.
        QTest::newRow("ours last with a trailing comment")
            << QByteArray("[other] # c\nx = 1\n[mcp_servers.tessary] # ours\ncommand = \"/old\"\n\n# trailing note\n")
            << QByteArray("[other] # c\nx = 1\n\n@OURS@\n") << true << "" << QByteArray("[other] # c\nx = 1\n") << elsewhere;
        {
            // Dotted keys for another server don't stand in the way: TOML still permits a new
            // [mcp_servers.tessary] header beside them.
            const QByteArray b = "mcp_servers.other.command = \"o\"\nmcp_servers.other.args = []\n";
            QTest::newRow("other servers as dotted keys") << b << b + "\n@OURS@\n" << false << "" << b << notInstalled;
        }

        // Refusals: the file stays byte for byte.
        QTest::newRow("ours as an inline table") << QByteArray("[mcp_servers]\ntessary = { command = \"/x\" }\n")
                                                 << QByteArray() << false << "原文件已用其他形式" << QByteArray() << notInstalled;
        // Appending our table here would define the same key twice. The check reports not
        // installed because it recognises our entry only as a table with its own header.
        QTest::newRow("ours as dotted keys") << QByteArray("mcp_servers.tessary.command = \"/x\"\n") << QByteArray()
                                             << false << "原文件已用其他形式" << QByteArray() << notInstalled;
        QTest::newRow("ours as dotted keys under [mcp_servers]")
            << QByteArray("[mcp_servers]\ntessary.args = []\n") << QByteArray() << false << "原文件已用其他形式"
            << QByteArray() << notInstalled;
        // TOML closes an inline table at its brace, so no later header may add a server to it.
        QTest::newRow("servers as one inline table") << QByteArray("mcp_servers = { other = { command = \"o\" } }\n")
                                                     << QByteArray() << false << "原文件已用其他形式" << QByteArray()
                                                     << notInstalled;
        // After an array header, [mcp_servers.tessary] would belong to the last array element and
        // not to a top-level table.
        QTest::newRow("servers as a table array") << QByteArray("[[mcp_servers]]\nname = \"x\"\n") << QByteArray()
                                                  << false << "原文件已用其他形式" << QByteArray() << notInstalled;
        // With the string still open at the end of the file, the header below can't be told from
        // text, so the check says unreadable instead of trusting it.
        QTest::newRow("unterminated multi-line string")
            << QByteArray("a = \"\"\"\nnever closed\n[mcp_servers.tessary]\ncommand = \"x\"\n") << QByteArray() << false
            << "原文件 TOML 无法可靠解析" << QByteArray() << unreadable;
        QTest::newRow("unterminated array") << QByteArray("a = [\n1,\n[mcp_servers.tessary]\n") << QByteArray() << false
                                            << "原文件 TOML 无法可靠解析" << QByteArray() << unreadable;
        // A backslash continues a line only in multi-line strings, so this one is unterminated and
        // the next line must not be read as its continuation.
        QTest::newRow("one-line string ending in a backslash")
            << QByteArray("a = \"x\\\n[mcp_servers.tessary]\ncommand = \"y\"\n") << QByteArray() << false
            << "原文件 TOML 无法可靠解析" << QByteArray() << unreadable;
        QTest::newRow("not TOML") << QByteArray("this is not = = toml\n") << QByteArray() << false
                                  << "原文件 TOML 无法可靠解析" << QByteArray() << unreadable;
        QTest::newRow("invalid UTF-8") << QByteArray("a = \"\xff\xfe\"\n") << QByteArray() << false
                                       << "原文件不是有效的 UTF-8 文本" << QByteArray() << unreadable;
    }

    // Takes one row through check, install, check, remove and a second remove. Refused rows stop
    // early, after showing that remove leaves the file alone too.
    void matrix()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, afterInstall);
        QFETCH(bool, replaced);
        QFETCH(QString, installError);
        QFETCH(QByteArray, afterRemove);
        QFETCH(int, checkBefore);
        ProgramFolder prog;
        QTemporaryDir dir;
        // In the "missing" row the .codex folder doesn't exist either, so install has to create
        // it.
        const QString path = dir.path() + "/.codex/config.toml";
        const QString pristine = dir.path() + "/pristine.toml";
        const bool missing = before == kMissing;
        const QString eol = before.contains("\r\n") ? "\r\n" : "\n";
        if (!missing) {
            QVERIFY(writeFile(path, before));
            QVERIFY(writeFile(pristine, before));
        }
        QCOMPARE(int(checkIntegration(path, ClientFormat::TomlCodex).status), checkBefore);

        const InstallResult in = installToFile(path, ClientFormat::TomlCodex);
        QCOMPARE(in.path, path);
        QCOMPARE(in.staleRemoved, 0);
        // An empty `afterInstall` marks a refusal. Even then a backup is made and its path is
        // named in the error message.
        if (afterInstall.isEmpty()) {
            QVERIFY(!in.ok);
            QVERIFY2(in.error.startsWith(installError), qPrintable(in.error));
            QVERIFY(sameBytesByCmp(path, pristine));
            QVERIFY(sameBytesByCmp(in.backupPath, pristine));
            QVERIFY2(in.error.contains(in.backupPath), qPrintable(in.error));
            // Remove refuses the same text, or finds nothing of ours.
            const InstallResult rm = removeFromFile(path, ClientFormat::TomlCodex);
            // Finding nothing of ours is a success with `replaced` false; only text that can't be
            // parsed makes remove fail.
            QCOMPARE(rm.ok, checkBefore != int(IntegrationStatus::Unreadable));
            QVERIFY(!rm.replaced);
            QVERIFY(sameBytesByCmp(path, pristine));
            return;
        }
        QVERIFY2(in.ok, qPrintable(in.error));
        QCOMPARE(in.replaced, replaced);
        // A backup is made only when there was content to lose.
        QCOMPARE(in.backupPath.isEmpty(), missing || before.isEmpty());
        if (!in.backupPath.isEmpty())
            QVERIFY(sameBytesByCmp(in.backupPath, pristine));
        QCOMPARE(readFile(path), withOurs(afterInstall, eol));

        // Both real parsers read our entry, and everything else as before.
        const QJsonObject want{{"command", prog.sidecar}, {"args", QJsonArray()}};
        const PeerRead py = pythonToml(path);
        const PeerRead js = smolToml(path);
        // The whole entry is compared, so a key left over from the old table would fail here as
        // well as a wrong command.
        for (const PeerRead& r : {py, js}) {
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(r.doc["mcp_servers"]["tessary"].toObject(), want);
        }
        if (!missing && !before.isEmpty()) {
            const PeerRead pyBefore = pythonToml(pristine);
            const PeerRead jsBefore = smolToml(pristine);
            QVERIFY2(pyBefore.ok, qPrintable(pyBefore.error));
            QVERIFY2(jsBefore.ok, qPrintable(jsBefore.error));
            // Each parser is compared with its own earlier reading, never with the other's, so
            // differences in how they turn dates or numbers into JSON don't matter.
            QCOMPARE(othersOf(py.doc), othersOf(pyBefore.doc));
            QCOMPARE(othersOf(js.doc), othersOf(jsBefore.doc));
        }
        const IntegrationCheck check = checkIntegration(path, ClientFormat::TomlCodex);
        QCOMPARE(int(check.status), int(IntegrationStatus::Installed));
        QCOMPARE(check.command, prog.sidecar);

        const InstallResult rm = removeFromFile(path, ClientFormat::TomlCodex);
        QVERIFY2(rm.ok, qPrintable(rm.error));
        QVERIFY(rm.replaced);
        // By now the file always holds our table, so remove must back it up even in the rows where
        // install had nothing to save.
        QVERIFY(!rm.backupPath.isEmpty());
        const QString expected = dir.path() + "/expected.toml";
        QVERIFY(writeFile(expected, afterRemove));
        QByteArray diff;
        // An exit code of 0 from diff means that the two files are identical.
        QCOMPARE(test::runProgram("diff", {expected, path}, &diff), 0);
        QCOMPARE(int(checkIntegration(path, ClientFormat::TomlCodex).status), int(IntegrationStatus::NotInstalled));
        // Remove again: nothing to do, nothing written.
        const InstallResult again = removeFromFile(path, ClientFormat::TomlCodex);
        QVERIFY(again.ok);
        QVERIFY(!again.replaced);
        QVERIFY(again.backupPath.isEmpty());
    }

    // A program in a build folder gets its own tessary-dev table with TESSARY_DEV set, next to the
    // regular one. `replaced` stays false because the regular entry isn't the one being written,
    // and its command must survive.
    void developerTable()
    {
        ProgramFolder prog(QStringLiteral("src/build/bin"));
        QTemporaryDir dir;
        const QString path = dir.filePath("config.toml");
        QVERIFY(writeFile(path, "[mcp_servers.tessary]\ncommand = \"/opt/tessary/tessary-mcp\"\n"));
        const InstallResult in = installToFile(path, ClientFormat::TomlCodex);
        QVERIFY2(in.ok, qPrintable(in.error));
        QVERIFY(!in.replaced);
        for (const PeerRead& r : {pythonToml(path), smolToml(path)}) {
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(r.doc["mcp_servers"]["tessary"]["command"].toString(), QStringLiteral("/opt/tessary/tessary-mcp"));
            QCOMPARE(r.doc["mcp_servers"]["tessary-dev"].toObject(),
                     (QJsonObject{{"command", prog.sidecar}, {"args", QJsonArray()},
                                  {"env", QJsonObject{{"TESSARY_DEV", "1"}}}}));
        }
    }

    // The marker @S@ is filled in by check() in both the file text and the expected command, as
    // the sidecar's path is known only at run time.
    void check_data()
    {
        QTest::addColumn<QByteArray>("text");  // @S@ is the sidecar
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("command");
        const int installed = int(IntegrationStatus::Installed);
        const int elsewhere = int(IntegrationStatus::PointsElsewhere);
        const int notInstalled = int(IntegrationStatus::NotInstalled);
        QTest::newRow("basic string") << QByteArray("[mcp_servers.tessary]\ncommand = \"@S@\"\n") << installed << "@S@";
        QTest::newRow("literal string") << QByteArray("[mcp_servers.tessary]\ncommand = '@S@'\n") << installed << "@S@";
        QTest::newRow("quoted key") << QByteArray("[mcp_servers.tessary]\n\"command\" = \"@S@\" # ok\n") << installed << "@S@";
        QTest::newRow("comment first") << QByteArray("[mcp_servers.tessary]\n# command = \"/x\"\ncommand = \"@S@\"\n")
                                       << installed << "@S@";
        QTest::newRow("other program") << QByteArray("[mcp_servers.tessary]\ncommand = \"/bin/sh\"\n") << elsewhere << "/bin/sh";
        // The table exists, so this isn't "not installed"; without a usable command string it
        // counts as pointing elsewhere, with an empty command.
        QTest::newRow("no command") << QByteArray("[mcp_servers.tessary]\nargs = []\n") << elsewhere << "";
        QTest::newRow("array command") << QByteArray("[mcp_servers.tessary]\ncommand = [\"x\"]\n") << elsewhere << "";
        // The file holds C:\\dir\tx in double quotes. Decoding gives one backslash before "dir"
        // and a tab before "x".
        QTest::newRow("escapes") << QByteArray("[mcp_servers.tessary]\ncommand = \"C:\\\\dir\\tx\"\n") << elsewhere
                                 << "C:\\dir\tx";
        // Single quotes switch escapes off, so both backslashes reach the result.
        QTest::newRow("literal keeps backslashes") << QByteArray("[mcp_servers.tessary]\ncommand = 'C:\\\\dir'\n")
                                                   << elsewhere << "C:\\\\dir";
        QTest::newRow("only the developer table") << QByteArray("[mcp_servers.tessary-dev]\ncommand = \"@S@\"\n")
                                                  << notInstalled << "";
        QTest::newRow("inline table") << QByteArray("[mcp_servers]\ntessary = { command = \"@S@\" }\n") << notInstalled << "";
        // The sidecar's path appears only inside the note. A line-by-line search would stop there
        // and wrongly report an install.
        QTest::newRow("command inside a multi-line string")
            << QByteArray("[mcp_servers.tessary]\nnote = \"\"\"\ncommand = \"@S@\"\n\"\"\"\ncommand = \"/other\"\n")
            << elsewhere << "/other";
        // A table below ours isn't enough for the check, although tomlSectionIsOurs counts such a
        // table as ours.
        QTest::newRow("sub-table only") << QByteArray("[mcp_servers.tessary.env]\nA = \"1\"\n") << notInstalled << "";
    }
    void check()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, status);
        QFETCH(QString, command);
        ProgramFolder prog;
        QTemporaryDir dir;
        const QString path = dir.filePath("config.toml");
        QVERIFY(writeFile(path, text.replace("@S@", prog.sidecar.toUtf8())));
        const IntegrationCheck c = checkIntegration(path, ClientFormat::TomlCodex);
        QCOMPARE(int(c.status), status);
        QCOMPARE(c.command, QString(command).replace("@S@", prog.sidecar));
    }

    // Tests the parser directly: text before the first header goes to the preamble, and each
    // section keeps its header and the raw lines up to the next one.
    void parseCutsTables()
    {
        const TomlDoc doc = tomlParse("a = 1\r\n[ x . \"y.z\" ]\r\nb = [\r\n[1],\r\n]\r\n[[arr]]\r\n");
        QCOMPARE(doc.eol, QStringLiteral("\r\n"));
        QVERIFY2(doc.error.isEmpty(), qPrintable(doc.error));
        QCOMPARE(doc.preamble, QStringList{"a = 1"});
        QCOMPARE(doc.sections.size(), 2);
        QCOMPARE(doc.sections[0].path, (QStringList{"x", "y.z"}));
        QCOMPARE(doc.sections[0].lines, (QStringList{"[ x . \"y.z\" ]", "b = [", "[1],", "]"}));
        QVERIFY(doc.sections[1].isArray);
        // The empty last line stands for the line end that closes the text. Joining all lines with
        // `eol` therefore gives back the input exactly.
        QCOMPARE(doc.sections[1].lines, (QStringList{"[[arr]]", ""}));
        TomlSection s;
        // Ownership follows from the path and the array flag: deeper paths count, letter case
        // matters, and an array table is never ours.
        s.path = QStringList{"mcp_servers", "tessary", "env"};
        QVERIFY(tomlSectionIsOurs(s, "tessary"));
        QVERIFY(!tomlSectionIsOurs(s, "Tessary"));
        s.isArray = true;
        QVERIFY(!tomlSectionIsOurs(s, "tessary"));
        // Empty text still yields one empty line, just as splitting an empty string does.
        QCOMPARE(tomlParse(QString()).preamble, QStringList{QString()});
    }

    // Covers a config file reached through a symbolic link. Replacing the file at the link's own
    // path would turn the link into a regular file and leave the real target outdated.
    void modeAndLinkKept()
    {
        ProgramFolder prog;
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("dotfiles")));
        const QString target = dir.filePath("dotfiles/config.toml");
        const QString link = dir.filePath("config.toml");
        QVERIFY(writeFile(target, "model = \"x\"\n"));
        // Owner-only access, which both the rewritten file and its backup must keep, so that
        // private settings don't become readable to others.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::link(target, link));
        const InstallResult in = installToFile(link, ClientFormat::TomlCodex);
        QVERIFY2(in.ok, qPrintable(in.error));
        QVERIFY(QFileInfo(link).isSymLink());
        QByteArray out;
        // stat prints one octal mode per path, hence two lines: first the target, then the backup.
        QCOMPARE(test::runProgram("stat", {"-c", "%a", target, in.backupPath}, &out), 0);
        QCOMPARE(out, QByteArray("600\n600\n"));
        // Reads the target and not the link, which proves that the new text went through to the
        // real file.
        QVERIFY(readFile(target).startsWith("model = \"x\"\n\n[mcp_servers.tessary]\n"));
    }
};

TESSARY_TEST_MAIN(TestMcpSetupToml)
#include "tst_mcpsetuptoml.moc"
