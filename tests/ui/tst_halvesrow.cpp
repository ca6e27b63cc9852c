// A line of two groups of controls: on one line while it is wide enough,
// the first group at the start and the second at the end; narrower, the
// second under the first where it was asked to go, every button as wide as
// its text and the line allowed down to the wider group.
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/halvesrow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace tessary;

class TestHalvesRow : public QObject {
    Q_OBJECT
private slots:
    void wrapsWhenNarrow_data();
    void wrapsWhenNarrow();
};

void TestHalvesRow::wrapsWhenNarrow_data()
{
    QTest::addColumn<int>("width");  // 0: as narrow as the line allows
    QTest::addColumn<bool>("oneLine");
    QTest::addColumn<int>("under");
    QTest::newRow("wide") << 900 << true << int(Qt::AlignRight);
    QTest::newRow("narrow, under at the end") << 0 << false << int(Qt::AlignRight);
    QTest::newRow("narrow, under at the start") << 0 << false << int(Qt::AlignLeft);
}

void TestHalvesRow::wrapsWhenNarrow()
{
    QFETCH(int, width);
    QFETCH(bool, oneLine);
    QFETCH(int, under);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* line = new QWidget(&window);
    column->addWidget(line);
    const ui::HalvesRow row = ui::splitInHalves(line, 8, Qt::Alignment(under));
    QList<QPushButton*> buttons;
    for (const char* text : {"Move up", "Move down", "Delete step"}) {
        buttons << new QPushButton(QLatin1String(text));
        row.firstRow->addWidget(buttons.last());
    }
    auto* save = new QPushButton(QStringLiteral("Save all the changes made here"));
    row.secondRow->addWidget(save);
    window.show();
    QVERIFY(test::waitExposed(&window));
    const int narrowest = window.minimumSizeHint().width();
    // Narrower than the two groups side by side, yet as wide as the wider one.
    QVERIFY(narrowest < row.first->sizeHint().width() + 8 + row.second->sizeHint().width());
    const int asked = width > 0 ? width : narrowest;
    window.resize(asked, 200);
    // A busy window manager may still answer the window's first size after
    // Qt took the new one, and the line is laid out at that size for a
    // moment: it is judged once the window stands at the asked width with
    // its groups placed (on one line or the second under the first) and its
    // buttons laid out there.
    const auto laidOut = [&] {
        if (window.width() != asked || line->width() < row.first->width())
            return false;
        for (QPushButton* b : buttons + QList<QPushButton*>{save}) {
            if (b->width() < b->sizeHint().width())
                return false;
        }
        const QRect first(row.first->mapTo(line, QPoint()), row.first->size());
        const QRect second(row.second->mapTo(line, QPoint()), row.second->size());
        return oneLine ? second.center().y() == first.center().y() : second.top() >= first.bottom();
    };
    QTRY_VERIFY_WITH_TIMEOUT(laidOut(), test::windowWaitMs());
    for (QPushButton* b : buttons + QList<QPushButton*>{save}) {
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        QVERIFY2(line->rect().contains(QRect(b->mapTo(line, QPoint()), b->size())), qPrintable(b->text()));
    }
    const QRect first(row.first->mapTo(line, QPoint()), row.first->size());
    const QRect second(row.second->mapTo(line, QPoint()), row.second->size());
    if (oneLine) {
        QCOMPARE(second.center().y(), first.center().y());
        QCOMPARE(second.right(), line->rect().right());
        QCOMPARE(first.left(), 0);
    } else {
        QVERIFY(second.top() >= first.bottom());
        if (under == int(Qt::AlignRight))
            QCOMPARE(second.right(), line->rect().right());
        else
            QCOMPARE(second.left(), 0);
    }
}

TESSARY_TEST_MAIN(TestHalvesRow)
#include "tst_halvesrow.moc"
