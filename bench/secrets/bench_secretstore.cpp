// Timing of the tag comparison of the secret store: the time must not depend
// on where two tags differ. Prints medians (ns per comparison) for a
// difference in the first byte, in the last byte and for equal tags, and the
// ratio last/first, side by side with a byte loop that stops at the first difference as
// the baseline that does leak the position.
//
//   bench_secretstore [samples=31] [iterations=2000000]
#include "bench/support/benchsupport.h"
#include "core/secretstore.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Compare = std::function<bool(const QByteArray&, const QByteArray&)>;

using tessary::bench::median;

double nsPerCall(const Compare& cmp, const QByteArray& a, const QByteArray& b, int iterations)
{
    volatile int sink = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < iterations; ++i)
        sink = sink + (cmp(a, b) ? 1 : 0);
    return double(t.nsecsElapsed()) / iterations;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(3, atoi(argv[1])) : 31;
    const int iterations = argc > 2 ? std::max(1000, atoi(argv[2])) : 2000000;

    QByteArray tag(32, Qt::Uninitialized);
    for (char& c : tag)
        c = char(QRandomGenerator::global()->bounded(256));
    QByteArray first = tag, last = tag;
    const QByteArray equal(tag.constData(), tag.size());
    first[0] = char(first[0] ^ 0x55);
    last[31] = char(last[31] ^ 0x55);

    const Compare ours = [](const QByteArray& a, const QByteArray& b) {
        return tessary::SecretStore::detail::constantTimeEquals(a, b);
    };
    // The comparison a tag must not get: stops at the first difference.
    const Compare early = [](const QByteArray& a, const QByteArray& b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    };

    struct Row { const char* name; const Compare* cmp; std::vector<double> f, l, e; };
    Row rows[] = {{"constantTimeEquals", &ours, {}, {}, {}}, {"early exit (baseline)", &early, {}, {}, {}}};
    for (int s = 0; s < samples; ++s) {
        for (Row& r : rows) {  // interleaved, so drift hits both alike
            r.f.push_back(nsPerCall(*r.cmp, tag, first, iterations));
            r.l.push_back(nsPerCall(*r.cmp, tag, last, iterations));
            r.e.push_back(nsPerCall(*r.cmp, tag, equal, iterations));
        }
    }
    std::printf("%-20s %12s %12s %12s %12s\n", "comparison", "first ns", "last ns", "equal ns",
                "last/first");
    for (const Row& r : rows) {
        const double f = median(r.f), l = median(r.l), e = median(r.e);
        std::printf("%-20s %12.2f %12.2f %12.2f %12.3f\n", r.name, f, l, e, l / f);
    }
    return 0;
}
