// The hub under faults: an entry whose file and copy became FIFOs is shown
// on the Start page without either being opened; while another program
// holds the history file's write lock, the writes of MCP calls and the
// audit's trimming do not hold the interface (the hub opens at once) and
// the audit rows are written once the lock goes, none dropped.

#include "app/hubwiring.h"
#include "core/application.h"
#include "core/navigation.h"
#include "history/storageservice.h"
#include "pins/pinmanager.h"
#include "shell/controlcenter.h"
#include "tests/support/apptest.h"
#include "tests/support/fifoprobe.h"
#include "tests/support/historydb.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace tessary;

namespace {

void insertEntry(const QString& name, const QString& path)
{
    QSqlQuery q(QSqlDatabase::database(StorageService::dbConnectionName()));
    q.prepare(QStringLiteral("INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, created_at, "
                             "pinned, category) VALUES(?, ?, 8, 8, 100, 'png', '', ?, 0, 'screenshot')"));
    q.addBindValue(name);
    q.addBindValue(path);
    q.addBindValue(QDateTime::currentDateTime());
    q.exec();
}

}  // namespace

class TestHubFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(test::startApplication(m_app, m_argc, m_argv));
        m_pins = new PinManager(m_app.get());
        HubServices services;
        services.pins = m_pins;
        wireHub(services);
    }
    void cleanupTestCase()
    {
        m_pins->closeAll(false);
        delete main::hubGuard.data();
    }

    void fifoEntryOnTheStartPage()
    {
        const QString folder = test::testHome() + QStringLiteral("/fifo");
        QDir().mkpath(folder);
        test::FifoProbe file(folder + QStringLiteral("/Pipe.png"));
        QVERIFY(file.isValid());
        const QString copyPath = StorageService::internalCopyPath(QStringLiteral("Pipe.png"));
        QDir().mkpath(QFileInfo(copyPath).path());
        test::FifoProbe copy(copyPath);
        QVERIFY(copy.isValid());
        insertEntry(QStringLiteral("Pipe.png"), file.path());

        QVERIFY(g_openHubAtPage);
        g_openHubAtPage(QString());
        QPointer<ControlCenter> hub = main::hubGuard;
        QVERIFY(hub);
        QVERIFY(test::waitExposed(hub));
        // The card's picture is decoded as the page does it, off the GUI
        // thread: refused, not opened.
        QVERIFY(hubtext::decodeRecentThumb(file.path()).isNull());
        refreshStartPage();
        QCoreApplication::processEvents();
        QVERIFY2(!file.wasOpened(), "the entry's FIFO was opened for reading");
        QVERIFY2(!copy.wasOpened(), "the copy's FIFO was opened for reading");
        hub->hide();
    }

    void lockedHistoryHoldsNothing()
    {
        StorageService& store = StorageService::instance();
        QSqlQuery(QSqlDatabase::database(StorageService::dbConnectionName())).exec(QStringLiteral("DELETE FROM mcp_audit"));
        std::optional<test::ForeignLock> lock;
        lock.emplace();
        QVERIFY(lock->waitHeld());
        if (main::hubGuard)
            main::hubGuard->hide();

        // What an MCP client's calls and the start-up write while the lock
        // is held, then the user opens the hub. Waiting on the lock took ten
        // seconds a write, on the GUI thread.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i)
            store.insertMcpAudit(QStringLiteral("external_mcp"), QStringLiteral("list_shots_%1").arg(i), {}, {},
                                 QStringLiteral("auto"), {});
        store.purgeMcpAuditOlderThan(30);
        g_openHubAtPage(QString());
        // The calls and the opening took nothing like a wait on the lock; the
        // window manager's time to show the window is not theirs.
        const qint64 took = clock.elapsed();
        QVERIFY2(took < test::scaledMs(8000), qPrintable(QString::number(took)));
        QPointer<ControlCenter> hub = main::hubGuard;
        QVERIFY(hub);
        QVERIFY(test::waitExposed(hub));
        QVERIFY(test::ForeignLock::held());
        QCOMPARE(store.pendingWriteCount(), 4);

        // Once the lock goes, every row is written, in order.
        lock.reset();
        QTRY_COMPARE_WITH_TIMEOUT(store.pendingWriteCount(), 0, test::scaledMs(30000));
        QCOMPARE(test::sqlite(QStringLiteral("SELECT group_concat(tool, ' ') FROM (SELECT tool FROM mcp_audit "
                                             "WHERE source = 'external_mcp' ORDER BY id)")),
                 QStringLiteral("list_shots_0 list_shots_1 list_shots_2"));
        hub->hide();
    }

private:
    int m_argc = 1;
    char m_arg0[16] = "tst_hubfaults";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
    PinManager* m_pins = nullptr;
};

TESSARY_TEST_MAIN_NOAPP(TestHubFaults)
#include "tst_hubfaults.moc"
