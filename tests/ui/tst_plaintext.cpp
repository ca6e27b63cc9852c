// Text from outside the program is shown literally by the kit's text setters;
// a one-line label that gets narrow shortens its text with "…" and keeps the
// whole in its tip.
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/elidedlabel.h"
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
    void elidedLabelShortensAndTells();
};

void TestPlainText::elidedLabelShortensAndTells()
{
    ui::ElidedLabel label;
    label.show();
    QVERIFY(test::waitExposed(&label));
    const QString text = QStringLiteral("0/11 global hotkeys registered <b>(this desktop has none)</b>");
    label.setText(text);
    QCOMPARE(label.textFormat(), Qt::PlainText);
    QCOMPARE(label.minimumSizeHint().width(), 0);
    label.resize(label.sizeHint());
    QTRY_COMPARE(label.shownText(), text);
    QVERIFY(label.toolTip().isEmpty());
    label.resize(label.sizeHint().width() / 2, label.height());
    QTRY_VERIFY(label.width() < label.sizeHint().width());
    QVERIFY2(label.shownText().endsWith(QChar(0x2026)), qPrintable(label.shownText()));
    QVERIFY(label.fontMetrics().horizontalAdvance(label.shownText()) <= label.contentsRect().width());
    QCOMPARE(label.toolTip(), text);
    // A new text while narrow is told in the tip at once.
    label.setText(QStringLiteral("1 pin on the desktop, hidden, waiting to be shown again"));
    QCOMPARE(label.toolTip(), QStringLiteral("1 pin on the desktop, hidden, waiting to be shown again"));
    label.resize(2000, label.height());
    QTRY_VERIFY(label.toolTip().isEmpty());
}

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
