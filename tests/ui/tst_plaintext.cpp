// Text from outside the program is shown literally by the kit's text setters.
#include "tests/support/testenv.h"
#include "ui/plaintext.h"

#include <QLabel>
#include <QTextDocument>

using namespace tessary;

class TestPlainText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tooltipShowsTextLiterally_data();
    void tooltipShowsTextLiterally();
    void labelIsPlain();
};

void TestPlainText::tooltipShowsTextLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("markup in a window title") << "<b>Report</b> - Editor";
    QTest::newRow("image tag from OCR") << "<img src=\"file:///etc/passwd\">";
    QTest::newRow("link from an AI answer") << "<a href=\"https://example.invalid\">click</a> & more";
    QTest::newRow("plain file name") << "shot 2024-01-01 <1>.png";
    QTest::newRow("no markup") << "just text";
}

void TestPlainText::tooltipShowsTextLiterally()
{
    QFETCH(QString, text);
    const QString tip = ui::plainToolTip(text);
    // The way a tooltip decides: rich when it looks rich, else plain.
    QString shown = tip;
    if (Qt::mightBeRichText(tip)) {
        QTextDocument doc;
        doc.setHtml(tip);
        shown = doc.toPlainText();
    }
    QCOMPARE(shown, text);
    if (!Qt::mightBeRichText(text))
        QCOMPARE(tip, text);  // left alone when nothing could be taken for markup

    QWidget w;
    ui::setPlainToolTip(&w, text);
    QCOMPARE(w.toolTip(), tip);
    ui::setPlainToolTip(nullptr, text);
}

void TestPlainText::labelIsPlain()
{
    QLabel label;
    QCOMPARE(label.textFormat(), Qt::AutoText);
    ui::setPlainText(&label, QStringLiteral("<b>x</b>"));
    QCOMPARE(label.textFormat(), Qt::PlainText);
    QCOMPARE(label.text(), QStringLiteral("<b>x</b>"));
    ui::setPlainText(nullptr, QStringLiteral("x"));
}

TESSARY_TEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
