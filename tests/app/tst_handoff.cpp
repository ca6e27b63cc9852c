// A second start hands its request to the running tray instance, which
// answers whether it takes it: a refused request ends the second start with
// a message and a non-zero exit, never a silent 0; the names it cannot pass
// on are refused with the true reason (a name that is not UTF-8, a name with
// a line feed) rather than "文件不存在"; a flood of refused connections logs
// at a bounded rate.

#include "core/singleinstance.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace tessary;

class TestHandOff : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_tray.setProcessChannelMode(QProcess::MergedChannels);
        m_tray.start(QStringLiteral(TESSARY_EXE), {QStringLiteral("--silent")});
        QVERIFY(m_tray.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(trayLog().contains(QStringLiteral("Single instance owner")), test::scaledMs(60000));
        QTRY_VERIFY_WITH_TIMEOUT(trayLog().contains(QStringLiteral("Tessary ready")), test::scaledMs(60000));
    }
    void cleanupTestCase()
    {
        test::runProgram(QStringLiteral(TESSARY_EXE), {QStringLiteral("--quit")});
        m_tray.waitForFinished(test::scaledMs(60000));
    }

    void answersEachRequest_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("answer");
        QTest::newRow("a known request") << QByteArray("hub:history\n") << QStringLiteral("ok");
        QTest::newRow("an unknown one") << QByteArray("bogus-request\n") << QStringLiteral("refused 不认识这个请求：bogus-request");
        QTest::newRow("a file that is no regular file")
            << QByteArray("edit:/dev/null\n") << QStringLiteral("refused 这是设备文件，不是普通文件，不会打开：/dev/null");
        QTest::newRow("bytes that are not UTF-8") << QByteArray("edit:/tmp/\xff\xfe.png\n")
                                                 << QStringLiteral("refused 请求不是有效的 UTF-8 文本");
    }
    void answersEachRequest()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, answer);
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::socketPath());
        QVERIFY(socket.waitForConnected(test::scaledMs(5000)));
        socket.write(request);
        QVERIFY(socket.waitForBytesWritten(test::scaledMs(5000)));
        QByteArray reply;
        QTRY_VERIFY_WITH_TIMEOUT((reply += socket.readAll()).contains('\n'), test::scaledMs(10000));
        QCOMPARE(QString::fromUtf8(reply).trimmed(), answer);
    }

    void refusedSecondStartExitsWithTheReason_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("told");
        QTest::newRow("a request longer than the instance takes")
            << "long" << 3 << QStringLiteral("正在运行的 Tessary 拒绝了这个请求：请求超过了 65536 字节的上限");
        QTest::newRow("a name with a line feed") << "linefeed" << 2 << QStringLiteral("文件名里有换行符");
        QTest::newRow("a name that is not UTF-8") << "latin1" << 2 << QStringLiteral("文件名不是有效的 UTF-8 编码");
    }
    void refusedSecondStartExitsWithTheReason()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, told);
        const QString folder = test::testHome() + QStringLiteral("/names");
        QDir().mkpath(folder);
        QString program = QStringLiteral(TESSARY_EXE);
        QStringList args;
        if (kind == QLatin1String("long")) {
            // A workflow name past what one request may hold.
            args << QStringLiteral("--run-workflow") << QString(SingleInstance::kMaxMessageBytes + 100, QLatin1Char('w'));
        } else if (kind == QLatin1String("linefeed")) {
            const QString name = folder + QStringLiteral("/two\nlines.png");
            QImage(4, 4, QImage::Format_RGB32).save(name, "PNG");
            QVERIFY(QFile::exists(name));
            args << QStringLiteral("--edit") << name;
        } else {
            // A name in Latin-1 bytes: made and handed over by the shell,
            // since a program's arguments here are text.
            program = QStringLiteral("/bin/sh");
            args << QStringLiteral("-c")
                 << QStringLiteral("printf x > \"$2/$(printf 'caf\\351').png\" && exec \"$1\" --edit \"$2/$(printf 'caf\\351').png\"")
                 << QStringLiteral("sh") << QStringLiteral(TESSARY_EXE) << folder;
        }
        QByteArray err;
        const int exit = test::runProgram(program, args, nullptr, &err, 60000);
        QCOMPARE(exit, code);
        QVERIFY2(QString::fromLocal8Bit(err).contains(told), err.constData());
    }

    void refusalsLoggedAtABoundedRate()
    {
        const auto refuse = [] {
            QLocalSocket socket;
            socket.connectToServer(SingleInstance::socketPath());
            if (!socket.waitForConnected(test::scaledMs(5000)))
                return false;
            socket.write("bogus-request\n");
            socket.waitForBytesWritten(test::scaledMs(5000));
            return socket.waitForReadyRead(test::scaledMs(5000));
        };
        const int before = int(trayLog().count(QStringLiteral("不认识这个请求")));
        for (int i = 0; i < 200; ++i)
            QVERIFY(refuse());
        // The next line that comes says how many were held back.
        QElapsedTimer waited;
        waited.start();
        while (!trayLog().contains(QStringLiteral("more refused since the last line")) &&
               waited.elapsed() < test::scaledMs(20000)) {
            QVERIFY(refuse());
            QTest::qWait(100);
        }
        QVERIFY(trayLog().contains(QStringLiteral("more refused since the last line")));
        const int lines = int(trayLog().count(QStringLiteral("不认识这个请求"))) - before;
        QVERIFY2(lines >= 1 && lines < 50, qPrintable(QString::number(lines)));
    }

private:
    QString trayLog()
    {
        m_log += QString::fromLocal8Bit(m_tray.readAll());
        return m_log;
    }

    QProcess m_tray;
    QString m_log;
};

TESSARY_TEST_MAIN(TestHandOff)
#include "tst_handoff.moc"
