// The data actions of the settings page on a temporary home: the ZIP export
// (entries, manifest, missing images, refused entries, a failing target),
// the database copy (consistent under WAL, refused onto itself, an old target
// kept on failure), the reset (every key of the table as its row says, the
// upload secret, the arming, the question before a capacity that trims) and
// the wipe (typed confirmation, every table of the file empty, files removed,
// the save folder untouched, a fresh log file, the language kept).

#include "settings/settingsdata.h"
#include "settings/settingspanel.h"

#include "core/application.h"
#include "core/configmanager.h"
#include "core/logging.h"
#include "history/storagedb.h"
#include "history/storageservice.h"
#include "platform/automationarmer.h"
#include "ui/iconfactory.h"
#include "ui/qsstemplate.h"
#include "workflow/workflowstore.h"
#include "tests/settings/settingstest.h"
#include "tests/support/apptest.h"
#include "tests/support/testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QComboBox>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tessary;

namespace {

using settingstest::clearShots;
using settingstest::db;
using settingstest::fileValue;
using settingstest::named;

// Gives -1 when the query fails, so a missing table can't pass for an empty one. The table name
// goes into the text as it is, because SQL can't bind an identifier.
int rows(const QString& table)
{
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// The key table as the reset test walks it.
struct ResetCase {
    ConfigManager::Key key;
    config::Kind kind;
    // Only public rows are set and read through setValueOf and valueOf in the reset test; the
    // others are checked by their name in the lists.
    bool isPublic;
    const char* name;
    // The default in the text form of the settings file; otherValue starts from it and the reset
    // test feeds it back through the setter.
    const char* def;
    config::Rule rule;
    config::Reset reset;
};

const QList<ResetCase>& resetCases()
{
    using namespace tessary::config;
    // The macro is expanded once for each row of the configuration's key table, so a key added
    // there joins the reset test without a change here. Its parameters must match the table's
    // columns in number and order.
    static const QList<ResetCase> cases = {
#define TX_CASE(kind, api, getter, Setter, key, def, initial, rule, write, sig, reset) \
    {ConfigManager::Key::Setter, Kind::kind, QLatin1String(#api) == QLatin1String("Public"), key, def, rule, Reset::reset},
        TESSARY_CONFIG_KEYS(TX_CASE)
#undef TX_CASE
    };
    return cases;
}

// A valid value of the row other than its default, in the file's text form.
QString otherValue(const ResetCase& row)
{
    const QString def = QString::fromUtf8(row.def);
    using config::Kind;
    using config::Rule;
    switch (row.kind) {
    case Kind::Bool:
        return def == QLatin1String("true") ? QStringLiteral("false") : QStringLiteral("true");
    case Kind::Int:
    case Kind::Int64:
        // The bounds themselves are valid under both rules, so one of them is used. With lo 1 and
        // hi 100, a default of 90 gives 1, and a default of 1 gives 100.
        if (row.rule.op == Rule::Clamp || row.rule.op == Rule::RangeOrZero)
            return QString::number(def.toLongLong() == row.rule.lo ? row.rule.hi : row.rule.lo);
        // Without bounds to respect, any other number will do: a default of 0 becomes 7.
        return QString::number(def.toLongLong() + 7);
    case Kind::Color:
        return QStringLiteral("#123456");
    case Kind::Keys:
        return QStringLiteral("Ctrl+Shift+F12");
    case Kind::Text:
        if (row.rule.op == Rule::OneOf) {
            // The fallback is skipped along with the default, so the chosen value can't be
            // mistaken for one the rule put in its place.
            for (const QString& v : QString::fromLatin1(row.rule.values).split(QLatin1Char('|')))
                if (v != def && v != QLatin1String(row.rule.fallback))
                    return v;
        }
        return def + QStringLiteral("-other");
    }
    return def;
}

// A shot row whose file is `path` (may be empty or missing).
qint64 addShot(const QString& filename, const QString& path, bool favourite, const QString& ocr = {})
{
    // Writes the row straight into the table, with no picture saved and the size columns fixed, so
    // a test decides by itself which files exist. Returns the new id, or -1 after logging the
    // error.
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, created_at, "
                             "pinned, ocr_text) VALUES(?, ?, 4, 3, 10, 'png', '', ?, ?, ?)"));
    // Values are bound by position, so these calls must keep the order of the question marks:
    // filename, path, created_at, pinned, ocr_text.
    q.addBindValue(filename);
    // A null text binds as NULL; the column wants an empty one.
    q.addBindValue(path.isNull() ? QStringLiteral("") : path);
    q.addBindValue(QDateTime::currentDateTime());
    q.addBindValue(favourite ? 1 : 0);
    q.addBindValue(ocr.isNull() ? QStringLiteral("") : ocr);
    if (!q.exec()) {
        qWarning() << q.lastError().text();
        return -1;
    }
    return q.lastInsertId().toLongLong();
}

// Creates the folder as needed and writes a picture of 4 by 3 pixels, the size addShot records. A
// failed save marks the test as failed but returns only from this helper.
void writePng(const QString& path, const QColor& color)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(color);
    QVERIFY(img.save(path, "PNG"));
}

// Empty when the file can't be opened. No SHA-256 is empty, so a file that has vanished differs
// from the hash taken of it earlier.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The entries of an archive through Python's zipfile, which checks CRCs.
QStringList zipEntries(const QString& archive, bool* ok)
{
    QProcess p;
    // The script prints OK or BAD on its first line and then one name per line. testzip() returns
    // the first damaged entry, or None when all of them read back correctly.
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nbad=z.testzip()\n"
                            "print('BAD' if bad else 'OK')\nfor n in z.namelist(): print(n)"),
             archive});
    p.waitForFinished(test::scaledMs(60000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    *ok = p.exitCode() == 0 && !lines.isEmpty() && lines.first() == QLatin1String("OK");
    // The status line is dropped. When Python fails and prints nothing, the list is empty and *ok
    // is false.
    return lines.mid(1);
}

QByteArray zipMember(const QString& archive, const QString& name)
{
    QProcess p;
    // Writes through sys.stdout.buffer, so the bytes of a picture arrive without any text
    // conversion. A member that isn't there gives an empty result.
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile\nsys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
             archive, name});
    p.waitForFinished(test::scaledMs(60000));
    return p.readAllStandardOutput();
}

// Plays the user for one test: it holds the answers the dialogs give and records what they were
// asked and told.
struct Answers {
    bool confirm = true;
    // Answers to the questions in order, before `confirm` takes over.
    QList<bool> confirmOrder;
    QStringList asked;  // the questions' texts
    // Left empty, it stands for a cancelled file dialog.
    QString saveFile;
    // No value stands for a cancelled dialog, which is different from confirming an empty text.
    std::optional<QString> text;
    QStringList informed;  // "title|text|failure"
    // The paths the export asked to show in the file manager.
    QStringList revealed;
    int confirms = 0;
};

// The callbacks keep the pointer, so *a must stay at its address until other dialogs are
// installed. Replacing the contents in place, as init() does, is fine.
void installAnswers(Answers* a)
{
    SettingsData::Dialogs d;
    d.confirm = [a](QWidget*, const QString&, const QString& text, const QString&) {
        ++a->confirms;
        a->asked << text;
        // Answers listed in confirmOrder are used up one by one; after the last of them each
        // question gets the value of confirm.
        return a->confirmOrder.isEmpty() ? a->confirm : a->confirmOrder.takeFirst();
    };
    d.saveFile = [a](QWidget*, const QString&, const QString&, const QString&) { return a->saveFile; };
    d.askText = [a](QWidget*, const QString&, const QString&) { return a->text; };
    d.inform = [a](QWidget*, const QString& title, const QString& text, bool failure) {
        // One string holds the whole report, for example "Tessary · 导出|历史里还没有任何记录|0", where the
        // final 1 or 0 tells a failure from a plain notice.
        a->informed << title + QLatin1Char('|') + text + QLatin1Char('|') + (failure ? QLatin1String("1") : QLatin1String("0"));
    };
    d.reveal = [a](const QString& path) { a->revealed << path; };
    SettingsData::setDialogsForTests(d);
}

}  // namespace

// One application, one store and one output folder serve all cases. init() clears only the answers
// and the shots table, so settings and files carry over: a case that changes a setting puts it
// back, and each case uses file names of its own in m_out.
class TestSettingsData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(test::startApplication(m_app, m_argc, m_argv));
        // The wipe tests save a workflow and expect its table to be emptied, so this store must be
        // ready as well.
        QVERIFY(WorkflowStore::instance().initialize());
        QVERIFY(m_out.isValid());
        // For a look with the archive tools afterwards.
        if (qEnvironmentVariableIsSet("TESSARY_KEEP_EXPORTS")) {
            m_out.setAutoRemove(false);
            qInfo("exports kept in %s", qPrintable(m_out.path()));
        }
    }

    void init()
    {
        // Assigned in place, so the pointer held by the dialog callbacks stays valid.
        m_answers = Answers();
        installAnswers(&m_answers);
        clearShots();
    }

    // Removes the callbacks that point into m_answers before the test object, and m_answers with
    // it, goes away.
    void cleanupTestCase() { SettingsData::setDialogsForTests({}); }

    // ZIP export -------------------------------------------------------------

    void zipExportsEveryRecord()
    {
        // The four records cover the places a picture can come from: a.png has its saved file,
        // b.png only the internal copy, c.png neither, and d.png a saved file without read
        // permission.
        const QString save = m_out.filePath(QStringLiteral("save"));
        writePng(save + QStringLiteral("/a.png"), Qt::red);
        addShot(QStringLiteral("a.png"), save + QStringLiteral("/a.png"), true, QStringLiteral("Hallo Welt"));
        // Saved file gone, internal copy still there.
        writePng(StorageService::internalCopyPath(QStringLiteral("b.png")), Qt::green);
        // The path names a file that was never written; the internal copy is found through the
        // file name instead.
        addShot(QStringLiteral("b.png"), save + QStringLiteral("/gone.png"), false);
        // Neither file.
        addShot(QStringLiteral("c.png"), QString(), false);
        // A file that exists but cannot be read counts as missing.
        writePng(save + QStringLiteral("/d.png"), Qt::blue);
        QFile::setPermissions(save + QStringLiteral("/d.png"), QFileDevice::WriteOwner);
        addShot(QStringLiteral("d.png"), save + QStringLiteral("/d.png"), false);
        // Root may open a file whatever its mode says. This records whether d.png is readable
        // here, and the check on its manifest entry depends on it.
        const bool rootCanRead = QFile(save + QStringLiteral("/d.png")).open(QIODevice::ReadOnly);

        const QString target = m_out.filePath(QStringLiteral("all.zip"));
        m_answers.saveFile = target;
        SettingsPanel p;
        SettingsData::exportShotsZipAsked(&p);
        QCOMPARE(m_answers.informed.size(), 1);
        const QString message = m_answers.informed.first();
        // The count after this prefix isn't compared, because it depends on the account: two
        // pictures when d.png can't be read, three when it can.
        QVERIFY2(message.startsWith(QStringLiteral("Tessary · 导出完成|已导出 ")), qPrintable(message));
        // c.png has no picture under any account, so the report must mention records that went
        // only into the manifest.
        QVERIFY2(message.contains(QStringLiteral("只写进了 manifest.json")), qPrintable(message));
        QCOMPARE(m_answers.revealed, QStringList{target});

        bool ok = false;
        const QStringList entries = zipEntries(target, &ok);
        QVERIFY(ok);
        QVERIFY(entries.contains(QStringLiteral("shots/a.png")));
        QVERIFY(entries.contains(QStringLiteral("shots/b.png")));
        QVERIFY(!entries.contains(QStringLiteral("shots/c.png")));
        // The manifest comes after the pictures, which lets other tests take it off the end of the
        // list.
        QCOMPARE(entries.last(), QStringLiteral("manifest.json"));
        // The entry must hold the saved file's bytes unchanged, not a picture encoded anew.
        QCOMPARE(zipMember(target, QStringLiteral("shots/a.png")), [&] {
            QFile f(save + QStringLiteral("/a.png"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }());

        const QByteArray manifestBytes = zipMember(target, QStringLiteral("manifest.json"));
        const QJsonObject manifest = QJsonDocument::fromJson(manifestBytes).object();
        QCOMPARE(manifest.value(QStringLiteral("app")).toString(), QStringLiteral("Tessary"));
        const QJsonArray items = manifest.value(QStringLiteral("items")).toArray();
        // All four records count here, including those without a picture in the archive.
        QCOMPARE(manifest.value(QStringLiteral("count")).toInt(), 4);
        QCOMPARE(items.size(), 4);
        // Looked up by name, so the test doesn't depend on the order in which the records are
        // written.
        QHash<QString, QJsonObject> byName;
        for (const QJsonValue& v : items)
            byName.insert(v.toObject().value(QStringLiteral("filename")).toString(), v.toObject());
        QCOMPARE(byName.value(QStringLiteral("a.png")).value(QStringLiteral("file")).toString(),
                 QStringLiteral("shots/a.png"));
        QCOMPARE(byName.value(QStringLiteral("a.png")).value(QStringLiteral("favorite")).toBool(), true);
        QCOMPARE(byName.value(QStringLiteral("a.png")).value(QStringLiteral("ocrText")).toString(),
                 QStringLiteral("Hallo Welt"));
        // isNull() is false for a key that isn't there, so the manifest has to carry "file" with
        // an explicit null.
        QVERIFY(byName.value(QStringLiteral("c.png")).value(QStringLiteral("file")).isNull());
        if (!rootCanRead)
            QVERIFY(byName.value(QStringLiteral("d.png")).value(QStringLiteral("file")).isNull());
        // The keys are written sorted.
        const QString text = QString::fromUtf8(manifestBytes);
        QVERIFY(text.indexOf(QStringLiteral("\"app\"")) < text.indexOf(QStringLiteral("\"count\"")));
        QVERIFY(text.indexOf(QStringLiteral("\"count\"")) < text.indexOf(QStringLiteral("\"exportedAt\"")));
        QVERIFY(text.indexOf(QStringLiteral("\"exportedAt\"")) < text.indexOf(QStringLiteral("\"items\"")));
        // No temporary file is left beside the archive.
        QCOMPARE(QDir(m_out.path()).entryList({QStringLiteral(".*part*")}, QDir::Files | QDir::Hidden).size(), 0);
        // init() clears only the table's rows, so this picture would stay for the cases that
        // follow.
        QFile::remove(StorageService::internalCopyPath(QStringLiteral("b.png")));
    }

    // A history.db made elsewhere may hold any text as a file name: the
    // archive's entries still unpack inside "shots/" of the target.
    void zipNamesComeFromBaseNames()
    {
        const QString src = m_out.filePath(QStringLiteral("crafted/src.png"));
        // The eight records share one picture, so each is exportable and only the stored names
        // differ.
        writePng(src, Qt::magenta);
        const QStringList crafted = {
            QStringLiteral("../../../../evil.png"), QStringLiteral("/abs/evil2.png"),
            QStringLiteral("..\\..\\win.png"),      QStringLiteral("C:\\Users\\x\\drive.png"),
            QStringLiteral("sub/dir/b.png"),         QStringLiteral("b.png"),
            QStringLiteral(".."),                    QStringLiteral("new\nline.png"),
        };
        // The ids are kept because a name with nothing usable in it is replaced by one made from
        // the record's id.
        QList<qint64> ids;
        for (const QString& name : crafted)
            ids << addShot(name, src, false);
        const QString target = m_out.filePath(QStringLiteral("crafted/out.zip"));
        m_answers.saveFile = target;
        SettingsPanel p;
        SettingsData::exportShotsZipAsked(&p);
        QCOMPARE(m_answers.informed.size(), 1);
        QVERIFY2(m_answers.informed.first().startsWith(QStringLiteral("Tessary · 导出完成|已导出 8 张")),
                 qPrintable(m_answers.informed.first()));

        bool ok = false;
        QStringList entries = zipEntries(target, &ok);
        QVERIFY(ok);
        // Takes the manifest off the list, leaving only the picture entries for the comparisons
        // below.
        QCOMPARE(entries.takeLast(), QStringLiteral("manifest.json"));
        QStringList sorted = entries;
        sorted.sort();
        // The last part of each name is kept, with both kinds of slash as separators:
        // "..\..\win.png" becomes win.png and "/abs/evil2.png" becomes evil2.png. "sub/dir/b.png"
        // and "b.png" both end in b.png, so one becomes b-2.png. The line break in "new\nline.png"
        // is dropped, and "..", at index 6, becomes shot-<id>.png.
        QCOMPARE(sorted, (QStringList{QStringLiteral("shots/b-2.png"), QStringLiteral("shots/b.png"),
                                      QStringLiteral("shots/drive.png"), QStringLiteral("shots/evil.png"),
                                      QStringLiteral("shots/evil2.png"), QStringLiteral("shots/newline.png"),
                                      QStringLiteral("shots/shot-%1.png").arg(ids[6]),
                                      QStringLiteral("shots/win.png")}));
        // The unpackers agree: unzip tests and lists the same, and Python
        // extracts every entry inside the folder it is given.
        QByteArray out;
        QCOMPARE(test::runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), target}, &out), 0);
        QVERIFY2(out.contains("No errors detected"), out.constData());
        QCOMPARE(test::runProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), target}, &out), 0);
        // Eight pictures and the manifest make nine lines; a line break left inside a name would
        // add one more.
        QCOMPARE(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 9);
        const QString unpack = m_out.filePath(QStringLiteral("crafted/unpack"));
        QDir().mkpath(unpack);
        // The names are checked before extraction, because Python's extractall() removes ".." and
        // leading slashes by itself and would hide a bad entry. realpath() resolves each joined
        // path, which must then lie below the root.
        QCOMPARE(test::runProgram(QStringLiteral("python3"),
                                  {QStringLiteral("-c"),
                                   QStringLiteral("import os,sys,zipfile\nroot=os.path.realpath(sys.argv[2])\n"
                                                  "for n in zipfile.ZipFile(sys.argv[1]).namelist():\n"
                                                  "  p=os.path.realpath(os.path.join(root,n))\n"
                                                  "  assert p.startswith(root+os.sep),n\n"
                                                  "zipfile.ZipFile(sys.argv[1]).extractall(root)"),
                                   target, unpack},
                                  &out),
                 0);
        QVERIFY(!QFileInfo::exists(m_out.filePath(QStringLiteral("evil.png"))));
        // Eight files on disk show that no entry overwrote another while unpacking.
        QCOMPARE(QDir(unpack + QStringLiteral("/shots")).entryList(QDir::Files).size(), 8);
        // The manifest keeps each stored name as it was, beside its entry.
        const QJsonArray items = QJsonDocument::fromJson(zipMember(target, QStringLiteral("manifest.json")))
                                     .object()
                                     .value(QStringLiteral("items"))
                                     .toArray();
        QStringList stored;
        for (const QJsonValue& v : items) {
            stored << v.toObject().value(QStringLiteral("filename")).toString();
            // Each record names an entry that exists in the archive, so a renamed picture can
            // still be traced to its record.
            QVERIFY(entries.contains(v.toObject().value(QStringLiteral("file")).toString()));
        }
        // Both lists are sorted, since only the set of stored names matters here and not the order
        // of the records.
        stored.sort();
        QStringList want = crafted;
        want.sort();
        QCOMPARE(stored, want);
    }

    // What an export writes is the user's alone, and nothing of a failed or
    // killed one stays behind.
    void exportsArePrivateAndLeaveNothing()
    {
        const QString folder = m_out.filePath(QStringLiteral("private"));
        QDir().mkpath(folder);
        // What an export killed half-way left: its listed temporary file with
        // the ZIP writer's hidden part and SQLite's journal beside it.
        const QString stale = folder + QStringLiteral("/.old.zip.part-0badc0de");
        // Only the first of these is listed in exports-pending; the journal and the hidden part
        // must be found from its name. The part's name is the listed one with another dot in front
        // and its own ending.
        const QStringList leftovers = {stale, stale + QStringLiteral("-journal"),
                                       folder + QStringLiteral("/..old.zip.part-0badc0de.12345678.part")};
        for (const QString& f : leftovers) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1000, 'x'));
        }
        // A file that merely looks alike and is not listed stays.
        const QString foreign = folder + QStringLiteral("/.mine.part-0badc0de");
        QFile(foreign).open(QIODevice::WriteOnly);
        // A listed name that is no export's own stays too.
        const QString keep = folder + QStringLiteral("/keep.txt");
        QFile(keep).open(QIODevice::WriteOnly);
        {
            // The block closes the list, so its lines are on disk before the export reads them. It
            // holds one path per line: the stale file and keep.txt, which must not be deleted just
            // because it is listed.
            QFile list(Application::dataPath() + QStringLiteral("/exports-pending"));
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(stale.toUtf8() + '\n' + keep.toUtf8() + '\n');
        }
        const QString src = m_out.filePath(QStringLiteral("private/src.png"));
        writePng(src, Qt::cyan);
        addShot(QStringLiteral("p.png"), src, false);

        const QString zip = folder + QStringLiteral("/all.zip");
        m_answers.saveFile = zip;
        // Runs without a parent widget; the installed dialogs ignore theirs.
        SettingsData::exportShotsZipAsked(nullptr);
        for (const QString& f : leftovers)
            QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
        QVERIFY(QFileInfo::exists(foreign));
        QVERIFY(QFileInfo::exists(keep));
        // Once the export has finished, neither the old lines nor its own may remain, so the list
        // itself is gone.
        QVERIFY(!QFileInfo::exists(Application::dataPath() + QStringLiteral("/exports-pending")));
        // Read and write for the owner, nothing for group or others.
        QCOMPARE(test::fileMode(zip), 0600);

        // The database export goes into the same folder, so the listing at the end covers what
        // both kinds of export leave behind.
        const QString copy = folder + QStringLiteral("/copy.db");
        m_answers.saveFile = copy;
        SettingsData::exportDatabaseAsked(nullptr);
        QVERIFY2(m_answers.informed.last().startsWith(QStringLiteral("Tessary · 导出完成|")),
                 qPrintable(m_answers.informed.last()));
        QCOMPARE(test::fileMode(copy), 0600);
        // Hidden files are included, since temporary names start with a dot. What remains is the
        // two exports, their source picture and the two files that were to stay.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral(".mine.part-0badc0de"), QStringLiteral("all.zip"),
                              QStringLiteral("copy.db"), QStringLiteral("keep.txt"),
                              QStringLiteral("src.png")}));
    }

    // Past 65535 entries the archive needs ZIP64; slow, so only on request.
    void zipPastClassicLimits()
    {
        if (!qEnvironmentVariableIsSet("TESSARY_SETTINGS_BIG"))
            QSKIP("set TESSARY_SETTINGS_BIG=1 to export 66000 records");
        const int n = 66000;
        QSqlQuery q(db());
        // One transaction around all the inserts; otherwise SQLite would commit each of the 66000
        // rows on its own.
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, "
                                         "created_at, pinned, ocr_text) VALUES(?, '', 1, 1, 3, 'png', '', ?, 0, '')")));
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < n; ++i) {
            const QString name = QStringLiteral("big-%1.png").arg(i);
            // The rows have an empty path, so the export has to take the pictures from the
            // internal copies written here.
            QFile f(StorageService::internalCopyPath(name));
            // The folder is the same for every name, so creating it once is enough.
            if (i == 0)
                QDir().mkpath(QFileInfo(f.fileName()).path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("abc");
            f.close();
            q.addBindValue(name);
            q.addBindValue(now);
            QVERIFY(q.exec());
        }
        QVERIFY(q.exec(QStringLiteral("COMMIT")));
        const QString target = m_out.filePath(QStringLiteral("big.zip"));
        // Calls the export itself instead of the variant with dialogs, because the result struct
        // gives the exact count.
        const SettingsData::ZipExportResult r = SettingsData::exportShotsZip(target);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.exported, n);
        bool ok = false;
        // All the pictures and the manifest: 66001 entries.
        QCOMPARE(zipEntries(target, &ok).size(), n + 1);
        QVERIFY(ok);
        // Removes the 66000 internal copies, which init() would leave in place.
        QDir(storagedb::thumbDir()).removeRecursively();
    }

    void zipNothingToExport()
    {
        // A target is offered, so its absence at the end comes from the empty history and not from
        // a cancelled dialog.
        m_answers.saveFile = m_out.filePath(QStringLiteral("never.zip"));
        SettingsPanel p;
        SettingsData::exportShotsZipAsked(&p);
        // An empty history is a notice and not a failure, hence the 0 at the end.
        QCOMPARE(m_answers.informed, QStringList{QStringLiteral("Tessary · 导出|历史里还没有任何记录|0")});
        QVERIFY(!QFileInfo::exists(m_answers.saveFile));
    }

    void zipCancelledWritesNothing()
    {
        // With a record in the table, the silence below can only come from the cancelled dialog.
        addShot(QStringLiteral("x.png"), QString(), false);
        m_answers.saveFile.clear();
        SettingsPanel p;
        SettingsData::exportShotsZipAsked(&p);
        QVERIFY(m_answers.informed.isEmpty());
    }

    void zipFailures_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<int>("target");  // 0 a file, 1 an existing folder, 2 in a missing folder
        // A name longer than the format can hold makes the writer refuse the entry.
        QTest::newRow("name too long") << QString(70000, QLatin1Char('n')) << 0;
        QTest::newRow("target is a folder") << QStringLiteral("ok.png") << 1;
        QTest::newRow("folder missing") << QStringLiteral("ok.png") << 2;
        // TESSARY_FULL_TMPFS names a small tmpfs the caller mounted.
        QTest::newRow("disk full") << QStringLiteral("big.png") << 3;
    }
    void zipFailures()
    {
        QFETCH(QString, filename);
        QFETCH(int, target);
        const QString src = m_out.filePath(QStringLiteral("src.png"));
        writePng(src, Qt::yellow);
        if (target == 3) {
            if (!qEnvironmentVariableIsSet("TESSARY_FULL_TMPFS"))
                QSKIP("set TESSARY_FULL_TMPFS to a small mounted tmpfs");
            // Replaces the picture with 4 MiB of filler, so the mounted file system must be
            // smaller than that. The export needs the file's bytes, not a valid image.
            QFile big(src);
            QVERIFY(big.open(QIODevice::WriteOnly));
            big.write(QByteArray(4 << 20, 'z'));
        }
        addShot(filename, src, false);
        const QString folder = target == 3 ? qEnvironmentVariable("TESSARY_FULL_TMPFS")
                                           : m_out.filePath(QStringLiteral("fail-%1").arg(target));
        QDir().mkpath(folder);
        QString path = folder + QStringLiteral("/out.zip");
        if (target == 0) {
            // An older archive of that name stays as it was.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old archive");
        } else if (target == 1) {
            // A folder takes the very name the archive should get, so the finished file can't be
            // put there.
            QVERIFY(QDir().mkpath(path));
        } else {
            // The parent folder is missing, and the count at the end shows that the export doesn't
            // create it.
            path = folder + QStringLiteral("/missing/out.zip");
        }
        m_answers.saveFile = path;
        SettingsPanel p;
        SettingsData::exportShotsZipAsked(&p);
        QCOMPARE(m_answers.informed.size(), 1);
        QVERIFY2(m_answers.informed.first().startsWith(QStringLiteral("Tessary · 导出失败|")),
                 qPrintable(m_answers.informed.first()));
        // The final 1 marks the report as a failure.
        QVERIFY(m_answers.informed.first().endsWith(QStringLiteral("|1")));
        QVERIFY(!m_answers.informed.first().contains(QStringLiteral("导出完成")));
        QVERIFY(m_answers.revealed.isEmpty());
        if (target == 0) {
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // The older archive survives only if the new one is written elsewhere and takes its
            // place after succeeding.
            QCOMPARE(kept.readAll(), QByteArray("old archive"));
        }
        // Nothing but what was there before.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 target >= 2 ? 0 : 1);
    }

    // Database export ---------------------------------------------------------

    void databaseCopyIsConsistent()
    {
        // The store runs with a write-ahead log: the copy must hold what the
        // log holds and not yet the file.
        QSqlQuery wal(db());
        // Confirms that the store really uses the write-ahead log; without it, this test would say
        // nothing about rows that are still in the log.
        QVERIFY(wal.exec(QStringLiteral("PRAGMA journal_mode")) && wal.next());
        QCOMPARE(wal.value(0).toString(), QStringLiteral("wal"));
        // Ends the statement, so it doesn't stay active on the store's connection while the export
        // runs.
        wal.finish();
        // Each fifth row is a favourite: i = 0, 5, 10, 15 and 20, which gives the sum of 5 checked
        // in the copy.
        for (int i = 0; i < 25; ++i)
            addShot(QStringLiteral("db-%1.png").arg(i), QString(), i % 5 == 0);
        const QString target = m_out.filePath(QStringLiteral("copy.db"));
        {
            // The target already exists with other contents, which the copy must replace
            // completely.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("replace me");
        }
        m_answers.saveFile = target;
        SettingsPanel p;
        SettingsData::exportDatabaseAsked(&p);
        // One question is asked in every export; the "declined" row below gets it for a target
        // that doesn't exist yet.
        QCOMPARE(m_answers.confirms, 1);
        QCOMPARE(m_answers.informed.size(), 1);
        QVERIFY2(m_answers.informed.first().startsWith(QStringLiteral("Tessary · 导出完成|")),
                 qPrintable(m_answers.informed.first()));
        {
            // Opened under a connection name of its own, so the store's connection isn't touched.
            // The surrounding block destroys the connection and its query before removeDatabase(),
            // which warns when either is still in use.
            QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copycheck"));
            copy.setDatabaseName(target);
            QVERIFY(copy.open());
            QSqlQuery q(copy);
            // SQLite answers with the single row "ok" when it finds no damage.
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), SUM(pinned) FROM shots")) && q.next());
            QCOMPARE(q.value(0).toInt(), rows(QStringLiteral("shots")));
            QCOMPARE(q.value(1).toInt(), 5);
            copy.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("copycheck"));
    }

    void databaseExportRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("declined") << 0;
        QTest::newRow("onto itself") << 1;
        QTest::newRow("onto itself through a link") << 2;
        QTest::newRow("folder missing") << 3;
    }
    void databaseExportRefusals()
    {
        QFETCH(int, kind);
        addShot(QStringLiteral("keep.png"), QString(), false);
        const QString dbPath = StorageService::instance().dbPath();
        const QByteArray before = fileHash(dbPath);
        QString target;
        if (kind == 0) {
            m_answers.confirm = false;
            target = m_out.filePath(QStringLiteral("declined.db"));
        } else if (kind == 1) {
            target = dbPath;
        } else if (kind == 2) {
            // The link points to the database's folder, so the target's text differs from dbPath
            // although both name the same file. A plain comparison of strings wouldn't notice.
            const QString link = m_out.filePath(QStringLiteral("linkdir"));
            // QFile::link() fails when the name is taken, so a link from an earlier round goes
            // first.
            QFile::remove(link);
            QVERIFY(QFile::link(QFileInfo(dbPath).absolutePath(), link));
            target = link + QLatin1Char('/') + QFileInfo(dbPath).fileName();
        } else {
            target = m_out.filePath(QStringLiteral("no/such/folder/x.db"));
        }
        m_answers.saveFile = target;
        SettingsPanel p;
        SettingsData::exportDatabaseAsked(&p);
        // However the export ended, the live database must still answer queries and hold its
        // record.
        QCOMPARE(rows(QStringLiteral("shots")), 1);
        QCOMPARE(StorageService::instance().findShot(StorageService::instance().latestShot().id).filename,
                 QStringLiteral("keep.png"));
        // Declining is the user's own decision, so no report follows and no file is created.
        if (kind == 0) {
            QVERIFY(m_answers.informed.isEmpty());
            QVERIFY(!QFileInfo::exists(target));
            return;
        }
        QCOMPARE(m_answers.informed.size(), 1);
        QVERIFY2(m_answers.informed.first().startsWith(QStringLiteral("Tessary · 导出失败|")),
                 qPrintable(m_answers.informed.first()));
        // A copy written over its own source would first have emptied it.
        if (kind != 3)
            QVERIFY(QFileInfo(dbPath).size() > 0);
        Q_UNUSED(before);
    }

    // Reset --------------------------------------------------------------------

    // Every key of the table is covered by the reset as its row says: a
    // Default row is written back to its default, a Keep or Leave row keeps
    // what the user (or the program) stored. Each key first gets a valid
    // value other than its default.
    void resetCoversEveryKey()
    {
        ConfigManager& c = ConfigManager::instance();
        QHash<int, QVariant> before;
        for (const ResetCase& row : resetCases()) {
            if (!row.isPublic)
                continue;
            // Each value must be accepted by its setter; a refused one would leave the default in
            // place and make the check after the reset meaningless.
            QVERIFY2(c.setValueOf(row.key, otherValue(row)), row.name);
            // Read back instead of remembered as text, because the setter may hold the value in
            // another type or form.
            before.insert(int(row.key), c.valueOf(row.key));
        }
        // The proxy is stored through a call of its own, and it must survive the reset.
        ConfigManager::NetworkProxySettings proxy;
        proxy.mode = QStringLiteral("manual");
        proxy.host = QStringLiteral("proxy.local");
        proxy.port = 3128;
        c.setNetworkProxy(proxy);
        c.setS3SecretKey(QStringLiteral("secret-to-go"));
        // Arming leaves its end time in the settings as well as in the armer; both are checked
        // after the reset.
        AutomationArmer::instance().arm(600);
        QVERIFY(c.mcpAutomationArmedUntil() > 0);

        SettingsPanel p;
        QSignalSpy hotkeys(&p, &SettingsPanel::hotkeysChanged);
        QSignalSpy applied(&p, &SettingsPanel::settingsApplied);
        p.onResetDefaultsClicked();
        QCOMPARE(m_answers.confirms, 1);  // no captures, so no question about the capacity
        // One signal each for the whole reset, not one for each key written.
        QCOMPARE(hotkeys.count(), 1);
        QCOMPARE(applied.count(), 1);

        QStringList defaults, kept, left;
        for (const ResetCase& row : resetCases()) {
            const QString name = QLatin1String(row.name);
            if (row.reset == config::Reset::Default) {
                defaults << name;
                const QVariant now = c.valueOf(row.key);
                // First half of the check: the value stored before is gone.
                QVERIFY2(now != before.value(int(row.key)), row.name);
                // Second half: the default is written through the setter, and the value must not
                // move. The default exists only as text, so comparing it directly with the typed
                // value could fail on form alone.
                c.setValueOf(row.key, QString::fromUtf8(row.def));
                QVERIFY2(c.valueOf(row.key) == now, row.name);  // the default, as the setter holds it
            } else {
                (row.reset == config::Reset::Keep ? kept : left) << name;
                // The other rows got no value above, so there is nothing to compare them with.
                if (row.isPublic)
                    QVERIFY2(c.valueOf(row.key) == before.value(int(row.key)), row.name);
            }
        }
        // The derived lists are the table's, and together they are all of it.
        QStringList factory;
        for (const SettingsData::FactoryValue& v : SettingsData::factoryValues())
            factory << v.name;
        // Compares the order too: the factory values have to come in the order of the key table.
        QCOMPARE(factory, defaults);
        QCOMPARE(SettingsData::keysWith(config::Reset::Keep), kept);
        QCOMPARE(SettingsData::keysWith(config::Reset::Leave), left);
        // Each key has exactly one of the three reset kinds, so the lists add up to the size of
        // the table.
        QCOMPARE(defaults.size() + kept.size() + left.size(), ConfigManager::keyCount());
        // What the reset must keep, named: the gates, the language, the proxy.
        for (const char* key : {"ai/mcpAllowScreenshot", "ai/mcpAllowDelete", "ai/mcpAllowRecording",
                                "ai/mcpAllowAutomation", "ai/mcpAutoLaunchGui", "ui/language",
                                "network/proxyHost", "ai/mcpAuditRetentionDays"})
            QVERIFY2(kept.contains(QLatin1String(key)), key);
        QCOMPARE(c.networkProxy().host, QStringLiteral("proxy.local"));
        QVERIFY(c.s3SecretKey().isEmpty());
        QCOMPARE(c.mcpAutomationArmedUntil(), 0);
        QVERIFY(!AutomationArmer::instance().isArmed());
        // The page shows the factory values at once.
        p.writeToConfig();
        QCOMPARE(fileValue(QStringLiteral("capture/jpgQuality")).toInt(), 90);

        // Puts the public keys back to their defaults, the Keep and Leave rows included, since the
        // reset didn't touch those and later cases share the settings.
        for (const ResetCase& row : resetCases())
            if (row.isPublic)
                c.setValueOf(row.key, QString::fromUtf8(row.def));
        c.setNetworkProxy(ConfigManager::NetworkProxySettings());
    }

    // A reset that would lower the capacity below what is stored asks first,
    // naming the captures the next capture would remove; declined, the
    // capacity stays and so does every capture.
    void resetAsksBeforeCapacityLoss_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("declined") << false;
        QTest::newRow("agreed") << true;
    }
    void resetAsksBeforeCapacityLoss()
    {
        QFETCH(bool, agree);
        ConfigManager& c = ConfigManager::instance();
        // Raised before the rows are added, so that all 1001 fit within the capacity.
        c.setHistoryCapacity(2000);
        for (int i = 0; i < 1001; ++i)
            addShot(QStringLiteral("cap-%1.png").arg(i), QString(), false);
        QCOMPARE(rows(QStringLiteral("shots")), 1001);
        // The first answer agrees to the reset, the second decides about the capacity.
        m_answers.confirmOrder = {true, agree};
        SettingsPanel p;
        p.onResetDefaultsClicked();
        QCOMPARE(m_answers.asked.size(), 2);
        const QString question = m_answers.asked.at(1);
        // 901 is the 1001 stored captures less the default capacity of 100, and 2000 is the
        // capacity now in force.
        QVERIFY2(question.contains(QStringLiteral("901")) && question.contains(QStringLiteral("2000")),
                 qPrintable(question));
        QCOMPARE(c.historyCapacity(), agree ? 100 : 2000);
        // The page must show the capacity that was really kept, or its next save would write the
        // other one.
        QCOMPARE(named<QSpinBox>(&p, QStringLiteral("history-capacity"))->value(), agree ? 100 : 2000);
        // The next capture trims to the capacity then in force.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        // Goes through the store, unlike addShot, because trimming belongs to the store's own
        // insert.
        QVERIFY(StorageService::instance().insertShot(QPixmap::fromImage(image), QString(), QStringLiteral("Region"),
                                                      QStringLiteral("screenshot")) > 0);
        // The new capture makes 1002. Agreed, they are cut to 100; declined, they stay below 2000
        // and none is removed.
        QCOMPARE(rows(QStringLiteral("shots")), agree ? 100 : 1002);
        // The rest of the reset happened either way.
        QCOMPARE(c.jpgQuality(), 90);
        // After a declined round the capacity is still 2000, so it is put back for the cases that
        // follow.
        c.setHistoryCapacity(100);
    }

    void resetCancelledChangesNothing()
    {
        // A value other than the default of 90, so a reset that ran anyway would change the file.
        ConfigManager::instance().setJpgQuality(44);
        // The hash covers the whole file, so a write to any key shows, not just one to the
        // quality.
        const QByteArray before = fileHash(ConfigManager::instance().filePath());
        m_answers.confirm = false;
        SettingsPanel p;
        QSignalSpy applied(&p, &SettingsPanel::settingsApplied);
        p.onResetDefaultsClicked();
        QCOMPARE(applied.count(), 0);
        QCOMPARE(fileHash(ConfigManager::instance().filePath()), before);
        ConfigManager::instance().setJpgQuality(90);
    }

    // Wipe ---------------------------------------------------------------------

    void wipeConfirmation_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("wipes");
        QTest::newRow("exact") << std::optional<QString>(QStringLiteral("DELETE")) << true;
        // Surrounding spaces and letter case are ignored, but the word must be the whole answer,
        // as the next row shows.
        QTest::newRow("lower case with spaces") << std::optional<QString>(QStringLiteral("  delete ")) << true;
        QTest::newRow("more words") << std::optional<QString>(QStringLiteral("DELETE it")) << false;
        // Confirming an empty text and cancelling the dialog are different answers, and neither
        // may wipe anything.
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("cancelled") << std::optional<QString>() << false;
    }
    void wipeConfirmation()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, wipes);
        addShot(QStringLiteral("w.png"), QString(), false);
        m_answers.text = answer;
        SettingsPanel p;
        p.onWipeLocalData();
        // The rows are gone as soon as the call returns; only the report comes later.
        QCOMPARE(rows(QStringLiteral("shots")), wipes ? 0 : 1);
        // The report follows once the event loop has run.
        if (wipes)
            QTRY_COMPARE(m_answers.informed.size(), 1);
        // Gives a late report the chance to arrive, so a second one, or one after a refusal, would
        // be counted below.
        QCoreApplication::processEvents();
        QCOMPARE(m_answers.informed.size(), wipes ? 1 : 0);
    }

    // Reset and wipe keep the interface language: in English, a real click
    // on the wipe button ends in an English report, and a reset after it
    // leaves English in force too.
    void resetAndWipeKeepTheLanguage()
    {
        ConfigManager& c = ConfigManager::instance();
        c.setLanguage(QStringLiteral("en_US"));
        // The source texts are Chinese, so an English answer shows that the translation is in
        // force before the wipe begins.
        QCOMPARE(SettingsData::tr("设置已恢复出厂"), QStringLiteral("Settings returned to factory values"));
        addShot(QStringLiteral("lang.png"), QString(), false);
        m_answers.text = QStringLiteral("DELETE");
        SettingsPanel p;
        QPushButton* wipe = named<QPushButton>(&p, QStringLiteral("privacy-wipe-all"));
        QVERIFY(wipe);
        // A real mouse click also covers the connection from the button to the wipe, which the
        // other tests skip by calling the slot directly.
        QTest::mouseClick(wipe, Qt::LeftButton);
        QTRY_COMPARE(m_answers.informed.size(), 1);
        QCOMPARE(c.language(), QStringLiteral("en_US"));
        const QString report = m_answers.informed.first();
        // The range covers the common Chinese characters; a single one in the report means that
        // some text was left untranslated.
        static const QRegularExpression sChinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
        QVERIFY2(report.contains(QStringLiteral("Settings returned to factory values")) && !report.contains(sChinese),
                 qPrintable(report));
        QCOMPARE(rows(QStringLiteral("shots")), 0);
        p.onResetDefaultsClicked();
        QCOMPARE(c.language(), QStringLiteral("en_US"));
        // Index 1 is the English entry, so the page has to agree with the stored language.
        QCOMPARE(named<QComboBox>(&p, QStringLiteral("general-language"))->currentIndex(), 1);
        // The other cases compare reports with Chinese texts.
        c.setLanguage(QStringLiteral("zh_CN"));
    }

    void wipeRemovesWhatItSays()
    {
        StorageService& store = StorageService::instance();
        // The time makes the marker unique to this run, so finding it in the database file's bytes
        // means that a text of this test survived.
        const QString marker = QStringLiteral("ZqxMarker%1").arg(QDateTime::currentMSecsSinceEpoch());
        const QString save = m_out.filePath(QStringLiteral("wipe-save"));
        QStringList saved;
        for (int i = 0; i < 30; ++i) {
            const QString path = save + QStringLiteral("/w%1.png").arg(i);
            // Each picture gets its own shade of red, up to 29 * 8 = 232, so files swapped with
            // one another would show in the hashes too.
            writePng(path, QColor(i * 8, 0, 0));
            writePng(StorageService::internalCopyPath(QStringLiteral("w%1.png").arg(i)), Qt::gray);
            // The first ten are favourites, which the wipe must remove like the rest.
            addShot(QStringLiteral("w%1.png").arg(i), path, i < 10, marker + QStringLiteral(" ocr"));
            saved << path;
        }
        QHash<QString, QByteArray> hashes;
        for (const QString& s : saved)
            hashes.insert(s, fileHash(s));
        // A conversation, an audit entry and a workflow put rows into further tables, so that
        // their being empty afterwards means something.
        const qint64 conv = store.createConversation(QStringLiteral("c"));
        store.appendMessage(conv, QStringLiteral("user"), marker + QStringLiteral(" chat"), {});
        store.insertMcpAudit(QStringLiteral("t"), QStringLiteral("tool"), {}, {}, QStringLiteral("auto"), {});
        WorkflowRecord wf;
        wf.name = QStringLiteral("wf-wipe");
        WorkflowStep step;
        step.tool = QStringLiteral("screenshot_fullscreen");
        wf.steps << step;
        QVERIFY(WorkflowStore::instance().save(wf));
        ConfigManager& c = ConfigManager::instance();
        QList<AiProfile> profiles = c.aiProfiles();
        // A profile is added only when there is none, since the key below has to belong to an
        // existing one.
        if (profiles.isEmpty()) {
            AiProfile prof;
            prof.id = QStringLiteral("wipe-profile");
            prof.name = QStringLiteral("P");
            profiles << prof;
            QVERIFY(c.setAiProfiles(profiles));
        }
        const QString profileId = c.aiProfiles().first().id;
        c.setAiProfileKey(profileId, QStringLiteral("sk-wipe-me"));
        QVERIFY(!c.aiProfileKey(profileId).isEmpty());
        // Unlike the profile's key, this password is expected to outlast the wipe.
        c.setNetworkProxyPassword(QStringLiteral("proxy-pass"));
        // The file must exist now, or its absence at the end would prove nothing.
        QVERIFY(QFileInfo::exists(Application::dataPath() + QStringLiteral("/ai-secrets.ini")));
        c.setJpgQuality(55);

        // An icon the style sheets name, and one left by some earlier run.
        const QString chevron = ui::chevronDownAsset();
        const QString stray = IconFactory::cacheFile(QStringLiteral("_check_123456@48.png"));
        QVERIFY(QImage(chevron).save(stray, "PNG"));

        // A table no store of this version makes: a later version's, or another program's.
        QVERIFY(QSqlQuery(db()).exec(QStringLiteral("CREATE TABLE IF NOT EXISTS wipe_probe (note TEXT)")));
        QVERIFY(QSqlQuery(db()).exec(QStringLiteral("INSERT INTO wipe_probe VALUES ('%1')").arg(marker)));
        // Connected after the preparations, so only the signals of the wipe are counted.
        QSignalSpy history(&store, &StorageService::historyChanged);
        QSignalSpy workflows(&WorkflowStore::instance(), &WorkflowStore::workflowsChanged);
        m_answers.text = QStringLiteral("DELETE");
        SettingsPanel p;
        p.onWipeLocalData();

        // Every table the file holds is empty, whoever created it; the full-text
        // index is, and so is the content its storage keeps.
        QSqlQuery master(db());
        // Asks the database itself for its tables, so a table added to the store later is checked
        // without a change here.
        QVERIFY(master.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")));
        QStringList tables;
        while (master.next())
            tables << master.value(0).toString();
        // Makes sure the loop below really visits the workflow table and the one unknown to the
        // store.
        QVERIFY2(tables.contains(QStringLiteral("workflows")) && tables.contains(QStringLiteral("wipe_probe")),
                 qPrintable(tables.join(QLatin1Char(' '))));
        for (const QString& t : std::as_const(tables)) {
            // SQLite's own and the index's internal tables hold structure, not data.
            if (t.startsWith(QLatin1String("sqlite_")) ||
                (t.startsWith(QLatin1String("shot_search_")) && t != QLatin1String("shot_search_content")))
                continue;
            // A failed count gives -1, so a table that can't be read fails here as well.
            QVERIFY2(rows(t) == 0, qPrintable(t));
        }
        // One signal for the whole wipe, however many records it removed.
        QCOMPARE(history.count(), 1);
        QCOMPARE(workflows.count(), 1);
        // Free pages no longer hold the removed texts.
        QFile dbFile(store.dbPath());
        // Reads the raw bytes instead of asking SQL: deleted rows may stay in a database file's
        // free pages until it is rewritten.
        QVERIFY(dbFile.open(QIODevice::ReadOnly));
        QVERIFY(!dbFile.readAll().contains(marker.toUtf8()));
        // The originals in the save folder belong to the user and must match their earlier hashes
        // byte for byte.
        for (const QString& s : saved)
            QCOMPARE(fileHash(s), hashes.value(s));
        QVERIFY(!QFileInfo::exists(storagedb::thumbDir()) || QDir(storagedb::thumbDir()).isEmpty());
        // The cache went, and what open windows still name was drawn again.
        QVERIFY(!QFileInfo::exists(stray));
        // Loading the picture shows that the file was really drawn again under the same path,
        // which the style sheets still refer to.
        QVERIFY(!QImage(chevron).isNull());
        QVERIFY(QFileInfo::exists(IconFactory::cacheFile(QStringLiteral("_chevron_up_dim_dark@56.png"))));
        QVERIFY(!QFileInfo::exists(Application::dataPath() + QStringLiteral("/ai-secrets.ini")));
        QVERIFY(c.aiProfileKey(profileId).isEmpty());
        // The wipe takes the secret key but leaves the profile that it belonged to.
        QVERIFY(!c.aiProfiles().isEmpty());
        QCOMPARE(c.networkProxyPassword(), QStringLiteral("proxy-pass"));
        // Read from the file, not from memory: the 55 set above has been replaced by the factory
        // value on disk.
        QCOMPARE(fileValue(QStringLiteral("capture/jpgQuality")).toInt(), 90);
        // A fresh log file takes the lines written after the wipe.
        qCInfo(txCore) << "after-wipe line" << marker;
        // The path is asked for after the wipe and must lead to the file that receives new lines;
        // logging into a deleted file would leave nothing to read here.
        QFile log(logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("after-wipe line"));
        // The report is shown from the event loop after onWipeLocalData() has returned, so it has
        // to be waited for.
        QTRY_COMPARE(m_answers.informed.size(), 1);
        QVERIFY2(m_answers.informed.first().contains(QStringLiteral("保存目录里的原图没有动")),
                 qPrintable(m_answers.informed.first()));
    }

private:
    // QApplication refers to argc and argv for its whole life, so they are members declared ahead
    // of m_app and are destroyed after it.
    int m_argc = 1;
    char* m_argv[2] = {const_cast<char*>("tst_settingsdata"), nullptr};
    std::unique_ptr<Application> m_app;
    // Removed with the test object unless initTestCase was told to keep the exports.
    QTemporaryDir m_out;
    // The installed dialog callbacks hold this member's address for the whole run.
    Answers m_answers;
};

TESSARY_TEST_MAIN_NOAPP(TestSettingsData)
#include "tst_settingsdata.moc"
