// The chat window against the local AI server (tests/support/aiserver.py),
// the real tool registry, the history database and the desktop keyring:
// sending stores the conversation and the user message before the request,
// which carries the system prompt byte for byte, the registry's tools and the
// opening image; replies stream into the newest card, the list following
// their foot until the reader scrolls up, and are stored with their turn
// record; a send while busy queues (appending), stop ends the
// connection also during a retry's wait and gives the queued text back; a
// failed reply and a tool round with a refused click; a conversation the
// store cannot keep runs unsaved under its own id. Also the frame: present's
// size, hiding on close and Escape, embedding, the arm button with its
// countdown and config.ini, Enter and Shift+Enter, the search over bubbles.
#include "ai/aiapiservice.h"
#include "ai/aiprofileshare.h"
#include "ai/ui/aichatdialog.h"
#include "ai/ui/turncard.h"
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/tools/mcptools_families.h"
#include "platform/automationarmer.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/ai/transportwait.h"
#include "tests/support/accessiblenames.h"
#include "tests/support/english.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QBuffer>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QLineEdit>

using namespace tessary;
using tessary::test::AiServerFixture;

namespace {

QJsonObject bodyOf(const QJsonValue& entry)
{
    return QJsonDocument::fromJson(entry.toObject().value("body").toString().toUtf8()).object();
}

QPixmap picture(QRgb colour, int w = 64, int h = 48)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(4, 4, 10, 10, Qt::white);
    p.end();
    return QPixmap::fromImage(image);
}

}  // namespace

class TestAiChatDialog : public QObject {
    Q_OBJECT

    AiServerFixture m_server;
    AiChatDialog* m_dlg = nullptr;

    QJsonArray waitForRequests(int count, int timeoutMs = 15000)
    {
        QJsonArray log;
        (void)QTest::qWaitFor([&] { return (log = m_server.log()).size() >= count; }, test::scaledMs(timeoutMs));
        return log;
    }

    void scenario(const QJsonObject& params)
    {
        QJsonObject cmd = params;
        cmd.insert("cmd", "scenario");
        const QJsonObject reply = m_server.command(cmd);
        QVERIFY2(reply.value("ok").toBool(), qPrintable(QJsonDocument(reply).toJson()));
    }

    void type(const QString& text)
    {
        m_dlg->inputField()->setFocus();
        m_dlg->inputField()->setPlainText(text);
    }

    void typeAndEnter(const QString& text)
    {
        type(text);
        QTest::keyClick(m_dlg->inputField(), Qt::Key_Return);
    }

    QList<MessageRow> messages() { return StorageService::instance().listMessages(m_dlg->currentConversationId()); }

private slots:
    void initTestCase()
    {
        // The tool families, as start-up installs them for the chat window.
        mcptools::installBuiltinToolFamilies();
        ConfigManager::instance().load();
        ConfigManager::instance().save();
        StorageService::instance().initialize();
        QVERIFY(StorageService::instance().isReady());
        const QString promptFile = tessary::test::testHome() + "/expected-system.txt";
        QFile f(promptFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(AiChatDialog::systemPrompt().toUtf8());
        f.close();
        QString error;
        QVERIFY2(m_server.start(&error, {"--expect-system", promptFile}), qPrintable(error));

        AiProfile p;
        p.id = QStringLiteral("local");
        p.name = QStringLiteral("local");
        p.preset = aiprofile::kCustomPresetKey;
        p.provider = QStringLiteral("anthropic");
        p.endpoint = m_server.base();
        p.model = QStringLiteral("fake-model");
        QVERIFY(ConfigManager::instance().setAiProfiles({p}));
        QVERIFY(ConfigManager::instance().setActiveAiProfileId(p.id) ||
                ConfigManager::instance().activeAiProfileId() == p.id);
        ConfigManager::instance().setAiProfileKey(p.id, QStringLiteral("sk-test-key"));
        QVERIFY(AiApiService::instance().hasApiKey());

        m_dlg = new AiChatDialog;
        QCOMPARE(AiChatDialog::liveInstanceCount(), 1);
        m_dlg->openEmpty();
        QVERIFY(test::waitExposed(m_dlg));
    }

    void init()
    {
        test::keepCatching();
        m_server.reset();
        m_dlg->resetConversation();
        m_dlg->inputField()->clear();
    }

    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(AiApiService::instance().activeCount(), 0, 10000); }

    void cleanupTestCase()
    {
        // Deleted while its field has the focus, as when the program quits
        // during typing: the input card followed the focus until then, and
        // nothing of the window is called once it is half destroyed.
        m_dlg->present();
        QVERIFY(test::waitActive(m_dlg));
        m_dlg->inputField()->setFocus();
        auto* card = m_dlg->findChild<QFrame*>(QStringLiteral("InputCardFrame"));
        QVERIFY(card);
        QTRY_VERIFY_WITH_TIMEOUT(card->property("focused").toBool(), test::windowWaitMs());
        QTest::keyClicks(m_dlg->inputField(), QStringLiteral("half"));
        delete m_dlg;
        QCOMPARE(AiChatDialog::liveInstanceCount(), 0);
    }

    // What a screen reader reads in the chat window, empty and with an
    // answer and a picture waiting: every control that takes the focus is
    // named in words, none by the id code finds it by.
    void everyControlNamedForPeople()
    {
        m_dlg->present();
        QVERIFY(test::waitExposed(m_dlg));
        QStringList faults = test::accessibleNameFaults(m_dlg);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("empty: ") + faults.join('\n')));
        scenario({{"name", "text"}, {"text", QStringLiteral("好的。")}});
        m_dlg->setPendingAttachment(QPixmap(32, 16));
        typeAndEnter(QStringLiteral("你好"));
        QTRY_VERIFY(!m_dlg->stopButton()->isVisible());
        m_dlg->setPendingAttachment(QPixmap(32, 16));
        QCoreApplication::processEvents();
        faults = test::accessibleNameFaults(m_dlg);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("answered: ") + faults.join('\n')));
    }

    void blankInputSendsNothing()
    {
        type(QStringLiteral("   \n  "));
        QTest::keyClick(m_dlg->inputField(), Qt::Key_Return);
        QCOMPARE(m_dlg->inputText(), QStringLiteral("   \n  "));
        QCOMPARE(m_dlg->sessionCount(), 0);
        QCOMPARE(m_dlg->currentConversationId(), qint64(-1));
        QVERIFY(m_dlg->emptyState());
    }

    // A reply streams into the card; the stored rows and the request as sent.
    void sendStoresAndStreams()
    {
        scenario({{"name", "text"}, {"text", QStringLiteral("第一行\n第二行，流式到达。")}, {"delta", 4}, {"delay_ms", 20}});
        const QString question = QStringLiteral("这是一条测试消息，长度超过四十个字符的话标题只取前四十个 UTF-16 单元，后面的不要");
        typeAndEnter(question);
        QCOMPARE(m_dlg->inputText(), QString());
        QVERIFY(!m_dlg->emptyState());
        QVERIFY(m_dlg->currentConversationId() > 0);
        QVERIFY(m_dlg->stopButton()->isVisible());
        QVERIFY(!m_dlg->sendButton()->isVisible());
        QVERIFY(m_dlg->streamingLabel()->isVisible());
        // The user message is stored before the request leaves.
        QList<MessageRow> rows = messages();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).role, QStringLiteral("user"));
        QCOMPARE(rows.at(0).text, question);
        const QList<ConversationRow> convs = StorageService::instance().listConversations();
        QCOMPARE(convs.value(0).id, m_dlg->currentConversationId());
        QCOMPARE(convs.value(0).title, question.left(40));

        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        QVERIFY(!m_dlg->stopButton()->isVisible());
        QVERIFY(m_dlg->sendButton()->isVisible());
        QVERIFY(!m_dlg->streamingLabel()->isVisible());
        const QList<TurnCard*> cards = m_dlg->turnCards();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.at(0)->record().end, AiTurnEnd::Completed);
        QCOMPARE(cards.at(0)->answerTextForTesting(), QStringLiteral("第一行\n第二行，流式到达。"));
        QCOMPARE(m_dlg->userBubbleTextsForTesting(), QStringList{question});
        QCOMPARE(m_dlg->history().size(), 2);

        rows = messages();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).role, QStringLiteral("assistant"));
        QCOMPARE(rows.at(1).text, QStringLiteral("第一行\n第二行，流式到达。"));
        const auto stored = AiTurnRecord::fromJsonString(rows.at(1).turnJson);
        QVERIFY(stored);
        QCOMPARE(stored->end, AiTurnEnd::Completed);
        QCOMPARE(stored->inputTokens, quint32(120));

        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 1);
        QVERIFY(log.at(0).toObject().value("system_ok").toBool());
        const QJsonObject body = bodyOf(log.at(0));
        QCOMPARE(body.value("model").toString(), QStringLiteral("fake-model"));
        QCOMPARE(body.value("tools").toArray().size(), McpToolDispatcher::instance().toolsListForClaude().size());
        QVERIFY(body.value("tools").toArray().size() > 10);
        QCOMPARE(body.value("tools").toArray().at(0).toObject().value("name"),
                 McpToolDispatcher::instance().toolsListForClaude().at(0).toObject().value("name"));
        QCOMPARE(body.value("messages").toArray().size(), 1);
    }

    void titleNeverSplitsAPair()
    {
        scenario({{"name", "text"}, {"text", "ok"}});
        // 39 letters, then a character outside the basic plane.
        const QString text = QString(39, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + "tail";
        typeAndEnter(text);
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        const QString title = StorageService::instance().listConversations().value(0).title;
        QCOMPARE(title, QString(39, QLatin1Char('a')));
    }

    // Two sends while busy are both kept, joined by a blank line, and sent
    // as one message when the reply ends.
    void queueAppends()
    {
        scenario({{"name", "text"}, {"text", "first answer"}, {"hold_at_delta", 1}});
        scenario({{"name", "text"}, {"text", "second answer"}});
        typeAndEnter(QStringLiteral("one"));
        QVERIFY(waitForRequests(1).size() == 1);
        typeAndEnter(QStringLiteral("two"));
        QCOMPARE(m_dlg->inputText(), QString());
        typeAndEnter(QStringLiteral("three"));
        QCOMPARE(m_dlg->queuedText(), QStringLiteral("two\n\nthree"));
        QVERIFY(!m_dlg->sendButton()->isVisible());
        m_server.release();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.log().size(), 2, test::scaledMs(15000));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        QCOMPARE(m_dlg->queuedText(), QString());
        const QJsonArray sent = bodyOf(m_server.log().at(1)).value("messages").toArray();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(1).toObject().value("role").toString(), QStringLiteral("assistant"));
        const QString last = QJsonDocument(sent.at(2).toObject()).toJson(QJsonDocument::Compact);
        QVERIFY2(last.contains(QStringLiteral("two\\n\\nthree")), qPrintable(last));
        QCOMPARE(m_dlg->userBubbleTextsForTesting(), (QStringList{"one", "two\n\nthree"}));
        QCOMPARE(messages().size(), 4);
    }

    // Stop mid-stream: the connection closes, the turn is stored "stopped",
    // a queued text comes back to the field in front of the draft.
    void stopMidStream()
    {
        scenario({{"name", "text"}, {"text", QString(200, QLatin1Char('x'))}, {"hold_at_delta", 3}});
        typeAndEnter(QStringLiteral("long please"));
        QVERIFY(waitForRequests(1).size() == 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->currentCard() &&
                                     m_dlg->currentCard()->answerTextForTesting() == QStringLiteral("xxxxxxxx"),
                                 10000);
        typeAndEnter(QStringLiteral("queued one"));
        type(QStringLiteral("my draft"));
        TurnCard* card = m_dlg->currentCard();
        QSignalSpy laterRequests(&AiApiService::instance(), &AiApiService::requestStarted);
        QTest::mouseClick(m_dlg->stopButton(), Qt::LeftButton);
        QCOMPARE(m_dlg->sessionCount(), 0);
        QCOMPARE(card->record().end, AiTurnEnd::Stopped);
        QCOMPARE(card->statusText(), QStringLiteral("已停止"));
        QCOMPARE(m_dlg->queuedText(), QString());
        QCOMPARE(m_dlg->inputText(), QStringLiteral("queued one\n\nmy draft"));
        const QList<MessageRow> rows = messages();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(AiTurnRecord::fromJsonString(rows.at(1).turnJson)->end, AiTurnEnd::Stopped);
        const QJsonDocument turn = QJsonDocument::fromJson(rows.at(1).turnJson.toUtf8());
        QCOMPARE(turn.object().value("end").toString(), QStringLiteral("stopped"));
        QTRY_VERIFY_WITH_TIMEOUT(m_server.log().at(0).toObject().value("closed").toBool(), 5000);
        // Nothing was sent after the stop: a send, queued by then, would
        // have started a request.
        QVERIFY(test::transportSettled());
        QCOMPARE(laterRequests.count(), 0);
        QCOMPARE(m_server.log().size(), 1);
    }

    // A reply longer than the window keeps its growing foot in view while it
    // streams; once the reader scrolls up, the rest of the reply arrives
    // without pulling the list away from what they read.
    void streamingKeepsTheFoot()
    {
        QStringList lines;
        for (int i = 0; i < 80; ++i)
            lines << QStringLiteral("第 %1 段：流式到达的长回答，一段接着一段。").arg(i);
        const QString text = lines.join(QStringLiteral("\n\n"));
        const int delta = int(text.size() / 4) + 1;
        scenario({{"name", "text"}, {"text", text}, {"delta", delta}, {"hold_at_delta", 3}});
        typeAndEnter(QStringLiteral("long reply please"));
        QVERIFY(waitForRequests(1).size() == 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->currentCard() &&
                                     m_dlg->currentCard()->answerTextForTesting() == text.left(2 * delta),
                                 10000);
        QScrollBar* bar = m_dlg->messageArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(m_dlg->stickToBottom());

        bar->setValue(0);
        QVERIFY(!m_dlg->stickToBottom());
        const int held = bar->maximum();
        TurnCard* card = m_dlg->currentCard();
        m_server.release();
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        QCOMPARE(card->answerTextForTesting(), text);
        QTRY_VERIFY(bar->maximum() > held);
        QCOMPARE(bar->value(), 0);
    }

    // Stop while the transport waits to retry a 503: no second attempt.
    void stopDuringRetryWait()
    {
        scenario({{"name", "retry503"}, {"text", "late"}});
        const int backOffs = test::backOffsLogged();
        typeAndEnter(QStringLiteral("retry me"));
        QVERIFY(waitForRequests(1).size() == 1);
        QVERIFY(test::waitForBackOff(backOffs));  // the 503 is in; the 1 s back-off runs
        QVERIFY(m_dlg->sessionCount() == 1);
        m_dlg->onStopClicked();
        QCOMPARE(m_dlg->turnCards().last()->record().end, AiTurnEnd::Stopped);
        QCOMPARE(AiApiService::instance().activeCount(), 0);
        test::expectNoRetryAfterOneBackOff(m_server);
    }

    // A 503 and then an answer: the retry goes through on its own.
    void retryThenAnswer()
    {
        scenario({{"name", "retry503"}, {"text", "after retry"}});
        typeAndEnter(QStringLiteral("retry me"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        QCOMPARE(m_server.log().size(), 2);
        QCOMPARE(m_dlg->turnCards().last()->answerTextForTesting(), QStringLiteral("after retry"));
    }

    void errorMidStream()
    {
        scenario({{"name", "error_mid"}, {"text", "half"}, {"message", "Overloaded <now>"}});
        typeAndEnter(QStringLiteral("break please"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        TurnCard* card = m_dlg->turnCards().last();
        QCOMPARE(card->record().end, AiTurnEnd::Error);
        QVERIFY2(card->noticeTextForTesting().contains(QStringLiteral("Overloaded <now>")),
                 qPrintable(card->noticeTextForTesting()));
        const auto stored = AiTurnRecord::fromJsonString(messages().last().turnJson);
        QVERIFY(stored);
        QCOMPARE(stored->end, AiTurnEnd::Error);
        QVERIFY(stored->error.contains(QStringLiteral("Overloaded")));
        // The next message goes out at once.
        scenario({{"name", "text"}, {"text", "fine again"}});
        typeAndEnter(QStringLiteral("again"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        QCOMPARE(m_dlg->turnCards().last()->record().end, AiTurnEnd::Completed);
    }

    // The server ends the body cleanly after three deltas, before the end
    // event: the card fails with the cut named, keeps the text that came
    // and offers the retry; nothing is sent again on its own.
    void cutOffAnswer()
    {
        QFile f(AiServerFixture::fixturesDir() + QStringLiteral("/anthropic_long.sse"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf("event: content_block_delta", bytes.indexOf("\"breaks \""));
        QVERIFY(at > 0);
        m_server.script(QJsonObject{{"fixture", "anthropic_long.sse"}, {"end_at", int(at)}});
        typeAndEnter(QStringLiteral("cut me off"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        TurnCard* card = m_dlg->turnCards().last();
        QCOMPARE(card->record().end, AiTurnEnd::Error);
        QCOMPARE(card->answerTextForTesting().trimmed(), QStringLiteral("The stream breaks"));
        QVERIFY2(card->noticeTextForTesting().contains(QStringLiteral("连接在回答完成前关闭,回答不完整")),
                 qPrintable(card->noticeTextForTesting()));
        QVERIFY2(card->noticeButtonsForTesting().contains(QStringLiteral("TurnActOn:重试")),
                 qPrintable(card->noticeButtonsForTesting().join(',')));
        QCOMPARE(m_server.log().size(), 1);
    }

    void toolRounds_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QJsonObject>("input");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("gate");
        QTest::newRow("read-only") << "list_visible_windows" << QJsonObject() << int(AiToolStep::State::Ok)
                                   << QString();
        QTest::newRow("click refused") << "click" << QJsonObject{{"x", 5}, {"y", 5}}
                                       << int(AiToolStep::State::Denied) << "automation";
    }
    void toolRounds()
    {
        QFETCH(QString, tool);
        QFETCH(QJsonObject, input);
        QFETCH(int, state);
        QFETCH(QString, gate);
        QVERIFY(McpToolDispatcher::instance().hasTool(tool));
        AutomationArmer::instance().disarm();
        scenario({{"name", "tool"}, {"tool", tool}, {"input", input}, {"say", QStringLiteral("我看看。")},
                  {"text", QStringLiteral("看完了。")}});
        typeAndEnter(QStringLiteral("看看窗口"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(20000));
        TurnCard* card = m_dlg->turnCards().last();
        const AiTurnRecord& r = card->record();
        QCOMPARE(r.end, AiTurnEnd::Completed);
        QCOMPARE(r.toolCount(), 1);
        const AiToolStep s = r.rounds.at(0).steps.at(0);
        QCOMPARE(s.name, tool);
        QCOMPARE(int(s.state), state);
        QCOMPARE(s.gate, gate);
        QCOMPARE(card->stepLinesForTesting().size(), 1);
        QVERIFY(card->stepLinesForTesting().at(0).startsWith(tool + "|"));
        QCOMPARE(card->answerTextForTesting(), QStringLiteral("看完了。"));
        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 2);
        QVERIFY(log.at(1).toObject().value("system_ok").toBool());
        const QString second = log.at(1).toObject().value("body").toString();
        QVERIFY(second.contains(QStringLiteral("tool_result")));
        // The stored record keeps the step.
        const auto stored = AiTurnRecord::fromJsonString(messages().last().turnJson);
        QCOMPARE(stored->rounds.at(0).steps.at(0).name, tool);
    }

    // The opening image goes with the first message (stored as PNG, sent in
    // the request) but not into its bubble; a later attachment shows in its
    // bubble and leaves the chip.
    void openingImageAndAttachment()
    {
        const QPixmap opening = picture(0xff3366aa, 120, 80);
        m_dlg->openWithPixmap(opening);
        QCOMPARE(m_dlg->findChild<QLabel*>(QStringLiteral("ThumbMeta"))->text(), QStringLiteral("120 × 80 · 点击大图"));
        scenario({{"name", "text"}, {"text", "an image"}});
        typeAndEnter(QStringLiteral("what is this"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        QList<MessageRow> rows = messages();
        QVERIFY(!rows.at(0).imageBytes.isEmpty());
        QImage stored;
        QVERIFY(stored.loadFromData(rows.at(0).imageBytes, "PNG"));
        QCOMPARE(stored.size(), QSize(120, 80));
        QCOMPARE(stored.pixel(50, 50), QColor(0x33, 0x66, 0xaa).rgb());
        const QString body = m_server.log().at(0).toObject().value("body").toString();
        QVERIFY(body.contains(QStringLiteral("\"media_type\":\"image/png\"")));
        for (QLabel* l : m_dlg->messageColumn()->findChildren<QLabel*>())
            QVERIFY(!l->property("toolPreviewPix").isValid());

        m_dlg->setPendingAttachment(picture(0xff00aa00, 1200, 300));
        QVERIFY(m_dlg->attachChip()->isVisible());
        m_dlg->setPendingAttachment(QPixmap());  // keeps the attachment
        QVERIFY(!m_dlg->pendingAttachment().isNull());
        scenario({{"name", "text"}, {"text", "second"}});
        typeAndEnter(QStringLiteral("and this"));
        QVERIFY(!m_dlg->attachChip()->isVisible());
        QVERIFY(m_dlg->pendingAttachment().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        QLabel* image = nullptr;
        for (QLabel* l : m_dlg->messageColumn()->findChildren<QLabel*>())
            if (l->property("toolPreviewPix").isValid())
                image = l;
        QVERIFY(image);
        QCOMPARE(image->pixmap().width(), 240);
        QCOMPARE(image->property("toolPreviewPix").value<QPixmap>().width(), 1200);
        // Both images travel with the second request.
        const QString second = m_server.log().at(1).toObject().value("body").toString();
        QCOMPARE(second.count(QStringLiteral("\"media_type\":\"image/png\"")), 2);
        rows = messages();
        QCOMPARE(rows.size(), 4);
        QVERIFY(!rows.at(2).imageBytes.isEmpty());
    }

    void enterAndShiftEnter()
    {
        type(QStringLiteral("line one"));
        QTextCursor c = m_dlg->inputField()->textCursor();
        c.movePosition(QTextCursor::End);
        m_dlg->inputField()->setTextCursor(c);
        QTest::keyClick(m_dlg->inputField(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(m_dlg->inputText(), QStringLiteral("line one\n"));
        QCOMPARE(m_dlg->sessionCount(), 0);
        scenario({{"name", "text"}, {"text", "ok"}});
        QTest::keyClick(m_dlg->inputField(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(m_dlg->sessionCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
    }

    // A conversation the store cannot keep runs under an id of its own below
    // -1; a new conversation after it is not busy and its late turn stays out.
    void unsavedConversation()
    {
        QSqlDatabase db = QSqlDatabase::database(StorageService::instance().dbConnectionName());
        QVERIFY(db.isOpen());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_conv BEFORE INSERT ON conversations "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        const int before = int(StorageService::instance().listConversations().size());
        scenario({{"name", "text"}, {"text", "unsaved answer"}, {"hold_at_delta", 1}});
        typeAndEnter(QStringLiteral("not stored"));
        const qint64 unsaved = m_dlg->currentConversationId();
        QVERIFY2(unsaved < -1, qPrintable(QString::number(unsaved)));
        QCOMPARE(m_dlg->sessionCount(), 1);
        QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuse_conv")));
        QCOMPARE(waitForRequests(1).size(), 1);

        // A new conversation while that one runs in the background.
        m_dlg->onNewConversationClicked();
        QCOMPARE(m_dlg->currentConversationId(), qint64(-1));
        QVERIFY(!m_dlg->activeBusy());
        QVERIFY(m_dlg->sendButton()->isVisible());
        m_server.release();
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        QCOMPARE(m_dlg->history().size(), 0);
        QVERIFY(m_dlg->emptyState());
        QCOMPARE(int(StorageService::instance().listConversations().size()), before);
    }

    void presentSizeAndClose()
    {
        m_dlg->hide();
        m_dlg->present();
        QVERIFY(test::waitExposed(m_dlg));
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        const int w = std::max(1040, std::min(int(0.9 * avail.width()), 1330));
        const int h = std::max(680, std::min(int(0.9 * avail.height()), 830));
        QCOMPARE(m_dlg->size(), QSize(w, h));
        QCOMPARE(m_dlg->focusWidget(), m_dlg->inputField());

        QVERIFY(!m_dlg->close());  // Alt+F4 and the window manager's close: hidden, kept
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(AiChatDialog::liveInstanceCount(), 1);
        m_dlg->present();
        QVERIFY(test::waitExposed(m_dlg));
        QTest::keyClick(m_dlg, Qt::Key_Escape);
        QVERIFY(!m_dlg->isVisible());
        m_dlg->present();
        QVERIFY(test::waitExposed(m_dlg));
    }

    void embeddedFrame()
    {
        QWidget* head = m_dlg->headRow();
        QVERIFY(head);
        QCOMPARE(head->objectName(), QStringLiteral("AiHeadRow"));
        m_dlg->hide();
        m_dlg->setEmbedded(true);
        QWidget host;
        host.resize(900, 600);
        head->setParent(&host);  // the hub borrows the head row
        m_dlg->setParent(&host);
        host.show();
        m_dlg->show();
        QVERIFY(test::waitExposed(&host));
        QVERIFY(!m_dlg->titleBar()->isVisible());
        QCOMPARE(m_dlg->minimumSize(), QSize(0, 0));
        QTest::keyClick(m_dlg, Qt::Key_Escape);
        QVERIFY(m_dlg->isVisible());
        QVERIFY(!m_dlg->close() || m_dlg->isVisible());
        QVERIFY(m_dlg->isVisible());

        m_dlg->setParent(nullptr);
        m_dlg->setEmbedded(false);
        m_dlg->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        QCOMPARE(head->parentWidget(), m_dlg->titleBar());
        QCOMPARE(m_dlg->minimumSize(), QSize(1040, 680));
        m_dlg->present();
        QVERIFY(test::waitExposed(m_dlg));
        QVERIFY(m_dlg->titleBar()->isVisible());
    }

    void armButtonCountsDown()
    {
        AutomationArmer& armer = AutomationArmer::instance();
        armer.disarm();
        ConfigManager::instance().setMcpAutomationArmDefaultSecs(300);
        QCOMPARE(m_dlg->armButton()->text(), QStringLiteral("允许操作电脑"));
        QTest::mouseClick(m_dlg->armButton(), Qt::LeftButton);
        QVERIFY(armer.isArmed());
        QCOMPARE(m_dlg->armButton()->text(), QStringLiteral("已授权 · 剩 5:00"));
        QVERIFY(!m_dlg->armButton()->toolTip().contains(QStringLiteral("Ctrl+Alt+Esc")));
        QVERIFY(m_dlg->armButton()->toolTip().contains(QStringLiteral("MCP")));
        // It counts down in minutes and seconds; on a busy machine a tick may
        // come late, so the first shown after 5:00 is any of the minute's.
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->armButton()->text() != QStringLiteral("已授权 · 剩 5:00"), test::scaledMs(3000));
        QVERIFY2(QRegularExpression(QStringLiteral("^已授权 · 剩 4:[0-5][0-9]$")).match(m_dlg->armButton()->text()).hasMatch(),
                 qPrintable(m_dlg->armButton()->text()));
        QSettings ini(ConfigManager::instance().configFilePath(), QSettings::IniFormat);
        QVERIFY(ini.value("ai/mcpAutomationArmedUntil").toLongLong() > 0);
        QTest::mouseClick(m_dlg->armButton(), Qt::LeftButton);
        QVERIFY(!armer.isArmed());
        QCOMPARE(m_dlg->armButton()->text(), QStringLiteral("允许操作电脑"));
    }

    // Matches found in the raw text; the matched letters kept, the rest
    // escaped; clearing gives the plain text back, and a finished answer its
    // Markdown rendering.
    void searchInConversation()
    {
        scenario({{"name", "text"}, {"text", "ABC **answer**"}});
        typeAndEnter(QStringLiteral("xAB <b>y</b> ab"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        QLabel* bubble = m_dlg->messageColumn()->findChild<QLabel*>(QStringLiteral("UserBubble"));
        QVERIFY(bubble);
        QCOMPARE(bubble->textFormat(), Qt::PlainText);
        QCOMPARE(bubble->text(), QStringLiteral("xAB <b>y</b> ab"));
        auto* search = m_dlg->findChild<QLineEdit*>(QStringLiteral("ConvInnerSearch"));
        search->setText(QStringLiteral(" ab "));
        QCOMPARE(bubble->textFormat(), Qt::RichText);
        QVERIFY2(bubble->text().contains(QStringLiteral(">AB</span>")), qPrintable(bubble->text()));
        QVERIFY(bubble->text().contains(QStringLiteral(">ab</span>")));
        QVERIFY(bubble->text().contains(QStringLiteral("&lt;b&gt;y&lt;/b&gt;")));
        AnswerText* answer = m_dlg->turnCards().last()->findChild<AnswerText*>(QStringLiteral("TurnAnswer"));
        QVERIFY(answer);
        QVERIFY2(answer->htmlForTesting().contains(QStringLiteral(">AB</span>")), qPrintable(answer->htmlForTesting()));
        QVERIFY(answer->htmlForTesting().contains(QStringLiteral("background-color")));
        search->setText(QStringLiteral("lt"));  // only in the escaped form: no match
        QCOMPARE(bubble->textFormat(), Qt::PlainText);
        QCOMPARE(bubble->text(), QStringLiteral("xAB <b>y</b> ab"));
        search->clear();
        QCOMPARE(answer->source(), QStringLiteral("ABC **answer**"));
        QVERIFY(!answer->htmlForTesting().contains(QStringLiteral("**")));
        QVERIFY(answer->htmlForTesting().contains(QStringLiteral("font-weight")));
        QVERIFY(!answer->htmlForTesting().contains(QStringLiteral("background-color")));
    }

    // A service that streams text deltas as fast as the connection allows,
    // with no end: the window keeps running its timers and repainting the
    // answer, memory stays bounded, and Stop closes the connection at once.
    void floodKeepsTheWindowLive()
    {
        // Mostly pings, so the wire runs flat out while the answer grows
        // slowly enough to stay under its limit for the test's few seconds.
        m_server.script(QJsonObject{{"flood", QJsonObject{{"text", "flood "}, {"pings_per_text", 20}}}});
        const qint64 before = test::residentBytes();
        typeAndEnter(QStringLiteral("flood me"));
        QVERIFY(waitForRequests(1).size() == 1);
        TurnCard* card = m_dlg->currentCard();
        QVERIFY(card);
        QTRY_VERIFY_WITH_TIMEOUT(card->answerTextForTesting().size() > 2000, test::scaledMs(20000));

        // Paints of the answer and the gaps between the ticks of a timer,
        // while the flood goes on.
        struct PaintCounter : QObject {
            TurnCard* card;
            int paints = 0;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Paint && qobject_cast<AnswerText*>(o) && card->isAncestorOf(static_cast<QWidget*>(o)))
                    ++paints;
                return false;
            }
        } counter;
        counter.card = card;
        qApp->installEventFilter(&counter);
        qint64 peak = before;
        qint64 worstGap = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            ++ticks;
            worstGap = std::max(worstGap, sinceTick.restart());
            peak = std::max(peak, test::residentBytes());
        });
        tick.start(20);
        const int shownBefore = int(card->answerTextForTesting().size());
        // A stretch of the flood the window has lived through: its timer
        // ticked 25 times, the answer grew and was painted again.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return ticks >= 25 && counter.paints > 3 &&
                       card->answerTextForTesting().size() > shownBefore;
            },
            test::scaledMs(60000)));
        tick.stop();
        qApp->removeEventFilter(&counter);
        QVERIFY2(card->isRunning(), qPrintable(card->noticeTextForTesting()));
        QVERIFY(card->answerTextForTesting().size() > shownBefore);
        QVERIFY2(counter.paints > 3, qPrintable(QString::number(counter.paints)));
        QVERIFY2(worstGap < test::scaledMs(3000), qPrintable(QStringLiteral("%1 ms").arg(worstGap)));

        QTest::mouseClick(m_dlg->stopButton(), Qt::LeftButton);
        QCOMPARE(card->record().end, AiTurnEnd::Stopped);
        QTRY_VERIFY_WITH_TIMEOUT(m_server.log().at(0).toObject().value("closed").toBool(), test::scaledMs(5000));
        QVERIFY2(peak - before < qint64(300) * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 MiB").arg((peak - before) >> 20)));
    }

    // The rule for the reply's language and the labels the prompt names are
    // the interface's own: English ones in the English interface.
    void promptFollowsTheInterfaceLanguage_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("Chinese") << false
                                 << QStringList{"用用户的语言回答", "「MCP 接入」", "「允许 AI 控制鼠标键盘」", "「立即授权」"}
                                 << QStringList{"必须是简体中文", "Answer in English"};
        QTest::newRow("English") << true
                                 << QStringList{"Answer in English", "「MCP access」", "「Allow AI to control mouse and keyboard」",
                                                "「Arm now」", "「Always allow (no time limit)」"}
                                 << QStringList{"必须是简体中文", "用用户的语言回答", "MCP 接入", "允许 AI 控制鼠标键盘",
                                                "立即授权", "始终允许"};
    }
    void promptFollowsTheInterfaceLanguage()
    {
        QFETCH(bool, english);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        test::English texts(english);
        QVERIFY(texts.ok());
        scenario({{"name", "text"}, {"text", "ok"}});
        typeAndEnter(QStringLiteral("Which window is in front?"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 1);
        const QString system =
            QJsonDocument::fromJson(log.at(0).toObject().value("body").toString().toUtf8()).object().value("system").toString();
        for (const QString& text : present)
            QVERIFY2(system.contains(text), qPrintable(text));
        for (const QString& text : absent)
            QVERIFY2(!system.contains(text), qPrintable(text));
        // The rest of the prompt stays as written.
        QVERIFY(system.contains(QStringLiteral("【第一纪律 — 把任务做完")));
        QVERIFY(system.contains(QStringLiteral("【权限】")));
    }

    // The program's own note on the Chat Completions path is shown to the
    // user but never goes back to the model, neither in the next request
    // nor from a reopened conversation.
    void noteStaysOutOfTheHistory()
    {
        ConfigManager& config = ConfigManager::instance();
        const QList<AiProfile> saved = config.aiProfiles();
        const QString active = config.activeAiProfileId();
        auto restore = qScopeGuard([&] {
            config.setAiProfiles(saved);
            config.setActiveAiProfileId(active);
        });
        AiProfile custom = saved.first();
        custom.id = QStringLiteral("custom-chat");
        custom.provider = QStringLiteral("custom");
        custom.endpoint = m_server.base() + QStringLiteral("/v1");
        QVERIFY(config.setAiProfiles(saved + QList<AiProfile>{custom}));
        config.setAiProfileKey(custom.id, QStringLiteral("sk-test-key"));
        config.setActiveAiProfileId(custom.id);
        m_server.script(QJsonArray{QJsonObject{{"fixture", "chat_text.sse"}}, QJsonObject{{"fixture", "chat_text.sse"}},
                                   QJsonObject{{"fixture", "chat_text.sse"}}});
        typeAndEnter(QStringLiteral("first"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        QVERIFY(m_dlg->turnCards().last()->answerTextForTesting().contains(QStringLiteral("Chat Completions")));
        typeAndEnter(QStringLiteral("second"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        const qint64 conv = m_dlg->currentConversationId();
        m_dlg->resetConversation();
        m_dlg->loadConversation(conv);
        typeAndEnter(QStringLiteral("third"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 3);
        for (int i : {1, 2}) {
            const QJsonArray sent =
                QJsonDocument::fromJson(log.at(i).toObject().value("body").toString().toUtf8()).object().value("messages").toArray();
            bool sawAssistant = false;
            for (const QJsonValue& m : sent) {
                if (m.toObject().value("role").toString() != QLatin1String("assistant"))
                    continue;
                sawAssistant = true;
                const QString text = QJsonDocument(m.toObject()).toJson();
                QVERIFY2(!text.contains(QStringLiteral("Chat Completions")), qPrintable(text));
            }
            QVERIFY(sawAssistant);
        }
    }

    // A profile pasted from shared text keeps its provider: an OpenAI one at
    // a local address gets the tools on the Responses path and runs them.
    void importedOpenAiProfileCallsTools()
    {
        ConfigManager& config = ConfigManager::instance();
        const QList<AiProfile> saved = config.aiProfiles();
        const QString active = config.activeAiProfileId();
        const bool responses = config.aiUseResponsesApi();
        auto restore = qScopeGuard([&] {
            config.setAiProfiles(saved);
            config.setActiveAiProfileId(active);
            config.setAiUseResponsesApi(responses);
        });
        const QString text = QStringLiteral(R"({"kind":"ai.profile","v":1,"data":{"name":"Shared","provider":"openai","baseURL":"%1/v1","apiKey":"sk-shared","model":"gpt-4o"}})")
                                 .arg(m_server.base());
        const AiProfileShare::ImportResult imported = AiProfileShare::parseFromText(text);
        QVERIFY(imported.ok);
        QCOMPARE(imported.items.size(), 1);
        const AiProfile profile = imported.items.first().profile;
        QCOMPARE(profile.provider, QStringLiteral("openai"));
        QVERIFY(config.setAiProfiles(saved + QList<AiProfile>{profile}));
        config.setAiProfileKey(profile.id, imported.items.first().apiKey);
        config.setActiveAiProfileId(profile.id);
        config.setAiUseResponsesApi(true);
        // The vendor's tool-call stream, asking for two tools of this program.
        QFile tools(AiServerFixture::fixturesDir() + QStringLiteral("/responses_tool.sse"));
        QVERIFY(tools.open(QIODevice::ReadOnly));
        const QString calls = QString::fromUtf8(tools.readAll())
                                  .replace(QStringLiteral("capture_screen"), QStringLiteral("list_visible_windows"))
                                  .replace(QStringLiteral("list_history"), QStringLiteral("list_recent_shots"));
        m_server.script(QJsonArray{QJsonObject{{"body", calls}, {"headers", QJsonObject{{"Content-Type", "text/event-stream"}}}},
                                   QJsonObject{{"fixture", "responses_text.sse"}}});
        typeAndEnter(QStringLiteral("看看历史"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(20000));
        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(0).toObject().value("path").toString(), QStringLiteral("/v1/responses"));
        const QJsonObject first = QJsonDocument::fromJson(log.at(0).toObject().value("body").toString().toUtf8()).object();
        QVERIFY(!first.value("tools").toArray().isEmpty());
        const QString second = log.at(1).toObject().value("body").toString();
        QVERIFY(second.contains(QStringLiteral("function_call_output")));
        QVERIFY(second.contains(QStringLiteral("call_B")));
        const AiTurnRecord& r = m_dlg->turnCards().last()->record();
        QCOMPARE(r.toolCount(), 2);
        QCOMPARE(r.rounds.at(0).steps.at(1).name, QStringLiteral("list_recent_shots"));
        QCOMPARE(r.rounds.at(0).steps.at(1).state, AiToolStep::State::Ok);
    }

    // A busy service that names its wait: the card says so while it waits,
    // then the answer comes.
    void retryAfterShownOnTheCard()
    {
        m_server.script(QJsonArray{
            QJsonObject{{"status", 429},
                        {"length", true},
                        {"headers", QJsonObject{{"Retry-After", "2"}}},
                        {"body", R"({"type":"error","error":{"type":"rate_limit_error","message":"Slow down"}})"}},
            QJsonObject{{"fixture", "anthropic_text.sse"}}});
        typeAndEnter(QStringLiteral("busy?"));
        TurnCard* card = m_dlg->currentCard();
        QVERIFY(card);
        QTRY_COMPARE_WITH_TIMEOUT(card->noticeTextForTesting(),
                                  QStringLiteral("服务暂时不能应答（HTTP 429），按它的要求 2 秒后重试…"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        QCOMPARE(card->record().end, AiTurnEnd::Completed);
        QCOMPARE(card->noticeTextForTesting(), QString());
        QCOMPARE(m_server.log().size(), 2);
    }

    // A failure in the middle of a stream: the card shows the headline and
    // the service's words; the event as it came is behind the toggle.
    void failureCardKeepsRawBehindToggle()
    {
        scenario({{"name", "error_mid"}, {"text", "说到一半"}, {"message", "Overloaded right now"}});
        typeAndEnter(QStringLiteral("fail please"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->sessionCount() == 0, test::scaledMs(15000));
        TurnCard* card = m_dlg->turnCards().last();
        QCOMPARE(card->record().end, AiTurnEnd::Error);
        const QString notice = card->noticeTextForTesting();
        QVERIFY2(notice.startsWith(QStringLiteral("AI 请求失败 · Overloaded right now")), qPrintable(notice));
        QVERIFY2(!notice.contains(QStringLiteral("data:")) && !notice.contains(QStringLiteral("\"type\"")), qPrintable(notice));
        QCOMPARE(card->errorDetailForTesting(), QString());
        card->clickNoticeButtonForTesting(QStringLiteral("显示原始内容"));
        QVERIFY2(card->errorDetailForTesting().contains(QStringLiteral("overloaded_error")),
                 qPrintable(card->errorDetailForTesting()));
        // Stored with the turn, it is there again when the conversation is reopened.
        const auto stored = AiTurnRecord::fromJsonString(messages().last().turnJson);
        QVERIFY(stored);
        QCOMPARE(stored->errorDetail, card->record().errorDetail);
    }

    void fitWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expectedExtra");  // -1: capped at padding + max
        QTest::newRow("short") << "hi" << 0;
        QTest::newRow("two lines") << "a\nlonger line here" << 0;
        QTest::newRow("capped") << QString(400, QLatin1Char('w')) << -1;
    }
    void fitWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, expectedExtra);
        QLabel label;
        m_dlg->fitSegmentWidth(&label, text, 28, 600);
        if (expectedExtra < 0) {
            QCOMPARE(label.width(), 628);
        } else {
            const QFontMetrics fm(label.font());
            int widest = 0;
            for (const QString& part : text.split('\n'))
                widest = std::max(widest, fm.horizontalAdvance(part));
            QCOMPARE(label.width(), widest + 36);
        }
    }
};

TESSARY_TEST_MAIN(TestAiChatDialog)
#include "tst_aichatdialog.moc"
