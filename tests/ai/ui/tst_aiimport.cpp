// The profile import dialog and the services card's import, with the local AI
// service (tests/support/aisettingsserver.py) for the model-list fetch and the
// desktop keyring of the test session holding the secret store's key.

#include "ai/aiprofileshare.h"
#include "ai/ui/aiaccess.h"
#include "ai/ui/aiimportdialog.h"
#include "ai/ui/aiservicescard.h"
#include "ai/ui/connectiontester.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "platform/clipboardservice.h"
#include "tests/support/apphost.h"
#include "tests/support/eventorder.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/button.h"
#include "ui/controlid.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>

#include <functional>

using namespace tessary;
using namespace tessary::aiaccess;

namespace {

// The previews forbid this full text and expect its maskKey form instead, so it has to be long and
// distinctive enough not to turn up by chance.
const QString kImportKey = QStringLiteral("sk-import-3f9a1c7e55d24b08a6e1");

// Takes the members of the data object without their braces and inserts them as they are. Nothing
// is escaped, so quotes inside a value are the caller's concern.
QString single(const QString& data)
{
    return QStringLiteral("{\"kind\":\"ai.profile\",\"v\":1,\"data\":{%1}}").arg(data);
}

// Unlike single(), this takes whole profile objects, braces included, separated by commas.
QString bundle(const QString& profiles)
{
    return QStringLiteral("{\"kind\":\"ai.profile.bundle\",\"v\":1,\"data\":{\"profiles\":[%1]}}").arg(profiles);
}

// Runs `drive` on the import dialog as soon as it is open (inside its exec()).
void whenImportDialog(std::function<void(AiImportDialog*)> drive)
{
    // Must be called before the dialog opens, because exec() blocks its caller. The timer lives on
    // the heap, as this function has returned by the time the modal loop lets it fire.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        // Null or another modal widget means the dialog is not up yet, so the next tick, 20 ms
        // later, looks again.
        auto* dialog = qobject_cast<AiImportDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before driving: `drive` may wait in a nested event loop (reparseNow does), where
        // another tick would find the same dialog and drive it a second time.
        timer->stop();
        // The timer is still emitting its signal here, so it can't be deleted directly.
        timer->deleteLater();
        // `drive` has to close the dialog by accepting or rejecting it, or the exec() underneath
        // never returns.
        drive(dialog);
    });
    timer->start();
}

// Matches the exact label, so callers depend on the interface language set in initTestCase().
// isHidden() is true just for an explicit hide, which lets this work on a dialog that was never
// shown. Returns null without a match.
QPushButton* buttonNamed(const QWidget* w, const QString& text)
{
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->text() == text && !b->isHidden())
            return b;
    }
    return nullptr;
}

// Looks up the control id because the label changes while a fetch runs. isVisibleTo() also takes
// hidden parents below `w` into account, so a button inside a hidden, replaced preview is passed
// over. Returns null when there is no such button.
QPushButton* fetchButton(const QWidget* w)
{
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        // A replaced preview waits for its deletion hidden.
        if (ui::controlId(b) == QLatin1String("ai-import-fetch") && b->isVisibleTo(w))
            return b;
    }
    return nullptr;
}

// Parses now and waits for the worker's result to be shown.
void reparseNow(AiImportDialog& d)
{
    // The spy exists before the call so that a signal sent during reparse() is counted. wait()
    // looks for a further signal, hence the check for an empty list first.
    QSignalSpy parsed(&d, &AiImportDialog::parsed);
    d.reparse();
    // A failure here marks the test as failed but returns from this helper alone; the caller
    // carries on.
    if (parsed.isEmpty())
        QVERIFY(parsed.wait(test::scaledMs(20000)));
}

void paste(AiImportDialog& d, const QString& text)
{
    // Setting the text also starts the dialog's own delayed parse; the explicit one spares the
    // test that delay.
    d.pasteEdit()->setPlainText(text);
    reparseNow(d);
}

}  // namespace

// Tests of the import dialog by itself come first, then the services card that opens it. They
// share one application, one configuration and one service process, which prints its ports on
// stdout, takes commands on stdin, and is addressed by a scenario name in the URL path. init()
// empties the stored profiles between tests, while clipboard contents carry over, so tests that
// read the clipboard fill it first.
class TestAiImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The expected texts below are literal Chinese strings, so the language is fixed instead
        // of taken from the system.
        m_appHost.start(QStringLiteral("zh_CN"));
        ConfigManager::instance().setTheme(qEnvironmentVariable("TESSARY_SHOT_THEME", QStringLiteral("light")));
        m_appHost.app()->applyTheme();
        // Sends the service's errors to the test's own output and keeps stdout apart, where the
        // line with the ports is read.
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start("python3", {QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/aisettingsserver.py"),
                                   QDir(test::testHome()).filePath("aisettingsserver.log")});
        QVERIFY(m_server.waitForStarted(10000));
        // A started process may not have printed its ports yet. Retrying runs the event loop,
        // through which QProcess receives the output.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), test::scaledMs(30000));  // a loaded machine starts python slowly
        // For example "5001 5002\n" becomes the list 5001, 5002, and m_host then ends in port
        // 5001. The second port is checked for but not used here.
        const QStringList ports = QString::fromUtf8(m_server.readLine()).simplified().split(' ');
        QCOMPARE(ports.size(), 2);
        m_host = "http://127.0.0.1:" + ports.at(0);
    }
    void cleanupTestCase()
    {
        // End of input on stdin is the signal to quit; a service still running after three seconds
        // is killed so that the test run can end.
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(3000))
            m_server.kill();
    }
    // Qt Test calls this before every test function and again for every data row, so no row sees
    // profiles stored by an earlier one.
    void init() { ConfigManager::instance().setAiProfiles({}); }

    // What each kind of text shows, and what Import then offers.
    void previews_data()
    {
        // `shows` entries must each equal a whole line of the preview, while `hides` entries must
        // not occur even as part of a line. An empty `shows` demands an empty preview.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shows");
        QTest::addColumn<QStringList>("hides");
        QTest::addColumn<QString>("importText");
        QTest::addColumn<bool>("importEnabled");
        QTest::addColumn<bool>("modelBox");
        QTest::addColumn<QString>("footHint");
        // The hint about numbering repeated names belongs to imports of two or more profiles.
        // Failures show the plain hint here because the dialog is new and has had no successful
        // parse.
        const QString plainHint = "导入后不会自动设为当前";
        const QString manyHint = "导入后不会自动设为当前；重名会自动加序号";
        const QString masked = maskKey(kImportKey);

        // Text of nothing but white space counts as no input, not as an error: no message appears,
        // and Import stays disabled.
        QTest::newRow("blank") << " \n\t \n" << QStringList() << QStringList() << "导入" << false << false << plainHint;
        QTest::newRow("single, blank lines around")
            << "\n\n  " + single("\"name\":\"Work\",\"provider\":\"openai\",\"baseURL\":\"https://api.example.com/v1\","
                                 "\"apiKey\":\"" + kImportKey + "\",\"model\":\"gpt-4o\"") + "\n\n"
            << QStringList{"✓ 识别到 1 条配置", "名称", "Work", "openai", "→", "OpenAI 兼容", "https://api.example.com/v1",
                           masked}
            << QStringList{kImportKey, "来源未提供"} << "导入" << true << true << plainHint;
        // Missing fields don't block an import. The address and key are reported as absent, while
        // the model is filled with a default that the user is asked to confirm.
        QTest::newRow("single, no key, no address, no model")
            << single("\"name\":\"Bare\",\"provider\":\"openai\"")
            << QStringList{"（未提供，使用服务商默认地址）", "（未提供）", "来源未提供，已填默认值 · 请确认"}
            << QStringList() << "导入" << true << true << plainHint;
        // With no provider word, the claude model name is the one hint in the text, and Anthropic
        // is expected from it. No arrow appears, as there is no source word to translate. The
        // five-letter key becomes eight bullets, so the mask doesn't give away its length.
        QTest::newRow("single, anthropic without provider word")
            << single("\"name\":\"C\",\"model\":\"claude-sonnet-4-5\",\"apiKey\":\"short\"")
            << QStringList{"C", "Anthropic", "••••••••"} << QStringList{"→", "short"} << "导入" << true << true
            << plainHint;
        // Of three entries the OAuth one is skipped and counted, which leaves two for the headline
        // and the button. Bundles get no model box, so an entry without a model is just marked as
        // awaiting confirmation.
        QTest::newRow("bundle with one OAuth entry")
            << bundle("{\"name\":\"A\",\"provider\":\"openai\",\"baseURL\":\"https://a.example/v1\",\"model\":\"m1\","
                      "\"apiKey\":\"" + kImportKey + "\"},"
                      "{\"name\":\"Signed in\",\"provider\":\"anthropic\",\"auth_type\":\"oauth\"},"
                      "{\"name\":\"B\",\"provider\":\"anthropic\",\"baseURL\":\"https://b.example\"}")
            << QStringList{"✓ 识别到 2 条配置，将全部导入", "A", "m1", masked, "B", "（无密钥）", "模型待确认",
                           "另有 1 条已跳过：OAuth 档案的凭据与签发它的设备绑定，换一台机器用不了。"}
            << QStringList{kImportKey, "Signed in"} << "导入 2 条" << true << false << manyHint;
        // One profile in a bundle still gets the bundle headline and no model box, but the button
        // carries no count and the hint is the plain one.
        QTest::newRow("bundle of one")
            << bundle("{\"name\":\"Solo\",\"provider\":\"openai\",\"model\":\"m\"}")
            << QStringList{"✓ 识别到 1 条配置，将全部导入", "Solo"} << QStringList{"另有"} << "导入" << true << false
            << plainHint;
        // When the skipped entries leave nothing to import, the result is an error that gives the
        // reason, not an empty success.
        QTest::newRow("bundle of OAuth only")
            << bundle("{\"name\":\"O\",\"auth_type\":\"oauth\"}")
            << QStringList{"⚠ 这段内容不是可导入的 ai.profile 配置",
                           "打包里没有可导入的配置：1 条 OAuth 档案已跳过（凭据与签发它的设备绑定，换一台机器用不了）。"}
            << QStringList() << "导入" << false << false << plainHint;
        QTest::newRow("not JSON")
            << "kind: ai.profile"
            << QStringList{"⚠ 这段内容不是可导入的 ai.profile 配置", "这段内容不是合法的 JSON，没法当作配置读取。"}
            << QStringList() << "导入" << false << false << plainHint;
        // The unknown kind is quoted back in the message, so its tags have to come out as literal
        // characters.
        QTest::newRow("other kind")
            << "{\"kind\":\"<b>x</b>\",\"v\":1,\"data\":{}}"
            << QStringList{"这段内容不是 ai.profile 配置 —— 读到的类型是「<b>x</b>」。"} << QStringList() << "导入"
            << false << false << plainHint;
        // Tags are legal characters in a name or an address: the profile stays importable, and its
        // values appear unchanged.
        QTest::newRow("markup in pasted fields")
            << single("\"name\":\"<b>bold</b><img src=x>\",\"baseURL\":\"https://h/<i>v1</i>\",\"model\":\"<u>m</u>\"")
            << QStringList{"<b>bold</b><img src=x>", "https://h/<i>v1</i>"} << QStringList() << "导入" << true << true
            << plainHint;
    }
    void previews()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shows);
        QFETCH(QStringList, hides);
        QFETCH(QString, importText);
        QFETCH(bool, importEnabled);
        QFETCH(bool, modelBox);
        QFETCH(QString, footHint);
        AiImportDialog d;
        paste(d, text);
        // Comparing whole lines matters for short expectations such as "A" or "C", which as
        // substrings would match nearly anywhere.
        const QStringList lines = d.previewTextForTesting().split('\n', Qt::SkipEmptyParts);
        for (const QString& s : shows)
            QVERIFY2(lines.contains(s), qPrintable(s + " not in:\n" + lines.join('\n')));
        // Searches the full preview text, so a key embedded in a longer line fails as well.
        for (const QString& s : hides)
            QVERIFY2(!d.previewTextForTesting().contains(s), qPrintable(s + " in:\n" + lines.join('\n')));
        if (shows.isEmpty())
            QVERIFY(lines.isEmpty());
        QCOMPARE(d.importButtonForTesting()->text(), importText);
        QCOMPARE(d.importButtonForTesting()->isEnabled(), importEnabled);
        QCOMPARE(d.modelBoxForTesting() != nullptr, modelBox);
        QCOMPARE(d.footHintForTesting(), footHint);
        // The Import button and the item list must agree: it is enabled exactly when there is
        // something to hand back.
        QCOMPARE(d.items().isEmpty(), !importEnabled);
        // Pasted text never becomes markup.
        for (const QLabel* l : d.findChildren<QLabel*>())
            QVERIFY2(l->textFormat() == Qt::PlainText || l->text().isEmpty(), qPrintable(l->text()));
        // NoInsert keeps a model name confirmed with Enter from being added to the list of
        // choices.
        if (modelBox && text.contains("gpt-4o")) {
            QCOMPARE(d.modelBoxForTesting()->currentText(), QString("gpt-4o"));
            QCOMPARE(d.modelBoxForTesting()->insertPolicy(), QComboBox::NoInsert);
        }
    }

    // A failed parse or a blank one leaves the hint of the last good parse,
    // and nothing of the earlier preview.
    void stateAfterFailureAndDebounce()
    {
        AiImportDialog d;
        // The template is offered while the editor is empty and withdrawn once it holds text, so
        // it can't overwrite what was pasted.
        QVERIFY(d.templateButtonForTesting()->isEnabled());
        d.pasteEdit()->setPlainText(bundle("{\"name\":\"A\"},{\"name\":\"B\"}"));
        QVERIFY(!d.templateButtonForTesting()->isEnabled());
        // No event loop has run since the text was set, so the delayed parse can't have happened
        // yet.
        QVERIFY(d.previewTextForTesting().isEmpty());  // not before the debounce
        QTRY_VERIFY_WITH_TIMEOUT(d.previewTextForTesting().contains("✓ 识别到 2 条配置"), test::eventWaitMs());
        QCOMPARE(d.footHintForTesting(), QString("导入后不会自动设为当前；重名会自动加序号"));
        d.pasteEdit()->setPlainText("{");
        QTRY_VERIFY_WITH_TIMEOUT(d.previewTextForTesting().contains("不是合法的 JSON"), test::eventWaitMs());
        QVERIFY(!d.previewTextForTesting().contains("识别到"));
        QVERIFY(d.items().isEmpty());
        QVERIFY(!d.importButtonForTesting()->isEnabled());
        QCOMPARE(d.importButtonForTesting()->text(), QString("导入"));
        // Still the hint for several profiles, left from the bundle of two, although the text is
        // now a broken "{".
        QCOMPARE(d.footHintForTesting(), QString("导入后不会自动设为当前；重名会自动加序号"));

        // A burst of typing parses once, after the last key.
        d.pasteEdit()->clear();
        // Waits until the earlier error is gone, so that what appears next comes from the typed
        // text.
        QTRY_VERIFY_WITH_TIMEOUT(d.previewTextForTesting().isEmpty(), test::eventWaitMs());
        d.pasteEdit()->setFocus();
        // Keys arrive 5 ms apart. The text isn't valid JSON until its last brace is typed, so the
        // name can't be previewed from a partial parse.
        QTest::keyClicks(d.pasteEdit(), single("\"name\":\"Typed\""), Qt::NoModifier, 5);
        QTRY_VERIFY_WITH_TIMEOUT(d.previewTextForTesting().contains("Typed"), test::eventWaitMs());
    }

    // Text far past any profile text is refused before the editor or the
    // reader takes it, by either way in; what the area held stays. A bundle
    // of more entries than one import takes is refused by its count.
    void boundsOfThePaste()
    {
        AiImportDialog d;
        d.pasteEdit()->setPlainText(QStringLiteral("keep me"));
        QSignalSpy parsed(&d, &AiImportDialog::parsed);
        // 2 * 1024 * 1024 is 2097152 characters, twice the limit of 1048576; both numbers appear
        // in the expected message.
        const QString big(2 * 1024 * 1024, QLatin1Char('x'));
        QGuiApplication::clipboard()->setText(big);
        // Both ways in read the clipboard, so the test waits until the service reports the whole
        // text.
        QTRY_COMPARE(ClipboardService::instance().text().size(), big.size());
        // The null entry stands for the editor's own paste, the other for the clipboard button;
        // both must give the same refusal.
        for (QPushButton* way : {static_cast<QPushButton*>(nullptr), buttonNamed(&d, "从剪贴板读取")}) {
            // Drops the signals of the previous round, which would otherwise satisfy the wait
            // below at once.
            parsed.clear();
            if (way)
                way->click();
            else
                d.pasteEdit()->paste();
            QTRY_VERIFY(!parsed.isEmpty());
            QVERIFY2(d.previewTextForTesting().contains(
                         QStringLiteral("这段内容有 2097152 个字符，超过了 1048576 个字符的上限")),
                     qPrintable(d.previewTextForTesting()));
            QCOMPARE(d.pasteEdit()->toPlainText(), QStringLiteral("keep me"));
            QVERIFY(!d.importButtonForTesting()->isEnabled());
            QVERIFY(d.items().isEmpty());
        }
        QJsonArray many;
        // 250 entries are 50 more than one import takes. The bundle is refused as a whole, not cut
        // down to the first 200.
        for (int i = 0; i < 250; ++i)
            many.append(QJsonObject{{"name", QStringLiteral("p%1").arg(i)}, {"apiKey", "k"}});
        paste(d, QString::fromUtf8(QJsonDocument(QJsonObject{{"kind", "ai.profile.bundle"},
                                                             {"data", QJsonObject{{"profiles", many}}}})
                                       .toJson()));
        QVERIFY2(d.previewTextForTesting().contains(QStringLiteral("打包里有 250 条配置，一次最多导入 200 条")),
                 qPrintable(d.previewTextForTesting()));
        QVERIFY(!d.importButtonForTesting()->isEnabled());
    }

    // The row buttons: clipboard (an empty one too), template, clear.
    void rowButtons()
    {
        AiImportDialog d;
        QPushButton* fromClipboard = buttonNamed(&d, "从剪贴板读取");
        QPushButton* clear = buttonNamed(&d, "清空");
        QVERIFY(fromClipboard && clear);
        QCOMPARE(d.pasteEdit()->placeholderText(), QString("{\"kind\":\"ai.profile\",\"v\":1,\"data\":{ … }}"));
        // The ellipsis is a single character; three dots in its place would make the length 42.
        QCOMPARE(d.pasteEdit()->placeholderText().size(), 40);

        d.templateButtonForTesting()->click();
        reparseNow(d);
        // The template has to be importable as it stands, as one profile.
        QCOMPARE(d.items().size(), 1);
        QVERIFY(!d.templateButtonForTesting()->isEnabled());
        // Pins the order of the keys as well as the indent: a QJsonObject written out would sort
        // "data" before "kind".
        QVERIFY(d.pasteEdit()->toPlainText().startsWith("{\n  \"kind\": \"ai.profile\",\n  \"v\": 1,\n  \"data\": {\n"));
        QVERIFY(!d.pasteEdit()->toPlainText().endsWith('\n'));

        const QString shared = AiProfileShare::exportToText(profile("ok", "gpt-4o"), kImportKey);
        ClipboardService::instance().setText(shared);
        QTRY_COMPARE(ClipboardService::instance().text(), shared);
        fromClipboard->click();
        // Checked right after the click: the button fills the editor at once and replaces the
        // template that was there.
        QCOMPARE(d.pasteEdit()->toPlainText(), shared);
        clear->click();
        QVERIFY(d.pasteEdit()->toPlainText().isEmpty());
        QVERIFY(d.templateButtonForTesting()->isEnabled());
        ClipboardService::instance().setText(QString());
        fromClipboard->click();
        QVERIFY(d.pasteEdit()->toPlainText().isEmpty());
    }

    // What the model box hands back on Import.
    void importedModel_data()
    {
        QTest::addColumn<QString>("text");
        // The dash is needed because an empty string is itself a case, the box being emptied by
        // the user.
        QTest::addColumn<QString>("typed");  // "-" leaves the box alone
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("fallback");
        const QString noModel = single("\"name\":\"N\",\"provider\":\"openai\",\"baseURL\":\"https://api.openai.com/v1\"");
        // The model column stays empty since the default isn't spelled out here; importedModel()
        // takes it from the parsed item.
        QTest::newRow("untouched fallback") << noModel << "-" << QString() << true;
        QTest::newRow("typed another") << noModel << "  my-model  " << "my-model" << false;
        // An emptied box means no model. The default isn't put back, and the fallback flag stays
        // off.
        QTest::newRow("emptied") << single("\"name\":\"N\",\"model\":\"gpt-4o\"") << "" << "" << false;
        QTest::newRow("given, untouched") << single("\"name\":\"N\",\"model\":\"gpt-4o\"") << "-" << "gpt-4o" << false;
    }
    void importedModel()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(QString, model);
        QFETCH(bool, fallback);
        AiImportDialog d;
        paste(d, text);
        QVERIFY(d.modelBoxForTesting());
        // Read before Import is clicked, because accepting writes the content of the box into the
        // item.
        const QString before = d.items().first().profile.model;
        if (typed != "-")
            d.modelBoxForTesting()->setEditText(typed);
        else
            model = before.isEmpty() ? model : before;
        d.importButtonForTesting()->click();
        // The dialog was never run with exec(), but accepting still sets its result, and the items
        // stay readable afterwards.
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.items().first().profile.model, model);
        QCOMPARE(d.items().first().modelFallback, fallback);
    }

    // Typing the filled-in default again keeps the flag.
    void sameModelKeepsFlag()
    {
        AiImportDialog d;
        paste(d, single("\"name\":\"N\",\"provider\":\"openai\",\"baseURL\":\"https://api.openai.com/v1\""));
        const QString filled = d.items().first().profile.model;
        // The flag depends on the trimmed text being equal to the default, not on whether the box
        // was edited.
        d.modelBoxForTesting()->setEditText(" " + filled + " ");
        d.importButtonForTesting()->click();
        QCOMPARE(d.items().first().profile.model, filled);
        QVERIFY(d.items().first().modelFallback);
    }

    // Fetch lists the service's chat models, keeps what was typed, reports
    // failures by code, and a re-parse silences a running fetch.
    void fetch()
    {
        AiImportDialog d;
        // The name "ok" goes into the address path and so picks the service's answer; see
        // profile().
        paste(d, AiProfileShare::exportToText(profile("ok", "gpt-4o"), kImportKey));
        d.modelBoxForTesting()->setEditText("typed-model");
        QPushButton* fetch = fetchButton(&d);
        QVERIFY(fetch);
        QVERIFY(!d.previewTextForTesting().contains("发现"));
        fetch->click();
        // These two checks run before the event loop can deliver a reply, so they see the button
        // in its busy state.
        QVERIFY(!fetch->isEnabled());
        QCOMPARE(fetch->text(), QString("获取中…"));
        QTRY_VERIFY_WITH_TIMEOUT(fetch->isEnabled(), test::scaledMs(20000));
        QCOMPARE(fetch->text(), QString("获取"));
        QVERIFY2(d.previewTextForTesting().contains("✓ 发现 3 个可对话模型"), qPrintable(d.previewTextForTesting()));
        QComboBox* box = d.modelBoxForTesting();
        // Filling the list of a combo box can change its current text, so the user's own entry has
        // to survive the fetch.
        QCOMPARE(box->currentText(), QString("typed-model"));
        QCOMPARE(box->findText("gpt-4o-mini"), 1);
        // Index -1 means not found: embedding models can't chat and are left out of the list.
        QCOMPARE(box->findText("text-embedding-3-small"), -1);

        paste(d, AiProfileShare::exportToText(profile("e401", "gpt-4o"), kImportKey));
        // The paste has replaced the preview, so the earlier pointer refers to a button that is
        // hidden and due for deletion.
        fetch = fetchButton(&d);
        fetch->click();
        QTRY_VERIFY_WITH_TIMEOUT(fetch->isEnabled(), test::scaledMs(20000));
        QVERIFY2(d.previewTextForTesting().contains("✗ 获取失败（auth_failed）—— 导入后可以在编辑里细查"),
                 qPrintable(d.previewTextForTesting()));
        QVERIFY(d.importButtonForTesting()->isEnabled());

        // The "hold" scenario keeps its reply back until release() is called, so the fetch is
        // certain to be running when the text changes.
        paste(d, AiProfileShare::exportToText(profile("hold", "gpt-4o"), kImportKey));
        fetchButton(&d)->click();
        // A trailing space leaves the JSON valid but counts as a change, which starts the delayed
        // parse.
        d.pasteEdit()->setPlainText(d.pasteEdit()->toPlainText() + " ");
        // The old button is disabled by its running fetch, so an enabled one shows that the new
        // preview is in place. The reply is released only after that, to arrive while the new
        // preview is showing.
        QTRY_VERIFY_WITH_TIMEOUT(fetchButton(&d) && fetchButton(&d)->isEnabled(), test::eventWaitMs());
        release();
        // The abandoned fetch has ended and handed on what it had.
        QVERIFY(test::repliesSettled(&d));
        QVERIFY(!d.previewTextForTesting().contains("发现"));
        QVERIFY(!d.previewTextForTesting().contains("获取失败"));
    }

    // The card stores what the dialog hands back: unique names, the keys,
    // and the first import into an empty list becomes current.
    void cardImports()
    {
        ConfigManager& config = ConfigManager::instance();
        AiServicesCard card;
        QSignalSpy notices(&card, &AiServicesCard::notice);
        QPushButton* importButton = nullptr;
        // The card is never shown, so visibility is asked relative to the card and not to the
        // screen.
        for (QPushButton* b : card.findChildren<QPushButton*>()) {
            if (b->text() == "粘贴导入" && b->isVisibleTo(&card))
                importButton = b;
        }
        QVERIFY(importButton);

        // Shared by this program onto the desktop clipboard, read there by
        // xclip and jq, pasted back through the dialog's clipboard button.
        AiProfile work = profile("ok", "gpt-4o");
        work.id = "w";
        work.name = "Work";
        AiProfile bare = profile("ok", "gpt-4o-mini");
        bare.id = "k";
        bare.name = "Keyless";
        config.setAiProfiles({work, bare});
        config.setAiProfileKey("w", kImportKey);
        config.setActiveAiProfileId("w");
        QTRY_COMPARE(card.rowCount(), 2);
        // The key goes along only on a yes to the card's question; here it does.
        card.setConfirmShareKeyForTesting([](const QString&) { return true; });
        // The rows stay 0 and 1 throughout, because imports are appended: after the first round
        // the list is Work, Keyless, Work (2).
        const struct {
            int row;
            QString name;
            QString key;
        } shares[] = {{0, "Work", kImportKey}, {1, "Keyless", QString()}};
        for (const auto& share : shares) {
            QVERIFY(card.triggerRowActionForTesting(share.row, "share"));
            QString onDesktop;
            // Retried because the clipboard may still hold the previous text for a moment. The
            // name tells the new share from the old one.
            QTRY_VERIFY_WITH_TIMEOUT((onDesktop = xclipText()).contains(share.name), 10000);
            QProcess jq;
            // With -e, jq exits with 0 only if its last result is neither false nor null, so the
            // exit code is the verdict. For Keyless, apiKey has to be present as an empty string:
            // a missing one is null and doesn't equal "".
            jq.start("jq", {"-e", "-r", ".kind == \"ai.profile\" and .v == 1 and (.data | .name == $n and .apiKey == $k)",
                            "--arg", "n", share.name, "--arg", "k", share.key});
            QVERIFY(jq.waitForStarted(10000));
            jq.write(onDesktop.toUtf8());
            // jq reads to the end of its input, so without this it would never finish.
            jq.closeWriteChannel();
            QVERIFY(jq.waitForFinished(test::scaledMs(20000)));
            QVERIFY2(jq.exitCode() == 0, qPrintable(onDesktop));
            // Set up before openImporter(), which blocks until the dialog closes.
            whenImportDialog([share](AiImportDialog* d) {
                buttonNamed(d, "从剪贴板读取")->click();
                reparseNow(*d);
                const QString preview = d->previewTextForTesting();
                // A failed check must still end the modal loop.
                auto end = qScopeGuard([d] { d->reject(); });
                QVERIFY2(preview.contains(share.name), qPrintable(d->pasteEdit()->toPlainText() + " / " + preview));
                QVERIFY(share.key.isEmpty() ? preview.contains("（未提供）") : preview.contains(maskKey(share.key)));
                QVERIFY(share.key.isEmpty() || !preview.contains(share.key));
                // Released before Import is clicked; otherwise the guard would reject a dialog
                // that has just been accepted.
                end.dismiss();
                d->importButtonForTesting()->click();
            });
            card.openImporter();
            // A failed check inside the lambda leaves the lambda alone, so the failure has to be
            // picked up here to stop the test.
            if (QTest::currentTestFailed())
                return;
        }
        QList<AiProfile> stored = config.aiProfiles();
        QCOMPARE(stored.size(), 4);
        // The originals are still stored, so both imports collide with them and get the number 2.
        QCOMPARE(stored.at(2).name, QString("Work (2)"));
        QCOMPARE(stored.at(3).name, QString("Keyless (2)"));
        // The notice uses the name from the shared text, not the numbered one it was stored under.
        QCOMPARE(notices.last().at(1).toString(), QString("✓ 已导入「Keyless」"));
        QCOMPARE(config.activeAiProfileId(), QString("w"));
        QVERIFY(stored.at(2).id != "w");
        // Copies 2 and 3 are compared with originals 0 and 1. For the Keyless pair, equal keys
        // means that both have none.
        for (int i : {2, 3}) {
            const AiProfile& from = stored.at(i - 2);
            QCOMPARE(stored.at(i).endpoint, from.endpoint);
            QCOMPARE(stored.at(i).model, from.model);
            // The shared text names the OpenAI protocol (a custom service is
            // written so too), and an import keeps what the text says.
            QCOMPARE(stored.at(i).provider, QString("openai"));
            QCOMPARE(config.aiProfileKey(stored.at(i).id), config.aiProfileKey(from.id));
        }

        // Into an empty list: the first import becomes current.
        config.setAiProfiles({});
        whenImportDialog([](AiImportDialog* d) {
            paste(*d, single("\"name\":\"First\",\"model\":\"m\""));
            d->importButtonForTesting()->click();
        });
        card.openImporter();
        QCOMPARE(config.aiProfiles().size(), 1);
        QCOMPARE(config.activeAiProfileId(), config.aiProfiles().first().id);

        // A bundle of two of one name, one keyless; the current one stays.
        whenImportDialog([](AiImportDialog* d) {
            paste(*d, bundle("{\"name\":\"X\",\"provider\":\"openai\",\"model\":\"m\",\"apiKey\":\"kx\"},"
                             "{\"name\":\"X\",\"provider\":\"openai\",\"model\":\"m\"}"));
            d->importButtonForTesting()->click();
        });
        card.openImporter();
        stored = config.aiProfiles();
        // The one stored before plus the two of the bundle.
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored.at(1).name, QString("X"));
        // Names are made unique within the bundle too: the first X keeps its name, and the second
        // collides with it.
        QCOMPARE(stored.at(2).name, QString("X (2)"));
        QCOMPARE(config.aiProfileKey(stored.at(1).id), QString("kx"));
        QVERIFY(config.aiProfileKey(stored.at(2).id).isEmpty());
        QCOMPARE(config.activeAiProfileId(), stored.at(0).id);
        QCOMPARE(notices.last().at(1).toString(), QString("✓ 已导入 2 条模型服务"));
        QCOMPARE(card.rowCount(), 3);

        // Cancelled: nothing changes.
        const int before = int(notices.size());
        whenImportDialog([](AiImportDialog* d) {
            paste(*d, single("\"name\":\"Y\""));
            buttonNamed(d, "取消")->click();
        });
        card.openImporter();
        QCOMPARE(config.aiProfiles().size(), 3);
        QCOMPARE(int(notices.size()), before);
    }

    // TESSARY_SHOT_DIR set: pictures of the dialog in its four states.
    void pictures()
    {
        const QString dir = qEnvironmentVariable("TESSARY_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("TESSARY_SHOT_DIR not set");
        const QString theme = qEnvironmentVariable("TESSARY_SHOT_THEME", "light");
        const QList<QPair<QString, QString>> states = {
            {"blank", QString()},
            {"single", single("\"name\":\"Work <b>x</b>\",\"provider\":\"openai\",\"baseURL\":\"https://api.example.com/v1\","
                              "\"apiKey\":\"" + kImportKey + "\"")},
            {"bundle", bundle("{\"name\":\"A\",\"provider\":\"openai\",\"baseURL\":\"https://a.example/v1\",\"model\":\"gpt-4o\","
                              "\"apiKey\":\"" + kImportKey + "\"},{\"name\":\"O\",\"auth_type\":\"oauth\"},"
                              "{\"name\":\"Claude\",\"provider\":\"anthropic\"}")},
            {"error", "{\"kind\":\"something.else\"}"},
        };
        for (const auto& [tag, text] : states) {
            // A new dialog for each picture, so no hint or preview carries over from the state
            // before.
            AiImportDialog d;
            d.show();
            paste(d, text);
            QVERIFY(test::waitExposed(&d));
            QVERIFY(test::deliverPosted());  // the layout the paste asked for
            QVERIFY(d.grab().save(dir + "/import-" + theme + "-" + tag + ".png"));
        }
    }

private:
    // The scenario serves as profile name and as path, so "e401" gives an endpoint of m_host
    // followed by /e401/v1. The service is custom, with its address written out, which keeps
    // requests on the local service.
    AiProfile profile(const QString& scenario, const QString& model) const
    {
        AiProfile p;
        p.id = "src";
        p.preset = aiprofile::kCustomPresetKey;
        p.provider = "custom";
        p.name = scenario;
        p.endpoint = m_host + "/" + scenario + "/v1";
        p.model = model;
        return p;
    }
    // Reads the clipboard through a separate process, so the text has truly left this program.
    // Returns an empty string on a timeout, which lets a retrying caller ask again.
    static QString xclipText()
    {
        QProcess xclip;
        // A blocking waitForFinished() would hold up the event loop that has to serve the
        // selection, and xclip would wait for an answer that can't come.
        xclip.start("xclip", {"-o", "-selection", "clipboard"});
        // We own the selection: answer xclip's request while it waits.
        (void)QTest::qWaitFor([&xclip] { return xclip.state() == QProcess::NotRunning; },
                        test::scaledMs(10000));
        if (xclip.state() != QProcess::NotRunning) {
            xclip.kill();
            xclip.waitForFinished(1000);
            return {};
        }
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }
    // Lets the reply of the "hold" scenario go. The newline ends the command, and the wait pushes
    // it out without relying on the event loop.
    void release()
    {
        m_server.write("release\n");
        m_server.waitForBytesWritten(2000);
    }

    // Declared before the process, so it is destroyed after it.
    test::AppHost m_appHost{"tst_aiimport"};
    QProcess m_server;
    // Base address without a trailing slash, empty until initTestCase() has read the ports.
    QString m_host;
};

TESSARY_TEST_MAIN_NOAPP(TestAiImport)
#include "tst_aiimport.moc"
