// The application-wide proxy: the proxy built from the settings, the log
// texts, and real traffic of a Qt request through Debian's tinyproxy (HTTP)
// and microsocks (SOCKS5), with and without credentials.
#include "core/configmanager.h"
#include "core/identity.h"
#include "core/keyring.h"
#include "core/logging.h"
#include "core/application.h"
#include "core/networkproxy.h"
#include "tests/core/coretest.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tessary;
using test::readLog;
using Settings = ConfigManager::NetworkProxySettings;
// Checks the proxy at three levels: settings turned into a QNetworkProxy or a text, the state of
// the application after apply(), and real requests through proxy programs started on loopback. A
// request goes from fetch() through whatever proxy is set to the EchoServer, whose reply and
// counter show which way it came and whether it arrived. The proxy, the ConfigManager and the log
// are shared by the slots, so each traffic test applies the mode it needs before it fetches.
// Registering the settings type lets table rows carry it.
Q_DECLARE_METATYPE(tessary::ConfigManager::NetworkProxySettings)

namespace {

// Nothing is cleaned here, so blanks around a host and ports outside the valid range reach the
// tested code as written.
Settings make(const QString& mode, const QString& type, const QString& host, int port,
              const QString& user = {})
{
    Settings s;
    s.mode = mode;
    s.type = type;
    s.host = host;
    s.port = port;
    s.user = user;
    return s;
}

// A tiny HTTP server that answers every request with the request's own
// header block, so a test sees what arrived (e.g. a proxy's Via header).
class EchoServer : public QTcpServer {
public:
    // The server works through signals in the test's own thread, so it answers only while an event
    // loop runs. The wait in fetch() provides one.
    EchoServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A header may arrive in several pieces. They are collected per socket until
                    // the blank line that ends the header has come.
                    m_buffers[s] += s->readAll();
                    const QByteArray& req = m_buffers[s];
                    if (!req.contains("\r\n\r\n"))
                        return;
                    // Counts complete requests, not connections, so a connection that sends
                    // nothing leaves the counter alone.
                    ++requests;
                    // This is a copy, so it stays usable even if closing the socket removes the
                    // buffer that req refers to.
                    const QByteArray head = req.left(req.indexOf("\r\n\r\n"));
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                             "Content-Length: " + QByteArray::number(head.size()) + "\r\n\r\n" + head);
                    // Data still waiting is sent before the connection closes, so the reply is not
                    // cut short.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, [this, s] {
                    // The entry goes before the socket does, so a later socket at the same address
                    // cannot inherit old bytes. The socket itself is deleted later because this
                    // code runs inside its own signal.
                    m_buffers.remove(s);
                    s->deleteLater();
                });
            }
        });
    }
    int requests = 0;

private:
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

quint16 freePort()
{
    QTcpServer s;
    // Port 0 lets the system choose a free one. The listener closes on return, which leaves the
    // number for a proxy to bind.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A started process may not be listening yet, so this keeps trying to connect. At most 100 rounds
// of up to 100 ms plus a 50 ms pause give about 15 seconds; the first success ends it.
bool waitForPort(quint16 port)
{
    for (int i = 0; i < 100; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(100))
            return true;
        QTest::qWait(50);
    }
    return false;
}

struct Fetch {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

// Sets no proxy of its own, so the application-wide one applies. A new manager for each call means
// that no open connection from an earlier proxy setting is used again.
Fetch fetch(const QUrl& url)
{
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(url));
    QSignalSpy done(reply, &QNetworkReply::finished);
    // The spy is in place before the event loop runs, so the signal cannot be missed. After a
    // timeout the error still reads NoError, so that value alone does not prove that an answer
    // came.
    if (!reply->isFinished())
        done.wait(test::scaledMs(15000));
    Fetch f;
    f.error = reply->error();
    // The body is copied out because the reply belongs to the local manager and goes away with it
    // on return.
    f.body = reply->readAll();
    reply->deleteLater();
    return f;
}

}  // namespace

// Holds the target server and the proxy processes for the whole run. Tests start proxies but do
// not stop them; cleanupTestCase ends them together.
class TestNetworkProxy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void manualProxy_data();
    void manualProxy();
    void describe_data();
    void describe();
    void applySetsTheApplicationProxy();
    void settingsStoreNormalises();
    void passwordChangeAppliesAgain();
    void httpThroughTinyproxy_data();
    void httpThroughTinyproxy();
    void socks5ThroughMicrosocks_data();
    void socks5ThroughMicrosocks();
    void systemModeFollowsTheEnvironment();
    void noneGoesDirect();

private:
    QProcess* startTinyproxy(bool withAuth, quint16* port);
    QProcess* startMicrosocks(bool withAuth, quint16* port);
    QUrl targetUrl() const;

    // Members are destroyed in reverse order, so the processes go first and this folder, which
    // holds their configuration files, goes last.
    QTemporaryDir m_tmp;
    EchoServer m_target;
    std::vector<std::unique_ptr<QProcess>> m_procs;
};

void TestNetworkProxy::initTestCase()
{
    // Qt's standard folders contain the organisation and application names, so these are set
    // before a path is asked for.
    identity::applyNames();
    QDir().mkpath(Application::dataPath());
    initLogger();
    ConfigManager::instance().load();
    // Qt never proxies "localhost" or loopback literals, so the target is
    // addressed by this machine's own host name.
    QVERIFY(m_target.listen(QHostAddress::Any, 0));
}

void TestNetworkProxy::cleanupTestCase()
{
    for (auto& p : m_procs) {
        // Asks each process to finish and kills it only if it is still there after 3 seconds.
        p->terminate();
        if (!p->waitForFinished(3000))
            p->kill();
    }
}

// The host name may resolve to an address other than loopback, which is why the target listens on
// all addresses.
QUrl TestNetworkProxy::targetUrl() const
{
    return QUrl(QStringLiteral("http://%1:%2/hello").arg(QHostInfo::localHostName()).arg(m_target.serverPort()));
}

// Returns null if the file cannot be written or the proxy does not come up; port is set either
// way. The pointer is only borrowed, as m_procs owns the process.
QProcess* TestNetworkProxy::startTinyproxy(bool withAuth, quint16* port)
{
    *port = freePort();
    // The port in the file name keeps the configurations of several proxies apart.
    const QString conf = m_tmp.filePath(QStringLiteral("tinyproxy-%1.conf").arg(*port));
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly))
        return nullptr;
    // The ViaProxyName is the mark that tests search for in the echoed header to see that a
    // request passed through here.
    QByteArray text = "Port " + QByteArray::number(*port) + "\nListen 127.0.0.1\nTimeout 30\n"
                      "MaxClients 10\nAllow 127.0.0.1\nViaProxyName \"tessary-test-proxy\"\n"
                      "LogLevel Info\n";
    // This pair has to match the "credentials" row of httpThroughTinyproxy_data.
    if (withAuth)
        text += "BasicAuth proxyuser proxy-pass-7\n";
    f.write(text);
    // Closing writes the text out before the child reads it.
    f.close();
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::MergedChannels);
    // With -d tinyproxy stays in the foreground, so the QProcess keeps hold of the real process
    // and can end it.
    p->start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), conf});
    // Returning here destroys the QProcess, which also kills a child that started but never
    // listened.
    if (!p->waitForStarted(5000) || !waitForPort(*port))
        return nullptr;
    m_procs.push_back(std::move(p));
    // The address stays valid when the vector grows, because only the unique_ptr moves and not the
    // process object.
    return m_procs.back().get();
}

// Works like startTinyproxy, except that the address, port and credentials go on the command line
// instead of into a file.
QProcess* TestNetworkProxy::startMicrosocks(bool withAuth, quint16* port)
{
    *port = freePort();
    QStringList args = {QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                        QString::number(*port)};
    if (withAuth)
        args << QStringLiteral("-u") << QStringLiteral("socksuser") << QStringLiteral("-P")
             << QStringLiteral("socks-pass-9");
    auto p = std::make_unique<QProcess>();
    // Joins stderr to stdout, so a test finds the program's messages with readAll() whichever
    // stream they use.
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QStringLiteral("microsocks"), args);
    if (!p->waitForStarted(5000) || !waitForPort(*port))
        return nullptr;
    m_procs.push_back(std::move(p));
    return m_procs.back().get();
}

void TestNetworkProxy::manualProxy_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expectPassword");
    QTest::newRow("http, blanks around host")
        << make("manual", "http", "  proxy.lan  ", 8080) << "" << int(QNetworkProxy::HttpProxy)
        << "proxy.lan" << 8080 << "" << "";
    QTest::newRow("socks5 with credentials")
        << make("manual", "socks5", "10.0.0.2", 1080, "alice") << "s3cret"
        << int(QNetworkProxy::Socks5Proxy) << "10.0.0.2" << 1080 << "alice" << "s3cret";
    QTest::newRow("user with empty password")
        << make("manual", "http", "p", 3128, "bob") << "" << int(QNetworkProxy::HttpProxy) << "p"
        << 3128 << "bob" << "";
    // A password counts only together with a user name; without one, both stay empty.
    QTest::newRow("password without user is not used")
        << make("manual", "socks5", "p", 1080) << "unused" << int(QNetworkProxy::Socks5Proxy) << "p"
        << 1080 << "" << "";
    // The type is compared with case, and a spelling that is not recognised falls back to HTTP.
    QTest::newRow("SOCKS5 in capitals is http")
        << make("manual", "SOCKS5", "p", 1080) << "" << int(QNetworkProxy::HttpProxy) << "p" << 1080
        << "" << "";
    QTest::newRow("port 0 is direct") << make("manual", "http", "p", 0) << "" << int(QNetworkProxy::NoProxy)
                                      << "" << 0 << "" << "";
    // QNetworkProxy holds a 16-bit port, where 65536 would wrap to 0. The range therefore has to
    // be checked on the int before it is narrowed.
    QTest::newRow("port 65536 is direct")
        << make("manual", "http", "p", 65536) << "" << int(QNetworkProxy::NoProxy) << "" << 0 << "" << "";
    // The host is trimmed before the test for emptiness, so three blanks count as no host.
    QTest::newRow("blank host is direct")
        << make("manual", "http", "   ", 8080) << "" << int(QNetworkProxy::NoProxy) << "" << 0 << "" << "";
}

void TestNetworkProxy::manualProxy()
{
    QFETCH(Settings, settings);
    QFETCH(QString, password);
    QFETCH(int, type);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, expectPassword);
    const QNetworkProxy p = NetworkProxy::manualProxy(settings, password);
    QCOMPARE(int(p.type()), type);
    // For a direct connection the other fields have no meaning, so only the type is compared.
    if (type == QNetworkProxy::NoProxy)
        return;
    QCOMPARE(p.hostName(), host);
    QCOMPARE(int(p.port()), port);
    QCOMPARE(p.user(), user);
    QCOMPARE(p.password(), expectPassword);
}

void TestNetworkProxy::describe_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << make("none", "http", "h", 1) << QStringLiteral("直连（不使用代理）");
    QTest::newRow("system") << make("system", "http", "h", 1) << QStringLiteral("跟随系统代理");
    // A mode that is not known is described like "system", not like "none".
    QTest::newRow("unknown mode") << make("bogus", "http", "h", 1) << QStringLiteral("跟随系统代理");
    QTest::newRow("manual http") << make("manual", "http", " proxy.lan ", 8080)
                                 << QStringLiteral("手动 http://proxy.lan:8080");
    QTest::newRow("manual socks5 with user") << make("manual", "socks5", "h", 1080, "alice")
                                             << QStringLiteral("手动 socks5://h:1080（带认证）");
    // The text has to agree with manualProxy(), which also turns port 0 or a missing host into a
    // direct connection.
    QTest::newRow("manual port 0") << make("manual", "http", "h", 0)
                                   << QStringLiteral("手动（地址不完整，按直连处理）");
    QTest::newRow("manual empty host") << make("manual", "socks5", "", 1080)
                                       << QStringLiteral("手动（地址不完整，按直连处理）");
}

void TestNetworkProxy::describe()
{
    QFETCH(Settings, settings);
    QFETCH(QString, text);
    QCOMPARE(NetworkProxy::describe(settings), text);
    // Runs for each row, although only one has this user: the text may say that credentials are
    // used but not whose.
    QVERIFY(!NetworkProxy::describe(settings).contains(QStringLiteral("alice")));
}

void TestNetworkProxy::applySetsTheApplicationProxy()
{
    NetworkProxy::apply(make("manual", "socks5", " 10.1.2.3 ", 1080, "u"), QStringLiteral("pw-not-logged"));
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::Socks5Proxy);
    QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("10.1.2.3"));
    // An explicit proxy and the system's configuration exclude each other in Qt. The flag is
    // checked after each step to show that apply() switches fully between them.
    QVERIFY(!QNetworkProxyFactory::usesSystemConfiguration());
    NetworkProxy::apply(make("none", "http", "", 0), QString());
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    QVERIFY(!QNetworkProxyFactory::usesSystemConfiguration());
    NetworkProxy::apply(make("system", "http", "", 0), QString());
    QVERIFY(QNetworkProxyFactory::usesSystemConfiguration());
    // Read after all three calls, so it covers each line they logged. The password given to the
    // first must not be in it.
    const QString log = readLog();
    QVERIFY(log.contains(QStringLiteral("网络代理已应用 ·")));
    QVERIFY(log.contains(QStringLiteral("手动 socks5://10.1.2.3:1080（带认证）")));
    QVERIFY(!log.contains(QStringLiteral("pw-not-logged")));
}

void TestNetworkProxy::settingsStoreNormalises()
{
    auto& config = ConfigManager::instance();
    QSignalSpy spy(&config, &ConfigManager::networkProxyChanged);
    // The store pulls the port into range, 70000 to 65535, and trims the host. That differs from
    // manualProxy(), which treats a port that is too high as direct.
    config.setNetworkProxy(make("manual", "http", "  h  ", 70000, "u"));
    QCOMPARE(config.networkProxy().port, 65535);
    QCOMPARE(config.networkProxy().host, QStringLiteral("h"));
    // A negative port becomes 0, the value that manualProxy() reads as a direct connection.
    config.setNetworkProxy(make("manual", "http", "h", -5, "u"));
    QCOMPARE(config.networkProxy().port, 0);
    QCOMPARE(spy.count(), 2);
    // Writing back what is already stored must not signal again, so the count stays at 2.
    config.setNetworkProxy(config.networkProxy());
    QCOMPARE(spy.count(), 2);
    config.setNetworkProxy(Settings());
}

void TestNetworkProxy::passwordChangeAppliesAgain()
{
    auto& config = ConfigManager::instance();
    config.setNetworkProxy(make("manual", "http", "127.0.0.9", 3128, "u"));
    // Clears the password before the connection is made, so that setting it below is a real change
    // and the only one that triggers an apply.
    config.setNetworkProxyPassword(QString());
    const QMetaObject::Connection c = connect(&config, &ConfigManager::networkProxyChanged, this,
                                              [] { NetworkProxy::applyFromConfig(); });
    config.setNetworkProxyPassword(QStringLiteral("pw-applied"));
    // Cut at once, so that settings changed from here on do not alter the proxy behind the back of
    // other tests.
    disconnect(c);
    QCOMPARE(QNetworkProxy::applicationProxy().password(), QStringLiteral("pw-applied"));
    QCOMPARE(QNetworkProxy::applicationProxy().user(), QStringLiteral("u"));
    QVERIFY(!readLog().contains(QStringLiteral("pw-applied")));
    config.setNetworkProxyPassword(QString());
    config.setNetworkProxy(Settings());
}

void TestNetworkProxy::httpThroughTinyproxy_data()
{
    QTest::addColumn<bool>("proxyWantsAuth");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("passes");
    QTest::newRow("open proxy") << false << "" << "" << true;
    QTest::newRow("credentials") << true << "proxyuser" << "proxy-pass-7" << true;
    QTest::newRow("wrong password") << true << "proxyuser" << "nope" << false;
    // The user decides whether credentials are sent. With none the proxy gets no login and
    // refuses, even though the password is right.
    QTest::newRow("password without user is not sent") << true << "" << "proxy-pass-7" << false;
}

void TestNetworkProxy::httpThroughTinyproxy()
{
    QFETCH(bool, proxyWantsAuth);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, passes);
    quint16 port = 0;
    QProcess* proxy = startTinyproxy(proxyWantsAuth, &port);
    QVERIFY2(proxy, "tinyproxy did not start");
    NetworkProxy::apply(make("manual", "http", "127.0.0.1", port, user), password);
    // The counter runs on across rows, so each one compares with its own starting value.
    const int before = m_target.requests;
    const Fetch f = fetch(targetUrl());
    if (passes) {
        QCOMPARE(f.error, QNetworkReply::NoError);
        QVERIFY2(f.body.contains("tessary-test-proxy"), f.body.constData());  // Via header
        QVERIFY(!f.body.contains("Proxy-Authorization"));                   // not passed on
        QCOMPARE(m_target.requests, before + 1);
    } else {
        // Refused at the proxy: the request never reaches the target.
        QVERIFY2(f.error == QNetworkReply::ProxyAuthenticationRequiredError
                     || f.error == QNetworkReply::AuthenticationRequiredError,
                 qPrintable(QString::number(f.error)));
        QCOMPARE(m_target.requests, before);
    }
    NetworkProxy::apply(make("none", "http", "", 0), QString());
}

void TestNetworkProxy::socks5ThroughMicrosocks_data()
{
    QTest::addColumn<bool>("proxyWantsAuth");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("passes");
    QTest::newRow("open proxy") << false << "" << "" << true;
    QTest::newRow("credentials") << true << "socksuser" << "socks-pass-9" << true;
    QTest::newRow("wrong password") << true << "socksuser" << "nope" << false;
    QTest::newRow("password without user is not sent") << true << "" << "socks-pass-9" << false;
}

void TestNetworkProxy::socks5ThroughMicrosocks()
{
    QFETCH(bool, proxyWantsAuth);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, passes);
    quint16 port = 0;
    QProcess* proxy = startMicrosocks(proxyWantsAuth, &port);
    QVERIFY2(proxy, "microsocks did not start");
    NetworkProxy::apply(make("manual", "socks5", "127.0.0.1", port, user), password);
    const int before = m_target.requests;
    const Fetch f = fetch(targetUrl());
    if (passes) {
        QCOMPARE(f.error, QNetworkReply::NoError);
        // SOCKS passes the bytes on unchanged and adds no Via header, so the body only shows that
        // the request arrived. The proof that it went through the proxy comes from the program's
        // output.
        QVERIFY(f.body.startsWith("GET /hello"));
        QCOMPARE(m_target.requests, before + 1);
        // microsocks reports each connection it made for a client.
        QByteArray said;
        // The macro evaluates this again and again, and readAll() returns only new bytes. They are
        // added up so that a message split over two reads is still found.
        QTRY_VERIFY2_WITH_TIMEOUT((said += proxy->readAll()).contains("connected to"),
                                  said.constData(), 3000);
    } else {
        // Any error will do here, unlike the HTTP case, which names the two authentication errors
        // it accepts.
        QVERIFY(f.error != QNetworkReply::NoError);
        QCOMPARE(m_target.requests, before);
    }
    NetworkProxy::apply(make("none", "http", "", 0), QString());
}

void TestNetworkProxy::systemModeFollowsTheEnvironment()
{
    quint16 port = 0;
    QVERIFY(startTinyproxy(false, &port));
    // On Unix, Qt's system setting can come from this variable. It is the only place where this
    // test names the proxy.
    qputenv("http_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(port));
    NetworkProxy::apply(make("system", "http", "", 0), QString());
    const Fetch f = fetch(targetUrl());
    // Removed before the checks, because a failing one returns early and would leave the variable
    // to later tests.
    qunsetenv("http_proxy");
    QCOMPARE(f.error, QNetworkReply::NoError);
    QVERIFY2(f.body.contains("tessary-test-proxy"), f.body.constData());
    NetworkProxy::apply(make("none", "http", "", 0), QString());
}

void TestNetworkProxy::noneGoesDirect()
{
    quint16 port = 0;
    QVERIFY(startTinyproxy(false, &port));
    // Set on purpose although it must be ignored: a working proxy is on offer, so a missing Via
    // mark shows that "none" really goes direct.
    qputenv("http_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(port));
    NetworkProxy::apply(make("none", "http", "", 0), QString());
    Fetch f = fetch(targetUrl());
    QCOMPARE(f.error, QNetworkReply::NoError);
    QVERIFY(!f.body.contains("tessary-test-proxy"));
    // An incomplete manual proxy is direct as well.
    NetworkProxy::apply(make("manual", "http", "127.0.0.1", 0), QString());
    f = fetch(targetUrl());
    // Stays set until the second request is done, so the incomplete manual proxy is also shown not
    // to fall back to the environment.
    qunsetenv("http_proxy");
    QCOMPARE(f.error, QNetworkReply::NoError);
    QVERIFY(!f.body.contains("tessary-test-proxy"));
}

// A main function of its own, because the keyring backend has to be replaced before the first slot
// runs.
TESSARY_TEST_ENTRY(argc, argv)
{
    // Comes before the application object and before anything looks up a user folder, so settings
    // and logs land in the test's own place.
    tessary::test::isolateUserFolders();
    QCoreApplication app(argc, argv);
    // The proxy password lives in the keyring-sealed file; keep these tests off the keyring.
    keyring::Backend offline;
    // Each lookup reports failure with a reason, so password code that asks this backend gets an
    // answer without a real keyring.
    offline.lookup = [](const QString&) {
        keyring::LookupResult r;
        r.status = keyring::LookupStatus::Failed;
        r.error = QStringLiteral("not used in this test");
        return r;
    };
    // Must happen before qExec, because initTestCase already loads the configuration.
    keyring::setBackend(offline);
    TestNetworkProxy tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_networkproxy.moc"
