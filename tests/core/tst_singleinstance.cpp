// The single-instance lock: where its socket lives, the hand-over of one
// message per connection, framing, refusal of bad input and stale sockets.
#include "core/singleinstance.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace tessary;

namespace {
// Sends raw bytes the way any client could, in pieces with pauses between.
void sendRaw(const QList<QByteArray>& pieces, int pauseMs = 0)
{
    // QVERIFY returns only from this helper, so after a failed connect the test is marked failed
    // but the caller runs on.
    QLocalSocket s;
    s.connectToServer(SingleInstance::socketPath());
    QVERIFY(s.waitForConnected(1000));
    for (const QByteArray& p : pieces) {
        s.write(p);
        s.flush();
        s.waitForBytesWritten(500);
        // The owner lives in this same thread. qWait runs the event loop, so the owner can read
        // one piece before the next is sent; without a pause it reads once the caller next runs
        // the loop.
        if (pauseMs)
            QTest::qWait(pauseMs);
    }
    s.disconnectFromServer();
}
}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void socketNameFollowsDevInstance();
    void socketLivesInPrivateRuntimeFolder();
    void fallsBackToPrivateTempFolder();
    void refusesTempFolderOfAnotherUser();
    void secondStartHandsOverItsMessage();
    // QtTest pairs this with messageFraming by the _data suffix and runs that test once per row.
    void messageFraming_data();
    void messageFraming();
    void oversizedAndMalformedAreRefused();
    void manyConnectionsAreBoundedTogether();
    void socatMessageIsActedOn();
    void staleSocketIsRecovered();
    void waitForPreviousExit();
};

void TestSingleInstance::socketNameFollowsDevInstance()
{
    // Cleared first so that a value from the caller's shell cannot change the name, and cleared
    // again at the end because later tests expect the name without .dev.
    qunsetenv("TESSARY_DEV");
    QCOMPARE(SingleInstance::socketName(), QStringLiteral("Tessary.SingleInstance.v1"));
    qputenv("TESSARY_DEV", "1");
    QCOMPARE(SingleInstance::socketName(), QStringLiteral("Tessary.SingleInstance.v1.dev"));
    qunsetenv("TESSARY_DEV");
}

void TestSingleInstance::socketLivesInPrivateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QCOMPARE(test::fileMode(runtime), 0700);
    QCOMPARE(SingleInstance::socketPath(), runtime + QStringLiteral("/Tessary.SingleInstance.v1"));
}

void TestSingleInstance::fallsBackToPrivateTempFolder()
{
    QTemporaryDir tmp;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // A runtime folder others can read is not used.
    const QString open = tmp.path() + QStringLiteral("/open-runtime");
    // The mode is set by chmod afterwards, so the umask has no say in it. 0755 lets group and
    // others read, which is what must rule the folder out.
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    // The fallback folder is made below TMPDIR, so pointing that at tmp lets QTemporaryDir remove
    // it. For uid 1000 the result is tessary-1000 inside tmp.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString folder = SingleInstance::socketFolder();
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // later tests with these values.
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTmp);
    QCOMPARE(folder, tmp.path() + QStringLiteral("/tessary-") + QString::number(::getuid()));
    QCOMPARE(test::fileMode(folder), 0700);
}

void TestSingleInstance::refusesTempFolderOfAnotherUser()
{
    if (::getuid() != 0)
        QSKIP("needs root to hand a folder to another account");
    QTemporaryDir tmp;
    const QString taken = tmp.path() + QStringLiteral("/tessary-") + QString::number(::getuid());
    QDir().mkpath(taken);
    ::chmod(QFile::encodeName(taken).constData(), 0700);
    // The mode is already 0700, so the foreign owner is the only thing wrong with the folder.
    // Running as root makes the expected name tessary-0.
    QVERIFY(::chown(QFile::encodeName(taken).constData(), 65534, 65534) == 0);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // With no runtime folder, socketFolder has to try the one prepared under TMPDIR. Refusal shows
    // as an empty path with the reason in error.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    QString error;
    const QString folder = SingleInstance::socketFolder(&error);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTmp);
    QVERIFY(folder.isEmpty());
    QVERIFY(error.contains(QStringLiteral("another user")));
}

void TestSingleInstance::secondStartHandsOverItsMessage()
{
    SingleInstance first;
    QVERIFY(first.tryAcquire(QStringLiteral("capture-region")));
    QVERIFY(first.isOwner());
    // The mask keeps only the group and other bits: 0600 gives 0 and passes, 0660 gives 0060 and
    // fails.
    QCOMPARE(test::fileMode(SingleInstance::socketPath()) & 0077, 0);
    QSignalSpy spy(&first, &SingleInstance::messageReceived);

    SingleInstance second;
    QVERIFY(!second.tryAcquire(QStringLiteral("settings:3")));
    QVERIFY(!second.isOwner());
    // wait counts only signals emitted after it starts, so the message must reach first through
    // this event loop and not already during second.tryAcquire.
    QVERIFY(spy.wait(test::eventWaitMs()));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("settings:3"));
}

void TestSingleInstance::messageFraming_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QString>("expected");
    // 16 + 3000 + 4 = 3020 bytes; the split row sends 1000 and then 2020 plus the line feed, so no
    // single piece holds the whole message.
    const QByteArray longPath = "edit:/home/user/" + QByteArray(3000, 'p') + ".png";
    QTest::newRow("line") << QList<QByteArray>{"capture-region\n"} << "capture-region";
    QTest::newRow("blanks trimmed") << QList<QByteArray>{"  quit \n"} << "quit";
    QTest::newRow("no line feed, ended by disconnect") << QList<QByteArray>{"hub:mcp"} << "hub:mcp";
    QTest::newRow("split over reads") << QList<QByteArray>{longPath.left(1000), longPath.mid(1000) + "\n"}
                                      << QString::fromUtf8(longPath);
    QTest::newRow("only the first line counts") << QList<QByteArray>{"ai-chat\nquit\n"} << "ai-chat";
    QTest::newRow("utf-8 path") << QList<QByteArray>{"edit:/home/用户/截图.png\n"}
                                << QStringLiteral("edit:/home/用户/截图.png");
}

void TestSingleInstance::messageFraming()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, expected);
    SingleInstance owner;
    QVERIFY(owner.tryAcquire(QStringLiteral("noop")));
    QSignalSpy spy(&owner, &SingleInstance::messageReceived);
    sendRaw(pieces, 50);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, test::eventWaitMs());
    // A later sender's message is the next one: the pieces made no other.
    sendRaw({"capture-region\n"});
    // A count of 1 above could be met before a surplus message arrived. In the "ai-chat" row a
    // leaked "quit" would take index 1, where capture-region is expected.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, test::eventWaitMs());
    QCOMPARE(spy.at(0).at(0).toString(), expected);
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("capture-region"));
}

void TestSingleInstance::oversizedAndMalformedAreRefused()
{
    SingleInstance owner;
    QVERIFY(owner.tryAcquire(QStringLiteral("noop")));
    QSignalSpy spy(&owner, &SingleInstance::messageReceived);
    // With its 5-byte prefix this is 15 bytes over the limit, and it has no line feed, so the
    // disconnect must not turn it into a message either.
    sendRaw({"edit:" + QByteArray(SingleInstance::kMaxMessageBytes + 10, 'x')});
    // The bytes 0xff and 0xfe never occur in valid UTF-8.
    sendRaw({QByteArray("edit:\xff\xfe.png\n")});
    sendRaw({});  // connects and says nothing, like the exit poller
    QCOMPARE(spy.count(), 0);
    // The instance keeps serving after all of that, and the message of a
    // later sender is the first it takes: the ones before made none.
    sendRaw({"capture-region\n"});
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, test::eventWaitMs());
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("capture-region"));
}

void TestSingleInstance::manyConnectionsAreBoundedTogether()
{
    SingleInstance owner;
    QVERIFY(owner.tryAcquire(QStringLiteral("noop")));
    QSignalSpy spy(&owner, &SingleInstance::messageReceived);
    // More peers than the instance takes, each sending most of a message and
    // no line feed: together far past what it holds for all of them.
    const int peers = SingleInstance::kMaxConnections + 8;
    // With "edit:" each peer sends 95 bytes less than the limit for one message, so only the
    // shared limits can be the reason for a drop.
    const QByteArray part(SingleInstance::kMaxMessageBytes - 100, 'x');
    std::vector<std::unique_ptr<QLocalSocket>> sockets;
    for (int i = 0; i < peers; ++i) {
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(SingleInstance::socketPath());
        QVERIFY(s->waitForConnected(2000));
        s->write("edit:" + part);
        sockets.push_back(std::move(s));
    }
    // Counts afresh on each call: a peer the owner has closed shows up here as unconnected.
    auto dropped = [&] {
        int n = 0;
        for (const auto& s : sockets)
            n += s->state() == QLocalSocket::UnconnectedState;
        return n;
    };
    // The division rounds down to the number of whole parts that fit, 5 being the length of
    // "edit:". With made-up sizes, a total of 1000 and parts of 300 give 3, so 17 of 20 peers must
    // be dropped.
    const qsizetype fitting = SingleInstance::kMaxBufferedBytes / (part.size() + 5);
    QTRY_VERIFY_WITH_TIMEOUT(dropped() >= peers - fitting, 10000);
    QVERIFY(owner.budget().openConnections() <= SingleInstance::kMaxConnections);
    QVERIFY(owner.budget().bufferedBytes() <= SingleInstance::kMaxBufferedBytes);
    QCOMPARE(spy.count(), 0);
    // Once they go (those still held end their message by leaving), their
    // bytes and places are free again and a real message is taken.
    const int held = peers - dropped();
    // held is counted before this because dropped() walks the vector. It is an upper bound: each
    // peer still held can yield at most one message when it leaves.
    sockets.clear();
    QTRY_COMPARE_WITH_TIMEOUT(owner.budget().openConnections(), 0, 5000);
    // Checked without a retry, so the bytes of a connection must be released no later than its
    // place.
    QCOMPARE(owner.budget().bufferedBytes(), 0);
    QVERIFY(spy.count() <= held);
    const int before = int(spy.count());
    sendRaw({"capture-region\n"});
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), before + 1, test::eventWaitMs());
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("capture-region"));
}

void TestSingleInstance::socatMessageIsActedOn()
{
    SingleInstance owner;
    QVERIFY(owner.tryAcquire(QStringLiteral("noop")));
    QSignalSpy spy(&owner, &SingleInstance::messageReceived);
    QProcess socat;
    // A client not built on Qt, with "-" joining its standard input to the socket. Closing the
    // write channel gives it end of input, so it can finish by itself.
    socat.start(QStringLiteral("socat"),
                {QStringLiteral("-"), QStringLiteral("UNIX-CONNECT:") + SingleInstance::socketPath()});
    QVERIFY(socat.waitForStarted());
    socat.write("workflows\n");
    socat.closeWriteChannel();
    QVERIFY(spy.wait(test::windowWaitMs()));
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("workflows"));
    QVERIFY(socat.waitForFinished(test::windowWaitMs()));
}

void TestSingleInstance::staleSocketIsRecovered()
{
    // A socket file whose server died without removing it.
    const QString path = SingleInstance::socketPath();
    // bind creates the file and the exit of the process leaves it behind, with nobody answering on
    // it.
    const int rc = test::runProgram(QStringLiteral("python3"),
                                    {QStringLiteral("-c"),
                                     QStringLiteral("import socket,sys; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])"),
                                     path});
    QCOMPARE(rc, 0);
    // Without the leftover file the acquire below would prove nothing about recovery.
    QVERIFY(QFileInfo::exists(path));
    SingleInstance owner;
    QVERIFY(owner.tryAcquire(QStringLiteral("capture-region")));
    QVERIFY(owner.isOwner());
}

void TestSingleInstance::waitForPreviousExit()
{
    {
        // With no owner the wait succeeds. The braces destroy this instance before the next one
        // acquires.
        SingleInstance nobody;
        QVERIFY(nobody.waitForPreviousExit(500));
    }
    SingleInstance owner;
    QVERIFY(owner.tryAcquire(QStringLiteral("noop")));
    SingleInstance waiter;
    QElapsedTimer t;
    t.start();
    QVERIFY(!waiter.waitForPreviousExit(400));
    // The owner outlives the call, so false must come from the timeout, after the full 400 ms and
    // not from giving up early.
    QVERIFY(t.elapsed() >= 400);
}

// The moc output is included after this because the class with Q_OBJECT is defined in a .cpp, not
// in a header.
TESSARY_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
