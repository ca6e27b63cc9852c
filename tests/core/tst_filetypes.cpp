// Image-dialog filters from the readable formats, video suffixes, and the
// regular-file check in front of every file the user names.
#include "core/filetypes.h"
#include "tests/support/hostilepictures.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QGuiApplication>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tessary;

// The tests call the file-type helpers with made-up format lists, with the formats this machine
// can read, and with real files, pipes, sockets and devices. They keep no members; the data
// functions prepare the rows, and the tests that need special files create them in temporary
// folders.
class TestFileTypes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filterFor_data();
    void filterFor();
    void lowerSetMergesDuplicates();
    void filterOnThisMachineOffersAllSix();
    void offeredPatternsReallyRead_data();
    void offeredPatternsReallyRead();
    void video_data();
    void video();
    void regularFile_data();
    void regularFile();
    void pipeBehindProcLink();
    void readIsBounded();
    void cutPictureRefusedWhateverItsName_data();
    void cutPictureRefusedWhateverItsName();
    void pictureWrittenWholeOnAFullDisk();
};

namespace {
// The first label heads the combined entry with all patterns, the second is the closing entry; the
// expected filters place one entry per format between them.
const char kAll[] = "所有支持的图片";
const char kAny[] = "所有文件 (*)";
}  // namespace

void TestFileTypes::filterFor_data()
{
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QString>("expected");
    const QString all = QString::fromUtf8(kAll);
    const QString any = QString::fromUtf8(kAny);

    // The order of the result is fixed and does not follow the reader, and formats outside the
    // six, here svg and ico, are left out.
    QTest::newRow("all six, reader order shuffled")
        << QStringList{"gif", "tif", "tiff", "bmp", "webp", "jpeg", "jpg", "png", "svg", "ico"}
        << all + " (*.png *.jpg *.jpeg *.webp *.bmp *.tif *.tiff *.gif);;PNG (*.png);;JPEG (*.jpg *.jpeg);;"
                 "WebP (*.webp);;BMP (*.bmp);;TIFF (*.tif *.tiff);;GIF (*.gif);;" + any;
    // Either spelling reported by the reader is enough to offer both patterns of that format.
    QTest::newRow("only jpeg gives both JPEG patterns")
        << QStringList{"jpeg"} << all + " (*.jpg *.jpeg);;JPEG (*.jpg *.jpeg);;" + any;
    QTest::newRow("only tif gives the TIFF row")
        << QStringList{"tif"} << all + " (*.tif *.tiff);;TIFF (*.tif *.tiff);;" + any;
    QTest::newRow("capitals from the reader") << QStringList{"PNG", "GIF"}
                                              << all + " (*.png *.gif);;PNG (*.png);;GIF (*.gif);;" + any;
    // With no usable format the filter falls back to PNG, so the dialog never gets an entry
    // without a pattern.
    QTest::newRow("none of the six") << QStringList{"svg", "xpm"} << all + " (*.png);;PNG (*.png);;" + any;
    QTest::newRow("nothing at all") << QStringList{} << all + " (*.png);;PNG (*.png);;" + any;
}

void TestFileTypes::filterFor()
{
    QFETCH(QStringList, formats);
    QFETCH(QString, expected);
    // The function takes byte arrays, the type in which QImageReader reports its formats.
    QList<QByteArray> bytes;
    for (const QString& f : formats)
        bytes << f.toLatin1();
    QCOMPARE(detail::imageOpenFilterFor(bytes), expected);
}

void TestFileTypes::lowerSetMergesDuplicates()
{
    // The last name holds the single byte 0xE9, which is not valid UTF-8 here; the expected value
    // shows that names are read as Latin-1. The two spellings of png become one entry, so three
    // remain.
    const QSet<QString> set = detail::toLowerSet({"PNG", "png", "Jpeg", "\xe9tc"});
    QCOMPARE(set, (QSet<QString>{"png", "jpeg", QString::fromLatin1("\xe9tc").toLower()}));
}

void TestFileTypes::filterOnThisMachineOffersAllSix()
{
    // The image-format plugins (WebP, TIFF) are part of the installation.
    const QSet<QString> readable = detail::toLowerSet(QImageReader::supportedImageFormats());
    // Checked first, so that a missing plugin is named as the cause and not reported as a wrong
    // filter.
    QVERIFY2(readable.contains("webp") && readable.contains("tiff"),
             "qt6-image-formats-plugins is not installed");
    QCOMPARE(imageOpenFilter(),
             QString::fromUtf8(kAll)
                 + " (*.png *.jpg *.jpeg *.webp *.bmp *.tif *.tiff *.gif);;PNG (*.png);;JPEG (*.jpg *.jpeg);;"
                   "WebP (*.webp);;BMP (*.bmp);;TIFF (*.tif *.tiff);;GIF (*.gif);;"
                 + QString::fromUtf8(kAny));
}

void TestFileTypes::offeredPatternsReallyRead_data()
{
    QTest::addColumn<QString>("suffix");
    const QString filter = imageOpenFilter();
    // The part before the first ";;" is the combined entry, which already lists every offered
    // pattern, so the other entries need no parsing.
    const QString first = filter.section(QStringLiteral(";;"), 0, 0);
    // Captures what follows "*." in each pattern: "*.png *.jpg" gives the rows png and jpg.
    const QRegularExpression re(QStringLiteral("\\*\\.(\\w+)"));
    auto it = re.globalMatch(first);
    while (it.hasNext()) {
        const QString s = it.next().captured(1);
        QTest::newRow(qPrintable(s)) << s;
    }
}

void TestFileTypes::offeredPatternsReallyRead()
{
    // Every pattern offered must open a file that an independent tool wrote.
    QFETCH(QString, suffix);
    const QString path = test::testHome() + QStringLiteral("/probe.") + suffix;
    // convert picks the output format from the suffix of the path. The sides differ, 7 by 5, so
    // that swapped dimensions would be noticed.
    const int rc = test::runProgram(QStringLiteral("convert"),
                                    {QStringLiteral("-size"), QStringLiteral("7x5"), QStringLiteral("xc:#3366cc"), path});
    QCOMPARE(rc, 0);
    QImageReader reader(path);
    const QImage img = reader.read();
    QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(img.size(), QSize(7, 5));
}

// The rows fix two rules: only the last suffix of the file name counts, and its case does not
// matter.
void TestFileTypes::video_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("video");
    QTest::newRow("mp4") << "/x/rec.mp4" << true;
    QTest::newRow("MP4 capitals") << "/x/REC.MP4" << true;
    QTest::newRow("mov") << "a.mov" << true;
    QTest::newRow("mkv") << "a.mkv" << true;
    QTest::newRow("webm") << "a.WebM" << true;
    QTest::newRow("avi") << "a.avi" << true;
    QTest::newRow("gif is not") << "a.gif" << false;
    QTest::newRow("mp4.zip is not") << "clip.mp4.zip" << false;
    QTest::newRow("no full stop") << "/x/mp4" << false;
    // The full stop belongs to a folder name, so the file itself has no suffix.
    QTest::newRow("dot in folder only") << "/x/rec.mp4/clip" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFileTypes::video()
{
    QFETCH(QString, path);
    QFETCH(bool, video);
    QCOMPARE(isVideoFile(path), video);
}

void TestFileTypes::regularFile_data()
{
    // Made for real: a FIFO nobody writes to, a device, a /proc file, a
    // socket, a folder, a link to a regular file and to a FIFO.
    static QTemporaryDir dir;
    // The folder is static because the rows only store paths; it must still exist when
    // regularFile() runs, after this function has returned.
    QVERIFY(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("shot.png"));
    QFile f(plain);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("png bytes");
    f.close();
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sock = dir.filePath(QStringLiteral("sock.png"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address starts out zeroed and at most all but its last byte is copied, so the path stays
    // terminated.
    std::strncpy(addr.sun_path, QFile::encodeName(sock).constData(), sizeof addr.sun_path - 1);
    // Binding creates the socket file, and it stays in the folder after the descriptor is closed.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    const QString linkToPlain = dir.filePath(QStringLiteral("link.png"));
    const QString linkToFifo = dir.filePath(QStringLiteral("linkfifo.png"));
    QVERIFY(QFile::link(plain, linkToPlain));
    QVERIFY(QFile::link(fifo, linkToFifo));

    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("problem");  // a piece of the sentence; empty: accepted
    QTest::newRow("regular") << plain << "";
    QTest::newRow("link to a regular file") << linkToPlain << "";
    QTest::newRow("fifo") << fifo << "命名管道";
    QTest::newRow("link to a fifo") << linkToFifo << "命名管道";
    QTest::newRow("character device") << "/dev/zero" << "设备文件";
    // Files in /proc and /sys look regular to stat(), so these two rows need a check that goes
    // beyond the file type.
    QTest::newRow("proc file") << "/proc/self/status" << "虚拟文件";
    QTest::newRow("sysfs file") << "/sys/kernel/mm/transparent_hugepage/enabled" << "虚拟文件";
    QTest::newRow("socket") << sock << "套接字";
    QTest::newRow("folder") << dir.path() << "文件夹";
    QTest::newRow("missing") << dir.filePath(QStringLiteral("gone.png")) << "不存在";
    QTest::newRow("empty path") << "" << "没有给出文件";
}

void TestFileTypes::regularFile()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);
    if (path.startsWith(QLatin1String("/sys/")) && !QFile::exists(path))
        QSKIP("no such sysfs file on this kernel");
    // None of these may block, the FIFO included: a blocked open never
    // comes back.
    QString why;
    // An empty `problem` means that the file must be accepted, so one comparison serves both kinds
    // of row.
    QCOMPARE(isRegularFile(path, &why), problem.isEmpty());
    QFile file;
    QCOMPARE(openRegularFile(file, path, &why), problem.isEmpty());
    // For accepted files this holds whatever the text is, since each string contains the empty
    // one; it matters only for the refused rows.
    QVERIFY2(why.contains(problem), qPrintable(why));
    QCOMPARE(file.isOpen(), problem.isEmpty());
    // The message must also name the file, for example gone.png. An empty path has no name to look
    // for.
    if (!problem.isEmpty() && !path.isEmpty())
        QVERIFY2(why.contains(QFileInfo(path).fileName()), qPrintable(why));
}

void TestFileTypes::pipeBehindProcLink()
{
    // A /proc link to a pipe (as /dev/stdin often is) is followed to the
    // pipe and refused as one, without blocking on it.
    int fds[2];
    // Nothing is written to the pipe and its write end stays open, so a read from it would wait
    // and not reach an end.
    QCOMPARE(::pipe(fds), 0);
    const QString viaProc = QStringLiteral("/proc/self/fd/%1").arg(fds[0]);
    QFile file;
    QString why;
    QVERIFY(!openRegularFile(file, viaProc, &why));
    QVERIFY2(why.contains(QStringLiteral("命名管道")), qPrintable(why));
    ::close(fds[0]);
    ::close(fds[1]);
}

void TestFileTypes::readIsBounded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.json"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048, 'x'));
    f.close();
    QByteArray bytes;
    QString why;
    // The limit is inclusive: 2048 bytes pass with a limit of 2048 and are refused with 2047.
    QVERIFY(readRegularFile(path, 2048, &bytes, &why));
    QCOMPARE(bytes.size(), 2048);
    // Emptied so that the later check shows that the refused call delivered no partial content.
    bytes.clear();
    QVERIFY(!readRegularFile(path, 2047, &bytes, &why));
    QVERIFY2(why.contains(QStringLiteral("太大")), qPrintable(why));
    QVERIFY(bytes.isEmpty());
    // The device never ends, so it has to be refused for what it is; the message must speak of a
    // device and not of the size.
    QVERIFY(!readRegularFile(QStringLiteral("/dev/zero"), 1 << 20, &bytes, &why));
    QVERIFY2(why.contains(QStringLiteral("设备文件")), qPrintable(why));
}

// A PNG that ends inside a chunk declaring 1.75 GiB is refused before the
// decode, which would reserve what the chunk declares; the reader decides by
// the content, so the name must not let it through.
void TestFileTypes::cutPictureRefusedWhateverItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("beforePixels");
    // Two positions of the damaged chunk times four names give eight rows.
    for (const bool before : {false, true}) {
        const char* where = before ? "chunk before the pixels" : "chunk after the pixels";
        QTest::addRow("png, %s", where) << QStringLiteral("cut.png") << before;
        QTest::addRow("another format's name, %s", where) << QStringLiteral("cut.svg") << before;
        QTest::addRow("jpg, %s", where) << QStringLiteral("cut.jpg") << before;
        QTest::addRow("no suffix, %s", where) << QStringLiteral("cut") << before;
    }
}

void TestFileTypes::cutPictureRefusedWhateverItsName()
{
    QFETCH(QString, name);
    QFETCH(bool, beforePixels);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The bytes are a PNG in each row; only the file name changes.
    f.write(test::pngCutInsideAHugeChunk(beforePixels));
    f.close();
    QString why;
    bool refused = false;
    QVERIFY(readRegularImage(path, &why, &refused).isNull());
    // A null image alone could also come from a failed decode; this flag tells the refusal apart
    // from that.
    QVERIFY(refused);
    QVERIFY2(why.contains(QStringLiteral("声明的数据结束之前就断了")), qPrintable(why));
}

TESSARY_TEST_ENTRY(argc, argv)
{
    tessary::test::isolateUserFolders();
    // Must be set before the application object is created, which loads the platform plugin; with
    // "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestFileTypes tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
void TestFileTypes::pictureWrittenWholeOnAFullDisk()
{
    if (::geteuid() != 0)
        QSKIP("a small file system of its own needs root to mount");
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkdir(mountPoint));
    // The temporary file system holds 256 KiB: enough for the small picture, too little for the
    // large one.
    QVERIFY2(::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=256k") == 0,
             strerror(errno));
    const QString target = mountPoint + QStringLiteral("/keep.png");
    QImage small(32, 32, QImage::Format_RGB32);
    small.fill(Qt::darkBlue);
    QString error;
    QVERIFY2(writeImageWhole(small, target, -1, &error), qPrintable(error));
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The content of the first picture is the reference for showing that the failed second write
    // left it untouched.
    const QByteArray before = kept.readAll();
    kept.close();
    // Noise does not compress: more than the disk has left.
    QImage big(600, 600, QImage::Format_RGB32);
    // Random colours leave 600 x 600 x 3 = 1,080,000 bytes that hardly shrink, about four times
    // the size of the disk. The mask sets the top byte of each pixel to fully opaque.
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
    const bool ok = writeImageWhole(big, target, -1, &error);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray after = kept.readAll();
    kept.close();
    // Listed before the unmount, because the files vanish with the file system. Hidden files are
    // included so that a leftover temporary file would be seen.
    const QStringList left = QDir(mountPoint).entryList(QDir::Files | QDir::Hidden);
    ::umount(QFile::encodeName(mountPoint).constData());
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("磁盘已满"));
    // Saving over an existing picture is all or nothing: on a full disk the old bytes stay, and no
    // other file remains beside them.
    QCOMPARE(after, before);
    QCOMPARE(left, QStringList{QStringLiteral("keep.png")});
}

#include "tst_filetypes.moc"
