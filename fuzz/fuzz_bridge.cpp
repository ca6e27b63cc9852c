// What any local client sends the running program's bridge socket, and
// what a client reads back: the bytes of one connection, in the pieces a
// socket hands over, cut into request lines and read as requests; the reply
// a client receives, read up to its first line feed.
//
// The lines cut must not depend on how the bytes arrived, nothing over the
// line limit may be held, and a request or reply written by one side must
// read back as the same on the other.

#include "fuzz/fuzzsupport.h"
#include "mcp/mcpbridgeclient.h"
#include "mcp/mcpbridgelines.h"

#include <QList>

using namespace tessary;
using mcprpc::BridgeLineCutter;

namespace {

// A line, or an empty entry for one too long.
using Cut = QList<QByteArray>;

// The lines the whole input holds, found without the cutter.
Cut expectedLines(const QByteArray& all, qsizetype limit)
{
    Cut out;
    const QList<QByteArray> segments = all.split('\n');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QByteArray& segment = segments.at(i);
        const bool last = i == segments.size() - 1;  // no line feed after it
        if (segment.size() > limit)
            out << QByteArray();
        else if (!last && !segment.trimmed().isEmpty())
            out << segment.trimmed();
    }
    return out;
}

void checkRoundTrip(const mcprpc::BridgeRequest& request)
{
    // A client's request line is one line the bridge reads as the same request.
    const QByteArray sent = mcprpc::bridgeRequestLine(request.name, request.arguments, request.kind);
    TESSARY_FUZZ_CHECK(sent.endsWith('\n') && sent.count('\n') == 1);
    BridgeLineCutter cutter;
    cutter.append(sent);
    QByteArray line;
    TESSARY_FUZZ_CHECK(cutter.next(&line) == BridgeLineCutter::Next::Line);
    TESSARY_FUZZ_CHECK(line == sent.chopped(1));
    TESSARY_FUZZ_CHECK(cutter.next(&line) == BridgeLineCutter::Next::More && cutter.buffered() == 0);
    const mcprpc::BridgeRequest read = mcprpc::parseBridgeRequest(line);
    TESSARY_FUZZ_CHECK(mcprpc::bridgeRequestLine(read.name, read.arguments, read.kind) == sent);

    // A reply line, and whatever follows it, reads back as the same object.
    const QByteArray reply = mcprpc::bridgeReplyLine(request.arguments);
    TESSARY_FUZZ_CHECK(reply.endsWith('\n') && reply.count('\n') == 1);
    const mcprpc::BridgeCall call = mcprpc::readBridgeReply(reply + line);
    TESSARY_FUZZ_CHECK(call.status == mcprpc::BridgeCall::Replied);
    TESSARY_FUZZ_CHECK(mcprpc::bridgeReplyLine(call.reply) == reply);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Pieces pieces(data, size);
    const QByteArray all = pieces.all();
    // A small limit for odd first bytes, so over-long lines are reached.
    const qsizetype limit = size && (data[0] & 1) ? 200 : mcpproto::kMaxLineBytes;

    BridgeLineCutter cutter(limit);
    Cut got;
    auto drain = [&] {
        QByteArray line;
        for (;;) {
            const BridgeLineCutter::Next next = cutter.next(&line);
            if (next == BridgeLineCutter::Next::More)
                break;
            TESSARY_FUZZ_CHECK(next == BridgeLineCutter::Next::TooLong ||
                               (!line.isEmpty() && line == line.trimmed() && !line.contains('\n')));
            got << (next == BridgeLineCutter::Next::Line ? line : QByteArray());
        }
        TESSARY_FUZZ_CHECK(cutter.buffered() <= limit);
    };
    pieces.each([&](const QByteArray& piece) {
        cutter.append(piece);
        drain();
    });
    TESSARY_FUZZ_CHECK(got == expectedLines(all, limit));
    // At the end of the input: the unfinished last line, trimmed, unless it
    // was too long; nothing is held after.
    const QByteArray last = all.mid(all.lastIndexOf('\n') + 1);
    TESSARY_FUZZ_CHECK(cutter.takeRest() == (last.size() > limit ? QByteArray() : last.trimmed()));
    TESSARY_FUZZ_CHECK(cutter.buffered() == 0);

    for (const QByteArray& line : got) {
        if (!line.isEmpty())
            checkRoundTrip(mcprpc::parseBridgeRequest(line));
    }

    // The input as the bytes a client receives.
    const mcprpc::BridgeCall call = mcprpc::readBridgeReply(all);
    TESSARY_FUZZ_CHECK((call.status == mcprpc::BridgeCall::Timeout) == !all.contains('\n'));
    if (call.status == mcprpc::BridgeCall::Replied)
        checkRoundTrip(mcprpc::BridgeRequest{QString(), call.reply, QString()});
    return 0;
}
