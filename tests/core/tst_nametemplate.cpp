// File-name templates: tokens, cleaning, limits and the sequence counter.
#include "core/nametemplate.h"
#include "tests/support/testenv.h"

#include <QSet>
#include <QThread>

#include <atomic>
#include <vector>

using namespace tessary;

namespace {

// Checks how a template and a NameContext turn into a file name, and how the shared counter hands
// out numbers. The table tests build a context with ctx(), expand a template and compare either
// the exact name or the rules that each name must keep. The time here is fixed, so dates in
// expected names are constant; one test leaves the time invalid and compares with the clock
// instead. The counter belongs to the whole process and its test expects to start at 1, so no
// other slot may draw from it.
const QDateTime kTime(QDate(2024, 5, 1), QTime(9, 3, 7));

// Arguments left out stay empty or 0, so the result of a row depends only on the values it names
// and on the fixed time.
NameContext ctx(const QString& source = {}, const QString& app = {}, const QString& title = {},
                int seq = 0)
{
    NameContext c;
    c.time = kTime;
    c.source = source;
    c.app = app;
    c.title = title;
    c.seq = seq;
    return c;
}

}  // namespace

class TestNameTemplate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultRecord();
    void expand_data();
    void expand();
    void cutNeverSplitsACharacter_data();
    void cutNeverSplitsACharacter();
    void namesNeverLeaveTheirFolder_data();
    void namesNeverLeaveTheirFolder();
    void invalidTimeMeansNow();
    void sequenceCountsUpAcrossThreads();
};

// These defaults carry meaning for the expansion: an invalid time stands for the present moment,
// and empty texts make their tokens vanish.
void TestNameTemplate::defaultRecord()
{
    const NameContext c;
    QVERIFY(!c.time.isValid());
    QVERIFY(c.source.isEmpty() && c.app.isEmpty() && c.title.isEmpty());
    QCOMPARE(c.seq, 0);
}

void TestNameTemplate::expand_data()
{
    QTest::addColumn<QString>("tmpl");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("seq");
    QTest::addColumn<QString>("expected");

    // The default template comes from the header but the expected names are spelled out, so
    // changing the default makes these rows fail.
    const QString dflt = QLatin1String(kDefaultNameTemplate);
    QTest::newRow("empty template, Region") << "" << "Region" << "" << "" << 0
                                            << "Tessary_Region_2024-05-01_09-03-07";
    QTest::newRow("default template, Region") << dflt << "Region" << "" << "" << 0
                                              << "Tessary_Region_2024-05-01_09-03-07";
    QTest::newRow("blank template") << "   \t " << "Region" << "" << "" << 0
                                    << "Tessary_Region_2024-05-01_09-03-07";
    // An empty source leaves the underscores on both sides of it next to each other. The run is
    // reduced to one.
    QTest::newRow("no source collapses __") << "" << "" << "" << "" << 0
                                            << "Tessary_2024-05-01_09-03-07";
    // Both tokens vanish and leave "_", which is trimmed away. A name that ends up empty after
    // filling becomes plain "Tessary", not the filled default template.
    QTest::newRow("app_title both empty") << "%app%_%title%" << "Region" << "" << "" << 0 << "Tessary";
    QTest::newRow("all six tokens") << "%date% %time% %source% %app% %title% %seq%" << "Upload"
                                    << "firefox" << "Mail" << 7
                                    << "2024-05-01 09-03-07 Upload firefox Mail 7";
    // Colon, slash and star are dropped, giving "a bcd  e", and then the double space shrinks to
    // one.
    QTest::newRow("title loses : / * without replacement")
        << "%title%" << "" << "" << "a: b/c*d  e" << 0 << "a bcd e";
    // The first 60 units are 59 letters and the space. The space is then trimmed, so 59 remain.
    QTest::newRow("80-char title gives its first 60")
        << "%title%" << "" << "" << QString(59, QLatin1Char('x')) + QStringLiteral(" ") + QString(20, QLatin1Char('y'))
        << 0 << QString(59, QLatin1Char('x'));
    // Each inserted text has its own limit: 24 units for the source, 32 for the app and 60 for the
    // title.
    QTest::newRow("source cut to 24") << "%source%" << QString(30, QLatin1Char('s')) << "" << "" << 0
                                      << QString(24, QLatin1Char('s'));
    QTest::newRow("app cut to 32") << "%app%" << "" << QString(40, QLatin1Char('a')) << "" << 0
                                   << QString(32, QLatin1Char('a'));
    QTest::newRow("capital tokens stay") << "%DATE%_%Seq%" << "" << "" << "" << 3 << "%DATE%_%Seq%";
    QTest::newRow("unknown %-word stays") << "shot_%foo%_%seq%" << "" << "" << "" << 2 << "shot_%foo%_2";
    // A %seq% that arrives inside a title is still filled, but the next row shows that %date% is
    // not. The order of replacement decides this, so reordering the tokens changes names.
    QTest::newRow("title carrying %seq%") << "%title%" << "" << "" << "win %seq%" << 5 << "win 5";
    QTest::newRow("title carrying %date% stays") << "%title%" << "" << "" << "win %date%" << 5
                                                 << "win %date%";
    QTest::newRow("two full stops each end") << "..name.." << "" << "" << "" << 0 << "name";
    // Stops and spaces alternate at the end, so trimming has to go on until neither is left.
    QTest::newRow("trailing stops and spaces") << "name. . ." << "" << "" << "" << 0 << "name";
    QTest::newRow("underscore runs and ends") << "_a___b_" << "" << "" << "" << 0 << "a_b";
    QTest::newRow("seq without leading zeros") << "n%seq%" << "" << "" << "" << 7 << "n7";
    QTest::newRow("hour zero-padded") << "%time%" << "" << "" << "" << 0 << "09-03-07";
    // The cut at 120 keeps 119 letters and the stop. Trimming must therefore also happen after the
    // cut, or the name would end in a full stop.
    QTest::newRow("filled name cut to 120, then trailing stops go")
        << QString(119, QLatin1Char('n')) + QStringLiteral(".") + QString(10, QLatin1Char('z'))
        << "" << "" << "" << 0 << QString(119, QLatin1Char('n'));
    // A template with nothing usable in it counts as blank and gets the default, unlike the row
    // above whose tokens merely came out empty.
    QTest::newRow("only forbidden characters") << "<>:|?*" << "Region" << "" << "" << 0
                                               << "Tessary_Region_2024-05-01_09-03-07";
    // Line breaks and tabs separate words, so they turn into spaces instead of being dropped. The
    // pair \r\t yields a single space.
    QTest::newRow("newlines and tabs in title") << "%title%" << "" << "" << "a\nb\r\tc" << 0 << "a b c";
    QTest::newRow("outer template spaces trimmed") << "  x_%seq%  " << "" << "" << "" << 1 << "x_1";
}

void TestNameTemplate::expand()
{
    QFETCH(QString, tmpl);
    QFETCH(QString, source);
    QFETCH(QString, app);
    QFETCH(QString, title);
    QFETCH(int, seq);
    QFETCH(QString, expected);
    QCOMPARE(expandNameTemplate(tmpl, ctx(source, app, title, seq)), expected);
}

void TestNameTemplate::cutNeverSplitsACharacter_data()
{
    QTest::addColumn<QString>("tmpl");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // one emoji, two code units
    // 59 letters and an emoji: the 60-unit cut lands inside the pair.
    QTest::newRow("title limit") << "%title%" << QString(59, QLatin1Char('t')) + smile + QStringLiteral("end")
                                 << QString(59, QLatin1Char('t'));
    // 58 letters and the two units of the emoji make exactly 60, so the pair is kept whole.
    QTest::newRow("title limit, pair fits") << "%title%" << QString(58, QLatin1Char('t')) + smile + QStringLiteral("end")
                                            << QString(58, QLatin1Char('t')) + smile;
    // 119 + 2 = 121 passes the whole-name limit of 120, so the emoji goes completely and 119
    // letters remain.
    QTest::newRow("whole-name limit") << QString(119, QLatin1Char('w')) + smile + QStringLiteral("tail") << ""
                                      << QString(119, QLatin1Char('w'));
}

void TestNameTemplate::cutNeverSplitsACharacter()
{
    QFETCH(QString, tmpl);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    const QString name = expandNameTemplate(tmpl, ctx({}, {}, title));
    QCOMPARE(name, expected);
    // Looks at both halves: each high surrogate needs a low one after it, and each low one a high
    // one before it. The index tests come first so that at() stays in range.
    for (int i = 0; i < name.size(); ++i) {
        if (name.at(i).isHighSurrogate())
            QVERIFY2(i + 1 < name.size() && name.at(i + 1).isLowSurrogate(), "lone high surrogate");
        if (name.at(i).isLowSurrogate())
            QVERIFY2(i > 0 && name.at(i - 1).isHighSurrogate(), "lone low surrogate");
    }
    // Round-trips through UTF-8 unchanged, as a file name on disk must.
    QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
}

void TestNameTemplate::namesNeverLeaveTheirFolder_data()
{
    QTest::addColumn<QString>("tmpl");
    QTest::addColumn<QString>("title");
    QTest::newRow("dotdot title") << "%title%" << "..";
    QTest::newRow("dot title") << "%title%" << ".";
    QTest::newRow("traversal title") << "%title%" << "../../etc/passwd";
    QTest::newRow("backslash traversal") << "%title%" << "..\\..\\x";
    QTest::newRow("NUL inside") << "%title%" << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("control characters") << "%title%" << QStringLiteral("a\x01\x1f\x7f") + QChar(0x85) + QStringLiteral("b");
    // Trimming the underscore uncovers a dot, which would then lead the name. Both kinds have to
    // be peeled off together, as the next row demands from both ends.
    QTest::newRow("underscore before a dot") << "_%title%" << ".hidden";
    QTest::newRow("dots between underscores") << "_._%title%_._" << ".x.";
    // The template's own text must be cleaned too, not only the values put into it.
    QTest::newRow("absolute template") << "/tmp/%title%" << "x";
    QTest::newRow("only dots") << "%title%" << "....";
}

void TestNameTemplate::namesNeverLeaveTheirFolder()
{
    QFETCH(QString, tmpl);
    QFETCH(QString, title);
    const QString name = expandNameTemplate(tmpl, ctx({}, {}, title));
    QVERIFY(!name.isEmpty());
    QVERIFY2(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')), qPrintable(name));
    // A leading dot would make the file hidden on Unix.
    QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));
    QVERIFY(name != QLatin1String("..") && name != QLatin1String("."));
    // Refuses the control characters below 0x20 and the block from 0x7f to 0x9f, which includes
    // the 0x85 used in one row.
    for (const QChar c : name)
        QVERIFY2(c.unicode() >= 0x20 && !(c.unicode() >= 0x7f && c.unicode() <= 0x9f), qPrintable(name));

    // And on disk it is one plain file right inside the folder.
    const QDir folder(test::testHome());
    QFile f(folder.filePath(name + QStringLiteral(".png")));
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.fileName()));
    f.close();
    // A separator left in the name would move the file into another folder, and the two paths
    // would differ.
    QCOMPARE(QFileInfo(f).absolutePath(), folder.absolutePath());
    QVERIFY(f.remove());
}

void TestNameTemplate::invalidTimeMeansNow()
{
    NameContext c;
    // The clock is read on both sides of the call. If a second ticks over in between, the name may
    // match either reading.
    const QDateTime before = QDateTime::currentDateTime();
    const QString name = expandNameTemplate(QStringLiteral("%date%_%time%"), c);
    const QDateTime after = QDateTime::currentDateTime();
    const QString a = before.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString b = after.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QVERIFY2(name == a || name == b, qPrintable(name));
}

void TestNameTemplate::sequenceCountsUpAcrossThreads()
{
    // First call in this process is 1: nothing above draws from the counter.
    QCOMPARE(nextNameSequence(), 1);
    QCOMPARE(nextNameSequence(), 2);

    constexpr int kThreads = 8;
    constexpr int kEach = 2000;
    // The outer vector has its full size before any thread starts, and each thread appends only to
    // its own element, so the results need no lock.
    std::vector<std::vector<int>> got(kThreads);
    std::vector<QThread*> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.push_back(QThread::create([&got, t] {
            for (int i = 0; i < kEach; ++i)
                got[t].push_back(nextNameSequence());
        }));
        threads.back()->start();
    }
    for (QThread* th : threads) {
        // Waiting comes before the delete, since destroying a running QThread ends the program. It
        // also completes the thread's results before they are read below.
        th->wait();
        delete th;
    }
    QSet<int> all;
    // Two separate rules: numbers rise within each thread, and the set shows that no two threads
    // got the same one.
    for (const auto& v : got) {
        for (int i = 1; i < int(v.size()); ++i)
            QVERIFY(v[i] > v[i - 1]);
        for (int n : v)
            all.insert(n);
    }
    QCOMPARE(all.size(), kThreads * kEach);
    // 1 and 2 were taken above and the threads took 3 to 16002, so the next must be 16003. A lost
    // or skipped number would shift it.
    QCOMPARE(nextNameSequence(), 3 + kThreads * kEach);
}

TESSARY_TEST_MAIN_NOAPP(TestNameTemplate)
#include "tst_nametemplate.moc"
