// The history page on a real store in a throw-away home: states and the
// group header, table order, thumbnails and their failure banner, badges,
// tags, the actions (copy, export, delete, open) and deferred reloads.

#include "history/historypanel.h"

#include "core/configmanager.h"
#include "core/filetypes.h"
#include "history/historysettings.h"
#include "history/storageservice.h"
#include "tests/history/historytest.h"
#include "tests/support/hostilepictures.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/windowwait.h"
#include "ui/banner.h"
#include "ui/controlid.h"
#include "ui/empty.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"

#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace tessary;
using namespace tessary::historytest;

namespace {

// The pictures of the whole run share this one directory. clearHistory removes rows and not these
// files, so tests use distinct file names or remove a leftover before they check for one.
QString folder()
{
    const QString dir = test::testHome() + QStringLiteral("/shots");
    QDir().mkpath(dir);
    return dir;
}

// A picture file the shot points at, then its row.
qint64 shotWithFile(const QString& name, int w, int h, const QString& category = QString(),
                    QColor color = QColor(40, 120, 200))
{
    // The image goes into the store even when no picture is written to disk, so a recording has a
    // stored picture although its own file stays empty.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    const QString path = folder() + QLatin1Char('/') + name;
    // The suffix doubles as the image writer's format name: "e1.jpg" gives "jpg" and a real JPEG.
    // It is compared as typed, so test names use lower case.
    const QByteArray format = QFileInfo(name).suffix().toLatin1();
    // mp4, gif and names without a suffix get an empty file instead of a picture. A test that
    // needs content in such a file writes it afterwards, as exportCases does.
    if (!format.isEmpty() && format != "mp4" && format != "gif")
        image.save(path, format.constData());
    else
        QFile(path).open(QIODevice::WriteOnly);
    // The path is handed over after the file exists. The returned id is what the tests use to find
    // the row, its grid tile and its table row again.
    StorageService& s = StorageService::instance();
    return s.commitPreparedShot(s.prepareShotBlob(image, 1.0, path, QString(), category));
}

// Runs before each test function and data row. It walks the list returned up front, so deleting
// rows inside the loop does not disturb the iteration.
void clearHistory()
{
    StorageService& s = StorageService::instance();
    HistoryFilter all;
    for (const ShotRecord& r : s.listShots(all))
        s.deleteShot(r.id);
}

// Reads the first visible toast among the top-level windows and joins its label texts with '|', so
// a title and the line after it can be checked in one go, such as "Tessary · 导出失败|existing.xyz".
// Without a visible toast the result is empty, and a contains() check on it fails.
QString toastText()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden toasts are passed over, so the text of one that has already gone cannot satisfy a
        // check.
        if (w->objectName() != QLatin1String("ToastNotification") || !w->isVisible())
            continue;
        QStringList parts;
        for (QLabel* l : w->findChildren<QLabel*>())
            parts << l->text();
        return parts.join(QLatin1Char('|'));
    }
    return {};
}

// A file that can't be opened reads as empty, the same as an empty file. Comparing two missing
// files would therefore succeed, which is why exportCases checks that the target exists first.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the event loop until the panel has no thumbnail decode pending, for at most ten seconds. It
// returns true at once when nothing is pending, so call it after the panel has listed its shots.
// On a timeout it returns false, and the callers turn that into a failure.
bool waitDecodes(HistoryPanel& panel)
{
    return QTest::qWaitFor([&] { return panel.decodesPending() == 0; }, 10000);
}

}  // namespace

// One slot per behaviour of the page. Qt Test runs the slots in the order declared here and calls
// a "_data" slot first to supply the rows of the slot it is named after. The store, the
// configuration and the panel's static dialog hooks are shared by the whole run: init empties the
// store and clears the hooks, but configuration values carry over from one test to the next.
class TestHistoryPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void emptyStates_data();
    void emptyStates();
    void groupHeaderText_data();
    void groupHeaderText();
    void tableOrder_data();
    void tableOrder();
    void currentSurvivesOrFallsToFirst();
    void failedThumbnailBannerAndRetry();
    void badges();
    void onePaletteColourStaysItsColour();
    void videoThumbnailFromInternalCopy();
    void tagsParsing_data();
    void tagsParsing();
    void tagsCommittedBeforeShotChanges();
    void tagsTypedAsThePageGoesAreKept();
    void exportCases_data();
    void exportCases();
    void failedExportKeepsTarget();
    void deleteAsksOnlyForHistoryOnly();
    void copyCases();
    void openAndPlay();
    void hiddenPageReloadsOnShow();
    void rowWidgetsOnlyWhileTheTableShows();
    void capturesListedByOneReloadAfterward();
    void capacityBanner();
    void failedThumbnailOfAFifoSaysWhy();
    void shortWindowKeepsActionsWhole();
    void summaryOnlyWhenEmbedded();
    void shortHash_data();
    void shortHash();
    void plainTextOutsideNames();
    void longNameKeepsItsEnds();
    void toolbarWholeAtEveryWidth_data();
    void toolbarWholeAtEveryWidth();
};

void TestHistoryPanel::initTestCase()
{
    // The capacity lies far above the handful of shots a test records, so trimming takes none of
    // them away. Both sources are set before the store is initialised.
    historysettings::setCapacitySource([] { return 100000; });
    historysettings::setTrimDeletesFilesSource([] { return false; });
    StorageService::instance().initialize();
    // A failure here makes Qt Test skip the test functions, which could do nothing useful without
    // a store.
    QVERIFY(StorageService::instance().isReady());
}

// Each test function, and each data row of one, starts with no shots and with no dialog hook of
// its own.
void TestHistoryPanel::init()
{
    clearHistory();
    HistoryPanel::setConfirm({});
    HistoryPanel::setSaveDialog({});
}

// The hooks are static and hold lambdas that refer to locals of the finished test. Clearing them
// here, which also happens after a failed check, keeps a later call from reaching variables that
// are gone.
void TestHistoryPanel::cleanup()
{
    HistoryPanel::setConfirm({});
    HistoryPanel::setSaveDialog({});
}

// Three reasons for an empty page, each with its own title and icon: no shots at all, a filter
// that leaves nothing, and a search that finds nothing, which names the text searched for. Scope 0
// leaves the filter chips alone, 1 clicks a chip.
void TestHistoryPanel::emptyStates_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::newRow("nothing at all") << 0 << QString() << QStringLiteral("历史库是空的") << int(IconFactory::Kind::Images);
    QTest::newRow("today") << 1 << QString() << QStringLiteral("这些筛选条件下没有内容") << int(IconFactory::Kind::Search);
    QTest::newRow("search") << 0 << QStringLiteral("猫咪") << QStringLiteral("没有匹配「猫咪」的截图")
                            << int(IconFactory::Kind::Search);
}

void TestHistoryPanel::emptyStates()
{
    QFETCH(int, scope);
    QFETCH(QString, search);
    QFETCH(QString, title);
    QFETCH(int, icon);
    if (scope == 1)
        shotWithFile(QStringLiteral("old.png"), 20, 10);  // exists, but the search text rules it out below
    // The panel is built after the shot is stored, so its first listing already includes it.
    HistoryPanel panel;
    panel.show();
    if (scope != 0) {
        // The chips have no object name to look up. They are recognised by their "scope" property;
        // a button without it reads as 0 and is passed over, since the scope looked for here is
        // not 0.
        for (QPushButton* chip : panel.findChildren<QPushButton*>()) {
            if (chip->property("scope").toInt() == scope)
                chip->click();
        }
        // Nothing of today matches a name nobody has.
        panel.findChild<QLineEdit*>(QStringLiteral("SearchEdit"))->setText(QStringLiteral("   "));
        // With the shot deleted the page is empty while the chip stays on, so it has to blame the
        // filter and not an empty history. An id of -1 stands for "nothing listed".
        StorageService::instance().deleteShot(panel.records().isEmpty() ? -1 : panel.records().first().id);
    }
    if (!search.isEmpty())
        panel.findChild<QLineEdit*>(QStringLiteral("SearchEdit"))->setText(search);
    QVERIFY(panel.records().isEmpty());
    // The empty view and the grid take turns: the first must be visible and, checked at the end,
    // the second hidden.
    auto* empty = panel.findChild<ui::Empty*>();
    QVERIFY(empty->isVisible());
    QCOMPARE(int(empty->icon()), icon);
    QStringList texts;
    for (QLabel* l : empty->findChildren<QLabel*>())
        texts << l->text();
    // The title is looked for among the labels, so further text in the empty view does not matter.
    // On failure the texts found are printed.
    QVERIFY2(texts.contains(title), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY(!panel.findChild<QListWidget*>(QStringLiteral("HistoryGrid"))->isVisible());
}

// The header quotes up to 12 characters of the search. The 13 of "abcdefghijklm" become the first
// 12 and an ellipsis, while the filter keeps the whole text. Spaces alone count as no search: the
// filter text is empty and the header drops that part.
void TestHistoryPanel::groupHeaderText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filterText");
    QTest::addColumn<QString>("header");
    QTest::newRow("twelve whole") << QStringLiteral("abcdefghijkl") << QStringLiteral("abcdefghijkl")
                                  << QStringLiteral("全部 · 搜索「abcdefghijkl」 · 最近创建在前");
    QTest::newRow("thirteen cut") << QStringLiteral("abcdefghijklm") << QStringLiteral("abcdefghijklm")
                                  << QStringLiteral("全部 · 搜索「abcdefghijkl…」 · 最近创建在前");
    QTest::newRow("spaces only") << QStringLiteral("    ") << QString() << QStringLiteral("全部 · 最近创建在前");
}

// The panel is never shown here. Filter and header must follow the text field at once, without
// waiting for a paint or a timer.
void TestHistoryPanel::groupHeaderText()
{
    QFETCH(QString, typed);
    QFETCH(QString, filterText);
    QFETCH(QString, header);
    HistoryPanel panel;
    panel.findChild<QLineEdit*>(QStringLiteral("SearchEdit"))->setText(typed);
    QCOMPARE(panel.filter().text, filterText);
    QCOMPARE(panel.findChild<QLabel*>(QStringLiteral("HistoryGroupTitle"))->text(), header);
}

// Each row gives the ascending order of one column; the test derives the descending one by
// reversing it. The listing position counts from the newest, so ascending by it gives c, b, a, the
// opposite of ascending by time.
void TestHistoryPanel::tableOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending");
    // a: 300x1 = 300 px in 9 KB of noise, b: 10x10 = 100 px, c: 20x10 = 200 px; recorded a, b, c.
    QTest::newRow("dimensions by pixel count")
        << int(HistoryPanel::ColDim) << QStringList{QStringLiteral("b.png"), QStringLiteral("c.png"), QStringLiteral("a.png")};
    QTest::newRow("time") << int(HistoryPanel::ColTime)
                          << QStringList{QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")};
    // The newest shot has the first position, so c.png leads although it was recorded last.
    QTest::newRow("listing position (newest first)")
        << int(HistoryPanel::ColIndex) << QStringList{QStringLiteral("c.png"), QStringLiteral("b.png"), QStringLiteral("a.png")};
    QTest::newRow("name (the store's time-stamped names)")
        << int(HistoryPanel::ColName) << QStringList{QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")};
}

void TestHistoryPanel::tableOrder()
{
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    shotWithFile(QStringLiteral("a.png"), 300, 1);
    // Without the wait two shots could share a creation time in milliseconds, and the order by
    // time would no longer be fixed by the data.
    test::waitForNextClockUnit(1);  // a later creation time (in milliseconds)
    shotWithFile(QStringLiteral("b.png"), 10, 10);
    test::waitForNextClockUnit(1);
    shotWithFile(QStringLiteral("c.png"), 20, 10);
    HistoryPanel panel;
    auto* table = panel.findChild<QTreeWidget*>(QStringLiteral("HistoryTable"));
    // Reads the rows from top to bottom. Each row carries its shot id in the index column, and the
    // id leads through the store to the file name given to shotWithFile, so the check does not
    // depend on the text in the cells.
    auto order = [&] {
        QStringList names;
        for (int i = 0; i < table->topLevelItemCount(); ++i) {
            const qint64 id = table->topLevelItem(i)->data(HistoryPanel::ColIndex, HistoryPanel::kIdRole).toLongLong();
            names << QFileInfo(StorageService::instance().findShot(id).path).fileName();
        }
        return names;
    };
    table->sortByColumn(column, Qt::AscendingOrder);
    QCOMPARE(order(), ascending);
    table->sortByColumn(column, Qt::DescendingOrder);
    // The expected list is reversed in place, so from here on it holds the descending order, for
    // the check after the reload too.
    std::reverse(ascending.begin(), ascending.end());
    QCOMPARE(order(), ascending);
    // A reload keeps the column and direction.
    panel.reload();
    QCOMPARE(table->sortColumn(), column);
    QCOMPARE(order(), ascending);
}

// The current shot is tracked by id: it stays current while newer shots arrive, and once it is
// deleted the first listed one takes its place in panel, grid and table alike.
void TestHistoryPanel::currentSurvivesOrFallsToFirst()
{
    const qint64 a = shotWithFile(QStringLiteral("one.png"), 10, 10);
    test::waitForNextClockUnit(1);
    const qint64 b = shotWithFile(QStringLiteral("two.png"), 10, 10);
    HistoryPanel panel;
    panel.show();
    QCOMPARE(panel.currentId(), b);  // newest first
    auto* grid = panel.findChild<QListWidget*>(QStringLiteral("HistoryGrid"));
    // Newest first, item 0 is two.png and item 1 is one.png, so the click moves the current shot
    // to a.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1)).center());
    QCOMPARE(panel.currentId(), a);
    // No clock wait separates this shot from two.png, so the checks below compare with the first
    // listed record and not with a fixed id.
    shotWithFile(QStringLiteral("three.png"), 10, 10);
    QCOMPARE(panel.currentId(), a);
    // Delete the current one (its file exists: no question), the first listed becomes current.
    panel.onDeleteCurrent();
    // Three shots were stored and one.png is gone, which leaves two. The deletion is shown at once
    // and brings in three.png as well, although no event loop ran since it was stored.
    QCOMPARE(panel.records().size(), 2);
    QCOMPARE(panel.currentId(), panel.records().first().id);
    auto* table = panel.findChild<QTreeWidget*>(QStringLiteral("HistoryTable"));
    // Both views must mark the same shot as the panel does, or an action would hit another shot
    // than the one highlighted.
    QCOMPARE(table->currentItem()->data(HistoryPanel::ColIndex, HistoryPanel::kIdRole).toLongLong(), panel.currentId());
    QCOMPARE(grid->currentItem()->data(HistoryPanel::kIdRole).toLongLong(), panel.currentId());
}

// One thumbnail that can't be read is reported in the banner and in its own table row, and a retry
// after the file is back clears both.
void TestHistoryPanel::failedThumbnailBannerAndRetry()
{
    shotWithFile(QStringLiteral("fine.png"), 30, 20);
    // The name contains markup on purpose: the banner shows rich text, so an unescaped name would
    // turn into formatting instead of being shown.
    const qint64 gone = shotWithFile(QStringLiteral("gone <b>x<i>.png"), 30, 20);
    const QString path = StorageService::instance().findShot(gone).path;
    const QString away = path + QStringLiteral(".away");
    // The file is moved aside and not deleted, so the same picture can come back for the retry.
    // This happens before the panel exists, so its first decode already fails.
    QVERIFY(QFile::rename(path, away));

    HistoryPanel panel;
    panel.show();
    QVERIFY(waitDecodes(panel));
    QVERIFY(panel.failedThumbs().contains(gone));
    ui::Banner* banner = nullptr;
    // The page has banners of more than one kind, and the failure report is the one of kind
    // Danger.
    for (ui::Banner* b : panel.findChildren<ui::Banner*>()) {
        if (b->kind() == ui::Banner::Kind::Danger)
            banner = b;
    }
    QVERIFY(banner && banner->isVisible());
    QStringList texts;
    for (QLabel* l : banner->findChildren<QLabel*>())
        texts << l->text();
    const QString all = texts.join(QLatin1Char('|'));
    // The count in the text is that of the failed thumbnails: one of the two shots here.
    QVERIFY2(all.contains(QStringLiteral("1 张缩略图打不开")), qPrintable(all));
    // The file name reaches the rich-text banner escaped.
    QVERIFY2(all.contains(QStringLiteral("gone &lt;b&gt;x&lt;i&gt;.png")), qPrintable(all));
    auto* table = panel.findChild<QTreeWidget*>(QStringLiteral("HistoryTable"));
    QTreeWidgetItem* failedRow = nullptr;
    // Rows are looked up by id because the position depends on the sort order.
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        if (table->topLevelItem(i)->data(HistoryPanel::ColIndex, HistoryPanel::kIdRole).toLongLong() == gone)
            failedRow = table->topLevelItem(i);
    }
    QVERIFY(failedRow);
    QCOMPARE(failedRow->text(HistoryPanel::ColThumb), QStringLiteral("打不开"));

    // The file comes back; the refresh button retries and both marks go.
    QVERIFY(QFile::rename(away, path));
    panel.findChild<QPushButton*>(QStringLiteral("HistoryIconBtn"))->click();
    // The click only starts the new decodes. The marks are checked once none is pending.
    QVERIFY(waitDecodes(panel));
    QVERIFY(!panel.failedThumbs().contains(gone));
    QVERIFY(!banner->isVisible());
    // The rows are read anew from the table and failedRow is not used again, since the retry may
    // have rebuilt them.
    for (int i = 0; i < table->topLevelItemCount(); ++i)
        QCOMPARE(table->topLevelItem(i)->text(HistoryPanel::ColThumb), QString());
}

// A FIFO where the picture was is no moved file: the banner and the row's
// tooltip say it is no regular file, in the words every refusal of one uses.
void TestHistoryPanel::failedThumbnailOfAFifoSaysWhy()
{
    const qint64 id = shotWithFile(QStringLiteral("piped.png"), 30, 20);
    const QString path = StorageService::instance().findShot(id).path;
    QVERIFY(QFile::remove(path));
    // Opening a FIFO for reading normally blocks until a writer turns up, and none does here. A
    // decode that opened the path would stay pending, and waitDecodes below would run into its
    // limit.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    HistoryPanel panel;
    panel.show();
    QVERIFY(waitDecodes(panel));
    QVERIFY(panel.failedThumbs().contains(id));
    QString why;
    // The expected reason comes from the same function that judges files elsewhere, so the test
    // follows a change of its wording.
    QVERIFY(!isRegularFile(path, &why));
    QStringList texts;
    for (ui::Banner* b : panel.findChildren<ui::Banner*>()) {
        if (b->kind() == ui::Banner::Kind::Danger && b->isVisible()) {
            for (QLabel* l : b->findChildren<QLabel*>())
                texts << l->text();
        }
    }
    const QString all = texts.join(QLatin1Char('|'));
    // The reason is compared in escaped form, since the banner shows rich text.
    QVERIFY2(all.contains(why.toHtmlEscaped()), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("移走")), qPrintable(all));
    auto* table = panel.findChild<QTreeWidget*>(QStringLiteral("HistoryTable"));
    bool rowSaysWhy = false;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = table->topLevelItem(i);
        if (row->data(HistoryPanel::ColIndex, HistoryPanel::kIdRole).toLongLong() == id)
            rowSaysWhy = row->toolTip(HistoryPanel::ColThumb).contains(QStringLiteral("FIFO"));
    }
    QVERIFY(rowSaysWhy);
    // Takes the FIFO away again, as the folder is shared with the tests that follow.
    QVERIFY(QFile::remove(path));
}

// Checks the marks painted into the grid icons by sampling two pixels: (9, 8) for the category at
// the top left and (123, 14) for the pin at the top right.
void TestHistoryPanel::badges()
{
    // The picture is black so that the marks stand out. Fitted into 144 x 96, 40 x 30 is scaled by
    // 3.2 to 128 x 96 and centred from x = 8, so both sampled points lie on the picture, and a
    // missing mark would show black.
    const qint64 ai = shotWithFile(QStringLiteral("ai.png"), 40, 30, QStringLiteral("ai"), Qt::black);
    StorageService::instance().setPinned(ai, true);
    // A gif made by shotWithFile is an empty file, so this tile has no picture, and its unmarked
    // corner shows the plain surface colour.
    shotWithFile(QStringLiteral("clip.gif"), 40, 30, QStringLiteral("recording"));
    HistoryPanel panel;
    QVERIFY(StorageService::instance().findShot(ai).pinned);
    auto* grid = panel.findChild<QListWidget*>(QStringLiteral("HistoryGrid"));
    // The icons are sampled after the decodes have ended, because a finished thumbnail replaces
    // the tile painted before it.
    QVERIFY(waitDecodes(panel));
    for (int i = 0; i < grid->count(); ++i) {
        const qint64 id = grid->item(i)->data(HistoryPanel::kIdRole).toLongLong();
        const QImage icon = grid->item(i)->icon().pixmap(144, 96).toImage();
        if (id == ai) {
            QCOMPARE(icon.pixelColor(9, 8), ui::c(ui::Role::Ai));
            QCOMPARE(icon.pixelColor(123, 14), ui::c(ui::Role::BrandPrimary));
        } else {
            QCOMPARE(icon.pixelColor(9, 8), ui::c(ui::Role::Record));
            QCOMPARE(icon.pixelColor(123, 14), ui::c(ui::Role::SurfaceRaised));  // no favourite
        }
    }
}

// ImageMagick writes a one-colour picture as a 1-bit palette PNG; the grid
// and the preview show it in its colour, not as black and white noise.
void TestHistoryPanel::onePaletteColourStaysItsColour()
{
    const QString path = folder() + QStringLiteral("/red.png");
    // The row is stored first with an ordinary picture. The file at the same path is then
    // overwritten, so the panel reads a palette image through a normal row.
    shotWithFile(QStringLiteral("red.png"), 800, 500);
    QCOMPARE(test::runProgram(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("800x500"),
                                                          QStringLiteral("xc:red"), path}),
             0);
    // Makes sure the tool really wrote a palette format. With a true-colour file the rest would
    // pass without testing anything.
    const QImage::Format format = QImageReader(path).imageFormat();
    QVERIFY(format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8);
    HistoryPanel panel;
    panel.resize(1200, 760);
    panel.show();
    QVERIFY(waitDecodes(panel));
    auto* grid = panel.findChild<QListWidget*>(QStringLiteral("HistoryGrid"));
    QCOMPARE(grid->count(), 1);
    // 800 x 500 fits the 144 x 96 tile as 144 x 90, centred.
    const QImage icon = grid->item(0)->icon().pixmap(144, 96).toImage();
    // The 90 rows start at y = (96 - 90) / 2 = 3 and end before 93, so the points at y = 5 and y =
    // 90 lie just inside the picture's edges.
    for (const QPoint p : {QPoint(2, 5), QPoint(72, 48), QPoint(141, 90)})
        QCOMPARE(icon.pixelColor(p), QColor(Qt::red));
    auto* preview = panel.findChild<QLabel*>(QStringLiteral("DetailPreview"));
    QVERIFY(preview);
    // The details' preview is decoded off the GUI thread too.
    QTRY_VERIFY(!preview->pixmap().isNull());
    // Converted to RGB first, so the sampled colours can be compared whatever format the pixmap
    // gives back.
    const QImage shown = preview->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!shown.isNull());
    // The corner points are one pixel inside, and the middle one would show a wrong palette or
    // dithering.
    for (const QPoint p : {QPoint(1, 1), QPoint(shown.width() / 2, shown.height() / 2),
                           QPoint(shown.width() - 2, shown.height() - 2)})
        QCOMPARE(shown.pixelColor(p), QColor(Qt::red));
}

// For a video the thumbnail comes from the store's own picture, found by the record's filename,
// and not from the video file. The suffix is compared without regard to case, as "MOV" shows. A
// gif is read from its own path.
void TestHistoryPanel::videoThumbnailFromInternalCopy()
{
    ShotRecord r;
    r.filename = QStringLiteral("Tessary_Rec.png");
    for (const QString& suffix : {QStringLiteral("mp4"), QStringLiteral("MOV"), QStringLiteral("webm")}) {
        // The paths do not exist: the choice depends on the suffix alone.
        r.path = QStringLiteral("/somewhere/clip.") + suffix;
        QCOMPARE(HistoryPanel::thumbSourceFor(r), StorageService::internalCopyPath(r.filename));
    }
    r.path = QStringLiteral("/somewhere/clip.gif");
    QCOMPARE(HistoryPanel::thumbSourceFor(r), r.path);
}

// " a ,, b,a , ,C,c" is split at commas, each piece is trimmed, empty pieces are dropped and the
// second "a" is ignored. "C" and "c" both stay, since case counts, and the order is that of first
// appearance.
void TestHistoryPanel::tagsParsing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("empties, spaces, repeats") << QStringLiteral(" a ,, b,a , ,C,c")
                                              << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C"),
                                                             QStringLiteral("c")};
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("only commas") << QStringLiteral(", ,") << QStringList{};
}

// The parser is static and is tested without a page or a store.
void TestHistoryPanel::tagsParsing()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, tags);
    QCOMPARE(HistoryPanel::parseTags(typed), tags);
}

// The page deleted while its tags field still holds an edit: the edit is
// stored, and nothing is called on the page once it is half destroyed.
void TestHistoryPanel::tagsTypedAsThePageGoesAreKept()
{
    const qint64 id = shotWithFile(QStringLiteral("tl.png"), 10, 10);
    // Made on the heap so that the test decides when the page is destroyed, with the edit still
    // open.
    auto* panel = new HistoryPanel;
    panel->resize(1200, 760);
    panel->show();
    // The window has to be exposed before the field can take the keyboard focus.
    QVERIFY(test::waitExposed(panel));
    QCOMPARE(panel->currentId(), id);
    auto* tags = panel->findChild<QLineEdit*>(QStringLiteral("TagsEdit"));
    QVERIFY(tags);
    panel->activateWindow();
    tags->setFocus();
    // No Enter and no change of focus follows, so nothing but the destruction of the page can
    // store this text.
    QTest::keyClicks(tags, QStringLiteral("late"));
    delete panel;
    QCOMPARE(StorageService::instance().findShot(id).tags, QStringList{QStringLiteral("late")});
}

// Typed tags must reach the shot they were typed for. The edit is stored before the current shot
// changes, otherwise b's tags would be lost or end up on a.
void TestHistoryPanel::tagsCommittedBeforeShotChanges()
{
    const qint64 a = shotWithFile(QStringLiteral("ta.png"), 10, 10);
    test::waitForNextClockUnit(1);
    const qint64 b = shotWithFile(QStringLiteral("tb.png"), 10, 10);
    HistoryPanel panel;
    panel.resize(1200, 760);
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    QCOMPARE(panel.currentId(), b);
    auto* tags = panel.findChild<QLineEdit*>(QStringLiteral("TagsEdit"));
    tags->setFocus();
    // The empty entry and the repeated "work" are there to show that a commit goes through the
    // same parsing: two tags remain.
    QTest::keyClicks(tags, QStringLiteral("work, , urgent,work"));
    // A grid click takes no focus, so only the page can end the edit.
    auto* grid = panel.findChild<QListWidget*>(QStringLiteral("HistoryGrid"));
    QListWidgetItem* other = grid->item(1);
    QCOMPARE(other->data(HistoryPanel::kIdRole).toLongLong(), a);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(other).center());
    QCOMPARE(panel.currentId(), a);
    // The store gives the tags back in the order they were typed.
    QCOMPARE(StorageService::instance().findShot(b).tags, (QStringList{QStringLiteral("work"), QStringLiteral("urgent")}));
    // A look at the tables themselves. This query sorts by name, so "urgent" comes first here
    // although it was typed second.
    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(name) FROM (SELECT t.name FROM shot_tags st JOIN tags t "
                                   "ON t.id = st.tag_id WHERE st.shot_id = %1 ORDER BY t.name)").arg(b)),
             QStringLiteral("urgent,work"));
    QVERIFY(StorageService::instance().findShot(a).tags.isEmpty());
    // The field now shows a's (empty) tags.
    QCOMPARE(tags->text(), QString());
    QCOMPARE(panel.currentId(), a);

    // Same tags in the same order store nothing; another order stores it.
    QSignalSpy changed(&StorageService::instance(), &StorageService::historyChanged);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0)).center());
    QCOMPARE(panel.currentId(), b);
    QCOMPARE(tags->text(), QStringLiteral("work, urgent"));
    // Drops whatever the switch back to b may have raised, so the counts below belong to the edits
    // alone.
    changed.clear();
    tags->setFocus();
    // The signal is raised by hand to end an edit without moving the focus to another widget.
    Q_EMIT tags->editingFinished();
    QCOMPARE(changed.count(), 0);
    // With the text selected, the typed keys replace it instead of being added to it.
    tags->selectAll();
    QTest::keyClicks(tags, QStringLiteral("urgent, work"));
    Q_EMIT tags->editingFinished();
    QCOMPARE(changed.count(), 1);  // the new order is handed to the store
}

// A target of the source's own format gets a byte-for-byte copy, with jpg and jpeg counted as one
// and the case of the suffix ignored. Another image format is encoded anew. A video is copied
// whatever suffix was chosen.
void TestHistoryPanel::exportCases_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("sameBytes");
    QTest::addColumn<QString>("format");  // as ImageMagick's identify names it; empty: not an image
    QTest::newRow("jpg to jpeg copies") << QStringLiteral("e1.jpg") << QStringLiteral("out1.jpeg") << true
                                        << QStringLiteral("JPEG");
    QTest::newRow("png to jpg re-encodes") << QStringLiteral("e2.png") << QStringLiteral("out2.jpg") << false
                                           << QStringLiteral("JPEG");
    QTest::newRow("png to png copies") << QStringLiteral("e3.png") << QStringLiteral("out3.PNG") << true
                                       << QStringLiteral("PNG");
    QTest::newRow("video any suffix copies") << QStringLiteral("e4.mp4") << QStringLiteral("out4.bin") << true
                                             << QString();
}

void TestHistoryPanel::exportCases()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, sameBytes);
    QFETCH(QString, format);
    // The category makes the shot a recording, which the page's choice of title and way of
    // exporting has to respect.
    const qint64 id = shotWithFile(source, 64, 48, source.endsWith(QLatin1String("mp4")) ? QStringLiteral("recording")
                                                                                          : QString());
    // The path is taken from the stored record, as the export itself reads it.
    const QString src = StorageService::instance().findShot(id).path;
    if (source.endsWith(QLatin1String("mp4"))) {
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // shotWithFile left the file empty. These 3 x 1048576 = 3145728 bytes make the copy take
        // more than one round, so a loop that stops early shows up in the byte comparison.
        f.write(QByteArray(3 << 20, 'v'));  // larger than one copy chunk
    }
    const QString out = folder() + QLatin1Char('/') + target;
    // Removes what an earlier run may have left, so that the file found below was made by this
    // export.
    QFile::remove(out);
    HistoryPanel panel;
    QString askedTitle;
    // Stands in for the modal save dialog, which would block the test. It records the title and
    // answers with the prepared path.
    HistoryPanel::setSaveDialog([&](QWidget*, const QString& title, const QString&, const QString&) {
        askedTitle = title;
        return out;
    });
    panel.onExportCurrent();
    QCOMPARE(askedTitle, source.endsWith(QLatin1String("mp4")) ? QStringLiteral("导出录屏") : QStringLiteral("导出截图"));
    QVERIFY(QFile::exists(out));
    // Checked in both directions: a copy must match the source, and a new encoding must differ
    // from it.
    QCOMPARE(fileBytes(out) == fileBytes(src), sameBytes);
    if (!format.isEmpty()) {
        QByteArray identified;
        // The format is judged from the file's content by another program, because a PNG merely
        // named .jpg would satisfy a check of the suffix.
        QCOMPARE(test::runProgram(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m"), out},
                                  &identified),
                 0);
        QCOMPARE(QString::fromLatin1(identified).trimmed(), format);
    }
    // No temporary file is left beside the target.
    QCOMPARE(QDir(folder()).entryList({target + QStringLiteral("*")}, QDir::Files | QDir::Hidden).size(), 1);

    // Exporting onto the source itself leaves it alone.
    const QByteArray before = fileBytes(src);
    // Source and target are now one file. Opening it for writing before reading it would leave it
    // empty.
    HistoryPanel::setSaveDialog([&](QWidget*, const QString&, const QString&, const QString&) { return src; });
    panel.onExportCurrent();
    QCOMPARE(fileBytes(src), before);
}

// Three ways for an export to fail: no writer for the format, no room on the disk, and no source.
// In each the old file must keep its bytes and the toast must name the target.
void TestHistoryPanel::failedExportKeepsTarget()
{
    const qint64 id = shotWithFile(QStringLiteral("fx.png"), 20, 20);
    const QString src = StorageService::instance().findShot(id).path;
    const QString existing = folder() + QStringLiteral("/existing.png");
    const QString other = folder() + QStringLiteral("/existing.xyz");
    for (const QString& path : {existing, other}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The old content is no valid picture, so the later comparisons can't confuse it with an
        // exported one.
        f.write("the old file");
    }
    HistoryPanel panel;
    QString target;
    // The hook refers to target and does not copy it, so setting the variable is enough to
    // redirect the next export.
    HistoryPanel::setSaveDialog([&](QWidget*, const QString&, const QString&, const QString&) { return target; });

    // No image writer for the suffix: the save fails, the old file stays.
    target = other;
    panel.onExportCurrent();
    QCOMPARE(fileBytes(other), QByteArray("the old file"));
    // toastText joins title and message with '|', so this also checks that the file name directly
    // follows the title.
    QVERIFY2(toastText().contains(QStringLiteral("Tessary · 导出失败|existing.xyz")), qPrintable(toastText()));

    // A full disk: neither the copy nor a new encoding replaces the old
    // file, and no temporary file stays.
    if (::geteuid() == 0) {
        test::SmallTmpfs disk;
        QVERIFY(disk.mount(64));
        // The source is a PNG, so full.png goes through the copy and full.jpg through the encoder.
        // Both old files have to be written before the disk is filled.
        for (const char* name : {"full.png", "full.jpg"}) {
            const QString onDisk = disk.filePath(QLatin1String(name));
            QFile f(onDisk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the old file");
        }
        disk.fill();
        for (const char* name : {"full.png", "full.jpg"}) {
            target = disk.filePath(QLatin1String(name));
            panel.onExportCurrent();
            QCOMPARE(fileBytes(target), QByteArray("the old file"));
            QVERIFY2(toastText().contains(QStringLiteral("Tessary · 导出失败|%1").arg(QLatin1String(name))),
                     qPrintable(toastText()));
        }
        // Exactly the two old files may be on the disk, which rules out a partly written temporary
        // file.
        QCOMPARE(disk.files(), (QStringList{QStringLiteral("full.jpg"), QStringLiteral("full.png")}));
    }

    // The source is gone: the copy fails, the old file stays.
    QVERIFY(QFile::remove(src));
    target = existing;
    panel.onExportCurrent();
    QCOMPARE(fileBytes(existing), QByteArray("the old file"));
    QVERIFY2(toastText().contains(QStringLiteral("Tessary · 导出失败|existing.png")), qPrintable(toastText()));
    // The two matches are existing.png and existing.xyz. A third would be a leftover temporary
    // file.
    QCOMPARE(QDir(folder()).entryList({QStringLiteral("existing*")}, QDir::Files | QDir::Hidden).size(), 2);
}

// The question is asked when the store holds the last copy of a picture. While the shot's own file
// is still there, deleting takes no more than the history's entry, and no question is asked.
void TestHistoryPanel::deleteAsksOnlyForHistoryOnly()
{
    const qint64 kept = shotWithFile(QStringLiteral("kept.png"), 10, 10);
    test::waitForNextClockUnit(1);
    const qint64 lonely = shotWithFile(QStringLiteral("lonely.png"), 10, 10);
    // Kept from before the deletion, because the record's filename is needed later to find the
    // internal copy and to build the expected text.
    const ShotRecord lonelyRecord = StorageService::instance().findShot(lonely);
    QVERIFY(QFile::remove(lonelyRecord.path));
    const QString copy = StorageService::internalCopyPath(lonelyRecord.filename);
    // The store's own copy must be there, or the shot would not be one that exists in the history
    // alone.
    QVERIFY(QFile::exists(copy));

    HistoryPanel panel;
    panel.show();
    QCOMPARE(panel.currentId(), lonely);
    QStringList asked;
    // Both locals are captured by reference, so changing answer later changes what the same hook
    // replies.
    bool answer = false;
    HistoryPanel::setConfirm([&](QWidget*, const QString& title, const QString& text, const QString& yes,
                                 const QString& no) {
        asked << title << text << yes << no;
        return answer;
    });
    panel.onDeleteCurrent();
    // The exact list also proves that one question was asked, as a second one would add four more
    // strings.
    QCOMPARE(asked, (QStringList{QStringLiteral("Tessary · 删除"),
                                 QStringLiteral("「%1」只存在于历史里，删除后找不回来。确定删除？").arg(lonelyRecord.filename),
                                 QStringLiteral("删除"), QStringLiteral("取消")}));
    // After a "no" the row and the internal copy both have to be there. The row is counted in the
    // database itself, not in the page's list.
    QCOMPARE(sqlite(QStringLiteral("SELECT COUNT(*) FROM shots WHERE id=%1").arg(lonely)), QStringLiteral("1"));
    QVERIFY(QFile::exists(copy));

    answer = true;
    asked.clear();
    panel.onDeleteCurrent();
    // Four strings mean one question, since each call of the hook adds title, text and the two
    // button labels.
    QCOMPARE(asked.size(), 4);
    QCOMPARE(sqlite(QStringLiteral("SELECT COUNT(*) FROM shots WHERE id=%1").arg(lonely)), QStringLiteral("0"));
    QVERIFY(!QFile::exists(copy));
    // With lonely gone, the remaining shot becomes current without a click.
    QCOMPARE(panel.currentId(), kept);

    // A shot whose file is elsewhere goes at once, and its file stays.
    asked.clear();
    const QString keptPath = StorageService::instance().findShot(kept).path;
    panel.onDeleteCurrent();
    QVERIFY(asked.isEmpty());
    QCOMPARE(sqlite(QStringLiteral("SELECT COUNT(*) FROM shots")), QStringLiteral("0"));
    QVERIFY(QFile::exists(keptPath));
    // An id of -1 means that no shot is current, as after the last one is deleted.
    QCOMPARE(panel.currentId(), -1);

    // Two more cases of a picture held by the history alone: a record without a path, and one
    // whose path is the store's own copy. That file was deleted above, so the answer does not need
    // it to exist.
    ShotRecord noPath;
    QVERIFY(HistoryPanel::isHistoryOnly(noPath));
    noPath.path = copy;
    QVERIFY(HistoryPanel::isHistoryOnly(noPath));
}

// A failed copy gives its reason and leaves the clipboard as it was. A row's copy button acts on
// its own row and not on the current shot.
void TestHistoryPanel::copyCases()
{
    const qint64 image = shotWithFile(QStringLiteral("copyme.png"), 32, 16, QString(), QColor(200, 10, 10));
    test::waitForNextClockUnit(1);
    const qint64 video = shotWithFile(QStringLiteral("rec.mp4"), 32, 16, QStringLiteral("recording"));
    HistoryPanel panel;
    panel.show();
    QCOMPARE(panel.currentId(), video);

    // The recording's file was replaced by one that declares a picture past
    // the bounds: refused with the bounds' reason, the clipboard as it was.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    {
        QFile replaced(StorageService::instance().findShot(video).path);
        QVERIFY(replaced.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The size is declared in the picture's header, 20000 x 20000, so a reader can refuse it
        // before it reserves memory for the pixels.
        QVERIFY(replaced.write(test::pngDeclaring(QSize(20000, 20000))) > 0);
    }
    panel.onCopyCurrent();
    QVERIFY2(toastText().contains(QStringLiteral("Tessary · 复制失败")), qPrintable(toastText()));
    QVERIFY2(toastText().contains(QStringLiteral("图片太大：20000 × 20000")), qPrintable(toastText()));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

    // The recording's file is gone: the copy says it failed and the clipboard stays.
    QVERIFY(QFile::remove(StorageService::instance().findShot(video).path));
    panel.onCopyCurrent();
    QVERIFY2(toastText().contains(QStringLiteral("Tessary · 复制失败")), qPrintable(toastText()));
    // This message differs from the earlier one about the size, so a toast still showing from the
    // first attempt can't pass for the second.
    QVERIFY(toastText().contains(QStringLiteral("源文件读不出来：rec.mp4")));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

    // The row buttons are in the list view.
    for (QPushButton* b : panel.findChildren<QPushButton*>()) {
        if (ui::controlId(b) == QLatin1String("history-view-list"))
            b->click();
    }
    auto* table = panel.findChild<QTreeWidget*>(QStringLiteral("HistoryTable"));
    QVERIFY(table->isVisible());
    // The row's copy button copies its own row and leaves the selection alone.
    QTreeWidgetItem* imageRow = nullptr;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        if (table->topLevelItem(i)->data(HistoryPanel::ColIndex, HistoryPanel::kIdRole).toLongLong() == image)
            imageRow = table->topLevelItem(i);
    }
    QVERIFY(imageRow);
    // The row's buttons sit in a widget inside the table cell. It exists because the list view is
    // showing; see rowWidgetsOnlyWhileTheTableShows.
    QWidget* actions = table->itemWidget(imageRow, HistoryPanel::ColActions);
    QPushButton* copy = nullptr;
    for (QPushButton* b : actions->findChildren<QPushButton*>()) {
        if (ui::controlId(b) == QLatin1String("history-row-copy"))
            copy = b;
    }
    QVERIFY(copy);
    copy->click();
    QVERIFY(toastText().contains(QStringLiteral("历史截图已复制到剪贴板")));
    // The source is a PNG, which keeps colours exactly, so the pixel can be compared without a
    // tolerance.
    QTRY_COMPARE(QApplication::clipboard()->image().pixelColor(1, 1), QColor(200, 10, 10));
    // The recording is still the current row although the image's button was clicked.
    QCOMPARE(table->currentItem()->data(HistoryPanel::ColIndex, HistoryPanel::kIdRole).toLongLong(), video);
}

// A double click on a picture asks for the viewer with the paths of the whole list and the
// position in it. On a recording it asks for the player with the path and a number from its media
// info.
void TestHistoryPanel::openAndPlay()
{
    const qint64 a = shotWithFile(QStringLiteral("o1.png"), 10, 10);
    test::waitForNextClockUnit(1);
    const qint64 v = shotWithFile(QStringLiteral("o2.mp4"), 10, 10, QStringLiteral("recording"));
    // The 12 is expected back as the second argument of playVideoRequested.
    StorageService::instance().setMediaInfo(v, 4000, 12);
    test::waitForNextClockUnit(1);
    shotWithFile(QStringLiteral("o3.png"), 10, 10);
    HistoryPanel panel;
    panel.resize(1200, 760);
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    QSignalSpy viewer(&panel, &HistoryPanel::openInViewerRequested);
    QSignalSpy player(&panel, &HistoryPanel::playVideoRequested);
    auto* grid = panel.findChild<QListWidget*>(QStringLiteral("HistoryGrid"));
    // Looks the item up by id at each use and keeps no pointer, so a grid rebuilt in between does
    // no harm.
    auto itemOf = [&](qint64 id) {
        for (int i = 0; i < grid->count(); ++i) {
            if (grid->item(i)->data(HistoryPanel::kIdRole).toLongLong() == id)
                return grid->item(i);
        }
        // The cast gives this return the same type as the other one. A lambda without a declared
        // return type needs that.
        return static_cast<QListWidgetItem*>(nullptr);
    };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(itemOf(a)).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(itemOf(a)).center());
    QCOMPARE(viewer.count(), 1);
    const QStringList paths = viewer.first().at(0).toStringList();
    QCOMPARE(paths.size(), 3);
    // Newest first the list is o3.png, o2.mp4, o1.png, so o1.png has index 2. The recording keeps
    // its place at index 1, so positions in the paths match those in the list.
    QCOMPARE(viewer.first().at(1).toInt(), 2);  // a is the oldest, last in the list
    QVERIFY(paths.at(1).endsWith(QLatin1String("o2.mp4")));
    QVERIFY(!panel.selectedIsVideo());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(itemOf(v)).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(itemOf(v)).center());
    QCOMPARE(player.count(), 1);
    // The recording went to the player instead, with its own path.
    QVERIFY(player.first().at(0).toString().endsWith(QLatin1String("o2.mp4")));
    QCOMPARE(player.first().at(1).toInt(), 12);
    QVERIFY(panel.selectedIsVideo());
}

// A hidden page does not query the store when shots arrive; showing it catches up before show()
// returns. A visible page lists new shots from the event loop.
void TestHistoryPanel::hiddenPageReloadsOnShow()
{
    HistoryPanel panel;
    QVERIFY(panel.records().isEmpty());
    shotWithFile(QStringLiteral("later.png"), 10, 10);
    shotWithFile(QStringLiteral("later2.png"), 10, 10);
    QVERIFY(panel.records().isEmpty());  // hidden: nothing queried
    panel.show();
    // Checked with no event loop in between, so the reload has to be part of showing the page.
    QCOMPARE(panel.records().size(), 2);
    // The spy starts after show(), so the reload caused by showing is not taken for the one caused
    // by the next capture.
    QSignalSpy reloaded(&panel, &HistoryPanel::reloaded);
    shotWithFile(QStringLiteral("later3.png"), 10, 10);
    // Visible: listed by the page's own refresh, after the capture returned.
    QVERIFY(reloaded.wait(5000));
    QCOMPARE(panel.records().size(), 3);
}

// The table's row badges and buttons exist only while the table shows: the
// grid view has none, the list view has them before it is painted, hiding
// the page lets go of them and showing it again brings them back.
void TestHistoryPanel::rowWidgetsOnlyWhileTheTableShows()
{
    for (int i = 0; i < 3; ++i)
        shotWithFile(QStringLiteral("row%1.png").arg(i), 10, 10);
    HistoryPanel panel;
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    auto* table = panel.findChild<QTreeWidget*>(QStringLiteral("HistoryTable"));
    QCOMPARE(table->topLevelItemCount(), 3);
    // Counts the rows that have both their type badge and their action cell with its five buttons.
    // A row with just one of the two does not count.
    auto rowsWithWidgets = [table] {
        int n = 0;
        for (int i = 0; i < table->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = table->topLevelItem(i);
            QWidget* badge = table->itemWidget(row, HistoryPanel::ColType);
            QWidget* actions = table->itemWidget(row, HistoryPanel::ColActions);
            if (badge && actions && actions->findChildren<QPushButton*>().size() == 5)
                ++n;
        }
        return n;
    };
    QVERIFY(!table->isVisible());
    // The three rows exist by now, but their widgets do not, as the grid view is the one showing.
    QCOMPARE(rowsWithWidgets(), 0);

    auto clickToggle = [&panel](const char* description) {
        for (QPushButton* b : panel.findChildren<QPushButton*>()) {
            if (ui::controlId(b) == QLatin1String(description))
                b->click();
        }
    };
    clickToggle("history-view-list");
    QVERIFY(table->isVisible());
    QCOMPARE(rowsWithWidgets(), 3);  // at once, not after a later turn

    panel.hide();
    // Polled, because letting go of the widgets may take a turn of the event loop. Their return
    // after show() is checked at once.
    QTRY_COMPARE(rowsWithWidgets(), 0);
    panel.show();
    QCOMPARE(rowsWithWidgets(), 3);

    clickToggle("history-view-grid");
    QVERIFY(!table->isVisible());
    // Hiding and showing the page in the grid view must not create row widgets, since the table
    // stays hidden.
    panel.hide();
    panel.show();
    QCOMPARE(rowsWithWidgets(), 0);
}

// A run of captures while the page shows: each capture returns before the
// page reads anything, the run is listed by one reload, and a change that is
// not a capture (a delete) is still shown at once.
void TestHistoryPanel::capturesListedByOneReloadAfterward()
{
    shotWithFile(QStringLiteral("first.png"), 10, 10);
    HistoryPanel panel;
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    QCOMPARE(panel.records().size(), 1);
    QSignalSpy reloaded(&panel, &HistoryPanel::reloaded);
    qint64 newest = -1;
    // The loop neither waits nor runs events, so a reload counted right after it would have
    // happened inside a capture.
    for (int i = 0; i < 5; ++i)
        newest = shotWithFile(QStringLiteral("run%1.png").arg(i), 10, 10);
    QCOMPARE(reloaded.count(), 0);
    QCOMPARE(panel.records().size(), 1);
    QVERIFY(reloaded.wait(5000));
    QCOMPARE(reloaded.count(), 1);
    // One shot from before and five from the run make six, and the single reload counted above has
    // to list them together.
    QCOMPARE(panel.records().size(), 6);
    // Shots taken this fast can share a creation time in milliseconds, and the one stored last
    // still has to be listed first.
    QCOMPARE(panel.records().first().id, newest);
    auto* grid = panel.findChild<QListWidget*>(QStringLiteral("HistoryGrid"));
    QCOMPARE(grid->count(), 6);
    QCOMPARE(grid->item(0)->data(HistoryPanel::kIdRole).toLongLong(), newest);

    reloaded.clear();
    StorageService::instance().deleteShot(newest);
    // No event loop runs between the deletion and this check, so the reload must happen within the
    // call.
    QCOMPARE(reloaded.count(), 1);
    QCOMPARE(panel.records().size(), 5);
    QCOMPARE(grid->count(), 5);
}

// With the capacity notice up, a short window leaves the detail column less
// room than it wants: what is shown of the capture scrolls, the action
// buttons keep the height their text needs.
void TestHistoryPanel::shortWindowKeepsActionsWhole()
{
    // The setting is shared by the whole run, and capacityBanner leaves it as seen. Without the
    // reset the notice would not take its share of the height.
    ConfigManager::instance().setHistoryCapacityNoticeSeen(false);
    HistoryPanel panel;
    panel.resize(1200, 560);
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    auto* footer = panel.findChild<QFrame*>(QStringLiteral("DetailFooter"));
    QVERIFY(footer);
    const QList<QPushButton*> buttons = footer->findChildren<QPushButton*>();
    // Guards the loop below, which would pass without checking a button if the footer were empty.
    QVERIFY(buttons.size() >= 4);
    // Polled, because the layout may settle a few events after the window is exposed.
    for (QPushButton* b : buttons)
        QTRY_VERIFY2(b->height() >= b->sizeHint().height(), qPrintable(b->text()));
    auto* scroll = panel.findChild<QScrollArea*>(QStringLiteral("DetailScroll"));
    QVERIFY(scroll);
    // A scroll range above zero proves that the content did not fit, so the buttons kept their
    // height under real pressure.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
}

// The capacity notice shows until it is dismissed. Dismissing it is stored in the configuration,
// so a page built later does not show it either.
void TestHistoryPanel::capacityBanner()
{
    ConfigManager::instance().setHistoryCapacityNoticeSeen(false);
    {
        HistoryPanel panel;
        panel.show();
        ui::Banner* banner = nullptr;
        for (ui::Banner* b : panel.findChildren<ui::Banner*>()) {
            if (b->kind() == ui::Banner::Kind::Warning)
                banner = b;
        }
        QVERIFY(banner && banner->isVisible());
        // It tells the order the store trims in: AI-saved pictures first.
        QStringList texts;
        for (QLabel* l : banner->findChildren<QLabel*>())
            texts << l->text();
        // Exactly one label may mention the oldest AI pictures.
        QVERIFY2(texts.filter(QStringLiteral("最旧的 AI 截图")).size() == 1, qPrintable(texts.join('|')));
        QSignalSpy settings(&panel, &HistoryPanel::capacitySettingsRequested);
        for (QPushButton* b : banner->findChildren<QPushButton*>()) {
            // The buttons are found by accessible name, which is checked along the way, as a
            // missing name would leave the counts below unchanged.
            if (b->accessibleName() == QStringLiteral("打开容量设置"))
                b->click();
        }
        QCOMPARE(settings.count(), 1);
        for (QPushButton* b : banner->findChildren<QPushButton*>()) {
            if (b->accessibleName() == QStringLiteral("知道了，不再提示容量上限"))
                b->click();
        }
        QVERIFY(!banner->isVisible());
        // Hiding the banner is not enough; the choice also has to reach the configuration.
        QVERIFY(ConfigManager::instance().historyCapacityNoticeSeen());
    }
    HistoryPanel again;
    again.show();
    // The warning banner may exist in the page, but it must not be visible.
    for (ui::Banner* b : again.findChildren<ui::Banner*>())
        QVERIFY(b->kind() != ui::Banner::Kind::Warning || !b->isVisible());
}

// The summary line is sent to the surrounding window when the page is embedded in one. On its own
// the page sends none, not even on a reload.
void TestHistoryPanel::summaryOnlyWhenEmbedded()
{
    shotWithFile(QStringLiteral("s.png"), 10, 10);
    HistoryPanel panel;
    QSignalSpy summary(&panel, &HistoryPanel::summaryChanged);
    panel.show();
    panel.reload();
    QCOMPARE(summary.count(), 0);
    // Switching to embedded sends the summary at once, so the surrounding window has a text
    // without waiting for the next change.
    panel.setEmbedded(true);
    QVERIFY(summary.count() >= 1);
    const QString text = summary.last().at(0).toString();
    // Just the fixed parts of the text are compared, with one shot listed and the same one
    // selected; what follows them is left open.
    QVERIFY2(text.startsWith(QStringLiteral("共 1 张 · ")) && text.contains(QStringLiteral(" · 选中 1 张 · ")),
             qPrintable(text));
}

// The short form is the first 8 characters, an ellipsis and the last 4. For "abc" both ends are
// the whole string, which gives "abc…abc": a short value is neither padded nor read past its end.
void TestHistoryPanel::shortHash_data()
{
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("shown");
    const QString full = QString::fromLatin1(QCryptographicHash::hash("x", QCryptographicHash::Sha256).toHex());
    QTest::newRow("64 characters") << full << full.left(8) + QStringLiteral("…") + full.right(4);
    QTest::newRow("short") << QStringLiteral("abc") << QStringLiteral("abc…abc");
}

void TestHistoryPanel::shortHash()
{
    QFETCH(QString, hash);
    QFETCH(QString, shown);
    QCOMPARE(HistoryPanel::shortHash(hash), shown);
}

// Labels that show names or typed text have to be set to plain text. A QLabel otherwise guesses
// the format, and "<i>" or "<b>" in a name would turn into styling.
void TestHistoryPanel::plainTextOutsideNames()
{
    shotWithFile(QStringLiteral("<i>tricky</i>.png"), 10, 10);
    HistoryPanel panel;
    panel.show();
    for (QLabel* l : panel.findChildren<QLabel*>(QStringLiteral("MetaVal")))
        QCOMPARE(l->textFormat(), Qt::PlainText);
    panel.findChild<QLineEdit*>(QStringLiteral("SearchEdit"))->setText(QStringLiteral("<b>bold</b>"));
    QCOMPARE(panel.findChild<QLabel*>(QStringLiteral("HistoryGroupTitle"))->textFormat(), Qt::PlainText);
}

// A name longer than the detail pane is cut in the middle: its start and its
// extension stay readable, and the tooltip has it whole.
void TestHistoryPanel::longNameKeepsItsEnds()
{
    const QString name = QStringLiteral("Tessary_20261217_205959_a-rather-long-window-title-for-a-name_0959.png");
    shotWithFile(name, 10, 10);
    HistoryPanel panel;
    panel.resize(1200, 760);
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    QLabel* shown = nullptr;
    // Several detail values share this object name, so the one with the file name is found by how
    // its text begins. Its middle may already be cut.
    for (QLabel* l : panel.findChildren<QLabel*>(QStringLiteral("MetaVal")))
        if (l->text().startsWith(QStringLiteral("Tessary_2026")))
            shown = l;
    QVERIFY(shown);
    // Polled, since the text is cut to the label's width, which is known once the layout has run.
    QTRY_VERIFY(shown->fontMetrics().horizontalAdvance(shown->text()) <= shown->contentsRect().width());
    QVERIFY(shown->text().endsWith(QStringLiteral("_0959.png")));
    // U+2026 is the ellipsis. Finding it proves that the name was really cut and did not simply
    // fit.
    QVERIFY(shown->text().contains(QChar(0x2026)));
    QVERIFY(shown->toolTip().contains(name));
}

void TestHistoryPanel::toolbarWholeAtEveryWidth_data()
{
    // The page's width in the hub; whether the toolbar keeps one row.
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("oneRow");
    QTest::newRow("wide") << 1500 << true;
    QTest::newRow("as narrow as the hub goes") << 640 << false;
}

// At both widths the controls keep the room their text needs. When one row can't hold them, the
// bar puts some on a second row instead of squeezing or clipping them.
void TestHistoryPanel::toolbarWholeAtEveryWidth()
{
    QFETCH(int, width);
    QFETCH(bool, oneRow);
    HistoryPanel panel;
    panel.setEmbedded(true);
    panel.resize(width, 700);
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    auto* bar = panel.findChild<QFrame*>(QStringLiteral("HistoryToolbar"));
    QVERIFY(bar);
    auto* search = panel.findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
    auto* refresh = ui::findByControlId<QPushButton>(bar, QStringLiteral("history-refresh"));
    QVERIFY(search && refresh);
    // Every control as wide as its text needs, and inside the bar.
    QTRY_VERIFY(bar->width() == panel.width());
    QCoreApplication::processEvents();
    for (QWidget* w : bar->findChildren<QWidget*>()) {
        // (The search field's own icon buttons are the field's.)
        if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) ||
            qobject_cast<QLineEdit*>(w->parentWidget()))
            continue;
        // Names the control in a failure message by class and, for a button, by its text.
        const QString what = QLatin1String(w->metaObject()->className()) + QLatin1Char(' ') +
                             (qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text() : QString());
        QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(what));
        // The position is mapped into the bar's coordinates, as a control may sit in a nested
        // container whose own origin is not the bar's.
        const QRect inBar(w->mapTo(bar, QPoint(0, 0)), w->size());
        QVERIFY2(bar->rect().contains(inBar), qPrintable(what));
    }
    QVERIFY(search->width() >= search->minimumSizeHint().width());
    // The rows are compared by the vertical centres of the search field and the refresh button, so
    // a difference in height between the two does not matter.
    const int searchRow = search->mapTo(bar, search->rect().center()).y();
    const int refreshRow = refresh->mapTo(bar, refresh->rect().center()).y();
    if (oneRow) {
        QCOMPARE(bar->height(), 54);
        // Two pixels are allowed, since controls of odd and even height can't be centred on
        // exactly the same line.
        QVERIFY(qAbs(searchRow - refreshRow) <= 2);
    } else {
        // The button's centre must lie below the lower edge of the search field, which is its
        // centre plus half its height. A slight shift within one row does not count as a second
        // row.
        QVERIFY(refreshRow > searchRow + search->height() / 2);
    }
}

// Supplies the program's main function for this test class. The generated moc code is included
// after it, because a class with Q_OBJECT defined in a source file has no header through which
// moc's output could see it.
TESSARY_TEST_MAIN(TestHistoryPanel)
#include "tst_historypanel.moc"
