// The openers of the viewer and editor: a list opened at one entry (videos
// left out of the playlist, a video entry played instead), a file that
// cannot be read, files that are no regular files and pictures too large,
// the same file twice, and a pin edited and handed back.
#include "annotate/editorwindow.h"
#include "app/editoropeners.h"
#include "core/navigation.h"
#include "pins/pinmanager.h"
#include "pins/pinwindow.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/toastnotification.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QtEndian>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tessary;

namespace {

// Takes only visible editors, so one that is hidden but not yet deleted does not count as open.
// The list is a copy, which lets closeEditors() delete windows while walking it.
QList<EditorWindow*> editors()
{
    QList<EditorWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<EditorWindow*>(w); e && e->isVisible())
            out << e;
    return out;
}

// Deletes the windows outright instead of calling close(), so no close event runs and nothing can
// be asked or handed back between tests.
void closeEditors()
{
    for (EditorWindow* e : editors())
        delete e;
}

// The CRC of PNG chunks (ISO 3309), for a header rewritten by hand.
quint32 pngCrc(const char* data, qsizetype size)
{
    // The register starts as all ones and is inverted at the end, with bits taken lowest first, as
    // the PNG CRC demands. For the four bytes "IEND" the result is 0xAE426082.
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        // Plain char may be signed; without the cast a byte of 0x80 or more would be sign-extended
        // and flip the upper 24 bits too.
        c ^= quint8(data[i]);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Joins the non-empty labels of the first visible toast with '|', so a title and a message read as
// "title|message". It is empty while no toast shows, which lets the tests poll it until one
// appears.
QString toastText()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* t = qobject_cast<ToastNotification*>(w);
        if (!t || !t->isVisible())
            continue;
        QStringList texts;
        for (QLabel* l : t->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                texts << l->text();
        return texts.join(QLatin1Char('|'));
    }
    return {};
}

}  // namespace

// The cases share the files and hooks set up by initTestCase(). m_played lives through all of
// them, so a case that checks it clears it first; cleanup() runs after each data row as well.
class TestEditorOpeners : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup() { closeEditors(); }
    void playlist_data();
    void playlist();
    void unreadableFile();
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void refusesPicturePastThePixelLimit();
    void twoEditorsForOneFile();
    void pinHandedBack();

private:
    QTemporaryDir m_dir;
    QStringList m_images;
    QString m_video;
    QStringList m_played;
};

void TestEditorOpeners::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char* name : {"one.png", "two.png", "three.png"}) {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        m_images << m_dir.filePath(QLatin1String(name));
        QVERIFY(image.save(m_images.last()));
    }
    // Only a path: no file is written there, so the cases that play it depend on the name alone.
    m_video = m_dir.filePath(QStringLiteral("clip.mp4"));
    // Stands in for the player and records each call as "path@fps", so a video opened without a
    // frame rate shows up as "@0".
    g_openVideoPlayer = [this](const QString& path, int fps) { m_played << QStringLiteral("%1@%2").arg(path).arg(fps); };
    // Answers yes at once, so a question put through this hook cannot hold up the run.
    EditorWindow::setQuestionHook([](const QString&) { return true; });
}

void TestEditorOpeners::playlist_data()
{
    // The index counts in the list passed in, the position in the playlist without the video. With
    // one, two, clip, three, index 3 is three.png, which lands at position 2 once the clip is left
    // out.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("position");  // -1: no editor
    QTest::addColumn<bool>("plays");
    QTest::newRow("second image") << 1 << 1 << false;
    QTest::newRow("image after the video") << 3 << 2 << false;
    QTest::newRow("the video") << 2 << -1 << true;
    QTest::newRow("outside the list") << 7 << -1 << false;
    QTest::newRow("negative") << -1 << -1 << false;
}

void TestEditorOpeners::playlist()
{
    QFETCH(int, index);
    QFETCH(int, position);
    QFETCH(bool, plays);
    m_played.clear();
    const QStringList list = {m_images[0], m_images[1], m_video, m_images[2]};
    openPlaylistInViewer(list, index, nullptr);
    QCOMPARE(m_played, plays ? QStringList{m_video + QStringLiteral("@0")} : QStringList());
    const QList<EditorWindow*> open = editors();
    QCOMPARE(open.size(), position < 0 ? 0 : 1);
    if (position < 0)
        return;
    QCOMPARE(open.first()->playlist(), m_images);
    QCOMPARE(open.first()->currentIndex(), position);
    // Ties the shifted position back to the entry that was asked for: index 3 must still give
    // three.png.
    QCOMPARE(open.first()->path(), list.at(index));
}

void TestEditorOpeners::unreadableFile()
{
    const QString broken = m_dir.filePath(QStringLiteral("broken.png"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("nope");
    f.close();
    openFileInEditor(broken, nullptr);
    QVERIFY(editors().isEmpty());
    QTRY_COMPARE(toastText(), QStringLiteral("Tessary · 无法打开|不支持或文件损坏：broken.png"));
    m_played.clear();
    openFileInEditor(m_video, nullptr);
    QCOMPARE(m_played, QStringList{m_video + QStringLiteral("@0")});
    openFileInEditor(QString(), nullptr);
    QVERIFY(editors().isEmpty());
}

void TestEditorOpeners::refusesWhatIsNoRegularFile_data()
{
    // A FIFO nobody writes to would hold the GUI thread in its open.
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.png"));
    // mkfifo() fails on a path that already exists.
    if (!QFileInfo::exists(fifo))
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("list");
    QTest::addColumn<QString>("toast");
    for (bool list : {false, true}) {
        const QByteArray way = list ? " in the viewer" : " in the editor";
        QTest::newRow("fifo" + way) << fifo << list << "这是命名管道（FIFO），不是普通文件，不会打开";
        QTest::newRow("device" + way) << "/dev/zero" << list << "这是设备文件，不是普通文件，不会打开";
        QTest::newRow("proc file" + way) << "/proc/self/status" << list << "系统生成的虚拟文件";
    }
    // Dropping the four characters of ".png" turns pipe.png into pipe.mp4. The name alone must not
    // get it to the player.
    QTest::newRow("fifo named as a video") << fifo.chopped(4) + QStringLiteral(".mp4") << false
                                           << "命名管道";
}

void TestEditorOpeners::refusesWhatIsNoRegularFile()
{
    QFETCH(QString, path);
    QFETCH(bool, list);
    QFETCH(QString, toast);
    if (path.endsWith(QLatin1String(".mp4")) && !QFileInfo::exists(path))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // The rows share the same toast title, so a toast left from the row before must not be taken
    // for this one.
    test::hideToasts();
    m_played.clear();
    // The neighbour at index 0 is a good image, yet refusing the chosen entry must not open an
    // editor on it instead.
    if (list)
        openPlaylistInViewer({m_images[0], path}, 1, nullptr);
    else
        openFileInEditor(path, nullptr);
    // Returned at once (a blocked open would never come back), nothing opened.
    QVERIFY(editors().isEmpty());
    QVERIFY(m_played.isEmpty());
    QTRY_VERIFY2(toastText().startsWith(QStringLiteral("Tessary · 无法打开|")) && toastText().contains(toast),
                 qPrintable(toastText()));
}

void TestEditorOpeners::refusesPicturePastThePixelLimit()
{
    // A real PNG whose header says 20000 x 20000: refused by its size before
    // anything is decoded, so the test needs no gigabyte.
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray png;
    {
        // The block ends the buffer's hold on png before its bytes are searched and patched.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(small.save(&buffer, "PNG"));
    }
    // IHDR: length(4) "IHDR"(4) width(4) height(4) ...; its CRC covers type and data.
    const qsizetype ihdr = png.indexOf("IHDR");
    QVERIFY(ihdr > 0);
    // The type follows the 8-byte signature and 4-byte length, so ihdr is 12, the width sits at 16
    // and the height at 20, both big-endian.
    qToBigEndian<quint32>(20000, png.data() + ihdr + 4);
    qToBigEndian<quint32>(20000, png.data() + ihdr + 8);
    // Has to come after both sizes are written. It covers 4 bytes of type and 13 of data, and the
    // stored CRC follows right behind them, at ihdr + 17.
    const quint32 crc = pngCrc(png.constData() + ihdr, 17);
    qToBigEndian<quint32>(crc, png.data() + ihdr + 17);
    const QString path = m_dir.filePath(QStringLiteral("huge.png"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(png);
    f.close();
    // Shows that the patched header is still readable, so the refusal below comes from the size
    // and not from a damaged file.
    QCOMPARE(QImageReader(path).size(), QSize(20000, 20000));
    test::hideToasts();
    openFileInEditor(path, nullptr);
    QVERIFY(editors().isEmpty());
    // 20000 × 20000 is 400 million pixels, above the 256 million named in the message.
    QTRY_VERIFY2(toastText().contains(QStringLiteral("图片太大：20000 × 20000 像素，超过了 256 百万像素的上限")),
                 qPrintable(toastText()));
}

void TestEditorOpeners::twoEditorsForOneFile()
{
    openFileInEditor(m_images[0], nullptr);
    openFileInEditor(m_images[0], nullptr);
    // An open editor is not reused for the same path; each call makes its own window.
    QCOMPARE(editors().size(), 2);
}

void TestEditorOpeners::pinHandedBack()
{
    PinManager pins;
    QPixmap original(200, 150);
    original.fill(Qt::white);
    QPointer<PinWindow> pin = pins.createPin(original, QStringLiteral("截图"), QString());
    QVERIFY(pin);
    QVERIFY(test::waitExposed(pin.data()));
    editPinInEditor(pin, &pins);
    // The pin is hidden, not deleted, while its editor is open.
    QVERIFY(!pin->isVisible());
    QList<EditorWindow*> open = editors();
    QCOMPARE(open.size(), 1);
    EditorWindow* editor = open.first();
    QCOMPARE(editor->titleText(), QStringLiteral("Tessary · 编辑"));
    QPixmap layer(200, 150);
    layer.fill(Qt::transparent);
    {
        // The painter must be finished before the layer is handed on. The rectangle covers x 20 to
        // 69 and y 20 to 59.
        QPainter p(&layer);
        p.fillRect(QRect(20, 20, 50, 40), Qt::red);
    }
    editor->importAnnotationLayers({layer});
    // The editor's own pin action makes another pin, from the editor.
    const int before = int(pins.pins().size());
    editor->doPin();
    QCOMPARE(int(pins.pins().size()), before + 1);
    // The origin tells the new pin from the first one, which was created with "截图".
    QCOMPARE(pins.pins().last()->origin(), QStringLiteral("编辑器"));
    // Closing asks nothing and gives the pin its annotated image back.
    editor->close();
    QTRY_VERIFY(pin->isVisible());
    const QImage back = pin->pixmap().toImage();
    QCOMPARE(back.size(), QSize(200, 150));
    // (30, 30) lies inside the red rectangle; (150, 100) lies outside it, where the transparent
    // layer must let the white original through.
    QCOMPARE(back.pixelColor(30, 30), QColor(Qt::red));
    QCOMPARE(back.pixelColor(150, 100), QColor(Qt::white));
}

TESSARY_TEST_MAIN(TestEditorOpeners)
#include "tst_editoropeners.moc"
