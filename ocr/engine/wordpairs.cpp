#include "ocr/engine/wordpairs.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tessary::ocrengine {

namespace {

// The traineddata's table of contents: a count, then one file offset per
// component (-1 where it is missing).
constexpr int kWordGraph = 19;  // lstm-word-dawg
constexpr int kCharset = 21;    // lstm-unicharset
constexpr int16_t kGraphMagic = 42;
// Far more than the steps a real word list takes to walk.
constexpr qint64 kMostSteps = 50000000;

template <typename T>
bool readAt(const QByteArray& bytes, qint64 at, T* out)
{
    if (at < 0 || at + qint64(sizeof(T)) > bytes.size())
        return false;
    std::memcpy(out, bytes.constData() + at, sizeof(T));
    return true;
}

QByteArray component(const QByteArray& bytes, int index)
{
    int32_t count = 0;
    if (!readAt(bytes, 0, &count) || count <= index || count > 1000)
        return {};
    std::vector<int64_t> offsets(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (!readAt(bytes, 4 + 8 * qint64(i), &offsets[size_t(i)]))
            return {};
    }
    const int64_t from = offsets[size_t(index)];
    if (from < 0 || from >= bytes.size())
        return {};
    int64_t to = bytes.size();
    for (int64_t o : offsets) {
        if (o > from && o < to)
            to = o;
    }
    return bytes.mid(qsizetype(from), qsizetype(to - from));
}

bool isIdeograph(uint c)
{
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FFFF);
}

}  // namespace

bool WordPairs::pairs(uint first, uint second) const
{
    const auto it = after.constFind(first);
    return it != after.constEnd() && std::binary_search(it->begin(), it->end(), second);
}

WordPairs wordPairsOf(const QByteArray& bytes)
{
    WordPairs out;
    const QByteArray charset = component(bytes, kCharset);
    const QByteArray graph = component(bytes, kWordGraph);
    if (charset.isEmpty() || graph.isEmpty())
        return out;
    // The charset: its size, then one line per character, the character
    // first; 0 when it is no single ideograph.
    const QList<QByteArray> lines = charset.split('\n');
    std::vector<uint> letters;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString c = QString::fromUtf8(lines[i].left(lines[i].indexOf(' ')));
        const QList<uint> points = c.toUcs4();
        letters.push_back(points.size() == 1 && isIdeograph(points[0]) ? points[0] : 0);
    }
    int16_t magic = 0;
    int32_t charsetSize = 0, edgeCount = 0;
    if (!readAt(graph, 0, &magic) || magic != kGraphMagic || !readAt(graph, 2, &charsetSize) ||
        !readAt(graph, 6, &edgeCount) || charsetSize <= 1 || edgeCount <= 0 ||
        10 + qint64(edgeCount) * 8 > graph.size())
        return out;
    std::vector<uint64_t> edges(static_cast<size_t>(edgeCount));
    std::memcpy(edges.data(), graph.constData() + 10, edges.size() * 8);
    // Each edge: its letter, three flags (last edge of its node, backward,
    // end of a word) and the node it leads to, the first of that node's
    // edges; the letter takes as many bits as the charset's size needs.
    const int flagBit = int(std::ceil(std::log2(double(charsetSize))));
    const uint64_t letterMask = ~(~uint64_t(0) << flagBit);
    const int nextBit = flagBit + 3;
    const auto letterOf = [&](uint64_t e) {
        const uint64_t id = e & letterMask;
        return id < letters.size() ? letters[size_t(id)] : 0u;
    };
    // Each edge into a node, with each edge out of it, is a pair of a
    // word, walked once per node and letter into it (the graph shares the
    // ends of words, so a node is reached from many); a graph that would
    // take far longer than any word list is no word list.
    QSet<quint64> seen;
    qint64 steps = 0;
    for (const uint64_t e : edges) {
        const uint first = letterOf(e);
        const uint64_t node = e >> nextBit;
        const quint64 key = (node << 32) | first;
        if (!first || ((e >> flagBit) & 2) || node == 0 || node >= edges.size() || seen.contains(key))
            continue;
        seen.insert(key);
        for (uint64_t at = node; at < edges.size(); ++at) {
            if (++steps > kMostSteps)
                return {};
            const uint64_t f = edges[size_t(at)];
            if (!((f >> flagBit) & 2) && letterOf(f))
                out.after[first].push_back(letterOf(f));
            if ((f >> flagBit) & 1)
                break;
        }
    }
    for (auto it = out.after.begin(); it != out.after.end(); ++it) {
        std::sort(it->begin(), it->end());
        it->erase(std::unique(it->begin(), it->end()), it->end());
        for (uint second : *it)
            out.before[second].push_back(it.key());
    }
    for (auto it = out.before.begin(); it != out.before.end(); ++it)
        std::sort(it->begin(), it->end());
    for (uint c : letters) {
        if (c)
            out.ideographs.push_back(c);
    }
    std::sort(out.ideographs.begin(), out.ideographs.end());
    out.ideographs.erase(std::unique(out.ideographs.begin(), out.ideographs.end()), out.ideographs.end());
    return out;
}

}  // namespace tessary::ocrengine
