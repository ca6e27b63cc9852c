// The ZIP writer: exact bytes of the records, and archives read back by
// readers nobody here wrote (Info-ZIP's unzip and zipinfo, 7-Zip, Python's
// zipfile), including ZIP64 archives past the classic limits.
#include "history/zipwriter.h"
#include "tests/support/testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

using namespace tessary;

namespace {

// The uchar casts keep a byte of 0x80 or more from being sign-extended into the other half. Bytes
// 50 4B give 0x4B50.
quint16 le16(const QByteArray& b, int at) { return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8); }
// The low half comes first and the high half is widened before the shift: 50 4B 03 04 gives 0x4B50
// and 0x0403, together 0x04034B50.
quint32 le32(const QByteArray& b, int at) { return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16; }

// A file that can't be opened gives the same empty result as an empty one, so a caller that must
// tell them apart checks for the file first.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short write counts as failure. The file is closed when f goes out of scope, so a program
// started next can read the bytes.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The same size and seed give the same bytes, so contents can be told apart by seed and made
// again.
QByteArray randomBytes(int n, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray out(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        out[i] = char(gen.generate() & 0xFF);
    return out;
}

// Python's zipfile reads the archive: testzip() must find nothing, and the
// names, sizes and CRCs it sees are answered as JSON.
QJsonObject pythonView(const QString& archive)
{
    // The count and both flag checks cover all entries, while names, sizes and CRCs stop at the
    // first 50 to keep the JSON short. A clean testzip() returns None, which arrives as a JSON
    // null.
    const QString script = QStringLiteral(
        "import json,sys,zipfile\n"
        "z=zipfile.ZipFile(sys.argv[1])\n"
        "bad=z.testzip()\n"
        "infos=z.infolist()\n"
        "print(json.dumps({'bad':bad,'count':len(infos),"
        "'names':[i.filename for i in infos[:50]],"
        "'utf8':all(i.flag_bits & 0x800 for i in infos),"
        "'stored':all(i.compress_type==0 for i in infos),"
        "'sizes':[i.file_size for i in infos[:50]],'crcs':[i.CRC for i in infos[:50]]}))\n");
    QByteArray out;
    QByteArray err;
    const int rc = test::runProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, archive},
                                    &out, &err, 600000);
    // The empty object makes the callers' checks fail: a missing "bad" is undefined and not null,
    // so isNull() is false, and a missing "count" falls back to toInt()'s default.
    if (rc != 0) {
        qWarning().noquote() << "zipfile:" << err;
        return {};
    }
    return QJsonDocument::fromJson(out).object();
}

// Info-ZIP tools write names in the locale's encoding: UTF-8 here.
QStringList utf8Locale() { return {QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("LANG=C.UTF-8")}; }

// Returns unzip's exit code: 0 for a good archive, 1 for a warning. -t reads every entry and
// checks its CRC without extracting, and both output streams go to the one buffer for the failure
// message.
int unzipTest(const QString& archive, QByteArray* out = nullptr)
{
    return test::runProgram(QStringLiteral("unzip"), {QStringLiteral("-tqq"), archive}, out, out, 600000);
}

// Returns 7-Zip's exit code, 0 when all entries test well; -bd leaves the progress display out of
// the captured output.
int sevenZipTest(const QString& archive, QByteArray* out = nullptr)
{
    return test::runProgram(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-bd"), archive}, out,
                            out, 600000);
}

}  // namespace

// Most tests write an archive in an inner block, so that the writer is gone before the finished
// file is examined, first by its bytes or then by outside readers. Archives in the shared folder
// have names of their own, so the tests don't depend on each other.
class TestZipWriter : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // When this function fails, Qt Test skips the tests, so a missing tool is reported once by
    // name instead of as many odd exit codes.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char* tool : {"unzip", "zipinfo", "7z", "cmp", "zip"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is needed (scripts/deps.sh test)").arg(tool)));
    }

    void crc_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("check value") << QByteArray("123456789");
        QTest::newRow("one byte") << QByteArray("a");
        QTest::newRow("seven bytes") << QByteArray("abcdefg");
        QTest::newRow("random 1000") << randomBytes(1000, 1);
        QTest::newRow("random 65537") << randomBytes(65537, 2);
    }
    void crc()
    {
        QFETCH(QByteArray, data);
        // Python's zlib.crc32 is the reference.
        const QString file = path(QStringLiteral("crc.bin"));
        QVERIFY(writeFile(file, data));
        QByteArray out;
        QCOMPARE(test::runProgram(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral("-c"),
                                   QStringLiteral("import zlib,sys;print(zlib.crc32(open(sys.argv[1],'rb').read()))"),
                                   file},
                                  &out),
                 0);
        // Python prints the CRC as an unsigned decimal with a newline. It can reach 4294967295,
        // too large for a signed 32-bit int, hence the wider parse.
        QCOMPARE(crc32Of(data), quint32(out.trimmed().toULongLong()));
        // Continued over pieces of any length, the same value.
        quint32 running = 0;
        // Nine bytes go in as pieces of 5 and 4. For empty data the loop never runs, so the
        // starting value 0 must itself be the CRC of nothing.
        for (int at = 0; at < data.size(); at += 5)
            running = crc32Update(running, data.constData() + at, qMin(5, int(data.size()) - at));
        QCOMPARE(running, crc32Of(data));
    }

    void dosTime_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("date");
        // Time is hours * 2048 + minutes * 32 + half the seconds, so 33 s is stored as 16. Date is
        // years since 1980, month and day in 7, 4 and 5 bits, so 2025 is stored as 45.
        QTest::newRow("14:07:33") << QDateTime(QDate(2025, 3, 9), QTime(14, 7, 33)) << (14 * 2048 + 7 * 32 + 16)
                                  << ((45 << 9) | (3 << 5) | 9);
        QTest::newRow("midnight 1980") << QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0)) << 0 << ((1 << 5) | 1);
        // The format can't express a year before 1980. The year field becomes 0 while month, day
        // and time are kept, so 1975-06-02 is stored as 1980-06-02; 59 s is stored as 29.
        QTest::newRow("before 1980") << QDateTime(QDate(1975, 6, 2), QTime(23, 59, 59))
                                     << (23 * 2048 + 59 * 32 + 29) << ((6 << 5) | 2);
    }
    void dosTime()
    {
        QFETCH(QDateTime, when);
        QFETCH(int, time);
        QFETCH(int, date);
        QCOMPARE(int(ZipWriter::dosTimeOf(when)), time);
        QCOMPARE(int(ZipWriter::dosDateOf(when)), date);
    }

    void emptyArchiveIsTheEndRecord()
    {
        const QString file = path(QStringLiteral("empty.zip"));
        {
            ZipWriter zip(file);
            QVERIFY(zip.isOpen());
            QVERIFY(zip.close());
            QVERIFY(!zip.isOpen());
        }
        const QByteArray bytes = readAll(file);
        // The end record is 22 bytes: the four of the signature, then 18 zero bytes, which are the
        // 36 hex zeros.
        QCOMPARE(bytes.toHex(), QByteArray("504b0506") + QByteArray(36, '0'));
        // xxd as the independent view of the same 22 bytes.
        QByteArray hex;
        QCOMPARE(test::runProgram(QStringLiteral("xxd"), {QStringLiteral("-p"), file}, &hex), 0);
        QCOMPARE(hex.trimmed(), bytes.toHex());
        const QJsonObject view = pythonView(file);
        // The default of -1 keeps a failed Python run from looking like a count of 0.
        QCOMPARE(view.value(QStringLiteral("count")).toInt(-1), 0);
        QCOMPARE(unzipTest(file), 1);  // unzip's "zipfile is empty" warning, not an error
        QCOMPARE(sevenZipTest(file), 0);
    }

    void recordBytes()
    {
        // One entry, every field of the three records where the format puts it.
        const QString file = path(QStringLiteral("one.zip"));
        const QByteArray data("hello, archive");
        const QString name = QStringLiteral("shots/图.png");
        const QByteArray utf8 = name.toUtf8();
        {
            ZipWriter zip(file);
            QVERIFY(zip.addData(data, name));
            QVERIFY(zip.close());
        }
        const QByteArray b = readAll(file);
        // The name has 11 characters but 13 bytes, since "图" takes three in UTF-8. The header
        // fields count bytes, so a length taken from the QString would be wrong.
        const int n = utf8.size();
        // Local header, name, data, directory header, name and end record: 30 + 13 + 14 + 46 + 13
        // + 22 = 138 bytes, with nothing between or after them.
        QCOMPARE(b.size(), 30 + n + int(data.size()) + 46 + n + 22);
        // The local header: version 20 means 2.0, flag 0x0800 marks the name as UTF-8, and method
        // 0 is stored, so the compressed size at 18 equals the plain size at 22. The 0 at 28 means
        // no extra field.
        QCOMPARE(le32(b, 0), 0x04034b50u);
        QCOMPARE(le16(b, 4), quint16(20));
        QCOMPARE(le16(b, 6), quint16(0x0800));
        QCOMPARE(le16(b, 8), quint16(0));
        QCOMPARE(le32(b, 14), crc32Of(data));
        QCOMPARE(le32(b, 18), quint32(data.size()));
        QCOMPARE(le32(b, 22), quint32(data.size()));
        QCOMPARE(int(le16(b, 26)), n);
        QCOMPARE(le16(b, 28), quint16(0));
        QCOMPARE(b.mid(30, n), utf8);
        QCOMPARE(b.mid(30 + n, data.size()), data);
        // The directory starts right behind the data, at 30 + 13 + 14 = 57. Its header repeats the
        // local fields, shifted by two bytes because it also holds the version that made the
        // entry.
        const int cd = 30 + n + int(data.size());
        QCOMPARE(le32(b, cd), 0x02014b50u);
        QCOMPARE(le16(b, cd + 4), quint16(20));
        QCOMPARE(le16(b, cd + 6), quint16(20));
        QCOMPARE(le16(b, cd + 8), quint16(0x0800));
        QCOMPARE(le16(b, cd + 12), le16(b, 10));  // same time and date as the local header
        QCOMPARE(le16(b, cd + 14), le16(b, 12));
        QCOMPARE(le32(b, cd + 16), crc32Of(data));
        QCOMPARE(int(le16(b, cd + 28)), n);
        QCOMPARE(le16(b, cd + 30), quint16(0));
        QCOMPARE(le32(b, cd + 38), 0u);
        // Offset of the entry's local header, 0 because it is the first thing in the file.
        QCOMPARE(le32(b, cd + 42), 0u);
        // The end record starts at 57 + 46 + 13 = 116. It holds the entry count twice, for this
        // disk and in total, then the directory's size, 59, and its offset, 57.
        const int end = cd + 46 + n;
        QCOMPARE(le32(b, end), 0x06054b50u);
        QCOMPARE(le16(b, end + 8), quint16(1));
        QCOMPARE(le16(b, end + 10), quint16(1));
        QCOMPARE(le32(b, end + 12), quint32(46 + n));
        QCOMPARE(le32(b, end + 16), quint32(cd));
        // zipinfo's own words for the same fields.
        QByteArray info;
        QCOMPARE(test::runProgram(QStringLiteral("zipinfo"), {QStringLiteral("-v"), file}, &info, nullptr, 30000,
                                  utf8Locale()),
                 0);
        // Collapses the runs of spaces with which zipinfo lines up its columns, so the texts below
        // need only single ones.
        info = info.simplified();
        QVERIFY2(info.contains("minimum software version required to extract: 2.0"), info.constData());
        QVERIFY(info.contains("version of encoding software: 2.0"));
        QVERIFY(info.contains("operating system of origin: MS-DOS"));
        QVERIFY(info.contains("compression method: none (stored)"));
        // Only the year is compared, since the entry was stamped a moment earlier and the finer
        // fields may have moved on.
        QVERIFY(info.contains("file last modified on (DOS date/time): "
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyy")).toLatin1()));
    }

    void peersRead_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("chinese names") << QStringList{QStringLiteral("shots/截图 一.png"), QStringLiteral("清单.json")}
                                       << QList<int>{5000, 300};
        // An entry without data must still leave the following one at the right offset. The first
        // comes from an empty file, the second from memory.
        QTest::newRow("empty entry") << QStringList{QStringLiteral("empty.txt"), QStringLiteral("after.bin")}
                                     << QList<int>{0, 17};
        QStringList many;
        QList<int> sizes;
        // Names are padded to five digits and sizes run from 0 to 899, so entry 12 is
        // "shots/00012.png" with 444 bytes. Empty entries turn up among the others, at 0, 900 and
        // so on.
        for (int i = 0; i < 3000; ++i) {
            many << QStringLiteral("shots/%1.png").arg(i, 5, 10, QLatin1Char('0'));
            sizes << (i * 37) % 900;
        }
        QTest::newRow("3000 entries") << many << sizes;
        // Exactly one chunk, read from a file, and two chunks with 3 bytes over, passed from
        // memory: both sides of the chunk boundary.
        QTest::newRow("chunk sized") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                     << QList<int>{int(ZipWriter::kChunkBytes), int(ZipWriter::kChunkBytes) * 2 + 3};
    }
    void peersRead()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, sizes);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        QDir src(path(QStringLiteral("src-") + tag));
        QVERIFY(src.mkpath(QStringLiteral(".")));
        const QString archive = path(tag + QStringLiteral(".zip"));
        {
            ZipWriter zip(archive);
            QVERIFY(zip.isOpen());
            for (int i = 0; i < names.size(); ++i) {
                const QByteArray data = randomBytes(sizes[i], quint32(i + 7));
                // Sources are kept under plain numbered names, so the later comparison finds them
                // by index whatever the entry is called.
                const QString file = src.filePath(QStringLiteral("f%1").arg(i));
                QVERIFY(writeFile(file, data));
                // Every other one from memory, the rest from files.
                QVERIFY2(i % 2 ? zip.addData(data, names[i]) : zip.addFile(file, names[i]),
                         qPrintable(zip.errorString()));
            }
            // The directory is written by close(), so no reader can be started before it.
            QVERIFY(zip.close());
        }
        QByteArray out;
        QVERIFY2(unzipTest(archive, &out) == 0, out.constData());
        QVERIFY2(sevenZipTest(archive, &out) == 0, out.constData());
        const QJsonObject view = pythonView(archive);
        QVERIFY(view.value(QStringLiteral("bad")).isNull());
        QCOMPARE(view.value(QStringLiteral("count")).toInt(), names.size());
        QVERIFY(view.value(QStringLiteral("utf8")).toBool());
        QVERIFY(view.value(QStringLiteral("stored")).toBool());
        // Holds 50 names at most, so the loop runs over what was reported and not over the full
        // list.
        const QJsonArray seen = view.value(QStringLiteral("names")).toArray();
        for (int i = 0; i < seen.size(); ++i)
            QCOMPARE(seen[i].toString(), names[i]);

        // Extracted, every file equals its source: by 7-Zip always, by
        // unzip where the names are ASCII (Debian's unzip reads the names of
        // an archive made on MS-DOS in the OEM code page, UTF-8 flag or not).
        bool ascii = true;
        // One non-ASCII name anywhere takes unzip off the list for the whole archive.
        for (const QString& n : names)
            ascii = ascii && n.toUtf8() == n.toLatin1() && n.toLatin1().size() == n.size()
                    && std::all_of(n.cbegin(), n.cend(), [](QChar c) { return c.unicode() < 128; });
        QStringList tools{QStringLiteral("7z")};
        if (ascii)
            tools << QStringLiteral("unzip");
        for (const QString& tool : tools) {
            const QString outDir = path(QStringLiteral("out-%1-%2").arg(tool, tag));
            // 7-Zip wants the folder joined to -o without a space and -y to answer its questions;
            // unzip takes the folder as a separate argument after -d.
            const QStringList args = tool == QLatin1String("7z")
                                         ? QStringList{QStringLiteral("x"), QStringLiteral("-bd"), QStringLiteral("-y"),
                                                       QStringLiteral("-o") + outDir, archive}
                                         : QStringList{QStringLiteral("-qq"), archive, QStringLiteral("-d"), outDir};
            QCOMPARE(test::runProgram(tool, args, nullptr, nullptr, 120000, utf8Locale()), 0);
            // The first 200 entries are compared byte for byte, which covers both addFile() and
            // addData(), as these alternate. The tests above have already read the whole archive.
            for (int i = 0; i < qMin(int(names.size()), 200); ++i) {
                const QString extracted = outDir + QLatin1Char('/') + names[i];
                // Must come before the comparison: readAll() gives empty bytes for a missing file,
                // which would equal an empty source.
                QVERIFY2(QFileInfo(extracted).isFile(), qPrintable(extracted));
                QVERIFY2(readAll(extracted) == readAll(src.filePath(QStringLiteral("f%1").arg(i))),
                         qPrintable(extracted));
            }
            QDir(outDir).removeRecursively();
        }
    }

    void zip64ManyEntries()
    {
        // Past 65535 entries: the ZIP64 end record and its locator, which
        // every reader must take in place of the 16-bit counts.
        const QString archive = path(QStringLiteral("many.zip"));
        const int count = 70000;
        {
            ZipWriter zip(archive);
            for (int i = 0; i < count; ++i)
                QVERIFY(zip.addData(QByteArray::number(i), QStringLiteral("e/%1.txt").arg(i)));
            QVERIFY(zip.close());
        }
        const QByteArray b = readAll(archive);
        // With no archive comment the end record is the last 22 bytes. The 20-byte locator stands
        // right before it, and the 56-byte ZIP64 end record before that, so all three are found by
        // counting back from the end.
        const int end = int(b.size()) - 22;
        QCOMPARE(le32(b, end), 0x06054b50u);
        // 0xFFFF tells a reader to take the count from the ZIP64 record.
        QCOMPARE(le16(b, end + 8), quint16(0xFFFF));
        QCOMPARE(le32(b, end - 20), 0x07064b50u);  // locator
        QCOMPARE(le32(b, end - 20 - 56), 0x06064b50u);  // ZIP64 end record
        QByteArray out;
        QVERIFY2(unzipTest(archive, &out) == 0, out.constData());
        QVERIFY2(sevenZipTest(archive, &out) == 0, out.right(2000).constData());
        const QJsonObject view = pythonView(archive);
        QVERIFY(view.value(QStringLiteral("bad")).isNull());
        // The count must come from the ZIP64 record: 70000 cut to 16 bits would be 4464.
        QCOMPARE(view.value(QStringLiteral("count")).toInt(), count);
        // The entries themselves stay classic: version 20, no extra field.
        QCOMPARE(le16(b, 4), quint16(20));
        QCOMPARE(le16(b, 28), quint16(0));
    }

    void zip64LargeSparseEntry()
    {
        // A source over 4 GiB (sparse, so it costs no disk) behind a small
        // one: the large entry gets the ZIP64 extra fields and version 45,
        // and the entry after it sits at an offset past 4 GiB.
        const QString big = path(QStringLiteral("big.raw"));
        // The cast comes before the shift, which would overflow a 32-bit int. The size is
        // 4294979641, and cut to 32 bits it would be 12345.
        const qint64 bigSize = (qint64(1) << 32) + 12345;
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("start") == 5);
            QVERIFY(f.resize(bigSize));
            // The marker goes into the last three bytes of the resized file, so the size stays as
            // set and both ends hold something other than zeros.
            QVERIFY(f.seek(bigSize - 3));
            QVERIFY(f.write("end") == 3);
        }
        const QString archive = path(QStringLiteral("big.zip"));
        {
            ZipWriter zip(archive);
            QVERIFY(zip.addData(QByteArray("first"), QStringLiteral("first.txt")));
            QVERIFY2(zip.addFile(big, QStringLiteral("big.raw")), qPrintable(zip.errorString()));
            QVERIFY(zip.addData(QByteArray("after"), QStringLiteral("after.txt")));
            QVERIFY(zip.close());
        }
        QFile::remove(big);
        QByteArray out;
        QVERIFY2(unzipTest(archive, &out) == 0, out.constData());
        QVERIFY2(sevenZipTest(archive, &out) == 0, out.constData());
        const QJsonObject view = pythonView(archive);
        QVERIFY(view.value(QStringLiteral("bad")).isNull());
        const QJsonArray sizes = view.value(QStringLiteral("sizes")).toArray();
        QCOMPARE(sizes.size(), 3);
        // JSON numbers arrive as doubles, which hold integers exactly up to 2^53, so no precision
        // is lost here.
        QCOMPARE(qint64(sizes[1].toDouble()), bigSize);
        QByteArray info;
        test::runProgram(QStringLiteral("zipinfo"), {QStringLiteral("-v"), archive}, &info);
        // This searches zipinfo's text as printed, unlike recordBytes(), so the three spaces
        // belong to the match.
        QVERIFY2(info.contains("minimum software version required to extract:   4.5"), info.left(3000).constData());
        // The small first entry is still a classic one.
        QVERIFY(info.contains("minimum software version required to extract:   2.0"));
        // The last entry reads back through the offset past 4 GiB.
        QCOMPARE(test::runProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("after.txt")}, &out),
                 0);
        QCOMPARE(out, QByteArray("after"));
        QFile::remove(archive);
    }

    void progressFollowsChunks()
    {
        const QString file = path(QStringLiteral("progress.src"));
        // Three full chunks and 10 bytes make four writes, the last one short.
        const QByteArray data = randomBytes(int(ZipWriter::kChunkBytes) * 3 + 10, 9);
        QVERIFY(writeFile(file, data));
        QList<qint64> seen;
        ZipWriter zip(path(QStringLiteral("progress.zip")));
        // The callback refers to seen, which is declared before zip and so outlives it.
        zip.setProgressCallback([&seen](qint64 written) { seen << written; });
        QVERIFY(zip.addFile(file, QStringLiteral("p.bin")));
        // The header, then one call per chunk, rising to the entry's end.
        QCOMPARE(seen.size(), 1 + 4);
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY(seen[i] > seen[i - 1]);
        // The callback reports the position in the archive, not the bytes of the source: 30 for
        // the header, 5 for "p.bin", then the data.
        QCOMPARE(seen.last(), qint64(30 + 5 + data.size()));
        QVERIFY(zip.close());
    }

    void failuresKeepTheArchiveValid()
    {
        const QString archive = path(QStringLiteral("failures.zip"));
        ZipWriter zip(archive);
        QVERIFY(zip.addData(QByteArray("one"), QStringLiteral("one.txt")));
        // A missing source: its own error, nothing written for it.
        QVERIFY(!zip.addFile(path(QStringLiteral("missing.png")), QStringLiteral("missing.png")));
        QVERIFY2(zip.errorString().startsWith(QStringLiteral("读不出 ") + path(QStringLiteral("missing.png"))),
                 qPrintable(zip.errorString()));
        // A folder is no source either.
        QVERIFY(!zip.addFile(m_dir.path(), QStringLiteral("dir")));
        QVERIFY(zip.errorString().startsWith(QStringLiteral("读不出 ")));
        // A name longer than the format can hold is refused, archive open.
        const QString longName(70000, QLatin1Char('n'));
        QVERIFY(!zip.addData(QByteArray("x"), longName));
        QVERIFY2(zip.errorString().contains(QStringLiteral("65535")), qPrintable(zip.errorString()));
        QVERIFY(!zip.addFile(path(QStringLiteral("missing.png")), longName));
        QVERIFY(zip.isOpen());
        QVERIFY(zip.addData(QByteArray("two"), QStringLiteral("two.txt")));
        // Four refused entries lie between the two good ones and none of them is counted.
        QCOMPARE(zip.entryCount(), 2);
        QVERIFY(zip.close());
        // A closed writer refuses everything: a second close() and both ways of adding return
        // false, and the archive checked below still holds its two entries.
        QVERIFY(!zip.close());
        QVERIFY(!zip.addData(QByteArray("late"), QStringLiteral("late.txt")));
        QVERIFY(!zip.addFile(archive, QStringLiteral("late.zip")));
        QByteArray out;
        QVERIFY2(unzipTest(archive, &out) == 0, out.constData());
        QCOMPARE(pythonView(archive).value(QStringLiteral("count")).toInt(), 2);
    }

    void longestName()
    {
        // A name of exactly the limit still goes in (unzip's own buffer is
        // shorter, so Python and 7-Zip are the readers here).
        const QString archive = path(QStringLiteral("longname.zip"));
        // "m" is one byte in UTF-8, so the number of characters is also the number of bytes.
        const QString name(ZipWriter::kMaxNameBytes, QLatin1Char('m'));
        {
            ZipWriter zip(archive);
            QVERIFY(zip.addData(QByteArray("max"), name));
            QVERIFY(zip.close());
        }
        const QJsonObject view = pythonView(archive);
        QVERIFY(view.value(QStringLiteral("bad")).isNull());
        QCOMPARE(view.value(QStringLiteral("names")).toArray().first().toString(), name);
        QCOMPARE(sevenZipTest(archive), 0);
    }

    void unwritableTarget()
    {
        // The parent folders don't exist. The constructor can't return a failure, so it shows
        // through isOpen() and errorString(), and the later calls return false.
        ZipWriter zip(path(QStringLiteral("no/such/folder/a.zip")));
        QVERIFY(!zip.isOpen());
        QVERIFY(zip.errorString().startsWith(QStringLiteral("无法写入 ")));
        QVERIFY(!zip.addData(QByteArray("x"), QStringLiteral("x")));
        QVERIFY(!zip.close());
    }

    void destructorCloses()
    {
        const QString archive = path(QStringLiteral("forgotten.zip"));
        {
            ZipWriter zip(archive);
            QVERIFY(zip.addData(QByteArray("kept"), QStringLiteral("kept.txt")));
            // No close(): going out of scope must still finish the archive.
        }
        QVERIFY(unzipTest(archive) == 0);
        QCOMPARE(pythonView(archive).value(QStringLiteral("count")).toInt(), 1);
    }

    void earlierArchiveSurvivesAFailedOne()
    {
        // The target takes the new archive only when close succeeds; until
        // then, and after a failure, the earlier file is there unchanged and
        // no temporary file is left beside it.
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("export.zip"));
        const QByteArray earlier("an earlier export");
        QVERIFY(writeFile(archive, earlier));
        {
            ZipWriter zip(archive);
            QVERIFY(zip.addData(randomBytes(50000, 3), QStringLiteral("a.bin")));
            // 50000 bytes have been accepted by now, yet the target still reads as before.
            QCOMPARE(readAll(archive), earlier);
            // Writes past this size fail (EFBIG) instead of killing the process.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            // Only the soft limit is lowered. The hard limit stays as it was, so the process may
            // raise the soft one again without special rights.
            rlimit small = saved;
            // Room for the first entry, not for the next nor the directory.
            small.rlim_cur = 50050;
            setrlimit(RLIMIT_FSIZE, &small);
            // Results are kept and checked only after the limit is restored. A failing QVERIFY
            // returns at once and would leave the small limit on for the tests that follow.
            const bool added = zip.addData(randomBytes(50000, 4), QStringLiteral("b.bin"));
            // Taken before the next calls, which may set an error of their own.
            const QString addError = zip.errorString();
            zip.addData(randomBytes(20000, 5), QStringLiteral("c.bin"));
            // The directory and end record for one entry need 46 + 5 + 22 = 73 bytes, more than
            // the 15 left, so close() has to fail.
            const bool closed = zip.close();
            setrlimit(RLIMIT_FSIZE, &saved);
            QVERIFY(!added);
            QVERIFY2(addError.startsWith(QStringLiteral("写入 b.bin 失败")), qPrintable(addError));
            QVERIFY(!closed);
        }
        QCOMPARE(readAll(archive), earlier);
        // Checked after the block, when the destructor has run as well. QDir::Hidden makes a
        // leftover whose name starts with a dot show up too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export.zip")});

        // A successful one replaces it.
        {
            ZipWriter zip(archive);
            QVERIFY(zip.addData(QByteArray("new"), QStringLiteral("new.txt")));
            QVERIFY(zip.close());
        }
        QVERIFY(unzipTest(archive) == 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export.zip")});
    }

    void failedEntryIsLeftOut()
    {
        // A write failure in the middle of an entry: the entry is cut off and
        // left out, the next one and the directory still go in.
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("partial.zip"));
        ZipWriter zip(archive);
        QVERIFY(zip.addData(randomBytes(1000, 6), QStringLiteral("ok1.bin")));
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Room for both small entries and the directory, about 2200 bytes together, but not for
        // the 400000 bytes between them.
        small.rlim_cur = 200000;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool big = zip.addData(randomBytes(400000, 7), QStringLiteral("toobig.bin"));
        // Works only if the failed entry was cut back to where it began; with its remains in place
        // the file would already be at the limit.
        const bool next = zip.addData(randomBytes(1000, 8), QStringLiteral("ok2.bin"));
        const bool closed = zip.close();
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!big);
        QVERIFY(next);
        // One failed entry doesn't make close() fail, as the directory still fits; in
        // earlierArchiveSurvivesAFailedOne() it did not.
        QVERIFY(closed);
        QByteArray out;
        QVERIFY2(unzipTest(archive, &out) == 0, out.constData());
        const QJsonObject view = pythonView(archive);
        QCOMPARE(view.value(QStringLiteral("count")).toInt(), 2);
        // The entry after the failed one is listed last, so the directory names only what is
        // complete.
        QCOMPARE(view.value(QStringLiteral("names")).toArray().last().toString(), QStringLiteral("ok2.bin"));
    }
};

TESSARY_TEST_MAIN_NOAPP(TestZipWriter)
#include "tst_zipwriter.moc"
