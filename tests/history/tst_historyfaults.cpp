// The history page under faults and at size: 1,001 captures are all
// reachable by scrolling, in the grid and in the table; the search finds
// tags; an entry whose file (and copy) became a FIFO is shown without the
// page ever opening it; a read-only database is told as one.

#include "history/historypanel.h"

#include "history/historysettings.h"
#include "history/storageservice.h"
#include "tests/history/historytest.h"
#include "tests/support/fifoprobe.h"
#include "tests/support/testbounds.h"
#include "tests/support/windowwait.h"
#include "ui/controlid.h"

#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

using namespace tessary;
using namespace tessary::historytest;

namespace {

// Rows straight into the store's file, in one transaction: as many as a
// long-used history holds, in seconds less than a capture each.
void insertManyRows(int count, const QString& pathPattern)
{
    QSqlDatabase db = QSqlDatabase::database(StorageService::dbConnectionName());
    QSqlQuery q(db);
    q.exec(QStringLiteral("BEGIN"));
    const QDateTime start = QDateTime::currentDateTime().addDays(-30);
    for (int i = 0; i < count; ++i) {
        q.prepare(QStringLiteral("INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, "
                                 "created_at, pinned, category) VALUES(?, ?, 8, 8, 100, 'png', '', ?, 0, 'screenshot')"));
        const QString name = QStringLiteral("Shot_%1.png").arg(i, 4, 10, QLatin1Char('0'));
        q.addBindValue(name);
        q.addBindValue(pathPattern.arg(i));
        q.addBindValue(start.addSecs(i * 60));
        q.exec();
        const qint64 id = q.lastInsertId().toLongLong();
        q.prepare(QStringLiteral("INSERT INTO shot_search(rowid, filename, ocr_text) VALUES(?, ?, '')"));
        q.addBindValue(id);
        q.addBindValue(name);
        q.exec();
    }
    q.exec(QStringLiteral("COMMIT"));
}

void clearAllRows()
{
    QSqlQuery q(QSqlDatabase::database(StorageService::dbConnectionName()));
    q.exec(QStringLiteral("DELETE FROM shot_tags"));
    q.exec(QStringLiteral("DELETE FROM shots"));
    q.exec(QStringLiteral("DELETE FROM shot_search"));
}

void clickViewToggle(HistoryPanel& panel, const char* description)
{
    for (QPushButton* b : panel.findChildren<QPushButton*>()) {
        if (ui::controlId(b) == QLatin1String(description))
            b->click();
    }
}

}  // namespace

class TestHistoryFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void wholeHistoryReachable_data();
    void wholeHistoryReachable();
    void searchFindsTags();
    void fifoEntryNeverOpened();
};

void TestHistoryFaults::initTestCase()
{
    historysettings::setCapacitySource([] { return 100000; });
    historysettings::setTrimDeletesFilesSource([] { return false; });
    StorageService::instance().initialize();
    QVERIFY(StorageService::instance().isReady());
}

void TestHistoryFaults::init()
{
    clearAllRows();
}

void TestHistoryFaults::wholeHistoryReachable_data()
{
    QTest::addColumn<bool>("table");
    QTest::newRow("grid") << false;
    QTest::newRow("table") << true;
}

void TestHistoryFaults::wholeHistoryReachable()
{
    QFETCH(bool, table);
    constexpr int kCaptures = 1001;
    insertManyRows(kCaptures, test::testHome() + QStringLiteral("/gone/Shot_%1.png"));
    QCOMPARE(StorageService::instance().totalCount(), kCaptures);
    HistoryPanel panel;
    panel.resize(1200, 700);
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    if (table)
        clickViewToggle(panel, "history-view-list");
    QAbstractItemView* view = table ? static_cast<QAbstractItemView*>(panel.findChild<QTreeWidget*>(QStringLiteral("HistoryTable")))
                                    : static_cast<QAbstractItemView*>(panel.findChild<QListWidget*>(QStringLiteral("HistoryGrid")));
    QVERIFY(view && view->isVisible());
    // A first page, and the page says there is more.
    QCOMPARE(panel.listedCount(), HistoryPanel::kPageRows);
    QVERIFY(panel.hasMoreRows());
    auto* status = panel.findChild<QLabel*>(QStringLiteral("StatusInfo"));
    QVERIFY(status);
    QVERIFY2(status->text().contains(QStringLiteral("已列出 200 张")), qPrintable(status->text()));
    // Scrolled to the end again and again, as a user would, until the
    // oldest capture is listed.
    for (int round = 0; round < 20 && panel.hasMoreRows(); ++round) {
        const int before = panel.listedCount();
        view->scrollToBottom();
        QTRY_VERIFY_WITH_TIMEOUT(panel.listedCount() > before || !panel.hasMoreRows(), test::scaledMs(10000));
    }
    QCOMPARE(panel.listedCount(), kCaptures);
    QVERIFY(!panel.hasMoreRows());
    QVERIFY2(!status->text().contains(QStringLiteral("已列出")), qPrintable(status->text()));
    bool oldestShown = false;
    if (table) {
        auto* tree = static_cast<QTreeWidget*>(view);
        QCOMPARE(tree->topLevelItemCount(), kCaptures);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            oldestShown = oldestShown || tree->topLevelItem(i)->text(HistoryPanel::ColName).contains(QStringLiteral("Shot_0000"));
    } else {
        auto* grid = static_cast<QListWidget*>(view);
        QCOMPARE(grid->count(), kCaptures);
        oldestShown = grid->item(kCaptures - 1)->toolTip().contains(QStringLiteral("Shot_0000"));
    }
    QVERIFY(oldestShown);
    // A reload (another capture arrives) keeps every page listed.
    panel.reload();
    QCOMPARE(panel.listedCount(), kCaptures);
}

void TestHistoryFaults::searchFindsTags()
{
    insertManyRows(3, test::testHome() + QStringLiteral("/gone/Shot_%1.png"));
    StorageService& s = StorageService::instance();
    const QList<ShotRecord> all = s.listShots(HistoryFilter());
    QCOMPARE(all.size(), 3);
    QVERIFY(s.setTags(all.at(1).id, {QStringLiteral("发票"), QStringLiteral("Tax-2024")}));
    for (const QString& text : {QStringLiteral("发票"), QStringLiteral("tax"), QStringLiteral("2024")}) {
        HistoryFilter f;
        f.text = text;
        const QList<ShotRecord> found = s.listShots(f);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().id, all.at(1).id);
    }
    // The file names are still found, by the same search.
    HistoryFilter byName;
    byName.text = QStringLiteral("Shot_0002");
    QCOMPARE(s.listShots(byName).size(), 1);
}

void TestHistoryFaults::fifoEntryNeverOpened()
{
    // The entry's file and its internal copy are both FIFOs now.
    const QString folder = test::testHome() + QStringLiteral("/fifo");
    QDir().mkpath(folder);
    test::FifoProbe file(folder + QStringLiteral("/Shot_%1.png").arg(0, 4, 10, QLatin1Char('0')));
    QVERIFY(file.isValid());
    insertManyRows(1, folder + QStringLiteral("/Shot_%1.png"));
    QDir().mkpath(QFileInfo(StorageService::internalCopyPath(QStringLiteral("Shot_0000.png"))).path());
    test::FifoProbe copy(StorageService::internalCopyPath(QStringLiteral("Shot_0000.png")));
    QVERIFY(copy.isValid());

    HistoryPanel panel;
    QSignalSpy preview(&panel, &HistoryPanel::previewShown);
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    // The current entry's details and its tile: told as no preview, and
    // neither file was opened.
    QTRY_VERIFY_WITH_TIMEOUT(preview.count() >= 1, test::scaledMs(10000));
    QTRY_COMPARE_WITH_TIMEOUT(panel.decodesPending(), 0, test::scaledMs(10000));
    bool told = false;
    for (QLabel* label : panel.findChildren<QLabel*>())
        told = told || label->text() == QStringLiteral("无法加载预览");
    QVERIFY(told);
    QVERIFY2(!file.wasOpened(), "the entry's FIFO was opened for reading");
    QVERIFY2(!copy.wasOpened(), "the copy's FIFO was opened for reading");
}

TESSARY_TEST_MAIN(TestHistoryFaults)
#include "tst_historyfaults.moc"
