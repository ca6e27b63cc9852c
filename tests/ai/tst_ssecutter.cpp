// The event cutter against eventsource-parser (npm, pinned): the same bytes,
// fed at every split point and byte by byte, give the same events; and its
// own limit.
#include "ai/ssecutter.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace tessary;
using tessary::test::AiServerFixture;

namespace {

QJsonArray cut(const QByteArray& bytes, const QList<qsizetype>& splits)
{
    QJsonArray events;
    SseCutter cutter;
    auto onEvent = [&](const SseCutter::Event& e) {
        events.append(QJsonObject{{"event", QString::fromUtf8(e.event)},
                                  {"data", QString::fromUtf8(e.data)},
                                  {"id", QString::fromUtf8(e.id)}});
    };
    qsizetype from = 0;
    for (qsizetype at : splits) {
        cutter.feed(bytes.mid(from, at - from), onEvent);
        from = at;
    }
    cutter.feed(bytes.mid(from), onEvent);
    return events;
}

QString show(const QJsonArray& a)
{
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)).left(1500);
}

// Streams written to bring out the line rules, besides every fixture.
QList<QPair<QString, QByteArray>> edgeStreams()
{
    return {
        {"endings", "data:a\n\ndata: b\r\n\r\ndata:  c\r\rdata\n\n"},
        {"fields", ": comment\nevent: x\ndata: y\nid: 7\n\nevent:\ndata:z\n\n"},
        {"multi-line data", "data: 1\ndata: 2\n\ndata:\ndata:\n\n"},
        {"bom", "\xEF\xBB\xBF" "data: bom\n\n"},
        {"unknown fields", "foo: bar\ndata: q\nretry: 10\nDATA: no\n\n"},
        {"unfinished tail", "data: x\n\ndata: never"},
        {"event without data", "event: e\nid: 1\n\ndata: after\n\n"},
        {"id with nul", QByteArray("id: a\0b\ndata: x\n\n", 17)},
        {"mixed", "data: a\r\n\ndata: b\n\r\ndata: c\r\n\rdata: d\n\r"},
        {"utf-8", "data: 世界 ✓\n\nevent: é\ndata: ü\n\n"},
        {"leading space", " data: x\n\ndata: y\n\n"},
        {"empty data", "data:\n\ndata: \n\n"},
        {"cr at end", "data: x\r"},
        {"colon in value", "data: {\"a\":\"b:c\"}\n\n"},
        {"blank lines only", "\n\n\r\n\r\r"},
    };
}

}  // namespace

class TestSseCutter : public QObject {
    Q_OBJECT
private slots:
    void sameEventsAsEventsourceParser()
    {
        const QString node = AiServerFixture::nodeDir();
        if (node.isEmpty())
            QFAIL("the npm peers are not installed in the build folder (tests/ai/node)");
        QTemporaryDir dir;
        QList<QPair<QString, QByteArray>> streams = edgeStreams();
        const QDir fixtures(AiServerFixture::fixturesDir());
        for (const QString& name : fixtures.entryList({"*.sse"}, QDir::Files, QDir::Name)) {
            QFile f(fixtures.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray lf = f.readAll();
            streams.append({name + " lf", lf});
            streams.append({name + " crlf", QByteArray(lf).replace("\n", "\r\n")});
            streams.append({name + " cr", QByteArray(lf).replace("\n", "\r")});
        }
        QStringList files;
        for (int i = 0; i < streams.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("s%1.bin").arg(i));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(streams[i].second);
            files << path;
        }
        QByteArray out, err;
        const int code = tessary::test::runProgram(
            QStringLiteral("node"), QStringList{node + QStringLiteral("/aiclients.mjs"), "cut"} + files,
            &out, &err, 240000, {}, node);
        QVERIFY2(code == 0, err.constData());
        const QJsonArray results = QJsonDocument::fromJson(out).object().value("results").toArray();
        QCOMPARE(results.size(), streams.size());

        for (int i = 0; i < streams.size(); ++i) {
            const QString& name = streams[i].first;
            const QByteArray& bytes = streams[i].second;
            const QJsonObject peer = results.at(i).toObject();
            QVERIFY2(peer.value("consistent").toBool(), qPrintable(name + ": the peer itself varies"));
            const QJsonArray expected = peer.value("events").toArray();
            QVERIFY2(cut(bytes, {}) == expected,
                     qPrintable(name + "\nours   " + show(cut(bytes, {})) + "\ntheirs " + show(expected)));
            for (qsizetype at = 1; at < bytes.size(); ++at) {
                const QJsonArray got = cut(bytes, {at});
                QVERIFY2(got == expected, qPrintable(QStringLiteral("%1, split at %2\nours   %3\ntheirs %4")
                                                         .arg(name).arg(at).arg(show(got), show(expected))));
            }
            QList<qsizetype> every;
            for (qsizetype at = 1; at < bytes.size(); ++at)
                every << at;
            QVERIFY2(cut(bytes, every) == expected, qPrintable(name + ", byte by byte"));
        }
    }

    void unfinishedEventLimit_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("ok");
        QTest::newRow("line within") << QByteArray("data: ") + QByteArray(90, 'x') << true;
        QTest::newRow("line past") << QByteArray("data: ") + QByteArray(101, 'x') << false;
        QTest::newRow("data lines past") << QByteArray("data: 0123456789\n").repeated(10) << false;
        QTest::newRow("finished events never count")
            << QByteArray("data: 0123456789012345678901234567890123456789\n\n").repeated(50) << true;
    }

    void unfinishedEventLimit()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, ok);
        SseCutter cutter(100);
        int events = 0;
        bool fine = true;
        QString error;
        for (qsizetype i = 0; i < stream.size() && fine; i += 7)
            fine = cutter.feed(stream.mid(i, 7), [&](const SseCutter::Event&) { ++events; }, &error);
        QCOMPARE(fine, ok);
        QVERIFY(cutter.pendingBytes() <= 100);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            QVERIFY(cutter.failed());
            QVERIFY(!cutter.feed(QByteArray("\n\n"), [&](const SseCutter::Event&) { ++events; }));
            cutter.reset();
            QVERIFY(cutter.feed(QByteArray("data: x\n\n"), [&](const SseCutter::Event&) { ++events; }));
            QCOMPARE(events, 1);
        }
    }

    void stopDropsTheRestOfTheFeed()
    {
        SseCutter cutter;
        QList<QByteArray> got;
        cutter.feed(QByteArray("data: 1\n\ndata: 2\n\n"), [&](const SseCutter::Event& e) {
            got << e.data;
            cutter.stop();
        });
        QCOMPARE(got, QList<QByteArray>{"1"});
    }
};

TESSARY_TEST_MAIN(TestSseCutter)
#include "tst_ssecutter.moc"
