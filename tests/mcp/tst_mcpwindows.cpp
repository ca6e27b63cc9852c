// Target windows on a real desktop: titled xterm windows under openbox, as
// wmctrl and xprop see them. One is closed and opened again, and its stale
// handle is recovered by title.
#include "mcp/mcptools_common.h"
#include "platform/winquery.h"
#include "tests/mcp/mcptest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QRegularExpression>

#include <memory>
#include <vector>

using namespace tessary;
using namespace tessary::mcptest;

namespace {

// Runs a program while the event loop keeps going; its output, or empty.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) {
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (p.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(test::scaledMs(30000), &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (exitCode)
        *exitCode = p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// One titled xterm; the process ends with the object.
class Xterm {
public:
    Xterm(const QString& title, const QString& geometry)
    {
        m_proc.start(QStringLiteral("xterm"), {QStringLiteral("-T"), title, QStringLiteral("-geometry"), geometry,
                                               QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("600")});
        m_proc.waitForStarted(5000);
        m_id = test::waitForWindowNamed(QStringLiteral("^%1$").arg(QRegularExpression::escape(title)));
    }
    ~Xterm() { close(); }
    void close()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }
    quint64 id() const { return m_id; }

private:
    QProcess m_proc;
    quint64 m_id = 0;
};

// wmctrl -l: window id and title, in the window manager's list order.
QList<QPair<quint64, QString>> wmctrlWindows()
{
    QList<QPair<quint64, QString>> out;
    static const QRegularExpression line(QStringLiteral("^(0x[0-9a-fA-F]+)\\s+\\S+\\s+\\S+\\s(.*)$"));
    for (const QString& l : run(QStringLiteral("wmctrl"), {QStringLiteral("-l")}).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            out.append({m.captured(1).toULongLong(nullptr, 16), m.captured(2)});
    }
    return out;
}

bool listed(quint64 id)
{
    for (const auto& w : wmctrlWindows()) {
        if (w.first == id)
            return true;
    }
    return false;
}

quint64 activeWindowByXprop()
{
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(0x[0-9a-fA-F]+)")).match(out);
    return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

}  // namespace

class TestMcpWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void titlesAsWmctrlListsThem();
    void foregroundAsXpropNamesIt();
    void staleHandleRecoveredByTitle();
    void cleanupTestCase();

private:
    std::unique_ptr<Xterm> m_alpha;
    std::unique_ptr<Xterm> m_editor;
    std::unique_ptr<Xterm> m_gamma;
};

void TestMcpWindows::initTestCase()
{
    mcptools::setWindowSource({});  // the real window queries
    m_alpha = std::make_unique<Xterm>(QStringLiteral("mcp-alpha"), QStringLiteral("60x10+40+40"));
    m_editor = std::make_unique<Xterm>(QStringLiteral("mcp My Code Editor"), QStringLiteral("60x10+500+40"));
    m_gamma = std::make_unique<Xterm>(QStringLiteral("mcp code"), QStringLiteral("60x10+40+400"));
    QVERIFY(m_alpha->id() != 0);
    QVERIFY(m_editor->id() != 0);
    QVERIFY(m_gamma->id() != 0);
}

void TestMcpWindows::titlesAsWmctrlListsThem()
{
    const auto peers = wmctrlWindows();
    QStringList peerTitles;
    for (const auto& w : peers)
        peerTitles << w.second;
    QStringList ours;
    for (const winquery::WindowInfo& w : winquery::listWindowsIncludingMinimized())
        ours << w.title;
    for (const char* title : {"mcp-alpha", "mcp My Code Editor", "mcp code"})
        QVERIFY2(peerTitles.contains(QLatin1String(title)) && ours.contains(QLatin1String(title)),
                 qPrintable(peerTitles.join(", ") + " | " + ours.join(", ")));

    // The first listed match wins, and the list is topmost first: "code" is
    // in the editor's title too, but "mcp code" was mapped last and is on top.
    winquery::WindowInfo w;
    QString error;
    QVERIFY(mcptools::resolveTargetWindow(QJsonObject{{"title_contains", "CODE"}}, &w, &error, nullptr));
    QCOMPARE(w.hwnd, m_gamma->id());
    // The same answer from the window manager's own stacking list, read by xprop.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QVERIFY(xprop.waitForFinished(10000));
    const QString stacking = QString::fromLatin1(xprop.readAllStandardOutput()).section(QLatin1Char('#'), 1);
    quint64 topPeer = 0;
    for (const QString& item : stacking.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const quint64 id = item.trimmed().toULongLong(nullptr, 16);
        for (const auto& p : peers) {
            if (p.first == id && p.second.contains(QStringLiteral("code"), Qt::CaseInsensitive))
                topPeer = id;  // later in the list is higher up
        }
    }
    QCOMPARE(w.hwnd, topPeer);

    // A near miss names the closest open windows.
    QVERIFY(!mcptools::resolveTargetWindow(QJsonObject{{"title_contains", "mcp-alpah"}}, &w, &error, nullptr));
    QVERIFY2(error.contains(QStringLiteral("Closest open windows: \"mcp-alpha\"")), qPrintable(error));
}

void TestMcpWindows::foregroundAsXpropNamesIt()
{
    int rc = -1;
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                    QString::number(m_gamma->id())},
        &rc);
    QCOMPARE(rc, 0);
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowByXprop(), m_gamma->id(), test::windowWaitMs());
    const winquery::WindowInfo front = winquery::foregroundWindow();
    QCOMPARE(front.hwnd, m_gamma->id());
    QVERIFY(front.rect.isValid());

    int x = 5;
    int y = 6;
    QString error;
    QVERIFY(mcptools::resolveOrigin(QJsonObject{{"origin", "active_window"}}, x, y, &error, QStringLiteral("desktop")));
    QCOMPARE(QPoint(x, y), front.rect.topLeft() + QPoint(5, 6));

    // element_from_point's default: inside the foreground window.
    QPoint p;
    QVERIFY(mcptools::resolveLogicalPoint(QJsonObject{{"x", 3}, {"y", 4}}, &p, &error, QStringLiteral("active_window")));
    QCOMPARE(p, front.rect.topLeft() + QPoint(3, 4));
    // A named window instead of the foreground one.
    QVERIFY(mcptools::resolveLogicalPoint(QJsonObject{{"x", 3}, {"y", 4}, {"title_contains", "alpha"}}, &p, &error,
                                          QStringLiteral("active_window")));
    QCOMPARE(p, winquery::windowInfo(m_alpha->id()).rect.topLeft() + QPoint(3, 4));
}

void TestMcpWindows::staleHandleRecoveredByTitle()
{
    auto reload = std::make_unique<Xterm>(QStringLiteral("mcp dev server"), QStringLiteral("50x8+700+400"));
    const quint64 oldId = reload->id();
    QVERIFY(oldId != 0);
    winquery::WindowInfo w;
    QString error;
    QString note;
    QVERIFY(mcptools::resolveTargetWindow(QJsonObject{{"hwnd", QString::number(oldId)}}, &w, &error, &note));
    QCOMPARE(w.hwnd, oldId);
    QVERIFY(note.isEmpty());

    reload->close();
    QTRY_VERIFY_WITH_TIMEOUT(!listed(oldId), test::windowWaitMs());
    // Gone and not back yet: the stale handle and nothing to recover.
    QVERIFY(!mcptools::resolveTargetWindow(QJsonObject{{"hwnd", double(oldId)}, {"title_contains", "dev server"}},
                                           &w, &error, &note));
    QCOMPARE(error, QStringLiteral("hwnd %1 is stale AND no current window's title contains \"dev server\". The app "
                                   "may have exited. Call list_visible_windows to see what is actually open.")
                        .arg(oldId));

    // The X server hands a freed id range to the next client, so the
    // reopened window may get the old handle back: other windows take the
    // range first until it gets one of its own, and then go again, so the
    // old handle names nothing.
    std::vector<std::unique_ptr<Xterm>> spacers;
    quint64 newId = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        spacers.push_back(std::make_unique<Xterm>(QStringLiteral("mcp spacer %1").arg(attempt),
                                                  QStringLiteral("20x4+900+%1").arg(600 + 60 * attempt)));
        reload = std::make_unique<Xterm>(QStringLiteral("mcp dev server"), QStringLiteral("50x8+700+400"));
        newId = reload->id();
        if (newId != 0 && newId != oldId)
            break;
        reload.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!listed(oldId), test::windowWaitMs());
    }
    QVERIFY(newId != 0);
    QVERIFY(newId != oldId);
    for (const auto& spacer : spacers) {
        spacer->close();
        QTRY_VERIFY_WITH_TIMEOUT(!listed(spacer->id()), test::windowWaitMs());
    }
    QVERIFY(!listed(oldId));
    QVERIFY(mcptools::resolveTargetWindow(QJsonObject{{"hwnd", double(oldId)}, {"title_contains", " Dev Server "}},
                                          &w, &error, &note));
    QCOMPARE(w.hwnd, newId);
    QCOMPARE(w.title, QStringLiteral("mcp dev server"));
    QVERIFY(note.startsWith(QStringLiteral("\n\nNOTE — stale handle recovered: hwnd %1 no longer exists").arg(oldId)));
    QVERIFY(note.contains(QStringLiteral("re-resolved by title to hwnd %1. USE %1 FROM NOW ON").arg(newId)));
    // Without a title the old handle keeps failing.
    QVERIFY(!mcptools::resolveTargetWindow(QJsonObject{{"hwnd", double(oldId)}}, &w, &error, nullptr));
    QVERIFY(error.startsWith(QStringLiteral("hwnd %1 is not a valid window").arg(oldId)));
}

void TestMcpWindows::cleanupTestCase()
{
    m_alpha.reset();
    m_editor.reset();
    m_gamma.reset();
}

TESSARY_TEST_MAIN(TestMcpWindows)
#include "tst_mcpwindows.moc"
