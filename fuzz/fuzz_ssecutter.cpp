// The event-stream cutter: any bytes, in any pieces. The events must not
// depend on how the stream was cut into reads; a small limit exercises the
// failure path.

#include "ai/ssecutter.h"
#include "fuzz/fuzzsupport.h"

#include <QList>

using namespace tessary;

namespace {

struct Seen {
    QByteArray event, data, id;
    bool operator==(const Seen& o) const { return event == o.event && data == o.data && id == o.id; }
};

// An event's fields may point into the read they came from: deep copies.
QByteArray own(const QByteArray& b) { return QByteArray(b.constData(), b.size()); }
Seen seen(const SseCutter::Event& e) { return {own(e.event), own(e.data), own(e.id)}; }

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

    QList<Seen> whole;
    SseCutter one;
    TESSARY_FUZZ_CHECK(one.feed(pieces.all(), [&](const SseCutter::Event& e) {
        whole.append(seen(e));
    }));

    QList<Seen> cut;
    SseCutter many;
    pieces.each([&](const QByteArray& piece) {
        TESSARY_FUZZ_CHECK(many.feed(piece, [&](const SseCutter::Event& e) {
            cut.append(seen(e));
        }));
    });
    TESSARY_FUZZ_CHECK(whole == cut);
    TESSARY_FUZZ_CHECK(one.pendingBytes() == many.pendingBytes());

    // A tight limit: failing is allowed, misbehaving is not.
    SseCutter small(64);
    QString error;
    pieces.each([&](const QByteArray& piece) {
        if (!small.failed())
            small.feed(piece, [&](const SseCutter::Event& e) {
                TESSARY_FUZZ_CHECK(e.data.size() <= size);
                if (e.data.startsWith("stop"))
                    small.stop();
            }, &error);
    });
    TESSARY_FUZZ_CHECK(!small.failed() || !error.isEmpty());
    return 0;
}
