// The bounded line reader every local server reads its peers through. One
// reader with room to spare must cut a stream into the same lines however
// it arrives, and report exactly the lines over its limit; readers sharing a
// small budget must never hold more than it, and hand every byte back when
// they go.

#include "core/boundedlines.h"
#include "fuzz/fuzzsupport.h"

#include <QList>

#include <memory>

using namespace tessary;

namespace {

struct Got {
    bool tooLong;
    QByteArray line;
    bool operator==(const Got& o) const { return tooLong == o.tooLong && line == o.line; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const qsizetype maxLine = 1 + data[0] % 48;
    const qsizetype maxBuffered = 1 + data[1] % 96;
    const fuzz::Pieces pieces(data + 2, size - 2);
    const QByteArray stream = pieces.all();

    // What the stream holds: each line, or its being too long.
    QList<Got> expected;
    QByteArray rest;
    {
        qsizetype from = 0;
        for (;;) {
            const qsizetype lf = stream.indexOf('\n', from);
            const QByteArray segment = stream.mid(from, lf < 0 ? -1 : lf - from);
            if (lf < 0) {
                if (segment.size() > maxLine)
                    expected.append(Got{true, {}});
                else
                    rest = segment;
                break;
            }
            expected.append(segment.size() > maxLine ? Got{true, {}} : Got{false, segment});
            from = lf + 1;
        }
    }

    {
        ConnectionBudget budget(1, qsizetype(1) << 30);
        BoundedLineReader reader(budget, maxLine);
        TESSARY_FUZZ_CHECK(reader.admitted());
        fuzz::Pipe pipe;
        QList<Got> got;
        auto drain = [&] {
            for (;;) {
                QByteArray line;
                switch (reader.next(pipe, &line)) {
                case BoundedLineReader::Next::Line:
                    TESSARY_FUZZ_CHECK(line.size() <= maxLine && !line.contains('\n'));
                    got.append(Got{false, line});
                    continue;
                case BoundedLineReader::Next::TooLong:
                    got.append(Got{true, {}});
                    continue;
                case BoundedLineReader::Next::More:
                    return;
                case BoundedLineReader::Next::OverBudget:
                    fuzz::fail("over a budget of a gigabyte");
                }
            }
        };
        pieces.each([&](const QByteArray& piece) {
            pipe.arrive(piece);
            drain();
            TESSARY_FUZZ_CHECK(reader.buffered() <= maxLine + 1);
            TESSARY_FUZZ_CHECK(budget.bufferedBytes() == reader.buffered());
        });
        TESSARY_FUZZ_CHECK(got == expected);
        TESSARY_FUZZ_CHECK(reader.takeRest() == rest);
        TESSARY_FUZZ_CHECK(budget.bufferedBytes() == 0);
    }

    // Three peers on one small budget, the stream dealt out among them; a
    // peer past the budget is dropped, as the servers do.
    ConnectionBudget budget(3, maxBuffered);
    std::unique_ptr<BoundedLineReader> readers[3];
    fuzz::Pipe pipes[3];
    for (auto& r : readers)
        r = std::make_unique<BoundedLineReader>(budget, maxLine);
    {
        BoundedLineReader fourth(budget, maxLine);
        TESSARY_FUZZ_CHECK(!fourth.admitted());
        QByteArray line;
        TESSARY_FUZZ_CHECK(fourth.next(pipes[0], &line) == BoundedLineReader::Next::OverBudget);
    }
    int turn = 0;
    pieces.each([&](const QByteArray& piece) {
        const int i = turn++ % 3;
        if (!readers[i])
            return;
        pipes[i].arrive(piece);
        for (;;) {
            QByteArray line;
            const BoundedLineReader::Next next = readers[i]->next(pipes[i], &line);
            if (next == BoundedLineReader::Next::OverBudget) {
                readers[i].reset();
                break;
            }
            if (next == BoundedLineReader::Next::More)
                break;
        }
        qsizetype held = 0;
        for (const auto& r : readers)
            held += r ? r->buffered() : 0;
        TESSARY_FUZZ_CHECK(budget.bufferedBytes() == held);
        TESSARY_FUZZ_CHECK(held <= maxBuffered);
    });
    for (auto& r : readers)
        r.reset();
    TESSARY_FUZZ_CHECK(budget.bufferedBytes() == 0 && budget.openConnections() == 0);
    return 0;
}
