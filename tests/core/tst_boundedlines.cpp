// Bounded line reading: lines over several reads, a line past the limit
// skipped to its end, and one budget shared by all readers of a server.
#include "core/boundedlines.h"
#include "tests/support/testenv.h"

#include <QBuffer>
#include <QTest>

using namespace tessary;

namespace {

// A device that hands out what was written to it so far, as a socket does.
class Pipe : public QBuffer {
public:
    Pipe() { open(QIODevice::ReadWrite); }
    void push(const QByteArray& bytes)
    {
        const qint64 at = pos();
        seek(size());
        write(bytes);
        seek(at);
    }
};

QList<QByteArray> drain(BoundedLineReader& reader, QIODevice& device, int* tooLong = nullptr)
{
    QList<QByteArray> lines;
    for (;;) {
        QByteArray line;
        const auto next = reader.next(device, &line);
        if (next == BoundedLineReader::Next::Line)
            lines << line;
        else if (next == BoundedLineReader::Next::TooLong && tooLong)
            ++*tooLong;
        else if (next != BoundedLineReader::Next::TooLong)
            return lines;
    }
}

}  // namespace

class TestBoundedLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linesOverSeveralReads();
    void longLineIsSkippedToItsEnd();
    void budgetIsSharedAndGivenBack();
    void connectionsPastTheCountAreRefused();
};

void TestBoundedLines::linesOverSeveralReads()
{
    ConnectionBudget budget(4, 1024);
    BoundedLineReader reader(budget, 100);
    Pipe pipe;
    pipe.push("one\ntw");
    QCOMPARE(drain(reader, pipe), QList<QByteArray>{"one"});
    QCOMPARE(reader.buffered(), 2);
    QCOMPARE(budget.bufferedBytes(), 2);
    pipe.push("o\n\nthree");
    QCOMPARE(drain(reader, pipe), (QList<QByteArray>{"two", ""}));
    // A line of exactly the limit is still a line.
    pipe.push("\n" + QByteArray(100, 'x') + "\n");
    QCOMPARE(drain(reader, pipe), (QList<QByteArray>{"three", QByteArray(100, 'x')}));
    QCOMPARE(budget.bufferedBytes(), 0);
    pipe.push("rest");
    QCOMPARE(drain(reader, pipe), QList<QByteArray>{});
    QCOMPARE(reader.takeRest(), QByteArray("rest"));
    QCOMPARE(budget.bufferedBytes(), 0);
}

void TestBoundedLines::longLineIsSkippedToItsEnd()
{
    ConnectionBudget budget(4, 1024 * 1024);
    BoundedLineReader reader(budget, 100);
    Pipe pipe;
    int tooLong = 0;
    pipe.push("ok\n" + QByteArray(150, 'a'));
    QCOMPARE(drain(reader, pipe, &tooLong), QList<QByteArray>{"ok"});
    QCOMPARE(tooLong, 1);
    // The rest of the long line is read and dropped without counting again,
    // however long it goes on.
    pipe.push(QByteArray(300000, 'b'));
    QCOMPARE(drain(reader, pipe, &tooLong), QList<QByteArray>{});
    QCOMPARE(tooLong, 1);
    QCOMPARE(budget.bufferedBytes(), 0);
    pipe.push("bbb\nafter\n");
    QCOMPARE(drain(reader, pipe, &tooLong), QList<QByteArray>{"after"});
    QCOMPARE(tooLong, 1);
    QCOMPARE(reader.takeRest(), QByteArray());
    // Lines that arrive in the read that ends a skipped line are held to the
    // limit too: the long one counts, the short ones come through.
    pipe.push(QByteArray(150, 'c'));
    QCOMPARE(drain(reader, pipe, &tooLong), QList<QByteArray>{});
    QCOMPARE(tooLong, 2);
    pipe.push("c\n" + QByteArray(101, 'd') + "\nshort\n" + QByteArray(100, 'e') + "\n");
    QCOMPARE(drain(reader, pipe, &tooLong), (QList<QByteArray>{"short", QByteArray(100, 'e')}));
    QCOMPARE(tooLong, 3);
    QCOMPARE(budget.bufferedBytes(), 0);
}

void TestBoundedLines::budgetIsSharedAndGivenBack()
{
    ConnectionBudget budget(8, 250);
    Pipe a, b;
    a.push(QByteArray(200, 'a'));
    b.push(QByteArray(200, 'b'));
    {
        BoundedLineReader first(budget, 1000);
        BoundedLineReader second(budget, 1000);
        QByteArray line;
        QCOMPARE(first.next(a, &line), BoundedLineReader::Next::More);
        QCOMPARE(budget.bufferedBytes(), 200);
        // The second connection's bytes do not fit beside the first's.
        QCOMPARE(second.next(b, &line), BoundedLineReader::Next::OverBudget);
        QCOMPARE(budget.bufferedBytes(), 200);
        QCOMPARE(second.buffered(), 0);
    }
    // Readers give their bytes and their connection back when they go.
    QCOMPARE(budget.bufferedBytes(), 0);
    QCOMPARE(budget.openConnections(), 0);
    BoundedLineReader third(budget, 1000);
    QByteArray line;
    QCOMPARE(third.next(b, &line), BoundedLineReader::Next::More);
    QCOMPARE(third.buffered(), 200);
}

void TestBoundedLines::connectionsPastTheCountAreRefused()
{
    ConnectionBudget budget(2, 1024);
    auto one = std::make_unique<BoundedLineReader>(budget, 10);
    BoundedLineReader two(budget, 10);
    BoundedLineReader three(budget, 10);
    QVERIFY(one->admitted());
    QVERIFY(two.admitted());
    QVERIFY(!three.admitted());
    Pipe pipe;
    pipe.push("x\n");
    QByteArray line;
    QCOMPARE(three.next(pipe, &line), BoundedLineReader::Next::OverBudget);
    QCOMPARE(budget.openConnections(), 2);
    one.reset();
    QCOMPARE(budget.openConnections(), 1);
    BoundedLineReader four(budget, 10);
    QVERIFY(four.admitted());
}

TESSARY_TEST_MAIN_CORE(TestBoundedLines)
#include "tst_boundedlines.moc"
