// Markdown for labels: release notes read a line at a time (headings apart,
// one bullet taken off, the rest inline only) and whole texts with their
// paragraphs and lists; HTML, images and links from outside load and open
// nothing. What a label would show is read back through Qt's own HTML reader.
#include "tests/support/testenv.h"
#include "ui/markdown.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using namespace tessary;

namespace {

// The text as a rich-text label shows it, and its words in bold.
struct Shown {
    QString text;
    QStringList bold;
    int images = 0;
    int links = 0;
};

// Reads HTML with QTextDocument, the rich-text engine that labels use too, so the checks see what
// a reader would see and not the raw tags. It walks the blocks, then the fragments of each block,
// because image, link and weight are properties of a fragment's character format.
Shown shown(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    Shown s;
    s.text = doc.toPlainText();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                ++s.images;
            if (f.isAnchor())
                ++s.links;
            // Qt's HTML reader gives headings a bold weight, so heading words land here as well as
            // words marked with two stars. A fragment is a run of text in one format, so a bold
            // phrase arrives whole, not word by word.
            if (f.fontWeight() >= QFont::DemiBold)
                s.bold << it.fragment().text();
        }
    }
    return s;
}

}  // namespace

class TestMarkdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noteLines_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QStringList>("lines");  // "# " marks a heading
        QTest::newRow("empty") << "" << QStringList{};
        // A line with nothing but spaces yields no entry, just like an empty one.
        QTest::newRow("blank lines") << "a\n\n  \nb" << QStringList{"a", "b"};
        QTest::newRow("bullets") << "- one\n* two\n\u2022 three\n\u00b7 four"
                                 << QStringList{"one", "two", "three", "four"};
        QTest::newRow("indented") << "    deep line  " << QStringList{"deep line"};
        // A bullet needs a space after it, so a bare hyphen is text.
        QTest::newRow("lone hyphen kept") << "-" << QStringList{"-"};
        QTest::newRow("only one bullet removed") << "- - x" << QStringList{"- x"};
        // The line is trimmed before the bullet is looked for: "-   " becomes "-", which has no
        // space left to make it a bullet.
        QTest::newRow("bullet alone after trim kept") << "-   \nz" << QStringList{"-", "z"};
        // Closing hashes are dropped too. The level is not kept: one, two and six hashes all give
        // the same heading mark.
        QTest::newRow("headings") << "## What's new\n# Title ##\n###### six" << QStringList{"# What's new", "# Title", "# six"};
        QTest::newRow("no heading without a space") << "#hashtag" << QStringList{"#hashtag"};
        QTest::newRow("an empty heading is dropped") << "##\nx" << QStringList{"x"};
        QTest::newRow("number stays") << "1. first\n2) second" << QStringList{"1. first", "2) second"};
        QTest::newRow("quote marker stays") << "> not a quote" << QStringList{"> not a quote"};
        QTest::newRow("marks rendered") << "- **Fixed** a `crash` when *saving* ~~twice~~"
                                        << QStringList{"Fixed a crash when saving twice"};
        QTest::newRow("emphasis at the start") << "*new* option" << QStringList{"new option"};
        // HTML in the notes has to come back character for character, as text.
        QTest::newRow("markup untouched") << "<b>x</b><img src=\"file:///etc/hosts\">"
                                          << QStringList{"<b>x</b><img src=\"file:///etc/hosts\">"};
        QTest::newRow("image gives its alt text") << "see ![the chart](file:///etc/hosts)" << QStringList{"see the chart"};
        QTest::newRow("link gives its words") << "[notes](https://example.invalid/x)" << QStringList{"notes"};
        QTest::newRow("a lone fence is text") << "```" << QStringList{"```"};
    }
    // Checks the two forms of a line against each other before looking at the expected list, so
    // the HTML and the plain text cannot drift apart.
    void noteLines()
    {
        QFETCH(QString, notes);
        QFETCH(QStringList, lines);
        QStringList got;
        for (const ui::NoteLine& line : ui::releaseNoteLines(notes)) {
            const Shown s = shown(line.html);
            // If a tag were passed through unescaped, the reader would swallow it and the shown
            // text would be shorter than the plain one.
            QCOMPARE(s.text, line.plain);
            QCOMPARE(s.images, 0);
            QCOMPARE(s.links, 0);
            got << (line.heading ? QStringLiteral("# ") : QString()) + line.plain;
        }
        QCOMPARE(got, lines);
    }

    void boldOfAnEntry()
    {
        const QList<ui::NoteLine> lines = ui::releaseNoteLines(QStringLiteral("- **Fixed** crash"));
        // The count comes first because first() must not be called on an empty list; a failed
        // QCOMPARE leaves the function here.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(shown(lines.first().html).bold, QStringList{QStringLiteral("Fixed")});
    }

    void wholeText()
    {
        const QString html = ui::markdownToHtml(
            QStringLiteral("Tessary is **the side being called**.\n\n## Then\n\n- one <b>\n- two\n\n1. first\n\n"
                           "![alt](file:///etc/hosts) [words](https://example.invalid)"));
        const Shown s = shown(html);
        QCOMPARE(s.images, 0);
        QCOMPARE(s.links, 0);
        // Bold runs come in document order; "Then" is here because of its heading, not because of
        // stars.
        QCOMPARE(s.bold, (QStringList{QStringLiteral("the side being called"), QStringLiteral("Then")}));
        QVERIFY2(s.text.contains(QStringLiteral("Tessary is the side being called.")), qPrintable(s.text));
        QVERIFY(s.text.contains(QStringLiteral("one <b>")));
        QVERIFY(s.text.contains(QStringLiteral("alt words")));
        // The sample uses stars and hashes just as marks, so one left in the shown text means a
        // mark was not rendered.
        QVERIFY(!s.text.contains(QLatin1Char('*')) && !s.text.contains(QLatin1Char('#')));
        // This looks at the raw HTML, since the text read back does not prove that real lists were
        // built. The tags must follow each other with no space between.
        QVERIFY(html.contains(QStringLiteral("<ul><li>")) && html.contains(QStringLiteral("<ol><li>first")));
    }
};

TESSARY_TEST_MAIN(TestMarkdown)
#include "tst_markdown.moc"
