// The openers of the viewer and editor: a list opened at one entry (videos
// left out of the playlist, a video entry played instead), a file that
// cannot be read, the same file twice, and a pin edited and handed back.
#include "annotate/editorwindow.h"
#include "app/editoropeners.h"
#include "core/navigation.h"
#include "pins/pinmanager.h"
#include "pins/pinwindow.h"
#include "tests/support/testenv.h"
#include "ui/toastnotification.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace tessary;

namespace {

QList<EditorWindow*> editors()
{
    QList<EditorWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<EditorWindow*>(w); e && e->isVisible())
            out << e;
    return out;
}

void closeEditors()
{
    for (EditorWindow* e : editors())
        delete e;
}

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

class TestEditorOpeners : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup() { closeEditors(); }
    void playlist_data();
    void playlist();
    void unreadableFile();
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
    m_video = m_dir.filePath(QStringLiteral("clip.mp4"));
    g_openVideoPlayer = [this](const QString& path, int fps) { m_played << QStringLiteral("%1@%2").arg(path).arg(fps); };
    EditorWindow::setQuestionHook([](const QString&) { return true; });
}

void TestEditorOpeners::playlist_data()
{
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

void TestEditorOpeners::twoEditorsForOneFile()
{
    openFileInEditor(m_images[0], nullptr);
    openFileInEditor(m_images[0], nullptr);
    QCOMPARE(editors().size(), 2);
}

void TestEditorOpeners::pinHandedBack()
{
    PinManager pins;
    QPixmap original(200, 150);
    original.fill(Qt::white);
    QPointer<PinWindow> pin = pins.createPin(original, QStringLiteral("截图"), QString());
    QVERIFY(pin);
    QVERIFY(QTest::qWaitForWindowExposed(pin.data()));
    editPinInEditor(pin, &pins);
    QVERIFY(!pin->isVisible());
    QList<EditorWindow*> open = editors();
    QCOMPARE(open.size(), 1);
    EditorWindow* editor = open.first();
    QCOMPARE(editor->titleText(), QStringLiteral("Tessary · 编辑"));
    QPixmap layer(200, 150);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.fillRect(QRect(20, 20, 50, 40), Qt::red);
    }
    editor->importAnnotationLayers({layer});
    // The editor's own pin action makes another pin, from the editor.
    const int before = int(pins.pins().size());
    editor->doPin();
    QCOMPARE(int(pins.pins().size()), before + 1);
    QCOMPARE(pins.pins().last()->origin(), QStringLiteral("编辑器"));
    // Closing asks nothing and gives the pin its annotated image back.
    editor->close();
    QTRY_VERIFY(pin->isVisible());
    const QImage back = pin->pixmap().toImage();
    QCOMPARE(back.size(), QSize(200, 150));
    QCOMPARE(back.pixelColor(30, 30), QColor(Qt::red));
    QCOMPARE(back.pixelColor(150, 100), QColor(Qt::white));
}

TESSARY_TEST_MAIN(TestEditorOpeners)
#include "tst_editoropeners.moc"
