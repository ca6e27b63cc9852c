// What an S3-compatible server (or anything at the address the user gave)
// answers an upload: the whole HTTP reply, status line, headers and body
// (an error document, a redirect, chunks, garbage), sent by a server on the
// loopback once it has read the signed PUT, after which it hangs up. The
// uploader must end every upload with exactly one outcome: success only for
// a 2xx status, else a message for people.

#include "fuzz/fuzzsupport.h"
#include "history/s3uploader.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace tessary;

namespace {

QTcpServer* g_server = nullptr;
QByteArray g_reply;

// Answers once the request's head and its declared body are in.
void serve(QTcpSocket* socket)
{
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request] {
        *request += socket->readAll();
        const qsizetype head = request->indexOf("\r\n\r\n");
        if (head < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : request->left(head).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (request->size() < head + 4 + length)
            return;
        socket->write(g_reply);
        socket->disconnectFromHost();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        qunsetenv(proxy);
    fuzz::makeApplication();
    g_server = new QTcpServer;
    if (!g_server->listen(QHostAddress::LocalHost))
        fuzz::fail("no loopback server");
    QObject::connect(g_server, &QTcpServer::newConnection, [] {
        while (QTcpSocket* s = g_server->nextPendingConnection())
            serve(s);
    });
    // A reply that stops short of its declared length would otherwise hold
    // the upload for a minute.
    S3Uploader::setTransferTimeoutMsForTests(3000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_reply = fuzz::bytes(data, size);
    S3Config config;
    config.endpoint = QStringLiteral("127.0.0.1:%1").arg(g_server->serverPort());
    config.bucket = QStringLiteral("shots");
    config.prefix = QStringLiteral("tessary/");
    config.accessKeyId = QStringLiteral("AKIDEXAMPLE");
    config.secretKey = QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY");
    config.pathStyle = true;
    config.useHttps = false;

    S3Uploader uploader;
    int outcomes = 0;
    bool ok = false;
    QString message;
    QEventLoop loop;
    QObject::connect(&uploader, &S3Uploader::succeeded, &loop, [&](const QString& url) {
        ++outcomes;
        ok = true;
        message = url;
        loop.quit();
    });
    QObject::connect(&uploader, &S3Uploader::failed, &loop, [&](const QString& text) {
        ++outcomes;
        message = text;
        loop.quit();
    });
    uploader.upload(config, QStringLiteral("shot.png"), QByteArray("\x89PNG\r\n\x1a\n-fuzz-", 15),
                    QStringLiteral("image/png"));
    if (outcomes == 0)
        loop.exec();
    // Anything still on its way (a second signal) arrives now.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TESSARY_FUZZ_CHECK(outcomes == 1);
    TESSARY_FUZZ_CHECK(!message.isEmpty());
    if (ok) {
        // Only a 2xx status counts as stored: the three characters after the
        // version, as HTTP reads them (what follows them is the reason text,
        // whatever bytes it holds).
        const QByteArray status = g_reply.left(g_reply.indexOf('\n')).trimmed();
        const int space = status.indexOf(' ');
        const QByteArray code = space < 0 ? QByteArray() : status.mid(space + 1, 3);
        TESSARY_FUZZ_CHECK(code.size() == 3 && code.startsWith('2'));
        TESSARY_FUZZ_CHECK(message == S3Uploader::publicUrlFor(config, QStringLiteral("shot.png")));
    }
    return 0;
}
