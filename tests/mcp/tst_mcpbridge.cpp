// The bridge of the running program over its real socket: socat as the peer
// for framing (lines in one write, split lines, CR LF, blanks, garbage,
// unknown kinds), jq reading the catalogue, replies kept in order while a
// tool waits in a local event loop, a client gone mid-call, oversized lines,
// a flood of connections against the bridge's bounds (python3), refused
// clients that still read their "[busy]" line and a clean end, a waiting
// tool beside the GUI thread and cancelled by its client's leaving, the
// second name for clients started without XDG_RUNTIME_DIR, stale and live
// names, a seeded fuzz over several connections; the shot
// resources and the saving of the pictures tools return, checked with
// sqlite3 and ImageMagick.
#include "core/application.h"
#include "core/configmanager.h"
#include "core/usersocket.h"
#include "history/storageservice.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/aishot.h"
#include "mcp/mcpbridge.h"
#include "mcp/mcpcall.h"
#include "mcp/mcpprotocol.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/shotresources.h"
#include "tests/mcp/mcptest.h"
#include "tests/support/english.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's run time (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace tessary;
using mcptest::sqlite;
using mcptest::writeRawKey;

namespace {

QImage testImage(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.fillRect(2, 2, w / 3, h / 3, Qt::white);
    return image;
}

// One line of a reply, reduced to what the tests compare:
// "E:<__error__>", "X:<first text of an error result>", "T:<first text>".
QString summary(const QByteArray& line)
{
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o.contains("__error__"))
        return "E:" + o.value("__error__").toString();
    if (o.contains("resources"))
        return QStringLiteral("R:%1").arg(o.value("resources").toArray().size());
    const QString text = o.value("content").toArray().at(0).toObject().value("text").toString();
    return (o.value("isError").toBool() ? "X:" : "T:") + text;
}

// A client in this process: collects reply lines as they come.
struct Client {
    QLocalSocket socket;
    QByteArray pending;
    QList<QByteArray> lines;
    Client()
    {
        QObject::connect(&socket, &QLocalSocket::readyRead, [this] {
            pending += socket.readAll();
            qsizetype lf;
            while ((lf = pending.indexOf('\n')) >= 0) {
                lines << pending.left(lf);
                pending.remove(0, lf + 1);
            }
        });
    }
    bool connect()
    {
        socket.connectToServer(McpBridge::socketName());
        return socket.waitForConnected(1000);
    }
};

qint64 rssKb()
{
    QFile f("/proc/self/status");
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& l : f.readAll().split('\n')) {
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// What the process holds, in kB. AddressSanitizer keeps freed blocks in a
// quarantine of hundreds of MB before it reuses them, which the resident size
// counts; built with it, the heap's live bytes are what the program holds.
qint64 heldKb()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return rssKb();
#endif
}

}  // namespace

class TestMcpBridge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void catalogueReadsBack();
    void socatFraming_data();
    void socatFraming();
    void socketFolderIsPrivate();
    void peerOfAnotherUserDropped();
    void repliesKeepOrderAcrossNestedLoops();
    void clientGoneMidCall();
    void oversizedLines();
    void boundedBuffersAndConnections();
    void refusedClientsReadTheirLine();
    void busyLineFollowsTheInterfaceLanguage_data();
    void busyLineFollowsTheInterfaceLanguage();
    void waitingToolHoldsNoOneElse();
    void secondListenerForStrippedClients();
    void staleAndLiveNames();
    void resourceDescriptors();
    void resourceReads_data();
    void resourceReads();
    void resourceReadOfShotThroughBridge();
    void screenshotSwitchOff();
    void picturesSavedWithNotes();
    void picturesNotSaved();
    void aiShotsNeverPushOutTheUsers();
    void idleConnectionsDropped();
    void sweepKeepsNewestAndReferenced();
    void seededFuzz();

private:
    QStringList socat(const QByteArray& script);
    qint64 addShot(const QImage& image, const QString& name);
    QTemporaryDir m_files;
    int m_slowRunning = 0;
    bool m_slowDone = false;
    std::function<void()> m_onSlowStart;
    std::function<void()> m_onSlowEnd;
    QAtomicInt m_waitStarted;
    QAtomicInt m_waitEnded;  // 1 its time was up, 2 cancelled
    QAtomicInt m_waitThreadIsGui{-1};
};

void TestMcpBridge::initTestCase()
{
    ConfigManager::instance().load();
    StorageService::instance().initialize();
    QVERIFY(StorageService::instance().isReady());
    McpToolDispatcher& d = McpToolDispatcher::instance();
    mcptools::installBuiltinToolFamilies();
    d.registerBuiltinTools();
    auto add = [&d](const char* name, std::function<QJsonObject(const QJsonObject&)> handler) {
        ToolSpec s;
        s.name = QLatin1String(name);
        s.description = QStringLiteral("test tool");
        s.inputSchema = mcptools::schemaNoProps();
        s.handler = std::move(handler);
        // As the real one: its pictures are shots that exist already.
        s.producesImages = s.name != QLatin1String("get_shot");
        d.registerTool(std::move(s));
    };
    add("echo", [](const QJsonObject& a) {
        return mcptools::mcpOkText(QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
    });
    add("slow", [this](const QJsonObject& a) {
        ++m_slowRunning;
        if (m_onSlowStart)
            m_onSlowStart();
        QEventLoop loop;
        QTimer::singleShot(a.value("ms").toInt(300), &loop, &QEventLoop::quit);
        loop.exec();
        --m_slowRunning;
        if (m_onSlowEnd)
            m_onSlowEnd();
        m_slowDone = true;
        return mcptools::mcpOkText(QStringLiteral("slow done"));
    });
    add("picture", [](const QJsonObject&) {
        QJsonObject r = mcptools::mcpOkImage(QPixmap::fromImage(testImage(40, 30, Qt::darkGreen)));
        QJsonArray content = r.value("content").toArray();
        content.append(mcptools::pixmapToImageContent(QPixmap::fromImage(testImage(20, 10, Qt::blue))));
        content.append(QJsonObject{{"type", "image"}, {"data", "bm90IGEgcG5n"}, {"mimeType", "image/png"}});
        r.insert("content", content);
        return r;
    });
    add("get_shot", [](const QJsonObject&) {
        return mcptools::mcpOkImage(QPixmap::fromImage(testImage(8, 8, Qt::red)));
    });
    // Waits on a thread of its own as the waiting tools do, until its time is
    // up or its client cancels.
    {
        ToolSpec s;
        s.name = QStringLiteral("long_wait");
        s.description = QStringLiteral("test tool");
        s.inputSchema = mcptools::schemaNoProps();
        s.waits = true;
        s.handler = [this](const QJsonObject& a) {
            m_waitThreadIsGui.storeRelaxed(QThread::currentThread() == qApp->thread() ? 1 : 0);
            m_waitStarted.storeRelaxed(1);
            const bool slept = mcptools::currentCall()->sleepFor(a.value("ms").toInt(3000));
            m_waitEnded.storeRelaxed(slept ? 1 : 2);
            return mcptools::mcpOkText(QStringLiteral("waited"));
        };
        d.registerTool(std::move(s));
    }
    add("broken_picture", [](const QJsonObject&) {
        QJsonObject r = mcptools::mcpOkImage(QPixmap::fromImage(testImage(8, 8, Qt::red)));
        r.insert("isError", true);
        return r;
    });
    QFile::remove(McpBridge::catalogPath());
    McpBridge::instance().start();
    QVERIFY(McpBridge::instance().isListening());
}

// A test that failed half-way leaves no hook behind for the next.
void TestMcpBridge::cleanup()
{
    m_onSlowStart = nullptr;
    m_onSlowEnd = nullptr;
}

void TestMcpBridge::cleanupTestCase()
{
    const QString path = McpBridge::socketName();
    McpBridge::instance().stop();
    QVERIFY(!QFileInfo::exists(path));
    McpBridge::instance().stop();  // a second stop does nothing
}

QStringList TestMcpBridge::socat(const QByteArray& script)
{
    // The producer's output is the client's input; socat waits a second after
    // it ends for the replies.
    QProcess p;
    p.start("bash", {"-c", QString::fromUtf8(script) + " | socat -t1 - UNIX-CONNECT:" + McpBridge::socketName()});
    QSignalSpy done(&p, &QProcess::finished);
    if (!done.wait(10000))
        return {"(socat did not finish)"};
    QStringList out;
    for (const QByteArray& l : p.readAllStandardOutput().split('\n')) {
        if (!l.isEmpty())
            out << summary(l);
    }
    return out;
}

qint64 TestMcpBridge::addShot(const QImage& image, const QString& name)
{
    const QString path = m_files.path() + "/" + name;
    image.save(path, "PNG");
    return StorageService::instance().insertShot(QPixmap::fromImage(image), path, "test", "screenshot");
}

void TestMcpBridge::catalogueReadsBack()
{
    const QString path = McpBridge::catalogPath();
    QVERIFY(QFile::exists(path));
    QCOMPARE(test::fileMode(path), 0600);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(!bytes.endsWith('\n'));
    QVERIFY(!bytes.contains('\n'));
    QByteArray out;
    QCOMPARE(test::runProgram("jq", {"-r", ".tools[].name", path}, &out), 0);
    QStringList expected;
    for (const QJsonValue& v : McpToolDispatcher::instance().toolsList())
        expected << v.toObject().value("name").toString();
    // The catalogue was written at start, before this test's own tools.
    QStringList names = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!names.isEmpty() || expected.size() > 0);
    QVERIFY(McpBridge::instance().writeToolCatalog());
    out.clear();
    QCOMPARE(test::runProgram("jq", {"-r", ".tools[].name", path}, &out), 0);
    names = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(names, expected);
    QCOMPARE(test::fileMode(path), 0600);
}

void TestMcpBridge::socatFraming_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QStringList>("handled");
    QTest::newRow("two lines in one write")
        << QByteArray(R"(printf '{"name":"echo","arguments":{"n":1}}\n{"name":"echo","arguments":{"n":2}}\n')")
        << QStringList{R"(T:{"n":1})", R"(T:{"n":2})"} << QStringList{"echo:0", "echo:0"};
    QTest::newRow("split line")
        << QByteArray(R"((printf '{"name":"ec'; sleep 0.3; printf 'ho","arguments":{"n":3}}\n'))")
        << QStringList{R"(T:{"n":3})"} << QStringList{"echo:0"};
    QTest::newRow("CR LF") << QByteArray(R"(printf '{"name":"echo","arguments":{"n":4}}\r\n')")
                           << QStringList{R"(T:{"n":4})"} << QStringList{"echo:0"};
    QTest::newRow("blank lines")
        << QByteArray(R"(printf '\n   \n\t\r\n{"name":"echo","arguments":{"n":5}}\n\n')")
        << QStringList{R"(T:{"n":5})"} << QStringList{"echo:0"};
    QTest::newRow("garbage") << QByteArray(R"(printf 'not json\n[1,2]\n{"arguments":7}\n')")
                             << QStringList{"X:Unknown tool: ", "X:Unknown tool: ", "X:Unknown tool: "}
                             << QStringList{":1", ":1", ":1"};
    QTest::newRow("unknown kind") << QByteArray(R"(printf '{"kind":"frobnicate","name":"echo"}\n')")
                                  << QStringList{"E:Unsupported bridge kind: frobnicate"}
                                  << QStringList{"frobnicate:1"};
    QTest::newRow("missing last line feed waits")
        << QByteArray(R"(printf '{"name":"echo","arguments":{"n":6}}\n{"name":"echo"}')")
        << QStringList{R"(T:{"n":6})"} << QStringList{"echo:0"};
}

void TestMcpBridge::socatFraming()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, replies);
    QFETCH(QStringList, handled);
    QSignalSpy spy(&McpBridge::instance(), &McpBridge::requestHandled);
    const QStringList got = socat(script);
    QCOMPARE(got.size(), replies.size());
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(got.at(i).startsWith(replies.at(i)), qPrintable(got.at(i)));
    QStringList seen;
    for (const QList<QVariant>& args : spy)
        seen << QStringLiteral("%1:%2").arg(args.at(0).toString()).arg(int(args.at(1).toBool()));
    QCOMPARE(seen, handled);
}

void TestMcpBridge::socketFolderIsPrivate()
{
    const QString path = McpBridge::socketName();
    QVERIFY(path.endsWith("/Tessary.McpBridge.v1") || path.endsWith("/Tessary.McpBridge.v1.dev"));
    const QString folder = QFileInfo(path).absolutePath();
    QCOMPARE(folder, usersocket::socketFolder());
    QByteArray out;
    QCOMPARE(test::runProgram("stat", {"-c", "%a %U", folder}, &out), 0);
    QCOMPARE(QString::fromUtf8(out).trimmed().section(' ', 0, 0), QStringLiteral("700"));
}

namespace {

// What a peer of another account saw: 0 dropped unanswered, 1 answered,
// 2 no connection (errno in *err), 3 no other account to become.
int peerAsOtherAccount(const QString& socketPath, const QByteArray& line, int* err)
{
    // A child of this process becomes the account "nobody" (by number: no
    // user entry, no program and no library to load, so the machine's file
    // modes do not matter) and connects by the socket's name inside its
    // folder, which it entered before giving up root: only that folder and
    // the socket are opened to it. Raw calls only, as after a fork in a
    // threaded program.
    const QByteArray dir = QFile::encodeName(QFileInfo(socketPath).absolutePath());
    const QByteArray name = QFile::encodeName(QFileInfo(socketPath).fileName());
    int status[2];
    if (::pipe(status) != 0)
        return 2;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(status[0]);
        auto leave = [&](int code, int e) {
            const int word[2] = {code, e};
            (void)!::write(status[1], word, sizeof word);
            ::_exit(0);
        };
        const uid_t nobody = 65534;
        if (::chdir(dir.constData()) != 0)
            leave(2, errno);
        if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, nobody, nobody, nobody) != 0 ||
            ::syscall(SYS_setresuid, nobody, nobody, nobody) != 0)
            leave(3, errno);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, name.constData(), size_t(qMin<qsizetype>(name.size(), sizeof addr.sun_path - 1)));
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            leave(2, errno);
        (void)!::write(fd, line.constData(), size_t(line.size()));
        pollfd in{fd, POLLIN, 0};
        char c;
        // Dropped: the bridge closes without a byte (an end of input or a
        // reset); answered: a reply line arrives. Ten seconds is the bound.
        if (::poll(&in, 1, 10000) <= 0)
            leave(2, ETIMEDOUT);
        leave(::read(fd, &c, 1) > 0 ? 1 : 0, 0);
    }
    ::close(status[1]);
    if (pid < 0) {
        ::close(status[0]);
        return 2;
    }
    // The bridge answers on this thread's event loop: keep it turning.
    int word[2] = {2, 0};
    const bool exited = QTest::qWaitFor([&] {
        int st;
        return ::waitpid(pid, &st, WNOHANG) == pid;
    }, test::scaledMs(60000));
    if (!exited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (::read(status[0], word, sizeof word) != sizeof word)
        word[0] = 2;
    ::close(status[0]);
    *err = word[1];
    return word[0];
}

}  // namespace

void TestMcpBridge::peerOfAnotherUserDropped()
{
    if (::geteuid() != 0)
        QSKIP("needs root to become another account for a moment");
    // Behind the closed folder, the bridge checks the peer itself: with the
    // socket's folder and the socket opened up for a moment, another account
    // reaches the socket and is dropped unread.
    const QString path = McpBridge::socketName();
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat st;
    QVERIFY(::stat(dir.constData(), &st) == 0);
    ::chmod(dir.constData(), mode_t((st.st_mode & 07777) | 0011));
    ::chmod(QFile::encodeName(path).constData(), 0666);
    QSignalSpy spy(&McpBridge::instance(), &McpBridge::requestHandled);
    int err = 0;
    const int seen = peerAsOtherAccount(path, R"({"name":"echo","arguments":{"n":1}})" "\n", &err);
    ::chmod(dir.constData(), mode_t(st.st_mode & 07777));
    ::chmod(QFile::encodeName(path).constData(), 0600);
    if (seen == 3)
        QSKIP(qPrintable(QStringLiteral("this system lets no process become another account: %1").arg(qt_error_string(err))));
    QVERIFY2(seen != 2, qPrintable(QStringLiteral("the other account did not reach the socket: %1").arg(qt_error_string(err))));
    QCOMPARE(seen, 0);
    QCOMPARE(spy.count(), 0);
    // The same line from this account is answered.
    QCOMPARE(socat(R"(printf '{"name":"echo","arguments":{"n":1}}\n')"), QStringList{R"(T:{"n":1})"});
}

void TestMcpBridge::repliesKeepOrderAcrossNestedLoops()
{
    Client a;
    Client b;
    QVERIFY(a.connect());
    QVERIFY(b.connect());
    // While slow waits in its local loop: another line of the same connection
    // only buffers, and another connection is served in between.
    QString atEnd;
    m_onSlowStart = [&] {
        a.socket.write(R"({"name":"echo","arguments":{"n":"a2"}})" "\n");
        a.socket.flush();
        b.socket.write(R"({"name":"echo","arguments":{"n":"b1"}})" "\n");
        b.socket.flush();
    };
    m_onSlowEnd = [&] { atEnd = QStringLiteral("a=%1 b=%2").arg(a.lines.size()).arg(b.lines.size()); };
    a.socket.write(R"({"name":"slow","arguments":{"ms":400}})" "\n");
    a.socket.flush();
    QTRY_COMPARE(a.lines.size(), 2);
    m_onSlowStart = nullptr;
    m_onSlowEnd = nullptr;
    QCOMPARE(atEnd, QStringLiteral("a=0 b=1"));
    QCOMPARE(summary(a.lines.at(0)), QStringLiteral("T:slow done"));
    QCOMPARE(summary(a.lines.at(1)), QStringLiteral(R"(T:{"n":"a2"})"));
    QCOMPARE(b.lines.size(), 1);
    QCOMPARE(summary(b.lines.at(0)), QStringLiteral(R"(T:{"n":"b1"})"));
}

void TestMcpBridge::clientGoneMidCall()
{
    m_slowDone = false;
    QSignalSpy handled(&McpBridge::instance(), &McpBridge::requestHandled);
    {
        auto* a = new Client;
        QVERIFY(a->connect());
        // The client goes away while its call runs; the reply has nowhere to
        // go and the line after it is never read.
        m_onSlowStart = [a] {
            a->socket.abort();
            delete a;
        };
        a->socket.write(R"({"name":"slow","arguments":{"ms":300}})" "\n" R"({"name":"echo"})" "\n");
        a->socket.flush();
    }
    QTRY_VERIFY(m_slowDone);
    m_onSlowStart = nullptr;
    // The bridge is through with the call whose client left.
    QTRY_COMPARE(handled.size(), 1);
    QCOMPARE(handled.at(0).at(0).toString(), QStringLiteral("slow"));
    Client b;
    QVERIFY(b.connect());
    b.socket.write(R"({"name":"echo","arguments":{"n":7}})" "\n");
    QTRY_COMPARE(b.lines.size(), 1);
    QCOMPARE(summary(b.lines.at(0)), QStringLiteral(R"(T:{"n":7})"));
    // The gone client's second line was never run: only b's echo came after.
    QCOMPARE(handled.size(), 2);
}

void TestMcpBridge::oversizedLines()
{
    QSignalSpy spy(&McpBridge::instance(), &McpBridge::requestHandled);
    const qint64 before = sqlite("SELECT count(*) FROM mcp_audit WHERE tool = 'error'").toLongLong();
    Client c;
    QVERIFY(c.connect());
    // A line over the limit whose line feed comes in a later write, then one
    // whose line feed comes in the same write; each gets one error and the
    // next request is served.
    const QByteArray big(mcpproto::kMaxLineBytes + 1000, 'x');
    c.socket.write(big);
    c.socket.write(big);
    c.socket.write("\n" R"({"name":"echo","arguments":{"n":1}})" "\n");
    c.socket.write(big + "\n" + R"({"name":"echo","arguments":{"n":2}})" "\n");
    QTRY_COMPARE_WITH_TIMEOUT(c.lines.size(), 4, test::scaledMs(20000));
    QVERIFY(summary(c.lines.at(0)).startsWith("X:Request line too long"));
    QCOMPARE(summary(c.lines.at(1)), QStringLiteral(R"(T:{"n":1})"));
    QVERIFY(summary(c.lines.at(2)).startsWith("X:Request line too long"));
    QCOMPARE(summary(c.lines.at(3)), QStringLiteral(R"(T:{"n":2})"));
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("error"));
    QCOMPARE(spy.at(0).at(1).toBool(), true);
    QCOMPARE(sqlite("SELECT count(*) FROM mcp_audit WHERE tool = 'error'").toLongLong(), before + 2);
}

void TestMcpBridge::boundedBuffersAndConnections()
{
    // A hundred local clients, each sending 15 MiB with no line feed: the
    // bridge takes a bounded number of connections, refuses the rest with a
    // line that says so, and holds no more than its budget for them all.
    McpBridge& bridge = McpBridge::instance();
    const qint64 peakBefore = [] {
        QFile f("/proc/self/status");
        f.open(QIODevice::ReadOnly);
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                return l.mid(6).trimmed().split(' ').value(0).toLongLong();
        return -1LL;
    }();
    const QString script = QStringLiteral(R"(
import socket, select, sys, time
path, n, size = sys.argv[1], 100, 15 * 1024 * 1024
socks = []
for i in range(n):
    s = socket.socket(socket.AF_UNIX)
    s.connect(path)
    s.setblocking(False)
    socks.append(s)
sent = [0] * n
gone = [False] * n
chunk = b'x' * 65536
end = time.time() + 120
while time.time() < end:
    live = [s for i, s in enumerate(socks) if not gone[i] and sent[i] < size]
    if not live:
        break
    _, ready, _ = select.select([], live, [], 1)
    for s in ready:
        i = socks.index(s)
        try:
            sent[i] += s.send(chunk[:size - sent[i]])
        except OSError:
            gone[i] = True
busy = 0
for s in socks:
    s.setblocking(True)
    s.settimeout(0.2)
    try:
        if b'[busy]' in s.recv(65536):
            busy += 1
    except OSError:
        pass
print(busy, sum(gone), sum(1 for x in sent if x >= size))
sys.stdout.flush()
input()
)");
    QProcess flood;
    flood.start("python3", {"-c", script, McpBridge::socketName()});
    QVERIFY(flood.waitForStarted());
    int mostConnections = 0;
    qint64 mostInput = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        mostConnections = std::max(mostConnections, bridge.connectionCount());
        mostInput = std::max(mostInput, bridge.inputBytes());
    });
    watch.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(flood.canReadLine(), 150000);
    const QList<QByteArray> counts = flood.readLine().trimmed().split(' ');
    qInfo() << "refused with [busy], sockets dropped, sent whole:" << counts << "most connections"
            << mostConnections << "most bytes held" << mostInput;
    QCOMPARE(counts.size(), 3);
    QVERIFY(mostConnections <= McpBridge::kMaxConnections);
    QVERIFY(bridge.connectionCount() <= McpBridge::kMaxConnections);
    QVERIFY(mostInput <= McpBridge::kMaxInputBytes);
    QVERIFY(bridge.inputBytes() <= McpBridge::kMaxInputBytes);
    // Every connection beyond the bound is refused; a refused client that
    // was still sending may see its connection reset before the line.
    QVERIFY2(counts.at(0).toInt() > 0 && counts.at(0).toInt() <= 100 - McpBridge::kMaxConnections,
             counts.at(0).constData());
    flood.write("\n");
    flood.closeWriteChannel();
    QVERIFY(flood.waitForFinished(test::scaledMs(20000)));
    QTRY_COMPARE(bridge.connectionCount(), 0);
    watch.stop();
    QFile f("/proc/self/status");
    f.open(QIODevice::ReadOnly);
    qint64 peakAfter = -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            peakAfter = l.mid(6).trimmed().split(' ').value(0).toLongLong();
    qInfo() << "peak resident size before and after" << peakBefore << peakAfter << "kB";
    QVERIFY2(peakAfter - peakBefore < 300 * 1024, qPrintable(QString::number(peakAfter - peakBefore)));
    // Served as before.
    QCOMPARE(socat(R"(printf '{"name":"echo","arguments":{"n":11}}\n')"), QStringList{R"(T:{"n":11})"});
}

void TestMcpBridge::refusedClientsReadTheirLine()
{
    // With every connection taken, a flood of clients that each send their
    // request at once, before the bridge has even taken the connection, and
    // then wait for the answer: each reads the "[busy]" line and then the
    // end of the stream, not a reset. The refused sockets are let go once
    // their clients hang up.
    McpBridge& bridge = McpBridge::instance();
    QTRY_COMPARE(bridge.connectionCount(), 0);
    const QString script = QStringLiteral(R"(
import socket, sys, threading
path, held_n, n = sys.argv[1], int(sys.argv[2]), 48
held = []
for i in range(held_n):
    s = socket.socket(socket.AF_UNIX)
    s.connect(path)
    s.sendall(b'{"name":"echo","arguments":{"n":%d}}\n' % i)
    held.append(s)
for s in held:
    s.settimeout(60)
    got = b'x'
    while got and not got.endswith(b'\n'):
        got = s.recv(65536)
request = b'{"name":"echo","arguments":{"n":"late"}}\n' * 200
busy, ended, errors = 0, 0, []
lock = threading.Lock()
def refused():
    global busy, ended
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(60)
    got, end = b'', False
    try:
        s.connect(path)
        s.sendall(request)
        while True:
            d = s.recv(65536)
            if not d:
                end = True
                break
            got += d
    except OSError as e:
        with lock:
            errors.append(e.errno)
    s.close()
    with lock:
        busy += got.startswith(b'{') and b'[busy]' in got
        ended += end
threads = [threading.Thread(target=refused) for i in range(n)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print(busy, ended, len(errors), errors[:3])
sys.stdout.flush()
input()
)");
    QProcess flood;
    flood.start("python3", {"-c", script, McpBridge::socketName(), QString::number(McpBridge::kMaxConnections)});
    QVERIFY(flood.waitForStarted());
    int mostLingering = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] { mostLingering = std::max(mostLingering, bridge.lingeringCount()); });
    watch.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(flood.canReadLine() || flood.state() != QProcess::Running, 120000);
    const QByteArray counts = flood.readLine().trimmed();
    qInfo() << "refused clients with the line, with the end of the stream, with errors:" << counts
            << "most lingering" << mostLingering;
    QVERIFY2(counts.startsWith("48 48 0 "), (counts + flood.readAllStandardError()).constData());
    QVERIFY(mostLingering <= McpBridge::kMaxLingering);
    QTRY_COMPARE(bridge.lingeringCount(), 0);
    QCOMPARE(bridge.connectionCount(), McpBridge::kMaxConnections);
    flood.write("\n");
    flood.closeWriteChannel();
    QVERIFY(flood.waitForFinished(test::scaledMs(20000)));
    QTRY_COMPARE(bridge.connectionCount(), 0);
    watch.stop();
    QCOMPARE(socat(R"(printf '{"name":"echo","arguments":{"n":12}}\n')"), QStringList{R"(T:{"n":12})"});
}

void TestMcpBridge::busyLineFollowsTheInterfaceLanguage_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("words");
    QTest::newRow("Chinese") << false << QStringLiteral("连接已达上限");
    QTest::newRow("English") << true << QStringLiteral("most MCP connections");
}

void TestMcpBridge::busyLineFollowsTheInterfaceLanguage()
{
    QFETCH(bool, english);
    QFETCH(QString, words);
    test::English texts(english);
    QVERIFY(texts.ok());
    const QString line = McpBridge::busyText();
    texts.end();
    // The marker clients look for, then the words in the language shown.
    QVERIFY2(line.startsWith(QStringLiteral("[busy] ")), qPrintable(line));
    QVERIFY2(line.contains(words), qPrintable(line));
    QVERIFY2(line.contains(QString::number(McpBridge::kMaxConnections)), qPrintable(line));
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    QCOMPARE(line.contains(han), !english);
}

void TestMcpBridge::waitingToolHoldsNoOneElse()
{
    // A tool that waits runs beside the GUI thread: another client is
    // answered meanwhile, and the client's own next line waits its turn.
    m_waitStarted.storeRelaxed(0);
    m_waitEnded.storeRelaxed(0);
    Client a;
    Client b;
    QVERIFY(a.connect());
    QVERIFY(b.connect());
    a.socket.write(R"({"name":"long_wait","arguments":{"ms":600}})" "\n" R"({"name":"echo","arguments":{"n":"a2"}})" "\n");
    a.socket.flush();
    QTRY_COMPARE(m_waitStarted.loadRelaxed(), 1);
    QCOMPARE(m_waitThreadIsGui.loadRelaxed(), 0);
    QElapsedTimer t;
    t.start();
    b.socket.write(R"({"name":"echo","arguments":{"n":"b1"}})" "\n");
    QTRY_COMPARE(b.lines.size(), 1);
    QCOMPARE(summary(b.lines.at(0)), QStringLiteral(R"(T:{"n":"b1"})"));
    QCOMPARE(m_waitEnded.loadRelaxed(), 0);  // answered while the wait ran
    QCOMPARE(a.lines.size(), 0);
    QTRY_COMPARE(a.lines.size(), 2);
    QCOMPARE(summary(a.lines.at(0)), QStringLiteral("T:waited"));
    QCOMPARE(summary(a.lines.at(1)), QStringLiteral(R"(T:{"n":"a2"})"));
    QCOMPARE(m_waitEnded.loadRelaxed(), 1);

    // A client that hangs up ends its wait, and the call is audited as
    // cancelled.
    m_waitStarted.storeRelaxed(0);
    m_waitEnded.storeRelaxed(0);
    {
        Client c;
        QVERIFY(c.connect());
        c.socket.write(R"({"name":"long_wait","arguments":{"ms":20000}})" "\n");
        c.socket.flush();
        QTRY_COMPARE(m_waitStarted.loadRelaxed(), 1);
        t.restart();
        c.socket.abort();
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_waitEnded.loadRelaxed(), 2, test::scaledMs(15000));
    // Ended by the closed connection, not by the wait's 20 s.
    QVERIFY2(t.elapsed() < test::scaledMs(15000), qPrintable(QString::number(t.elapsed())));
    QTRY_COMPARE(McpToolDispatcher::instance().runningWaits(), 0);
    QTRY_VERIFY(sqlite("SELECT result FROM mcp_audit WHERE tool = 'long_wait' ORDER BY id DESC LIMIT 1")
                    .startsWith("cancelled by the client"));
}

void TestMcpBridge::secondListenerForStrippedClients()
{
    // A client without XDG_RUNTIME_DIR looks in the user's standard folder
    // first (stood in a folder of this test's own here); the bridge, whose
    // folder is another, answers there too, behind the same private folder
    // and socket mode, and takes both names away when it stops.
    McpBridge& bridge = McpBridge::instance();
    QTemporaryDir root;
    const QString folder = root.path() + "/" + QString::number(::getuid());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    bridge.stop();
    usersocket::detail::setRunUserRoot(root.path());
    bridge.start();
    const QString expected = folder + "/" + QFileInfo(McpBridge::socketName()).fileName();
    QCOMPARE(usersocket::strippedEnvironmentFolder(), folder);
    QCOMPARE(bridge.secondPath(), expected);
    QCOMPARE(test::fileMode(expected), 0600);
    QProcess p;
    QSignalSpy done(&p, &QProcess::finished);
    p.start("bash", {"-c", R"(printf '{"name":"echo","arguments":{"n":12}}\n' | socat -t1 - UNIX-CONNECT:)" + expected});
    QVERIFY(done.wait(10000));  // the bridge answers in this event loop
    QCOMPARE(summary(p.readAllStandardOutput().trimmed()), QStringLiteral(R"(T:{"n":12})"));
    // What a client without XDG_RUNTIME_DIR tries, in order.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QStringList candidates = usersocket::socketCandidates(QFileInfo(expected).fileName());
    qputenv("XDG_RUNTIME_DIR", runtime);
    QCOMPARE(candidates.value(0), expected);
    QCOMPARE(usersocket::socketCandidates("x"), QStringList{QString::fromLocal8Bit(runtime) + "/x"});

    bridge.stop();
    QVERIFY(!QFileInfo::exists(expected));
    QVERIFY(!QFileInfo::exists(McpBridge::socketName()));
    // A folder open to others is no place to answer.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther));
    bridge.start();
    QVERIFY(bridge.isListening());
    QVERIFY(!QFileInfo::exists(expected));
    QVERIFY(bridge.secondPath() != expected);
    bridge.stop();
    usersocket::detail::setRunUserRoot({});
    bridge.start();
    QVERIFY(bridge.isListening());
}

void TestMcpBridge::staleAndLiveNames()
{
    McpBridge& bridge = McpBridge::instance();
    const QString path = McpBridge::socketName();
    bridge.stop();
    QVERIFY(!QFileInfo::exists(path));

    // A bridge that died without removing its name (kill -9): the name is a
    // socket nobody listens on.
    QCOMPARE(test::runProgram("python3", {"-c", "import socket,sys; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])", path}), 0);
    QVERIFY(QFileInfo::exists(path));
    QFile::remove(McpBridge::catalogPath());
    bridge.start();
    QVERIFY(bridge.isListening());
    QVERIFY(QFile::exists(McpBridge::catalogPath()));
    QCOMPARE(socat(R"(printf '{"name":"echo","arguments":{"n":8}}\n')"), QStringList{R"(T:{"n":8})"});

    // A second bridge leaves the live one alone and writes no catalogue.
    QFile::remove(McpBridge::catalogPath());
    {
        McpBridge second;
        second.start();
        QVERIFY(!second.isListening());
    }
    QVERIFY(!QFile::exists(McpBridge::catalogPath()));
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(socat(R"(printf '{"name":"echo","arguments":{"n":9}}\n')"), QStringList{R"(T:{"n":9})"});
    QVERIFY(bridge.writeToolCatalog());
}

void TestMcpBridge::resourceDescriptors()
{
    const qint64 plain = addShot(testImage(64, 48, Qt::darkCyan), "plain.png");
    const qint64 texted = addShot(testImage(32, 16, Qt::darkRed), "texted.png");
    QVERIFY(plain > 0 && texted > plain);
    const QString ocr = QString(300, QChar(u'字'));
    QVERIFY(StorageService::instance().setOcrText(texted, ocr));

    QCOMPARE(shotresources::resourcesList(0).size(), 1);
    QCOMPARE(shotresources::resourcesList(-5).size(), 1);
    const int total = StorageService::instance().totalCount();
    QCOMPARE(shotresources::resourcesList(500).size(), std::min(total, 100));
    const QJsonArray two = shotresources::resourcesList(2);
    QCOMPARE(two.size(), 2);
    const QJsonObject newest = two.at(0).toObject();
    const QJsonObject older = two.at(1).toObject();
    QCOMPARE(newest.value("uri").toString(), QStringLiteral("tessary://shot/%1").arg(texted));
    QCOMPARE(newest.value("mimeType").toString(), QStringLiteral("image/png"));
    QCOMPARE(newest.value("name").toString(), StorageService::instance().findShot(texted).filename);
    QVERIFY(newest.value("title").toString().endsWith(QStringLiteral(" · 32×16")));
    QCOMPARE(newest.value("description").toString(), QStringLiteral("Tessary 截图历史 · screenshot · 文字:") + ocr.left(120));
    QCOMPARE(older.value("description").toString(), QStringLiteral("Tessary 截图历史 · screenshot"));
    QCOMPARE(qint64(older.value("size").toDouble()), StorageService::instance().findShot(plain).sizeBytes);
}

void TestMcpBridge::resourceReads_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("error");
    QTest::newRow("prefix case") << "Tessary://shot/5" << "Unsupported resource URI: Tessary://shot/5 (expected tessary://shot/<id>)";
    QTest::newRow("other scheme") << "file:///etc/passwd" << "Unsupported resource URI: file:///etc/passwd (expected tessary://shot/<id>)";
    QTest::newRow("abc") << "tessary://shot/abc" << "Bad shot id in resource URI: tessary://shot/abc";
    QTest::newRow("zero") << "tessary://shot/0" << "Bad shot id in resource URI: tessary://shot/0";
    QTest::newRow("negative") << "tessary://shot/-4" << "Bad shot id in resource URI: tessary://shot/-4";
    QTest::newRow("empty id") << "tessary://shot/" << "Bad shot id in resource URI: tessary://shot/";
    QTest::newRow("absent") << "tessary://shot/987654" << "Shot not found: id=987654";
}

void TestMcpBridge::resourceReads()
{
    QFETCH(QString, uri);
    QFETCH(QString, error);
    QCOMPARE(shotresources::resourceRead(uri), (QJsonObject{{"__error__", error}}));
}

void TestMcpBridge::resourceReadOfShotThroughBridge()
{
    const QImage image = testImage(50, 40, Qt::darkMagenta);
    const qint64 id = addShot(image, "read-me.png");
    const QString uri = QStringLiteral("tessary://shot/%1").arg(id);
    const qint64 before = sqlite("SELECT count(*) FROM mcp_audit WHERE tool = 'resources/read'").toLongLong();
    const qint64 beforeLists = sqlite("SELECT count(*) FROM mcp_audit WHERE tool = 'resources/list'").toLongLong();
    // The picture is read off the GUI thread: the client stays connected
    // for its reply, as a real one does (a hang-up drops the answer).
    const QStringList got = socat(QStringLiteral(R"({ printf '{"kind":"resources/read","arguments":{"uri":"%1"}}\n{"kind":"resources/list","arguments":{"limit":2.5}}\n'; sleep 1; })")
                                      .arg(uri)
                                      .toUtf8());
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(1), QStringLiteral("R:%1").arg(std::min(50, StorageService::instance().totalCount())));
    // Resources are no tool calls: no audit row for either.
    QCOMPARE(sqlite("SELECT count(*) FROM mcp_audit WHERE tool = 'resources/read'").toLongLong(), before);
    QCOMPARE(sqlite("SELECT count(*) FROM mcp_audit WHERE tool = 'resources/list'").toLongLong(), beforeLists);

    const QJsonObject answer = shotresources::resourceRead(uri);
    const QJsonObject item = answer.value("contents").toArray().at(0).toObject();
    QCOMPARE(item.value("uri").toString(), uri);
    QCOMPARE(item.value("mimeType").toString(), QStringLiteral("image/png"));
    const QString png = m_files.path() + "/blob.png";
    {
        QFile f(png);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromBase64(item.value("blob").toString().toLatin1()));
    }
    QCOMPARE(test::runProgram("pngcheck", {"-q", png}), 0);
    QByteArray out;
    QCOMPARE(test::runProgram("compare", {"-metric", "AE", png, m_files.path() + "/read-me.png", "null:"}, nullptr, &out), 0);
    QCOMPARE(out.trimmed(), QByteArray("0"));

    // The user's file moved away: the read fails as get_shot does, though
    // the store's internal copy is still there.
    const ShotRecord shot = StorageService::instance().findShot(id);
    QVERIFY(QFile::rename(shot.path, shot.path + ".moved"));
    const QString reason = shotresources::resourceRead(uri).value("__error__").toString();
    QVERIFY2(reason.startsWith(QStringLiteral("Cannot read shot file: ") + shot.path), qPrintable(reason));
    ShotRecord record;
    QImage picture;
    QString toolReason;
    QVERIFY(!mcptools::loadHistoryShot(id, &record, &picture, &toolReason));
    QCOMPARE(toolReason, reason);
    QVERIFY(QFile::rename(shot.path + ".moved", shot.path));
    QVERIFY(shotresources::resourceRead(uri).contains("contents"));
}

void TestMcpBridge::screenshotSwitchOff()
{
    const qint64 id = addShot(testImage(10, 10, Qt::gray), "switch.png");
    writeRawKey("ai/mcpAllowScreenshot", false);
    const QString message = QStringLiteral(
        "Screenshot access via AI is disabled by the user. Ask them to turn on 「允许 AI 截屏」 on "
        "Tessary's 「MCP 接入」 page.");
    QCOMPARE(shotresources::resourceRead(QStringLiteral("tessary://shot/%1").arg(id)).value("__error__").toString(), message);
    QCOMPARE(shotresources::resourceRead("tessary://shot/abc").value("__error__").toString(), message);
    QVERIFY(!shotresources::resourcesList(5).isEmpty());
    writeRawKey("ai/mcpAllowScreenshot", true);
    QVERIFY(shotresources::resourceRead(QStringLiteral("tessary://shot/%1").arg(id)).contains("contents"));
}

void TestMcpBridge::picturesSavedWithNotes()
{
    QVERIFY(ConfigManager::instance().mcpKeepAiShotsInHistory());
    const int shotsBefore = StorageService::instance().totalCount();
    Client c;
    QVERIFY(c.connect());
    c.socket.write(R"({"name":"picture"})" "\n");
    QTRY_COMPARE(c.lines.size(), 1);
    const QJsonArray content = QJsonDocument::fromJson(c.lines.at(0)).object().value("content").toArray();
    // Three image items (one undecodable) stay; two notes follow, in order.
    QCOMPARE(content.size(), 5);
    QCOMPARE(content.at(0).toObject().value("type").toString(), QStringLiteral("image"));
    QStringList paths;
    for (int i = 3; i < 5; ++i) {
        const QString note = content.at(i).toObject().value("text").toString();
        QVERIFY2(note.startsWith("Saved to history as shot id="), qPrintable(note));
        const QString path = note.section("also on disk at ", 1).section(") — pass", 0, 0);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY(QFileInfo(path).fileName().contains(QRegularExpression("^Tessary_AI_\\d{8}_\\d{6}_[0-9a-f]{1,4}\\.png$")));
        paths << path;
        const qint64 id = note.section("id=", 1).section(' ', 0, 0).toLongLong();
        QCOMPARE(StorageService::instance().findShot(id).category, QStringLiteral("ai"));
    }
    QVERIFY(paths.at(0) != paths.at(1));
    QCOMPARE(paths.at(0).section('_', 0, -2), paths.at(1).section('_', 0, -2));  // one time stamp
    QCOMPARE(QImage(paths.at(0)).size(), QSize(40, 30));
    QCOMPARE(QImage(paths.at(1)).size(), QSize(20, 10));
    QCOMPARE(StorageService::instance().totalCount(), shotsBefore + 2);

    ConfigManager::instance().setMcpKeepAiShotsInHistory(false);
    const QList<aishot::Persisted> saved = aishot::persistResultImages(
        mcptools::mcpOkImage(QPixmap::fromImage(testImage(12, 12, Qt::yellow))));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.at(0).shotId, -1);
    QVERIFY(QFile::exists(saved.at(0).path));
    Client d;
    QVERIFY(d.connect());
    d.socket.write(R"({"name":"picture"})" "\n");
    QTRY_COMPARE(d.lines.size(), 1);
    const QJsonArray off = QJsonDocument::fromJson(d.lines.at(0)).object().value("content").toArray();
    QCOMPARE(off.size(), 5);
    QVERIFY(off.at(3).toObject().value("text").toString().startsWith("Saved to disk at "));
    QVERIFY(off.at(4).toObject().value("text").toString().contains("NOT added to history"));
    ConfigManager::instance().setMcpKeepAiShotsInHistory(true);
    QCOMPARE(StorageService::instance().totalCount(), shotsBefore + 2);
}

// At the history's capacity the pictures an AI client saved go first: a
// client that keeps taking screenshots never evicts the user's own captures.
void TestMcpBridge::aiShotsNeverPushOutTheUsers()
{
    ConfigManager& config = ConfigManager::instance();
    const int capacity = config.historyCapacity();
    config.setHistoryCapacity(20);
    QVERIFY(config.mcpKeepAiShotsInHistory());
    QList<qint64> users;
    for (int i = 0; i < 5; ++i) {
        users << addShot(testImage(30 + i, 20, Qt::yellow), QStringLiteral("user-%1.png").arg(i));
        QVERIFY(users.last() > 0);
    }
    // Two pictures a call: 26 AI shots, more than the whole capacity.
    Client c;
    QVERIFY(c.connect());
    for (int i = 0; i < 13; ++i)
        c.socket.write(R"({"name":"picture"})" "\n");
    QTRY_COMPARE_WITH_TIMEOUT(c.lines.size(), 13, test::scaledMs(30000));
    config.setHistoryCapacity(capacity);
    for (qint64 id : users) {
        QCOMPARE(StorageService::instance().findShot(id).id, id);
        QCOMPARE(mcptest::sqlite(QStringLiteral("SELECT count(*) FROM shots WHERE id = %1").arg(id)), QStringLiteral("1"));
    }
    QCOMPARE(mcptest::sqlite(QStringLiteral("SELECT count(*) FROM shots WHERE pinned = 0")), QStringLiteral("20"));
    // Each reply still names the shots it added, though older ones went.
    const QJsonArray last = QJsonDocument::fromJson(c.lines.last()).object().value("content").toArray();
    QVERIFY(last.at(3).toObject().value("text").toString().startsWith(QStringLiteral("Saved to history as shot id=")));
}

// A client that connects and then says nothing does not keep its place: it
// is dropped after a few seconds, as on the single-instance socket, so that
// idle connections never make every call "busy".
void TestMcpBridge::idleConnectionsDropped()
{
    QList<std::shared_ptr<Client>> idle;
    for (int i = 0; i < McpBridge::kMaxConnections; ++i) {
        idle << std::make_shared<Client>();
        QVERIFY(idle.last()->connect());
    }
    QTRY_COMPARE(McpBridge::instance().connectionCount(), McpBridge::kMaxConnections);
    QElapsedTimer t;
    t.start();
    QTRY_COMPARE_WITH_TIMEOUT(McpBridge::instance().connectionCount(), 0, McpBridge::kIdleDropMs + test::scaledMs(10000));
    // Not before their time.
    QVERIFY2(t.elapsed() >= McpBridge::kIdleDropMs - 500, qPrintable(QString::number(t.elapsed())));
    for (const auto& c : idle)
        QTRY_COMPARE(c->socket.state(), QLocalSocket::UnconnectedState);
    // A call is answered again, not "[busy]".
    Client fresh;
    QVERIFY(fresh.connect());
    fresh.socket.write(R"({"name":"count_shots"})" "\n");
    QTRY_COMPARE(fresh.lines.size(), 1);
    QVERIFY2(!fresh.lines.first().contains("[busy]"), fresh.lines.first().constData());
}

void TestMcpBridge::picturesNotSaved()
{
    const int files = QDir(aishot::aiDir()).entryList({"Tessary_AI_*.png"}).size();
    QVERIFY(!aishot::producesNewImage("get_shot"));
    QVERIFY(aishot::producesNewImage("Get_shot"));
    QVERIFY(aishot::producesNewImage("screenshot_fullscreen"));
    Client c;
    QVERIFY(c.connect());
    c.socket.write(R"({"name":"get_shot"})" "\n" R"({"name":"broken_picture"})" "\n");
    QTRY_COMPARE(c.lines.size(), 2);
    QCOMPARE(QJsonDocument::fromJson(c.lines.at(0)).object().value("content").toArray().size(), 1);
    QCOMPARE(QJsonDocument::fromJson(c.lines.at(1)).object().value("content").toArray().size(), 1);
    QCOMPARE(QDir(aishot::aiDir()).entryList({"Tessary_AI_*.png"}).size(), files);
}

void TestMcpBridge::sweepKeepsNewestAndReferenced()
{
    QDir dir(aishot::aiDir());
    for (const QString& f : dir.entryList({"Tessary_AI_*.png"}))
        dir.remove(f);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QStringList names;
    for (int i = 0; i < 206; ++i) {
        const QString name = QStringLiteral("Tessary_AI_20200101_000000_%1.png").arg(i, 0, 16);
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        struct utimbuf t{time_t(now - 10000 + i), time_t(now - 10000 + i)};
        ::utime(QFile::encodeName(f.fileName()).constData(), &t);
        names << name;
    }
    // The oldest one is a history shot: kept.
    const QString referenced = dir.absoluteFilePath(names.at(0));
    QVERIFY(StorageService::instance().insertShot(QPixmap::fromImage(testImage(4, 4, Qt::black)), referenced, "AI", "ai") > 0);
    QFile::remove(dir.absoluteFilePath("unrelated.txt"));
    QCOMPARE(aishot::sweepAiDir(), 5);
    const QStringList left = dir.entryList({"Tessary_AI_*.png"});
    QCOMPARE(left.size(), 201);
    QVERIFY(left.contains(names.at(0)));
    for (int i = 1; i < 6; ++i)
        QVERIFY(!left.contains(names.at(i)));
    QCOMPARE(aishot::sweepAiDir(), 0);
}

void TestMcpBridge::seededFuzz()
{
    const quint32 seed = qEnvironmentVariableIsSet("TESSARY_FUZZ_SEED")
                             ? quint32(qEnvironmentVariableIntValue("TESSARY_FUZZ_SEED"))
                             : 20261217u;
    qInfo() << "fuzz seed" << seed;
    QRandomGenerator rng(seed);
    auto garbage = [&rng] {
        static const QByteArray pool = "{}[]\":,\\ \t\rabcxyz0123456789\x01\x7f\xc3\xa9\xff-.eE";
        QByteArray g;
        const int n = rng.bounded(1, 200);
        for (int i = 0; i < n; ++i)
            g += pool.at(rng.bounded(pool.size()));
        return g;
    };
    qint64 rssAfterFirst = 0;
    for (int round = 0; round < 2; ++round) {
        constexpr int kConnections = 5;
        constexpr int kLines = 400;
        std::vector<std::unique_ptr<Client>> clients;
        QList<QByteArray> streams;
        QList<QStringList> expected;
        for (int c = 0; c < kConnections; ++c) {
            clients.push_back(std::make_unique<Client>());
            QVERIFY(clients.back()->connect());
            QByteArray stream;
            QStringList want;
            for (int i = 0; i < kLines; ++i) {
                QByteArray line;
                QString reply;
                switch (rng.bounded(6)) {
                case 0:
                case 1:
                    line = QStringLiteral(R"({"name":"echo","arguments":{"n":%1}})").arg(i).toUtf8();
                    reply = QStringLiteral(R"(T:{"n":%1})").arg(i);
                    break;
                case 2:
                    line = garbage();
                    reply = "*";
                    break;
                case 3:
                    line = QByteArray(rng.bounded(4), ' ') + (rng.bounded(2) ? "\r" : "");
                    break;
                case 4:
                    line = R"({"kind":"k)" + QByteArray::number(i) + R"("})";
                    reply = QStringLiteral("E:Unsupported bridge kind: k%1").arg(i);
                    break;
                default:
                    line = R"({"name":"no_such_tool_)" + QByteArray::number(i) + R"("})";
                    reply = QStringLiteral("X:Unknown tool: no_such_tool_%1").arg(i);
                    break;
                }
                if (line.contains('\n'))
                    line.replace('\n', ' ');
                stream += line + (rng.bounded(3) == 0 ? "\r\n" : "\n");
                if (!line.trimmed().isEmpty())
                    want << reply;
            }
            streams << stream;
            expected << want;
        }
        // Random splits, interleaved over the connections.
        QList<qsizetype> offsets(kConnections, 0);
        bool left = true;
        while (left) {
            left = false;
            for (int c = 0; c < kConnections; ++c) {
                if (offsets[c] >= streams[c].size())
                    continue;
                left = true;
                const qsizetype n = std::min<qsizetype>(rng.bounded(1, 400), streams[c].size() - offsets[c]);
                clients[c]->socket.write(streams[c].mid(offsets[c], n));
                offsets[c] += n;
            }
            if (rng.bounded(4) == 0)
                QCoreApplication::processEvents();
        }
        for (int c = 0; c < kConnections; ++c)
            clients[c]->socket.flush();
        for (int c = 0; c < kConnections; ++c) {
            QTRY_COMPARE_WITH_TIMEOUT(clients[c]->lines.size(), expected[c].size(), test::scaledMs(30000));
            for (int i = 0; i < expected[c].size(); ++i) {
                const QString got = summary(clients[c]->lines.at(i));
                if (expected[c].at(i) == "*")
                    QVERIFY2(got.startsWith("X:Unknown tool: ") || got.startsWith("E:") || got.startsWith("T:") ||
                                 got.startsWith("R:"),
                             qPrintable(got));
                else if (expected[c].at(i).startsWith("X:Unknown tool: "))
                    QVERIFY2(got.startsWith(expected[c].at(i)), qPrintable(got));
                else
                    QCOMPARE(got, expected[c].at(i));
            }
        }
        clients.clear();
        QTRY_COMPARE_WITH_TIMEOUT(McpBridge::instance().connectionCount(), 0, test::scaledMs(30000));
        if (round == 0)
            rssAfterFirst = heldKb();
    }
    const qint64 rssAfterSecond = heldKb();
    qInfo() << "held after rounds" << rssAfterFirst << rssAfterSecond << "kB";
    QVERIFY2(rssAfterSecond - rssAfterFirst < 16 * 1024, "memory grew by more than 16 MB over a second round");
    QVERIFY(McpBridge::instance().isListening());
}

TESSARY_TEST_MAIN(TestMcpBridge)
#include "tst_mcpbridge.moc"
