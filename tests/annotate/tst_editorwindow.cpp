// Editor window: browsing a folder made by ImageMagick and exiftool, zoom and
// fit, the GIF played once, drawing with the tools (text included), the
// questions before annotations are lost, AI layer import, strokes past the
// undo limit, trash through the desktop trash (checked with trash-list),
// copy (checked with xclip) and save as (checked with identify).
#include "annotate/editorwindow.h"
#include "annotate/thumbnailstrip.h"
#include "annotate/tool.h"
#include "capture/floatingtoolbar.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ui/toastnotification.h"

using namespace tessary;
using test::closeToasts;
using test::currentToast;

namespace {

// The order matters: makeFolder() gives a.png the first colour, b.png the second and so on, and
// the GIF frames use the same sequence. A pixel's colour therefore tells which file or frame is
// shown.
const QColor kColors[] = {QColor(200, 40, 40), QColor(40, 200, 40), QColor(40, 40, 200), QColor(200, 200, 40),
                          QColor(40, 200, 200)};

// Returns the result of the program, which callers compare with 0 for success; output is collected
// only when out is given.
int run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    return test::runProgram(program, args, out);
}

// Presses and moves but does not release, so a test can look at the state in mid-drag. The caller
// has to send the mouseRelease itself. The moves are built by hand so that they report the left
// button as held.
void dragWith(QWidget* w, const QPoint& from, const QPoint& to, int steps = 4)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) {
        // The cast keeps the fraction; integer division would give 0 until the last step. QPoint
        // times a double rounds to whole pixels: for a distance of (190, 140) in 4 steps, the
        // first move is (48, 35) from the start.
        const QPointF p = from + (to - from) * (double(i) / steps);
        QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(w, &move);
    }
}

// The widget point of an image point.
QPoint onWidget(EditorWindow* w, const QPoint& imagePoint)
{
    // Holds only for the zoom and position at the time of the call, so take points after any key
    // that may change the view. With the image at (10, 50) and a zoom of 2, image point (20, 20)
    // becomes (50, 90).
    const QRectF r = w->imageRectOnWidget();
    return (r.topLeft() + QPointF(imagePoint) * w->zoom()).toPoint();
}

// A QPixmap made from a size alone has undefined content, so the fill is what gives it a known
// colour.
QPixmap solid(const QSize& size, const QColor& color)
{
    QPixmap p(size);
    p.fill(color);
    return p;
}

}  // namespace

// The folder of pictures is made once and shared, so a test that removes or adds files makes a
// folder of its own. Windows are created through open() or openPixmap(), or added to m_open by
// hand, and cleanup() deletes those that are left. Questions go to a hook that records the text
// and gives the answer the test has chosen.
class TestEditorWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void inMemory();
    void browsing();
    void brokenEntry();
    void singleImage();
    void unreadableSuffix();
    void exifUpright();
    void zoomAndFit();
    void tallImage();
    void gifPlaysOnce();
    void drawing_data();
    void drawing();
    void textTool_data();
    void textTool();
    void keysAndModes();
    void questions_data();
    void questions();
    void closeHandsBackWithoutQuestion();
    void importLayers();
    void strokesPastTheLimitStay();
    void trash_data();
    void trash();
    void copyAsXclipSeesIt();
    void toolbarActions();
    void saveAs();
    void contextMenu_data();
    void contextMenu();

private:
    EditorWindow* open(const QString& path);
    EditorWindow* openPixmap(const QPixmap& pixmap);
    QString makeFolder(const QString& name, int pngs);

    QTemporaryDir m_dir;
    QString m_folder;  // five PNGs, a rotated JPEG, a GIF, a tall PNG, a broken file
    // Guarded pointers, because a window that is closed may delete itself during the test; its
    // entry then reads null and cleanup() skips it.
    QList<QPointer<EditorWindow>> m_open;
    // The texts of the questions put since init(), in order. An empty list proves that nothing was
    // asked.
    QStringList m_asked;
    // What the hook replies: true goes ahead and loses the annotations or the file, false cancels.
    bool m_answer = true;
};

// Makes a.png, b.png and so on, each 320 x 200 in one colour. Returns an empty string as soon as
// one convert run fails, which callers can test for.
QString TestEditorWindow::makeFolder(const QString& name, int pngs)
{
    const QString folder = m_dir.filePath(name);
    QDir().mkpath(folder);
    for (int i = 0; i < pngs; ++i) {
        // The colours repeat after five files, so a sixth would look like the first.
        const QColor c = kColors[i % 5];
        if (run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("320x200"),
                                            QStringLiteral("xc:%1").arg(c.name()),
                                            QStringLiteral("%1/%2.png").arg(folder).arg(QChar('a' + i))})
            != 0)
            return {};
    }
    return folder;
}

void TestEditorWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_folder = makeFolder(QStringLiteral("pics"), 5);
    QVERIFY(!m_folder.isEmpty());
    // A JPEG stored sideways with EXIF orientation 6: 200 x 100 stored, red left half.
    const QString jpg = m_folder + QStringLiteral("/f-rotated.jpg");
    QCOMPARE(run(QStringLiteral("convert"),
                 {QStringLiteral("-size"), QStringLiteral("100x100"), QStringLiteral("xc:red"), QStringLiteral("-size"),
                  QStringLiteral("100x100"), QStringLiteral("xc:blue"), QStringLiteral("+append"), jpg}),
             0);
    // With -n, exiftool takes 6 as the raw tag value. -overwrite_original keeps it from leaving a
    // backup copy in the folder that is browsed.
    QCOMPARE(run(QStringLiteral("exiftool"), {QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation=6"),
                                              QStringLiteral("-n"), jpg}),
             0);
    // A five-frame GIF that plays quickly.
    QStringList gif = {QStringLiteral("-delay"), QStringLiteral("2")};
    // The delay is set ahead of the frames because ImageMagick applies it to the images that
    // follow. It counts hundredths of a second, so each frame lasts 20 ms. The last frame has
    // kColors[4], which gifPlaysOnce() looks for.
    for (int i = 0; i < 5; ++i)
        gif << QStringLiteral("-size") << QStringLiteral("60x40") << QStringLiteral("xc:%1").arg(kColors[i].name());
    // Undithered: ImageMagick's default dithering of a GIF takes seconds of CPU
    // for these few pixels, and minutes on a busy machine.
    gif << QStringLiteral("+dither") << QStringLiteral("-colors") << QStringLiteral("256") << QStringLiteral("-loop")
        << QStringLiteral("0") << m_folder + QStringLiteral("/g-anim.gif");
    QCOMPARE(run(QStringLiteral("convert"), gif), 0);
    // Taller than ImageMagick's default policy allows it to make.
    {
        QImage tall(1920, 30000, QImage::Format_Grayscale8);
        // A vertical ramp from 255 in the first row to 1 in the last: 29999 * 255 / 30000 is 254.
        // Grayscale8 has one byte per pixel, so width() bytes cover a row.
        for (int y = 0; y < tall.height(); ++y)
            memset(tall.scanLine(y), 255 - y * 255 / 30000, tall.width());
        QVERIFY(tall.save(m_folder + QStringLiteral("/h-tall.png")));
    }
    // The .png suffix gets the file into the playlist, but it cannot be decoded. It sorts last, so
    // End, or PageDown from h-tall.png, leads to it.
    QFile broken(m_folder + QStringLiteral("/i-broken.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG but not really");
    broken.close();

    // The hook is static, so setting it once here serves the windows of all the tests. It reads
    // m_answer when the question comes, which lets a test change the answer halfway.
    EditorWindow::setQuestionHook([this](const QString& text) {
        m_asked << text;
        return m_answer;
    });
}

void TestEditorWindow::init()
{
    m_asked.clear();
    m_answer = true;
    // Toasts outlive the window that raised them; one left by the previous test could satisfy a
    // currentToast() check in this one.
    closeToasts();
}

void TestEditorWindow::cleanup()
{
    // A test may have left the answer at false; a question raised while tidying up then still gets
    // a yes.
    m_answer = true;
    for (const QPointer<EditorWindow>& w : std::as_const(m_open))
        if (w)
            delete w.data();
    m_open.clear();
}

EditorWindow* TestEditorWindow::open(const QString& path)
{
    // Decodes with the editor's own reader and also hands over the path, from which the window
    // builds its playlist. openPixmap() passes an empty path instead and gets no playlist.
    auto* w = new EditorWindow(QPixmap::fromImage(EditorWindow::readImageFile(path)), path);
    m_open << w;
    w->show();
    // Only a warning, since QVERIFY contains a plain return and cannot be used in a function that
    // returns a value.
    if (!test::waitExposed(w))
        qWarning("editor not exposed");
    return w;
}

EditorWindow* TestEditorWindow::openPixmap(const QPixmap& pixmap)
{
    auto* w = new EditorWindow(pixmap, QString());
    m_open << w;
    w->show();
    if (!test::waitExposed(w))
        qWarning("editor not exposed");
    return w;
}

void TestEditorWindow::inMemory()
{
    // Has to come before the window is made, because the message is logged on opening. The test
    // also fails if the message does not appear.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("Editor opened · \\(in-memory\\) \\(64x48\\)")));
    EditorWindow* w = openPixmap(solid(QSize(64, 48), Qt::green));
    QVERIFY(w->playlist().isEmpty());
    // -1 means that the picture has no place in a playlist.
    QCOMPARE(w->currentIndex(), -1);
    QVERIFY(!w->thumbnailStrip()->isVisible());
    QVERIFY(!w->previousButton()->isVisible());
    QVERIFY(!w->nextButton()->isVisible());
    QCOMPARE(w->titleText(), QStringLiteral("Tessary · 编辑"));
    QCOMPARE(w->windowTitle(), QString());
    QVERIFY(w->browseBar()->isVisible());
    QVERIFY(!w->toolbar()->isVisible());
}

void TestEditorWindow::browsing()
{
    EditorWindow* w = open(m_folder + QStringLiteral("/c.png"));
    // Sorted by name, which the leading letters fix. The broken file counts as an entry too: the
    // list is made without decoding the files.
    const QStringList names = {"a.png", "b.png", "c.png", "d.png", "e.png", "f-rotated.jpg", "g-anim.gif",
                               "h-tall.png", "i-broken.png"};
    QStringList got;
    for (const QString& p : w->playlist())
        got << QFileInfo(p).fileName();
    QCOMPARE(got, names);
    QCOMPARE(w->currentIndex(), 2);
    QCOMPARE(w->titleText(), QStringLiteral("Tessary · 3 / 9 · c.png"));
    QCOMPARE(w->windowTitle(), QStringLiteral("c.png"));
    QVERIFY(w->thumbnailStrip()->isVisible());
    QCOMPARE(w->thumbnailStrip()->count(), 9);
    QCOMPARE(w->thumbnailStrip()->currentIndex(), 2);
    QVERIFY(w->previousButton()->isVisible());
    QVERIFY(w->nextButton()->isVisible());
    // The strip takes 100 pixels of the canvas.
    QCOMPARE(w->thumbnailStrip()->geometry(), QRect(0, w->height() - 100, w->width(), 100));
    QVERIFY(w->canvasRect().bottom() < w->height() - 100);

    QTest::keyClick(w, Qt::Key_Right);
    QCOMPARE(w->currentIndex(), 3);
    // The pixel proves that the picture itself changed and not just the index: d.png has
    // kColors[3].
    QCOMPARE(w->image().toImage().pixelColor(5, 5), kColors[3]);
    QCOMPARE(w->thumbnailStrip()->currentIndex(), 3);
    // In view mode Space steps forward; in edit mode it is held to pan, as keysAndModes() checks.
    QTest::keyClick(w, Qt::Key_Space);
    QCOMPARE(w->currentIndex(), 4);
    QTest::keyClick(w, Qt::Key_Home);
    QCOMPARE(w->currentIndex(), 0);
    QTest::keyClick(w, Qt::Key_Left);  // no wrap-around
    QCOMPARE(w->currentIndex(), 0);
    w->nextButton()->click();
    QCOMPARE(w->currentIndex(), 1);
    // Index 7 is h-tall.png, the last readable entry, so the step after it meets the broken one.
    w->navigateTo(7);
    QCOMPARE(w->currentIndex(), 7);
    QTest::keyClick(w, Qt::Key_PageDown);  // onto the broken file: stays
    QCOMPARE(w->currentIndex(), 7);
    // A click on a tile of the strip.
    emit w->thumbnailStrip()->activated(1);
    QCOMPARE(w->currentIndex(), 1);
    QCOMPARE(w->titleText(), QStringLiteral("Tessary · 2 / 9 · b.png"));
    // Collapsing the strip gives its room back to the canvas.
    const int before = w->canvasRect().height();
    // The button is found by its object name, so renaming it in the browse bar breaks this line.
    w->browseBar()->findChild<QToolButton*>(QStringLiteral("stripBtn"))->click();
    QVERIFY(!w->thumbnailStrip()->isVisible());
    QCOMPARE(w->canvasRect().height(), before + 100);
}

void TestEditorWindow::brokenEntry()
{
    EditorWindow* w = open(m_folder + QStringLiteral("/e.png"));
    const QImage before = w->image().toImage();
    // End aims at index 8, the broken file. A failed load must leave index, path and image as they
    // were, while the toast names the file that could not be opened.
    QTest::keyClick(w, Qt::Key_End);
    QCOMPARE(w->currentIndex(), 4);
    QTRY_COMPARE(currentToast().title, QStringLiteral("Tessary · 打开失败"));
    QCOMPARE(currentToast().text, QStringLiteral("i-broken.png"));
    QCOMPARE(w->image().toImage(), before);
    QCOMPARE(w->path(), m_folder + QStringLiteral("/e.png"));
}

void TestEditorWindow::singleImage()
{
    const QString folder = makeFolder(QStringLiteral("single"), 1);
    EditorWindow* w = open(folder + QStringLiteral("/a.png"));
    // A playlist of one behaves like none for browsing: no strip, no arrows, and a title without
    // the "1 / 1" position.
    QCOMPARE(w->playlist().size(), 1);
    QCOMPARE(w->currentIndex(), 0);
    QVERIFY(!w->thumbnailStrip()->isVisible());
    QVERIFY(!w->previousButton()->isVisible());
    QTest::keyClick(w, Qt::Key_Right);
    QCOMPARE(w->currentIndex(), 0);
    QCOMPARE(w->titleText(), QStringLiteral("Tessary · a.png"));
}

void TestEditorWindow::unreadableSuffix()
{
    const QString folder = makeFolder(QStringLiteral("oddsuffix"), 2);
    const QString odd = folder + QStringLiteral("/picture.data");
    QVERIFY(QFile::copy(folder + QStringLiteral("/a.png"), odd));
    QPixmap pixmap;
    // The format is named because the suffix says nothing about the content. The same suffix keeps
    // the file out of the playlist, which holds only the two PNGs.
    QVERIFY(pixmap.load(odd, "PNG"));
    auto* w = new EditorWindow(pixmap, odd);
    m_open << w;
    w->show();
    QVERIFY(test::waitExposed(w));
    QCOMPARE(w->playlist().size(), 2);
    QCOMPARE(w->currentIndex(), -1);
    QCOMPARE(w->titleText(), QStringLiteral("Tessary · picture.data"));
    QVERIFY(w->nextButton()->isVisible());
    // The shown file has no index to step from, so neither the key nor the button moves, although
    // the button is visible for the two files in the list.
    QTest::keyClick(w, Qt::Key_Right);
    w->nextButton()->click();
    QCOMPARE(w->currentIndex(), -1);
    QCOMPARE(w->path(), odd);
}

void TestEditorWindow::exifUpright()
{
    // ImageMagick's own idea of upright is the reference.
    const QString jpg = m_folder + QStringLiteral("/f-rotated.jpg");
    const QString upright = m_dir.filePath(QStringLiteral("upright.png"));
    QCOMPARE(run(QStringLiteral("convert"), {jpg, QStringLiteral("-auto-orient"), upright}), 0);
    const QImage reference(upright);
    QCOMPARE(reference.size(), QSize(100, 200));
    EditorWindow* w = open(m_folder + QStringLiteral("/e.png"));
    // Reached by browsing from e.png, so this checks the orientation on the path that loads a
    // neighbour and not only on opening.
    QTest::keyClick(w, Qt::Key_Right);
    QCOMPARE(QFileInfo(w->path()).fileName(), QStringLiteral("f-rotated.jpg"));
    const QImage shown = w->image().toImage();
    QCOMPARE(shown.size(), reference.size());
    // Orientation 6 turns the stored left half to the top, so the upper point is red and the lower
    // one blue. Both lie well away from the border between the colours.
    for (const QPoint p : {QPoint(50, 20), QPoint(50, 180)}) {
        const QColor a = shown.pixelColor(p), b = reference.pixelColor(p);
        // JPEG is lossy and the two decoders may differ a little, hence a tolerance of 40 per
        // channel; red and blue are much further apart.
        QVERIFY2(qAbs(a.red() - b.red()) < 40 && qAbs(a.blue() - b.blue()) < 40, qPrintable(a.name() + b.name()));
    }
}

void TestEditorWindow::zoomAndFit()
{
    EditorWindow* w = openPixmap(solid(QSize(100, 100), Qt::white));
    // A small image is never enlarged and stays centred.
    QCOMPARE(w->zoom(), 1.0);
    QVERIFY(w->fitMode());
    const QRect c = w->canvasRect();
    QCOMPARE(w->imageRectOnWidget().center(), QRectF(c).center());
    auto* label = w->browseBar()->findChild<QLabel*>();
    QCOMPARE(label->text(), QStringLiteral("100%"));
    // More presses than the range needs, so the zoom is held at exactly 8.0. The 40 presses the
    // other way do the same for the lower bound of 0.05.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(w->zoom(), 8.0);
    QCOMPARE(label->text(), QStringLiteral("800%"));
    QVERIFY(!w->fitMode());
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(w, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(w->zoom(), 0.05);
    QTest::keyClick(w, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(w->zoom(), 1.0);
    // The wheel over the title bar is not a zoom; over the canvas it is.
    QWheelEvent title(QPointF(200, 10), w->mapToGlobal(QPointF(200, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &title);
    QCOMPARE(w->zoom(), 1.0);
    // Zooming at the centre of the image leaves that centre in place, so the point can be compared
    // again after the drag below.
    const QPointF at = w->imageRectOnWidget().center();
    QWheelEvent canvas(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &canvas);
    // One wheel notch, an angle delta of 120, multiplies the zoom by 1.15. The image is then 115
    // pixels wide and still fits.
    QCOMPARE(w->zoom(), 1.15);
    // Panning keeps an image that fits centred.
    dragWith(w, at.toPoint(), at.toPoint() + QPoint(150, 90));
    QTest::mouseRelease(w, Qt::LeftButton, {}, at.toPoint() + QPoint(150, 90));
    QCOMPARE(w->imageRectOnWidget().center(), at);
    QTest::keyClick(w, Qt::Key_F);
    QVERIFY(w->fitMode());
    QCOMPARE(w->zoom(), 1.0);
}

void TestEditorWindow::tallImage()
{
    EditorWindow* w = open(m_folder + QStringLiteral("/h-tall.png"));
    QCOMPARE(w->image().size(), QSize(1920, 30000));
    // Fitting would need well under 5%: the lower bound holds.
    QCOMPARE(w->zoom(), 0.05);
    QCOMPARE(w->browseBar()->findChild<QLabel*>()->text(), QStringLiteral("5%"));
    // Panning down reaches the bottom and no further.
    const QRect c = w->canvasRect();
    // At 5% the 30000 rows take 1500 widget pixels. Three drags ask for 6000 upwards, far more
    // than there is to scroll, so the position has to be clamped.
    for (int i = 0; i < 3; ++i) {
        dragWith(w, c.center(), c.center() - QPoint(0, 2000), 2);
        QTest::mouseRelease(w, Qt::LeftButton, {}, c.center() - QPoint(0, 2000));
    }
    // QRect::bottom() is top + height - 1 while QRectF::bottom() is top + height, so the sum is
    // spelled out to compare the same edge.
    QCOMPARE(w->imageRectOnWidget().bottom(), double(c.top() + c.height()));
}

void TestEditorWindow::gifPlaysOnce()
{
    EditorWindow* w = open(m_folder + QStringLiteral("/g-anim.gif"));
    QVERIFY(w->movie());
    // The file itself asks for endless looping (-loop 0), so stopping after one pass is the
    // editor's doing.
    QTRY_COMPARE_WITH_TIMEOUT(w->movie()->state(), QMovie::NotRunning, 5000);
    QTRY_VERIFY(w->replayButton()->isVisible());
    // The last frame stays on screen.
    QCOMPARE(w->image().toImage().pixelColor(10, 10), kColors[4]);
    w->replayButton()->click();
    QCOMPARE(w->movie()->state(), QMovie::Running);
    QVERIFY(!w->replayButton()->isVisible());
    // Done while the replay is running: edit mode must pause the movie, not stop it, and must not
    // offer the replay button.
    w->setViewMode(EditorWindow::Edit);
    QCOMPARE(w->movie()->state(), QMovie::Paused);
    QVERIFY(!w->replayButton()->isVisible());
    // The tools draw on the frame the animation paused at.
    QCOMPARE(w->tools().first()->source().toImage(), w->image().toImage());
    w->setViewMode(EditorWindow::View);
    // Back in view mode the paused movie runs on to its end by itself, and the replay button
    // returns.
    QTRY_COMPARE_WITH_TIMEOUT(w->movie()->state(), QMovie::NotRunning, 5000);
    QTRY_VERIFY(w->replayButton()->isVisible());
}

void TestEditorWindow::drawing_data()
{
    // Each row gives the key that picks the tool, the id that both the tool and its command carry,
    // and whether the tool needs a drag. Counter and stamp are placed by a single click.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("drag");
    QTest::newRow("rect") << int(Qt::Key_R) << "rect" << true;
    QTest::newRow("ellipse") << int(Qt::Key_O) << "ellipse" << true;
    QTest::newRow("arrow") << int(Qt::Key_A) << "arrow" << true;
    QTest::newRow("line") << int(Qt::Key_L) << "line" << true;
    QTest::newRow("pencil") << int(Qt::Key_P) << "pencil" << true;
    QTest::newRow("mosaic") << int(Qt::Key_M) << "mosaic" << true;
    QTest::newRow("blur") << int(Qt::Key_B) << "blur" << true;
    QTest::newRow("highlighter") << int(Qt::Key_H) << "highlighter" << true;
    QTest::newRow("counter") << int(Qt::Key_N) << "counter" << false;
    QTest::newRow("stamp") << int(Qt::Key_K) << "stamp" << false;
}

void TestEditorWindow::drawing()
{
    QFETCH(int, key);
    QFETCH(QString, id);
    QFETCH(bool, drag);
    // A patterned picture so blur and mosaic change something.
    QImage picture(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            picture.setPixelColor(x, y, ((x / 4 + y / 4) % 2) ? Qt::white : Qt::black);
    EditorWindow* w = openPixmap(QPixmap::fromImage(picture));
    // One key press from view mode does two things: it enters edit mode and selects the tool.
    QTest::keyClick(w, Qt::Key(key));
    QCOMPARE(w->viewMode(), EditorWindow::Edit);
    QCOMPARE(w->activeToolId(), id);
    QVERIFY(w->toolbar()->isVisible());
    // Taken after the key press, since the switch to edit mode may move the image on the widget.
    const QPoint from = onWidget(w, QPoint(60, 60)), to = onWidget(w, QPoint(250, 200));
    if (drag) {
        dragWith(w, from, to);
        QCOMPARE(w->commandStack().commands().size(), 0);  // nothing until release
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    } else {
        QTest::mouseClick(w, Qt::LeftButton, {}, from);
    }
    QCOMPARE(w->commandStack().commands().size(), 1);
    QCOMPARE(w->commandStack().commands().first()->id(), id);
    // QImage comparison takes the format into account. Without the conversion the images could
    // differ by format alone, and the check would pass with nothing drawn.
    QVERIFY(w->composeResult().toImage() != picture.convertToFormat(w->composeResult().toImage().format()));
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->commandStack().appliedCount(), 0);
    // Undo has to restore the picture exactly. The result is brought to RGB32, the format picture
    // was made in, before comparing.
    QCOMPARE(w->composeResult().toImage().convertToFormat(QImage::Format_RGB32), picture);
}

void TestEditorWindow::textTool_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("finish");  // 0 Enter, 1 Escape, 2 focus leaves
    // The number of commands expected in the end: Escape discards the text, and text that is empty
    // or only spaces leaves no command however the field is ended.
    QTest::addColumn<int>("commands");
    QTest::newRow("enter") << "Hi there" << 0 << 1;
    QTest::newRow("leaving the field") << "Hi" << 2 << 1;
    QTest::newRow("escape") << "Hi" << 1 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
    QTest::newRow("blank") << "   " << 2 << 0;
}

void TestEditorWindow::textTool()
{
    QFETCH(QString, typed);
    QFETCH(int, finish);
    QFETCH(int, commands);
    EditorWindow* w = openPixmap(solid(QSize(400, 300), Qt::white));
    QTest::keyClick(w, Qt::Key_T);
    QCOMPARE(w->activeToolId(), QStringLiteral("text"));
    const QPoint at = onWidget(w, QPoint(40, 50));
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QLineEdit* line = w->textEditor();
    QVERIFY(line);
    QVERIFY(line->isVisible());
    // The text size is 18 image pixels, so the field scales it by the zoom to look like the final
    // drawing.
    QCOMPARE(line->font().pixelSize(), int(std::lround(18 * w->zoom())));
    // An open field is not an annotation yet; the command is created when the field ends.
    QCOMPARE(w->commandStack().commands().size(), 0);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("untouched"));
    QTest::keyClicks(line, typed);
    if (finish == 0)
        QTest::keyClick(line, Qt::Key_Return);
    else if (finish == 1)
        QTest::keyClick(line, Qt::Key_Escape);
    else {
        // Only a field that has the focus can lose it: it has it once the
        // window manager has made the window active, which a busy machine
        // can take a while to do.
        w->activateWindow();
        QVERIFY(test::waitActive(w));
        QTRY_VERIFY_WITH_TIMEOUT(line->hasFocus(), test::scaledMs(30000));
        line->clearFocus();
    }
    // However it ends, the field must be gone, so textEditor() is null again.
    QVERIFY(!w->textEditor());
    QCOMPARE(w->commandStack().commands().size(), commands);
    // The keys that end the field stay with it: Enter does not also copy,
    // Escape does not also leave edit mode.
    QCOMPARE(clipboard->text(), QStringLiteral("untouched"));
    QCOMPARE(w->viewMode(), EditorWindow::Edit);
    if (commands) {
        QCOMPARE(w->commandStack().commands().first()->id(), QStringLiteral("text"));
        const QImage out = w->composeResult().toImage();
        int dark = 0;
        // The 80 x 30 area to the right of and below the click at (40, 50). Counting pixels darker
        // than 200 avoids depending on the font or its smoothing.
        for (int y = 50; y < 80; ++y)
            for (int x = 40; x < 120; ++x)
                dark += out.pixelColor(x, y).lightness() < 200;
        QVERIFY2(dark > 20, "text pixels where the click was");
        int elsewhere = 0;
        // The lower half lies far below a line of 18 pixels, so a single pixel that is not white
        // means the text went to the wrong place.
        for (int y = 150; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                elsewhere += out.pixelColor(x, y) != QColor(Qt::white);
        QCOMPARE(elsewhere, 0);
    }
}

void TestEditorWindow::keysAndModes()
{
    EditorWindow* w = openPixmap(solid(QSize(300, 200), Qt::white));
    QTest::keyClick(w, Qt::Key_1);  // digits only pick tools in edit mode
    QCOMPARE(w->viewMode(), EditorWindow::View);
    QTest::keyClick(w, Qt::Key_A);
    QCOMPARE(w->viewMode(), EditorWindow::Edit);
    QCOMPARE(w->activeToolId(), QStringLiteral("arrow"));
    // The same kind of key that did nothing in view mode above now selects a tool.
    QTest::keyClick(w, Qt::Key_9);
    QCOMPARE(w->activeToolId(), QStringLiteral("counter"));
    QTest::mouseClick(w, Qt::LeftButton, {}, onWidget(w, QPoint(50, 50)));
    QTest::mouseClick(w, Qt::LeftButton, {}, onWidget(w, QPoint(150, 50)));
    QCOMPARE(w->commandStack().appliedCount(), 2);
    // An unknown tool id from the toolbar: edit mode, tool unchanged.
    emit w->toolbar()->toolSelected(QStringLiteral("callout"));
    QCOMPARE(w->activeToolId(), QStringLiteral("counter"));
    QTest::keyClick(w, Qt::Key_Escape);
    QCOMPARE(w->viewMode(), EditorWindow::View);
    // Leaving edit mode keeps the annotations; undo works in view mode too.
    QCOMPARE(w->commandStack().appliedCount(), 2);
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->commandStack().appliedCount(), 1);
    // Ctrl+Shift+Z and, below, Ctrl+Y are both redo; each is tried after an undo of its own.
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w->commandStack().appliedCount(), 2);
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w->commandStack().appliedCount(), 2);
    // Space held in edit mode pans instead of drawing.
    QTest::keyClick(w, Qt::Key_E);
    QCOMPARE(w->viewMode(), EditorWindow::Edit);
    // At zoom 4 the image takes 1200 x 800 widget pixels. One that fits the canvas is kept
    // centred, and the drag would not move it.
    w->setZoom(4.0);
    const QPointF before = w->imageRectOnWidget().topLeft();
    QTest::keyPress(w, Qt::Key_Space);
    const QPoint c = w->canvasRect().center();
    dragWith(w, c, c + QPoint(40, 30));
    QTest::mouseRelease(w, Qt::LeftButton, {}, c + QPoint(40, 30));
    QTest::keyRelease(w, Qt::Key_Space);
    // Still the two counters from before: the drag with Space held added no stroke.
    QCOMPARE(w->commandStack().commands().size(), 2);
    QCOMPARE(w->imageRectOnWidget().topLeft(), before + QPointF(40, 30));
}

void TestEditorWindow::questions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answer");
    // Each action is tried with both answers, so a cancel has to change nothing and a discard has
    // to go through.
    QTest::newRow("next, cancel") << "next" << false;
    QTest::newRow("next, discard") << "next" << true;
    QTest::newRow("rotate, cancel") << "rotate" << false;
    QTest::newRow("rotate, discard") << "rotate" << true;
    QTest::newRow("close, cancel") << "close" << false;
    QTest::newRow("close, discard") << "close" << true;
}

void TestEditorWindow::questions()
{
    QFETCH(QString, action);
    QFETCH(bool, answer);
    // A guarded pointer, because the close rows may destroy the window, and the test then has to
    // notice that.
    QPointer<EditorWindow> w = open(m_folder + QStringLiteral("/b.png"));
    QTest::keyClick(w, Qt::Key_R);
    const QPoint a = onWidget(w, QPoint(20, 20)), b = onWidget(w, QPoint(120, 90));
    dragWith(w, a, b);
    QTest::mouseRelease(w, Qt::LeftButton, {}, b);
    QCOMPARE(w->commandStack().appliedCount(), 1);
    m_answer = answer;
    if (action == QLatin1String("next")) {
        w->navigateRelative(+1);
        QCOMPARE(m_asked, QStringList{QStringLiteral("当前图片有未保存的标注，切换后将丢失。\n是否继续？")});
        // b.png has index 1, so going ahead shows index 2.
        QCOMPARE(w->currentIndex(), answer ? 2 : 1);
        QCOMPARE(w->commandStack().appliedCount(), answer ? 0 : 1);
    } else if (action == QLatin1String("rotate")) {
        QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(m_asked.size(), 1);
        // A quarter turn swaps 320 x 200 to 200 x 320. It also empties the command stack, which is
        // why it asks first.
        QCOMPARE(w->image().size(), answer ? QSize(200, 320) : QSize(320, 200));
        QCOMPARE(w->commandStack().appliedCount(), answer ? 0 : 1);
    } else {
        w->close();
        QCOMPARE(m_asked, QStringList{QStringLiteral("当前图片有未保存的标注，关闭后将丢失。\n是否继续？")});
        // A closed window is deleted through a deferred event, which is not delivered while the
        // test function runs. Sending it by hand makes w null now if the close was accepted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.isNull(), answer);
    }
    // After an accepted close there is no window left for the second half.
    if (!w)
        return;
    // Undone strokes are not unsaved: nothing is asked.
    m_asked.clear();
    // After a discard the stack is empty and the loop does nothing; after a cancel it undoes the
    // stroke that was kept. Either way, the browsing and rotating below have nothing to lose.
    while (w->commandStack().canUndo())
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    w->navigateRelative(-1);
    QTest::keyClick(w, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(m_asked.isEmpty());
}

void TestEditorWindow::closeHandsBackWithoutQuestion()
{
    // A pin's editor: somebody takes the result, so closing does not ask.
    QPointer<EditorWindow> w = openPixmap(solid(QSize(120, 80), Qt::white));
    // The spy is the receiver of the result here, and it has to be connected before the window
    // closes.
    QSignalSpy finished(w.data(), &EditorWindow::editingFinished);
    QTest::keyClick(w, Qt::Key_N);
    QTest::mouseClick(w, Qt::LeftButton, {}, onWidget(w, QPoint(30, 30)));
    // Composed before the close, as the window and its commands are gone afterwards.
    const QImage expected = w->composeResult().toImage();
    w->close();
    QVERIFY(m_asked.isEmpty());
    QCOMPARE(finished.count(), 1);
    const QPixmap result = finished.at(0).at(0).value<QPixmap>();
    QCOMPARE(result.devicePixelRatio(), 1.0);
    QCOMPARE(result.toImage(), expected);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
}

void TestEditorWindow::importLayers()
{
    EditorWindow* w = openPixmap(solid(QSize(200, 100), Qt::white));
    // An empty import must have no effect: it does not even switch to edit mode.
    w->importAnnotationLayers({});
    QCOMPARE(w->viewMode(), EditorWindow::View);
    QCOMPARE(w->commandStack().commands().size(), 0);
    QList<QPixmap> layers;
    for (int i = 0; i < 3; ++i) {
        QPixmap layer(200, 100);
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        // The squares start at x = 10, 70 and 130 and are 40 wide, so they do not overlap: x = 90
        // lies only in the second and x = 150 only in the third.
        p.fillRect(QRect(10 + 60 * i, 10, 40, 40), kColors[i]);
        // The painter has to finish before the pixmap is copied into the list.
        p.end();
        layers << layer;
    }
    w->importAnnotationLayers(layers);
    QCOMPARE(w->viewMode(), EditorWindow::Edit);
    // Each layer becomes a command of its own, so that undo takes them back one at a time.
    QCOMPARE(w->commandStack().commands().size(), 3);
    for (const auto& c : w->commandStack().commands())
        QCOMPARE(c->id(), QStringLiteral("ai-annotate"));
    QCOMPARE(w->composeResult().toImage().pixelColor(150, 30), kColors[2]);
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    const QImage out = w->composeResult().toImage();
    QCOMPARE(out.pixelColor(150, 30), QColor(Qt::white));  // the most recent goes first
    QCOMPARE(out.pixelColor(90, 30), kColors[1]);
}

void TestEditorWindow::strokesPastTheLimitStay()
{
    EditorWindow* w = openPixmap(solid(QSize(300, 10), Qt::white));
    QList<QPixmap> layers;
    for (int i = 0; i < 250; ++i) {
        QPixmap layer(300, 10);
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        // Layer i blackens column i alone, so a column's colour tells whether that one command is
        // in the picture.
        p.fillRect(QRect(i, 0, 1, 10), Qt::black);
        p.end();
        layers << layer;
    }
    w->importAnnotationLayers(layers);
    QCOMPARE(w->commandStack().commands().size(), CommandStack::kCapacity);
    // The 50 oldest fell off the undo stack but are still in the picture.
    const QImage out = w->composeResult().toImage();
    // 49 is the last dropped command and 50 the oldest one kept; 0 and 249 are the two ends.
    for (int x : {0, 25, 49, 50, 249})
        QCOMPARE(out.pixelColor(x, 5), QColor(Qt::black));
    QCOMPARE(out.pixelColor(260, 5), QColor(Qt::white));
    // Undoing all that can be undone still leaves annotations: still asks.
    for (int i = 0; i < CommandStack::kCapacity; ++i)
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    const QImage undone = w->composeResult().toImage();
    // Column 10 belongs to a dropped command and can no longer be undone; column 100 belonged to
    // one that was.
    QCOMPARE(undone.pixelColor(10, 5), QColor(Qt::black));
    QCOMPARE(undone.pixelColor(100, 5), QColor(Qt::white));
    m_answer = false;
    w->rotateBy(90);
    QCOMPARE(m_asked.size(), 1);
    // The question was answered with no, so the image is not turned; otherwise it would be 10 x
    // 300.
    QCOMPARE(w->image().size(), QSize(300, 10));
}

void TestEditorWindow::trash_data()
{
    // deleteAt and brokenAt are positions in the folder: 0 is a.png, 1 is b.png and so on.
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("deleteAt");
    QTest::addColumn<int>("brokenAt");  // -1 none
    QTest::addColumn<QString>("shownAfter");  // empty: the window closes
    QTest::newRow("middle: the next one") << 4 << 1 << -1 << "c.png";
    QTest::newRow("last: the new last one") << 4 << 3 << -1 << "c.png";
    QTest::newRow("only image: closes") << 1 << 0 << -1 << "";
    QTest::newRow("next unreadable: the one after") << 4 << 1 << 2 << "d.png";
    QTest::newRow("later ones unreadable: an earlier one") << 3 << 1 << 2 << "a.png";
}

void TestEditorWindow::trash()
{
    QFETCH(int, files);
    QFETCH(int, deleteAt);
    QFETCH(int, brokenAt);
    QFETCH(QString, shownAfter);
    // The files really go to the trash, so each row gets a folder of its own, named after its tag:
    // "middle: the next one" becomes trash-middle_the_next_one.
    const QString folder = makeFolder(QStringLiteral("trash-%1").arg(QTest::currentDataTag()).replace(' ', '_').remove(':'), files);
    QVERIFY(!folder.isEmpty());
    if (brokenAt >= 0) {
        // Overwrites a good PNG with text. The file keeps its place in the playlist but can no
        // longer be shown, so the editor has to pass over it.
        QFile f(QStringLiteral("%1/%2.png").arg(folder).arg(QChar('a' + brokenAt)));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("broken");
    }
    const QString victim = QStringLiteral("%1/%2.png").arg(folder).arg(QChar('a' + deleteAt));
    QPointer<EditorWindow> w = open(victim);
    QTest::keyClick(w, Qt::Key_R);
    dragWith(w, onWidget(w, QPoint(10, 10)), onWidget(w, QPoint(50, 50)));
    QTest::mouseRelease(w, Qt::LeftButton, {}, onWidget(w, QPoint(50, 50)));
    QTest::keyClick(w, Qt::Key_Escape);
    QTest::keyClick(w, Qt::Key_Delete);
    // Exactly one question, although a stroke was drawn: the delete question covers its loss, and
    // the one about unsaved annotations must not follow.
    QCOMPARE(m_asked, QStringList{QStringLiteral("将「%1」移到回收站？").arg(QFileInfo(victim).fileName())});
    QVERIFY(!QFile::exists(victim));
    QTRY_COMPARE(currentToast().title, QStringLiteral("Tessary · 已删除"));
    // The desktop trash as trash-cli reads it.
    QByteArray listed;
    QCOMPARE(run(QStringLiteral("trash-list"), {}, &listed), 0);
    // The full path is looked for, so a file of the same name trashed by another row does not
    // count.
    QVERIFY2(listed.contains(victim.toUtf8()), listed.constData());
    // Lets the window go if deleting the only image has closed it; for the other rows it must
    // still be there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (shownAfter.isEmpty()) {
        QVERIFY(w.isNull());
        return;
    }
    QVERIFY(!w.isNull());
    QCOMPARE(QFileInfo(w->path()).fileName(), shownAfter);
    // Only the trashed file leaves the list. An unreadable one that was passed over still counts.
    QCOMPARE(w->playlist().size(), files - 1);
    // List, index, path and strip are separate pieces of state that the removal has to shift
    // together.
    QCOMPARE(w->playlist().value(w->currentIndex()), w->path());
    QCOMPARE(w->thumbnailStrip()->count(), files - 1);
    QCOMPARE(w->thumbnailStrip()->currentIndex(), w->currentIndex());
    // The stroke belonged to the deleted picture and must not reappear on the next one.
    QCOMPARE(w->commandStack().commands().size(), 0);
}

void TestEditorWindow::copyAsXclipSeesIt()
{
    EditorWindow* w = openPixmap(solid(QSize(160, 120), Qt::white));
    QTest::keyClick(w, Qt::Key_R);
    dragWith(w, onWidget(w, QPoint(20, 20)), onWidget(w, QPoint(100, 80)));
    QTest::mouseRelease(w, Qt::LeftButton, {}, onWidget(w, QPoint(100, 80)));
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(currentToast().title, QStringLiteral("Tessary · 已复制"));
    QCOMPARE(currentToast().text, QStringLiteral("带标注图已复制到剪贴板"));
    // xclip reads the X clipboard while this process serves it.
    QProcess xclip;
    // Started without blocking: xclip gets its data from this process, so the event loop has to
    // keep turning. A blocking wait would leave both sides waiting until the timeout, whereas
    // QTRY_VERIFY handles events while it waits.
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                          QStringLiteral("image/png"), QStringLiteral("-o")});
    QTRY_VERIFY_WITH_TIMEOUT(xclip.state() == QProcess::NotRunning, 10000);
    QCOMPARE(xclip.exitCode(), 0);
    const QImage pasted = QImage::fromData(xclip.readAllStandardOutput(), "PNG");
    // Both sides go to one format first, since images of different formats do not compare equal.
    QCOMPARE(pasted.convertToFormat(QImage::Format_ARGB32),
             w->composeResult().toImage().convertToFormat(QImage::Format_ARGB32));
    // The rectangle runs from (20, 20) to (100, 80): (20, 50) is on its left edge, in the tool's
    // colour, and (60, 50) is inside, which stays unfilled.
    QCOMPARE(pasted.pixelColor(20, 50), w->tools().first()->color());
    QCOMPARE(pasted.pixelColor(60, 50), QColor(Qt::white));
}

void TestEditorWindow::toolbarActions()
{
    QPointer<EditorWindow> w = openPixmap(solid(QSize(100, 80), Qt::white));
    QSignalSpy pinned(w.data(), &EditorWindow::pinRequested);
    QTest::keyClick(w, Qt::Key_F3);
    QCOMPARE(pinned.count(), 1);
    QTRY_COMPARE(currentToast().title, QStringLiteral("Tessary · 已钉到桌面"));
    // Removes the pin toast so that the next check can only be met by the one for copying.
    closeToasts();
    w->setViewMode(EditorWindow::Edit);
    emit w->toolbar()->confirmRequested();
    QTRY_COMPARE(currentToast().title, QStringLiteral("Tessary · 已复制"));
    // Confirm copies and leaves the window open; cancel, below, closes it.
    QVERIFY(w->isVisible());
    emit w->toolbar()->cancelRequested();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
}

void TestEditorWindow::saveAs()
{
    EditorWindow* w = open(m_folder + QStringLiteral("/a.png"));
    QTest::keyClick(w, Qt::Key_N);
    QTest::mouseClick(w, Qt::LeftButton, {}, onWidget(w, QPoint(60, 60)));
    const QString target = m_dir.filePath(QStringLiteral("saved.jpg"));
    QString suggested;
    QTimer driver;
    // Ctrl+S opens a modal dialog and does not return until it is closed. The timer fires inside
    // the dialog's own event loop, so it has to be running before the key is sent.
    connect(&driver, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is touched, so the timer cannot fire again during accept().
        driver.stop();
        suggested = dialog->selectedFiles().value(0);
        // selectFile() leaves the name field alone while it has the focus, which depends on
        // how soon the window manager activates the dialog; type the whole path instead.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(target);
        // accept() is protected in QFileDialog but public in QDialog. The cast gets access, and
        // the virtual call still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
    driver.start(50);
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    // The suggestion sits beside the original with _edited added to the base name, so accepting it
    // as it stands does not replace the original.
    QCOMPARE(suggested, m_folder + QStringLiteral("/a_edited.png"));
    QByteArray out;
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), target}, &out), 0);
    // The format follows the suffix that was typed, not the PNG that was opened, and the size is
    // that of the image, not of the zoomed view.
    QCOMPARE(out.trimmed(), QByteArray("JPEG 320 200"));
    QTRY_COMPARE(currentToast().title, QStringLiteral("Tessary · 已保存"));
    QCOMPARE(currentToast().text, QStringLiteral("saved.jpg"));
    // Saving does not make the annotations saved: switching still asks.
    m_answer = false;
    w->navigateRelative(+1);
    QCOMPARE(m_asked.size(), 1);
}

void TestEditorWindow::contextMenu_data()
{
    QTest::addColumn<bool>("withPath");
    QTest::newRow("file") << true;
    QTest::newRow("in memory") << false;
}

void TestEditorWindow::contextMenu()
{
    QFETCH(bool, withPath);
    EditorWindow* w = withPath ? open(m_folder + QStringLiteral("/a.png")) : openPixmap(solid(QSize(50, 50), Qt::red));
    QStringList entries;
    // Has to be in place before the event below opens the menu.
    test::onNextMenu([&](QMenu* menu) {
        // Turns the menu into plain strings, "-" for a separator and " (off)" after a disabled
        // entry, so that one comparison covers order, texts and states.
        for (QAction* a : menu->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : " (off)"));
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, w->canvasRect().center(), w->mapToGlobal(w->canvasRect().center()));
    QCoreApplication::sendEvent(w, &event);
    // a.png is the first file, yet the entry for the previous picture is enabled: it depends on
    // there being a list to browse, not on the position in it.
    QStringList expected = {"打开图片…", "-", withPath ? "上一张" : "上一张 (off)", withPath ? "下一张" : "下一张 (off)",
                            "-", "顺时针旋转", "逆时针旋转", "-", "适应窗口", "实际大小 1:1", "编辑标注", "-",
                            "复制到剪贴板", "另存为…", "钉到桌面"};
    if (withPath)
        expected << "-" << "在资源管理器中定位" << "删除到回收站";
    expected << "-" << "关闭";
    QCOMPARE(entries, expected);
}

TESSARY_TEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"
