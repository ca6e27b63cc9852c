// What the recording page is fed and what its rows do: the options against
// "config.ini" (read back with Python's configparser), history entries as
// clip rows, the gifski version (the real gifski and the stand-in), trim
// segments, and the clip actions on a real history store: play, trim on this
// platform, export (never destroying a file), reveal through an xdg-open
// stand-in, and delete with its question.

#include "recording/recordpagedata.h"

#include "core/application.h"
#include "core/configmanager.h"
#include "core/navigation.h"
#include "history/shotrecord.h"
#include "history/storageservice.h"
#include "recording/recordingservice.h"
#include "tests/recording/frameranges.h"
#include "tests/support/apptest.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace tessary;
using Segments = QList<QPair<qint64, qint64>>;

// Lets trimSegments_data() and QFETCH use Segments as a column type. The macro has to stand at
// global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(Segments)

namespace {

// The content differs on each run, so a test has to keep the returned array if it wants to compare
// a file with it later.
QByteArray randomBytes(int n)
{
    // Skips the zero fill because the loop writes every byte. The upper bound of bounded() is
    // exclusive, so values run from 0 to 255.
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// Creates the parent folder, replaces any old content and reports true only when the full length
// was accepted. A folder that could not be made shows up as a failed open.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array. Comparing the result with non-empty
// random bytes therefore also proves that the file exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The independent byte comparison.
bool cmpEqual(const QString& a, const QString& b)
{
    // cmp exits with 0 only for identical files. A difference gives 1 and an unreadable or missing
    // file gives 2, so both count as not equal.
    return test::runProgram(QStringLiteral("cmp"), {QStringLiteral("-s"), a, b}) == 0;
}

// Reads one value with a parser that shares no code with ConfigManager. The key must hold exactly
// one slash, as in "recording/fps", because the script unpacks the split into section and name.
QString iniValue(const QString& key)
{
    QByteArray out;
    const QString script = QStringLiteral(
        "import configparser,sys\n"
        "c=configparser.RawConfigParser(strict=False)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1],encoding='utf-8')\n"
        "g,k=sys.argv[2].split('/')\n"
        "print(c.get(g,k,fallback='<none>'))\n");
    test::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script,
                                                ConfigManager::instance().configFilePath(), key},
                     &out);
    return QString::fromUtf8(out).trimmed();
}

}  // namespace

// QTest runs the slots in the order they are declared, and a slot ending in _data supplies the
// rows for the slot of the same name. The tests share one application, the history store, the
// configuration and the folder m_dir, so each test uses its own file names or removes leftovers
// first.
class TestRecordPageData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. A check that fails here stops the run, so the tests may rely on
    // m_dir and the changed PATH being there.
    void initTestCase()
    {
        QVERIFY(test::startApplication(m_app, m_argc, m_argv));
        m_dir = test::testHome() + QStringLiteral("/rec");
        QDir().mkpath(m_dir);
        // The desktop's URL handler is xdg-open; a stand-in on PATH writes what it got.
        m_bin = test::testHome() + QStringLiteral("/bin");
        QDir().mkpath(m_bin);
        const QString opener = m_bin + QStringLiteral("/xdg-open");
        // The script appends its first argument to opened.txt in the test home, creating the file
        // on first use. clipActions() waits for that file to learn which location was opened.
        QVERIFY(writeFile(opener, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1/opened.txt'\n")
                                      .arg(test::testHome())
                                      .toUtf8()));
        // A newly written file has no execute bit, and a PATH search would pass over it.
        QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_path = qgetenv("PATH");
        qputenv("PATH", (m_bin + QLatin1Char(':')).toLocal8Bit() + m_path);
    }

    // Runs after every test function and every data row, also when a check returned early. The
    // hooks set in clipActions() capture its local variables by reference, so they must not stay
    // installed after it ends.
    void cleanup()
    {
        recordpage::setSaveDialog({});
        recordpage::setConfirm({});
        g_openVideoPlayer = {};
    }

    // Options -------------------------------------------------------------------

    void scopeFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scope");
        QTest::newRow("region") << QStringLiteral("region") << 0;
        QTest::newRow("screen") << QStringLiteral("screen") << 1;
        QTest::newRow("window") << QStringLiteral("window") << 2;
        // Matching is case-sensitive: "Window" is not recognised and falls back to 0, the region
        // scope, just like junk and empty text.
        QTest::newRow("upper case") << QStringLiteral("Window") << 0;
        QTest::newRow("junk") << QStringLiteral("everything") << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void scopeFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, scope);
        QCOMPARE(int(recordpage::scopeFromText(text)), scope);
        // Only the three recognised names survive the way back. Junk also maps to 0, but turning 0
        // into text gives "region" and not the original junk.
        if (scope != 0 || text == QLatin1String("region"))
            QCOMPARE(recordpage::scopeText(RecordPanel::Scope(scope)), text);
    }

    // Stores a changed record, checks a selection of keys in the file with Python, then loads the
    // record again and compares it as a whole. Loading through ConfigManager alone would not prove
    // that the values reached the disk.
    void optionsRoundTripThroughTheFile()
    {
        ConfigManager& config = ConfigManager::instance();
        RecordPanel::Options o;
        o.scope = RecordPanel::Scope::Window;
        o.mp4 = true;
        o.audio = QStringLiteral("mic");
        o.gain = QStringLiteral("-6");
        o.showKeys = false;
        o.barCaptureMode = QStringLiteral("off");
        o.fps = 15;
        o.gifMaxWidth = 800;
        o.openTrim = false;
        o.afterAction = QStringLiteral("folder");
        recordpage::storeOptions(config, o);
        QCOMPARE(iniValue(QStringLiteral("recording/scope")), QStringLiteral("window"));
        QCOMPARE(iniValue(QStringLiteral("recording/format")), QStringLiteral("mp4"));
        QCOMPARE(iniValue(QStringLiteral("recording/gain")), QStringLiteral("-6"));
        QCOMPARE(iniValue(QStringLiteral("recording/fps")), QStringLiteral("15"));
        QCOMPARE(iniValue(QStringLiteral("capture/gifMaxWidth")), QStringLiteral("800"));
        QCOMPARE(iniValue(QStringLiteral("recording/afterAction")), QStringLiteral("folder"));
        // Covers the fields that were not looked up in the file one by one, such as audio,
        // showKeys and openTrim.
        QCOMPARE(recordpage::loadOptions(config), o);

        // The factory record writes the factory values back.
        recordpage::storeOptions(config, RecordPanel::Options());
        QCOMPARE(iniValue(QStringLiteral("recording/scope")), QStringLiteral("region"));
        QCOMPARE(iniValue(QStringLiteral("recording/format")), QStringLiteral("gif"));
        QCOMPARE(recordpage::loadOptions(config), RecordPanel::Options());
        // Writing them again changes nothing on disk.
        const QDateTime before = QFileInfo(config.configFilePath()).lastModified();
        const QByteArray bytes = readFile(config.configFilePath());
        recordpage::storeOptions(config, RecordPanel::Options());
        QCOMPARE(readFile(config.configFilePath()), bytes);
        QCOMPARE(QFileInfo(config.configFilePath()).lastModified(), before);
    }

    // Clip rows -----------------------------------------------------------------

    void durationText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // Zero and negative lengths give empty text, not "00:00", so an unknown duration shows
        // nothing.
        QTest::newRow("zero") << qint64(0) << QString();
        QTest::newRow("negative") << qint64(-5) << QString();
        // Milliseconds are cut off, not rounded: 999 ms is 0 whole seconds.
        QTest::newRow("under a second") << qint64(999) << QStringLiteral("00:00");
        QTest::newRow("7 s") << qint64(7000) << QStringLiteral("00:07");
        // One millisecond short of an hour. Rounding would turn 3599.999 s into 1:00:00, while
        // truncating leaves 3599 s, which is 59:59.
        QTest::newRow("59:59") << qint64(3599999) << QStringLiteral("59:59");
        // 3723 s is 3600 + 2 × 60 + 3. The hour appears only when it is needed and has no leading
        // zero, while minutes and seconds keep two digits.
        QTest::newRow("1:02:03") << qint64(3723000) << QStringLiteral("1:02:03");
    }

    void durationText()
    {
        QFETCH(qint64, ms);
        // QTEST compares the result with the value of the named column in the current row, so the
        // expected text needs no QFETCH.
        QTEST(recordpage::durationText(ms), "text");
    }

    void clipFromShot_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("dims");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("duration");
        // The file on disk has 2048 bytes while the record says 5 MB. The expected "2.0 KB" shows
        // that the real file size takes precedence.
        QTest::newRow("gif on disk") << QStringLiteral("a.gif") << true << 640 << 480 << 10 << 7000
                                     << QStringLiteral("GIF") << QStringLiteral("640 × 480 · 10 fps")
                                     << QStringLiteral("2.0 KB") << QStringLiteral("00:07");
        // Without a file the size comes from the record: 5 × 1024 × 1024 bytes is "5.0 MB". A rate
        // of 0 drops the fps part, and a duration of 0 leaves that text empty.
        QTest::newRow("missing, stored size") << QStringLiteral("gone.gif") << false << 640 << 480 << 0 << 0
                                              << QStringLiteral("GIF") << QStringLiteral("640 × 480")
                                              << QStringLiteral("5.0 MB") << QString();
        // Unknown dimensions empty the whole text, even though a rate of 10 is known. The
        // upper-case suffix also has to be recognised.
        QTest::newRow("0 x 0 at 10 fps") << QStringLiteral("b.GIF") << true << 0 << 0 << 10 << 1000
                                         << QStringLiteral("GIF") << QString() << QStringLiteral("2.0 KB")
                                         << QStringLiteral("00:01");
        QTest::newRow("mp4 any case") << QStringLiteral("c.MP4") << true << 1280 << 720 << 30 << 3723000
                                      << QStringLiteral("MP4") << QStringLiteral("1280 × 720 · 30 fps")
                                      << QStringLiteral("2.0 KB") << QStringLiteral("1:02:03");
    }

    // Builds a record by hand, without the store, and checks each text of the resulting row. The
    // id is arbitrary and only has to come through unchanged.
    void clipFromShot()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, onDisk);
        ShotRecord shot;
        shot.id = 77;
        shot.path = m_dir + QStringLiteral("/") + fileName;
        // A file left at this path would make the "missing" row read a size from disk.
        QFile::remove(shot.path);
        if (onDisk)
            QVERIFY(writeFile(shot.path, randomBytes(2048)));
        // Names an internal copy that does not exist, which is why the thumbnail must be null
        // below. It also differs from the file name in the path, so the check on clip.name shows
        // which of the two is displayed.
        shot.filename = QStringLiteral("Tessary_no_copy.png");
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, fps);
        QFETCH(int, durationMs);
        shot.width = width;
        shot.height = height;
        shot.fps = fps;
        shot.durationMs = durationMs;
        // Deliberately far from the 2048 bytes on disk, so that the size text tells which source
        // was used.
        shot.sizeBytes = 5 * 1024 * 1024;
        shot.createdAt = QDateTime(QDate(2026, 12, 17), QTime(3, 4));
        const RecordPanel::Clip clip = recordpage::clipFromShot(shot, QSize(72, 40), 1.0, true);
        QCOMPARE(clip.id, qint64(77));
        QCOMPARE(clip.name, fileName);
        QTEST(clip.format, "format");
        QTEST(clip.dimsText, "dims");
        QTEST(clip.sizeText, "size");
        QTEST(clip.durationText, "duration");
        QCOMPARE(clip.createdText, QStringLiteral("12-17 03:04"));
        // Trimming needs both an MP4 and the last argument set to true. The final check passes
        // false and expects no trimming for any format.
        QCOMPARE(clip.canTrim, clip.format == QLatin1String("MP4"));
        QVERIFY(clip.thumb.isNull());
        QVERIFY(!recordpage::clipFromShot(shot, QSize(72, 40), 1.0, false).canTrim);
    }

    // The recording holds random bytes that no image reader could decode, so a thumbnail can only
    // come from the frame handed to insertShot().
    void thumbnailFromTheInternalCopy()
    {
        const QString path = m_dir + QStringLiteral("/thumbed.gif");
        QVERIFY(writeFile(path, randomBytes(100)));
        // A wide frame makes the width the limit: 144 / 400 is 0.36, and 100 × 0.36 gives the
        // height of 36 expected below, well under the box height of 80.
        QPixmap frame(400, 100);
        frame.fill(Qt::red);
        StorageService& store = StorageService::instance();
        const qint64 id = store.insertShot(frame, path, QString(), QStringLiteral("recording"));
        QVERIFY(id > 0);
        const ShotRecord shot = store.findShot(id);
        const RecordPanel::Clip clip = recordpage::clipFromShot(shot, QSize(144, 80), 2.0, false);
        QVERIFY(!clip.thumb.isNull());
        // Fitted into the box with its aspect kept, at the page's ratio.
        QCOMPARE(clip.thumb.size(), QSize(144, 36));
        // The size checked above is in device pixels, so at a ratio of 2.0 the thumbnail covers 72
        // × 18 logical pixels. A ratio of 0.0 is replaced by 1.0.
        QCOMPARE(clip.thumb.devicePixelRatio(), 2.0);
        QCOMPARE(recordpage::clipFromShot(shot, QSize(72, 40), 0.0, false).thumb.devicePixelRatio(), 1.0);
        QCOMPARE(clip.name, QStringLiteral("thumbed.gif"));
        // Takes the entry out of the shared store again, so later tests do not meet it.
        store.deleteShot(id);
    }

    // gifski --------------------------------------------------------------------

    void gifskiVersion_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("version");
        QTest::newRow("name and version") << 0 << QStringLiteral("gifski 1.7.1\n") << QStringLiteral("1.7.1");
        // Any run of blanks may surround or separate the two words; the version must come out
        // without them.
        QTest::newRow("extra blanks") << 0 << QStringLiteral("  gifski   1.32.0  ") << QStringLiteral("1.32.0");
        QTest::newRow("nothing") << 0 << QString() << QString();
        // A non-zero exit code discards the output even when the text would parse.
        QTest::newRow("failed") << 2 << QStringLiteral("gifski 1.7.1") << QString();
    }

    void gifskiVersion()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QTEST(recordpage::gifskiVersion(exitCode, output), "version");
    }

    void gifskiPeers_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("version");
#ifdef TESSARY_GIFSKI_DIR
        QTest::newRow("npm gifski") << QStringLiteral(TESSARY_GIFSKI_DIR "/gifski") << QString()
                                    << QStringLiteral("1.7.1");
#endif
        QTest::newRow("stand-in") << QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/fake-gifski") << QString()
                                  << QStringLiteral("1.7.1");
        QTest::newRow("stand-in without version")
            << QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/fake-gifski") << QStringLiteral("noversion")
            << QString();
    }

    // The probe's command line against the programs it meets.
    void gifskiPeers()
    {
        // Starts the real process and feeds its exit code and output to gifskiVersion(), so the
        // parsing is checked against actual output and not only against typed-in strings.
        QFETCH(QString, program);
        QFETCH(QString, mode);
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QProcess p;
        // setProcessEnvironment() replaces the whole environment, so the mode is added to a copy
        // of the current one. Starting from an empty one would lose PATH.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!mode.isEmpty())
            env.insert(QStringLiteral("FAKE_GIFSKI_MODE"), mode);
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("--version")});
        // Has to come before the exit code and output are read. It is also false when the program
        // could not be started.
        QVERIFY(p.waitForFinished(10000));
        QTEST(recordpage::gifskiVersion(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed()),
              "version");
    }

    // Calls findGifski() twice in one process with different PATH values, so a result remembered
    // from the first call would be noticed.
    void findGifskiFollowsPath()
    {
        const QByteArray path = qgetenv("PATH");
        const QString empty = test::testHome() + QStringLiteral("/nogifski");
        QDir().mkpath(empty);
        // The first folder is empty, but the system folders remain, so an installed gifski may
        // still be found there. The check on "none" below allows for that.
        qputenv("PATH", empty.toLocal8Bit() + ":/usr/bin:/bin");
        const QString none = RecordingService::findGifski();
        const QString withFake = test::testHome() + QStringLiteral("/fakegifski");
        QDir().mkpath(withFake);
        // QFile::copy() refuses to overwrite, so a copy from an earlier run has to go first. The
        // copy keeps the permissions of its source and so stays executable.
        QFile::remove(withFake + QStringLiteral("/gifski"));
        QVERIFY(QFile::copy(QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/fake-gifski"),
                            withFake + QStringLiteral("/gifski")));
        qputenv("PATH", withFake.toLocal8Bit() + ":/usr/bin:/bin");
        const QString found = RecordingService::findGifski();
        // Restored before the checks that follow, because a failing check returns at once and
        // would leave the changed PATH to later tests.
        qputenv("PATH", path);
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/gifski")))
            QVERIFY2(none.isEmpty(), qPrintable(none));
        QVERIFY(found.endsWith(QStringLiteral("/gifski")));
    }

    // Trim ----------------------------------------------------------------------

    void trimSegments_data()
    {
        QTest::addColumn<Ranges>("keep");
        QTest::addColumn<int>("fps");
        QTest::addColumn<Segments>("segments");
        // The ranges hold inclusive frame numbers, the segments microseconds with an exclusive
        // end. At 30 fps, frame 30 starts at 1 s, and the end is (59 + 1) / 30 = 2 s.
        QTest::newRow("rate 0 counts as 30") << Ranges{{30, 59}} << 0 << Segments{{1000000, 2000000}};
        // Each range is converted by itself: frames 0 to 2 end at 3 / 10 s, and frames 6 to 9 run
        // from 0.6 s to 1 s. The gap between them is kept.
        QTest::newRow("two ranges at 10") << Ranges{{0, 2}, {6, 9}} << 10
                                          << Segments{{0, 300000}, {600000, 1000000}};
        // 1 / 24 s is 41666.67 µs and 2 / 24 s is 83333.33 µs; both are cut to whole microseconds,
        // not rounded.
        QTest::newRow("truncating at 24") << Ranges{{1, 1}} << 24 << Segments{{41666, 83333}};
        // 3000000 frames at 60 fps last 50000 s, or 50000000000 µs. That is beyond 32 bits, so the
        // calculation must be done in 64 bits.
        QTest::newRow("long recording") << Ranges{{0, 2999999}} << 60 << Segments{{0, 50000000000LL}};
    }

    void trimSegments()
    {
        QFETCH(Ranges, keep);
        QFETCH(int, fps);
        QTEST(recordpage::trimSegments(keep, fps), "segments");
    }

    // The trimmed file takes the place of the recording and vanishes from its own path. The
    // lengths differ, 500 against 300 bytes, so leftover content of the old recording would be
    // noticed.
    void trimReplacesWithOneRename()
    {
        const QString rec = m_dir + QStringLiteral("/trim.mp4");
        const QString out = rec + QStringLiteral(".trim.mp4");
        const QByteArray trimmed = randomBytes(300);
        QVERIFY(writeFile(rec, randomBytes(500)));
        QVERIFY(writeFile(out, trimmed));
        QVERIFY(recordpage::replaceWithTrimmed(rec, out));
        QCOMPARE(readFile(rec), trimmed);
        QVERIFY(!QFileInfo::exists(out));
        // A missing result leaves the recording where it was.
        QString error;
        // The first call has already used up the trimmed file, so the same call now meets a
        // missing source. It must fail with a message before it touches the recording.
        QVERIFY(!recordpage::replaceWithTrimmed(rec, out, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(rec), trimmed);
    }

    // Export --------------------------------------------------------------------

    void exportCopy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        QTest::newRow("other folder") << QStringLiteral("other") << int(recordpage::ExportResult::Copied);
        // Replacing a different existing file is a success, not an error.
        QTest::newRow("over an existing file") << QStringLiteral("existing") << int(recordpage::ExportResult::Copied);
        QTest::newRow("onto itself") << QStringLiteral("self") << int(recordpage::ExportResult::SameFile);
        // The path goes into "out" and back up to rec.gif. Comparing the path strings would miss
        // that both name the same file.
        QTest::newRow("onto itself by another spelling")
            << QStringLiteral("selfDots") << int(recordpage::ExportResult::SameFile);
        QTest::newRow("onto itself through a link") << QStringLiteral("link") << int(recordpage::ExportResult::SameFile);
        QTest::newRow("target is a folder") << QStringLiteral("folder") << int(recordpage::ExportResult::Failed);
        QTest::newRow("folder missing") << QStringLiteral("nofolder") << int(recordpage::ExportResult::Failed);
        QTest::newRow("source missing") << QStringLiteral("nosource") << int(recordpage::ExportResult::Failed);
    }

    // Each kind prepares its own source and target, then the checks follow from the expected
    // result. Copied must give equal files, and Failed must give a message.
    void exportCopy()
    {
        QFETCH(QString, kind);
        QFETCH(int, result);
        const QString base = m_dir + QStringLiteral("/export-") + kind;
        // Each kind works in a folder of its own that is emptied first, since QFile::link() would
        // fail on a leftover target.
        QDir(base).removeRecursively();
        QDir().mkpath(base + QStringLiteral("/out"));
        const QString source = base + QStringLiteral("/rec.gif");
        // An odd length of 3145745 bytes, so a copy made in blocks of a power of two ends with a
        // short last block.
        const QByteArray bytes = randomBytes(3 * 1024 * 1024 + 17);
        if (kind != QLatin1String("nosource"))
            QVERIFY(writeFile(source, bytes));
        QString target = base + QStringLiteral("/out/copy.gif");
        const QByteArray old = randomBytes(1000);
        // The row without a source gets an old target as well, to show further down that a failed
        // export leaves it intact.
        if (kind == QLatin1String("existing") || kind == QLatin1String("nosource"))
            QVERIFY(writeFile(target, old));
        if (kind == QLatin1String("self"))
            target = source;
        if (kind == QLatin1String("selfDots"))
            target = base + QStringLiteral("/out/../rec.gif");
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(source, target));
        }
        if (kind == QLatin1String("folder"))
            QDir().mkpath(target);
        // The folder "none" is never created, and the expected failure means that exportCopy()
        // must not create it either.
        if (kind == QLatin1String("nofolder"))
            target = base + QStringLiteral("/none/copy.gif");

        QString error;
        QCOMPARE(int(recordpage::exportCopy(source, target, &error)), result);
        if (kind != QLatin1String("nosource"))
            QCOMPARE(readFile(source), bytes);  // the recording is never touched
        if (result == int(recordpage::ExportResult::Copied))
            QVERIFY(cmpEqual(source, target));
        if (result == int(recordpage::ExportResult::Failed)) {
            QVERIFY(!error.isEmpty());
            if (kind == QLatin1String("nosource"))
                QCOMPARE(readFile(target), old);
        }
        // The link must still be a link; replacing it with a copy of the recording would also have
        // left the source bytes unchanged.
        if (kind == QLatin1String("link"))
            QVERIFY(QFileInfo(target).isSymLink());
        // No temporary file is left beside the target.
        const QStringList left = QDir(base + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : left)
            QVERIFY2(name == QLatin1String("copy.gif"), qPrintable(name));
    }

    void failedExportKeepsTheOldTarget()
    {
        if (::geteuid() == 0) {
            // Root writes through any permission; make the copy fail by reading instead.
            const QString base = m_dir + QStringLiteral("/export-readfail");
            QDir().mkpath(base);
            const QString target = base + QStringLiteral("/copy.gif");
            const QByteArray old = randomBytes(500);
            QVERIFY(writeFile(target, old));
            // A folder cannot be read as a file.
            QCOMPARE(int(recordpage::exportCopy(base, target)), int(recordpage::ExportResult::Failed));
            QCOMPARE(readFile(target), old);
            return;
        }
        const QString base = m_dir + QStringLiteral("/export-locked");
        QDir().mkpath(base);
        const QString source = m_dir + QStringLiteral("/locked-source.gif");
        QVERIFY(writeFile(source, randomBytes(1000)));
        const QString target = base + QStringLiteral("/copy.gif");
        const QByteArray old = randomBytes(500);
        QVERIFY(writeFile(target, old));
        // Takes away the right to create or rename files in the folder, while copy.gif itself
        // stays writable. An export that overwrote the target in place would succeed here, so the
        // expected failure rules that out.
        QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QCOMPARE(int(recordpage::exportCopy(source, target)), int(recordpage::ExportResult::Failed));
        // Gives the folder its write permission back, so that it can be changed or removed later.
        QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(readFile(target), old);
    }

    // Clip actions on the store ------------------------------------------------

    void clipActions()
    {
        StorageService& store = StorageService::instance();
        const QString path = m_dir + QStringLiteral("/Tessary_20261217_030405.gif");
        const QByteArray bytes = randomBytes(4096);
        QVERIFY(writeFile(path, bytes));
        QPixmap frame(64, 48);
        frame.fill(Qt::blue);
        const qint64 id = store.insertShot(frame, path, QString(), QStringLiteral("recording"));
        QVERIFY(id > 0);
        // The rate of 12 stored here is the one the player must receive below.
        store.setMediaInfo(id, 5000, 12);
        const ShotRecord shot = store.findShot(id);
        // The store keeps this copy under its own name, apart from the recording at "path".
        // Deleting the entry must remove this copy and leave the recording.
        const QString internal = StorageService::internalCopyPath(shot.filename);
        QVERIFY(QFileInfo::exists(internal));
        // Counts how often an action asks the page to reload. It must stay 0 through play, trim,
        // export, reveal and a cancelled delete, and reach 1 only after a confirmed delete.
        int refreshed = 0;
        auto refresh = [&refreshed] { ++refreshed; };

        // Play hands path and rate to the player.
        QString played;
        int playedFps = -1;
        g_openVideoPlayer = [&](const QString& p, int fps) {
            played = p;
            playedFps = fps;
        };
        recordpage::runClipAction(id, RecordPanel::ClipAction::Play, nullptr, refresh);
        QCOMPARE(played, path);
        QCOMPARE(playedFps, 12);
        g_openVideoPlayer = {};
        recordpage::runClipAction(id, RecordPanel::ClipAction::Play, nullptr, refresh);  // no player: nothing

        // Trim: not on this platform; nothing changes.
        recordpage::runClipAction(id, RecordPanel::ClipAction::Trim, nullptr, refresh);
        QCOMPARE(readFile(path), bytes);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".trim.mp4")));

        // Export proposes the recording's own name in the movies folder.
        QString proposal;
        const QString outDir = m_dir + QStringLiteral("/exported");
        QDir().mkpath(outDir);
        recordpage::setSaveDialog([&](QWidget*, const QString&, const QString& proposed, const QString&) {
            proposal = proposed;
            return outDir + QStringLiteral("/copy.gif");
        });
        recordpage::runClipAction(id, RecordPanel::ClipAction::Export, nullptr, refresh);
        // Only the end is compared because the movies folder differs between machines.
        QVERIFY(proposal.endsWith(QStringLiteral("/Tessary_20261217_030405.gif")));
        QVERIFY(cmpEqual(path, outDir + QStringLiteral("/copy.gif")));
        // Onto the recording itself: intact.
        recordpage::setSaveDialog([&](QWidget*, const QString&, const QString&, const QString&) { return path; });
        recordpage::runClipAction(id, RecordPanel::ClipAction::Export, nullptr, refresh);
        QCOMPARE(readFile(path), bytes);
        // Cancelled: nothing.
        recordpage::setSaveDialog([](QWidget*, const QString&, const QString&, const QString&) { return QString(); });
        recordpage::runClipAction(id, RecordPanel::ClipAction::Export, nullptr, refresh);

        // Reveal opens the folder through the desktop's handler.
        const QString opened = test::testHome() + QStringLiteral("/opened.txt");
        QFile::remove(opened);
        recordpage::runClipAction(id, RecordPanel::ClipAction::Reveal, nullptr, refresh);
        // The handler runs as a separate process, so its output may arrive after the action has
        // returned. The shell creates the file before echo writes to it, hence the extra test for
        // content.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(opened) && !readFile(opened).isEmpty(), 5000);
        QVERIFY(QString::fromUtf8(readFile(opened)).contains(m_dir));

        // Delete asks first; cancelling keeps everything.
        QString asked;
        recordpage::setConfirm([&](QWidget*, const QString& title, const QString& text, const QString& yes,
                                   const QString& no) {
            // Joins title, question and both button texts into one string, so that two comparisons
            // cover them along with their order.
            asked = title + QLatin1Char('|') + text + QLatin1Char('|') + yes + QLatin1Char('|') + no;
            return false;
        });
        recordpage::runClipAction(id, RecordPanel::ClipAction::Delete, nullptr, refresh);
        QVERIFY(asked.startsWith(QStringLiteral("Tessary · 删除录像|从历史里删掉「") + shot.filename));
        QVERIFY(asked.endsWith(QStringLiteral("|删除|取消")));
        QCOMPARE(store.findShot(id).id, id);
        QCOMPARE(refreshed, 0);
        QVERIFY(QFileInfo::exists(internal));

        recordpage::setConfirm([](QWidget*, const QString&, const QString&, const QString&, const QString&) {
            return true;
        });
        recordpage::runClipAction(id, RecordPanel::ClipAction::Delete, nullptr, refresh);
        // findShot() answers with an id of -1 when the entry no longer exists.
        QCOMPARE(store.findShot(id).id, qint64(-1));
        QCOMPARE(refreshed, 1);
        QVERIFY(!QFileInfo::exists(internal));
        QCOMPARE(readFile(path), bytes);  // the GIF itself stays

        // Gone from history: every action only says so.
        played.clear();
        g_openVideoPlayer = [&](const QString& p, int) { played = p; };
        recordpage::runClipAction(id, RecordPanel::ClipAction::Play, nullptr, refresh);
        // The confirm hook still answers yes, so only the missing entry can keep this second
        // delete from counting another refresh.
        recordpage::runClipAction(id, RecordPanel::ClipAction::Delete, nullptr, refresh);
        QVERIFY(played.isEmpty());
        QCOMPARE(refreshed, 1);
    }

    // Runs once after the last test and undoes the PATH change made in initTestCase().
    void cleanupTestCase() { qputenv("PATH", m_path); }

private:
    // Qt's application object keeps referring to argc and argv, so they have to outlive it.
    // Members are destroyed in reverse order, which is why these stand before m_app.
    int m_argc = 1;
    // Writable storage, since argv is not const; the 14 characters and the closing zero fit into
    // 16.
    char m_arg0[16] = "tst_recordpage";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
    QString m_dir;
    QString m_bin;
    QByteArray m_path;
};

// The application object comes from initTestCase(). The .moc include after this line is needed
// because a class with Q_OBJECT is defined in a .cpp file.
TESSARY_TEST_MAIN_NOAPP(TestRecordPageData)
#include "tst_recordpagedata.moc"
