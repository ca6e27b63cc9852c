// Image-dialog filters from the readable formats, and video suffixes.
#include "core/filetypes.h"
#include "tests/support/testenv.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QRegularExpression>

using namespace tessary;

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
};

namespace {
const char kAll[] = "所有支持的图片";
const char kAny[] = "所有文件 (*)";
}  // namespace

void TestFileTypes::filterFor_data()
{
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QString>("expected");
    const QString all = QString::fromUtf8(kAll);
    const QString any = QString::fromUtf8(kAny);

    QTest::newRow("all six, reader order shuffled")
        << QStringList{"gif", "tif", "tiff", "bmp", "webp", "jpeg", "jpg", "png", "svg", "ico"}
        << all + " (*.png *.jpg *.jpeg *.webp *.bmp *.tif *.tiff *.gif);;PNG (*.png);;JPEG (*.jpg *.jpeg);;"
                 "WebP (*.webp);;BMP (*.bmp);;TIFF (*.tif *.tiff);;GIF (*.gif);;" + any;
    QTest::newRow("only jpeg gives both JPEG patterns")
        << QStringList{"jpeg"} << all + " (*.jpg *.jpeg);;JPEG (*.jpg *.jpeg);;" + any;
    QTest::newRow("only tif gives the TIFF row")
        << QStringList{"tif"} << all + " (*.tif *.tiff);;TIFF (*.tif *.tiff);;" + any;
    QTest::newRow("capitals from the reader") << QStringList{"PNG", "GIF"}
                                              << all + " (*.png *.gif);;PNG (*.png);;GIF (*.gif);;" + any;
    QTest::newRow("none of the six") << QStringList{"svg", "xpm"} << all + " (*.png);;PNG (*.png);;" + any;
    QTest::newRow("nothing at all") << QStringList{} << all + " (*.png);;PNG (*.png);;" + any;
}

void TestFileTypes::filterFor()
{
    QFETCH(QStringList, formats);
    QFETCH(QString, expected);
    QList<QByteArray> bytes;
    for (const QString& f : formats)
        bytes << f.toLatin1();
    QCOMPARE(detail::imageOpenFilterFor(bytes), expected);
}

void TestFileTypes::lowerSetMergesDuplicates()
{
    const QSet<QString> set = detail::toLowerSet({"PNG", "png", "Jpeg", "\xe9tc"});
    QCOMPARE(set, (QSet<QString>{"png", "jpeg", QString::fromLatin1("\xe9tc").toLower()}));
}

void TestFileTypes::filterOnThisMachineOffersAllSix()
{
    // The image-format plugins (WebP, TIFF) are part of the installation.
    const QSet<QString> readable = detail::toLowerSet(QImageReader::supportedImageFormats());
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
    const QString first = filter.section(QStringLiteral(";;"), 0, 0);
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
    const int rc = test::runProgram(QStringLiteral("convert"),
                                    {QStringLiteral("-size"), QStringLiteral("7x5"), QStringLiteral("xc:#3366cc"), path});
    QCOMPARE(rc, 0);
    QImageReader reader(path);
    const QImage img = reader.read();
    QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(img.size(), QSize(7, 5));
}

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
    QTest::newRow("dot in folder only") << "/x/rec.mp4/clip" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFileTypes::video()
{
    QFETCH(QString, path);
    QFETCH(bool, video);
    QCOMPARE(isVideoFile(path), video);
}

int main(int argc, char** argv)
{
    tessary::test::isolateUserFolders();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestFileTypes tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_filetypes.moc"
