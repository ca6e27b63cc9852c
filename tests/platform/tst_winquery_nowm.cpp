// Window listing without a window manager: a private Xvfb of this test (no
// "_NET_CLIENT_LIST" there), whose root children are the client windows.
#include "platform/winquery.h"
#include "tests/platform/platformtest.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>

#include <memory>

using namespace tessary;
using tessary::test::ClientWindow;
using tessary::test::runText;

class TestWinQueryNoWm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fallbackListsRootChildren();
    void noActiveWindowProperty();
};

void TestWinQueryNoWm::initTestCase()
{
    const QString prop = runText("xprop", {"-root", "_NET_CLIENT_LIST"});
    QVERIFY2(prop.contains("not found") || prop.contains("no such atom"), qPrintable(prop));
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

TESSARY_TEST_ENTRY(argc, argv)
{
    tessary::test::isolateUserFolders();
    // A bare server of this test's own: no window manager, no client list.
    tessary::test::PrivateDisplay display;
    if (!display.start(false))
        return 1;
    QCoreApplication app(argc, argv);
    TestWinQueryNoWm tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_winquery_nowm.moc"
