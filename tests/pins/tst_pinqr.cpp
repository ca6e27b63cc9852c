// Pin codes: the decoder against images made by qrencode and zint and read
// back by zbarimg, the badge's count, label, tooltip and place, newest-scan
// results, and what a click on a code opens and copies.

#include "core/configmanager.h"
#include "pins/pinwindow.h"
#include "pins/qrcodebadge.h"
#include "pins/qrdecodeutil.h"
#include "platform/clipboardservice.h"
#include "tests/support/testenv.h"
#include "ui/plaintext.h"

#include <QApplication>
#include <QEnterEvent>
#include <QClipboard>
#include <QDir>
#include <QFutureWatcher>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace tessary;

namespace {

// A stand-in for the desktop's opener, first on PATH: it writes down the
// addresses it is given and answers as TESSARY_TEST_OPENER says: "ok" (the
// default), "none" (no browser: a message and code 3, as xdg-open does),
// "fail" (the browser's start failed: code 4) or "stay" (a browser it waits
// for).
class OpenerStandIn {
public:
    // Must run before the first case that opens a link. It returns false only when the script file
    // cannot be opened for writing.
    bool install(const QTemporaryDir& dir)
    {
        // No file exists at this path until the script has run once, so an absent log means that
        // nothing was opened.
        m_log = dir.filePath(QStringLiteral("opened.log"));
        const QString bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile script(bin + QStringLiteral("/xdg-open"));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        // The address is logged before the answer is chosen, so "none" and "fail" leave an entry
        // too. A value with no branch of its own, such as "ok" or an unset variable, falls through
        // to exit 0. The arg call fills only %1; the %s stays for printf. The log path sits in
        // single quotes and so must not contain one itself.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n"
                                    "case \"$TESSARY_TEST_OPENER\" in\n"
                                    "none) echo 'x-www-browser: not found' >&2; echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3;;\n"
                                    "fail) echo 'browser: cannot open display' >&2; echo 'xdg-open: action failed' >&2; exit 4;;\n"
                                    "stay) exec sleep 20;;\n"
                                    "esac\nexit 0\n")
                         .arg(m_log)
                         .toUtf8());
        // Closing writes out the buffered text and gives up the write handle; Linux refuses to
        // execute a file that is still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The directory goes in front of the old PATH, so this xdg-open is found before an
        // installed one, while qrencode, zint and the other tools are still found further along.
        qputenv("PATH", (bin + QLatin1Char(':')).toUtf8() + qgetenv("PATH"));
        return true;
    }
    // The addresses in the order they were logged, one per call of the opener. A log that cannot
    // be opened gives an empty list, which is how the tests check that nothing was started.
    QStringList urls() const
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Each entry ends in a newline, so a plain split would add an empty last element: "a\n"
        // has to give one address, not two.
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void clear() { QFile::remove(m_log); }

private:
    QString m_log;
};

// What zbarimg reads from the picture, one line per code. The exit code is not looked at: a failed
// run simply yields fewer texts, which the caller notices by comparing the count. A code whose
// text holds a newline would come back as two entries.
QStringList zbarTexts(const QString& path)
{
    QByteArray out;
    test::runProgram(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path},
                     &out);
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    // Only empty lines at the end are dropped: "a\nb\n" splits into three parts and leaves two.
    // Spaces stay, since the row with leading spaces compares them.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Draws one QR code with modules of 6 pixels and a quiet margin of 4 modules. An empty string
// means that qrencode failed. The name becomes the file name in the shared directory, so two codes
// needed at the same time must have different names.
QString qrFile(const QTemporaryDir& dir, const QString& name, const QString& text)
{
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    const int rc = test::runProgram(QStringLiteral("qrencode"),
                                    {QStringLiteral("-s"), QStringLiteral("6"), QStringLiteral("-m"),
                                     QStringLiteral("4"), QStringLiteral("-o"), path, text});
    return rc == 0 ? path : QString();
}

// Keeps the decoder's order; callers that compare with another reader sort both sides first.
QStringList textsOf(const QList<QrDecodeUtil::Code>& codes)
{
    QStringList texts;
    for (const auto& c : codes)
        texts << c.text;
    return texts;
}

}  // namespace

// Qt Test runs initTestCase once, and init and cleanup around each test function, or around each
// row where there is a _data function. Tests may therefore change settings, the opener's answer
// and the list of pins without undoing it, but a changed PATH they must put back themselves.
class TestPinQr : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void decodeMatchesZbar_data();
    void decodeMatchesZbar();
    void decodeNothing();
    void tooltipAndCuts_data();
    void tooltipAndCuts();
    void openableUrl_data();
    void openableUrl();
    void badgeShowsCodes();
    void badgeKeepsClearOfTheHoverReadout();
    void badgeForTwoCodesAndMenu();
    void noCodesNoBadge();
    void settingOffScansNothing();
    void newestScanWins();
    void activateOpensAndCopies_data();
    void activateOpensAndCopies();
    void activateTellsWhatTheOpenerDid_data();
    void activateTellsWhatTheOpenerDid();
    void badgeClickActivates();

private:
    QTemporaryDir m_dir;
    OpenerStandIn m_opener;
    // The pins of the running test, which cleanup deletes. QPointer turns null when a pin is
    // destroyed earlier, so no pin is deleted twice.
    QList<QPointer<PinWindow>> m_pins;

    // Shows a pin and leaves its ownership with m_pins. A test that stops early at a failed check
    // needs no clean-up of its own for it.
    PinWindow* pin(const QPixmap& pixmap)
    {
        auto* p = new PinWindow(pixmap);
        p->move(200, 200);
        p->show();
        m_pins << p;
        return p;
    }
};

void TestPinQr::initTestCase()
{
    ConfigManager::instance().load();
    // A missing tool fails the whole run here, and the message is the tool's name; otherwise the
    // later cases would fail with empty pictures that explain little.
    for (const char* tool : {"qrencode", "zbarimg", "zint", "convert"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    QVERIFY(m_dir.isValid());
    QVERIFY(m_opener.install(m_dir));
}

// Puts back what an earlier row may have changed: settingOffScansNothing turns the badge off, and
// activateTellsWhatTheOpenerDid leaves its answer in the environment. An old log entry or toast
// would likewise be taken for a result of the next row.
void TestPinQr::init()
{
    ConfigManager::instance().setPinQrBadge(true);
    ConfigManager::instance().setPinShadow(false);
    m_opener.clear();
    qunsetenv("TESSARY_TEST_OPENER");
    test::hideToasts();
}

// Runs after a failed test as well. Deleting a QPointer that has become null does nothing.
void TestPinQr::cleanup()
{
    for (const auto& p : std::as_const(m_pins))
        delete p.data();
    m_pins.clear();
}

// "kind" selects the generator and "texts" holds what both readers must return. Only "qr2" has
// more than one text.
void TestPinQr::decodeMatchesZbar_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("url") << "qr" << QStringList{QStringLiteral("https://example.test/a?b=1&c=2")};
    QTest::newRow("capital www") << "qr" << QStringList{QStringLiteral("WWW.EXAMPLE.TEST")};
    QTest::newRow("leading spaces") << "qr" << QStringList{QStringLiteral("   https://example.test/")};
    QTest::newRow("61 chars") << "qr" << QStringList{QString(61, QLatin1Char('x'))};
    QTest::newRow("cjk") << "qr" << QStringList{QStringLiteral("二维码 测试")};
    QTest::newRow("two side by side")
        << "qr2" << QStringList{QStringLiteral("left code"), QStringLiteral("right code")};
    // The last digit is the check digit: 3 × (9+1+3+1+3+5) + (5+0+2+4+2+4) = 66 + 17 = 83, and 7
    // brings that to 90.
    QTest::newRow("ean-13") << "ean13" << QStringList{QStringLiteral("5901234123457")};
    QTest::newRow("code 128") << "code128" << QStringList{QStringLiteral("TESSARY-128")};
}

// Compares three sides: the text that was encoded, what zbarimg reads and what QrDecodeUtil reads.
// The second reader shows whether the picture itself is good, so that a mismatch can be blamed on
// the right side.
void TestPinQr::decodeMatchesZbar()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, texts);
    // The row's name becomes the file name, so each row writes its own picture: "two side by side"
    // gives two_side_by_side.png.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    QString path;
    if (kind == QLatin1String("qr")) {
        path = qrFile(m_dir, name, texts.first());
    } else if (kind == QLatin1String("qr2")) {
        const QString a = qrFile(m_dir, name + QStringLiteral("_a"), texts.at(0));
        const QString b = qrFile(m_dir, name + QStringLiteral("_b"), texts.at(1));
        path = m_dir.filePath(name + QStringLiteral(".png"));
        // +append joins the pictures from left to right, so texts.at(0) ends up in the left half,
        // which the position check at the end relies on.
        QCOMPARE(test::runProgram(QStringLiteral("convert"), {a, b, QStringLiteral("+append"), path}), 0);
    } else {
        path = m_dir.filePath(name + QStringLiteral(".png"));
        const QString type = kind == QLatin1String("ean13") ? QStringLiteral("13") : QStringLiteral("20");
        // zint takes EAN-13 without its check digit and adds it itself.
        const QString data = kind == QLatin1String("ean13") ? texts.first().left(12) : texts.first();
        QCOMPARE(test::runProgram(QStringLiteral("zint"),
                                  {QStringLiteral("-b"), type, QStringLiteral("--scale=3"),
                                   QStringLiteral("-o"), path, QStringLiteral("-d"), data}),
                 0);
    }
    // qrFile reports a failed qrencode as an empty path.
    QVERIFY(!path.isEmpty());
    const QImage image(path);
    QVERIFY(!image.isNull());

    const QList<QrDecodeUtil::Code> codes = QrDecodeUtil::decode(image);
    QStringList ours = textsOf(codes);
    QStringList peer = zbarTexts(path);
    // The counts come first, and zbarimg's before ours: if the picture is bad, the test stops
    // before judging the decoder. Equal counts also make the later codes.first() valid.
    QCOMPARE(peer.size(), texts.size());
    QCOMPARE(ours.size(), texts.size());
    // Neither reader is held to an order, so the three lists are sorted before they are compared.
    ours.sort();
    peer.sort();
    QStringList expected = texts;
    expected.sort();
    QCOMPARE(peer, expected);
    QCOMPARE(ours, expected);
    // Boxes are in the image's own pixels and must lie wholly inside it. Only the width has a
    // lower limit.
    for (const auto& c : codes) {
        QVERIFY(!c.format.isEmpty());
        QVERIFY(image.rect().contains(c.rect));
        QVERIFY(c.rect.width() > 10);
    }
    if (kind == QLatin1String("qr"))
        QCOMPARE(codes.first().format, QStringLiteral("QRCode"));
    // Both sides of the comparison are booleans, so one line covers both codes: "left code" needs
    // true on each side, "right code" false on each.
    if (kind == QLatin1String("qr2")) {
        // The left code's box lies in the left half.
        for (const auto& c : codes)
            QCOMPARE(c.rect.center().x() < image.width() / 2, c.text == QLatin1String("left code"));
    }
}

// No code is an empty list, not an error, for a null image, for one with a plain black box and for
// one of a single pixel.
void TestPinQr::decodeNothing()
{
    QVERIFY(QrDecodeUtil::decode(QImage()).isEmpty());
    QImage plain(300, 200, QImage::Format_ARGB32);
    plain.fill(Qt::white);
    QPainter p(&plain);
    p.fillRect(40, 40, 100, 60, Qt::black);
    // The painter has to be finished before the image is read by the decoder.
    p.end();
    QVERIFY(QrDecodeUtil::decode(plain).isEmpty());
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::black);
    QVERIFY(QrDecodeUtil::decode(tiny).isEmpty());
}

// Rows sit on both sides of each limit. The tooltip keeps 60 characters whole, the menu 42 and the
// toast 40. Longer text is cut below its limit, not to it: 61 becomes 58 plus the ellipsis, 43
// becomes 40 plus it, and 41 becomes 38 plus it.
void TestPinQr::tooltipAndCuts_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("tooltipLength");
    QTest::addColumn<int>("menuLength");
    QTest::addColumn<int>("toastLength");
    // Lengths with the ellipsis counted as one character.
    QTest::newRow("40") << 40 << 40 << 40 << 40;
    QTest::newRow("41") << 41 << 41 << 41 << 39;
    QTest::newRow("42") << 42 << 42 << 42 << 39;
    QTest::newRow("43") << 43 << 43 << 41 << 39;
    QTest::newRow("60") << 60 << 60 << 41 << 39;
    QTest::newRow("61") << 61 << 59 << 41 << 39;
}

void TestPinQr::tooltipAndCuts()
{
    QFETCH(int, length);
    QFETCH(int, tooltipLength);
    QFETCH(int, menuLength);
    QFETCH(int, toastLength);
    const QString text(length, QLatin1Char('a'));
    const QChar ellipsis(0x2026);
    const QString tip = QrDecodeUtil::tooltipText({{QStringLiteral("QRCode"), text, {}}});
    QCOMPARE(tip.size(), tooltipLength);
    // The ellipsis must be there exactly when the text was cut. The input is made of "a" alone, so
    // it cannot end in one by itself.
    QCOMPARE(tip.endsWith(ellipsis), tooltipLength < length);
    const QString menu = QrDecodeUtil::menuLabel(text);
    QCOMPARE(menu.size(), menuLength);
    QCOMPARE(menu.endsWith(ellipsis), menuLength < length);
    const QString toast = QrDecodeUtil::copiedExcerpt(text);
    QCOMPARE(toast.size(), toastLength);
    QCOMPARE(toast.endsWith(ellipsis), toastLength < length);

    // With several codes the tooltip is the count followed by the first code's tooltip, cut as if
    // it stood alone; the second text, "b", does not appear.
    const QString two = QrDecodeUtil::tooltipText(
        {{QStringLiteral("QRCode"), text, {}}, {QStringLiteral("QRCode"), QStringLiteral("b"), {}}});
    QCOMPARE(two, QStringLiteral("2 个码 · ") + tip);
}

void TestPinQr::openableUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::newRow("https") << "https://example.test/x?q=1" << "https://example.test/x?q=1";
    QTest::newRow("http capitals") << "HTTP://Example.TEST/" << "http://example.test/";
    QTest::newRow("WWW capitals") << "WWW.EXAMPLE.TEST" << "http://www.example.test";
    QTest::newRow("leading spaces") << "   https://example.test/" << "https://example.test/";
    QTest::newRow("plain text") << "hello world" << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << "";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("ftp") << "ftp://example.test/" << "";
    QTest::newRow("no host") << "http://" << "";
    QTest::newRow("www word") << "wwwexample" << "";
}

void TestPinQr::openableUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    const QUrl got = QrDecodeUtil::openableUrl(text);
    QCOMPARE(got.isValid() ? got.toString() : QString(), url);
}

void TestPinQr::badgeShowsCodes()
{
    const QString path = qrFile(m_dir, QStringLiteral("badge"), QStringLiteral("https://example.test/pin"));
    PinWindow* p = pin(QPixmap(path));
    // The badge appears only after the scan has ended, so qrBadge() may still be null here; the
    // null check must come before isVisible().
    QTRY_VERIFY(p->qrBadge() && p->qrBadge()->isVisible());
    QrCodeBadge* badge = p->qrBadge();
    QCOMPARE(badge->codeCount(), 1);
    QCOMPARE(badge->label(), QStringLiteral("二维码"));
    QCOMPARE(badge->toolTip(), QStringLiteral("https://example.test/pin"));
    QCOMPARE(badge->size(), badge->sizeHint());
    QCOMPARE(badge->height(), 24);
    const QRect c = p->contentRect();
    // The badge is 24 high and keeps 12 from the left and the bottom. QRect::bottom() is top +
    // height - 1, so for a content rectangle at 0,0 of height 200 the badge sits at 12, 199 - 36 =
    // 163.
    QCOMPARE(badge->pos(), QPoint(c.left() + 12, c.bottom() - 24 - 12));
    // It follows the pin's size.
    p->setZoom(2.0);
    QTRY_COMPARE(badge->pos(), QPoint(p->contentRect().left() + 12, p->contentRect().bottom() - 36));
}

void TestPinQr::badgeKeepsClearOfTheHoverReadout()
{
    const QString path = qrFile(m_dir, QStringLiteral("hover"), QStringLiteral("https://example.test/hover"));
    PinWindow* p = pin(QPixmap(path));
    QTRY_VERIFY(p->qrBadge() && p->qrBadge()->isVisible());
    QrCodeBadge* badge = p->qrBadge();
    const QPoint resting = badge->pos();
    // The event is built and sent by hand, so the test does not depend on where the real pointer
    // is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), p->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(p, &enter);
    // The read-out is drawn on the image's bottom-left, where the badge rests.
    const QRect label = p->hoverLabelRect();
    // Proves that the read-out would cover the resting place. Without this overlap the next check
    // would pass even if the badge never moved.
    QVERIFY(label.intersects(QRect(resting, badge->size())));
    QVERIFY2(!badge->geometry().intersects(label), "the badge covers the size read-out");
    // The badge may give way only upwards or downwards, and it must stay inside the picture.
    QCOMPARE(badge->x(), resting.x());
    QVERIFY(p->contentRect().contains(badge->geometry()));
}

void TestPinQr::badgeForTwoCodesAndMenu()
{
    // The texts carry the two characters that widgets interpret: "&" marks a shortcut in a menu,
    // and "<b>" would turn a tooltip into rich text.
    const QString a = qrFile(m_dir, QStringLiteral("m_a"), QStringLiteral("first & code"));
    const QString b = qrFile(m_dir, QStringLiteral("m_b"), QStringLiteral("<b>second</b>"));
    const QString both = m_dir.filePath(QStringLiteral("menu.png"));
    QCOMPARE(test::runProgram(QStringLiteral("convert"), {a, b, QStringLiteral("+append"), both}), 0);
    PinWindow* p = pin(QPixmap(both));
    QTRY_VERIFY(p->qrBadge() && p->qrBadge()->isVisible());
    QCOMPARE(p->qrBadge()->label(), QStringLiteral("2 个码"));
    const QString first = p->qrCodes().first().text;
    // The tooltip shows markup-looking code text literally.
    QCOMPARE(p->qrBadge()->toolTip(), ui::plainToolTip(QStringLiteral("2 个码 · ") + first));

    QStringList entries;
    // Queued before the click, because it has to run while the menu is open: the entries are
    // compared as soon as onQrBadgeClicked returns. Closing the menu at the end lets that call go
    // on.
    QTimer::singleShot(0, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (!menu || !menu->isVisible())
                continue;
            for (QAction* act : menu->actions())
                entries << act->text();
            // Choose the second entry.
            menu->actions().at(1)->trigger();
            menu->close();
        }
    });
    p->onQrBadgeClicked();
    // Built from the pin's own list, so the test does not depend on which code was found first. A
    // literal "&" has to be doubled for a menu: "first & code" is shown by "first && code".
    QStringList expected;
    for (const auto& c : p->qrCodes())
        expected << QString(c.text).replace(QLatin1Char('&'), QLatin1String("&&"));
    QCOMPARE(entries, expected);
    // Menu entries follow the order of qrCodes(), so the second entry copies the second code.
    // Neither text is an address, hence no call of the opener.
    QCOMPARE(QGuiApplication::clipboard()->text(), p->qrCodes().at(1).text);
    QVERIFY(m_opener.urls().isEmpty());
}

void TestPinQr::noCodesNoBadge()
{
    QImage plain(240, 160, QImage::Format_RGB32);
    plain.fill(QColor(200, 220, 240));
    PinWindow* p = pin(QPixmap::fromImage(plain));
    // The pin's background work hangs on watchers that are its children. Waiting until none is
    // left matters: before that, a missing badge would only mean that the scan had not ended.
    QTRY_COMPARE(p->findChildren<QFutureWatcherBase*>().size(), 0);
    QVERIFY(!p->qrBadge());
    QVERIFY(p->qrCodes().isEmpty());
}

void TestPinQr::settingOffScansNothing()
{
    // Has to be set before the pin is made, since the pin starts its scan by itself. Generation 0
    // means that no scan was ever begun.
    ConfigManager::instance().setPinQrBadge(false);
    const QString path = qrFile(m_dir, QStringLiteral("off"), QStringLiteral("off code"));
    PinWindow* p = pin(QPixmap(path));
    QCOMPARE(p->qrScanGeneration(), 0);
    // Once the pin's work off the GUI thread is done, nothing is on its way
    // to show a badge, and no scan began meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(p->findChildren<QFutureWatcherBase*>().size(), 0, test::eventWaitMs());
    test::deliverPosted();
    QCOMPARE(p->qrScanGeneration(), 0);
    QVERIFY(!p->qrBadge());
}

void TestPinQr::newestScanWins()
{
    // A wide image: the code's box after two turns differs from the first turn's.
    const QString code = qrFile(m_dir, QStringLiteral("turn"), QStringLiteral("turn me"));
    // The code fills the left third. With a code 200 wide the base is 600 wide, and after a half
    // turn the code spans 400 to 599, well past the middle at 300.
    QImage base(QImage(code).width() * 3, QImage(code).height(), QImage::Format_RGB32);
    base.fill(Qt::white);
    QPainter painter(&base);
    painter.drawImage(0, 0, QImage(code));
    painter.end();
    PinWindow* p = pin(QPixmap::fromImage(base));
    QTRY_VERIFY(p->qrBadge() && p->qrBadge()->isVisible());
    p->rotateClockwise();
    // A turn drops the old result at once, not when the new scan ends: the old boxes no longer fit
    // the turned picture.
    QVERIFY(!p->qrBadge()->isVisible());
    QVERIFY(p->qrCodes().isEmpty());
    // Turned again without waiting, so the scan of the first turn may still be running when the
    // next one starts.
    p->rotateClockwise();
    // One scan for the new pin and one for each of the two turns.
    QCOMPARE(p->qrScanGeneration(), 3);
    QTRY_VERIFY(p->qrBadge()->isVisible());
    // Waits for the outdated scan too, so that a late result has had its chance to replace the
    // newest one before the boxes are compared.
    QTRY_COMPARE(p->findChildren<QFutureWatcherBase*>().size(), 0);
    const QList<QrDecodeUtil::Code> expected = QrDecodeUtil::decode(p->pixmap().toImage());
    QCOMPARE(p->qrCodes().size(), 1);
    QCOMPARE(p->qrCodes().first().rect, expected.first().rect);
    // Turned twice, the code sits at the right end.
    QVERIFY(p->qrCodes().first().rect.left() > p->pixmap().width() / 2);
}

void TestPinQr::activateOpensAndCopies_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened");
    QTest::newRow("url") << "https://example.test/a" << "https://example.test/a";
    QTest::newRow("WWW") << "WWW.EXAMPLE.TEST" << "http://www.example.test";
    QTest::newRow("leading spaces") << "  https://example.test/s" << "https://example.test/s";
    QTest::newRow("text") << "just some text" << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << "";
}

// Hands a made-up code straight to activateQrCode on a plain grey pin, so neither the scan nor the
// badge takes part.
void TestPinQr::activateOpensAndCopies()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);
    QImage plain(120, 80, QImage::Format_RGB32);
    plain.fill(Qt::gray);
    PinWindow* p = pin(QPixmap::fromImage(plain));
    p->activateQrCode({QStringLiteral("QRCode"), text, {}});
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    if (opened.isEmpty()) {
        QVERIFY(m_opener.urls().isEmpty());  // nothing was started at all
    } else {
        // The opener is a process of its own that writes the log in its own time, so the log is
        // polled for up to 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.urls(), QStringList{opened}, 10000);
    }
}

// The toast says the link opened only when the opener did; otherwise it
// says what happened, in the opener's words.
void TestPinQr::activateTellsWhatTheOpenerDid_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("opened");
    QTest::newRow("opened") << "ok" << "已在浏览器打开并复制链接" << true;
    QTest::newRow("no browser")
        << "none" << "链接已复制，但没有打开：系统里没有找到能打开它的浏览器" << false;
    QTest::newRow("browser failed") << "fail" << "链接已复制，但没有打开（xdg-open: action failed）" << false;
    QTest::newRow("browser still running") << "stay" << "已在浏览器打开并复制链接" << true;
    // "missing" is no answer of the script; it makes the test hide the opener from PATH.
    QTest::newRow("no opener at all") << "missing" << "链接已复制，但没有打开（找不到 xdg-open）" << false;
}

void TestPinQr::activateTellsWhatTheOpenerDid()
{
    QFETCH(QString, opener);
    QFETCH(QString, toast);
    QFETCH(bool, opened);
    qputenv("TESSARY_TEST_OPENER", opener.toUtf8());
    // PATH is put back right after the call and before any check, since a failed check returns at
    // once and would leave the later tests without their tools. The opener therefore has to be
    // looked up during activateQrCode itself.
    const QByteArray path = qgetenv("PATH");
    if (opener == QLatin1String("missing"))
        qputenv("PATH", m_dir.filePath(QStringLiteral("nothing-here")).toUtf8());
    QImage plain(120, 80, QImage::Format_RGB32);
    plain.fill(Qt::gray);
    PinWindow* p = pin(QPixmap::fromImage(plain));
    p->activateQrCode({QStringLiteral("QRCode"), QStringLiteral("https://example.test/t"), {}});
    qputenv("PATH", path);
    auto says = [&] {
        for (const QString& t : test::toastTexts()) {
            if (t.contains(toast))
                return true;
        }
        return false;
    };
    // The limit, 40 seconds before scaling, is longer than the 20 seconds that the "stay" answer
    // keeps running.
    QTRY_VERIFY2_WITH_TIMEOUT(says(), qPrintable(test::toastTexts().join(" | ")), test::scaledMs(40000));
    const QString all = test::toastTexts().join(' ');
    // The opposite message must not show up as well: no "没有打开" after a success, no "已在浏览器打开" after
    // a failure.
    QVERIFY2(!all.contains(opened ? "没有打开" : "已在浏览器打开"), qPrintable(all));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.test/t"));
}

void TestPinQr::badgeClickActivates()
{
    const QString path = qrFile(m_dir, QStringLiteral("click"), QStringLiteral("https://example.test/click"));
    PinWindow* p = pin(QPixmap(path));
    QTRY_VERIFY(p->qrBadge() && p->qrBadge()->isVisible());
    // The spy needs an existing badge, so it is attached only after the wait above.
    QSignalSpy clicked(p->qrBadge(), &QrCodeBadge::clicked);
    // A press that leaves the badge before release clicks nothing.
    QTest::mousePress(p->qrBadge(), Qt::LeftButton, {}, QPoint(5, 5));
    // x = -20 lies outside the badge, to the left of its edge.
    QTest::mouseRelease(p->qrBadge(), Qt::LeftButton, {}, QPoint(-20, 5));
    QCOMPARE(clicked.size(), 0);
    // With a single code the click opens and copies at once; the menu of badgeForTwoCodesAndMenu
    // is for several codes.
    QTest::mouseClick(p->qrBadge(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_opener.urls(), QStringList{QStringLiteral("https://example.test/click")}, 10000);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.test/click"));
}

TESSARY_TEST_MAIN(TestPinQr)
#include "tst_pinqr.moc"
