// The about tab: the build facts and their copy, the component table (only
// what this build contains or runs, gifski probed through a stand-in on PATH),
// the acknowledgements' addresses and HTML, the update banner against the
// local release server (a newer version whose notes hold Markdown, drawn, and
// markup, shown as text; no update,
// a dead server), hidden buttons for empty project addresses, and the
// recommended-apps section with its tag flow.

#include "settings/abouttab.h"
#include "settings/settingspanel.h"

#include "core/application.h"
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "settings/licensenotices.h"
#include "settings/promo.h"
#include "shell/updateservice.h"
#include "ui/banner.h"
#include "tests/settings/settingstest.h"
#include "tests/support/apptest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tessary;

namespace {

using settingstest::named;

// Reads the label texts as they are stored, so rich text comes back with its markup. The list is
// empty when the banner isn't found, which makes a contains() check on it fail instead of
// crashing.
QStringList bannerTexts(SettingsPanel& p)
{
    QStringList texts;
    auto* banner = named<ui::Banner>(&p, QStringLiteral("about-update-banner"));
    if (!banner)
        return texts;
    for (QLabel* l : banner->findChildren<QLabel*>()) {
        if (!l->text().isEmpty())
            texts << l->text();
    }
    return texts;
}

}  // namespace

class TestSettingsAbout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A stand-in gifski first on PATH, so the probe has a version to find.
        QVERIFY(m_bin.isValid());
        QVERIFY(QFile::copy(QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/fake-gifski"),
                            m_bin.filePath(QStringLiteral("gifski"))));
        QFile::setPermissions(m_bin.filePath(QStringLiteral("gifski")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", (m_bin.path() + QLatin1Char(':') + qEnvironmentVariable("PATH")).toLocal8Bit());

        QVERIFY(test::startApplication(m_app, m_argc, m_argv));

        QVERIFY(m_files.isValid());
        m_server.setProgram(QStringLiteral("python3"));
        // The server gets the folder m_files, where updateBanner later writes its manifests.
        m_server.setArguments({QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/httpfixture.py"), m_files.path()});
        m_server.start();
        QVERIFY(m_server.waitForStarted());
        // The port is read from the server's first output line. Waiting for a whole line, not just
        // for some bytes, keeps a half-written number from being parsed.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 10000);
        // toInt() gives 0 for text that is no number, so an error message in place of the port
        // fails the next check.
        m_port = m_server.readLine().trimmed().toInt();
        QVERIFY(m_port > 0);
        UpdateService& svc = UpdateService::instance();
        svc.setLoopbackHttpAllowedForTests(true);
        svc.setTimeouts(2000, 5000, 3000);
    }

    void cleanupTestCase()
    {
        // The server runs until it is killed. Waiting for its end keeps the QProcess member from
        // being destroyed while its process still runs.
        m_server.kill();
        m_server.waitForFinished();
    }

    void buildFactsAndCopy()
    {
        const QList<AboutTab::BuildInfoRow> rows = AboutTab::buildInfoRows();
        // The number of rows may be five or six; the checks below compare against the list itself
        // and hold for both.
        QVERIFY(rows.size() == 5 || rows.size() == 6);
        QCOMPARE(rows.first().value, QCoreApplication::applicationVersion());
        SettingsPanel p;
        p.showTab(SettingsPanel::TabAbout);
        // This button is looked up by its accessible name, the second way named() tries after the
        // control id.
        named<QAbstractButton>(&p, QStringLiteral("复制全部构建信息"))->click();
        const QString copied = QGuiApplication::clipboard()->text();
        const QStringList lines = copied.split(QLatin1Char('\n'));
        // One line for each row. A newline at the end would already show here, since split() then
        // yields an extra empty piece: five rows would give six lines.
        QCOMPARE(lines.size(), rows.size());
        QVERIFY(!copied.endsWith(QLatin1Char('\n')));
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(lines.at(i), rows.at(i).label + QStringLiteral(": ") + rows.at(i).value);
    }

    void componentsAreWhatTheBuildHas()
    {
        SettingsPanel p;
        QStringList names;
        for (const AboutTab::Component& c : AboutTab::components())
            names << c.name;
        // The order counts as well as the names: the checks below take Qt at index 0, SQLite at
        // index 3 and gifski as the last.
        QCOMPARE(names, (QStringList{"Qt", "ZXing-C++", "libsecret", "SQLite", "Lucide", "Tesseract", "Leptonica",
                                     "gifski"}));
        for (const char* absent : {"qrcodegen", "tiny-AES-c", "RapidOCR"})
            QVERIFY(!names.contains(QLatin1String(absent)));
        const auto comps = AboutTab::components();
        QCOMPARE(comps.at(0).version, QString::fromLatin1(qVersion()));
        QVERIFY(!comps.at(3).version.isEmpty());  // SQLite answers its own version
        // The footer's number must follow the list: with the eight names above, %1 becomes 8.
        QCOMPARE(named<QLabel>(&p, QStringLiteral("dep-footer"))->text(),
                 QStringLiteral("共 %1 个第三方组件 · 许可证类型见上表").arg(comps.size()));
        // The probe asks the stand-in on PATH.
        auto* gifski = named<QLabel>(&p, QStringLiteral("dep-version-gifski"));
        QTRY_COMPARE_WITH_TIMEOUT(gifski->text(), QStringLiteral("1.7.1"), test::windowWaitMs());
        // The list is asked for again, because comps was taken before the page had shown the
        // probed version.
        QCOMPARE(AboutTab::components().last().sourceUrl, LicenseNotices::gifskiSourceUrl(QStringLiteral("1.7.1")));
        QCOMPARE(named<QLabel>(&p, QStringLiteral("dep-version-Lucide"))->text(), QStringLiteral("—"));
    }

    void gifskiSource_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("label");
        const QString repo = LicenseNotices::gifskiRepo();
        const QString bare = repo.mid(QStringLiteral("https://").size());
        QTest::newRow("version") << "1.34.0" << repo + "/releases/tag/1.34.0" << bare + " @ 1.34.0";
        // Without a version, the address is the repository itself and the label carries no " @ "
        // part.
        QTest::newRow("none") << "" << repo << bare;
    }
    void gifskiSource()
    {
        QFETCH(QString, version);
        QFETCH(QString, url);
        QFETCH(QString, label);
        // The data slot cuts a fixed number of characters off the front, which gives the right
        // label only if the address really starts with this scheme.
        QVERIFY(LicenseNotices::gifskiRepo().startsWith(QStringLiteral("https://")));
        QCOMPARE(LicenseNotices::gifskiSourceUrl(version), url);
        QCOMPARE(LicenseNotices::gifskiSourceLabel(version), label);
    }

    void noticeHtml()
    {
        // The arguments are the link colour, the colour of the dimmer text and the gifski version;
        // each is looked for in the result below.
        const QString html = LicenseNotices::html(QStringLiteral("#c7752c"), QStringLiteral("#777777"), QStringLiteral("1.2.3"));
        for (const char* absent : {"qrcodegen", "QR-Code-generator", "tiny-AES", "RapidOCR", "Microsoft YaHei"})
            QVERIFY2(!html.contains(QLatin1String(absent)), absent);
        for (const char* present : {"Qt 6", "ZXing-C++", "libsecret", "SQLite", "Lucide", "Tesseract", "gifski"})
            QVERIFY2(html.contains(QLatin1String(present)), present);
        QVERIFY(html.contains(LicenseNotices::gifskiSourceUrl(QStringLiteral("1.2.3"))));
        // As many uses of the link colour as there are links: a link without its inline colour
        // makes the two counts differ.
        QCOMPARE(html.count(QStringLiteral("<a ")), html.count(QStringLiteral("color:#c7752c;")));
        QVERIFY(html.contains(QStringLiteral("color:#777777;")));
        // Every licence the table names has its full text in the shipped folder.
        for (const char* file : {"LGPL-3.0.txt", "GPL-3.0.txt", "Apache-2.0.txt", "LGPL-2.1.txt", "ISC-Lucide.txt",
                                 "SQLite-public-domain.txt", "Leptonica-BSD-2-Clause.txt", "AGPL-3.0.txt"})
            QVERIFY2(QFileInfo(QStringLiteral(TESSARY_SOURCE_DIR "/settings/licenses/") + QLatin1String(file)).size() > 200,
                     file);
    }

    void emptyAddressesHideButtons()
    {
        SettingsPanel p;
        // Whether an address is set depends on the build, so the absence of a button is checked
        // only where its address is empty.
        if (promo::officialSiteUrl().isEmpty())
            QVERIFY(!named<QAbstractButton>(&p, QStringLiteral("项目主页")));
        if (promo::docsUrl().isEmpty())
            QVERIFY(!named<QAbstractButton>(&p, QStringLiteral("文档")));
        for (QAbstractButton* b : p.findChildren<QAbstractButton*>())
            QVERIFY2(!b->text().contains(QStringLiteral("官网")), qPrintable(b->text()));
        // Both buttons only announce the wish through a signal of the panel, so counting the
        // signals is enough and no other window has to open.
        QSignalSpy cheats(&p, &SettingsPanel::cheatsheetRequested);
        QSignalSpy mcp(&p, &SettingsPanel::mcpPageRequested);
        named<QAbstractButton>(&p, QStringLiteral("快捷键速查"))->click();
        named<QAbstractButton>(&p, QStringLiteral("MCP 接入"))->click();
        QCOMPARE(cheats.count(), 1);
        QCOMPARE(mcp.count(), 1);
    }

    void updateBanner_data()
    {
        QTest::addColumn<QString>("manifest");  // file name on the server, empty for a dead server
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("textPart");
        // Notes that open with their own heading need no "更新内容：" before it.
        QTest::newRow("newer with Markdown and markup") << "newer.json" << "有新版本 v99.0.0"
                                                    << "\n有什么新\n• 修好了 崩溃\n• <b>bold</b> <img src=x>";
        // The expected part stops after the space, because the time that follows changes with each
        // run.
        QTest::newRow("no update") << "same.json" << "已是最新版本" << "上次检查 今天 ";
        QTest::newRow("dead server") << "" << "检查更新失败" << "当前 v";
    }
    void updateBanner()
    {
        QFETCH(QString, manifest);
        QFETCH(QString, title);
        QFETCH(QString, textPart);
        auto write = [&](const char* name, const QByteArray& body) {
            QFile f(m_files.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(body);
        };
        // The doubled backslash leaves \n in the file as a JSON escape, which the parser turns
        // into the line breaks that separate the heading from the list.
        write("newer.json", "{\"version\":\"99.0.0\",\"notes\":\"## 有什么新\\n- **修好了** 崩溃\\n  <b>bold</b> <img src=x>  \","
                            "\"download_url\":\"https://example.org/x.bin\"}");
        // Built from the running version, so the row still means "no update" after the version is
        // raised.
        write("same.json", QByteArray("{\"version\":\"") + QCoreApplication::applicationVersion().toUtf8() + "\"}");
        UpdateService& svc = UpdateService::instance();
        // The service is a singleton that outlives each row. A row that failed midway never
        // reaches the reset at its end, so the phase is set back here too.
        svc.setPhase(UpdateService::Idle, -1);
        // The dead server is port 1 on this machine, where a connection is expected to be refused
        // at once.
        svc.setManifestUrlForTests(manifest.isEmpty() ? QStringLiteral("http://127.0.0.1:1/update.json")
                                                      : QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(manifest));
        SettingsPanel p;
        QSignalSpy phases(&svc, &UpdateService::phaseChanged);
        named<QAbstractButton>(&p, QStringLiteral("检查更新"))->click();
        // Read before the event loop runs again, so the banner has to change within the click
        // itself and not only when an answer arrives.
        QVERIFY(bannerTexts(p).contains(QStringLiteral("正在检查更新")));
        // Success and failure both leave the Checking phase, so this wait serves all three rows.
        QTRY_VERIFY_WITH_TIMEOUT(svc.phase() != UpdateService::Checking, 10000);
        // What the banner shows, rich text read as a person sees it.
        QStringList texts;
        auto* banner = named<ui::Banner>(&p, QStringLiteral("about-update-banner"));
        for (QLabel* l : banner->findChildren<QLabel*>()) {
            if (l->text().isEmpty())
                continue;
            // A text document turns rich text into what is seen: tags vanish, while an escaped
            // "&lt;b&gt;" comes out as the characters <b>. That is how the expected text can
            // contain tags as plain characters.
            QTextDocument shown;
            if (l->textFormat() == Qt::PlainText)
                shown.setPlainText(l->text());
            else
                shown.setHtml(l->text());
            texts << shown.toPlainText();
            // The notes' Markdown is drawn, their markup never: no tag of
            // the manifest becomes one in the label.
            if (l->textFormat() != Qt::PlainText)
                QVERIFY2(!l->text().contains(QStringLiteral("<img")) && !l->text().contains(QStringLiteral("**")),
                         qPrintable(l->text()));
        }
        // The title must be a label's whole text, while textPart may be any piece of one.
        QVERIFY2(texts.contains(title), qPrintable(texts.join(QStringLiteral(" | "))));
        bool found = false;
        for (const QString& t : texts)
            found = found || t.contains(textPart);
        QVERIFY2(found, qPrintable(texts.join(QStringLiteral(" | "))));
        svc.setPhase(UpdateService::Idle, -1);
    }

    void promoEntries()
    {
        const QList<promo::PromoInfo> apps = promo::promoApps();
        QStringList names;
        for (const promo::PromoInfo& a : apps)
            names << a.name;
        QCOMPARE(names, (QStringList{"Tesseract OCR", "gifski"}));
        SettingsPanel p;
        QVERIFY(named<QWidget>(&p, QStringLiteral("promo-book")));
        QVERIFY(named<QWidget>(&p, QStringLiteral("promo-terminal")));
        // A key with neither an image nor a glyph draws an empty, transparent icon.
        const QImage blank = promo::drawPromoIcon(QStringLiteral("nothing"), Qt::red, 24).toImage();
        QVERIFY(blank.pixelColor(blank.width() / 2, blank.height() / 2).alpha() == 0);
        const QImage zap = promo::drawPromoIcon(QStringLiteral("zap"), Qt::red, 24).toImage();
        bool painted = false;
        // Both loops stop at the first pixel that isn't fully transparent.
        for (int y = 0; y < zap.height() && !painted; ++y)
            for (int x = 0; x < zap.width() && !painted; ++x)
                painted = zap.pixelColor(x, y).alpha() > 0;
        QVERIFY(painted);
    }

    void tagFlow_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("one row") << QList<int>{40, 40, 40} << QList<int>{0, 0, 0};
        // Two tags of 150 share row 0 and the third moves to row 1, so a row holds 300 plus the
        // gap but not 450.
        QTest::newRow("wraps") << QList<int>{150, 150, 150} << QList<int>{0, 0, 1};
        // A first tag of 500 stays in row 0 instead of leaving that row empty, and the next one
        // starts row 1.
        QTest::newRow("wide first") << QList<int>{500, 20} << QList<int>{0, 1};
    }
    void tagFlow()
    {
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, rows);
        const auto cells = promo::PromoDetailDialog::tagCells(widths);
        QCOMPARE(cells.size(), rows.size());
        // The first member of a cell is its row.
        for (int i = 0; i < cells.size(); ++i)
            QCOMPARE(cells.at(i).first, rows.at(i));
    }

private:
    // QApplication keeps references to argc and argv, so both must live as long as the
    // application. Declared before m_app, they are destroyed after it.
    int m_argc = 1;
    char* m_argv[2] = {const_cast<char*>("tst_settingsabout"), nullptr};
    std::unique_ptr<Application> m_app;
    QTemporaryDir m_bin;
    QTemporaryDir m_files;
    QProcess m_server;
    int m_port = 0;
};

TESSARY_TEST_MAIN_NOAPP(TestSettingsAbout)
#include "tst_settingsabout.moc"
