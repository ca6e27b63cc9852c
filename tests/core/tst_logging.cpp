// The log line format, the day's file, and both programs sharing it.
#include "core/identity.h"
#include "core/logging.h"
#include "tests/core/coretest.h"
#include "tests/support/testenv.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace tessary;
using test::readAll;

namespace {
// Checks the log in three steps: the line formatter called directly, the installed handler by
// logging and reading the day's file back, and the sidecar program run as a child process. The
// logger starts once in initTestCase, and the slots after it write to the same file in the order
// they are declared. That order matters, because the sidecar test looks for a line that
// handlerWritesLines left behind.
const QString kTimePattern = QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\]");
}  // namespace

class TestLogging : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void lineFormat_data();
    void lineFormat();
    void fileNameAndModes();
    void handlerWritesLines();
    void debugIsOffByDefault();
    void sidecarAppendsToSameFile();
    void unwritableDataFolderStillLogsToStderr();
};

void TestLogging::initTestCase()
{
    qunsetenv("TESSARY_DEV");
    // Names are set before the logger starts, because Qt builds AppDataLocation from the
    // organisation and application names. fileNameAndModes expects both in the path.
    identity::applyNames();
    initLogger();
}

void TestLogging::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("category");
    // A QByteArray never hands out a null pointer through constData(), so this flag tells
    // lineFormat when to pass nullptr as the category.
    QTest::addColumn<bool>("hasCategory");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("info core") << int(QtInfoMsg) << QByteArray("tessary.core") << true << "hello"
                               << "[12:03:04.005] I [tessary.core] hello";
    QTest::newRow("warning service") << int(QtWarningMsg) << QByteArray("tessary.service") << true
                                     << "x" << "[12:03:04.005] W [tessary.service] x";
    QTest::newRow("debug") << int(QtDebugMsg) << QByteArray("tessary.ui") << true << "d"
                           << "[12:03:04.005] D [tessary.ui] d";
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("tessary.capture") << true << "c"
                              << "[12:03:04.005] C [tessary.capture] c";
    QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("tessary.config") << true << "f"
                           << "[12:03:04.005] F [tessary.config] f";
    // A null category prints as "default", while the next row shows that an empty one prints as
    // empty brackets.
    QTest::newRow("no category") << int(QtInfoMsg) << QByteArray() << false << "plain"
                                 << "[12:03:04.005] I [default] plain";
    QTest::newRow("empty category stays empty") << int(QtInfoMsg) << QByteArray("") << true << "e"
                                                << "[12:03:04.005] I [] e";
    // Guards against building the line with chained arg() calls, where a later call would replace
    // a %1 or %2 that came in with the message text.
    QTest::newRow("placeholders unchanged") << int(QtInfoMsg) << QByteArray("tessary.core") << true
                                            << "%1 %2 %3 %4" << "[12:03:04.005] I [tessary.core] %1 %2 %3 %4";
}

void TestLogging::lineFormat()
{
    QFETCH(int, type);
    QFETCH(QByteArray, category);
    QFETCH(bool, hasCategory);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The time is an argument, so the expected prefix is fixed: QTime(12, 3, 4, 5) gives
    // 12:03:04.005, with the milliseconds padded to three digits.
    const QString line = detail::formatLogLine(QtMsgType(type),
                                               hasCategory ? category.constData() : nullptr, text,
                                               QTime(12, 3, 4, 5));
    QCOMPARE(line, expected);
}

void TestLogging::fileNameAndModes()
{
    // The path is put together here from Qt's own parts instead of taken from logFilePath(), so
    // the two are compared as separate results.
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                             QStringLiteral("/logs/app-") +
                             QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                             QStringLiteral(".log");
    QCOMPARE(logFilePath(), expected);
    QVERIFY(expected.contains(QStringLiteral("/Morvane/Tessary/logs/")));
    QFileInfo info(expected);
    QVERIFY(info.exists());
    // Octal modes: the file can be read and written by its owner only, and the folder can be
    // entered by its owner only.
    QCOMPARE(test::fileMode(expected), 0600);
    QCOMPARE(test::fileMode(info.absolutePath()), 0700);
    QVERIFY(readAll(expected).contains(QStringLiteral("Logger initialized → \"") + expected + QLatin1Char('"')));
}

void TestLogging::handlerWritesLines()
{
    // QDebug puts a space between streamed items, so the text and the number arrive as "service
    // says 42".
    qCWarning(txService) << "service says" << 42;
    qInfo() << "no category here";
    qCInfo(txCore).noquote() << "keeps %2 as written";
    // The file is read straight after the calls, so the handler must have handed its lines to the
    // system by the time each call returns.
    const QString log = readAll(logFilePath());
    QVERIFY2(QRegularExpression(QStringLiteral("(^|\\n)") + kTimePattern +
                                QStringLiteral(" W \\[tessary.service\\] service says 42\\n"))
                 .match(log)
                 .hasMatch(),
             qPrintable(log));
    QVERIFY(QRegularExpression(kTimePattern + QStringLiteral(" I \\[default\\] no category here\\n")).match(log).hasMatch());
    QVERIFY(log.contains(QStringLiteral(" I [tessary.core] keeps %2 as written\n")));
}

void TestLogging::debugIsOffByDefault()
{
    qCDebug(txCore) << "debug-line-core";
    qCDebug(txUi) << "debug-line-ui";
    // The control for this test: an info line in the same category must arrive, which shows that
    // the debug lines are missing because of their level and not because logging stopped.
    qCInfo(txUi) << "info-line-ui";
    const QString log = readAll(logFilePath());
    QVERIFY(!log.contains(QStringLiteral("debug-line-")));
    QVERIFY(log.contains(QStringLiteral("info-line-ui")));
}

void TestLogging::sidecarAppendsToSameFile()
{
    QByteArray err;
    const int rc = test::runProgram(QStringLiteral(TESSARY_MCP_EXE), {}, nullptr, &err, 30000,
                                    {QStringLiteral("TESSARY_DEV")});
    QCOMPARE(rc, 0);
    // The sidecar prints its logger line on stderr as well as adding it to the file, so both
    // places are checked.
    QVERIFY(QRegularExpression(kTimePattern + QStringLiteral(" I \\[tessary.core\\] Logger initialized → "))
                .match(QString::fromLocal8Bit(err))
                .hasMatch());
    // This process wrote its own "Logger initialized" before "service says". The last such line
    // can therefore come after it only if the sidecar appended to the file instead of replacing
    // it.
    const QString log = readAll(logFilePath());
    // Our own lines are still there, and the sidecar's follow them.
    // (the sidecar logs only the logger's own line unless a client says hello).
    QVERIFY(log.indexOf(QStringLiteral("service says")) < log.lastIndexOf(QStringLiteral("Logger initialized")));
}

void TestLogging::unwritableDataFolderStillLogsToStderr()
{
    // A data folder below a plain file can never be created, even as root.
    const QString blocker = test::testHome() + QStringLiteral("/not-a-folder");
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QByteArray err;
    // Qt takes the data folder from XDG_DATA_HOME on Linux, so the child's log folder would lie
    // below the plain file made above.
    const int rc = test::runProgram(QStringLiteral(TESSARY_MCP_EXE), {}, nullptr, &err, 30000,
                                    {QStringLiteral("XDG_DATA_HOME=") + blocker + QStringLiteral("/data"),
                                     QStringLiteral("TESSARY_DEV")});
    // A log file that cannot be opened must not stop the program: it still exits with 0 and still
    // reports on stderr.
    QCOMPARE(rc, 0);
    QVERIFY(err.contains("Logger initialized"));
}

TESSARY_TEST_MAIN(TestLogging)
#include "tst_logging.moc"
