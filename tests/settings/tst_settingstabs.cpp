// The capture and output, AI and privacy tabs of the settings page: load and
// apply with their conversions (read back from config.ini), the name preview
// and flow summary, the save-folder check, the S3 link preview, the upload
// secret's mask, the recording and OCR cards on this platform, the history
// and audit statistics on a temporary history.db, the data sizes, the arming
// default and the mirrored update switch.

#include "settings/capturecards.h"
#include "settings/privacytab.h"
#include "settings/settingspanel.h"

#include "core/application.h"
#include "core/configmanager.h"
#include "core/nametemplate.h"
#include "history/storageservice.h"
#include "ocr/localocrengine.h"
#include "ocr/ocrengineinstaller.h"
#include "recording/mediaplatform.h"
#include "recording/recordpanel.h"
#include "settings/settingsdata.h"
#include "ui/pill.h"
#include "ui/switch.h"
#include "tests/ocr/ocrtestenv.h"
#include "tests/settings/settingstest.h"
#include "tests/support/apptest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace tessary;

namespace {

using settingstest::clearShots;
using settingstest::db;
using settingstest::fileValue;
using settingstest::named;
using settingstest::page;

// Reads the settings file as raw text instead of key by key, so one search covers whatever key a
// value might have landed under. A file that cannot be opened gives an empty string.
QString fileText()
{
    QFile f(ConfigManager::instance().filePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// n rows, the first `favourites` of them starred, in one statement.
void addShots(int n, int favourites)
{
    // Rows are numbered 1 to n by the recursive query and a row is starred while its number is at
    // most `favourites`, so addShots(35, 5) stars rows 1 to 5 and leaves 30 plain. n must be at
    // least 1, because the seed row of the query is inserted whatever n is. QVERIFY in a helper
    // returns from the helper alone; the calling test is marked failed but runs on.
    QSqlQuery q(db());
    QVERIFY(q.prepare(QStringLiteral(
        "WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < ?) "
        "INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, created_at, pinned) "
        "SELECT 'fixture-' || ? || '-' || i || '.png', '', 10, 10, 100, 'png', '', ?, "
        "CASE WHEN i <= ? THEN 1 ELSE 0 END FROM seq")));
    // Positional values, bound in the order the question marks appear in the statement: row count,
    // name tag, creation time, number of starred rows.
    q.addBindValue(n);
    // Time plus a random number makes the names of one call differ from those of another; within a
    // call the row number tells them apart.
    q.addBindValue(QString::number(QDateTime::currentMSecsSinceEpoch()) + QString::number(QRandomGenerator::global()->generate()));
    q.addBindValue(QDateTime::currentDateTime());
    q.addBindValue(favourites);
    QVERIFY2(q.exec(), qPrintable(q.lastQuery()));
}

// Black text on white, large enough for the engine to read.
QPixmap textPicture(const QString& text)
{
    // A new QImage holds undefined pixels, so the white fill has to come before any drawing.
    QImage img(420, 90, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(img.rect(), Qt::AlignCenter, text);
    // Finishes painting before the image is converted, since the painter object itself lives on
    // until the function returns.
    painter.end();
    return QPixmap::fromImage(img);
}

void addAudit(int daysAgo, bool thumb)
{
    // Inserts one audit row straight into the table, dated `daysAgo` days before now. No change
    // signal is raised here, so a test that wants the page to show the row has to call
    // refreshAuditStat() itself.
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO mcp_audit(source, tool, params, result, verdict, created_at, thumb) "
                             "VALUES('test', 'screenshot', '', '', 'ok', ?, ?)"));
    q.addBindValue(QDateTime::currentDateTime().addDays(-daysAgo));
    // Without a thumbnail a null byte array is bound; the statistic counts such a row as one that
    // stored no image.
    q.addBindValue(thumb ? QByteArray("png") : QByteArray());
    QVERIFY(q.exec());
}

int auditRows()
{
    // A failed query gives -1, which no expected row count can equal, so the comparison in the
    // test fails instead of passing by accident.
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM mcp_audit")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. All tests share one application, one settings
// store and one database, so a test sets the stored values it depends on before it calls page(),
// and most put shared values back when they are done.
class TestSettingsTabs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test runs this slot before the others and runs none of them if it fails, so the tests
        // can rely on m_app being there.
        QVERIFY(test::startApplication(m_app, m_argc, m_argv));
    }

    // Runs after the last test, while m_app still exists: widgets must be gone before their
    // application is destroyed, and m_app goes with this object.
    void cleanupTestCase() { settingstest::dropPage(); }

    // Capture tab -----------------------------------------------------------

    // A control that cannot show the stored value (no such item, out of its
    // range) shows its nearest choice, and an Apply the user did not touch it
    // for leaves the stored value as it was.
    void untouchedControlsKeepStored_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("format jpg upper") << "capture/defaultFormat" << "JPG";
        QTest::newRow("format unknown") << "capture/defaultFormat" << "webp";
        QTest::newRow("anchor case") << "capture/watermarkAnchor" << "bottomleft";
        QTest::newRow("anchor unknown") << "capture/watermarkAnchor" << "Nowhere";
        // The recording card offers just gif and none here, as recordingCardOnThisPlatform checks,
        // so mp4 and both are stored values without an item to show them.
        QTest::newRow("recording mp4") << "recording/format" << "mp4";
        QTest::newRow("recording audio both") << "recording/audio" << "both";
        QTest::newRow("gain unknown") << "recording/gain" << "loud";
        QTest::newRow("ocr engine unknown") << "ocr/engine" << "cloud";
        QTest::newRow("arming custom") << "ai/mcpAutomationArmDefaultSecs" << "45";
    }
    void untouchedControlsKeepStored()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        ConfigManager& c = ConfigManager::instance();
        // Count doubles as "not found": a row whose key name matches no entry stops at the QVERIFY
        // below instead of writing to a wrong key.
        ConfigManager::Key row = ConfigManager::Key::Count;
        for (int i = 0; i < ConfigManager::keyCount(); ++i) {
            if (ConfigManager::keyName(ConfigManager::Key(i)) == key)
                row = ConfigManager::Key(i);
        }
        QVERIFY(row != ConfigManager::Key::Count);
        const QVariant original = c.valueOf(row);
        c.setValueOf(row, stored);
        // The comparison after the Apply is made with what the file held, not with the text of the
        // row, so a conversion on storing cannot be mistaken for a change made by the page.
        const QVariant before = fileValue(key);
        SettingsPanel& p = page();
        // Gives the Apply a real change to write that has nothing to do with the key under test.
        named<ui::Switch>(&p, QStringLiteral("ai-responses"))->toggle();
        p.onApplyClicked();
        QCOMPARE(fileValue(key), before);
        // The next rows and tests use the same store, so both the tested key and the toggled
        // switch go back.
        c.setValueOf(row, original);
        c.setAiUseResponsesApi(false);
    }

    // What another screen stores while the page is open survives an Apply
    // made for something else, and shows when the page is shown again;
    // what the user edited and did not apply stays as edited.
    void otherScreensChangesSurvive()
    {
        ConfigManager& c = ConfigManager::instance();
        c.setMcpAutomationArmDefaultSecs(300);
        // A value the audio box has no item for; it has to come through the Apply below unchanged
        // although that box shows something else.
        c.setRecordingAudio(QStringLiteral("both"));
        c.setPinRestoreLimit(8);
        c.setAiUseResponsesApi(false);
        SettingsPanel& p = page();
        auto* arm = named<QComboBox>(&p, QStringLiteral("mcp-arm-default-secs"));
        auto* limit = named<QSpinBox>(&p, QStringLiteral("pin-restore-limit"));
        QCOMPARE(arm->currentData().toInt(), 300);
        p.show();
        QVERIFY(test::waitExposed(&p));
        limit->setValue(42);  // edited, not applied
        p.hide();
        // Both stored values change while the page is hidden. The arming box was not edited, so
        // 1800 must survive the Apply; the pin limit was edited to 42, so the edit must win over
        // the 9 stored here.
        c.setMcpAutomationArmDefaultSecs(1800);  // the MCP page
        c.setPinRestoreLimit(9);
        named<ui::Switch>(&p, QStringLiteral("ai-responses"))->setChecked(true);
        p.onApplyClicked();
        QCOMPARE(fileValue("ai/mcpAutomationArmDefaultSecs").toInt(), 1800);
        QCOMPARE(fileValue("recording/audio").toString(), QStringLiteral("both"));
        QCOMPARE(fileValue("ai/useResponsesApi").toBool(), true);
        QCOMPARE(fileValue("pin/restoreLimit").toInt(), 42);
        // Second round: the store moves again and the limit is edited to 30 before the page is
        // shown. Showing it must refresh the untouched arming box to 900 and leave the edited
        // limit at 30, not 8.
        c.setMcpAutomationArmDefaultSecs(900);
        c.setPinRestoreLimit(8);
        limit->setValue(30);
        p.show();
        QVERIFY(test::waitExposed(&p));
        QCOMPARE(arm->currentData().toInt(), 900);
        QCOMPARE(limit->value(), 30);
        // This switch was applied earlier and not edited since, so the refill must show the stored
        // true.
        QVERIFY(named<ui::Switch>(&p, QStringLiteral("ai-responses"))->isChecked());
        // The page, refilled, still writes the edit and then agrees again.
        p.onApplyClicked();
        QCOMPARE(fileValue("pin/restoreLimit").toInt(), 30);
        QCOMPARE(fileValue("ai/mcpAutomationArmDefaultSecs").toInt(), 900);
        // The first item stands for 60 seconds. Picking it after the refill shows that a refreshed
        // box still notices a user's edit and writes it.
        arm->setCurrentIndex(0);
        p.onApplyClicked();
        QCOMPARE(fileValue("ai/mcpAutomationArmDefaultSecs").toInt(), 60);
        c.setMcpAutomationArmDefaultSecs(300);
        c.setPinRestoreLimit(8);
        c.setAiUseResponsesApi(false);
    }

    void captureControlsRoundTrip()
    {
        {
            SettingsPanel& p = page();
            // The surrounding spaces are there to be trimmed: the file must hold shot_%seq%. The
            // watermark text below is the opposite case, and its spaces must be kept.
            named<QLineEdit>(&p, QStringLiteral("capture-name-template"))->setText(QStringLiteral("  shot_%seq%  "));
            named<QSlider>(&p, QStringLiteral("capture-jpg-quality"))->setValue(77);
            named<ui::Switch>(&p, QStringLiteral("watermark-enabled"))->setChecked(true);
            named<QLineEdit>(&p, QStringLiteral("watermark-text"))->setText(QStringLiteral(" mark "));
            // Index 4 is the centre; the file stores the anchor by name, not by index, as the
            // check for "Center" shows.
            named<QComboBox>(&p, QStringLiteral("watermark-anchor"))->setCurrentIndex(4);
            named<ui::Switch>(&p, QStringLiteral("capture-copy-after"))->setChecked(false);
            named<ui::Switch>(&p, QStringLiteral("capture-hide-pins"))->setChecked(true);
            named<ui::Switch>(&p, QStringLiteral("ocr-autocopy"))->setChecked(false);
            QVERIFY(p.writeToConfig());
        }
        QCOMPARE(fileValue("capture/nameTemplate").toString(), QStringLiteral("shot_%seq%"));
        QCOMPARE(fileValue("capture/jpgQuality").toInt(), 77);
        QCOMPARE(fileValue("capture/watermarkEnabled").toBool(), true);
        QCOMPARE(fileValue("capture/watermarkText").toString(), QStringLiteral(" mark "));
        QCOMPARE(fileValue("capture/watermarkAnchor").toString(), QStringLiteral("Center"));
        QCOMPARE(fileValue("capture/copyAfter").toBool(), false);
        QCOMPARE(fileValue("capture/hidePinsBeforeCapture").toBool(), true);
        QCOMPARE(fileValue("ocr/autoCopy").toBool(), false);
        // Asks for the page again after the write, so these values have to come back from the
        // store and not from the edits above.
        SettingsPanel& again = page();
        QCOMPARE(named<QSlider>(&again, QStringLiteral("capture-jpg-quality"))->value(), 77);
        // The text field can be edited because the watermark was stored as on; with it off the
        // watermark controls are disabled, which the next test checks on the colour button.
        QVERIFY(named<QLineEdit>(&again, QStringLiteral("watermark-text"))->isEnabled());
        QCOMPARE(named<QComboBox>(&again, QStringLiteral("watermark-anchor"))->currentIndex(), 4);
        // The next test expects a disabled colour button and does not turn the watermark off
        // itself, so this reset must stay.
        ConfigManager::instance().setWatermarkEnabled(false);
        ConfigManager::instance().setCopyAfterCapture(true);
    }

    void watermarkColourDropsAlpha()
    {
        SettingsPanel& p = page();
        ConfigManager::instance().setWatermarkColor(QColor(QStringLiteral("#336699")));
        // The colour is changed after page() was called, so it is loaded explicitly.
        p.loadFromConfig();
        // The button's name contains the colour, so finding it under this name already proves that
        // the load took the new value.
        auto* button = named<QPushButton>(&p, QStringLiteral("水印颜色 #336699"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("#336699"));
        QVERIFY(!button->isEnabled());  // watermark off
        QVERIFY(p.writeToConfig());
        // Six hex digits are expected, with no alpha pair in front. Lower-casing both sides leaves
        // the letter case of the stored text open.
        QCOMPARE(fileValue("capture/watermarkColor").toString().toLower(), QStringLiteral("#336699"));
    }

    void namePreview_data()
    {
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        // The format column is the index in the format control: 0 gives .png, 1 gives .jpg and 2
        // gives .bmp. In the preview %seq% counts as 1, and %app% is replaced by nothing, which
        // turns x%app%y into xy.
        QTest::newRow("seq is one") << "a_%seq%" << 0 << "→ a_1.png";
        QTest::newRow("jpg") << "fixed" << 1 << "→ fixed.jpg";
        QTest::newRow("app empty") << "x%app%y" << 2 << "→ xy.bmp";
    }
    void namePreview()
    {
        QFETCH(QString, tmpl);
        QFETCH(int, format);
        QFETCH(QString, expected);
        SettingsPanel& p = page();
        // The format is set before the template, so the text read below reflects both whichever of
        // them triggers the refresh last.
        named<ui::Segment>(&p, QStringLiteral("capture-format"))->setCurrentIndex(format);
        named<QLineEdit>(&p, QStringLiteral("capture-name-template"))->setText(tmpl);
        QCOMPARE(named<QLabel>(&p, QStringLiteral("capture-name-preview"))->text(), expected);
    }

    void emptyTemplateShowsDefault()
    {
        SettingsPanel& p = page();
        // Spaces alone count as an empty template, so the preview falls back to the default name
        // and says so.
        named<QLineEdit>(&p, QStringLiteral("capture-name-template"))->setText(QStringLiteral("   "));
        const QString text = named<QLabel>(&p, QStringLiteral("capture-name-preview"))->text();
        // Just the two ends are compared; the middle of the default name is left open.
        QVERIFY2(text.startsWith(QStringLiteral("→ Tessary_Region_")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(".png（默认）")), qPrintable(text));
    }

    void flowSummary_data()
    {
        QTest::addColumn<bool>("watermark");
        QTest::addColumn<QString>("watermarkText");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("expected");
        // Framing and adding to the history appear in each row; the steps between them appear when
        // switched on, in the order watermark, copy, save.
        QTest::newRow("nothing") << false << "" << false << false << false << "按下截图热键后依次：框选、进历史";
        // A watermark that is switched on but has a text of spaces draws nothing, so the summary
        // must not list it.
        QTest::newRow("spaces watermark")
            << true << "   " << true << false << false << "按下截图热键后依次：框选、复制到剪贴板、进历史";
        QTest::newRow("watermark and save")
            << true << "m" << false << true << false << "按下截图热键后依次：框选、加水印、存成 n_1.jpg、进历史";
        // Upload is not a step of the sequence: it adds a second line saying that the user has to
        // click for it.
        QTest::newRow("upload line") << false << "" << false << false << true
                                     << "按下截图热键后依次：框选、进历史\n另外：浮条上会多一个云图标，点它才上传（不会自动传）。";
    }
    void flowSummary()
    {
        QFETCH(bool, watermark);
        QFETCH(QString, watermarkText);
        QFETCH(bool, copy);
        QFETCH(bool, save);
        QFETCH(bool, upload);
        QFETCH(QString, expected);
        SettingsPanel& p = page();
        // Fixes the format to jpg and the template to n_%seq%, from which the save step makes
        // n_1.jpg. Setting them here keeps the expected text independent of stored values.
        named<ui::Segment>(&p, QStringLiteral("capture-format"))->setCurrentIndex(1);
        named<QLineEdit>(&p, QStringLiteral("capture-name-template"))->setText(QStringLiteral("n_%seq%"));
        named<ui::Switch>(&p, QStringLiteral("watermark-enabled"))->setChecked(watermark);
        named<QLineEdit>(&p, QStringLiteral("watermark-text"))->setText(watermarkText);
        named<ui::Switch>(&p, QStringLiteral("capture-copy-after"))->setChecked(copy);
        named<ui::Switch>(&p, QStringLiteral("capture-save-after"))->setChecked(save);
        auto* s3 = named<QCheckBox>(&p, QStringLiteral("s3-enabled"));
        // The checkbox also shows and hides the S3 form, so the form's state is checked together
        // with the summary.
        s3->setChecked(upload);
        // The form itself is shown or hidden; its tab page may be off screen.
        QCOMPARE(named<QLineEdit>(&p, QStringLiteral("s3-endpoint"))->parentWidget()->isHidden(), !upload);
        QCOMPARE(named<QLabel>(&p, QStringLiteral("capture-flow-summary"))->text(), expected);
    }

    void saveDir_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        // An empty path is valid and stored as empty. An accepted path loses its trailing slash,
        // and ~ or ~/ becomes the home folder. In the refused rows `stored` is the folder set
        // before the typing, since a refusal must leave it alone.
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("absolute") << "/tmp/shots/" << true << "/tmp/shots";
        QTest::newRow("tilde") << "~/Bilder/x" << true << QDir::homePath() + "/Bilder/x";
        QTest::newRow("tilde only") << "~" << true << QDir::homePath();
        QTest::newRow("relative") << "shots" << false << "/keep/this";
        // Only a bare ~ or one followed by a slash is expanded; ~other names another user's home
        // and is refused like a relative path.
        QTest::newRow("tilde user") << "~other/x" << false << "/keep/this";
        QTest::newRow("dot") << "./x" << false << "/keep/this";
    }
    void saveDir()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        // A recognisable earlier value, so that a refused entry can be told from one that cleared
        // the setting.
        ConfigManager::instance().setDefaultDir(QStringLiteral("/keep/this"));
        SettingsPanel& p = page();
        QSignalSpy closed(&p, &SettingsPanel::closeRequested);
        named<QLineEdit>(&p, QStringLiteral("capture-save-dir"))->setText(typed);
        p.onOkClicked();
        QCOMPARE(fileValue("capture/defaultDir").toString(), stored);
        // OK closes the page once when the path is accepted; after a refusal it must stay open so
        // that the user can correct the entry.
        QCOMPARE(closed.count(), accepted ? 1 : 0);
        ConfigManager::instance().setDefaultDir(QString());
    }

    void s3Preview_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("pathStyle");
        QTest::addColumn<bool>("https");
        QTest::addColumn<QString>("expected");
        const QString name = QStringLiteral("Tessary_2026-08-21.png");
        // Virtual-host style puts the bucket in front of the host name, path style puts it first
        // in the path. The prefix follows, with its own outer slashes dropped, so shots and
        // /shots/ both give one slash on each side.
        QTest::newRow("virtual host") << "s3.example.com" << "b" << "shots" << "" << false << true
                                      << "链接会长这样：https://b.s3.example.com/shots/" + name;
        QTest::newRow("path style http") << "minio:9000" << "b" << "/shots/" << "" << true << false
                                         << "链接会长这样：http://minio:9000/b/shots/" + name;
        QTest::newRow("no prefix") << "s3.example.com" << "b" << "" << "" << true << true
                                   << "链接会长这样：https://s3.example.com/b/" + name;
        // As botocore's presigned URL without its query encodes the key.
        QTest::newRow("space and CJK in prefix")
            << "s3.example.com" << "b" << "my shots/截图" << "" << true << true
            << "链接会长这样：https://s3.example.com/b/my%20shots/%E6%88%AA%E5%9B%BE/" + name;
        // A public base replaces scheme, host and bucket alike; its trailing slash must not be
        // doubled before the prefix.
        QTest::newRow("public base") << "s3.example.com" << "b" << "p" << "https://cdn.example.com/" << false << true
                                     << "链接会长这样：https://cdn.example.com/p/" + name;
        // The hint wins even though a public base is given, because without a bucket there is
        // nothing to upload to.
        QTest::newRow("bucket missing") << "s3.example.com" << "" << "" << "https://cdn.example.com" << false << true
                                        << "填完 Endpoint 和 Bucket 后这里会显示链接预览";
    }
    void s3Preview()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, bucket);
        QFETCH(QString, prefix);
        QFETCH(QString, base);
        QFETCH(bool, pathStyle);
        QFETCH(bool, https);
        QFETCH(QString, expected);
        SettingsPanel& p = page();
        // The added leading space must be trimmed: none of the expected links contains it.
        named<QLineEdit>(&p, QStringLiteral("s3-endpoint"))->setText(QStringLiteral(" ") + endpoint);
        named<QLineEdit>(&p, QStringLiteral("s3-bucket"))->setText(bucket);
        named<QLineEdit>(&p, QStringLiteral("s3-prefix"))->setText(prefix);
        named<QLineEdit>(&p, QStringLiteral("s3-public-base-url"))->setText(base);
        named<QCheckBox>(&p, QStringLiteral("s3-path-style"))->setChecked(pathStyle);
        named<QCheckBox>(&p, QStringLiteral("s3-use-https"))->setChecked(https);
        QCOMPARE(named<QLabel>(&p, QStringLiteral("s3-preview"))->text(), expected);
    }

    void uploadSecret()
    {
        ConfigManager& c = ConfigManager::instance();
        // Starts with no stored secret, which is why the field below has to be empty and not
        // masked.
        c.setS3SecretKey(QString());
        // A distinctive text that turns up in a file only if the secret was written there in
        // clear.
        const QString marker = QStringLiteral("MarkerSecret-7f3a");
        const QString mask = UploadCard::secretMask();
        // Eight bullet characters, whatever the length of the secret, so the mask does not give
        // the length away.
        QCOMPARE(mask, QString(8, QChar(0x2022)));
        {
            SettingsPanel& p = page();
            auto* field = named<QLineEdit>(&p, QStringLiteral("s3-secret-key"));
            QVERIFY(field->text().isEmpty());
            field->setText(marker);
            QVERIFY(p.writeToConfig());
            QCOMPARE(field->text(), mask);  // the typed secret does not stay in the field
        }
        QCOMPARE(c.s3SecretKey(), marker);
        // The settings file is searched as a whole, so the secret cannot hide under an unexpected
        // key either.
        QVERIFY(!fileText().contains(marker));
        // Nowhere in the data folder in clear: not in a log, not in a secrets file.
        QDirIterator files(Application::dataPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            // A file that cannot be read fails the test, since skipping it would leave its
            // contents unchecked.
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains(marker.toUtf8()), qPrintable(f.fileName()));
        }
        // Shows that the secret did go to a file of its own in the searched folder, so the search
        // above had something real to look at.
        QVERIFY(QFileInfo::exists(Application::dataPath() + QStringLiteral("/upload-secrets.ini")));
        {
            // Untouched mask: the secret stays.
            SettingsPanel& p = page();
            // A stored secret is shown as the mask and never as itself; writing the page with the
            // mask still in place must not replace the secret by eight bullets.
            QCOMPARE(named<QLineEdit>(&p, QStringLiteral("s3-secret-key"))->text(), mask);
            QVERIFY(p.writeToConfig());
            QCOMPARE(c.s3SecretKey(), marker);
        }
        {
            // Emptied: the secret goes.
            SettingsPanel& p = page();
            named<QLineEdit>(&p, QStringLiteral("s3-secret-key"))->clear();
            QVERIFY(p.writeToConfig());
            QVERIFY(c.s3SecretKey().isEmpty());
            // The mask itself can never become the secret.
            named<QLineEdit>(&p, QStringLiteral("s3-secret-key"))->setText(mask);
            QVERIFY(p.writeToConfig());
            QVERIFY(c.s3SecretKey().isEmpty());
        }
    }

    void recordingCardOnThisPlatform()
    {
        // Here the card must offer silent GIF recording and nothing else: one format, one audio
        // choice and no text about an audio device.
        SettingsPanel& p = page();
        auto* format = named<QComboBox>(&p, QStringLiteral("rec-format"));
        auto* audio = named<QComboBox>(&p, QStringLiteral("rec-audio"));
        QCOMPARE(format->count(), 1);
        QCOMPARE(format->itemData(0).toString(), QStringLiteral("gif"));
        QCOMPARE(audio->count(), 1);
        QCOMPARE(audio->itemData(0).toString(), QStringLiteral("none"));
        QVERIFY(named<QLabel>(&p, QStringLiteral("rec-audio-device"))->text().isEmpty());
        auto* width = named<QSpinBox>(&p, QStringLiteral("rec-gif-width"));
        // Zero means no limit and is shown as words instead of a number.
        width->setValue(0);
        QCOMPARE(width->text(), QStringLiteral("不限制（保留原画质）"));
        // A step up from zero lands on 160, the smallest real width, and not on 1.
        width->stepUp();
        QCOMPARE(width->value(), 160);
        // A number beyond the range is cut to the maximum, 7680.
        width->setValue(99999);
        QCOMPARE(width->value(), 7680);
    }

    // The recorder sees no clicks or keys here: the card promises no rings
    // or key labels (both boxes off and disabled, each saying why, no warning
    // about what they would draw), and an Apply keeps the stored choices.
    void recordingEffectsOffHere()
    {
        if (inputEffectsSupported())
            QSKIP("this build draws click rings and key labels");
        ConfigManager& c = ConfigManager::instance();
        // Both choices are stored as on while the boxes must show off. If the page wrote what the
        // boxes show, the file would read false at the end of this test.
        c.setRecordingShowClicks(true);
        c.setRecordingShowKeys(true);
        SettingsPanel& p = page();
        p.loadFromConfig();
        const QList<QLabel*> labels = p.findChildren<QLabel*>();
        // True if some label on the page has exactly this text. It searches the list collected
        // above, so the list must be taken after the load.
        const auto shows = [&](const QString& text) {
            return std::any_of(labels.begin(), labels.end(), [&](const QLabel* l) { return l->text() == text; });
        };
        for (const auto& [name, why] : {std::pair{"rec-show-clicks", RecordPanel::clicksUnavailableText()},
                                        std::pair{"rec-show-keys", RecordPanel::keysUnavailableText()}}) {
            auto* box = named<QCheckBox>(&p, QString::fromLatin1(name));
            // The box's name is passed as the message, because a failure inside the loop would
            // otherwise not say which of the two it was.
            QVERIFY2(box && !box->isEnabled() && !box->isChecked(), name);
            QVERIFY2(shows(why), name);
        }
        // No label may contain the phrase about drawing into the finished recording, which would
        // promise something this platform does not do.
        QVERIFY(std::none_of(labels.begin(), labels.end(),
                             [](const QLabel* l) { return l->text().contains(QStringLiteral("画进成片")); }));
        QVERIFY(p.writeToConfig());
        QCOMPARE(fileValue("recording/showClicks").toBool(), true);
        QCOMPARE(fileValue("recording/showKeys").toBool(), true);
    }

    void ocrRowsIdle()
    {
        SettingsPanel& p = page();
        auto* status = named<QLabel>(&p, QStringLiteral("ocr-engine-status"));
        auto* download = named<QPushButton>(&p, QStringLiteral("ocr-engine-download"));
        auto* uninstall = named<QPushButton>(&p, QStringLiteral("ocr-engine-uninstall"));
        QVERIFY(status && download && uninstall);
        // The test accepts a machine with or without a downloaded engine: the uninstall button and
        // the caption of the download button must agree with what the installer reports.
        const bool installed = OcrEngineInstaller::isInstalled();
        QCOMPARE(!uninstall->isHidden(), installed);
        QCOMPARE(download->text(), installed ? QStringLiteral("重新下载") : QStringLiteral("下载引擎"));
        QVERIFY(status->text().contains(QStringLiteral("Tesseract")));
        QVERIFY(!status->text().contains(QStringLiteral("RapidOCR")));
        // Reads as "a size in MB may be mentioned only if the engine is installed".
        QVERIFY(!status->text().contains(QStringLiteral("MB")) || installed);
    }

    // The card asks whether the engine the program would start is there: the
    // one built beside the program counts, and needs no download.
    void ocrCardSeesTheBuiltEngine()
    {
        test::OcrAppDir appDir;
        // A missing engine binary fails the test and prints the expected path, instead of skipping
        // silently.
        QVERIFY2(QFileInfo::exists(test::realEngine()), qPrintable(test::realEngine()));
        QVERIFY(!appDir.placeRealEngine().isEmpty());
        // The engine object is shared by the whole program, so it is told to look again after the
        // file has been put in place and before the page asks it. The same is done after the file
        // is removed.
        LocalOcrEngine::instance().refresh();
        {
            SettingsPanel& p = page();
            const QString status = named<QLabel>(&p, QStringLiteral("ocr-engine-status"))->text();
            QVERIFY2(status.startsWith(QStringLiteral("可用")) && status.contains(QStringLiteral("tessary-ocr")),
                     qPrintable(status));
            // Hidden by the card itself, not only by the tab page being another.
            QVERIFY(named<QPushButton>(&p, QStringLiteral("ocr-engine-download"))->isHidden());
            QVERIFY(named<QPushButton>(&p, QStringLiteral("ocr-engine-uninstall"))->isHidden());
            // And that engine reads text.
            QString read;
            // The answer arrives later through one of two callbacks. Both fill `read`, so an error
            // ends the wait as well and its text appears in the failure message instead of a bare
            // timeout.
            LocalOcrEngine::instance().recognize(
                textPicture(QStringLiteral("Settings 2048")), [&read](const QString& text, const auto&) { read = text; },
                [&read](const QString& error) { read = QStringLiteral("error: ") + error; });
            QTRY_VERIFY_WITH_TIMEOUT(!read.isEmpty(), test::engineWaitMs());
            // Just the number is looked for, which leaves room for small misreadings in the word.
            QVERIFY2(read.contains(QStringLiteral("2048")), qPrintable(read));
            // The engine is stopped before its program file is deleted below.
            LocalOcrEngine::instance().shutdown();
        }
        QFile::remove(appDir.path() + QStringLiteral("/tessary-ocr"));
        LocalOcrEngine::instance().refresh();
        SettingsPanel& p = page();
        // With the file gone the card must turn round: not installed, and the download button is
        // offered.
        QVERIFY(named<QLabel>(&p, QStringLiteral("ocr-engine-status"))->text().startsWith(QStringLiteral("未安装")));
        QVERIFY(!named<QPushButton>(&p, QStringLiteral("ocr-engine-download"))->isHidden());
        LocalOcrEngine::instance().refresh();
    }

    // The tray menu's switch writes the same key; the page's switch follows,
    // its knob too (it moves on the switch's own signal).
    void globalMouseFollowsStore()
    {
        ConfigManager& c = ConfigManager::instance();
        c.setGlobalMouseEnabled(false);
        SettingsPanel& p = page();
        auto* sw = named<ui::Switch>(&p, QStringLiteral("capture-global-mouse"));
        QVERIFY(!sw->isChecked());
        // Stored directly, with neither a reload nor a new show of the page: this switch has to
        // follow the store at once.
        c.setGlobalMouseEnabled(true);
        QVERIFY(sw->isChecked());
        // The knob gets to its place over time, so the position is polled; 1.0 is the on end and
        // 0.0 the off end.
        QTRY_COMPARE(sw->knobPosition(), 1.0);
        c.setGlobalMouseEnabled(false);
        QVERIFY(!sw->isChecked());
        QTRY_COMPARE(sw->knobPosition(), 0.0);
    }

    // AI tab -----------------------------------------------------------------

    void responsesSwitch()
    {
        ConfigManager::instance().setAiUseResponsesApi(false);
        SettingsPanel& p = page();
        auto* sw = named<ui::Switch>(&p, QStringLiteral("ai-responses"));
        QVERIFY(sw);
        sw->setChecked(true);
        // Cancel has two duties here: the file keeps false, and the switch goes back to it, so
        // that the dropped edit does not wait on the page for a later Apply.
        p.onCancelClicked();
        QCOMPARE(fileValue("ai/useResponsesApi").toBool(), false);
        QVERIFY(!sw->isChecked());
        sw->setChecked(true);
        p.onApplyClicked();
        QCOMPARE(fileValue("ai/useResponsesApi").toBool(), true);
        ConfigManager::instance().setAiUseResponsesApi(false);
    }

    void openChatEmitsOnly()
    {
        SettingsPanel& p = page();
        // Opening the chat must ask for it exactly once and must not apply the page's settings on
        // the way.
        QSignalSpy chat(&p, &SettingsPanel::aiChatRequested);
        QSignalSpy applied(&p, &SettingsPanel::settingsApplied);
        named<QPushButton>(&p, QStringLiteral("ai-open-chat"))->click();
        QCOMPARE(chat.count(), 1);
        QCOMPARE(applied.count(), 0);
    }

    // Privacy tab ------------------------------------------------------------

    void historyStat_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("favourites");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("expected");
        // Starred captures do not count toward the limit. Counted is records minus favourites and
        // room is capacity minus counted, never below zero: 30 - 10 = 20 against 20 leaves 0, 40 -
        // 10 = 30 against 20 still shows 0, and 5 - 1 = 4 against 100 leaves 96.
        QTest::newRow("at capacity") << 30 << 10 << 20 << "当前 30 张（其中 10 张已收藏）· 计入上限的 20 张 · 距离上限还有 0 张";
        QTest::newRow("over, never negative")
            << 40 << 10 << 20 << "当前 40 张（其中 10 张已收藏）· 计入上限的 30 张 · 距离上限还有 0 张";
        QTest::newRow("room left") << 5 << 1 << 100 << "当前 5 张（其中 1 张已收藏）· 计入上限的 4 张 · 距离上限还有 96 张";
        // Past the 100000 that a capped listing would stop at.
        QTest::newRow("many favourites") << 100530 << 100510 << 100
                                         << "当前 100530 张（其中 100510 张已收藏）· 计入上限的 20 张 · 距离上限还有 80 张";
    }
    void historyStat()
    {
        QFETCH(int, records);
        QFETCH(int, favourites);
        QFETCH(int, capacity);
        QFETCH(QString, expected);
        // The statistic counts the whole table, so rows left by another test would spoil the
        // numbers.
        clearShots();
        addShots(records, favourites);
        ConfigManager::instance().setHistoryCapacity(capacity);
        SettingsPanel& p = page();
        QCOMPARE(named<QLabel>(&p, QStringLiteral("privacy-history-stat"))->text(), expected);
        clearShots();
        ConfigManager::instance().setHistoryCapacity(100);
    }

    // The statistic follows what it counts and the capacity it counts
    // against, without a reload.
    void historyStatFollows()
    {
        clearShots();
        ConfigManager::instance().setHistoryCapacity(100);
        SettingsPanel& p = page();
        auto* stat = named<QLabel>(&p, QStringLiteral("privacy-history-stat"));
        QCOMPARE(stat->text(), QStringLiteral("当前 0 张（其中 0 张已收藏）· 计入上限的 0 张 · 距离上限还有 100 张"));
        addShots(30, 0);
        // The rows were inserted by plain SQL, past the storage service, so its change signal is
        // sent by hand.
        Q_EMIT StorageService::instance().historyChanged();
        QCOMPARE(stat->text(), QStringLiteral("当前 30 张（其中 0 张已收藏）· 计入上限的 30 张 · 距离上限还有 70 张"));
        // The spin box is changed but not applied; the statistic must already reckon with the new
        // value, 2000 - 30 = 1970.
        named<QSpinBox>(&p, QStringLiteral("history-capacity"))->setValue(2000);
        QCOMPARE(stat->text(), QStringLiteral("当前 30 张（其中 0 张已收藏）· 计入上限的 30 张 · 距离上限还有 1970 张"));
        clearShots();
    }

    // An applied capacity that would trim stored captures asks first, naming
    // how many; declined, the capacity stays as it was (the spin box too),
    // and the rest of the Apply goes on.
    void lowerCapacityAsks_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<int>("asked");  // captures named; 0: no question
        // With 30 counted captures a limit of 20 loses 10 and a limit of 30 loses none, so the
        // third row asks nothing although the limit is lowered. Raising the limit never trims.
        QTest::newRow("declined") << 100 << 20 << false << 10;
        QTest::newRow("agreed") << 100 << 20 << true << 10;
        QTest::newRow("nothing to lose") << 100 << 30 << false << 0;
        QTest::newRow("raised") << 20 << 100 << false << 0;
    }
    void lowerCapacityAsks()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, agree);
        QFETCH(int, asked);
        clearShots();
        addShots(35, 5);  // 30 count toward the limit
        ConfigManager& c = ConfigManager::instance();
        c.setHistoryCapacity(from);
        // The JPG quality stands for the rest of the Apply: it is changed from 90 to 70 along with
        // the capacity and must be stored whatever the answer is.
        c.setJpgQuality(90);
        QStringList questions;
        SettingsData::Dialogs d;
        // Records the question and returns the row's answer at once, so no dialog opens and waits
        // for a user.
        d.confirm = [&](QWidget*, const QString&, const QString& text, const QString&) {
            questions << text;
            return agree;
        };
        SettingsData::setDialogsForTests(d);
        SettingsPanel& p = page();
        auto* spin = named<QSpinBox>(&p, QStringLiteral("history-capacity"));
        spin->setValue(to);
        named<QSlider>(&p, QStringLiteral("capture-jpg-quality"))->setValue(70);
        p.onApplyClicked();
        // Taken out before the checks, because a failed check returns at once and the lambda
        // refers to local variables of this test.
        SettingsData::setDialogsForTests({});
        QCOMPARE(questions.size(), asked > 0 ? 1 : 0);
        if (asked > 0)
            QVERIFY2(questions.first().contains(QStringLiteral("删掉 %1 张").arg(asked)), qPrintable(questions.first()));
        // The old capacity stays only when the question was asked and declined; when nothing was
        // asked, the new value is taken.
        const int kept = asked > 0 && !agree ? from : to;
        QCOMPARE(c.historyCapacity(), kept);
        QCOMPARE(spin->value(), kept);
        QCOMPARE(c.jpgQuality(), 70);
        c.setJpgQuality(90);
        c.setHistoryCapacity(100);
        clearShots();
    }

    void capacitySpin()
    {
        SettingsPanel& p = page();
        auto* spin = named<QSpinBox>(&p, QStringLiteral("history-capacity"));
        // A spin box cuts values outside its range without notice, so the capacities that other
        // tests set through it must lie between 20 and 100000.
        QCOMPARE(spin->minimum(), 20);
        QCOMPARE(spin->maximum(), 100000);
        QCOMPARE(spin->singleStep(), 50);
    }

    void auditPurgeAndStat()
    {
        StorageService::instance().clearMcpAudit();
        SettingsPanel& p = page();
        auto* stat = named<QLabel>(&p, QStringLiteral("mcp-audit-stat"));
        QCOMPARE(stat->text(), QStringLiteral("还没有任何 MCP 调用记录"));
        // Ages of 40, 10 and 0 days, chosen so that a retention of 30 days drops the first and one
        // of 5 days drops the second as well.
        addAudit(40, false);
        addAudit(10, false);
        addAudit(0, false);
        // addAudit writes past the service, so the label has to be refreshed by hand.
        p.privacyTab()->refreshAuditStat();
        // The time of the latest call varies between runs, so just the text on either side of it
        // is checked.
        QVERIFY2(stat->text().startsWith(QStringLiteral("共 3 条 · 最近一条 ")), qPrintable(stat->text()));
        QVERIFY(stat->text().endsWith(QStringLiteral(" · 未存任何图像")));
        addAudit(1, true);
        p.privacyTab()->refreshAuditStat();
        QVERIFY(stat->text().endsWith(QStringLiteral(" · 其中 1 条存了缩略图")));
        // Apply purges with the spin box's value, changed or not.
        named<QSpinBox>(&p, QStringLiteral("mcp-audit-retention"))->setValue(30);
        QVERIFY(p.writeToConfig());
        // Four rows were there, and the one from 40 days ago is beyond 30 days, so three are left.
        QCOMPARE(auditRows(), 3);
        named<QSpinBox>(&p, QStringLiteral("mcp-audit-retention"))->setValue(5);
        // Queued before the click because the click may not return while a message box is open.
        // The timer then fires inside the box's own event loop and closes it; without this the
        // test would hang there.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // The class is matched by its meta-object name, which needs no header for it.
                if (w->isVisible() && w->inherits("tessary::TessaryMessageBox")) {
                    w->setProperty("seenText", true);
                    w->close();
                }
            }
        });
        named<QPushButton>(&p, QStringLiteral("mcp-audit-purge-now"))->click();
        // With 5 days the row from 10 days ago goes too, leaving those from yesterday and today.
        QCOMPARE(auditRows(), 2);
        // The button purges with the number shown in the spin box but does not store it: the file
        // still has the 30 from the Apply.
        QCOMPARE(fileValue("ai/mcpAuditRetentionDays").toInt(), 30);  // not applied
        StorageService::instance().clearMcpAudit();
    }

    void armingDefault_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("text");
        // Four choices are offered. 900 seconds is one of them, shown as 15 minutes; 120 is not,
        // so a fifth item is added that gives the seconds and is marked as custom.
        QTest::newRow("offered") << 900 << 4 << "15 分钟";
        QTest::newRow("custom") << 120 << 5 << "120 秒（自定义）";
    }
    void armingDefault()
    {
        QFETCH(int, stored);
        QFETCH(int, items);
        QFETCH(QString, text);
        ConfigManager::instance().setMcpAutomationArmDefaultSecs(stored);
        SettingsPanel& p = page();
        auto* box = named<QComboBox>(&p, QStringLiteral("mcp-arm-default-secs"));
        QCOMPARE(box->count(), items);
        QCOMPARE(box->currentText(), text);
        // Loads the same value a second time; a custom item must be reused and not added twice.
        p.loadFromConfig();  // loading again adds nothing
        QCOMPARE(box->count(), items);
        QCOMPARE(box->currentData().toInt(), stored);
        QVERIFY(p.writeToConfig());
        QCOMPARE(fileValue("ai/mcpAutomationArmDefaultSecs").toInt(), stored);
        // Another screen stores an offered value: a custom item shown before goes.
        ConfigManager::instance().setMcpAutomationArmDefaultSecs(300);
        p.loadFromConfig();
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->currentText(), QStringLiteral("5 分钟"));
    }

    void updateSwitchMirrored()
    {
        // One setting is shown by two switches, on the general and the privacy tab. Either may be
        // changed and the other has to follow, so both directions are tried before the write.
        ConfigManager::instance().setCheckUpdateOnStart(true);
        SettingsPanel& p = page();
        auto* general = named<ui::Switch>(&p, QStringLiteral("general-checkupdate"));
        auto* privacy = named<ui::Switch>(&p, QStringLiteral("net-check-update"));
        QVERIFY(general && privacy);
        QVERIFY(general->isChecked() && privacy->isChecked());
        // Each knob sits where its switch's state says, loaded or mirrored.
        QTRY_COMPARE(privacy->knobPosition(), 1.0);
        privacy->setChecked(false);
        QVERIFY(!general->isChecked());
        QTRY_COMPARE(general->knobPosition(), 0.0);
        general->setChecked(true);
        QVERIFY(privacy->isChecked());
        QTRY_COMPARE(privacy->knobPosition(), 1.0);
        // Leaves both switches off, so that the write has one clear value to store, different from
        // the true it started with.
        privacy->setChecked(false);
        QVERIFY(p.writeToConfig());
        QCOMPARE(fileValue("startup/checkUpdate").toBool(), false);
        ConfigManager::instance().setCheckUpdateOnStart(true);
    }

    void sizes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Creates the parent folders first, since opening a file for writing does not. The file is
        // closed when the lambda returns, so its full size is on disk before the page measures the
        // folder.
        auto write = [&](const QString& rel, int bytes) {
            QDir().mkpath(QFileInfo(dir.filePath(rel)).path());
            QFile f(dir.filePath(rel));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(bytes, 'x'));
        };
        write(QStringLiteral("a.png"), 1000);
        write(QStringLiteral("sub/b.png"), 500);
        // Hidden files and the contents of hidden folders must be left out, which leaves a.png and
        // sub/b.png: 2 files and 1000 + 500 = 1500 bytes. The sizes differ so that a wrong total
        // shows which file slipped in.
        write(QStringLiteral(".hidden"), 7000);
        write(QStringLiteral(".cache/c.png"), 9000);
        // A link to the sub folder. If links were followed, b.png would be counted twice, giving 3
        // files and 2000 bytes.
        QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("loop")));
        ConfigManager::instance().setDefaultDir(dir.path());
        SettingsPanel& p = page();
        const auto& locs = p.privacyTab()->locations();
        // The save folder comes first and the database second; the checks below rely on this
        // order.
        QCOMPARE(locs.size(), 3);
        QCOMPARE(locs.at(0).path, dir.path());
        QCOMPARE(locs.at(0).countLabel->text(), QStringLiteral("2 个文件"));
        QCOMPARE(locs.at(0).sizeLabel->text(), bytesizeText(1500));
        QVERIFY(locs.at(1).countLabel->text().isEmpty());  // the database is one file
        // A folder that does not exist must be reported as not created yet, and not as one of size
        // zero.
        ConfigManager::instance().setDefaultDir(dir.path() + QStringLiteral("/missing"));
        SettingsPanel& q = page();
        QCOMPARE(q.privacyTab()->locations().at(0).sizeLabel->text(), QStringLiteral("尚未创建"));
        ConfigManager::instance().setDefaultDir(QString());
    }

private:
    // Defined after the class, beside the include it needs. It takes the expected text from the
    // program's own formatter, so the test checks the byte total and not the choice of units.
    static QString bytesizeText(qint64 n);

    // Qt goes on using argc and argv for as long as the application object lives, so they are
    // members and not locals. They are declared before m_app because members are destroyed in
    // reverse order, which makes them outlast it.
    int m_argc = 1;
    // One program name followed by the null pointer that ends an argument list, matching the count
    // of 1.
    char* m_argv[2] = {const_cast<char*>("tst_settingstabs"), nullptr};
    std::unique_ptr<Application> m_app;
};

#include "core/displayformats.h"

QString TestSettingsTabs::bytesizeText(qint64 n)
{
    return bytesize::forDisplay(n);
}

// initTestCase creates the application itself, and Qt allows one application object at a time, so
// the main function for this test must not bring its own.
TESSARY_TEST_MAIN_NOAPP(TestSettingsTabs)
#include "tst_settingstabs.moc"
