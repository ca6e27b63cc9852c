// The annotation intent dialog: its answers, chips, keys, dragging by the
// title band and the themed style sheet.

#include "ai/ui/intentdialog.h"
#include "tests/support/english.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tessary;

namespace {

// Looks up a button by object name and, when a text is given, by its label too. The four chips
// share the name PresetBtn, so without a text the first one found is returned. The result is
// nullptr when nothing matches, and the callers use it unchecked, so a renamed button crashes the
// test instead of failing it.
QPushButton* button(IntentDialog& d, const char* name, const QString& text = QString())
{
    for (QPushButton* b : d.findChildren<QPushButton*>(QString::fromLatin1(name))) {
        if (text.isEmpty() || b->text() == text)
            return b;
    }
    return nullptr;
}

}  // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills the table, and the slot
// without that ending runs once per row. Each test builds its own dialog, so no typed text or
// position carries over to the next.
class TestIntentDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shape()
    {
        IntentDialog d;
        QCOMPARE(d.objectName(), QStringLiteral("IntentDialog"));
        QCOMPARE(d.size(), QSize(460, 258));
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
        // The window type is a value spread over several bits, and Qt::Dialog includes the bit of
        // Qt::Window. Masking and comparing for equality is therefore needed; a plain AND would
        // also accept an ordinary window.
        QCOMPARE(d.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
        QCOMPARE(d.windowModality(), Qt::ApplicationModal);
        QStringList chips;
        for (QPushButton* b : d.findChildren<QPushButton*>(QStringLiteral("PresetBtn")))
            chips << b->text();
        // The comparison includes the order, so rearranging the chips in the dialog fails here as
        // well as renaming one.
        QCOMPARE(chips, QStringList({"错误原因", "操作步骤", "可点击元素", "输入字段"}));
        // Being the default button is what lets Return in the text field press it, which the
        // "return presses start" row of answers() relies on.
        QVERIFY(button(d, "PrimaryBtn")->isDefault());
        QCOMPARE(button(d, "PrimaryBtn")->text(), QStringLiteral("开始标注"));
        QCOMPARE(button(d, "SkipBtn")->text(), QStringLiteral("跳过"));
        QCOMPARE(d.findChild<QToolButton*>(QStringLiteral("TitleClose"))->size(), QSize(46, 36));
    }

    // How the dialog ends, and what intent() answers then.
    void answers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("intent");
        // The blanks on both ends are trimmed from the answer. By the same rule the next row,
        // three blanks, is accepted with an empty intent.
        QTest::newRow("start") << "  框出报错  " << "start" << int(QDialog::Accepted) << "框出报错";
        QTest::newRow("start blank") << "   " << "start" << int(QDialog::Accepted) << "";
        QTest::newRow("return presses start") << "标按钮" << "return" << int(QDialog::Accepted) << "标按钮";
        // Skipping counts as accepted, so the caller goes on, but the typed text is dropped: the
        // caller sees the same as for a blank field.
        QTest::newRow("skip after typing") << "标按钮" << "skip" << int(QDialog::Accepted) << "";
        QTest::newRow("escape") << "标按钮" << "escape" << int(QDialog::Rejected) << "";
        QTest::newRow("close") << "标按钮" << "close" << int(QDialog::Rejected) << "";
    }
    // exec() blocks until the dialog ends, so the user's actions are queued first and run inside
    // the dialog's own event loop. The lambda holds the locals by reference, which works because
    // they outlive exec().
    void answers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, action);
        QFETCH(int, result);
        QFETCH(QString, intent);
        IntentDialog d;
        QLineEdit* edit = d.findChild<QLineEdit*>(QStringLiteral("IntentEdit"));
        QTimer::singleShot(0, &d, [&] {
            // A failed check below returns early: the dialog still ends.
            struct EndIfOpen {
                IntentDialog& d;
                // Runs on each way out of the lambda. After a working action the dialog is already
                // hidden and nothing happens. Otherwise done(-1) ends exec() with a value that is
                // neither Accepted (1) nor Rejected (0), so the comparison after exec() fails
                // instead of the test hanging.
                ~EndIfOpen()
                {
                    if (d.isVisible())
                        d.done(-1);  // the action did not end the dialog
                }
            } guard{d};
            QVERIFY(test::waitActive(&d));
            // The field must have the focus as soon as the dialog is active, with no click before,
            // so that the user can type at once.
            QCOMPARE(QApplication::focusWidget(), edit);
            // Key clicks carry Latin-1 only; the text goes in as typed input.
            edit->insert(typed);
            if (action == QLatin1String("start"))
                QTest::mouseClick(button(d, "PrimaryBtn"), Qt::LeftButton);
            else if (action == QLatin1String("skip"))
                QTest::mouseClick(button(d, "SkipBtn"), Qt::LeftButton);
            else if (action == QLatin1String("return"))
                QTest::keyClick(edit, Qt::Key_Return);
            else if (action == QLatin1String("escape"))
                QTest::keyClick(edit, Qt::Key_Escape);
            else
                QTest::mouseClick(d.findChild<QToolButton*>(QStringLiteral("TitleClose")), Qt::LeftButton);
        });
        QCOMPARE(d.exec(), result);
        // After a rejection intent() is not looked at, so the empty intent column in the escape
        // and close rows is only a filler.
        if (result == QDialog::Accepted)
            QCOMPARE(d.intent(), intent);
    }

    // A chip fills the field (the second replaces the first) and keeps the
    // dialog open.
    void chips()
    {
        // Shown with show() and not exec(), so that the test keeps control and can look at the
        // dialog between two clicks.
        IntentDialog d;
        d.show();
        QVERIFY(test::waitExposed(&d));
        QLineEdit* edit = d.findChild<QLineEdit*>(QStringLiteral("IntentEdit"));
        QTest::mouseClick(button(d, "PresetBtn", "错误原因"), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("标出所有错误信息和异常原因"));
        QTest::mouseClick(button(d, "PresetBtn", "输入字段"), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("只标可填写的输入框和表单字段"));
        QVERIFY(d.isVisible());
        // A result of 0 is also what Rejected gives, so this line alone would not tell an open
        // dialog from a cancelled one; the visibility check before it does.
        QCOMPARE(d.result(), 0);
        QCOMPARE(d.intent(), QStringLiteral("只标可填写的输入框和表单字段"));
    }

    // A press in the top 36 px drags the window with the cursor; one below
    // it does not.
    void drag()
    {
        IntentDialog d;
        d.move(300, 300);
        d.show();
        QVERIFY(test::waitExposed(&d));
        QTRY_VERIFY_WITH_TIMEOUT(d.frameGeometry().topLeft() != QPoint(), test::windowWaitMs());
        // Read after the wait above, because the window system may place the window later than
        // show() returns. Both halves of the test measure against this position.
        const QPoint start = d.pos();
        QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(100, 40));
        // The move is built by hand so that it carries the held left button and an exact global
        // position. The press was at y = 40, below the 36 px band, so this travel of 60 by 50 must
        // leave the window where it is.
        QMouseEvent moveBelow(QEvent::MouseMove, QPointF(160, 90), d.mapToGlobal(QPointF(160, 90)), Qt::NoButton,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&d, &moveBelow);
        QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(160, 90));
        QCOMPARE(d.pos(), start);

        QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(100, 10));
        // Worked out before the move is sent, since mapToGlobal() gives other values once the
        // window has moved. The local y of 55 in the event lies below the band: what counts is
        // where the press was, not where the cursor goes.
        const QPointF target = d.mapToGlobal(QPointF(100, 10)) + QPointF(60, 45);
        QMouseEvent move(QEvent::MouseMove, QPointF(160, 55), target, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&d, &move);
        QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(160, 55));
        QCOMPARE(d.pos(), start + QPoint(60, 45));
    }

    void styleSheets_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("present");
        // The pieces are openings of rules, mostly without the closing brace, so later properties
        // may change freely. The chip's hover fill is the accent #ff9f45 written as 255, 159, 69
        // with an opacity of 0.102.
        QTest::newRow("dark") << true
                              << QStringList{"QDialog#IntentDialog { background-color: #1e1a14; border: 1px solid #3a342a;",
                                             "QPushButton#PresetBtn { background: transparent; color: #ff9f45;",
                                             "QPushButton#PresetBtn:hover { background-color: rgba(255,159,69,0.102); border-color: #ff9f45; }",
                                             "QPushButton#PrimaryBtn { background-color: #c7752c; color: #fff8f0;",
                                             "QPushButton#PrimaryBtn:hover { background-color: #ff9f45; }",
                                             "QLineEdit#IntentEdit { background-color: #2f2a21; color: #f0ebe3;",
                                             "QToolButton#TitleClose:hover { background-color: #e5484d;"};
        QTest::newRow("light") << false
                               << QStringList{"QDialog#IntentDialog { background-color: #ffffff; border: 1px solid #e4dfd6;",
                                              "QPushButton#PresetBtn { background: transparent; color: #c7752c;",
                                              "QPushButton#PresetBtn:hover { background-color: #fbf0e5; border-color: #c7752c; }",
                                              "QPushButton#PrimaryBtn { background-color: #c7752c; color: #FFFFFF;",
                                              "QPushButton#PrimaryBtn:hover { background-color: #d9852f; }",
                                              "QLineEdit#IntentEdit { background-color: #ffffff; color: #1c1814;",
                                              "QToolButton#TitleClose:hover { background-color: #c0292e;"};
    }
    void styleSheets()
    {
        QFETCH(bool, dark);
        QFETCH(QStringList, present);
        // The sheet comes from a static function, so both themes are checked without building a
        // dialog or switching the application's theme.
        const QString css = IntentDialog::styleSheetFor(dark);
        for (const QString& piece : present)
            QVERIFY2(css.contains(piece), qPrintable(piece));
        QVERIFY(!css.contains(QLatin1Char('@')));
    }

    // Every text whole in both languages: the line under the title wraps
    // instead of being cut, each chip is as wide as its words (a second row
    // when one is not enough), and nothing leaves the dialog.
    void textsWhole_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void textsWhole()
    {
        QFETCH(bool, english);
        // Made before the dialog, so that the language is in place when the dialog sets its texts,
        // and kept until the test ends.
        test::English texts(english);
        QVERIFY(texts.ok());
        IntentDialog d;
        d.show();
        QVERIFY(test::waitExposed(&d));
        QCOMPARE(d.width(), 460);
        QVERIFY(d.height() >= 258);
        QLabel* sub = d.findChild<QLabel*>(QStringLiteral("IntentSub"));
        QVERIFY(sub);
        if (english)
            QVERIFY2(sub->text().endsWith(QStringLiteral("targeted annotation")), qPrintable(sub->text()));
        // heightForWidth() gives the height the wrapped text needs at its present width; a label
        // lower than that would cut off its last line.
        QVERIFY(sub->height() >= sub->heightForWidth(sub->width()));
        QVERIFY(sub->geometry().right() < d.width());
        const QList<QPushButton*> chips = d.findChildren<QPushButton*>(QStringLiteral("PresetBtn"));
        QCOMPARE(chips.size(), 4);
        for (QPushButton* chip : chips) {
            QVERIFY2(chip->width() >= chip->sizeHint().width(), qPrintable(chip->text()));
            // The chip's corner is mapped to the dialog because geometry() is relative to the
            // direct parent, which may be a container inside the dialog.
            const QRect inDialog(chip->mapTo(&d, QPoint(0, 0)), chip->size());
            QVERIFY2(d.rect().contains(inDialog), qPrintable(chip->text()));
        }
        // The buttons below stay below the chips.
        QPushButton* start = button(d, "PrimaryBtn");
        // The y of a chip's height is the first row below it, so touching the start button's top
        // is allowed and overlapping by one pixel is not.
        for (QPushButton* chip : chips)
            QVERIFY(chip->mapTo(&d, QPoint(0, chip->height())).y() <= start->mapTo(&d, QPoint(0, 0)).y());
    }

    // Rendered: the border, a chip's outline and the start button in the
    // theme's colours (no application object here: the dark theme).
    void renderedColours()
    {
        IntentDialog d;
        d.show();
        QVERIFY(test::waitExposed(&d));
        const QImage img = d.grab().toImage();
        QPushButton* start = button(d, "PrimaryBtn");
        const QPoint c = start->geometry().center();
        // Samples about 6 px inside the button's left edge at half height, away from the centred
        // label, whose smoothed glyphs would give mixed colours.
        QCOMPARE(img.pixelColor(c.x() - start->width() / 2 + 6, c.y()).name(), QStringLiteral("#c7752c"));
        // Column 0 is the 1 px border, and 129 is half of the height of 258, far from both
        // corners. This colour and the next are those of the dark row in styleSheets_data().
        QCOMPARE(img.pixelColor(0, 129).name(), QStringLiteral("#3a342a"));
        // The background in the body's left margin, beside the field.
        QCOMPARE(img.pixelColor(10, 150).name(), QStringLiteral("#1e1a14"));
    }
};

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
TESSARY_TEST_MAIN(TestIntentDialog)
#include "tst_intentdialog.moc"
