// The stored time texts as the history store reads them back: the quick
// reading of the driver's own form must give exactly what Qt's ISO parser
// gives (same instant, same time spec, same invalidity), for every form a
// row can hold, including texts other programs or older versions wrote.
#include "history/storagedb.h"
#include "tests/support/testenv.h"

#include <QDateTime>
#include <QTest>
#include <QVariant>

using namespace tessary;

class TestStoredTimes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsLikeTheIsoParser_data();
    void readsLikeTheIsoParser();
    void nullAndDateTimeValues();
};

void TestStoredTimes::readsLikeTheIsoParser_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("driver form with ms") << "2024-05-17T13:45:09.123";
    QTest::newRow("driver form without ms") << "2024-05-17T13:45:09";
    QTest::newRow("midnight") << "2025-01-01T00:00:00.000";
    QTest::newRow("leap day") << "2024-02-29T23:59:59.999";
    QTest::newRow("not a leap day") << "2023-02-29T10:00:00.000";
    QTest::newRow("end of day 24:00") << "2024-05-17T24:00:00.000";
    QTest::newRow("month 13") << "2024-13-01T10:00:00.000";
    QTest::newRow("minute 60") << "2024-05-17T10:60:00.000";
    QTest::newRow("letters in the digits") << "2024-05-1xT10:00:00.000";
    QTest::newRow("offset") << "2024-05-17T13:45:09.123+02:00";
    QTest::newRow("utc") << "2024-05-17T13:45:09Z";
    QTest::newRow("space, as sqlite writes it") << "2024-05-17 13:45:09";
    QTest::newRow("short fraction") << "2024-05-17T13:45:09.5";
    QTest::newRow("date only") << "2024-05-17";
    QTest::newRow("empty") << "";
    QTest::newRow("garbage") << "yesterday, more or less";
    QTest::newRow("full-width digits") << QString::fromUtf8("２０２４-05-17T13:45:09.123");
}

void TestStoredTimes::readsLikeTheIsoParser()
{
    QFETCH(QString, text);
    const QDateTime expected = QDateTime::fromString(text, Qt::ISODateWithMs);
    const QDateTime got = storagedb::readTime(QVariant(text));
    QCOMPARE(got.isValid(), expected.isValid());
    QCOMPARE(got, expected);
    if (expected.isValid()) {
        QCOMPARE(got.timeSpec(), expected.timeSpec());
        QCOMPARE(got.offsetFromUtc(), expected.offsetFromUtc());
        QCOMPARE(got.toString(Qt::ISODateWithMs), expected.toString(Qt::ISODateWithMs));
    }
}

void TestStoredTimes::nullAndDateTimeValues()
{
    QVERIFY(!storagedb::readTime(QVariant()).isValid());
    QVERIFY(!storagedb::readTime(QVariant(QMetaType::fromType<QString>())).isValid());
    const QDateTime at(QDate(2024, 5, 17), QTime(13, 45, 9, 123));
    QCOMPARE(storagedb::readTime(QVariant(at)), at);
}

TESSARY_TEST_MAIN_CORE(TestStoredTimes)
#include "tst_storedtimes.moc"
