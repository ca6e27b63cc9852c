// The bridge's line protocol without a socket: request lines cut out of a
// connection's bytes however they arrive, over-long lines refused once and
// skipped, requests read leniently, and the client's reading of a reply.

#include "mcp/mcpbridgeclient.h"
#include "mcp/mcpbridgelines.h"
#include "tests/support/testenv.h"

#include <QJsonArray>
#include <QtTest>

using namespace tessary;
using mcprpc::BridgeLineCutter;

namespace {

// What the cutter gives for bytes arriving in pieces of `step` bytes (0:
// all at once): each line, or "<too long>".
QStringList cut(const QByteArray& bytes, int step, qsizetype limit, qsizetype* maxHeld)
{
    // One cutter lives through the whole call, so a line split over two pieces has to be joined
    // from what the cutter kept of the first.
    BridgeLineCutter cutter(limit);
    QStringList out;
    *maxHeld = 0;
    qsizetype at = 0;
    // The body runs once even for empty input, so append() and next() are also tried with no bytes
    // at all.
    do {
        // The last piece is whatever remains: 26 bytes in steps of 7 go over as 7, 7, 7 and 5.
        const qsizetype n = step > 0 ? std::min<qsizetype>(step, bytes.size() - at) : bytes.size();
        cutter.append(bytes.mid(at, n));
        at += n;
        QByteArray line;
        for (BridgeLineCutter::Next next; (next = cutter.next(&line)) != BridgeLineCutter::Next::More;)
            out << (next == BridgeLineCutter::Next::Line ? QString::fromUtf8(line) : QStringLiteral("<too long>"));
        *maxHeld = std::max(*maxHeld, cutter.buffered());
    } while (at < bytes.size());
    return out;
}

}  // namespace

class TestMcpBridgeLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutting_data();
    void cutting();
    void requestsReadLeniently_data();
    void requestsReadLeniently();
    void replyReading_data();
    void replyReading();
};

void TestMcpBridgeLines::cutting_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("lines");
    const QByteArray a = R"({"name":"a"})", b = R"({"name":"b"})";
    QTest::newRow("two lines") << a + "\n" + b + "\n" << 100 << QStringList{a, b};
    // Lines holding nothing but white space give no entry, and the carriage return before a line
    // feed is not part of the line.
    QTest::newRow("carriage returns and blanks") << "\r\n  \n" + a + "\r\n\t\n" << 100 << QStringList{a};
    QTest::newRow("partial line waits") << a + "\n" + b << 100 << QStringList{a};
    QTest::newRow("nothing") << QByteArray() << 100 << QStringList();
    // The line feed does not count towards the limit: 20 characters and a line feed, 21 bytes in
    // all, still make a line.
    QTest::newRow("at the limit") << QByteArray(20, 'x') + "\n" << 20 << QStringList{QString(20, 'x')};
    QTest::newRow("over the limit, then a line")
        << QByteArray(21, 'x') + "\n" + a + "\n" << 20 << QStringList{"<too long>", a};
    // The refusal cannot wait for the line feed. In steps of 16 it is due at the second piece (32
    // bytes, limit 20), and the pieces after it must add no second entry.
    QTest::newRow("over the limit, no line feed yet") << QByteArray(50, 'x') << 20 << QStringList{"<too long>"};
    // Skipping ends at the line feed, so the second long line earns a refusal of its own and the
    // short line after it is read normally.
    QTest::newRow("two over the limit") << QByteArray(30, 'x') + "\n" + QByteArray(45, 'y') + "\n" + b + "\n" << 20
                                        << QStringList{"<too long>", "<too long>", b};
}

void TestMcpBridgeLines::cutting()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, limit);
    QFETCH(QStringList, lines);
    // Every way of handing the bytes over gives the same lines, and no more
    // than a line's worth is held once the lines are taken.
    for (int step : {0, 1, 2, 3, 7, 16}) {
        qsizetype held = 0;
        QCOMPARE(cut(bytes, step, limit, &held), lines);
        if (step > 0)
            QVERIFY2(held <= limit, qPrintable(QStringLiteral("step %1 held %2").arg(step).arg(held)));
    }
}

void TestMcpBridgeLines::requestsReadLeniently_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QJsonObject>("arguments");
    const QJsonObject none;
    QTest::newRow("tool call") << QByteArray(R"({"name":"pin_shot","arguments":{"id":4}})") << "pin_shot" << ""
                               << QJsonObject{{"id", 4}};
    QTest::newRow("resource") << QByteArray(R"({"kind":"resources/list","arguments":{"limit":5}})") << ""
                              << "resources/list" << QJsonObject{{"limit", 5}};
    QTest::newRow("not JSON") << QByteArray("pin_shot 4") << "" << "" << none;
    // The object inside the array is not looked into; a request has to be an object at the top.
    QTest::newRow("an array") << QByteArray(R"([{"name":"pin_shot"}])") << "" << "" << none;
    // Wrong types are not converted: 3 does not become the name "3", and an array as arguments
    // gives an empty object.
    QTest::newRow("members of the wrong type")
        << QByteArray(R"({"name":3,"arguments":[1],"kind":null})") << "" << "" << none;
}

void TestMcpBridgeLines::requestsReadLeniently()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QJsonObject, arguments);
    const mcprpc::BridgeRequest request = mcprpc::parseBridgeRequest(line);
    QCOMPARE(request.name, name);
    QCOMPARE(request.kind, kind);
    QCOMPARE(request.arguments, arguments);
    // What a client writes for it is one line that reads back the same.
    const QByteArray sent = mcprpc::bridgeRequestLine(name, arguments, kind);
    // One line feed, and that one at the end, means none inside the request, where it would split
    // the request in two for the cutter. The rows with unusable input check this for an empty
    // request.
    QCOMPARE(sent.count('\n'), 1);
    QVERIFY(sent.endsWith('\n'));
    const mcprpc::BridgeRequest back = mcprpc::parseBridgeRequest(sent.chopped(1));
    QCOMPARE(back.name, name);
    QCOMPARE(back.kind, kind);
    QCOMPARE(back.arguments, arguments);
}

void TestMcpBridgeLines::replyReading_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("status");
    // The text holds a line feed of its own, which must travel escaped; raw, it would end the
    // reply line in the middle of the JSON.
    const QJsonObject result{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "a\nb"}}}}};
    const QByteArray line = mcprpc::bridgeReplyLine(result);
    QTest::newRow("a reply line") << line << int(mcprpc::BridgeCall::Replied);
    // Reading stops at the first line feed, so a second object behind the reply changes nothing.
    QTest::newRow("a reply line, more after it") << line + "{\"x\":1}\n" << int(mcprpc::BridgeCall::Replied);
    // The JSON is complete here and only the line feed is absent, yet it counts as still waiting:
    // the line feed, not the closing brace, ends a reply.
    QTest::newRow("cut off before its line feed") << line.chopped(1) << int(mcprpc::BridgeCall::Timeout);
    QTest::newRow("nothing") << QByteArray() << int(mcprpc::BridgeCall::Timeout);
    // A finished line that is no JSON object is BadReply, as opposed to Timeout for a line that
    // never finished.
    QTest::newRow("not JSON") << QByteArray("busy\n") << int(mcprpc::BridgeCall::BadReply);
    QTest::newRow("an array") << QByteArray("[1]\n") << int(mcprpc::BridgeCall::BadReply);
}

void TestMcpBridgeLines::replyReading()
{
    QFETCH(QByteArray, received);
    QFETCH(int, status);
    const mcprpc::BridgeCall call = mcprpc::readBridgeReply(received);
    QCOMPARE(int(call.status), status);
    if (status == mcprpc::BridgeCall::Replied)
        QCOMPARE(call.reply.value("content").toArray().at(0).toObject().value("text").toString(), QString("a\nb"));
}

TESSARY_TEST_MAIN_CORE(TestMcpBridgeLines)
#include "tst_mcpbridgelines.moc"
