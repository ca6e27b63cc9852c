// Path folding, byte sizes, durations and build facts.
#include "core/buildinfo.h"
#include "core/displayformats.h"
#include "core/pathdisplay.h"
#include "tests/support/testenv.h"

#include <QRegularExpression>

using namespace tessary;

// Checks the text shown for paths, byte counts and elapsed times, plus the facts stored in the
// build. Most tests are table-driven: a slot ending in _data fills rows, and Qt Test then runs the
// slot of the same name once for each row. Path folding reads the home folder from HOME, so those
// tests swap the variable around a single call. The rest compare returned strings with fixed ones
// or with a pattern.
class TestFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathFolding_data();
    void pathFolding();
    void foldListTrimsTrailingSlash();
    void bytes_data();
    void bytes();
    void durations_data();
    void durations();
    void negativeValuesWarnAndShowZero();
    void buildFactsHaveTheirForms();
};

void TestFormats::pathFolding_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("home itself") << "/home/user" << "/home/user" << "~";
    QTest::newRow("home slash") << "/home/user" << "/home/user/" << "~/";
    QTest::newRow("file under home") << "/home/user" << "/home/user/Pictures/shot.png"
                                     << "~/Pictures/shot.png";
    // A plain prefix test is not enough: "/home/user" also starts "/home/username". The match has
    // to end at a slash or at the end of the path.
    QTest::newRow("longer sibling") << "/home/user" << "/home/username/shot.png"
                                    << "/home/username/shot.png";
    QTest::newRow("case differs") << "/home/user" << "/HOME/user/shot.png" << "/HOME/user/shot.png";
    QTest::newRow("relative") << "/home/user" << "relative/shot.png" << "relative/shot.png";
    QTest::newRow("empty") << "/home/user" << "" << "";
    QTest::newRow("home given with slash") << "/home/user/" << "/home/user/a" << "~/a";
    QTest::newRow("root home, root") << "/" << "/" << "~";
    // With "/" as home, only the root itself folds. Otherwise each absolute path would begin with
    // a tilde.
    QTest::newRow("root home, etc") << "/" << "/etc" << "/etc";
    QTest::newRow("fold applied once") << "/home/user" << "/home/user/home/user/x"
                                       << "~/home/user/x";
}

void TestFormats::pathFolding()
{
    QFETCH(QString, home);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    const QString shown = pathdisplay::forDisplay(path);
    // HOME goes back before the comparison, because a failing QCOMPARE returns at once and would
    // leave the changed value to later rows.
    qputenv("HOME", saved);
    QCOMPARE(shown, expected);
}

void TestFormats::foldListTrimsTrailingSlash()
{
    const QByteArray saved = qgetenv("HOME");
    // Two slashes, so that stripping just one would still leave a prefix ending in a slash and
    // fail the last check.
    qputenv("HOME", "/home/someone//");
    const auto list = pathdisplay::folds();
    qputenv("HOME", saved);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().label, QStringLiteral("~"));
    QVERIFY(!list.first().prefix.endsWith(QLatin1Char('/')));
}

void TestFormats::bytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    const qint64 k = 1024;
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << k << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    // 1048575 / 1024 is 1023.999, which one decimal would show as "1024.0 KB". The expected text
    // moves up to the next unit instead.
    QTest::newRow("just below MB") << qint64(1048575) << "1.0 MB";
    QTest::newRow("GB") << qint64(1073741824) << "1.0 GB";
    QTest::newRow("just below TB") << qint64(1099511627775LL) << "1.0 TB";
    // TB is the largest unit, so 1024 to the fifth power stays at 1024.0 and does not step up
    // again.
    QTest::newRow("1024 TB stays TB") << k * k * k * k * k << "1024.0 TB";
    QTest::newRow("2048 TB") << 2 * k * k * k * k * k << "2048.0 TB";
    QTest::newRow("just below GB") << k * k * k - 1 << "1.0 GB";
    QTest::newRow("ten and a half MB") << qint64(10.5 * k * k) << "10.5 MB";
}

void TestFormats::bytes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(bytesize::forDisplay(bytes), expected);
}

void TestFormats::durations_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << qint64(0) << "00:00";
    QTest::newRow("5") << qint64(5) << "00:05";
    QTest::newRow("61") << qint64(61) << "01:01";
    QTest::newRow("3599") << qint64(3599) << "59:59";
    // Hours appear from 3600 seconds on and carry no leading zero, while minutes and seconds keep
    // two digits.
    QTest::newRow("3600") << qint64(3600) << "1:00:00";
    QTest::newRow("3661") << qint64(3661) << "1:01:01";
    // 360000 / 3600 = 100: hours run on past a day.
    QTest::newRow("100h") << qint64(360000) << "100:00:00";
}

void TestFormats::durations()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(duration::elapsed(seconds), expected);
}

void TestFormats::negativeValuesWarnAndShowZero()
{
    // The expected warning has to be announced before the call that prints it. Qt Test also fails
    // the slot if the message never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Tessary · bytesize::forDisplay 收到负的字节数 -1 —— 已按 0 B 显示。")));
    QCOMPARE(bytesize::forDisplay(-1), QStringLiteral("0 B"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Tessary · duration::elapsed 收到负的秒数 -5 —— 已按 0 显示。")));
    QCOMPARE(duration::elapsed(-5), QStringLiteral("00:00"));
}

void TestFormats::buildFactsHaveTheirForms()
{
    // Only the form is checked, since the value differs per build. The fixed +0000 requires the
    // time to be given in UTC.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d \\+0000$"))
                .match(buildinfo::buildDate())
                .hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{7}$")).match(buildinfo::commit()).hasMatch());
    QVERIFY(buildinfo::compiler().startsWith(QLatin1String("GNU ")));
    // The zxing version comes from the library the build found, not from a table.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+")).match(buildinfo::depZxing()).hasMatch());
}

TESSARY_TEST_MAIN(TestFormats)
#include "tst_formats.moc"
