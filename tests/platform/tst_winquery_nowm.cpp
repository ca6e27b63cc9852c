// Window listing without a window manager: a private Xvfb of this test (no
// "_NET_CLIENT_LIST" there), whose root children are the client windows.
#include "platform/winquery.h"
#include "tests/platform/platformtest.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>

#include <memory>

using namespace tessary;
using tessary::test::ClientWindow;
using tessary::test::runText;

class TestWinQueryNoWm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fallbackListsRootChildren();
    void noActiveWindowProperty();

private:
    std::unique_ptr<QProcess> m_xvfb;
    QString m_display;
};

void TestWinQueryNoWm::initTestCase()
{
    // Xvfb picks a free display and writes its number to the descriptor.
    QTemporaryFile displayFile;
    QVERIFY(displayFile.open());
    m_xvfb = std::make_unique<QProcess>();
    m_xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_xvfb->setStandardOutputFile(QProcess::nullDevice());
    const QString script = QStringLiteral("exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>\"$0\"");
    m_xvfb->start("sh", {"-c", script, displayFile.fileName()});
    QVERIFY(m_xvfb->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile(displayFile.fileName()).size() > 0, 10000);
    QFile f(displayFile.fileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    m_display = QStringLiteral(":") + QString::fromLatin1(f.readAll()).trimmed();
    // Every query of this process goes to the bare server.
    qputenv("DISPLAY", m_display.toLatin1());
    const QString prop = runText("xprop", {"-root", "_NET_CLIENT_LIST"});
    QVERIFY2(prop.contains("not found") || prop.contains("no such atom"), qPrintable(m_display + " " + prop));
}

void TestWinQueryNoWm::cleanupTestCase()
{
    if (m_xvfb) {
        m_xvfb->terminate();
        if (!m_xvfb->waitForFinished(5000))
            m_xvfb->kill();
    }
}

void TestWinQueryNoWm::fallbackListsRootChildren()
{
    ClientWindow a("nowm-first", QRect(50, 60, 200, 100));
    ClientWindow b("nowm-second", QRect(400, 300, 220, 120));
    QVERIFY(a.id() && b.id());
    const QList<winquery::WindowInfo> list = winquery::listVisibleWindows();
    int ia = -1;
    int ib = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].hwnd == a.id())
            ia = i;
        if (list[i].hwnd == b.id())
            ib = i;
    }
    QVERIFY(ia >= 0 && ib >= 0);
    // Without a window manager the window sits exactly where it asked to be;
    // the rectangle is its inside, within the X border.
    const QString info = runText("xwininfo", {"-id", QString::number(a.id())});
    const int bw = info.section("Border width:", 1).section('\n', 0, 0).trimmed().toInt();
    QCOMPARE(list[ia].rect.topLeft(), QPoint(50 + bw, 60 + bw));
    QCOMPARE(list[ia].title, QStringLiteral("nowm-first"));
    QCOMPARE(list[ia].className, QStringLiteral("Xmessage"));
    QCOMPARE(list[ib].rect.topLeft(), QPoint(400 + bw, 300 + bw));
    // Stacking order, bottom-most first: the later window is on top.
    QVERIFY(ia < ib);
    const auto topFirst = winquery::listVisibleWindowsTopmostFirst();
    QVERIFY(!topFirst.isEmpty());
    QCOMPARE(topFirst.first().hwnd, b.id());
    QCOMPARE(winquery::windowInfo(b.id()).title, QStringLiteral("nowm-second"));
}

void TestWinQueryNoWm::noActiveWindowProperty()
{
    ClientWindow a("nowm-active", QRect(10, 10, 100, 50));
    QCOMPARE(winquery::foregroundWindow().hwnd, quint64(0));
}

int main(int argc, char** argv)
{
    tessary::test::isolateUserFolders();
    QCoreApplication app(argc, argv);
    TestWinQueryNoWm tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_winquery_nowm.moc"
