// The connection tester, the service editor and the services card against a
// local AI service (tests/support/aisettingsserver.py), with the desktop
// keyring of the test session holding the secret store's key.

#include "ai/aiapiservice.h"
#include "ai/aiprofile.h"
#include "ai/aiprofileshare.h"
#include "ai/ui/aiaccess.h"
#include "ai/ui/aiimportdialog.h"
#include "ai/ui/aiservicedialog.h"
#include "ai/ui/aiservicescard.h"
#include "ai/ui/connectiontester.h"
#include "ai/ui/providerpicker.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/keyring.h"
#include "platform/clipboardservice.h"
#include "tests/ai/transportwait.h"
#include "tests/support/apphost.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/pill.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tessary;
using namespace tessary::aiaccess;
using Code = aiprofile::VerifyError::Code;

namespace {

// Several tests search for this value as a substring, in copied text and in the files under the
// data directory, so it has to be distinctive enough that a hit can only mean the key itself was
// written there.
const QString kKey = QStringLiteral("sk-test-7d1c9e0a55f24b3f8e1c");

// The visible texts of a widget's labels, joined.
QString labelsOf(const QWidget* w)
{
    QStringList out;
    // A missing widget gives an empty text, so a banner that was never made fails the caller's
    // contains() check instead of crashing the run.
    if (!w)
        return {};
    // isHidden() asks whether the label itself was hidden. isVisible() would also be false while
    // the dialog has not been shown, and several tests read dialogs they never show. For the same
    // reason a label inside a hidden parent still counts here.
    for (const QLabel* l : w->findChildren<QLabel*>()) {
        if (!l->isHidden() && !l->text().isEmpty())
            out << l->text();
    }
    return out.join('\n');
}

QList<QPushButton*> visibleButtons(const QWidget* w)
{
    QList<QPushButton*> out;
    if (!w)
        return out;
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        // The same test as in labelsOf(): a button counts unless it was hidden itself, even in a
        // dialog that is never shown.
        if (!b->isHidden())
            out << b;
    }
    return out;
}

// Runs `drive` on the editor as soon as it is open (inside its exec()).
void whenDialog(std::function<void(AiServiceDialog*)> drive)
{
    // exec() blocks the caller, so the driver has to be queued before the dialog opens. The timer
    // looks every 20 ms for an active modal AiServiceDialog and then runs the driver inside the
    // dialog's own event loop. The driver may capture the caller's locals by reference, because
    // the caller is still waiting in exec() at that time.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        auto* dialog = qobject_cast<AiServiceDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The timer must stop before `drive` runs. The drivers wait with QTRY macros, which turn
        // the event loop, and a live timer would then start the driver a second time on the same
        // dialog. deleteLater() is used because this code runs in the timer's own signal.
        timer->stop();
        timer->deleteLater();
        drive(dialog);
    });
    timer->start();
}

}  // namespace

// One helper server process serves the whole class. A test picks its behaviour through the path of
// the profile's address, runs the tester, the editor or the card against it, and then reads from
// the server's log what was really sent. The "hold" scenario keeps its answers back until
// release() is called, which lets a test act while a request is surely in flight. init() empties
// the log and the stored profiles before each test, so request counts and row numbers start from
// zero. Slots ending in _data feed the slot of the same name, one run per row.
class TestAiSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The tests compare literal Chinese interface texts, so the language is set here before
        // any widget exists.
        m_appHost.start(QStringLiteral("zh_CN"));
        ConfigManager::instance().setTheme(qEnvironmentVariable("TESSARY_SHOT_THEME", QStringLiteral("light")));
        m_appHost.app()->applyTheme();
        m_logPath = QDir(test::testHome()).filePath("aisettingsserver.log");
        // The server's error output goes straight to the test's own, where a Python traceback can
        // be seen. Its standard output stays piped, since the ports are read from it.
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start("python3", {QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/aisettingsserver.py"), m_logPath});
        QVERIFY(m_server.waitForStarted(10000));
        // canReadLine() waits for the complete line. Reading as soon as some bytes are there could
        // return half of it and lose the second port.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 10000);
        const QStringList ports = QString::fromUtf8(m_server.readLine()).simplified().split(' ');
        QCOMPARE(ports.size(), 2);
        m_host = "http://127.0.0.1:" + ports.at(0);
        m_silent = "http://127.0.0.1:" + ports.at(1);
    }
    void cleanupTestCase()
    {
        // Closing the pipe gives the server end of file on its standard input. If it has not ended
        // three seconds later it is killed, so no process outlives the run.
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(3000))
            m_server.kill();
    }
    void init()
    {
        // The log is shared by the whole run. Without this removal, the exact request counts in
        // the tests would include requests of earlier tests.
        QFile::remove(m_logPath);
        ConfigManager::instance().setAiProfiles({});
    }

    // ---------------------------------------------------------- tester

    void testerSucceeds_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("reply");
        QTest::newRow("short answer") << "ok" << QString("我在听，随时可以开始。");
        QTest::newRow("white space trimmed") << "spaces" << QString("你好");
        // 199 letters and an emoji: a cut at 200 units would split the pair.
        QTest::newRow("cut before a pair") << "long" << QString(199, 'a');
    }
    void testerSucceeds()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, reply);
        ConnectionTester tester;
        std::optional<TestOutcome> got;
        int calls = 0;
        // The callback counts its calls as well as keeping the outcome, because a second report
        // with the same content would not show in `got`.
        tester.test(profile(scenario, "gpt-4o"), kKey, [&](const TestOutcome& o) {
            got = o;
            ++calls;
        });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), test::scaledMs(15000));
        QVERIFY2(got->ok, qPrintable(got->error));
        QCOMPARE(got->reply, reply);
        QCOMPARE(got->model, QString("gpt-4o"));
        // A success carries no verification result: the check of the model list belongs to the
        // failure path, as the next test shows.
        QVERIFY(!got->verify);
        QVERIFY(got->error.isEmpty());
        // A second report would come from the chat or the check before they end.
        QVERIFY(test::transportSettled());
        QVERIFY(test::repliesSettled(&tester));
        QCOMPARE(calls, 1);
        // The server logs a request as a JSON object whose body field holds the sent body as text,
        // so the body has to be parsed a second time to get at the model name.
        const QJsonObject chat = lastRequest("/chat/completions");
        QCOMPARE(chat.value("auth").toString(), "Bearer " + kKey);
        QCOMPARE(QJsonDocument::fromJson(chat.value("body").toString().toUtf8()).object().value("model").toString(),
                 QString("gpt-4o"));
    }

    void testerFailureCarriesVerification_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("verifyOk");
        QTest::addColumn<int>("code");
        QTest::newRow("wrong key") << "e401" << false << int(Code::AuthFailed);
        QTest::newRow("web page") << "html" << false << int(Code::NotFound);
        // Here the check itself succeeds, so there is no error code to compare and -1 is never
        // read. The chat was refused although address and key are good, and the outcome shows it
        // through modelInList being false.
        QTest::newRow("model refused") << "nomodel" << true << -1;
    }
    void testerFailureCarriesVerification()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, verifyOk);
        QFETCH(int, code);
        ConnectionTester tester;
        std::optional<TestOutcome> got;
        tester.test(profile(scenario, "gpt-4o"), kKey, [&](const TestOutcome& o) { got = o; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), test::scaledMs(20000));
        QVERIFY(!got->ok);
        QVERIFY(!got->error.isEmpty());
        QVERIFY(got->verify.has_value());
        // `ok` of a verification is an optional that holds the details of a success. The
        // conversion to bool asks whether it is there; the error next to it is meaningful only
        // when it is not.
        QCOMPARE(bool(got->verify->ok), verifyOk);
        if (!verifyOk)
            QCOMPARE(int(got->verify->error.code), code);
        else
            QVERIFY(!got->verify->ok->modelInList);
        // The chat was asked once: no retry behind the tester's back.
        QCOMPARE(requests("/chat/completions").size(), 1);
    }

    void emptyKeyGoesWithoutHeader()
    {
        ConnectionTester tester;
        std::optional<TestOutcome> got;
        // The scenario that refuses the chat is chosen on purpose: the failure brings on the model
        // list request, so one run shows both requests without a key.
        tester.test(profile("e401", "gpt-4o"), QString(), [&](const TestOutcome& o) { got = o; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), test::scaledMs(15000));
        const QJsonArray all = requests(QString());
        QCOMPARE(all.size(), 2);  // the chat, then the model list
        for (const QJsonValue& v : all) {
            // value() gives Undefined, not null, for a field that is absent. isNull() therefore
            // also demands that the server logged both header fields, and a renamed field in the
            // log cannot make this pass by accident.
            QVERIFY(v.toObject().value("auth").isNull());
            QVERIFY(v.toObject().value("xkey").isNull());
        }
        QCOMPARE(all.at(0).toObject().value("path").toString(), QString("/e401/v1/chat/completions"));
        QCOMPARE(all.at(1).toObject().value("path").toString(), QString("/e401/v1/models"));
    }

    void newerTestSupersedes()
    {
        ConnectionTester tester;
        QStringList reports;
        tester.test(profile("hold", "first"), kKey, [&](const TestOutcome& o) { reports << "first:" + o.model; });
        tester.test(profile("hold", "second"), kKey, [&](const TestOutcome& o) { reports << "second:" + o.model; });
        // Both chats must have reached the server before it may answer. Otherwise the first might
        // never have been in flight, and the test would not show that its late answer is ignored.
        QTRY_COMPARE_WITH_TIMEOUT(requests("/chat/completions").size(), 2, 5000);
        release();
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 10000);
        // One report has arrived by now, but a wrong second one could still be on its way. Letting
        // the transport and the tester's replies settle gives it the chance to show up in the list
        // compared below.
        QVERIFY(test::transportSettled());
        QVERIFY(test::repliesSettled(&tester));
        QCOMPARE(reports, QStringList{"second:second"});
    }

    void cancelAndDestructionReportNothing()
    {
        // The counter lives outside the inner block because the callbacks hold a reference to it
        // and must be able to count even after the tester is gone.
        int reports = 0;
        {
            ConnectionTester tester;
            tester.test(profile("hold", "m"), kKey, [&](const TestOutcome&) { ++reports; });
            tester.fetch(profile("hold", "m"), kKey, [&](const aiprofile::VerifyResult&) { ++reports; });
            // The log is not emptied between the two halves, so the counts add up: chat and fetch
            // make 2 here, and the second tester's chat makes 3 below.
            QTRY_COMPARE_WITH_TIMEOUT(requests(QString()).size(), 2, 5000);
            tester.cancel();
        }
        auto* tester = new ConnectionTester;
        tester->test(profile("hold", "m"), kKey, [&](const TestOutcome&) { ++reports; });
        QTRY_COMPARE_WITH_TIMEOUT(requests(QString()).size(), 3, 5000);
        // The second tester is deleted without a cancel(), so the destructor alone has to drop the
        // running chat.
        delete tester;
        // This wait comes before release() on purpose. The requests must end because they were
        // aborted; after the release they could also end because the server answered.
        QTRY_COMPARE_WITH_TIMEOUT(AiApiService::instance().activeCount(), 0, 5000);
        release();
        QVERIFY(test::transportSettled());
        QCOMPARE(reports, 0);
    }

    // A service that takes the connection and never answers: the time limit
    // aborts the chat, the follow-up check reports the address unreachable.
    void timeLimitEndsASilentChat()
    {
        ConnectionTester tester;
        tester.setTimeLimitMs(300);
        std::optional<TestOutcome> got;
        AiProfile p = profile("ok", "gpt-4o");
        p.endpoint = m_silent + "/v1";
        tester.test(p, kKey, [&](const TestOutcome& o) { got = o; });
        // The wait is much longer than the limit of 300 ms, since the follow-up check starts only
        // after the chat was aborted and then runs against the same silent port.
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), test::scaledMs(40000));
        QVERIFY(!got->ok);
        QVERIFY(!got->error.isEmpty());
        QVERIFY(got->verify && !got->verify->ok);
        QCOMPARE(got->verify->error.code, Code::Unreachable);
    }

    // ---------------------------------------------------------- editor

    void creatingStartsBlocked()
    {
        // The third argument decides between creating and editing. With true the save button reads
        // 创建 and the name starts empty; the tests that edit a stored profile pass false.
        AiServiceDialog dialog(blank(), QString(), true);
        const auto w = dialog.partsForTesting();
        for (ui::Button* b : {w.save, w.fetch, w.test}) {
            QVERIFY(!b->isEnabled());
            QCOMPARE(b->toolTip(), QString("先选服务商"));
        }
        QCOMPARE(w.save->text(), QString("创建"));
        QVERIFY(w.name->text().isEmpty());
        QVERIFY(w.resultArea->isHidden());
        // One choice fills in name and address and lifts the block from all three buttons, because
        // this preset brings an address of its own.
        w.picker->choose("deepseek");
        const QString label = aiprofile::Spec::instance().presetByKey("deepseek")->label;
        QCOMPARE(w.name->text(), label);
        QCOMPARE(w.base->text(), QString("https://api.deepseek.com/v1"));
        QVERIFY(w.save->isEnabled() && w.fetch->isEnabled() && w.test->isEnabled());
        QCOMPARE(w.fetch->toolTip(), QString("零成本：只查模型清单，不产生费用"));
        // The comparison is with the stored preset (none): the label stays.
        w.picker->choose("moonshot");
        QCOMPARE(w.name->text(), label);
        // Emptying a fixed address keeps the dialog usable; the draft follows the preset.
        w.base->clear();
        QVERIFY(w.save->isEnabled());
    }

    void editingRenamesOnlyAPresetLabel()
    {
        AiProfile p = blank();
        p.preset = "deepseek";
        // The name equals the label of the stored preset, so it counts as generated and follows
        // the change to another preset. The second dialog differs only in having a name typed by
        // the user, which must survive the same change.
        p.name = aiprofile::Spec::instance().presetByKey("deepseek")->label;
        AiServiceDialog a(p, QString(), false);
        a.partsForTesting().picker->choose("moonshot");
        QCOMPARE(a.profile().name, aiprofile::Spec::instance().presetByKey("moonshot")->label);
        p.name = "My work account";
        AiServiceDialog b(p, QString(), false);
        b.partsForTesting().picker->choose("moonshot");
        QCOMPARE(b.profile().name, QString("My work account"));
        // The provider, unlike the name, follows the new preset in either case.
        QCOMPARE(b.profile().provider, QString("openai"));
    }

    void keyKeptOnlyUnderTheStoredPreset()
    {
        AiProfile p = blank();
        p.preset = "deepseek";
        p.name = "d";
        const QString stored = "sk-stored-0123456789abcdef";
        AiServiceDialog dialog(p, stored, false);
        const auto w = dialog.partsForTesting();
        QVERIFY(w.key->text().isEmpty());
        QCOMPARE(w.key->placeholderText(), "已保存（" + aiaccess::maskKey(stored) + "）");
        // The placeholder may hint at the stored key but must not show its middle. "0123" is part
        // of that middle.
        QVERIFY(!w.key->placeholderText().contains("0123"));
        QCOMPARE(w.keyNote->text(), QString("留空 = 保留原密钥"));
        // newKey() has three answers: no value keeps the stored key, an empty string means there
        // is no key, and a text replaces it. The comparisons use value_or("x") because it keeps
        // the first two apart: no value would turn into "x" and fail against an empty string.
        QVERIFY(!dialog.newKey().has_value());
        QCOMPARE(dialog.effectiveKey(), stored);
        w.key->setText("  sk-new  ");
        QCOMPARE(dialog.newKey().value_or("x"), QString("sk-new"));
        w.key->clear();
        // A stored key belongs to the preset it was saved under. After the change the same empty
        // field means an empty key instead of the old one, so the old key is not sent to another
        // provider.
        w.picker->choose("moonshot");
        QVERIFY(w.keyNote->text().isEmpty());
        QCOMPARE(dialog.newKey().value_or("x"), QString());
        QCOMPARE(dialog.effectiveKey(), QString());
        // A stored profile without a preset opens on the custom preset, a different one.
        AiProfile bare = blank();
        AiServiceDialog c(bare, stored, false);
        QCOMPARE(c.partsForTesting().picker->presetKey(), aiprofile::kCustomPresetKey);
        QCOMPARE(c.newKey().value_or("x"), QString());
    }

    void presetWithoutAddressNeedsOne()
    {
        AiServiceDialog dialog(blank(), QString(), true);
        dialog.show();
        // The focus goes to the address field once the dialog is active, which a
        // busy window manager makes it late.
        QVERIFY(test::waitActive(&dialog));
        const auto w = dialog.partsForTesting();
        // The custom preset has no address, so choosing it blocks all three buttons, marks the
        // caption as required and moves the focus to the address field.
        w.picker->choose(aiprofile::kCustomPresetKey);
        QVERIFY(dialog.baseNeedVisible());
        QVERIFY(w.baseCaption->text().contains("*</span>"));
        QTRY_VERIFY_WITH_TIMEOUT(w.base->hasFocus(), test::windowWaitMs());
        QVERIFY(!w.save->isEnabled() && !w.fetch->isEnabled() && !w.test->isEnabled());
        QCOMPARE(w.save->toolTip(), QString("先填接口地址"));
        // Typing real keys, instead of calling setText(), goes through the same signals as a
        // user's input. The need for an address must vanish through that path.
        QTest::keyClicks(w.base, m_host + "/ok/v1");
        QVERIFY(!dialog.baseNeedVisible());
        QVERIFY(w.save->isEnabled() && w.fetch->isEnabled());
        QCOMPARE(dialog.profile().endpoint, m_host + "/ok/v1");
        QCOMPARE(dialog.profile().provider, QString("custom"));
        // A preset whose host matches the protocol's default hides the block.
        w.picker->choose("anthropic_official");
        QVERIFY(!dialog.baseRowVisible());
        // The address typed for the custom preset must not travel along: the block is hidden now,
        // and the user could not see that a foreign address was still in use.
        QVERIFY(dialog.profile().endpoint.isEmpty());
        QCOMPARE(dialog.profile().provider, QString("anthropic"));
    }

    void fetchFillsModelsAndLimits()
    {
        AiServiceDialog dialog(customProfile("ok", "gpt-4o"), kKey, false);
        const auto w = dialog.partsForTesting();
        w.fetch->click();
        // The fetch counts as running as soon as the click returns. Meanwhile the live test is
        // blocked, but saving stays possible.
        QVERIFY(dialog.fetchRunning());
        QCOMPARE(w.fetch->text(), QString("获取中…"));
        QVERIFY(!w.test->isEnabled());
        QVERIFY(w.save->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.fetchRunning(), test::scaledMs(15000));
        QCOMPARE(w.status->objectName(), QString("AiFieldOk"));
        // The served list has four entries, of which one is filtered out as unfit for chat. Three
        // are left for the model box.
        QVERIFY2(w.status->text().startsWith("✓ 发现 3 个可对话模型（已滤掉 1 个"), qPrintable(w.status->text()));
        QCOMPARE(w.model->count(), 3);
        // The three models cover the three cases of reported limits: both known, only the output
        // known, which shows "?" for the window, and neither known, which leaves the entry without
        // a tooltip.
        QCOMPARE(w.model->itemData(w.model->findText("gpt-4o"), Qt::ToolTipRole).toString(), QString("窗口 128K · 输出 16K"));
        QCOMPARE(w.model->itemData(w.model->findText("o3-mini"), Qt::ToolTipRole).toString(), QString("窗口 ? · 输出 100K"));
        QVERIFY(!w.model->itemData(w.model->findText("gpt-4o-mini"), Qt::ToolTipRole).isValid());
        QVERIFY(w.revert->isVisible() || !w.revert->isHidden());
        // Index 0 of the limit arrays is the context window and index 1 the maximum output. The
        // badge names where the value in force comes from.
        QCOMPARE(w.limitBadge[0]->text(), QString("端点上报"));
        QVERIFY(w.limitField[0]->placeholderText().startsWith("端点上报 128"));
        // The fetched limit goes into the draft in its endpoint field and not in the user's own,
        // so a value typed by hand stays distinguishable from it.
        QCOMPARE(dialog.profile().endpointContextWindow.value_or(0), 128000u);
        QCOMPARE(lastRequest("/models").value("auth").toString(), "Bearer " + kKey);
        // Another model without reported limits drops them from the draft.
        w.model->setEditText("gpt-4o-mini");
        QVERIFY(!dialog.profile().endpointContextWindow);
        QCOMPARE(w.limitBadge[0]->text(), QString("未知"));
        // Back to the (empty) suggestions of the custom preset; the typed model stays.
        w.revert->click();
        QCOMPARE(w.model->count(), 0);
        QCOMPARE(w.model->currentText(), QString("gpt-4o-mini"));
        QVERIFY(w.revert->isHidden());
    }

    void explanations_data()
    {
        QTest::addColumn<QString>("base");
        // "where" names the one place in which the explanation must appear: below the key, below
        // the address, in the result banner or in the status line. An empty "button" means that no
        // button may be offered at all.
        QTest::addColumn<QString>("where");   // key, fix, banner, status
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::newRow("wrong key") << "/e401/v1" << "key" << "✗ 密钥无效或已过期" << "";
        QTest::newRow("no version") << "/nov" << "fix" << "多半应该是" << "改用这个地址";
        QTest::newRow("web page") << "/html/v1" << "fix" << "地址已经带了版本段" << "";
        // A leading "!" marks a complete address that is used as it stands. The other rows are
        // paths that get m_host put in front.
        QTest::newRow("unreachable") << "!http://127.0.0.1:9/v1" << "banner" << "⚠ 连不上 127.0.0.1" << "重试";
        QTest::newRow("malformed JSON") << "/bad/v1" << "fix" << "或返回的是网页" << "";
        QTest::newRow("redirect") << "/redir/v1" << "banner" << "✗ 端点返回了预期外的内容" << "";
        QTest::newRow("model not listed") << "/nomodel/v1" << "status" << "⚠ 端点清单里没有「gpt-4o」" << "";
    }
    void explanations()
    {
        QFETCH(QString, base);
        QFETCH(QString, where);
        QFETCH(QString, text);
        QFETCH(QString, button);
        AiProfile p = customProfile("ok", "gpt-4o");
        p.endpoint = base.startsWith('!') ? base.mid(1) : m_host + base;
        AiServiceDialog dialog(p, kKey, false);
        dialog.show();
        QVERIFY(test::waitExposed(&dialog));
        const auto w = dialog.partsForTesting();
        w.fetch->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.fetchRunning(), test::scaledMs(25000));
        QWidget* shown = nullptr;
        if (where == "key") {
            shown = w.keyError;
            QCOMPARE(w.key->property("aiError").toBool(), true);
        } else if (where == "fix") {
            shown = w.fix;
            QCOMPARE(w.base->property("aiError").toBool(), true);
        } else if (where == "banner") {
            shown = dialog.resultBannerForTesting();
            QVERIFY(!w.resultArea->isHidden());
        } else {
            shown = w.status;
            QCOMPARE(w.status->objectName(), QString("AiFieldWarn"));
        }
        QVERIFY(shown && !shown->isHidden());
        // The key error and the status are labels themselves, and labelsOf() looks at children
        // only, so their text is read directly. The other two places are containers with labels
        // inside.
        const QString texts = where == "key" || where == "status" ? static_cast<QLabel*>(shown)->text() : labelsOf(shown);
        QVERIFY2(texts.contains(text), qPrintable(texts));
        const QList<QPushButton*> buttons = where == "fix" || where == "banner" ? visibleButtons(shown) : QList<QPushButton*>{};
        if (button.isEmpty()) {
            QVERIFY(buttons.isEmpty());
        } else {
            QVERIFY2(buttons.size() == 1, qPrintable(QString("%1 buttons in: %2").arg(buttons.size()).arg(texts)));
            QCOMPARE(buttons.first()->text(), button);
        }
        grabIfAsked(dialog, QStringLiteral("editor-") + QTest::currentDataTag());
        // Editing the address takes the explanation away.
        QTest::keyClick(w.base, Qt::Key_End);
        QTest::keyClick(w.base, Qt::Key_Space);
        // All four places are checked whichever the row used, so a leftover from any of them fails
        // here.
        QVERIFY(w.fix->isHidden() && w.keyError->isHidden() && w.status->isHidden() && w.resultArea->isHidden());
        QCOMPARE(w.base->property("aiError").toBool(), false);
        QCOMPARE(w.key->property("aiError").toBool(), false);
    }

    void useThisAddressFetchesAgain()
    {
        AiServiceDialog dialog(customProfile("nov", "gpt-4o"), kKey, false);
        const auto w = dialog.partsForTesting();
        // The address loses its version segment, which makes the server's refusal one the dialog
        // can explain with a suggested address.
        w.base->setText(m_host + "/nov");
        w.fetch->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.fetchRunning(), test::scaledMs(15000));
        QList<QPushButton*> buttons = visibleButtons(w.fix);
        QCOMPARE(buttons.size(), 1);
        // One click does two things: it puts the suggested address, here "/nov/v1" in place of
        // "/nov", into the field and starts the fetch again at once. fetchRunning() is therefore
        // checked without waiting.
        buttons.first()->click();
        QCOMPARE(w.base->text(), m_host + "/nov/v1");
        QVERIFY(dialog.fetchRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.fetchRunning(), test::scaledMs(15000));
        QVERIFY(w.fix->isHidden());
        QVERIFY(w.status->text().startsWith("✓ 发现"));
    }

    void restorePresetAddressOnlyRestores()
    {
        AiProfile p = blank();
        p.preset = "deepseek";
        p.endpoint = m_host + "/html/v1";
        AiServiceDialog dialog(p, kKey, false);
        const auto w = dialog.partsForTesting();
        w.fetch->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.fetchRunning(), test::scaledMs(15000));
        QList<QPushButton*> buttons = visibleButtons(w.fix);
        QCOMPARE(buttons.size(), 1);
        // The field differs from the address the preset brings, so the way out offered is a return
        // to that address and not a version segment to add.
        QCOMPARE(buttons.first()->text(), QString("恢复预置地址"));
        const int before = int(requests(QString()).size());
        buttons.first()->click();
        QCOMPARE(w.base->text(), QString("https://api.deepseek.com/v1"));
        QVERIFY(w.fix->isHidden());
        QVERIFY(!dialog.fetchRunning());
        // A fetch, had the button started one, would have a reply until it ends.
        QVERIFY(dialog.findChildren<QNetworkReply*>().isEmpty());
        // A fetch could also have been queued instead of started directly. Delivering the posted
        // events lets such a one begin before the replies are looked for again.
        QVERIFY(test::deliverPosted());
        QVERIFY(dialog.findChildren<QNetworkReply*>().isEmpty());
        // This log can show only requests to the local server. A fetch from the restored address
        // would go elsewhere, which is why the absence of reply objects is checked above as well.
        QCOMPARE(int(requests(QString()).size()), before);
        // With the preset's own address in the field: no button at all.
        aiprofile::VerifyError e;
        e.code = Code::NotFound;
        e.requestedUrl = "https://api.deepseek.com/v1/models";
        // presentFetch() takes a result made by hand, so the explanation can be tested without any
        // request to the real address.
        dialog.presentFetch(aiprofile::VerifyResult{std::nullopt, e});
        QVERIFY(visibleButtons(w.fix).isEmpty());
    }

    void explanationsWithoutARequest()
    {
        AiProfile p = blank();
        p.preset = "anthropic_official";
        AiServiceDialog dialog(p, kKey, false);
        const auto w = dialog.partsForTesting();
        QVERIFY(!dialog.baseRowVisible());
        aiprofile::VerifyError e;
        // A hidden address block: the banner, and no button even with a suggestion.
        e.code = Code::NotFound;
        // The markup in the address stands for text from outside. It has to turn up in the banner
        // as "x&lt;b&gt;", because the banner is rich text and would otherwise take it for a tag.
        e.requestedUrl = "https://api.anthropic.com/x<b>/models";
        e.suggestedUrl = "https://api.anthropic.com/v1";
        dialog.presentFetch({std::nullopt, e});
        QVERIFY(dialog.resultBannerForTesting());
        QVERIFY(labelsOf(dialog.resultBannerForTesting()).contains("✗ 端点不存在"));
        QVERIFY(labelsOf(dialog.resultBannerForTesting()).contains("x&lt;b&gt;"));
        // Our markup is read as markup; the outside text inside it stays escaped.
        auto* body = dialog.resultBannerForTesting()->findChild<QLabel*>("TvBannerText");
        QVERIFY(body && body->textFormat() == Qt::RichText);
        QVERIFY(visibleButtons(dialog.resultBannerForTesting()).isEmpty());
        // The pointer is kept to see that a second result brings a new banner. The comparison
        // below is sound because the old banner is deleted later, so its memory cannot be reused
        // in between.
        ui::Banner* first = dialog.resultBannerForTesting();

        e = {};
        e.code = Code::ProtocolMismatch;
        dialog.presentFetch({std::nullopt, e});
        QVERIFY(dialog.resultBannerForTesting() != first);
        // Objects given to deleteLater() stay children until the event loop handles them. No loop
        // runs here, so the deletions are delivered by hand; without this the old banner would
        // still be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.resultArea->findChildren<ui::Banner*>().size(), 1);
        QVERIFY(labelsOf(dialog.resultBannerForTesting()).contains("⚠ 这把密钥要求另一种协议"));

        // The status is put into its success state first, so that the warning below proves a
        // change and not just a starting value.
        setStatusOk(dialog);
        e = {};
        e.code = Code::ModelNotFound;
        // A result about a missing model carries the models that do exist. They replace the
        // suggestions in the box, and the way back to the preset's own list appears.
        e.available = {"claude-a", "claude-b"};
        dialog.presentFetch({std::nullopt, e});
        QCOMPARE(w.status->objectName(), QString("AiFieldWarn"));
        QVERIFY(w.status->text().contains("2 个可用模型"));
        QCOMPARE(w.model->count(), 2);
        QVERIFY(!w.revert->isHidden());

        e = {};
        e.code = Code::MissingExtraField;
        // The name of the missing field decides the place: "base_url" has a field in the dialog
        // and is reported there, while "region" has none and goes to the banner by name.
        e.key = "base_url";
        dialog.presentFetch({std::nullopt, e});
        QVERIFY(!w.baseError->isHidden());
        QCOMPARE(w.base->property("aiError").toBool(), true);
        e.key = "region";
        dialog.presentFetch({std::nullopt, e});
        QVERIFY(labelsOf(dialog.resultBannerForTesting()).contains("请先填写该服务商要求的配置项：region"));
    }

    void liveTestResults_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("expect");
        QTest::newRow("works") << "ok" << "✓ 可以使用 · ";
        QTest::newRow("model fails") << "nomodel" << "✗ 地址和密钥没问题，但这个模型调用失败";
    }
    void liveTestResults()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, expect);
        AiServiceDialog dialog(customProfile(scenario, "gpt-4o"), kKey, false);
        dialog.show();
        QVERIFY(test::waitExposed(&dialog));
        const auto w = dialog.partsForTesting();
        w.test->click();
        // As with the fetch, the running state is set within the click, so the changed button text
        // can be checked without a wait.
        QVERIFY(dialog.testRunning());
        QCOMPARE(w.test->text(), QString("测试中…"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.testRunning(), test::scaledMs(20000));
        ui::Banner* banner = dialog.resultBannerForTesting();
        QVERIFY(banner);
        const QString texts = labelsOf(banner);
        QVERIFY2(texts.contains(expect), qPrintable(texts));
        if (scenario == "ok") {
            QVERIFY(texts.contains("· gpt-4o"));
            QVERIFY(texts.contains("模型回复：我在听"));
        } else {
            // Only the first line of the failure, and the model-not-listed warning.
            QVERIFY(texts.contains("HTTP 404"));
            QVERIFY(!texts.contains("second line"));
            // The failed chat is followed by a check of the model list. That check fills the
            // status line, so banner and status together tell the user what is wrong.
            QVERIFY(w.status->text().contains("「gpt-4o」"));
        }
        grabIfAsked(dialog, "editor-test-" + scenario);
    }

    // Editing the address or key while a check runs: the check is dropped
    // and its late answer changes nothing.
    void noStaleResult_data()
    {
        QTest::addColumn<bool>("fetch");
        QTest::addColumn<bool>("editKey");
        QTest::newRow("fetch, address edited") << true << false;
        QTest::newRow("fetch, key edited") << true << true;
        QTest::newRow("test, address edited") << false << false;
        QTest::newRow("test, key edited") << false << true;
    }
    void noStaleResult()
    {
        QFETCH(bool, fetch);
        QFETCH(bool, editKey);
        AiServiceDialog dialog(customProfile("hold", "gpt-4o"), kKey, false);
        dialog.show();
        QVERIFY(test::waitExposed(&dialog));
        const auto w = dialog.partsForTesting();
        (fetch ? w.fetch : w.test)->click();
        // The edit must come after the request has arrived at the server. An edit before that
        // would prove nothing about dropping an answer that is still to come.
        QTRY_VERIFY_WITH_TIMEOUT(requests(QString()).size() >= 1, 5000);
        QVERIFY(dialog.fetchRunning() || dialog.testRunning());
        QTest::keyClick(editKey ? w.key : w.base, Qt::Key_X);
        // No waiting here: the edit itself has to end the check and give the buttons back.
        QVERIFY(!dialog.fetchRunning() && !dialog.testRunning());
        QVERIFY(w.fetch->isEnabled() && w.test->isEnabled());
        QCOMPARE(w.fetch->text(), QString("获取"));
        release();
        // The abandoned fetch or test has ended and handed on what it had.
        QVERIFY(test::transportSettled());
        QVERIFY(test::repliesSettled(&dialog));
        // Each trace a late answer could leave is looked at: suggestions, model limits, status,
        // banner and the draft. The custom preset has no suggestions of its own, so even one entry
        // would come from the dropped check.
        QCOMPARE(w.model->count(), 0);
        QVERIFY(dialog.modelLimitsForTesting().isEmpty());
        QVERIFY(w.status->isHidden());
        QVERIFY(w.resultArea->isHidden());
        QVERIFY(!dialog.profile().endpointContextWindow);
    }

    void limitFields()
    {
        AiProfile p = blank();
        p.preset = "deepseek";
        p.model = "deepseek-chat";
        AiServiceDialog dialog(p, QString(), false);
        dialog.show();
        QVERIFY(test::waitExposed(&dialog));
        const auto w = dialog.partsForTesting();
        const QString before = w.limitBadge[0]->text();
        // The field accepts a thousands separator, and the draft gets the plain number: "64,000"
        // becomes 64000.
        QTest::keyClicks(w.limitField[0], "64,000");
        QCOMPARE(w.limitBadge[0]->text(), QString("手动"));
        QVERIFY(w.limitHint[0]->text().contains("href=\"clear\""));
        QCOMPARE(dialog.profile().userContextWindow.value_or(0), 64000u);
        // Emitting the signal stands in for a click on the link in the hint. Clearing must bring
        // back the badge from before the typing, not an empty one.
        Q_EMIT w.limitHint[0]->linkActivated("clear");
        QVERIFY(w.limitField[0]->text().isEmpty());
        QCOMPARE(w.limitBadge[0]->text(), before);
        // A zero may be typed but is not a limit, so the draft holds no value for it. The "k"
        // after it is refused by the validator, which acts on typed keys; setText() would have
        // passed it by.
        QTest::keyClicks(w.limitField[1], "0");
        QVERIFY(!dialog.profile().userMaxOutput);
        QVERIFY(w.limitField[1]->validator());
        QTest::keyClicks(w.limitField[1], "k");
        QCOMPARE(w.limitField[1]->text(), QString("0"));
    }

    // ---------------------------------------------------------- card

    void cardCreatesFetchesTestsAndSaves()
    {
        QVERIFY(ConfigManager::instance().aiProfiles().isEmpty());
        AiServicesCard card;
        card.resize(860, 400);
        card.show();
        QVERIFY(test::waitExposed(&card));
        QVERIFY(card.emptyStateVisible());
        QCOMPARE(card.rowCount(), 0);
        QVERIFY(card.subtitleForTesting().startsWith("密钥用系统凭据加密单独存放"));
        QSignalSpy notices(&card, &AiServicesCard::notice);
        bool drove = false;
        // The driver is queued first and runs while openCreator() below is blocked in the dialog.
        // It works through the whole path of a new user: preset, address, key, fetch, model, live
        // test, save.
        whenDialog([&](AiServiceDialog* d) {
            const auto w = d->partsForTesting();
            w.picker->choose(aiprofile::kCustomPresetKey);
            QTest::keyClicks(w.base, m_host + "/ok/v1");
            QTest::keyClicks(w.key, kKey);
            w.fetch->click();
            QTRY_VERIFY_WITH_TIMEOUT(!d->fetchRunning(), test::scaledMs(15000));
            QVERIFY(w.status->text().startsWith("✓ 发现"));
            w.model->setEditText("gpt-4o");
            w.test->click();
            QTRY_VERIFY_WITH_TIMEOUT(!d->testRunning(), test::scaledMs(15000));
            QVERIFY(labelsOf(d->resultBannerForTesting()).contains("✓ 可以使用"));
            w.save->click();
            // A failed check returns from the lambda only and not from the test. The flag on the
            // last line shows that the driver got to its end.
            drove = true;
        });
        card.openCreator();
        QVERIFY(drove);
        const QList<AiProfile> stored = ConfigManager::instance().aiProfiles();
        QCOMPARE(stored.size(), 1);
        // The first profile ever stored also becomes the current one, without a choice by the
        // user.
        QCOMPARE(ConfigManager::instance().activeAiProfileId(), stored.first().id);
        QCOMPARE(stored.first().endpoint, m_host + "/ok/v1");
        QCOMPARE(stored.first().model, QString("gpt-4o"));
        QCOMPARE(stored.first().endpointContextWindow.value_or(0), 128000u);
        QCOMPARE(ConfigManager::instance().aiProfileKey(stored.first().id), kKey);
        QCOMPARE(notices.size(), 1);
        // The first argument of the notice is its kind. The tests expect 1 for plain messages and
        // 2 for the one that warns of a copied key.
        QCOMPARE(notices.at(0).at(0).toInt(), 1);
        QCOMPARE(notices.at(0).at(1).toString(), "✓ 已添加「" + stored.first().name + "」");
        QCOMPARE(card.rowCount(), 1);
        QVERIFY(!card.emptyStateVisible());
        const QString row = card.rowTextForTesting(0);
        QVERIFY2(row.contains("当前") && row.contains("gpt-4o  ·  " + m_host + "/ok/v1") && row.contains("端点上报"),
                 qPrintable(row));
        // The row that is current already does not offer this action, so the trigger reports
        // false.
        QVERIFY(!card.triggerRowActionForTesting(0, "current"));
        // The key is sealed wherever it is written, and never logged.
        for (const QString& file : textFilesUnder(Application::dataPath()))
            QVERIFY2(!readAll(file).contains(kKey.toUtf8()), qPrintable(file));
        // This shows that the secret file exists and has its section of keys. Without it, the
        // search above would pass just as well if nothing had been stored.
        QVERIFY(readAll(Application::dataPath() + "/ai-secrets.ini").contains("[keys]"));
    }

    void cardRowsAndCurrent()
    {
        AiProfile a = customProfile("ok", "gpt-4o");
        a.id = "a1";
        a.name = "Work";
        // Limits are shown in thousands: 128000 reads as 128K, and 8192 as 8K with the remainder
        // gone.
        a.userContextWindow = 128000;
        a.userMaxOutput = 8192;
        AiProfile b = blank();
        b.id = "b2";
        // The name is far too wide for its row, so the label needs a tooltip with the full text.
        // The short name of the other row must not get one.
        b.name = QString(120, QChar(u'宽'));
        b.preset = aiprofile::kCustomPresetKey;
        b.provider = "custom";
        b.model = "m";
        b.userContextWindow = 32000;
        ConfigManager::instance().setAiProfiles({a, b});
        ConfigManager::instance().setActiveAiProfileId("a1");
        AiServicesCard card;
        card.resize(860, 260);
        card.show();
        QVERIFY(test::waitExposed(&card));
        QCOMPARE(card.rowCount(), 2);
        grabIfAsked(card, "card-two-profiles");
        const QString rowA = card.rowTextForTesting(0);
        QVERIFY2(rowA.contains("窗口 128K · 输出 8K") && rowA.contains("手动") && rowA.contains("当前"), qPrintable(rowA));
        const QString rowB = card.rowTextForTesting(1);
        QVERIFY2(rowB.contains("m  ·  （未填接口地址）"), qPrintable(rowB));
        QVERIFY(rowB.contains("窗口 32K · 输出 ?"));
        QVERIFY(!rowB.contains("当前"));
        QVERIFY(card.findChildren<QLabel*>("AiRowName").last()->toolTip().size() > 0);
        QVERIFY(card.findChildren<QLabel*>("AiRowName").first()->toolTip().isEmpty());
        QVERIFY(card.triggerRowActionForTesting(1, "current"));
        QCOMPARE(ConfigManager::instance().activeAiProfileId(), QString("b2"));
        // Changing the current profile rebuilds the rows. The old ones wait for deletion, which is
        // delivered by hand since no event loop runs here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(card.rowTextForTesting(1).contains("当前"));
        QVERIFY(!card.rowTextForTesting(0).contains("当前"));
        // A change made elsewhere rebuilds the card.
        AiProfile c = a;
        c.id = "c3";
        c.name = "Third";
        ConfigManager::instance().setAiProfiles({a, b, c});
        // The count is read right after the change, with no turn of the event loop in between: the
        // card has to react within the call that changes the list.
        QCOMPARE(card.rowCount(), 3);
    }

    void uniqueNames_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unique");
        QTest::newRow("free") << QStringList{"Other"} << "Work" << "Work";
        QTest::newRow("second") << QStringList{"Work"} << "Work" << "Work (2)";
        QTest::newRow("third") << QStringList{"Work", "Work (2)"} << "Work" << "Work (3)";
        // A number at the end of a name is not taken apart. "Work (2)" is an ordinary taken name
        // here, so the result is "Work (2) (2)" and not "Work (3)".
        QTest::newRow("numbered again") << QStringList{"Work (2)"} << "Work (2)" << "Work (2) (2)";
        QTest::newRow("case counts") << QStringList{"work"} << "Work" << "Work";
    }
    void uniqueNames()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QFETCH(QString, unique);
        QList<AiProfile> list;
        for (const QString& t : taken) {
            AiProfile p;
            p.name = t;
            list << p;
        }
        QCOMPARE(AiServicesCard::uniqueName(name, list), unique);
    }

    void rowTestsShareAndRemove()
    {
        AiProfile good = customProfile("ok", "gpt-4o");
        good.id = "g";
        good.name = "Good";
        AiProfile bad = customProfile("e401", "gpt-4o");
        bad.id = "b";
        bad.name = "Bad";
        AiProfile third = customProfile("ok", "gpt-4o");
        third.id = "t";
        third.name = "Third";
        ConfigManager& config = ConfigManager::instance();
        config.setAiProfiles({good, bad, third});
        // Only the first profile gets a key. The second one has none, so its test goes without a
        // header and its share needs no question.
        config.setAiProfileKey("g", kKey);
        config.setActiveAiProfileId("g");
        AiServicesCard card;
        QString copied;
        // The copy goes into a variable and not to the desktop's clipboard, which a later test
        // uses for real.
        card.setCopyTextForTesting([&](const QString& t, bool) { copied = t; });
        card.setConfirmShareKeyForTesting([](const QString&) { return true; });
        QStringList asked;
        // The confirmation reads this variable through a reference, so the same row can be
        // declined first and deleted after the value is flipped.
        bool answer = false;
        card.setConfirmRemoveForTesting([&](const QString& name) {
            asked << name;
            return answer;
        });
        QSignalSpy notices(&card, &AiServicesCard::notice);

        QVERIFY(card.triggerRowActionForTesting(0, "test"));
        // Both tests run at once, and each row must show its own progress and its own result.
        QVERIFY(card.triggerRowActionForTesting(1, "test"));
        QVERIFY(card.rowTextForTesting(0).contains("测试中…"));
        QVERIFY(card.rowTextForTesting(1).contains("测试中…"));
        QVERIFY(!card.triggerRowActionForTesting(0, "test"));  // disabled while running
        QTRY_VERIFY_WITH_TIMEOUT(!card.rowTextForTesting(0).contains("测试中…") &&
                                     !card.rowTextForTesting(1).contains("测试中…"), test::scaledMs(20000));
        QVERIFY2(card.rowTextForTesting(0).contains("✓ 可以使用 · "), qPrintable(card.rowTextForTesting(0)));
        QVERIFY(!card.rowTextForTesting(0).contains("去修改"));
        QVERIFY2(card.rowTextForTesting(1).contains("✗ 密钥无效 · <a href=\"edit\">去修改</a>"),
                 qPrintable(card.rowTextForTesting(1)));

        QVERIFY(card.triggerRowActionForTesting(0, "share"));
        QVERIFY(copied.contains(kKey));
        QCOMPARE(notices.last().at(0).toInt(), 2);
        QVERIFY(card.triggerRowActionForTesting(1, "share"));
        QCOMPARE(notices.last().at(0).toInt(), 1);
        QCOMPARE(notices.last().at(1).toString(), QString("✓ 已复制「Bad」（这条没有密钥）"));

        // Declined: nothing changes. Confirmed: the current one goes with its key.
        QVERIFY(card.triggerRowActionForTesting(0, "delete"));
        QCOMPARE(config.aiProfiles().size(), 3);
        answer = true;
        QVERIFY(card.triggerRowActionForTesting(0, "delete"));
        QCOMPARE(asked, (QStringList{"Good", "Good"}));
        QCOMPARE(config.aiProfiles().size(), 2);
        // The list is now "b" and "t". With the current profile gone, the first of the rest takes
        // its place.
        QCOMPARE(config.activeAiProfileId(), QString("b"));
        QVERIFY(config.aiProfileKey("g").isEmpty());
        QCOMPARE(notices.last().at(1).toString(), QString("已删除「Good」"));
        QCOMPARE(card.rowCount(), 2);
        // The result of this profile was shown in row 1 and has moved to row 0 with it. Results
        // belong to the profile and not to the position, otherwise the deletion would leave it on
        // the wrong row.
        QVERIFY(card.rowTextForTesting(0).contains("✗ 密钥无效"));
    }

    // Sharing a profile with a key asks each time; only a yes puts the key in
    // the text. Both forms read back through the import dialog.
    void shareAsksForTheKey_data()
    {
        QTest::addColumn<bool>("hasKey");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("key, declined") << true << false << false << 1 << "✓ 已复制「S」（不含密钥，对方需自己填入密钥）";
        QTest::newRow("key, included") << true << true << true << 2
                                       << "⚠ 已复制「S」（含明文密钥，60 秒后从剪贴板清除）—— 对方粘进任意支持 ai.profile 的软件就能直接用。只发给你自己的另一台机器或完全信任的人，别发到群里。";
        // The answer is true on purpose. There is no key to ask about, and an answer taken into
        // account by mistake would show in the list of questions or in the kind of copy.
        QTest::newRow("no key, not asked") << false << true << false << 1 << "✓ 已复制「S」（这条没有密钥）";
    }
    void shareAsksForTheKey()
    {
        QFETCH(bool, hasKey);
        QFETCH(bool, answer);
        QFETCH(bool, withKey);
        QFETCH(int, kind);
        QFETCH(QString, text);
        AiProfile p = customProfile("ok", "gpt-4o");
        p.id = "s";
        p.name = "S";
        ConfigManager& config = ConfigManager::instance();
        config.setAiProfiles({p});
        config.setAiProfileKey("s", hasKey ? kKey : QString());
        AiServicesCard card;
        QString copied;
        bool copiedAsSecret = false;
        card.setCopyTextForTesting([&](const QString& t, bool secret) {
            copied = t;
            copiedAsSecret = secret;
        });
        QStringList asked;
        card.setConfirmShareKeyForTesting([&](const QString& name) {
            asked << name;
            return answer;
        });
        QSignalSpy notices(&card, &AiServicesCard::notice);
        QVERIFY(card.triggerRowActionForTesting(0, "share"));
        QCOMPARE(asked, hasKey ? QStringList{"S"} : QStringList{});
        QCOMPARE(copied.contains(kKey), withKey);
        // The second argument of the copy hook tells whether the text is a secret. It has to agree
        // with the text itself: true exactly when the key is inside.
        QCOMPARE(copiedAsSecret, withKey);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.last().at(0).toInt(), kind);
        QCOMPARE(notices.last().at(1).toString(), text);

        AiImportDialog dialog;
        // Reading the text back through the import dialog shows that what is copied is usable on
        // the other side, with the key empty when it was left out.
        dialog.pasteEdit()->setPlainText(copied);
        dialog.reparse();
        QTRY_COMPARE(dialog.items().size(), 1);
        QCOMPARE(dialog.items().first().profile.name, QString("S"));
        QCOMPARE(dialog.items().first().profile.model, QString("gpt-4o"));
        QCOMPARE(dialog.items().first().profile.endpoint, p.endpoint);
        QCOMPARE(dialog.items().first().apiKey, withKey ? kKey : QString());
    }

    // The default question: Enter and Esc both copy without the key.
    void shareQuestionDefaultsToNoKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("escape") << int(Qt::Key_Escape);
    }
    void shareQuestionDefaultsToNoKey()
    {
        QFETCH(int, key);
        AiProfile p = customProfile("ok", "gpt-4o");
        p.id = "q";
        p.name = "Q";
        ConfigManager& config = ConfigManager::instance();
        config.setAiProfiles({p});
        config.setAiProfileKey("q", kKey);
        AiServicesCard card;
        QString copied;
        card.setCopyTextForTesting([&](const QString& t, bool) { copied = t; });
        QString question;
        // The question blocks triggerRowActionForTesting(), so the answer is queued beforehand and
        // runs in the question's own event loop. No confirm hook is set in this test, which makes
        // the real box appear.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget* box = QApplication::activeModalWidget();
            question = labelsOf(box);
            // The key goes to the widget that has the focus, as it would for a user, or to the box
            // itself when none has it.
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key(key));
        });
        QVERIFY(card.triggerRowActionForTesting(0, "share"));
        QVERIFY2(question.contains("「Q」存有密钥。要把密钥一起复制吗？"), qPrintable(question));
        QVERIFY(!copied.isEmpty());
        QVERIFY(!copied.contains(kKey));
    }

    // A copied key goes to the real clipboard marked as a secret for
    // clipboard managers (seen by a peer, xclip) and leaves it after its
    // lifetime; a later copy of something else is left alone.
    void sharedKeyLeavesTheClipboard()
    {
        AiProfile p = customProfile("ok", "gpt-4o");
        p.id = "c";
        p.name = "C";
        ConfigManager& config = ConfigManager::instance();
        config.setAiProfiles({p});
        config.setAiProfileKey("c", kKey);
        AiServicesCard card;
        card.setConfirmShareKeyForTesting([](const QString&) { return true; });
        // The notice promises 60 seconds. The test shortens that to 3 seconds so that it can wait
        // for the clearing.
        const int lifetimeMs = 3000;
        card.setSecretLifetimeForTesting(lifetimeMs);
        QClipboard* clipboard = QGuiApplication::clipboard();

        QVERIFY(card.triggerRowActionForTesting(0, "share"));
        const QString shared = clipboard->text();
        QVERIFY(shared.contains(kKey));
        QCOMPARE(clipboard->mimeData()->data(ClipboardService::kSecretHintFormat), QByteArray("secret"));
        const auto xclip = [](const QStringList& args) {
            QProcess proc;
            proc.start("xclip", QStringList{"-o", "-selection", "clipboard"} + args);
            // We own the selection: keep our loop turning while xclip asks.
            (void)QTest::qWaitFor([&proc] { return proc.state() == QProcess::NotRunning; },
                            test::scaledMs(5000));
            return QString::fromUtf8(proc.readAllStandardOutput());
        };
        // TARGETS is the X11 request for the list of formats a selection offers. Another process
        // must find the hint there, since that is how a clipboard manager sees it.
        QVERIFY(xclip({"-t", "TARGETS"}).split('\n').contains(ClipboardService::kSecretHintFormat));
        QCOMPARE(xclip({}), shared);
        QTRY_VERIFY_WITH_TIMEOUT(clipboard->text().isEmpty(), 10000);

        QVERIFY(card.triggerRowActionForTesting(0, "share"));
        QVERIFY(clipboard->text().contains(kKey));
        // Other text replaces the shared one while the clearing timer is still running. When it
        // goes off, it must notice that the clipboard no longer holds its own text.
        clipboard->setText("copied later");
        // The clearing timer went off before a timer of ours started after
        // it, precise and longer by more than a coarse timer's slack (5 %).
        bool pastTheClearing = false;
        // In numbers: the clearing is due after 3000 ms, and 5 % slack makes that 3150 ms at most.
        // This timer needs 3300 ms and starts later, so the clearing is over when it fires.
        QTimer::singleShot(lifetimeMs + lifetimeMs / 10, Qt::PreciseTimer, this,
                           [&pastTheClearing] { pastTheClearing = true; });
        QTRY_VERIFY_WITH_TIMEOUT(pastTheClearing, test::scaledMs(30000));
        QCOMPARE(clipboard->text(), QString("copied later"));
    }

    void editKeepsKeyAndDropsResult()
    {
        AiProfile p = customProfile("e401", "gpt-4o");
        p.id = "e";
        p.name = "Edit me";
        ConfigManager& config = ConfigManager::instance();
        config.setAiProfiles({p});
        config.setAiProfileKey("e", kKey);
        AiServicesCard card;
        QVERIFY(card.triggerRowActionForTesting(0, "test"));
        // A result has to be on the row first, so that its absence after the edit means something.
        QTRY_VERIFY_WITH_TIMEOUT(card.rowTextForTesting(0).contains("✗ 密钥无效"), test::scaledMs(20000));
        whenDialog([&](AiServiceDialog* d) {
            QVERIFY(d->partsForTesting().key->placeholderText().startsWith("已保存"));
            d->partsForTesting().name->setText("Edited");
            // The driver leaves the key field empty and saves. With an unchanged preset that keeps
            // the stored key, which is compared below.
            d->partsForTesting().save->click();
        });
        card.openEditor("e");
        QCOMPARE(config.aiProfiles().first().name, QString("Edited"));
        QCOMPARE(config.aiProfileKey("e"), kKey);
        // The old result speaks of settings that may have changed since, so saving an edit removes
        // it from the row.
        QVERIFY(!card.rowTextForTesting(0).contains("密钥无效"));
    }

    // Where the keys are kept follows the keyring's answer.
    void subtitleSaysWhereKeysAre()
    {
        QVERIFY(ConfigManager::instance().secretsSealedByKeyring());
        // The replacement answers each lookup and each store with a failure, as on a desktop
        // without a keyring. The card is built after the change, so its subtitle reflects the new
        // state.
        keyring::setBackend({[](const QString&) { return keyring::LookupResult{keyring::LookupStatus::Failed, {}, "no keyring"}; },
                             [](const QString&, const QString&, const QByteArray&) {
                                 return keyring::StoreResult{keyring::StoreStatus::Failed, "no keyring"};
                             }});
        QVERIFY(!ConfigManager::instance().secretsSealedByKeyring());
        {
            AiServicesCard card;
            QVERIFY(card.subtitleForTesting().startsWith("桌面密钥环没有应答"));
        }
        // The backend is set for the whole process, so it has to be put back for the tests that
        // follow. An empty one restores the normal keyring, which the next check confirms.
        keyring::setBackend({});
        QVERIFY(ConfigManager::instance().secretsSealedByKeyring());
    }

    // The official OpenAI client reads the list bodies these tests serve.
    void openAiClientReadsTheLists()
    {
        const QString dir = QStringLiteral(TESSARY_BINARY_DIR "/tests/ai/node-verify");
        QVERIFY2(QFile::exists(dir + "/node_modules/openai/package.json"),
                 "the pinned openai package is not installed (fixture tst_aiverifier_npm)");
        // The two paths serve different lists, and the client must be able to read each of them.
        for (const char* path : {"/ok/v1", "/an/v1"}) {
            QByteArray out;
            QByteArray err;
            QCOMPARE(test::runProgram("node", {dir + "/models.cjs", m_host + path, kKey}, &out, &err, 30000), 0);
            // Output that is not JSON parses to an empty array, so it fails the next check, which
            // then prints what the program wrote to its error output.
            const QJsonArray ids = QJsonDocument::fromJson(out).array();
            QVERIFY2(!ids.isEmpty(), err.constData());
        }
    }

private:
    static AiProfile blank()
    {
        // The profile has nothing but an id. Tests rely on preset, name, address and limits being
        // empty here.
        AiProfile p;
        p.id = "draft";
        return p;
    }
    AiProfile profile(const QString& scenario, const QString& model) const
    {
        AiProfile p = blank();
        p.preset = aiprofile::kCustomPresetKey;
        p.provider = "custom";
        p.name = scenario;
        p.endpoint = m_host + "/" + scenario + "/v1";
        p.model = model;
        return p;
    }
    AiProfile customProfile(const QString& scenario, const QString& model) const { return profile(scenario, model); }

    void setStatusOk(AiServiceDialog& dialog)
    {
        aiprofile::VerifyOk ok;
        ok.models = {"x"};
        ok.modelInList = true;
        dialog.presentFetch({ok, {}});
    }

    QJsonArray requests(const QString& suffix) const
    {
        // The array keeps the order in which the server wrote its lines, and an empty suffix
        // matches each request. A log that does not exist yet, as right after init(), gives an
        // empty array, so callers can poll this.
        QJsonArray out;
        QFile f(m_logPath);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            // What does not parse as an object is skipped: the empty piece after the last newline,
            // and a line the server has not finished writing, which the next poll will find
            // complete.
            if (!o.isEmpty() && (suffix.isEmpty() || o.value("path").toString().endsWith(suffix)))
                out.append(o);
        }
        return out;
    }
    QJsonObject lastRequest(const QString& suffix) const
    {
        const QJsonArray all = requests(suffix);
        // With no matching request this is an empty object. Its fields then read as empty, so the
        // caller's comparison fails instead of crashing.
        return all.isEmpty() ? QJsonObject() : all.last().toObject();
    }
    void release()
    {
        m_server.write("release\n");
        // QProcess writes out its buffer from the event loop. Waiting here makes sure the word has
        // left before the caller goes on.
        m_server.waitForBytesWritten(2000);
    }
    static QStringList textFilesUnder(const QString& dir)
    {
        QStringList out;
        // Hidden files and subdirectories are included, so a key written to an unexpected corner
        // of the data directory is found too.
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (f.endsWith(".ini") || f.endsWith(".log"))
                out << f;
        }
        return out;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty. Checks that look for a text then fail,
        // while checks that a text is absent pass.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // TESSARY_SHOT_DIR set: keeps a picture of the window for a look.
    static void grabIfAsked(QWidget& w, const QString& tag)
    {
        const QString dir = qEnvironmentVariable("TESSARY_SHOT_DIR");
        if (dir.isEmpty())
            return;
        if (!test::deliverPosted())  // the layout and paints asked for so far
            return;
        QString name = tag;
        // The tag may come from a data row such as "no version" and has to work as a file name.
        // With the light theme, that row is saved as "light-editor-no-version.png".
        name.replace(' ', '-').replace(',', "");
        w.grab().save(dir + "/" + qEnvironmentVariable("TESSARY_SHOT_THEME", "light") + "-" + name + ".png");
    }

    // Members are destroyed in reverse order, so the host declared first outlives the server
    // process object below it.
    test::AppHost m_appHost{"tst_aisettings"};
    QProcess m_server;
    QString m_logPath;
    QString m_host;
    QString m_silent;
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated code has to be included at
// the end of the same file.
TESSARY_TEST_MAIN_NOAPP(TestAiSettings)
#include "tst_aisettings.moc"
