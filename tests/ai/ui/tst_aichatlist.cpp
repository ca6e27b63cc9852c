// The chat window's stored conversations and its head row, over a throw-away
// history database and the local AI server (tests/support/aiserver.py): list
// rows (plain title elided, time line), loading stored turn records, legacy
// text, unreadable PNGs and bad turn JSON, the row menu's rename and delete
// (also of a conversation whose turn still streams: the server sees the
// close, no message row outlives its conversation), switching away from a
// streaming conversation and back, copying all; the price table, the
// consent label's host, the profile and model combos following the stored
// profiles; the welcome view's key banner and suggestion cards; the probe.
#include "ai/aiapiservice.h"
#include "ai/aiprofile.h"
#include "ai/ui/aichatdialog.h"
#include "ai/ui/turncard.h"
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/ai/transportwait.h"
#include "tests/support/english.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

using namespace tessary;
using tessary::test::AiServerFixture;

namespace {

// Encodes an image of one plain colour as PNG bytes in memory, the form in which a message's
// picture is handed to the store. The buffer writes straight into `bytes`, so `bytes` has to be
// declared first and outlive it. Tests that check scaling pass their own size.
QByteArray png(QRgb colour, int w = 40, int h = 30)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The smallest finished turn: one round holding only text, with no tool steps. storedExchange and
// loadStored turn it into JSON, so a loaded card can be checked for both its end state and its
// text.
AiTurnRecord answerRecord(const QString& text)
{
    AiTurnRecord record;
    record.end = AiTurnEnd::Completed;
    record.model = QStringLiteral("fake-model");
    AiTurnRound round;
    round.text = text;
    record.rounds = {round};
    return record;
}

// Builds a profile under the custom preset, so nothing but the given endpoint and provider decides
// where its requests go. consentHost replaces the preset afterwards to test a preset's own
// address.
AiProfile profile(const QString& id, const QString& name, const QString& endpoint,
                  const QString& provider = QStringLiteral("anthropic"))
{
    AiProfile p;
    p.id = id;
    p.name = name;
    p.preset = aiprofile::kCustomPresetKey;
    p.provider = provider;
    p.endpoint = endpoint;
    p.model = QStringLiteral("fake-model");
    return p;
}

// Runs `act` on the next popup menu (or, with `dialog`, modal dialog) that opens.
void whenModal(std::function<void(QWidget*)> act, bool dialog = false)
{
    // Arm this before the call that opens the menu or dialog: that call does not return until the
    // window closes, and only the timer gets to run inside it. Polling goes on until a window
    // appears, so each call needs one to follow, or it would act on a later test's window. `act`
    // is copied into the lambda because this function returns long before it runs.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act, dialog] {
        QWidget* w = dialog ? QApplication::activeModalWidget() : QApplication::activePopupWidget();
        if (!w)
            return;
        // Stopped before `act` runs, since `act` may start another event loop in which the timer
        // would fire a second time. The timer is deleted later, not here, because this lambda
        // belongs to its connection and is still running.
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

void chooseMenuEntry(const QString& text)
{
    // Picks the entry whose text matches exactly, including an ellipsis such as the one in "重命名…",
    // and triggers it with Return as a user would. With no match the menu is closed, so that the
    // caller blocked on it returns and the test fails on its own checks instead of hanging.
    whenModal([text](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        QVERIFY(menu);
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        menu->close();
    });
}

}  // namespace

// One dialog and one server serve all the tests, which Qt Test runs in the order of their
// declaration. Whatever a test changes beyond what init() resets, such as profiles, the stored key
// or the search text, it has to put back itself.
class TestAiChatList : public QObject {
    Q_OBJECT

    AiServerFixture m_server;
    // Created at the end of initTestCase, once the profile, key and store it works with are in
    // place, and deleted in cleanupTestCase while the server member still exists.
    AiChatDialog* m_dlg = nullptr;

    StorageService& store() { return StorageService::instance(); }

    // Tests count conversations exactly (listRows expects 3, probeState 0), so each must start
    // from an empty history.
    void clearStore()
    {
        for (const ConversationRow& row : store().listConversations())
            store().deleteConversation(row.id);
    }

    // Stores one question without a picture and one finished answer. The answer goes in twice, as
    // plain text and as a turn record in JSON, and both hold the same words.
    qint64 storedExchange(const QString& title, const QString& question, const QString& answer)
    {
        const qint64 id = store().createConversation(title);
        store().appendMessage(id, QStringLiteral("user"), question, {});
        store().appendAssistantTurn(id, answer, answerRecord(answer).toJsonString());
        return id;
    }

    // Finds the row by the conversation id kept in its UserRole data. The result is null when the
    // list has no such row, and callers use it unchecked, so the list must already show the
    // conversation. Look the row up again after a refresh instead of keeping the pointer.
    QListWidgetItem* rowOf(qint64 id)
    {
        QListWidget* list = m_dlg->conversationList();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toLongLong() == id)
                return list->item(i);
        return nullptr;
    }

    // Calls the dialog's slot by name, with the middle of the row as the click position. The
    // callers check the outcome right after this returns, so the menu and what it triggers run
    // inside the call; chooseMenuEntry has to be armed beforehand.
    void openRowMenu(qint64 id)
    {
        QListWidget* list = m_dlg->conversationList();
        const QPoint at = list->visualItemRect(rowOf(id)).center();
        QMetaObject::invokeMethod(m_dlg, "onConversationContextMenu", Q_ARG(QPoint, at));
    }

    // Tells the server how to answer the requests that follow. For example {"name": "text",
    // "hold_at_delta": 3} becomes the same object with "cmd": "scenario" added, and the server has
    // to acknowledge it with "ok".
    void scenario(const QJsonObject& params)
    {
        QJsonObject cmd = params;
        cmd.insert("cmd", "scenario");
        QVERIFY(m_server.command(cmd).value("ok").toBool());
    }

    // Sends the way a user does, through the input field and the Return key, so the dialog's own
    // key handling and queueing are part of what is tested.
    void send(const QString& text)
    {
        m_dlg->inputField()->setPlainText(text);
        QTest::keyClick(m_dlg->inputField(), Qt::Key_Return);
    }

    // A statement on a connection of the test's own, beside the store's.
    void sql(const QString& statement, const QVariantList& binds)
    {
        {
            // The inner block exists for the lifetimes: the query and the database handle must
            // both be gone before removeDatabase below, or Qt warns that the connection is still
            // in use. Values are bound by position, in the order of the question marks.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("side"));
            db.setDatabaseName(store().dbPath());
            QVERIFY(db.open());
            QSqlQuery q(db);
            q.prepare(statement);
            for (const QVariant& v : binds)
                q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("side"));
    }

    // A release sent before the stream reached its hold would be missed.
    void releaseUntilIdle()
    {
        // Repeats the release every 100 ms, so one that came too early is followed by another. The
        // loop ends when no session is left or the scaled 15 seconds are over.
        QElapsedTimer timer;
        timer.start();
        while (m_dlg->sessionCount() > 0 && timer.elapsed() < test::scaledMs(15000)) {
            m_server.release();
            QTest::qWait(100);
        }
        // Tells the two ways out of the loop apart: after a timeout a session is still there and
        // the test fails here.
        QCOMPARE(m_dlg->sessionCount(), 0);
    }

    // Counts message rows whose conversation no longer exists, over a separate connection. It
    // starts from -1, so a database that cannot be opened or queried fails the callers' comparison
    // with 0 instead of looking like a clean result.
    int orphanMessages()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(store().dbPath());
        int n = -1;
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT count(*) FROM messages WHERE conversation_id NOT IN "
                                       "(SELECT id FROM conversations)"),
                        db);
            if (q.next())
                n = q.value(0).toInt();
            db.close();
        }
        // Assigning an empty handle drops this function's hold on the connection, which must
        // happen before the connection is removed by name. The query is already gone, as it lived
        // inside the block above.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
        return n;
    }

private slots:
    void initTestCase()
    {
        // The order matters: settings and history database first, then the server, whose base
        // address goes into the profile, then the active profile and its key, and the dialog last,
        // so that it is built with a complete setup.
        ConfigManager::instance().load();
        StorageService::instance().initialize();
        QVERIFY(StorageService::instance().isReady());
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        const AiProfile p = profile(QStringLiteral("local"), QStringLiteral("local"), m_server.base());
        QVERIFY(ConfigManager::instance().setAiProfiles({p}));
        ConfigManager::instance().setActiveAiProfileId(p.id);
        ConfigManager::instance().setAiProfileKey(p.id, QStringLiteral("sk-test-key"));
        m_dlg = new AiChatDialog;
        m_dlg->openEmpty();
        // Later checks such as stopButton()->isVisible() are only true inside a window that is
        // really shown, so the window has to be up before the first test.
        QVERIFY(test::waitExposed(m_dlg));
    }

    void init()
    {
        // Runs before each test and each data row. The store is emptied before the dialog is reset
        // and its list refreshed, so the list cannot keep rows of deleted conversations. The input
        // field is cleared separately, because a draft would otherwise end up in the next test's
        // text.
        m_server.reset();
        clearStore();
        m_dlg->resetConversation();
        m_dlg->refreshConversationList();
        m_dlg->inputField()->clear();
    }

    // Waits until no request is running, so that a reply left over from one test cannot add to the
    // server log or the history of the next one.
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(AiApiService::instance().activeCount(), 0, 10000); }

    void cleanupTestCase() { delete m_dlg; }

    void tokenLabel_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::addColumn<QString>("text");
        // The name is matched without regard to case. 0.3780 / 7.2 = 0.0525, which is 1000 x 15 /
        // 1e6 + 500 x 75 / 1e6, so input and output tokens are priced apart although the label
        // shows only their sum, 1500.
        QTest::newRow("opus any case") << "Claude-OPUS-4" << 1000 << 500 << "1500 token · 预计 ¥0.3780";
        // (1e6 x 0.15 + 1e6 x 0.6) / 1e6 x 7.2, not the gpt-4o price
        QTest::newRow("mini before 4o") << "gpt-4o-mini-2024" << 1000000 << 1000000 << "2000000 token · 预计 ¥5.4000";
        // Only input tokens here: 18 / 7.2 = 2.5 for a million. The turbo row does the same for
        // output alone, 216 / 7.2 = 30.
        QTest::newRow("gpt-4o") << "gpt-4o" << 1000000 << 0 << "1000000 token · 预计 ¥18.0000";
        QTest::newRow("turbo") << "gpt-4-turbo" << 0 << 1000000 << "1000000 token · 预计 ¥216.0000";
        QTest::newRow("haiku") << "claude-haiku-4-5" << 1000000 << 1000000 << "2000000 token · 预计 ¥43.2000";
        QTest::newRow("sonnet") << "claude-sonnet-4" << 1000000 << 0 << "1000000 token · 预计 ¥21.6000";
        // A name matching no entry still gets a price: 129.6 / 7.2 = 18 for a million tokens each
        // way. The label is never left without an amount.
        QTest::newRow("other: default") << "deepseek-chat" << 1000000 << 1000000 << "2000000 token · 预计 ¥129.6000";
        // With no tokens the amount is zero whatever the price, so an unknown model shows no cost
        // before its first reply.
        QTest::newRow("nothing yet") << "fake-model" << 0 << 0 << "0 token · 预计 ¥0.0000";
    }

    void tokenLabel()
    {
        QFETCH(QString, model);
        QFETCH(int, in);
        QFETCH(int, out);
        QFETCH(QString, text);
        QCOMPARE(AiChatDialog::tokenLabelText(model, in, out), text);
    }

    // Checks the real label instead of the static function: init() has just reset the
    // conversation, which must also have set the count back to zero.
    void tokenLabelAfterReset() { QCOMPARE(m_dlg->tokenLabel()->text(), QStringLiteral("0 token · 预计 ¥0.0000")); }

    void consentHost_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("host");
        // Only the host is shown; scheme, port and path are left out.
        QTest::newRow("host and port") << aiprofile::kCustomPresetKey << "http://10.1.2.3:8080/v1" << "anthropic" << "10.1.2.3";
        QTest::newRow("no url: openai") << aiprofile::kCustomPresetKey << "" << "openai" << "api.openai.com";
        // With neither an address nor a provider that has a default host there is no host to name,
        // so the label shows a fixed phrase instead.
        QTest::newRow("no url: custom") << aiprofile::kCustomPresetKey << "" << "custom" << "（自定义服务）";
        QTest::newRow("no url: anthropic") << aiprofile::kCustomPresetKey << "" << "anthropic" << "api.anthropic.com";
        // A preset's own address is where requests go when the profile has none.
        for (const AiPreset& preset : aiPresets()) {
            // Looks for a preset whose host differs from both provider defaults. With one of those
            // hosts the row would also pass if the label ignored the preset and fell back to the
            // provider. The first match is enough, and without a match no row is added.
            const QString host = QUrl(preset.endpoint).host();
            if (!host.isEmpty() && host != QLatin1String("api.anthropic.com") && host != QLatin1String("api.openai.com")) {
                QTest::newRow("preset's address") << preset.id << "" << preset.provider << host;
                break;
            }
        }
    }

    void consentHost()
    {
        QFETCH(QString, preset);
        QFETCH(QString, endpoint);
        QFETCH(QString, provider);
        QFETCH(QString, host);
        // The present profiles are kept so they can be put back at the end. The probe profile is
        // added beside the first one, not in its place, so the original stays available to switch
        // back to.
        const QList<AiProfile> before = ConfigManager::instance().aiProfiles();
        AiProfile p = profile(QStringLiteral("probe"), QStringLiteral("probe"), endpoint, provider);
        p.preset = preset;
        QVERIFY(ConfigManager::instance().setAiProfiles({before.first(), p}));
        ConfigManager::instance().setActiveAiProfileId(p.id);
        // Follows the stored profiles at once, without showing the window again.
        QCOMPARE(m_dlg->consentLabel()->text(), QStringLiteral("本次请求将发送到 %1").arg(host));
        // The host comes from an address the user typed, so it must not be read as markup.
        QCOMPARE(m_dlg->consentLabel()->textFormat(), Qt::PlainText);
        // The first profile is made active before the probe profile is removed, so the active id
        // never points at a profile that is not stored.
        ConfigManager::instance().setActiveAiProfileId(before.first().id);
        QVERIFY(ConfigManager::instance().setAiProfiles(before));
    }

    void combosFollowProfiles()
    {
        const QList<AiProfile> before = ConfigManager::instance().aiProfiles();
        QComboBox* profiles = m_dlg->profileCombo();
        QComboBox* models = m_dlg->modelCombo();
        QCOMPARE(profiles->count(), 1);
        // The entry joins the profile's name with the kind of API its provider speaks: "Messages"
        // for anthropic here, "Chat" for the openai profile added below.
        QCOMPARE(profiles->currentText(), QStringLiteral("local · Messages"));
        // The stored model is not in the custom preset's list: an extra last item, selected.
        QCOMPARE(models->currentData().toString(), QStringLiteral("fake-model"));
        QCOMPARE(models->currentIndex(), models->count() - 1);

        // The second profile differs in name, host, provider and model, so each widget that
        // follows the switch can be told apart. The tags in its name must come out as typed.
        AiProfile second = profile(QStringLiteral("second"), QStringLiteral("<b>second</b>"),
                                   QStringLiteral("http://127.0.0.2:9/v1"), QStringLiteral("openai"));
        second.model = QStringLiteral("other-model");
        QVERIFY(ConfigManager::instance().setAiProfiles({before.first(), second}));
        // Storing the list is enough for the combo to gain the entry, and adding a profile must
        // not change which one is active.
        QCOMPARE(profiles->count(), 2);
        QCOMPARE(profiles->itemText(1), QStringLiteral("<b>second</b> · Chat"));
        QCOMPARE(ConfigManager::instance().activeAiProfileId(), QStringLiteral("local"));

        // The other direction: choosing an entry makes that profile active in the settings, and
        // the model combo, the model id and the consent label follow within the same call.
        profiles->setCurrentIndex(1);
        QCOMPARE(ConfigManager::instance().activeAiProfileId(), QStringLiteral("second"));
        QCOMPARE(models->currentData().toString(), QStringLiteral("other-model"));
        QCOMPARE(m_dlg->currentModelId(), QStringLiteral("other-model"));
        QCOMPARE(m_dlg->consentLabel()->text(), QStringLiteral("本次请求将发送到 127.0.0.2"));

        // Made current elsewhere: the combo follows, and a model chosen now
        // lands in the profile that is really current.
        ConfigManager::instance().setActiveAiProfileId(QStringLiteral("local"));
        QCOMPARE(profiles->currentIndex(), 0);
        QCOMPARE(models->currentData().toString(), QStringLiteral("fake-model"));
        // If the custom preset lists no models, the extra item is the only one and there is
        // nothing else to choose. Otherwise index 0 is not the current item, which is last, so
        // selecting it is a real change.
        if (models->count() > 1) {
            models->setCurrentIndex(0);
            QCOMPARE(ConfigManager::instance().activeAiProfile().model, models->itemData(0).toString());
            QCOMPARE(ConfigManager::instance().aiProfiles().at(1).model, QStringLiteral("other-model"));
        }
        // The saved list still holds "fake-model", so restoring it also undoes the model chosen
        // above.
        ConfigManager::instance().setActiveAiProfileId(before.first().id);
        QVERIFY(ConfigManager::instance().setAiProfiles(before));
        QCOMPARE(profiles->count(), 1);
    }

    void listRows()
    {
        const qint64 untitled = storedExchange(QStringLiteral("x"), QStringLiteral("q"), QStringLiteral("a"));
        // A conversation created without a title gets a marker title (see newConversationTitle),
        // so the truly empty title is written straight into the table.
        sql(QStringLiteral("UPDATE conversations SET title = '' WHERE id = ?"), {untitled});
        const QString longTitle = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");
        const qint64 longId = storedExchange(longTitle, QStringLiteral("q"), QStringLiteral("a"));
        const qint64 markup = storedExchange(QStringLiteral("<i>x</i>"), QStringLiteral("q"), QStringLiteral("a"));
        m_dlg->refreshConversationList();
        QCOMPARE(m_dlg->conversationList()->count(), 3);

        // Each row is a widget of its own set on the list item, so its title and time labels are
        // found by object name rather than through the item's text.
        auto labels = [this](qint64 id) {
            QWidget* w = m_dlg->conversationList()->itemWidget(rowOf(id));
            return std::make_pair(w->findChild<QLabel*>(QStringLiteral("ConvCardTitle")),
                                  w->findChild<QLabel*>(QStringLiteral("ConvCardTime")));
        };
        for (const ConversationRow& row : store().listConversations()) {
            auto [title, time] = labels(row.id);
            QCOMPARE(title->textFormat(), Qt::PlainText);
            QCOMPARE(time->text(), QStringLiteral("%1  ·  %2 条")
                                       .arg(row.updatedAt.toString(QStringLiteral("MM-dd HH:mm")))
                                       .arg(row.messageCount));
            // The tooltip carries the whole stored title, which is how a title cut short in the
            // row can still be read.
            QCOMPARE(rowOf(row.id)->toolTip(), row.title);
        }
        QCOMPARE(labels(untitled).first->text(), QStringLiteral("（无标题）"));
        // The placeholder for a missing title appears only in the row; the tooltip stays empty.
        QCOMPARE(rowOf(untitled)->toolTip(), QString());
        QLabel* elided = labels(longId).first;
        // The thirty characters do not fit, so the text ends in the ellipsis character. Its width
        // is measured in the label's own font, because a character count would not hold for every
        // font.
        QVERIFY(elided->text().endsWith(QChar(0x2026)));
        QVERIFY(elided->fontMetrics().horizontalAdvance(elided->text()) <= 166);
        QCOMPARE(labels(markup).first->text(), QStringLiteral("<i>x</i>"));
    }

    // A conversation begun without a title is stored under a fixed marker;
    // the list shows it, and the title search finds it, in the interface's
    // language. A title the user typed is shown as typed in both.
    void newConversationTitle_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Chinese") << false << QStringLiteral("(新对话)");
        QTest::newRow("English") << true << QStringLiteral("(New chat)");
    }
    void newConversationTitle()
    {
        QFETCH(bool, english);
        QFETCH(QString, shown);
        test::English texts(english);
        QVERIFY(texts.ok());
        const qint64 unnamed = store().createConversation(QString());
        // The marker with one more character. It must be shown unchanged in both languages, so the
        // marker has to be recognised as a whole and not by how the title begins.
        const qint64 typed = store().createConversation(QStringLiteral("(新对话)x"));
        m_dlg->refreshConversationList();
        auto titleOf = [this](qint64 id) {
            return m_dlg->conversationList()->itemWidget(rowOf(id))->findChild<QLabel*>(QStringLiteral("ConvCardTitle"))->text();
        };
        QCOMPARE(titleOf(unnamed), shown);
        QCOMPARE(rowOf(unnamed)->toolTip(), shown);
        QCOMPARE(titleOf(typed), QStringLiteral("(新对话)x"));
        auto* search = m_dlg->findChild<QLineEdit*>(QStringLiteral("ConvSearchEdit"));
        QVERIFY(search);
        // Takes three characters after the bracket: "新对话" from the Chinese title, "New" from the
        // English one. Finding the row by "New" shows that the search compares the displayed
        // title, not the stored marker.
        search->setText(shown.mid(1, 3));
        QVERIFY(!rowOf(unnamed)->isHidden());
        // init() does not clear the search field, so a filter left here would hide rows in the
        // tests that follow.
        search->clear();
        store().deleteConversation(unnamed);
        store().deleteConversation(typed);
        m_dlg->refreshConversationList();
    }

    void timeLine()
    {
        const qint64 id = store().createConversation(QStringLiteral("t"));
        for (int i = 0; i < 4; ++i)
            store().appendMessage(id, QStringLiteral("user"), QStringLiteral("m"), {});
        // Set after the messages are added, so that whatever time they left on the conversation is
        // overwritten. March 3rd, 9:05 must give "03-03 09:05", with leading zeros, and the four
        // messages above give the count.
        sql(QStringLiteral("UPDATE conversations SET updated_at = ? WHERE id = ?"),
            {QDateTime(QDate(2026, 3, 3), QTime(9, 5)), id});
        m_dlg->refreshConversationList();
        QWidget* w = m_dlg->conversationList()->itemWidget(rowOf(id));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("ConvCardTime"))->text(), QStringLiteral("03-03 09:05  ·  4 条"));
    }

    void loadStored()
    {
        // Six messages covering the cases a load must handle: a question with a picture, a good
        // record, a broken record, a question with unreadable picture bytes, one with a good
        // picture, and an answer without any record. Their order fixes the history indexes checked
        // below.
        const qint64 id = store().createConversation(QStringLiteral("stored"));
        store().appendMessage(id, QStringLiteral("user"), QStringLiteral("first question"), png(qRgb(200, 0, 0), 80, 40));
        store().appendAssistantTurn(id, QStringLiteral("first answer"), answerRecord(QStringLiteral("first answer")).toJsonString());
        store().appendAssistantTurn(id, QStringLiteral("legacy answer"), QStringLiteral("{not json"));
        store().appendMessage(id, QStringLiteral("user"), QStringLiteral("second question"), QByteArray("not a png"));
        store().appendMessage(id, QStringLiteral("user"), QStringLiteral("third"), png(qRgb(0, 0, 200)));
        store().appendAssistantTurn(id, QStringLiteral("old text only"), QString());
        m_dlg->refreshConversationList();
        m_dlg->onConversationClicked(rowOf(id));

        QCOMPARE(m_dlg->currentConversationId(), id);
        QVERIFY(!m_dlg->emptyState());
        QCOMPARE(m_dlg->userBubbleTextsForTesting(),
                 (QStringList{"first question", "second question", "third"}));
        const QList<TurnCard*> cards = m_dlg->turnCards();
        // One card for each assistant message, whatever state its record is in.
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards.at(0)->record().end, AiTurnEnd::Completed);
        QCOMPARE(cards.at(0)->answerTextForTesting(), QStringLiteral("first answer"));
        QCOMPARE(cards.at(0)->userText(), QStringLiteral("first question"));
        // No question lies between the first two answers, so the second card still belongs to
        // "first question".
        QCOMPARE(cards.at(1)->userText(), QStringLiteral("first question"));
        // Neither the broken JSON nor the missing record loses the answer: the card falls back to
        // the plain text stored beside it.
        QVERIFY(cards.at(1)->toMarkdown(false).contains(QStringLiteral("legacy answer")));
        QVERIFY(cards.at(2)->toMarkdown(false).contains(QStringLiteral("old text only")));
        QVERIFY(cards.at(2)->isLatest());
        QVERIFY(!cards.at(0)->isLatest());

        const QList<AiMessage>& history = m_dlg->history();
        QCOMPARE(history.size(), 6);
        QVERIFY(!history.at(0).image.isNull());
        QVERIFY(history.at(3).image.isNull());   // unreadable bytes are dropped
        QVERIFY(!history.at(4).image.isNull());  // sent again, shown nowhere
        auto* thumb = m_dlg->findChild<QLabel*>(QStringLiteral("ThumbPlaceholder"));
        // 80 x 40 scaled by 60 / 80 = 0.75 gives 60 x 30. The last picture is 40 x 30 and could
        // not reach this size with its proportions kept, so the size also shows which picture was
        // used.
        QCOMPARE(thumb->pixmap().size(), QSize(60, 30));  // the first image, fit to 60 x 40
        QCOMPARE(thumb->toolTip(), QStringLiteral("点击查看大图"));
        QVERIFY(!m_dlg->stopButton()->isVisible());
        QCOMPARE(m_dlg->tokenLabel()->text(), QStringLiteral("0 token · 预计 ¥0.0000"));

        // The shown row again: nothing reloads.
        m_dlg->onConversationClicked(rowOf(id));
        // Compares the card pointers, so cards rebuilt with the same content would fail as well.
        QCOMPARE(m_dlg->turnCards(), cards);
        // A conversation without messages is not loaded.
        const qint64 empty = store().createConversation(QStringLiteral("empty"));
        m_dlg->loadConversation(empty);
        QCOMPARE(m_dlg->currentConversationId(), id);
        QCOMPARE(m_dlg->turnCards().size(), 3);
    }

    void startsWithAnswer()
    {
        const qint64 id = store().createConversation(QStringLiteral("odd"));
        // With no question before the answer, the card is still made but its user text is empty,
        // and the head row shows its text for "no picture".
        store().appendAssistantTurn(id, QStringLiteral("hello first"), QString());
        m_dlg->loadConversation(id);
        QCOMPARE(m_dlg->turnCards().size(), 1);
        QCOMPARE(m_dlg->turnCards().at(0)->userText(), QString());
        auto* thumb = m_dlg->findChild<QLabel*>(QStringLiteral("ThumbPlaceholder"));
        QCOMPARE(thumb->text(), QStringLiteral("无图"));
    }

    void copyAll()
    {
        // A known text put on the clipboard first: copying an empty conversation must leave it
        // alone rather than replace it with nothing.
        QApplication::clipboard()->setText(QStringLiteral("keep me"));
        m_dlg->copyAllConversation();
        QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("keep me"));

        const qint64 id = storedExchange(QStringLiteral("c"), QStringLiteral("hi"), QStringLiteral("Hello"));
        m_dlg->loadConversation(id);
        m_dlg->copyAllConversation();
        // Each message is its text under a heading for its side, with one blank line between
        // messages and none at the end.
        QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("### 你\nhi\n\n### AI\nHello"));
    }

    void renameFromMenu_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trimmed") << "  new name  " << "new name";
        // Trimming leaves nothing, so the rename is dropped and the old title stays.
        QTest::newRow("spaces only") << "   " << "old name";
    }

    void renameFromMenu()
    {
        QFETCH(QString, answer);
        QFETCH(QString, stored);
        const qint64 id = storedExchange(QStringLiteral("old name"), QStringLiteral("q"), QStringLiteral("a"));
        m_dlg->refreshConversationList();
        // Filled in by the dialog handler below. Capturing it by reference is fine because the
        // handler runs inside openRowMenu, before this function ends.
        QString initial;
        // Both handlers are armed before the menu opens, because the dialog appears while
        // openRowMenu is still running. They do not get in each other's way: one waits for a
        // popup, the other for a modal window.
        chooseMenuEntry(QStringLiteral("重命名…"));
        whenModal(
            [&](QWidget* w) {
                auto* dialog = qobject_cast<QInputDialog*>(w);
                QVERIFY(dialog);
                initial = dialog->textValue();
                dialog->setTextValue(answer);
                dialog->accept();
            },
            true);
        openRowMenu(id);
        QCOMPARE(initial, QStringLiteral("old name"));
        QCOMPARE(store().listConversations().value(0).title, stored);
        // The test does not refresh the list after the rename, so the dialog itself has to have
        // updated the row.
        QCOMPARE(rowOf(id)->toolTip(), stored);
    }

    void deleteFromMenu()
    {
        const qint64 other = storedExchange(QStringLiteral("other"), QStringLiteral("q1"), QStringLiteral("a1"));
        const qint64 shown = storedExchange(QStringLiteral("shown"), QStringLiteral("q2"), QStringLiteral("a2"));
        m_dlg->refreshConversationList();
        m_dlg->loadConversation(shown);
        chooseMenuEntry(QStringLiteral("删除"));
        // First a conversation that is not on screen: its row goes while the shown one stays
        // current. The second deletion removes the shown one, which must bring back the welcome
        // view and the id -1.
        openRowMenu(other);
        QCOMPARE(m_dlg->currentConversationId(), shown);
        QCOMPARE(m_dlg->conversationList()->count(), 1);
        chooseMenuEntry(QStringLiteral("删除"));
        openRowMenu(shown);
        QCOMPARE(m_dlg->currentConversationId(), qint64(-1));
        QVERIFY(m_dlg->emptyState());
        QCOMPARE(m_dlg->conversationList()->count(), 0);
        QCOMPARE(orphanMessages(), 0);
    }

    // Deleting a conversation whose reply still streams ends that reply:
    // the server sees the close and nothing is stored for it afterwards.
    void deleteWhileStreaming()
    {
        // The server stops after the third piece of text, so the reply is still under way when the
        // conversation is deleted.
        scenario({{"name", "text"}, {"text", QStringLiteral("一段很长的回答").repeated(10)}, {"hold_at_delta", 3}});
        send(QStringLiteral("stream please"));
        // The conversation already has an id when send() returns, before any reply has arrived.
        const qint64 id = m_dlg->currentConversationId();
        QVERIFY(id > 0);
        // Wait until the request has reached the server. Deleted sooner, it might never be logged,
        // and there would be no entry whose "closed" could be checked below.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.log().size(), 1, 10000);
        chooseMenuEntry(QStringLiteral("删除"));
        openRowMenu(id);
        QCOMPARE(m_dlg->sessionCount(), 0);
        QVERIFY(m_dlg->emptyState());
        // The session is gone at once on this side, but the server notices the closed connection
        // only later, so this is polled.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.log().at(0).toObject().value("closed").toBool(), 10000);
        // What the ended reply could still store would come before its request ends.
        QVERIFY(test::transportSettled());
        QCOMPARE(orphanMessages(), 0);
        QCOMPARE(store().listMessages(id).size(), 0);
    }

    // Away from a streaming conversation and back: a running card with Stop
    // that receives nothing; the stored turn replaces it when it ends.
    void switchAwayAndBack()
    {
        const qint64 other = storedExchange(QStringLiteral("other"), QStringLiteral("q"), QStringLiteral("a"));
        scenario({{"name", "text"}, {"text", QStringLiteral("后台完成的回答")}, {"hold_at_delta", 2}});
        send(QStringLiteral("long job"));
        const qint64 id = m_dlg->currentConversationId();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.log().size(), 1, 10000);
        m_dlg->refreshConversationList();
        m_dlg->onConversationClicked(rowOf(other));
        QCOMPARE(m_dlg->currentConversationId(), other);
        // The reply goes on in the background, but Stop belongs to the conversation on screen, and
        // this one has nothing running.
        QVERIFY(!m_dlg->stopButton()->isVisible());
        m_dlg->onConversationClicked(rowOf(id));
        QCOMPARE(m_dlg->turnCards().size(), 1);
        QCOMPARE(m_dlg->turnCards().at(0)->record().end, AiTurnEnd::Running);
        QVERIFY(m_dlg->stopButton()->isVisible());
        releaseUntilIdle();
        QTRY_COMPARE(m_dlg->turnCards().size(), 1);
        QCOMPARE(m_dlg->turnCards().at(0)->record().end, AiTurnEnd::Completed);
        // The card opened on return received none of the stream, so the full text can only come
        // from the turn stored at the end.
        QCOMPARE(m_dlg->turnCards().at(0)->answerTextForTesting(), QStringLiteral("后台完成的回答"));
        QVERIFY(!m_dlg->stopButton()->isVisible());
    }

    // A queued text that loading drops goes back into the input field.
    void loadGivesQueueBack()
    {
        const qint64 other = storedExchange(QStringLiteral("other"), QStringLiteral("q"), QStringLiteral("a"));
        scenario({{"name", "text"}, {"text", QStringLiteral("回答")}, {"hold_at_delta", 1}});
        send(QStringLiteral("first"));
        // Sent while the first reply is held at its first piece, so it is queued rather than
        // started.
        send(QStringLiteral("queued one"));
        QCOMPARE(m_dlg->queuedText(), QStringLiteral("queued one"));
        m_dlg->inputField()->setPlainText(QStringLiteral("draft"));
        m_dlg->loadConversation(other);
        QCOMPARE(m_dlg->queuedText(), QString());
        // The queued text comes first, then a blank line, then the draft, so neither overwrites
        // the other.
        QCOMPARE(m_dlg->inputText(), QStringLiteral("queued one\n\ndraft"));
        releaseUntilIdle();
        // The first reply was allowed to finish after the switch. A single logged request shows
        // that the queued text was not sent along behind it.
        QCOMPARE(m_server.log().size(), 1);
    }

    void welcomeView()
    {
        QWidget* view = m_dlg->emptyState();
        QVERIFY(view);
        const QList<QPushButton*> cards = view->findChildren<QPushButton*>(QStringLiteral("SuggestionCard"));
        QCOMPARE(cards.size(), 6);
        QCOMPARE(cards.at(1)->text(), QStringLiteral("打开程序\n启动应用/网址"));
        // The text a card puts into the input field is kept in a property, apart from the two
        // lines on its face.
        QCOMPARE(cards.at(2)->property("suggestion").toString(), QStringLiteral("在 QQ 里找到我的好友，给他发一句\"你好\""));
        // Set up before the click, so a request started by the click itself would be counted too.
        QSignalSpy started(&AiApiService::instance(), &AiApiService::requestStarted);
        QTest::mouseClick(cards.at(1), Qt::LeftButton);
        QCOMPARE(m_dlg->inputText(), QStringLiteral("打开浏览器并访问百度"));
        // The cursor stands at the end, ready for the user to go on typing.
        QCOMPARE(m_dlg->inputField()->textCursor().position(), m_dlg->inputText().size());
        QVERIFY(m_dlg->sendButton()->isEnabled());
        QCOMPARE(m_dlg->sessionCount(), 0);
        // Nothing was sent: a send, queued by now, would have started a request.
        QVERIFY(test::deliverPosted());
        QCOMPARE(started.count(), 0);
        QCOMPARE(m_server.log().size(), 0);

        // The key banner shows exactly while no key is stored.
        QVERIFY(m_dlg->keyHint());
        // isVisibleTo asks whether the banner would show if the view did, so the answer does not
        // depend on the state of the window.
        QVERIFY(!m_dlg->keyHint()->isVisibleTo(view));
        const QString active = ConfigManager::instance().activeAiProfileId();
        ConfigManager::instance().setAiProfileKey(active, QString());
        // Hidden and shown again so that the dialog takes in the changed key before the banner is
        // checked.
        m_dlg->hide();
        m_dlg->show();
        QVERIFY(m_dlg->keyHint()->isVisibleTo(view));
        QSignalSpy config(m_dlg, &AiChatDialog::aiConfigRequested);
        // The button in the banner only asks for the settings through a signal; whoever owns the
        // dialog has to open them.
        QTest::mouseClick(m_dlg->keyHint()->findChild<QPushButton*>(QStringLiteral("PermAllow")), Qt::LeftButton);
        QCOMPARE(config.size(), 1);
        // The key is put back because later tests share this profile, and init() does not restore
        // it.
        ConfigManager::instance().setAiProfileKey(active, QStringLiteral("sk-test-key"));
        m_dlg->hide();
        m_dlg->show();
        QVERIFY(!m_dlg->keyHint()->isVisibleTo(view));
    }

    void probeState()
    {
        AiChatDialog& dlg = *m_dlg;
        dlg.openEmpty();
        // Fills the window with a made-up turn for display. The checks at the end show that it
        // starts no session and stores no conversation.
        dlg.buildProbeStateForDump();
        QVERIFY(!dlg.emptyState());
        QCOMPARE(dlg.userBubbleTextsForTesting(), QStringList{QStringLiteral("[dump] 把设置里的「启动时检查更新」关掉")});
        QCOMPARE(dlg.turnCards().size(), 1);
        const AiTurnRecord& record = dlg.turnCards().at(0)->record();
        QCOMPARE(record.rounds.size(), 4);
        QCOMPARE(record.toolCount(), 4);
        // The made-up turn must include a failed step and a step denied at the "automation" gate
        // beside the others, so these states can be seen without a server.
        QCOMPARE(record.rounds.at(1).steps.at(1).state, AiToolStep::State::Error);
        QCOMPARE(record.rounds.at(2).steps.at(0).state, AiToolStep::State::Denied);
        QCOMPARE(record.rounds.at(2).steps.at(0).gate, QStringLiteral("automation"));
        QCOMPARE(dlg.sessionCount(), 0);
        QCOMPARE(store().listConversations().size(), 0);
    }
};

TESSARY_TEST_MAIN(TestAiChatList)
#include "tst_aichatlist.moc"
